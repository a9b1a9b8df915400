// The touch layout editor: selecting, dragging with the dead zone and the area's edges, corner
// resizing within the scale limits, cancelling a touch, and the toolbar's Save, Reset and Cancel.
#include "port_ui_fixture.h"

#include "port/config/settings.h"
#include "port/ui/catalog.h"
#include "port/ui/touch_controls_editor.h"

#include <chrono>
#include <thread>

namespace {

using namespace hmts::ui;
using orv_test::g_world;
using orv_test::touch;

constexpr float kRatio = 2.0f; // 1280 × 720 pixels: a 640 × 360 dp area

class Editor : public orv_test::PortUiTest {
protected:
    void SetUp() override {
        PortUiTest::SetUp();
        load_catalogs();
        set_context(1280, 720, kRatio);
        open();
    }
    void open() {
        editor_ = static_cast<TouchControlsEditor*>(
            nimbrel::ui::push_document(std::make_unique<TouchControlsEditor>(), true, false));
        frame();
        frame();
    }
    Rml::Element* el(const char* id) { return editor_->element()->GetElementById(id); }
    // Touches in dp of the area (the insets are 0 here).
    void down(Rml::Element* target, std::uint64_t finger, float x, float y) {
        touch(target, "touchstart", finger, x * kRatio, y * kRatio);
    }
    void move(std::uint64_t finger, float x, float y) {
        touch(editor_->element(), "touchmove", finger, x * kRatio, y * kRatio);
    }
    void up(std::uint64_t finger, float x, float y, const char* type = "touchend") {
        touch(editor_->element(), type, finger, x * kRatio, y * kRatio);
    }
    // Lets the fade-out end (the interface's clock is the real one) and the stack drop the editor.
    void settle() {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        frame();
        frame();
    }
    TouchPlacement placed(const char* key) { return editor_->layout().at(key); }
    TouchControlsEditor* editor_ = nullptr;
};

TEST_F(Editor, PressWithoutMovingSelects) {
    EXPECT_EQ(editor_->selected(), -1);
    down(el("button-a"), 1, 541, 259);
    move(1, 545, 262); // within 6 dp
    up(1, 545, 262);
    EXPECT_EQ(editor_->selected(), 7);
    EXPECT_TRUE(editor_->layout().empty());
    frame();
    EXPECT_TRUE(el("button-a")->IsClassSet("editor-selected"));
    Rml::Element* frame_el = el("selection");
    EXPECT_TRUE(frame_el->IsClassSet("visible"));
    EXPECT_EQ(frame_el->GetLocalProperty("left")->ToString(), "504dp");
    // A touch on the background clears the selection; one on a handle with nothing selected
    // starts nothing.
    down(editor_->element(), 2, 300, 100);
    EXPECT_EQ(editor_->selected(), -1);
    down(el("handle-bottom-right"), 3, 300, 100);
    EXPECT_FALSE(editor_->editing());
}

TEST_F(Editor, DragMovesAndReanchors) {
    down(el("button-a"), 1, 541, 259);
    move(1, 400, 259);
    move(1, 241, 259); // 300 dp to the left
    up(1, 241, 259);
    const TouchPlacement a = placed("buttonA");
    EXPECT_EQ(a.anchor, Bottom);
    EXPECT_NEAR(a.x, -79, 1e-4); // centre 241, 79 left of the area's centre
    EXPECT_NEAR(a.y, 64, 1e-4);
    EXPECT_FLOAT_EQ(a.scale, 1);
    frame();
    EXPECT_EQ(editor_->slots()[7].rect, (TouchRect{204, 222, 74, 74}));

    // Past the area's edges the control stops at them.
    down(el("button-b"), 2, 453, 283);
    move(2, -500, 283);
    EXPECT_NEAR(placed("buttonB").x, 0, 1e-4);
    EXPECT_EQ(placed("buttonB").anchor, BottomLeft);
    move(2, 2000, -900);
    up(2, 2000, -900);
    EXPECT_EQ(placed("buttonB").anchor, TopRight);
    EXPECT_NEAR(placed("buttonB").x, 0, 1e-4); // right edge at W
    EXPECT_NEAR(placed("buttonB").y, 0, 1e-4);
}

TEST_F(Editor, CornerResizeKeepsTheScaleWithinItsLimits) {
    // buttonY: 458, 164, 58 × 58; room to the right 182 dp, below 196 dp.
    down(el("button-y"), 1, 487, 193);
    up(1, 487, 193);
    down(el("handle-bottom-right"), 2, 516, 222);
    move(2, 900, 900);
    frame();
    EXPECT_FLOAT_EQ(placed("buttonY").scale, 2.5f);
    EXPECT_EQ(editor_->slots()[10].rect, (TouchRect{458, 164, 145, 145}));
    move(2, 0, 0);
    frame();
    EXPECT_FLOAT_EQ(placed("buttonY").scale, 0.5f);
    EXPECT_EQ(editor_->slots()[10].rect, (TouchRect{458, 164, 29, 29}));
    move(2, 458 + 87, 164 + 40); // the larger factor wins: 87 / 58
    up(2, 458 + 87, 164 + 40);
    EXPECT_FLOAT_EQ(placed("buttonY").scale, 1.5f);

    // buttonB: the bottom edge limits it before the scale does (106 dp below a 58 dp control).
    down(el("button-b"), 3, 453, 283);
    up(3, 453, 283);
    down(el("handle-bottom-right"), 4, 482, 312);
    move(4, 900, 900);
    up(4, 900, 900);
    frame();
    const TouchRect b = editor_->slots()[8].rect;
    EXPECT_NEAR(b.y + b.height, 360, 0.2f);
    EXPECT_NEAR(b.x, 424, 0.2f);
    EXPECT_NEAR(placed("buttonB").scale, 1.83f, 1e-4);

    // The top-left handle keeps the bottom-right corner.
    down(el("handle-top-left"), 5, 424, 254);
    move(5, 0, 0);
    up(5, 0, 0);
    frame();
    const TouchRect grown = editor_->slots()[8].rect;
    EXPECT_NEAR(grown.x + grown.width, b.x + b.width, 0.2f);
    EXPECT_NEAR(placed("buttonB").scale, 2.5f, 1e-4);
}

TEST_F(Editor, CancelledTouchRestoresAndOtherFingersAreIgnored) {
    down(el("button-a"), 1, 541, 259);
    move(1, 300, 100);
    up(7, 300, 100); // another finger's end leaves the edit running
    EXPECT_TRUE(editor_->editing());
    touch(editor_->element(), "mouseup", 0, 0, 0); // so does the mouse
    EXPECT_TRUE(editor_->editing());
    up(1, 300, 100, "touchcancel");
    EXPECT_FALSE(editor_->editing());
    EXPECT_TRUE(editor_->layout().empty());
    EXPECT_EQ(editor_->selected(), 7) << "the selection stays";

    down(el("button-a"), 1, 541, 259);
    move(1, 300, 100);
    up(1, 300, 100);
    EXPECT_FALSE(editor_->layout().empty());
}

TEST_F(Editor, ToolbarCommands) {
    auto& setting = hmts::config::settings().input.touchLayout;
    setting.set({{"buttonZ", {1, 2, 1, TopLeft}}}, true);
    nimbrel::ui::destroy_documents();
    open();
    EXPECT_EQ(editor_->layout().size(), 1u) << "a copy of the setting";

    // Reset then Cancel: the setting keeps its value.
    editor_->run_command(1);
    EXPECT_TRUE(editor_->layout().empty());
    EXPECT_EQ(g_world.sounds.back(), nimbrel::ui::sound::kValueStep);
    editor_->run_command(2);
    EXPECT_EQ(g_world.sounds.back(), nimbrel::ui::sound::kBack);
    EXPECT_EQ(setting.get().size(), 1u);
    settle();
    EXPECT_EQ(nimbrel::ui::stack_size(), 0u) << "closed and removed after its fade";

    // A drag then Save stores the working layout.
    open();
    down(el("button-a"), 1, 541, 259);
    move(1, 241, 259);
    up(1, 241, 259);
    editor_->run_command(0);
    EXPECT_EQ(g_world.sounds.back(), nimbrel::ui::sound::kTouchEditorAction);
    EXPECT_EQ(setting.get().size(), 2u);
    EXPECT_EQ(setting.get().at("buttonA").anchor, Bottom);

    // Reset then Save stores an empty layout.
    settle();
    open();
    editor_->run_command(1);
    editor_->run_command(0);
    EXPECT_TRUE(setting.get().empty());
}

TEST_F(Editor, NavigationOnTheToolbar) {
    Rml::Event event(editor_->element(), Rml::EventId::Invalid, "navcommand", {}, true);
    EXPECT_EQ(editor_->element()->GetContext()->GetFocusElement(), el("editor-save")) << "Save focused at first";
    EXPECT_TRUE(editor_->handle_nav(event, nimbrel::ui::NavLeft));
    EXPECT_EQ(g_world.sounds.back(), nimbrel::ui::sound::kFocusMove);
    EXPECT_TRUE(editor_->handle_nav(event, nimbrel::ui::NavRight));
    EXPECT_TRUE(editor_->handle_nav(event, nimbrel::ui::NavRight));
    g_world.sounds.clear();
    EXPECT_TRUE(editor_->handle_nav(event, nimbrel::ui::NavRight)); // at the end: stays, still sounds
    EXPECT_EQ(g_world.sounds, (std::vector<int>{nimbrel::ui::sound::kFocusMove}));
    EXPECT_EQ(editor_->element()->GetContext()->GetFocusElement(), el("editor-cancel"));
    EXPECT_TRUE(editor_->handle_nav(event, nimbrel::ui::NavLeft));
    EXPECT_TRUE(editor_->handle_nav(event, nimbrel::ui::NavActivate)); // Reset
    EXPECT_TRUE(editor_->visible());
    EXPECT_EQ(g_world.sounds.back(), nimbrel::ui::sound::kValueStep);
    EXPECT_TRUE(editor_->handle_nav(event, nimbrel::ui::NavBack)); // Cancel
    EXPECT_EQ(g_world.sounds.back(), nimbrel::ui::sound::kBack);
    EXPECT_FALSE(editor_->element()->HasAttribute("open"));
}

} // namespace
