// The player library: finding the player, action tests, control tests, request and query
// wrappers at fixed priorities, setters, the deferred request, the request board, the title
// demo's pad record, the border mode and the pocket searches.
#include "game/m_demo.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"
#include "game/m_player_act.h"
#include "game/m_player_lib.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/least_forms.h"
#include "game/m_field_info.h"
#include "game/m_player_anime.h"
#include "game/m_player.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_tools.h"
#include "game/m_roll.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "port/config/observers.h"
#include "port/core/globals.h"

// Gives the rest of the game one flat set of functions for inspecting the player actor, asking it
// to change action and leaving work for it to do later. Requests and several queries go through
// the actor's own service_table, with the wrappers here supplying fixed priorities, while simpler
// tests read the current action number and its raw work bytes directly. A deferred request is
// packed into one shared record, run later through a table indexed by action, and then erased;
// while it is pending, the control and talk tests refuse. The pocket and actor searches stand
// apart and work on the player record and the actor lists.
PlayerDeferredRequest player_deferred_request;
// Shared pad state, replaced as a whole by player_lib_demo_pad_clear and handed out by address
// through player_lib_demo_pad, so a holder of that pointer sees later changes.
PlayerDemoPad player_demo_pad;
uint8_t player_lib_skip_field_update;

// Returns a reference, so assigning to the result writes the port's global itself.
// player_lib_set_border_hold relies on this for both the mode and the hold.
int32_t& player_lib_border_mode(void) { return pc_wide_view; }
int32_t& player_lib_border_mode_hold(void) { return pc_wide_view_blocked; }

namespace {

// Both ends are included, so between(a, 26, 29) accepts 26, 27, 28 and 29. The value -1 used for
// "no player" falls outside the ranges tested in this file.
bool between(int32_t a, int32_t lo, int32_t hi) { return a >= lo && a <= hi; }
bool exists() { return common_data.rt.player.m_player_exists != 0; }

// The player of the running play state.
PlayerActor* current() { return m_player_of(play_running); }

// Counts a pending request for the action as well as the action itself. Finding it pending has a
// side effect: its priority is lifted to at least 19, so a later request has to beat that to
// replace it. Asking this question can therefore change which request wins.
int32_t in_or_requested(PlayState* play, int32_t action) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr) return 0;
    if (p->action == action) return 1;
    if (p->request_pending && p->requested_action == action) {
        // The result is ignored because a request already at 19 or above needs no change and still
        // counts as a match.
        player_lib_raise_priority(play, 19);
        return 1;
    }
    return 0;
}

// A request of its priority would be accepted and the event refusal does not forbid the action.
bool would_accept(PlayerActor* p, PlayState* play, int32_t action, int32_t priority) {
    // The difference must be strictly positive; a zero difference is a refusal. The event check
    // runs after the priority check succeeds. The caller must have ruled out a null player.
    return p->service_table.request_priority_diff(play, priority) > 0 &&
           !p->service_table.request_event_refusal(action);
}

} // namespace

// The outputs are cleared first, so a caller gets a null partner and 0 in any action but 65. In
// that action the work bytes start with the partner pointer, followed directly by a 32-bit value.
// They are copied out with memcpy because action_work is raw storage whose meaning depends on the
// action.
void player_lib_talk_partner(PlayerActor* p, Actor** partner, int32_t* value) {
    *partner = nullptr;
    *value = 0;
    if (p->action != 65) return;
    std::memcpy(partner, p->action_work, sizeof *partner);
    std::memcpy(value, p->action_work + sizeof(Actor*), sizeof *value);
}

// ---- Finding the player ----------------------------------------------------------------------
Actor* player_lib_get_actor_real(PlayState* play) {
    // Returns the head of the player list as a plain Actor, or null when there is no play state or
    // the list is empty.
    return play != nullptr ? play->actors.lists[kPartPlayer].head : nullptr;
}
PlayerActor* player_lib_player(PlayState* play) { return m_player_of(play); }

int32_t player_lib_action_real(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    // The value -1 stands for "no player". Action 0 is a real action, so callers must not treat 0
    // as absence.
    return p != nullptr ? p->action : -1;
}

int32_t player_lib_requested_action_real(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    // The stored requested_action counts only while request_pending is set; otherwise the answer
    // is -1, whatever number is still in the field.
    return p != nullptr && p->request_pending ? p->requested_action : -1;
}

int32_t player_lib_item_shown(void) {
    PlayerActor* p = current();
    // A negative tool_kind_set means nothing is shown, which agrees with the -1 that
    // player_lib_tool_kind_set gives without a player. Kind 0 is a valid kind and counts as shown.
    return p != nullptr && p->tool_kind_set >= 0 ? 1 : 0;
}
int32_t player_lib_tool_kind_set(void) {
    PlayerActor* p = current();
    return p != nullptr ? p->tool_kind_set : -1;
}
int32_t player_lib_clock_mode(void) {
    PlayerActor* p = current();
    return p != nullptr ? p->clock_mode : 0;
}
int32_t player_lib_on_bed_or_chair(void) {
    // The existence flag is tested before the running play state is consulted. If the flag is set
    // but no actor is found, the action reads as -1 and the answer is still 0.
    if (!exists()) return 0;
    const int32_t a = player_lib_action_real(play_running);
    return between(a, 26, 29) || a == 35 || a == 36 ? 1 : 0;
}

