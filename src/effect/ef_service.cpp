// The effect service table's slots and the shared routines behind them.
#include "effect/ef_control.h"
#include "effect/ef_util.h"

#include "game/camera.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_weather.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/geometry.h"
#include "static/gamemath/matrix.h"

effect_service_table* effect_service(void) { return service_table_pointers().effect_service; }

// Writes each slot of the table, including null in the two unused ones, so a table with old
// contents is fully replaced. Callers must not call through those two.
void effect_service_install(effect_service_table* t) {
    t->make = &ef_make;
    t->kill = &ef_kill;
    t->rotate_xz = &effect_rotate_xz;
    t->random_direction = &effect_random_direction;
    t->renew_timer = &ef_renew_timer;
    t->lerp_by_frame = &effect_lerp_by_frame;
    t->push_billboard_matrix = &effect_push_billboard_matrix;
    t->push_model_matrix = &effect_push_model_matrix;
    t->unused_9 = nullptr;
    t->unused_10 = nullptr;
    t->spawn_instance = &ef_spawn_instance;
    t->key_colours = &effect_key_colours;
    t->set_light_colour = &ef_set_light_colour;
    t->fade_by_distance = &effect_fade_by_distance;
    t->in_camera_block = &effect_in_camera_block;
    t->get_light_colour = &ef_get_light_colour;
    t->block_centre = &effect_block_centre;
    t->kill_by_owner = &ef_kill_by_owner;
}

// Clamps to the end values outside the range. Equal start and end give the first value at any
// frame, which also keeps the division from having a zero divisor. Frame 5 of 0 to 10, going from
// 0 to 200, gives 100.
float effect_lerp_by_frame(int16_t frame, int16_t start, int16_t end, float from, float to) {
    if (start == end || frame <= start) return from;
    if (frame >= end) return to;
    return from + (to - from) / static_cast<float>(end - start) * static_cast<float>(frame - start);
}

// The same rule as the frame version, but with fractional times, so movement stays smooth between
// whole frames.
float lerp_by_time(float t, float start, float end, float from, float to) {
    if (start == end || t <= start) return from;
    if (t >= end) return to;
    return from + (to - from) / (end - start) * (t - start);
}

// Both inputs are read before either is written, since each result needs both old values. A
// quarter turn takes +z to +x, and y is untouched.
void effect_rotate_xz(Vec3f* v, float radians) {
    const float s = angle_sin_radians(radians), c = angle_cos_radians(radians);
    const float x = v->x, z = v->z;
    v->x = x * c + z * s;
    v->z = z * c - x * s;
}

// Tilts an upright vector of the given length, first about z and then about x. The spreads are
// full widths in degrees centred on upright, so 60 means up to 30 either way. The result is the z
// tilt in 16-bit angle units, where 30 degrees is about 5461, or 0 without a z spread; the x tilt
// is not reported. A null output is allowed when just the angle is wanted.
int16_t effect_random_direction(Vec3f* out, float length, float spread_z, float spread_x) {
    Vec3f v{0.0f, length, 0.0f};
    float az = 0.0f;
    if (spread_z != 0.0f) {
        az = (random_float01() * spread_z - spread_z * 0.5f) * 0.017453292f;
        vec3_rotate_z_radians(&v, az);
    }
    if (spread_x != 0.0f) vec3_rotate_x_radians(&v, (random_float01() * spread_x - spread_x * 0.5f) * 0.017453292f);
    if (out != nullptr) *out = v;
    return static_cast<int16_t>(static_cast<int32_t>(az * 10430.378f));
}

// Splits a flat register number into its group and its index within that group.
int16_t effect_debug_register(int32_t number) {
    return debug_reg(number / kDebugRegistersPerGroup, number % kDebugRegistersPerGroup);
}

namespace {
// The register counts in hundredths, so 0 leaves sizes unchanged and 50 makes them half as large
// again.
float debug_scale_factor() { return 1.0f + static_cast<float>(effect_debug_register(3195)) * 0.01f; }
} // namespace

void effect_push_billboard_matrix(PlayState* play, const Vec3f* position, const Vec3f* scale) {
    GraphContext* graph = play->state.graph;
    gfx_setup_translucent(graph);
    // The matrix memory comes from the tail of the opaque list's arena, although the commands that
    // use it go to the translucent list. If that arena is full, no matrix commands are added.
    auto* m = static_cast<Q64Mtx*>(two_end_arena_alloc_tail(graph_list(graph, kListOpaque), sizeof(Q64Mtx)));
    if (m == nullptr) return;
    const float k = debug_scale_factor();
    fmtx_scale_translate(m, scale->x * k, scale->y * k, scale->z * k, position->x, position->y, position->z);
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    gfx_list_append(list, 0xDA380001u, gfx_addr32(play->billboard_fixed), play->billboard_fixed);
}

