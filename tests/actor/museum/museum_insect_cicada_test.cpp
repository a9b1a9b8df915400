// The exhibit's cicadas: still for the whole visit when made outside their window, the song and
// pause cycle with its sound, and the silence a running player brings.
#include <gtest/gtest.h>

#include "actor/museum/museum_insect.h"
#include "actor/museum/museum_insect_kinds.h"
#include "game/m_lib.h"
#include "support/game/museum_room.h"

#include <cstring>

namespace {
using namespace orv::game_test;

TEST(ExhibitCicada, MadeOutsideItsWindowItStaysStillForTheVisit) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(4, 1);
    InsectExhibit* ex = room.build_insects(2 * kHour);
    ExhibitInsect& r = ex->current[4];
    EXPECT_EQ(r.awake, 0);
    EXPECT_EQ(r.pos.x, 97.0f);
    EXPECT_EQ(r.rot.x, static_cast<int16_t>(0xCE39));
    EXPECT_EQ(r.rot.y, static_cast<int16_t>(0x8000));
    const ExhibitInsect before = r;
    MuseumRoom::set_time(12 * kHour);
    for (int s = 0; s < 200; s++) cicada_move(&r, room.play());
    EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
}

TEST(ExhibitCicada, SongAndPauseWithTheSoundOnceTheAbdomenIsAtItsAngle) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedRandom random;
    MuseumRoom::donate_insect(6, 1);
    InsectExhibit* ex = room.build_insects(5 * kHour); // 4:00-8:00
    ExhibitInsect& r = ex->current[6];
    ASSERT_EQ(r.awake, 1);
    room.place_player(r.pos.x, r.pos.z + 150);
    random.queue({0.5f}); // the song: 12000 + 3000 steps
    cicada_move(&r, room.play());
    EXPECT_EQ(r.work[4], 1);
    EXPECT_EQ(r.work[2], -1820);
    EXPECT_EQ(r.timer, 15000);
    int steps = 1;
    fakes.log.clear();
    while (r.work[1] != -1820 && steps < 100) {
        EXPECT_TRUE(fakes.log.starting("Vx_SourceLevelStart(152,").empty());
        cicada_move(&r, room.play());
        steps++;
    }
    // The angle eases at most 136 and at least 45 a step.
    EXPECT_GE(steps, 1820 / 136);
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(152,").size(), 1u);
    EXPECT_EQ(r.work[0], 7); // the pump restarts
    // Out of reach of the player: no sound.
    room.place_player(r.pos.x, r.pos.z + 250);
    fakes.log.clear();
    cicada_move(&r, room.play());
    EXPECT_TRUE(fakes.log.starting("Vx_SourceLevelStart").empty());
    // The song's end: a pause of 360-719 steps at rest.
    r.timer = 0;
    random.queue({0.25f});
    cicada_move(&r, room.play());
    EXPECT_EQ(r.work[4], 0);
    EXPECT_EQ(r.work[2], 0);
    EXPECT_EQ(r.timer, 450);
}

// Cicada 7 of the room built at noon, singing with its song's timer at 10000, and the player 90
// in front of it at its height, running (speed 3).
ExhibitInsect& singing_cicada_by_a_running_player(MuseumRoom& room) {
    MuseumRoom::donate_insect(7, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[7];
    r.work[4] = 1;
    r.work[1] = r.work[2] = -1820;
    r.timer = 10000;
    room.place_player(r.pos.x, r.pos.z + 90);
    room.player()->actor.world.pos.y = r.pos.y;
    room.player()->actor.speed = 3.0f;
    return r;
}

TEST(ExhibitCicada, ARunningPlayerSilencesTheSongAndItComesBackWhenHeStands) {
    FakeNeighbours fakes;
    MuseumRoom room;
    // 90 away at a run: 6 a step, less 1.
    ExhibitInsect& r = singing_cicada_by_a_running_player(room);
    int steps = 0;
    while (r.work[3] <= 500 && steps < 1000) {
        cicada_move(&r, room.play());
        steps++;
    }
    EXPECT_EQ(steps, 101);
    EXPECT_EQ(r.work[2], 0);
    fakes.log.clear();
    for (int s = 0; s < 20; s++) cicada_move(&r, room.play());
    EXPECT_TRUE(fakes.log.starting("Vx_SourceLevelStart").empty());
    EXPECT_EQ(r.timer, 10000 - 100); // the song's timer waits while disturbed
    // The counter stops at 900 and falls by 1 a step once the player stands.
    for (int s = 0; s < 300; s++) cicada_move(&r, room.play());
    EXPECT_EQ(r.work[3], 900);
    room.player()->actor.speed = 0.0f;
    cicada_move(&r, room.play());
    EXPECT_EQ(r.work[3], 899);
    for (int s = 0; s < 399; s++) cicada_move(&r, room.play());
    EXPECT_EQ(r.work[3], 500);
    cicada_move(&r, room.play());
    EXPECT_EQ(r.work[2], -1820); // singing again
}

// At 120 frames a second every other frame runs no step and the sound keeper renews the song: a
// cicada silenced by a running player stays silent on those frames too.
TEST(ExhibitCicada, SilencedByARunningPlayerItStaysSilentOnFramesWithoutAStep) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ExhibitInsect& r = singing_cicada_by_a_running_player(room);
    room.shell.set_frame_factor(0.5);
    // Singing: heard on every frame, by its step or by the keeper.
    for (int f = 0; f < 4; f++) {
        fakes.log.clear();
        room.insect_frame();
        EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(151,").size(), 1u) << f;
    }
    // 5 a step past 500 (about 100 steps), then the abdomen eases back to rest.
    int frames = 0;
    while (r.work[3] <= 500 && frames < 1000) {
        room.insect_frame();
        frames++;
    }
    ASSERT_GT(r.work[3], 500);
    for (int f = 0; f < 60; f++) room.insect_frame();
    ASSERT_EQ(r.work[1], 0);
    ASSERT_EQ(r.work[4], 1);
    fakes.log.clear();
    for (int f = 0; f < 20; f++) room.insect_frame();
    EXPECT_TRUE(fakes.log.starting("Vx_SourceLevelStart(151,").empty());
}

} // namespace
