// EATING: crumbs cycling in front of a mouth.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

#include <algorithm>

// The last two parameters are ignored and stored as zero. A zero offset is passed explicitly, as
// the draw hands the instance's offset to the matrix.
int32_t ef_eating_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument, int16_t,
                       int16_t) {
    const Vec3f none{};
    return ef_spawn(EATING, position, &none, play, &angle, argument, priority, 0, 0);
}

void ef_eating_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t a = *static_cast<const int16_t*>(ct_arg);
    // One owner eats from further ahead and lower.
    const bool far = e->argument == 0xD000;
    const float reach = far ? 15.0f : 13.0f;
    // At angle 0 the whole reach goes along z: 13 units ahead, or 15 for the owner tested above.
    e->pos.x += reach * angle_sin_f32(a);
    e->pos.y -= far ? 15.0f : 10.0f;
    e->pos.z += reach * angle_cos_f32(a);
    e->scale = {0.0045f, 0.0045f, 0.0045f};
    e->timer = 44;
    e->work[0] = 0;
}

void ef_eating_draw(effect_instance* e, PlayState* play) {
    // Four frames an image, repeating after 16: at 21 elapsed, 21 >> 2 is 5 and the mask gives
    // image 1. The clamp matters because -1 would shift and mask to image 3.
    const int32_t frame = (static_cast<int32_t>(std::max(44.0f - e->time_left, 0.0f)) >> 2) & 3;
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    effect_call(effect_translucent(play), &effect_mark_models.eating[frame]);
}
