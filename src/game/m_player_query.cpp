// The player's service table: its 71 slots, and the answers of the query slots that other
// actors ask about the player's position, tools, net and current action.
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_main_net.h"

#include <cstring>

#include "game/common_block.h"
#include "game/m_field_info.h"
#include "game/m_player_anime.h"
#include "game/m_player_bg.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/svc_messages.h"

namespace {

// action_work is a plain byte area that each action lays out for itself, so the caller must first
// check that the current action keeps a point at the start. memcpy avoids any demand on alignment.
Vec3f work_point(const PlayerActor* p) {
    Vec3f v;
    std::memcpy(&v, p->action_work, sizeof v);
    return v;
}
// Valid only for actions whose work begins with an actor pointer, such as 16 and 102; under
// another action the same bytes would form a meaningless pointer.
Actor* work_actor(const PlayerActor* p) {
    Actor* a;
    std::memcpy(&a, p->action_work, sizeof a);
    return a;
}
float work_f32(const PlayerActor* p) {
    float f;
    std::memcpy(&f, p->action_work, sizeof f);
    return f;
}

bool frame_passed(PlayerActor* p, float frame) { return m_player_anime_frame_passed(&p->anime_main.frame, frame); }

// Compares unit coordinates, not distances: two points at opposite ends of one unit match. If
// either point has no unit the answer is false, even when both points are equal.
bool same_unit(const Vec3f& a, const Vec3f& b) {
    int32_t ax, az, bx, bz;
    if (!field_pos_to_unit(&ax, &az, &a) || !field_pos_to_unit(&bx, &bz, &b)) return false;
    return ax == bx && az == bz;
}

// Offers a creature to the running net swing. The four candidate arrays are parallel, so one index
// must always fill all of them; a wrong action, a full list, a kind above 1, a null position or a
// negative radius changes nothing.
int32_t net_add_candidate(PlayerActor* p, PlayState*, Actor* creature, uint8_t kind, const Vec3f* pos, float value) {
    if (p->action != 44 || p->net_candidate_count >= 8 || kind >= 2 || pos == nullptr || value < 0.0f) return 0;
    // The old count is the free index. With seven stored, the eighth goes to index 7 and the count
    // becomes 8, after which the limit test refuses more.
    const int32_t n = p->net_candidate_count++;
    p->net_candidates[n] = creature;
    p->net_candidate_kind[n] = kind;
    p->net_candidate_position[n] = *pos;
    p->net_candidate_radius[n] = value;
    return 1;
}

// The swing keeps its timer as the first f32 of its work, so outside action 44 those bytes must
// not be read as one and 0 is given.
float ask_swing_timer(PlayerActor* p, PlayState*) { return p->action == 44 ? work_f32(p) : 0.0f; }

// The first creature to claim during a swing wins; later claims get 0 until net_target is null
// again.
int32_t net_claim_catch(PlayerActor* p, PlayState*, Actor* creature, int32_t kind) {
    if (p->action != 44 || p->net_target != nullptr) return 0;
    p->net_target = creature;
    p->net_target_kind = static_cast<uint8_t>(kind);
    return 1;
}

// Only records the wanted place; m_player_apply_place_override moves the player later. Bits 0x02,
// 0x04 and 0x08 choose x, y and z of the position, and 0x10, 0x20 and 0x40 those of the angles.
void set_place_override(PlayState* play, const Vec3f* pos, const RotAngles* angles, uint8_t mask) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || mask == 0) return;
    PlayerPlaceOverride& o = p->place_override;
    if (pos != nullptr) {
        if (mask & 0x02) o.position.x = pos->x;
        if (mask & 0x04) o.position.y = pos->y;
        if (mask & 0x08) o.position.z = pos->z;
    }
    if (angles != nullptr) {
        if (mask & 0x10) o.angles.x = angles->x;
        if (mask & 0x20) o.angles.y = angles->y;
        if (mask & 0x40) o.angles.z = angles->z;
    }
    // Bits add up over several calls, so one caller can set x and another the height; for the same
    // axis the last value wins. The mask is merged whole, so a caller should pass the pointer for
    // every bit it sets, or an older stored value is applied.
    o.mask |= mask;
}

