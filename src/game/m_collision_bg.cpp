// Background collision: the actor check. One static context and static lists serve every
// check; an actor's check pushes it out of obstacles and walls, stands it on the ground, the
// water bottom or a moving object, and writes its result record and flags.
#include "game/m_collision_bg.h"

#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_field_info.h"
#include "static/gamemath/geometry.h"

#include <cmath>
#include <cstring>

namespace {

// Each check overwrites this context and the lists below, so a check must not start inside
// another, and results have to be copied out before the next one.
BgCheckContext g_ctx{};
// Room for 7 by 7 units, the largest square_size that setup chooses.
BgUnitInfo g_square[49];
BgWallList g_walls{};
BgObstacle g_obstacles[kBgObstacleLimit];
int32_t g_obstacle_count = 0;

// The attribute takes six bits of the flags, so it ranges from 0 to 63 and higher bits are cut
// off.
uint32_t attr_field(uint32_t flags) { return (flags >> kBgAttrShift) & 63u; }
void set_attr_field(uint32_t* flags, uint32_t a) {
    *flags = (*flags & ~(63u << kBgAttrShift)) | ((a & 63u) << kBgAttrShift);
}

// A full turn is 0x10000, so 0x2000 is 45 degrees. The difference is not wrapped, and the second
// test catches pairs on both sides of the half turn: 0x7000 and -0x7000 differ by 0xE000 but are
// only 0x2000 apart.
bool within_45(int16_t a, int16_t b) {
    const int32_t d = static_cast<int32_t>(a) - static_cast<int32_t>(b);
    const int32_t m = d < 0 ? -d : d;
    return m <= 0x2000 || m >= 0xDFFF;
}

// Carries the actor along by the last movement of the object it stood on. It relies on the flag
// and slot left by the previous check, so it has to run before setup rewrites the flags. If the
// object is gone, the actor stays where it is.
void ride(Actor* actor) {
    if ((actor->bg.flags & kBgOnMoving) == 0) return;
    const BgMovingObject* o = m_collision_bg_move_record(actor->moving_ground_slot);
    if (o == nullptr || o->position == nullptr || o->previous == nullptr) return;
    actor->world.pos.x += o->position->x - o->previous->x;
    actor->world.pos.y += o->position->y - o->previous->y;
    actor->world.pos.z += o->position->z - o->previous->z;
}

void setup(Actor* actor, float radius, float offset, int16_t option, int32_t ex, int32_t ez) {
    BgCheckContext& c = g_ctx;
    c.excluded_ux = ex;
    c.excluded_uz = ez;
    c.flags = &actor->bg.flags;
    // The previous state must be read before the flags are cleared below; the shore, slope and
    // pair wall rules depend on it.
    c.was_in_water = (actor->bg.flags & kBgInWater) != 0;
    c.was_on_ground = (actor->bg.flags & kBgOnGround) != 0;
    actor->bg.flags &= kBgStill | 0xF0000000u;
    // Kind 2 marks an empty entry, as wall_flags tests for kinds 0 and 1.
    for (auto& w : actor->bg.walls) w = {kBgNoContact, 2};
    for (auto& w : c.contacts) w = {kBgNoContact, 2};
    actor->bg.contact_top = 0.0f;
    actor->bg.ground_y = 0.0f;
    c.profile = actor->profile_id;
    c.pos = actor->world.pos;
    c.last_pos = actor->last_pos;
    c.move_x = c.jump_move_x = actor->world.pos.x - actor->last_pos.x;
    c.move_z = c.jump_move_z = actor->world.pos.z - actor->last_pos.z;
    c.radius = radius;
    c.ground_offset = offset;
    c.last_foot = actor->last_pos.y + offset;
    c.foot = actor->world.pos.y + offset;
    // A wider actor needs more units around it: radius 40 takes 3 by 3, 41 takes 5 by 5 and
    // anything above 80 takes 7 by 7.
    c.square_size = radius <= 40.0f ? 3 : (radius <= 80.0f ? 5 : 7);
    // Both axes must move by less than 0.008, and height does not count, so an actor falling
    // straight down is still.
    c.still = std::fabs(c.move_x) < 0.008f && std::fabs(c.move_z) < 0.008f;
    c.option = static_cast<uint8_t>(option);
    c.contact_top = c.contact_bottom = 0.0f;
    c.push = {0.0f, 0.0f, 0.0f};
}

// The water of a shore unit for an actor that was in water: the first water neighbour.
uint32_t shore_water_attr(const Vec3f* p, uint32_t a) {
    const uint8_t mask = m_collision_bg_shore_mask(a);
    for (int i = 0; i < 8; i++) {
        if ((mask & (1u << i)) == 0) continue;
        float off[2];
        m_collision_bg_direction_offset(off, i);
        const Vec3f n = {p->x + off[0], 0.0f, p->z + off[1]};
        const uint32_t w = m_collision_bg_water_map(m_collision_bg_attr_at(&n));
        // The first match in direction order wins. Returning 0 can mean no water nearby, as a
        // match lies between 12 and 21.
        if (bg_in_range(w, 12, 21)) return w;
    }
    return 0;
}

// Finds the surface under the actor, writes its attribute and ground height, and sets the vertical
// push and the ground and water flags. It works at the position after the horizontal push, so the
// wall step has to come first.
void ground_step(Actor* actor, int16_t mode) {
    BgCheckContext& c = g_ctx;
    uint32_t* flags = c.flags;
    Vec3f p = {actor->world.pos.x + c.push.x, 0.0f, actor->world.pos.z + c.push.z};
    const uint32_t a = m_collision_bg_attr_at(&p);
    bool water = false;
    float w = 0.0f;
    uint32_t field;
    Vec3f q = p;
    // Attributes 12 to 21 are water with its surface 20 above the bottom, and 24 is water with its
    // surface at height 20. The rest up to 26 is ground.
    if (a <= 26) {
        if (bg_in_range(a, 12, 21)) {
            water = true;
            w = m_collision_bg_ground_height(nullptr, &p, 0.0f) + 20.0f;
            field = a;
        } else if (a == 24) {
            water = true;
            w = 20.0f;
            field = 24;
        } else {
            field = m_collision_bg_ground_kind_at(&q, nullptr);
        }
    } else if (mode == 1 || !c.was_in_water || !bg_in_range(a, 27, 35)) {
        field = m_collision_bg_ground_kind_at(&q, nullptr);
    } else {
        field = shore_water_attr(&p, a);
        if (field != 0) {
            water = true;
            w = m_collision_bg_water_height(&p);
        }
    }
    set_attr_field(flags, field);

    BgUnitInfo u;
    m_collision_bg_unit_info(&u, &p);
    float g = m_collision_bg_unit_surface(&u, nullptr);
    BgObstacle o;
    // An obstacle's top replaces the ground when the actor's centre is within its radius and the
    // top is higher, which lets the actor stand on it.
    if (m_collision_bg_unit_obstacle(&o, &u, 0, nullptr, c.excluded_ux, c.excluded_uz) &&
        vec2_distance(p.x, p.z, o.x, o.z) <= o.radius && o.top > g)
        g = o.top;
    actor->bg.ground_y = g;

    const float y = actor->world.pos.y;
    const float foot = y + c.ground_offset;
    if (water) {
        // The bottom lies 20 below the surface w. With w at 60, a foot at 35 is raised to 40 and
        // gets both flags, while a foot at 50 is only in water and keeps sinking.
        if (foot <= w - 20.0f) {
            c.push.y = w - 20.0f - c.ground_offset - y;
            *flags |= kBgOnGround | kBgInWater;
            actor->velocity.y = 0.0f;
        } else if (foot <= w) {
            *flags |= kBgInWater;
        }
    } else {
        const float hmove = std::sqrt(c.move_x * c.move_x + c.move_z * c.move_z);
        // Lands when the ground has reached the foot. An actor that was on the ground and is
        // moving down is also pulled onto a slope if the gap is no larger than its horizontal
        // move: after a move of 5, a gap of 3 is closed and one of 8 is not.
        if (g >= foot || (c.was_on_ground && c.last_foot > foot && hmove >= std::fabs(g - foot))) {
            c.push.y = g - c.ground_offset - y;
            *flags |= kBgOnGround;
            actor->velocity.y = 0.0f;
        }
    }
    // Tests the foot after the push, so an actor just pulled down a slope has not left the ground;
    // 0.01 absorbs rounding.
    if (c.was_on_ground && foot + c.push.y > g + 0.01f) *flags |= kBgLeftGround;
}

// With no_apply the push stays in the context for the caller, and the water test below uses the
// position without it.
void apply(Actor* actor, int16_t no_apply) {
    BgCheckContext& c = g_ctx;
    if (!no_apply) {
        actor->world.pos.x += c.push.x;
        actor->world.pos.y += c.push.y;
        actor->world.pos.z += c.push.z;
    }
    if (bg_in_range(attr_field(*c.flags), 12, 21)) {
        if (m_collision_bg_water_height(&actor->world.pos) >= actor->world.pos.y + c.ground_offset)
            *c.flags |= kBgInWater;
    }
}

void moving_ground_step(Actor* actor) {
    BgCheckContext& c = g_ctx;
    if (actor->profile_id == 107) return;
    const Vec3f p = {actor->world.pos.x + c.push.x, actor->world.pos.y, actor->world.pos.z + c.push.z};
    float top;
    const int32_t slot = m_collision_bg_move_ground(&top, &p);
    if (slot < 0) return;
    const float y = actor->world.pos.y;
    // The object counts only if its top is at least as high as the foot after ground_step, so the
    // higher surface wins and a tie goes to the object.
    if (top < y + c.push.y + c.ground_offset) return;
    c.push.y = top - c.ground_offset - y;
    *c.flags |= kBgOnGround | kBgOnMoving;
    BgMovingObject* o = m_collision_bg_move_record(slot);
    // Replaces the attribute from ground_step, so this step must follow it and come before apply,
    // whose water test reads the attribute.
    set_attr_field(c.flags, static_cast<uint32_t>(o->attribute));
    // The next check's ride reads this slot to carry the actor along.
    actor->moving_ground_slot = slot;
    actor->velocity.y = 0.0f;
    m_collision_bg_move_add_rider(o, actor->profile_id);
}

void wall_flags(Actor* actor) {
    BgCheckContext& c = g_ctx;
    uint32_t& f = *c.flags;
    // The loops below use n as the end index, so the contacts must be filled from entry 0 without
    // gaps.
    int32_t n = 0;
    for (const BgContact& k : c.contacts) {
        if (k.angle == kBgNoContact) continue;
        n++;
        if (k.kind == 0) f |= kBgWallKind0;
        if (k.kind == 1) f |= kBgWallKind1;
    }
    f = (f & ~(7u << kBgContactShift)) | (static_cast<uint32_t>(n) << kBgContactShift);
    actor->bg.contact_top = c.contact_top;
    actor->bg.contact_bottom = c.contact_bottom;
    for (int i = 0; i < 2; i++) {
        actor->bg.walls[i].angle = c.contacts[i].angle;
        actor->bg.walls[i].kind = c.contacts[i].kind;
    }
    const int16_t facing = actor->shape_angle.y;
    // In a corner the two wall angles are averaged through their cosines and sines, which avoids
    // the jump at the half turn. Walls at 0x2000 and -0x2000 average to 0, and an actor facing
    // about 0x7FFF then has the corner in front.
    if (n == 2) {
        const float r = 6.2831855f / 65536.0f;
        const float a1 = static_cast<float>(c.contacts[0].angle) * r, a2 = static_cast<float>(c.contacts[1].angle) * r;
        const int16_t m = static_cast<int16_t>(angle_atan2_s16((angle_cos_radians(a1) + angle_cos_radians(a2)) / 2.0f,
                                                               (angle_sin_radians(a1) + angle_sin_radians(a2)) / 2.0f));
        if (within_45(static_cast<int16_t>(m + 0x7FFF), facing)) f |= kBgFrontWall;
    }
    if ((f & 0x7FEu) != 0) {
        for (int i = 0; i < n; i++) {
            const int16_t w = c.contacts[i].angle;
            const bool kind0 = c.contacts[i].kind == 0;
            // A wall is in front when the actor faces against its angle, beside it at a quarter
            // turn and behind it when both angles agree. Kind 0 uses bits 7 to 10 and other kinds
            // bits 2 to 5. On a shared 45 degree limit the first match wins.
            if (within_45(static_cast<int16_t>(w + 0x7FFF), facing)) {
                f |= (kind0 ? (1u << 7) : (1u << 2)) | kBgFrontWall;
                actor->bg.front_wall_angle = w;
            } else if (within_45(static_cast<int16_t>(w - 0x4000), facing)) {
                f |= kind0 ? (1u << 8) : (1u << 3);
            } else if (within_45(static_cast<int16_t>(w + 0x4000), facing)) {
                f |= kind0 ? (1u << 9) : (1u << 4);
            } else if (within_45(w, facing)) {
                f |= kind0 ? (1u << 10) : (1u << 5);
            }
        }
    }
    if (n == 2) {
        // The difference wraps to 16 bits, where 32768 is a half turn, so the first test accepts
        // opposite walls within 2 steps. The second needs two kind 0 walls less than 67.5 degrees
        // apart, counted from the second to the first.
        const uint16_t d = static_cast<uint16_t>(c.contacts[0].angle - c.contacts[1].angle);
        if ((d >= 32766 && d <= 32770) || (c.contacts[0].kind == 0 && c.contacts[1].kind == 0 && d < 0x3000))
            f |= kBgHeld;
    }
}

} // namespace

