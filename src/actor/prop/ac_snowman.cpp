/*
 * Runs snowballs that are pushed, roll, grow and shrink, and turns two of them into a snowman. A
 * move advances speed and position, checks the background, then calls the process function held in
 * the snowball, which may switch to another process, and at last refreshes collider and spin. A
 * free ball can become pushed, steered, falling, sinking or stopped in a hole. When two balls
 * join, the slower slides to its unit's centre as the body while the other is lifted on top and
 * finished as the head. The state bits carry events between processes, move and destructor, and
 * the growth is kept in an event slot while the actor is gone.
 */
#include "actor/prop/ac_snowman.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/prop/ac_ball.h"
#include "actor/creature/ac_gyo_control.h"
#include "assets/data_tables.h"
#include "effect/ef_util.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_errand.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_field_near.h"
#include "game/m_goods.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/m_post_office.h"
#include "game/m_roll.h"
#include "game/m_shadow.h"
#include "game/m_snowman.h"
#include "game/m_sound.h"
#include "game/mail_letter.h"
#include "game/m_letter_template.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/geometry.h"
#include "static/gamemath/matrix.h"

// While a model is null the draw step leaves it out.
const GfxCommand* snowball_model_head = nullptr;
const GfxCommand* snowball_model_ball = nullptr;

