// The villagers' day: schedules, walkers, request counters, home positions, event and guest
// slots, event villagers, the island villager's furniture and the debug pages.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"
#include "support/game/town_play.h"

#include "actor/control/ac_npc_request_control.h"

#include "game/module_entry_points.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_field_near.h"
#include "game/m_npc_debug.h"
#include "game/m_npc_event.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_island.h"
#include "game/m_npc_pop.h"
#include "game/m_npc_schedule.h"
#include "game/m_npc_spot.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/villager_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace orv::game_test {
namespace {

// The value is the second of the game day, counted from midnight, so 30000 is 8 x 3600 + 20 x 60,
// or 08:20. Only the time of day moves; the date set by the fixture stays.
void set_second(int32_t s) { game_clock().day_seconds = s; }

// The members are built in declaration order, and town_ is handed fakes_ by its initialiser, so
// fakes_ has to stay declared above town_. Destruction runs the other way round, so the fakes
// outlive the town that refers to them.
class DailyLife : public ::testing::Test {
protected:
    DailyLife() { set_game_now(rtc_at(2026, 5, 20, 10)); }
    // A villager of kind 0 at 08:20 (state 0) in slot 0 whose schedule slot is overridden to state
    // 2 for `countdown` frames.
    NpcScheduleSlot* overridden_slot(int32_t countdown) {
        town_.kinds = {{10, 0}};
        town_.put(0, 10);
        set_second(30000);
        // The slot is looked up through the villager's record, so the villager has to be in the
        // town and attached before the lookup. The override is then written straight into the
        // slot.
        npc_schedule_attach_all();
        NpcScheduleSlot* slot = npc_schedule_slot_of(villager_rec(0));
        // A null slot is returned as it is, because gtest's ASSERT macros work only in functions
        // that return void. Callers therefore put their own ASSERT_NE on the result before using
        // it.
        if (slot != nullptr) {
            slot->override_state = 2;
            slot->countdown = countdown;
        }
        return slot;
    }
    FakeNeighbours fakes_;
    VillagerTown town_{fakes_};
    ScriptedRandom random_;
};

TEST_F(DailyLife, ScheduleStateFollowsEachKindsTable) {
    struct Case {
        int kind, second, state;
    };
    // The pairs around a change show that a table entry's start second already belongs to the new
    // state: kind 0 is still in state 2 at 17999 and in state 1 at 18000 (05:00). Kind 5 changes
    // the same way between 5399 and 5400 (01:30). 86399 is the last second of a day and must still
    // find an entry.
    const Case cases[] = {{0, 17999, 2}, {0, 18000, 1}, {0, 43199, 0}, {0, 86399, 2}, {1, 25199, 2},
                          {1, 84600, 2}, {2, 32400, 0}, {3, 0, 1},     {3, 3600, 2},  {4, 86399, 0},
                          {5, 5399, 0},  {5, 5400, 1},  {5, 32399, 2}};
    for (const Case& c : cases) {
        // This local town stands in for the fixture's town_ and is rebuilt for each case, so no
        // villager or kind carries over from the case before. The slot is looked up again for the
        // same reason.
        VillagerTown town(fakes_);
        town.kinds = {{10, c.kind}};
        town.put(0, 10);
        set_second(c.second);
        npc_day_schedules();
        const NpcScheduleSlot* slot = npc_schedule_slot_of(villager_rec(0));
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->state, c.state) << "kind " << c.kind << " at " << c.second;
    }
}

TEST_F(DailyLife, AnOverrideLastsWhileItsCountdownRuns) {
    NpcScheduleSlot* slot = overridden_slot(10);
    ASSERT_NE(slot, nullptr);
    // With 4 frames a step the countdown of 10 goes 6, 2 and then stops at 0 instead of reaching
    // -2. The step that uses it up still reports the override's state 2; only the next step, which
    // starts at 0, falls back to state 0 from the table for 08:20.
    const int states[4] = {2, 2, 2, 0};
    const int left[4] = {6, 2, 0, 0};
    for (int step = 0; step < 4; step++) {
        npc_schedule_update(4);
        EXPECT_EQ(slot->state, states[step]) << step;
        EXPECT_EQ(slot->countdown, left[step]) << step;
    }
    fakes_.event_flag_a = 1;
    set_second(0); // kind 0: state 2, but the player's group-A flag rests everybody
    npc_schedule_update(1);
    EXPECT_EQ(slot->state, 0);
}

// The per-frame steps run the schedule slots and the request counters by the whole frames the
// frame factor has added up; without a running state they do nothing.
TEST_F(DailyLife, TheFrameStepCountsWholeFrames) {
    NpcScheduleSlot* slot = overridden_slot(3);
    ASSERT_NE(slot, nullptr);
    // Starting a request sets the counter's countdown to 1000. Together with the slot's countdown
    // of 3 it gives two separate numbers on which to see how many frames a step has counted.
    npc_request_counter_start(4, 0);
    const NpcRequestCounter& counter = npc_runtime().counters[4];
    npc_frame_step(); // no state: nothing
    npc_talk_records_step();
    EXPECT_EQ(slot->countdown, 3);
    EXPECT_EQ(counter.countdown, 1000);
    PlayShell shell(0.5);
    // The step functions take the frame factor from the current state, so this global has to point
    // at the shell before they count anything.
    game_current_state = &shell.play()->state;
    const struct {
        double factor;
        int state, countdown, counter_countdown;
    } steps[] = {{0.5, 2, 3, 1000}, {0.5, 2, 2, 999}, {2.0, 2, 0, 997}, {2.0, 0, 0, 995}};
    for (const auto& s : steps) {
        shell.set_frame_factor(s.factor);
        npc_frame_step();
        npc_talk_records_step();
        EXPECT_EQ(slot->state, s.state);
        EXPECT_EQ(slot->countdown, s.countdown);
        EXPECT_EQ(counter.countdown, s.counter_countdown);
    }
    // The state belongs to the local shell, so the global must not keep pointing at it once the
    // test ends.
    game_current_state = nullptr;
}

// In the played town the environment's villager step and the idle request control run every
// frame: the schedule slots and the talk records each count down one frame per frame, not two.
TEST(DailyLifeInTown, SchedulesAndTalkRecordsCountOneFramePerFrame) {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    FixedClock clock;
    TownPlay town(fakes);
    install_world_profiles();
    VillagerTown villagers(fakes);
    villagers.kinds = {{10, 0}};
    villagers.put(0, 10);
    town.controls = {kNpcRequestControlProfile};
    town.start({});
    // The request control has to be among the running actors, or the talk record's countdown below
    // would have nothing to drive it and the test would say nothing about double counting.
    ASSERT_NE(m_actor_find_profile(&town.play()->actors, kNpcRequestControlProfile, kPartControllers), nullptr);
    npc_schedule_attach_all();
    NpcScheduleSlot* slot = npc_schedule_slot_of(villager_rec(0));
    ASSERT_NE(slot, nullptr);
    slot->override_state = 2;
    slot->countdown = 100;
    npc_request_counter_start(4, 0);
    // Ten frames take 10 from each countdown, so 100 becomes 90 and 1000 becomes 990. If two
    // callers both ran the steps in a frame, the values would be 80 and 980.
    town.frames(clock, 10);
    EXPECT_EQ(slot->countdown, 90);
    EXPECT_EQ(npc_runtime().counters[4].countdown, 990);
}

