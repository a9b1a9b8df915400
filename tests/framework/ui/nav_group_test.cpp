// Navigation groups over rows, columns and grids, icon glyphs and icon buttons.
#include "controls_fixture.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/nav_group.h"

namespace {

using namespace nimbrel::ui;
using orv_test::ControlsTest;

// An item that logs every try and accepts the focus only while enabled.
class ProbeItem : public Component {
public:
    // tries is borrowed and shared by the items of a group, so its order is the order in which the
    // group asked them. It must stay alive while items can be asked.
    ProbeItem(Rml::Element* parent, int index, std::vector<int>* tries)
        : Component(append_element_with_text(parent, "button", std::to_string(index))), index_(index), tries_(tries) {}
    bool focus_from(NavCommand command) override {
        // Logged before the base class decides, so a refused try is recorded as well. That lets
        // the tables tell an item that refused from one that was not asked.
        tries_->push_back(index_);
        return Component::focus_from(command);
    }
    int index_;
    std::vector<int>* tries_;
};

class NavGroups : public ControlsTest {
protected:
    // Replaces the group of an earlier call, so references to that group or its items end here.
    // tries_ is left as it was, and a test that compares it clears it first.
    NavGroup& make(NavGroup::Props props, int count) {
        group_ = std::make_unique<NavGroup>(root_, props);
        for (int i = 0; i < count; ++i) group_->add(std::make_unique<ProbeItem>(root_, i, &tries_));
        return *group_;
    }
    Rml::Element* item(int i) { return group_->items()[size_t(i)]->element(); }
    std::unique_ptr<NavGroup> group_;
    std::vector<int> tries_;
};

TEST_F(NavGroups, GridMovesByRowAndColumn) {
    // The props are the layout (0 row, 1 column, 2 grid), the number of columns, then the
    // horizontal and the vertical edge.
    NavGroup& grid = make({2, 3, 0, 0}, 7); // rows 0-2, 3-5, 6
    // tries is the exact order of items asked, and focus is the item holding the focus afterwards.
    // result is what navigate returns: 2 after a move, 0 when the command is passed on, 1 when an
    // edge stops it.
    struct Case {
        int from, command;
        std::vector<int> disabled;
        std::vector<int> tries;
        int result, focus;
    };
    // Down from 5 starts in column 2, but the last row holds only item 6, so the column becomes 0.
    // Left from 5 asks 4 and 3, both refuse, and the command passes with the focus still on 5.
    // NavNext is no direction here, so no item is asked.
    const Case cases[] = {
        {5, NavDown, {}, {6}, 2, 6},   // the last row's column is clamped
        {6, NavUp, {3}, {3, 4}, 2, 4}, // column 0 of row 1, then its neighbour
        {6, NavUp, {}, {3}, 2, 3},
        {4, NavDown, {}, {6}, 2, 6},
        {1, NavUp, {}, {}, 0, 1},    // top edge passes
        {2, NavRight, {}, {}, 0, 2}, // rows do not wrap
        {3, NavRight, {4}, {4, 5}, 2, 5},
        {5, NavLeft, {4, 3}, {4, 3}, 0, 5},
        {0, NavDown, {3, 4, 5}, {3, 4, 5, 6}, 2, 6}, // whole row 1 refuses: row 2 next
        {0, NavNext, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " command " << c.command);
        // Clears what the previous case disabled, as its items may include this case's start.
        for (int i = 0; i < 7; ++i) grid.items()[size_t(i)]->set_disabled(false);
        // The start takes the focus before this case's items are disabled. It is asserted because
        // the expected focus means nothing without it.
        ASSERT_TRUE(item(c.from)->Focus());
        for (int i : c.disabled) grid.items()[size_t(i)]->set_disabled(true);
        tries_.clear();
        EXPECT_EQ(grid.navigate(item(c.from), NavCommand(c.command)), c.result);
        EXPECT_EQ(tries_, c.tries);
        EXPECT_EQ(focused(), item(c.focus));
    }
}

TEST_F(NavGroups, ColumnSkipsDisabledAndDecidesAtItsEdges) {
    for (int edge : {0, 1}) {
        SCOPED_TRACE(edge);
        NavGroup& column = make({1, 1, 0, edge}, 5);
        // Down from 1 must therefore land on 3, with one sound for the whole move and none for the
        // item passed over.
        column.items()[2]->set_disabled(true);
        ASSERT_TRUE(item(1)->Focus());
        sounds().clear();
        EXPECT_FALSE(nav(item(1), NavDown));
        EXPECT_EQ(focused(), item(3));
        EXPECT_EQ(sounds(), std::vector<int>{9});

        ASSERT_TRUE(item(4)->Focus());
        sounds().clear();
        // Asks the group directly, which tells a stop (1) from a pass (0). The next line sends the
        // same command as an event, where a stop shows as consumed.
        EXPECT_EQ(column.navigate(item(4), NavDown), edge == 1 ? 1 : 0);
        EXPECT_EQ(nav(item(4), NavDown), edge != 1); // stopped only at a stopping edge
        // A stop at the edge consumes the command silently: the move sound belongs to real moves.
        EXPECT_TRUE(sounds().empty());
        EXPECT_EQ(nav(item(4), NavRight), true); // across a column: horizontal edge 0 passes
        EXPECT_EQ(focused(), item(4));
    }
}

TEST_F(NavGroups, RowIgnoresUpAndDownUnlessItsVerticalEdgeStops) {
    for (int edge : {0, 1}) {
        make({0, 1, 0, edge}, 3);
        ASSERT_TRUE(item(1)->Focus());
        sounds().clear();
        EXPECT_EQ(nav(item(1), NavUp), edge != 1);
        EXPECT_EQ(nav(item(1), NavDown), edge != 1);
        EXPECT_TRUE(sounds().empty());
        // The vertical edge has no say in moves along the row, so this works for both values.
        EXPECT_FALSE(nav(item(1), NavRight));
        EXPECT_EQ(focused(), item(2));
    }
}

TEST_F(NavGroups, EnteringFocusesTheLastItemFromBelowThenTheRemembered) {
    NavGroup& column = make({1, 1, 0, 0}, 4);
    // Nothing is remembered yet, so up, which enters from below, takes the last item.
    EXPECT_TRUE(column.focus_from(NavUp));
    EXPECT_EQ(focused(), item(3));
    ASSERT_TRUE(item(1)->Focus()); // the user moves there; the group sees it while capturing
    EXPECT_EQ(column.remembered(), 1);
    // Moves the focus out of the group, so that the next call is a real entry. The remembered item
    // 1 now wins over the last item.
    ASSERT_TRUE(doc_->element()->GetElementById("outside")->Focus());
    EXPECT_TRUE(column.focus_from(NavUp));
    EXPECT_EQ(focused(), item(1));
    ASSERT_TRUE(doc_->element()->GetElementById("outside")->Focus());
    EXPECT_TRUE(column.focus());
    EXPECT_EQ(focused(), item(1));

    // A remembered item that refuses: the first that accepts (the last for left).
    column.items()[1]->set_disabled(true);
    // Item 1 is still remembered but disabled, so left searches from the end and finds 3.
    EXPECT_TRUE(column.focus_from(NavLeft));
    EXPECT_EQ(focused(), item(3));
    // A separate group with no memory of its own, so down enters at its first item.
    NavGroup fresh(root_, {1, 1, 0, 0});
    fresh.add_button("a");
    Button* b = fresh.add_button("b");
    EXPECT_EQ(b->element()->GetTagName(), "button");
    EXPECT_TRUE(fresh.focus_from(NavDown));
    EXPECT_EQ(focused(), fresh.items()[0]->element());
}

// UTF-8 of a code point, written out here so that the table is checked against its code points.
std::string utf8(char32_t c) {
    std::string s;
    // One byte holds up to 0x7F and two up to 0x7FF. The last branch is right up to 0xFFFF; there
    // is no four-byte form, so cases must stay below 0x10000.
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else {
        // For 0xE5CD the top four bits give 0xEE, the middle six (0x17) give 0x97 and the low six
        // (0x0D) give 0x8D.
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(IconGlyphs, NamesGiveTheirCodePoints) {
    // Spelled as raw bytes, so this check does not depend on utf8 below being right.
    EXPECT_EQ(std::string(icon_glyph("check")), "\xEE\x97\x8A");
    const std::pair<const char*, char32_t> cases[] = {
        {"play_arrow", 0xE037}, {"schedule", 0xE8B5},   {"warning", 0xE002}, {"download", 0xF090},
        {"search", 0xE8B6},     {"notes", 0xE26C},      {"resume", 0xF7D0},  {"indeterminate_question_box", 0xF56D},
        {"close", 0xE5CD},      {"volume_off", 0xE04F},
    };
    for (const auto& [name, code_point] : cases) EXPECT_EQ(icon_glyph(name), utf8(code_point)) << name;
    // A name must match exactly: other case, a trailing space, a prefix and a longer word all
    // fail. The result is then an empty string and not null, which EXPECT_STREQ would tell apart.
    for (const char* unknown : {"Check", "", "check ", "chec", "checks"})
        EXPECT_STREQ(icon_glyph(unknown), "") << unknown;
}

using IconButtons = ControlsTest;

TEST_F(IconButtons, ShowsTheGlyphAndUsesTheLabelAsTooltip) {
    IconButton button(root_, {"close", "Close", {}, {}});
    Rml::Element* e = button.element();
    EXPECT_EQ(e->GetTagName(), "button");
    EXPECT_TRUE(e->IsClassSet("icon-button"));
    EXPECT_EQ(e->GetAttribute<std::string>("aria-label", ""), "Close");
    ASSERT_EQ(button.icon_element()->GetParentNode(), e);
    EXPECT_EQ(button.icon_element()->GetTagName(), "icon");
    EXPECT_EQ(button.icon_element()->GetAttribute<std::string>("aria-hidden", ""), "true");
    EXPECT_EQ(text_of(button.icon_element()), utf8(0xE5CD));
    ASSERT_TRUE(button.tooltip());
    EXPECT_EQ(text_of(button.tooltip()->tip()), "Close");

    // An unknown name empties the icon element but leaves it in place, so a later set_icon still
    // has somewhere to draw.
    button.set_icon("nothing-like-it");
    EXPECT_EQ(button.icon_element()->GetNumChildren(), 0);
    button.set_tooltip("Explicit");
    // The explicit tooltip survives a new label, while aria-label follows the label.
    button.set_label("Renamed");
    EXPECT_EQ(text_of(button.tooltip()->tip()), "Explicit");
    EXPECT_EQ(e->GetAttribute<std::string>("aria-label", ""), "Renamed");
    // An empty tooltip falls back to the label as it is now, "Renamed", and not to the one given
    // at construction.
    button.set_tooltip("");
    EXPECT_EQ(text_of(button.tooltip()->tip()), "Renamed");

    IconButton silent(root_, {"add", "", {}, [] { return true; }});
    // With neither label nor tooltip text there is no tooltip object at all, so callers must check
    // for null.
    EXPECT_FALSE(silent.tooltip());
    silent.set_tooltip("");
    EXPECT_FALSE(silent.tooltip());
    // The disabled predicate is read during update(), so the test calls it before looking at the
    // state.
    silent.update();
    EXPECT_TRUE(silent.element()->IsPseudoClassSet("disabled"));
}

} // namespace
