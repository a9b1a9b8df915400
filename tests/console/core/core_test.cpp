/*
 * Checks the order in which the layer starts up, runs frames and shuts down, with a fake platform
 * in place of real windows and graphics devices. The fakes write their calls into one shared log,
 * which the tests compare with an expected sequence. Global sets decide which windows and devices
 * fail, so the fallback between backends can be steered case by case. A test prepares the config
 * and the fakes, calls vantor_start_up, and often clears the log before the step it looks at.
 * SetUp puts shared state back and is also called inside tests that start the layer more than
 * once.
 */
#include <gtest/gtest.h>

#include "console/config/layer_config.h"
#include "console/core/vantor.h"
#include "console/log/log.h"
#include "console/window/window.h"
#include "fakes/calls.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>

using orv::fakes::calls;
using orv::fakes::record;

namespace {

// Backends in this set get no window: create_window returns false for them. The fake platform's
// functions capture nothing, so what they answer has to lie in globals like this one.
std::set<VantorBackend> g_failing_windows;
std::set<VantorBackend> g_failing_devices;
std::set<VantorBackend> g_cpu_only; // a CPU adapter only: refused unless software adapters are allowed
// Set anew by each gpu_initialize call, so it tells only about the latest attempt; it has to be
// asked for before the next backend is tried.
bool g_refused_cpu = false;
WGPUBackendType g_device_backend = WGPUBackendType_Vulkan;
std::vector<std::string> g_lines;

void capture(int32_t, const char* module, const char* message, uint32_t length) {
    g_lines.push_back(std::string(module) + ": " + std::string(message, length));
}

// Builds a platform whose entries answer from the globals above. It sets no list of backends, so
// tests that need a fixed order fill in `backends` before they pass the result to set_platform.
vantor::core::Platform fake_platform() {
    vantor::core::Platform p{};
    p.window_initialize = [] {
        record("window::initialize");
        vantor::window::set_surface_kind(vantor::layer_config().surface.surfaceKind);
        return true;
    };
    p.add_event_watch = [] {
        record("window::add_event_watch");
        return true;
    };
    p.create_window = [](VantorBackend b) {
        record("window::create_window " + std::to_string(b));
        return !g_failing_windows.count(b);
    };
    p.destroy_window = [] { record("window::destroy_window"); };
    p.create_renderer = [] {
        record("window::create_renderer");
        return true;
    };
    p.show_window = [] { record("window::show"); };
    p.gpu_initialize = [](VantorBackend b, bool software) {
        record("gpu::initialize " + std::to_string(b) + (software ? " software" : ""));
        // Asked without software, a backend in g_cpu_only fails and is remembered as refused. A
        // backend that is only in g_failing_devices fails either way and leaves this false, so it
        // does not qualify for a second try.
        g_refused_cpu = g_cpu_only.count(b) && !software;
        return !g_failing_devices.count(b) && !g_refused_cpu;
    };
    p.gpu_cpu_adapter_refused = [] { return g_refused_cpu; };
    p.gpu_backend_type = [] { return g_device_backend; };
    p.gpu_shutdown = [] { record("gpu::shutdown"); };
    p.window_shutdown = [] { record("window::shutdown"); };
    p.system_report = [] { record("system_info::log_all"); };
    p.adapter_report = [] { record("system_info::log_adapter"); };
    return p;
}

class CoreTest : public testing::Test {
protected:
    // Besides the framework, tests call this for a fresh start in between. It sets only three
    // config fields; others, such as uiReadyHook or graphicsBackend, keep what the test put there.
    void SetUp() override {
        orv::fakes::reset();
        g_failing_windows.clear();
        g_failing_devices.clear();
        g_cpu_only.clear();
        g_refused_cpu = false;
        g_device_backend = WGPUBackendType_Vulkan;
        g_lines.clear();
        vantor::core::set_platform(fake_platform());
        config.surface.surfaceKind = VANTOR_SURFACE_NONE;
        config.logSink = &capture;
        config.minimumLogLevel = VANTOR_LOG_DEBUG;
    }
    void TearDown() override {
        vantor::core::set_platform(vantor::core::default_platform());
        vantor::set_log_sink(nullptr);
    }
    // Keeps only the calls of the backend search, in their order, so that a test can compare the
    // whole search without naming the other start-up steps.
    std::vector<std::string> attempts() const {
        std::vector<std::string> out;
        for (const auto& c : calls())
            if (c.rfind("window::create_window", 0) == 0 || c.rfind("gpu::initialize", 0) == 0 ||
                c == "window::destroy_window")
                out.push_back(c);
        return out;
    }
    VantorConfig config{};
};

} // namespace

