// The event handler families over the event town: the keep-bit rule of start and finish across
// the families, a missing landmark cancelling, a refused scene rebuild failing the start, the
// place results, the hunt's blocks drawn once, the house site's special villager, the river
// visitor's path and counter, the marker build waiting for its date and 6:00, the guest choice,
// a scripted day of a visitor event run by the manager from start to finish, and events saved
// while they ran finished, their structures taken out, when the town is next played on a later
// day.
#include "support/game/event_town.h"
#include "support/game/effect_harness.h"
#include "support/game/save_folder.h"
#include "support/game/town_save.h"

#include "actor/control/ac_event_handlers.h"
#include "actor/control/ac_event_place.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_field_info.h"
#include "game/m_fieldgen.h"
#include "game/m_npc_event.h"
#include "game/m_npc_schedule.h"
#include "game/m_police.h"
#include "game/m_time.h"
#include "game/save_bridge.h"
#include "port/save/home_town.h"
#include "port/save/save_requests.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orv::game_test;

bool g_guest_day = false, g_guest_due = false, g_guest_present = false;

class EventHandlersTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    EventTown town{fakes};

    void SetUp() override {
        town.landmark(2, 4, 4);
        town.landmark(5, 5, 0x8000);
        town.make_manager();
        g_guest_day = g_guest_due = g_guest_present = false;
        event_link_hooks.event_guest_day = []() -> int32_t { return g_guest_day; };
        event_link_hooks.event_guest_due = []() -> int32_t { return g_guest_due; };
        event_link_hooks.event_guest_present = []() -> int32_t { return g_guest_present; };
    }
    EventManagerActor* m() { return town.manager; }
    static event_type_record* row(int type) {
        for (event_type_record& r : event_type_table)
            if (event_record_type(&r) == type) return &r;
        return nullptr;
    }
    int32_t start(int type) { return row(type)->start(m(), row(type)); }
    int32_t finish(int type) { return row(type)->finish(m(), row(type)); }
    int32_t place(int type) { return row(type)->place(m(), row(type)); }
    static std::pair<int, int> block_of(const EventPlace* p) {
        return {static_cast<int>(p->block_x), static_cast<int>(p->block_z)};
    }
};

TEST_F(EventHandlersTest, StartsAndFinishesFollowTheKeepBitAcrossTheFamilies) {
    // Types whose start needs no scene rebuild: first start 1, resumed 2; finish 1, then 2.
    for (int type : {0x4E, 0x4A, 0x4B, 0x4D, 0x03, 0x44, 0x47, 0x45, 0x72, 0x70, 0x73, 0x04, 0x63, 0x5A, 0x6C, 0x11}) {
        SCOPED_TRACE(type);
        town.activate(type);
        EXPECT_EQ(start(type), 1);
        EXPECT_EQ(event_keep_test(type), 1);
        EXPECT_EQ(start(type), 2);
        EXPECT_EQ(finish(type), 1);
        EXPECT_EQ(event_keep_test(type), 0);
        EXPECT_EQ(finish(type), 2);
    }
    // The rows without a family have no procedures; the no-op rows start only.
    EXPECT_EQ(row(0x50)->start, nullptr);
    EXPECT_EQ(row(0x67)->place, nullptr);
    EXPECT_EQ(start(0x48), 1);
    EXPECT_EQ(row(0x48)->finish, nullptr);
}

TEST_F(EventHandlersTest, TheVisitorsAreSearchedIntoTheTownAndTheirFlagBitsSet) {
    town.activate(0x4A);
    town.activate(0x4F);
    start(0x4A);
    start(0x4F);
    EXPECT_EQ(event_flag_test(3), 1);
    EXPECT_EQ(event_flag_test(4), 1);
    const EventPlace* a = event_slot_c_data(0x4A, 81);
    const EventPlace* b = event_slot_c_data(0x4F, 81);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<uint16_t>(a->id), 0xD000);
    EXPECT_EQ(static_cast<uint16_t>(b->id), 0xD006);
    EXPECT_NE(block_of(a), block_of(b)); // a block holding another event's record is passed over
    finish(0x4A);
    EXPECT_EQ(event_flag_test(3), 0);
    EXPECT_EQ(event_flag_test(4), 1);
}

TEST_F(EventHandlersTest, AMissingLandmarkCancelsTheStart) {
    town.delete_manager();
    std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
    town.make_manager();
    for (int type : {0x11, 0x6C, 0x1D, 0x14, 0x0C}) {
        SCOPED_TRACE(type);
        town.activate(type);
        EXPECT_EQ(start(type), 0);
        EXPECT_EQ(town.raw_flags(type), 32);
        EXPECT_EQ(event_keep_test(type), 0);
    }
}

