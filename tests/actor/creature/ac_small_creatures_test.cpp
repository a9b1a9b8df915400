// The ant, the bee and the house roach: fading, the net's catch, the bee's chase gates and
// sting, the roach's visibility, squash rules, turns and blinking end.
#include <gtest/gtest.h>

#include "actor/creature/ac_small_creatures.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/m_player.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "support/game/creature_rig.h"
#include "support/game/game_data_file.h"

using namespace orv::game_test;

namespace {

// Drives single ants, bees and roaches by calling their move function frame by frame, with the
// rig's answers standing in for the player and the net. A test places the player and any field
// item first, spawns the creature, sets the answers it needs, then runs frames and reads the
// creature's action and alpha. Moves stop once the creature has cleared its move pointer, so a
// test may ask for more frames than the creature lives. The rig is built after the town, and
// service tables and models are global state, so a test that replaces one puts it back.
struct SmallCreatureRig {
    FreshTown town;
    CreatureRig rig;
    // The cast relies on the Actor being the start of SmallCreature. A failed spawn stays null
    // through it, so a test has to check before running frames. Only the roach tests pass an
    // argument.
    SmallCreature* spawn(int16_t profile, const Vec3f& at, int16_t argument = 0) {
        Actor* a = m_actor_spawn(&rig.play()->actors, rig.play(), profile, at.x, at.y, at.z, 0, 0, 0, 0, 0, -1, 0,
                                 argument, 0, -1);
        return reinterpret_cast<SmallCreature*>(a);
    }
    void frames(SmallCreature* c, int n) {
        for (int i = 0; i < n && c->actor.move != nullptr; i++) c->actor.move(&c->actor, rig.play());
    }
    // Both pointers must be null; a creature that has merely stopped moving but can still be drawn
    // does not count.
    bool deleted(SmallCreature* c) { return c->actor.move == nullptr && c->actor.draw == nullptr; }
};

TEST(SmallCreatures, AnAntWhoseFoodIsGoneFadesInSeventeenFrames) {
    SmallCreatureRig r;
    r.rig.insect_player({300.0f, 0.0f, 300.0f});
    // Unit (3, 3) spans 120 to 160 on both axes, so its centre, 3 x 40 + 20 = 140, is where the
    // ant stands.
    r.rig.field.item(3, 3, 0x2806);
    SmallCreature* ant = r.spawn(kAntProfile, {140.0f, 0.0f, 140.0f});
    ASSERT_NE(ant, nullptr);
    r.frames(ant, 3);
    EXPECT_EQ(ant->action, 0);
    EXPECT_EQ(r.rig.answers.offers, (std::vector<float>{24.0f, 24.0f, 24.0f}));
    r.rig.field.item(3, 3, 0);
    r.frames(ant, 1); // the frame that finds the food gone turns to fading
    EXPECT_EQ(ant->action, 2);
    r.frames(ant, 16);
    EXPECT_FLOAT_EQ(ant->alpha, 15.0f); // 255 - 16 x 15
    EXPECT_FALSE(r.deleted(ant));
    // The frame that turned to fading left alpha at 255, so this is the seventeenth step of 15: it
    // takes the last 15 to 0 and deletes the ant.
    r.frames(ant, 1);
    EXPECT_TRUE(r.deleted(ant));
}

TEST(SmallCreatures, ACaughtAntBecomesAnInsectRecordInTheNet) {
    SmallCreatureRig r;
    r.rig.insect_player({300.0f, 0.0f, 300.0f});
    r.rig.field.item(3, 3, 0x2F03);
    SmallCreature* ant = r.spawn(kAntProfile, {140.0f, 0.0f, 140.0f});
    r.rig.answers.net_catch = &ant->actor;
    r.frames(ant, 2);
    ASSERT_NE(ant->record, nullptr);
    EXPECT_EQ(ant->record->kind, 38);
    // The net is handed the new insect record's actor, not the ant's own, which is why the ant
    // itself can go on to fade as if its food were gone.
    EXPECT_EQ(r.rig.answers.put, &ant->record->actor);
    EXPECT_EQ(ant->action, 2);
}

TEST(SmallCreatures, TheNetNearTheAntClaimsIt) {
    SmallCreatureRig r;
    r.rig.insect_player({160.0f, 0.0f, 140.0f}); // 20 away
    r.rig.field.item(3, 3, 0x2806);
    SmallCreature* ant = r.spawn(kAntProfile, {140.0f, 0.0f, 140.0f});
    // With a swing running and the player this close, the ant is claimed directly, in place of the
    // offer of 24 it makes on ordinary frames.
    r.rig.answers.swing_timer = 1.0f;
    r.frames(ant, 1);
    EXPECT_EQ(r.rig.answers.claimed, &ant->actor);
    EXPECT_TRUE(r.rig.answers.offers.empty());
}

// The bee reads the player's per-action byte, which the player's action change takes from here.
TEST(SmallCreatures, BeeReactionsByPlayerAction) {
    // Each pair is a player action and its expected flag_b. The bee tests below depend on three of
    // them: 7 gives 1 and provokes the sting, while 11 and the sting action 96 give 0.
    const int32_t rows[][2] = {{7, 1},  {10, 1},  {13, 1}, {41, 1}, {43, 1}, {52, 1}, {102, 1},
                               {16, 2}, {112, 2}, {11, 0}, {44, 0}, {96, 0}, {0, 0}};
    for (const auto& row : rows) EXPECT_EQ(m_player_action_attributes(row[0])->flag_b, row[1]) << row[0];
}

// Returns a fully visible bee in its chase, action 1. The player must already be placed, with an
// action whose flag_b is 0, so that nothing provokes the bee during these 85 frames.
SmallCreature* chasing_bee(SmallCreatureRig& r, const Vec3f& at) {
    SmallCreature* bee = r.spawn(kBeeProfile, at);
    EXPECT_EQ(common_data.rt.player.player_bee_chase, 1);
    r.frames(bee, 85); // alpha 3 a frame up to 255
    EXPECT_EQ(bee->action, 1);
    return bee;
}

TEST(SmallCreatures, TheBeeWaitsForItsTiltAndItsPauseBeforeTheNetOrTheSting) {
    SmallCreatureRig r;
    PlayerActor* p = r.rig.insect_player({300.0f, 0.0f, 300.0f}, 0, 11);
    SmallCreature* bee = chasing_bee(r, {300.0f, 0.0f, 310.0f});
    // Upside down after appearing: nothing until shape X is 0x1000 or less.
    EXPECT_GT(bee->actor.shape_angle.x, 0x1000);
    p->action = 7; // a reaction of 1, 10 away
    int frames = 0;
    // The count of requests is checked before each frame, so the frame that brings the tilt to
    // 0x1000 or below is free to sting at once. The cap of 100 ends the loop if the tilt never
    // gets there.
    while (bee->actor.shape_angle.x > 0x1000 && frames < 100) {
        EXPECT_EQ(r.rig.answers.sting_requests, 0);
        r.frames(bee, 1);
        frames++;
    }
    // The frame whose easing passes the gate stings.
    EXPECT_EQ(bee->action, 4);
    EXPECT_EQ(r.rig.answers.sting_requests, 1);
    // The sting ends once the player's sting action is past its 162 frames.
    p->action = 96;
    r.frames(bee, 3);
    EXPECT_EQ(bee->action, 4);
    r.rig.answers.sting_over = true;
    r.frames(bee, 1);
    EXPECT_EQ(bee->action, 5);
}

TEST(SmallCreatures, TheBeeOffersItselfToTheNetOnlyAfterItsPause) {
    SmallCreatureRig r;
    r.rig.insect_player({300.0f, 0.0f, 300.0f}, 0, 11); // no reaction
    SmallCreature* bee = chasing_bee(r, {300.0f, 0.0f, 500.0f});
    // Levelling the bee by hand removes the tilt gate, leaving the pause as the one thing that
    // holds back the offer.
    bee->actor.shape_angle.x = 0;
    r.rig.answers.offers.clear();
    // The sixtieth frame brings the pause to 0 but still makes no offer; the first comes on the
    // frame after.
    r.frames(bee, 60);
    EXPECT_TRUE(r.rig.answers.offers.empty());
    EXPECT_FLOAT_EQ(bee->pause, 0.0f);
    r.frames(bee, 1);
    EXPECT_EQ(r.rig.answers.offers.size(), 1u);
}

TEST(SmallCreatures, ACaughtBeeWithoutARecordLeaves) {
    SmallCreatureRig r;
    r.rig.insect_player({300.0f, 0.0f, 300.0f}, 0, 11);
    SmallCreature* bee = chasing_bee(r, {300.0f, 0.0f, 500.0f});
    bee->actor.shape_angle.x = 0;
    insect_service_table* insects = service_table_pointers().insect;
    // Without the insect service the caught bee cannot get a record, so it waits in action 2 and
    // then gives up.
    service_table_pointers().insect = nullptr;
    r.rig.answers.net_catch = &bee->actor;
    r.frames(bee, 1);
    EXPECT_EQ(bee->action, 2);
    r.frames(bee, 1);
    EXPECT_EQ(bee->action, 2); // give-up timer 1.0, not above
    r.frames(bee, 1);
    EXPECT_EQ(bee->action, 5);
    // The pointer is global, so the null would otherwise still be there while the rig is torn
    // down.
    service_table_pointers().insect = insects;
}

TEST(SmallCreatures, ARoachPlacedWithAnArgumentFadesInBeforeItCanBeSquashed) {
    SmallCreatureRig r;
    PlayerActor* p = r.rig.insect_player({140.0f, 0.0f, 145.0f});
    p->actor.speed = 2.0f; // moving, 5 away
    SmallCreature* roach = r.spawn(kHouseRoachProfile, {140.0f, 0.0f, 140.0f}, 1);
    EXPECT_FLOAT_EQ(roach->alpha, 30.0f);
    roach->actor.speed = 0.0f;
    // (255 - 30) / 3.5 = 64.3: the squash test waits for the 65th frame.
    for (int i = 0; i < 64; i++) {
        // The roach is pinned to its spawn point each frame, 5 from the moving player. Otherwise
        // it could run out of reach, and a missing squash would prove nothing about the fade.
        roach->actor.world.pos = roach->actor.home.pos;
        roach->actor.speed = 0.0f;
        roach->actor.velocity.y = 0.0f;
        r.frames(roach, 1);
        ASSERT_NE(roach->action, 4) << i;
    }
    roach->actor.world.pos = roach->actor.home.pos;
    r.frames(roach, 1);
    EXPECT_EQ(roach->action, 4);
    SmallCreature* visible = r.spawn(kHouseRoachProfile, {200.0f, 0.0f, 200.0f}, 0);
    EXPECT_FLOAT_EQ(visible->alpha, 255.0f);
}

TEST(SmallCreatures, TheSquashedRoachBlinksAsItFades) {
    SmallCreatureRig r;
    PlayerActor* p = r.rig.insect_player({140.0f, 0.0f, 145.0f});
    p->actor.speed = 2.0f; // moving, 5 away: the roach is stepped on
    // Guarantees pests to subtract from; the total is read back because the counter's starting
    // value is not assumed.
    pest_counter_add(2);
    const int32_t pests = pest_counter_get();
    SmallCreature* roach = r.spawn(kHouseRoachProfile, {140.0f, 0.0f, 140.0f});
    roach->actor.speed = 0.0f;
    r.frames(roach, 1);
    ASSERT_EQ(roach->action, 4);
    EXPECT_EQ(pest_counter_get(), pests - 1);
    // Timer A from 40 falls by 0.5 a frame before the step: alpha is the fade while int(timer)
    // has bit 1.
    for (int i = 0; i < 10; i++) {
        // Each whole number lasts two frames at 0.5 a frame. With the timer at 39 or 38 bit 1 is
        // set and the roach shows, at 37 or 36 it is hidden, so it blinks four frames on and four
        // off.
        r.frames(roach, 1);
        const int timer = static_cast<int>(roach->timer_a);
        EXPECT_EQ(roach->alpha > 0.0f, (timer & 2) != 0) << i;
    }
    // A timer of 40 lasts 80 frames at 0.5 each and ten are already spent, so this outlasts it.
    r.frames(roach, 80);
    EXPECT_TRUE(r.deleted(roach));
}

TEST(SmallCreatures, ARoachOnTheMarkedItemFacesHalfATurn) {
    SmallCreatureRig r;
    r.rig.insect_player({300.0f, 0.0f, 300.0f});
    r.rig.field.item(3, 3, 0xFE1B);
    SmallCreature* roach = r.spawn(kHouseRoachProfile, {140.0f, 0.0f, 140.0f});
    roach->timer_a = 30.0f;
    roach->timer_b = 5.0f; // no new direction this frame
    r.frames(roach, 1);
    EXPECT_EQ(roach->actor.world.angle.y, static_cast<int16_t>(0x8000));
}

TEST(SmallCreatures, NothingIsDrawnAtANegativeXOrZ) {
    GfxCommand model[1] = {{kGfxEndList, 0, 0}};
    small_creature_models.ant = model;
    // One case with a negative x, one with a negative z and one with neither, which shows that the
    // ant is drawn at all.
    for (const Vec3f& at : {Vec3f{-20.0f, 0.0f, 140.0f}, Vec3f{140.0f, 0.0f, -20.0f}, Vec3f{140.0f, 0.0f, 140.0f}}) {
        SmallCreatureRig r;
        SmallCreature* ant = r.spawn(kAntProfile, at);
        TwoEndArena* list = graph_list(graph_context(), kListTranslucent);
        uint8_t* before = list->head;
        ant->actor.draw(&ant->actor, r.rig.play());
        EXPECT_EQ(list->head != before, at.x >= 0.0f && at.z >= 0.0f) << at.x << "," << at.z;
    }
    // The table points at a local array, so it must be emptied before the array goes out of scope.
    small_creature_models = {};
}

} // namespace

namespace {
using namespace orv::game_test;

TEST(SmallCreatures, TheAntIsDrawnWithTheDataFilesModel) {
    {
        // The row names a list for the ant alone and leaves the other models unset. The list
        // carries the marker 0x500, by which the drawn commands are recognised.
        GameDataFile data(data_list("ant", 0x500) + "table small_creature_models\n  @ant - - - - -\nend\n");
        ASSERT_TRUE(data.applied()) << data.error();
        SmallCreatureRig r;
        SmallCreature* ant = r.spawn(kAntProfile, {140.0f, 0.0f, 140.0f});
        TwoEndArena* list = graph_list(graph_context(), kListTranslucent);
        GfxCommand* before = gfx_list_cursor(list);
        ant->actor.draw(&ant->actor, r.rig.play());
        EXPECT_EQ(called_markers(before, gfx_list_cursor(list)), std::vector<uint32_t>{0x500});
    }
    // Leaving the block destroyed the data file object, which takes its model out of the global
    // table again.
    EXPECT_EQ(small_creature_models.ant, nullptr);
}

} // namespace
