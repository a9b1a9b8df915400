// The fishing tournament's judge: the event type by month, the slots opened and his place kept,
// the greeting by hour and told mark, the shown item sorted by its kind bits, the measuring of a
// tournament fish against the record with its prize, and full pockets that keep the record but
// hand nothing over.
#include "actor/creature/ac_turi.h"
#include "actor/special/ac_fishing_judge.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/m_fishing.h"
#include "game/m_message.h"
#include "game/m_time.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// The random numbers the contest's rolls draw, in order (0 once none are left).
std::deque<float> g_draws;
float scripted() {
    const float r = g_draws.empty() ? 0.0f : g_draws.front();
    if (!g_draws.empty()) g_draws.pop_front();
    return r;
}

constexpr uint16_t kPrize = 0x1A04;

// The judge in a town frame with the tournament stand's recording table, the prize lists and
// the clock on a June noon.
struct JudgeRig : ShopFloorRig {
    GoodsFixture goods;
    fishing_judge* judge = nullptr;
    Actor* a = nullptr;

    JudgeRig(int month = 6, int hour = 12) {
        game_clock().now.month = static_cast<uint8_t>(month);
        game_clock().now.hour = static_cast<uint8_t>(hour);
        install_fishing_judge();
        message_services().event_slot_data = &event_slot_data_real;
        for (int t : {29, 54}) {
            event_slot_release(t, 0);
            event_slot_b_release(t, 13);
        }
        // Every rarity of lists 0 and 2 draws from the first list.
        goods.list(0, 0, {kPrize});
        goods.list(2, 0, {kPrize});
        g_draws.clear();
        random_set_source(&scripted);
        demo_board_clear();
    }
    ~JudgeRig() {
        random_set_source(nullptr);
        demo_board_clear();
    }
    bool make(float x = 300.0f, float z = 300.0f) {
        a = spawn_character(kFishingJudgeProfile, kFishingJudgeId, x, z);
        judge = a != nullptr ? fishing_judge_of(a) : nullptr;
        return judge != nullptr;
    }
    int32_t type() const { return fishing_tournament_type(game_clock().now.month); }
    tournament_slot* slot() { return reinterpret_cast<tournament_slot*>(event_slot_data(type(), 0)); }
    int32_t next() { return mMsg_get_window()->next_message; }
    void go(int32_t n) { judge->set_talk_proc(judge, world.play(), n); }
    void run() { judge->talk_proc(judge, world.play()); }
    // The pocket window closed with the item of a slot chosen (0: nothing).
    void shows(uint16_t item, int slot = 3) {
        submenu_manager& menu = world.play()->submenu;
        menu.handover_count = item != 0 ? 1 : 0;
        menu.handover_list[0].item = item;
        menu.handover_list[0].slot = static_cast<uint8_t>(slot);
        if (item != 0) player_pocket_set(player_current(), slot, 0, 0);
        go(kJudgeShown);
        mMsg_get_window()->state = kMsgWaiting;
        run();
    }
};

TEST(FishingJudge, TournamentTypeByMonth) {
    for (int month = 1; month <= 12; month++) EXPECT_EQ(fishing_tournament_type(month), month == 6 ? 29 : 54) << month;
}