// out is written on every path and must not be null. A result of 1 means a substitute point was
// given; 0 means either the player's own position or, without a player or follow target, zeros.
int32_t ask_position(PlayState* play, Vec3f* out) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || common_data.rt.player.follow_target_flag == 0) {
        *out = {0.0f, 0.0f, 0.0f};
        return 0;
    }
    const int32_t a = p->action;
    // These actions answer with the point the player is being walked to, so a follower heads for
    // the goal and not for the place on the way.
    if (a == 15 || a == 80 || a == 104 || a == 115) {
        *out = act_get<Vec3f>(p->action_work, kAutoWalkTarget);
        return 1;
    }
    if (player_lib_border_mode_play() && player_frame_hooks.placement_state() == 1) {
        *out = player_border_position;
        return 1;
    }
    *out = p->actor.world.pos;
    return 0;
}

int32_t ask_pushing(PlayState* play, Actor* actor) {
    PlayerActor* p = m_player_of(play);
    // The action test must stay ahead of work_actor, because only then do the first work bytes
    // hold the pushed actor.
    return p != nullptr && p->action == 102 && work_actor(p) == actor ? 1 : 0;
}

int32_t snowball_place(PlayState* play, const Vec3f* pos, int16_t angle, float speed) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || p->action != 102) return 0;
    p->actor.world.pos = *pos;
    p->actor.world.angle.y = angle;
    p->actor.shape_angle.y = angle;
    // Main and part animation get the same speed so that both layers keep step with the snowball.
    p->anime_main.frame.speed = speed;
    p->anime_part.frame.speed = speed;
    return 1;
}

int32_t pending_request_is_plain(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    // No player or no pending request counts as plain, while a pending action without attributes
    // does not.
    if (p == nullptr || !p->request_pending) return 1;
    const PlayerActionAttributes* a = m_player_action_attributes(p->requested_action);
    return a != nullptr && a->plain_request ? 1 : 0;
}

int32_t ask_free_action(PlayerActor* p) {
    const PlayerActionAttributes* a = m_player_action_attributes(p->action);
    // A gesture place blocks the free state only while no item is shown; with an item shown the
    // other conditions decide.
    const bool gesture = player_frame_hooks.gesture_place(p) && !player_lib_item_shown();
    return !gesture && !act_demo_playback() && player_lib_field_ready() && a != nullptr && a->free_action ? 1 : 0;
}

int32_t ask_held_is(PlayState* play, const void* pointer) {
    PlayerActor* p = m_player_of(play);
    // A null held_pointer matches whatever pointer is asked about.
    return p != nullptr && (p->held_pointer == nullptr || p->held_pointer == pointer) ? 1 : 0;
}

Actor* ask_net_target(PlayerActor* p) {
    const int32_t a = p->action;
    // Action 46 is left out, so the target is not reported there even if the field is still set.
    return a == 44 || a == 45 || a == 47 || a == 48 ? p->net_target : nullptr;
}

// Answers only in a frame where changed_this_frame is set during action 45 or 46, so a caller that
// does not ask every frame can miss it. out may be null for a plain yes or no.
int32_t ask_net_head(PlayerActor* p, Vec3f* out) {
    if ((p->action != 45 && p->action != 46) || !p->changed_this_frame) return 0;
    if (out != nullptr) *out = p->net_head_point;
    return 1;
}

int32_t ask_axe_point(PlayerActor* p, Vec3f* out) {
    const int32_t a = p->action;
    // The point is reported just as the animation passes frame 15, the moment of the stroke, and
    // not for the rest of the action.
    if ((a != 37 && a != 39 && a != 40) || !frame_passed(p, 15.0f)) return 0;
    if (out != nullptr) *out = work_point(p);
    return 1;
}

int32_t ask_axe_at(PlayerActor* p, const Vec3f* pos) {
    Vec3f point;
    // point has no value unless the first call succeeds, so the order of the two tests matters.
    return ask_axe_point(p, &point) && same_unit(point, *pos) ? 1 : 0;
}

