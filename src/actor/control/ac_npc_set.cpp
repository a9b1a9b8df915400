/*
 * Keeps the town's villagers moving while they have no actor, and asks for an actor when one comes
 * into the player's view. Positions live in the runtime's home entries: a nonzero present means
 * the villager is only a position, and a successful make_npc clears it. npc_set_move runs the
 * cycle: find the player's block, send villagers home, walk the rest block by block, place event
 * participants, then queue requests and hand them to make_npc. The existing, set and held bits
 * decide who takes part in each step. The constructor has to run first, as it fills those bits and
 * the cached schedule pointers.
 */
#include "actor/control/ac_npc_set.h"

#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_fieldgen.h"
#include "game/m_lib.h"
#include "game/m_npc_event.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_spot.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "port/core/globals.h"
#include "static/gamemath/gamemath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// The profile reserves kNpcSetBytes for the actor and of() casts that memory to NpcSetActor, so a
// struct that outgrew it would write past its end.
static_assert(sizeof(NpcSetActor) <= kNpcSetBytes);

const ActorProfile npc_set_profile = {
    kNpcSetProfile, kPartControllers, 0x20000030,    0,       3,       kNpcSetBytes,
    &npc_set_ct,    &npc_set_dt,      &npc_set_move, nullptr, nullptr,
};

// Counts the passes a villager has waited in walk state 3. It lies outside the actor and the
// constructor does not reset it, so a wait carries over when the actor is made anew.
uint32_t npc_walk_wait[kNpcSetVillagers];

