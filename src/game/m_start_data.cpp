// Start data and the world catch-up.
#include "game/m_lib.h"
#include "game/m_start_data.h"

#include "actor/control/ac_npc_request_control.h"
#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_calendar.h"
#include "game/m_errand.h"
#include "game/m_museum.h"
#include "game/m_notice.h"
#include "game/m_room_rating.h"
#include "game/m_turnip.h"
#include "game/m_growth.h"
#include "game/m_growth_place.h"
#include "game/m_house.h"
#include "game/m_morning_item.h"
#include "game/m_police.h"
#include "game/m_post_office.h"
#include "game/m_shop.h"
#include "game/m_town_eval.h"
#include "game/m_island.h"
#include "game/m_snowman.h"
#include "game/m_train.h"
#include "game/m_clock.h"
#include "game/m_field_item.h"
#include "game/m_field_make.h"
#include "game/m_field_near.h"
#include "game/m_land.h"
#include "game/m_room.h"
#include "game/m_time.h"
#include "game/m_weather.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "game/svc_menus.h"
#include "game/svc_messages.h"
#include "console/os/system_calls.h"
#include "static/gamemath/gamemath.h"

#include <cstring>
#include <initializer_list>

namespace {
// The event manager's record for the start-up paths (the play state holds its own); the saved
// event area is no record of it.
alignas(4) uint8_t start_event_record[0x40];

// The offsets count bytes from the start of common_data.save and fit end to end: the 960 bytes at
// 0x20F1C stop at 0x212DC, the first date's 8 bytes stop at 0x212E4, and the start records follow
// there. A change in the save's layout has to be carried into these numbers by hand.
constexpr uint32_t kStartRecords = 0x212E4, kStartRecordBytes = 14;
constexpr uint32_t kStartDates[4] = {0x212DC, 0x2137E, 0x21386, 0x241A0};
constexpr uint32_t kFieldFlagBitmaps = 0x20F1C, kIslandArea = 0x22540, kIslandAreaEnd = 0x23E40;
constexpr uint32_t kCalendarMarkByte = 0x2418A;
constexpr uint16_t kMoneyBag = 0x2100;

// The day's choice 0-2 drawn by the catch-up.
uint8_t start_daily_choice;

uint8_t* save_at(uint32_t offset) { return reinterpret_cast<uint8_t*>(&common_data.save) + offset; }

void take_current_time() { rtc_now(&game_clock().now); }

// Sets the record pointer and the player number together, since the catch-up reads the record
// through one and passes the other to the rocks and money step. Changing one alone would mix two
// players.
void make_current(int32_t n) {
    common_data.rt.player_record = player_record(n);
    common_data.rt.player_no = static_cast<uint8_t>(n);
}

bool town_id_valid(int32_t n) { return player_id_town_valid(player_record(n)) != 0; }

void choose_villager_slot() { npc_choose_slot(save_at(kMovingOutIndexAt), &common_data.save.villagers[0][0], 15); }

// Town edges lose the plants and weeds that the generator left: items 0x0800-0x083B and
// 0x084F-0x0868 except 0x085C and 0x0862.
bool edge_clearable(uint16_t c) {
    return ((c >= 0x0800 && c <= 0x083B) || (c >= 0x084F && c <= 0x0868)) && c != 0x085C && c != 0x0862;
}
void clear_town_edges() {
    // Blocks lie row by row, five to a row, and units sixteen to a line. So row * 5 is the west
    // column's block and row * 5 + 4 the east one's, while z * 16 is the first unit of a line and
    // z * 16 + 15 its last.
    for (int32_t row = 0; row < 6; row++) {
        uint16_t* west = common_data.save.town_items[row * 5];
        uint16_t* east = common_data.save.town_items[row * 5 + 4];
        for (int32_t z = 0; z < 16; z++) {
            if (edge_clearable(west[z * 16])) west[z * 16] = 0;
            if (edge_clearable(east[z * 16 + 15])) east[z * 16 + 15] = 0;
        }
    }
    // Block 12 (column 2, row 2) loses a patch of two by two units: 7 and 8 on its first line, 23
    // and 24 (16 + 7 and 16 + 8) on its second.
    uint16_t* centre = common_data.save.town_items[2 * 5 + 2];
    for (int32_t u : {7, 8, 23, 24})
        if (edge_clearable(centre[u])) centre[u] = 0;
}

// A cleared record is four bytes of 0xFF followed by ten zero bytes, which together fill the
// 14-byte stride, so neighbouring players' records stay untouched.
void clear_start_record(int32_t n) {
    uint8_t* r = save_at(kStartRecords + n * kStartRecordBytes);
    std::memset(r, 0xFF, 4);
    std::memset(r + 4, 0, 10);
}

// Removes the money bags 0x2100-0x2103 from a stored block with their unit flags.
void remove_money_bags(int32_t column, int32_t row) {
    const int32_t idx = row * 5 + column;
    uint16_t* items = common_data.save.town_items[idx];
    for (int32_t u = 0; u < 256; u++)
        if (items[u] >= 0x2100 && items[u] <= 0x2103) {
            items[u] = 0;
            // Each block has one 16-bit flag word per line of units. Unit 37, for example, is bit
            // 5 of word 2, and only that bit is cleared.
            common_data.save.unit_flags[idx][u / 16] &= static_cast<uint16_t>(~(1u << (u % 16)));
        }
}

// The steps shared by a continued and a resumed start. A new player runs a similar list of its
// own, without the pests catch-up, so a step added here does not reach that path.
void arrival_steps(int32_t n) {
    fieldmake_decode_town_blocks();
    event_setup_start(start_event_record);
    pests_catch_up(n);
    house_luck_update(n);
    shop_daily_update();
    choose_villager_slot();
}

} // namespace

