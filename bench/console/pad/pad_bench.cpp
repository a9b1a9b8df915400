// PADRead with four virtual gamepads and the keyboard: time per call and heap allocations per
// call once the bindings are built.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "console/input/gamepad.h"
#include "console/input/router.h"
#include "console/input/sdl_backend.h"
#include "console/pad/input_file.h"
#include "console/pad/pad.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"

#include "support/alloc_counter.h"

namespace {

using namespace vantor;

// Moves device state into the input layer. The joystick update comes first because it is what
// turns changed virtual axes and buttons into SDL events; the loop then drains the queue and
// pump_finish closes the batch.
void pump() {
    SDL_UpdateJoysticks();
    SDL_Event e;
    while (SDL_PollEvent(&e)) input::sdl::pump_event(e);
    input::sdl::pump_finish();
}

void BM_PADRead(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_Init(SDL_INIT_VIDEO);
    input::gamepad::init();
    input::reset_router();
    const auto dir = std::filesystem::temp_directory_path() / "orv-pad-bench";
    std::filesystem::create_directories(dir);
    pad::pad_load_profiles(dir);
    PADInit();
    std::vector<SDL_JoystickID> ids;
    for (int i = 0; i < 4; ++i) {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.vendor_id = 0x1234;
        // Gives the pads the product ids 0x100 to 0x103, so they differ although vendor and name
        // are the same.
        desc.product_id = static_cast<Uint16>(0x100 + i);
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.button_mask = (1u << SDL_GAMEPAD_BUTTON_COUNT) - 1;
        // One bit per axis, counted from bit 0: six axes give 0x3F. The button mask is formed the
        // same way.
        desc.axis_mask = (1u << SDL_GAMEPAD_AXIS_COUNT) - 1;
        desc.name = "Bench Pad";
        desc.Rumble = [](void*, Uint16, Uint16) { return true; };
        ids.push_back(SDL_AttachVirtualJoystick(&desc));
    }
    // Lets the input layer see the attached pads before ports are set up.
    pump();
    for (std::uint32_t port = 1; port < 4; ++port) pad::pad_set_port_auto(port);
    // Port 0 also has a keyboard layout; one key and one stick are held.
    std::vector<pad::Binding> keys;
    for (std::size_t i = 0; i < 12; ++i) {
        pad::Binding b;
        // Scancodes 4 to 15 map to buttons 0 to 11, so the key posted below, scancode 4, holds
        // button 0.
        b.input.control = binding::KeyInput{static_cast<std::int32_t>(4 + i)};
        b.action = pad::pad_action_ids().button(i);
        keys.push_back(b);
    }
    pad::pad_set_port_bindings(0, keys);
    input::Event key;
    key.source = input::keyboard_source();
    key.payload = input::KeyEvent{4, 0, 0, true, false};
    input::post_event(key);
    for (SDL_JoystickID id : ids) {
        SDL_Joystick* joy = SDL_OpenJoystick(id);
        // About 61 percent of the full deflection of 32767. The values set here reach the input
        // layer only through the pump after the loop.
        SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_LEFTX, 20000);
        SDL_SetJoystickVirtualButton(joy, SDL_GAMEPAD_BUTTON_SOUTH, true);
    }
    pump();
    PADStatusRecord status[4];
    for (int i = 0; i < 3; ++i) PADRead(status); // builds the binding sets and profiles
    // Taken after the untimed reads, so what they allocate on first use stays out of the per-call
    // figure.
    const std::uint64_t before = orv::bench::allocations();
    std::uint64_t calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PADRead(status));
        ++calls;
    }
    // The divisor falls back to 1 if the loop never ran.
    state.counters["allocs_per_call"] =
        static_cast<double>(orv::bench::allocations() - before) / static_cast<double>(calls ? calls : 1);
    // Each comparison adds 0 or 1, so this is the number of ports, 0 to 4, without an error in the
    // last read.
    state.counters["connected_ports"] =
        (status[0].error == 0) + (status[1].error == 0) + (status[2].error == 0) + (status[3].error == 0);
    for (SDL_JoystickID id : ids) SDL_DetachVirtualJoystick(id);
    input::gamepad::shutdown();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PADRead);

} // namespace
