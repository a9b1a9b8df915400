/*
 * Converts controller identities, bindings and whole profiles between JSON and their structs.
 * Reading a profile starts from defaults chosen by its identity, lays the stored settings over
 * them, validates the result, and then parses each binding and checks it against the target. Bad
 * input ends in an exception, either from fail or from the JSON library, so a caller never
 * receives a half-read profile and must be ready to catch. Writing uses the same name tables in
 * the other direction and leaves out binding values equal to the defaults that reading fills in.
 */
#include "console/pad/profile_json.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "console/pad/identity.h"
#include "console/pad/validation.h"

namespace vantor::pad {
namespace {

// Index 0 is filler that makes the position equal the button number, with left at 1; the reader
// refuses numbers below 1.
constexpr std::array<std::string_view, 6> kMouseNames = {"", "left", "middle", "right", "x1", "x2"};
// A name's position is the number stored in GamepadButtonInput, so the order is fixed: lstick is 7
// and misc2 is 21, the same numbers as in the sdl_button column of kPadExtensions.
constexpr std::array<std::string_view, 26> kButtonNames = {
    "south",     "east",      "west",     "north", "back",  "guide", "start", "lstick",   "rstick",
    "lshoulder", "rshoulder", "up",       "down",  "left",  "right", "misc1", "rpaddle1", "lpaddle1",
    "rpaddle2",  "lpaddle2",  "touchpad", "misc2", "misc3", "misc4", "misc5", "misc6"};
constexpr std::array<std::string_view, 6> kAxisNames = {"leftx",  "lefty",       "rightx",
                                                        "righty", "lefttrigger", "righttrigger"};
// The position found here is cast straight to AxisDirection, so the order must stay that of the
// enum.
constexpr std::array<std::string_view, 3> kDirectionNames = {"full", "positive", "negative"};
// Positions equal the WpadExtension values: core 0, freestyle 1, classic 2.
constexpr std::array<std::string_view, 3> kExtensionNames = {"core", "freestyle", "classic"};

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

template <std::size_t N>
int find_name(const std::array<std::string_view, N>& names, const Json& value) {
    // A value that is not a string gives -1 like an unknown name, so callers need a single check
    // for both. The comparison is exact, including case.
    if (!value.is_string()) return -1;
    const auto& text = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) return static_cast<int>(i);
    }
    return -1;
}

// Text form of a scancode, or null when it is written as a number.
const char* scancode_text(std::uint32_t scancode) {
    // Built once on first use and never changed afterwards, so the c_str pointers returned below
    // stay valid for later callers.
    static const std::array<std::string, 512> texts = [] {
        std::array<std::string, 512> t;
        for (std::uint32_t s = 4; s <= 29; ++s) t[s] = std::string(1, static_cast<char>('a' + (s - 4)));
        // Digits start at 1, so 30 is "1" and 38 is "9"; zero comes after nine and is set
        // separately at 39.
        for (std::uint32_t s = 30; s <= 38; ++s) t[s] = std::string(1, static_cast<char>('1' + (s - 30)));
        t[39] = "0";
        // Subtracting 57 turns 58 into "f1" and 69 into "f12".
        for (std::uint32_t s = 58; s <= 69; ++s) t[s] = fmt::format("f{}", s - 57);
        const char* named[] = {"return", "escape", "backspace", "tab", "space"};
        for (std::uint32_t s = 40; s <= 44; ++s) t[s] = named[s - 40];
        const char* arrows[] = {"right", "left", "down", "up"};
        for (std::uint32_t s = 79; s <= 82; ++s) t[s] = arrows[s - 79];
        t[224] = "lctrl";
        t[225] = "lshift";
        t[226] = "lalt";
        // Scancode 227 is skipped on purpose of the numbering: it has no name here, so it takes
        // the numeric form.
        t[228] = "rctrl";
        t[229] = "rshift";
        t[230] = "ralt";
        return t;
    }();
    return scancode < texts.size() && !texts[scancode].empty() ? texts[scancode].c_str() : nullptr;
}