// ---- Action tests ----------------------------------------------------------------------------
// The entry and exchange tests read the action through the player services, as their callers do.
int32_t player_lib_in_entry_state(PlayState* play) {
    const int32_t a = player_lib_action(play);
    // Accepts action 6 in addition to the actions that player_lib_in_free_state takes. Keep that
    // difference in mind when adding an action to either list.
    return a == 0 || a == 1 || a == 5 || a == 6 || a == 17 || a == 72 || a == 105 ? 1 : 0;
}
int32_t player_lib_in_free_state(PlayState* play) {
    const int32_t a = player_lib_action_real(play);
    return a == 0 || a == 1 || a == 5 || a == 17 || a == 72 || a == 105 ? 1 : 0;
}
int32_t player_lib_in_pitfall(PlayState* play) { return between(player_lib_action_real(play), 92, 95) ? 1 : 0; }
int32_t player_lib_in_exchange(PlayState* play) { return between(player_lib_action(play), 66, 69) ? 1 : 0; }
int32_t player_lib_in_fish_landing(PlayState* play) { return between(player_lib_action_real(play), 55, 57) ? 1 : 0; }
int32_t player_lib_in_net_catch(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr) return 0;
    // Action 44 counts only once a net target is set, while 45, 47 and 48 count by themselves.
    // Action 46 is left out, so this can't be turned into a simple range test.
    return (p->action == 44 && p->net_target != nullptr) || p->action == 45 || p->action == 47 || p->action == 48;
}
int32_t player_lib_in_furniture_move(PlayState* play) { return between(player_lib_action_real(play), 20, 21) ? 1 : 0; }
int32_t player_lib_in_auto_walk(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr) return 0;
    const int32_t a = p->action;
    // These four actions count by themselves. For other actions the answer depends on border mode
    // being in play and the actor's position service reporting exactly 1.
    if (a == 15 || a == 80 || a == 104 || a == 115) return 1;
    // The service needs somewhere to write a position, but only its return value is used here.
    Vec3f out;
    return player_lib_border_mode_play() && p->service_table.ask_position(play, &out) == 1 ? 1 : 0;
}
int32_t player_lib_pressing_switch(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    // Being in action 110 isn't enough: the main animation must also have moved beyond frame 1.0,
    // so the opening of the action still answers 0.
    return p != nullptr && p->action == 110 && p->anime_main.frame.current > 1.0f ? 1 : 0;
}
int32_t player_lib_exit_door_with_value(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || p->action != 17) return 0;
    int32_t v;
    // Action 17 keeps a 32-bit value at the start of its work bytes. The action was checked just
    // above, because the same bytes hold other data in other actions.
    std::memcpy(&v, p->action_work, sizeof v);
    return v != 0 ? 1 : 0;
}
int32_t player_lib_action_target_is(PlayState* play, const void* pointer) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || p->action != 74) return 0;
    void* partner;
    // In action 74 the pointer lies at byte 8 of the work area, not at its start. The offset must
    // follow any change to that action's work layout.
    std::memcpy(&partner, p->action_work + 8, sizeof partner);
    return partner == pointer ? 1 : 0;
}

// Only ever raises the priority: a call with 7 while 19 is stored changes nothing and returns 0,
// as does a call with an equal value. It doesn't check that a request is pending, so callers that
// care must do so first, as in_or_requested does.
int32_t player_lib_raise_priority(PlayState* play, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || p->request_priority >= priority) return 0;
    p->request_priority = priority;
    return 1;
}
int32_t player_lib_in_or_requested_115(PlayState* play) { return in_or_requested(play, 115); }
int32_t player_lib_in_or_requested_80(PlayState* play) { return in_or_requested(play, 80); }
int32_t player_lib_in_or_requested_16(PlayState* play) { return in_or_requested(play, 16); }
int32_t player_lib_in_or_requested_15(PlayState* play) { return in_or_requested(play, 15); }
int32_t player_lib_in_or_requested_104(PlayState* play) { return in_or_requested(play, 104); }

// ---- Control tests ---------------------------------------------------------------------------
int32_t player_lib_refresh_due(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    // With no player or with another overlay in place, a refresh is reported as due. Callers use a
    // 1 here to refuse, so the uncertain cases end in refusal. The service's -1 means that no
    // refresh action is waiting.
    if (p == nullptr || !player_lib_overlay_current(play)) return 1;
    return p->service_table.move_action_to_refresh(play) != -1 ? 1 : 0;
}

// Needs every condition at once: a request at priority 19 would win, nothing is deferred, no
// refresh is due, the event flag is clear, any pending request is a plain one and the scene
// permits it. The null test comes first because the service calls go through the player.
int32_t player_lib_can_be_controlled(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr) return 0;
    return p->service_table.request_priority_diff(play, 19) > 0 && !player_lib_has_deferred() &&
                   !player_lib_refresh_due(play) && !player_lib_event_flag() &&
                   p->service_table.pending_request_is_plain(play) && p->service_table.ask_scene_allows()
               ? 1
               : 0;
}

int32_t player_lib_can_request_17(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    return p != nullptr && p->service_table.request_priority_diff(play, 17) > 0 ? 1 : 0;
}

int32_t player_lib_can_request_for(PlayState* play, int32_t type) {
    PlayerActor* p = m_player_of(play);
    // Includes the null check, so the cases below can ask about an action without testing the
    // player themselves. A missing player makes it answer false.
    auto may = [&](int32_t action, int32_t priority) {
        return p != nullptr && would_accept(p, play, action, priority);
    };
    switch (type) {
    case 16: return may(115, 19);
    case 5: return may(80, 19);
    // Types 3 and 6 ask about the same action, 16, but at priorities 7 and 19. With a pending
    // request whose priority lies between the two, type 6 may pass where type 3 is refused.
    case 3: return may(16, 7);
    case 6: return may(16, 19);
    case 8: return may(65, 19);
    case 7: {
        // This must stay ahead of the read of p->action: it returns early when there is no player,
        // which is what makes the dereference valid.
        if (!may(65, 19)) return 0;
        const int32_t a = p->action;
        // Even when the priority would win, type 7 is refused while one of these six actions is
        // running. Type 8 asks for the same action 65 without this restriction.
        return a != 74 && a != 75 && a != 85 && a != 65 && a != 84 && a != 79;
    }
    // Normally needs action 15 to be acceptable at priority 2. The alternative applies only when
    // action 104 is both acceptable at that priority and already the pending request.
    case 1: return may(15, 2) || (may(104, 2) && p->request_pending && p->requested_action == 104);
    default: return 1; // the types every request may start, with or without a player
    }
}

