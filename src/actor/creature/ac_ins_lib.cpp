/*
 * Switches insects between actions and supplies the turning, sensing, flight and effect steps that
 * the action procedures call. A module's dispatcher can go through ins_dispatch, which either
 * sends the insect to its leaving action or runs the procedure that insect_set_action stored last,
 * so an action must be set before the first dispatch. What passes between the steps lives in the
 * InsectRecord and its Actor: speeds, gravity, facings, flags and timers. Counts, turns and
 * animation are scaled by the frame factor, while disturbances and effects go through service
 * tables that may be absent.
 */
#include "actor/creature/ac_ins_lib.h"

#include <cmath>

#include "actor/creature/ac_creature_lib.h"
#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"

namespace {
void ins_no_action(InsectRecord*, PlayState*) {}
} // namespace

// The procedure is stored before the set-up runs, so a set-up that switches action itself has the
// last word. A null move becomes a no-op, which lets dispatchers call action_proc without a test.
// The action must be a valid index of the table.
void insect_set_action(InsectRecord* insect, PlayState* play, const InsectAction* table, int32_t action) {
    insect->action = action;
    insect->action_proc = table[action].move != nullptr ? table[action].move : &ins_no_action;
    if (table[action].setup != nullptr) table[action].setup(insect, play);
}

float ins_factor() { return static_cast<float>(graph_context()->frame_factor); }

int16_t ins_step(float k) {
    // With k 768 and a factor of 0.5 the step is 384. The lower bound of 1 keeps a turn moving at
    // small factors, and the upper one keeps the cast inside int16_t.
    float s = std::trunc(k * ins_factor());
    if (s < 1.0f) s = 1.0f;
    if (s > 32767.0f) s = 32767.0f;
    return static_cast<int16_t>(s);
}

void ins_count_down(int32_t* counter, float* fraction) {
    *fraction += ins_factor();
    // At a factor of 0.5 the counter drops on every second call, so 10 lasts twenty calls; a
    // factor of 2 takes off two at once.
    const float whole = std::floor(*fraction);
    *fraction -= whole;
    *counter -= static_cast<int32_t>(whole);
    if (*counter < 0) {
        *counter = 0;
        *fraction = 0.0f;
    }
}

void ins_turn_toward(int16_t* angle, int16_t target, float k) { math_chase_angle(angle, target, ins_step(k)); }

void ins_animate(InsectRecord* insect, float step) {
    insect->anime_frame += step * ins_factor();
    while (insect->anime_frame >= 2.0f) insect->anime_frame -= 2.0f;
}

PlayerActor* ins_player(PlayState* play) { return creature_player(play); }

int16_t ins_player_facing(PlayState* play) {
    PlayerActor* p = ins_player(play);
    return p != nullptr ? p->actor.shape_angle.y : 0;
}

int32_t ins_player_action(PlayState* play) { return creature_player_action(play); }

bool ins_is_net_catch(const InsectRecord* insect, PlayState* play) {
    return ins_player(play) != nullptr && player_lib_net_target(play) == &insect->actor;
}

// The player test comes first here and in the queries below: without a player the library is not
// asked and out stays untouched, so read it only after true.
bool ins_net_swing(PlayState* play, Vec3f* out) {
    return ins_player(play) != nullptr && player_lib_net_position(play, out) != 0;
}

bool ins_work_position(PlayState* play, Vec3f* out) {
    return ins_player(play) != nullptr && player_lib_shovel_target(play, out) != 0;
}

bool ins_ground_target(PlayState* play, Vec3f* out) {
    return ins_player(play) != nullptr && player_lib_axe_target(play, out) != 0;
}

bool ins_ground_target_on_unit(PlayState* play, const Vec3f* position) {
    return ins_player(play) != nullptr && player_lib_axe_target_unit(play, position) != 0;
}

bool ins_hits_unit_of(PlayState* play, const Vec3f* position) {
    return ins_player(play) != nullptr && player_lib_unit_worked(play, position) != 0;
}

bool ins_request_bitten(PlayState* play, void* data) {
    return ins_player(play) != nullptr && player_lib_request_hit(play, data) != 0;
}

