/*
 * Turns keyboard, gamepad and touch input into navigation commands and sends them to RmlUi
 * elements as navcommand and navaxis events. handle_ui_event picks a handler by source kind; keys
 * and pads pass through a NavState, which matches the event against its bindings and compares the
 * commands now held with those held before. A newly held command is dispatched and entered in the
 * shared repeat map, from which nav_frame repeats it. The state sits in one Module;
 * start_nav_input adds the layer that delivers the events, and nav_frame expects to be called
 * every frame.
 */
#include "framework/ui/nav_input.h"

#include "console/input/action_map.h"
#include "console/input/router.h"
#include "console/pad/pad.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/platform.h"
#include "framework/ui/document.h"
#include "framework/ui/document_stack.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace nimbrel::ui {

namespace in = vantor::input;
namespace bd = vantor::binding;
using in::ActionId;

namespace {
// An axis starts a command at about 0.50 and keeps it down to about 0.37, so a stick resting near
// the threshold does not fire again and again.
constexpr float kPress = 16384.0f / 32767.0f;
constexpr float kHold = 12000.0f / 32767.0f;
constexpr float kDigital = 0.5f;
constexpr float kDeadZone = 0.12f;
constexpr double kFirstRepeat = 0.32;

double sdl_seconds() { return double(SDL_GetTicksNS()) / 1e9; }

// One reason why a command is held: the state, action and axis direction behind it. Up on a button
// and up on the stick are two keys with the same command, so letting go of one does not end the
// other.
struct HeldKey {
    int32_t command = 0;
    uint64_t state = 0;
    ActionId action = 0;
    int sign = 0;
    bool operator<(const HeldKey& o) const {
        return std::tie(command, state, action, sign) < std::tie(o.command, o.state, o.action, o.sign);
    }
    bool operator==(const HeldKey&) const = default;
};

// Exists only while at least one source holds the command. The times are seconds of nav_now and
// belong to the command as a whole, not to a source.
struct RepeatEntry {
    std::set<HeldKey> sources;
    double pressed_at = 0, next_at = 0;
};

ActionId action(std::string_view id) { return in::find_action(id); }

// Pad actions read on every event, looked up once.
struct PadActions {
    ActionId r = 0, trigger_r = 0, start = 0, left_x = 0, left_y = 0;
};
const PadActions& pad_actions() {
    static PadActions ids;
    if (!ids.r) {
        vantor::pad::pad_action_ids();
        ids = {action("vantor.pad.r"), action("vantor.pad.trigger_r"), action("vantor.pad.start"),
               action("vantor.pad.left_x"), action("vantor.pad.left_y")};
    }
    return ids;
}

ActionId ui_action(const char* id) {
    ActionId a = in::find_action(id);
    return a ? a : in::register_action({id, in::ActionKind::button, ""});
}

struct Module;
Module& nav();

// Input state of one port, of one gamepad outside the ports, or of the keyboard. held is the set
// of commands found by the last process call; id keeps equal actions of two states apart in the
// repeat map.
struct NavState {
    uint64_t id;
    std::shared_ptr<const bd::BindingSet> bindings;
    in::ActionMap actions;
    std::vector<NavBinding> table;
    std::set<HeldKey> held;
    bool combo_active = false;

