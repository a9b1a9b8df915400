// The settings and controls windows on lavapipe in a real X11 window, each opened from the menu
// bar: the focused row and the detail pane show the theme's colours in the window's own pixels,
// in the night look unless a test picks the day look, and screenshots go to the test output.
#include "shell_window_fixture.h"

#include "framework/ui/button.h"
#include "framework/ui/context_menu.h"
#include "framework/ui/dropdown_button.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/pane.h"
#include "framework/ui/select_button.h"
#include "port/config/settings.h"
#include "port/prelaunch/prelaunch_screen.h"
#include "port/ui/host.h"
#include "port/ui/menu_bar.h"
#include "port/ui_theme/theme.h"
#include "port/windows/controls_window.h"
#include "port/windows/port_windows.h"
#include "port/windows/settings_window.h"

using namespace orv::test::gx_frame;

namespace {

class WindowsWindowTest : public ShellWindowFixture {
protected:
    WindowsWindowTest() : ShellWindowFixture("windows-window") {}
    void SetUp() override {
        ShellWindowFixture::SetUp();
        if (IsSkipped()) return;
        hmts::ui::install_port_windows();
        hmts::ui::HostDocuments documents = hmts::ui::default_host_documents();
        documents.menu_bar = [this] {
            auto made = std::make_unique<hmts::ui::MenuBar>();
            bar_ = made.get();
            return made;
        };
        hmts::ui::set_host_documents(documents);
    }
    void TearDown() override {
        hmts::ui::set_port_windows({});
        ShellWindowFixture::TearDown();
    }
    // Opens the menu bar with Escape and activates its entry `i`; the new top document.
    nimbrel::ui::Document* open_from_menu(int i) {
        vantor::input::Event escape;
        escape.source = {1, vantor::input::InputSourceKind::Keyboard};
        escape.payload = vantor::input::KeyEvent{41, 0, 0, true, false};
        if (!bar_->visible()) EXPECT_TRUE(hmts::ui::menu_input_handler(escape));
        run_frames("windows_menu_bar.png");
        bar_->tab_bar()->tabs()[size_t(i)].button->element()->DispatchEvent(Rml::EventId::Click,
                                                                            {{"button", Rml::Variant(0)}});
        hmts::ui::update_host();
        return nimbrel::ui::top_document();
    }
    // The colour inside the element's box just right of its left edge, at mid height.
    Rgb inside(Rml::Element* e, float dx = 3.0f) {
        const Rml::Vector2f at = e->GetAbsoluteOffset(Rml::BoxArea::Border);
        return pixel(at.x + dx, at.y + e->GetOffsetHeight() * 0.5f);
    }
    // The colour near the bottom of a pane, below its rows.
    Rgb pane_floor(Rml::Element* pane) {
        const Rml::Vector2f at = pane->GetAbsoluteOffset(Rml::BoxArea::Border);
        return pixel(at.x + pane->GetOffsetWidth() * 0.5f, at.y + pane->GetOffsetHeight() - 12.0f);
    }
    hmts::ui::MenuBar* bar_ = nullptr;
};

// The night look (theme.rcss): the surface, the raised surface, the strong control colour and the
// selected colour.
const Rgb kControlPane{0x26, 0x2e, 0x3d}, kDetailPane{0x2f, 0x38, 0x4a}, kFocused{0x4a, 0x57, 0x70},
    kSelected{0x3f, 0x5a, 0x37};

TEST_F(WindowsWindowTest, SettingsWindowFromTheMenuBar) {
    if (!start_shell(false)) GTEST_SKIP() << "no Vulkan adapter";
    auto* window = dynamic_cast<hmts::ui::SettingsWindow*>(open_from_menu(0));
    ASSERT_NE(window, nullptr) << "the menu's settings entry opens the real window";
    ASSERT_EQ(window->pages().size(), 2u);
    auto& controls = *window->pages()[0];
    auto* row = dynamic_cast<nimbrel::ui::SelectButton*>(controls.children().at(0).get());
    ASSERT_NE(row, nullptr);
    row->element()->Focus();
    run_frames("settings_window.png");
    Rml::Element* detail = window->pages()[1]->element();
    ASSERT_GT(detail->GetNumChildren(), 0) << "the focused row fills the detail pane";
    EXPECT_LE(distance(inside(row->element()), kFocused), 12) << to_string(inside(row->element()));
    EXPECT_LE(distance(pane_floor(controls.element()), kControlPane), 12) << to_string(pane_floor(controls.element()));
    EXPECT_LE(distance(pane_floor(detail), kDetailPane), 12) << to_string(pane_floor(detail));
    EXPECT_GT(ink(row->key_element(), kFocused), 20) << "the row's label";
}

// The video page's dropdown row ends in the icon font's chevron, not in the replacement glyph the
// body font draws for that code point: the chevron is wider than tall, like the same code point
// drawn in the icon font, where the body font's replacement glyph is taller than wide.
TEST_F(WindowsWindowTest, TheDropdownIndicatorIsTheIconFontsChevron) {
    if (!start_shell(false)) GTEST_SKIP() << "no Vulkan adapter";
    if (!real_fonts_) GTEST_SKIP() << "the icon font is not in the dependency cache";
    auto* window = dynamic_cast<hmts::ui::SettingsWindow*>(open_from_menu(0));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->select_tab(1));
    hmts::ui::update_host();
    Rml::Element* indicator = nullptr;
    for (const auto& child : window->pages()[0]->children())
        if (dynamic_cast<nimbrel::ui::DropdownButton*>(child.get()))
            indicator = child->element()->QuerySelector("dropdown-indicator");
    ASSERT_NE(indicator, nullptr) << "the video page has a dropdown row";
    // Two references in the detail pane, at the indicator's size: the chevron in the icon font
    // and the same code point in the body font.
    Rml::Element* detail = window->pages()[1]->element();
    const std::string size = std::to_string(int(indicator->GetComputedValues().font_size())) + "px";
    const std::string glyph = indicator->GetInnerRML();
    for (const char* family : {"Material Symbols Rounded", "HMTS Body"}) {
        Rml::Element* reference = nimbrel::ui::append_element(detail, "div");
        reference->SetProperty("font-family", std::string("\"") + family + "\"");
        reference->SetProperty("font-size", size);
        reference->SetProperty("display", "inline-block");
        reference->SetInnerRML(glyph);
    }
    run_frames("settings_video_dropdown.png");
    // Width and height of the pixels in the element's box that differ from its background.
    const auto ink_size = [&](Rml::Element* e, const Rgb& background) {
        const Rml::Vector2f at = e->GetAbsoluteOffset(Rml::BoxArea::Border);
        float x0 = 1e9f, y0 = 1e9f, x1 = -1, y1 = -1;
        for (float y = at.y; y < at.y + e->GetOffsetHeight(); y += 1)
            for (float x = at.x; x < at.x + e->GetOffsetWidth(); x += 1)
                if (distance(pixel(x, y), background) > 60)
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        return std::pair<float, float>{x1 - x0 + 1, y1 - y0 + 1};
    };
    const auto [shown_w, shown_h] = ink_size(indicator, inside(indicator->GetParentNode()));
    const auto [icon_w, icon_h] = ink_size(detail->GetChild(detail->GetNumChildren() - 2), kDetailPane);
    const auto [body_w, body_h] = ink_size(detail->GetChild(detail->GetNumChildren() - 1), kDetailPane);
    EXPECT_GT(icon_w, icon_h) << "the icon font's chevron is wider than tall";
    EXPECT_GT(body_h, body_w) << "the body font's replacement glyph is taller than wide";
    EXPECT_GT(shown_w, shown_h) << "the indicator is the chevron: " << shown_w << " x " << shown_h;
    EXPECT_NEAR(shown_w, icon_w, 2.0f);
}

