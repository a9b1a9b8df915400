// Navigation input through the real router: the repeat timing on a fake clock, commands held by
// several inputs, the menu command without a visible document, text fields, and the three-finger
// tap.
#include "console/input/router.h"
#include "console/pad/pad.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"
#include "support/keyboard_bindings.h"
#include "ui_fixture.h"

#include <cmath>
#include <tuple>
#include <memory>

namespace {

using namespace nimbrel::ui;
namespace in = vantor::input;
using orv_test::g_now;
using orv_test::ProbeDocument;
using orv_test::UiTest;

constexpr int kDown = 81, kReturn = 40, kF1 = 58, kS = 22;

class Nav : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        in::reset_router();
        ASSERT_TRUE(init_input());
    }
    void TearDown() override {
        for (uint32_t port = 0; port < 4; ++port) vantor::pad::pad_set_port_bindings(port, {});
        UiTest::TearDown();
        in::reset_router();
    }
    ProbeDocument* show(const std::string& body = "<button id='b'>b</button>") {
        doc_ = static_cast<ProbeDocument*>(
            push_document(std::make_unique<ProbeDocument>("d", nullptr, body), true, false));
        doc_->listen("navcommand", [this](Rml::Event& e) { commands_.push_back({g_now, int(nav_command_of(e))}); });
        if (Rml::Element* first = doc_->element()->QuerySelector("button, input")) first->Focus();
        return doc_;
    }
    void key(int scancode, bool down) {
        in::Event e;
        e.source = in::keyboard_source();
        e.payload = in::KeyEvent{scancode, 0, 0, down, false};
        in::post_event(e);
    }
    void finger(uint64_t id, int action, float x, float y) {
        in::Event e;
        e.source = in::touch_source();
        in::PointerEvent p;
        p.pointer_id = id;
        p.action = action;
        p.x = x;
        p.y = y;
        e.payload = p;
        in::post_event(e);
    }
    // Frames every millisecond up to the given time.
    void run_until(double end) {
        while (g_now < end - 1e-9) {
            g_now = std::round((g_now + 0.001) * 1000) / 1000;
            update_documents();
        }
    }
    std::vector<int> codes() const {
        std::vector<int> out;
        for (auto& c : commands_) out.push_back(c.second);
        return out;
    }
    ProbeDocument* doc_ = nullptr;
    std::vector<std::pair<double, int>> commands_;
};

TEST_F(Nav, HeldDownRepeatsOnTheTimingTable) {
    show();
    key(kDown, true);
    ASSERT_EQ(commands_.size(), 1u);
    EXPECT_EQ(commands_[0], (std::pair<double, int>{0.0, 2}));
    run_until(2.0);
    ASSERT_GT(commands_.size(), 10u);
    EXPECT_NEAR(commands_[1].first, 0.32, 1e-9);
    // After the first repeat at 0.32 the next comes 0.12 − 0.32 × 0.075 later.
    EXPECT_NEAR(commands_[2].first - commands_[1].first, 0.12 - 0.32 * 0.075, 0.0011);
    for (size_t i = 3; i < commands_.size(); ++i)
        EXPECT_LE(commands_[i].first - commands_[i - 1].first,
                  commands_[i - 1].first - commands_[i - 2].first + 0.0011);
    EXPECT_NEAR(commands_.back().first - commands_[commands_.size() - 2].first, 0.045, 0.0011);
    for (int c : codes()) EXPECT_EQ(c, 2);

    const size_t before = commands_.size();
    key(kDown, false);
    run_until(3.0);
    EXPECT_EQ(commands_.size(), before);
}

// The host reads its input before each frame. A frame that stalls past the repeat time (0.32 s)
// while the tap's release still waits to be read repeats nothing; a key really held through the
// same stall repeats once the next read shows it still down.
TEST_F(Nav, AStalledFrameRepeatsOnlyWhatTheNextReadShowsHeld) {
    show();
    // A frame: the host reads its input, then runs the interface.
    const auto frame = [](double at) {
        g_now = at;
        note_input_read();
        update_documents();
    };
    frame(0.0);
    key(kDown, true);
    frame(0.016);
    g_now = 0.5; // this frame read its input at 0.016 and ran late
    update_documents();
    key(kDown, false); // the release, read with the next frame
    frame(0.516);
    run_until(1.5);
    EXPECT_EQ(codes(), std::vector<int>{2}) << "a tap moves once";

    commands_.clear();
    frame(1.5);
    key(kDown, true);
    g_now = 2.0; // stalled again, the key still down
    update_documents();
    EXPECT_EQ(codes(), std::vector<int>{2});
    frame(2.016);
    EXPECT_EQ(codes(), (std::vector<int>{2, 2})) << "the read after the repeat time shows the key held";
    EXPECT_NEAR(commands_[1].first, 2.016, 1e-9);
    key(kDown, false);
}

