// What the message window asks of a talking actor: its name, catchphrase, name-plate group and
// environment value, from its villager record when the villager actor is bound to one, else from
// its event-villager or guest slot, the villager tables or the special-character table.
#include "game/module_entry_points.h"
#include "game/m_actor.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

constexpr uint16_t kNamedGuide = 0xD06F;
constexpr int32_t kNamedGuideString = 1751;

const NpcSpecialRow* special_row(uint16_t name_id) {
    if (name_id == 0) return nullptr;
    for (const NpcSpecialRow& row : npc_special_table)
        if (row.name_id == name_id) return &row;
    return nullptr;
}

// The kind (0-5, 6 none) of a villager actor: its record's, else its villager id's; -1 for an actor
// that is not a villager.
int32_t villager_kind(Actor* actor) {
    if (const uint8_t* record = npc_actor_record(actor)) return record[kVidKind];
    if (npc_id_is_villager(actor->name_id)) return npc_kind_of_id(actor->name_id);
    return -1;
}

} // namespace

void npc_actor_name(uint8_t* out, Actor* actor) {
    if (out == nullptr || actor == nullptr) return;
    if (const uint8_t* record = npc_actor_record(actor)) {
        npc_name_of(out, record);
        return;
    }
    const uint16_t id = actor->name_id;
    if (const int32_t e = npc_event_slot_by_id(id); e >= 0) {
        npc_name_by_id(out, npc_runtime().event_slots[e].villager_id);
        return;
    }
    if (const int32_t g = npc_guest_slot_by_id(id); g >= 0) {
        npc_name_by_id(out, npc_runtime().guests[g].villager_id);
        return;
    }
    if (id == kNamedGuide) {
        if (npc_name_cache.name_id == id && npc_name_cache.kind == 1)
            std::memcpy(out, npc_name_cache.name, 8);
        else
            string_get(out, 8, kNamedGuideString);
        return;
    }
    npc_copy_name_by_id(out, id);
}

void npc_actor_catchphrase(uint8_t* out, Actor* actor) {
    if (out == nullptr) return;
    const uint8_t* record = actor != nullptr ? npc_actor_record(actor) : nullptr;
    if (record != nullptr)
        std::memcpy(out, record + kVrCatchphrase, 10);
    else
        std::memset(out, ' ', 10);
}

int32_t npc_actor_kind_group(Actor* actor) {
    if (actor == nullptr) return 2;
    if (const int32_t kind = villager_kind(actor); kind >= 0) return npc_kind_group(kind);
    const NpcSpecialRow* row = special_row(actor->name_id);
    return row != nullptr ? row->value : 0;
}

int32_t npc_actor_group_value(Actor* actor) {
    if (actor == nullptr) return 2;
    if (const int32_t kind = villager_kind(actor); kind >= 0) return npc_kind_value_table[kind > 5 ? 2 : kind];
    const NpcSpecialRow* row = special_row(actor->name_id);
    return row != nullptr ? static_cast<int32_t>(row->group) : 2;
}
