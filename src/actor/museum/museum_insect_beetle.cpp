/*
 * Moves and draws beetles on tree trunks: single ones with a flag for climbing, and stags in pairs
 * whose states are procedures in the record. Both creep up and down by the shared gait, within 2
 * units of the home height that init keeps in accel. A stag's climb sets its partner climbing too,
 * and its stop resets the partner's timer, through the partner's record in insect_exhibit. The
 * flag bits reuse those of kInsectBounds but keep clear of kInsectInUse, which partner_of tests.
 */
#include "actor/museum/museum_insect_kinds.h"
#include "actor/museum/museum_insect_mechanics.h"

#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_lib.h"
#include "game/m_museum.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {

// Flag bits of the beetles on their trunks.
enum : uint16_t { kClimbing = 0x2, kAtBottom = 0x4, kAtTop = 0x8, kFacesPartner = 0x10 };
// About -7 degrees at 65536 to the turn: a tilt target that is swapped for 0 once reached, which
// makes a short dip.
constexpr int16_t kStep = -1274;

Vec3f beetle_place(int32_t kind) {
    switch (kind) {
    case 19: return {389.5f, 66.5f, -14.5f};
    case 20: return {241.5f, 67, -15.5f};
    case 22: return {89, 64, -15.5f};
    default: return {466, 84, 1.5f};
    }
}

constexpr Vec3f kStagPlaces[kInsectStagPlaces] = {{166, 80.5f, 0.5f}, {169, 66.5f, 5}, {318, 80, 1}, {315, 65, 5.5f}};

// Expects kinds 21, 29, 30 and 31, which give places 0 to 3; partners then hold places 0 and 1, or
// 2 and 3.
int32_t stag_place(int32_t kind) { return kind == 21 ? 0 : kind - 28; }
int32_t stag_partner(int32_t kind) {
    switch (kind) {
    case 21: return 29;
    case 29: return 21;
    case 30: return 31;
    default: return 30;
    }
}

// One step of the climb's gait: the height, the waggle and the step pose at the zero crossings.
void gait(ExhibitInsect* r, int16_t* pose) {
    // The climb pulses from full speed at phase 0 to none half a turn later. The phase gains about
    // 15 degrees a step, so a cycle takes some 24 steps and averages half the speed.
    r->pos.y += (0.5f + 0.5f * angle_cos_f32(r->work[1])) * r->speed;
    r->work[1] = static_cast<int16_t>(r->work[1] + 2730);
    const float s = angle_sin_f32(r->work[1]);
    r->rot.z = static_cast<int16_t>(static_cast<int32_t>(s * 364.0f));
    // The window around a crossing is about 11.5 degrees wide, less than one phase step, so a
    // crossing flips the pose once at most.
    if (std::fabs(s) <= 0.1f) *pose = static_cast<int16_t>(*pose == 0 ? kStep : 0);
}

int16_t pause_after_burst(const ExhibitInsect* r, float n, int32_t base, int32_t asleep_base) {
    // Asleep, the random part counts tenfold: with bases 60 and 600 a draw of 50 gives 110 steps
    // awake and 1100 asleep.
    const int32_t d = insect_random(n);
    return static_cast<int16_t>(r->awake ? base + d : asleep_base + 10 * d);
}

void stag_idle(ExhibitInsect* r, PlayState* play);
void stag_rear(ExhibitInsect* r, PlayState* play);
void stag_climb(ExhibitInsect* r, PlayState* play);

void set_animation_speed(ExhibitInsect* r, float speed) {
    if (r->skeleton != nullptr) r->skeleton->frame.speed = speed;
}

void enter_idle(ExhibitInsect* r) {
    r->timer = static_cast<int16_t>(40 + insect_random(200.0f));
    set_animation_speed(r, 0.5f);
    r->proc = &stag_idle;
}

void enter_rear(ExhibitInsect* r) {
    r->work[5] = 3640;
    r->work[3] = 10;
    r->timer = static_cast<int16_t>(200 + 5 * insect_random(200.0f));
    set_animation_speed(r, 0.75f);
    r->proc = &stag_rear;
}

