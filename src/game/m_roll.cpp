/*
 * Supplies the movement rules for objects that roll over the ground, as separate functions that a
 * caller combines each frame. Some read the ground, walls and holes under the actor, some change
 * its velocity or position, and others turn its model through the matrix stack. Push power builds
 * up in a value the caller owns, which roll_kick_check uses to choose between giving way and
 * requesting a cut-scene. The only state kept here is the installed size reader; the town ball's
 * position comes from the common data.
 */
#include "game/m_roll.h"

#include "game/graph.h"
#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {

// 65536 / 360: a full turn is 65536 angle units, so 90 degrees is 0x4000.
constexpr float kDegreesToAngle = 182.04445f;

void decay(float* power) { math_decay_f32(power, 0.16333997f, 10.0f); }

RollSizeReader g_size_reader = nullptr;

float horizontal_distance(const Vec3f& a, const Vec3f& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Turns v about the unit axis by a 16-bit angle.
void turn_about(Vec3f* v, const Vec3f& axis, int16_t angle) {
    const float s = angle_sin_f32(angle), c = angle_cos_f32(angle);
    // Rotation formula built from the dot and cross product with the axis. The axis must have
    // length 1, or the result is scaled as well as turned.
    const float d = axis.x * v->x + axis.y * v->y + axis.z * v->z;
    const Vec3f cr = {axis.y * v->z - axis.z * v->y, axis.z * v->x - axis.x * v->z, axis.x * v->y - axis.y * v->x};
    *v = {v->x * c + cr.x * s + axis.x * d * (1.0f - c), v->y * c + cr.y * s + axis.y * d * (1.0f - c),
          v->z * c + cr.z * s + axis.z * d * (1.0f - c)};
}

} // namespace

// Angle 0 points along +z and 0x4000 along +x. The y component is left as it was.
void roll_velocity_from_angle(Vec3f* velocity, float speed, int16_t angle) {
    velocity->x = angle_sin_f32(angle) * speed;
    velocity->z = angle_cos_f32(angle) * speed;
}

void roll_speed_angle_from_velocity(const Vec3f* velocity, float* speed, int16_t* angle) {
    *speed = std::sqrt(velocity->x * velocity->x + velocity->z * velocity->z);
    *angle = static_cast<int16_t>(angle_atan2_s16(velocity->z, velocity->x));
}

// With exactly one wall contact its angle is the answer; any other count gives the angle halfway
// between the two wall entries.
int16_t roll_contact_angle(const Actor* actor) {
    const int16_t a = actor->bg.walls[0].angle, b = actor->bg.walls[1].angle;
    if (((actor->bg.flags >> kBgContactShift) & 7u) == 1) return a;
    // Narrowing the difference to 16 bits makes the halfway point follow the shorter arc: 0x7000
    // and 0x9000 differ by 0x2000 and give 0x8000, not 0.
    return static_cast<int16_t>(a + static_cast<int16_t>(b - a) / 2);
}

bool roll_on_hole(const Actor* actor) {
    const uint16_t* item = field_item_ptr_at_pos(&actor->world.pos);
    return item != nullptr && ((*item >= 17 && *item <= 41) || *item == 93);
}

// Off a hole only the distance is written; pull, direction and tilt keep their old contents, so
// the caller must check the result first.
bool roll_hole_pull(const Actor* actor, Vec3f* pull, float* distance, int16_t* direction, int16_t* tilt, float factor) {
    if (!roll_on_hole(actor)) {
        *distance = 0.0f;
        return false;
    }
    Vec3f c = actor->world.pos;
    field_snap_to_unit_center(&c);
    const Vec3f& p = actor->world.pos;
    *distance = std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z));
    // The slope grows with the distance from the centre: 10 units give 29.25 degrees, or 5324 in
    // angle units, before the factor is applied.
    const int16_t base = static_cast<int16_t>(static_cast<int32_t>(*distance * 90.0f * 0.0325f * kDegreesToAngle));
    *tilt = static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(base) * factor));
    *direction = static_cast<int16_t>(angle_atan2_s16(p.z - c.z, p.x - c.x));
    // The direction points from the centre to the actor, so the minus signs turn the pull back
    // towards the centre and downwards. The vector has length 1; scaling it is left to the caller.
    const float ct = angle_cos_f32(*tilt);
    *pull = {-ct * angle_sin_f32(*direction), -angle_sin_f32(*tilt), -ct * angle_cos_f32(*direction)};
    return true;
}