// The first scancode 1..511 whose json form equals the value, 0 when none does.
std::int32_t scancode_from_json(const Json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        for (std::uint32_t s = 1; s < 512; ++s) {
            const char* t = scancode_text(s);
            if (t && text == t) return static_cast<std::int32_t>(s);
        }
        return 0;
    }
    if (!value.is_number()) return 0;
    // Numbers compare by value, so 100 and 100.0 both name scancode 100.
    const double v = value.get<double>();
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // floor test then refuses fractions such as 100.5.
    if (!(v >= 1.0 && v < 512.0) || std::floor(v) != v) return 0;
    const auto s = static_cast<std::uint32_t>(v);
    if (value.is_number_unsigned() && value.get<std::uint64_t>() != s) return 0;
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() != s) return 0;
    // A scancode with a name is accepted only by that name: the number 4 is refused because its
    // form is "a", while 100 has no name and is accepted. Each key therefore has one spelling.
    return scancode_text(s) ? 0 : static_cast<std::int32_t>(s);
}

// A number as a 32-bit float; values beyond its range become infinite rather than undefined.
float to_float(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
    const double d = value.get<double>();
    if (std::isnan(d)) return NAN;
    if (d > 3.4028234663852886e38) return INFINITY;
    if (d < -3.4028234663852886e38) return -INFINITY;
    return static_cast<float>(d);
}

float read_float(const Json& object, const char* key, float fallback) {
    // Calling value on something that is not an object throws, so the fallback is never used to
    // cover a malformed parent.
    if (!object.is_object()) return object.value(key, fallback); // raises the library's error
    auto it = object.find(key);
    // The fallback applies only when the key is absent. A key that is present with null or a
    // string makes to_float throw instead.
    return it == object.end() ? fallback : to_float(*it);
}

binding::PhysicalInput input_from_json(const Json& object) {
    using namespace binding;
    // The type decides which other keys are required. Since at throws on a missing key, an
    // incomplete input never becomes a default one.
    const std::string type = object.at("type").get<std::string>();
    PhysicalInput input;
    if (type == "key") {
        const std::int32_t s = scancode_from_json(object.at("key"));
        if (s == 0) fail("invalid scancode");
        input.control = KeyInput{s};
    } else if (type == "mouse_button") {
        const Json& value = object.at("button");
        std::int64_t button = -1;
        if (value.is_number_integer()) {
            const auto raw = value.is_number_unsigned() ? value.get<std::uint64_t>()
                                                        : static_cast<std::uint64_t>(value.get<std::int64_t>());
            button = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
        } else {
            button = find_name(kMouseNames, value);
        }
        // One range check covers several failures: find_name's -1 for unknown names, zero,
        // negative numbers, and floating values, which are not integers and so also end up as -1.
        // Unlike scancodes, 1.0 is therefore not taken as 1.
        if (button < 1 || button > 32) fail("invalid mouse button");
        input.control = MouseButtonInput{static_cast<std::uint8_t>(button)};
    } else if (type == "gamepad_button") {
        const int button = find_name(kButtonNames, object.at("button"));
        if (button < 0) fail("invalid gamepad button");
        input.control = GamepadButtonInput{button};
    } else if (type == "gamepad_axis") {
        const int axis = find_name(kAxisNames, object.at("axis"));
        // A missing direction means the full axis. It is wrapped in Json again because find_name
        // takes a JSON value.
        const Json direction(object.value("direction", std::string("full")));
        const int dir = find_name(kDirectionNames, direction);
        if (axis < 0 || dir < 0) fail("invalid gamepad axis");
        input.control = GamepadAxisInput{axis, static_cast<AxisDirection>(dir)};
    } else {
        fail("invalid input type");
    }
    return input;
}

