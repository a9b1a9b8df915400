// The typing overlay's pill and the scrolling background's grid.
#include "port_ui_fixture.h"

#include "port/ui/catalog.h"
#include "port/ui/overlay.h"
#include "port/ui/scrolling_background.h"

namespace {

using namespace hmts::ui;

class OverlayPill : public orv_test::PortUiTest {
protected:
    // Catalogues are loaded before the push, so a test that replaces en.json has to write it
    // before calling this. The document stack owns the overlay; the returned pointer is borrowed
    // and must not outlive TearDown, which destroys the documents.
    Overlay* push() {
        load_catalogs();
        return static_cast<Overlay*>(nimbrel::ui::push_document(std::make_unique<Overlay>(), true, true));
    }
    Rml::Element* pill(Overlay* o) { return o->element()->GetElementById("typing-status"); }
    std::string state_text(Overlay* o) { return o->element()->GetElementById("typing-state")->GetInnerRML(); }
};

TEST_F(OverlayPill, MarkupHeadIsLaidOutAsWritten) {
    const std::string markup = overlay_markup();
    // The 7 is the length of the label tag, so the head ends just after it. If the tag were
    // missing, npos + 7 would wrap to 6 and the size check would fail.
    const std::string head = markup.substr(0, markup.find("<label>") + 7);
    EXPECT_EQ(head.size(), 256u);
    EXPECT_EQ(head.front(), '\n');
    EXPECT_NE(markup.find("        <key>Tab</key>\n"), std::string::npos);
}

TEST_F(OverlayPill, FollowsTheEditorAndTheTypingState) {
    Overlay* o = push();
    ASSERT_NE(pill(o), nullptr);
    EXPECT_TRUE(o->visible());
    frame();
    EXPECT_FALSE(pill(o)->HasAttribute("open"));
    orv_test::g_world.editor_open = true;
    frame();
    EXPECT_TRUE(pill(o)->HasAttribute("open"));

    struct Case {
        std::int32_t state;
        const char* text;
        bool active;
    };
    // Only state 3 counts as active. It comes up twice so that the attribute is also seen
    // returning after 2 and 4 removed it; both 1 and 0 read as Off.
    const Case cases[] = {{3, "On", true}, {2, "Suspended", false}, {4, "Unavailable", false},
                          {3, "On", true}, {1, "Off", false},       {0, "Off", false}};
    for (const Case& c : cases) {
        orv_test::g_world.typing_state = c.state;
        frame();
        EXPECT_EQ(state_text(o), c.text) << c.state;
        EXPECT_EQ(pill(o)->HasAttribute("active"), c.active) << c.state;
    }
    orv_test::g_world.editor_open = false;
    frame();
    EXPECT_FALSE(pill(o)->HasAttribute("open"));
}

TEST_F(OverlayPill, TopAtTwentyDpAndCentredAndTextsEscaped) {
    write_file("res/lang/en.json", R"({"common.off": "<Off & out>", "overlay.keyboard_typing": "Typing"})");
    // At ratio 2 the 20 dp become 40 px, and half of the 1280 px width gives the 640 used below.
    set_context(1280, 720, 2.0f);
    Overlay* o = push();
    frame();
    // frame() updates documents before layout, so the second pass can centre the pill on the width
    // laid out by the first.
    frame();
    Rml::Element* p = pill(o);
    EXPECT_EQ(p->GetLocalProperty("top")->ToString(), "40px");
    const float left = 640.0f - p->GetOffsetWidth() * 0.5f;
    EXPECT_NEAR(p->GetLocalProperty("left")->Get<float>(), left, 0.01f);
    // One child means the text stayed a single text node; unescaped, the angle brackets would have
    // been parsed as markup.
    EXPECT_EQ(o->element()->GetElementById("typing-state")->GetNumChildren(), 1);
    EXPECT_NE(state_text(o).find("&lt;Off &amp; out&gt;"), std::string::npos);
}

TEST(ScrollingBackgroundMarkup, TileText) {
    const std::string tile = "<pattern-tile><img class=\"scrolling-texture\" src=\"p.png\" /></pattern-tile>";
    // 14 characters of opening tile tag plus 36 up to and including the quote after src= give 50.
    // After the 5 of the name, 4 close the image and 15 the tile, 19 in all.
    EXPECT_EQ(tile.find("p.png"), 50u);
    EXPECT_EQ(tile.size() - tile.find("p.png") - 5, 19u);
}

class Background : public orv_test::PortUiTest {};

TEST_F(Background, GridCoversTheInterfaceWithOneTileMargin) {
    nimbrel::ui::Document* doc = nimbrel::ui::push_document(
        std::make_unique<nimbrel::ui::Document>("<rml><body><div id='bg'></div></body></rml>", false, 16), true, false);
    Rml::Element* holder = doc->element()->GetElementById("bg");
    auto bg = ScrollingBackground::create(holder);
    ASSERT_EQ(holder->GetNumChildren(), 1);
    Rml::Element* pattern = holder->GetChild(0);
    EXPECT_EQ(pattern->GetTagName(), "scrolling-pattern");
    EXPECT_EQ(pattern->GetNumChildren(), 0) << "nothing before the first update";

    struct Case {
        int width, height;
        float ratio;
        int columns, rows;
    };
    // At 1280 × 720, doubling the ratio lowers the expected grid from 5 × 4 to 4 × 3.
    for (const Case& c : {Case{1280, 720, 1, 5, 4}, Case{1280, 720, 2, 4, 3}, Case{1024, 512, 1, 4, 3}}) {
        set_context(c.width, c.height, c.ratio);
        bg->update();
        EXPECT_EQ(bg->columns(), c.columns);
        EXPECT_EQ(bg->rows(), c.rows);
        ASSERT_EQ(pattern->GetNumChildren(), c.rows);
        for (int r = 0; r < c.rows; ++r) {
            EXPECT_EQ(pattern->GetChild(r)->GetTagName(), "pattern-row");
            EXPECT_EQ(pattern->GetChild(r)->GetNumChildren(), c.columns);
        }
    }
    Rml::Element* img = pattern->GetChild(0)->GetChild(0)->GetChild(0);
    EXPECT_EQ(img->GetTagName(), "img");
    EXPECT_TRUE(img->IsClassSet("scrolling-texture"));
    EXPECT_EQ(img->GetAttribute<std::string>("src", ""), ScrollingBackground::kTexture);

    // Unchanged size: the same elements stay.
    Rml::Element* first_row = pattern->GetChild(0);
    bg->update();
    EXPECT_EQ(pattern->GetChild(0), first_row);
    // A new picture rebuilds at the same size.
    bg->set_texture("res/backgrounds/other.png");
    bg->update();
    // Fetched again from the pattern, because a rebuild may replace the elements that img and
    // first_row point to.
    EXPECT_EQ(pattern->GetChild(0)->GetChild(0)->GetChild(0)->GetAttribute<std::string>("src", ""),
              "res/backgrounds/other.png");
    bg.reset();
}

} // namespace
