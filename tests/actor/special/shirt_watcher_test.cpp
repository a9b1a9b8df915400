// The shirt watcher: the four-talk introduction and its answers, the gift of the fifth talk that
// makes the partner, no progress in the block of the last counted talk, full pockets, the
// partner's new shirts shown twice in a row, shirts already seen, ten shirts, and other players.
#include "actor/special/ac_shirt_watcher.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace orv::game_test;

// The index is not the kind: entries 2 and 3 belong to kinds 3 and 4. Each list holds a single
// item, so a gift shows which list it was drawn from.
constexpr uint16_t kGifts[4] = {0x1100, 0x2A00, 0x2B00, 0x2C00}; // lists of kinds 0, 2, 3, 4 (type 9)

struct WatcherRig : ShopFloorRig {
    ScriptedRandom random;
    GoodsFixture goods;
    Actor* a = nullptr;
    shirt_watcher* w = nullptr;
    // With a stale slot, the runtime slot he opens was left dirty by an earlier user.
    explicit WatcherRig(bool stale_slot = false) {
        install_shirt_watcher();
        if (stale_slot) {
            // The slot is opened, filled with 0xFF and released before the watcher is made, so his
            // own opening gets memory with old contents.
            uint8_t* old = event_slot_b_open(12, 3);
            std::memset(old, 0xFF, 6);
            event_slot_b_release(12, 3);
        }
        // The watcher's talk and partner records are then kept in the real event storage rather
        // than in the fake slots.
        message_services().event_slot_data = &event_slot_data_real;
        goods.list(0, 9, {kGifts[0]});
        goods.list(2, 9, {kGifts[1]});
        goods.list(3, 9, {kGifts[2]});
        goods.list(4, 9, {kGifts[3]});
        for (int i = 0; i < kPockets; i++) player_pocket_set(player_current(), i, 0, 0);
        // The shirt worn unless a test changes it; it is the one recorded when a test reaches the
        // introduction's gift without calling wear.
        wear(0x2400);
        demo_board_clear();
        a = spawn_character(kShirtWatcherProfile, kShirtWatcherId, 300.0f, 300.0f);
        w = a != nullptr ? shirt_watcher_of(a) : nullptr;
    }
    // The board is shared by all tests, so signals set here are not left for the next one.
    ~WatcherRig() { demo_board_clear(); }
    static void wear(uint16_t shirt) { std::memcpy(player_current() + kPrClothing + 2, &shirt, 2); }
    // A talk as it starts: the line's message and its talk process.
    int32_t talk() {
        // As -1 is no message, a talk that requests nothing can't return the line of the talk
        // before it.
        talk_message = -1;
        shirt_watcher_talk_start(a, world.play());
        w->npc.talk_start(a, world.play());
        return talk_message;
    }
    // The watcher seen in another block (a talk there counts again).
    void elsewhere() { a->block_x = static_cast<int8_t>(a->block_x + 1); }
    static void fill_pockets() {
        for (int i = 0; i < kPockets; i++) player_pocket_set(player_current(), i, 0x2501, 0);
    }
};

