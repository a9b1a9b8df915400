// The shop rooms' own actors: the room surfaces (the shop's wallpaper and carpet, a preview of the
// one the player looks at, or the lottery-day model), the clothing display (a mannequin dressed in
// each clothing's pattern, or the sold look) and the umbrella display (each umbrella for sale on
// its unit, shrinking away once sold).
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/service_tables.h"

struct GfxCommand;

inline constexpr int16_t kShopRoomProfile = 51;
inline constexpr int16_t kClothingDisplayProfile = 50;
inline constexpr int16_t kUmbrellaDisplayProfile = 128;
inline constexpr int32_t kShopRooms = 5;
inline constexpr int32_t kShopUmbrellaModels = 32;

struct ShopRoomActor {
    Actor actor; // the argument holds the room
    uint16_t floor, wall;
    int16_t floor_set, wall_set;
    uint8_t* floors[2];
    uint8_t* walls[2];
    int16_t room;
    shop_room_service_table service;
    int32_t lottery_layout;
    int32_t restoring;
};

struct ClothingStand {
    Vec3f position;
    int32_t unit_x, unit_z;
    uint16_t item;
    uint8_t* texture;
    uint8_t* palette;
    BgMovingObject collision;
    int32_t collision_slot;
    int32_t sold;
};

struct ClothingDisplayActor {
    Actor actor;
    int32_t count;
    ClothingStand* stands;
    int32_t block_x, block_z;
    shop_display_service_table service;
    uint8_t* textures; // one per stand, then the sold look
    uint8_t* palettes;
};

struct UmbrellaStand {
    Vec3f position;
    int32_t unit_x, unit_z;
    uint16_t item;
    int32_t index;
    BgMovingObject collision;
    int32_t collision_slot;
    int16_t state; // 0 shown, 1 shrinking, 2 gone
    float scale;
};

struct UmbrellaDisplayActor {
    Actor actor;
    int32_t count;
    UmbrellaStand* stands;
    int32_t block_x, block_z;
    shop_umbrella_service_table service;
};

// The models are game data (none by default): per shop room the wall, floor and lottery-day
// models (opaque and translucent lists), the mannequin and the 32 umbrellas.
struct ShopModel {
    const GfxCommand* opaque;
    const GfxCommand* translucent;
};
struct ShopRoomModels {
    ShopModel wall[kShopRooms], floor[kShopRooms], lottery[kShopRooms];
    const GfxCommand* mannequin;
    ShopModel umbrella[kShopUmbrellaModels];
};
void shop_room_set_models(const ShopRoomModels* models);

extern const ActorProfile shop_room_profile;
extern const ActorProfile clothing_display_profile;
extern const ActorProfile umbrella_display_profile;
void install_shop_room_actors(void);

// The shop room of a scene (-1 outside the shop) and its default floor and wall.
int32_t shop_room_of_scene(int32_t scene);
int32_t shop_room_default_floor(int32_t room);
int32_t shop_room_default_wall(int32_t room);

void shop_room_ct(Actor* actor, PlayState* play);
void shop_room_dt(Actor* actor, PlayState* play);
void shop_room_draw(Actor* actor, PlayState* play);
void clothing_display_ct(Actor* actor, PlayState* play);
void clothing_display_dt(Actor* actor, PlayState* play);
void clothing_display_draw(Actor* actor, PlayState* play);
void umbrella_display_ct(Actor* actor, PlayState* play);
void umbrella_display_dt(Actor* actor, PlayState* play);
void umbrella_display_move(Actor* actor, PlayState* play);
void umbrella_display_draw(Actor* actor, PlayState* play);

// The shop's reloads after a menu closes.
void shop_room_displays_reload(void);

// Declares the shop rooms' models as a game data table; the hook installs them.
void shop_room_data_tables(void);
