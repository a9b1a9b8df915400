// The letter addressing window's address book.
#include "game/m_letter_address.h"
#include "game/m_land.h"
#include "game/m_letter_window.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "game/graph.h"
#include "menu_window_fixture.h"
#include "support/game/game_data_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace orv::game_test {
namespace {

std::string name_of(const uint8_t* person) { return std::string(reinterpret_cast<const char*>(person), 8); }

class AddressTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        letter_special_addressee = &least::letter_special_addressee;
        letter.marker_x = 0.0f;
        letter.marker_y = 76.0f;
        menu.open(kSubmenuLetterView, 0, -1);
        menu.overlay.window_data[kSubmenuLetterView] = &letter;
        menu.window(kSubmenuLetterView)->state = 1;
    }
    void TearDown() override {
        letter_special_addressee = &least::letter_special_addressee;
        MenuWindowTest::TearDown();
    }
    // Town players 0..n-1 (0 current), the other records empty.
    void players(int n) {
        town_with_players(n);
        for (int p = n; p < 4; ++p) player_record_init(::player_record(p));
    }
    // Villager record i with its id; remembering the current player when asked.
    void villager(int i, bool remembers) {
        uint8_t* record = reinterpret_cast<uint8_t*>(&common_data.save) + 0x17438 + i * kVillagerRecordLayoutBytes;
        const uint16_t id = static_cast<uint16_t>(0xE000 + i);
        std::memcpy(record + kVrId, &id, 2);
        if (remembers) std::memcpy(record + kVrMemories + 2 * kPlayerMemoryBytes, player_current(), 20);
    }
    void open(int arg_a = 0) {
        menu.open(kSubmenuLetterAddress, arg_a, 0, letter.letter + kMailBody, 192);
        address_window_construct(&menu.manager);
    }
    letter_addressing_record* b() {
        return static_cast<letter_addressing_record*>(menu.overlay.window_data[kSubmenuLetterAddress]);
    }
    submenu_window_state* w() { return menu.window(kSubmenuLetterAddress); }
    void input(int32_t bits) {
        menu.overlay.repeat_buttons = bits;
        frame();
        menu.overlay.repeat_buttons = 0;
    }
    letter_writing_record letter{};
};

TEST_F(AddressTest, BookHoldsTheOtherPlayersTheSpecialEntryAndTwelveFriendsInEightAndFour) {
    players(3);
    letter_special_addressee = [](uint8_t* entry) -> int32_t {
        std::memcpy(entry, "Postman Harbour ", 16);
        entry[20] = 2;
        return 1;
    };
    for (int i = 0; i < 12; ++i) villager(i, true);
    villager(12, false);
    villager(13, false);
    open();
    EXPECT_EQ(w()->state, 1);
    EXPECT_EQ(b()->mode, kAddressWaiting);
    EXPECT_EQ(b()->column_mask, 7);
    EXPECT_EQ(b()->column_count, 3);
    EXPECT_EQ(b()->entries[0], 3);
    EXPECT_EQ(b()->entries[1], 8);
    EXPECT_EQ(b()->entries[2], 4);
    EXPECT_EQ(b()->special, 1);
    EXPECT_EQ(name_of(b()->people[0][0]), "Ilka    ");
    EXPECT_EQ(name_of(b()->people[0][1]), "Cy      ");
    EXPECT_EQ(b()->people[0][1][20], 0);
    EXPECT_EQ(name_of(b()->people[0][2]), "Postman ");
    EXPECT_EQ(b()->people[1][0][20], 1);
    EXPECT_EQ(b()->column, 0);
}

