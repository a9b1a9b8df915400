/*
 * Loads the input settings file into the shared store and writes the store back. A load first
 * resets the store to defaults, then either installs the file, imports older binding files when
 * there is none, or moves an unusable file aside. Saves are normally requested, not made at once:
 * a request sets a deadline, pad_save_tick writes once it has passed, and pad_flush_pending_save
 * writes without waiting. The store's save_blocked flag links the two halves, since a load that
 * could not secure the existing file turns all saving off.
 */
#include "console/pad/input_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "console/fs/file_access.h"
#include "console/input/gamepad.h"
#include "console/log/log.h"
#include "console/pad/legacy_import.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profile_json.h"
#include "console/pad/profiles.h"
#include "console/pad/store.h"
#include "framework/files/json_bounds.h"
#include "framework/files/set_aside.h"

namespace vantor::pad {
namespace {

namespace fs = std::filesystem;
using detail::store;

// The position in this list is the state number kept in PortAssignment, for reading and writing
// alike, so reordering it would change the meaning of the numbers.
constexpr const char* kStateNames[3] = {"auto", "none", "controller"};

// A file that could not be used keeps its content under "<name>.bad" (or the next free
// numbered name: an earlier one is never overwritten); when even that fails, saving stays off
// so that the file is not overwritten.
void move_aside(const fs::path& path, const std::string& reason) {
    std::string error;
    const fs::path bad = nimbrel::fs::move_aside_unique(path, ".bad", error);
    if (!bad.empty()) {
        log_at(modules::pad, VANTOR_LOG_WARNING, "Could not load '{}' ({}); moved it to '{}' and using defaults",
               path.string(), reason, bad.string());
        // The name that would be used with no earlier bad file; a different result means it was
        // already taken, which is worth a second message.
        const fs::path first = nimbrel::fs::set_aside_name(path, ".bad", 1);
        if (bad != first) {
            log_at(modules::pad, VANTOR_LOG_WARNING, "'{}' holds an earlier unusable file; kept this one as '{}'",
                   first.string(), bad.string());
        }
        return;
    }
    log_at(modules::pad, VANTOR_LOG_ERROR,
           "Could not load '{}' ({}) or move it aside ({}); input settings will not be saved this run", path.string(),
           reason, error);
    // From here pad_save_profiles returns false until another load clears the flag.
    store().save_blocked = true;
}

// The failures are told apart so that the log can give the reason the file was moved aside.
enum class ReadStatus { ok, unreadable, too_large, folder, not_a_file };

// Checks the file type before opening, because opening something like a named pipe could block.
// out holds the content only when ok is returned.
ReadStatus read_whole(const fs::path& path, std::string& out) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec) return ReadStatus::unreadable;
    if (fs::is_directory(status)) return ReadStatus::folder;
    if (!fs::is_regular_file(status)) return ReadStatus::not_a_file;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return ReadStatus::unreadable;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return ReadStatus::unreadable;
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return ReadStatus::unreadable;
    // Checked before the resize, so an oversized file does not cost its size in memory.
    if (static_cast<std::uintmax_t>(size) > kInputFileMaxBytes) return ReadStatus::too_large;
    out.resize(static_cast<std::size_t>(size));
    // An empty file skips the read and counts as ok here; it is left to the parser to judge.
    if (size > 0 && std::fread(out.data(), 1, out.size(), file.get()) != out.size()) return ReadStatus::unreadable;
    return ReadStatus::ok;
}

// A missing key counts as 0.5, which becomes 32767 as the fraction of 32767.5 is cut off; values
// outside 0 to 1 are limited first.
std::uint16_t intensity_from_json(const Json& device, const char* key) {
    const float v = std::clamp(device.value(key, 0.5f), 0.0f, 1.0f);
    return static_cast<std::uint16_t>(v * 65535.0f);
}

