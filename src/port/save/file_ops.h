// Every file operation by which the save layer changes the disk goes through one replaceable
// object, so that tests can fail or stop the process at any single step.
#pragma once

#include <cstddef>
#include <cstdio>

namespace hmts::save {

class FileOps {
public:
    virtual ~FileOps() = default;
    // fopen; writing modes only reach here.
    virtual std::FILE* open(const char* path, const char* mode);
    // fwrite of one item; the bytes written.
    virtual std::size_t write(std::FILE* file, const void* data, std::size_t size);
    // Flushes the stream and commits the file's data to the disk.
    virtual bool commit(std::FILE* file);
    // fclose; 0 on success.
    virtual int close(std::FILE* file);
    // 0 when removed, else an errno value (ENOENT when there was nothing to remove).
    virtual int remove(const char* path);
    // Moves `from` to `to` unless `to` exists: 0 when moved, else an errno value (EEXIST
    // when the target exists, ENOENT when the source is missing). Never replaces a file.
    virtual int move_noreplace(const char* from, const char* to);
    // Commits the folder's entries (renames, creations, removals) to the disk.
    virtual bool sync_folder(const char* folder);
};

FileOps& file_ops();
// Installs the operations (not owned); null returns to the real ones.
void set_file_ops(FileOps* ops);

// Commits the folder that holds `path`.
bool sync_parent_folder(const char* path);

} // namespace hmts::save
