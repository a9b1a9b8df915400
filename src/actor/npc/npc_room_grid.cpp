// The indoor controller's room: the walk grid and its anchors, the path search over it, the random
// placement of a villager and the door units.
#include "actor/npc/ac_npc_room.h"

#include "actor/npc/npc_actor.h"
#include "actor/npc/npc_procs.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Turns the floor into cells that hold a mask of walkable neighbours, then routes and places
// villagers on them. npc_room_grid_build fills the masks and corner anchors; the path search and
// the random placement read the masks through npc_room_instance, so the grid must be built first
// and again when items move. The search walks a stack of cells depth first, and build_path packs
// the result into a short list of turns that goes to both the controller and the villager.
constexpr float kUnit = 40.0f;

uint16_t unit_item(int32_t ux, int32_t uz) {
    const Vec3f at{ux * kUnit + kUnit / 2, 0.0f, uz * kUnit + kUnit / 2};
    const uint16_t* item = field_item_ptr_at_pos(&at);
    return item != nullptr ? *item : 0;
}

bool in_grid(int32_t c, int32_t r) { return c >= 0 && c < kRoomColumns && r >= 0 && r < kRoomRows; }

// The corners' candidate cells (column, row) in their order.
constexpr int8_t kCorners[4][9][2] = {
    {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 2}, {2, 1}, {1, 2}, {2, 2}},
    {{0, 5}, {1, 5}, {0, 4}, {1, 4}, {2, 5}, {0, 3}, {2, 4}, {1, 3}, {2, 3}},
    {{5, 0}, {4, 0}, {5, 1}, {4, 1}, {3, 0}, {5, 2}, {3, 1}, {4, 2}, {3, 2}},
    {{5, 5}, {4, 5}, {5, 4}, {4, 4}, {3, 5}, {5, 3}, {3, 4}, {4, 3}, {3, 3}},
};

void step(int32_t direction, int32_t* c, int32_t* r) {
    switch (direction) {
    case kRoomRight: (*c)++; break;
    case kRoomLeft: (*c)--; break;
    case kRoomDown: (*r)++; break;
    case kRoomUp: (*r)--; break;
    default: break;
    }
}

// The direction from a cell into a neighbour (0 when not adjacent).
int32_t direction_to(int32_t c, int32_t r, int32_t tc, int32_t tr) {
    if (tr == r && tc == c + 1) return kRoomRight;
    if (tr == r && tc == c - 1) return kRoomLeft;
    if (tc == c && tr == r + 1) return kRoomDown;
    if (tc == c && tr == r - 1) return kRoomUp;
    return 0;
}

// The two side turns of a direction in their order.
void sides(int32_t direction, int32_t* first, int32_t* second) {
    switch (direction) {
    case kRoomRight: *first = kRoomUp, *second = kRoomDown; break;
    case kRoomLeft: *first = kRoomDown, *second = kRoomUp; break;
    case kRoomDown: *first = kRoomRight, *second = kRoomLeft; break;
    default: *first = kRoomLeft, *second = kRoomRight; break;
    }
}

bool horizontal(int32_t direction) { return direction == kRoomRight || direction == kRoomLeft; }

// direction is the way the cell was entered by, or the facing for the start cell; mask holds the
// ways out not yet tried.
struct SearchCell {
    int32_t column, row, direction, mask;
};

// The next direction out of the top cell, or 0 when none is left.
int32_t choose(const SearchCell& cell, int32_t tc, int32_t tr) {
    // The test asks whether the target is off the current row or column, not how far, so open
    // floor gives a staircase: facing right at (1, 2) with target (3, 4), the route is (1, 3), (2,
    // 3), (2, 4), (3, 4).
    const int32_t d = cell.direction;
    const int32_t open = cell.mask;
    // Moving along one axis with the target farther on the other: turn towards it when open.
    if (horizontal(d) && tr != cell.row) {
        const int32_t towards = tr > cell.row ? kRoomDown : kRoomUp;
        if (open & towards) return towards;
    } else if (!horizontal(d) && tc != cell.column) {
        const int32_t towards = tc > cell.column ? kRoomRight : kRoomLeft;
        if (open & towards) return towards;
    }
    if (open & d) return d;
    int32_t first, second;
    sides(d, &first, &second);
    if (open & first) return first;
    if (open & second) return second;
    // Ahead and both sides are used up, so what can remain is the way back. It matters for the
    // start cell; from later cells it leads to a visited one.
    for (int32_t any : {kRoomUp, kRoomDown, kRoomLeft, kRoomRight})
        if (open & any) return any;
    return 0;
}