// All four must hold: event flag b is clear, no unsaved-quit visit is due, no bee chase is on and
// no demo is being played back.
int32_t player_lib_free_play(void) {
    return !event_player_flag_b() && common_data.rt.player.unsaved_quit_visit_due == 0 &&
                   common_data.rt.player.player_bee_chase == 0 && !act_demo_playback()
               ? 1
               : 0;
}

// Works in two stages. First come the conditions that refuse outright, such as a set event flag, a
// special state, a deferred request or a refresh due. Then, if a request at priority 17 would win,
// the action table decides; otherwise a short list of actions still allows talking, provided that
// no request is pending.
int32_t player_lib_can_talk(PlayState* play) {
    const PlayerRuntimeBytes& rt = common_data.rt.player;
    if (!player_lib_overlay_current(play) || rt.player_event_flag || event_player_flag_b()) return 0;
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || rt.player_special_state != 0 || rt.player_alt_start != 0 || player_lib_has_deferred() ||
        player_lib_refresh_due(play))
        return 0;
    // The table query is inverted: a nonzero answer means the action forbids talking. This return
    // is final, so the list below is not consulted when priority 17 would win.
    if (p->service_table.request_priority_diff(play, 17) > 0) return p->service_table.action_table_query(play) ? 0 : 1;
    const int32_t a = p->action;
    // Reached when priority 17 can't win, which can be due to the running action itself. These
    // seven actions are exceptions, but a pending request withdraws the exception because the
    // action may be about to change.
    return (a == 52 || a == 42 || a == 43 || a == 19 || a == 35 || a == 27 || a == 94) && !p->request_pending;
}

int32_t player_lib_any_action_button(void) {
    return pad_is_held(0x4000) || pad_is_held(0x0020) || pad_is_held(0x0010) ? 1 : 0;
}

int32_t player_lib_has_deferred(void) { return player_deferred_request.pending != 0 ? 1 : 0; }
// Demands the mode value 1 exactly and no demo playback, so the raw mode alone doesn't tell
// whether it takes effect.
int32_t player_lib_border_mode_play(void) { return player_lib_border_mode() == 1 && !act_demo_playback() ? 1 : 0; }
int32_t player_lib_overlay_current(PlayState* play) {
    return play != nullptr && player_neighbours.submenu_overlay_player_current(&play->submenu) ? 1 : 0;
}
int32_t player_lib_field_ready(void) { return field_current != nullptr ? 1 : 0; }
int32_t player_lib_event_flag(void) { return common_data.rt.player.player_event_flag != 0 ? 1 : 0; }
void player_lib_event_flag_set(void) { common_data.rt.player.player_event_flag = 1; }
void player_lib_event_flag_clear(void) { common_data.rt.player.player_event_flag = 0; }
int32_t player_lib_demo_mode(void) { return common_data.rt.player.player_demo_mode; }
void player_lib_set_demo_mode(int32_t value) { common_data.rt.player.player_demo_mode = static_cast<uint8_t>(value); }
// Writes the same value to the event flag and the demo mode. player_lib_event_flag_set and
// player_lib_event_flag_clear touch the flag alone, so they are not substitutes for this call. The
// value is cut to 8 bits; 256 would be stored as 0.
void player_lib_set_event_flag(int32_t value) {
    common_data.rt.player.player_event_flag = static_cast<uint8_t>(value);
    player_lib_set_demo_mode(value);
}

// ---- Request wrappers ------------------------------------------------------------------------
#define PLAYER_OR_ZERO(play)                                                                                           \
    PlayerActor* p = m_player_of(play);                                                                                \
    if (p == nullptr) return 0
