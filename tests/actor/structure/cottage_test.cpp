// The island cottages: the door check's five results, the island resident's talk at his door
// while he sleeps at home, the lights (202 with room light 8 at once, 203 fading in over 52
// frames while the resident is in at night), the door's sound frames going in and coming out,
// the unit heights, and the way into each interior with its return exit.
#include "structure_test_support.h"

#include "actor/structure/ac_cottage.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/m_room.h"
#include "game/m_scene.h"
#include "game/play.h"
#include "game/svc_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using namespace orv::game_test;

// Runs the two cottage actors, kCottageItem and kResidentCottageItem, in a test world and reads
// back their state, the requests they log and the globals they write. The player's place, facing,
// front item and A button feed cottage_door_check; its result decides the action, and the action
// leads on to sounds, a talk or a scene change. What the resident's cottage does also hangs on two
// values kept apart: the state in his schedule slot and the at-home flag in his record. Room light
// 8, the NPC runtime and the current game state are globals, so the fixture resets them around
// each test.
constexpr uint16_t kResident = 0xE00A;

class Cottages : public BuildingTest {
protected:
    void SetUp() override {
        BuildingTest::SetUp();
        npc_runtime_clear();
        // Gives the island a resident with a known id; the talk test works out the expected
        // message number from the same id.
        npc_record_fill(npc_island_record(), kResident);
        room_light_off(8);
        game_current_state = &world.play()->state;
    }
    void TearDown() override {
        // The pointer leads into this test's world, so it is dropped before another test can read
        // it.
        game_current_state = nullptr;
        npc_runtime_clear();
        room_light_off(8);
    }
    // The island resident's walking slot in state 1 (at home) or 2 (asleep), and the at-home flag
    // of his record (the villager framework's actor flag).
    void resident(uint8_t state, uint8_t home) {
        // The slot is emptied first, so nothing but the record and the state is set in it. The
        // flag goes into the record instead, which lets a case pair the two freely, such as asleep
        // (2) with the flag at 0.
        NpcScheduleSlot& slot = npc_runtime().schedule[0];
        slot = {};
        slot.record = npc_island_record();
        slot.state = state;
        npc_island_record()[kVrActorFlag] = home;
    }
    // Writes the whole button word, and the press stays held over later frames and checks until
    // press_a(false) is called.
    void press_a(bool on) { world.play()->state.pads[0].on.buttons = on ? 0x8000 : 0; }
    // The player at (dx, dz) from cottage 202's door point (its drawn position + 20).
    void near_corner(const StructureActor* s, float dx, float dz, int16_t facing) {
        world.place_player(s->actor.world.pos.x + 20.0f + dx, s->actor.world.pos.z + 20.0f + dz, facing);
    }
    void exiting(bool on) {
        // A player on his way out is recognised here by two things together: action 17 and a first
        // work word of 1. The word is copied in bytewise, as action_work is not declared as an
        // int32_t.
        PlayerActor* p = world.player();
        p->action = on ? 17 : 0;
        const int32_t v = on ? 1 : 0;
        std::memcpy(p->action_work, &v, sizeof v);
    }
};

