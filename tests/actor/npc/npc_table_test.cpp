// The villager table as the controller installs it, its instance slots and bank pools, the
// clothing bank and make_npc.
#include "actor/npc/ac_npc.h"
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/npc_clothing.h"
#include "actor/npc/npc_procs.h"
#include "bg_item/bg_police_item.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/m_clock.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/m_scene.h"
#include "port/core/globals.h"
#include "support/game/game_harness.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace orv::game_test;

npc_service_table* table() { return service_table_pointers().npc; }

// The table's controller is gone when the world deletes it through the actor manager.
void delete_controller(VillagerWorld& world) {
    m_actor_delete(&world.play()->actors, world.controller, world.play());
    world.controller = nullptr;
}

TEST(NpcServiceTable, TheControllerInstallsTheTableOnceAndItsDestroyRemovesIt) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    npc_service_table* t = table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->empty_a, nullptr);
    EXPECT_EQ(t->empty_b, nullptr);
    EXPECT_EQ(t->empty_c, nullptr);
    const void* procedures[] = {
        reinterpret_cast<void*>(t->make_npc),
        reinterpret_cast<void*>(t->acquire_bank),
        reinterpret_cast<void*>(t->release_bank),
        reinterpret_cast<void*>(t->alloc_actor_slot),
        reinterpret_cast<void*>(t->free_actor_slot),
        reinterpret_cast<void*>(t->get_character_data),
        reinterpret_cast<void*>(t->post_attention),
        reinterpret_cast<void*>(t->ct_begin),
        reinterpret_cast<void*>(t->ct),
        reinterpret_cast<void*>(t->dt),
        reinterpret_cast<void*>(t->save),
        reinterpret_cast<void*>(t->move),
        reinterpret_cast<void*>(t->main_move),
        reinterpret_cast<void*>(t->behaviour_begin),
        reinterpret_cast<void*>(t->behaviour_end),
        reinterpret_cast<void*>(t->main_draw),
        reinterpret_cast<void*>(t->sync_for_submenu),
        reinterpret_cast<void*>(t->set_request),
        reinterpret_cast<void*>(t->set_target),
        reinterpret_cast<void*>(t->apply_demo_orders),
        reinterpret_cast<void*>(t->set_animation),
        reinterpret_cast<void*>(t->start_talk_process),
        reinterpret_cast<void*>(t->set_walk_target),
        reinterpret_cast<void*>(t->think),
        reinterpret_cast<void*>(t->request_talk),
        reinterpret_cast<void*>(t->load_status),
    };
    for (const void* p : procedures) EXPECT_NE(p, nullptr);
    // Nine free slots a stride apart on 16-byte boundaries; pools of 1, 2, 3 and 2 free entries.
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(t->slot_in_use[i], 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(t->slots[i]) % 16, 0u);
        if (i > 0) {
            EXPECT_EQ(static_cast<uint8_t*>(t->slots[i]) - static_cast<uint8_t*>(t->slots[i - 1]), kNpcSlotStride);
        }
    }
    for (const npc_bank_entry& e : t->bank_c) EXPECT_NE(e.buffer, nullptr);

    // A second controller leaves the installed table alone, also when it goes.
    PlayState* play = world.play();
    Actor* second = m_actor_spawn(&play->actors, play, 32, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(table(), t);
    m_actor_delete(&play->actors, second, play);
    EXPECT_EQ(table(), t);

    delete_controller(world);
    EXPECT_EQ(table(), nullptr);
    EXPECT_EQ(t->slots[0], nullptr);
    EXPECT_EQ(t->bank_a[0].buffer, nullptr);
}

TEST(NpcServiceTable, TheActorManagerTakesVillagerStorageFromTheSlotsElseFromTheArena) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    ActorProfileSlot slot{};
    int32_t kind = 0;
    void* storage = m_actor_alloc(&npc_town_profile, &slot, 0xE001, &kind);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(storage, table()->slots[0]);
    EXPECT_EQ(table()->slot_in_use[0], 1u);
    table()->free_actor_slot(storage, nullptr);

    delete_controller(world);
    storage = m_actor_alloc(&npc_town_profile, &slot, 0xE001, &kind);
    EXPECT_EQ(kind, 1);
    EXPECT_NE(storage, nullptr);
    game_arena_free(storage);
}

