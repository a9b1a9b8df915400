// Hanging insects (kinds 35 and 37): hidden in a tree, they drop on a thread when it is shaken,
// bounce, hang and swing, wriggle, and climb back after twenty seconds; when the tree is gone
// they fall and walk away.
#include <cmath>

#include "actor/creature/ac_ins_lib.h"
#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/service_tables.h"

namespace {

// State of the thread and the swing, laid over the record's work area. The walking and falling
// actions do not use it.
struct HangingWork {
    int32_t side;
    // Signed distance along the slanted thread, measured from the home height; negative values
    // hang lower.
    float length;
    float hang_z;
    int32_t tree_ux, tree_uz;
    // Time left to hang, counted down by the frame factor from 1200.
    float hang_timer;
    float anchor_x, anchor_y;
    int32_t swing_offset;
    // The value swing_offset is drawn toward; its sign is set to pull the body back to rest.
    int32_t swing_speed;
    int16_t sway;
    float wriggle_fraction;
};
HangingWork& W(InsectRecord* r) { return insect_work<HangingWork>(r); }

// Indexed by side. Side 0 starts at length 0 and side 1 at -6, so both drop 41 before the bounce.
constexpr float kDropLimit[2] = {-41.0f, -47.0f};
// Poses are played from index 6 down to 0. X and y differ from 0.01 in opposite senses, so the
// body stretches one way as it shrinks the other, and index 0 ends at the normal scale.
constexpr float kWriggleX[7] = {0.01f, 0.00875f, 0.01125f, 0.00875f, 0.01125f, 0.00875f, 0.01125f};
constexpr float kWriggleY[7] = {0.01f, 0.01125f, 0.00875f, 0.01125f, 0.00875f, 0.01125f, 0.00875f};

extern const InsectAction hanging_actions[10];
void set_action(InsectRecord* r, PlayState* play, int32_t action) {
    insect_set_action(r, play, hanging_actions, action);
}

// The thread movement that replaces the shared one while the insect hangs.
void thread_move(InsectRecord* r) {
    Actor& a = r->actor;
    HangingWork& w = W(r);
    a.last_pos = a.world.pos;
    math_chase_f32(&a.speed, r->target_speed, r->speed_step * 0.5f * ins_factor());
    w.length += a.speed * 0.5f * ins_factor();
    // Pitch 0x2200 is about 48 degrees, so the thread runs down and toward +z: a length of -41
    // lowers the body by about 27.5 and moves it about 30.4 in z. X is not touched and keeps the
    // offset of the chosen side.
    a.world.pos.y = a.home.pos.y + angle_cos_f32(a.world.angle.x) * w.length;
    a.world.pos.z = w.hang_z - angle_sin_f32(a.world.angle.x) * w.length;
}

void sway(InsectRecord* r) {
    HangingWork& w = W(r);
    // The cast wraps the phase, so the sway repeats without a reset: 256 calls a cycle at a frame
    // factor of 1, tilting up to 4096 either way.
    w.sway = static_cast<int16_t>(w.sway + ins_step(256.0f));
    r->actor.shape_angle.z = static_cast<int16_t>(angle_sin_f32(w.sway) * 4096.0f);
}

// Compares with the tree's unit saved at the start, because the hanging body is shifted away from
// it and ins_disturbed on its position could test another unit.
bool shaken(InsectRecord* r) {
    const insect_service_table* t = service_table_pointers().insect;
    return t != nullptr && t->disturbance_kind == 4 && t->disturbance_unit_x == W(r).tree_ux &&
           t->disturbance_unit_z == W(r).tree_uz;
}

bool tree_gone(InsectRecord* r) {
    // Looked up at home for the same reason as in shaken(). No cell at all counts as a lost tree.
    const uint16_t* cell = ins_item_cell(r->actor.home.pos);
    if (cell == nullptr) return true;
    const uint16_t c = *cell;
    return (c >= 1 && c <= 4) || (c >= 112 && c <= 119) || (c >= 123 && c <= 126);
}

// The tree test of the hanging actions: true when the insect fell (the frame's move ends).
bool tree_test(InsectRecord* r, PlayState* play) {
    if (!tree_gone(r)) return false;
    // Action 5 is the one that wriggles, so a pose caught halfway has to be undone before the
    // fall.
    if (r->action == 5) r->actor.scale.x = r->actor.scale.y = 0.01f;
    set_action(r, play, 9);
    return true;
}

float walk_frame(const InsectRecord* r) { return r->kind == 35 ? 2.0f : 0.0f; }

void walking_setup(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    ins_start_leaving(r);
    a.shape_angle.x = a.shape_angle.z = 0;
    r->collision_mode = 2;
    a.gravity = 2.0f;
    a.max_fall = -20.0f;
    int16_t heading;
    if (ins_leave_heading(r, play, &heading)) a.world.angle.y = heading;
    r->target_speed = r->kind == 35 ? 0.75f : 1.5f;
    r->speed_step = r->kind == 35 ? 0.15f : 0.3f;
    r->anime_frame = walk_frame(r);
    // Kind 35 is drawn facing the way it walks, the other kind turned by half a turn; walking_move
    // has to keep the same offset while turning.
    a.shape_angle.y = static_cast<int16_t>(a.world.angle.y + (r->kind == 35 ? 0 : 0x8000));
    r->insect_flags |= kInsectNotNetted | kInsectFreeOfBlock;
}

void walking_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    if (ins_water_ahead(r)) {
        set_action(r, play, 7);
        return;
    }
    // The two kinds answer to different contact bits, 7 and 10.
    ins_wall_turn(r, r->kind == 35 ? 1u << 7 : 1u << 10);
    ins_turn_toward(&a.shape_angle.y, static_cast<int16_t>(a.world.angle.y + (r->kind == 35 ? 0 : 0x8000)), 2048.0f);
}

