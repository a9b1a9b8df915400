// The field item service table: how every other actor reaches the active field item layer. The
// layer's constructor takes it from the game arena and publishes it in the common block's
// `field_item_service` pointer; callers test the pointer and the slot they call.
#pragma once

#include <cstdint>

#include "bg_item/bg_item_common.h"

// A structure's shadow: vertices, their skew flags and amount, and the display list.
struct structure_shadow_record {
    int64_t vertex_count;
    const uint8_t* flags;
    float skew;
    const GfxVertex* vertices;
    const GfxCommand* list;
};

struct field_item_service_table {
    field_item_data* data;
    GfxCommand* (*draw_shadow)(PlayState* play, const structure_shadow_record* shadow, int32_t mode);
    void (*draw_item)(PlayState* play, uint16_t code, const Vec3f* position, float scale, FieldItemListProc before,
                      FieldItemListProc after, void* user);
    int32_t (*take_shake_budget)(PlayState* play, int32_t ux, int32_t uz);
    int32_t (*open_hole_at)(uint16_t code, const Vec3f* position, int32_t duration, int32_t delay);
    int32_t (*close_hole_at)(uint16_t code, const Vec3f* position, int32_t duration);
    int32_t (*grow_item)(uint16_t code, int32_t ux, int32_t uz, int16_t tag);
    int32_t (*cancel_grow)(uint16_t code, int32_t ux, int32_t uz, int16_t tag);
    int32_t (*sink_item)(uint16_t code, int32_t ux, int32_t uz, int16_t tag);
    void* unused_9;
    int32_t (*item_anchor)(Vec3f* out, const Vec3f* position);
    int32_t (*hit_rock)(const Vec3f* position, int16_t direction);
    int32_t (*drop_items_from_tree)(uint16_t code, int32_t ux, int32_t uz, int32_t count, int32_t mode);
    int32_t (*start_item_throw)(uint16_t code, const Vec3f* position, int16_t angle);
    void (*shake_tree)(uint16_t code, int32_t ux, int32_t uz, Vec3f* out);
    int32_t (*drop_item_at_unit)(PlayState* play, uint16_t code, int32_t ux, int32_t uz, int32_t delay);
    int32_t (*put_item_at)(uint16_t code, const Vec3f* start, const Vec3f* target);
    void* unused_17;
    void* unused_18;
    Actor* owner;
    int32_t (*fade_item_at)(uint16_t code, const Vec3f* position);
};
static_assert(sizeof(field_item_service_table) == 21 * sizeof(void*));

// Takes the table from the game arena and fills it for the layer; nothing when one is installed
// or the arena has no room.
void field_item_service_install(field_item_layer* layer);
// Frees the table when this layer owns it.
void field_item_service_remove(field_item_layer* layer);

// The procedures (also called by the layer's own animations).
GfxCommand* field_item_draw_shadow(PlayState* play, const structure_shadow_record* shadow, int32_t mode);
void field_item_draw_item(PlayState* play, uint16_t code, const Vec3f* position, float scale, FieldItemListProc before,
                          FieldItemListProc after, void* user);
int32_t field_item_take_shake_budget(PlayState* play, int32_t ux, int32_t uz);
int32_t field_item_open_hole_at(uint16_t code, const Vec3f* position, int32_t duration, int32_t delay);
int32_t field_item_close_hole_at(uint16_t code, const Vec3f* position, int32_t duration);
int32_t field_item_grow_item(uint16_t code, int32_t ux, int32_t uz, int16_t tag);
int32_t field_item_cancel_grow(uint16_t code, int32_t ux, int32_t uz, int16_t tag);
int32_t field_item_sink_item(uint16_t code, int32_t ux, int32_t uz, int16_t tag);
int32_t field_item_item_anchor(Vec3f* out, const Vec3f* position);
int32_t field_item_hit_rock(const Vec3f* position, int16_t direction);
int32_t field_item_drop_items_from_tree(uint16_t code, int32_t ux, int32_t uz, int32_t count, int32_t mode);
int32_t field_item_start_item_throw(uint16_t code, const Vec3f* position, int16_t angle);
void field_item_shake_tree(uint16_t code, int32_t ux, int32_t uz, Vec3f* out);
int32_t field_item_drop_item_at_unit(PlayState* play, uint16_t code, int32_t ux, int32_t uz, int32_t delay);
int32_t field_item_put_item_at(uint16_t code, const Vec3f* start, const Vec3f* target);
int32_t field_item_fade_item_at(uint16_t code, const Vec3f* position);
