// The needlework shop's clerk and seamstress: the shop floor's areas, rules and moves, the counter
// watch, the mannequins' popularity and exchanges, the seamstress's topics and visit record, the
// paid design editing and the sewing machine's restart.
#include "actor/shop/ac_needlework.h"
#include "actor/shop/tailor_displays.h"
#include "assets/program_images.h"
#include "actor/npc/npc_behaviour.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/original_design.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// The shop with the indoor controller, the clerk and (when asked) the seamstress.
struct Shop {
    ShopFloorRig rig{true, 9};
    NeedleworkServicesFake services{rig.fakes};
    Actor* clerk = nullptr;
    Actor* seamstress = nullptr;
    explicit Shop(bool with_seamstress = false, uint32_t flags = 0) {
        common_data.rt.needlework_flags = flags;
        common_data.rt.player_no = 0;
        set_game_now(rtc_at(2026, 6, 3, 12, 0, 0));
        // A new player's design order: display slot n shows design n.
        for (int i = 0; i < 8; i++) player_current()[kPrDesignOrder + i] = static_cast<uint8_t>(i);
        for (int n : {12263, 12265, 12266, 12267, 12270, 12272, 12277, 12280, 12281, 12282})
            rig.msgs.messages[n] = "M" + std::to_string(n);
        rig.msgs.install();
        clerk = rig.spawn_character(kNeedleworkProfile, kNeedleworkClerk, 180, 260);
        if (with_seamstress) seamstress = rig.spawn_character(kNeedleworkProfile, kNeedleworkSeamstress, 60, 60);
        rig.fakes.log.clear();
    }
    ~Shop() { common_data.rt.player_no = 0; }
    PlayState* play() { return rig.world.play(); }
    NeedleworkClerk* c() { return needlework_of(clerk); }
    void state(int32_t s) { needlework_set_talk_state(c(), s); }
    void step() { needlework_talk_state_step(clerk, play()); }
    // The request board's answer cell set and the window waiting with an answer.
    void answer(int32_t message, int32_t a) {
        demo_board_set(4, 9, 1);
        rig.window_waits(message, a);
    }
    void window_state(int32_t s) { mMsg_get_window()->state = s; }
    // The menu of the current state opened and closed again with entry 0 (item, slot).
    void menu_closes(uint16_t item, uint8_t slot) {
        submenu_manager& m = play()->submenu;
        m.menu_open = 1;
        step();
        m.menu_open = 0;
        m.handover_count = 1;
        m.handover_list[0] = {item, slot, 0};
        step();
    }
};

TEST(Needlework, TheShopFloorsAreasAndMannequinUnits) {
    const struct {
        float x, z;
        int32_t area;
    } areas[] = {{60, 180},  {140, 60},  {340, 220}, {180, 260}, {200, 300},
                 {220, 140}, {100, 100}, {0, 0},     {-5, 10},   {420, 100}};
    const int32_t expected[] = {0, 3, 5, 4, 6, 8, 2, 9, 9, 9};
    for (size_t i = 0; i < std::size(areas); i++)
        EXPECT_EQ(needlework_area_at(areas[i].x, areas[i].z), expected[i]) << areas[i].x << "," << areas[i].z;
    const struct {
        float x, z;
        int32_t mannequin;
    } units[] = {{170, 100}, {300, 100}, {220, 180}, {310, 190}, {220, 140}, {130, 100}, {330, 100}};
    const int32_t mannequins[] = {0, 3, 5, 7, -1, -1, -1};
    for (size_t i = 0; i < std::size(units); i++)
        EXPECT_EQ(needlework_mannequin_at(units[i].x, units[i].z), mannequins[i]) << units[i].x << "," << units[i].z;
}

TEST(Needlework, TheAreaRuleStaysTurnsOrWalks) {
    const struct {
        int32_t player_area, own_area;
        float distance;
        bool close;
        NeedleworkAreaRule rule;
    } rows[] = {
        {0, 1, 500, false, kNeedleworkStay},    {1, 1, 10, false, kNeedleworkStay},
        {4, 4, 120, false, kNeedleworkTurn},    {4, 4, 114, false, kNeedleworkStay},
        {4, 3, 120, false, kNeedleworkWalk},    {4, 3, 100, false, kNeedleworkStay},
        {6, 3, 100, false, kNeedleworkWalk},    {4, 4, 56, true, kNeedleworkTurn},
        {4, 4, 56, false, kNeedleworkStay},     {2, 0, 10, false, kNeedleworkWalk},
        {3, 1, 10, false, kNeedleworkStay},     {1, 0, 10, false, kNeedleworkStay},
        {8, 5, 114.9f, false, kNeedleworkStay}, {8, 5, 115, false, kNeedleworkWalk},
    };
    for (const auto& r : rows)
        EXPECT_EQ(needlework_area_rule(r.player_area, r.own_area, r.distance, r.close), r.rule)
            << r.player_area << " " << r.own_area << " " << r.distance << " " << r.close;
}

TEST(Needlework, ThePointRuleNeverPicksThePointItStandsAt) {
    const struct {
        int32_t own, player_area;
        float x, z;
        int32_t point, chosen;
    } rows[] = {
        {0, 1, 0, 0, 2, 3},   {0, 1, 0, 0, 5, 2},   {1, 0, 0, 0, 0, 2},   {1, 3, 0, 0, 0, 3},   {2, 5, 0, 0, 0, 12},
        {3, 0, 0, 0, 3, 2},   {3, 0, 0, 0, 0, 3},   {3, 1, 0, 0, 0, 3},   {3, 2, 0, 0, 0, 12},  {3, 4, 0, 0, 6, 10},
        {3, 6, 0, 0, 2, 6},   {3, 5, 0, 90, 4, 7},  {3, 5, 0, 100, 1, 4}, {3, 5, 0, 150, 5, 8}, {3, 5, 0, 180, 0, 5},
        {3, 5, 0, 200, 6, 9}, {3, 5, 0, 200, 0, 6}, {3, 7, 0, 0, 4, 7},   {3, 8, 0, 0, 0, 5},   {3, 3, 0, 0, 0, 0},
        {4, 5, 250, 0, 0, 9}, {4, 5, 200, 0, 0, 6}, {4, 6, 0, 0, 10, 11}, {4, 6, 0, 0, 0, 10},  {5, 4, 0, 80, 7, 4},
        {5, 4, 0, 80, 0, 7},  {5, 4, 0, 150, 8, 5}, {5, 4, 0, 150, 0, 8}, {5, 4, 0, 200, 0, 9}, {5, 4, 0, 200, 9, 10},
        {5, 3, 0, 200, 9, 6}, {6, 4, 0, 0, 0, 10},  {7, 3, 250, 0, 0, 7}, {7, 3, 100, 0, 0, 4}, {8, 3, 250, 0, 0, 8},
        {8, 3, 100, 0, 0, 5}, {9, 3, 0, 0, 0, 13},
    };
    for (const auto& r : rows)
        EXPECT_EQ(needlework_point_rule(r.own, r.player_area, r.x, r.z, r.point), r.chosen)
            << r.own << " " << r.player_area << " (" << r.x << "," << r.z << ") p" << r.point;
    float x = 0, z = 0;
    needlework_walk_point(6, &x, &z);
    EXPECT_EQ(x, 140.0f);
    EXPECT_EQ(z, 220.0f);
    needlework_walk_point(14, &x, &z);
    EXPECT_EQ(x, 0.0f);
}

