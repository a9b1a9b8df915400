// Documents: the menu command, capture filters, focus kept over hide and show, suspend and resume,
// and style sheets from the registry and set_style_sheet.
#include "ui_fixture.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace nimbrel::ui;
using orv_test::ProbeDocument;
using orv_test::UiTest;
using Log = std::vector<std::string>;

// Kept at namespace scope because record_document_sound is a plain function and can capture
// nothing. SetUp empties the list, so a test sees only the sounds it caused itself.
std::vector<int> g_document_sounds;
void record_document_sound(int id) { g_document_sounds.push_back(id); }

class Documents : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_document_sounds.clear();
        set_sound_callback(&record_document_sound);
    }
    // Ownership moves into push_document, so the raw pointer returned is only good while the
    // pushed document lives. The downcast holds because the object handed over is made here as a
    // ProbeDocument. The last argument is false for an ordinary entry of the stack; the overlay
    // test passes true instead.
    ProbeDocument* push(const std::string& name, bool show, const std::string& body = "<p id='p'>text</p>") {
        return static_cast<ProbeDocument*>(
            push_document(std::make_unique<ProbeDocument>(name, &log_, body), show, false));
    }
    Log log_;
};

TEST_F(Documents, MenuCommandThroughAHiddenDocument) {
    // Pushed without being shown, so the first NavMenu has to show it (sound 4) and the second has
    // to hide it again (sound 5).
    ProbeDocument* menu = push("menu", false);
    EXPECT_FALSE(menu->visible());
    dispatch_nav_command(NavMenu);
    EXPECT_TRUE(menu->visible());
    dispatch_nav_command(NavMenu);
    EXPECT_FALSE(menu->visible());
    EXPECT_EQ(g_document_sounds, (std::vector<int>{4, 5}));

    // A blocking document below consumes the command with no sound and no change.
    g_document_sounds.clear();
    menu->is_blocking = true;
    // w goes hidden on top of the blocking menu. By the first half of the test NavMenu would show
    // such a document, so its staying hidden is down to the blocking one underneath.
    ProbeDocument* w = push("w", false);
    dispatch_nav_command(NavMenu);
    EXPECT_FALSE(w->visible());
    EXPECT_TRUE(g_document_sounds.empty());
}

TEST_F(Documents, OtherCommandsOnAHiddenDocumentStopInCapture) {
    ProbeDocument* d = push("d", true, "<button id='b'>b</button>");
    Rml::Element* b = d->element()->GetElementById("b");
    int reached = 0;
    d->listen(b, "navcommand", [&](Rml::Event&) { ++reached; });
    // The command below has to arrive at b, so b must hold the focus first; a failure here would
    // make the count meaningless.
    ASSERT_TRUE(b->Focus());
    dispatch_nav_command(NavDown);
    EXPECT_EQ(reached, 1);
    d->hide(false);
    // Sent straight to b instead of through dispatch_nav_command, so b is certainly the target.
    // The count can only stay at 1 if the event is stopped on its way down to b.
    b->DispatchEvent("navcommand", {{"command", Rml::Variant(2)}}, true, true);
    EXPECT_EQ(reached, 1);
}

TEST_F(Documents, CaptureFiltersStopAClickOnAClosingDocument) {
    ProbeDocument* d = push("d", true, "<button id='b'>b</button>");
    Rml::Element* b = d->element()->GetElementById("b");
    int clicks = 0;
    d->listen(b, "click", [&](Rml::Event&) { ++clicks; });
    b->DispatchEvent(Rml::EventId::Click, {});
    EXPECT_EQ(clicks, 1);
    d->set_closing(true);
    b->DispatchEvent(Rml::EventId::Click, {});
    EXPECT_EQ(clicks, 1);
    // Closing is cleared first so that the hidden state alone has to stop the third click. The
    // qualified call runs Document's own hide, even if ProbeDocument overrides it.
    d->set_closing(false);
    d->Document::hide(true);
    b->DispatchEvent(Rml::EventId::Click, {});
    EXPECT_EQ(clicks, 1);
}

TEST_F(Documents, ShowRestoresTheLastFocusedElement) {
    ProbeDocument* d = push("d", true, "<input id='a' type='text'/><input id='b' type='text'/>");
    Rml::Element* b = d->element()->GetElementById("b");
    ASSERT_TRUE(b->Focus());
    // Showing and focusing may already have been counted, so the count restarts here. It must
    // still be 0 after show, which proves that b was focused again directly and not through the
    // default focus.
    d->focus_calls = 0;
    d->hide(false);
    d->show();
    EXPECT_EQ(context()->GetFocusElement(), b);
    EXPECT_EQ(d->focus_calls, 0);

    // Suspended while hidden: resume only asks for the default focus.
    d->hide(false);
    d->suspend();
    d->resume();
    EXPECT_FALSE(d->visible());
    EXPECT_EQ(d->focus_calls, 1);
    d->show();
    // The same pair on a shown document: resume has to leave it visible, whereas above the hidden
    // one stayed hidden.
    d->suspend();
    d->resume();
    EXPECT_TRUE(d->visible());
}

