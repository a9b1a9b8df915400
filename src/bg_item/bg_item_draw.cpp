// Drawing of the field item layer: palettes, the per-kind chains of every active block record with
// one material call per kind and block, the inline shadow list, and single item models.
#include "bg_item/bg_item_anim.h"
#include "bg_item/bg_item_common.h"

#include <cstring>

#include "assets/data_file.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

// Turns the per-block draw lists into graphics commands and draws single item models for callers
// outside those lists. The layer's draw routine sets up three display lists, loads the palettes
// and goes through the active block records kind by kind. A part's procedure then follows the
// chain of that kind and writes a matrix and a geometry call for the entries not marked as culled.
// The procedures write through a cursor owned by the caller, so the list's head moves only once a
// block is finished. Chains and culled marks have to be up to date before drawing starts.
constexpr uint32_t kMatrixCommand = 0xDA380003u;
constexpr uint32_t kModeOn = 0xD5020001u;
constexpr uint32_t kModeOff = 0xD5020000u;

// The limit is inclusive, so commands that end exactly on it still fit. list_limit places it one
// command short of the tail, which leaves a slot over even then.
bool room(GfxCommand* cursor, GfxCommand* limit, int32_t n) { return cursor + n <= limit; }

// The entry's matrix in fixed point from the frame's matrix blocks; null when none is left.
Q64Mtx* fixed_of(GraphContext* graph, const Matrix4f* m) {
    // Push and pop leave the caller's matrix stack as it was; only the fixed-point copy outlives
    // the call.
    mtxstk_push();
    mtxstk_load(m);
    Q64Mtx* fixed = mtxstk_alloc_fixed(graph);
    mtxstk_pop();
    return fixed;
}

// A model's list by index (a part's geometry plus an item's variant): none past the model's record
// of lists.
const GfxCommand* segment(const field_item_model* model, int32_t index) {
    // A missing table, a negative index or one past the table's record gives null, which call()
    // skips, so such an index costs one list call and the rest of the model is still drawn.
    if (model->segments == nullptr || index < 0) return nullptr;
    const uint64_t at = static_cast<uint64_t>(index) * sizeof(model->segments[0]);
    if (!data_file_read_fits(model->segments, at, sizeof(model->segments[0]), "field item model's list"))
        return nullptr;
    return model->segments[index];
}

void call(GfxCommand** cursor, const GfxCommand* list) {
    if (list != nullptr) gfx_put(cursor, kGfxCallList, gfx_addr32(list), list);
}

GfxCommand* list_limit(TwoEndArena* list) { return reinterpret_cast<GfxCommand*>(list->tail) - 1; }

// An item set-up list written at the head of a display list (n commands), when there is room.
void item_setup(TwoEndArena* list, GfxCommand* (*write)(GfxCommand*), int32_t n) {
    // Without room for n commands the set-up is dropped whole and the head stays where it is. n
    // must match what the writer puts, because the head is taken from the writer's return value.
    GfxCommand* cursor = gfx_list_cursor(list);
    if (room(cursor, list_limit(list), n)) list->head = reinterpret_cast<uint8_t*>(write(cursor));
}

} // namespace

// The copy is taken from the tail of the opaque arena, so a limit read earlier from that list is
// out of date after a call. Null is also returned for a model without shadow vertices; callers
// then use the model's own.
GfxVertex* field_item_skew_vertices(GraphContext* graph, const field_item_model* model, float skew) {
    const int32_t n = model->shadow_vertex_count;
    if (n <= 0 || model->shadow_vertices == nullptr) return nullptr;
    TwoEndArena* arena = graph_list(graph, kListOpaque);
    const uint32_t bytes = static_cast<uint32_t>(n) * sizeof(GfxVertex);
    if (two_end_arena_free_bytes16(arena) < static_cast<int32_t>(bytes)) return nullptr;
    auto* copy = static_cast<GfxVertex*>(two_end_arena_alloc_tail(arena, bytes));
    std::memcpy(copy, model->shadow_vertices, bytes);
    // The product is cut to a whole number toward zero: a skew of 0.5 on a model skew of 25 gives
    // 12.5, so vertices flagged 1 move by 12 in x and the others stay in place.
    const auto shift = static_cast<int16_t>(skew * model->shadow_skew);
    for (int32_t i = 0; i < n; i++)
        if (model->shadow_flags != nullptr && model->shadow_flags[i] == 1)
            copy[i].x = static_cast<int16_t>(copy[i].x + shift);
    return copy;
}