TEST_F(Nav, ActivateNeverRepeatsAndReturnInATextFieldReachesTheField) {
    show();
    key(kReturn, true);
    run_until(1.5);
    EXPECT_EQ(codes(), std::vector<int>{7});
    key(kReturn, false);

    commands_.clear();
    show("<input id='t' type='text'/>");
    ASSERT_TRUE(is_text_input());
    int keydowns = 0;
    doc_->listen(doc_->element()->GetElementById("t"), "keydown", [&](Rml::Event&) { ++keydowns; });
    doc_->hide(false); // even with no document shown the keyboard stays the field's
    doc_->element()->Show();
    key(kReturn, true);
    key(kReturn, false);
    EXPECT_TRUE(codes().empty());
    EXPECT_EQ(keydowns, 1);
    EXPECT_TRUE(in::is_source_blocked(in::keyboard_source().id, 50));
}

TEST_F(Nav, NoDocumentVisibleOnlyTheMenuCommandPasses) {
    ProbeDocument* menu =
        static_cast<ProbeDocument*>(push_document(std::make_unique<ProbeDocument>("menu", nullptr), false, false));
    key(kDown, true);
    key(kDown, false);
    EXPECT_FALSE(in::is_source_blocked(in::keyboard_source().id, 50));
    key(kF1, true);
    EXPECT_TRUE(menu->visible());
    key(kF1, false);
    EXPECT_TRUE(in::is_source_blocked(in::keyboard_source().id, 50));
}

// A keyboard playing port 0 with E bound to R and Return to Start: E held with Return makes the
// menu gesture. While typing takes the keyboard the same keys make none (a name typed with its
// last letter still held as Return goes down stays a name), and the interface's own F1 still
// opens the menu.
bool g_keyboard_taken = false;
TEST_F(Nav, KeysTakenByTypingMakeNoPadGesture) {
    set_nav_options({0, true, false, [] { return g_keyboard_taken; }});
    constexpr int kE = 8;
    vantor::pad::pad_action_ids();
    vantor::pad::pad_set_port_bindings(
        0, orv::test::keyboard_bindings({{kE, "vantor.pad.r"}, {kReturn, "vantor.pad.start"}}));
    update_documents();
    ProbeDocument* menu =
        static_cast<ProbeDocument*>(push_document(std::make_unique<ProbeDocument>("menu", nullptr), false, false));
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken);
        g_keyboard_taken = taken;
        key(kE, true);
        key(kReturn, true);
        key(kReturn, false);
        key(kE, false);
        EXPECT_EQ(menu->visible(), !taken);
        if (menu->visible()) menu->hide(false);
        update_documents();
    }
    g_keyboard_taken = true;
    key(kF1, true);
    EXPECT_TRUE(menu->visible());
    key(kF1, false);
    g_keyboard_taken = false;
    set_nav_options({});
}

TEST_F(Nav, OneCommandForTwoInputsAndForAPortKeyAlsoInTheDefaults) {
    vantor::pad::pad_action_ids();
    const uint64_t keyboard = in::keyboard_source().id;
    const in::ActionId down = in::find_action("vantor.pad.down");
    vantor::binding::Binding s_key, arrow;
    s_key.input = {keyboard, vantor::binding::KeyInput{kS}};
    s_key.action = down;
    arrow.input = {keyboard, vantor::binding::KeyInput{kDown}};
    arrow.action = down;
    vantor::pad::pad_set_port_bindings(0, {s_key, arrow});
    update_documents();
    ASSERT_TRUE(vantor::pad::pad_port_bindings(0));
    show();

    // The arrow is bound in port 0 and in the default keys: one command.
    key(kDown, true);
    EXPECT_EQ(codes(), std::vector<int>{2});
    // S holds the same command: no second command, one repeat stream.
    key(kS, true);
    EXPECT_EQ(codes(), std::vector<int>{2});
    key(kDown, false);
    run_until(0.33);
    EXPECT_EQ(codes(), (std::vector<int>{2, 2}));
    key(kS, false);
    run_until(1.0);
    EXPECT_EQ(codes(), (std::vector<int>{2, 2}));
}