    NavState();
    void release();
    void set_bindings(std::shared_ptr<const bd::BindingSet> set);
    void process(bool dispatch);
    float value(ActionId a) const { return a ? actions.value(a) : 0.0f; }
    bool in_table(ActionId a) const {
        for (const NavBinding& b : table)
            if (b.action == a) return true;
        return false;
    }
    // Whether one of the changed actions is a navigation action of this state or one it holds.
    bool uses(const std::vector<in::ActionChange>& changes) const {
        for (const in::ActionChange& c : changes) {
            if (in_table(c.action)) return true;
            for (const HeldKey& k : held)
                if (k.action == c.action) return true;
        }
        return false;
    }
};

struct Finger {
    uint64_t id = 0;
    float x = 0, y = 0;
    bool used = false;
};
struct TouchGesture {
    Finger fingers[3];
    int count = 0;
    double start_time = 0;
    bool triggered = false, disqualified = false;
    bool moved_too_far = false;
};

std::shared_ptr<const bd::BindingSet> pad_port(uint32_t port) { return vantor::pad::pad_port_bindings(port); }
std::shared_ptr<const bd::BindingSet> pad_gamepad(uint64_t source) { return vantor::pad::pad_gamepad_bindings(source); }

// ports holds one state per pad port and devices those gamepads that no port covers, keyed by
// source id. repeats is shared by all states and keyed by command.
struct Module {
    double (*clock)() = &sdl_seconds;
    NavBindingSource source{&pad_port, &pad_gamepad};
    uint64_t layer = 0;
    uint64_t next_state_id = 1;
    std::unique_ptr<NavState> ports[4];
    std::map<uint64_t, std::unique_ptr<NavState>> devices;
    std::unique_ptr<NavState> keyboard;
    std::map<int32_t, RepeatEntry> repeats;
    TouchGesture touch;
    NavOptions options;
    float stick_x = 0, stick_y = 0;
    double last_frame = 0;
    bool has_last_frame = false;
    double input_read_at = 0;
    bool reads_reported = false;
    in::ActionMatch match; // reused between events
};
Module& nav() {
    static Module m;
    return m;
}

// Tolerates keys that were never entered, since process also holds keys it did not dispatch.
// Erasing the entry with its last source is what stops the repeat.
void drop_source(const HeldKey& key) {
    auto& repeats = nav().repeats;
    auto it = repeats.find(key.command);
    if (it == repeats.end()) return;
    it->second.sources.erase(key);
    if (it->second.sources.empty()) repeats.erase(it);
}

NavState::NavState() : id(nav().next_state_id++) {}

void NavState::release() {
    for (const HeldKey& key : held) drop_source(key);
    held.clear();
    combo_active = false;
}

// set is taken by value because set_nav_options passes the state's own bindings back in. Release
// comes first, so that commands held under the old bindings stop repeating now and not at the next
// event.
void NavState::set_bindings(std::shared_ptr<const bd::BindingSet> set) {
    release();
    bindings = std::move(set);
    table = nav_action_table(bindings.get());
    if (!bindings || bindings->bindings.empty()) {
        actions.rebind(bindings);
        return;
    }
    // The extra shoulder bindings go into a copy. bindings keeps the original pointer, which
    // refresh_port_bindings compares to see whether the set has changed.
    auto extended = std::make_shared<bd::BindingSet>(*bindings);
    std::set<uint64_t> pads;
    for (const bd::Binding& b : bindings->bindings)
        if (std::holds_alternative<bd::GamepadButtonInput>(b.input.control) ||
            std::holds_alternative<bd::GamepadAxisInput>(b.input.control))
            pads.insert(b.input.device);
    const std::pair<int32_t, ActionId> shoulders[] = {{9, ui_action("nimbrel.ui.previous")},
                                                      {10, ui_action("nimbrel.ui.next")}};
    for (uint64_t device : pads)
        for (auto [button, ui] : shoulders) {
            bool taken = false;
            for (const bd::Binding& b : bindings->bindings)
                if (b.input.device == device && std::holds_alternative<bd::GamepadButtonInput>(b.input.control) &&
                    std::get<bd::GamepadButtonInput>(b.input.control).button == button && in_table(b.action))
                    taken = true;
            if (!taken) {
                bd::Binding shoulder;
                shoulder.input = {device, bd::GamepadButtonInput{button}};
                shoulder.action = ui;
                extended->bindings.push_back(shoulder);
            }
        }
    actions.rebind(std::move(extended));
}

void NavState::process(bool dispatch) {
    Module& m = nav();
    std::set<HeldKey> pressed;
    const PadActions& ids = pad_actions();
    const ActionId r = ids.r, trigger_r = ids.trigger_r, start = ids.start;
    if (m.options.r_start_menu) {
        const bool r_held = value(r) >= kDigital || value(trigger_r) >= kPress;
        // Once r and start are held together, the combo lasts until both are released. Until then
        // r and trigger_r are skipped below, so that letting go of start first does not send
        // NavNext.
        if (r_held && value(start) >= kDigital) {
            combo_active = true;
            pressed.insert({NavMenu, id, start, 0});
        } else if (!r_held && value(start) < kDigital) {
            combo_active = false;
        }
    }
    for (const NavBinding& row : table) {
        if (combo_active && (row.action == r || row.action == trigger_r)) continue;
        const float v = value(row.action);
        if (in::action_kind(row.action) == in::ActionKind::axis) {
            auto check = [&](int32_t command, float value, int sign) {
                if (!command) return;
                const HeldKey key{command, id, row.action, sign};
                // A value of 0.45 keeps a held command but does not start one. The negative side
                // arrives with its sign flipped, so one comparison serves both.
                if (held.count(key) ? value > kHold : value >= kPress) pressed.insert(key);
            };
            check(row.positive, v, +1);
            check(row.negative, -v, -1);
        } else if (v >= kDigital) {
            pressed.insert({row.positive, id, row.action, 0});
        }
    }
    // Releases are handled even without dispatch, so that a repeat ends with its button.
    for (const HeldKey& key : held)
        if (!pressed.count(key)) drop_source(key);
    if (dispatch) {
        for (const HeldKey& key : pressed) {
            if (held.count(key)) continue;
            // The skipped key still lands in held: a button pressed while no document is visible
            // stays silent when one opens, until it is released and pressed again.
            if (!any_document_visible() && key.command != NavMenu) continue;
            RepeatEntry& entry = m.repeats[key.command];
            // Only the first source of a command dispatches it; a second one joins the entry and
            // merely keeps the repeat alive. The times are set before dispatching, because a
            // handler may change the map and entry must not be used after that.
            if (entry.sources.insert(key).second && entry.sources.size() == 1) {
                const double now = nav_now();
                entry.pressed_at = now;
                entry.next_at = now + kFirstRepeat;
                dispatch_nav_command(NavCommand(key.command));
            }
        }
    }
    held = std::move(pressed);
}

// Calls fn for the port states in port order, the per-device states in id order, then the keyboard
// state.
template <typename Fn>
void for_each_state(Fn&& fn) {
    Module& m = nav();
    for (auto& p : m.ports)
        if (p) fn(*p);
    for (auto& [source, state] : m.devices) fn(*state);
    if (m.keyboard) fn(*m.keyboard);
}

float dead_zoned(float v) {
    const float a = std::fabs(v);
    if (a <= kDeadZone) return 0;
    // Rescales the rest so that the output starts at 0 just past the dead zone: 0.56 gives (0.56 -
    // 0.12) / 0.88 = 0.5, and 1 stays 1.
    return std::copysign((a - kDeadZone) / (1.0f - kDeadZone), v);
}

void send_axis(float x, float y, float dt) {
    Rml::Context* context = vantor::rmlui::get_context();
    Rml::Element* focused = context ? context->GetFocusElement() : nullptr;
    if (!focused) return;
    Rml::Dictionary parameters;
    parameters["x"] = x;
    parameters["y"] = y;
    parameters["dt"] = dt;
    focused->DispatchEvent("navaxis", parameters, true, true);
}

// Follows the stick pushed furthest among all states, the first one winning a tie, and sends an
// event only on change. With no document visible the stick counts as centred, so a motion under
// way is ended by a zero event to the focused element, if there is one.
void stick_check() {
    Module& m = nav();
    float x = 0, y = 0, best = 0;
    if (any_document_visible()) {
        const ActionId ax = pad_actions().left_x, ay = pad_actions().left_y;
        for_each_state([&](NavState& s) {
            // y is flipped: the action is positive upwards, where it maps to NavUp, and the event
            // positive downwards.
            const float sx = dead_zoned(s.value(ax)), sy = -dead_zoned(s.value(ay));
            const float size = std::max(std::fabs(sx), std::fabs(sy));
            if (size > best) {
                best = size;
                x = sx;
                y = sy;
            }
        });
    }
    if (x != m.stick_x || y != m.stick_y) {
        m.stick_x = x;
        m.stick_y = y;
        send_axis(x, y, 0);
    }
}

void refresh_port_bindings() {
    Module& m = nav();
    for (uint32_t port = 0; port < 4; ++port) {
        if (!m.ports[port]) m.ports[port] = std::make_unique<NavState>();
        auto set = m.source.port(port);
        // The sets are compared by pointer, so an unchanged one leaves held commands alone, while
        // a new one releases them.
        if (set != m.ports[port]->bindings) m.ports[port]->set_bindings(std::move(set));
    }
    for (auto it = m.devices.begin(); it != m.devices.end();) {
        bool covered = false;
        for (auto& p : m.ports)
            if (p->bindings && p->bindings->matches(it->first)) covered = true;
        // Once a port covers the gamepad, its own state gets no more events. It is released and
        // removed so that its last values do not linger in stick_check and the repeat map.
        if (covered) {
            it->second->release();
            it = m.devices.erase(it);
        } else {
            ++it;
        }
    }
}

void reset_touch() { nav().touch = TouchGesture{}; }

Rml::Vector2f context_position(float x, float y) {
    Rml::Context* context = vantor::rmlui::get_context();
    const VantorWindowSize size = vantor::rmlui::layer_window_size();
    // Without a context or with an empty window the point is returned unscaled, which also avoids
    // dividing by zero. Otherwise 640 in a 1280 wide window becomes 960 in a 1920 wide context.
    if (!context || size.width == 0 || size.height == 0) return {x, y};
    const Rml::Vector2i dims = context->GetDimensions();
    return {x * float(dims.x) / float(size.width), y * float(dims.y) / float(size.height)};
}

// The three-finger tap; true when the event was consumed (the menu command was sent).
bool tap_gesture(const in::PointerEvent& p) {
    Module& m = nav();
    TouchGesture& g = m.touch;
    const double now = nav_now();
    Finger* slot = nullptr;
    for (Finger& f : g.fingers)
        if (f.used && f.id == p.pointer_id) slot = &f;
    const Rml::Vector2f at = context_position(p.x, p.y);
    switch (p.action) {
    case in::Down: {
        if (g.count == 0) {
            reset_touch();
            g.start_time = now;
        }
        Finger* free = nullptr;
        for (Finger& f : g.fingers)
            if (!f.used && !free) free = &f;
        // A finger that lands after the third, even if another has lifted by then, and a pointer
        // that is already down are not tracked. They spoil the gesture until the tracked fingers
        // have lifted.
        if (g.triggered || slot || !free) {
            g.disqualified = true;
            return false;
        }
        *free = {p.pointer_id, at.x, at.y, true};
        ++g.count;
        if (g.count == 3) g.triggered = true;
        // All three fingers must land within 0.18 s of the first: landings at 0, 0.05 and 0.12
        // pass, a third at 0.2 does not.
        g.disqualified = g.disqualified || now - g.start_time > 0.18;
        return false;
    }
    case in::Motion: {
        if (!slot) return false;
        Rml::Context* context = vantor::rmlui::get_context();
        // The limit is 12 dp but never under 12 context pixels: at a ratio of 2 it is 24.
        const float ratio = context ? std::max(1.0f, context->GetDensityIndependentPixelRatio()) : 1.0f;
        if (std::hypot(at.x - slot->x, at.y - slot->y) > 12.0f * ratio) {
            g.disqualified = true;
            g.moved_too_far = true;
        }
        return false;
    }
    case in::Up: {
        if (!slot) return false;
        Rml::Context* context = vantor::rmlui::get_context();
        const float ratio = context ? std::max(1.0f, context->GetDensityIndependentPixelRatio()) : 1.0f;
        if (!g.triggered || std::hypot(at.x - slot->x, at.y - slot->y) > 12.0f * ratio) g.disqualified = true;
        *slot = Finger{};
        --g.count;
        if (g.count > 0) return false;
        // The whole tap, from the first landing to the last lift, may take 0.55 s. The gesture is
        // reset before dispatching, so that handlers find no fingers left over.
        const bool fire = g.triggered && !g.disqualified && now - g.start_time <= 0.55;
        reset_touch();
        if (fire) dispatch_nav_command(NavMenu);
        return fire;
    }
    default: reset_touch(); return false;
    }
}

void route_to_rml(const in::Event& event) { vantor::rmlui::handle_input_event(event); }

// Every state whose bindings match the source consumes the event; the keyboard state last.
bool keyboard_handling(const in::Event& event) {
    Module& m = nav();
    const bool text = is_text_input();
    const uint8_t kind = event.kind();
    if (kind == in::KindText || kind == in::KindTextEditing) {
        if (!text) return false;
        route_to_rml(event);
        return true;
    }
    if (kind != in::KindKey) return false;
    const bool taken = m.options.keyboard_taken != nullptr && m.options.keyboard_taken();
    bool port_used = false;
    for (auto& port : m.ports) {
        if (!port || !port->bindings || !port->bindings->matches(event.source.id)) continue;
        port->actions.match_event(event, m.match);
        if (port->uses(m.match.changes)) port_used = true;
        // With a text field focused or the keyboard taken, the state is still brought up to date
        // but sends nothing; otherwise keys released meanwhile would still seem held.
        port->process(!text && !taken);
    }
    bool keyboard_used = false;
    if (m.keyboard) {
        m.keyboard->actions.match_event(event, m.match);
        keyboard_used = m.keyboard->uses(m.match.changes);
        m.keyboard->process(!text && !port_used);
    }
    // Keys that drive no navigation go to RmlUi; while a text field has the focus, they all do.
    // The return value claims keys only in that second case, and handle_ui_event adds visible
    // documents to it.
    if (text || (!port_used && !keyboard_used)) route_to_rml(event);
    return text;
}

bool pointer_handling(const in::Event& event) {
    const vantor::rmlui::InputResult result = vantor::rmlui::handle_input_event(event);
    switch (event.kind()) {
    case in::KindPointer: {
        const auto& p = std::get<in::PointerEvent>(event.payload);
        if (event.source.kind == in::InputSourceKind::Touch && nav().options.three_finger_menu && tap_gesture(p))
            return true;
        return p.action == in::Down && owns_element(result.pressed);
    }
    case in::KindWheel: return result.consumed;
    default: return false;
    }
}

void gamepad_handling(const in::Event& event) {
    Module& m = nav();
    bool matched = false;
    for (auto& port : m.ports) {
        if (!port || !port->bindings || !port->bindings->matches(event.source.id)) continue;
        matched = true;
        port->actions.match_event(event, m.match);
        port->process(true);
    }
    // Stopping here keeps a gamepad on a port from also getting a device state, which would
    // process each press twice.
    if (matched) return;
    auto it = m.devices.find(event.source.id);
    if (it == m.devices.end()) {
        // The state is made on the gamepad's first event. Without bindings the event is ignored,
        // and the next one tries the lookup again.
        auto set = m.source.gamepad(event.source.id);
        if (!set) return;
        auto state = std::make_unique<NavState>();
        state->set_bindings(std::move(set));
        it = m.devices.emplace(event.source.id, std::move(state)).first;
    }
    it->second->actions.match_event(event, m.match);
    it->second->process(true);
}

void drop_device(uint64_t source) {
    auto it = nav().devices.find(source);
    if (it == nav().devices.end()) return;
    it->second->release();
    nav().devices.erase(it);
}

void reset_handling(const in::Event& event) {
    route_to_rml(event);
    for_each_state([&](NavState& s) {
        if (s.bindings && s.bindings->matches(event.source.id)) {
            s.actions.match_event(event, nav().match);
            s.process(false);
        }
    });
    if (event.source.kind == in::InputSourceKind::Touch) reset_touch();
}

int32_t handle_ui_event(const in::Event* event, void*) {
    if (!vantor::rmlui::get_context()) return 0;
    const uint8_t kind = event->kind();
    if (kind == in::KindSourceStatus) {
        const uint32_t status = std::get<in::SourceStatusEvent>(event->payload).status;
        refresh_port_bindings();
        if (status == in::Removed) {
            reset_handling(*event);
            drop_device(event->source.id);
        }
        Rml::Element* root = vantor::rmlui::get_context()->GetRootElement();
        if (event->source.kind == in::InputSourceKind::Gamepad && root) {
            Rml::Dictionary parameters;
            parameters["type"] = std::string(status == in::Added     ? "connected"
                                             : status == in::Removed ? "disconnected"
                                                                     : "remapped");
            parameters["source"] = int64_t(event->source.id);
            root->DispatchEvent("controllerchange", parameters, true, true);
        }
        stick_check();
        return 0;
    }
    if (kind == in::KindReset) {
        reset_handling(*event);
        stick_check();
        return 0;
    }
    // Visibility is taken before and after handling: the press that closes the last document and
    // the one that opens the first are both consumed.
    const bool visible_before = any_document_visible();
    bool consumed = false;
    switch (event->source.kind) {
    case in::InputSourceKind::Keyboard: consumed = keyboard_handling(*event); break;
    case in::InputSourceKind::Mouse:
    case in::InputSourceKind::Touch: consumed = pointer_handling(*event); break;
    case in::InputSourceKind::Gamepad: gamepad_handling(*event); break;
    default: break;
    }
    stick_check();
    return consumed || visible_before || any_document_visible();
}

// A visible document blocks every source. With none visible only the keyboard is blocked, and only
// while a text field has the focus.
bool ui_blocks_source(const in::SourceIdentity* source, void*) {
    if (!vantor::rmlui::get_context()) return false;
    return any_document_visible() || (source->kind == in::InputSourceKind::Keyboard && is_text_input());
}
} // namespace

