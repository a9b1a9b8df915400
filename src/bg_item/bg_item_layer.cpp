// The field item layer actor: construction, the near blocks it follows, the per-block draw lists it
// rebuilds on change, the per-frame culling and the frame update.
#include "bg_item/bg_item_anim.h"
#include "bg_item/bg_item_common.h"
#include "bg_item/bg_item_service.h"

#include <cstring>

#include "game/camera.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_lib.h"
#include "game/m_npc_event.h"
#include "game/m_string.h"
#include "game/play.h"
#include "game/svc_player.h"

// Keeps one draw list per near block in step with the field and marks which entries are visible in
// each frame. Construction fills the near set, budgets, palettes and record links but builds no
// draw list; it marks the blocks as changed, so that the first move does so. A move steps the
// animations, turns the field's change marks into request bits, follows the player's blocks,
// rebuilds the lists concerned and then culls. Slots are positions in the near set and can change
// their block, while records hold the built lists; draw_of_slot links the two, so that a list can
// survive a move.
float field_item_step_fraction = 0.0f;

namespace {

bool focus_cull_kind(const field_item_data* d, int32_t kind) {
    // The range check comes first because the table has one byte per kind and the variants differ
    // in how many they use.
    return kind >= 0 && kind < 125 && d->variant->focus_cull[kind] != 0;
}

void fill_near_set(field_item_data* d, const Actor* player) {
    // Without a player the set is left as initialised and bound to no blocks.
    field_views_init(&d->near);
    if (player != nullptr) field_bind_views(&d->near, &player->world.pos, "bg_item");
}

} // namespace

// Works in place on the given item codes, so a cleared hole is gone from that array and not merely
// left undrawn.
void field_item_block_clear_holes(uint16_t* items) {
    if (items == nullptr) return;
    for (int i = 0; i < 256; i++)
        if (field_item_is_hole(items[i])) items[i] = 0;
}

void field_item_block_clear_honeycombs(uint16_t* items) {
    if (items == nullptr) return;
    for (int i = 0; i < 256; i++)
        if (items[i] == 98) items[i] = 0;
}

// A slot without items gets a budget of 0 in its 256 units, so no values of an earlier block
// remain.
void field_item_fill_budgets(field_item_data* d, int32_t slot) {
    const uint16_t* items = d->near.views[slot].items;
    for (int i = 0; i < 256; i++)
        d->shake_budget[slot][i] = items != nullptr ? field_item_shake_budget_of(items[i]) : 0;
}

// Goes over the whole field rather than the near blocks. Only codes 1 to 4095 have their class
// record looked up.
void field_item_set_unit_heights(void) {
    const int32_t columns = field_block_columns(), rows = field_block_rows();
    for (int32_t row = 0; row < rows; row++)
        for (int32_t column = 0; column < columns; column++) {
            const uint16_t* items = field_block_items(column, row);
            if (items == nullptr) continue;
            for (int32_t i = 0; i < 256; i++) {
                const uint16_t code = items[i];
                if (code < 1 || code > 4095) continue;
                const uint8_t* record = item_class_record(item_stage_class(code));
                // Blocks are 640 wide. Unit 35 in block column 2 is column 3 and row 2 of its
                // block, so x is 1280 plus centre 3, and z is the block row's offset plus centre
                // 2.
                Vec3f position = {640.0f * static_cast<float>(column) + field_item_unit_centres[i & 15], 0.0f,
                                  640.0f * static_cast<float>(row) + field_item_unit_centres[i >> 4]};
                // If one of the first four bytes is set, the heights are passed as a list starting
                // at byte 4. Otherwise bytes 5 and 4 are single values for raising the unit.
                if (record[0] != 0 || record[1] != 0 || record[2] != 0 || record[3] != 0)
                    m_collision_bg_set_unit_heights(&position, record + 4, __FILE__, __LINE__);
                else
                    m_collision_bg_raise_unit(&position, record[5], record[4]);
            }
        }
}

