/*
 * Exercises the one-shot capture of a control and the lookup of display names. The capture tests
 * put one recording layer under the capture and post events through the router: controls the
 * capture takes arrive in `captured`, events it lets through arrive in the recorder's log.
 * Comparing both after a step shows which way an event went. Since rec.take() empties the log, an
 * expectation covers just the events since the previous take. The naming test compares table rows
 * and needs no router.
 */
#include <gtest/gtest.h>

#include "console/input/capture.h"
#include "console/input/names.h"
#include "console/input/recording_layer.h"
#include "console/input/router.h"

namespace vantor::input {
namespace {

using testing::axis;
using testing::FakeLayer;
using testing::key;
using testing::make;
using testing::mouse;
using testing::Recorder;
using Log = std::vector<std::string>;

class CaptureTest : public ::testing::Test {
protected:
    // The router is global state, so it is rebuilt first. The recorder pointer has to be set
    // before add(), because the layer writes through it on the first event.
    void SetUp() override {
        reset_router();
        low.name = "low";
        low.recorder = &rec;
        low.add();
    }
    void TearDown() override {
        // The callback from keep() holds `this`, so the capture must end before the fixture goes
        // away.
        capture::stop();
        reset_router();
    }
    Recorder rec;
    FakeLayer low;
    std::vector<binding::PhysicalInput> captured;
    capture::Callback keep() {
        return [this](const binding::PhysicalInput& in) { captured.push_back(in); };
    }
};

TEST_F(CaptureTest, CapturesFirstPressAndPassesTheRest) {
    capture::start(keep());
    EXPECT_TRUE(capture::is_active());
    // Motion, wheel and a touch press are not capturable: low receives them and the capture keeps
    // waiting.
    mouse(Motion);
    post_event(make(mouse_source().id, WheelEvent{}));
    PointerEvent finger;
    finger.action = Down;
    finger.pointer_id = 3;
    post_event(make(touch_source().id, finger));
    EXPECT_EQ(rec.take(), (Log{"low:ptr-move", "low:wheel", "low:ptr-down"}));
    EXPECT_TRUE(captured.empty());
    // The press is taken, so low logs nothing, and the capture ends itself after this one control.
    key(30, true);
    EXPECT_EQ(rec.take(), Log{});
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(std::get<binding::KeyInput>(captured[0].control).scancode, 30);
    EXPECT_EQ(captured[0].device, keyboard_source().id);
    EXPECT_FALSE(capture::is_active());
    key(30, false); // the release belongs to nobody
    EXPECT_EQ(rec.take(), Log{});
    capture::start(keep());
    mouse(Down, 3);
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(std::get<binding::MouseButtonInput>(captured[1].control).button, 3);
}

TEST_F(CaptureTest, AxesAreSwallowedUntilClearAndResyncedAfter) {
    const std::uint64_t pad = add_gamepad_source(3, "Pad", {}).id;
    // Drops the "low:added" line caused by connecting the pad.
    rec.take();
    capture::start(keep());
    // A deflection of 0.3 is swallowed without being captured, while -0.5 is enough. The sign of
    // the value becomes the direction.
    axis(pad, 1, 0.3f);
    axis(pad, 1, -0.5f);
    ASSERT_EQ(captured.size(), 1u);
    const auto& a = std::get<binding::GamepadAxisInput>(captured[0].control);
    EXPECT_EQ(a.axis, 1);
    EXPECT_EQ(a.direction, binding::AxisDirection::negative);
    // The lower layer never saw the stick move; it is told where it stands now.
    const Log log = rec.take();
    // Searches rather than compares the whole log, because the resync can report other axes of the
    // pad too.
    EXPECT_NE(std::find(log.begin(), log.end(), "low:axis1=-0.50"), log.end());
    axis(pad, 1, 0.0f);
    EXPECT_EQ(rec.take(), Log{"low:axis1=0.00"});

    capture::start(keep());
    // 0.4 is also swallowed but not captured. Stopping by hand must therefore resync as well, or
    // low would never learn of 0.40.
    axis(pad, 2, 0.4f);
    capture::stop();
    const Log after_stop = rec.take();
    EXPECT_NE(std::find(after_stop.begin(), after_stop.end(), "low:axis2=0.40"), after_stop.end());
    EXPECT_EQ(captured.size(), 1u);
}

TEST_F(CaptureTest, RestartKeepsOneLayerAndOnlyLastCallbackRuns) {
    int first = 0;
    capture::start([&](const binding::PhysicalInput&) { ++first; });
    capture::start(keep());
    key(4, true);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(captured.size(), 1u);
    // Had a restart left a second capture layer behind, this stop would remove just one and key 5
    // would still be swallowed.
    capture::start(keep());
    capture::stop();
    key(5, true);
    EXPECT_EQ(captured.size(), 1u);
    EXPECT_EQ(rec.take(), Log{"low:key5+"});
}

TEST(InputNames, Tables) {
    // The axis rows reuse this struct: `button` then holds the axis index and `label` is not read.
    struct Row {
        std::int32_t type, label, button;
        const char* name;
    };
    const Row buttons[] = {
        {5, 5, 0, "Cross"},    {11, 0, 6, "Start/Pause"},
        {11, 0, 4, "Back"},    {11, 0, 9, "Left Shoulder"},
        {11, 0, 10, "Z"},      {2, 0, 9, "LB"},
        {8, 0, 9, "L"},        {0, 0, 9, "Left Shoulder"},
        {0, 0, 26, "Unbound"}, {6, 0, 4, "Create"},
        {4, 0, 7, "L3"},       {11, 0, 22, "L"},
        {3, 0, 6, "Menu"},     {0, 0, 16, "Right Paddle 1"},
        {0, 0, -1, "Unbound"},
    };
    for (const Row& r : buttons) {
        // Index 9 shows the dependence on type: "LB" for 2, "L" for 8, "Left Shoulder" for 0.
        // Indexes -1 and 26 give "Unbound".
        EXPECT_EQ(names::gamepad_button_for(r.type, r.label, r.button), r.name) << r.type << " " << r.button;
    }
    const Row axes[] = {{0, 0, 4, "Left Trigger"},
                        {4, 0, 4, "L2"},
                        {2, 0, 5, "RT"},
                        {9, 0, 4, "ZL"},
                        {11, 0, 5, "R"},
                        {11, 0, 0, "Control Stick X"},
                        {0, 0, 6, "Unknown Control"}};
    for (const Row& r : axes) EXPECT_EQ(names::axis_for(r.type, r.button), r.name);

    EXPECT_EQ(names::mouse_button(0), "Unbound");
    EXPECT_EQ(names::mouse_button(3), "Mouse Right");
    EXPECT_EQ(names::mouse_button(7), "Mouse 7");
    // Stick axes carry the direction as a trailing sign, a trigger does not: axis 1 negative is
    // "Left Stick Y-", axis 5 positive is plain "Right Trigger".
    EXPECT_EQ(names::display_name({0, binding::GamepadAxisInput{1, binding::AxisDirection::negative}}, nullptr),
              "Left Stick Y-");
    EXPECT_EQ(names::display_name({0, binding::GamepadAxisInput{0, binding::AxisDirection::positive}}, nullptr),
              "Left Stick X+");
    EXPECT_EQ(names::display_name({0, binding::GamepadAxisInput{5, binding::AxisDirection::positive}}, nullptr),
              "Right Trigger");
    EXPECT_EQ(names::display_name({0, binding::KeyInput{4}}, nullptr), "A");
    // Scancode 0 yields an empty string, unlike mouse button 0, which yields "Unbound".
    EXPECT_EQ(names::display_name({0, binding::KeyInput{0}}, nullptr), "");
    EXPECT_EQ(names::gamepad_type(nullptr), 0);
}

} // namespace
} // namespace vantor::input
