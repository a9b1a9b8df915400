/*
 * Draws the models of the items lying in one 16 by 16 unit block and flies thrown items onto their
 * units. An item code picks a row of room_item_model_table, and model_at draws that row's display
 * lists for the current column. A throw reserves its unit with 0xFFFF, fly moves the item until
 * its second touch of the ground, and place then writes the real code. The service functions take
 * no actor, so they work through file-level copies that room_items_ct sets; room_items_dt puts
 * unfinished throws down and withdraws the service table.
 */
#include "actor/furniture/ac_room_item.h"

#include <cmath>

#include "actor/furniture/furniture_manager.h"
#include "assets/data_tables.h"
#include "game/file_models.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_light.h"
#include "game/m_player.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/matrix.h"

namespace {

constexpr uint32_t kTurns = 1;
constexpr uint32_t kSecondModeOn = 0xD5020001u, kSecondModeOff = 0xD5020000u;

// The display lists start out null; install_lists fills them in later, so until then a row matches
// its codes but draws nothing.
constexpr RoomItemModelRow row(uint16_t first, uint16_t last, uint32_t flags) {
    return {first, last, {}, {}, {}, {}, flags};
}

} // namespace

// A row's position here is also its index in room_item_model_lists, so moving, adding or removing
// a row means changing the list data and kRoomItemRows with it. The 90 rows are followed by the
// 0/0 row that ends the search.
RoomItemModelRow room_item_model_table[kRoomItemRows + 1] = {
    row(0x2000, 0x20FF, kTurns),
    row(0xFE0E, 0xFE0E, 0),
    row(0xFE10, 0xFE18, 0),
    row(0x2600, 0x2642, kTurns),
    row(0x2700, 0x2742, kTurns),
    row(0x2400, 0x24FE, 0),
    row(0x2201, 0x2201, kTurns),
    row(0x223D, 0x2243, kTurns),
    row(0x2202, 0x2202, kTurns),
    row(0x2200, 0x2200, kTurns),
    row(0x2203, 0x2203, kTurns),
    row(0x2900, 0x2900, kTurns),
    row(0x2902, 0x290A, kTurns),
    row(0x2901, 0x2901, kTurns),
    row(0x224C, 0x224C, kTurns),
    row(0x224D, 0x224D, kTurns),
    row(0x224E, 0x224E, kTurns),
    row(0x224F, 0x224F, kTurns),
    row(0x2250, 0x2250, kTurns),
    row(0x2251, 0x2251, kTurns),
    row(0x2252, 0x2252, kTurns),
    row(0x2253, 0x2253, kTurns),
    row(0x2254, 0x2254, kTurns),
    row(0x2255, 0x2255, kTurns),
    row(0x2256, 0x2256, kTurns),
    row(0x2257, 0x2257, kTurns),
    row(0x2258, 0x2258, kTurns),
    row(0x2259, 0x2259, kTurns),
    row(0x225A, 0x225A, kTurns),
    row(0x225B, 0x225B, kTurns),
    row(0x2800, 0x2800, 0),
    row(0x2804, 0x2804, 0),
    row(0x2805, 0x2805, 0),
    row(0x2803, 0x2803, 0),
    row(0x2801, 0x2801, 0),
    row(0x2802, 0x2802, 0),
    row(0x2807, 0x2807, 0),
    row(0x2300, 0x2327, 0),
    row(0x2F00, 0x2F03, 0),
    row(0x2806, 0x2806, 0),
    row(0x2100, 0x2103, 0),
    row(0x2A00, 0x2A36, 0),
    row(0x2C00, 0x2C5F, kTurns),
    row(0x2E00, 0x2E01, kTurns),
    row(0x250E, 0x250E, kTurns),
    row(0x250F, 0x250F, kTurns),
    row(0x2510, 0x2510, kTurns),
    row(0x2511, 0x2511, kTurns),
    row(0x2512, 0x2512, 0),
    row(0x2515, 0x2515, kTurns),
    row(0x2517, 0x2517, kTurns),
    row(0x2516, 0x2516, kTurns),
    row(0x251A, 0x251A, kTurns),
    row(0x2518, 0x2518, kTurns),
    row(0x2514, 0x2514, kTurns),
    row(0x2519, 0x2519, kTurns),
    row(0x251B, 0x251B, kTurns),
    row(0x222D, 0x222D, 0),
    row(0x222E, 0x222E, 0),
    row(0x222F, 0x222F, 0),
    row(0x2230, 0x2230, 0),
    row(0x2231, 0x2231, 0),
    row(0x2232, 0x2232, 0),
    row(0x2233, 0x2233, 0),
    row(0x2234, 0x2234, 0),
    row(0x2235, 0x2235, 0),
    row(0x2236, 0x2236, 0),
    row(0x2237, 0x2237, 0),
    row(0x2238, 0x2238, 0),
    row(0x2239, 0x2239, kTurns),
    row(0x223A, 0x223A, kTurns),
    row(0x223B, 0x223B, kTurns),
    row(0x223C, 0x223C, kTurns),
    row(0x251E, 0x251E, kTurns),
    row(0x2B00, 0x2B00, kTurns),
    row(0x2B01, 0x2B01, kTurns),
    row(0x2B02, 0x2B02, kTurns),
    row(0x2B03, 0x2B03, kTurns),
    row(0x2B04, 0x2B04, kTurns),
    row(0x2B05, 0x2B05, kTurns),
    row(0x2B06, 0x2B06, kTurns),
    row(0x2B07, 0x2B07, kTurns),
    row(0x2B08, 0x2B08, kTurns),
    row(0x2B09, 0x2B09, kTurns),
    row(0x2B0A, 0x2B0A, kTurns),
    row(0x2B0B, 0x2B0B, kTurns),
    row(0x2B0C, 0x2B0C, kTurns),
    row(0x2B0D, 0x2B0D, kTurns),
    row(0x2B0E, 0x2B0E, kTurns),
    row(0x2B0F, 0x2B0F, kTurns),
    row(0, 0, 0),
};