TEST_F(Cottages, TheDoorCheckOfTheCornerCottage) {
    StructureActor* s = make(kCottageItem);
    ASSERT_NE(s, nullptr);
    // The corner cottage is drawn 20 from its home on both axes. near_corner adds 20 more, so the
    // door point lies 40 from home on each axis.
    EXPECT_EQ(s->actor.world.pos.x, s->actor.home.pos.x + 20.0f);
    EXPECT_EQ(s->actor.world.pos.z, s->actor.home.pos.z + 20.0f);
    // The facing must lie strictly between 0x8000 and 0xC000: both ends are refused and one step
    // inside each passes. The last case shows a second limit beside the distance: (25, 20) is
    // about 32 away, well inside 40, yet its sum of 45 is refused, while (-10, -10) passes with a
    // sum of -20.
    const struct {
        const char* name;
        float dx, dz;
        uint16_t facing;
        bool a;
        int32_t result;
    } cases[] = {
        {"at the door, facing it", -10.0f, -10.0f, 0xA000, true, 1},
        {"facing 0x8001", -10.0f, -10.0f, 0x8001, true, 1},
        {"facing 0xBFFF", -10.0f, -10.0f, 0xBFFF, true, 1},
        {"facing 0x8000", -10.0f, -10.0f, 0x8000, true, 0},
        {"facing 0xC000", -10.0f, -10.0f, 0xC000, true, 0},
        {"A not pressed", -10.0f, -10.0f, 0xA000, false, 0},
        {"too far", -45.0f, 0.0f, 0xA000, true, 0},
        {"inside 40 but dx + dz of 45", 25.0f, 20.0f, 0xA000, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A passing check leaves door_state at 3. Without this reset the refused case after it
        // would still read 3 where 0 is expected.
        s->door_state = 0;
        // The table holds facings as unsigned values for reading; the player's angle is signed 16
        // bits, so 0xA000 is passed as -24576.
        near_corner(s, c.dx, c.dz, static_cast<int16_t>(c.facing));
        press_a(c.a);
        EXPECT_EQ(cottage_door_check(s, world.play()), c.result);
        EXPECT_EQ(s->door_state, c.result == 1 ? 3 : 0);
    }
    press_a(false);
}

TEST_F(Cottages, TheDoorStatesGiveTheirResults) {
    StructureActor* s = make(kResidentCottageItem);
    ASSERT_NE(s, nullptr);
    // At 300 in front the player is out of the door's reach, so state 0 gives 0 and the other
    // results come from door_state and the exiting player alone.
    world.place_player(s->actor.world.pos.x, s->actor.world.pos.z + 300.0f);
    const struct {
        int32_t door_state;
        bool exiting;
        int32_t result;
    } cases[] = {{0, false, 0}, {1, false, 3}, {2, false, 4}, {3, false, 0}, {4, false, 0}, {4, true, 2}, {5, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.door_state);
        s->door_state = c.door_state;
        exiting(c.exiting);
        EXPECT_EQ(cottage_door_check(s, world.play()), c.result);
    }
    exiting(false);
}

TEST_F(Cottages, TheResidentsDoorGivesHisTalkWhileHeSleepsAtHome) {
    StructureActor* s = make(kResidentCottageItem);
    ASSERT_NE(s, nullptr);
    world.frame();
    // He stands 40 in front on the +z side and faces back toward the cottage. This door goes by
    // the player's front_item, which must be 0xF124, the marker this cottage puts in its home
    // unit.
    world.place_player(s->actor.world.pos.x, s->actor.world.pos.z + 40.0f, static_cast<int16_t>(0x8000));
    const struct {
        uint8_t state, home;
        // Only asleep and at home together give the talk, 5. With either one missing the result is
        // 1, the ordinary way in, and door_state goes to 3; the talk leaves door_state at 0.
        int32_t result;
    } cases[] = {{2, 1, 5}, {2, 0, 1}, {1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state) * 10 + c.home);
        resident(c.state, c.home);
        s->door_state = 0;
        world.player()->front_item = 0xF124;
        press_a(true);
        EXPECT_EQ(cottage_door_check(s, world.play()), c.result);
        EXPECT_EQ(s->door_state, c.result == 1 ? 3 : 0);
        world.player()->front_item = 0xF123; // another door marker
        EXPECT_EQ(cottage_door_check(s, world.play()), 0);
    }
    // Through the idle action: a character-started talk with the resident's line, never the door.
    resident(2, 1);
    s->door_state = 0;
    // Emptied so that the two log checks below see nothing but the requests of the one frame that
    // follows.
    fakes.log.clear();
    world.player()->front_item = 0xF124;
    press_a(true);
    world.frame();
    press_a(false);
    EXPECT_TRUE(fakes.log.has("demo_queue_request(8)"));
    EXPECT_FALSE(fakes.log.has("demo_queue_request(3)"));
    // The check now ran inside the frame, so its result is read back from the value the actor
    // kept.
    EXPECT_EQ(cottage_last_check(s), 5);
    // Static because the observer lambda captures nothing and can reach only variables of static
    // storage; for the same reason it has to be cleared before use.
    static std::map<std::string, int32_t> words;
    words.clear();
    demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
    fakes.demo_start(&s->actor, world.play());
    demo_talk_observer = nullptr;
    // The message number is a base of 11007 plus the kind worked out from the resident's id, so
    // each kind has its own line.
    EXPECT_EQ(words["demo_set_talk_message"], 11007 + npc_kind_of_id(kResident));
    EXPECT_EQ(words["demo_set_talk_camera"], 1);
    EXPECT_EQ(talk_window_rgba(words), (WindowRgba{145, 60, 40, 255}));
}

