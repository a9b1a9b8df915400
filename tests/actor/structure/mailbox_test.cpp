// The house mailbox: its flag follows the house's letters (raising, waving, lowering with their
// sounds), only the owner standing in the angle window and facing the box gets it opened, the
// shared progress gate only sets its request, and the menu opens once the opening has played;
// the data a game data file gives.
#include <gtest/gtest.h>

#include "structure_test_support.h"

#include "actor/structure/ac_mailbox.h"
#include "game/common_block.h"
#include "game/m_house.h"
#include "game/m_player.h"
#include "game/m_player_bg.h"
#include "game/m_player_frame.h"
#include "game/mail_letter.h"
#include "game/play.h"
#include "game/m_player_neighbours.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv::game_test {
namespace {

int32_t allow_free(PlayerActor*) { return 1; }
int32_t refuse_free(PlayerActor*) { return 0; }
int32_t overlay_current(submenu_manager*) { return 1; }
int32_t overlay_elsewhere(submenu_manager*) { return 0; }

class Mailbox : public BuildingTest {
protected:
    MailboxData data{};
    uint8_t selection[kMailboxJoints]{};
    PlayerNeighbours saved_neighbours{};

    void SetUp() override {
        BuildingTest::SetUp();
        town_with_players(2, true);
        common_data.rt.player_no = 0;
        // Synthetic frame counts: the body's idle 1-10, step-up 1-10, open-and-close 1-100, open
        // 1-30 and close 1-20; the flag's raising 1-30, up 1-20, lowering 1-30 and initial 1-1.
        const float body_end[5] = {10, 10, 100, 30, 20}, flag_end[4] = {30, 20, 30, 1};
        for (int i = 0; i < 5; i++) data.body[i] = {nullptr, 1.0f, body_end[i]};
        for (int i = 0; i < 4; i++) data.flag[i] = {nullptr, 1.0f, flag_end[i]};
        data.joint_selection = selection;
        mailbox_data = &data;
        mailbox_progress = {};
        m_player_fill_service_table(&world.player()->service_table);
        world.player()->service_table.ask_free_action = &allow_free;
        saved_neighbours = player_neighbours;
        player_neighbours.submenu_overlay_player_current = &overlay_current;
        // The world's player stands in the scene, as its construction marks it.
        common_data.rt.player.m_player_exists = 1;
    }
    void TearDown() override {
        player_neighbours = saved_neighbours;
        mailbox_data = nullptr;
        mailbox_progress = {};
        common_data.rt.player.m_player_exists = 0;
    }
    MailboxActor* spawn(int house) {
        PlayState* play = world.play();
        const Vec3f at = at_unit(8, 8);
        const auto item = static_cast<uint16_t>(kMailboxItem + house);
        Actor* a = m_actor_spawn(&play->actors, play, kMailboxProfile, at.x, 0.0f, at.z, 0, 0, 0, 0, 0, -1, item,
                                 static_cast<int16_t>(item), 255, -1);
        return reinterpret_cast<MailboxActor*>(a);
    }
    static void letter(int house, int slot, bool present) {
        house_mailbox(house)[slot * kMailLetterBytes + kMailStatus] = present ? 0 : kMailStatusEmpty;
    }
    // The owner in front of the box (the box faces +z: the window is round the angle -0x2000),
    // turned to it (0x6000) and looking with the player's own probe of the unit ahead.
    void owner_at(const MailboxActor* m) {
        world.place_player(m->actor.world.pos.x - 20.0f, m->actor.world.pos.z + 20.0f, 0x6000);
        m_player_front_probe(world.player(), world.play());
    }
    void near_box(const MailboxActor* m, float dx, float dz) {
        world.place_player(m->actor.world.pos.x + dx, m->actor.world.pos.z + dz);
    }
    int count(const std::vector<int>& heard, int sound) {
        return static_cast<int>(std::count(heard.begin(), heard.end(), sound));
    }
};

TEST_F(Mailbox, FlagRaisesOnceWavesAndLowersWithTheLastLetter) {
    // Made with letters waiting, the flag is up at once (no raising).
    letter(0, 3, true);
    MailboxActor* full = spawn(0);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->house, 0);
    EXPECT_EQ(full->flag_state, kFlagUp);
    m_actor_delete_request(&full->actor);
    world.frame();
    letter(0, 3, false);