TEST(FishingJudge, SlotsOpenedAndPlaceKept) {
    for (int month : {6, 11}) {
        JudgeRig rig(month);
        ASSERT_EQ(rig.slot(), nullptr);
        // At noon the rival rolls a type from the first draw (0: below one half) and a size of that
        // type from the second: type 0 at one half is trunc(25 / 2.54) = 9.
        g_draws = {0.0f, 0.5f};
        ASSERT_TRUE(rig.make(300.0f, 300.0f));
        const int32_t t = month == 6 ? 29 : 54;
        ASSERT_NE(event_slot_data(t, 0), nullptr) << month;
        ASSERT_NE(event_slot_b_data(t, 13), nullptr) << month;
        EXPECT_EQ(event_slot_b_data(t, 13)[0], 0);
        // The slot opened with no record, which the rival's try at once beats: a villager holds it.
        EXPECT_EQ(rig.slot()->record_size, 9);
        EXPECT_EQ(player_id_equal_bool(rig.slot()->holder, player_current()), 0);
        for (int i = 16; i < 20; i++) EXPECT_EQ(rig.slot()->holder[i], 0xFF) << i;
        EXPECT_EQ(rig.a->collision.weight, 254);
        // The dt keeps where he stood, in whole units; the next judge stands there.
        rig.a->world.pos.x = 412.75f;
        rig.a->world.pos.z = 233.5f;
        m_actor_delete_request(rig.a);
        rig.world.frame();
        EXPECT_EQ(rig.slot()->judge_x, 412);
        EXPECT_EQ(rig.slot()->judge_z, 233);
        ASSERT_TRUE(rig.make(100.0f, 100.0f));
        EXPECT_EQ(rig.a->world.pos.x, 412.0f);
        EXPECT_EQ(rig.a->world.pos.z, 233.0f);
    }
}

TEST(FishingJudge, GreetingByHourAndToldMark) {
    struct Case {
        int hour, minute;
        bool night;
    };
    for (const Case c : {Case{17, 59, false}, Case{18, 0, true}, Case{5, 59, true}, Case{6, 0, false}}) {
        for (int player : {0, 2, 4}) {
            JudgeRig rig(6, c.hour);
            game_clock().now.min = static_cast<uint8_t>(c.minute);
            common_data.rt.player_no = static_cast<uint8_t>(player);
            ASSERT_TRUE(rig.make());
            const std::string what =
                std::to_string(c.hour) + ":" + std::to_string(c.minute) + " p" + std::to_string(player);
            auto told = [&] {
                return player == 4 ? event_slot_b_data(29, 13)[0] != 0 : (rig.slot()->told >> player & 1) != 0;
            };
            for (int talk = 0; talk < 2; talk++) {
                rig.talk_message = -1;
                rig.fakes.demo_start = nullptr;
                rig.judge->npc.talk_request(rig.a, rig.world.play());
                ASSERT_NE(rig.fakes.demo_start, nullptr);
                rig.fakes.demo_start(rig.a, rig.world.play());
                const int32_t expected = c.night ? 4334 : talk == 0 ? 4328 : 4335;
                EXPECT_EQ(rig.talk_message, expected) << what << " talk " << talk;
                EXPECT_EQ(rig.judge->npc.talk_start(rig.a, rig.world.play()), 1);
                // Day: the first talk marks told at once and offers nothing, the second offers the
                // choice. Night: no choice and no mark.
                EXPECT_EQ(told(), !c.night) << what;
                const bool choice = !c.night && talk == 1;
                demo_board_set(4, 9, 1);
                rig.msgs.waits_at(expected, 1);
                if (rig.judge->talk_proc != nullptr) rig.run();
                EXPECT_EQ(rig.next() == 4336, choice) << what << " talk " << talk;
            }
        }
    }
}