TEST_F(DailyLife, ScheduleSlotsAreTakenReleasedAndTheExtraOneLent) {
    for (int i = 0; i < 3; i++) town_.put(i, 30 + i);
    npc_schedule_attach_all();
    // Attaching gives a villager the schedule slot with the same index as its town slot, here 1.
    // After the release the lookup by record finds nothing, although the villager still lives in
    // the town.
    EXPECT_EQ(npc_schedule_slot_of(villager_rec(1)), &npc_runtime().schedule[1]);
    npc_schedule_slot_release(villager_rec(1));
    EXPECT_EQ(npc_schedule_slot_of(villager_rec(1)), nullptr);
    uint8_t guest[0x988];
    npc_record_clear(guest);
    EXPECT_EQ(npc_schedule_guest_claim(guest), nullptr) << "kind 6: no table";
    // A villager's id is 0xE000 plus its number. Filling the record gives it a kind that has a
    // table, so the claim that failed on the cleared record now gets entry 15, the one after the
    // fifteen town slots.
    npc_record_fill(guest, 0xE000 + 40);
    EXPECT_EQ(npc_schedule_guest_claim(guest), &npc_runtime().schedule[15]);
    EXPECT_EQ(npc_schedule_guest_claim(villager_rec(0)), nullptr) << "the extra slot is taken";
}

// Five villagers of kinds 0-4 with homes in blocks (1, 1) ... (5, 1), at second 30000 (kind 2
// has no walk then).
class Walkers : public DailyLife {
protected:
    Walkers() {
        // Slot i holds villager number 60 + i of kind i, so a slot number in the walker tests also
        // names the kind whose walk times apply. The home blocks run along row 1, with slot i in
        // column i + 1.
        for (int i = 0; i < 5; i++) {
            town_.kinds[60 + i] = i;
            town_.put(i, 60 + i, i + 1, 1, 8, 9);
        }
        set_second(30000);
        // The home positions are worked out after all five villagers have been put in, since they
        // come from the villagers' homes.
        npc_day_home_positions();
    }
};

TEST_F(Walkers, AThirdOfTheVillagersWalk) {
    // 5 / 3 = 1 walker among slots 0, 1, 3, 4: floor(0.6 x 4) = slot 3 (kind 3: 0, 1, 2, 2);
    // choice floor(0.8 x 4) = 2. Home block for choice 1: slots 0, 1, 2, 4: floor(0.3 x 4) = slot 1.
    random_.queue({0.6f, 0.8f, 0.3f});
    npc_day_schedule_choose();
    const NpcWalker& w = npc_runtime().walkers[0];
    EXPECT_EQ(w.slot, 3);
    EXPECT_EQ(w.active, 1);
    EXPECT_EQ(w.choice, 2);
    // Walker entries beyond the number chosen are marked by slot -1 and active 5. Code that goes
    // through the walkers has to tell 1, a walker under way, from 5, an entry not in use.
    EXPECT_EQ(npc_runtime().walkers[1].slot, -1);
    EXPECT_EQ(npc_runtime().walkers[1].active, 5);
    // The mask holds one bit per villager slot, so slot 3 gives 8. It keeps a villager from being
    // drawn twice.
    EXPECT_EQ(npc_runtime().walker_used, 1 << 3);
    const int32_t* values = npc_walker_value_ptr();
    EXPECT_EQ(values[15], 4) << "no landmark: column 4, row 3";
    EXPECT_EQ(values[16], 3);
    EXPECT_EQ(values[17], 2);
    EXPECT_EQ(values[18], 1);
    uint8_t status, state;
    npc_walker_status(villager_rec(3), &status, &state);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(state, 4);
    // A villager who is not among the walkers gets status 5, while the walker in slot 3 gets 2,
    // the same number as its choice.
    npc_walker_status(villager_rec(0), &status, &state);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(state, 4);
}

TEST_F(Walkers, FifteenVillagersGiveFiveWalkers) {
    for (int i = 5; i < 15; i++) {
        town_.kinds[60 + i] = 1;
        town_.put(i, 60 + i);
    }
    // Ten more villagers make fifteen, and 15 / 3 gives five walkers. No draws are queued, so the
    // test counts the active entries and does not rely on which villagers were picked.
    npc_walkers_start();
    int walking = 0;
    for (const NpcWalker& w : npc_runtime().walkers) walking += w.active == 1;
    EXPECT_EQ(walking, 5);
}

TEST_F(Walkers, ARestartedWalkerWithoutAWalkNowGoesHome) {
    random_.queue({0.6f, 0.8f, 0.3f});
    npc_walkers_start();
    // Free slots 0, 1, 2, 4: floor(0.5 x 4) = slot 2, kind 2, no walk at this time: choice 3.
    random_.queue({0.5f});
    // The return value is the slot of the newly drawn villager. Choice 3 sends it to its own home
    // block, which for slot 2 is column 3 in row 1.
    EXPECT_EQ(npc_walker_restart(&npc_runtime().walkers[0]), 2);
    const NpcWalker& w = npc_runtime().walkers[0];
    EXPECT_EQ(w.choice, 3);
    EXPECT_EQ(w.column, 3);
    EXPECT_EQ(w.row, 1);
    // The bit of the walker that was replaced stays set beside the new one. That is why slot 3 was
    // missing from the free slots of this draw, and why a villager who has had a walk is not drawn
    // again by the restart.
    EXPECT_EQ(npc_runtime().walker_used, (1 << 3) | (1 << 2));
}

TEST_F(Walkers, ARandomFreeBlockSkipsBlocksWithVillagers) {
    // Villagers stand in blocks (1..5, 1): 25 free blocks in rows 2-6.
    int32_t column, row;
    // The town has 5 x 6 = 30 blocks and row 1 is full. Free blocks are counted along a row before
    // the next row starts, so index 0 is (1, 2) and index 24 is (5, 6).
    random_.queue({0.0f});
    npc_random_free_block(&column, &row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 2);
    random_.queue({0.99f}); // floor(0.99 x 25) = 24: the last free block
    npc_random_free_block(&column, &row);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 6);
}