    MailboxActor* m = spawn(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flag_state, kFlagLowering);
    world.frames(70);
    sounds();
    letter(0, 7, true);
    world.frame();
    EXPECT_EQ(m->flag_state, kFlagRaising);
    // 30 frames at half speed: the sound at frame 15, then the flag waves in repeat.
    world.frames(80);
    EXPECT_EQ(m->flag_state, kFlagUp);
    EXPECT_EQ(m->flag.frame.mode, 1);
    std::vector<int> heard = sounds();
    EXPECT_EQ(count(heard, 1075), 1);
    world.frames(200);
    EXPECT_EQ(m->flag_state, kFlagUp);
    EXPECT_EQ(count(sounds(), 1075), 0);

    // A second letter changes nothing; taking both lowers the flag once.
    letter(0, 2, true);
    world.frame();
    EXPECT_EQ(m->flag_state, kFlagUp);
    letter(0, 2, false);
    world.frame();
    EXPECT_EQ(m->flag_state, kFlagUp);
    letter(0, 7, false);
    world.frames(80);
    EXPECT_EQ(m->flag_state, kFlagLowering);
    heard = sounds();
    EXPECT_EQ(count(heard, 1076), 1);
    EXPECT_EQ(count(heard, 1075), 0);
}

TEST_F(Mailbox, WavingFlagSoundsEverySixtyDrawsForTheOwnerOnly) {
    letter(1, 0, true);
    MailboxActor* m = spawn(1);
    ASSERT_NE(m, nullptr);
    world.frame();
    sounds();
    m->actor.flags |= kActorInView; // drawn by the game's view
    for (int i = 0; i < 120; i++) mailbox_draw(&m->actor, world.play());
    EXPECT_EQ(count(sounds(), 1083), 0) << "player 0 does not own house 1";
    common_data.rt.player_no = 1;
    for (int i = 0; i < 120; i++) mailbox_draw(&m->actor, world.play());
    EXPECT_EQ(count(sounds(), 1083), 2);
    // Drawn only in a wider window's margins (outside the game's 4:3 view, where a 4:3 window
    // draws nothing) the draws count no waves: silent, and the count goes on where it stood.
    for (int i = 0; i < 30; i++) mailbox_draw(&m->actor, world.play());
    m->actor.flags &= ~kActorInView;
    m->actor.in_wide_view = 1;
    for (int i = 0; i < 120; i++) mailbox_draw(&m->actor, world.play());
    EXPECT_EQ(count(sounds(), 1083), 0);
    EXPECT_EQ(m->wave_sound_clock, 30);
    m->actor.flags |= kActorInView;
    for (int i = 0; i < 30; i++) mailbox_draw(&m->actor, world.play());
    EXPECT_EQ(count(sounds(), 1083), 1);
}

TEST_F(Mailbox, OnlyTheFacingOwnerInTheAngleWindowIsNoticed) {
    MailboxActor* m = spawn(0);
    ASSERT_NE(m, nullptr);
    world.frame();
    struct Case {
        const char* what;
        float dx, dz;
        uint16_t code;
        int player_no;
        bool free;
        bool noticed;
        bool overlay = true; // the player's overlay is the current one
        bool exists = true;  // the player was constructed
    } cases[] = {
        {"owner in front, facing the box", -20, 20, 0xF001, 0, true, true},
        {"nearly straight in front (0x2000 - 3,355 off)", -10, 30, 0xF001, 0, true, true},
        {"straight in front (0x2000 off the window's middle)", 0, 30, 0xF001, 0, true, false},
        {"beside the box (0x6000 off)", 30, 0, 0xF001, 0, true, false},
        {"behind the box", 20, -20, 0xF001, 0, true, false},
        {"facing another house's box", -20, 20, 0xF002, 0, true, false},
        {"another player standing there", -20, 20, 0xF001, 1, true, false},
        {"not free to act", -20, 20, 0xF001, 0, false, false},
        {"free, but another overlay is current", -20, 20, 0xF001, 0, true, false, false},
        {"free, but no player was constructed", -20, 20, 0xF001, 0, true, false, true, false},
    };
    for (const Case& c : cases) {
        near_box(m, c.dx, c.dz);
        world.player()->front_item = c.code;
        common_data.rt.player_no = static_cast<uint8_t>(c.player_no);
        world.player()->service_table.ask_free_action = c.free ? &allow_free : &refuse_free;
        player_neighbours.submenu_overlay_player_current = c.overlay ? &overlay_current : &overlay_elsewhere;
        common_data.rt.player.m_player_exists = c.exists ? 1 : 0;
        EXPECT_EQ(mailbox_player_at(m, world.play()), c.noticed) << c.what;
    }
    player_neighbours.submenu_overlay_player_current = &overlay_current;
    common_data.rt.player.m_player_exists = 1;
}

