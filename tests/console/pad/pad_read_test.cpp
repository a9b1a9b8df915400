// PADRead over SDL virtual gamepads and the keyboard: status records, motors, lights, player
// indices, the virtual status, blocking and the gamepad assignment.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include "console/input/gamepad.h"
#include "console/input/router.h"
#include "console/input/sdl_backend.h"
#include "console/pad/input_file.h"
#include "console/pad/pad.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"
#include "console/pad/store.h"
#include "console/pad/virtual_pad.h"
#include "support/test_paths.h"

namespace vantor::pad {
namespace {

struct PadCalls {
    std::vector<std::array<Uint16, 2>> rumbles;
    std::vector<std::array<Uint8, 3>> leds;
    std::vector<int> player_indices;
};

class PadReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO));
        input::gamepad::init();
        input::reset_router();
        detail::reset_store_for_testing();
        detail::reset_pad_for_testing();
        pad_load_profiles(dir.path());
        PADInit();
    }
    void TearDown() override {
        for (SDL_JoystickID id : attached) SDL_DetachVirtualJoystick(id);
        input::gamepad::shutdown();
        input::gamepad::change_hook = nullptr;
        input::reset_router();
        detail::reset_pad_for_testing();
        SDL_Quit();
    }
    void pump() { testing::pump(); }
    SDL_Joystick* attach(PadCalls* calls, Uint16 vendor = 0x1234, Uint16 product = 0x5678) {
        SDL_VirtualJoystickDesc desc{};
        desc.userdata = calls;
        desc.Rumble = [](void* u, Uint16 lo, Uint16 hi) {
            static_cast<PadCalls*>(u)->rumbles.push_back({lo, hi});
            return true;
        };
        desc.SetLED = [](void* u, Uint8 r, Uint8 g, Uint8 b) {
            static_cast<PadCalls*>(u)->leds.push_back({r, g, b});
            return true;
        };
        desc.SetPlayerIndex = [](void* u, int index) { static_cast<PadCalls*>(u)->player_indices.push_back(index); };
        const SDL_JoystickID id = testing::attach_virtual_pad(vendor, product, desc);
        attached.push_back(id);
        return SDL_OpenJoystick(id);
    }
    std::uint64_t source_of(SDL_Joystick* joy) {
        return input::find_gamepad_source(static_cast<std::int32_t>(SDL_GetJoystickID(joy)));
    }
    void key(std::int32_t scancode, bool down) {
        input::Event e;
        e.source = input::keyboard_source();
        e.payload = input::KeyEvent{scancode, 0, 0, down, false};
        input::post_event(e);
    }
    std::array<PADStatusRecord, 4> read(std::uint32_t* mask = nullptr) {
        std::array<PADStatusRecord, 4> s{};
        const std::uint32_t m = PADRead(s.data());
        if (mask) *mask = m;
        return s;
    }
    void keyboard_defaults() {
        std::vector<Binding> list;
        auto add = [&](std::size_t action, std::int32_t scancode, float scale = 1.0f) {
            Binding b;
            b.input.control = binding::KeyInput{scancode};
            b.action = pad_action_ids()[action];
            b.scale = scale;
            list.push_back(b);
        };
        add(0, SDL_SCANCODE_SPACE);
        add(6, SDL_SCANCODE_Q);
        add(AxisLeftX, SDL_SCANCODE_D);
        add(AxisLeftX, SDL_SCANCODE_A, -1.0f);
        pad_set_port_bindings(0, list);
    }

    orv::test::TempDir dir{"pad_read"};
    std::vector<SDL_JoystickID> attached;
};

TEST_F(PadReadTest, KeyboardOnlyPort) {
    keyboard_defaults();
    std::uint32_t mask = 1;
    auto s = read(&mask);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(s[0].error, 0);
    for (int p = 1; p < 4; ++p) {
        EXPECT_EQ(s[p].error, -1);
        EXPECT_EQ(s[p].buttons, 0);
    }
    key(SDL_SCANCODE_SPACE, true);
    key(SDL_SCANCODE_A, true);
    key(SDL_SCANCODE_Q, true);
    s = read();
    EXPECT_EQ(s[0].buttons, 0x0100 | 0x0040);
    EXPECT_EQ(s[0].stick_x, -127);
    EXPECT_EQ(s[0].trigger_l, 180); // a digital L reads as the trigger's clamp maximum
    pad_clamp(s.data());
    EXPECT_EQ(s[0].trigger_l, 150);
    EXPECT_EQ(s[0].stick_x, -72);
    EXPECT_EQ(s[1].error, -1);
    EXPECT_EQ(pad_take_port_activity(0), 1u);
    EXPECT_EQ(pad_take_port_activity(0), 0u);
    key(SDL_SCANCODE_SPACE, false);
    EXPECT_EQ(read()[0].buttons, 0x0040);
}

