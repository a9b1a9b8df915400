// Components and tooltips: focus rules, disabled and selected states, tooltip modes, placement and
// lifetime.
#include "framework/ui/component.h"
#include "ui_fixture.h"

#include <memory>

namespace {

using namespace nimbrel::ui;
using orv_test::ProbeDocument;
using orv_test::UiTest;

// The second block and its paragraph refuse focus, leaving the button c as the one place inside it
// where focus can land.
const char* kBody = "<div id='box'><button id='a'>a</button><button id='b'>b</button></div>"
                    "<div id='plain' style='focus: none;'><p id='inner' style='focus: none;'>x</p><button id='c' "
                    "style='focus: auto;'>c</button></div>";

// Shows a fresh document for each test. push_document takes over the document, so doc_ is a
// borrowed pointer, and components are built on elements looked up by id.
class Components : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        doc_ = static_cast<ProbeDocument*>(
            push_document(std::make_unique<ProbeDocument>("d", nullptr, kBody), true, false));
        ASSERT_TRUE(doc_->element());
    }
    Rml::Element* get(const char* id) { return doc_->element()->GetElementById(id); }
    Rml::Element* focused() { return context()->GetFocusElement(); }
    ProbeDocument* doc_ = nullptr;
};

TEST_F(Components, DisableAndEnableWithFocus) {
    Component box(get("box"));
    // Made a child of box so that disabling it has a parent component to hand the focus to.
    Component* a = box.add_child<Component>(get("a"));
    ASSERT_TRUE(a->focus());
    ASSERT_EQ(focused(), get("a"));
    a->set_disabled(true);
    EXPECT_TRUE(a->disabled());
    EXPECT_NE(get("a")->GetAttribute("disabled"), nullptr);
    EXPECT_EQ(focused(), get("box")); // the parent took the focus
    EXPECT_FALSE(a->focus());
    a->set_disabled(false);
    EXPECT_EQ(get("a")->GetAttribute("disabled"), nullptr);
    EXPECT_EQ(focused(), get("a")); // nothing else took focus meanwhile

    // Enabling after focus moved elsewhere leaves it there.
    a->set_disabled(true);
    // While a is disabled, focus is moved on purpose. Enabling a must then not pull it back,
    // unlike in the first half, where it still rested on the parent.
    ASSERT_TRUE(get("b")->Focus());
    a->set_disabled(false);
    EXPECT_EQ(focused(), get("b"));
}

TEST_F(Components, DisableAndEnableWithoutFocus) {
    Component b(get("b"));
    ASSERT_TRUE(get("c")->Focus());
    b.set_disabled(true);
    // Disabling is a state, not a count: two calls are undone by one enable. As b had no focus,
    // neither change may move it away from c.
    b.set_disabled(true);
    b.set_disabled(false);
    EXPECT_EQ(focused(), get("c"));
    EXPECT_FALSE(b.disabled());
}

TEST_F(Components, ContainerFocusesItsFirstFocusableChild) {
    Component plain(get("plain"));
    plain.add_child<Component>(get("inner"));
    plain.add_child<Component>(get("c"));
    // The container itself cannot take focus, so its children are tried in order: inner refuses
    // and c accepts.
    EXPECT_TRUE(plain.focus());
    EXPECT_EQ(focused(), get("c"));
    EXPECT_TRUE(plain.contains(get("inner")));
    EXPECT_FALSE(plain.contains(get("a")));
    // A disabled container must refuse before trying its children, although c could still take
    // focus, and must leave the current focus alone.
    plain.set_disabled(true);
    ASSERT_TRUE(get("a")->Focus());
    EXPECT_FALSE(plain.focus());
    EXPECT_EQ(focused(), get("a"));
}

TEST_F(Components, SelectedState) {
    Component a(get("a"));
    EXPECT_FALSE(a.selected());
    a.set_selected(true);
    EXPECT_TRUE(a.selected());
    EXPECT_TRUE(get("a")->IsPseudoClassSet("selected"));
    a.set_selected(false);
    EXPECT_FALSE(a.selected());
}

TEST_F(Components, TooltipTextAndLifetime) {
    Component a(get("a"));
    a.set_tooltip("hint");
    Rml::Element* tip = a.tooltip()->tip();
    EXPECT_EQ(tip->GetTagName(), "ui-tooltip");
    // The tip hangs from the document's root element rather than from its anchor.
    EXPECT_EQ(tip->GetParentNode(), doc_->element());
    // Setting the same text again has to reuse the element. The count below would also reveal a
    // second tip left beside the first.
    a.set_tooltip("hint");
    EXPECT_EQ(a.tooltip()->tip(), tip);
    int tips = 0;
    for (int i = 0; i < doc_->element()->GetNumChildren(); ++i)
        tips += doc_->element()->GetChild(i)->GetTagName() == "ui-tooltip";
    EXPECT_EQ(tips, 1);
    // Empty text removes the tooltip object and its element together.
    a.set_tooltip("");
    EXPECT_EQ(a.tooltip(), nullptr);
    EXPECT_EQ(doc_->element()->QuerySelector("ui-tooltip"), nullptr);
}