int32_t ask_shovel_point(PlayerActor* p, Vec3f* out) {
    // Each action has its own moment of contact: frame 20 for 58, 60 and 62, frame 40 for 59 and
    // frame 47 for 64.
    float frame;
    switch (p->action) {
    case 58:
    case 60:
    case 62: frame = 20.0f; break;
    case 59: frame = 40.0f; break;
    case 64: frame = 47.0f; break;
    default: return 0;
    }
    if (!frame_passed(p, frame)) return 0;
    if (out != nullptr) *out = work_point(p);
    return 1;
}

// Covers the same actions as ask_shovel_point but without the frame test, so the target is known
// during the whole action, before the stroke lands.
int32_t ask_shovel_target(PlayerActor* p, Vec3f* out) {
    const int32_t a = p->action;
    if (a != 58 && a != 59 && a != 60 && a != 62 && a != 64) return 0;
    if (out != nullptr) *out = work_point(p);
    return 1;
}

// Returns the current action, 7 to 10, when the tool that action should show differs from the one
// shown, so the caller can ask for it again; -1 means there is nothing to refresh.
int32_t move_action_to_refresh(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || p->action < 7 || p->action > 10) return -1;
    return m_player_tool_kind(p, p->action) != p->tool_kind_set ? p->action : -1;
}

int32_t ask_talk_close(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    return p != nullptr && p->action == 86 && p->anime_main.frame.current >= 9.0f ? 1 : 0;
}

// The sting keeps its frame timer as the first f32 of its work.
int32_t ask_not_stung(PlayerActor* p) { return p->action == 96 && work_f32(p) <= 162.0f ? 0 : 1; }
int32_t ask_action_flag(PlayerActor* p) { return p->action_flag_b; }

// Looks for a live touch record of the unit. bumped is written only when 1 is returned, and
// records whose timer has run down to 0 are ignored.
int32_t touched_unit(PlayerActor* p, const Vec3f* pos, int32_t* bumped) {
    int32_t ux, uz;
    if (!field_pos_to_unit(&ux, &uz, pos)) return 0;
    for (int i = 0; i < 3; ++i) {
        if (p->touch_timers[i] > 0.0f && p->touch_unit_x[i] == ux && p->touch_unit_z[i] == uz) {
            *bumped = p->touch_bumped[i];
            return 1;
        }
    }
    return 0;
}

bool on_unit_centre(const Vec3f& point, const Vec3f& pos) {
    Vec3f centre = pos;
    if (!field_snap_to_unit_center(&centre)) return false;
    // Exact float comparison works because a point that was itself snapped gives the same centre
    // values; a point that was not snapped, even one in the same unit, does not match.
    return point.x == centre.x && point.z == centre.z;
}

int32_t ask_shovel_hit_at(PlayerActor* p, const Vec3f* pos) {
    int32_t bumped;
    // A live touch record settles the answer before any stroke is looked at. Here bumped is passed
    // on as it is, while ask_axe_hit_at gives its opposite.
    if (touched_unit(p, pos, &bumped)) return bumped;
    Vec3f point;
    return ask_shovel_point(p, &point) && on_unit_centre(point, *pos) ? 1 : 0;
}

int32_t ask_axe_hit_at(PlayerActor* p, const Vec3f* pos) {
    int32_t bumped;
    if (touched_unit(p, pos, &bumped)) return bumped ? 0 : 1;
    Vec3f point;
    return ask_axe_point(p, &point) && on_unit_centre(point, *pos) ? 1 : 0;
}

// For a unit with a live touch record this gives 1 either way: a bumped record satisfies the
// shovel test and an unbumped one the axe test. Without a record, the stroke of either tool has to
// land on the unit.
int32_t ask_hit_at(PlayerActor* p, const Vec3f* pos) { return ask_shovel_hit_at(p, pos) || ask_axe_hit_at(p, pos); }

int32_t ask_carrier(PlayState* play, Actor* actor) {
    PlayerActor* p = m_player_of(play);
    return p != nullptr && p->action == 104 && act_get<Actor*>(p->action_work, kAutoWalkSnowball) == actor ? 1 : 0;
}

