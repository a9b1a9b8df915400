// The pad layer's stored configuration: keyboard and controller profiles, port assignments,
// default binding lists, the current gamepad of each port and the change counter.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "console/pad/pad_types.h"

namespace vantor::pad::detail {

struct Store {
    bool loaded = false;
    std::array<ControllerProfile, 4> keyboard{};
    std::vector<ControllerProfile> controllers;
    std::array<PortAssignment, 4> ports{};
    std::array<std::uint64_t, 4> current{};
    std::array<std::vector<Binding>, 4> keyboard_defaults{};
    std::vector<Binding> controller_defaults;
    std::uint64_t changes = 0;
    std::optional<LegacyPortState> legacy;
    // Where input.json is saved; none until a load ran with a folder.
    std::optional<std::filesystem::path> save_dir;
    // Set when a file that could not be loaded could not be moved aside either: saving would
    // overwrite the user's file.
    bool save_blocked = false;
    // A save asked for by a stream of small edits (rumble sliders) and when it is due.
    bool save_pending = false;
    std::uint64_t save_due_ms = 0;
};

Store& store();
// Keyboard profiles, controller list, port assignments and current gamepads back to their
// defaults; the change counter moves on.
void reset_profiles(Store& s);
// Everything back to the state at program start (tests).
void reset_store_for_testing();

// Milliseconds of a steady clock; tests replace it.
std::uint64_t now_ms();
void set_clock_for_testing(std::uint64_t (*clock)());

} // namespace vantor::pad::detail