TEST_F(EventHandlersTest, ARefusedSceneRebuildFailsTheFirstStartButNotAResumedOne) {
    town.activate(0x1D);
    event_manager_words().hold = 1;
    EXPECT_EQ(start(0x1D), 0);
    EXPECT_EQ(event_keep_test(0x1D), 0);
    EXPECT_EQ(town.play()->transition_request, 0);
    event_manager_words().hold = 0;
    EXPECT_EQ(start(0x1D), 1);
    EXPECT_EQ(event_keep_test(0x1D), 1);
    EXPECT_EQ(town.play()->transition_request, 11);
    EXPECT_EQ(common_data.rt.events.scene_exit.state, 1);
    // In the rebuilt scene (a new manager), the resumed start needs no second rebuild.
    town.delete_manager();
    town.play()->transition_request = 0;
    town.make_manager();
    event_manager_words().hold = 1;
    EXPECT_EQ(start(0x1D), 2);
    EXPECT_EQ(town.play()->transition_request, 0);
    // Ending it: a refused rebuild fails the finish, an accepted one clears the keep bit.
    EXPECT_EQ(finish(0x1D), 0);
    EXPECT_EQ(event_keep_test(0x1D), 1);
    event_manager_words().hold = 0;
    EXPECT_EQ(finish(0x1D), 1);
    EXPECT_EQ(common_data.rt.events.scene_exit.state, 9);
    EXPECT_EQ(event_keep_test(0x1D), 0);
}

TEST_F(EventHandlersTest, EffectsOfThePoolEventsAreMadeAndEnded) {
    for (auto [type, made, ended] : {std::tuple{0x25, 116, 115}, std::tuple{0x2B, 65, 65}, std::tuple{0x20, 43, 43}}) {
        SCOPED_TRACE(type);
        town.activate(type);
        town.log.clear();
        EXPECT_EQ(start(type), 1);
        EXPECT_NE(std::find(town.log.begin(), town.log.end(), "effect(" + std::to_string(made) + ")"), town.log.end());
        town.delete_manager();
        town.play()->transition_request = 0;
        town.make_manager();
        town.log.clear();
        EXPECT_EQ(finish(type), 1);
        std::vector<std::string> kills{"kill(" + std::to_string(ended) + ")"};
        if (type == 0x25) kills.push_back("kill(116)"); // the shower that makes the stars
        EXPECT_EQ(town.log, kills);
    }
    // The two effect events end their effect even when their keep bit is already clear.
    town.log.clear();
    EXPECT_EQ(finish(0x25), 2);
    EXPECT_EQ(town.log, (std::vector<std::string>{"kill(115)", "kill(116)"}));
    town.log.clear();
    EXPECT_EQ(finish(0x20), 2);
    EXPECT_TRUE(town.log.empty());
}

// The pool events' effects through the real effect controller, at 19:30 with the camera on the
// pool block: made at priority 3 with argument -1 they hold their slots, step, and draw (the
// switch through its volley, the shower through its stars); the finish's kill(type, 0xFFFF) frees
// the fireworks switch at once and gives the moon its 80 frames of ending.
TEST_F(EventHandlersTest, ThePoolEventsEffectsLiveStepDrawAndEndWithTheFinish) {
    EffectController fx(town.play());
    town.shell.camera().center = {5 * 640 + 320.0f, 0.0f, 5 * 640 + 320.0f};
    town.set_time(2003, 5, 10, 19, 30);
    game_clock().day_seconds = 19 * 3600 + 30 * 60;
    auto rebuilt = [&] {
        town.delete_manager();
        town.play()->transition_request = 0;
        town.make_manager();
    };
    auto made = [](effect_instance* e) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(EffectController::slot_priority(e), 3);
        EXPECT_EQ(e->argument, 0xFFFF);
    };

    // The fireworks switch asks its volley at its frame 40, with its own priority and argument.
    town.activate(0x20);
    ASSERT_EQ(start(0x20), 1);
    made(fx.first(43));
    fx.move(39);
    EXPECT_EQ(fx.first(42), nullptr);
    fx.move(1);
    made(fx.first(42));
    fx.move(2);
    EXPECT_FALSE(fx.draw().empty()) << "the volley's first burst";
    rebuilt();
    ASSERT_EQ(finish(0x20), 1);
    EXPECT_EQ(fx.first(43), nullptr);
    fx.move(320);
    ASSERT_TRUE(fx.live().empty()) << "the volley runs out";

    // The moon: its phase angle moves 256 a frame; drawn on the lake; 80 frames of ending.
    rebuilt();
    town.activate(0x2B);
    ASSERT_EQ(start(0x2B), 1);
    effect_instance* moon = fx.first(65);
    made(moon);
    fx.move(3);
    EXPECT_EQ(moon->work[2], 3 * 256);
    EXPECT_FALSE(fx.draw().empty());
    rebuilt();
    ASSERT_EQ(finish(0x2B), 1);
    fx.move(79);
    EXPECT_EQ(fx.first(65), moon) << "ending";
    fx.move(1);
    EXPECT_EQ(fx.first(65), nullptr);
    ASSERT_TRUE(fx.live().empty());

    // The shower counts ten a frame towards its next star; at 19:30 a star comes within 180
    // frames, made with the shower's priority and argument, and drawn.
    rebuilt();
    town.activate(0x25);
    ASSERT_EQ(start(0x25), 1);
    effect_instance* shower = fx.first(116);
    made(shower);
    fx.move(3);
    EXPECT_FLOAT_EQ(shower->offset.x, 30.0f);
    fx.move(177);
    made(fx.first(115));
    EXPECT_FALSE(fx.draw().empty());

    // The finish ends the shower with the stars: the shower lives until it is killed and its kill
    // frees it at once, while a star in flight (kill timer -2) runs out its 320 frames. No new
    // star comes after it.
    rebuilt();
    ASSERT_EQ(finish(0x25), 1);
    EXPECT_EQ(fx.first(116), nullptr);
    EXPECT_NE(fx.first(115), nullptr) << "the star in flight";
    fx.move(400);
    EXPECT_TRUE(fx.live(115).empty());
    EXPECT_TRUE(fx.live().empty());
}

