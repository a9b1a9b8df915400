// The minor special characters: the shrine visitor's gift with a free slot and with full pockets
// and its leaving, the still figure's dismissal, the commenter's messages by talk count and the
// plain figure's facing.
#include "actor/special/ac_minor_specials.h"
#include "actor/structure/ac_shrine.h"
#include "effect/ef_night.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_event_talk.h"
#include "game/m_message.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "support/game/effect_harness.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

Actor* spawn(ShopFloorRig& rig, int16_t profile, uint16_t name_id) {
    PlayState* p = rig.world.play();
    Actor* a = m_actor_spawn(&p->actors, p, profile, 300, 0, 300, 0, 0, 0, 1, 1, -1, name_id, -1, 255, -1);
    rig.world.frame();
    return a;
}

bool alive(ShopFloorRig& rig, Actor* a) {
    for (Actor* v : rig.world.villagers())
        if (v == a) return true;
    return false;
}

TEST(ShrineVisitor, GiftWithAFreeSlotAndWithFullPockets) {
    for (bool full : {false, true}) {
        ShopFloorRig rig;
        install_minor_specials();
        Actor* a = spawn(rig, kShrineVisitorProfile, kShrineVisitorId);
        ASSERT_NE(a, nullptr);
        shrine_visitor* v = shrine_of(a);
        uint8_t* record = player_current();
        for (int i = 0; i < kPockets; i++) player_pocket_set(record, i, full ? 0x2503 : 0, 0);
        demo_board_clear();
        shrine_gift_start(a, rig.world.play());
        EXPECT_EQ(player_pocket_find(record, kShrineGift) >= 0, !full) << full;
        EXPECT_EQ(player_event_told(29) != 0, !full) << full;
        EXPECT_EQ(v->gift_given, full ? 0 : 1);
        // The hand-over request on the board's signal, only for a gift that was given.
        v->talk_step = nullptr;
        shrine_of(a)->talk_countdown = 0;
        demo_board_set(4, 1, 2);
        ASSERT_EQ(a->profile_id, kShrineVisitorProfile);
        // The talk-start hands the step over; the step writes the board.
        v->talk_countdown = 1;
        v->accumulator = 1.0f;
        npc_of(a)->talk_start(a, rig.world.play());
        shrine_talk_end(a);
        EXPECT_EQ(demo_board_get(5, 0), full ? 0 : kShrineGift) << full;
        EXPECT_EQ(demo_board_get(5, 1), full ? 0 : 7) << full;
        EXPECT_EQ(demo_board_get(5, 2), full ? 0 : 2) << full;
        EXPECT_EQ(v->effect, 1);
    }
}

// The visitor's gift talk through the villager framework's conversation: when the text signals the
// hand-over (board (4, 1) = 2), the visitor's talk step names its gift in row 5 and the framework's
// cut-scene order hands that gift over; the same signal marks the leaving light the visitor makes
// when its own action starts again after the talk.
TEST(ShrineVisitor, TheHandOverTheTextAsksForIsOfTheGiftAndMarksItsLeavingLight) {
    ShopFloorRig rig;
    install_minor_specials();
    rig.place_player(300.0f, 340.0f);
    Actor* a = spawn(rig, kShrineVisitorProfile, kShrineVisitorId);
    ASSERT_NE(a, nullptr);
    shrine_visitor* v = shrine_of(a);
    npc_actor* npc = npc_of(a);
    uint8_t* record = player_current();
    for (int i = 0; i < kPockets; i++) player_pocket_set(record, i, 0, 0);
    demo_reset_real();
    appear_light_burst_flag = 1; // the shrine's appearing light has burst
    rig.world.frames(2);
    ASSERT_NE(rig.fakes.demo_start, nullptr) << "the gift talk is asked for";
    // The demo manager starts the talk: its start callback, then the talk runs with the player ready.
    rig.fakes.demo_start(a, rig.world.play());
    rig.fakes.demo_running = 1;
    demo_set_player_ready();
    for (int i = 0; i < 200 && npc->conversation_state != 2; i++) rig.world.frame();
    ASSERT_EQ(npc->conversation_state, 2) << "the conversation runs";
    rig.world.frames(2);
    demo_board_set(4, 1, 2); // the text's hand-over signal
    rig.world.frames(2);
    EXPECT_EQ(npc->handover_item, kShrineGift) << "the item handed over";
    EXPECT_EQ(v->effect, 1);
    EXPECT_EQ(demo_board_get(4, 1), 0) << "the order was taken";
    appear_light_burst_flag = 0;
    demo_reset_real();
}