// PLAYER_OR_ZERO declares p in the enclosing function and returns from it when there is no player.
// It must stand as a statement of its own, once per scope, and a 0 from these wrappers can mean
// either a missing player or the service's own answer.
int32_t player_lib_request_service_2_real(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_demo_stand_bool(play, 2);
}
int32_t player_lib_request_hold(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_hold(play, 34);
}
int32_t player_lib_request_4(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_wait_timed(play, 7, 3.0f, 19);
}
int32_t player_lib_request_after_talk(PlayState* play, int32_t flag, int32_t value) {
    PLAYER_OR_ZERO(play);
    // The flag takes precedence over the value. With the flag set, action 74 is requested without
    // a partner; with only a nonzero value, the demo timer; with neither, the timed wait.
    if (flag) return player_lib_request_74(play, 0, nullptr);
    if (value != 0) return player_lib_request_demo_timer(play);
    return player_lib_request_4(play);
}
int32_t player_lib_stop_snowball(PlayState* play) {
    PLAYER_OR_ZERO(play);
    // Acts only in action 102, so a call made after the player has already left that action can't
    // force a stand.
    if (p->action != 102) return 0;
    return p->service_table.request_stand(play, -5.0f, 0.0f, 0, 1);
}
int32_t player_lib_request_talk_hold(PlayState* play, Actor* partner, int32_t a, int32_t c) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_talk_hold(play, partner, a, -5.0f, c, 19);
}
int32_t player_lib_request_grab_furniture(PlayState* play, int32_t value, int32_t direction, const Vec3f* pos) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_grab_furniture(play, value, direction, pos, -5.0f, 1, 9);
}
int32_t player_lib_request_exchange(PlayState* play, uint16_t item, int32_t extra) {
    PLAYER_OR_ZERO(play);
    Actor* partner;
    int32_t value;
    // Recovers the partner and value from the running action 65. In another action these are null
    // and 0, and the current action number is passed along with them so that the service can tell
    // where the request came from.
    player_lib_talk_partner(p, &partner, &value);
    return p->service_table.request_exchange_wait(play, partner, value, p->action, item, extra, 19);
}
int32_t player_lib_request_70(PlayState* play, uint16_t item, int32_t a, int32_t b, int32_t c) {
    PLAYER_OR_ZERO(play);
    Actor* partner;
    int32_t value;
    player_lib_talk_partner(p, &partner, &value);
    return p->service_table.request_exchange_give(play, partner, value, p->action, item, a, b, c, 19);
}
int32_t player_lib_request_sit_down(PlayState* play, int32_t direction, const Vec3f* pos, int32_t value) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_sit_down(play, direction, pos, value, 2);
}
int32_t player_lib_request_close_furniture(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_close_furniture(play, 23);
}
int32_t player_lib_request_get_in_bed(PlayState* play, int32_t direction, const Vec3f* pos, int32_t a, int32_t b) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_get_in_bed(play, direction, pos, a, b, 9);
}
int32_t player_lib_request_freeze(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_freeze(play, 43);
}
int32_t player_lib_request_stand_still(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_stand_still(play, 43);
}
int32_t player_lib_request_enter_door(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t kind, Actor* door) {
    PLAYER_OR_ZERO(play);
    // Reduces the service's result to 0 or 1. This version asks at priority 7;
    // player_lib_request_enter_door_19 makes the same request at 19 and discards the result.
    return p->service_table.request_enter_door(play, pos, angle, kind, door, 7) != 0 ? 1 : 0;
}
void player_lib_request_enter_door_19(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t kind, Actor* door) {
    PlayerActor* p = m_player_of(play);
    if (p != nullptr) p->service_table.request_enter_door(play, pos, angle, kind, door, 19);
}
int32_t player_lib_request_exit_door(PlayState* play, int32_t a, int32_t b) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_exit_door(play, a, b, 43);
}
int32_t player_lib_request_carried(PlayState* play, const Vec3f* a, const Vec3f* b, uint16_t v, uint64_t w) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_carried(play, a, b, v, w, 19);
}
int32_t player_lib_request_go_and_talk(PlayState* play, const Vec3f* pos, uint16_t angle) {
    PLAYER_OR_ZERO(play);
    Actor* partner;
    int32_t value;
    player_lib_talk_partner(p, &partner, &value);
    return p->service_table.request_go_and_talk(play, partner, value, p->action, pos, angle, 19);
}
int32_t player_lib_request_house_enter_scene(PlayState* play, const Vec3f* pos, uint16_t angle) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_house_enter_scene(play, pos, angle, 19);
}
int32_t player_lib_request_house_scene(PlayState* play, const Vec3f* pos, uint16_t angle) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_house_scene(play, pos, angle, 19);
}
int32_t player_lib_request_open_mailbox(PlayState* play, const Vec3f* pos, uint16_t angle) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_open_mailbox(play, pos, angle, 9);
}
int32_t player_lib_talk_close(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_talk_close(play);
}
int32_t player_lib_request_74(PlayState* play, int32_t value, void* pointer) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_talk(play, value, pointer, 19);
}
int32_t player_lib_request_75(PlayState* play, float x, float z, float ratio, int32_t value) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_demo_walk(play, x, z, ratio, value, 19);
}
int32_t player_lib_request_go_to_spot(PlayState* play, const Vec3f* pos) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_demo_go_to_spot(play, pos, 0x8000, 19);
}
int32_t player_lib_request_go_and_talk_here(PlayState* play) {
    PLAYER_OR_ZERO(play);
    // Takes a copy of the player's own position, so the target stays put even if the actor moves
    // during the call. The facing angle is passed as the same 16 bits read as unsigned.
    const Vec3f pos = p->actor.world.pos;
    return p->service_table.request_demo_go_and_talk(play, &pos, static_cast<uint16_t>(p->actor.shape_angle.y), 19);
}
int32_t player_lib_request_demo_wait(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_demo_wait(play, 19);
}
int32_t player_lib_request_stung(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_stung(play, 25);
}
int32_t player_lib_request_tree_wait(PlayState* play, float f, uint16_t v, uint8_t b) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_watch_bees(play, f, v, b, 0, 14);
}
int32_t player_lib_request_27(PlayState* play, uint16_t a, uint16_t b, int32_t value) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_npc_reaction_in_talk(play, a, b, value);
}
int32_t player_lib_request_push_snowball(PlayState* play, Actor* snowball) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_push_snowball(play, snowball, 0, 2);
}
int32_t player_lib_request_hit(PlayState* play, void* pointer) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_hit_start(play, pointer, 25);
}
int32_t player_lib_request_press_switch(PlayState* play, const Vec3f* pos, uint16_t angle) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_press_switch(play, pos, angle, 9);
}
int32_t player_lib_request_scene_move(PlayState* play, float x, float z, uint16_t angle) {
    PLAYER_OR_ZERO(play);
    // The caller gives only x and z; the height is the player's present one, so this move doesn't
    // ask for a change of level.
    const Vec3f pos = {x, p->actor.world.pos.y, z};
    return p->service_table.request_scene_move_a(play, &pos, angle, 19);
}
int32_t player_lib_request_scene_turn(PlayState* play, const Vec3f* pos, uint16_t angle) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_scene_turn_a(play, pos, angle, 19);
}
int32_t player_lib_request_fanfare(PlayState* play, int32_t value) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_fanfare_req(play, value, 34);
}
int32_t player_lib_request_demo_timer(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return p->service_table.request_demo_timer(play, 33);
}

