// Dragonflies (kinds 9 to 12): dashes at a hover height over their block, turns, bounces off
// obstacles, dips into water in a short window of every 100 frames and perches when calm; kind 12
// patrols in straight runs instead.
#include <cmath>

#include "actor/creature/ac_ins_lib.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/play.h"

namespace {

// dash is a shared countdown: length of a dash, climb after a dip, pause in the air and time on
// the perch. landing is 0 for free flight, 1 for an obstacle ahead and 2 for a perch. dip_cycle
// counts frames with 16 fraction bits.
struct DragonflyWork {
    float dash;
    int32_t bounces;
    int32_t dips;
    int32_t landing;
    float perch_height;
    float hover;
    float home_x, home_z;
    int32_t dip_cycle;
};
DragonflyWork& W(InsectRecord* r) { return insect_work<DragonflyWork>(r); }

// Turns of 67.5 and 33.75 degrees to either side.
constexpr int16_t kTurnSteps[4] = {-12288, -6144, 6144, 12288};
// The contact bits of the background flags that count as an obstacle, both for turning and for
// bouncing.
constexpr uint32_t kObstacleBits = (1u << 0) | (1u << 2) | (1u << 7);
constexpr uint16_t kPerchItem = 61698;

extern const InsectAction dragonfly_actions[10];
void set_action(InsectRecord* r, PlayState* play, int32_t action) {
    insect_set_action(r, play, dragonfly_actions, action);
}

void ease_shape(InsectRecord* r) {
    math_ease_angle(&r->actor.shape_angle.y, r->actor.world.angle.y, 1.0f - std::sqrt(0.7f), 2500, 1);
}

// The sign of max_fall decides between climbing and sinking, so the insect swings around the hover
// height. With ground at 100 and hover 55 it climbs below 155 and sinks from there on.
void keep_height(InsectRecord* r) {
    Actor& a = r->actor;
    a.max_fall = a.world.pos.y < m_collision_bg_ground_height_corner(&a.world.pos, 0.0f) + W(r).hover ? 1.0f : -1.0f;
}

float home_distance_sq(InsectRecord* r) {
    const float dx = W(r).home_x - r->actor.world.pos.x, dz = W(r).home_z - r->actor.world.pos.z;
    return dx * dx + dz * dz;
}

int16_t toward_home(InsectRecord* r) {
    return static_cast<int16_t>(
        angle_atan2_s16(W(r).home_z - r->actor.world.pos.z, W(r).home_x - r->actor.world.pos.x));
}

// Kind 12 gets no dash time because patrolling_move does not read it; it flies on until it hits
// something or strays.
void dash_setup(InsectRecord* r, PlayState*) {
    DragonflyWork& w = W(r);
    r->actor.shape_angle.y = r->actor.world.angle.y;
    if (r->kind == 11) {
        w.dash = 24.0f;
        r->target_speed = 2.4f + 2.0f * random_float01();
    } else if (r->kind == 12) {
        r->target_speed = 4.0f + 2.0f * random_float01();
    } else {
        w.dash = 20.0f;
        r->target_speed = 2.0f + 2.0f * random_float01();
    }
    r->speed_step = 0.2f;
}

bool dip_window(InsectRecord* r) {
    int32_t column, row;
    // The position must lie in a block and in rows 0 to 5. The whole frames of dip_cycle must be
    // below 20, so the window is open for a fifth of the cycle.
    const bool in_rows = field_pos_to_block(&column, &row, &r->actor.world.pos) && row < 6;
    return in_rows && (W(r).dip_cycle >> 16) < 20 &&
           m_collision_bg_attr_is_water_body(m_collision_bg_attr_at(&r->actor.world.pos)) != 0;
}

// The bounce off an obstacle; true when the fourth in a row made the insect leave.
bool bounce(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    DragonflyWork& w = W(r);
    // One check without contact resets the count, so four contacts must follow each other without
    // a gap.
    if ((a.bg.flags & kObstacleBits) == 0) {
        w.bounces = 0;
        return false;
    }
    int16_t wall;
    const int16_t base = ins_first_wall_angle(r, &wall) ? static_cast<int16_t>(wall - a.world.angle.y - 0x8000) : 0;
    // Less than 45 degrees, laid on the side of base on which the heading already lies, so that
    // repeated bounces differ.
    const auto spread = static_cast<int32_t>(std::floor(random_float01() * 8192.0f));
    a.world.angle.y =
        static_cast<int16_t>(static_cast<int16_t>(a.world.angle.y - base) < 0 ? base - spread : base + spread);
    if (++w.bounces >= 4) {
        set_action(r, play, 1);
        return true;
    }
    return false;
}

// ---- Actions ----------------------------------------------------------------------------------
void leaving_setup(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    r->insect_flags |= kInsectNotNetted | kInsectFreeOfBlock;
    r->life_timer = 0.0f;
    W(r).hover = 0.0f;
    a.shape_angle.x = 0;
    a.velocity.y = 0.0f;
    r->fade_timer = 80.0f;
    a.speed = 4.0f;
    a.max_fall = 12.0f;
    // Small gravity with a high limit of 12 makes the climb begin slowly and gather speed.
    a.gravity = 0.06f;
}

void leaving_move(InsectRecord* r, PlayState*) { ins_climb(r); }

void cruising_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    DragonflyWork& w = W(r);
    ease_shape(r);
    keep_height(r);
    // Landing test.
    w.landing = 0;
    const uint16_t* cell = ins_item_cell(a.world.pos);
    // The fear limit keeps a dragonfly that has just been scared off, with fear at 100, from
    // landing again straight away.
    if (r->fear < 40.0f && cell != nullptr && *cell == kPerchItem) {
        w.landing = 2;
        w.perch_height = m_collision_bg_ground_height_at(&a.world.pos);
    } else if ((a.bg.flags & kObstacleBits) != 0) {
        w.landing = 1;
    }
    if (w.landing != 0) {
        set_action(r, play, w.landing == 2 ? 8 : 4);
        return;
    }
    // Dash control.
    w.dip_cycle += static_cast<int32_t>(std::fmax(1.0f, 65536.0f * ins_factor()));
    while (w.dip_cycle >= (100 << 16)) w.dip_cycle -= 100 << 16;
    // Nothing happens until the speed has reached its target exactly, so dash time does not run
    // while the insect is still speeding up or braking.
    if (a.speed != r->target_speed) return;
    if (w.dash > 0.0f) {
        w.dash -= ins_factor();
        if (w.dash > 0.0f) return;
    }
    // The end of a dash takes two passes. First the target drops to 0; once the speed has come
    // down to it, this test fails and a dip or a turn is chosen.
    if (a.speed > 0.008f) {
        r->target_speed = 0.0f;
        return;
    }
    if (r->kind <= 11 && dip_window(r)) {
        // Counts the first dip; rising_move uses it to allow one more.
        w.dips = 1;
        set_action(r, play, 5);
    } else {
        set_action(r, play, 4);
    }
}