// The at-home flag is the one the villager framework keeps in the record (set when the villager is
// saved at its home unit, cleared when it goes out): nothing else needs writing.
TEST_F(Cottages, TheResidentsAtHomeFlagIsTheOneHisRecordKeeps) {
    StructureActor* s = make(kResidentCottageItem);
    ASSERT_NE(s, nullptr);
    world.frame();
    world.place_player(s->actor.world.pos.x, s->actor.world.pos.z + 40.0f, static_cast<int16_t>(0x8000));
    // Filled by hand rather than through resident(), so the test shows that the slot and this one
    // record byte are all that the check reads of him.
    NpcScheduleSlot& slot = npc_runtime().schedule[0];
    slot = {};
    slot.record = npc_island_record();
    slot.state = 2;
    npc_island_record()[kVrActorFlag] = 1;
    EXPECT_NE(island_resident_at_home(), 0);
    world.player()->front_item = 0xF124;
    press_a(true);
    EXPECT_EQ(cottage_door_check(s, world.play()), 5);
    npc_island_record()[kVrActorFlag] = 0;
    EXPECT_EQ(island_resident_at_home(), 0);
    // The same press at the same place now opens the door. This works without a reset because the
    // talk result before it left door_state at 0.
    EXPECT_EQ(cottage_door_check(s, world.play()), 1);
    // At night in state 1 the window aims at full light only while the flag is set.
    world.set_time(22);
    slot.state = 1;
    // The check that gave 1 left door_state at 3; the light is tested with the door back at 0.
    s->door_state = 0;
    EXPECT_EQ(cottage_lights_on_value(s), 0.0f);
    npc_island_record()[kVrActorFlag] = 1;
    EXPECT_EQ(cottage_lights_on_value(s), 1.0f);
}

TEST_F(Cottages, TheCornerCottagesLightsFollowRoomLight8AtOnce) {
    StructureActor* s = make(kCottageItem);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->light.value, 0.0f);
    room_light_on(8);
    world.frame();
    // One frame takes the light all the way from 0 to 1, and below all the way back: this cottage
    // has no fade.
    EXPECT_EQ(s->light.value, 1.0f);
    room_light_off(8);
    world.frame();
    EXPECT_EQ(s->light.value, 0.0f);
    // Made while the room light is on, it starts lit.
    room_light_on(8);
    // Placed at another unit because the first cottage still stands. No frame is run before the
    // light is read, so the value 1 comes from the making itself.
    StructureActor* lit = make(kCottageItem, 8, 40);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->light.value, 1.0f);
}

