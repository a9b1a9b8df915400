// Start data: the four ways of starting play and the world catch-up's order.
#include "game/m_start_data.h"

#include "actor/control/ac_npc_request_control.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_field_item.h"
#include "game/m_house.h"
#include "game/m_notice.h"
#include "game/m_player_lib.h"
#include "game/m_post_office.h"
#include "game/m_save_check.h"
#include "game/mail_letter.h"
#include "game/m_npc_record.h"
#include "game/m_time.h"
#include "game/m_weather.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using orv::game_test::CommonBlockBuilder;
using orv::game_test::FakeNeighbours;
using orv::game_test::FixedClock;
using orv::game_test::player_record;
using orv::game_test::rtc_at;
using orv::game_test::ScriptedRandom;
using orv::game_test::VillagerTown;

// A valid town whose players 0 and 1 exist.
void valid_town() {
    common_data.save.header.game_code = kGameCodeQHWE;
    common_data.save.header.town_id = 0x3012;
    common_data.save.town.town_id = 0x3012;
    for (int p : {0, 1}) player_record(p).u16(kPrTownId, 0x3012).u16(kPrPlayerId, static_cast<uint16_t>(0xF000 + p));
}

class StartDataTest : public ::testing::Test {
protected:
    void SetUp() override { common_block_clear(); }
    FakeNeighbours fakes;
    FixedClock clock;
    ScriptedRandom random{11};
};

TEST_F(StartDataTest, IndexOutsideTheTableStartsANewTownAndCatchesUp) {
    EXPECT_EQ(start_data_start(nullptr, 2, 7), 1);
    EXPECT_EQ(common_data.rt.start_kind, kStartKindNewTown);
    EXPECT_EQ(common_data.rt.player_no, 2);
    EXPECT_EQ(common_data.rt.player_record, common_data.save.players[2]);
    EXPECT_TRUE(fakes.log.has("npc_new_town_setup(1)"));
    EXPECT_TRUE(fakes.log.has("event_player_flag_c_clear"));
    // The catch-up ran after the handler.
    const auto& all = fakes.log.all();
    const auto setup = std::find(all.begin(), all.end(), "npc_new_town_setup(1)");
    const auto letters = std::find(all.begin(), all.end(), "npc_letters_day_step");
    ASSERT_NE(letters, all.end());
    EXPECT_LT(setup, letters);
    // The new player holds a money bag; the native fruit is one of the five.
    EXPECT_EQ(player_pocket_item(common_data.save.players[2], 0), 0x2100);
    EXPECT_EQ(player_pocket_condition(common_data.save.players[2], 0), 2);
    EXPECT_GE(common_data.save.native_fruit, 0x2800);
    EXPECT_LE(common_data.save.native_fruit, 0x2804);
    // The other-fruit draw gives the four fruits that are not the town's own.
    std::set<uint16_t> others;
    for (float r : {0.0f, 0.3f, 0.6f, 0.9f}) {
        random.queue({r});
        others.insert(field_random_native_other_item());
    }
    std::set<uint16_t> want = {0x2800, 0x2801, 0x2802, 0x2803, 0x2804};
    want.erase(common_data.save.native_fruit);
    EXPECT_EQ(others, want);
    // Start dates unset, houses numbered, last growth empty: the first growth pass comes next.
    for (uint32_t at : {0x212DCu, 0x2137Eu, 0x21386u, 0x241A0u})
        for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(*CommonBlockBuilder().at(at + i), 0xFF) << std::hex << at;
    for (int h = 0; h < 4; h++) {
        EXPECT_EQ(common_data.save.houses[h][0x2C], h);
        EXPECT_EQ(common_data.save.houses[h][0x2E], h);
    }
    EXPECT_EQ(common_data.save.last_growth.year, 0xFFFF);
}