void hidden_setup(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    r->insect_flags |= kInsectNotNetted;
    a.speed = 0.0f;
    r->speed_step = 0.0f;
    r->target_speed = 0.0f;
    // Climbing ends slightly above home, so the height is put back exactly before the next drop.
    a.world.pos.y = a.home.pos.y;
    r->anime_frame = 1.0f;
    a.drawn = 0;
}

void hidden_move(InsectRecord* r, PlayState* play) {
    if (tree_test(r, play)) return;
    if (shaken(r)) set_action(r, play, 3);
}

void dropping_setup(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    HangingWork& w = W(r);
    if (const Actor* player = play->actors.lists[kPartPlayer].head) {
        // The insect drops on the side of the tree away from the player: +30 in x when home lies
        // at a greater x, otherwise -30. Without a player, position, side and length stay as they
        // were.
        if (a.home.pos.x > player->world.pos.x) {
            a.world.pos.x = a.home.pos.x + 30.0f;
            a.world.pos.z = a.home.pos.z - 18.0f;
            w.side = 0;
            w.length = 0.0f;
        } else {
            a.world.pos.y = a.home.pos.y - 6.0f;
            a.world.pos.x = a.home.pos.x - 30.0f;
            a.world.pos.z = a.home.pos.z - 25.0f;
            w.side = 1;
            w.length = -6.0f;
        }
    }
    // Must follow the placement above, since thread_move measures z from this value.
    w.hang_z = a.world.pos.z;
    r->insect_flags &= ~kInsectNotNetted;
    a.speed = 0.0f;
    r->target_speed = -20.0f;
    r->speed_step = 2.0f;
    a.drawn = 1;
}

void dropping_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    HangingWork& w = W(r);
    if (tree_test(r, play)) return;
    // Above the limit the insect is pulled down toward -12. Past it, a fast fall turns into a
    // rebound at a fifth of the speed, so -12 gives 2.4 upward; rising above the limit starts the
    // next fall. Once it passes with a speed between -2 and 0, settling takes over.
    if (w.length >= kDropLimit[w.side != 0 ? 1 : 0]) {
        r->target_speed = -12.0f;
        r->speed_step = 2.0f;
    } else if (r->target_speed < 0.0f) {
        if (a.speed > -2.0f && a.speed <= 0.0f) {
            set_action(r, play, 4);
            sway(r);
            return;
        }
        if (a.speed <= -2.0f) {
            r->speed_step = 8.0f;
            r->target_speed = -0.2f * a.speed;
        }
    }
    sway(r);
}

void settling_setup(InsectRecord* r, PlayState*) {
    r->speed_step = 8.0f;
    r->target_speed = 0.0f;
}

