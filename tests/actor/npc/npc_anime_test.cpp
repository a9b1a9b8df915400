// Villager animation: the animation switch with its overrides and players, the joint masks,
// footstep events, eyes and mouth, the look target and the head turn.
#include "actor/npc/npc_data.h"
#include "actor/npc/npc_procs.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "support/game/effect_harness.h"
#include "support/game/game_harness.h"
#include "support/game/game_data_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

// Checks how a villager's animation number turns into players, joint masks, sounds, effects, face
// textures and a head angle. Most tests build the fakes, then a world on them, take one shown
// villager and call the npc functions directly, so one call is one step and no other frame work
// interferes. Records in the animation table are edited before npc_set_animation, which reads them
// on the switch; the update functions then advance the frame, the face or the head. The last test
// instead loads the model data from text and reads the records back.
npc_actor* villager(VillagerWorld& world) { return world.shown(0, 5); }

TEST(NpcAnimation, AnimationsTwentyAndTwentyOneFollowTheOverridesOrTheStatus) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager(world);
    Actor* v = npc_base(npc);
    // Indexed by status 0 to 8. The two tables differ in more than an offset of 4: status 4 gives
    // 1 for animation 20, like status 0, but 9 for animation 21, a number no other status gives.
    const int expected_20[9] = {1, 1, 3, 4, 1, 1, 3, 4, 3};
    const int expected_21[9] = {5, 5, 7, 8, 9, 5, 7, 8, 7};
    for (int status = 0; status < 9; status++) {
        npc->town_record[kVrTalkState] = static_cast<uint8_t>(status);
        npc_set_animation(v, 20, 0);
        EXPECT_EQ(npc->animation, expected_20[status]) << status;
        npc_set_animation(v, 21, 0);
        EXPECT_EQ(npc->animation, expected_21[status]) << status;
    }
    npc->town_record[kVrTalkState] = 0;
    // The override beats the record: the record says status 0, which would give 5, but an override
    // of 3 picks the entry for status 3, which is 8.
    npc->status_override = 3;
    npc_set_animation(v, 21, 0);
    EXPECT_EQ(npc->animation, 8);
    // The direct override ranks above the status override, which is still 3 here: the result is 17
    // and not 8.
    npc->override_21 = 17;
    npc_set_animation(v, 21, 0);
    EXPECT_EQ(npc->animation, 17);
    npc->override_20 = 12;
    npc_set_animation(v, 20, 0);
    EXPECT_EQ(npc->animation, 12);
    // Only 20 and 21 are looked up. Both direct overrides are still set, yet 42 passes through
    // unchanged.
    npc_set_animation(v, 42, 0);
    EXPECT_EQ(npc->animation, 42);
}

TEST(NpcAnimation, SpeedFactorAndTheFrameKeptForTheSameAnimation) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager(world);
    Actor* v = npc_base(npc);
    // 17 comes last, after three double-speed animations, so the loop also shows that the factor
    // falls back to 1.
    for (int a : {18, 19, 33, 17}) {
        npc_set_animation(v, a, 0);
        const float factor = a == 17 ? 1.0f : 2.0f;
        EXPECT_EQ(npc->speed_factor, factor) << a;
        // The player's speed is the factor times a base of 0.5 frames a step: 1.0 for 18, 19 and
        // 33, and 0.5 for 17.
        EXPECT_EQ(npc->anime[0].frame.speed, factor * 0.5f) << a;
    }
    npc_set_animation(v, 5, 0);
    EXPECT_EQ(npc->anime[0].frame.current, 1.0f);
    for (int i = 0; i < 8; i++) npc_anime_update(npc, world.play());
    const float reached = npc->anime[0].frame.current;
    EXPECT_EQ(reached, 5.0f); // 8 steps of 0.5
    EXPECT_EQ(npc->frame, 5);
    // Asking again for the animation that is running must not restart it. Code that requests the
    // same number repeatedly would otherwise hold the villager on frame 1.
    npc_set_animation(v, 5, 0);
    EXPECT_EQ(npc->anime[0].frame.current, reached);
    // A different number does restart: the frame goes from 5 back to 1.
    npc_set_animation(v, 6, 0);
    EXPECT_EQ(npc->anime[0].frame.current, 1.0f);
}

