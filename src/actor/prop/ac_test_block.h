// The moving test block: a yellow box that swings along x while it turns and carries a moving
// collision object; and the five empty objects whose procedures do nothing.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/gfx_list.h"
#include "game/m_collision_bg.h"

inline constexpr int16_t kTestBlockProfile = 12;

struct TestBlock {
    Actor actor;
    BgMovingObject collision;
    int32_t slot;
    Vec3f home;
    float phase; // degrees, 0 to 360
};

extern const ActorProfile test_block_profile;
// Profiles 3, 14, 15, 16 and 18.
extern const ActorProfile empty_object_profiles[5];

// The box's eight vertices, read by mbg_load_assets, and its list of ten yellow triangles.
extern GfxVertex test_block_vertices[8];
extern const GfxCommand test_block_list[9];
// The asset pass's step: the box vertices from the program image.
void mbg_load_assets(void);

void install_test_block_actors(void);