TEST_F(Nav, ThreeFingerTap) {
    set_nav_options({0, true, true});
    show();
    struct Case {
        const char* name;
        double third_at; // when the third finger goes down
        float move;      // how far finger 1 moves (context pixels)
        double up_at;    // when the fingers lift
        bool fourth;     // a fourth finger joins
        bool early_lift; // finger 1 lifts before the third arrives
        bool want_menu;
    };
    const Case cases[] = {
        {"tap", 0.10, 0, 0.30, false, false, true},
        {"late third", 0.20, 0, 0.30, false, false, false},
        {"moved", 0.10, 13, 0.30, false, false, false},
        {"small move", 0.10, 11, 0.30, false, false, true},
        {"slow", 0.10, 0, 0.56, false, false, false},
        {"fourth finger", 0.10, 0, 0.30, true, false, false},
        {"lift before third", 0.10, 0, 0.30, false, true, false},
    };
    double base = 10;
    for (const Case& c : cases) {
        int menus = 0;
        ProbeDocument* top = doc_;
        ScopedEventListener count(
            top->element(), "navcommand", [&](Rml::Event& e) { menus += nav_command_of(e) == NavMenu; }, true);
        g_now = base;
        finger(1, in::Down, 100, 100);
        finger(2, in::Down, 200, 100);
        if (c.early_lift) finger(1, in::Up, 100, 100);
        g_now = base + c.third_at;
        finger(3, in::Down, 300, 100);
        if (c.fourth) finger(4, in::Down, 400, 100);
        if (c.move != 0) finger(1, in::Motion, 100 + c.move, 100);
        g_now = base + c.up_at;
        if (!c.early_lift) finger(1, in::Up, 100 + c.move, 100);
        finger(2, in::Up, 200, 100);
        if (c.fourth) finger(4, in::Up, 400, 100);
        finger(3, in::Up, 300, 100);
        EXPECT_EQ(menus, c.want_menu ? 1 : 0) << c.name;
        if (!top->visible()) top->show();
        base += 10;
    }
}

// A gamepad bound in port 0: axis 0 to the stick's x, button 6 to Start, button 7 to R, button 12
// to the d-pad's down.
class PadNav : public Nav {
protected:
    static std::shared_ptr<const vantor::binding::BindingSet>& port0() {
        static std::shared_ptr<const vantor::binding::BindingSet> set;
        return set;
    }
    static std::shared_ptr<const vantor::binding::BindingSet> ports(uint32_t port) {
        return port == 0 ? port0() : nullptr;
    }
    static std::shared_ptr<const vantor::binding::BindingSet> no_gamepad(uint64_t) { return nullptr; }
    void SetUp() override {
        Nav::SetUp();
        vantor::pad::pad_action_ids();
        pad_ = in::add_gamepad_source(42, "Pad", in::InputState{}).id;
        auto bind = [&](vantor::binding::Control control, const char* action) {
            vantor::binding::Binding b;
            b.input = {pad_, control};
            b.action = in::find_action(action);
            return b;
        };
        auto set = std::make_shared<vantor::binding::BindingSet>();
        set->bindings = {bind(vantor::binding::GamepadAxisInput{0}, "vantor.pad.left_x"),
                         bind(vantor::binding::GamepadButtonInput{6}, "vantor.pad.start"),
                         bind(vantor::binding::GamepadButtonInput{7}, "vantor.pad.r"),
                         bind(vantor::binding::GamepadButtonInput{12}, "vantor.pad.down")};
        port0() = set;
        set_nav_binding_source({&ports, &no_gamepad});
        update_documents();
        show();
    }
    void TearDown() override {
        set_nav_binding_source({});
        port0().reset();
        Nav::TearDown();
    }
    void axis(float value) { post({pad_, in::InputSourceKind::Gamepad}, in::GamepadAxisEvent{0, value}); }
    void button(uint32_t b, bool down) { post({pad_, in::InputSourceKind::Gamepad}, in::GamepadButtonEvent{b, down}); }
    void post(in::SourceIdentity source, in::EventPayload payload) {
        in::Event e;
        e.source = source;
        e.payload = std::move(payload);
        in::post_event(e);
    }
    uint64_t pad_ = 0;
};

TEST_F(PadNav, AnalogPressAndHoldThresholds) {
    axis(16383.0f / 32767.0f);
    EXPECT_TRUE(codes().empty());
    axis(16384.0f / 32767.0f);
    EXPECT_EQ(codes(), std::vector<int>{4});
    axis(0.4f); // still held above 12000/32767
    axis(16384.0f / 32767.0f);
    EXPECT_EQ(codes(), std::vector<int>{4});
    axis(12000.0f / 32767.0f); // released at the hold threshold
    axis(0.45f);               // below the press threshold
    EXPECT_EQ(codes(), std::vector<int>{4});
    axis(-16384.0f / 32767.0f);
    EXPECT_EQ(codes(), (std::vector<int>{4, 3}));
}