// Once it has stood up, the box is in the player's way (radius 15 round its unit's centre, the
// player's own 18 outside it) and is the unit the player faces in front of it: the owner who
// walks up to it from its front is held back, sees it ahead and gets it opened, at the boxes of
// both players' houses.
TEST_F(Mailbox, TheOwnerWalkingUpToItIsHeldBackAndSeesItAhead) {
    for (int house = 0; house < 2; house++) {
        SCOPED_TRACE(house);
        common_data.rt.player_no = static_cast<uint8_t>(house);
        world.player()->request_pending = 0;
        world.player()->request_priority = 0;
        MailboxActor* m = spawn(house);
        ASSERT_NE(m, nullptr);
        world.frames(30); // stood up; the idle animation has ended
        const Vec3f centre = at_unit(8, 8);
        // From 60 units out on the window's diagonal, 3 units a frame towards the box's centre.
        PlayerActor* p = world.player();
        world.place_player(centre.x - 60.0f, centre.z + 60.0f, 0x6000);
        for (int frame = 0; frame < 30; frame++) {
            p->actor.last_pos = p->actor.world.pos;
            p->actor.world.pos.x += 3.0f * 0.70710677f;
            p->actor.world.pos.z -= 3.0f * 0.70710677f;
            m_player_bg_check_walls(p);
        }
        const float dx = p->actor.world.pos.x - centre.x, dz = p->actor.world.pos.z - centre.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 15.0f + 18.0f, 1.0f);
        m_player_front_probe(p, world.play());
        world.frame();
        EXPECT_EQ(m->request, kMailboxRequestTake);
        world.frame();
        EXPECT_EQ(m->body_action, 1);
        m_actor_delete(&world.play()->actors, &m->actor, world.play());
    }
}

TEST_F(Mailbox, OwnerOpensItAndTheMenuOpensAtTheEndOfTheOpening) {
    letter(0, 0, true);
    MailboxActor* m = spawn(0);
    ASSERT_NE(m, nullptr);
    world.frames(30); // the idle animation ends
    EXPECT_EQ(m->body_action, 0);
    owner_at(m);
    world.frame();
    EXPECT_EQ(m->request, kMailboxRequestTake);
    world.frame();
    EXPECT_EQ(m->body_action, 1);
    // The player is asked to step in front: (x + 24, z + 24) facing -24,576 for an even house.
    PlayerActor* p = world.player();
    EXPECT_EQ(p->requested_action, 90);
    Vec3f spot;
    int16_t angle;
    std::memcpy(&spot, p->request_data.bytes, sizeof spot);
    std::memcpy(&angle, p->request_data.bytes + 12, sizeof angle);
    EXPECT_FLOAT_EQ(spot.x, m->actor.world.pos.x + 24.0f);
    EXPECT_FLOAT_EQ(spot.z, m->actor.world.pos.z + 24.0f);
    EXPECT_EQ(angle, -24576);
    world.frame();
    EXPECT_EQ(m->body_action, 1) << "waits while the player walks";
    p->action = 90;
    world.frame();
    EXPECT_EQ(m->body_action, 3);
    sounds();
    const int32_t before = world.play()->submenu.requested_kind;
    ASSERT_NE(before, 1);
    world.frames(50);
    EXPECT_EQ(world.play()->submenu.requested_kind, before) << "not before the opening ends";
    EXPECT_EQ(p->menu_opened, 0);
    world.frames(11);
    EXPECT_EQ(m->body_action, 4);
    EXPECT_EQ(world.play()->submenu.requested_kind, 1);
    EXPECT_EQ(p->menu_opened, 1) << "the player is told that a menu opened over play";
    EXPECT_EQ(world.play()->submenu.arg_a, 1);
    EXPECT_EQ(world.play()->submenu.arg_b, 0);
    EXPECT_EQ(count(sounds(), 326), 1);
    // The letter taken meanwhile: the close lowers the flag and the box is idle again.
    letter(0, 0, false);
    p->front_item = 0;
    world.frames(41);
    EXPECT_EQ(m->body_action, 0);
    EXPECT_EQ(m->request, kMailboxRequestNone);
    EXPECT_EQ(m->flag_state, kFlagLowering);
}