namespace {

// Copies of the running actor's values for the functions that get no actor. g_upper_angles holds
// one turn per unit of a single block and is not cleared by the constructor.
int32_t g_rows = 0;
int16_t g_column = 0;
RoomItemsActor* g_actor = nullptr;
int16_t g_upper_angles[256];
room_item_service_table* g_table = nullptr;

bool in_row(const RoomItemModelRow& r, uint16_t item) { return item >= r.first && item <= r.last; }

// Both lists must get the same word, since one model can draw into the opaque and the translucent
// list.
void both(GraphContext* graph, uint32_t w0) {
    gfx_list_append(graph_list(graph, kListOpaque), w0, 0, nullptr);
    gfx_list_append(graph_list(graph, kListTranslucent), w0, 0, nullptr);
}

// The ambient light has to be emitted first because it yields the record that the position's
// lights are collected into; without a record the model gets no lights of its own.
void lights_at(PlayState* play, const Vec3f* position) {
    if (LightsRecord* lights = light_emit_ambient(play->lights.ambient, play->state.graph)) {
        light_collect(lights, play->lights.list, position);
        light_emit(lights, play->state.graph);
    }
}

// One model at a position: the matrix, the turn on the upper layer, the lists of the column.
void model_at(PlayState* play, const RoomItemModelRow& r, const Vec3f* position, float scale, int16_t angle,
              int32_t layer) {
    // Translation, turn and scale are composed in this order so that the model is scaled and
    // turned about its own origin, then moved to the position. Each pass takes its own fixed
    // matrix from the graph and is skipped when that allocation fails. The a list decides whether
    // a pass is drawn; the b list follows under the same matrix.
    GraphContext* graph = play->state.graph;
    const int32_t c = g_column & 1;
    if (r.xlu_a[c] != nullptr) gfx_setup_translucent(graph);
    gfx_setup_opaque(graph);
    lights_at(play, position);
    mtxstk_translate(position->x, position->y, position->z, 0);
    if ((r.flags & kTurns) && layer == 1) mtxstk_rotate_y(angle, kMtxCompose);
    mtxstk_scale(scale, scale, scale, kMtxCompose);
    if (r.opaque_a[c] != nullptr) {
        if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) {
            TwoEndArena* list = graph_list(graph, kListOpaque);
            gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
            gfx_list_call(list, r.opaque_a[c]);
            gfx_list_call(list, r.opaque_b[c]);
        }
    }
    if (r.xlu_a[c] != nullptr) {
        if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) {
            TwoEndArena* list = graph_list(graph, kListTranslucent);
            gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
            gfx_list_call(list, r.xlu_a[c]);
            gfx_list_call(list, r.xlu_b[c]);
        }
    }
}

