// The first message of a villager's talk: the days class with months and weeks, the first
// meeting's memory, the order of the town greetings, the tired villager, the weather and the
// place, the special-class villagers and the two special characters. Every pick draws 0 unless
// a case queues otherwise, so a pick of base b with n variants for kind k is b + k n, and at hour
// 10 (hour class 0) a pick by hour is b + 4 k n.
#include "actor/control/ac_npc_request_control.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_npc_schedule.h"
#include "game/m_time.h"
#include "game/player_records.h"
#include "game/svc_menus.h"
#include "npc_request_rig.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;
using orv::request_test::RequestRig;
using orv::request_test::TestVillager;
using orv::request_test::villager;

constexpr int kKind = 3; // villager 3's kind
const RtcDateTime kNow{0, 0, 10, 15, 3, 6, 2027};

struct GreetingRig {
    RequestRig rig;
    uint8_t* record;
    TestVillager v;
    field_info* saved_field = field_current;
    field_info field{};
    explicit GreetingRig(int n = 3, uint16_t name_id = 0, bool remembers = true)
        : record(villager(rig, 0, n, remembers)), v(record, 0, name_id != 0 ? name_id : 0xE000 + n) {
        set_game_now(kNow);
        rig.random.queue_repeat(0.0f, 200);
        MessageServices s = message_services();
        s.event_is_flagged = [](int32_t type, uint32_t flags) -> int32_t {
            const auto& f = RequestRig::active->fakes.event_flags;
            const auto it = f.find(type);
            return it != f.end() && (it->second & flags) != 0 ? 1 : 0;
        };
        s.event_slot_data = [](int32_t type, int32_t kind) -> uint8_t* {
            const auto& slots = RequestRig::active->fakes.event_slots;
            const auto it = slots.find({type, kind});
            return it == slots.end() ? nullptr : it->second;
        };
        install_message_services(s);
        npc_request_data().requester = v.actor();
        common_data.rt.weather_kind = 0;
        field_current = &field;
    }
    ~GreetingRig() { field_current = saved_field; }
    uint8_t* memory() { return record + kVrMemories; }
    // The last talk that many days before now, in this town or another.
    void talked_days_ago(int days, bool here = true) {
        RtcDateTime t = kNow;
        for (int i = 0; i < days; i++) rtc_sub_days(&t, 1); // a day at a time: it steps back one month at most
        std::memcpy(memory() + kPmMetDate, &t, sizeof t);
        std::memcpy(memory() + kPmTownName,
                    here ? common_data.save.town.name : reinterpret_cast<const uint8_t*>("FARAWAY "), 8);
        const uint16_t id = here ? common_data.save.town.town_id : 0x7777;
        std::memcpy(memory() + kPmTownId, &id, 2);
    }
    int message() { return request_first_message(rig.control.get()); }
    NpcHomePosition& slot() { return npc_runtime().homes[0]; }
    std::map<int32_t, std::string>& words() { return rig.fakes.insert_words; }
};