TEST_F(CoreTest, StartUpRunsInOrderAndSettlesTheRecord) {
    VantorInfo info = vantor_start_up(0, nullptr, &config);
    const VantorBackend first = vantor::core::platform_backends()[0];
    // The host report comes before the device attempt and the adapter report after it, since only
    // then is there an adapter to name. No uiReadyHook is set here, and the list has no
    // imgui::initialize; RmlUi starts all the same.
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"system_info::log_all", "gfx::reset_output_layout", "window::initialize",
                                        "window::add_event_watch", "gpu::initialize " + std::to_string(first),
                                        "system_info::log_adapter", "gx::connect_runtime", "gfx::initialize",
                                        "gx::fifo::init 2", "rmlui::initialize"}));
    EXPECT_EQ(info.backend, first);
    EXPECT_EQ(vantor_get_backend(), first);
    EXPECT_EQ(info.window, nullptr);
    ASSERT_FALSE(g_lines.empty());
    EXPECT_EQ(g_lines.front(), "vantor: Vantor initializing");
    EXPECT_EQ(g_lines.back(), "vantor: Using framebuffer size 640x480 scale 1");

    // The test leaves these fields unset, so the values checked here are the ones start-up fills
    // in.
    const VantorConfig& kept = vantor::layer_config();
    EXPECT_STREQ(kept.applicationName, "Vantor");
    EXPECT_EQ(kept.sampleCount, 1u);
    EXPECT_EQ(kept.anisotropyLimit, 16);
    std::string pref = SDL_GetPrefPath(nullptr, "Vantor");
    EXPECT_EQ(info.configDirectory, pref);
    EXPECT_EQ(info.cacheDirectory, pref);
    EXPECT_STREQ(kept.resourceDirectory, SDL_GetBasePath());
    EXPECT_TRUE(vantor::core::first_poll_pending());
}

TEST_F(CoreTest, CallerStringsAreCopiedAndMinimumLevelFiltersLines) {
    std::string name = "Orvelan test";
    config.applicationName = name.c_str();
    config.configDirectory = "/tmp/cfg";
    config.sampleCount = 4;
    config.anisotropyLimit = 8;
    config.minimumLogLevel = VANTOR_LOG_WARNING;
    VantorInfo info = vantor_start_up(0, nullptr, &config);
    // The new text has the same 12 characters, so it overwrites the buffer that was handed to
    // start-up. A record that had kept the pointer would now read the changed text.
    name.assign("changed!!!!!");
    EXPECT_STREQ(vantor::layer_config().applicationName, "Orvelan test");
    EXPECT_STREQ(info.configDirectory, "/tmp/cfg");
    EXPECT_EQ(vantor::layer_config().sampleCount, 4u);
    EXPECT_EQ(vantor::layer_config().anisotropyLimit, 8);
    // A start that succeeds logs nothing at warning level or above, so with this minimum no line
    // reaches the sink.
    EXPECT_TRUE(g_lines.empty());
}

