// The structure table's procedures and the storage it lends: 32 instance slots of 1,024 bytes
// for every class-5 actor, 32 bank buffers, the profile of each structure item and the two
// palette tables (normal and winter) of the structures.
#pragma once

#include <cstdint>

#include "game/service_tables.h"

struct Actor;
struct ActorProfile;
struct ActorProfileSlot;
struct PlayState;

inline constexpr int kStructurePalettes = 98;
inline constexpr uint16_t kStructureFirstItem = 0x5800;
inline constexpr uint16_t kStructureLastItem = 0x5852;
inline constexpr uint16_t kVillagerHouseLastItem = 0x50ED;
inline constexpr int16_t kVillagerHouseProfile = 40;

// One row per structure item 0x5800-0x5852: the profile, the kind, the palette the structure
// draws with (the tent's row lists one it does not use) and a zero word. Only the profile is read.
struct structure_profile_row {
    uint16_t profile;
    uint16_t kind;
    uint16_t palette;
    uint16_t zero;
};
inline constexpr int kStructureProfileRows = kStructureLastItem - kStructureFirstItem + 1;
extern const structure_profile_row structure_profile_table[kStructureProfileRows];

// The palettes of the structures, 16 colours each: [0] the normal table, [1] the winter table.
// Game data: the asset set fills them; an entry not filled is null.
extern const void* structure_palettes[2][kStructurePalettes];
// Declares the palette tables as game data.
void structure_service_data_tables(void);

// The storage the table lends; both live for the whole run.
extern uint8_t structure_instance_slots[kStructureSlots][kStructureSlotBytes];
extern uint8_t structure_bank_buffers[kStructureSlots][kStructureBankBytes];

// The profile a structure item is made with; -1 for items outside the villager houses
// (0x5000-0x50ED) and the structure rows (0x5800-0x5852).
int16_t structure_profile_of(uint16_t item);

// The table's procedures (Actor storage and banks reached through the published table).
Actor* structure_make(PlayState* play, uint16_t item, int32_t argument, float x, float z);
void structure_acquire_bank(ActorProfileSlot* slot);
void structure_release_bank(ActorProfileSlot* slot, int32_t kind);
void* structure_alloc_actor_slot(uint32_t size, const ActorProfile* profile, ActorProfileSlot* slot, const char* name);
void structure_free_actor_slot(void* storage, Actor* actor);
const void* structure_model_of(int16_t index);

// Publishes the table (taken from the game arena) unless one is published; withdraws it.
void structure_service_install(void);
void structure_service_remove(void);