TEST_F(Mailbox, ProgressGateOnlySetsTheSharedRequest) {
    MailboxActor* m = spawn(0);
    ASSERT_NE(m, nullptr);
    world.frames(30);
    mailbox_progress.flag = 1;
    mailbox_progress.player_progress[0] = 2;
    owner_at(m);
    world.frames(5);
    EXPECT_EQ(mailbox_progress.request, 5);
    EXPECT_EQ(m->request, kMailboxRequestNone);
    EXPECT_EQ(m->body_action, 0);
    // Progress 3 passes the gate.
    mailbox_progress = {1, {3, 0, 0, 0}, 0};
    world.frame();
    EXPECT_EQ(mailbox_progress.request, 0);
    EXPECT_EQ(m->request, kMailboxRequestTake);
}

TEST_F(Mailbox, OpenRequestPlaysTheOpeningWithoutTheMenu) {
    letter(0, 0, true);
    MailboxActor* m = spawn(0);
    ASSERT_NE(m, nullptr);
    world.frame();
    sounds();
    const int32_t menu_before = world.play()->submenu.requested_kind;
    m->request = kMailboxRequestOpen;
    world.frame();
    EXPECT_EQ(m->body_action, 2);
    letter(0, 0, false);
    world.frames(200);
    EXPECT_EQ(m->body_action, 0);
    EXPECT_EQ(m->request, kMailboxRequestNone);
    EXPECT_EQ(m->flag_state, kFlagLowering);
    const std::vector<int> heard = sounds();
    EXPECT_EQ(count(heard, 326), 1);
    EXPECT_EQ(count(heard, 327), 1);
    EXPECT_EQ(world.play()->submenu.requested_kind, menu_before);
}

TEST_F(Mailbox, TheDataAGameDataFileGivesIsInstalledAndTheBoxBuiltOnIt) {
    // A two-joint skeleton for each season, the four houses' facings and the frame counts.
    const std::string text = R"(orvelan-game-data 1
record part GfxCommand 1
  0xDF000000 5 -
end
record joints SkeletonJoint 2
  @part 1 0 0 0 0   @part 0 0 0 0 0
end
record skeletons Skeleton 2
  2 2 @joints   2 2 @joints
end
table mailbox_data
  @skeletons[0] @skeletons[1]
  - 1 10   - 1 10   - 1 100   - 1 30   - 1 20
  - 1 30   - 1 20   - 1 30    - 1 1
  -
  0 0x4000 -32768 0x2000
  - -   - -   - -   - -
end
)";
    mailbox_data = nullptr;
    {
        GameDataFile file(text);
        ASSERT_TRUE(file.applied());
        ASSERT_NE(mailbox_data, nullptr);
        ASSERT_NE(mailbox_data, &data);
        MailboxActor* m = spawn(1);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->body.skeleton, mailbox_data->skeleton[0]);
        EXPECT_EQ(m->flag.skeleton, mailbox_data->skeleton[0]);
        EXPECT_EQ(m->body.skeleton->joint_count, 2);
        EXPECT_EQ(m->actor.shape_angle.y, 0x4000);
        m_actor_delete(&world.play()->actors, &m->actor, world.play());
    }
    // Emptied again, the file's data is taken away.
    EXPECT_EQ(mailbox_data, nullptr);
    // Data installed by another hand while the file holds its own stays installed after it.
    {
        GameDataFile file(text);
        ASSERT_TRUE(file.applied());
        ASSERT_NE(mailbox_data, nullptr);
        mailbox_data = &data;
    }
    EXPECT_EQ(mailbox_data, &data);
}

} // namespace
} // namespace orv::game_test
