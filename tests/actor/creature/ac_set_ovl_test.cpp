// The spawn sets: the fish set's periods and blends, place tests, units and picks at the town's
// rank; the insect set's flowers in fair weather and rain, the ant's exclusive places, swarms,
// the list kept between visits and the spirits in the night hunt's blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actor/creature/ac_insect.h"
#include "actor/creature/ac_set_ovl.h"
#include "actor/special/ac_train_companion.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_time.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "support/game/creature_rig.h"
#include "support/game/event_town.h"

namespace {
using namespace orv::game_test;

struct SetRig {
    FreshTown town; // before the rig: the town's reset clears the service tables
    CreatureRig rig;
    ScriptedRandom random;
    SpawnSetControl control{};
    void at(int month, int day, int hour) { game_clock().now = rtc_at(2003, month, day, hour, 0, 0); }
    int insects_made() {
        int n = 0;
        for (int i = 0; i < kInsectPool; ++i) n += rig.insects->records[i].in_use;
        return n;
    }
};

TEST(FishSpawnSet, PeriodsTimeClassesAndPlaces) {
    EXPECT_EQ(fish_period(1, 1), 0);
    EXPECT_EQ(fish_period(3, 15), 4);
    EXPECT_EQ(fish_period(3, 16), 5);
    EXPECT_EQ(fish_period(12, 31), 23);
    const int classes[24] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 0, 0, 0};
    for (int h = 0; h < 24; ++h) EXPECT_EQ(fish_time_class(h), classes[h]) << h;
    EXPECT_TRUE(fish_place_test(0, 0x8000));
    EXPECT_FALSE(fish_place_test(0, 0x80));
    EXPECT_TRUE(fish_place_test(1, 0x100));
    EXPECT_FALSE(fish_place_test(2, 0x800));
    for (uint8_t p = 3; p <= 6; ++p) EXPECT_TRUE(fish_place_test(p, 0));
    // Time class 3 shares class 1's river list; the sea's period 15 has its own daytime list.
    EXPECT_EQ(fish_set_river_list(8, 3)->entries, fish_set_river_list(8, 1)->entries);
    EXPECT_EQ(fish_set_river_list(17, 2)->entries[9].kind, 22);
    EXPECT_EQ(fish_set_river_list(17, 2)->entries[9].weight, 50);
    EXPECT_EQ(fish_set_river_list(0, 0)->entries[1].place, 0); // kinds 1, 9 and 10 need flag 0x8000
    EXPECT_EQ(fish_set_river_list(4, 1)->entries[11].kind, 19);
    EXPECT_EQ(fish_set_river_list(4, 1)->entries[11].place, 1);
    EXPECT_EQ(fish_set_sea_list(15, 2)->entries[0].weight, 87);
    EXPECT_EQ(fish_set_sea_list(15, 0)->entries[0].weight, 77);
    EXPECT_EQ(fish_set_pond_list(3), nullptr);
    EXPECT_EQ(fish_set_pond_list(16)->count, 1);
}

TEST(FishSpawnSet, TheBlendRunsFiveDaysFromTheLeadBeforeTheMarkedPeriod) {
    SetRig s;
    uint8_t* m = common_data.save.spawn_markers;
    struct Case {
        int month, day;
        uint8_t marker, lead;
        float weight;
        int32_t other;
        uint8_t marker_after;
    } cases[] = {
        {3, 12, 5, 2, 1.0f, -1, 5},                                 // before the start (March 13)
        {3, 13, 5, 2, 0.8333f, 5, 5},                               // its first day
        {3, 14, 5, 2, 0.6667f, 5, 5}, {3, 17, 5, 2, 0.1667f, 5, 5}, // the fifth day
        {3, 20, 5, 2, 1.0f, -1, 6},                                 // over: the marker moves on
        {3, 5, 10, 0, 1.0f, -1, 5},                                 // far from the marker: the next period is marked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        s.at(c.month, c.day, 12);
        m[0] = c.marker;
        m[1] = c.lead;
        s.random.queue({0.5f});
        int32_t other = 0;
        EXPECT_NEAR(fish_period_blend(&other), c.weight, 1e-4f);
        EXPECT_EQ(other, c.other);
        EXPECT_EQ(m[0], c.marker_after);
    }
    EXPECT_EQ(m[1], 3); // the new lead drawn from r = 0.5
}

