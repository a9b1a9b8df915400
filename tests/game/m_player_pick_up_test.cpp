// Picking up and showing items frame by frame through the real move procedure: the B press
// before an item, the pick-up order, full pockets at home and outside, money into the wallet,
// the second shovel's fanfare, the show's 84 units; the action cues and the checks' tables.
#include "support/game/game_harness.h"
#include "actor/structure/ac_signboard.h"
#include "bg_item/bg_item_service.h"

#include "game/camera.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/module_entry_points.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_check.h"
#include "game/m_player_frame.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_tools.h"
#include "game/m_rumble.h"
#include "game/m_string.h"
#include "game/villager_record.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

std::vector<std::string>* calls = nullptr;
void note_pick_up(const std::string& s) { calls->push_back(s); }

constexpr uint16_t kGoods = 0x2100;
constexpr uint16_t kMoney = 0x2B05; // 300 bells: 5 x 100 - 200
constexpr uint16_t kSecondShovel = 0x223B;

class PlayerPickUp : public ::testing::Test {
protected:
    void SetUp() override {
        rig.start(fakes, anims, {340.0f, 0.0f, 310.0f});
        common_data.rt.place_kind = 0;
        play->camera.angles.y = 0x4000;
        // In unit (8, 7) facing +z: 20 units ahead lies the centre line of unit (8, 8).
        calls = &seen;
        demo_board_clear();
        PlayerNeighbours& n = player_neighbours;
        n.pocket_menu_request = [](PlayState*, uint16_t item, int16_t, const Vec3f*) {
            note_pick_up("pocket_menu(" + std::to_string(item) + ")");
        };
        n.field_drop_item_at_unit = [](uint16_t item, const Vec3f*) {
            note_pick_up("drop(" + std::to_string(item) + ")");
        };
        n.furniture_pick_up_target = [](PlayState*) { note_pick_up("furniture_taken"); };
        n.festival_set_state = [](int32_t s) { note_pick_up("festival_state(" + std::to_string(s) + ")"); };
    }
    void TearDown() override {
        calls = nullptr;
        demo_board_clear();
        random_set_source(nullptr);
    }
    void frame() { m_player_move(&p->actor, play); }
    void press_b() { play->state.pads[0].on.buttons = 0x4000; }
    void release() { play->state.pads[0].on.buttons = 0; }
    void start_standing() {
        m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
        frame();
        ASSERT_EQ(p->action, 7);
    }
    // From standing, B pressed for a frame asks for the pick-up (30), which runs in the next frame
    // and takes the item of unit (8, 8).
    void pick_up_with_b() {
        start_standing();
        press_b();
        frame();
        release();
        ASSERT_EQ(p->requested_action, 30);
        frame();
        ASSERT_EQ(p->action, 30);
        EXPECT_EQ(unit_item(8, 8), 0);
    }
    uint8_t* record() { return common_data.rt.player_record; }
    uint16_t unit_item(int ux, int uz) {
        const uint16_t* at = field_item_ptr_at_unit(ux, uz);
        return at != nullptr ? *at : 0xFFFF;
    }
    void fill_pockets() {
        for (int s = 0; s < kPockets; ++s) player_pocket_set(record(), s, 0x2001, 0);
    }
    int32_t wallet() { return act_get<int32_t>(record(), kPrWallet); }
    void set_wallet(int32_t v) { act_put(record(), kPrWallet, v); }
    // Frames until the action changes away from `action` (limit: -1).
    int frames_in(int32_t action, int limit = 400) {
        for (int n = 1; n <= limit; ++n) {
            frame();
            if (p->action != action) return n;
        }
        return -1;
    }
    FakeNeighbours fakes;
    PlayerAnimationSet anims{{0, 33}, {1, 17}, {7, 17}, {77, 17}, {81, 17}, {116, 17}, {127, 20}, {128, 30}};
    PlayerFieldRig rig;
    std::unique_ptr<CollisionField>& field = rig.field;
    std::unique_ptr<PlayerShell>& shell = rig.shell;
    PlayerActor*& p = rig.p;
    PlayState*& play = rig.play;
    std::vector<std::string> seen;
};

// ---- The B press before an item -----------------------------------------------------------------

TEST_F(PlayerPickUp, GoldenTraceOfPickingUpAnItemAhead) {
    start_standing();
    field->item(8, 8, kGoods);
    press_b();
    frame();
    release();
    // Frame 1: the stand's pick-up check asks for 30 at priority 8; nothing is taken yet.
    EXPECT_EQ(p->action, 7);
    EXPECT_EQ(p->requested_action, 30);
    EXPECT_EQ(p->request_priority, 8);
    EXPECT_EQ(player_pocket_item(record(), 0), 0);
    EXPECT_EQ(unit_item(8, 8), kGoods);
    // Frame 2: 30 starts; the item is in the first free slot and the unit is empty.
    frame();
    EXPECT_EQ(p->action, 30);
    EXPECT_EQ(player_pocket_item(record(), 0), kGoods);
    EXPECT_EQ(unit_item(8, 8), 0);
    // Animation 7 (17 frames) plays from 1.0 by 0.5 a frame: 17.0 after 32 steps (frame 33), the
    // step reports its end on frame 34, whose follow-up asks to stand; frame 35 stands.
    const int more = frames_in(30);
    EXPECT_EQ(2 + more, 35);
    EXPECT_EQ(p->action, 7);
}

// The pick-up actions keep the held tool's arm in its holding pose: the part animation is the
// tool's base animation (axe 2, shovel 83, net 29) over the action's own main animation, with
// the action's split kind; the full-pockets pose keeps the chooser's split only for its own 127.
TEST_F(PlayerPickUp, PickingUpKeepsTheHeldToolsArmPose) {
    const struct {
        int32_t kind, action, main, part, split;
    } cases[] = {
        {3, 30, 7, 2, 2}, {-1, 30, 7, 7, 2}, {53, 98, 116, 83, 2}, {-1, 98, 116, 116, 2}, {9, 33, 127, 29, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind * 1000 + c.action);
        shell->tool_kind = c.kind;
        start_standing();
        uint8_t d[40] = {};
        act_put(d, 0, int32_t{-1});
        act_put(d, 4, int16_t{0x2001});
        const int32_t size = c.action == 33 ? 14 : (c.action == 98 ? 24 : 36);
        if (c.action == 33) act_put(d, 12, int16_t{0x2001});
        ASSERT_EQ(act_request(play, c.action, 45, d, size), 1);
        frame();
        ASSERT_EQ(p->action, c.action);
        EXPECT_EQ(p->anime_main_index, c.main);
        EXPECT_EQ(p->anime_part_index, c.part);
        EXPECT_EQ(p->joint_split_kind, c.split);
        EXPECT_EQ(p->tool_kind_set, c.kind);
    }
}

