// Identifies a disc image by its header and verifies it by the XXH3-128 digest of the
// whole logical image.
#pragma once

#include "framework/disc/nod_api.h"
#include "framework/fs/location.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct SDL_IOStream;

namespace nimbrel::disc {

enum class VerifyStatus : int32_t {
    ok = 0,
    io_error = 1,
    invalid_image = 2,
    wrong_game = 3,
    wrong_version = 4,
    canceled = 5,
    hash_mismatch = 6,
    internal_error = 7,
    damaged = 8, // a recognised container that is cut short or corrupt
};

enum class Platform : int32_t { none = 0, tessary = 1, later_console = 2 };

struct DiscIdentity {
    std::string game_id; // header bytes 0..5
    std::string title;   // header bytes 32..95, up to the first zero
    Platform platform = Platform::none;
    uint8_t disc_number = 0;
    uint8_t version = 0;
    uint64_t size = 0; // logical size reported by the reader
};

struct VerifyResult {
    VerifyStatus status = VerifyStatus::internal_error;
    DiscIdentity disc;
    std::optional<uint64_t> matched_entry;
    std::string message;
};

// XXH3-128: the low 64-bit half, then the high half, each little-endian.
using Digest = std::array<uint8_t, 16>;

struct AcceptedImage {
    std::string_view game_id;
    uint8_t disc_number = 0;
    uint8_t version = 0;
    Digest digest{};
};

struct ExpectedImages {
    std::span<const AcceptedImage> accepted;
    std::span<const std::string_view> other_game_ids; // other releases, not accepted
};

// Written by the verifier; read by any thread, which may also request cancellation.
struct VerifyProgress {
    std::atomic<uint64_t> bytes_done{0};
    std::atomic<uint64_t> bytes_total{0};
    std::atomic<bool> cancel_requested{false};
};

inline constexpr uint64_t kVerifyChunk = 0x100000; // 1 MiB per read; the cancel check's granularity

VerifyResult identify_image(const fs::Location& image, const ExpectedImages& expected);
// Takes ownership of the stream.
VerifyResult identify_stream(SDL_IOStream* stream, const ExpectedImages& expected);
VerifyResult verify_image(const fs::Location& image, const ExpectedImages& expected, VerifyProgress* progress);
// Takes ownership of the stream.
VerifyResult verify_stream(SDL_IOStream* stream, const ExpectedImages& expected, VerifyProgress* progress);

// The same over an explicit reader table.
VerifyResult identify_stream_with(const NodApi& api, SDL_IOStream* stream, const ExpectedImages& expected);
VerifyResult verify_stream_with(const NodApi& api, SDL_IOStream* stream, const ExpectedImages& expected,
                                VerifyProgress* progress);

// The digest of a byte range as the verifier computes it.
Digest digest_of(const void* data, std::size_t size);

} // namespace nimbrel::disc