TEST(NpcSlots, NineSlotsOfUpToTheSlotSizeAndAnUnknownInstanceChangesNothing) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    npc_service_table* t = table();
    {
        orv::test::LogCapture log;
        pc_verbose = 1;
        EXPECT_EQ(t->alloc_actor_slot(kNpcSlotSize + 1, "npc_file.c", 77), nullptr);
        pc_verbose = 0;
        EXPECT_TRUE(log.contains("[NPC] actor slot REJECTED: size=0xdf9 > slot=0xdf8 (npc_file.c:77)"));
    }
    std::set<void*> taken;
    for (int i = 0; i < 9; i++) taken.insert(t->alloc_actor_slot(kNpcSlotSize, "", 0));
    EXPECT_EQ(taken.size(), 9u);
    EXPECT_EQ(taken.count(nullptr), 0u);
    EXPECT_EQ(t->alloc_actor_slot(16, "", 0), nullptr);

    // Freeing an instance that is none of the slots frees nothing: slot 0 stays with its villager.
    uint8_t stranger[16];
    t->free_actor_slot(stranger, nullptr);
    EXPECT_EQ(t->alloc_actor_slot(16, "", 0), nullptr);
    t->free_actor_slot(t->slots[4], nullptr);
    EXPECT_EQ(t->alloc_actor_slot(16, "", 0), t->slots[4]);
}

TEST(NpcBanks, ThePoolFollowsTheNameIdAndAFullPoolGivesNoBuffer) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    npc_service_table* t = table();
    npc_event_slot_set(0xD032, 0xD032, 0xE003, 0);
    npc_guest_register_fresh(0xD076, 0xD004, 0);
    const struct {
        uint16_t name_id;
        npc_bank_entry* pool;
    } rows[] = {
        {0xE003, t->bank_a},     // town villager: A
        {0xD032, t->bank_d},     // event villager: D
        {0xD076, t->bank_c},     // special villager slot: C
        {0xD007, t->bank_c + 1}, // listed special character: C
        {0xD001, t->bank_b},     // other special character: B
    };
    for (const auto& row : rows) {
        ActorProfileSlot slot{};
        t->acquire_bank(&slot, 0, 0, row.name_id);
        EXPECT_EQ(slot.data, row.pool->buffer) << std::hex << row.name_id;
        EXPECT_EQ(row.pool->in_use, 1u) << std::hex << row.name_id;
    }
    // Pool A holds one entry: the next town villager gets no buffer; other kinds get nothing.
    ActorProfileSlot full{};
    full.data = &full;
    t->acquire_bank(&full, 0, 0, 0xE004);
    EXPECT_EQ(full.data, nullptr);
    ActorProfileSlot other{};
    other.data = &other;
    t->acquire_bank(&other, 0, 0, 0x5000);
    EXPECT_EQ(other.data, &other);

    // A buffer of no entry is left alone; the entry's own buffer frees it.
    ActorProfileSlot stranger{};
    uint8_t foreign[4];
    stranger.data = foreign;
    t->release_bank(&stranger, 1);
    EXPECT_EQ(stranger.data, foreign);
    EXPECT_EQ(t->bank_a[0].in_use, 1u);
    ActorProfileSlot owner{};
    owner.data = t->bank_a[0].buffer;
    t->release_bank(&owner, 1);
    EXPECT_EQ(owner.data, nullptr);
    EXPECT_EQ(t->bank_a[0].in_use, 0u);
}

// A villager record whose villager wears an item, made into a villager actor stub for the bank.
npc_actor* wearer(std::vector<npc_actor>& pool, bool with_record) {
    pool.emplace_back();
    npc_actor* npc = &pool.back();
    npc->town_record = with_record ? common_data.save.villagers[0] : nullptr;
    return npc;
}