void field_item_layer_ct(Actor* actor, PlayState* play) {
    auto* layer = reinterpret_cast<field_item_layer*>(actor);
    field_item_data* d = &layer->data;
    d->variant = field_item_variant_of(actor->profile_id);
    d->self = layer;
    d->play = play;
    field_item_service_install(layer);
    const Actor* player = play != nullptr ? player_lib_get_actor(play) : nullptr;
    fill_near_set(d, player);
    // This mark makes the first move request a rebuild, which is when the draw lists come into
    // being.
    if (player != nullptr) field_set_near_blocks_changed();
    const int32_t event = event_npc_active_event();
    // While an active event is found in the event table, holes already in the near blocks are
    // kept; otherwise they are cleared below.
    const bool placing = event != -1 && event_npc_table_index(event) != -1;
    for (int32_t s = 0; s < 4; s++) {
        if (d->near.views[s].column < 0) continue;
        field_item_fill_budgets(d, s);
        if (!placing) field_item_block_clear_holes(d->near.views[s].items);
    }
    if (d->variant->refill_blocks) {
        fill_near_set(d, player);
        for (int32_t s = 0; s < 4; s++)
            if (d->near.views[s].column >= 0) field_item_fill_budgets(d, s);
        // Filling the set clears the field's moved mark: the mark of the first fill stays.
        if (player != nullptr) field_set_near_blocks_changed();
    }
    d->draw_kinds = d->variant->kinds;
    d->bank = d->variant->bank;
    if (field_current != nullptr) {
        // Negative numbers select the hole palettes: -1 becomes index 0 and -2 index 1. The later
        // slots are therefore shifted, slot 6 taking the field's palette 5.
        const int palette_of_slot[kFieldItemPalettes] = {0, 1, 2, 3, -1, -2, 5, 6, 7};
        for (int i = 0; i < kFieldItemPalettes; i++) {
            const int p = palette_of_slot[i];
            d->palettes[i] = p >= 0 ? field_current->palettes[p] : field_item_hole_palettes[-1 - p];
        }
    }
    for (int32_t r = 0; r < 4; r++) {
        d->draw_of_slot[r] = r;
        d->blocks[r].heads = layer->heads[r];
        d->blocks[r].kind_count = d->variant->kind_count;
        // With 0xFF as its position a record fails the check for a kept block in
        // field_item_refresh_blocks, so the first refresh assigns it afresh and builds its list.
        d->blocks[r].column = d->blocks[r].row = 0xFF; // no block yet
        for (int32_t e = 0; e < kFieldItemEntries; e++) {
            field_item_light* light = &layer->lights[r][e];
            // Entry e belongs to unit e - 1, and the colour is column plus row modulo 3, so units
            // side by side differ. Entry 36 is unit 35, column 3 and row 2, which gives 5 % 3 = 2.
            light->base_colour = static_cast<int16_t>((((e - 1) & 15) + (((e - 1) >> 4) & 15)) % 3);
            light->current_colour = 0;
            // Outside the festive variant the pointer stays null, which the lit part's drawing
            // takes as colour 0.
            d->blocks[r].entries[e].light = d->variant->festive ? light : nullptr;
        }
    }
    d->unit_centres = field_item_unit_centres;
    field_item_set_unit_heights();
    d->pool_a = d->flights_a;
    d->pool_a_count = kFieldItemPoolA;
    d->pool_b = d->flights_b;
    d->pool_b_count = kFieldItemPoolB;
}

void field_item_layer_dt(Actor* actor, PlayState* play) {
    auto* layer = reinterpret_cast<field_item_layer*>(actor);
    // The animations are finished while the layer's service is still installed.
    field_item_anim_finish(&layer->data, play);
    field_item_service_remove(layer);
}

void field_item_follow_blocks(field_item_data* d, PlayState* play) {
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return;
    field_bind_views(&d->near, &player->world.pos, "bg_item");
    // Budgets move with their blocks; new blocks get fresh ones and lose holes and honeycombs.
    uint8_t scratch[4][256];
    // Blocks can trade slots, so the old budgets are copied first. If slots 0 and 1 swapped,
    // copying directly would overwrite the second block's budgets before they were read.
    std::memcpy(scratch, d->shake_budget, sizeof scratch);
    for (int32_t s = 0; s < 4; s++) {
        if (d->near.views[s].column < 0) continue;
        // The remap gives the slot this block had before the move, or a negative number for a
        // block that has just come near.
        const int32_t previous = field_view_remap(s);
        if (previous >= 0) {
            std::memcpy(d->shake_budget[s], scratch[previous], 256);
        } else {
            field_item_fill_budgets(d, s);
            field_item_block_clear_holes(d->near.views[s].items);
            field_item_block_clear_honeycombs(d->near.views[s].items);
        }
    }
}

