// The port's interface shell on lavapipe in a real X11 window: the host starts with the bundled
// fonts, the typing pill and the on-screen touch controls are drawn over real frames, and the
// window's own pixels show the style sheets' colours in the controls' boxes from the layout and
// glyph ink in their label and icon boxes. A screenshot goes to the test output.
#include "shell_window_fixture.h"

#include "port/ui/menu_bar.h"

using namespace orv::test::gx_frame;

namespace {

// Sets the default host documents with a menu bar that, once the host makes it, is kept in `bar`.
void keep_menu_bar(hmts::ui::MenuBar*& bar) {
    hmts::ui::HostDocuments documents = hmts::ui::default_host_documents();
    documents.menu_bar = [&bar] {
        auto made = std::make_unique<hmts::ui::MenuBar>();
        bar = made.get();
        return made;
    };
    hmts::ui::set_host_documents(documents);
}

class ShellWindowTest : public ShellWindowFixture {
protected:
    ShellWindowTest() : ShellWindowFixture("shell-window") {}
};

TEST_F(ShellWindowTest, TouchControlsAndTypingPillShowInTheWindow) {
    if (!start_shell(true)) GTEST_SKIP() << "no Vulkan adapter";
    const orv::test::WindowPixels shown = run_frames("ui_shell_touch_controls.png");
    ASSERT_EQ(shown.width, kWidth);
    Rml::Context* context = vantor::rmlui::get_context();
    const Rml::Vector2i dims = dims_;

    // The host's two overlays: the typing pill's document and the touch controls'.
    Rml::ElementDocument* touch = nullptr;
    Rml::ElementDocument* overlay = nullptr;
    for (int i = 0; i < context->GetNumDocuments(); ++i) {
        Rml::ElementDocument* d = context->GetDocument(i);
        if (d->GetElementById("typing-status")) overlay = d;
        if (d->GetElementById("button-a")) touch = d;
    }
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(touch, nullptr);
    ASSERT_TRUE(touch->IsVisible());

    struct Face {
        const char* id;
        Rgb colour;
    };
    for (const Face& f : {Face{"button-a", {0x2f, 0x9e, 0x5a}}, Face{"button-b", {0xd9, 0x53, 0x4f}},
                          Face{"button-x", {0x4a, 0x7b, 0xd0}}, Face{"button-y", {0xd8, 0xa5, 0x2c}},
                          Face{"trigger-l", {0x2a, 0x31, 0x42}}, Face{"button-menu", {0x2a, 0x31, 0x42}}}) {
        Rml::Element* e = touch->GetElementById(f.id);
        ASSERT_NE(e, nullptr);
        const Rml::Vector2f at = e->GetAbsoluteOffset(Rml::BoxArea::Border);
        // Left of the label, at mid height: inside the round shape, clear of the text.
        const Rgb got = pixel(at.x + e->GetOffsetWidth() * 0.18f, at.y + e->GetOffsetHeight() * 0.5f);
        EXPECT_LE(distance(got, f.colour), 12) << f.id << ": " << to_string(got);
        // The label's box holds glyph ink.
        Rml::Element* label = e->GetChild(0);
        EXPECT_GT(ink(label, f.colour), 4) << f.id << " label";
    }
    if (real_fonts_) {
        Rml::Element* menu_glyph = touch->GetElementById("button-menu")->GetChild(0);
        EXPECT_GT(ink(menu_glyph, {0x2a, 0x31, 0x42}), 20) << "the menu icon";
        Rml::Element* up = touch->GetElementById("dpad-up")->GetChild(0);
        EXPECT_GT(ink(up, {0x2a, 0x31, 0x42}), 10) << "the d-pad arrow";
    } else {
        std::printf("bundled fonts missing from the dependency cache: icon glyphs not checked\n");
    }

    // The typing pill, open and active, centred at the top of the safe area.
    Rml::Element* pill = overlay->GetElementById("typing-status");
    ASSERT_TRUE(pill->HasAttribute("open"));
    ASSERT_TRUE(pill->HasAttribute("active"));
    const Rml::Vector2f pill_at = pill->GetAbsoluteOffset(Rml::BoxArea::Border);
    EXPECT_NEAR(pill_at.x + pill->GetOffsetWidth() * 0.5f, dims.x * 0.5f, 1.0f);
    EXPECT_NEAR(pill_at.y, std::round(20 * context->GetDensityIndependentPixelRatio()), 0.5f);
    const Rgb pill_colour = pixel(pill_at.x + 5, pill_at.y + pill->GetOffsetHeight() * 0.5f);
    EXPECT_LE(distance(pill_colour, {0x1e, 0x24, 0x30}), 12) << to_string(pill_colour);
    EXPECT_GT(ink(overlay->GetElementById("typing-state"), {0x1e, 0x24, 0x30}), 4);
}

TEST_F(ShellWindowTest, EscapeOpensTheMenuBarOverTheGame) {
    hmts::ui::MenuBar* bar = nullptr;
    keep_menu_bar(bar);
    if (!start_shell(false)) GTEST_SKIP() << "no Vulkan adapter";
    ASSERT_NE(bar, nullptr);
    vantor::input::Event escape;
    escape.source = {1, vantor::input::InputSourceKind::Keyboard};
    escape.payload = vantor::input::KeyEvent{41, 0, 0, true, false};
    ASSERT_TRUE(hmts::ui::menu_input_handler(escape));
    const orv::test::WindowPixels shown = run_frames("ui_shell_menu_bar.png");
    ASSERT_EQ(shown.width, kWidth);
    ASSERT_TRUE(bar->visible());

    // The bar's surface from the left edge to the right, beside the entries; each entry's box
    // holds its label's ink.
    const Rgb surface{0x26, 0x2e, 0x3d};
    Rml::Element* popup = bar->popup();
    const Rml::Vector2f at = popup->GetAbsoluteOffset(Rml::BoxArea::Border);
    EXPECT_NEAR(at.y, 0.0f, 0.5f) << "slid in to the top";
    ASSERT_GT(popup->GetOffsetHeight(), 8.0f);
    for (float x : {2.0f, dims_.x * 0.75f}) {
        const Rgb got = pixel(x, at.y + popup->GetOffsetHeight() * 0.5f);
        EXPECT_LE(distance(got, surface), 12) << x << ": " << to_string(got);
    }
    ASSERT_EQ(bar->tab_bar()->tabs().size(), 3u);
    for (const auto& tab : bar->tab_bar()->tabs()) EXPECT_GT(ink(tab.button->element(), surface), 20) << tab.label;
}

// The focus look of theme.rcss's colours: the surface behind the bar, the control colour of an
// entry under the pointer, the highlight of the focused entry and the accent of its ring.
struct FocusLook {
    hmts::InterfaceTheme theme;
    const char* name;
    Rgb surface, control, highlight, accent;
};
const FocusLook kFocusLooks[] = {
    {hmts::InterfaceTheme::day, "day", {0xff, 0xfa, 0xf0}, {0xe6, 0xdc, 0xc8}, {0xff, 0xf1, 0xc2}, {0x5f, 0x9a, 0x35}},
    {hmts::InterfaceTheme::night,
     "night",
     {0x26, 0x2e, 0x3d},
     {0x34, 0x3e, 0x51},
     {0x3d, 0x4a, 0x63},
     {0x8c, 0xc6, 0x65}},
};

// The menu bar by keyboard and pointer, in both looks: F1 opens it on an entry that is lit and
// ringed in the accent colour, Right moves the light and the ring to the next entry, and the
// pointer over the third entry lights that one without a ring while the focus stays. F1 closes
// the bar; it opens again on the entry that had the focus.
TEST_F(ShellWindowTest, TheMenuBarShowsItsFocusedAndHoveredEntries) {
    hmts::ui::MenuBar* bar = nullptr;
    keep_menu_bar(bar);
    if (!start_shell(false, kFocusLooks[0].theme)) GTEST_SKIP() << "no Vulkan adapter";
    ASSERT_NE(bar, nullptr);
    constexpr int kF1 = 58, kRight = 79;
    const auto& tabs = bar->tab_bar()->tabs();
    ASSERT_EQ(tabs.size(), 3u);
    const auto entry = [&](size_t i) { return tabs[i % 3].button->element(); };
    pointer_aside();
    for (const FocusLook& look : kFocusLooks) {
        SCOPED_TRACE(look.name);
        hmts::config::settings().video.theme.set(look.theme, false);
        // Only entry `lit` is lit and ringed; entry `hovered` (-1: none), when not `lit`, shows the
        // control colour.
        const auto shows = [&](size_t lit, int hovered) {
            for (size_t i = 0; i < 3; ++i) {
                const bool focused = i == lit % 3;
                const Rgb face = focused ? look.highlight : int(i) == hovered % 3 ? look.control : look.surface;
                if (distance(ring_of(entry(i)), focused ? look.accent : look.surface) > 12) return false;
                if (distance(face_of(entry(i)), face) > 12) return false;
            }
            return true;
        };
        tap_key(kF1);
        const std::string name = std::string("menu_bar_focus_") + look.name;
        const size_t first = size_t(bar->tab_bar()->focused_index());
        ASSERT_LT(first, 2u) << "the bar opens on the first or the remembered second entry";
        ASSERT_TRUE(frames_until((name + "_opened.png").c_str(), [&] { return shows(first, -1); }))
            << "entry " << first << ": ring " << to_string(ring_of(entry(first))) << ", face "
            << to_string(face_of(entry(first))) << "; entry " << first + 1 << ": ring "
            << to_string(ring_of(entry(first + 1)));
        tap_key(kRight);
        EXPECT_EQ(bar->tab_bar()->focused_index(), int(first + 1));
        EXPECT_TRUE(frames_until((name + "_moved.png").c_str(), [&] { return shows(first + 1, -1); }))
            << "entry " << first << ": ring " << to_string(ring_of(entry(first))) << "; entry " << first + 1
            << ": ring " << to_string(ring_of(entry(first + 1))) << ", face " << to_string(face_of(entry(first + 1)));
        point_at(entry(first + 2));
        EXPECT_TRUE(frames_until((name + "_hovered.png").c_str(), [&] { return shows(first + 1, int(first + 2)); }))
            << "entry " << first + 2 << ": face " << to_string(face_of(entry(first + 2))) << ", ring "
            << to_string(ring_of(entry(first + 2)));
        point_at(2.0f, float(dims_.y) - 2.0f);
        tap_key(kF1);
        EXPECT_TRUE(frames_until((name + "_closed.png").c_str(), [&] { return !bar->visible(); }));
    }
}

} // namespace