TEST(NpcClothing, TenItemsFillTheBankAndAnEleventhWaitsForAnEntryWithoutUsers) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    for (uint16_t i = 0; i < 10; i++) npc_clothing_request(static_cast<uint16_t>(0x2400 + i));
    EXPECT_FALSE(npc_clothing_loaded(0x2400));
    world.frame();
    for (uint16_t i = 0; i < 10; i++) EXPECT_TRUE(npc_clothing_loaded(static_cast<uint16_t>(0x2400 + i)));
    // The texture and the palette of item k arrive, the palette turned native.
    npc_clothing_bank& third = npc_controller_instance->clothing[3];
    EXPECT_EQ(static_cast<uint8_t*>(third.texture.destination)[511], 3);
    EXPECT_EQ(static_cast<uint16_t*>(third.palette.destination)[5], 0x0305);

    npc_clothing_request(0x240A);
    world.frame();
    EXPECT_FALSE(npc_clothing_loaded(0x240A)); // every entry is fresh: none is given up
    std::vector<npc_actor> villagers;
    villagers.reserve(10);
    for (uint16_t i = 0; i < 10; i++) {
        npc_actor* npc = wearer(villagers, true);
        npc->clothing_index = npc_clothing_take(static_cast<uint16_t>(0x2400 + i), npc);
        EXPECT_EQ(npc->clothing_index, i + 1);
    }
    npc_clothing_request(0x240A);
    EXPECT_FALSE(npc_clothing_loaded(0x240A)); // every entry has its user
    npc_clothing_release(&villagers[6]);
    npc_clothing_request(0x240A);
    EXPECT_EQ(npc_controller_instance->clothing[6].item, 0x240A);
    world.frame();
    EXPECT_TRUE(npc_clothing_loaded(0x240A));
    EXPECT_FALSE(npc_clothing_loaded(0x2406));
}

TEST(NpcClothing, OwnDesignBadItemsAndTheReloadAfterAMenu) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    std::vector<npc_actor> villagers;
    villagers.reserve(4);
    // The own design needs no entry: index 11 with a town record, 255 without.
    EXPECT_TRUE(npc_clothing_loaded(0xFE20));
    EXPECT_EQ(npc_clothing_take(0xFE20, wearer(villagers, true)), 11);
    EXPECT_EQ(npc_clothing_take(0xFE20, wearer(villagers, false)), 255);
    EXPECT_EQ(npc_clothing_take(0x2405, wearer(villagers, true)), 0); // not in the bank

    // An item outside the clothing range is loaded as the first clothing item.
    npc_clothing_request(0x2500);
    world.frame();
    npc_clothing_bank& e = npc_controller_instance->clothing[0];
    EXPECT_EQ(e.item, 0x2400);
    EXPECT_EQ(static_cast<uint8_t*>(e.texture.destination)[0], 0);
    EXPECT_EQ(static_cast<uint16_t*>(e.palette.destination)[15], 0x000F);

    // After a menu the textures come again, the palette turned native once more.
    npc_clothing_request(0x2407);
    world.frame();
    npc_clothing_bank& seventh = npc_controller_instance->clothing[1];
    std::fill_n(static_cast<uint8_t*>(seventh.texture.destination), 512, 0xEE);
    std::fill_n(static_cast<uint16_t*>(seventh.palette.destination), 16, 0xEEEE);
    scene_managers_reload();
    EXPECT_EQ(static_cast<uint8_t*>(seventh.texture.destination)[100], 7);
    EXPECT_EQ(static_cast<uint16_t*>(seventh.palette.destination)[2], 0x0702);
    EXPECT_FALSE(seventh.load_pending);
}

TEST(NpcClothing, EntriesWithoutMemoryServeNoRequest) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    // Room for three entries in the scene's load list.
    SceneBankList& banks = world.play()->bank_list;
    banks.end = banks.current + 3 * 544 + 16;
    world.start();
    EXPECT_EQ(npc_controller_instance->clothing[2].list_index, 2);
    EXPECT_EQ(npc_controller_instance->clothing[3].list_index, 255);
    EXPECT_EQ(npc_controller_instance->clothing[3].texture.destination, nullptr);
    for (uint16_t i = 0; i < 4; i++) npc_clothing_request(static_cast<uint16_t>(0x2400 + i));
    world.frame();
    EXPECT_TRUE(npc_clothing_loaded(0x2402));
    EXPECT_FALSE(npc_clothing_loaded(0x2403));
}