TEST_F(PadNav, RThenStartOpensTheMenu) {
    set_nav_options({0, true, false});
    show();
    button(7, true);
    EXPECT_EQ(codes(), std::vector<int>{5});
    button(6, true);
    EXPECT_EQ(codes(), (std::vector<int>{5, 9}));
    if (!doc_->visible()) doc_->show();
    button(7, false);
    button(7, true); // Start still held: R sends no "next", the gesture is made again
    EXPECT_EQ(codes(), (std::vector<int>{5, 9, 9}));
    button(7, false);
    button(6, false);
    if (!doc_->visible()) doc_->show();
    button(7, true);
    EXPECT_EQ(codes(), (std::vector<int>{5, 9, 9, 5}));
}

TEST_F(PadNav, AnUnpluggedPadStopsRepeating) {
    button(12, true);
    run_until(0.33);
    EXPECT_EQ(codes(), (std::vector<int>{2, 2}));
    in::remove_gamepad_source(42);
    run_until(2.0);
    EXPECT_EQ(codes(), (std::vector<int>{2, 2}));
}

TEST_F(PadNav, StickEventsAndControllerChanges) {
    std::vector<std::tuple<float, float, float>> axes;
    doc_->listen("navaxis", [&](Rml::Event& e) {
        axes.push_back(
            {e.GetParameter<float>("x", -9), e.GetParameter<float>("y", -9), e.GetParameter<float>("dt", -9)});
    });
    std::vector<std::string> changes;
    ScopedEventListener on_change(
        context()->GetRootElement(), "controllerchange",
        [&](Rml::Event& e) { changes.push_back(e.GetParameter<std::string>("type", "")); }, false);
    axis(0.56f); // past the dead zone: (0.56 − 0.12) / 0.88 = 0.5
    ASSERT_EQ(axes.size(), 1u);
    EXPECT_NEAR(std::get<0>(axes[0]), 0.5f, 1e-5);
    EXPECT_EQ(std::get<1>(axes[0]), 0.0f);
    EXPECT_EQ(std::get<2>(axes[0]), 0.0f);
    g_now = 0.01;
    update_documents(); // held: one event per frame with the frame's time
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_NEAR(std::get<2>(axes[1]), 0.01f, 1e-6);
    g_now = 1.0;
    update_documents(); // dt is clamped to 0.05 s
    EXPECT_NEAR(std::get<2>(axes.back()), 0.05f, 1e-6);
    axis(0.1f); // inside the dead zone: back to rest, once
    const size_t at_rest = axes.size();
    EXPECT_EQ(std::get<0>(axes.back()), 0.0f);
    g_now = 1.01;
    update_documents();
    EXPECT_EQ(axes.size(), at_rest);

    in::remove_gamepad_source(42);
    EXPECT_EQ(changes, std::vector<std::string>{"disconnected"});
}

int32_t count_below(const in::Event*, void* user) {
    ++*static_cast<int*>(user);
    return 0;
}

TEST_F(Nav, PointerPressesOnOverlaysReachTheLayersBelowOutsideTheirButtons) {
    int below = 0;
    in::LayerDesc desc;
    desc.name = "test.below";
    desc.priority = 50;
    desc.on_event = &count_below;
    desc.user_data = &below;
    const uint64_t layer = in::add_layer(&desc);
    auto* overlay = static_cast<ProbeDocument*>(push_document(
        std::make_unique<ProbeDocument>(
            "o", nullptr,
            "<button id='btn' style='display: block; position: absolute; left: 0; top: 0; width: 50px; height: 50px;'>"
            "b</button>"),
        true, true));
    Rml::Element* button = overlay->element()->GetElementById("btn");
    overlay->hit = [&](Rml::Element* e) { return e == button; };
    overlay->element()->UpdateDocument();
    auto press = [&](float x, float y) {
        in::Event e;
        e.source = in::mouse_source();
        in::PointerEvent p;
        p.action = in::Down;
        p.button = 1;
        p.x = x;
        p.y = y;
        e.payload = p;
        in::post_event(e);
        p.action = in::Up;
        e.payload = p;
        in::post_event(e);
    };
    press(10, 10); // on the button: the press is the interface's (and so is its release)
    EXPECT_EQ(below, 0);
    press(150, 80); // on the overlay's body, outside its button: both reach the layer below
    EXPECT_EQ(below, 2);
    in::remove_layer(layer);
}

} // namespace
