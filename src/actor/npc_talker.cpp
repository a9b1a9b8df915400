// What the message window and the player read of a villager actor: its name, catchphrase,
// name-plate group, environment value, voice and record, its memories and flags, and the count of
// a hit on it.
#include "actor/npc_procs.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

// Null for a null actor or one of another part, so the readers below need only this one check
// before they touch villager fields.
npc_actor* villager(Actor* actor) {
    return actor != nullptr && actor->part == kPartVillagers ? npc_of(actor) : nullptr;
}

// Id 0 counts as no id and never matches, even if a table row holds 0.
const NpcSpecialRow* special_row(uint16_t name_id) {
    for (const NpcSpecialRow& row : npc_special_table)
        if (name_id != 0 && row.name_id == name_id) return &row;
    return nullptr;
}

// The villager kind (0-5) of a villager actor from its record or its id; -1 for others.
int32_t kind_of(Actor* actor) {
    npc_actor* npc = villager(actor);
    if (npc == nullptr) return -1;
    // A record whose kind byte is out of range is passed over and the kind comes from the id
    // instead, which keeps such a byte from becoming an index into npc_kind_value_table.
    if (npc->town_record != nullptr && npc->town_record[kVidKind] < kVillagerKinds) return npc->town_record[kVidKind];
    if (npc_id_is_villager(npc->villager_id)) return npc_kind_of_id(npc->villager_id);
    return -1;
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

// The record's name goes first, then the name for villager_id when that is not 0, then the one for
// the actor's own name_id; with a null argument nothing is written.
void npc_actor_name(uint8_t* out, Actor* actor) {
    if (out == nullptr || actor == nullptr) return;
    npc_actor* npc = villager(actor);
    if (npc != nullptr && npc->town_record != nullptr) {
        npc_name_of(out, npc->town_record);
        return;
    }
    npc_copy_name_by_id(out, npc != nullptr && npc->villager_id != 0 ? npc->villager_id : actor->name_id);
}

// Writes exactly kCatchphraseChars bytes and no terminator; an actor without a record, or a null
// one, gives spaces.
void npc_actor_catchphrase(uint8_t* out, Actor* actor) {
    if (out == nullptr) return;
    const uint8_t* record = npc_actor_record(actor);
    if (record != nullptr)
        std::memcpy(out, record + kVrCatchphrase, kCatchphraseChars);
    else
        std::memset(out, ' ', kCatchphraseChars);
}

int32_t npc_actor_kind_group(Actor* actor) {
    if (actor == nullptr) return 2;
    if (const int32_t kind = kind_of(actor); kind >= 0) return npc_kind_group(kind);
    const NpcSpecialRow* row = special_row(actor->name_id);
    return row != nullptr ? row->value : 0;
}

// Takes the same steps as npc_actor_kind_group but reads the row's group instead of its value, and
// an actor found nowhere gets 2 instead of 0.
int32_t npc_actor_group_value(Actor* actor) {
    if (actor == nullptr) return 2;
    if (const int32_t kind = kind_of(actor); kind >= 0) return static_cast<int32_t>(npc_kind_value_table[kind]);
    const NpcSpecialRow* row = special_row(actor->name_id);
    return row != nullptr ? static_cast<int32_t>(row->group) : 2;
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
    // The count stops at 255, while the flag is still set for later hits.
    if (npc->net_hit_count < 255) npc->net_hit_count++;
    npc->net_hit_flag = 1;
}
