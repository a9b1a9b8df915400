// The interface host: start-up and its permanent documents, Escape and the menu command, the
// game's pause and the neutral pads after a close, the theme hooks, and shutdown.
#include "port_ui_fixture.h"

#include "port/ui/catalog.h"
#include "port/ui/editor_bridge.h"
#include "port/ui/game_flags.h"
#include "port/ui/host.h"
#include "port/ui/notice.h"
#include "port/ui/overlay.h"
#include "port/ui/touch_controls.h"
#include "support/keyboard_bindings.h"
#include "support/log_capture.h"

#include "console/input/router.h"
#include "console/pad/pad.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"

#include <filesystem>

namespace {

using namespace hmts::ui;
using orv::test::LogCapture;
namespace vi = vantor::input;

// Stands in for the menu bar: hidden on the stack, toggled by the menu command.
class MenuProbe : public nimbrel::ui::Document {
public:
    MenuProbe() : Document("<rml><body><p>menu</p></body></rml>", false, 2) {}
};

struct ThemeCalls {
    Rml::Context* bound = nullptr;
    int binds = 0, unbinds = 0, ticks = 0;
} g_theme;

vi::Event key(std::int32_t scancode, bool down, bool repeat = false) {
    vi::Event e;
    e.source = {1, vi::InputSourceKind::Keyboard};
    e.payload = vi::KeyEvent{scancode, 0, 0, down, repeat};
    return e;
}
vi::Event pad_button(bool down) {
    vi::Event e;
    e.source = {7, vi::InputSourceKind::Gamepad};
    e.payload = vi::GamepadButtonEvent{0, down};
    return e;
}

class Host : public orv_test::PortUiTest {
protected:
    void SetUp() override {
        PortUiTest::SetUp();
        g_theme = {};
        set_host_theme_calls({[](Rml::Context* c) {
                                  g_theme.bound = c;
                                  ++g_theme.binds;
                              },
                              [] { ++g_theme.unbinds; }, [] { ++g_theme.ticks; }});
        HostDocuments documents = default_host_documents();
        documents.menu_bar = [this] {
            auto menu = std::make_unique<MenuProbe>();
            menu_ = menu.get();
            return menu;
        };
        set_host_documents(documents);
        set_tovarin_flag(&tovarin_);
        gameplay_paused = 0;
        pad_release_pending = 0;
    }
    void TearDown() override {
        shutdown_host();
        set_host_theme_calls({});
        set_host_documents(default_host_documents());
        set_tovarin_flag(nullptr);
        PortUiTest::TearDown();
    }
    MenuProbe* menu_ = nullptr;
    std::int32_t tovarin_ = 0;
};

TEST_F(Host, StartUpPushesThePermanentDocumentsOnce) {
    LogCapture log;
    EXPECT_FALSE(host_active());
    ASSERT_TRUE(init_host());
    EXPECT_TRUE(host_active());
    EXPECT_TRUE(log.contains("Loaded bundled Hollowmere UI fonts"));
    EXPECT_EQ(g_theme.binds, 1);
    EXPECT_EQ(g_theme.bound, context());
    EXPECT_EQ(nimbrel::ui::stack_size(), 1u);
    EXPECT_EQ(nimbrel::ui::overlay_size(), 2u);
    EXPECT_EQ(nimbrel::ui::top_document(), menu_);
    EXPECT_FALSE(menu_->visible());
    EXPECT_FALSE(nimbrel::ui::any_document_visible());
    // The English catalogue is loaded.
    EXPECT_EQ(translate("common.on"), "On");

    EXPECT_TRUE(init_host());
    EXPECT_EQ(g_theme.binds, 1);
    EXPECT_EQ(nimbrel::ui::stack_size(), 1u);
    EXPECT_EQ(nimbrel::ui::overlay_size(), 2u);

    update_host();
    EXPECT_EQ(g_theme.ticks, 1);
    shutdown_host();
    EXPECT_FALSE(host_active());
    EXPECT_EQ(g_theme.unbinds, 1);
    EXPECT_EQ(nimbrel::ui::stack_size() + nimbrel::ui::overlay_size(), 0u);
    EXPECT_EQ(translate("common.on"), "common.on");
}

TEST_F(Host, EscapeOpensTheHiddenMenuOnceAndPausesTheGame) {
    ASSERT_TRUE(init_host());
    LogCapture log;
    EXPECT_FALSE(menu_input_handler(key(41, true, true))) << "a held Escape";
    EXPECT_FALSE(menu_input_handler(key(40, true))) << "another key";
    EXPECT_FALSE(menu_input_handler(key(41, false))) << "a release";
    EXPECT_FALSE(menu_->visible());

    EXPECT_TRUE(menu_input_handler(key(41, true)));
    EXPECT_TRUE(menu_->visible());
    update_host();
    EXPECT_EQ(gameplay_paused, 1);
    EXPECT_TRUE(log.contains("Host menu opened; gameplay paused"));
    // The framework's navigation handles Escape inside documents.
    EXPECT_FALSE(menu_input_handler(key(41, true)));
    EXPECT_TRUE(menu_->visible());

    // Closed with a pad button: neutral pads until every pad is released.
    EXPECT_FALSE(menu_input_handler(pad_button(true)));
    EXPECT_TRUE(last_menu_input_from_gamepad());
    menu_->hide(false);
    update_host();
    EXPECT_EQ(gameplay_paused, 0);
    EXPECT_EQ(pad_release_pending, 1);
    EXPECT_TRUE(log.contains("Host menu closed; gameplay resumed"));
    // A key resets the source, and Escape opens the menu again.
    EXPECT_TRUE(menu_input_handler(key(41, true)));
    EXPECT_FALSE(last_menu_input_from_gamepad());
    EXPECT_TRUE(menu_->visible());
}

// A key of the keyboard going down or up, as the window posts it.
void press(std::int32_t scancode, bool down) {
    vi::Event e;
    e.source = vi::keyboard_source();
    e.payload = vi::KeyEvent{scancode, 0, 0, down, false};
    vi::post_event(e);
}

// The keyboard playing the first port, E the R button and Return START: while the game's text
// entry types, a name's last letter still held as Return goes down opens no menu; with typing off
// the same keys make the pad's menu gesture.
std::int32_t g_typing_state = 0;
TEST_F(Host, KeysTypingANameMakeNoMenuGesture) {
    set_editor_bridge({[] { return true; }, [] { return g_typing_state; }, nullptr});
    ASSERT_TRUE(init_host());
    constexpr std::int32_t kE = 8, kReturn = 40;
    vantor::pad::pad_action_ids();
    vantor::pad::pad_set_port_bindings(
        0, orv::test::keyboard_bindings({{kE, "vantor.pad.r"}, {kReturn, "vantor.pad.start"}}));
    update_host();
    for (const std::int32_t typing : {std::int32_t(vi::TextActive), 0}) {
        SCOPED_TRACE(typing);
        g_typing_state = typing;
        press(kE, true);
        press(kReturn, true);
        press(kReturn, false);
        press(kE, false);
        EXPECT_EQ(menu_->visible(), typing == 0);
        if (menu_->visible()) menu_->hide(false);
        update_host();
    }
    vantor::pad::pad_set_port_bindings(0, {});
    set_editor_bridge({});
}

// A notice over the game, with the keyboard playing the first port (Space the A button, Return
// START): its OK button has the focus, so Return closes it as Space does, and play goes on.
TEST_F(Host, ANoticeIsClosedByReturnOrSpace) {
    ASSERT_TRUE(init_host());
    constexpr std::int32_t kSpace = 44, kReturn = 40;
    vantor::pad::pad_action_ids();
    vantor::pad::pad_set_port_bindings(
        0, orv::test::keyboard_bindings({{kSpace, "vantor.pad.a"}, {kReturn, "vantor.pad.start"}}));
    update_host();
    for (const std::int32_t scancode : {kReturn, kSpace}) {
        SCOPED_TRACE(scancode);
        show_notice("Town Save Cannot Be Loaded", "Your town's save is kept as it is.");
        update_host();
        frame();
        ASSERT_TRUE(nimbrel::ui::any_document_visible());
        EXPECT_EQ(gameplay_paused, 1);
        press(scancode, true);
        press(scancode, false);
        for (int i = 0; i < 3; ++i) {
            update_host();
            frame();
        }
        EXPECT_FALSE(nimbrel::ui::any_document_visible());
        EXPECT_EQ(gameplay_paused, 0);
    }
    vantor::pad::pad_set_port_bindings(0, {});
}

TEST_F(Host, WhileTheEightBitGameRunsShownDocumentsDoNotPause) {
    ASSERT_TRUE(init_host());
    tovarin_ = 1;
    LogCapture log;
    EXPECT_TRUE(menu_input_handler(key(41, true)));
    EXPECT_TRUE(menu_->visible());
    update_host();
    EXPECT_EQ(gameplay_paused, 0);
    EXPECT_FALSE(log.contains("Host menu"));
    menu_->hide(false);
    update_host();
    EXPECT_EQ(pad_release_pending, 0);
}

TEST_F(Host, PauseFollowsTheStackWithinTheEventOrFrame) {
    ASSERT_TRUE(init_host());
    menu_->show();
    SDL_Event event{};
    event.type = SDL_EVENT_WINDOW_MOVED;
    handle_event(&event);
    EXPECT_EQ(gameplay_paused, 1);
    menu_->hide(false);
    handle_event(&event);
    EXPECT_EQ(gameplay_paused, 0);
    EXPECT_EQ(pad_release_pending, 1);
}

TEST_F(Host, CallsBeforeStartUpOrAfterShutdownDoNothing) {
    // A shown document, updates and events: no pause and no theme while the host is off.
    auto expect_off = [] {
        nimbrel::ui::push_document(std::make_unique<MenuProbe>(), true, false);
        SDL_Event event{};
        event.type = SDL_EVENT_WINDOW_MOVED;
        update_host();
        handle_event(&event);
        EXPECT_EQ(gameplay_paused, 0);
        EXPECT_EQ(g_theme.ticks, 0);
        nimbrel::ui::destroy_documents();
    };
    expect_off();
    ASSERT_TRUE(init_host());
    shutdown_host();
    expect_off();
    // A second start repeats the whole start-up.
    ASSERT_TRUE(init_host());
    EXPECT_EQ(g_theme.binds, 2);
    EXPECT_EQ(nimbrel::ui::stack_size(), 1u);
}

TEST_F(Host, StartUpRefusals) {
    // A missing face: every face is tried, the error is logged and start-up ends.
    std::filesystem::remove(dir_ / "res/fonts/OpenSans-Bold.ttf");
    std::string why;
    {
        LogCapture log;
        EXPECT_FALSE(init_host(&why));
        EXPECT_TRUE(log.contains("Could not load the bundled Hollowmere UI fonts"));
        EXPECT_EQ(why, "the bundled interface fonts could not be loaded");
        EXPECT_FALSE(host_active());
        EXPECT_EQ(g_theme.binds, 0);
    }
    // The interface backend down: refused without a word, the cause given to the caller.
    vantor::rmlui::shutdown();
    LogCapture log;
    EXPECT_FALSE(init_host(&why));
    EXPECT_TRUE(log.records().empty());
    EXPECT_EQ(why.rfind("the interface engine is not running", 0), 0u) << why;
    vantor::rmlui::initialize(orv_test::g_world.window);
}

TEST_F(Host, DisplayScaleChangesArePickedUpByTheUpdate) {
    nimbrel::ui::set_ui_scale_percent(100);
    ASSERT_TRUE(init_host());
    update_host();
    EXPECT_FLOAT_EQ(vantor::rmlui::get_ui_scale(), 1.0f);
    // No window event: the next update sees the new scale.
    orv_test::g_world.window.scale = 2.0f;
    update_host();
    EXPECT_FLOAT_EQ(vantor::rmlui::get_ui_scale(), 2.0f);
    nimbrel::ui::set_ui_scale_percent(0);
}

} // namespace
