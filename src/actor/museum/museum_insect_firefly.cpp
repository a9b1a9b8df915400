/*
 * Animates the museum's fireflies: one perched on a stalk, and free fliers kept in slots of
 * insect_exhibit->current. firefly_init prepares the perched record and clears the flier slots,
 * firefly_move steps the perched one and then spawns, fades and flies the others, and firefly_draw
 * reads the results. Both sorts share the glow and light helpers; work[4] tells them apart, 0 for
 * the perched one and slot index plus one for a flier. A light_slot of -1 means no light is held,
 * so it must be set before those helpers see a record.
 */
#include "actor/museum/museum_insect_kinds.h"
#include "actor/museum/museum_insect_mechanics.h"

#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_environment.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <cstring>

namespace {

constexpr uint8_t kRed = 120, kGreen = 255, kBlue = 180;
constexpr float kLightReach = 160.0f;
constexpr int16_t kLightRadius = 150;
constexpr Vec3f kStalk = {258, 62, 258.5f};

// value_b holds two s16 values: the bob phase and the wanted heading (the stalk's wanted tilt).
int16_t half(const ExhibitInsect* r, int32_t n) {
    // Copied bytewise, since reading value_b through an int16_t pointer would break the aliasing
    // rules; n must be 0 or 1.
    int16_t v[2];
    std::memcpy(v, &r->value_b, sizeof v);
    return v[n];
}
void set_half(ExhibitInsect* r, int32_t n, int16_t value) {
    int16_t v[2];
    std::memcpy(v, &r->value_b, sizeof v);
    v[n] = value;
    std::memcpy(&r->value_b, v, sizeof v);
}
int16_t bob_phase(const ExhibitInsect* r) { return half(r, 0); }
int16_t wanted_heading(const ExhibitInsect* r) { return half(r, 1); }

Vec3f light_point(const ExhibitInsect* r) { return {r->pos.x, r->pos.y, r->pos.z + 10.0f}; }

// Returns early without a light, so callers need not test first; the reset to -1 keeps a slot from
// being removed twice.
void release_light(ExhibitInsect* r, PlayState* play) {
    if (r->light_slot == -1) return;
    env_light_remove(r->light_slot, play);
    r->light_slot = -1;
}

void follow_light(const ExhibitInsect* r) {
    if (r->light_slot == -1) return;
    const Vec3f at = light_point(r);
    env_light_set(r->light_slot, &at, kRed, kGreen, kBlue, r->work[5]);
}

ExhibitInsect* fliers() { return insect_exhibit != nullptr ? insect_exhibit->current + kInsectFirstFirefly : nullptr; }

void spawn(ExhibitInsect* f, int32_t slot) {
    *f = {};
    f->flags = kInsectInUse;
    f->kind = 27;
    f->light_slot = -1;
    f->pos = {289.0f + random_float_centered() * 50.0f, 30.0f, 218.0f + random_float_centered() * 36.0f};
    f->value_a = 30.0f;
    f->frame = 0.0f;
    // frame_speed holds the cruising height here, 100 to 150; firefly_fly eases value_a towards
    // it, so a new flier climbs from 30.
    f->frame_speed = 100.0f + random_float01() * 50.0f;
    f->work[0] = static_cast<int16_t>(insect_random(180.0f));
    set_half(f, 0, insect_random_angle());
    f->rot.y = insect_random_angle();
    set_half(f, 1, insect_random_angle());
    f->speed = 0.75f;
    f->work[4] = static_cast<int16_t>(slot);
    f->timer = static_cast<int16_t>(60 + insect_random(120.0f));
}

void draw_glow(const ExhibitInsect* r, PlayState* play) {
    follow_light(r);
    if (r->frame < 0.008f) return;
    Vec3f at = r->pos;
    if (r->work[4] == 0) {
        // The perched glow follows the tilted stalk: with rot.z and work[7] both 0 it sits 3 below
        // the stalk's origin and 7 further along z.
        const auto tilt = static_cast<int16_t>(-r->rot.z);
        at.x += -3.0f * angle_sin_f32(tilt);
        at.y += -3.0f * angle_cos_f32(tilt);
        at.z += angle_cos_f32(r->work[7]) + 6.0f;
    }
    mtxstk_push();
    mtxstk_translate(at.x, at.y, at.z, 0);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    insect_draw_matrix(play, kListTranslucent);
    const int32_t b = static_cast<uint8_t>(r->work[3]);
    // The fade cuts the blend weight b and its complement alike: with b 200 and frame 0.5 the
    // first picture gets 200 - 100 = 100 and the second 55 - 27 = 28.
    const float dim = 1.0f - r->frame;
    const auto first = static_cast<uint32_t>(b - static_cast<int32_t>(static_cast<float>(b) * dim)) & 0xFF;
    const auto second =
        static_cast<uint32_t>((255 - b) - static_cast<int32_t>(static_cast<float>(255 - b) * dim)) & 0xFF;
    insect_draw_env_colour(play, kListTranslucent, 0x00FF9B00u | first);
    insect_draw_frame(play, kListTranslucent, 27, r->work[1]);
    insect_draw_env_colour(play, kListTranslucent, 0x00FF9B00u | second);
    insect_draw_frame(play, kListTranslucent, 27, r->work[2]);
    mtxstk_pop();
    insect_exhibit_draw_shadow(r, play);
}

} // namespace

