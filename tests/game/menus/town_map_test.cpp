// The town map window: tiles by block type (with the altered block's alternate), the players'
// block, villager homes sorted by ground height with their marker slots, landmarks, the cursor's
// buttons, easing, pointer and pulse, closing, and the window without a record.
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_scene.h"
#include "game/m_npc_schedule.h"
#include "game/m_town_map_window.h"
#include "static/gamemath/game_core_services.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "menu_window_fixture.h"

#include "framework/bytes/byte_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace orv::game_test {
namespace {

// The label name is eight raw bytes with no terminator relied on, so the length is explicit.
// Expected strings in the tests must carry the padding: "Dee" compares as "Dee     ".
std::string name_of(const town_map_label* l) { return std::string(reinterpret_cast<const char*>(l->name), 8); }

// A house-position list: entries {block id, three (unit x, unit z - 1, slot)}, then the end entry.
struct pos_entry {
    // Held in host order here; house_list stores it big-endian.
    uint16_t id;
    std::array<std::array<uint8_t, 3>, 3> triples;
};
// Builds the raw byte form that town_map_install_house_positions takes. The buffer starts zeroed
// at its full fixed size, so bytes after the end entry read as zero. The entries and the closing
// id together must fit in kTownMapHousePosBytes.
std::vector<uint8_t> house_list(const std::vector<pos_entry>& entries) {
    std::vector<uint8_t> out(kTownMapHousePosBytes, 0);
    size_t at = 0;
    for (const pos_entry& e : entries) {
        nimbrel::bytes::store_be16(&out[at], e.id);
        // Triple t, byte k lands at offset 2 + 3t + k of the entry: the slot of the second triple
        // (t = 1, k = 2) is byte 7.
        for (int t = 0; t < 3; ++t)
            for (int k = 0; k < 3; ++k) out[at + 2 + 3 * t + k] = e.triples[t][k];
        at += kTownMapHousePosEntry;
    }
    nimbrel::bytes::store_be16(&out[at], kTownMapHousePosEnd);
    return out;
}

// Fixture that drives the map window directly, without a player opening it. It swaps the global
// town tables for empty ones, installs its own block rows and house list, and vacates the villager
// records, so a test sets up just the blocks it looks at. The field tables are 7 wide and indexed
// by 1-based block numbers, while the map's own arrays are 5 wide and 0-based: table entry 3 + 7 *
// 2 is map entry 1 * 5 + 2.
class TownMapTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        // The window's record needs an arena block, so the arena has to exist before a test calls
        // town_map_ct.
        with_arena();
        // These tables are globals shared with other tests; TearDown copies the saved contents
        // back.
        std::memcpy(saved_kinds_, field_town_kinds, sizeof saved_kinds_);
        std::memcpy(saved_flags_, field_town_kind_flags, sizeof saved_flags_);
        saved_data_ = field_game_data();
        std::memset(field_town_kinds, 0, sizeof field_town_kinds);
        std::memset(field_town_kind_flags, 0, sizeof field_town_kind_flags);
        // Block number n has house-position id 100 + n.
        for (uint16_t n = 0; n < rows_.size(); ++n) rows_[n] = FieldTypeRow{n, static_cast<uint16_t>(100 + n), 0, 0};
        // Rows, game data and house list are fixture members, so they stay alive until TearDown
        // installs other pointers.
        game_data_.type_rows = rows_.data();
        game_data_.type_row_count = static_cast<int32_t>(rows_.size());
        field_install_game_data(&game_data_);
        // A single entry, for block number 0 (id 100). Tests that care about marker slots install
        // a list of their own.
        list_ = house_list({{100, {{{1, 1, 2}, {2, 2, 3}, {3, 3, 4}}}}});
        town_map_install_house_positions(list_.data());
        for (int i = 0; i < kTownVillagers; ++i) vacant(i);
        common_data.save.town.town_id = 0x3005;
        // Player records are raw bytes, so the id is copied in rather than assigned. The first
        // player thereby belongs to this town.
        std::memcpy(common_data.save.players[0] + kPrTownId, &common_data.save.town.town_id, 2);
        register_assets({"kan_win_cursor_tex.bin", "kan_win_yane_tex.bin", "kan_win_play_tex.bin",
                         "kan_tizu_f_TA_tex_txt.bin", "kan_tizu_r2_TA_tex_txt.bin", "kan_tizu_r2b_TA_tex_txt.bin",
                         "kan_tizu_r1_TA_tex_txt.bin", "kan_win_waku1a_tex.bin"});
    }
    void TearDown() override {
        // Some tests leave the window open, others close it themselves and one never gets a
        // record, so closing depends on the record still being there.
        if (town_map_record(&menu.manager) != nullptr) town_map_dt(&menu.manager);
        town_map_install_house_positions(nullptr);
        field_install_game_data(saved_data_);
        std::memcpy(field_town_kinds, saved_kinds_, sizeof saved_kinds_);
        std::memcpy(field_town_kind_flags, saved_flags_, sizeof saved_flags_);
        // The pointer and the event flag are shared fakes; a pressed button or a raised flag left
        // by one test would reach the next.
        fakes.pointer = {};
        fakes.event_flag_b = 0;
        MenuWindowTest::TearDown();
    }
    // An empty villager slot: id 0xFFFF and a home block of 255 on both axes, which lies outside
    // the 5 by 6 map.
    static void vacant(int i) {
        uint8_t* v = common_data.save.villagers[i];
        const uint16_t none = 0xFFFF;
        std::memcpy(v + kVrId, &none, 2);
        v[kVrHomeBlockX] = 255;
        v[kVrHomeBlockZ] = 255;
    }
    // Villager i (id 0xE000 + i, kind) at home block (x, z), unit (ux, uz), its home at a height.
    static void villager(int i, int x, int z, int ux, int uz, float height, uint8_t kind = 0) {
        uint8_t* v = common_data.save.villagers[i];
        const auto id = static_cast<uint16_t>(0xE000 + i);
        std::memcpy(v + kVrId, &id, 2);
        // kVidKind is an offset within the id field, not within the record, hence the sum.
        v[static_cast<uint32_t>(kVrId) + kVidKind] = kind;
        v[kVrHomeBlockX] = static_cast<uint8_t>(x);
        v[kVrHomeBlockZ] = static_cast<uint8_t>(z);
        v[kVrHomeUnitX] = static_cast<uint8_t>(ux);
        v[kVrHomeUnitZ] = static_cast<uint8_t>(uz);
        // The height is kept in the runtime home position (index 1 is y), not in the save record,
        // so both have to be filled for the sorting test.
        npc_runtime().homes[i].home[1] = height;
    }
    // Slot n gets id 0xF001 + n and the current town's id. The appearance byte is what the label's
    // group is later compared with.
    static void player(int n, const char* name, uint8_t appearance) {
        uint8_t* r = make_town_player(n, name, static_cast<uint16_t>(0xF001 + n), n == 0);
        std::memcpy(r + kPrTownId, &common_data.save.town.town_id, 2);
        r[kPrSex] = appearance;
    }
    // Constructs the window and runs the one frame that brings it to state 1, where it takes
    // input. A failed ASSERT here leaves this helper alone, so the calling test carries on.
    void open(int32_t arg_a = 1) {
        menu.open(kSubmenuMap, arg_a, 0);
        town_map_ct(&menu.manager);
        frame();
        ASSERT_EQ(w()->state, 1);
    }
    // The buttons are held for exactly one frame. Clearing them afterwards lets a test run the
    // easing frames without moving the cursor again.
    void input(uint32_t bits) {
        menu.overlay.repeat_buttons = static_cast<int32_t>(bits);
        frame();
        menu.overlay.repeat_buttons = 0;
    }
    // Null when the window has no record. The pointer must be fetched again after town_map_dt and
    // a new open.
    town_map_data* map() { return town_map_record(&menu.manager); }
    submenu_window_state* w() { return menu.window(kSubmenuMap); }
    // Column and row are 0-based: the last block, column 4 and row 5, is entry 29.
    const town_map_block& block(int column, int row) { return map()->blocks[row * 5 + column]; }