TEST_F(EventHandlersTest, FireworksClearThePoolBlockIntoTheLostAndFoundBeforeTheSwitchEffect) {
    // A loose item of class 2 on the pool block (5,5) of the stored town.
    uint16_t* pool = GrowthTown::items(5, 5);
    pool[3 * 16 + 3] = 0x2201;
    const int before = police_count();
    town.activate(0x20);
    town.log.clear();
    EXPECT_EQ(start(0x20), 1);
    EXPECT_EQ(police_count(), before + 1);
    EXPECT_EQ(pool[3 * 16 + 3], 0);
    EXPECT_EQ(town.log, (std::vector<std::string>{"effect(43)"}));
}

TEST_F(EventHandlersTest, PlaceResultsAreOneForACharacterTwoForNotNowAndZeroForAFailure) {
    town.activate(0x5A, 1 | 16);
    ASSERT_NE(event_place_fixed(m(), row(0x5A), 3, 3, 6, 6, 0xD074, 81), nullptr);
    town.frame();
    m()->walk_row = m()->walk_column = -1;
    EXPECT_EQ(place(0x5A), 1);
    EXPECT_EQ(town.log.back(), "make(53364,3,3,6,6)");
    town.make_result = 0;
    EXPECT_EQ(place(0x5A), 0);
    town.put_player(1, 2, 8, 8);
    town.frame();
    m()->walk_row = m()->walk_column = -1;
    EXPECT_EQ(place(0x5A), 2);
    // Flag-only, house-site and the 0x4D stall have nothing to place.
    EXPECT_EQ(row(0x4E)->place, nullptr);
    EXPECT_EQ(place(0x03), 1);
    EXPECT_EQ(place(0x4D), 1);
    EXPECT_EQ(row(0x4D)->withdraw(m(), row(0x4D)), 1);
    EXPECT_EQ(row(0x4B)->withdraw(m(), row(0x4B)), 0);
}

TEST_F(EventHandlersTest, TheHuntDrawsItsFiveBlocksOnce) {
    town.activate(0x72);
    ASSERT_EQ(start(0x72), 1);
    uint8_t* hunt = event_slot_b_data(0x72, 55);
    ASSERT_NE(hunt, nullptr);
    uint16_t flags;
    std::memcpy(&flags, hunt + 10, 2);
    EXPECT_EQ(flags & 0x8000, 0x8000);
    std::set<std::pair<int, int>> blocks;
    for (int i = 0; i < 5; i++) {
        EXPECT_GE(hunt[i], 1);
        EXPECT_LE(hunt[i], 5);
        EXPECT_GE(hunt[5 + i], 2);
        EXPECT_LE(hunt[5 + i], 5);
        blocks.insert({hunt[i], hunt[5 + i]});
    }
    EXPECT_EQ(blocks.size(), 5u);
    uint8_t before[10];
    std::memcpy(before, hunt, 10);
    EXPECT_EQ(start(0x72), 2);
    EXPECT_EQ(std::memcmp(before, hunt, 10), 0);
    // A first-set record with a negative word: the start returns at once.
    event_slot_c_release(0x72, 81);
    uint8_t* record = event_slot_open(0x72, 54);
    ASSERT_NE(record, nullptr);
    record[2] = 0x00;
    record[3] = 0x80;
    EXPECT_EQ(start(0x72), 2);
    EXPECT_EQ(event_slot_c_data(0x72, 81), nullptr);
}

// The hunt's finish takes every collected item (0x2D28-0x2D2C) out of the current player's 15
// pockets and leaves the rest of the record: the other items and the word after the pockets.
TEST_F(EventHandlersTest, TheHuntsFinishTakesTheCollectedItemsOutOfThePockets) {
    uint8_t* record = common_data.save.players[0];
    player_record_init(record);
    common_data.rt.player_record = record;
    common_data.rt.player_no = 0;
    const uint16_t items[15] = {0x2D28, 0x2200, 0x2D2C, 0, 0x2D27, 0, 0, 0, 0, 0, 0, 0, 0, 0x2D2D, 0x2D2A};
    for (int slot = 0; slot < 15; slot++) player_pocket_set(record, slot, items[slot], 0);
    const uint16_t after_pockets = 0x2D29;
    std::memcpy(record + kPrPockets + 30, &after_pockets, 2);
    town.activate(0x72);
    ASSERT_EQ(start(0x72), 1);
    ASSERT_EQ(finish(0x72), 1);
    const uint16_t left[15] = {0, 0x2200, 0, 0, 0x2D27, 0, 0, 0, 0, 0, 0, 0, 0, 0x2D2D, 0};
    for (int slot = 0; slot < 15; slot++) EXPECT_EQ(player_pocket_item(record, slot), left[slot]) << slot;
    uint16_t word;
    std::memcpy(&word, record + kPrPockets + 30, 2);
    EXPECT_EQ(word, after_pockets) << "no pocket of its own";
}

