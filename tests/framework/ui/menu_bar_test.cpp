// The menu bar: remembered entry, closing paths, the Dear ImGui work area, side insets, rebuilding,
// and a window opened over it.
#include "framework/ui/menu_bar.h"
#include "framework/ui/pane.h"
#include "framework/ui/select_button.h"
#include "framework/ui/window.h"
#include "window_fixture.h"

#include <imgui.h>

namespace {

using namespace nimbrel::ui;
using orv_test::WindowsTest;

class TestMenuBar : public MenuBar {
public:
    TestMenuBar(std::vector<std::string> labels, std::vector<std::string>* ran)
        : MenuBar(Props{}), labels_(std::move(labels)), ran_(ran) {
        // Called here and not left to the base constructor: while that runs, virtual calls do not
        // reach this class and labels_ does not exist yet.
        build_tabs();
    }
    void build_tabs() override {
        // The label is copied into the callback, because a test may replace labels_ while older
        // entries still exist.
        for (const std::string& label : labels_) tab_bar()->add_tab(label, [this, label] { ran_->push_back(label); });
    }
    std::vector<std::string> labels_;
    std::vector<std::string>* ran_;
};

class MenuBars : public WindowsTest {
protected:
    TestMenuBar* push_bar(std::vector<std::string> labels = {"a", "b", "c", "d"}) {
        auto made = std::make_unique<TestMenuBar>(std::move(labels), &ran);
        // Taken before the move, after which made is empty. The document stack owns the bar from
        // then on.
        TestMenuBar* bar = made.get();
        push_document(std::move(made), false, false);
        frame();
        return bar;
    }
    // Looks the button up anew on each call, since a rebuild replaces the entries and a stored
    // element could be gone.
    Rml::Element* entry(TestMenuBar* bar, int i) { return bar->tab_bar()->tabs()[size_t(i)].button->element(); }
    std::vector<std::string> ran;
};

TEST_F(MenuBars, ReopensOnTheRememberedEntryWithNothingSelected) {
    TestMenuBar* bar = push_bar();
    EXPECT_EQ(bar->style_group(), 2);
    EXPECT_TRUE(bar->persistent());
    EXPECT_FALSE(bar->visible());
    bar->show();
    EXPECT_TRUE(bar->popup()->HasAttribute("open"));
    EXPECT_EQ(focused(), entry(bar, 0));
    // Two steps to the right lead from entry 0 to entry 2, and nothing is run on the way.
    EXPECT_FALSE(nav(entry(bar, 0), NavRight));
    EXPECT_FALSE(nav(entry(bar, 1), NavRight));
    EXPECT_EQ(focused(), entry(bar, 2));
    EXPECT_TRUE(ran.empty()) << "moving does not run entries";

    sounds().clear();
    EXPECT_FALSE(nav(entry(bar, 2), NavBack));
    EXPECT_EQ(sounds(), std::vector<int>{5});
    EXPECT_FALSE(bar->visible());
    EXPECT_EQ(bar->remembered(), "c");
    settle();
    // The bar reports itself hidden as soon as it is told to close, but the document's own
    // visibility is checked only after settle, when the closing has run its course.
    EXPECT_FALSE(bar->Document::visible());
    EXPECT_FALSE(bar->closed());

    // Activating an entry selects it and runs it; reopening clears the selection.
    bar->show();
    EXPECT_EQ(focused(), entry(bar, 2));
    EXPECT_FALSE(click(entry(bar, 1)));
    EXPECT_EQ(ran, std::vector<std::string>{"b"});
    EXPECT_EQ(bar->tab_bar()->selected_index(), 1);
    bar->hide(false);
    settle();
    bar->show();
    // The selection is dropped on reopening but the memory is not: entry 1 has the focus although
    // no entry is selected.
    EXPECT_EQ(bar->tab_bar()->selected_index(), -1);
    EXPECT_EQ(focused(), entry(bar, 1));

    // The close button closes with sound 5; everything closing only hides the bar.
    sounds().clear();
    EXPECT_FALSE(click(bar->tab_bar()->close_button()->element()));
    EXPECT_EQ(sounds(), std::vector<int>{5});
    EXPECT_FALSE(bar->visible());
    close_all_documents();
    settle();
    EXPECT_FALSE(bar->closed());
    // The bar is persistent, so closing everything leaves it on the stack, where it can still be
    // found by its style group, 2.
    EXPECT_EQ(find_document(2), bar);
}

TEST_F(MenuBars, MarginFollowsTheDearImGuiWorkAreaAndInsetsPadTheBar) {
    TestMenuBar* bar = push_bar();
    frame();
    EXPECT_FALSE(bar->popup()->GetLocalProperty("margin-top")) << "no Dear ImGui context";

    ImGuiContext* imgui = ImGui::CreateContext();
    // The order matters: 0 comes first, while no margin has been set yet. After that 19 and 27
    // must show up as margins of 19dp and 27dp.
    for (float top : {0.0f, 19.0f, 27.0f}) {
        SCOPED_TRACE(top);
        ImGui::GetMainViewport()->WorkPos.y = top;
        frame();
        const Rml::Property* margin = bar->popup()->GetLocalProperty("margin-top");
        if (top == 0.0f) {
            EXPECT_FALSE(margin) << "unchanged from 0: nothing set";
        } else {
            ASSERT_TRUE(margin);
            EXPECT_FLOAT_EQ(margin->Get<float>(), top);
            EXPECT_EQ(margin->unit, Rml::Unit::DP);
        }
    }
    // Destroyed at once so that no Dear ImGui context is left over for later tests.
    ImGui::DestroyContext(imgui);

    Rml::Element* tabs = bar->tab_bar()->element();
    // The order is top, right, bottom, left. The sides are rounded to whole pixels, 10.4 to 10 and
    // 20.6 to 21. The close button sits 8 further in than the right padding, at 18. The top inset
    // does not become padding.
    bar->apply_insets({5, 10.4f, 7, 20.6f});
    EXPECT_EQ(tabs->GetLocalProperty("padding-right")->ToString(), "10px");
    EXPECT_EQ(tabs->GetLocalProperty("padding-left")->ToString(), "21px");
    EXPECT_EQ(bar->tab_bar()->close_button()->element()->GetLocalProperty("right")->ToString(), "18px");
    EXPECT_FALSE(tabs->GetLocalProperty("padding-top"));
}

TEST_F(MenuBars, RebuildKeepsTheFocusedEntry) {
    rebuild_menu_bar(); // no menu bar: nothing happens
    TestMenuBar* bar = push_bar();
    bar->show();
    ASSERT_TRUE(bar->tab_bar()->focus_tab(3));
    // The focused "d" moves from index 3 to index 1. The rebuild has to follow the label, as index
    // 3 no longer exists among three entries.
    bar->labels_ = {"x", "d", "y"};
    rebuild_menu_bar();
    ASSERT_EQ(bar->tab_bar()->tabs().size(), 3u);
    EXPECT_EQ(focused(), entry(bar, 1));
    EXPECT_EQ(bar->remembered(), "d");
    bar->labels_ = {"p", "q"};
    rebuild_menu_bar();
    EXPECT_EQ(focused(), entry(bar, 0)) << "a vanished label falls back to the first entry";
}

TEST_F(MenuBars, WindowOpenedOverTheHiddenBarClosesBackToIt) {
    // The fixture's own document is put out of the way first, so that it cannot receive the focus
    // when the window closes.
    doc_->hide_now(true);
    frame();
    TestMenuBar* bar = push_bar();
    const size_t with_bar = stack_size();
    auto made = std::make_unique<Window>(Window::Props{true, {}, nullptr});
    Window* w = made.get();
    // The callbacks outlive this loop. They capture the name as a pointer, which stays valid
    // because it points to a string literal.
    for (const char* name : {"one", "two"})
        w->add_tab(name, [w, name](Rml::Element* content) {
            auto* pane = w->add<Pane>(content, Pane::Type::Plain);
            pane->add<SelectButton>(SelectButton::Props{name});
        });
    push_document(std::move(made), true, false);
    frame();
    Rml::Element* first_tab = w->tab_bar()->tabs()[0].button->element();
    EXPECT_EQ(focused(), first_tab);
    // Unlike in the menu bar, moving along a window's tabs also selects: the page is rebuilt, and
    // its first row now reads "two".
    EXPECT_FALSE(nav(first_tab, NavRight));
    EXPECT_EQ(w->tab_bar()->selected_index(), 1);
    EXPECT_EQ(text_of(static_cast<SelectButton&>(*w->pages()[0]->children()[0]).key_element()), "two");
    sounds().clear();
    EXPECT_FALSE(nav(focused(), NavBack));
    EXPECT_EQ(sounds(), std::vector<int>{7});
    EXPECT_EQ(stack_size(), with_bar + 1) << "the window stays while its frame animates";
    settle();
    EXPECT_EQ(stack_size(), with_bar);
    // With the window gone the focus returns to the bar's first entry, even though the bar itself
    // stays hidden.
    EXPECT_TRUE(bar->has_focus());
    EXPECT_EQ(focused(), entry(bar, 0));
    EXPECT_FALSE(bar->visible());
}

} // namespace
