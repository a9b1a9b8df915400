/*
 * Merges host-supplied files into the disc's directory tree and reads their data through the
 * host's callbacks. Entries are screened first, then merge_overlays adds the accepted records in
 * list order, making directories where the tree lacks them. New nodes draw their numbers from
 * OverlayNumbers, which starts at the FST entry count and remembers a number for each normalized
 * path, so rebuilding the tree for the same disc gives a path the same number again.
 */
#include "console/dvd/overlay.h"

#include "console/dvd/file_table.h"
#include "console/log/log.h"

#include <algorithm>

namespace vantor::dvd {

CommandDataOverlay::~CommandDataOverlay() {
    if (callbacks_.close) callbacks_.close(stream_);
}

// Without a read callback this reports -1, which read_at turns into a fatal result.
int64_t CommandDataOverlay::read(void* buffer, uint64_t length) {
    return callbacks_.read ? callbacks_.read(stream_, buffer, length) : -1;
}

int64_t CommandDataOverlay::seek(int64_t offset, int32_t whence) {
    return callbacks_.seek ? callbacks_.seek(stream_, offset, whence) : -1;
}

std::string normalize_overlay_path(std::string_view path) {
    std::string key;
    key.reserve(path.size());
    for (char c : path) {
        if (c == '/' || c == '\\') {
            // Runs of separators collapse here: "\Data//Map.BIN/" is built up as "/data/map.bin/"
            // and loses its last slash below, while a lone "/" stays.
            if (key.empty() || key.back() != '/') key += '/';
        } else {
            key += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
    }
    if (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

void reset_overlay_numbers(OverlayNumbers& numbers, int32_t fst_entry_count) {
    if (numbers.recorded_fst_count == fst_entry_count) return;
    numbers.numbers.clear();
    numbers.recorded_fst_count = fst_entry_count;
    numbers.next = fst_entry_count;
}

int32_t overlay_entry_number(OverlayNumbers& numbers, int32_t fst_entry_count, std::string_view path) {
    reset_overlay_numbers(numbers, fst_entry_count);
    // try_emplace leaves a known path's number alone, so `next` moves only for new paths. With 100
    // FST entries, merging "/A/b.bin" into a tree without "/A" gives the directory 100 and the
    // file 101; asking for "/a/B.BIN" later returns 101 again.
    auto [it, inserted] = numbers.numbers.try_emplace(normalize_overlay_path(path), numbers.next);
    if (inserted) ++numbers.next;
    return it->second;
}

bool validate_overlay_entry(const VantorOverlayFile& file) {
    const char* path = file.path ? file.path : "";
    if (path[0] != '/') {
        log_at(modules::dvd, VANTOR_LOG_ERROR, "Overlay path {} does not start with /", path);
        return false;
    }
    // Paths resolve "." and ".." themselves and skip empty components: such a file could
    // never be found, and an empty last component would add a nameless file.
    std::string_view rest(path + 1);
    // Turns down "/" and "/a/", which have no last component; an empty component in the middle, as
    // in "/a//b", passes because the merge skips it.
    bool reachable = !rest.empty() && rest.back() != '/';
    // `end` is the text's size when no slash is left, so the last component is checked too and
    // `pos` then moves past the size, ending the loop.
    for (size_t pos = 0; reachable && pos <= rest.size();) {
        size_t end = std::min(rest.find('/', pos), rest.size());
        std::string_view part = rest.substr(pos, end - pos);
        if (part == "." || part == "..") reachable = false;
        pos = end + 1;
    }
    if (!reachable) {
        log_at(modules::dvd, VANTOR_LOG_ERROR, "Overlay path {} does not name a file", path);
        return false;
    }
    // OverlayRecord keeps the size in 32 bits, so 4,294,967,295 is the largest that fits.
    if (file.size > 0xFFFFFFFFull) {
        log_at(modules::dvd, VANTOR_LOG_ERROR, "Overlay file sizes above 4 GiB are not supported: {}", path);
        return false;
    }
    return true;
}

void merge_overlay_file(impl::IterateNode& root, OverlayRecord& record, OverlayNumbers& numbers,
                        int32_t fst_entry_count) {
    std::string_view path(record.path);
    size_t pos = 1; // after the leading slash
    std::string built;
    impl::IterateNode* dir = &root;
    auto find_child = [](impl::IterateNode& parent, std::string_view name) -> impl::IterateNode* {
        for (auto& child : parent.children)
            if (child && names_equal_nocase(child->name, name)) return child.get();
        return nullptr;
    };
    // Walks the directory part only and leaves `pos` at the file name. `built` collects the path
    // so far without empty components, as the key for a new directory's number.
    for (;;) {
        size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos) break;
        std::string_view part = path.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty()) continue;
        built += '/';
        built += part;
        impl::IterateNode* found = find_child(*dir, part);
        // A clash can only be met among nodes that were there before, since a directory made
        // during this walk has no children. A refused record therefore leaves the tree and the
        // numbering as they were.
        if (found && !found->is_directory) {
            log_at(modules::dvd, VANTOR_LOG_ERROR, "Overlay file {} needs directory that's already a file!",
                   record.path);
            return;
        }
        if (!found) {
            auto node = std::make_shared<impl::IterateNode>();
            node->name = std::string(part);
            node->is_directory = true;
            node->entry_number = overlay_entry_number(numbers, fst_entry_count, built);
            found = node.get();
            dir->children.push_back(std::move(node));
        }
        dir = found;
    }
    std::string_view last = path.substr(pos);
    impl::IterateNode* found = find_child(*dir, last);
    if (found && found->is_directory) {
        log_at(modules::dvd, VANTOR_LOG_ERROR, "Overlay file {} overlaps directory with same name!", record.path);
        return;
    }
    // The existing file keeps its entry number and takes the record's name, size and handle. When
    // two records name the same path, the later one wins and both report the same number.
    if (found) {
        found->name = std::string(last);
        found->size = record.size;
        found->overlay_handle = record.user_handle;
        found->overlay = true;
        record.entry_number = found->entry_number;
        return;
    }
    auto node = std::make_shared<impl::IterateNode>();
    node->name = std::string(last);
    node->size = record.size;
    node->overlay_handle = record.user_handle;
    node->overlay = true;
    node->entry_number = overlay_entry_number(numbers, fst_entry_count, record.path);
    record.entry_number = node->entry_number;
    dir->children.push_back(std::move(node));
}

void merge_overlays(impl::IterateNode& root, std::vector<OverlayRecord>& list, OverlayNumbers& numbers,
                    int32_t fst_entry_count) {
    reset_overlay_numbers(numbers, fst_entry_count);
    for (auto& record : list) {
        // Clears the number from an earlier merge, so a record refused this time reports -1.
        record.entry_number = -1;
        merge_overlay_file(root, record, numbers, fst_entry_count);
    }
}

} // namespace vantor::dvd