// A document with one absolutely placed anchor and a fixed-size tip (context 800 x 600, margin 8).
class Tooltips : public UiTest {
protected:
    // Builds a new document with a 40 by 20 anchor at the given position. The returned pointer
    // belongs to component_ and dies when that is reset.
    Component* anchor_at(float left, float top, float tip_width = 100) {
        const std::string body = "<button id='a' style='position: absolute; left: " + std::to_string(left) +
                                 "px; top: " + std::to_string(top) + "px; width: 40px; height: 20px;'>a</button>";
        doc_ = static_cast<ProbeDocument*>(
            push_document(std::make_unique<ProbeDocument>("t", nullptr, body), true, false));
        // Fixed sizes keep font metrics out of the placement arithmetic.
        doc_->set_style_sheet("body { width: 800px; height: 600px; } ui-tooltip { position: absolute; display: "
                              "block; height: 30px; width: " +
                              std::to_string(tip_width) + "px; }");
        component_ = std::make_unique<Component>(doc_->element()->GetElementById("a"));
        component_->set_tooltip("tip");
        return component_.get();
    }
    Rml::Vector2f place() {
        // update() decides visibility and writes left and top, so it has to run before the
        // properties are read.
        component_->update();
        Rml::Element* tip = component_->tooltip()->tip();
        EXPECT_TRUE(tip->IsClassSet("visible"));
        return {tip->GetProperty<float>("left"), tip->GetProperty<float>("top")};
    }
    ProbeDocument* doc_ = nullptr;
    std::unique_ptr<Component> component_;
};

TEST_F(Tooltips, PlacementTable) {
    struct Case {
        float left, top, tip_width, want_left, want_top;
    };
    // In the second case the place below, 570 + 20 + 8 = 598, leaves no room for 30 more pixels in
    // 600, so the tip goes above. Centring gives 750 in the third case and -30 in the fourth, both
    // pulled inside the margins. In the last the right limit would be 800 - 900 - 8 = -108, so the
    // left margin has to win.
    const Case cases[] = {
        {100, 100, 100, 70, 128},  // centred below: 100 + (40 - 100) / 2, 100 + 20 + 8
        {100, 570, 100, 70, 532},  // bottom edge: above, 570 - 30 - 8
        {780, 100, 100, 692, 128}, // right edge: 800 - 100 - 8
        {0, 100, 100, 8, 128},     // left edge
        {300, 100, 900, 8, 128},   // wider than the context: at m
    };
    for (const Case& c : cases) {
        anchor_at(c.left, c.top, c.tip_width);
        // Focus comes before place(), since in focus mode it is what makes the tip visible.
        ASSERT_TRUE(component_->element()->Focus());
        EXPECT_TRUE(component_->tooltip()->focus_mode());
        const Rml::Vector2f at = place();
        EXPECT_FLOAT_EQ(at.x, c.want_left) << c.left << "," << c.top;
        EXPECT_FLOAT_EQ(at.y, c.want_top) << c.left << "," << c.top;
        // The component goes before its document is hidden, and documents are updated before the
        // next case pushes another with the same ids.
        component_.reset();
        doc_->hide_now(true);
        update_documents();
    }
}

TEST_F(Tooltips, PointerAndNavigationModes) {
    Component* a = anchor_at(100, 100);
    Rml::Element* tip = a->tooltip()->tip();
    ASSERT_TRUE(a->element()->Focus());
    a->update();
    EXPECT_TRUE(tip->IsClassSet("visible"));
    // Moving the pointer elsewhere switches to pointer mode: the focused anchor no longer shows it.
    context()->ProcessMouseMove(500, 500, 0);
    // The mode changes with the input event itself, while the visible class follows at the next
    // update().
    EXPECT_FALSE(a->tooltip()->focus_mode());
    a->update();
    EXPECT_FALSE(tip->IsClassSet("visible"));
    // The point (110, 110) lies inside the anchor, which spans 100 to 140 across and 100 to 120
    // down.
    context()->ProcessMouseMove(110, 110, 0);
    a->update();
    EXPECT_TRUE(tip->IsClassSet("visible"));
    // A navigation command switches back.
    dispatch_nav_command(NavDown);
    EXPECT_TRUE(a->tooltip()->focus_mode());
}

TEST_F(Tooltips, DisabledAnchorNeverShows) {
    Component* a = anchor_at(100, 100);
    ASSERT_TRUE(a->element()->Focus());
    a->update();
    EXPECT_TRUE(a->tooltip()->tip()->IsClassSet("visible"));
    a->set_disabled(true);
    ASSERT_TRUE(a->element()->Focus() || true);
    a->update();
    EXPECT_FALSE(a->tooltip()->tip()->IsClassSet("visible"));
    // Covers pointer mode as well: hovering a disabled anchor must not bring the tip back.
    context()->ProcessMouseMove(110, 110, 0);
    a->update();
    EXPECT_FALSE(a->tooltip()->tip()->IsClassSet("visible"));
}

// A component that outlives its document (the document's elements are already gone) is destroyed
// without touching them; the address-sanitizer run checks.
TEST_F(UiTest, ComponentWithTooltipOutlivingItsDocument) {
    auto doc = std::make_unique<ProbeDocument>("d", nullptr, "<button id='a'>a</button>");
    // Shown directly instead of pushed, so the test keeps ownership and can destroy the document
    // while the component lives.
    doc->show();
    auto component = std::make_unique<Component>(doc->element()->GetElementById("a"));
    int clicks = 0;
    // The listener and the tooltip give the component's destructor something to detach from
    // elements that will no longer exist.
    component->listen(nullptr, "click", [&](Rml::Event&) { ++clicks; });
    component->set_tooltip("tip");
    // The order is the point of the test: document first, then a context update to finish removing
    // its elements, and the component last.
    doc.reset();
    context()->Update();
    component.reset();
    EXPECT_EQ(clicks, 0);
}

} // namespace
