/*
 * Turns the item codes and spawn records of map blocks into actors as the player moves from block
 * to block. Each frame block_spawner_move takes note of a block change, updates the dock, copies
 * the new block's records and, while play is running, spawns units first, then records, then the
 * wide view's neighbours. A failed unit is tried again through unit_retry; a record keeps its
 * pending bit until its actor is made, and the bits go back to the field so that it is not made
 * twice. The record buffers and the rescan flag are global, so two spawners at once would disturb
 * each other.
 */
#include "actor/structure/ac_block_spawner.h"

#include "actor/structure/structure_actor.h"
#include "game/game.h"
#include "game/m_collision_bg.h"
#include "game/common_block.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_link.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "port/core/globals.h"

#include <cstdlib>

const ActorProfile block_spawner_profile = {
    kBlockSpawnerProfile,
    kPartStructures,
    kActorMoveAlways | kActorDrawAlways,
    0,
    3,
    kBlockSpawnerBytes,
    &block_spawner_ct,
    &structure_proc_empty,
    &block_spawner_move,
    &structure_proc_empty,
    nullptr,
};

// A unit is 40 wide and its centre lies at n * 40 + 20, so unit 3 gives 140 and the last one 620
// in a block of 640.
const float block_spawner_unit_centres[16] = {20.0f,  60.0f,  100.0f, 140.0f, 180.0f, 220.0f, 260.0f, 300.0f,
                                              340.0f, 380.0f, 420.0f, 460.0f, 500.0f, 540.0f, 580.0f, 620.0f};

// Indexed by the quadrant number of block_spawner_quadrant_changed, row step before column step.
// From block column 3, row 2, quadrant 3 leads to (4, 2), (4, 3) and (3, 3).
const int8_t block_spawner_quadrant_table[4][3][2] = {
    {{0, -1}, {-1, -1}, {-1, 0}},
    {{0, 1}, {-1, 1}, {-1, 0}},
    {{0, -1}, {1, -1}, {1, 0}},
    {{0, 1}, {1, 1}, {1, 0}},
};

// Cleared only in a frame in which play is running, so a request made during a pause is kept.
int32_t block_spawner_rescan_flag = 0;
// The spawner's record pointers point in here: buffer 0 is refilled when the player's block
// changes, 1-3 with each neighbour pass.
FieldActorRecord block_spawner_record_buffers[4][kBlockSpawnRecords];

namespace {

// The position in a table is the low 12 bits of the item code, so entries may be added at the end
// but not moved: 0x8002 gives profile 11.
constexpr int16_t kClass8Profiles[] = {5,  9,  11, 12, 14, 16, 17,  18,  33,  37,  50,
                                       51, 53, 27, 27, 86, 89, 104, 111, 128, 131, 159};
constexpr int16_t kClass9Profiles[] = {2, 0};
constexpr int16_t kClassAProfiles[] = {39, 39, 39, 39, 10, 10, 10, 10, 88, 88, 88, 88, 88, 88, 88, 88, 88, 19, 165};

// The array's own length is the limit, so a longer table needs no other change. Codes past the end
// give -1, which the callers skip.
template <size_t N>
int16_t profile_in(const int16_t (&table)[N], uint16_t item) {
    const uint16_t index = item & 0x0FFF;
    return index < N ? table[index] : -1;
}

// These nine codes are the ones that kClassAProfiles maps to profile 88.
bool is_snowman(uint16_t item) { return item >= 0xA008 && item <= 0xA010; }

BlockSpawner* spawner_of(Actor* actor) { return reinterpret_cast<BlockSpawner*>(actor); }

// A block's records copied into buffer n; null when the block does not exist. The villagers
// standing in a block are in its records already: the villagers' module puts the house owners of
// the house scenes there when the field is built.
const FieldActorRecord* fetch_records(int32_t n, int32_t column, int32_t row) {
    FieldActorRecord* buffer = block_spawner_record_buffers[n];
    return field_block_spawn_records(buffer, column, row) ? buffer : nullptr;
}

// A character record of the pending bits waits while the scene opens (its clothing may still be
// loading) and while no villager table can make characters yet: the indoor controller installs its
// make call on its first frame, after the spawner has met the player's block.
bool characters_wait(const BlockSpawner* s, const PlayState* play) {
    const npc_service_table* npc = service_table_pointers().npc;
    const bool opening = play->transition_state != 0 || play->transition_request != 0;
    if (s->records == nullptr || (!opening && npc != nullptr && npc->make_npc != nullptr)) return false;
    for (int32_t i = 0; i < 16; i++) {
        const uint16_t kind = s->records[i].code >> 12;
        // Only characters hold the records open; a pending record of class 8 or 9 does not.
        if ((s->pending_bits >> i & 1) != 0 && (kind == 0xD || kind == 0xE)) return true;
    }
    return false;
}

} // namespace