TEST(Needlework, TheClerkStaysNearAPlayerAndPicksAWalkPointForAPlayerAcrossTheRoom) {
    Shop shop;
    ASSERT_NE(shop.clerk, nullptr);
    PlayState* p = shop.play();
    Actor* a = shop.clerk;
    npc_actor* npc = npc_of(a);
    // A player close by in a neighbouring area: the clerk stands and turns to the player.
    a->world.pos = {140, 0, 140};    // area 3
    shop.rig.place_player(180, 140); // area 8, 40 away
    needlework_start_move(a, p, 0);
    needlework_set_row(a, p, 1);
    shop.c()->row_step(a, p);
    EXPECT_EQ(shop.c()->move_step, 0);
    EXPECT_EQ(npc->turn_speed, 1024);
    EXPECT_EQ(npc->goal_x, 180.0f);
    // A player across the room in another area: a walk point by the point rule (own 3, player 5
    // below z 180: point 6), straight ahead, so the clerk walks to it at once.
    a->world.pos = {140, 0, 60};
    a->shape_angle.y = 0;
    shop.rig.place_player(340, 220);
    needlework_start_move(a, p, 0);
    shop.c()->row_step(a, p);
    EXPECT_EQ(shop.c()->move_step, 3);
    EXPECT_EQ(shop.c()->point, 6);
    EXPECT_EQ(npc->request_kind, 2);
    EXPECT_EQ(npc->request_sub_kind, 3);
    EXPECT_EQ(npc->request_argument.x, 140);
    EXPECT_EQ(npc->request_argument.z, 220);
    // Facing away from the point: it turns first (kind 3), and walks once the turn has ended.
    npc->request_priority = 0;
    shop.c()->point = 0;
    a->shape_angle.y = static_cast<int16_t>(0x8000);
    needlework_start_move(a, p, 4);
    EXPECT_EQ(shop.c()->move_step, 4);
    EXPECT_EQ(npc->request_kind, 3);
    npc->action_kind = 3;
    npc->action_state = kNpcNone;
    shop.c()->row_step(a, p);
    EXPECT_EQ(shop.c()->move_step, 3);
    // Face: point 1, the countdown 5 and a request toward the player.
    npc->request_priority = 0;
    needlework_start_move(a, p, 1);
    EXPECT_EQ(shop.c()->point, 1);
    EXPECT_EQ(shop.c()->face_countdown, 5);
    EXPECT_EQ(npc->request_kind, 2);
    EXPECT_EQ(npc->request_argument.x, 340);
    // Approach: already facing the player goes straight to face.
    a->shape_angle.y = 0x4000;
    a->world.pos = {140, 0, 220};
    needlework_start_move(a, p, 2);
    EXPECT_EQ(shop.c()->move_step, 1);
}

TEST(Needlework, TheCounterWatchSeesTheExitTheMannequinsAndThePartner) {
    Shop shop;
    ASSERT_NE(shop.clerk, nullptr);
    PlayState* p = shop.play();
    PlayerActor* player = shop.rig.player();
    needlework_set_row(shop.clerk, p, 1);
    shop.rig.place_player(180, 300);
    player->front_item = 0x4081;
    shop.c()->row_step(shop.clerk, p);
    EXPECT_EQ(shop.c()->think_row, 10);
    EXPECT_EQ(shop.c()->talk_state, 2);
    player->front_item = 0;
    // A at mannequin 1's unit: row 5, and another press is ignored for 10 frames.
    needlework_set_row(shop.clerk, p, 1);
    player->action_button_pressed = 1;
    player->front_position[0] = 220;
    player->front_position[2] = 100;
    shop.c()->row_step(shop.clerk, p);
    EXPECT_EQ(shop.c()->think_row, 5);
    EXPECT_EQ(shop.c()->mannequin, 1);
    EXPECT_EQ(shop.c()->mannequin_countdown, 10);
    needlework_set_row(shop.clerk, p, 1);
    shop.c()->row_step(shop.clerk, p);
    EXPECT_EQ(shop.c()->think_row, 1);
    for (int i = 0; i < 12 && shop.c()->think_row == 1; i++) shop.c()->row_step(shop.clerk, p);
    EXPECT_EQ(shop.c()->think_row, 5);
    // A talk counter sends the clerk to the partner (row 7); count 2 then calls the player (13).
    player->action_button_pressed = 0;
    needlework_set_row(shop.clerk, p, 1);
    shop.c()->talk_counter = 1;
    shop.c()->row_step(shop.clerk, p);
    EXPECT_EQ(shop.c()->think_row, 7);
    shop.c()->row_step(shop.clerk, p);
    EXPECT_EQ(shop.c()->think_row, 7);
    shop.c()->talk_counter = 2;
    shop.c()->row_step(shop.clerk, p);
    EXPECT_EQ(shop.c()->think_row, 13);
    EXPECT_EQ(shop.c()->talk_state, 5);
    EXPECT_EQ(shop.c()->after_row, 7);
    EXPECT_EQ(shop.c()->request_skip, 1);
}