// A new town's event design is blank: palette number 15 at +0x220 and all 512 picture bytes
// from +0x20 set to 0xFF (every pixel colour 15), not the zeroes of the cleared event record.
TEST_F(StartDataTest, ANewTownStartsWithABlankEventDesign) {
    ASSERT_EQ(start_data_start(nullptr, 0, 7), 1);
    ASSERT_EQ(common_data.rt.start_kind, kStartKindNewTown);
    const uint8_t* record = CommonBlockBuilder().at(0x23F20);
    EXPECT_EQ(record[0x220], 15);
    int not_ff = 0;
    for (uint32_t i = 0x20; i < 0x220; i++) not_ff += record[i] != 0xFF;
    EXPECT_EQ(not_ff, 0) << "picture bytes other than 0xFF";
}

// A new town founded over an old town's save, at 10:00 on Tuesday 12 May 2026. The post office
// starts empty: no stored or broadcast letter left, both broadcasts done for the four houses, and
// the catch-up's delivery at 10:00 puts the next one at 17:00 the same day. The board is left to
// the founder's arrival, which posts the new town's notices on its first day.
TEST_F(StartDataTest, ANewTownStartsWithAnEmptyPostOffice) {
    const RtcDateTime now = rtc_at(2026, 5, 12, 10, 0, 0, 2);
    orv::game_test::set_game_now(now);
    const RtcDateTime old_day = rtc_at(2025, 12, 24, 17);
    PostOfficeRecord* po = post_office_record();
    po->player_letter_count = 1;
    po->general_store[2][kMailStatus] = kMailStatusDelivered;
    po->broadcast_a[kMailStatus] = kMailStatusDelivered;
    po->broadcast_a_done = 0x0003;
    po->broadcast_b[kMailStatus] = kMailStatusDelivered;
    po->broadcast_b_done = 0x0001;
    po->next_delivery = old_day;

    ASSERT_EQ(start_data_start(nullptr, 0, 0), 1);

    for (int t = 30; t <= 33; t++) EXPECT_EQ(fakes.log.count("text_fill_letter(" + std::to_string(t) + ")"), 0) << t;
    for (int s = 0; s < kPostOfficeSlots; s++) EXPECT_EQ(po->general_store[s][kMailStatus], kMailStatusEmpty) << s;
    EXPECT_EQ(po->broadcast_a[kMailStatus], kMailStatusEmpty);
    EXPECT_EQ(po->broadcast_b[kMailStatus], kMailStatusEmpty);
    EXPECT_EQ(po->broadcast_a_done, 0x000F);
    EXPECT_EQ(po->broadcast_b_done, 0x000F);
    EXPECT_EQ(po->player_letter_count, 0);
    const RtcDateTime next = rtc_at(2026, 5, 12, 17, 0, 0, 2);
    EXPECT_EQ(std::memcmp(&po->next_delivery, &next, 8), 0);
}

TEST_F(StartDataTest, HandlersByIndex) {
    valid_town();
    struct Case {
        int index;
        int player;
        int answer;
        int kind;
    };
    // A new player in a taken slot is refused; a free slot is taken; a returning player needs a
    // valid slot; index 4 does nothing and answers 1.
    for (const Case c :
         {Case{1, 0, 0, kStartKindNewPlayer}, Case{1, 2, 1, kStartKindNewPlayer}, Case{2, 3, 0, kStartKindContinue},
          Case{2, 1, 1, kStartKindContinue}, Case{3, 1, 1, kStartKindContinue}, Case{4, 0, 1, 0}}) {
        common_data.rt.start_kind = 0;
        fakes.log.clear();
        EXPECT_EQ(start_data_begin(nullptr, c.player, c.index, 1), c.answer) << c.index << " " << c.player;
        EXPECT_EQ(common_data.rt.start_kind, c.kind) << c.index << " " << c.player;
    }
    // A refused new player changes nothing else.
    fakes.log.clear();
    EXPECT_EQ(start_data_begin(nullptr, 1, 1, 1), 0);
    EXPECT_FALSE(fakes.log.has("player_designs_reset(1)"));
    // Without a valid town every handler but the new town refuses.
    common_data.save.header.game_code = 0;
    for (int index : {1, 2, 3}) EXPECT_EQ(start_data_begin(nullptr, 1, index, 1), 0) << index;
}

