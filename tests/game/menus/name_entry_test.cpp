// The name entry window: its seven uses, the blanked target, the song request and the word copy.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "game/m_land.h"
#include "game/m_name_entry.h"
#include "game/m_keyboard.h"
#include "game/player_records.h"
#include "game/game_arena.h"
#include "game/padmgr.h"
#include "menu_window_fixture.h"

#include <cstring>
#include <deque>
#include <utility>

namespace orv::game_test {
namespace {

class NameEntryTest : public MenuWindowTest {
protected:
    void TearDown() override {
        name_entry_set_song_names(nullptr);
        MenuWindowTest::TearDown();
    }
    void open(int32_t use, void* data = nullptr) {
        menu.log.clear();
        // A fresh menu: no window below.
        menu.manager.current_kind = 0;
        menu.overlay.move_proc = nullptr;
        menu.overlay.draw_proc = nullptr;
        menu.open(kSubmenuNameEntry, use, 0, data);
        name_entry_construct(&menu.manager);
        frame(); // slide in
    }
    submenu_window_state* w() { return menu.window(kSubmenuNameEntry); }
    uint8_t* typed() { return static_cast<uint8_t*>(menu.manager.data); }
    // The keyboard ends with the text typed into the target.
    void end_keyboard(const std::string& text) {
        std::memcpy(typed(), text.data(), text.size());
        menu.open_requested();
        menu.window(kSubmenuKeyboard)->next_state = 4;
        frame();
    }
};

TEST_F(NameEntryTest, EachUseBlanksItsTargetAndOpensTheKeyboardOnIt) {
    uint8_t caller[16];
    struct Case {
        int32_t use;
        int32_t length, width;
        uint8_t* target;
    };
    uint8_t* name = player_current() + kPrName;
    const Case cases[] = {{0, 8, 80, name},     {1, 8, 80, mLd_town_name()}, {2, 10, 120, nullptr},
                          {3, 16, 160, caller}, {4, 16, 160, caller},        {5, 16, 160, caller},
                          {6, 8, 80, caller}};
    for (const Case& c : cases) {
        std::memset(caller, 'z', sizeof caller);
        std::memcpy(name, "Oldname!", 8);
        std::memcpy(mLd_town_name(), "Oldtown!", 8);
        open(c.use, caller);
        EXPECT_TRUE(menu.log.has("set_request(10,3," + std::to_string(c.length) + "," + std::to_string(c.width) + ")"))
            << c.use;
        if (c.target != nullptr) EXPECT_EQ(typed(), c.target) << c.use;
        EXPECT_EQ(std::string(typed(), typed() + c.length), std::string(static_cast<size_t>(c.length), ' ')) << c.use;
        if (c.use == 2) EXPECT_EQ(caller[0], 'z'); // its reference stays as it was
        if (c.use == 6) EXPECT_EQ(caller[8], 'z'); // only the use's length is blanked
        EXPECT_EQ(w()->next_state, 2) << c.use;
        EXPECT_EQ(w()->slide_flags, 5) << c.use;
        drawn();
        EXPECT_EQ(menu.texts.front().text, name_entry_use_of(c.use).title) << c.use;
        EXPECT_EQ(menu.texts.front().r, 255) << c.use;
    }
}

TEST_F(NameEntryTest, ASongRequestNamesItsSongOnlyWhenTypedExactly) {
    std::vector<uint8_t> songs(55 * 16, ' ');
    std::memcpy(songs.data() + 7 * 16, "Forest Waltz", 12);
    std::memcpy(songs.data() + 54 * 16, "Last Song", 9);
    name_entry_set_song_names(songs.data());
    uint8_t caller[16];
    struct Case {
        std::string typed;
        uint16_t item;
    };
    for (const Case& c : {Case{"Forest Waltz    ", 0x2A07}, Case{"Last Song       ", 0x2A36},
                          Case{"Forest Waltz!   ", 0x2A37}, Case{"forest waltz    ", 0x2A37}}) {
        open(4, caller);
        end_keyboard(c.typed);
        EXPECT_EQ(menu.manager.handover_list[0].item, c.item) << c.typed;
        EXPECT_EQ(w()->next_state, 4);
        EXPECT_EQ(w()->slide_flags, 4);
    }
}

TEST_F(NameEntryTest, TheWordOfUseTwoReachesTheCallerAtTheEnd) {
    uint8_t caller[10];
    std::memcpy(caller, "oldword   ", 10);
    open(2, caller);
    EXPECT_NE(typed(), caller);
    frame();
    EXPECT_EQ(std::string(caller, caller + 10), "oldword   "); // nothing until the keyboard ends
    end_keyboard("newword!  ");
    EXPECT_EQ(std::string(caller, caller + 10), "newword!  ");
}

} // namespace
TEST_F(NameEntryTest, TheDataFileGivesTheSongNames) {
    // Song 7 is "Forest Waltz" and its blanks; the others are not given.
    std::string text = "orvelan-game-data 1\ntable name_entry_song_names 112 16\n";
    for (unsigned char c : std::string("Forest Waltz    ")) text += " " + std::to_string(c);
    text += "\nend\n";
    orv::game_test::GameDataFile game_data(text);
    ASSERT_TRUE(game_data.applied());
    uint8_t caller[16];
    open(4, caller);
    end_keyboard("Forest Waltz    ");
    EXPECT_EQ(menu.manager.handover_list[0].item, 0x2A07);
    data_file_unload();
    open(4, caller);
    end_keyboard("Forest Waltz    ");
    EXPECT_EQ(menu.manager.handover_list[0].item, 0x2A37); // no names: no song matches
}

} // namespace orv::game_test