// The house site of type 0x18 registers its special villager 0xD08F in a guest slot for the
// villager its first-set record names, and only while no slot holds 0xD08F yet; a record naming
// no villager registers none.
TEST_F(EventHandlersTest, TheHouseSiteRegistersItsSpecialVillagerForTheRecordsVillager) {
    struct Case {
        const char* what;
        uint16_t id;
        bool registered;
    };
    const Case cases[] = {
        {"a villager", 0xE00C, true},
        {"a special character", 0xD004, false},
        {"no one", 0x0000, false},
    };
    auto slots_of_0xd08f = [] {
        int n = 0;
        for (const NpcGuestSlot& g : npc_runtime().guests) n += g.name_id == 0xD08F ? 1 : 0;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        npc_guest_slots_clear();
        town.activate(0x18);
        uint8_t* record = event_slot_open(24, 0);
        ASSERT_NE(record, nullptr);
        std::memcpy(record, &c.id, 2);
        start(0x18);
        const int32_t slot = npc_guest_slot_by_id(0xD08F);
        if (c.registered) {
            ASSERT_GE(slot, 0);
            const NpcGuestSlot& g = npc_runtime().guests[slot];
            EXPECT_EQ(g.villager_id, c.id);
            EXPECT_EQ(g.use, 256);
            uint16_t held = 0;
            std::memcpy(&held, g.record, 2);
            EXPECT_EQ(held, c.id) << "the slot holds the villager's record";
        } else {
            EXPECT_EQ(slot, -1);
        }
        start(0x18);
        EXPECT_EQ(slots_of_0xd08f(), c.registered ? 1 : 0) << "registered once";
        finish(0x18);
        event_slot_release(24, 0);
    }
    npc_guest_slots_clear();
}

// Without a first-set record the type-0x18 start opens one and names in it a villager that may
// move in (outside the town and the arrival bitmap, the first kind of a shuffled order), marks it
// in the bitmap and registers 0xD08F for it; the tent stands on the town's house site.
TEST_F(EventHandlersTest, TheTentEventBringsANewVillagerAndPitchesOnAHouseSite) {
    town.delete_manager();
    town.field.item(3 * 16 + 6, 2 * 16 + 9, 0x5813);
    town.make_manager();
    ASSERT_EQ(m()->house_count, 1u);
    fakes.npc_kind = 3; // every villager of kind 3: the kinds before it in the order have none
    uint8_t* bitmap = reinterpret_cast<uint8_t*>(&common_data.save) + kArrivalBitmapAt;
    std::memset(bitmap, 0, 32);
    bitmap[0] = 0x0F; // villagers 0-3 have lived here
    const uint16_t resident = 0xE004;
    std::memcpy(common_data.save.villagers[0], &resident, 2);
    npc_guest_slots_clear();
    ScriptedRandom random;
    random.queue_repeat(0.0f, 12); // six swaps of kind 0 with itself: kinds 0, 1, ..., 5
    random.queue({0.0f});          // the first candidate: 5 (not 0-3, not the resident 4)
    town.activate(0x18);
    ASSERT_EQ(event_slot_data(24, 0), nullptr);
    EXPECT_EQ(start(0x18), 1);
    const uint8_t* record = event_slot_data(24, 0);
    ASSERT_NE(record, nullptr);
    uint16_t villager = 0;
    std::memcpy(&villager, record, 2);
    EXPECT_EQ(villager, 0xE005);
    EXPECT_EQ(bitmap[0], 0x2F);
    const int32_t slot = npc_guest_slot_by_id(0xD08F);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(npc_runtime().guests[slot].villager_id, 0xE005);
    const EventPlace* tent = event_slot_c_data(0x18, 81);
    ASSERT_NE(tent, nullptr);
    EXPECT_EQ(block_of(tent), std::make_pair(3, 2));
    EXPECT_EQ(tent->unit_x, 6u);
    EXPECT_EQ(tent->unit_z, 9u);
    finish(0x18);
    event_slot_release(24, 0);
    npc_guest_slots_clear();
}

TEST_F(EventHandlersTest, TheRiverVisitorWalksThePathOfMarkedBlocksByItsCounter) {
    int south = -1, east = -1, stop = -1;
    for (int k = 0; k < 108; k++) {
        const int d = fieldgen_river_direction(k);
        if (d == 2 && south < 0) south = k;
        if (d == 3 && east < 0) east = k;
        if (d != 1 && d != 2 && d != 3 && stop < 0) stop = k;
    }
    ASSERT_GE(south, 0);
    ASSERT_GE(east, 0);
    ASSERT_GE(stop, 0);
    // The river enters at (2,1) and runs (2,1) south, (2,2) east, (3,2) south, (3,3) stops.
    field_town_kind_flags[2 + 7 * 1] |= 0x80;
    field_town_kinds[2 + 7 * 1] = static_cast<uint8_t>(south);
    field_town_kinds[2 + 7 * 2] = static_cast<uint8_t>(east);
    field_town_kinds[3 + 7 * 2] = static_cast<uint8_t>(south);
    field_town_kinds[3 + 7 * 3] = static_cast<uint8_t>(stop);
    town.field.item(2 * 16 + 3, 2 * 16 + 3, 0xFE1D);
    town.field.item(3 * 16 + 9, 3 * 16 + 9, 0xFE1E);
    int32_t columns[29], rows[29];
    ASSERT_EQ(event_river_path(columns, rows), 2);
    EXPECT_EQ(std::make_pair(columns[0], rows[0]), std::make_pair(2, 2));
    EXPECT_EQ(std::make_pair(columns[1], rows[1]), std::make_pair(3, 3));

    town.activate(0x71);
    struct Case {
        uint8_t counter, after;
        std::pair<int, int> block;
    };
    for (const Case& c :
         {Case{0, 0x00, {3, 3}}, Case{1, 0x81, {2, 2}}, Case{0x81, 0x81, {2, 2}}, Case{5, 0x00, {3, 3}}}) {
        SCOPED_TRACE(c.counter);
        event_manager_words().river_counter = c.counter;
        event_slot_c_release(0x71, 81);
        event_keep_clear(0x71);
        EXPECT_EQ(start(0x71), 1);
        EXPECT_EQ(event_manager_words().river_counter, c.after);
        const EventPlace* p = event_slot_c_data(0x71, 81);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(block_of(p), c.block);
        EXPECT_EQ(static_cast<uint16_t>(p->id), 0xD06E);
    }
    std::fill(std::begin(field_town_kinds), std::end(field_town_kinds), 0);
}