void m_collision_bg_scene_clear(void) {
    std::memset(g_square, 0, sizeof g_square);
    g_walls.count = 0;
    g_obstacle_count = 0;
}

// Collects walls and obstacles around the actor and pushes it out of them. ctx must be g_ctx, as
// both callers here pass, because wall_flags reads the shared context directly.
void m_collision_bg_check_walls(Actor* actor, BgCheckContext* ctx, int16_t mode) {
    g_walls.count = 0;
    g_obstacle_count = 0;
    ctx->move_x = actor->world.pos.x - actor->last_pos.x;
    ctx->move_z = actor->world.pos.z - actor->last_pos.z;
    const int32_t size = ctx->square_size;
    m_collision_bg_build_unit_square(g_square, bg_unit_of(actor->world.pos.x), bg_unit_of(actor->world.pos.z), size);
    // For profile 0 a move of more than 100 units on one axis, such as x from 0 to 150, skips
    // walls and obstacles, and the contacts stay empty as setup left them.
    if (actor->profile_id == 0 && (std::fabs(ctx->move_x) > 100.0f || std::fabs(ctx->move_z) > 100.0f)) return;
    int32_t column = 0, row = 0;
    field_pos_to_block(&column, &row, &actor->world.pos);
    const int32_t shore = ctx->was_in_water && !field_block_has_any_flag(column, row, 0x40200000u);
    m_collision_bg_build_walls(&g_walls, g_square, size, ctx->option, mode, ctx->was_on_ground, shore);
    if (actor->profile_id != 107) m_collision_bg_move_walls(&g_walls, &actor->world.pos, ctx->option);
    m_collision_bg_build_obstacles(g_obstacles, &g_obstacle_count, g_square, size, ctx->was_on_ground, nullptr,
                                   ctx->excluded_ux, ctx->excluded_uz);
    if (mode == 1 && ctx->was_on_ground) m_collision_bg_build_pair_walls(&g_walls, g_obstacles, g_obstacle_count);

    Vec3f at = {actor->world.pos.x + ctx->push.x, actor->world.pos.y + ctx->push.y, actor->world.pos.z + ctx->push.z};
    Vec3f corr;
    m_collision_bg_push_obstacles(&corr, ctx, &at, g_obstacles, g_obstacle_count, mode);
    ctx->push.x += corr.x;
    ctx->push.z += corr.z;
    BgObstacle temp[kBgTempObstacles];
    const int32_t temp_count = m_collision_bg_temp_obstacle_list(temp);
    // The temporary obstacles are tested from where the first group has pushed the actor, so the
    // position is worked out again.
    at = {actor->world.pos.x + ctx->push.x, actor->world.pos.y + ctx->push.y, actor->world.pos.z + ctx->push.z};
    m_collision_bg_push_obstacles(&corr, ctx, &at, temp, temp_count, mode);
    ctx->push.x += corr.x;
    ctx->push.z += corr.z;

    // The walls have to test the position the obstacles left. Clearing the push afterwards keeps
    // apply from adding it twice, and out_push later holds only what follows this point.
    actor->world.pos.x += ctx->push.x;
    actor->world.pos.y += ctx->push.y;
    actor->world.pos.z += ctx->push.z;
    ctx->push = {0.0f, 0.0f, 0.0f};
    m_collision_bg_push_walls(ctx, &actor->world.pos, &g_walls, actor);
    wall_flags(actor);
}

