// The furniture-set giver: the gift drawn among the pieces not yet given (all twelve given: the
// set starts again), the introduction of the event's first talk and the ask of later first
// talks, the player without the wanted item, the item taken and the piece given with its bit,
// the lines of a second talk, the self-started talk within reach, the player turned towards him
// and the idle animations before and after the talk.
#include "actor/special/ac_furniture_set_giver.h"
#include "actor/special/special_think.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// Bit i of this 16-bit word stands for piece i. Twelve pieces use the low twelve bits, so 0x0FFF
// means that all have been given.
uint16_t bits_of(const uint8_t* slot) {
    uint16_t b;
    std::memcpy(&b, slot + kSetGivenBits, 2);
    return b;
}
void set_bits(uint8_t* slot, uint16_t b) { std::memcpy(slot + kSetGivenBits, &b, 2); }

// Builds the shop floor, hooks the player's services and spawns the giver with a chosen set of
// given pieces and a chosen first roll. The counters are static because the hooks are lambdas
// without captures; the constructor resets them, so two rigs alive at once would share them.
struct GiverRig {
    ShopFloorRig rig;
    ScriptedRandom random;
    uint8_t gift_slot[32] = {};
    Actor* actor = nullptr;
    set_giver* g = nullptr;
    static inline int requests_70 = 0;
    static inline int32_t request_70_answer = 1;
    static inline RotAngles turned{};
    static inline int turns = 0;
    // Without a gift slot of the test's (given < 0) the event's own slot is opened.
    explicit GiverRig(int32_t given = 0, float r = 0.0f, int16_t x = 300, int16_t z = 300) {
        install_set_giver();
        set_bits(gift_slot, static_cast<uint16_t>(given));
        // A negative count leaves the slot unregistered, which makes the giver open one himself.
        if (given >= 0) rig.fakes.event_slots[{kSetGiverEvent, 0}] = gift_slot;
        requests_70 = 0;
        request_70_answer = 1;
        turns = 0;
        // Stands in for the player's hand-over request: it checks the item and kind, counts the
        // call and returns the answer the test has set, where 0 is a refusal.
        rig.player()->service_table.request_exchange_give = [](PlayState*, Actor*, int32_t, int32_t, uint16_t item,
                                                               int32_t kind, int32_t, int32_t, int32_t) -> int32_t {
            EXPECT_EQ(item, kSetGiverWanted);
            EXPECT_EQ(kind, 7);
            requests_70++;
            return request_70_answer;
        };
        // A null position means that the player is turned without being moved. The angle is copied
        // because the caller's pointer need not outlive the call.
        rig.player()->service_table.set_place_override = [](PlayState*, const Vec3f* pos, const RotAngles* a,
                                                            uint8_t mask) {
            EXPECT_EQ(pos, nullptr);
            EXPECT_EQ(mask, 32);
            turned = *a;
            turns++;
        };
        // The roll has to be queued before the spawn, since the gift is drawn while he is being
        // set up.
        random.queue({r});
        spawn(x, z);
    }
    void spawn(int16_t x, int16_t z) {
        PlayState* p = rig.world.play();
        actor = m_actor_spawn(&p->actors, p, kSetGiverProfile, x, 0, z, 0, 0, 0, 1, 1, -1, kSetGiverId, -1, 255, -1);
        rig.world.frames(2);
        g = actor != nullptr ? set_giver_of(actor) : nullptr;
        // Cleared after the set-up frames, so that what a test finds on the board comes from the
        // talk it drives.
        demo_board_clear();
    }
    int32_t start() {
        // Reset first, so a talk that shows no message returns -1 and not the message of the talk
        // before.
        rig.talk_message = -1;
        set_giver_talk_start(actor, rig.world.play());
        g->npc.talk_start(actor, rig.world.play());
        return rig.talk_message;
    }
    void pockets(uint16_t item) {
        for (int i = 0; i < kPockets; i++) player_pocket_set(player_current(), i, 0, 0);
        if (item != 0) player_pocket_set(player_current(), 3, item, 0);
    }
    void step() { g->talk_proc(g, rig.world.play()); }
};

