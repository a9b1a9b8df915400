// The player's hands-on work with furniture: the edge search, holding, short-press uses, arming a
// pull or a push, leaning and stepping onto furniture, in a synthetic house room.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/common_block.h"
#include "game/m_house.h"
#include "game/m_player.h"
#include "game/play.h"
#include "support/game/furniture_room.h"

#include "actor/furniture/furniture_procs.h"

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

namespace {

// Stages the player, pads and stick in a small house room, runs manager frames and checks the
// contact found and the state that follows from it. The manager's interaction value ties the tests
// together: 0 is no hold, 1 the walk to the grip point, 6 holding, 7 an armed push and 8 an armed
// pull. Several tests write that value directly to start in the middle of the sequence. Furniture
// has to be put into the field before the room is constructed, since the slots are made from it
// then.
constexpr uint16_t kA = 0x8000;

// A room with the player at a point; the pads and the stick are set per frame.
struct ContactRoom {
    FakeNeighbours fakes;
    FurnishedRoom room{fakes};

    // Teleports the player without running the player's own move; the next room move searches from
    // this point.
    void at(float x, float z, int16_t facing) {
        room.player()->actor.world.pos = {x, 0.0f, z};
        room.player()->actor.shape_angle.y = facing;
    }
    // Here now holds the buttons that are down and on those newly pressed: (kA, kA) is a fresh
    // press, (kA, 0) a continued hold and (0, 0) a release. The values stay until the next call.
    void pad(uint16_t now, uint16_t on) {
        room.play()->state.pads[0].now.buttons = now;
        room.play()->state.pads[0].on.buttons = on;
    }
    // Strength is stored as given, not worked out from x and y, so a test must keep the three
    // consistent itself.
    void stick(float x, float y, float strength, int16_t angle = 0) {
        PlayStick& s = room.play()->stick;
        s.x = x;
        s.y = y;
        s.strength = strength;
        s.angle = angle;
    }
    FurnitureManager* m() { return room.manager(); }
    const FurnitureContact& contact() { return room.manager()->contact_a; }
    // A short press while the piece is held: A released before the use wait ran out.
    void short_press() {
        // Starts from a finished hold, which skips the grip walk; the wait of 3 is below the 14 at
        // which a release no longer uses the piece.
        m()->interaction = 6;
        m()->use_cooldown = 3;
        pad(0, 0);
        room.move();
    }
    // Matches the start of a logged call, so trailing arguments can be left out of the prefix.
    bool effect_made(const std::string& prefix) {
        return std::any_of(calls().begin(), calls().end(),
                           [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }
};

// The procedure sets read the first contact's side through the program's hooks (-1 without one).
TEST(FurnitureContact, TheSetsSeeTheFirstContactsSide) {
    ContactRoom r;
    r.room.construct();
    furniture_contact_hooks_install();
    r.m()->contact_a.found = 1;
    r.m()->contact_a.side = 2;
    EXPECT_EQ(furniture_proc_contact_side(), 2);
    // The side is still 2 here; clearing found alone must be enough to give -1.
    r.m()->contact_a.found = 0;
    EXPECT_EQ(furniture_proc_contact_side(), -1);
    // The hooks are global, so they are removed before another test can read this room through
    // them.
    furniture_procs_set_hooks(nullptr);
}

// A lamp on unit (5, 6): its square runs over x 200-240 and z 240-280.
TEST(FurnitureContact, TheEdgeSearchTakesThePlayerAtAnEdgeItFaces) {
    struct Case {
        const char* what;
        float x, z;
        int16_t facing;
        bool found;
        // The edge is dir: 0 for -z, 1 for -x, 2 for +z, 3 for +x. The part is 2 in the middle, 1
        // near the edge's start and 0 near its end. The side is the same edge counted from the
        // furniture's own facing.
        int32_t dir, part, side;
        float along;
    };
    // On the -z edge the fraction runs from x 240 down to x 200, so x 225 gives (240 - 225) / 40 =
    // 0.375. The distance limit is exclusive: z 219.6 is 20.4 away and counts, z 219.5 is exactly
    // 20.5 away and does not. The angle rows bracket a limit between 59 and 61 degrees.
    const Case cases[] = {
        {"middle of the -z edge", 225.0f, 225.0f, 0, true, 0, 2, 0, 0.375f},
        {"just inside 20.5", 225.0f, 219.6f, 0, true, 0, 2, 0, 0.375f},
        {"exactly 20.5 away", 225.0f, 219.5f, 0, false, 0, 0, 0, 0.0f},
        {"past the perpendicular", 241.0f, 225.0f, 0, false, 0, 0, 0, 0.0f},
        {"near the start", 239.0f, 225.0f, 0, true, 0, 1, 0, 0.025f},
        {"near the end", 201.0f, 225.0f, 0, true, 0, 0, 0, 0.975f},
        {"turned 59 degrees", 225.0f, 225.0f, 10741, true, 0, 2, 0, 0.375f},
        {"turned 61 degrees", 225.0f, 225.0f, 11105, false, 0, 0, 0, 0.0f},
        {"turned -61 degrees", 225.0f, 225.0f, -11105, false, 0, 0, 0, 0.0f},
        {"the -x edge", 185.0f, 260.0f, 0x4000, true, 1, 2, 1, 0.5f},
        {"the +z edge, the front", 220.0f, 295.0f, static_cast<int16_t>(0x8000), true, 2, 2, 2, 0.5f},
        {"the +x edge", 255.0f, 260.0f, -0x4000, true, 3, 2, 3, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new room for each case keeps one case's contact from leaking into the next.
        ContactRoom r;
        r.room.put(0, 5, 6, code(kLamp));
        r.room.construct();
        r.at(c.x, c.z, c.facing);
        r.room.move();
        EXPECT_EQ(r.contact().found, c.found ? 1 : 0);
        if (!c.found) continue;
        EXPECT_EQ(r.contact().slot, r.room.slot_at(5, 6)->index);
        EXPECT_EQ(r.contact().dir, c.dir);
        EXPECT_EQ(r.contact().part, c.part);
        EXPECT_EQ(r.contact().side, c.side);
        EXPECT_NEAR(r.contact().along, c.along, 1e-4f);
    }
}

TEST(FurnitureContact, TheSideFollowsTheFurnituresFacing) {
    // Facing 1 turns the front to +x: a player at the +x edge stands at the front.
    ContactRoom r;
    r.room.put(0, 5, 6, code(kLamp, 1));
    r.room.construct();
    r.room.move();
    r.at(255.0f, 260.0f, -0x4000);
    r.room.move();
    ASSERT_EQ(r.contact().found, 1);
    EXPECT_EQ(r.contact().dir, 3);
    // The same spot gives side 3 for a lamp with facing 0; one quarter turn makes it 3 - 1 = 2,
    // while dir stays tied to the room.
    EXPECT_EQ(r.contact().side, 2);
}

TEST(FurnitureContact, NoContactOnAUnitWhoseCornersDiffer) {
    ContactRoom r;
    r.room.put(0, 5, 6, code(kLamp));
    r.room.construct();
    // The changed unit is (5, 5), the one under the player at (225, 225), not the lamp's own unit.
    r.room.field.set_word(5, 5, CollisionField::word(0, 2, 0, 0, 0, 0));
    r.at(225.0f, 225.0f, 0);
    r.room.move();
    EXPECT_EQ(r.contact().found, 0);
    // Slot 100 stands for no contact.
    EXPECT_EQ(r.contact().slot, 100);
}

TEST(FurnitureContact, LaterPassesAndLaterSlotsOverwriteEarlierHits) {
    // The player at x 240 touches the -z edges of both pieces on units (5, 6) and (6, 6).
    struct Case {
        uint16_t left, right;
        int expect_ux;
    };
    // x 240 is fraction 0 of the left edge and 1 of the right one, and both ends count as
    // touching. In the second case the chair wins despite its lower slot, so the pass order
    // outranks the slot order.
    const Case cases[] = {
        {kLamp, kLamp, 6},  // one pass: the later slot
        {kChair, kLamp, 5}, // the leaning kind is searched after kind 0
        {kLamp, kChair, 6},
    };
    for (const Case& c : cases) {
        ContactRoom r;
        r.room.put(0, 5, 6, code(c.left));
        r.room.put(0, 6, 6, code(c.right));
        r.room.construct();
        r.at(240.0f, 225.0f, 0);
        r.room.move();
        ASSERT_EQ(r.contact().found, 1);
        EXPECT_EQ(r.contact().slot, r.room.slot_at(c.expect_ux, 6)->index);
    }
}

TEST(FurnitureContact, AnAPressAtTheMiddleAsksForTheGripWalkAndArrivingHolds) {
    // x 225 lies at fraction 0.375, in the middle part; x 239 lies at 0.025, in the start part.
    for (float x : {225.0f, 239.0f}) {
        ContactRoom r;
        r.room.put(0, 5, 6, code(kLamp));
        r.room.construct();
        PlayerAnimationSet anims{{0, 33}, {1, 17}, {6, 17}, {7, 17}};
        r.room.shell().ready_for_actions(anims);
        PlayerActor* p = r.room.player();
        r.at(x, 225.0f, 0);
        // The player has to be in action 7 before the press, so the stand request is made and
        // carried out by one player move first.
        m_player_request_stand(r.room.play(), -5.0f, 0.0f, 0, 45);
        m_player_move(&p->actor, r.room.play());
        ASSERT_EQ(p->action, 7);
        r.pad(kA, kA);
        r.room.move();
        if (x == 239.0f) { // within the end fraction: no hold
            EXPECT_EQ(r.m()->interaction, 0);
            EXPECT_NE(p->requested_action, 19);
            continue;
        }
        EXPECT_EQ(r.m()->interaction, 1);
        EXPECT_EQ(p->requested_action, 19);
        // A 40-long edge gives its middle: x 220 at the player's own z.
        EXPECT_FLOAT_EQ(r.m()->grip_position.x, 220.0f);
        EXPECT_FLOAT_EQ(r.m()->grip_position.z, 225.0f);
        // A stays down without a new press. The player is still at x 225, 5 short of the grip
        // point, so the walk must not yet turn into a hold.
        r.pad(kA, 0);
        r.room.move();
        EXPECT_EQ(r.m()->interaction, 1);
        // The test itself places the player at the grip point, because the player's move is not
        // run after the request.
        r.at(220.0f, 225.0f, 0);
        r.room.move();
        EXPECT_EQ(r.m()->interaction, 6);
    }
}

TEST(FurnitureContact, TheGripPointOfALongEdgeKeepsToItsMiddleHalf) {
    // The front of a two-unit storage on (5, 6)-(6, 6) runs from x 200 to 280 at z 280.
    const float cases[][2] = {{205.0f, 220.0f}, {250.0f, 250.0f}, {275.0f, 260.0f}};
    for (const auto& c : cases) {
        ContactRoom r;
        r.room.put(0, 5, 6, code(kStorage));
        r.room.construct();
        r.at(c[0], 295.0f, static_cast<int16_t>(0x8000));
        r.room.move();
        ASSERT_EQ(r.contact().found, 1);
        const Vec3f grip = furniture_grip_point(r.contact(), r.room.player()->actor.world.pos, 1);
        EXPECT_FLOAT_EQ(grip.x, c[1]);
        // Only the coordinate along the edge is clamped; the distance from the edge stays the
        // player's own.
        EXPECT_FLOAT_EQ(grip.z, 295.0f);
    }
}

TEST(FurnitureContact, AShortPressSwitchesALampAndALongOneOnlyLetsGo) {
    // 3 and 14 lie on either side of the limit: a release at 14 ends the hold without using the
    // lamp.
    for (int16_t cooldown : {3, 14}) {
        ContactRoom r;
        r.room.put(0, 5, 6, code(kLamp));
        r.room.construct();
        FurnitureSlot* lamp = r.room.slot_at(5, 6);
        // The lamp's initial switch is read rather than assumed, so the check below is for a
        // toggle, not for a fixed value.
        const uint8_t before = lamp->switch_on;
        r.at(225.0f, 225.0f, 0);
        r.m()->interaction = 6;
        r.m()->use_cooldown = cooldown;
        r.pad(0, 0);
        r.room.move();
        EXPECT_EQ(r.m()->interaction, 0);
        EXPECT_EQ(lamp->switch_on, cooldown < 14 ? !before : before);
    }
}

TEST(FurnitureContact, AShortPressUsesThePieceOnTheTableFirst) {
    ContactRoom r;
    r.room.put(0, 5, 5, code(kTable));
    r.room.put(1, 5, 5, code(kSmall));
    r.room.construct();
    FurnitureSlot* table = r.room.slot_at(5, 5, 0);
    FurnitureSlot* small = r.room.slot_at(5, 5, 1);
    ASSERT_NE(small, nullptr);
    // z 185 is 15 in front of the table's -z edge at z 200, within contact range.
    r.at(225.0f, 185.0f, 0);
    r.short_press();
    // The piece on top is reported through the second contact, and the press goes to it in place
    // of the table.
    EXPECT_EQ(r.m()->contact_b.slot, small->index);
    EXPECT_EQ(small->switch_on, 1);
    EXPECT_EQ(table->switch_on, 0);
}

TEST(FurnitureContact, ATableWithTheOwnersItemNearThePlayerOpensTheOwnersWindow) {
    struct Case {
        int ux, uz;
        bool window;
    };
    // The player at (225, 185): unit (5, 5) has its centre 5 away in x; (6, 6) is 35 away in both.
    const Case cases[] = {{5, 5, true}, {6, 6, false}};
    for (const Case& c : cases) {
        ContactRoom r;
        r.room.put(0, 5, 5, code(kTable));
        r.room.put(1, c.ux, c.uz, 0x2B03);
        r.room.construct();
        // The owner's window needs a house with an owner, so the test stops here if the fixture
        // supplies none.
        ASSERT_GE(house_find_owner(0), 0);
        FurnitureSlot* table = r.room.slot_at(5, 5, 0);
        r.at(225.0f, 185.0f, 0);
        r.short_press();
        EXPECT_EQ(r.room.play()->submenu.requested_kind == 28, c.window);
        // Opening the window takes the place of the table's own use; with the item out of reach
        // the press switches the table on as usual.
        EXPECT_EQ(table->switch_on, c.window ? 0 : 1);
        EXPECT_EQ(r.m()->interaction, 0);
    }
}

TEST(FurnitureContact, ThreeNumberedPiecesRequestTheirConversations) {
    struct Case {
        uint16_t number;
        int16_t talk;
    };
    for (const Case& c : {Case{1184, 56}, Case{1041, 54}, Case{1045, 55}}) {
        ContactRoom r;
        r.room.put(0, 5, 6, code(c.number));
        r.room.construct();
        r.at(225.0f, 225.0f, 0);
        r.short_press();
        EXPECT_EQ(r.m()->next_talk_state, c.talk);
        // The conversation request does not replace the switch: one press does both.
        EXPECT_EQ(r.room.slot_at(5, 6)->switch_on, 1);
    }
}

TEST(FurnitureContact, TheDiscPlayerTalksAtHomeAndPlaysElsewhere) {
    struct Case {
        const char* what;
        uint8_t own_house;
        uint16_t disc;
        uint8_t on;
        int16_t talk;     // the conversation requested, 0 none
        uint8_t on_after; // the switch after the press
        int32_t song;     // the song requested, -2 no request
    };
    // A song is the disc's code less 0x2980, so 0x2A05 gives 0x85, or 133. Code 0x2A37 passes
    // neither as a disc to play nor as a reason to talk, and the press changes nothing.
    const Case cases[] = {
        {"own house", 1, 0x2A05, 0, 23, 0, -2},
        {"elsewhere with a disc", 0, 0x2A05, 0, 0, 1, 0x2A05 - 0x2980},
        {"elsewhere without a disc", 0, 0, 0, 23, 0, -2},
        {"elsewhere, playing", 0, 0x2A05, 1, 23, 1, -2},
        {"the code after the last disc", 0, 0x2A37, 0, 0, 0, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContactRoom r;
        r.room.put(0, 5, 6, code(kDisc));
        r.room.construct();
        common_data.rt.place_kind = c.own_house;
        FurnitureSlot* s = r.room.slot_at(5, 6);
        s->stored_items[0] = c.disc;
        s->switch_on = c.on;
        // -2 is planted beforehand so that an untouched song field can be told from a real
        // request.
        r.m()->song = -2;
        r.m()->music_change = 0;
        r.at(220.0f, 295.0f, static_cast<int16_t>(0x8000));
        r.short_press();
        EXPECT_EQ(r.m()->next_talk_state, c.talk);
        // A conversation marks both the manager and the slot as in use; starting a song directly
        // leaves both at 0.
        EXPECT_EQ(r.m()->using_furniture, c.talk != 0 ? 1 : 0);
        EXPECT_EQ(s->use_state, c.talk != 0 ? 1 : 0);
        if (c.talk != 0) EXPECT_EQ(r.m()->use_cooldown, 14);
        EXPECT_EQ(s->switch_on, c.on_after);
        EXPECT_EQ(r.m()->song, c.song);
        if (c.song > 0) EXPECT_EQ(r.m()->music_delay, 30);
    }
}

TEST(FurnitureContact, ATwoUnitStorageOpensOnlyWithItsNeighboursFree) {
    for (bool blocked : {false, true}) {
        ContactRoom r;
        r.room.put(0, 5, 6, code(kStorage));
        // The storage faces +z, so units (5, 7) and (6, 7) lie in front of it. The player stands
        // in the first, and the lamp fills the second.
        if (blocked) r.room.put(0, 6, 7, code(kLamp));
        r.room.construct();
        r.at(220.0f, 295.0f, static_cast<int16_t>(0x8000));
        r.short_press();
        // The press only arms the storage; the use and its conversation start in the following
        // frame, which is run next.
        EXPECT_EQ(r.m()->use_armed, blocked ? 0 : 1);
        r.pad(0, 0);
        r.room.move();
        EXPECT_EQ(r.m()->using_furniture, blocked ? 0 : 1);
        EXPECT_EQ(r.m()->next_talk_state, blocked ? 0 : 1);
        if (!blocked) EXPECT_EQ(r.room.slot_at(5, 6)->use_state, 1);
    }
}

TEST(FurnitureContact, AnArmedStorageBlockedMeanwhileIsRefused) {
    ContactRoom r;
    r.room.put(0, 5, 6, code(kStorage));
    r.room.put(0, 6, 7, code(kLamp));
    r.room.construct();
    r.at(220.0f, 295.0f, static_cast<int16_t>(0x8000));
    // Arming by hand with the lamp already there reproduces a unit that became blocked after the
    // press, since a press here would not arm at all.
    r.m()->use_armed = 1;
    r.m()->interaction = 8;
    // Clearing the log ties the effect found below to this one frame.
    calls().clear();
    r.pad(0, 0);
    r.room.move();
    // The refusal effect appears at the player's position.
    EXPECT_TRUE(r.effect_made("effect 46 0 0 220.0,295.0"));
    // The refused pull is marked as done and the arming is dropped, so the storage is not opened.
    EXPECT_EQ(r.m()->pull_done, 1);
    EXPECT_EQ(r.m()->use_armed, 0);
    EXPECT_EQ(r.m()->using_furniture, 0);
}

TEST(FurnitureContact, TheStickArmsAPullInsideItsConeAndAPushOpposite) {
    // The player at the lamp's -z edge (direction 0): the pull cone is around stick up, 36.87
    // degrees each side; the push needs the stick down.
    struct Case {
        const char* what;
        float x, y, strength;
        uint16_t interaction;
    };
    // The cone's limit is cos 36.87 degrees = 0.8: 36 degrees gives y 0.8090 and arms, 38 degrees
    // gives 0.7880 and does not. The weak case points straight up and fails at 0.79.
    const Case cases[] = {
        {"up", 0.0f, 1.0f, 1.0f, 8},
        {"36 degrees off", 0.5878f, 0.8090f, 1.0f, 8},
        {"38 degrees off", 0.6157f, 0.7880f, 1.0f, 6},
        {"up but weak", 0.0f, 0.79f, 0.79f, 6},
        {"down", 0.0f, -1.0f, 1.0f, 7},
        {"sideways", 1.0f, 0.0f, 1.0f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContactRoom r;
        r.room.put(0, 5, 6, code(kLamp));
        r.room.construct();
        r.at(225.0f, 225.0f, 0);
        r.m()->interaction = 6;
        r.m()->may_rearrange = 0; // arming only: no move is tried
        // A has to stay held for all the frames, as a release would end the hold instead of arming
        // anything.
        r.pad(kA, 0);
        r.stick(c.x, c.y, c.strength);
        for (int i = 0; i < 17; i++) r.room.move();
        EXPECT_EQ(r.m()->interaction, c.interaction);
        // Arming happens in the first frame and that frame is counted too, so 17 frames give 17;
        // the opposite counter stays at 0.
        EXPECT_EQ(r.m()->pull_hold, c.interaction == 8 ? 17 : 0);
        EXPECT_EQ(r.m()->push_hold, c.interaction == 7 ? 17 : 0);
        // Letting the stick go disarms and clears the count.
        r.stick(0.0f, 0.0f, 0.0f);
        r.room.move();
        EXPECT_EQ(r.m()->interaction, 6);
        EXPECT_EQ(r.m()->pull_hold + r.m()->push_hold, 0);
    }
}

TEST(FurnitureContact, LeaningStartsAfterFourteenFramesOfTheStickAtTheFurniture) {
    ContactRoom r;
    r.room.put(0, 5, 6, code(kChair));
    r.room.construct();
    PlayerAnimationSet anims{{0, 33}, {1, 17}, {6, 17}, {7, 17}};
    r.room.shell().ready_for_actions(anims);
    PlayerActor* p = r.room.player();
    r.at(225.0f, 295.0f, static_cast<int16_t>(0x8000));
    m_player_request_stand(r.room.play(), -5.0f, 0.0f, 0, 45);
    m_player_move(&p->actor, r.room.play());
    ASSERT_EQ(p->action, 7);
    // With the camera's yaw at 0 the stick angles below can be written straight from the player's
    // facing.
    r.room.play()->camera.angles.y = 0;
    // The stick pointing at the chair: stick angle = facing + 0x4000.
    r.stick(0.0f, -1.0f, 1.0f, static_cast<int16_t>(0x8000 + 0x4000));
    // Ten frames followed by a weak one must not add up with the next fourteen; without the reset
    // the request would come too early.
    r.room.move(10);
    r.stick(0.0f, -1.0f, 0.5f, static_cast<int16_t>(0x8000 + 0x4000)); // too weak: starts again
    r.room.move();
    EXPECT_EQ(r.m()->lean_timer, 0.0f);
    r.stick(0.0f, -1.0f, 1.0f, static_cast<int16_t>(0x8000 + 0x4000));
    r.room.move(14);
    // Fourteen full frames only fill the timer; the request for action 34 comes in the fifteenth.
    EXPECT_NE(p->requested_action, 34);
    r.room.move();
    EXPECT_EQ(p->requested_action, 34);
    // The grip is the middle of the chair's edge from 200 to 240, not the player's x of 225.
    EXPECT_FLOAT_EQ(r.m()->grip_position.x, 220.0f);
}

TEST(FurnitureContact, SteppingOntoABedWaitsForAFreeFarUnit) {
    // A bed on (5, 6)-(6, 6) facing 0; its end point (220, 300) lies in the player's unit (5, 7)
    // and its far point (260, 300) in (6, 7).
    for (bool blocked : {false, true}) {
        ContactRoom r;
        r.room.put(0, 5, 6, code(kBed));
        // The lamp stands in the unit of the bed's far point, so the edge itself can still be
        // touched but the step must be refused.
        if (blocked) r.room.put(0, 6, 7, code(kLamp));
        r.room.construct();
        PlayerAnimationSet anims{{0, 33}, {1, 17}, {6, 17}, {7, 17}};
        r.room.shell().ready_for_actions(anims);
        PlayerActor* p = r.room.player();
        r.at(220.0f, 295.0f, static_cast<int16_t>(0x8000));
        m_player_request_stand(r.room.play(), -5.0f, 0.0f, 0, 45);
        m_player_move(&p->actor, r.room.play());
        ASSERT_EQ(p->action, 7);
        r.room.play()->camera.angles.y = 0;
        r.stick(0.0f, -1.0f, 1.0f, static_cast<int16_t>(0x8000 + 0x4000));
        // Fifteen frames are the same wait as for leaning: fourteen to fill the timer and one to
        // make the request.
        r.room.move(15);
        EXPECT_EQ(p->requested_action == 26, !blocked);
        if (blocked) continue;
        EXPECT_EQ(r.m()->touched_slot, r.room.slot_at(5, 6)->index);
        EXPECT_EQ(r.m()->touched_angle, 1);
        // Mode 0 on the +z edge: its middle x, 20 out from it.
        EXPECT_FLOAT_EQ(r.m()->grip_position.x, 240.0f);
        // The bed's edge is at z 280, so 20 out gives 300; unlike a grip for holding, this does
        // not keep the player's z of 295.
        EXPECT_FLOAT_EQ(r.m()->grip_position.z, 300.0f);
    }
}

} // namespace