// The town id a new town makes (0x30 in its high byte) is what the save's header takes; with the
// header written the block is valid and a second player may join the town.
TEST_F(StartDataTest, ANewTownIsValidOnceItsSaveHeaderIsWritten) {
    ASSERT_EQ(start_data_start(nullptr, 0, 0), 1);
    EXPECT_EQ(common_data.save.town.town_id & 0xFF00, 0x3000);
    EXPECT_EQ(common_data.save.town.present, 1);
    EXPECT_FALSE(common_block_is_valid());
    EXPECT_EQ(start_data_begin(nullptr, 1, 1, 1), 0);
    common_block_header_set(&common_data.save.header);
    EXPECT_EQ(common_data.save.header.town_id, common_data.save.town.town_id);
    EXPECT_TRUE(common_block_is_valid());
    EXPECT_EQ(start_data_begin(nullptr, 1, 1, 1), 1);
    EXPECT_EQ(common_data.rt.start_kind, kStartKindNewPlayer);
}

TEST_F(StartDataTest, ReturningPlayerWithoutSetUpArrivesEmptyHanded) {
    valid_town();
    uint8_t* record = common_data.save.players[1];
    player_pocket_set(record, 0, 0x2100, 2);
    player_pocket_set(record, 14, 0x2F00, 1);
    CommonBlockBuilder(0x20 + 0x2440).u32(kPrWallet, 51234);
    record[kPrSetUp] = 0;
    EXPECT_EQ(start_data_begin(nullptr, 1, 2, 1), 1);
    for (int s = 0; s < 15; s++) EXPECT_EQ(player_pocket_item(record, s), 0) << s;
    uint32_t wallet;
    std::memcpy(&wallet, record + kPrWallet, 4);
    EXPECT_EQ(wallet, 0u);
    EXPECT_EQ(record[kPrSetUp], 1);
    EXPECT_EQ(common_data.rt.player_no, 1);
    // A second return keeps what the player holds.
    player_pocket_set(record, 0, 0x2100, 2);
    EXPECT_EQ(start_data_begin(nullptr, 1, 2, 1), 1);
    EXPECT_EQ(player_pocket_item(record, 0), 0x2100);
}

// The day's catch-up starts with no current house number and no last field (both -1), so the
// words left by an earlier session (here house 2's room) do not carry into the new day; a refused
// start runs no catch-up and keeps them.
TEST_F(StartDataTest, CatchUpForgetsTheLastHouseAndField) {
    struct Case {
        int player, index;
        int32_t answer;
        uint16_t house_no, last_field;
    };
    const Case cases[] = {
        {1, 2, 1, 0xFFFF, 0xFFFF}, // player 1 returns
        {1, 1, 0, 2, 0x6002},      // a new player in player 1's slot is refused
    };
    for (const Case& c : cases) {
        common_block_clear();
        valid_town();
        player_record(c.player).u8(kPrSetUp, 1);
        common_data.rt.house_no = 2;
        common_data.rt.last_field = 0x6002;
        EXPECT_EQ(start_data_start(nullptr, c.player, c.index), c.answer) << c.index;
        EXPECT_EQ(common_data.rt.house_no, c.house_no) << c.index;
        EXPECT_EQ(common_data.rt.last_field, c.last_field) << c.index;
    }
}