// Brackets a single model with the second mode words, so it can be called outside
// room_items_draw's own bracket. An item without a row draws nothing, yet the mode is still
// switched on and off again.
void draw_model(PlayState* play, uint16_t item, const Vec3f* position, float scale, int16_t angle, int32_t layer) {
    if (play == nullptr || position == nullptr) return;
    GraphContext* graph = play->state.graph;
    both(graph, kSecondModeOn);
    if (const RoomItemModelRow* r = room_item_row(item)) model_at(play, *r, position, scale, angle, layer);
    both(graph, kSecondModeOff);
}

// Units are folded into one block: unit (18, 3) reads entry 2 + 16 * 3 = 50. Layers other than 1
// have no stored turn and give 0.
int16_t upper_angle(int32_t ux, int32_t uz, int32_t layer) {
    return layer == 1 ? g_upper_angles[(ux & 15) + 16 * (uz & 15)] : int16_t{0};
}
void set_upper_angle(int32_t ux, int32_t uz, int32_t layer, int16_t angle) {
    if (layer == 1) g_upper_angles[(ux & 15) + 16 * (uz & 15)] = angle;
}

// Layer 0 is addressed by field unit, the other layers through block (0, 0), which is why x and z
// must lie in 0 to 15 there. Null means there is no such unit.
uint16_t* unit_value(int32_t ux, int32_t uz, int32_t layer) {
    if (layer == 0) return field_item_ptr_at_unit(ux, uz);
    uint16_t* items = field_room_layer(0, 0, layer);
    return items != nullptr && ux >= 0 && ux < 16 && uz >= 0 && uz < 16 ? items + ux + 16 * uz : nullptr;
}

// Returns -1 when the unit doesn't exist or already holds something, 0 when there is no actor or
// all nine falling entries are taken, and 1 when the item is on its way.
int32_t throw_item(PlayState* play, uint16_t item, int32_t ux, int32_t uz, int32_t layer, int32_t delay) {
    Vec3f target;
    uint16_t* value = unit_value(ux, uz, layer);
    if (!field_unit_to_pos(&target, ux, uz) || value == nullptr || *value != 0) return -1;
    target.y = layer == 0 ? m_collision_bg_ground_height_flat(&target, -1.0f)
                          : m_collision_bg_ground_height(nullptr, &target, -1.0f);
    RoomItemsActor* a = g_actor;
    FallingItem* f = nullptr;
    for (int32_t i = 0; a != nullptr && i < kFallingItems && f == nullptr; i++)
        if (a->falling[i].time == 0.0f) f = &a->falling[i];
    if (f == nullptr) return 0;
    // Without a player the item starts straight above its own target.
    PlayerActor* p = m_player_of(play);
    Vec3f start = p != nullptr ? p->actor.world.pos : target;
    start.y += 50.0f;
    *f = FallingItem{};
    f->item = item;
    f->layer = static_cast<int16_t>(layer);
    f->target = target;
    f->position = f->start = start;
    f->gravity = -1.2f;
    f->flags = 1;
    // Time starts at 1 because 0 marks a free entry.
    f->time = 1.0f;
    f->delay = static_cast<float>(delay);
    f->scale = 0.0f;
    const bool above = target.x == start.x && target.z == start.z;
    // With gravity -1.2 and a target 50 below the start this gives (-50 + 243.6) / 28, about 6.9
    // upwards. An item already above its target starts at rest and simply drops.
    f->velocity = above ? 0.0f : (target.y - start.y - 203.0f * f->gravity) / 28.0f;
    *value = 0xFFFF;
    // The unit now holds 0xFFFF, which keeps a second throw off it and makes draw_units skip it.
    // The turn is reset so the new item doesn't inherit the one left by an earlier item.
    if (layer == 1) set_upper_angle(ux, uz, 1, 0);
    // Keeps furniture from being moved during the flight; fly lifts this when the item is put
    // down.
    furniture_handling_off();
    return 1;
}

