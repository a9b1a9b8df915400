/*
 * Checks a disc image against the accepted list and turns the framework's result into the port's
 * status code, details and refusal text. The list is the built-in one, made on first use from the
 * build's configuration, unless g_expected points to another. Both checks fetch it through
 * expected_images and end in finish, which fills the details that refusal_text later quotes.
 * Replace the list before starting a check, since the pointer is a plain global without a lock.
 */
#include "port/main/disc_status.h"

#include "framework/log/log.h"
#include "port/main/accepted_disc.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <vector>

namespace hmts::disc {

namespace {

constexpr const char* kCategory = "hmts::disc";

// An accepted list with the storage its views point into.
class OwnedImages {
public:
    // The views made here point into game_id_ and other_ids_, so those strings are stored first
    // and must not change afterwards.
    OwnedImages(const AcceptedDisc& disc, std::vector<std::string> other_ids)
        : game_id_(disc.game_id), other_ids_(std::move(other_ids)) {
        accepted_[0] = {game_id_, disc.disc_number, disc.version, disc.digest};
        for (const auto& id : other_ids_) other_views_.push_back(id);
        // Filled last, when other_views_ holds its full list.
        images_ = {accepted_, other_views_};
    }
    // A copy's views would still point into the strings of the source object. This also rules out
    // moves, so an object has to be built in its final place.
    OwnedImages(const OwnedImages&) = delete;
    OwnedImages& operator=(const OwnedImages&) = delete;
    const nimbrel::disc::ExpectedImages& images() const { return images_; }

private:
    std::string game_id_;
    std::vector<std::string> other_ids_;
    std::array<nimbrel::disc::AcceptedImage, 1> accepted_{};
    std::vector<std::string_view> other_views_;
    nimbrel::disc::ExpectedImages images_;
};

// Empty items are dropped: "AAA,,BBB" gives AAA and BBB, and a trailing comma adds nothing.
std::vector<std::string> split_ids(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        std::size_t end = list.find(',');
        std::string_view id = list.substr(0, end);
        if (!id.empty()) out.emplace_back(id);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return out;
}

const OwnedImages& built_in() {
    // A local static is initialised once, on the first call, and lives until the program ends, so
    // references to its images stay valid.
    static const OwnedImages images = [] {
        AcceptedDiscConfig c = build_accepted_disc();
        AcceptedDisc disc{std::string(c.game_id), c.disc_number, c.version,
                          parse_digest(c.digest_hex).value_or(nimbrel::disc::Digest{})};
        // Returning a temporary builds the object directly in the static, which the deleted copy
        // constructor requires.
        return OwnedImages(disc, split_ids(c.other_game_ids));
    }();
    return images;
}

std::unique_ptr<OwnedImages> g_configured;
// Null selects the built-in list. When it points into g_configured, that object must stay alive.
const nimbrel::disc::ExpectedImages* g_expected = nullptr;

// Succeeds only if the whole text is a number that fits T: "256" fails for a std::uint8_t. On
// failure out may still have changed, since "12x" stores 12 before the end check refuses it.
template <typename T>
bool parse_number(std::string_view text, T& out, int base = 10) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// Copies the details whatever the status, because a refusal needs them as much as a success.
std::uint8_t finish(const nimbrel::disc::VerifyResult& r, DiscDetails& details) {
    details.game_id = r.disc.game_id;
    details.title = r.disc.title;
    details.disc_number = r.disc.disc_number;
    details.revision = r.disc.version;
    details.message = r.message;
    return map_status(r.status);
}

} // namespace

std::optional<nimbrel::disc::Digest> parse_digest(std::string_view hex) {
    std::uint64_t high = 0, low = 0;
    // The length is tested first because substr(16) throws on a shorter text. The mask keeps a
    // char with its top bit set from reaching std::isxdigit as a negative value.
    if (hex.size() != 32 || !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(c & 0xFF); }) ||
        !parse_number(hex.substr(0, 16), high, 16) || !parse_number(hex.substr(16), low, 16))
        return std::nullopt;
    nimbrel::disc::Digest digest{};
    for (int i = 0; i < 8; ++i) {
        // The text has its most significant byte first and the digest its least significant, so
        // the order is reversed: the last two digits go to digest[0], the first two to digest[15].
        digest[i] = static_cast<std::uint8_t>(low >> (8 * i));
        digest[8 + i] = static_cast<std::uint8_t>(high >> (8 * i));
    }
    return digest;
}

std::optional<AcceptedDisc> parse_accepted_disc(std::string_view text) {
    std::array<std::string_view, 4> fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::size_t end = text.find(':');
        // Demands a ':' after each of the first three fields and none after the fourth, so three
        // fields fail at i = 2 and five at i = 3.
        if ((end == std::string_view::npos) != (i == fields.size() - 1)) return std::nullopt;
        fields[i] = text.substr(0, end);
        if (end != std::string_view::npos) text = text.substr(end + 1);
    }
    AcceptedDisc disc;
    auto digest = parse_digest(fields[3]);
    if (fields[0].size() != 6 || !parse_number(fields[1], disc.disc_number) || !parse_number(fields[2], disc.version) ||
        !digest)
        return std::nullopt;
    disc.game_id = std::string(fields[0]);
    disc.digest = *digest;
    return disc;
}