// The flag the visitor reads is the one the appear light's burst toggles: the shrine's appearing
// light (priority 2, argument -1, param_a 1) brings it forward at frame 150, and its own leaving
// light takes it away at that light's burst.
TEST(ShrineVisitor, ComesForwardAtTheLightsBurstAndLeavesAtItsOwnLightsBurst) {
    ShopFloorRig rig;
    install_minor_specials();
    // The shrine that summoned it, which stays silent while its spirit is present.
    shrine_record shrine{};
    shrine.spirit_present = 1;
    service_table_pointers().shrine_service = &shrine;
    Actor* a = spawn(rig, kShrineVisitorProfile, kShrineVisitorId);
    ASSERT_NE(a, nullptr);
    shrine_visitor* v = shrine_of(a);
    EffectController fx(rig.world.play());
    appear_light_burst_flag = 0; // as the shrine leaves it
    Vec3f at = a->world.pos;
    at.z += 40.0f;
    fx.service()->make(123, &at, 2, 0, rig.world.play(), 0xFFFF, 1, 0);
    shrine_set_row(v, 0);
    const auto before = v->npc.talk_request;
    fx.move(145);
    v->row_main(v, rig.world.play());
    EXPECT_EQ(v->npc.talk_request, before);
    fx.move(10);
    v->row_main(v, rig.world.play());
    EXPECT_NE(v->npc.talk_request, before);
    EXPECT_EQ(v->npc.requested_hidden, 0);
    fx.move(60); // the appearing light has ended
    EXPECT_EQ(fx.first(123), nullptr);
    // After the talk: its own leaving light; it stays until that light bursts.
    v->effect = 1;
    using Action = void (*)(Actor*, PlayState*, int32_t);
    reinterpret_cast<Action>(npc_of(a)->own_action)(a, rig.world.play(), 0);
    ASSERT_NE(fx.first(123), nullptr);
    fx.move(145);
    v->row_main(v, rig.world.play());
    EXPECT_EQ(v->leave, 0);
    fx.move(10);
    v->row_main(v, rig.world.play());
    EXPECT_EQ(v->leave, 1);
    EXPECT_EQ(shrine.spirit_present, 1) << "still there";
    rig.world.frame();
    rig.world.frame();
    EXPECT_FALSE(alive(rig, a));
    EXPECT_EQ(shrine.spirit_present, 0) << "the shrine may be spoken to again";
    service_table_pointers().shrine_service = nullptr;
}

// The shrine's own record: its spirit step makes the visitor through the villager service and
// marks the spirit present, which keeps the shrine silent; the visitor's leaving clears the mark.
TEST(ShrineVisitor, TheShrineItSummonedMayTalkAgainOnceItHasLeft) {
    ShopFloorRig rig;
    install_minor_specials();
    PlayState* p = rig.world.play();
    m_actor_register_profile(kShrineProfile, &shrine_profile);
    auto* shrine = reinterpret_cast<ShrineActor*>(
        m_actor_spawn(&p->actors, p, kShrineProfile, 300, 0, 300, 0, 0, 0, 1, 1, -1, kShrineItem, -1, 255, -1));
    ASSERT_NE(shrine, nullptr);
    const shrine_record* record = service_table_pointers().shrine_service;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->spirit_present, 0u);
    shrine_set_action(shrine, kShrineSpirit, p);
    mMsg_get_window()->state = kMsgClosing;
    shrine->structure.action_proc(&shrine->structure, p);
    Actor* a = m_actor_find_name(&p->actors, kShrineVisitorId, kPartVillagers);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parent, &shrine->structure.actor);
    EXPECT_EQ(record->spirit_present, 1u);
    // Facing the shrine's front, the player is still not spoken to while the spirit is there.
    rig.place_player(shrine->structure.actor.world.pos.x, shrine->structure.actor.world.pos.z + 60.0f);
    EXPECT_FALSE(shrine_may_talk(shrine, p));
    rig.world.frame();
    shrine_of(a)->leave = 1;
    rig.world.frame();
    rig.world.frame();
    EXPECT_FALSE(alive(rig, a));
    EXPECT_EQ(record->spirit_present, 0u);
    EXPECT_TRUE(shrine_may_talk(shrine, p));
    m_actor_delete(&p->actors, &shrine->structure.actor, p);
    EXPECT_EQ(service_table_pointers().shrine_service, nullptr);
}