TEST(FishSpawnSet, PicksWithTheTownsRankFactor) {
    SetRig s; // an empty town: rank 0, factor 0.5
    s.control.fish[0] = {0, 0, 10.0f};
    s.control.fish[1] = {1, 5, 30.0f};
    s.control.fish_count = 2;
    struct Case {
        float r1, r2;
        uint32_t flags;
        int32_t taken;
    } cases[] = {
        {0.9f, 0.0f, 0x8000, 0},  {0.6f, 0.0f, 0x8000, 1},
        {0.3f, 0.0f, 0x8000, -1}, {0.9f, 0.7f, 0x80, 1}, // place 0 fails: the next attempt over the rest
        {0.9f, 0.2f, 0x80, -1},
    };
    for (const Case& c : cases) {
        if (c.r2 > 0.0f)
            s.random.queue({c.r1, c.r2});
        else
            s.random.queue({c.r1});
        EXPECT_EQ(fish_pick_candidate(&s.control, c.flags), c.taken) << c.r1 << " " << c.r2;
    }
    // About half the attempts give nothing at rank 0.
    ScriptedRandom seeded(77);
    s.control.fish_count = 1;
    s.control.fish[0] = {1, 5, 30.0f};
    int made = 0;
    for (int i = 0; i < 400; ++i) made += fish_pick_candidate(&s.control, 0) == 0 ? 1 : 0;
    EXPECT_GT(made, 160);
    EXPECT_LT(made, 240);
}

TEST(FishSpawnSet, UnitsByKind) {
    SetRig s;
    s.rig.water(5, 5, 13);
    s.rig.water(7, 7, 12);
    s.rig.water(3, 3, 12);
    s.rig.water(1, 1, 12); // inside the two-unit margin
    EXPECT_TRUE(fish_unit_fits(19, 0, 0, 5, 5));
    EXPECT_FALSE(fish_unit_fits(19, 0, 0, 7, 7));
    EXPECT_TRUE(fish_unit_fits(0, 0, 0, 7, 7));
    EXPECT_TRUE(fish_unit_fits(40, 0, 0, 7, 7));
    EXPECT_FALSE(fish_unit_fits(40, 0, 0, 3, 3)); // only the inner six by six
    EXPECT_FALSE(fish_unit_fits(37, 0, 0, 7, 7)); // sea kinds need deep sea water
}

TEST(FishSpawnSet, AFishInThePondAndNoneTwice) {
    SetRig s;
    s.at(5, 1, 12); // period 8: the pond holds kinds 34, 32 and 33
    s.rig.water_rect(4, 4, 11, 11);
    // The marker's blend long over draws a new lead first; then kind 32 at rank 0 (t = 30.4 of 38,
    // at or past 38 - 1.5 - 10), then the unit.
    s.random.queue({0.2f, 0.8f, 0.3f});
    EXPECT_EQ(fish_spawn_set_run(&s.control, s.rig.play()), 1);
    const FishRecord& r = s.rig.fish->records[0];
    EXPECT_EQ(r.live, 1);
    EXPECT_EQ(r.kind, 32);
    EXPECT_EQ(fish_spawn_set_run(&s.control, s.rig.play()), 0); // a fish is in the block
}

TEST(FishSpawnSet, NoFishWithoutWater) {
    SetRig dry;
    dry.at(5, 1, 12);
    EXPECT_EQ(fish_spawn_set_run(&dry.control, dry.rig.play()), 0);
}

TEST(InsectSpawnSet, HourClasses) {
    const int classes[24] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 4, 4, 5, 5, 5, 5, 0};
    for (int h = 0; h < 24; ++h) EXPECT_EQ(insect_hour_class(h), classes[h]) << h;
}

TEST(InsectSpawnSet, AnAntHillInFairWeatherOffersOnlyTheAnt) {
    SetRig s;
    s.at(4, 10, 12);
    common_data.rt.weather_kind = 0;
    s.rig.field.item(6, 9, 0x2806);
    s.random.queue({0.0f, 0.5f, 0.0f}); // the month marker's new lead, the pick, the unit
    EXPECT_NE(insect_spawn_set_run(&s.control, s.rig.play()), 0);
    insect_service_table* t = service_table_pointers().insect;
    EXPECT_EQ(t->ant_pending, 1);
    EXPECT_EQ(t->ant_request.kind, 38);
    EXPECT_EQ(t->ant_request.position.x, 6 * 40 + 20.0f);
    EXPECT_EQ(t->ant_request.position.z, 9 * 40 + 20.0f);
    EXPECT_EQ(s.insects_made(), 0);
}

TEST(InsectSpawnSet, ButterfliesTakeFlowersInFairWeatherAndTheGroundInRain) {
    for (int16_t weather : {0, 1}) {
        SCOPED_TRACE(weather);
        SetRig s;
        s.at(4, 10, 12); // April, hour class 2: the cabbage butterfly leads with weight 25
        common_data.rt.weather_kind = weather;
        s.rig.field.item(8, 8, 0x0845);
        s.random.queue({0.0f, 0.01f, 0.0f});
        EXPECT_NE(insect_spawn_set_run(&s.control, s.rig.play()), 0);
        const InsectRecord& r = s.rig.insects->records[0];
        ASSERT_EQ(r.in_use, 1);
        EXPECT_EQ(r.kind, 0);
        const bool on_flower = r.actor.world.pos.x == 8 * 40 + 20.0f && r.actor.world.pos.z == 8 * 40 + 20.0f;
        EXPECT_EQ(on_flower, weather == 0);
    }
}

