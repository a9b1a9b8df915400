// The insect exhibit's shared movement: the pillar and stone pushes, the three bounds, the turn
// from a wall, the scare of a running player, the chase through a table and the shadow.
#include <gtest/gtest.h>

#include "actor/museum/museum_insect.h"
#include "actor/museum/museum_insect_mechanics.h"
#include "game/graph.h"
#include "game/play.h"
#include "support/game/museum_room.h"

#include <cmath>
#include <vector>

namespace {
using namespace orv::game_test;

// Each test hands one shared movement helper an insect zeroed but for its position and in-use
// flag, then reads back what the helper wrote: the position, the flag bits, the heading or a
// counter passed by pointer. The helpers talk to one another through those bits: a bound reports
// the side it met, and the turn from a wall picks its new heading from the same bits. The pushes,
// bounds, turn and chase need no exhibit, while the scare and the shadow read the player, the
// light or the draw lists of a MuseumRoom.
ExhibitInsect at(float x, float y, float z) {
    ExhibitInsect r{};
    r.flags = kInsectInUse;
    r.pos = {x, y, z};
    return r;
}

// A push acts along the line from the obstacle's centre. A pillar catches an insect nearer than 20
// and sets it at 20.1, just past the limit, so the next call leaves it alone: 19 from (92, -15)
// becomes 20.1, while exactly 20 stays. The second row lies on the direction (0.6, 0.8), so both
// axes must scale together. A stone sets the insect at 22.
TEST(InsectMechanics, PillarsAndStonesPushOutAlongTheLine) {
    struct Case {
        Vec3f from;
        bool stone;
        Vec3f to;
        uint16_t bit;
    } cases[] = {
        {{92 + 19, 50, -15}, false, {92 + 20.1f, 50, -15}, kInsectPillarPush},
        {{168 + 19 * 0.6f, 50, 5 + 19 * 0.8f}, false, {168 + 20.1f * 0.6f, 50, 5 + 20.1f * 0.8f}, kInsectPillarPush},
        {{360, 50, 245 - 10}, false, {360, 50, 245 - 20.1f}, kInsectPillarPush},
        {{92 + 20, 50, -15}, false, {92 + 20, 50, -15}, 0},
        {{225 - 21, 45, 388.5f}, true, {225 - 22, 45, 388.5f}, kInsectStonePush},
        {{385, 45, 485 + 5}, true, {385, 45, 485 + 22}, kInsectStonePush},
        {{385, 45, 485 + 22.5f}, true, {385, 45, 485 + 22.5f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.z);
        ExhibitInsect r = at(c.from.x, c.from.y, c.from.z);
        // Both push bits start set, so the rows that expect 0 show that a call which pushes
        // nothing also clears the bit left from an earlier step.
        r.flags |= kInsectPillarPush | kInsectStonePush;
        if (c.stone)
            insect_exhibit_push_stones(&r);
        else
            insect_exhibit_push_pillars(&r);
        EXPECT_NEAR(r.pos.x, c.to.x, 1e-3);
        EXPECT_NEAR(r.pos.z, c.to.z, 1e-3);
        EXPECT_EQ(r.pos.y, c.from.y);
        const uint16_t bit = c.stone ? kInsectStonePush : kInsectPillarPush;
        EXPECT_EQ(r.flags & bit, c.bit);
    }
}

// The bounds differ in what they move. The wide one clamps x to 50..510 but only reports z, so z
// 30 stays and sets the low bit. The ground one clamps x, z and the floor at 45. The room one also
// sends a point inside x 115..445, z 115..285 out to its near edge: z 280 goes to 285 and reports
// the high side.
TEST(InsectMechanics, BoundsClampAndReport) {
    enum Bound { kWide, kGround, kRoom };
    struct Case {
        Bound bound;
        Vec3f from, to;
        uint16_t bits;
    } cases[] = {
        {kWide, {40, 100, 100}, {50, 100, 100}, kInsectLowX},
        {kWide, {520, 100, 100}, {510, 100, 100}, kInsectHighX},
        {kWide, {300, 100, 30}, {300, 100, 30}, kInsectLowZ},
        {kWide, {300, 100, 370}, {300, 100, 370}, kInsectHighZ},
        {kWide, {300, 10, 200}, {300, 10, 200}, 0},
        {kGround, {120, 44, 360}, {130, 45, 370}, kInsectLowX | kInsectLowZ | kInsectFloor},
        {kGround, {440, 50, 520}, {430, 50, 510}, kInsectHighX | kInsectHighZ},
        {kRoom, {120, 45, 200}, {115, 45, 200}, kInsectLowX},
        {kRoom, {440, 45, 200}, {445, 45, 200}, kInsectHighX},
        {kRoom, {300, 45, 120}, {300, 45, 115}, kInsectLowZ},
        {kRoom, {300, 45, 280}, {300, 45, 285}, kInsectHighZ},
        {kRoom, {300, 45, 360}, {300, 45, 355}, kInsectLowZ},
        {kRoom, {300, 45, 320}, {300, 45, 320}, 0},
        {kRoom, {30, 20, 600}, {45, 40, 595}, kInsectLowX | kInsectHighZ | kInsectFloor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bound << " " << c.from.x << "," << c.from.y << "," << c.from.z);
        ExhibitInsect r = at(c.from.x, c.from.y, c.from.z);
        r.flags |= kInsectBounds | kInsectFloor;
        // The two arguments are the z limits, the high one first: 370 is reported against 360 and
        // 30 against 40.
        if (c.bound == kWide) insect_exhibit_bound_wide(&r, 360.0f, 40.0f);
        if (c.bound == kGround) insect_exhibit_bound_ground(&r, 510.0f, 370.0f);
        if (c.bound == kRoom) insect_exhibit_bound_room(&r);
        EXPECT_FLOAT_EQ(r.pos.x, c.to.x);
        EXPECT_FLOAT_EQ(r.pos.y, c.to.y);
        EXPECT_FLOAT_EQ(r.pos.z, c.to.z);
        // The wide bound has no floor, so the floor bit set beforehand must survive it; the other
        // two clear that bit unless they lift the insect.
        const uint16_t kept = c.bound == kWide ? kInsectFloor : 0;
        EXPECT_EQ(r.flags & (kInsectBounds | kInsectFloor), c.bits | kept);
        EXPECT_TRUE(r.flags & kInsectInUse);
    }
}

// A bit stands for an angle a: low x 0x4000, low z 0, high x 0xC000, high z 0x8000. Heading
// straight at the wall, the draw picks a quarter turn to either side or a small offset from a.
// Otherwise the turn goes to the side of a on which the heading already lies, and a high draw
// takes a second one that swings it back toward a in steps of 0x1000.
TEST(InsectMechanics, TurnFromWall) {
    ScriptedRandom random;
    struct Case {
        uint16_t bits;
        int16_t heading;
        std::vector<float> draws;
        int32_t expected; // -1: a + k x 0x1000 for some k in -3..3
    } cases[] = {
        {kInsectLowX, static_cast<int16_t>(0xC000), {0.1f}, 0x0000}, // squarely: a - 0x4000
        {kInsectLowX, static_cast<int16_t>(0xC000), {0.3f}, 0x8000}, // squarely: a + 0x4000
        {kInsectLowX, static_cast<int16_t>(0xC000), {0.6f}, -1},     // squarely: a + k x 0x1000
        {kInsectLowZ, 0x7000, {0.4f}, 0x4000},                       // a below the heading
        {kInsectLowZ, 0x7000, {0.7f, 0.25f}, 0xE000},                // a - 0x4000 + 2 x 0x1000
        {kInsectLowZ, -0x7000, {0.4f}, 0xC000},                      // a at or above it
        {kInsectLowZ, -0x7000, {0.9f, 0.5f}, 0x0000},                // a + 0x4000 - 4 x 0x1000
        {kInsectHighX | kInsectLowZ, 0x2000, {0.4f}, 0x0000},        // bit 2 first: a = 0xC000, below: a + 0x4000
        {kInsectHighZ, 0x1000, {0.1f}, 0xC000},                      // a = 0x8000 below: a + 0x4000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " " << c.heading);
        ExhibitInsect r = at(100, 50, 100);
        r.flags |= c.bits;
        r.rot.y = c.heading;
        for (float v : c.draws) random.queue({v});
        insect_exhibit_turn_from_wall(&r);
        if (c.expected >= 0) {
            // rot.y is signed, so 0xC000 is held as -0x4000; without the cast it would never equal
            // the positive value in the table.
            EXPECT_EQ(static_cast<uint16_t>(r.rot.y), c.expected);
        } else {
            // The one row marked -1 hits low x, so a is 0x4000. Its second draw is not queued,
            // hence a check on the step and range instead of one heading.
            const auto k = static_cast<int16_t>(r.rot.y - 0x4000);
            EXPECT_EQ(k % 0x1000, 0);
            EXPECT_LE(std::abs(k / 0x1000), 3);
        }
    }
    // No bound hit: the heading stays.
    ExhibitInsect r = at(100, 50, 100);
    r.rot.y = 0x1234;
    insect_exhibit_turn_from_wall(&r);
    EXPECT_EQ(r.rot.y, 0x1234);
}

// The amount added is trunc(distance / radius x 8), so a player farther off within the radius adds
// more: 59 of 60 gives 7, and at 60 itself nothing. A speed of exactly 1.4 does not count.
TEST(InsectMechanics, OnlyAPlayerMovingFasterThanOnePointFourScares) {
    FakeNeighbours fakes;
    MuseumRoom room;
    struct Case {
        float player_x, speed, radius;
        int added;
    } cases[] = {
        {130, 0.0f, 60, 0},                                          // standing still, however close
        {101, 0.0f, 60, 0}, {130, 1.4f, 60, 0}, {130, 2.0f, 60, 4},  // 30 / 60 x 8
        {159, 2.0f, 60, 7}, {160, 6.0f, 60, 0}, {190, 3.0f, 120, 6}, // 90 / 120 x 8
        {100, 3.0f, 80, 0},                                          // on the insect: 0 / 80 x 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.player_x << " " << c.speed);
        room.place_player(c.player_x, 100);
        // At the insect's own height the gap in x is the whole distance.
        room.player()->actor.world.pos.y = 50;
        room.player()->actor.speed = c.speed;
        ExhibitInsect r = at(100, 50, 100);
        int16_t counter = 10;
        insect_exhibit_scare(&r, room.play(), c.radius, &counter);
        EXPECT_EQ(counter, 10 + c.added);
    }
}

TEST(InsectMechanics, ChaseTableCountsDownThenWalksTheTable) {
    const float table[7] = {1.0f, 0.5f, 1.5f, 0.5f, 1.5f, 0.5f, 1.5f};
    // The table's last index is 6, so 8 means two calls of plain delay before the value moves.
    int16_t index = 8;
    float value = 1.0f;
    EXPECT_FALSE(insect_exhibit_chase_table(&index, &value, 0.25f, table));
    EXPECT_EQ(index, 7);
    EXPECT_FALSE(insect_exhibit_chase_table(&index, &value, 0.25f, table));
    EXPECT_EQ(index, 6);
    EXPECT_EQ(value, 1.0f);
    // Toward table[6] = 1.5 by 0.25: two steps, the index lowered on arrival.
    EXPECT_FALSE(insect_exhibit_chase_table(&index, &value, 0.25f, table));
    EXPECT_FLOAT_EQ(value, 1.25f);
    EXPECT_EQ(index, 6);
    EXPECT_FALSE(insect_exhibit_chase_table(&index, &value, 0.25f, table));
    EXPECT_FLOAT_EQ(value, 1.5f);
    EXPECT_EQ(index, 5);
    int steps = 0;
    while (!insect_exhibit_chase_table(&index, &value, 0.25f, table) && steps < 100) steps++;
    EXPECT_EQ(index, 0);
    EXPECT_FLOAT_EQ(value, 1.0f);
    // Five legs of 1.0 at 0.25 take four calls each. The last leg, 0.5 to 1.0, takes two, but the
    // second returns true and ends the loop uncounted, which makes 21.
    EXPECT_EQ(steps, 4 + 4 + 4 + 4 + 4 + 1); // 1.5->0.5->1.5->0.5->1.5->0.5, then to 1.0
}

TEST(InsectMechanics, ShadowGroundAndAlpha) {
    FakeNeighbours fakes;
    MuseumRoom room;
    room.build_insects();
    struct Ground {
        float x, z, g;
    } grounds[] = {{200, 0, 46},   {200, -39, 46}, {200, 200, 45}, {200, 400, 45},
                   {200, 300, 40}, {100, 200, 40}, {450, 200, 40}, {200, 600, 40}};
    for (const Ground& c : grounds) EXPECT_EQ(insect_exhibit_ground_height(c.x, c.z), c.g) << c.x << "," << c.z;
    room.play()->env.shadow_strength = 128;
    // The alpha is 140 less the height above the ground, scaled by the strength over 256: 5 above
    // at 128 gives 135 / 2 = 67.
    EXPECT_EQ(insect_exhibit_shadow_alpha(45.0f, 40.0f, room.play()), 135 / 2);
    EXPECT_EQ(insect_exhibit_shadow_alpha(40.0f, 40.0f, room.play()), 140 / 2);
    EXPECT_EQ(insect_exhibit_shadow_alpha(140.0f, 40.0f, room.play()), 40 / 2);
    room.play()->env.shadow_strength = 0;
    EXPECT_EQ(insect_exhibit_shadow_alpha(45.0f, 40.0f, room.play()), 0);
    // The draw: colour, matrix and the shadow model into the shadow list.
    room.play()->env.shadow_strength = 255;
    room.shell.new_frame();
    TwoEndArena* list = graph_list(room.play()->state.graph, kListShadow);
    GfxCommand* start = gfx_list_cursor(list);
    ExhibitInsect r = at(200, 60, 300);
    r.kind = 14;
    insect_exhibit_draw_shadow(&r, room.play());
    // An ASSERT, since the lines below read three commands from start.
    ASSERT_EQ(gfx_list_cursor(list) - start, 3);
    EXPECT_EQ(start[0].w0, 0xFA0000FFu);
    // The ground at (200, 300) is 40, 20 below the insect, so 140 - 20 = 120, and 120 x 255 / 256
    // truncates to 119.
    EXPECT_EQ(start[0].w1, 120u * 255u / 256u);
    EXPECT_EQ(start[1].w0, 0xDA380003u);
    EXPECT_EQ(reinterpret_cast<const void*>(start[2].ptr), room.insect_lists[1]);
}

} // namespace
