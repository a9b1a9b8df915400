// Snowmen melting by day and season, the lighthouse week's status, nights and results, the told
// flags, the event talk index and gifts, and the event character's talk opening with the item
// exchange.
#include "support/game/game_harness.h"

#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event_talk.h"
#include "game/m_message.h"
#include "game/m_lighthouse.h"
#include "game/m_room.h"
#include "game/m_snowman.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace orv::game_test;

class TownRecords : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        common_data.rt.player_no = 0;
        common_data.rt.player_record = ::player_record(0);
        game_clock().now = rtc_at(2004, 1, 3, 12);
    }
    void at(int month, int day, int hour = 12, int minute = 0) {
        game_clock().now = rtc_at(2004, month, day, hour, minute);
    }
    FakeNeighbours fakes;
    ScriptedRandom rnd;
};

TEST_F(TownRecords, NewSnowballsWaitUntilSixAfterASnowmanWasBuilt) {
    struct Case {
        uint8_t built[4]; // year modulo 100, month, day, hour
        int year, month, day, hour;
        bool ok;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 2004, 1, 3, 12, true},    // none built yet
        {{4, 1, 3, 10}, 2004, 1, 3, 9, true},    // before it was built
        {{4, 1, 3, 10}, 2004, 1, 3, 10, false},  // the hour it was built
        {{4, 1, 3, 10}, 2004, 1, 4, 5, false},   // up to 5 the next morning
        {{4, 1, 3, 10}, 2004, 1, 4, 6, true},    // from 6
        {{4, 1, 3, 5}, 2004, 1, 3, 5, false},    // built by 5: only that morning
        {{4, 1, 3, 4}, 2004, 1, 3, 6, true},     // ... and 6 the same day
        {{4, 1, 31, 20}, 2004, 2, 1, 5, false},  // the next day across a month
        {{4, 2, 29, 20}, 2004, 3, 1, 4, false},  // a leap February
        {{4, 12, 31, 23}, 2005, 1, 1, 5, false}, // and across a year
        {{4, 12, 31, 23}, 2005, 1, 1, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day) + " " + std::to_string(c.hour));
        std::memcpy(snowman_built_date(), c.built, 4);
        game_clock().now = rtc_at(c.year, c.month, c.day, c.hour);
        EXPECT_EQ(event_snowball_date_ok(), c.ok);
    }
}

TEST_F(TownRecords, SnowmenMeltAStageADayInWinterAndGoOtherwise) {
    struct Case {
        int season, record, stage, days;
        uint16_t after;
        uint8_t size1, size2;
    } cases[] = {
        {3, 1, 1, 1, 0xA008 + 3 + 2, 204, 80}, // stage 1 -> 2, sizes x 0.8
        {3, 1, 1, 2, 0, 0, 0},                 // 1 + 2 is not below 3
        {3, 0, 0, 3, 0, 0, 0},                 // three days away
        {3, 2, 0, 2, 0xA008 + 6 + 2, 163, 64}, // 255 -> 204 -> 163, 100 -> 80 -> 64
        {2, 0, 0, 1, 0, 0, 0},                 // not winter
        {3, 0, 0, -5, 0xA008 + 1, 204, 80},    // set back: one day
    };
    for (const Case& c : cases) {
        game_clock().season = c.season;
        uint8_t* rec = snowman_record(c.record);
        rec[0] = 1;
        rec[1] = 255;
        rec[2] = 100;
        rec[3] = 2;
        uint16_t code = static_cast<uint16_t>(0xA008 + 3 * c.record + c.stage);
        EXPECT_EQ(snowman_day_step(&code, c.days), 1);
        EXPECT_EQ(code, c.after) << c.record << "," << c.days;
        EXPECT_EQ(rec[0], c.after ? 1 : 0);
        EXPECT_EQ(rec[1], c.size1);
        EXPECT_EQ(rec[2], c.size2);
    }
    uint16_t other = 0xA011;
    EXPECT_EQ(snowman_day_step(&other, 1), 0);
    EXPECT_EQ(other, 0xA011);
    // The set-back day step clears the build date.
    auto* save = reinterpret_cast<uint8_t*>(&common_data.save);
    std::memset(save + 0x2138F, 7, 4);
    uint16_t code = 0xA008;
    game_clock().season = 3;
    snowman_day_step(&code, -1);
    EXPECT_EQ(save[0x2138F] | save[0x21392], 0);
}

