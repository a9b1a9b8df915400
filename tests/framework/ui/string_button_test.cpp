// String and number rows: editing in place through real key, text, focus and click events, and
// the number rules for parsing, clamping and stepping.
#include "console/rmlui/backend.h"
#include "console/rmlui/engine/form_controls.h"
#include "controls_fixture.h"
#include "framework/ui/number_button.h"
#include "framework/ui/pane.h"
#include "framework/ui/string_button.h"

#include <climits>
#include <optional>

namespace {

using namespace nimbrel::ui;
using orv_test::ControlsTest;

// The whole text must be an optional minus followed by digits. Leading zeros do not switch to
// octal, so "007" is 7, and a number outside 32 bits yields no value instead of the nearest limit.
TEST(NumberText, ParsesOnlyWholeDecimalIntegers) {
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"42", 42},
        {"0", 0},
        {"-5", -5},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12abc", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_number_text(text), expected) << '"' << text << '"';
}

// The sum must not wrap: -5 - 2147483647 is -2147483652, below INT32_MIN, and the result has to
// stop at the minimum. A start outside the range is stepped and then clamped, so 0 + 1 = 1 becomes
// 10.
TEST(NumberText, StepsClampAndSaturate) {
    struct Case {
        int32_t value, step;
        bool up;
        int32_t min, max, expected;
    };
    const Case cases[] = {
        {98, 5, true, 0, 100, 100},
        {3, 5, false, 0, 100, 0},
        {50, 5, true, 0, 100, 55},
        {100, 5, true, 0, 100, 100},
        {INT32_MAX, 1, true, INT32_MIN, INT32_MAX, INT32_MAX},
        {INT32_MAX - 1, 10, true, 0, INT32_MAX, INT32_MAX},
        {INT32_MIN, 1, false, INT32_MIN, INT32_MAX, INT32_MIN},
        {-5, INT32_MAX, false, INT32_MIN, INT32_MAX, INT32_MIN},
        {0, 1, true, 10, 20, 10}, // outside the range: clamped in
    };
    for (const Case& c : cases)
        EXPECT_EQ(step_number(c.value, c.step, c.up, c.min, c.max), c.expected)
            << c.value << (c.up ? " + " : " - ") << c.step;
}

// submits_ collects the elements whose submit event gets as far as the watcher, which lets tests
// tell a submit that passed from one that was stopped.
class Editing : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        watch("submit", &submits_);
    }
    // Null when the editor is not a form input, hence the assertions before tests use the result.
    Rml::ElementFormControlInput* input(BaseStringButton& row) {
        return dynamic_cast<Rml::ElementFormControlInput*>(row.editor());
    }
    // Activates the row and runs the two updates after which the editor has focus.
    Rml::ElementFormControlInput* begin(BaseStringButton& row) {
        nav(row.element(), NavActivate);
        row.update();
        row.update();
        return input(row);
    }
    // Returns an empty string when no inline visibility is set, so "visible" means the row wrote
    // it back explicitly.
    static std::string visibility(SelectButton& row) {
        const Rml::Property* p = row.value_element()->GetLocalProperty("visibility");
        return p ? p->ToString() : "";
    }
    std::vector<Rml::Element*> submits_;
};

TEST_F(Editing, NumberRowShowsAffixesAndEditsTheBareNumber) {
    int value = 5;
    // The last arguments are minimum 0, maximum 100, step 1, an empty prefix and the suffix "%".
    // The affixes belong to the display; the editor gets the bare digits.
    NumberButton row(root_, {"Volume", [&] { return value; }, [&](int v) { value = v; }, {}, {}, 0, 100, 1, "", "%"});
    row.update();
    EXPECT_EQ(text_of(row.value_element()), "5%");
    // Cleared first, so the 1 seen later must come from this edit.
    vantor::rmlui::set_numeric_keyboard(0);

    EXPECT_FALSE(nav(row.element(), NavActivate));
    auto* editor = input(row);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->GetParentNode(), row.element());
    EXPECT_EQ(editor->GetAttribute<std::string>("type", ""), "number");
    EXPECT_FALSE(editor->HasAttribute("maxlength"));
    EXPECT_EQ(editor->GetValue(), "5");
    // The value element is hidden rather than removed, and ending the edit makes it visible again.
    EXPECT_EQ(visibility(row), "hidden");
    EXPECT_EQ(submits_, std::vector<Rml::Element*>{row.element()});

    // Focus comes with the second update.
    row.update();
    EXPECT_NE(focused(), editor);
    row.update();
    EXPECT_EQ(focused(), editor);
    EXPECT_EQ(vantor::rmlui::numeric_keyboard(), 1);
    std::string selected;
    editor->GetSelection(nullptr, nullptr, &selected);
    // All the text is selected on focus, so typing "42" replaces the 5 instead of giving "542" or
    // "425".
    EXPECT_EQ(selected, "5");

    context()->ProcessTextInput("42");
    // Typing does not touch the stored value outside live mode.
    EXPECT_EQ(value, 5);
    context()->ProcessKeyDown(Rml::Input::KI_RETURN, 0);
    EXPECT_TRUE(row.editing()); // only update ends the edit
    row.update();
    EXPECT_FALSE(row.editing());
    EXPECT_EQ(value, 42);
    EXPECT_EQ(text_of(row.value_element()), "42%");
    EXPECT_EQ(visibility(row), "visible");
    EXPECT_EQ(focused(), row.element());
    // Back to three children, so the editor element was removed.
    EXPECT_EQ(row.element()->GetNumChildren(), 3);
}

