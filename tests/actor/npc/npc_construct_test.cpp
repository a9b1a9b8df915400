// Villager construction, destruction, save and the character records; what the message window and
// the player read of a villager actor.
#include "actor/npc/ac_npc.h"
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/npc_procs.h"
#include "game/common_block.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/m_player_neighbours.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// A villager actor of any name id built by the town villager's file.
Actor* spawn(VillagerWorld& world, uint16_t name_id, int record_index, float x = 700.0f, float z = 700.0f) {
    PlayState* p = world.play();
    return m_actor_spawn(&p->actors, p, kNpcTownProfile, x, 0.0f, z, 0, 0, 0, 1, 1, -1, name_id, -1,
                         static_cast<uint8_t>(record_index), -1);
}

bool refused(const Actor* a) {
    return a->move == nullptr && a->draw == nullptr && a->destroy == nullptr && a->save == nullptr;
}

TEST(NpcConstruct, ASecondVillagerOfTheSameIdIsDeletedWithoutDestroyOrSave) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    world.town.put(0, 5, 1, 1, 4, 5);
    Actor* first = world.make(0xE005, 0, 1, 1, 3, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->move, nullptr);
    Actor* second = spawn(world, 0xE005, 0, 900.0f, 950.0f);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(refused(second));
    // Its place is written to its record before it goes.
    EXPECT_EQ(npc_runtime().homes[0].current[0], 900.0f);
    EXPECT_EQ(npc_runtime().homes[0].current[2], 950.0f);
    fakes.log.clear();
    world.frame();
    EXPECT_EQ(world.villagers(), std::vector<Actor*>{first});
    EXPECT_EQ(fakes.log.count("effect_kill_by_owner(57349)"), 0);

    // A villager an active event villager shows is a duplicate too.
    world.town.put(1, 6, 1, 1, 6, 5);
    npc_event_slot_set(0xD032, 0xD032, 0xE006, 0);
    Actor* shown = spawn(world, 0xE006, 1);
    EXPECT_TRUE(refused(shown));
}

TEST(NpcConstruct, WrongKindsAndIdsBeyondTheCharacterTableAreRefused) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    NpcCharacterData data{};
    data.voice = 1234;
    // Record index 381 (0xD08F) lies past the 381 records; an event slot showing no villager
    // gives index -1.
    npc_get_character_data(&data, 0xD08F);
    EXPECT_EQ(data.voice, 1234);
    npc_event_slot_set(0xD040, 0xD040, 0, 0);
    npc_get_character_data(&data, 0xD040);
    EXPECT_EQ(data.voice, 1234);
    npc_get_character_data(&data, 0xD08E);
    EXPECT_EQ(data.voice, 380);
    for (uint16_t id : {uint16_t{0xD08F}, uint16_t{0xD040}, uint16_t{0x8000}}) {
        Actor* a = spawn(world, id, 255);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(refused(a)) << std::hex << id;
    }
    EXPECT_FALSE(refused(spawn(world, 0xD08E, 255)));
}

TEST(NpcConstruct, ATownVillagerTakesItsRecordAndCharacter) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    uint8_t* record = world.town.put(2, 7, 1, 1, 4, 5);
    set_u16(record + kVrClothing, 0x2404);
    record[kVrTalkState] = 1;
    record[kVrActorByte] = 3;
    record[kVrAccessory] = 33;
    record[kVrActorFlag] = 0;
    common_data.rt.weather_kind = 1;
    world.characters[7].held_tool = 5;
    world.characters[7].held_tool_attach = 16;
    world.field.item(16 + 2, 16 + 3, 20); // an item the villager may stand on
    Actor* v = world.make(0xE007, 2, 1, 1, 2, 3);
    ASSERT_NE(v, nullptr);
    npc_actor* npc = npc_of(v);
    EXPECT_EQ(npc->town_record, record);
    EXPECT_EQ(npc->villager_id, 0xE007);
    EXPECT_EQ(npc->clothing, 0x2404);
    EXPECT_EQ(npc->status_timer, 3 * 3600.0f);
    EXPECT_EQ(npc->umbrella_index, 33);
    EXPECT_EQ(npc->umbrella_at_once, 1);
    EXPECT_EQ(npc->voice[0], 7);
    EXPECT_EQ(npc->held_tool_index, 5);
    EXPECT_TRUE(fakes.log.has("make_tool(5,4)"));
    EXPECT_EQ(npc->home_x, 1.5f * 640.0f);
    EXPECT_EQ(npc->walk_radius, 280.0f);
    EXPECT_EQ(npc->ground_check_mode, 3);
    EXPECT_EQ(npc->hidden, 1);
    EXPECT_EQ(v->scale.x, 0.009f);
    EXPECT_EQ(field_block_at(1, 1)->items[3 * 16 + 2], 0);
    // The first move installs the file's procedures and takes the clothing entry.
    world.frame();
    EXPECT_EQ(npc->clothing_index, 1);
    EXPECT_NE(v->move, npc_town_profile.move);
    common_data.rt.weather_kind = 0;
}