int16_t block_spawner_actor_profile(uint16_t item) {
    switch (item >> 12) {
    case 0x8: return profile_in(kClass8Profiles, item);
    case 0x9: return profile_in(kClass9Profiles, item);
    case 0xA: return profile_in(kClassAProfiles, item);
    default: return -1;
    }
}

void block_spawner_request_rescan(void) { block_spawner_rescan_flag = 1; }

// -1 equals none of the quadrants 0-3, so the first wide-view check with a player in place counts
// as a change.
void block_spawner_ct(Actor* actor, PlayState*) { spawner_of(actor)->quadrant = -1; }

void block_spawner_move(Actor* actor, PlayState* play) {
    BlockSpawner* s = spawner_of(actor);
    // Read once up here because the signal is cleared further down, before the spawning.
    const bool block_changed = field_actor_block_assigned();
    // The item layer follows the season unless the scene overrides it.
    if (common_data.rt.extra_actor_selector == 0) {
        // Set before the dock update, which may put the boat's item on the field; the unit pass
        // below then finds it in the same frame.
        if (block_changed) s->unit_retry = 1;
        block_spawner_update_dock(s, play);
    }
    const int32_t column = play->block_view.column, row = play->block_view.row;
    if (block_changed) {
        s->records = fetch_records(0, column, row);
        if (s->records != nullptr) {
            // The bits come from the field and not from the records, so a record whose actor was
            // made earlier stays off.
            s->pending_bits = field_block_flags16(column, row);
            s->records_pending = 1;
        } else {
            s->pending_bits = 0;
        }
    }
    field_actor_block_clear();
    // While play is stopped, the retry flag and the pending bits simply wait for a later frame.
    if (play->state.running) {
        if (s->unit_retry) {
            block_spawner_cull_list(play, kPartStructures);
            // The result replaces the flag: 0 ends the passes for this block, 1 brings another one
            // next frame.
            s->unit_retry = block_spawner_spawn_units(play, column, row);
        }
        if (s->records_pending && s->pending_bits != 0) {
            block_spawner_cull_list(play, kPartVillagers);
            s->pending_bits = block_spawner_spawn_records(play, s->pending_bits, s->records, column, row,
                                                          play->block_view.x, play->block_view.z);
            // What is still pending is stored with the block, or coming back to it would make the
            // same actors again.
            field_block_set_flags16(column, row, s->pending_bits);
        }
        if (block_spawner_rescan_flag) {
            block_spawner_rescan_flag = 0;
            s->quadrant = -1;
        }
        // The order of the test matters: the quadrant check stores the new quadrant, so outside
        // the wide view it must not run and use up the change.
        if (pc_wide_view && block_spawner_quadrant_changed(s, play)) block_spawner_spawn_neighbours(s, play);
    }
    // Once the scene is settled the records get no more tries. A bit still set then waits until
    // the block is assigned again.
    if (field_place_state_is(0) && play->scene_change_request[0] == 0 && !characters_wait(s, play))
        s->records_pending = 0;
}

void block_spawner_cull_list(PlayState* play, int32_t part) {
    const int32_t column = play->block_view.column, row = play->block_view.row;
    const int32_t previous_column = play->block_view_previous.column, previous_row = play->block_view_previous.row;
    for (Actor* a = play->actors.lists[part].head; a != nullptr; a = a->next) {
        // Actors with a negative block belong to no block and are kept.
        if (a->block_x < 0 || a->block_z < 0) continue;
        bool far;
        // The wide view keeps the block and its eight neighbours. Otherwise an actor goes only if
        // both its column and its row differ from the present and the previous block: after a move
        // from (2, 3) to (3, 3) one in (4, 4) goes, one in (4, 3) stays.
        if (pc_wide_view)
            far = std::abs(a->block_x - column) > 1 || std::abs(a->block_z - row) > 1;
        else
            far = a->block_x != column && a->block_x != previous_column && a->block_z != row &&
                  a->block_z != previous_row;
        // The loop reads a->next after this, so the request must leave the actor linked in its
        // list for now.
        if (far) m_actor_delete_request(a);
    }
}

