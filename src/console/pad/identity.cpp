/*
 * Reads a gamepad's identity from SDL, caches it per router source and scores stored identities
 * against connected ones. Serials are compared without regard to separators or ASCII letter case,
 * so neither side need be normalised first. A lookup goes from source to SDL instance id to open
 * gamepad and only then to the cache, so a source whose gamepad is gone gives none even while its
 * entry remains.
 */
#include "console/pad/identity.h"

#include <SDL3/SDL.h>

#include <cctype>
#include <memory>
#include <stdexcept>
#include <vector>

#include "console/input/router.h"

namespace vantor::pad {

std::string pad_normalize_serial(std::string_view serial) {
    std::string out;
    out.reserve(serial.size());
    for (char c : serial) {
        if (c == ':' || c == '-') continue;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

namespace {

bool same_normalized_serial(std::string_view a, std::string_view b) {
    // Compares without building the normalised texts.
    std::size_t i = 0, j = 0;
    auto skip = [](std::string_view s, std::size_t& k) {
        while (k < s.size() && (s[k] == ':' || s[k] == '-')) ++k;
    };
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (;;) {
        skip(a, i);
        skip(b, j);
        // Separators were skipped first, so trailing ones make no difference; the texts match only
        // when both end together.
        if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
        if (lower(a[i]) != lower(b[j])) return false;
        ++i;
        ++j;
    }
}

} // namespace

std::int32_t pad_identity_score(const ControllerIdentity& stored, const ControllerIdentity& candidate) {
    return pad_identity_score_at(stored, candidate, candidate.port);
}

std::int32_t pad_identity_score_at(const ControllerIdentity& stored, const ControllerIdentity& candidate,
                                   std::optional<std::int32_t> candidate_port) {
    // A stored identity without a guid matches nothing.
    if (stored.guid.empty()) return 0;
    // For an adapter the port must agree before anything else counts.
    if (stored.on_adapter() && stored.port != candidate_port) return 0;
    const bool serial_match = !stored.serial.empty() && same_normalized_serial(stored.serial, candidate.serial);
    // Under another guid only a non-empty matching serial helps, and vendor and product must agree
    // as well.
    if (stored.guid != candidate.guid) {
        return serial_match && stored.vendor_id == candidate.vendor_id && stored.product_id == candidate.product_id ? 1
                                                                                                                    : 0;
    }
    // A stored serial is binding: the same guid with a different serial scores 0, while a stored
    // identity without one is content with the guid.
    return stored.serial.empty() || serial_match ? 2 : 0;
}

std::uint32_t parse_hex_u32(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // "0x" counts as a prefix only when a digit follows; otherwise the 0 is the number.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digit(text[i + 2]) >= 0) {
        i += 2;
    }
    std::uint64_t value = 0;
    std::size_t digits = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int d = digit(text[i]);
        if (d < 0) break;
        ++digits;
        value = value * 16 + static_cast<std::uint64_t>(d);
        // The flag stays set once raised, so a very long text is still refused after the 64-bit
        // value itself has wrapped.
        if (value > 0xFFFFFFFFull) overflow = true;
    }
    if (digits == 0) throw std::invalid_argument("invalid stoul argument");
    if (overflow) throw std::out_of_range("stoul argument out of range");
    const auto v = static_cast<std::uint32_t>(value);
    // Unsigned subtraction wraps by definition: "-1" gives 0xFFFFFFFF.
    return negative ? static_cast<std::uint32_t>(0u - v) : v;
}

GuidIds guid_ids(const std::string& guid) {
    GuidIds out;
    const SDL_GUID g = SDL_StringToGUID(guid.c_str());
    // The two null outputs are for the version and the checksum, which are not needed here.
    SDL_GetJoystickGUIDInfo(g, &out.vendor, &out.product, nullptr, nullptr);
    return out;
}

namespace {

// Both source and instance form the key, so a source that now leads to another gamepad gets a new
// entry instead of the old identity.
struct CachedIdentity {
    std::uint64_t source = 0;
    SDL_JoystickID instance = 0;
    ControllerIdentity identity;
};

// Entries are boxed so that a returned identity stays put while others are added.
std::vector<std::unique_ptr<CachedIdentity>>& cache() {
    static std::vector<std::unique_ptr<CachedIdentity>> entries;
    return entries;
}

ControllerIdentity read_identity(SDL_Gamepad* pad) {
    ControllerIdentity id;
    // A GUID text is 32 hexadecimal digits plus the terminating zero.
    char text[33] = {};
    SDL_GUIDToString(SDL_GetGamepadGUIDForID(SDL_GetGamepadID(pad)), text, sizeof text);
    id.guid = text;
    const char* serial = SDL_GetGamepadSerial(pad);
    id.serial = pad_normalize_serial(serial ? serial : "");
    id.vendor_id = SDL_GetGamepadVendor(pad);
    id.product_id = SDL_GetGamepadProduct(pad);
    const char* name = SDL_GetGamepadName(pad);
    id.name = name ? name : "Controller";
    return id;
}

} // namespace

namespace detail {

// The pointer stays valid until forget_identities, or until a later miss finds its gamepad closed
// and drops the entry; keep a copy for longer use.
const ControllerIdentity* cached_identity(std::uint64_t source) {
    const auto instance = static_cast<SDL_JoystickID>(input::source_device_id(source));
    // 0 is SDL's invalid instance id.
    if (instance == 0) return nullptr;
    SDL_Gamepad* pad = SDL_GetGamepadFromID(instance);
    if (!pad) return nullptr;
    auto& entries = cache();
    for (const auto& e : entries) {
        if (e->source == source && e->instance == instance) return &e->identity;
    }
    // Drop entries of gamepads that are gone before adding one.
    std::erase_if(entries, [](const auto& e) { return SDL_GetGamepadFromID(e->instance) == nullptr; });
    entries.push_back(std::make_unique<CachedIdentity>(CachedIdentity{source, instance, read_identity(pad)}));
    return &entries.back()->identity;
}

void forget_identities() { cache().clear(); }

} // namespace detail

// Returns a copy, which outlives any later change to the cache.
std::optional<ControllerIdentity> pad_controller_identity(std::uint64_t source) {
    const ControllerIdentity* id = detail::cached_identity(source);
    if (!id) return std::nullopt;
    return *id;
}

} // namespace vantor::pad
