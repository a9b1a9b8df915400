// The player's pick-up action takes a piece of furniture through the manager's service table.
#include <gtest/gtest.h>

#include "game/common_block.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_room.h"
#include "game/play.h"
#include "game/player_records.h"
#include "support/game/furniture_room.h"

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

// Follows one pick-up from a B press beside the piece at unit (5, 6) to an item in the first
// pocket and a freed slot. Player and room move in turn: action 32 is requested by the first pair
// of moves and running after the second, when the floor entry is gone and the pocket filled. The
// slot outlives both and counts as used until the animation has played out.
TEST(FurniturePlayer, TheTakeActionPicksUpTheFacedPieceThroughTheSlots) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 5, 6, code(kPlain));
    room.construct();
    PlayerAnimationSet anims{{0, 33}, {1, 17}, {7, 17}, {77, 17}, {81, 17}, {116, 17}, {127, 20}, {128, 30}};
    room.shell().ready_for_actions(anims);
    PlayerActor* p = room.player();
    PlayState* play = room.play();
    p->actor.scale = {0.01f, 0.01f, 0.01f};
    play->camera.angles.y = 0x4000;
    room.stand(5, 5, 0);
    m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
    m_player_move(&p->actor, play);
    ASSERT_EQ(p->action, 7);
    // Kept from before the pick-up, so that the same slot can still be checked through its index
    // afterwards.
    FurnitureSlot* s = room.slot_at(5, 6);
    ASSERT_NE(s, nullptr);
    play->state.pads[0].on.buttons = 0x4000; // B
    m_player_move(&p->actor, play);
    // The press lasts for one player move only.
    play->state.pads[0].on.buttons = 0;
    room.move();
    EXPECT_EQ(p->requested_action, 32); // take furniture: the target has not vanished yet
    m_player_move(&p->actor, play);
    room.move();
    EXPECT_EQ(p->action, 32);
    EXPECT_EQ(s->state, 14);
    EXPECT_EQ(room.at(0, 5, 6), 0);
    EXPECT_EQ(player_pocket_item(common_data.rt.player_record, 0), item_to_catalog_code(code(kPlain)));
    for (int i = 0; i < 12; i++) {
        m_player_move(&p->actor, play);
        room.move();
    }
    EXPECT_EQ(furniture_slot_live[s->index], 0);
    EXPECT_EQ(room.manager()->slots_used, 0);
    EXPECT_EQ(room.service()->pick_state(), 1);
}