// A guest talks from the record of its guest slot: a copy of a town villager's record wearing the
// guest's clothing, or a fresh record of a villager that does not live in the town (the camper
// who may move in), whose catchphrase the message window inserts.
TEST(NpcConstruct, AGuestTakesTheRecordOfItsGuestSlot) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    const NpcVillagerRow kept = npc_villager_table[9];
    npc_villager_table[9].catchphrase = 301;
    fakes.strings[301] = "camper";
    uint8_t* resident = world.town.put(2, 7, 1, 1, 4, 5);
    std::memcpy(resident + kVrCatchphrase, "homebody  ", kCatchphraseChars);
    npc_guest_slots_clear();
    ASSERT_EQ(npc_guest_register_in(0xD01F, 0xE007, 0x2410), 1); // a town villager on a visit
    ASSERT_EQ(npc_guest_register_in(0xD021, 0xE009, 0), 1);      // villager 9 lives elsewhere
    npc_villager_table[9] = kept;
    struct Case {
        uint16_t name_id;
        const char* catchphrase;
    };
    for (const Case& c : {Case{0xD01F, "homebody  "}, Case{0xD021, "camper    "}}) {
        const int32_t g = npc_guest_slot_by_id(c.name_id);
        ASSERT_GE(g, 0);
        Actor* guest = spawn(world, c.name_id, 255, 700.0f + 80.0f * (c.name_id & 3), 900.0f);
        ASSERT_NE(guest, nullptr) << std::hex << c.name_id;
        EXPECT_EQ(npc_of(guest)->town_record, npc_runtime().guests[g].record) << std::hex << c.name_id;
        uint8_t phrase[kCatchphraseChars];
        npc_actor_catchphrase(phrase, guest);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(phrase), kCatchphraseChars), c.catchphrase)
            << std::hex << c.name_id;
    }
}

TEST(NpcConstruct, ASkeletonWithMoreJointsThanTheVillagerKeepsPosesForIsNotPlayed) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    std::vector<SkeletonJoint> joints(40, SkeletonJoint{nullptr, 0, 0, 0, 0, 0});
    joints[0].child_count = 39;
    const Skeleton big{40, 0, joints.data()};
    world.characters[5].skeleton = &big;
    npc_actor* npc = world.shown(0, 5);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->anime[0].skeleton, nullptr);
    npc_set_animation(npc_base(npc), 5, 0);
    world.frames(3);
    EXPECT_EQ(npc->animation, 5);
    EXPECT_EQ(npc->anime[0].animation, nullptr);
}

TEST(NpcConstruct, ASpecialCharacterShowingATownVillagerSpeaksWithItsVoice) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    world.town.put(0, 5, 1, 1, 4, 5);
    npc_guest_register_fresh(0xD076, 0xE005, 0);
    Actor* guest = spawn(world, 0xD076, 255);
    ASSERT_FALSE(refused(guest));
    npc_actor* npc = npc_of(guest);
    EXPECT_EQ(npc->villager_id, 0xE005);
    EXPECT_EQ(npc->voice[0], 5);
    EXPECT_EQ(npc->umbrella_exempt, 1);
    EXPECT_EQ(npc->special_slot, &npc_runtime().guests[0]);
    EXPECT_EQ(npc_runtime().guests[0].use & 0xFF, 1);
    // Its destroy empties the slot it was made from.
    world.delete_actors();
    EXPECT_EQ(npc_guest_slot_by_id(0xD076), -1);
    EXPECT_TRUE(fakes.log.has("effect_kill_by_owner(53366)"));
}

TEST(NpcSave, TheStatusTimerBecomesWholeHoursOrClearsTheStatus) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    const struct {
        uint8_t kind;
        float timer;
        uint8_t saved_kind, saved_hours;
        bool item_removed;
    } rows[] = {
        {1, 1.0f, 1, 0, false},    {1, 7300.0f, 1, 2, false}, {3, 0.0f, 0, 0, false}, {5, 5000.0f, 0, 0, true},
        {4, 5000.0f, 0, 0, false}, {7, 9000.0f, 0, 0, false}, {8, 1.0f, 0, 0, false}, {6, 3600.0f, 6, 1, false},
    };
    int n = 0;
    for (const auto& row : rows) {
        uint8_t* record = world.town.put(n, 40 + n, 1, 1, 2, 2);
        Actor* v = world.make(static_cast<uint16_t>(0xE028 + n), n, 1, 1, 5, 5 + n % 8);
        ASSERT_NE(v, nullptr);
        record[kVrTalkState] = row.kind;
        world.field.item(16 + 5, 16 + 5 + n % 8, 0x2900);
        npc_of(v)->status_timer = row.timer;
        npc_save(v, world.play());
        EXPECT_EQ(record[kVrTalkState], row.saved_kind) << n;
        EXPECT_EQ(record[kVrActorByte], row.saved_hours) << n;
        EXPECT_EQ(field_block_at(1, 1)->items[(5 + n % 8) * 16 + 5] == 0, row.item_removed) << n;
        world.delete_actors();
        world.start();
        n++;
    }
}