// The theme row's list opens under its row, 8 density-independent pixels below it and centred on
// it, as a panel of its own: the theme's surface colour inside the list, its text on it, and the
// detail pane's colour right beside it.
TEST_F(WindowsWindowTest, TheThemeListOpensUnderItsRowAsAPanel) {
    if (!start_shell(false)) GTEST_SKIP() << "no Vulkan adapter";
    auto* window = dynamic_cast<hmts::ui::SettingsWindow*>(open_from_menu(0));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->select_tab(1));
    hmts::ui::update_host();
    nimbrel::ui::DropdownButton* theme = nullptr;
    for (const auto& child : window->pages()[0]->children())
        if (auto* dropdown = dynamic_cast<nimbrel::ui::DropdownButton*>(child.get())) theme = dropdown;
    ASSERT_NE(theme, nullptr) << "the video page's theme row";
    theme->element()->Focus();
    run_frames("settings_video_page.png"); // the row is laid out, as the player sees it
    ASSERT_TRUE(theme->handle_nav(nimbrel::ui::NavActivate));
    ASSERT_NE(theme->menu(), nullptr) << "activating the row opens its list";
    run_frames("settings_theme_list.png");
    Rml::Element* list = theme->menu()->popover_element();
    ASSERT_NE(list, nullptr);
    Rml::Element* row = theme->element();
    const Rml::Vector2f row_at = row->GetAbsoluteOffset(Rml::BoxArea::Border);
    const Rml::Vector2f row_size = row->GetBox().GetSize(Rml::BoxArea::Border);
    const Rml::Vector2f at = list->GetAbsoluteOffset(Rml::BoxArea::Border);
    const Rml::Vector2f size = list->GetBox().GetSize(Rml::BoxArea::Border);
    const float dp = vantor::rmlui::get_context()->GetDensityIndependentPixelRatio();
    ASSERT_GT(size.y, 3 * 16.0f * dp) << "three entries in the list";
    // Below the row (the window is tall enough), centred on it.
    EXPECT_NEAR(at.y, row_at.y + row_size.y + 8.0f * dp, 1.0f);
    EXPECT_NEAR(at.x + size.x * 0.5f, row_at.x + row_size.x * 0.5f, 1.0f);
    // Its own panel: the day or night surface colour inside its padding, letters on it.
    const Rgb kNightSurface{0x26, 0x2e, 0x3d}, kDaySurface{0xff, 0xfa, 0xf0};
    const Rgb inside_list = pixel(at.x + 3.0f, at.y + size.y * 0.5f);
    EXPECT_LE(std::min(distance(inside_list, kNightSurface), distance(inside_list, kDaySurface)), 12)
        << to_string(inside_list);
    EXPECT_GT(ink(list, inside_list), 40) << "the entries' labels";
    // Right of the list, at the same height, the page shows through.
    const Rgb beside = pixel(at.x + size.x + 6.0f * dp, at.y + size.y * 0.5f);
    EXPECT_GT(distance(beside, inside_list), 6) << to_string(beside);
}