// ---- Query wrappers --------------------------------------------------------------------------
int32_t player_lib_scene_allows_control(PlayState* play) {
    PLAYER_OR_ZERO(play);
    // This query and the two after it also require the existence flag and the player overlay to be
    // current before using the service table. The later query wrappers check only for a null
    // player.
    return exists() && player_lib_overlay_current(play) ? p->service_table.ask_scene_allows() : 0;
}
uint16_t player_lib_front_structure(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return exists() && player_lib_overlay_current(play) ? p->service_table.ask_item_ahead(p) : 0;
}
int32_t player_lib_in_free_action(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return exists() && player_lib_overlay_current(play) ? p->service_table.ask_free_action(p) : 0;
}
int32_t player_lib_holds_pointer(PlayState* play, const void* pointer) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_held_is(play, pointer);
}
int32_t player_lib_axe_target(PlayState* play, Vec3f* out) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_axe_point(p, out);
}
int32_t player_lib_shovel_target(PlayState* play, Vec3f* out) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_shovel_target(p, out);
}
int32_t player_lib_tool_point(PlayState* play, Vec3f* out) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_shovel_point(p, out);
}
int32_t player_lib_snowball_position(PlayState* play, Vec3f* out) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_carry_point(p, out);
}
int32_t player_lib_action_flag_b(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_action_flag(p);
}
int32_t player_lib_not_stung_early(PlayState* play) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_not_stung(p);
}
Actor* player_lib_net_target(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    return p != nullptr ? p->service_table.ask_net_target(p) : nullptr;
}
int32_t player_lib_set_net_target(PlayState* play, Actor* actor, int32_t kind) {
    PLAYER_OR_ZERO(play);
    return p->service_table.set_net_target(p, actor, kind);
}
int32_t player_lib_net_position(PlayState* play, Vec3f* out) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_net_head(p, out);
}
int32_t player_lib_axe_target_unit(PlayState* play, const Vec3f* pos) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_axe_at(p, pos);
}
int32_t player_lib_unit_worked(PlayState* play, const Vec3f* pos) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_hit_at(p, pos);
}
int32_t player_lib_call_last_service(PlayState* play, const void* pointer) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_hit_by(play, pointer);
}
int32_t player_lib_is_pushed_snowball(PlayState* play, Actor* snowball) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_pushing(play, snowball);
}
int32_t player_lib_is_walked_snowball(PlayState* play, Actor* snowball) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_carrier(play, snowball);
}
int32_t player_lib_set_snowball_motion(PlayState* play, const Vec3f* pos, int16_t angle, float speed) {
    PLAYER_OR_ZERO(play);
    return p->service_table.snowball_place(play, pos, angle, speed);
}
int32_t player_lib_queue_auto_walk(PlayState* play, int32_t value, const Vec3f* offset) {
    PLAYER_OR_ZERO(play);
    return p->service_table.queue_exit_walk(p, value, offset);
}
int32_t player_lib_block_exit_direction(PlayState* play, const Vec3f* pos, uint16_t stick_angle) {
    PLAYER_OR_ZERO(play);
    return p->service_table.ask_edge_push(play, pos, stick_angle);
}

// ---- Setters ---------------------------------------------------------------------------------
void player_lib_set_held_pointer(PlayState* play, void* pointer) {
    PlayerActor* p = m_player_of(play);
    // Setting needs the existence flag as well as an actor, whereas player_lib_clear_held_pointer
    // needs only the actor. The pointer can thus be dropped even while the flag is clear.
    if (exists() && p != nullptr) p->held_pointer = pointer;
}
PlayerActor* player_lib_clear_held_pointer(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    if (p != nullptr) p->held_pointer = nullptr;
    return p;
}
PlayerActor* player_lib_set_status_byte(PlayState* play, uint8_t value) {
    PlayerActor* p = m_player_of(play);
    if (p != nullptr) p->tool_forced = value;
    return p;
}
uint8_t player_lib_status_byte(PlayState* play) {
    const PlayerActor* p = m_player_of(play);
    return p != nullptr ? p->tool_forced : 0;
}
PlayerActor* player_lib_set_ride_angle(PlayState* play, int16_t angle) {
    PlayerActor* p = m_player_of(play);
    if (p != nullptr) p->ride_angle = angle;
    return p;
}
PlayerActor* player_lib_set_glow(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    if (p != nullptr) p->glow_request = 1;
    return p;
}
PlayerActor* player_lib_set_snowball_flag(PlayState* play, int32_t value) {
    PlayerActor* p = m_player_of(play);
    if (p != nullptr) p->snowball_flag = value;
    return p;
}
int32_t player_lib_set_carried_speed(PlayState* play, float value) {
    PlayerActor* p = m_player_of(play);
    // Anything but action 84 is refused, because these animation fields belong to whichever action
    // is running and would otherwise be disturbed.
    if (p == nullptr || p->action != 84) return 0;
    // The one value goes to both the main animation's speed and the part animation's morph, so the
    // two are kept equal by this call.
    p->anime_main.frame.speed = value;
    p->anime_part.morph = value;
    return 1;
}
int32_t player_lib_set_carried_end(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || p->action != 84) return 0;
    const int32_t one = 1;
    // Writes the end member at its place inside the raw work bytes. The action check above is what
    // guarantees that those bytes have the PlayerCarriedHold layout.
    std::memcpy(p->action_work + offsetof(PlayerCarriedHold, end), &one, sizeof one);
    return 1;
}

// ---- Deferred requests -----------------------------------------------------------------------
void player_lib_deferred_clear(void) { player_deferred_request = {}; }

namespace {
// Packs the arguments in order, rounding the offset up to the alignment of each type, much as a
// struct with the same members would be laid out. An int16_t pair after two int32_t values lands
// at bytes 8 and 10. Argument types and order are therefore part of the format: changing an
// int32_t to an int16_t moves what follows. The values together must fit in the record's array.
template <class... T>
void defer(int32_t action, const T&... values) {
    // Replaces a request that is still waiting, since there is room for just one. Clearing also
    // leaves zeros in any alignment gaps and in the unused tail.
    player_deferred_request = {};
    player_deferred_request.action = action;
    player_deferred_request.pending = 1;
    uint32_t at = 0;
    ((at = (at + alignof(T) - 1) & ~static_cast<uint32_t>(alignof(T) - 1),
      std::memcpy(player_deferred_request.values + at, &values, sizeof(T)), at += sizeof(T)),
     ...);
}
} // namespace

