/*
 * Gives the interface engine its file access by turning paths into SDL streams or read-only memory
 * mappings. Open and MapFile both resolve a path against the configured resource directory first.
 * An opened handle is the SDL stream pointer itself, passed back to the read, seek, tell and
 * length calls until Close ends it. Those calls log a problem and report it as zero or false. A
 * mapping needs no handle: it lives as long as the shared pointer that MapFile returns.
 */
#include "console/rmlui/file_interface.h"

#include "console/config/layer_config.h"
#include "console/log/log.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_iostream.h>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define VANTOR_RMLUI_MAP_FILES 1
#endif

namespace vantor::rmlui {

namespace {
SDL_IOStream* stream(Rml::FileHandle file) { return reinterpret_cast<SDL_IOStream*>(file); }

// Accepts a leading slash or backslash, or a drive prefix such as "C:/", on every platform.
// "C:file" has no separator after the colon and counts as relative.
bool is_absolute(std::string_view p) {
    if (!p.empty() && (p[0] == '/' || p[0] == '\\')) return true;
    return p.size() > 2 && p[1] == ':' && (p[2] == '/' || p[2] == '\\');
}
} // namespace

std::string resolve_resource_path(std::string_view path, std::string_view resource_folder) {
    constexpr std::string_view kScheme = "file://";
    if (path.substr(0, kScheme.size()) == kScheme) path.remove_prefix(kScheme.size());
    if (path.empty() || is_absolute(path) || resource_folder.empty()) return std::string(path);
    std::string out(resource_folder);
    out.append(path);
    return out;
}

Rml::FileHandle FileInterface_SDL::Open(const Rml::String& path) {
    // The directory may be null; an empty folder then leaves relative paths as they are.
    const char* folder = layer_config().resourceDirectory;
    std::string resolved = resolve_resource_path(path, folder ? folder : "");
    SDL_IOStream* io = SDL_IOFromFile(resolved.c_str(), "rb");
    if (!io) log_at(modules::rmlui_file, VANTOR_LOG_ERROR, "Failed to open file '{}': {}", resolved, SDL_GetError());
    // A failed open gives a null stream and therefore a zero handle, which the other methods check
    // for.
    return reinterpret_cast<Rml::FileHandle>(io);
}

// On success out points into the mapping, so it is valid only while the returned pointer or a copy
// of it lives. On failure the result is null, out is left alone and nothing is logged.
Rml::SharedPtr<const void> FileInterface_SDL::MapFile(const Rml::String& path, Rml::Span<const Rml::byte>& out) {
#ifdef VANTOR_RMLUI_MAP_FILES
    const char* folder = layer_config().resourceDirectory;
    const std::string resolved = resolve_resource_path(path, folder ? folder : "");
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* base = MAP_FAILED;
    // Empty files are left out because mmap rejects a zero length. The descriptor can be closed
    // right afterwards, since a mapping stays valid without it.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        base = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (base == MAP_FAILED) return nullptr;
    const size_t size = size_t(st.st_size);
    out = {static_cast<const Rml::byte*>(base), size};
    // The deleter captures the size because munmap needs the length as well as the address.
    return Rml::SharedPtr<const void>(base, [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
#else
    (void)path;
    (void)out;
    return nullptr;
#endif
}

void FileInterface_SDL::Close(Rml::FileHandle file) {
    // Closing frees the stream, so the handle must not be used again.
    if (file) SDL_CloseIO(stream(file));
}

size_t FileInterface_SDL::Read(void* buffer, size_t size, Rml::FileHandle file) {
    if (!file) {
        log_at(modules::rmlui_file, VANTOR_LOG_WARNING, "Attempted to read with null file handle");
        return 0;
    }
    if (!buffer) {
        if (size != 0)
            log_at(modules::rmlui_file, VANTOR_LOG_WARNING, "Attempted to read {} bytes into null buffer", size);
        return 0;
    }
    size_t done = 0;
    // A stream may deliver less than asked for, so reading goes on until the request is filled or
    // a read returns nothing: 100 bytes may arrive as 60 and then 40.
    while (done < size) {
        size_t got = SDL_ReadIO(stream(file), static_cast<char*>(buffer) + done, size - done);
        if (got == 0) {
            // A zero-byte read means either end of file or an error, and only the status tells
            // which. Either way the bytes read so far are returned.
            if (SDL_GetIOStatus(stream(file)) != SDL_IO_STATUS_EOF)
                log_at(modules::rmlui_file, VANTOR_LOG_ERROR, "Failed to read {} bytes after {} bytes: {}", size, done,
                       SDL_GetError());
            break;
        }
        done += got;
    }
    return done;
}

bool FileInterface_SDL::Seek(Rml::FileHandle file, long offset, int origin) {
    if (!file) {
        log_at(modules::rmlui_file, VANTOR_LOG_WARNING, "Attempted to seek null file handle");
        return false;
    }
    // The cast works because SDL numbers its start, current and end origins 0, 1 and 2, like the
    // usual SEEK_SET, SEEK_CUR and SEEK_END.
    if (SDL_SeekIO(stream(file), offset, static_cast<SDL_IOWhence>(origin)) < 0) {
        log_at(modules::rmlui_file, VANTOR_LOG_WARNING, "Failed to seek to offset {} from origin {}: {}", offset,
               origin, SDL_GetError());
        return false;
    }
    return true;
}

size_t FileInterface_SDL::Tell(Rml::FileHandle file) {
    if (!file) {
        log_at(modules::rmlui_file, VANTOR_LOG_WARNING, "Attempted to tell with null file handle");
        return 0;
    }
    Sint64 at = SDL_TellIO(stream(file));
    // A failure is reported as 0, the same value as the start of the file.
    if (at < 0) {
        log_at(modules::rmlui_file, VANTOR_LOG_WARNING, "Failed to tell file position: {}", SDL_GetError());
        return 0;
    }
    return static_cast<size_t>(at);
}

size_t FileInterface_SDL::Length(Rml::FileHandle file) {
    if (!file) {
        log_at(modules::rmlui_file, VANTOR_LOG_WARNING, "Attempted to get length with null file handle");
        return 0;
    }
    Sint64 size = SDL_GetIOSize(stream(file));
    // A stream of unknown size gives a negative result and is reported as length 0.
    if (size < 0) {
        log_at(modules::rmlui_file, VANTOR_LOG_WARNING, "Failed to get file length: {}", SDL_GetError());
        return 0;
    }
    return static_cast<size_t>(size);
}

} // namespace vantor::rmlui