// A stored player's first return into the town marks the session's first-start byte, which
// moves the face to the sets of the second half (index 8 x sex + face + 48, less 16 unstung);
// a return with the marker already set and a new player leave it clear.
TEST_F(StartDataTest, FirstReturnMarksTheFirstStartFaceForTheSession) {
    struct Case {
        int index;
        int player;
        uint8_t marker;
        uint8_t flag;
        int32_t face_set;
    };
    // Player 1 is a girl with face 5: 8 + 5 + 48 - 16 = 45 when marked, 13 when not.
    for (const Case c : {Case{2, 1, 0, 1, 45}, Case{2, 1, 1, 0, 13}, Case{1, 2, 0, 0, -1}}) {
        common_block_clear();
        valid_town();
        uint8_t* record = common_data.save.players[c.player];
        record[kPrSex] = 1;
        record[kPrFace] = 5;
        record[kPrSetUp] = c.marker;
        ASSERT_EQ(start_data_begin(nullptr, c.player, c.index, 1), 1) << c.index;
        EXPECT_EQ(common_data.rt.player.new_player_flag, c.flag) << c.index << " " << int{c.marker};
        EXPECT_EQ(record[kPrSetUp], 1) << c.index;
        if (c.face_set >= 0) EXPECT_EQ(m_player_face_set_index(), c.face_set) << int{c.marker};
    }
}

// The house module's part of the arrival: a returning player's house counts the days away in
// pests; a new player's arrival starts every house without an owner clean and leaves owned
// houses to their own count.
TEST_F(StartDataTest, ArrivalsReckonTheHousePests) {
    const RtcDateTime left = rtc_at(2001, 3, 1, 10, 0, 0, 4);
    const RtcDateTime now = rtc_at(2001, 3, 10, 9, 0, 0, 6);
    const auto pests = [](int house, const RtcDateTime& date, uint8_t level) {
        std::memcpy(house_record(house) + kHousePestDate, &date, sizeof date);
        house_record(house)[kHousePestLevel] = level;
    };
    const auto date_of = [](int house) {
        RtcDateTime d;
        std::memcpy(&d, house_record(house) + kHousePestDate, sizeof d);
        return d;
    };
    for (int index : {2, 3}) {
        common_block_clear();
        valid_town();
        house_reset_map();
        pests(house_of_player(1), left, 0);
        game_clock().now = now;
        ASSERT_EQ(start_data_begin(nullptr, 1, index, 1), 1) << index;
        EXPECT_EQ(house_record(house_of_player(1))[kHousePestLevel], 3) << index; // nine days away
    }
    common_block_clear();
    valid_town();
    orv::game_test::empty_houses();
    house_reset_map();
    house_set_owner(house_record(0), 0);
    pests(0, left, 2);
    pests(2, left, 5);
    game_clock().now = now;
    ASSERT_EQ(start_data_begin(nullptr, 2, 1, 1), 1);
    const RtcDateTime unowned = date_of(2), owned = date_of(0);
    EXPECT_TRUE(rtc_equal_fields(&unowned, &now, 0x77));
    EXPECT_EQ(house_record(2)[kHousePestLevel], 0);
    EXPECT_TRUE(rtc_equal_fields(&owned, &left, 0x77));
    EXPECT_EQ(house_record(0)[kHousePestLevel], 2);
}

TEST_F(StartDataTest, CalendarMarkByteIsNeverFour) {
    std::set<int> seen;
    for (uint32_t seed = 1; seed <= 200; seed++) {
        common_block_clear();
        ScriptedRandom r(seed);
        start_data_begin(nullptr, 0, 0, 1);
        const int v = *CommonBlockBuilder().at(0x2418A);
        EXPECT_NE(v, 4) << seed;
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 31);
        seen.insert(v);
    }
    EXPECT_GT(seen.size(), 20u);
}