TEST(InsectSpawnSet, DragonfliesComeInSwarmsOnDistinctUnits) {
    SetRig s;
    s.at(9, 10, 16); // September, hour class 3: kind 10 leads with weight 50
    common_data.rt.weather_kind = 0;
    s.random.queue({0.0f, 0.01f, 0.5f, 0.99f}); // lead, pick, first unit, eight insects
    EXPECT_NE(insect_spawn_set_run(&s.control, s.rig.play()), 0);
    EXPECT_EQ(s.insects_made(), 8);
    std::set<std::pair<float, float>> units;
    for (int i = 0; i < kInsectPool; ++i) {
        EXPECT_EQ(s.rig.insects->records[i].kind, 10);
        units.insert({s.rig.insects->records[i].actor.world.pos.x, s.rig.insects->records[i].actor.world.pos.z});
    }
    EXPECT_EQ(units.size(), 8u);
    EXPECT_EQ(insect_spawn_set_run(&s.control, s.rig.play()), 0); // the block has its insects
}

TEST(InsectSpawnSet, TheListIsKeptUntilTheMonthOrHourClassChanges) {
    SetRig s;
    s.at(9, 10, 16);
    s.random.queue({0.0f, 0.999f, 0.5f});
    insect_spawn_set_run(&s.control, s.rig.play());
    ASSERT_GT(s.control.insect_count, 0);
    EXPECT_EQ(s.control.insects[0].kind, 10);
    EXPECT_EQ(s.control.insects[0].weight, 50.0f);
    for (int i = 0; i < kInsectPool; ++i) s.rig.insects->records[i].in_use = 0;
    s.control.insects[0].weight = 0.0f;
    s.at(9, 12, 16);
    s.random.queue({0.999f, 0.5f});
    insect_spawn_set_run(&s.control, s.rig.play());
    EXPECT_EQ(s.control.insects[0].weight, 0.0f); // the same month and hour class: kept
    for (int i = 0; i < kInsectPool; ++i) s.rig.insects->records[i].in_use = 0;
    s.at(9, 12, 17);
    s.random.queue({0.999f, 0.5f});
    insect_spawn_set_run(&s.control, s.rig.play());
    EXPECT_EQ(s.control.insects[0].weight, 5.0f); // hour class 4 rebuilt: kind 10 weighs 5
}

// The founder's arrival starts both calendars of the new town: the month is the insect set's
// pending month, month x 2 + (day > 15) the fish set's pending period, each with a lead of 0-5 days
// (every draw 0.99 here: lead 5). Days later the spawn sets read them. Arriving on 10 May marks
// period 10 (1 June) and month index 5 (June), both blends starting five days early, on 27 May:
// on 28 May, a day in, the current period and May's list weigh 0.6667 and the marked ones the
// rest. Arriving on 20 May marks period 11 (15 June, blend from 10 June): on 12 June, two days in,
// 0.5; June's month blend (27 May to 1 June) is over by then, so June's list stands alone and the
// marker moves on to July.
TEST(SpawnSetCalendars, TheFoundersArrivalMarksThePendingPeriodAndMonth) {
    struct Case {
        int arrive_day, look_month, look_day;
        float fish_weight;
        int32_t fish_other;
        int insects;         // candidates built (the list of the month, the marked month's, the three always-added)
        float first_weight;  // the first candidate: kind 0 of the current month's list
        float marked_weight; // kind 0 of the marked month's list after the current month's 12 (0: no blend)
        uint8_t insect_marker_after;
    } cases[] = {
        {10, 5, 28, 0.6667f, 10, 12 + 15 + 3, 20.0f * 0.6667f, 15.0f * 0.3333f, 5},
        {20, 6, 12, 0.5f, 11, 15 + 3, 15.0f, 0.0f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrive_day);
        SetRig s;
        std::memset(common_data.save.spawn_markers, 0, 4); // a new save's bytes
        s.at(5, c.arrive_day, 10);
        s.random.queue_repeat(0.99f, 256);
        auto founder = std::make_unique<train_companion>();
        founder->npc.head.actor.profile_id = kTrainFounderProfile;
        train_arrival(founder.get(), s.rig.play());

        s.at(c.look_month, c.look_day, 10); // hour class 2
        int32_t other = -1;
        EXPECT_NEAR(fish_period_blend(&other), c.fish_weight, 1e-4f);
        EXPECT_EQ(other, c.fish_other);
        EXPECT_EQ(common_data.save.spawn_markers[kFishPeriodMarker], c.fish_other); // kept while it blends

        insect_spawn_set_run(&s.control, s.rig.play());
        ASSERT_EQ(s.control.insect_count, c.insects);
        EXPECT_EQ(s.control.insects[0].kind, 0);
        EXPECT_NEAR(s.control.insects[0].weight, c.first_weight, 1e-3f);
        if (c.marked_weight > 0.0f) {
            EXPECT_EQ(s.control.insects[12].kind, 0);
            EXPECT_NEAR(s.control.insects[12].weight, c.marked_weight, 1e-3f);
        }
        EXPECT_EQ(common_data.save.spawn_markers[kInsectMonthMarker], c.insect_marker_after);
    }
}

