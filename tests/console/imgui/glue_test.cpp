// The Dear ImGui glue without a window or device: frame geometry and timing, upload pitches,
// the input layer's event table, text-input sessions for text fields and the cursor lock.
#include "console/imgui/glue.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>

namespace {

using namespace vantor::imgui;
namespace in = vantor::input;

TEST(ImGuiGlue, UploadPitchFrameGeometryAndDelta) {
    // A row has 4 bytes per texel and is rounded up to a multiple of 256, as WebGPU requires for
    // copies from a buffer. 64 texels fill 256 bytes exactly, while 65 need 260 and so get 512.
    const std::pair<uint32_t, uint32_t> pitches[] = {{1, 256}, {64, 256}, {65, 512}, {128, 512}, {129, 768}};
    for (auto [width, pitch] : pitches) EXPECT_EQ(upload_pitch(width), pitch) << width;

    struct Geometry {
        VantorWindowSize size;
        float sx, sy;
    };
    // The expected scale of 2 agrees with 2560 / 1280 and 1440 / 720. A zero width or height gives
    // 1 on that axis alone, so there is no division by zero and the other axis keeps its scale.
    const Geometry geometries[] = {
        {{1280, 720, 640, 480, 2560, 1440, 2}, 2, 2},
        {{0, 720, 640, 480, 2560, 1440, 2}, 1, 2},
        {{1280, 0, 640, 480, 2560, 1440, 2}, 2, 1},
    };
    for (const Geometry& g : geometries) {
        FrameGeometry f = frame_geometry(g.size);
        EXPECT_EQ(f.framebuffer_scale.x, g.sx);
        EXPECT_EQ(f.framebuffer_scale.y, g.sy);
        EXPECT_EQ(f.display_size.x, float(g.size.width));
    }
    // The arguments are the previous and the current time in nanoseconds, with 0 for no previous
    // frame. Where no positive difference exists the result is 1/60 s, because Dear ImGui asserts
    // on a delta that is not positive. The last case is ordinary: 50,000,000 ns are 0.05 s.
    EXPECT_FLOAT_EQ(frame_delta(0, 5'000'000'000), 1.0f / 60.0f) << "first frame";
    EXPECT_FLOAT_EQ(frame_delta(2'000'000'000, 2'000'000'000), 1.0f / 60.0f) << "no time passed";
    EXPECT_FLOAT_EQ(frame_delta(3'000'000'000, 2'000'000'000), 1.0f / 60.0f) << "clock went back";
    EXPECT_FLOAT_EQ(frame_delta(1'000'000'000, 1'050'000'000), 0.05f);
}

// Gives each test its own Dear ImGui context with the input layer added, and destroys it
// afterwards. The context must exist before the layer is added and before GetIO is called. A
// failed ASSERT in SetUp skips the test body.
class ImGuiLayer : public testing::Test {
protected:
    void SetUp() override {
        initialize();
        ASSERT_TRUE(is_initialized());
        add_input_layer();
        ASSERT_NE(input_layer(), 0u);
        ImGui::GetIO().DisplaySize = ImVec2(0, 0); // window units = interface units
    }
    void TearDown() override {
        shutdown();
        EXPECT_FALSE(is_initialized());
    }
    // Builds an event with source id 1 for a keyboard and 2 for any other kind; the tests tell
    // sources apart by kind, not by id.
    static in::Event event(in::InputSourceKind kind, in::EventPayload payload) {
        return {{kind == in::InputSourceKind::Keyboard ? 1u : 2u, kind}, 0, std::move(payload)};
    }
    // Counts the text events that wait for the next NewFrame, one per character. The queue is
    // internal to Dear ImGui, hence the internal header.
    static size_t queued_text() {
        size_t n = 0;
        for (const ImGuiInputEvent& e : ImGui::GetCurrentContext()->InputEventsQueue)
            n += e.Type == ImGuiInputEventType_Text;
        return n;
    }
};

TEST_F(ImGuiLayer, AFrameThatDrawsNothingHasNoDrawData) {
    ImGuiIO& io = ImGui::GetIO();
    // Declares that the renderer manages textures, so NewFrame does not insist on a font atlas
    // built in advance.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    // SetUp left the display size at zero and no platform back end fills in these values, so the
    // test provides what a frame needs.
    io.DisplaySize = ImVec2(640, 480);
    io.DeltaTime = 1.0f / 60.0f;
    // Two frames, so that the null result is not just an effect of the very first one.
    for (int frame = 0; frame < 2; ++frame) {
        ImGui::NewFrame();
        EXPECT_EQ(render(), nullptr) << frame;
    }
    // A new window is hidden in its first frame while it measures itself: drawn from the second.
    std::shared_ptr<ImDrawData> drawn;
    for (int frame = 0; frame < 2; ++frame) {
        ImGui::NewFrame();
        ImGui::Begin("shown");
        ImGui::TextUnformatted("text");
        ImGui::End();
        // Overwritten by each frame; only the second result is checked.
        drawn = render();
    }
    ASSERT_NE(drawn, nullptr);
    EXPECT_GT(drawn->CmdListsCount, 0);
    EXPECT_GT(drawn->TotalVtxCount, 0);
}

TEST_F(ImGuiLayer, EventTable) {
    using K = in::InputSourceKind;
    // One event with the capture flags in force when it arrives, and the value layer_event must
    // return: 1 if the layer consumes the event, 0 if it passes on.
    struct Case {
        const char* what;
        K source;
        in::EventPayload payload;
        bool capture_keyboard, capture_mouse;
        int32_t consumed;
    };
    in::KeyEvent key;
    key.keycode = 97;
    key.down = true;
    in::PointerEvent pointer;
    const Case cases[] = {
        {"text while not capturing", K::Keyboard, in::TextEvent{"a"}, false, false, 1},
        {"composition", K::Keyboard, in::TextEditingEvent{"k", 0, 1}, false, false, 1},
        {"key, not capturing", K::Keyboard, key, false, false, 0},
        {"key, capturing", K::Keyboard, key, true, false, 1},
        {"mouse, not capturing", K::Mouse, pointer, true, false, 0},
        {"mouse, capturing", K::Mouse, pointer, false, true, 1},
        {"keyboard reset", K::Keyboard, in::ResetEvent{}, true, true, 0},
        {"gamepad", K::Gamepad, in::GamepadButtonEvent{0, true}, true, true, 0},
        {"touch", K::Touch, pointer, true, true, 0},
        {"sensor", K::DeviceSensors, in::SensorEvent{}, true, true, 0},
        {"text from a touch source", K::Touch, in::TextEvent{"a"}, true, true, 0},
    };
    ImGuiIO& io = ImGui::GetIO();
    for (const Case& c : cases) {
        // NewFrame normally computes these flags. No frame runs in this loop, so the values set by
        // hand stay in force.
        io.WantCaptureKeyboard = c.capture_keyboard;
        io.WantCaptureMouse = c.capture_mouse;
        io.WantTextInput = false;
        in::Event e = event(c.source, c.payload);
        EXPECT_EQ(layer_event(&e, nullptr), c.consumed) << c.what;
        in::SourceIdentity source = e.source;
        // Blocking depends on the kind of source and its capture flag, not on the payload. The
        // keyboard reset shows the difference: the event is not consumed, although its source is
        // blocked.
        const bool blocks = c.source == K::Keyboard ? c.capture_keyboard
                            : c.source == K::Mouse  ? c.capture_mouse
                                                    : false;
        EXPECT_EQ(layer_blocks_source(&source, nullptr), blocks) << c.what;
    }
    // No frame empties the queue between rows, so this counts over the whole table: the first row
    // adds one character, the composition and the touch text none.
    EXPECT_EQ(queued_text(), 1u) << "only the keyboard's text reached Dear ImGui";
}

TEST_F(ImGuiLayer, ASessionThatIsNotActiveDropsQueuedText) {
    ImGui::GetIO().AddInputCharactersUTF8("abc");
    ASSERT_GT(queued_text(), 0u);
    // Neither 42 nor 99 is a session opened here: the state in the event decides whether text is
    // dropped, not the id. Both events return 0 and so are not consumed.
    in::Event active = event(in::InputSourceKind::Keyboard, in::TextSessionEvent{42, in::TextActive});
    EXPECT_EQ(layer_event(&active, nullptr), 0);
    EXPECT_GT(queued_text(), 0u);
    in::Event suspended = event(in::InputSourceKind::Keyboard, in::TextSessionEvent{99, in::TextInactive});
    EXPECT_EQ(layer_event(&suspended, nullptr), 0);
    EXPECT_EQ(queued_text(), 0u);
    EXPECT_TRUE(ImGui::GetIO().InputQueueCharacters.empty());
}

TEST_F(ImGuiLayer, TextFieldsOpenUpdateAndEndSessions) {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGuiPlatformImeData data;
    data.WantVisible = true;
    data.InputPos = ImVec2(10, 20);
    data.InputLineHeight = 12;
    // Setting the active id by hand acts as focus on a text field, without drawing one. A session
    // belongs to this id, so changing it means another field.
    ctx->ActiveId = 7;
    set_ime_data(ctx, viewport, &data);
    const uint64_t first = ime_session();
    ASSERT_NE(first, 0u);
    EXPECT_NE(in::text_state(first), in::TextNone) << "the router knows it (no platform text input here)";

    // The cursor moves within the same field: the same session is updated.
    data.InputPos = ImVec2(30, 20);
    set_ime_data(ctx, viewport, &data);
    EXPECT_EQ(ime_session(), first);

    // Another field: a new session, the old one ends.
    ctx->ActiveId = 8;
    set_ime_data(ctx, viewport, &data);
    const uint64_t second = ime_session();
    EXPECT_NE(second, first);
    EXPECT_EQ(in::text_state(first), in::TextNone);
    EXPECT_NE(in::text_state(second), in::TextNone);

    // The active id is still 8; hiding the text input is enough to end the session, and 0 then
    // means that none is open.
    data.WantVisible = false;
    set_ime_data(ctx, viewport, &data);
    EXPECT_EQ(ime_session(), 0u);
    EXPECT_EQ(in::text_state(second), in::TextNone);
}

// Unlocking may clear the flag only if locking was what set it. In the second half the flag is
// there before the lock, so it must survive the whole pair.
TEST_F(ImGuiLayer, TheCursorLockKeepsSomeoneElsesFlag) {
    ImGuiIO& io = ImGui::GetIO();
    lock_mouse_cursor(true);
    EXPECT_TRUE(io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);
    lock_mouse_cursor(false);
    EXPECT_FALSE(io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange; // someone else's
    lock_mouse_cursor(true);
    lock_mouse_cursor(false);
    EXPECT_TRUE(io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);
}

// Uses no fixture, so there is no context. The pass is null in both calls, which works only
// because draw returns before using it when there is no data or no command list.
TEST(ImGuiGlue, DrawingNothingTouchesNothing) {
    draw(nullptr, nullptr);
    auto empty = std::make_shared<DrawDataImpl>();
    draw(nullptr, empty); // zero command lists: no pass use, no backend call
    EXPECT_EQ(pending_texture_requests(), 0u);
    shutdown(); // without a context: nothing
    EXPECT_FALSE(is_initialized());
}

} // namespace