TEST_F(TownRecords, SnowmanRecordsFillInOrderAndClearByItem) {
    rnd.queue({0.7f});
    snowman_records_clear();
    EXPECT_EQ(snowman_talk_variant, 2);
    const uint8_t bytes[4] = {1, 200, 150, 3};
    const Vec3f p{100.0f, 0.0f, 100.0f};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(snowman_free_record(), i);
        snowman_register(&p, bytes);
    }
    EXPECT_EQ(snowman_free_record(), -1);
    uint16_t code = 0xA008 + 3 * 1 + 2;
    EXPECT_EQ(snowman_record_clear_for_item(&code), 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(snowman_free_record(), 1);
    code = 0x2100;
    EXPECT_EQ(snowman_record_clear_for_item(&code), 0);
    EXPECT_EQ(code, 0x2100);
}

TEST_F(TownRecords, LighthouseWeekStatusAndNights) {
    EXPECT_EQ(lighthouse_week_may_start(), 1);
    EXPECT_EQ(lighthouse_week_status(&game_clock().now), 3);
    lighthouse_week_begin(); // 3 January 2004, player 0
    EXPECT_EQ(lighthouse_week()[5], 1);
    const std::pair<int, int> days[] = {{3, 0}, {4, 1}, {10, 1}, {11, 2}, {20, 2}, {21, 3}, {2, 3}};
    for (const auto& [day, status] : days) {
        const RtcDateTime d = rtc_at(2004, 1, day, 23, 59);
        EXPECT_EQ(lighthouse_week_status(&d), status) << day;
    }
    at(1, 5, 17, 59);
    EXPECT_EQ(lighthouse_can_light(), 0); // before 18:00
    at(1, 5, 21, 59);
    EXPECT_EQ(event_window_today(), 1);
    EXPECT_EQ(lighthouse_can_light(), 1);
    lighthouse_light();
    EXPECT_EQ(lighthouse_week()[4], 1 << 1);
    EXPECT_EQ(lighthouse_week()[5], 0x11);
    EXPECT_EQ(lighthouse_can_light(), 0); // tonight is lit
    at(1, 6, 1, 0);
    EXPECT_EQ(lighthouse_is_lit(), 1); // still the evening before
    at(1, 6, 19, 0);
    EXPECT_EQ(lighthouse_is_lit(), 0);
    EXPECT_EQ(lighthouse_week_taken(), 1);
    EXPECT_EQ(lighthouse_week_may_start(), 0);
    at(1, 21);
    EXPECT_EQ(lighthouse_week_taken(), 0);
    EXPECT_EQ(lighthouse_week_may_start(), 1); // expired: cleared
    EXPECT_EQ(lighthouse_week()[3], 0);
}

TEST_F(TownRecords, LighthouseResultsByNightsTakersAndLighters) {
    struct Case {
        int month;
        uint8_t nights, players;
        int player, current, result;
    } cases[] = {
        {2, 0x7F, 0x11, -1, 0, 3}, // all lit, the current player lit
        {2, 0x7F, 0x01, -1, 0, 0}, // all lit, took the task but never lit
        {2, 0x5F, 0x11, -1, 0, 4}, // night 5 missed, the current player took the task
        {2, 0x5F, 0x12, -1, 0, 0}, // ... and did not take it
        {1, 0x7F, 0x11, -1, 0, 1}, {1, 0x5F, 0x01, -1, 0, 2},
        {2, 0x5F, 0x01, 1, 0, 0}, // asked for player 1, who did not take the task
        {2, 0x5F, 0x02, 1, 0, 4}, // player 1 did, the current player did not
        {2, 0x7F, 0x11, 4, 0, 0},
    };
    for (const Case& c : cases) {
        lighthouse_week_clear();
        at(c.month, 1);
        lighthouse_week_begin();
        uint8_t* w = lighthouse_week();
        w[4] = c.nights;
        w[5] = c.players;
        common_data.rt.player_no = static_cast<uint8_t>(c.current);
        at(c.month, 12);
        EXPECT_EQ(lighthouse_result(c.player), c.result) << c.month << "," << int(c.nights) << "," << int(c.players);
    }
    // Taking a result closes it for that player only (the follow-up test answers 0).
    lighthouse_week_clear();
    at(2, 1);
    lighthouse_week_begin();
    lighthouse_week()[5] = 0x03;
    at(2, 12);
    lighthouse_result_taken(-1);
    EXPECT_EQ(lighthouse_week()[6], 0x01);
    EXPECT_EQ(lighthouse_result(0), 0);
    EXPECT_EQ(lighthouse_result(1), 4);
    EXPECT_EQ(lighthouse_prize(), 8100);
    lighthouse_week()[2] = 1;
    EXPECT_EQ(lighthouse_prize(), 12400);
    lighthouse_week()[5] = 0x33;
    lighthouse_forget_player(1);
    EXPECT_EQ(lighthouse_week()[5], 0x13);
}

