// The special-day announcer: his row by the day's event kind (the group days by the landmark
// event that started, the sign-up days given up for a visitor or a running sign-up), the prize
// handed once per kind and kept back with full pockets, the visitor's line, the new year's day
// kept on the 31st, the sign-up with its two day words, the walking circuit before the landmark
// with a disturbed walk turning again, the kind without a told bit, and his place stored at the
// end by the running event.
#include "actor/special/ac_event_announcer.h"
#include "actor/special/special_think.h"
#include "game/common_block.h"
#include "game/m_calendar.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_talk.h"
#include "game/m_field_info.h"
#include "game/m_lighthouse.h"
#include "game/m_message.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// The event type behind each kind used here (the event talk table's and the sign-up days').
int32_t event_of(int32_t kind) {
    switch (kind) {
    case 101: return 4;
    case 102: return 5;
    case 103: return 35;
    default: return event_talk_table[kind].event;
    }
}

struct AnnouncerRig {
    ShopFloorRig rig;
    ScriptedRandom random;
    GameClock saved_clock = game_clock();
    Actor* actor = nullptr;
    EventCharacter* e = nullptr;
    explicit AnnouncerRig(int32_t kind = -1, int y = 2026, int m = 6, int d = 14) {
        install_event_announcer();
        game_clock().now = rtc_at(y, m, d, 12);
        lighthouse_week_clear();
        if (kind >= 0) rig.fakes.event_flags[event_of(kind)] = 16;
        PlayState* p = rig.world.play();
        actor =
            m_actor_spawn(&p->actors, p, kAnnouncerProfile, 300, 0, 300, 0, 0, 0, 1, 1, -1, kAnnouncerId, -1, 255, -1);
        rig.world.frames(3);
        e = actor != nullptr ? event_character_of(actor) : nullptr;
        demo_board_clear();
    }
    ~AnnouncerRig() {
        common_data.rt.player_no = 0;
        game_clock() = saved_clock;
    }
    bool alive() {
        for (Actor* v : rig.world.villagers())
            if (v == actor) return true;
        return false;
    }
    int32_t start_message() {
        rig.talk_message = -1;
        announcer_talk_start(actor, rig.world.play());
        return rig.talk_message;
    }
    void pockets_full(bool full) {
        for (int i = 0; i < kPockets; i++) player_pocket_set(player_current(), i, full ? 0x2100 : 0, 0);
    }
};

TEST(EventAnnouncer, RowByTheDaysEventKind) {
    struct Case {
        int32_t kind;
        std::vector<int32_t> started; // landmark group events flagged 16
        uint8_t player;
        bool signed_up;
        int32_t row; // -1: gone
    };
    const Case cases[] = {
        {3, {}, 0, false, 4},        {27, {}, 0, false, 4},   {103, {}, 0, false, 4}, {8, {15, 12, 14}, 0, false, 5},
        {20, {12, 14}, 0, false, 2}, {8, {14}, 0, false, 14}, {8, {}, 0, false, 1},   {101, {}, 0, false, 3},
        {102, {}, 0, false, 3},      {101, {}, 4, false, -1}, {102, {}, 0, true, -1},
    };
    for (const Case& c : cases) {
        AnnouncerRig t;
        ASSERT_NE(t.e, nullptr);
        EXPECT_EQ(t.e->row, 0);
        EXPECT_EQ(t.e->npc.carry_index, 3);
        // No event of his list: he waits in row 0 and cannot be spoken to.
        t.rig.world.frames(2);
        EXPECT_EQ(t.e->row, 0);
        EXPECT_EQ(t.e->npc.talk_request, &special_no_talk);
        t.rig.fakes.event_flags[event_of(c.kind)] = 16;
        for (int32_t s : c.started) t.rig.fakes.event_flags[s] = 16;
        common_data.rt.player_no = c.player;
        if (c.signed_up) lighthouse_week_begin();
        common_data.rt.player_no = c.player;
        t.rig.world.frames(2);
        if (c.row < 0) {
            t.rig.world.frames(2);
            EXPECT_FALSE(t.alive()) << c.kind;
            continue;
        }
        ASSERT_TRUE(t.alive()) << c.kind;
        EXPECT_EQ(t.e->row, c.row) << c.kind;
        EXPECT_EQ(t.e->kind, c.kind);
        // Rows 3 and 4 hand him to the framework's talk mode, which keeps its own flags.
        if (c.row != 3 && c.row != 4) EXPECT_EQ(t.e->npc.flags & ~0x800u, 32u) << c.kind;
        EXPECT_EQ(t.e->npc.talk_request == &special_no_talk, c.row <= 2) << c.kind;
    }
}

