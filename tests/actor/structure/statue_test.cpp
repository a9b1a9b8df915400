// The statues: which houses have one, the form and rank they show, their spots raised and
// cleared, the reading in front of a statue (distance, side, facing, the lecture's report), the
// reading's talk, the player turned toward the statue, the sparkles by rank and the draw; the
// textures a game data file gives.
#include "landmark_test_support.h"

#include "actor/structure/ac_statue.h"
#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/player_records.h"
#include "support/game/segment_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// These tests run one actor that stands for up to four statues, with house number n choosing both
// the statue and its spot. SetUp writes the house and player records, and presence, form and rank
// are worked out from those, so a test changes a statue by rewriting a record. Most tests then
// make the actor, step the world by frames or draw it, and read the outcome from the fakes' log,
// the recorded effects or the display list. Script random numbers before the frame that draws
// them. Globals that point into the fixture are taken back in TearDown.
constexpr double kPi = 3.14159265358979323846;

// File-wide because the effect table holds a plain function pointer, which cannot carry the
// fixture along. SetUp empties it so that no test sees the sparkles of another.
std::vector<std::string> g_effects;

// Stands in for the effect service and writes each request as "type,x,y,z,argument,a". The
// position is rounded to whole numbers, so small float errors do not break the string comparisons.
int32_t record_effect(int32_t type, const Vec3f* at, int32_t, int16_t, PlayState*, uint16_t argument, int16_t a,
                      int16_t) {
    g_effects.push_back(std::to_string(type) + "," + std::to_string(std::lround(at->x)) + "," +
                        std::to_string(std::lround(at->y)) + "," + std::to_string(std::lround(at->z)) + "," +
                        std::to_string(argument) + "," + std::to_string(a));
    return 1;
}

// Fixture with two finished houses that have a statue (0 at rank 0, 2 at rank 3) and two that have
// none, each for a different reason. Most expected lists therefore hold statue 0's entries first
// and statue 2's after them.
class Statue : public LandmarkTest {
protected:
    effect_service_table effects{};
    ScriptedRandom random{7};
    // Indexed by table, then model. Only the addresses matter: every cell is its own place in
    // memory, so a pointer found in a display list tells which table and model it came from.
    uint8_t textures[2][32][4]{};

    void SetUp() override {
        LandmarkTest::SetUp();
        g_effects.clear();
        effects.make = &record_effect;
        service_table_pointers().effect_service = &effects;
        // Two bits per player, player 0 in the lowest: 0xE4 is 11 10 01 00, which puts players 3,
        // 2, 1 and 0 in the houses of the same number.
        common_data.save.house_map = 0xE4; // player p in house p
        make_town_player(1, "BOB     ");
        make_town_player(2, "CAROL   ");
        // ALICE's house finished (rank 0), BOB's not, CAROL's finished at rank 3; house 3 has none.
        stage(0, 4, 0);
        stage(1, 3, 0);
        stage(2, 4, 3);
        stage(3, 4, 0);
        ::player_record(0)[kPrSex] = 1;
        ::player_record(0)[kPrFace] = 5;
        ::player_record(2)[kPrFace] = 2;
        for (int t = 0; t < 2; t++)
            for (int i = 0; i < 32; i++) statue_textures[t][i] = textures[t][i];
    }
    // The effect table, the play state and the textures all live in the fixture, so the globals
    // that point at them are emptied before the fixture goes away.
    void TearDown() override {
        service_table_pointers().effect_service = nullptr;
        game_current_state = nullptr;
        for (auto& table : statue_textures)
            for (const void*& t : table) t = nullptr;
        LandmarkTest::TearDown();
    }
    static void stage(int house, int stage, int rank) {
        // Rank goes in bits 6-7 and building stage in bits 3-5, with the low bits fixed at 1.
        // Stage 4 at rank 3 gives 0xC0 + 0x20 + 1 = 0xE1. The whole byte is replaced, so nothing
        // of an earlier stage remains.
        house_record(house)[kHouseSize] = static_cast<uint8_t>(rank << 6 | stage << 3 | 1);
    }
    StatueActor* make_statues() { return reinterpret_cast<StatueActor*>(make(kStatueItem, 8, 2)); }
    // The spots are x and z offsets from the actor's own position, and the height is the actor's
    // for every spot.
    static Vec3f spot(const StatueActor* s, int n) {
        const Vec3f& at = s->structure.actor.world.pos;
        return {at.x + statue_spots[n].x, at.y, at.z + statue_spots[n].z};
    }
    // The player `distance` from spot n at `angle` (0: due south of it), facing `facing`.
    void stand(const StatueActor* s, int n, float distance, int32_t angle, int16_t facing) {
        const Vec3f at = spot(s, n);
        // A full turn is 65536. Sine goes to x and cosine to z, so angle 0 puts the player on the
        // +z side and 0x8000 on the -z side, behind the statue.
        const double a = angle * 2.0 * kPi / 65536.0;
        world.place_player(at.x + static_cast<float>(distance * std::sin(a)),
                           at.z + static_cast<float>(distance * std::cos(a)), facing);
    }
    // The button stays down until the test clears it, so a test that runs further frames has to
    // release it first or it counts as held.
    void press_a() {
        game_current_state = &world.play()->state;
        world.play()->state.pads[0].on.buttons = 0x8000;
    }
};

