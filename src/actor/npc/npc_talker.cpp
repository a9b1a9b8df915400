// What the message window and the player read of a villager actor: its voice and record, its
// memories and flags, and the count of a hit on it.
#include "actor/npc/npc_procs.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"

namespace {

npc_actor* villager(Actor* actor) {
    return actor != nullptr && actor->part == kPartVillagers ? npc_of(actor) : nullptr;
}

} // namespace

uint8_t* npc_actor_record(Actor* actor) {
    npc_actor* npc = villager(actor);
    return npc != nullptr ? npc->town_record : nullptr;
}

int16_t npc_actor_voice(Actor* actor) {
    npc_actor* npc = villager(actor);
    return npc != nullptr ? npc->voice[0] : 0;
}

const uint8_t* npc_actor_memories(Actor* actor) {
    const uint8_t* record = npc_actor_record(actor);
    return record != nullptr ? record + kVrMemories : nullptr;
}

uint32_t npc_actor_flags(Actor* actor) {
    npc_actor* npc = villager(actor);
    return npc != nullptr ? npc->flags : 0;
}

void npc_actor_count_hit(Actor* actor) {
    npc_actor* npc = villager(actor);
    if (npc == nullptr) return;
    if (npc->net_hit_count < 255) npc->net_hit_count++;
    npc->net_hit_flag = 1;
}
