// Router events into the interface context: the key, modifier and button tables, the letter-box
// mapping, Return's line feed, touch slots and their events, and mouse capture and resets.
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "console/rmlui/sdl_platform.h"
#include "fakes/rmlui_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace vantor::rmlui;
namespace in = vantor::input;

// Checks the three lookup tables directly, then drives a live context with hand-built router and
// window events. The fixture loads a document with one box, and a listener on that document
// records the events that reach it; tests compare this record with the state kept in the touch
// slots and the held mouse buttons. The window size is a global that tests change halfway to move
// or break the mapping, so SetUp puts it back each time. Tests also clear the record between
// steps, so that a check sees only the events of its own step.
TEST(InputTables, KeysModifiersAndButtons) {
    // Pairs of an SDL keycode and the RmlUi key number it must give. Codes with 0x40000000 set are
    // SDL's scancode-based keycodes. A result of 0 means no key: 97 ('a') gives 12, but 65 ('A')
    // gives 0, because SDL names a letter key by its lower-case character.
    const std::pair<uint32_t, int> keys[] = {
        {8, 69},           {9, 70},           {13, 72},          {27, 81},
        {32, 1},           {127, 99},         {48, 2},           {57, 11},
        {97, 12},          {122, 37},         {59, 38},          {43, 39},
        {44, 40},          {45, 41},          {46, 42},          {47, 43},
        {96, 44},          {91, 45},          {92, 46},          {93, 47},
        {34, 48},          {0x40000039, 74},  {0x40000047, 132}, {0x40000053, 131},
        {0x40000048, 73},  {0x4000003A, 107}, {0x40000045, 118}, {0x40000068, 119},
        {0x4000006A, 121}, {0x40000049, 98},  {0x4000004A, 89},  {0x4000004B, 86},
        {0x4000004D, 88},  {0x4000004E, 87},  {0x4000004F, 92},  {0x40000050, 90},
        {0x40000051, 93},  {0x40000052, 91},  {0x40000054, 67},  {0x40000055, 62},
        {0x40000056, 65},  {0x40000057, 63},  {0x40000058, 61},  {0x40000063, 66},
        {0x40000067, 68},  {0x40000059, 52},  {0x40000061, 60},  {0x40000062, 51},
        {0x40000075, 100}, {0x4000009C, 71},  {0x400000E0, 140}, {0x400000E1, 138},
        {0x400000E2, 142}, {0x400000E3, 175}, {0x400000E4, 141}, {0x400000E5, 139},
        {0x400000E6, 143}, {0x400000E7, 176}, {65, 0},           {0x40000046, 0},
        {0x4000004C, 0},   {0x4000006B, 0},   {0x400000E8, 0},   {0, 0},
    };
    for (auto [code, key] : keys) EXPECT_EQ(convert_key_code(code), key) << std::hex << code;

    // The left and right bits of a modifier give the same RmlUi bit, so having both set adds
    // nothing. 0xE3C3 shows this: 64 + 16 + 4 + 2 + 1 = 87, with 0x4000 adding nothing. 0xFFFF
    // gives all seven result bits, 127.
    const std::pair<uint16_t, int> modifiers[] = {
        {0x0040, 1},  {0x0080, 1},  {0x0001, 2},  {0x0002, 2}, {0x0100, 4},  {0x0200, 4},   {0x0400, 8}, {0x0800, 8},
        {0x2000, 16}, {0x1000, 32}, {0x8000, 64}, {0x4000, 0}, {0xE3C3, 87}, {0xFFFF, 127}, {0, 0},
    };
    for (auto [sdl, rml] : modifiers) EXPECT_EQ(convert_modifiers(sdl), rml) << std::hex << sdl;

    // SDL numbers the middle button 2 and the right one 3, RmlUi the other way round and from 0.
    // Button 0, which SDL does not use, lands on 3 like the extra buttons.
    const std::pair<uint32_t, int> buttons[] = {{1, 0}, {3, 1}, {2, 2}, {4, 3}, {5, 3}, {0, 3}};
    for (auto [sdl, rml] : buttons) EXPECT_EQ(convert_mouse_button(sdl), rml) << sdl;
}