TEST(Needlework, TheClerkCallsOutOnEnteringWithTheFirstOrTheSecondCallOut) {
    for (bool called_before : {false, true}) {
        Shop shop(false, called_before ? kNeedleworkCalledOut : 0);
        ASSERT_NE(shop.clerk, nullptr);
        EXPECT_EQ(shop.c()->think_row, called_before ? 9 : 8);
        EXPECT_EQ(shop.clerk->collision.weight, 60);
        needlework_call_out_start(shop.clerk, shop.play());
        EXPECT_EQ(shop.rig.talk_message, called_before ? 12242 : 12241);
        EXPECT_EQ(shop.c()->talk_state, 65);
        EXPECT_EQ(shop.c()->after_row, 1);
        EXPECT_EQ(common_data.rt.needlework_flags & kNeedleworkCalledOut, kNeedleworkCalledOut);
    }
    common_data.rt.needlework_flags = 0;
    EXPECT_FALSE(needlework_flag_test_set(kNeedleworkIntroduced));
    EXPECT_TRUE(needlework_flag_test_set(kNeedleworkIntroduced));
}

// Villager n of town slot s wearing mannequin m's design: clothing 0xFE20 and the design index
// for the first group, the second design byte for the second.
void shows(VillagerTown& town, int slot, int n, int mannequin, uint8_t second_byte = 0) {
    uint8_t* r = town.put(slot, n);
    if (mannequin < 4) {
        const uint16_t cloth = 0xFE20;
        std::memcpy(r + kVrClothing, &cloth, 2);
        r[kVrClothingStyle] = static_cast<uint8_t>(mannequin);
    } else {
        r[kVrAccessory] = second_byte;
    }
}

TEST(Needlework, AMannequinLeadsOnlyWithStrictlyMoreVillagersShowingItsDesign) {
    Shop shop;
    ScriptedRandom random;
    VillagerTown& town = shop.rig.world.town;
    shows(town, 0, 1, 1);
    shows(town, 1, 2, 1);
    shows(town, 2, 3, 3);
    shows(town, 3, 4, 3);
    shows(town, 4, 5, 2);
    // A tie of 1 and 3: the random start keeps the lead unless another has strictly more.
    random.queue({0.8f}); // start at mannequin 3
    NeedleworkPopularity p = needlework_popularity(0);
    EXPECT_EQ(p.leader, 3);
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.message, 12250);
    random.queue({0.0f}); // start at 0 (none): 1 takes the lead, 3 only ties
    p = needlework_popularity(0);
    EXPECT_EQ(p.leader, 1);
    random.queue({0.6f}); // start at 2 (one villager)
    p = needlework_popularity(0);
    EXPECT_EQ(p.leader, 1);
    // The second group counts both forms of the second design byte: 0x21 and 0x25 are mannequin 5.
    shows(town, 5, 6, 5, 0x21);
    shows(town, 6, 7, 5, 0x25);
    shows(town, 7, 8, 6, 0x26);
    random.queue({0.0f});
    p = needlework_popularity(1);
    EXPECT_EQ(p.leader, 5);
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.message, 12254);
    const struct {
        int villagers;
        int32_t first, second;
    } counts[] = {{0, 12252, 12256}, {1, 12251, 12255}, {4, 12250, 12254}, {5, 12249, 12253}};
    for (const auto& c : counts) {
        for (int s = 0; s < 15; s++) npc_record_clear(npc_town_record(s));
        for (int s = 0; s < c.villagers; s++) {
            shows(town, s, 10 + s, 0);
            npc_town_record(s)[kVrAccessory] = 0x24; // and mannequin 4's in the second group
        }
        random.queue({0.0f});
        EXPECT_EQ(needlework_popularity(0).message, c.first) << c.villagers;
        random.queue({0.0f});
        EXPECT_EQ(needlework_popularity(1).message, c.second) << c.villagers;
    }
}

// The shop visit record of the current player.
void visit(uint16_t year, uint8_t month, uint8_t day, uint8_t days) {
    uint8_t* r = common_data.rt.player_record;
    std::memcpy(r + kPrShopVisit, &year, 2);
    r[kPrShopVisit + 2] = month;
    r[kPrShopVisit + 3] = day;
    r[kPrShopVisit + 4] = days;
}
uint8_t visit_days() { return common_data.rt.player_record[kPrShopVisit + 4]; }

TEST(Needlework, TheSeamstressTopicsFollowTheVisitDays) {
    Shop shop;
    ScriptedRandom random;
    // Today is 2026-06-03.
    const struct {
        bool visitor;
        uint8_t day, days;
        float draw; // used by the random topics only
        bool random;
        int32_t topic;
    } rows[] = {
        {true, 2, 9, 0.5f, true, 2},    // a visitor: 0-4 whatever the days
        {false, 2, 2, 0.9f, true, 4},   // 3 days: 0-4
        {false, 2, 3, 0, false, 5},     // 4 days, first talk of the day
        {false, 2, 4, 0, false, 9},     // 5 days
        {false, 2, 6, 0, false, 17},    // 7 days
        {false, 3, 4, 0.0f, true, 6},   // 4 days, later the same day: 6 + 0-2
        {false, 3, 5, 0.4f, true, 11},  // 5 days later that day: 10 + 1
        {false, 3, 7, 0.9f, true, 20},  // 7 days: 18 + 2
        {false, 2, 7, 0.0f, true, 21},  // 8 days
        {false, 3, 10, 0.5f, true, 22}, // 10 days
    };
    for (const auto& r : rows) {
        common_data.rt.player_no = r.visitor ? 4 : 0;
        visit(2026, 6, r.day, r.days);
        if (r.random) random.queue({r.draw});
        needlework_choose_topic();
        EXPECT_EQ(needlework_topic().topic, r.topic) << r.visitor << " " << int(r.day) << " " << int(r.days);
        EXPECT_EQ(needlework_topic().part, 0);
    }
    common_data.rt.player_no = 0;
    // Topic 2's three parts over three talks, then nothing more; topic 7 has two.
    needlework_topic() = {2, 0};
    const int32_t parts[] = {12308, 12338, 12339, 0};
    const bool more[] = {true, true, false, false};
    for (int i = 0; i < 4; i++) {
        needlework_topic().part = static_cast<uint8_t>(i);
        EXPECT_EQ(needlework_topic_part(), parts[i]) << i;
        EXPECT_EQ(needlework_topic_has_more(), more[i]) << i;
    }
    needlework_topic() = {7, 1};
    EXPECT_EQ(needlework_topic_part(), 12342);
    EXPECT_FALSE(needlework_topic_has_more());
}

TEST(Needlework, TheVisitRecordCountsOnceADayUpToTenAndNotForVisitors) {
    Shop shop;
    visit(2026, 6, 2, 3);
    needlework_count_visit();
    EXPECT_EQ(visit_days(), 4);
    needlework_count_visit();
    EXPECT_EQ(visit_days(), 4);
    set_game_now(rtc_at(2026, 6, 4, 9, 0, 0));
    needlework_count_visit();
    EXPECT_EQ(visit_days(), 5);
    visit(2026, 6, 2, 10);
    needlework_count_visit();
    EXPECT_EQ(visit_days(), 10);
    visit(2026, 6, 2, 3);
    common_data.rt.player_no = 4;
    needlework_count_visit();
    EXPECT_EQ(visit_days(), 3);
}