// Composes position, billboard, offset and scale in that order. The offset therefore runs along
// the billboard's axes and is not stretched by the scale; swapping the steps would move effects
// that sit beside a head. Three debug registers shift the offset by whole units.
void effect_push_model_matrix(PlayState* play, const Vec3f* position, const Vec3f* scale, const Vec3f* offset) {
    GraphContext* graph = play->state.graph;
    gfx_setup_translucent(graph);
    const float k = debug_scale_factor();
    mtxstk_translate(position->x, position->y, position->z, 0);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_translate(offset->x + static_cast<float>(effect_debug_register(3192)),
                     offset->y + static_cast<float>(effect_debug_register(3193)),
                     offset->z + static_cast<float>(effect_debug_register(3194)), kMtxCompose);
    mtxstk_scale(scale->x * k, scale->y * k, scale->z * k, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    if (m != nullptr) gfx_list_append(graph_list(graph, kListTranslucent), 0xDA380003u, gfx_addr32(m), m);
}

// Evaluates nine independent channels. Key times are doubled to get frames, so a key from 5 to 10
// runs over frames 10 to 20; going from 0 to 200 it gives 100 at frame 15. A channel that is not
// animated keeps its first value. Fractions are cut off, and the values must fit a byte.
void effect_key_colours(uint8_t out[9], const EffectColourKey* keys, int16_t frame) {
    for (int i = 0; i < 9; i++) {
        const EffectColourKey& k = keys[i];
        const float v = k.animated != 0 ? effect_lerp_by_frame(frame, static_cast<int16_t>(2 * k.start),
                                                               static_cast<int16_t>(2 * k.end), k.from, k.to)
                                        : k.from;
        out[i] = static_cast<uint8_t>(static_cast<int32_t>(v));
    }
}

// The first output channel comes from the colour's lowest byte, and its highest byte is ignored
// because alpha is always 255. The factor runs from the near scale at distance 0 to the far scale
// at the range and beyond. With scales 1 and 0.5 and range 100, distance 25 gives 0.875.
void effect_fade_by_distance(uint8_t out[4], uint32_t colour, const Vec3f* position, PlayState* play, float near_scale,
                             float far_scale, float range) {
    const uint8_t rgb[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                            static_cast<uint8_t>(colour >> 16)};
    const Actor* player = player_lib_get_actor(play);
    // Without a player the colour is shown at full strength.
    float factor = 1.0f;
    if (player != nullptr) {
        const float d = vec3_distance(position, &player->world.pos);
        factor = d > range ? far_scale : far_scale + (1.0f - d / range) * (near_scale - far_scale);
    }
    for (int c = 0; c < 3; c++) out[c] = static_cast<uint8_t>(static_cast<int32_t>(rgb[c] * factor));
    out[3] = 255;
}

// A failed lookup for either the position or the camera centre counts as not being in the same
// block.
int32_t effect_in_camera_block(const Vec3f* position) {
    int32_t column, row, camera_column, camera_row;
    if (!field_pos_to_block(&column, &row, position)) return 0;
    if (!field_pos_to_block(&camera_column, &camera_row, camera_center())) return 0;
    return column == camera_column && row == camera_row ? 1 : 0;
}

// The output is cleared first, so a failed lookup returns 0 and leaves a zero vector. Adding 320
// on both axes moves from the block's origin to its middle, at height 0.
int32_t effect_block_centre(Vec3f* out, int32_t landmark_kind) {
    *out = {};
    int32_t column, row;
    if (!field_find_block_of_kind(&column, &row, static_cast<uint32_t>(landmark_kind))) return 0;
    float x, z;
    if (!field_block_origin(&x, &z, column, row)) return 0;
    *out = {x + 320.0f, 0.0f, z + 320.0f};
    return 1;
}

// Goes through the type's make, unlike the spawn below, which asks for an instance directly.
// Without a service it returns 0 and does nothing.
int32_t ef_request(int32_t type, const Vec3f* position, int32_t priority, int16_t angle, PlayState* play,
                   uint16_t argument, int16_t param_a, int16_t param_b) {
    effect_service_table* service = effect_service();
    if (service == nullptr) return 0;
    return service->make(type, position, priority, angle, play, argument, param_a, param_b);
}

// Makes use this once they have settled the position and offset. The instance is turned into a
// handle for the caller, and just the low byte of the priority is passed on.
int32_t ef_spawn(int16_t type, const Vec3f* position, const Vec3f* offset, PlayState* play, const void* ct_arg,
                 uint16_t argument, int32_t priority, int16_t param_a, int16_t param_b) {
    effect_service_table* service = effect_service();
    if (service == nullptr) return 0;
    return effect_handle(service->spawn_instance(type, position, offset, play, ct_arg, argument,
                                                 static_cast<uint8_t>(priority), param_a, param_b));
}

void effect_integrate(effect_instance* e, float f) { effect_integrate_into(e, &e->pos, f); }

// Velocity changes first and the point then moves by the new velocity, so the order affects the
// path: velocity 1 with acceleration -0.1 and factor 1 moves the point 0.9. Each call also
// accelerates the effect, so a second call in one step for another point would speed it up twice.
void effect_integrate_into(effect_instance* e, Vec3f* point, float f) {
    e->velocity.x += e->accel.x * f;
    e->velocity.y += e->accel.y * f;
    e->velocity.z += e->accel.z * f;
    point->x += e->velocity.x * f;
    point->y += e->velocity.y * f;
    point->z += e->velocity.z * f;
}

float effect_frame_factor(PlayState* play) { return static_cast<float>(play->state.graph->frame_factor); }
int32_t effect_season(void) { return game_clock().season; }
int32_t effect_weather(void) { return weather_for_demo(); }