void patrolling_move(InsectRecord* r, PlayState* play) {
    ease_shape(r);
    keep_height(r);
    if (bounce(r, play)) return;
    // 230400 is 480 squared: a patroller that far from the centre of its block leaves.
    if (home_distance_sq(r) >= 230400.0f) set_action(r, play, 1);
}

void turning_setup(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    DragonflyWork& w = W(r);
    // With an obstacle ahead the heading stays as it is, and the bounce loop below changes it.
    // Otherwise a new one is chosen: a random step within 240 of home, straight back beyond that.
    if (w.landing == 0) {
        if (home_distance_sq(r) < 57600.0f)
            a.world.angle.y =
                static_cast<int16_t>(a.world.angle.y + kTurnSteps[static_cast<int32_t>(random_float01() * 4.0f)]);
        else
            a.world.angle.y = toward_home(r);
    }
    r->fear = 0.0f;
    w.dash = 0.0f;
    // Cleared before the probe so that the loop has its full four bounces before the insect gives
    // up and leaves.
    w.bounces = 0;
    a.speed = 0.0f;
    r->speed_step = 0.0f;
    // Probe the way ahead along the new facing.
    const int16_t shape = a.shape_angle.y;
    a.shape_angle.y = a.world.angle.y;
    Vec3f push{};
    m_collision_bg_check_actor(&push, &a, 12.0f, r->collision_height, 1, 0, 0);
    for (int i = 0; i < 4 && (a.bg.flags & kObstacleBits) != 0; ++i) {
        // On true the leaving action has already been set, so probing must stop.
        if (bounce(r, play)) break;
        a.shape_angle.y = a.world.angle.y;
        m_collision_bg_check_actor(&push, &a, 12.0f, r->collision_height, 1, 0, 0);
    }
    // The old facing is put back so that turning_move can ease the body round. Left at the new
    // heading, the turn would end at once.
    a.shape_angle.y = shape;
}