// Bit 2 means that the near set may have moved, bit 1 that items changed; both can be set. The
// hole effect is suspended before the lists change and scanned for again afterwards.
void field_item_refresh_blocks(field_item_data* d, int32_t request) {
    for (field_item_block_draw& b : d->blocks) b.active = 0;
    if (request & 3) field_item_hole_effect_suspend(d);
    if (request & 2) {
        bool used[4] = {};
        int32_t record[4] = {-1, -1, -1, -1};
        bool fresh[4] = {};
        for (int32_t s = 0; s < 4; s++) {
            if (d->near.views[s].column < 0) continue;
            const int32_t p = field_view_remap(s);
            if (p < 0 || p >= 4) continue;
            // Example: slots 0 and 1 held columns 3 and 4 in records 0 and 1, and now hold 4 and
            // 5. Slot 0 remaps to 1 and keeps record 1 with its list; slot 1 is new and takes the
            // free record 0.
            const int32_t r = d->draw_of_slot[p];
            // A kept record must hold this block (at construction none holds one yet).
            if (d->blocks[r].column != static_cast<uint8_t>(d->near.views[s].column) ||
                d->blocks[r].row != static_cast<uint8_t>(d->near.views[s].row))
                continue;
            record[s] = r;
            used[r] = true;
        }
        for (int32_t s = 0; s < 4; s++) {
            if (d->near.views[s].column < 0 || record[s] >= 0) continue;
            // Runs only after the kept blocks have claimed their records, so a new block cannot
            // take a list that is still wanted. With four slots and four records a free one is
            // always found.
            for (int32_t r = 0; r < 4; r++)
                if (!used[r]) {
                    record[s] = r;
                    used[r] = true;
                    fresh[s] = true;
                    d->blocks[r].column = static_cast<uint8_t>(d->near.views[s].column);
                    d->blocks[r].row = static_cast<uint8_t>(d->near.views[s].row);
                    break;
                }
        }
        const uint8_t changed = field_changed_slot_bits();
        for (int32_t s = 0; s < 4; s++) {
            if (record[s] < 0) continue;
            // Written back only now, because the first pass still reads the links by their old
            // slots.
            d->draw_of_slot[s] = record[s];
            d->blocks[record[s]].active = 1;
        }
        // A kept record is built again only if the field marks its slot as changed; otherwise its
        // list is reused as it stands.
        for (int32_t s = 0; s < 4; s++)
            if (record[s] >= 0 && (fresh[s] || (changed & (1u << s)) != 0))
                field_item_build_block_draw(d, record[s], s);
    }
    if (request & 1) {
        for (int32_t s = 0; s < 4; s++) {
            if (d->near.views[s].column < 0) continue;
            // Follows the bit 2 work, so the links already match the moved set. Building also sets
            // the record active again after the reset at the top.
            field_item_build_block_draw(d, d->draw_of_slot[s], s);
        }
    }
    if (request & 3) field_item_hole_effect_scan(d);
}

void field_item_build_block_draw(field_item_data* d, int32_t record, int32_t slot) {
    field_item_block_draw* b = &d->blocks[record];
    const field_block_view& view = d->near.views[slot];
    // One more than the kinds drawn, which is the number of heads copied at the end. For the
    // festive 124 that is 125, the full size of the array.
    const int32_t kinds = d->variant->kind_count + 1;
    uint16_t heads[kFieldItemKinds] = {};
    for (field_item_draw_entry& e : b->entries) e.next = kFieldItemChainEnd;
    const field_block* block = field_block_at(view.column, view.row);
    const uint16_t* flags = field_unit_flag_bits(view.column, view.row);
    const float base = field_block_base_height(view.column, view.row);
    const int16_t buried_kind = 13;
    for (int32_t i = 0; i < 256 && view.items != nullptr && block != nullptr; i++) {
        // Entries start at 1, so that 0 is free to mean an empty chain or its end.
        const int32_t column = i & 15, row = i >> 4, e = 1 + i;
        const uint16_t code = view.items[i];
        if (!field_item_code_drawable(code)) continue;
        const uint32_t word = block->attrs[i];
        field_item_code_record rec = field_item_code_record_of(code, word, d->variant);
        // The flags hold one word per row and one bit per column. A buried item is drawn as kind
        // 13 or 14 at the unit's centre, with the ground's shape as its variant, and a negative
        // shape draws nothing. The default kind keeps its own look.
        const bool buried = flags != nullptr && (flags[row] & (1u << column)) != 0;
        if (buried && rec.kind != d->variant->default_kind) {
            const int32_t shape = m_collision_bg_unit_shape(&word);
            if (shape < 0) continue;
            rec = {static_cast<uint8_t>(shape),
                   static_cast<int16_t>(m_collision_bg_attr_group_b(word) ? buried_kind + 1 : buried_kind),
                   field_item_unit_centres, field_item_unit_centres};
        }
        if (rec.kind < 0 || rec.kind >= d->variant->none_kind || rec.kind >= kinds) continue;
        // Flat ground counts in steps of 10, and the item lies 1 above it: a base of 40 with a
        // flat height of 3 gives 71.
        Vec3f p = {view.x + rec.x_offsets[column], base + 1.0f + 10.0f * static_cast<float>(block->flat[i]),
                   view.z + rec.z_offsets[row]};
        if (d->draw_kinds[rec.kind].flags & 2) {
            p.x += field_item_jitter_x[field_item_jitter_index(column, row)];
            p.z += field_item_jitter_z[field_item_jitter_index(column, row)];
        }
        // Comes after the jitter, since the height is taken at the final x and z.
        if (code == 0x2530) p.y = m_collision_bg_ground_height_corner(&p, 0.0f);
        field_item_draw_entry& entry = b->entries[e];
        // Each new entry becomes the head and stores the distance back to the former one: entry 5
        // stores 0 - 5, and entry 20 after it stores 5 - 20. Chains therefore run from higher
        // units to lower ones.
        entry.next = static_cast<int16_t>(heads[rec.kind] - e);
        heads[rec.kind] = static_cast<uint16_t>(e);
        // The position lies in the last row, from which field_item_cull reads it back.
        entry.matrix = {{{0.01f, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, 0.01f, 0}, {p.x, p.y, p.z, 1.0f}}};
        entry.variant = rec.variant;
        entry.culled = 0;
    }
    std::memcpy(b->heads, heads, sizeof(uint16_t) * static_cast<size_t>(kinds));
    b->active = 1;
}