// A letter-boxed window: 800 × 480 pixels for a 640 × 480 picture, so the interface covers
// x 80 to 720.
VantorWindowSize g_size{800, 480, 640, 480, 800, 480, 1.0f};
// The platform holds a pointer to this function, so a test that changes g_size changes what the
// next mapping sees, without a new initialize.
VantorWindowSize window_size() { return g_size; }

// Holds copies, because an Rml::Event does not outlive its dispatch.
struct Seen {
    std::string type;
    Rml::Dictionary parameters;
};

// Sees only the event types that SetUp subscribes to, so an empty record says nothing about
// others, such as mousemove. RmlUi does not own listeners: this one must outlive the document,
// which holds because TearDown shuts the interface down before the fixture's members are
// destroyed.
class Recorder : public Rml::EventListener {
public:
    void ProcessEvent(Rml::Event& event) override { seen.push_back({event.GetType(), event.GetParameters()}); }
    std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (const Seen& s : seen) out.push_back(s.type);
        return out;
    }
    // The interface's own touch events only (the engine also emulates the mouse for touches).
    std::vector<Seen> touches() const {
        std::vector<Seen> out;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        for (const Seen& s : seen)
            if (s.type.rfind("touch", 0) == 0) out.push_back(s);
        return out;
    }
    std::vector<std::string> touch_types() const {
        std::vector<std::string> out;
        for (const Seen& s : touches()) out.push_back(s.type);
        return out;
    }
    long count(const std::string& type) const {
        return std::count_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.type == type; });
    }
    std::vector<Seen> seen;
};

class InputTranslation : public testing::Test {
protected:
    void SetUp() override {
        previous_ = set_platform({nullptr, &window_size});
        // Must come before initialize: a test may have left the width at 0 or a larger window
        // behind.
        g_size = {800, 480, 640, 480, 800, 480, 1.0f};
        initialize(g_size);
        ASSERT_TRUE(is_initialized());
        Rml::Context* context = get_context();
        // The picture keeps its 640:480 shape, so an 800 × 480 window gives a context 640 wide,
        // with a bar of 80 on either side.
        ASSERT_EQ(context->GetDimensions(), Rml::Vector2i(640, 480));
        document = context->LoadDocumentFromMemory(R"(<rml><head><style>
            body { width: 100%; height: 100%; margin: 0; }
            #box { position: absolute; left: 100px; top: 100px; width: 100px; height: 100px; }
            </style></head><body><div id="box"/></body></rml>)");
        ASSERT_NE(document, nullptr);
        document->Show();
        for (const char* type :
             {"touchstart", "touchmove", "touchend", "touchcancel", "keydown", "textinput", "mousedown", "mouseup"})
            document->AddEventListener(type, &events);
        // Lays the document out, so that the first pointer event of a test can already find the
        // box under it.
        context->Update();
    }
    void TearDown() override {
        shutdown();
        set_platform(previous_);
    }
    // The source ids, 2 for the mouse and 3 for touch, match those the tests put in their reset
    // events.
    static in::Event pointer(in::InputSourceKind kind, int32_t action, float x, float y, uint64_t id = 1,
                             uint8_t button = 1) {
        in::PointerEvent p;
        p.pointer_id = id;
        p.action = action;
        p.x = x;
        p.y = y;
        p.button = button;
        return {{kind == in::InputSourceKind::Mouse ? 2u : 3u, kind}, 0, p};
    }
    static in::Event touch(int32_t action, float x, float y, uint64_t finger) {
        return pointer(in::InputSourceKind::Touch, action, x, y, finger);
    }
    static in::Event mouse(int32_t action, float x, float y, uint8_t button) {
        return pointer(in::InputSourceKind::Mouse, action, x, y, 0, button);
    }
    int active_slots() const {
        int n = 0;
        for (int i = 0; i < kTouchSlots; ++i) n += touch_slot(i).active;
        return n;
    }