// Text that parses is clamped, so "42" becomes 10; text that does not parse leaves the 3 alone.
// "2147483648" belongs to the second group: it does not fit in 32 bits, so it is ignored and not
// clamped to the maximum.
TEST_F(Editing, NumberCommitTable) {
    struct Case {
        const char* text;
        int min, max;
        int expected;
    };
    const Case cases[] = {
        {"42", 0, 10, 10},
        {"-5", 0, 10, 0},
        {"7", 0, 10, 7},
        {"", 0, 10, 3},
        {"-", 0, 10, 3},
        {"12abc", 0, 10, 3},
        {"+5", 0, 10, 3},
        {" 5", 0, 10, 3},
        {"2147483648", 0, INT32_MAX, 3},
        {"-2147483648", INT32_MIN, INT32_MAX, INT32_MIN},
        {"3", 0, 10, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int value = 3, sets = 0;
        NumberButton row(root_, {"N", [&] { return value; }, [&](int v) { value = v, ++sets; }, {}, {}, c.min, c.max});
        sounds().clear();
        // commit_text works without an open edit, so the table needs no editor or focus.
        row.commit_text(c.text);
        EXPECT_EQ(value, c.expected);
        EXPECT_TRUE(sounds().empty());
        if (std::string(c.text) == "3") {
            EXPECT_EQ(sets, 1); // an unchanged value is still stored
        }
    }
}

// The sound depends on the value changing, not on a full step: 98 + 5 stops at 100 and still
// sounds, while 100 + 5 stays at 100 and is silent.
TEST_F(Editing, NumberStepsWithSoundOnlyWhenTheValueMoves) {
    struct Case {
        int start, command, min, max, step, expected;
        bool sound;
    };
    const Case cases[] = {
        {98, NavRight, 0, 100, 5, 100, true},
        {3, NavLeft, 0, 100, 5, 0, true},
        {0, NavLeft, 0, 100, 5, 0, false},
        {100, NavRight, 0, 100, 5, 100, false},
        {INT32_MAX - 2, NavRight, 0, INT32_MAX, 5, INT32_MAX, true},
        {INT32_MAX, NavRight, 0, INT32_MAX, 5, INT32_MAX, false},
        {INT32_MIN + 1, NavLeft, INT32_MIN, 0, 5, INT32_MIN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        int value = c.start;
        NumberButton row(root_, {"N", [&] { return value; }, [&](int v) { value = v; }, {}, {}, c.min, c.max, c.step});
        sounds().clear();
        // Even at a limit the command is consumed, so it does not turn into a move to another
        // control.
        EXPECT_FALSE(nav(row.element(), c.command)); // handled either way
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(sounds(), c.sound ? std::vector<int>{10} : std::vector<int>{});
    }
}

TEST_F(Editing, EscapeBackAndActivateEndTheEdit) {
    enum End { EscapeKey, KeypadEnterKey, BackCommand, ActivateCommand };
    struct Case {
        const char* name;
        End end;
        bool committed;
    };
    const Case cases[] = {
        {"escape", EscapeKey, false},
        {"keypad enter", KeypadEnterKey, true},
        {"back command", BackCommand, false},
        {"activate command", ActivateCommand, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value = "old";
        StringButton row(root_, {"S", [&] { return value; }, [&](std::string v) { value = std::move(v); }});
        auto* editor = begin(row);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->GetAttribute<std::string>("type", ""), "text");
        // The old text is fully selected, so this replaces it.
        context()->ProcessTextInput("new");
        switch (c.end) {
        case EscapeKey: context()->ProcessKeyDown(Rml::Input::KI_ESCAPE, 0); break;
        case KeypadEnterKey: context()->ProcessKeyDown(Rml::Input::KI_NUMPADENTER, 0); break;
        // Navigation commands are sent to the editor inside the row, since that is where the focus
        // is during an edit.
        case BackCommand: nav(editor, NavBack); break;
        case ActivateCommand: nav(editor, NavActivate); break;
        }
        // The key or command just marks how the edit ends; the store or the discard happens in the
        // next update.
        EXPECT_EQ(value, "old");
        row.update();
        EXPECT_FALSE(row.editing());
        EXPECT_EQ(value, c.committed ? "new" : "old");
        EXPECT_EQ(focused(), row.element());
    }
}

TEST_F(Editing, BlurCommitsWithoutRefocusAndClicksInsideDoNothing) {
    std::string value = "old";
    StringButton row(root_, {"S", [&] { return value; }, [&](std::string v) { value = std::move(v); }, {}, {}, 8});
    auto* editor = begin(row);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->GetAttribute<int>("maxlength", -1), 8);
    context()->ProcessTextInput("typed");

    std::vector<Rml::Element*> clicks;
    watch("click", &clicks);
    EXPECT_FALSE(click(editor));
    // The row stops clicks from its editor, so the watcher sees none and the row is not activated
    // again.
    EXPECT_TRUE(clicks.empty());
    row.update();
    EXPECT_EQ(row.editor(), editor); // neither committed nor restarted
    // The one submit is from begin(); the click added no other.
    EXPECT_EQ(submits_.size(), 1u);

    Rml::Element* outside = doc_->element()->GetElementById("outside");
    ASSERT_TRUE(outside->Focus(true));
    // Losing focus only requests the commit. The following update stores the text and, unlike the
    // key endings, leaves the focus where the user put it.
    EXPECT_EQ(value, "old");
    row.update();
    EXPECT_FALSE(row.editing());
    EXPECT_EQ(value, "typed");
    EXPECT_EQ(focused(), outside);
}

// Input made up of nothing but tabs and line breaks is discarded before it can replace the
// selection, so "abc" survives. With one other character in it the text goes in whole, tab
// included, as "x\ty" shows.
TEST_F(Editing, TextOfOnlyTabsAndBreaksIsDropped) {
    struct Case {
        const char* typed;
        const char* result;
    };
    // The editor starts with "abc" fully selected.
    const Case cases[] = {{"\t", "abc"}, {"\r\n\t", "abc"}, {"\n\n", "abc"}, {"x\ty", "x\ty"}, {"\tz", "\tz"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.typed)));
        std::string value = "abc";
        StringButton row(root_, {"S", [&] { return value; }, [&](std::string v) { value = std::move(v); }});
        auto* editor = begin(row);
        ASSERT_TRUE(editor);
        context()->ProcessTextInput(c.typed);
        EXPECT_EQ(editor->GetValue(), c.result);
        row.commit_text(editor->GetValue());
    }
}