// The game reads the pad once a frame; at a low frame rate a short tap comes and goes between two
// reads. A press since the last read reads as held for one read; a held key reads as before.
TEST_F(PadReadTest, ATapBetweenTwoReadsReadsAsPressedOnce) {
    keyboard_defaults();
    struct Case {
        const char* what;
        std::vector<std::pair<std::int32_t, bool>> keys; // between the first two reads
        std::uint16_t first, second;                     // the buttons of those reads
    };
    const Case cases[] = {
        {"tap", {{SDL_SCANCODE_SPACE, true}, {SDL_SCANCODE_SPACE, false}}, 0x0100, 0},
        {"two taps",
         {{SDL_SCANCODE_SPACE, true},
          {SDL_SCANCODE_SPACE, false},
          {SDL_SCANCODE_SPACE, true},
          {SDL_SCANCODE_SPACE, false}},
         0x0100,
         0},
        {"tap, then held",
         {{SDL_SCANCODE_SPACE, true}, {SDL_SCANCODE_SPACE, false}, {SDL_SCANCODE_SPACE, true}},
         0x0100,
         0x0100},
        {"held, then let go", {{SDL_SCANCODE_SPACE, false}}, 0, 0}, // held since the case before
        {"tap of L beside a held A",
         {{SDL_SCANCODE_SPACE, true}, {SDL_SCANCODE_Q, true}, {SDL_SCANCODE_Q, false}},
         0x0140,
         0x0100},
        {"a key bound to nothing",
         {{SDL_SCANCODE_SPACE, false}, {SDL_SCANCODE_Z, true}, {SDL_SCANCODE_Z, false}},
         0,
         0},
    };
    for (const Case& c : cases) {
        for (const auto& [scancode, down] : c.keys) key(scancode, down);
        EXPECT_EQ(read()[0].buttons, c.first) << c.what;
        EXPECT_EQ(read()[0].buttons, c.second) << c.what;
    }
    // A tapped L reads as the trigger's clamp maximum too.
    key(SDL_SCANCODE_Q, true);
    key(SDL_SCANCODE_Q, false);
    EXPECT_EQ(read()[0].trigger_l, 180);

    // A gamepad's button and extension button alike.
    PadCalls calls;
    SDL_Joystick* joy = attach(&calls);
    ASSERT_NE(joy, nullptr);
    for (SDL_GamepadButton button : {SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_BACK}) {
        SDL_SetJoystickVirtualButton(joy, button, true);
        pump();
        SDL_SetJoystickVirtualButton(joy, button, false);
        pump();
        const PADStatusRecord first = read()[0];
        EXPECT_EQ(first.buttons, button == SDL_GAMEPAD_BUTTON_SOUTH ? 0x0100 : 0) << button;
        EXPECT_EQ(first.extension_buttons, button == SDL_GAMEPAD_BUTTON_BACK ? 0x2000u : 0u) << button;
        const PADStatusRecord second = read()[0];
        EXPECT_EQ(second.buttons, 0) << button;
        EXPECT_EQ(second.extension_buttons, 0u) << button;
    }

    // A port turned off before the read drops the taps it had.
    key(SDL_SCANCODE_SPACE, true);
    key(SDL_SCANCODE_SPACE, false);
    pad_set_input_block(true);
    EXPECT_EQ(read()[0].buttons, 0);
    pad_set_input_block(false);
    EXPECT_EQ(read()[0].buttons, 0);
}

