/*
 * Carries out the save layer's disk operations with the C library, POSIX and the framework's file
 * helpers. Callers reach them through file_ops(), which picks the installed object on each call
 * and falls back to the real one.
 */
#include "port/save/file_ops.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "console/os/save_files.h"
#include "framework/files/file_commit.h"

namespace hmts::save {
namespace {

FileOps g_real;
FileOps* g_ops = nullptr;

} // namespace

std::FILE* FileOps::open(const char* path, const char* mode) { return std::fopen(path, mode); }

std::size_t FileOps::write(std::FILE* file, const void* data, std::size_t size) {
    // Writing one item of the full size makes the result all or nothing: a partial write reports
    // 0.
    return std::fwrite(data, size, 1, file) == 1 ? size : 0;
}

bool FileOps::commit(std::FILE* file) { return pc_flush_file(file) == 1; }

int FileOps::close(std::FILE* file) { return std::fclose(file); }

int FileOps::remove(const char* path) { return ::unlink(path) == 0 ? 0 : errno; }

int FileOps::move_noreplace(const char* from, const char* to) { return nimbrel::fs::rename_noreplace(from, to); }

bool FileOps::sync_folder(const char* folder) { return !nimbrel::fs::sync_folder(folder); }

FileOps& file_ops() { return g_ops != nullptr ? *g_ops : g_real; }
void set_file_ops(FileOps* ops) { g_ops = ops; }

bool sync_parent_folder(const char* path) {
    std::string folder(path);
    const auto slash = folder.find_last_of('/');
    // "save/a" gives "save", "/a" gives "/", and a bare "a" gives ".".
    folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : folder.substr(0, slash));
    return file_ops().sync_folder(folder.c_str());
}

} // namespace hmts::save
