// The lecture director: the visitor's form by the quit count (folded and stored back from 9 on),
// the restricted-action byte held while he is there, the warm light on him from 19:00:01, the
// end when he has gone, and a quit count of 0 ending the director at once.
#include "actor/control/ac_lecture_director.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/player_records.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

std::vector<std::string> g_lecture_made;
Actor g_lecturer{};
int32_t g_lecture_answer = 1;

struct LectureRig {
    FakeNeighbours fakes;
    PlayShell shell;
    npc_service_table npc{};
    LectureDirector d{};

    LectureRig() {
        use_fresh_player(0);
        g_lecture_made.clear();
        g_lecture_answer = 1;
        npc.make_npc = [](PlayState* play, uint16_t name, int32_t a, int32_t b, int32_t c, int32_t bx, int32_t bz,
                          int32_t ux, int32_t uz) -> int32_t {
            g_lecture_made.push_back(std::to_string(name) + "," + std::to_string(a) + "," + std::to_string(b) + "," +
                                     std::to_string(c) + "," + std::to_string(bx) + "," + std::to_string(bz) + "," +
                                     std::to_string(ux) + "," + std::to_string(uz));
            if (g_lecture_answer != 1) return g_lecture_answer;
            g_lecturer = Actor{};
            g_lecturer.name_id = name;
            g_lecturer.world.pos = {100.0f, 0.0f, 200.0f};
            m_actor_link(&play->actors, &g_lecturer, kPartVillagers);
            return 1;
        };
        service_table_pointers().npc = &npc;
        d.actor.move = &lecture_director_move;
    }
    ~LectureRig() {
        service_table_pointers().npc = nullptr;
        service_table_pointers().director_35 = nullptr;
        if (m_actor_find_name(&play()->actors, g_lecturer.name_id, kPartVillagers) == &g_lecturer)
            m_actor_unlink(&play()->actors, &g_lecturer);
    }
    PlayState* play() { return shell.play(); }
    uint8_t& count() { return common_data.rt.player_record[kPrUnsavedQuitCount]; }
    void make() { lecture_director_ct(&d.actor, play()); }
    void move() { lecture_director_move(&d.actor, play()); }
};

TEST(LectureDirector, TheVisitorsFormFollowsTheQuitCount) {
    const struct {
        uint8_t count, stored;
        uint16_t name;
    } cases[] = {{1, 1, 0xD07C}, {3, 3, 0xD03E}, {8, 8, 0xD080}, {9, 6, 0xD068}, {11, 8, 0xD080}, {12, 6, 0xD068}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.count));
        LectureRig rig;
        rig.count() = c.count;
        rig.make();
        ASSERT_NE(service_table_pointers().director_35, nullptr);
        EXPECT_EQ(service_table_pointers().director_35->kind, 5);
        EXPECT_EQ(rig.d.name_id, c.name);
        EXPECT_EQ(rig.count(), c.stored);
        EXPECT_EQ(rig.play()->touch_restricted, 1);
        // A refused spawn is retried every frame.
        g_lecture_answer = 0;
        rig.move();
        EXPECT_EQ(rig.d.step, 0);
        g_lecture_answer = 1;
        rig.move();
        EXPECT_EQ(rig.d.step, 1);
        EXPECT_EQ(rig.d.visitor, &g_lecturer);
        EXPECT_EQ(g_lecture_made.back(), std::to_string(c.name) + ",255,-1,-1,3,2,0,0");
        lecture_director_dt(&rig.d.actor, rig.play());
        EXPECT_EQ(service_table_pointers().director_35, nullptr);
    }
}

// A count of 0 (a count that went round past 255) names nobody: the director ends at once, and
// the visit it was to bring is no longer due, so the player is not held as one awaiting it.
TEST(LectureDirector, AQuitCountOfZeroEndsAtOnce) {
    LectureRig rig;
    rig.count() = 0;
    common_data.rt.player.unsaved_quit_visit_due = 1;
    rig.make();
    EXPECT_EQ(rig.play()->touch_restricted, 0);
    EXPECT_EQ(rig.d.actor.move, nullptr);
    EXPECT_EQ(common_data.rt.player.unsaved_quit_visit_due, 0);
    rig.move();
    EXPECT_TRUE(g_lecture_made.empty());
    lecture_director_dt(&rig.d.actor, rig.play());
}

TEST(LectureDirector, TheLightIsOnFromSevenInTheEvening) {
    LectureRig rig;
    rig.count() = 2;
    rig.make();
    rig.move();
    ASSERT_EQ(rig.d.step, 1);
    EXPECT_EQ(common_data.rt.player.player_event_flag, 1);
    EXPECT_EQ(player_lib_demo_mode(), 1) << "the player's walks out only signal to the visitor";
    // Not lit yet: no light even at night.
    game_clock().day_seconds = 22 * 3600;
    rig.move();
    EXPECT_EQ(rig.d.light_node, nullptr);
    rig.d.lit = 1;
    game_clock().day_seconds = 68400;
    rig.move();
    EXPECT_EQ(rig.d.light_node, nullptr);
    game_clock().day_seconds = 68401;
    rig.move();
    ASSERT_NE(rig.d.light_node, nullptr);
    // Facing 0, level: 30 above and 20 ahead, warm, radius 92.
    EXPECT_EQ(rig.d.light.point.x, 100);
    EXPECT_EQ(rig.d.light.point.y, 30 * 0 + 20);
    EXPECT_EQ(rig.d.light.point.z, 230);
    EXPECT_EQ(rig.d.light.point.colour[0], 255);
    EXPECT_EQ(rig.d.light.point.colour[1], 200);
    EXPECT_EQ(rig.d.light.point.radius, 92);
    // Daytime again: the light is taken down.
    game_clock().day_seconds = 18000;
    rig.move();
    EXPECT_EQ(rig.d.light_node, nullptr);
    // The visitor leaves: the restricted byte and the visit flag are cleared, the director goes.
    common_data.rt.player.unsaved_quit_visit_due = 1;
    m_actor_unlink(&rig.play()->actors, &g_lecturer);
    rig.move();
    EXPECT_EQ(rig.play()->touch_restricted, 0);
    EXPECT_EQ(common_data.rt.player.player_event_flag, 0);
    EXPECT_EQ(player_lib_demo_mode(), 0);
    EXPECT_EQ(common_data.rt.player.unsaved_quit_visit_due, 0);
    EXPECT_EQ(rig.d.actor.move, nullptr);
    lecture_director_dt(&rig.d.actor, rig.play());
}

} // namespace
