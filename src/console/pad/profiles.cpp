/*
 * Decides which gamepad drives each of the four console ports and which bindings and settings
 * apply to a keyboard port or a controller. State sits in the single store: profiles, port rules,
 * the gamepad each port currently holds, and a change counter. A target resolves to a profile, the
 * profile's entries are laid over the defaults, and pad_collect_bindings turns the result into
 * bindings with real device ids. pad_ensure_loaded has to run before a profile is looked up, and
 * pad_assign_gamepads has to run before the held gamepads are read. Edits raise the counter, so
 * pad_generation tells a caller when a binding set it built earlier is stale.
 */
#include "console/pad/profiles.h"

#include <SDL3/SDL.h>

#include <algorithm>

#include "console/config/layer_config.h"
#include "console/input/gamepad.h"
#include "console/input/router.h"
#include "console/pad/identity.h"
#include "console/pad/input_file.h"
#include "console/pad/legacy_import.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profile_json.h"
#include "console/pad/store.h"
#include "console/pad/validation.h"

namespace vantor::pad {

using detail::store;

namespace detail {

Store& store() {
    static Store s;
    return s;
}

// Resets keyboard and controller profiles and the ports, leaving only port 0 set to pick a gamepad
// by itself. The default binding lists, the legacy state and the loaded flag are not touched.
void reset_profiles(Store& s) {
    s.keyboard = {};
    s.controllers.clear();
    s.ports = {};
    s.ports[0].state = PortAuto;
    s.current = {};
    ++s.changes;
}

namespace {
std::uint64_t sdl_ms() { return SDL_GetTicks(); }
std::uint64_t (*g_clock)() = &sdl_ms;
} // namespace

std::uint64_t now_ms() { return g_clock(); }
// A null clock brings back the SDL tick counter, so g_clock can be called without a check.
void set_clock_for_testing(std::uint64_t (*clock)()) { g_clock = clock ? clock : &sdl_ms; }

void reset_store_for_testing() {
    Store& s = store();
    const std::uint64_t changes = s.changes;
    s = Store{};
    reset_profiles(s);
    // The fresh Store would restart the counter, and a generation saved earlier could then match
    // by chance. Carrying the old value on, plus one, makes the reset visible as a change.
    s.changes = changes + 1;
    forget_identities();
    // The hook is removed only if it is this module's own; one installed by someone else stays.
    if (input::gamepad::change_hook == &pad_assign_gamepads) input::gamepad::change_hook = nullptr;
}

} // namespace detail

namespace {

// Scratch lists reused by the assignment, which runs several times per frame.
struct AssignScratch {
    std::vector<input::SourceIdentity> sources;
    // Ids of connected gamepads whose identity is cached, in ascending order.
    std::vector<std::uint64_t> candidates;
    // Gamepads already given to a port in the current run, so that no two ports get the same one.
    std::vector<std::uint64_t> used;
};
// One shared instance that keeps its capacity between runs. A nested run would overwrite the lists
// of the outer one.
AssignScratch& scratch() {
    static AssignScratch s;
    return s;
}

bool is_used(const std::vector<std::uint64_t>& used, std::uint64_t source) {
    return std::find(used.begin(), used.end(), source) != used.end();
}

// Returns -1 if no port holds the source. An empty port is stored as 0, so a source of 0 would
// match the first empty port.
std::int32_t port_holding(std::uint64_t source) {
    const auto& cur = store().current;
    for (std::int32_t p = 0; p < 4; ++p) {
        if (cur[static_cast<std::size_t>(p)] == source) return p;
    }
    return -1;
}

// Compares the control only and ignores the device, because stored bindings have their device set
// to 0. The index check comes first since std::get throws on a different alternative. Both
// directions of one axis count as two inputs.
bool same_input(const binding::PhysicalInput& a, const binding::PhysicalInput& b) {
    if (a.control.index() != b.control.index()) return false;
    using namespace binding;
    return std::visit(
        [&](const auto& ca) {
            using T = std::decay_t<decltype(ca)>;
            const T& cb = std::get<T>(b.control);
            if constexpr (std::is_same_v<T, KeyInput>)
                return ca.scancode == cb.scancode;
            else if constexpr (std::is_same_v<T, GamepadAxisInput>)
                return ca.axis == cb.axis && ca.direction == cb.direction;
            else
                return ca.button == cb.button;
        },
        a.control);
}

// The digital and analog forms of one trigger never conflict.
bool trigger_pair(const std::string& a, const std::string& b) {
    // Both names must share a prefix: kPadPrefix + "l" pairs with kPadPrefix + "trigger_l", in
    // either order, but not with kClassicPrefix + "trigger_l" or kPadPrefix + "trigger_r".
    for (std::string_view prefix : {kPadPrefix, kClassicPrefix}) {
        for (const auto& [digital, analog] : {std::pair{"l", "trigger_l"}, std::pair{"r", "trigger_r"}}) {
            const std::string d = std::string(prefix) + digital;
            const std::string an = std::string(prefix) + analog;
            if ((a == d && b == an) || (a == an && b == d)) return true;
        }
    }
    return false;
}

// Finds the best scoring profile for a connected controller, or creates one, and leaves it at the
// front of the list. Returns null if the source has no cached identity. The pointer is for
// immediate use: the next lookup may rotate or grow the list, after which it can refer to another
// profile or to freed memory.
ControllerProfile* controller_profile(std::uint64_t source) {
    const ControllerIdentity* read = detail::cached_identity(source);
    if (!read) return nullptr;
    ControllerIdentity identity = *read;
    pad_assign_gamepads();
    // An adapter controller is told apart by the console port it holds, so that port goes into a
    // copy of the identity. Port 0 stands in while it holds none.
    if (identity.on_adapter()) identity.port = std::max(port_holding(source), 0);
    auto& list = store().controllers;
    std::int32_t best = 0;
    std::size_t found = list.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int32_t score = pad_identity_score(list[i].identity, identity);
        // A score of 0 or less is no match. On equal scores the earlier entry wins, which favours
        // the profile looked up most recently.
        if (score > best) {
            best = score;
            found = i;
        }
    }
    if (found < list.size()) {
        // Moves the match to the front and keeps the order of the others: [A, B, C] with C found
        // becomes [C, A, B].
        std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(found),
                    list.begin() + static_cast<std::ptrdiff_t>(found) + 1);
        return &list.front();
    }
    ControllerProfile created = default_profile_for(identity);
    // A new profile starts with the settings and bindings of the first one in the list for the
    // same vendor and product, so a second pad of a known model behaves like the first. For
    // adapter controllers the port has to agree too.
    for (const ControllerProfile& other : list) {
        const ControllerIdentity& o = other.identity;
        if (o.vendor_id != identity.vendor_id || o.product_id != identity.product_id) continue;
        if (identity.on_adapter() && o.port != identity.port) continue;
        created.settings = other.settings;
        created.bindings = other.bindings;
        break;
    }
    list.insert(list.begin(), std::move(created));
    ++store().changes;
    return &list.front();
}