const nimbrel::disc::ExpectedImages& expected_images() { return g_expected ? *g_expected : built_in().images(); }
// Keeps the pointer without owning the list: the caller must keep the list alive until it sets
// another or null.
void set_expected_images(const nimbrel::disc::ExpectedImages* images) { g_expected = images; }

// One entry with a digest is enough; an empty list gives false.
bool digest_configured(const nimbrel::disc::ExpectedImages& images) {
    return std::any_of(images.accepted.begin(), images.accepted.end(),
                       [](const nimbrel::disc::AcceptedImage& a) { return a.digest != nimbrel::disc::Digest{}; });
}

void configure_accepted_images() {
#ifdef ORV_TEST_HOOKS
    // Test builds only: the tests accept their synthetic discs for one run.
    const char* text = std::getenv(kAcceptedDiscVariable);
    if (text != nullptr && *text != '\0') {
        if (auto disc = parse_accepted_disc(text)) {
            // The test disc replaces the accepted entry, while the ids of other releases still
            // come from the build.
            g_configured = std::make_unique<OwnedImages>(*disc, split_ids(build_accepted_disc().other_game_ids));
            g_expected = &g_configured->images();
            nimbrel::log::log(kCategory, nimbrel::log::Level::info,
                              "Accepted disc image from {}: {} disc {} version {}", kAcceptedDiscVariable,
                              disc->game_id, disc->disc_number, disc->version);
        } else {
            nimbrel::log::log(kCategory, nimbrel::log::Level::warning,
                              "Ignoring {}: expected GAMEID:DISC:VERSION:DIGEST (6-character game id, 32 "
                              "hexadecimal digits of XXH3-128)",
                              kAcceptedDiscVariable);
        }
    }
#endif
    // Comes after the override, so a digest supplied by a test counts. It only warns; start-up
    // goes on.
    if (!digest_configured(expected_images()))
        nimbrel::log::log(kCategory, nimbrel::log::Level::warning,
                          "This build has no accepted disc digest configured (ORV_ACCEPTED_DISC_DIGEST): every disc "
                          "image fails verification with a digest mismatch");
}

std::uint8_t map_status(nimbrel::disc::VerifyStatus status) {
    auto v = static_cast<std::int32_t>(status);
    if (v == 0) return kVerified;
    // Statuses 1 to 6 keep their number, so the port's codes for them depend on the framework's
    // numbering. Damaged has its own mapping, and other values outside that range become 0.
    if (v >= 1 && v <= 6) return static_cast<std::uint8_t>(v);
    if (status == nimbrel::disc::VerifyStatus::damaged) return kDamaged;
    return 0;
}

std::uint8_t verify(const std::string& path, DiscDetails& details) {
    return finish(nimbrel::disc::identify_image(nimbrel::fs::Location(path), expected_images()), details);
}

std::uint8_t verify_with_progress(const std::string& path, nimbrel::disc::VerifyProgress& progress,
                                  DiscDetails& details) {
    return finish(nimbrel::disc::verify_image(nimbrel::fs::Location(path), expected_images(), &progress), details);
}

std::string refusal_text(std::uint8_t code, const DiscDetails& details) {
    std::string text;
    // Chooses what the parentheses hold: the disc's id and title when the wrong disc is the point,
    // else the framework's message. Another game might read: an image of another game (ABCDEF
    // "Title"). If the id is empty in such a case, nothing is added, not even the message.
    bool names_disc = false;
    switch (code) {
    case kVerified: return "verified";
    case kIoError: text = "the image could not be opened or read"; break;
    case kInvalidImage: text = "no recognised console disc header"; break;
    case kDamaged: text = "the image is damaged"; break;
    case kWrongGame:
        text = "an image of another game";
        names_disc = true;
        break;
    case kWrongVersion:
        text = "the accepted game in another version";
        names_disc = true;
        break;
    case kCanceled: text = "the verification was cancelled"; break;
    case kHashMismatch:
        text = "accepted game and version, but the digest differs";
        names_disc = true;
        break;
    default: text = "internal failure"; break;
    }
    if (names_disc && !details.game_id.empty()) {
        text += " (" + details.game_id;
        if (!details.title.empty()) text += " \"" + details.title + "\"";
        text += ")";
    } else if (!names_disc && !details.message.empty()) {
        text += " (" + details.message + ")";
    }
    return text;
}

void log_status(const std::string& path, DiscVerificationState state) {
    // States other than success and hash mismatch are logged as "unknown".
    const char* text = state == DiscVerificationState::success         ? "verified"
                       : state == DiscVerificationState::hash_mismatch ? "hash mismatch"
                                                                       : "unknown";
    nimbrel::log::log(kCategory, nimbrel::log::Level::info, "Disc verification status: {} (path: {})", text,
                      path.empty() ? std::string("<none>") : path);
}

} // namespace hmts::disc
