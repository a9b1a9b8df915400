/*
 * Spawns structures from item codes and lends their actors storage. structure_service_install
 * publishes a table holding these procedures along with pointers to the static slots and bank
 * buffers. Allocating and freeing then only flip in-use flags in that table, and the memory itself
 * never moves. The storage procedures look the table up on each call and do nothing, or return
 * null, when none is published, so a release that arrives after structure_service_remove has no
 * effect.
 */
#include "actor/structure/structure_service.h"

#include "assets/data_tables.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/play.h"

// Items 0x5800 on: profile, kind, palette, zero.
const structure_profile_row structure_profile_table[kStructureProfileRows] = {
    {43, 0, 25, 0},   {43, 1, 26, 0},   {43, 2, 27, 0},   {43, 3, 28, 0},   // 0x5800
    {42, 4, 37, 0},   {95, 5, 38, 0},   {96, 6, 39, 0},   {97, 7, 40, 0},   // 0x5804
    {56, 8, 41, 0},   {60, 9, 42, 0},   {72, 10, 57, 0},  {73, 11, 58, 0},  // 0x5808
    {77, 12, 59, 0},  {83, 13, 60, 0},  {84, 14, 61, 0},  {84, 15, 61, 0},  // 0x580C
    {63, 16, 62, 0},  {63, 17, 62, 0},  {63, 18, 62, 0},  {63, 19, 62, 0},  // 0x5810
    {63, 20, 62, 0},  {63, 21, 62, 0},  {63, 22, 62, 0},  {63, 23, 62, 0},  // 0x5814
    {63, 24, 62, 0},  {63, 25, 62, 0},  {63, 26, 62, 0},  {63, 27, 62, 0},  // 0x5818
    {63, 28, 62, 0},  {63, 29, 62, 0},  {63, 30, 62, 0},  {63, 31, 62, 0},  // 0x581C
    {63, 32, 62, 0},  {63, 33, 62, 0},  {63, 34, 62, 0},  {63, 35, 62, 0},  // 0x5820
    {63, 36, 62, 0},  {92, 37, 63, 0},  {54, 38, 64, 0},  {93, 39, 65, 0},  // 0x5824
    {99, 40, 66, 0},  {106, 41, 67, 0}, {124, 42, 68, 0}, {124, 43, 68, 0}, // 0x5828
    {125, 44, 69, 0}, {126, 45, 70, 0}, {126, 46, 70, 0}, {130, 47, 71, 0}, // 0x582C
    {130, 48, 72, 0}, {134, 49, 73, 0}, {148, 50, 74, 0}, {154, 51, 75, 0}, // 0x5830
    {156, 52, 76, 0}, {156, 53, 77, 0}, {157, 54, 76, 0}, {157, 55, 77, 0}, // 0x5834
    {158, 56, 78, 0}, {158, 57, 79, 0}, {163, 58, 80, 0}, {166, 59, 81, 0}, // 0x5838
    {169, 60, 82, 0}, {169, 61, 83, 0}, {169, 62, 84, 0}, {169, 63, 85, 0}, // 0x583C
    {169, 64, 86, 0}, {170, 65, 87, 0}, {172, 66, 88, 0}, {173, 67, 89, 0}, // 0x5840
    {175, 68, 90, 0}, {240, 69, 91, 0}, {241, 70, 91, 0}, {241, 71, 91, 0}, // 0x5844
    {241, 72, 91, 0}, {243, 73, 67, 0}, {182, 74, 91, 0}, {188, 75, 92, 0}, // 0x5848
    {188, 76, 92, 0}, {143, 77, 93, 0}, {197, 78, 94, 0}, {200, 79, 95, 0}, // 0x584C
    {202, 80, 96, 0}, {203, 81, 97, 0}, {63, 82, 62, 0},                    // 0x5850
};

const void* structure_palettes[2][kStructurePalettes];
// Raw bytes in which whole actors are placed, hence the explicit alignment.
alignas(16) uint8_t structure_instance_slots[kStructureSlots][kStructureSlotBytes];
alignas(16) uint8_t structure_bank_buffers[kStructureSlots][kStructureBankBytes];

void structure_service_data_tables(void) {
    // Both tables in a row: the winter table's entry n is entry 98 + n.
    data_table_declare("structure_palettes", "ref", structure_palettes, 2 * kStructurePalettes, nullptr);
}

// Villager house items all share one profile, while the others index the rows by their distance
// from 0x5800: 0x5804 is row 4, profile 42, and 0x5852 is row 82, profile 63.
int16_t structure_profile_of(uint16_t item) {
    if (item >= 0x5000 && item <= kVillagerHouseLastItem) return kVillagerHouseProfile;
    if (item < kStructureFirstItem || item > kStructureLastItem) return -1;
    return static_cast<int16_t>(structure_profile_table[item - kStructureFirstItem].profile);
}