TEST_F(PadReadTest, GamepadStatusRumbleLightAndPlayerIndex) {
    PadCalls calls;
    SDL_Joystick* joy = attach(&calls);
    ASSERT_NE(joy, nullptr);
    const std::uint64_t source = source_of(joy);
    ASSERT_NE(source, 0u);
    EXPECT_EQ(pad_get_port_device(0), source); // port 0 is "auto"
    ASSERT_FALSE(calls.player_indices.empty());
    EXPECT_EQ(calls.player_indices.back(), 0);

    SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_LEFTX, 32767);
    SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_LEFTY, 16384); // down on the pad: stick y negative
    SDL_SetJoystickVirtualButton(joy, SDL_GAMEPAD_BUTTON_SOUTH, true);
    SDL_SetJoystickVirtualButton(joy, SDL_GAMEPAD_BUTTON_BACK, true);
    pump();
    std::uint32_t mask = 0;
    auto s = read(&mask);
    EXPECT_EQ(mask, 0x80000000u);
    EXPECT_EQ(s[0].error, 0);
    EXPECT_EQ(s[0].buttons, 0x0100);
    EXPECT_EQ(s[0].extension_buttons, 0x2000u);
    EXPECT_EQ(s[0].stick_x, 127);
    EXPECT_LT(s[0].stick_y, 0); // beyond the dead zone
    ASSERT_EQ(calls.leds.size(), 1u);
    EXPECT_EQ(calls.leds[0], (std::array<Uint8, 3>{255, 255, 255}));
    read();
    EXPECT_EQ(calls.leds.size(), 1u); // sent once until changed
    pad_set_led_color(0, 1, 2, 3);
    read();
    EXPECT_EQ(calls.leds.back(), (std::array<Uint8, 3>{1, 2, 3}));

    // The trigger axis drives the analog value and, past the emulation threshold, L.
    SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 29000);
    pump();
    s = read();
    EXPECT_EQ(s[0].buttons & 0x0040, 0);
    EXPECT_GT(s[0].trigger_l, 200);
    SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 32767);
    pump();
    s = read();
    EXPECT_EQ(s[0].buttons & 0x0040, 0x0040);
    EXPECT_EQ(s[0].trigger_l, 180);

    // Motors: the profile's intensities, stops with a duration of 1 ms.
    calls.rumbles.clear();
    for (std::uint32_t command : {1u, 0u, 1u, 2u, 7u}) pad_control_motor(0, command);
    pad_control_motor(1, 1); // no gamepad there
    using R = std::vector<std::array<Uint16, 2>>;
    EXPECT_EQ(calls.rumbles, (R{{32767, 32767}, {0, 0}, {32767, 32767}, {0, 0}}));
    ASSERT_EQ(pad_set_rumble_intensity(0, 65535, 0), 1u);
    calls.rumbles.clear();
    pad_control_motor(0, 1);
    EXPECT_EQ(calls.rumbles, (R{{65535, 0}}));
    std::uint16_t low = 0, high = 1;
    EXPECT_EQ(pad_get_rumble_intensity(0, &low, &high), 1u);
    EXPECT_EQ(low, 65535);
    EXPECT_EQ(high, 0);
    EXPECT_TRUE(pad_flush_pending_save());
    EXPECT_TRUE(std::filesystem::exists(dir / "input.json"));

    // A virtual status adds to the gamepad. (The profile edit rebuilt the port's bindings, which
    // forgets held inputs until they move again.)
    SDL_SetJoystickVirtualButton(joy, SDL_GAMEPAD_BUTTON_SOUTH, false);
    pump();
    SDL_SetJoystickVirtualButton(joy, SDL_GAMEPAD_BUTTON_SOUTH, true);
    pump();
    PADStatusRecord v{};
    v.buttons = 0x0200;
    v.stick_x = 127;
    v.cstick_y = -64;
    pad_set_virtual_status(0, &v);
    s = read();
    EXPECT_EQ(s[0].buttons & 0x0300, 0x0300);
    EXPECT_EQ(s[0].stick_x, 127);
    EXPECT_EQ(s[0].cstick_y, -64);
    pad_clear_virtual_status(0);
    EXPECT_EQ(read()[0].buttons & 0x0200, 0);
}

TEST_F(PadReadTest, AdapterMotorsAreOnOff) {
    PadCalls calls;
    attach(&calls, kConsoleAdapterVendor, kConsoleAdapterProduct);
    EXPECT_TRUE(pad_is_adapter(0));
    EXPECT_EQ(pad_has_rumble(0), 0u);
    calls.rumbles.clear();
    for (std::uint32_t command : {1u, 0u, 2u}) pad_control_motor(0, command);
    EXPECT_EQ(calls.rumbles, (std::vector<std::array<Uint16, 2>>{{1, 1}, {0, 1}, {0, 0}}));
    // The adapter's profile does not emulate the triggers.
    EXPECT_FALSE(pad_find_profile(ProfileTarget::controller(pad_get_port_device(0)))->settings.emulateTriggers);
}