private:
    uint8_t saved_kinds_[70];
    uint32_t saved_flags_[70];
    const FieldGameData* saved_data_ = nullptr;
    std::array<FieldTypeRow, 64> rows_{};
    FieldGameData game_data_{};
    std::vector<uint8_t> list_;
};

TEST_F(TownMapTest, TilesFollowTheBlockTypesAndTheAlteredBlockShowsItsAlternate) {
    struct Case {
        const char* name;
        uint8_t altered_flags;
        const char* tile_3_2; // block at column 3, row 2 (1-based) of a river type 41
    };
    // Bit 0 alone selects the alternate tile; bit 1 without it leaves the ordinary one.
    const Case cases[] = {{"unaltered", 0, "kan_tizu_r2_TA_tex_txt.bin"},
                          {"planned, not built", 2, "kan_tizu_r2_TA_tex_txt.bin"},
                          {"altered", 1, "kan_tizu_r2b_TA_tex_txt.bin"}};
    for (const Case& c : cases) {
        std::memset(field_town_kinds, 0, sizeof field_town_kinds);
        // Block (3, 2) is table entry 17 and map entry 7, the block that the plan below also
        // names.
        field_town_kinds[3 + 7 * 2] = 41;
        field_town_kinds[4 + 7 * 2] = 40;
        field_town_kinds[1 + 7 * 1] = 66; // fpk: palette 1
        event_bridge_plan().column = 3;
        event_bridge_plan().row = 2;
        event_bridge_plan().flags = c.altered_flags;
        open();
        EXPECT_STREQ(map()->tile_textures[1 * 5 + 2], c.tile_3_2) << c.name;
        // Another block of the river keeps its own tile.
        EXPECT_STREQ(map()->tile_textures[1 * 5 + 3], "kan_tizu_r1_TA_tex_txt.bin") << c.name;
        EXPECT_STREQ(map()->tile_textures[0], "kan_tizu_fpk_TA_tex_txt.bin") << c.name;
        EXPECT_EQ(map()->tile_palettes[0], 1) << c.name;
        EXPECT_EQ(map()->tile_palettes[1 * 5 + 2], 0) << c.name;
        // Closed inside the loop so that the next case constructs a fresh record from the changed
        // plan.
        town_map_dt(&menu.manager);
    }
    // The plan is global and this fixture's TearDown does not restore it.
    event_bridge_plan().flags = 0;
}