TEST(NpcAnimation, CarryAndPartPlayersAndTheirJointMasks) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    // The copies hold the same data, so only their addresses tell which record a player was given.
    // The checks below therefore compare pointers.
    KeyAnimation carry = world.animation, part_a = world.animation, part_b = world.animation;
    world.animations[242].animation = &carry;
    world.animations[244].animation = &part_a;
    world.animations[245].animation = &part_b;
    npc_actor* npc = villager(world);
    Actor* v = npc_base(npc);
    // With no carry index and no part flag, players 1 and 2 run the same animation as the body, so
    // the pose stays whole whichever player a joint is read from.
    npc_set_animation(v, 7, 0);
    EXPECT_EQ(npc->anime[1].animation, &world.animation);
    EXPECT_EQ(npc->anime[2].animation, &world.animation);
    npc->carry_index = 2;
    npc->part_flag = 1;
    // Carry index 2 selects record 242. The part player depends on the model as well: model 148
    // takes record 245, while model 100 below takes 244.
    npc->model_number = 148;
    npc_set_animation(v, 7, 0);
    EXPECT_EQ(npc->anime[1].animation, &carry);
    EXPECT_EQ(npc->anime[2].animation, &part_b);
    npc->model_number = 100;
    // The number is still 7, so this call also shows that the carry and part players are chosen
    // again when the body animation does not change.
    npc_set_animation(v, 7, 0);
    EXPECT_EQ(npc->anime[2].animation, &part_a);

    // One byte per pose entry (entry j + 1 is joint j): carry joints 18-21, part joints 23 and 24.
    const struct {
        uint8_t carry, part;
        std::vector<int> carried, parted;
    } rows[] = {{0, 0, {}, {}}, {1, 0, {18, 19, 20, 21}, {}}, {0, 1, {}, {23, 24}}, {3, 1, {18, 19, 20, 21}, {23, 24}}};
    for (const auto& row : rows) {
        // The mask value equals the index of the player in npc->anime that drives the joint: 0 the
        // body, 1 the carry player, 2 the part player. A carry value of 3 marks the same joints as
        // 1.
        const uint8_t* mask = npc_joint_mask(row.carry, row.part);
        for (int joint = 0; joint < 27; joint++) {
            uint8_t expected = 0;
            for (int j : row.carried) expected = j == joint ? 1 : expected;
            for (int j : row.parted) expected = j == joint ? 2 : expected;
            EXPECT_EQ(mask[joint + 1], expected) << int(row.carry) << int(row.part) << " joint " << joint;
        }
        // Entry 0 stands before the first joint, so joint 18 is found at mask[19]. It stays with
        // the body in all four rows.
        EXPECT_EQ(mask[0], 0);
    }
}

TEST(NpcAnimation, AChangedEffectTypeEndsTheOldEffectAndPlainAnimationsDropThePartBlend) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    // Two records share type 88 while record 32 keeps the default, so the switch from 30 to 31
    // must leave the effect running and the switch to 32 must end it.
    world.animations[30].effect_type = 88;
    world.animations[31].effect_type = 88;
    static const uint8_t eyes[2] = {1, 2};
    world.animations[32].eye = {eyes, 2, 0, 0};
    npc_actor* npc = villager(world);
    Actor* v = npc_base(npc);
    npc_set_animation(v, 30, 0);
    npc_set_animation(v, 31, 0);
    // 57349 is 0xE005, the name id of this villager: the effect is ended for its owner and not for
    // others showing the same type.
    EXPECT_EQ(fakes.log.count("effect_kill(88,57349)"), 0);
    npc_set_animation(v, 32, 0);
    EXPECT_EQ(fakes.log.count("effect_kill(88,57349)"), 1);
    // The blend of 0.5 comes with record 32, which has an eye track.
    EXPECT_EQ(npc->part_blend, 0.5f);
    // A weight other than 1 is set by hand so that the next two switches can be told apart: one
    // leaves 0.25 alone, the other puts back 1.
    npc->part_weight = 0.25f;
    // Record 33 has no face track either, but a last argument of 1 keeps the blend and the weight.
    // The same kind of switch with 0, to 34 below, resets both.
    npc_set_animation(v, 33, 1);
    EXPECT_EQ(npc->part_blend, 0.5f);
    EXPECT_EQ(npc->part_weight, 0.25f);
    npc_set_animation(v, 34, 0);
    EXPECT_EQ(npc->part_blend, 0.0f);
    EXPECT_EQ(npc->part_weight, 1.0f);
}