bool ins_is_bitten_by(PlayState* play, const void* data) {
    return ins_player(play) != nullptr && player_lib_call_last_service(play, data) != 0;
}

float ins_distance_xz(const Vec3f& a, const Vec3f& b) { return creature_distance_xz(a, b); }

bool ins_near(const InsectRecord* insect, const Vec3f& point, float range) {
    return ins_distance_xz(insect->actor.world.pos, point) < range;
}

bool ins_ball_near(const InsectRecord* insect, float range) {
    return ins_near(insect, common_data.rt.ball_position, range);
}

void ins_unit_of(const Vec3f& position, int32_t* ux, int32_t* uz) {
    *ux = bg_unit_of(position.x);
    *uz = bg_unit_of(position.z);
}

bool ins_same_unit(const Vec3f& a, const Vec3f& b) {
    return bg_unit_of(a.x) == bg_unit_of(b.x) && bg_unit_of(a.z) == bg_unit_of(b.z);
}

void ins_block_centre(const InsectRecord* insect, float* x, float* z) {
    field_block_origin(x, z, insect->actor.block_x, insect->actor.block_z);
    *x += 320.0f;
    *z += 320.0f;
}

// Home is the block's centre, not the insect's own spot, which is kept as a unit instead. Block
// indices and position must be set before the call.
void ins_hide_here(InsectRecord* insect, float* home_x, float* home_z) {
    ins_block_centre(insect, home_x, home_z);
    int32_t ux, uz;
    ins_unit_of(insect->actor.world.pos, &ux, &uz);
    insect->unit_x = static_cast<int16_t>(ux);
    insect->unit_z = static_cast<int16_t>(uz);
}

uint16_t* ins_item_cell(const Vec3f& position) { return field_item_ptr_at_pos(&position); }

int32_t ins_weather() { return common_data.rt.weather_kind; }

void ins_face(InsectRecord* insect, int16_t facing) {
    insect->actor.world.angle.y = facing;
    insect->actor.shape_angle.y = facing;
}

bool ins_leave_heading(InsectRecord* insect, PlayState* play, int16_t* out) {
    (void)insect;
    // Tested before the draw, so without a player no random number is used up and out keeps its
    // value.
    if (ins_player(play) == nullptr) return false;
    *out = static_cast<int16_t>(ins_player_facing(play) + static_cast<int32_t>((random_float01() - 0.5f) * 21845.0f));
    return true;
}

// Leaves a gap around zero: a draw of 0.25 gives -4096 and then -8192, while 0.5 gives 0 and then
// 4096. The result is thus at least 4096 and at most 12288 to either side.
int16_t ins_flee_heading() {
    const float r = random_float01();
    const float base = r * 16384.0f - 8192.0f;
    return static_cast<int16_t>(static_cast<int32_t>(r < 0.5f ? base - 4096.0f : base + 4096.0f));
}

void ins_climb(InsectRecord* insect) {
    // Growth is by ratio, so gravity must already be above zero: 0.06 becomes 0.066 at a factor of
    // 1. The power keeps the growth over time the same when the factor changes.
    const float g = insect->actor.gravity * std::pow(1.1f, ins_factor());
    insect->actor.gravity = g < 12.0f ? g : 12.0f;
}

void ins_start_leaving(InsectRecord* insect) {
    insect->life_timer = 0.0f;
    insect->fade_timer = 80.0f;
}

bool ins_wall_contact(const InsectRecord* insect, uint32_t bit) { return (insect->actor.bg.flags & bit) != 0; }

bool ins_first_wall_angle(const InsectRecord* insect, int16_t* angle) {
    // The three-bit count can reach 7, but only the first two wall records are looked at. When
    // neither has kind 0, angle is left unwritten.
    const uint32_t count = (insect->actor.bg.flags >> 11) & 7u;
    for (uint32_t i = 0; i < count && i < 2; ++i) {
        if (insect->actor.bg.walls[i].kind == 0) {
            *angle = insect->actor.bg.walls[i].angle;
            return true;
        }
    }
    return false;
}

