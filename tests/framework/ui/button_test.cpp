// Push buttons, select rows, bool and group buttons driven through real events of a shown document.
#include "controls_fixture.h"
#include "framework/ui/bool_button.h"
#include "framework/ui/button.h"
#include "framework/ui/group_button.h"
#include "framework/ui/select_button.h"

namespace {

using namespace nimbrel::ui;
using orv_test::ControlsTest;

// The modified mark: U+2022 BULLET and U+00A0 NO-BREAK SPACE in UTF-8.
const std::string kMark = "\xE2\x80\xA2\xC2\xA0";

using Buttons = ControlsTest;

TEST_F(Buttons, ClickAndActivateRunEveryCallbackOnce) {
    Button button(root_, "Go");
    int first = 0, second = 0;
    // The empty third callback has to be skipped when the button is pressed, since calling an
    // empty std::function throws.
    button.on_pressed([&] { ++first; }).on_pressed([&] { ++second; }).on_pressed({});
    EXPECT_EQ(button.element()->GetTagName(), "button");
    EXPECT_EQ(button.element()->GetParentNode(), root_);
    // The dispatch helpers return false when a listener stopped the event, and true when it
    // travelled the whole way.
    EXPECT_FALSE(click(button.element())); // handled: stopped
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(nav(button.element(), NavActivate));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);
}

TEST_F(Buttons, OnlyActivateIsHandledSoOtherCommandsBubble) {
    Button button(root_, "Go");
    int pressed = 0;
    button.on_pressed([&] { ++pressed; });
    std::vector<Rml::Element*> reached;
    // Records commands that bubble up to the root, so seven entries prove that none of the seven
    // was stopped at the button.
    watch("navcommand", &reached);
    for (int command : {NavUp, NavDown, NavLeft, NavRight, NavNext, NavPrevious, NavBack})
        EXPECT_TRUE(nav(button.element(), command)) << command;
    EXPECT_EQ(reached.size(), 7u);
    EXPECT_EQ(pressed, 0);
}

TEST_F(Buttons, DisabledButtonNeitherHandlesNorStops) {
    struct Case {
        const char* name;
        bool by_callback;
    };
    std::vector<Rml::Element*> clicks, commands;
    watch("click", &clicks);
    watch("navcommand", &commands);
    for (const Case c : {Case{"pseudo-class", false}, Case{"callback", true}}) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        commands.clear();
        ControlledButton::Props props{"Go", {}, {}};
        // No update() is called in this test, so the callback's answer has to count before any
        // update has applied it.
        if (c.by_callback) props.disabled = [] { return true; };
        ControlledButton button(root_, std::move(props));
        if (!c.by_callback) button.set_disabled(true);
        int pressed = 0, handled = 0;
        button.on_pressed([&] { ++pressed; });
        // The comma expression counts the call and then returns true, claiming the command. A
        // wrongly invoked handler would therefore show both in the count and as a stopped event.
        button.on_nav_command([&](Rml::Event&, NavCommand) { return ++handled, true; });
        EXPECT_TRUE(click(button.element()));
        EXPECT_TRUE(nav(button.element(), NavActivate));
        EXPECT_TRUE(nav(button.element(), NavDown));
        EXPECT_EQ(pressed + handled, 0);
        EXPECT_EQ(clicks.size(), 1u);
        // Activate and Down, both passed on by the disabled button.
        EXPECT_EQ(commands.size(), 2u);
        root_->RemoveChild(button.element());
    }
}

TEST_F(Buttons, LabelsAreTextAndUnchangedLabelsWriteNothing) {
    // Characters special to markup must arrive as one literal text node instead of being parsed
    // into elements.
    Button button(root_, "a < b & c");
    ASSERT_EQ(button.element()->GetNumChildren(), 1);
    EXPECT_TRUE(button.element()->GetChild(0)->IsTextNode());
    EXPECT_EQ(text_of(button.element()), "a < b & c");

    // The counter rises with element writes, so an equal value before and after proves that
    // repeating a label touched nothing.
    const uint64_t before = Rml::GetElementWriteCount();
    button.set_label("a < b & c");
    EXPECT_EQ(Rml::GetElementWriteCount(), before);
    // An empty label removes the text node; it does not leave an empty one behind.
    button.set_label("");
    EXPECT_EQ(button.element()->GetNumChildren(), 0);
    Button empty(root_, "", "close");
    EXPECT_EQ(empty.element()->GetTagName(), "close");
    EXPECT_EQ(empty.element()->GetNumChildren(), 0);
}