TEST_F(AddressTest, EmptyBookAllowsOnlyLeaving) {
    players(1);
    open();
    EXPECT_EQ(b()->mode, kAddressEmpty);
    EXPECT_EQ(b()->column_count, 0);
    drawn();
    ASSERT_EQ(menu.texts.size(), 1u);
    EXPECT_EQ(menu.texts[0].text, "Your address book is empty!");
    EXPECT_FLOAT_EQ(menu.texts[0].x, 70.0f);
    EXPECT_FLOAT_EQ(menu.texts[0].y, 112.0f);
    // Only while the letter window is in its state 1.
    menu.window(kSubmenuLetterView)->state = 0;
    input(0x8000);
    EXPECT_FALSE(menu.log.has("open_window(13)"));
    menu.window(kSubmenuLetterView)->state = 1;
    input(0x1000);
    EXPECT_TRUE(menu.log.has("open_window(13)"));
    EXPECT_TRUE(menu.log.has("slide_start(12,4)"));
    EXPECT_EQ(sounds(4099), 1);
}

TEST_F(AddressTest, ColumnOffsetsForOneToThreeColumns) {
    const struct {
        uint8_t count;
        int current;
        float want[3];
    } cases[] = {
        {3, 0, {0, 5, 10}}, {3, 1, {10, 0, 5}}, {3, 2, {5, 10, 0}}, {2, 0, {0, 5, 0}},
        {2, 1, {5, 0, 5}},  {2, 2, {5, 0, 5}},  {1, 0, {0, 0, 0}},  {1, 2, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        letter_addressing_record book{};
        book.column_count = c.count;
        float got[3] = {-1, -1, -1};
        address_column_offsets(&book, c.current, got);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(got[i], c.want[i]) << int(c.count) << " " << c.current << " " << i;
    }
}

TEST_F(AddressTest, CursorKeysWrapAmongThePresentColumns) {
    players(2);
    for (int i = 0; i < 3; ++i) villager(i, true);
    open();
    input(0x8000);
    ASSERT_EQ(b()->mode, kAddressChoosing);
    EXPECT_EQ(sounds(2), 1);
    // Two columns: left from the players wraps to the villagers, with the slide toward it.
    input(0x2);
    EXPECT_EQ(b()->mode, kAddressSlide);
    EXPECT_EQ(b()->previous_column, 1);
    EXPECT_FLOAT_EQ(b()->slide_speed, 0.5f);
    EXPECT_EQ(sounds(1052), 1);
    EXPECT_FLOAT_EQ(b()->targets[0], 5.0f);
    EXPECT_FLOAT_EQ(b()->targets[1], 0.0f);
    for (int i = 0; i < 200 && b()->mode != kAddressChoosing; ++i) frame();
    EXPECT_EQ(b()->column, 1);
    EXPECT_EQ(b()->cursor, 2); // arriving from the previous side: the last row
    // Down from the last row goes to the next column, arriving at row 0.
    input(0x4);
    EXPECT_EQ(b()->previous_column, 0);
    EXPECT_FLOAT_EQ(b()->slide_speed, -0.5f);
    for (int i = 0; i < 200 && b()->mode != kAddressChoosing; ++i) frame();
    EXPECT_EQ(b()->column, 0);
    EXPECT_EQ(b()->cursor, 0);
    // One column: no switch.
    players(1);
    for (int i = 0; i < 3; ++i) villager(i, true);
    open();
    input(0x8000);
    ASSERT_EQ(b()->column_count, 1);
    input(0x1);
    EXPECT_EQ(b()->mode, kAddressChoosing);
    EXPECT_EQ(b()->column, 1);
}

TEST_F(AddressTest, ThreeColumnsLeftFromThePlayersGoesToTheLast) {
    players(2);
    for (int i = 0; i < 10; ++i) villager(i, true);
    open();
    input(0x8000);
    input(0x2);
    EXPECT_EQ(b()->previous_column, 2);
    input(0); // the slide runs
    for (int i = 0; i < 200 && b()->mode != kAddressChoosing; ++i) frame();
    EXPECT_EQ(b()->column, 2);
    EXPECT_EQ(b()->cursor, 1);
    EXPECT_FLOAT_EQ(b()->offsets[2], 0.0f);
    EXPECT_FLOAT_EQ(b()->offsets[0], 5.0f);
    EXPECT_FLOAT_EQ(b()->offsets[1], 10.0f);
}

TEST_F(AddressTest, SlideAndSettleEndTheSameWayAtBothRates) {
    int frames_at[3] = {};
    for (int factor : {1, 2}) {
        players(2);
        for (int i = 0; i < 3; ++i) villager(i, true);
        shell.set_frame_factor(factor);
        open();
        input(0x8000);
        input(0x1);
        int n = 1;
        bool settled = false;
        for (; n < 400 && b()->mode != kAddressChoosing; ++n) {
            frame();
            if (b()->mode == kAddressSettle) settled = true;
        }
        EXPECT_TRUE(settled) << factor;
        EXPECT_EQ(b()->mode, kAddressChoosing) << factor;
        EXPECT_EQ(b()->column, 1) << factor;
        EXPECT_EQ(b()->cursor, 0) << factor;
        EXPECT_FLOAT_EQ(b()->slide_offset, 0.0f);
        EXPECT_FLOAT_EQ(b()->slide_speed, 0.0f);
        frames_at[factor] = n;
    }
    shell.set_frame_factor(1.0);
    // Twice the frame factor: fewer frames for the same slide.
    EXPECT_LT(frames_at[2], frames_at[1]);
    EXPECT_GE(2 * frames_at[2], frames_at[1] - 6);
}

TEST_F(AddressTest, PointerSelectsNamesInTheirBoxes) {
    players(4);
    open();
    input(0x8000);
    ASSERT_EQ(b()->entries[0], 3);
    fakes.pointer.recent = 1;
    fakes.pointer.inside = 1;
    menu.manager.current_kind = kSubmenuLetterAddress;
    // Column at (0 + 4, 76 - 20); row 1 at x 137, y 114 - 56 + 0.42857143 x 2 + 12.
    const float top = 114.0f - 56.0f + 0.42857143f * 2.0f + 12.0f;
    fakes.log.clear();
    fakes.pointer.x = 136.0f;
    fakes.pointer.y = top + 1.0f;
    frame();
    EXPECT_EQ(b()->cursor, 1);
    EXPECT_EQ(sounds(1), 1);
    fakes.pointer.x = 134.0f; // more than 2 units left of the name
    fakes.pointer.y = top + 13.0f;
    frame();
    EXPECT_EQ(b()->cursor, 1);
    // A click away from the names is not A.
    fakes.pointer.pressed = kPointerPrimary;
    frame();
    EXPECT_EQ(w()->state, 1);
    // A click on row 2 chooses it.
    fakes.pointer.x = 140.0f;
    frame();
    EXPECT_EQ(w()->state, 2);
    EXPECT_EQ(name_of(letter.letter + kMailAddressee), "Dee     ");
}

TEST_F(AddressTest, ChoiceFillsTheAddresseeAndOpensTheKeyboardForANewLetter) {
    players(3);
    letter.new_letter = 1;
    open();
    input(0x8000);
    input(0x4);
    menu.log.clear();
    fakes.log.clear();
    input(0x8000);
    EXPECT_EQ(name_of(letter.letter + kMailAddressee), "Cy      ");
    EXPECT_EQ(letter.name_length, 2);
    EXPECT_EQ(letter.name_slot, 2);
    EXPECT_EQ(letter.new_letter, 0);
    EXPECT_EQ(w()->state, 2);
    EXPECT_EQ(sounds(2), 1);
    EXPECT_EQ(menu.log.starting("set_request"), std::vector<std::string>{"set_request(10,0,32,192)"});
    EXPECT_EQ(menu.manager.data, letter.letter + kMailBody);
    // Waiting: the keyboard reaching the name slot brings the book back.
    frame();
    EXPECT_EQ(w()->next_state, 1);
    letter.name_slot = 1;
    frame();
    EXPECT_EQ(w()->state, 1);
    EXPECT_EQ(w()->next_state, 2);
    EXPECT_EQ(b()->mode, kAddressChoosing);
    EXPECT_EQ(b()->cursor, 0);
    // B on a letter that is not new: back to the letter without closing.
    menu.log.clear();
    input(0x4000);
    EXPECT_EQ(letter.name_slot, 0);
    EXPECT_EQ(w()->state, 2);
    EXPECT_FALSE(menu.log.has("open_window(13)"));
    EXPECT_TRUE(menu.log.starting("set_request").empty());
}

TEST_F(AddressTest, EditingAKeptLetterOpensTheKeyboardAtOnce) {
    players(2);
    open(1);
    EXPECT_EQ(w()->state, 2);
    EXPECT_EQ(menu.log.starting("set_request"), std::vector<std::string>{"set_request(10,0,32,192)"});
}

TEST_F(AddressTest, ChoosingDrawsTheColumnsBackToFrontWithTheCursorRow) {
    players(3);
    for (int i = 0; i < 9; ++i) villager(i, true);
    open();
    input(0x8000);
    input(0x4);
    drawn();
    ASSERT_EQ(menu.texts.size(), 2u + 8u + 1u);
    // The column before the current one (the second villager column) first, the current last.
    EXPECT_EQ(menu.texts[0].r, 0);
    EXPECT_EQ(menu.texts[0].g, 135);
    const auto& cursor = menu.texts[menu.texts.size() - 1];
    EXPECT_EQ(cursor.text, "Cy      ");
    EXPECT_EQ(cursor.r, 55);
    EXPECT_FLOAT_EQ(cursor.scale, 0.75f);
    EXPECT_FLOAT_EQ(cursor.x, 137.0f);
    EXPECT_FLOAT_EQ(cursor.y, 114.0f - 56.0f + 0.42857143f + 12.0f);
    EXPECT_EQ(menu.texts[menu.texts.size() - 2].r, 110);
    // With the keyboard on top the drawing is kept as a list for it, branched over in the frame.
    menu.link_keyboard();
    w()->child_kind = kSubmenuKeyboard;
    const std::vector<GfxCommand> cmds = drawn();
    ASSERT_NE(b()->kept_list, nullptr);
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.front().w0, kGfxBranchList);
    EXPECT_EQ(reinterpret_cast<const GfxCommand*>(cmds.front().ptr), gfx_list_cursor(menu_list(play())));
    EXPECT_EQ(cmds.back().w0, kGfxEndList);
    EXPECT_EQ(b()->kept_list->w0, cmds[1].w0);
}