// For the keyboard the target's value is a port from 0 to 3; for a controller it is a source id,
// and the lookup may create a profile. Other kinds and ports out of range give null.
ControllerProfile* profile_for_target(const ProfileTarget& target) {
    if (target.kind == TargetKeyboard) {
        return target.value < 4 ? &store().keyboard[static_cast<std::size_t>(target.value)] : nullptr;
    }
    if (target.kind != TargetController) return nullptr;
    return controller_profile(target.value);
}

// Groups by the action's id string, the key that profiles use as well. Bindings whose action is
// not registered are dropped.
void add_defaults_grouped(BindingMap& out, const std::vector<Binding>& list) {
    for (const Binding& b : list) {
        const input::ActionDesc* desc = input::get_action(b.action);
        if (desc) out[desc->id].push_back(b);
    }
}

// Replaces from `list` every entry whose action occurs in `add`, then appends `add`.
void merge_defaults(std::vector<Binding>& list, std::vector<Binding> add) {
    // An action is replaced as a whole: a list {A:1, A:2, B:3} with {A:4} added becomes {B:3,
    // A:4}. An empty `add` changes nothing, so it cannot be used to remove defaults.
    std::erase_if(list, [&](const Binding& b) {
        return std::any_of(add.begin(), add.end(), [&](const Binding& n) { return n.action == b.action; });
    });
    list.insert(list.end(), std::make_move_iterator(add.begin()), std::make_move_iterator(add.end()));
}