// Overwrites the 0xFFFF reservation with the real code, through the setter that belongs to the
// layer.
void place(const FallingItem& f) {
    if (f.layer == 0)
        field_set_item_at_pos(f.item, &f.target, 0);
    else
        field_set_room_layer_at_pos(f.item, &f.target);
}

uint16_t throw_sound(uint16_t item) {
    if (item >= 0x2800 && item <= 0x2804) return 295;
    if (item >= 0x2100 && item <= 0x2103) return 1092;
    return 296;
}

// Advances one entry by ff, the frame factor. Height follows velocity and gravity, while x and z
// are interpolated from start to target, so the item ends over its unit whatever the height does.
void fly(FallingItem& f, float ff) {
    // The frame that uses up the delay still returns here; movement begins with the next one.
    if (f.delay > 0.0f) {
        f.delay -= ff;
        if (f.delay < 0.0f) f.delay = 0.0f;
        return;
    }
    if (f.time == 0.0f) return;
    // Clamped at 1, so an item still in the air after time 30 stays over the target and only
    // changes height.
    const float t = f.time / 30.0f < 1.0f ? f.time / 30.0f : 1.0f;
    f.velocity += f.gravity * 0.5f * ff;
    f.position.y += f.velocity * 0.5f * ff;
    f.position.x = f.start.x + (f.target.x - f.start.x) * t;
    f.position.z = f.start.z + (f.target.z - f.start.z) * t;
    if (f.flags & 1) {
        // Growth is quick at first and then levels off: about 0.16 at time 1, 0.775 at time 14 and
        // 1.0 at time 28.
        const float u = 1.0f - f.time / 28.0f;
        f.scale = (1.0f - u * u) * 0.9f + 0.1f;
    }
    // True in the step that carries time past 27, so the sound doesn't depend on time hitting 27
    // exactly.
    if (f.time <= 27.0f && 27.0f < f.time + ff) sound_source_se_start(throw_sound(f.item), &f.position);
    if (f.target.y >= f.position.y) {
        // The first touch ends the growth, snaps the item onto the target and sends it up again
        // with a quarter of its speed, at most 3: -8 becomes 2, -16 becomes 3. The second touch
        // stores the item and frees the entry.
        if (f.bounces == 0) {
            f.flags &= ~1u;
            f.scale = 1.0f;
            f.position = f.target;
            f.bounces = 1;
            const float up = -f.velocity * 0.25f;
            f.velocity = up < 3.0f ? up : 3.0f;
        } else {
            place(f);
            f.time = 0.0f;
            furniture_handling_on();
        }
        return;
    }
    f.time += ff;
}