Json input_to_json(const binding::PhysicalInput& input) {
    using namespace binding;
    // The branch is picked at compile time for each input type. The final else assumes an axis
    // input, so a new type in the variant needs its own branch above it.
    return std::visit(
        [](const auto& c) -> Json {
            using T = std::decay_t<decltype(c)>;
            Json out = Json::object();
            if constexpr (std::is_same_v<T, KeyInput>) {
                out["type"] = "key";
                out["key"] = scancode_to_json(static_cast<std::uint32_t>(c.scancode));
            } else if constexpr (std::is_same_v<T, MouseButtonInput>) {
                out["type"] = "mouse_button";
                // Only buttons 1 to 5 have names. Button 7 is written as the number 7, which the
                // integer branch of input_from_json reads back.
                if (c.button >= 1 && c.button <= 5) {
                    out["button"] = std::string(kMouseNames[c.button]);
                } else {
                    out["button"] = static_cast<std::uint64_t>(c.button);
                }
            } else if constexpr (std::is_same_v<T, GamepadButtonInput>) {
                out["type"] = "gamepad_button";
                // Using at makes an out-of-range button throw instead of reading past the table.
                out["button"] = std::string(kButtonNames.at(static_cast<std::size_t>(c.button)));
            } else {
                out["type"] = "gamepad_axis";
                out["axis"] = std::string(kAxisNames.at(static_cast<std::size_t>(c.axis)));
                out["direction"] = std::string(kDirectionNames.at(static_cast<std::size_t>(c.direction)));
            }
            return out;
        },
        input.control);
}

std::uint16_t read_usb_id(const Json& object, const char* key) {
    if (!object.contains(key)) return 0;
    const Json& value = object.at(key);
    std::uint32_t v = 0;
    if (value.is_string()) {
        // Strings are parsed as hexadecimal, matching what identity_to_json writes, whereas JSON
        // numbers are taken by value: "0010" is 16 but the number 10 stays 10.
        v = parse_hex_u32(value.get_ref<const std::string&>());
    } else if (value.is_number_integer()) {
        v = value.is_number_unsigned() ? static_cast<std::uint32_t>(value.get<std::uint64_t>())
                                       : static_cast<std::uint32_t>(value.get<std::int64_t>());
    } else if (value.is_boolean()) {
        v = value.get<bool>() ? 1 : 0;
    } else {
        // Floating numbers truncate toward zero; other types raise the library's number type error.
        const double d = std::trunc(value.get<double>());
        // Converting a double outside the 64-bit integer range is undefined, so such values,
        // infinities and NaN become 0 before the cast.
        v = std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<std::uint32_t>(static_cast<std::int64_t>(d)) : 0;
    }
    // Only the low 16 bits are kept, so 0x12345 becomes 0x2345.
    return static_cast<std::uint16_t>(v);
}

} // namespace

Json scancode_to_json(std::uint32_t scancode) {
    // Must agree with scancode_from_json, which refuses a number for a named key: 4 has to go out
    // as "a", and 100 as 100.
    if (const char* text = scancode_text(scancode)) return text;
    return scancode;
}

Binding binding_from_json(const Json& object) {
    Binding b;
    b.input = input_from_json(object);
    b.scale = read_float(object, "scale", 1.0f);
    b.threshold = read_float(object, "threshold", 0.5f);
    b.dead_zone = read_float(object, "deadZone", 0.0f);
    // Catches numbers too large for a float as well, because to_float turns 1e39 into infinity.
    if (!std::isfinite(b.scale) || !std::isfinite(b.threshold) || !std::isfinite(b.dead_zone)) {
        fail("nonfinite binding");
    }
    if (object.contains("held")) {
        for (const Json& item : object.at("held")) {
            // Each held item is parsed as a full binding by recursion, so its input and numbers
            // meet the same checks. Only the input and threshold are kept; a scale, dead zone or
            // nested held list inside it is read and dropped.
            Binding held = binding_from_json(item);
            b.held.push_back({held.input, held.threshold});
        }
    }
    return b;
}