TEST_F(EventHandlersTest, TheMarkersAreBuiltOnlyFromSixOnTheDayAfterTheyWereSet) {
    EventBridgePlan& w = event_bridge_plan();
    w = EventBridgePlan{2, 3, kBridgePlanned, 0, PackedDate{2003, 5, 10}}; // built from today
    town.field.item(2 * 16 + 4, 3 * 16 + 4, 0xFE1D);
    town.set_time(2003, 5, 10, 5);
    EXPECT_EQ(place(0x70), 0);
    town.set_time(2003, 5, 10, 6);
    EXPECT_EQ(place(0x70), 1);
    EXPECT_EQ(w.flags & kBridgeBuilt, kBridgeBuilt);
    EXPECT_NE(town.field.block(2, 3).items[4 * 16 + 4], 0xFE1D);
    // Built once: later walks succeed without work.
    town.field.item(2 * 16 + 4, 3 * 16 + 4, 0xFE1D);
    EXPECT_EQ(place(0x70), 1);
    EXPECT_EQ(town.field.block(2, 3).items[4 * 16 + 4], 0xFE1D);
    // Set yesterday: before six is no longer a reason to wait.
    w.flags = kBridgePlanned;
    w.date = PackedDate{2003, 5, 9};
    town.set_time(2003, 5, 10, 3);
    EXPECT_EQ(place(0x70), 1);
}

// With the program's calls the dated visitor (the turnip seller) comes on a Sunday once the day's
// town growth has run: the last growth date is empty or not earlier than the day's 6:00.
TEST_F(EventHandlersTest, TheDatedVisitorComesOnASundayOnceTheDaysGrowthHasRun) {
    event_link_hooks.town_dated_condition = event_link_program_hooks().town_dated_condition;
    const RtcDateTime empty = kRtcEmpty;
    const auto at = [](int day, int hour, int minute) {
        return RtcDateTime{
            0, static_cast<uint8_t>(minute), static_cast<uint8_t>(hour), static_cast<uint8_t>(day), 0, 5, 2003};
    };
    struct Case {
        int day, hour; // May 2003: the 4th is a Sunday
        RtcDateTime last_growth;
        bool comes;
    } cases[] = {
        {4, 12, at(4, 6, 0), true},    // grown at 6:00 sharp
        {4, 12, empty, true},          // never grown
        {4, 12, at(3, 18, 0), false},  // not yet grown today
        {4, 5, at(3, 6, 10), false},   // before 6:00 the day has not begun
        {5, 12, at(5, 7, 0), false},   // a Monday
        {10, 12, at(10, 7, 0), false}, // a Saturday
    };
    town.activate(0x45);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "day " << c.day << " hour " << c.hour);
        town.set_time(2003, 5, c.day, c.hour);
        common_data.save.last_growth = c.last_growth;
        event_slot_c_release(0x45, 81);
        event_keep_clear(0x45);
        EXPECT_EQ(start(0x45), 1);
        const EventPlace* p = event_slot_c_data(0x45, 81);
        if (c.comes) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(static_cast<uint16_t>(p->id), 0xD007);
        } else {
            EXPECT_EQ(p, nullptr);
        }
    }
    common_data.save.last_growth = kRtcEmpty;
}

TEST_F(EventHandlersTest, TheGuestIsChosenByTheWeekdayThenTheRecord) {
    struct Case {
        bool day, due, present;
        int player;
        uint16_t character;
        uint8_t choice;
    };
    const Case cases[] = {
        {true, true, true, 0, 0xD075, 0}, {false, true, true, 0, 0xD077, 1}, {false, false, true, 0, 0xD075, 0},
        {false, false, false, 0, 0, 0},   {true, false, false, 4, 0, 0},
    };
    town.activate(0x73);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << c.due << c.present << " player " << c.player);
        g_guest_day = c.day;
        g_guest_due = c.due;
        g_guest_present = c.present;
        common_data.rt.player_no = static_cast<uint8_t>(c.player);
        event_manager_words().guest_choice = 9;
        event_slot_c_release(0x73, 81);
        event_keep_clear(0x73);
        EXPECT_EQ(start(0x73), 1);
        EXPECT_EQ(event_manager_words().guest_choice, c.choice);
        const EventPlace* p = event_slot_c_data(0x73, 81);
        if (c.character == 0) {
            EXPECT_EQ(p, nullptr);
        } else {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(static_cast<uint16_t>(p->id), c.character);
        }
    }
    common_data.rt.player_no = 0;
    // Placing: the chosen guest needs the record's villager, the other one a guest present.
    event_manager_words().guest_choice = 1;
    EXPECT_EQ(place(0x73), 2);
}