namespace {

// Angles are 16-bit with 65536 to a full turn, so one degree is about 182.04. kEase is 1 minus the
// square root of one half.
constexpr float kDegree = 182.04445f;
constexpr float kEase = 0.29289323f;
constexpr ColliderPipeData kColliderTemplate = {0x39, 0x20, 0x01, 0x01, 5, 5, 0, 0, 0, 0};
constexpr ColliderStatusData kStatusTemplate = {0, 5, 5, 0, 196};
constexpr int16_t kSpinSteps[2] = {256, 1024};
// The first of three consecutive messages for each rating, so entries must stay at least three
// apart.
constexpr int32_t kFirstTalk[4] = {2197, 2200, 2203, 2206};
constexpr uint16_t kPrizes[12] = {0x1F54, 0x1F58, 0x1F5C, 0x1F60, 0x1F64, 0x1F68,
                                  0x1F6C, 0x1F70, 0x1F74, 0x1F78, 0x2619, 0x2719};
// Offsets around the snowman in order of preference: its own place, the four sides, then the
// corners. pick_spot takes the first that passes.
constexpr float kSpotOffsets[9][2] = {{0, 0},   {40, 0},   {-40, 0},  {0, 40},   {0, -40},
                                      {40, 40}, {-40, 40}, {40, -40}, {-40, -40}};

Snowball* of(Actor* actor) { return reinterpret_cast<Snowball*>(actor); }
float factor(PlayState* play) { return static_cast<float>(play->state.graph->frame_factor); }
uint32_t ground_attr(const Actor& a) { return (a.bg.flags >> kBgAttrShift) & 0x3Fu; }
bool on_ground(const Actor& a) { return (a.bg.flags & kBgOnGround) != 0; }
bool in_water(const Actor& a) { return (a.bg.flags & kBgInWater) != 0; }
// True when all the given bits are set, unlike the plain mask tests elsewhere, which accept any
// one of them.
bool has(const Snowball* s, uint16_t bits) { return (s->state_bits & bits) == bits; }
// Sizes 0 to 1 give radii 10 to 30.
float radius_of(float size) { return 10.0f + 20.0f * size; }
float radius(const Snowball* s) { return radius_of(s->size); }
// The angle has its sine along x and its cosine along z, matching how offsets are built from
// headings in this code.
int16_t angle_of(float dx, float dz) { return static_cast<int16_t>(angle_atan2_s16(dz, dx)); }
// Narrowing to 16 bits yields the short way round: 0x7000 against -0x7000 gives -0x2000, not
// 0xE000.
int16_t angle_diff(int32_t a, int32_t b) { return static_cast<int16_t>(a - b); }

PlayerActor* player_of(PlayState* play) { return player_lib_player(play); }

bool pushing(Snowball* s, PlayState* play) { return player_lib_is_pushed_snowball(play, &s->actor) != 0; }
bool steering(Snowball* s, PlayState* play) { return player_lib_is_walked_snowball(play, &s->actor) != 0; }

// Lets go only if the player is pushing or steering this very ball, so callers need not check
// first.
void release_player(Snowball* s, PlayState* play) {
    if (pushing(s, play) || steering(s, play)) player_lib_set_snowball_flag(play, 1);
}

// The reach follows the scale: 30 at scale 0.03, 10 at 0.01.
void scare(const Snowball* s, int32_t kind) {
    if (fish_service_table* t = service_table_pointers().fish; t != nullptr && t->scare_fish != nullptr)
        t->scare_fish(&s->actor.world.pos, s->actor.scale.x * 30.0f / 0.03f, kind);
}

// A position that belongs to no block makes this false, even if both positions are equal.
bool same_block(const Vec3f& a, const Vec3f& b) {
    int32_t ca, ra, cb, rb;
    return field_pos_to_block(&ca, &ra, &a) && field_pos_to_block(&cb, &rb, &b) && ca == cb && ra == rb;
}

bool in_player_block(const Snowball* s, PlayState* play) {
    const Actor* player = player_lib_get_actor(play);
    return player != nullptr && same_block(s->actor.world.pos, player->world.pos);
}

// Shows the burst at the ball's foot, with the size passed as a percentage. It does not remove the
// actor; the callers request that themselves.
void burst(Snowball* s, PlayState* play) {
    Vec3f at = s->actor.world.pos;
    at.y -= radius(s);
    ef_request(99, &at, 1, 0, play, s->actor.name_id, static_cast<int16_t>(s->size * 100.0f), 0);
    sound_source_se_start(323, &s->actor.world.pos);
}

void set_process(Snowball* s, SnowballProcess process) { s->process = process; }

void enter_free(Snowball* s) {
    s->speed_step = 0.1f;
    set_process(s, &snowball_process_free);
}

// Starts a fall with a small hop. The height is stored for the falling process, which judges the
// drop by it. The speed is raised to at least a tenth of the radius, 2.0 at size 0.5, so the ball
// clears the edge.
void take_off(Snowball* s) {
    Actor& a = s->actor;
    if (a.world.pos.y - m_collision_bg_ground_height(nullptr, &a.world.pos, 0.0f) > 20.0f)
        sound_source_se_start(1085, &a.world.pos);
    s->take_off_y = a.world.pos.y;
    a.gravity = 0.8f;
    a.max_fall = -30.0f;
    a.speed = std::max(a.speed, 0.1f * radius(s));
    a.velocity.y = 3.2f;
    set_process(s, &snowball_process_falling);
}

// Resets the step and ripple counters that water_float continues from. The removed bit set here
// makes the destructor release the ball's event slots instead of saving it.
void enter_sinking(Snowball* s) {
    s->actor.shadow_on = 0;
    s->steps = 0;
    s->step_acc = 0.0f;
    s->ripple_count = 0;
    s->ripple_frames = 0;
    s->ripple_steps = 0.0f;
    s->state_bits |= kSnowballRemoved;
    set_process(s, &snowball_process_sinking);
}

void delete_removed(Snowball* s) {
    s->state_bits |= kSnowballRemoved;
    m_actor_delete_request(&s->actor);
}

// How far the model is lowered in a dug hole: -875 at size 0, -625 at 0.5 and -250 at 1, so a big
// ball sinks in less.
float hole_depth(float size) {
    if (size < 0.2f) return -875.0f + (-750.0f - -875.0f) * 3.0f * size;
    return -750.0f + (-250.0f - -750.0f) * (1.5f * size - 0.5f);
}

// The ground normal with the pull of a dug hole; false when flat ground gives no slope.
bool slope(Snowball* s, Vec3f* n) {
    // Outside a hole the normal of the ground is used; inside one it is replaced by a made-up
    // normal that leans along the hole's pull. The tilts come from snowball_move, which must have
    // stored them for this frame.
    Actor& a = s->actor;
    m_collision_bg_ground_normal(n, &a.world.pos);
    float d = 0.0f;
    int16_t e = 0, hole_tilt = 0;
    Vec3f pull{};
    if (roll_hole_pull(&a, &pull, &d, &e, &hole_tilt, 1.0f - 0.5f * s->size)) {
        math_ease_f32(&s->sink_offset, hole_depth(s->size), kEase, 100.0f, 2.5f);
        if ((s->state_bits & kSnowballInHole) != 0) return false;
        const float se = angle_sin_f32(e), ce = angle_cos_f32(e);
        // Blends the two ground tilts by direction: e at 0 uses tilt_x alone, a quarter turn uses
        // tilt_z alone. The clamp to a quarter turn either way also keeps the later narrowing to
        // 16 bits from wrapping.
        int32_t l = static_cast<int32_t>(s->tilt_z * se * se + s->tilt_x * ce * ce) + hole_tilt;
        l = std::clamp(l, -0x4000, 0x4000);
        // Small balls lose a tenth of their speed per call near a hole; from size 0.5 on the loss
        // is a twentieth, and applies on level ground alone, so big balls are harder to catch.
        if (s->size < 0.5f) {
            a.velocity.x *= 0.9f;
            a.velocity.z *= 0.9f;
        } else if (s->tilt_x == 0 && s->tilt_z == 0) {
            a.velocity.x *= 0.95f;
            a.velocity.z *= 0.95f;
        }
        const auto tilt = static_cast<int16_t>(l);
        *n = {-angle_cos_f32(tilt) * se, angle_sin_f32(tilt), -angle_cos_f32(tilt) * ce};
        // The hole catches the ball once d and both horizontal speeds are below 1. The next free
        // process then sees the bit and stops the ball for good.
        if (d < 1.0f && std::fabs(a.velocity.x) < 1.0f && std::fabs(a.velocity.z) < 1.0f) {
            s->state_bits |= kSnowballInHole;
            a.flags &= ~static_cast<uint32_t>(kActorMoveAlways);
            a.collision.weight = 254;
            a.speed = 0.0f;
        }
        return true;
    }
    if (vec3_normalize(n) == 0.0f) return false;
    roll_ledge_turn(&a, n);
    // Away from a hole the model rises back to its normal height.
    math_decay_f32(&s->sink_offset, kEase, 50.0f);
    return true;
}

bool flat(const Vec3f& n) { return std::fabs(n.x) < 0.008f && std::fabs(n.z) < 0.008f; }

void trail(Snowball* s, PlayState* play) {
    Actor& a = s->actor;
    // The size test comes first, so the timer is not polled for balls below 0.2.
    if (s->size < 0.2f || !graph_timer_elapsed(&play->state, &s->trail_timer, 16.0f)) return;
    if (ground_attr(a) != 9 || !(a.speed > 1.0f)) return;
    // Alternates between the two sides. The mark lies 45 to 90 degrees off the heading, at one
    // radius from the centre and level with the ball's foot.
    s->trail_side ^= 1;
    const auto spread = static_cast<int16_t>(static_cast<int32_t>((45.0f + 45.0f * random_float01()) * kDegree));
    const auto angle = static_cast<int16_t>(a.world.angle.y + (s->trail_side != 0 ? spread : -spread));
    const float r = radius(s);
    const Vec3f at = {a.world.pos.x + angle_sin_f32(angle) * r, a.world.pos.y - r,
                      a.world.pos.z + angle_cos_f32(angle) * r};
    ef_request(51, &at, 1, a.world.angle.y, play, a.name_id, 0, a.speed > 4.0f ? 1 : 0);
    ef_request(52, &at, 1, a.world.angle.y, play, a.name_id, 0, 0);
}

// Handles a contact reported by the collision check: it may join two snowballs, and otherwise lets
// the partner nudge this one. Without a contact the remembered partner is dropped, so a later
// touch counts as new.
void touches(Snowball* s, PlayState* play) {
    Actor& a = s->actor;
    if ((s->collider.head.flags_a & 0x02) == 0 || s->collider.head.partner == nullptr) {
        s->touched = nullptr;
        return;
    }
    // Cleared here so that one reported contact is handled once.
    s->collider.head.flags_a &= static_cast<uint8_t>(~0x02);
    Actor* p = s->collider.head.partner;
    Vec3f push{};
    // snowball_try_join stores the partner in touched even when it refuses, so a lasting contact
    // takes the first test and is not tried again here. Lasting contact gives a weak push along
    // the partner's heading: 0.146 at size 0.1, 0.018 at size 0.5.
    if (p == s->touched || snowball_try_join(s, p, play)) {
        float k = 0.16f - 0.14f * s->size;
        if (s->size > 0.2f) k *= 0.2f;
        push = {angle_sin_f32(p->world.angle.y) * k, 0.0f, angle_cos_f32(p->world.angle.y) * k};
    } else {
        // A new contact passes on part of the partner's velocity, less for a bigger ball: 0.2 of
        // it at size 0.5.
        const float k = (1.0f - s->size) * 0.4f;
        push = {p->velocity.x * k, 0.0f, p->velocity.z * k};
        if (p->speed > 0.5f) sound_source_se_start_speed(p->speed, 258, &a.world.pos);
    }
    const float dx = a.world.pos.x - p->world.pos.x, dz = a.world.pos.z - p->world.pos.z;
    // Each axis is taken only if it points away from the partner, so a push cannot draw the ball
    // into it.
    if (push.x * dx > 0.0f) a.velocity.x += push.x;
    if (push.z * dz > 0.0f) a.velocity.z += push.z;
}

void unit_centre(Vec3f* out, const Vec3f& position) {
    *out = position;
    field_snap_to_unit_center(out);
}

// Tests the centre of the unit, where the body will end up, rather than the ball's present place.
// The outer units of a block, 0 and 15 on either axis, are refused along with ground kinds 7 and
// 23 and split units.
bool join_spot_ok(const Vec3f& position) {
    Vec3f centre;
    unit_centre(&centre, position);
    const uint32_t kind = m_collision_bg_ground_kind_at(&centre, nullptr);
    if (kind == 7 || kind == 23) return false;
    if (m_collision_bg_unit_is_split_at(&centre, 0) != 0) return false;
    int32_t ux, uz;
    if (!field_pos_to_unit_in_block(&ux, &uz, &centre)) return false;
    return ux != 0 && ux != 15 && uz != 0 && uz != 15;
}

void become_body(Snowball* s) {
    Actor& a = s->actor;
    Vec3f centre;
    unit_centre(&centre, a.world.pos);
    // The way to the centre is divided into the 60 steps of the slide process: 15 off along x
    // gives 0.25 a step. The two 60s belong together.
    s->slide = {(a.world.pos.x - centre.x) / 60.0f, 0.0f, (a.world.pos.z - centre.z) / 60.0f};
    // The slide moves the position directly, with the actor's speed at zero, so the spin gets its
    // own speed from the step length to keep the ball rolling.
    s->spin_speed = std::sqrt(s->slide.x * s->slide.x + s->slide.z * s->slide.z);
    a.world.angle.y = angle_of(centre.x - a.world.pos.x, centre.z - a.world.pos.z);
    s->steps = 0;
    s->step_acc = 0.0f;
    a.speed = 0.0f;
    s->target_speed = 0.0f;
    s->speed_step = 0.0f;
    set_process(s, &snowball_process_body_slide);
}

void store_built_date(void) {
    const RtcDateTime& now = game_clock().now;
    uint8_t* date = snowman_built_date();
    // The year is kept as its last two digits to fit a byte: 2003 is stored as 3.
    date[0] = static_cast<uint8_t>(now.year % 100);
    date[1] = now.month;
    date[2] = now.day;
    date[3] = now.hour;
}

// Makes s the head of the given body. The two are linked both ways, and the rating, later message
// and prize are settled here, before the lift is shown.
void lift_onto(Snowball* s, Snowball* body, PlayState* play) {
    Actor& a = s->actor;
    player_lib_request_74(play, 0, s);
    s->state_bits |= kSnowballHead | kSnowballJoined;
    s->partner = body;
    body->partner = s;
    s->spin_speed = 0.0f;
    Vec3f target;
    // Aims at the centre the body is sliding to, not at where it is now. The height is 0.6 of both
    // radii together, so the balls overlap: two of radius 20 end 24 apart.
    unit_centre(&target, body->actor.world.pos);
    target.y = body->actor.world.pos.y + (radius(s) + radius(body)) * 0.6f;
    s->slide = {(a.world.pos.x - target.x) / 60.0f, (a.world.pos.y - target.y) / 60.0f,
                (a.world.pos.z - target.z) / 60.0f};
    s->steps = 0;
    s->step_acc = 0.0f;
    a.shadow_on = 0;
    s->rating = snowman_rating(a.scale.x, body->actor.scale.x);
    // Without a free record the later talk keeps to its group by the talk variant alone.
    const int32_t index = std::max(0, snowman_free_record());
    // Three messages belong to each rating. Rating 1 starts at 2212, and an index and variant
    // adding up to 2 choose 2214.
    s->verdict_message = 2209 + 3 * s->rating + (index + snowman_talk_variant) % 3;
    // Copied because the record is written in the head's destructor, which uses this value and
    // does not reach for the body.
    s->body_size = body->size;
    if (s->rating == 0) snowman_send_prize();
    store_built_date();
    errand_object_hook_claim(a.world.pos.x, a.world.pos.z);
    sound_source_se_start(260, &a.world.pos);
    set_process(s, &snowball_process_lift);
}

// Looks for the place to record the snowman: close to the present ground height, with a usable
// item field, and not on refused or raised ground. All zeros mean that none of the nine places
// passed.
void pick_spot(Snowball* s) {
    const Vec3f& p = s->actor.world.pos;
    const float ground = m_collision_bg_ground_height(nullptr, &p, 0.0f);
    for (const auto& o : kSpotOffsets) {
        Vec3f at = {p.x + o[0], p.y, p.z + o[1]};
        field_snap_to_unit_center(&at);
        if (std::fabs(m_collision_bg_ground_height(nullptr, &at, 0.0f) - ground) >= 60.0f) continue;
        // Without an item field, or with a value above 0xFFFD in it, the place is out of the
        // question.
        const uint16_t* item = field_item_ptr_at_pos(&at);
        if (item == nullptr || *item > 0xFFFD) continue;
        const uint32_t kind = m_collision_bg_ground_kind_at(&at, nullptr);
        if (kind == 7 || kind == 23 || m_collision_bg_has_raised_ground(&at)) continue;
        s->spot = at;
        return;
    }
    s->spot = {0.0f, 0.0f, 0.0f};
}

void first_talk(Actor* actor, PlayState*) {
    Snowball* s = of(actor);
    // The spin angles turned the ball while it rolled; the wobble of the finished head starts from
    // zero.
    s->spin = {0, 0, 0};
    // The mask keeps the table index within its four entries, and the random part picks one of the
    // rating's three messages.
    demo_set_talk_message(kFirstTalk[s->rating & 3] + static_cast<int32_t>(3.0f * random_float01()));
    demo_set_talk_turn_param(1);
}

// Used for talks after the first. It sets readiness, camera and status byte itself, which for the
// first talk is done by the finished process.
void later_talk(Actor* actor, PlayState* play) {
    demo_set_talk_message(of(actor)->verdict_message);
    demo_set_talker_ready();
    demo_set_talk_camera(1);
    player_lib_set_status_byte(play, 0);
}

void finish(Snowball* s, PlayState* play) {
    Actor& a = s->actor;
    Snowball* body = s->partner;
    if (body != nullptr) {
        m_actor_set_eye(&a, (a.scale.y + body->actor.scale.y) * 10.0f * 0.8f * 100.0f);
        a.world.pos.x = body->actor.world.pos.x;
        a.world.pos.z = body->actor.world.pos.z;
        // Repeats the height used as the target of the lift, so the head sits exactly in place
        // whatever rounding the 60 steps left.
        a.world.pos.y = body->actor.world.pos.y + (radius(body) + radius(s)) * 0.6f;
    }
    // As a 16-bit angle this is -3200, about 17.6 degrees of backward or forward lean.
    a.shape_angle.x = static_cast<int16_t>(62336);
    m_collision_bg_raise_unit(&a.world.pos, 3, 100);
    // The talk is requested only with the head in view. Otherwise it is marked as done at once, so
    // the finished process does not wait for it.
    if ((a.flags & kActorInView) != 0)
        demo_queue_request(8, &a, &first_talk);
    else
        s->state_bits |= kSnowballTalkDone;
    set_process(s, &snowball_process_finished);
}

// Keeps the ball out of walls and bounces or breaks it. It works on the heading and speed from
// before the process runs, and leaves push_back for the steered process to judge.
void background_check(Snowball* s, PlayState* play) {
    Actor& a = s->actor;
    const float r = radius(s);
    if (s->process == &snowball_process_sinking) {
        m_collision_bg_check_actor(&s->push_back, &a, r, -r, 0, 1, 0);
        a.world.pos.x += s->push_back.x;
        a.world.pos.z += s->push_back.z;
    } else {
        m_collision_bg_check_actor(&s->push_back, &a, r, -r, 0, 0, 0);
        roll_water_edge(&a);
        // A rise of more than 60 in one move counts as a break, and the ball is put back where it
        // was so that it bursts there.
        if (a.world.pos.y - a.last_pos.y > 60.0f) {
            s->state_bits |= kSnowballBroken | kSnowballRemoved;
            a.world.pos = a.last_pos;
        }
    }
    if ((a.bg.flags & kBgWallKind0) == 0) return;
    const int16_t w = roll_contact_angle(&a);
    // The part of the speed that goes into the wall. Head-on, w lies half a turn from the heading,
    // f becomes a quarter turn and g equals the full speed; a g beyond 5 breaks the ball.
    const auto f = static_cast<int16_t>(w - a.world.angle.y - 0x4000);
    const float g = angle_sin_f32(f) * a.speed;
    if (std::fabs(g) > 5.0f) s->state_bits |= kSnowballBroken | kSnowballRemoved;
    if (g > 0.0f) {
        // Mirrors the heading at the wall; a head-on ball comes out along w, straight back.
        a.world.angle.y = static_cast<int16_t>(2 * w - a.world.angle.y - 0x8000);
        const float along = angle_cos_f32(f) * a.speed;
        // The speed along the wall is kept and the part into it drops to 0.7, so a head-on hit at
        // 4 leaves at 2.8.
        a.speed = std::sqrt(along * along + (0.7f * g) * (0.7f * g));
        if (!pushing(s, play) && !in_water(a) && !(a.speed < 0.5f))
            sound_source_se_start_speed(a.speed, 259, &a.world.pos);
    } else if (s->process == &snowball_process_falling) {
        // A falling ball that touches a wall without moving into it is turned away from the wall
        // and sped up, so that it does not hang there.
        sound_source_se_start_speed(a.speed, 259, &a.world.pos);
        a.world.angle.y = w;
        a.velocity.y = 0.0f;
        a.speed *= 1.2f;
    }
    // Speed or heading may have changed above, so the velocity is rebuilt from them.
    roll_velocity_from_angle(&a.velocity, a.speed, a.world.angle.y);
}

// Sizes 0 to 1 give r from 5 to 20, smaller than the visible radius. At size 1 the cylinder is 50
// high and starts 20 below the centre.
void collider_from_size(Snowball* s) {
    const float r = 15.0f * s->size + 5.0f;
    GeomCylinder& c = s->collider.cylinder;
    c.height = static_cast<int16_t>(2.5f * r);
    c.y_offset = static_cast<int16_t>(-r);
    if ((s->state_bits & kSnowballInHole) != 0) {
        s->actor.collision.weight = 254;
        c.radius = 20;
    } else if (s->process == &snowball_process_body_slide && (s->state_bits & kSnowballJoined) == 0) {
        // The weight is left alone here, so a sliding body keeps the 254 given when it joined.
        c.radius = 20;
    } else {
        // The weight grows with size and is capped at 250 before it is narrowed to a byte: size
        // 0.5 gives 187.
        s->actor.collision.weight = static_cast<uint8_t>(std::min(375.0f * s->size, 250.0f));
        c.radius = static_cast<int16_t>(r);
    }
}

void spin(Snowball* s, PlayState* play) {
    if (!(std::fabs(s->spin_speed) >= 0.008f) || s->process == &snowball_process_steered) return;
    // The turn grows with the speed and shrinks with the radius: at radius 20 and speed 2 it is
    // about 521 angle units for a frame factor of 1.
    float amount = 32768.0f / (radius(s) * 2.0f * 3.14f) * s->spin_speed * factor(play);
    // In water the spin follows the vertical motion: full when rising at 1, none when sinking at
    // 1.
    if (s->process == &snowball_process_sinking) amount = (-1.0f - s->actor.velocity.y) * -0.5f * amount;
    roll_model_rotate(&s->spin, static_cast<int16_t>(static_cast<int32_t>(amount)), s->actor.world.angle.y);
}

// Takes up the growth saved in the event slot that belongs to this ball's name, or opens the slot
// and starts from nothing.
void snowball_ct(Actor* actor, PlayState* play) {
    Snowball* s = of(actor);
    s->which = actor->name_id == kSnowballName1 ? 1 : 0;
    if (const uint8_t* data = event_slot_b_data(kSnowmanEventType, s->which)) {
        std::memcpy(&s->growth, data, sizeof s->growth);
    } else {
        event_slot_b_open(kSnowmanEventType, s->which);
        s->growth = 0.0f;
    }
    // The saved bytes are copied as they are, so the value is brought into range before the size
    // is worked out from it.
    s->growth = std::clamp(s->growth, 0.0f, 6400.0f);
    m_actor_shape_init(actor, 0.0f, &shadow_circle, 10.0f, 10.0f);
    collider_pipe_ct(play, &s->collider);
    collider_pipe_set(play, &s->collider, actor, &kColliderTemplate);
    collider_pipe_set_dims(&actor->collision, &kStatusTemplate);
    s->touched = nullptr;
    s->steps = 0;
    actor->max_fall = -30.0f;
    actor->gravity = 0.8f;
    actor->speed = 0.0f;
    s->target_speed = 0.0f;
    s->spin_speed = 0.0f;
    enter_free(s);
    actor->scale = {0.01f, 0.01f, 0.01f};
    s->size = s->growth / 6400.0f;
}

// Sets the unit raised in finish back to 0 first, as this is needed for a knocked-over snowman
// too, which then leaves without a record.
void write_record(Snowball* s) {
    Actor& a = s->actor;
    m_collision_bg_raise_unit(&a.world.pos, 0, 100);
    if ((s->state_bits & kSnowballPartnerGone) != 0) return;
    // The two sizes are stored as bytes: 0.5 becomes 127.
    const uint8_t record[4] = {1, static_cast<uint8_t>(s->size * 255.0f), static_cast<uint8_t>(s->body_size * 255.0f),
                               static_cast<uint8_t>(s->rating)};
    snowman_register(&s->spot, record);
}

// Ends in one of three ways: a joined head writes the snowman's record, a whole ball that finds a
// free unit saves its growth and position, and a removed or trapped one releases its slots. The
// state bits must therefore be right before deletion is requested.
void snowball_dt(Actor* actor, PlayState* play) {
    Snowball* s = of(actor);
    if ((s->state_bits & kSnowballJoined) != 0) {
        if ((s->state_bits & kSnowballHead) != 0) write_record(s);
    } else if ((s->state_bits & (kSnowballRemoved | kSnowballInHole)) == 0 && roll_find_free_unit(actor)) {
        if (uint8_t* data = event_slot_b_data(kSnowmanEventType, s->which))
            std::memcpy(data, &s->growth, sizeof s->growth);
        event_slot_c_store_position(kSnowmanEventType, actor);
    } else {
        event_slot_c_release(kSnowmanEventType, 100 + s->which);
        event_slot_b_release(kSnowmanEventType, s->which);
        event_slot_c_store_position(kSnowmanEventType, actor);
    }
    // Clears the partner's pointer back to this ball, which would otherwise outlive it.
    if (s->partner != nullptr && s->partner->partner == s) s->partner->partner = nullptr;
    collider_pipe_dt(play, &s->collider);
}

void snowball_move(Actor* actor, PlayState* play) {
    Snowball* s = of(actor);
    Actor& a = *actor;
    if ((a.flags & kActorInView) == 0) {
        // A finished snowman out of view goes once the player has left its block. Both balls are
        // deleted together, and the head's destructor then writes the record.
        if (has(s, kSnowballHead | kSnowballJoined) && has(s, kSnowballTalkDone) && !in_player_block(s, play)) {
            if (s->partner != nullptr) m_actor_delete_request(&s->partner->actor);
            m_actor_delete_request(actor);
            return;
        }
        // A resting ball out of view skips the rest of the move. Its contact is dropped first,
        // since the partner may be gone by the time the ball comes into view again.
        if (a.speed == 0.0f && s->process != &snowball_process_finished) {
            s->collider.head.flags_a &= static_cast<uint8_t>(~0x02);
            s->collider.head.partner = nullptr;
            return;
        }
    }
    bool removed_now = false;
    // Broken balls burst here, one move or less after the bit was set. A joined ball is exempt; it
    // falls apart through the finished and slide processes.
    if ((s->state_bits & (kSnowballBroken | kSnowballJoined)) == kSnowballBroken) {
        s->state_bits |= kSnowballRemoved;
        burst(s, play);
        m_actor_delete_request(actor);
        removed_now = true;
    }
    // Comes before the early return, so a bursting ball also lets go of the player.
    if (removed_now || (s->state_bits & (kSnowballInHole | kSnowballJoined)) != 0) release_player(s, play);
    if (removed_now) return;

    RotAngles tilt{};
    m_collision_bg_ground_height(&tilt, &a.world.pos, 0.0f);
    // Stored for the processes and for the slope test, which read the ground tilt without
    // measuring it again.
    s->tilt_x = tilt.x;
    s->tilt_z = tilt.z;
    math_chase_f32(&a.speed, s->target_speed, s->speed_step * factor(play));
    const bool held = (s->state_bits & (kSnowballInHole | kSnowballJoined)) != 0;
    // A sliding body and a steered ball get their position from their own process, and trapped or
    // joined balls stand still or are lifted, so none of them is moved by speed.
    if (!held && s->process != &snowball_process_body_slide && s->process != &snowball_process_steered) {
        m_actor_velocity_from_speed(actor);
        roll_position_step(actor, play, &tilt);
    }
    if ((s->state_bits & kSnowballJoined) == 0 && s->process != &snowball_process_lift &&
        s->process != &snowball_process_body_slide)
        background_check(s, play);
    // Runs after movement and background check, so the process sees the contacts of this frame. It
    // may change s->process, and the collider and spin steps below already go by the new one.
    s->process(s, play);
    collider_from_size(s);
    spin(s, play);
    // Joined balls are left out of the collision check, so nothing touches or joins them a second
    // time.
    if ((s->state_bits & kSnowballJoined) == 0) {
        collider_pipe_set_center(actor, &s->collider);
        collider_check_list_add(play, &play->collision_check, &s->collider.head);
    }
}

void snowball_draw(Actor* actor, PlayState* play) {
    Snowball* s = of(actor);
    // The head model appears only when the lift is over; until then the head is still drawn as a
    // rolling ball.
    const bool head = (s->state_bits & kSnowballHead) != 0 && s->process == &snowball_process_finished;
    const GfxCommand* model = head ? snowball_model_head : snowball_model_ball;
    mtxstk_push();
    if (head) {
        // A finished head no longer rolls, so its step_acc, which the kick check works on, drives
        // the wobble instead.
        roll_wobble(&s->spin.y, s->step_acc, s->size);
    } else {
        mtxstk_translate(0.0f, s->sink_offset, 0.0f, kMtxCompose);
        mtxstk_rotate_zyx(s->spin.x, s->spin.y, s->spin.z, kMtxCompose);
    }
    if (model != nullptr) {
        GraphContext* graph = play->state.graph;
        TwoEndArena* list = graph_list(graph, kListOpaque);
        gfx_setup_opaque(graph);
        gfx_list_append(list, kGfxPipeSync, 0, nullptr);
        if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
        gfx_list_append(list, kGfxCallList, gfx_addr32(model), model);
    }
    mtxstk_pop();
}

void water_float(Snowball* s, PlayState* play) {
    Actor& a = s->actor;
    const float h = m_collision_bg_water_height(&a.world.pos);
    Vec3f flow{};
    m_collision_bg_water_flow(&flow, ground_attr(a));
    const int16_t f = angle_of(flow.x, flow.z);
    const int16_t diff = angle_diff(f, a.world.angle.y);
    // A heading within a quarter turn of the flow is corrected by 256, a heading against it by
    // 1024. The lower limit of 1 below keeps the turn from being cut to zero at a small frame
    // factor.
    const int16_t step = kSpinSteps[diff > -0x4000 && diff < 0x4000 ? 0 : 1];
    math_chase_angle(&a.world.angle.y, f, static_cast<int16_t>(std::max(1.0f, step * factor(play))));
    // The sign makes the ball strive for the surface: up while it is below the water height, down
    // while above.
    a.max_fall = h > a.world.pos.y ? 1.0f : -1.0f;
    a.gravity = 0.1f;
    s->target_speed = 1.0f;
    s->speed_step = 0.1f;
    math_decay_f32(&s->spin_speed, kEase, 0.25f);
    Vec3f at = {a.world.pos.x, h, a.world.pos.z};
    for (int32_t n = graph_frame_steps(&play->state, &s->ripple_steps); n > 0 && s->ripple_count < 32; n--) {
        s->ripple_frames++;
        // Ripples come at steps 4, 8, 12 and 16, then thin out to 24 and 32, after which the count
        // of 32 ends them.
        if ((s->ripple_frames % 4 == 0 && s->ripple_count < 16) || s->ripple_frames % 8 == 0)
            ef_request(69, &at, 1, a.world.angle.y, play, a.name_id, 5, static_cast<int16_t>(s->size * 100.0f));
        s->ripple_count++;
    }
}

} // namespace