TEST_F(Cottages, TheResidentsWindowFadesInOver52Frames) {
    // Each case departs from the lit one in a single respect. The lit hours include both ends,
    // 18:00:00 and 5:00:00, and one second outside either end is dark. Sleeping (state 2) darkens
    // the window even with the flag set, and so does door state 2.
    const struct {
        const char* name;
        int hour, minute, second;
        uint8_t state, home;
        int32_t door_state;
        bool lit;
    } cases[] = {
        {"at home at night", 22, 0, 0, 1, 1, 0, true}, {"at 5:00:00", 5, 0, 0, 1, 1, 0, true},
        {"at 5:00:01", 5, 0, 1, 1, 1, 0, false},       {"at 17:59:59", 17, 59, 59, 1, 1, 0, false},
        {"at 18:00:00", 18, 0, 0, 1, 1, 0, true},      {"asleep", 22, 0, 0, 2, 1, 0, false},
        {"not in", 22, 0, 0, 1, 0, 0, false},          {"door state 2", 22, 0, 0, 1, 1, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.set_time(c.hour, c.minute, c.second);
        resident(c.state, c.home);
        StructureActor* s = make(kResidentCottageItem);
        ASSERT_NE(s, nullptr);
        s->door_state = c.door_state;
        // This is the value the light is heading for, not the light itself, so no frames are
        // needed to see it.
        EXPECT_EQ(cottage_lights_on_value(s), c.lit ? 1.0f : 0.0f);
        m_actor_delete(&world.play()->actors, &s->actor, world.play());
    }
    world.set_time(22);
    // Made with the resident out, so that the light starts from 0 and the count of frames begins
    // when the flag is set.
    resident(1, 0);
    StructureActor* s = make(kResidentCottageItem);
    ASSERT_NE(s, nullptr);
    world.frame();
    ASSERT_EQ(s->light.value, 0.0f);
    resident(1, 1);
    world.frames(51);
    EXPECT_LT(s->light.value, 1.0f);
    world.frame();
    EXPECT_EQ(s->light.value, 1.0f);
}

TEST_F(Cottages, TheDoorSoundsGoingInAndComingOut) {
    const struct {
        int32_t door_state;
        bool exiting;
        // State 4 plays the same coming-out action as state 2 but joins it at frame 25. The sounds
        // at frames 2 and 8 have gone by, which leaves those at 33 and 40, numbers 8 and 9.
        std::vector<int> sounds;
    } cases[] = {
        {1, false, {6, 7, 8, 9}}, // opened for someone coming: frames 10, 14, 35, 50
        {2, false, {6, 7, 8, 9}}, // coming out from frame 1: frames 2, 8, 33, 40
        {4, true, {8, 9}},        // the player comes out through the open door: from frame 25
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.door_state);
        StructureActor* s = make(kResidentCottageItem);
        ASSERT_NE(s, nullptr);
        world.place_player(s->actor.world.pos.x, s->actor.world.pos.z + 300.0f);
        world.frame();
        s->door_state = c.door_state;
        exiting(c.exiting);
        // Called only to throw away what has been heard so far, so that the list compared at the
        // end belongs to this case.
        sounds();
        world.frame();
        EXPECT_EQ(s->action, c.door_state == 1 ? kCottageOpening : kCottagePlayOut);
        s->door_state = c.door_state == 2 ? 0 : c.door_state; // the played half keeps its frames
        // State 4 gives its result only while the player is exiting; with him done, the check
        // gives 0 and the action can run out to idle.
        exiting(false);
        // 49 frames at 0.5 a frame from frame 1, 25 from frame 25.
        EXPECT_EQ(frames_until_action(s, kCottageIdle), c.door_state == 4 ? 50 : 98);
        EXPECT_EQ(sounds(), c.sounds);
        m_actor_delete(&world.play()->actors, &s->actor, world.play());
    }
}