// The catch-up runs only after a start that answered 1, so a refused start leaves the world's day
// steps undone. Its argument is 1 for index 0 and for an index outside 0-4, matching the way
// start_data_begin turns such an index into 0: index 7 makes a new town and plants its trees,
// index 2 passes 0.
int32_t start_data_start(PlayState* play, int32_t player, int32_t index) {
    const int32_t answer = start_data_begin(play, player, index, 1);
    if (answer == 1) start_data_catch_up(play, index <= 0 || index >= 5 ? 1 : 0, 1);
    return answer;
}

int32_t start_data_begin(PlayState* play, int32_t player, int32_t index, int32_t flag) {
    using Handler = int32_t (*)(PlayState*, int32_t, int32_t);
    // The order is the meaning of index. Entry 4 prepares nothing and answers 1, so
    // start_data_start still goes on to the catch-up with whatever player is already current.
    static constexpr Handler kHandlers[5] = {start_data_select_player, start_data_new_player, start_data_continue,
                                             start_data_resume,
                                             [](PlayState*, int32_t, int32_t) -> int32_t { return 1; }};
    // Cleared before any handler runs, because start_data_resume sets the flag again near its end;
    // clearing it later would undo that.
    event_player_flag_c_clear();
    if (index < 0 || index >= 5) index = 0;
    return kHandlers[index](play, player, flag);
}