// Keyboard and mouse controls go to their one shared source whatever the target is; the remaining
// controls get the given gamepad, which is 0 for a keyboard target.
void set_devices(binding::PhysicalInput& input, std::uint64_t gamepad) {
    using namespace binding;
    if (std::holds_alternative<KeyInput>(input.control)) {
        input.device = vantor::input::keyboard_source().id;
    } else if (std::holds_alternative<MouseButtonInput>(input.control)) {
        input.device = vantor::input::mouse_source().id;
    } else {
        input.device = gamepad;
    }
}

} // namespace

void pad_ensure_loaded() {
    detail::Store& s = store();
    if (s.loaded) return;
    input::gamepad::change_hook = &pad_assign_gamepads;
    pad_action_ids();
    // Set-up calls arrive before the layer has started (the default bindings): without a
    // config folder yet, stay unloaded so that input.json is still read once one is known.
    const char* dir = layer_config().configDirectory;
    if (!dir || !*dir) return;
    // Set before the load, so that a function of this module called while loading returns from its
    // own check at once instead of starting a second load.
    s.loaded = true;
    pad_load_profiles(std::filesystem::u8path(dir));
}

ControllerProfile* pad_find_profile(const ProfileTarget& target) {
    pad_ensure_loaded();
    return profile_for_target(target);
}

// Returns the source id of the gamepad that the port holds now, or 0 for an empty or invalid port.
std::uint64_t pad_get_port_profile(std::uint32_t port) {
    pad_ensure_loaded();
    pad_assign_gamepads();
    return port < 4 ? store().current[port] : 0;
}

// Returns the rule set for the port, not the gamepad that the rule currently selects;
// pad_get_port_profile gives that one.
PortAssignment pad_get_port(std::uint32_t port) {
    pad_ensure_loaded();
    if (port > 3) return {};
    return store().ports[port];
}

// Ties a port to a connected controller by storing its identity, so the port finds it again after
// a reconnect. Fails without any change to the ports' rules if the port is above 3 or the source
// has no cached identity.
bool pad_assign_controller(std::uint32_t port, std::uint64_t source) {
    pad_ensure_loaded();
    pad_assign_gamepads();
    const ControllerIdentity* read = detail::cached_identity(source);
    if (port > 3 || !read) return false;
    ControllerIdentity identity = *read;
    if (identity.on_adapter()) identity.port = static_cast<std::int32_t>(port);
    detail::Store& s = store();
    for (std::uint32_t p = 0; p < 4; ++p) {
        if (p != port && s.current[p] == source) {
            // Any other port holding this controller is switched off. Left as it was, a lower port
            // with a matching rule could claim the controller first, and an automatic one would
            // pick up another gamepad.
            s.ports[p] = PortAssignment{PortNone, {}};
            s.current[p] = 0;
        }
    }
    s.ports[port] = PortAssignment{PortController, std::move(identity)};
    // Has to be set before the assignment below: among gamepads with equal scores the one already
    // held wins, so this picks the requested pad out of several identical ones.
    s.current[port] = source;
    pad_assign_gamepads();
    ++s.changes;
    return true;
}

namespace {
void set_port_state(std::uint32_t port, std::int32_t state) {
    pad_ensure_loaded();
    if (port > 3) return;
    // Drops any stored identity. The held gamepad is left in `current` until the assignment runs:
    // with PortNone it is then released, with PortAuto the port keeps it if it is still free.
    store().ports[port] = PortAssignment{state, {}};
    pad_assign_gamepads();
    ++store().changes;
}
} // namespace