// Goes through all 256 units even after a failure, so one failed spawn does not hold up the
// others.
int32_t block_spawner_spawn_units(PlayState* play, int32_t column, int32_t row) {
    const uint16_t* items = field_block_items(column, row);
    if (items == nullptr) return 0;
    int32_t failed = 0;
    for (int32_t r = 0; r < 16; r++) {
        for (int32_t c = 0; c < 16; c++) {
            const uint16_t item = items[r * 16 + c];
            const float x = static_cast<float>(column * kFieldBlockSize) + block_spawner_unit_centres[c];
            const float z = static_cast<float>(row * kFieldBlockSize) + block_spawner_unit_centres[r];
            switch (item >> 12) {
            case 0x5:
                if (structure_service_table* table = service_table_pointers().structure)
                    if (table->make_structure(play, item, 0xFFFF, x, z) == nullptr) failed = 1;
                break;
            case 0x8:
            case 0xA: {
                const int16_t profile = block_spawner_actor_profile(item);
                if (profile < 0) break;
                // Neither value is spawned by a later pass: their top four bits are 0xF and 0,
                // which the switch above ignores.
                const uint16_t write_back = (item >> 12) == 0xA && !is_snowman(item) ? 0xFFFF : 0;
                failed |= block_spawner_spawn_unit_actor(play, item, profile, x, z, write_back, column, row);
                break;
            }
            default: break;
            }
        }
    }
    return failed;
}

int32_t block_spawner_spawn_unit_actor(PlayState* play, uint16_t item, int16_t profile, float x, float z,
                                       uint16_t write_back, int32_t column, int32_t row) {
    Vec3f at{x, 0.0f, z};
    at.y = m_collision_bg_ground_height_flat(&at, 0.0f);
    Actor* actor = m_actor_spawn(&play->actors, play, profile, at.x, at.y, at.z, 0, 0, 0, static_cast<uint8_t>(column),
                                 static_cast<uint8_t>(row), -1, item, static_cast<int16_t>(item), 255, -1);
    // The item stays on the field after a failure, which is what lets the next pass find it again.
    if (actor == nullptr) return 1;
    actor->write_back = 1;
    field_set_item_at_pos(write_back, &at, 0);
    return 0;
}

// Returns the bits that are still waiting. A bit is cleared only when its actor was made, so
// records with an unknown class or no profile keep theirs.
uint16_t block_spawner_spawn_records(PlayState* play, uint16_t bits, const FieldActorRecord* records, int32_t column,
                                     int32_t row, float origin_x, float origin_z) {
    if (records == nullptr) return bits;
    for (int32_t i = 0; i < 16; i++) {
        const uint16_t bit = static_cast<uint16_t>(1u << i);
        if (!(bits & bit)) continue;
        const FieldActorRecord& r = records[i];
        switch (r.code >> 12) {
        case 0x8:
        case 0x9: {
            const int16_t profile = block_spawner_actor_profile(r.code);
            if (profile < 0) break;
            // The mask keeps the index inside the 16 centres; a unit of 17 would count as 1 and
            // give 60.
            const float x = origin_x + block_spawner_unit_centres[r.ux & 15];
            const float z = origin_z + block_spawner_unit_centres[r.uz & 15];
            if (block_spawner_spawn_record_actor(play, r, profile, i, x, z, column, row)) bits &= ~bit;
            break;
        }
        case 0xD:
        case 0xE: {
            npc_service_table* npc = service_table_pointers().npc;
            // Until characters can be made their bits stay set, and the move procedure tries again
            // while records_pending holds.
            if (npc == nullptr || npc->make_npc == nullptr) break;
            if (npc->make_npc(play, r.code, r.argument, i, r.value, column, row, r.ux, r.uz) == 1) bits &= ~bit;
            break;
        }
        default: break;
        }
    }
    return bits;
}

