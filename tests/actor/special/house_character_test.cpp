// The house character: its one line when spawned to wait (argument 1 the item talk 2022, 2 the
// line 2021), the refused door while the player picks a house (2018, and the wait goes on), the
// pocket window closed without the item (2027 again) and the walk-out that ends the restricted
// byte and clears the director's pointer.
#include "actor/control/ac_arrival_director.h"
#include "actor/special/ac_house_character.h"
#include "actor/special/special_think.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_lib.h"
#include "game/m_town_map_window.h"
#include "game/service_tables.h"
#include "game/play.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace {

using namespace orv::game_test;

struct HouseCharacterRig : ShopFloorRig {
    HouseCharacter* c = nullptr;
    Actor* actor = nullptr;
    ArrivalDirector director{};
    DirectorRecord record{&director.actor, 1};

    HouseCharacterRig() {
        msgs.messages[2022] = "Have you got it?" + kMsgEnd;
        msgs.messages[2027] = "Please, the item." + kMsgEnd;
        msgs.install();
        service_table_pointers().director_12 = &record;
        game_current_state = &world.play()->state;
    }
    ~HouseCharacterRig() {
        service_table_pointers().director_12 = nullptr;
        game_current_state = nullptr;
    }
    // Made as the move-in director makes it: the spawn argument is the head value it hands
    // make_npc (the actor's own argument is -1).
    bool make(int16_t argument, float x = 2240.0f, float z = 1300.0f) {
        PlayState* p = world.play();
        actor = m_actor_spawn(&p->actors, p, kHouseCharacterProfile, x, 0.0f, z, 0, 0, 0, 1, 1, argument,
                              kHouseCharacterId, -1, 255, -1);
        if (actor == nullptr || actor->move == nullptr) return false;
        world.frame();
        c = house_character_of(actor);
        director.house_character = actor;
        return true;
    }
    void think() {
        c->npc.action_state = kNpcNone;
        reinterpret_cast<void (*)(Actor*, PlayState*, int32_t)>(c->npc.own_think)(actor, world.play(), 1);
    }
    // The talk its offer queues, started: the message it opens with.
    int32_t talk_message() {
        fakes.demo_start = nullptr;
        c->npc.talk_request(actor, world.play());
        if (fakes.demo_start == nullptr) return -1;
        static std::map<std::string, int32_t> words;
        words.clear();
        demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
        fakes.demo_start(actor, world.play());
        demo_talk_observer = nullptr;
        return words["demo_set_talk_message"];
    }
    int32_t talk_step() { return c->npc.talk_end(actor); }
};

TEST(HouseCharacter, SpawnedToWaitItSaysOneLine) {
    for (int16_t argument : {1, 2}) {
        SCOPED_TRACE(argument);
        HouseCharacterRig rig;
        ASSERT_TRUE(rig.make(argument));
        EXPECT_EQ(rig.c->think.state, 11);
        rig.player()->action = 0; // free: it waits
        rig.think();
        EXPECT_EQ(rig.c->think.state, 11);
        rig.player()->action = 74;
        rig.think();
        EXPECT_EQ(rig.c->think.state, argument == 1 ? 13 : 12);
        EXPECT_EQ(rig.talk_message(), argument == 1 ? 2022 : 2021);
    }
}

