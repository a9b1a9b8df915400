// The legacy "keybindings.ini": read once at start-up; its keyboard bindings go to port 1 when
// no profiles exist yet, its controller bindings to every controller used in the run for the
// actions that controller's profile does not bind yet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/pad/pad_types.h"

namespace hmts::input {

struct LegacyImportResult {
    bool imported = false;
    bool keyboard = false;
    bool controller = false;
    std::filesystem::path path;
};

enum class LegacyControllerKind { none, button, axis, unrecognised };

struct LegacyControllerInput {
    LegacyControllerKind kind = LegacyControllerKind::unrecognised;
    std::int32_t number = -1;
};

LegacyImportResult import_legacy_keybindings(const std::filesystem::path& data_folder,
                                             const std::vector<std::filesystem::path>& candidates);
bool migrate_legacy_keyboard();
void apply_legacy_controller_bindings(std::uint64_t device);

// A key bindings file holds a few dozen short lines: a larger file is not one and is not read.
inline constexpr std::uintmax_t kLegacyKeybindingsMaxBytes = 1u << 20;

enum class LegacyFileStatus { read, too_large, unreadable };

struct LegacyKeybindingsFile {
    LegacyFileStatus status = LegacyFileStatus::read;
    std::map<std::string, std::string> pairs; // key to value, the first occurrence of a key winning
    std::uintmax_t size = 0;
    std::string error; // why it could not be read
};

LegacyKeybindingsFile read_legacy_keybindings(const std::filesystem::path& path);
// The pairs alone (nothing for a file that is too large or unreadable).
std::map<std::string, std::string> parse_legacy_keybindings(const std::filesystem::path& path);
std::optional<vantor::binding::PhysicalInput> parse_legacy_key(std::string_view value);
LegacyControllerInput parse_legacy_controller_input(std::string_view value);

} // namespace hmts::input
