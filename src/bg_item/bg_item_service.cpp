// The field item service table and its procedures.
#include "bg_item/bg_item_service.h"

#include <cmath>

#include "actor/creature/ac_insect.h"
#include "bg_item/bg_item_anim.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_goods.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/matrix.h"

// Gives other actors one shared way to have the active layer draw, grow, throw, drop and shake
// field items. Installing fills a table from the game arena and publishes it with a pointer into
// the layer's data; the procedures that need that data fetch it on each call and return early when
// no table is installed. Digging, throwing, dropping and putting start the animation first and
// change the field only once it is accepted, so a refused request leaves the unit as it was. Unit
// coordinates span the whole field, 16 to a block, and 0xFFFF is stored to reserve a unit.
field_item_service_table* field_item_service(void) { return service_table_pointers().field_item_service; }

namespace {

field_item_data* data(void) {
    // The pointer is looked up on each call because the layer that owns it can be removed in
    // between. Null is the callers' signal to return early.
    field_item_service_table* s = field_item_service();
    return s != nullptr ? s->data : nullptr;
}

// The position at a unit's centre; false outside the field.
bool unit_position(Vec3f* out, int32_t ux, int32_t uz) {
    if (!field_unit_to_pos(out, ux, uz)) return false;
    return field_snap_to_unit_center(out);
}

// Where an item of a flight may land: -1 when the unit is outside the field or holds something
// other than nothing or a hole.
int32_t landing_refused(const Vec3f* target) {
    const uint16_t* at = field_item_ptr_at_pos(target);
    // A position with no unit under it counts as a refusal, and callers turn the 1 into their own
    // -1. Passing this test also shows that the pointer is not null, which lets them dereference
    // it again later for the same x and z.
    if (at == nullptr) return 1;
    return *at == 0 || field_item_is_hole(*at) ? 0 : 1;
}

// Shaking `tree` releases `count` items of code `drop` and then stores `left` in the tree's unit.
struct ShakeRow {
    uint16_t tree, drop, left;
    uint8_t count;
};
// For example, shaking 0x80C drops three of 0x2800 and leaves 0x809. The drop 0x1088 is replaced
// by a picked item in the shake procedure, and the rows dropping 98 are the trees that also spawn
// an actor. Keep the tree codes unique: the search keeps the last match.
const ShakeRow kShakeTable[] = {
    {0x80C, 0x2800, 0x809, 3}, {0x814, 0x2804, 0x811, 3}, {0x81C, 0x2803, 0x819, 3}, {0x824, 0x2802, 0x821, 3},
    {0x82C, 0x2801, 0x829, 3}, {0x831, 0x2100, 0x804, 3}, {0x836, 0x2101, 0x804, 3}, {0x83B, 0x2102, 0x804, 3},
    {0x853, 0x2103, 0x804, 3}, {0x5F, 0x1088, 0x804, 1},  {0x5E, 98, 0x804, 1},      {0x61, 0x251C, 0x804, 1},
    {0x69, 0x2103, 0x804, 1},  {0x85B, 0x2807, 0x858, 2}, {0x78, 0x2103, 0x861, 1},  {0x79, 0x1088, 0x861, 1},
    {0x7A, 98, 0x861, 1},      {0x7F, 0x2103, 0x868, 1},  {0x80, 0x1088, 0x868, 1},  {0x81, 98, 0x868, 1},
    {0x867, 0x223B, 0x868, 1},
};

} // namespace