// The path record from the search stack: the head, a pair of entries at each change of direction
// and the target last. False when it needs more entries than the record holds.
bool build_path(const SearchCell* stack, int32_t depth, npc_room_step* out, int32_t* length) {
    // After the start, the stack cells (2, 2), (3, 2), (4, 2) going right and (4, 3), (4, 4) going
    // down give the entries (2, 2), (4, 2), (4, 3), (4, 4) and length 3, the index of the last
    // entry rather than a count.
    int32_t n = 0;
    const auto add = [&](const SearchCell& cell, int32_t direction) {
        if (n >= kRoomPathEntries) return false;
        out[n++] = {cell.column, cell.row, direction};
        return true;
    };
    if (!add(stack[1], stack[1].direction)) return false;
    for (int32_t i = 1; i + 1 < depth; i++) {
        if (stack[i + 1].direction == stack[i].direction) continue;
        if (!add(stack[i], stack[i].direction) || !add(stack[i + 1], stack[i + 1].direction)) return false;
    }
    const SearchCell& target = stack[depth - 1];
    const npc_room_step& last = out[n - 1];
    if (last.column != target.column || last.row != target.row)
        if (!add(target, target.direction)) return false;
    *length = n - 1;
    return true;
}

} // namespace

// Column 0 begins at unit 1: x 100 is in unit 2, so column 1, whose centre is 100 again. Positions
// off the floor give cells outside the grid, which need an in_grid test before indexing.
void npc_room_cell_of(const Vec3f* position, int32_t* column, int32_t* row) {
    *column = static_cast<int32_t>(std::floor(position->x / kUnit)) - 1;
    *row = static_cast<int32_t>(std::floor(position->z / kUnit)) - 1;
}

float npc_room_cell_x(int32_t column) { return (column + 1.5f) * kUnit; }
float npc_room_cell_z(int32_t row) { return (row + 1.5f) * kUnit; }

int32_t npc_room_direction_of(int16_t facing) {
    static constexpr int32_t kQuadrant[4] = {kRoomDown, kRoomRight, kRoomUp, kRoomLeft};
    // The added eighth of a turn centres each quadrant on its direction: 0xF000 becomes 0x11000,
    // shifts to 4 and masks to 0, which is down, as for facing 0.
    return kQuadrant[(static_cast<uint16_t>(facing) + 0x2000u) >> 14 & 3];
}

void npc_room_grid_build(npc_room_controller* room) {
    bool free[kRoomRows][kRoomColumns];
    for (int32_t r = 0; r < kRoomRows; r++)
        for (int32_t c = 0; c < kRoomColumns; c++) free[r][c] = unit_item(c + 1, r + 1) == 0xFFFF;
    for (int32_t r = 0; r < kRoomRows; r++)
        for (int32_t c = 0; c < kRoomColumns; c++) {
            int32_t mask = 0;
            // A way needs both cells free, so a free cell shut in on all sides gets mask 0 and
            // counts as closed, like an occupied one.
            if (free[r][c]) {
                if (r > 0 && free[r - 1][c]) mask |= kRoomUp;
                if (r < kRoomRows - 1 && free[r + 1][c]) mask |= kRoomDown;
                if (c > 0 && free[r][c - 1]) mask |= kRoomLeft;
                if (c < kRoomColumns - 1 && free[r][c + 1]) mask |= kRoomRight;
            }
            room->grid[r][c] = mask;
        }
    // Set after the loop, which would overwrite it: these two cells lead up whatever the items
    // say.
    room->grid[6][2] = room->grid[6][3] = kRoomUp;
    for (int32_t corner = 0; corner < 4; corner++)
        for (const auto& cell : kCorners[corner])
            if (room->grid[cell[1]][cell[0]] != 0) {
                room->anchors.column[corner] = cell[0];
                room->anchors.row[corner] = cell[1];
                break;
            }
}

