// A read-only SQLite VFS whose files are SDL IO streams: opening for writing, writes,
// truncation and deletion are refused; reads past the end are zero-filled short reads.
#include "console/gfx/pipeline_cache/seed.h"

#include <SDL3/SDL_iostream.h>
#include <sqlite3.h>

#include <climits>
#include <cstring>
#include <mutex>

namespace vantor::gfx::pipeline_cache {
namespace {

// SQLite allocates szOsFile bytes and treats them as an sqlite3_file, so the methods pointer must
// remain the first member.
struct SeedFile {
    const sqlite3_io_methods* methods;
    SDL_IOStream* stream;
};

int seed_close(sqlite3_file* file) {
    auto* f = reinterpret_cast<SeedFile*>(file);
    if (f->stream) SDL_CloseIO(f->stream);
    f->stream = nullptr;
    return SQLITE_OK;
}

// Fills the whole buffer or reports why not. In a 100-byte file, a read of 40 bytes at offset 80
// gets 20 bytes, then zero at the end of the file; the last 20 bytes are cleared and the result is
// a short read.
int seed_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    auto* f = reinterpret_cast<SeedFile*>(file);
    if (!f->stream || offset < 0 || amount < 0) return SQLITE_IOERR_READ;
    if (SDL_SeekIO(f->stream, offset, SDL_IO_SEEK_SET) < 0) return SQLITE_IOERR_SEEK;
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t total = 0;
    // SDL may deliver fewer bytes than asked for, so reading goes on until the amount is complete.
    while (total < amount) {
        size_t got = SDL_ReadIO(f->stream, out + total, static_cast<size_t>(amount - total));
        if (got == 0) {
            // Zero bytes can mean the end or an error, and only the stream status tells them
            // apart.
            if (SDL_GetIOStatus(f->stream) != SDL_IO_STATUS_EOF) return SQLITE_IOERR_READ;
            // SQLite requires the unread tail of a short read to be zeroed.
            std::memset(out + total, 0, static_cast<size_t>(amount - total));
            return SQLITE_IOERR_SHORT_READ;
        }
        if (total + static_cast<int64_t>(got) > INT_MAX) return SQLITE_IOERR_READ;
        total += static_cast<int64_t>(got);
    }
    return SQLITE_OK;
}

int seed_write(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int seed_truncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
// Writes are refused, so there is never anything to flush.
int seed_sync(sqlite3_file*, int) { return SQLITE_OK; }

int seed_file_size(sqlite3_file* file, sqlite3_int64* size) {
    auto* f = reinterpret_cast<SeedFile*>(file);
    if (!f->stream || !size) return SQLITE_IOERR_FSTAT;
    Sint64 n = SDL_GetIOSize(f->stream);
    if (n < 0) return SQLITE_IOERR_FSTAT;
    *size = n;
    return SQLITE_OK;
}

// Serves as both lock and unlock; with no writer, there is nothing to coordinate.
int seed_lock(sqlite3_file*, int) { return SQLITE_OK; }
int seed_check_reserved(sqlite3_file*, int* out) {
    if (out) *out = 0;
    return SQLITE_OK;
}

// Reports no lock held and a file that has not moved. Other opcodes must get SQLITE_NOTFOUND,
// which tells SQLite that the VFS does not handle them.
int seed_file_control(sqlite3_file*, int op, void* arg) {
    switch (op) {
    case SQLITE_FCNTL_LOCKSTATE:
    case SQLITE_FCNTL_HAS_MOVED:
        if (arg) *static_cast<int*>(arg) = 0;
        return SQLITE_OK;
    case SQLITE_FCNTL_SIZE_HINT: return SQLITE_OK;
    default: return SQLITE_NOTFOUND;
    }
}

int seed_sector_size(sqlite3_file*) { return 4096; }
// Immutable tells SQLite that the file cannot change while in use, so it may skip locking and
// change checks.
int seed_device_characteristics(sqlite3_file*) { return SQLITE_IOCAP_IMMUTABLE | SQLITE_IOCAP_UNDELETABLE_WHEN_OPEN; }

// Version 1 of the method table ends at the device characteristics, so no shared-memory or mapping
// methods are needed.
const sqlite3_io_methods kMethods = {
    1,
    seed_close,
    seed_read,
    seed_write,
    seed_truncate,
    seed_sync,
    seed_file_size,
    seed_lock,
    seed_lock,
    seed_check_reserved,
    seed_file_control,
    seed_sector_size,
    seed_device_characteristics,
};

int vfs_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
    auto* f = reinterpret_cast<SeedFile*>(file);
    // SQLite calls xClose only when the methods pointer is set. It stays null until the stream is
    // open, so a failed open is never closed.
    f->methods = nullptr;
    f->stream = nullptr;
    // SQLite passes a null name for temporary files, which are refused as well.
    if (!name || !(flags & SQLITE_OPEN_READONLY) || (flags & SQLITE_OPEN_READWRITE)) return SQLITE_CANTOPEN;
    f->stream = SDL_IOFromFile(name, "rb");
    if (!f->stream) return SQLITE_CANTOPEN;
    f->methods = &kMethods;
    if (out_flags) *out_flags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

int vfs_delete(sqlite3_vfs*, const char*, int) { return SQLITE_READONLY; }

// Tests existence by opening the file the way vfs_open does, so both agree on which paths can be
// found. A read-write query always answers no.
int vfs_access(sqlite3_vfs*, const char* name, int flags, int* result) {
    if (!result) return SQLITE_IOERR_ACCESS;
    *result = 0;
    if (name && flags != SQLITE_ACCESS_READWRITE) {
        if (SDL_IOStream* s = SDL_IOFromFile(name, "rb")) {
            SDL_CloseIO(s);
            *result = 1;
        }
    }
    return SQLITE_OK;
}

// The name is passed on unchanged, so a relative path stays relative and SDL resolves it.
int vfs_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
    if (!name || !out || size <= 0) return SQLITE_CANTOPEN;
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
}

void* vfs_dl_open(sqlite3_vfs*, const char*) { return nullptr; }
void vfs_dl_error(sqlite3_vfs*, int size, char* out) {
    if (out && size > 0) sqlite3_snprintf(size, out, "%s", "Dynamic loading is unsupported");
}
void (*vfs_dl_sym(sqlite3_vfs*, void*, const char*))(void) { return nullptr; }
void vfs_dl_close(sqlite3_vfs*, void*) {}

// The VFS that was the default at registration, or null if there was none.
sqlite3_vfs* fallback(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int vfs_randomness(sqlite3_vfs* vfs, int size, char* out) {
    // The default VFS gets its own object, not this one, because its methods may rely on its
    // private data.
    if (sqlite3_vfs* d = fallback(vfs); d && d->xRandomness) return d->xRandomness(d, size, out);
    if (out && size > 0) std::memset(out, 0, static_cast<size_t>(size));
    return size;
}
int vfs_sleep(sqlite3_vfs* vfs, int microseconds) {
    if (sqlite3_vfs* d = fallback(vfs); d && d->xSleep) return d->xSleep(d, microseconds);
    return microseconds;
}
int vfs_current_time(sqlite3_vfs* vfs, double* out) {
    if (sqlite3_vfs* d = fallback(vfs); d && d->xCurrentTime) return d->xCurrentTime(d, out);
    if (out) *out = 2440587.5;
    return 0;
}
int vfs_last_error(sqlite3_vfs*, int, char*) { return 0; }

// Has static storage because SQLite keeps the pointer after registration.
sqlite3_vfs g_vfs{};

} // namespace

// Registers once per process and remembers the outcome, so a failure is not retried. Concurrent
// first callers wait for the registration to finish.
bool register_seed_vfs() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        g_vfs.iVersion = 1;
        g_vfs.szOsFile = sizeof(SeedFile);
        g_vfs.mxPathname = 4096;
        g_vfs.zName = kSeedVfsName;
        g_vfs.pAppData = sqlite3_vfs_find(nullptr);
        g_vfs.xOpen = vfs_open;
        g_vfs.xDelete = vfs_delete;
        g_vfs.xAccess = vfs_access;
        g_vfs.xFullPathname = vfs_full_pathname;
        g_vfs.xDlOpen = vfs_dl_open;
        g_vfs.xDlError = vfs_dl_error;
        g_vfs.xDlSym = vfs_dl_sym;
        g_vfs.xDlClose = vfs_dl_close;
        g_vfs.xRandomness = vfs_randomness;
        g_vfs.xSleep = vfs_sleep;
        g_vfs.xCurrentTime = vfs_current_time;
        g_vfs.xGetLastError = vfs_last_error;
        // The 0 keeps this VFS from becoming the default, so only connections that name it use it.
        registered = sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
    });
    return registered;
}

} // namespace vantor::gfx::pipeline_cache
