// TREE_LEAF: a leaf thrown off a shaken tree or bush: it flies up turning over, then flutters
// down from side to side and fades. param_b: bit 15 short life, bits 13-14 the variant, bit 12 a
// small leaf, bits 0-11 the tree kind.
#include "effect/ef_assets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <cmath>

// Throws up a single leaf and lets it fall in two phases. The constructor unpacks param_b into the
// work slots and sets launch speed and life by tree kind; move turns the leaf while it rises, then
// changes to a swaying fall once the upward speed is used up. work[0] and work[1] are the turning
// angles, work[2] the phase, work[3] the place in the sway, work[4] the variant and work[5] the
// small flag. Draw reads them all but the phase, sway and small flag, and adds offset to pos.
int32_t ef_tree_leaf_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    return ef_spawn(TREE_LEAF, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_tree_leaf_ct(effect_instance* e, PlayState*, const void*) {
    // Example: 0xA005 gives a short life, variant 1, normal size and kind 5.
    const auto bits = static_cast<uint16_t>(e->param_b);
    const bool short_life = (bits & 0x8000) != 0;
    e->work[4] = static_cast<int16_t>((bits >> 13) & 3);
    e->work[5] = (bits & 0x1000) != 0 ? 1 : 0;
    // param_b is overwritten with the bare kind, which draw reads later, so the flag bits must be
    // taken out before this.
    const int16_t kind = e->param_b = static_cast<int16_t>(bits & 0x0FFF);
    // One random value serves both axes, so leaves start spread along a diagonal.
    const float shift = random_float_centered() * 8.0f;
    e->pos.x += shift;
    e->pos.z += shift;
    e->offset = {};
    const float s = 2.5f + 1.3f * random_float01();
    bool long_life = true;
    switch (kind) {
    case 1: effect_random_direction(&e->velocity, 1.5f * s, 20.0f, 20.0f); break;
    case 2: effect_random_direction(&e->velocity, 1.8f * s, 32.0f, 32.0f); break;
    case 3: effect_random_direction(&e->velocity, 1.6f * s, 32.0f, 32.0f); break;
    // These kinds get only a slight drift. y may start at or below zero, and then the first move
    // goes straight to the fall.
    case 4:
    case 6: {
        const float x = random_float_centered() * 2.0f, y = random_float_centered();
        e->velocity = {x, y, random_float01()};
        break;
    }
    case 5: effect_random_direction(&e->velocity, s, 32.0f, 32.0f); break;
    case 7:
        effect_random_direction(&e->velocity, s, 32.0f, 32.0f);
        long_life = false;
        break;
    default:
        effect_random_direction(&e->velocity, s, 20.0f, 20.0f);
        long_life = false;
        break;
    }
    // Kinds 1 to 6 live 80, or 40 when short; kind 7 and the rest live 60, or 20.
    e->timer = long_life ? (short_life ? 40 : 80) : (short_life ? 20 : 60);
    e->work[2] = 0;
    e->work[0] = static_cast<int16_t>(random_u32());
    e->work[1] = static_cast<int16_t>(random_u32());
    e->work[3] = static_cast<int16_t>(random_u32());
    float scale = kind > 3 ? 0.0106f : 0.0102f;
    if (e->work[5] != 0) scale = 0.007f;
    e->scale = {scale, scale, scale};
    // The braking is a twentieth of the launch speed, so fast and slow leaves alike stop rising
    // after about 20 frame units. velocity must be set before this.
    e->accel = {0.0f, -0.05f * e->velocity.y, 0.0f};
}

void ef_tree_leaf_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    effect_integrate(e, f);
    if (e->work[2] == 0) {
        e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(640.0f * f));
        e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int32_t>(640.0f * f));
        // The top of the flight: braking gives way to the same constant pull for each leaf. The
        // sway starts on the next call.
        if (e->velocity.y <= 0.0f) {
            e->work[2] = 1;
            e->accel.y = -0.05f;
        }
        return;
    }
    // The sway is worked out afresh in offset and never added into pos, so it cannot build up. At
    // sine 1 it is 2 along x and -2 along z.
    const float sway = angle_sin_f32(e->work[3]) * 2.0f;
    e->offset = {sway, 0.0f, -sway};
    // The exponent makes the drag independent of frame rate: one step with f 2 and two steps with
    // f 1 both leave 0.95 of the speed.
    const float drag = std::pow(0.95f, f / 2.0f);
    e->velocity.x *= drag;
    e->velocity.z *= drag;
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(1634.0f * f));
    e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int32_t>(1634.0f * f));
    // A full swing takes 65536 / 2560, about 26 frame units; the angle wraps round in 16 bits.
    e->work[3] = static_cast<int16_t>(e->work[3] + static_cast<int32_t>(2560.0f * f));
}

void ef_tree_leaf_draw(effect_instance* e, PlayState* play) {
    // The field's three leaf textures of the season.
    uint8_t** leaves = field_info_part2();
    if (leaves == nullptr) return;
    const int16_t kind = e->param_b;
    const int32_t variant = e->work[4];
    const EffectModel* model = &effect_models.bush_leaf;
    const void* texture = nullptr;
    if (kind > 3) {
        if (leaves[0] == nullptr || leaves[2] == nullptr) return;
        // Variants 1 and 2 share the middle texture and differ by model; 0 and 3 differ by texture
        // and take their model from the kind.
        texture = variant == 0 ? leaves[0] : (variant == 3 ? leaves[2] : leaves[1]);
        if (variant == 1)
            model = &effect_models.tree_leaf[0];
        else if (variant == 2)
            model = &effect_models.tree_leaf[1];
        else
            model = &effect_models.tree_leaf[kind > 5 ? 2 : 3];
    }
    GraphContext* graph = play->state.graph;
    auto* m = static_cast<Q64Mtx*>(two_end_arena_alloc_tail(graph_list(graph, kListOpaque), sizeof(Q64Mtx)));
    // Without room for the matrix the leaf is left out for this frame only.
    if (m == nullptr) return;
    fmtx_scale_rotate_translate(m, e->scale.x, e->scale.y, e->scale.z, e->work[0], 0, e->work[1],
                                e->pos.x + e->offset.x, e->pos.y + e->offset.y, e->pos.z + e->offset.z);
    TwoEndArena* list = effect_translucent(play);
    gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    // Kinds up to 3 use the bush model and bind no texture here.
    if (texture != nullptr) effect_segment(list, 8, texture, sizeof field_info::palette_store[0]);
    // The leaf fades over the last 28 counts of the timer: at 14, 127.5 is cut to 127.
    const auto alpha = static_cast<uint8_t>(static_cast<int32_t>(effect_lerp_by_frame(e->timer, 0, 28, 0.0f, 255.0f)));
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, alpha));
    effect_call(list, model);
}
