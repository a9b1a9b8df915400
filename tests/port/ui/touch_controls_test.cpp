// The on-screen touch controls driving the pad of port 0: layout from the setting, buttons with
// several fingers and tap expiry by tick, the floating stick and the C-stick, the menu button,
// showing and hiding.
#include "port_ui_fixture.h"

#include "port/config/settings.h"
#include "port/ui/catalog.h"
#include "port/ui/touch_controls.h"

#include <functional>

namespace {

using namespace hmts::ui;
using orv_test::g_world;
using orv_test::touch;
namespace vi = vantor::input;

// Records the commands that reach the top document.
class TouchMenuProbe : public nimbrel::ui::Document {
public:
    TouchMenuProbe() : Document("<rml><body><p>menu</p></body></rml>", false, 2) {}
    bool handle_nav(Rml::Event&, nimbrel::ui::NavCommand command) override {
        commands.push_back(command);
        return true;
    }
    std::vector<int> commands;
};

class Touch : public orv_test::PortUiTest {
protected:
    void SetUp() override {
        PortUiTest::SetUp();
        load_catalogs();
        // 1280 × 720 pixels at dp ratio 2: a controls area of 640 × 360 dp.
        set_context(1280, 720, 2.0f);
        hmts::config::settings().input.touchControls.set(true, true);
        controls_ =
            static_cast<TouchControls*>(nimbrel::ui::push_document(std::make_unique<TouchControls>(), false, true));
        frame();
        frame();
    }
    Rml::Element* el(const char* id) { return controls_->element()->GetElementById(id); }
    // A touch at the centre of an element.
    void press(const char* id, std::uint64_t finger) {
        const Rml::Vector2f c = orv_test::centre_of(el(id));
        touch(el(id), "touchstart", finger, c.x, c.y);
    }
    void lift(const char* id, std::uint64_t finger, const char* type = "touchend") {
        const Rml::Vector2f c = orv_test::centre_of(el(id));
        touch(el(id), type, finger, c.x, c.y);
    }
    std::uint16_t buttons() { return g_world.injected ? g_world.injected->buttons : 0; }
    TouchControls* controls_ = nullptr;
};

TEST_F(Touch, ShownWhileTheSettingIsOnAndNoPhysicalInputCameAfterTheLastTouch) {
    EXPECT_TRUE(controls_->shown());
    EXPECT_TRUE(controls_->element()->HasAttribute("open"));
    vi::Event key;
    key.source = {1, vi::InputSourceKind::Keyboard};
    key.payload = vi::KeyEvent{4, 0, 0, true, false};
    EXPECT_EQ(TouchControls::on_input(&key, controls_), 0) << "never consumes";
    frame();
    EXPECT_FALSE(controls_->shown());
    EXPECT_FALSE(controls_->element()->HasAttribute("open"));
    vi::Event finger;
    finger.source = {9, vi::InputSourceKind::Touch};
    finger.payload = vi::PointerEvent{1, vi::Down, 10, 10};
    TouchControls::on_input(&finger, controls_);
    frame();
    EXPECT_TRUE(controls_->shown());
    // Weak stick movement and key repeats are not physical input; a firm push is.
    vi::Event axis;
    axis.source = {7, vi::InputSourceKind::Gamepad};
    axis.payload = vi::GamepadAxisEvent{0, 0.4f};
    TouchControls::on_input(&axis, controls_);
    key.payload = vi::KeyEvent{4, 0, 0, true, true};
    TouchControls::on_input(&key, controls_);
    EXPECT_FALSE(controls_->physical_input());
    axis.payload = vi::GamepadAxisEvent{0, -0.5f};
    TouchControls::on_input(&axis, controls_);
    EXPECT_TRUE(controls_->physical_input());
    hmts::config::settings().input.touchControls.set(false, true);
    TouchControls::on_input(&finger, controls_);
    frame();
    EXPECT_FALSE(controls_->shown());
}

// While the player never chose either way, the first touch of the screen shows the controls; a
// choice (in the controls window, in the settings file or on the command line) decides instead.
// Keys hide them again in every case.
TEST_F(Touch, TheFirstTouchShowsThemUnlessThePlayerChose) {
    auto& setting = hmts::config::settings().input.touchControls;
    struct Case {
        const char* name;
        std::function<void(nimbrel::config::OverrideSource&)> choose;
        bool before_touch, after_touch;
    };
    const Case cases[] = {
        {"never chosen", [&](auto&) {}, false, true},
        {"switched off in the window", [&](auto&) { setting.set(false, false); }, false, false},
        {"off in the settings file", [&](auto&) { setting.set(false, true); }, false, false},
        {"off on the command line", [&](auto& source) { setting.override_from(source, false); }, false, false},
        {"switched on in the window", [&](auto&) { setting.set(true, false); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setting.reset();
        nimbrel::config::OverrideSource command_line{"cli", 1, true};
        c.choose(command_line);
        TouchControls controls;
        controls.update();
        EXPECT_EQ(controls.shown(), c.before_touch);
        vi::Event finger;
        finger.source = {9, vi::InputSourceKind::Touch};
        finger.payload = vi::PointerEvent{1, vi::Down, 10, 10};
        TouchControls::on_input(&finger, &controls);
        controls.update();
        EXPECT_EQ(controls.shown(), c.after_touch);
        vi::Event key;
        key.source = {1, vi::InputSourceKind::Keyboard};
        key.payload = vi::KeyEvent{4, 0, 0, true, false};
        TouchControls::on_input(&key, &controls);
        controls.update();
        EXPECT_FALSE(controls.shown());
    }
    setting.set(true, true);
}

TEST_F(Touch, ControlsArePlacedFromTheLayoutSetting) {
    const auto& slots = controls_->slots();
    EXPECT_EQ(slots[7].rect, (TouchRect{504, 222, 74, 74}));
    EXPECT_EQ(slots[4].rect, (TouchRect{367, 18, 46, 46}));
    // Unscaled elements of the default size sit in dp; the border box is twice that in pixels.
    Rml::Element* a = el("button-a");
    EXPECT_EQ(a->GetLocalProperty("left")->ToString(), "504dp");
    EXPECT_FLOAT_EQ(a->GetAbsoluteOffset(Rml::BoxArea::Border).x, 1008);
    EXPECT_FLOAT_EQ(a->GetOffsetWidth(), 148);

    hmts::config::settings().input.touchLayout.set({{"buttonA", {10, 20, 2.0f, TopLeft}}}, true);
    frame();
    EXPECT_EQ(slots[7].rect, (TouchRect{10, 20, 148, 148}));
    // The element keeps its default size, centred on the scaled rectangle, and is scaled.
    EXPECT_EQ(a->GetLocalProperty("left")->ToString(), "47dp");
    EXPECT_EQ(a->GetLocalProperty("width")->ToString(), "74dp");
    EXPECT_NE(a->GetLocalProperty("transform"), nullptr);
    EXPECT_FLOAT_EQ(slots[7].applied_scale, 2.0f);
}

TEST_F(Touch, ButtonsWithSeveralFingersAndTapExpiry) {
    press("button-a", 1);
    press("button-b", 2);
    press("button-a", 3); // a second finger on a held button is ignored
    EXPECT_TRUE(el("button-a")->IsClassSet("pressed"));
    EXPECT_EQ(g_world.typing_ends, 2);
    EXPECT_EQ(g_world.rumbles, 2);
    frame();
    EXPECT_EQ(buttons(), 0x0300);
    lift("button-a", 3); // the ignored finger releases nothing
    frame();
    EXPECT_EQ(buttons(), 0x0300);
    EXPECT_FLOAT_EQ(controls_->slots()[7].applied_scale, 0.94f) << "a pressed control shrinks";

    // A release keeps the bit until the tick has advanced by 2 from the press.
    lift("button-a", 1);
    EXPECT_FALSE(el("button-a")->IsClassSet("pressed"));
    g_world.tick += 1;
    frame();
    EXPECT_EQ(buttons(), 0x0300);
    EXPECT_FLOAT_EQ(controls_->slots()[7].applied_scale, 1.0f) << "back to its layout scale once lifted";
    g_world.tick += 1;
    frame();
    EXPECT_EQ(buttons(), 0x0200);

    // A tap between two updates still reaches the pad.
    lift("button-b", 2);
    press("trigger-l", 4);
    lift("trigger-l", 4, "touchcancel");
    frame();
    EXPECT_EQ(buttons(), 0x0040) << "B, pressed two ticks ago and lifted, has expired";
    EXPECT_EQ(g_world.injected->trigger_l, 180);
    g_world.tick += 2;
    frame();
    EXPECT_FALSE(g_world.injected.has_value()) << "withdrawn once nothing is held";
    EXPECT_EQ(g_world.withdrawals, 1);
    frame();
    EXPECT_EQ(g_world.withdrawals, 1);

    // The d-pad's arrows each set their bit; its gap starts nothing.
    press("dpad-up", 5);
    press("dpad-left", 6);
    const Rml::Vector2f pad = orv_test::centre_of(el("dpad"));
    touch(el("dpad"), "touchstart", 7, pad.x, pad.y);
    frame();
    EXPECT_EQ(buttons(), 0x0008 | 0x0001);
}

TEST_F(Touch, FloatingStickAtDpRatioTwo) {
    Rml::Element* root = controls_->element();
    // The stick zone starts 92 dp below the top inset.
    touch(root, "touchstart", 1, 100, 183);
    frame();
    EXPECT_FALSE(el("stick")->IsClassSet("active"));
    touch(root, "touchend", 1, 100, 183);
    touch(root, "touchstart", 1, 100, 184);
    touch(root, "touchstart", 2, 300, 400); // the stick is taken
    touch(root, "touchmove", 2, 0, 400);
    touch(root, "touchmove", 1, 300, 184);
    frame();
    EXPECT_TRUE(el("stick")->IsClassSet("active"));
    ASSERT_TRUE(g_world.injected.has_value());
    EXPECT_EQ(g_world.injected->stick_x, 127); // 200 px clamped to 124 px
    EXPECT_EQ(g_world.injected->stick_y, 0);
    EXPECT_EQ(el("stick")->GetLocalProperty("left")->ToString(), "-24px"); // 100 - 124
    touch(root, "touchmove", 1, 100, 122);
    frame();
    EXPECT_EQ(g_world.injected->stick_x, 0);
    EXPECT_EQ(g_world.injected->stick_y, 64); // lround(0.5 × 127)
    touch(root, "touchend", 1, 100, 122);
    frame();
    EXPECT_FALSE(g_world.injected.has_value());
    EXPECT_FALSE(el("stick")->IsClassSet("active"));
    // Outside the zone to the right (past 46% of the safe width) nothing starts.
    touch(root, "touchstart", 3, 600, 400);
    frame();
    EXPECT_FALSE(el("stick")->IsClassSet("active"));
}

TEST_F(Touch, CStickFollowsItsFingerAndExpiresByTick) {
    Rml::Element* c = el("c-stick");
    const Rml::Vector2f at = orv_test::centre_of(c);
    touch(c, "touchstart", 4, at.x, at.y);
    touch(c, "touchstart", 5, at.x, at.y); // held: ignored
    touch(controls_->element(), "touchmove", 5, at.x + 80, at.y);
    touch(controls_->element(), "touchmove", 4, at.x, at.y + 40);
    frame();
    EXPECT_TRUE(c->IsClassSet("pressed"));
    EXPECT_EQ(g_world.injected->cstick_x, 0);
    EXPECT_EQ(g_world.injected->cstick_y, -64); // 40 px of an 80 px radius, down
    EXPECT_EQ(el("c-knob")->GetLocalProperty("top")->ToString(), "14px");
    touch(controls_->element(), "touchend", 4, at.x, at.y + 40);
    frame();
    EXPECT_FALSE(c->IsClassSet("pressed"));
    EXPECT_EQ(g_world.injected->cstick_y, -64) << "kept until it expires";
    g_world.tick += 2;
    frame();
    EXPECT_FALSE(g_world.injected.has_value());
}

TEST_F(Touch, MenuButtonSendsTheMenuCommandWhenLiftedOnIt) {
    auto* menu =
        static_cast<TouchMenuProbe*>(nimbrel::ui::push_document(std::make_unique<TouchMenuProbe>(), false, false));
    Rml::Element* button = el("button-menu");
    const Rml::Vector2f at = orv_test::centre_of(button);
    touch(button, "touchstart", 8, at.x, at.y);
    EXPECT_TRUE(button->IsClassSet("pressed"));
    touch(button, "touchend", 8, at.x + 200, at.y); // slid off
    EXPECT_FALSE(button->IsClassSet("pressed"));
    EXPECT_TRUE(menu->commands.empty());
    touch(button, "touchstart", 8, at.x, at.y);
    touch(button, "touchend", 9, at.x, at.y); // another finger
    EXPECT_TRUE(button->IsClassSet("pressed"));
    const Rml::Vector2f corner = button->GetAbsoluteOffset(Rml::BoxArea::Border);
    touch(button, "touchend", 8, corner.x, corner.y); // the edge counts as inside
    EXPECT_EQ(menu->commands, (std::vector<int>{nimbrel::ui::NavMenu}));
    EXPECT_FALSE(g_world.injected.has_value()) << "the menu button is no pad button";
}

TEST_F(Touch, HidingClearsEveryTouchAndWithdrawsTheStatus) {
    touch(controls_->element(), "touchstart", 1, 100, 400);
    press("button-x", 2);
    press("button-y", 3);
    frame();
    ASSERT_TRUE(g_world.injected.has_value());
    EXPECT_EQ(g_world.injected->buttons, 0x0C00);
    controls_->hide(false);
    EXPECT_FALSE(g_world.injected.has_value());
    EXPECT_FALSE(el("button-x")->IsClassSet("pressed"));
    EXPECT_FALSE(el("stick")->IsClassSet("active"));
    // Hidden controls take no touches.
    EXPECT_FALSE(controls_->hit_test(el("button-x")));
    press("button-x", 4);
    EXPECT_FALSE(el("button-x")->IsClassSet("pressed"));
}

TEST_F(Touch, HitTestCoversTheControlsOnly) {
    EXPECT_TRUE(controls_->hit_test(el("button-a")->GetChild(0)));
    EXPECT_TRUE(controls_->hit_test(el("c-knob")));
    EXPECT_TRUE(controls_->hit_test(el("dpad")));
    EXPECT_TRUE(controls_->hit_test(el("button-menu")));
    EXPECT_FALSE(controls_->hit_test(el("area")));
    EXPECT_FALSE(controls_->hit_test(nullptr));
}

TEST(TouchMath, RadiusAndAxisBytes) {
    const TouchVec d = clamp_to_radius({10, 10}, {10, 210}, 50);
    EXPECT_FLOAT_EQ(d.x, 0);
    EXPECT_FLOAT_EQ(d.y, 50);
    const TouchVec inside = clamp_to_radius({0, 0}, {3, 4}, 50);
    EXPECT_FLOAT_EQ(inside.x, 3);
    EXPECT_EQ(stick_axis_byte(1.5f), 127);
    EXPECT_EQ(stick_axis_byte(-1.0f), -127);
    EXPECT_EQ(stick_axis_byte(0.5f), 64);
    EXPECT_EQ(stick_axis_byte(-0.5f), -64);
}

} // namespace
