// The whole aquarium: all 40 fish of the 21 behaviour groups swimming for ten minutes of steps
// while the player walks along the tanks and the room is drawn; and a tank plaque read through the
// demo manager and the message window, paged by the player's answer.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_bgm.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "static/gamemath/matrix.h"
#include "support/game/museum_room.h"

#include <cmath>
#include <deque>
#include <set>
#include <string>

namespace {
using namespace orv::game_test;

bool finite(const Vec3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every fish stays where its group keeps it: the eel on its routes, the frog on its leaf, the
// others with their pivots inside their tanks and their heights between the bowl floors and the
// surface.
void expect_in_place(const MuseumFish& f) {
    ASSERT_TRUE(finite(f.position) && finite(f.pivot) && finite(f.drift) && finite(f.velocity) &&
                std::isfinite(f.speed) && std::isfinite(f.target_speed));
    if (f.index == 26) {
        // The routes span x 180-254, y 56-60, z 172-256; it starts at (225, 55, 185).
        ASSERT_GE(f.position.x, 180.0f);
        ASSERT_LE(f.position.x, 254.0f);
        ASSERT_GE(f.position.y, 55.0f);
        ASSERT_LE(f.position.y, 60.0f);
        ASSERT_GE(f.position.z, 172.0f);
        ASSERT_LE(f.position.z, 256.0f);
        return;
    }
    if (f.index == 33) return;
    const Vec3f& c = museum_tanks[f.tank].centre;
    if (f.tank == 4) {
        ASSERT_LE(std::fabs(f.pivot.x - c.x), 190.0f);
        ASSERT_GE(f.pivot.z, c.z - 60.0f);
        ASSERT_LE(f.pivot.z, c.z + 15.0f);
    } else {
        ASSERT_LE(std::fabs(f.pivot.x - c.x), 55.0f);
        ASSERT_LE(std::fabs(f.pivot.z - c.z), 55.0f);
    }
    // The lowest floor is the crayfish's bowl (58 - 0.15 x 54), the highest band ends at 115.
    ASSERT_GE(f.position.y, 49.0f);
    ASSERT_LE(f.position.y, 115.0f);
}

TEST(MuseumAquarium, FortyFishSwimTenMinutesInsideTheirTanks) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedRandom random(53);
    for (int i = 0; i < kMuseumFish; i++) MuseumRoom::donate_fish(i, 1 + i % 6);
    MuseumFishExhibit* ex = room.build();
    Matrix4f& vp = room.play()->view_projection[0];
    mtxf_identity(&vp);
    vp.m[0][0] = vp.m[1][1] = vp.m[2][2] = 1e-4f;
    const Vec3f walk[] = {{260, 0, 300}, {460, 0, 300}, {260, 0, 540}, {460, 0, 540}, {320, 0, 60}, {600, 0, 400}};
    std::set<int> behaviours_seen;
    for (int step = 0; step < 36000; step++) {
        if (step % 600 == 0) {
            const Vec3f& p = walk[(step / 600) % 6];
            room.place_player(p.x, p.z, static_cast<int16_t>(0x8000));
            room.player()->actor.world.pos.y = 40.0f;
        }
        museum_fish_step(ex, room.play());
        if (step % 300 == 0) {
            room.shell.new_frame();
            museum_fish_draw(&ex->actor, room.play());
            // The frog sits on its leaf: 116 plus the leaf's bob (at most 30 x its scale).
            const MuseumFish& frog = ex->fish[33];
            ASSERT_NEAR(frog.position.y, 116.0f, 30.0f * frog.params.scale);
            ASSERT_TRUE(finite(frog.position));
        }
        for (const MuseumFish& f : ex->fish) {
            SCOPED_TRACE(testing::Message() << "step " << step << " fish " << f.index);
            expect_in_place(f);
            if (HasFatalFailure()) return;
        }
    }
    // Bubbles rose in every tank.
    std::set<int> tanks;
    for (const MuseumEffect& e : room.effects)
        if (e.type == 110) tanks.insert(e.param_a);
    EXPECT_EQ(tanks, (std::set<int>{0, 1, 2, 3, 4}));
    // The frog croaked: rings with param 6 at its leaves.
    bool leaf_ring = false;
    for (const MuseumEffect& e : room.effects) leaf_ring |= e.type == 69 && e.param_a == 6;
    EXPECT_TRUE(leaf_ring);
}

TEST(MuseumAquarium, APlaqueTalkPagedByTheAnswer) {
    struct Case {
        const char* name;
        bool last_asks;
        std::deque<int> choices;
    } cases[] = {
        {"more, then the last page ends", false, {0}},
        // Asking for more on the last page ends the talk: nothing is left to name.
        {"more asked on the last page", true, {0, 0}},
        {"bye on the first page", false, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNeighbours fakes;
        ScriptedMessages msgs{fakes};
        RealDemoAndEvents real;
        EventNeighbourFakes lib;
        MuseumRoom room;
        town_with_players(1);
        set_game_now(rtc_at(2026, 5, 12, 15, 30, 0, 2));
        event_set_demo_play_no(0);
        const std::string ask = msg_code(22, {0, 1, 0, 2}) + msg_code(13) + msg_code(1);
        msgs.answers[1] = "More";
        msgs.answers[2] = "Bye";
        msgs.messages[0x2FA2] = "By a player." + ask;
        msgs.messages[0x2FA0] = "The last." + (c.last_asks ? ask : msg_code(0));
        msgs.install();
        mMsg_play_init();
        bgm_list_reset();
        demo_reset();
        msgs.choices = c.choices;
        // Tank 0 holds fish 0 (from player 1) and fish 1 (from nobody named).
        MuseumRoom::donate_fish(0, 1);
        MuseumRoom::donate_fish(1, 5);
        MuseumFishExhibit* ex = room.build();
        game_current_state = &room.play()->state;
        fakes.player_action = 7;
        room.place_player(260, 300, static_cast<int16_t>(0x7800));
        std::set<int> shown;
        int frames = 0;
        bool ran = false;
        for (; frames < 3000; frames++) {
            room.play()->state.pads[0].on.buttons = frames == 5 ? 0x8000 : 0;
            demo_frame();
            demo_request_count_clear();
            museum_fish_move(&ex->actor, room.play());
            if (demo_is_running(8, &ex->actor)) ran = true;
            if (lib.log.has("talk_hold(1)") || lib.log.has("talk_hold(0)")) {
                fakes.player_action = 65;
                demo_set_player_ready();
            }
            message_window* w = mMsg_get_window();
            if (!mMsg_is_closed(w)) shown.insert(mMsg_current_message_no(w));
            msgs.frame(room.play(), mMsg_is_waiting(w) ? 0x8000 : 0);
            if (ran && !demo_is_running(8, &ex->actor) && mMsg_is_closed(w)) break;
        }
        room.play()->state.pads[0].on.buttons = 0;
        game_current_state = nullptr;
        EXPECT_TRUE(ran);
        EXPECT_LT(frames, 3000);
        const bool paged = c.choices.front() == 0;
        const std::set<int> expected = paged ? std::set<int>{0x2FA2, 0x2FA0} : std::set<int>{0x2FA2};
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(ex->plaque_next, paged ? 2 : 1);
        // The player turned to face the tank.
        ASSERT_FALSE(room.forced_yaw.empty());
        EXPECT_EQ(static_cast<uint16_t>(room.forced_yaw.back()), 0x8000);
    }
}

} // namespace
