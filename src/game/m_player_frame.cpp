// The player's services of every move frame: the front probe with the door and exit demos, tree
// bumping with the touched-unit memory, the pitfall probe, the camera buttons and the foot
// effect; the install of the real frame hooks.
#include "game/m_player_frame.h"
#include "game/m_lib.h"

#include <cmath>

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_bgm.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_item.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_sound.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/graph.h"
#include "game/padmgr.h"
#include "game/play.h"

namespace {

// Gives the item code of the unit under a position. Where there is no item word the answer is 0,
// which lies outside the door, exit and pitfall ranges tested below, so callers can range-test the
// result directly.
uint16_t unit_item_at(const Vec3f* pos) {
    const uint16_t* item = field_item_ptr_at_pos(pos);
    return item != nullptr ? *item : 0;
}

// A unit is flat when the five heights of its attribute word are equal.
bool unit_flat_under(const Vec3f* pos) {
    const uint32_t* attr = field_unit_attr_at_pos(pos);
    // A position without an attribute word counts as flat, so inside the player's house a door
    // code there is ignored by the entrance check.
    if (attr == nullptr) return true;
    const uint32_t w = *attr;
    const uint32_t h0 = (w >> 1) & 0x1F;
    // The five-bit heights start at bits 1, 6, 11, 16 and 21. The first is the reference and the
    // loop compares the other four with it.
    for (int shift = 6; shift < 26; shift += 5)
        if (((w >> shift) & 0x1F) != h0) return false;
    return true;
}

// Matches field ids 0x6000 to 0x6FFF.
bool in_player_house() { return (field_current_id() >> 12) == 6; }

// The demo start procedures take an Actor, and the requests pass &p->actor. The cast back needs
// actor to stay at the very start of PlayerActor.
PlayerActor* player_of_actor(Actor* actor) { return reinterpret_cast<PlayerActor*>(actor); }

} // namespace

// ---- Front probe -------------------------------------------------------------------------------
void m_player_exit_demo_start(Actor* actor, PlayState* play) {
    PlayerActor* p = player_of_actor(actor);
    const SceneExit* exit = player_neighbours.scene_exit_record(play);
    // The furniture step and the music start wait until the scene change is accepted. A missing
    // exit record or a refused change ends the demo instead.
    if (exit != nullptr && scene_request_change(play, exit, 1) == 1) {
        player_neighbours.furniture_before_scene_change();
        bgm_start_kind1(405);
    } else {
        demo_end_for(actor);
    }
    // Set on both paths. The entrance check reads and clears it at the next exit code to set the
    // sound mode once.
    p->scene_change_started = 1;
}

void m_player_door_demo_start(Actor* actor, PlayState* play) {
    PlayerActor* p = player_of_actor(actor);
    // Door codes 0x4000 to 0x407F become door numbers 0 to 127, so 0x4005 asks for door 5. The
    // code is the one the latest front probe stored, read when the demo starts and not when it was
    // queued.
    if (scene_request_door(play, p->front_item - 0x4000, 1) != 1) {
        demo_end_for(actor);
        return;
    }
    const int32_t next = play->next_scene;
    if (next == 30 || (next >= 36 && next <= 40)) {
        play->transition_type = 12;
        bgm_play_mode_count();
    } else {
        bgm_start_kind1(585);
    }
}

// Works from front_item alone, so the caller must have set it. The top-digit test lets 0x4000 to
// 0x4FFF through, but codes above 0x4080 then match neither branch.
void m_player_entrance_check(PlayerActor* p, PlayState* play) {
    const uint16_t code = p->front_item;
    if ((code >> 12) != 4 || act_demo_playback() || play->scene_change_request[0] != 0) return;
    const bool door = code >= 0x4000 && code <= 0x407F;
    const Vec3f& pos = p->actor.world.pos;
    // Inside the player's house a door code counts only on uneven ground; elsewhere the ground
    // shape does not matter.
    if (door && in_player_house() && unit_flat_under(&pos)) return;
    if (code == 0x4080) {
        demo_queue_request(2, &p->actor, &m_player_exit_demo_start);
        if (p->scene_change_started) {
            sound_set_scene_mode(14);
            p->scene_change_started = 0;
        }
    } else if (door) {
        if (!unit_flat_under(&pos) && in_player_house()) {
            player_neighbours.furniture_before_scene_change();
            bgm_start_kind1(270);
        }
        // No earlier request is remembered here, so while the player keeps facing the door each
        // check asks again until one of the tests at the top stops it.
        demo_queue_request(2, &p->actor, &m_player_door_demo_start);
    }
}