TEST_F(Statue, AStatueStandsForEachFinishedHouseOfATownPlayer) {
    EXPECT_TRUE(statue_present(0));
    EXPECT_FALSE(statue_present(1)); // stage 3
    EXPECT_TRUE(statue_present(2));
    EXPECT_FALSE(statue_present(3)); // its player's record is empty
    // A town player's identity in a house that no player lives in.
    common_data.save.house_map = 0xA4; // players 2 and 3 both in house 2
    // Copying player 0's 20 identity bytes gives house 3 a valid owner, and SetUp already marked
    // it finished. Only the house map is then left to keep the statue away.
    std::memcpy(house_record(3), ::player_record(0), 20);
    EXPECT_FALSE(statue_present(3));
    // The map is put back so that the next check fails on the missing owner alone.
    common_data.save.house_map = 0xE4;
    // The house's owner identity emptied.
    player_id_clear(house_record(2) + kHouseOwner);
    EXPECT_FALSE(statue_present(2));
    // Title-demo playback hides them all; -1 and -9 are not playbacks.
    const struct {
        int32_t demo;
        bool present;
    } demos[] = {{0, true}, {-1, true}, {-9, true}, {1, false}, {-2, false}};
    // House 0 has a statue in every other respect, so each result depends on the demo number only.
    // Note that -2 hides the statue while -1 and -9 do not.
    for (const auto& d : demos) {
        fakes.demo_play_no = d.demo;
        EXPECT_EQ(statue_present(0), d.present) << d.demo;
    }
    fakes.demo_play_no = 0;
}

TEST_F(Statue, TheModelIsTheOwnersFormAndFaceAndTheRankTheHousesTopBits) {
    // Eight faces to a form: 1 * 8 + 5 = 13.
    EXPECT_EQ(statue_form(0), 13); // form 1, face 5
    EXPECT_EQ(statue_form(2), 2);
    EXPECT_EQ(statue_form(3), 0);    // no valid owner
    ::player_record(2)[kPrFace] = 8; // out of range: the first model
    // Without the range check, form 0 with face 8 would give 8, which is the first model of form
    // 1.
    EXPECT_EQ(statue_form(2), 0);
    ::player_record(2)[kPrFace] = 7;
    ::player_record(2)[kPrSex] = 2;
    // Form 2 with face 7 would give 23, beyond the sixteen models of two forms and eight faces, so
    // it too falls back to 0.
    EXPECT_EQ(statue_form(2), 0);
    EXPECT_EQ(statue_rank(0), 0);
    EXPECT_EQ(statue_rank(2), 3);
}

