// The year's-end count-down: the seconds left and their digits, the plates that flip and how long
// a flip takes, the signal in the last seconds and the celebration board's opening, lights and
// scroll, the published signal record and the keep-alive of both boards; the digit textures a
// game data file gives.
#include "landmark_test_support.h"

#include "actor/structure/ac_countdown.h"
#include "game/m_field_info.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace orv::game_test;

// Checks the count-down arithmetic on its own, then the digit board and the celebration board in a
// test world, through their fields and the commands they draw. The digit board reads the clock in
// its move, turns its plates in its draw, and signals when the time is nearly up; the celebration
// board publishes the record that carries the signal and opens on it. The digit textures are a
// global table that the fixture fills with its own addresses and empties again. Both boards remove
// themselves when the player is in another block, so tests that run frames first put him near.
class Countdown : public LandmarkTest {
protected:
    // Ten distinct addresses are all that is needed: the fixture's tests tell the digits apart by
    // pointer and do not read the bytes.
    uint8_t textures[10][4]{};

    void SetUp() override {
        LandmarkTest::SetUp();
        for (int i = 0; i < 10; i++) countdown_digit_textures[i] = textures[i];
    }
    void TearDown() override {
        // The entries point into this fixture, which goes away after the test, so the table must
        // not keep them.
        for (const void*& t : countdown_digit_textures) t = nullptr;
        LandmarkTest::TearDown();
    }
    CountdownDigitActor* make_digits() {
        // The cast relies on the StructureActor that make returns being the first member of the
        // larger actor. A null result stays null, so callers can still test for it.
        return reinterpret_cast<CountdownDigitActor*>(make(kCountdownDigitItem, 6, 8));
    }
    CelebrationActor* make_celebration() { return reinterpret_cast<CelebrationActor*>(make(kCelebrationItem, 10, 8)); }
    // The digits whose textures segment `n` of the opaque list was given, in order.
    std::vector<int> segment_digits(uint32_t segment) {
        std::vector<int> out;
        for (const GfxCommand& c : with_opcode(list(kListOpaque), kGfxMoveWordSegment0))
            if (c.w0 == (kGfxMoveWordSegment0 | (segment * 4)))
                for (int i = 0; i < 10; i++)
                    if (reinterpret_cast<const void*>(c.ptr) == textures[i]) out.push_back(i);
        return out;
    }
};