// The talk states that turn the camera on two actors ask the pair view: the partner (or the
// player) and the speaker, framed by how far apart their eyes stand on x.
TEST(Needlework, TheTalkCameraFramesTheSpeakerWithItsPartnerOrThePlayer) {
    struct Case {
        int32_t state;
        bool player_partner;
        float speaker_eye_x, partner_eye_x;
        int16_t pitch_offset, yaw;
    };
    const Case cases[] = {
        {5, false, 200.0f, 100.0f, 1000, -32101}, // d = 100: trunc(666.67 - 32768)
        {5, false, 5000.0f, 0.0f, 1000, -32768},  // d = 5000: above 0, so 0x8000
        {8, true, 200.0f, 190.0f, 2500, -32701},  // d = 10: within 40, trunc(66.67 - 32768)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Shop shop(true);
        Actor* partner = c.player_partner ? &shop.rig.player()->actor : shop.seamstress;
        shop.clerk->eye.pos.x = c.speaker_eye_x;
        partner->eye.pos.x = c.partner_eye_x;
        shop.play()->camera.request_priority = 0;
        shop.state(c.state);
        demo_board_set(4, 9, 1);
        shop.step();
        const Camera& camera = shop.play()->camera;
        EXPECT_EQ(camera.requested_mode, 9);
        EXPECT_EQ(camera.request_priority, 5);
        EXPECT_EQ(camera.request.pair.a, shop.clerk);
        EXPECT_EQ(camera.request.pair.b, partner);
        EXPECT_EQ(camera.request.pair.ratio, 0.5f);
        EXPECT_EQ(camera.request.pair.pitch_offset, c.pitch_offset);
        EXPECT_EQ(camera.request.pair.yaw, c.yaw);
        EXPECT_EQ(camera.request.pair.distance_add, 50.0f);
    }
}

TEST(Needlework, TheSeamstressTellsTheTopicsPartsAndStopsHerMachineForATalk) {
    Shop shop(true);
    ASSERT_NE(shop.seamstress, nullptr);
    NeedleworkClerk* s = needlework_of(shop.seamstress);
    EXPECT_EQ(s->think_row, 3);
    EXPECT_EQ(shop.seamstress->world.pos.x, 87.0f);
    ScriptedRandom random;
    visit(2026, 6, 2, 3); // a fourth day: topic 5 (one part)
    needlework_player_start(shop.seamstress, shop.play());
    EXPECT_EQ(shop.rig.talk_message, 12311);
    EXPECT_EQ(s->talk_state, 11);
    needlework_set_row(shop.seamstress, shop.play(), 3);
    visit(2026, 6, 2, 4); // a fifth day: topic 9 (three parts)
    needlework_player_start(shop.seamstress, shop.play());
    EXPECT_EQ(shop.rig.talk_message, 12315);
    EXPECT_EQ(s->talk_state, 9);
    shop.rig.fakes.log.clear();
    s->npc.fixed_play_speed = 2.0f;
    needlework_talk_start_proc(shop.seamstress, shop.play());
    EXPECT_TRUE(shop.rig.fakes.log.has("machine_off"));
    EXPECT_TRUE(shop.rig.fakes.log.has("feed_off"));
    EXPECT_EQ(s->sewing_restart, 1);
    EXPECT_EQ(s->npc.fixed_play_speed, 0.5f);
    EXPECT_EQ(visit_days(), 5);
    EXPECT_EQ(needlework_of(shop.clerk)->talk_counter, 1);
    // The part told: both counters rise, the next part is due and the seamstress will call again.
    needlework_set_talk_state(s, 10);
    shop.window_state(kMsgSuspended);
    needlework_talk_state_step(shop.seamstress, shop.play());
    EXPECT_EQ(s->talk_state, 65);
    EXPECT_EQ(needlework_topic().part, 1);
    EXPECT_EQ(s->after_row, 4);
    EXPECT_EQ(needlework_of(shop.clerk)->talk_counter, 2);
}

TEST(Needlework, TheClothFeedRestartsWhenTheSewingPassesTheMark) {
    Shop shop(true);
    ASSERT_NE(shop.seamstress, nullptr);
    NeedleworkClerk* s = needlework_of(shop.seamstress);
    PlayState* p = shop.play();
    needlework_set_row(shop.seamstress, p, 3);
    s->npc.animation = 122;
    FrameControl& f = s->npc.anime[0].frame;
    // Without a pending restart the mark follows the frame.
    s->sewing_restart = 0;
    f.previous = 11.0f;
    f.current = 12.0f;
    s->row_step(shop.seamstress, p);
    EXPECT_EQ(s->sewing_mark, 12.0f);
    const struct {
        float previous, current, mark;
        bool restarts;
    } rows[] = {{8, 9, 10, false}, {9.5f, 10.2f, 10, true}, {9, 10, 10, true}, {30, 2, 35, true}, {30, 31, 35, false}};
    for (const auto& r : rows) {
        shop.rig.fakes.log.clear();
        s->sewing_restart = 1;
        s->sewing_mark = r.mark;
        s->npc.fixed_play_speed = 2.0f;
        s->npc.has_fixed_play_speed = 1;
        f.previous = r.previous;
        f.current = r.current;
        s->row_step(shop.seamstress, p);
        EXPECT_EQ(s->sewing_restart, r.restarts ? 0 : 1) << r.previous << "->" << r.current;
        EXPECT_EQ(shop.rig.fakes.log.has("feed_on"), r.restarts) << r.previous << "->" << r.current;
        EXPECT_EQ(s->sewing_mark, r.mark);
        // Past the mark the speed factor is 0.5 again; before it she still sews at double speed.
        EXPECT_EQ(s->npc.has_fixed_play_speed, r.restarts ? 0 : 1) << r.previous << "->" << r.current;
        EXPECT_EQ(s->npc.fixed_play_speed, r.restarts ? 0.5f : 2.0f) << r.previous << "->" << r.current;
    }
    // Sitting down again with the restart pending sews at double speed.
    s->sewing_restart = 1;
    needlework_set_row(shop.seamstress, p, 3);
    EXPECT_EQ(s->npc.fixed_play_speed, 2.0f);
    EXPECT_EQ(s->npc.has_fixed_play_speed, 1);
}