const ActorProfile snowball_profile = {kSnowballProfile,
                                       kPartObjects,
                                       kActorMoveAlways,
                                       static_cast<int16_t>(kSnowballName0),
                                       0x19,
                                       sizeof(Snowball),
                                       &snowball_ct,
                                       &snowball_dt,
                                       &snowball_move,
                                       &snowball_draw,
                                       nullptr};

void snowball_grow(Snowball* s) {
    Actor& a = s->actor;
    Vec3f at = a.world.pos;
    const uint32_t kind = m_collision_bg_ground_kind_at(&at, nullptr);
    // Rolling on ground kinds up to 3 adds the speed to the growth, while other ground takes off
    // three quarters of it. A growth of 3200 is size 0.5, with scale 0.02 and radius 20.
    s->growth += kind <= 3 ? a.speed : -0.75f * a.speed;
    s->growth = std::clamp(s->growth, 0.0f, 6400.0f);
    s->size = s->growth / 6400.0f;
    a.shadow_size_x = a.shadow_size_z = radius(s);
    const float scale = std::min(0.01f + 0.02f * s->size, 0.03f);
    a.scale = {scale, scale, scale};
}

// Compares the head to body ratio with 0.85, the ideal; 0 is the best rating and 3 the worst. A
// head of 0.02 on a body of 0.03 is 0.67, off by about 0.18, and rates 2. A body scale that is not
// above zero rates 3 before any division.
int32_t snowman_rating(float head_scale, float body_scale) {
    if (!(body_scale > 0.0f)) return 3;
    const float d = std::fabs(head_scale / body_scale - 0.85f);
    if (d <= 0.05f) return 0;
    if (d <= 0.15f) return 1;
    if (d <= 0.25f) return 2;
    return 3;
}