// Advances the glow cycle in work[0] and moves the light radius in work[5] towards work[6] by 3 a
// step, so 0 to 150 takes 50 steps. Six bands of 30 steps cross-fade pictures 0 to 3 and back; a
// band ends almost full on the picture that the next one starts with, so no jump shows.
void firefly_glow(ExhibitInsect* r) {
    const int32_t n = r->work[0];
    struct Band {
        int16_t first, second;
        bool rising;
    };
    static constexpr Band kBands[6] = {{0, 1, false}, {1, 2, false}, {2, 3, false},
                                       {2, 3, true},  {1, 2, true},  {0, 1, true}};
    if (n >= 180) {
        r->work[0] = 0;
    } else {
        const Band& band = kBands[n / 30];
        // At n 45 the entry is band 1, falling, and part is 127.5, so picture 1 gets weight 127
        // and picture 2 the other 128.
        const float part = static_cast<float>(n % 30) / 30.0f * 255.0f;
        r->work[1] = band.first;
        r->work[2] = band.second;
        r->work[3] =
            static_cast<int16_t>(band.rising ? static_cast<int32_t>(part) : static_cast<int32_t>(255.0f - part));
    }
    r->work[0] = static_cast<int16_t>(r->work[0] + 1);
    if (r->work[6] != 0) {
        r->work[5] = static_cast<int16_t>(r->work[5] + 3 > r->work[6] ? r->work[6] : r->work[5] + 3);
    } else {
        r->work[5] = static_cast<int16_t>(r->work[5] - 3 < 0 ? 0 : r->work[5] - 3);
    }
    env_light_set_radius(r->light_slot, r->work[5]);
}

// Sets the radius that firefly_glow works towards and takes or drops the light. Out of reach, the
// slot is held until the radius has shrunk to 0, so the light dims out instead of vanishing.
void firefly_light(ExhibitInsect* r, PlayState* play) {
    Vec3f player{};
    const bool near = insect_player_pos(play, &player) && vec3_distance(&player, &r->pos) <= kLightReach;
    if (!near) {
        r->work[6] = 0;
        if (r->light_slot != -1 && r->work[5] == 0) release_light(r, play);
        return;
    }
    r->work[6] = kLightRadius;
    // A fading firefly (and the perched one while it sleeps) takes no light.
    const bool fading = (r->flags & kInsectFading) || (r->work[4] == 0 && !r->awake);
    if (r->light_slot == -1 && !fading) {
        const Vec3f at = light_point(r);
        r->light_slot = env_light_add(play, &at, kRed, kGreen, kBlue, r->work[5]);
    }
}