// The settings window takes the look chosen in the settings, and a change shows at once, with the
// window open: its background, its tab bar and its detail pane in the colours theme.rcss gives
// the look (background, surface and raised surface).
TEST_F(WindowsWindowTest, TheSettingsWindowShowsTheChosenLook) {
    struct Look {
        hmts::InterfaceTheme theme;
        const char* screenshot;
        Rgb background, surface, raised;
    };
    const Look looks[] = {
        {hmts::InterfaceTheme::day,
         "settings_window_day.png",
         {0xf4, 0xef, 0xe4},
         {0xff, 0xfa, 0xf0},
         {0xff, 0xff, 0xff}},
        {hmts::InterfaceTheme::night,
         "settings_window_night.png",
         {0x1d, 0x23, 0x30},
         {0x26, 0x2e, 0x3d},
         {0x2f, 0x38, 0x4a}},
        {hmts::InterfaceTheme::day,
         "settings_window_day_again.png",
         {0xf4, 0xef, 0xe4},
         {0xff, 0xfa, 0xf0},
         {0xff, 0xff, 0xff}},
    };
    if (!start_shell(false, looks[0].theme)) GTEST_SKIP() << "no Vulkan adapter";
    auto* window = dynamic_cast<hmts::ui::SettingsWindow*>(open_from_menu(0));
    ASSERT_NE(window, nullptr);
    for (const Look& look : looks) {
        hmts::config::settings().video.theme.set(look.theme, false);
        run_frames(look.screenshot);
        SCOPED_TRACE(look.screenshot);
        // The window's own background: in the content's padding, left of the first pane.
        Rml::Element* content = window->content();
        ASSERT_NE(content, nullptr);
        const Rml::Vector2f at = content->GetAbsoluteOffset(Rml::BoxArea::Border);
        const Rgb background = pixel(at.x + 4.0f, at.y + content->GetOffsetHeight() * 0.5f);
        EXPECT_LE(distance(background, look.background), 8) << to_string(background);
        // The tab bar's surface right of its last tab, and the detail pane below its text.
        Rml::Element* bar = window->tab_bar()->element();
        const Rml::Vector2f bar_at = bar->GetAbsoluteOffset(Rml::BoxArea::Border);
        const Rgb tab_bar = pixel(bar_at.x + bar->GetOffsetWidth() * 0.6f, bar_at.y + bar->GetOffsetHeight() * 0.5f);
        EXPECT_LE(distance(tab_bar, look.surface), 8) << to_string(tab_bar);
        const Rgb detail = pane_floor(window->pages()[1]->element());
        EXPECT_LE(distance(detail, look.raised), 8) << to_string(detail);
    }
}

