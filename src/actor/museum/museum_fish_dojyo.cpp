// Group 12, the loach: the mid-water design with a pitch that wobbles with the body, dives between
// the bottom and the surface of its band, and rests near the bottom between trips. Its steps run
// inside the shared mid-water move (museum_fish_midwater.cpp); this file draws it.
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_midwater.h"
#include "static/gamemath/matrix.h"

#include <cmath>

void dojyo_draw(MuseumFish* f, PlayState* play) {
    const float po = f->params.pivot_offset, c = angle_cos_f32(f->pitch);
    mtxstk_push();
    mtxstk_translate(f->position.x, f->position.y, f->position.z, 0);
    mtxstk_rotate_y(f->yaw, kMtxCompose);
    mtxstk_translate(0.0f, 0.0f, (0.5f * c + std::fabs(c)) * po, kMtxCompose);
    mtxstk_rotate_x(f->pitch, kMtxCompose);
    mtxstk_translate(0.0f, 0.0f, -0.5f * c * po, kMtxCompose);
    mtxstk_scale(f->params.scale, f->params.scale, f->params.scale, kMtxCompose);
    museum_fish_draw_skeleton_here(f, play, &dojyo_joint);
    mtxstk_pop();
}

int32_t dojyo_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles* r,
                    Vec3f*) {
    const auto* f = static_cast<const MuseumFish*>(arg);
    const int32_t b = f->bend;
    if (joint == 1) {
        r->x = museum_fish_clamp_angle(r->x + b, -0x2000, 0x1C71);
        r->y = museum_fish_clamp_angle(r->y + b, -0x1C71, 0x1C71);
    } else if (joint == 2) {
        r->z = museum_fish_clamp_angle(r->z - midwater_pitch_lag(f), -0x1C71, 0x1C71);
        const auto y = static_cast<int32_t>((0.8f * f->draw_offset.x + 1.0f) * static_cast<float>(r->y));
        r->y = museum_fish_clamp_angle(y - b, -0x38E3, 0x38E3);
    }
    return 1;
}