TEST_F(CoreTest, BackendFallbackOrderWithInjectedFailures) {
    // A fixed order makes the cases independent of the system the test runs on. kTwo below stands
    // for a platform without Direct3D.
    static constexpr VantorBackend kFour[] = {VANTOR_BACKEND_D3D12, VANTOR_BACKEND_VULKAN, VANTOR_BACKEND_D3D11,
                                              VANTOR_BACKEND_NULL};
    static constexpr VantorBackend kTwo[] = {VANTOR_BACKEND_VULKAN, VANTOR_BACKEND_NULL};
    struct Case {
        VantorBackend requested;
        std::set<VantorBackend> failing_windows, failing_devices;
        int32_t kind;
        // The number after each call is the value of the backend: 1 is D3D11, 2 D3D12, 4 Vulkan
        // and 8 Null. A failure shows up as the tries that follow it.
        std::vector<std::string> expected;
        VantorBackend chosen;
        std::span<const VantorBackend> order = kFour;
    };
    const Case cases[] = {
        {VANTOR_BACKEND_D3D12, {}, {}, VANTOR_SURFACE_NONE, {"gpu::initialize 2"}, VANTOR_BACKEND_D3D12},
        // A requested backend that failed is not tried again in the fallback order.
        {VANTOR_BACKEND_D3D12,
         {},
         {VANTOR_BACKEND_D3D12},
         VANTOR_SURFACE_NONE,
         {"gpu::initialize 2", "gpu::initialize 4"},
         VANTOR_BACKEND_VULKAN},
        // A platform without Direct3D never tries it, not even when it is requested.
        {VANTOR_BACKEND_D3D12,
         {},
         {},
         VANTOR_SURFACE_SDL_WINDOW,
         {"window::create_window 4", "gpu::initialize 4"},
         VANTOR_BACKEND_VULKAN,
         kTwo},
        {VANTOR_BACKEND_AUTO,
         {},
         {VANTOR_BACKEND_VULKAN},
         VANTOR_SURFACE_SDL_WINDOW,
         {"window::create_window 4", "gpu::initialize 4", "window::destroy_window", "window::create_window 8",
          "gpu::initialize 8"},
         VANTOR_BACKEND_NULL,
         kTwo},
        {VANTOR_BACKEND_AUTO,
         {},
         {VANTOR_BACKEND_D3D12, VANTOR_BACKEND_VULKAN, VANTOR_BACKEND_D3D11},
         VANTOR_SURFACE_NONE,
         {"gpu::initialize 2", "gpu::initialize 4", "gpu::initialize 1", "gpu::initialize 8"},
         VANTOR_BACKEND_NULL},
        // With an SDL window: a failed window skips the device, a failed device destroys the window.
        {VANTOR_BACKEND_AUTO,
         {VANTOR_BACKEND_D3D12},
         {VANTOR_BACKEND_VULKAN},
         VANTOR_SURFACE_SDL_WINDOW,
         {"window::create_window 2", "window::create_window 4", "gpu::initialize 4", "window::destroy_window",
          "window::create_window 1", "gpu::initialize 1"},
         VANTOR_BACKEND_D3D11},
    };
    for (const Case& c : cases) {
        // Clears the call log and the failure sets of the case before. It also installs a platform
        // without the case's order, so the platform has to be set again after it.
        SetUp();
        vantor::core::Platform platform = fake_platform();
        platform.backends = c.order;
        vantor::core::set_platform(platform);
        config.graphicsBackend = c.requested;
        config.surface.surfaceKind = c.kind;
        g_failing_windows = c.failing_windows;
        g_failing_devices = c.failing_devices;
        VantorInfo info = vantor_start_up(0, nullptr, &config);
        EXPECT_EQ(attempts(), c.expected) << "requested " << c.requested;
        EXPECT_EQ(info.backend, c.chosen);
    }
}

