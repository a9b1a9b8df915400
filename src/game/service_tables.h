// The service tables that controller actors install in the common block's service-table
// pointers (null while no such controller lives; callers test first).
#pragma once

#include <cstdint>

struct Actor;
struct ActorProfile;
struct insect_service_table;
struct fish_service_table;
struct ActorProfileSlot;
struct PlayState;
struct effect_service_table;
struct furniture_service_table;

// The 184-byte static character record of a villager; the model bank leads it.
struct NpcCharacterData {
    int16_t model_bank;
    uint8_t rest[182];
};
static_assert(sizeof(NpcCharacterData) == 184);

struct npc_service_table {
    int32_t (*make_npc)(PlayState* play, uint16_t name_id, int32_t a, int32_t b, int32_t mode, int32_t block_x,
                        int32_t block_z, int32_t unit_x, int32_t unit_z);
    void (*release_bank)(ActorProfileSlot* slot, int32_t kind);
    void* (*alloc_actor_slot)(uint32_t size, const char* name, int32_t flag);
    void (*free_actor_slot)(void* storage, Actor* actor);
    void (*get_character_data)(NpcCharacterData* out, uint16_t name_id);
    void (*sync_for_submenu)();
    int32_t (*request_talk)(Actor* actor, int32_t message);
};

inline constexpr int kStructureSlots = 32;
inline constexpr uint32_t kStructureSlotBytes = 1024;
inline constexpr uint32_t kStructureBankBytes = 9216;

// One of the structure table's bank buffers and whether it is lent.
struct structure_bank_entry {
    uint8_t* buffer;
    uint32_t in_use;
};

// The structure table: it makes structure actors from their unit items, lends the 32 instance
// slots every class-5 actor lives in and the 32 bank buffers, and gives each structure its
// palette for the season. The actor manager calls the storage procedures with its own arguments
// (size, profile, profile slot, name), which the slots do not need.
struct structure_service_table {
    Actor* (*make_structure)(PlayState* play, uint16_t item, int32_t argument, float x, float z);
    void (*acquire_bank)(ActorProfileSlot* slot);
    void (*release_bank)(ActorProfileSlot* slot, int32_t kind);
    void* (*alloc_actor_slot)(uint32_t size, const ActorProfile* profile, ActorProfileSlot* slot, const char* name);
    void (*free_actor_slot)(void* storage, Actor* actor);
    uint8_t* slots[kStructureSlots];
    uint32_t slot_in_use[kStructureSlots];
    structure_bank_entry banks[kStructureSlots];
    const void* (*model_of)(int16_t index);
};

// The title's end procedure, called by the play state once the title's closing wipe is over.
struct title_end_record {
    void (*title_end)(PlayState* play);
};

// A director actor's record: set by its constructor, cleared by its destructor.
struct DirectorRecord {
    Actor* actor;
    int32_t kind;
};

// The pointers at the start of the runtime block that the scene set-up clears.
struct ServiceTablePointers {
    npc_service_table* npc;
    structure_service_table* structure;
    // The director records of kinds 1 and 2 and of kinds 3 to 5.
    DirectorRecord* director_12;
    DirectorRecord* director_35;
    // The effect controller's table (the effect controller actor publishes it).
    effect_service_table* effect_service;
    // The room furniture manager's table.
    furniture_service_table* furniture_service;
    // The creature managers' tables.
    insect_service_table* insect;
    fish_service_table* fish;
    // The title logo's end record (the title logo actor publishes it).
    title_end_record* title_end_service;
};
ServiceTablePointers& service_table_pointers(void);