namespace {

constexpr float kBlock = 640.0f, kUnit = 40.0f;
// The home block comes first, then its four direct neighbours. The state table runs in the same
// order: a villager set in its home block starts out waiting (3), one set beside it starts out
// walking (1).
constexpr int32_t kHomeSide[5][2] = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
constexpr uint8_t kHomeSideState[5] = {3, 1, 1, 1, 1};
// The items a villager is preferably set beside, and the 3 x 3 round a unit.
constexpr uint16_t kStallItems[4] = {0x5826, 0xF104, 0x5828, 0xF106};
constexpr int32_t kAround[9][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {1, 1}, {-1, 1}, {0, -1}, {1, -1}, {-1, -1}};
enum : int32_t { kLandmarkColumn = 15, kLandmarkRow, kHomeColumn, kHomeRow };

NpcSetActor* of(Actor* a) { return reinterpret_cast<NpcSetActor*>(a); }

bool exists(const NpcSetActor* s, int32_t i) { return (s->existing >> i) & 1; }
bool is_set(const NpcSetActor* s, int32_t i) { return (s->set >> i) & 1; }
bool is_held(const NpcSetActor* s, int32_t i) { return (s->held >> i) & 1; }
NpcHomePosition& position_of(int32_t i) { return npc_runtime().homes[i]; }
bool outside(int32_t i) { return position_of(i).present != 0; }
// The villager's at-home flag: its record's, which the villager sets going into its house and
// clears coming out, and which its house (the door and the lit windows) and its day read.
bool at_home(int32_t i) {
    const uint8_t* record = npc_town_record(i);
    return record != nullptr && record[kVrActorFlag] != 0;
}
void set_at_home(int32_t i, uint8_t value) {
    if (uint8_t* record = npc_town_record(i)) record[kVrActorFlag] = value;
}
Vec3f current(int32_t i) {
    const float* c = position_of(i).current;
    return Vec3f{c[0], c[1], c[2]};
}
// A block is 640 wide and holds 16 units of 40. An x of 1400 lies in column 2, and 1400 / 40 gives
// 35, which the mask in unit_of turns into unit 3. The floor matters left of zero: -10 gives
// column -1 and unit 15, where a plain cast would give column 0.
void block_of(const Vec3f& p, int32_t* column, int32_t* row) {
    *column = static_cast<int32_t>(std::floor(p.x / kBlock));
    *row = static_cast<int32_t>(std::floor(p.z / kBlock));
}
void unit_of(const Vec3f& p, int32_t* ux, int32_t* uz) {
    *ux = static_cast<int32_t>(std::floor(p.x / kUnit)) & 15;
    *uz = static_cast<int32_t>(std::floor(p.z / kUnit)) & 15;
}
// Writes x and z only; the height stays as it was.
void set_unit_corner(int32_t i, int32_t column, int32_t row, int32_t ux, int32_t uz) {
    float* c = position_of(i).current;
    c[0] = static_cast<float>(column) * kBlock + static_cast<float>(ux) * kUnit;
    c[2] = static_cast<float>(row) * kBlock + static_cast<float>(uz) * kUnit;
}
void set_unit_centre(int32_t i, int32_t column, int32_t row, int32_t ux, int32_t uz) {
    set_unit_corner(i, column, row, ux, uz);
    position_of(i).current[0] += kUnit / 2;
    position_of(i).current[2] += kUnit / 2;
}

// Null when the villager has no entry on the walk list. An entry with an empty villager id does
// not count, even if its slot matches.
NpcWalker* walk_entry_of(int32_t i) {
    for (NpcWalker& w : npc_runtime().walkers)
        if (w.slot == i && !npc_record_is_empty(w.villager_id)) return &w;
    return nullptr;
}

// The arrival side kept in the entry's status bytes (high byte the side, low byte 1).
bool arrival_recorded(const NpcWalker* w) { return w != nullptr && w->status[1] == 1; }
void arrival_set(NpcWalker* w, uint16_t side) {
    w->status[0] = static_cast<uint8_t>(side >> 8);
    w->status[1] = static_cast<uint8_t>(side & 0xFF);
}
void arrival_clear(NpcWalker* w) { w->status[0] = w->status[1] = 0; }

// Block indexes outside 0 to 55 count as empty, so callers can ask about blocks beyond the map's
// edge.
int32_t count_at(const NpcSetActor* s, int32_t column, int32_t row) {
    const int32_t b = field_block_index(column, row);
    return b >= 0 && b < 56 ? s->block_counts[b] : 0;
}

// Counted afresh from the positions on each walk pass. Between rebuilds step_villager moves single
// counts along, so villagers later in the same pass see the earlier ones' moves. Each count stops
// at 14.
void rebuild_counts(NpcSetActor* s) {
    std::memset(s->block_counts, 0, sizeof s->block_counts);
    for (int32_t i = 0; i < kNpcSetVillagers; i++) {
        if (!exists(s, i)) continue;
        int32_t column, row;
        block_of(current(i), &column, &row);
        const int32_t b = field_block_index(column, row);
        if (b >= 0 && b < 56 && s->block_counts[b] < 14) s->block_counts[b]++;
    }
}

void player_blocks(NpcSetActor* s, PlayState* play) {
    Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return;
    s->player = player->world.pos;
    block_of(s->player, &s->pos_column, &s->pos_row);
    int32_t column = 0, row = 0;
    if (field_pos_to_block(&column, &row, &s->player)) {
        s->field_column = column;
        s->field_row = row;
    } else {
        s->field_column = s->pos_column;
        s->field_row = s->pos_row;
    }
}

void clear_requests(NpcSetActor* s) {
    for (NpcSetRequest& r : s->requests) r = NpcSetRequest{0, 0, 0, 0, 0, 0, -1};
}

// Takes the first free request and sets the villager's set bit, which keeps the other passes off
// it. With no free request it returns false and the bit stays clear. Only a held event participant
// can get a name_id that differs from its id, through event_npc_run.
bool queue(NpcSetActor* s, int32_t i, int32_t column, int32_t row, int32_t ux, int32_t uz) {
    for (NpcSetRequest& r : s->requests) {
        if (r.index >= 0) continue;
        const uint16_t id = npc_record_id(npc_town_record(i));
        uint16_t name_id = id;
        if (is_held(s, i) && s->event_type != kNpcSetNoEvent && s->participants != nullptr) {
            for (int32_t k = 0; k < s->event_count && k < 5; k++)
                if (s->participants[k] == i) event_npc_run(&name_id, s->event_type, i, k);
        }
        r = NpcSetRequest{id, name_id, column, row, ux, uz, i};
        s->set = static_cast<uint16_t>(s->set | (1u << i));
        return true;
    }
    return false;
}

// In the normal view only the player's own block counts; the wide view adds the eight blocks round
// it.
bool near_player(const NpcSetActor* s, int32_t column, int32_t row) {
    const int32_t reach = pc_wide_view != 0 ? 1 : 0;
    return std::abs(column - s->field_column) <= reach && std::abs(row - s->field_row) <= reach;
}

// One villager's step toward its step block, once per period.
void step_villager(NpcSetActor* s, int32_t i, NpcWalker* w) {
    const Vec3f p = current(i);
    int32_t column, row, ux, uz;
    block_of(p, &column, &row);
    unit_of(p, &ux, &uz);
    const int32_t dc = s->steps[i][0] - column, dr = s->steps[i][1] - row;
    int32_t nc = column, nr = row;
    // The column is closed first and the row only once the columns match, so a step never goes
    // diagonally.
    if (dc != 0)
        ux += dc > 0 ? 1 : -1;
    else if (dr != 0)
        uz += dr > 0 ? 1 : -1;
    // Crossing a border lands one unit in from the new block's edge: from unit 15 a step right
    // gives 16, which becomes unit 1 of the next column, and a step left from unit 0 becomes unit
    // 14 of the column before.
    if (ux < 0) ux = 14, nc--;
    if (ux >= 16) ux = 1, nc++;
    if (uz < 0) uz = 14, nr--;
    if (uz >= 16) uz = 1, nr++;
    if (nc == s->field_column && nr == s->field_row) return; // never into the player's block
    set_unit_centre(i, nc, nr, ux, uz);
    if (nc != column || nr != row) {
        const int32_t from = field_block_index(column, row), to = field_block_index(nc, nr);
        if (from >= 0 && from < 56 && s->block_counts[from] > 0) s->block_counts[from]--;
        if (to >= 0 && to < 56 && s->block_counts[to] < 14) s->block_counts[to]++;
    }
    // Reaching the target block starts the wait that npc_set_walk counts.
    if (nc == w->column && nr == w->row) w->active = 3;
}

// A stall item within one unit of (ux, uz) moves the unit beside it, on the side facing the
// villager, four units further in z.
void beside_stall(int32_t column, int32_t row, int32_t* ux, int32_t* uz) {
    const uint16_t* items = field_block_items(column, row);
    if (items == nullptr) return;
    // The table starts with the unit itself and the first match ends the search, so an item on the
    // villager's own unit wins over one beside it.
    for (const auto& d : kAround) {
        const int32_t x = *ux + d[0], z = *uz + d[1];
        if (x < 0 || x > 15 || z < 0 || z > 15) continue;
        if (std::find(std::begin(kStallItems), std::end(kStallItems), items[z * 16 + x]) == std::end(kStallItems))
            continue;
        *ux = *ux < x ? x - 1 : x + 1;
        *uz = z + 4;
        return;
    }
}

// The presence word: the villager's schedule state (0 out for the day, 1 home, 2 resting).
uint8_t presence_word(const NpcSetActor* s, int32_t i) {
    // A villager without a schedule slot or record counts as 0, out for the day, and so stays free
    // to walk.
    return s->presence[i] != nullptr && s->presence[i]->record != nullptr ? s->presence[i]->state : 0;
}

// A held participant stands at its event position, out in the town.
void take_event_place(NpcSetActor* s, int32_t i) {
    if (s->participants == nullptr) return;
    for (int32_t k = 0; k < s->event_count && k < 5; k++) {
        if (s->participants[k] != i) continue;
        float* c = position_of(i).current;
        c[0] = s->event_positions[k].x;
        c[1] = s->event_positions[k].y;
        c[2] = s->event_positions[k].z;
        // Marks it as a bare position, without which the first pass would skip it at its outside()
        // test.
        position_of(i).present = 1;
        return;
    }
}

} // namespace

