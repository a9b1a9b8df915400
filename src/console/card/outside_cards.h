// Locates the memory cards that the Outside Emulator keeps in its user folder.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::card {

// The emulator's user folder, or none. The default asks the platform (registry and Documents
// on Windows; nothing elsewhere).
using UserFolderProvider = std::function<std::optional<std::string>()>;
void set_outside_user_folder_provider(UserFolderProvider provider); // empty restores the default
std::optional<std::string> platform_outside_user_folder();

// The path of slot's card (0 = A, any other = B) for a region ("USA", "JAP", "EUR"): a raw
// image, or a folder of TSI files in folder mode. Empty when nothing is there.
std::string detect_outside_emulator_cards(uint16_t slot, std::string_view region, bool folder_mode);

// A UTF-16 text in the system's narrow encoding (the ANSI code page on Windows, UTF-8 else).
std::string to_ansi(std::u16string_view text);

} // namespace vantor::card