TEST_F(TownMapTest, ABlockTypeWithoutATileLeavesThatBlockOnTheDefaultTileAndMovesNoOther) {
    // Row 1: a type without a tile (5) at column 1, then the river types 40 and 41.
    field_town_kinds[1 + 7 * 1] = 5;
    field_town_kinds[2 + 7 * 1] = 40;
    field_town_kinds[3 + 7 * 1] = 41;
    // Entry 5 + 7 * 6 is map entry 29. Testing both the first and the last block shows that a
    // missing tile neither shifts the blocks after it nor runs past the end.
    field_town_kinds[5 + 7 * 6] = 62; // the last block: also without a tile
    open();
    EXPECT_STREQ(map()->tile_textures[0], "kan_tizu_f_TA_tex_txt.bin");
    EXPECT_STREQ(map()->tile_textures[1], "kan_tizu_r1_TA_tex_txt.bin");
    EXPECT_STREQ(map()->tile_textures[2], "kan_tizu_r2_TA_tex_txt.bin");
    EXPECT_STREQ(map()->tile_textures[29], "kan_tizu_f_TA_tex_txt.bin");
}

// Slot 2 stays empty on purpose: slot 3 must move up behind slot 1 instead of leaving a gap. With
// the event flag raised, the first player drops out too, which leaves two names and two free
// lines.
TEST_F(TownMapTest, ThePlayersBlockNamesThePlayersInSlotOrderAndFillsTheRestWithFree) {
    player(0, "Maren", 0);
    player(1, "Ilka", 1);
    player(3, "Dee", 0);
    struct Case {
        const char* name;
        int32_t flag_b;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"all", 0, {"Maren   ", "Ilka    ", "Dee     ", "free    "}},
        {"current flagged", 1, {"Ilka    ", "Dee     ", "free    ", "free    "}},
    };
    for (const Case& c : cases) {
        fakes.event_flag_b = c.flag_b;
        open();
        const town_map_block& b = block(2, 1);
        EXPECT_EQ(b.label_kind, kMapLabelPlayers) << c.name;
        ASSERT_EQ(b.label_count, 4) << c.name;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(name_of(b.labels[i]), c.names[i]) << c.name << " " << i;
        // The second label is Ilka (appearance 1) without the flag, but Dee (appearance 0) with
        // it, so the expected group changes with the case.
        EXPECT_EQ(b.labels[1]->group, c.flag_b ? 0 : 1) << c.name;
        EXPECT_EQ(b.labels[3]->group, kTownMapFreeGroup) << c.name;
        // The panel of the players' block: names at (-92, -21.5) in the text frame, 12 apart; a
        // free line in grey.
        map()->cursor_column = 2;
        map()->cursor_row = 1;
        drawn();
        // Window coordinates are centred with y upwards, the drawn text has its origin at the top
        // left with y downwards. So x adds 160, and y is taken from 120, which turns the -21.5
        // into +21.5.
        const float x = w()->position_x + 160.0f - 92.0f, y = 120.0f - w()->position_y + 21.5f;
        std::vector<MenuRuntimeFake::DrawnText> lines;
        for (const auto& t : menu.texts)
            if (t.x == x) lines.push_back(t);
        ASSERT_EQ(lines.size(), 4u) << c.name;
        for (size_t i = 0; i < 4; ++i) {
            const auto& t = lines[i];
            EXPECT_EQ(t.text, c.names[i]) << c.name << " " << i;
            EXPECT_FLOAT_EQ(t.y, y + 12.0f * static_cast<float>(i)) << c.name << " " << i;
            // Red and green alone tell the two colours apart: 165 and 145 for a free line, 255 and
            // 75 for a name.
            const bool grey = c.names[i] == "free    ";
            EXPECT_EQ(t.r, grey ? 165 : 255) << c.name << " " << i;
            EXPECT_EQ(t.g, grey ? 145 : 75) << c.name << " " << i;
        }
        town_map_dt(&menu.manager);
    }
}