TEST_F(Editing, LiveModeCommitsEachChangeAndCancelRestores) {
    std::vector<std::string> stored;
    std::string value = "start";
    StringButton row(root_, {"S",
                             [&] { return value; },
                             [&](std::string v) {
                                 // Copied first and moved second; the other way round, value would
                                 // receive a moved-from string.
                                 value = v;
                                 stored.push_back(std::move(v));
                             },
                             {},
                             {},
                             -1,
                             true});
    auto* editor = begin(row);
    ASSERT_TRUE(editor);
    context()->ProcessTextInput("a");
    context()->ProcessTextInput("b");
    // The first key replaces the selected "start" and the second is appended, with one store for
    // each.
    EXPECT_EQ(stored, (std::vector<std::string>{"a", "ab"}));
    context()->ProcessKeyDown(Rml::Input::KI_ESCAPE, 0);
    row.update();
    // Cancelling writes the starting text back through the setter, so it appears as a third store.
    EXPECT_EQ(stored.back(), "start");
    EXPECT_EQ(value, "start");

    // A live commit stores nothing more at the end.
    editor = begin(row);
    context()->ProcessTextInput("z");
    context()->ProcessKeyDown(Rml::Input::KI_RETURN, 0);
    row.update();
    // Enter adds no second "z", because the typing already stored it.
    EXPECT_EQ(stored, (std::vector<std::string>{"a", "ab", "start", "z"}));
}

// In a pane the submit raised by starting an edit selects the row and goes no further, whereas a
// row placed directly under root_ lets it through to the watcher.
TEST_F(Editing, StartingMarksItsSubmitHandledForThePane) {
    Pane pane(root_, Pane::Type::Selectable);
    std::string value = "v";
    auto* row = pane.add<StringButton>(
        StringButton::Props{"S", [&] { return value; }, [&](std::string v) { value = std::move(v); }});
    // The steps of begin() are written out so that the state can be checked right after
    // activation, before the first update.
    nav(row->element(), NavActivate);
    ASSERT_TRUE(row->editing());
    EXPECT_TRUE(row->selected());  // the pane took the submit
    EXPECT_TRUE(submits_.empty()); // and stopped it
    row->update();
    row->update();
    context()->ProcessKeyDown(Rml::Input::KI_RETURN, 0);
    row->update();
    // Ending the edit also clears the selection that the pane made when it began.
    EXPECT_FALSE(row->selected());
}

} // namespace