void enter_climb(ExhibitInsect* r) {
    // An end flag picks the way back from that end. With both set the bottom one wins; with
    // neither, the speed of the last climb stays.
    if (r->flags & kAtBottom)
        r->speed = 0.05f;
    else if (r->flags & kAtTop)
        r->speed = -0.05f;
    r->work[6] = 16;
    r->timer = static_cast<int16_t>(60 + insect_random(120.0f));
    r->proc = &stag_climb;
}

ExhibitInsect* partner_of(const ExhibitInsect* r) {
    if (insect_exhibit == nullptr) return nullptr;
    ExhibitInsect* p = &insect_exhibit->current[stag_partner(r->kind)];
    return (p->flags & kInsectInUse) ? p : nullptr;
}

// The jaws move in bursts: the skeleton steps while the pause is below 0, which frames 14 and 1
// set again.
void animation_pause(ExhibitInsect* r) {
    // The count runs on below 0 while the jaws move, so they play each step until a pause is set.
    // Frame 14 gives the short pause, 4 + d steps when awake, and frame 1 the long one, 40 + d.
    r->work[3] = static_cast<int16_t>(r->work[3] - 1);
    if (r->work[3] >= 0 || r->skeleton == nullptr || r->skeleton->skeleton == nullptr) return;
    keyframe_play(r->skeleton);
    const float frame = r->skeleton->frame.current;
    if (frame == 14.0f) r->work[3] = pause_after_burst(r, 356.0f, 4, 40);
    if (frame == 1.0f) r->work[3] = pause_after_burst(r, 1760.0f, 40, 400);
}

void stag_idle(ExhibitInsect* r, PlayState*) {
    animation_pause(r);
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->timer < 0) {
        r->work[5] = kStep;
        r->timer = static_cast<int16_t>(40 + insect_random(200.0f));
        // The second draw is made only if the first fails: about 30% climb, 21% rear and 49% stay
        // idle on the timer just set.
        if (random_float01() < 0.3f) {
            enter_climb(r);
        } else if (random_float01() < 0.3f) {
            enter_rear(r);
        }
    }
    if (r->work[5] == r->work[4]) r->work[5] = 0;
    math_ease_angle(&r->work[4], r->work[5], 0.119888246f, 136, 0);
}

void stag_rear(ExhibitInsect* r, PlayState*) {
    math_ease_f32_simple(&r->pos.z, r->accel.z + 3.0f, 0.16333997f, 0.75f);
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->timer < 0) {
        r->work[5] = 0;
        // Leaving waits until the tilt is back at 0, because stag_climb does not ease work[4] and
        // would carry the rearing pose along.
        if (r->work[4] == 0) {
            if (random_float01() < 0.3f)
                enter_climb(r);
            else
                enter_idle(r);
        }
    }
    r->work[3] = static_cast<int16_t>(r->work[3] - 1);
    if (r->work[3] < 0 && r->skeleton != nullptr && r->skeleton->skeleton != nullptr) {
        const float before = r->skeleton->frame.current;
        keyframe_play(r->skeleton);
        // A frame lower than before means the animation has wrapped. Each new round draws a speed
        // from 0.75 to 1.25, and about one in ten first pauses for 40 steps or more.
        if (r->skeleton->frame.current < before || r->skeleton->frame.current == 1.0f) {
            r->skeleton->frame.speed = (random_float01() + 1.5f) * 0.5f;
            if (random_float01() < 0.1f) r->work[3] = static_cast<int16_t>(40 + insect_random(1760.0f));
        }
    }
    math_ease_angle(&r->work[4], r->work[5], 0.3312597f, 182, 45);
}

