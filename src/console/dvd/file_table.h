// The in-memory file table built from the data partition's file-system table: one vector
// in pre-order, so a directory is the contiguous range of its descendants.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::dvd {

struct FileTableEntry {
    std::string name; // own name; empty for the root
    bool is_directory = false;
    int32_t parent = 0; // table index; the root is its own parent
    uint32_t size = 0;  // file: length; directory: index one past its last descendant
    void* overlay_handle = nullptr;
    bool overlay = false;
    int32_t entry_number = -1;
};

namespace impl {

struct IterateNode {
    std::string name;
    bool is_directory = false;
    int32_t entry_number = -1;
    uint32_t size = 0;
    void* overlay_handle = nullptr;
    bool overlay = false;
    std::vector<std::shared_ptr<IterateNode>> children;

    IterateNode() = default;
    IterateNode(const IterateNode&) = delete;
    IterateNode& operator=(const IterateNode&) = delete;
    // Tears the subtree down without recursion, so a deeply nested table cannot exhaust the stack.
    ~IterateNode();
};

} // namespace impl

// The table and the entry-number map it is searched with.
struct FileTable {
    std::vector<FileTableEntry> entries;
    std::vector<int32_t> entry_map; // entry number -> table index, -1 where none

    // Table index of an entry number, or -1.
    int32_t index_of(int32_t entry_number) const;
    const FileTableEntry* find(int32_t entry_number) const;
};

bool names_equal_nocase(std::string_view a, std::string_view b);

// Flattens the tree below `root` into the table (after clearing it), sorting each folder's
// children by name; a node whose entry number is already taken is logged and left out with
// its subtree.
void flatten_tree(const impl::IterateNode& root, FileTable& table);

// Entry number of a path relative to the directory at `current` (absolute when it begins
// with a slash), or -1.
int32_t resolve_path(const FileTable& table, int32_t current, std::string_view path);

// "/" for the root or an invalid index; folders end in a slash.
std::string entry_path(const FileTable& table, int32_t index);

// Visit callback state for walking the library's FST into a tree.
struct FstWalk {
    std::vector<std::pair<impl::IterateNode*, uint32_t>> stack; // folder and its end index
    uint32_t nodes = 1;                                         // the root included
};
uint32_t fst_visit(uint32_t index, uint32_t kind, const char* name, uint32_t size, void* context);

} // namespace vantor::dvd