// Homes sort by shade, not by raw height. In the two-level case 150 and 250 both fall in shade 0,
// so villager 1 stays ahead of villager 2 although its home is lower.
TEST_F(TownMapTest, HomesOnHigherGroundComeFirstAndEqualShadesKeepRecordOrder) {
    struct Case {
        const char* name;
        // The level count is read from the top two bits of the first block: 0x8000 gives 2, 0x4000
        // gives 1.
        uint16_t first_block; // top bits 2: a three-level town
        std::array<float, 4> heights;
        std::vector<int> order;
        std::vector<uint8_t> shades;
    };
    const Case cases[] = {
        {"three levels", 0x8000, {50, 150, 250, 150}, {2, 1, 3, 0}, {0, 1, 1, 2}},
        {"two levels", 0x4000, {50, 150, 250, 50}, {1, 2, 0, 3}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        common_data.save.town_blocks[0] = c.first_block;
        // All four share block (4, 5), which is block(3, 4) on the map, and differ in unit x and
        // height.
        for (int i = 0; i < 4; ++i) villager(i, 4, 5, i, 1, c.heights[static_cast<size_t>(i)]);
        open();
        const town_map_block& b = block(3, 4);
        EXPECT_EQ(b.label_kind, kMapLabelVillagers) << c.name;
        ASSERT_EQ(b.label_count, 4) << c.name;
        for (size_t k = 0; k < 4; ++k) {
            char expect[9];
            // Five characters and three spaces make the eight-byte name, and the terminator fills
            // the ninth byte. Order 2 gives "VE002   ".
            std::snprintf(expect, sizeof expect, "V%04X   ", 0xE000 + c.order[k]);
            EXPECT_EQ(name_of(b.labels[k]), expect) << c.name << " " << k;
            EXPECT_EQ(b.labels[k]->shade, c.shades[k]) << c.name << " " << k;
        }
        town_map_dt(&menu.manager);
    }
    // Saved town blocks are global, and the level bits would otherwise carry over into other
    // tests.
    common_data.save.town_blocks[0] = 0;
}

TEST_F(TownMapTest, MarkerSlotsComeFromTheHousePositionListWithItsFallbacks) {
    // The first entry belongs to no block used here. Its first triple, slot 5, is what a block
    // without an entry falls back to.
    const auto list = house_list({{107, {{{9, 9, 5}, {0, 0, 0}, {0, 0, 0}}}},
                                  {112, {{{3, 4, 7}, {8, 2, 1}, {10, 10, 4}}}},
                                  {952, {{{1, 1, 8}, {0, 0, 0}, {0, 0, 0}}}}});
    town_map_install_house_positions(list.data());
    // The stored block number of cell (x, z) is 12 (id 112) for (1, 1) and 20 (id 120, not listed)
    // for (2, 2).
    common_data.save.town_blocks[1 + 7 * 1] = 0x4000 | 12;
    // Number 20 gives id 120, which the list lacks. In the block above, the 0x4000 bit must be
    // masked off before 100 is added, or 12 would not become 112.
    common_data.save.town_blocks[2 + 7 * 2] = 20;
    struct Case {
        const char* name;
        int x, z, ux, uz;
        uint8_t slot;
    };
    // The list stores unit z minus one, so a home at (8, 3) matches the triple {8, 2, 1} and takes
    // slot 1. A home at (8, 2) looks for z 1, finds nothing and takes the entry's first slot, 7;
    // comparing z directly would wrongly give 1.
    const Case cases[] = {
        {"second triple", 1, 1, 8, 3, 1},
        {"third triple", 1, 1, 10, 11, 4},
        {"unit z compared minus one", 1, 1, 8, 2, 7},
        {"no matching triple: the entry's first", 1, 1, 0, 0, 7},
        {"no entry: the list's first triple", 2, 2, 8, 3, 5},
    };
    for (const Case& c : cases) {
        villager(0, c.x, c.z, c.ux, c.uz, 0.0f);
        open();
        const town_map_block& b = block(c.x - 1, c.z - 1);
        ASSERT_EQ(b.label_count, 1) << c.name;
        EXPECT_EQ(b.labels[0]->marker_slot, c.slot) << c.name;
        town_map_dt(&menu.manager);
    }
}

// Blocks with two flags test the priority. The first row sets 0x4, which alone means the well in a
// later row, together with 0x10, and the post office wins. Flag 0x1 stands for no landmark and
// leaves the block without labels.
TEST_F(TownMapTest, LandmarksTakeTheFirstFlagInTheirOrderOnBlocksWithoutHomes) {
    struct Case {
        int column, row; // 0-based
        uint32_t flags;
        int16_t kind, count;
    };
    const Case cases[] = {
        {0, 0, 0x4 | 0x10, kMapLabelPost, 2},
        {1, 0, 0x2 | 0x8, kMapLabelShop, 2},
        {2, 0, 0x20 | 0x10000, kMapLabelStation, 2},
        {3, 0, 0x10000 | 0x20000, kMapLabelDump, 2},
        {4, 0, 0x80000, kMapLabelTailor, 2},
        {0, 2, 0x40000000, kMapLabelDock, 2},
        {1, 2, 0x1, 0, 0},
        {4, 5, 0x4, kMapLabelWell, 2},
        {3, 3, 0x2, kMapLabelVillagers, 1}, // a home there: no landmark
    };
    // The cases are 0-based, the flag table 1-based, so both coordinates go up by one. All blocks
    // are set before the single open.
    for (const Case& c : cases) field_town_kind_flags[(c.column + 1) + 7 * (c.row + 1)] = c.flags;
    // Home block (4, 4) is column 3, row 3, whose 0x2 flag must then give way to the villager
    // label.
    villager(0, 4, 4, 1, 1, 0.0f);
    open();
    for (const Case& c : cases) {
        EXPECT_EQ(block(c.column, c.row).label_kind, c.kind) << c.column << "," << c.row;
        EXPECT_EQ(block(c.column, c.row).label_count, c.count) << c.column << "," << c.row;
    }
}

TEST_F(TownMapTest, ABlockKeepsAtMostFourLabelsAndThePlayersBlockStaysThePlayers) {
    player(0, "Maren", 0);
    // Five homes in block (5, 6), then one in the players' block (2, 1 zero-based: x 3, z 2).
    for (int i = 0; i < 5; ++i) villager(i, 5, 6, i, 1, 0.0f);
    // This home lies in the players' block and must not displace a player or a free line there.
    villager(5, 3, 2, 1, 1, 0.0f);
    open();
    const town_map_block& crowded = block(4, 5);
    ASSERT_EQ(crowded.label_count, 4);
    // Equal heights give equal shades, so the first four records stay in order and the fifth,
    // VE004, is dropped.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(name_of(crowded.labels[k]).substr(0, 5), "VE00" + std::to_string(k));
    const town_map_block& players = block(2, 1);
    EXPECT_EQ(players.label_kind, kMapLabelPlayers);
    ASSERT_EQ(players.label_count, 4);
    EXPECT_EQ(name_of(players.labels[0]), "Maren   ");
    for (int k = 1; k < 4; ++k) EXPECT_EQ(name_of(players.labels[k]), "free    ");
    // The panel draws four player icons and no house markers in that block.
    map()->cursor_column = 2;
    map()->cursor_row = 1;
    const auto assets = called_assets(drawn());
    EXPECT_EQ(std::count(assets.begin(), assets.end(), "kan_win_yane_tex.bin"), 4); // the crowded block's markers
}

// The panel names the cursor's block by the letter of its row and the digit of its column (the
// label textures a to f and 1 to 5); town_map_block_name, which the characters and the notice
// board name blocks with, names every block of the map as the panel does.
TEST_F(TownMapTest, ThePanelNamesEachBlockAsTheBlockNameDoes) {
    // Position in this string is the row, so the texture list holds six letters followed by five
    // digits.
    const std::string letters = "abcdef";
    std::vector<std::string> labels;
    for (const char l : letters) labels.push_back(std::string("kan_win_") + l + "_tex_rgb_ia8.bin");
    for (int d = 1; d <= 5; ++d) labels.push_back("kan_win_suuji" + std::to_string(d) + "_tex_rgb_ia8.bin");
    register_assets(labels);
    open();
    // Each draw's commands and matrices are taken back before the next, as a new frame's lists.
    TwoEndArena* list = menu_list(play());
    TwoEndArena* matrices = graph_context_matrix_list(play()->state.graph);
    // The draw adds commands at the list's head and matrices at the other arena's tail. Saving
    // both ends lets thirty draws run within one frame's space.
    uint8_t *const head = list->head, *const tail = matrices->tail;
    for (int row = 0; row < kTownMapRows; ++row)
        for (int column = 0; column < kTownMapColumns; ++column) {
            map()->cursor_column = static_cast<uint8_t>(column);
            map()->cursor_row = static_cast<uint8_t>(row);
            std::vector<std::string> shown;
            // The panel draws many other textures; only the row and column labels are kept for the
            // comparison.
            for (const std::string& a : called_assets(drawn()))
                if (std::find(labels.begin(), labels.end(), a) != labels.end()) shown.push_back(a);
            // Rewound only after the draw's textures have been gathered into shown.
            list->head = head;
            matrices->tail = tail;
            // The name function counts blocks from 1, the cursor from 0.
            const town_block_name name = town_map_block_name(column + 1, row + 1);
            // The name holds a capital letter and the textures use small ones, so 'C' becomes 'c'.
            // The digit is already a character.
            const std::string letter(1, static_cast<char>(name.letter - 'A' + 'a')),
                digit(1, static_cast<char>(name.digit));
            // Sorting makes the drawing order irrelevant. The letter textures, a to f, sort before
            // "suuji", so the letter comes first. Comparing whole vectors also catches a label
            // drawn twice.
            std::sort(shown.begin(), shown.end());
            EXPECT_EQ(shown, (std::vector<std::string>{"kan_win_" + letter + "_tex_rgb_ia8.bin",
                                                       "kan_win_suuji" + digit + "_tex_rgb_ia8.bin"}))
                << column << ", " << row;
        }
}

TEST_F(TownMapTest, ButtonsMoveTheCursorWithoutWrappingAndCloseByArgument) {
    struct Move {
        uint32_t button;
        int column, row;
        bool moved;
    };
    // Position 650 on both axes is town block (1, 1), so the cursor opens on column 0, row 0.
    shell.place_player(640.0f * 1 + 10, 0, 640.0f * 1 + 10); // block (0, 0)
    open();
    ASSERT_EQ(map()->cursor_column, 0);
    ASSERT_EQ(map()->cursor_row, 0);
    // The moves build on one another, each starting where the last one ended. At the top left
    // corner left and up do nothing and make no sound. With left and right held together, left
    // wins: column 1 goes to 0.
    const Move moves[] = {{kMenuLeft, 0, 0, false},
                          {kMenuUp, 0, 0, false},
                          {kMenuRight, 1, 0, true},
                          {kMenuDown, 1, 1, true},
                          {kMenuLeft | kMenuRight, 0, 1, true}};
    for (const Move& mv : moves) {
        // Cleared before each press so that the count covers that press alone.
        fakes.log.clear();
        input(mv.button);
        EXPECT_EQ(map()->cursor_column, mv.column) << mv.button;
        EXPECT_EQ(map()->cursor_row, mv.row) << mv.button;
        EXPECT_EQ(sounds(1), mv.moved ? 1 : 0) << mv.button;
        // A move puts the window in state 2 while the cursor eases towards its target, and a
        // refused move leaves it in state 1.
        EXPECT_EQ(w()->state, mv.moved ? 2 : 1) << mv.button;
        // Blocks are 22 apart; y is negative because rows run downwards.
        EXPECT_FLOAT_EQ(map()->target_x, 22.0f * static_cast<float>(mv.column));
        EXPECT_FLOAT_EQ(map()->target_y, -22.0f * static_cast<float>(mv.row));
        // The next move needs state 1 again, so the easing has to finish within twenty frames.
        for (int f = 0; f < 20 && w()->state == 2; ++f) frame();
        EXPECT_EQ(w()->state, 1);
        EXPECT_NEAR(map()->drawn_x, map()->target_x, 0.1f);
        EXPECT_NEAR(map()->drawn_y, map()->target_y, 0.1f);
    }
    town_map_dt(&menu.manager);

    struct Close {
        int32_t arg_a;
        uint32_t button;
        bool closes;
    };
    // Button 0x0040 closes the map when it was opened with argument 1 but not with 0; A and B
    // close it with 0. The arguments come from the caller that opened the window.
    const Close closes[] = {
        {1, 0x0040, true}, {0, 0x0040, false}, {0, kMenuA, true}, {0, kMenuB, true}, {1, kMenuStart, true}};
    for (const Close& c : closes) {
        open(c.arg_a);
        fakes.log.clear();
        input(c.button);
        EXPECT_EQ(sounds(381), c.closes ? 1 : 0) << c.arg_a << " " << c.button;
        EXPECT_EQ(w()->slide_flags == kSlideAlongY, c.closes) << c.arg_a << " " << c.button;
        town_map_dt(&menu.manager);
    }
}

TEST_F(TownMapTest, ThePointerMovesTheCursorWithoutEasingAndTheRightButtonCloses) {
    open();
    const float wx = w()->position_x, wy = w()->position_y;
    // Column 2, row 3: 2 x 22 + 5 right of the grid's left edge, 3 x 22 + 5 below its top.
    fakes.pointer.x = wx + 160.7f + 49.0f;
    // 71 is 3 x 22 + 5, five units inside row 3. Like the text positions, this is measured
    // downwards from the top, so the window's y is subtracted.
    fakes.pointer.y = 120.0f - wy - 56.7f + 71.0f;
    fakes.pointer.inside = 1;
    fakes.pointer.recent = 1;
    fakes.log.clear();
    frame();
    EXPECT_EQ(map()->cursor_column, 2);
    EXPECT_EQ(map()->cursor_row, 3);
    // The drawn position jumps straight to the target (2 x 22 = 44 and 3 x 22 = 66 down), and the
    // state stays 1, unlike a move by button.
    EXPECT_FLOAT_EQ(map()->drawn_x, 44.0f);
    EXPECT_FLOAT_EQ(map()->drawn_y, -66.0f);
    EXPECT_EQ(w()->state, 1);
    EXPECT_EQ(sounds(1), 1);
    // Resting on the same block: no sound. Off the grid: the cursor stays.
    fakes.log.clear();
    frame();
    // The grid is 5 x 22 = 110 wide, so 111 is just past its right edge.
    fakes.pointer.x = wx + 160.7f + 111.0f;
    frame();
    EXPECT_EQ(map()->cursor_column, 2);
    EXPECT_EQ(sounds(1), 0);
    fakes.pointer.pressed = kPointerSecondary;
    frame();
    EXPECT_EQ(sounds(381), 1);
}

TEST_F(TownMapTest, TheCursorPulsesThroughItsScaleAndGreenRows) {
    open();
    struct Case {
        int frames; // frames of state 1 since opening
        uint8_t green;
    };
    // Frame counts are totals, so the rows must ascend. Green climbs to 100 at frame 9 and is back
    // at 0 at frame 18.
    const Case cases[] = {{0, 0}, {3, 5}, {9, 100}, {17, 1}, {18, 0}};
    int done = 0;
    for (const Case& c : cases) {
        if (c.frames == 0) {
            // open() has already run a frame, so the pulse is put back to its start for the zero
            // case, from which the later cases count.
            map()->pulse = 0.0f;
            done = 0;
        } else {
            // Runs just the missing frames: the row for 9 needs six more after the row for 3.
            while (done < c.frames) {
                frame();
                ++done;
            }
        }
        const auto cmds = drawn();
        uint32_t prim = 0;
        bool found = false;
        for (const GfxCommand& cmd : cmds) {
            // Remembers the latest primitive colour, so that at the cursor's call prim holds the
            // colour it is drawn with.
            if (cmd.w0 == 0xFA000000u) prim = cmd.w1;
            if (cmd.w0 == kGfxCallList &&
                reinterpret_cast<const GfxCommand*>(cmd.ptr) == menu_asset("kan_win_cursor_tex.bin")) {
                found = true;
                break;
            }
        }
        ASSERT_TRUE(found) << c.frames;
        // Green sits in bits 16 to 23 between full red, blue and alpha: 100 gives 0xFF64FFFF.
        EXPECT_EQ(prim, 0xFF00FFFFu | static_cast<uint32_t>(c.green) << 16) << c.frames;
    }
}

TEST_F(TownMapTest, WithoutAnArenaBlockTheWindowReturnsAtOnceAndDrawsNothing) {
    // Takes 64 bytes at a time until none are left, so the window's own allocation must fail.
    while (game_arena_alloc(64) != nullptr) {}
    menu.open(kSubmenuMap, 1, 0);
    town_map_ct(&menu.manager);
    EXPECT_EQ(map(), nullptr);
    EXPECT_EQ(w()->state, 4);
    EXPECT_TRUE(drawn().empty());
    frame();
    // 380 is the sound heard when the map opens in play; a window without a record must stay
    // silent.
    EXPECT_EQ(sounds(380), 0);
}

// Runs the whole path from pad button to closed window through the player and the submenu manager.
// This test uses another fixture, so it sets up the arena and saves and restores the town tables
// itself.
TEST_F(SubmenuPlayerTest, XInPlayOpensTheMapOfTheTownAndXClosesIt) {
    constexpr uint16_t kPadX = 0x0040;
    // The vector backs the game arena and has to outlive its use, up to game_arena_cleanup.
    std::vector<uint8_t> arena(256 * 1024);
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    uint8_t saved_kinds[70];
    uint32_t saved_flags[70];
    std::memcpy(saved_kinds, field_town_kinds, sizeof saved_kinds);
    std::memcpy(saved_flags, field_town_kind_flags, sizeof saved_flags);
    std::memset(field_town_kinds, 0, sizeof field_town_kinds);
    std::memset(field_town_kind_flags, 0, sizeof field_town_kind_flags);
    // Table entry 9 is block (2, 1), checked below as map tile 1.
    field_town_kinds[2 + 7 * 1] = 40;
    field_town_kind_flags[5 + 7 * 6] = 0x10; // the post office in the last block
    common_data.rt.map_owned = 1;
    // The player stands in town block (3, 4): map column 2, row 3.
    actor()->actor.world.pos.x = 640.0f * 3 + 320.0f;
    actor()->actor.world.pos.z = 640.0f * 4 + 320.0f;
    rig->frame(kPadX);
    // The press only files a request in that frame; the map becomes the current window once the
    // rig has settled.
    ASSERT_EQ(manager().requested_kind, kSubmenuMap);
    ASSERT_TRUE(rig->settle());
    ASSERT_EQ(manager().current_kind, kSubmenuMap);
    const town_map_data* map = town_map_record(&manager());
    ASSERT_NE(map, nullptr);
    // Argument 1 is what lets the same button close the map again.
    EXPECT_EQ(rig->window(kSubmenuMap)->arg_a, 1);
    EXPECT_EQ(map->player_column, 2);
    EXPECT_EQ(map->player_row, 3);
    EXPECT_EQ(map->cursor_column, 2);
    EXPECT_EQ(map->cursor_row, 3);
    EXPECT_STREQ(map->tile_textures[1], "kan_tizu_r1_TA_tex_txt.bin");
    EXPECT_EQ(map->blocks[29].label_kind, kMapLabelPost);
    EXPECT_EQ(sounds(380), 1);
    rig->frame(kPadX);
    EXPECT_EQ(sounds(381), 1);
    EXPECT_GT(rig->run_until_idle(), 0);
    // Closing through the manager must also release the record.
    EXPECT_EQ(town_map_record(&manager()), nullptr);
    common_data.rt.map_owned = 0;
    std::memcpy(field_town_kinds, saved_kinds, sizeof saved_kinds);
    std::memcpy(field_town_kind_flags, saved_flags, sizeof saved_flags);
    game_arena_cleanup();
}

// Inside a room the player's own coordinates say nothing about the town, so the map takes the
// block from the kept exit position.
TEST_F(SubmenuPlayerTest, IndoorsTheMapMarksTheBlockWhoseDoorThePlayerCameIn) {
    constexpr uint16_t kPadX = 0x0040;
    std::vector<uint8_t> arena(256 * 1024);
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    common_data.rt.map_owned = 1;
    field_info room{};
    room.id = 0x4002;
    // Points at a local, so it has to be set back to null before the test returns.
    field_current = &room;
    const SceneExit saved_return = scene_return_record;
    struct Case {
        int16_t x, z; // the kept exit's town position
        int column, row;
    };
    // Town block (4, 2) is map column 3, row 1; an exit outside the grid leaves the room's own
    // position, which lies in the first block.
    const Case cases[] = {{640 * 4 + 200, 640 * 2 + 300, 3, 1}, {120, 80, 0, 0}};
    for (const Case& c : cases) {
        // Cleared first, so that apart from the position nothing of an earlier exit remains.
        scene_return_record = {};
        scene_return_record.x = c.x;
        scene_return_record.z = c.z;
        // These coordinates would give column 0, row 0 in both cases. The first case's column 3,
        // row 1 can therefore come only from the exit: 2760 / 640 is block 4 and 1580 / 640 is
        // block 2.
        actor()->actor.world.pos.x = 150.0f;
        actor()->actor.world.pos.z = 200.0f;
        rig->frame(kPadX);
        ASSERT_EQ(manager().requested_kind, kSubmenuMap);
        ASSERT_TRUE(rig->settle());
        const town_map_data* map = town_map_record(&manager());
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->player_column, c.column) << c.x;
        EXPECT_EQ(map->player_row, c.row) << c.z;
        EXPECT_EQ(map->cursor_column, c.column);
        EXPECT_EQ(map->cursor_row, c.row);
        rig->frame(kPadX);
        EXPECT_GT(rig->run_until_idle(), 0);
        // Frames without the button separate this case's closing press from the next case's
        // opening one.
        for (int i = 0; i < 10; ++i) rig->frame();
    }
    scene_return_record = saved_return;
    field_current = nullptr;
    common_data.rt.map_owned = 0;
    game_arena_cleanup();
}

} // namespace
} // namespace orv::game_test