void stag_climb(ExhibitInsect* r, PlayState*) {
    animation_pause(r);
    // True once in a climb, 16 steps in, as the count then goes negative. A rising beetle marks
    // its partner kAtBottom, which makes enter_climb start it upward as well. A partner already
    // climbing gets the flag alone, so the two don't restart each other.
    if (r->work[6] == 0) {
        if (ExhibitInsect* p = partner_of(r)) {
            p->flags |= r->speed > 0.0f ? kAtBottom : kAtTop;
            if (p->proc != &stag_climb) enter_climb(p);
        }
    }
    r->work[6] = static_cast<int16_t>(r->work[6] - 1);
    r->timer = static_cast<int16_t>(r->timer - 1);
    const Vec3f& place = kStagPlaces[stag_place(r->kind)];
    const float height_before = r->pos.y;
    gait(r, &r->work[5]);
    r->pos.x = place.x + angle_sin_f32(r->work[2]) * (height_before - place.y);
    bool stop = r->timer < 0;
    if (r->pos.y > r->accel.y + 2.0f) {
        r->pos.y = r->accel.y + 2.0f;
        // The flag outlasts the climb, so the next enter_climb heads back down even if several
        // idle spells lie between.
        r->flags = static_cast<uint16_t>((r->flags & ~kAtBottom) | kAtTop);
        stop = true;
    } else if (r->pos.y < r->accel.y - 2.0f) {
        r->pos.y = r->accel.y - 2.0f;
        r->flags = static_cast<uint16_t>((r->flags & ~kAtTop) | kAtBottom);
        stop = true;
    }
    if (!stop) return;
    enter_idle(r);
    // The partner's timer runs out 17 steps on. If it is climbing it stops by then, and its own
    // stop sets this one's timer to 16 in return.
    if (ExhibitInsect* p = partner_of(r)) p->timer = 16;
}

} // namespace

// ---- Tree beetles ---------------------------------------------------------------------------------

void beetle_init(ExhibitInsect* r, PlayState*) {
    r->pos = r->accel = beetle_place(r->kind);
    r->vel = {0, 0, 0};
    r->speed = 0.05f;
    r->rot = {0, 0, 0};
    r->work[1] = insect_random_angle();
    r->timer = static_cast<int16_t>(60 + insect_random(120.0f));
    r->work[4] = static_cast<int16_t>(60 + insect_random(60.0f));
    r->work[5] = 0;
}

void beetle_move(ExhibitInsect* r, PlayState*) {
    r->awake = insect_exhibit_in_window(r) ? 1 : 0;
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->flags & kClimbing) {
        gait(r, &r->work[3]);
        bool stop = r->timer < 0;
        if (r->pos.y > r->accel.y + 2.0f) {
            r->pos.y = r->accel.y + 2.0f;
            r->flags |= kAtTop;
            stop = true;
        } else if (r->pos.y < r->accel.y - 2.0f) {
            r->pos.y = r->accel.y - 2.0f;
            r->flags |= kAtBottom;
            stop = true;
        }
        if (stop) {
            r->flags &= ~kClimbing;
            r->speed = 0.0f;
            r->work[3] = kStep;
            r->timer = pause_after_burst(r, 300.0f, 60, 600);
        }
    } else {
        if (r->timer < 0) {
            // An end flag forces the way back, and between the ends the odds are even. Both flags
            // are cleared below, so a climb that ends on its timer leaves the next direction open.
            const bool down = !(r->flags & kAtBottom) && ((r->flags & kAtTop) || random_float01() < 0.5f);
            r->speed = down ? -0.05f : 0.05f;
            r->flags = static_cast<uint16_t>((r->flags & ~(kAtBottom | kAtTop)) | kClimbing);
            r->work[3] = kStep;
            r->timer = static_cast<int16_t>(60 + insect_random(120.0f));
        }
        r->work[4] = static_cast<int16_t>(r->work[4] - 1);
        if (r->work[4] < 0) {
            r->work[5] = static_cast<int16_t>(r->work[5] + 1);
            r->work[3] = kStep;
            r->work[4] = static_cast<int16_t>(60 + insect_random(60.0f));
            r->work[6] = insect_heading_near(0, 15.0f);
            // The limit is drawn afresh each time from 1 to 3, so a spell of turns ends at the
            // second with a chance of one in three and at the fourth at the latest. The beetle
            // then straightens for a long rest: a draw of 20 gives 400 steps awake, 800 asleep.
            if (r->work[5] > static_cast<int32_t>(random_float01() * 3.0f + 1.0f)) {
                r->work[5] = 0;
                const int32_t d = insect_random(60.0f);
                r->work[4] = static_cast<int16_t>(r->awake ? 300 + 5 * d : 600 + 10 * d);
                r->work[6] = 0;
            }
        }
        // Left to the still beetle, because gait writes rot.z itself during a climb.
        math_ease_angle(&r->rot.z, r->work[6], 0.119888246f, 227, 45);
    }
    if (r->work[3] == r->work[2]) r->work[3] = 0;
    math_ease_angle(&r->work[2], r->work[3], 0.119888246f, 136, 45);
}

