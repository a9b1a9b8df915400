// One-time import of the flat "settings.ini" of earlier releases (KEY=VALUE lines).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace hmts::config {

// True when at least one line was recognised and applied; the file is never changed.
bool import_legacy_ini(const std::filesystem::path& path);
// Sets the key's variable when the key is known and the value in its accepted range.
bool apply_legacy_ini_key(std::string_view key, int value);
// A whole signed decimal 32-bit integer after trimming (no plus sign, no other forms).
std::optional<int> parse_legacy_int(std::string_view text);

} // namespace hmts::config
