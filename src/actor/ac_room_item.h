// The room item models actor: the models of the items lying in a room, items thrown onto their
// units, and the turn of the items on the upper layer. Others reach it through
// room_item_service_table (service_table_pointers().room_item_service).
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct PlayState;

struct room_item_service_table {
    void (*draw_model)(PlayState* play, uint16_t item, const Vec3f* position, float scale, int16_t angle,
                       int32_t layer);
    int32_t (*throw_item)(PlayState* play, uint16_t item, int32_t unit_x, int32_t unit_z, int32_t layer, int32_t delay);
    int16_t (*upper_angle)(int32_t unit_x, int32_t unit_z, int32_t layer);
    void (*set_upper_angle)(int32_t unit_x, int32_t unit_z, int32_t layer, int16_t angle);
};
