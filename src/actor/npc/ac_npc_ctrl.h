// The outdoor villager controller (profile 32): it installs npc_service_table with its nine
// instance slots and four bank pools, keeps the clothing bank, forwards attention events, keeps
// the house-door and umbrella tokens, pairs chatting villagers, clears the way around the
// player's conversations and places the extra villager.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/service_tables.h"

struct npc_actor;

inline constexpr int16_t kNpcControllerProfile = 32;
inline constexpr int32_t kNpcSlots = 9;
// The console's slots hold 3,240 bytes; this host's records carry 8-byte pointers, so its slots
// are wider (the villager and the special characters derived from it must fit).
inline constexpr uint32_t kNpcSlotSize = 3576;
inline constexpr uint32_t kNpcSlotStride = kNpcSlotSize + 8; // a multiple of 16
inline constexpr int32_t kNpcClothingEntries = 10;
inline constexpr uint32_t kNpcClothingBytes = 544; // 512 texture bytes, 32 palette bytes
inline constexpr uint32_t kNpcClothingTextureBytes = 512;
inline constexpr uint8_t kNpcExtraRecord = 0xF1; // the record index -15: the extra villager

// One pending copy from auxiliary memory.
struct NpcCopyRequest {
    void* destination;
    uint32_t source;
    uint32_t size;
    uint8_t pending;
};

// One clothing item shown: load pending, fresh (requested, no villager took it yet), the item
// (0 free), its users, its load-list index (255: no memory) and the texture and palette copies.
struct npc_clothing_bank {
    uint8_t load_pending;
    uint8_t fresh;
    uint16_t item;
    uint8_t users;
    uint8_t list_index;
    NpcCopyRequest texture;
    NpcCopyRequest palette;
};

// A token one villager at a time may hold: the holder and its cool-down in frames.
struct NpcToken {
    Actor* holder;
    float cooldown;
};

struct npc_controller {
    Actor actor;
    npc_clothing_bank clothing[kNpcClothingEntries];
    NpcToken door;
    NpcToken umbrella;
    // The conversation circle: the frame it was last updated (plus 1; 0 never), the villager
    // talking to the player, radius squared and centre.
    uint32_t circle_frame;
    Actor* circle_talker;
    float circle_radius_sq;
    float circle_x, circle_z;
};

// The controller that installed the table (null while none lives).
extern npc_controller* npc_controller_instance;
extern const ActorProfile npc_controller_profile;

void npc_controller_ct(Actor* actor, PlayState* play);
void npc_controller_dt(Actor* actor, PlayState* play);
void npc_controller_move(Actor* actor, PlayState* play);

// Installs the table into the pointer when it is null (zeroed, the procedures stored, the pools
// pointed at their storage); false when another table is installed.
bool npc_table_install(void);
// Fills the table's procedure slots.
void npc_table_fill(npc_service_table* table);

// Pools.
void* npc_alloc_actor_slot(uint32_t size, const char* path, int32_t line);
void npc_free_actor_slot(void* storage, Actor* actor);
void npc_acquire_bank(ActorProfileSlot* slot, int32_t unused_a, int32_t unused_b, uint16_t name_id);
void npc_release_bank(ActorProfileSlot* slot, int32_t kind);
void npc_post_attention(uint8_t kind, void* object, const Vec3f* position);
// The buffer size of a name id's bank pool (A 2,048, B 8,192, C 12,288, D 10,240 bytes).
uint32_t npc_bank_bytes(uint16_t name_id);
// The controller's per-frame steps every controller shares: chat pairing with the chat
// cool-downs (not during a title demo) and the attention event of the frame.
void npc_chat_step(PlayState* play);
void npc_attention_step(void);

// Tokens.
void npc_token_reset_door(npc_controller* controller);
void npc_token_reset_umbrella(npc_controller* controller);
// A villager asks for the door (request 1 going in, 2 coming out) or the umbrella; true when it
// became the holder. Giving a token up resets it when the villager holds it.
bool npc_door_token_take(npc_actor* npc, PlayState* play, int32_t request);
bool npc_umbrella_token_take(npc_actor* npc);
void npc_tokens_give_up(npc_actor* npc);

// Chat pairing over the villager list, and the conversation circle of one villager's step.
void npc_pair_chatters(PlayState* play);
bool npc_free_to_chat(npc_actor* npc);
void npc_conversation_circle(npc_actor* npc, PlayState* play);

// make_npc and its profile table.
int32_t npc_make_npc(PlayState* play, uint16_t name_id, int32_t record_index, int32_t argument, int32_t head_value,
                     int32_t block_x, int32_t block_z, int32_t unit_x, int32_t unit_z);
// The profile of a name id (0: none) after the id mapping; the mapped id goes to out when given.
int16_t npc_profile_of(uint16_t name_id, uint16_t* mapped);

// The extra villager's placement (player in block row 8).
void npc_place_extra_villager(PlayState* play);
