// What the program's tables of the player's neighbours reach of the landed modules: the field's
// place state, the music manager's current song, and the camera requests of the fishing views.
#include "support/game/game_harness.h"

#include "game/camera.h"
#include "game/common_block.h"
#include "game/m_bgm.h"
#include "game/m_field_near.h"
#include "game/m_player.h"
#include "game/m_player_check.h"
#include "game/m_player_neighbours.h"
#include "game/play.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace orv::game_test;

class PlayerNeighboursTable : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerShell::fresh_player_town();
        shell = std::make_unique<PlayerShell>(fakes);
        p = shell->player();
        play = shell->play();
        program = player_neighbours_program_table();
    }
    // A pending look of the camera (mode 3) from the player alone at priority 5, at a fixed point
    // (flags 1) or at the player (flags 0).
    void expect_look_from_player(const Camera& c, int32_t flags) const {
        EXPECT_EQ(c.requested_mode, 3);
        EXPECT_EQ(c.request_priority, 5);
        EXPECT_EQ(c.request.look.a, &p->actor);
        EXPECT_EQ(c.request.look.b, nullptr);
        EXPECT_EQ(c.request.look.flags, flags);
    }
    FakeNeighbours fakes;
    std::unique_ptr<PlayerShell> shell;
    PlayerActor* p = nullptr;
    PlayState* play = nullptr;
    PlayerNeighbours program{};
};

// The player's report of its automatic walks moves the field's place state: 4 without a player,
// 1 when a walk begins, 2 while it goes on, 3 when it ends, then 0.
TEST_F(PlayerNeighboursTable, ThePlayersWalkReportMovesTheFieldsPlaceState) {
    struct Step {
        bool player;
        int32_t action;
        int32_t state;
    } steps[] = {{false, 7, 4}, {true, 15, 2}, {true, 80, 2}, {true, 7, 3}, {true, 7, 0}, {true, 104, 1}};
    for (const Step& s : steps) {
        play->actors.lists[kPartPlayer].head = s.player ? &p->actor : nullptr;
        p->action = s.action;
        program.field_update_player_state(play);
        EXPECT_EQ(field_place_state(), s.state) << s.player << " " << s.action;
    }
    play->actors.lists[kPartPlayer].head = &p->actor;
}

// In a room the player may gesture while the music manager leads with song 27 (the music furniture
// plays); any other song, silence or the outdoors refuse.
TEST_F(PlayerNeighboursTable, GesturesInARoomFollowTheMusicFurnituresSong) {
    player_neighbours = program;
    common_block_clear();
    common_data.rt.player_record = common_data.save.players[0];
    bgm_boot();
    struct Case {
        uint8_t place_kind;
        int32_t song;
        int32_t allowed;
    } cases[] = {{1, 27, 1}, {1, 26, 0}, {0, 27, 0}, {1, -1, 0}};
    for (const Case& c : cases) {
        bgm_list_clear();
        if (c.song >= 0) bgm_start_kind11(c.song, 0);
        bgm_list_step();
        common_data.rt.place_kind = c.place_kind;
        EXPECT_EQ(m_player_gesture_place_real(p), c.allowed) << int(c.place_kind) << " " << c.song;
    }
    common_data.rt.place_kind = 0;
}

// The fishing views: the look at the float clears the pending priority and asks at 5 for the look
// between the player and the float; without a float nothing is asked; the look back at the player
// asks for the player alone.
TEST_F(PlayerNeighboursTable, FishingViewsAskTheCameraToLookAtTheFloatAndBack) {
    Actor float_actor{};
    float_actor.world.pos = {120.0f, 5.0f, 260.0f};
    Camera& c = play->camera;
    c.request_priority = 9;
    c.requested_mode = 0;
    p->float_actor = nullptr;
    m_player_camera_look_float(p, play);
    EXPECT_EQ(c.request_priority, 9);
    EXPECT_EQ(c.requested_mode, 0);

    p->float_actor = &float_actor;
    m_player_camera_look_float(p, play);
    expect_look_from_player(c, 1);
    EXPECT_FLOAT_EQ(c.request.look.point.x, 120.0f);
    EXPECT_FLOAT_EQ(c.request.look.point.z, 260.0f);

    c.request_priority = 9;
    m_player_camera_look_player(p, play);
    expect_look_from_player(c, 0);
}

} // namespace