// A machine whose only adapter is a CPU one runs on it, not on the Null backend, which draws
// nothing; only the backends that refused a CPU adapter are asked again.
TEST_F(CoreTest, ACpuAdapterIsTakenBeforeTheNullBackend) {
    static constexpr VantorBackend kFour[] = {VANTOR_BACKEND_D3D12, VANTOR_BACKEND_VULKAN, VANTOR_BACKEND_D3D11,
                                              VANTOR_BACKEND_NULL};
    struct Case {
        bool allowed;
        std::set<VantorBackend> cpu_only, failing;
        std::vector<std::string> expected;
        VantorBackend chosen;
    } const cases[] = {
        {false,
         {VANTOR_BACKEND_VULKAN},
         {VANTOR_BACKEND_D3D12, VANTOR_BACKEND_D3D11},
         {"gpu::initialize 2", "gpu::initialize 4", "gpu::initialize 1", "gpu::initialize 4 software"},
         VANTOR_BACKEND_VULKAN},
        // A hardware adapter later in the order wins over an earlier CPU one.
        {false, {VANTOR_BACKEND_D3D12}, {}, {"gpu::initialize 2", "gpu::initialize 4"}, VANTOR_BACKEND_VULKAN},
        // Allowed from the start: one pass.
        {true, {VANTOR_BACKEND_D3D12}, {}, {"gpu::initialize 2 software"}, VANTOR_BACKEND_D3D12},
        // Nothing refused a CPU adapter: straight on to Null.
        {false,
         {},
         {VANTOR_BACKEND_D3D12, VANTOR_BACKEND_VULKAN, VANTOR_BACKEND_D3D11},
         {"gpu::initialize 2", "gpu::initialize 4", "gpu::initialize 1", "gpu::initialize 8"},
         VANTOR_BACKEND_NULL},
    };
    for (const Case& c : cases) {
        SetUp();
        vantor::core::Platform platform = fake_platform();
        platform.backends = kFour;
        vantor::core::set_platform(platform);
        config.allowSoftwareAdapter = c.allowed;
        g_cpu_only = c.cpu_only;
        g_failing_devices = c.failing;
        VantorInfo info = vantor_start_up(0, nullptr, &config);
        EXPECT_EQ(attempts(), c.expected);
        EXPECT_EQ(info.backend, c.chosen);
        const bool said =
            std::find(g_lines.begin(), g_lines.end(),
                      "vantor: No graphics adapter other than a CPU one answered; using the CPU adapter rather than "
                      "the Null backend, which draws nothing (drawing will be slow)") != g_lines.end();
        // The line belongs to a second pass only. In the first case Vulkan is refused, then taken
        // with software, so it is logged; in the second D3D12 was refused but Vulkan won, so it is
        // not. The empty check comes before begin(), which must not be dereferenced on an empty
        // set.
        EXPECT_EQ(said, !c.allowed && !c.cpu_only.empty() && c.chosen == *c.cpu_only.begin());
    }
}

TEST_F(CoreTest, NullDeviceGetsAnSdlRendererOnlyWithAWindow) {
    g_device_backend = WGPUBackendType_Null;
    config.surface.surfaceKind = VANTOR_SURFACE_SDL_WINDOW;
    vantor_start_up(0, nullptr, &config);
    // The renderer follows the type of the device that was made, not the backend asked for:
    // start-up succeeds on its first try here, and only gpu_backend_type says Null.
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "window::create_renderer"), 1);
    SetUp();
    g_device_backend = WGPUBackendType_Vulkan;
    config.surface.surfaceKind = VANTOR_SURFACE_SDL_WINDOW;
    vantor_start_up(0, nullptr, &config);
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "window::create_renderer"), 0);
}

TEST_F(CoreTest, NoBackendWorkingIsFatal) {
    // The block runs in a child process, so the failures it inserts do not touch this one.
    // EXPECT_DEATH matches the child's error stream, and with the sink removed the message does
    // not end up in capture.
    EXPECT_DEATH(
        {
            g_failing_devices.insert(VANTOR_BACKEND_D3D12);
            g_failing_devices.insert(VANTOR_BACKEND_VULKAN);
            g_failing_devices.insert(VANTOR_BACKEND_D3D11);
            g_failing_devices.insert(VANTOR_BACKEND_NULL);
            config.logSink = nullptr;
            vantor_start_up(0, nullptr, &config);
        },
        "Error initializing graphics for surface type 7");
}