// Joins two snowballs if one of them moves, the place allows it, both are larger than 0.2 and they
// are the two different balls. The free process calls it on contact and the pushed process while a
// partner is remembered.
bool snowball_try_join(Snowball* s, Actor* other, PlayState* play) {
    // Stored before any test, so a refused partner is remembered too; touches relies on this.
    s->touched = other;
    if (other == nullptr || other->profile_id != kSnowballProfile || other == &s->actor) return false;
    Snowball* o = of(other);
    if (s->actor.speed == 0.0f && other->speed == 0.0f) return false;
    // The slower ball becomes the body, and at equal speeds the other one does.
    Snowball* slower = s->actor.speed < other->speed ? s : o;
    if (!join_spot_ok(slower->actor.world.pos)) return false;
    if ((o->state_bits & (kSnowballInHole | kSnowballJoined | kSnowballBroken)) != 0) return false;
    if (o->tilt_x != 0 || o->tilt_z != 0) return false;
    if (!in_player_block(s, play) || s->which == o->which) return false;
    if (!(s->size > 0.2f) || !(o->size > 0.2f)) return false;
    // Both become heavy at once, so that the collision check does not shove them apart during the
    // joining.
    s->actor.collision.weight = 254;
    other->collision.weight = 254;
    release_player(s, play);
    release_player(o, play);
    o->touched = &s->actor;
    Snowball* head = slower == s ? o : s;
    become_body(slower);
    lift_onto(head, slower, play);
    return true;
}

