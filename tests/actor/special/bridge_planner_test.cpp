// The bridge planner: the greeting by the hour, the repeat greeting within a visit (never for a
// visitor), the plan stored for tomorrow with his block, the planned day told afterwards, the five
// tips in turn from a random start (the river's end has its own), his giving himself up once a
// bridge is planned, the marker build turning his block's marker into the bridge next day, and the
// town map showing the built bridge's block with its bridged tile.
#include "actor/control/ac_event_handlers.h"
#include "actor/special/ac_bridge_planner.h"
#include "actor/structure/ac_bridge_a.h"
#include "actor/structure/structure_service.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_event_local.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_town_map_window.h"
#include "game/svc_messages.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace orv::game_test;

struct PlannerRig : ShopFloorRig {
    ScriptedRandom random;
    GameClock saved_clock = game_clock();
    Actor* a = nullptr;
    bridge_planner* p = nullptr;
    explicit PlannerRig(float first_tip_draw = 0.0f, float x = 300.0f, float z = 300.0f) {
        install_bridge_planner();
        message_services().event_slot_data = &event_slot_data_real;
        event_manager_words() = EventManagerWords{};
        event_bridge_plan() = EventBridgePlan{};
        common_data.rt.visitor_flags = 0;
        common_data.rt.player_no = 0;
        at(2003, 5, 10, 12);
        demo_board_clear();
        random.queue({first_tip_draw});
        a = spawn_character(kBridgePlannerProfile, kBridgePlannerId, x, z);
        p = a != nullptr ? bridge_planner_of(a) : nullptr;
    }
    ~PlannerRig() {
        game_clock() = saved_clock;
        demo_board_clear();
    }
    static void at(int year, int month, int day, int hour) {
        RtcDateTime& now = game_clock().now;
        now.year = static_cast<uint16_t>(year);
        now.month = static_cast<uint8_t>(month);
        now.day = static_cast<uint8_t>(day);
        now.hour = static_cast<uint8_t>(hour);
    }
    // A talk as the framework opens it: the start's message, then the talker ready.
    int32_t talk() {
        talk_message = -1;
        bridge_planner_talk_start(a, world.play());
        p->npc.talk_start(a, world.play());
        return talk_message;
    }
    // The offer answered at the text's signal.
    void answer(int32_t n) {
        window_waits(12083, n);
        demo_board_set(4, 9, 1);
        bridge_planner_step(p);
    }
    int32_t next() { return mMsg_get_window()->next_message; }
};

TEST(BridgePlanner, GreetingByTheHour) {
    struct Case {
        int hour;
        int32_t message;
    };
    const Case cases[] = {{0, 12086},  {5, 12086},  {6, 12083},  {9, 12083}, {10, 12084},
                          {16, 12084}, {17, 12085}, {22, 12085}, {23, 12086}};
    for (const Case& c : cases) {
        PlannerRig rig;
        ASSERT_NE(rig.p, nullptr);
        EXPECT_EQ(rig.p->npc.carry_index, 3);
        PlannerRig::at(2003, 5, 10, c.hour);
        EXPECT_EQ(rig.talk(), c.message) << c.hour;
        EXPECT_EQ(rig.p->process, 1);
        EXPECT_EQ(rig.p->first_talk, 1);
    }
}

TEST(BridgePlanner, RepeatGreetingWithinTheVisitButNeverForAVisitor) {
    PlannerRig rig;
    ASSERT_NE(rig.p, nullptr);
    EXPECT_EQ(rig.talk(), 12084);
    EXPECT_EQ(common_data.rt.visitor_flags & kPlannerTalked, kPlannerTalked);
    EXPECT_EQ(rig.talk(), 12094);
    EXPECT_EQ(rig.p->first_talk, 0);
    EXPECT_EQ(rig.p->process, 1);
    // A visitor: always the hour's greeting, and the byte is left alone.
    for (uint8_t flags : {uint8_t{0}, kPlannerTalked}) {
        common_data.rt.visitor_flags = flags;
        common_data.rt.player_no = 4;
        EXPECT_EQ(rig.talk(), 12084);
        EXPECT_EQ(rig.p->first_talk, 1);
        EXPECT_EQ(common_data.rt.visitor_flags, flags);
    }
}

