// The hit count of a struck villager.
#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_player_check.h"
#include "game/m_player_neighbours.h"
#include "game/svc_messages.h"
#include "game/villager_record.h"

// Gives 0 for a null actor or one outside the villager part, and 1 for any other actor, whether or
// not the hit was counted: a name id outside 0xE000-0xEFFF, no memory of the player and flag
// 0x8000 skip the count.
int32_t m_player_npc_hit(Actor* actor) {
    if (actor == nullptr || actor->part != kPartVillagers) return 0;
    if (actor->name_id < 0xE000 || actor->name_id > 0xEFFF) return 1;
    const uint8_t* player = common_data.rt.player_record;
    const uint8_t* memories = player_neighbours.npc_actor_memories(actor);
    if (player == nullptr || memories == nullptr || npc_find_player_memory(player, memories, kVillagerMemories) < 0)
        return 1;
    if (player_neighbours.npc_actor_flags(actor) & 0x8000) return 1;
    player_neighbours.npc_actor_count_hit(actor);
    return 1;
}