// The visitor's leaving light through the real effect controller: made at priority 2 with
// argument -1 and param_a 0 at its place, it holds a slot, steps and draws; as the appear light is
// one per argument, the visitor asks none while another light of argument -1 still lives.
TEST(ShrineVisitor, ItsLeavingLightTakesItsSlotStepsAndDraws) {
    ShopFloorRig rig;
    install_minor_specials();
    Actor* a = spawn(rig, kShrineVisitorProfile, kShrineVisitorId);
    ASSERT_NE(a, nullptr);
    EffectController fx(rig.world.play());
    using Action = void (*)(Actor*, PlayState*, int32_t);
    const auto action = reinterpret_cast<Action>(npc_of(a)->own_action);
    ASSERT_NE(action, nullptr);
    shrine_of(a)->effect = 1;
    action(a, rig.world.play(), 0);
    effect_instance* light = fx.first(123);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(EffectController::slot_priority(light), 2);
    EXPECT_EQ(light->argument, 0xFFFF);
    EXPECT_EQ(light->param_a, 0);
    const float left = light->time_left;
    fx.move(1);
    EXPECT_EQ(fx.first(123), light);
    EXPECT_LT(light->time_left, left);
    EXPECT_FALSE(fx.draw().empty());
    action(a, rig.world.play(), 0);
    EXPECT_EQ(fx.live(123).size(), 1u);
}

TEST(StillFigure, DeletedAtItsFirstMoveWhenTheEventBitIsSet) {
    for (bool set : {false, true}) {
        ShopFloorRig rig;
        install_minor_specials();
        uint8_t data[44] = {};
        const uint16_t word = set ? 0x2001 : 0x0001;
        std::memcpy(data + 2, &word, 2);
        rig.fakes.event_slots[{71, 10}] = data;
        Actor* a = spawn(rig, kStillFigureProfile, kStillFigureId);
        ASSERT_NE(a, nullptr);
        rig.world.frames(3);
        uint16_t after;
        std::memcpy(&after, data + 2, 2);
        EXPECT_EQ(after, 0x0001) << set;
        EXPECT_EQ(alive(rig, a), !set) << set;
        if (!set) EXPECT_EQ(a->world.angle.y, 31000);
        rig.fakes.event_slots.clear();
    }
}

// The still figure's hole is the town's (argument -1): the figure's going closes it.
TEST(StillFigure, TheHoleItStandsInClosesWhenItGoes) {
    ShopFloorRig rig;
    install_minor_specials();
    EffectController fx(rig.world.play());
    uint8_t data[44] = {};
    const uint16_t word = 0x2001; // the event bit: it goes at its first move
    std::memcpy(data + 2, &word, 2);
    rig.fakes.event_slots[{71, 10}] = data;
    PlayState* p = rig.world.play();
    Actor* a =
        m_actor_spawn(&p->actors, p, kStillFigureProfile, 300, 0, 300, 0, 0, 0, 1, 1, -1, kStillFigureId, -1, 255, -1);
    ASSERT_NE(a, nullptr);
    effect_instance* hole = fx.first(93);
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->argument, 0xFFFF);
    rig.world.frames(3);
    EXPECT_FALSE(alive(rig, a));
    ASSERT_EQ(fx.first(93), hole);
    EXPECT_EQ(hole->state, kEffectEnding);
    rig.fakes.event_slots.clear();
}