// Sets only the target block; the state and the choice stay the caller's business. Choices 0 and 1
// read blocks kept in the runtime, 2 draws a free block, and the rest use the home in the
// villager's record. A villager without a home falls back to column 4, row 3.
void npc_walk_retarget(NpcWalker* w, int32_t villager) {
    const NpcRuntime& rt = npc_runtime();
    int32_t column = 4, row = 3;
    switch (w->choice) {
    case 0:
        column = rt.walker_values[kLandmarkColumn];
        row = rt.walker_values[kLandmarkRow];
        break;
    case 1:
        column = rt.walker_values[kHomeColumn];
        row = rt.walker_values[kHomeRow];
        break;
    case 2: npc_random_free_block(&column, &row); break;
    default: {
        const uint8_t* record = npc_town_record(villager);
        if (npc_has_home(record)) {
            column = record[kVrHomeBlockX];
            row = record[kVrHomeBlockZ];
        }
        break;
    }
    }
    w->column = static_cast<uint8_t>(column);
    w->row = static_cast<uint8_t>(row);
}

// In the normal view the inner window is exactly the player's block; the wide view adds half a
// block on each side. The outer one is a unit wider all round. For column 2 in the normal view the
// inner window runs from 1280 to 1920 in x and the outer from 1240 to 1960.
void npc_set_windows(NpcSetActor* s) {
    const float half = pc_wide_view != 0 ? 640.0f : 320.0f;
    const float cx = static_cast<float>(s->field_column) * kBlock + 320.0f;
    const float cz = static_cast<float>(s->field_row) * kBlock + 320.0f;
    s->inner[0] = cx - half;
    s->inner[1] = cx + half;
    s->inner[2] = cz - half;
    s->inner[3] = cz + half;
    s->outer[0] = s->inner[0] - 40.0f;
    s->outer[1] = s->inner[1] + 40.0f;
    s->outer[2] = s->inner[2] - 40.0f;
    s->outer[3] = s->inner[3] + 40.0f;
}