TEST(NpcMake, IdsMapToTheirProfiles) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    const struct {
        uint16_t id;
        uint8_t night_flag;
        int32_t flag_a, mode;
        uint16_t mapped;
        int16_t profile;
    } rows[] = {
        {0xE000, 0, 0, 0, 0xE000, 113}, {0xEFFF, 0, 0, 0, 0xEFFF, 113}, {0xD003, 0, 0, 0, 0xD003, 28},
        {0xD003, 1, 0, 0, 0xD012, 28},  {0xD008, 0, 1, 3, 0xD019, 103}, {0xD00B, 0, 1, 0, 0xD01C, 103},
        {0xD008, 0, 0, 3, 0xD01E, 116}, {0xD009, 0, 0, 3, 0xD03A, 116}, {0xD00B, 0, 0, 3, 0xD03C, 116},
        {0xD009, 0, 0, 0, 0xD009, 65},  {0xD05E, 0, 0, 0, 0xD05E, 35},  {0xD08E, 0, 0, 0, 0xD08E, 242},
        {0xD08F, 0, 0, 0, 0xD08F, 35},  {0xD090, 0, 0, 0, 0xD090, 0},   {0xDFFF, 0, 0, 0, 0xDFFF, 0},
        {0x5000, 0, 0, 0, 0x5000, 0},
    };
    for (const auto& row : rows) {
        police_night_flag = row.night_flag;
        common_data.rt.runtime_mode = row.mode;
        fakes.event_flag_a = row.flag_a;
        uint16_t mapped = 0;
        EXPECT_EQ(npc_profile_of(row.id, &mapped), row.profile) << std::hex << row.id;
        EXPECT_EQ(mapped, row.mapped) << std::hex << row.id;
    }
}

// The post office clerk (0xD003) is made in its night form (0xD012) once the post office's letter
// display has found the time outside 7:00-18:59 at its construction; the flag stays as that
// construction left it until the next one.
TEST(NpcMake, TheClerkTakesItsNightFormFromTheLetterDisplay) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    const struct {
        int32_t seconds;
        uint16_t mapped;
    } cases[] = {{19 * 3600, 0xD012}, {12 * 3600, 0xD003}, {6 * 3600 + 59 * 60 + 59, 0xD012},
                 {7 * 3600, 0xD003},  {0, 0xD012},         {18 * 3600 + 59 * 60 + 59, 0xD003}};
    for (const auto& c : cases) {
        game_clock().day_seconds = c.seconds;
        letter_display display{};
        letter_display_ct(&display.actor, world.play());
        game_clock().day_seconds = 12 * 3600; // a later clock does not change the form
        uint16_t mapped = 0;
        EXPECT_EQ(npc_profile_of(0xD003, &mapped), 28) << c.seconds;
        EXPECT_EQ(mapped, c.mapped) << c.seconds;
    }
    police_night_flag = 0;
}

TEST(NpcMake, AVillagerStandsOnItsUnitOnceItsClothingIsLoaded) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.field.flat(16 + 3, 16 + 5, 0, 3);
    world.start();
    uint8_t* record = world.town.put(0, 9, 1, 1, 4, 5);
    set_u16(record + kVrClothing, 0x2403);
    npc_service_table* t = table();
    EXPECT_EQ(t->make_npc(world.play(), 0xE009, 0, 7, 4, 1, 1, 3, 5), 0); // clothing asked for
    EXPECT_EQ(m_actor_find_name(&world.play()->actors, 0xE009, kPartVillagers), nullptr);
    world.frame();
    EXPECT_EQ(t->make_npc(world.play(), 0xE009, 0, 7, 4, 1, 1, 3, 5), 1);
    Actor* v = m_actor_find_name(&world.play()->actors, 0xE009, kPartVillagers);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->world.pos.x, 640.0f + 20.0f + 40.0f * 3);
    EXPECT_EQ(v->world.pos.z, 640.0f + 20.0f + 40.0f * 5);
    EXPECT_EQ(v->world.pos.y, 30.0f);
    EXPECT_EQ(v->argument, 7);
    EXPECT_EQ(v->spawn_word, 4);
    EXPECT_EQ(v->block_x, 1);
    EXPECT_EQ(v->block_z, 1);
    EXPECT_EQ(npc_of(v)->town_record, record);
}

TEST(NpcMake, TheExtraVillagerWaitsForItsClothingLikeTheOthers) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    set_u16(npc_island_record() + kVrId, 0xE00C);
    set_u16(npc_island_record() + kVrClothing, 0x2408);
    npc_service_table* t = table();
    // Record index 0xF1 (-15) is the extra villager's record, not "15 or more".
    EXPECT_EQ(t->make_npc(world.play(), 0xE00C, 0xF1, -1, 0, 1, 1, 2, 2), 0);
    world.frame();
    EXPECT_EQ(t->make_npc(world.play(), 0xE00C, 0xF1, -1, 0, 1, 1, 2, 2), 1);
    Actor* v = m_actor_find_name(&world.play()->actors, 0xE00C, kPartVillagers);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(npc_of(v)->town_record, npc_island_record());
    // Index 255 and event villagers without clothing are ready at once.
    EXPECT_EQ(t->make_npc(world.play(), 0xE00D, 255, -1, 0, 1, 1, 4, 4), 1);
}

} // namespace