void settling_move(InsectRecord* r, PlayState* play) {
    if (tree_test(r, play)) return;
    if (std::fabs(r->actor.speed) < 0.008f) set_action(r, play, 5);
    sway(r);
}

void new_wriggle(InsectRecord* r) {
    // The actor's argument, read at creation to choose the start, now serves as the wriggle
    // counter. It starts between 307 and 606; values above 6 are waiting time and 6 to 0 are pose
    // indices.
    r->actor.argument = static_cast<int16_t>(307 + static_cast<int32_t>(std::floor(300.0f * random_float01())));
}

void hanging_setup(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    HangingWork& w = W(r);
    w.hang_timer = 1200.0f;
    a.speed = 0.0f;
    r->speed_step = 0.0f;
    r->target_speed = 0.0f;
    w.wriggle_fraction = 0.0f;
    // The swing turns about a point 50 above this anchor, so it must be taken where the body came
    // to rest.
    w.anchor_x = a.world.pos.x;
    w.anchor_y = a.world.pos.y;
    new_wriggle(r);
}

void wriggle(InsectRecord* r) {
    Actor& a = r->actor;
    HangingWork& w = W(r);
    int32_t counter = a.argument;
    if (counter > 6) {
        w.wriggle_fraction += ins_factor();
        const float whole = std::floor(w.wriggle_fraction);
        w.wriggle_fraction -= whole;
        counter -= static_cast<int32_t>(whole);
        // A large frame step stops at 6 so that no pose is skipped and the index stays inside the
        // tables.
        if (counter < 6) counter = 6;
        a.argument = static_cast<int16_t>(counter);
        return;
    }
    const float step = 0.001125f * ins_factor();
    // Both results are stored before the test, so y still moves while x is short of its target.
    const bool x_there = math_chase_f32(&a.scale.x, kWriggleX[counter], step) != 0;
    const bool y_there = math_chase_f32(&a.scale.y, kWriggleY[counter], step) != 0;
    if (x_there && y_there && --counter < 0) {
        new_wriggle(r);
        return;
    }
    a.argument = static_cast<int16_t>(counter);
}

void swing(InsectRecord* r) {
    Actor& a = r->actor;
    HangingWork& w = W(r);
    // Rest is 0x8000, where the signed angle wraps, so a sign that no longer matches means the
    // body has swung through rest. Each pass reverses and halves the pull: -128, 64, -32, 16, then
    // -8, which is under 16 and ends the swing.
    if (w.swing_speed != 0 && (a.shape_angle.y < 0) != (w.swing_speed < 0)) {
        w.swing_speed = -w.swing_speed / 2;
        if (std::abs(w.swing_speed) < 16) {
            w.swing_offset = 0;
            w.swing_speed = 0;
            a.shape_angle.y = static_cast<int16_t>(0x8000);
        }
    }
    const int32_t limit = ins_step(16.0f);
    if (w.swing_offset < w.swing_speed)
        w.swing_offset = w.swing_offset + limit < w.swing_speed ? w.swing_offset + limit : w.swing_speed;
    else if (w.swing_offset > w.swing_speed)
        w.swing_offset = w.swing_offset - limit > w.swing_speed ? w.swing_offset - limit : w.swing_speed;
    a.shape_angle.y = static_cast<int16_t>(a.shape_angle.y + w.swing_offset / 2);
    // At rest the sine is 0 and the cosine -1, which gives back exactly the anchor position.
    a.world.pos.x = w.anchor_x - 50.0f * angle_sin_f32(a.shape_angle.y);
    a.world.pos.y = w.anchor_y + 50.0f + 50.0f * angle_cos_f32(a.shape_angle.y);
}

void hanging_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    HangingWork& w = W(r);
    if (tree_test(r, play)) return;
    if (shaken(r)) {
        w.swing_offset = 128;
        w.swing_speed = -128;
    }
    w.hang_timer -= ins_factor();
    if (w.hang_timer <= 0.0f) {
        w.hang_timer = 0.0f;
        // Time is up, but the climb waits until the swing has died down; until then the insect
        // swings without wriggling.
        if (w.swing_speed == 0) {
            a.scale.x = a.scale.y = 0.01f;
            set_action(r, play, 6);
            return;
        }
    } else {
        wriggle(r);
    }
    swing(r);
    sway(r);
}