NavActions nav_actions() {
    return {ui_action("nimbrel.ui.next"), ui_action("nimbrel.ui.previous"), ui_action("nimbrel.ui.menu")};
}

// Most keys are bound to pad actions, so the same command table serves keyboard and gamepads; only
// previous, next and menu use actions of the interface itself.
std::shared_ptr<const bd::BindingSet> default_ui_keys() {
    vantor::pad::pad_action_ids();
    const NavActions ui = nav_actions();
    const std::pair<int32_t, ActionId> keys[] = {
        {82, action("vantor.pad.up")},
        {81, action("vantor.pad.down")},
        {80, action("vantor.pad.left")},
        {79, action("vantor.pad.right")},
        {40, action("vantor.pad.a")},
        {88, action("vantor.pad.a")},
        {41, action("vantor.pad.b")},
        {75, ui.previous},
        {78, ui.next},
        {58, ui.menu},
    };
    auto set = std::make_shared<bd::BindingSet>();
    const uint64_t keyboard = in::keyboard_source().id;
    for (auto [scancode, a] : keys) {
        bd::Binding b;
        b.input = {keyboard, bd::KeyInput{scancode}};
        b.action = a;
        set->bindings.push_back(b);
    }
    return set;
}

// Each row gives an action and the commands for its positive and negative side. Only the two stick
// axes fill in the negative one: left_y at 0.6 means NavUp, at -0.6 NavDown.
std::vector<NavBinding> nav_action_table(const bd::BindingSet* bindings) {
    vantor::pad::pad_action_ids();
    const NavActions ui = nav_actions();
    std::vector<NavBinding> table = {
        {action("vantor.pad.up"), NavUp, NavNone},
        {action("vantor.pad.down"), NavDown, NavNone},
        {action("vantor.pad.left"), NavLeft, NavNone},
        {action("vantor.pad.right"), NavRight, NavNone},
        {action("vantor.pad.left_x"), NavRight, NavLeft},
        {action("vantor.pad.left_y"), NavUp, NavDown},
        {action("vantor.pad.a"), NavActivate, NavNone},
        {action("vantor.pad.b"), NavBack, NavNone},
        {action("vantor.pad.l"), NavPrevious, NavNone},
        {action("vantor.pad.trigger_l"), NavPrevious, NavNone},
        {ui.previous, NavPrevious, NavNone},
        {action("vantor.pad.r"), NavNext, NavNone},
        {action("vantor.pad.trigger_r"), NavNext, NavNone},
        {ui.next, NavNext, NavNone},
        {ui.menu, NavMenu, NavNone},
    };
    const ActionId menu = nav().options.menu_action;
    if (menu) table.push_back({menu, NavMenu, NavNone});
    bool menu_on_pad = false;
    if (menu && bindings)
        for (const bd::Binding& b : bindings->bindings)
            if (b.action == menu && (std::holds_alternative<bd::GamepadButtonInput>(b.input.control) ||
                                     std::holds_alternative<bd::GamepadAxisInput>(b.input.control)))
                menu_on_pad = true;
    // vantor.pad.ext.back opens the menu only as a fallback: it drops out once the menu action is
    // bound to a gamepad button or axis. A keyboard binding does not count.
    if (!menu_on_pad) table.push_back({action("vantor.pad.ext.back"), NavMenu, NavNone});
    return table;
}