TEST_F(WindowsWindowTest, ControlsWindowFromTheMenuBar) {
    if (!start_shell(false)) GTEST_SKIP() << "no Vulkan adapter";
    auto* window = dynamic_cast<hmts::ui::ControllerConfigWindow*>(open_from_menu(1));
    ASSERT_NE(window, nullptr) << "the menu's controls entry opens the real window";
    ASSERT_EQ(window->pages().size(), 2u);
    auto& devices = *window->pages()[0];
    // The automatic row is the current choice (no controller, automatic assignment on).
    std::vector<nimbrel::ui::ControlledButton*> rows;
    for (const auto& child : devices.children())
        if (auto* b = dynamic_cast<nimbrel::ui::ControlledButton*>(child.get())) rows.push_back(b);
    ASSERT_FALSE(rows.empty());
    run_frames("controls_window.png");
    EXPECT_LE(distance(inside(rows[0]->element()), kSelected), 12) << to_string(inside(rows[0]->element()));
    Rml::Element* options = window->pages()[1]->element();
    EXPECT_LE(distance(pane_floor(options), kDetailPane), 12) << to_string(pane_floor(options));
    EXPECT_GT(ink(rows[0]->element(), kSelected), 20) << "the row's label";

    // The keyboard's binding page: the focused group button in the left pane.
    if (window->tab_bar()->tabs().size() < 3) GTEST_SKIP() << "no keyboard on this display";
    ASSERT_TRUE(window->select_tab(2));
    hmts::ui::update_host();
    auto& groups = *window->pages()[0];
    groups.children().at(0)->element()->Focus();
    run_frames("controls_window_keyboard.png");
    EXPECT_LE(distance(inside(groups.children()[0]->element()), kFocused), 12)
        << to_string(inside(groups.children()[0]->element()));
    EXPECT_LE(distance(pane_floor(window->pages()[1]->element()), kDetailPane), 12);
}

// The focus look of theme.rcss's colours: a pane's surface, a row's control colour, the strong
// control colour of a row under the pointer or with the focus, and the accent of the focus ring.
struct FocusLook {
    hmts::InterfaceTheme theme;
    const char* name;
    Rgb surface, control, strong, accent;
};
const FocusLook kFocusLooks[] = {
    {hmts::InterfaceTheme::day, "day", {0xff, 0xfa, 0xf0}, {0xe6, 0xdc, 0xc8}, {0xcd, 0xbf, 0xa6}, {0x5f, 0x9a, 0x35}},
    {hmts::InterfaceTheme::night,
     "night",
     {0x26, 0x2e, 0x3d},
     {0x34, 0x3e, 0x51},
     {0x4a, 0x57, 0x70},
     {0x8c, 0xc6, 0x65}},
};
constexpr int kDownKey = 81, kRightKey = 79;