void player_lib_defer_stand(void) { defer(7); }
void player_lib_defer_bury(const Vec3f* pos, int32_t item, int32_t fanfare) { defer(64, *pos, item, fanfare); }
void player_lib_defer_give(int32_t a, int32_t b, int32_t c, int32_t d) { defer(70, a, b, c, d); }
void player_lib_defer_talk(PlayState* play, void* partner) {
    // The first value is written as an explicit int32_t so that it takes four bytes. With 8-byte
    // pointers the partner then lands at byte 8, after a gap of four.
    defer(74, int32_t{0}, partner);
    // The held pointer changes at once, before the deferred request runs. A null partner leaves
    // the existing held pointer alone.
    if (partner != nullptr) player_lib_set_held_pointer(play, partner);
}
void player_lib_defer_close_mailbox(void) { defer(91); }
void player_lib_defer_show_item_kind(int32_t fanfare, int32_t balloon_index) {
    // Action 83 is deferred in three layouts, told apart by the leading number: 2 is followed by
    // the fanfare and balloon index, 1 by the fanfare and two 16-bit values, and 0 by the fanfare,
    // a point and an item.
    defer(83, int32_t{2}, fanfare, balloon_index);
}
void player_lib_defer_show_item_pair(int32_t fanfare, int16_t item, int16_t value) {
    defer(83, int32_t{1}, fanfare, item, value);
}
void player_lib_defer_show_item_front(PlayState* play, int32_t fanfare, int32_t item) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr) return;
    const int16_t facing = p->actor.shape_angle.y;
    // The point lies 7 units ahead of the player and 13 above the actor's position. At facing 0
    // the sine is 0 and the cosine 1, so it is at z + 7 with x unchanged. It is computed now, so
    // turning or moving before the request runs doesn't shift it.
    const Vec3f point = {p->actor.world.pos.x + 7.0f * angle_sin_f32(facing), p->actor.world.pos.y + 13.0f,
                         p->actor.world.pos.z + 7.0f * angle_cos_f32(facing)};
    defer(83, int32_t{0}, fanfare, point, item);
}
void player_lib_defer_fanfare(void) { defer(118); }

// Looks up the handler by action number and passes it only the player and play state, so the
// packed values have to stay in the shared record while it runs. With nothing pending, the record
// is simply reset.
void player_lib_run_deferred(PlayerActor* player, PlayState* play) {
    PlayerDeferredRequest& d = player_deferred_request;
    if (!d.pending) {
        d = {};
        return;
    }
    // The range test must come before the table read. When the action has no handler, the function
    // returns without clearing, so the request stays pending and player_lib_has_deferred keeps
    // answering 1.
    if (d.action < 0 || d.action >= kPlayerActions || m_player_action_deferred_table[d.action] == nullptr) return;
    m_player_action_deferred_table[d.action](player, play);
    // Clears after the handler, not before, because the record holds its arguments. It also means
    // that a request deferred from inside the handler is erased here.
    d = {};
}

// ---- Request board ---------------------------------------------------------------------------
void player_lib_set_demo_position(float x, float z, float ratio) {
    // Going through int32_t drops the fraction toward zero and keeps negative values well defined:
    // -12.7 becomes -12 and is stored as 0xFFF4. player_lib_demo_position reads the word back as
    // signed, so coordinates must lie between -32768 and 32767.
    demo_board_set(0, 2, static_cast<uint16_t>(static_cast<int32_t>(x)));
    demo_board_set(0, 4, static_cast<uint16_t>(static_cast<int32_t>(z)));
    // The ratio is kept in hundredths: 0.75 is stored as 75 and divided by 100 on reading. Finer
    // steps are lost.
    demo_board_set(0, 7, static_cast<uint16_t>(static_cast<int32_t>(ratio * 100.0f)));
}
void player_lib_demo_position(float* x, float* z, float* ratio) {
    *x = static_cast<float>(static_cast<int16_t>(demo_board_get(0, 2)));
    *z = static_cast<float>(static_cast<int16_t>(demo_board_get(0, 4)));
    *ratio = static_cast<float>(static_cast<int16_t>(demo_board_get(0, 7))) / 100.0f;
}
void player_lib_set_board_8(uint16_t value) { demo_board_set(0, 8, value); }
void player_lib_set_board_9(uint16_t value) { demo_board_set(0, 9, value); }
uint16_t player_lib_board_8(void) { return demo_board_get(0, 8); }
uint16_t player_lib_board_9(void) { return demo_board_get(0, 9); }

// ---- Title-demo pad --------------------------------------------------------------------------
void player_lib_demo_pad_clear(void) {
    // Zeroes the whole record first; the item word is then set to 0x2000 because its idle value
    // here isn't zero.
    player_demo_pad = {};
    player_demo_pad.item = 0x2000;
}
void player_lib_demo_pad_set_real(int32_t a, int32_t b, float stick_x, float stick_y) {
    PlayerDemoPad& d = player_demo_pad;
    pad_stick_process(&d.stick, stick_x, stick_y);
    d.pressed_a = d.pressed_a == 0 && a ? 1 : 0;
    d.held_a = a ? 1 : 0;
    d.pressed_b = d.pressed_b == 0 && b ? 1 : 0;
    d.held_b = b ? 1 : 0;
}
void player_lib_demo_pad_item(uint16_t item) { player_demo_pad.item = item; }
const PlayerDemoPad* player_lib_demo_pad(void) { return &player_demo_pad; }

