/*
 * Adapts the console disc calls to the engine's port by hiding one heap record behind each opaque
 * handle. A handle from open or open_dir stays valid until the matching close call, which frees
 * its record. A read leaves its callback in the file's record, and read_done picks it up there
 * when the console reports the result.
 */
#include "static/Qsystem/QKernel/dvd_disc_port.h"

#include <new>

#include "console/dvd/dvd.h"

namespace {

// One open file: the console record first, so the read completion finds the rest.
struct OpenFile {
    DVDFileObject file{};
    QKRDiscPort::Completion done = nullptr;
    void* context = nullptr;
};
static_assert(offsetof(OpenFile, file) == 0);

void read_done(int32_t result, DVDFileObject* file) {
    auto* open = reinterpret_cast<OpenFile*>(file);
    const QKRDiscPort::Completion done = open->done;
    void* context = open->context;
    done(result, context); // the engine may close the file right after: touch nothing more
}

struct OpenDir {
    DVDDirObject dir{};
    DVDDirEntryObject item{};
};

} // namespace

int32_t QKRDvdDiscPort::path_to_entry(const char* path) { return path != nullptr ? dvd_path_to_entry(path) : -1; }

void* QKRDvdDiscPort::open(int32_t entry, uint32_t* length) {
    auto* open = new (std::nothrow) OpenFile;
    if (open == nullptr) return nullptr;
    // A negative entry, such as the -1 of a failed lookup, is turned down before the console sees
    // it.
    if (entry < 0 || dvd_fast_open(entry, &open->file) != 1) {
        delete open;
        return nullptr;
    }
    dvd_get_file_status(&open->file);
    if (length != nullptr) *length = open->file.file_length;
    return open;
}

bool QKRDvdDiscPort::close(void* handle) {
    auto* open = static_cast<OpenFile*>(handle);
    if (open == nullptr) return false;
    // The record is freed even when the console reports a failed close, so the handle is spent
    // whatever the result.
    const bool closed = dvd_close(&open->file) == 1;
    delete open;
    return closed;
}

bool QKRDvdDiscPort::read_async(void* handle, void* buffer, uint32_t length, uint32_t offset, Completion done,
                                void* context) {
    auto* open = static_cast<OpenFile*>(handle);
    if (open == nullptr || done == nullptr) return false;
    // Stored before the read is queued, because the completion may run on another thread before
    // dvd_read_async returns. There is one pair per file, so a second read must wait for the first
    // to complete.
    open->done = done;
    open->context = context;
    return dvd_read_async(&open->file, buffer, length, offset, read_done, 2) == 1;
}

void* QKRDvdDiscPort::open_dir(const char* path) {
    auto* dir = new (std::nothrow) OpenDir;
    if (dir == nullptr) return nullptr;
    if (path == nullptr || !dvd_open_dir(path, &dir->dir)) {
        delete dir;
        return nullptr;
    }
    return dir;
}

bool QKRDvdDiscPort::read_dir(void* handle, DirEntry* out) {
    auto* dir = static_cast<OpenDir*>(handle);
    if (dir == nullptr || !dvd_read_dir(&dir->dir, &dir->item)) return false;
    out->entry = static_cast<int32_t>(dir->item.entry_number);
    out->is_directory = dir->item.is_directory != 0;
    out->name = dir->item.name;
    return true;
}

void QKRDvdDiscPort::close_dir(void* handle) {
    auto* dir = static_cast<OpenDir*>(handle);
    if (dir == nullptr) return;
    dvd_close_dir(&dir->dir);
    delete dir;
}

QKRDvdDiscPort* qkr_dvd_disc_port() {
    static QKRDvdDiscPort port;
    return &port;
}