// The train record as the train traveller leaves it: the player who drew the design (BEN, or
// nobody) and how often the design's commenter was spoken to.
void train_design_record_of(bool remembered, uint8_t talks) {
    std::memset(&train_design_record(), 0, sizeof(TrainDesignRecord));
    if (remembered)
        std::memcpy(train_design_record().player, common_data.save.players[0], 20);
    else
        player_id_clear(train_design_record().player);
    train_design_record().talk_count = talks;
}

// With the program's calls the guest comes on weekdays 2, 4, 6 and above, and on the other days
// the train design's commenter comes while the train record remembers the player who drew the
// design and was spoken to fewer than ten times; asked at ten talks the record forgets the player.
TEST_F(EventHandlersTest, TheProgramsGuestComesOnItsWeekdaysAndWhileTheTrainRecordRemembersAPlayer) {
    const EventLinkHooks program = event_link_program_hooks();
    event_link_hooks.event_guest_day = program.event_guest_day;
    event_link_hooks.event_guest_due = program.event_guest_due;
    event_link_hooks.event_guest_present = program.event_guest_present;
    make_town_player(0, "BEN", 0xF001, true);
    town.activate(0x73);
    struct Case {
        const char* name;
        bool remembered;
        uint8_t talks;
        bool every_day;
    };
    for (const Case& c : {Case{"nobody remembered", false, 0, false}, Case{"nine talks", true, 9, true},
                          Case{"no talk yet", true, 0, true}, Case{"ten talks", true, 10, false}}) {
        train_design_record_of(c.remembered, c.talks);
        // 4 to 10 May 2003: Sunday (weekday 0) to Saturday (weekday 6).
        for (int weekday = 0; weekday <= 6; weekday++) {
            SCOPED_TRACE(testing::Message() << c.name << ", weekday " << weekday);
            set_game_now(
                RtcDateTime{0, 0, 12, static_cast<uint8_t>(4 + weekday), static_cast<uint8_t>(weekday), 5, 2003});
            event_slot_c_release(0x73, 81);
            event_keep_clear(0x73);
            EXPECT_EQ(start(0x73), 1);
            const EventPlace* p = event_slot_c_data(0x73, 81);
            if (c.every_day || weekday == 2 || weekday == 4 || weekday == 6) {
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(static_cast<uint16_t>(p->id), 0xD075);
            } else {
                EXPECT_EQ(p, nullptr);
            }
        }
        uint16_t id = 0;
        std::memcpy(&id, train_design_record().player + kPrPlayerId, 2);
        EXPECT_EQ(id, c.remembered && c.talks < 10 ? 0xF001 : 0xFFFF) << c.name;
    }
}

// Placing the commenter registers it in a guest slot; with every guest slot taken the
// registration fails and so does the placement (2).
TEST_F(EventHandlersTest, TheCommentersPlacementFailsWhenItsGuestRegistrationFails) {
    const EventLinkHooks program = event_link_program_hooks();
    event_link_hooks.event_guest_day = program.event_guest_day;
    event_link_hooks.event_guest_present = program.event_guest_present;
    MessageServices& services = message_services();
    const auto fake_register = services.npc_guest_register;
    services.npc_guest_register = message_program_table().npc_guest_register;
    make_town_player(0, "BEN", 0xF001, true);
    train_design_record_of(true, 2);
    town.activate(0x73);
    // Monday 5 May 2003: not a guest day, the record brings the commenter.
    set_game_now(RtcDateTime{0, 0, 12, 5, 1, 5, 2003});
    struct Case {
        const char* name;
        int taken;
        bool placed;
    };
    for (const Case& c : {Case{"a free guest slot", 0, true}, Case{"every guest slot taken", kNpcGuestSlots, false}}) {
        SCOPED_TRACE(c.name);
        npc_guest_slots_clear();
        for (int i = 0; i < c.taken; i++)
            ASSERT_EQ(npc_guest_register_in(static_cast<uint16_t>(0xD07A + i), static_cast<uint16_t>(0xE000 + i), 0),
                      1);
        event_slot_c_release(0x73, 81);
        event_keep_clear(0x73);
        ASSERT_EQ(start(0x73), 1);
        const EventPlace* p = event_slot_c_data(0x73, 81);
        ASSERT_NE(p, nullptr);
        // The player walks into the commenter's block.
        town.put_player(static_cast<int>(p->block_x), static_cast<int>(p->block_z), 8, 8);
        town.frame();
        m()->walk_row = m()->walk_column = -1;
        const int32_t result = place(0x73);
        if (c.placed) {
            EXPECT_NE(result, 2);
            const int32_t slot = npc_guest_slot_by_id(0xD075);
            ASSERT_GE(slot, 0);
            EXPECT_EQ(npc_runtime().guests[slot].use, 256);
        } else {
            EXPECT_EQ(result, 2);
            EXPECT_EQ(npc_guest_slot_by_id(0xD075), -1);
        }
    }
    npc_guest_slots_clear();
    services.npc_guest_register = fake_register;
}