bool npc_set_in_window(const float window[4], const Vec3f& p) {
    // The lower edge belongs to the window and the upper does not, in step with the floor in
    // block_of: a point on the border of two blocks falls in one of them only.
    return window[0] <= p.x && p.x < window[1] && window[2] <= p.z && p.z < window[3];
}

// While this holds, npc_set_move neither walks villagers nor sends them home, and the edge pass
// queues nobody. The first pass does not ask it.
bool npc_set_blocked(void) {
    const ServiceTablePointers& t = service_table_pointers();
    return event_cur_player_flag_a_c_d() || event_player_flag_b() || t.director_12 != nullptr ||
           t.director_35 != nullptr || event_is_flagged(0x31, 1);
}

// Tries three sources in turn: a random exit for the recorded arrival side, the standable unit
// nearest the villager's present one, then any standable unit. The present unit is counted within
// the villager's own block but applied to the block asked for, which in the edge pass is the
// player's.
bool npc_set_pick_unit(NpcSetActor*, int32_t villager, int32_t column, int32_t row, int32_t* unit_x, int32_t* unit_z) {
    NpcWalker* w = walk_entry_of(villager);
    if (arrival_recorded(w)) {
        int32_t count = 0;
        const uint8_t* exits = fieldgen_block_variant(&count, field_town_block_type(column, row), w->status[0]);
        if (exits != nullptr && count > 0) {
            // Each exit packs its unit in a byte, x in the low four bits and z in the high four:
            // 0x3F is x 15, z 3.
            const uint8_t u = exits[random_below(count)];
            *unit_x = u & 15;
            *unit_z = u >> 4;
            return true;
        }
    }
    int32_t ux, uz;
    unit_of(current(villager), &ux, &uz);
    beside_stall(column, row, &ux, &uz);
    if (npc_nearest_standable_unit(&ux, &uz, column, row)) {
        *unit_x = ux;
        *unit_z = uz;
        return true;
    }
    return npc_random_standable_unit(unit_x, unit_z, column, row, 1);
}

