// The item hand-over actor: its table's begin, swap and state rules, the key-framed offset and
// scale, the model choice, the sound, the end of a hand-over, the draw at the giver's hand, a
// second actor beside the first, and the player's exchange calls on the real table.
#include "actor/control/ac_handover.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_player_act.h"
#include "static/gamemath/matrix.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace orv::game_test;

struct HandoverRig {
    FakeNeighbours fakes;
    PlayShell shell;
    std::unique_ptr<handover_actor> h = std::make_unique<handover_actor>();
    Actor character{};
    uint32_t saved_scene = common_data.save.header.scene;

    HandoverRig() {
        service_table_pointers().handover = nullptr;
        shell.player()->part = kPartPlayer;
        character.part = kPartVillagers;
        character.world.pos = {100.0f, 0.0f, 200.0f};
        h->actor.part = kPartObjects;
        handover_profile.construct(&h->actor, play());
        common_data.save.header.scene = 1;
    }
    ~HandoverRig() {
        handover_profile.destroy(&h->actor, play());
        demo_record.running.type = 0;
        demo_record.talk_player = demo_record.talk_partner = nullptr;
        common_data.save.header.scene = saved_scene;
    }
    PlayState* play() { return shell.play(); }
    Actor* player() { return shell.player(); }
    handover_service_table* table() { return service_table_pointers().handover; }
    // A talk between the player and the character runs.
    void talk() {
        demo_record.running.type = 8;
        demo_record.talk_player = player();
        demo_record.talk_partner = &character;
    }
    void move(int n = 1) {
        for (int i = 0; i < n; i++) handover_profile.move(&h->actor, play());
    }
    // The character begins handing item over (value v) and sets state 1.
    void give(uint16_t item, int32_t value = 0) {
        talk();
        ASSERT_EQ(table()->begin(item, 7, value, &character), &h->actor);
        ASSERT_EQ(table()->set_state(&character, 1), 1);
        move();
    }
};

TEST(Handover, BeginSwapAndStateRules) {
    HandoverRig rig;
    handover_service_table* t = rig.table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->owner, &rig.h->actor);
    EXPECT_EQ(t->begin(0x2100, 7, 0, &rig.character), nullptr); // no talk runs
    rig.talk();
    struct KindCase {
        int32_t given, kept;
    };
    for (const KindCase c : {KindCase{5, 5}, KindCase{8, 8}, KindCase{4, 7}, KindCase{9, 7}, KindCase{0, 7}}) {
        t->giver = nullptr;
        ASSERT_EQ(t->begin(0x2100, c.given, 0, &rig.character), &rig.h->actor);
        EXPECT_EQ(t->kind, c.kept) << c.given;
    }
    EXPECT_EQ(t->receiver, rig.player());
    EXPECT_EQ(t->begin(0x2101, 7, 0, rig.player()), nullptr); // a giver is set
    EXPECT_EQ(t->item, 0x2100);
    // Only the giver sets the state.
    EXPECT_EQ(t->set_state(rig.player(), 2), 0);
    EXPECT_EQ(t->state, 0);
    EXPECT_EQ(t->set_state(&rig.character, 1), 1);
    // Swap: only the receiver, only in state 2 or 10.
    EXPECT_EQ(t->swap(rig.player()), nullptr);
    t->set_state(&rig.character, 2);
    EXPECT_EQ(t->swap(&rig.character), nullptr);
    EXPECT_EQ(t->swap(rig.player()), &rig.h->actor);
    EXPECT_EQ(t->giver, rig.player());
    EXPECT_EQ(t->receiver, &rig.character);
    EXPECT_EQ(t->state, 3);
    EXPECT_EQ(t->swapped, 1);
    t->set_state(rig.player(), 10);
    EXPECT_EQ(t->swap(&rig.character), &rig.h->actor);
    EXPECT_EQ(t->giver, &rig.character);
    // The giver as the talk's player hands to the partner.
    t->giver = nullptr;
    ASSERT_NE(t->begin(0x2100, 7, 0, rig.player()), nullptr);
    EXPECT_EQ(t->receiver, &rig.character);
    EXPECT_EQ(t->swapped, 0);
}

TEST(Handover, AppearanceKeysAndSound) {
    HandoverRig rig;
    rig.fakes.icon_kinds[0x2100] = 9;
    rig.give(0x2100);
    EXPECT_EQ(rig.h->model_kind, 9);
    EXPECT_EQ(rig.h->variant, 0);
    // Half a unit a frame: 48 frames reach 24, halfway between (17: P1) and (31: PA).
    rig.move(47);
    EXPECT_FLOAT_EQ(rig.h->clock, 24.0f);
    EXPECT_FLOAT_EQ(rig.h->offset.x, 11.5f);
    EXPECT_FLOAT_EQ(rig.h->offset.y, -4.75f);
    EXPECT_FLOAT_EQ(rig.h->offset.z, 3.0f);
    EXPECT_FLOAT_EQ(rig.h->scale, 7.0f / 18.0f);
    EXPECT_EQ(rig.fakes.log.starting("Vx_SourceSeStart(86,").size(), 0u);
    rig.move(60); // past the end time 39: the clock holds there
    EXPECT_FLOAT_EQ(rig.h->clock, 39.0f);
    EXPECT_FLOAT_EQ(rig.h->scale, 1.0f);
    EXPECT_FLOAT_EQ(rig.h->offset.x, 14.0f);
    EXPECT_EQ(rig.fakes.log.starting("Vx_SourceSeStart(86,").size(), 1u);
    EXPECT_EQ(rig.table()->giver, &rig.character); // scale 1: the hand-over holds
}