void pad_clear_port(std::uint32_t port) { set_port_state(port, PortNone); }
void pad_set_port_auto(std::uint32_t port) { set_port_state(port, PortAuto); }

// Stores the rule as given, without checking it. The held gamepads are not updated here but at the
// next run of pad_assign_gamepads.
void pad_set_port_assignment(std::uint32_t port, const PortAssignment& assignment) {
    pad_ensure_loaded();
    if (port > 3) return;
    store().ports[port] = assignment;
    ++store().changes;
}

std::vector<Binding> pad_bindings_for_action(const ProfileTarget& target, ActionId action) {
    pad_ensure_loaded();
    const input::ActionDesc* desc = input::get_action(action);
    ControllerProfile* profile = profile_for_target(target);
    if (!desc || !profile) return {};
    BindingMap effective = pad_effective_bindings(target, *profile);
    auto it = effective.find(desc->id);
    if (it == effective.end()) return {};
    // Profiles are keyed by id string, and pad_set_action_bindings_by_id stores bindings without
    // setting their action field, so it is filled in here.
    for (Binding& b : it->second) b.action = action;
    return std::move(it->second);
}

// Checks the whole list before storing, so one invalid binding leaves the profile unchanged. An
// empty list is accepted and has a meaning of its own: the entry hides the defaults and leaves the
// action unbound, while a missing entry lets them through. The id need not belong to a registered
// action.
bool pad_set_action_bindings_by_id(const ProfileTarget& target, const std::string& id, std::vector<Binding> list) {
    pad_ensure_loaded();
    ControllerProfile* profile = profile_for_target(target);
    if (!profile) return false;
    for (const Binding& b : list) {
        if (!pad_binding_valid(target, b)) return false;
    }
    for (Binding& b : list) {
        // The device is cleared so the binding is not tied to one connection; pad_collect_bindings
        // puts in the id of the device in use.
        b.input.device = 0;
        for (binding::HeldCondition& h : b.held) h.input.device = 0;
    }
    profile->bindings[id] = std::move(list);
    ++store().changes;
    return true;
}

bool pad_set_action_bindings(const ProfileTarget& target, ActionId action, std::vector<Binding> list) {
    pad_ensure_loaded();
    const input::ActionDesc* desc = input::get_action(action);
    if (!desc) return false;
    return pad_set_action_bindings_by_id(target, desc->id, std::move(list));
}

// Names the set of actions within which an input should serve only one action. A label takes
// precedence over the id. Without a known prefix the part before the first dot is used, so
// "menu.open" gives "menu", and an id without a dot gives itself.
std::string pad_action_group(ActionId action) {
    const input::ActionDesc* desc = input::get_action(action);
    if (!desc) return {};
    if (!desc->label.empty()) return desc->label;
    const std::string& id = desc->id;
    if (id.starts_with(kClassicPrefix)) return "vantor.wpad.cl";
    if (id.starts_with("vantor.wpad.")) return "vantor.wpad";
    if (id.starts_with(kPadPrefix)) return "vantor.pad";
    return id.substr(0, id.find('.'));
}

