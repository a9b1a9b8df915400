// The port's wrappers over disc-image verification, and its status line.
#pragma once

#include "framework/disc/verify.h"
#include "port/config/setting_types.h"

#include <cstdint>
#include <string>

namespace hmts::disc {

// 1 io, 2 invalid image, 3 wrong game, 4 wrong version, 5 canceled, 6 hash mismatch,
// 7 verified, 0 anything else.
enum : std::uint8_t {
    kIoError = 1,
    kInvalidImage = 2,
    kWrongGame = 3,
    kWrongVersion = 4,
    kCanceled = 5,
    kHashMismatch = 6,
    kVerified = 7,
};

struct DiscDetails {
    std::string game_id;
    std::string title;
    bool matched = false;
    bool hashed = false;
};

// The images this program accepts, and the other releases it recognises.
const nimbrel::disc::ExpectedImages& expected_images();
// Replaces the descriptor (tests); null returns to the built-in one.
void set_expected_images(const nimbrel::disc::ExpectedImages* images);

std::uint8_t map_status(nimbrel::disc::VerifyStatus status);
std::uint8_t verify(const std::string& path, DiscDetails& details);
std::uint8_t verify_with_progress(const std::string& path, nimbrel::disc::VerifyProgress& progress,
                                  DiscDetails& details);
void log_status(const std::string& path, DiscVerificationState state);

} // namespace hmts::disc

namespace hmts {

// The pre-launch screen's own loop: true when a disc was chosen, false when the player quit.
// Without a pre-launch screen in this build it says so and returns false.
bool run_prelaunch();

} // namespace hmts