int32_t ask_carry_point(PlayerActor* p, Vec3f* out) {
    if (p->action == 104 && out != nullptr) {
        // The carry point is the player's position plus the offset the automatic walk keeps in its
        // work; outside action 104 out is left untouched.
        const Vec3f offset = act_get<Vec3f>(p->action_work, kAutoWalkOffset);
        *out = {p->actor.world.pos.x + offset.x, p->actor.world.pos.y + offset.y, p->actor.world.pos.z + offset.z};
    }
    return 0;
}

int32_t ask_edge_push(PlayState* play, const Vec3f* pos, uint16_t stick_angle) {
    return m_player_block_edge_push(play, pos, stick_angle, 0.65f, 910, !act_demo_playback());
}

uint16_t ask_item_ahead(PlayerActor* p) {
    // Answers only while standing in action 7, and codes 8, 9 and 10 are reported as no item.
    if (p->action != 7) return 0;
    const uint16_t code = player_frame_hooks.item_ahead(p);
    return code == 8 || code == 9 || code == 10 ? 0 : code;
}

int32_t action_table_query(PlayState*) { return 0; }

int32_t ask_scene_allows() {
    const uint32_t scene = common_data.save.header.scene;
    // Scene numbers above 51 are refused before the list is consulted, since the default case
    // would otherwise allow them.
    if (scene > 51) return 0;
    switch (scene) {
    case 15:
    case 16:
    case 19:
    case 27:
    case 28:
    case 33:
    case 34:
    case 49: return 0;
    default: return 1;
    }
}

int32_t ask_hit_by(PlayState* play, const void* pointer) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || (p->action != 107 && p->action != 108)) return 0;
    void* given;
    // The pointer is read from the request area, where the requests for 107 and 108 both put it
    // first, and not from the action's work.
    std::memcpy(&given, p->request_data.bytes, sizeof given);
    return given == pointer ? 1 : 0;
}

int32_t queue_exit_walk(PlayerActor* p, int32_t value, const Vec3f* pos) {
    return player_frame_hooks.queue_exit_walk(p, value, pos);
}

} // namespace

Actor* m_player_get_door_actor(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    // The entering action keeps its door as the first pointer of its work, so other actions answer
    // null.
    return p != nullptr && p->action == 16 ? work_actor(p) : nullptr;
}

// Stands in for the player's position in ask_position while border mode is on and the placement
// state is 1.
Vec3f player_border_position;

// Precondition of the furniture grab: walking actions 7 to 10 or furniture actions 19 to 22.
bool m_player_in_walk_or_furniture(const PlayerActor* p) {
    return (p->action >= 7 && p->action <= 10) || (p->action >= 19 && p->action <= 22);
}
bool m_player_in_walk(const PlayerActor* p) { return p->action >= 7 && p->action <= 10; }
bool m_player_in_lie(const PlayerActor* p) { return p->action == 27; }
bool m_player_in_bed_move(const PlayerActor* p) { return p->action == 26 || p->action == 28; }
bool m_player_walk_slow(const PlayerActor* p) {
    // Anything that is not action 8 to 10 at a speed of at least 0.5 counts as slow, so standing
    // in action 7 does too, whatever its animation speed.
    return !(p->action >= 8 && p->action <= 10 && p->anime_main.frame.speed >= 0.5f);
}

// Tells whether none of the three touch records claims the unit. With any_match a record blocks
// even after its timer has run out; otherwise it blocks only while the timer is above limit, so a
// timer of 5 blocks at limit 4 but not at limit 5.
bool m_player_touched_unit_free(const PlayerActor* p, int32_t ux, int32_t uz, float limit, bool any_match) {
    // Negative unit coordinates are reported as not free, which also keeps them from matching a
    // record.
    if (ux < 0 || uz < 0) return false;
    for (int i = 0; i < 3; ++i) {
        if (p->touch_unit_x[i] != ux || p->touch_unit_z[i] != uz) continue;
        if (any_match || p->touch_timers[i] > limit) return false;
    }
    return true;
}