// Makes the input the action's only binding. Unless keep_other_actions is set, the same input is
// first taken away from the other actions of its group, except for the other form of the same
// trigger.
bool pad_bind_input(const ProfileTarget& target, ActionId action, Binding binding, bool keep_other_actions) {
    pad_ensure_loaded();
    const input::ActionDesc* desc = input::get_action(action);
    if (!pad_binding_valid(target, binding) || !desc) return false;
    ControllerProfile* profile = profile_for_target(target);
    if (!profile) return false;
    if (!keep_other_actions) {
        const std::string group = pad_action_group(action);
        const std::string own = desc->id;
        // A separate map, so the loop can store into the profile's bindings without disturbing its
        // own iteration.
        const BindingMap effective = pad_effective_bindings(target, *profile);
        for (const auto& [id, list] : effective) {
            if (id == own || trigger_pair(id, own)) continue;
            const ActionId other = input::find_action(id);
            if (other == 0 || pad_action_group(other) != group) continue;
            if (std::none_of(list.begin(), list.end(),
                             [&](const Binding& b) { return same_input(b.input, binding.input); }))
                continue;
            // The remainder is stored as a profile entry even if the list came from the defaults.
            // With defaults {A, B} and A being bound elsewhere, {B} is stored; with {A} alone an
            // empty list is stored, which unbinds that action.
            std::vector<Binding> rest;
            for (const Binding& b : list) {
                if (!same_input(b.input, binding.input)) rest.push_back(b);
            }
            pad_set_action_bindings(target, other, std::move(rest));
        }
    }
    binding.action = action;
    return pad_set_action_bindings(target, action, {std::move(binding)});
}

bool pad_bind_input_default(const ProfileTarget& target, ActionId action, const binding::PhysicalInput& input,
                            bool keep_other_actions) {
    Binding b;
    b.input = input;
    return pad_bind_input(target, action, std::move(b), keep_other_actions);
}

void pad_restore_default_bindings(const ProfileTarget& target) {
    pad_ensure_loaded();
    ControllerProfile* profile = profile_for_target(target);
    if (!profile) return;
    // With no entries left the defaults apply again. The settings stay as they are.
    profile->bindings.clear();
    ++store().changes;
}

void pad_unbind_all(const ProfileTarget& target) {
    pad_ensure_loaded();
    ControllerProfile* profile = profile_for_target(target);
    if (!profile) return;
    const BindingMap effective = pad_effective_bindings(target, *profile);
    // Stores an empty list for each action instead of erasing the entry, since an erased entry
    // would bring its defaults back.
    for (const auto& [id, list] : effective) profile->bindings[id].clear();
    ++store().changes;
}

void pad_reset_profile_bindings(const ProfileTarget& target) {
    pad_ensure_loaded();
    ControllerProfile* profile = profile_for_target(target);
    if (!profile) return;
    BindingMap defaults;
    add_defaults_grouped(defaults, pad_default_bindings(target));
    // Puts an empty list over each action that has a default, which leaves it unbound. Entries for
    // actions without a default are kept; pad_restore_default_bindings is the call that makes the
    // defaults apply again.
    for (const auto& [id, list] : defaults) profile->bindings[id].clear();
    ++store().changes;
}

bool pad_set_profile_settings(const ProfileTarget& target, const ProfileSettings& settings) {
    pad_ensure_loaded();
    ControllerProfile* profile = profile_for_target(target);
    if (!profile || !pad_settings_valid(settings)) return false;
    profile->settings = settings;
    ++store().changes;
    return true;
}

void pad_set_port_bindings(std::uint32_t port, std::vector<Binding> list) {
    pad_ensure_loaded();
    if (port > 3) return;
    // Invalid entries are dropped one by one and the rest is used, unlike in
    // pad_set_action_bindings_by_id, which rejects the whole list.
    std::erase_if(list, [&](const Binding& b) { return !pad_binding_input_valid(ProfileTarget::keyboard(port), b); });
    merge_defaults(store().keyboard_defaults[port], std::move(list));
    ++store().changes;
}

void pad_set_controller_default_bindings(std::vector<Binding> list) {
    pad_ensure_loaded();
    std::erase_if(list, [](const Binding& b) { return !pad_binding_input_valid(ProfileTarget::controller(0), b); });
    // These defaults belong to no single controller: pad_default_bindings lays them over the
    // built-in ones of each controller.
    merge_defaults(store().controller_defaults, std::move(list));
    ++store().changes;
}

const LegacyPortState* pad_legacy_port_assignments() {
    const auto& legacy = store().legacy;
    // Points into the store, so it is valid only as long as the store keeps its legacy state; null
    // if there is none.
    return legacy ? &*legacy : nullptr;
}