TEST(Greeting, DaysClassMonthsAndWeeks) {
    struct Case {
        int days;
        bool here;
        int cls, months, weeks;
    };
    const Case cases[] = {
        {0, true, 1, -1, -1},  {1, true, 2, -1, -1},   {13, true, 2, -1, -1},  {14, true, 3, -1, 2},
        {59, true, 3, -1, 8},  {60, true, 4, 2, 8},    {400, true, 4, 13, 57}, {5, false, 5, -1, -1},
        {20, false, 6, -1, 2}, {100, false, 7, 3, 14},
    };
    for (const Case& c : cases) {
        GreetingRig g;
        g.talked_days_ago(c.days, c.here);
        const request_days d = request_days_class(g.record, g.memory(), false);
        EXPECT_EQ(d.days_class, c.cls) << c.days << " " << c.here;
        EXPECT_EQ(d.months, c.months) << c.days;
        EXPECT_EQ(d.weeks, c.weeks) << c.days;
        // A special-class villager never counts another town.
        if (!c.here) EXPECT_EQ(request_days_class(g.record, g.memory(), true).days_class, c.cls - 3) << c.days;
    }
    GreetingRig g;
    // The clock set back: a last talk later than now.
    RtcDateTime later = kNow;
    rtc_add_days(&later, 3);
    std::memcpy(g.memory() + kPmMetDate, &later, sizeof later);
    EXPECT_EQ(request_days_class(g.record, g.memory(), false).days_class, 1);
    // Earlier the same day.
    RtcDateTime morning = kNow;
    morning.hour = 2;
    std::memcpy(g.memory() + kPmMetDate, &morning, sizeof morning);
    EXPECT_EQ(request_days_class(g.record, g.memory(), false).days_class, 1);
    std::memset(g.memory() + kPmMetDate, 0xFF, 8);
    EXPECT_EQ(request_days_class(g.record, g.memory(), false).days_class, 0);
    EXPECT_EQ(request_days_class(g.record, nullptr, false).days_class, 0);
    EXPECT_EQ(request_days_class(nullptr, nullptr, false).days_class, 1);
}

TEST(Greeting, MonthAndWeekWordsOnlyFromFourteenDays) {
    GreetingRig g;
    g.talked_days_ago(400);
    g.message();
    EXPECT_EQ(g.words()[7], "13");
    EXPECT_EQ(g.words()[8], "57");
    GreetingRig near;
    near.talked_days_ago(13);
    near.message();
    EXPECT_EQ(near.words().count(7), 0u);
    EXPECT_EQ(near.words().count(8), 0u);
}

TEST(Greeting, FirstMeetingCreatesTheMemory) {
    GreetingRig g(3, 0, false);
    ASSERT_TRUE(player_id_is_empty(g.memory()));
    EXPECT_EQ(g.message(), 1213 + 4 * kKind * 3); // outdoor weather 0, class 0
    EXPECT_EQ(npc_request_data().no_memory, 1);
    EXPECT_TRUE(player_id_equal(g.memory(), common_data.rt.player_record));
    RtcDateTime met;
    std::memcpy(&met, g.memory() + kPmMetDate, sizeof met);
    EXPECT_EQ(std::memcmp(&met, &kNow, sizeof met), 0);
    // The next talk the same day is class 1 and the villager remembers the player.
    EXPECT_EQ(g.message(), 1357 + 4 * kKind * 3);
    EXPECT_EQ(npc_request_data().no_memory, 0);
}