namespace orv::game_test {
namespace {

std::deque<std::pair<uint32_t, uint32_t>> g_name_typed;

// The player's name typed on the computer through the real overlay: "Enter your name." opens the
// keyboard on the player's name, 8 places across 80 pixels. Eight of the widest letters (10 pixels
// each) fill it and are all kept; a ninth is refused with the no-room warning and the name stays as
// it was; the first Start closes the warning and typing goes on; Enter ends the name.
TEST_F(SubmenuTest, TheNameWindowKeepsEightWideLettersTypedOnTheComputer) {
    std::vector<uint8_t> arena(256 * 1024);
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    const KeyboardEditorBridge saved = keyboard_editor_bridge;
    keyboard_editor_bridge.notify = [](int, int) {};
    keyboard_editor_bridge.set_area = [](float, float, float) {};
    keyboard_editor_bridge.take_events = [](uint32_t* out, int n) -> int {
        if (n < 1 || g_name_typed.empty()) return 0;
        out[0] = g_name_typed.front().first;
        out[1] = g_name_typed.front().second;
        g_name_typed.pop_front();
        return 1;
    };
    uint8_t* name = player_current() + kPrName;
    std::memcpy(name, "Oldname!", 8);
    rig->open(kSubmenuNameEntry, 0); // the window asks for the keyboard at once
    for (int i = 0; i < 60 && manager().current_kind != kSubmenuKeyboard; ++i) rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuKeyboard);
    ASSERT_TRUE(rig->settle());
    EXPECT_EQ(std::string(name, name + 8), "        ");
    for (const char c : std::string("MWMWMWMW")) g_name_typed.push_back({0, static_cast<uint8_t>(c)});
    rig->frames(8);
    EXPECT_EQ(std::string(name, name + 8), "MWMWMWMW");
    EXPECT_EQ(submenu_keyboard(&manager())->length, 8);
    g_name_typed.push_back({0, 'i'});
    for (int i = 0; i < 10 && manager().current_kind != kSubmenuWarning; ++i) rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuWarning);
    EXPECT_EQ(rig->window(kSubmenuWarning)->arg_a, 25);
    ASSERT_TRUE(rig->settle());
    rig->frame(kPadStart);
    for (int i = 0; i < 20 && manager().current_kind != kSubmenuKeyboard; ++i) rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuKeyboard);
    ASSERT_TRUE(rig->settle());
    EXPECT_EQ(rig->window(kSubmenuKeyboard)->state, 1);
    EXPECT_EQ(std::string(name, name + 8), "MWMWMWMW");
    g_name_typed.push_back({3, 0});
    EXPECT_GE(rig->run_until_idle(), 0);
    EXPECT_EQ(std::string(name, name + 8), "MWMWMWMW");
    keyboard_editor_bridge = saved;
    g_name_typed.clear();
    rig.reset();
    game_arena_cleanup();
}

} // namespace
} // namespace orv::game_test