// Queues everyone already in view when the player's block is new. Held participants use their
// exact event unit and skip the unit search.
void npc_set_first_pass(NpcSetActor* s, PlayState*) {
    for (int32_t i = 0; i < kNpcSetVillagers; i++) {
        if (!exists(s, i) || is_set(s, i)) continue;
        if (is_held(s, i) && s->event_type != kNpcSetKeepsPlaceEvent) take_event_place(s, i);
        if (!outside(i)) continue;
        const Vec3f p = current(i);
        if (!npc_set_in_window(s->inner, p)) continue;
        int32_t column, row, ux, uz;
        block_of(p, &column, &row);
        unit_of(p, &ux, &uz);
        if (!near_player(s, column, row)) continue;
        if (!is_held(s, i)) {
            NpcWalker* w = walk_entry_of(i);
            if (w != nullptr) {
                if (w->active < 1 || w->active > 3) continue;
                // The villager is already standing in view, so a side left from an earlier arrival
                // must not put it at a block exit.
                arrival_clear(w);
            }
            if (!npc_set_pick_unit(s, i, column, row, &ux, &uz)) continue;
        }
        queue(s, i, column, row, ux, uz);
    }
    // Once the field is settled the edge pass takes over; until then the state rests at 0, and
    // npc_set_move sets it again when the place state changes.
    s->state = field_place_state() == 0 ? 2 : 0;
}

// Lets walkers in from the neighbouring blocks, as step_villager stops them at the border of the
// player's block. Nothing is queued when that block already counts three villagers. The count is
// read once before the loop, not after each arrival.
void npc_set_edge_pass(NpcSetActor* s, PlayState*) {
    if (npc_set_blocked() || count_at(s, s->field_column, s->field_row) > 2) return;
    for (int32_t i = 0; i < kNpcSetVillagers; i++) {
        if (!exists(s, i) || is_set(s, i) || !outside(i) || is_held(s, i)) continue;
        const Vec3f p = current(i);
        if (!npc_set_in_window(s->outer, p)) continue;
        NpcWalker* w = walk_entry_of(i);
        if (w == nullptr || w->active != 1) continue;
        int32_t column, row;
        block_of(p, &column, &row);
        const int32_t dc = column - s->field_column, dr = row - s->field_row;
        // Only the four direct neighbours qualify. A diagonal neighbour gives 2 and the player's
        // own block 0, and neither has a single side to arrive from.
        if (std::abs(dc) + std::abs(dr) != 1) continue;
        if (dc == 0)
            arrival_set(w, dr < 0 ? kArriveFromAbove : kArriveFromBelow);
        else
            arrival_set(w, dc < 0 ? kArriveFromLeft : kArriveFromRight);
        int32_t ux, uz;
        if (!npc_set_pick_unit(s, i, s->field_column, s->field_row, &ux, &uz)) continue;
        queue(s, i, s->field_column, s->field_row, ux, uz);
    }
}

