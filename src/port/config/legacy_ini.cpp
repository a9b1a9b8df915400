/*
 * Reads a flat text file line by line and stores each accepted whole number in the shared
 * settings. A line is split at its first '=', the right side is parsed as an integer, and the key
 * then picks a variable and its permitted range. Lines that fail a step are skipped without
 * stopping the import, so part of a file can take effect. Lines apply in file order, so the last
 * valid value of a repeated key wins.
 */
#include "port/config/legacy_ini.h"

#include "framework/files/utf8_path.h"
#include "framework/log/log.h"
#include "port/config/settings.h"

#include <charconv>
#include <fstream>
#include <string>

namespace hmts::config {

namespace {

std::string_view trim_ini(std::string_view text) {
    // The carriage return is needed because the file is opened in binary mode, where a CRLF line
    // keeps its '\r' after getline.
    constexpr std::string_view ws = " \t\r\n";
    auto first = text.find_first_not_of(ws);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(ws);
    return text.substr(first, last - first + 1);
}

// An out-of-range value is refused, not clamped: a window width of 639 leaves the variable as it
// was.
bool set_int(Var<int>& var, int value, int min, int max) {
    if (value < min || value > max) return false;
    var.set(value, false);
    return true;
}

bool set_bool(Var<bool>& var, int value) {
    if (value != 0 && value != 1) return false;
    var.set(value == 1, false);
    return true;
}

using nimbrel::fs::utf8;

} // namespace

std::optional<int> parse_legacy_int(std::string_view text) {
    text = trim_ini(text);
    if (text.empty() || text.front() == '+') return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // The end check refuses trailing text, so "60fps" fails although 60 was read. 2147483648 fails
    // through the error code.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool apply_legacy_ini_key(std::string_view key, int value) {
    Settings& s = settings();
    // The largest int, so only the lower bound has an effect.
    constexpr int kNoLimit = 0x7FFFFFFF;
    if (key == "window_width") return set_int(s.video.windowWidth, value, 640, kNoLimit);
    if (key == "window_height") return set_int(s.video.windowHeight, value, 480, kNoLimit);
    if (key == "fullscreen") return set_int(s.video.windowMode, value, 0, 2);
    if (key == "vsync") return set_bool(s.video.vsync, value);
    if (key == "max_fps") return set_int(s.video.maxFrameRate, value, 0, 1000);
    if (key == "preload_textures") return set_int(s.gameplay.preloadTextures, value, 0, 2);
    if (key == "disable_gorbel") return set_bool(s.gameplay.disableGorbel, value);
    if (key == "disable_shop_visitor_req") return set_bool(s.gameplay.disableShopVisitorRequirement, value);
    if (key == "borderless_acres") return set_bool(s.gameplay.borderlessAcres, value);
    if (key == "qvn_aspect") return set_bool(s.gameplay.pillarboxQvn, value);
    if (key == "master_volume") return set_int(s.audio.masterVolume, value, 0, 100);
    if (key == "stick_deadzone") return set_int(s.input.stickDeadzone, value, 0, 40);
    if (key == "cstick_deadzone") return set_int(s.input.cstickDeadzone, value, 0, 40);
    // An unknown key and a refused value give the same result. Keys are compared with case.
    return false;
}

bool import_legacy_ini(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing, so a missing
    // file ends the import quietly.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    int recognised = 0;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        std::string_view view(line);
        // Editors on some systems start the file with a UTF-8 byte-order mark.
        if (first && view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
        // Cleared before the skip tests below, so a blank or comment first line also counts as the
        // first.
        first = false;
        view = trim_ini(view);
        if (view.empty() || view.front() == '#' || view.front() == ';' || view.front() == '[') continue;
        auto eq = view.find('=');
        if (eq == std::string_view::npos) continue;
        auto key = trim_ini(view.substr(0, eq));
        auto value = parse_legacy_int(view.substr(eq + 1));
        if (!value) continue;
        // Counts accepted lines, not distinct keys; a key given twice adds two.
        if (apply_legacy_ini_key(key, *value)) ++recognised;
    }
    if (recognised > 0) {
        nimbrel::log::log(kConfigLogCategory, nimbrel::log::Level::info, "Imported {} settings from legacy file {}",
                          recognised, utf8(path));
        return true;
    }
    nimbrel::log::log(kConfigLogCategory, nimbrel::log::Level::warning,
                      "Legacy settings file '{}' contained no recognized values", utf8(path));
    return false;
}

} // namespace hmts::config