// While the character waits for the pick, the move-in director holds the player from its step 10
// on: the way out of the houses' area does not open. The player walking into the block's edge
// (here the +x edge of block (1, 1), x 1280, with the stick pushed that way) raises its one-frame
// signal instead of walking across, and the character explains (2018) and waits on. Once the
// house is handed over the hold ends: the same walk is queued and the character hears nothing.
TEST(HouseCharacter, WalkingOutOfTheHousesAreaIsExplainedAndTheWaitGoesOn) {
    HouseCharacterRig rig;
    ASSERT_TRUE(rig.make(0));
    PlayState* p = rig.world.play();
    house_character_set_state(rig.actor, p, 6);
    arrival_director_set_step(&rig.director, p, 10);
    rig.think();
    EXPECT_EQ(rig.c->think.state, 6);
    PlayerActor* player = rig.player();
    auto walk_into_the_edge = [&] {
        rig.place_player(1270.0f, 900.0f);
        player->actor.shape_angle.y = 0x4000;
        p->stick.x = 1.0f;
        const int32_t queued = m_player_queue_area_edge_walk(player, p, 1);
        p->stick.x = 0.0f;
        return queued;
    };
    EXPECT_EQ(walk_into_the_edge(), 0);
    rig.think();
    EXPECT_EQ(rig.c->think.state, 7);
    EXPECT_EQ(rig.talk_message(), 2018);
    player->signal_flag = 0; // the player's next frame lets it go
    EXPECT_EQ(rig.talk_step(), 1);
    EXPECT_EQ(rig.c->think.state, 6);
    m_player_fill_service_table(&player->service_table); // the hand-over asks the player to stand
    move_in_hand_over(&rig.director, p);
    EXPECT_EQ(walk_into_the_edge(), 1);
    EXPECT_EQ(player->signal_flag, 0);
    rig.think();
    EXPECT_EQ(rig.c->think.state, 6);
    // The house picked: empty (8) or owned (9).
    rig.director.picked_house_state = 2;
    rig.think();
    EXPECT_EQ(rig.c->think.state, 9);
}

TEST(HouseCharacter, ThePocketClosedWithoutTheItemAsksAgain) {
    HouseCharacterRig rig;
    ASSERT_TRUE(rig.make(1));
    rig.player()->action = 74;
    rig.think();
    ASSERT_EQ(rig.c->think.state, 13);
    EXPECT_EQ(rig.talk_message(), 2022);
    message_window* w = mMsg_get_window();
    mMsg_request_open(w, rig.actor, 0, nullptr, 2022, 5);
    demo_board_set(4, 9, 1);
    rig.talk_step();
    EXPECT_EQ(house_character_item_step(rig.c), 1);
    EXPECT_EQ(demo_board_get(4, 9), 0);
    w->state = kMsgSuspended;
    rig.talk_step();
    EXPECT_EQ(house_character_item_step(rig.c), 2);
    // The pocket window asked for and not yet taken: the talk waits (play stands still while the
    // menu is open); taken and closed again without an item: asked again.
    PlayState* p = rig.world.play();
    EXPECT_NE(p->submenu.requested_kind, 0);
    rig.talk_step();
    EXPECT_EQ(house_character_item_step(rig.c), 2);
    p->submenu.requested_kind = 0;
    p->submenu.process_state = 0;
    p->submenu.menu_open = 0;
    p->submenu.handover_count = 0;
    rig.talk_step();
    EXPECT_EQ(house_character_item_step(rig.c), 0);
    ASSERT_NE(w->text, nullptr);
    EXPECT_EQ(w->text->message_no, 2027);
    EXPECT_EQ(w->advance_locked, 0u);
}

// Once the item is handed over, the character tells where the landmark stands (the block whose
// kind flags hold 2, found when it was made) as the town map's panel names that block: the letter
// of its row in word 1, the digit of its column in word 2. The landmark in column 2, row 3 is C-2
// on the map (the panel's letter c, digit 2).
TEST(HouseCharacter, TheLandmarksBlockIsNamedAsTheTownMapNamesIt) {
    uint32_t flags[70];
    std::memcpy(flags, field_town_kind_flags, sizeof flags);
    std::memset(field_town_kind_flags, 0, sizeof field_town_kind_flags);
    field_town_kind_flags[2 + 7 * 3] = 2;
    HouseCharacterRig rig;
    ASSERT_TRUE(rig.make(1));
    std::memcpy(field_town_kind_flags, flags, sizeof flags);
    rig.player()->action = 74;
    rig.think();
    ASSERT_EQ(rig.talk_message(), 2022);
    message_window* w = mMsg_get_window();
    mMsg_request_open(w, rig.actor, 0, nullptr, 2022, 5);
    demo_board_set(4, 9, 1);
    rig.talk_step();
    w->state = kMsgSuspended;
    rig.talk_step();
    ASSERT_EQ(house_character_item_step(rig.c), 2);
    // The pocket window closed with the item chosen, the hand-over under way, then ended.
    PlayState* p = rig.world.play();
    p->submenu.requested_kind = 0;
    p->submenu.process_state = 0;
    p->submenu.menu_open = 0;
    p->submenu.handover_count = 1;
    p->submenu.handover_list[0].item = 0x2100;
    rig.talk_step();
    ASSERT_EQ(house_character_item_step(rig.c), 3);
    handover_service_table handover{};
    handover.state = 2;
    handover.giver = rig.actor;
    service_table_pointers().handover = &handover;
    rig.talk_step();
    ASSERT_EQ(house_character_item_step(rig.c), 4);
    std::memset(w->insert_words, 0, sizeof w->insert_words);
    handover.giver = nullptr;
    rig.talk_step();
    service_table_pointers().handover = nullptr;
    EXPECT_EQ(house_character_item_step(rig.c), -1);
    const town_block_name name = town_map_block_name(2, 3);
    EXPECT_EQ(w->insert_words[1][0], name.letter);
    EXPECT_EQ(w->insert_words[2][0], name.digit);
    EXPECT_EQ(w->insert_words[1][0], 'C');
    EXPECT_EQ(w->insert_words[2][0], '2');
}

