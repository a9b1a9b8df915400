// The module's helpers: escaping, link markup, commands of events, the interface scale, safe-area
// insets, element utilities and the sound hook.
#include "ui_fixture.h"

namespace {

using namespace nimbrel::ui;
using orv_test::UiTest;

TEST(UiHelpers, EscapingAndLinkMarkup) {
    // The double quote, ampersand and angle brackets are replaced while the apostrophe stays. The
    // next check passes UTF-8 bytes, which must come out untouched.
    EXPECT_EQ(escape_rml("a\"b&c<d>e'f"), "a&quot;b&amp;c&lt;d&gt;e'f");
    EXPECT_EQ(escape_rml("\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(link_styles(BaseStyles{}.menu_bar), "    <link type=\"text/rcss\" href=\"res/rml/theme.rcss\" />\n");
    // One indented line per sheet in the given order. The resource prefix is put in front and the
    // name is escaped, since it lands inside an attribute.
    EXPECT_EQ(link_styles({"a&b.rcss", "c.rcss"}), "    <link type=\"text/rcss\" href=\"a&amp;b.rcss\" />\n"
                                                   "    <link type=\"text/rcss\" href=\"c.rcss\" />\n");
    EXPECT_EQ(link_styles({}), "");
    EXPECT_EQ(resource_path("rml/x.rcss"), "res/rml/x.rcss");
}

// The rectangle and the window are in window units and the result is in context units, ordered
// top, right, bottom, left. In the first case the left gap is 40 and the bottom gap 500 - 480 =
// 20; at half size they become 20 and 10.
TEST(UiHelpers, SafeAreaInsets) {
    // A 1000 x 500 window with a notch of 40 on the left and 20 on the bottom; the context is
    // half that size.
    EXPECT_EQ(safe_area_insets(40, 0, 960, 480, 1000, 500, 500, 250), (Insets{0, 0, 10, 20}));
    // A rectangle wider than the window gives no negative inset.
    EXPECT_EQ(safe_area_insets(-5, 10, 1100, 500, 1000, 500, 1000, 500), (Insets{10, 0, 0, 0}));
    // With a window width of 0 there is no ratio to scale by, so the result is all zeros; a null
    // window gives the same.
    EXPECT_EQ(safe_area_insets(0, 0, 10, 10, 0, 500, 1000, 500), Insets{});
    EXPECT_EQ(safe_area(nullptr), Insets{});
}

// The result is percent / 100 times the display scale, so 150 at 2.0 gives 3.0. A display scale of
// zero or less counts as 1, which turns 150 into 1.5. A percentage of 0 gives 0.
TEST(UiHelpers, ScaleFormula) {
    EXPECT_EQ(effective_ui_scale(0, 2.0f), 0.0f);
    EXPECT_EQ(effective_ui_scale(150, 2.0f), 3.0f);
    EXPECT_EQ(effective_ui_scale(150, 0.0f), 1.5f);
    EXPECT_EQ(effective_ui_scale(100, -1.0f), 1.0f);
}

class UiModule : public UiTest {};

TEST_F(UiModule, ScalePercentReachesTheBackend) {
    orv_test::g_display_scale = 2.0f;
    set_ui_scale_percent(150);
    EXPECT_EQ(vantor::rmlui::get_ui_scale(), 3.0f);
    // A negative percentage is stored as 0, and the backend then receives 0 whatever the display
    // scale is.
    set_ui_scale_percent(-5);
    EXPECT_EQ(ui_scale_percent(), 0);
    EXPECT_EQ(vantor::rmlui::get_ui_scale(), 0.0f);
}

TEST_F(UiModule, NavCommandOfEvents) {
    Rml::ElementDocument* doc = context()->LoadDocumentFromMemory("<rml><body/></rml>");
    ASSERT_TRUE(doc);
    // Commands 1 and 9 are accepted, while 10, 0 and -1 fall outside the range and give 0. The
    // click carries a valid number, 7, but is refused for its event type.
    const std::pair<std::string, int> cases[] = {{"navcommand", 1}, {"navcommand", 9},  {"navcommand", 10},
                                                 {"navcommand", 0}, {"navcommand", -1}, {"click", 7}};
    const int expected[] = {1, 9, 0, 0, 0, 0};
    for (size_t i = 0; i < std::size(cases); ++i) {
        Rml::Dictionary parameters;
        parameters["command"] = cases[i].second;
        Rml::Event event(doc, Rml::EventId::Invalid, cases[i].first, parameters, true);
        EXPECT_EQ(int(nav_command_of(event)), expected[i]) << i;
    }
    // An event of the right type without the parameter must count as no command.
    Rml::Event missing(doc, Rml::EventId::Invalid, "navcommand", {}, true);
    EXPECT_EQ(nav_command_of(missing), NavNone);
}

TEST_F(UiModule, ElementUtilities) {
    Rml::ElementDocument* doc = context()->LoadDocumentFromMemory("<rml><body><div id='d'/></body></rml>");
    Rml::Element* d = doc->GetElementById("d");
    Rml::Element* span = append_element_with_text(d, "span", "hello");
    ASSERT_TRUE(span);
    EXPECT_EQ(span->GetTagName(), "span");
    Rml::Element* text = span->GetFirstChild();
    set_element_text(span, "bye");
    EXPECT_EQ(span->GetFirstChild(), text); // the one text node is replaced in place
    EXPECT_EQ(static_cast<Rml::ElementText*>(text)->GetText(), "bye");
    // A second child takes away the single-text-node case, so the next call has to clear
    // everything and leave one text node.
    append_element(span, "b");
    set_element_text(span, "two");
    EXPECT_EQ(span->GetNumChildren(true), 1);
    set_element_text(span, "");
    EXPECT_EQ(span->GetNumChildren(true), 0);
    clear_children(d);
    EXPECT_EQ(d->GetNumChildren(true), 0);
    set_display(d, "none");
    EXPECT_FALSE(d->IsVisible());
    // A null parent gives null back. The last two calls return nothing, so for them it is enough
    // that they come back.
    EXPECT_EQ(append_element(nullptr, "x"), nullptr);
    EXPECT_EQ(append_text(nullptr, "x"), nullptr);
    set_element_text(nullptr, "x");
    clear_children(nullptr);
}

std::vector<int> g_sounds;
void record_sound(int id) { g_sounds.push_back(id); }

// Only 9 is recorded: 4 comes before the callback is installed, 0 is not passed on, and 5 comes
// after the callback is removed.
TEST_F(UiModule, SoundHook) {
    g_sounds.clear();
    play_sound(4);
    set_sound_callback(&record_sound);
    play_sound(0);
    play_sound(9);
    set_sound_callback(nullptr);
    play_sound(5);
    EXPECT_EQ(g_sounds, std::vector<int>{9});
}

} // namespace
