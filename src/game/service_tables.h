// The villager, structure and effect service tables that their controller actors install in the common
// block's service-table pointers (null while no such controller lives; callers test first).
#pragma once

#include <cstdint>

struct Actor;
struct ActorProfile;
struct ActorProfileSlot;
struct PlayState;
struct effect_service_table;
struct field_item_service_table;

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

struct structure_service_table {
    Actor* (*make_structure)(PlayState* play, uint16_t name_id, int32_t a, float x, float z);
    void (*release_bank)(ActorProfileSlot* slot, int32_t kind);
    void* (*alloc_actor_slot)(uint32_t size, const ActorProfile* profile, ActorProfileSlot* slot, const char* name);
    void (*free_actor_slot)(void* storage, Actor* actor);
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
    // The active field item layer's table.
    field_item_service_table* field_item_service;
};
ServiceTablePointers& service_table_pointers(void);
