// The police box officer: greetings at the hour bounds and in the visitor column, the event
// message by the announced event's state and type with the place words, the lost-and-found count
// answer, the item on his post moved to the lost-and-found and the unit freed by his save.
#include "actor/ac_police_officer.h"
#include "actor/ac_post_clerk.h"
#include "game/common_block.h"
#include "game/m_event.h"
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
    // Gives null both when the spawn fails and when the actor comes back without a move procedure,
    // so one null check in a test covers both.
    Actor* make(float x, float z) {
        PlayState* p = world.play();
        Actor* a = m_actor_spawn(&p->actors, p, kPoliceOfficerProfile, x, 0.0f, z, 0, 0, 0, 1, 1, -1, kPoliceOfficerId,
                                 -1, 255, -1);
        return a != nullptr && a->move != nullptr ? a : nullptr;
    }
    static std::string word(int slot) {
        const uint8_t* text = mMsg_get_window()->insert_words[slot];
        // The slot is 16 bytes filled up with spaces and is read by length, not up to a
        // terminator. Only trailing spaces are cut, so the leading ones of a right-aligned number
        // stay and can be checked.
        std::string w(reinterpret_cast<const char*>(text), 16);
        while (!w.empty() && w.back() == ' ') w.pop_back();
        return w;
    }
};

// Here a bound already belongs to the period it opens: 4:59:59 still gives 1909 and 5:00:00 gives
// 1906. The visitor's number is in every row the town's plus 4436.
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
        int column, number;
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
    // The order of the cases matters: the placed event must stay last, because the words checked
    // after the loop are those its message wrote.
    for (const Case& c : cases) {
        // The notice takes the number before the column, the reverse of the order in the case
        // table.
        police_event_notice n{c.state, c.kind, 0x0A0C, c.placed, c.number, c.column};
        EXPECT_EQ(police_event_message(n, c.flag), c.message) << c.state << " " << c.kind;
    }
    // The place words of the last case: column 3 is "C", the number five wide.
    EXPECT_EQ(OfficerRig::word(2), "C");
    EXPECT_EQ(OfficerRig::word(3), "    4");
}

TEST(PoliceOfficer, LostAndFoundCountAnswer) {
    OfficerRig rig;
    const uint16_t none[kLostItems] = {};
    // Compacting with an empty list leaves nothing in the store, so the first count answer is the
    // one for none, 1923, whatever earlier tests put there.
    police_compact(none);
    EXPECT_EQ(police_answer_message(2), 1911);
    EXPECT_EQ(police_answer_message(3), 1910);
    EXPECT_EQ(police_answer_message(1), 1923);
    police_add_lost_item(0x1100);
    police_add_lost_item(0x2200);
    police_add_lost_item(0x5000); // not a keepable item
    // Of the three items offered two were kept, so the same answer now gives 1922 and writes the
    // count, five wide, into word 0.
    EXPECT_EQ(police_answer_message(1), 1922);
    EXPECT_EQ(OfficerRig::word(0), "    2");
}

TEST(PoliceOfficer, PostItemGoesToTheLostAndFoundAndTheSaveFreesTheUnit) {
    OfficerRig rig;
    // 140 is 3 x 40 + 20, the centre of a unit.
    const Vec3f post{140.0f, 0.0f, 140.0f};
    ASSERT_TRUE(field_set_item_at_pos(0x1234, &post, 0));
    // The store is not emptied here, so the checks compare with the count before the officer came.
    const int before = police_count();
    Actor* a = rig.make(post.x, post.z);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(police_count(), before + 1);
    ASSERT_NE(field_item_ptr_at_pos(&post), nullptr);
    // While he stands there his unit holds 0xFFFF in place of the item; his save writes 0, so the
    // item does not return to the ground.
    EXPECT_EQ(*field_item_ptr_at_pos(&post), 0xFFFF);
    police_officer_save(a, rig.world.play());
    EXPECT_EQ(*field_item_ptr_at_pos(&post), 0);
}

TEST(PoliceOfficer, GivesHimselfUpWhileEvent35Or13HasFlag1) {
    for (int type : {35, 13}) {
        // Made anew for each event type, so the second pass has its own world.
        OfficerRig rig;
        event_force_on(type);
        event_set_flags(type, 1);
        const Vec3f post{140.0f, 0.0f, 140.0f};
        ASSERT_TRUE(field_set_item_at_pos(0x1234, &post, 0));
        const int before = police_count();
        PlayState* p = rig.world.play();
        // Spawned without the rig's helper, since no pointer to him is needed: he is expected to
        // be gone after one frame.
        m_actor_spawn(&p->actors, p, kPoliceOfficerProfile, post.x, 0.0f, post.z, 0, 0, 0, 1, 1, -1, kPoliceOfficerId,
                      -1, 255, -1);
        rig.world.frame();
        EXPECT_EQ(m_actor_find_name(&p->actors, kPoliceOfficerId, kPartVillagers), nullptr) << type;
        EXPECT_EQ(police_count(), before) << "his post is left alone";
        // He has to give up before taking his post: the item is still on the unit, neither moved
        // to the store nor replaced by 0xFFFF.
        EXPECT_EQ(*field_item_ptr_at_pos(&post), 0x1234);
        // The event state is undone by hand, otherwise type 35 would still be in force during the
        // pass for 13 and could make him leave in its place.
        event_clear_flags(type, 1);
        event_switch_off(type);
    }
}

} // namespace
