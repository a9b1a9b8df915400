// Actor ground shadows: a flat model under the actor sized from its shadow sizes, tilted to the
// ground, faded with the height above it and, outdoors, turned toward the sun or moon.
#pragma once

#include <cstdint>

#include "game/graph.h"
#include "game/m_actor.h"

struct PlayState;

struct ShadowState {
    Vec3f position;
    float ground_y;
    float scale_x, scale_z;
    float size_factor;
    float alpha_factor;
    float light_alpha;
    RotAngles ground_angle;
    int16_t light_angle;
    int32_t texture_target;
    int32_t indoors;
};

// The plain and the textured shadow models (game data; null draws no model).
extern const GfxCommand* shadow_plain_model;
extern const GfxCommand* shadow_textured_model;
// Declares the shadow models as game data.
void shadow_data_tables(void);

void shadow_circle(Actor* actor, void* lights, PlayState* play);
void shadow_circle_p121(Actor* actor, void* lights, PlayState* play);
void shadow_circle_range(Actor* actor, PlayState* play, float range);
void shadow_oval_at(Actor* actor, PlayState* play, const Vec3f* offset);
void shadow_draw_common(Actor* actor, PlayState* play, int32_t mode, const Vec3f* offset, float range);
void shadow_draw(Actor* actor, PlayState* play, int32_t mode, const Vec3f* offset, float range);
void shadow_none(Actor* actor, PlayState* play, int32_t mode, const Vec3f* offset, float range);
void shadow_set_position(Actor* actor, Vec3f* position);
void shadow_reset_position(Actor* actor);
float shadow_ground_y(const Vec3f* position);
float shadow_ground_y_flat(const Vec3f* position);
int16_t shadow_light_angle(int32_t seconds);
// The state computed for the last drawn shadow (for inspection).
extern ShadowState shadow_last;
