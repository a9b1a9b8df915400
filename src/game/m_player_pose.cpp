// The held-item pose chooser of the action setups and the small procedures that many action
// procedures share: the hand-over item test and setters, the action flag, the item ahead, the
// umbrella spawn, the trip puff and the pocket procedures.
#include "actor/creature/ac_uki.h"
#include "game/m_player_item.h"

#include <cstring>

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
#include "game/play.h"
#include "game/player_records.h"

// ---- Pose chooser ------------------------------------------------------------------------------
void m_player_pose_apply(PlayerActor* p, int32_t default_part, int32_t item_animation, float speed, float morph,
                         float start, int32_t* part, int32_t* split_kind) {
    // The kind is taken for the requested action, not the running one, and narrowed to a signed
    // byte because tool_kind_set stores it that way; a negative kind means nothing is held and
    // selects default_part.
    const int32_t k = static_cast<int8_t>(m_player_tool_kind(p, p->requested_action));
    // The last argument is 0 for balloons and 1 for any other kind, including no tool.
    m_player_item_anime_set(p, k, item_animation, speed, morph, start, tool_is_balloon(k) ? 0 : 1);
    *part = k >= 0 ? player_lib_base_anime(k) : default_part;
    // The range test guards the table index: a negative kind, or one at or past kToolKinds, gets
    // item state 0 instead of a read outside the array.
    m_player_item_state_change(p, k >= 0 && k < kToolKinds ? m_player_tool_item_state[k] : 0);
    // This overwrites the kind shown so far, so a caller that has to compare old and new kinds
    // must read tool_kind_set before calling.
    p->tool_kind_set = static_cast<int8_t>(k);
    *split_kind = player_lib_anime_split_kind(*part);
}

// Returns 0 with both outputs untouched when k is no pinwheel, so the caller can go on to its own
// choice; on 1 the pose has been applied and the outputs are filled.
int32_t m_player_pose_pinwheel(PlayerActor* p, int32_t k, int32_t shown_kind, int32_t default_part, int32_t* part,
                               int32_t* split_kind) {
    if (!tool_is_pinwheel(k)) return 0;
    float speed = 0.0f, start = 1.0f;
    // When the same pinwheel stays in hand, its running speed and frame are carried into the new
    // pose, so its turning does not jump. A newly shown one starts at frame 1 with speed 0.
    if (k == shown_kind) {
        speed = p->item_anime.frame.speed;
        start = p->item_anime.frame.current;
    }
    m_player_pose_apply(p, default_part, player_lib_idle_item_anime(k), speed, 0.0f, start, part, split_kind);
    return 1;
}

namespace {
void pose_by_held_item(PlayerActor* p, int32_t default_part, float morph, int32_t* part, int32_t* split_kind,
                       bool moving) {
    const int32_t k = static_cast<int8_t>(m_player_tool_kind(p, p->requested_action));
    // tool_kind_set still holds the previously shown kind here, since m_player_pose_apply replaces
    // it only later; the pinwheel test depends on that.
    if (m_player_pose_pinwheel(p, k, p->tool_kind_set, default_part, part, split_kind)) return;
    // A rod held while moving takes item animation 16; standing still, or with another kind, the
    // idle animation of the kind is used.
    const int32_t item_animation = moving && tool_is_rod(k) ? 16 : player_lib_idle_item_anime(k);
    m_player_pose_apply(p, default_part, item_animation, 0.5f, morph, -1.0f, part, split_kind);
}
} // namespace

void m_player_pose_by_held_item(PlayerActor* p, int32_t default_part, float morph, int32_t* part, int32_t* split_kind) {
    pose_by_held_item(p, default_part, morph, part, split_kind, false);
}

void m_player_pose_by_held_item_move(PlayerActor* p, int32_t default_part, float morph, int32_t* part,
                                     int32_t* split_kind) {
    pose_by_held_item(p, default_part, morph, part, split_kind, true);
}

// ---- Shared procedures -------------------------------------------------------------------------
int32_t m_player_special_handover_item(uint16_t code) { return (code >> 8) == 0x23 ? 1 : 0; }

void m_player_handover_attach_set(PlayerActor* p) { p->handover_attach = 1; }

// The exchange's flag lies behind the partner, value, return action and item code, at 20.
void m_player_handover_attach_unless_flag(PlayerActor* p) {
    // With eight-byte pointers the partner fills bytes 0-7, the value 8-11, the return action
    // 12-15 and the item 16-17; four-byte alignment then moves the flag from 18 to 20.
    int32_t flag;
    std::memcpy(&flag, p->action_work + 20, sizeof flag);
    if (flag == 0) p->handover_attach = 1;
}

void m_player_set_action_flag(PlayerActor* p, int32_t value) { p->action_flag_b = static_cast<uint8_t>(value); }