void turning_move(InsectRecord* r, PlayState* play) {
    ease_shape(r);
    keep_height(r);
    // The cast handles the wrap of the circle: 32700 against -32700 differs by 65400, which
    // becomes -136 and so counts as reached.
    if (std::abs(static_cast<int16_t>(r->actor.shape_angle.y - r->actor.world.angle.y)) <= 512) {
        W(r).landing = 0;
        set_action(r, play, 2);
    }
}

void descending_setup(InsectRecord* r, PlayState* play) {
    turning_setup(r, play);
    // turning_setup may have switched to leaving after four bounces. The sinking speed is set only
    // if the dip is still the current action.
    if (r->action == 5) r->actor.max_fall = -1.0f;
}

void descending_move(InsectRecord* r, PlayState* play) {
    ease_shape(r);
    if ((r->actor.bg.flags & kBgInWater) != 0) set_action(r, play, 6);
}

void dipping_setup(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    ins_effect(69, a.world.pos, 1, a.world.angle.y, play, 0, 4, 0);
    // Thrown upward out of the water at 4 for a countdown of 6.
    a.max_fall = 4.0f;
    a.velocity.y = 4.0f;
    W(r).dash = 6.0f;
}

void dipping_move(InsectRecord* r, PlayState* play) {
    ease_shape(r);
    W(r).dash -= ins_factor();
    if (W(r).dash <= 0.0f) {
        W(r).dash = 0.0f;
        set_action(r, play, 7);
    }
}

void rising_setup(InsectRecord* r, PlayState*) {
    W(r).dash = 20.0f;
    // No vertical motion, so the insect stays at the height reached for 20 ticks.
    r->actor.max_fall = 0.0f;
    r->actor.velocity.y = 0.0f;
}

void rising_move(InsectRecord* r, PlayState* play) {
    DragonflyWork& w = W(r);
    ease_shape(r);
    w.dash -= ins_factor();
    if (w.dash > 0.0f) return;
    // Two dips in all: after the first, dips is 1, becomes 2 and the descent starts again; after
    // the second, 2 is above 1 and the insect turns away.
    if (w.dips > 1) {
        set_action(r, play, 4);
    } else {
        w.dips++;
        set_action(r, play, 5);
    }
}

void approach_setup(InsectRecord* r, PlayState*) {
    r->actor.speed = 1.0f;
    r->fear = 0.0f;
    W(r).bounces = 0;
    W(r).dips = 0;
    // Vertical drift is switched off because ease_to_perch moves the height directly.
    r->actor.max_fall = 0.0f;
    r->target_speed = 2.0f + 2.0f * random_float01();
}

bool frightened_off(InsectRecord* r, PlayState* play) {
    if (r->fear < 90.0f) return false;
    W(r).landing = 0;
    // Raised to 100 so that cruising_move, which lands below 40, does not pick the same perch
    // again at once.
    r->fear = 100.0f;
    set_action(r, play, 2);
    return true;
}

void ease_to_perch(InsectRecord* r) {
    math_ease_f32(&r->actor.world.pos.y, W(r).perch_height, 1.0f - std::sqrt(0.8f), 0.5f, 0.0f);
}