TEST_F(DailyLife, RequestCounters) {
    // Eleven starts stop one short of the lower limit of 12. The timers are still 0 there, the
    // level is 2 and the counter reports no room; the next start turns both answers round.
    for (int i = 0; i < 11; i++) npc_request_counter_start(2, 0);
    const NpcRequestCounter& c = npc_runtime().counters[2];
    EXPECT_EQ(c.count, 11);
    EXPECT_EQ(c.countdown, 1000);
    EXPECT_EQ(c.timer_a, 0);
    EXPECT_EQ(npc_request_counter_level(2, 0), 2);
    EXPECT_FALSE(npc_request_counter_has_room(2, 0));
    npc_request_counter_start(2, 0); // reaches the lower limit 12: timers 4000
    EXPECT_EQ(c.timer_a, 4000);
    EXPECT_EQ(c.timer_b, 4000);
    EXPECT_EQ(npc_request_counter_level(2, 0), 0);
    EXPECT_TRUE(npc_request_counter_has_room(2, 0));
    // Seventeen starts have been asked for by now (11 + 1 + 5), but the count stops at 15. Between
    // the limits the level was 0, and at the upper limit it is 1.
    for (int i = 0; i < 5; i++) npc_request_counter_start(2, 0);
    EXPECT_EQ(c.count, 15) << "never above the upper limit";
    EXPECT_EQ(npc_request_counter_level(2, 0), 1);

    // This is 300 x 4 = 1200 frames. The countdown of 1000 ends at 0 and does not go negative.
    // Timer A falls from 4000 to 3000, which is timer B's 4000 less 1000, and then stands still
    // for the other 200 frames.
    for (int i = 0; i < 300; i++) npc_request_counter_tick(4);
    EXPECT_EQ(c.timer_a, 3000) << "timer A runs only while it is above timer B - 1000";
    EXPECT_EQ(c.countdown, 0);
    // Below 1000 timer B lets timer A run out: the count restarts and the counter is ready.
    NpcRequestCounter& d = npc_runtime().counters[2];
    d.timer_a = 8;
    d.timer_b = 900;
    // Timer A goes from 8 to 4 here, so nothing is released yet and the count stays at 15. The
    // second tick brings it to 0, which in one go clears the count and timer B and sets ready.
    npc_request_counter_tick(4);
    EXPECT_EQ(c.count, 15);
    npc_request_counter_tick(4);
    EXPECT_EQ(c.count, 0);
    EXPECT_EQ(c.ready, 1);
    EXPECT_EQ(c.timer_b, 0);
    EXPECT_TRUE(npc_request_counter_ready(2));
    npc_request_counter_reset(2, 4);
    EXPECT_EQ(c.timer_a, 5000);
    EXPECT_EQ(c.ready, 0);
    // Resetting the spot table also puts the request counters back: the timer of 5000 just set is
    // dropped and the counter is ready again.
    npc_spot_table_reset();
    EXPECT_EQ(c.timer_a, 0);
    EXPECT_EQ(c.ready, 1);
}

TEST_F(DailyLife, EventAndGuestSlots) {
    struct Case {
        uint16_t clothing, kept;
    };
    // Clothing 0 and the codes 0x2400 to 0x24FE are kept, and so is 0xFE20. 0x24FF is the first
    // code past that range and 0x1234 lies far outside it; both are replaced by 0x2400.
    const Case cases[] = {{0, 0},           {0x2400, 0x2400}, {0x24FE, 0x24FE},
                          {0xFE20, 0xFE20}, {0x24FF, 0x2400}, {0x1234, 0x2400}};
    for (const Case& c : cases) {
        // There are six cases but five slots. Clearing first makes each case land in slot 0, where
        // the check reads it, and leaves exactly one slot taken for the filling loop that follows.
        npc_event_slots_clear();
        EXPECT_EQ(npc_event_slot_set(0xD050, 7, 0xE001, c.clothing), 1);
        EXPECT_EQ(npc_runtime().event_slots[0].clothing, c.kept) << std::hex << c.clothing;
    }
    for (int i = 1; i < 5; i++) EXPECT_EQ(npc_event_slot_set(static_cast<uint16_t>(0xD050 + i), 0, 0, 0), 1);
    EXPECT_EQ(npc_event_slot_set(0xD060, 0, 0, 0), 0) << "five slots";
    EXPECT_EQ(npc_event_slot_by_id(0xD052), 2);
    npc_event_slot_clear(2);
    EXPECT_EQ(npc_event_slot_first_free(), 2);

    town_.put(4, 77);
    // The two bytes are the clothing code 0x2420 with its low byte first. Registering the guest
    // with clothing 0 below has to pick this value up from the record.
    std::memcpy(villager_rec(4) + kVrClothing, "\x20\x24", 2);
    npc_guest_register(0xD076, 0xE000 + 77, 0);
    const NpcGuestSlot& g = npc_runtime().guests[0];
    EXPECT_EQ(g.use, 256);
    EXPECT_EQ(std::memcmp(g.record, villager_rec(4), 0x988), 0) << "the town record is copied";
    EXPECT_EQ(g.clothing, 0x2420) << "clothing 0 takes the record's";
    npc_guest_register(0xD077, 0xE000 + 99, 0x2431);
    uint16_t id;
    std::memcpy(&id, npc_runtime().guests[1].record, 2);
    EXPECT_EQ(id, 0xE000 + 99) << "a villager from elsewhere gets a fresh record";
    EXPECT_EQ(npc_runtime().guests[1].clothing, 0x2431);
    // With this flag set a fresh guest record is given a memory of the current player. Villager 77
    // was put in the town without one, so the memory found below cannot have come from the town's
    // record.
    npc_runtime().guest_memory_flag = 1;
    EXPECT_EQ(npc_guest_register_fresh(0xD078, 0xE000 + 77, 0), 1);
    EXPECT_NE(npc_find_player_memory(common_data.save.players[0], npc_runtime().guests[2].record + kVrMemories, 7), -1);
    EXPECT_EQ(npc_guest_register_fresh(0xD079, 0xE000 + 78, 0), 0) << "three slots";
    npc_special_slots_clear();
    EXPECT_EQ(npc_guest_slot_first_free(), 0);
}

