// YOUNG_TREE: a young tree that sways about the line of sight and drops leaves (and snow in
// winter), or is flung up tumbling one way or the other and fades. param_a the motion (0 long
// sway, 1 and 2 flung, 3 short sway), param_b the tree kind (0 and 3 broad-leaf, 1 palm, 2 cedar).
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {

constexpr int32_t kWinter = 3, kBlossomTerm = 4;

// Decides the motion, the lifetime and the fade alike, so the constructor, the move and the draw
// have to agree on it.
bool flung(const effect_instance* e) { return e->param_a == 1 || e->param_a == 2; }

} // namespace

int32_t ef_young_tree_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b) {
    return ef_spawn(YOUNG_TREE, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_young_tree_ct(effect_instance* e, PlayState* play, const void*) {
    e->scale = {0.0103f, 0.0095f, 0.0095f};
    e->velocity = {};
    if (flung(e)) {
        e->velocity.y = 0.75f;
        e->accel = {0.0f, -0.05f, 0.0f};
        e->timer = 40;
    } else {
        e->accel = {};
        // The short sway lasts 14 frames, too few for the leaf counter in the move to fill at a
        // frame factor of 1.
        e->timer = e->param_a == 3 ? 14 : 82;
    }
    e->work[1] = e->work[2] = e->work[3] = 0;
    const Vec3f& eye = play->camera.eye;
    const Vec3f& at = play->camera.center;
    const Vec3f d{eye.x - at.x, eye.y - at.y, eye.z - at.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The unit vector from the point looked at to the eye is the axis of the sway, fixed at
    // creation even if the camera moves later. If the two points coincide the z axis stands in,
    // which avoids a division by zero.
    e->offset = length > 0.0f ? Vec3f{d.x / length, d.y / length, d.z / length} : Vec3f{0.0f, 0.0f, 1.0f};
    // The season is kept for the tree's whole life, while the blossom term is read from the clock
    // again on each use.
    e->work[0] = static_cast<int16_t>(effect_season());
}

void ef_young_tree_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    effect_integrate(e, f);
    if (e->param_a == 1) {
        // At a frame factor of 1 the 40 frames add up to 15360, a little under a quarter turn;
        // param_a 2 turns the same amount the other way.
        e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int32_t>(384.0f * f));
        return;
    }
    if (e->param_a == 2) {
        e->work[1] = static_cast<int16_t>(e->work[1] - static_cast<int32_t>(384.0f * f));
        return;
    }
    // The swing dies down with the time left. The short sway starts with 14 frames left, so its
    // amplitude begins at 14 / 40 * 2184, about 764.
    const float amplitude = effect_lerp_by_frame(static_cast<int16_t>(e->time_left), 0, 40, 0.0f, 2184.0f);
    e->work[1] = static_cast<int16_t>(static_cast<int32_t>(angle_sin_f32(e->work[2]) * amplitude));
    e->work[2] = static_cast<int16_t>(e->work[2] + static_cast<int32_t>(3176.0f * f));
    // Counts towards the next leaf: at a frame factor of 1 it reaches 32000 on every 32nd move.
    // The excess is carried over, so the rhythm does not slip.
    e->work[3] = static_cast<int16_t>(e->work[3] + static_cast<int32_t>(1000.0f * f));
    if (e->work[3] < 32000) return;
    e->work[3] = static_cast<int16_t>(e->work[3] - 32000);
    // Packs the leaf request: the low bits hold 6 in the blossom term and 4 otherwise, and the
    // tree kind sits from bit 13 up. A cedar outside the blossom term gives 0x8000 + 0x4004 =
    // 0xC004.
    int32_t v = game_clock().term == kBlossomTerm ? 6 : 4;
    if (e->param_b == 1) v += 0x2000;
    if (e->param_b == 2) v += 0x4000;
    if (e->param_b == 3) v += 0x6000;
    const Vec3f leaf{e->pos.x + random_float_centered() * 30.0f, e->pos.y + random_float01() * 30.0f, e->pos.z};
    ef_request(TREE_LEAF, &leaf, 2, 0, play, 0xFFFF, 0, static_cast<int16_t>(0x8000 + v));
    if (e->work[0] != kWinter) return;
    const Vec3f snow{e->pos.x + random_float_centered() * 30.0f, e->pos.y + random_float01() * 30.0f, e->pos.z};
    ef_request(WINTER_TWIG, &snow, 2, 0, play, 0xFFFF, 0, 0);
}

void ef_young_tree_draw(effect_instance* e, PlayState* play) {
    // The field's textures of the season; none outside a field.
    uint8_t** textures = field_info_part2();
    if (textures == nullptr) return;
    const auto left = static_cast<int16_t>(e->time_left);
    // A flung tree fades through all its 40 frames, a swaying one only over its last 8.
    const float alpha = flung(e) ? effect_lerp_by_frame(static_cast<int16_t>(40 - left), 0, 40, 255.0f, 0.0f)
                                 : effect_lerp_by_frame(left, 0, 8, 0.0f, 255.0f);
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y + 3.0f, e->pos.z + 3.0f, 0);
    float pivot = 0.0f;
    if (e->param_b == 1) pivot = 5.0f + static_cast<float>(effect_debug_register(3476));
    if (e->param_b == 2) pivot = 15.0f;
    // Moving up by the pivot, turning and moving back down makes the palm and the cedar turn about
    // a point above their origin. The broad-leaf trees turn about the origin itself.
    if (pivot != 0.0f) mtxstk_translate(0.0f, pivot, 0.0f, kMtxCompose);
    mtxstk_rotate_axis(e->work[1], &e->offset, kMtxCompose);
    if (pivot != 0.0f) mtxstk_translate(0.0f, -pivot, 0.0f, kMtxCompose);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    // Kind 3 shares the broad-leaf model with kind 0 but has a texture of its own, entry 2; the
    // palm and the cedar share entry 1.
    effect_segment(list, 8, textures[e->param_b == 0 ? 0 : (e->param_b == 3 ? 2 : 1)],
                   sizeof field_info::palette_store[0]);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, static_cast<uint8_t>(static_cast<int32_t>(alpha))));
    const int32_t kind = e->param_b == 1 ? 1 : (e->param_b == 2 ? 2 : 0);
    const EffectModel* model = &effect_ground_models.young_tree[kind][e->work[0] == kWinter ? 1 : 0];
    // Only the broad-leaf tree blossoms.
    if (kind == 0 && e->work[0] != kWinter && game_clock().term == kBlossomTerm)
        model = &effect_ground_models.young_tree_blossom;
    gfx_list_append(list, 0xD5020001u, 0, nullptr);
    effect_call(list, model);
    gfx_list_append(list, 0xD5020000u, 0, nullptr);
}
