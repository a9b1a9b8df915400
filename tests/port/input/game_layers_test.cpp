/*
 * Posts made-up input events into the router and checks what the game's pointer, text editor and
 * character table make of them. Pointer results show at the next update with a new frame number,
 * while editor results wait in a queue until a test takes them. Window sizes, bindings and the
 * platform's text input come from fakes. Router, pointer and editor outlive a single test, so the
 * fixtures reset the router, install their services and only then start the layers, and undo this
 * at the end.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include "console/input/router.h"
#include "console/pad/profiles.h"
#include "port/input/game_charset.h"
#include "port/input/game_editor_input.h"
#include "port/input/game_input_services.h"
#include "port/input/game_pointer.h"

namespace hmts {
namespace {

using namespace vantor::input;

// By default the 640 by 480 render fills a 1280 by 720 window at scale 1.5: a picture of 960 by
// 720 with a bar of 160 on either side. Only port 0 has bindings.
struct FakeServices : GameInputServices {
    std::shared_ptr<const vantor::binding::BindingSet> bindings;
    GameWindowSize size{1280, 720, 1280, 720};
    std::int32_t rw = 640, rh = 480;
    float factor = 1.0f;
    int invalidations = 0;
    std::shared_ptr<const vantor::binding::BindingSet> port_bindings(int port) override {
        return port == 0 ? bindings : nullptr;
    }
    GameWindowSize window_size() override { return size; }
    void render_size(std::int32_t* w, std::int32_t* h) override {
        *w = rw;
        *h = rh;
    }
    float widescreen_factor() override { return factor; }
    void copy_textures_invalidate() override { ++invalidations; }
    SDL_Window* window() override { return nullptr; }
};

Event ev(SourceIdentity src, EventPayload p) {
    Event e;
    e.source = src;
    e.timestamp = 0;
    e.payload = std::move(p);
    return e;
}
// Positions are in window points. A motion gets a delta of 1 however far the position jumps; other
// actions get 0.
void mouse(std::int32_t action, float x, float y, std::uint8_t button = 0) {
    PointerEvent p;
    p.action = action;
    p.x = x;
    p.y = y;
    p.dx = action == Motion ? 1.0f : 0.0f;
    p.button = button;
    post_event(ev(mouse_source(), p));
}
void wheel(float x, float y, float dy) {
    WheelEvent w;
    w.x = x;
    w.y = y;
    w.dy = dy;
    post_event(ev(mouse_source(), w));
}

class GameLayersTest : public ::testing::Test {
protected:
    // The viewport comes last because it is worked out from the sizes that the installed services
    // give.
    void SetUp() override {
        reset_router();
        set_game_input_services(&services);
        pointer().init();
        pc_game_pointer_update_viewport();
    }
    // The layers stop while the services are still installed, and the pointer to this fixture's
    // member is cleared before the member is destroyed.
    void TearDown() override {
        GameEditorInput::instance().shutdown();
        pointer().shutdown();
        set_game_input_services(nullptr);
        reset_router();
    }
    static GamePointer& pointer() { return GamePointer::instance(); }
    // Returns the pointer's live state, which the next update changes, so tests that need an
    // earlier frame copy it. The frame number must rise, because one already seen computes
    // nothing.
    const GamePointerState& update() {
        pointer().update(++frame, now);
        return *pointer().game_state();
    }
    FakeServices services;
    std::uint32_t frame = 0;
    std::uint64_t now = 1'000'000'000;
};

// Window x becomes (x - 160) x 320 / 960 in the game: 160 gives 0, 640 gives 160 and 1120 gives
// 320. Window y 360 becomes 360 x 240 / 720 = 120.
TEST_F(GameLayersTest, PointerMapsThePictureOf1280x720) {
    const struct {
        float wx, wy, gx, gy;
        bool inside;
    } rows[] = {
        {160, 0, 0, 0, true}, {1120, 360, 320, 120, false}, {640, 360, 160, 120, true}, {100, 100, -1, -1, false}};
    for (const auto& r : rows) {
        pointer().map_position(r.wx, r.wy);
        const GamePointerState& s = update();
        (void)s;
        pointer().map_position(r.wx, r.wy);
        if (r.gx >= 0) {
            EXPECT_NEAR(pointer().game_state()->x, r.gx, 1e-3) << r.wx;
        }
    }
    mouse(Motion, 640, 360);
    const GamePointerState& s = update();
    EXPECT_NEAR(s.x, 160.0f, 1e-3);
    EXPECT_NEAR(s.y, 120.0f, 1e-3);
    EXPECT_EQ(s.inside, 1u);
    EXPECT_EQ(s.mode, PointerModeMouse);
    EXPECT_EQ(s.recent, 1u);
    mouse(Motion, 100, 360); // over the bar
    EXPECT_EQ(update().inside, 0u);
    // A tall window of twice as many pixels as points: the picture is 640 by 480 pixels with
    // bars of 240 pixels above and below.
    services.size = {320, 480, 640, 960};
    pc_game_pointer_update_viewport();
    // In pixels this is 320, 480, so y is (480 - 240) x 240 / 480 = 120. Below, y 120 is pixel
    // 240, the picture's first row, and y 100 is pixel 200, in the bar.
    mouse(Motion, 160, 240);
    EXPECT_NEAR(update().x, 160.0f, 1e-3);
    EXPECT_NEAR(pointer().game_state()->y, 120.0f, 1e-3);
    EXPECT_EQ(pointer().game_state()->inside, 1u);
    mouse(Motion, 0, 120);
    EXPECT_NEAR(update().y, 0.0f, 1e-3);
    EXPECT_EQ(pointer().game_state()->inside, 1u);
    mouse(Motion, 160, 100); // over the upper bar
    EXPECT_EQ(update().inside, 0u);
    // A zero-sized viewport maps nowhere.
    services.size = {};
    pc_game_pointer_update_viewport();
    mouse(Motion, 640, 360);
    EXPECT_EQ(update().x, -1.0f);
}

TEST_F(GameLayersTest, PointerButtonsWheelAndModes) {
    // A press has to start on the picture: dragging onto it with the button down does not make the
    // button held.
    mouse(Down, 100, 360, 1); // pressed over the bar
    mouse(Motion, 640, 360);
    GamePointerState s = update();
    EXPECT_EQ(s.held, 0u);
    EXPECT_EQ(s.pressed, 0u);
    // Release and new press fall in one frame, which reports button 1 as bit 0 of both held and
    // pressed. The next update clears pressed.
    mouse(Up, 640, 360, 1);
    mouse(Down, 640, 360, 1);
    s = update();
    EXPECT_EQ(s.held, 1u);
    EXPECT_EQ(s.pressed, 1u);
    EXPECT_EQ(update().pressed, 0u);
    mouse(Up, 640, 360, 1);

    // Wheel carry-over: 0.4 per frame gives 0, 0, 1; -0.4 gives 0, 0, -1.
    for (float step : {0.4f, -0.4f}) {
        std::vector<int> steps;
        for (int i = 0; i < 3; ++i) {
            wheel(640, 360, step);
            steps.push_back(update().wheel_steps);
        }
        EXPECT_EQ(steps, (std::vector<int>{0, 0, step > 0 ? 1 : -1}));
        // Drop the carried fraction before the next direction.
        pointer().reset();
        update();
    }

    // A key press switches to keyboard mode and suppresses held buttons.
    mouse(Down, 640, 360, 3);
    update();
    post_event(ev(keyboard_source(), KeyEvent{4, 0, 0, true, false}));
    s = update();
    EXPECT_EQ(s.mode, PointerModeKeyboard);
    EXPECT_EQ(s.held, 0u);
    // The same frame value twice computes once.
    const std::uint32_t f = frame;
    mouse(Motion, 700, 360);
    // Calls the pointer directly because the helper would raise the frame number. The motion just
    // posted is therefore not counted yet.
    pointer().update(f, now);
    EXPECT_EQ(pointer().game_state()->motion, 0u);
    // Recent drops after five seconds of quiet.
    mouse(Up, 640, 360, 3);
    mouse(Motion, 640, 300);
    EXPECT_EQ(update().recent, 1u);
    // Time is in nanoseconds. No event comes in between, so the passing of time alone ends recent.
    now += 5'000'000'000ull;
    EXPECT_EQ(update().recent, 0u);
}

// A press on the picture normally sets held and pressed, as the test above shows with button 1.
// Here button 3 is bound on port 0, so both stay 0.
TEST_F(GameLayersTest, PointerLeavesBoundMouseButtonsToThePad) {
    auto set = std::make_shared<vantor::binding::BindingSet>();
    vantor::binding::Binding b;
    b.input = {mouse_source().id, vantor::binding::MouseButtonInput{3}};
    b.action = register_action({"test.pointer.a", ActionKind::button, ""});
    set->bindings.push_back(b);
    services.bindings = set;
    mouse(Down, 640, 360, 3);
    GamePointerState s = update();
    EXPECT_EQ(s.held, 0u);
    EXPECT_EQ(s.pressed, 0u);
}

// The pad interface's answers as the port installs them: port 0's current bindings leave a bound
// mouse button to the pad and move the pad's sticks, and the stick values are clamped as the
// console clamps them before the C-stick's direction bits count as a pad press (29 or more). Two
// keys push the C-stick both ways; letting one go leaves the other's value: 0.3 reads 38, clamped
// to 59 x (38 - 15) / 112 = 12, below 29; 1.0 reads 127, clamped to 59. A key press is keyboard
// use, a release is not.
TEST_F(GameLayersTest, PadInterfaceGivesPortBindingsAndTheConsoleClamp) {
    // Leaves port_bindings to PadInputServices, since that answer is under test: it has to return
    // what pad_set_port_bindings stores.
    struct PadServices : PadInputServices {
        GameWindowSize window_size() override { return {1280, 720, 1280, 720}; }
        void render_size(std::int32_t* w, std::int32_t* h) override {
            *w = 640;
            *h = 480;
        }
        SDL_Window* window() override { return nullptr; }
    } pad_services;
    set_game_input_services(&pad_services);
    pc_game_pointer_update_viewport();
    const auto key = [](std::int32_t scancode, bool down) {
        post_event(ev(keyboard_source(), KeyEvent{scancode, 0, 0, down, false}));
    };
    const auto bind_key = [](std::int32_t scancode, ActionId action, float scale) {
        vantor::binding::Binding b;
        b.input.control = vantor::binding::KeyInput{scancode};
        b.action = action;
        b.scale = scale;
        return b;
    };
    vantor::binding::Binding button;
    button.input = {mouse_source().id, vantor::binding::MouseButtonInput{3}};
    button.action = register_action({"test.pointer.b", ActionKind::button, ""});
    const ActionId c_stick_x = register_action({"vantor.pad.right_x", ActionKind::axis, ""});

    const struct {
        float value;
        std::uint32_t mode;
    } rows[] = {{0.3f, PointerModeMouse}, {1.0f, PointerModePad}};
    float x = 600.0f;
    for (const auto& r : rows) {
        vantor::pad::pad_set_port_bindings(
            0, {button, bind_key(SDL_SCANCODE_L, c_stick_x, r.value), bind_key(SDL_SCANCODE_J, c_stick_x, -r.value)});
        mouse(Down, 640, 360, 3);
        GamePointerState s = update();
        EXPECT_EQ(s.held, 0u) << r.value;
        EXPECT_EQ(s.pressed, 0u) << r.value;
        mouse(Up, 640, 360, 3);
        // With both keys down the two scales cancel to 0, so the stick is at rest and the mode
        // comes from the key presses alone.
        key(SDL_SCANCODE_L, true);
        key(SDL_SCANCODE_J, true);
        EXPECT_EQ(update().mode, PointerModeKeyboard);
        // Puts the mode back to mouse, so that a change after J is released can come only from the
        // stick. Each motion goes 10 further right, to a new position.
        mouse(Motion, x += 10.0f, 360);
        ASSERT_EQ(update().mode, PointerModeMouse);
        key(SDL_SCANCODE_J, false);
        EXPECT_EQ(update().mode, r.mode) << r.value;
        // Brings the stick to rest before the next row binds new scales.
        key(SDL_SCANCODE_L, false);
        update();
    }
    // The port's bindings live outside the fixture and would carry over into later tests. The
    // fixture's services go back in before the local pad_services is destroyed, as TearDown still
    // runs with services installed.
    vantor::pad::pad_set_port_bindings(0, {});
    set_game_input_services(&services);
}

// Leaving the window forgets the position on the picture: the next update reports the reset, no
// mode and x -1. A new pixel size has to recompute the viewport and also invalidate the copy
// textures, once.
TEST_F(GameLayersTest, WindowEventsResetAndRefreshViewport) {
    mouse(Motion, 640, 360);
    update();
    SDL_Event e{};
    e.type = SDL_EVENT_WINDOW_MOUSE_LEAVE;
    pc_game_pointer_window_event(&e);
    GamePointerState s = update();
    EXPECT_EQ(s.was_reset, 1u);
    EXPECT_EQ(s.mode, 0u);
    EXPECT_EQ(s.x, -1.0f);
    services.size = {640, 480, 640, 480};
    e.type = SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
    pc_game_pointer_window_event(&e);
    EXPECT_EQ(services.invalidations, 1);
    EXPECT_EQ(pointer().viewport().window_width, 640);
}

// The fixture has already started the pointer, so the first shutdown does the work and the second
// finds nothing to stop. Layer 0 stands for no layer. The editor also accepts a null callback.
TEST_F(GameLayersTest, ShutdownTwiceIsHarmless) {
    pointer().shutdown();
    pointer().shutdown();
    EXPECT_EQ(pointer().layer(), 0u);
    EXPECT_EQ(pointer().game_state()->x, -1.0f);
    GameEditorInput::instance().init(nullptr);
    GameEditorInput::instance().shutdown();
    GameEditorInput::instance().shutdown();
    EXPECT_EQ(GameEditorInput::instance().layer(), 0u);
}

// The flag decides whether typing can begin, and area keeps the last rectangle handed over, or
// nothing if it was cleared. set_area reads through its pointer, which must not be null.
struct RecordingBackend : detail::TextInputBackend {
    bool starts = true; // false: the platform's text input cannot start
    bool start(const TextInputOptions*) override { return starts; }
    void stop() override {}
    void clear_composition() override {}
    void set_area(const std::optional<TextInputArea>* a) override { area = *a; }
    std::optional<TextInputArea> area;
};

class GameEditorTest : public GameLayersTest {
protected:
    // The base goes first because it resets the router, which must not happen after the editor has
    // joined it. The backend is in place before the notify call, since opening the window starts
    // typing. The arguments to notify are open and multiline.
    void SetUp() override {
        GameLayersTest::SetUp();
        detail::set_text_input_backend(&backend);
        editor().init([this] { ++keyboard_uses; });
        pc_game_editor_notify(1, 0);
    }
    static GameEditorInput& editor() { return GameEditorInput::instance(); }
    void text(const std::string& s) {
        static const int platform = 0;
        Event e = ev(keyboard_source(), TextEvent{s});
        e.timestamp = 0;
        post_event(std::move(e), &platform);
    }
    // Scancode 40 is sent for whatever keycode is given, so the editor has to go by the keycode.
    // No release is posted; repeat alone marks a key as still held.
    void press(std::uint32_t keycode, bool repeat = false) {
        post_event(ev(keyboard_source(), KeyEvent{40, keycode, 0, true, repeat}));
    }
    // Removes up to n events from the front of the queue and cuts the buffer to the number
    // returned, so a later call sees only the rest.
    std::vector<GameEditorEvent> take(int n = 64) {
        std::vector<GameEditorEvent> out(n);
        out.resize(pc_game_editor_take_events(out.data(), n));
        return out;
    }
    RecordingBackend backend;
    int keyboard_uses = 0;
};

// Each code that has a text is typed as that text and must come back as the same code, so no two
// codes may share a text. The fixed count of 150 stops the loop from passing by skipping codes.
TEST_F(GameEditorTest, AllGameCodesRoundTripThroughTyping) {
    ASSERT_EQ(editor().is_typing(), TextActive);
    int with_text = 0;
    for (int code = 0; code < 256; ++code) {
        const std::string_view utf8 = pc_game_text_to_utf8(static_cast<std::uint8_t>(code));
        if (utf8.empty()) continue;
        ++with_text;
        text(std::string(utf8));
        const auto got = take();
        ASSERT_EQ(got.size(), 1u) << code;
        EXPECT_EQ(got[0], (GameEditorEvent{EditorCharacter, static_cast<std::uint32_t>(code)}));
    }
    EXPECT_EQ(with_text, 150);
    EXPECT_EQ(pc_game_text_to_utf8(124), "\xC3\xA9");
    EXPECT_EQ(pc_game_text_to_utf8(65), "A");
    EXPECT_TRUE(pc_game_text_to_utf8(205).empty());
    // Codes do not follow ASCII throughout: '#' gives 209. Characters without a code vanish with
    // no placeholder, so the four after 'b' yield a single event.
    text("a#b$*\xE2\x82\xAC\xC3\xBC");
    EXPECT_EQ(take(), (std::vector<GameEditorEvent>{{0, 97}, {0, 209}, {0, 98}, {0, 146}}));
}

TEST_F(GameEditorTest, KeysTabCompositionAndGamepad) {
    press(SDLK_BACKSPACE);
    press(SDLK_RETURN);
    press(SDLK_KP_ENTER);
    press(SDLK_LEFT);
    press(SDLK_UP);
    // Takes Backspace and Return. Keypad Enter {3, 0}, Left {2, 0} and Up {2, 2} stay queued in
    // that order.
    EXPECT_EQ(take(2).size(), 2u); // one frame may take fewer than are queued
    EXPECT_EQ(take(), (std::vector<GameEditorEvent>{{3, 0}, {2, 0}, {2, 2}}));
    // While a composition is open, Backspace edits it and the game gets nothing. Committing text
    // ends the composition, so the "x" and the next Backspace are both queued.
    post_event(ev(keyboard_source(), TextEditingEvent{"ka", 0, 2}), &backend);
    press(SDLK_BACKSPACE);
    EXPECT_TRUE(take().empty());
    text("x");
    press(SDLK_BACKSPACE);
    EXPECT_EQ(take().size(), 2u);
    EXPECT_GT(keyboard_uses, 0);

    press(SDLK_TAB);
    EXPECT_EQ(editor().is_typing(), 0);
    press(SDLK_TAB, true); // a repeat does not toggle back
    EXPECT_EQ(editor().is_typing(), 0);
    press(SDLK_TAB);
    EXPECT_EQ(editor().is_typing(), TextActive);

    const SourceIdentity pad = add_gamepad_source(5, "Pad", {});
    // A slight stick deflection leaves typing on; 0.5 counts as using the gamepad and ends it.
    post_event(ev(pad, GamepadAxisEvent{0, 0.49f}));
    EXPECT_EQ(editor().is_typing(), TextActive);
    post_event(ev(pad, GamepadAxisEvent{1, 0.5f}));
    EXPECT_EQ(editor().is_typing(), 0);
}

// What reaches the game's pad below the editor while a text window is open: nothing from the
// keyboard while typing takes the keys; the keyboard's keys while typing cannot take them (the
// platform's text input failed to start); a gamepad's press, which also ends typing.
TEST_F(GameEditorTest, TheKeysTypingDoesNotTakeReachThePad) {
    // Lists the presses that got through. A Tab from press would appear as "key40", so the exact
    // comparisons below also show that the pad does not see the toggle key.
    std::vector<std::string> pad;
    LayerDesc desc;
    desc.name = "test.pad";
    desc.priority = 0;
    desc.user_data = &pad;
    desc.on_event = [](const Event* e, void* user) -> std::int32_t {
        if (const auto* k = std::get_if<KeyEvent>(&e->payload); k && k->down)
            static_cast<std::vector<std::string>*>(user)->push_back("key" + std::to_string(k->scancode));
        if (const auto* b = std::get_if<GamepadButtonEvent>(&e->payload); b && b->down)
            static_cast<std::vector<std::string>*>(user)->push_back("button" + std::to_string(b->button));
        return 0;
    };
    add_layer(&desc);
    const auto key = [](std::int32_t scancode, bool down) {
        post_event(ev(keyboard_source(), KeyEvent{scancode, 0, 0, down, false}));
    };
    ASSERT_EQ(editor().is_typing(), TextActive);
    key(44, true);
    key(44, false);
    EXPECT_TRUE(pad.empty());
    backend.starts = false;
    // The first Tab ends typing and the second tries to start it again, which is when the
    // backend's answer counts.
    press(SDLK_TAB);
    press(SDLK_TAB);
    EXPECT_EQ(editor().is_typing(), TextFailed);
    key(44, true);
    key(44, false);
    EXPECT_EQ(pad, std::vector<std::string>{"key44"});
    backend.starts = true;
    press(SDLK_TAB);
    press(SDLK_TAB);
    EXPECT_EQ(editor().is_typing(), TextActive);
    pad.clear();
    key(44, true);
    key(44, false);
    EXPECT_TRUE(pad.empty());
    const SourceIdentity gamepad = add_gamepad_source(7, "Pad", {});
    post_event(ev(gamepad, GamepadButtonEvent{0, true}));
    EXPECT_EQ(pad, std::vector<std::string>{"button0"});
    EXPECT_EQ(editor().is_typing(), 0);
}

TEST_F(GameEditorTest, MultilineChangeAndCursorArea) {
    text("a");
    // Changing to multiline while the window is open drops the "a" still waiting in the queue.
    pc_game_editor_notify(1, 1);
    EXPECT_EQ(editor().queued(), 0u);
    EXPECT_TRUE(editor().options().multiline);
    // Game units grow by 960 / 320 = 3 on screen, so a height of 16 becomes 48, and x 0 lands on
    // the bar's width, 160.
    pc_game_editor_set_cursor(0, 0, 16);
    refresh();
    ASSERT_TRUE(editor().options().area.has_value());
    EXPECT_EQ(editor().options().area->x, 160); // left edge of the 960-wide picture
    EXPECT_EQ(editor().options().area->height, 48);
    ASSERT_TRUE(backend.area.has_value());
    pc_game_editor_notify(0, 0);
    EXPECT_FALSE(editor().is_open());
    EXPECT_EQ(editor().is_typing(), 0);
}

// The count in used lets a caller step past bad input: 1 for a stray or cut-off byte, 0 only at
// the end of the string. Code 0 is a real character, so failure is -1, which a well-formed
// character without a code gives too.
TEST(GameCharset, DecoderEdges) {
    int used = 0;
    EXPECT_EQ(pc_game_char_from_utf8("", &used), -1);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(pc_game_char_from_utf8("\x80", &used), -1);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(pc_game_char_from_utf8("\xC3", &used), -1);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(pc_game_char_from_utf8("\xC2\xA1", &used), 0);
    EXPECT_EQ(used, 2);
    EXPECT_EQ(pc_game_char_from_utf8("\xC3\x97", &used), -1);
    EXPECT_EQ(pc_game_char_from_utf8("~", &used), 42);
    // Holds 256 entries of 3 bytes. Code 124 starts at byte 372, and its text fills two of the
    // three.
    char table[768];
    pc_game_char_utf8_table(table);
    EXPECT_EQ(std::string_view(table + 124 * 3, 2), "\xC3\xA9");
}

} // namespace
} // namespace hmts