    orv::fakes::RmlUiRecorder rec; // frames are not rendered here; nothing reaches a runtime
    Platform previous_;
    Rml::ElementDocument* document = nullptr;
    Recorder events;
};

TEST_F(InputTranslation, PointsMapThroughTheLetterBox) {
    struct Case {
        float x, y;
        ContextPoint expected;
    };
    // Context x is window x minus 80. Points in the bars stay valid and are not clamped: 40 gives
    // -40. The right edge is exclusive, so 719 gives 639 and is inside, while 720 gives 640 and is
    // not.
    const Case cases[] = {
        {80, 0, {0, 0, true, true}},       {400, 240, {320, 240, true, true}}, {719, 479, {639, 479, true, true}},
        {720, 10, {640, 10, true, false}}, {40, 10, {-40, 10, true, false}},
    };
    for (const Case& c : cases) {
        ContextPoint p = to_context_point(c.x, c.y);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.x;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.x;
        EXPECT_EQ(p.valid, c.expected.valid) << c.x;
        EXPECT_EQ(p.inside, c.expected.inside) << c.x;
    }
    g_size.width = 0;
    EXPECT_FALSE(to_context_point(100, 100).valid) << "an unknown window maps nothing";
}

TEST_F(InputTranslation, ReturnAddsALineFeed) {
    in::KeyEvent key;
    key.keycode = 13;
    key.down = true;
    in::Event event{{0, in::InputSourceKind::Keyboard}, 0, key};
    handle_input_event(event);
    ASSERT_EQ(events.types(), (std::vector<std::string>{"keydown", "textinput"}));
    // The same number that the key table gives for keycode 13.
    EXPECT_EQ(events.seen[0].parameters.at("key_identifier").Get<int>(0), 72);
    events.seen.clear();
    key.keycode = 97; // 'a': no line feed
    handle_input_event({{0, in::InputSourceKind::Keyboard}, 0, key});
    EXPECT_EQ(events.types(), (std::vector<std::string>{"keydown"}));
}

TEST_F(InputTranslation, SixteenFingersAreTrackedAndTheSeventeenthIgnored) {
    for (uint64_t finger = 1; finger <= 16; ++finger) {
        // The fingers land at window x 91 to 106, all within the picture and left of the box.
        InputResult r = handle_input_event(touch(in::Down, 90 + float(finger), 50, finger));
        EXPECT_NE(r.pressed, nullptr) << finger;
    }
    EXPECT_EQ(active_slots(), 16);
    // This point is well inside the picture, so the finger is turned away only because all the
    // slots are taken.
    InputResult r = handle_input_event(touch(in::Down, 300, 300, 17));
    EXPECT_FALSE(r.consumed);
    EXPECT_EQ(r.pressed, nullptr);
    EXPECT_EQ(active_slots(), 16);
    EXPECT_EQ(events.count("touchstart"), 16);
    // A finger that starts outside is never tracked, even when it moves inside.
    handle_input_event(touch(in::Up, 91, 50, 1));
    // Lifting finger 1 freed a slot, so finger 30 is refused for its place in the left bar, not
    // for want of room.
    handle_input_event(touch(in::Down, 40, 50, 30));
    handle_input_event(touch(in::Motion, 300, 50, 30));
    EXPECT_EQ(active_slots(), 15);
    // A touch reset cancels every slot in order.
    events.seen.clear();
    handle_input_event({{3, in::InputSourceKind::Touch}, 0, in::ResetEvent{}});
    EXPECT_EQ(active_slots(), 0);
    // Sixteen fingers less the one already lifted; the refused fingers 17 and 30 get no cancel.
    EXPECT_EQ(events.count("touchcancel"), 15);
}