// Every condition set at once, then taken away one by one: each greeting in its order.
TEST(Greeting, TownGreetingsInTheirOrder) {
    GreetingRig g;
    g.talked_days_ago(5); // class 2
    uint8_t* player = common_data.rt.player_record;
    static int figure = 0;
    npc_neighbours.figure_held_flag = []() -> int32_t { return figure; };
    g.record[kVrTalkState] = 5;
    figure = 1;
    g.rig.fakes.list_a_complete = g.rig.fakes.list_b_complete = 1;
    player[4354] = 0x05;
    g.slot().talk_flags = 0x01;
    player[kPrFortune] = 2;
    g.memory()[kPmFlags] = kPmPresentWorn;
    const uint16_t present = 0x2402;
    std::memcpy(g.record + kVrPresentClothing, &present, 2);
    g.rig.fakes.event_flags[108] = 1;

    EXPECT_EQ(g.message(), 8327 + kKind * 3);     // mood 5
    EXPECT_FALSE(player_id_is_empty(g.memory())); // forgets only at class 0
    EXPECT_EQ(g.slot().talk_flags & 1, 0);
    g.slot().talk_flags = 0x01;
    g.record[kVrTalkState] = 2;
    EXPECT_EQ(g.message(), 10988 + kKind * 3); // the figure
    figure = 0;
    // Both news pending: one is told (random_below(4) of 0.3 is 1: list A), only its bit cleared.
    g.rig.random.clear();
    g.rig.random.queue({0.3f});
    g.rig.random.queue_repeat(0.0f, 100);
    EXPECT_EQ(g.message(), 10718 + kKind * 3);
    EXPECT_EQ(player[4354], 0x04);
    EXPECT_EQ(g.slot().talk_flags, 0x02); // told A, greet bit cleared
    g.slot().talk_flags |= 0x01;
    EXPECT_EQ(g.message(), 10700 + kKind * 3); // list B at the next talk
    EXPECT_EQ(player[4354], 0x00);
    EXPECT_EQ(g.slot().talk_flags, 0x06);
    g.slot().talk_flags |= 0x01;
    EXPECT_EQ(g.message(), 6987 + 4 * kKind * 3); // the greet bit, by the hour
    EXPECT_EQ(g.slot().talk_flags & 1, 0);
    EXPECT_EQ(g.message(), 3330); // mood 2 of kind 3
    g.record[kVrTalkState] = 8;
    EXPECT_EQ(g.message(), 11923);
    g.record[kVrTalkState] = 0;
    EXPECT_EQ(g.message(), 1869 + kKind * 3); // fortune 2
    player[kPrFortune] = 0;
    EXPECT_EQ(g.message(), 11770 + kKind * 3); // its own remembered present
    EXPECT_EQ(g.memory()[kPmFlags] & kPmPresentWorn, 0);
    EXPECT_EQ(g.record[kVrPresentClothing], 0);
    EXPECT_EQ(g.words()[13].substr(0, 8), "ALICE   ");
    // The place greeting: the wandering visitor of event 0x6C placed in column 4, row 2 (its main
    // placement record); the column the villager stands in is dropped.
    EventPlace* place = event_slot_c_open(0x6C, 81);
    ASSERT_NE(place, nullptr);
    place->block_z = 2;
    place->block_x = 4;
    g.rig.fakes.strings = {{1902, "COLUMN0"}, {1906, "COLUMN4"}, {1909, "ROW0"}, {1911, "ROW2"}};
    g.slot().current[0] = 4 * 640.0f + 100.0f;
    g.slot().current[2] = 5 * 640.0f + 100.0f;
    EXPECT_EQ(g.message(), 15200 + kKind * 3);
    EXPECT_EQ(g.words()[0].substr(0, 7), "COLUMN0");
    EXPECT_EQ(g.words()[1].substr(0, 4), "ROW2");
    // Standing elsewhere the villager names the column too.
    g.slot().current[0] = 1 * 640.0f + 100.0f;
    EXPECT_EQ(g.message(), 15200 + kKind * 3);
    EXPECT_EQ(g.words()[0].substr(0, 7), "COLUMN4");
    event_slot_c_release(0x6C, 81);
    g.rig.fakes.event_flags.erase(108);
    g.record[kVrTalkState] = 1;
    g.rig.fakes.event_flags[22] = 1;
    g.rig.fakes.event_flags[17] = 1;
    EXPECT_EQ(g.message(), 15297 + kKind * 3);
    g.rig.fakes.event_flags.erase(22);
    EXPECT_EQ(g.message(), 15236 + kKind * 3);
    g.rig.fakes.event_flags.erase(17);
    EXPECT_EQ(g.message(), 4716 + 4 * kKind * 3); // mood 1 of class 2
    g.record[kVrTalkState] = 0;
    EXPECT_EQ(g.message(), 1285 + 4 * kKind * 3); // the normal outdoor greeting
}

TEST(Greeting, RememberedPresentOfAnotherPlayer) {
    GreetingRig g;
    g.talked_days_ago(5);
    make_town_player(1, "BORIS   ");
    g.rig.town.remember(0, 1);
    uint8_t* other = g.record + kVrMemories + kPlayerMemoryBytes;
    other[kPmFlags] = kPmPresentWorn;
    EXPECT_EQ(g.message(), 11752 + kKind * 3);
    EXPECT_EQ(g.words()[13].substr(0, 8), "BORIS   ");
    EXPECT_EQ(other[kPmFlags] & kPmPresentWorn, 0);
}