void field_item_service_install(field_item_layer* layer) {
    ServiceTablePointers& pointers = service_table_pointers();
    // The first layer to install keeps the table; a later one leaves it alone and, not being its
    // owner, will not free it either.
    if (pointers.field_item_service != nullptr) return;
    auto* t = static_cast<field_item_service_table*>(game_arena_alloc(sizeof(field_item_service_table)));
    // No room in the arena: the layer runs without a table.
    if (t == nullptr) return;
    // The table points into the layer rather than copying it, so it has to be removed before the
    // layer's memory goes away.
    t->data = &layer->data;
    t->draw_shadow = &field_item_draw_shadow;
    t->draw_item = &field_item_draw_item;
    t->take_shake_budget = &field_item_take_shake_budget;
    t->open_hole_at = &field_item_open_hole_at;
    t->close_hole_at = &field_item_close_hole_at;
    t->grow_item = &field_item_grow_item;
    t->cancel_grow = &field_item_cancel_grow;
    t->sink_item = &field_item_sink_item;
    // The slots without a procedure are set to null explicitly, so that a caller testing the slot
    // finds it empty whatever the arena memory held.
    t->unused_9 = nullptr;
    t->item_anchor = &field_item_item_anchor;
    t->hit_rock = &field_item_hit_rock;
    t->drop_items_from_tree = &field_item_drop_items_from_tree;
    t->start_item_throw = &field_item_start_item_throw;
    t->shake_tree = &field_item_shake_tree;
    t->drop_item_at_unit = &field_item_drop_item_at_unit;
    t->put_item_at = &field_item_put_item_at;
    t->unused_17 = nullptr;
    t->unused_18 = nullptr;
    t->owner = &layer->actor;
    t->fade_item_at = &field_item_fade_item_at;
    // Published last, so the shared pointer never leads to a half-filled table.
    pointers.field_item_service = t;
}

void field_item_service_remove(field_item_layer* layer) {
    ServiceTablePointers& pointers = service_table_pointers();
    field_item_service_table* t = pointers.field_item_service;
    // Only the layer that installed the table frees it.
    if (t == nullptr || t->owner != &layer->actor) return;
    game_arena_free(t);
    pointers.field_item_service = nullptr;
}

GfxCommand* field_item_draw_shadow(PlayState* play, const structure_shadow_record* shadow, int32_t mode) {
    GraphContext* graph = play->state.graph;
    TwoEndArena* list = graph_list(graph, kListShadow);
    const auto n = static_cast<uint32_t>(shadow->vertex_count);
    const GfxVertex* vertices = shadow->vertices;
    // The vertices are copied because the skew changes from frame to frame while the record stays
    // constant. The room is tested before allocating; when it is short the shadow is still drawn,
    // from the unskewed originals.
    auto* copy = static_cast<GfxVertex*>(
        two_end_arena_free_bytes16(graph_list(graph, kListOpaque)) >= static_cast<int32_t>(n * sizeof(GfxVertex))
            ? two_end_arena_alloc_tail(graph_list(graph, kListOpaque), n * sizeof(GfxVertex))
            : nullptr);
    if (copy != nullptr) {
        // The shift is truncated to whole vertex units: direction 0.5 with skew 25 gives 12. Only
        // vertices flagged 1 move, so the others stay where they are and the shape leans.
        const auto shift = static_cast<int16_t>(play->env.shadow_direction * shadow->skew);
        for (uint32_t i = 0; i < n; i++) {
            copy[i] = shadow->vertices[i];
            if (shadow->flags != nullptr && shadow->flags[i] == 1) copy[i].x = static_cast<int16_t>(copy[i].x + shift);
        }
        vertices = copy;
    }
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    const uint8_t* c = play->env.current.shadow_colour;
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    if (m != nullptr) gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    // Segment 8 receives whichever array was chosen above, so the same display list serves both
    // the skewed copy and the originals.
    gfx_list_append(list, gfx_segment(8, vertices, n * sizeof(GfxVertex), GfxShows::data));
    gfx_list_append(list, kGfxPrimColour | play->env.shadow_strength,
                    uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | uint32_t{c[2]} << 8 | play->env.shadow_strength,
                    nullptr);
    // Mode 1 runs the list twice with different mode words, which differ only in bit 0x10. Other
    // modes run it once with the mode already in force.
    if (mode == 1) gfx_list_append(list, 0xD9000000u, 0x00210455u, nullptr);
    gfx_list_append(list, kGfxCallList, gfx_addr32(shadow->list), shadow->list);
    if (mode == 1) {
        gfx_list_append(list, 0xD9000000u, 0x00210445u, nullptr);
        gfx_list_append(list, kGfxCallList, gfx_addr32(shadow->list), shadow->list);
    }
    gfx_list_append(list, 0xD9FFFFAFu, 0, nullptr);
    return gfx_list_cursor(list);
}