// The handled item 35 units ahead (only codes 2304-2336), then 20 and 10 units ahead (any).
uint16_t* m_player_item_in_front(PlayerActor* p, Vec3f* point, Vec3f* unit) {
    const Vec3f& pos = p->actor.world.pos;
    const float s = angle_sin_f32(p->actor.shape_angle.y), c = angle_cos_f32(p->actor.shape_angle.y);
    // The farthest probe runs first and the first accepted item wins, so a matching item at 35
    // units is preferred to one closer by.
    for (float d : {35.0f, 20.0f, 10.0f}) {
        Vec3f ahead = {pos.x + d * s, pos.y, pos.z + d * c};
        uint16_t* item = m_player_unit_item_near(&ahead, 225.0f, 15.0f);
        // The code range applies to the far probe alone. An item 2400 found at 35 units is passed
        // over, but the probes at 20 and 10 units can still return it.
        if (item == nullptr || (d == 35.0f && (*item < 2304 || *item > 2336))) continue;
        // point receives the raw probe position and unit the centre of its unit. Both stay
        // untouched when nothing is found.
        if (point != nullptr) *point = ahead;
        if (unit != nullptr) {
            *unit = ahead;
            field_snap_to_unit_center(unit);
        }
        return item;
    }
    return nullptr;
}

// Copies the code out, so the caller holds no pointer to the item. The two position pointers come
// in the opposite order to m_player_item_in_front; with no item, code becomes 0 and the positions
// are not written.
int32_t m_player_item_ahead(PlayerActor* p, uint16_t* code, Vec3f* unit_position, Vec3f* item_position) {
    const uint16_t* item = m_player_item_in_front(p, item_position, unit_position);
    *code = item != nullptr ? *item : 0;
    return item != nullptr ? 1 : 0;
}

void m_player_umbrella_spawn(PlayerActor* p, PlayState* play) {
    // An umbrella actor already recorded blocks a second one, so repeated calls do not pile up
    // actors.
    if (p->umbrella_actor != nullptr || !player_neighbours.tool_service_present()) return;
    if (p->umbrella_state != 1 && p->umbrella_state != 2 && p->umbrella_state != 4) return;
    if (!tool_is_umbrella(p->tool_kind_set)) return;
    // The kind is passed less 11, so a kind of 13 would be asked for as 2.
    Actor* made = player_neighbours.tool_make(p->tool_kind_set - 11, p->umbrella_state, &p->actor, play, -1, nullptr);
    // On failure umbrella_actor stays null, which lets a later call try again.
    if (made == nullptr) return;
    p->umbrella_actor = made;
    made->world.pos = p->actor.world.pos;
}

void m_player_trip_puff(PlayerActor* p, PlayState* play, uint16_t value) {
    // The ground query works on a copy, so whatever it does to the point cannot move the player.
    Vec3f at = p->actor.world.pos;
    const int32_t ground = static_cast<int32_t>(m_collision_bg_ground_kind_at(&at, nullptr));
    player_neighbours.effect_make(53, &p->actor.world.pos, 2, p->actor.world.angle.y, play, -1, ground, value);
}

void m_player_pocket_put(int32_t slot, uint16_t item) {
    // A negative slot or a missing player record drops the item silently; the callers below rely
    // on this test and do none of their own.
    if (slot < 0 || common_data.rt.player_record == nullptr) return;
    player_pocket_set(common_data.rt.player_record, slot, item, 0);
}

void m_player_pocket_put_furniture(PlayState* play, int32_t slot, uint16_t item) {
    // Codes 7080-7111 and 7560-7591 are not pocketed here, yet the pick-up target below is still
    // asked for. For example 7111 is skipped and 7112 is stored.
    if (!((item >= 7080 && item <= 7111) || (item >= 7560 && item <= 7591))) m_player_pocket_put(slot, item);
    // The furniture manager's pick-up target, which asks for the manager itself.
    player_neighbours.furniture_pick_up_target(play);
}

void m_player_pocket_put_clear_unit(int32_t slot, uint16_t item, const Vec3f* point) {
    m_player_pocket_put(slot, item);
    // The unit is cleared whenever a point is given, whether or not the pocket took the item; a
    // null point leaves the field alone.
    if (point != nullptr) field_set_item_at_pos(0, point, 1);
}

void m_player_pocket_put_clear_room(int32_t slot, uint16_t item, const Vec3f* point) {
    m_player_pocket_put(slot, item);
    if (point != nullptr) field_set_room_layer_at_pos(0, point);
}

// ---- Umbrella queries of the player library ------------------------------------------------------
int32_t player_lib_umbrella_state_6(void) {
    PlayerActor* p = play_running != nullptr ? m_player_of(play_running) : nullptr;
    return p != nullptr && p->umbrella_actor != nullptr && player_neighbours.tool_actor_state(p->umbrella_actor) == 6
               ? 1
               : 0;
}

int32_t player_lib_rod_in_state_6(void) {
    PlayerActor* p = play_running != nullptr ? m_player_of(play_running) : nullptr;
    // The rod test comes before the cast below: the float actor is read as a FishingFloat only
    // while a rod is the shown tool and the pointer is set.
    if (p == nullptr || !tool_is_rod(p->tool_kind_set) || p->float_actor == nullptr) return 0;
    return reinterpret_cast<const FishingFloat*>(p->float_actor)->state == 6 ? 1 : 0;
}

int32_t player_lib_held_item_cover(PlayState* play) { return player_lib_umbrella_busy(play); }

// Looks the player up in the given play, while the two state queries above use play_running; a
// null play, no player or no umbrella actor all answer 0.
int32_t player_lib_umbrella_busy(PlayState* play) {
    PlayerActor* p = play != nullptr ? m_player_of(play) : nullptr;
    return p != nullptr && p->umbrella_actor != nullptr && player_neighbours.tool_actor_busy(p->umbrella_actor) != 0
               ? 1
               : 0;
}