TEST(NpcAnimation, FootstepsMakePrintsAndDustOnTheGroundOutsideThreeScenes) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    // Each entry of the first sound set becomes 700, so the sound check does not depend on the
    // kind of ground under the villager.
    for (uint16_t& s : npc_model_data.footstep_sounds[0]) s = 700;
    npc_actor* npc = villager(world);
    Actor* v = npc_base(npc);
    const struct {
        int16_t scene;
        uint32_t flags;
        bool on_ground;
        int prints;
    } rows[] = {{7, 0, true, 1},    {15, 0, true, 0},     {16, 0, true, 0}, {49, 0, true, 0},
                {7, 0x10, true, 0}, {7, 0x4000, true, 0}, {7, 0, false, 0}};
    for (const auto& row : rows) {
        world.play()->scene = row.scene;
        npc->flags = row.flags;
        npc_set_animation(v, 1, 0);
        // The frame is set after the switch because the switch may set it itself. A step of 0.5
        // goes from 9.75 to 10.25, and the event fires because 10 is crossed, not because it is
        // hit exactly.
        npc->anime[0].frame.current = 9.75f; // the next step passes frame 10 of the first foot
        v->bg.flags = row.on_ground ? static_cast<uint32_t>(kBgOnGround) : 0u;
        // Cleared after the switch, so that the counts below belong to the single update that
        // follows.
        fakes.log.clear();
        npc_anime_update(npc, world.play());
        EXPECT_EQ(fakes.log.count("effect_make(68,0)"), row.prints) << row.scene << " " << row.flags;
        EXPECT_EQ(fakes.log.count("effect_make(44,0)"), row.prints) << row.scene << " " << row.flags;
        // The sound is independent of the prints: it starts once in all seven rows, also in the
        // three scenes without prints and off the ground.
        EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(700,").size(), 1u) << row.scene << " " << row.flags;
    }
    // Frames between the event frames make nothing; flag 0x800 silences the footsteps.
    npc->flags = 0;
    world.play()->scene = 7;
    fakes.log.clear();
    npc->anime[0].frame.current = 12.0f;
    npc_anime_update(npc, world.play());
    EXPECT_TRUE(fakes.log.starting("effect_make").empty());
    npc->flags = kNpcFlagNoFootsteps;
    // Stepping from 29.75 to 30.25 crosses frame 30, so the silence comes from the flag and not
    // from a frame without an event.
    npc->anime[0].frame.current = 29.75f;
    npc_anime_update(npc, world.play());
    EXPECT_TRUE(fakes.log.starting("Vx_SourceSeStart").empty());
}