void m_player_front_probe(PlayerActor* p, PlayState* play) {
    const int16_t facing = p->actor.shape_angle.y;
    // The point lies 20 units along the facing. Facing 0 has sine 0 and cosine 1, so a player at x
    // 100, z 200 probes x 100, z 220.
    Vec3f ahead = {p->actor.world.pos.x + angle_sin_f32(facing) * 20.0f, p->actor.world.pos.y,
                   p->actor.world.pos.z + angle_cos_f32(facing) * 20.0f};
    ahead.y = m_collision_bg_ground_height_corner(&ahead, 0.0f);
    p->front_position[0] = ahead.x;
    p->front_position[1] = ahead.y;
    p->front_position[2] = ahead.z;
    p->front_item = unit_item_at(&ahead);
    // Must follow the store of front_item, which the check and the door demo read instead of
    // taking a parameter.
    m_player_entrance_check(p, play);
    p->action_button_pressed = pad_is_pressed(0x8000) ? 1 : 0;
}

// ---- Tree bumping and the touched-unit memory ----------------------------------------------------
bool m_player_bump_sound_tree(uint16_t item) {
    // Decides the bump sound alone; m_player_tree_bump registers the touch and starts its effect
    // for other shake targets too. Both ends of each run are included.
    return act_code_in_runs(item, {{2050, 2052},
                                   {2055, 2060},
                                   {2063, 2068},
                                   {2071, 2076},
                                   {2079, 2084},
                                   {2087, 2092},
                                   {2095, 2097},
                                   {2100, 2102},
                                   {2105, 2107},
                                   {2129, 2131},
                                   {2134, 2139},
                                   {2143, 2145},
                                   {2149, 2152},
                                   {94, 97},
                                   {105, 105},
                                   {120, 122},
                                   {127, 130}});
}

