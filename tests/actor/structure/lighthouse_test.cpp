// The lighthouse: the lamp on lit nights and its rest on frame 51, the beam's colour by the lamp
// frame and its draw, the door during the lighthouse week, the walk in and out, the footprint and
// the two units kept free in front of the door.
#include "landmark_test_support.h"

#include "actor/structure/ac_toudai.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lighthouse.h"
#include "game/m_scene.h"
#include "game/m_snowman.h"
#include "game/play.h"
#include "support/game/segment_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace orv::game_test;

class Lighthouse : public LandmarkTest {
protected:
    LighthouseActor* make_lighthouse() { return reinterpret_cast<LighthouseActor*>(make(kLighthouseItem, 8, 8)); }
    void remove(LighthouseActor* l) { m_actor_delete(&world.play()->actors, &l->structure.actor, world.play()); }
    // The week begun on 10 May; the clock then on day `day` of May at the hour.
    void week_at(int day, int hour) {
        world.set_time(20, 0, 0, 5, 10);
        lighthouse_week_begin();
        world.set_time(hour, 0, 0, 5, day);
    }
};

TEST_F(Lighthouse, TheLampLightsOnlyOnLitNights) {
    const struct {
        int h, m, s;
        bool week, lit_tonight;
        int32_t lamp;
    } cases[] = {
        {12, 0, 0, false, false, 0},                                // day
        {17, 59, 59, false, false, 0}, {18, 0, 0, false, false, 1}, // outside the week: every night
        {4, 59, 59, false, false, 1},  {5, 0, 0, false, false, 0},
        {20, 0, 0, true, false, 0}, // a night of the week not lit
        {20, 0, 0, true, true, 1},     {12, 0, 0, true, true, 0},
    };
    for (const auto& c : cases) {
        lighthouse_week_clear();
        if (c.week) week_at(12, 20);
        if (c.lit_tonight) lighthouse_light();
        world.set_time(c.h, c.m, c.s, 5, 12);
        LighthouseActor* l = make_lighthouse();
        ASSERT_NE(l, nullptr);
        world.frames(2);
        EXPECT_EQ(l->lamp, c.lamp) << c.h << ":" << c.m << ":" << c.s << " " << c.week;
        EXPECT_EQ(l->structure.action, c.lamp == 1 ? kLighthouseLit : kLighthouseDark);
        EXPECT_FLOAT_EQ(l->structure.anime.frame.speed, c.lamp == 1 ? 0.5f : 0.0f);
        remove(l);
    }
}

TEST_F(Lighthouse, TheLampHeadTurnsAtNightAndStopsAgainOnFrame51) {
    world.set_time(18);
    LighthouseActor* l = make_lighthouse();
    ASSERT_NE(l, nullptr);
    near(&l->structure, 0.0f, 300.0f);
    world.frames(2);
    ASSERT_EQ(l->lamp, 1);
    world.frames(30);
    EXPECT_FLOAT_EQ(l->structure.anime.frame.current, 66.0f);
    // Morning: it keeps turning through the end of the turn until it passes frame 51.
    world.set_time(5);
    world.frame();
    EXPECT_EQ(l->structure.action, kLighthouseGoingDark);
    EXPECT_EQ(l->lamp, 1);
    ASSERT_GT(frames_until_action(&l->structure, kLighthouseDark), 100);
    EXPECT_EQ(l->lamp, 0);
    EXPECT_FLOAT_EQ(l->structure.anime.frame.current, 51.0f);
    world.frames(5);
    EXPECT_FLOAT_EQ(l->structure.anime.frame.current, 51.0f);
    EXPECT_EQ(l->structure.action, kLighthouseDark);
}

