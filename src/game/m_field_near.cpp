/*
 * Keeps the block under a position and its nearest neighbours in four field slots, and turns the
 * ready slots into views for a caller. field_move drives this once per call: it picks the wanted
 * blocks, finishes one waiting request and then runs the shore, morning item and save steps.
 * field_bind_views reads the slots that field_move left and rewrites the shared changed bits from
 * slot numbers to view numbers, so it belongs after field_move. Two small state machines, one for
 * the player's action and one for the island state, live beside this and share no data with the
 * slots.
 */
#include "game/m_save_check.h"
#include "game/m_lib.h"
#include "game/m_morning_item.h"
#include "game/m_field_near.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_clock.h"
#include "game/m_field_item.h"
#include "game/play.h"
#include "game/svc_engine.h"
#include "game/svc_player.h"

#include <cstring>

namespace {

// Request n serves field slot n. A slot value of -1 marks the entry free; state 1 is waiting, and
// state 0 with a real slot number is finished.
FieldSlotRequest g_requests[4];
uint8_t g_changed_bits = 0;
// One bit per slot still wanted in the current pass; a slot whose bit stays clear is emptied when
// the pass ends.
uint8_t g_kept = 0;
// Offsets inside a 640 wide block. Below the first bound the left neighbour is wanted, from the
// second up to the third the right one; x from 280 up to 360 wants neither.
int32_t g_threshold_x[3] = {280, 360, 640};
int32_t g_threshold_z[3] = {380, 400, 640};
uint32_t g_block_flags = 0;
uint16_t g_debug_model = 0;

int32_t g_place_state = 0; // the player-action edge state
// 0 and 1 are resting states. 2 then 4 leads back to 0, and 3 then 5 leads back to 1.
int32_t g_island_state = 0;

// Number of items owed to the shore blocks: it grows at ten-minute marks and drops to 0 when
// spent.
int32_t g_shore_counter = 20;
// Stays set through a minute divisible by ten, so the many calls in that minute count once.
bool g_shore_latch = false;

constexpr int8_t kShoreBlocks[7][2] = {{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {4, 8}, {5, 8}};
constexpr uint16_t kShoreList0[] = {0x2514, 0x2515, 0x2516, 0x2517, 0x2518, 0x251B};
constexpr uint16_t kShoreList1[] = {0x251A, 0x2519};
constexpr uint16_t kShoreList2[] = {0x251A, 0x2519, 0x2807};

// Marks a block as wanted. A block already held keeps its slot and ready flag; a new one takes a
// free request and its slot. With no free entry it returns without a trace, and the block gets its
// chance on a later pass, after unwanted slots have been emptied.
void track(int32_t column, int32_t row) {
    field_info* f = field_current;
    for (int32_t i = 0; i < f->slot_count && i < 4; i++)
        if (f->slots[i].column == column && f->slots[i].row == row) {
            g_kept |= static_cast<uint8_t>(1u << i);
            return;
        }
    int32_t n;
    if (!field_free_request_slot(&n)) return;
    const field_block* b = field_block_at(column, row);
    g_requests[n] = {1, n, b->data_offset, b->data_size};
    f->slots[n].column = column;
    f->slots[n].row = row;
    g_kept |= static_cast<uint8_t>(1u << n);
}

// Shares up to n items among the shore blocks other than the one at p, aiming at no more than four
// per block, then puts them on random free units.
void shore_spawn(const Vec3f* p, int32_t n) {
    // Starting at -1 matches no shore block, so none is skipped unless a position is found.
    int32_t pc = -1, pr = -1;
    field_pos_to_block(&pc, &pr, p);
    int32_t share[7] = {}, existing[7] = {};
    bool taking[7] = {};
    int32_t total = 0, count = 0;
    for (int k = 0; k < 7; k++) {
        const int32_t c = kShoreBlocks[k][0], r = kShoreBlocks[k][1];
        if (c == pc && r == pr) continue;
        int32_t there = 0;
        const int32_t capacity = field_block_count_free_group_d(&there, c, r);
        if (capacity == 0 || there > 3) continue;
        share[k] = 4 - there < capacity ? 4 - there : capacity;
        // Counts missing room as items already there, so one test against 4 closes the block in
        // both cases. With 1 item there and room for 2, share is 2 and existing is 2, and the
        // block closes after two gifts.
        existing[k] = 4 - share[k];
        taking[k] = true;
        total += share[k];
        count++;
    }
    if (count == 0) return;
    int32_t left = total < n ? total : n;
    if (left < 1) return;
    int32_t give[7] = {};
    auto leave = [&](int k) {
        if (existing[k] + give[k] >= 4) {
            taking[k] = false;
            count--;
        }
    };
    // Whole rounds come first, one item to each open block, while more items remain than open
    // blocks. With 20 items and six blocks of share 4, three rounds leave 2 items, which the
    // random loop below hands out.
    while (left > count && count > 0) {
        for (int k = 0; k < 7; k++)
            if (taking[k]) {
                give[k]++;
                left--;
                leave(k);
            }
    }
    while (left > 0 && count > 0) {
        int32_t pick = random_below(count);
        // The short-circuit makes pick count down over open blocks only, so closed ones are never
        // chosen.
        for (int k = 0; k < 7; k++)
            if (taking[k] && pick-- == 0) {
                give[k]++;
                left--;
                leave(k);
                break;
            }
    }
    for (int k = 0; k < 7; k++) {
        const int32_t c = kShoreBlocks[k][0], r = kShoreBlocks[k][1];
        uint16_t* items = field_block_items(c, r);
        const uint32_t* attrs = field_block_unit_attrs(c, r);
        if (items == nullptr || attrs == nullptr) continue;
        for (int32_t i = 0; i < give[k]; i++) {
            // The free list is rebuilt for every item because the previous one has just filled a
            // unit.
            int32_t free_units[256], nfree = 0;
            for (int32_t u = 0; u < 256; u++)
                if (items[u] == 0 && m_collision_bg_attr_group_d(attrs[u] >> 26)) free_units[nfree++] = u;
            if (nfree == 0) break;
            const int32_t u = free_units[random_below(nfree)];
            // Three draws in four use the first list. With even draws its six codes come up 1 in 8
            // each, as do the two of the second list; in row 8 the three codes of the third list
            // get 1 in 12 each.
            const int32_t list = random_below(4);
            if (list != 3)
                items[u] = kShoreList0[random_below(6)];
            else if (r == 8)
                items[u] = kShoreList2[random_below(3)];
            else
                items[u] = kShoreList1[random_below(2)];
        }
    }
    field_mark_changed();
}

// Counts ten-minute marks in whatever scene is running, but spends them only in scene 7 with field
// id 0. Three marks passed elsewhere therefore arrive together as three items.
void shore_step(const Vec3f* p) {
    const int32_t minute = game_clock().now.min;
    if (minute % 10 == 0) {
        if (!g_shore_latch) {
            g_shore_latch = true;
            g_shore_counter++;
        }
    } else {
        g_shore_latch = false;
    }
    if (common_data.save.header.scene != 7 || field_current == nullptr || field_current->id != 0) return;
    if (g_shore_counter <= 0) return;
    shore_spawn(p, g_shore_counter);
    // The whole debt is cleared even when the blocks had room for fewer items.
    g_shore_counter = 0;
}

} // namespace

void field_near_thresholds_init(void) {
    g_threshold_x[0] = 280;
    g_threshold_x[1] = 360;
    g_threshold_x[2] = 640;
    g_threshold_z[0] = 380;
    g_threshold_z[1] = 400;
    g_threshold_z[2] = 640;
}

void field_reset_slot_request(int32_t n) {
    if (n >= 0 && n < 4) g_requests[n] = {0, -1, 0, 0};
}

void field_reset_slot_requests(void) {
    for (int32_t n = 0; n < 4; n++) field_reset_slot_request(n);
}

// A reset entry also has state 0, so the slot number is what tells finished from free.
bool field_slot_ready(int32_t n) { return n >= 0 && n < 4 && g_requests[n].state == 0 && g_requests[n].slot >= 0; }

// On failure n receives the field's slot count, or 0 without a field, so callers must test the
// result before using it as an index.
bool field_free_request_slot(int32_t* n) {
    for (int32_t i = 0; i < 4; i++)
        if (g_requests[i].slot == -1) {
            *n = i;
            return true;
        }
    *n = field_current != nullptr ? field_current->slot_count : 0;
    return false;
}

field_slot* field_slots(void) { return field_current != nullptr ? field_current->slots : nullptr; }
uint8_t field_changed_slot_bits(void) { return g_changed_bits; }

bool field_block_in_slots(int32_t column, int32_t row) {
    if (field_current == nullptr) return false;
    for (const field_slot& s : field_current->slots)
        if (s.column == column && s.row == row && s.ready != 0) return true;
    return false;
}

// Wants the block at p, one side neighbour, one above or below, and the diagonal between them,
// hence at most four. At local x 100, z 500 these are the block itself, left, below and below
// left. A position off the field wants nothing and empties all slots.
void field_update_near_blocks(const Vec3f* p) {
    g_changed_bits = 0;
    g_kept = 0;
    field_info* f = field_current;
    if (f == nullptr) return;
    int32_t c, r;
    if (field_pos_to_block(&c, &r, p)) {
        track(c, r);
        const float lx = p->x - 640.0f * static_cast<float>(c), lz = p->z - 640.0f * static_cast<float>(r);
        int32_t xs = 0, zs = 0; // -1 left/up, 1 right/down
        if (lx >= 0.0f) {
            if (lx < static_cast<float>(g_threshold_x[0]))
                xs = -1;
            else if (lx >= static_cast<float>(g_threshold_x[1]) && lx < static_cast<float>(g_threshold_x[2]))
                xs = 1;
        }
        if (lz >= 0.0f) {
            if (lz < static_cast<float>(g_threshold_z[0]))
                zs = -1;
            else if (lz >= static_cast<float>(g_threshold_z[1]) && lz < static_cast<float>(g_threshold_z[2]))
                zs = 1;
        }
        if (xs == -1 && field_block_exists(c - 1, r))
            track(c - 1, r);
        else if (xs == 1 && field_block_exists(c + 1, r))
            track(c + 1, r);
        // The diagonal is tried only when the block above or below exists.
        if (zs != 0 && field_block_exists(c, r + zs)) {
            track(c, r + zs);
            if (xs == -1 && field_block_exists(c - 1, r + zs))
                track(c - 1, r + zs);
            else if (xs == 1 && field_block_exists(c + 1, r + zs))
                track(c + 1, r + zs);
        }
    }
    // Emptying comes after tracking, so blocks that stay wanted keep their slots and are not
    // requested again.
    for (int32_t i = 0; i < 4; i++)
        if (!(g_kept & (1u << i))) {
            f->slots[i] = {255, 255, 0};
            field_reset_slot_request(i);
        }
}

// Finishes the first waiting request and stops, so four new blocks become ready over four calls.
void field_complete_slot_request(void) {
    if (field_current == nullptr) return;
    for (int32_t i = 0; i < 4; i++)
        if (g_requests[i].state == 1) {
            const int32_t s = g_requests[i].slot;
            field_current->slots[s].ready = 1;
            field_current->near_changed = 1;
            g_changed_bits |= static_cast<uint8_t>(1u << s);
            g_requests[i].state = 0;
            return;
        }
}

// Tracking runs before completion, so a block requested in this call can already be ready at its
// end.
void field_move(const Vec3f* p) {
    field_update_near_blocks(p);
    field_complete_slot_request();
    g_block_flags = 0;
    int32_t c, r;
    const bool on_block = field_pos_to_block(&c, &r, p);
    if (on_block) g_block_flags = field_block_kind_flags(c, r);
    shore_step(p);
    morning_item_step(p);
    save_check_run();
    // The block is looked up only when the position lies on one, since c and r mean nothing
    // otherwise.
    if (field_current != nullptr && on_block) g_debug_model = field_block_at(c, r)->type & 0x3FFF;
}

// Column and row -1 match no block, so the first binding finds no earlier view to remap to.
void field_views_init(FieldViewRecord* layer) {
    layer->count = 0;
    for (field_block_view& v : layer->views) {
        v.column = -1;
        v.row = -1;
        v.items = nullptr;
    }
}

// View 0 is the block at p, view 1 its ready left or right neighbour, and views 2 and 3 take the
// other ready slots. Both change flags are cleared first, even if p is off the field.
void field_bind_views(FieldViewRecord* layer, const Vec3f* p, const char*) {
    field_info* f = field_current;
    if (f == nullptr) return;
    f->items_changed = 0;
    f->near_changed = 0;
    int32_t c, r;
    if (!field_pos_to_block(&c, &r, p)) return;
    // The old positions must be copied before fill overwrites the views, as the remap below
    // compares against them.
    int8_t old_col[4], old_row[4];
    for (int i = 0; i < 4; i++) {
        old_col[i] = layer->views[i].column;
        old_row[i] = layer->views[i].row;
    }
    const int32_t old_count = layer->count;
    uint8_t bits = 0;
    bool used[4] = {};
    int32_t filled = 0;
    auto fill = [&](int32_t view, int32_t slot) {
        const field_slot& s = f->slots[slot];
        field_block_view& v = layer->views[view];
        v.column = static_cast<int8_t>(s.column);
        v.row = static_cast<int8_t>(s.row);
        v.x = 640.0f * static_cast<float>(s.column);
        v.z = 640.0f * static_cast<float>(s.row);
        v.items = field_block_items(s.column, s.row);
        if (g_changed_bits & (1u << slot)) bits |= static_cast<uint8_t>(1u << view);
        used[slot] = true;
    };
    bool view0 = false, view1 = false;
    for (int32_t i = 0; i < 4 && !(view0 && view1); i++) {
        const field_slot& s = f->slots[i];
        if (!s.ready || s.row != r) continue;
        if (s.column == c && !view0) {
            fill(0, i);
            view0 = true;
        } else if ((s.column == c + 1 || s.column == c - 1) && !view1) {
            fill(1, i);
            view1 = true;
        }
    }
    // Views 0 and 1 keep their places even when empty, so count is at least 2 and readers must
    // check a view for column -1.
    filled = 2;
    if (!view0) layer->views[0] = {-1, -1, 0.0f, 0.0f, nullptr};
    if (!view1) layer->views[1] = {-1, -1, 0.0f, 0.0f, nullptr};
    int32_t next = 2;
    for (int32_t i = 0; i < 4 && next < 4; i++) {
        const field_slot& s = f->slots[i];
        if (!s.ready || used[i] || s.column == 255 || s.row == 255) continue;
        fill(next++, i);
    }
    filled = next;
    (void)old_count;
    // From here the bits name views, not slots; a second binding before the next field_move would
    // misread them.
    g_changed_bits = bits;
    for (int32_t i = filled; i < 4; i++) layer->views[i] = {-1, -1, 0.0f, 0.0f, nullptr};
    for (int32_t i = 0; i < 4; i++) {
        const field_block_view& v = layer->views[i];
        if (v.column < 0 || v.row < 0) continue;
        // Gives the index where this block was shown before, or -1 if it is new. A block moving
        // from view 2 to view 0 gives remap[0] = 2. Empty views are skipped and keep their old
        // entry.
        f->remap[i] = -1;
        for (int32_t k = 0; k < 4; k++)
            if (old_col[k] == v.column && old_row[k] == v.row) {
                f->remap[i] = k;
                break;
            }
    }
    layer->count = filled;
}

int32_t field_view_remap(int32_t i) {
    return field_current != nullptr && i >= 0 && i < 4 ? field_current->remap[i] : -1;
}

bool field_items_changed(void) { return field_current != nullptr && field_current->items_changed; }
bool field_near_blocks_changed(void) { return field_current != nullptr && field_current->near_changed; }
void field_set_near_blocks_changed(void) {
    if (field_current != nullptr) field_current->near_changed = 1;
}

uint32_t field_current_block_flags(void) { return g_block_flags; }
bool field_is_special_area(void) {
    const uint32_t s = common_data.save.header.scene;
    return (g_block_flags & 0x100000) != 0 || s == 47 || s == 48;
}
bool field_town_special_flag(void) { return common_data.save.header.scene == 7 && (g_block_flags & 0x200000) != 0; }

// Turns the player's condition into edges: 1 on the first call it holds, 2 while it goes on, 3 on
// the first call after 2, else 0. A condition lasting one call goes 1 then 0, without a 3.
void field_update_place_state(PlayState* play) {
    const Actor* player = play->actors.lists[kPartPlayer].head;
    if (player == nullptr) {
        g_place_state = 4;
        return;
    }
    if (player_lib_action_condition(play)) {
        // Coming from 4, no player, counts as already holding, so a player who appears with the
        // condition met gives 2 and no start edge.
        g_place_state = (g_place_state == 1 || g_place_state == 2 || g_place_state == 4) ? 2 : 1;
    } else {
        g_place_state = g_place_state == 2 ? 3 : 0;
    }
}

int32_t field_place_state(void) { return g_place_state; }
bool field_place_state_is(int32_t v) { return g_place_state == v; }

// Value 6 is a request, not a state: it starts the passing sequence from 0 or 1 and is ignored
// while one is running. Other values are stored directly.
void field_set_place_state(int32_t v) {
    if (v == 6) {
        if (g_island_state == 0)
            g_island_state = 2;
        else if (g_island_state == 1)
            g_island_state = 3;
        return;
    }
    g_island_state = v;
}

// Moves a passing sequence on by one stage; resting states stay put, but the collision clear runs
// on every call.
void field_place_state_step(void) {
    switch (g_island_state) {
    case 2: g_island_state = 4; break;
    case 3: g_island_state = 5; break;
    case 4: g_island_state = 0; break;
    case 5: g_island_state = 1; break;
    default: break;
    }
    m_collision_bg_scene_clear();
}

// Reads 0 during a sequence and the resting state's low bit otherwise. Request 6 from state 1 goes
// 3, 5, 1, so the flag reads 0, 0, 1.
int32_t field_place_flag(void) { return g_island_state >= 2 && g_island_state <= 5 ? 0 : (g_island_state & 1); }
bool field_visiting_from_island(void) { return g_island_state == 3 || g_island_state == 5; }
int32_t field_island_state(void) { return g_island_state; }

void field_shore_reset(void) { g_shore_counter = 20; }
int32_t field_shore_counter(void) { return g_shore_counter; }

namespace {

const Actor* debug_player() { return play_running != nullptr ? play_running->actors.lists[kPartPlayer].head : nullptr; }

} // namespace

void field_debug_print_unit(gfxprint* printer) {
    const Actor* player = debug_player();
    if (player == nullptr) return;
    int32_t ux, uz;
    field_pos_to_unit_in_block(&ux, &uz, &player->world.pos);
    const uint16_t* item = field_item_ptr_at_pos(&player->world.pos);
    const uint32_t attr = *field_unit_attr_at_pos(&player->world.pos) >> 26;
    gfxprint_set_rgba(printer, 200, 200, 250, 255);
    gfxprint_move_to_cell(printer, 3, 8);
    gfxprint_format(printer, "%d,%d - %4x - %d - %d", ux, uz, item != nullptr ? *item : 0, attr,
                    m_collision_bg_attr_property(attr));
}

void field_debug_print_block_type(gfxprint* printer) {
    gfxprint_move_to_cell(printer, 3, 7);
    gfxprint_format(printer, "%d", g_debug_model);
}