// Remembers a touched unit in one of three slots and starts the tree effect. Answers 1 when the
// touch was recorded, and 0 when the unit is refused or the slots are full, in which case no
// effect starts.
int32_t m_player_cooldown_register(PlayerActor* p, PlayState* play, uint16_t item, int32_t ux, int32_t uz,
                                   int32_t bump) {
    if (!m_player_touched_unit_free(p, ux, uz, 0.0f, bump == 1)) return 0;
    // A touch that is no bump reuses the slot already holding its unit, so one unit does not fill
    // two slots. A bump's shorter time is replaced by the full 84.
    if (bump == 0) {
        for (int i = 0; i < 3; ++i) {
            if (p->touch_unit_x[i] == ux && p->touch_unit_z[i] == uz) {
                m_player_tree_effect(play, item, 4, ux, uz);
                p->touch_timers[i] = 84.0f;
                p->touch_bumped[i] = 0;
                return 1;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        // A slot is in use when both coordinates are zero or more; freed slots hold -1 in both.
        if (p->touch_unit_x[i] >= 0 && p->touch_unit_z[i] >= 0) continue;
        p->touch_unit_x[i] = ux;
        p->touch_unit_z[i] = uz;
        p->touch_timers[i] = bump == 1 ? 16.0f : 84.0f;
        p->touch_bumped[i] = bump;
        m_player_tree_effect(play, item, bump == 1 ? 3 : 4, ux, uz);
        return 1;
    }
    return 0;
}

void m_player_tree_bump(PlayerActor* p, PlayState* play) {
    int32_t ux = -1, uz = -1;
    // In action 89 the unit comes from the action's own work data. Nothing is registered here; the
    // unit is just kept from being released by the loop below.
    if (p->action == 89) {
        ux = act_get<int32_t>(p->action_work, 16);
        uz = act_get<int32_t>(p->action_work, 20);
    } else {
        Vec3f tree;
        const uint16_t item = m_player_shake_target(p, &tree);
        if (item != 0 && field_pos_to_unit(&ux, &uz, &tree)) {
            // Registering comes first, so a bump refused by the cooldown also makes no sound.
            if (m_player_cooldown_register(p, play, item, ux, uz, 1) && m_player_bump_sound_tree(item))
                m_player_tree_sound_308(&tree);
        } else {
            // Clears whatever a failed conversion may have left, so the release loop compares
            // against no unit.
            ux = uz = -1;
        }
    }
    // A slot is freed once its time has run out and its unit is no longer the one touched. Leaning
    // on the same tree therefore keeps it remembered after the timer reaches 0.
    for (int i = 0; i < 3; ++i) {
        if (p->touch_timers[i] > 0.0f) continue;
        if (p->touch_unit_x[i] < 0 && p->touch_unit_z[i] < 0) continue;
        if (p->touch_unit_x[i] == ux && p->touch_unit_z[i] == uz) continue;
        p->touch_unit_x[i] = p->touch_unit_z[i] = -1;
    }
}

// Timers fall by the frame factor, so a bump's 16 lasts 16 calls at a factor of 1. They stop at
// exactly 0, which the release loop takes as expired.
void m_player_cooldown_tick(PlayerActor* p) {
    const float f = math_frame_factor();
    for (float& t : p->touch_timers) {
        if (t <= 0.0f) continue;
        t -= f;
        if (t < 0.0f) t = 0.0f;
    }
}

// ---- Pitfall probe -----------------------------------------------------------------------------
void m_player_pitfall_probe(PlayerActor* p, PlayState* play) {
    const PlayerActNeighbours& n = player_act_neighbours;
    // Finishes the pitfall begun by an earlier call, at the position saved then. The flag is
    // cleared even when the end service is not offered or the code does not fit, so the end is
    // tried once.
    if (p->item_effect_pending) {
        if (n.pitfall_end_offered()) {
            const uint16_t item = unit_item_at(&p->item_effect_position);
            // Starting accepts the 25 codes 42 to 66 and ending the next 25, 67 to 91. If the unit
            // still holds a code of the first run, nothing is ended.
            if (item >= 67 && item <= 91) n.pitfall_end(item, &p->item_effect_position);
        }
        p->item_effect_pending = 0;
    }
    if (!n.pitfall_offered()) return;
    const int32_t a = p->action;
    if (!(a >= 7 && a <= 10) && a != 13 && a != 41 && a != 42 && a != 43 && a != 102) return;
    Vec3f centre = p->actor.world.pos;
    field_snap_to_unit_center(&centre);
    const float dx = centre.x - p->actor.world.pos.x, dz = centre.z - p->actor.world.pos.z;
    // 361 is 19 squared, so the player must stand within 19 units of the unit's centre. Offsets of
    // 12 and 12 give 288 and pass; 14 and 14 give 392 and do not.
    if (dx * dx + dz * dz > 361.0f) return;
    const uint16_t item = unit_item_at(&centre);
    if (item < 42 || item > 66) return;
    centre.y = m_collision_bg_ground_height_flat(&centre, 0.0f);
    Vec3f data[1] = {centre};
    // The action request comes before the pitfall start, so a refused request leaves the field and
    // the saved position untouched.
    if (!act_request(play, 92, 26, data, sizeof data)) return;
    n.pitfall_start(item, &centre);
    p->item_effect_position = centre;
    p->item_effect_pending = 1;
}

// ---- Camera buttons ----------------------------------------------------------------------------
void m_player_camera_buttons(PlayerActor* p, PlayState* play) {
    const auto free_action = p->service_table.ask_free_action;
    // Without the service, or when it answers no, the buttons leave the camera alone.
    if (free_action == nullptr || !free_action(p)) return;
    Camera& c = play->camera;
    // Both levels stay within 0 to 2, and a press at the limit makes no sound. The tests are
    // independent, so pressing both distance buttons at level 1 steps down and back up.
    if (pad_is_pressed(0x0008) && c.distance_level > 0) {
        --c.distance_level;
        sound_system_se_start(1037);
    }
    if (pad_is_pressed(0x0004) && c.distance_level < 2) {
        ++c.distance_level;
        sound_system_se_start(1038);
    }
    if (pad_is_pressed(0x0002) && c.yaw_level > 0) {
        --c.yaw_level;
        sound_system_se_start(1037);
    }
    if (pad_is_pressed(0x0001) && c.yaw_level < 2) {
        ++c.yaw_level;
        sound_system_se_start(1037);
    }
}

// ---- Foot effect -------------------------------------------------------------------------------
void m_player_foot_effect(PlayerActor* p, PlayState* play) {
    p->foot_effect_timer += math_frame_factor();
    // Effects come at least 8 frame units apart. The timer restarts from 0 without carrying the
    // excess, so reaching 9.5 drops the extra 1.5.
    if (p->foot_effect_timer < 8.0f) return;
    Vec3f under = p->actor.world.pos;
    // The ground kind is taken under the player's own position and used for either foot.
    const int32_t ground = static_cast<int32_t>(m_collision_bg_ground_kind_at(&under, nullptr));
    // The side flips after each effect so the feet alternate. A value other than 1 picks foot b.
    if (p->foot_effect_side == 1) {
        player_neighbours.effect_make(96, &p->foot_a_position, 2, p->foot_a_angle.y, play, -1, ground, 0);
        p->foot_effect_side = 0;
    } else {
        player_neighbours.effect_make(96, &p->foot_b_position, 2, p->foot_b_angle.y, play, -1, ground, 0);
        p->foot_effect_side = 1;
    }
    p->foot_effect_timer = 0.0f;
}