TEST_F(Lighthouse, TheBeamFollowsTheLampFrame) {
    const float fade = 100.0f - 0.16333997f * 100.0f;
    const struct {
        int32_t lamp, frame;
        float blue, alpha;
        float want_blue, want_alpha;
    } cases[] = {
        {1, 51, 0.0f, 0.0f, 220.0f, 240.0f},       // on the rest frame: set
        {1, 52, 100.0f, 100.0f, 95.5f, 93.0f},     // past it the beam falls off
        {1, 50, 100.0f, 100.0f, 104.5f, 107.0f},   // before it the beam builds up
        {1, 60, 100.0f, 100.0f, 95.5f, 93.0f},     // e 9
        {1, 61, 100.0f, 100.0f, 98.75f, 97.75f},   // e 10
        {1, 22, 100.0f, 100.0f, 101.25f, 102.25f}, // e 29, before
        {1, 81, 100.0f, 100.0f, 96.0f, 99.5f},     // e 30
        {1, 90, 100.0f, 100.0f, 96.0f, 99.5f},     // e 39
        {1, 91, 100.0f, 100.0f, fade, fade},       // e 40: eased toward 0
        {1, 11, 100.0f, 100.0f, fade, fade},
        {0, 51, 100.0f, 100.0f, fade, fade}, // dark: only the ease, whatever the frame
        {0, 51, 0.3f, 0.3f, 0.0f, 0.0f},     // the smallest step does not overshoot
    };
    for (const auto& c : cases) {
        LighthouseActor l{};
        l.lamp = c.lamp;
        l.structure.current_frame = c.frame;
        l.beam_blue = c.blue;
        l.beam_alpha = c.alpha;
        l.beam_level = 100.0f;
        lighthouse_beam_update(&l);
        EXPECT_NEAR(l.beam_blue, c.want_blue, 1e-3) << c.lamp << " " << c.frame;
        EXPECT_NEAR(l.beam_alpha, c.want_alpha, 1e-3) << c.lamp << " " << c.frame;
        // The level rises toward 255 while the lamp is lit and falls toward 0 when dark.
        EXPECT_NEAR(l.beam_level, c.lamp == 1 ? 100.0f + 155.0f * 0.051316738f : 100.0f - 100.0f * 0.051316738f, 1e-3);
    }
}

TEST_F(Lighthouse, TheBeamIsDrawnWithItsLevelOnlyWhileItsAlphaReachesOne) {
    LighthouseActor* l = make_lighthouse();
    ASSERT_NE(l, nullptr);
    const struct {
        float blue, alpha, level;
        bool drawn;
        uint32_t level_byte, colour;
    } cases[] = {
        {220.0f, 0.9f, 255.0f, false, 0, 0},
        {220.0f, 240.0f, 100.5f, true, 100, structure_rgba(255, 255, 220, 100)},
        {127.9f, 1.0f, 255.0f, true, 255, structure_rgba(255, 255, 127, 1)},
        {-5.0f, 300.0f, 300.0f, true, 255, structure_rgba(255, 255, 0, 255)},
        {300.0f, 20.0f, -1.0f, true, 0, structure_rgba(255, 255, 255, 0)},
    };
    for (const auto& c : cases) {
        l->beam_blue = c.blue;
        l->beam_alpha = c.alpha;
        l->beam_level = c.level;
        world.draw(&l->structure.actor);
        const std::vector<GfxCommand> colours = with_opcode(list(kListLate), kGfxPrimColour);
        const std::vector<GfxCommand> calls = with_opcode(list(kListLate), kGfxCallList);
        if (!c.drawn) {
            EXPECT_TRUE(colours.empty()) << c.alpha;
            continue;
        }
        ASSERT_EQ(colours.size(), 1u) << c.alpha;
        EXPECT_EQ(colours[0].w0 & 0xFF, c.level_byte);
        EXPECT_EQ(colours[0].w1, c.colour);
        // The beam list of the season after the common set-up; the palette in segment 8.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(reinterpret_cast<const GfxCommand*>(calls.back().ptr), world.light_lists[0]);
        const std::vector<GfxCommand> segments = with_opcode(list(kListLate), kSegmentCommand);
        ASSERT_FALSE(segments.empty());
        EXPECT_EQ(reinterpret_cast<const void*>(segments.back().ptr), StructureWorld::palette(0, kLighthousePalette));
    }
    EXPECT_EQ(fakes.log.count("draw_shadow(1)"), 5);
}

TEST_F(Lighthouse, ThePlayerMayGoInOnlyAtTheDoorOnANightItMayBeLit) {
    week_at(12, 19);
    LighthouseActor* l = make_lighthouse();
    ASSERT_NE(l, nullptr);
    const Vec3f at = l->structure.actor.world.pos;
    const std::string entry =
        "enter_door(" + std::to_string(std::lround(at.x)) + "," + std::to_string(std::lround(at.z - 60.0f)) + ",0,1,7)";
    const struct {
        float dx, dz;
        int16_t facing;
        bool enters;
    } places[] = {
        {0.0f, -30.0f, 0, true},     {19.9f, -30.0f, 0, true},     {-20.0f, -30.0f, 0, false},
        {0.0f, -64.9f, 0, true},     {0.0f, -65.0f, 0, false},     {0.0f, -0.1f, 0, true},
        {0.0f, 0.0f, 0, false},      {0.0f, -30.0f, 8191, true},   {0.0f, -30.0f, 8192, false},
        {0.0f, -30.0f, -8191, true}, {0.0f, -30.0f, -8192, false},
    };
    for (const auto& p : places) {
        near(&l->structure, p.dx, p.dz, p.facing);
        player_fakes.log.clear();
        world.frame();
        EXPECT_EQ(player_fakes.log.has(entry), p.enters) << p.dx << " " << p.dz << " " << p.facing;
    }
    // At the door, not when the week's lighting is over for the night or outside its hours.
    near(&l->structure, 0.0f, -30.0f);
    for (int step = 0; step < 3; step++) {
        if (step == 0) world.set_time(22, 0, 0, 5, 12);
        if (step == 1) {
            world.set_time(19, 0, 0, 5, 12);
            lighthouse_light();
        }
        if (step == 2) lighthouse_week_clear();
        player_fakes.log.clear();
        world.frame();
        EXPECT_FALSE(player_fakes.log.has(entry)) << step;
    }
}