TEST_F(TownRecords, ToldFlagsLiveInTwoWords) {
    uint8_t* rec = ::player_record(0);
    player_event_set_told(30);
    uint32_t high;
    std::memcpy(&high, rec + 0x23DC, 4);
    EXPECT_EQ(high, 1u << 2);
    EXPECT_EQ(player_event_told(30), 1);
    player_event_set_told(5);
    uint32_t low;
    std::memcpy(&low, rec + 0x23B4, 4);
    EXPECT_EQ(low, 1u << 5);
    player_event_set_told(40);
    EXPECT_EQ(player_event_told(33), 0);
    std::memcpy(&high, rec + 0x23DC, 4);
    EXPECT_EQ(high, 1u << 2);
    EXPECT_EQ(player_event_told_32(), 0);
    player_event_set_told(32);
    EXPECT_EQ(player_event_told_32(), 1);
}

TEST_F(TownRecords, TalkIndexPrefersTheTableOverTheLaterEvents) {
    EXPECT_EQ(event_talk_index(), 255);
    fakes.event_flags[35] = 16;
    EXPECT_EQ(event_talk_index(), 103);
    fakes.event_flags[4] = 16;
    EXPECT_EQ(event_talk_index(), 101);
    fakes.event_flags[102] = 16 | 4;
    EXPECT_EQ(event_talk_index(), 22);
    fakes.event_flags[94] = 4; // not with flag 16
    EXPECT_EQ(event_talk_index(), 22);
    fakes.event_flags[94] = 16;
    EXPECT_EQ(event_talk_index(), 1);
    fakes.event_flags[80] = 16;
    EXPECT_EQ(event_talk_index(), 0);

    rnd.queue({0.999f, 0.0f});
    EXPECT_EQ(event_gift_item(0), 0x2B0F);
    EXPECT_EQ(event_gift_item(13), ftr_index_to_item(1246, 0));
    EXPECT_EQ(event_gift_item(25), 0x3094);
    ::player_record(0)[kPrSex] = 1;
    EXPECT_EQ(event_gift_item(25), 0x30A4);
    EXPECT_EQ(event_gift_item(7), 0x307C);
    EXPECT_EQ(event_gift_item(28), 0x2800);
    EXPECT_EQ(event_gift_item(103), 0x2800);
    fakes.event_flags.clear();
    fakes.event_flags[12] = 16;
    EXPECT_EQ(event_trio_index(), 1);
}

TEST_F(TownRecords, TalkOpeningByToldFlagAndVisitor) {
    EventCharacterTalk c{0, 0, 0, 7};
    EXPECT_EQ(event_talk_open(&c), 12928 + 70);
    EXPECT_EQ(c.talk_state, 4);
    player_event_set_told(7);
    EXPECT_EQ(event_talk_open(&c), 12928 + 75);
    EXPECT_EQ(c.talk_state, 7);
    common_data.rt.player_no = 4;
    EXPECT_EQ(event_talk_open(&c), 12928 + 79);
    EXPECT_EQ(c.talk_state, 8);
}

TEST_F(TownRecords, ItemExchangeStepsOncePerDay) {
    uint8_t* rec = ::player_record(0);
    EventCharacterTalk c{0, 0, 0, 103};
    at(3, 10);
    // The start: the first item is given.
    EXPECT_EQ(event_talk_open(&c), 13346);
    EXPECT_EQ(c.talk_state, 2);
    EXPECT_EQ(c.message_step, 3);
    EXPECT_EQ(player_pocket_item(rec, 0), 0x2523);
    EXPECT_EQ(rec[0x23C2], 0);
    // The same day: nothing more.
    rnd.queue({0.0f});
    EXPECT_EQ(event_talk_open(&c), 13363);
    EXPECT_EQ(c.talk_state, 6);
    EXPECT_EQ(c.message_step, 18);
    EXPECT_EQ(player_pocket_item(rec, 0), 0x2523);
    // The next day the held item is exchanged for the next one.
    at(3, 11);
    EXPECT_EQ(event_talk_open(&c), 13351);
    EXPECT_EQ(c.talk_state, 1);
    EXPECT_EQ(player_pocket_item(rec, 0), 0x2524);
    EXPECT_EQ(rec[0x23C2], 1);
    EXPECT_EQ(fakes.insert_words.count(0), 1u);
    // The twelfth item held on a later day gives the prize.
    player_pocket_set(rec, 0, 0x252F, 0);
    at(3, 12);
    EXPECT_EQ(event_talk_open(&c), 13354);
    EXPECT_EQ(player_pocket_item(rec, 0), kExchangePrize);
    EXPECT_EQ(c.gift, kExchangePrize);
    EXPECT_EQ(rec[0x23C2], 13);
    // Two exchange items: both are taken back.
    player_pocket_set(rec, 0, 0x2523, 0);
    player_pocket_set(rec, 3, 0x2526, 0);
    at(3, 14);
    EXPECT_EQ(event_talk_open(&c), 13372);
    EXPECT_EQ(c.talk_state, 0);
    EXPECT_EQ(player_pocket_item(rec, 0), 0);
    EXPECT_EQ(player_pocket_item(rec, 3), 0);
}

} // namespace

