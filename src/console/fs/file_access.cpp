/*
 * Moves bytes between memory and files through SDL streams and reports failure by return value.
 * The positioned calls seek, then hand over to the loops read_exact and write_all, on which the
 * whole-file helpers and the stream copy also build. AtomicFileWriter holds a temporary file and a
 * stream on it: open sets both up, the caller writes through the stream, commit closes it before
 * publishing, and abort or destruction discards uncommitted work. Where open, commit and
 * write_file clean up after a failure, they set the error text last, so the caller reads the
 * original cause.
 */
#include "console/fs/file_access.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_stdinc.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "framework/files/utf8_path.h"

namespace vantor::fs {

namespace {

constexpr size_t kCopyChunk = 65536;

// Keeps the first failure's text across clean-up calls.
class SavedError {
public:
    // Copied into a string because SDL reuses its error buffer. Build this before the first
    // clean-up call, or that call's own error could be saved instead.
    SavedError() : text_(SDL_GetError()) {}
    // Passing the text through %s keeps a percent sign in a path from being read as a format.
    void restore() const { SDL_SetError("%s", text_.c_str()); }

private:
    std::string text_;
};

} // namespace

std::string path_to_utf8(const std::filesystem::path& path) { return nimbrel::fs::utf8(path); }

std::filesystem::path utf8_to_path(std::string_view text) { return nimbrel::fs::from_utf8(text); }

bool create_directory(const std::filesystem::path& path) {
    // A bare file name such as a.bin has an empty parent path, so there is nothing to create.
    if (path.empty()) return true;
    return SDL_CreateDirectory(path_to_utf8(path).c_str());
}

Stream open_io(const std::filesystem::path& path, const char* mode) {
    return Stream(SDL_IOFromFile(path_to_utf8(path).c_str(), mode));
}

bool read_exact(SDL_IOStream* stream, void* dst, size_t count) {
    if (!stream) return SDL_SetError("Parameter '%s' is invalid", "stream");
    // Null is accepted with a zero count, since the data() of an empty vector may be null.
    if (!dst && count > 0) return SDL_SetError("Parameter '%s' is invalid", "dst");
    auto* out = static_cast<uint8_t*>(dst);
    while (count > 0) {
        // SDL may deliver less than asked, so the loop advances by what came: of 10 bytes, a read
        // of 6 leaves count at 4. Zero means end of data or an error; bytes already stored stay in
        // dst.
        size_t got = SDL_ReadIO(stream, out, count);
        if (got == 0) return false;
        out += got;
        count -= got;
    }
    return true;
}

bool write_all(SDL_IOStream* stream, const void* src, size_t count) {
    if (!stream) return SDL_SetError("Parameter '%s' is invalid", "stream");
    if (!src && count > 0) return SDL_SetError("Parameter '%s' is invalid", "src");
    auto* in = static_cast<const uint8_t*>(src);
    while (count > 0) {
        size_t put = SDL_WriteIO(stream, in, count);
        if (put == 0) return false;
        in += put;
        count -= put;
    }
    return true;
}

bool read_at(SDL_IOStream* stream, uint64_t offset, void* dst, size_t count) {
    // SDL seeks with a signed 64-bit offset, so a larger value would turn negative in the cast.
    if (offset > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return SDL_SetError("Read offset is too large");
    if (!stream) return SDL_SetError("Parameter '%s' is invalid", "stream");
    if (SDL_SeekIO(stream, static_cast<Sint64>(offset), SDL_IO_SEEK_SET) != static_cast<Sint64>(offset)) return false;
    return read_exact(stream, dst, count);
}

bool write_at(SDL_IOStream* stream, uint64_t offset, const void* src, size_t count) {
    if (offset > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return SDL_SetError("Write offset is too large");
    if (!stream) return SDL_SetError("Parameter '%s' is invalid", "stream");
    if (SDL_SeekIO(stream, static_cast<Sint64>(offset), SDL_IO_SEEK_SET) != static_cast<Sint64>(offset)) return false;
    return write_all(stream, src, count);
}

bool copy_stream(SDL_IOStream* source, SDL_IOStream* destination) {
    std::vector<uint8_t> chunk(kCopyChunk);
    for (;;) {
        size_t got = SDL_ReadIO(source, chunk.data(), chunk.size());
        if (got == 0) break;
        if (!write_all(destination, chunk.data(), got)) return false;
    }
    // A zero read ends the loop both at the end of the data and on an error; only the end-of-file
    // status makes the copy a success. A source of 150000 bytes can arrive as 65536, 65536 and
    // 18928 bytes, then 0.
    return SDL_GetIOStatus(source) == SDL_IO_STATUS_EOF;
}

std::optional<std::vector<uint8_t>> read_file(const std::filesystem::path& path) {
    Stream stream = open_io(path, "rb");
    if (!stream) return std::nullopt;
    Sint64 size = SDL_GetIOSize(stream.get());
    if (size < 0) return std::nullopt;
    if (static_cast<uint64_t>(size) > std::vector<uint8_t>().max_size()) {
        SDL_SetError("File is too large to read into memory");
        return std::nullopt;
    }
    std::vector<uint8_t> data(static_cast<size_t>(size), 0);
    // An empty file gives an empty vector, not nullopt. A file that shrinks after its size was
    // taken fails here.
    if (!read_exact(stream.get(), data.data(), data.size())) return std::nullopt;
    return data;
}

bool write_file(const std::filesystem::path& path, std::span<const uint8_t> data) {
    // The fs:: qualifier is needed: an unqualified call with a std::filesystem::path would also
    // find std::filesystem::create_directory and be ambiguous.
    if (!fs::create_directory(path.parent_path())) return false;
    SDL_IOStream* stream = SDL_IOFromFile(path_to_utf8(path).c_str(), "wb");
    if (!stream) return false;
    if (!write_all(stream, data.data(), data.size())) {
        SavedError error;
        SDL_CloseIO(stream);
        error.restore();
        return false;
    }
    // Buffered bytes can still fail to reach the file at close, so the close result decides the
    // outcome.
    return SDL_CloseIO(stream);
}

bool write_file_atomic(const std::filesystem::path& path, std::span<const uint8_t> data) {
    // None, as the whole content is replaced. If a later step fails, the writer's destructor drops
    // the temporary.
    AtomicFileWriter writer = AtomicFileWriter::open(path, CopyMode::None);
    return writer.is_open() && write_all(writer.stream(), data.data(), data.size()) && writer.commit();
}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)), file_(std::move(other.file_)),
      temp_path_(std::move(other.temp_path_)), dest_path_(std::move(other.dest_path_)) {
    // A moved-from string has unspecified content; clearing it makes the source look like a closed
    // writer.
    other.temp_path_.clear();
    other.dest_path_.clear();
}

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept {
    if (this != &other) {
        // Discards this writer's own pending file first; otherwise its stream would leak when
        // stream_ is overwritten.
        abort();
        stream_ = std::exchange(other.stream_, nullptr);
        file_ = std::move(other.file_);
        temp_path_ = std::move(other.temp_path_);
        dest_path_ = std::move(other.dest_path_);
        other.temp_path_.clear();
        other.dest_path_.clear();
    }
    return *this;
}

AtomicFileWriter::~AtomicFileWriter() { abort(); }

// The writer's members are filled only at the very end, so each early return hands back one whose
// is_open() is false.
AtomicFileWriter AtomicFileWriter::open(const std::filesystem::path& destination, CopyMode mode) {
    AtomicFileWriter writer;
    if (!fs::create_directory(destination.parent_path())) return writer;
    // The shared writer makes the new temporary beside the destination; the stream writes it.
    nimbrel::fs::AtomicFile file = nimbrel::fs::AtomicFile::create(destination);
    if (!file.is_open()) {
        SDL_SetError("%s", file.error().c_str());
        return writer;
    }
    std::string dest = path_to_utf8(destination);
    std::string temp = path_to_utf8(file.temp_path());
    // This mode opens the temporary that already exists, without truncating it.
    SDL_IOStream* stream = SDL_IOFromFile(temp.c_str(), "r+b");
    if (!stream) {
        SavedError error;
        file.abort();
        error.restore();
        return writer;
    }
    auto discard = [&] {
        SavedError error;
        SDL_CloseIO(stream);
        file.abort();
        error.restore();
    };
    if (mode != CopyMode::None) {
        struct stat st {};
        bool exists = ::stat(dest.c_str(), &st) == 0;
        // Only ENOENT counts as "no file". Any other failure stops here, so IfExists can't start
        // empty over a destination that could not be inspected.
        if (!exists && errno != ENOENT) {
            int err = errno;
            SDL_CloseIO(stream);
            file.abort();
            SDL_SetError("Failed to inspect destination: %s", std::strerror(err));
            return writer;
        }
        if (exists || mode == CopyMode::Required) {
            SDL_IOStream* source = SDL_IOFromFile(dest.c_str(), "rb");
            // The copy leaves the position at its end; rewinding makes the caller's writes start
            // at byte 0. With 10 bytes copied and 4 then written, bytes 4 to 9 keep the old
            // content.
            bool ok = source && copy_stream(source, stream) && SDL_SeekIO(stream, 0, SDL_IO_SEEK_SET) == 0;
            if (!ok) {
                SavedError error;
                if (source) SDL_CloseIO(source);
                // Closing the source may set a new error, and discard saves whatever is current,
                // so the copy's error goes back first.
                error.restore();
                discard();
                return writer;
            }
            SDL_CloseIO(source);
        }
    }
    writer.stream_ = stream;
    writer.file_ = std::move(file);
    writer.temp_path_ = std::move(temp);
    writer.dest_path_ = std::move(dest);
    return writer;
}

bool AtomicFileWriter::commit() {
    if (!stream_) return SDL_SetError("Atomic file writer is not open");
    if (!SDL_FlushIO(stream_)) {
        SavedError error;
        abort();
        error.restore();
        return false;
    }
    // stream_ is emptied before the result is known: SDL frees the stream even when closing fails,
    // so abort must not close it again.
    bool closed = SDL_CloseIO(std::exchange(stream_, nullptr));
    if (!closed) {
        SavedError error;
        abort();
        error.restore();
        return false;
    }
    if (!file_.commit()) {
        // Copied before abort() calls into file_ again.
        std::string error = file_.error();
        abort();
        SDL_SetError("%s", error.c_str());
        return false;
    }
    temp_path_.clear();
    dest_path_.clear();
    return true;
}

// Also runs from the destructor after a successful commit, when stream_ is already null.
void AtomicFileWriter::abort() {
    if (stream_) SDL_CloseIO(std::exchange(stream_, nullptr));
    file_.abort();
    temp_path_.clear();
    dest_path_.clear();
}

} // namespace vantor::fs