TEST(BridgePlanner, AgreeingPlansTheBridgeForTomorrow) {
    struct Case {
        int year, month, day;
        int next_year, next_month, next_day;
    };
    const Case cases[] = {{2003, 5, 10, 2003, 5, 11},
                          {2003, 12, 31, 2004, 1, 1},
                          {2004, 2, 28, 2004, 2, 29},
                          {2003, 2, 28, 2003, 3, 1},
                          {2003, 4, 30, 2003, 5, 1}};
    for (const Case& c : cases) {
        PlannerRig rig;
        ASSERT_NE(rig.p, nullptr);
        PlannerRig::at(c.year, c.month, c.day, 14);
        rig.talk();
        rig.window_waits(12084, 1);
        bridge_planner_step(rig.p);
        EXPECT_EQ(event_bridge_plan().flags, 0) << "waits for the text's signal";
        rig.answer(1);
        EXPECT_EQ(demo_board_get(4, 9), 0);
        EXPECT_EQ(rig.p->process, 0);
        const EventBridgePlan& plan = event_bridge_plan();
        EXPECT_EQ(plan.flags, kBridgePlanned);
        EXPECT_EQ(plan.date.year, c.next_year) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(plan.date.month, c.next_month);
        EXPECT_EQ(plan.date.day, c.next_day);
        EXPECT_EQ(plan.column, static_cast<uint8_t>(rig.a->block_x));
        EXPECT_EQ(plan.row, static_cast<uint8_t>(rig.a->block_z));
        EXPECT_EQ(std::to_string(c.next_day), field_text(mMsg_get_window()->insert_words[0], c.next_day < 10 ? 1 : 2));
        // Later talks in the visit tell the day.
        for (float r : {0.0f, 0.5f, 0.99f}) {
            rig.random.queue({r});
            std::memset(mMsg_get_window()->insert_words[0], 0, 16);
            EXPECT_EQ(rig.talk(), 12100 + static_cast<int32_t>(r * 3));
            EXPECT_EQ(std::to_string(c.next_day),
                      field_text(mMsg_get_window()->insert_words[0], c.next_day < 10 ? 1 : 2));
            EXPECT_EQ(rig.p->process, 0);
        }
    }
}

TEST(BridgePlanner, OtherAnswersChangeNothing) {
    PlannerRig rig;
    ASSERT_NE(rig.p, nullptr);
    rig.talk();
    mMsg_set_next_message(mMsg_get_window(), 1);
    rig.answer(2);
    EXPECT_EQ(rig.p->process, 0);
    EXPECT_EQ(event_bridge_plan().flags, 0);
    EXPECT_EQ(rig.next(), 1);
}

TEST(BridgePlanner, TipsInTurnFromARandomStart) {
    // The slot opened at his first making draws the first tip: floor(5 x 0.65) = 3.
    PlannerRig rig(0.65f);
    ASSERT_NE(rig.p, nullptr);
    ASSERT_NE(rig.p->tips, nullptr);
    EXPECT_EQ(rig.p->tips->tip, 3);
    const int32_t expected[] = {12092, 12093, 12089, 12090, 12091, 12092};
    for (int32_t message : expected) {
        common_data.rt.visitor_flags = 0;
        EXPECT_EQ(rig.talk(), 12084);
        rig.answer(0);
        EXPECT_EQ(rig.next(), message);
        EXPECT_EQ(rig.p->process, 0);
    }
    // At the river path's first block the tips have their own messages.
    event_manager_words().river_counter = 0x83;
    common_data.rt.visitor_flags = 0;
    rig.talk();
    rig.answer(0);
    EXPECT_EQ(rig.next(), 12103 + 4);
    EXPECT_EQ(rig.p->tips->tip, 0);
    // After the repeat greeting the tip waits for the next signal.
    event_manager_words().river_counter = 0x03;
    EXPECT_EQ(rig.talk(), 12094);
    mMsg_set_next_message(mMsg_get_window(), 1);
    rig.answer(0);
    EXPECT_EQ(rig.p->process, 2);
    EXPECT_EQ(rig.next(), 1);
    bridge_planner_step(rig.p);
    EXPECT_EQ(rig.p->process, 2) << "the cell was taken";
    demo_board_set(4, 9, 1);
    bridge_planner_step(rig.p);
    EXPECT_EQ(rig.p->process, 0);
    EXPECT_EQ(rig.next(), 12089);
}