void set_nav_binding_source(const NavBindingSource& source) {
    nav().source.port = source.port ? source.port : &pad_port;
    nav().source.gamepad = source.gamepad ? source.gamepad : &pad_gamepad;
}

void set_nav_clock(double (*clock)()) { nav().clock = clock ? clock : &sdl_seconds; }
double nav_now() { return nav().clock(); }

void start_nav_input() {
    Module& m = nav();
    if (m.layer) return;
    in::LayerDesc desc;
    desc.name = "nimbrel.ui";
    desc.priority = 100;
    desc.on_event = &handle_ui_event;
    desc.blocks_source = &ui_blocks_source;
    m.layer = in::add_layer(&desc);
    vantor::rmlui::set_input_layer(m.layer);
    if (!m.keyboard) m.keyboard = std::make_unique<NavState>();
    m.keyboard->set_bindings(default_ui_keys());
    refresh_port_bindings();
}

void stop_nav_input() {
    Module& m = nav();
    vantor::rmlui::set_input_layer(0);
    if (m.layer) in::remove_layer(m.layer);
    m.layer = 0;
    // Until reads are reported again, nav_frame measures repeats against the clock alone.
    m.reads_reported = false;
    reset_nav_input();
}

void reset_nav_input() {
    Module& m = nav();
    // The repeat map is emptied as a whole, so held can be cleared without drop_source. Port and
    // keyboard states keep their bindings, while device states are removed and made anew on their
    // next event.
    m.repeats.clear();
    for (auto& p : m.ports)
        if (p) {
            p->held.clear();
            p->combo_active = false;
            p->actions.reset();
        }
    if (m.keyboard) {
        m.keyboard->held.clear();
        m.keyboard->combo_active = false;
        m.keyboard->actions.reset();
    }
    m.devices.clear();
    m.stick_x = m.stick_y = 0;
    reset_touch();
}