// Returns 0 for no new route, 1 when the villager is already in the target cell and 2 when a route
// was stored. The route is the first one found, not necessarily the shortest, and a failed search
// leaves the old route and target in place.
int32_t npc_room_path_search(npc_actor* npc, PlayState* play, int32_t tc, int32_t tr, int32_t mode) {
    npc_room_controller* room = npc_room_instance;
    if (room == nullptr || !in_grid(tc, tr)) return 0;
    if (mode != 1 && npc->room_target_column == tc && npc->room_target_row == tr) return 0;
    Actor* a = npc_base(npc);
    int32_t sc, sr;
    npc_room_cell_of(&a->world.pos, &sc, &sr);
    if (!in_grid(sc, sr)) return 0;
    if (sc == tc && sr == tr) {
        npc->room_target_column = static_cast<int8_t>(tc);
        npc->room_target_row = static_cast<int8_t>(tr);
        return 1;
    }
    int32_t pc = -1, pr = -1;
    if (const Actor* player = player_lib_get_actor(play)) npc_room_cell_of(&player->world.pos, &pc, &pr);
    const int32_t start_direction = npc_room_direction_of(a->shape_angle.y);
    // The mask of a cell, without the way into the player's cell.
    const auto mask_of = [&](int32_t c, int32_t r) {
        int32_t mask = room->grid[r][c];
        // A target cell the player stands in therefore cannot be entered, and the search ends with
        // 0. Without a player, (-1, -1) borders no grid cell and nothing is removed.
        if (const int32_t d = direction_to(c, r, pc, pr); d != 0) mask &= ~d;
        if (mode == 1 && c == sc && r == sr) mask &= ~start_direction;
        return mask;
    };
    bool visited[kRoomRows][kRoomColumns] = {};
    SearchCell stack[kRoomSearchStack];
    int32_t depth = 0;
    stack[depth++] = {sc, sr, start_direction, mask_of(sc, sr)};
    visited[sr][sc] = true;
    bool found = false;
    for (int32_t steps = 0; steps < kRoomSearchSteps && !found; steps++) {
        if (depth == 0) return 0;
        SearchCell& top = stack[depth - 1];
        const int32_t d = choose(top, tc, tr);
        if (d == 0) {
            depth--; // every way out of this cell was tried: step back
            continue;
        }
        // Struck off before the step is tested, or a way into a visited cell would be chosen again
        // on the next pass.
        top.mask &= ~d;
        int32_t c = top.column, r = top.row;
        step(d, &c, &r);
        if (!in_grid(c, r) || visited[r][c]) continue;
        if (depth >= kRoomSearchStack) return 0;
        visited[r][c] = true;
        stack[depth++] = {c, r, d, mask_of(c, r)};
        found = c == tc && r == tr;
    }
    if (!found) return 0;
    npc_room_step path[kRoomPathEntries];
    int32_t length = 0;
    if (!build_path(stack, depth, path, &length)) return 0; // the record would overflow
    std::memcpy(room->path, path, sizeof(path));
    room->path_length = length;
    // The villager walks its own copy: another villager's search does not redirect it.
    for (int32_t i = 0; i <= length; i++) {
        npc->room_path[i][0] = static_cast<int8_t>(path[i].column);
        npc->room_path[i][1] = static_cast<int8_t>(path[i].row);
        npc->room_path[i][2] = static_cast<int8_t>(path[i].direction);
    }
    npc->room_path_length = static_cast<uint8_t>(length);
    // Entry 0 is already the waypoint, so the next one is 1. A route of a single cell has length 0
    // and starts with the index past its end.
    npc->room_path_index = 1;
    npc->room_target_column = static_cast<int8_t>(tc);
    npc->room_target_row = static_cast<int8_t>(tr);
    // Cell (2, 3) gives the goal (120, 160), its low corner, while waypoints use centres, here
    // (140, 180). In row 6 the goal is the middle of that row on the edge between columns 2 and 3.
    npc->goal_x = tr == 6 ? 160.0f : (tc + 1) * kUnit;
    npc->goal_z = tr == 6 ? 300.0f : (tr + 1) * kUnit;
    npc->walk_timer = 0.0f;
    npc->waypoint_x = npc_room_cell_x(path[0].column);
    npc->waypoint_z = npc_room_cell_z(path[0].row);
    return 2;
}