void npc_set_walk(NpcSetActor* s, PlayState* play) {
    rebuild_counts(s);
    bool step = false;
    // One step per period for all villagers together. The remainder is kept so the pace does not
    // depend on the frame length, but a backlog of more than four periods is dropped, so a long
    // stall does not turn into a run of steps.
    if (s->walk_timer >= kNpcSetStepFrames) {
        step = true;
        s->walk_timer -= kNpcSetStepFrames;
        if (s->walk_timer > 4 * kNpcSetStepFrames) s->walk_timer = 0.0f;
    }
    s->walk_timer += static_cast<float>(graph_context()->frame_factor);
    for (int32_t i = 0; i < kNpcSetVillagers; i++) {
        if (!exists(s, i) || is_set(s, i) || !outside(i) || is_held(s, i)) continue;
        if (presence_word(s, i) != 0 || at_home(i)) continue;
        NpcWalker* w = walk_entry_of(i);
        if (w == nullptr) continue;
        int32_t column, row;
        block_of(current(i), &column, &row);
        if (w->active == 1 || w->active == 2) {
            // Zero for both means no step block chosen yet, as the constructor leaves it; the
            // villager then starts from its own block.
            if (s->steps[i][0] == 0 && s->steps[i][1] == 0) {
                s->steps[i][0] = static_cast<uint8_t>(column);
                s->steps[i][1] = static_cast<uint8_t>(row);
            }
            if (column == s->steps[i][0] && row == s->steps[i][1]) {
                // Picks the neighbouring block along the longer distance, with ties going to the
                // column. From (2, 3) to (4, 4) the steps are (3, 3), (4, 3) and (4, 4).
                const int32_t dc = w->column - column, dr = w->row - row;
                if (std::abs(dc) >= std::abs(dr))
                    s->steps[i][0] = static_cast<uint8_t>(column + (dc > 0 ? 1 : -1));
                else
                    s->steps[i][1] = static_cast<uint8_t>(row + (dr > 0 ? 1 : -1));
                // At the target both distances are 0, and the choice above would send the villager
                // one column to the left; this puts the step back on its own block.
                if (column == w->column && row == w->row) {
                    s->steps[i][0] = static_cast<uint8_t>(column);
                    s->steps[i][1] = static_cast<uint8_t>(row);
                }
            }
            // A walker pauses in state 2 while its next block holds three or more villagers and
            // goes on once the count drops below three.
            const int32_t crowd = count_at(s, s->steps[i][0], s->steps[i][1]);
            if (w->active == 1 && crowd >= 3)
                w->active = 2;
            else if (w->active == 2 && crowd < 3)
                w->active = 1;
        }
        if (w->active == 1) {
            if (s->delays[i] > 0) {
                s->delays[i]--;
            } else if (step) {
                step_villager(s, i, w);
            }
        } else if (w->active == 3) {
            // The first wait to run out sends the villager home with choice 3; when the wait at
            // home runs out too, the entry is restarted.
            if (++npc_walk_wait[i] > kNpcSetHomeWait) {
                npc_walk_wait[i] = 0;
                if (w->choice == 3) {
                    npc_walker_restart(w);
                } else {
                    w->active = 1;
                    w->choice = 3;
                    npc_walk_retarget(w, i);
                }
            }
        }
    }
}

// Handles villagers whose schedule is not 0 or whose at-home flag is set. Those outside their home
// block are moved there in one go, not walked, avoiding the player's block.
void npc_set_return_home(NpcSetActor* s) {
    for (int32_t i = 0; i < kNpcSetVillagers; i++) {
        if (!exists(s, i) || is_set(s, i) || !outside(i) || is_held(s, i)) continue;
        if ((presence_word(s, i) == 0 && !at_home(i)) || s->delays[i] != 0) continue;
        const uint8_t* record = npc_town_record(i);
        if (!npc_has_home(record)) continue;
        int32_t column, row;
        block_of(current(i), &column, &row);
        if (column != record[kVrHomeBlockX] || row != record[kVrHomeBlockZ]) {
            npc_set_send_near_home(s, i, s->field_column, s->field_row, s->field_column, s->field_row);
        } else if ((column != s->field_column || row != s->field_row) && at_home(i)) {
            // At home: its walk entry goes back to the walk list, for another villager to walk.
            if (NpcWalker* w = walk_entry_of(i)) npc_walker_restart(w);
        }
    }
}

// Tries the home block and its neighbours in table order, skipping blocks that are absent, to be
// avoided or without a standable unit. Returns false with the position and walk entry unchanged if
// none will do, so the caller has to provide its own fallback.
bool npc_set_send_near_home(NpcSetActor* s, int32_t i, int32_t avoid_column_1, int32_t avoid_row_1,
                            int32_t avoid_column_2, int32_t avoid_row_2) {
    const uint8_t* record = npc_town_record(i);
    if (!npc_has_home(record)) return false;
    const int32_t home_column = record[kVrHomeBlockX], home_row = record[kVrHomeBlockZ];
    for (int32_t k = 0; k < 5; k++) {
        const int32_t column = home_column + kHomeSide[k][0], row = home_row + kHomeSide[k][1];
        if (!field_block_exists(column, row)) continue;
        if ((column == avoid_column_1 && row == avoid_row_1) || (column == avoid_column_2 && row == avoid_row_2))
            continue;
        int32_t ux, uz;
        if (!npc_random_standable_unit(&ux, &uz, column, row, 1)) continue;
        set_unit_corner(i, column, row, ux, uz);
        if (NpcWalker* w = walk_entry_of(i)) {
            w->active = kHomeSideState[k];
            w->choice = 3;
            w->column = static_cast<uint8_t>(column);
            w->row = static_cast<uint8_t>(row);
        }
        // Already past the limit, so the next count in state 3 ends the wait at once.
        npc_walk_wait[i] = kNpcSetHomeWait + 1;
        (void)s;
        return true;
    }
    return false;
}