TEST_F(InputTranslation, AFingerLiftedOutsideReportsWhereItWas) {
    // Box at context (100..200, 100..200) = window x 180..280.
    handle_input_event(touch(in::Down, 200, 150, 5));
    handle_input_event(touch(in::Motion, 210, 160, 5));
    handle_input_event(touch(in::Up, 40, 170, 5)); // in the left bar: valid, outside
    ASSERT_EQ(events.touch_types(), (std::vector<std::string>{"touchstart", "touchmove", "touchend"}));
    const std::vector<Seen> seen = events.touches();

    const Rml::Dictionary& start = seen[0].parameters;
    EXPECT_EQ(start.at("finger_id").Get<uint64_t>(0), 5u);
    EXPECT_FLOAT_EQ(start.at("x").Get<float>(0), 120);
    EXPECT_TRUE(start.at("inside").Get<bool>(false));
    const Rml::Dictionary& move = seen[1].parameters;
    // Window x went from 200 to 210, which is 120 to 130 in the context.
    EXPECT_FLOAT_EQ(move.at("dx").Get<float>(0), 10);
    EXPECT_FLOAT_EQ(move.at("dy").Get<float>(0), 10);
    const Rml::Dictionary& end = seen[2].parameters;
    // The default given to Get is the wrong answer, so a value that cannot be read as a bool fails
    // the check.
    EXPECT_FALSE(end.at("inside").Get<bool>(true));
    EXPECT_FLOAT_EQ(end.at("x").Get<float>(0), -40);
    // Deltas count from the last position, not from the start: -40 - 130 = -170, where the start
    // would give -160.
    EXPECT_FLOAT_EQ(end.at("dx").Get<float>(0), -170);
    EXPECT_FLOAT_EQ(end.at("start_x").Get<float>(0), 120);
    EXPECT_EQ(active_slots(), 0);

    // When the lifted point cannot be mapped, the slot's last position is reported.
    events.seen.clear();
    handle_input_event(touch(in::Down, 200, 150, 6));
    // Only the lift happens with an unknown window; the finger went down while the mapping still
    // worked.
    g_size.width = 0;
    handle_input_event(touch(in::Up, 500, 500, 6));
    g_size.width = 800;
    ASSERT_EQ(events.touch_types(), (std::vector<std::string>{"touchstart", "touchend"}));
    const std::vector<Seen> touches = events.touches();
    const Rml::Dictionary& lifted = touches[1].parameters;
    EXPECT_FLOAT_EQ(lifted.at("x").Get<float>(0), 120);
    EXPECT_FLOAT_EQ(lifted.at("dx").Get<float>(0), 0);
    // The last position was inside the picture, yet a lift that cannot be mapped counts as
    // outside.
    EXPECT_FALSE(lifted.at("inside").Get<bool>(true));
}