bool roll_ledge_turn(const Actor* object, Vec3f* velocity) {
    int16_t angles[2];
    m_collision_bg_shore_wall_angles(angles, &object->world.pos);
    for (int16_t angle : angles) {
        // -1 stands for no wall. Only the first wall whose ratio lies in range turns the velocity.
        if (angle == -1) continue;
        const float a = m_collision_bg_direction_ratio(angle, &object->world.pos);
        if (!(a > 0.0f && a < 0.5f)) continue;
        // A quarter turn from the wall angle gives a horizontal axis, so the velocity is tipped up
        // or down rather than steered sideways.
        const int16_t side = static_cast<int16_t>(angle + 0x4000);
        const Vec3f axis = {angle_sin_f32(side), 0.0f, angle_cos_f32(side)};
        // The turn grows as the ratio falls: 0.25 gives 20 degrees, and values near 0 approach 40.
        turn_about(velocity, axis, static_cast<int16_t>(static_cast<int32_t>((0.5f - a) * 80.0f * kDegreesToAngle)));
        return true;
    }
    return false;
}

// Drops the object to the ground height first, and that change stays. The power belongs to the
// caller and is not reset here after it passes the limit.
bool roll_push_power(Actor* object, PlayState* play, float* power) {
    object->world.pos.y = m_collision_bg_ground_height_flat(&object->world.pos, 0.0f);
    const Actor* player = play != nullptr ? play->actors.lists[kPartPlayer].head : nullptr;
    if (player != nullptr) {
        const Vec3f d = {object->world.pos.x - player->world.pos.x, object->world.pos.y - player->world.pos.y,
                         object->world.pos.z - player->world.pos.z};
        if (roll_near_block(&d) && !(d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)) {
            // The dot product is positive only while the player moves towards the object. An
            // offset of 20 and a speed of 4 along z give 80, so 40 is added per call; from zero
            // the sixth call passes 200.
            const float p = d.z * player->velocity.z + d.x * player->velocity.x;
            if (p > 0.0f)
                *power += p * 0.5f;
            else
                decay(power);
            return *power > 200.0f;
        }
    }
    // Without a player, or with one too far away, earlier pushing fades.
    decay(power);
    return false;
}

// A push whose power passes 200 answers false (the object gives way); otherwise the object offers
// a cut-scene of order 7 and answers true.
bool roll_kick_check(Actor* object, PlayState* play, float* power, void (*callback)(Actor*, PlayState*)) {
    if (demo_is_running(7, object)) {
        decay(power);
        return true;
    }
    if (roll_push_power(object, play, power)) return false;
    // The object is put at the ground height only while the request is made, then gets its old
    // height back.
    const float y = object->world.pos.y;
    object->world.pos.y = m_collision_bg_ground_height(nullptr, &object->world.pos, 0.0f);
    demo_queue_request(7, object, callback);
    object->world.pos.y = y;
    return true;
}

// Tests a box, not a radius: each component must be less than 40 in size.
bool roll_near_block(const Vec3f* v) {
    return std::fabs(v->x) < 40.0f && std::fabs(v->y) < 40.0f && std::fabs(v->z) < 40.0f;
}

void roll_wobble(int16_t* angle, float speed, float scale) {
    if (!(speed > 20.0f)) return;
    *angle = static_cast<int16_t>(*angle + static_cast<int32_t>(speed * 40.0f * 0.5f));
    // Keeps eight steps of 0x1000, from 0 to 157.5 degrees, so the wobble jumps between fixed
    // poses while the stored angle runs on smoothly.
    const int16_t a = static_cast<int16_t>(*angle & 0x7000);
    // Shifting before the rotation and back after it makes the model tip about a point 1400 *
    // scale away from its origin.
    mtxstk_translate(0.0f, -1400.0f * scale, 0.0f, kMtxCompose);
    mtxstk_rotate_zyx(static_cast<int16_t>(static_cast<int32_t>(angle_sin_f32(a) * speed * 4.5f)), 0,
                      static_cast<int16_t>(static_cast<int32_t>(angle_cos_f32(a) * speed * 4.5f)), kMtxCompose);
    mtxstk_translate(0.0f, 1400.0f * scale, 0.0f, kMtxCompose);
}

void roll_model_rotate(RotAngles* angles, int16_t amount, int16_t world_angle_y) {
    // The stack serves only as a workspace; the push and the pop below keep the caller's matrix
    // intact.
    mtxstk_push();
    Matrix4f identity;
    mtxf_identity(&identity);
    mtxstk_load(&identity);
    // A horizontal axis at right angles to the travel direction, as for a wheel.
    const Vec3f axis = {angle_cos_f32(world_angle_y), 0.0f, -angle_sin_f32(world_angle_y)};
    mtxstk_rotate_axis(amount, &axis, kMtxCompose);
    // The old angles are combined after the new turn. Rotations do not commute, so swapping the
    // two calls would roll the object about a different axis.
    mtxstk_rotate_zyx(angles->x, angles->y, angles->z, kMtxCompose);
    mtx_to_angles_zyx(mtxstk_current(), angles, 0);
    mtxstk_pop();
}