// The stage counts the talks of the introduction: stages 0 to 2 give fixed lines, stage 3 a line
// chosen by the answers, and stage 4 the gift. Each counted talk needs a new block.
TEST(ShirtWatcher, IntroductionThenTheGiftThatMakesThePartner) {
    struct Case {
        uint8_t answers;
        int32_t last_line;
        uint16_t gift;
    };
    // Answers 0-3 give the fourth line 1970, 1972, 1969, 1971 and a gift of kinds 0, 2, 4, 3.
    const Case cases[] = {{0, 1970, kGifts[0]}, {1, 1972, kGifts[1]}, {2, 1969, kGifts[3]}, {3, 1971, kGifts[2]}};
    for (const Case& c : cases) {
        WatcherRig rig;
        ASSERT_NE(rig.w, nullptr);
        ASSERT_NE(rig.w->talk, nullptr);
        ASSERT_NE(rig.w->partner, nullptr);
        EXPECT_TRUE(player_id_is_empty(rig.w->partner->partner));
        const int32_t lines[3] = {1962, 1963, 1966};
        const int32_t processes[3] = {0, 1, 2};
        for (int i = 0; i < 3; i++) {
            rig.elsewhere();
            EXPECT_EQ(rig.talk(), lines[i]) << i;
            EXPECT_EQ(rig.w->process, processes[i]);
            EXPECT_EQ(rig.w->talk->stage, i + 1);
        }
        // Written directly because talk() only opens a talk and never runs the step that would
        // store an answer.
        rig.w->talk->answers = c.answers;
        rig.elsewhere();
        EXPECT_EQ(rig.talk(), c.last_line) << int(c.answers);
        EXPECT_EQ(rig.w->process, 3);
        EXPECT_EQ(rig.w->talk->stage, 4);
        // Differs from the rig's 0x2400, so the seen list must hold the shirt worn at the gift
        // talk and not an earlier one.
        rig.WatcherRig::wear(0x2405);
        rig.elsewhere();
        EXPECT_EQ(rig.talk(), 1978);
        EXPECT_EQ(rig.w->process, 5);
        EXPECT_EQ(player_pocket_item(player_current(), 0), c.gift);
        EXPECT_EQ(player_pocket_condition(player_current(), 0), 1);
        EXPECT_EQ(player_id_equal(rig.w->partner->partner, player_current()), 1);
        EXPECT_EQ(rig.w->partner->count, 1);
        EXPECT_EQ(rig.w->partner->seen[0], 0x2405);
        // The same counter now serves the partner's shirts, where 0 means that no new shirt is
        // waiting to be shown again.
        EXPECT_EQ(rig.w->talk->stage, 0);
        EXPECT_TRUE(rig.fakes.log.has("event_set_flags(61,64)"));
    }
}

TEST(ShirtWatcher, NewTalkSlotStartsEmpty) {
    // If the old bytes were kept, the stage would not be 0 and the introduction would not open
    // with its first line.
    WatcherRig rig(true);
    ASSERT_NE(rig.w, nullptr);
    EXPECT_EQ(rig.w->talk->stage, 0);
    EXPECT_EQ(rig.w->talk->answers, 0);
    rig.elsewhere();
    EXPECT_EQ(rig.talk(), 1962);
}

TEST(ShirtWatcher, SameBlockGivesPassingLinesWithoutProgress) {
    WatcherRig rig;
    ASSERT_NE(rig.w, nullptr);
    rig.elsewhere();
    EXPECT_EQ(rig.talk(), 1962);
    struct Case {
        float r;
        int32_t message;
    };
    // The line is 1980 plus the whole part of three times the random value: 0.4 gives 1.2 and so
    // 1981, 0.99 gives 2.97 and so 1982.
    for (const Case& c : {Case{0.0f, 1980}, Case{0.4f, 1981}, Case{0.99f, 1982}}) {
        rig.random.queue({c.r});
        EXPECT_EQ(rig.talk(), c.message) << c.r;
        EXPECT_EQ(rig.w->talk->stage, 1);
        EXPECT_EQ(rig.w->process, 0);
    }
    rig.elsewhere();
    EXPECT_EQ(rig.talk(), 1963);
}

TEST(ShirtWatcher, FullPocketsRecordNothing) {
    // The introduction's gift: 1977, the block not recorded, so the next talk there tries again.
    WatcherRig rig;
    ASSERT_NE(rig.w, nullptr);
    // Jumps to the gift talk; answers 1 selects kind 2, which is kGifts[1].
    rig.w->talk->stage = 4;
    rig.w->talk->answers = 1;
    WatcherRig::fill_pockets();
    rig.elsewhere();
    const uint8_t block_x = rig.w->talk->block_x;
    EXPECT_EQ(rig.talk(), 1977);
    EXPECT_EQ(rig.w->talk->block_x, block_x);
    EXPECT_TRUE(player_id_is_empty(rig.w->partner->partner));
    EXPECT_EQ(rig.w->partner->count, 0);
    EXPECT_EQ(rig.talk(), 1977) << "not the passing line";
    // Just one pocket is free, so the gift has to land in pocket 9.
    player_pocket_set(player_current(), 9, 0, 0);
    EXPECT_EQ(rig.talk(), 1978);
    EXPECT_EQ(player_pocket_item(player_current(), 9), kGifts[1]);

    // The partner's gift: 11096, the shirt not recorded.
    rig.WatcherRig::wear(0x2406);
    // No new block was needed here: the partner's talks go by the shirt worn, not by the place.
    EXPECT_EQ(rig.talk(), 11084);
    WatcherRig::fill_pockets();
    EXPECT_EQ(rig.talk(), 11096);
    EXPECT_EQ(rig.w->partner->count, 1);
    // The stage stays at 1, so wearing the same shirt with a free pocket can still earn the gift.
    EXPECT_EQ(rig.w->talk->stage, 1);
}