// A step on sand through the real effect controller: both effects are made at priority 1 for the
// villager; the dust keeps its slot (160 frames), steps and draws, the step set ends at its first
// step.
TEST(NpcAnimation, FootstepEffectsTakeTheirSlotsStepAndDraw) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.field.flat_rect(0, 0, 47, 47, kGroundSand, 0);
    npc_actor* npc = villager(world);
    Actor* v = npc_base(npc);
    // The controller has to exist before the update below, because the footstep asks for its
    // effects during that call.
    EffectController fx(world.play());
    world.play()->scene = 7;
    npc->flags = 0;
    npc_set_animation(v, 1, 0);
    npc->anime[0].frame.current = 9.75f;
    v->bg.flags = kBgOnGround;
    npc_anime_update(npc, world.play());
    effect_instance* dust = fx.first(44);
    effect_instance* set = fx.first(68);
    // Both pointers are read right after this, so a missing effect has to stop the test here.
    ASSERT_NE(dust, nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(EffectController::slot_priority(dust), 1);
    EXPECT_EQ(EffectController::slot_priority(set), 1);
    // The dust carries the villager's name id, which ties the effect to its owner.
    EXPECT_EQ(dust->argument, v->name_id);
    // One step takes the dust from 160 to 159 frames and ends the step set, whose slot no longer
    // holds type 68 afterwards.
    fx.move(1);
    EXPECT_EQ(fx.first(44), dust);
    EXPECT_FLOAT_EQ(dust->time_left, 159.0f);
    EXPECT_EQ(fx.first(68), nullptr);
    EXPECT_FALSE(fx.draw().empty());
}

// Runs the face update the given number of times and records the eye texture after each one.
// Random values have to be queued before the call, since the updates draw them on the way.
std::vector<int> eye_textures(npc_actor* npc, VillagerWorld& world, int frames) {
    std::vector<int> out;
    for (int i = 0; i < frames; i++) {
        npc_face_update(npc, world.play());
        out.push_back(npc->eye.texture);
    }
    return out;
}

TEST(NpcFace, TheEyesBlinkThereAndBackThenWait) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    npc_actor* npc = villager(world);
    npc_set_animation(npc_base(npc), 5, 0);
    // A fresh state drops whatever the animation switch left in the eye, so the sequence starts
    // from its first step.
    npc->eye = NpcFaceState{};
    npc->eye.state = 1;
    // One of the two sequences, then after it a wait of 32 + 8 frames and one repeat.
    random.queue({0.0f, 0.5f, 0.0f});
    // At half speed a step of 1 frame lasts two updates and the step of 3 frames lasts six, which
    // is the run of six 2s in the middle.
    const std::vector<int> blink = eye_textures(npc, world, 14);
    // Steps of 1, 1 and 3 frames at half speed, to the last step and back.
    EXPECT_EQ(blink, (std::vector<int>{0, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 0, 0, 0}));
    const std::vector<int> wait = eye_textures(npc, world, 42);
    EXPECT_EQ(std::vector<int>(wait.begin(), wait.begin() + 41), std::vector<int>(41, 0));
    EXPECT_EQ(wait[41], 1);
    // State 2 shows the same three textures further on.
    npc->eye = NpcFaceState{};
    npc->eye.state = 2;
    random.queue({0.0f});
    EXPECT_EQ(eye_textures(npc, world, 4), (std::vector<int>{3, 4, 4, 5}));
    // Without eye changes the eye keeps its default.
    npc->flags = kNpcFlagNoEyeChange;
    EXPECT_EQ(eye_textures(npc, world, 3), (std::vector<int>{3, 3, 3}));
}