bool roll_find_free_unit(Actor* actor) {
    int32_t column, row, ux, uz;
    if (!field_pos_to_block_and_unit(&column, &row, &ux, &uz, &actor->world.pos)) return false;
    if (npc_can_stand_on_unit(column, row, ux, uz)) return true;
    for (int32_t dz = -1; dz <= 1; dz++) {
        for (int32_t dx = -1; dx <= 1; dx++) {
            const int32_t nx = ux + dx, nz = uz + dz;
            // Limits the search to the same block and leaves out its border units 0 and 15.
            if ((dx == 0 && dz == 0) || nx < 1 || nx > 14 || nz < 1 || nz > 14) continue;
            if (!npc_can_stand_on_unit(column, row, nx, nz)) continue;
            Vec3f centre;
            field_unit_center_pos(&centre, column, row, nx, nz);
            actor->world.pos.x = centre.x;
            actor->world.pos.z = centre.z;
            return true;
        }
    }
    return false;
}

bool roll_position_step(Actor* actor, PlayState* play, const RotAngles* slope) {
    // In the air or on level ground the ordinary step is used; the result tells the caller whether
    // the slope step was taken.
    if ((actor->bg.flags & kBgOnGround) == 0 || (slope->x == 0 && slope->z == 0)) {
        m_actor_position_step(actor, play);
        return false;
    }
    const float half = static_cast<float>(graph_context()->frame_factor) * 0.5f;
    // On a slope the speed runs along the surface, so only its cosine share counts horizontally.
    // The collision push is added in full, without the frame factor.
    actor->world.pos.x += angle_cos_f32(slope->z) * actor->velocity.x * half + actor->collision.push.x;
    actor->world.pos.y += actor->velocity.y * half + actor->collision.push.y;
    actor->world.pos.z += angle_cos_f32(slope->x) * actor->velocity.z * half + actor->collision.push.z;
    return true;
}

bool roll_settle(Actor* actor) {
    if (field_place_state() != 2 || !m_collision_bg_raised_below_corners_at(&actor->world.pos)) return true;
    // The unit itself and its neighbours are tried first; only then is a spot sought in the whole
    // block, so the object moves as little as possible.
    if (!roll_find_free_unit(actor)) {
        int32_t column, row, ux, uz;
        if (!field_pos_to_block_and_unit(&column, &row, &ux, &uz, &actor->world.pos)) return false;
        if (!npc_find_free_spot(&ux, &uz, column, row, 0)) return false;
        Vec3f centre;
        field_unit_center_pos(&centre, column, row, ux, uz);
        actor->world.pos.x = centre.x;
        actor->world.pos.z = centre.z;
    }
    actor->velocity.y = 0.0f;
    return true;
}

float roll_water_edge(Actor* actor) {
    RotAngles tilt{};
    const float height = m_collision_bg_ground_height(&tilt, &actor->world.pos, 0.0f);
    if (tilt.x >= 0x2000) {
        actor->bg.walls[0].angle = 0;
        uint32_t& flags = actor->bg.flags;
        flags &= ~((1u << 6) | (1u << 7) | (1u << 12) | (1u << 13));
        flags |= (1u << 6) | (1u << 7) | (1u << 11);
        // The division is cut to a whole number, so z 50 becomes 80, while z 80, already on the
        // grid, moves on to 120.
        actor->world.pos.z = static_cast<float>(static_cast<int32_t>(actor->world.pos.z / 40.0f)) * 40.0f + 40.0f;
    }
    return height;
}

void roll_set_size_reader(RollSizeReader reader) { g_size_reader = reader; }
float roll_object_size(const Actor* actor) { return g_size_reader != nullptr ? g_size_reader(actor) : 0.0f; }

bool roll_near_player_objects(PlayState* play, const Vec3f* position) {
    if (play != nullptr) {
        for (const Actor* a = play->actors.lists[kPartObjects].head; a != nullptr; a = a->next) {
            if (a->profile_id != kRollObjectProfile) continue;
            // Size 0 gives a reach of 29; from size 0.45 upwards the inner part is capped at 19,
            // for a reach of 38. Height differences are ignored.
            const float reach = std::fmin(roll_object_size(a) * 20.0f + 10.0f, 19.0f) + 19.0f;
            if (horizontal_distance(a->world.pos, *position) < reach) return true;
        }
    }
    const Vec3f& ball = common_data.rt.ball_position;
    // An all-zero position is taken to mean that there is no ball. This part runs even when play
    // is null.
    if (ball.x == 0.0f && ball.y == 0.0f && ball.z == 0.0f) return false;
    return horizontal_distance(ball, *position) < 39.0f;
}

void math_angles_to_point(RotAngles* out, const Vec3f* from, const Vec3f* to) {
    const float ax = math_atan2f(to->z - from->z, to->y - from->y);
    const float ay = math_atan2f(to->x - from->x, to->z - from->z);
    // Converts radians to degrees and then to angle units. The step through int32_t lets a value
    // outside the 16-bit range wrap instead of being an undefined float conversion.
    out->x = static_cast<int16_t>(static_cast<int32_t>(ax * 57.295776f * 182.04167f + 0.5f));
    out->y = static_cast<int16_t>(static_cast<int32_t>(ay * 57.295776f * 182.04167f + 0.5f));
    out->z = 0;
}
