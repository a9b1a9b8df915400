// The villager houses: the look from the villager's house row (house 0 when the villager is
// gone), the locked test and its talk, the unit in front of the door sent to the lost and found,
// and the door a villager asks to open.
#include "structure_test_support.h"

#include "actor/control/ac_npc_set.h"
#include "actor/structure/ac_house.h"
#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/villager_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

constexpr uint16_t kVillager = 0xE005;
constexpr uint16_t kHouseItem = kHouseFirstItem + 5;

NpcHouseRowData g_rows[kVillagerNumbers];

class VillagerHouses : public BuildingTest {
protected:
    const NpcHouseRowData* saved_rows = npc_house_rows;
    uint8_t participants[8]{};

    void SetUp() override {
        BuildingTest::SetUp();
        for (int i = 0; i < kTownVillagers; i++) std::memset(common_data.save.villagers[i], 0, kVillagerRecordBytes);
        npc_runtime_clear();
        npc_record_fill(common_data.save.villagers[2], kVillager);
        g_rows[5] = {2, 3, 0, 0, 0, 0};
        npc_house_rows = g_rows;
    }
    void TearDown() override {
        npc_house_rows = saved_rows;
        npc_runtime_clear();
    }
    uint8_t* record() { return common_data.save.villagers[2]; }
    HouseActor* make_house(uint16_t item = kHouseItem, int ux = 8, int uz = 8) {
        return reinterpret_cast<HouseActor*>(make(item, ux, uz));
    }
    // The player stands 24 before the house, facing its door marker, and presses A: the knock is
    // asked for (demo 3) and runs, and the frames go on until the door has asked for scene 6, at
    // most 300.
    void knock_and_go_in(HouseActor* h) {
        const Vec3f home = h->s.actor.home.pos;
        world.frame();
        world.place_player(home.x, home.z + 24.0f, static_cast<int16_t>(0x8000));
        world.player()->front_item = 0xF005 + 5;
        fakes.log.clear();
        world.play()->state.pads[0].on.buttons = 0x8000;
        world.frame();
        world.play()->state.pads[0].on.buttons = 0;
        ASSERT_TRUE(fakes.log.has("demo_queue_request(3)"));
        fakes.demo_running_types.insert(3);
        player_fakes.door_actor = &h->s.actor;
        for (int frames = 0; world.play()->next_scene != 6 && frames < 300; frames++) world.frame();
        player_fakes.door_actor = nullptr;
        fakes.demo_running_types.clear();
    }
};

TEST_F(VillagerHouses, TheLookComesFromTheVillagersHouseRow) {
    HouseActor* h = make_house();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->index, 2);
    EXPECT_EQ(h->model, 2);
    EXPECT_EQ(h->palette, 13);
    EXPECT_EQ(h->kind, npc_kind_of_id(kVillager));
    // The villager of house 7 has left: house 0, palette 0, and a spare record.
    HouseActor* gone = make_house(kHouseFirstItem + 7, 8, 40);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->index, -1);
    EXPECT_EQ(gone->model, 0);
    EXPECT_EQ(gone->palette, 0);
    EXPECT_EQ(gone->kind, 0);
    ASSERT_NE(gone->record, nullptr);
    // A house left without its villager is locked.
    EXPECT_TRUE(house_is_locked(gone, world.play()));
    EXPECT_EQ(house_locked_message(gone), 11006);
}