TEST_F(DailyLife, HomePositionsComeFromTheRecordsAndTheHouseRows) {
    static NpcHouseRowData rows[236] = {};
    // The first two numbers of the row are not checked here. The next two end up in house[2] and
    // house[3], and the last two become the item grid and the second grid of the villager's home.
    rows[33] = {1, 2, 54, 55, 476, 477};
    npc_house_rows = rows;
    town_.put(2, 33, 2, 3, 5, 8);
    town_.put(3, 34); // no home
    // A stale id is planted in entry 16, the island villager's, so that the check for 0 further
    // down shows that it was really cleared.
    npc_runtime().homes[16].villager_id = 0xE0DA;
    npc_clear_slots(0, 15);
    npc_home_positions();
    npc_clear_slots(16, 1);
    const NpcHomePosition& h = npc_runtime().homes[2];
    EXPECT_EQ(h.villager_id, 0xE000 + 33);
    // A block is 640 wide and holds 16 units of 40, and the added 20 leads to the middle of the
    // unit. Block 2, unit 5 gives 1280 + 200 + 20 = 1500; block 3, unit 8 gives 1920 + 320 + 20 =
    // 2260.
    EXPECT_FLOAT_EQ(h.home[0], 2 * 640 + 5 * 40 + 20);
    EXPECT_FLOAT_EQ(h.home[2], 3 * 640 + 8 * 40 + 20);
    EXPECT_FLOAT_EQ(h.current[0], h.home[0]);
    EXPECT_EQ(h.present, 1);
    EXPECT_EQ(h.house[2], 54);
    EXPECT_EQ(h.house[3], 55);
    EXPECT_EQ(h.item_grid, 476);
    EXPECT_EQ(h.second_grid, 477);
    const NpcHomePosition& none = npc_runtime().homes[3];
    // The villager does live in slot 3, but without a home its entry keeps id 0 and the default
    // numbers. Anything that searches the homes by id therefore does not find it.
    EXPECT_EQ(none.villager_id, 0);
    EXPECT_EQ(none.second, 0xFFFF);
    EXPECT_EQ(none.house[2], 255);
    EXPECT_EQ(none.item_grid, 203);
    EXPECT_EQ(npc_runtime().homes[16].villager_id, 0) << "the island's record is cleared";
    // The homes hold their own copies of the row's numbers, so the lookups below still answer 476
    // and 477 with the table gone.
    npc_house_rows = nullptr;
    // The field make's room layout numbers of a villager's house come from its home.
    const MessageServices program = message_program_table();
    EXPECT_EQ(program.npc_room_layout_no(0xE000 + 33, 0), 476);
    EXPECT_EQ(program.npc_room_layout_no(0xE000 + 33, 1), 477);
    EXPECT_EQ(program.npc_room_layout_no(0xE000 + 34, 0), -1) << "no home";
    // Entries without a home carry the id 0, so a plain search for 0 would match one of them. It
    // has to answer -1 all the same.
    EXPECT_EQ(program.npc_room_layout_no(0, 0), -1);

    // Display items: furniture (class 1 or 3) outside the excluded ranges, from the home's grid.
    std::vector<uint16_t> grids(2 * 160, 0);
    uint16_t* grid = grids.data() + 160; // grid 477 with base 476
    grid[0] = 0x2400;                    // clothing: no
    grid[1] = 5600;                      // furniture in an excluded range: no
    grid[16] = 0x1010;
    grid[17] = 0x3004;
    npc_runtime().homes[2].item_grid = 477;
    // Two codes pass the filter, 0x1010 and 0x3004, and floor(0.6 x 2) = 1 takes the second.
    random_.queue({0.6f});
    npc_pick_display_items(grids.data(), 476, 2);
    EXPECT_EQ(npc_runtime().homes[2].display_item, 0x3004);
    uint8_t id[14];
    std::memcpy(id, villager_rec(2), 14);
    EXPECT_EQ(npc_own_item(id), 0x3004);

    // A villager room's field make sets the display items up from the layout index it loaded:
    // the records of layouts 476 and 477, codes as field make keeps them (swapped, row-major).
    std::vector<uint8_t> records(2 * kFieldLayoutRecordBytes, 0);
    auto put = [&](int record, int unit, uint16_t code) {
        // A layout record starts with two bytes that are skipped here, followed by one 16-bit code
        // per unit, 16 units to a row. Unit 3 of record 1 is therefore written at
        // kFieldLayoutRecordBytes + 2 + 6.
        std::memcpy(records.data() + record * kFieldLayoutRecordBytes + 2 + 2 * unit, &code, 2);
    };
    put(1, 3, 0x1230);           // the only furniture in the first 10 rows of 10 of layout 477
    put(1, 12, 0x1231);          // column 12: outside the grid
    put(1, 10 * 16 + 2, 0x1232); // row 10: outside the grid
    put(1, 5, 7600);             // excluded range
    FieldLayoutIndex index{records.data(), 2, 476};
    // The item picked above is wiped first, so the check below cannot pass on a leftover. Only one
    // code then qualifies, and floor(0.9 x 1) = 0 selects it.
    npc_runtime().homes[2].display_item = 0;
    random_.queue({0.9f});
    program.npc_room_setup(&index, 416);
    EXPECT_EQ(npc_runtime().homes[2].display_item, 0x1230);
    // Layout 476 is the first record, which was left all zero. Setting up such a room clears the
    // display item and does not keep the one from the previous room.
    npc_runtime().homes[2].item_grid = 476; // an empty room: none
    program.npc_room_setup(&index, 416);
    EXPECT_EQ(npc_runtime().homes[2].display_item, 0);
}

// Event villagers of the 5-participant event type 20 (table index 1).
class EventVillagers : public DailyLife {
protected:
    EventVillagers() {
        // The global table points at a member of this fixture, so the destructor has to take the
        // pointer out again before the next test runs.
        event_npc_layout_data[1] = &data_;
        event_npc_layout_data[6] = nullptr;
        fakes_.event_flags[20] = 1;
        // The event's saved area is this list, so functions that are given no list, such as the
        // random participant, work on the same bytes the tests pass in or compare.
        fakes_.event_slots[{20, 15}] = list_;
    }
    ~EventVillagers() override { event_npc_layout_data[1] = nullptr; }
    static constexpr uint16_t kIds[8] = {0xD032, 0xD033, 0xD034, 0xD035, 0xD036, 0xD074, 0x582B, 0x582A};
    // The bytes are x and z pairs, one pair for each id at the same index: entry 1 stands at (4,
    // 2) and entry 6, the code 0x582B, at (3, 10). The first five entries are the participants'
    // places.
    static constexpr uint8_t kPositions[16] = {2, 2, 4, 2, 6, 2, 8, 2, 10, 2, 6, 6, 3, 10, 10, 10};
    // 0x001B has bits 0, 1, 3 and 4 set. A set bit means that the participant at that place
    // appears as the villager it stands for and wears the event's clothing; bit 2 is clear, so
    // place 2 has a role of its own. 0x2414 is the clothing for kind group 1, and group 0 wears
    // the next code.
    EventNpcLayoutData data_{0x001B, 0x2414, {kIds}, {kPositions}};
    uint8_t list_[44] = {};
};

TEST_F(EventVillagers, ThreeVillagersForFivePlacesLeaveTwoEmpty) {
    for (int i = 0; i < 3; i++) town_.put(i, 10 + i);
    random_.queue({0.9f, 0.0f, 0.0f}); // floor(0.9 x 3) = member 2, then 0 of {0, 1}, then 1
    event_npc_choose(list_, 20);
    // The list holds town slots, in the order in which they were drawn, and 255 marks a place
    // nobody fills. Readers have to skip 255 before they use a value as a slot.
    const uint8_t expected[5] = {2, 0, 1, 255, 255};
    EXPECT_EQ(std::memcmp(list_, expected, 5), 0);
    EXPECT_EQ(event_npc_participant_count(1), 5);
}