// Each item is laid down before the actor is made, since making it is what raises the ground and
// clears the units. An item on the spot of a present statue moves to the lost and found in house
// order; one on an absent statue's spot stays where it is.
TEST_F(Statue, ThePresentStatuesSpotsAreRaisedAndCleared) {
    world.field().item(8, 7, 0x2200);  // statue 0's spot
    world.field().item(13, 7, 0x2300); // statue 1's: BOB's house is not finished
    world.field().item(7, 9, 0x2400);  // statue 2's
    StatueActor* s = make_statues();
    ASSERT_NE(s, nullptr);
    // The word of a flat unit whose five heights are all 9.
    const uint32_t raised = CollisionField::word(0, 9, 9, 9, 9, 9);
    EXPECT_EQ(world.field().at(8, 7), raised);
    EXPECT_EQ(world.field().at(7, 9), raised);
    EXPECT_NE(world.field().at(13, 7), raised);
    EXPECT_EQ(*field_item_ptr_at_unit(8, 7), 0);
    EXPECT_EQ(*field_item_ptr_at_unit(7, 9), 0);
    EXPECT_EQ(*field_item_ptr_at_unit(13, 7), 0x2300);
    EXPECT_EQ(common_data.save.lost_and_found[0], 0x2200);
    EXPECT_EQ(common_data.save.lost_and_found[1], 0x2400);
    EXPECT_EQ(common_data.save.lost_and_found[2], 0);
    // The actor takes its height from the ground at statue 0's spot, not from the unit it was made
    // on.
    Vec3f first = spot(s, 0);
    EXPECT_FLOAT_EQ(s->structure.actor.world.pos.y, m_collision_bg_ground_height_flat(&first, 0.0f));
    EXPECT_FLOAT_EQ(s->structure.actor.cull_width, 850.0f);
    EXPECT_FLOAT_EQ(s->structure.actor.cull_up, 850.0f);
    world.frame();
    // The marker goes on the actor's own unit (8, 2), the one given to make_statues, and not on a
    // statue's spot.
    EXPECT_EQ(*field_item_ptr_at_unit(8, 2), kStatueMarker);
}

// Each limit is tried from both sides. Distance 50 still reads and 51 does not; a facing counts
// from 0x6000 round through 0x8000 to -0x6000, an eighth of a turn either side of north. At
// distance 40 the side limit lies between 6000 and 6300, about 33 and 34.6 degrees.
TEST_F(Statue, AStatueIsReadFromInFrontFacingNorthWithinFifty) {
    StatueActor* s = make_statues();
    ASSERT_NE(s, nullptr);
    world.frame();
    const struct {
        int n;
        float distance;
        int32_t angle;
        int16_t facing;
        bool pressed;
        int reads; // -1 none
    } cases[] = {
        {0, 50.0f, 0, static_cast<int16_t>(0x8000), true, 0},
        {0, 51.0f, 0, static_cast<int16_t>(0x8000), true, -1},
        {0, 30.0f, 0, static_cast<int16_t>(0x8000), false, -1},
        {0, 30.0f, 0, 0x6000, true, 0},
        {0, 30.0f, 0, -0x6000, true, 0},
        {0, 30.0f, 0, 0x5FFF, true, -1}, // facing south
        {0, 30.0f, 0, -0x5FFF, true, -1},
        {0, 30.0f, 0, 0, true, -1},
        {0, 40.0f, 6000, static_cast<int16_t>(0x8000), true, 0},
        {0, 40.0f, -6000, static_cast<int16_t>(0x8000), true, 0},
        {0, 40.0f, 6300, static_cast<int16_t>(0x8000), true, -1},
        {0, 30.0f, 0x8000, static_cast<int16_t>(0x8000), true, -1}, // behind it
        {1, 30.0f, 0, static_cast<int16_t>(0x8000), true, -1},      // no statue there
        {2, 30.0f, 0, static_cast<int16_t>(0x8000), true, 2},
    };
    for (const auto& c : cases) {
        stand(s, c.n, c.distance, c.angle, c.facing);
        // The reading and the log keep their values from the case before, so both are reset;
        // otherwise a case that should not read could show an old result.
        s->reading = -1;
        fakes.log.clear();
        if (c.pressed) press_a();
        world.frame();
        // Released after the frame, or the next case that presses nothing would still have the
        // button down.
        world.play()->state.pads[0].on.buttons = 0;
        // The queued demo and the stored statue number have to agree: a request is made exactly
        // when a number is expected.
        EXPECT_EQ(fakes.log.has("demo_queue_request(8)"), c.reads >= 0)
            << c.n << " " << c.distance << " " << c.angle << " " << c.facing;
        EXPECT_EQ(s->reading, c.reads) << c.n << " " << c.distance << " " << c.angle << " " << c.facing;
    }
}