// Does nothing once an event has been taken up, so it can be called every frame. The type is
// stored before the landmark is looked up, which means that an event whose block is not found is
// not tried again by this actor.
void npc_set_event_place(NpcSetActor* s) {
    if (s->event_type != kNpcSetNoEvent) return;
    const int32_t type = event_npc_active_event();
    const int32_t index = event_npc_table_index(type);
    if (type < 0 || index < 0) return;
    uint8_t* list = nullptr;
    int32_t count = 0;
    if (!event_npc_participants(&list, &count)) {
        list = event_slot_open(type, 15);
        if (list == nullptr) return;
        // Fills the list with 255, the mark of an empty place; the range test in the loop below
        // then skips places that event_npc_choose leaves unfilled.
        std::memset(list, 255, 5);
        event_npc_choose(list, type);
        count = event_npc_participant_count(index);
    } else {
        event_npc_refresh(list, type);
    }
    s->event_type = type;
    s->event_index = index;
    s->participants = list;
    s->event_count = count;
    int32_t column = 0, row = 0;
    if (!field_find_block_of_kind(&column, &row, event_npc_landmark_kind(index))) return;
    s->participant_count = 0;
    for (int32_t k = 0; k < count && k < 5; k++) {
        const int32_t i = list[k];
        if (i >= kNpcSetVillagers || !exists(s, i)) continue;
        int32_t ux = 0, uz = 0;
        if (!event_npc_entry_position(index, k, &ux, &uz)) continue;
        set_unit_corner(i, column, row, ux, uz);
        // Kept because take_event_place puts the participant back here in the first pass. The
        // at-home flag is cleared too, as the villager now stands out in the town.
        s->event_positions[k] = current(i);
        set_at_home(i, 0);
        s->held = static_cast<uint16_t>(s->held | (1u << i));
        s->participant_count++;
    }
}

// Moves villagers out of the event's block unless they take part, are at home or live in that
// block. If no block round their home will do, they go to their home position with the at-home
// flag set and the walk entry waiting.
void npc_set_clear_event_block(NpcSetActor* s) {
    const int32_t type = event_npc_active_event();
    if (type < 0) return;
    int32_t column = 0, row = 0;
    if (!field_find_block_of_kind(&column, &row, event_npc_landmark_kind(event_npc_table_index(type)))) return;
    for (int32_t i = 0; i < kNpcSetVillagers; i++) {
        if (!exists(s, i) || is_held(s, i) || at_home(i)) continue;
        int32_t c, r;
        block_of(current(i), &c, &r);
        const uint8_t* record = npc_town_record(i);
        if (c != column || r != row) continue;
        if (npc_has_home(record) && record[kVrHomeBlockX] == c && record[kVrHomeBlockZ] == r) continue;
        if (npc_set_send_near_home(s, i, column, row, s->field_column, s->field_row)) continue;
        std::memcpy(position_of(i).current, position_of(i).home, sizeof position_of(i).current);
        set_at_home(i, 1);
        if (NpcWalker* w = walk_entry_of(i)) {
            w->active = 3;
            w->choice = 3;
            npc_walk_retarget(w, i);
        }
        npc_walk_wait[i] = kNpcSetHomeWait + 1;
    }
}

