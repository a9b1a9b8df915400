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

inline constexpr int16_t kRoomItemsProfile = 53;
inline constexpr int32_t kFallingItems = 9;
inline constexpr int32_t kRoomItemRows = 90;

// An item flying from above the player's head to its unit; free while time is 0.
struct FallingItem {
    uint16_t item;
    int16_t layer;
    Vec3f target, position, start;
    float scale; // drawn as scale x 0.01
    float time;
    float velocity;
    float gravity;
    int16_t bounces;
    uint16_t flags; // bit 0: grow while flying
    float delay;
};

struct RoomItemsActor {
    Actor actor;
    int32_t rows;
    int32_t block_x, block_z;
    float corner_x, corner_z;
    int16_t column; // the model column: the actor's argument, 0 or 1
    FallingItem falling[kFallingItems];
};

// A model row: the codes first-last, the lists by model column, flag bit 0: on the upper layer
// the model turns by the unit's stored angle.
struct RoomItemModelRow {
    uint16_t first, last;
    const GfxCommand* opaque_a[2];
    const GfxCommand* opaque_b[2];
    const GfxCommand* xlu_a[2];
    const GfxCommand* xlu_b[2];
    uint32_t flags;
};
// The rows in search order, ended by a row of two zero codes; the display lists are the asset
// catalogue's (null until it fills them).
extern RoomItemModelRow room_item_model_table[kRoomItemRows + 1];
// The first row whose codes hold the item, null for none.
const RoomItemModelRow* room_item_row(uint16_t item);

extern const ActorProfile room_items_profile;
void install_room_items(void);

// Declares the rows' display lists as a game data table: per row the opaque a, opaque b,
// translucent a and translucent b lists by model column; the hook puts them into the rows.
void room_items_data_tables(void);