// The settings window by keyboard and pointer, in both looks: Down brings the focus from the tab
// bar to the first row and Down again to the second, each time lit and ringed in the accent
// colour; the pointer over the third row lights it without a ring while the focus stays.
TEST_F(WindowsWindowTest, TheSettingsRowsShowTheirFocusAndHover) {
    if (!start_shell(false, kFocusLooks[0].theme)) GTEST_SKIP() << "no Vulkan adapter";
    pointer_aside();
    auto* window = dynamic_cast<hmts::ui::SettingsWindow*>(open_from_menu(0));
    ASSERT_NE(window, nullptr);
    pointer_aside();
    std::vector<Rml::Element*> rows;
    for (const auto& child : window->pages()[0]->children()) {
        const std::string tag = child->element()->GetTagName();
        if (tag == "select-button" || tag == "button") rows.push_back(child->element());
    }
    ASSERT_GE(rows.size(), 3u) << "the general page's rows";
    Rml::Context* context = vantor::rmlui::get_context();
    for (const FocusLook& look : kFocusLooks) {
        SCOPED_TRACE(look.name);
        hmts::config::settings().video.theme.set(look.theme, false);
        ASSERT_TRUE(window->tab_bar()->focus()) << "the focus starts on the tab bar";
        // Row `lit` (-1: none) is lit and ringed; row `hovered` (-1: none) is lit without a ring.
        const auto shows = [&](int lit, int hovered) {
            for (int i = 0; i < 3; ++i) {
                const Rgb face = i == lit || i == hovered ? look.strong : look.control;
                if (distance(ring_of(rows[size_t(i)]), i == lit ? look.accent : look.surface) > 12) return false;
                if (distance(face_of(rows[size_t(i)]), face) > 12) return false;
            }
            return true;
        };
        const auto describe = [&] {
            std::string text;
            for (int i = 0; i < 3; ++i)
                text += "row " + std::to_string(i) + ": ring " + to_string(ring_of(rows[size_t(i)])) + ", face " +
                        to_string(face_of(rows[size_t(i)])) + "; ";
            return text;
        };
        const std::string name = std::string("settings_rows_focus_") + look.name;
        EXPECT_TRUE(frames_until((name + "_tabs.png").c_str(), [&] { return shows(-1, -1); })) << describe();
        tap_key(kDownKey);
        EXPECT_EQ(context->GetFocusElement(), rows[0]);
        EXPECT_TRUE(frames_until((name + "_first.png").c_str(), [&] { return shows(0, -1); })) << describe();
        tap_key(kDownKey);
        EXPECT_EQ(context->GetFocusElement(), rows[1]);
        EXPECT_TRUE(frames_until((name + "_second.png").c_str(), [&] { return shows(1, -1); })) << describe();
        point_at(rows[2]);
        EXPECT_TRUE(frames_until((name + "_hovered.png").c_str(), [&] { return shows(1, 2); })) << describe();
        pointer_aside();
    }
}

// The pre-launch screen's buttons by keyboard and pointer, in both looks: the screen opens with
// its first button focused (lit in the focus colour and ringed in the accent colour), Right moves
// both to the second, and the pointer over the fourth lights that one in the strong control
// colour without a ring.
TEST_F(WindowsWindowTest, ThePrelaunchButtonsShowTheirFocusAndHover) {
    if (!start_shell(false, kFocusLooks[0].theme)) GTEST_SKIP() << "no Vulkan adapter";
    hmts::config::settings().backend.checkForUpdates.set(false, true);
    pointer_aside();
    auto* screen = static_cast<hmts::ui::Prelaunch*>(
        nimbrel::ui::push_document(std::make_unique<hmts::ui::Prelaunch>(), true, false));
    ASSERT_EQ(screen->buttons().size(), 4u);
    std::vector<Rml::Element*> buttons;
    for (const auto& b : screen->buttons()) buttons.push_back(b->element());
    const Rgb kFocusFace{0xf2, 0xc1, 0x4e};
    for (const FocusLook& look : kFocusLooks) {
        SCOPED_TRACE(look.name);
        hmts::config::settings().video.theme.set(look.theme, false);
        ASSERT_TRUE(screen->buttons()[0]->focus());
        // Button `lit` is lit and ringed; button `hovered` (-1: none) is lit without a ring; the
        // others show the control colour with the screen's background beside them.
        const auto shows = [&](int lit, int hovered) {
            for (int i = 0; i < 4; ++i) {
                const Rgb face = i == lit ? kFocusFace : i == hovered ? look.strong : look.control;
                if (distance(face_of(buttons[size_t(i)]), face) > 12) return false;
                const int ring = distance(ring_of(buttons[size_t(i)]), look.accent);
                if (i == lit ? ring > 12 : ring < 40) return false;
            }
            return true;
        };
        const auto describe = [&] {
            std::string text;
            for (int i = 0; i < 4; ++i)
                text += "button " + std::to_string(i) + ": ring " + to_string(ring_of(buttons[size_t(i)])) + ", face " +
                        to_string(face_of(buttons[size_t(i)])) + "; ";
            return text;
        };
        const std::string name = std::string("prelaunch_focus_") + look.name;
        EXPECT_TRUE(frames_until((name + "_first.png").c_str(), [&] { return shows(0, -1); })) << describe();
        tap_key(kRightKey);
        EXPECT_TRUE(frames_until((name + "_second.png").c_str(), [&] { return shows(1, -1); })) << describe();
        point_at(buttons[3]);
        EXPECT_TRUE(frames_until((name + "_hovered.png").c_str(), [&] { return shows(1, 3); })) << describe();
        pointer_aside();
    }
}

} // namespace
