/*
 * Feeds synthetic SDL events and queued geometry changes to the window layer and checks the list
 * that window::poll_events() hands back. The fixture creates and shows a window, then drains what
 * start-up produced, so its tests begin with an empty queue. A test then pushes events, polls once
 * and compares the kinds, whose order matters: a translated event comes directly before the raw
 * SDL event (kind 2) it was made from. The last test needs no window and checks only how a
 * configuration becomes a creation size.
 */
#include <gtest/gtest.h>

#include "console/clock/clock.h"
#include "console/config/layer_config.h"
#include "console/vi/vi.h"
#include "console/window/window.h"
#include "fakes/calls.h"

#include <SDL3/SDL.h>

#include <string>
#include <vector>

using namespace vantor;

namespace {

// Walks the list up to its VANTOR_EVENT_NONE entry and keeps that entry, so an empty poll reads as
// {0}. The list carries no length: without the closing entry the loop would run past its end.
std::vector<uint32_t> kinds(const VantorEvent* events) {
    std::vector<uint32_t> out;
    for (;; ++events) {
        out.push_back(events->kind);
        if (events->kind == VANTOR_EVENT_NONE) break;
    }
    return out;
}

class PumpTest : public testing::Test {
protected:
    void SetUp() override {
        orv::fakes::reset();
        VantorConfig config{};
        config.surface.surfaceKind = VANTOR_SURFACE_SDL_WINDOW;
        install_config(config);
        ASSERT_TRUE(window::initialize());
        // The layer gets its own SDL event type for framebuffer changes; the VI part of
        // MovesAndGeometryChanges depends on it.
        window::set_framebuffer_event_type(SDL_RegisterEvents(1));
        ASSERT_TRUE(window::create_window(VANTOR_BACKEND_VULKAN));
        window::show();
        // Three steps empty the queues: the pump collects what the platform has for the new
        // window, the flush discards it, and the poll takes what the window layer itself still
        // holds. Without them the exact lists in the tests would have extra entries in front.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
        window::poll_events();
    }
    void TearDown() override { window::shutdown(); }
    SDL_WindowID id() const { return SDL_GetWindowID(window::get_sdl_window()); }
    // a and b become data1 and data2, which for a move are x and y. The ASSERT leaves only this
    // helper, not the calling test.
    void push_window_event(SDL_EventType type, SDL_WindowID window, int32_t a = 0, int32_t b = 0) {
        SDL_Event e{};
        e.type = type;
        e.window.windowID = window;
        e.window.data1 = a;
        e.window.data2 = b;
        ASSERT_TRUE(SDL_PushEvent(&e));
    }
};

} // namespace

TEST_F(PumpTest, EmptyPumpAndQuitAndCloseRequests) {
    EXPECT_EQ(kinds(window::poll_events()), (std::vector<uint32_t>{0}));
    SDL_Window* other = SDL_CreateWindow("other", 100, 100, SDL_WINDOW_HIDDEN);
    ASSERT_NE(other, nullptr);
    SDL_PumpEvents();
    // Creating the second window makes events of its own, so they are dropped before the three
    // under test are pushed.
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    push_window_event(SDL_EVENT_WINDOW_CLOSE_REQUESTED, id());
    push_window_event(SDL_EVENT_WINDOW_CLOSE_REQUESTED, SDL_GetWindowID(other));
    // Quit gives 1, 2 and the close request for the layer's own window gives 1, 2. The one for the
    // other window gives only its raw 2, because the window id is compared.
    EXPECT_EQ(kinds(window::poll_events()), (std::vector<uint32_t>{1, 2, 1, 2, 2, 0}));
    SDL_DestroyWindow(other);
    // Takes the events left by destroying the other window.
    window::poll_events();
}