TEST_F(Countdown, TheSecondsLeftAndTheirDigits) {
    // The count stops at 3599, or 59:59, the most shown here: at 23:00:00 on the last day 3600
    // seconds remain, yet it gives 3599, the same as one second later. Earlier in December it also
    // rests at 3599, while the November and January cases give 0.
    const struct {
        int month, day, h, m, s;
        int32_t left;
        std::array<int, 4> digits; // minutes tens, minutes ones, seconds tens, seconds ones
    } cases[] = {
        {12, 10, 12, 0, 0, 3599, {5, 9, 5, 9}}, {12, 31, 23, 0, 0, 3599, {5, 9, 5, 9}},
        {12, 31, 23, 0, 1, 3599, {5, 9, 5, 9}}, {12, 31, 23, 0, 2, 3598, {5, 9, 5, 8}},
        {12, 31, 23, 50, 0, 600, {1, 0, 0, 0}}, {12, 31, 23, 59, 58, 2, {0, 0, 0, 2}},
        {12, 31, 23, 59, 59, 1, {0, 0, 0, 1}},  {1, 1, 0, 0, 5, 0, {0, 0, 0, 0}},
        {11, 30, 23, 59, 58, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        world.set_time(c.h, c.m, c.s, c.month, c.day);
        const int32_t left = countdown_seconds_left();
        EXPECT_EQ(left, c.left) << c.month << "/" << c.day << " " << c.h << ":" << c.m << ":" << c.s;
        // Digit 0 is the seconds' ones and digit 3 the minutes' tens, the reverse of the table's
        // order, hence 3 - n. For 600, or 10:00, digit 3 is 1 and the others are 0.
        for (int n = 0; n < 4; n++) EXPECT_EQ(countdown_digit(left, 3 - n), c.digits[n]) << c.left << " " << n;
    }
    // Numbers on either side of 0 to 3 give 0.
    EXPECT_EQ(countdown_digit(3599, 4), 0);
    EXPECT_EQ(countdown_digit(3599, -1), 0);
}

TEST_F(Countdown, OnlyThePlatesAfterTheLeadingEqualDigitsFlip) {
    // Bit 0 stands for the seconds' ones and bit 3 for the minutes' tens. From 660 to 659, 11:00
    // becomes 10:59: the first digit stays, the other three turn, and the mask is 1 + 2 + 4 = 7.
    const struct {
        int64_t from, to;
        uint32_t mask;
    } cases[] = {
        {600, 599, 15},   // 10:00 to 09:59
        {599, 598, 1},    // 09:59 to 09:58
        {660, 659, 7},    // 11:00 to 10:59
        {610, 609, 3},    // 10:10 to 10:09
        {3000, 2999, 15}, // 50:00 to 49:59
        {42, 42, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(countdown_flip_mask(c.from, c.to), c.mask) << c.from << " " << c.to;
}

TEST_F(Countdown, ANewCountShowsOnlyOnceItsPlatesHaveFlippedForEightUnits) {
    world.set_time(23, 58, 20, 12, 31); // 01:40
    CountdownDigitActor* d = make_digits();
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->structure.actor.world.pos.z, d->structure.actor.home.pos.z + 40.0f);
    near(&d->structure, 0.0f, 200.0f);
    world.frame();
    EXPECT_EQ(d->shown, 100);
    EXPECT_EQ(d->current, 100);
    world.set_time(23, 58, 21, 12, 31); // 01:39
    world.frame();
    EXPECT_EQ(d->current, 99);
    // From 01:40 to 01:39 only the two seconds digits change, so bits 0 and 1 are set.
    EXPECT_EQ(d->flip_mask, 3u);
    world.draw(&d->structure.actor);
    // Each plate shows the old digit on one side and the new one on the other.
    EXPECT_EQ(segment_digits(10), (std::vector<int>{0, 1, 4, 0}));
    EXPECT_EQ(segment_digits(9), (std::vector<int>{0, 1, 3, 9}));
    // Drawn only in a wider window's margins (outside the game's 4:3 view, where a 4:3 window
    // draws nothing) the plates show but do not turn.
    const uint32_t in_view = d->structure.actor.flags & (kActorInView | kActorDrawAlways);
    // Makes sure there is a flag to take away; otherwise the draw below would not differ from the
    // one before it.
    ASSERT_NE(in_view, 0u) << "drawn in the game's view so far";
    d->structure.actor.flags &= ~in_view;
    d->structure.actor.in_wide_view = 1;
    world.draw(&d->structure.actor);
    EXPECT_EQ(segment_digits(9), (std::vector<int>{0, 1, 3, 9}));
    // Still at the 1 that the first draw gave it: the draw in the margins added nothing.
    EXPECT_FLOAT_EQ(d->flip_timer, 1.0f);
    d->structure.actor.flags |= in_view;
    // While the plates turn the count is not read again.
    world.set_time(23, 58, 25, 12, 31);
    // Seven more draws bring the timer from 1 to 8. It is the draw that advances it, not the
    // frame.
    for (int n = 1; n < 8; n++) {
        world.frame();
        world.draw(&d->structure.actor);
    }
    EXPECT_EQ(d->current, 99);
    EXPECT_FLOAT_EQ(d->flip_timer, 8.0f);
    EXPECT_EQ(d->shown, 100);
    // Reaching 8 does not end the flip by itself. The next draw does: it takes the new count as
    // shown and clears the mask and the timer together.
    world.draw(&d->structure.actor);
    EXPECT_EQ(d->shown, 99);
    EXPECT_EQ(d->flip_mask, 0u);
    EXPECT_FLOAT_EQ(d->flip_timer, 0.0f);
    world.frame();
    // At 23:58:25 there are 95 seconds left. The counts from 98 to 96 were passed over while the
    // plates turned, so the board jumps straight from 99 to 95.
    EXPECT_EQ(d->current, 95);
}

TEST_F(Countdown, TheBoardSignalsInTheLastSecondsAndTheCelebrationOpensOnlyAt2359OnTheLastDay) {
    // At 23:59:57 three seconds are left and nothing is sent; at 23:59:58, with two left, the
    // signal goes out. In the last two cases the signal comes as well, but the celebration board
    // is found open rather than opening.
    const struct {
        int month, day, h, m, s;
        bool signalled;
        int32_t action;
    } cases[] = {
        {12, 31, 23, 59, 57, false, kCelebrationWaiting},
        {12, 31, 23, 59, 58, true, kCelebrationOpening},
        {12, 30, 23, 59, 58, true, kCelebrationOpen}, // the last seconds of another day
        {1, 1, 0, 0, 10, true, kCelebrationOpen},     // made after midnight: the count is 0
    };
    for (const auto& c : cases) {
        world.set_time(c.h, c.m, c.s, c.month, c.day);
        CelebrationActor* board = make_celebration();
        // The digit board is the sender: in the next test, at the same time of day but without it,
        // the celebration board goes on waiting until it is signalled by hand.
        CountdownDigitActor* digits = make_digits();
        ASSERT_NE(board, nullptr);
        ASSERT_NE(digits, nullptr);
        near(&board->structure, -40.0f, 200.0f);
        ASSERT_NE(service_table_pointers().countdown_service, nullptr);
        world.frames(3);
        EXPECT_EQ(service_table_pointers().countdown_service->signalled, c.signalled ? 1 : 0)
            << c.month << "/" << c.day;
        EXPECT_EQ(board->structure.action, c.action) << c.month << "/" << c.day;
        m_actor_delete(&world.play()->actors, &board->structure.actor, world.play());
        m_actor_delete(&world.play()->actors, &digits->structure.actor, world.play());
        // Once the boards are gone the record is withdrawn, so each case starts with a fresh one
        // and no signal carries over.
        EXPECT_EQ(service_table_pointers().countdown_service, nullptr);
    }
}

TEST_F(Countdown, TheOpeningRunsToFrame61ThenTheLightsCycleThroughThreeSets) {
    world.set_time(23, 59, 58, 12, 31);
    CelebrationActor* board = make_celebration();
    ASSERT_NE(board, nullptr);
    near(&board->structure, 0.0f, 200.0f);
    world.frame();
    // Waiting: light set 1 and bulb colour 4.
    world.draw(&board->structure.actor);
    std::vector<GfxCommand> env = with_opcode(list(kListOpaque), kEnvColour);
    std::vector<GfxCommand> prim = with_opcode(list(kListOpaque), kGfxPrimColour);
    // Each draw gives three environment and three primitive colours: the first of each belongs to
    // the lights and the other two primitives to the bulbs. The low part of w0, 128, 40 and 20,
    // tells the primitives apart.
    ASSERT_EQ(env.size(), 3u);
    ASSERT_EQ(prim.size(), 3u);
    EXPECT_EQ(env[0].w1, structure_rgba(10, 10, 80, 255));
    EXPECT_EQ(prim[0].w0, kGfxPrimColour | 128);
    EXPECT_EQ(prim[0].w1, structure_rgba(100, 70, 200, 255));
    EXPECT_EQ(env[1].w1, structure_rgba(0, 0, 0x3C, 0xFF));
    EXPECT_EQ(prim[1].w0, kGfxPrimColour | 40);
    EXPECT_EQ(prim[2].w0, kGfxPrimColour | 20);
    EXPECT_EQ(prim[1].w1, structure_rgba(0, 0, 0, 255));

    // No digit board is made in this test, so the signal has to be given by hand.
    countdown_signal();
    world.frame();
    ASSERT_EQ(board->structure.action, kCelebrationOpening);
    // Sixty frames at half speed.
    const int frames = frames_until_action(&board->structure, kCelebrationOpen);
    // Sixty animation frames at 0.5 a frame take 120 world frames; one more or less is allowed for
    // where the counting starts.
    EXPECT_GE(frames, 119);
    EXPECT_LE(frames, 121);
    // The counter runs from 0 to 59 and each light set holds for 20 steps. The cases at 19 and 20
    // stand on either side of the first change, and 59 is the last step of the third set.
    const struct {
        int32_t counter;
        uint32_t env, bulb;
    } sets[] = {
        {0, structure_rgba(10, 10, 80, 255), structure_rgba(0, 0, 70, 255)},
        {19, structure_rgba(10, 10, 80, 255), structure_rgba(0, 0, 70, 255)},
        {20, structure_rgba(0, 80, 0, 255), structure_rgba(0, 40, 0, 255)},
        {59, structure_rgba(180, 0, 0, 255), structure_rgba(50, 10, 0, 255)},
    };
    for (const auto& s : sets) {
        // Set directly and only drawn, with no frame run, so the counter cannot move on before its
        // colours are read.
        board->light_counter = s.counter;
        world.draw(&board->structure.actor);
        env = with_opcode(list(kListOpaque), kEnvColour);
        prim = with_opcode(list(kListOpaque), kGfxPrimColour);
        ASSERT_EQ(env.size(), 3u);
        EXPECT_EQ(env[0].w1, s.env) << s.counter;
        EXPECT_EQ(prim[1].w1, s.bulb) << s.counter;
        EXPECT_EQ(prim[2].w1, s.bulb) << s.counter;
    }
    // One step a frame, from 59 back to 0.
    board->light_counter = 58;
    // The fraction is cleared so that one frame makes exactly one whole step.
    board->light_fraction = 0.0f;
    world.frame();
    EXPECT_EQ(board->light_counter, 59);
    world.frame();
    EXPECT_EQ(board->light_counter, 0);
}

TEST_F(Countdown, TheScrollStepsDownEveryTwoFrames) {
    CelebrationActor* board = make_celebration();
    ASSERT_NE(board, nullptr);
    near(&board->structure, 0.0f, 200.0f);
    world.frames(5);
    // The steps fall on the second and fourth of the five frames. Two steps down from 0 wrap round
    // in 16 bits to 0xFFFE, and the sixth frame makes the third.
    EXPECT_EQ(board->scroll, 0xFFFE);
    world.frame();
    EXPECT_EQ(board->scroll, 0xFFFD);
}

TEST_F(Countdown, TheSignalRecordIsPublishedOnceAndGivenOnce) {
    CelebrationActor* first = make_celebration();
    ASSERT_NE(first, nullptr);
    countdown_signal_record* record = service_table_pointers().countdown_service;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->signalled, 0);
    record->signal();
    EXPECT_EQ(record->signalled, 1);
    // A second board finds the record published and leaves its flag alone.
    CelebrationActor* second = reinterpret_cast<CelebrationActor*>(make(kCelebrationItem, 10, 12));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(service_table_pointers().countdown_service, record);
    EXPECT_EQ(record->signalled, 1);
    m_actor_delete(&world.play()->actors, &second->structure.actor, world.play());
    // Deleting the second board withdraws the record although the first still stands.
    EXPECT_EQ(service_table_pointers().countdown_service, nullptr);
    m_actor_delete(&world.play()->actors, &first->structure.actor, world.play());
    // A new board publishes it again, not yet signalled.
    CelebrationActor* third = make_celebration();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(service_table_pointers().countdown_service->signalled, 0);
}

TEST_F(Countdown, BothBoardsGoOnceThePlayerLeavesTheirBlock) {
    CelebrationActor* board = make_celebration();
    CountdownDigitActor* digits = make_digits();
    ASSERT_NE(board, nullptr);
    ASSERT_NE(digits, nullptr);
    near(&board->structure, 0.0f, 200.0f);
    world.frames(2);
    EXPECT_NE(world.find(kCelebrationItem), nullptr);
    EXPECT_NE(world.find(kCountdownDigitItem), nullptr);
    // Blocks are 16 units on a side. Both boards stand at z unit 8, in the first row of blocks,
    // and unit 24 lies in the next row.
    const Vec3f away = at_unit(8, 24);
    world.place_player(away.x, away.z);
    world.frames(2);
    EXPECT_EQ(world.find(kCelebrationItem), nullptr);
    EXPECT_EQ(world.find(kCountdownDigitItem), nullptr);
    EXPECT_EQ(service_table_pointers().countdown_service, nullptr);
}

TEST_F(Countdown, TheDigitTexturesAGameDataFileGivesAreTheOnesDrawn) {
    // The fixture's own textures are taken out first, so whatever is drawn below must have come
    // from the file.
    for (const void*& t : countdown_digit_textures) t = nullptr;
    // Each digit's texture is one byte holding the digit.
    GameDataFile file(R"(orvelan-game-data 1
record digits u8 10
  0 1 2 3 4 5 6 7 8 9
end
table countdown_digit_textures
  @digits[0] @digits[1] @digits[2] @digits[3] @digits[4]
  @digits[5] @digits[6] @digits[7] @digits[8] @digits[9]
end
)");
    ASSERT_TRUE(file.applied());
    world.set_time(23, 58, 21, 12, 31); // 01:39 left
    CountdownDigitActor* d = make_digits();
    ASSERT_NE(d, nullptr);
    near(&d->structure, 0.0f, 200.0f);
    world.frame();
    world.draw(&d->structure.actor);
    // The plates, minutes tens first, show 0 1 3 9 on both sides.
    for (uint32_t segment : {9u, 10u}) {
        std::vector<int> shown;
        // Here the pointer is followed to read the digit byte, so empty entries have to be skipped
        // first.
        for (const GfxCommand& c : with_opcode(list(kListOpaque), kGfxMoveWordSegment0))
            if (c.w0 == (kGfxMoveWordSegment0 | (segment * 4)) && c.ptr != 0)
                shown.push_back(*reinterpret_cast<const uint8_t*>(c.ptr));
        // No flip is under way after the first count, so both sides show the same four digits of
        // 99 seconds, 01:39.
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 3, 9})) << segment;
    }
    m_actor_delete(&world.play()->actors, &d->structure.actor, world.play());
}

} // namespace