// ---- Border mode -----------------------------------------------------------------------------
void player_lib_set_border_hold(int32_t hold) {
    player_lib_border_mode_hold() = hold;
    // Recomputes the mode completely from the hold, the setting and event flag b. Releasing the
    // hold therefore turns the mode on only if the setting is enabled and the flag is clear at
    // that moment; a later change of either needs another call.
    player_lib_border_mode() = hold == 0 && pc_settings.borderless_acres != 0 && !event_player_flag_b() ? 1 : 0;
}

// ---- Pockets ---------------------------------------------------------------------------------
int32_t player_lib_pocket_find_free(void) {
    const uint8_t* record = common_data.rt.player_record;
    // Searches the pockets for item code 0, which marks an empty slot. Without a player record the
    // answer is -1.
    return record != nullptr ? player_pocket_find(record, 0) : -1;
}

// Looks for a held item that can be merged with the incoming code. On a match it rewrites *code to
// the combined item and returns the occupied slot, so the caller has to store the new code over
// the old one. Without a match, *code is unchanged and the answer is a free slot or -1.
int32_t player_lib_pocket_find_variant(uint16_t* code) {
    const uint8_t* record = common_data.rt.player_record;
    if (record == nullptr) return -1;
    const uint16_t c = *code;
    if ((c >> 12) == 2 && ((c >> 8) & 0xF) == 12) {
        // Splits a 0x2Cxx code into a group, from bits 3 to 6, and a step in the low three bits.
        // The step counts from zero, hence the + 1 below.
        const uint16_t base = static_cast<uint16_t>(0x2C00 | (c & 0x78));
        const int32_t add = (c & 7) + 1;
        // The upper bound keeps the sum within base + 5. For 0x2C0A the base is 0x2C08 and add is
        // 3, so the search runs from 0x2C08 to 0x2C0A. Finding 0x2C09 gives 0x2C0C, which is one
        // step plus two.
        const int32_t slot = player_pocket_find_range(record, base, static_cast<uint16_t>(base + 5 - add), 0);
        if (slot >= 0) {
            *code = static_cast<uint16_t>(player_pocket_item(record, slot) + add);
            return slot;
        }
    } else if (c >= 0x2000 && c <= 0x20FF) {
        // Views the 256 codes as four rows of 64, where i names the item and row its size, again
        // counted from zero.
        const int32_t row = (c - 0x2000) / 64, i = c & 63;
        // Tries the largest partner first, starting where the sum just reaches row 3. For 0x2045,
        // row is 1 and i is 5: it looks for 0x2045, which would give 0x20C5, then for 0x2005,
        // which would give 0x2085. A code already in row 3 starts at -1 and skips the loop.
        for (int32_t k = 2 - row; k >= 0; --k) {
            const int32_t slot = player_pocket_find_cond(record, static_cast<uint16_t>(0x2000 + 64 * k + i), 0);
            if (slot >= 0) {
                *code = static_cast<uint16_t>(0x2000 + 64 * (row + k + 1) + i);
                return slot;
            }
        }
    }
    return player_lib_pocket_find_free();
}

// Merges in the same way as player_lib_pocket_find_variant, but for the decimal codes 11560 to
// 11564. On a match the returned slot is occupied and *code holds the sum.
int32_t player_lib_pocket_find_bell_bag(uint16_t* code) {
    const uint8_t* record = common_data.rt.player_record;
    if (record == nullptr) return -1;
    if (*code >= 11560 && *code <= 11564) {
        // The limit 23124 - *code is 11560 + 11564 less the incoming code, so a larger incoming
        // code leaves a smaller range to look in. An incoming 11560 allows partners up to 11564;
        // an incoming 11564 allows only 11560.
        const int32_t slot = player_pocket_find_range(record, 11560, static_cast<uint16_t>(23124 - *code), 0);
        if (slot >= 0) {
            // Both are offsets from 11560 and count from zero, which is why the new code adds them
            // to 11561. An incoming 11561 and a held 11562 give d = 1 and e = 2, so the result is
            // 11564.
            const int32_t d = *code - 11560, e = player_pocket_item(record, slot) - 11560;
            *code = static_cast<uint16_t>(11561 + d + e);
            return slot;
        }
    }
    return player_lib_pocket_find_free();
}

// ---- Actor searches near a point ------------------------------------------------------------
namespace {
template <class Test>
Actor* find_near(PlayState* play, int32_t part, Test test) {
    if (play == nullptr) return nullptr;
    for (Actor* a = play->actors.lists[part].head; a != nullptr; a = a->next)
        if (test(a)) return a;
    return nullptr;
}
// Leaves the distance squared to avoid a root, and ignores height. Limits compared with it must be
// squared too.
float distance_sq_xz(const Actor* a, const Vec3f* point) {
    const float dx = a->world.pos.x - point->x, dz = a->world.pos.z - point->z;
    return dx * dx + dz * dz;
}
} // namespace

Actor* player_lib_find_structure_near(PlayState* play, const Vec3f* point, float limit_sq) {
    // Skips actors whose hide_a is set. Height plays no part, so a structure directly above or
    // below the point matches.
    return find_near(play, kPartStructures,
                     [&](Actor* a) { return a->hide_a == 0 && distance_sq_xz(a, point) < limit_sq; });
}
Actor* player_lib_find_actor_88_near(PlayState* play, const Vec3f* point, float limit_sq) {
    return find_near(play, kPartObjects, [&](Actor* a) {
        const float dy = a->world.pos.y - point->y;
        // Adds the height difference to the flat distance, so this limit describes a sphere,
        // unlike the column used for structures.
        return a->profile_id == 88 && distance_sq_xz(a, point) + dy * dy < limit_sq;
    });
}
Actor* player_lib_find_actor_9_near(PlayState* play, const Vec3f* point) {
    return find_near(play, kPartObjects, [&](Actor* a) {
        // The limit 1521 is 39 squared, so the actor must be less than 39 units away on the ground
        // and less than 20 in height. The fixed limits are why this search takes no limit
        // argument.
        return a->profile_id == 9 && std::fabs(a->world.pos.y - point->y) < 20.0f && distance_sq_xz(a, point) < 1521.0f;
    });
}