namespace {

// For each drawn (not culled) entry of the context's chain: its matrix command, then `put`; the
// walk stops when the frame has no matrix block or the list no room for `commands` commands.
template <typename Put>
void each_drawn_entry(FieldItemPartContext* c, int32_t commands, Put&& put) {
    const field_item_block_draw* b = c->block;
    // Links are relative. If units 4 and 19 share a kind, entry 20 is the head with next -15,
    // entry 5 follows with next -5, and the sum 0 ends the walk. A head of 0 is an empty chain.
    for (int32_t e = b->heads[c->kind]; e > 0 && e < kFieldItemEntries; e += b->entries[e].next) {
        const field_item_draw_entry& entry = b->entries[e];
        if (entry.culled) continue;
        Q64Mtx* m = fixed_of(c->graph, &entry.matrix);
        // The count includes the matrix command, so put may write at most one command fewer than
        // `commands`. Checking before the matrix is written keeps an entry from being half drawn.
        if (m == nullptr || !room(*c->cursor, c->limit, commands)) return;
        gfx_put(c->cursor, kMatrixCommand, gfx_addr32(m), m);
        put(entry);
    }
}

} // namespace

void field_item_part_draw(const field_item_model_part* part, const field_item_model* model, FieldItemPartContext* c) {
    if (!room(*c->cursor, c->limit, 1)) return;
    call(c->cursor, segment(model, part->material));
    // Two commands per entry, matrix and geometry. The variant is added to the part's list index:
    // geometry 4 with variant 2 calls list 6.
    each_drawn_entry(c, 2, [&](const field_item_draw_entry& entry) {
        call(c->cursor, segment(model, part->geometry + entry.variant));
    });
}

void field_item_shadow_part_draw(const field_item_model_part* part, const field_item_model* model,
                                 FieldItemPartContext* c) {
    const uint32_t n = static_cast<uint32_t>(model->shadow_vertex_count);
    // Packs the vertex count twice, as a count and as the end index times two. With 8 vertices the
    // word is 0x01008010.
    const uint32_t vertex_word = (((n & 0xFF) + 4096) << 12) | ((n & 0x7F) << 1);
    // The vertices are loaded again for each entry because they are transformed at load time by
    // the matrix then in force. The material and the shadow colour are not written here; the
    // caller puts them before running the part.
    each_drawn_entry(c, 3, [&](const field_item_draw_entry& entry) {
        gfx_put(c->cursor, vertex_word, gfx_addr32(c->skewed), c->skewed);
        call(c->cursor, segment(model, part->geometry + entry.variant));
    });
}

void field_item_light_part_draw(const field_item_model_part* part, const field_item_model* model,
                                FieldItemPartContext* c) {
    static const uint32_t kColours[3] = {0xFFFF64FFu, 0x64FFFFFFu, 0xFF64FFFFu};
    if (!room(*c->cursor, c->limit, 1)) return;
    call(c->cursor, segment(model, part->material));
    each_drawn_entry(c, 3, [&](const field_item_draw_entry& entry) {
        // An entry without a light record, or with a colour outside 0 to 2, gets the first colour.
        // Unlike the body parts, the geometry index below takes no variant.
        const int32_t colour = entry.light != nullptr ? entry.light->current_colour : 0;
        gfx_put(c->cursor, kGfxPrimColour | 0x80u, kColours[colour >= 0 && colour < 3 ? colour : 0]);
        call(c->cursor, segment(model, part->geometry));
    });
    if (!room(*c->cursor, c->limit, 4)) return;
    // The last entry's colour would otherwise carry over into the parts drawn next, so the
    // primitive colour goes back to white after the chain.
    gfx_put(c->cursor, kGfxPipeSync, 0);
    gfx_put(c->cursor, kGfxPrimColour | 0x80u, 0xFFFFFFFFu);
    gfx_put(c->cursor, 0xD9000000u, 0x00230405u);
    gfx_put(c->cursor, 0xFC127E60u, 0xFFFFF3F8u);
}

// Indexed by a part's procedure number, so the order must stay that of FieldItemPartProcedure.
const FieldItemPartDraw field_item_part_procedures[FIELD_ITEM_PART_PROCEDURES] = {
    &field_item_part_draw, &field_item_shadow_part_draw, &field_item_light_part_draw};

void field_item_part_run(const field_item_model_part* part, const field_item_model* model, FieldItemPartContext* c) {
    if (part->procedure < FIELD_ITEM_PART_PROCEDURES) field_item_part_procedures[part->procedure](part, model, c);
}