TEST_F(CoreTest, FifoModeSelection) {
    // Modes 0, 1 and 2 reach the FIFO as 2, 1 and 0. An unknown mode such as 5 is treated like 0.
    const std::pair<int32_t, std::string> cases[] = {
        {0, "gx::fifo::init 2"}, {1, "gx::fifo::init 1"}, {2, "gx::fifo::init 0"}, {5, "gx::fifo::init 2"}};
    for (const auto& [mode, expected] : cases) {
        SetUp();
        config.gxFifoMode = mode;
        vantor_start_up(0, nullptr, &config);
        EXPECT_NE(std::find(calls().begin(), calls().end(), expected), calls().end()) << mode;
    }
}

namespace {
std::vector<std::string> g_hook_seen;
void ui_ready(const VantorWindowSize* size) {
    g_hook_seen.push_back("uiReadyHook " + std::to_string(size->fbWidth));
    record("uiReadyHook");
}
} // namespace

TEST_F(CoreTest, InterfaceRenderersWaitForAPrimaryTargetAndTheHookRunsOnce) {
    orv::fakes::gfx().primary_target = false;
    config.uiReadyHook = &ui_ready;
    vantor_start_up(0, nullptr, &config);
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "imgui::initialize"), 0);
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "rmlui::initialize"), 0);

    orv::fakes::gfx().primary_target = true;
    calls().clear();
    ASSERT_TRUE(vantor_begin_frame());
    // The hook runs after Dear ImGui is initialized and before its backends are set up. Both
    // interfaces are ready before the FIFO begins the frame.
    std::vector<std::string> expected{"gx::begin_frame",   "gfx::begin_frame",     "gx::remap_viewport_on_resize",
                                      "imgui::initialize", "uiReadyHook",          "imgui::init_backends",
                                      "rmlui::initialize", "gx::fifo::begin_frame"};
    EXPECT_EQ(calls(), expected);
    EXPECT_FALSE(vantor::core::imgui_frame_open()); // the layout has no render target
    vantor_end_frame();
    EXPECT_FALSE(orv::fakes::gfx().pushed_draw_data);

    calls().clear();
    ASSERT_TRUE(vantor_begin_frame());
    // The second frame finds the interface already up and must not call the hook again.
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "uiReadyHook"), 0);
}

// The null backend on an SDL window presents through SDL's renderer: with no present target
// (SDL's offscreen driver gives its window no surface) the interface comes up at start-up all
// the same. Any other backend on that window still waits for the target.
TEST_F(CoreTest, OnTheNullBackendTheInterfaceNeedsNoPresentTarget) {
    orv::fakes::gfx().primary_target = false;
    config.surface.surfaceKind = VANTOR_SURFACE_SDL_WINDOW;
    config.uiReadyHook = &ui_ready;
    g_device_backend = WGPUBackendType_Null;
    vantor_start_up(0, nullptr, &config);
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "imgui::initialize"), 1);
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "uiReadyHook"), 1);
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "rmlui::initialize"), 1);

    // SetUp brings the Vulkan device type back, while uiReadyHook stays set. With the target taken
    // away again below, only the device type differs from the first half.
    SetUp();
    orv::fakes::gfx().primary_target = false;
    config.surface.surfaceKind = VANTOR_SURFACE_SDL_WINDOW;
    vantor_start_up(0, nullptr, &config);
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "imgui::initialize"), 0);
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "rmlui::initialize"), 0);
}

