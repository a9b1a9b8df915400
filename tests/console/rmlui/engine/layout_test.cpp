// Box positions and sizes for block, inline, absolute and scrolling layouts, and text metrics
// with a real font.
#include "engine_fixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "console/rmlui/engine/font_engine.h"
#include "console/rmlui/engine/string_utilities.h"

namespace orv_test {
namespace {

using Rml::BoxArea;
using Rml::Vector2f;

// Base for the tests that lay out a small styled document and compare boxes with hand-worked pixel
// values. Doc builds the document, then Pos and Size read an element's border box, so margins show
// up as gaps between positions while padding and borders count inside a size.
class LayoutTest : public FontTest {
protected:
    // The fixed 400px width is what the expected numbers rest on: percentages, auto margins and
    // right-edge offsets in the tests are worked out from it. Changing it breaks the literals
    // throughout the file.
    Rml::ElementDocument* Doc(const std::string& style, const std::string& body) {
        return LoadStyled("width: 400px;", style, body);
    }
    // The offset is absolute, so it includes the ancestors' positions and any scrolling, and can
    // be compared between elements with different parents.
    static Vector2f Pos(Rml::Element* e) { return e->GetAbsoluteOffset(BoxArea::Border); }
    static Vector2f Size(Rml::Element* e) { return e->GetBox().GetSize(BoxArea::Border); }
};

TEST_F(LayoutTest, BlocksStackWithMarginsBordersAndPadding) {
    // Only #c uses border-box sizing, so its 50% covers its padding, while the width and height
    // given to the other two are content sizes to which padding and border are added.
    auto* doc = Doc("#a { height: 50px; margin: 10px; padding: 5px; border: 2px #fff; }"
                    "#b { width: 100px; height: 20px; margin: 0 auto; }"
                    "#c { width: 50%; height: 10px; box-sizing: border-box; padding: 0 10px; }",
                    "<div id='a'></div><div id='b'></div><div id='c'></div>");
    Rml::Element* a = doc->GetElementById("a");
    Rml::Element* b = doc->GetElementById("b");
    Rml::Element* c = doc->GetElementById("c");
    EXPECT_EQ(Pos(a), Vector2f(10, 10));
    EXPECT_EQ(Size(a), Vector2f(380, 64)); // 400 - 20 margins; 50 + 2*5 + 2*2
    // 380 less 2 * 5 padding and 2 * 2 border leaves 366; the height stays the 50 that the style
    // sets.
    EXPECT_EQ(a->GetBox().GetSize(BoxArea::Content), Vector2f(366, 50));
    // 10 margin + 2 border + 5 padding on each axis.
    EXPECT_EQ(a->GetAbsoluteOffset(BoxArea::Content), Vector2f(17, 17));
    // x is (400 - 100) / 2 = 150, and y is 10 + 64 + 10 = 84.
    EXPECT_EQ(Pos(b), Vector2f(150, 84)); // centred by auto margins, below a's bottom margin
    EXPECT_EQ(Size(c), Vector2f(200, 10));
    // 50% of 400 is 200, and the 2 * 10 padding comes out of it because of border-box.
    EXPECT_EQ(c->GetBox().GetSize(BoxArea::Content).x, 180.f);
    // #b starts at 84 and is 20 high, with no vertical margin.
    EXPECT_EQ(Pos(c).y, 104.f);
    // 104 + 10. The sum includes the top margin of #a, so that margin stays inside the document's
    // box and does not collapse through it.
    EXPECT_EQ(doc->GetBox().GetSize().y, 114.f);
}

TEST_F(LayoutTest, InlineTextWrapsAndAligns) {
    auto* doc =
        Doc("#t { width: 120px; line-height: 20px; } #r { text-align: right; width: 200px; line-height: 20px; }",
            "<div id='t'>alpha beta gamma delta epsilon</div><div id='r'>end</div>");
    Rml::Element* t = doc->GetElementById("t");
    auto* text = dynamic_cast<Rml::ElementText*>(t->GetFirstChild());
    ASSERT_NE(text, nullptr);
    // How many words fit depends on the real font, so the test checks properties that hold for any
    // break points and asks for at least two lines, which the index 1 below needs.
    const auto& lines = text->Lines();
    ASSERT_GE(lines.size(), 2u);
    const Rml::FontFaceHandle font = t->GetFontFaceHandle();
    for (const auto& l : lines) {
        EXPECT_LE(l.width, 120.f) << l.text;
        // The width stored with a line must match a fresh measurement of its text, so a space
        // dropped at a break may not linger in the width.
        EXPECT_FLOAT_EQ(l.width, Rml::font::GetStringWidth(font, l.text));
    }
    // rfind with start 0 can match only at the beginning, which makes this a "starts with" check.
    EXPECT_EQ(lines[0].text.rfind("alpha", 0), 0u);
    // Neighbouring lines are one line-height apart, whatever the font's own ascent and descent
    // are.
    EXPECT_FLOAT_EQ(lines[1].position.y - lines[0].position.y, 20.f);
    EXPECT_FLOAT_EQ(Size(t).y, 20.f * float(lines.size()));
    auto* right = dynamic_cast<Rml::ElementText*>(doc->GetElementById("r")->GetFirstChild());
    ASSERT_EQ(right->Lines().size(), 1u);
    // The right edge of the text is the element's offset plus the line's position in it plus the
    // line's width. It must meet the 200px edge of #r, with a small tolerance for adding floats.
    EXPECT_NEAR(right->GetAbsoluteOffset(BoxArea::Border).x + right->Lines()[0].position.x + right->Lines()[0].width,
                200.f, 0.01);
}

// A word wider than its line (a path without spaces) runs past the box by default; with
// word-break: break-word (inherited) it is broken between its letters so that every line fits,
// each line as full as the next letter allows, and the words around it still break at spaces.
TEST_F(LayoutTest, BreakWordBreaksAWordWiderThanItsLine) {
    // The path is plain ASCII without spaces. The checks below depend on both: they drop spaces
    // when joining the lines, and take one byte as one letter.
    const std::string path = "/home/someone/a-folder-whose-name-runs-on/save/card_a/Hollowmeresave_RIZA.tsi";
    auto* doc = Doc("div { width: 120px; line-height: 20px; } #broken { word-break: break-word; }",
                    "<div id='whole'>at " + path + " here</div><div id='broken'><div id='inner'>at " + path +
                        " here</div></div>");
    // The lambda returns the lines by value, so the results are copies that do not depend on the
    // element's own list. The inner div has no word-break of its own, so reading it tests the
    // inheritance.
    const auto lines_of = [&](const char* id) {
        return dynamic_cast<Rml::ElementText*>(doc->GetElementById(id)->GetFirstChild())->Lines();
    };
    const Rml::FontFaceHandle font = doc->GetElementById("whole")->GetFontFaceHandle();
    // A path wider than two 120px lines needs at least three pieces. With "at" on a line before
    // it, that gives the minimum of four lines expected further down.
    ASSERT_GT(Rml::font::GetStringWidth(font, path), 240.f);
    const auto kept = lines_of("whole");
    // "at", the path and "here" each get a line: nothing fits beside a word that is already too
    // wide.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1].text, path);
    EXPECT_GT(kept[1].width, 120.f);

    const auto broken = lines_of("inner");
    ASSERT_GE(broken.size(), 4u);
    // The path is not started in the space left beside "at"; the break at the space comes first
    // and the letters are split from the next line on.
    EXPECT_EQ(broken[0].text, "at");
    std::string letters;
    for (size_t i = 0; i < broken.size(); ++i) {
        const std::string& text = broken[i].text;
        EXPECT_LE(broken[i].width, 120.f) << text;
        // Joining the lines without their spaces lets the check after the loop prove that breaking
        // lost, repeated or reordered no character.
        for (const char c : text)
            if (c != ' ') letters += c;
        // A line the path goes on from holds as much of it as fits.
        if (i > 0 && text.find("RIZA") == std::string::npos && i + 1 < broken.size())
            EXPECT_GT(Rml::font::GetStringWidth(font, text + broken[i + 1].text.substr(0, 1)), 120.f) << text;
    }
    EXPECT_EQ(letters, "at" + path + "here");
    EXPECT_FLOAT_EQ(Size(doc->GetElementById("inner")).y, 20.f * float(broken.size()));
}

// A row that may not wrap keeps its boxes on one line past its width, as a tiled background's
// rows do; a normal one breaks before the box that does not fit.
TEST_F(LayoutTest, InlineBlocksWrapOnlyWhereWhiteSpaceAllows) {
    // Three 40px boxes need 120px in a row of 100px. The markup has no spaces between them, so
    // positions are exact multiples of 40.
    auto* doc = Doc(".row { width: 100px; } #no { white-space: nowrap; } #pre { white-space: pre; }"
                    ".ib { display: inline-block; width: 40px; height: 10px; }",
                    "<div class='row' id='no'><div class='ib'/><div class='ib'/><div class='ib'/></div>"
                    "<div class='row' id='pre'><div class='ib'/><div class='ib'/><div class='ib'/></div>"
                    "<div class='row' id='wrap'><div class='ib'/><div class='ib'/><div class='ib'/></div>");
    for (const char* id : {"no", "pre"}) {
        Rml::Element* row = doc->GetElementById(id);
        // Exactly three children means that no text node sits between the boxes, so child i is box
        // i.
        ASSERT_EQ(row->GetNumChildren(), 3) << id;
        for (int i = 0; i < 3; ++i) {
            // Boxes at 0, 40 and 80: the third ends at 120, past the row's edge, yet keeps the
            // same y as the first.
            EXPECT_FLOAT_EQ(Pos(row->GetChild(i)).x, 40.f * float(i)) << id << " box " << i;
            EXPECT_FLOAT_EQ(Pos(row->GetChild(i)).y, Pos(row->GetChild(0)).y) << id << " box " << i;
        }
    }
    Rml::Element* wrap = doc->GetElementById("wrap");
    EXPECT_FLOAT_EQ(Pos(wrap->GetChild(1)).x, 40.f);
    // Two boxes fill 80 of the 100px; a third would end at 120, so it starts the next line at x 0.
    EXPECT_FLOAT_EQ(Pos(wrap->GetChild(2)).x, 0.f);
    EXPECT_GT(Pos(wrap->GetChild(2)).y, Pos(wrap->GetChild(1)).y);
}

TEST_F(LayoutTest, InlineBlocksAndSpansShareLines) {
    // The second box follows the first without a space in the markup, while the text before the
    // span ends in one. The row therefore mixes text, a span and boxes on one line before the
    // break.
    auto* doc = Doc("#row { line-height: 20px; } .ib { display: inline-block; width: 30px; height: 10px; }",
                    "<div id='row'>ab <span id='s'>cd</span><div class='ib' id='i1'></div><div class='ib' "
                    "id='i2'></div><br/>next</div>");
    Rml::Element* row = doc->GetElementById("row");
    Rml::Element* s = doc->GetElementById("s");
    Rml::Element* i1 = doc->GetElementById("i1");
    Rml::Element* i2 = doc->GetElementById("i2");
    EXPECT_GT(Pos(s).x, 0.f);
    EXPECT_EQ(Size(i1), Vector2f(30, 10));
    // With no space between the two tags, the second box begins exactly where the first one's 30px
    // end.
    EXPECT_FLOAT_EQ(Pos(i2).x, Pos(i1).x + 30.f);
    EXPECT_FLOAT_EQ(Pos(i1).y, Pos(i2).y);
    EXPECT_LT(Pos(i1).y, 20.f);         // first line
    EXPECT_FLOAT_EQ(Size(row).y, 40.f); // two lines after the <br/>
}

TEST_F(LayoutTest, VerticalAlignPlacesInlineBlocksInTheLine) {
    // The 40px box is taller than the 20px line-height, so it sets the height of the line in which
    // the three 10px boxes are placed.
    auto* doc =
        Doc(".ib { display: inline-block; width: 10px; } #tall { height: 40px; } #m { height: 10px; vertical-align: "
            "middle; }"
            "#t { height: 10px; vertical-align: top; } #b { height: 10px; vertical-align: bottom; } #row { "
            "line-height: 20px; }",
            "<div id='row'><div class='ib' id='tall'></div><div class='ib' id='m'></div><div class='ib' id='t'></div>"
            "<div class='ib' id='b'></div></div>");
    const float top = Pos(doc->GetElementById("row")).y;
    EXPECT_EQ(Pos(doc->GetElementById("tall")).y, top);
    // Centred in the 40px line: (40 - 10) / 2 = 15.
    EXPECT_EQ(Pos(doc->GetElementById("m")).y, top + 15);
    EXPECT_EQ(Pos(doc->GetElementById("t")).y, top);
    // Its bottom edge meets the line's: 40 - 10 = 30.
    EXPECT_EQ(Pos(doc->GetElementById("b")).y, top + 30);
}

TEST_F(LayoutTest, AbsolutePositioningUsesThePositionedAncestor) {
    // Offsets are measured from the frame's padding box, which is 200 + 2 * 10 wide and 100 + 2 *
    // 10 high, and starts at x 50 because of the margin.
    auto* doc = Doc("#frame { position: relative; margin-left: 50px; width: 200px; height: 100px; padding: 10px; }"
                    "#tl { position: absolute; left: 5px; top: 6px; width: 20px; height: 20px; }"
                    "#br { position: absolute; right: 0; bottom: 0; width: 30px; height: 40px; }"
                    "#fill { position: absolute; left: 10px; right: 10px; top: 0; height: 5px; }"
                    "#fixed { position: fixed; right: 0; top: 0; width: 10px; height: 10px; }",
                    "<div id='frame'><div><div id='tl'></div></div><div id='br'></div><div id='fill'></div></div><div "
                    "id='fixed'></div>");
    Rml::Element* frame = doc->GetElementById("frame");
    EXPECT_EQ(Pos(frame), Vector2f(50, 0));
    // The plain div between #tl and the frame is not positioned, so it is passed over: 50 + 5 and
    // 0 + 6. The frame's padding is not added either.
    EXPECT_EQ(Pos(doc->GetElementById("tl")), Vector2f(55, 6));
    EXPECT_EQ(Pos(doc->GetElementById("br")), Vector2f(50 + 220 - 30, 120 - 40));
    // With left and right both set and no width, the width is what remains: 220 - 10 - 10 = 200.
    EXPECT_EQ(Size(doc->GetElementById("fill")), Vector2f(200, 5));
    EXPECT_EQ(Pos(doc->GetElementById("fill")), Vector2f(60, 0));
    // A fixed element is placed against the viewport and not the 400px document, so its right edge
    // lies at 790 + 10 = 800.
    EXPECT_EQ(Pos(doc->GetElementById("fixed")), Vector2f(790, 0));
    // Out-of-flow children take no space.
    EXPECT_EQ(Size(frame), Vector2f(220, 120));
}

// A positioned element moves when its edge offsets change after it was laid out, as a popover
// that follows its anchor does.
TEST_F(LayoutTest, ChangedEdgeOffsetsMoveAPositionedElement) {
    auto* doc = Doc("#box { position: absolute; left: 10px; top: 5px; width: 20px; height: 20px; }"
                    "#rel { position: relative; width: 20px; height: 20px; }",
                    "<div id='box'></div><div id='rel'></div>");
    Rml::Element* box = doc->GetElementById("box");
    Rml::Element* rel = doc->GetElementById("rel");
    EXPECT_EQ(Pos(box), Vector2f(10, 5));
    // A relative element without offsets stays at its normal place, and #box before it is out of
    // flow, so that place is the top of the document.
    EXPECT_EQ(Pos(rel), Vector2f(0, 0));
    box->SetProperty("left", "140px");
    box->SetProperty("top", "65px");
    rel->SetProperty("left", "7px");
    Frame();
    EXPECT_EQ(Pos(box), Vector2f(140, 65));
    // A relative offset shifts the element from its normal place, so x moves by 7 and y stays 0.
    EXPECT_EQ(Pos(rel), Vector2f(7, 0));
    // left has to go back to auto: with left, width and right all given, left would win and right
    // would have no effect.
    box->SetProperty("left", "auto");
    box->SetProperty("right", "0px");
    Frame();
    // The right offset counts from the 400px document: 400 - 20 - 0 = 380. The top set earlier
    // still holds.
    EXPECT_EQ(Pos(box), Vector2f(380, 65));
}

// An absolutely positioned column without a width is as wide as its widest item (a menu), or
// its minimum width; items without a width of their own stretch to it.
TEST_F(LayoutTest, AnAbsoluteColumnIsAsWideAsItsWidestItem) {
    // #grow has no width of its own, so #row adds just the label's 45px to the search for the
    // widest item, and the 60px of #wide decides.
    auto* doc = Doc("#menu { position: absolute; left: 20px; top: 0; display: flex; flex-direction: column; "
                    "padding: 2px; } #wide { width: 60px; height: 10px; } #narrow { width: 30px; height: 10px; }"
                    "#row { display: flex; } #label { width: 45px; height: 10px; } #grow { flex: 1; height: 10px; }",
                    "<div id='menu'><div id='a'><div id='wide'></div></div><div id='b'><div id='narrow'></div></div>"
                    "<div id='row'><div id='label'></div><div id='grow'></div></div></div>");
    Rml::Element* menu = doc->GetElementById("menu");
    EXPECT_EQ(Size(menu), Vector2f(64, 34)); // 60 + 2 * 2 padding; three rows of 10
    EXPECT_EQ(Pos(menu), Vector2f(20, 0));
    // All three items get the content width of 60, including #b, whose own content is 30 wide.
    for (const char* item : {"a", "b", "row"}) EXPECT_EQ(Size(doc->GetElementById(item)).x, 60.f) << item;
    // The menu's left 20 plus 2 padding gives x 22; 2 padding plus the first 10px row gives y 12.
    EXPECT_EQ(Pos(doc->GetElementById("b")), Vector2f(22, 12));
    // The row's growing item takes what its line leaves once the width is known.
    EXPECT_EQ(Size(doc->GetElementById("grow")).x, 15.f);
    // The minimum applies to the content box, so the border box becomes 100 + 2 * 2 = 104, and the
    // growing item gets 100 - 45 = 55.
    menu->SetProperty("min-width", "100px");
    Frame();
    EXPECT_EQ(Size(menu).x, 104.f);
    EXPECT_EQ(Size(doc->GetElementById("a")).x, 100.f);
    EXPECT_EQ(Size(doc->GetElementById("grow")).x, 55.f);
}

TEST_F(LayoutTest, OverflowScrollingMovesChildrenAndClamps) {
    // Five rows of 30 make 150px of content in a 100px view, so the furthest scroll position is
    // 150 - 100 = 50.
    auto* doc = Doc("#view { height: 100px; overflow: auto; } .row { height: 30px; }",
                    "<div id='view'><div class='row'></div><div class='row'></div><div class='row'></div>"
                    "<div class='row'></div><div class='row' id='last'></div></div>");
    Rml::Element* view = doc->GetElementById("view");
    Rml::Element* last = doc->GetElementById("last");
    EXPECT_EQ(view->GetScrollHeight(), 150.f);
    EXPECT_EQ(view->GetClientHeight(), 100.f);
    EXPECT_EQ(Pos(last).y, 120.f);
    view->SetScrollTop(30);
    // The new position is read without a frame in between, so scrolling has to show in absolute
    // offsets at once: 120 - 30 = 90.
    EXPECT_EQ(Pos(last).y, 90.f);
    view->SetScrollTop(500);
    // A request past the end is clamped to 50 and not refused.
    EXPECT_EQ(view->GetScrollTop(), 50.f);
    view->SetScrollTop(0);
    last->ScrollIntoView(false);
    // With false the element's bottom is brought to the view's bottom: 150 - 100 = 50. With true,
    // below, its top is brought to the view's top.
    EXPECT_EQ(view->GetScrollTop(), 50.f);
    doc->GetElementById("view")->GetFirstChild()->ScrollIntoView(true);
    EXPECT_EQ(view->GetScrollTop(), 0.f);
    // The mouse wheel scrolls the element under the pointer.
    context->ProcessMouseMove(10, 50, 0);
    // A positive y delta scrolls down. The check asks merely for some movement, so it does not
    // depend on the step size.
    context->ProcessMouseWheel(Vector2f(0, 1), 0);
    EXPECT_GT(view->GetScrollTop(), 0.f);
    // Rendering clips the rows to the view.
    render.ClearLog();
    Frame();
    // The log was cleared just before the frame, so the regions come from this frame alone. The
    // assertion also keeps back() from being called on an empty list.
    ASSERT_FALSE(render.scissors.empty());
    EXPECT_EQ(render.scissors.back(), Rml::Rectanglei({0, 0}, {400, 100}));
}

TEST_F(LayoutTest, FlexRowsGrowShrinkJustifyAndAlign) {
    // Each of the four containers covers one rule: growing with gaps and centring, space-between,
    // stretching, and shrinking.
    auto* doc = Doc(
        "#row { display: flex; width: 300px; height: 40px; gap: 10px; align-items: center; }"
        "#a { width: 50px; height: 10px; } #b { flex: 1; height: 20px; } #c { width: 40px; height: 30px; margin-left: "
        "5px; }"
        "#even { display: flex; width: 300px; justify-content: space-between; }"
        ".i { width: 20px; height: 10px; }"
        "#stretch { display: flex; height: 50px; } #s { width: 10px; }"
        "#shrink { display: flex; width: 100px; } .w { width: 80px; height: 5px; }",
        "<div id='row'><div id='a'></div><div id='b'></div><div id='c'></div></div>"
        "<div id='even'><div class='i' id='e1'></div><div class='i' id='e2'></div><div class='i' id='e3'></div></div>"
        "<div id='stretch'><div id='s'></div></div>"
        "<div id='shrink'><div class='w' id='w1'></div><div class='w' id='w2'></div></div>");
    Rml::Element* a = doc->GetElementById("a");
    Rml::Element* b = doc->GetElementById("b");
    Rml::Element* c = doc->GetElementById("c");
    // Centred across the 40px row: (40 - 10) / 2 = 15. In the same way #b lands at 10 and #c at 5.
    EXPECT_EQ(Pos(a), Vector2f(0, 15));
    // b takes what is left: 300 - 50 - 45 - 2 gaps.
    EXPECT_EQ(Size(b), Vector2f(185, 20));
    EXPECT_EQ(Pos(b), Vector2f(60, 10));
    // 60 + 185 brings #b's end to 245; the 10px gap and #c's own 5px margin then add up to 260.
    EXPECT_EQ(Pos(c), Vector2f(260, 5));
    // 300 - 3 * 20 leaves 240, shared by two gaps of 120, so the second item starts at 20 + 120
    // and the third at 280.
    EXPECT_EQ(Pos(doc->GetElementById("e2")).x, 140.f);
    EXPECT_EQ(Pos(doc->GetElementById("e3")).x, 280.f);
    EXPECT_EQ(Size(doc->GetElementById("s")), Vector2f(10, 50)); // stretched
    // Two 80px items are 60 too wide for 100, and each gives up 30.
    EXPECT_EQ(Size(doc->GetElementById("w1")).x, 50.f);          // shrunk evenly
    EXPECT_EQ(Pos(doc->GetElementById("w2")).x, 50.f);
}

TEST_F(LayoutTest, FlexColumnsWrapAndText) {
    // Column alignment, wrapping with a row gap, and bare text as a flex item are tested in one
    // document, so #wrap does not start at y 0 and its child is compared relative to it.
    auto* doc =
        Doc("#col { display: flex; flex-direction: column; width: 200px; align-items: flex-end; }"
            ".k { width: 30px; height: 10px; margin-bottom: 2px; }"
            "#wrap { display: flex; flex-wrap: wrap; width: 100px; row-gap: 4px; } .t { width: 40px; height: 10px; }"
            "#label { display: flex; justify-content: center; width: 200px; line-height: 20px; }",
            "<div id='col'><div class='k' id='k1'></div><div class='k' id='k2'></div></div>"
            "<div id='wrap'><div class='t'></div><div class='t'></div><div class='t' id='t3'></div></div>"
            "<div id='label'>Hi</div>");
    // flex-end in a column works across it: 200 - 30 = 170.
    EXPECT_EQ(Pos(doc->GetElementById("k1")), Vector2f(170, 0));
    EXPECT_EQ(Pos(doc->GetElementById("k2")), Vector2f(170, 12));
    // 2 * (10 + 2): the last item's bottom margin counts towards the column's height.
    EXPECT_EQ(Size(doc->GetElementById("col")).y, 24.f);
    Rml::Element* wrap = doc->GetElementById("wrap");
    // A third 40px item would end at 120 in a 100px line, so it wraps to 10 + 4 = 14 below the
    // container's top.
    EXPECT_EQ(Pos(doc->GetElementById("t3")), Vector2f(0, Pos(wrap).y + 14));
    EXPECT_EQ(Size(wrap).y, 24.f);
    Rml::Element* label = doc->GetElementById("label");
    auto* text = dynamic_cast<Rml::ElementText*>(label->GetFirstChild());
    ASSERT_EQ(text->Lines().size(), 1u);
    const float x = text->GetAbsoluteOffset(BoxArea::Border).x + text->Lines()[0].position.x;
    // The middle of the text must lie at half of 200. The tolerance leaves room for a start
    // position that is off by about half a pixel.
    EXPECT_NEAR(x + text->Lines()[0].width / 2, 100.f, 0.6);
    EXPECT_EQ(Size(label).y, 20.f);
}

TEST_F(LayoutTest, ProgressBarsSizeTheirFill) {
    auto* doc = Doc("progress { display: block; width: 200px; height: 10px; padding: 2px; } progress fill { "
                    "background-color: #0f0; }",
                    "<progress id='p' value='0.25'/><progress id='v' direction='top' value='3' max='4'/>");
    auto* p = dynamic_cast<Rml::ElementProgress*>(doc->GetElementById("p"));
    ASSERT_NE(p, nullptr);
    // The fill is an internal child: the plain count leaves it out, the count with true includes
    // it, and GetChild still reaches it by index.
    EXPECT_EQ(p->GetNumChildren(), 0);
    ASSERT_EQ(p->GetNumChildren(true), 1);
    Rml::Element* fill = p->GetChild(0);
    EXPECT_EQ(fill->GetTagName(), "fill");
    // 0.25 of the 200px content width, at the full content height; the padding stays free around
    // it.
    EXPECT_EQ(Size(fill), Vector2f(50, 10));
    EXPECT_EQ(Pos(fill), Pos(p) + Vector2f(2, 2));
    p->SetValue(0.5f);
    // An update without rendering is enough for the new value to resize the fill.
    context->Update();
    EXPECT_EQ(Size(fill), Vector2f(100, 10));
    Rml::Element* v = doc->GetElementById("v");
    EXPECT_EQ(Size(v->GetChild(0)), Vector2f(200, 7.5f));
    // 3 / 4 of 10px is 7.5. With direction top the fill grows upwards from the bottom, so 2.5px
    // stay free above it, below the 2px padding.
    EXPECT_EQ(Pos(v->GetChild(0)).y, Pos(v).y + 2 + 2.5f);
    // The internal fill must not leak into the serialized markup.
    EXPECT_EQ(p->GetInnerRML(), "");
    // A steady bar lays nothing out again.
    Frame();
    // The earlier frames let pending work from the value change finish, so geometry compiled after
    // the log is cleared would mean that an unchanged bar is being rebuilt.
    Frame();
    render.ClearLog();
    Frame();
    EXPECT_EQ(render.Count("CompileGeometry"), 0);
}

TEST_F(LayoutTest, ScrollbarsAppearWhenContentOverflowsAndMoveWithIt) {
    // Four 50px rows make 200px of content in a 100px view, so the scroll range is 100. The bar's
    // parts have fixed sizes here, which makes the slider's travel a round number.
    auto* doc = Doc("#view { width: 200px; height: 100px; overflow-y: auto; } .row { height: 50px; }"
                    "scrollbarvertical { width: 10px; } scrollbarvertical sliderarrowdec, scrollbarvertical "
                    "sliderarrowinc { height: 5px; }"
                    "scrollbarvertical sliderbar { min-height: 8px; background-color: #fff; }"
                    "#fits { width: 200px; height: 100px; overflow-y: auto; }",
                    "<div id='view'><div class='row'></div><div class='row'></div><div class='row'></div><div "
                    "class='row'></div></div>"
                    "<div id='fits'><div class='row'></div></div>");
    Rml::Element* view = doc->GetElementById("view");
    Rml::Element* row = view->GetFirstChild();
    EXPECT_EQ(view->GetNumChildren(), 4);
    // The bar is an internal child placed after the four rows, so its index is 4.
    ASSERT_EQ(view->GetNumChildren(true), 5);
    Rml::Element* bar = view->GetChild(4);
    EXPECT_EQ(bar->GetTagName(), "scrollbarvertical");
    EXPECT_EQ(Size(row).x, 190.f); // the bar takes its width from the content
    EXPECT_EQ(Size(bar), Vector2f(10, 100));
    EXPECT_EQ(Pos(bar), Pos(view) + Vector2f(190, 0));
    Rml::Element* track = bar->GetChild(1);
    Rml::Element* slider = track->GetChild(0);
    // The bar's 100px less the two 5px arrows.
    EXPECT_EQ(Size(track).y, 90.f);
    EXPECT_EQ(Size(slider).y, 45.f); // 90 * 100 / 200
    EXPECT_EQ(Pos(slider).y, Pos(view).y + 5);
    view->SetScrollTop(100); // the end
    // The slider can travel 90 - 45 = 45px, so at the end it sits at 5 + 45 = 50.
    EXPECT_EQ(Pos(slider).y, Pos(view).y + 50);
    EXPECT_EQ(Pos(bar), Pos(view) + Vector2f(190, 0)); // the bar does not scroll away
    // Dragging the slider scrolls; a press on the track pages.
    view->SetScrollTop(0);
    // Two pixels inside the slider's corner, so that the press below hits the slider and not the
    // track.
    context->ProcessMouseMove(int(Pos(slider).x + 2), int(Pos(slider).y + 2), 0);
    EXPECT_EQ(context->GetHoverElement(), slider);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(int(Pos(slider).x + 2), int(Pos(slider).y + 2 + 9), 0); // 9 of 45 px of travel
    context->ProcessMouseButtonUp(0, 0);
    // 9 / 45 of the travel is a fifth of the 100px scroll range.
    EXPECT_NEAR(view->GetScrollTop(), 20.f, 0.01);
    // After the drag the slider covers 14 to 59 within the bar and the track ends at 95, so y 90
    // is on the track below the slider.
    context->ProcessMouseMove(int(Pos(bar).x + 2), int(Pos(bar).y + 90), 0);
    EXPECT_EQ(context->GetHoverElement(), track);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    // Paging down from 20 stops at the end of the range, 200 - 100.
    EXPECT_EQ(view->GetScrollTop(), 100.f);
    // Content that fits gets no bar.
    Rml::Element* fits = doc->GetElementById("fits");
    EXPECT_EQ(Size(fits->GetFirstChild()).x, 200.f);
    // The bar element exists here too, after the single row, but is hidden and takes no width.
    EXPECT_FALSE(fits->GetChild(1)->IsVisible());
    // Steady frames: the bar causes no new layout or geometry.
    Frame();
    Frame();
    render.ClearLog();
    Frame();
    EXPECT_EQ(render.Count("CompileGeometry"), 0);
}

TEST_F(LayoutTest, EmptyingAScrollingElementKeepsItsScrollbar) {
    auto* doc = Doc("#view { width: 200px; height: 100px; overflow-y: auto; } .row { height: 80px; }",
                    "<div id='view'><div class='row'></div><div class='row'></div></div>");
    Rml::Element* view = doc->GetElementById("view");
    Frame();
    ASSERT_EQ(view->GetNumChildren(true), 3);
    // The usual way to empty an element: its first and last children are DOM children only.
    EXPECT_EQ(view->GetLastChild(), view->GetChild(1));
    while (Rml::Element* child = view->GetFirstChild()) view->RemoveChild(child);
    EXPECT_EQ(view->GetNumChildren(), 0);
    EXPECT_EQ(view->GetFirstChild(), nullptr);
    EXPECT_EQ(view->GetLastChild(), nullptr);
    ASSERT_EQ(view->GetNumChildren(true), 1);
    EXPECT_EQ(view->GetChild(0)->GetTagName(), "scrollbarvertical");
    // The element lays out again with new content and its kept bar.
    Rml::Element* row = view->AppendChild(doc->CreateElement("div"));
    row->SetClass("row", true);
    view->AppendChild(doc->CreateElement("div"))->SetClass("row", true);
    Frame();
    // New children go before the kept bar, so the appended row is the first child again.
    EXPECT_EQ(view->GetFirstChild(), row);
    EXPECT_EQ(Size(row).y, 80.f);
}

TEST_F(LayoutTest, TextTransformLetterSpacingAndDecorations) {
    auto* doc = Doc("#u { text-transform: uppercase; } #c { text-transform: capitalize; } #s { letter-spacing: 2px; }"
                    "#d { text-decoration: underline; color: #ff0000; }",
                    "<div id='u'>stra\u00dfe \u00e9t\u00e9 \u0436</div><div id='c'>hello big world</div><div "
                    "id='s'>abc</div><div id='d'>under</div>");
    // Returns a copy of the first line, so it needs an element whose first child is text that has
    // been laid out.
    auto line = [&](const char* id) {
        return dynamic_cast<Rml::ElementText*>(doc->GetElementById(id)->GetFirstChild())->Lines()[0];
    };
    // The literal is split after \x9F because a hex escape takes every hex digit that follows, and
    // the E would be read as part of it.
    EXPECT_EQ(line("u").text, "STRA\xC3\x9F"
                              "E \xC3\x89T\xC3\x89 \xD0\x96"); // no single capital for sharp s
    EXPECT_EQ(dynamic_cast<Rml::ElementText*>(doc->GetElementById("c")->GetFirstChild())->Lines()[0].text,
              "Hello Big World");
    Rml::Element* s = doc->GetElementById("s");
    const float plain = Rml::font::GetStringWidth(s->GetFontFaceHandle(), "abc");
    // Three letters have two gaps of 2px; no spacing is added after the last one.
    EXPECT_FLOAT_EQ(dynamic_cast<Rml::ElementText*>(s->GetFirstChild())->Lines()[0].width, plain + 4.f);
    render.ClearLog();
    Frame();
    // The underline is one more quad, textured with the atlas's white texel.
    bool underline = false;
    // Vertices come in groups of four per quad. The white texel marks a quad as a plain fill and
    // not a glyph, and pure red is the colour of #d alone, so a match on both is its underline.
    for (const auto& d : render.draws) {
        const auto& g = render.geometries.at(d.geometry);
        for (size_t q = 0; q + 3 < g.vertices.size(); q += 4)
            if (g.vertices[q].tex_coord == Rml::font::WhiteTexel() &&
                g.vertices[q].colour == Rml::ColourbPremultiplied(255, 0, 0, 255))
                underline = true;
    }
    EXPECT_TRUE(underline);
}

TEST_F(LayoutTest, HiddenElementsAndDisplayNone) {
    auto* doc =
        Doc("#n { display: none; height: 10px; } #h { visibility: hidden; height: 10px; } #after { height: 5px; }",
            "<div id='n'></div><div id='h'></div><div id='after'></div>");
    // display: none gives an empty box in spite of the height of 10 in the style.
    EXPECT_EQ(Size(doc->GetElementById("n")), Vector2f(0, 0));
    // The hidden element still takes its 10px and the undisplayed one takes none.
    EXPECT_EQ(Pos(doc->GetElementById("after")).y, 10.f);
    EXPECT_FALSE(doc->GetElementById("h")->IsVisible());
}

TEST_F(LayoutTest, TextMeasuresWithTheFontAndFallbackFaces) {
    Rml::Element* probe = Doc("", "<div id='x'>x</div>")->GetElementById("x");
    const Rml::FontFaceHandle font = probe->GetFontFaceHandle();
    // A zero handle means that no face was found, and the measurements below would say nothing.
    ASSERT_NE(font, 0u);
    const auto& m = Rml::font::GetMetrics(font);
    EXPECT_GT(m.ascent, 10.f);
    EXPECT_GT(m.descent, 2.f);
    const float w1 = Rml::font::GetStringWidth(font, "W");
    EXPECT_GT(w1, 8.f);
    // Advances simply add up, with no adjustment between this pair of letters.
    EXPECT_FLOAT_EQ(Rml::font::GetStringWidth(font, "WW"), 2 * w1);
    EXPECT_GT(Rml::font::GetStringWidth(font, "\xC3\xA9t\xC3\xA9"), 0.f); // UTF-8
}

// A code point that the first font lacks and the second has.
char32_t MissingFrom(const std::string& lacking, const std::string& having) {
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face a, b;
    FT_New_Face(lib, lacking.c_str(), 0, &a);
    FT_New_Face(lib, having.c_str(), 0, &b);
    char32_t found = 0;
    // The scan starts past Latin-1 and stops at the first match. FreeType returns glyph index 0
    // for a character a face does not map. If nothing matches, the result stays 0, which the
    // caller must check.
    for (char32_t c = 0x100; c < 0x3000 && !found; ++c)
        if (FT_Get_Char_Index(a, c) == 0 && FT_Get_Char_Index(b, c) != 0) found = c;
    // The faces go before the library, since FT_Done_FreeType also destroys the faces still
    // attached to it.
    FT_Done_Face(a);
    FT_Done_Face(b);
    FT_Done_FreeType(lib);
    return found;
}

TEST_F(EngineTest, FontFilesAreMappedWhereTheFileInterfaceMapsThemAndReadOtherwise) {
    std::string bytes;
    ASSERT_TRUE(files.LoadFile(FontPath(), bytes));
    auto mapping = std::make_shared<const std::string>(bytes);
    // The same bytes are offered under two paths, one mapped and one as an ordinary file, so a
    // difference between the loads comes from the way they are read.
    files.mapped["mem/mapped.ttf"] = mapping;
    files.files["mem/read.ttf"] = bytes;
    files.opens = 0;
    struct Case {
        const char* path;
        const char* family;
        int opens; // files opened for reading by the load
    };
    const Case cases[] = {{"mem/mapped.ttf", "mapped", 0}, {"mem/read.ttf", "read", 1}};
    for (const Case& c : cases) {
        // Counting from a snapshot gives each load its own number: 0 opens for the mapped path, 1
        // for the other.
        const int before = files.opens;
        ASSERT_TRUE(
            Rml::LoadFontFace(c.path, c.family, Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, false))
            << c.path;
        EXPECT_EQ(files.opens - before, c.opens) << c.path;
    }
    // The face keeps the mapping alive after the file interface lets go of it, until the faces go.
    std::weak_ptr<const std::string> held = mapping;
    files.mapped.clear();
    mapping.reset();
    EXPECT_FALSE(held.expired());
    // Both faces are the same font: the same text measures the same from either.
    const auto width = [](const char* family) {
        return Rml::font::GetStringWidth(
            Rml::font::GetFontFaceHandle(family, Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, 16),
            "Hollowmere");
    };
    // Without this check two failed lookups that both measure 0 would pass as equal.
    EXPECT_GT(width("mapped"), 0.0f);
    EXPECT_FLOAT_EQ(width("mapped"), width("read"));
    // The widths have to be measured before this call, as it drops the faces and with them the
    // last reference to the mapping.
    Rml::font::ReleaseAll();
    EXPECT_TRUE(held.expired());
}

TEST_F(LayoutTest, GlyphsMissingFromAFaceComeFromFallbackFaces) {
    const std::string mono = FontPath("DejaVuSansMono.ttf");
    const char32_t c = MissingFrom(mono, FontPath("DejaVuSans.ttf"));
    // Zero is MissingFrom's answer for "none found"; the rest of the test needs a character that
    // Mono lacks and Sans has.
    ASSERT_NE(c, 0u);
    std::string text;
    Rml::StringUtilities::AppendUTF8(text, c);
    std::string data;
    ASSERT_TRUE(files.LoadFile(mono, data));
    ASSERT_TRUE(
        Rml::LoadFontFace(Rml::Span<const Rml::byte>(reinterpret_cast<const Rml::byte*>(data.data()), data.size()),
                          "mono", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, false));
    const Rml::FontFaceHandle sans =
        Rml::font::GetFontFaceHandle("DejaVu Sans", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, 16);
    const Rml::FontFaceHandle mono_font =
        Rml::font::GetFontFaceHandle("mono", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, 16);
    // Were both handles the same face, the comparison of widths below would prove nothing.
    ASSERT_NE(sans, mono_font);
    // Measured before the fallback is registered, as the baseline that the later width must differ
    // from.
    const float without = Rml::font::GetStringWidth(mono_font, text);
    // The Sans face becomes a fallback face.
    ASSERT_TRUE(Rml::LoadFontFace(FontPath("DejaVuSans.ttf"), true));
    // The handle is requested again after the fallback is added, and the later checks use this
    // one.
    const Rml::FontFaceHandle mono_again =
        Rml::font::GetFontFaceHandle("mono", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, 16);
    const float with = Rml::font::GetStringWidth(mono_again, text);
    // The same width as in Sans at the same size of 16 shows that the glyph came from the fallback
    // face.
    EXPECT_FLOAT_EQ(with, Rml::font::GetStringWidth(sans, text));
    EXPECT_NE(with, without);
    // Glyph quads are generated for it into an atlas page.
    std::vector<Rml::Mesh> meshes;
    Rml::font::GenerateString(mono_again, text, {0, 20}, Rml::ColourbPremultiplied(255, 255, 255, 255), meshes);
    size_t quads = 0;
    // A quad is two triangles, so six indices; one character must give exactly one quad across all
    // the meshes.
    for (auto& m : meshes) quads += m.indices.size() / 6;
    EXPECT_EQ(quads, 1u);
}

} // namespace
} // namespace orv_test