// An item buried in the unit ahead (the unit's flag set) is not picked up by the B press: it is
// left for the shovel.
TEST_F(PlayerPickUp, ABuriedItemAheadIsNotPickedUp) {
    for (const bool buried : {true, false}) {
        SCOPED_TRACE(buried);
        start_standing();
        field->unit_flags();
        field->item(8, 8, kGoods);
        Vec3f centre{};
        ASSERT_TRUE(field_unit_to_pos(&centre, 8, 8));
        if (buried)
            field_unit_flag_set_at_pos(&centre);
        else
            field_unit_flag_clear_at_pos(&centre);
        ASSERT_EQ(field_unit_flag_test_at_pos(&centre), buried ? 1 : 0);
        press_b();
        frame();
        release();
        EXPECT_EQ(p->request_pending != 0 && p->requested_action == 30, !buried);
        frame();
        EXPECT_EQ(p->action, buried ? 7 : 30);
        EXPECT_EQ(unit_item(8, 8), buried ? kGoods : 0);
        for (int i = 0; i < 60 && p->action != 7; ++i) frame();
    }
}

// The reach is measured to where the item stands on its unit (the field-item service's anchor):
// 20 units ahead the centre of unit (8, 8) is 10 away, but an item standing 20 units to its side
// is out of the 15-unit reach.
TEST_F(PlayerPickUp, TheReachIsMeasuredToWhereTheItemStands) {
    field_item_service_table service{};
    service.item_anchor = [](Vec3f* out, const Vec3f* position) -> int32_t {
        *out = {position->x + 20.0f, position->y, position->z};
        return 1;
    };
    field_item_service_table* const saved = service_table_pointers().field_item_service;
    for (const bool anchored : {true, false}) {
        SCOPED_TRACE(anchored);
        service_table_pointers().field_item_service = anchored ? &service : nullptr;
        start_standing();
        field->item(8, 8, kGoods);
        press_b();
        frame();
        release();
        EXPECT_EQ(p->request_pending != 0 && p->requested_action == 30, !anchored);
        for (int i = 0; i < 60 && (p->request_pending || p->action != 7); ++i) frame();
        field->item(8, 8, 0);
    }
    service_table_pointers().field_item_service = saved;
}

TEST_F(PlayerPickUp, FurnitureAheadComesBeforeTheFestivalTableAndTheGround) {
    // Each row: furniture item faced, festival item, ground item -> action requested and item.
    struct Case {
        uint16_t facing;
        uint16_t festival;
        uint16_t ground;
        int32_t action;
        uint16_t item;
    } cases[] = {
        {kGoods, 9520, kMoney, 31, kGoods}, // goods on furniture first
        {0, 9520, kMoney, 31, 9520},        // then the festival table
        {0, 0, kMoney, 30, kMoney},         // then the ground
        {0, 0, 9, 98, 0},                   // codes 8-10 are pulled up
    };
    static uint16_t facing = 0, festival = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        start_standing();
        facing = c.facing;
        festival = c.festival;
        player_neighbours.furniture_present = []() -> int32_t { return 1; };
        player_neighbours.furniture_find_facing = [](PlayState*, int32_t) { return facing; };
        player_neighbours.festival_table_item = [](PlayState*, Vec3f* at) {
            *at = {1.0f, 2.0f, 3.0f};
            return festival;
        };
        field->item(8, 8, c.ground);
        press_b();
        frame();
        release();
        EXPECT_EQ(p->requested_action, c.action);
        EXPECT_EQ(p->request_priority, 8);
        if (c.action != 98) EXPECT_EQ(act_get<uint16_t>(p->request_data.bytes, 4), c.item);
        p->request_pending = 0;
        p->request_priority = 0;
    }
}

// ---- Full pockets -------------------------------------------------------------------------------

TEST_F(PlayerPickUp, FullPocketsAtHomeTellTheMessageAndOutsideGoOnTo33) {
    fill_pockets();
    field->item(8, 8, kGoods);
    // At home: no request, the pockets-full message is queued and the item stays.
    common_data.rt.place_kind = 1;
    start_standing();
    const int queued = fakes.log.count("demo_queue_request(9)");
    press_b();
    frame();
    release();
    EXPECT_NE(p->requested_action, 30);
    EXPECT_EQ(fakes.log.count("demo_queue_request(9)"), queued + 1);
    EXPECT_EQ(p->demo_talk_kind, 0);
    EXPECT_EQ(unit_item(8, 8), kGoods);
    // Outside: the pick-up runs, the unit is cleared, and 33 follows at priority 21 with the item.
    common_data.rt.place_kind = 0;
    ASSERT_NO_FATAL_FAILURE(pick_up_with_b());
    EXPECT_EQ(frames_in(30), 33);
    EXPECT_EQ(p->action, 33);
    EXPECT_EQ(act_get<uint16_t>(p->action_work, 12), kGoods);
}

TEST_F(PlayerPickUp, PocketsFullAnswersMakeRoomOrPutTheItemBack) {
    // Answer 0: the pocket menu is asked for with the item once the talk has ended, and nothing is
    // dropped; answer 1: stand, and the item goes back to its unit.
    for (int32_t answer : {0, 1}) {
        SCOPED_TRACE(answer);
        seen.clear();
        start_standing();
        const Vec3f unit = {340.0f, 0.0f, 340.0f};
        m_player_request_pick_up_full(play, &unit, kGoods, 45);
        frame();
        ASSERT_EQ(p->action, 33);
        act_put(p->action_work, 16, 1); // the message shows and waits for an answer
        act_put(p->action_work, 24, 1); // the talk has run
        choice_window* c = choice_get_window();
        ASSERT_NE(c, nullptr);
        choice_clear_answer(c);
        frame();
        EXPECT_EQ(act_get<int32_t>(p->action_work, 16), 1); // no answer yet: waits
        c->chosen_answer = answer;
        frame();
        frame();
        if (answer == 0) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), "pocket_menu(" + std::to_string(kGoods) + ")"), 1);
            m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
            frame();
            EXPECT_EQ(std::count(seen.begin(), seen.end(), "drop(" + std::to_string(kGoods) + ")"), 0);
        } else {
            EXPECT_EQ(p->requested_action, 7);
            EXPECT_EQ(p->request_priority, 34);
            frame();
            EXPECT_EQ(std::count(seen.begin(), seen.end(), "drop(" + std::to_string(kGoods) + ")"), 1);
        }
    }
}

