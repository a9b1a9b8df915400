// SCHEME: a sly-look mark beside a head that unfolds sideways, plays its sound and after 10
// frames starts its sparkle at the spawn position.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/camera.h"
#include "game/m_sound.h"

namespace {
// What the make hands the ct.
struct SchemeStart {
    int32_t priority;
    int16_t angle;
    uint16_t argument;
};
} // namespace

// The shifted position is written back through the pointer, so the caller's own vector moves too.
// The start values live on this stack frame, so the ct has to copy what it needs.
int32_t ef_scheme_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument, int16_t,
                       int16_t) {
    const Vec3f ahead = mark_turned({0.0f, 0.0f, 6.9f}, angle);
    *position = {position->x + ahead.x, position->y + ahead.y, position->z + ahead.z};
    const Vec3f none{};
    const SchemeStart start{priority, angle, argument};
    return ef_spawn(SCHEME, position, &none, play, &start, argument, priority, 0, 0);
}

void ef_scheme_ct(effect_instance* e, PlayState* play, const void* ct_arg) {
    const auto* start = static_cast<const SchemeStart*>(ct_arg);
    // The acceleration field is used as storage here: it keeps the spawn position from before the
    // shifts below, and the move hands it to the sparkle.
    e->accel = e->pos;
    e->scale = {0.0f, 0.02f, 0.017f};
    e->timer = 54;
    e->pos.y -= 3.0f;
    e->pos.z += 10.0f;
    e->work[2] = static_cast<int16_t>(start->priority);
    e->work[1] = start->angle;
    e->work[3] = static_cast<int16_t>(start->argument);
    // The 16-bit wrap leaves the angle relative to the camera's reverse direction, and each half
    // circle picks one side. With the camera at 0, angle 0x9000 gives 0x1000, so the mark goes to
    // x -15 with model 1; angle 0x4000 gives 0xC000, so it goes to x +15 with model 0.
    const auto d = static_cast<uint16_t>(start->angle - (camera_direction_y(play) + 0x8000));
    if (d < 0x8000) {
        e->offset.x -= 15.0f;
        e->work[0] = 1;
    } else {
        e->offset.x += 15.0f;
        e->work[0] = 0;
    }
    e->offset.z = 15.0f;
    e->work[4] = 0;
}

void ef_scheme_move(effect_instance* e, PlayState* play) {
    // The fifth work slot steps from 0 to 1 to 2, so the sound and the sparkle request each happen
    // once however often the move runs.
    if (e->work[4] == 0) {
        sound_source_se_start(279, &e->pos);
        e->work[4] = 1;
    }
    if (e->work[4] == 1 && 54.0f - e->time_left >= 10.0f) {
        ef_request(SCHEME_SPARKLE, &e->accel, e->work[2], e->work[1], play, static_cast<uint16_t>(e->work[3]), 0, 0);
        e->work[4] = 2;
    }
}

void ef_scheme_draw(effect_instance* e, PlayState* play) {
    const float t = 54.0f - e->time_left;
    e->scale.x = lerp_by_time(t, 0.0f, 8.0f, 0.0f, 0.017f);
    // Alpha holds at 200 until frame 46 and then falls to 0 at frame 54; at frame 50 it is 100.
    const auto alpha = static_cast<int32_t>(lerp_by_time(t, 46.0f, 54.0f, 200.0f, 0.0f));
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, static_cast<uint32_t>(alpha & 0xFF));
    effect_call(list, &effect_mark_models.scheme[e->work[0] != 0 ? 1 : 0]);
}