TEST_F(PadReadTest, VirtualStatusOnEmptyPortAndBlocking) {
    PADStatusRecord v{};
    v.buttons = 0x1000;
    v.trigger_r = 255;
    v.extension_buttons = 0x8000000;
    pad_set_virtual_status(2, &v);
    auto s = read();
    EXPECT_EQ(s[2].error, 0);
    EXPECT_EQ(s[2].buttons, 0x1000);
    EXPECT_EQ(s[2].trigger_r, 255);
    EXPECT_EQ(s[2].extension_buttons, 0x8000000u);
    pad_set_virtual_status(7, &v); // ignored
    // A layer above the pad that blocks the keyboard releases the port.
    keyboard_defaults();
    key(SDL_SCANCODE_SPACE, true);
    EXPECT_EQ(read()[0].buttons, 0x0100);
    static bool blocking = true;
    input::LayerDesc desc;
    desc.name = "test.block";
    desc.priority = 50;
    desc.on_event = [](const input::Event*, void*) { return 0; };
    desc.blocks_source = [](const input::SourceIdentity* s, void*) {
        return blocking && s->kind == input::InputSourceKind::Keyboard;
    };
    input::add_layer(&desc);
    s = read();
    EXPECT_EQ(s[0].buttons, 0);
    EXPECT_EQ(pad_port_blocked(0), 1u);
    blocking = false;
    input::refresh();
    EXPECT_EQ(pad_port_blocked(0), 0u);
    // The input block turns every port off at once.
    pad_set_input_block(true);
    s = read();
    EXPECT_EQ(s[0].buttons, 0);
    EXPECT_EQ(s[2].error, -1); // the virtual status was dropped
    pad_set_input_block(false);
}

TEST_F(PadReadTest, AssignmentAndProfiles) {
    PadCalls a_calls, b_calls;
    SDL_Joystick* a = attach(&a_calls);
    SDL_Joystick* b = attach(&b_calls);
    const std::uint64_t sa = source_of(a), sb = source_of(b);
    ASSERT_LT(sa, sb);
    // Port 0 auto takes the first; "none" ports get nothing.
    EXPECT_EQ(pad_get_port_device(0), sa);
    EXPECT_EQ(pad_get_port_device(1), 0u);
    // Two identical pads: a "controller" port takes the first, or keeps the one it has.
    ASSERT_TRUE(pad_assign_controller(1, sb));
    EXPECT_EQ(pad_get_port(1).state, PortController);
    EXPECT_EQ(pad_get_port_device(1), sb);
    EXPECT_EQ(pad_get_port_device(0), sa);
    ASSERT_TRUE(pad_assign_controller(2, sb)); // moving it leaves port 1 "none"
    EXPECT_EQ(pad_get_port(1).state, PortNone);
    EXPECT_EQ(pad_get_port_device(2), sb);
    EXPECT_FALSE(pad_assign_controller(4, sb));
    EXPECT_FALSE(pad_assign_controller(0, 9999));
    EXPECT_EQ(pad_get_port(7).state, PortNone);
    // A second controller of a known model starts with the first one's settings and bindings.
    ProfileSettings settings = pad_find_profile(ProfileTarget::controller(sa))->settings;
    settings.rumbleIntensityHigh = 0.125f;
    ASSERT_TRUE(pad_set_profile_settings(ProfileTarget::controller(sa), settings));
    ASSERT_TRUE(pad_bind_input_default(ProfileTarget::controller(sa), pad_action_ids()[1],
                                       {0, binding::GamepadButtonInput{0}}, false));
    // Binding south to B took it off A.
    EXPECT_TRUE(pad_bindings_for_action(ProfileTarget::controller(sa), pad_action_ids()[0]).empty());
    PadCalls c_calls;
    SDL_Joystick* c = attach(&c_calls, 0x1234, 0x5678);
    (void)c;
    // Same guid as a and b (same ids and name), so the stored profile matches; a different
    // model creates one copied from the first of its vendor and product.
    PadCalls d_calls;
    SDL_Joystick* d = attach(&d_calls, 0x1234, 0x9999);
    const ControllerProfile* dp = pad_find_profile(ProfileTarget::controller(source_of(d)));
    ASSERT_NE(dp, nullptr);
    EXPECT_EQ(dp->identity.product_id, 0x9999);
    EXPECT_EQ(dp->settings, ProfileSettings{});
    // Restoring defaults after unbinding everything brings the defaults back.
    const auto target = ProfileTarget::controller(sa);
    pad_unbind_all(target);
    EXPECT_TRUE(pad_bindings_for_action(target, pad_action_ids()[5]).empty());
    pad_restore_default_bindings(target);
    EXPECT_EQ(pad_bindings_for_action(target, pad_action_ids()[5]).size(), 1u); // start
    // Binding the left trigger axis to L leaves it on trigger_l.
    ASSERT_TRUE(pad_bind_input_default(target, pad_action_ids()[6],
                                       {0, binding::GamepadAxisInput{4, binding::AxisDirection::positive}}, false));
    EXPECT_EQ(pad_bindings_for_action(target, pad_action_ids()[AxisTriggerL]).size(), 1u);
    // A list with one keyboard binding is refused whole on a controller.
    std::vector<Binding> mixed(2);
    mixed[0].input.control = binding::GamepadButtonInput{1};
    mixed[1].input.control = binding::KeyInput{4};
    EXPECT_FALSE(pad_set_action_bindings(target, pad_action_ids()[2], mixed));
}

} // namespace
} // namespace vantor::pad