// The seamstress's whole round through her own frames: sewing at the speed factor 0.5, stopped by
// a talk (the frame at that moment becomes the mark), back from the step behind her machine to sit
// and sew at 2.0 until the frame passes the mark, then the cloth feed restarts and she sews at 0.5
// again for good.
TEST(Needlework, AfterATalkTheSeamstressSewsFastOnlyUntilTheFramePassesTheMark) {
    Shop shop(true);
    ASSERT_NE(shop.seamstress, nullptr);
    NeedleworkClerk* s = needlework_of(shop.seamstress);
    npc_actor* npc = &s->npc;
    const FrameControl& f = npc->anime[0].frame;
    const auto advance = [&f] {
        return f.current >= f.previous ? f.current - f.previous : f.current - f.previous + (f.end - f.start);
    };
    shop.rig.world.frames(12);
    ASSERT_EQ(s->think_row, 3);
    ASSERT_EQ(npc->animation, 122);
    EXPECT_FLOAT_EQ(advance(), 0.5f);
    // A talk: the machine and the feed stop and the frame of this moment is kept as the mark.
    const float mark = f.current;
    ASSERT_EQ(npc->talk_start(shop.seamstress, shop.play()), 1);
    EXPECT_EQ(s->sewing_restart, 1);
    EXPECT_EQ(s->sewing_mark, mark);
    // The talk over: a step back from the machine, then she sits down to sew at double speed.
    ASSERT_EQ(npc->talk_end(shop.seamstress), 1);
    EXPECT_EQ(s->think_row, 2);
    for (int i = 0; i < 300 && s->think_row != 3; i++) shop.rig.world.frame();
    ASSERT_EQ(s->think_row, 3);
    EXPECT_EQ(npc->has_fixed_play_speed, 1);
    EXPECT_EQ(npc->fixed_play_speed, 2.0f);
    shop.rig.fakes.log.clear();
    int frames = 0;
    while (s->sewing_restart && frames < 200) {
        shop.rig.world.frame();
        frames++;
        if (s->sewing_restart) EXPECT_FALSE(shop.rig.fakes.log.has("feed_on")) << "frame " << frames;
        if (frames > 1 && s->sewing_restart) EXPECT_FLOAT_EQ(advance(), 2.0f) << "frame " << frames;
    }
    ASSERT_EQ(s->sewing_restart, 0);
    EXPECT_EQ(shop.rig.fakes.log.count("feed_on"), 1);
    // The frame that restarted the feed passed the mark.
    EXPECT_TRUE(f.previous < mark && mark <= f.current) << f.previous << " " << mark << " " << f.current;
    // From then on she sews at 0.5 a frame.
    EXPECT_EQ(npc->has_fixed_play_speed, 0);
    for (int i = 0; i < 120; i++) {
        shop.rig.world.frame();
        EXPECT_FLOAT_EQ(advance(), 0.5f) << "frame " << i;
    }
    EXPECT_EQ(shop.rig.fakes.log.count("feed_on"), 1);
}

TEST(Needlework, AVisitorIsNeverLedToTheDesignStorage) {
    Shop shop;
    for (bool visitor : {true, false}) {
        common_data.rt.player_no = visitor ? 4 : 0;
        shop.state(0);
        shop.answer(12244, 1);
        shop.step();
        EXPECT_EQ(shop.c()->talk_state, visitor ? 1 : 55) << visitor;
        EXPECT_EQ(demo_board_get(4, 9), 0);
    }
    common_data.rt.player_no = 0;
}

TEST(Needlework, EditingADesignIsChargedOnlyOnceItIsNamed) {
    Shop shop;
    ASSERT_NE(shop.clerk, nullptr);
    set_current_wallet(1000);
    submenu_manager& menu = shop.play()->submenu;
    shop.state(12);
    shop.answer(12262, 0);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 13);
    shop.answer(12264, 0);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 14);
    shop.window_state(kMsgSuspended);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 15);
    EXPECT_EQ(menu.requested_kind, 23);
    EXPECT_EQ(menu.arg_b, 0);
    shop.menu_closes(0xFFFF, 2);
    EXPECT_EQ(shop.c()->talk_state, 16);
    EXPECT_EQ(shop.c()->design_slot, 2);
    EXPECT_EQ(menu.requested_kind, 25);
    EXPECT_EQ(menu.arg_a, 2);
    shop.menu_closes(0xFFFF, 1); // the design was changed
    EXPECT_EQ(shop.c()->talk_state, 17);
    shop.window_state(kMsgWaiting);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 18);
    shop.answer(12266, 0);
    shop.step();
    shop.window_state(kMsgSuspended);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 20);
    EXPECT_EQ(menu.requested_kind, 4);
    EXPECT_EQ(menu.arg_a, 5);
    EXPECT_EQ(menu.data, shop.c()->design_name);
    EXPECT_EQ(current_wallet(), 1000); // nothing charged before the name
    std::memcpy(shop.c()->design_name, "Sunflower cloak ", 16);
    shop.menu_closes(0, 0);
    EXPECT_EQ(current_wallet(), 650);
    const uint8_t* name = player_current() + kPrDesigns + 2 * kDesignBytes;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name), 16), "Sunflower cloak ");
    EXPECT_EQ(shop.c()->talk_state, 1);
    EXPECT_EQ(mMsg_current_message_no(mMsg_get_window()), 12267);
    // Without 350 in the wallet: message 12263 and the shop menu, nothing charged.
    set_current_wallet(349);
    shop.state(12);
    shop.answer(12262, 0);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 1);
    EXPECT_EQ(current_wallet(), 349);
}

TEST(Needlework, EditingTheWornDesignDressesThePlayerAgain) {
    Shop shop;
    const uint16_t worn = 0x100 + 3;
    std::memcpy(player_current() + kPrClothing, &worn, 2);
    set_current_wallet(500);
    shop.c()->design_slot = 3;
    shop.rig.window_waits(12266); // the window is open through the name entry
    shop.state(20);
    shop.menu_closes(0, 0);
    EXPECT_EQ(shop.c()->talk_state, 49);
    shop.rig.fakes.log.clear();
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 50);
    EXPECT_TRUE(shop.rig.fakes.log.has("request_27(65056,259,0)"));
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 1);
    EXPECT_EQ(mMsg_current_message_no(mMsg_get_window()), 12267);
}