void room_items_ct(Actor* actor, PlayState*) {
    auto* a = reinterpret_cast<RoomItemsActor*>(actor);
    int32_t n = 0;
    while (n < kRoomItemRows + 1 && (room_item_model_table[n].first != 0 || room_item_model_table[n].last != 0)) n++;
    a->rows = n;
    // A block is 640 wide, 16 units of 40. floor keeps negative positions right: -10 lies in block
    // -1, where a plain cast would give 0.
    a->block_x = static_cast<int32_t>(std::floor(actor->world.pos.x / 640.0f));
    a->block_z = static_cast<int32_t>(std::floor(actor->world.pos.z / 640.0f));
    a->corner_x = 640.0f * a->block_x;
    a->corner_z = 640.0f * a->block_z;
    a->column = actor->argument == 1 ? 1 : 0;
    g_rows = n;
    g_column = a->column;
    g_actor = a;
    for (FallingItem& f : a->falling) f.time = 0.0f;
    ServiceTablePointers& s = service_table_pointers();
    // A service table that is already registered stays in place. If the allocation fails, the
    // pointer stays null and callers find no service.
    if (s.room_item_service == nullptr) {
        g_table = static_cast<room_item_service_table*>(game_arena_alloc(sizeof(room_item_service_table)));
        if (g_table != nullptr) {
            g_table->draw_model = &draw_model;
            g_table->throw_item = &throw_item;
            g_table->upper_angle = &upper_angle;
            g_table->set_upper_angle = &set_upper_angle;
            s.room_item_service = g_table;
        }
    }
}

void room_items_dt(Actor* actor, PlayState*) {
    auto* a = reinterpret_cast<RoomItemsActor*>(actor);
    // Items still flying or waiting are put down at once; otherwise their units would keep the
    // 0xFFFF reservation and the items would be lost.
    for (FallingItem& f : a->falling)
        if (f.time != 0.0f) {
            place(f);
            f.time = 0.0f;
        }
    ServiceTablePointers& s = service_table_pointers();
    // The table is withdrawn and freed only while it is still the registered one, and the public
    // pointer is cleared before the memory goes.
    if (g_table != nullptr && s.room_item_service == g_table) {
        s.room_item_service = nullptr;
        game_arena_free(g_table);
    }
    g_table = nullptr;
    if (g_actor == a) g_actor = nullptr;
}

void room_items_move(Actor* actor, PlayState* play) {
    auto* a = reinterpret_cast<RoomItemsActor*>(actor);
    // Without a graph the step counts as one full frame.
    const float ff =
        play != nullptr && play->state.graph != nullptr ? static_cast<float>(play->state.graph->frame_factor) : 1.0f;
    for (FallingItem& f : a->falling) fly(f, ff);
}

// The models of one layer of the actor's block (0 the block's items, 1 the room's upper layer).
void draw_units(RoomItemsActor* a, PlayState* play, int32_t layer) {
    // A missing upper layer ends the call here, since the loop indexes this pointer directly.
    const uint16_t* upper = layer == 1 ? field_room_layer(a->block_x, a->block_z, 1) : nullptr;
    if (layer == 1 && upper == nullptr) return;
    const int32_t c = g_column & 1;
    for (int32_t z = 0; z < 16; z++)
        for (int32_t x = 0; x < 16; x++) {
            const uint16_t* value =
                layer == 0 ? field_item_ptr_at_unit(16 * a->block_x + x, 16 * a->block_z + z) : upper + x + 16 * z;
            // 0xFFFF marks a unit reserved by a throw; room_items_draw draws that item from its
            // falling entry instead.
            if (value == nullptr || *value == 0xFFFF) continue;
            const RoomItemModelRow* r = room_item_row(*value);
            if (r == nullptr || (r->opaque_a[c] == nullptr && r->xlu_a[c] == nullptr)) continue;
            Vec3f at;
            field_unit_center_pos(&at, a->block_x, a->block_z, x, z);
            at.y = layer == 0 ? m_collision_bg_ground_height_flat(&at, 0.0f)
                              : m_collision_bg_ground_height(nullptr, &at, 0.0f);
            // The stored angle is passed for both layers, but model_at applies it on layer 1 alone
            // and only to rows flagged kTurns.
            model_at(play, *r, &at, 0.01f, g_upper_angles[x + 16 * z], layer);
        }
}