TEST(NpcSave, ClothingDesignAndPlaceGoBackToTheRecords) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    uint8_t* record = world.town.put(0, 9, 1, 1, 4, 5);
    set_u16(record + kVrClothing, 0xFE20);
    record[kVrClothingStyle] = 2;
    npc_fill_home_positions();
    Actor* v = world.make(0xE009, 0, 1, 1, 6, 6);
    ASSERT_NE(v, nullptr);
    world.frame();
    npc_actor* npc = npc_of(v);
    EXPECT_EQ(npc->design_index, 2);
    EXPECT_EQ(npc->clothing_index, 11);
    set_u16(record + kVrClothing, 0);
    record[kVrClothingStyle] = 255;
    v->world.pos = {900, 0, 910};
    npc_save(v, world.play());
    EXPECT_EQ(u16_at(record + kVrClothing), 0xFE20);
    EXPECT_EQ(record[kVrClothingStyle], 2);
    EXPECT_EQ(npc_runtime().homes[0].current[0], 900.0f);
    // After a long walk the villager is put back home first.
    npc->walk_timer = 18000.0f;
    npc_save(v, world.play());
    EXPECT_EQ(npc_runtime().homes[0].current[0], npc_runtime().homes[0].home[0]);
    // During a title demo nothing is saved.
    fakes.demo_play_no = 1;
    v->world.pos = {100, 0, 100};
    npc->walk_timer = 0.0f;
    npc_save(v, world.play());
    EXPECT_EQ(npc_runtime().homes[0].current[0], npc_runtime().homes[0].home[0]);
    fakes.demo_play_no = 0;
}

// The set manager makes a villager actor only while its position record's outside byte is 1 and
// clears it when it does; the actor's save at the scene's end gives the record the villager's
// place and sets the byte again, so the next scene sets the villager anew. Outside the town
// field nothing is stored.
TEST(NpcSave, TheSaveInTheTownMarksTheVillagerOutsideAgain) {
    for (const uint8_t place_kind : {0, 1}) {
        SCOPED_TRACE(int(place_kind));
        FakeNeighbours fakes;
        VillagerWorld world(fakes);
        world.start();
        world.town.put(0, 9, 1, 1, 4, 5);
        npc_fill_home_positions();
        NpcHomePosition& home = npc_runtime().homes[0];
        const float home_x = home.current[0];
        Actor* v = world.make(0xE009, 0, 1, 1, 6, 6);
        ASSERT_NE(v, nullptr);
        home.present = 0; // taken into the field
        world.frame();
        v->world.pos = {900.0f, 0.0f, 910.0f};
        common_data.rt.place_kind = place_kind;
        world.end();
        common_data.rt.place_kind = 0;
        if (place_kind != 0) {
            EXPECT_EQ(home.present, 0);
            EXPECT_EQ(home.current[0], home_x);
            continue;
        }
        EXPECT_EQ(home.present, 1);
        EXPECT_EQ(home.current[0], 900.0f);
        EXPECT_EQ(home.current[2], 910.0f);
    }
}

TEST(NpcTalker, TheMessageWindowAndThePlayerReadTheBoundRecord) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    uint8_t* record = world.town.put(3, 12, 1, 1, 4, 5);
    std::memcpy(record + kVrCatchphrase, "hopsy     ", 10);
    Actor* v = world.make(0xE00C, 3, 1, 1, 6, 6);
    ASSERT_NE(v, nullptr);
    uint8_t name[8], phrase[10];
    npc_actor_name(name, v);
    npc_actor_catchphrase(phrase, v);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 8), "VE00C   ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(phrase), 10), "hopsy     ");
    EXPECT_EQ(npc_actor_voice(v), 12);
    EXPECT_EQ(npc_actor_record(v), record);
    EXPECT_EQ(npc_actor_record(world.player()), nullptr);
    const PlayerNeighbours table = player_neighbours_program_table();
    EXPECT_EQ(table.npc_actor_memories(v), record + kVrMemories);
    npc_of(v)->flags = 0x8000;
    EXPECT_EQ(table.npc_actor_flags(v), 0x8000u);
    table.npc_actor_count_hit(v);
    table.npc_actor_count_hit(v);
    EXPECT_EQ(npc_of(v)->net_hit_count, 2);
    EXPECT_EQ(npc_of(v)->net_hit_flag, 1);
}

} // namespace