// The box and shadow lists as the data file gives them: each loads its four vertices (the box
// after a pipe sync, with a command after its load), the box's lower edge at y -20 and the
// shadow's at -30.
std::string box_lists_data(const std::string& box_load = "0 @box_v") {
    return "record box_v GfxVertex 4\n"
           "  0 40 0 0 0 0 255 255 255 255   120 40 0 0 0 0 255 255 255 255\n"
           "  0 -20 0 0 0 0 255 255 255 255  120 -20 0 0 0 0 255 255 255 255\nend\n"
           "record shadow_v GfxVertex 4\n"
           "  4 36 0 0 0 0 0 0 0 255   124 36 0 0 0 0 0 0 0 255\n"
           "  4 -30 0 0 0 0 0 0 0 255  124 -30 0 0 0 0 0 0 0 255\nend\n"
           "record box GfxCommand 4\n"
           "  0xE7000000 0 -  0x01004008 " +
           box_load +
           "  0xE7000000 1 -  0xDF000000 0 -\nend\n"
           "record shadow GfxCommand 2\n  0x01004008 0 @shadow_v  0xDF000000 0 -\nend\n"
           "table menu_assets 0 2\n  " +
           data_name_hex("assets/lat_atena_win_v.bin") + " @box\n  " +
           data_name_hex("assets/lat_atena_win_v.bin:shadow") + " @shadow\nend\n";
}