// A first meeting: no news, moods or remembered presents; a mood-5 villager forgets again.
TEST(Greeting, FirstMeetingGreetings) {
    {
        GreetingRig g(3, 0, false);
        g.rig.fakes.list_a_complete = 1;
        common_data.rt.player_record[4354] = 0x01;
        g.record[kVrTalkState] = 2;
        EXPECT_EQ(g.message(), 1213 + 4 * kKind * 3);
        EXPECT_EQ(common_data.rt.player_record[4354], 0x01);
        EXPECT_EQ(demo_board_get(4, 0), 255); // the mood gesture
        EXPECT_EQ(demo_board_get(4, 2), 5);
    }
    {
        GreetingRig g(3, 0, false);
        g.record[kVrTalkState] = 5;
        EXPECT_EQ(g.message(), 8327 + kKind * 3);
        EXPECT_TRUE(player_id_is_empty(g.memory()));
    }
    {
        GreetingRig g(3, 0, false);
        g.record[kVrNewlyArrived] = 1;
        EXPECT_EQ(g.message(), 11573 + 4 * kKind * 3);
    }
    {
        GreetingRig g(3, 0, false);
        std::memcpy(g.record + kVidTownName, "FARAWAY ", 8);
        EXPECT_EQ(g.message(), 11666 + 4 * kKind * 3);
    }
}

TEST(Greeting, TiredVillager) {
    struct Case {
        int count;
        float r;
        int expected;
    };
    // Kind 3 limits: 10 talks tire it (level 0), 13 and more give level 1.
    for (const Case& c : {Case{10, 0.5f, 2640 + 1 + 18}, Case{13, 0.9f, 2640 + 2 + 18 + 3}, Case{9, 0.0f, 1285 + 36}}) {
        GreetingRig g;
        g.talked_days_ago(5);
        npc_runtime().counters[0].count = static_cast<uint8_t>(c.count);
        g.rig.random.clear();
        g.rig.random.queue({c.r});
        g.rig.random.queue_repeat(0.0f, 10);
        EXPECT_EQ(g.message(), c.expected) << c.count;
    }
}

TEST(Greeting, WeatherAndPlace) {
    struct Case {
        int weather;
        uint16_t field;
        int days;
        int base;
    };
    const Case cases[] = {
        {0, 0x1000, 5, 1285}, {3, 0x1000, 5, 1285}, {1, 0x1000, 5, 3027},  {2, 0x1000, 5, 3171},
        {0, 0x0000, 0, 1357}, {2, 0x3001, 5, 8740}, {0, 0x4002, 20, 8956}, {0, 0x5000, 20, 1501},
    };
    for (const Case& c : cases) {
        GreetingRig g;
        g.talked_days_ago(c.days);
        common_data.rt.weather_kind = static_cast<int16_t>(c.weather);
        g.field.id = c.field;
        EXPECT_EQ(g.message(), c.base + 4 * kKind * 3) << c.weather << " " << c.field;
    }
}

TEST(Greeting, SpecialClassVillagers) {
    // Villager 216 is of the special class and of kind 0.
    {
        GreetingRig g(216, 0, false);
        EXPECT_EQ(g.message(), 13400);
        EXPECT_EQ(npc_request_data().no_memory, 1);
    }
    GreetingRig g(216);
    g.talked_days_ago(5, false); // another town does not count
    EXPECT_EQ(g.message(), 13551);
    g.slot().talk_flags = 1;
    EXPECT_EQ(g.message(), 13424);
    EXPECT_EQ(g.slot().talk_flags, 0);
    g.record[kVrTalkState] = 3;
    EXPECT_EQ(g.message(), 13448);
    g.record[kVrTalkState] = 4;
    EXPECT_EQ(g.message(), 3375);
    g.record[kVrTalkState] = 0;
    common_data.rt.player_record[kPrFortune] = 2;
    EXPECT_EQ(g.message(), 13520);
    common_data.rt.player_record[kPrFortune] = 0;
    g.rig.fakes.event_flags[108] = 1;
    EXPECT_EQ(g.message(), 15218);
    g.rig.fakes.event_flags.erase(108);
    g.rig.fakes.event_flags[17] = 1;
    EXPECT_EQ(g.message(), 15254);
    g.rig.fakes.event_flags[22] = 1;
    EXPECT_EQ(g.message(), 15315);
    g.rig.fakes.event_flags.clear();
    g.record[kVrTalkState] = 5;
    EXPECT_EQ(g.message(), 13382);
    EXPECT_FALSE(player_id_is_empty(g.memory()));
    g.record[kVrTalkState] = 0;
    g.talked_days_ago(20);
    EXPECT_EQ(g.message(), 13647);
}