// Returns 1 for success, the reverse of block_spawner_spawn_unit_actor, where 1 means failure.
int32_t block_spawner_spawn_record_actor(PlayState* play, const FieldActorRecord& record, int16_t profile,
                                         int32_t index, float x, float z, int32_t column, int32_t row) {
    Vec3f at{x, 0.0f, z};
    at.y = m_collision_bg_ground_height_corner(&at, 0.0f);
    // The record's index as the restore marker: the actor manager writes nothing back for it.
    return m_actor_spawn(&play->actors, play, profile, at.x, at.y, at.z, 0, 0, 0, static_cast<uint8_t>(column),
                         static_cast<uint8_t>(row), static_cast<int16_t>(index), record.code, record.value,
                         record.argument, -1) != nullptr
               ? 1
               : 0;
}

// Stores the new quadrant as it reports it, so a second call in the same place gives false.
// Without a player, or with a position outside the field, the old quadrant stays.
bool block_spawner_quadrant_changed(BlockSpawner* spawner, PlayState* play) {
    const Actor* player = structure_player(play);
    int32_t ux, uz;
    if (player == nullptr || !field_pos_to_unit_in_block(&ux, &uz, &player->world.pos)) return false;
    // Unit (9, 3) as x and z lies in the right half and the upper rows, which gives 1.
    const int32_t q = (uz >= 8 ? 2 : 0) + (ux >= 8 ? 1 : 0);
    if (q == spawner->quadrant) return false;
    spawner->quadrant = q;
    return true;
}

void block_spawner_spawn_neighbours(BlockSpawner* spawner, PlayState* play) {
    if (spawner->quadrant < 0 || spawner->quadrant > 3) return;
    for (int32_t n = 0; n < 3; n++) {
        const int32_t column = play->block_view.column + block_spawner_quadrant_table[spawner->quadrant][n][1];
        const int32_t row = play->block_view.row + block_spawner_quadrant_table[spawner->quadrant][n][0];
        // At the edge of the field fewer than three neighbours exist.
        if (!field_block_exists(column, row)) continue;
        // A failure here must not hide one of the player's own block.
        spawner->unit_retry |= block_spawner_spawn_units(play, column, row);
        spawner->neighbour_records[n] = fetch_records(1 + n, column, row);
        float origin_x = 0.0f, origin_z = 0.0f;
        // The view's origin belongs to the player's block, so each neighbour needs its own.
        field_block_origin(&origin_x, &origin_z, column, row);
        const uint16_t bits = block_spawner_spawn_records(
            play, field_block_flags16(column, row), spawner->neighbour_records[n], column, row, origin_x, origin_z);
        field_block_set_flags16(column, row, bits);
    }
}

// The dock unit (85, 106) lies in block (5, 6) at 16 units to a block; the two blocks tested are
// the one above it and the one to its left. The link state is cleared once on arrival, and
// dock_flag holds that until the player leaves.
bool block_spawner_at_dock_gate(BlockSpawner* spawner, PlayState* play) {
    const int32_t column = play->block_view.column, row = play->block_view.row;
    if (!((column == 5 && row == 5) || (column == 4 && row == 6))) return false;
    if (spawner->dock_flag == 0) {
        link_state_clear();
        spawner->dock_flag = 1;
    }
    return true;
}

void block_spawner_update_dock(BlockSpawner* spawner, PlayState* play) {
    if (event_get_demo_play_no() >= 1 || !block_spawner_at_dock_gate(spawner, play)) {
        spawner->dock_flag = 0;
        return;
    }
    if (field_item_ptr_at_unit(kDockUnitX, kDockUnitZ) == nullptr) return;
    // Result 1 puts the boat's item at the dock and 9 leaves everything as it is, so the next
    // frame asks again. Any other result empties the unit.
    switch (link_port_reset()) {
    case 1:
        link_state_clear();
        field_set_item_at_unit(kDockBoatItem, kDockUnitX, kDockUnitZ, 0);
        break;
    case 9: break;
    default:
        link_state_clear();
        field_set_item_at_unit(0, kDockUnitX, kDockUnitZ, 0);
        break;
    }
}