TEST(ShirtWatcher, PartnersShirts) {
    WatcherRig rig;
    ASSERT_NE(rig.w, nullptr);
    player_id_copy(rig.w->partner->partner, player_current());
    rig.w->partner->count = 1;
    rig.w->partner->seen[0] = 0x2400;
    // The worn shirt already seen: one of 1983-1985, the stage back to 0.
    rig.w->talk->stage = 1;
    // 0.7 times 3 is 2.1, which picks the third line, 1985.
    rig.random.queue({0.7f});
    EXPECT_EQ(rig.talk(), 1985);
    EXPECT_EQ(rig.w->talk->stage, 0);
    // A new shirt: 11084 and its question; another new one instead: 11084 again.
    rig.WatcherRig::wear(0x2401);
    EXPECT_EQ(rig.talk(), 11084);
    EXPECT_EQ(rig.w->process, 4);
    EXPECT_EQ(rig.w->talk->last_shirt, 0x2401);
    // A different new shirt replaces the remembered one and asks again, so the gift needs one
    // shirt in two talks in a row.
    rig.WatcherRig::wear(0x2402);
    EXPECT_EQ(rig.talk(), 11084);
    EXPECT_EQ(rig.w->talk->last_shirt, 0x2402);
    // The same new shirt at the next talk: the gift by the answers, the shirt recorded.
    rig.w->talk->answers = 2;
    EXPECT_EQ(rig.talk(), 11097);
    EXPECT_EQ(rig.w->process, 5);
    EXPECT_EQ(player_pocket_item(player_current(), 0), kGifts[3]);
    EXPECT_EQ(rig.w->partner->count, 2);
    EXPECT_EQ(rig.w->partner->seen[1], 0x2402);
    EXPECT_EQ(rig.w->talk->stage, 0);
    // Shown again, it is a known shirt now.
    rig.random.queue({0.0f});
    EXPECT_EQ(rig.talk(), 1983);
}

TEST(ShirtWatcher, TenShirtsSeen) {
    WatcherRig rig;
    ASSERT_NE(rig.w, nullptr);
    player_id_copy(rig.w->partner->partner, player_current());
    rig.w->partner->count = 10;
    for (int i = 0; i < 10; i++) rig.w->partner->seen[i] = static_cast<uint16_t>(0x2400 + i);
    rig.WatcherRig::wear(0x2420);
    for (float r : {0.0f, 0.5f, 0.99f}) {
        rig.random.queue({r});
        EXPECT_EQ(rig.talk(), 11099 + static_cast<int32_t>(r * 3)) << r;
        EXPECT_EQ(rig.w->partner->count, 10);
    }
    // The tenth recorded shirt: the search of the seen list comes before the test for ten, so a
    // known shirt keeps its own lines.
    rig.WatcherRig::wear(0x2409);
    rig.random.queue({0.4f});
    EXPECT_EQ(rig.talk(), 1984) << "a known shirt still";
}

