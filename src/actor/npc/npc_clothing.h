// The clothing bank of the villager controller: ten clothing textures with their palettes shown
// at the same time, copied from the data resources (22 textures, 9 big-endian palettes).
#pragma once

#include <cstdint>

struct npc_actor;
struct npc_clothing_bank;
struct PlayState;

inline constexpr uint16_t kNpcOwnDesign = 0xFE20;
inline constexpr uint16_t kNpcClothingFirst = 0x2400;
inline constexpr uint16_t kNpcClothingLast = 0x24FE;
inline constexpr uint8_t kNpcClothingOwnIndex = 11;

// The ten entries of the controller that installed the villager table (null while none lives).
extern npc_clothing_bank* npc_clothing_active;
// Sets up a controller's ten entries over the scene's load list.
void npc_clothing_setup(npc_clothing_bank* entries, PlayState* play);
// The controller's per-frame step: pending loads advance.
void npc_clothing_drive(npc_clothing_bank* entries);

// An item is requested into the bank (nothing for the own design, for an item already held, or
// with no entry free).
void npc_clothing_request(uint16_t item);
// True for the own design and for an item held by an entry whose load is done.
bool npc_clothing_loaded(uint16_t item);
// The villager takes the entry holding its item: the clothing index (1-10, 11 own design, 255
// own design without a town record, 0 none).
uint8_t npc_clothing_take(uint16_t item, npc_actor* npc);
// The villager gives its entry up.
void npc_clothing_release(npc_actor* npc);
// Every pending entry is loaded at once.
void npc_clothing_load_all(void);
// After a menu: every entry with memory and an item loads again; entries without memory are
// emptied.
void npc_sync_for_submenu(void);
// The texture and palette of a clothing index 1-10 (null otherwise).
const void* npc_clothing_texture(uint8_t index);
const void* npc_clothing_palette(uint8_t index);
// Advances a pending copy from auxiliary memory into its destination.
struct NpcCopyRequest;
void clothing_copy_step(NpcCopyRequest* request);