// The insect service as the spawn set reaches it over the event town: no insect in any block,
// every creation recorded; uninstalled at the end.
std::vector<InsectSpawnRecord>* g_spawned = nullptr;
InsectRecord g_spawned_record{};
struct RecordingInsects {
    std::vector<InsectSpawnRecord> spawned;
    insect_service_table table{};
    RecordingInsects() {
        g_spawned = &spawned;
        table.insect_in_block = [](int32_t, int32_t, PlayState*) -> int32_t { return 0; };
        table.make_insect = [](const InsectSpawnRecord* spawn, int32_t) -> InsectRecord* {
            g_spawned->push_back(*spawn);
            return &g_spawned_record;
        };
        table.request_ant = [](const InsectSpawnRecord* spawn, uint8_t, uint8_t) -> insect_service_table* {
            g_spawned->push_back(*spawn);
            return service_table_pointers().insect;
        };
        service_table_pointers().insect = &table;
    }
    ~RecordingInsects() {
        service_table_pointers().insect = nullptr;
        g_spawned = nullptr;
    }
};

TEST(InsectSpawnSet, TheNightHuntsSpiritsAppearInEachOfItsFiveBlocks) {
    FakeNeighbours fakes;
    EventTown town(fakes);
    ScriptedRandom random(7);
    town.make_manager();
    common_data.rt.player_no = 0;
    // The hunt (type 0x72) runs today; player 0 has met its visitor today: the first-set record
    // holds the player's bit in its word at byte 2 and today's date (u16 year at 4, month at 6,
    // day at 7).
    town.activate(0x72);
    uint8_t* met = event_slot_open(0x72, 54);
    ASSERT_NE(met, nullptr);
    const uint16_t seen = 1, year = 2003;
    std::memcpy(met + 2, &seen, 2);
    std::memcpy(met + 4, &year, 2);
    met[6] = 5;
    met[7] = 10;
    // The manager starts the hunt: it fills the second-set slot (0x72, kind 55).
    town.record().change_count = 1;
    town.frame();
    const uint8_t* hunt = event_slot_b_data(0x72, 55);
    ASSERT_NE(hunt, nullptr);

    RecordingInsects insects;
    std::vector<InsectSpawnRecord>& spawned = insects.spawned;
    // In each of the five blocks: mode 3, whose only entry is kind 40 on an empty unit (place 3)
    // with weight 100; at rank 0 (factor 0.5) r = 0.1 takes it (10 - 50 < 0), and r = 0 the first
    // free unit, (2, 2): its corner + 20.
    for (int i = 0; i < 5; ++i) {
        const int column = hunt[i], row = hunt[5 + i];
        SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
        SpawnSetControl control{};
        control.block_x = column;
        control.block_z = row;
        EXPECT_EQ(insect_set_mode(&control, town.play()), 3);
        spawned.clear();
        random.queue({0.1f, 0.0f});
        EXPECT_NE(insect_spawn_set_run(&control, town.play()), 0);
        ASSERT_EQ(spawned.size(), 1u);
        EXPECT_EQ(spawned[0].kind, 40);
        EXPECT_FLOAT_EQ(spawned[0].position.x, column * 640.0f + 2 * 40.0f + 20.0f);
        EXPECT_FLOAT_EQ(spawned[0].position.z, row * 640.0f + 2 * 40.0f + 20.0f);
    }
    // Without bit 0x4000 of the flag word (byte 10) its blocks keep the monthly lists too.
    uint8_t* flags = event_slot_b_data(0x72, 55) + 10;
    const uint16_t without_met = 0x8000;
    std::memcpy(flags, &without_met, 2);
    SpawnSetControl listed{};
    listed.block_x = hunt[0];
    listed.block_z = hunt[5];
    EXPECT_EQ(insect_set_mode(&listed, town.play()), 1);
    // A block the hunt never draws (rows 2-5 only) keeps the monthly lists.
    SpawnSetControl outside{};
    outside.block_x = 3;
    outside.block_z = 6;
    EXPECT_EQ(insect_set_mode(&outside, town.play()), 1);
}

} // namespace