// The talk states after the opening: the following message on continue, the gift of a first
// talk by the free pocket, the exchange's gift on the board and the player's wait.
class EventTalkStates : public TownRecords {
protected:
    void SetUp() override {
        TownRecords::SetUp();
        for (int32_t n : {13363, 12998, 13351}) msgs.messages[n] = "Hello.";
        msgs.install();
        mMsg_play_init();
        demo_reset();
        demo_board_clear();
        msgs.window()->next_message = 0;
    }
    int32_t next() const { return const_cast<ScriptedMessages&>(msgs).window()->next_message; }
    ScriptedMessages msgs{fakes};
};

TEST_F(EventTalkStates, FollowingMessagesGoOnContinueOnly) {
    for (uint8_t state : {2, 6}) {
        SCOPED_TRACE(state);
        EventCharacterTalk c{0, state, 18, 103};
        mMsg_play_init();
        msgs.window()->next_message = 0;
        event_talk_state_step(&c, nullptr);
        EXPECT_EQ(c.talk_state, state);
        EXPECT_EQ(next(), 0);
        msgs.waits_at(13363);
        event_talk_state_step(&c, nullptr);
        EXPECT_EQ(next(), 13346 + 18);
        EXPECT_EQ(c.message_step, 19);
        EXPECT_EQ(c.talk_state, state + 1);
    }
}

TEST_F(EventTalkStates, FirstTalkGiftNeedsAFreePocketAndTheBoard) {
    uint8_t* rec = ::player_record(0);
    // A free slot: msg (3), then the gift once the board's talk row says 2.
    EventCharacterTalk c{0, 4, 0, 7};
    msgs.waits_at(12998);
    event_talk_state_step(&c, nullptr);
    EXPECT_EQ(next(), 12928 + 70 + 3);
    EXPECT_EQ(c.talk_state, 5);
    event_talk_state_step(&c, nullptr);
    EXPECT_EQ(c.talk_state, 5);
    demo_board_set(4, 1, 2);
    event_talk_state_step(&c, nullptr);
    EXPECT_EQ(c.talk_state, 9);
    EXPECT_EQ(c.gift, event_gift_item(7));
    EXPECT_EQ(player_pocket_item(rec, 0), c.gift);
    EXPECT_EQ(demo_board_get(5, 0), c.gift);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(player_event_told(7), 1);
    // Full pockets: msg (2) and the talk ends without a gift.
    for (int32_t slot; (slot = player_pocket_find(rec, 0)) >= 0;) player_pocket_set(rec, slot, 0x2000, 0);
    EventCharacterTalk full{0, 4, 0, 7};
    msgs.waits_at(12998);
    event_talk_state_step(&full, nullptr);
    EXPECT_EQ(next(), 12928 + 70 + 2);
    EXPECT_EQ(full.talk_state, 9);
}

TEST_F(EventTalkStates, ExchangeGiftGoesOnTheBoardWithItsMessage) {
    struct Case {
        uint8_t step;
        int32_t message;
        uint8_t next_step;
    };
    for (const Case& k : {Case{28, 13357, 28}, Case{9, 13355, 10}}) {
        SCOPED_TRACE(k.step);
        demo_board_clear();
        EventCharacterTalk c{kExchangePrize, 3, k.step, 103};
        event_talk_state_step(&c, nullptr);
        EXPECT_EQ(c.talk_state, 3);
        demo_board_set(4, 1, 2);
        event_talk_state_step(&c, nullptr);
        EXPECT_EQ(c.talk_state, 9);
        EXPECT_EQ(next(), k.message);
        EXPECT_EQ(c.message_step, k.next_step);
        EXPECT_EQ(demo_board_get(5, 0), kExchangePrize);
        EXPECT_EQ(demo_board_get(5, 1), 7);
    }
    // The first item's hand-over: the board moves on, then the talk ends once the giver is empty.
    demo_board_clear();
    EventCharacterTalk c{0, 0, 3, 103};
    demo_board_set(4, 9, 1);
    event_talk_state_step(&c, nullptr);
    EXPECT_EQ(demo_board_get(4, 9), 2);
    EXPECT_EQ(demo_board_get(4, 1), 3);
    event_talk_state_step(&c, nullptr);
    EXPECT_EQ(demo_board_get(4, 9), 0);
    EXPECT_EQ(c.talk_state, 9);
}
