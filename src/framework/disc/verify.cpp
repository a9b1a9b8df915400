/*
 * Identifies a disc image by its header and checks its contents against the accepted XXH3-128
 * digest. Whether an SDL stream or a location comes in, the bytes end up behind a StreamHolder,
 * which the reader calls back into and closes. open_and_identify matches the header, and
 * hash_image runs it first, so an image that is not accepted is never hashed. Progress counters
 * and the cancel flag are atomics in an optional VerifyProgress, so another thread can watch or
 * stop the work.
 */
#include "framework/disc/verify.h"

#include "framework/bytes/byte_order.h"
#include "framework/fs/file.h"

#include <SDL3/SDL_iostream.h>

#include <xxh_x86dispatch.h> // XXH3 through the widest vector unit of the machine

#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace nimbrel::disc {

namespace {

constexpr uint32_t kTessaryMagic = 0xC2339F3D;
constexpr uint32_t kLaterConsoleMagic = 0x5D1C9EA3;

// Owns the stream the reader pulls from: through a File when there is one.
struct StreamHolder {
    fs::File file;
    // Set when the caller supplied the stream, and then used in place of file; only this pointer
    // needs closing by hand.
    SDL_IOStream* bare = nullptr;
    int64_t position = -1; // where the last read left the stream; -1 when not known
    SDL_IOStream* stream() const { return bare ? bare : file.stream(); }
    ~StreamHolder() {
        if (bare) SDL_CloseIO(bare);
    }
};

int64_t holder_read_at(void* user, uint64_t offset, void* buffer, uint64_t length) {
    if (length == 0) return 0;
    auto* h = static_cast<StreamHolder*>(user);
    // An offset above the signed 64-bit maximum would turn negative in the seek, so it is refused.
    if (!h || !buffer || offset > uint64_t(std::numeric_limits<int64_t>::max())) return -1;
    // Sequential reads skip the seek: a seek on a buffered stream costs a system call.
    if (h->position != int64_t(offset)) {
        // Forgotten before the seek, so that after a failed one the next read seeks again.
        h->position = -1;
        if (SDL_SeekIO(h->stream(), Sint64(offset), SDL_IO_SEEK_SET) < 0) return -1;
    }
    std::size_t got = SDL_ReadIO(h->stream(), buffer, std::size_t(length));
    if (got > 0) {
        // Follows the bytes received: asking for 4096 at offset 1000 and getting 500 leaves 1500,
        // where the next sequential read begins.
        h->position = int64_t(offset + got);
        return int64_t(got);
    }
    h->position = -1;
    // SDL_ReadIO returns 0 both at the end and on an error; the stream's status tells them apart.
    return SDL_GetIOStatus(h->stream()) == SDL_IO_STATUS_EOF ? 0 : -1;
}

int64_t holder_length(void* user) {
    auto* h = static_cast<StreamHolder*>(user);
    return h ? SDL_GetIOSize(h->stream()) : -1;
}

// Handed to the reader as its close callback, so the reader ends the holder's life.
void holder_close(void* user) { delete static_cast<StreamHolder*>(user); }

using nimbrel::bytes::load_be32;

// The fallback serves when the table has no message function or the text is null or empty.
std::string library_message(const NodApi& api, const char* fallback) {
    const char* text = api.error_message ? api.error_message() : nullptr;
    return text && *text ? text : fallback;
}

VerifyStatus open_status(int code) {
    switch (code) {
    case 1: return VerifyStatus::io_error;
    case 2: return VerifyStatus::invalid_image;
    case 4: return VerifyStatus::damaged;
    default: return VerifyStatus::internal_error;
    }
}

// Lives in the caller of open_and_identify, so the handle is still open for hashing after
// identification and is freed on each return path.
struct HandleGuard {
    const NodApi& api;
    NodHandle* handle = nullptr;
    ~HandleGuard() {
        if (handle) api.free(handle);
    }
};

// Opens the image through the reader and matches its header against the accepted list.
VerifyResult open_and_identify(const NodApi& api, std::unique_ptr<StreamHolder> holder, const ExpectedImages& expected,
                               HandleGuard& guard) {
    VerifyResult r;
    if (!holder || !holder->stream()) {
        r.status = VerifyStatus::io_error;
        r.message = "Disc stream is null";
        return r;
    }
    // Ownership passes to the reader here, so the failure paths below must not delete the holder.
    NodStream stream{holder.release(), holder_read_at, holder_length, holder_close};
    int code = api.disc_open_stream(&stream, nullptr, &guard.handle);
    // A zero code without a handle breaks the reader's contract and is reported as an internal
    // error.
    if (code != 0 || !guard.handle) {
        r.status = code != 0 ? open_status(code) : VerifyStatus::internal_error;
        r.message = library_message(api, "Failed to open disc image");
        return r;
    }
    r.disc.size = api.disc_size(guard.handle);
    uint8_t header[1024] = {};
    code = api.disc_header(guard.handle, header);
    if (code != 0) {
        r.status = open_status(code);
        r.message = library_message(api, "Failed to read disc header");
        return r;
    }
    r.disc.game_id.assign(reinterpret_cast<const char*>(header), 6);
    const char* title = reinterpret_cast<const char*>(header + 32);
    // The title field is 64 bytes and need not end in a zero, hence the bounded length.
    r.disc.title.assign(title, strnlen(title, 64));
    r.disc.disc_number = header[6];
    r.disc.version = header[7];
    // The magic numbers are stored big-endian at different offsets; the one at 28 is tested first
    // and wins.
    if (load_be32(header + 28) == kTessaryMagic)
        r.disc.platform = Platform::tessary;
    else if (load_be32(header + 24) == kLaterConsoleMagic)
        r.disc.platform = Platform::later_console;
    if (r.disc.platform == Platform::none) {
        r.status = VerifyStatus::invalid_image;
        r.message = "Disc header contains no recognized platform magic";
        return r;
    }
    for (std::size_t i = 0; i < expected.accepted.size(); ++i) {
        const auto& a = expected.accepted[i];
        // All three fields must agree. The index is kept because hash_image takes the expected
        // digest from that entry; among duplicates the first wins.
        if (a.game_id == r.disc.game_id && a.disc_number == r.disc.disc_number && a.version == r.disc.version) {
            r.status = VerifyStatus::ok;
            r.matched_entry = i;
            return r;
        }
    }
    // Separates a known game in an unaccepted edition from a foreign one: if only version 0 of an
    // id is accepted, version 1 of it gives wrong_version, and so does another disc number. An id
    // in neither list gives wrong_game.
    bool known = false;
    for (const auto& a : expected.accepted) known = known || a.game_id == r.disc.game_id;
    for (const auto& id : expected.other_game_ids) known = known || id == r.disc.game_id;
    r.status = known ? VerifyStatus::wrong_version : VerifyStatus::wrong_game;
    return r;
}

std::unique_ptr<StreamHolder> bare_holder(SDL_IOStream* stream) {
    auto h = std::unique_ptr<StreamHolder>(new (std::nothrow) StreamHolder);
    if (h)
        h->bare = stream;
    else if (stream)
        SDL_CloseIO(stream);
    return h;
}

// On failure the holder stays null and r carries the status and text, ready to be returned.
bool open_file_holder(const fs::Location& image, std::unique_ptr<StreamHolder>& holder, VerifyResult& r) {
    fs::OpenResult opened = fs::open_location(image, fs::OpenMode::read);
    if (opened.status != fs::Status::ok) {
        r.status = VerifyStatus::io_error;
        r.message = opened.message.empty() ? "Failed to open disc image" : opened.message;
        return false;
    }
    holder = std::make_unique<StreamHolder>();
    holder->file = std::move(opened.file);
    return true;
}

// The read buffer: one chunk, page-aligned so the kernel copies whole pages into it.
struct ChunkBuffer {
    static constexpr std::align_val_t kAlign{4096};
    uint8_t* data = static_cast<uint8_t*>(::operator new(kVerifyChunk, kAlign, std::nothrow));
    // Memory from the aligned operator new must go back through the aligned delete; a null pointer
    // from a failed allocation is fine here.
    ~ChunkBuffer() { ::operator delete(data, kAlign); }
};

struct HashState {
    XXH3_state_t* state = XXH3_createState();
    ~HashState() { XXH3_freeState(state); }
};

// Reads the logical image in order, chunk by chunk, feeding each into the hash, and compares
// digests only when the reader reports the end.
VerifyResult hash_image(const NodApi& api, std::unique_ptr<StreamHolder> holder, const ExpectedImages& expected,
                        VerifyProgress* progress) {
    HandleGuard guard{api};
    VerifyResult r = open_and_identify(api, std::move(holder), expected, guard);
    if (r.status != VerifyStatus::ok) return r;
    if (progress) progress->bytes_total.store(r.disc.size, std::memory_order_release);

    HashState hash;
    if (!hash.state || XXH3_128bits_reset(hash.state) != XXH_OK) {
        r.status = VerifyStatus::internal_error;
        r.message = "Failed to initialize XXH3-128 state";
        return r;
    }
    ChunkBuffer buffer;
    if (!buffer.data) {
        r.status = VerifyStatus::internal_error;
        r.message = "Failed to allocate disc verification buffer";
        return r;
    }
    uint64_t sum = 0;
    for (;;) {
        // Checked before each read, so a cancel waits for one chunk at most. The disc details
        // already found stay in the result.
        if (progress && progress->cancel_requested.load(std::memory_order_acquire)) {
            r.status = VerifyStatus::canceled;
            return r;
        }
        const int64_t n = api.read(guard.handle, buffer.data, kVerifyChunk);
        if (n < 0) {
            r.status = VerifyStatus::io_error;
            r.message = library_message(api, "Failed while reading disc image");
            return r;
        }
        if (n == 0) {
            // Reports a shortened image as a read error; otherwise it would look like a hash
            // mismatch.
            if (sum != r.disc.size) {
                r.status = VerifyStatus::io_error;
                r.message = "Disc image ended before its reported logical size";
                return r;
            }
            XXH128_hash_t value = XXH3_128bits_digest(hash.state);
            Digest digest;
            // Low half first, each in the machine's byte order. digest_of uses the same layout,
            // and the accepted digests must too.
            std::memcpy(digest.data(), &value.low64, 8);
            std::memcpy(digest.data() + 8, &value.high64, 8);
            // matched_entry is set whenever identification returned ok, so the dereference holds.
            r.status =
                digest == expected.accepted[*r.matched_entry].digest ? VerifyStatus::ok : VerifyStatus::hash_mismatch;
            return r;
        }
        // Must come before the update, which would otherwise read past the end of the buffer.
        if (uint64_t(n) > kVerifyChunk) {
            r.status = VerifyStatus::internal_error;
            r.message = "Disc backend returned an oversized read";
            return r;
        }
        if (XXH3_128bits_update(hash.state, buffer.data, std::size_t(n)) != XXH_OK) {
            r.status = VerifyStatus::internal_error;
            r.message = "Failed to update XXH3-128 state";
            return r;
        }
        sum += uint64_t(n);
        if (progress) progress->bytes_done.store(sum, std::memory_order_release);
    }
}

// Clears the counters of a reused progress object but not its cancel flag: a request made before
// the start still counts, so the caller resets the flag between runs.
bool start_progress(VerifyProgress* progress, VerifyResult& r) {
    if (!progress) return true;
    progress->bytes_done.store(0, std::memory_order_relaxed);
    progress->bytes_total.store(0, std::memory_order_relaxed);
    if (!progress->cancel_requested.load(std::memory_order_acquire)) return true;
    r.status = VerifyStatus::canceled;
    return false;
}

} // namespace