// Sends a letter with a random present to the current player. Visitors get none, and neither does
// anyone while the post office is full.
void snowman_send_prize(void) {
    if (mLd_player_is_visitor() || post_office_count() >= kPostOfficeSlots) return;
    // The upper limit covers a random value of exactly 1, which would give index 12.
    auto pick = [] { return std::min(11, static_cast<int32_t>(12.0f * random_float01())); };
    int32_t i = pick();
    // Only one new draw is made, so a present already in the catalogue can still be sent.
    if (shop_item_in_catalog(kPrizes[i])) i = pick();
    uint8_t letter[kMailLetterBytes];
    mail_clear(letter);
    uint8_t name[16];
    item_name_get(name, kPrizes[i]);
    text_set_letter_word(0, name, 16);
    uint8_t position = 0;
    text_fill_letter(letter + kMailHeader, &position, letter + kMailFooter, letter + kMailBody, 514 + i);
    letter[kMailHeaderPosition] = position;
    const uint16_t present = kPrizes[i];
    // Copied by bytes because the place in the letter need not be aligned for a 16-bit value.
    std::memcpy(letter + kMailPresent, &present, sizeof present);
    if (const uint8_t* player = player_current()) {
        mail_set_person(letter + kMailAddressee, player);
        mail_set_person(letter + kMailSender, player);
    }
    post_office_store(letter, 0);
}