constexpr uint32_t kBoxLoad = 0x01004008; // four vertices into slots 0-3

class AddressBoxTest : public SubmenuTest {
protected:
    void TearDown() override {
        letter_special_addressee = &least::letter_special_addressee;
        SubmenuTest::TearDown();
    }
    // A town of `players` players (0 current) whose first `friends` villagers know the current one.
    void town(int players, int friends) {
        rig.reset();
        town_with_players(players);
        for (int p = players; p < 4; ++p) player_record_init(::player_record(p));
        for (int i = 0; i < friends; ++i) {
            uint8_t* record = reinterpret_cast<uint8_t*>(&common_data.save) + 0x17438 + i * kVillagerRecordLayoutBytes;
            const uint16_t id = static_cast<uint16_t>(0xE000 + i);
            std::memcpy(record + kVrId, &id, 2);
            std::memcpy(record + kVrMemories, player_current(), 20);
        }
        rig = std::make_unique<SubmenuRig>(play());
    }
    // Opens the letter window for a new letter, which asks for the address book, and chooses (A):
    // the columns are drawn in that frame.
    ::testing::AssertionResult choosing() {
        alignas(16) static uint8_t arena[256 * 1024];
        game_arena_init(arena, sizeof arena);
        static uint8_t stored[kMailLetterBytes];
        submenu_set_request(&manager(), kSubmenuLetterView, kLetterNew, 0, stored, 0);
        for (int i = 0; i < 60 && manager().current_kind != kSubmenuLetterAddress; ++i) rig->frame();
        if (manager().current_kind != kSubmenuLetterAddress) return ::testing::AssertionFailure() << "no address book";
        if (!rig->settle()) return ::testing::AssertionFailure() << "the book never runs";
        rig->frame(0x8000);
        const auto* book =
            static_cast<const letter_addressing_record*>(manager().overlay->window_data[kSubmenuLetterAddress]);
        if (book == nullptr || book->mode != kAddressChoosing) return ::testing::AssertionFailure() << "not choosing";
        return ::testing::AssertionSuccess();
    }
    void close() {
        rig.reset();
        game_arena_cleanup();
        rig = std::make_unique<SubmenuRig>(play());
    }
    // The frame's menu list's loads of four vertices from the address book's work record (the
    // columns' own vertices), with the y of each vertex loaded. Each load stands where the list
    // had its own: after the box list's pipe sync, and followed by a call of the rest of its list.
    std::vector<std::vector<int>> loaded_edges() {
        GraphContext* graph = play()->state.graph;
        const std::vector<GfxCommand> cmds(graph->list_start[kListFont],
                                           reinterpret_cast<GfxCommand*>(graph->lists[kListFont].head));
        const auto book = reinterpret_cast<uintptr_t>(manager().overlay->window_data[kSubmenuLetterAddress]);
        std::vector<std::vector<int>> out;
        for (size_t n = 1; n + 1 < cmds.size(); ++n) {
            const GfxCommand& c = cmds[n];
            const auto at = static_cast<uintptr_t>(c.ptr);
            if (c.w0 != kBoxLoad || at < book || at >= book + sizeof(letter_addressing_record)) continue;
            const auto* v = reinterpret_cast<const GfxVertex*>(at);
            std::vector<int> ys;
            for (uint32_t i = 0; i < 4; ++i) ys.push_back(v[i].y);
            out.push_back(ys);
            const bool box = out.size() % 2 == 0;
            EXPECT_EQ(cmds[n + 1].w0, kGfxCallList);
            const auto* rest = reinterpret_cast<const GfxCommand*>(static_cast<uintptr_t>(cmds[n + 1].ptr));
            EXPECT_NE(rest, nullptr);
            if (rest == nullptr) continue;
            if (box) {
                EXPECT_EQ(cmds[n - 1].w0, kGfxPipeSync);
                EXPECT_EQ(cmds[n - 1].w1, 0u);
                EXPECT_EQ(rest->w0, kGfxPipeSync);
                EXPECT_EQ(rest->w1, 1u);
            } else {
                EXPECT_EQ(rest->w0, kGfxEndList);
            }
        }
        return out;
    }
};

