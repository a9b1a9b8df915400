/*
 * Brings bindings from an old key=value text file into the present binding profiles.
 * import_legacy_keybindings reads the first usable candidate and leaves the result in one shared
 * state; migrate_legacy_keyboard then writes the keyboard part to its profile, and
 * apply_legacy_controller_bindings does the same for one controller at a time. The import has to
 * run first, since the other two work from what it stored, and a new import discards the earlier
 * state.
 */
#include "port/input/legacy_keybindings.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <set>
#include <system_error>

#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"
#include "framework/log/log.h"
#include "framework/log/record_text.h"
#include "port/input/game_buttons.h"

namespace hmts::input {
namespace {

namespace fs = std::filesystem;
using vantor::binding::Binding;
using BindingsById = std::map<std::string, std::vector<Binding>>;
constexpr std::string_view kCategory = "hmts::input";

// Shared by the import and the two calls that follow it. An id with an empty list means the file
// said none for that action, which differs from an id that is absent.
struct LegacyState {
    std::optional<BindingsById> pending_keyboard;
    BindingsById controller;
    // Controllers already dealt with since the last import, so that they are not gone through
    // again.
    std::set<std::uint64_t> done;
};
LegacyState& state() {
    static LegacyState s;
    return s;
}

struct ControllerRow {
    std::string_view name;
    std::uint16_t bit;
};
constexpr ControllerRow kControllerRows[12] = {
    {"Pad_A", 0x100},      {"Pad_B", 0x200},       {"Pad_X", 0x400},       {"Pad_Y", 0x800},
    {"Pad_Start", 0x1000}, {"Pad_Z", 0x10},        {"Pad_L", 0x40},        {"Pad_R", 0x20},
    {"Pad_DPad_Up", 0x8},  {"Pad_DPad_Down", 0x4}, {"Pad_DPad_Left", 0x1}, {"Pad_DPad_Right", 0x2},
};

// Returns a view into the caller's text, so that text must outlive it. The casts are needed
// because isspace is undefined for negative char values.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An unknown action gives an empty string, which callers then use as the map key.
std::string action_id(vantor::input::ActionId action) {
    const auto* desc = vantor::input::get_action(action);
    return desc ? desc->id : std::string();
}

// True when the file exists or its test fails: a failed test counts as present, so that
// nothing the user has is replaced.
bool present(const fs::path& path) {
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (ec) {
        nimbrel::log::log(kCategory, nimbrel::log::Level::warning, "Could not check for '{}': {}", path.string(),
                          ec.message());
        return true;
    }
    return exists;
}

bool regular_file(const fs::path& path) {
    if (path.empty()) return false;
    std::error_code ec;
    const bool regular = fs::is_regular_file(path, ec);
    // An absent candidate is ordinary and stays silent; other failures are logged, and the
    // candidate is skipped either way.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        nimbrel::log::log(kCategory, nimbrel::log::Level::warning, "Could not check for '{}': {}", path.string(),
                          ec.message());
    }
    return regular && !ec;
}

Binding make_binding(vantor::binding::Control control, vantor::input::ActionId action, float scale) {
    Binding b;
    b.input.control = control;
    b.action = action;
    b.scale = scale;
    return b;
}

} // namespace

LegacyKeybindingsFile read_legacy_keybindings(const fs::path& path) {
    LegacyKeybindingsFile file;
    std::error_code ec;
    file.size = fs::file_size(path, ec);
    if (ec) {
        file.status = LegacyFileStatus::unreadable;
        file.error = ec.message();
        return file;
    }
    // Checked before opening, so an oversized file is refused without reading its contents. A file
    // of exactly the maximum size is still accepted.
    if (file.size > kLegacyKeybindingsMaxBytes) {
        file.status = LegacyFileStatus::too_large;
        return file;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        file.status = LegacyFileStatus::unreadable;
        file.error = std::error_code(errno, std::generic_category()).message();
        return file;
    }
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        std::string_view text(line);
        // Editors on some systems start the file with a UTF-8 byte-order mark.
        if (first && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        first = false;
        text = trim(text);
        // Section headings are skipped like comments, so the keys of different sections share one
        // map.
        if (text.empty() || text.front() == '#' || text.front() == ';' || text.front() == '[') continue;
        const auto eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(text.substr(0, eq));
        // Splits at the first equals sign and keeps the rest: "A = b=c" gives the value "b=c". A #
        // later in the line belongs to the value.
        const std::string_view value = trim(text.substr(eq + 1));
        if (key.empty() || value.empty()) continue;
        // emplace leaves an existing entry alone, so the first of two equal keys wins.
        file.pairs.emplace(std::string(key), std::string(value));
    }
    // Reaching the end of the file does not set bad, a real read error does. The pairs read so far
    // are dropped, so half a file is not imported.
    if (in.bad()) {
        file.status = LegacyFileStatus::unreadable;
        file.error = "a read failed";
        file.pairs.clear();
    }
    return file;
}