// A sign picked up with full pockets and not exchanged goes back through the signboard, which puts
// it up again; when the signboard refuses (a villager stands within 20 of the unit), the sign is
// back on its unit at once, in the default design.
TEST_F(PlayerPickUp, ASignPutBackWhereTheSignboardRefusesIsBackOnItsUnit) {
    std::vector<uint8_t> arena(1u << 16);
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    m_actor_register_profile(kSignboardProfile, &signboard_profile);
    Actor* board =
        m_actor_spawn(&play->actors, play, kSignboardProfile, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, -1, 0, 0, 255, -1);
    ASSERT_NE(board, nullptr);
    auto* sign = reinterpret_cast<SignboardActor*>(board);
    const Vec3f unit = {340.0f, 0.0f, 340.0f};
    for (bool villager_beside : {false, true}) {
        SCOPED_TRACE(villager_beside);
        Actor villager{};
        villager.world.pos = {unit.x + 12.0f, 0.0f, unit.z + 12.0f};
        if (villager_beside) play->actors.lists[kPartVillagers].head = &villager;
        sign->action = kSignWait;
        for (SignboardSlot& slot : sign->slots) slot.state = kSignSlotFree;
        fill_pockets();
        field->item(8, 8, 0x0903);
        ASSERT_NO_FATAL_FAILURE(pick_up_with_b());
        EXPECT_EQ(sign->slots[0].state, kSignSlotDown) << "the sign is taken down";
        ASSERT_EQ(frames_in(30), 33);
        ASSERT_EQ(p->action, 33);
        act_put(p->action_work, 16, 1); // the message shows and waits for an answer
        act_put(p->action_work, 24, 1); // the talk has run
        choice_window* c = choice_get_window();
        ASSERT_NE(c, nullptr);
        c->chosen_answer = 1; // no exchange: the sign goes back
        frame();
        frame();
        frame();
        EXPECT_NE(p->action, 33);
        if (villager_beside) {
            EXPECT_EQ(sign->action, kSignWait);
            EXPECT_EQ(unit_item(8, 8), kSignboardDefault) << "the refused sign is lost";
        } else {
            EXPECT_EQ(sign->action, kSignPutUp);
            EXPECT_EQ(sign->touch.x, unit.x);
            EXPECT_EQ(sign->touch.z, unit.z);
        }
        play->actors.lists[kPartVillagers].head = nullptr;
    }
    m_actor_delete(&play->actors, board, play);
    m_actor_register_profile(kSignboardProfile, nullptr);
    game_arena_cleanup();
}

// ---- Money, fanfare ----------------------------------------------------------------------------

TEST_F(PlayerPickUp, MoneyGoesToTheWalletOnlyWhileItFitsUnder99999) {
    fakes.icon_kinds[kMoney] = 9;
    struct Case {
        int32_t before, after;
        uint16_t pocket;
    } cases[] = {{0, 300, 0}, {99699, 99999, 0}, {99700, 99700, kMoney}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        player_pocket_set(record(), 0, 0, 0);
        set_wallet(c.before);
        start_standing();
        const Vec3f point = {340.0f, 0.0f, 330.0f}, unit = {340.0f, 0.0f, 340.0f};
        field->item(8, 8, kMoney);
        ASSERT_EQ(m_player_request_pick_up(play, kMoney, &point, &unit, 0, 0), 1);
        frame();
        ASSERT_EQ(p->action, 30);
        EXPECT_EQ(wallet(), c.after);
        EXPECT_EQ(player_pocket_item(record(), 0), c.pocket);
        EXPECT_EQ(unit_item(8, 8), 0);
    }
}

TEST_F(PlayerPickUp, TheSecondShovelsFanfarePlaysOnce) {
    // The first time: 118 (kind 3, priority 34) follows the pick-up; its leave sets bit 3; the
    // second time the pick-up ends standing.
    for (int32_t round : {1, 2}) {
        SCOPED_TRACE(round);
        player_pocket_set(record(), 0, 0, 0);
        start_standing();
        const Vec3f point = {340.0f, 0.0f, 330.0f}, unit = {340.0f, 0.0f, 340.0f};
        ASSERT_EQ(m_player_request_pick_up(play, kSecondShovel, &point, &unit, 0, 0), 1);
        frame();
        frames_in(30);
        if (round == 1) {
            EXPECT_EQ(p->action, 118);
            EXPECT_EQ(act_get<int32_t>(p->action_work, 4), 3);
            EXPECT_EQ(record()[kPrFanfareFlags] & 8, 0);
            m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
            frame();
            EXPECT_EQ(record()[kPrFanfareFlags] & 8, 8);
        } else {
            EXPECT_EQ(p->action, 7);
        }
    }
}

TEST_F(PlayerPickUp, ShowingHoldsAtLeast84UnitsEvenWhenTheShownActorIsDone) {
    // The actor is done from the start: at frame factor 1 the follow-up asks to stand in the 84th
    // frame of 83 and the player stands in the 85th; at factor 2 in the 42nd and 43rd.
    for (double factor : {1.0, 2.0}) {
        SCOPED_TRACE(factor);
        start_standing();
        shell->set_frame_factor(factor);
        Actor shown{};
        ASSERT_EQ(m_player_request_show_item(play, 1, 0, nullptr, &shown, 45), 1);
        frame();
        ASSERT_EQ(p->action, 83);
        EXPECT_EQ(frames_in(83), factor == 1.0 ? 84 : 42);
        EXPECT_EQ(p->action, 7);
        shell->set_frame_factor(1.0);
    }
    // An actor that is not done keeps the player in 83 after the 84 units.
    start_standing();
    player_neighbours.shown_actor_done = [](Actor*, int32_t) -> int32_t { return 0; };
    Actor shown{};
    m_player_request_show_item(play, 1, 0, nullptr, &shown, 45);
    frame();
    EXPECT_EQ(frames_in(83, 200), -1);
    EXPECT_FLOAT_EQ(act_get<float>(p->action_work, 16), 84.0f);
}

// ---- Cues ----------------------------------------------------------------------------------------

class PlayerCues : public PlayerPickUp {
protected:
    // The main animation as the animation step leaves it: at `current`, moving by `speed`.
    void at_frame(int32_t action, int32_t animation, float current, float speed) {
        p->action = action;
        p->anime_main_index = animation;
        p->anime_main.frame.current = current;
        p->anime_main.frame.speed = speed;
        p->anime_main.frame.end = 30.0f;
        p->anime_main.frame.start = 1.0f;
        p->frame_count++;
    }
    int effects(int32_t type) { return fakes.log.count("effect_make(" + std::to_string(type) + ")"); }
};

