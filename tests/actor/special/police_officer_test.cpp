// The police box officer: greetings at the hour bounds and in the visitor column, the event
// message by the announced event's state and type with the place words, the lost-and-found count
// answer, the item on his post moved to the lost-and-found and the unit freed by his save.
#include "actor/special/ac_police_officer.h"
#include "actor/special/ac_post_clerk.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_police.h"
#include "game/play.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace orv::game_test;

struct OfficerRig : ShopFloorRig {
    OfficerRig() { install_post_actors(); }
    Actor* make(float x, float z) {
        PlayState* p = world.play();
        Actor* a = m_actor_spawn(&p->actors, p, kPoliceOfficerProfile, x, 0.0f, z, 0, 0, 0, 1, 1, -1, kPoliceOfficerId,
                                 -1, 255, -1);
        return a != nullptr && a->move != nullptr ? a : nullptr;
    }
    static std::string word(int slot) {
        const uint8_t* text = mMsg_get_window()->insert_words[slot];
        std::string w(reinterpret_cast<const char*>(text), 16);
        while (!w.empty() && w.back() == ' ') w.pop_back();
        return w;
    }
};

TEST(PoliceOfficer, GreetingByTheHourAndTheVisitorColumn) {
    struct Case {
        int h, m, s;
        int town, visitor;
    } cases[] = {
        {4, 59, 59, 1909, 6345},  {5, 0, 0, 1906, 6342},  {9, 59, 59, 1906, 6342}, {10, 0, 0, 1907, 6343},
        {16, 59, 59, 1907, 6343}, {17, 0, 0, 1908, 6344}, {0, 0, 0, 1909, 6345},
    };
    for (const Case& c : cases) {
        const int seconds = c.h * 3600 + c.m * 60 + c.s;
        EXPECT_EQ(police_greeting(seconds, false), c.town) << c.h << ":" << c.m << ":" << c.s;
        EXPECT_EQ(police_greeting(seconds, true), c.visitor) << c.h << ":" << c.m << ":" << c.s;
    }
}

TEST(PoliceOfficer, EventMessageByNoticeStateAndType) {
    OfficerRig rig;
    struct Case {
        int state, kind;
        bool placed;
        int row, number;
        bool flag;
        int message;
    } cases[] = {
        {1, 74, false, 0, 0, true, 11309},  // the player's event flag
        {0, 74, false, 0, 0, false, 11319}, // nothing announced
        {4, 74, false, 0, 0, false, 11319}, {2, 0, false, 0, 0, false, 11309},  {2, 74, false, 0, 0, false, 11316},
        {2, 79, false, 0, 0, false, 11317}, {1, 77, false, 0, 0, false, 11308}, {3, 78, false, 0, 0, false, 11297},
        {3, 75, false, 0, 0, false, 11319}, // today but not placed
        {3, 75, true, 3, 4, false, 11299},
    };
    for (const Case& c : cases) {
        police_event_notice n{c.state, c.kind, 0x0A0C, c.placed, c.number, c.row};
        EXPECT_EQ(police_event_message(n, c.flag), c.message) << c.state << " " << c.kind;
    }
    // The place words of the last case: row 3 is "C", the number five wide.
    EXPECT_EQ(OfficerRig::word(2), "C");
    EXPECT_EQ(OfficerRig::word(3), "    4");
}

TEST(PoliceOfficer, LostAndFoundCountAnswer) {
    OfficerRig rig;
    const uint16_t none[kLostItems] = {};
    police_compact(none);
    EXPECT_EQ(police_answer_message(2), 1911);
    EXPECT_EQ(police_answer_message(3), 1910);
    EXPECT_EQ(police_answer_message(1), 1923);
    police_add_lost_item(0x1100);
    police_add_lost_item(0x2200);
    police_add_lost_item(0x5000); // not a keepable item
    EXPECT_EQ(police_answer_message(1), 1922);
    EXPECT_EQ(OfficerRig::word(0), "    2");
}

TEST(PoliceOfficer, PostItemGoesToTheLostAndFoundAndTheSaveFreesTheUnit) {
    OfficerRig rig;
    const Vec3f post{140.0f, 0.0f, 140.0f};
    ASSERT_TRUE(field_set_item_at_pos(0x1234, &post, 0));
    const int before = police_count();
    Actor* a = rig.make(post.x, post.z);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(police_count(), before + 1);
    ASSERT_NE(field_item_ptr_at_pos(&post), nullptr);
    EXPECT_EQ(*field_item_ptr_at_pos(&post), 0xFFFF);
    police_officer_save(a, rig.world.play());
    EXPECT_EQ(*field_item_ptr_at_pos(&post), 0);
}

