// Path, entry-number and directory calls, answered from the file table.
#include "console/dvd/dvd.h"
#include "console/dvd/module.h"

#include <algorithm>
#include <cstring>

using namespace vantor::dvd;

namespace {

// `size` must be at least 1, because size_t(0) - 1 would wrap to a huge limit; callers check this
// first. Longer text is cut to fit the terminator: "/abc" in 4 bytes becomes "/ab".
void copy_text(const std::string& text, char* buffer, uint32_t size) {
    size_t n = std::min<size_t>(text.size(), size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Fills a directory record for a table entry number; holds the table mutex.
bool open_dir_locked(const DiscModule& m, int32_t entry_number, DVDDirObject* dir) {
    int32_t index = m.table.index_of(entry_number);
    if (index < 0 || !dir) return false;
    const FileTableEntry& entry = m.table.entries[size_t(index)];
    if (!entry.is_directory) return false;
    dir->entry_number = uint32_t(entry_number);
    // A directory's children start right after it in the table, and its `size` is the index one
    // past its last descendant. `location` and `end` are therefore table indexes, while
    // `entry_number` is the number callers use.
    dir->location = uint32_t(index) + 1;
    dir->end = entry.size;
    return true;
}

} // namespace

extern "C" {

int32_t dvd_path_to_entry(const char* path) {
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    if (!m.disc_open || !path || m.table.entries.empty()) return -1;
    return resolve_path(m.table, m.current_dir, path);
}

bool dvd_entry_to_path(int32_t entry_number, char* buffer, uint32_t size) {
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    int32_t index = m.disc_open ? m.table.index_of(entry_number) : -1;
    if (index < 0) return false;
    std::string path = entry_path(m.table, index);
    copy_text(path, buffer, size);
    // False tells the caller that the text was cut: a 4-character path needs a size of at least 5.
    return path.size() < size;
}

bool dvd_change_dir(const char* path) {
    // The lookup locks table_mutex itself, and that mutex is not recursive, so it has to finish
    // before the lock below. The table may change in between, which is why the number is looked up
    // again.
    int32_t entry_number = dvd_path_to_entry(path);
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    int32_t index = m.table.index_of(entry_number);
    if (index < 0 || !m.table.entries[size_t(index)].is_directory) return false;
    m.current_dir = index;
    m.current_dir_text = entry_path(m.table, index);
    return true;
}

bool dvd_get_current_dir(char* buffer, uint32_t size) {
    if (!buffer || size == 0) return false;
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    copy_text(m.current_dir_text, buffer, size);
    return true;
}

bool dvd_fast_open_dir(int32_t entry_number, DVDDirObject* dir) {
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    return open_dir_locked(m, entry_number, dir);
}

bool dvd_open_dir(const char* path, DVDDirObject* dir) {
    int32_t entry_number = dvd_path_to_entry(path);
    if (entry_number < 0) return false;
    return dvd_fast_open_dir(entry_number, dir);
}

bool dvd_read_dir(DVDDirObject* dir, DVDDirEntryObject* item) {
    if (!dir || !item) return false;
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    // The second test covers a table that has become shorter since the record was opened.
    if (dir->location >= dir->end || dir->location >= m.table.entries.size()) return false;
    const FileTableEntry& entry = m.table.entries[dir->location];
    item->entry_number = uint32_t(entry.entry_number);
    item->is_directory = entry.is_directory ? 1 : 0;
    // The name points into the table's own string, so it lasts only as long as that entry stays
    // unchanged.
    item->name = entry.name.empty() ? nullptr : entry.name.c_str();
    // Steps over a subdirectory's contents: a directory at index 5 with size 9 moves on to 9, a
    // file at 5 to 6. The comparison with `location` guarantees that each call advances.
    dir->location = entry.is_directory && entry.size > dir->location ? entry.size : dir->location + 1;
    return true;
}

void dvd_rewind_dir(DVDDirObject* dir) {
    if (!dir) return;
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    int32_t index = m.table.index_of(int32_t(dir->entry_number));
    if (index >= 0) dir->location = uint32_t(index) + 1;
}

// A directory record holds no resources, so there is nothing to release and null is accepted too.
int32_t dvd_close_dir(DVDDirObject*) { return 1; }

} // extern "C"