void climbing_setup(InsectRecord* r, PlayState*) {
    r->target_speed = 0.5f;
    r->actor.shape_angle.z = 0;
    r->speed_step = 0.05f;
}

void climbing_move(InsectRecord* r, PlayState* play) {
    if (tree_test(r, play)) return;
    if (r->actor.world.pos.y > r->actor.home.pos.y) {
        set_action(r, play, 2);
        return;
    }
    sway(r);
}

// Reached only from walking, whose gravity of 2 and fall limit of -20 still hold and bring the hop
// down into the water.
void falling_water_setup(InsectRecord* r, PlayState*) {
    r->insect_flags |= kInsectNotNetted;
    r->target_speed = 1.5f;
    r->speed_step = 0.3f;
    r->actor.speed = 1.5f;
    r->actor.velocity.y = 8.0f;
    r->anime_frame = walk_frame(r);
}

void falling_water_move(InsectRecord* r, PlayState* play) {
    if (m_collision_bg_water_height(&r->actor.world.pos) >= r->actor.world.pos.y) set_action(r, play, 8);
}

void drowning_setup(InsectRecord* r, PlayState* play) { ins_drown(r, play); }

void falling_setup(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    a.gravity = 2.0f;
    a.shape_angle.z = 0;
    a.max_fall = -20.0f;
    // Hands movement back from the thread to the shared procedure; otherwise the height would
    // still be computed from the thread length. Drawing is switched on too, as the tree may go
    // while the insect is hidden.
    r->common_move = &insect_common_move;
    a.drawn = 1;
    r->anime_frame = walk_frame(r);
}

void falling_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    const float ground = m_collision_bg_ground_height(nullptr, &a.world.pos, 0.0f);
    // The body is lifted onto the ground before walking starts, so it does not begin below the
    // surface.
    if (ground > a.world.pos.y) {
        a.world.pos.y = ground;
        set_action(r, play, 1);
    }
}

// Actions are numbered by their place here, and the numbers are written out in the set_action
// calls and in tree_test, so a reordering must change those as well.
const InsectAction hanging_actions[10] = {
    {nullptr, nullptr},
    {&walking_setup, &walking_move},
    {&hidden_setup, &hidden_move},
    {&dropping_setup, &dropping_move},
    {&settling_setup, &settling_move},
    {&hanging_setup, &hanging_move},
    {&climbing_setup, &climbing_move},
    {&falling_water_setup, &falling_water_move},
    {&drowning_setup, nullptr},
    {&falling_setup, &falling_move},
};

// Unlike ins_dispatch, this never looks at the insect's life; only the net breaks into the running
// action.
void dispatch(InsectRecord* r, PlayState* play) {
    if (ins_is_net_catch(r, play)) {
        r->alpha = 255;
        r->actor.shape_angle.y = static_cast<int16_t>(0x8000);
        set_action(r, play, 1);
        return;
    }
    r->action_proc(r, play);
}

} // namespace

void insect_hanging_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    r->collision_radius = 4.0f;
    r->item = r->kind == 35 ? 0x2D23 : 0x2D25;
    r->insect_flags &= ~kInsectKeepInBlock;
    r->behaviour = &dispatch;
    if (a.argument != 0) {
        a.drawn = 1;
        set_action(r, play, 1);
        return;
    }
    HangingWork& w = W(r);
    a.world.pos.y = m_collision_bg_ground_height_flat(&a.world.pos, 0.0f) + 60.0f + 5.0f;
    a.shape_angle.x = 0x2200;
    a.shape_angle.y = static_cast<int16_t>(0x8000);
    a.world.angle.x = 0x2200;
    // Copied only after the height is set to 65 above the flat ground, because the thread, the
    // hiding place and the end of the climb all measure from home.
    a.home.pos = a.world.pos;
    int32_t ux, uz;
    ins_unit_of(a.world.pos, &ux, &uz);
    w.tree_ux = ux;
    w.tree_uz = uz;
    r->common_move = &thread_move;
    a.shadow_on &= ~1;
    w.hang_z = a.world.pos.z - 25.0f;
    set_action(r, play, 2);
}
