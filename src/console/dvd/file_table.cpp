/*
 * Turns a tree of file nodes into a flat pre-order table and answers path lookups on it. fst_visit
 * grows the tree from entries that arrive in index order; flatten_tree then copies it into a
 * FileTable, noting in entry_map which row each entry number got. resolve_path and entry_path use
 * that table's parent links to go up and its end indices to step over whole folders. No lock is
 * taken here, so callers must keep the table from changing meanwhile.
 */
#include "console/dvd/file_table.h"

#include "console/log/log.h"

#include <algorithm>

namespace vantor::dvd {

namespace impl {

// Nodes owned by this list alone hand over their children before they die, so their own
// destructors find an empty vector and don't descend. A node shared with another owner keeps its
// children and merely loses this reference.
IterateNode::~IterateNode() {
    std::vector<std::shared_ptr<IterateNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::shared_ptr<IterateNode> node = std::move(pending.back());
        pending.pop_back();
        if (node && node.use_count() == 1) {
            for (auto& child : node->children) pending.push_back(std::move(child));
            node->children.clear();
        }
    }
}

} // namespace impl

namespace {

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Sorting is case-sensitive while names_equal_nocase ignores case, so 'Z' comes before 'a' and
// resolve_path has to scan siblings one by one. Of two names differing only in case, the one lower
// in byte order is found first.
bool name_less(const impl::IterateNode* a, const impl::IterateNode* b) {
    return std::string_view(a->name) < std::string_view(b->name); // unsigned byte order
}

} // namespace

bool names_equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

int32_t FileTable::index_of(int32_t entry_number) const {
    if (entry_number < 0 || size_t(entry_number) >= entry_map.size()) return -1;
    int32_t index = entry_map[size_t(entry_number)];
    return (index >= 0 && size_t(index) < entries.size()) ? index : -1;
}

const FileTableEntry* FileTable::find(int32_t entry_number) const {
    int32_t index = index_of(entry_number);
    return index < 0 ? nullptr : &entries[size_t(index)];
}

void flatten_tree(const impl::IterateNode& root, FileTable& table) {
    table.entries.clear();
    table.entry_map.clear();

    // Claims the node's entry number for the index it is about to take; false for a duplicate.
    auto claim = [&](const impl::IterateNode& node) {
        if (node.entry_number == -1) return true;
        if (node.entry_number < -1) {
            log_at(modules::dvd, VANTOR_LOG_ERROR, "File {} has invalid entry num {}", node.name, node.entry_number);
            return false;
        }
        size_t slot = size_t(node.entry_number);
        if (slot >= table.entry_map.size()) table.entry_map.resize(slot + 1, -1);
        if (table.entry_map[slot] != -1) {
            log_at(modules::dvd, VANTOR_LOG_ERROR, "File {} with entry num {} already exists in map!", node.name,
                   node.entry_number);
            return false;
        }
        // Records the row the node is about to get, so append must follow before anything else is
        // added to entries.
        table.entry_map[slot] = int32_t(table.entries.size());
        return true;
    };
    auto append = [&](const impl::IterateNode& node, int32_t parent) {
        table.entries.push_back({node.name, node.is_directory, parent, node.is_directory ? 0u : node.size,
                                 node.overlay_handle, node.overlay, node.entry_number});
        return int32_t(table.entries.size() - 1);
    };

    struct Frame {
        int32_t index;
        std::vector<const impl::IterateNode*> children;
        size_t next = 0;
    };
    auto open_directory = [&](const impl::IterateNode& node, int32_t parent) {
        Frame frame{append(node, parent), {}, 0};
        frame.children.reserve(node.children.size());
        for (const auto& child : node.children)
            if (child) frame.children.push_back(child.get());
        std::stable_sort(frame.children.begin(), frame.children.end(), name_less);
        return frame;
    };

    if (!claim(root)) return;
    if (!root.is_directory) {
        append(root, 0);
        return;
    }
    std::vector<Frame> stack;
    stack.push_back(open_directory(root, 0));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.children.size()) {
            // The folder's rows are complete, so the table length is its end index and replaces
            // the 0 from append. With a root holding folder a (containing file x) and then file b,
            // closing a stores 3 and closing the root stores 4.
            table.entries[size_t(top.index)].size = uint32_t(table.entries.size());
            stack.pop_back();
            continue;
        }
        const impl::IterateNode& child = *top.children[top.next++];
        int32_t parent = top.index;
        if (!claim(child)) continue;
        if (child.is_directory)
            stack.push_back(open_directory(child, parent));
        else
            append(child, parent);
    }
}

int32_t resolve_path(const FileTable& table, int32_t current, std::string_view path) {
    const auto& entries = table.entries;
    if (entries.empty()) return -1;
    size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        current = 0;
        pos = 1;
    }
    for (;;) {
        while (pos < path.size() && path[pos] == '/') ++pos;
        if (current < 0 || size_t(current) >= entries.size()) return -1;
        const FileTableEntry& here = entries[size_t(current)];
        // An empty path yields the current folder, and slashes after a file name are accepted
        // because they were skipped above.
        if (pos >= path.size()) return here.entry_number;
        if (!here.is_directory) return -1;
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(pos, end - pos);
        pos = end;
        if (part == ".") continue;
        if (part == "..") {
            current = current == 0 ? 0 : here.parent;
            continue;
        }
        int32_t found = -1;
        size_t stop = std::min<size_t>(here.size, entries.size());
        for (size_t i = size_t(current) + 1; i < stop;) {
            const FileTableEntry& child = entries[i];
            if (names_equal_nocase(child.name, part)) {
                found = int32_t(i);
                break;
            }
            // Jumps past a folder's descendants so only direct children are compared; requiring
            // child.size > i keeps the scan moving forward.
            i = child.is_directory && child.size > i ? child.size : i + 1;
        }
        if (found < 0) return -1;
        current = found;
    }
}

std::string entry_path(const FileTable& table, int32_t index) {
    const auto& entries = table.entries;
    if (index <= 0 || size_t(index) >= entries.size()) return "/";
    std::vector<const std::string*> names;
    // Climbs parent links to the root; the cap on names.size() ends the walk even if the links
    // formed a loop. With rows root, a, x, row 2 gives /a/x and row 1 gives /a/.
    for (int32_t at = index; at > 0 && size_t(at) < entries.size() && names.size() <= entries.size();
         at = entries[size_t(at)].parent)
        names.push_back(&entries[size_t(at)].name);
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        out += '/';
        out += **it;
    }
    if (entries[size_t(index)].is_directory) out += '/';
    return out;
}

// A folder's size is the index one past its last descendant, so it leaves the stack once index
// reaches that value. The caller must seed the stack with the root, which is never popped because
// back() is used below.
uint32_t fst_visit(uint32_t index, uint32_t kind, const char* name, uint32_t size, void* context) {
    auto* walk = static_cast<FstWalk*>(context);
    while (walk->stack.size() > 1 && index >= walk->stack.back().second) walk->stack.pop_back();
    auto node = std::make_shared<impl::IterateNode>();
    node->name = name ? name : "";
    node->is_directory = kind == 1;
    node->size = size;
    node->entry_number = int32_t(index);
    impl::IterateNode* raw = node.get();
    walk->stack.back().first->children.push_back(std::move(node));
    ++walk->nodes;
    if (raw->is_directory) walk->stack.emplace_back(raw, size);
    return index + 1;
}

} // namespace vantor::dvd