// The player stands where a press normally starts a reading, so the flag alone makes the
// difference: reaction 4 is stored and no talk is queued.
TEST_F(Statue, AfterAnUnsavedQuitTheReadingOnlyReportsToTheLecture) {
    StatueActor* s = make_statues();
    ASSERT_NE(s, nullptr);
    world.frame();
    common_data.rt.player.unsaved_quit_visit_due = 1;
    stand(s, 0, 30.0f, 0, static_cast<int16_t>(0x8000));
    fakes.log.clear();
    press_a();
    world.frame();
    EXPECT_EQ(common_data.rt.player.unsaved_quit_reaction, 4);
    EXPECT_FALSE(fakes.log.has("demo_queue_request(8)"));
    // This lies in the shared game data, so it is cleared again for the tests that follow.
    common_data.rt.player.unsaved_quit_visit_due = 0;
}

TEST_F(Statue, TheReadingNamesTheOwnerAndTurnsThePlayerToTheStatue) {
    StatueActor* s = make_statues();
    ASSERT_NE(s, nullptr);
    world.frame();
    stand(s, 2, 30.0f, 0, static_cast<int16_t>(0x8000));
    press_a();
    world.frame();
    world.play()->state.pads[0].on.buttons = 0;
    ASSERT_EQ(s->reading, 2);
    // Static so that the observer, a lambda without captures, can reach it. It outlives the test,
    // which is why it is cleared before use.
    static std::map<std::string, int32_t> words;
    words.clear();
    // Watches only during demo_start, so the map holds the talk settings made by that one call.
    demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
    fakes.demo_start(&s->structure.actor, world.play());
    demo_talk_observer = nullptr;
    EXPECT_EQ(fakes.insert_words[0], "CAROL   ");
    EXPECT_EQ(words["demo_set_talk_message"], kStatueMessage);
    EXPECT_EQ(words["demo_set_talk_voiced"], 0);
    EXPECT_EQ(talk_window_rgba(words), (WindowRgba{185, 60, 40, 255}));
    // While the talk runs the player eases toward the statue: from due north (0x8000) toward
    // north-west (-0x6000), 0.3 of the 0x2000 between.
    stand(s, 2, 40.0f * std::sqrt(2.0f), 0x2000, static_cast<int16_t>(0x8000));
    // The talk counts as running for just one frame, so exactly one easing step is measured. The
    // player is 40 east and 40 south of the statue, which therefore lies to the north-west.
    fakes.demo_running_types = {8};
    world.frame();
    fakes.demo_running_types.clear();
    // 0.3 * 8192 is 2457 in whole units, so the angle goes from -32768 to about -30311; the
    // tolerance of 2 covers rounding.
    EXPECT_NEAR(world.player_actor()->shape_angle.y, -0x8000 + static_cast<int>(0.3 * 0x2000), 2);
}