TEST_F(Lighthouse, ThePlayerGoesInAndComesOutSouthOfTheDoorFacingOut) {
    LighthouseActor* l = make_lighthouse();
    ASSERT_NE(l, nullptr);
    world.frame();
    const Vec3f at = l->structure.actor.world.pos;
    player_fakes.door_actor = &l->structure.actor;
    world.frame();
    EXPECT_EQ(scene_pending.scene_plus_1, kLighthouseInteriorScene + 1);
    EXPECT_EQ(scene_pending.record.x, 120);
    EXPECT_EQ(scene_pending.record.z, 100);
    EXPECT_EQ(scene_return_record.scene, world.play()->scene);
    EXPECT_EQ(scene_return_record.direction, 4);
    EXPECT_EQ(scene_return_record.argument, 3);
    EXPECT_EQ(scene_return_record.x, static_cast<int16_t>(at.x));
    Vec3f out{at.x, 0.0f, at.z - 70.0f};
    EXPECT_EQ(scene_return_record.y, static_cast<int16_t>(m_collision_bg_ground_height_flat(&out, 0.0f)));
    EXPECT_EQ(scene_return_record.z, static_cast<int16_t>(at.z - 70.0f));
    EXPECT_EQ(scene_return_record.door_name, kLighthouseItem);
    EXPECT_EQ(scene_return_record.transition, 1);
    // While a scene change runs the return exit is left as it is.
    scene_return_record = {};
    world.play()->transition_state = 1;
    world.frame();
    EXPECT_EQ(scene_return_record.direction, 0);
    EXPECT_EQ(scene_return_record.door_name, 0);
    world.play()->transition_state = 0;
    player_fakes.door_actor = nullptr;
}

TEST_F(Lighthouse, ItStandsOnFourRaisedUnitsAndKeepsTheTwoBeforeItsDoorFree) {
    fakes.pickup_results[50] = 0x2101;
    world.field().item(7, 6, 50);
    world.field().item(8, 6, 0x2200);
    LighthouseActor* l = make_lighthouse();
    ASSERT_NE(l, nullptr);
    const Vec3f& home = l->structure.actor.home.pos;
    EXPECT_FLOAT_EQ(l->structure.actor.world.pos.x, home.x - 20.0f);
    EXPECT_FLOAT_EQ(l->structure.actor.world.pos.z, home.z - 20.0f);
    const uint32_t raised = CollisionField::word(0, 16, 16, 16, 16, 16);
    for (auto [ux, uz] : {std::pair{7, 7}, std::pair{8, 7}, std::pair{7, 8}, std::pair{8, 8}})
        EXPECT_EQ(world.field().at(ux, uz), raised) << ux << "," << uz;
    for (auto [ux, uz] : {std::pair{6, 8}, std::pair{9, 8}, std::pair{7, 9}, std::pair{8, 6}})
        EXPECT_NE(world.field().at(ux, uz), raised) << ux << "," << uz;
    EXPECT_EQ(*field_item_ptr_at_unit(7, 6), 0xFFFF);
    EXPECT_EQ(*field_item_ptr_at_unit(8, 6), 0xFFFF);
    EXPECT_EQ(common_data.save.lost_and_found[0], 0x2101);
    EXPECT_EQ(common_data.save.lost_and_found[1], 0x2200);
    world.frame();
    EXPECT_EQ(*field_item_ptr_at_unit(8, 8), kLighthouseMarker);
    remove(l);
    EXPECT_EQ(*field_item_ptr_at_unit(7, 6), 0);
    EXPECT_EQ(*field_item_ptr_at_unit(8, 6), 0);

    // A snowman before the door is removed with its record and leaves nothing at the police box.
    common_data.save.lost_and_found[0] = common_data.save.lost_and_found[1] = 0;
    world.field().item(8, 22, kSnowmanFirst);
    LighthouseActor* second = reinterpret_cast<LighthouseActor*>(make(kLighthouseItem, 8, 24));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*field_item_ptr_at_unit(8, 22), 0xFFFF);
    EXPECT_EQ(common_data.save.lost_and_found[0], 0);
}

} // namespace