// Runs the steps in a fixed order, as each uses the results of the one before: carry, reset,
// walls, ground, moving objects, apply and the room limits.
int32_t m_collision_bg_check_actor_full(Vec3f* out_push, Actor* actor, float wall_radius, float ground_offset,
                                        int16_t mode, int16_t no_apply, int16_t option, int32_t excluded_ux,
                                        int32_t excluded_uz) {
    ride(actor);
    setup(actor, wall_radius, ground_offset, option, excluded_ux, excluded_uz);
    m_collision_bg_check_walls(actor, &g_ctx, mode);
    // setup keeps the old still flag through its mask, so it has to be renewed from this check's
    // movement.
    if (g_ctx.still)
        actor->bg.flags |= kBgStill;
    else
        actor->bg.flags &= ~kBgStill;
    ground_step(actor, mode);
    moving_ground_step(actor);
    apply(actor, no_apply);
    // Copied before the room limits, since m_collision_bg_keep_in_rect resets the shared push.
    if (out_push != nullptr) *out_push = g_ctx.push;
    m_collision_bg_keep_in_room(actor, wall_radius, ground_offset);
    // m_collision_bg_keep_in_rect runs ground_step without setup, so a leftover exclusion would
    // hide a unit's obstacle from a later call.
    g_ctx.excluded_ux = g_ctx.excluded_uz = -1;
    return 1;
}