void ins_wall_turn(InsectRecord* insect, uint32_t bit) {
    int16_t wall;
    // Only the movement angle jumps; callers swing the drawn angle after it with ins_turn_toward.
    if (ins_wall_contact(insect, bit) && ins_first_wall_angle(insect, &wall))
        insect->actor.world.angle.y = static_cast<int16_t>(wall + 0x4000);
}

bool ins_water_ahead(const InsectRecord* insect) {
    const Actor& a = insect->actor;
    if ((a.bg.flags & kBgOnGround) == 0) return false;
    // Speed is added to the radius to look one step past the leading edge: radius 5 at speed 1.5
    // tests the ground 6.5 ahead.
    const float d = insect->collision_radius + a.speed;
    const Vec3f ahead = {a.world.pos.x + d * angle_sin_f32(a.world.angle.y), a.world.pos.y,
                         a.world.pos.z + d * angle_cos_f32(a.world.angle.y)};
    return m_collision_bg_attr_is_water(m_collision_bg_attr_at(&ahead)) != 0;
}

void ins_effect(int32_t type, const Vec3f& at, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                int16_t a, int16_t b) {
    effect_service_table* effects = service_table_pointers().effect_service;
    if (effects != nullptr && effects->make != nullptr) effects->make(type, &at, priority, angle, play, argument, a, b);
}

void ins_drown(InsectRecord* insect, PlayState* play) {
    Actor& a = insect->actor;
    // The splash takes its height from the water surface, since the insect may already be below
    // it.
    const Vec3f splash = {a.world.pos.x, m_collision_bg_water_height(&a.world.pos), a.world.pos.z};
    ins_effect(70, splash, 1, a.world.angle.y, play, 0, 4, 0);
    sound_source_se_start(1080, &a.world.pos);
    insect->insect_flags |= kInsectEnd | kInsectNotNetted;
    a.shadow_on &= ~1;
}

bool ins_disturbed(int32_t kind, const Vec3f& position) {
    const insect_service_table* t = service_table_pointers().insect;
    if (t == nullptr || t->disturbance_kind != kind) return false;
    int32_t ux, uz;
    ins_unit_of(position, &ux, &uz);
    return t->disturbance_unit_x == ux && t->disturbance_unit_z == uz;
}

// Angles point back inside, with 0 toward +z and 16384 toward +x. Crossing the low x and low z
// walls gives 1 + 4 = 5 and the diagonal 8192. No crossing also returns 0, so test the bits before
// using the angle.
int16_t ins_turn_back_angle(uint32_t bits) {
    switch (bits) {
    case 1: return 16384;
    case 2: return -16384;
    case 4: return 0;
    case 5: return 8192;
    case 6: return -8192;
    case 8: return -32768;
    case 9: return 24576;
    case 10: return -24576;
    default: return 0;
    }
}

uint32_t ins_keep_in_square(InsectRecord* insect) {
    Actor& a = insect->actor;
    uint32_t bits = 0;
    auto keep = [&bits](float* v, float home, uint32_t below, uint32_t above) {
        // Crossing counts from 15 but the insect is put back at 14, so it is not reported again
        // until it moves out once more. With home at 100, 116 becomes 114 and sets the upper bit.
        if (std::fabs(*v - home) < 15.0f) return;
        if (*v < home) {
            *v = home - 14.0f;
            bits |= below;
        } else {
            *v = home + 14.0f;
            bits |= above;
        }
    };
    keep(&a.world.pos.x, a.home.pos.x, 1, 2);
    keep(&a.world.pos.z, a.home.pos.z, 4, 8);
    return bits;
}