void pad_append_profile(const ControllerProfile& profile) {
    pad_ensure_loaded();
    // Added at the end, so an earlier profile with the same score is found first. Growing the list
    // can invalidate profile pointers obtained before.
    store().controllers.push_back(profile);
    ++store().changes;
}

BindingMap pad_effective_bindings(const ProfileTarget& target, const ControllerProfile& profile) {
    BindingMap out;
    add_defaults_grouped(out, pad_default_bindings(target));
    // An entry replaces the action's default list and is not merged with it. With defaults {A, B},
    // an entry {C} gives {C}, an empty entry gives no binding, and no entry gives {A, B}.
    for (const auto& [id, list] : profile.bindings) out[id] = list;
    return out;
}

std::vector<Binding> pad_default_bindings(const ProfileTarget& target) {
    if (target.kind == TargetKeyboard) {
        return target.value < 4 ? store().keyboard_defaults[static_cast<std::size_t>(target.value)]
                                : std::vector<Binding>{};
    }
    // Built-in bindings for the pad model come first; an action named in the store's controller
    // defaults then loses its built-in ones.
    std::vector<Binding> list = pad_controller_default_bindings(target.value);
    merge_defaults(list, store().controller_defaults);
    return list;
}

// Picks the SDL button numbers, in the column order given above the tables, for the type SDL
// reports; -1 means no button. Tables d and x differ in B and X: d has 1 and 2, x has 2 and 1.
// Type 7 uses p only for the console-style product, where Z is 4 instead of 10.
std::array<std::int32_t, 12> pad_default_button_table(std::int32_t sdl_type, std::uint16_t product) {
    //                                               A  B  X  Y  St Z   L   R   Up  Dn  Lt  Rt
    static constexpr std::array<std::int32_t, 12> d = {0, 1, 2, 3, 6, 10, -1, -1, 11, 12, 13, 14};
    static constexpr std::array<std::int32_t, 12> x = {0, 2, 1, 3, 6, 10, -1, -1, 11, 12, 13, 14};
    static constexpr std::array<std::int32_t, 12> c = {0, 2, 1, 3, 6, 10, 22, 23, 11, 12, 13, 14};
    static constexpr std::array<std::int32_t, 12> p = {0, 2, 1, 3, 6, 4, 9, 10, 11, 12, 13, 14};
    switch (sdl_type) {
    case 2:
    case 3: return x;
    case 7: return product == kConsoleStyleProduct ? p : d;
    case 11: return c;
    default: return d;
    }
}

// Builds the defaults by running a button table through the legacy conversion into a temporary
// profile and flattening the result. Gives an empty list if SDL has no opened gamepad for the
// source.
std::vector<Binding> pad_controller_default_bindings(std::uint64_t source) {
    const auto instance = static_cast<SDL_JoystickID>(input::source_device_id(source));
    SDL_Gamepad* pad = instance ? SDL_GetGamepadFromID(instance) : nullptr;
    if (!pad) return {};
    const auto table = pad_default_button_table(SDL_GetGamepadType(pad), SDL_GetGamepadProduct(pad));
    LegacyButtons buttons = legacy_default_buttons();
    // Buttons and table are matched by position, so the order of the legacy buttons has to stay in
    // step with the table columns.
    for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i].sdl_button = table[i];
    ControllerProfile temp;
    pad_convert_legacy_mapping(temp, buttons, legacy_default_axes(), false);
    std::vector<Binding> out;
    for (auto& [id, list] : temp.bindings) {
        // The id keys are lost here, so later grouping relies on the action set in each binding.
        out.insert(out.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    }
    const PadActionIds& ids = pad_action_ids();
    for (std::size_t i = 0; i < kExtensionCount; ++i) {
        Binding b;
        b.input.control = binding::GamepadButtonInput{kPadExtensions[i].sdl_button};
        b.action = ids.extension(i);
        out.push_back(std::move(b));
    }
    return out;
}

