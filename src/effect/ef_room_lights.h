// The light actors kept beside the effect types: the five window-light actors that lay a patch of
// day or moon light from a window on a room's floor, the room light from above that comes on in
// the evening, and the actor that clears an event flag when it is destroyed.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/m_light.h"

inline constexpr int16_t kWindowLightProfile = 6;          // house rooms
inline constexpr int16_t kMuseum4WindowLightProfile = 191; // museum room 4, also draws parts of the room
inline constexpr int16_t kMuseum1WindowLightProfile = 189; // museum room 1
inline constexpr int16_t kPoliceWindowLightProfile = 118;
inline constexpr int16_t kPostWindowLightProfile = 117;
inline constexpr int16_t kRoomLightProfile = 7;
inline constexpr int16_t kEventFlagActorProfile = 120;

struct WindowLight {
    Actor actor; // scale.x is the patch length; argument 0-3 the window side and place
    int32_t extra;
};

struct RoomLight {
    Actor actor;
    PointLight light;
    LightNode* node;
};

// Game data, null where not filled: the display lists of each window light's models. Patches:
// the house's texture and its right and left geometry; per other profile (191, 189, 118, 117 in
// that order) its first and second texture and the patch geometry; museum room 4's walls with
// its steps and its upper part with the tree leaves.
struct WindowLightModels {
    const GfxCommand* house_texture;
    const GfxCommand* house_patch[2]; // right, left
    const GfxCommand* shine[4][3];
    const GfxCommand* museum4_walls;
    const GfxCommand* museum4_upper;
};
extern WindowLightModels window_light_models;
// Declares the window-light models to the game data file.
void window_light_data_tables(void);

extern const ActorProfile window_light_profile;
extern const ActorProfile museum4_window_light_profile;
extern const ActorProfile museum1_window_light_profile;
extern const ActorProfile police_window_light_profile;
extern const ActorProfile post_window_light_profile;
extern const ActorProfile room_light_profile;
extern const ActorProfile event_flag_actor_profile;

// Registers the seven profiles.
void room_light_actors_install(void);

// The patch length of a window side (0 right, 1 left) at a second of the day, before the
// profile's factor m (1 for the house, 0.01 or 0.05 for the others).
float window_light_length(int32_t side, int32_t seconds);
// The patch brightness at a second of the day in the town's weather kind, a byte.
uint8_t window_light_brightness(int32_t seconds, int32_t weather);
// The bits museum room 4's two window lights share (left 1, right 2, upper part drawn 4).
extern uint8_t window_light_museum4_flags;

// Whether the room light is on now, by the kind of place field make built (0 outdoors, 1 the
// player's own house, 2 a villager's room, 3 any other room), the field's id and the time of day.
bool room_light_wanted(void);