TEST(HouseCharacter, TheWalkOutEndsTheRestrictedByte) {
    for (float z : {1300.0f, 1900.0f}) {
        SCOPED_TRACE(z);
        HouseCharacterRig rig;
        ASSERT_TRUE(rig.make(0, 2240.0f, z));
        PlayState* p = rig.world.play();
        p->touch_restricted = 1;
        house_character_set_state(rig.actor, p, 14);
        EXPECT_EQ(rig.director.arrived, 1);
        EXPECT_EQ(rig.c->npc.request_argument.z, z < 1540.0f ? 1900 : 1300);
        rig.c->npc.action_kind = 3;
        rig.think();
        EXPECT_EQ(rig.c->think.state, 15);
        // Walking north to 1220 or south to 1980, then gone.
        rig.think();
        EXPECT_EQ(rig.c->npc.request_argument.z, z < 1540.0f ? 1220 : 1980);
        rig.actor->world.pos.z = z < 1540.0f ? 1220.0f : 1980.0f;
        rig.think();
        EXPECT_EQ(p->touch_restricted, 0);
        EXPECT_EQ(rig.director.house_character, nullptr);
        EXPECT_EQ(rig.actor->move, nullptr);
    }
}

// Made in the station's block, it leads the player down to the houses in the block below: a walk
// it is asked for takes it across the edge of the block it was made in (block (1, 1) of the
// world ends at z 1280).
TEST(HouseCharacter, ItWalksOutOfTheBlockItWasMadeIn) {
    HouseCharacterRig rig;
    ASSERT_TRUE(rig.make(0, 960.0f, 1200.0f));
    house_character_set_state(rig.actor, rig.world.play(), 16); // a state with no step of its own
    ASSERT_EQ(special_write_request(rig.actor, 4, 2, 3, 0, 960, 1400), 1);
    for (int i = 0; i < 400 && rig.actor->world.pos.z < 1390.0f; i++) rig.world.frame();
    EXPECT_GT(rig.actor->world.pos.z, 1390.0f);
}

// At the houses it walks on: having reached (2240, 1300) it is asked for a second walk of the same
// kind, to (2240, 1500), and only once that one has ended too does it ask the player to pick.
TEST(HouseCharacter, ItWalksOnBeforeAskingForThePick) {
    HouseCharacterRig rig;
    ASSERT_TRUE(rig.make(0, 2240.0f, 1250.0f));
    house_character_set_state(rig.actor, rig.world.play(), 4);
    EXPECT_EQ(rig.director.arrived, 1);
    float furthest = 0.0f;
    for (int i = 0; i < 600 && rig.c->think.state == 4; i++) {
        rig.world.frame();
        furthest = std::max(furthest, rig.actor->world.pos.z);
    }
    EXPECT_EQ(rig.c->think.state, 5);
    EXPECT_EQ(rig.c->walk_on, 1);
    EXPECT_GT(furthest, 1450.0f);
}

} // namespace
