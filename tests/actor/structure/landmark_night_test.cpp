// The last night of the year on a small field: a sign put up and written, the lighthouse lit,
// the count-down board signalling in the last seconds and the celebration board opening.
#include "landmark_test_support.h"

#include "actor/structure/ac_countdown.h"
#include "actor/structure/ac_signboard.h"
#include "actor/structure/ac_toudai.h"
#include "game/m_field_info.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

using LastNight = LandmarkTest;

TEST_F(LastNight, ASignIsWrittenTheLighthouseShinesAndTheCelebrationOpensAtTheEnd) {
    world.set_time(23, 59, 50, 12, 31);
    PlayState* play = world.play();
    auto* sign = reinterpret_cast<SignboardActor*>(
        m_actor_spawn(&play->actors, play, kSignboardProfile, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, -1, 0, 0, 255, -1));
    ASSERT_NE(sign, nullptr);
    auto* lighthouse = reinterpret_cast<LighthouseActor*>(make(kLighthouseItem, 8, 8));
    auto* board = reinterpret_cast<CelebrationActor*>(make(kCelebrationItem, 12, 4));
    auto* digits = reinterpret_cast<CountdownDigitActor*>(make(kCountdownDigitItem, 4, 4));
    ASSERT_NE(lighthouse, nullptr);
    ASSERT_NE(board, nullptr);
    ASSERT_NE(digits, nullptr);
    const Vec3f stand = at_unit(2, 13);
    world.place_player(stand.x, stand.z, static_cast<int16_t>(0x8000));

    // A sign goes up in front of the player and takes a design.
    const Vec3f spot = at_unit(2, 12);
    ASSERT_EQ(signboard_touch(play, &spot), 1);
    world.frame();
    ASSERT_EQ(sign->slots[0].state, kSignSlotUp);
    for (int n = 0; n < 400 && sign->slots[0].state != kSignSlotFree; n++) world.frame();
    uint16_t code = 0;
    ASSERT_TRUE(field_item_at(&code, 0, 0, 2, 12));
    EXPECT_EQ(code, kSignboardDefault);
    sign->target_block_row = 0;
    sign->target_block_column = 0;
    sign->target_unit_row = 12;
    sign->target_unit_column = 2;
    EXPECT_TRUE(signboard_write_design(sign, 3));
    ASSERT_TRUE(field_item_at(&code, 0, 0, 2, 12));
    EXPECT_TRUE(signboard_is_code(code));
    EXPECT_NE(code, kSignboardDefault);

    // Outside a lighthouse week the lamp shines every night.
    EXPECT_EQ(lighthouse->lamp, 1);
    EXPECT_EQ(board->structure.action, kCelebrationWaiting);

    world.set_time(23, 59, 57, 12, 31);
    world.frame();
    EXPECT_EQ(digits->current, 3);
    EXPECT_EQ(service_table_pointers().countdown_service->signalled, 0);
    world.set_time(23, 59, 58, 12, 31);
    for (int n = 0; n < 10; n++) {
        world.frame();
        world.draw(&digits->structure.actor);
    }
    EXPECT_EQ(digits->shown, 2);
    EXPECT_EQ(service_table_pointers().countdown_service->signalled, 1);
    EXPECT_EQ(board->structure.action, kCelebrationOpening);
    EXPECT_GT(frames_until_action(&board->structure, kCelebrationOpen), 0);
    EXPECT_EQ(lighthouse->lamp, 1);
}

} // namespace