TEST_F(PlayerCues, ACueFiresOnceOnThePassedFrameAndNeverWhileTheAnimationHolds) {
    // The get-up cue of 11: effect 54 at frame 17.
    struct Case {
        float before, current, speed;
        int fired;
    } cases[] = {
        {16.5f, 17.0f, 0.5f, 1}, // reaches 17
        {15.0f, 18.0f, 3.0f, 1}, // passes 17 in a large step
        {17.0f, 17.0f, 0.0f, 0}, // holds on 17
        {17.0f, 17.5f, 0.5f, 0}, // 17 was passed in an earlier frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        const int before = effects(54);
        at_frame(11, 25, c.current, c.speed);
        m_player_cue_step(p, play, c.before);
        m_player_cue_step(p, play, c.before); // a second call in the same frame adds nothing
        EXPECT_EQ(effects(54) - before, c.fired);
    }
}

TEST_F(PlayerCues, TheDashPuffGivesWayToTheGrassOneTimeInFour) {
    // Frame 1 of the dash: foot puff 31 at foot B, unless the draw is below 0.25 on a grass unit
    // (2108-2125), which makes effect 108 and the field's grass call instead.
    static int grass = 0;
    player_neighbours.field_grass = [](uint16_t, const Vec3f*) { ++grass; };
    struct Case {
        uint16_t item;
        float draw;
        int puffs, grass_effects;
    } cases[] = {{2108, 0.1f, 0, 1}, {2125, 0.2499f, 0, 1}, {2108, 0.25f, 1, 0}, {2126, 0.1f, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        grass = 0;
        ScriptedRandom random;
        random.queue({c.draw});
        field->item(8, 7, c.item);
        const int puffs = effects(31), grass_effects = effects(108);
        at_frame(10, 19, 1.0f, 0.5f);
        p->anime_main.frame.current = 1.0f;
        m_player_cue_step(p, play, 30.5f);
        EXPECT_EQ(effects(31) - puffs, c.puffs);
        EXPECT_EQ(effects(108) - grass_effects, c.grass_effects);
        EXPECT_EQ(grass, c.grass_effects);
    }
}

TEST_F(PlayerCues, TreeEffectKindsFollowThePlaceInTheRunAndTheStage) {
    // A code's place p in its run (0, 1, 2, then 3 for the rest) and its stage class k give the kind:
    // p - 1, p + 4, p + 8 or p + 13 for k = 0-3.
    struct Case {
        uint16_t code;
        int32_t place;
    } cases[] = {{2049, 0}, {2050, 1}, {2051, 2}, {2052, 3}, {2133, 0}, {2136, 3}, {2148, 0}, {2152, 3}};
    static constexpr int32_t kBase[4] = {-1, 4, 8, 13};
    for (const Case& c : cases) {
        const int32_t k = item_stage_class(c.code);
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 3);
        EXPECT_EQ(m_player_tree_effect_kind(c.code), kBase[k] + c.place) << c.code;
    }
    // 96 and 130: 12 at stage class 2, else 3.
    for (uint16_t code : {96, 130}) EXPECT_EQ(m_player_tree_effect_kind(code), item_stage_class(code) == 2 ? 12 : 3);
    // The other single codes count as "every other code" of no run.
    EXPECT_EQ(m_player_tree_effect_kind(94), kBase[item_stage_class(94) & 3] + 3);
    for (uint16_t code : {2052, 2152, 94, 105, 120, 122, 127, 130}) EXPECT_TRUE(m_player_is_tree_code(code)) << code;
    for (uint16_t code : {2053, 2061, 2153, 93, 98, 126, 131}) EXPECT_FALSE(m_player_is_tree_code(code)) << code;
}

TEST_F(PlayerCues, TheTreeEffectIsAskedAtTheUnitCentreOnlyInsideTheField) {
    static std::vector<std::string> requests;
    requests.clear();
    player_neighbours.tree_effect_registered = []() -> int32_t { return 1; };
    player_neighbours.tree_effect_request = [](PlayState*, int32_t mode, int32_t kind, const Vec3f* at) {
        requests.push_back(std::to_string(mode) + "," + std::to_string(kind) + "," + std::to_string(int(at->x)) + "," +
                           std::to_string(int(at->z)));
    };
    m_player_tree_effect(play, 2050, 3, 8, 7);
    m_player_tree_effect(play, 2050, 3, 40, 7); // outside the 2 x 2 blocks
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "3," + std::to_string(m_player_tree_effect_kind(2050)) + ",340,300");
}

