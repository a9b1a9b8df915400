// Tab bars: page building on selection, navigation between tabs, the close button and the wheel.
#include "controls_fixture.h"
#include "framework/ui/tab_bar.h"

namespace {

using namespace nimbrel::ui;
using orv_test::ControlsTest;

// The fixture collects in built the index of each page callback that runs, so a test can tell a
// page build from a mere change of focus or marks. Tests clear it after setup when just the later
// builds matter.
class TabBars : public ControlsTest {
protected:
    // A bar of tabs "t0", "t1", ... whose callbacks log their index.
    void fill(TabBar& bar, int count) {
        // The index is captured by value, so each callback logs its own number after the loop has
        // ended. The fixture is captured by pointer and has to outlive the bar.
        for (int i = 0; i < count; ++i) bar.add_tab("t" + std::to_string(i), [this, i] { built.push_back(i); });
    }
    // The index is not checked, so it must lie below the number of tabs added so far.
    Rml::Element* tab(TabBar& bar, int i) { return bar.tabs()[size_t(i)].button->element(); }
    // Reads the selected state from the buttons themselves rather than from selected_index(), so
    // the two can be checked against each other.
    std::vector<bool> marks(TabBar& bar) {
        std::vector<bool> out;
        for (auto& t : bar.tabs()) out.push_back(t.button->selected());
        return out;
    }
    std::vector<int> built;
};

TEST_F(TabBars, FirstTabPageIsBuiltWhileAddedAndSelectOnlyRebuildsOnChange) {
    // The second value is the tab selected from the start: 0 builds the page of "a" during
    // add_tab, while the -1 used in the other tests leaves the bar without a selection.
    TabBar bar(root_, {nullptr, 0, true});
    EXPECT_EQ(bar.element()->GetTagName(), "tab-bar");
    EXPECT_FALSE(bar.element()->HasAttribute("closable"));
    // Starts as true so that the expectation below also fails if the callback does not run at all.
    bool button_existed = true;
    bar.add_tab("a", [&] {
        button_existed = bar.element()->GetNumChildren() > 0;
        built.push_back(0);
    });
    bar.add_tab("b", [&] { built.push_back(1); });
    EXPECT_FALSE(button_existed) << "the first page is built before its button";
    EXPECT_EQ(built, std::vector<int>{0});
    EXPECT_EQ(marks(bar), (std::vector<bool>{true, false}));
    EXPECT_EQ(tab(bar, 0)->GetTagName(), "tab");

    EXPECT_FALSE(bar.select(0)) << "already selected";
    // With two tabs the index 2 is one past the end, and -2 lies below -1, the one negative value
    // with a meaning (clear the selection).
    EXPECT_FALSE(bar.select(2));
    EXPECT_FALSE(bar.select(-2));
    EXPECT_EQ(built, std::vector<int>{0});
    // Unlike select(0), refresh() runs the callback of the current tab again although the
    // selection stays the same.
    bar.refresh();
    EXPECT_EQ(built, (std::vector<int>{0, 0}));
    EXPECT_TRUE(bar.select(1));
    EXPECT_EQ(built, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(marks(bar), (std::vector<bool>{false, true}));
    // Selecting also moves the focus to the tab's button.
    EXPECT_EQ(focused(), tab(bar, 1));
    EXPECT_EQ(bar.current_label(), "b");
    EXPECT_TRUE(bar.select(-1));
    EXPECT_EQ(marks(bar), (std::vector<bool>{false, false}));
    EXPECT_EQ(bar.selected_index(), -1);

    // A disabled tab refuses the focus and cannot be selected.
    bar.tabs()[0].button->set_disabled(true);
    EXPECT_FALSE(bar.select(0));
    EXPECT_FALSE(bar.select_label("missing"));
}

// Each row runs on a fresh bar of three tabs, so no selection or focus carries over from the row
// before. The ends do not wrap: Right on tab 2 and Left on tab 0 are left unhandled.
TEST_F(TabBars, NavigationMovesBetweenTabsWithoutWrapping) {
    struct Case {
        bool select_on_nav;
        int selected; // before the command (-1: none)
        int from;     // tab holding the focus (-1: the bar itself)
        int command;
        int expected_focus; // -1: unchanged
        bool handled;
    };
    // In the row {false, 1, 0, NavRight, 2, true} the focus starts on tab 0, passes over the
    // selected tab 1 and lands on tab 2. With tab 2 selected, Right from tab 1 has nowhere left to
    // go and is unhandled.
    const Case cases[] = {
        {true, 0, 0, NavRight, 1, true},
        {true, 1, 1, NavLeft, 0, true},
        {true, 2, 2, NavRight, -1, false},
        {true, 0, 0, NavLeft, -1, false},
        {true, 0, 0, NavNext, 1, true},
        {true, -1, -1, NavNext, 0, true},
        {true, -1, -1, NavPrevious, -1, false},
        {true, 0, 0, NavUp, -1, false},
        // Focus-only bars skip the selected tab.
        {false, 1, 0, NavRight, 2, true},
        {false, 1, 2, NavLeft, 0, true},
        {false, 2, 1, NavRight, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "nav " << c.select_on_nav << " sel " << c.selected << " from " << c.from
                                        << " cmd " << c.command);
        TabBar bar(root_, {nullptr, -1, c.select_on_nav});
        fill(bar, 3);
        if (c.selected >= 0) ASSERT_TRUE(bar.select(c.selected));
        Rml::Element* at = c.from >= 0 ? tab(bar, c.from) : bar.element();
        at->Focus();
        // Read back after Focus() instead of assuming it is the element in at, so an unhandled
        // command is compared with whatever really held the focus.
        Rml::Element* before = focused();
        // The select() above has already run a page callback, so both logs are emptied to leave
        // just the effects of the command.
        built.clear();
        sounds().clear();
        // A handled command makes nav() return false, hence the negation.
        EXPECT_EQ(nav(at, c.command), !c.handled);
        EXPECT_EQ(focused(), c.expected_focus >= 0 ? tab(bar, c.expected_focus) : before);
        EXPECT_EQ(sounds(), c.handled ? std::vector<int>{8} : std::vector<int>{});
        if (c.handled && c.select_on_nav) {
            EXPECT_EQ(built, std::vector<int>{c.expected_focus});
            EXPECT_EQ(bar.selected_index(), c.expected_focus);
        } else {
            // A focus-only bar moves the focus and plays the sound but builds no page and keeps
            // its selection.
            EXPECT_TRUE(built.empty());
            EXPECT_EQ(bar.selected_index(), c.selected);
        }
    }
}

// A click selects and builds the page in both modes; the mode decides just whether sound 8 is
// heard.
TEST_F(TabBars, ActivatingSelectsWithSoundOnlyWhenNavigationSelects) {
    for (bool select_on_nav : {true, false}) {
        TabBar bar(root_, {nullptr, -1, select_on_nav});
        fill(bar, 2);
        sounds().clear();
        built.clear();
        EXPECT_FALSE(click(tab(bar, 1)));
        EXPECT_EQ(built, std::vector<int>{1});
        EXPECT_EQ(bar.selected_index(), 1);
        EXPECT_EQ(sounds(), select_on_nav ? std::vector<int>{8} : std::vector<int>{});
    }
}

TEST_F(TabBars, CloseButtonAndEndSpacerStayAtTheEnd) {
    int closed = 0;
    // The callback refers to closed, which is declared before the bar and so outlives it. Passing
    // a callback here instead of nullptr is what gives the bar its close button.
    TabBar bar(root_, {[&] { ++closed; }, -1, false});
    EXPECT_TRUE(bar.element()->HasAttribute("closable"));
    ASSERT_TRUE(bar.close_button());
    EXPECT_EQ(bar.close_button()->element()->GetTagName(), "close");
    fill(bar, 3);
    EXPECT_EQ(bar.element()->GetLastChild()->GetTagName(), "tab-end-spacer");
    // The spacer takes the last place, so the newest tab is expected second to last: tabs are put
    // in before the spacer, not appended after it.
    EXPECT_EQ(bar.element()->GetChild(bar.element()->GetNumChildren() - 2), tab(bar, 2));
    EXPECT_FALSE(nav(bar.close_button()->element(), NavActivate));
    // Down is not consumed by the close button, and the count of 1 below shows that just the
    // activation ran the callback.
    EXPECT_TRUE(nav(bar.close_button()->element(), NavDown));
    EXPECT_EQ(closed, 1);

    ASSERT_TRUE(bar.focus_tab(2));
    EXPECT_EQ(bar.current_label(), "t2");
    bar.clear_tabs();
    EXPECT_TRUE(bar.tabs().empty());
    EXPECT_EQ(bar.current_label(), "");
    // The two children left are the close button and the spacer, which clear_tabs() keeps.
    EXPECT_EQ(bar.element()->GetNumChildren(), 2);
    fill(bar, 1);
    EXPECT_EQ(bar.element()->GetLastChild()->GetTagName(), "tab-end-spacer");
    EXPECT_TRUE(bar.select_label("t0"));
}

TEST_F(TabBars, VerticalWheelScrollsAnOverflowingBarSidewaysOnce) {
    struct Case {
        int tabs;
        float dx, dy;
        bool turned; // the wheel reaching the document is the turned one
    };
    // The tabs are 60px wide in a 100px bar: six take 360px and overflow, one fits. For the first
    // row the delta (0, 2) must arrive as (2, 0).
    const Case cases[] = {
        {6, 0, 2, true},  // overflowing, vertical
        {6, 3, 1, false}, // mainly horizontal passes unchanged
        {1, 0, 2, false}, // tabs fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tabs << " tabs, " << c.dx << "," << c.dy);
        TabBar bar(root_, {nullptr, -1, true});
        bar.element()->SetProperty("display", "flex");
        bar.element()->SetProperty("width", "100px");
        bar.element()->SetProperty("overflow-x", "auto");
        fill(bar, c.tabs);
        for (auto& t : bar.tabs()) {
            t.button->element()->SetProperty("width", "60px");
            // Without this the flex layout could shrink the tabs to fit the bar, and nothing would
            // overflow.
            t.button->element()->SetProperty("flex-shrink", "0");
            t.button->element()->SetProperty("display", "block");
        }
        // Layout has to be up to date before the tab's offset is read and the pointer is placed on
        // it.
        doc_->element()->UpdateDocument();
        context()->Update();
        std::vector<std::pair<float, float>> reached;
        int modifiers = -1;
        Rml::Element* doc_root = doc_->element();
        auto listener = std::make_unique<ScopedEventListener>(
            doc_root, Rml::EventId::Mousescroll,
            [&](Rml::Event& e) {
                reached.emplace_back(e.GetParameter<float>("wheel_delta_x", 0),
                                     e.GetParameter<float>("wheel_delta_y", 0));
                modifiers = key_modifiers_of(e);
            },
            false);
        Rml::Element* first = tab(bar, 0);
        const Rml::Vector2f at = first->GetAbsoluteOffset(Rml::BoxArea::Border);
        // The engine sends wheel input to the element under the pointer, so the pointer first
        // moves just inside the first tab.
        context()->ProcessMouseMove(int(at.x) + 5, int(at.y) + 2, 0);
        context()->ProcessMouseWheel(Rml::Vector2f(c.dx, c.dy), 2 | 1);
        // One event, not two: a turned wheel must replace the vertical one instead of arriving
        // beside it.
        ASSERT_EQ(reached.size(), 1u);
        if (c.turned)
            EXPECT_EQ(reached[0], std::make_pair(c.dy, 0.0f));
        else
            EXPECT_EQ(reached[0], std::make_pair(c.dx, c.dy));
        // The modifiers 2 | 1 have to survive the turning.
        EXPECT_EQ(modifiers, 3);
        listener.reset();
        // The context outlives this iteration's bar, so the pointer leaves before the next one is
        // built.
        context()->ProcessMouseLeave();
    }
}

} // namespace