TEST(ShirtWatcher, OtherPlayersHearOfThePartner) {
    WatcherRig rig;
    ASSERT_NE(rig.w, nullptr);
    uint8_t* first = player_current();
    // The name must be in the record before the identity is copied, since the line about the
    // partner inserts it from that copy, padded to eight characters.
    std::memcpy(first, "Maren   ", 8);
    player_id_copy(rig.w->partner->partner, first);
    // Ilka becomes the talker here, which is why the first player's record was fetched beforehand.
    make_town_player(1, "Ilka", 0xF002, true);
    for (float r : {0.0f, 0.5f, 0.99f}) {
        rig.random.queue({r});
        EXPECT_EQ(rig.talk(), 1986 + static_cast<int32_t>(r * 3)) << r;
        EXPECT_EQ(field_text(mMsg_get_window()->insert_words[0], 8), "Maren   ");
    }
}

TEST(ShirtWatcher, AnswerProcesses) {
    struct Case {
        int32_t process;
        uint8_t before;
        int32_t answer;
        uint8_t after;
    };
    // Process 1 puts the answer in bit 0 and process 2 in bit 1, keeping the other bit: 2 becomes
    // 3 in process 1. Process 3 depends on the old value as well as the choice: choice 1 turns 3
    // into 2 but 1 into 3.
    const Case cases[] = {
        {1, 0, 0, 0}, {1, 0, 1, 1}, {1, 2, 2, 3}, {2, 0, 0, 0}, {2, 1, 1, 3}, {2, 0, 1, 2},
        {3, 3, 0, 1}, {3, 2, 0, 0}, {3, 2, 1, 2}, {3, 3, 1, 2}, {3, 1, 1, 3}, {3, 0, 2, 3},
    };
    for (const Case& c : cases) {
        WatcherRig rig;
        ASSERT_NE(rig.w, nullptr);
        rig.w->talk->answers = c.before;
        shirt_watcher_set_process(rig.w, c.process);
        rig.w->talk_proc(rig.w, rig.world.play());
        EXPECT_EQ(rig.w->process, c.process) << "waits at the continue code";
        rig.window_waits(1962, c.answer);
        rig.w->talk_proc(rig.w, rig.world.play());
        EXPECT_EQ(rig.w->process, 0);
        EXPECT_EQ(rig.w->talk->answers, c.after) << c.process << " " << int(c.before) << " " << c.answer;
    }
}

TEST(ShirtWatcher, PartnersQuestionAndTheWrappedGift) {
    struct Case {
        int32_t message;
        uint8_t answers;
    };
    // The partner's question has no choice of its own to read: the message on show when the signal
    // comes decides the answers.
    for (const Case& c : {Case{11093, 2}, Case{11094, 3}, Case{11095, 1}, Case{11084, 0}}) {
        WatcherRig rig;
        ASSERT_NE(rig.w, nullptr);
        rig.msgs.messages[c.message] = "q";
        rig.msgs.install();
        rig.w->talk->answers = 3;
        // A value left from earlier must not count as the signal, so entering process 4 clears
        // this entry.
        demo_board_set(4, 9, 5);
        shirt_watcher_set_process(rig.w, 4);
        EXPECT_EQ(demo_board_get(4, 9), 0);
        rig.window_waits(c.message);
        rig.w->talk_proc(rig.w, rig.world.play());
        EXPECT_EQ(rig.w->process, 4);
        demo_board_set(4, 9, 1);
        rig.w->talk_proc(rig.w, rig.world.play());
        EXPECT_EQ(rig.w->process, 0);
        EXPECT_EQ(demo_board_get(4, 9), 0);
        EXPECT_EQ(rig.w->talk->answers, c.answers) << c.message;
    }
    WatcherRig rig;
    ASSERT_NE(rig.w, nullptr);
    shirt_watcher_set_process(rig.w, 5);
    rig.w->talk_proc(rig.w, rig.world.play());
    EXPECT_EQ(rig.w->process, 5);
    demo_board_set(4, 1, 2);
    rig.w->talk_proc(rig.w, rig.world.play());
    EXPECT_EQ(rig.w->process, 6);
    // No gift was handed out in this rig, so the item shown does not come from the pockets; 0x251C
    // stands in for whatever is wrapped.
    EXPECT_EQ(demo_board_get(5, 0), 0x251C);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 1);
}

} // namespace