TEST_F(CoreTest, NoReadyHookWithoutADearImGuiContext) {
    orv::fakes::ui().imgui_initialize_fails = true;
    config.uiReadyHook = &ui_ready;
    vantor_start_up(0, nullptr, &config);
    ASSERT_TRUE(vantor_begin_frame());
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "uiReadyHook"), 0);
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "imgui::init_backends"), 0);
    // RmlUi does not depend on the Dear ImGui context and comes up even though that failed.
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "rmlui::initialize"), 1);
    orv::fakes::ui().imgui_initialize_fails = false;
}

TEST_F(CoreTest, FrameOrderWithImGuiAndRmlUi) {
    vantor_start_up(0, nullptr, &config);
    auto& layout = orv::fakes::gfx().layout;
    layout.has_render_target = true;
    layout.output_width = 1920;
    layout.output_height = 1080;
    layout.targets[1] = {640, 480};
    layout.current = 3;
    orv::fakes::ui().imgui_initialized = true;
    calls().clear();
    ASSERT_TRUE(vantor_begin_frame());
    EXPECT_TRUE(vantor::core::imgui_frame_open());
    vantor_end_frame();
    // The 640x480 target is 4:3. At the full output height of 1080 it is 1080 * 4 / 3 = 1440 wide,
    // and the 480 pixels left of 1920 are split into 240 on either side, hence 240,0 1440x1080.
    // gfx::finish comes before the interfaces render, and their draw data has to be pushed before
    // gfx::end_frame.
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"gx::begin_frame", "gfx::begin_frame", "gx::remap_viewport_on_resize",
                                        "imgui::new_frame", "gx::fifo::begin_frame", "gx::fifo::flush",
                                        "gx::fifo::end_frame", "gx::resolve_textures", "gfx::finish", "imgui::render",
                                        "rmlui::render 240,0 1440x1080", "gfx::push_ui_draw_data", "gfx::end_frame"}));
    EXPECT_TRUE(orv::fakes::gfx().pushed_draw_data);
    EXPECT_FALSE(vantor::core::imgui_frame_open());
}

// The layer's own window is shown only once its first frame has been drawn and presented, so
// that no unpainted window waits through the rest of the start-up; it is shown once.
TEST_F(CoreTest, TheWindowIsShownWithItsFirstFrame) {
    config.surface.surfaceKind = VANTOR_SURFACE_SDL_WINDOW;
    orv::fakes::gfx().primary_target_ready = false; // no window here to refuse frames for
    vantor_start_up(0, nullptr, &config);
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "window::show"), 0);
    for (int frame = 0; frame < 2; ++frame) {
        calls().clear();
        ASSERT_TRUE(vantor_begin_frame());
        vantor_end_frame();
        // The sync with the render worker stands between the end of the frame and the showing, so
        // the window does not appear ahead of work that is still queued.
        const std::vector<std::string> first{"gfx::end_frame", "gfx::render_worker::sync", "window::show"};
        const std::vector<std::string> later{"gfx::end_frame"};
        const std::vector<std::string>& expected = frame == 0 ? first : later;
        ASSERT_GE(calls().size(), expected.size());
        // Only the tail of the log is compared: three calls for the first frame, one for the
        // second. A window shown again would stand last, where gfx::end_frame is expected.
        const std::vector<std::string> done(calls().end() - std::ptrdiff_t(expected.size()), calls().end());
        EXPECT_EQ(done, expected) << "frame " << frame;
    }
    // Without a window of its own the layer shows nothing.
    SetUp();
    vantor_start_up(0, nullptr, &config);
    ASSERT_TRUE(vantor_begin_frame());
    vantor_end_frame();
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "window::show"), 0);
}

TEST_F(CoreTest, RefusedFramesAreSkipped) {
    vantor_start_up(0, nullptr, &config);
    orv::fakes::gfx().begin_frame_result = false;
    calls().clear();
    EXPECT_FALSE(vantor_begin_frame());
    // The refusal ends the frame at once: no viewport, interface or FIFO call follows.
    EXPECT_EQ(calls(), (std::vector<std::string>{"gx::begin_frame", "gfx::begin_frame"}));
}