TEST_F(PumpTest, MovesAndGeometryChanges) {
    push_window_event(SDL_EVENT_WINDOW_MOVED, id(), 30, 40);
    const VantorEvent* events = window::poll_events();
    ASSERT_EQ(kinds(events), (std::vector<uint32_t>{3, 2, 0}));
    EXPECT_EQ(events[0].windowPos.x, 30);
    EXPECT_EQ(events[0].windowPos.y, 40);
    EXPECT_EQ(events[1].sdl.type, SDL_EVENT_WINDOW_MOVED);

    push_window_event(SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED, id());
    push_window_event(SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED, id());
    // Each of the two events is translated by itself: 4 then its raw 2 for the pixel size, 9 then
    // its raw 2 for the display scale.
    EXPECT_EQ(kinds(window::poll_events()), (std::vector<uint32_t>{4, 2, 9, 2, 0}));

    // Queued geometry changes come first, in order; equal scales queue only kind 4.
    VantorWindowSize a{640, 480, 640, 480, 640, 480, 1.0f}, b = a, c = a;
    // b differs from a only in width, and c from a only in scale, so the step from b to c is the
    // one that changes the scale (1 to 2) and accounts for the single 9.
    b.width = 800;
    c.scale = 2.0f;
    window::queue_size_change(a, b);
    window::queue_size_change(b, c);
    window::queue_size_change(c, c);
    push_window_event(SDL_EVENT_WINDOW_MOVED, id(), 1, 1);
    EXPECT_EQ(kinds(window::poll_events()), (std::vector<uint32_t>{4, 9, 4, 3, 2, 0}));

    // A framebuffer change announced by VI arrives as kind 4.
    vi::reset();
    GXRenderMode mode{};
    mode.fbWidth = 640;
    mode.efbHeight = 528;
    vi_configure(&mode);
    uint32_t size[2];
    vi_get_render_size(&size);
    EXPECT_EQ(size[1], 528u);
    // Unlike the changes queued directly above, this one is followed by a kind 2, since it travels
    // through the SDL queue.
    EXPECT_EQ(kinds(window::poll_events()), (std::vector<uint32_t>{4, 2, 0}));
    vi_configure(&mode); // same size: nothing announced
    EXPECT_EQ(kinds(window::poll_events()), (std::vector<uint32_t>{0}));
    vi::reset();
}

TEST_F(PumpTest, HidingPausesTheWindowAndTheClock) {
    window::set_visible(false);
    push_window_event(SDL_EVENT_WINDOW_HIDDEN, id());
    EXPECT_EQ(kinds(window::poll_events()), (std::vector<uint32_t>{7, 2, 0}));
    // The reasons are a bit set, so only the window's bit is tested and other reasons may be set
    // or not.
    EXPECT_NE(clock::pause_reasons() & clock::kPauseWindow, 0u);
    // While paused the pump waits a bounded time and returns.
    EXPECT_EQ(kinds(window::poll_events()), (std::vector<uint32_t>{0}));
    window::set_visible(true);
    push_window_event(SDL_EVENT_WINDOW_SHOWN, id());
    EXPECT_EQ(kinds(window::poll_events()), (std::vector<uint32_t>{8, 2, 0}));
    EXPECT_EQ(clock::pause_reasons() & clock::kPauseWindow, 0u);
}