TEST(PoliceOfficer, GivesHimselfUpWhileEvent35Or13HasFlag1) {
    for (int type : {35, 13}) {
        OfficerRig rig;
        event_force_on(type);
        event_set_flags(type, 1);
        const Vec3f post{140.0f, 0.0f, 140.0f};
        ASSERT_TRUE(field_set_item_at_pos(0x1234, &post, 0));
        const int before = police_count();
        PlayState* p = rig.world.play();
        m_actor_spawn(&p->actors, p, kPoliceOfficerProfile, post.x, 0.0f, post.z, 0, 0, 0, 1, 1, -1, kPoliceOfficerId,
                      -1, 255, -1);
        rig.world.frame();
        EXPECT_EQ(m_actor_find_name(&p->actors, kPoliceOfficerId, kPartVillagers), nullptr) << type;
        EXPECT_EQ(police_count(), before) << "his post is left alone";
        EXPECT_EQ(*field_item_ptr_at_pos(&post), 0x1234);
        event_clear_flags(type, 1);
        event_switch_off(type);
    }
}

} // namespace

namespace {

// The visitor of the visit period 10-13 June (its day the 12th) as the event manager keeps it,
// today being `day`; `on` switches its event on, `placed` gives it the place of block (3, 2).
void announce_visitor(int visitor, int day, bool on, bool placed) {
    EventSaveArea& save = event_save_area();
    save.visitor = static_cast<uint8_t>(visitor);
    save.dates[3] = 0x060A;
    save.dates[4] = 0x060C;
    save.dates[5] = 0x060D;
    game_clock().now.year = 2027;
    game_clock().now.month = 6;
    game_clock().now.day = static_cast<uint8_t>(day);
    game_clock().now.hour = 12;
    event_clear_active();
    if (!on) return;
    const EventScheduleRow row{{0x06, static_cast<uint8_t>(day), 0x00},
                               {0x06, static_cast<uint8_t>(day), 0x17},
                               static_cast<uint8_t>(visitor)};
    event_activate(static_cast<uint16_t>(0x0600 | day), &row);
    event_set_flags_real(visitor, 1);
    if (!placed) return;
    event_set_flags_real(visitor, 16);
    EventPlace* place = event_slot_c_open(visitor, 81);
    ASSERT_NE(place, nullptr);
    place->block_x = 3;
    place->block_z = 2;
}

// Answer 0 tells of the travelling visitor the event manager has announced: its day while it is
// ahead, the between line on its day before it is on, its place while it is on.
TEST(PoliceOfficer, TheEventAnswerTellsOfTheAnnouncedVisitor) {
    struct Case {
        const char* name;
        int visitor, day;
        bool on, placed;
        int message;
        const char* letter;
        const char* number;
    } cases[] = {
        {"its day ahead", 75, 10, false, false, 11305, nullptr, nullptr},
        {"its day, not yet on", 75, 12, false, false, 11315, nullptr, nullptr},
        {"on at block (3, 2)", 75, 12, true, true, 11299, "B", "    3"},
        {"on, no place yet", 75, 12, true, false, 11319, nullptr, nullptr},
        {"visitor 78 on", 78, 12, true, false, 11297, nullptr, nullptr},
        {"no visitor", 0, 12, false, false, 11319, nullptr, nullptr},
        {"after the period", 75, 20, false, false, 11319, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfficerRig rig;
        announce_visitor(c.visitor, c.day, c.on, c.placed);
        EXPECT_EQ(police_answer_message(0), c.message);
        if (c.letter != nullptr) EXPECT_EQ(OfficerRig::word(2), c.letter);
        if (c.number != nullptr) EXPECT_EQ(OfficerRig::word(3), c.number);
        event_clear_active();
        event_save_area().visitor = 0;
    }
}

// Coming out of the police box through its door, the player is greeted once with a talk the
// officer starts (type 8); after that, and without the door arrival, the player starts the talk.
TEST(PoliceOfficer, GreetsThePlayerComingOutOfThePoliceBoxOnce) {
    struct Case {
        const char* name;
        uint8_t door_arrival;
        uint16_t last_field;
        int first_talk;
    } cases[] = {
        {"out of the police box's door", 1, kPoliceRoomField, 8},
        {"not through a door", 0, kPoliceRoomField, 7},
        {"out of another building", 1, 0x3001, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfficerRig rig;
        PlayState* p = rig.world.play();
        common_data.save.header.scene = 17;
        common_data.rt.last_field = c.last_field;
        common_data.rt.door_arrival = c.door_arrival;
        Actor* a = rig.make(140.0f, 140.0f);
        ASSERT_NE(a, nullptr);
        npc_actor* n = npc_of(a);
        ASSERT_NE(n->talk_request, nullptr);
        const auto talk_offered = [&] {
            rig.fakes.log.clear();
            n->talk_request(a, p);
            if (rig.fakes.log.has("demo_queue_request(8)")) return 8;
            if (rig.fakes.log.has("demo_queue_request(7)")) return 7;
            return 0;
        };
        EXPECT_EQ(talk_offered(), c.first_talk);
        EXPECT_EQ(police_officer_talk_ready(a, p), 1);
        // Getting ready in scene 17 after a door arrival marks him as having greeted.
        EXPECT_EQ(police_officer_of(a)->greeted, c.door_arrival == 1 ? 1u : 0u);
        EXPECT_EQ(talk_offered(), 7) << "greeted at most once";
        common_data.rt.door_arrival = 0;
    }
}

} // namespace