void ins_update_light(InsectRecord* insect, PlayState* play) {
    const bool held = ins_is_net_catch(insect, play);
    if (!held && (insect->insect_flags & kInsectNotNetted) == 0) return;
    if (ins_player_action(play) == 48) {
        insect->anime_frame -= 0.5f * ins_factor();
        if (insect->anime_frame < 0.0f) insect->anime_frame = 0.0f;
    }
    const Vec3f& p = insect->actor.world.pos;
    // The radius runs from 25 to 40 with the eased angle left by the previous call. An animation
    // frame held at 1 settles at 5461, a sine of about 0.5, and a radius of 32.
    const auto radius = static_cast<int16_t>(std::floor(std::fabs(angle_sin_f32(insect->light_angle)) * 15.0f + 25.0f));
    // The light joins the list once, in state 0; later calls rewrite the record's own light in
    // place. State 1 lets one call pass without a rewrite.
    switch (insect->light_state) {
    case 0:
        light_init_point(&insect->light, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y - 35.0f),
                         static_cast<int16_t>(p.z), 120, 255, 180, radius);
        insect->light_node = light_list_add(play, &play->lights.list, &insect->light);
        insect->light_state = 1;
        break;
    case 1: insect->light_state = 2; break;
    default:
        light_init_point(&insect->light, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y - 35.0f),
                         static_cast<int16_t>(p.z), 120, 255, 180, radius);
        break;
    }
    math_ease_angle(&insect->light_angle, static_cast<int16_t>(std::floor(insect->anime_frame * 5461.0f)),
                    1.0f - std::sqrt(0.7f), 2500, 1);
}

void ins_place_on_trunk(InsectRecord* insect) {
    Actor& a = insect->actor;
    const uint16_t* cell = ins_item_cell(a.world.pos);
    const uint16_t code = cell != nullptr ? *cell : 0;
    const bool tree = code == 120 || code == 121 || code == 122 || code == 130 || code == 2145;
    a.world.pos.y = m_collision_bg_ground_height_flat(&a.world.pos, 0.0f) + (tree ? 30.0f : 35.0f);
    // The z shift is added to the current position, so call this once per placement.
    a.world.pos.z += tree ? 8.0f : -2.0f;
}

void ins_tree_scare(InsectRecord* insect, PlayState* play, int32_t* netted) {
    const Actor& a = insect->actor;
    Vec3f p;
    if (ins_hits_unit_of(play, &a.world.pos)) insect->fear = 100.0f;
    if (ins_ground_target_on_unit(play, &a.world.pos) && a.player_dist_xz < 150.0f) insect->fear = 100.0f;
    if (ins_ball_near(insect, 60.0f)) insect->fear = 100.0f;
    if (ins_net_swing(play, &p) && ins_near(insect, p, 70.0f)) {
        // Being the net's own catch is reported through netted and not as fear. Neither value is
        // cleared here; resetting them is left to the caller.
        if (!ins_is_net_catch(insect, play))
            insect->fear = 100.0f;
        else if (netted != nullptr)
            *netted = 1;
    }
    if (ins_work_position(play, &p) && ins_near(insect, p, 30.0f)) insect->fear = 100.0f;
}

void ins_flight_setup(InsectRecord* insect) {
    Actor& a = insect->actor;
    ins_start_leaving(insect);
    a.speed = 4.0f;
    // The sign of the limit sets the direction: walkers pair a positive gravity with -20 to fall,
    // and here 12 makes the insect rise.
    a.max_fall = 12.0f;
    a.gravity = 0.06f;
    a.shape_angle.x = 0;
}

void ins_fly_away(InsectRecord* insect, PlayState* play) {
    ins_flight_setup(insect);
    int16_t heading;
    if (ins_leave_heading(insect, play, &heading)) ins_face(insect, heading);
    insect->insect_flags |= kInsectNotNetted | kInsectFreeOfBlock;
}

bool ins_life_over_in_block(const InsectRecord* insect) {
    return (insect->insect_flags & kInsectLifeOver) != 0 && (insect->insect_flags & kInsectFreeOfBlock) == 0;
}

bool ins_dispatch(InsectRecord* insect, PlayState* play, const InsectAction* table, int32_t leave, bool opaque,
                  bool life) {
    // A catch goes before everything else. While the net still holds this insect, each dispatch
    // runs the leaving set-up again and skips the move, so that set-up must bear being repeated.
    const bool caught = ins_is_net_catch(insect, play);
    if (caught && opaque) insect->alpha = 255;
    if (caught || (life && ins_life_over_in_block(insect))) {
        insect_set_action(insect, play, table, leave);
        return true;
    }
    insect->action_proc(insect, play);
    return false;
}