void field_item_layer_draw(Actor* actor, PlayState* play) {
    auto* layer = reinterpret_cast<field_item_layer*>(actor);
    field_item_data* d = &layer->data;
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    TwoEndArena* shadow = graph_list(graph, kListShadow);
    // The items' own set-up lists, the opaque and translucent ones with a white primitive colour.
    item_setup(opaque, &gfx_call_list_f_prim, 3);
    item_setup(translucent, &gfx_call_list_g_prim, 3);
    item_setup(shadow, &gfx_call_list_h, 1);
    // Paired with the kModeOff loop at the end; the blocks and the animations are both drawn
    // between the two.
    for (TwoEndArena* l : {opaque, shadow, translucent}) gfx_list_append(l, kModeOn, 0, nullptr);
    const uint8_t* sc = play->env.current.shadow_colour;
    const uint8_t shadow_alpha = play->env.shadow_strength;
    const float skew = play->env.shadow_direction;
    for (int32_t i = 0; i < kFieldItemPalettes; i++) {
        // The slot number is added from bit 16 up, so slot 2 gives 0xF0824010. Both lists need the
        // palettes, since a single model goes to the translucent one when its alpha is below 255.
        const uint32_t w0 = 0xF0804010u + (static_cast<uint32_t>(i) << 16);
        gfx_list_append(opaque, w0, gfx_addr32(d->palettes[i]), d->palettes[i]);
        gfx_list_append(translucent, w0, gfx_addr32(d->palettes[i]), d->palettes[i]);
    }
    for (const field_item_block_draw& b : d->blocks) {
        if (!b.active) continue;
        // From here the block's commands go through a local cursor and the list's head is stale
        // until it is set below. Anything appended to the opaque list in between would be
        // overwritten.
        GfxCommand* cursor = gfx_list_cursor(opaque);
        GfxCommand* limit = list_limit(opaque);
        FieldItemPartContext c{&cursor, limit, graph, &b, 0, nullptr};
        for (int32_t k = 0; k < b.kind_count; k++) {
            const field_item_model* model = d->draw_kinds[k].model;
            if (b.heads[k] == 0 || model == nullptr) continue;
            c.kind = k;
            for (int32_t p = 0; p < model->part_count; p++) field_item_part_run(model->parts[p], model, &c);
        }
        // The shadows go into an inline list in the opaque buffer, called from the shadow list.
        if (room(cursor, limit, 2)) {
            // This slot is kept free until the end of the shadow commands is known. It then
            // becomes a branch past them, so the opaque list skips what only the shadow list
            // should run.
            GfxCommand* branch = cursor++;
            GfxCommand* inline_start = cursor;
            for (int32_t k = 0; k < b.kind_count; k++) {
                const field_item_model* model = d->draw_kinds[k].model;
                if (b.heads[k] == 0 || model == nullptr || model->shadow_part == nullptr) continue;
                // A full tail leaves the model's own vertices, unskewed.
                const GfxVertex* skewed = field_item_skew_vertices(graph, model, skew);
                if (skewed == nullptr) skewed = model->shadow_vertices;
                // Copying the vertices may have lowered the tail of this same arena, so the limit
                // is read again before more commands are written.
                limit = list_limit(opaque);
                if (!room(cursor, limit, 3)) continue;
                call(&cursor, segment(model, model->shadow_part->material));
                // The shadow strength goes into the low byte of the command word, while the
                // colour's own alpha stays 255.
                gfx_put(&cursor, kGfxPrimColour | shadow_alpha,
                        uint32_t{sc[0]} << 24 | uint32_t{sc[1]} << 16 | uint32_t{sc[2]} << 8 | 0xFFu);
                c.kind = k;
                c.skewed = skewed;
                // One command is held back for the end command after the loop. The check for three
                // above covers the material, the colour and that same end command.
                c.limit = limit - 1;
                field_item_part_run(model->shadow_part, model, &c);
            }
            gfx_put(&cursor, kGfxEndList, 0);
            gfx_list_branch_or_end(branch, cursor);
            gfx_list_append(shadow, kGfxCallList, gfx_addr32(inline_start), inline_start);
        }
        opaque->head = reinterpret_cast<uint8_t*>(cursor);
    }
    // Comes after the last block has stored its head, so that animations drawing into the opaque
    // list continue behind the blocks.
    field_item_anim_draw(d, play);
    for (TwoEndArena* l : {opaque, shadow, translucent}) gfx_list_append(l, kModeOff, 0, nullptr);
}