// A window made and not shown yet waits, hidden, for its first frame: that is no pause (the frame
// would never come). Hidden once shown, it pauses.
TEST_F(PumpTest, AWindowWaitingForItsFirstFrameIsNotPaused) {
    // The fixture's window has been shown already, so the layer is shut down and started again to
    // get one that never was. TearDown then closes this second window.
    window::shutdown();
    ASSERT_TRUE(window::initialize());
    ASSERT_TRUE(window::create_window(VANTOR_BACKEND_VULKAN));
    ASSERT_NE(SDL_GetWindowFlags(window::get_sdl_window()) & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_TRUE(window::awaiting_first_frame());
    EXPECT_FALSE(window::is_paused());
    window::show();
    EXPECT_FALSE(window::awaiting_first_frame());
    ASSERT_TRUE(SDL_HideWindow(window::get_sdl_window()));
    // Asked directly after hiding, with no poll between, so the answer can't depend on the pump
    // having seen the event.
    EXPECT_TRUE(window::is_paused());
}

TEST_F(PumpTest, FocusReachesTheRouterAndDropTextsAreKept) {
    push_window_event(SDL_EVENT_WINDOW_FOCUS_LOST, id());
    push_window_event(SDL_EVENT_WINDOW_FOCUS_GAINED, id());
    window::poll_events();
    auto& calls = orv::fakes::calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "input::focus_lost"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "input::focus_gained"), calls.end());

    std::string path = "/tmp/dropped.iso";
    SDL_Event drop{};
    drop.type = SDL_EVENT_DROP_FILE;
    drop.drop.windowID = id();
    // The event holds only a pointer to the text, so path has to live until the last check on it.
    drop.drop.data = path.c_str();
    ASSERT_TRUE(SDL_PushEvent(&drop));
    const VantorEvent* events = window::poll_events();
    // A drop has no translated kind here; it arrives as the raw event alone.
    ASSERT_EQ(kinds(events), (std::vector<uint32_t>{2, 0}));
    EXPECT_STREQ(events[0].sdl.drop.data, "/tmp/dropped.iso");
}

TEST_F(PumpTest, VirtualControllersAddAndRemove) {
    // The fake input answers 42 for an added controller. That number, not the SDL id, must appear
    // in the added event, while the removed event further down carries the SDL joystick id.
    orv::fakes::input().added_result = 42;
    SDL_InitSubSystem(SDL_INIT_GAMEPAD);
    SDL_VirtualJoystickDesc desc;
    // This clears the description and fills in its version, so the fields must be set after it.
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.name = "Test pad";
    SDL_JoystickID joy = SDL_AttachVirtualJoystick(&desc);
    ASSERT_NE(joy, 0u) << SDL_GetError();
    const VantorEvent* events = window::poll_events();
    std::vector<uint32_t> k = kinds(events);
    // Searched for instead of comparing whole lists, since attaching a pad can bring other events
    // too. Index i in k is index i in events, which is why the iterator's offset finds the entry.
    auto it = std::find(k.begin(), k.end(), uint32_t(VANTOR_EVENT_CONTROLLER_ADDED));
    ASSERT_NE(it, k.end());
    EXPECT_EQ(events[it - k.begin()].controller, 42);
    SDL_DetachVirtualJoystick(joy);
    events = window::poll_events();
    k = kinds(events);
    it = std::find(k.begin(), k.end(), uint32_t(VANTOR_EVENT_CONTROLLER_REMOVED));
    ASSERT_NE(it, k.end());
    EXPECT_EQ(events[it - k.begin()].controller, static_cast<int32_t>(joy));
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

TEST(WindowSize, CreationSizeRules) {
    struct Case {
        int32_t iw, ih;
        uint32_t sw;
        int32_t w, h;
    };
    // A zero in either dimension gives 1280x960, even beside a usable one (800, 0). Sizes below
    // the minimum, such as 300x200, become 640x480. A surface width replaces only the width:
    // 800x600 with 1024 gives 1024x600.
    const Case cases[] = {{0, 700, 0, 1280, 960},  {300, 200, 0, 640, 480},     {800, 0, 0, 1280, 960},
                          {100, 100, 0, 640, 480}, {1920, 1080, 0, 1920, 1080}, {800, 600, 1024, 1024, 600}};
    for (const Case& c : cases) {
        VantorConfig config{};
        config.initialWidth = c.iw;
        config.initialHeight = c.ih;
        config.surface.surfaceWidth = c.sw;
        window::CreateSize s = window::creation_size(config);
        EXPECT_EQ(s.width, c.w);
        EXPECT_EQ(s.height, c.h);
    }
}
