// The held-item states: the state change with the balloon's enter procedure, the per-frame move
// procedures (net settle, float links, balloon sway, pinwheel spin, umbrella following the
// hand), the guarded item animation start of the tool actions and the net joint settle.
#include "game/m_player_item.h"

#include <cmath>
#include <cstring>

#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_anime.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_sound.h"
#include "game/play.h"

// True for one move at most: each m_player_item_state_move clears it first, and state 4 sets it
// once its item animation has finished.
int32_t m_player_item_state_ended = 0;

// Views the player's balloon bytes as the sway record. pinwheel_anchors views the same bytes as
// two points, so the contents have meaning only for the item state that wrote them.
PlayerBalloon* m_player_balloon(PlayerActor* p) { return reinterpret_cast<PlayerBalloon*>(p->balloon); }

namespace {

// The cast wraps sums and differences of angles, so callers can pass an expression such as heading
// - y without reducing it first.
float sin16(int32_t a) { return angle_sin_f32(static_cast<int16_t>(a)); }
float cos16(int32_t a) { return angle_cos_f32(static_cast<int16_t>(a)); }

// The float may not have been found yet; without it the value is dropped, and the callers need no
// check of their own.
void float_set(PlayerActor* p, int32_t kind, const float* v) {
    if (p->float_actor != nullptr) player_neighbours.float_set(p->float_actor, kind, v);
}
void float_set_point(PlayerActor* p, int32_t kind, const Vec3f& v) {
    const float values[3] = {v.x, v.y, v.z};
    float_set(p, kind, values);
}

bool in_actions_53_55(const PlayerActor* p) { return p->action >= 53 && p->action <= 55; }

// The rod states' float mode (-1: left as it is).
int32_t rod_float_mode(int32_t state) {
    // Indexed from state 11: state 12 gives mode 2, states 16 to 18 give 6, and state 15 gives -1,
    // which makes rod_move send no mode.
    static constexpr int8_t kModes[9] = {1, 2, 3, 4, -1, 6, 6, 6, 5};
    return state >= 11 && state <= 19 ? kModes[state - 11] : -1;
}

float distance(const Vec3f& a, const Vec3f& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The drawn rod tip, or its estimate before the rod was drawn.
Vec3f rod_tip(const PlayerActor* p) {
    Vec3f tip = p->rod_tip;
    if (!p->rod_tip_valid) m_player_rod_tip_estimate(p, &tip);
    return tip;
}

// Closes half of the gap to the target on each move, for example from frame 100 to 140 when the
// target is 180, and pins the animation there instead of letting it play.
void ease_item_frame_and_pin(PlayerActor* p, float target) {
    float frame = p->item_anime.frame.current;
    math_ease_f32(&frame, target, 0.5f, 360.0f, 0.0f);
    m_player_item_anime_pin(p, frame);
}

void rod_move(PlayerActor* p, PlayState* play, int32_t state) {
    // States 15 and 17 have their frame set at the end of this function, so playing the animation
    // here would compete with that.
    if (state != 15 && state != 17) m_player_item_anime_play(p);
    const int32_t mode = rod_float_mode(state);
    if (mode >= 0) m_player_item_float_mode(p, mode);
    m_player_item_float_place(p);
    m_player_item_float_velocity(p);
    m_player_item_float_angle(p);
    m_player_item_float_tip(p);
    if (state == 11) m_player_item_float_scale(p, play);
    if (state == 13 && p->action == 50) {
        float target[3];
        // The bytes of action_work mean different things for different actions. They are read as
        // three floats only under action 50 and as one float only under action 57, hence the
        // double test on state and action.
        std::memcpy(target, p->action_work, sizeof target);
        float_set(p, kFloatTarget, target);
    }
    if (state == 19 && p->action == 57) {
        float t;
        std::memcpy(&t, p->action_work, sizeof t);
        // Turns the remaining time into progress from 0 to 1: t = 30 gives 0, t = 15 gives 0.5,
        // and t at or below 0 is held at 1.
        float ratio = (30.0f - t) / 30.0f;
        ratio = ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
        float_set(p, kFloatFade, &ratio);
    }
    if (state == 15) {
        const Vec3f tip = rod_tip(p);
        // Outside float mode 3 the bend follows the tip's height over the player. A tip 63.5 above
        // the feet gives frame 200, and 10 units higher gives 200 + 91 = 291.
        const float target =
            m_player_float_mode_of(p) == 3 ? 180.0f : (tip.y - (p->actor.world.pos.y + 63.5f)) * 9.1f + 200.0f;
        ease_item_frame_and_pin(p, target);
    } else if (state == 17) {
        float target = 180.0f;
        if (p->float_actor != nullptr) {
            const Vec3f& f = p->float_actor->world.pos;
            const Vec3f tip = rod_tip(p);
            // The detour hand-tip-float minus the direct way hand-float: zero when the tip lies on
            // the straight line between them, larger as it moves off it. Distances of 100, 200 and
            // 250 give 50, so the target is 180.5.
            const float sum =
                distance(tip, p->other_hand_position) + distance(f, tip) - distance(f, p->other_hand_position);
            if (sum > 0.0f) target = 180.0f + sum * 0.01f;
        }
        ease_item_frame_and_pin(p, target);
    }
}

void umbrella_move(PlayerActor* p, PlayState* play) {
    // Asked for on each move in state 10. The pointer can still be null afterwards, so it is
    // tested before the position is copied.
    m_player_umbrella_spawn(p, play);
    if (p->umbrella_actor != nullptr) p->umbrella_actor->world.pos = p->hand_position;
}

void balloon_move(PlayerActor* p) {
    PlayerBalloon* b = m_player_balloon(p);
    const int16_t target = static_cast<int16_t>(-p->actor.shape_angle.x);
    // The fraction equals 1 - sqrt(0.91), so two unlimited steps leave 0.91 of the gap and the
    // string trails behind changes of the body's pitch.
    math_ease_angle(&b->string_angle, target, 0.0460608f, 250, 0);
    // Only moves the frame on. The pose is made in draw_balloon, after the sway has adjusted that
    // frame.
    m_player_item_anime_advance(p);
}

} // namespace

// ---- State change ------------------------------------------------------------------------------
int32_t m_player_item_state_change(PlayerActor* p, int32_t state) {
    // An unknown state is refused before anything is written, so the current state survives and
    // the caller gets 0.
    if (state < 0 || state >= kItemStates) return 0;
    const int32_t old = p->item_state;
    p->item_state = state;
    m_player_item_state_enter(p, state, old);
    return 1;
}

void m_player_item_state_enter(PlayerActor* p, int32_t new_state, int32_t old_state) {
    // Only a real change into state 21 needs setting up. Re-entering 21 returns here, so a
    // swinging balloon is not reset.
    if (new_state == old_state || new_state != 21) return;
    PlayerBalloon* b = m_player_balloon(p);
    // Starts at the very angle balloon_move eases towards, so the string does not swing in from an
    // old value.
    b->string_angle = static_cast<int16_t>(-p->actor.shape_angle.x);
    b->side_angle = b->swing_angle = 0;
    // Starts on the last frame of the current item animation. The animation must therefore be set
    // before the state, as m_player_item_anime_for_action does.
    b->frame = p->item_anime.frame.count;
    b->speed = 0.0f;
    b->first_frame = 1;
    b->swing_velocity = 30.0f;
    b->bob_angle = b->bob_phase = 0;
    p->item_anime.frame.current = b->frame;
    p->item_anime.frame.speed = b->speed;
}

// ---- Per-frame move ------------------------------------------------------------------------------
void m_player_item_state_move(PlayerActor* p, PlayState* play) {
    const int32_t state = p->item_state;
    // Cleared before the range check, so an invalid state cannot leave the previous move's result
    // standing.
    m_player_item_state_ended = 0;
    if (state < 0 || state >= kItemStates) return;
    const uint32_t scene = common_data.save.header.scene;
    // The scene is unsigned and compared with the table size before it is used as an index. The
    // search repeats on each move in a marked scene until it finds the float; after that the
    // stored pointer is used.
    if (scene < static_cast<uint32_t>(kToolScenes) && m_player_tool_scenes[scene] && p->float_actor == nullptr)
        p->float_actor = m_actor_find_profile(&play->actors, 111, 5);
    switch (state) {
    case 0: m_player_item_float_mode(p, 0); break;
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        m_player_item_anime_play(p);
        m_player_net_settle(p);
        break;
    case 4:
        m_player_item_state_ended = m_player_item_anime_finished(p) ? 1 : 0;
        m_player_net_settle(p);
        break;
    case 10: umbrella_move(p, play); break;
    case 21: balloon_move(p); break;
    case 22: m_player_pinwheel_spin(p, play); break;
    default:
        // States 1, 20 and 23 also arrive here and do nothing: their models need no work between
        // draws.
        if (state >= 11 && state <= 19) rod_move(p, play, state);
        break;
    }
}

// ---- Guarded item animation of the tool actions --------------------------------------------------
int32_t m_player_item_anime_for_action(PlayerActor* p, int32_t k, int32_t animation, float morph, float start,
                                       int32_t mode, int32_t state) {
    // The kind is looked up for the requested action, not for the one still running.
    if (k != m_player_tool_kind(p, p->requested_action)) return 0;
    bool fits;
    // Nets accept only animations whose model type is 2 and rods only type 3. Axes, umbrellas and
    // kinds 53 to 70 must come with a negative animation, and a kind outside these groups is
    // refused. The sign is tested first because the type lookup takes the animation as its
    // argument.
    if (tool_is_net(k))
        fits = animation >= 0 && m_player_item_model_type(animation) == 2;
    else if (tool_is_rod(k))
        fits = animation >= 0 && m_player_item_model_type(animation) == 3;
    else if (tool_is_axe(k) || tool_is_umbrella(k) || (k >= 53 && k <= 70))
        fits = animation < 0;
    else
        fits = false;
    if (!fits) return 0;
    m_player_item_anime_set(p, k, animation, 0.5f, morph, start, mode);
    m_player_item_state_change(p, state);
    p->tool_kind_set = static_cast<int8_t>(k);
    return 1;
}

// ---- Float links ---------------------------------------------------------------------------------
void m_player_item_float_place(PlayerActor* p) {
    if (p->float_actor == nullptr) return;
    const Vec3f& pos = p->actor.world.pos;
    const int16_t facing = p->actor.shape_angle.y;
    // Forward is (s, c) in x and z. Facing 0, the first near point is 2 to negative x and 12 along
    // z; the second is 8 to positive x and 10 along z.
    const float s = sin16(facing), c = cos16(facing);
    const bool near = in_actions_53_55(p);
    const Vec3f first =
        near ? Vec3f{pos.x + 12.0f * s - 2.0f * c, pos.y + 17.5f, pos.z + 12.0f * c + 2.0f * s} : p->hand_position;
    float_set_point(p, kFloatPosition, first);
    const int32_t state = p->item_state;
    // Only states 17 to 19 send a second point; in the other rod states the float gets no update
    // for it.
    if (state >= 17 && state <= 19) {
        const Vec3f second = near ? Vec3f{pos.x + 10.0f * s + 8.0f * c, pos.y + 24.0f, pos.z + 10.0f * c - 8.0f * s}
                                  : p->other_hand_position;
        float_set_point(p, kFloatSecondPoint, second);
    }
}

void m_player_item_float_velocity(PlayerActor* p) { float_set_point(p, kFloatVelocity, p->actor.velocity); }

void m_player_item_float_angle(PlayerActor* p) {
    // Drops the fraction and wraps to a 16-bit angle: 1820.7 becomes 1820, and 40000 becomes
    // -25536.
    const float turn = static_cast<float>(static_cast<int16_t>(static_cast<int32_t>(p->turn_value)));
    float_set(p, kFloatTurn, &turn);
}

// Stands in for the drawn tip and the line point until a rod draw has stored them. With all shape
// angles at zero the result is the player's position plus the bare offset.
void m_player_rod_tip_estimate(const PlayerActor* p, Vec3f* out) {
    // The offset turned about z, then x, then y by the shape angles.
    Vec3f v = {25.5456f, 271.9735f, -21.69f};
    const RotAngles& a = p->actor.shape_angle;
    float s = sin16(a.z), c = cos16(a.z);
    // The whole vector is rebuilt from the old one in a single assignment; writing it component by
    // component would feed the new x into y.
    v = {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
    s = sin16(a.x);
    c = cos16(a.x);
    v = {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
    s = sin16(a.y);
    c = cos16(a.y);
    v = {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
    const Vec3f& pos = p->actor.world.pos;
    *out = {pos.x + v.x, pos.y + v.y, pos.z + v.z};
}

void m_player_item_float_tip(PlayerActor* p) {
    Vec3f line;
    // The stored point comes from the last draw, so it can be one frame behind the current move.
    if (p->rod_tip_valid)
        line = p->rod_line_point;
    else
        m_player_rod_tip_estimate(p, &line);
    float_set_point(p, kFloatLinePoint, line);
}

void m_player_item_float_mode(PlayerActor* p, int32_t mode) {
    if (p->float_actor != nullptr) player_neighbours.float_set_mode(p->float_actor, mode);
}

float m_player_item_float_scale(PlayerActor* p, PlayState*) {
    // Only actions 72 and 73 let the item scale through: at an item scale of 0.5 the float gets
    // 0.005, otherwise 0.01. The scale is returned even when there is no float to receive it.
    const float scale = (p->action == 72 || p->action == 73) ? p->item_scale * 0.01f : 0.01f;
    const float values[3] = {scale, scale, scale};
    float_set(p, kFloatScale, values);
    return scale;
}

int32_t m_player_float_mode_of(PlayerActor* p) {
    // A missing float reports mode 6, so m_player_float_mode_6 is also true when there is no float
    // at all.
    return p->float_actor != nullptr ? player_neighbours.float_mode(p->float_actor) : 6;
}
bool m_player_float_mode_4_or_5(PlayerActor* p) {
    const int32_t m = m_player_float_mode_of(p);
    return m == 4 || m == 5;
}
bool m_player_float_mode_6(PlayerActor* p) { return m_player_float_mode_of(p) == 6; }
bool m_player_float_mode_7(PlayerActor* p) { return m_player_float_mode_of(p) == 7; }

// ---- Net joint settle ----------------------------------------------------------------------------
namespace {
struct NetVectors {
    float rest[3], fast[3], turn_a[3], turn_b[3];
};
constexpr NetVectors kWalkNet = {
    {0.0f, 182.044f, -7281.78f}, {0, 0, 0}, {0.0f, -4551.11f, -4551.11f}, {0.0f, 4551.11f, -4551.11f}};
constexpr NetVectors kWalkReadyNet = {
    {0.0f, 364.089f, -11832.9f}, {0, 0, 0}, {0.0f, -4551.11f, -4551.11f}, {0.0f, 4551.11f, -4551.11f}};

void fixed(float out[3], float x, float y, float z) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
} // namespace

// Chooses the net joint's resting angles for an action. The walking group blends them by speed and
// turn; the others use fixed values.
void m_player_net_settle_target(const PlayerActor* p, int32_t action, float out[3]) {
    switch (action) {
    case 8:
    case 9:
    case 10:
    case 102:
    case 43: {
        const NetVectors& v = action == 43 ? kWalkReadyNet : kWalkNet;
        // Maps the animation speed onto 0 to 1: 0.22 or less gives 0, 0.41 gives 0.5, and 0.6 or
        // more gives 1.
        float f = (p->anime_main.frame.speed - 0.22f) / 0.38f;
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        float t = p->turn_value;
        t = static_cast<float>(static_cast<int16_t>(static_cast<int32_t>(t)));
        // A turn of 1820, about ten degrees, already counts as full; 910 gives 0.5 and larger
        // turns are held at 1 or -1.
        float o = t / 1820.0f;
        o = o < -1.0f ? -1.0f : (o > 1.0f ? 1.0f : o);
        for (int i = 0; i < 3; ++i) {
            // The speed blend is cut to a whole angle before the turn is added: at f = 0.5 the
            // walking z angle is -3640.89 and becomes -3640.
            float c = static_cast<float>(static_cast<int16_t>(v.rest[i] + (v.fast[i] - v.rest[i]) * f));
            // The turn offset is measured from rest, not from the blended angle, so it has the
            // same size at any speed.
            if (o > 0.0f) c += (v.turn_a[i] - v.rest[i]) * o;
            // Here o is negative, so subtracting adds the offset towards turn_b: o = -1 adds the
            // whole of turn_b - rest.
            if (o < 0.0f) c -= (v.turn_b[i] - v.rest[i]) * o;
            out[i] = c;
        }
        return;
    }
    case 11:
    case 12:
    case 45:
    case 46:
    case 47:
    case 105: fixed(out, 0, 0, 0); return;
    case 13: fixed(out, 0, -4551, -4551); return;
    case 41: fixed(out, 0, 0, -11832); return;
    case 42: fixed(out, 0, 364, -11832); return;
    case 44:
        // Keeps the angles of action 42 up to frame 5 of the main animation, then aims for zero.
        if (p->anime_main.frame.current < 5.0f)
            fixed(out, 0, 364, -11832);
        else
            fixed(out, 0, 0, 0);
        return;
    default: fixed(out, 0, 182, -7281); return;
    }
}

// Eases the joint towards the target instead of setting it, so a change of action does not snap
// the net. The fraction is 1 - sqrt(0.8): two unlimited steps leave 0.8 of the gap.
void m_player_net_settle(PlayerActor* p) {
    float target[3];
    m_player_net_settle_target(p, p->action, target);
    for (int i = 0; i < 3; ++i)
        math_ease_angle(&p->net_joint_angles[i], static_cast<int16_t>(static_cast<int32_t>(target[i])), 0.10557281f,
                        1365, 50);
}

// ---- Balloon sway ----------------------------------------------------------------------------------
void m_player_balloon_sway(PlayerActor* p) {
    PlayerBalloon* b = m_player_balloon(p);
    FrameControl& fc = p->item_anime.frame;
    // While the item is scaled the swing is held at zero and the frame is left alone; only the
    // speed rule at the end still applies.
    if (p->item_scale != 1.0f) {
        b->swing_angle = 0;
    } else {
        const float f = fc.current, n = fc.count;
        // Places the current frame on a 0 to 26 scale: frame 1 gives 0 and the last frame 26. A
        // count of 1 or less would divide by zero or less, so it gives 0.
        const float term = n > 1.0f ? (f - 1.0f) * 26.0f / (n - 1.0f) : 0.0f;
        float g = term;
        // On the first draw after entry only the current position counts, so the hand's velocity
        // cannot jolt a balloon that has just appeared.
        if (!b->first_frame) {
            const Vec3f& hv = p->hand_velocity;
            const int16_t facing = p->actor.shape_angle.y;
            // The part of the hand's velocity along the facing direction: facing 0 leaves just
            // hv.z.
            const float across = cos16(facing) * hv.z + sin16(facing) * hv.x;
            g = -(hv.y * cos16(b->string_angle)) - across * sin16(b->string_angle);
            // Works as a spring: the velocity loses 0.0014 of the angle per draw, 1.4 at an angle
            // of 1000, so the swing is pulled back through zero.
            b->swing_velocity -= static_cast<float>(b->swing_angle) * 0.0014f;
            int32_t swing = b->swing_angle + static_cast<int32_t>(b->swing_velocity);
            // Limited to about 11 degrees either way while still 32 bits wide, before the
            // narrowing cast.
            swing = swing < -2048 ? -2048 : (swing > 2048 ? 2048 : swing);
            b->swing_angle = static_cast<int16_t>(swing);
            const int16_t side = static_cast<int16_t>(static_cast<int32_t>(across * -1200.0f));
            // Growing tilt is followed quickly (about 0.225 of the gap), a shrinking one slowly
            // (about 0.051), so the balloon leans at once and rights itself gently.
            const float fraction =
                std::abs(side) < std::abs(b->side_angle) ? 1.0f - std::sqrt(0.9f) : 1.0f - std::sqrt(0.6f);
            math_ease_angle(&b->side_angle, side, fraction, 2500, 0);
            int16_t bob = 0;
            if (p->action == 8 || p->action == 9) {
                // The phase moves with walking speed, 1200 per draw at speed 3. Outside actions 8
                // and 9 it stands still and the bob eases back to zero.
                b->bob_phase = static_cast<int16_t>(b->bob_phase + static_cast<int32_t>(-400.0f * p->actor.speed));
                bob = static_cast<int16_t>(static_cast<int32_t>(1000.0f * sin16(b->bob_phase)));
            }
            math_ease_angle(&b->bob_angle, bob, 1.0f - std::sqrt(0.6f), 2500, 0);
            g += term;
        }
        // The lower limit of 13 keeps the frame in the upper half of the animation. The next line
        // reverses the earlier scaling: with 53 frames, 13 gives frame 27 and 26 gives frame 53.
        g = g < 13.0f ? 13.0f : (g > 26.0f ? 26.0f : g);
        fc.current = (n - 1.0f) * g / 26.0f + 1.0f;
    }
    // At the last frame playback turns backwards at -0.085. It then gains 0.0039585 per draw, so
    // about 22 draws turn it forward again, unless it first falls to 70 percent of the count,
    // where it stops.
    if (fc.current >= fc.count)
        fc.speed = -0.085f;
    else if (fc.speed <= 0.0f && fc.current <= 0.7f * fc.count)
        fc.speed = 0.0f;
    else
        fc.speed += 0.0039585f;
}

// ---- Pinwheel spin ---------------------------------------------------------------------------------
namespace {
// The pinwheel keeps its last two anchor points where the balloon keeps its sway.
Vec3f* pinwheel_anchors(PlayerActor* p) { return reinterpret_cast<Vec3f*>(p->balloon); }
} // namespace

// Derives the spin speed from the hand's travel between the last two draws plus the wind, eases
// the animation speed towards it, then plays the animation and the sound at that speed.
void m_player_pinwheel_spin(PlayerActor* p, PlayState*) {
    const Vec3f* anchors = pinwheel_anchors(p);
    Vec3f d = {0, 0, 0};
    // Until a draw has stored anchors the travel counts as zero, because the shared bytes may hold
    // something else.
    if (p->item_drawn) d = {anchors[1].x - anchors[0].x, anchors[1].y - anchors[0].y, anchors[1].z - anchors[0].z};
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const int16_t pitch = static_cast<int16_t>(angle_atan2_s16(horizontal, d.y));
    // Passing z before x makes heading 0 point along z, the same convention as the actor's facing
    // angle.
    const int16_t heading = static_cast<int16_t>(angle_atan2_s16(d.z, d.x));
    const Vec3f& pos = p->actor.world.pos;
    const Vec3f& last = p->actor.last_pos;
    const int16_t y = p->actor.world.angle.y;
    float o = 0.0f;
    // A player who neither moves nor turns gets no spin from the hand, so an idle animation's arm
    // movement does not drive the pinwheel.
    if (!(pos.x == last.x && pos.y == last.y && pos.z == last.z && p->turn_value == 0.0f))
        o = cos16(heading - y) * cos16(pitch) * s * 8.0f;
    const float w = player_neighbours.wind_strength();
    if (w != 0.0f) {
        const float wind = cos16(player_neighbours.wind_direction() - y) * w * 10.0f;
        // Wind is added only when it pushes the way the pinwheel already turns or when it stands
        // still; opposing wind is ignored rather than braking it.
        if ((wind > 0.0f && o >= 0.0f) || (wind < 0.0f && o <= 0.0f)) o += wind;
    }
    const float u = std::abs(o * 0.005f);
    // Faster targets are approached faster: o = 16 makes u 0.08 and the fraction 1 - sqrt(0.9),
    // about 0.051.
    float fraction = 1.0f - std::sqrt(1.0f - (u + 0.02f));
    // When the absolute value of o goes above 196 the root's argument turns negative and the
    // result is NaN, the one value unequal to itself; the full fraction replaces it.
    if (!(fraction == fraction)) fraction = 1.0f;
    math_ease_f32(&p->item_anime.frame.speed, o, fraction, (std::abs(o * 0.03f) + 0.3f) * 0.5f, (u + 0.1f) * 0.5f);
    m_player_item_anime_play(p);
    m_player_roll_sound(p, p->item_anime.frame.speed);
}

// Remembers the pinwheel's anchor (the hand point) at a draw.
void m_player_pinwheel_anchor(PlayerActor* p) {
    Vec3f* anchors = pinwheel_anchors(p);
    // The first draw puts both anchors at the hand, so the following move measures no travel
    // instead of a jump from old data.
    if (!p->item_drawn) {
        anchors[0] = anchors[1] = p->hand_position;
        p->item_drawn = 1;
        return;
    }
    anchors[0] = anchors[1];
    anchors[1] = p->hand_position;
}