void field_item_draw_model(PlayState* play, field_item_data* d, uint16_t code, const Vec3f* position,
                           const RotAngles* angles, const Vec3f* scale, uint8_t alpha, FieldItemListProc before,
                           FieldItemListProc after, void* user) {
    if (!field_item_code_drawable(code)) return;
    // The attribute word under the position takes part in choosing the kind and variant, so the
    // same code can look different on other ground. Where no unit is found, 0 stands in.
    const uint32_t* word = field_unit_attr_at_pos(position);
    const field_item_code_record rec = field_item_code_record_of(code, word != nullptr ? *word : 0, d->variant);
    if (rec.kind < 0 || rec.kind >= d->variant->none_kind) return;
    const field_item_model* model = d->draw_kinds[rec.kind].model;
    if (model == nullptr) return;
    GraphContext* graph = play->state.graph;
    mtxstk_translate(position->x, position->y, position->z, 0);
    mtxstk_rotate_y(angles->y, kMtxCompose);
    mtxstk_rotate_x(angles->x, kMtxCompose);
    mtxstk_rotate_z(angles->z, kMtxCompose);
    mtxstk_scale(scale->x, scale->y, scale->z, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    if (m == nullptr) return;
    TwoEndArena* list = graph_list(graph, alpha == 255 ? kListOpaque : kListTranslucent);
    GfxCommand* cursor = gfx_list_cursor(list);
    const GfxCommand* limit = list_limit(list);
    if (before != nullptr) before(&cursor, user);
    // Parts go from last to first here, the reverse of the block lists, and their procedure
    // numbers are not consulted.
    for (int32_t p = model->part_count - 1; p >= 0; p--) {
        const field_item_model_part* part = model->parts[p];
        // Six is the larger case: material, three mode commands when translucent, matrix and
        // geometry. An opaque part needs five. Running out only ends the loop, so `after` still
        // gets its turn to close what `before` opened.
        if (cursor + 6 > limit) break;
        call(&cursor, segment(model, part->material));
        if (alpha == 255) {
            gfx_put(&cursor, 0xE200001Cu, 0xC8113078u);
            gfx_put(&cursor, 0xFC127E60u, 0xFFFFF3F8u);
        } else {
            gfx_put(&cursor, 0xE200001Cu, 0xC81049D8u);
            gfx_put(&cursor, 0xFC121A60u, 0xFFFFFFF8u);
            // The alpha travels in the low byte, so 128 is written as 0x00000080.
            gfx_put(&cursor, 0xFB000000u, static_cast<uint32_t>(alpha));
        }
        gfx_put(&cursor, kMatrixCommand, gfx_addr32(m), m);
        call(&cursor, segment(model, part->geometry + rec.variant));
    }
    if (after != nullptr) after(&cursor, user);
    list->head = reinterpret_cast<uint8_t*>(cursor);
}

// The alpha parameter is ignored; the strength of the shadow comes from colour[3]. The transform
// calls match those of field_item_draw_model, so equal arguments put the shadow in the model's
// pose.
void field_item_draw_model_shadow(PlayState* play, field_item_data* d, uint16_t code, const Vec3f* position,
                                  const RotAngles* angles, const Vec3f* scale, uint8_t, float skew,
                                  const uint8_t colour[4]) {
    if (!field_item_code_drawable(code)) return;
    const uint32_t* word = field_unit_attr_at_pos(position);
    const field_item_code_record rec = field_item_code_record_of(code, word != nullptr ? *word : 0, d->variant);
    if (rec.kind < 0 || rec.kind >= d->variant->none_kind) return;
    const field_item_model* model = d->draw_kinds[rec.kind].model;
    if (model == nullptr || model->shadow_part == nullptr) return;
    GraphContext* graph = play->state.graph;
    GfxVertex* skewed = field_item_skew_vertices(graph, model, skew);
    const GfxVertex* vertices = skewed != nullptr ? skewed : model->shadow_vertices;
    mtxstk_translate(position->x, position->y, position->z, 0);
    mtxstk_rotate_y(angles->y, kMtxCompose);
    mtxstk_rotate_x(angles->x, kMtxCompose);
    mtxstk_rotate_z(angles->z, kMtxCompose);
    mtxstk_scale(scale->x, scale->y, scale->z, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    if (m == nullptr) return;
    TwoEndArena* list = graph_list(graph, kListShadow);
    const uint32_t n = static_cast<uint32_t>(model->shadow_vertex_count);
    if (const GfxCommand* material = segment(model, model->shadow_part->material))
        gfx_list_append(list, kGfxCallList, gfx_addr32(material), material);
    gfx_list_append(list, kGfxPrimColour | colour[3],
                    uint32_t{colour[0]} << 24 | uint32_t{colour[1]} << 16 | uint32_t{colour[2]} << 8 | 0xFFu, nullptr);
    // The matrix has to precede the vertex load below, which transforms the vertices by it.
    gfx_list_append(list, kMatrixCommand, gfx_addr32(m), m);
    gfx_list_append(list, (((n & 0xFF) + 4096) << 12) | ((n & 0x7F) << 1), gfx_addr32(vertices), vertices);
    const GfxCommand* geometry = segment(model, model->shadow_part->geometry + rec.variant);
    if (geometry != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(geometry), geometry);
}
