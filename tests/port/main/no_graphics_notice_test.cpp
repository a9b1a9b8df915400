// The no-graphics notice's text cut into lines, into a new list and into a kept one, and its key
// through the input router.
#include <gtest/gtest.h>

#include "console/config/layer_config.h"
#include "console/input/router.h"
#include "console/pad/input_file.h"
#include "console/pad/pad.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"
#include "console/pad/store.h"
#include "framework/common/file_text.h"
#include "port/config/settings.h"
#include "port/core/globals.h"
#include "port/core/services.h"
#include "port/main/no_graphics_notice.h"
#include "support/test_paths.h"

#include <SDL3/SDL_keyboard.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using hmts::video::wrap_notice;

TEST(NoGraphicsNotice, LinesBreakAtSpacesOrAtTheColumn) {
    struct Case {
        const char* text;
        std::size_t columns;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"The quick brown fox", 10, {"The quick", "brown fox"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"a b", 0, {"a", "b"}}, // no columns: one each
        {"word spaced", 6, {"word", "spaced"}},
        {"", 5, {}},
    };
    std::vector<std::string> kept = {"left", "from", "before", "here"};
    for (const Case& c : cases) {
        EXPECT_EQ(wrap_notice(c.text, c.columns), c.lines) << c.text;
        wrap_notice(c.text, c.columns, kept);
        EXPECT_EQ(kept, c.lines) << c.text;
    }
}

TEST(NoGraphicsNotice, AKeptListReusesItsLines) {
    std::vector<std::string> lines;
    wrap_notice("a first line longer than a short string", 60, lines);
    ASSERT_EQ(lines.size(), 1u);
    const char* storage = lines[0].data();
    wrap_notice("short, then more", 6, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"short,", "then", "more"}));
    EXPECT_EQ(lines[0].data(), storage);
}

// Enter on the notice of a Null renderer that the settings asked for goes to the notice alone: it
// puts the setting back, and neither its press nor its release reaches the pads below it (nor the
// menus); other keys still do. Without the notice Enter is the pad's START.
TEST(NoGraphicsNotice, EnterGoesToTheNoticeAloneThroughTheInputRouter) {
    namespace pad = vantor::pad;
    orv::test::TempDir dir{"notice_keys"};
    vantor::input::reset_router();
    pad::detail::reset_store_for_testing();
    pad::detail::reset_pad_for_testing();
    ASSERT_TRUE(pad::pad_load_profiles(dir.path()));
    PADInit();
    std::vector<pad::Binding> bindings;
    for (const auto& [scancode, button] :
         {std::pair{SDL_SCANCODE_RETURN, 5}, {SDL_SCANCODE_KP_ENTER, 5}, {SDL_SCANCODE_SPACE, 0}}) {
        pad::Binding b;
        b.input.control = vantor::binding::KeyInput{scancode};
        b.action = pad::pad_action_ids().button(static_cast<std::size_t>(button));
        bindings.push_back(b);
    }
    pad::pad_set_port_bindings(0, bindings);
    auto key = [](SDL_Scancode scancode, SDL_Keycode keycode, bool down) {
        vantor::input::Event e;
        e.source = vantor::input::keyboard_source();
        e.payload = vantor::input::KeyEvent{scancode, keycode, 0, down, false};
        vantor::input::post_event(e);
    };
    auto buttons = [] {
        PADStatusRecord status[4]{};
        PADRead(status);
        return status[0].buttons;
    };
    constexpr std::uint16_t kStart = 0x1000, kA = 0x0100;
    hmts::Services services = hmts::services(); // the settings' observers call these
    services.audio_set_master_volume = [](int) {};
    hmts::install_services(std::move(services));

    // A Null backend that no setting asked for: the notice only tells, Enter is START.
    hmts::config::load_settings(dir.path(), {});
    vantor::layer_config().graphicsBackend = VANTOR_BACKEND_NULL;
    hmts::video::draw_no_graphics_notice("no adapter");
    key(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
    EXPECT_EQ(buttons(), kStart);
    key(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
    EXPECT_EQ(buttons(), 0);

    // The settings ask for the Null renderer: the notice offers the way back with Enter.
    std::ofstream(dir / "config.json", std::ios::trunc) << R"({"$version": 2, "video.renderer": "null"})";
    hmts::config::load_settings(dir.path(), {});
    ASSERT_EQ(hmts::config::settings().video.renderer.get(), VANTOR_BACKEND_NULL);
    hmts::video::draw_no_graphics_notice("null renderer");
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        std::uint16_t held, after; // the pad's buttons while the key is down and once it is up
    };
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 0},     // puts the setting back
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 0},     // the notice, now saying so, keeps the key
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, 0}, // the keypad's Enter alike
        {SDL_SCANCODE_SPACE, SDLK_SPACE, kA, 0},      // not the notice's key: the pad's
    };
    for (const Case& c : cases) {
        key(c.scancode, c.keycode, true);
        EXPECT_EQ(buttons(), c.held) << SDL_GetKeyName(c.keycode);
        key(c.scancode, c.keycode, false);
        EXPECT_EQ(buttons(), c.after) << SDL_GetKeyName(c.keycode);
        // The interface under the notice is kept from it as well.
        SDL_Event sdl{};
        sdl.type = SDL_EVENT_KEY_DOWN;
        sdl.key.key = c.keycode;
        EXPECT_EQ(hmts::video::no_graphics_event(sdl), c.keycode != SDLK_SPACE) << SDL_GetKeyName(c.keycode);
    }
    EXPECT_EQ(hmts::config::settings().video.renderer.get(), VANTOR_BACKEND_AUTO);
    const std::string text = orv::test::read_text(dir / "config.json");
    EXPECT_EQ(text.find("null"), std::string::npos) << text;

    // The notice's texts, the second one while the pre-launch screen under it waits, are the
    // interface's English texts.
    const std::string english = orv::test::read_text(orv::test::source_dir() / "res" / "lang" / "en.json");
    EXPECT_EQ(hmts::video::no_graphics_notice_more_key(), nullptr);
    pc_prelaunch_waiting = true;
    for (const char* shown : {hmts::video::no_graphics_notice_key(), hmts::video::no_graphics_notice_more_key()}) {
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(english.find("\"" + std::string(shown) + "\": \""), std::string::npos) << shown;
    }
    pc_prelaunch_waiting = false;

    hmts::config::shutdown_settings();
    vantor::layer_config().graphicsBackend = VANTOR_BACKEND_AUTO;
    vantor::input::reset_router();
    pad::detail::reset_pad_for_testing();
}

} // namespace