TEST_F(PlayerCues, TheTalkHoldsWeighTheStandingPlayerHeavyAndActionsWithoutAColliderLeaveIt) {
    struct Case {
        int32_t action;
        float speed;
        uint8_t weight;
    } cases[] = {{65, 0.0f, 254}, {74, 0.0f, 254}, {65, 0.5f, 50}, {74, 2.0f, 50}, {27, 0.0f, 7}, {7, 0.0f, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        p->action = c.action;
        p->actor.speed = c.speed;
        p->actor.collision.weight = 7;
        m_player_collider_step(p, play);
        EXPECT_EQ(p->actor.collision.weight, c.weight);
    }
}

TEST_F(PlayerCues, TheFishingCameraResetOverridesAHigherPendingRequest) {
    // A pending request of priority 9 would refuse one of 5; the reset clears the priority first.
    play->camera.request_priority = 9;
    play->camera.request.close.value = 7;
    m_player_camera_fishing_reset(p, play);
    EXPECT_EQ(play->camera.request_priority, 5);
    EXPECT_EQ(play->camera.request.close.value, 0);
}

// The pull-up's frame-17 cue throws an item of codes 8-10 from the work point, turned 20024 from
// the facing, with effect 84, sound 351 and the tap rumble; nothing without the field's throw.
TEST_F(PlayerCues, ThePullUpThrowsItsItemOnceFrame17IsPassed) {
    static std::vector<std::string> throws;
    throws.clear();
    static int32_t offered = 1;
    player_neighbours.field_items_present = []() -> int32_t { return 1; };
    player_neighbours.field_throw_offered = []() { return offered; };
    player_neighbours.field_throw = [](uint16_t code, const Vec3f* at, int16_t angle) {
        throws.push_back(std::to_string(code) + "," + std::to_string(int(at->x)) + "," + std::to_string(int(at->z)) +
                         "," + std::to_string(angle));
    };
    struct Case {
        uint16_t code;
        int32_t offered;
        float before, current;
        bool thrown;
    } cases[] = {{8, 1, 16.5f, 17.0f, true},   {9, 1, 16.0f, 18.0f, true},  {10, 1, 16.5f, 17.0f, true},
                 {11, 1, 16.5f, 17.0f, false}, {9, 0, 16.5f, 17.0f, false}, {9, 1, 16.0f, 16.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        throws.clear();
        offered = c.offered;
        field->item(8, 8, c.code);
        p->actor.shape_angle.y = 0x1000;
        act_put(p->action_work, 0, Vec3f{340.0f, 0.0f, 340.0f});
        fakes.log.clear();
        rumble_clear();
        at_frame(98, 116, c.current, c.current - c.before);
        m_player_cue_step(p, play, c.before);
        ASSERT_EQ(throws.size(), c.thrown ? 1u : 0u);
        EXPECT_EQ(effects(84), c.thrown ? 1 : 0);
        EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(351,").size(), c.thrown ? 1u : 0u);
        EXPECT_EQ(rumble.count, c.thrown ? 1 : 0);
        if (!c.thrown) continue;
        EXPECT_EQ(throws[0], std::to_string(c.code) + ",340,340," + std::to_string(int16_t(0x1000 + 20024)));
        EXPECT_EQ(rumble.envelopes[0].phases[2].frames, 10); // the tap's release
    }
    rumble_clear();
}

// A struck villager counts the hit only when it remembers the current player and its flag 0x8000
// is clear; the answer is 1 for every actor of the villager list.
TEST_F(PlayerCues, AStruckVillagerCountsTheHitOnlyWhenItKnowsThePlayer) {
    static uint8_t memories[kVillagerMemories * kPlayerMemoryBytes];
    static uint32_t flags = 0;
    static int hits = 0;
    player_neighbours.npc_actor_memories = [](Actor*) -> const uint8_t* { return memories; };
    player_neighbours.npc_actor_flags = [](Actor*) { return flags; };
    player_neighbours.npc_actor_count_hit = [](Actor*) { ++hits; };
    uint8_t* me = common_data.rt.player_record;
    for (int i = 0; i < 20; ++i) me[i] = static_cast<uint8_t>('A' + i);
    struct Case {
        uint8_t part;
        uint16_t name;
        bool known;
        uint32_t flags;
        int32_t answer;
        int hits;
    } cases[] = {
        {kPartVillagers, 0xE005, true, 0, 1, 1},  {kPartVillagers, 0xEFFF, true, 0x7FFF, 1, 1},
        {kPartVillagers, 0xE005, false, 0, 1, 0}, {kPartVillagers, 0xE005, true, 0x8000, 1, 0},
        {kPartVillagers, 0xD005, true, 0, 1, 0},  {kPartVillagers, 0xF000, true, 0, 1, 0},
        {kPartObjects, 0xE005, true, 0, 0, 0},    {kPartPlayer, 0xE005, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.part) << "," << c.name);
        std::memset(memories, 0, sizeof memories);
        if (c.known) std::memcpy(memories + 3 * kPlayerMemoryBytes, me, 20);
        flags = c.flags;
        hits = 0;
        Actor a{};
        a.part = c.part;
        a.name_id = c.name;
        EXPECT_EQ(m_player_npc_hit(&a), c.answer);
        EXPECT_EQ(hits, c.hits);
    }
    EXPECT_EQ(m_player_npc_hit(nullptr), 0);
}

// The lying-down actions fade the shadow out over their first frames and the getting-up ones fade
// it back in before their end (30 here): shrink (a, b) gives 1 - (c - a - 1) / (b - a - 1), grow
// (a, b) 1 - (30 - c - b) / (a - 1) up to 1 in the last b frames.
TEST_F(PlayerCues, LyingDownAndGettingUpFadeTheShadow) {
    struct Case {
        int32_t action;
        float frame, scale;
        uint8_t shown;
    } cases[] = {
        {112, 14.5f, 0.5625f, 1},     // shrink (10, 19): 1 - 3.5 / 8
        {112, 19.0f, 0.0f, 0},        // at the last frame the shadow is off
        {26, 8.0f, 0.5f, 1},          // shrink (0, 15): 1 - 7 / 14
        {34, 15.5f, 0.0f, 0},         // past the last frame
        {29, 16.5f, 0.5f, 1},         // grow (12, 8): 1 - 5.5 / 11
        {36, 22.5f, 1.0f, 1},         // inside the last 8 frames
        {36, 9.0f, 0.0f, 1},          // before the ramp: off but shown again
        {117, 10.0f, 3.0f / 7.0f, 1}, // grow (8, 16): 1 - 4 / 7
        {95, 5.0f, 1.0f, 1},          // grow (12, 44): the hold covers all 30 frames
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " at " << c.frame);
        p->actor.shadow_size_scale = p->actor.shadow_alpha_scale = 0.25f;
        p->actor.shadow_on = c.shown ? 0 : 1;
        at_frame(c.action, 40, c.frame, 0.5f);
        m_player_cue_step(p, play, c.frame - 0.5f);
        EXPECT_NEAR(p->actor.shadow_size_scale, c.scale, 1e-5f);
        EXPECT_NEAR(p->actor.shadow_alpha_scale, c.scale, 1e-5f);
        if (c.scale == 0.0f || (c.action == 36 && c.frame == 9.0f)) EXPECT_EQ(p->actor.shadow_on, c.shown);
    }
}

// Sitting down (34) sounds the chair at frame 18: the opening sound of its furniture index (kept in
// the action's work) from the furniture sound table, 1056 when it has none.
TEST_F(PlayerCues, SittingDownSoundsTheChairAtFrame18) {
    player_neighbours.ftr_sound_of_kind = [](int32_t index, int32_t kind) -> int32_t {
        return index == 300 && kind == 0 ? 1057 : -1;
    };
    struct Case {
        int32_t chair;
        float frame;
        int32_t sound; // -1: none
    } cases[] = {{300, 18.0f, 1057}, {301, 18.0f, 1056}, {300, 17.5f, -1}, {300, 19.0f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chair << " at " << c.frame);
        fakes.log.clear();
        act_put(p->action_work, 0, c.chair);
        at_frame(34, 35, c.frame, 0.5f);
        m_player_cue_step(p, play, c.frame - 0.5f);
        const auto played = fakes.log.starting("Vx_SourceSeStart(");
        if (c.sound < 0) {
            EXPECT_TRUE(played.empty());
        } else {
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0].rfind("Vx_SourceSeStart(" + std::to_string(c.sound) + ",", 0), 0u) << played[0];
        }
    }
}

