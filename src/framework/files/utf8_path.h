// Filesystem paths as UTF-8 text and back: messages, json values and SDL calls take UTF-8,
// whatever the platform's native path encoding.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nimbrel::fs {

inline std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace nimbrel::fs