// Serves as the size reader for rolling objects, so it accepts any actor, null included, and gives
// 0 for those that are not snowballs.
float snowball_size_of(const Actor* actor) {
    return actor != nullptr && actor->profile_id == kSnowballProfile ? reinterpret_cast<const Snowball*>(actor)->size
                                                                     : 0.0f;
}

Actor* snowball_near(PlayState* play, const Vec3f* point) {
    if (play == nullptr) return nullptr;
    for (Actor* a = play->actors.lists[kPartObjects].head; a != nullptr; a = a->next) {
        if (a->profile_id != kSnowballProfile || !(std::fabs(a->world.pos.y - point->y) < 35.0f)) continue;
        // The radius counts up to 19, so the reach runs from 29 for the smallest ball to 38. The
        // first match in the list is returned, which need not be the nearest.
        const float reach = std::fmin(radius_of(roll_object_size(a)), 19.0f) + 19.0f;
        if (std::hypot(a->world.pos.x - point->x, a->world.pos.z - point->z) < reach) return a;
    }
    return nullptr;
}

void snowball_hit_mark(Actor* actor, int32_t bits) {
    if (actor == nullptr) return;
    // Of the given bits a snowball takes over the broken one alone, and its next move bursts it.
    // Actors of other profiles are passed on to the ball code.
    if (actor->profile_id == kSnowballProfile)
        of(actor)->state_bits |= static_cast<uint16_t>(bits & kSnowballBroken);
    else
        ball_hit_mark(actor, bits);
}

void snowball_install(void) { roll_set_size_reader(&snowball_size_of); }

// ---- Processes -------------------------------------------------------------------------------

void snowball_process_free(Snowball* s, PlayState* play) {
    // The state of a ball nobody holds. Checks that change the process come first and return; the
    // rest lets ground and contacts act on the velocity, then turns it back into speed and
    // heading.
    Actor& a = s->actor;
    if (pushing(s, play)) {
        const Actor* player = player_lib_get_actor(play);
        if (s->process != &snowball_process_steered) {
            s->speed_step = 0.0f;
            const float ps = player != nullptr ? player->speed : 0.0f;
            // The ball takes over part of the player's speed, less the bigger it is: at size 0.3
            // and player speed 7.5 it starts at about 2.05.
            a.speed = (3.0f - 1.5f * s->size) * (ps / 7.5f) * (1.0f - s->size) * 1.15f;
        }
        s->steps = 0;
        s->step_acc = 0.0f;
        set_process(s, &snowball_process_pushed);
        return;
    }
    if ((s->state_bits & kSnowballInHole) != 0) {
        s->speed_step = 0.1f;
        s->spin_speed = 0.0f;
        a.speed = 0.0f;
        // A ball caught in a hole loses its gravity too, so nothing moves it further.
        a.gravity = 0.0f;
        s->target_speed = 0.0f;
        set_process(s, &snowball_process_stopped);
        return;
    }
    const Actor* player = player_lib_get_actor(play);
    const float r = radius(s);
    if (on_ground(a) && s->size > 0.2f && player != nullptr &&
        std::hypot(a.world.pos.x - player->world.pos.x, a.world.pos.z - player->world.pos.z) < r + 15.0f) {
        // The player has to stay close for 17 calls in a row before a push is requested; stepping
        // away starts the count again. The cap keeps the counter from running on.
        if (s->steps < 17) s->steps++;
        if (s->steps > 16) {
            const float d = a.world.pos.y - player->world.pos.y - r;
            const float c = m_player_stick_strength(play);
            const int16_t to_ball = angle_of(a.world.pos.x - player->world.pos.x, a.world.pos.z - player->world.pos.z);
            // The stick angle is a quarter turn off the world's headings.
            const int16_t stick = static_cast<int16_t>(m_player_stick_angle(play) + 0x4000);
            // The ball's foot must be near the player's height, and the stick held within 55
            // degrees of the direction to the ball, which is 10012 angle units.
            if (d > -10.0f && d < 25.0f && c > 0.0f && a.speed < 3.0f && std::abs(angle_diff(stick, to_ball)) <= 10012)
                player_lib_request_push_snowball(play, &a);
        }
    } else {
        s->steps = 0;
    }
    if (!on_ground(a)) {
        take_off(s);
        return;
    }
    Vec3f n{};
    if (!slope(s, &n) || flat(n)) {
        s->target_speed = 0.0f;
        // On level ground the ball runs out, and a bigger one takes longer: the step falls from
        // 0.1 to 0.05.
        s->speed_step = 0.1f - 0.05f * s->size;
    } else {
        const float k = 0.3f + 0.099999994f * s->size;
        // On a slope the normal leans downhill, so adding part of it speeds the ball up that way.
        // The zero step stops the speed chase in snowball_move from working against this.
        a.velocity.x += k * n.x;
        a.velocity.z += k * n.z;
        roll_speed_angle_from_velocity(&a.velocity, &s->target_speed, &a.world.angle.y);
        s->speed_step = 0.0f;
    }
    s->spin_speed = a.speed;
    a.max_fall = -30.0f;
    a.gravity = 0.8f;
    trail(s, play);
    touches(s, play);
    if (!roll_settle(&a)) {
        delete_removed(s);
        return;
    }
    // Slope and contacts changed the velocity, and the next move starts from speed and heading. In
    // a hole this is skipped, as it would bring back the speed that slope has just cleared.
    if ((s->state_bits & kSnowballInHole) == 0) roll_speed_angle_from_velocity(&a.velocity, &a.speed, &a.world.angle.y);
    snowball_grow(s);
}