TEST(NpcFace, TracksGiveTheTexturesAndTalkingMovesTheMouth) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    // Only entry 6 differs from 0, so reading texture 7 proves that the track is indexed by
    // npc->frame. The mouth track is built the same way.
    static const uint8_t eyes[40] = {0, 0, 0, 0, 0, 0, 7};
    static const uint8_t mouths[40] = {0, 0, 0, 0, 0, 0, 5};
    world.animations[14].eye = {eyes, 40, 0, 0};
    world.animations[15].mouth = {mouths, 40, 0, 0};
    npc_actor* npc = villager(world);
    Actor* v = npc_base(npc);
    npc_set_animation(v, 14, 0);
    // Set by hand, as no animation update runs in this test. The switch to 15 below leaves it
    // alone, so the mouth track is read at entry 6 too.
    npc->frame = 6;
    npc_face_update(npc, world.play());
    EXPECT_EQ(npc->eye.texture, 7);
    npc_set_animation(v, 15, 0);
    npc_face_update(npc, world.play());
    EXPECT_EQ(npc->mouth.texture, 5);

    // Chatting keeps the talk timer at 8; the mouth then runs a talk sequence at a quarter speed.
    npc_set_animation(v, 16, 0);
    // The villager serves as its own partner, which saves making a second one: the talk needs a
    // partner that is set together with action kind 7.
    npc->chat_partner = npc;
    npc->action_kind = 7;
    npc->mouth = NpcFaceState{};
    random.queue({0.0f, 0.4f}); // the first sequence (0-1-2-1-0), then the second (0-1-0)
    std::vector<int> mouth;
    for (int i = 0; i < 24; i++) {
        npc_face_update(npc, world.play());
        mouth.push_back(npc->mouth.texture);
    }
    // After 24 updates the timer still reads 8, because it is filled up again while the chat
    // lasts.
    EXPECT_EQ(npc->eye_closed_timer, 8.0f);
    // At a quarter speed one step lasts four updates, but the first 0 shows only three times since
    // time advances before the texture is read. The eight 0s near the end are the last step of the
    // first sequence and the first step of the second.
    EXPECT_EQ(mouth, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    npc->chat_partner = nullptr;
    npc->action_kind = 0;
    // With the chat over, the timer falls by 1 an update, from 8 to 0 in eight, and the mouth
    // rests on texture 0.
    for (int i = 0; i < 8; i++) npc_face_update(npc, world.play());
    EXPECT_EQ(npc->eye_closed_timer, 0.0f);
    EXPECT_EQ(npc->mouth.texture, 0);
}

TEST(NpcHead, TheHeadTurnsToItsTargetWithinItsLimitsButNotInStatus4) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager(world);
    Actor* v = npc_base(npc);
    v->world.pos = {700, 0, 700};
    v->shape_angle.y = 0;
    world.player()->world.pos = {2000, 0, 2000}; // out of view
    // A position 45 degrees to the left: the head turns at 0x400 a frame towards 0x2000.
    const Vec3f left{800, 0, 800};
    for (int i = 0; i < 3; i++) {
        // The target is set again before each turn, because npc_head_turn clears the priority when
        // it is done. Three turns of 0x400 make 0x0C00.
        npc_set_target(v, 2, 2, nullptr, &left);
        npc_head_turn(npc, world.play());
    }
    EXPECT_EQ(npc->head_y, 0x0C00);
    EXPECT_EQ(npc->look_priority, 0); // cleared for the next frame
    for (int i = 0; i < 10; i++) {
        npc_set_target(v, 2, 2, nullptr, &left);
        npc_head_turn(npc, world.play());
    }
    // Thirteen turns could reach 0x3400, but the head stops at the angle of the target without
    // overshooting.
    EXPECT_EQ(npc->head_y, 0x2000);
    // Straight to the side (0x4000) is beyond 12,288: held at 0x3000.
    const Vec3f side{800, 0, 700};
    for (int i = 0; i < 10; i++) {
        npc_set_target(v, 2, 2, nullptr, &side);
        npc_head_turn(npc, world.play());
    }
    EXPECT_EQ(npc->head_y, 0x3000);
    // Without a target the head comes back.
    for (int i = 0; i < 12; i++) npc_head_turn(npc, world.play());
    EXPECT_EQ(npc->head_y, 0);
    // Status 4 never turns the head.
    npc->town_record[kVrTalkState] = 4;
    npc_set_target(v, 2, 2, nullptr, &left);
    npc_head_turn(npc, world.play());
    EXPECT_EQ(npc->head_y, 0);
}