// Hashes memory in one go; the same bytes fed in chunks through hash_image give the same digest.
Digest digest_of(const void* data, std::size_t size) {
    XXH128_hash_t value = XXH3_128bits(data, size);
    Digest digest;
    std::memcpy(digest.data(), &value.low64, 8);
    std::memcpy(digest.data() + 8, &value.high64, 8);
    return digest;
}

VerifyResult identify_stream_with(const NodApi& api, SDL_IOStream* stream, const ExpectedImages& expected) {
    HandleGuard guard{api};
    // A null stream becomes a null holder, which open_and_identify reports as an I/O error.
    return open_and_identify(api, stream ? bare_holder(stream) : nullptr, expected, guard);
}

VerifyResult verify_stream_with(const NodApi& api, SDL_IOStream* stream, const ExpectedImages& expected,
                                VerifyProgress* progress) {
    VerifyResult r;
    if (!start_progress(progress, r)) {
        // No holder has taken the stream yet, so a canceled start closes it here.
        if (stream) SDL_CloseIO(stream);
        return r;
    }
    return hash_image(api, stream ? bare_holder(stream) : nullptr, expected, progress);
}

VerifyResult identify_stream(SDL_IOStream* stream, const ExpectedImages& expected) {
    return identify_stream_with(nod_api(), stream, expected);
}

VerifyResult verify_stream(SDL_IOStream* stream, const ExpectedImages& expected, VerifyProgress* progress) {
    return verify_stream_with(nod_api(), stream, expected, progress);
}

VerifyResult identify_image(const fs::Location& image, const ExpectedImages& expected) {
    VerifyResult r;
    std::unique_ptr<StreamHolder> holder;
    if (!open_file_holder(image, holder, r)) return r;
    HandleGuard guard{nod_api()};
    return open_and_identify(nod_api(), std::move(holder), expected, guard);
}

VerifyResult verify_image(const fs::Location& image, const ExpectedImages& expected, VerifyProgress* progress) {
    VerifyResult r;
    // Tested before the image is opened, so a call canceled in advance does not touch the file.
    if (!start_progress(progress, r)) return r;
    std::unique_ptr<StreamHolder> holder;
    if (!open_file_holder(image, holder, r)) return r;
    return hash_image(nod_api(), std::move(holder), expected, progress);
}

} // namespace nimbrel::disc
