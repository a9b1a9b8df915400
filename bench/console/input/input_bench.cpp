// Cost per event of the SDL input path through a realistic layer set.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "console/input/action_map.h"
#include "console/input/gamepad.h"
#include "console/input/router.h"
#include "console/input/sdl_backend.h"

#include "support/alloc_counter.h"

namespace {

using namespace vantor::input;

// An event layer that offers each event to its action maps in order. The router gets only a
// function pointer and the address of the object, so a MapLayer must stay alive and in place for
// as long as its layer is registered.
struct MapLayer {
    std::vector<ActionMap> maps;
    ActionMatch match;
    std::int32_t result = 0;
    static std::int32_t on_event(const Event* e, void* user) {
        auto* self = static_cast<MapLayer*>(user);
        for (ActionMap& map : self->maps) {
            const auto& set = map.bindings();
            // A map whose bindings do not match the event's source is skipped before the costlier
            // match, but kinds from KindReset upward go to the map whatever their source. A map
            // without a binding set is not filtered here.
            if (set && !set->matches(e->source.id) && e->kind() < KindReset) continue;
            map.match_event(*e, self->match);
        }
        return self->result;
    }
};

std::int32_t pass(const Event*, void*) { return 0; }

// Builds 20 bindings: eight buttons, each bound once on the pad and once on the keyboard, and four
// full-range pad axes. Passing the same id twice, as the UI layer does, puts them all on that one
// source.
std::shared_ptr<vantor::binding::BindingSet> pad_bindings(std::uint64_t pad, std::uint64_t keyboard) {
    auto set = std::make_shared<vantor::binding::BindingSet>();
    const char* buttons[] = {"vantor.pad.a",     "vantor.pad.b", "vantor.pad.x", "vantor.pad.y",
                             "vantor.pad.start", "vantor.pad.l", "vantor.pad.r", "vantor.pad.z"};
    for (int i = 0; i < 8; ++i) {
        vantor::binding::Binding b;
        b.input = {pad, vantor::binding::GamepadButtonInput{i}};
        b.action = register_action({buttons[i], ActionKind::button, ""});
        set->bindings.push_back(b);
        // Only the input changes; the action from the first push stays, so pad button i and
        // scancode 4 + i drive the same action. The scancodes run from 4 to 11, the same range the
        // scripted key events use.
        b.input = {keyboard, vantor::binding::KeyInput{4 + i}};
        set->bindings.push_back(b);
    }
    const char* axes[] = {"vantor.pad.left_x", "vantor.pad.left_y", "vantor.pad.right_x", "vantor.pad.right_y"};
    for (int a = 0; a < 4; ++a) {
        vantor::binding::Binding b;
        b.input = {pad, vantor::binding::GamepadAxisInput{a, vantor::binding::AxisDirection::full}};
        b.action = register_action({axes[a], ActionKind::axis, ""});
        b.dead_zone = 0.1f;
        set->bindings.push_back(b);
    }
    return set;
}

void BM_MixedEvents(benchmark::State& state) {
    // Lets SDL deliver joystick events while no window of the program has focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_Init(SDL_INIT_VIDEO);
    gamepad::init();
    reset_router();
    std::vector<SDL_JoystickID> pads;
    static const SDL_VirtualJoystickSensorDesc sensors[] = {{SDL_SENSOR_GYRO, 500.0f}, {SDL_SENSOR_ACCEL, 500.0f}};
    for (int i = 0; i < 4; ++i) {
        SDL_VirtualJoystickDesc desc;
        // Clears the descriptor and sets its version field, so it has to come before the other
        // fields are filled in.
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = 6;
        desc.nbuttons = 26;
        desc.nsensors = 2;
        desc.sensors = sensors;
        pads.push_back(SDL_AttachVirtualJoystick(&desc));
    }
    // Drains the events queued by attaching the pads, before find_gamepad_source is asked for them
    // below.
    SDL_Event e;
    while (SDL_PollEvent(&e)) sdl::pump_event(e);
    sdl::pump_finish();

    // Layers as the program stacks them; the UI and pad layers read action maps.
    LayerDesc desc;
    desc.on_event = &pass;
    const std::pair<const char*, int> plain[] = {{"vantor.imgui", 200},
                                                 {"hmts.touch-controls", 102},
                                                 {"hmts.menu", 101},
                                                 {"hmts.game-editor", 50},
                                                 {"vantor.input.block", 1}};
    for (const auto& [name, priority] : plain) {
        desc.name = name;
        desc.priority = priority;
        add_layer(&desc);
    }
    const std::uint64_t kb = keyboard_source().id;
    MapLayer ui;
    ui.maps.emplace_back(pad_bindings(kb, kb));
    MapLayer pad_layer;
    for (SDL_JoystickID id : pads) {
        // Each pad has its own map, but all four also bind the keyboard, so one key event concerns
        // every map of this layer.
        pad_layer.maps.emplace_back(pad_bindings(find_gamepad_source(static_cast<std::int32_t>(id)), kb));
    }
    desc.name = "nimbrel.ui";
    desc.priority = 100;
    // desc is reused, so this callback also serves the pad layer registered next; only the name,
    // priority and user pointer change there.
    desc.on_event = &MapLayer::on_event;
    desc.user_data = &ui;
    add_layer(&desc);
    desc.name = "vantor.pad";
    desc.priority = 0;
    desc.user_data = &pad_layer;
    add_layer(&desc);

    // 100,000 mixed events: sensor flood from the four pads, mouse motion, keys, a little text.
    std::vector<SDL_Event> script;
    for (int i = 0; i < 100000; ++i) {
        SDL_Event ev{};
        ev.common.timestamp = 1;
        // Every run of 20 events holds 12 sensor updates, 5 mouse motions, 2 keys and 1 text
        // input: 60, 25, 10 and 5 percent.
        const int r = i % 20;
        if (r < 12) {
            ev.type = SDL_EVENT_GAMEPAD_SENSOR_UPDATE;
            ev.gsensor.which = pads[static_cast<std::size_t>(i) % 4];
            ev.gsensor.sensor = 1 + (i % 2);
            ev.gsensor.data[0] = static_cast<float>(i % 7);
        } else if (r < 17) {
            ev.type = SDL_EVENT_MOUSE_MOTION;
            ev.motion.x = static_cast<float>(i % 640);
            ev.motion.xrel = 1;
        } else if (r < 19) {
            // The direction flips every 20 events and the key advances every 40. Events 17 and 18
            // press scancode 4, 37 and 38 release it, and 57 presses scancode 5. The script ends
            // with its keys released, so each replay starts from the same key state.
            ev.type = (i / 20) % 2 ? SDL_EVENT_KEY_UP : SDL_EVENT_KEY_DOWN;
            ev.key.scancode = static_cast<SDL_Scancode>(4 + (i / 40) % 8);
            ev.key.down = ev.type == SDL_EVENT_KEY_DOWN;
        } else {
            ev.type = SDL_EVENT_TEXT_INPUT;
            // The event stores only the pointer; a string literal outlives every copy in the
            // script.
            ev.text.text = "a";
        }
        script.push_back(ev);
    }
    std::uint64_t non_text_allocs = 0;
    std::uint64_t text_allocs = 0;
    std::uint64_t events = 0;
    // Warm up containers once.
    for (const SDL_Event& ev : script) sdl::translate_event(ev);
    for (auto _ : state) {
        for (const SDL_Event& ev : script) {
            const std::uint64_t before = orv::bench::allocations();
            sdl::translate_event(ev);
            const std::uint64_t used = orv::bench::allocations() - before;
            (ev.type == SDL_EVENT_TEXT_INPUT ? text_allocs : non_text_allocs) += used;
        }
        events += script.size();
    }
    // An inverted rate is seconds per event: 100,000 events in 10 ms give 1e-7, which the library
    // prints as 100n.
    state.counters["ns_per_event"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Both allocation figures are divided by all events, not by those of their own kind. One
    // allocation per text event would therefore show as 0.05.
    state.counters["non_text_allocs_per_event"] = static_cast<double>(non_text_allocs) / static_cast<double>(events);
    state.counters["text_allocs_per_event"] = static_cast<double>(text_allocs) / static_cast<double>(events);
    for (SDL_JoystickID id : pads) SDL_DetachVirtualJoystick(id);
    gamepad::shutdown();
    // The layers hold the addresses of ui and pad_layer, so the router is emptied before these
    // locals go away.
    reset_router();
    SDL_Quit();
}
BENCHMARK(BM_MixedEvents)->Unit(benchmark::kMillisecond);

} // namespace
