// The exhibit's beetles and leaf crawlers: a tree beetle's climbs held within 2 of its place, a
// stag beetle facing its partner or straight out, a pair climbing together 16 steps apart, the
// crawlers held on their leaves, longer rests asleep, and the mantis's threat pose.
#include <gtest/gtest.h>

#include "actor/museum/museum_insect.h"
#include "actor/museum/museum_insect_kinds.h"
#include "game/m_lib.h"
#include "support/game/museum_room.h"

#include <cmath>

namespace {
using namespace orv::game_test;

// Twenty thousand frames are run with x and z compared exactly, so the slightest sideways drift
// fails; only the height may vary. The climb count per beetle keeps the test from passing on ones
// that never move.
TEST(ExhibitBeetle, TreeBeetlesClimbWithinTwoOfTheirPlace) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int k : {19, 20, 22, 23}) MuseumRoom::donate_insect(k, 1);
    InsectExhibit* ex = room.build_insects(20 * kHour);
    const float places[4][3] = {{389.5f, 66.5f, -14.5f}, {241.5f, 67, -15.5f}, {89, 64, -15.5f}, {466, 84, 1.5f}};
    const int kinds[4] = {19, 20, 22, 23};
    int climbs[4] = {};
    for (int s = 0; s < 20000; s++) {
        room.insect_frame();
        for (int n = 0; n < 4; n++) {
            const ExhibitInsect& r = ex->current[kinds[n]];
            ASSERT_EQ(r.pos.x, places[n][0]);
            ASSERT_EQ(r.pos.z, places[n][2]);
            ASSERT_LE(std::fabs(r.pos.y - places[n][1]), 2.0f + 1e-4f);
            climbs[n] += (r.flags & 0x2) != 0;
        }
    }
    for (int n = 0; n < 4; n++) EXPECT_GT(climbs[n], 0) << kinds[n];
}

// Alone, the beetle has heading 0 and flag 0x10 clear, so its climb has no sideways part and x
// must stay at exactly 318 while the height varies.
TEST(ExhibitBeetle, AStagBeetleWithoutItsPartnerFacesOutAndClimbsStraight) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(30, 1);
    InsectExhibit* ex = room.build_insects(21 * kHour);
    ExhibitInsect& r = ex->current[30];
    EXPECT_EQ(r.work[2], 0);
    EXPECT_EQ(r.flags & 0x10, 0);
    EXPECT_EQ(r.skeleton, &ex->stag_players[2]);
    bool climbed = false;
    for (int s = 0; s < 20000; s++) {
        room.insect_frame();
        ASSERT_EQ(r.pos.x, 318.0f);
        ASSERT_LE(std::fabs(r.pos.y - 80.0f), 2.0f + 1e-4f);
        climbed |= stag_climbing(&r);
    }
    EXPECT_TRUE(climbed);
}

TEST(ExhibitBeetle, APairFacesEachOtherAndClimbsTogetherSixteenStepsApart) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(21, 1);
    MuseumRoom::donate_insect(29, 1);
    InsectExhibit* ex = room.build_insects(21 * kHour);
    ExhibitInsect& a = ex->current[21];
    ExhibitInsect& b = ex->current[29];
    EXPECT_NE(a.flags & 0x10, 0);
    EXPECT_NE(b.flags & 0x10, 0);
    EXPECT_NE(a.work[2], 0);
    // The difference is cut to 16 bits because headings wrap: half a turn is 0x8000 whichever
    // beetle is subtracted from the other.
    EXPECT_EQ(static_cast<int16_t>(a.work[2] - b.work[2]), static_cast<int16_t>(0x8000)); // opposite ways
    // The first starts climbing up from the bottom; the second follows on its 17th step.
    a.flags |= 0x4;
    // Flag 0x4 has to be set before this call, since the upward speed of 0.05 checked below is
    // chosen here.
    stag_enter_climb(&a);
    ASSERT_TRUE(stag_climbing(&a));
    EXPECT_FLOAT_EQ(a.speed, 0.05f);
    // Far more than the steps counted below, so that the climb's timer does not run out during
    // them.
    a.timer = 1000;
    // Only the first beetle is stepped, so the second can start climbing only through its
    // partner's move.
    for (int s = 1; s <= 16; s++) {
        stag_move(&a, room.play());
        ASSERT_FALSE(stag_climbing(&b)) << s;
    }
    stag_move(&a, room.play());
    EXPECT_TRUE(stag_climbing(&b));
    EXPECT_GT(b.speed, 0.0f); // the same way as its partner
    // Facing the partner it climbs along the slanted line: x follows the height.
    for (int s = 0; s < 40 && stag_climbing(&a); s++) {
        // The height is taken before the step because x is worked out from it before the beetle
        // rises, leaving x one step behind. With a sine of 0.5, a height of 81.5 gives x 166.5.
        const float before = a.pos.y;
        stag_move(&a, room.play());
        if (stag_climbing(&a)) EXPECT_NEAR(a.pos.x, 166.0f + angle_sin_f32(a.work[2]) * (before - 80.5f), 1e-3);
    }
}

