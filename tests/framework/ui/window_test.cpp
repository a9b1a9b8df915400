// Windows and small windows: opening and closing with their transition, focus between the tab bar,
// pages and close button, back, digit keys, padding and inert backgrounds.
#include "framework/ui/pane.h"
#include "framework/ui/select_button.h"
#include "framework/ui/window.h"
#include "window_fixture.h"

#include <fstream>
#include <sstream>

namespace {

using namespace nimbrel::ui;
using orv_test::WindowsTest;

// A window that claims Back for itself, used to show that the command is then consumed without
// closing the window.
class Intercepting : public Window {
public:
    using Window::Window;
    bool intercept_back() override { return true; }
};

// Opens windows with a known layout on top of the fixture's document, so that tests can name a
// focus target by tab, pane and row.
class Windows : public WindowsTest {
protected:
    // Two panes of three rows on every tab; tab i's rows are labelled "i.p.r".
    template <typename W = Window>
    W* open(bool tabs, int tab_count = 2) {
        auto made = std::make_unique<W>(Window::Props{tabs, {}, nullptr});
        // The stack takes ownership below, so the raw pointer is kept for the test and is valid
        // just as long as the stack holds the window.
        W* w = made.get();
        // Returns one page builder per tab. Both values are captured by copy because the builder
        // runs later, when its tab is selected. Tab 1, pane 0, row 2 is labelled "1.0.2", which
        // lets a test see which tab a page was built for.
        auto build = [w](int tab) {
            return [w, tab](Rml::Element* content) {
                for (int p = 0; p < 2; ++p) {
                    auto* pane = w->template add<Pane>(content, Pane::Type::Selectable);
                    for (int r = 0; r < 3; ++r)
                        pane->template add<SelectButton>(SelectButton::Props{
                            std::to_string(tab) + "." + std::to_string(p) + "." + std::to_string(r)});
                }
            };
        };
        if (tabs)
            for (int t = 0; t < tab_count; ++t) w->add_tab("tab" + std::to_string(t), build(t));
        else
            w->set_content(build(0));
        push_document(std::move(made), true, false);
        // One frame runs the stack's update and the engine's before the test looks at the window.
        frame();
        return w;
    }
    // Reads the pages now present, which belong to the selected tab, so the returned row must not
    // be kept across a tab change. Indices are not checked.
    Component& row(Window* w, int pane, int r) { return *w->pages()[size_t(pane)]->children()[size_t(r)]; }
    Rml::Element* tab(Window* w, int i) { return w->tab_bar()->tabs()[size_t(i)].button->element(); }
};

// Window::visible() answers for the intent and turns false on hide(), while Document::visible()
// stays true until the transition has ended. Both are checked for that reason.
TEST_F(Windows, OpenSoundOnFirstShowOnlyAndCloseAfterTheTransition) {
    Window* w = open(true);
    EXPECT_EQ(sounds(), std::vector<int>{6});
    EXPECT_EQ(w->style_group(), 1);
    ASSERT_TRUE(w->window_element());
    EXPECT_TRUE(w->window_element()->HasAttribute("open"));
    EXPECT_EQ(w->window_element()->GetChild(0), w->tab_bar()->element());
    EXPECT_EQ(w->window_element()->GetChild(1), w->content());
    EXPECT_EQ(w->content()->GetId(), "content");
    EXPECT_EQ(focused(), tab(w, 0));

    sounds().clear();
    w->hide(false);
    EXPECT_FALSE(w->visible());
    EXPECT_TRUE(w->Document::visible()) << "the frame still animates";
    settle();
    EXPECT_FALSE(w->Document::visible());
    // hide(false) leaves the window on the stack, so the same object can be shown again, this time
    // without the opening sound.
    EXPECT_FALSE(w->closed());
    w->show();
    EXPECT_TRUE(w->visible());
    EXPECT_TRUE(sounds().empty());

    auto small = std::make_unique<WindowSmall>(WindowSmall::Props{"modal", {}, nullptr});
    WindowSmall* s = small.get();
    push_document(std::move(small), true, false);
    // A small window opens silently, even on its first show.
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(s->window_element()->IsClassSet("small"));
    EXPECT_TRUE(s->window_element()->IsClassSet("modal"));
    ASSERT_TRUE(s->dialog());
    EXPECT_EQ(s->dialog()->GetTagName(), "modal-dialog");
    EXPECT_TRUE(s->visible());
}

TEST_F(Windows, BackStepsOutOfThePageThenCloses) {
    struct Case {
        bool tabs;
        int pane, row;      // focus before back; pane -1: the first tab
        const char* expect; // "pane0", "tabs", "closed"
    };
    // Back goes one level up at a time: from pane 1 to pane 0, from pane 0 to the tab bar, from
    // the tab bar out. Without tabs the middle level is missing, so pane 0 closes the window
    // directly.
    const Case cases[] = {
        {true, 1, 2, "pane0"},  {true, 0, 1, "tabs"},    {true, -1, 0, "closed"},
        {false, 1, 0, "pane0"}, {false, 0, 0, "closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tabs << " " << c.pane << " " << c.expect);
        // Taken before the window is pushed, so an equal size after settling shows that the window
        // has left the stack.
        const size_t before = stack_size();
        Window* w = open(c.tabs);
        auto* first = static_cast<Pane*>(w->pages()[0].get());
        // Row 1 is selected rather than row 0, so returning to the selected row differs from
        // simply returning to the first one.
        first->select_index(1);
        Rml::Element* at = c.pane >= 0 ? row(w, c.pane, c.row).element() : tab(w, 0);
        at->Focus();
        sounds().clear();
        auto* below = static_cast<orv_test::ProbeDocument*>(doc_);
        // Counts focus_default() calls on the document below; a higher count after closing shows
        // that it was asked to take the focus again.
        const int resumed = below->focus_calls;
        EXPECT_FALSE(nav(at, NavBack));
        const std::string expect = c.expect;
        if (expect == "closed") {
            EXPECT_EQ(sounds(), std::vector<int>{7});
            EXPECT_FALSE(w->visible());
            // The window stops being visible at once but is still closing; it is removed after the
            // frames run by settle().
            EXPECT_TRUE(w->closing());
            settle();
            EXPECT_EQ(stack_size(), before);
            EXPECT_GT(below->focus_calls, resumed) << "the document below resumes";
            // The window has left the stack here, so the checks and the hide_now() below must not
            // touch it.
            continue;
        }
        EXPECT_TRUE(sounds().empty());
        EXPECT_TRUE(w->visible());
        if (expect == "pane0") {
            EXPECT_EQ(focused(), row(w, 0, 1).element()) << "the selected row of the first pane";
            // Coming back from pane 1 uses up the selection of pane 0, whereas stepping out to the
            // tab bar keeps it.
            EXPECT_FALSE(first->any_selected());
        } else {
            EXPECT_EQ(focused(), tab(w, 0));
            EXPECT_TRUE(first->any_selected());
        }
        w->hide_now(true);
        frame();
    }

    Intercepting* kept = open<Intercepting>(true);
    tab(kept, 0)->Focus();
    sounds().clear();
    // False means the command was consumed, although nothing visible or audible happened.
    EXPECT_FALSE(nav(tab(kept, 0), NavBack));
    EXPECT_TRUE(kept->visible());
    EXPECT_TRUE(sounds().empty());
}

TEST_F(Windows, FocusMovesBetweenTabBarPagesAndTabs) {
    Window* w = open(true, 3);
    struct Step {
        int command;
        int pane, row;       // where the focus is before; -1: tab 0
        int to_pane, to_row; // -1: tab 0, -2: tab 1
        std::vector<int> sound;
        bool handled;
    };
    // Sound 9 marks a move between the tab bar and a page, sound 8 a change of tab, and moves
    // between panes are silent. Right from row 1 of pane 0 lands on row 0 of pane 1, so the row
    // number is not carried over.
    const Step steps[] = {
        {NavDown, -1, 0, 0, 0, {9}, true},  // from the tab bar into the page
        {NavUp, 0, 0, -1, 0, {9}, true},    // top of a pane to the tab bar
        {NavDown, 0, 2, 0, 2, {}, true},    // bottom of a pane: consumed
        {NavRight, 0, 1, 1, 0, {}, true},   // to the next pane
        {NavRight, 1, 1, -2, 0, {8}, true}, // no pane further right: the tab bar moves on
        {NavLeft, 1, 0, 0, 0, {}, true},    // back to the first pane
        {NavNext, 0, 0, -2, 0, {8}, true},  // next switches tabs even inside a page
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "command " << s.command << " at " << s.pane << "." << s.row);
        // Some steps end on tab 1, so tab 0 is selected again first. The condition is needed
        // because selecting the current tab reports false.
        if (w->tab_bar()->selected_index() != 0) ASSERT_TRUE(w->select_tab(0));
        Rml::Element* at = s.pane >= 0 ? row(w, s.pane, s.row).element() : tab(w, 0);
        at->Focus();
        sounds().clear();
        EXPECT_EQ(nav(at, s.command), !s.handled);
        // Looked up after the command, since a tab change rebuilds the page and its rows.
        Rml::Element* expected = s.to_pane == -1   ? tab(w, 0)
                                 : s.to_pane == -2 ? tab(w, 1)
                                                   : row(w, s.to_pane, s.to_row).element();
        EXPECT_EQ(focused(), expected);
        EXPECT_EQ(sounds(), s.sound);
    }

    // Right from content outside every page focuses the first page.
    ASSERT_TRUE(w->select_tab(1) || w->tab_bar()->selected_index() == 1);
    Rml::Element* loose = append_element(w->content(), "div");
    // Makes the plain div able to take the focus.
    loose->SetProperty("focus", "auto");
    loose->Focus();
    EXPECT_FALSE(nav(loose, NavRight));
    EXPECT_EQ(focused(), row(w, 0, 0).element());
}

TEST_F(Windows, DigitKeysSelectTabsAndFocusTheirPage) {
    Window* w = open(true, 3);
    struct Case {
        int key;
        int selected;
        bool stopped;
    };
    // The rows share one window and run in order: key 3 selects index 2, the next three keys leave
    // it there, and key 1 goes back to index 0.
    const Case cases[] = {
        {Rml::Input::KI_3, 2, true},  {Rml::Input::KI_0, 2, false},
        {Rml::Input::KI_A, 2, false}, {Rml::Input::KI_5, 2, false}, // no fifth tab
        {Rml::Input::KI_1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Rml::Element* at = focused();
        ASSERT_TRUE(at);
        // DispatchEvent returns false once a listener has stopped the event, so keys without a
        // matching tab must come through as true.
        const bool through = at->DispatchEvent(Rml::EventId::Keydown, {{"key_identifier", Rml::Variant(c.key)}});
        EXPECT_EQ(through, !c.stopped);
        EXPECT_EQ(w->tab_bar()->selected_index(), c.selected);
        if (c.stopped) {
            EXPECT_EQ(focused(), row(w, 0, 0).element());
            // The label proves that the new tab's page is shown: after key 3 the first row reads
            // "2.0.0".
            EXPECT_EQ(text_of(static_cast<SelectButton&>(row(w, 0, 0)).key_element()),
                      std::to_string(c.selected) + ".0.0");
        }
    }
}

TEST_F(Windows, PaddingKeepsTheMarginOrTheLargerInset) {
    struct Case {
        Insets insets;
        float dp, height;
        std::array<float, 4> expected;
    };
    // The margin depends on the height in dp: 16 dp at 600, 64 dp from the rows at 641 and above.
    // A height of 1500 at ratio 1.5 is 1000 dp, giving 64 × 1.5 = 96 pixels. Insets replace the
    // margin where larger and are rounded: 40.4 becomes 40, 20.6 becomes 21, while 10 loses to 16.
    const Case cases[] = {
        {{}, 1, 600, {16, 16, 16, 16}},
        {{}, 2, 1200, {32, 32, 32, 32}}, // 600 dp
        {{}, 1, 641, {64, 64, 64, 64}},
        {{}, 1.5f, 1500, {96, 96, 96, 96}},
        {{40.4f, 0, 10, 20.6f}, 1, 600, {40, 16, 16, 21}},
        {{100, 70, 0, 0}, 1, 900, {100, 70, 64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(window_padding(c.insets, c.dp, c.height), c.expected);
    }
    // Applied to the document element every frame (800 × 600 context at ratio 1).
    Window* w = open(false);
    EXPECT_EQ(w->element()->GetProperty("padding-left")->ToString(), "16px");
    // The fourth inset is the left one: 30 beats the margin of 16, and the top stays at 16.
    w->apply_padding({0, 0, 0, 30});
    EXPECT_EQ(w->element()->GetProperty("padding-left")->ToString(), "30px");
    EXPECT_EQ(w->element()->GetProperty("padding-top")->ToString(), "16px");
}

TEST_F(Windows, BackgroundIsFirstAndInertWithinAFrame) {
    Rml::Element* given = nullptr;
    // The third property is a factory that receives the background element and returns the
    // component for it; the test keeps the element to compare it later.
    auto made = std::make_unique<Window>(Window::Props{true, {}, [&](Rml::Element* e) {
                                                           given = e;
                                                           append_element(e, "div");
                                                           return std::make_unique<Component>(e);
                                                       }});
    Window* w = made.get();
    push_document(std::move(made), true, false);
    ASSERT_TRUE(given);
    EXPECT_EQ(given, w->background_element());
    EXPECT_EQ(w->window_element()->GetChild(0), given);
    EXPECT_EQ(given->GetTagName(), "background");
    // GetLocalProperty leaves out inherited values and may return null, so the pointers are tested
    // before they are read. Each element must carry both properties itself.
    auto inert = [](Rml::Element* e) {
        return e->GetLocalProperty("pointer-events") && e->GetLocalProperty("focus") &&
               e->GetLocalProperty("pointer-events")->ToString() == "none" &&
               e->GetLocalProperty("focus")->ToString() == "none";
    };
    EXPECT_TRUE(inert(given));
    EXPECT_TRUE(inert(given->GetChild(0)));
    Rml::Element* later = append_element(append_element(given, "div"), "span");
    // Elements added after the window was built are not inert until the next update reaches them,
    // nested ones included.
    EXPECT_FALSE(inert(later));
    frame();
    EXPECT_TRUE(inert(later));
}

TEST_F(Windows, InterfaceSheetsLoadWithoutRefusedDeclarations) {
    for (const char* name :
         {"global.rcss", "theme.rcss", "controls.rcss", "window.rcss", "tabbing.rcss", "popup.rcss", "popover.rcss"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(ORV_SOURCE_DIR) + "/res/rml/" + name);
        std::stringstream text;
        text << in.rdbuf();
        // A file that cannot be opened reads as empty text, which would otherwise pass as a sheet
        // without errors.
        ASSERT_FALSE(text.str().empty());
        // Drops messages from the setup and the previous sheet, so a failure is reported under the
        // right name.
        clock_->logged.clear();
        EXPECT_TRUE(Rml::Factory::InstanceStyleSheetString(text.str()));
        // The parser can skip a bad declaration with a warning and still return a sheet, so a
        // successful result alone is not enough; the log has to stay empty.
        EXPECT_EQ(clock_->logged, std::vector<std::string>{});
    }
}

} // namespace