void field_item_draw_item(PlayState* play, uint16_t code, const Vec3f* position, float scale, FieldItemListProc before,
                          FieldItemListProc after, void* user) {
    field_item_data* d = data();
    if (d == nullptr) return;
    TwoEndArena* opaque = graph_list(play->state.graph, kListOpaque);
    // This command and its counterpart after the model bracket the draw on the opaque list, so the
    // changed state does not reach what is drawn next.
    gfx_list_append(opaque, 0xD5020001u, 0, nullptr);
    const RotAngles none = {0, 0, 0};
    const Vec3f s = {scale, scale, scale};
    field_item_draw_model(play, d, code, position, &none, &s, 255, before, after, user);
    gfx_list_append(opaque, 0xD5020000u, 0, nullptr);
}

// Spends one shake of the tree at a unit and returns what is left. A budget of 3 gives 2, 1, 0 and
// then stays at 0, so the last shake and a spent tree return the same value. Units outside the
// four near blocks also give 0.
int32_t field_item_take_shake_budget(PlayState*, int32_t ux, int32_t uz) {
    field_item_data* d = data();
    if (d == nullptr) return 0;
    for (int32_t s = 0; s < 4; s++) {
        const field_block_view& v = d->near.views[s];
        if (v.column < 0 || ux >> 4 != v.column || uz >> 4 != v.row) continue;
        // The high bits pick the block and the low four the unit inside it: ux 37, uz 18 is block
        // column 2, row 1, and budget index 5 + 16 * 2 = 37.
        uint8_t& budget = d->shake_budget[s][(ux & 15) + 16 * (uz & 15)];
        if (budget == 0) return 0;
        return --budget;
    }
    return 0;
}

int32_t field_item_open_hole_at(uint16_t code, const Vec3f* position, int32_t duration, int32_t delay) {
    field_item_data* d = data();
    if (d == nullptr) return 0;
    // The unit is reserved only once the pop record has taken the dig, so a refused dig keeps the
    // buried item and its mark.
    Vec3f at = *position;
    if (!field_item_pop_start(d, 1, code, position, duration, delay)) return 0;
    if (field_item_ptr_at_pos(&at) != nullptr) {
        field_set_item_at_pos(0xFFFF, &at, 0);
        field_unit_flag_clear_at_pos(&at);
    }
    return 1;
}

int32_t field_item_close_hole_at(uint16_t code, const Vec3f* position, int32_t duration) {
    field_item_data* d = data();
    return d != nullptr ? field_item_pop_start(d, 2, code, position, duration, 0) : 0;
}

// The three runs of 25 codes make this arithmetic work: for 0x02A the unit stores 0x043 while the
// growth record animates 0x011. The result is 0 whether or not anything grew.
int32_t field_item_grow_item(uint16_t code, int32_t ux, int32_t uz, int16_t tag) {
    field_item_data* d = data();
    Vec3f at;
    if (d == nullptr || !unit_position(&at, ux, uz)) return 0;
    field_set_item_at_pos(static_cast<uint16_t>(code + 25), &at, 0);
    at.y = m_collision_bg_ground_height_flat(&at, 0.0f) + 1.0f;
    field_item_growth_start(d, 1, static_cast<uint16_t>(code - 25), &at, tag);
    return 0;
}

int32_t field_item_cancel_grow(uint16_t code, int32_t ux, int32_t uz, int16_t tag) {
    field_item_data* d = data();
    Vec3f at;
    if (d == nullptr || !unit_position(&at, ux, uz)) return 0;
    field_set_item_at_pos(static_cast<uint16_t>(code - 25), &at, 0);
    // Exact float comparison relies on both positions coming from the same unit centre. Height is
    // left out because growing raises y to just above the ground, while this `at` was never
    // adjusted.
    for (field_item_growth& g : d->growths)
        if (g.kind != 0 && g.tag == tag && g.position.x == at.x && g.position.z == at.z) g.kind = 0;
    return 0;
}