TEST(FishingJudge, ShownItemByKindBits) {
    struct Case {
        uint16_t item;
        int32_t message;
        int32_t process;
        bool back;
    };
    const Case cases[] = {
        {0x2305, 4370, kJudgeMeasure, false},    // tournament fish: its message, measured
        {0x2307, 4378, kJudgeMeasure, false},    //
        {0x2310, 4364, kJudgeKeepOrTake, false}, // other fish: its message
        {0x2204, 6117, kJudgeHandBack, true},    // goods of kind 2: back at once
        {0x1204, 6117, kJudgeHandBack, true},    // furniture with the same bits: the same
        {0x2504, 4338, kJudgeKeepOrTake, false}, // anything else
        {0x1004, 4338, kJudgeKeepOrTake, false},
    };
    for (const Case& c : cases) {
        JudgeRig rig;
        ASSERT_TRUE(rig.make());
        demo_board_clear();
        rig.shows(c.item, 5);
        EXPECT_EQ(rig.next(), c.message) << std::hex << c.item;
        EXPECT_EQ(demo_board_get(4, 1), 3);
        EXPECT_EQ(rig.judge->shown_item, static_cast<int16_t>(c.item));
        EXPECT_EQ(rig.judge->shown_slot, 5);
        EXPECT_EQ(player_pocket_item(player_current(), 5) == c.item, c.back) << std::hex << c.item;
        const JudgeTalkProc now = rig.judge->talk_proc;
        rig.go(c.process);
        EXPECT_EQ(now, rig.judge->talk_proc) << std::hex << c.item;
    }
    // Nothing chosen: the record is told, with the holder's words first (the rival's record of
    // draws 0: type 0, trunc(30 / 2.54) = 11).
    JudgeRig rig;
    ASSERT_TRUE(rig.make());
    ASSERT_EQ(rig.slot()->record_size, 11);
    std::memset(mMsg_get_window()->insert_words, 0, sizeof mMsg_get_window()->insert_words);
    rig.shows(0);
    EXPECT_EQ(rig.next(), 4336);
    EXPECT_EQ(std::memcmp(mMsg_get_window()->insert_words[0], rig.slot()->holder, 8), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mMsg_get_window()->insert_words[1]), 3), "11 ");
    EXPECT_EQ(rig.judge->talk_proc, nullptr);
}

// With the stand standing or not yet made, a shown fish is named by the contest's message (another
// fish 0x2310 is message 4364, the tournament's 0x2305 message 4370) and the tournament fish's size
// is the contest's roll of type 0 (trunc(25 / 2.54) = 9 at one half); the stand's table is there
// while the stand stands.
TEST(FishingJudge, TheContestNamesAndMeasuresTheShownFishWithOrWithoutTheStand) {
    for (bool with_stand : {true, false}) {
        SCOPED_TRACE(with_stand ? "with the stand" : "without the stand");
        JudgeRig rig;
        PlayState* p = rig.world.play();
        Actor* stand = nullptr;
        if (with_stand) {
            m_actor_register_profile(kTuriStandProfile, &turi_stand_profile);
            stand = m_actor_spawn(&p->actors, p, kTuriStandProfile, 500, 0, 500, 0, 0, 0, 255, 255, -1, kTuriStandItem,
                                  -1, 255, -1);
            ASSERT_NE(stand, nullptr);
        }
        EXPECT_EQ(service_table_pointers().fishing_contest != nullptr, with_stand);
        ASSERT_TRUE(rig.make());
        rig.shows(0x2310, 4);
        EXPECT_EQ(rig.next(), 4364);
        g_draws = {0.5f};
        rig.shows(0x2305, 5);
        EXPECT_EQ(rig.next(), 4370);
        EXPECT_EQ(rig.judge->size, 9);
        if (stand != nullptr) m_actor_delete(&p->actors, stand, p);
        EXPECT_EQ(service_table_pointers().fishing_contest, nullptr);
    }
}

TEST(FishingJudge, OtherItemGoesBackOnNo) {
    for (int a : {0, 1}) {
        JudgeRig rig;
        ASSERT_TRUE(rig.make());
        rig.shows(0x2504, 7);
        demo_board_set(4, 9, 3);
        rig.msgs.waits_at(4338, a);
        rig.run();
        EXPECT_EQ(demo_board_get(4, 9), 0);
        EXPECT_EQ(player_pocket_item(player_current(), 7) == 0x2504, a == 0) << a;
    }
}

