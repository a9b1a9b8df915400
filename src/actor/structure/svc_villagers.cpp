/*
 * Routes the block spawner's call through a replaceable table: the free function looks the table
 * up on each call, so a table installed later takes effect from the next call.
 */
#include "actor/structure/svc_villagers.h"

#include "game/later_parts.h"
#include "game/svc_table.h"

VillagerPlaceServices villager_place_program_table() {
    VillagerPlaceServices s{};
    later_villager_place_slots(s);
    return s;
}

VillagerPlaceServices& villager_place_services() {
    return service_table<VillagerPlaceServices, villager_place_program_table>();
}
void install_villager_place_services(const VillagerPlaceServices& table) { villager_place_services() = table; }

void npc_place_in_block_records(FieldActorRecord* records, int32_t column, int32_t row) {
    villager_place_services().npc_place_in_block_records(records, column, row);
}