void beetle_draw(ExhibitInsect* r, PlayState* play) {
    gfx_setup_opaque(play->state.graph);
    mtxstk_push();
    mtxstk_translate(r->pos.x, r->pos.y, r->pos.z, 0);
    mtxstk_rotate_zyx(0, 0, r->rot.z, kMtxCompose);
    mtxstk_rotate_zyx(r->work[2], 0, 0, kMtxCompose);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    mtxstk_rotate_zyx(0x4000, 0, static_cast<int16_t>(0x8000), kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    insect_draw_env_colour(play, kListOpaque, 0x00FF9BFFu);
    insect_draw_frame(play, kListOpaque, r->kind, 0);
    mtxstk_pop();
}

// ---- Stag beetles -----------------------------------------------------------------------------------

void stag_init(ExhibitInsect* r, PlayState*) {
    const int32_t place = stag_place(r->kind);
    const Vec3f& at = kStagPlaces[place];
    // The lean towards the partner's place is worked out once, here, and only when
    // museum_donor_40b gives non-zero for the partner's kind.
    if (museum_donor_40b(stag_partner(r->kind)) != 0) {
        const Vec3f& other = kStagPlaces[stag_place(stag_partner(r->kind))];
        r->flags |= kFacesPartner;
        r->work[2] = static_cast<int16_t>(angle_atan2_s16(other.y - at.y, -(other.x - at.x)));
    }
    r->skeleton = nullptr;
    if (insect_exhibit != nullptr && insect_exhibit_models.stag_skeleton[place] != nullptr) {
        SkeletonAnime* anime = &insect_exhibit->stag_players[place];
        const KeyAnimation* animation = insect_exhibit_models.stag_animation[place];
        keyframe_skeleton_ct(anime, insect_exhibit_models.stag_skeleton[place], animation,
                             insect_exhibit->stag_joints[place], insect_exhibit->stag_morph[place]);
        if (animation != nullptr) keyframe_set_animation_loop_speed(anime, animation, nullptr, 0.5f, 0.0f);
        // Poses the joints once, since the first pause in work[3] holds back further frames for 40
        // steps or more.
        keyframe_play(anime);
        r->skeleton = anime;
    }
    r->work[3] = static_cast<int16_t>(40 + insect_random(1760.0f));
    r->pos = r->accel = at;
    r->vel = {0, 0, 0};
    r->speed = 0.05f;
    r->rot = {0, 0, 0};
    r->work[1] = insect_random_angle();
    r->timer = static_cast<int16_t>(60 + insect_random(120.0f));
    // Stores the first state, which stag_move calls without a null test, and replaces the timer
    // set above.
    enter_idle(r);
}

void stag_move(ExhibitInsect* r, PlayState* play) { r->proc(r, play); }

bool stag_climbing(const ExhibitInsect* r) { return r->proc == &stag_climb; }
void stag_enter_climb(ExhibitInsect* r) { enter_climb(r); }

void stag_draw(ExhibitInsect* r, PlayState* play) {
    if (r->skeleton == nullptr || r->skeleton->skeleton == nullptr) return;
    gfx_setup_opaque(play->state.graph);
    mtxstk_push();
    mtxstk_translate(r->pos.x, r->pos.y, r->pos.z + 1.5f, 0);
    mtxstk_rotate_zyx(r->rot.x, r->rot.y, r->rot.z, kMtxCompose);
    // A fixed tilt of about -20 degrees; with work[2] at 0, a full rear of 3640 in work[4] cancels
    // it.
    mtxstk_rotate_zyx(-3640, 0, 0, kMtxCompose);
    mtxstk_rotate_zyx(0, 0, r->work[2], kMtxCompose);
    mtxstk_rotate_zyx(r->work[4], 0, 0, kMtxCompose);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    mtxstk_rotate_zyx(0x4000, 0, static_cast<int16_t>(0x8000), kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    keyframe_draw_skeleton(play, r->skeleton, museum_joint_matrices(play, r->skeleton), nullptr, nullptr, nullptr);
    mtxstk_pop();
}