TEST_F(AddressBoxTest, EachColumnsBoxAndShadowReachBelowItsEntries) {
    // Lower edge of a box: -20 moved down 12.857142 units for each entry beyond the first (the
    // players column with its special entry and at least two entries one more), to the nearest
    // unit; the shadow's 17 below it.
    const struct {
        const char* what;
        int players, friends;
        bool special;
        // Box lower edge per present column, drawn back to front from the players column.
        std::vector<int> edges;
    } cases[] = {
        // Players 1 entry; villagers 8 (7 x 12.857142 = 90) and 2 (12.857142 -> 13).
        {"1, 8 and 2 entries", 2, 10, false, {-20, -110, -33}},
        // Players 2 + the special entry: 3 entries, 2 + 1 beyond the first (38.57 -> 39).
        {"players with the special entry", 3, 0, true, {-59}},
        // Only the special entry: one entry, nothing moves.
        {"the special entry alone", 1, 0, true, {-20}},
        // 1 player + the special entry: 2 entries, 1 + 1 beyond the first (25.71 -> 26).
        {"one player and the special entry", 2, 1, true, {-46, -20}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        GameDataFile data(box_lists_data());
        ASSERT_TRUE(data.applied());
        town(k.players, k.friends);
        letter_special_addressee = k.special ? +[](uint8_t* entry) -> int32_t {
            std::memcpy(entry, "Postman Harbour ", 16);
            entry[20] = 2;
            return 1;
        }
        : &least::letter_special_addressee;
        ASSERT_TRUE(choosing());
        // Each column drawn loads its shadow, then its box; back to front, the current column last.
        const std::vector<std::vector<int>> loads = loaded_edges();
        ASSERT_EQ(loads.size(), 2 * k.edges.size());
        std::map<int, int> drawn; // box lower edge -> times
        for (size_t i = 0; i < loads.size(); i += 2) {
            const std::vector<int>& shadow = loads[i];
            const std::vector<int>& box = loads[i + 1];
            EXPECT_EQ(box, (std::vector<int>{40, 40, box[2], box[2]}));
            EXPECT_EQ(shadow, (std::vector<int>{36, 36, box[2] - 17, box[2] - 17}));
            drawn[box[2]]++;
        }
        std::map<int, int> want;
        for (int e : k.edges) want[e]++;
        EXPECT_EQ(drawn, want);
        close();
    }
}

TEST_F(AddressBoxTest, ABoxListThatLoadsThroughASegmentIsDrawnAsItIs) {
    // The box's vertices are no record of the file: nothing to copy, the list is called whole.
    GameDataFile data(box_lists_data("0x08000000 -"));
    ASSERT_TRUE(data.applied());
    town(1, 8);
    ASSERT_TRUE(choosing());
    // The shadow keeps its own: -30 moved down 7 x 12.857142 = 90.
    EXPECT_EQ(loaded_edges(), (std::vector<std::vector<int>>{{36, 36, -120, -120}}));
    GraphContext* graph = play()->state.graph;
    const std::vector<GfxCommand> cmds(graph->list_start[kListFont],
                                       reinterpret_cast<GfxCommand*>(graph->lists[kListFont].head));
    const GfxCommand* box = menu_asset("assets/lat_atena_win_v.bin");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::count_if(cmds.begin(), cmds.end(),
                            [&](const GfxCommand& c) {
                                return c.w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(c.ptr) == box;
                            }),
              1);
    close();
}

} // namespace
} // namespace orv::game_test