// Builds a whole new town without checking the common block first, since it overwrites the town
// instead of reading it. The field is generated before its edges are cleared, and the blocks are
// decoded after that, so the decoded town no longer has the cleared plants.
int32_t start_data_select_player(PlayState*, int32_t n, int32_t flag) {
    common_data.rt.start_kind = kStartKindNewTown;
    take_current_time();
    os_compat_report("player no -- %d\n", n);
    make_current(n);
    common_data.rt.player_record[kPrSex] = 0;
    // One of five neighbouring item codes, 0x2800 to 0x2804.
    common_data.save.native_fruit = static_cast<uint16_t>(0x2800 + random_below(5));
    field_clear_plaza();
    town_eval_reset_streak();
    std::memset(save_at(kFieldFlagBitmaps), 0, 960);
    *save_at(0x21394) = 0;
    std::memset(save_at(kIslandArea), 0, kIslandAreaEnd - kIslandArea);
    field_make_new_town(nullptr);
    clear_town_edges();
    fieldmake_decode_town_blocks();
    growth_last_date_clear();
    town_tune_reset();
    mLd_new_town();
    event_records_init(common_data.save.control_events);
    event_setup_new_town(start_event_record);
    npc_new_town_setup(flag);
    for (int32_t i = 0; i < 4; i++) {
        player_record_init(player_record(i));
        uint8_t* house = common_data.save.houses[i];
        // The six bytes end at 0x2B, just before the two bytes that take the house's own number
        // 0-3.
        std::memset(house + 0x26, 0, 6);
        house[0x2C] = house[0x2E] = static_cast<uint8_t>(i);
        clear_start_record(i);
    }
    // Has to follow the loop, which initialises all four records and would wipe the chosen
    // player's set-up.
    player_new(player_record(n));
    choose_villager_slot();
    start_data_house_texts();
    police_new_town();
    post_office_reset();
    snowman_records_clear();
    house_reset_map();
    event_clear_pending();
    event_records_clear();
    menu_saved_slots_reset(common_data.save.event_diary);
    for (uint32_t at : kStartDates) std::memset(save_at(at), 0xFF, 8);
    const uint16_t none = 0xFFFF;
    // The offset is odd, so the two bytes are copied instead of being written through a uint16_t
    // pointer, which would be misaligned.
    std::memcpy(save_at(0x23E21), &none, 2);
    common_data.save.start_byte = static_cast<uint8_t>(random_below(15));
    player_pocket_set(common_data.rt.player_record, 0, kMoneyBag, 2);
    // The draw is 1-30, and 4 and above move up by one, so the stored byte is 1-31 but not 4: a
    // draw of 3 stays 3, 4 becomes 5 and 30 becomes 31.
    const int32_t e = 1 + random_below(30);
    *save_at(kCalendarMarkByte) = static_cast<uint8_t>(e < 4 ? e : e + 1);
    houses_pest_reset_all();
    player_designs_reset_all();
    town_designs_reset();
    event_close_pending_entry();
    island_init(common_data.save.island);
    room_lights_init(1);
    field_set_place_state(0);
    return 1;
}

int32_t start_data_new_player(PlayState*, int32_t n, int32_t) {
    common_data.rt.start_kind = kStartKindNewPlayer;
    take_current_time();
    // The slot must be 0-3 and must not yet hold a valid town id, so an existing player is not
    // overwritten. The range is tested first so that player_record is not asked for a slot outside
    // it. A refusal answers 0 with the start kind and the clock already changed.
    if (!common_block_is_valid() || n < 0 || n > 3 || town_id_valid(n)) return 0;
    player_new(player_record(n));
    make_current(n);
    player_pocket_set(common_data.rt.player_record, 0, kMoneyBag, 2);
    common_data.rt.player_record[kPrSex] = 0;
    player_designs_reset(n);
    houses_pest_reset_unowned();
    house_luck_update(n);
    fieldmake_decode_town_blocks();
    event_setup_start(start_event_record);
    shop_daily_update();
    choose_villager_slot();
    // Clears the bags from blocks 7 and 2, that is column 2 in rows 1 and 0. The new player's own
    // bag is in the pockets and is not affected.
    remove_money_bags(2, 1);
    remove_money_bags(2, 0);
    room_lights_init(1);
    field_set_place_state(0);
    return 1;
}

int32_t start_data_continue(PlayState*, int32_t n, int32_t) {
    common_data.rt.start_kind = kStartKindContinue;
    take_current_time();
    // The reverse of the new player's test: here the slot must already hold a valid town id.
    if (!common_block_is_valid() || n < 0 || n > 3 || !town_id_valid(n)) return 0;
    uint8_t* record = player_record(n);
    // Read before the byte is set to 1, because the answer is needed again after the arrival
    // steps. From the second visit on the byte is 1 and the pockets, wallet and errands are kept.
    const bool first_visit = record[kPrSetUp] != 1;
    if (first_visit) {
        // The player's face and palette follow this byte for the rest of the session.
        common_data.rt.player.new_player_flag = 1;
        record[kPrSetUp] = 1;
    }
    make_current(n);
    arrival_steps(n);
    if (first_visit) {
        // Fifteen two-byte pockets and the two bytes after them, 32 bytes in all.
        std::memset(record + kPrPockets, 0, 15 * 2 + 2);
        std::memset(record + kPrPocketConditions, 0, 4);
        std::memset(record + kPrWallet, 0, 4);
        quest_clear_list(record + kPrErrands, 15);
        quest_clear_list_big(record + kPrLargeErrands, 5);
    }
    rating_daily();
    room_lights_init(2);
    return 1;
}