void approach_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    ease_shape(r);
    if (frightened_off(r, play)) return;
    ease_to_perch(r);
    Vec3f centre = a.world.pos;
    field_snap_to_unit_center(&centre);
    // First steers to within 5 of the unit's centre, then waits there until the height is within 3
    // of the perch.
    if (ins_distance_xz(centre, a.world.pos) > 5.0f)
        a.world.angle.y = static_cast<int16_t>(angle_atan2_s16(centre.z - a.world.pos.z, centre.x - a.world.pos.x));
    else if (std::fabs(a.world.pos.y - W(r).perch_height) <= 3.0f)
        set_action(r, play, 9);
}

void perched_setup(InsectRecord* r, PlayState*) {
    W(r).dash = 200.0f;
    r->actor.speed = 0.0f;
    r->speed_step = 0.0f;
    r->target_speed = 0.0f;
}

void perched_move(InsectRecord* r, PlayState* play) {
    DragonflyWork& w = W(r);
    ease_shape(r);
    // Running out of time is treated like a fright, so the dragonfly really flies off and does not
    // settle again on the spot.
    if (!(w.dash > 0.0f) || r->fear >= 90.0f) {
        w.landing = 0;
        r->fear = 100.0f;
        set_action(r, play, 2);
        return;
    }
    ease_to_perch(r);
    w.dash -= ins_factor();
    if (w.dash < 0.0f) w.dash = 0.0f;
    // The wings move during the first 20 ticks after landing and then rest. It is done here
    // because dispatch does not animate while landing is 2.
    if (200.0f - w.dash < 20.0f) ins_animate(r, 0.5f);
}

// Indexed by action number. Entry 0 is empty and no call here selects it.
const InsectAction dragonfly_actions[10] = {
    {nullptr, nullptr},
    {&leaving_setup, &leaving_move},
    {&dash_setup, &cruising_move},
    {&dash_setup, &patrolling_move},
    {&turning_setup, &turning_move},
    {&descending_setup, &descending_move},
    {&dipping_setup, &dipping_move},
    {&rising_setup, &rising_move},
    {&approach_setup, &approach_move},
    {&perched_setup, &perched_move},
};

void dispatch(InsectRecord* r, PlayState* play) {
    if (!ins_dispatch(r, play, dragonfly_actions, 1, true) && W(r).landing != 2) ins_animate(r, 0.5f);
}

} // namespace

void insect_dragonfly_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    a.gravity = 0.1f;
    r->collision_mode = 1;
    r->item = static_cast<int16_t>(kInsectItemBase + r->kind);
    r->insect_flags &= ~kInsectKeepInBlock;
    r->behaviour = &dispatch;
    if (a.argument != 0) {
        int16_t heading;
        if (ins_leave_heading(r, play, &heading)) ins_face(r, heading);
        set_action(r, play, 1);
        return;
    }
    const uint16_t* cell = ins_item_cell(a.world.pos);
    // Places and weather where no dragonfly appears. The record is flagged to end before any
    // action is set; a cell of 0x5123, for example, is refused because its top four bits are 5.
    if (m_collision_bg_has_raised_ground(&a.world.pos) || ins_weather() == 1 || cell == nullptr || *cell == 0xFFFF ||
        (*cell >> 12) == 5) {
        r->insect_flags |= kInsectEnd;
        return;
    }
    DragonflyWork& w = W(r);
    w.hover = 52.0f + 10.0f * random_float01();
    // Starts low, at 20 above ground, and keep_height then lifts it to the hover height of 52 to
    // 62.
    a.world.pos.y = m_collision_bg_ground_height_corner(&a.world.pos, 0.0f) + 20.0f;
    ins_face(r, static_cast<int16_t>(32768 - static_cast<int32_t>(std::floor(65536.0f * random_float01()))));
    ins_block_centre(r, &w.home_x, &w.home_z);
    set_action(r, play, r->kind == 12 ? 3 : 2);
}