// The shovel's strike at frame 13 sounds and rumbles by what it hit and bounces the player back.
TEST_F(PlayerCues, TheShovelStrikeAnswersByWhatItHit) {
    constexpr int kLight = 4, kHard = 9, kNone = -1; // the rumbles' hold frames
    struct Case {
        int16_t actor_profile; // -1: no actor
        uint32_t ground;
        uint16_t item;
        int sound, hold;
    } cases[] = {
        {5, 0, 0, 1097, kLight},       {27, 0, 0, 0, kNone},         {-1, 9, 0x2100, 1025, kLight},
        {-1, 0, 2050, 1096, kHard},    {-1, 0, 0xF102, 1096, kHard}, {-1, 0, 0x2100, 1097, kLight},
        {-1, 0, 0x1005, 1097, kLight}, {-1, 0, 0, 1096, kHard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.actor_profile << "," << c.ground << "," << c.item);
        field->flat(8, 8, c.ground, 0);
        field->item(8, 8, c.item);
        Actor struck{};
        struck.profile_id = c.actor_profile;
        act_put(p->action_work, 0, Vec3f{340.0f, 0.0f, 340.0f});
        act_put(p->action_work, offsetof(PlayerDigWork, actor), c.actor_profile >= 0 ? &struck : nullptr);
        p->actor.shape_angle.y = 0x1000;
        p->actor.speed = 0.0f;
        fakes.log.clear();
        rumble_clear();
        at_frame(60, 80, 13.0f, 0.5f);
        m_player_cue_step(p, play, 12.5f);
        const auto played = fakes.log.starting("Vx_SourceSeStart(");
        if (c.sound == 0) {
            EXPECT_TRUE(played.empty());
            EXPECT_EQ(rumble.count, 0);
        } else {
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0].rfind("Vx_SourceSeStart(" + std::to_string(c.sound) + ",", 0), 0u) << played[0];
            ASSERT_EQ(rumble.count, 1);
            EXPECT_EQ(rumble.envelopes[0].phases[1].frames, c.hold);
        }
        EXPECT_FLOAT_EQ(p->actor.speed, 4.8f);
        EXPECT_EQ(p->actor.world.angle.y, int16_t(0x1000 - 0x8000));
    }
    rumble_clear();
}

// The hard swing's frame 15 marks what it struck: profile 9 with flag 8, profile 27 with bit 2 (and
// no sound or rumble), a villager through its hit count; a unit of 106-111 gets the field's hit.
TEST_F(PlayerCues, TheHardSwingMarksWhatItStruckAtFrame15) {
    static std::vector<std::string> marks;
    marks.clear();
    player_tool_neighbours.actor_hit_mark = [](Actor* a, int32_t bits) {
        marks.push_back(std::to_string(a->profile_id) + ":" + std::to_string(bits));
    };
    player_neighbours.npc_actor_count_hit = [](Actor* a) { marks.push_back("npc:" + std::to_string(a->name_id)); };
    player_neighbours.field_hit = [](uint16_t item, const Vec3f*, int16_t) {
        marks.push_back("field:" + std::to_string(item));
    };
    uint8_t* me = common_data.rt.player_record;
    for (int i = 0; i < 20; ++i) me[i] = static_cast<uint8_t>('A' + i);
    static uint8_t memories[kVillagerMemories * kPlayerMemoryBytes] = {};
    std::memcpy(memories, me, 20);
    player_neighbours.npc_actor_memories = [](Actor*) -> const uint8_t* { return memories; };
    struct Case {
        int16_t profile; // -1: no actor
        uint16_t item;
        std::string mark;
        int sound, hold;
    } cases[] = {
        {9, 0, "9:8", 1097, 4},          {27, 0, "27:2", 0, -1}, {200, 0, "npc:57349", 1097, 4},
        {-1, 107, "field:107", 1053, 9}, {-1, 112, "", 1053, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        marks.clear();
        Actor struck{};
        struck.profile_id = c.profile;
        struck.part = kPartVillagers;
        struck.name_id = 0xE005;
        PlayerAxeWork w{};
        w.point = {340.0f, 0.0f, 340.0f};
        w.item = c.item;
        w.target.actor = c.profile >= 0 ? &struck : nullptr;
        w.actor_mark = 1;
        std::memcpy(p->action_work, &w, sizeof w);
        fakes.log.clear();
        rumble_clear();
        at_frame(39, 60, 15.0f, 0.5f);
        m_player_cue_step(p, play, 14.5f);
        EXPECT_EQ(marks, c.mark.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.mark});
        const auto played = fakes.log.starting("Vx_SourceSeStart(");
        if (c.sound == 0) {
            EXPECT_TRUE(played.empty());
            EXPECT_EQ(rumble.count, 0);
            continue;
        }
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].rfind("Vx_SourceSeStart(" + std::to_string(c.sound) + ",", 0), 0u) << played[0];
        ASSERT_EQ(rumble.count, 1);
        EXPECT_EQ(rumble.envelopes[0].phases[1].frames, c.hold);
    }
    player_tool_neighbours = player_tool_neighbours_program_table();
    rumble_clear();
}