Json binding_to_json(const Binding& b) {
    Json out = input_to_json(b.input);
    // The three values compared here must equal the fallbacks in binding_from_json. Changing one
    // side alone would make an omitted value read back as something else. Widening a float to
    // double is exact, so written values survive the round trip.
    if (!(b.scale == 1.0f)) out["scale"] = static_cast<double>(b.scale);
    if (!(b.threshold == 0.5f)) out["threshold"] = static_cast<double>(b.threshold);
    if (!(b.dead_zone == 0.0f)) out["deadZone"] = static_cast<double>(b.dead_zone);
    if (!b.held.empty()) {
        Json held = Json::array();
        for (const binding::HeldCondition& h : b.held) {
            // A fresh Binding has default scale and dead zone, so those keys are left out and a
            // held item carries its input plus, unless it is 0.5, its threshold.
            Binding one;
            one.input = h.input;
            one.threshold = h.threshold;
            held.push_back(binding_to_json(one));
        }
        out["held"] = std::move(held);
    }
    return out;
}

ControllerIdentity identity_from_json(const Json& object) {
    ControllerIdentity id;
    id.guid = object.value("guid", std::string());
    // Serials are compared as text by the identity's operator==, so they are brought to one form
    // on the way in.
    id.serial = pad_normalize_serial(object.value("serial", std::string()));
    id.vendor_id = read_usb_id(object, "vid");
    id.product_id = read_usb_id(object, "pid");
    // When either id is zero, both are replaced from the guid, even if the other was given. The
    // pair then comes from one source and cannot mix two devices.
    if (!id.guid.empty() && (id.vendor_id == 0 || id.product_id == 0)) {
        const GuidIds ids = guid_ids(id.guid);
        id.vendor_id = ids.vendor;
        id.product_id = ids.product;
    }
    id.name = object.value("name", std::string());
    if (object.contains("port")) {
        const Json& port = object.at("port");
        // A floating port is cut toward zero, so 2.0 and 2.7 both give 2. Without the key the
        // optional stays empty, which differs from port 0.
        if (port.is_number_float()) {
            id.port = static_cast<std::int32_t>(std::trunc(port.get<double>()));
        } else {
            id.port = port.get<std::int32_t>();
        }
    }
    return id;
}

Json identity_to_json(const ControllerIdentity& id) {
    Json out = Json::object();
    out["guid"] = id.guid;
    out["serial"] = id.serial;
    // Padded to four uppercase hex digits, so 0x45 becomes "0045".
    out["vid"] = fmt::format("{:04X}", id.vendor_id);
    out["pid"] = fmt::format("{:04X}", id.product_id);
    out["name"] = id.name;
    if (id.port) out["port"] = *id.port;
    return out;
}

ControllerProfile default_profile_for(const ControllerIdentity& identity) {
    ControllerProfile p;
    p.identity = identity;
    // Trigger emulation starts off for a controller with the adapter's product id, whatever its
    // vendor, and on for others. This is only a starting value that stored settings can override.
    p.settings.emulateTriggers = !(identity.on_adapter() || identity.product_id == kConsoleStyleProduct);
    return p;
}