TEST(Handover, ModelKindAndVariant) {
    struct Case {
        uint16_t item;
        int32_t value;
        uint32_t scene;
        int32_t model, variant;
    };
    const Case cases[] = {
        {0x2100, 1, 1, 14, 0}, // value 1: the fixed model whatever the item
        {0x2513, 1, 1, 14, 0}, {0x2513, 0, 1, 5, 2}, {0x2100, 0, 14, 5, 2}, {0x2305, 0, 1, 5, 1}, // fish
        {0x2405, 0, 1, 5, 0},  {0x1305, 0, 1, 5, 0},
    };
    for (const Case& c : cases) {
        HandoverRig rig;
        rig.fakes.icon_kinds[c.item] = 5;
        common_data.save.header.scene = c.scene;
        rig.give(c.item, c.value);
        EXPECT_EQ(rig.h->model_kind, c.model) << std::hex << c.item;
        EXPECT_EQ(rig.h->variant, c.variant) << std::hex << c.item;
    }
}

TEST(Handover, ScaleZeroAtTheEndTimeEndsTheHandover) {
    HandoverRig rig;
    rig.talk();
    handover_service_table* t = rig.table();
    ASSERT_NE(t->begin(0x2100, 7, 0, &rig.character), nullptr);
    rig.move(); // state 0: clock 0.5 of 1
    EXPECT_EQ(t->giver, &rig.character);
    rig.move();
    EXPECT_EQ(t->giver, nullptr);
    EXPECT_EQ(t->state, 0);
    // Put away in state 7 (variant 0): scale 1 -> 0 over 13 units, end time 31.
    rig.give(0x2100);
    t->set_state(&rig.character, 7);
    rig.move(61);
    EXPECT_EQ(t->giver, &rig.character);
    rig.move();
    EXPECT_EQ(t->giver, nullptr);
    EXPECT_EQ(rig.h->model_kind, 0);
}

TEST(Handover, DrawWaitsForTheHandMatrixThenFollowsIt) {
    HandoverRig rig;
    rig.fakes.icon_kinds[0x2305] = 5;
    rig.give(0x2305); // variant 1
    rig.move(79);     // clock 39.5 -> 39: offset PB (14, -3, 1)
    rig.h->actor.world.pos = {-1.0f, -1.0f, -1.0f};
    handover_profile.draw(&rig.h->actor, rig.play());
    EXPECT_EQ(rig.h->actor.world.pos.x, -1.0f); // no matrix yet: nothing drawn
    EXPECT_EQ(rig.h->fish_latch, 0);
    rig.h->hand_matrix.m[3][0] = 50.0f;
    rig.h->hand_matrix.m[3][1] = 30.0f;
    rig.h->hand_matrix.m[3][2] = 70.0f;
    rig.h->hand_matrix_valid = 1;
    rig.character.shape_angle.y = 0x4000; // the offset is not turned
    handover_profile.draw(&rig.h->actor, rig.play());
    EXPECT_NEAR(rig.h->actor.world.pos.x, 64.0f, 1e-3);
    EXPECT_NEAR(rig.h->actor.world.pos.y, 27.0f, 1e-3);
    EXPECT_NEAR(rig.h->actor.world.pos.z, 71.0f, 1e-3);
    EXPECT_EQ(rig.h->fish_model, 0x05);
    EXPECT_EQ(rig.h->fish_latch, 1);
    rig.character.shape_angle.y = 0; // a quarter turn back: x goes to -z
    handover_profile.draw(&rig.h->actor, rig.play());
    EXPECT_NEAR(rig.h->actor.world.pos.x, 50.0f + 1.0f * -1.0f, 1e-2);
    EXPECT_NEAR(rig.h->actor.world.pos.z, 70.0f + 14.0f, 1e-2);
}