// The table is how other actors reach the player without calling these procedures directly. It
// assigns slots one by one and clears nothing, so a slot added to the struct stays unset until it
// gets a line here.
void m_player_fill_service_table(PlayerServiceTable* t) {
    t->request_demo_stand_bool = &m_player_request_demo_stand_bool;
    t->request_hold = &m_player_request_hold;
    t->request_wait_timed = &m_player_request_wait_timed;
    t->request_stand = &m_player_request_stand;
    t->request_talk_hold = &m_player_request_talk_hold;
    t->request_grab_furniture = &m_player_request_grab_furniture;
    t->request_exchange_wait = &m_player_request_exchange_wait;
    t->request_exchange_give = &m_player_request_exchange_give;
    t->request_sit_down = &m_player_request_sit_down;
    t->request_close_furniture = &m_player_request_close_furniture;
    t->request_get_in_bed = &m_player_request_get_in_bed;
    t->request_freeze = &m_player_request_freeze;
    t->request_stand_still = &m_player_request_stand_still;
    t->request_enter_door = &m_player_request_enter_door;
    t->request_exit_door = &m_player_request_exit_door;
    t->request_carried = &m_player_request_carried;
    t->request_go_and_talk = &m_player_request_go_and_talk;
    t->request_house_enter_scene = &m_player_request_house_enter_scene;
    t->request_house_scene = &m_player_request_house_scene;
    t->request_open_mailbox = &m_player_request_open_mailbox;
    t->request_talk = &m_player_request_talk;
    t->request_demo_walk = &m_player_request_demo_walk;
    t->request_demo_go_to_spot = &m_player_request_demo_go_to_spot;
    t->request_demo_go_and_talk = &m_player_request_demo_go_and_talk;
    t->request_demo_wait = &m_player_request_demo_wait;
    t->request_stung = &m_player_request_stung;
    t->request_watch_bees = &m_player_request_watch_bees;
    t->request_npc_reaction_in_talk = &m_player_request_npc_reaction_in_talk;
    t->request_push_snowball = &m_player_request_push_snowball;
    t->request_hit_start = &m_player_request_hit_start;
    t->request_press_switch = &m_player_request_press_switch;
    t->request_scene_move_a = &m_player_request_scene_move_a;
    t->request_scene_turn_a = &m_player_request_scene_turn_a;
    t->request_fanfare_req = &m_player_request_fanfare_req;
    t->request_demo_timer = &m_player_request_demo_timer;
    t->request_priority_diff = &m_player_request_priority_diff;
    t->get_door_actor = &m_player_get_door_actor;
    t->net_add_candidate = &net_add_candidate;
    t->ask_swing_timer = &ask_swing_timer;
    t->net_claim_catch = &net_claim_catch;
    t->set_place_override = &set_place_override;
    // m_player_apply_place_override calls through this slot, so the table must be filled before
    // the first override is applied.
    t->forced_placement = &m_player_forced_placement;
    t->ask_position = &ask_position;
    t->ask_pushing = &ask_pushing;
    t->snowball_place = &snowball_place;
    t->pending_request_is_plain = &pending_request_is_plain;
    t->ask_free_action = &ask_free_action;
    t->ask_held_is = &ask_held_is;
    t->request_event_refusal = &m_player_request_event_refusal;
    t->ask_net_target = &ask_net_target;
    t->set_net_target = &m_player_set_net_target;
    t->ask_net_head = &ask_net_head;
    t->ask_axe_point = &ask_axe_point;
    t->ask_axe_at = &ask_axe_at;
    t->ask_shovel_point = &ask_shovel_point;
    t->ask_shovel_target = &ask_shovel_target;
    t->move_action_to_refresh = &move_action_to_refresh;
    t->ask_talk_close = &ask_talk_close;
    t->ask_not_stung = &ask_not_stung;
    t->ask_action_flag = &ask_action_flag;
    t->queue_exit_walk = &queue_exit_walk;
    t->ask_hit_at = &ask_hit_at;
    t->ask_shovel_hit_at = &ask_shovel_hit_at;
    t->ask_axe_hit_at = &ask_axe_hit_at;
    t->ask_carrier = &ask_carrier;
    t->ask_carry_point = &ask_carry_point;
    t->ask_edge_push = &ask_edge_push;
    t->ask_item_ahead = &ask_item_ahead;
    t->action_table_query = &action_table_query;
    t->ask_scene_allows = &ask_scene_allows;
    t->ask_hit_by = &ask_hit_by;
}