int32_t m_collision_bg_check_actor(Vec3f* out_push, Actor* actor, float wall_radius, float ground_offset, int16_t mode,
                                   int16_t no_apply, int16_t option) {
    return m_collision_bg_check_actor_full(out_push, actor, wall_radius, ground_offset, mode, no_apply, option, -1, -1);
}

// Checks ground and water only. The unnamed radius is ignored, moving objects are not tested as
// ground, and the still flag keeps its earlier value.
void m_collision_bg_check_point(Vec3f* out_push, Actor* actor, float, float ground_offset, int16_t no_apply) {
    ride(actor);
    setup(actor, 0.0f, ground_offset, 0, -1, -1);
    ground_step(actor, 0);
    apply(actor, no_apply);
    if (out_push != nullptr) *out_push = g_ctx.push;
}

// Neither carries the actor nor looks for ground, so ground_y stays at the 0 from setup unless the
// room limits run.
void m_collision_bg_check_walls_only(Vec3f* out_push, Actor* actor, float wall_radius, float ground_offset,
                                     int16_t no_apply, int16_t option) {
    setup(actor, wall_radius, ground_offset, option, -1, -1);
    m_collision_bg_check_walls(actor, &g_ctx, 0);
    if (g_ctx.still)
        actor->bg.flags |= kBgStill;
    else
        actor->bg.flags &= ~kBgStill;
    apply(actor, no_apply);
    if (out_push != nullptr) *out_push = g_ctx.push;
    m_collision_bg_keep_in_room(actor, wall_radius, ground_offset);
}

