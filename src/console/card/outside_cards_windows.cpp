/*
 * Finds the emulator's user folder from the current user's registry, falling back to a folder
 * under Documents when no usable value is there. Both results go through to_ansi, so the returned
 * path is in the system's ANSI code page.
 */
#include "console/card/outside_cards.h"

#include <windows.h>
#include <shlobj.h>

#include "console/log/log.h"

namespace vantor::card {

namespace {

std::optional<std::u16string> registry_folder() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Outside Emulator", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    // Room for 260 wide characters; a longer value makes the query fail, and the caller then falls
    // back to Documents.
    wchar_t value[260] = {};
    DWORD type = 0;
    DWORD bytes = sizeof value;
    LSTATUS status = RegQueryValueExW(key, L"UserConfigPath", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    // Registry strings may be stored without a terminator, so the search is bounded by the byte
    // count returned.
    size_t length = wcsnlen(value, bytes / sizeof(wchar_t));
    if (length == 0) return std::nullopt;
    return std::u16string(reinterpret_cast<const char16_t*>(value), length);
}

} // namespace

std::optional<std::string> platform_outside_user_folder() {
    if (auto folder = registry_folder()) return to_ansi(*folder);
    PWSTR documents = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents))) {
        // The shell call requires this release even on failure; a null pointer is harmless here.
        CoTaskMemFree(documents);
        return std::nullopt;
    }
    std::u16string folder(reinterpret_cast<const char16_t*>(documents));
    CoTaskMemFree(documents);
    folder += u"\\Outside Emulator";
    return to_ansi(folder);
}

std::string to_ansi(std::u16string_view text) {
    if (text.empty()) return {};
    auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    int length = static_cast<int>(text.size());
    // The first call only measures. Because the length is explicit, no terminator is counted or
    // written.
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

} // namespace vantor::card