void npc_set_ct(Actor* actor, PlayState* play) {
    NpcSetActor* s = of(actor);
    player_blocks(s, play);
    npc_set_windows(s);
    s->existing = s->set = s->held = 0;
    for (int32_t i = 0; i < kNpcSetVillagers; i++) {
        s->walks[i] = walk_entry_of(i);
        s->presence[i] = npc_schedule_slot_of(npc_town_record(i));
        if (!npc_record_is_empty(npc_town_record(i))) s->existing = static_cast<uint16_t>(s->existing | (1u << i));
        s->delays[i] = 0;
    }
    std::memset(s->block_counts, 0, sizeof s->block_counts);
    std::memset(s->steps, 0, sizeof s->steps);
    clear_requests(s);
    s->participants = nullptr;
    s->event_type = kNpcSetNoEvent;
    s->event_index = -1;
    s->event_count = 0;
    s->participant_count = 0;
    // Starts with a full period, so the first walk pass steps at once.
    s->walk_timer = kNpcSetStepFrames;
    for (NpcWalker& w : npc_runtime().walkers)
        if (w.slot >= 0 && !npc_record_is_empty(w.villager_id)) npc_walk_retarget(&w, w.slot);
    std::memset(s->event_positions, 0, sizeof s->event_positions);
    if (play != nullptr && play->transition_type == 6) {
        // The order matters: placing the participants sets their held bits, and clearing the block
        // would otherwise send them away too.
        npc_set_event_place(s);
        npc_set_clear_event_block(s);
    }
    s->state = 1;
}

// Participants go back to their home positions, so the event places do not outlast this actor.
void npc_set_dt(Actor* actor, PlayState*) {
    NpcSetActor* s = of(actor);
    if (s->event_type == kNpcSetNoEvent) return;
    for (int32_t i = 0; i < kNpcSetVillagers; i++)
        if (is_held(s, i)) std::memcpy(position_of(i).current, position_of(i).home, sizeof position_of(i).current);
}

void npc_set_move(Actor* actor, PlayState* play) {
    NpcSetActor* s = of(actor);
    player_blocks(s, play);
    const int32_t place = field_place_state();
    // Place state 1 asks for a first pass at the new windows; 3 takes the block straight from the
    // player's position and goes on to the edge pass. Walking happens only in state 0 with no
    // transition asked for, so positions do not shift during a block change.
    if (place == 1) {
        clear_requests(s);
        npc_set_windows(s);
        s->state = 1;
    } else if (place == 3) {
        s->field_column = s->pos_column;
        s->field_row = s->pos_row;
        npc_set_windows(s);
        s->state = 2;
    } else if (place == 0 && play->transition_request == 0) {
        clear_requests(s);
        if (!npc_set_blocked()) {
            npc_set_return_home(s);
            npc_set_walk(s, play);
        }
    }
    npc_set_event_place(s);
    switch (s->state > 2 ? 1 : s->state) {
    case 1: npc_set_first_pass(s, play); break;
    case 2: npc_set_edge_pass(s, play); break;
    default: break;
    }
    npc_service_table* npc = service_table_pointers().npc;
    for (NpcSetRequest& r : s->requests) {
        if (r.id == 0) continue;
        // Only ids whose top hex digit is D or E are made into actors; other nonzero ids are
        // dropped from the queue.
        const uint32_t top = r.id >> 12;
        if ((top == 13 || top == 14) && r.index >= 0) {
            if (npc != nullptr && npc->make_npc != nullptr &&
                npc->make_npc(play, r.name_id, r.index, r.index, -1, r.column, r.row, r.unit_x, r.unit_z)) {
                // From here the actor stands for the villager, and the walk and both passes leave
                // the position alone. If make_npc is missing or fails, the request stays in its
                // slot.
                position_of(r.index).present = 0;
                r = NpcSetRequest{0, 0, 0, 0, 0, 0, -1};
            }
        } else {
            r = NpcSetRequest{0, 0, 0, 0, 0, 0, -1};
        }
    }
    // A villager with its set bit on that is a bare position again, with no request waiting, has
    // lost its actor or never got one. Clearing the bit returns it to the walk, and the delay
    // holds it in place for a while first.
    for (int32_t i = 0; i < kNpcSetVillagers; i++) {
        if (!is_set(s, i) || !outside(i)) continue;
        bool requested = false;
        for (const NpcSetRequest& r : s->requests) requested = requested || (r.index == i && r.id != 0);
        if (requested) continue;
        s->set = static_cast<uint16_t>(s->set & ~(1u << i));
        s->delays[i] = kNpcSetArrivalDelay;
    }
}