// Works out anew which gamepad each port holds. Ports tied to a controller choose first, then
// automatic ports share what is left; ports in another state end up empty. Safe to repeat: with
// the same devices and rules the outcome settles and the counter stays still.
void pad_assign_gamepads() {
    detail::Store& s = store();
    AssignScratch& sc = scratch();
    input::list_sources(sc.sources);
    sc.candidates.clear();
    for (const input::SourceIdentity& src : sc.sources) {
        if (src.kind == input::InputSourceKind::Gamepad && detail::cached_identity(src.id)) {
            sc.candidates.push_back(src.id);
        }
    }
    // Sorting makes the choice independent of the order in which sources are listed: a free port
    // takes the lowest id.
    std::sort(sc.candidates.begin(), sc.candidates.end());
    std::array<std::uint64_t, 4> next{};
    sc.used.clear();
    for (std::uint32_t port = 0; port < 4; ++port) {
        if (s.ports[port].state != PortController) continue;
        std::int32_t best = 0;
        std::uint64_t chosen = 0;
        for (std::uint64_t cand : sc.candidates) {
            const ControllerIdentity* id = detail::cached_identity(cand);
            // An adapter controller is scored as if it sat on the port being filled, because its
            // port follows from the assignment and is not a fixed trait. Others are scored with
            // their own port.
            const std::optional<std::int32_t> cand_port =
                id->on_adapter() ? std::optional<std::int32_t>(static_cast<std::int32_t>(port)) : id->port;
            const std::int32_t score = pad_identity_score_at(s.ports[port].device, *id, cand_port);
            if (is_used(sc.used, cand) || score <= 0) continue;
            // On equal scores the gamepad already held wins. With identical pads 5 and 9 and the
            // port holding 9, 5 is chosen first and 9 then replaces it, so the two do not swap
            // between runs.
            if (score > best || (score == best && cand == s.current[port])) {
                best = score;
                chosen = cand;
            }
        }
        if (chosen) {
            next[port] = chosen;
            sc.used.push_back(chosen);
        }
    }
    for (std::uint32_t port = 0; port < 4; ++port) {
        if (s.ports[port].state != PortAuto) continue;
        const std::uint64_t keep = s.current[port];
        std::uint64_t chosen = 0;
        // An automatic port keeps its gamepad while that is still connected and not taken by an
        // earlier port; otherwise it takes the first free one, or stays empty.
        if (keep && !is_used(sc.used, keep) &&
            std::find(sc.candidates.begin(), sc.candidates.end(), keep) != sc.candidates.end()) {
            chosen = keep;
        } else {
            for (std::uint64_t cand : sc.candidates) {
                if (!is_used(sc.used, cand)) {
                    chosen = cand;
                    break;
                }
            }
        }
        if (chosen) {
            next[port] = chosen;
            sc.used.push_back(chosen);
        }
    }
    // Counted only if the result differs. As this runs several times per frame, an unconditional
    // increase would make every cached binding set look stale.
    if (next != s.current) {
        s.current = next;
        ++s.changes;
    }
    for (std::uint64_t cand : sc.candidates) {
        std::int32_t index = -1;
        for (std::int32_t p = 0; p < 4; ++p) {
            if (next[static_cast<std::size_t>(p)] == cand) index = p;
        }
        SDL_Gamepad* pad = SDL_GetGamepadFromID(static_cast<SDL_JoystickID>(input::source_device_id(cand)));
        // The player index follows the port, with -1 for a gamepad that has none. It is written
        // only when it differs, to spare repeated calls to SDL.
        if (pad && SDL_GetGamepadPlayerIndex(pad) != index) SDL_SetGamepadPlayerIndex(pad, index);
    }
}

std::uint64_t pad_generation() {
    pad_ensure_loaded();
    pad_assign_gamepads();
    // Adding the action count makes newly registered actions show up as well, since bindings for
    // an unknown id are skipped until the action exists. The assignment runs first so that a
    // plugged or removed gamepad is already counted.
    return input::action_count() + store().changes;
}