// The shovel's dust at frame 13, 37 ahead of the player: ground 7 after a tree (whose leaves shake,
// tree effect 3) or an item of 106-111 (the field's hit), none for goods, else the ground there.
TEST_F(PlayerCues, TheShovelDustTakesTheGroundOfWhatWasStruck) {
    static std::vector<std::string> seen;
    player_neighbours.effect_make = [](int32_t type, const Vec3f* at, int32_t, int16_t, PlayState*, int32_t,
                                       int32_t kind, int32_t value) {
        if (type == 83)
            seen.push_back("dust(" + std::to_string(kind) + "," + std::to_string(value) + "," +
                           std::to_string(int(at->x)) + "," + std::to_string(int(at->z)) + ")");
        return 0;
    };
    player_neighbours.field_hit = [](uint16_t item, const Vec3f*, int16_t) {
        seen.push_back("hit(" + std::to_string(item) + ")");
    };
    player_neighbours.tree_effect_registered = []() -> int32_t { return 1; };
    player_neighbours.tree_effect_request = [](PlayState*, int32_t mode, int32_t, const Vec3f*) {
        seen.push_back("tree(" + std::to_string(mode) + ")");
    };
    player_tool_neighbours.actor_hit_mark = [](Actor*, int32_t bits) {
        seen.push_back("mark(" + std::to_string(bits) + ")");
    };
    struct Case {
        uint16_t item;
        int16_t actor_profile;
        std::vector<std::string> expected;
    } cases[] = {
        {2050, -1, {"tree(3)", "dust(7,1,342,337)"}},
        {107, -1, {"hit(107)", "dust(7,1,342,337)"}},
        {0x2100, -1, {}},
        {0, -1, {"dust(5,1,342,337)"}},
        {0, 9, {"mark(4)", "dust(5,1,342,337)"}},
        {0, 27, {"mark(2)", "dust(5,1,342,337)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        seen.clear();
        field->flat(8, 8, 5, 0);
        field->item(8, 8, c.item);
        Actor struck{};
        struck.profile_id = c.actor_profile;
        p->actor.world.pos = {340.0f, 0.0f, 300.0f};
        p->actor.shape_angle.y = 0;
        act_put(p->action_work, 0, Vec3f{340.0f, 0.0f, 340.0f});
        act_put(p->action_work, 12, c.item);
        act_put(p->action_work, offsetof(PlayerDigWork, actor), c.actor_profile >= 0 ? &struck : nullptr);
        at_frame(60, 80, 13.0f, 0.5f);
        m_player_cue_step(p, play, 12.5f);
        EXPECT_EQ(seen, c.expected);
    }
    player_tool_neighbours = player_tool_neighbours_program_table();
}

// ---- Checks' tables --------------------------------------------------------------------------

TEST(PlayerChecks, CatchMessagesByCreatureNumber) {
    struct Case {
        int32_t n, net, fish;
    } cases[] = {{0, 2604, 4903},    {31, 2635, 4934},  {32, 12225, 12233},
                 {40, 12233, 12241}, {41, 12234, 6592}, {-1, 2604, 4903}};
    for (const Case& c : cases) {
        EXPECT_EQ(m_player_net_catch_message(c.n), c.net) << c.n;
        EXPECT_EQ(m_player_fish_catch_message(c.n), c.fish) << c.n;
    }
}

TEST(PlayerChecks, BedDirectionAndPitfallTables) {
    EXPECT_EQ(m_player_bed_anime(26, 0, 1), 40);
    EXPECT_EQ(m_player_bed_anime(26, 0xC000, 4), 40);
    EXPECT_EQ(m_player_bed_anime(26, 0, 2), 41);
    EXPECT_EQ(m_player_bed_anime(28, 0x8000, 1), 46);
    EXPECT_EQ(m_player_bed_anime(28, 0, 1), 47);
    EXPECT_EQ(m_player_bed_anime(29, 0x4000, 4), 48);
    EXPECT_EQ(m_player_bed_anime(29, 0x4000, 3), 49);
    const uint16_t first[] = {0, 16384, 49152, 32768, 0, 0};
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(m_player_direction_angle(i), first[i]) << i;
    const uint16_t second[] = {32768, 49152, 0, 16384, 0};
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(m_player_direction_angle_b(i), second[i]) << i;
    EXPECT_EQ(m_player_angle_direction(0), 4);
    EXPECT_EQ(m_player_angle_direction(-0x8000), 3);
    EXPECT_EQ(m_player_angle_direction(-0x4000), 2);
    EXPECT_EQ(m_player_angle_direction(0x4000), 1);
    EXPECT_EQ(m_player_angle_direction(100), 0);
    EXPECT_EQ(m_player_angle_direction_b(0x4000), 3);
    EXPECT_EQ(m_player_angle_direction_b(-0x4000), 1);
    EXPECT_EQ(m_player_angle_direction_b(-0x8000), 0);
    EXPECT_EQ(m_player_pitfall_anime(false, 11), 123);
    EXPECT_EQ(m_player_pitfall_anime(true, 50), 124);
    EXPECT_EQ(m_player_pitfall_anime(false, -1), 112);
    EXPECT_EQ(m_player_pitfall_anime(true, 51), 115);
}

TEST_F(PlayerPickUp, GlowTimerArmsOnTheFirstRequestAndWrapsAt79_68) {
    p->glow_request = 1;
    m_player_repeat_timer(p, play);
    EXPECT_EQ(p->glow_active, 1);
    EXPECT_FLOAT_EQ(p->glow_timer, 0.0f);
    // 79 more requested frames reach 79.0; the 80th would reach 80 >= 79.68 and wraps to 0.
    for (int i = 0; i < 79; ++i) {
        p->glow_request = 1;
        m_player_repeat_timer(p, play);
    }
    EXPECT_FLOAT_EQ(p->glow_timer, 79.0f);
    p->glow_request = 1;
    m_player_repeat_timer(p, play);
    EXPECT_FLOAT_EQ(p->glow_timer, 0.0f);
    m_player_repeat_timer(p, play); // a frame without the request
    EXPECT_EQ(p->glow_active, 0);
}

} // namespace

namespace {

// ---- A caught insect from the catch to standing ------------------------------------------------

class PlayerCatchEndToEnd : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    ScriptedMessages msgs{fakes};
    RealDemoAndEvents real;
    PlayerFieldRig rig;
    std::unique_ptr<CollisionField>& field = rig.field;
    std::unique_ptr<PlayerShell>& shell = rig.shell;
    PlayerAnimationSet anims{{0, 33}, {22, 24}, {30, 20}, {38, 16}, {68, 20}, {65, 30}, {66, 16}, {71, 12}, {64, 12}};
    PlayerActor*& p = rig.p;
    PlayState*& play = rig.play;
    Actor bug{};

    void SetUp() override {
        rig.start(fakes, anims, {220.0f, 0.0f, 100.0f});
        set_game_now(rtc_at(2026, 7, 20, 11, 0, 0, 1));
        shell->tool_kind = 9;
        p->tool_kind_set = 9;
        msgs.messages[2604 + 5] = "Caught a bug!" + msg_code(0);
        msgs.install();
        mMsg_play_init();
        demo_reset();
        demo_board_clear();
        PlayerActNeighbours& n = player_act_neighbours;
        n.insect_number = [](Actor*) { return 5; };
        n.insect_item = [](Actor*) -> uint16_t { return 0x2D05; };
        n.collection_completes = [](int32_t, int32_t) { return 0; };
    }
    void TearDown() override {
        player_act_neighbours = player_act_neighbours_program_table();
        demo_board_clear();
        game_current_state = nullptr;
    }
    // The net swung at the bug (insect 5): the catch (45) is asked for.
    void net_the_bug() {
        p->net_target = &bug;
        p->net_target_kind = 0;
        p->net_target_id = 5;
        ASSERT_EQ(m_player_request_action(play, 45, 45), p);
    }
    // One frame of the demo manager and the player; the player's action is noted when it changes.
    void step(std::vector<int32_t>& actions) {
        demo_move();
        demo_queue_clear();
        m_player_move(&p->actor, play);
        if (actions.empty() || actions.back() != p->action) actions.push_back(p->action);
    }
};

TEST_F(PlayerCatchEndToEnd, ACaughtInsectIsTalkedAboutPocketedAndThePlayerStands) {
    ASSERT_NO_FATAL_FAILURE(net_the_bug());
    std::vector<int32_t> actions;
    bool opened = false;
    int frames = 0;
    for (; frames < 2000; ++frames) {
        step(actions);
        message_window* w = msgs.window();
        opened = opened || !mMsg_state_is_closed(w);
        msgs.frame(play, mMsg_is_waiting(w) ? 0x8000 : 0);
        if (p->action == 7) break;
    }
    ASSERT_LT(frames, 2000);
    // The catch (45) talks through the window, the show (47) pockets the insect, the message
    // action (48) holds it up, and the player stands.
    const std::vector<int32_t> expected = {45, 47, 48, 7};
    EXPECT_EQ(actions, expected);
    EXPECT_TRUE(opened);
    EXPECT_EQ(last_message_no, 2609);
    EXPECT_EQ(player_pocket_item(common_data.rt.player_record, 0), 0x2D05);
}

// With full pockets the catch asks whether to make room (2637): "Yes" leads through the catch
// message (48) to the pocket menu opened to take the insect; "No" lets it go and the player
// watches it (83) before standing.
TEST_F(PlayerCatchEndToEnd, WithFullPocketsTheAnswerMakesRoomOrLetsTheInsectGo) {
    msgs.messages[2604 + 5] = "Caught a bug!" + msg_code(1);
    msgs.answers[1] = "Yes";
    msgs.answers[2] = "No";
    msgs.messages[2637] = "No room." + msg_code(22, {0, 1, 0, 2}) + msg_code(13) + msg_code(15, {0, 101}) +
                          msg_code(16, {0, 102}) + msg_code(1);
    msgs.messages[101] = "Room." + kMsgEnd;
    msgs.messages[102] = "Bye." + kMsgEnd;
    msgs.install();
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        uint8_t* record = common_data.rt.player_record;
        for (int32_t slot = 0; slot < kPockets; ++slot) player_pocket_set(record, slot, 0x2100, 0);
        play->submenu.requested_kind = 0;
        msgs.choices = {answer};
        ASSERT_NO_FATAL_FAILURE(net_the_bug());
        std::vector<int32_t> actions;
        int frames = 0;
        for (; frames < 2000; ++frames) {
            step(actions);
            msgs.frame(play, mMsg_is_waiting(msgs.window()) ? 0x8000 : 0);
            if (p->action == 7 || play->submenu.requested_kind == kSubmenuPocket) break;
        }
        ASSERT_LT(frames, 2000);
        if (answer == 0) {
            EXPECT_EQ(actions, (std::vector<int32_t>{45, 47, 48}));
            EXPECT_EQ(play->submenu.requested_kind, kSubmenuPocket);
            EXPECT_EQ(play->submenu.arg_a, 13);
            EXPECT_EQ(play->submenu.arg_b, 0x2D05);
        } else {
            EXPECT_EQ(actions, (std::vector<int32_t>{45, 47, 83, 7}));
        }
        EXPECT_EQ(last_message_no, answer == 0 ? 101 : 102);
        EXPECT_EQ(player_pocket_item(record, 0), 0x2100);
        m_player_request_action(play, 7, 45);
        m_player_move(&p->actor, play);
        mMsg_play_init();
        demo_reset();
    }
}

} // namespace