std::map<std::string, std::string> parse_legacy_keybindings(const fs::path& path) {
    return read_legacy_keybindings(path).pairs;
}

// Gives no value both for "none" and for an unknown name; a caller that must tell them apart has
// to test for "none" first, as the import does.
std::optional<vantor::binding::PhysicalInput> parse_legacy_key(std::string_view value) {
    vantor::binding::PhysicalInput input;
    const std::string v = lower(value);
    if (v == "none") return std::nullopt;
    if (v == "mouse1" || v == "mouse2" || v == "mouse3") {
        // The old numbering counts left, right, middle.
        const std::uint8_t button = v == "mouse1" ? 1 : (v == "mouse2" ? 3 : 2);
        input.control = vantor::binding::MouseButtonInput{button};
        return input;
    }
    // SDL compares names without regard to case, so the original text is passed. The copy supplies
    // the terminating zero that a string_view need not have.
    const SDL_Scancode code = SDL_GetScancodeFromName(std::string(value).c_str());
    if (code == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    input.control = vantor::binding::KeyInput{static_cast<std::int32_t>(code)};
    return input;
}

LegacyControllerInput parse_legacy_controller_input(std::string_view value) {
    // The position in the table is the button number and follows SDL's gamepad button order, so
    // "a" gives 0 and "dpup" gives 11. Reordering the names changes the bindings.
    static constexpr std::string_view buttons[15] = {"a",
                                                     "b",
                                                     "x",
                                                     "y",
                                                     "back",
                                                     "guide",
                                                     "start",
                                                     "leftstick",
                                                     "rightstick",
                                                     "leftshoulder",
                                                     "rightshoulder",
                                                     "dpup",
                                                     "dpdown",
                                                     "dpleft",
                                                     "dpright"};
    const std::string v = lower(value);
    if (v == "none") return {LegacyControllerKind::none, -1};
    for (std::int32_t i = 0; i < 15; ++i) {
        if (v == buttons[i]) return {LegacyControllerKind::button, i};
    }
    // 4 and 5 are SDL's numbers for the left and right trigger axes.
    if (v == "lefttrigger") return {LegacyControllerKind::axis, 4};
    if (v == "righttrigger") return {LegacyControllerKind::axis, 5};
    return {};
}

LegacyImportResult import_legacy_keybindings(const fs::path& data_folder, const std::vector<fs::path>& candidates) {
    LegacyState& s = state();
    // Forgets pending keyboard bindings and the list of finished controllers, even if no file is
    // found below.
    s = LegacyState{};
    LegacyImportResult result;
    // An existing profile file blocks the keyboard part alone; controller bindings are still read
    // and are checked per profile when applied.
    const bool profiles_exist = present(data_folder / "input.json") || present(data_folder / "keyboard_bindings.dat");
    const auto found = std::find_if(candidates.begin(), candidates.end(), regular_file);
    if (found == candidates.end()) return result;
    result.path = *found;
    const LegacyKeybindingsFile file = read_legacy_keybindings(*found);
    if (file.status == LegacyFileStatus::too_large) {
        nimbrel::log::log(kCategory, nimbrel::log::Level::warning,
                          "Legacy input file is too large to be a key bindings file ({} bytes, at most {}); it is "
                          "not read: {}",
                          file.size, kLegacyKeybindingsMaxBytes, found->string());
        return result;
    }
    if (file.status == LegacyFileStatus::unreadable) {
        nimbrel::log::log(kCategory, nimbrel::log::Level::warning, "Legacy input file could not be read: {}: {}",
                          found->string(), file.error);
        return result;
    }
    const auto& pairs = file.pairs;
    if (pairs.empty()) {
        nimbrel::log::log(kCategory, nimbrel::log::Level::warning, "Legacy input file is empty: {}", found->string());
        return result;
    }
    if (!profiles_exist) {
        BindingsById keyboard;
        bool any_found = false;
        for (const GameButton& row : game_buttons()) {
            // Creates the entry before the value is known, so "none" leaves an empty list behind.
            // Rows that share an action add to the same list.
            auto& list = keyboard[action_id(row.action)];
            std::optional<vantor::binding::PhysicalInput> input;
            const auto it = pairs.find(std::string(row.name));
            if (it != pairs.end()) {
                any_found = true;
                if (lower(it->second) == "none") continue;
                input = parse_legacy_key(it->second);
                if (!input) {
                    nimbrel::log::log(kCategory, nimbrel::log::Level::warning,
                                      "Ignoring unknown legacy key '{}' for {}", nimbrel::log::excerpt(it->second),
                                      row.name);
                }
            }
            // A key that is missing or not understood falls back to the row's default, so the
            // stored set covers the whole table and not just the keys in the file.
            list.push_back(input ? Binding{*input, row.action, {}, 0.0f, row.scale, 0.5f}
                                 : make_binding(vantor::binding::KeyInput{row.default_key}, row.action, row.scale));
        }
        // Without this test a file holding nothing but controller lines would store a keyboard set
        // made of defaults.
        if (any_found) {
            s.pending_keyboard = std::move(keyboard);
            result.keyboard = true;
        }
    }
    const auto& ids = vantor::pad::pad_action_ids();
    for (const ControllerRow& row : kControllerRows) {
        const auto it = pairs.find(std::string(row.name));
        if (it == pairs.end()) continue;
        const LegacyControllerInput parsed = parse_legacy_controller_input(it->second);
        if (parsed.kind == LegacyControllerKind::unrecognised) {
            nimbrel::log::log(kCategory, nimbrel::log::Level::warning,
                              "Ignoring unknown legacy controller input '{}' for {}", nimbrel::log::excerpt(it->second),
                              row.name);
            continue;
        }
        const vantor::input::ActionId action = vantor::pad::pad_action_for_button(row.bit);
        // Looked up after the unrecognised case has been left, so bad text creates no entry, while
        // "none" creates an empty list that unbinds the action.
        auto& list = s.controller[action_id(action)];
        if (parsed.kind == LegacyControllerKind::button) {
            list.push_back(make_binding(vantor::binding::GamepadButtonInput{parsed.number}, action, 1.0f));
        } else if (parsed.kind == LegacyControllerKind::axis) {
            list.push_back(
                make_binding(vantor::binding::GamepadAxisInput{parsed.number, vantor::binding::AxisDirection::positive},
                             action, 1.0f));
        }
        // These two rows also drive an analog trigger action. "Pad_L = lefttrigger" therefore
        // binds axis 4 twice: to the button action and, through the copy, to AxisTriggerL.
        if (row.bit == 0x40 || row.bit == 0x20) {
            const vantor::input::ActionId trigger =
                row.bit == 0x40 ? ids[vantor::pad::AxisTriggerL] : ids[vantor::pad::AxisTriggerR];
            std::vector<Binding> copy = list;
            for (Binding& b : copy) b.action = trigger;
            s.controller[action_id(trigger)] = std::move(copy);
        }
    }
    // Entries with empty lists count too, so a file with just "Pad_A = none" is an import.
    result.controller = !s.controller.empty();
    result.imported = result.controller || result.keyboard;
    if (result.imported) {
        nimbrel::log::log(kCategory, nimbrel::log::Level::info, "Loaded legacy input mappings from {}",
                          found->string());
    }
    return result;
}

// Returns true when the bindings were written and saved. It returns false both when nothing is
// pending and when a step fails; after a failure the set stays pending and a later call can try
// again.
bool migrate_legacy_keyboard() {
    LegacyState& s = state();
    if (!s.pending_keyboard) return false;
    bool ok = true;
    for (const auto& [id, list] : *s.pending_keyboard) {
        // The call stands left of && so that it runs for the remaining actions even after one has
        // failed.
        ok = vantor::pad::pad_set_action_bindings(vantor::pad::ProfileTarget::keyboard(0),
                                                  vantor::input::find_action(id), list) &&
             ok;
    }
    if (!ok || !save_profiles()) return false;
    // Dropped after the save has succeeded, since until then this is what a retry works from.
    s.pending_keyboard.reset();
    nimbrel::log::log(kCategory, nimbrel::log::Level::info, "Migrated legacy keyboard bindings to Vantor profiles");
    return true;
}

void apply_legacy_controller_bindings(std::uint64_t device) {
    LegacyState& s = state();
    if (device == 0 || s.done.contains(device)) return;
    const auto target = vantor::pad::ProfileTarget::controller(device);
    // A controller without a profile is not marked as done, so a later call can apply the bindings
    // once the profile exists.
    if (!vantor::pad::pad_find_profile(target)) return;
    bool changed = false;
    for (const auto& [id, list] : s.controller) {
        const vantor::input::ActionId action = vantor::input::find_action(id);
        const auto* desc = vantor::input::get_action(action);
        if (!desc) continue;
        // Looked up afresh on each pass, so no profile pointer is held across
        // pad_set_action_bindings.
        const vantor::pad::ControllerProfile* profile = vantor::pad::pad_find_profile(target);
        // An action that already has an entry in the profile keeps it; the old file just fills
        // gaps.
        if (!profile || profile->bindings.contains(desc->id)) continue;
        // The call comes first because with changed on the left, || would skip it after the first
        // success.
        changed = vantor::pad::pad_set_action_bindings(target, action, list) || changed;
    }
    if (changed && !save_profiles()) return;
    // Reached also when nothing changed, which lets later calls for this device return at the top.
    s.done.insert(device);
}

} // namespace hmts::input