TEST_F(StartDataTest, CatchUpRunsTheDayStepsInOrder) {
    valid_town();
    common_data.rt.player_record = common_data.save.players[0];
    start_data_catch_up(nullptr, 0, 1);
    const std::set<std::string> steps = {
        "npc_forget_departed_players", "npc_move_out_check",   "event_flags_reset",       "mail_milestone_letters",
        "event_close_pending_entry",   "npc_move_in_step",     "npc_homes_refresh",       "npc_clear_slots",
        "npc_home_positions",          "npc_spot_table_reset", "npc_clothing_gift_step",  "event_pending_expire",
        "event_records_expire",        "npc_day_update_all",   "npc_day_schedule_choose", "npc_deliver_pending_gifts",
        "npc_letters_day_step"};
    std::vector<std::string> order;
    for (const std::string& c : fakes.log.all())
        if (steps.count(c)) order.push_back(c);
    const std::vector<std::string> want = {
        "npc_forget_departed_players", "npc_move_out_check",   "event_flags_reset",    "mail_milestone_letters",
        "event_close_pending_entry",   "npc_move_in_step",     "npc_homes_refresh",    "npc_clear_slots",
        "npc_home_positions",          "npc_clear_slots",      "npc_spot_table_reset", "npc_clothing_gift_step",
        "event_pending_expire",        "event_records_expire", "npc_day_update_all",   "npc_day_schedule_choose",
        "npc_deliver_pending_gifts",   "npc_letters_day_step"};
    EXPECT_EQ(order, want);
}

// The catch-up clears the villager request control's runtime flag pair.
TEST_F(StartDataTest, CatchUpClearsTheRequestControlFlags) {
    valid_town();
    common_data.rt.player_record = common_data.save.players[0];
    npc_request_runtime_flags() = {1, 1};
    start_data_catch_up(nullptr, 0, 1);
    EXPECT_EQ(npc_request_runtime_flags().character_b_met, 0);
    EXPECT_EQ(npc_request_runtime_flags().reserved, 0);
}

// The day's errand step marks the finished collections on the current player: bit 0 for the
// first list, bit 2 for the second, earlier bits kept.
TEST_F(StartDataTest, CatchUpMarksFinishedCollections) {
    constexpr uint32_t kCollectionFlags = 4354;
    struct Case {
        int a, b;
        uint8_t before, after;
    };
    for (const Case c : {Case{0, 0, 0x10, 0x10}, Case{1, 0, 0x00, 0x01}, Case{0, 1, 0x02, 0x06}, Case{1, 1, 0, 0x05}}) {
        common_block_clear();
        valid_town();
        common_data.rt.player_record = common_data.save.players[0];
        common_data.rt.player_record[kCollectionFlags] = c.before;
        fakes.list_a_complete = c.a;
        fakes.list_b_complete = c.b;
        start_data_catch_up(nullptr, 0, 1);
        EXPECT_EQ(common_data.save.players[0][kCollectionFlags], c.after) << c.a << c.b;
    }
}

// Every start but a new player's chooses the villager ready to travel with the real population
// step: the slot goes into the travel-ready byte (0x19) and the date of the last move (0x213A4)
// stays as it was, in a new town (no move yet) and in a town that has one.
TEST_F(StartDataTest, StartsChooseTheTravelReadyVillagerAndKeepTheLastMoveDate) {
    struct Case {
        const char* name;
        int index;
        PackedDate last_move;
    };
    const PackedDate none{0xFFFF, 0xFF, 0xFF};
    for (const Case& c : {Case{"new town", 0, none}, Case{"returning player", 2, {2003, 12, 20}},
                          Case{"resumed play", 3, {2003, 11, 2}}, Case{"returning, no move yet", 2, none}}) {
        SCOPED_TRACE(c.name);
        VillagerTown town(fakes);
        valid_town();
        for (int slot = 0; slot < 6; slot++) town.put(slot, 20 + slot);
        std::memcpy(CommonBlockBuilder().at(kLastMoveDateAt), &c.last_move, sizeof c.last_move);
        ASSERT_EQ(start_data_begin(nullptr, 1, c.index, 1), 1);
        EXPECT_EQ(common_data.save.header.event_code[0], 6); // the villager count
        const uint8_t ready = *CommonBlockBuilder().at(kMovingOutIndexAt);
        ASSERT_LT(ready, 6);
        EXPECT_FALSE(npc_record_is_free(common_data.save.villagers[ready]));
        PackedDate last{};
        std::memcpy(&last, CommonBlockBuilder().at(kLastMoveDateAt), sizeof last);
        EXPECT_EQ(last.year, c.last_move.year);
        EXPECT_EQ(last.month, c.last_move.month);
        EXPECT_EQ(last.day, c.last_move.day);
    }
}

