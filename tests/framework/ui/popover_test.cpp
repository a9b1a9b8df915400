// Popovers and context menus: placement, following the anchor, closing paths, menu items and the
// right-button binding.
#include "framework/ui/context_menu.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/popover.h"
#include "window_fixture.h"

namespace {

using namespace nimbrel::ui;
using orv_test::WindowsTest;
using Side = Popover::Side;
using V = Rml::Vector2f;

// With no position given, the box is centred on the anchor along one axis and set one margin away
// along the other. Bottom gives x = 300 + (40 - 60) / 2 = 290 and y = 300 + 20 + 8 = 328; Left
// gives x = 300 - 60 - 8 = 232 and y = 300 + (20 - 30) / 2 = 295. The margin is thus both the gap
// to the anchor and the distance kept from the window edge.
TEST(PopoverPlace, SidesAndClampingKeepTheMargin) {
    struct Case {
        Side side;
        V anchor, anchor_size, size;
        float margin;
        std::optional<V> position;
        V expected;
    };
    // The upper limit on an axis is window minus size minus margin. The row near the bottom edge
    // wants y = 570 + 20 + 8 = 598 but gets 600 - 60 - 8 = 532. When that limit falls below the
    // margin, as 800 - 900 - 8 does, the margin wins and the box runs past the far edge.
    const V window(800, 600);
    // A side outside the enum, Side(7), must place like Bottom. The row with margin 16 is clamped
    // on x alone: -25 is raised to 16, while y = 0 + 10 + 16 = 26 already fits.
    const Case cases[] = {
        {Side::Bottom, {300, 300}, {40, 20}, {60, 30}, 8, {}, {290, 328}},
        {Side::Top, {300, 300}, {40, 20}, {60, 30}, 8, {}, {290, 262}},
        {Side::Left, {300, 300}, {40, 20}, {60, 30}, 8, {}, {232, 295}},
        {Side::Right, {300, 300}, {40, 20}, {60, 30}, 8, {}, {348, 295}},
        {Side(7), {300, 300}, {40, 20}, {60, 30}, 8, {}, {290, 328}},
        // At the bottom edge the popover is pushed up to keep the margin.
        {Side::Bottom, {100, 570}, {50, 20}, {100, 60}, 8, {}, {75, 532}},
        // Wider or taller than the window: pinned at the top-left margin.
        {Side::Bottom, {300, 10}, {40, 20}, {900, 700}, 8, {}, {8, 8}},
        {Side::Bottom, {0, 0}, {10, 10}, {60, 30}, 16, {}, {16, 26}},
        // A given position wins over the side and is clamped the same way.
        {Side::Right, {300, 300}, {40, 20}, {60, 30}, 8, V(790, -5), {732, 8}},
        {Side::Top, {300, 300}, {40, 20}, {60, 30}, 8, V(100, 200), {100, 200}},
    };
    for (const Case& c : cases) {
        const V got = popover_place(c.side, c.anchor, c.anchor_size, c.size, window, c.margin, c.position);
        // Exact comparison works because these coordinates are whole numbers, which a float holds
        // without rounding.
        EXPECT_EQ(got.x, c.expected.x) << int(c.side) << " " << c.anchor.y;
        EXPECT_EQ(got.y, c.expected.y) << int(c.side) << " " << c.anchor.y;
    }
}

// The anchor is 40 by 20 and open() forces popovers to 60 by 30, so the tests can write expected
// positions as plain arithmetic.
class Popovers : public WindowsTest {
protected:
    void SetUp() override {
        // The base must run first, since the next line already appends to root_.
        WindowsTest::SetUp();
        anchor_ = append_element(root_, "button");
        anchor_->SetProperty("display", "block");
        anchor_->SetProperty("width", "40px");
        anchor_->SetProperty("height", "20px");
        anchor_->SetProperty("margin-left", "100px");
        frame();
    }
    // Being a template, it hands back the concrete type, so a ContextMenu keeps its own methods
    // without a cast. The raw pointer is taken before the move because ownership passes to
    // push_document; it stays usable until the closed document is deleted.
    template <typename P>
    P* open(std::unique_ptr<P> made) {
        P* p = made.get();
        p->popover_element()->SetProperty("width", "60px");
        p->popover_element()->SetProperty("height", "30px");
        push_document(std::move(made), true, false);
        frame();
        frame();
        return p;
    }
    // The callback is set after opening, so the counter sees closes and nothing from the opening
    // itself.
    Popover* open_plain(int* closes) {
        auto p = open(std::make_unique<Popover>(anchor_, Side::Bottom, ""));
        p->set_on_close([closes] { ++*closes; });
        return p;
    }
    // Sends real input through the context. The move comes first because RmlUi delivers a button
    // press to the element under the pointer. The point is 2 px inside the border corner, cut to
    // whole pixels, so nothing may cover that corner of the element.
    void press(Rml::Element* at, int button = 0) {
        const V o = at->GetAbsoluteOffset(Rml::BoxArea::Border);
        context()->ProcessMouseMove(int(o.x) + 2, int(o.y) + 2, 0);
        context()->ProcessMouseButtonDown(button, 0);
        context()->ProcessMouseButtonUp(button, 0);
    }
    // Reads the inline property that placement wrote, not the laid-out offset. RmlUi returns null
    // for a property not set inline, so call this after the popover has been placed.
    static float left_of(Popover* p) { return p->popover_element()->GetLocalProperty("left")->Get<float>(); }
    static float top_of(Popover* p) { return p->popover_element()->GetLocalProperty("top")->Get<float>(); }