TEST(EventAnnouncer, LandmarkFrontStartsTheCircuit) {
    AnnouncerRig t(20);
    ASSERT_NE(t.e, nullptr);
    t.rig.fakes.event_flags[12] = 16;
    announcer_set_row(t.e, t.rig.world.play(), 2);
    t.rig.world.frames(2);
    EXPECT_EQ(t.e->row, 2) << "no landmark block";
    // The landmark block (1, 1) with its marker at unit (3, 5): the front is that unit's middle.
    const uint32_t saved = field_town_kind_flags[8];
    field_town_kind_flags[8] = 4;
    t.rig.world.field.item(16 + 3, 16 + 5, 0x5825);
    t.rig.world.frames(1);
    field_town_kind_flags[8] = saved;
    EXPECT_EQ(t.e->front_x, 640 + 120 + 20);
    EXPECT_EQ(t.e->front_z, 640 + 200 + 20);
    EXPECT_EQ(t.e->row, 6);
    EXPECT_EQ(t.e->target_x, 780 + 160);
    EXPECT_EQ(t.e->target_z, 860 - 120);
}

TEST(EventAnnouncer, PrizeOncePerKindAndKeptBackWithFullPockets) {
    AnnouncerRig t(3);
    ASSERT_NE(t.e, nullptr);
    ASSERT_EQ(t.e->row, 4);
    EXPECT_EQ(t.e->prize, 0x3280);
    const uint8_t* record = player_current();
    t.pockets_full(true);
    // Not told, the day unmarked: offset 0; the pockets are full: offset 2 and nothing told.
    EXPECT_EQ(t.start_message(), 12928 + 30);
    EXPECT_EQ(t.rig.talk_camera, 3);
    EXPECT_EQ(t.e->talk_process, 0);
    EXPECT_EQ(t.e->npc.talk_start(t.actor, t.rig.world.play()), 1);
    EXPECT_NE(calendar_is_marked(2026, 6, 14, -1, 3), 0) << "the talk marks the day";
    t.rig.window_waits(12958);
    t.rig.fakes.demo_running_types = {7};
    EXPECT_EQ(t.e->npc.talk_end(t.actor), 0);
    EXPECT_EQ(t.rig.msgs.window()->next_message, 12928 + 32);
    EXPECT_EQ(t.e->talk_process, 5);
    EXPECT_EQ(player_event_told(3), 0);
    t.rig.fakes.demo_running_types = {10};
    EXPECT_EQ(t.e->npc.talk_end(t.actor), 1);
    EXPECT_EQ(t.e->row, 4);
    // The next talk offers it again; the day is marked now: offset 1, then 3 with room.
    t.pockets_full(false);
    EXPECT_EQ(t.start_message(), 12928 + 31);
    t.rig.window_waits(12959);
    t.rig.fakes.demo_running_types = {7};
    t.e->npc.talk_end(t.actor);
    EXPECT_EQ(t.rig.msgs.window()->next_message, 12928 + 33);
    EXPECT_EQ(t.e->talk_process, 1);
    t.e->npc.talk_end(t.actor);
    EXPECT_EQ(player_pocket_count(record, 0x3280), 0) << "the prize waits for the text's signal";
    demo_board_set(4, 1, 2);
    t.e->npc.talk_end(t.actor);
    EXPECT_EQ(demo_board_get(5, 0), 0x3280);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 0);
    EXPECT_EQ(player_pocket_count(record, 0x3280), 1);
    EXPECT_NE(player_event_told(3), 0);
    EXPECT_EQ(t.e->talk_process, 5);
    // Told and marked: offsets 6-8 by the draw, and no prize process.
    for (const auto& [r, offset] : {std::pair{0.0f, 6}, {0.5f, 7}, {0.99f, 8}}) {
        t.random.queue({r});
        EXPECT_EQ(t.start_message(), 12928 + 30 + offset);
        EXPECT_EQ(t.e->talk_process, 4);
    }
    // Told, the day unmarked (another day): offset 5.
    t.e->day = 15;
    EXPECT_EQ(t.start_message(), 12928 + 35);
}