void npc_room_place_random(Actor* actor) {
    npc_room_controller* room = npc_room_instance;
    if (room == nullptr) return;
    // Indexed by the bits of the exhausted bands. With none exhausted, a draw from 0.4 up takes
    // band 0, from 0.1 band 1 and below that band 2; a threshold of 1.0 shuts out a band with no
    // cell left.
    static constexpr float kBandOdds[7][3] = {{0.4f, 0.1f, 0.0f}, {1.0f, 0.25f, 0.0f}, {0.14f, 1.0f, 0.0f},
                                              {1.0f, 1.0f, 0.0f}, {0.3f, 0.0f, 1.0f},  {1.0f, 0.0f, 1.0f},
                                              {0.0f, 1.0f, 1.0f}};
    int32_t bands[3][2] = {{1, 2}, {0, 3}, {4, 5}};
    const Vec3f before = actor->world.pos;
    int32_t exhausted = 0;
    bool placed = false;
    while (!placed) {
        // With every band exhausted there is no free cell in rows 0-5: the villager stays put.
        if (exhausted == 7) {
            actor->world.pos = before;
            break;
        }
        const float* odds = kBandOdds[exhausted];
        const float v = random_float01();
        const int32_t band = v >= odds[0] ? 0 : v >= odds[1] ? 1 : v >= odds[2] ? 2 : 3;
        if (band == 3 || (exhausted & (1 << band))) continue;
        const int32_t pick = random_below(2);
        const int32_t row = bands[band][pick];
        int32_t columns[kRoomColumns] = {0, 1, 2, 3, 4, 5};
        for (int32_t left = kRoomColumns; left > 0 && !placed; left--) {
            const int32_t i = random_below(left);
            const int32_t column = columns[i];
            columns[i] = columns[left - 1];
            actor->world.pos.x = npc_room_cell_x(column);
            actor->world.pos.z = npc_room_cell_z(row);
            placed = room->grid[row][column] != 0;
        }
        if (placed) break;
        // The full row is replaced by its partner: if row 1 has no open cell, band 0 becomes {2,
        // 2}, and when row 2 fails too both entries match and the band is exhausted.
        const int32_t other = bands[band][1 - pick];
        if (other == row)
            exhausted |= 1 << band;
        else
            bands[band][pick] = other;
    }
    static constexpr int16_t kFacings[4] = {0, 0x4000, static_cast<int16_t>(0x8000), static_cast<int16_t>(0xC000)};
    const int16_t facing = kFacings[random_below(4)];
    // target_facing has to agree, or turn_step would turn the villager back towards the old one.
    actor->shape_angle.y = actor->world.angle.y = facing;
    npc_of(actor)->target_facing = facing;
}

// These units are columns 2 and 3 one row beyond row 6, next to the two cells npc_room_grid_build
// opens upwards.
void npc_room_door_units_set(uint16_t item) {
    for (int32_t ux : {3, 4}) {
        const Vec3f at{ux * kUnit + kUnit / 2, 0.0f, 8 * kUnit + kUnit / 2};
        field_set_item_at_pos(item, &at, 0);
    }
}