TEST(SetGiver, GiftDrawnAmongThePiecesNotGiven) {
    struct Case {
        uint16_t given;
        float r;
        int32_t gift;
        uint16_t after;
    };
    // The roll picks among the pieces still free, not among all twelve. 0x0AAA has the odd pieces
    // given, leaving 0, 2, 4, 6, 8 and 10: 0.34 x 6 = 2.04 takes index 2 of these, which is piece
    // 4. With 0x0FFF the bits are cleared first and the draw is among twelve again, so 0.99 x 12 =
    // 11.88 gives piece 11.
    const Case cases[] = {
        {0, 0.0f, 0, 0},
        {0, 0.99f, 11, 0},
        {0x0001, 0.0f, 1, 0x0001},
        {0x07FF, 0.5f, 11, 0x07FF},
        {0x0AAA, 0.99f, 10, 0x0AAA},
        {0x0AAA, 0.34f, 4, 0x0AAA},
        {0x0FFF, 0.0f, 0, 0},
        {0x0FFF, 0.99f, 11, 0},
    };
    ScriptedRandom random;
    for (const Case& c : cases) {
        uint8_t slot[22] = {};
        set_bits(slot, c.given);
        random.clear();
        random.queue({c.r});
        EXPECT_EQ(set_giver_choose_gift(slot), c.gift) << std::hex << c.given << " " << c.r;
        // Choosing a gift does not mark it as given. The bits change here only when a full set is
        // cleared; the chosen piece gets its bit when it is handed over.
        EXPECT_EQ(bits_of(slot), c.after);
    }
}

TEST(SetGiver, SlotsOpenedWhenMissing) {
    GiverRig t;
    ASSERT_NE(t.g, nullptr);
    EXPECT_EQ(t.g->gift_slot, t.gift_slot);
    ASSERT_NE(t.g->talk_slot, nullptr);
    EXPECT_EQ(t.g->talk_slot[0], 0);
    EXPECT_EQ(t.actor->collision.weight, 254);
}

TEST(SetGiver, GiftSlotOpenedWhenMissing) {
    // Marks the save area's slots as unused, so the giver must open his own and start it with no
    // piece given.
    event_save_area().slot_a_used = 0;
    GiverRig t(-1, 0.99f);
    ASSERT_NE(t.g, nullptr);
    ASSERT_NE(t.g->gift_slot, nullptr);
    EXPECT_EQ(t.g->gift_slot, event_slot_data_real(kSetGiverEvent, 0));
    EXPECT_EQ(bits_of(t.g->gift_slot), 0);
    EXPECT_EQ(t.g->gift_index, 11);
}

TEST(SetGiver, IntroductionThenTheItemAndThePiece) {
    GiverRig t(0x0003, 0.0f);
    ASSERT_NE(t.g, nullptr);
    // Pieces 0 and 1 are given, so a roll of 0 takes the first free one, piece 2. The message
    // numbers, the item and the bit checked below all follow from this index.
    ASSERT_EQ(t.g->gift_index, 2);
    t.pockets(kSetGiverWanted);
    t.rig.fakes.event_flags.clear();
    EXPECT_EQ(t.start(), 15358);
    EXPECT_EQ(t.g->process, 1);
    EXPECT_EQ(t.g->talk_slot[0], 1);
    EXPECT_EQ(t.g->talked, 1);
    EXPECT_NE(t.rig.fakes.event_flags[kSetGiverEvent] & 64, 0u);
    // The four introduction lines, each waited for by its number.
    for (int n = 1; n <= 3; n++) {
        // The window first waits at the following message, which must not advance the talk. For n
        // = 1 that is 15359, ignored, and then 15358, which moves process 1 to 2 and shows 15359.
        t.rig.window_waits(15357 + n + 1);
        t.step();
        EXPECT_EQ(t.g->process, n) << "another message shown";
        t.rig.window_waits(15357 + n);
        t.step();
        EXPECT_EQ(t.g->process, n + 1);
        EXPECT_EQ(t.rig.msgs.window()->next_message, 15358 + n);
    }
    // Names just the item of piece 2, so finding CHAIR in the message shows that the drawn piece's
    // own name was filled in.
    message_services().item_name_get = [](uint8_t* text, uint16_t item) {
        std::memset(text, ' ', 16);
        if (item == 0x32E4) std::memcpy(text, "CHAIR", 5);
    };
    // The last introduction line leads straight to the take, process 6, because the wanted item is
    // in the pockets.
    t.rig.window_waits(15361);
    t.step();
    EXPECT_EQ(t.g->process, 6);
    EXPECT_EQ(field_text(t.rig.msgs.window()->item_words[0], 5), "CHAIR");
    EXPECT_EQ(t.rig.msgs.window()->next_message, 15377 + 2);
    // The take: the player's hand-over once asked by the text, the item gone from the pockets.
    t.step();
    EXPECT_EQ(GiverRig::requests_70, 0);
    // A refused request must leave the signal at 1, so that the next step asks again. Acceptance
    // turns it to 2, writes 3 to entry (4, 1) and removes the item.
    GiverRig::request_70_answer = 0;
    demo_board_set(4, 9, 1);
    t.step();
    EXPECT_EQ(demo_board_get(4, 9), 1) << "refused: asked again";
    GiverRig::request_70_answer = 1;
    t.step();
    EXPECT_EQ(GiverRig::requests_70, 2);
    EXPECT_EQ(demo_board_get(4, 9), 2);
    EXPECT_EQ(demo_board_get(4, 1), 3);
    EXPECT_EQ(player_pocket_item(player_current(), 3), 0);
    // Waits while the hand-over has a giver.
    Actor someone{};
    // The rig holds a pointer to this local actor, so it has to be set back to null before the
    // test ends.
    t.rig.shop->handover.giver = &someone;
    t.step();
    EXPECT_EQ(t.g->process, 6);
    t.rig.shop->handover.giver = nullptr;
    t.step();
    EXPECT_EQ(demo_board_get(4, 9), 0);
    EXPECT_EQ(t.g->process, 7);
    // The piece given when the text asks for it.
    t.step();
    // Without the text's signal the step gives nothing and the bits stay as they were.
    EXPECT_EQ(bits_of(t.gift_slot), 0x0003);
    demo_board_set(4, 1, 2);
    t.step();
    EXPECT_EQ(demo_board_get(5, 0), 0x32E4);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 0);
    EXPECT_EQ(player_pocket_count(player_current(), 0x32E4), 1);
    // Giving piece 2 adds bit 1 << 2, so 0x0003 becomes 0x0007.
    EXPECT_EQ(bits_of(t.gift_slot), 0x0007);
    EXPECT_EQ(t.g->process, 0);
}