// A trapped ball has nothing to do here; snowball_move still checks its background and keeps its
// collider in the list.
void snowball_process_stopped(Snowball*, PlayState*) {}

void snowball_process_pushed(Snowball* s, PlayState* play) {
    Actor& a = s->actor;
    math_decay_f32(&s->sink_offset, kEase, 50.0f);
    // The step was set to zero when the push began, so the ball gathers speed gently.
    math_ease_f32(&s->speed_step, 0.1f, 0.10557282f, 0.005f, 0.0005f);
    // touches does not run while pushed, so a remembered partner is tried again here on each call.
    if (s->touched != nullptr && snowball_try_join(s, s->touched, play)) return;
    if (steering(s, play)) {
        set_process(s, &snowball_process_steered);
        return;
    }
    PlayerActor* p = player_of(play);
    if (!pushing(s, play) || p == nullptr) {
        enter_free(s);
        return;
    }
    Actor& player = p->actor;
    const int16_t to_ball = angle_of(a.world.pos.x - player.world.pos.x, a.world.pos.z - player.world.pos.z);
    const int16_t b = m_player_stick_angle(play);
    const float c = m_player_stick_strength(play);
    const int16_t aim = static_cast<int16_t>(b + 0x4000);
    // The push ends when the stick points more than 55 degrees away from the ball or is let go, or
    // when the ball has shrunk to 0.2 or less.
    bool give_up = std::abs(angle_diff(aim, to_ball)) > 10012 || !(s->size > 0.2f) || !(c > 0.0f);
    if (!give_up && (player.bg.flags & (kBgWallKind1 | kBgWallKind0)) != 0 && (a.bg.flags & kBgWallKind0) != 0) {
        const int16_t reverse = static_cast<int16_t>(player.world.angle.y + 0x8000);
        // With player and ball both at a wall, the push goes on only if the wall is within 45
        // degrees of straight ahead.
        give_up = std::abs(angle_diff(roll_contact_angle(&a), reverse)) > 0x2000;
    }
    if (!give_up && (s->tilt_x != 0 || s->tilt_z != 0)) {
        Vec3f n{};
        m_collision_bg_ground_normal(&n, &a.world.pos);
        // The normal leans downhill and 21845 is 120 degrees, so on a slope only pushes within 60
        // degrees of straight uphill go on.
        if (!flat(n)) give_up = std::abs(angle_diff(angle_of(n.x, n.z), to_ball)) <= 21845;
    }
    if (give_up) {
        release_player(s, play);
        enter_free(s);
        return;
    }
    // Straight behind the ball at size 0.5 with the stick at 1, the target is 2.25; holding dash
    // makes it 3.375.
    s->target_speed = angle_cos_f32(angle_diff(aim, to_ball)) * (3.0f - 1.5f * s->size) * c;
    if (m_player_dash_held(play)) s->target_speed *= 1.5f;
    a.world.angle.y = aim;
    roll_velocity_from_angle(&a.velocity, a.speed, a.world.angle.y);
    Vec3f n{};
    if ((s->tilt_x != 0 || s->tilt_z != 0) && (m_collision_bg_ground_normal(&n, &a.world.pos), !flat(n))) {
        if (std::abs(angle_diff(player.shape_angle.y, a.world.angle.y)) <= 0x4000) {
            // While held the ball feels a fifth of the slope's pull on a free one. The target then
            // stays near the resulting speed v and moves just 2 percent towards the player's at
            // size 0.5.
            const float k = 0.2f * (0.3f + 0.099999994f * s->size);
            a.velocity.x += k * n.x;
            a.velocity.z += k * n.z;
            float v = 0.0f;
            roll_speed_angle_from_velocity(&a.velocity, &v, &a.world.angle.y);
            s->target_speed = (s->target_speed - v) * (0.01f + 0.02f * s->size) + v;
        } else if (a.speed > 0.5f) {
            s->target_speed = 0.0f;
            s->speed_step = 0.0f;
        }
    }
    // The player stands behind the snowball, facing it.
    const float behind = radius(s) + 10.0f;
    Vec3f at = {a.world.pos.x - angle_sin_f32(to_ball) * behind, 0.0f, a.world.pos.z - angle_cos_f32(to_ball) * behind};
    at.y = m_collision_bg_ground_height(nullptr, &at, 0.0f);
    int16_t facing = player.shape_angle.y;
    math_ease_angle(&facing, to_ball, 0.15910357f, 455, 45);
    const float step = std::hypot(a.world.pos.x - a.last_pos.x, a.world.pos.z - a.last_pos.z);
    // The player's motion follows the distance the ball really covered, so it slows down when the
    // ball is blocked.
    player_lib_set_snowball_motion(play, &at, facing, std::min(1.0f, 0.4f * step));
    Vec3f player_push{};
    m_collision_bg_check_actor(&player_push, &player, 18.0f, 0.0f, 0, 0, 0);
    // Forced against a wall.
    const int16_t wall = roll_contact_angle(&a);
    if ((a.bg.flags & kBgWallKind0) != 0 && std::abs(static_cast<int32_t>(angle_diff(wall, a.world.angle.y))) < 36408 &&
        angle_cos_f32(static_cast<int16_t>(wall - a.world.angle.y - 0x8000)) * c > 0.7f) {
        // Pressing hard into a wall is counted in steps, and more than 120 without a break crush
        // the ball. Easing off or turning away starts over.
        s->steps = static_cast<int16_t>(s->steps + graph_frame_steps(&play->state, &s->step_acc));
        if (s->steps > 120) s->state_bits |= kSnowballBroken | kSnowballRemoved;
    } else {
        s->steps = 0;
        s->step_acc = 0.0f;
    }
    trail(s, play);
    if (a.speed > 1.0f) sound_source_level_start(s, 52, &a.world.pos);
    // Keep the player in its block: a walk across the edge takes the snowball along.
    const int32_t code = player_lib_block_exit_direction(play, &player.world.pos, static_cast<uint16_t>(aim));
    if (code != 0) {
        // The offset from player to ball is handed over so that the automatic walk can keep them
        // together.
        const Vec3f offset = {a.world.pos.x - player.world.pos.x, a.world.pos.y - player.world.pos.y,
                              a.world.pos.z - player.world.pos.z};
        player_lib_queue_auto_walk(play, code, &offset);
    } else {
        Vec3f keep{};
        m_collision_bg_keep_in_block(&keep, &player, 18.0f, 0.0f);
        if (std::fabs(keep.x) >= 0.008f || std::fabs(keep.z) >= 0.008f) {
            release_player(s, play);
            enter_free(s);
        }
    }
    // Comes after the checks above, so a ball that has lost the ground falls even if it was just
    // set free.
    if (!on_ground(a)) {
        take_off(s);
        release_player(s, play);
    }
    s->spin_speed = a.speed;
    snowball_grow(s);
}