TEST(NpcHead, ThePlayerInViewAndAttentionEventsChooseTheTarget) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager(world);
    Actor* v = npc_base(npc);
    v->world.pos = {700, 0, 700};
    v->shape_angle.y = 0;
    // The player 100 ahead is in view; 130 ahead or behind is not.
    const struct {
        Vec3f player;
        bool seen;
    } rows[] = {{{700, 0, 800}, true}, {{700, 0, 830}, false}, {{700, 0, 650}, false}};
    for (const auto& row : rows) {
        world.player()->world.pos = row.player;
        npc_look_select(npc, world.play());
        EXPECT_EQ(npc->look_object == world.player() && npc->look_priority == 1, row.seen) << row.player.z;
        // npc_look_select sets the target but does not clear it, and no head turn runs here.
        // Without this reset the first row's result would still stand in the next two.
        npc->look_priority = 0;
        npc->look_object = nullptr;
    }
    // An attention event ahead takes priority 2 with its kind as the mode; one behind is ignored
    // except by the villagers that always react.
    world.player()->world.pos = {2000, 0, 2000};
    npc_service_table* t = service_table_pointers().npc;
    // The event lies 200 ahead, farther than the 130 at which the player was already out of view,
    // so events reach beyond the range for the player.
    t->attention = {2, nullptr, {700, 0, 900}};
    npc_look_select(npc, world.play());
    EXPECT_EQ(npc->look_priority, 2);
    EXPECT_EQ(npc->look_mode, 2);
    EXPECT_EQ(npc->look_position.z, 900.0f);
    npc->look_priority = 0;
    t->attention = {2, nullptr, {700, 0, 500}};
    npc_look_select(npc, world.play());
    EXPECT_EQ(npc->look_priority, 0);
    // The same event, still 200 behind, is now taken: only the name id has changed.
    v->name_id = 0xD088;
    npc_look_select(npc, world.play());
    EXPECT_EQ(npc->look_priority, 2);
    v->name_id = 0xE005;
    t->attention = {};
}

} // namespace

namespace {
using namespace orv::game_test;

TEST(NpcModelData, TheDataFileGivesTheAnimationRecordsAndFootstepSounds) {
    // Animation 7: from frame 1 to 20 in mode 1, morph -5, an eye track of three frames from
    // texture 1, both feet's event frames; footstep sound 700 on ground kind 2 of the ordinary set.
    std::string animations = data_repeat("-", 7) + " @walk " + data_repeat("-", kNpcAnimations - 8);
    // Two sets of 32 sounds: 2 zeros, the 700 and 29 zeros make the first set, so the sound lands
    // on index 2; 32 zeros make the second.
    std::string sounds = "0 0 700 " + data_repeat("0", 29) + " " + data_repeat("0", 32);
    {
        // The inner block limits the life of the data file, so that the check after it can see the
        // table without it. Records come before the table because its entries refer to them by
        // name, and each foot's frame list ends with -1.
        GameDataFile data("record eye_frames u8 3\n  1 2 1\nend\n"
                          "record foot_a i16 2\n  10 -1\nend\n"
                          "record foot_b i16 2\n  25 -1\nend\n"
                          "record walk NpcAnimation 1\n"
                          "  - 1.0 20 1 -5.0  @eye_frames 3 1 0  - 0 0 0  0 0 - @foot_a @foot_b -\nend\n"
                          "table npc_model_data\n  - 0 " +
                          animations + " " + sounds + " -\nend\n");
        ASSERT_TRUE(data.applied()) << data.error();
        const NpcAnimation* walk = npc_animation_record(7);
        ASSERT_NE(walk, nullptr);
        EXPECT_FLOAT_EQ(walk->start, 1.0f);
        EXPECT_EQ(walk->end, 20);
        EXPECT_EQ(walk->mode, 1);
        EXPECT_FLOAT_EQ(walk->morph, -5.0f);
        ASSERT_NE(walk->eye.frames, nullptr);
        EXPECT_EQ(walk->eye.count, 3);
        EXPECT_EQ(walk->eye.frames[1], 2);
        ASSERT_NE(walk->foot_frames[1], nullptr);
        EXPECT_EQ(walk->foot_frames[1][0], 25);
        // The entry before it is empty, which shows that the record was not shifted or repeated.
        EXPECT_EQ(npc_animation_record(6), nullptr);
        EXPECT_EQ(npc_model_data.footstep_sounds[0][2], 700);
    }
    EXPECT_EQ(npc_animation_record(7), nullptr) << "the records go with the file";
}

} // namespace