void set_nav_options(const NavOptions& options) {
    Module& m = nav();
    m.options = options;
    // nav_action_table reads the menu action from the options, so each table is rebuilt after the
    // assignment. This also releases held commands.
    for_each_state([](NavState& s) { s.set_bindings(s.bindings); });
}

void nav_frame() {
    Module& m = nav();
    if (!vantor::rmlui::get_context()) {
        reset_nav_input();
        m.has_last_frame = false;
        return;
    }
    refresh_port_bindings();
    const double now = nav_now();
    // The first frame gets 0, and a stall counts as at most 0.05 s, so a long pause does not make
    // stick motion jump.
    const double dt = m.has_last_frame ? std::clamp(now - m.last_frame, 0.0, 0.05) : 0.0;
    m.last_frame = now;
    m.has_last_frame = true;
    // A repeat is due only once input read at or after its time shows the command still held.
    const double seen = m.reads_reported ? std::min(now, m.input_read_at) : now;
    // At most nine commands; copied first since dispatching may change the map.
    int32_t commands[9];
    size_t count = 0;
    for (auto& [command, entry] : m.repeats)
        if (count < std::size(commands)) commands[count++] = command;
    for (size_t i = 0; i < count; ++i) {
        const int32_t command = commands[i];
        auto it = m.repeats.find(command);
        // The entry is looked up again because an earlier dispatch may have removed it. Due at
        // 1.00 with input last read at 0.99, a repeat waits even if now is 1.02.
        if (it == m.repeats.end() || !nav_repeats(command) || seen < it->second.next_at) continue;
        // The gap shrinks with the hold: 0.12 - 0.32 * 0.075 = 0.096 s after a first repeat at
        // 0.32 s, and 0.045 s from one second on. It counts from now, so a late frame gives one
        // repeat and no burst.
        it->second.next_at = now + 0.12 - std::min(std::max(now - it->second.pressed_at, 0.0), 1.0) * 0.075;
        dispatch_nav_command(NavCommand(command));
    }
    stick_check();
    // A stick held still gives stick_check no change to report, so its position is sent each frame
    // with the elapsed time.
    if (m.stick_x != 0 || m.stick_y != 0) send_axis(m.stick_x, m.stick_y, float(dt));
}

