// The controls window over real SDL virtual gamepads, the input router and the pad layer's
// profiles in a temporary folder, with a settings host whose keyboard presence is set per test.
#pragma once

#include "windows_fixture.h"

#include "console/input/router.h"
#include "port/input/input_settings_host.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <vector>

namespace orv_test {

struct Rumble {
    std::uint16_t low, high;
};
extern std::vector<Rumble> g_rumbles;

class ControlsTest : public WindowsTest {
protected:
    struct Host : hmts::input::InputSettingsHost {
        bool keyboard = true;
        bool keyboard_present() override { return keyboard; }
        bool save_settings() override { return true; }
    };

    void SetUp() override;
    void TearDown() override;
    // SDL events to the router, then an interface frame.
    void pump();
    // A virtual gamepad that records its rumble; returns its router source.
    std::uint64_t attach();
    void detach(std::uint64_t source);
    SDL_Joystick* joystick(std::uint64_t source);
    void post(vantor::input::Event event);
    void key(std::int32_t scancode);
    std::filesystem::path profiles_file() const { return data_folder() / "input.json"; }

    Host host_;
    std::vector<std::pair<SDL_JoystickID, SDL_Joystick*>> pads_;
};

} // namespace orv_test