// Each sparkle draws four random numbers: x, y and z spread, then the time to the next one. A draw
// of 0.5 leaves a position at its middle. Rank 0 waits 10 frames at 0.5 and 15 at 1.0, while rank
// 3 waits 30 at 0.0.
TEST_F(Statue, EachStatueSparklesAtTheIntervalsOfItsRank) {
    // Statue 0 (rank 0) then statue 2 (rank 3): the spread's middle, then the interval's ends.
    random.queue({0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f});
    StatueActor* s = make_statues();
    ASSERT_NE(s, nullptr);
    world.frame();
    const Vec3f a = spot(s, 0), c = spot(s, 2);
    const auto at = [](const Vec3f& p, float dx, float dy, float dz) {
        return std::to_string(std::lround(p.x + dx)) + "," + std::to_string(std::lround(p.y + dy)) + "," +
               std::to_string(std::lround(p.z + dz));
    };
    EXPECT_EQ(g_effects, (std::vector<std::string>{"101," + at(a, 1, 68, 14) + ",22595,0",
                                                   "101," + at(c, 1, 50, 8) + ",22595,3"}));
    EXPECT_FLOAT_EQ(s->sparkle_timers[0], 15.0f);
    EXPECT_FLOAT_EQ(s->sparkle_timers[2], 30.0f);
    // House 1 has no statue, so its timer is never started.
    EXPECT_FLOAT_EQ(s->sparkle_timers[1], 0.0f);
    // Statue 0 again once its 15 frames have run down; statue 2 after 30.
    random.queue_repeat(0.5f, 40);
    g_effects.clear();
    // A timer of 15 takes 15 frames to reach zero, and the sparkle comes on the frame after that.
    world.frames(15);
    EXPECT_TRUE(g_effects.empty());
    world.frame();
    ASSERT_EQ(g_effects.size(), 1u);
    // The last field is the rank, so ",0" shows that the sparkle is statue 0's.
    EXPECT_EQ(g_effects[0].substr(g_effects[0].size() - 2), ",0");
    // Statue 0 comes round again after its 10 frames (0.5 of its span), then statue 2 with a
    // spread at its ends: rank 3's x spread of 17 and y spread of 30.
    random.clear();
    // The first four draws go to statue 0 and the rest to statue 2. Counted from the first
    // sparkles, statue 0 is due again at frame 16 + 11 = 27 and statue 2 at frame 31, so the 15
    // frames from 17 to 31 catch both, in that order.
    random.queue({0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.5f, 0.5f});
    g_effects.clear();
    world.frames(15);
    ASSERT_EQ(g_effects.size(), 2u);
    EXPECT_EQ(g_effects[0], "101," + at(a, 1, 68, 14) + ",22595,0");
    // A draw of 0.0 gives (0 - 0.5) * 17 = -8.5 in x, and 1.0 gives 0.5 * 30 = +15 in y.
    EXPECT_EQ(g_effects[1], "101," + at(c, 1.0f - 8.5f, 50.0f + 15.0f, 8) + ",22595,3");
}

TEST_F(Statue, EachStatueIsDrawnWithItsModelTexturesAndItsRanksColours) {
    StatueActor* s = make_statues();
    ASSERT_NE(s, nullptr);
    world.draw(&s->structure.actor);
    std::vector<const void*> seg8, seg9, seg10;
    for (const GfxCommand& cmd : with_opcode(list(kListOpaque), kSegmentCommand)) {
        const auto* p = reinterpret_cast<const void*>(cmd.ptr);
        // The low byte is the segment number times four: 32, 36 and 40 are segments 8, 9 and 10.
        if (cmd.w0 == (kSegmentCommand | 32)) seg8.push_back(p);
        if (cmd.w0 == (kSegmentCommand | 36)) seg9.push_back(p);
        if (cmd.w0 == (kSegmentCommand | 40)) seg10.push_back(p);
    }
    EXPECT_EQ(seg8, (std::vector<const void*>{textures[0][13], textures[0][2]}));
    EXPECT_EQ(seg9, (std::vector<const void*>{textures[1][13], textures[1][2]}));
    EXPECT_EQ(seg10, (std::vector<const void*>{StructureWorld::palette(0, kStatuePalette),
                                               StructureWorld::palette(0, kStatuePalette)}));
    // Four drawn joints of 2-8 each (three of 2-4 or 5-7 are hidden), in the rank's colours.
    const std::vector<GfxCommand> env = with_opcode(list(kListOpaque), kEnvColour);
    const std::vector<GfxCommand> prim = with_opcode(list(kListOpaque), kGfxPrimColour);
    ASSERT_EQ(env.size(), 8u);
    ASSERT_EQ(prim.size(), 8u);
    // The first four commands belong to statue 0 at rank 0, the next four to statue 2 at rank 3.
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(env[i].w1, structure_rgba(100, 30, 0, 255));
        EXPECT_EQ(prim[i].w0, kGfxPrimColour | 255);
        EXPECT_EQ(prim[i].w1, structure_rgba(255, 255, 0, 255));
        EXPECT_EQ(env[4 + i].w1, structure_rgba(0, 30, 30, 255));
        EXPECT_EQ(prim[4 + i].w1, structure_rgba(0, 255, 40, 255));
    }
    EXPECT_EQ(fakes.log.count("draw_shadow(0)"), 2);
}