// With the program's calls the day-counting guest (0xD077) comes on a day that is no guest
// weekday, while the train record remembers nobody, when the pending record is 7 days old or more
// and the current player has not met it; placing it registers it as guest for the record's
// villager.
TEST_F(EventHandlersTest, TheDayCountingGuestComesForThePendingRecordsVillager) {
    const EventLinkHooks program = event_link_program_hooks();
    event_link_hooks.event_guest_day = program.event_guest_day;
    event_link_hooks.event_guest_due = program.event_guest_due;
    event_link_hooks.event_guest_present = program.event_guest_present;
    MessageServices& services = message_services();
    const auto fake_register = services.npc_guest_register;
    services.npc_guest_register = message_program_table().npc_guest_register;
    make_town_player(0, "BEN", 0xF001, true);
    train_design_record_of(false, 0);
    town.activate(0x73);
    // Monday 5 May 2003.
    set_game_now(RtcDateTime{0, 0, 12, 5, 1, 5, 2003});
    struct Case {
        const char* name;
        bool set;
        uint8_t day; // of April
        uint16_t seen;
        bool comes;
    };
    const Case cases[] = {
        {"no record", false, 28, 0, false},
        {"6 days", true, 29, 0, false},
        {"7 days", true, 28, 0, true},
        {"8 days, another player met it", true, 27, 0x2, true},
        {"8 days, this player met it", true, 27, 0x1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(common_data.save.pending, 0, 12);
        if (c.set) {
            const uint16_t villager = 0xE00A;
            std::memcpy(common_data.save.pending, &villager, 2);
            std::memcpy(common_data.save.pending + 2, &c.seen, 2);
            const RtcDateTime date{0, 0, 9, c.day, 1, 4, 2003};
            std::memcpy(common_data.save.pending + 4, &date, sizeof date);
        }
        npc_guest_slots_clear();
        event_slot_c_release(0x73, 81);
        event_keep_clear(0x73);
        ASSERT_EQ(start(0x73), 1);
        const EventPlace* p = event_slot_c_data(0x73, 81);
        if (!c.comes) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(static_cast<uint16_t>(p->id), 0xD077);
        EXPECT_EQ(event_manager_words().guest_choice, 1);
        town.put_player(static_cast<int>(p->block_x), static_cast<int>(p->block_z), 8, 8);
        town.frame();
        m()->walk_row = m()->walk_column = -1;
        EXPECT_NE(place(0x73), 2);
        const int32_t slot = npc_guest_slot_by_id(0xD077);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(npc_runtime().guests[slot].villager_id, 0xE00A);
    }
    std::memset(common_data.save.pending, 0, 12);
    npc_guest_slots_clear();
    services.npc_guest_register = fake_register;
}

TEST_F(EventHandlersTest, AVisitorsDayStartsPlacesRelocatesAndFinishes) {
    // 9:00, 10 May: the calendar switches the visitor of type 0x4A on.
    town.set_time(2003, 5, 10, 9);
    town.activate(0x4A, 1, 0x3FE00); // 9:00 to 17:59
    town.record().change_count = 1;
    town.frame();
    EXPECT_EQ(town.raw_flags(0x4A), 1 | 16);
    EXPECT_EQ(event_keep_test(0x4A), 1);
    const EventPlace* p = event_slot_c_data(0x4A, 81);
    ASSERT_NE(p, nullptr);
    // Salt 0xD000 + 81 + 0x4A at 9:00:00: v = |27 + 9 x 53403 + 3r + 50| mod 25 starts at (5,2).
    EXPECT_EQ(block_of(p), std::make_pair(5, 2));
    // The player in (3,3): not placed.
    town.in_transition = true;
    town.frame();
    town.in_transition = false;
    town.frame();
    EXPECT_EQ(town.raw_flags(0x4A) & 4, 0);
    EXPECT_TRUE(
        std::none_of(town.log.begin(), town.log.end(), [](const std::string& s) { return s.rfind("make", 0) == 0; }));
    // Entering the visitor's block makes the character.
    town.put_player(5, 2, 2, 2);
    town.in_transition = true;
    town.frame();
    town.in_transition = false;
    town.frame();
    EXPECT_EQ(town.raw_flags(0x4A), 1 | 16 | 4);
    EXPECT_EQ(std::count(town.log.begin(), town.log.end(), "make(53248,5,2,8,8)"), 1);
    // The visitor asks to move on: it reports its place (flag 2) with the relocation flag.
    event_set_flags(0x4A, 64);
    event_slot_c_store_position(0x4A, nullptr);
    town.frame();
    EXPECT_EQ(town.raw_flags(0x4A), 1 | 16);
    p = event_slot_c_data(0x4A, 81);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(block_of(p), std::make_pair(5, 2));
    // At 18:00 the calendar ends the visit: finished, its keep bit and flag bit gone.
    town.set_time(2003, 5, 10, 18);
    event_update_hour();
    ASSERT_EQ(town.raw_flags(0x4A) & 1, 0);
    town.record().change_count = 2;
    town.frame();
    EXPECT_EQ(town.raw_flags(0x4A), 0);
    EXPECT_EQ(event_keep_test(0x4A), 0);
    EXPECT_EQ(event_flag_test(3), 0);
}

} // namespace

namespace {

using namespace orv::game_test;

// The town saved now as the save attendant does, and played again on a later day: the program
// starts afresh, loads the save and starts its player 0; the day's calendar holds none of the
// earlier day's events.
void saved_and_played_again(EventTown& town, int year, int month, int day) {
    town.delete_manager();
    hmts::save::home_state().save_allowed = true;
    ASSERT_TRUE(pc_save_home_town());
    common_block_clear();
    event_clear_active();
    town.play()->transition_request = 0; // a new play state
    town.set_time(year, month, day, 12);
    ASSERT_TRUE(pc_load_home_town());
    int32_t result = -1;
    ASSERT_EQ(pc_card_save_step(0, 0, 1, &result), 0);
    common_data.rt.player_no = 0;
    common_data.rt.player_record = common_data.save.players[0];
}

class EventKeepBits : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    EventTown town{fakes};
    SaveFolder folder{"event_keep"};