TEST(ExhibitLeafCrawler, CrawlersStayOnTheirLeaves) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int k : {24, 25, 26, 32}) MuseumRoom::donate_insect(k, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    const Vec3f centres[4] = {{410, 65, 240}, {213.5f, 65, 155}, {233, 65, 233.5f}, {294, 65, 170.5f}};
    const int kinds[4] = {24, 25, 26, 32};
    // Over 350 from the nearest leaf centre, to leave the crawlers undisturbed.
    room.place_player(500, 580);
    float moved[4] = {};
    for (int s = 0; s < 20000; s++) {
        room.insect_frame();
        for (int n = 0; n < 4; n++) {
            const ExhibitInsect& r = ex->current[kinds[n]];
            ASSERT_LE(vec3_distance_xz(&r.pos, &centres[n]), 15.0f + 1e-3f);
            // The leaf slopes: 4 further in z than the centre, the height must be 64.
            ASSERT_NEAR(r.pos.y, 65.0f - (r.pos.z - centres[n].z) * 0.25f, 1e-3);
            moved[n] = std::max(moved[n], vec3_distance_xz(&r.pos, &centres[n]));
        }
    }
    // The bounds above would also hold for a crawler that never left its centre, so each must get
    // more than 2 away at least once.
    for (int n = 0; n < 4; n++) EXPECT_GT(moved[n], 2.0f) << kinds[n];
}

TEST(ExhibitLeafCrawler, AtTheEdgeItIsHeldAndTurnsAlongIt) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(25, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[25];
    // 20 from the centre is outside the radius of 15, so the crawler is pulled back to 14.9, just
    // inside the edge.
    r.pos = {213.5f + 20.0f, 65, 155};
    leaf_keep(&r);
    EXPECT_NEAR(r.pos.x, 213.5f + 14.9f, 1e-4);
    EXPECT_EQ(r.pos.z, 155.0f);
    EXPECT_NE(r.flags & kInsectLowX, 0);
    // Walking on with the heading 0x1000: the new heading is along the edge, the side nearer it.
    r.speed = 0.125f;
    r.timer = 50;
    r.rot.y = 0x1000;
    r.work[1] = 0x1000;
    leaf_walk(&r, room.play());
    // The sum is 0x10000, which is 0 in 16 bits. Along this edge the choices are 0 and 0x8000, and
    // 0x1000 is nearer to 0.
    EXPECT_EQ(r.work[1], static_cast<int16_t>(0xC000 + 0x4000));
    r.pos = {213.5f + 10.0f, 65, 155};
    leaf_keep(&r);
    EXPECT_EQ(r.flags & kInsectLowX, 0);
}

TEST(ExhibitLeafCrawler, AsleepTheyRestTenTimesLongerButTheSnail) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedRandom random;
    MuseumRoom::donate_insect(24, 1);
    MuseumRoom::donate_insect(32, 1);
    InsectExhibit* ex = room.build_insects(3 * kHour);
    for (auto [kind, look] : {std::pair{24, 2500}, std::pair{32, 250}}) {
        ExhibitInsect& r = ex->current[kind];
        if (kind == 32) r.awake = 0; // the snail has no window: made asleep by hand
        ASSERT_EQ(r.awake, 0);
        // With no speed and the timer out, the next move has to choose a new action, which uses up
        // the queued draws.
        r.speed = 0.0f;
        r.timer = 0;
        random.queue({0.05f, 0.5f, 0.5f}); // look around; 100 + 150; glance 5 + 10
        leaf_move(&r, room.play());
        EXPECT_EQ(r.proc, &leaf_look);
        // The draw of 0.5 gives 100 + 150 = 250 steps, and ten times that for kind 24 asleep.
        EXPECT_EQ(r.timer, look);
    }
}

TEST(ExhibitLeafCrawler, TheMantisRearsAtARunningPlayer) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(26, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[26];
    r.speed = 0.0f; // stopped where it is
    r.timer = 30000;
    room.place_player(r.pos.x + 60, r.pos.z);
    // Level with the mantis, so that the distance between them is just the 60 in x.
    room.player()->actor.world.pos.y = r.pos.y;
    room.player()->actor.speed = 3.0f; // 6 a step less 1
    int steps = 0;
    while (!leaf_threatening(&r) && steps < 200) {
        leaf_move(&r, room.play());
        steps++;
    }
    // At 5 a step the disturbance is 500 after 100 steps, and the 101st takes it past that.
    EXPECT_EQ(steps, 101);
    EXPECT_EQ(r.work[3], -7281);
    room.player()->actor.speed = 0.0f;
    float highest = 0.0f;
    // The player now stands still, so the pose has to end by itself; the limit of 900 turns one
    // that never does into a failure below.
    for (int s = 0; s < 900 && leaf_threatening(&r); s++) {
        leaf_move(&r, room.play());
        highest = std::max(highest, r.value_c);
    }
    EXPECT_FALSE(leaf_threatening(&r));
    EXPECT_NEAR(highest, 5.0f, 0.3f);
}

} // namespace