// A tournament fish measured against the record: {record, the roll's draw, the size it gives,
// holder is the player, fish, new record, message}. Sizes: 0x2305 type 0, trunc((30 - 20 r r) /
// 2.54); 0x2306 type 1, trunc((30 + 20 r) / 2.54); 0x2307 type 2, trunc((50 + 20 r r) / 2.54). No
// record: the fish's message + 1, or 4383-4385 for the holder; a record: + 2, or 4386 for the holder.
TEST(FishingJudge, MeasuringAgainstTheRecord) {
    struct Case {
        int32_t record;
        float draw;
        int32_t size;
        bool holder;
        uint16_t fish;
        bool broken;
        int32_t message;
    };
    const Case cases[] = {
        {15, 0.5f, 15, false, 0x2306, false, 4375}, // equal is no record
        {20, 0.5f, 9, true, 0x2305, false, 4383},    {15, 0.5f, 15, true, 0x2306, false, 4384},
        {27, 0.999f, 27, true, 0x2307, false, 4385}, {14, 0.5f, 15, false, 0x2306, true, 4376},
        {0, 0.999f, 3, false, 0x2305, true, 4372},   {20, 0.5f, 21, true, 0x2307, true, 4386},
    };
    for (const Case& c : cases) {
        JudgeRig rig;
        ASSERT_TRUE(rig.make());
        uint8_t* me = player_current();
        tournament_slot* s = rig.slot();
        s->record_size = c.record;
        std::memset(s->holder, 0x11, sizeof s->holder);
        if (c.holder) std::memcpy(s->holder, me, sizeof s->holder);
        const std::string what = std::to_string(c.record) + " vs " + std::to_string(c.size);
        g_draws = {c.draw};
        rig.shows(c.fish, 2);
        EXPECT_EQ(rig.judge->size, c.size) << what;
        demo_board_set(4, 9, 4);
        rig.run();
        EXPECT_EQ(demo_board_get(4, 9), 0);
        EXPECT_EQ(rig.next(), c.message) << what;
        EXPECT_EQ(s->record_size, c.broken ? c.size : c.record) << what;
        EXPECT_EQ(player_id_equal_bool(s->holder, me) != 0, c.holder || c.broken) << what;
        RtcDateTime now;
        rtc_now(&now);
        int logged = 0;
        for (int i = 0; i < kFishingRecords; i++) {
            const FishingRecord& r = fishing_records()[i];
            if (r.size == c.size && player_id_equal_bool(r.holder, me) && r.caught_at.year == now.year &&
                r.caught_at.month == now.month && r.caught_at.day == now.day)
                logged++;
        }
        EXPECT_EQ(logged, c.broken ? 1 : 0) << what;
        EXPECT_EQ(player_pocket_find(me, kPrize) >= 0, c.broken) << what;
        if (!c.broken) {
            EXPECT_EQ(rig.judge->talk_proc, nullptr);
            continue;
        }
        // The prize is handed over on the framework's signal.
        EXPECT_EQ(rig.judge->shown_item, static_cast<int16_t>(kPrize));
        demo_board_set(4, 1, 2);
        rig.run();
        EXPECT_EQ(demo_board_get(5, 0), kPrize);
        EXPECT_EQ(demo_board_get(5, 1), 7);
        EXPECT_EQ(demo_board_get(5, 2), 0);
        EXPECT_EQ(rig.judge->talk_proc, nullptr);
    }
}

TEST(FishingJudge, FullPocketsKeepTheRecordButHandNothingOver) {
    JudgeRig rig;
    ASSERT_TRUE(rig.make());
    uint8_t* me = player_current();
    rig.slot()->record_size = 10;
    g_draws = {0.0f}; // type 0: trunc(30 / 2.54) = 11
    rig.shows(0x2305, 4);
    for (int i = 0; i < kPockets; i++) player_pocket_set(me, i, 0x2504, 0);
    demo_board_set(4, 9, 4);
    rig.run();
    EXPECT_EQ(rig.slot()->record_size, 11);
    EXPECT_NE(player_id_equal_bool(rig.slot()->holder, me), 0);
    EXPECT_LT(player_pocket_find(me, kPrize), 0);
    EXPECT_EQ(rig.judge->shown_item, 0);
    EXPECT_EQ(rig.judge->talk_proc, nullptr);
    demo_board_set(4, 1, 2);
    EXPECT_EQ(demo_board_get(5, 0), 0);
}

} // namespace
