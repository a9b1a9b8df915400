// Records of the pad layer: the console status record, controller identities, profiles,
// profile settings, port assignments and the state left by a legacy import.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/input/binding.h"
#include "console/input/gamepad.h"

// The console status of one pad port, laid out as the console defines it.
struct PADStatusRecord {
    std::uint16_t buttons = 0;
    std::int8_t stick_x = 0;
    std::int8_t stick_y = 0;
    std::int8_t cstick_x = 0;
    std::int8_t cstick_y = 0;
    std::uint8_t trigger_l = 0;
    std::uint8_t trigger_r = 0;
    std::uint8_t analog_a = 0;
    std::uint8_t analog_b = 0;
    std::int8_t error = 0;
    std::uint8_t pad = 0;
    std::uint32_t extension_buttons = 0;
};
static_assert(sizeof(PADStatusRecord) == 16);
static_assert(offsetof(PADStatusRecord, error) == 10);
static_assert(offsetof(PADStatusRecord, extension_buttons) == 12);

namespace vantor::binding {
using ActionBinding = Binding;
} // namespace vantor::binding

namespace vantor::pad {

using binding::Binding;
using input::ActionId;

// USB ids fixed by role. The console-style controller is recognised by its product id alone;
// it is the product id of the console maker's controller adapter.
inline constexpr std::uint16_t kConsoleAdapterVendor = input::gamepad::kConsoleAdapterVendor;
inline constexpr std::uint16_t kConsoleAdapterProduct = input::gamepad::kConsoleAdapterProduct;
inline constexpr std::uint16_t kConsoleStyleProduct = kConsoleAdapterProduct;

inline bool pad_is_console_adapter(std::uint16_t vendor, std::uint16_t product) {
    return vendor == kConsoleAdapterVendor && product == kConsoleAdapterProduct;
}

struct ControllerIdentity {
    std::string guid;
    std::string serial;
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::string name;
    std::optional<std::int32_t> port;

    bool on_adapter() const { return pad_is_console_adapter(vendor_id, product_id); }
    friend bool operator==(const ControllerIdentity&, const ControllerIdentity&) = default;
};

enum WpadExtension : std::int32_t { WpadCore = 0, WpadFreestyle = 1, WpadClassic = 2 };

struct ProfileSettings {
    bool useDeadzones = true;
    float leftStickDeadZone = 8000.0f / 32767.0f;
    float rightStickDeadZone = 8000.0f / 32767.0f;
    bool emulateTriggers = true;
    float leftTriggerThreshold = 31151.0f / 32767.0f;
    float rightTriggerThreshold = 31151.0f / 32767.0f;
    float rumbleIntensityLow = 0.5f;
    float rumbleIntensityHigh = 0.5f;
    bool forceDeviceRumble = false;
    std::int32_t wpadExtension = WpadFreestyle;

    friend bool operator==(const ProfileSettings&, const ProfileSettings&) = default;
};

enum TargetKind : std::int32_t { TargetKeyboard = 0, TargetController = 1 };

struct ProfileTarget {
    std::int32_t kind = TargetKeyboard;
    std::uint64_t value = 0; // keyboard: port 0..3; controller: router source id

    static ProfileTarget keyboard(std::uint32_t port) { return {TargetKeyboard, port}; }
    static ProfileTarget controller(std::uint64_t source) { return {TargetController, source}; }
};

// Stored binding lists by action id text; a present key replaces the action's defaults.
using BindingMap = std::map<std::string, std::vector<Binding>>;

struct ControllerProfile {
    ControllerIdentity identity;
    ProfileSettings settings;
    BindingMap bindings;
};

enum PortState : std::int32_t { PortAuto = 0, PortNone = 1, PortController = 2 };

struct PortAssignment {
    std::int32_t state = PortNone;
    ControllerIdentity device;
};

struct LegacyPortState {
    std::array<bool, 4> keyboard_enabled{};
    std::array<std::optional<ControllerIdentity>, 4> device{};
};

} // namespace vantor::pad