TEST_F(Cottages, ThePlayerGoesInAndTheReturnExitIsKept) {
    for (uint16_t item : {kCottageItem, kResidentCottageItem}) {
        SCOPED_TRACE(item);
        StructureActor* s = make(item);
        ASSERT_NE(s, nullptr);
        world.frame();
        EXPECT_EQ(*field_item_ptr_at_pos(&s->actor.home.pos), item == kCottageItem ? 0xF123 : 0xF124);
        if (item == kCottageItem) {
            near_corner(s, -10.0f, -10.0f, static_cast<int16_t>(0xA000));
        } else {
            world.place_player(s->actor.world.pos.x, s->actor.world.pos.z + 40.0f, static_cast<int16_t>(0x8000));
            world.player()->front_item = 0xF124;
        }
        // Set to something other than 0, so that the 0 found at the end proves the cottage cleared
        // it.
        common_data.rt.house_no = 0xE003;
        fakes.log.clear();
        press_a(true);
        world.frame();
        press_a(false);
        ASSERT_TRUE(fakes.log.has("demo_queue_request(3)"));
        EXPECT_EQ(s->door_state, 3);
        static std::map<std::string, int32_t> words;
        words.clear();
        demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
        fakes.demo_start(&s->actor, world.play());
        demo_talk_observer = nullptr;
        EXPECT_EQ(words["demo_set_talk_camera"], 7);
        // With the demo running the cottage moves to kCottageWaitEntry and holds there frame after
        // frame, until the player's door actor is this very cottage; only then does the door open.
        fakes.demo_running = 1;
        world.frame();
        EXPECT_EQ(s->action, kCottageWaitEntry);
        world.frame();
        EXPECT_EQ(s->action, kCottageWaitEntry);
        player_fakes.door_actor = &s->actor;
        world.frame();
        EXPECT_EQ(s->action, kCottageOpening);
        fakes.demo_running = 0;
        EXPECT_GT(frames_until_action(s, kCottageEmpty), 0);
        player_fakes.door_actor = nullptr;
        const bool corner = item == kCottageItem;
        // The scene is stored plus one: scene 47 is held as 48 and scene 48 as 49.
        EXPECT_EQ(scene_pending.scene_plus_1, (corner ? 47 : 48) + 1);
        EXPECT_EQ(scene_pending.record.x, corner ? 200 : 160);
        EXPECT_EQ(scene_pending.record.z, corner ? 380 : 300);
        EXPECT_EQ(scene_pending.record.direction, 4);
        EXPECT_EQ(world.play()->transition_type, 9);
        EXPECT_EQ(scene_return_record.direction, corner ? 1 : 0);
        EXPECT_EQ(scene_return_record.argument, 2);
        // The two return exits are measured from different points. The corner cottage adds 48.29
        // on both axes to its drawn position, a diagonal step of about 68; the resident's adds 60
        // along z to its home. The sum is cut to a whole number, so x 1020 would give 1068.
        const Vec3f& at = corner ? s->actor.world.pos : s->actor.home.pos;
        EXPECT_EQ(scene_return_record.x, static_cast<int16_t>(at.x + (corner ? 48.29f : 0.0f)));
        EXPECT_EQ(scene_return_record.z, static_cast<int16_t>(at.z + (corner ? 48.29f : 60.0f)));
        EXPECT_EQ(scene_return_record.door_name, item);
        EXPECT_EQ(common_data.rt.house_no, 0);
        m_actor_delete(&world.play()->actors, &s->actor, world.play());
        // The first cottage leaves a transition requested; it is cleared so that the second pass
        // starts without one.
        world.play()->transition_state = 0;
        world.play()->transition_request = 0;
    }
}

TEST_F(Cottages, TheResidentsCottageKeepsTheUnitInFrontFree) {
    StructureActor* s = make(kResidentCottageItem);
    ASSERT_NE(s, nullptr);
    // Worked out before the delete, since the actor cannot be read afterwards. The unit holds
    // 0xFFFF for as long as the cottage lives and goes back to 0 with it.
    const Vec3f front{s->actor.world.pos.x, 0.0f, s->actor.world.pos.z + 80.0f};
    EXPECT_EQ(*field_item_ptr_at_pos(&front), 0xFFFF);
    m_actor_delete(&world.play()->actors, &s->actor, world.play());
    EXPECT_EQ(*field_item_ptr_at_pos(&front), 0);
}

TEST_F(Cottages, TheUnitHeightsOfBothKinds) {
    // Kind 0: 16 units from (-1, -1) to (2, 2), listed by row; kind 1: 3 x 3 raised by 7 but the
    // unit at (0, +40).
    ASSERT_EQ(std::size(cottage_units_0), 16u);
    EXPECT_EQ(cottage_units_0[0].x, -40.0f);
    EXPECT_EQ(cottage_units_0[0].z, -40.0f);
    EXPECT_EQ(cottage_units_0[3].x, 80.0f);
    EXPECT_EQ(cottage_units_0[4].z, 0.0f);
    EXPECT_EQ(cottage_units_0[15].x, 80.0f);
    EXPECT_EQ(cottage_units_0[15].z, 80.0f);
    // Index 10 is row 2, column 2 of the four-wide list, which is the unit (1, 1) at (+40, +40).
    // All seven bytes are compared at once.
    const uint8_t unit_1_1[7] = {100, 10, 10, 10, 0, 10, 1};
    EXPECT_EQ(std::memcmp(cottage_units_0[10].heights, unit_1_1, 7), 0);
    for (const CottageUnit& u : cottage_units_1) {
        const bool flat = u.x == 0.0f && u.z == 40.0f;
        // Entries 1 to 5 are the ones that carry the raise of 7; entry 6 is checked apart and is 0
        // for every unit of this kind.
        for (int corner = 1; corner <= 5; corner++) EXPECT_EQ(u.heights[corner], flat ? 0 : 7) << u.x << "," << u.z;
        EXPECT_EQ(u.heights[6], 0);
    }
}

} // namespace