// The day's weather is decided once: a start later on the same day shows the saved weather, and
// a new day keeps the one decision that also noted yesterday's rain ending. On 8 April every
// decision is heavy petals; on 1 June a draw of 0.1 is fine at level 1.
TEST_F(StartDataTest, StartsKeepTheDaysOneWeather) {
    struct Case {
        const char* name;
        int month, day;
        bool new_day;
        uint8_t saved, want;
        bool rain_end;
    };
    for (const Case& c : {Case{"reload, light rain kept", 4, 8, false, 0x11, 0x11, false},
                          Case{"reload, fine kept", 4, 8, false, 0x01, 0x01, false},
                          Case{"new day after rain", 6, 1, true, 0x13, 0x01, true}}) {
        for (uint32_t seed = 1; seed <= 12; seed++) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            common_block_clear();
            clock_flags_clear();
            valid_town();
            const RtcDateTime today = rtc_at(2003, c.month, c.day, 10, 0, 0, 0);
            orv::game_test::set_game_now(today);
            common_data.save.last_played = {2003, static_cast<uint8_t>(c.month),
                                            static_cast<uint8_t>(c.new_day ? c.day - 1 : c.day)};
            common_data.save.weather = c.saved;
            ScriptedRandom r(seed);
            r.queue({0.1f});
            ASSERT_EQ(start_data_start(nullptr, 1, 2), 1);
            EXPECT_EQ(common_data.save.weather, c.want);
            EXPECT_EQ(common_data.rt.weather_kind, c.want >> 4);
            EXPECT_EQ(common_data.rt.weather_level, c.want & 0xF);
            const uint8_t* rain_end = weather_rain_end_record();
            EXPECT_EQ(rain_end[2], c.rain_end ? 1 : 0);
            if (c.rain_end) {
                EXPECT_EQ(rain_end[0], c.month);
                EXPECT_EQ(rain_end[1], c.day);
            }
        }
    }
}

// A player's start picks the day's wind range: up to 24 February the wind is never calm, so its
// low end is 0.4 (moderate) or 0.6 (strong), and a gust whose draw is even blows downwards.
TEST_F(StartDataTest, StartsPickTheDaysWindRange) {
    const WindState at_load = wind_state;
    for (uint32_t seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE(seed);
        common_block_clear();
        valid_town();
        wind_state = {8192.0f, 8192.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 36000.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f};
        orv::game_test::set_game_now(rtc_at(2003, 2, 3, 10, 0, 0, 1));
        ScriptedRandom r(seed);
        ASSERT_EQ(start_data_start(nullptr, 1, 2), 1);
        const float low = wind_state.low, high = wind_state.high;
        EXPECT_TRUE((low == 0.4f && high == 0.6f) || (low == 0.6f && high == 1.0f)) << low << " " << high;
        r.queue({0.5f, 0.25f});
        wind_init();
        EXPECT_FLOAT_EQ(wind_state.strength, low + (high - low) * 0.5f);
        r.queue({0.5f, 0.5f, 0.5f});
        wind_move();
        EXPECT_EQ(wind_state.gust_state, 2);
        EXPECT_FLOAT_EQ(wind_state.gust_target, low - 0.3f - 0.05f);
    }
    wind_state = at_load;
}

TEST_F(StartDataTest, HouseTextsJoinFourTrimmedLines) {
    fakes.strings = {{1898, "Home  "}, {1899, "sweet"}, {1900, ""}, {1901, "home"}};
    start_data_house_texts();
    const char want[] = "Home\xCDsweet\xCD\xCDhome";
    for (int h = 0; h < 4; h++)
        EXPECT_EQ(std::memcmp(common_data.save.houses[h] + 0x25F4, want, sizeof want - 1), 0) << h;
}

} // namespace