TEST_F(VillagerHouses, TheLockedTestAndItsTalk) {
    HouseActor* h = make_house();
    ASSERT_NE(h, nullptr);
    const Vec3f home = h->s.actor.world.pos;
    Actor villager{};
    villager.name_id = kVillager;
    NpcScheduleSlot& slot = npc_runtime().schedule[0];
    const int32_t kind = npc_kind_of_id(kVillager);
    const struct {
        const char* name;
        bool participant, present;
        uint8_t flag, state, table_state;
        bool locked;
        int32_t message;
    } cases[] = {
        {"participant", true, true, 1, 1, 1, true, 11006},
        {"away, at home by its record", false, false, 1, 1, 1, false, 0},
        {"away, not at home", false, false, 0, 1, 3, true, 11006},
        {"here, flag 0, schedule (1, 3)", false, true, 0, 1, 3, false, 0},
        {"here, flag 0, schedule (1, 1)", false, true, 0, 1, 1, true, 11006},
        {"here, flag 2, schedule (1, 3)", false, true, 2, 1, 3, true, 11006},
        {"here, at home", false, true, 1, 1, 1, false, 0},
        {"asleep", false, true, 1, 2, 2, true, 4963 + kind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.event_flags.clear();
        fakes.event_slots.erase({32, 15});
        if (c.participant) {
            participants[0] = 2;
            fakes.event_flags[32] = 1;
            fakes.event_slots[{32, 15}] = participants;
        }
        NpcHomePosition& p = npc_runtime().homes[2];
        p.villager_id = kVillager;
        p.current[0] = c.present ? home.x : 2000.0f;
        p.current[2] = home.z;
        if (c.present) m_actor_link(&world.play()->actors, &villager, kPartVillagers);
        record()[kVrActorFlag] = c.flag;
        slot = {};
        slot.record = record();
        slot.state = c.state;
        slot.table_state = c.table_state;
        EXPECT_EQ(house_is_locked(h, world.play()), c.locked);
        if (c.locked) EXPECT_EQ(house_locked_message(h), c.message);
        if (c.present) m_actor_unlink(&world.play()->actors, &villager);
    }
    fakes.event_flags.clear();
    fakes.event_slots.erase({32, 15});
    // With the player's group-0 event flag set the sleeping villager does not lock the house.
    fakes.event_flag_a = 1;
    record()[kVrActorFlag] = 1;
    slot.state = 2;
    EXPECT_FALSE(house_is_locked(h, world.play()));
    fakes.event_flag_a = 0;
}

TEST_F(VillagerHouses, TheUnitInFrontOfTheDoorIsTakenAndGivenBack) {
    const Vec3f at = at_unit(8, 8);
    const Vec3f front{at.x, 0.0f, at.z + 80.0f};
    uint16_t* unit = field_item_ptr_at_pos(&front);
    ASSERT_NE(unit, nullptr);
    *unit = 0x2100;
    std::memset(common_data.save.lost_and_found, 0, sizeof common_data.save.lost_and_found);
    HouseActor* h = make_house();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(*field_item_ptr_at_pos(&front), 0xFFFF);
    EXPECT_EQ(common_data.save.lost_and_found[0], 0x2100);
    m_actor_delete(&world.play()->actors, &h->s.actor, world.play());
    EXPECT_EQ(*field_item_ptr_at_pos(&front), 0);
    // A snowman stays where it is.
    *field_item_ptr_at_pos(&front) = 0xA009;
    h = make_house();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(*field_item_ptr_at_pos(&front), 0xA009);
}

TEST_F(VillagerHouses, AVillagerOpensItsDoorOnlyWhileItIsIdle) {
    HouseActor* h = make_house();
    ASSERT_NE(h, nullptr);
    // The villager finds its house by 0x7000 + its id.
    EXPECT_EQ(m_actor_find_name(&world.play()->actors, static_cast<uint16_t>(0x7000 + kVillager), kPartStructures),
              &h->s.actor);
    EXPECT_EQ(house_door_request(&h->s.actor, 3), 0);
    EXPECT_EQ(house_door_request(&h->s.actor, 1), 1);
    EXPECT_EQ(h->s.door_state, 1);
    EXPECT_EQ(house_door_request(&h->s.actor, 2), 0);
    // Not a villager house: refused.
    StructureActor* office = make(0x5808, 8, 40);
    ASSERT_NE(office, nullptr);
    EXPECT_EQ(house_door_request(&office->actor, 1), 0);
    // The door opens, shuts behind the villager and is idle again.
    h->s.actor.flags |= kActorMoveAlways;
    sounds();
    int frames = 0;
    while (h->s.door_state != 0 && frames < 200) {
        world.frame();
        frames++;
    }
    EXPECT_EQ(h->s.door_state, 0);
    EXPECT_EQ(h->s.action, 0);
    EXPECT_EQ(h->s.actor.flags & kActorMoveAlways, 0u);
    EXPECT_EQ(sounds(), (std::vector<int>{6, 7, 8, 9}));
}

// The player knocks and goes in: the door opens for the player, shuts behind, and the room of the
// visited villager is asked for with the play state's scene-change state 9.
TEST_F(VillagerHouses, ThePlayerGoesInAndTheVillagersRoomIsAskedFor) {
    HouseActor* h = make_house();
    ASSERT_NE(h, nullptr);
    record()[kVrActorFlag] = 1; // at home
    game_current_state = &world.play()->state;
    const Vec3f home = h->s.actor.home.pos;
    ASSERT_NO_FATAL_FAILURE(knock_and_go_in(h));
    game_current_state = nullptr;
    ASSERT_EQ(world.play()->next_scene, 6);
    EXPECT_EQ(world.play()->scene_change_request[0], 9);
    EXPECT_EQ(npc_runtime().visited_house_id, kVillager);
    EXPECT_EQ(scene_return_record.argument, 2);
    EXPECT_EQ(scene_return_record.z, static_cast<int16_t>(home.z + 60.0f));
    EXPECT_EQ(h->s.door_state, 0);
}

// The villager set, entering an event scene, sends the house's villager home from the event's
// landmark block when no block by its home has a free unit: the villager's record is at home, so
// the house is not locked though the villager stands nowhere the player is, the player's knock
// takes him into the villager's room, and at night, its schedule at home, the windows are lit.
TEST_F(VillagerHouses, AVillagerTheSetSendsHomeIsAtHomeToItsHouse) {
    HouseActor* h = make_house(); // on unit (8, 8) of block (0, 0), the villager's home
    ASSERT_NE(h, nullptr);
    const Vec3f home = h->s.actor.home.pos;
    uint8_t* v = record();
    v[kVrHomeBlockX] = v[kVrHomeBlockZ] = 0;
    v[kVrHomeUnitX] = v[kVrHomeUnitZ] = 8;
    v[kVrActorFlag] = 0; // out in the town
    NpcHomePosition& at = npc_runtime().homes[2];
    at.villager_id = kVillager;
    at.home[0] = home.x;
    at.home[2] = home.z;
    at.current[0] = 640.0f + 300.0f; // in the event's landmark block (1, 0)
    at.current[2] = 300.0f;
    at.present = 1;
    // Event 32 runs at its landmark block (1, 0) with four other villagers in its places; no unit
    // of the home block is free and the block below it is the player's.
    for (const int i : {0, 1, 3, 4})
        npc_record_fill(common_data.save.villagers[i], static_cast<uint16_t>(kVillagerIdBase + 16 + i));
    const uint8_t places[8] = {0, 1, 3, 4, 255, 255, 255, 255};
    std::memcpy(participants, places, sizeof places);
    fakes.event_flags[32] = 1;
    fakes.event_slots[{32, 15}] = participants;
    uint32_t kinds[70];
    std::memcpy(kinds, field_town_kind_flags, sizeof kinds);
    std::memset(field_town_kind_flags, 0, sizeof field_town_kind_flags);
    field_town_kind_flags[1] = 0x8000;
    for (int uz = 1; uz <= 14; uz++)
        for (int ux = 1; ux <= 14; ux++)
            if (uint16_t* item = field_item_ptr_at_unit(ux, uz); item != nullptr && *item == 0) *item = 0x9010;
    world.place_player(300.0f, 640.0f + 300.0f);
    m_actor_register_profile(kNpcSetProfile, &npc_set_profile);
    world.play()->transition_type = 6;
    Actor* set = m_actor_spawn(&world.play()->actors, world.play(), kNpcSetProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0,
                               -1, 255, -1);
    world.play()->transition_type = 0;
    std::memcpy(field_town_kind_flags, kinds, sizeof kinds);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(v[kVrActorFlag], 1);
    EXPECT_FLOAT_EQ(at.current[0], home.x);
    EXPECT_FLOAT_EQ(at.current[2], home.z);
    m_actor_delete(&world.play()->actors, set, world.play());
    fakes.event_flags.clear();
    fakes.event_slots.erase({32, 15});

    // At home to its house: open, and at night lit while its schedule says home.
    EXPECT_FALSE(house_is_locked(h, world.play()));
    NpcScheduleSlot& slot = npc_runtime().schedule[0];
    slot = {};
    slot.record = v;
    slot.state = 1;
    world.set_time(22);
    EXPECT_TRUE(house_lights_on(h));
    world.set_time(12);
    // The knock at its door takes the player in.
    game_current_state = &world.play()->state;
    ASSERT_NO_FATAL_FAILURE(knock_and_go_in(h));
    game_current_state = nullptr;
    EXPECT_EQ(world.play()->next_scene, 6);
    EXPECT_EQ(npc_runtime().visited_house_id, kVillager);
}

TEST_F(VillagerHouses, ThePlayerPressingAAtALockedDoorHearsWhy) {
    HouseActor* h = make_house();
    ASSERT_NE(h, nullptr);
    record()[kVrActorFlag] = 0; // not at home, and away
    game_current_state = &world.play()->state;
    const Vec3f home = h->s.actor.home.pos;
    // The player faces the door: the door marker is the unit ahead.
    world.frame();
    world.place_player(home.x, home.z + 24.0f, static_cast<int16_t>(0x8000));
    world.player()->front_item = 0xF005 + 4;
    world.play()->state.pads[0].on.buttons = 0x8000;
    world.frame();
    EXPECT_FALSE(fakes.log.has("demo_queue_request(8)")); // another house's door
    world.player()->front_item = 0xF005 + 5;
    fakes.log.clear();
    world.play()->state.pads[0].on.buttons = 0x8000;
    world.frame();
    world.play()->state.pads[0].on.buttons = 0;
    game_current_state = nullptr;
    ASSERT_TRUE(fakes.log.has("demo_queue_request(8)"));
    static std::map<std::string, int32_t> words;
    words.clear();
    demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
    fakes.demo_start(&h->s.actor, world.play());
    demo_talk_observer = nullptr;
    EXPECT_EQ(words["demo_set_talk_message"], 11006);
    EXPECT_EQ(words["demo_set_talk_camera"], 1);
    EXPECT_EQ(talk_window_rgba(words), (WindowRgba{145, 60, 40, 255}));
}

TEST_F(VillagerHouses, AtNightAHomeVillagersWindowsGlowOnTheModelOfItsHouseRow) {
    // The villager's row asks for model 2; models 2 and 4 have skeletons of their own.
    Skeleton model2[2] = {world.skeletons[0], world.skeletons[1]};
    StructureModels house2 = world.models, house4 = world.models;
    house2.skeleton[0] = &model2[0];
    house2.skeleton[1] = &model2[1];
    const StructureModels* saved[5];
    std::memcpy(saved, house_models, sizeof saved);
    house_models[2] = &house2;
    house_models[4] = &house4;
    // At home by its record and its schedule slot, at 22:00.
    record()[kVrActorFlag] = 1;
    NpcScheduleSlot& slot = npc_runtime().schedule[0];
    slot = {};
    slot.record = record();
    slot.state = 1;
    world.set_time(22);
    HouseActor* h = make_house();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->s.anime.skeleton, &model2[0]);
    EXPECT_FLOAT_EQ(h->s.light.value, 1.0f);
    world.draw(&h->s.actor);
    GraphContext* graph = world.play()->state.graph;
    // Joints 1 and 3 take the full level; the glow of joint 7 follows the body with its level
    // byte 120 and the season's light list.
    int windows = 0;
    for (const GfxCommand& c : written_commands(graph_list(graph, kListOpaque)))
        if ((c.w0 >> 24) == 0xFA && (c.w0 & 0xFF) == 255) windows++;
    EXPECT_EQ(windows, 2);
    bool glow = false;
    for (const GfxCommand& c : written_commands(graph_list(graph, kListShadow)))
        glow = glow || ((c.w0 >> 24) == 0xFA && (c.w0 & 0xFF) == 120);
    EXPECT_TRUE(glow);
    const std::vector<const GfxCommand*> shadow = called_lists(graph_list(graph, kListShadow));
    ASSERT_FALSE(shadow.empty());
    EXPECT_EQ(shadow.back(), world.light_lists[0]);
    std::memcpy(house_models, saved, sizeof saved);
}

} // namespace