TEST_F(Statue, TheRankScalesTheStatueFromItsBodyJoint) {
    StatueActor* s = make_statues();
    ASSERT_NE(s, nullptr);
    const struct {
        int rank;
        float scale;
        uint32_t prim;
    } ranks[] = {
        {0, 1.0f, structure_rgba(255, 255, 0, 255)},
        {1, 0.85f, structure_rgba(200, 200, 255, 255)},
        {2, 0.7f, structure_rgba(255, 100, 50, 255)},
        {3, 0.55f, structure_rgba(0, 255, 40, 255)},
    };
    // The length of a joint matrix's x axis.
    const auto x_axis = [](const GfxCommand& load) {
        Matrix4f m;
        mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(load.ptr), &m);
        // Dividing the length for joint 2 by that for joint 1 cancels any scale both share and
        // leaves the rank's own.
        return std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2]);
    };
    for (const auto& r : ranks) {
        // The rank is changed after the actor was made, so this also shows that each draw reads it
        // afresh from the house record.
        stage(0, 4, r.rank);
        world.draw(&s->structure.actor);
        // Nine joints a statue, statue 0 first: joint 2 against joint 1.
        const std::vector<GfxCommand> loads = with_opcode(list(kListOpaque), kGfxLoadModelMatrix);
        ASSERT_EQ(loads.size(), 18u);
        EXPECT_NEAR(x_axis(loads[2]) / x_axis(loads[1]), r.scale, 1e-3) << r.rank;
        // Statue 2 stays at rank 3 throughout, so its 0.55 must not move when statue 0's rank
        // does.
        EXPECT_NEAR(x_axis(loads[9 + 2]) / x_axis(loads[9 + 1]), 0.55f, 1e-3) << r.rank;
        EXPECT_EQ(with_opcode(list(kListOpaque), kGfxPrimColour)[0].w1, r.prim) << r.rank;
    }
}

TEST_F(Statue, InWinterTheWinterModelsAreDrawn) {
    game_clock().season = 3;
    StatueActor* s = make_statues();
    ASSERT_NE(s, nullptr);
    // Back out of winter before drawing: the winter models still appear, so the choice is made
    // when the actor is made and then kept.
    game_clock().season = 0;
    world.draw(&s->structure.actor);
    std::vector<const void*> seg8;
    for (const GfxCommand& cmd : with_opcode(list(kListOpaque), kSegmentCommand))
        if (cmd.w0 == (kSegmentCommand | 32)) seg8.push_back(reinterpret_cast<const void*>(cmd.ptr));
    // Winter models sit 16 entries further on: 13 + 16 = 29 and 2 + 16 = 18.
    EXPECT_EQ(seg8, (std::vector<const void*>{textures[0][29], textures[0][18]}));
}

TEST_F(Statue, TheTexturesAGameDataFileGivesAreTheOnesDrawn) {
    for (auto& table : statue_textures)
        for (const void*& t : table) t = nullptr;
    // Models 13 and 2 (the two statues standing) of table A, then of table B (entries 32 on):
    // each texture one byte, A's the model, B's the model + 0x80.
    GameDataFile file(R"(orvelan-game-data 1
record a u8 2
  13 2
end
record b u8 2
  0x8D 0x82
end
table statue_textures 2 1
  @a[1]
end
table statue_textures 13 1
  @a[0]
end
table statue_textures 34 1
  @b[1]
end
table statue_textures 45 1
  @b[0]
end
)");
    ASSERT_TRUE(file.applied());
    StatueActor* s = make_statues();
    ASSERT_NE(s, nullptr);
    world.draw(&s->structure.actor);
    std::vector<int> seg8, seg9;
    for (const GfxCommand& cmd : with_opcode(list(kListOpaque), kSegmentCommand)) {
        const auto* p = reinterpret_cast<const uint8_t*>(cmd.ptr);
        // The byte behind the pointer names the texture; -1 marks an entry that was left empty.
        if (cmd.w0 == (kSegmentCommand | 32)) seg8.push_back(p != nullptr ? *p : -1);
        if (cmd.w0 == (kSegmentCommand | 36)) seg9.push_back(p != nullptr ? *p : -1);
    }
    EXPECT_EQ(seg8, (std::vector<int>{13, 2}));
    EXPECT_EQ(seg9, (std::vector<int>{0x8D, 0x82}));
    // The file's records go at the end of this test body, before TearDown, so the actor has to be
    // deleted while they still exist.
    m_actor_delete(&world.play()->actors, &s->structure.actor, world.play());
}

} // namespace