void note_input_read() {
    Module& m = nav();
    m.input_read_at = nav_now();
    m.reads_reported = true;
}

double input_read_at() { return nav().reads_reported ? nav().input_read_at : -1.0; }

void dispatch_nav_command(NavCommand command) {
    Rml::Context* context = vantor::rmlui::get_context();
    if (!context) return;
    Rml::Element* target = nullptr;
    // The menu command goes to the top document itself, so it works with nothing focused; the
    // others are dropped when no element has the focus.
    if (command == NavMenu) {
        Document* top = top_document();
        target = top ? top->element() : nullptr;
    } else {
        // Ends pointer hover, so that a hovered element does not stay highlighted next to the
        // focused one.
        context->ProcessMouseLeave();
        target = context->GetFocusElement();
    }
    if (!target) return;
    Rml::Dictionary parameters;
    parameters["command"] = int(command);
    target->DispatchEvent("navcommand", parameters, true, true);
}

bool is_text_input() {
    Rml::Context* context = vantor::rmlui::get_context();
    Rml::Element* focused = context ? context->GetFocusElement() : nullptr;
    if (!focused) return false;
    if (focused->GetTagName() == "textarea") return true;
    if (focused->GetTagName() != "input") return false;
    // A missing type counts as text, as in HTML; an input such as a range or checkbox takes no
    // typing and leaves the keys to navigation.
    const std::string type = focused->GetAttribute<std::string>("type", "text");
    return type == "text" || type == "password" || type == "number";
}

} // namespace nimbrel::ui
