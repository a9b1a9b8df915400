// The port's wrappers over disc-image verification, and its status line.
#pragma once

#include "framework/disc/verify.h"
#include "port/config/setting_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hmts::disc {

// 1 io, 2 invalid image, 3 wrong game, 4 wrong version, 5 canceled, 6 hash mismatch,
// 7 verified, 8 damaged (a disc image container that is cut short or corrupt), 0 anything else.
enum : std::uint8_t {
    kIoError = 1,
    kInvalidImage = 2,
    kWrongGame = 3,
    kWrongVersion = 4,
    kCanceled = 5,
    kHashMismatch = 6,
    kVerified = 7,
    kDamaged = 8,
};

// The identity read from a disc header, with the verifier's text of a failure.
struct DiscDetails {
    std::string game_id;          // header bytes 0..5
    std::string title;            // header bytes 32..95 up to the first zero
    std::uint8_t disc_number = 0; // header byte 6
    std::uint8_t revision = 0;    // header byte 7
    std::string message;          // the verifier's own text of a failure
};
using DiscIdentity = DiscDetails;

// One accepted image: game id, disc number, version and XXH3-128 digest.
struct AcceptedDisc {
    std::string game_id;
    std::uint8_t disc_number = 0;
    std::uint8_t version = 0;
    nimbrel::disc::Digest digest{};
};

// Replaces the built-in accepted image for one run: "GAMEID:DISC:VERSION:DIGEST".
inline constexpr const char* kAcceptedDiscVariable = "ORVELAN_ACCEPTED_DISC";

// 32 hexadecimal digits, the high half first as xxhsum prints it.
std::optional<nimbrel::disc::Digest> parse_digest(std::string_view hex);
// "GAMEID:DISC:VERSION:DIGEST".
std::optional<AcceptedDisc> parse_accepted_disc(std::string_view text);

// The images this program accepts, and the other releases it recognises: the build's own
// unless replaced.
const nimbrel::disc::ExpectedImages& expected_images();
// Replaces the descriptor (tests); null returns to the built-in one.
void set_expected_images(const nimbrel::disc::ExpectedImages* images);
// True when an accepted image has a digest (the placeholder has none).
bool digest_configured(const nimbrel::disc::ExpectedImages& images);
// At start-up: takes the accepted image from the environment when one is given there, and says
// once when no digest is configured.
void configure_accepted_images();

std::uint8_t map_status(nimbrel::disc::VerifyStatus status);
// Why a disc was refused, for a result code other than verified.
std::string refusal_text(std::uint8_t code, const DiscDetails& details);
// The quick check: header, platform, game and version; no digest.
std::uint8_t verify(const std::string& path, DiscDetails& details);
// The full check: the quick one, then the digest of the whole image read in 1 MiB blocks.
std::uint8_t verify_with_progress(const std::string& path, nimbrel::disc::VerifyProgress& progress,
                                  DiscDetails& details);
void log_status(const std::string& path, DiscVerificationState state);

} // namespace hmts::disc

namespace hmts {

// The pre-launch screen's own loop: true when a disc was chosen, false when the player quit.
// Without a pre-launch screen in the services table it says so and returns false.
bool run_prelaunch();
// The loading look with the line of `key` (formatted with `argument`), drawn at once: it stays in
// the window while the next step runs. False when the window refused the frames.
bool show_loading(const std::string& key, const std::string& argument = {});
// One frame of the interface: events, the frame, the notice of the Null backend; false when the
// frame was refused (paused, minimised).
bool draw_interface_frame();

} // namespace hmts