TEST_F(CoreTest, FirstPollStartsGamepadsOnceAndShutDownRunsInOrder) {
    config.surface.surfaceKind = VANTOR_SURFACE_NATIVE_WINDOW;
    config.surface.surfaceWidth = 640;
    config.surface.surfaceHeight = 480;
    vantor_start_up(0, nullptr, &config);
    vantor::core::set_platform([] {
        auto p = fake_platform();
        return p;
    }());
    calls().clear();
    vantor_poll_events();
    vantor_poll_events();
    // Gamepads start with the first poll after start-up; the second poll must leave them alone.
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "input::gamepad::init"), 1);
    EXPECT_TRUE(vantor::core::gamepads_started());
    calls().clear();
    vantor_shut_down();
    // The FIFO stops and the render worker is synced first, so that no queued drawing is left when
    // the interfaces, then gfx, then the device go away. The window goes last and so outlives the
    // device.
    EXPECT_EQ(calls(), (std::vector<std::string>{"gx::fifo::shutdown", "gfx::render_worker::sync", "rmlui::shutdown",
                                                 "imgui::shutdown", "gfx::shutdown", "gpu::shutdown",
                                                 "input::gamepad::shutdown", "window::shutdown"}));
}

TEST_F(CoreTest, WithoutASurfaceGamepadsNeverStart) {
    vantor_start_up(0, nullptr, &config);
    const VantorEvent* events = vantor_poll_events();
    // An event of kind NONE marks the end of the list, so with nothing to report it is the first
    // entry.
    EXPECT_EQ(events[0].kind, VANTOR_EVENT_NONE);
    calls().clear();
    vantor_shut_down();
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "input::gamepad::init"), 0);
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "input::gamepad::shutdown"), 0);
}

TEST_F(CoreTest, EntryPointSetters) {
    vantor_start_up(0, nullptr, &config);
    size_t count = 0;
    const VantorBackend* list = vantor_get_backend_fallbacks(&count);
#ifdef _WIN32
    const std::vector<VantorBackend> expected{VANTOR_BACKEND_D3D12, VANTOR_BACKEND_VULKAN, VANTOR_BACKEND_D3D11,
                                              VANTOR_BACKEND_NULL};
#else
    const std::vector<VantorBackend> expected{VANTOR_BACKEND_VULKAN, VANTOR_BACKEND_NULL};
#endif
    EXPECT_EQ(std::vector<VantorBackend>(list, list + count), expected);
    // The count is optional, and both calls return the same storage, not a fresh copy.
    EXPECT_EQ(vantor_get_backend_fallbacks(nullptr), list);

    vantor_set_clock_speed(2.0f);
    EXPECT_FLOAT_EQ(vantor_get_clock_speed(), 2.0f);
    // The speed is global to the clock and SetUp sets none, so it is put back to 1 here.
    vantor_set_clock_speed(1.0f);

    vantor_set_log_level(VANTOR_LOG_ERROR);
    // The level is kept in two places, the layer config and the logger, and the setter has to
    // change both.
    EXPECT_EQ(vantor::layer_config().minimumLogLevel, VANTOR_LOG_ERROR);
    EXPECT_EQ(vantor::minimum_log_level(), VANTOR_LOG_ERROR);

    vantor_set_pause_when_unfocused(true);
    EXPECT_TRUE(vantor::layer_config().pauseWhenUnfocused);
    EXPECT_TRUE(vantor_set_background_joystick_events(true));
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "1");

    VantorWindowSize size{};
    // The call fills the struct and returns the pointer it was given. No size was configured, and
    // the width still comes out as 1280.
    EXPECT_EQ(vantor_get_window_size(&size), &size);
    EXPECT_EQ(size.width, 1280u);
}
