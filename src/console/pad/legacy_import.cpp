/*
 * Reads three kinds of little-endian binary files into the current profile store, so that settings
 * kept in the earlier formats carry over. pad_import_legacy_bindings runs the port, keyboard and
 * controller readers in turn, and each checks a four-letter tag and a version through Reader
 * before it takes a setting. Port assignments and key bindings are gathered in locals and reach
 * the store only once the whole file has been read. Controller records become complete profiles
 * through pad_convert_legacy_mapping, which shares pad_profile_add_binding with the keyboard
 * reader.
 */
#include "console/pad/legacy_import.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "console/input/gamepad.h"
#include "console/pad/identity.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"
#include "framework/bytes/byte_order.h"

namespace vantor::pad {
namespace {

namespace fs = std::filesystem;

// Little-endian reads that report whether the file delivered every byte.
class Reader {
public:
    // A failed open leaves a null pointer, for which unique_ptr does not call fclose. The read
    // methods do not check for it, so is_open() has to be tested first.
    explicit Reader(const fs::path& path) : file_(std::fopen(path.c_str(), "rb"), &std::fclose) {}
    bool is_open() const { return file_ != nullptr; }
    bool seek(long offset) { return std::fseek(file_.get(), offset, SEEK_SET) == 0; }
    bool bytes(void* out, std::size_t n) { return std::fread(out, 1, n, file_.get()) == n; }
    bool u8(std::uint8_t& v) { return bytes(&v, 1); }
    bool u16(std::uint16_t& v) {
        std::uint8_t b[2];
        if (!bytes(b, 2)) return false;
        v = nimbrel::bytes::load_le16(b);
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint8_t b[4];
        if (!bytes(b, 4)) return false;
        v = nimbrel::bytes::load_le32(b);
        return true;
    }
    bool s32(std::int32_t& v) {
        std::uint32_t u = 0;
        if (!u32(u)) return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    // Strings are stored as a 32-bit length and then the characters. The limit of 256 is tested
    // before the resize, so a damaged length cannot ask for a huge buffer; a length of 0 is a
    // valid empty string.
    bool text(std::string& out) {
        std::uint32_t n = 0;
        if (!u32(n) || n > 256) return false;
        out.resize(n);
        return n == 0 || bytes(out.data(), n);
    }
    // The array has five elements because of the literal's closing zero, which is not in the file;
    // only four characters are read and compared.
    bool magic(const char (&expected)[5]) {
        char m[4];
        return bytes(m, 4) && std::memcmp(m, expected, 4) == 0;
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

std::int32_t le_s32(const std::uint8_t* p) { return static_cast<std::int32_t>(nimbrel::bytes::load_le32(p)); }
std::uint16_t le_u16(const std::uint8_t* p) { return nimbrel::bytes::load_le16(p); }

// Button bits in the order in which the files list them. The keyboard reader uses it both to check
// the stored table and to find the action of each entry, so the order must not change.
constexpr std::uint16_t kFileButtonOrder[12] = {0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x0010,
                                                0x0040, 0x0020, 0x0008, 0x0004, 0x0001, 0x0002};

// Version 3 adds two device rumble values after the four ports; version 2 ends before them and
// gets 0x8000 for both. A short or invalid file returns false before the first store call, so no
// port is half imported.
bool import_ports(const fs::path& dir, LegacyPortState& legacy) {
    Reader in(dir / "controller_ports.dat");
    std::uint32_t version = 0;
    if (!in.is_open() || !in.magic("CPRT") || !in.u32(version) || (version != 2 && version != 3)) return false;
    std::array<PortAssignment, 4> ports{};
    for (std::uint32_t n = 0; n < 4; ++n) {
        std::uint8_t kind = 0;
        std::string guid, serial;
        if (!in.u8(kind) || kind >= 3 || !in.text(guid) || !in.text(serial)) return false;
        PortAssignment& p = ports[n];
        // Kind 2 names a specific controller. With the other two kinds port 0 becomes automatic
        // and ports 1 to 3 become empty.
        p.state = kind == 2 ? PortController : (n == 0 ? PortAuto : PortNone);
        p.device.guid = guid;
        p.device.serial = serial;
        const GuidIds ids = guid_ids(guid);
        p.device.vendor_id = ids.vendor;
        p.device.product_id = ids.product;
        // The file has no field for the adapter's own port, so the index of the entry is used:
        // entry 2 gives device port 2.
        if (p.device.on_adapter()) p.device.port = static_cast<std::int32_t>(n);
    }
    std::uint16_t low = 0x8000, high = 0x8000;
    if (version == 3 && (!in.u16(low) || !in.u16(high))) return false;
    for (std::uint32_t n = 0; n < 4; ++n) {
        pad_set_port_assignment(n, ports[n]);
        if (ports[n].state == PortController) legacy.device[n] = ports[n].device;
    }
    input::gamepad::set_device_rumble_intensity(low, high);
    return true;
}

// After the 32-byte header each port takes 177 bytes: one enabled flag, 12 button entries of 8
// bytes and 10 axis entries of 8 bytes. An entry starts with the key code and has its button bit
// or axis index at offset 4.
bool import_keyboard(const fs::path& dir, LegacyPortState& legacy) {
    Reader in(dir / "keyboard_bindings.dat");
    std::uint32_t version = 0;
    if (!in.is_open() || !in.magic("KBND") || !in.u32(version) || version != 3 || !in.seek(32)) return false;
    std::array<std::optional<ControllerProfile>, 4> collected;
    for (std::size_t port = 0; port < 4; ++port) {
        std::uint8_t enabled = 0;
        if (!in.u8(enabled)) return false;
        legacy.keyboard_enabled[port] = enabled != 0;
        std::uint8_t buttons[96], axes[80];
        if (!in.bytes(buttons, sizeof buttons) || !in.bytes(axes, sizeof axes)) return false;
        bool ordered = true;
        for (std::size_t i = 0; i < 12; ++i) ordered = ordered && le_u16(buttons + i * 8 + 4) == kFileButtonOrder[i];
        for (std::size_t i = 0; i < 10; ++i) ordered = ordered && le_u16(axes + i * 8 + 4) == i;
        // A port whose tables are not in the expected order is passed over, as its codes could
        // land on the wrong actions. Port 0 is imported even when its flag is off; the others need
        // the flag.
        if (!ordered || (port > 0 && enabled == 0)) continue;
        ControllerProfile& temp = collected[port].emplace();
        for (std::size_t i = 0; i < 12; ++i) {
            pad_profile_add_binding(temp, pad_action_for_button(kFileButtonOrder[i]),
                                    pad_legacy_key_binding(le_s32(buttons + i * 8)), 1.0f);
        }
        for (std::uint16_t i = 0; i < 10; ++i) {
            const AxisDirectionAction a = pad_axis_direction_action(i);
            pad_profile_add_binding(temp, a.action, pad_legacy_key_binding(le_s32(axes + i * 8)), a.scale);
        }
    }
    // The second pass starts only after all four ports were read, so a truncated file leaves the
    // store's bindings alone. An action whose key code was unusable arrives here with an empty
    // list.
    for (std::uint32_t port = 0; port < 4; ++port) {
        if (!collected[port]) continue;
        for (auto& [id, list] : collected[port]->bindings) {
            pad_set_action_bindings_by_id(ProfileTarget::keyboard(port), id, std::move(list));
        }
    }
    return true;
}

// Splits "name_vid_pid" at its last two underscores; none when it has fewer or an id is
// unreadable.
struct FileIds {
    std::string name;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};
// For "My_Pad_1234_abcd" the underscores found are at 11 and 6, which gives the name "My_Pad",
// vendor 0x1234 and product 0xabcd. An underscore at position 0 is refused first, because last - 1
// would wrap around and make the second search cover the whole string.
std::optional<FileIds> controller_file_ids(const std::string& stem) {
    const auto last = stem.rfind('_');
    if (last == std::string::npos || last == 0) return std::nullopt;
    const auto second = stem.rfind('_', last - 1);
    if (second == std::string::npos) return std::nullopt;
    try {
        FileIds out;
        out.name = stem.substr(0, second);
        out.vendor = static_cast<std::uint16_t>(parse_hex_u32(stem.substr(second + 1, last - second - 1)));
        out.product = static_cast<std::uint16_t>(parse_hex_u32(stem.substr(last + 1)));
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// An adapter file holds four records, one per adapter port, and other files hold one. A record
// that cannot be used is skipped by itself, and the result is true when at least one record became
// a profile.
bool import_controller_file(const fs::path& path) {
    const auto ids = controller_file_ids(path.stem().string());
    if (!ids) return false;
    Reader in(path);
    std::uint32_t version = 0;
    std::uint8_t adapter = 0;
    if (!in.is_open() || !in.magic("CTRL") || !in.u32(version) || (version != 3 && version != 4) || !in.u8(adapter)) {
        return false;
    }
    bool listed = false;
    const int records = adapter ? 4 : 1;
    for (int i = 0; i < records; ++i) {
        std::uint8_t rec[266];
        // Records start at 32 and are 266 bytes long: 10 bytes of settings, 12 buttons of 8 bytes
        // from offset 10 and 10 axes of 16 bytes from offset 106. Seeking for each one keeps a
        // skipped record from shifting the next.
        if (!in.seek(32 + 266 * i) || !in.bytes(rec, sizeof rec)) continue;
        if (rec[0] >= 2 || rec[1] >= 2) continue;
        LegacyButtons buttons{};
        LegacyAxes axes{};
        bool unset = false, all_unset = true;
        for (std::size_t b = 0; b < 12; ++b) {
            buttons[b] = {le_s32(rec + 10 + b * 8), le_u16(rec + 10 + b * 8 + 4)};
            unset = unset || buttons[b].bit == 0;
            all_unset = all_unset && buttons[b].bit == 0;
        }
        // An adapter record without a single button bit holds no mapping, so no profile is made
        // for that adapter port.
        if (adapter && all_unset) continue;
        bool axes_ordered = true;
        for (std::size_t a = 0; a < 10; ++a) {
            const std::uint8_t* e = rec + 106 + a * 16;
            axes[a] = {le_s32(e), le_s32(e + 4), le_s32(e + 8), le_u16(e + 12)};
            axes_ordered = axes_ordered && axes[a].index == a;
        }
        ControllerProfile profile;
        profile.identity.vendor_id = ids->vendor;
        profile.identity.product_id = ids->product;
        profile.identity.name = ids->name;
        if (adapter) profile.identity.port = i;
        ProfileSettings& s = profile.settings;
        s.emulateTriggers = rec[0] != 0;
        s.useDeadzones = rec[1] != 0;
        // Dead zones go from a 0 to 32767 scale to a fraction: 8000 becomes about 0.244. The cap
        // of 0.99 also catches stored values above 32767 and leaves some stick travel.
        s.leftStickDeadZone = std::min(static_cast<float>(le_u16(rec + 2)) / 32767.0f, 0.99f);
        s.rightStickDeadZone = std::min(static_cast<float>(le_u16(rec + 4)) / 32767.0f, 0.99f);
        // Adding one keeps a stored 0 from becoming a threshold of zero: 0 gives 1/32767, and
        // 32766 already gives the maximum of 1.0.
        s.leftTriggerThreshold = std::min((static_cast<float>(le_u16(rec + 6)) + 1.0f) / 32767.0f, 1.0f);
        s.rightTriggerThreshold = std::min((static_cast<float>(le_u16(rec + 8)) + 1.0f) / 32767.0f, 1.0f);
        std::uint16_t low = 0x7FFF, high = 0x7FFF;
        std::uint8_t force = 0;
        if (!adapter) {
            // Offset 298 is 32 + 266, the first byte after the single record. Adapter files have
            // their second record there, so they keep the default intensities.
            if (!in.seek(298) || !in.u16(low) || !in.u16(high)) continue;
            if (version == 4 && !in.u8(force)) continue;
        }
        s.rumbleIntensityLow = static_cast<float>(low) / 65535.0f;
        s.rumbleIntensityHigh = static_cast<float>(high) / 65535.0f;
        s.forceDeviceRumble = force != 0;
        // One missing bit is enough to replace the whole button table, and one axis out of order
        // the whole axis table; good and default entries are not mixed.
        if (unset) buttons = legacy_default_buttons();
        if (!axes_ordered) axes = legacy_default_axes();
        pad_convert_legacy_mapping(profile, buttons, axes, true);
        pad_append_profile(profile);
        listed = true;
    }
    return listed;
}

} // namespace

// SDL button numbers paired with the bits of kFileButtonOrder. L and R have -1, meaning no button,
// since the default axis table covers the triggers with axes 4 and 5.
LegacyButtons legacy_default_buttons() {
    constexpr std::int32_t sdl[12] = {0, 1, 2, 3, 6, 10, -1, -1, 11, 12, 13, 14};
    LegacyButtons out{};
    for (std::size_t i = 0; i < 12; ++i) out[i] = {sdl[i], kFileButtonOrder[i]};
    return out;
}

// Each stick axis appears once per direction and each trigger once, positive only. SDL's vertical
// axes grow downwards, so for axes 1 and 3 the negative half, which is up, comes first.
LegacyAxes legacy_default_axes() {
    constexpr std::int32_t axis[10] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 5};
    constexpr std::int32_t dir[10] = {1, -1, -1, 1, 1, -1, -1, 1, 1, 1};
    LegacyAxes out{};
    for (std::uint16_t k = 0; k < 10; ++k) out[k] = {axis[k], dir[k], -1, k};
    return out;
}

// Codes 1 to 511 are keys. Codes -2 to -6 are mouse buttons 1 to 5, as -(-2) - 1 = 1 and -(-6) - 1
// = 5. Other codes, 0 and -1 among them, mean unbound.
std::optional<binding::PhysicalInput> pad_legacy_key_binding(std::int32_t code) {
    binding::PhysicalInput input;
    if (code >= 1 && code <= 511) {
        input.control = binding::KeyInput{code};
        return input;
    }
    if (code >= -6 && code <= -2) {
        input.control = binding::MouseButtonInput{static_cast<std::uint8_t>(-code - 1)};
        return input;
    }
    return std::nullopt;
}

void pad_profile_add_binding(ControllerProfile& profile, input::ActionId action,
                             const std::optional<binding::PhysicalInput>& input, float scale) {
    const input::ActionDesc* desc = input::get_action(action);
    if (!desc) return;
    // The list is created before the input is tested, so a call without an input still leaves an
    // empty entry for the action. The callers use this to record that the action is deliberately
    // unbound.
    auto& list = profile.bindings[desc->id];
    if (!input) return;
    Binding b;
    b.input = *input;
    b.action = action;
    b.scale = scale;
    list.push_back(std::move(b));
}

// The trigger flag in profile.settings must be set before the call, because it decides which
// buttons are skipped. keep_empty concerns the buttons only; an axis action without an input gets
// its empty entry either way.
void pad_convert_legacy_mapping(ControllerProfile& profile, const LegacyButtons& buttons, const LegacyAxes& axes,
                                bool keep_empty) {
    auto button_input = [](std::int32_t b) -> std::optional<binding::PhysicalInput> {
        if (b < 0 || b > 25) return std::nullopt;
        binding::PhysicalInput in;
        in.control = binding::GamepadButtonInput{b};
        return in;
    };
    for (const LegacyButtonEntry& e : buttons) {
        const auto input = button_input(e.sdl_button);
        // With trigger emulation on, an unbound L (0x0040) or R (0x0020) gets no entry at all, not
        // even an empty one.
        if (!input && profile.settings.emulateTriggers && (e.bit == 0x0040 || e.bit == 0x0020)) continue;
        if (input || keep_empty) pad_profile_add_binding(profile, pad_action_for_button(e.bit), input, 1.0f);
    }
    for (const LegacyAxisEntry& e : axes) {
        const AxisDirectionAction a = pad_axis_direction_action(e.index);
        std::optional<binding::PhysicalInput> input;
        // An axis number from 0 to 5 wins; otherwise the entry's button, if valid, drives that
        // axis direction with the same scale.
        if (e.sdl_axis >= 0 && e.sdl_axis <= 5) {
            binding::PhysicalInput in;
            in.control = binding::GamepadAxisInput{e.sdl_axis, e.direction == -1 ? binding::AxisDirection::negative
                                                                                 : binding::AxisDirection::positive};
            input = in;
        } else {
            input = button_input(e.sdl_button);
        }
        pad_profile_add_binding(profile, a.action, input, a.scale);
    }
}

void pad_import_legacy_bindings(const fs::path& dir, std::vector<fs::path>& imported, LegacyPortState& legacy) {
    if (import_ports(dir, legacy)) imported.push_back(dir / "controller_ports.dat");
    if (import_keyboard(dir, legacy)) imported.push_back(dir / "keyboard_bindings.dat");
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".controller") continue;
        std::error_code ec;
        const bool regular = entry.is_regular_file(ec);
        // A file that vanished during the listing is just skipped, while another error stops the
        // import through the exception.
        if (ec && ec != std::errc::no_such_file_or_directory) {
            throw fs::filesystem_error("cannot read the entry", entry.path(), ec);
        }
        if (!regular) continue;
        if (import_controller_file(entry.path())) imported.push_back(entry.path());
    }
}

} // namespace vantor::pad
