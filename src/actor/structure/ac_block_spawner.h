// The block spawner (profile 49): turns the structure items and spawn records of the player's
// block (and, in the wide view, of the three neighbouring blocks on the player's side) into
// actors, asks the actors of blocks left behind to go, and places the boat at the dock.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/m_field_info.h"

inline constexpr int16_t kBlockSpawnerProfile = 49;
inline constexpr uint16_t kDockBoatItem = 0x584F;
inline constexpr int32_t kDockUnitX = 85, kDockUnitZ = 106;

struct BlockSpawner {
    Actor actor;
    // Set when the units of the player's block must be spawned (again); after a pass, whether
    // any spawn failed.
    int32_t unit_retry;
    // The spawn records of the player's block and of the three neighbours, each block copied into
    // a buffer of its own (block_spawner_record_buffers 0 and 1-3); null while not fetched.
    const FieldActorRecord* records;
    const FieldActorRecord* neighbour_records[3];
    // The records of the player's block still waiting (bit n: record n), and whether it has any.
    uint16_t pending_bits;
    uint16_t records_pending;
    int32_t dock_flag;
    // The player's quadrant in its block (0-3); -1 forces the next wide-view pass.
    int32_t quadrant;
};
inline constexpr uint32_t kBlockSpawnerBytes = 488;
static_assert(sizeof(BlockSpawner) <= kBlockSpawnerBytes);

extern const ActorProfile block_spawner_profile;

// The unit centres of a block and the neighbours (dz, dx) of each quadrant.
extern const float block_spawner_unit_centres[16];
// The copies of the blocks' spawn records: the player's block's, then the three neighbours'.
inline constexpr int kBlockSpawnRecords = 16;
extern FieldActorRecord block_spawner_record_buffers[4][kBlockSpawnRecords];
extern const int8_t block_spawner_quadrant_table[4][3][2];

void block_spawner_ct(Actor* actor, PlayState* play);
void block_spawner_move(Actor* actor, PlayState* play);
// Makes the next pass spawn the neighbours (the wide view was switched on).
void block_spawner_request_rescan(void);
extern int32_t block_spawner_rescan_flag;

void block_spawner_update_dock(BlockSpawner* spawner, PlayState* play);
bool block_spawner_at_dock_gate(BlockSpawner* spawner, PlayState* play);
void block_spawner_cull_list(PlayState* play, int32_t part);
// 1 when any spawn of the block's units failed.
int32_t block_spawner_spawn_units(PlayState* play, int32_t column, int32_t row);
int32_t block_spawner_spawn_unit_actor(PlayState* play, uint16_t item, int16_t profile, float x, float z,
                                       uint16_t write_back, int32_t column, int32_t row);
uint16_t block_spawner_spawn_records(PlayState* play, uint16_t bits, const FieldActorRecord* records, int32_t column,
                                     int32_t row, float origin_x, float origin_z);
int32_t block_spawner_spawn_record_actor(PlayState* play, const FieldActorRecord& record, int16_t profile,
                                         int32_t index, float x, float z, int32_t column, int32_t row);
bool block_spawner_quadrant_changed(BlockSpawner* spawner, PlayState* play);
void block_spawner_spawn_neighbours(BlockSpawner* spawner, PlayState* play);

// The profiles of the actor items of classes 8, 9 and 0xA by their low bits; -1 outside the tables.
int16_t block_spawner_actor_profile(uint16_t item);
