// What the block spawner uses of the villagers' town life: the villagers standing in a block
// added to the spawn records the spawner is about to make.
#pragma once

#include <cstdint>

struct FieldActorRecord;

struct VillagerPlaceServices {
    // In the scenes that keep their villagers in the blocks' records (6, 31 and 48), adds the
    // villagers standing in the block to the first free record of the 16.
    void (*npc_place_in_block_records)(FieldActorRecord* records, int32_t column, int32_t row);
};

VillagerPlaceServices& villager_place_services();
// The program's table: the stand-ins of the villager placement not built yet.
VillagerPlaceServices villager_place_program_table();
void install_villager_place_services(const VillagerPlaceServices& table);

void npc_place_in_block_records(FieldActorRecord* records, int32_t column, int32_t row);