TEST_F(InputTranslation, ARemovedTargetGetsNoMoreTouchEvents) {
    handle_input_event(touch(in::Down, 200, 150, 9)); // on the box
    Rml::Element* box = document->GetElementById("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(touch_slot(0).target.get(), box);
    events.seen.clear();
    // RemoveChild returns the owning pointer, which is dropped here, so the element is destroyed
    // at once. From here on box dangles and must not be used.
    box->GetParentNode()->RemoveChild(box);
    EXPECT_EQ(touch_slot(0).target.get(), nullptr);
    handle_input_event(touch(in::Motion, 210, 150, 9));
    handle_input_event(touch(in::Up, 210, 150, 9));
    // The listener sits on the document, so this also shows that the events are not passed on to
    // the removed box's parent.
    EXPECT_TRUE(events.touch_types().empty());
    EXPECT_EQ(active_slots(), 0) << "the slot still followed the finger to its end";
}

TEST_F(InputTranslation, MouseButtonsAreHeldAndAResetReleasesThemInOrder) {
    // A release that was never pressed reaches nothing.
    InputResult r = handle_input_event(mouse(in::Up, 200, 150, 1));
    EXPECT_FALSE(r.consumed);
    EXPECT_TRUE(events.types().empty());
    // Pressed outside: not held either.
    handle_input_event(mouse(in::Down, 40, 150, 1));
    // A press in the bar sets no bit, so its later release would be ignored like the one above.
    EXPECT_EQ(held_mouse_buttons(), 0u);
    for (uint8_t button : {3, 1, 2}) {
        r = handle_input_event(mouse(in::Down, 200, 150, button));
        EXPECT_NE(r.pressed, nullptr);
    }
    // Bits are numbered by SDL button, not by RmlUi's index, so bit 0 stays clear.
    EXPECT_EQ(held_mouse_buttons(), (1u << 1) | (1u << 2) | (1u << 3));
    Rml::Element* box = document->GetElementById("box");
    // RmlUi sets the active state for the left button only, which makes it a sign of whether that
    // button's release arrived.
    EXPECT_TRUE(box->IsPseudoClassSet("active"));
    // The reset leaves first, so the releases reach the context with nothing under the pointer:
    // no element sees a mouseup, but the left button's release ends the active state.
    events.seen.clear();
    handle_input_event({{2, in::InputSourceKind::Mouse}, 0, in::ResetEvent{}});
    EXPECT_EQ(held_mouse_buttons(), 0u);
    EXPECT_FALSE(box->IsPseudoClassSet("active"));
    EXPECT_TRUE(events.types().empty());
    // A release outside after a press inside is still delivered (after a leave).
    handle_input_event(mouse(in::Down, 200, 150, 1));
    EXPECT_TRUE(box->IsPseudoClassSet("active"));
    handle_input_event(mouse(in::Up, 40, 150, 1));
    EXPECT_EQ(held_mouse_buttons(), 0u);
    EXPECT_FALSE(box->IsPseudoClassSet("active"));
    // Inside, the release reaches the element under the pointer.
    handle_input_event(mouse(in::Down, 200, 150, 3));
    // Drops the mousedown, so that the release alone is compared.
    events.seen.clear();
    handle_input_event(mouse(in::Up, 210, 150, 3));
    ASSERT_EQ(events.types(), (std::vector<std::string>{"mouseup"}));
    EXPECT_EQ(events.seen[0].parameters.at("button").Get<int>(-1), 1) << "the right button is 1";
}

TEST_F(InputTranslation, WindowEventsResizeTheContext) {
    g_size = {1280, 720, 640, 480, 2560, 1440, 2.0f};
    // Only the type is filled in: the new size must come from the platform's window size, not from
    // the event.
    SDL_Event event{};
    event.type = SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
    handle_window_event(event);
    // The context follows the pixel size, not the window size. 2560 × 1440 holds the 640 × 480
    // picture min(4, 3) = 3 times, which gives 1920 × 1440; the window's 1280 × 720 would give 960
    // × 720.
    EXPECT_EQ(get_context()->GetDimensions(), Rml::Vector2i(1920, 1440));
    EXPECT_EQ(get_context()->GetDensityIndependentPixelRatio(), 2.0f);
    g_size.scale = -1;
    event.type = SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED;
    handle_window_event(event);
    EXPECT_EQ(get_context()->GetDensityIndependentPixelRatio(), 1.0f) << "an unknown scale counts as 1";
    set_ui_scale(10);
    handle_window_event(event);
    // The window scale still counts as 1 here, so 10 × 1 is cut to an upper limit of 4.
    EXPECT_EQ(get_context()->GetDensityIndependentPixelRatio(), 4.0f);
    // SetUp does not touch the interface scale, so the test sets it back itself before it ends.
    set_ui_scale(0);
}

} // namespace
