// The indoor villager controller's construction, destruction and per-frame step, and the
// villager table it installs: villagers and banks in the game arena, the room's own procedures.
#include "actor/npc/ac_npc_room.h"

#include "actor/furniture/furniture_manager.h"
#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_clothing.h"
#include "actor/npc/npc_procs.h"
#include "game/game_arena.h"
#include "game/play.h"

#include <cstring>

// Installs the villager service table for a room and steps its clothing, chat and attention work.
// One controller owns the static table at a time, recorded in npc_room_instance; the destructor
// and most of the move depend on that ownership. Construction leaves make_npc null, and a later
// move builds the grid and fills it in once the furniture is ready.
npc_room_controller* npc_room_instance = nullptr;

const ActorProfile npc_room_profile = {
    kNpcControllerProfile, kPartControllers, 0x30,           0,       3,       sizeof(npc_room_controller),
    &npc_room_ct,          &npc_room_dt,     &npc_room_move, nullptr, nullptr,
};

namespace {

npc_service_table g_room_table;

void* arena_slot(uint32_t size, const char*, int32_t) { return game_arena_alloc(size); }
void arena_free(void* storage, Actor*) { game_arena_free(storage); }
// The bank's size depends on the name id; a null slot is ignored, as it is on release.
void arena_bank(ActorProfileSlot* slot, int32_t, int32_t, uint16_t name_id) {
    if (slot != nullptr) m_actor_slot_data_alloc(slot, 0, npc_bank_bytes(name_id));
}
void arena_bank_release(ActorProfileSlot* slot, int32_t) {
    if (slot != nullptr) m_actor_slot_data_free(slot);
}

void fill(npc_service_table* t) {
    // The common entries go in first, because the assignments below replace some of them with the
    // room's own.
    npc_table_fill(t);
    t->make_npc = nullptr; // installed once the room grid is built
    t->acquire_bank = &arena_bank;
    t->release_bank = &arena_bank_release;
    t->alloc_actor_slot = &arena_slot;
    t->free_actor_slot = &arena_free;
    t->ct = &npc_room_villager_ct;
    t->save = &npc_room_villager_save;
    t->main_move = &npc_room_main_move;
    t->behaviour_begin = &npc_room_behaviour_begin;
    t->set_walk_target = &npc_room_set_walk_target;
    t->load_status = &npc_room_place_random;
}

} // namespace

void npc_room_ct(Actor* actor, PlayState* play) {
    auto* room = reinterpret_cast<npc_room_controller*>(actor);
    npc_clothing_setup(room->clothing, play);
    ServiceTablePointers& pointers = service_table_pointers();
    // With a table already installed, this controller does not become the owner: its move only
    // drives its own clothing and its destructor changes nothing.
    if (pointers.npc != nullptr) return;
    npc_room_instance = room;
    npc_clothing_active = room->clothing;
    pointers.npc = &g_room_table;
    // The table is static and outlives a controller, so clearing it removes entries left from an
    // earlier room.
    std::memset(&g_room_table, 0, sizeof g_room_table);
    fill(&g_room_table);
    // Scene 6 does not raise the flag here, so there the grid waits until it is set elsewhere.
    if (play != nullptr && play->scene != 6) furniture_ready_flag = 1;
    // Comes after the fill, so the service table is already in place when the extra villager is
    // handled.
    if (play != nullptr && play->player_block_z == 8) npc_place_extra_villager(play);
}

void npc_room_dt(Actor* actor, PlayState*) {
    if (npc_room_instance != reinterpret_cast<npc_room_controller*>(actor)) return;
    npc_room_instance = nullptr;
    npc_clothing_active = nullptr;
    ServiceTablePointers& pointers = service_table_pointers();
    // The shared pointer is cleared only if it still points at this table, so a replacement stays
    // installed.
    if (pointers.npc == &g_room_table) pointers.npc = nullptr;
}

void npc_room_move(Actor* actor, PlayState* play) {
    auto* room = reinterpret_cast<npc_room_controller*>(actor);
    npc_clothing_drive(room->clothing);
    if (npc_room_instance != room) return;
    npc_chat_step(play);
    npc_attention_step();
    // A null make_npc also marks the grid as not yet built, so this block runs once for each time
    // the table is filled.
    if (g_room_table.make_npc == nullptr && furniture_ready_flag) {
        npc_room_grid_build(room);
        room->path_length = 0;
        // Set last, so villagers cannot be made through the table before the grid exists.
        g_room_table.make_npc = &npc_make_npc;
    }
}