void m_collision_bg_check_probe(Vec3f* out_push, BgCheckResult* out_result, const Vec3f* position,
                                const Vec3f* last_position, int16_t facing, int32_t in_water, int32_t on_ground,
                                float wall_radius, float ground_offset, int16_t mode, int16_t no_apply,
                                int16_t option) {
    static Actor probe;
    // Zeroing gives the probe profile 0, so the 100 unit limit in m_collision_bg_check_walls
    // applies between last_position and position.
    std::memset(static_cast<void*>(&probe), 0, sizeof probe);
    probe.world.pos = *position;
    probe.last_pos = *last_position;
    probe.shape_angle.y = facing;
    probe.moving_ground_slot = -1;
    // Only the lowest bit of each argument is used, so pass 0 or 1; a 2 would count as not set.
    probe.bg.flags = ((static_cast<uint32_t>(in_water) & 1u) << 22) | (static_cast<uint32_t>(on_ground) & 1u);
    m_collision_bg_check_actor(out_push, &probe, wall_radius, ground_offset, mode, no_apply, option);
    if (out_result != nullptr) *out_result = probe.bg;
}

// Limits the actor to the rectangle less its radius, then finds the ground again at the new place.
// was_on_ground, was_in_water, last_foot and the excluded unit still come from the latest setup,
// so it belongs after a check of the same actor.
void m_collision_bg_keep_in_rect(Vec3f* out, Actor* actor, const Vec3f* origin, float size_x, float size_z,
                                 float radius, float ground_offset) {
    BgCheckContext& c = g_ctx;
    c.push = {0.0f, 0.0f, 0.0f};
    c.pos = actor->world.pos;
    c.last_pos = actor->last_pos;
    c.move_x = actor->world.pos.x - actor->last_pos.x;
    c.move_z = actor->world.pos.z - actor->last_pos.z;
    if (c.move_x == 0.0f && c.move_z == 0.0f) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    const float x = actor->world.pos.x, z = actor->world.pos.z;
    // With origin 40, size 160 and radius 20, x may run from 60 to 180: 50 gives a push of 10 and
    // 190 one of -10.
    if (x < origin->x + radius)
        c.push.x = origin->x + radius - x;
    else if (x > origin->x + size_x - radius)
        c.push.x = origin->x + size_x - radius - x;
    if (z < origin->z + radius)
        c.push.z = origin->z + radius - z;
    else if (z > origin->z + size_z - radius)
        c.push.z = origin->z + size_z - radius - z;
    c.flags = &actor->bg.flags;
    c.ground_offset = ground_offset;
    ground_step(actor, 0);
    apply(actor, 0);
    *out = c.push;
}