namespace {

// ---- Sun level -----------------------------------------------------------------------------------

class PlayerSun : public PlayerPickUp {
protected:
    void SetUp() override {
        PlayerPickUp::SetUp();
        set_game_now(rtc_at(2026, 8, 10, 12, 0, 0, 1));
        sun_counter = 0;
    }
    void TearDown() override {
        sun_counter = 0;
        PlayerPickUp::TearDown();
    }
    int8_t& level() { return reinterpret_cast<int8_t&>(record()[kPrSunLevel]); }
    int8_t& grace() { return reinterpret_cast<int8_t&>(record()[kPrSunGraceDays]); }
    void stored(int day, int month = 8) {
        act_put(record(), kPrSunDate, PackedDate{2026, uint8_t(month), uint8_t(day)});
    }
    PackedDate stored_date() { return act_get<PackedDate>(record(), kPrSunDate); }
};

TEST_F(PlayerSun, TheCounterReachesItsMarkOnlyOnTheFrameAfter54000) {
    sun_counter = 53999;
    m_player_sun_count(p);
    EXPECT_EQ(sun_counter, 54000);
    EXPECT_EQ(p->sun_reached, 0);
    m_player_sun_count(p); // the test comes before the addition
    EXPECT_EQ(p->sun_reached, 1);
    EXPECT_EQ(sun_counter, 54001);
    m_player_sun_count(p); // reached: no more counting
    EXPECT_EQ(sun_counter, 54001);
}

TEST_F(PlayerSun, NoCountingOutsideTheHoursTheSeasonWithAnUmbrellaOrWhileGraceOrFadeHolds) {
    struct Case {
        int month, day, hour;
        int8_t tool, level, grace;
        int32_t fade;
        uint16_t counted;
    } cases[] = {
        {8, 10, 12, -1, 0, 0, 0, 1}, // August noon counts
        {8, 10, 9, -1, 0, 0, 0, 0},  // before 10
        {8, 10, 17, -1, 0, 0, 0, 0}, // after 16
        {8, 10, 16, -1, 0, 0, 0, 1}, // 16 still counts
        {7, 15, 12, -1, 0, 0, 0, 0}, // before 16 July
        {7, 16, 12, -1, 0, 0, 0, 1}, // 16 July
        {9, 15, 12, -1, 0, 0, 0, 1}, // 15 September
        {9, 16, 12, -1, 0, 0, 0, 0}, // after it
        {8, 10, 12, 11, 0, 0, 0, 0}, // an umbrella
        {8, 10, 12, -1, 1, 2, 0, 0}, // raised with 2 grace days
        {8, 10, 12, -1, 1, 1, 0, 1}, // raised with 1 grace day
        {8, 10, 12, -1, 0, 0, 1, 0}, // a fade pending
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month * 10000 + c.day * 100 + c.hour);
        set_game_now(rtc_at(2026, c.month, c.day, c.hour, 0, 0, 1));
        sun_counter = 0;
        p->tool_kind_set = c.tool;
        level() = c.level;
        grace() = c.grace;
        stored(c.day, c.month);
        p->sun_fade_pending = c.fade;
        m_player_sun_count(p);
        EXPECT_EQ(sun_counter, c.counted);
    }
}

TEST_F(PlayerSun, DateGraceAndFadeOfARaisedLevel) {
    // A stored date after today becomes today.
    level() = 2;
    grace() = 2;
    stored(12);
    m_player_sun_fix_date();
    EXPECT_EQ(stored_date().day, 10);
    // One day later with two grace days: the date moves on a day and one grace day is used.
    stored(9);
    m_player_sun_grace();
    EXPECT_EQ(stored_date().day, 10);
    EXPECT_EQ(grace(), 1);
    // Three days later: the date moves on one day, two grace days go, not below 0.
    grace() = 2;
    stored(7);
    m_player_sun_grace();
    EXPECT_EQ(stored_date().day, 8);
    EXPECT_EQ(grace(), 0);
    // Fading: two days since the change against 0 grace days; none within the grace days.
    m_player_sun_fade_check(p);
    EXPECT_EQ(p->sun_fade_pending, 1);
    p->sun_fade_pending = 0;
    grace() = 2;
    m_player_sun_fade_check(p);
    EXPECT_EQ(p->sun_fade_pending, 0);
    // Level 0 has nothing to fade, however old the date.
    level() = 0;
    grace() = 0;
    stored(1, 1);
    m_player_sun_fade_check(p);
    EXPECT_EQ(p->sun_fade_pending, 0);
}

} // namespace