TEST(EventAnnouncer, KindsWithoutAToldBitGiveNoPrize) {
    // Kind 103 (event type 35) has no told bit: it takes the told path, never the prize.
    AnnouncerRig t(103);
    ASSERT_NE(t.e, nullptr);
    ASSERT_EQ(t.e->kind, 103);
    t.pockets_full(false);
    for (int talk = 0; talk < 2; talk++) {
        // The first talk marks the day: the second hears the marked day's line.
        t.random.queue({0.0f});
        EXPECT_EQ(t.start_message(), 12928 + 1030 + (talk == 0 ? 5 : 6)) << talk;
        EXPECT_EQ(t.e->talk_process, 4);
        t.e->npc.talk_start(t.actor, t.rig.world.play());
        t.rig.window_waits(13963);
        demo_board_set(4, 1, 2);
        t.rig.fakes.demo_running_types = {10};
        EXPECT_EQ(t.e->npc.talk_end(t.actor), 1);
        EXPECT_EQ(player_pocket_count(player_current(), t.e->prize), 0);
    }
}

TEST(EventAnnouncer, VisitorHearsTheDayWithoutAPrize) {
    AnnouncerRig t(3);
    ASSERT_NE(t.e, nullptr);
    t.rig.msgs.strings[1784 + 3] = "FEAST";
    t.rig.msgs.install();
    message_services().item_name_get = [](uint8_t* text, uint16_t item) {
        std::memset(text, ' ', 16);
        if (item == 0x3280) std::memcpy(text, "PRIZE", 5);
    };
    common_data.rt.player_no = 4;
    EXPECT_EQ(t.start_message(), 12928 + 39);
    EXPECT_EQ(t.e->talk_process, 2);
    EXPECT_EQ(t.e->npc.talk_start(t.actor, t.rig.world.play()), 1);
    EXPECT_EQ(field_text(t.rig.msgs.window()->item_words[0], 5), "PRIZE");
    EXPECT_EQ(field_text(t.rig.msgs.window()->item_words[1], 5), "FEAST");
    demo_board_set(4, 1, 2);
    t.rig.fakes.demo_running_types = {10};
    t.e->npc.talk_end(t.actor);
    EXPECT_EQ(demo_board_get(5, 0), 0);
}

TEST(EventAnnouncer, NewYearsDayKeptOnTheThirtyFirst) {
    struct Case {
        int y, m, d;
        int32_t kind;
        int16_t year;
        uint8_t month, day;
    };
    const Case cases[] = {
        {2027, 1, 1, 26, 2026, 12, 31},
        {2026, 12, 31, 26, 2026, 12, 31},
        {2027, 1, 1, 3, 2027, 1, 1},
    };
    for (const Case& c : cases) {
        AnnouncerRig t(c.kind, c.y, c.m, c.d);
        ASSERT_NE(t.e, nullptr);
        EXPECT_EQ(t.e->year, c.year) << c.d;
        EXPECT_EQ(t.e->month, c.month);
        EXPECT_EQ(t.e->day, c.day);
    }
    // The talk marks the old year's last day.
    AnnouncerRig t(26, 2027, 1, 1);
    t.e->npc.talk_start(t.actor, t.rig.world.play());
    EXPECT_NE(calendar_is_marked(2026, 12, 31, -1, 26), 0);
}