// The two special characters: the offset 0-2 by what the player can pay and offer.
TEST(Greeting, SpecialCharacterOffsets) {
    struct Case {
        uint16_t name_id;
        bool free_slot;
        int32_t wallet;
        uint16_t item;
        float r;
        int offset;
    };
    const Case cases[] = {
        {kRequestCharacterA, false, 5000, 0x2500, 0.0f, 0}, {kRequestCharacterA, true, 2999, 0x2500, 0.0f, 0},
        {kRequestCharacterA, true, 3000, 0x2500, 0.0f, 1},  {kRequestCharacterA, false, 0, 0x1234, 0.0f, 2},
        {kRequestCharacterA, false, 0, 0x3001, 0.0f, 2},    {kRequestCharacterA, false, 0, 0x2612, 0.0f, 2},
        {kRequestCharacterA, false, 0, 0x2777, 0.0f, 2},    {kRequestCharacterA, false, 0, 0x2999, 0.0f, 0},
        {kRequestCharacterA, true, 3000, 0x1234, 0.0f, 1},  {kRequestCharacterA, true, 3000, 0x1234, 0.6f, 2},
        {kRequestCharacterB, true, 3000, 0x2500, 0.0f, 1},  {kRequestCharacterB, false, 0, 0x1234, 0.0f, 2},
        {kRequestCharacterB, false, 0, 0x4000, 0.0f, 0},
    };
    for (const Case& c : cases) {
        GreetingRig g(3, c.name_id);
        g.talked_days_ago(5);
        uint8_t* p = common_data.rt.player_record;
        for (int s = 0; s < 15; s++) player_pocket_set(p, s, 0x2500, 0);
        if (c.free_slot) player_pocket_set(p, 14, 0, 0);
        player_pocket_set(p, 3, c.item, 0);
        std::memcpy(p + kPrWallet, &c.wallet, 4);
        g.rig.random.clear();
        g.rig.random.queue({c.r});
        g.rig.random.queue_repeat(0.0f, 10);
        const int base = c.name_id == kRequestCharacterA ? 6385 : 16093;
        EXPECT_EQ(g.message(), base + c.offset)
            << std::hex << c.name_id << " " << c.item << std::dec << " " << c.wallet;
    }
    // The chat value's own item does not count, nor an item in another condition.
    GreetingRig g(3, kRequestCharacterA);
    g.talked_days_ago(5);
    uint8_t* p = common_data.rt.player_record;
    for (int s = 0; s < 15; s++) player_pocket_set(p, s, 0x2500, 0);
    player_pocket_set(p, 3, 0x1234, 0);
    g.rig.control->chat_value = 0x1234;
    EXPECT_EQ(g.message(), 6385);
    g.rig.control->chat_value = 0;
    player_pocket_set(p, 3, 0x1234, 1);
    EXPECT_EQ(g.message(), 6385);
    // Class 0: A greets in the common way, B by the hour.
    GreetingRig first_a(3, kRequestCharacterA, false);
    EXPECT_EQ(first_a.message(), 1213 + 4 * kKind * 3);
    GreetingRig first_b(3, kRequestCharacterB, false);
    EXPECT_EQ(first_b.message(), 15930 + 4 * kKind * 3);
}

} // namespace
