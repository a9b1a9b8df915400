/*
 * Answers questions about bindings, sticks and the window through whichever services object is
 * installed, or through a default object when there is none. The base class gives the neutral
 * answers, and PadInputServices replaces two of them with calls into the pad module. The installed
 * pointer is read on each call of game_input_services, so a change takes effect at the next call.
 */
#include "port/input/game_input_services.h"

#include "console/input/host.h"
#include "console/pad/pad.h"

namespace hmts {
namespace {
GameInputServices g_defaults;
GameInputServices* g_services = nullptr;

vantor::input::ActionId axis_action(const char* id) {
    return vantor::input::register_action({id, vantor::input::ActionKind::axis, ""});
}
} // namespace

std::shared_ptr<const vantor::binding::BindingSet> GameInputServices::port_bindings(int) { return nullptr; }

PadAxisActions GameInputServices::pad_axis_actions() {
    // A function-local static, so the four actions are registered once, on the first call, and
    // later calls return the same ids.
    static const PadAxisActions ids{axis_action("vantor.pad.left_x"), axis_action("vantor.pad.left_y"),
                                    axis_action("vantor.pad.right_x"), axis_action("vantor.pad.right_y")};
    return ids;
}

void GameInputServices::pad_clamp(PadStickStatus (&)[4]) {}

SDL_Window* GameInputServices::window() { return vantor::input::host::window(); }

GameWindowSize GameInputServices::window_size() {
    const auto s = vantor::input::host::window_size();
    return {s.window_width, s.window_height, s.fb_width, s.fb_height};
}

void GameInputServices::render_size(std::int32_t* width, std::int32_t* height) {
    *width = 640;
    *height = 480;
}

float GameInputServices::widescreen_factor() { return 1.0f; }
void GameInputServices::copy_textures_invalidate() {}

std::shared_ptr<const vantor::binding::BindingSet> PadInputServices::port_bindings(int port) {
    // The range is tested before the cast, since -1 would become a huge unsigned port number.
    return port >= 0 && port < 4 ? vantor::pad::pad_port_bindings(static_cast<std::uint32_t>(port)) : nullptr;
}

void PadInputServices::pad_clamp(PadStickStatus (&records)[4]) {
    PADStatusRecord status[4]{};
    for (int i = 0; i < 4; ++i) {
        status[i].stick_x = records[i].stick_x;
        status[i].stick_y = records[i].stick_y;
        status[i].cstick_x = records[i].substick_x;
        status[i].cstick_y = records[i].substick_y;
        // err goes in with the sticks but is not copied back below, so the caller's value stays as
        // it was.
        status[i].error = records[i].err;
    }
    vantor::pad::pad_clamp(status);
    for (int i = 0; i < 4; ++i) {
        records[i].stick_x = status[i].stick_x;
        records[i].stick_y = status[i].stick_y;
        records[i].substick_x = status[i].cstick_x;
        records[i].substick_y = status[i].cstick_y;
    }
}

GameInputServices& game_input_services() { return g_services ? *g_services : g_defaults; }
void set_game_input_services(GameInputServices* services) { g_services = services; }

} // namespace hmts