TEST(EventAnnouncer, SignUpNamesTheDaysAWeekOn) {
    AnnouncerRig t(101, 2026, 12, 28);
    ASSERT_NE(t.e, nullptr);
    ASSERT_EQ(t.e->row, 3);
    t.rig.msgs.add_date_names();
    t.rig.msgs.install();
    common_data.rt.player_no = 2;
    EXPECT_EQ(t.start_message(), 13300);
    EXPECT_EQ(t.e->talk_process, 3);
    EXPECT_EQ(event_signup_active(), 0);
    t.e->npc.talk_start(t.actor, t.rig.world.play());
    EXPECT_EQ(field_text(t.rig.msgs.window()->insert_words[0], 4), "4th ");
    EXPECT_EQ(field_text(t.rig.msgs.window()->insert_words[1], 4), "5th ");
    EXPECT_NE(event_signup_active(), 0);
    EXPECT_EQ(lighthouse_week()[5], 1u << 2);
    // Once signed up, a talk gives one of the three later lines.
    for (const auto& [r, message] : {std::pair{0.0f, 13306}, {0.99f, 13308}}) {
        t.random.queue({r});
        EXPECT_EQ(t.start_message(), message);
        EXPECT_EQ(t.e->talk_process, 5);
    }
    t.e->kind = 102;
    t.random.queue({0.5f});
    EXPECT_EQ(t.start_message(), 13330);
}

TEST(EventAnnouncer, WalkingCircuitBeforeTheLandmark) {
    AnnouncerRig t(8);
    ASSERT_NE(t.e, nullptr);
    EventCharacter* e = t.e;
    e->front_x = 1000;
    e->front_z = 2000;
    struct Turn {
        int32_t row;
        int16_t x, z;
    };
    const Turn turns[] = {{6, 1160, 1880}, {8, 1200, 2040}, {10, 880, 1880}, {12, 840, 2040}};
    for (const Turn& c : turns) {
        int16_t x = 0, z = 0;
        announcer_turn_target(e, c.row, &x, &z);
        EXPECT_EQ(x, c.x) << c.row;
        EXPECT_EQ(z, c.z) << c.row;
    }
    PlayState* play = t.rig.world.play();
    announcer_set_row(e, play, 6);
    EXPECT_EQ(e->skip_offer, 1);
    EXPECT_EQ(e->npc.request_kind, 3);
    EXPECT_EQ(e->npc.request_argument.x, 1160);
    EXPECT_EQ(e->npc.request_argument.z, 1880);
    // One offer skipped after a row change, then offered.
    t.rig.fakes.demo_start = nullptr;
    e->npc.talk_request(t.actor, play);
    EXPECT_EQ(t.rig.fakes.demo_start, nullptr);
    e->npc.talk_request(t.actor, play);
    EXPECT_EQ(t.rig.fakes.demo_start, &announcer_talk_start);
    // Turned: walk to the same point.
    e->npc.action_kind = 3;
    e->npc.action_state = 255;
    e->main_step(e, play);
    EXPECT_EQ(e->row, 7);
    EXPECT_EQ(e->countdown, kAnnouncerCountdown);
    EXPECT_EQ(e->npc.request_kind, 1);
    EXPECT_EQ(e->npc.request_argument.x, 1160);
    // A walk whose goal was changed turns again.
    e->npc.action_kind = 1;
    e->npc.action_state = 0;
    e->npc.goal_x = 1160.0f;
    e->npc.goal_z = 1880.0f;
    e->main_step(e, play);
    EXPECT_EQ(e->row, 7);
    e->npc.goal_x = 500.0f;
    e->main_step(e, play);
    EXPECT_EQ(e->row, 6);
    // Rows 7, 8, 9: arrive, turn, wait out the countdown, then row 10.
    announcer_set_row(e, play, 7);
    e->npc.action_state = 255;
    e->main_step(e, play);
    EXPECT_EQ(e->row, 8);
    e->npc.action_kind = 3;
    e->main_step(e, play);
    EXPECT_EQ(e->row, 9);
    EXPECT_EQ(e->npc.action_kind, 2) << "restand";
    EXPECT_EQ(e->after_row, 8);
    e->countdown = 2;
    for (int i = 0; i < 2; i++) {
        e->main_step(e, play);
        EXPECT_EQ(e->row, 9) << i;
    }
    e->main_step(e, play);
    EXPECT_EQ(e->row, 10);
    EXPECT_EQ(e->npc.request_argument.x, 880);
    // Row 13's wait goes back to row 6.
    announcer_set_row(e, play, 13);
    e->countdown = 0;
    e->main_step(e, play);
    EXPECT_EQ(e->row, 6);
    // A talk during the walk of row 11 resumes at its turn, row 10.
    announcer_set_row(e, play, 11);
    EXPECT_EQ(e->after_row, 10);
    t.rig.fakes.demo_running_types = {};
    t.rig.fakes.demo_running = 0;
    EXPECT_EQ(e->npc.talk_end(t.actor), 1);
    EXPECT_EQ(e->row, 10);
}

