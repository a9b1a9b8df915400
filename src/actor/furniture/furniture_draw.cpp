// Furniture drawing: every live slot row by row from the back of the room (z 15 first), furniture
// 1052 after all others, the items a moving table carries, and the held-item model the player
// asked for.
#include "actor/furniture/ac_room_item.h"
#include "actor/furniture/furniture_manager.h"
#include "assets/data_file.h"
#include "effect/ef_flying_assets.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_light.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/matrix.h"

namespace {

constexpr uint32_t kModeWord = 0xCE000000u;
constexpr uint32_t kSecondModeOn = 0xD5020001u, kSecondModeOff = 0xD5020000u;
constexpr uint16_t kLastDrawn = 1052;

// Opaque and translucent commands go to separate lists, so a setting that must hold for a whole
// piece has to be written into each of them.
void both(GraphContext* graph, uint32_t w0, uint32_t w1 = 0, const void* ptr = nullptr) {
    gfx_list_append(graph_list(graph, kListOpaque), w0, w1, ptr);
    gfx_list_append(graph_list(graph, kListTranslucent), w0, w1, ptr);
}
// The value fills the low byte of the mode word, so 144 becomes 0xCE000090. It stays in force in
// both lists until the next call.
void mode(GraphContext* graph, uint8_t value) { both(graph, kModeWord | value); }

// One command carries the texture, both as a 32-bit address word and as the plain pointer. The
// others are the same whatever the texture, so a record's texture has to fit this one fixed
// layout.
void load_texture(TwoEndArena* list, const void* texture) {
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    gfx_list_append(list, 0xFD900000u, gfx_addr32(texture), texture);
    gfx_list_append(list, 0xF5900000u, 0x0705C170u, nullptr);
    gfx_list_append(list, 0xE6000000u, 0, nullptr);
    gfx_list_append(list, 0xF3000000u, 0x077FF000u, nullptr);
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    gfx_list_append(list, 0xF5881000u, 0x0005C170u, nullptr);
    gfx_list_append(list, kGfxTileSize, 0x000FC0FCu, nullptr);
}
void load_palette(TwoEndArena* list, const void* palette) {
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    gfx_list_append(list, 0xFD100000u, gfx_addr32(palette), palette);
    gfx_list_append(list, kGfxTileSync, 0, nullptr);
    gfx_list_append(list, 0xF50001F0u, 0x07000000u, nullptr);
    gfx_list_append(list, 0xE6000000u, 0, nullptr);
    gfx_list_append(list, 0xF0000000u, 0x0703C000u, nullptr);
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
}

// The current matrix into a list, as a load from the frame's buffer; false when none is left.
bool matrix_into(GraphContext* graph, GraphList which) {
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    // Callers that test the result skip their display lists on false; otherwise those would be
    // drawn with whatever matrix the list loaded last.
    if (m == nullptr) return false;
    gfx_list_append(graph_list(graph, which), kGfxLoadModelMatrix, gfx_addr32(m), m);
    return true;
}

// Finds the carry entry that names this piece. Pieces on layer 0 are ruled out at once, as is
// everything while carry_slot is -1, so a null result means the piece is drawn at its own
// position.
const FurnitureCarried* carried_record(const FurnitureManager* m, const FurnitureSlot* s) {
    if (s->layer == 0 || m->carry_slot == -1) return nullptr;
    for (const FurnitureCarried& c : m->carried)
        if (c.active && c.slot == s->index) return &c;
    return nullptr;
}

// Builds the current matrix from the outside in: position, turn, model offset, then scale. The
// first translate passes 0 and starts afresh, and the later calls compose onto it. A carried piece
// is placed relative to its table instead, so it follows the table without its own position being
// read.
void model_matrix(FurnitureManager* m, PlayState* play, const FurnitureSlot* s, const FurnitureRecord* r) {
    const FurnitureCarried* c = carried_record(m, s);
    const FurnitureSlot* table =
        c != nullptr && m->carry_slot < furniture_slot_count ? &furniture_slots[m->carry_slot] : nullptr;
    const float sink = s->furniture == 154 ? 4.0f : 0.0f;
    if (table != nullptr) {
        mtxstk_translate(table->position.x, table->position.y, table->position.z, 0);
        // Only the table's turn since carry_angle was recorded counts. With carry_angle 0x4000 and
        // the table now at 0x5000, carried pieces swing by 0x1000; the cast wraps the difference
        // into the 16-bit circle.
        mtxstk_rotate_y(static_cast<int16_t>(table->angle - m->carry_angle), kMtxCompose);
        mtxstk_translate(table->model_offset.x, table->model_offset.y, table->model_offset.z, kMtxCompose);
        mtxstk_translate(c->offset.x, c->offset.y - sink, c->offset.z, kMtxCompose);
        mtxstk_rotate_y(s->angle, kMtxCompose);
        mtxstk_translate(s->model_offset.x, s->model_offset.y, s->model_offset.z, kMtxCompose);
    } else {
        float ox = s->model_offset.x;
        // Added to the offset that is applied after the turn, so the 2.5 shift runs along the
        // piece's own x axis, whichever way it faces.
        if (m->scene == 37 && (r->flags & kFurnitureSceneOffset) && r->size_kind <= 3) ox += 2.5f;
        mtxstk_translate(s->position.x, s->position.y - sink, s->position.z, 0);
        mtxstk_rotate_y(s->angle, kMtxCompose);
        mtxstk_translate(ox, s->model_offset.y, s->model_offset.z, kMtxCompose);
    }
    // State 13 is the settling wobble. These footprints have a second unit 40 along their own x,
    // so the middle is at x 20, and scaling about it keeps the piece centred: at scale 0.5, x 0
    // moves to 10 and x 40 to 30.
    const bool pivot = s->state == 13 && s->footprint <= 3;
    if (pivot) mtxstk_translate(20.0f, 0.0f, 0.0f, kMtxCompose);
    mtxstk_scale(s->scale_xyz[0], s->scale_xyz[1], s->scale_xyz[2], kMtxCompose);
    if (pivot) mtxstk_translate(-20.0f, 0.0f, 0.0f, kMtxCompose);
    mtxstk_scale(r->model_scale, r->model_scale, r->model_scale, kMtxCompose);
    (void)play;
}

// Handles the entries that hold an item code; carried furniture is drawn on its own turn in walk.
// The world position is passed as stored, while the angle gets the table's turn since carry_angle
// added here.
void draw_carried_items(FurnitureManager* m, PlayState* play, const FurnitureSlot* s) {
    room_item_service_table* items = service_table_pointers().room_item_service;
    for (const FurnitureCarried& c : m->carried) {
        if (!c.active || c.item == 0 || items == nullptr || items->draw_model == nullptr) continue;
        items->draw_model(play, c.item, &c.world, 0.01f, static_cast<int16_t>(c.angle + s->angle - m->carry_angle), 1);
    }
}

void draw_slot(FurnitureManager* m, PlayState* play, FurnitureSlot* s) {
    const FurnitureRecord* r = furniture_record(s->furniture);
    if (r == nullptr) return;
    GraphContext* graph = play->state.graph;
    gfx_setup_translucent(graph);
    gfx_setup_opaque(graph);
    const Vec3f centre = furniture_slot_centre(s);
    // A null result leaves out the lighting of this piece, but the piece is still drawn.
    if (LightsRecord* lights = light_emit_ambient(play->lights.ambient, graph)) {
        light_collect(lights, play->lights.list, &centre);
        light_emit(lights, graph);
    }
    // A skeleton counts for both lists, because its matrix is loaded into both further down and
    // its parts then need the texture and palette there too.
    const bool opaque = r->dl_opaque_a != nullptr || r->dl_opaque_b != nullptr || r->skeleton != nullptr;
    const bool xlu = r->dl_xlu_a != nullptr || r->dl_xlu_b != nullptr || r->skeleton != nullptr;
    TwoEndArena* opaque_list = graph_list(graph, kListOpaque);
    TwoEndArena* xlu_list = graph_list(graph, kListTranslucent);
    if (r->texture != nullptr) {
        if (opaque) load_texture(opaque_list, r->texture);
        if (xlu) load_texture(xlu_list, r->texture);
    }
    if (r->palette != nullptr) {
        if (opaque) load_palette(opaque_list, r->palette);
        if (xlu) load_palette(xlu_list, r->palette);
    }
    if (r->light_kind == 1) m_actor_lights_opaque(&s->position, play);
    if (r->light_kind == 2) m_actor_lights_translucent(&s->position, play);
    // This has to come before the matrix_into calls below, since each of them copies the matrix
    // that is current at that moment.
    model_matrix(m, play, s, r);
    // The range test protects the frame table index. Segment 8 is set ahead of the calls below, so
    // display lists that address their data through it get the present frame.
    if (r->anim != nullptr && r->anim->frames != nullptr && s->anim_frame >= 0 &&
        s->anim_frame < r->anim->frame_count) {
        const void* frame = r->anim->frames[s->anim_frame];
        const GfxCommand segment = gfx_segment(8, frame, data_file_bytes_at(frame), GfxShows::data);
        gfx_list_append(graph_list(graph, kListOpaque), segment);
        gfx_list_append(graph_list(graph, kListTranslucent), segment);
    }
    if ((r->dl_opaque_a != nullptr || r->dl_opaque_b != nullptr) && matrix_into(graph, kListOpaque)) {
        if (r->dl_opaque_a != nullptr)
            gfx_list_append(opaque_list, kGfxCallList, gfx_addr32(r->dl_opaque_a), r->dl_opaque_a);
        if (r->dl_opaque_b != nullptr)
            gfx_list_append(opaque_list, kGfxCallList, gfx_addr32(r->dl_opaque_b), r->dl_opaque_b);
    }
    if ((r->dl_xlu_a != nullptr || r->dl_xlu_b != nullptr) && matrix_into(graph, kListTranslucent)) {
        if (r->dl_xlu_a != nullptr) gfx_list_append(xlu_list, kGfxCallList, gfx_addr32(r->dl_xlu_a), r->dl_xlu_a);
        if (r->dl_xlu_b != nullptr) gfx_list_append(xlu_list, kGfxCallList, gfx_addr32(r->dl_xlu_b), r->dl_xlu_b);
    }
    if (r->skeleton != nullptr && s->keyframe.skeleton != nullptr) {
        matrix_into(graph, kListOpaque);
        matrix_into(graph, kListTranslucent);
        // Even and odd frames use different matrix sets, so building this frame's joints leaves
        // the previous frame's set untouched.
        keyframe_draw_skeleton(play, &s->keyframe, s->joint_matrices[play->frame_counter & 1], nullptr, nullptr, s);
    }
    if (r->procs != nullptr && r->procs->draw != nullptr) {
        matrix_into(graph, kListOpaque);
        matrix_into(graph, kListTranslucent);
        const int32_t number = s->furniture;
        // A kind without a bank has 255 in the table, and its draw procedure then receives a null
        // bank.
        const uint8_t bank = number < kFurnitureNumbers ? furniture_kind_bank[number] : 255;
        r->procs->draw(s, m, play, bank != 255 ? furniture_banks[bank] : nullptr);
    }
    // When this slot is the moving table, its items follow right after it, under mode 144 instead
    // of the table's own.
    if (m->carry_slot == s->index) {
        mode(graph, 144);
        draw_carried_items(m, play, s);
    }
}

// Runs once for the ordinary pieces and once more with last_only for furniture 1052. Each piece
// sets its own mode before it is drawn, and the closing 144 keeps the last piece's mode from
// reaching later drawing.
void walk(FurnitureManager* m, PlayState* play, bool last_only) {
    GraphContext* graph = play->state.graph;
    mode(graph, 127);
    for (int32_t row = 15; row >= 0; row--)
        for (int32_t i = 0; i < furniture_slot_count; i++) {
            if (!furniture_slot_live[i]) continue;
            FurnitureSlot* s = &furniture_slots[i];
            // A row is 40 units deep, so z 140 falls in row 3. A piece whose row is outside 0 to
            // 15 is not drawn.
            if (static_cast<int32_t>(s->position.z / 40.0f) != row) continue;
            if ((s->furniture == kLastDrawn) != last_only) continue;
            mode(graph, furniture_draw_param(s->furniture));
            const bool exception = furniture_is_draw_exception(s->furniture);
            // Switched on and off around the single piece. The second call sits outside draw_slot,
            // so it is reached even when that returns early for lack of a record.
            if (exception) both(graph, kSecondModeOn);
            draw_slot(m, play, s);
            if (exception) both(graph, kSecondModeOff);
        }
    mode(graph, 144);
}

void held_item_model(FurnitureManager* m, PlayState* play) {
    if (!m->model_request) return;
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    mtxstk_translate(m->model_position.x, m->model_position.y, m->model_position.z, 0);
    mtxstk_scale(m->model_scale, m->model_scale, m->model_scale, kMtxCompose);
    if (matrix_into(graph, kListOpaque)) {
        TwoEndArena* list = graph_list(graph, kListOpaque);
        const GfxCommand* a = furniture_variant_dl_a(m->target_variant);
        const GfxCommand* b = furniture_variant_dl_b(m->target_variant);
        if (a != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(a), a);
        if (b != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(b), b);
    }
    // Cleared even if no matrix was available, so a request lasts for one draw and has to be made
    // again for the next frame.
    m->model_request = 0;
}

} // namespace

void furniture_draw(FurnitureManager* m, PlayState* play) {
    if (m == nullptr || play == nullptr) return;
    // Without a slot array there is nothing to walk, but a requested held-item model is still
    // drawn.
    if (furniture_slots != nullptr) {
        walk(m, play, false);
        walk(m, play, true);
    }
    held_item_model(m, play);
}