    void SetUp() override {
        install_save_bridge();
        pc_keep_blocks_alloc();
        build_town_save();
        common_data.rt.player_no = 0;
        common_data.rt.player_record = common_data.save.players[0];
    }
    // The event on from the hour given, started by the manager's first frame.
    void started(int type, int year, int month, int day, int hour, uint32_t hours) {
        town.set_time(year, month, day, hour);
        town.make_manager();
        town.activate(type, 1, hours);
        town.record().change_count = 1;
        town.frame();
        ASSERT_EQ(town.raw_flags(type) & 16, 16);
        ASSERT_EQ(event_keep_test(type), 1);
    }
};

// The night's hunt starts at three (its keep bit set), the player collects one of its items and
// saves; the town is next played twelve days later, when no hunt is on. The hunt's finish runs
// then: the collected item leaves the pockets and the keep bit is cleared, so that the next hunt
// starts as a first one.
TEST_F(EventKeepBits, AnEventStartedOnAnEarlierDayIsFinishedWhenTheSavedTownIsNextPlayed) {
    constexpr int kHunt = 0x72;
    constexpr uint16_t kCollected = 0x2D2A;
    town.landmark(2, 4, 4);
    ASSERT_NO_FATAL_FAILURE(started(kHunt, 2003, 5, 10, 3, 0xF));
    player_pocket_set(player_current(), 4, kCollected, 0);
    ASSERT_NO_FATAL_FAILURE(saved_and_played_again(town, 2003, 5, 22));
    ASSERT_EQ(event_keep_test(kHunt), 1) << "the keep bit is saved";
    ASSERT_EQ(player_pocket_item(player_current(), 4), kCollected);
    town.landmark(2, 4, 4);
    town.make_manager();
    town.frame();
    EXPECT_EQ(event_keep_test(kHunt), 0);
    EXPECT_EQ(player_pocket_item(player_current(), 4), 0);
    // It was only finished: nothing of the hunt is on.
    town.frame();
    EXPECT_EQ(town.raw_flags(kHunt), 0);
    EXPECT_EQ(event_slot_c_data(kHunt, kSlotMain), nullptr);
}

// A structure saved with its event stands in the saved layout while the place the start recorded
// lives for the run only: the finish, days later, still takes it out. The fortune teller's tent
// (0x4D, 0x5827) pitched on the town's house site; the June fishing tournament's stand (0x1D,
// 0x5838 of its layout, index 6) in the pool block.
TEST_F(EventKeepBits, AStructureSavedWithItsEventLeavesWhenTheEventIsFinishedDaysLater) {
    constexpr uint16_t kTentItem = 0x5827;
    town.field.item(3 * 16 + 6, 2 * 16 + 9, 0x5813);
    ASSERT_NO_FATAL_FAILURE(started(0x4D, 2003, 5, 10, 12, 0xFFFFFF));
    const uint16_t* site = field_block_items(3, 2);
    ASSERT_NE(site, nullptr);
    ASSERT_EQ(site[9 * 16 + 6], kTentItem);
    ASSERT_EQ(event_flag_test(5), 1) << "the tent is open";

    constexpr uint16_t kStand = 0x5838;
    static const uint16_t ids[8] = {0, 0, 0, 0, 0, 0xD01D, kStand, 0};
    static const uint8_t units[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 9, 8, 6, 0, 0};
    static const EventNpcLayoutData layout = {
        0, 0, {ids, ids, ids, ids, ids, ids, ids, ids}, {units, units, units, units, units, units, units, units}};
    const int index = event_npc_table_find(0x1D);
    ASSERT_GE(index, 0);
    const EventNpcLayoutData* kept_layout = event_npc_layout_data[index];
    event_npc_layout_data[index] = &layout;
    town.delete_manager();
    town.landmark(5, 5, 0x8000);
    ASSERT_NO_FATAL_FAILURE(started(0x1D, 2003, 6, 7, 12, 0x3FFC0));
    const uint16_t* pool = field_block_items(5, 5);
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool[6 * 16 + 8], kStand);

    ASSERT_NO_FATAL_FAILURE(saved_and_played_again(town, 2003, 7, 16));
    ASSERT_EQ(event_slot_c_data(0x4D, kSlotMain), nullptr) << "the recorded places are gone";
    ASSERT_EQ(event_slot_c_data(0x1D, 6), nullptr);
    ASSERT_EQ(event_flag_test(5), 0);
    // The harness town's landmark and the tournament's layout, as the program's town and data
    // give them again.
    town.landmark(5, 5, 0x8000);
    event_npc_layout_data[index] = &layout;
    town.make_manager();
    town.frame();
    EXPECT_EQ(event_keep_test(0x4D), 0);
    EXPECT_EQ(event_keep_test(0x1D), 0);
    EXPECT_EQ(common_data.rt.events.scene_exit.state, 9) << "the tournament's end rebuilds the town";
    for (int unit = 0; unit < 256; unit++) {
        EXPECT_NE(site[unit], kTentItem) << unit;
        EXPECT_NE(pool[unit], kStand) << unit;
    }
    event_npc_layout_data[index] = kept_layout;
}

} // namespace