void field_item_cull(field_item_data* d, PlayState* play) {
    const bool settled = (d->frame_flags & 1) != 0;
    for (field_item_block_draw& b : d->blocks) {
        if (!b.active) continue;
        for (int32_t k = 0; k < b.kind_count; k++) {
            for (int32_t e = b.heads[k]; e > 0 && e < kFieldItemEntries; e += b.entries[e].next) {
                field_item_draw_entry& entry = b.entries[e];
                const Vec3f p = {entry.matrix.m[3][0], entry.matrix.m[3][1], entry.matrix.m[3][2]};
                Vec3f projected;
                float w = 1.0f;
                mtx_transform_point_w(&play->view_projection[0], &p, &projected, &w);
                // Culling only sets a mark and leaves the chain whole, so an item can reappear in
                // the next frame without a rebuild.
                bool shown = m_actor_in_wide_view(&d->self->actor, &projected, w) != 0;
                // Hiding items near the camera's focus needs a settled camera, a kind that the
                // variant's table permits and a position within the range.
                if (shown && settled && d->focus_cull_kind(d, k) && camera_height_in_focus_range(p.x, p.z, 65.0f))
                    shown = false;
                entry.culled = shown ? 0 : 1;
                if (entry.next == kFieldItemChainEnd) break;
            }
        }
    }
}

void field_item_layer_move(Actor* actor, PlayState* play) {
    auto* layer = reinterpret_cast<field_item_layer*>(actor);
    field_item_data* d = &layer->data;
    d->play = play;
    d->unit_centres = field_item_unit_centres;
    d->frame_flags = camera_mode_settled() ? 1 : 0;
    // Set before field_item_cull calls through it; the constructor does not fill this pointer.
    d->focus_cull_kind = &focus_cull_kind;
    const int32_t steps = graph_frame_steps(&play->state, &field_item_step_fraction);
    // Steps before the change marks are read, so a change marked by an animation can reach the
    // lists in the same frame.
    field_item_anim_step(d, play, steps);
    int32_t request = (field_near_blocks_changed() || field_place_state_is(3)) ? 2 : 0;
    if (field_items_changed()) request += 1;
    if (request != 0) {
        field_item_follow_blocks(d, play);
        field_item_refresh_blocks(d, request);
    }
    // Follows any rebuild, because freshly built entries start as not culled.
    field_item_cull(d, play);
    if (d->variant->festive) {
        // The frame count is rounded down to a multiple of 32, so colours hold for 32 frames. A
        // base colour of 0 shows 0, then 32 % 3 = 2, then 64 % 3 = 1, and is back at 0 from frame
        // 96.
        const auto t = static_cast<int32_t>(play->state.graph->total_frames) & ~31;
        for (auto& area : layer->lights)
            for (field_item_light& light : area)
                light.current_colour = static_cast<int16_t>((light.base_colour + t) % 3);
    }
}