TEST(SetGiver, LaterFirstTalksAskAtOnce) {
    GiverRig t(0, 0.5f);
    ASSERT_NE(t.g, nullptr);
    ASSERT_EQ(t.g->gift_index, 6);
    // A count of 1 in the talk slot says that the introduction has been told. The talk then opens
    // with the ask for the drawn piece, 15365 + 6 = 15371, and raises the count to 2.
    t.g->talk_slot[0] = 1;
    t.pockets(0);
    EXPECT_EQ(t.start(), 15365 + 6);
    EXPECT_EQ(t.g->process, 5);
    EXPECT_EQ(t.g->talk_slot[0], 2);
    // No wanted item (one of another condition does not count): one of three lines, nothing else.
    for (const auto& [r, message] : {std::pair{0.0f, 15362}, {0.99f, 15364}}) {
        player_pocket_set(player_current(), 0, kSetGiverWanted, 1);
        // Each pass ends at process 0, so the ask is entered again for the next roll. The roll
        // picks one of three lines: 0.0 gives 15362, and 0.99 x 3 = 2.97 gives the third, 15364.
        t.g->set_process(t.g, 5);
        t.random.queue({r});
        t.rig.window_waits(15371);
        t.step();
        EXPECT_EQ(t.rig.msgs.window()->next_message, message);
        EXPECT_EQ(t.g->process, 0);
        EXPECT_EQ(t.g->gift_index, 6);
        EXPECT_EQ(bits_of(t.gift_slot), 0);
    }
}

TEST(SetGiver, SecondTalkLinesByTheFrame) {
    GiverRig t;
    ASSERT_NE(t.g, nullptr);
    // The first talk marks him as having talked, which makes each later start a second talk. The
    // frame count modulo 5 then picks the line: frame 12 gives 15389 + 2 = 15391.
    t.start();
    for (int frames : {0, 3, 4, 5, 12}) {
        t.rig.world.play()->state.graph->total_frames = frames;
        EXPECT_EQ(t.start(), 15389 + frames % 5) << frames;
        EXPECT_EQ(t.g->process, 0);
        EXPECT_EQ(t.g->talk_proc, nullptr);
    }
}

TEST(SetGiver, SelfStartedTalkOnlyNearAtTheSameHeight) {
    struct Case {
        float dx, dy, dz;
        bool talks;
    };
    // The reach is a distance of 55 on the ground, not a limit for each axis: (33, 44) is exactly
    // 55 away and talks, while (40, 40) is about 56.6 away and does not. The height may differ by
    // up to 10 either way, the limit included.
    const Case cases[] = {
        {0, 0, 55, true},  {33, 0, 44, true},  {0, 10, 30, true},  {0, -10, 30, true},
        {0, 0, 56, false}, {40, 0, 40, false}, {0, 11, 30, false}, {0, -10.5f, 30, false},
    };
    for (const Case& c : cases) {
        GiverRig t;
        ASSERT_NE(t.g, nullptr);
        const Vec3f at = t.actor->world.pos;
        t.rig.place_player(at.x + c.dx, at.z + c.dz);
        t.rig.player()->actor.world.pos.y = at.y + c.dy;
        t.rig.fakes.log.clear();
        t.rig.fakes.demo_start = nullptr;
        t.g->npc.talk_request(t.actor, t.rig.world.play());
        EXPECT_EQ(t.rig.fakes.log.has("demo_queue_request(8)"), c.talks) << c.dx << " " << c.dy << " " << c.dz;
        EXPECT_EQ(t.rig.fakes.demo_start, c.talks ? &set_giver_talk_start : nullptr);
    }
    // Once he has talked, only the player starts a talk, from anywhere in reach.
    GiverRig t;
    t.g->talked = 1;
    // 200 is well beyond the 55 of his own talk, yet a request is still queued, now of type 7 for
    // a talk that the player starts.
    t.rig.place_player(t.actor->world.pos.x + 200.0f, t.actor->world.pos.z);
    t.rig.fakes.log.clear();
    t.g->npc.talk_request(t.actor, t.rig.world.play());
    EXPECT_TRUE(t.rig.fakes.log.has("demo_queue_request(7)"));
}