ControllerProfile profile_from_json(const Json& object, const ProfileTarget& target) {
    ControllerProfile p;
    // Has to run before the settings are read: it replaces the whole profile, including settings,
    // and picks the emulateTriggers default they fall back to. Without an identity the plain
    // ProfileSettings defaults remain.
    if (object.contains("identity")) p = default_profile_for(identity_from_json(object.at("identity")));
    if (object.contains("settings")) {
        const Json& s = object.at("settings");
        ProfileSettings& v = p.settings;
        // Each fallback is the value already in place, so a settings object may hold just a few
        // keys and the rest keep their defaults.
        v.useDeadzones = s.value("useDeadzones", v.useDeadzones);
        v.leftStickDeadZone = read_float(s, "leftStickDeadZone", v.leftStickDeadZone);
        v.rightStickDeadZone = read_float(s, "rightStickDeadZone", v.rightStickDeadZone);
        v.emulateTriggers = s.value("emulateTriggers", v.emulateTriggers);
        v.leftTriggerThreshold = read_float(s, "leftTriggerThreshold", v.leftTriggerThreshold);
        v.rightTriggerThreshold = read_float(s, "rightTriggerThreshold", v.rightTriggerThreshold);
        v.rumbleIntensityLow = read_float(s, "rumbleIntensityLow", v.rumbleIntensityLow);
        v.rumbleIntensityHigh = read_float(s, "rumbleIntensityHigh", v.rumbleIntensityHigh);
        v.forceDeviceRumble = s.value("forceDeviceRumble", v.forceDeviceRumble);
        // A missing extension means freestyle, the same as the ProfileSettings default; an unknown
        // name is an error and does not fall back.
        const int ext = find_name(kExtensionNames, Json(s.value("wpadExtension", std::string("freestyle"))));
        if (ext < 0) fail("invalid extension");
        v.wpadExtension = ext;
    }
    // Runs even when no settings were stored. Floats from read_float may still be infinite at this
    // point, since unlike binding values they have had no finite check of their own.
    if (!pad_settings_valid(p.settings)) fail("invalid profile settings");
    if (object.contains("bindings")) {
        const auto& members = object.at("bindings").get_ref<const Json::object_t&>();
        for (const auto& [action, value] : members) {
            // Indexing creates the entry before the value is examined, and that matters for null:
            // the empty list left behind replaces the action's defaults and leaves it unbound.
            // Moving this below the null check would bring the defaults back.
            auto& list = p.bindings[action];
            auto add = [&](const Json& item) {
                Binding b = binding_from_json(item);
                // A binding that parses well can still be wrong for the target kind, keyboard or
                // controller. One such binding rejects the whole profile.
                if (!pad_binding_valid(target, b)) fail("input does not belong to profile");
                list.push_back(std::move(b));
            };
            if (value.is_null()) continue;
            // A list may be stored as an array or, for a single binding, as the bare object;
            // profile_to_json produces both forms.
            if (value.is_array()) {
                for (const Json& item : value) add(item);
            } else {
                add(value);
            }
        }
    }
    return p;
}

// The identity is not part of the output, although profile_from_json looks for one, so a caller
// that needs it must add it. Settings are written in full, even where they equal the defaults.
Json profile_to_json(const ControllerProfile& p) {
    const ProfileSettings& v = p.settings;
    Json settings = Json::object();
    settings["useDeadzones"] = v.useDeadzones;
    settings["leftStickDeadZone"] = static_cast<double>(v.leftStickDeadZone);
    settings["rightStickDeadZone"] = static_cast<double>(v.rightStickDeadZone);
    settings["emulateTriggers"] = v.emulateTriggers;
    settings["leftTriggerThreshold"] = static_cast<double>(v.leftTriggerThreshold);
    settings["rightTriggerThreshold"] = static_cast<double>(v.rightTriggerThreshold);
    settings["rumbleIntensityLow"] = static_cast<double>(v.rumbleIntensityLow);
    settings["rumbleIntensityHigh"] = static_cast<double>(v.rumbleIntensityHigh);
    settings["forceDeviceRumble"] = v.forceDeviceRumble;
    settings["wpadExtension"] = std::string(kExtensionNames.at(static_cast<std::size_t>(v.wpadExtension)));
    Json bindings = Json::object();
    for (const auto& [action, list] : p.bindings) {
        // An empty list must still be written, as null, because leaving the action out would give
        // it its default bindings on the next read. One binding becomes a bare object, two or more
        // an array.
        if (list.empty()) {
            bindings[action] = nullptr;
        } else if (list.size() == 1) {
            bindings[action] = binding_to_json(list.front());
        } else {
            Json array = Json::array();
            for (const Binding& b : list) array.push_back(binding_to_json(b));
            bindings[action] = std::move(array);
        }
    }
    Json out = Json::object();
    out["settings"] = std::move(settings);
    out["bindings"] = std::move(bindings);
    return out;
}

} // namespace vantor::pad