// ---- Tables ----------------------------------------------------------------------------------
namespace {
// These point at tables owned elsewhere, which must outlive their use. Null means that no table is
// set, and the lookups then return null.
const uint8_t* const* eye_tracks = nullptr;
const uint8_t* const* mouth_tracks = nullptr;
} // namespace

void player_lib_set_face_tracks(const uint8_t* const* eye, const uint8_t* const* mouth) {
    eye_tracks = eye;
    mouth_tracks = mouth;
}

namespace {

const uint8_t* g_player_lib_file_eye_tracks[kPlayerAnimations];
const uint8_t* g_player_lib_file_mouth_tracks[kPlayerAnimations];

// Runs after either table loads. If one or both contain data, both pointers are set together, with
// null for an empty table. If both are empty, only pointers that still refer to these file arrays
// are dropped; a table supplied through player_lib_set_face_tracks by someone else is kept.
void player_lib_file_face_tracks_loaded() {
    const bool eye = !game_data_empty(g_player_lib_file_eye_tracks),
               mouth = !game_data_empty(g_player_lib_file_mouth_tracks);
    if (eye || mouth)
        player_lib_set_face_tracks(eye ? g_player_lib_file_eye_tracks : nullptr,
                                   mouth ? g_player_lib_file_mouth_tracks : nullptr);
    else if (eye_tracks == g_player_lib_file_eye_tracks || mouth_tracks == g_player_lib_file_mouth_tracks)
        player_lib_set_face_tracks(eye_tracks == g_player_lib_file_eye_tracks ? nullptr : eye_tracks,
                                   mouth_tracks == g_player_lib_file_mouth_tracks ? nullptr : mouth_tracks);
}

} // namespace

void player_lib_data_tables(void) {
    // Both tables share one callback, which looks at the two arrays together, so it doesn't depend
    // on which of them is loaded first.
    data_table("player_lib_eye_tracks", "ref:u8", g_player_lib_file_eye_tracks, player_lib_file_face_tracks_loaded);
    data_table("player_lib_mouth_tracks", "ref:u8", g_player_lib_file_mouth_tracks, player_lib_file_face_tracks_loaded);
}
const uint8_t* player_lib_eye_track(int32_t animation) {
    // An index outside the animation count gives null, like a missing table. An entry in the table
    // may itself be null, so callers have to test the result in any case.
    return eye_tracks != nullptr && animation >= 0 && animation < kPlayerAnimations ? eye_tracks[animation] : nullptr;
}
const uint8_t* player_lib_mouth_track(int32_t animation) {
    return mouth_tracks != nullptr && animation >= 0 && animation < kPlayerAnimations ? mouth_tracks[animation]
                                                                                      : nullptr;
}
// Maps kinds 55 to 62 onto 0 to 7. Other kinds also give 0, so the result can't be used to tell
// whether the tool is a balloon.
int32_t player_lib_balloon_index(int32_t tool_kind) { return tool_kind >= 55 && tool_kind <= 62 ? tool_kind - 55 : 0; }

// Swaps the two bytes of each of 16 entries in place, so the buffer must hold at least 32 bytes. A
// second call restores the original order, which means it must be applied exactly once per load.
void player_lib_swap_palette(uint8_t* palette) {
    for (int i = 0; i < 16; ++i) {
        const uint8_t t = palette[2 * i];
        palette[2 * i] = palette[2 * i + 1];
        palette[2 * i + 1] = t;
    }
}

void player_set_pose(PlayState* play, const Vec3f*, const RotAngles* angle, uint32_t mask) {
    Actor* player = play != nullptr ? play->actors.lists[kPartPlayer].head : nullptr;
    if (player == nullptr || angle == nullptr) return;
    // Only the Y angle is applied, and only when the mask asks for it; the position argument is
    // ignored. The world and shape angles are set together so that the direction of movement and
    // the drawn facing agree.
    if (mask & kPlayerPoseAngleY) player->world.angle.y = player->shape_angle.y = angle->y;
}

namespace {
constexpr int32_t kPlayerShakeTreeAction = 89;
} // namespace

bool player_lib_tree_shake_under_way(PlayState* play, const Vec3f* point) {
    const PlayerActor* p = m_player_of(play);
    if (p == nullptr || point == nullptr || p->action != kPlayerShakeTreeAction) return false;
    // The work bytes have this layout only during the shake action, so the action check above has
    // to come first.
    const PlayerShakeWork w = player_action_work<PlayerShakeWork>(p);
    int32_t ux = -1, uz = -1;
    // Compares field units, not exact coordinates, so any point inside the shaken tree's unit
    // matches. If the point can't be converted to a unit, the answer is false.
    return field_pos_to_unit(&ux, &uz, point) && ux == w.ux && uz == w.uz;
}

bool player_lib_tree_shake_hit(PlayState* play, const Vec3f* point) {
    const PlayerActor* p = m_player_of(play);
    // The order matters: the first test is false for a null player, which keeps the frame from
    // being read through it. The hit is tied to the main animation passing frame 10.
    return player_lib_tree_shake_under_way(play, point) && m_player_anime_frame_passed(&p->anime_main.frame, 10.0f);
}

int32_t player_lib_talk_pending_word(void) {
    const PlayerActor* p = current();
    return p != nullptr ? p->signal_flag : 0;
}

namespace least {
int32_t player_lib_action_keeps_place(PlayState*) {
    LEAST_FORM_REACHED();
    return 0;
}
} // namespace least
LEAST_FORM_SLOT(16, player_lib_action_keeps_place);