TEST(SetGiver, PlayerTurnedTowardsHimDuringHisOwnTalk) {
    GiverRig t;
    ASSERT_NE(t.g, nullptr);
    t.g->talk_proc = nullptr;
    // Half a turn from his facing of 0x1000 is 0x1000 + 0x8000 = 0x9000, the angle the player is
    // eased to.
    t.actor->shape_angle.y = 0x1000;
    struct Case {
        int16_t player;
        int16_t eased; // 0x9000 is the facing towards him
    };
    // One call covers a fifth of the angle left, up to 4,096. From 5,000 away that is 1,000; from
    // 30,000 away a fifth would be 6,000, so the cap applies.
    const Case cases[] = {
        {static_cast<int16_t>(0x9000 - 5000), static_cast<int16_t>(0x9000 - 5000 + 1000)},
        {static_cast<int16_t>(0x9000 - 30000), static_cast<int16_t>(0x9000 - 30000 + 4096)},
    };
    t.rig.fakes.demo_running_types = {8};
    for (const Case& c : cases) {
        t.rig.player()->actor.shape_angle.y = c.player;
        EXPECT_EQ(t.g->npc.talk_end(t.actor), 0);
        EXPECT_NEAR(GiverRig::turned.y, c.eased, 1);
    }
    t.rig.player()->actor.shape_angle.y = static_cast<int16_t>(0x9000);
    const int turns = GiverRig::turns;
    EXPECT_EQ(t.g->npc.talk_end(t.actor), 0);
    EXPECT_EQ(GiverRig::turns, turns) << "already facing him";
    t.rig.fakes.demo_running_types = {7};
    EXPECT_EQ(t.g->npc.talk_end(t.actor), 0);
    EXPECT_EQ(GiverRig::turns, turns) << "the player's own talk turns nothing";
    // Type 10 is neither of the two talk types, so the talk counts as over and the call returns 1.
    t.rig.fakes.demo_running_types = {10};
    EXPECT_EQ(t.g->npc.talk_end(t.actor), 1);
}

TEST(SetGiver, IdleAnimationsAlternateUntilTheFirstTalk) {
    GiverRig t;
    ASSERT_NE(t.g, nullptr);
    EXPECT_EQ(t.g->action, 1);
    EXPECT_EQ(t.g->npc.animation, 129);
    // His own action, once accepted, watches the player.
    EXPECT_EQ(t.g->npc.target_kind, 1);
    EXPECT_EQ(t.g->npc.target_actor, &t.rig.player()->actor);
    // The loop counter runs down on each loop's end, then the action ends.
    t.g->npc.loop_counter = 1;
    t.g->npc.play_state = 2;
    t.g->action_step(t.g, t.rig.world.play());
    EXPECT_EQ(t.g->npc.loop_counter, 0);
    EXPECT_NE(t.g->npc.action_state, 255);
    t.g->npc.play_state = 0;
    t.g->action_step(t.g, t.rig.world.play());
    EXPECT_NE(t.g->npc.action_state, 255);
    t.g->npc.play_state = 2;
    t.g->action_step(t.g, t.rig.world.play());
    EXPECT_EQ(t.g->npc.action_state, 255);
    // The next frame starts the other animation.
    t.random.queue({0.7f});
    t.rig.world.frame();
    EXPECT_EQ(t.g->action, 0);
    EXPECT_EQ(t.g->npc.animation, 5);
    EXPECT_EQ(t.g->npc.loop_counter, 1);
    EXPECT_EQ(t.g->npc.flags, 0x100u);
    EXPECT_EQ(t.g->npc.ground_check_mode, 1);
    // Ends the action by hand, without playing its loops, so that the next frame chooses again.
    t.g->npc.action_state = 255;
    t.random.queue({0.2f});
    t.rig.world.frame();
    EXPECT_EQ(t.g->action, 1);
    EXPECT_EQ(t.g->npc.loop_counter, 0);
    // After his talk: animation 5 only.
    t.g->talked = 1;
    // Two rounds are needed: the action before was 1, so plain alternation would also give 0 in
    // the first round, but 1 in the second.
    for (int i = 0; i < 2; i++) {
        t.g->npc.action_state = 255;
        t.rig.world.frame();
        EXPECT_EQ(t.g->action, 0) << i;
    }
}

} // namespace