void room_items_draw(Actor* actor, PlayState* play) {
    auto* a = reinterpret_cast<RoomItemsActor*>(actor);
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    both(graph, kSecondModeOn);
    draw_units(a, play, 0);
    // The upper layer's items are drawn only by an actor created with argument 1.
    if (a->column == 1) draw_units(a, play, 1);
    both(graph, kSecondModeOff);
    for (const FallingItem& f : a->falling) {
        // Free entries and throws still waiting out their delay are not drawn.
        if (f.time == 0.0f || f.delay > 0.0f) continue;
        int32_t ux = 0, uz = 0;
        // The turn is looked up at the target unit, not below the flying item, so the model
        // doesn't jump when it comes to rest.
        const int16_t angle = field_pos_to_unit(&ux, &uz, &f.target) ? upper_angle(ux, uz, 1) : int16_t{0};
        draw_model(play, f.item, &f.position, f.scale * 0.01f, angle, f.layer);
    }
}

} // namespace

const RoomItemModelRow* room_item_row(uint16_t item) {
    for (int32_t i = 0; i < kRoomItemRows; i++) {
        const RoomItemModelRow& r = room_item_model_table[i];
        // Tested before in_row, because a 0/0 row would otherwise match item 0, the code of an
        // empty unit.
        if (r.first == 0 && r.last == 0) break;
        if (in_row(r, item)) return &r;
    }
    return nullptr;
}

const ActorProfile room_items_profile = {
    kRoomItemsProfile, kPartControllers, 0x30,   0, 30, sizeof(RoomItemsActor), room_items_ct, room_items_dt,
    room_items_move,   room_items_draw,  nullptr};

void install_room_items(void) { m_actor_register_profile(kRoomItemsProfile, &room_items_profile); }

namespace {

// The lists of every row but the end row, in the table's order.
struct RoomItemModelLists {
    // Per row: opaque a, opaque b, translucent a, translucent b, with the two columns side by
    // side. lists_now and install_lists must keep to this same order.
    const GfxCommand* lists[kRoomItemRows][8];
};
FileModels<RoomItemModelLists> room_item_model_lists;

RoomItemModelLists lists_now() {
    RoomItemModelLists now{};
    for (int32_t i = 0; i < kRoomItemRows; i++) {
        const RoomItemModelRow& r = room_item_model_table[i];
        const GfxCommand* row[8] = {r.opaque_a[0], r.opaque_a[1], r.opaque_b[0], r.opaque_b[1],
                                    r.xlu_a[0],    r.xlu_a[1],    r.xlu_b[0],    r.xlu_b[1]};
        std::memcpy(now.lists[i], row, sizeof row);
    }
    return now;
}

// Null clears the lists of every row, after which draw_units skips all items.
void install_lists(const RoomItemModelLists* given) {
    static const GfxCommand* const kNone[8] = {};
    for (int32_t i = 0; i < kRoomItemRows; i++) {
        RoomItemModelRow& r = room_item_model_table[i];
        const GfxCommand* const* l = given != nullptr ? given->lists[i] : kNone;
        r.opaque_a[0] = l[0];
        r.opaque_a[1] = l[1];
        r.opaque_b[0] = l[2];
        r.opaque_b[1] = l[3];
        r.xlu_a[0] = l[4];
        r.xlu_a[1] = l[5];
        r.xlu_b[0] = l[6];
        r.xlu_b[1] = l[7];
    }
}

void room_item_lists_loaded() { file_models_loaded(room_item_model_lists, lists_now(), &install_lists); }

} // namespace

void room_items_data_tables(void) {
    // The 90 and the 8 in this text must match the dimensions of RoomItemModelLists.
    data_type<RoomItemModelLists>("RoomItemModelLists", "ref:GfxCommand[90][8]");
    data_table("room_item_model_lists", "RoomItemModelLists", room_item_model_lists.file, &room_item_lists_loaded);
}