void snowball_process_steered(Snowball* s, PlayState* play) {
    Actor& a = s->actor;
    if (!steering(s, play)) {
        set_process(s, &snowball_process_pushed);
        return;
    }
    // The position comes from the player's walk, replacing what the background check left.
    player_lib_snowball_position(play, &a.world.pos);
    const float push = std::hypot(s->push_back.x, s->push_back.z);
    // A wall that pushes the ball back by more than half its radius, 10 at size 0.5, breaks it.
    // The burst itself follows in the next move.
    if ((s->state_bits & kSnowballBroken) != 0 || push > radius(s) * 0.5f) {
        s->state_bits |= kSnowballBroken | kSnowballRemoved;
        player_lib_set_snowball_flag(play, 1);
    }
}

void snowball_process_falling(Snowball* s, PlayState* play) {
    Actor& a = s->actor;
    math_decay_f32(&s->sink_offset, kEase, 50.0f);
    if ((a.bg.flags & kBgWallKind0) != 0) {
        // At a wall the heading is eased to the wall's contact angle and the speed towards 3,
        // which carries the ball clear of it.
        math_ease_angle(&a.world.angle.y, roll_contact_angle(&a), 0.054258406f, 4096, 45);
        math_ease_f32(&a.speed, 3.0f, kEase, 0.25f, 0.05f);
    }
    // Tested before the landing, so a ball reaching water sinks and its drop height does not
    // matter.
    if (in_water(a)) {
        Vec3f at = {a.world.pos.x, m_collision_bg_water_height(&a.world.pos), a.world.pos.z};
        ef_request(58, &at, 1, 0, play, a.name_id, 2, static_cast<int16_t>(s->size * 100.0f));
        scare(s, 0);
        sound_source_se_start(39, &a.world.pos);
        enter_sinking(s);
        return;
    }
    if (!on_ground(a)) return;
    // Drops of less than 55 from the stored take-off height are survived, unless the ground here
    // counts as raised below its corners.
    if (s->take_off_y - a.world.pos.y < 55.0f && !m_collision_bg_raised_below_corners_at(&a.world.pos))
        enter_free(s);
    else
        s->state_bits |= kSnowballBroken | kSnowballRemoved;
}

void snowball_process_sinking(Snowball* s, PlayState* play) {
    Actor& a = s->actor;
    water_float(s, play);
    // The ball melts by a thousandth per call, and the size is worked back from the scale. It
    // drops below 0 under scale 0.01, but at the deletion limit of 0.001 it is -0.45, so the
    // radius is still 1 and the spin does not divide by zero.
    a.scale.x *= 0.999f;
    a.scale.y = a.scale.z = a.scale.x;
    s->size = (a.scale.x - 0.01f) / 0.02f;
    if (a.scale.x < 0.001f) {
        m_actor_delete_request(&a);
        return;
    }
    if (a.scale.x >= 0.01f) scare(s, 1);
    // A ball that leaves the water over ground attribute 13 falls on from there.
    if (ground_attr(a) == 13 && !in_water(a)) take_off(s);
}

void snowball_process_body_slide(Snowball* s, PlayState* play) {
    Actor& a = s->actor;
    // Tested ahead of the joined bit, since a body at rest stays in this process and has to burst
    // when its head is knocked off.
    if ((s->state_bits & kSnowballPartnerGone) != 0) {
        s->state_bits |= kSnowballRemoved;
        burst(s, play);
        m_actor_delete_request(&a);
        return;
    }
    if ((s->state_bits & kSnowballJoined) != 0) return;
    // Works in fixed steps, so the slide covers the same way at any frame rate, and the limit of
    // 60 stops it at the centre.
    for (int32_t n = graph_frame_steps(&play->state, &s->step_acc); n > 0 && s->steps < 60; n--) {
        a.world.pos.x -= s->slide.x;
        a.world.pos.z -= s->slide.z;
        s->steps++;
    }
    if (s->steps >= 60) {
        s->state_bits |= kSnowballJoined;
        s->spin_speed = 0.0f;
    }
}

void snowball_process_lift(Snowball* s, PlayState* play) {
    Actor& a = s->actor;
    // Done before the first step is counted, while the player is still at the action requested in
    // lift_onto.
    if (s->steps == 0 && player_lib_action_target_is(play, s)) player_lib_set_held_pointer(play, s);
    for (int32_t n = graph_frame_steps(&play->state, &s->step_acc); n > 0 && s->steps < 60; n--) {
        const auto c = static_cast<float>(s->steps);
        a.world.pos.x -= s->slide.x;
        a.world.pos.y -= s->slide.y;
        a.world.pos.z -= s->slide.z;
        // Adds a hop to the straight path: the curve is highest at step 30, with 3000, and would
        // be back at zero at step 60. Step 59 is the last one worked out, so the offset is cleared
        // after the loop.
        a.shape_y_offset = (8.0f * c - 0.13333334f * c * c) * 25.0f;
        s->steps++;
    }
    // Eases the rolling angles back to zero, so that the head arrives upright.
    for (int16_t* angle : {&s->spin.x, &s->spin.y, &s->spin.z}) math_ease_angle(angle, 0, kEase, 4096, 91);
    if (s->steps < 60) return;
    const Vec3f at = {a.world.pos.x, a.world.pos.y - 0.7f * radius(s), a.world.pos.z};
    // Five puffs spread over half a turn, from a quarter turn on one side to a quarter on the
    // other.
    for (int16_t angle : {-0x4000, -0x2000, 0, 0x2000, 0x4000}) ef_request(1, &at, 1, angle, play, a.name_id, 0, 9);
    a.shape_y_offset = 0.0f;
    // Comes before finish, which raises the snowman's unit, because pick_spot turns down raised
    // ground.
    pick_spot(s);
    finish(s, play);
}

void snowball_process_finished(Snowball* s, PlayState* play) {
    Actor& a = s->actor;
    // Until the first talk is over the snowman cannot be kicked or spoken to again. Readiness and
    // camera are set once, when the talk is running and the talker is not yet ready.
    if ((s->state_bits & kSnowballTalkDone) == 0) {
        if (!demo_is_running(8, &a)) {
            s->state_bits |= kSnowballTalkDone;
        } else if (!demo_is_talker_ready()) {
            demo_set_talker_ready();
            demo_set_talk_camera(1);
            player_lib_set_status_byte(play, 0);
        }
        return;
    }
    // The push test measures from the ground; the head keeps its height on the body.
    const float y = a.world.pos.y;
    const bool stands = roll_kick_check(&a, play, &s->step_acc, &later_talk);
    a.world.pos.y = y;
    if (stands) return;
    // The partner-gone bit on the head keeps write_record from recording the fallen snowman, and
    // the same bit on the body makes it burst in its own process.
    s->state_bits |= kSnowballRemoved | kSnowballPartnerGone;
    if (s->partner != nullptr) s->partner->state_bits |= kSnowballPartnerGone;
    burst(s, play);
    errand_object_hook_clear(a.world.pos.x, a.world.pos.z);
    m_actor_delete_request(&a);
}

void snowball_data_tables(void) {
    // Each table is a single model reference, so the name given here stands for one pointer.
    data_table("snowball_model_head", "ref:GfxCommand", snowball_model_head);
    data_table("snowball_model_ball", "ref:GfxCommand", snowball_model_ball);
}
