// The villager table's storage: nine instance slots for villager actors and four bank pools for
// their object banks.
#include "actor/npc/ac_npc_ctrl.h"

#include "console/os/system_calls.h"
#include "game/m_npc_schedule.h"
#include "port/core/globals.h"

namespace {

// The pool of a name id: kind 0xE pool A; kind 0xD pool D for an event villager, C for a special
// villager or one of the listed ids, else B.
bool special_pool_id(uint16_t name_id) {
    static constexpr uint16_t kIds[] = {0xD007, 0xD00D, 0xD00E, 0xD011, 0xD064, 0xD067,
                                        0xD06B, 0xD06E, 0xD06F, 0xD072, 0xD075, 0xD077};
    for (uint16_t id : kIds)
        if (id == name_id) return true;
    return false;
}

// The first free entry's buffer goes to the record; none free: the record's buffer is null.
template <size_t N>
void take_entry(npc_bank_entry (&pool)[N], ActorProfileSlot* slot) {
    for (npc_bank_entry& e : pool) {
        if (e.in_use) continue;
        e.in_use = 1;
        slot->data = e.buffer;
        return;
    }
    slot->data = nullptr;
}

template <size_t N>
bool free_entry(npc_bank_entry (&pool)[N], ActorProfileSlot* slot) {
    for (npc_bank_entry& e : pool) {
        if (e.buffer != slot->data) continue;
        e.in_use = 0;
        slot->data = nullptr;
        return true;
    }
    return false;
}

} // namespace

uint32_t npc_bank_bytes(uint16_t name_id) {
    if ((name_id >> 12) == 0xE) return 2048;
    if (npc_event_slot_by_id(name_id) >= 0) return 10240;
    if (npc_guest_slot_by_id(name_id) >= 0 || special_pool_id(name_id)) return 12288;
    return 8192;
}

void* npc_alloc_actor_slot(uint32_t size, const char* path, int32_t line) {
    npc_service_table* t = service_table_pointers().npc;
    if (t == nullptr) return nullptr;
    if (size > kNpcSlotSize) {
        if (pc_verbose)
            OSReport("[NPC] actor slot REJECTED: size=0x%x > slot=0x%x (%s:%d)\n", size, kNpcSlotSize,
                     path != nullptr ? path : "", line);
        return nullptr;
    }
    for (int32_t i = 0; i < kNpcSlots; i++) {
        if (t->slots[i] == nullptr || t->slot_in_use[i]) continue;
        t->slot_in_use[i] = 1;
        return t->slots[i];
    }
    return nullptr;
}

// An instance that is none of the slots changes nothing.
void npc_free_actor_slot(void* storage, Actor*) {
    npc_service_table* t = service_table_pointers().npc;
    if (t == nullptr || storage == nullptr) return;
    for (int32_t i = 0; i < kNpcSlots; i++)
        if (t->slots[i] == storage) t->slot_in_use[i] = 0;
}

void npc_acquire_bank(ActorProfileSlot* slot, int32_t, int32_t, uint16_t name_id) {
    npc_service_table* t = service_table_pointers().npc;
    if (t == nullptr || slot == nullptr) return;
    switch (name_id >> 12) {
    case 0xE: take_entry(t->bank_a, slot); break;
    case 0xD:
        if (npc_event_slot_by_id(name_id) >= 0)
            take_entry(t->bank_d, slot);
        else if (npc_guest_slot_by_id(name_id) >= 0 || special_pool_id(name_id))
            take_entry(t->bank_c, slot);
        else
            take_entry(t->bank_b, slot);
        break;
    default: break;
    }
}

// A buffer that belongs to no entry leaves the record and the pools as they are.
void npc_release_bank(ActorProfileSlot* slot, int32_t) {
    npc_service_table* t = service_table_pointers().npc;
    if (t == nullptr || slot == nullptr || slot->data == nullptr) return;
    if (free_entry(t->bank_a, slot) || free_entry(t->bank_b, slot) || free_entry(t->bank_c, slot)) return;
    free_entry(t->bank_d, slot);
}