TEST(BridgePlanner, TipsGoOnAcrossVisits) {
    PlannerRig rig(0.99f);
    ASSERT_NE(rig.p, nullptr);
    EXPECT_EQ(rig.p->tips->tip, 4);
    rig.talk();
    rig.answer(0);
    EXPECT_EQ(rig.next(), 12093);
    // Made again on a later day: the slot is found, not drawn anew.
    rig.world.delete_actors();
    rig.world.start();
    rig.random.queue({0.0f});
    Actor* again = rig.spawn_character(kBridgePlannerProfile, kBridgePlannerId, 300.0f, 300.0f);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(bridge_planner_of(again)->tips->tip, 0);
}

TEST(BridgePlanner, PlannedBridgeIsBuiltNextDayAndHeComesNoMore) {
    PlannerRig rig;
    ASSERT_NE(rig.p, nullptr);
    // The marker in his block.
    const int column = rig.a->block_x, row = rig.a->block_z;
    const int ux = column * 16 + 5, uz = row * 16 + 9;
    rig.world.field.item(ux, uz, 0xFE1D);
    rig.talk();
    rig.answer(1);
    ASSERT_EQ(event_bridge_plan().flags, kBridgePlanned);
    // Next morning before 6:00 the build waits; from 6:00 the marker becomes the bridge's item.
    PlannerRig::at(2003, 5, 11, 5);
    EXPECT_EQ(evh_marker_build_place(nullptr, nullptr), 0);
    EXPECT_EQ(field_block_items(column, row)[(uz % 16) * 16 + ux % 16], 0xFE1D);
    PlannerRig::at(2003, 5, 11, 6);
    EXPECT_EQ(evh_marker_build_place(nullptr, nullptr), 1);
    EXPECT_EQ(field_block_items(column, row)[(uz % 16) * 16 + ux % 16], kBridgeItem);
    EXPECT_EQ(structure_profile_of(kBridgeItem), kBridgeProfile);
    EXPECT_EQ(event_bridge_plan().flags, kBridgePlanned | kBridgeBuilt);
    // Made again, he gives himself up at once.
    rig.world.delete_actors();
    rig.world.start();
    PlayState* play = rig.world.play();
    Actor* again = m_actor_spawn(&play->actors, play, kBridgePlannerProfile, 300, 0, 300, 0, 0, 0, 1, 1, -1,
                                 kBridgePlannerId, -1, 255, -1);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(bridge_planner_of(again)->tips, nullptr) << "made through the villager table";
    rig.world.frames(2);
    for (Actor* v : rig.world.villagers()) EXPECT_NE(v->name_id, kBridgePlannerId);
}

TEST(BridgePlanner, TheBuiltBridgeShowsOnTheTownMap) {
    // He stands in the river block at column 1, row 1 of the town grid (a river piece r2, type 41).
    PlannerRig rig(0.0f, 640.0f + 300.0f, 640.0f + 300.0f);
    ASSERT_NE(rig.p, nullptr);
    const int column = rig.a->block_x, row = rig.a->block_z;
    ASSERT_EQ(column, 1);
    ASSERT_EQ(row, 1);
    rig.world.field.item(column * 16 + 5, row * 16 + 9, 0xFE1D);
    uint8_t kinds[sizeof field_town_kinds];
    std::memcpy(kinds, field_town_kinds, sizeof kinds);
    field_town_kinds[column + 7 * row] = 41;
    const auto tile = [&] {
        auto map = std::make_unique<town_map_data>();
        town_map_build_tiles(map.get());
        return std::string(map->tile_textures[(row - 1) * 5 + (column - 1)]);
    };
    rig.talk();
    rig.answer(1);
    EXPECT_EQ(tile(), "kan_tizu_r2_TA_tex_txt.bin") << "planned, not yet built";
    PlannerRig::at(2003, 5, 11, 6);
    ASSERT_EQ(evh_marker_build_place(nullptr, nullptr), 1);
    EXPECT_EQ(tile(), "kan_tizu_r2b_TA_tex_txt.bin");
    std::memcpy(field_town_kinds, kinds, sizeof kinds);
}

} // namespace