void m_collision_bg_keep_in_block(Vec3f* out, Actor* actor, float radius, float ground_offset) {
    int32_t column, row;
    // The block comes from the last position, so an actor that has just crossed the border is
    // brought back and not handed to the next block.
    if (!field_pos_to_block(&column, &row, &actor->last_pos)) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    // Blocks are 640 wide, so column 2 runs from 1280 to 1920. The inner case below takes 40 off
    // each side, giving 1320 to 1880.
    Vec3f origin = {640.0f * static_cast<float>(column), 0.0f, 640.0f * static_cast<float>(row)};
    float size = 640.0f;
    if (m_collision_bg_inner_area() && field_block_has_any_flag(column, row, 1)) {
        origin.x += 40.0f;
        origin.z += 40.0f;
        size = 560.0f;
    }
    m_collision_bg_keep_in_rect(out, actor, &origin, size, size, radius, ground_offset);
}

// Returns 1 when the limits were run, even if nothing was pushed, and 0 for another profile or a
// scene without a size here.
int32_t m_collision_bg_keep_in_room(Actor* actor, float radius, float ground_offset) {
    if (actor->profile_id != 135) return 0;
    float size;
    switch (common_data.save.header.scene) {
    case 20: size = 160.0f; break;
    case 21:
    case 41: size = 240.0f; break;
    case 22:
    case 40: size = 320.0f; break;
    default: return 0;
    }
    const Vec3f origin = {40.0f, 0.0f, 40.0f};
    Vec3f out;
    m_collision_bg_keep_in_rect(&out, actor, &origin, size, size, radius, ground_offset);
    return 1;
}