TEST_F(Buttons, ControlledButtonFollowsItsCallbacksEachUpdate) {
    bool selected = true, disabled = false;
    // The lambdas capture the locals by reference, so later assignments take effect on the element
    // at the next update().
    ControlledButton bound(root_, {"b", [&] { return selected; }, [&] { return disabled; }});
    bound.update();
    EXPECT_TRUE(bound.element()->IsPseudoClassSet("selected"));
    EXPECT_FALSE(bound.element()->IsPseudoClassSet("disabled"));
    selected = false;
    disabled = true;
    bound.update();
    EXPECT_FALSE(bound.element()->IsPseudoClassSet("selected"));
    EXPECT_TRUE(bound.element()->IsPseudoClassSet("disabled"));
    EXPECT_TRUE(bound.element()->HasAttribute("disabled"));

    // Without callbacks, update() has no source to copy from and must leave the states chosen
    // through the setters.
    ControlledButton free(root_, {"f", {}, {}});
    free.set_selected(true);
    free.set_disabled(true);
    free.update();
    EXPECT_TRUE(free.selected());
    EXPECT_TRUE(free.disabled());
}

using SelectRows = ControlsTest;

TEST_F(SelectRows, BuildsItsPartsAndValueText) {
    struct Case {
        const char* name;
        SelectButton::Props props;
        std::string value_text;
    };
    // The props are label, value, icon, modified and whether the row submits. A modified row with
    // an empty value shows the mark alone, and markup characters in label and value stay literal.
    const Case cases[] = {
        {"plain", {"Label", "Value", "", false, true}, "Value"},
        {"modified", {"Label", "Value", "", true, true}, kMark + "Value"},
        {"modified empty", {"Label", "", "", true, true}, kMark},
        {"markup", {"<b>&amp;", "x < y & z", "", false, true}, "x < y & z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectButton row(root_, c.props);
        Rml::Element* e = row.element();
        EXPECT_EQ(e->GetTagName(), "select-button");
        ASSERT_EQ(e->GetNumChildren(), 3);
        // The order key, icon, value is part of what is tested, as the parts are looked up by
        // index.
        EXPECT_EQ(e->GetChild(0)->GetTagName(), "key");
        EXPECT_EQ(e->GetChild(1)->GetTagName(), "icon");
        EXPECT_EQ(e->GetChild(2)->GetTagName(), "value");
        EXPECT_EQ(text_of(row.key_element()), c.props.label);
        EXPECT_EQ(text_of(row.value_element()), c.value_text);
        EXPECT_EQ(row.value_element()->IsClassSet("modified"), c.props.modified);
        EXPECT_FALSE(e->IsClassSet("has-icon"));
        EXPECT_EQ(row.icon_element()->GetClassNames(), "");
    }
}

TEST_F(SelectRows, ModifiedMarkComesAndGoesExactly) {
    SelectButton row(root_, {"L", "12", "", false, true});
    // The mark belongs to the displayed text, not to the value: changing \"12\" to \"13\" while
    // modified must not double or lose it, and clearing the flag leaves exactly \"13\".
    row.set_modified(true);
    EXPECT_EQ(text_of(row.value_element()), kMark + "12");
    row.set_value("13");
    EXPECT_EQ(text_of(row.value_element()), kMark + "13");
    row.set_modified(false);
    EXPECT_EQ(text_of(row.value_element()), "13");
    EXPECT_FALSE(row.value_element()->IsClassSet("modified"));
    // From here value, flag and label repeat what is already shown, so no element write may
    // happen.
    const uint64_t before = Rml::GetElementWriteCount();
    row.set_value("13");
    row.set_modified(false);
    row.set_label("L");
    EXPECT_EQ(Rml::GetElementWriteCount(), before);
}

TEST_F(SelectRows, IconClasses) {
    SelectButton row(root_, {"L", "", "icon-a", false, true});
    EXPECT_EQ(row.icon_element()->GetClassNames(), "icon-a");
    EXPECT_TRUE(row.element()->IsClassSet("has-icon"));
    // A class added from outside shows that a new icon replaces the whole class list: after the
    // change to icon-b, neither icon-a nor stray remains.
    row.icon_element()->SetClass("stray", true);
    SelectButton::Props props = row.props();
    props.icon = "icon-b";
    row.set_props(props);
    EXPECT_EQ(row.icon_element()->GetClassNames(), "icon-b");
    // Clearing the icon also has to drop has-icon from the row, a separate element from the one
    // holding the icon class.
    props.icon = "";
    row.set_props(props);
    EXPECT_EQ(row.icon_element()->GetClassNames(), "");
    EXPECT_FALSE(row.element()->IsClassSet("has-icon"));
}

TEST_F(SelectRows, ActivateSubmitsUnlessTurnedOff) {
    std::vector<Rml::Element*> submits, commands;
    watch("submit", &submits);
    watch("navcommand", &commands);
    SelectButton submitting(root_, {"a", "", "", false, true});
    SelectButton quiet(root_, {"b", "", "", false, false});

    // The row stops the command or click and dispatches a new submit event with itself as target.
    // The root therefore sees two submits and no navcommand.
    EXPECT_FALSE(nav(submitting.element(), NavActivate));
    EXPECT_FALSE(click(submitting.element()));
    EXPECT_EQ(submits, (std::vector<Rml::Element*>{submitting.element(), submitting.element()}));
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(nav(submitting.element(), NavLeft));

    submits.clear();
    // With submitting turned off, Activate is left unhandled and bubbles to the root as a plain
    // command.
    EXPECT_TRUE(nav(quiet.element(), NavActivate));
    EXPECT_TRUE(submits.empty());
    // The list was not cleared: Left from the first row plus Activate from the quiet one.
    EXPECT_EQ(commands.size(), 2u);
}

TEST_F(SelectRows, OnPressedTakesOnlyItsOwnEnabledSubmit) {
    SelectButton row(root_, {"a", "", "", false, true});
    int pressed = 0;
    row.on_pressed([&] { ++pressed; });
    std::vector<Rml::Element*> submits;
    watch("submit", &submits);

    Rml::Element* inner = append_element(row.element(), "div");
    // This submit bubbles through the row, but its target is the inner element. The row has to
    // compare targets, or controls nested in it would trigger its callback.
    inner->DispatchEvent(Rml::EventId::Submit, {});
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(submits.size(), 1u); // went on

    // Here the row is the target, so the callback runs and the event ends there; the root's count
    // stays at 1.
    nav(row.element(), NavActivate);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(submits.size(), 1u); // stopped at the row

    row.set_disabled(true);
    // Dispatched directly, because a disabled row does not turn Activate into a submit. The
    // callback must ignore it and let it travel on, which raises the root's count to 2.
    row.element()->DispatchEvent(Rml::EventId::Submit, {});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(submits.size(), 2u);
}

TEST_F(SelectRows, ControlledRowFollowsCallbacks) {
    std::string value = "x";
    bool disabled = false, modified = false;
    ControlledSelectButton row(root_,
                               {"L", [&] { return value; }, [&] { return disabled; }, [&] { return modified; }, true});
    row.update();
    EXPECT_EQ(text_of(row.value_element()), "x");
    value = "y";
    modified = true;
    disabled = true;
    // One update has to carry all three changes, with the mark put in front of the new value.
    row.update();
    EXPECT_EQ(text_of(row.value_element()), kMark + "y");
    EXPECT_TRUE(row.element()->IsPseudoClassSet("disabled"));
    // Disabled: commands pass through without reaching the row.
    std::vector<Rml::Element*> submits;
    watch("submit", &submits);
    EXPECT_TRUE(nav(row.element(), NavActivate));
    EXPECT_TRUE(submits.empty());

    // Updates repeat often, so one whose callbacks return the same answers must cost no element
    // write.
    const uint64_t before = Rml::GetElementWriteCount();
    row.update();
    EXPECT_EQ(Rml::GetElementWriteCount(), before);

    // Missing callbacks count as an empty value, not modified and not disabled.
    ControlledSelectButton empty(root_, {"E", {}, {}, {}, true});
    empty.update();
    EXPECT_EQ(text_of(empty.value_element()), "");
    EXPECT_FALSE(empty.disabled());
}

using BoolButtons = ControlsTest;

TEST_F(BoolButtons, ActivateLeftAndRightEachToggleOnceWithSounds) {
    bool value = false;
    int sets = 0;
    // The setter counts its calls, so a single input that toggled twice, and so left the value
    // unchanged, would still be noticed.
    BoolButton row(root_, {"Sound", "", [&] { return value; }, [&](bool v) { value = v, ++sets; }, {}, {}, {}});
    std::vector<Rml::Element*> reached;
    watch("navcommand", &reached);
    struct Step {
        int command;
        bool after;
        int sound;
    };
    // The value starts false and alternates: on with sound 11, off with sound 12, on, off. That
    // makes four setter calls and leaves it false for the click below.
    const Step steps[] = {{NavActivate, true, 11}, {NavLeft, false, 12}, {NavRight, true, 11}, {NavLeft, false, 12}};
    for (const Step& s : steps) {
        sounds().clear();
        EXPECT_FALSE(nav(row.element(), s.command)) << s.command;
        EXPECT_EQ(value, s.after);
        // Comparing the whole list also catches an extra sound, for instance one played for the
        // press besides the one for the change.
        EXPECT_EQ(sounds(), std::vector<int>{s.sound});
    }
    EXPECT_EQ(sets, 4);
    EXPECT_TRUE(reached.empty());

    sounds().clear();
    EXPECT_FALSE(click(row.element()));
    EXPECT_TRUE(value);
    EXPECT_EQ(sounds(), std::vector<int>{11});
    // Commands without a meaning for the row pass through and leave the value as the click set it.
    for (int command : {NavUp, NavDown, NavBack}) EXPECT_TRUE(nav(row.element(), command));
    EXPECT_TRUE(value);
}

TEST_F(BoolButtons, TextFallsBackToOnAndOff) {
    bool value = true;
    std::string text;
    // The last callback supplies custom text. While it returns an empty string, the row shows On
    // or Off from the value.
    BoolButton row(root_, {"L", "", [&] { return value; }, [&](bool v) { value = v; }, {}, {}, [&] { return text; }});
    row.update();
    EXPECT_EQ(text_of(row.value_element()), "On");
    value = false;
    row.update();
    EXPECT_EQ(text_of(row.value_element()), "Off");
    // Non-empty text wins over the value, which is still false at this point.
    text = "Never";
    row.update();
    EXPECT_EQ(text_of(row.value_element()), "Never");

    // With no text callback at all the fallback applies too. The sixth entry reports the row as
    // modified, so the mark precedes Off.
    BoolButton plain(root_,
                     {"P", "ic", [&] { return value; }, [&](bool v) { value = v; }, {}, [] { return true; }, {}});
    plain.update();
    EXPECT_EQ(text_of(plain.value_element()), kMark + "Off");
    EXPECT_EQ(plain.icon_element()->GetClassNames(), "ic");
}

TEST_F(BoolButtons, DisabledRowChangesNothing) {
    for (bool by_callback : {false, true}) {
        SCOPED_TRACE(by_callback);
        bool value = false;
        BoolButton::Props props{"L", "", [&] { return value; }, [&](bool v) { value = v; }, {}, {}, {}};
        if (by_callback) props.disabled = [] { return true; };
        BoolButton row(root_, std::move(props));
        if (!by_callback) row.set_disabled(true);
        row.update();
        // Drops whatever setup may have played, so the empty list below speaks for the two events
        // alone.
        sounds().clear();
        EXPECT_TRUE(click(row.element()));
        EXPECT_TRUE(nav(row.element(), NavRight));
        EXPECT_FALSE(value);
        EXPECT_TRUE(sounds().empty());
    }
}

using GroupButtons = ControlsTest;

TEST_F(GroupButtons, SelectedIsAppliedBeforeDisabled) {
    // Both callbacks log their call before returning a state. An exact match after one update
    // shows the order and also that each ran once, with no call made during construction.
    std::vector<std::string> order;
    bool on = true;
    GroupButton row(root_, {"Page", [&] { return order.push_back("selected"), on; },
                            [&] { return order.push_back("disabled"), false; }});
    EXPECT_TRUE(row.element()->IsClassSet("group-button"));
    row.update();
    EXPECT_EQ(order, (std::vector<std::string>{"selected", "disabled"}));
    EXPECT_TRUE(row.element()->IsPseudoClassSet("selected"));
    EXPECT_EQ(text_of(row.value_element()), "");

    std::vector<Rml::Element*> submits;
    watch("submit", &submits);
    // No press callback is attached, so nothing stops the row's submit and it reaches the root.
    nav(row.element(), NavActivate);
    EXPECT_EQ(submits.size(), 1u);

    // Without callbacks, update() must keep both states set by hand.
    GroupButton free(root_, {"Free", {}, {}});
    free.set_selected(true);
    free.set_disabled(true);
    free.update();
    EXPECT_TRUE(free.element()->IsPseudoClassSet("selected"));
    EXPECT_TRUE(free.element()->IsPseudoClassSet("disabled"));
}

} // namespace