void firefly_fly(ExhibitInsect* f, PlayState* play) {
    follow_light(f);
    f->timer = static_cast<int16_t>(f->timer - 1);
    if (f->flags & kInsectFading) {
        f->frame -= 0.0125f;
        if (f->frame < 0.0125f) {
            // The light has to go before the slot is freed, because spawn overwrites light_slot
            // and the number would be lost.
            release_light(f, play);
            f->flags = 0;
            return;
        }
    } else {
        f->frame = f->frame + 0.0125f > 1.0f ? 1.0f : f->frame + 0.0125f;
    }
    insect_exhibit_walk(f);
    int16_t heading = wanted_heading(f);
    math_ease_angle(&f->rot.y, heading, 0.025996268f, 91, 45);
    const uint16_t hits = f->flags;
    bool turned = true;
    // An expired timer outranks the limits, and the z limits outrank the x ones. A limit gives a
    // heading back inwards, such as around 0 for low z.
    if (f->timer < 0) {
        heading = insect_random_angle();
    } else if (hits & kInsectLowZ) {
        heading = insect_heading_near(0, 30.0f);
    } else if (hits & kInsectHighZ) {
        heading = insect_heading_near(0x8000, 30.0f);
    } else if (hits & kInsectLowX) {
        heading = insect_heading_near(0x4000, 45.0f);
    } else if (hits & kInsectHighX) {
        heading = insect_heading_near(-0x4000, 45.0f);
    } else {
        turned = false;
    }
    if (turned) f->timer = static_cast<int16_t>(60 + insect_random(120.0f));
    set_half(f, 1, heading);
    const auto bob =
        static_cast<int16_t>(bob_phase(f) + static_cast<int32_t>((1.5f + random_float01() * 5.0f) * kInsectDegree));
    set_half(f, 0, bob);
    // The base height is eased apart from the bob, so the swing of 10 units does not feed back
    // into the climb.
    math_ease_f32_simple(&f->value_a, f->frame_speed, 0.16333997f, 0.75f);
    f->pos.y = f->value_a + 10.0f * angle_sin_f32(bob);
    insect_exhibit_push_pillars(f);
    insect_exhibit_bound_wide(f, 360.0f, 40.0f);
    firefly_glow(f);
}

void firefly_init(ExhibitInsect* r, PlayState*) {
    r->flags |= kInsectInUse;
    r->kind = 27;
    r->light_slot = -1;
    r->frame = 1.0f;
    r->frame_speed = 100.0f + random_float01() * 50.0f;
    r->work[0] = static_cast<int16_t>(insect_random(180.0f));
    set_half(r, 0, insect_random_angle());
    r->rot.y = insect_random_angle();
    // At 65536 units a turn this tilt is about 20 degrees; rot.z starts near -25, so the stalk
    // swings over after init.
    set_half(r, 1, 3640);
    r->vel = r->accel = {0, 0, 0};
    r->speed = 0.75f;
    r->work[4] = 0;
    r->timer = static_cast<int16_t>(60 + insect_random(120.0f));
    r->pos = kStalk;
    r->rot.z = -4551;
    r->work[9] = static_cast<int16_t>(600 + insect_random(60.0f));
    if (ExhibitInsect* f = fliers())
        for (int32_t i = 0; i < kInsectFireflies; i++) {
            f[i] = {};
            f[i].light_slot = -1;
        }
}