// Does not make player n current: n goes only to the arrival steps, and the current record stays
// as it was. For n of 5 or more the start kind is left alone too.
int32_t start_data_resume(PlayState*, int32_t n, int32_t) {
    if (n < 5) common_data.rt.start_kind = kStartKindContinue;
    if (!common_block_is_valid()) return 0;
    arrival_steps(n);
    npc_work_record_settle(npc_work_record());
    npc_departed_letters_send();
    rating_daily();
    event_player_flag_c_set();
    room_lights_init(2);
    return 1;
}

void start_data_catch_up(PlayState*, int32_t argument, int32_t) {
    // Starts 3 and 4 set no current player, so this can be null; the two steps below that use it
    // test for that.
    uint8_t* current = common_data.rt.player_record;
    // The day begins in no house and with no field left behind.
    common_data.rt.house_no = 0xFFFF;
    player_day_marks_new_day();
    common_data.rt.last_field = 0xFFFF;
    house_select_current();

    npc_forget_departed_players();
    npc_move_out_check();
    clock_check_new_day();
    event_flags_reset();
    weather_new_day();
    mail_milestone_letters();
    post_office_catch_up();
    clock_update_term();
    rocks_and_money_revert_all();
    rocks_and_money_apply(common_data.rt.player_no);
    town_eval_update();
    event_close_pending_entry();
    npc_move_in_step();
    turnip_week_update();
    npc_homes_refresh();
    npc_clear_slots(0, 15);
    npc_home_positions();
    npc_clear_slots(16, 1);
    npc_spot_table_reset();

    // Passed as 1 only for a new town, so a returning town does not get its starting trees planted
    // again.
    if (argument == 1) {
        town_plant_native_trees();
        town_set_upland_trees();
    }

    npc_clothing_gift_step();
    errands_flag_clear();
    event_pending_expire();
    event_records_expire();
    field_refresh_npc_layouts(nullptr);
    calendar_mark_today();

    for (uint16_t item : {7768, 12540, 12536}) player_catalog_mark(item);

    npc_day_update_all();
    npc_day_schedule_choose();
    houses_daily_update();
    start_daily_choice = static_cast<uint8_t>(random_below(3));
    train_day_step();

    board_catch_up();
    player_birthday_step();
    npc_deliver_pending_gifts();
    if (current != nullptr) player_send_moved_villager_letter(current);
    collection_flags_update();
    museum_catch_up();
    field_number_markers();
    field_shore_reset();
    morning_item_catch_up();
    snowman_pick_variant();

    if (current != nullptr) {
        // Eight bytes of name, two of town id and two that stay zero from the initialiser, forming
        // one entry to move to the end of the player's list of towns.
        uint8_t here[12] = {};
        std::memcpy(here, common_data.save.town.name, 8);
        std::memcpy(here + 8, &common_data.save.town.town_id, 2);
        player_town_move_to_end(current + kPrTowns, kRememberedTowns, here);
    }
    shop_update_state();
    wind_pick_range();
    field_set_place_state(0);
    island_sync();
    npc_letters_day_step();
}

void start_data_house_texts(void) {
    // The lines, then blanks: the text board's keyboard types after the last line.
    uint8_t text[128];
    std::memset(text, ' ', sizeof text);
    // Strings 1898-1901 are joined with the byte 0xCD between them and none after the last. Four
    // full lines and three separators would need 131 bytes, so both writes test against 128 and
    // the rest is cut.
    int32_t at = 0;
    for (int32_t i = 0; i < 4; i++) {
        uint8_t line[32];
        string_get(line, sizeof line, 1898 + i);
        const int32_t n = mail_trimmed_length(line, sizeof line, ' ');
        if (i > 0 && at < 128) text[at++] = 0xCD;
        for (int32_t k = 0; k < n && at < 128; k++) text[at++] = line[k];
    }
    // Every house gets the same text. The four 8-byte entries from 0x25D4 end at 0x25F4 where the
    // text starts, and its 128 bytes end at 0x2674 where the last four bytes are cleared. Only the
    // first two bytes of each entry are zeroed.
    for (auto& house : common_data.save.houses) {
        std::memcpy(house + 0x25F4, text, sizeof text);
        for (int32_t i = 0; i < 4; i++) std::memset(house + 0x25D4 + 8 * i, 0, 2);
        std::memset(house + 0x2674, 0, 4);
    }
}