TEST(DesignCommenter, MessagesByTalkCount) {
    FakeNeighbours fakes;
    ScriptedRandom random;
    TrainDesignRecord& train = train_design_record();
    struct Case {
        bool spoken;
        uint8_t count;
        float random;
        int32_t message;
        uint8_t count_after;
    };
    const Case cases[] = {{false, 0, 0.0f, 12772, 1}, {false, 3, 0.0f, 12784, 4}, {false, 9, 0.0f, 12808, 10},
                          {true, 1, 0.0f, 12773, 1},  {true, 1, 0.5f, 12774, 1},  {true, 1, 0.99f, 12775, 1},
                          {true, 0, 0.0f, 12773, 0},  {true, 10, 0.5f, 12810, 10}};
    for (const Case& c : cases) {
        common_data.rt.train_flags = c.spoken ? 0x04 : 0;
        train.talk_count = c.count;
        if (c.spoken) random.queue({c.random});
        fakes.log.clear();
        static int32_t shown;
        shown = -1;
        demo_talk_observer = [](const char* name, int32_t value) {
            if (std::strcmp(name, "demo_set_talk_message") == 0) shown = value;
        };
        commenter_start(nullptr, nullptr);
        demo_talk_observer = nullptr;
        EXPECT_EQ(shown, c.message) << c.spoken << " " << int(c.count);
        EXPECT_EQ(train.talk_count, c.count_after);
    }
    common_data.rt.train_flags = 0;
}

TEST(DesignCommenter, AppearsWhileARememberedPlayerHasFewerThanTenTalks) {
    TrainDesignRecord& train = train_design_record();
    std::memset(&train, 0, sizeof train);
    player_id_clear(train.player);
    EXPECT_FALSE(commenter_may_appear());
    make_town_player(0, "BEN", 0xF001, true);
    std::memcpy(train.player, ::player_record(0), 20);
    train.talk_count = 9;
    EXPECT_TRUE(commenter_may_appear());
    train.talk_count = 10;
    train.design[0] = 3;
    EXPECT_FALSE(commenter_may_appear());
    EXPECT_EQ(train.talk_count, 0);
    EXPECT_EQ(train.design[0], 0);
    EXPECT_FALSE(commenter_may_appear());
}

// None of them is ever paired with a villager standing beside them for a chat.
TEST(MinorSpecials, AVillagerBesideThemIsNotPairedWithThemForAChat) {
    const struct {
        int16_t profile;
        uint16_t name_id;
    } cases[] = {{kPlainFigureProfile, 0xD0FF},
                 {kShrineVisitorProfile, kShrineVisitorId},
                 {kStillFigureProfile, kStillFigureId}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        ShopFloorRig rig;
        install_minor_specials();
        appear_light_burst_flag = 1; // the shrine visitor comes forward
        Actor* a = spawn(rig, c.profile, c.name_id);
        ASSERT_NE(a, nullptr);
        npc_of(a)->hidden = npc_of(a)->requested_hidden = 0;
        npc_actor* v = rig.world.idle(a->world.pos.x + 30.0f, a->world.pos.z);
        ASSERT_NE(v, nullptr);
        v->chat_cooldown = 0.0f;
        rig.world.frames(3);
        EXPECT_EQ(npc_of(a)->chat_partner, nullptr);
        EXPECT_NE(v->chat_partner, npc_of(a));
        appear_light_burst_flag = 0;
    }
}

TEST(PlainFigure, FacesPlusXWithItsOwnRequest) {
    ShopFloorRig rig;
    install_minor_specials();
    Actor* a = spawn(rig, kPlainFigureProfile, 0xD0FF);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(npc_of(a)->target_facing, 0x4000);
    EXPECT_EQ(a->collision.weight, 254);
    EXPECT_EQ(npc_of(a)->flags, 0xFFFFFFFFu);
}

} // namespace