TEST(EventAnnouncer, ContestPointAndShow) {
    AnnouncerRig t(8);
    ASSERT_NE(t.e, nullptr);
    EventCharacter* e = t.e;
    PlayState* play = t.rig.world.play();
    uint8_t slot[32] = {};
    announcer_set_row(e, play, 5);
    e->npc.request_priority = 0;
    e->main_step(e, play);
    EXPECT_EQ(e->npc.request_priority, 0) << "no contest slot";
    t.rig.fakes.event_slots[{15, 8}] = slot;
    e->main_step(e, play);
    EXPECT_EQ(e->npc.request_priority, 0) << "no point yet";
    const uint16_t flags = 0x400;
    const int16_t x = 640, z = -320;
    std::memcpy(slot + 2, &flags, 2);
    std::memcpy(slot + 10, &x, 2);
    std::memcpy(slot + 12, &z, 2);
    e->main_step(e, play);
    EXPECT_EQ(e->npc.request_kind, 4);
    EXPECT_EQ(e->npc.request_sub_kind, 3);
    EXPECT_EQ(e->npc.request_argument.x, 640);
    EXPECT_EQ(e->npc.request_argument.z, -320);
    t.rig.fakes.event_slots.erase({15, 8});
    // The show: a repeating pose by the draw, chosen again when the countdown runs out.
    t.random.queue({0.2f});
    announcer_set_row(e, play, 14);
    EXPECT_EQ(e->npc.animation, 67);
    EXPECT_EQ(e->npc.anime[0].frame.mode, 1);
    EXPECT_EQ(e->npc.goal_x, t.actor->world.pos.x - 20.0f);
    EXPECT_EQ(e->npc.goal_z, t.actor->world.pos.z + 50.0f);
    e->countdown = 0;
    t.random.queue({0.7f});
    e->main_step(e, play);
    EXPECT_EQ(e->npc.animation, 5);
    EXPECT_EQ(e->countdown, kAnnouncerCountdown);
}

TEST(EventAnnouncer, PlaceStoredForTheRunningEvent) {
    struct Case {
        int32_t kind;
        std::vector<int32_t> flagged4;
        int32_t type; // -1: none stored
    };
    const Case cases[] = {
        {3, {}, 83}, {8, {14, 15}, 15}, {20, {14}, 14}, {101, {}, 4}, {102, {}, 5}, {103, {}, -1},
    };
    for (const Case& c : cases) {
        AnnouncerRig t(c.kind);
        ASSERT_NE(t.e, nullptr);
        for (int32_t f : c.flagged4) t.rig.fakes.event_flags[f] |= 4;
        for (int32_t type : {83, 15, 14, 4, 5, 35}) {
            EventPlace* p = event_slot_c_open(type, 0);
            ASSERT_NE(p, nullptr);
            p->id = static_cast<int16_t>(kAnnouncerId);
            p->flags = 1;
            p->unit_x = 15;
        }
        t.actor->world.pos = {45.0f, 0.0f, 85.0f};
        event_store_character_position(t.actor, t.rig.world.play());
        for (int32_t type : {83, 15, 14, 4, 5, 35})
            EXPECT_EQ(event_slot_c_data(type, 0)->unit_x != 15u, type == c.type) << c.kind << " " << type;
    }
}

} // namespace
