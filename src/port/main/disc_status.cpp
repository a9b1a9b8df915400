#include "port/main/disc_status.h"

#include "framework/log/log.h"

#include <array>

namespace hmts::disc {

namespace {

// The release this program runs, and the other releases of the game it recognises.
constexpr std::array<nimbrel::disc::AcceptedImage, 1> kAccepted{{
    {"QHWE01", 0, 0, nimbrel::disc::Digest{}},
}};
constexpr std::array<std::string_view, 2> kOtherReleases{"QHWJ01", "QHWP01"};

const nimbrel::disc::ExpectedImages kBuiltIn{kAccepted, kOtherReleases};
const nimbrel::disc::ExpectedImages* g_expected = &kBuiltIn;

std::uint8_t finish(const nimbrel::disc::VerifyResult& r, DiscDetails& details) {
    details.game_id = r.disc.game_id;
    details.title = r.disc.title;
    details.matched = r.matched_entry.has_value();
    details.hashed =
        r.status == nimbrel::disc::VerifyStatus::ok || r.status == nimbrel::disc::VerifyStatus::hash_mismatch;
    return map_status(r.status);
}

} // namespace

const nimbrel::disc::ExpectedImages& expected_images() { return *g_expected; }
void set_expected_images(const nimbrel::disc::ExpectedImages* images) { g_expected = images ? images : &kBuiltIn; }

std::uint8_t map_status(nimbrel::disc::VerifyStatus status) {
    auto v = static_cast<std::int32_t>(status);
    if (v == 0) return kVerified;
    if (v >= 1 && v <= 6) return static_cast<std::uint8_t>(v);
    return 0;
}

std::uint8_t verify(const std::string& path, DiscDetails& details) {
    return finish(nimbrel::disc::verify_image(nimbrel::fs::Location(path), expected_images(), nullptr), details);
}

std::uint8_t verify_with_progress(const std::string& path, nimbrel::disc::VerifyProgress& progress,
                                  DiscDetails& details) {
    return finish(nimbrel::disc::verify_image(nimbrel::fs::Location(path), expected_images(), &progress), details);
}

void log_status(const std::string& path, DiscVerificationState state) {
    const char* text = state == DiscVerificationState::success         ? "verified"
                       : state == DiscVerificationState::hash_mismatch ? "hash mismatch"
                                                                       : "unknown";
    nimbrel::log::log("hmts::disc", nimbrel::log::Level::info, "Disc verification status: {} (path: {})", text,
                      path.empty() ? std::string("<none>") : path);
}

} // namespace hmts::disc