TEST_F(Documents, StyleSheetRegistryAndExtraSheet) {
    ProbeDocument* d = push("d", true, "<p id='p'>text</p>");
    Rml::Element* p = d->element()->GetElementById("p");
    // Lays the document out again before reading the box; without UpdateDocument the width would
    // still be the one from before the last sheet change.
    auto width = [&] {
        d->element()->UpdateDocument();
        return p->GetBox().GetSize().x;
    };
    const float base = width();
    EXPECT_EQ(base, 200.0f);
    // The unterminated rule is refused and leaves no entry behind, which is why group 1 holds
    // exactly one sheet further down, after "narrow" has been added.
    EXPECT_FALSE(register_style_sheet(1, "bad", "p { width: "));
    EXPECT_TRUE(register_style_sheet(1, "narrow", "p { width: 50px; }"));
    EXPECT_EQ(width(), 50.0f);
    // The document takes its sheets from group 1, so a sheet for group 2 is accepted but leaves
    // the width at 50.
    EXPECT_TRUE(register_style_sheet(2, "other", "p { width: 70px; }"));
    EXPECT_EQ(width(), 50.0f);
    EXPECT_EQ(style_sheets_for(1).size(), 1u);

    // The document's extra sheet beats the registered one: 30 instead of 50.
    EXPECT_TRUE(d->set_style_sheet("p { width: 30px; }"));
    EXPECT_EQ(width(), 30.0f);
    // A sheet that does not parse is refused and the former extra sheet stays in force, so the
    // width is still 30.
    EXPECT_FALSE(d->set_style_sheet("p {{"));
    EXPECT_EQ(width(), 30.0f);
    EXPECT_TRUE(d->set_style_sheet(""));
    EXPECT_EQ(width(), 50.0f);
    unregister_style_sheet(1, "narrow");
    unregister_style_sheet(2, "other");
    EXPECT_EQ(width(), base);
}

TEST_F(Documents, AnOverlayHandsCommandsToTheTopDocument) {
    ProbeDocument* menu = push("menu", false);
    // The last argument makes this an overlay. It does not become the top of the stack, so menu,
    // pushed hidden before it, is still the one that answers. The first command 9 shows menu and
    // the second, sent after the overlay is hidden, hides it again.
    auto* overlay = static_cast<ProbeDocument*>(
        push_document(std::make_unique<ProbeDocument>("o", &log_, "<button id='b'>b</button>", 17, true), true, true));
    // The overlay is hidden from the stack's point of view, yet its root lets the command through
    // and the top document of the stack handles it.
    overlay->element()->GetElementById("b")->DispatchEvent("navcommand", {{"command", Rml::Variant(9)}}, true, true);
    EXPECT_TRUE(menu->visible());
    overlay->hide(false);
    overlay->element()->GetElementById("b")->DispatchEvent("navcommand", {{"command", Rml::Variant(9)}}, true, true);
    EXPECT_FALSE(menu->visible());
}

TEST_F(Documents, GlobalSheetSitsUnderTheDocumentsOwn) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "orv_ui_global_test.rcss";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before set_global_style_sheet is given its path.
    std::ofstream(path) << "p { width: 33px; } span { display: block; width: 44px; }";
    set_global_style_sheet(path.string());
    ProbeDocument* d = push("d", true, "<p id='p'>a</p><span id='s'>b</span>");
    d->element()->UpdateDocument();
    EXPECT_EQ(d->element()->GetElementById("s")->GetBox().GetSize().x, 44.0f);
    // The document's own "p { display: block; }" comes later but sets no width: the global width holds.
    EXPECT_EQ(d->element()->GetElementById("p")->GetBox().GetSize().x, 33.0f);
    // Here the document's own sheet does set a width, and it wins over the global one: 55 instead
    // of 33.
    ProbeDocument* own = push("own", true, "<style>p { width: 55px; }</style><p id='p'>a</p>");
    own->element()->UpdateDocument();
    EXPECT_EQ(own->element()->GetElementById("p")->GetBox().GetSize().x, 55.0f);
    // A global sheet that does not load is ignored.
    set_global_style_sheet("no/such/sheet.rcss");
    ProbeDocument* plain = push("plain", true);
    EXPECT_TRUE(plain->element());
    std::filesystem::remove(path);
}

TEST(UiBaseSheets, ParseAndServeTheNamedRules) {
    for (const char* name : {"global.rcss", "theme.rcss", "controls.rcss"}) {
        std::ifstream in(std::string(ORV_SOURCE_DIR) + "/res/rml/" + name);
        std::stringstream text;
        text << in.rdbuf();
        // A file that cannot be opened yields an empty text, so a wrong path stops the test here
        // with the file's name and is not mistaken for a sheet that parses.
        ASSERT_FALSE(text.str().empty()) << name;
        EXPECT_TRUE(Rml::Factory::InstanceStyleSheetString(text.str())) << name;
    }
}

} // namespace
