// Panes: vertical navigation, sticky selection, submit handling, focus and detail panes.
#include "controls_fixture.h"
#include "framework/ui/button.h"
#include "framework/ui/pane.h"
#include "framework/ui/select_button.h"

namespace {

using namespace nimbrel::ui;
using orv_test::ControlsTest;

// Puts panes of rows under the fixture's root element and sends them commands, clicks and events,
// then reads back focus, selection and whatever bubbled past the pane. fill builds the rows and
// selection turns their state into one vector, so a check covers the rows that must stay
// unselected too. The tests contrast selectable panes, which keep one row selected, with plain
// ones, which keep none. As in the other tests here, nav returns true when the command was not
// consumed.
class Panes : public ControlsTest {
protected:
    // A pane of select rows labelled "r0", "r1", ...
    std::vector<SelectButton*> fill(Pane& pane, int count) {
        // Borrowed pointers in the order of adding: the pane owns the rows, so they end with
        // pane.clear() or with the pane.
        std::vector<SelectButton*> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(pane.add<SelectButton>(SelectButton::Props{"r" + std::to_string(i)}));
        return rows;
    }
    std::vector<bool> selection(const std::vector<SelectButton*>& rows) {
        std::vector<bool> out;
        for (SelectButton* r : rows) out.push_back(r->selected());
        return out;
    }
};

TEST_F(Panes, AddPlacesControlsInOrderAsItems) {
    Pane pane(root_, Pane::Type::Plain);
    EXPECT_EQ(pane.element()->GetTagName(), "pane");
    EXPECT_EQ(pane.element()->GetParentNode(), root_);
    Button* button = pane.add<Button>("b");
    auto* row = pane.add<SelectButton>(SelectButton::Props{"s"});
    EXPECT_EQ(pane.element()->GetChild(0), button->element());
    EXPECT_EQ(pane.element()->GetLastChild(), row->element());
    // Asserted, because the next line indexes the second item.
    ASSERT_EQ(pane.children().size(), 2u);
    EXPECT_EQ(pane.children()[1].get(), row);

    // Chainable listeners on the pane's own element, bubble phase.
    std::vector<std::string> heard;
    Pane& same = pane.listen("custom", [&](Rml::Event& e) { heard.push_back(e.GetType()); })
                     .listen_id(Rml::EventId::Change, [&](Rml::Event& e) { heard.push_back(e.GetType()); });
    // listen and listen_id return the pane itself, not a copy, which is what makes the chain work.
    EXPECT_EQ(&same, &pane);
    // Sent from the button, not the pane, so the pane's listener hears it only because it bubbles.
    button->element()->DispatchEvent("custom", {}, true, true);
    button->element()->DispatchEvent(Rml::EventId::Change, {});
    EXPECT_EQ(heard, (std::vector<std::string>{"custom", "change"}));
}

TEST_F(Panes, UpAndDownMoveTheFocusAndStopAtTheEnds) {
    Pane pane(root_, Pane::Type::Selectable);
    auto rows = fill(pane, 4);
    rows[2]->set_disabled(true);
    // Collects the commands that got past the pane; one the pane consumes does not reach it.
    std::vector<Rml::Element*> bubbled;
    watch("navcommand", &bubbled);
    ASSERT_TRUE(rows[0]->focus());

    struct Step {
        int command;
        int from, to;
        bool moved;
    };
    // The steps form a chain: each starts where the one before ended, so a new step must keep from
    // equal to the previous to. Down from 1 gives 3 and up from 3 gives 1, because row 2 is
    // disabled.
    const Step steps[] = {
        {NavUp, 0, 0, false},   // first row: bubbles
        {NavDown, 0, 1, true},  // next row
        {NavDown, 1, 3, true},  // over the disabled row
        {NavDown, 3, 3, false}, // last row: bubbles
        {NavUp, 3, 1, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.command << " from " << s.from);
        sounds().clear();
        bubbled.clear();
        // Stops the test if the chain is broken, as later steps would only report follow-on
        // errors.
        ASSERT_EQ(focused(), rows[size_t(s.from)]->element());
        EXPECT_EQ(nav(rows[size_t(s.from)]->element(), s.command), !s.moved);
        EXPECT_EQ(focused(), rows[size_t(s.to)]->element());
        EXPECT_EQ(sounds(), s.moved ? std::vector<int>{9} : std::vector<int>{});
        // A command either moves the focus and ends at the pane, or moves nothing and bubbles
        // exactly once.
        EXPECT_EQ(bubbled.size(), s.moved ? 0u : 1u);
    }
    // A command from outside every item is left alone.
    Rml::Element* stray = pane.add_text("t");
    EXPECT_TRUE(nav(stray, NavDown));
}

TEST_F(Panes, ActivatingTogglesTheStickySelection) {
    Pane pane(root_, Pane::Type::Selectable);
    auto rows = fill(pane, 3);
    std::vector<Rml::Element*> submits;
    watch("submit", &submits);

    // The command is consumed, but the submit it causes is a separate event and still travels on.
    EXPECT_FALSE(nav(rows[1]->element(), NavActivate));
    EXPECT_EQ(selection(rows), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(submits.size(), 1u); // without "handled" the submit goes on
    // Choosing another row moves the selection, so row 1 is released in the same step.
    click(rows[2]->element());
    EXPECT_EQ(selection(rows), (std::vector<bool>{false, false, true}));
    // Activating the selected row again clears it, leaving nothing selected.
    nav(rows[2]->element(), NavActivate);
    EXPECT_EQ(selection(rows), (std::vector<bool>{false, false, false}));

    // Right selects the row holding the target and bubbles on.
    EXPECT_TRUE(nav(rows[0]->element(), NavRight));
    EXPECT_EQ(selection(rows), (std::vector<bool>{true, false, false}));

    // A handled submit stops at the pane; one from outside the items deselects all.
    submits.clear();
    // "handled" stops the submit at the pane but does not prevent the selection of its row.
    rows[1]->element()->DispatchEvent(Rml::EventId::Submit, {{"handled", Rml::Variant(true)}});
    EXPECT_EQ(selection(rows), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(submits.empty());
    pane.add_text("x")->DispatchEvent(Rml::EventId::Submit, {});
    EXPECT_EQ(selection(rows), (std::vector<bool>{false, false, false}));

    pane.select_index(2);
    EXPECT_EQ(selection(rows), (std::vector<bool>{false, false, true}));
    // The pane has rows 0 to 2, so 7 matches none and clears the selection instead of keeping row
    // 2.
    pane.select_index(7);
    EXPECT_EQ(selection(rows), (std::vector<bool>{false, false, false}));
}

TEST_F(Panes, PlainPaneKeepsNoSelection) {
    Pane pane(root_, Pane::Type::Plain);
    auto rows = fill(pane, 2);
    std::vector<Rml::Element*> submits;
    watch("submit", &submits);
    nav(rows[0]->element(), NavActivate);
    EXPECT_TRUE(nav(rows[0]->element(), NavRight));
    // In a plain pane even a handled submit goes on. Together with the one from NavActivate that
    // makes the two counted below.
    rows[1]->element()->DispatchEvent(Rml::EventId::Submit, {{"handled", Rml::Variant(true)}});
    pane.select_index(0);
    EXPECT_EQ(selection(rows), (std::vector<bool>{false, false}));
    EXPECT_EQ(submits.size(), 2u);
}

TEST_F(Panes, FocusPrefersTheSelectedRowAndFallsBack) {
    Pane pane(root_, Pane::Type::Selectable);
    auto rows = fill(pane, 3);
    pane.select_index(2);
    ASSERT_TRUE(pane.focus());
    EXPECT_EQ(focused(), rows[2]->element());
    // Row 2 is the selected one but can no longer take the focus, and row 0 is disabled too. The
    // pane falls back to row 1, the first that accepts.
    rows[2]->set_disabled(true);
    rows[0]->set_disabled(true);
    ASSERT_TRUE(pane.focus());
    EXPECT_EQ(focused(), rows[1]->element());
    rows[0]->set_disabled(false);
    // Searches from the end: row 2 refuses and row 1 accepts, although row 0 is enabled again.
    ASSERT_TRUE(pane.focus_last());
    EXPECT_EQ(focused(), rows[1]->element());
    rows[1]->set_disabled(true);
    // Without items both calls report failure, so a caller can try another place for the focus.
    Pane empty(root_, Pane::Type::Plain);
    EXPECT_FALSE(empty.focus());
    EXPECT_FALSE(empty.focus_last());
}

TEST_F(Panes, DetailFollowsFocusAndHoverUnlessARowIsSelected) {
    Pane list(root_, Pane::Type::Selectable);
    Pane detail(root_, Pane::Type::Plain);
    auto rows = fill(list, 3);
    // i is captured by value because the builder runs later, when a row is hovered or focused.
    for (size_t i = 0; i < rows.size(); ++i)
        list.register_control(*rows[i], detail, [i](Pane& d) {
            d.add_section_heading("Row " + std::to_string(i));
            d.add_text("about " + std::to_string(i));
        });
    // Reads the heading, the first thing each builder adds, to tell whose detail is shown.
    auto shown = [&] { return text_of(detail.element()->GetChild(0)); };

    rows[0]->element()->DispatchEvent(Rml::EventId::Mouseover, {});
    EXPECT_EQ(detail.element()->GetNumChildren(), 2);
    EXPECT_EQ(shown(), "Row 0");

    // The command goes straight to the row without focusing it first, so the detail still shows
    // row 0 while row 1 is selected.
    nav(rows[1]->element(), NavActivate); // selects row 1
    ASSERT_TRUE(rows[1]->selected());
    rows[2]->element()->DispatchEvent(Rml::EventId::Mouseover, {});
    EXPECT_EQ(shown(), "Row 0"); // hovering keeps the detail of the selection

    // Focus is stronger than hover: it replaces the detail and also drops the selection of row 1.
    ASSERT_TRUE(rows[2]->focus());
    EXPECT_EQ(shown(), "Row 2");
    // Still one heading and one text: the pane was emptied before the builder ran, or there would
    // be four children.
    EXPECT_EQ(detail.element()->GetNumChildren(), 2);
    EXPECT_EQ(selection(rows), (std::vector<bool>{false, false, false}));

    // Disabled rows describe nothing.
    rows[0]->set_disabled(true);
    rows[0]->element()->DispatchEvent(Rml::EventId::Mouseover, {});
    EXPECT_EQ(shown(), "Row 2");
}

TEST_F(Panes, ClearRemovesItemsHeadingsTextAndMarkup) {
    Pane pane(root_, Pane::Type::Plain);
    fill(pane, 2);
    Rml::Element* heading = pane.add_section_heading("Head");
    EXPECT_EQ(heading->GetTagName(), "section-heading");
    // The text is taken literally, so the "<" comes back unchanged and is not parsed as markup.
    Rml::Element* text = pane.add_text("a < b");
    EXPECT_EQ(text->GetTagName(), "div");
    EXPECT_EQ(text_of(text), "a < b");
    // Both paragraphs sit in one wrapper element, which is what the call returns.
    Rml::Element* rml = pane.add_rml("<p>one</p><p>two</p>");
    EXPECT_EQ(rml->GetNumChildren(), 2);
    EXPECT_EQ(pane.children().size(), 2u); // text and markup are no items
    // Has to remove more than the items: heading, text and markup are not in children(), so the
    // element's own child count is checked as well. The pointers held above must not be used after
    // this.
    pane.clear();
    EXPECT_TRUE(pane.children().empty());
    EXPECT_EQ(pane.element()->GetNumChildren(), 0);
}

} // namespace