// Stands the structure on the ground at the given point. Null means the item has no profile or the
// spawn failed, and in both cases the field unit keeps what it held.
Actor* structure_make(PlayState* play, uint16_t item, int32_t argument, float x, float z) {
    // Other class-5 codes are never placed in the field; they would index past the rows.
    const int16_t profile = structure_profile_of(item);
    if (profile < 0) return nullptr;
    Vec3f at{x, 0.0f, z};
    at.y = m_collision_bg_ground_height_flat(&at, 0.0f);
    int32_t column = -1, row = -1;
    // Outside the blocks both numbers are reset to -1, which the casts below pass on as 255.
    if (!field_pos_to_block(&column, &row, &at)) column = row = -1;
    Actor* actor = m_actor_spawn(&play->actors, play, profile, at.x, at.y, at.z, 0, 0, 0, static_cast<uint8_t>(column),
                                 static_cast<uint8_t>(row), -1, item, static_cast<int16_t>(argument), 255, -1);
    // The unit is marked taken; the actor manager writes the item back when the actor goes.
    if (actor != nullptr) field_set_item_at_pos(0xFFFF, &at, 0);
    return actor;
}

// Lends the first free buffer. With all of them in use the slot's data stays null, so the caller
// must test it.
void structure_acquire_bank(ActorProfileSlot* slot) {
    structure_service_table* table = service_table_pointers().structure;
    if (table == nullptr) return;
    slot->data = nullptr;
    for (structure_bank_entry& bank : table->banks) {
        if (bank.buffer == nullptr || bank.in_use != 0) continue;
        bank.in_use = 1;
        slot->data = bank.buffer;
        return;
    }
}

// Finds the bank by its address. Clearing the slot's data makes a second release of the same slot
// harmless to a bank that has since been lent again.
void structure_release_bank(ActorProfileSlot* slot, int32_t) {
    structure_service_table* table = service_table_pointers().structure;
    if (table == nullptr || slot->data == nullptr) return;
    for (structure_bank_entry& bank : table->banks) {
        if (bank.buffer != slot->data) continue;
        bank.in_use = 0;
        slot->data = nullptr;
        return;
    }
}

// The requested size is ignored: each slot has kStructureSlotBytes bytes, and a structure's actor
// type must fit in that. Null when every slot is taken.
void* structure_alloc_actor_slot(uint32_t, const ActorProfile*, ActorProfileSlot*, const char*) {
    structure_service_table* table = service_table_pointers().structure;
    if (table == nullptr) return nullptr;
    for (int32_t i = 0; i < kStructureSlots; i++) {
        if (table->slots[i] == nullptr || table->slot_in_use[i] != 0) continue;
        table->slot_in_use[i] = 1;
        return table->slots[i];
    }
    return nullptr;
}

// Only the flag changes; the old bytes stay in the slot for the next actor to overwrite. An
// address that is not one of the slots changes nothing.
void structure_free_actor_slot(void* storage, Actor*) {
    structure_service_table* table = service_table_pointers().structure;
    if (table == nullptr || storage == nullptr) return;
    for (int32_t i = 0; i < kStructureSlots; i++)
        if (table->slots[i] == storage) table->slot_in_use[i] = 0;
}

// The season is read from the clock at each call. Null can mean an index out of range or a palette
// that was not filled in.
const void* structure_model_of(int16_t index) {
    if (index < 0 || index >= kStructurePalettes) return nullptr;
    return structure_palettes[game_clock().season == 3 ? 1 : 0][index];
}

// A second call keeps the published table and its in-use flags. If the arena has no room, nothing
// is published.
void structure_service_install(void) {
    ServiceTablePointers& services = service_table_pointers();
    if (services.structure != nullptr) return;
    auto* table = static_cast<structure_service_table*>(game_arena_alloc(sizeof(structure_service_table)));
    if (table == nullptr) return;
    *table = {};
    table->make_structure = &structure_make;
    table->acquire_bank = &structure_acquire_bank;
    table->release_bank = &structure_release_bank;
    table->alloc_actor_slot = &structure_alloc_actor_slot;
    table->free_actor_slot = &structure_free_actor_slot;
    table->model_of = &structure_model_of;
    for (int32_t i = 0; i < kStructureSlots; i++) {
        table->slots[i] = structure_instance_slots[i];
        table->banks[i].buffer = structure_bank_buffers[i];
    }
    // Published last, so a table found through the pointers is complete.
    services.structure = table;
}

// Returns only the table to the arena, as the slots and buffers are static. The published pointer
// is cleared too, which lets a later install build a fresh table with every slot free.
void structure_service_remove(void) {
    ServiceTablePointers& services = service_table_pointers();
    structure_service_table* table = services.structure;
    if (table == nullptr) return;
    for (int32_t i = 0; i < kStructureSlots; i++) {
        table->slots[i] = nullptr;
        table->banks[i].buffer = nullptr;
    }
    game_arena_free(table);
    services.structure = nullptr;
}
