// Dropdown rows and the binders of rows to configuration variables.
#include "framework/config/store.h"
#include "framework/ui/binders.h"
#include "framework/ui/context_menu.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/pane.h"
#include "port/config/setting_types.h"
#include "window_fixture.h"

namespace {

using namespace nimbrel::ui;
using nimbrel::config::OverrideSource;
using nimbrel::config::Var;
using orv_test::WindowsTest;

// Rows are built over a plain int owned by the test. The getter reads it and the setter writes it,
// while a vector records the setter's calls, so a test can tell "value unchanged" from "setter not
// called".
class Dropdowns : public WindowsTest {
protected:
    // Both pointers are captured by the callbacks, so the int and the vector must outlive the row;
    // the tests declare them before it.
    DropdownButton::Props props(int* value, std::vector<int>* set) {
        return {"Speed",
                {{"Slow", true}, {"Normal", true}, {"Fast", true}},
                [value] { return *value; },
                [value, set](int i) {
                    set->push_back(i);
                    *value = i;
                },
                nullptr,
                nullptr};
    }
    ContextMenu* menu_of(DropdownButton& d) { return d.menu(); }
    // Only for an open menu, since menu() is null otherwise. The index counts from 0 in the order
    // of the options and is not checked.
    Rml::Element* item(DropdownButton& d, int i) { return d.menu()->group()->items()[size_t(i)]->element(); }
};

TEST_F(Dropdowns, ShowsTheCurrentOptionAndItsIndicator) {
    int value = 1;
    std::vector<int> set;
    DropdownButton d(root_, props(&value, &set));
    Rml::Element* e = d.element();
    EXPECT_TRUE(e->IsClassSet("dropdown-button"));
    EXPECT_TRUE(e->IsClassSet("has-key"));
    EXPECT_EQ(e->GetLastChild()->GetTagName(), "dropdown-indicator");
    EXPECT_EQ(text_of(e->GetLastChild()), icon_glyph("expand_more"));
    EXPECT_EQ(text_of(d.value_element()), "Normal");
    // The row has options 0 to 2, so 7 names none of them and the shown text becomes empty at the
    // next update.
    value = 7;
    d.update();
    EXPECT_EQ(text_of(d.value_element()), "");
    value = -1;
    // value_text asks the getter directly, so the change to -1 counts here without an update.
    EXPECT_EQ(d.value_text(), "");

    // With no getter there is no current option, so the text is empty although the row has one
    // option.
    DropdownButton unlabelled(root_, {"", {{"a", true}}, nullptr, [](int) {}, nullptr, nullptr});
    EXPECT_FALSE(unlabelled.element()->IsClassSet("has-key"));
    EXPECT_EQ(text_of(unlabelled.key_element()), "");
    EXPECT_EQ(unlabelled.value_text(), "");
}

TEST_F(Dropdowns, DisabledWithoutSetterOrEnabledOptions) {
    struct Case {
        std::vector<DropdownButton::Option> options;
        bool setter;
        bool callback;
        bool disabled;
    };
    // The columns are the options, whether there is a setter, what the disabled callback returns,
    // and the expected result. A row is usable only with a setter, at least one enabled option and
    // a callback returning false. The last case has one disabled and one enabled option and stays
    // usable; the empty list does not.
    const Case cases[] = {
        {{{"a", true}}, true, false, false},
        {{{"a", true}}, false, false, true},
        {{{"a", false}, {"b", false}}, true, false, true},
        {{}, true, false, true},
        {{{"a", true}}, true, true, true},
        {{{"a", false}, {"b", true}}, true, false, false},
    };
    for (const Case& c : cases) {
        DropdownButton::Props p{"k", c.options, nullptr, nullptr, nullptr, nullptr};
        if (c.setter) p.setter = [](int) {};
        // Capturing c by reference is fine because the table outlives the row, which dies at the
        // end of each pass.
        p.disabled = [&c] { return c.callback; };
        DropdownButton d(root_, std::move(p));
        EXPECT_EQ(d.disabled(), c.disabled);
        EXPECT_EQ(d.element()->IsPseudoClassSet("disabled"), c.disabled);
        if (c.disabled) {
            // A disabled row must also ignore the click itself, not merely look disabled.
            click(d.element());
            EXPECT_FALSE(d.menu());
        }
    }
}

TEST_F(Dropdowns, ChoosingFromTheMenu) {
    int value = 1;
    std::vector<int> set;
    DropdownButton d(root_, props(&value, &set));
    // The row gets a fixed width and one frame of layout, so that the menu's min-width can be
    // compared with exactly 150.
    d.element()->SetProperty("display", "block");
    d.element()->SetProperty("width", "150px");
    frame();
    d.focus();
    EXPECT_FALSE(nav(d.element(), NavActivate));
    frame();
    ASSERT_TRUE(d.menu());
    EXPECT_TRUE(d.element()->IsClassSet("expanded"));
    Rml::Element* box = d.menu()->popover_element();
    EXPECT_TRUE(box->IsClassSet("dropdown-menu"));
    EXPECT_EQ(box->GetLocalProperty("min-width")->Get<float>(), 150.0f);
    EXPECT_EQ(focused(), item(d, 1)) << "the current option";
    EXPECT_TRUE(d.menu()->group()->items()[1]->selected());
    EXPECT_EQ(text_of(item(d, 1)->GetChild(0)), icon_glyph("check"));
    EXPECT_EQ(text_of(item(d, 0)->GetChild(0)), "");
    EXPECT_EQ(box->GetLocalProperty("top")->Get<float>(),
              d.element()->GetAbsoluteTop() + d.element()->GetOffsetHeight() + 8)
        << "below the row";

    // Choosing the option that is already current (value 1, item 1) only closes the menu: no
    // setter call, no sound, and the focus goes back to the row.
    sounds().clear();
    click(item(d, 1));
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(sounds().empty());
    EXPECT_FALSE(d.menu());
    EXPECT_FALSE(d.element()->IsClassSet("expanded"));
    EXPECT_EQ(focused(), d.element());
    settle();

    click(d.element());
    ASSERT_TRUE(d.menu());
    // A real change from 1 to 2 calls the setter once and plays sound 10. The row's text follows
    // at the next update.
    click(item(d, 2));
    EXPECT_EQ(set, std::vector<int>{2});
    EXPECT_EQ(sounds(), std::vector<int>{10});
    d.update();
    EXPECT_EQ(text_of(d.value_element()), "Fast");
    settle();

    // Activating while open closes instead of opening a second menu.
    const size_t before = stack_size();
    click(d.element());
    ASSERT_TRUE(d.menu());
    EXPECT_EQ(stack_size(), before + 1);
    click(d.element());
    EXPECT_FALSE(d.menu());
    settle();
    EXPECT_EQ(stack_size(), before);
}

TEST_F(Dropdowns, HiddenOrDisabledRowClosesItsMenuAndDestructionNeverCallsBack) {
    int value = 0;
    std::vector<int> set;
    bool off = false;
    auto p = props(&value, &set);
    p.disabled = [&] { return off; };
    // The row sits in a holder so that the test can hide it through its parent, leaving the row's
    // own display property alone.
    Rml::Element* holder = append_element(root_, "div");
    holder->SetProperty("display", "block");
    DropdownButton d(holder, std::move(p));
    d.toggle_menu();
    ASSERT_TRUE(d.menu());
    holder->SetProperty("display", "none");
    // The frame lets the holder's new display take effect; only then can update see that the row
    // is hidden and close the menu.
    frame();
    d.update();
    EXPECT_FALSE(d.menu());
    holder->SetProperty("display", "block");
    settle();

    d.toggle_menu();
    ASSERT_TRUE(d.menu());
    // Second way to lose the menu: the row becomes disabled while it is open, and update notices
    // it.
    off = true;
    d.update();
    EXPECT_FALSE(d.menu());
    settle();

    auto doomed = std::make_unique<DropdownButton>(root_, props(&value, &set));
    doomed->toggle_menu();
    ContextMenu* menu = doomed->menu();
    ASSERT_TRUE(menu);
    // The focus is moved out of the menu first. Destroying the row then has to close the menu
    // without pulling the focus back from there.
    Rml::Element* elsewhere = context()->GetDocument(0)->GetElementById("outside");
    elsewhere->SetProperty("focus", "auto");
    elsewhere->Focus();
    doomed.reset();
    // The menu is closed but still exists until settle, so the pointer must not be used after that
    // call.
    EXPECT_FALSE(menu->visible());
    EXPECT_EQ(focused(), elsewhere);
    settle();
    // None of the three closings may reach the setter, neither the hidden row, the disabled one
    // nor the destroyed one.
    EXPECT_TRUE(set.empty());
}

class Binders : public WindowsTest {
protected:
    // A member of the fixture, so it outlives the variables that the tests create as locals on top
    // of it.
    nimbrel::config::Store store;
};

TEST_F(Binders, FillOnlyEmptyCallbacksAndWrapDisabled) {
    Var<bool> flag(store, "ui.flag", false);
    int mine = 0;
    // The getter and the modified callback return true while the flag is false and at its default.
    // Had bind replaced either of them, the checks below would get false.
    BoolButton::Props given{"Flag", "", [] { return true; }, nullptr, nullptr, [] { return true; }, nullptr};
    BoolButton::Props bound = bind(flag, std::move(given));
    EXPECT_TRUE(bound.getter()) << "the caller's getter stays";
    EXPECT_TRUE(bound.modified()) << "the caller's modified stays";
    ASSERT_TRUE(bound.setter);
    // The caller left the setter empty, so bind supplied one that writes to the variable.
    bound.setter(true);
    EXPECT_TRUE(flag.get());
    ASSERT_TRUE(bound.disabled);
    EXPECT_FALSE(bound.disabled()) << "wrapped even when empty";
    EXPECT_EQ(bound.label, "Flag");

    auto disabled_fn = [&] { return ++mine > 0; };
    auto wrapped = detail::config_disabled(flag, disabled_fn);
    // Nothing overrides the flag, so true can only come from the caller's function. The count of 1
    // shows that wrapping did not call it and that one query calls it once.
    EXPECT_TRUE(wrapped());
    EXPECT_EQ(mine, 1);
}

TEST_F(Binders, NumberLimitsReplaceTheCallersAndModifiedShowsFromTheNextFrame) {
    Var<int> limited(store, "ui.limited", 100, {50, 200});
    Var<int> open(store, "ui.open", 3);
    // The caller's 0 to 10 gives way to the variable's own limits, 50 to 200.
    NumberButton::Props a = bind(limited, NumberButton::Props{"L", nullptr, nullptr, nullptr, nullptr, 0, 10, 1});
    EXPECT_EQ(a.min, 50);
    EXPECT_EQ(a.max, 200);
    // A variable without limits leaves the row with 0 up to the largest 32-bit int.
    NumberButton::Props b = bind(open, NumberButton::Props{"O"});
    EXPECT_EQ(b.min, 0);
    EXPECT_EQ(b.max, 2147483647);
    b.setter(9);
    EXPECT_EQ(open.get(), 9);
    a.setter(500);
    EXPECT_EQ(limited.get(), 200) << "the variable clamps";
    // Back to the default of 100, otherwise the row below would start out as modified.
    limited.set(100);

    NumberButton* row = nullptr;
    Pane pane(root_, Pane::Type::Plain);
    row = pane.add<NumberButton>(bind(limited, NumberButton::Props{"L"}));
    pane.update();
    EXPECT_FALSE(row->value_element()->IsClassSet("modified"));
    // Setting the variable does not touch the row. pane.update compares again, finds 120 against
    // the default 100 and adds the class.
    limited.set(120);
    EXPECT_FALSE(row->value_element()->IsClassSet("modified")) << "shown at the next update";
    pane.update();
    EXPECT_TRUE(row->value_element()->IsClassSet("modified"));
    EXPECT_EQ(text_of(row->value_element()), select_value_text("120", true));
}

TEST_F(Binders, OverridesThatYieldKeepTheRowEnabled) {
    Var<bool> flag(store, "ui.cvar", false);
    Pane pane(root_, Pane::Type::Plain);
    BoolButton* row = pane.add<BoolButton>(bind(flag, BoolButton::Props{"Flag"}));
    // The last argument decides whether the override yields to the user. With true the row shows
    // the overriding value but stays enabled.
    OverrideSource cvar("cvar", 10, true);
    flag.override_from(cvar, true);
    pane.update();
    EXPECT_FALSE(row->disabled());
    EXPECT_TRUE(flag.get());
    row->focus();
    // Activating flips the shown true to false. The user's value is stored and the override's
    // entry for this variable is dropped, as contains confirms.
    EXPECT_FALSE(nav(row->element(), NavActivate));
    EXPECT_FALSE(flag.get()) << "the user's change replaces the override";
    EXPECT_FALSE(cvar.contains(&flag));

    // This one does not yield, so the row is disabled from the next update until the override is
    // released and the pane updated again.
    OverrideSource pinned("pinned", 20, false);
    flag.override_from(pinned, true);
    pane.update();
    EXPECT_TRUE(row->disabled());
    EXPECT_TRUE(row->element()->IsPseudoClassSet("disabled"));
    pinned.release(flag);
    pane.update();
    EXPECT_FALSE(row->disabled());
}

TEST_F(Binders, DropdownsFollowTheEnumerationTable) {
    Var<hmts::InterfaceTheme> theme(store, "ui.theme", hmts::InterfaceTheme::dynamic);
    Var<hmts::TravelMoveOutChance> chance(store, "ui.chance", hmts::TravelMoveOutChance::standard);
    DropdownButton::Props p =
        bind_dropdown(theme, DropdownButton::Props{"Theme", {{"Dynamic", true}, {"Day", true}, {"Night", true}}});
    // The row speaks in indexes and the table turns them into values: day is index 1, and index 2
    // sets night.
    theme.set(hmts::InterfaceTheme::day);
    EXPECT_EQ(p.getter(), 1);
    p.setter(2);
    EXPECT_EQ(theme.get(), hmts::InterfaceTheme::night);
    p.setter(3);
    p.setter(-1);
    EXPECT_EQ(theme.get(), hmts::InterfaceTheme::night) << "indexes outside the table are dropped";
    // The default is dynamic and the value is now night.
    EXPECT_TRUE(p.modified());

    // The variable's value stands at index 2 of its table but the row offers only options 0 and 1,
    // so the getter reports 2 and the text is empty.
    DropdownButton::Props q = bind_dropdown(chance, DropdownButton::Props{"Chance", {{"10", true}, {"50", true}}});
    EXPECT_EQ(q.getter(), 2);
    EXPECT_FALSE(q.modified());
    DropdownButton row(root_, std::move(q));
    EXPECT_EQ(text_of(row.value_element()), "") << "an index with no option";

    // A value missing from the table shows nothing and checks no entry.
    theme.set(hmts::InterfaceTheme(9));
    DropdownButton missing(root_, bind_dropdown(theme, DropdownButton::Props{"T", {{"a", true}, {"b", true}}}));
    // Guards the premise: had the variable replaced 9 by a listed value, the checks below would
    // prove nothing.
    ASSERT_EQ(theme.get(), hmts::InterfaceTheme(9));
    EXPECT_EQ(missing.value_text(), "");
    missing.toggle_menu();
    ASSERT_TRUE(missing.menu());
    for (auto* item : missing.menu()->group()->items()) EXPECT_FALSE(item->selected());
}

} // namespace
