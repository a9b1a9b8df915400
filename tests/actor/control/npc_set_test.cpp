// The villager set manager over the event town with resident villagers: the windows round the
// player's block (wider in the wide view), the first pass setting the villagers of the player's
// block, the edge pass taking walkers in from the four sides with their arrival sides, the
// off-screen walk of one unit every 420 frames that waits before a block of three and never
// steps into the player's block, and the event participants placed with the landmark block
// cleared when an event scene is entered.
#include "support/game/event_town.h"

#include "actor/control/ac_npc_set.h"
#include "game/m_field_info.h"
#include "game/m_npc_event.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/play.h"
#include "port/core/globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace orv::game_test;

// The eight event units (x, z within the landmark block) of the event layouts below.
const uint8_t kEventUnits[16] = {3, 4, 5, 4, 7, 4, 9, 4, 3, 10, 5, 10, 7, 10, 9, 10};

class NpcSetTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    VillagerTown villagers{fakes};
    EventTown town{fakes};
    NpcSetActor* set = nullptr;
    int layout_index = -1;
    const EventNpcLayoutData* saved_layout = nullptr;

    void SetUp() override {
        for (int i = 0; i < kTownVillagers; i++) npc_record_clear(npc_town_record(i));
        npc_runtime_clear();
        for (NpcWalker& w : npc_runtime().walkers) {
            npc_id_clear(w.villager_id);
            w.slot = -1;
        }
        std::fill(std::begin(npc_walk_wait), std::end(npc_walk_wait), 0u);
    }
    void TearDown() override {
        if (set != nullptr) m_actor_delete(&town.play()->actors, &set->actor, town.play());
        pc_wide_view = 0;
        if (layout_index >= 0) event_npc_layout_data[layout_index] = saved_layout;
    }
    // Event type 1 laid out by `layout` at the landmark block (column,row), active, with the
    // participants 2, 0, 5 and 1 chosen; the table's own layout comes back at tear-down.
    void open_event_one(const EventNpcLayoutData& layout, int column, int row) {
        const int index = event_npc_table_find(1);
        ASSERT_GE(index, 0);
        layout_index = index;
        saved_layout = event_npc_layout_data[index];
        event_npc_layout_data[index] = &layout;
        town.landmark(column, row, 4);
        town.activate(1);
        uint8_t* list = event_slot_open(1, 15);
        ASSERT_NE(list, nullptr);
        const uint8_t chosen[5] = {2, 0, 5, 1, 255};
        std::memcpy(list, chosen, 5);
    }
    // Villager in slot i, out in the town at a unit of a block (its record's at-home flag clear),
    // home at (5,6).
    void villager(int i, int column, int row, int ux, int uz) {
        villagers.put(i, 10 + i, 5, 6, 3, 3)[kVrActorFlag] = 0;
        NpcHomePosition& h = npc_runtime().homes[i];
        h.current[0] = static_cast<float>(column * 640 + ux * 40 + 20);
        h.current[2] = static_cast<float>(row * 640 + uz * 40 + 20);
        h.home[0] = 5 * 640 + 100.0f;
        h.home[2] = 6 * 640 + 100.0f;
        h.present = 1;
    }
    NpcWalker& walker(int k, int i, uint8_t state, int target_column, int target_row) {
        NpcWalker& w = npc_runtime().walkers[k];
        std::memcpy(w.villager_id, npc_town_record(i), 14);
        w.slot = i;
        w.active = state;
        // Walkers 0 and 1 walk to the landmark block and to the chosen home block of the walk
        // list's values, which are their targets here.
        w.choice = static_cast<uint8_t>(k == 0 ? 0 : 1);
        npc_runtime().walker_values[15 + 2 * w.choice] = target_column;
        npc_runtime().walker_values[16 + 2 * w.choice] = target_row;
        w.column = static_cast<uint8_t>(target_column);
        w.row = static_cast<uint8_t>(target_row);
        w.status[0] = 2;
        w.status[1] = 4;
        return w;
    }
    void make_set() {
        Actor* a = m_actor_spawn(&town.play()->actors, town.play(), kNpcSetProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0,
                                 -1, 255, -1);
        ASSERT_NE(a, nullptr);
        if (a->construct != nullptr) {
            a->construct(a, town.play());
            a->construct = nullptr;
        }
        set = reinterpret_cast<NpcSetActor*>(a);
    }
    void frame() { set->actor.move(&set->actor, town.play()); }
    static std::string make_of(int i, int column, int row) {
        return "make(" + std::to_string(npc_record_id(npc_town_record(i))) + "," + std::to_string(column) + "," +
               std::to_string(row);
    }
    int made(int i) const {
        const std::string prefix = "make(" + std::to_string(npc_record_id(npc_town_record(i))) + ",";
        return static_cast<int>(std::count_if(town.log.begin(), town.log.end(),
                                              [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
    std::pair<int, int> unit(int i) const {
        const float* c = npc_runtime().homes[i].current;
        return {static_cast<int>(c[0] / 40.0f), static_cast<int>(c[2] / 40.0f)};
    }
};

TEST_F(NpcSetTest, TheWindowsLieRoundThePlayersBlockAndWidenInTheWideView) {
    make_set();
    EXPECT_EQ(set->inner[0], 1920.0f);
    EXPECT_EQ(set->inner[1], 2560.0f);
    EXPECT_EQ(set->outer[2], 1880.0f);
    EXPECT_EQ(set->outer[3], 2600.0f);
    EXPECT_TRUE(npc_set_in_window(set->inner, Vec3f{1920.0f, 0.0f, 2559.0f}));
    EXPECT_FALSE(npc_set_in_window(set->inner, Vec3f{2560.0f, 0.0f, 2000.0f}));
    pc_wide_view = 1;
    npc_set_windows(set);
    EXPECT_EQ(set->inner[0], 1600.0f);
    EXPECT_EQ(set->inner[1], 2880.0f);
    EXPECT_EQ(set->outer[0], 1560.0f);
}

TEST_F(NpcSetTest, TheFirstPassSetsTheVillagersOfThePlayersBlockAndTheWideViewTheNeighbours) {
    villager(0, 3, 3, 5, 5);
    villager(1, 4, 3, 2, 8);
    villager(2, 1, 6, 8, 8);
    walker(0, 0, 1, 3, 3);
    make_set();
    frame();
    EXPECT_EQ(made(0), 1);
    EXPECT_EQ(made(1), 0);
    EXPECT_EQ(made(2), 0);
    EXPECT_EQ(npc_runtime().homes[0].present, 0);
    EXPECT_EQ(set->state, 2);
    EXPECT_TRUE(set->set & 1);

    m_actor_delete(&town.play()->actors, &set->actor, town.play());
    set = nullptr;
    pc_wide_view = 1;
    town.log.clear();
    npc_runtime().homes[0].present = 1;
    make_set();
    frame();
    EXPECT_EQ(made(0), 1);
    EXPECT_EQ(made(1), 1);
    EXPECT_EQ(made(2), 0);
}

TEST_F(NpcSetTest, WalkersComeInFromTheFourSidesWithTheirArrivalSide) {
    struct Case {
        int column, row, ux, uz;
        uint16_t side;
    };
    const Case cases[] = {{3, 2, 8, 15, kArriveFromAbove},
                          {3, 4, 8, 0, kArriveFromBelow},
                          {2, 3, 15, 8, kArriveFromLeft},
                          {4, 3, 0, 8, kArriveFromRight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        if (set != nullptr) m_actor_delete(&town.play()->actors, &set->actor, town.play());
        set = nullptr;
        town.log.clear();
        villager(0, c.column, c.row, c.ux, c.uz);
        NpcWalker& w = walker(0, 0, 1, 3, 3);
        make_set();
        frame(); // first pass: not in the player's block
        EXPECT_EQ(made(0), 0);
        EXPECT_EQ(set->state, 2);
        frame(); // edge pass
        EXPECT_EQ(made(0), 1);
        EXPECT_NE(std::find_if(town.log.begin(), town.log.end(),
                               [&](const std::string& s) { return s.rfind(make_of(0, 3, 3), 0) == 0; }),
                  town.log.end());
        EXPECT_EQ(w.status[0] << 8 | w.status[1], c.side);
    }
}

TEST_F(NpcSetTest, OffScreenWalkersStepOneUnitEvery420FramesAndWaitBeforeACrowdedBlock) {
    villager(0, 1, 5, 8, 8);
    NpcWalker& w = walker(0, 0, 1, 1, 2);
    make_set();
    frame(); // the timer starts full: the first step at once
    EXPECT_EQ(unit(0), std::make_pair(1 * 16 + 8, 5 * 16 + 7));
    for (int n = 0; n < 419; n++) frame();
    EXPECT_EQ(unit(0), std::make_pair(1 * 16 + 8, 5 * 16 + 7));
    frame();
    EXPECT_EQ(unit(0), std::make_pair(1 * 16 + 8, 5 * 16 + 6));

    // Three villagers in the next block (1,4): the walker waits, and walks on when one leaves.
    for (int i = 1; i <= 3; i++) {
        villager(i, 1, 4, 4 + i, 4);
        npc_runtime().homes[i].present = 0;
    }
    set->existing = 0xF;
    frame();
    EXPECT_EQ(w.active, 2);
    for (int n = 0; n < 420; n++) frame();
    EXPECT_EQ(unit(0), std::make_pair(1 * 16 + 8, 5 * 16 + 6));
    npc_runtime().homes[3].current[0] = 5 * 640 + 20.0f;
    frame();
    EXPECT_EQ(w.active, 1);
}

TEST_F(NpcSetTest, AWalkerNeverStepsIntoThePlayersBlockAndArrivesAtItsTarget) {
    villager(0, 3, 2, 8, 15);
    walker(0, 0, 1, 3, 4);
    villager(1, 1, 2, 8, 1);
    NpcWalker& w1 = walker(1, 1, 1, 1, 1);
    make_set();
    set->state = 0; // no edge pass: only the off-screen walk
    frame();
    EXPECT_EQ(unit(0), std::make_pair(3 * 16 + 8, 2 * 16 + 15));
    EXPECT_EQ(unit(1), std::make_pair(1 * 16 + 8, 2 * 16 + 0));
    for (int n = 0; n < 420; n++) frame();
    EXPECT_EQ(unit(0), std::make_pair(3 * 16 + 8, 2 * 16 + 15));
    // The other walker crossed into its target block (1,1) at unit 14: arrived.
    EXPECT_EQ(unit(1), std::make_pair(1 * 16 + 8, 1 * 16 + 14));
    EXPECT_EQ(w1.active, 3);
}

// A villager whose record says it is at home but that stands away from its home block is sent
// next to home; in its home block, away from the player, it stays at home and its walk entry goes
// back to the walk list, which gives it to another villager (the only other one, in slot 1).
TEST_F(NpcSetTest, AVillagerAtHomeIsSentToItsHomeBlockAndGivesUpItsWalk) {
    villager(0, 1, 2, 8, 8); // home (5,6)
    villager(1, 1, 5, 8, 8);
    NpcWalker& w = walker(0, 0, 1, 1, 3);
    npc_runtime().walker_used = 1;
    npc_town_record(0)[kVrActorFlag] = 1;
    make_set();
    set->state = 0;
    frame();
    EXPECT_EQ(unit(0).first / 16, 5);
    EXPECT_EQ(unit(0).second / 16, 6);
    EXPECT_EQ(w.active, 3);
    EXPECT_EQ(w.choice, 3);
    EXPECT_EQ(npc_walk_wait[0], kNpcSetHomeWait + 1);
    const std::pair<int, int> at = unit(0);
    frame();
    EXPECT_EQ(w.slot, 1);
    EXPECT_EQ(npc_town_record(0)[kVrActorFlag], 1);
    for (int n = 0; n < 2 * 420; n++) frame();
    EXPECT_EQ(unit(0), at);
}

TEST_F(NpcSetTest, AnEventSceneSetsTheParticipantsOnTheirUnitsAndClearsTheLandmarkBlock) {
    // Event type 1 (four participants, eight positions) at the landmark block (2,4).
    static const uint16_t ids[8] = {};
    static const EventNpcLayoutData layout = {0, 0, {ids}, {kEventUnits}};
    ASSERT_NO_FATAL_FAILURE(open_event_one(layout, 2, 4));
    for (int i = 0; i <= 5; i++) villager(i, 1, 6, 8, 8);
    villager(7, 2, 4, 8, 8); // standing in the landmark block, home elsewhere
    town.play()->transition_type = 6;
    make_set();
    town.play()->transition_type = 0;
    EXPECT_EQ(set->event_type, 1);
    EXPECT_EQ(set->participant_count, 4);
    const int order[4] = {2, 0, 5, 1};
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(order[k]);
        EXPECT_TRUE(set->held >> order[k] & 1);
        EXPECT_EQ(unit(order[k]), std::make_pair(2 * 16 + kEventUnits[2 * k], 4 * 16 + kEventUnits[2 * k + 1]));
    }
    EXPECT_FALSE(set->held >> 3 & 1);
    // The bystander went next to its home (5,6), not in the landmark block.
    const std::pair<int, int> u = unit(7);
    EXPECT_FALSE(u.first / 16 == 2 && u.second / 16 == 4);
    EXPECT_EQ(u.first / 16, 5);
    EXPECT_EQ(u.second / 16, 6);
}

// An event laid out by the pool block's type (type 29) is held at the pool block: its
// participants stand on their units there, and a bystander is sent out of the pool block, not of
// the landmark block of kind 4.
TEST_F(NpcSetTest, APoolEventSetsItsParticipantsInThePoolBlock) {
    static const uint16_t ids[8] = {};
    static const EventNpcLayoutData layout = {0, 0, {ids}, {kEventUnits}};
    const int index = event_npc_table_find(29);
    ASSERT_GE(index, 0);
    layout_index = index;
    saved_layout = event_npc_layout_data[index];
    event_npc_layout_data[index] = &layout;
    town.landmark(2, 4, 4);
    town.landmark(3, 2, 0x8000);
    town.activate(29);
    uint8_t* list = event_slot_open(29, 15);
    ASSERT_NE(list, nullptr);
    const uint8_t chosen[5] = {2, 0, 5, 1, 255};
    std::memcpy(list, chosen, 5);
    for (int i = 0; i <= 5; i++) villager(i, 1, 6, 8, 8);
    villager(7, 3, 2, 8, 8); // standing in the pool block, home elsewhere
    villager(8, 2, 4, 8, 8); // standing in the landmark block of kind 4
    town.play()->transition_type = 6;
    make_set();
    town.play()->transition_type = 0;
    EXPECT_EQ(set->event_type, 29);
    EXPECT_EQ(set->participant_count, 4);
    const int order[4] = {2, 0, 5, 1};
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(order[k]);
        EXPECT_EQ(unit(order[k]), std::make_pair(3 * 16 + kEventUnits[2 * k], 2 * 16 + kEventUnits[2 * k + 1]));
    }
    EXPECT_EQ(unit(7).first / 16, 5);
    EXPECT_EQ(unit(7).second / 16, 6);
    EXPECT_EQ(unit(8), std::make_pair(2 * 16 + 8, 4 * 16 + 8));
}

// The participants of an event scene are set at their event units even when their position
// records say they are not outside (they were in the field before, or at home): a held
// participant takes its place and its outside byte from the event's placement.
TEST_F(NpcSetTest, HeldParticipantsTakeTheirPlaceAndOutsideByteFromTheEvent) {
    // Event type 1 at the landmark block (3,3), the player's block; the roles 0xD058-0xD05B.
    static const uint16_t ids[8] = {0xD058, 0xD059, 0xD05A, 0xD05B, 0xD05C, 0xD03D, 0xD074, 0x5831};
    static const EventNpcLayoutData layout = {0, 0, {ids}, {kEventUnits}};
    ASSERT_NO_FATAL_FAILURE(open_event_one(layout, 3, 3));
    for (int i = 0; i <= 5; i++) {
        villager(i, 1, 6, 8, 8);
        npc_runtime().homes[i].present = 0;
    }
    town.play()->transition_type = 6;
    make_set();
    town.play()->transition_type = 0;
    frame();
    const int order[4] = {2, 0, 5, 1};
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(order[k]);
        const std::string made_at = "make(" + std::to_string(ids[k]) + ",3,3," + std::to_string(kEventUnits[2 * k]) +
                                    "," + std::to_string(kEventUnits[2 * k + 1]) + ")";
        EXPECT_NE(std::find(town.log.begin(), town.log.end(), made_at), town.log.end()) << made_at;
        EXPECT_TRUE(set->set >> order[k] & 1);
        EXPECT_EQ(npc_runtime().homes[order[k]].present, 0); // made: in the field now
    }
    EXPECT_FALSE(set->set >> 3 & 1);
}

// Without an arrival side a villager is set beside a stall item within one unit of its unit: on
// the stall's side facing it, four units further in z; otherwise on its own unit.
TEST_F(NpcSetTest, AVillagerIsSetBesideAStallNearItsUnit) {
    const struct {
        int ux, uz;         // the villager's unit in the player's block (3,3)
        uint16_t item;      // 0: none
        int item_x, item_z; // the item's unit
        int set_x, set_z;
    } cases[] = {
        {5, 5, 0x5826, 6, 5, 5, 9}, {7, 5, 0xF104, 6, 6, 7, 10}, {6, 4, 0x5828, 6, 5, 7, 9},
        {4, 6, 0xF106, 3, 5, 4, 9}, {5, 5, 0, 0, 0, 5, 5},       {5, 5, 0x5826, 7, 5, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        if (set != nullptr) m_actor_delete(&town.play()->actors, &set->actor, town.play());
        set = nullptr;
        town.log.clear();
        for (int uz = 0; uz < 16; uz++)
            for (int ux = 0; ux < 16; ux++) town.field.item(3 * 16 + ux, 3 * 16 + uz, 0);
        if (c.item != 0) town.field.item(3 * 16 + c.item_x, 3 * 16 + c.item_z, c.item);
        villager(0, 3, 3, c.ux, c.uz);
        make_set();
        frame();
        EXPECT_EQ(made(0), 1);
        EXPECT_NE(std::find_if(town.log.begin(), town.log.end(),
                               [&](const std::string& s) {
                                   return s == make_of(0, 3, 3) + "," + std::to_string(c.set_x) + "," +
                                                   std::to_string(c.set_z) + ")";
                               }),
                  town.log.end())
            << c.ux << "," << c.uz;
    }
}

// The presence word is the villager's schedule state: out for the day (0) it walks off screen,
// at home time or resting (1, 2) it is sent next to its home instead and waits there.
TEST_F(NpcSetTest, AVillagerWhoseScheduleSaysHomeIsSentHomeInsteadOfWalking) {
    for (const uint8_t state : {0, 1, 2}) {
        SCOPED_TRACE(int(state));
        if (set != nullptr) m_actor_delete(&town.play()->actors, &set->actor, town.play());
        set = nullptr;
        npc_walk_wait[0] = 0;
        villager(0, 1, 2, 8, 8); // home (5,6)
        NpcWalker& w = walker(0, 0, 1, 1, 3);
        NpcScheduleSlot& slot = npc_runtime().schedule[0];
        slot.record = npc_town_record(0);
        slot.table = npc_daily_schedule(npc_town_record(0)[kVidKind]);
        slot.state = slot.table_state = state;
        make_set();
        set->state = 0;
        frame();
        if (state == 0) {
            EXPECT_EQ(unit(0), std::make_pair(1 * 16 + 8, 2 * 16 + 9)); // one unit toward (1,3)
            EXPECT_EQ(w.active, 1);
            continue;
        }
        EXPECT_EQ(unit(0).first / 16, 5);
        EXPECT_EQ(unit(0).second / 16, 6);
        EXPECT_EQ(w.active, 3);
        EXPECT_EQ(npc_walk_wait[0], kNpcSetHomeWait + 1);
        // In its home block it stays: the walk list keeps its entry.
        const std::pair<int, int> at = unit(0);
        frame();
        EXPECT_EQ(unit(0), at);
        EXPECT_EQ(w.slot, 0);
        EXPECT_EQ(w.active, 3);
    }
}

} // namespace