    Rml::Element* anchor_ = nullptr;
};

TEST_F(Popovers, OpensBelowItsAnchorAndFollowsIt) {
    int closes = 0;
    Popover* p = open_plain(&closes);
    EXPECT_EQ(p->style_group(), 0);
    EXPECT_TRUE(p->visible());
    EXPECT_EQ(focused(), p->popover_element());
    const V a = anchor_->GetAbsoluteOffset(Rml::BoxArea::Border);
    // The popover is 20 px wider than the anchor, so centring puts its left edge 10 px to the left
    // of the anchor's.
    EXPECT_EQ(left_of(p), a.x + (40 - 60) * 0.5f);
    EXPECT_EQ(top_of(p), a.y + 20 + 8);
    // The margin grows from 100 to 150 px. The offset in a is a copy from before the move, so the
    // new position is expected at a.x + 50.
    anchor_->SetProperty("margin-left", "150px");
    frame();
    frame();
    EXPECT_EQ(left_of(p), a.x + 50 + (40 - 60) * 0.5f);
    EXPECT_EQ(closes, 0);
}

TEST_F(Popovers, PressOutsideClosesAndRefocusesTheAnchorInsideDoesNot) {
    int closes = 0;
    const size_t before = stack_size();
    Popover* p = open_plain(&closes);
    // The inner block fills 10 of the popover's 30 px in height, giving the press a descendant to
    // hit rather than the popover element itself.
    Rml::Element* inner = append_element(p->popover_element(), "div");
    inner->SetProperty("display", "block");
    inner->SetProperty("height", "10px");
    frame();
    press(inner);
    EXPECT_TRUE(p->visible());
    press(context()->GetDocument(0)->GetElementById("outside"));
    EXPECT_FALSE(p->visible());
    EXPECT_EQ(closes, 1);
    // The press landed on another element, yet focus goes back to the anchor.
    EXPECT_EQ(focused(), anchor_);
    p->hide(true);
    EXPECT_EQ(closes, 1) << "the close callback runs once";
    // Until the transition is over the hidden popover stays on the stack, which is why p could
    // still be used above.
    settle();
    EXPECT_EQ(stack_size(), before) << "deleted after its transition";
}

TEST_F(Popovers, BackAndMenuCloseSilentlyAndCloseWithoutRefocusKeepsTheFocus) {
    for (int command : {NavBack, NavMenu}) {
        int closes = 0;
        Popover* p = open_plain(&closes);
        // Drops whatever opening played, so the check below concerns closing alone.
        sounds().clear();
        // A false result means the event was consumed and goes no further.
        EXPECT_FALSE(nav(focused(), command));
        EXPECT_FALSE(p->visible());
        EXPECT_TRUE(sounds().empty());
        EXPECT_EQ(focused(), anchor_);
        EXPECT_EQ(closes, 1);
        // Lets the closed popover leave the stack before the next pass opens another on the same
        // anchor.
        settle();
    }
    int closes = 0;
    Popover* p = open_plain(&closes);
    Rml::Element* elsewhere = context()->GetDocument(0)->GetElementById("outside");
    // Without this the element could not take the focus, and the check below would prove nothing.
    elsewhere->SetProperty("focus", "auto");
    p->close(false);
    elsewhere->Focus();
    EXPECT_EQ(focused(), elsewhere);
    EXPECT_EQ(closes, 1);
    p->close(true);
    EXPECT_EQ(closes, 1) << "closing a closed popover does nothing";
}

TEST_F(Popovers, VanishedOrHiddenAnchorClosesWithoutRefocus) {
    for (bool removed : {true, false}) {
        SCOPED_TRACE(removed);
        int closes = 0;
        Popover* p = open_plain(&closes);
        Rml::Element* elsewhere = context()->GetDocument(0)->GetElementById("outside");
        elsewhere->SetProperty("focus", "auto");
        // Focus is moved away while the popover is still open, so a wrong refocus on closing would
        // show up.
        elsewhere->Focus();
        // RemoveChild returns the owning pointer, and dropping it destroys the element at once.
        // From here anchor_ dangles until the new button is appended below; the popover has to
        // notice the loss by itself in the next frame.
        if (removed)
            root_->RemoveChild(anchor_);
        else
            anchor_->SetProperty("display", "none");
        frame();
        EXPECT_FALSE(p->visible());
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(focused(), elsewhere);
        settle();
        if (removed) {
            // The replacement has no fixed size, which is enough because this test checks closing
            // and focus, not position.
            anchor_ = append_element(root_, "button");
            anchor_->SetProperty("display", "block");
        } else {
            anchor_->SetProperty("display", "block");
        }
        frame();
    }
}

class ContextMenus : public Popovers {
protected:
    using Item = ContextMenu::Item;
    ContextMenu* open_menu(std::vector<Item> items, std::optional<V> at = {}) {
        return open(std::make_unique<ContextMenu>(anchor_, std::move(items), at));
    }
    // The index counts menu items and skips separators: in the first test below, item 3 is
    // "Delete" although it is child 5 of the box.
    static Rml::Element* item_element(ContextMenu* m, int i) { return m->group()->items()[size_t(i)]->element(); }
    std::vector<std::string> ran;
    // Builds an action that records its name when chosen; the lambda holds the fixture's this
    // pointer, so it must not outlive the test.
    std::function<void()> run(const std::string& name) {
        return [this, name] { ran.push_back(name); };
    }
};

TEST_F(ContextMenus, ItemsSeparatorsStatesAndFirstFocus) {
    // The four flags are enabled, danger, separator before, and checked. "Cut" asks for a
    // separator too but gets none, being the first item, so five items and two separators make
    // seven children.
    ContextMenu* m = open_menu({
        {"Cut", "content_cut", run("cut"), true, false, true, false},
        {"Copy", "", run("copy"), true, false, false, false},
        {"Nothing", "check", nullptr, true, false, true, false},
        {"Delete", "no_such_icon", run("delete"), true, true, true, true},
        {"Off", "", run("off"), false, false, false, true},
    });
    Rml::Element* box = m->popover_element();
    EXPECT_TRUE(box->IsClassSet("context-menu"));
    std::vector<std::string> tags;
    for (int i = 0; i < box->GetNumChildren(); ++i) tags.push_back(box->GetChild(i)->GetTagName());
    EXPECT_EQ(tags, (std::vector<std::string>{"button", "button", "menu-separator", "button", "menu-separator",
                                              "button", "button"}));
    Rml::Element* cut = item_element(m, 0);
    EXPECT_EQ(cut->GetChild(0)->GetTagName(), "icon");
    EXPECT_EQ(text_of(cut->GetChild(0)), icon_glyph("content_cut"));
    EXPECT_EQ(cut->GetChild(1)->GetTagName(), "span");
    EXPECT_EQ(text_of(cut->GetChild(1)), "Cut");
    // The icon element is created even with no icon name, and an unknown name leaves it empty, so
    // the label is child 1 in either case.
    EXPECT_EQ(text_of(item_element(m, 1)->GetChild(0)), "");
    EXPECT_EQ(text_of(item_element(m, 3)->GetChild(0)), "");
    EXPECT_TRUE(item_element(m, 3)->IsClassSet("danger"));
    EXPECT_FALSE(cut->IsClassSet("danger"));
    EXPECT_TRUE(m->group()->items()[2]->disabled()) << "no action";
    EXPECT_TRUE(m->group()->items()[4]->disabled());
    EXPECT_TRUE(m->group()->items()[3]->selected());
    // Both "Delete" and "Off" are checked, but "Off" is disabled and so passed over.
    EXPECT_EQ(focused(), item_element(m, 3)) << "the checked item";

    // Moves skip the disabled item and stop at the ends without sound.
    sounds().clear();
    // Item 2 has no action and is disabled, so one step up from item 3 lands on item 1 with a
    // single sound.
    EXPECT_FALSE(nav(item_element(m, 3), NavUp));
    EXPECT_EQ(focused(), item_element(m, 1));
    EXPECT_EQ(sounds(), std::vector<int>{9});
    item_element(m, 0)->Focus();
    sounds().clear();
    EXPECT_FALSE(nav(item_element(m, 0), NavUp));
    // Left is consumed as well, so it cannot reach a handler further out.
    EXPECT_FALSE(nav(item_element(m, 0), NavLeft));
    EXPECT_EQ(focused(), item_element(m, 0));
    EXPECT_TRUE(sounds().empty());
    m->close(false);
    settle();

    // A disabled checked item is never the first focus; the first focusable item is.
    ContextMenu* other = open_menu({{"A", "", nullptr, true, false, false, false},
                                    {"B", "", run("b"), true, false, false, false},
                                    {"C", "", run("c"), false, false, false, true}});
    // "A" has no action and "C" is checked but disabled, which leaves "B" at index 1.
    EXPECT_EQ(focused(), item_element(other, 1));
}

TEST_F(ContextMenus, ChoosingClosesRefocusesThenRunsOnce) {
    std::vector<std::string> order;
    ContextMenu* m = open_menu({{"A", "", [&] { order.push_back("action"); }, true, false, false, false}});
    m->set_on_close([&] { order.push_back("closed"); });
    // The close callback and the refocus come before the action, so an action that opens something
    // or moves the focus is not undone by the closing menu.
    EXPECT_FALSE(click(item_element(m, 0)));
    EXPECT_EQ(order, (std::vector<std::string>{"closed", "action"}));
    EXPECT_EQ(focused(), anchor_);
    // No update has run since the first click, so the closing menu and its elements still exist
    // and can be clicked again.
    EXPECT_FALSE(click(item_element(m, 0)));
    EXPECT_EQ(order.size(), 2u) << "a closing menu runs nothing";
}

TEST_F(ContextMenus, RightPressOpensAtThePointerAndReplacesAnOpenMenu) {
    auto* rows = append_element(root_, "div");
    rows->SetProperty("display", "block");
    std::vector<Rml::Element*> cells;
    for (int i = 0; i < 2; ++i) {
        Rml::Element* cell = append_element(rows, "row");
        cell->SetProperty("display", "block");
        cell->SetProperty("height", "50px"); // taller than the open menu
        // The span fills its row, so presses land on the span and the binding has to climb to the
        // "row" ancestor; asked and anchor() below must name the cell, not the span.
        Rml::Element* span = append_element(cell, "span");
        span->SetProperty("display", "block");
        span->SetProperty("height", "50px");
        cells.push_back(cell);
    }
    std::vector<Rml::Element*> asked;
    auto binding = std::make_unique<ContextMenu::Binding>(*doc_, rows, "row", [&](Rml::Element* e) {
        asked.push_back(e);
        return std::vector<Item>{{"x", "", run("x"), true, false, false, false}};
    });
    frame();
    const size_t base = stack_size();

    press(cells[0]->GetChild(0), 0);
    EXPECT_EQ(stack_size(), base) << "left button";
    press(cells[0]->GetChild(0), 1);
    // The menu exists as soon as the press returns; its position is read after the next frame.
    ASSERT_TRUE(binding->current());
    ContextMenu* first = binding->current();
    EXPECT_EQ(asked, std::vector<Rml::Element*>{cells[0]});
    EXPECT_EQ(first->anchor(), cells[0]);
    frame();
    const V o = cells[0]->GetChild(0)->GetAbsoluteOffset(Rml::BoxArea::Border);
    // The pointer sat at the truncated offset plus 2, and the 8 px window margin still applies: a
    // pointer at x = 2 gives left = 8.
    EXPECT_EQ(left_of(first), std::max(8.0f, float(int(o.x) + 2)));
    EXPECT_EQ(top_of(first), std::max(8.0f, float(int(o.y) + 2)));

    press(cells[1]->GetChild(0), 1);
    ASSERT_TRUE(binding->current());
    EXPECT_NE(binding->current(), first);
    // The replaced menu is hidden but still in its transition, so first may still be read.
    EXPECT_FALSE(first->visible());
    EXPECT_EQ(binding->current()->anchor(), cells[1]);
    EXPECT_EQ(asked.size(), 2u);

    // Dropping the binding closes its menu.
    ContextMenu* second = binding->current();
    binding.reset();
    // No update has run since the reset, so second still points to a live, closing menu.
    EXPECT_FALSE(second->visible());
    settle();
    EXPECT_EQ(stack_size(), base);

    // A press while the document is closing opens nothing.
    ContextMenu::Binding again(*doc_, rows, "row", [&](Rml::Element*) {
        return std::vector<Item>{{"x", "", run("x"), true, false, false, false}};
    });
    // The flag is put back at the end so that the fixture tears down an ordinary open document.
    static_cast<orv_test::ProbeDocument*>(doc_)->set_closing(true);
    press(cells[0]->GetChild(0), 1);
    EXPECT_FALSE(again.current());
    static_cast<orv_test::ProbeDocument*>(doc_)->set_closing(false);
}

} // namespace