// Parses and installs the file's content. Returns an empty text on success, else why the file
// could not be used. Json and profile errors are thrown to the caller.
std::string install_content(const std::string& text) {
    const Json root = nimbrel::fs::parse_json_bounded(text, false);
    // The version is checked before anything else is read, so a file in another format is refused
    // as a whole.
    const Json& version = root.at("$version");
    if (!version.is_number_integer() || version.get<std::int64_t>() != 1) {
        return "version " + version.dump() + " is not supported";
    }
    // Everything is gathered in locals first. Without a ports list the first port is automatic and
    // the others keep their default state.
    std::array<PortAssignment, 4> ports{};
    ports[0].state = PortAuto;
    std::array<ControllerProfile, 4> keyboard{};
    std::vector<ControllerProfile> controllers;
    if (root.contains("ports")) {
        const Json& list = root.at("ports");
        // Entries after the fourth are ignored, and ports without an entry keep their defaults.
        for (std::size_t i = 0; i < std::min<std::size_t>(4, list.size()); ++i) {
            const Json& entry = list.at(i);
            const std::string state = entry.at("state").get<std::string>();
            const auto it = std::find(std::begin(kStateNames), std::end(kStateNames), state);
            // One unknown state refuses the whole file, which the caller then moves aside.
            if (it == std::end(kStateNames)) return "port state '" + state + "' is not known";
            ports[i].state = static_cast<std::int32_t>(it - std::begin(kStateNames));
            ports[i].device = identity_from_json(entry);
        }
    }
    if (root.contains("keyboard")) {
        const Json& list = root.at("keyboard");
        for (std::size_t j = 0; j < std::min<std::size_t>(4, list.size()); ++j) {
            keyboard[j] = profile_from_json(list.at(j), ProfileTarget::keyboard(static_cast<std::uint32_t>(j)));
        }
    }
    if (root.contains("controllers")) {
        for (const Json& item : root.at("controllers")) {
            controllers.push_back(profile_from_json(item, ProfileTarget::controller(0)));
        }
    }
    // The store is first touched here, so a refusal or an error in the ports, keyboard or
    // controllers leaves the defaults from the load in place.
    detail::Store& s = store();
    s.keyboard = std::move(keyboard);
    s.controllers = std::move(controllers);
    s.ports = std::move(ports);
    ++s.changes;
    // Without a device object the rumble intensities stay as they are.
    if (root.contains("device")) {
        const Json& device = root.at("device");
        const std::uint16_t low = intensity_from_json(device, "rumbleIntensityLow");
        const std::uint16_t high = intensity_from_json(device, "rumbleIntensityHigh");
        input::gamepad::set_device_rumble_intensity(low, high);
    }
    return {};
}

// Runs when there is no input file. The result is saved even when nothing was imported, so once
// that succeeds later loads find a file and do not come here.
bool import_legacy(const fs::path& dir) {
    detail::Store& s = store();
    LegacyPortState legacy;
    std::vector<fs::path> imported;
    try {
        pad_import_legacy_bindings(dir, imported, legacy);
    } catch (const std::exception& e) {
        // Nothing is written or deleted, so the next start imports again.
        log_at(modules::pad, VANTOR_LOG_WARNING, "Could not import older binding files from '{}': {}", dir.string(),
               e.what());
        // Files read before the error still count for this run, so their port state is kept.
        if (!imported.empty()) s.legacy = legacy;
        return false;
    }
    if (!imported.empty()) s.legacy = legacy;
    // The old files are deleted only after the new one is written; a failed save leaves them for
    // the next start.
    if (!pad_save_profiles()) return false;
    for (const fs::path& file : imported) {
        std::error_code ec;
        fs::remove(file, ec);
        // A file that cannot be deleted is only reported, as its content is already saved.
        if (ec) {
            log_at(modules::pad, VANTOR_LOG_WARNING, "Could not delete imported file '{}': {}", file.string(),
                   ec.message());
        }
    }
    return true;
}

} // namespace