// The shop's own displays and sewing machine behind the clerk and the seamstress: a talk with the
// seamstress stops the machine and the cloth feed, and a design the player has the clerk put on
// clothes display 1 is on it (and in the tailor's design 1) after the displays' next move.
TEST(Needlework, TheClerksAndTheSeamstresssRequestsReachTheShopsOwnDisplaysAndMachine) {
    ShopFloorRig rig{true, 9};
    install_tailor_actors();
    PlayState* p = rig.world.play();
    auto* displays =
        m_actor_spawn(&p->actors, p, tailor_displays_profile.id, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    auto* machine = reinterpret_cast<SewingMachineActor*>(
        m_actor_spawn(&p->actors, p, sewing_machine_profile.id, 91, 0, 136, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1));
    ASSERT_NE(displays, nullptr);
    ASSERT_NE(machine, nullptr);
    ASSERT_NE(service_table_pointers().mannequin_service, nullptr);
    ASSERT_NE(service_table_pointers().sewing_service, nullptr);
    common_data.rt.player_no = 0;
    for (int i = 0; i < 8; i++) player_current()[kPrDesignOrder + i] = static_cast<uint8_t>(i);
    uint8_t* design = player_current() + kPrDesigns + 2 * kDesignBytes;
    std::memset(design, 0x5A, kDesignBytes);
    rig.msgs.install();
    Actor* seamstress = rig.spawn_character(kNeedleworkProfile, kNeedleworkSeamstress, 60, 60);
    Actor* clerk = rig.spawn_character(kNeedleworkProfile, kNeedleworkClerk, 180, 260);
    ASSERT_NE(seamstress, nullptr);
    ASSERT_NE(clerk, nullptr);
    ASSERT_EQ(machine->machine.running, 1);
    machine->cloth.moving = 1;
    needlework_set_row(seamstress, p, 3);
    needlework_talk_start_proc(seamstress, p);
    EXPECT_EQ(machine->machine.running, 0);
    EXPECT_EQ(machine->cloth.moving, 0);
    needlework_of(clerk)->mannequin = 1;
    needlework_set_talk_state(needlework_of(clerk), 28);
    submenu_manager& m = p->submenu;
    m.menu_open = 1;
    needlework_talk_state_step(clerk, p);
    m.menu_open = 0;
    m.handover_count = 1;
    m.handover_list[0] = {0xFFFF, 2, 0};
    needlework_talk_state_step(clerk, p);
    EXPECT_NE(std::memcmp(common_data.save.designs[1], design, kDesignBytes), 0);
    rig.world.frame();
    EXPECT_EQ(std::memcmp(common_data.save.designs[1], design, kDesignBytes), 0);
}

TEST(Needlework, SwappingAMannequinsDesignUndressesTheVillagersShowingIt) {
    Shop shop;
    VillagerTown& town = shop.rig.world.town;
    shows(town, 0, 1, 1);
    shows(town, 1, 2, 2);
    shows(town, 2, 3, 5, 0x21);
    shows(town, 3, 4, 5, 0x25);
    shows(town, 4, 5, 6, 0x26);
    // Mannequin 1 swaps with the chosen slot: only its villager changes clothes.
    shop.c()->mannequin = 1;
    shop.state(24);
    shop.menu_closes(0xFFFF, 4);
    EXPECT_TRUE(shop.rig.fakes.log.has("mannequin_swap(0,1,4)"));
    uint16_t cloth = 0;
    std::memcpy(&cloth, npc_town_record(0) + kVrClothing, 2);
    EXPECT_NE(cloth, 0xFE20);
    EXPECT_EQ(npc_town_record(0)[kVrClothingStyle], 255);
    std::memcpy(&cloth, npc_town_record(1) + kVrClothing, 2);
    EXPECT_EQ(cloth, 0xFE20);
    EXPECT_EQ(shop.c()->talk_state, 65);
    // Mannequin 5 dressed with a copy: both byte forms go back to their default; 6 stays.
    shop.c()->mannequin = 5;
    shop.state(28);
    shop.menu_closes(0xFFFF, 0);
    EXPECT_TRUE(shop.rig.fakes.log.has("mannequin_dress(1,1)"));
    EXPECT_NE(npc_town_record(2)[kVrAccessory], 0x21);
    EXPECT_NE(npc_town_record(3)[kVrAccessory], 0x25);
    EXPECT_EQ(npc_town_record(4)[kVrAccessory], 0x26);
    // Taking mannequin 7's design into a slot the player wears: the player dresses again.
    std::memset(needlework_mannequin_design(7), 0x5A, kDesignBytes);
    const uint16_t worn = 0x100 + 6;
    std::memcpy(player_current() + kPrClothing, &worn, 2);
    shop.c()->mannequin = 7;
    shop.state(32);
    shop.menu_closes(0xFFFF, 6);
    EXPECT_EQ(player_current()[kPrDesigns + 6 * kDesignBytes + 100], 0x5A);
    EXPECT_EQ(shop.c()->talk_state, 47);
    // Nothing chosen: message 12277 and the end.
    shop.rig.window_waits(12280);
    shop.state(28);
    shop.menu_closes(0, 0);
    EXPECT_EQ(shop.c()->talk_state, 65);
    EXPECT_EQ(mMsg_current_message_no(mMsg_get_window()), 12277);
}

} // namespace