// Once placed, the item's model is drawn there at its key-framed size: an icon model as its set-up
// list, the matrix and its shape list; a fish (variant 1) as the matrix and its record's first
// list. Before the giver's hand matrix nothing is drawn.
TEST(Handover, TheItemsModelIsDrawnWhereItIsPlaced) {
    static const GfxCommand setup[] = {gfx_command(kGfxNoOp, 1, nullptr), gfx_command(kGfxEndList, 0, nullptr)};
    static const GfxCommand shape[] = {gfx_command(kGfxNoOp, 2, nullptr), gfx_command(kGfxEndList, 0, nullptr)};
    static const GfxCommand fish[] = {gfx_command(kGfxNoOp, 3, nullptr), gfx_command(kGfxEndList, 0, nullptr)};
    handover_icon_models[9] = {setup, shape};
    handover_fish_models[5].lists[0] = fish;
    struct Case {
        uint16_t item;
        std::vector<const void*> calls; // the lists called, the matrix load as null
    } cases[] = {{0x2100, {setup, nullptr, shape}}, {0x2305, {nullptr, fish}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        HandoverRig rig;
        rig.fakes.icon_kinds[c.item] = 9;
        rig.give(c.item);
        rig.move(79); // fully grown: scale 1
        TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
        uint8_t* before = opaque->head;
        handover_profile.draw(&rig.h->actor, rig.play());
        EXPECT_EQ(opaque->head, before); // no hand matrix yet
        rig.h->hand_matrix.m[3][0] = 50.0f;
        rig.h->hand_matrix.m[3][1] = 30.0f;
        rig.h->hand_matrix.m[3][2] = 70.0f;
        rig.h->hand_matrix_valid = 1;
        handover_profile.draw(&rig.h->actor, rig.play());
        gfx_list_append(opaque, kGfxEndList, 0, nullptr);
        std::vector<const void*> calls;
        const Q64Mtx* matrix = nullptr;
        for (const GfxCommand& g : walk_gfx(reinterpret_cast<const GfxCommand*>(before))) {
            const void* target = reinterpret_cast<const void*>(g.ptr);
            if (g.w0 == kGfxLoadModelMatrix) {
                calls.push_back(nullptr);
                matrix = static_cast<const Q64Mtx*>(target);
            } else if (g.w0 == kGfxCallList && (target == setup || target == shape || target == fish)) {
                calls.push_back(target);
            }
        }
        EXPECT_EQ(calls, c.calls);
        ASSERT_NE(matrix, nullptr);
        const Vec3f& at = rig.h->actor.world.pos;
        Q64Mtx expected;
        fmtx_scale_translate(&expected, 0.01f, 0.01f, 0.01f, at.x, at.y, at.z);
        EXPECT_EQ(std::memcmp(matrix, &expected, sizeof expected), 0);
    }
    handover_icon_models[9] = {};
    handover_fish_models[5] = {};
}

TEST(Handover, SecondActorLeavesTheFirstsTable) {
    HandoverRig rig;
    handover_actor second{};
    handover_profile.construct(&second.actor, rig.play());
    EXPECT_EQ(rig.table()->owner, &rig.h->actor);
    // A giver's hand matrix goes only to the actor that runs the table.
    Matrix4f hand{};
    hand.m[3][0] = 50.0f;
    handover_take_matrix(&second.actor, &hand);
    EXPECT_EQ(second.hand_matrix_valid, 0);
    handover_take_matrix(&rig.h->actor, &hand);
    EXPECT_EQ(rig.h->hand_matrix_valid, 1);
    EXPECT_EQ(rig.h->hand_matrix.m[3][0], 50.0f);
    handover_profile.destroy(&second.actor, rig.play());
    ASSERT_NE(rig.table(), nullptr); // the first still serves
    EXPECT_EQ(rig.table()->owner, &rig.h->actor);
}

TEST(Handover, PlayerExchangeOnTheRealTable) {
    HandoverRig rig;
    const PlayerActNeighbours n = player_act_neighbours_program_table();
    rig.talk();
    // The player gives: begin then state 1 and 2; the character takes it by a swap.
    ASSERT_EQ(n.handover_begin(rig.player(), 0x2100, 7, 0), 1);
    EXPECT_EQ(handover_has_giver(), 1);
    n.handover_set_state(rig.player(), 1);
    EXPECT_EQ(n.handover_state(), 1);
    n.handover_set_state(rig.player(), 2);
    EXPECT_EQ(n.handover_keeps_player(rig.player()), 1);
    EXPECT_NE(rig.table()->swap(&rig.character), nullptr);
    EXPECT_EQ(n.handover_keeps_player(rig.player()), 0);
    // The character offers: the player swaps and advances to 4.
    rig.table()->set_state(&rig.character, 2);
    EXPECT_EQ(n.handover_swap(&rig.character), 0);
    rig.table()->giver = &rig.character;
    rig.table()->receiver = rig.player();
    EXPECT_EQ(n.handover_swap(rig.player()), 1);
    n.handover_advance(rig.player(), 4);
    EXPECT_EQ(n.handover_state(), 4);
    service_table_pointers().handover = nullptr;
    EXPECT_EQ(n.handover_state(), 0);
    EXPECT_EQ(n.handover_begin(rig.player(), 0x2100, 7, 0), 0);
    EXPECT_EQ(handover_has_giver(), 0);
    service_table_pointers().handover = nullptr;
}

} // namespace
