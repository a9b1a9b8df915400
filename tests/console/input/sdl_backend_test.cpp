/*
 * Runs the SDL side of input against real SDL with a hidden window and virtual joysticks. Events
 * take one of two ways in: post() hands a built event straight to the backend, while pump() drains
 * SDL's own queue, as the virtual pads need. Either way the backend translates them for the
 * router, and a recording layer shows the result. In the other direction, rumble, LED and player
 * index commands are caught by the virtual device's callbacks. Host hooks supply the window, its
 * size and the cursor lock.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include "console/input/gamepad.h"
#include "console/input/host.h"
#include "console/input/recording_layer.h"
#include "console/input/router.h"
#include "console/input/router_impl.h"
#include "console/input/sdl_backend.h"

namespace vantor::input {
namespace {

using testing::FakeLayer;
using testing::Recorder;
using Log = std::vector<std::string>;

SDL_Window* g_window = nullptr;
// Host hooks are plain function pointers and cannot capture the fixture, so the window is passed
// through a global.
SDL_Window* test_window() { return g_window; }
// Deliberately different from the real 640 by 480 window, so that a test can tell which size was
// used for scaling.
host::WindowSize test_size() { return {1280, 960, 1280, 960}; }

// The virtual pad's callbacks append here, so back() is the latest command that reached the
// device.
struct PadCalls {
    std::vector<std::pair<Uint16, Uint16>> rumbles;
    std::vector<std::array<Uint8, 3>> leds;
    std::vector<int> player_indices;
};

class SdlBackendTest : public ::testing::Test {
protected:
    // Order matters: SDL starts before the gamepad module, the window exists before the hooks that
    // return it, and the router is rebuilt before the layer joins it.
    void SetUp() override {
        // The hidden test window never has focus; let the pads report anyway.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO));
        gamepad::init();
        g_window = SDL_CreateWindow("input", 640, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(g_window, nullptr);
        host::Hooks hooks;
        hooks.window = &test_window;
        hooks.window_size = &test_size;
        hooks.minimum_log_level = host::Warning;
        host::install(hooks);
        reset_router();
        low.name = "low";
        low.recorder = &rec;
        low.record_sources = false;
        low.add();
    }
    void TearDown() override {
        // Cleared before shutdown because a test's hook may count through a pointer to a local
        // variable that no longer exists at this point.
        gamepad::change_hook = nullptr;
        // The pads are closed while SDL is still running; SDL_Quit comes last.
        gamepad::shutdown();
        reset_router();
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        host::install({});
        SDL_Quit();
    }
    // Drains the queue and then calls pump_finish once for the whole batch.
    void pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) sdl::pump_event(e);
        sdl::pump_finish();
    }
    // Connects a virtual pad with all of SDL's gamepad buttons and axes. The `callbacks` flag
    // decides whether it can take rumble, LED, sensor and player index commands.
    SDL_JoystickID attach(PadCalls* calls, Uint16 vendor = 0x1234, Uint16 product = 0x5678, bool callbacks = true) {
        static const SDL_VirtualJoystickSensorDesc sensors[] = {{SDL_SENSOR_GYRO, 200.0f}, {SDL_SENSOR_ACCEL, 200.0f}};
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        // One bit per control: for SDL's six gamepad axes, (1 << 6) - 1 is 63, which sets the
        // lowest six bits.
        desc.button_mask = (1u << SDL_GAMEPAD_BUTTON_COUNT) - 1;
        desc.axis_mask = (1u << SDL_GAMEPAD_AXIS_COUNT) - 1;
        desc.nsensors = 2;
        desc.sensors = sensors;
        desc.name = "Virtual Pad";
        // SDL passes this pointer to the callbacks below, which are captureless lambdas and have
        // no other way to reach the test's record.
        desc.userdata = calls;
        if (callbacks) {
            desc.Rumble = [](void* u, Uint16 lo, Uint16 hi) {
                static_cast<PadCalls*>(u)->rumbles.emplace_back(lo, hi);
                return true;
            };
            desc.SetLED = [](void* u, Uint8 r, Uint8 g, Uint8 b) {
                static_cast<PadCalls*>(u)->leds.push_back({r, g, b});
                return true;
            };
            desc.SetSensorsEnabled = [](void*, bool) { return true; };
            desc.SetPlayerIndex = [](void* u, int index) {
                static_cast<PadCalls*>(u)->player_indices.push_back(index);
            };
        }
        const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
        EXPECT_NE(id, 0u);
        // Handles the connection event at once, so the pad is already opened, or refused, when the
        // caller goes on.
        pump();
        return id;
    }
    // Takes a copy, so the caller's event keeps its own timestamp. It bypasses SDL's queue and
    // pump_finish.
    void post(SDL_Event e) {
        e.common.timestamp = 42;
        sdl::pump_event(e);
    }
    Recorder rec;
    FakeLayer low;
};

TEST_F(SdlBackendTest, TranslatesHandBuiltEvents) {
    // Adds the source id to each line, to prove that the events are attributed to the router's
    // keyboard.
    low.record_sources = true;
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = SDL_SCANCODE_A;
    e.key.down = true;
    post(e);
    e.key.repeat = true;
    post(e);
    e.type = SDL_EVENT_KEY_UP;
    e.key.down = false;
    e.key.repeat = false;
    post(e);
    const std::uint64_t kb = keyboard_source().id;
    EXPECT_EQ(rec.take(),
              (Log{fmt::format("low:key4+@{}", kb), fmt::format("low:key4r@{}", kb), fmt::format("low:key4-@{}", kb)}));

    low.record_sources = false;
    Event seen;
    low.action = [&](const Event& ev) { seen = ev; };
    e = {};
    e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.button = 1;
    e.button.down = true;
    e.button.x = 10;
    post(e);
    // A reference into `seen`, so it must be read before another delivered event overwrites that
    // variable.
    const auto& click = std::get<PointerEvent>(seen.payload);
    EXPECT_EQ(click.action, Down);
    EXPECT_EQ(click.pointer_id, 0u);
    // The click has a position, x = 10, but a button event carries no movement.
    EXPECT_EQ(click.dx, 0.0f);
    EXPECT_EQ(seen.timestamp, 42u);
    e.button.which = SDL_TOUCH_MOUSEID; // synthesised from touch: dropped
    e.button.button = 3;
    post(e);
    EXPECT_EQ(rec.take(), Log{"low:ptr-down1"});

    // Both passes describe the same movement. Normal reports -1 and flipped reports +1 for
    // scrolling toward the user, and both must come out as a positive dy.
    for (SDL_MouseWheelDirection dir : {SDL_MOUSEWHEEL_NORMAL, SDL_MOUSEWHEEL_FLIPPED}) {
        e = {};
        e.type = SDL_EVENT_MOUSE_WHEEL;
        e.wheel.y = dir == SDL_MOUSEWHEEL_NORMAL ? -1.0f : 1.0f; // toward the user
        e.wheel.direction = dir;
        post(e);
        EXPECT_GT(std::get<WheelEvent>(seen.payload).dy, 0.0f);
    }
    float fx = 0, fy = 0;
    frame_wheel(&fx, &fy);
    // Two wheel events have been delivered by now, yet the value expected for the frame is 1, not
    // 2.
    EXPECT_EQ(fy, 1.0f);

    e = {};
    e.type = SDL_EVENT_FINGER_DOWN;
    e.tfinger.fingerID = 77;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    e.tfinger.pressure = 0.5f;
    post(e);
    const auto& touch = std::get<PointerEvent>(seen.payload);
    EXPECT_EQ(seen.source.kind, InputSourceKind::Touch);
    EXPECT_EQ(touch.pointer_id, 77u);
    // SDL gives touch positions as fractions of the window: 0.5 * 1280 = 640 and 0.25 * 960 = 240.
    // The real window's size would have given 320 and 120.
    EXPECT_EQ(touch.x, 640.0f);
    EXPECT_EQ(touch.y, 240.0f);
    EXPECT_EQ(touch.button, 0);

    e = {};
    e.type = SDL_EVENT_TEXT_INPUT;
    e.text.text = nullptr;
    post(e); // no text session: dropped
    rec.take();
    e = {};
    e.type = SDL_EVENT_SENSOR_UPDATE; // unknown device sensor: dropped
    post(e);
    EXPECT_EQ(rec.take(), Log{});
}

TEST_F(SdlBackendTest, AxisNormalisationAndRotation) {
    // The raw range is lopsided, yet both ends must hit exactly 1 in size. Dividing by 32767 alone
    // would turn -32768 into slightly less than -1.
    EXPECT_EQ(sdl::normalize_axis(0, -32768), -1.0f);
    EXPECT_EQ(sdl::normalize_axis(0, 32767), 1.0f);
    EXPECT_EQ(sdl::normalize_axis(1, 0), 0.0f);
    // Axes 4 and 5 are triggers, which have no negative side, so values below zero become 0.
    EXPECT_EQ(sdl::normalize_axis(4, -5), 0.0f);
    EXPECT_EQ(sdl::normalize_axis(5, -1), 0.0f);
    // Here d counts quarter turns: one turn takes (1, 2) to (-2, 1), two take it to (-1, -2). The
    // third component stays as it was.
    const struct {
        int d;
        float x, y;
    } rows[] = {{0, 1, 2}, {1, -2, 1}, {2, -1, -2}, {3, 2, -1}};
    for (const auto& r : rows) {
        float v[3] = {1, 2, 3};
        sensors::rotate_quarters(v, 3, r.d);
        EXPECT_EQ(v[0], r.x);
        EXPECT_EQ(v[1], r.y);
        EXPECT_EQ(v[2], 3.0f);
    }
    // With a single value there is no x and y pair to turn, so it must come back unchanged.
    float one[1] = {5};
    sensors::rotate_quarters(one, 1, 1);
    EXPECT_EQ(one[0], 5.0f);
}

TEST_F(SdlBackendTest, VirtualGamepadLifecycle) {
    PadCalls calls;
    int hook_calls = 0;
    // The hook is a captureless lambda, so it reaches the counter through a static pointer aimed
    // at this run's local variable.
    static int* hook_counter = nullptr;
    hook_counter = &hook_calls;
    gamepad::change_hook = [] { ++*hook_counter; };
    const SDL_JoystickID id = attach(&calls);
    const auto instance = static_cast<std::int32_t>(id);
    const std::uint64_t source = find_gamepad_source(instance);
    ASSERT_NE(source, 0u);
    EXPECT_EQ(source_name(source), "Virtual Pad");
    // A lower bound, because connecting may report more than one change.
    EXPECT_GE(hook_calls, 1);
    EXPECT_EQ(rec.take(), Log{"low:added"});

    gamepad::GamepadRecord* record = gamepad::record(instance);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->vendor_id, 0x1234);
    // A new record starts with this rumble strength and with its LED marked as still to be sent.
    EXPECT_EQ(record->rumble_low, 0x7FFF);
    EXPECT_TRUE(record->led_dirty);
    EXPECT_TRUE(record->has_rumble);
    EXPECT_TRUE(record->has_rgb_led);

    gamepad::rumble(instance, 100, 200, 50);
    ASSERT_FALSE(calls.rumbles.empty());
    // The device receives the two strengths in the order given; the third argument, 50, is not
    // part of what its callback sees.
    EXPECT_EQ(calls.rumbles.back(), (std::pair<Uint16, Uint16>{100, 200}));
    ASSERT_TRUE(SDL_SetGamepadLED(record->handle, 1, 2, 3));
    EXPECT_EQ(calls.leds.back(), (std::array<Uint8, 3>{1, 2, 3}));

    gamepad::set_player_index(instance, 2);
    EXPECT_EQ(calls.player_indices.back(), 2);
    EXPECT_EQ(gamepad::player_index(instance), 2);
    // The player index doubles as the port for lookups. Port 2 leads back to the very same record,
    // while the unused port 1 gives a null record and instance 0.
    EXPECT_EQ(gamepad::find(2), record);
    EXPECT_EQ(gamepad::instance_for_port(2), instance);
    EXPECT_EQ(gamepad::find(1), nullptr);
    EXPECT_EQ(gamepad::instance_for_port(1), 0);

    // Buttons and axes of the virtual device reach the layer through SDL's own events.
    SDL_Joystick* joy = SDL_GetGamepadJoystick(record->handle);
    SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_LEFTX, 32767);
    SDL_SetJoystickVirtualButton(joy, SDL_GAMEPAD_BUTTON_SOUTH, true);
    // Virtual changes turn into SDL events during this update, so it has to come after the setters
    // and before pump().
    SDL_UpdateJoysticks();
    pump();
    Log moved = rec.take();
    // SDL may also report axes at rest, and may repeat a value. Lines ending in "=0.00" are
    // dropped, and then equal neighbours are merged, since std::unique removes adjacent duplicates
    // only.
    std::erase_if(moved, [](const std::string& line) { return line.ends_with("=0.00"); });
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    EXPECT_EQ(moved, (Log{"low:axis0=1.00", "low:btn0+"}));
    EXPECT_TRUE(source_button_down(source, 0));

    // Sensors: switched on through the router's source.
    EXPECT_TRUE(source_has_sensor(source, Gyroscope));
    EXPECT_FALSE(source_has_sensor(source, LeftGyroscope));
    // SDL keeps gamepad sensors off until they are enabled, so this must come before the data is
    // sent.
    EXPECT_TRUE(set_sensor_enabled(source, Gyroscope, true));
    const float data[3] = {0.5f, 0.25f, 0.125f};
    SDL_SendJoystickVirtualSensorData(joy, SDL_SENSOR_GYRO, 99, data, 3);
    SDL_UpdateJoysticks();
    pump();
    EXPECT_EQ(rec.take(), Log{"low:sensor1"});
    // The reading is also stored with the source and can be queried after the event has been
    // delivered.
    const auto reading = source_sensor(source, Gyroscope);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->values[1], 0.25f);

    // Remapped: every layer hears of it.
    SDL_Event remap{};
    remap.type = SDL_EVENT_GAMEPAD_REMAPPED;
    remap.gdevice.which = id;
    sdl::pump_event(remap);
    EXPECT_EQ(rec.take(), Log{"low:remapped"});

    // A second added report keeps one source and gives back the extra SDL reference.
    EXPECT_EQ(gamepad::added(instance), instance);
    EXPECT_EQ(sdl::gamepad_added(instance).id, source);
    EXPECT_EQ(gamepad::count(), 1u);

    // Once the following pump has handled the removal, `record` and `joy` must not be used again:
    // the table entry is gone and the pad is closed.
    SDL_DetachVirtualJoystick(id);
    pump();
    const Log gone = rec.take(); // SDL may first centre the controls
    ASSERT_GE(gone.size(), 2u);
    // Compares just the last two lines, so centring events that come first do no harm.
    EXPECT_EQ(Log(gone.end() - 2, gone.end()), (Log{"low:reset", "low:removed"}));
    EXPECT_EQ(find_gamepad_source(instance), 0u);
    EXPECT_EQ(gamepad::record(instance), nullptr);
    EXPECT_EQ(SDL_GetGamepadFromID(id), nullptr); // no reference left open
}

TEST_F(SdlBackendTest, RefusedDeviceAndDefaults) {
    PadCalls calls;
    // SDL itself accepts this device, but the gamepad module turns it down: no record, no source
    // beyond the four built-in ones and no announcement.
    attach(&calls, gamepad::kRefusedVendor, gamepad::kRefusedProduct);
    EXPECT_EQ(gamepad::count(), 0u);
    EXPECT_EQ(list_sources().size(), 4u);
    EXPECT_EQ(rec.take(), Log{});

    PadCalls plain;
    // Without callbacks the device offers no LED control, which the record must reflect.
    const auto instance = static_cast<std::int32_t>(attach(&plain, 0x054C, 0x0CE6, false));
    const gamepad::GamepadRecord* record = gamepad::record(instance);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->has_rgb_led);
    EXPECT_EQ(gamepad::name(instance), "Virtual Pad");
    // An unknown instance is answered with -1 or false, so callers need not check for a record
    // first.
    EXPECT_EQ(gamepad::player_index(12345), -1);
    EXPECT_FALSE(gamepad::has_rumble(12345));
    EXPECT_FALSE(gamepad::has_device_rumble());
}

TEST_F(SdlBackendTest, ShutdownStopsMotorsAndEmptiesTable) {
    PadCalls calls;
    const auto instance = static_cast<std::int32_t>(attach(&calls));
    ASSERT_EQ(gamepad::count(), 1u);
    // The rumble is still meant to be running when shutdown follows, so the final (0, 0) shows
    // that shutdown itself stops the motors.
    gamepad::rumble(instance, 100, 200, 1000);
    gamepad::shutdown();
    EXPECT_EQ(gamepad::count(), 0u);
    ASSERT_FALSE(calls.rumbles.empty());
    EXPECT_EQ(calls.rumbles.back(), (std::pair<Uint16, Uint16>{0, 0}));
    EXPECT_EQ(gamepad::find(0), nullptr);
    // Starts the module again so that the shutdown in TearDown has its matching init.
    gamepad::init();
}

// Cursor application and the SDL text backend.
bool g_locked = false;
// Stands in for the host's cursor lock and keeps the latest request for the test to read.
void record_lock(bool lock) { g_locked = lock; }
std::uint64_t g_now = 0;
std::uint64_t fake_clock() { return g_now; }

TEST_F(SdlBackendTest, CursorModesAndActivity) {
    // Starts from the installed hooks, so the window and size hooks survive when the lock hook is
    // added.
    host::Hooks hooks = host::hooks();
    hooks.lock_mouse_cursor = &record_lock;
    host::install(hooks);
    set_clock_for_testing(&fake_clock);
    sdl::CursorState& c = sdl::cursor_state();
    // The cursor state is global, so it is put back to its defaults before the checks.
    c = {};
    // The second argument is the idle time before hiding. At clock 0 none of it has passed, so the
    // cursor shows; at 2,000,000,000 the 1,000,000,000 has run out and apply_cursor() hides it.
    set_cursor_mode(CursorAutoHide, 1'000'000'000);
    EXPECT_TRUE(c.visible);
    g_now = 2'000'000'000;
    low.cursor = CursorAutoHide;
    apply_cursor();
    EXPECT_FALSE(c.visible);
    // Hiding also asks the host for the lock. Mouse activity undoes both at once, without another
    // apply_cursor().
    EXPECT_TRUE(g_locked);
    sdl::note_mouse_activity(3'000'000'000);
    EXPECT_TRUE(c.visible);
    EXPECT_FALSE(g_locked);
    low.cursor = CursorRelative;
    apply_cursor();
    // Relative mode hides the cursor as well, and leaving it has to restore both settings.
    EXPECT_TRUE(c.relative);
    EXPECT_FALSE(c.visible);
    low.cursor = CursorVisible;
    apply_cursor();
    EXPECT_FALSE(c.relative);
    EXPECT_TRUE(c.visible);
    // TearDown does not restore the clock in this fixture, so it is done here, or later tests
    // would run on the fake one.
    set_clock_for_testing(nullptr);
}

TEST_F(SdlBackendTest, TextBackendStartsWithWindow) {
    sdl::SdlTextInputBackend backend;
    TextInputOptions number;
    number.kind = 1;
    EXPECT_TRUE(backend.start(&number));
    // Asks SDL directly, so the check covers the real window and not just the backend's return
    // value.
    EXPECT_TRUE(SDL_TextInputActive(g_window));
    backend.stop();
    EXPECT_FALSE(SDL_TextInputActive(g_window));
    // With empty hooks there is no window to attach text input to, so start must report failure.
    host::install({});
    EXPECT_FALSE(backend.start(&number));
}

} // namespace
} // namespace vantor::input