void firefly_move(ExhibitInsect* r, PlayState* play) {
    r->awake = insect_exhibit_in_window(r) ? 1 : 0;
    firefly_light(r, play);
    follow_light(r);
    firefly_glow(r);
    if (r->awake) {
        r->frame = r->frame + 0.04f > 1.0f ? 1.0f : r->frame + 0.04f;
    } else {
        r->frame -= 0.04f;
        if (r->frame < 0.04f) {
            r->frame = 0.0f;
            release_light(r, play);
        }
    }
    r->work[9] = static_cast<int16_t>(r->work[9] - 1);
    if (r->work[9] < 0) {
        // A nudge after 600 steps or more: the sway in work[7] eases to about -7 degrees, and on
        // arrival the test below sends it back to 0.
        r->work[8] = -1274;
        r->work[9] = static_cast<int16_t>(600 + insect_random(60.0f));
        set_half(r, 1, random_float01() < 0.5f ? insect_heading_near(0, 20.0f) : static_cast<int16_t>(3640));
    }
    if (r->work[8] == r->work[7]) r->work[8] = 0;
    math_ease_angle(&r->rot.z, wanted_heading(r), 0.119888246f, 227, 45);
    math_ease_angle(&r->work[7], r->work[8], 0.119888246f, 136, 0);
    ExhibitInsect* f = fliers();
    if (f == nullptr) return;
    bool fade_began = false, had_flier = false, free_awake = false;
    for (int32_t i = 0; i < kInsectFireflies; i++) {
        ExhibitInsect& flier = f[i];
        if (flier.flags & kInsectInUse) {
            had_flier = true;
            // r->timer is one countdown shared by the flier slots for fading and spawning. While
            // the perched one is awake, a fade also needs a one in ten chance or the register. The
            // fading flag then keeps firefly_light from taking a new light.
            if (!(flier.flags & kInsectFading) && r->timer < 0 &&
                (!r->awake || random_float01() > 0.9f || insect_reg(2895) != 0)) {
                release_light(&flier, play);
                flier.flags |= kInsectFading;
                r->timer = static_cast<int16_t>(insect_random(1500.0f));
                fade_began = true;
            }
            firefly_light(&flier, play);
            firefly_fly(&flier, play);
            flier.scale = r->scale;
        } else if (r->awake) {
            free_awake = true;
            if (r->timer < 0) {
                // Numbers start at 1, because work[4] at 0 would make the light and glow code
                // treat the flier as the perched one.
                spawn(&flier, i + 1);
                flier.awake = 1;
                flier.scale = r->scale;
                r->timer = static_cast<int16_t>(insect_random(300.0f));
            }
        }
    }
    // The shared timer counts when there is something to wait for: a free slot while awake, or
    // fliers to fade while asleep. Awake with full slots and no new fade, it stands still.
    if (fade_began || (!r->awake && had_flier) || free_awake) r->timer = static_cast<int16_t>(r->timer - 1);
}

void firefly_draw(ExhibitInsect* r, PlayState* play) {
    // The view list, when set, replaces the live slots for drawing. If both are null, the stalk
    // and its own glow are still drawn.
    const ExhibitInsect* f = insect_exhibit_firefly_view;
    if (f == nullptr) f = fliers();
    gfx_setup_translucent(play->state.graph);
    if (f != nullptr)
        for (int32_t i = 0; i < kInsectFireflies; i++)
            if (f[i].flags & kInsectInUse) draw_glow(&f[i], play);
    gfx_setup_opaque(play->state.graph);
    mtxstk_push();
    mtxstk_translate(r->pos.x + insect_reg(2896) * 0.01f, r->pos.y + insect_reg(2897) * 0.01f,
                     r->pos.z + insect_reg(2898) * 0.01f, 0);
    mtxstk_rotate_zyx(0, 0, r->rot.z, kMtxCompose);
    mtxstk_rotate_zyx(r->work[7], 0, 0, kMtxCompose);
    mtxstk_rotate_zyx(20024, 0, static_cast<int16_t>(0x8000), kMtxCompose);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    insect_draw_list(play, kListOpaque, insect_exhibit_models.firefly_stalk);
    mtxstk_pop();
    draw_glow(r, play);
}