int32_t field_item_sink_item(uint16_t code, int32_t ux, int32_t uz, int16_t tag) {
    field_item_data* d = data();
    Vec3f at;
    if (d == nullptr || !unit_position(&at, ux, uz)) return 0;
    at.y = m_collision_bg_ground_height_flat(&at, 0.0f) + 1.0f;
    field_item_growth_start(d, 4, code, &at, tag);
    return 0;
}

int32_t field_item_item_anchor(Vec3f* out, const Vec3f* position) {
    int32_t column, row, ux, uz;
    const uint16_t* at = field_item_ptr_at_pos(position);
    if (at == nullptr || !field_pos_to_block_and_unit(&column, &row, &ux, &uz, position)) {
        *out = {0.0f, 0.0f, 0.0f};
        return 0;
    }
    *out = *position;
    const uint16_t code = *at;
    // These codes are drawn off-centre, so the anchor adds the same table offsets to the caller's
    // position. The position itself is not snapped to the unit centre first.
    if ((code >= 8 && code <= 10) || (code >= 9492 && code <= 9499)) {
        out->x += field_item_jitter_x[field_item_jitter_index(ux, uz)];
        out->z += field_item_jitter_z[field_item_jitter_index(ux, uz)];
    }
    return 1;
}

int32_t field_item_hit_rock(const Vec3f* position, int16_t direction) {
    field_item_data* d = data();
    return d != nullptr ? field_item_rock_hit(d, position, direction) : 0;
}

int32_t field_item_drop_items_from_tree(uint16_t code, int32_t ux, int32_t uz, int32_t count, int32_t mode) {
    field_item_data* d = data();
    if (d != nullptr) field_item_tree_drop(d, code, ux, uz, count, mode, nullptr, nullptr);
    return 0;
}

int32_t field_item_start_item_throw(uint16_t code, const Vec3f* position, int16_t angle) {
    field_item_data* d = data();
    if (d == nullptr) return 0;
    // 40 is the width of one unit, so the item lands one unit away. Angle 0 moves it 40 along z
    // and takes the flags 0x34.
    const Vec3f target = {position->x + 40.0f * angle_sin_f32(angle), position->y,
                          position->z + 40.0f * angle_cos_f32(angle)};
    const uint16_t flags = angle > 0 ? 0x74 : 0x34;
    field_item_flight* f =
        field_item_flight_timed(d, d->pool_a, d->pool_a_count, code, position, &target, flags, 0, 17);
    if (f == nullptr) return 0;
    // The source unit is emptied only after the flight is accepted, so a full pool does not lose
    // the item. Codes 0 and 0xFFFF leave the field untouched.
    if (code >= 1 && code <= 0xFFFE) field_set_item_at_pos(0, position, 1);
    f->fade_start = 7.0f;
    f->fade_speed = 17;
    f->bounces = 0;
    return 1;
}