namespace {

// The link layer's calls as scripted answers (a call with none left answers "in progress"), with
// the lengths of the sends and of the booted programs logged.
struct ScriptedLink {
    static inline std::deque<int32_t> finds, scans, probes, sends, receives, reads, transfers;
    static inline std::vector<uint32_t> sent, booted;
    NeedleworkLinkCalls saved = needlework_link_calls();
    static int32_t pop(std::deque<int32_t>& q, int32_t idle) {
        if (q.empty()) return idle;
        const int32_t v = q.front();
        q.pop_front();
        return v;
    }
    ScriptedLink() {
        for (auto* q : {&finds, &scans, &probes, &sends, &receives, &reads, &transfers}) q->clear();
        sent.clear();
        booted.clear();
        needlework_link_calls() = {
            []() { return pop(finds, 9); },
            []() { return pop(scans, 2); },
            [](const uint8_t*, uint32_t length) {
                booted.push_back(length);
                return pop(probes, 9);
            },
            [](const uint8_t*, uint32_t length) {
                sent.push_back(length);
                return pop(sends, 9);
            },
            [](uint8_t* buffer, uint32_t length) {
                // What the hand-held sends: image byte 0 of every record 0x12.
                for (uint32_t i = 0; i < length; i += kDesignBytes) buffer[i + 32] = 0x12;
                return pop(receives, 9);
            },
            [](uint8_t*, uint32_t, int32_t) { return pop(reads, 9); },
            [](const uint8_t*, uint32_t) { return pop(transfers, 3); },
        };
    }
    ~ScriptedLink() { needlework_link_calls() = saved; }
};

int32_t next_message() { return mMsg_get_window()->next_message; }

TEST(NeedleworkLink, SixFailedFindsEndWith12296AndFiveThenASuccessGoOnSilently) {
    Shop shop;
    ScriptedLink link;
    mMsg_get_window()->next_message = -1;
    shop.state(35);
    ScriptedLink::finds = {2, 2, 2, 2, 2, 2};
    for (int i = 0; i < 5; i++) shop.step();
    EXPECT_EQ(shop.c()->talk_state, 35);
    EXPECT_EQ(shop.c()->link_retries, 5);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 1);
    EXPECT_EQ(next_message(), 12296);
    mMsg_get_window()->next_message = -1;
    shop.state(35);
    ScriptedLink::finds = {2, 2, 2, 2, 2, 1};
    for (int i = 0; i < 6; i++) shop.step();
    EXPECT_EQ(shop.c()->talk_state, 36);
    EXPECT_EQ(shop.c()->link_retries, 0); // cleared with the state
    EXPECT_EQ(next_message(), -1);
    EXPECT_EQ(shop.c()->link_started, 0);
}

TEST(NeedleworkLink, DesignsGoWithoutTheLoaderToAHandHeldThatRunsTheClient) {
    Shop shop;
    ScriptedLink link;
    uint8_t* designs = player_current() + kPrDesigns;
    for (int d = 0; d < 8; d++) designs[d * kDesignBytes + 32] = static_cast<uint8_t>(0x10 * d + 1);
    // Already running: 12285 asks again; answer 0 sends the designs alone.
    shop.state(36);
    ScriptedLink::scans = {1};
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 61);
    EXPECT_EQ(next_message(), 12285);
    shop.answer(12285, 0);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 62);
    shop.answer(12285, 0);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 63);
    // Display slot i holds design i; each image goes in the hand-held's pixel order.
    for (int i = 0; i < 8; i++) EXPECT_EQ(needlework_exchange()[i].image[0], 0x10 + i) << i;
    ScriptedLink::finds = {1};
    ScriptedLink::sends = {1};
    shop.step();
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 1);
    EXPECT_EQ(next_message(), 12299);
    EXPECT_EQ(ScriptedLink::sent, (std::vector<uint32_t>{kNeedleworkExchangeBytes}));
    // Answer 1 goes back to the shop menu.
    shop.state(61);
    shop.answer(12285, 1);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 1);
    // Without the client: the loader boots it, the client follows, then the designs.
    ScriptedLink::sent.clear();
    shop.state(36);
    ScriptedLink::scans = {0};
    ScriptedLink::probes = {1};
    ScriptedLink::sends = {1, 1};
    for (int i = 0; i < 4; i++) shop.step();
    EXPECT_EQ(shop.c()->talk_state, 1);
    EXPECT_EQ(next_message(), 12299);
    EXPECT_EQ(ScriptedLink::sent, (std::vector<uint32_t>{kNeedleworkClientBytes, kNeedleworkExchangeBytes}));
    EXPECT_EQ(ScriptedLink::booted, std::vector<uint32_t>{36128}); // the whole loader
    // A failed boot ends with 12298.
    shop.state(37);
    ScriptedLink::probes = {0};
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 1);
    EXPECT_EQ(next_message(), 12298);
}

TEST(NeedleworkLink, ReceivedDesignsComeBackInTheGamesPixelOrderForTheDesignWindow) {
    Shop shop;
    ScriptedLink link;
    shop.state(40);
    shop.answer(12300, 0);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 41);
    ScriptedLink::finds = {1};
    ScriptedLink::scans = {1};
    ScriptedLink::receives = {1};
    shop.step();
    shop.step();
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 58);
    for (int i = 0; i < 8; i++) EXPECT_EQ(needlework_exchange()[i].image[0], 0x21) << i;
    shop.window_state(kMsgSuspended);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 59);
    EXPECT_EQ(shop.play()->submenu.requested_kind, 23);
    EXPECT_EQ(shop.play()->submenu.arg_a, 3);
    EXPECT_EQ(shop.play()->submenu.data, static_cast<void*>(needlework_exchange()));
    // The window closes without touching the worn design: 12303 and the shop menu.
    shop.menu_closes(0, 0);
    EXPECT_EQ(shop.c()->talk_state, 1);
    EXPECT_EQ(next_message(), 12303);
    // No client on the hand-held: 12301; a failed scan: 12302.
    const struct { int32_t scan, message; } rows[] = {{0, 12301}, {-1, 12302}};
    for (const auto& r : rows) {
        shop.state(42);
        ScriptedLink::scans = {r.scan};
        shop.step();
        EXPECT_EQ(shop.c()->talk_state, 1);
        EXPECT_EQ(next_message(), r.message);
    }
}

TEST(NeedleworkLink, ASingleReadAndATransferEndInState76WhichOffersAnother) {
    Shop shop;
    ScriptedLink link;
    shop.state(67);
    shop.answer(12289, 0);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 68);
    ScriptedLink::finds = {1};
    ScriptedLink::reads = {1};
    shop.step();
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 70);
    shop.window_state(kMsgSuspended);
    shop.step();
    EXPECT_EQ(shop.play()->submenu.arg_a, 4);
    shop.menu_closes(0, 0);
    EXPECT_EQ(shop.c()->talk_state, 72);
    EXPECT_EQ(next_message(), 12304);
    shop.window_state(kMsgWaiting);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 76);
    shop.answer(12304, 0);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 67);
    // A transfer: done leads to 76 with the link-started byte cleared for the next step.
    shop.state(75);
    ScriptedLink::transfers = {3, 0};
    shop.step();
    EXPECT_EQ(shop.c()->link_started, 1);
    shop.step();
    EXPECT_EQ(shop.c()->talk_state, 76);
    EXPECT_EQ(next_message(), 12304);
    EXPECT_EQ(shop.c()->link_started, 0);
    const struct {
        int32_t state, answer, next;
    } answers[] = {{76, 1, 2}, {76, 2, 65}, {2, 0, 34}, {2, 1, 40}, {2, 2, 67}, {2, 3, 73}, {2, 4, 1}, {2, 7, 65}};
    for (const auto& a : answers) {
        shop.state(a.state);
        shop.answer(12304, a.answer);
        shop.step();
        EXPECT_EQ(shop.c()->talk_state, a.next) << a.state << " " << a.answer;
    }
    // A failed read and a failed transfer: 12290, 12291.
    shop.state(69);
    ScriptedLink::reads = {0};
    shop.step();
    EXPECT_EQ(next_message(), 12290);
    shop.state(75);
    ScriptedLink::transfers = {2};
    shop.step();
    EXPECT_EQ(next_message(), 12291);
    EXPECT_EQ(shop.c()->talk_state, 1);
}