TEST_F(EventVillagers, VillagersWhoDoNotKnowThePlayerAreLeftOutWhileEnoughRemain) {
    for (int i = 0; i < 7; i++) {
        town_.put(i, 10 + i);
        if (i >= 3) town_.remember(i, 0);
    }
    // Seven for five: slot 0 is dropped (six would remain); dropping slot 1 would leave five.
    random_.queue({0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    event_npc_choose(list_, 20);
    const uint8_t expected[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(std::memcmp(list_, expected, 5), 0);
}

TEST_F(EventVillagers, RefreshReplacesVillagersWhoMovedAway) {
    for (int i = 0; i < 5; i++) town_.put(i, 10 + i);
    const uint8_t chosen[5] = {0, 1, 2, 255, 255};
    std::memcpy(list_, chosen, 5);
    npc_record_clear(villager_rec(1));
    event_npc_refresh(list_, 20);
    // Villagers who still live here keep their places. Slot 3 takes over the place of the villager
    // who left, and slot 4 fills the first empty one. Four villagers cannot fill five places, so
    // the last stays 255.
    const uint8_t expected[5] = {0, 3, 2, 4, 255};
    EXPECT_EQ(std::memcmp(list_, expected, 5), 0);
    uint16_t id = 0;
    random_.queue({0.99f}); // the last of 0, 3, 2, 4
    EXPECT_EQ(event_npc_random_participant(&id), 1);
    EXPECT_EQ(id, 0xE000 + 14);
    EXPECT_EQ(event_random_participant(&id), 1) << "the game core's name";
    EXPECT_EQ(event_npc_is_participant(0xE000 + 13), 1);
    EXPECT_EQ(event_npc_is_participant(0xE000 + 11), 0);
}

TEST_F(EventVillagers, RoleAndHostSubstitution) {
    town_.kinds = {{10, 0}, {11, 2}};
    town_.put(0, 10); // kind group 1
    town_.put(1, 11); // kind group 0
    uint16_t name = 0xE000 + 10;
    EXPECT_EQ(event_npc_run(&name, 20, 0, 1), 0);
    EXPECT_EQ(name, 0xD033);
    const NpcEventSlot& s0 = npc_runtime().event_slots[0];
    EXPECT_EQ(s0.name_id, 0xD033);
    EXPECT_EQ(s0.value, 0xE000 + 10);
    EXPECT_EQ(s0.villager_id, 0xE000 + 10);
    EXPECT_EQ(s0.clothing, 0x2414);
    // The same call works in both directions. Given the villager it writes the role's id, and
    // given the role it writes back the villager recorded in the event slot, without using up
    // another slot.
    event_npc_run(&name, 20, 0, 1);
    EXPECT_EQ(name, 0xE000 + 10) << "the role's actor finds its villager";

    name = 0xE000 + 11;
    event_npc_run(&name, 20, 1, 2); // bit 2 of 0x1B is clear: a role of its own, no clothing
    EXPECT_EQ(name, 0xD034);
    EXPECT_EQ(npc_runtime().event_slots[1].value, 0xD034);
    EXPECT_EQ(npc_runtime().event_slots[1].clothing, 0);
    name = 0xE000 + 11;
    event_npc_run(&name, 20, 1, 3);
    EXPECT_EQ(npc_runtime().event_slots[2].clothing, 0x2415) << "kind group 0 wears the next clothing";
    name = 0xE000 + 11;
    // The event has five participants, places 0 to 4, so entry 5 leaves the name as it was and
    // takes no event slot. Slots 0 to 2 are the ones in use at this point.
    event_npc_run(&name, 20, 1, 5); // entry 5 is no participant place
    EXPECT_EQ(name, 0xE000 + 11);

    EXPECT_EQ(event_npc_table_find(49), 6);
    EXPECT_EQ(event_npc_table_index(49), -1);
    EXPECT_EQ(event_npc_participant_count(6), 0);
    name = 0xE000 + 12;
    event_npc_run(&name, 49, 2, 0);
    // The name is 0xD020 plus the slot taken: slot 3 gives 0xD023 and slot 4 gives 0xD024. With
    // those two, all five slots are in use.
    EXPECT_EQ(name, 0xD023) << "the first free slot is 3";
    EXPECT_EQ(npc_runtime().event_slots[3].villager_id, 0xE000 + 12);
    name = 0xE000 + 13;
    event_npc_run(&name, 49, 3, 0);
    EXPECT_EQ(name, 0xD024);
    name = 0xE000 + 14;
    event_npc_run(&name, 49, 4, 0);
    EXPECT_EQ(name, 0xE000 + 14) << "no free slot: no change";
    EXPECT_EQ(event_npc_run(&name, 99, 4, 0), -1);
}

TEST_F(EventVillagers, EntriesAndNearness) {
    uint16_t id;
    int32_t x, z;
    EXPECT_EQ(event_npc_entry(20, 6, &id, &x, &z), 1);
    EXPECT_EQ(id, 0x582B);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(z, 10);
    // The layout has eight entries, so index 8 is one past the end and is refused.
    EXPECT_EQ(event_npc_entry(20, 8, &id, &x, &z), 0);
    EXPECT_EQ(event_npc_entry_position(17, 0, &x, &z), 0);
    EXPECT_EQ(event_npc_active_event(), 20);
    // The result tells what is near: 1 for a participant's place and 2 for the stall. Unit (5, 3)
    // is one step away from (4, 2) in both directions, and a diagonal step still counts.
    EXPECT_EQ(event_npc_near_entry(5, 3), 1) << "within one unit of the role at (4, 2)";
    EXPECT_EQ(event_npc_near_entry(0, 15), 0);
    EXPECT_EQ(event_npc_near_entry(3, 10), 2) << "the stall's unit";
}

// The island villager 216 (layout number 592) with a layout of two furniture pieces and four
// placeholders, one of each group.
class Island : public DailyLife {
protected:
    Island() : buffer_(300 * kFieldLayoutRecordBytes, 0) {
        index_ = FieldLayoutIndex{buffer_.data(), 300, 416}; // layout numbers 416-715
        // Layout numbers start at 416, so 592 is record 176 of the buffer.
        uint8_t* entry = buffer_.data() + (592 - 416) * kFieldLayoutRecordBytes;
        // The six codes become positions 0 to 5 in unit order. Positions 0 and 1 are fixed
        // furniture and positions 2 to 5 are the placeholders of groups 0 to 3. 0xFEB4 asks for
        // facing 1 and 0xFEB7 for facing 0, which decides how a gift is turned when it is stored.
        const uint16_t codes[6][2] = {{10, 0x1000}, {20, 0x1104}, {30, 0xFEB4},
                                      {40, 0xFEB7}, {50, 0xFEBB}, {60, 0xFEBF}};
        for (auto [u, code] : codes) std::memcpy(entry + 2 + 2 * u, &code, 2);
        rows_[216] = {0, 0, 20, 40, 0, 0};
        // The rows are needed only while the layouts are refreshed, so the global is set just
        // around that call and does not keep pointing into the fixture.
        npc_house_rows = rows_;
        npc_refresh_layouts(&index_, 416);
        npc_house_rows = nullptr;
        uint8_t* island = npc_island_record();
        npc_island_record_clear(island);
        npc_record_fill(island, 0xE000 + 216);
        island[kVrHomeBlockX] = 1;
        island[kVrHomeBlockZ] = 8;
        // Furniture 0x3000, 0x3004 and 0x3008 of size class 0, 0x300C of 1, 0x3010 of 2, any facing.
        for (uint16_t code = 0x3000; code < 0x3014; code++)
            fakes_.furniture_sizes[code] = code < 0x300C ? 0 : (code < 0x3010 ? 1 : 2);
        make_town_player(1, "BOB     ");
    }
    const uint8_t* alice() { return common_data.save.players[0]; }
    const uint8_t* bob() { return common_data.save.players[1]; }
    std::vector<uint8_t> buffer_;
    FieldLayoutIndex index_{};
    NpcHouseRowData rows_[236] = {};
};

TEST_F(Island, GivingFillsPositionsAndPlaceholderGroups) {
    EXPECT_TRUE(npc_island_give(alice(), 0x1002)) << "another facing of the layout's 0x1000";
    EXPECT_EQ(npc_island_position_owner(0), 0);
    EXPECT_FALSE(npc_island_give(bob(), 0x1001)) << "position 0 is owned";
    EXPECT_TRUE(npc_island_give(bob(), 0x3001));
    EXPECT_TRUE(npc_island_give(bob(), 0x3006));
    EXPECT_FALSE(npc_island_give(bob(), 0x3008)) << "size class 0 fills only groups 0 and 1";
    uint16_t slots[4];
    // The record keeps four 16-bit slot items, one per placeholder group, inside a plain byte
    // array, so they are copied out before they are read as numbers.
    std::memcpy(slots, npc_island_record() + kVrIslandItems, 8);
    EXPECT_EQ(slots[0], 0x3001) << "turned to the placeholder's facing 1";
    EXPECT_EQ(slots[1], 0x3004) << "facing 0";
    EXPECT_TRUE(npc_island_give(alice(), 0x300E));
    std::memcpy(slots, npc_island_record() + kVrIslandItems, 8);
    EXPECT_EQ(slots[2], 0x300C);
    EXPECT_EQ(npc_island_owned_count(), 4);
    EXPECT_EQ(npc_island_position_of(0x1105), 1);
    // 0x3010 was never given. Having size class 2, it belongs to the placeholder of group 3, so
    // the answer is the position it would take and does not mean that the piece is on the island.
    EXPECT_EQ(npc_island_position_of(0x3010), 5);
    EXPECT_TRUE(npc_island_has_furniture(0x1107));
    EXPECT_TRUE(npc_island_lacks_furniture(0x1200));
    EXPECT_FALSE(npc_island_give(alice(), 0x2400)) << "not furniture";

    EXPECT_TRUE(npc_island_remove(0x3007)) << "any facing of the group-1 slot item";
    std::memcpy(slots, npc_island_record() + kVrIslandItems, 8);
    EXPECT_EQ(slots[1], 0);
    EXPECT_EQ(npc_island_position_owner(3), -1);
    // Removing the piece empties both the slot item and the owner of position 3. Both have to go
    // together, or the position would count as owned with nothing to show.
    EXPECT_EQ(npc_island_owned_count(), 3);
}

TEST_F(Island, TakingUntakingAndTheReturn) {
    npc_island_give(alice(), 0x1000);
    // The gift changes the island's record, and the rebuild follows it before the questions about
    // taking are asked.
    npc_island_rebuild();
    EXPECT_FALSE(npc_island_can_take(0x1000)) << "owned positions are taken";
    EXPECT_TRUE(npc_island_can_take(0x1104));
    npc_island_take_today(0x1104);
    EXPECT_FALSE(npc_island_can_take(0x1104));
    EXPECT_TRUE(npc_island_can_take(0x3000));
    npc_island_take_today(0x3000);
    // Taking 0x3000 also reserves the slot of group 0, already turned to facing 1. Undoing it
    // frees that slot again, which is why a second undo has nothing to find.
    EXPECT_EQ(npc_island_state().slot_items[0], 0x3001);
    EXPECT_TRUE(npc_island_can_take(0x3004)) << "group 1 is still free";
    EXPECT_FALSE(npc_island_can_take(0x3002)) << "the same furniture is in a slot";
    EXPECT_TRUE(npc_island_untake_today(0x3000));
    EXPECT_EQ(npc_island_state().slot_items[0], 0);
    EXPECT_FALSE(npc_island_untake_today(0x3000));
    EXPECT_EQ(npc_island_state().today[0], 0x1104);
    // Undoing the taking frees the slot but leaves the piece in today's list.
    EXPECT_EQ(npc_island_state().today[1], 0x3000);

    npc_island_choose_return();
    EXPECT_EQ(npc_island_state().pending_item, 0) << "one owned position: no return";
    npc_island_give(bob(), 0x1104);
    // Two positions are owned now, so a return is possible. floor(0.0 x 2) = 0 picks position 0,
    // which is Alice's 0x1000; the piece and its owner go into the pending fields and the position
    // loses its owner.
    random_.queue({0.0f});
    npc_island_choose_return();
    EXPECT_EQ(npc_island_state().pending_item, 0x1000);
    EXPECT_TRUE(player_id_equal(npc_island_state().pending_person, alice()));
    EXPECT_EQ(npc_island_position_owner(0), -1) << "the returned piece left the island";
}

TEST_F(Island, PicksAndTheAppliedLayout) {
    npc_island_give(alice(), 0x1000);
    npc_island_give(bob(), 0x1104);
    npc_island_give(alice(), 0x3000); // placeholder group 0, facing 1: slot item 0x3001
    uint16_t item = 0;
    random_.queue({0.0f});
    EXPECT_EQ(npc_island_pick_other_owner(alice(), 0, &item), 1) << "bob's memory";
    EXPECT_EQ(item, 0x1104);
    EXPECT_EQ(npc_island_pick_own(alice(), 0x1002), 0) << "alice's only piece outside placeholders is that one";
    // Alice owns positions 0 and 2, and floor(0.99 x 2) = 1 picks the placeholder. Its slot holds
    // 0x3001, and clearing the facing gives 0x3000.
    random_.queue({0.99f});
    EXPECT_EQ(npc_island_pick_of_player(alice()), 0x3000) << "a placeholder gives its slot item at facing 0";
    npc_island_rebuild();
    EXPECT_EQ(npc_island_pick_untaken(), 0) << "both furniture positions are owned";

    const NpcIslandLayout* layout = npc_island_layout_of(0xE000 + 216);
    ASSERT_NE(layout, nullptr);
    uint16_t items[256];
    // The placing is done on a copy, so the loaded layout keeps its placeholder codes. Filled
    // placeholders turn into their slot item and empty ones into 0xFFFF.
    std::memcpy(items, layout->items, sizeof items);
    npc_island_apply_layout(items);
    EXPECT_EQ(items[10], 0x1000);
    EXPECT_EQ(items[20], 0x1104);
    EXPECT_EQ(items[30], 0x3001);
    EXPECT_EQ(items[40], 0xFFFF);
    EXPECT_EQ(items[60], 0xFFFF);
    EXPECT_EQ(npc_island_layout_of(0xE000 + 217), nullptr) << "its layout number is not loaded";
}

TEST_F(Island, WallAndFloorGrowWithTheOwnedPositions) {
    common_data.save.header.scene = 48;
    const std::pair<uint16_t, const uint8_t*> gifts[5] = {
        {0x1000, alice()}, {0x1104, bob()}, {0x3000, alice()}, {0x3004, alice()}, {0x300C, bob()}};
    // The villager's own wall 20 comes with the second owned position and the own floor 40 with
    // the fifth; before that the room has 8 and 32. The five gifts fill the two fixed positions
    // and groups 0 to 2, so the count goes up by one on each pass.
    const int walls[5] = {8, 20, 20, 20, 20}, floors[5] = {32, 32, 32, 32, 40};
    for (int n = 0; n < 5; n++) {
        ASSERT_TRUE(npc_island_give(gifts[n].second, gifts[n].first));
        int32_t wall, floor;
        npc_interior_wall_floor(&wall, &floor);
        EXPECT_EQ(wall, walls[n]) << n + 1 << " owned";
        EXPECT_EQ(floor, floors[n]) << n + 1 << " owned";
    }
    EXPECT_EQ(npc_island_song(), 0x10);
}

TEST_F(Island, ChoosingTheIslandVillager) {
    field_town_kind_flags[1 + 7 * 8] = 0x200000;
    field_town_kind_flags[2 + 7 * 8] = 0x200000;
    uint16_t* blocks = reinterpret_cast<uint16_t*>(common_data.save.island + 0x14);
    // The words hold 256 units per block, so adding 256 reaches the second block, and unit (9, 5)
    // is 5 x 16 + 9 = 89. The home written to the record lies one unit further down, at (9, 6).
    blocks[256 + 5 * 16 + 9] = 0x5851; // the second island block, unit (9, 5)
    random_.queue({0.99f});            // the last of 18: villager 234
    villager_setup_island(npc_island_record());
    uint16_t id;
    std::memcpy(&id, npc_island_record(), 2);
    EXPECT_EQ(id, 0xE000 + 234);
    const uint8_t home[4] = {2, 8, 9, 6};
    EXPECT_EQ(std::memcmp(npc_island_record() + kVrHomeBlockX, home, 4), 0);
    // The bitmap has one bit per villager number: 234 is byte 29, bit 2.
    EXPECT_TRUE((reinterpret_cast<uint8_t*>(&common_data.save)[kArrivalBitmapAt + 234 / 8] >> (234 % 8)) & 1);
    // These flags sit in a global table, so they are put back to 0 for the tests that follow.
    field_town_kind_flags[1 + 7 * 8] = 0;
    field_town_kind_flags[2 + 7 * 8] = 0;
}

TEST_F(DailyLife, WhereAVillagerMayStand) {
    CollisionField field(2, 2); // level units of ground 0 without items
    EXPECT_EQ(npc_can_stand_on_unit(0, 0, 4, 4), 1);
    field.item(5, 4, 0x9000); // never cleared away
    field.set_word(6, 4, CollisionField::word(3, 0, 0, 0, 0, 0));
    field.set_word(7, 4, CollisionField::word(8, 0, 0, 0, 0, 0));
    EXPECT_EQ(npc_can_stand_on_unit(0, 0, 5, 4), 0);
    EXPECT_EQ(npc_can_stand_on_unit(0, 0, 6, 4), 0) << "ground 3";
    EXPECT_EQ(npc_can_stand_on_unit(0, 0, 7, 4), 0) << "ground 8";
    EXPECT_EQ(npc_can_stand_on_unit(5, 5, 0, 0), 0) << "no such block";

    // The centre (8, 8) holds a tree: (7, 7) wins, and later units such as (9, 9) are not nearer
    // in both directions. With (7, 7) sloped, (8, 7) is nearer than (6, 6) in both.
    int32_t ux = -1, uz = -1;
    field.item(8, 8, 0x9000);
    EXPECT_EQ(npc_find_free_spot(&ux, &uz, 0, 0, 2), 1);
    EXPECT_EQ(ux, 7);
    EXPECT_EQ(uz, 7);
    field.set_word(7, 7, CollisionField::word(0, 1, 1, 1, 1, 2));
    npc_find_free_spot(&ux, &uz, 0, 0, 2);
    EXPECT_EQ(ux, 8);
    EXPECT_EQ(uz, 7);

    ux = 7;
    // The two coordinates are both input and output: the search starts from the unit they name and
    // overwrites them with the one it finds.
    uz = 7; // sloped: the next of the nine around is (8, 7)
    EXPECT_TRUE(npc_nearest_standable_unit(&ux, &uz, 0, 0));
    EXPECT_EQ(ux, 8);
    EXPECT_EQ(uz, 7);

    // Blocks are counted from 0 here, so block (1, 2) is entry 2 x 5 + 1 and unit (3, 6) is 6 x 16
    // + 3. Column 5 is therefore outside the town and has to be refused, since 2 x 5 + 5 would be
    // the first block of the next row.
    common_data.save.town_items[2 * 5 + 1][6 * 16 + 3] = 0x5814;
    EXPECT_TRUE(npc_unit_is_house_site(1, 2, 3, 6));
    EXPECT_FALSE(npc_unit_is_house_site(1, 2, 3, 7));
    EXPECT_FALSE(npc_unit_is_house_site(5, 2, 3, 6));
}

TEST_F(DailyLife, MailboxNamesAndHouseOwners) {
    CollisionField field(3, 3);
    town_.put(2, 0x21, 1, 1, 6, 9); // door unit (6, 9) of block (1, 1): mailbox unit (5, 9)
    uint8_t name[8];
    // The mailbox is one unit left of the door: x is 640 + 200 + 20 = 860 and z is 640 + 360 + 20
    // = 1020. Only that unit names the villager; the door's own unit does not.
    const Vec3f mailbox{640 + 5 * 40 + 20, 0, 640 + 9 * 40 + 20};
    EXPECT_TRUE(npc_name_at_position(name, &mailbox));
    // The name fills all 8 bytes and has no terminator, so the length is given when the string is
    // made.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 8), "VE021   ");
    const Vec3f door{640 + 6 * 40 + 20, 0, 640 + 9 * 40 + 20};
    EXPECT_FALSE(npc_name_at_position(name, &door));
    random_.queue({0.0f});
    npc_random_name(name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 8), "VE021   ") << "the only villager";

    npc_record_fill(npc_island_record(), 0xE000 + 220);
    // The first record is taken on purpose, so the owner has to go into the next free one. Only
    // bit 1 is then expected in the block's flags, because this entry was written by hand.
    field.block(0, 0).records[0].code = 0x5001; // a spawn entry in use
    npc_house_owner_setup(48);
    const FieldActorRecord& owner = field.block(0, 0).records[1];
    EXPECT_EQ(owner.code, 0xE000 + 220);
    EXPECT_EQ(owner.ux, 7);
    EXPECT_EQ(owner.uz, 4);
    EXPECT_EQ(owner.argument, 241);
    EXPECT_EQ(owner.value, -1);
    EXPECT_EQ(field.block(0, 0).record_flags, 1 << 1);
}

class DebugPages : public DailyLife {
protected:
    RecordingPrinter printer_;
};

TEST_F(DebugPages, TheVillagerDump) {
    town_.put(4, 20);
    town_.remember(4, 0);
    villager_rec(4)[kVrMemories + kPmFriendship] = 37;
    uint8_t id[14];
    std::memcpy(id, villager_rec(4), 14);
    // The page is chosen by villager id, not by slot, so the id bytes are copied from the record.
    // The 37 set above appears as the first of seven memory cells, and the unused ones print as
    // asterisks.
    npc_debug_select(id);
    npc_debug_state().selector = 0;
    npc_debug_page(printer_.get());
    const std::vector<std::string> expected = {// Memory cells lie nine characters apart, so each row prints as one run.
                                               "3,18,fa64aaff:f000 ",
                                               "3,19,329632ff:f000  37 **** *** **** *** **** *** ",
                                               "3,20,329632ff:**** *** **** *** **** *** "};
    EXPECT_EQ(printer_.lines, expected);

    RecordingPrinter none;
    // The town's slots are 0 to 14, so 15 names no villager and the page has to stay empty.
    npc_debug_state().index = 15;
    npc_debug_page(none.get());
    EXPECT_TRUE(none.lines.empty());
}

TEST_F(DebugPages, TheHeaderPage) {
    npc_debug_state().selector = 1;
    npc_debug_state().header_style = 1;
    npc_debug_page(printer_.get());
    EXPECT_EQ(printer_.lines, std::vector<std::string>{"3,18,fa64aaff:*********************** 1"});

    RecordingPrinter page;
    NpcDebugState& s = npc_debug_state();
    s.header_style = 3;
    s.value = 7;
    s.bits = 0x0005;
    s.add_mask = 0;
    s.edit_mask = 0;
    EXPECT_EQ(npc_debug_add_bit(1), 0x02);
    EXPECT_EQ(npc_debug_edit_bit(7), 0x80);
    npc_debug_set_mtype(5, 0x1F);
    npc_debug_page(page.get());
    // Bits print lowest first, so 0x0005 starts with 101. For the same reason add bit 1 (0x02)
    // shows as 01000000 and edit bit 7 (0x80) as 00000001.
    const std::vector<std::string> expected = {"3,18,fa64aaff: 7    101000000000000",
                                               "3,19,fa64aaff:add bit 01000000  edit bit 00000001",
                                               "3,20,fa64aaff:mtype 5  disp_add 0x1f"};
    EXPECT_EQ(page.lines, expected);
    // The debug state is global, so it is reset here to keep the masks and the style out of later
    // tests.
    s = NpcDebugState{0, 0, 0, 0, 0, 0, 0, 0, -1};
}

TEST_F(DebugPages, TheTravellingVillagerLine) {
    town_.put(3, 0x2B);
    struct Case {
        int index;
        bool travel;
        const char* line;
    };
    // The three columns are the slot, the villager's number in decimal (0x2B is 43) and the
    // traveller's number. Slot 255 means that nobody is moving: it prints as ff and no record is
    // looked up. A missing traveller prints as dashes whatever the slot is.
    const Case cases[] = {{3, true, "3,10,c89632ff:   3  43  99"},
                          {3, false, "3,10,c89632ff:   3  43 ---"},
                          {255, true, "3,10,c89632ff:  ff ---  99"},
                          {255, false, "3,10,c89632ff:  ff --- ---"}};
    for (const Case& c : cases) {
        common_data.save.header.event_code[1] = static_cast<uint8_t>(c.index);
        // The traveller of the case before is cleared first, or the cases without one would still
        // print 99.
        npc_record_clear(town_.travel);
        if (c.travel) {
            npc_record_fill(town_.travel, 0xE000 + 99);
            npc_set_id_byte(town_.travel, 1);
        }
        RecordingPrinter printer;
        npc_debug_moving_line(printer.get());
        EXPECT_EQ(printer.lines, std::vector<std::string>{c.line});
    }
}

} // namespace
TEST_F(EventVillagers, TheDataFileGivesTheEventsLayouts) {
    // The fixture has already filled this entry, so it is emptied first; otherwise the test would
    // pass without the file having supplied anything.
    event_npc_layout_data[1] = nullptr;
    // Event type 20 (table index 1): the same layout as the fixture's, given by the file.
    orv::game_test::GameDataFile game_data("orvelan-game-data 1\n"
                                           "record ids u16 8\n"
                                           "  0xD032 0xD033 0xD034 0xD035 0xD036 0xD074 0x582B 0x582A\nend\n"
                                           "record places u8 16\n  2 2 4 2 6 2 8 2 10 2 6 6 3 10 10 10\nend\n"
                                           "record event20 EventNpcLayoutData 1\n"
                                           "  0x001B 0x2414  @ids - - - - - - -  @places - - - - - - -\nend\n"
                                           "table event_npc_layout_data 1 1\n  @event20\nend\n");
    // Without the file the table entry would still be null, so the test stops here if the data was
    // not applied. The villagers and draws below match the three-villager test, so the same list
    // has to come out.
    ASSERT_TRUE(game_data.applied());
    for (int i = 0; i < 3; i++) town_.put(i, 10 + i);
    random_.queue({0.9f, 0.0f, 0.0f});
    event_npc_choose(list_, 20);
    const uint8_t expected[5] = {2, 0, 1, 255, 255};
    EXPECT_EQ(std::memcmp(list_, expected, 5), 0);
    EXPECT_EQ(event_npc_participant_count(1), 5);
    // The layout belongs to the loaded data, so unloading has to take the pointer out of the table
    // as well.
    data_file_unload();
    EXPECT_EQ(event_npc_layout_data[1], nullptr);
}

} // namespace orv::game_test