// Appends the target's effective bindings, ready for use, to `out` without clearing it. Bindings
// for unregistered actions and those invalid for the target are left out.
void pad_collect_bindings(std::vector<Binding>& out, const ProfileTarget& target) {
    ControllerProfile* found = pad_find_profile(target);
    if (!found) return;
    const ProfileSettings settings = found->settings;
    BindingMap effective = pad_effective_bindings(target, *found);
    if (target.kind == TargetController && settings.emulateTriggers) {
        for (std::string_view prefix : {kPadPrefix, kClassicPrefix}) {
            for (int side = 0; side < 2; ++side) {
                const std::string digital = std::string(prefix) + (side == 0 ? "l" : "r");
                const std::string analog = std::string(prefix) + (side == 0 ? "trigger_l" : "trigger_r");
                auto dig = effective.find(digital);
                // A digital trigger action with a binding of its own is left alone. One that is
                // missing or has an empty list gets copies of the analog action's axis bindings,
                // with the side's threshold from the settings.
                if (dig != effective.end() && !dig->second.empty()) continue;
                auto an = effective.find(analog);
                if (an == effective.end()) continue;
                std::vector<Binding> copies;
                for (const Binding& b : an->second) {
                    if (!std::holds_alternative<binding::GamepadAxisInput>(b.input.control)) continue;
                    Binding copy = b;
                    copy.threshold = side == 0 ? settings.leftTriggerThreshold : settings.rightTriggerThreshold;
                    copies.push_back(std::move(copy));
                }
                if (!copies.empty()) {
                    auto& list = effective[digital];
                    list.insert(list.end(), copies.begin(), copies.end());
                }
            }
        }
    }
    const std::uint64_t gamepad = target.kind == TargetController ? target.value : 0;
    for (auto& [id, list] : effective) {
        const ActionId action = input::find_action(id);
        if (action == 0 || list.empty()) continue;
        for (Binding& b : list) {
            if (!pad_binding_input_valid(target, b)) continue;
            set_devices(b.input, gamepad);
            for (binding::HeldCondition& h : b.held) set_devices(h.input, gamepad);
            b.action = action;
            if (const auto* axis = std::get_if<binding::GamepadAxisInput>(&b.input.control)) {
                // Axes 0 and 1 take the left stick's dead zone, 2 and 3 the right one's, or 0 when
                // dead zones are off. Other axes, such as those of triggers, keep the value in the
                // binding.
                if (axis->axis == 0 || axis->axis == 1) {
                    b.dead_zone = settings.useDeadzones ? settings.leftStickDeadZone : 0.0f;
                } else if (axis->axis == 2 || axis->axis == 3) {
                    b.dead_zone = settings.useDeadzones ? settings.rightStickDeadZone : 0.0f;
                }
            }
            out.push_back(std::move(b));
        }
    }
}

std::shared_ptr<binding::BindingSet> pad_profile_binding_set(std::uint64_t source) {
    auto set = std::make_shared<binding::BindingSet>();
    pad_collect_bindings(set->bindings, ProfileTarget::controller(source));
    return set;
}

// Keyboard bindings of the port come first, followed by those of the gamepad it holds, if any.
std::shared_ptr<binding::BindingSet> pad_port_binding_set(std::uint32_t port) {
    auto set = std::make_shared<binding::BindingSet>();
    pad_collect_bindings(set->bindings, ProfileTarget::keyboard(port));
    if (const std::uint64_t source = pad_get_port_profile(port)) {
        pad_collect_bindings(set->bindings, ProfileTarget::controller(source));
    }
    return set;
}

// Null means the source is no gamepad with a record in the input layer; a known gamepad without
// bindings gives an empty set.
std::shared_ptr<binding::BindingSet> pad_gamepad_bindings(std::uint64_t source) {
    const auto instance = static_cast<SDL_JoystickID>(input::source_device_id(source));
    if (instance == 0 || !input::gamepad::record(instance)) return nullptr;
    return pad_profile_binding_set(source);
}

} // namespace vantor::pad