TEST(NeedleworkLink, OnThisPlatformEveryServiceEndsInItsFailureMessage) {
    Shop shop;
    const struct { int32_t start, message; } services[] = {{34, 12298}, {40, 12302}, {67, 12290}, {73, 12291}};
    for (const auto& s : services) {
        shop.state(s.start);
        shop.answer(12280, 0);
        for (int i = 0; i < 2000 && shop.c()->talk_state != 1; i++) shop.step();
        EXPECT_EQ(shop.c()->talk_state, 1) << s.start;
        EXPECT_EQ(next_message(), s.message) << s.start;
    }
}

TEST(NeedleworkLink, TheHandHeldProgramsAreReadUnswappedFromTheirOffsets) {
    std::vector<uint8_t> rel(3428688 + kNeedleworkLoaderBytes);
    for (size_t i = 0; i < rel.size(); i++) rel[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    g_rel_image = {rel.data(), static_cast<uint32_t>(rel.size()), PROGRAM_IMAGE_NONE};
    link_client_load_assets();
    g_rel_image = {nullptr, 0, PROGRAM_IMAGE_NONE};
    EXPECT_EQ(0, std::memcmp(needlework_client_program(), rel.data() + 3384464, kNeedleworkClientBytes));
    EXPECT_EQ(0, std::memcmp(needlework_loader(), rel.data() + 3428688, kNeedleworkLoaderBytes));
    // Without the image or the loose files the buffers stay as they were.
    link_client_load_assets();
    EXPECT_EQ(0, std::memcmp(needlework_client_program(), rel.data() + 3384464, kNeedleworkClientBytes));
    EXPECT_EQ(0, std::memcmp(needlework_loader(), rel.data() + 3428688, kNeedleworkLoaderBytes));
}

} // namespace

namespace {

// The shop with the real demo manager: the characters' talks are asked, started and ended as in
// play (the player always ready for them).
struct TalkingShop : Shop {
    RealDemoAndEvents real;
    EventNeighbourFakes player_side;
    explicit TalkingShop(bool with_seamstress = false) : Shop(with_seamstress) {
        demo_reset_real();
        game_current_state = &play()->state;
    }
    ~TalkingShop() {
        demo_reset_real();
        game_current_state = nullptr;
    }
    // One play frame: the demo manager, then the actors, with the pad's newly pressed buttons.
    void frame(uint16_t pressed = 0) {
        play()->state.pads[0].on.buttons = pressed;
        demo_move();
        demo_queue_clear();
        for (Actor* a : {clerk, seamstress})
            if (a != nullptr && (demo_is_running(8, a) || demo_is_running(7, a))) demo_set_player_ready();
        rig.world.frame();
        play()->state.pads[0].on.buttons = 0;
    }
    // Frames until `a` is in a conversation whose talk has started (at most 60).
    bool talking(Actor* a, uint16_t pressed = 0) {
        for (int i = 0; i < 60; i++) {
            frame(pressed);
            if (npc_of(a)->conversation_state == 2) return true;
        }
        return false;
    }
    // Frames until no talk of `a` runs and its conversation has ended (at most 60).
    bool talk_over(Actor* a) {
        for (int i = 0; i < 60; i++) {
            frame();
            if (npc_of(a)->conversation_state == 0 && !demo_is_running(8, a) && !demo_is_running(7, a)) return true;
        }
        return false;
    }
};

// Every talk of the clerk is held: after the greeting on entering, the call-out at the exit opens
// its talk as well (the talk kind the greeting's end cleared does not stop the next one).
TEST(NeedleworkTalks, AfterTheGreetingTheClerksCallOutAtTheExitIsHeld) {
    TalkingShop shop;
    shop.rig.place_player(180, 300);
    ASSERT_TRUE(shop.talking(shop.clerk));
    EXPECT_EQ(shop.rig.talk_message, 12241);
    ASSERT_TRUE(shop.talk_over(shop.clerk));
    EXPECT_EQ(shop.c()->think_row, 1);
    shop.rig.player()->front_item = 0x4081;
    ASSERT_TRUE(shop.talking(shop.clerk)) << "conversation " << int(npc_of(shop.clerk)->conversation_state);
    EXPECT_EQ(shop.c()->think_row, 10);
    EXPECT_EQ(shop.rig.talk_message, 12243);
    EXPECT_EQ(shop.c()->talk_state, 45);
    EXPECT_TRUE(demo_is_talker_ready());
    shop.rig.player()->front_item = 0;
}

// The seamstress answers the player at her machine: her talk starts (the machine stops) and she
// keeps sitting as she is unless the player has been to the shop on five days or more; then she
// turns to the player.
TEST(NeedleworkTalks, TheSeamstressTalksAtHerMachineAndTurnsOnlyToARegular) {
    for (uint8_t days : {0, 6}) {
        SCOPED_TRACE(int(days));
        TalkingShop shop(true);
        shop.rig.place_player(180, 300);
        ASSERT_TRUE(shop.talking(shop.clerk));
        ASSERT_TRUE(shop.talk_over(shop.clerk));
        visit(2026, 6, 2, days);
        Actor* s = shop.seamstress;
        npc_actor* npc = npc_of(s);
        const int16_t facing = s->shape_angle.y;
        // The player at her side, facing her, presses A.
        shop.rig.place_player(s->world.pos.x + 30.0f, s->world.pos.z);
        shop.rig.player()->actor.shape_angle.y = static_cast<int16_t>(0xC000);
        shop.rig.fakes.log.clear();
        ASSERT_TRUE(shop.talking(s, 0x8000)) << "conversation " << int(npc->conversation_state);
        EXPECT_TRUE(shop.rig.fakes.log.has("machine_off"));
        EXPECT_EQ(needlework_of(s)->sewing_restart, 1);
        // The way she turns for the talk: her own facing, or toward the player at her side.
        EXPECT_EQ(npc->target_facing, days == 0 ? facing : 0x4000);
    }
}

} // namespace