// Returns true only when a file was installed or an import was saved. The store is reset before
// the file is looked at, so the early returns leave it usable with defaults.
bool pad_load_profiles(const fs::path& dir) {
    detail::Store& s = store();
    s.save_dir = dir;
    s.loaded = true;
    input::gamepad::change_hook = &pad_assign_gamepads;
    pad_action_ids();
    s.legacy.reset();
    s.save_blocked = false;
    detail::reset_profiles(s);

    const fs::path path = dir / kInputFileName;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A missing file is an ordinary first start and goes on to the import. After any other error a
    // file may well be there, so saving is blocked to keep it from being overwritten.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        log_at(modules::pad, VANTOR_LOG_WARNING,
               "Could not check for '{}' ({}); input settings will not be saved this run", path.string(), ec.message());
        s.save_blocked = true;
        return false;
    }
    if (!fs::exists(status)) return import_legacy(dir);

    std::string text;
    switch (read_whole(path, text)) {
    case ReadStatus::unreadable: move_aside(path, "the file could not be read"); return false;
    case ReadStatus::too_large: move_aside(path, "the file is larger than 16 MiB"); return false;
    case ReadStatus::folder: move_aside(path, "it is a folder, not a file"); return false;
    case ReadStatus::not_a_file: move_aside(path, "it is not a regular file"); return false;
    case ReadStatus::ok: break;
    }
    try {
        // The content can fail in two ways, by a returned reason or by an exception, and both end
        // with the file moved aside.
        const std::string refused = install_content(text);
        if (!refused.empty()) {
            move_aside(path, refused);
            return false;
        }
    } catch (const std::exception& e) {
        log_at(modules::pad, VANTOR_LOG_WARNING, "Unable to load input.json: {}", e.what());
        move_aside(path, e.what());
        return false;
    }
    return true;
}

bool pad_save_profiles() {
    detail::Store& s = store();
    // Cleared before anything can fail, so pad_save_tick does not repeat a failing save on each
    // call; the next request tries again.
    s.save_pending = false;
    // There is no folder before the first load, and a blocked store must not overwrite the file it
    // could not set aside.
    if (!s.save_dir || s.save_blocked) return false;
    Json root = Json::object();
    root["$version"] = 1;
    std::uint16_t low = 0, high = 0;
    input::gamepad::device_rumble_intensity(&low, &high);
    root["device"] = {{"rumbleIntensityLow", static_cast<double>(static_cast<float>(low) / 65535.0f)},
                      {"rumbleIntensityHigh", static_cast<double>(static_cast<float>(high) / 65535.0f)}};
    Json ports = Json::array();
    for (const PortAssignment& p : s.ports) {
        // Only a port bound to a controller carries an identity; the others store just their
        // state.
        Json entry = p.state == PortController ? identity_to_json(p.device) : Json::object();
        // The clamp keeps the index within the three names even for a state out of range.
        entry["state"] = kStateNames[std::clamp(p.state, 0, 2)];
        ports.push_back(std::move(entry));
    }
    root["ports"] = std::move(ports);
    Json keyboard = Json::array();
    for (const ControllerProfile& p : s.keyboard) keyboard.push_back(profile_to_json(p));
    root["keyboard"] = std::move(keyboard);
    Json controllers = Json::array();
    for (const ControllerProfile& p : s.controllers) {
        Json entry = profile_to_json(p);
        entry["identity"] = identity_to_json(p.identity);
        controllers.push_back(std::move(entry));
    }
    root["controllers"] = std::move(controllers);
    const std::string text = root.dump(2) + "\n";
    return vantor::fs::write_file_atomic(*s.save_dir / kInputFileName,
                                         {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Each request moves the deadline on, so a burst of changes ends in one write, kSaveDebounceMs
// after the last of them.
void pad_request_save() {
    detail::Store& s = store();
    s.save_pending = true;
    s.save_due_ms = detail::now_ms() + kSaveDebounceMs;
}

// Has to be called regularly, since a request by itself writes nothing.
void pad_save_tick() {
    detail::Store& s = store();
    if (!s.save_pending || detail::now_ms() < s.save_due_ms) return;
    if (!pad_save_profiles()) {
        log_at(modules::pad, VANTOR_LOG_WARNING, "Could not save input.json; recent changes will be lost on restart");
    }
}

// Ignores the deadline. True also when nothing was pending, so false means that a wanted save
// failed.
bool pad_flush_pending_save() {
    if (!store().save_pending) return true;
    return pad_save_profiles();
}

} // namespace vantor::pad