void field_item_shake_tree(uint16_t code, int32_t ux, int32_t uz, Vec3f* out) {
    field_item_data* d = data();
    Vec3f none = {-1.0f, -1.0f, -1.0f};
    // Callers may pass null; the local stands in so that the later test on `out` works. The -1
    // values mean that nothing has landed.
    if (out == nullptr) out = &none;
    *out = {-1.0f, -1.0f, -1.0f};
    if (d == nullptr) return;
    // Bare trees only stir the insects around them.
    if (code == 0x804 || code == 0x861 || code == 0x868) {
        insect_service_table* insects = service_table_pointers().insect;
        if (insects != nullptr && insects->set_disturbance != nullptr) insects->set_disturbance(4, ux, uz);
        return;
    }
    const ShakeRow* row = nullptr;
    for (const ShakeRow& r : kShakeTable)
        if (r.tree == code) row = &r;
    if (row == nullptr) return;
    uint16_t drop = row->drop;
    const uint8_t* record = player_current();
    const int32_t fortune = record != nullptr ? record[kPrFortune] : 0;
    // Fortune 5 picks from list 3 or 5 with equal chance, any other fortune from list 8. Without a
    // player record the fortune counts as 0.
    if (drop == 0x1088) {
        const int32_t list = fortune == 5 ? (random_float01() < 0.5f ? 3 : 5) : 8;
        uint16_t picked = 0;
        shop_pick_items(&picked, 1, nullptr, 0, 0, list, 0);
        drop = picked;
    }
    if ((code == 0x69 || code == 0x78 || code == 0x7F) && fortune == 4) drop = 0x2100;
    Actor* bee = nullptr;
    const bool bee_tree = code == 0x5E || code == 0x7A || code == 0x81;
    if (bee_tree) {
        // The actor is spawned before anything falls, and failure returns here with the tree
        // unchanged, so it can be shaken again.
        if (d->play == nullptr) return;
        bee = m_actor_spawn(&d->play->actors, d->play, 164, -1.0f, -1.0f, -1.0f, 0, 0, 0, 255, 255, -1, 0, 0, 255, -1);
        if (bee == nullptr) return;
    }
    field_item_tree_drop(d, drop, ux, uz, row->count, 0, out, bee);
    Vec3f at;
    // The tree changes to its `left` code even when nothing found a place to land.
    if (unit_position(&at, ux, uz)) field_set_item_at_pos(row->left, &at, 1);
    // If `out` still holds -1 in x and z, the drop never reported a position, so the spawned actor
    // is removed instead of staying without a nest.
    if (bee != nullptr && out->x == -1.0f && out->z == -1.0f) m_actor_delete_request(bee);
}

// Returns 1 when the item is on its way, -1 when the unit refuses it, and 0 without a layer or a
// free flight.
int32_t field_item_drop_item_at_unit(PlayState* play, uint16_t code, int32_t ux, int32_t uz, int32_t delay) {
    field_item_data* d = data();
    Vec3f target;
    if (d == nullptr) return 0;
    if (!unit_position(&target, ux, uz) || landing_refused(&target)) return -1;
    const Actor* player = player_lib_get_actor(play);
    // Without a player the item falls from 50 above its own target.
    Vec3f start = player != nullptr ? player->world.pos : target;
    start.y += 50.0f;
    target.y = m_collision_bg_ground_height_flat(&target, 0.0f) + 1.0f;
    const int32_t bits = (code >> 8) & 15;
    // Codes above 0xFFF take 1 here but 0 in the put procedure: 0x2800 gives 1 here and 0 there,
    // while 0x80C gives 3 in both.
    const uint16_t flags = code > 0xFFF || bits == 0 ? 1 : bits == 8 ? 3 : 0;
    if (field_item_start_flight(d, d->pool_a, d->pool_a_count, code, &start, &target, flags,
                                static_cast<int16_t>(delay)) == nullptr)
        return 0;
    // Only an empty unit is reserved. A hole keeps its code while the item is in the air.
    if (*field_item_ptr_at_pos(&target) == 0) field_set_item_at_pos(0xFFFF, &target, 0);
    return 1;
}

int32_t field_item_put_item_at(uint16_t code, const Vec3f* start, const Vec3f* target) {
    field_item_data* d = data();
    if (d == nullptr) return 0;
    Vec3f to = *target;
    // The snap comes first so that the refusal test, the flight and the reservation all use the
    // same unit.
    if (!field_snap_to_unit_center(&to) || landing_refused(&to)) return -1;
    to.y = m_collision_bg_ground_height_flat(&to, 0.0f) + 1.0f;
    const int32_t bits = (code >> 8) & 15;
    const uint16_t flags = code > 0xFFF ? 0 : bits == 8 ? 3 : bits == 0 ? 1 : 0;
    if (field_item_start_flight(d, d->pool_a, d->pool_a_count, code, start, &to, flags, 0) == nullptr) return 0;
    if (*field_item_ptr_at_pos(&to) == 0) field_set_item_at_pos(0xFFFF, &to, 0);
    return 1;
}

int32_t field_item_fade_item_at(uint16_t code, const Vec3f* position) {
    field_item_data* d = data();
    return d != nullptr ? field_item_fade_start(d, code, position) : 0;
}
