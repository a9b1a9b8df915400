// The villager's behaviour: the action table and its helpers, the think and talk processes and the
// conversations with the player (the procedures npc_neighbours installs for the framework).
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

// Action kinds.
enum : uint8_t {
    kNpcActStand = 0,
    kNpcActWalk = 1,
    kNpcActRun = 2,
    kNpcActTurn = 3,
    kNpcActTurnFast = 4,
    kNpcActWatchInsect = 5,
    kNpcActWatchFish = 6,
    kNpcActChat = 7,
    kNpcActTalk = 8,
    kNpcActGoIn = 9,
    kNpcActComeOut = 10,
    kNpcActUmbrellaOut = 11,
    kNpcActUmbrellaAway = 12,
    kNpcActReaction = 13,
    kNpcActTalkB = 14,
    kNpcActHit = 15,
    kNpcActWatchTool = 16,
    kNpcActGive = 17,
    kNpcActReceive = 18,
    kNpcActChangeClothes = 19,
    kNpcActSettle = 20,
    kNpcActAnimateItem = 21,
    kNpcActOwn = 22,
};
inline constexpr int32_t kNpcActionKinds = 23;
inline constexpr int32_t kNpcRoomActionKinds = 17;

using NpcActionProc = void (*)(npc_actor* npc, PlayState* play, int32_t mode);
using NpcOwnActionProc = void (*)(Actor* actor, PlayState* play, int32_t mode);

// The action table's dispatcher (mode 0 initialise, 1 take the argument, 2 run); kinds outside
// the table do nothing.
void npc_action(Actor* actor, PlayState* play, int32_t mode);
NpcActionProc npc_action_proc(uint8_t kind);

// The running controller's tables: the indoor controller's when it runs, else the outdoor one's.
bool npc_room_running(void);
int32_t npc_running_action_kinds(void);
// The running table's kind of a generic action (255 when its table has none) and back.
uint8_t npc_running_kind(uint8_t generic);
uint8_t npc_generic_kind(uint8_t running);
// The indoor controller's actions, think processes and talk processes.
NpcActionProc npc_room_action_proc(uint8_t kind);
int32_t npc_room_think(Actor* actor, PlayState* play, int32_t process, int32_t mode);
void npc_room_start_talk_process(Actor* actor, PlayState* play, uint8_t process);
void npc_room_talk_process_main(Actor* actor, PlayState* play);

// A think's request (no argument: a zero one). Asked for again after it ended, an action of the
// same kind starts anew: a commit of an unchanged kind does not initialise it, so the villager
// would otherwise stay put.
int32_t npc_request_action(npc_actor* npc, uint8_t priority, uint8_t kind, uint8_t sub_kind,
                           const npc_request_argument* argument = nullptr);

// The argument of a walk or turn to a point (target kind as given, x and z truncated).
inline npc_request_argument npc_point_argument(float x, float z, uint8_t target_kind = 0) {
    npc_request_argument a{};
    a.target_kind = target_kind;
    a.x = static_cast<int16_t>(x);
    a.z = static_cast<int16_t>(z);
    return a;
}

// Helpers the actions share.
// State s with the animation row rows[s].
void npc_action_row(npc_actor* npc, const uint8_t* rows, uint8_t state);
// The animation's loop ended (or its one pass) in this frame.
inline bool npc_loop_ended(const npc_actor* npc) { return npc->play_state != 0; }
// The rows of a status kind (idle, walk and run).
uint8_t npc_idle_row(const npc_actor* npc);
uint8_t npc_walk_row(const npc_actor* npc);
uint8_t npc_run_row(const npc_actor* npc);
// The actor is alive (its move or draw procedure set).
bool npc_actor_alive(const Actor* actor);
// The player nearer than 120 and within 0x3000 of the facing.
bool npc_player_in_view(const npc_actor* npc, PlayState* play);
// Ground distance squared to a point.
float npc_distance_sq(const npc_actor* npc, float x, float z);
// A status kind for hours (one more hour when the status is already that kind).
void npc_set_status(npc_actor* npc, uint8_t status, int32_t hours);
// The unit at a point is empty or holds an item of class 1-3.
bool npc_unit_walkable(float x, float z);

// The chat with another villager (action 7) and the pair's end.
void npc_action_chat(npc_actor* npc, PlayState* play, int32_t mode);
void npc_chat_end(npc_actor* npc);
// The chat topic drawn from a value in [0, 1) (255 none); only 0-3 when limited.
uint8_t npc_chat_topic(float value, bool limited);
// The clothing and umbrella changes of chats and hand-overs; true once done.
bool npc_clothing_change_step(npc_actor* npc, PlayState* play);
bool npc_umbrella_change_step(npc_actor* npc, PlayState* play);

// The house, the umbrella and the umbrella wish.
void npc_action_go_in(npc_actor* npc, PlayState* play, int32_t mode);
void npc_action_come_out(npc_actor* npc, PlayState* play, int32_t mode);
void npc_action_umbrella_out(npc_actor* npc, PlayState* play, int32_t mode);
void npc_action_umbrella_away(npc_actor* npc, PlayState* play, int32_t mode);
// The umbrella wish of a common check; true while it is unsettled (the check is taken over).
bool npc_umbrella_wish(npc_actor* npc, PlayState* play);

// The hand-overs (actions 17-19) and their start from a common check (true when it acted).
void npc_action_give(npc_actor* npc, PlayState* play, int32_t mode);
void npc_action_receive(npc_actor* npc, PlayState* play, int32_t mode);
bool npc_handover_start(npc_actor* npc, PlayState* play);

// The conversation with the player (actions 8 and 14).
void npc_action_talk(npc_actor* npc, PlayState* play, int32_t mode);

// Think processes, schedules and conversations (the npc_neighbours calls).
int32_t npc_think(Actor* actor, PlayState* play, int32_t process, int32_t mode);
int32_t npc_common_checks(npc_actor* npc, PlayState* play);
void npc_start_talk_process(Actor* actor, PlayState* play, uint8_t process);
void npc_talk_process_main(Actor* actor, PlayState* play);
int32_t npc_request_talk(Actor* actor, int32_t message);
void npc_player_talk_check(Actor* actor, PlayState* play);
int32_t npc_town_talk_end(Actor* actor);
int32_t npc_apply_demo_orders(Actor* actor);
// Starts a conversation with the player (partner the player, conversation state 1).
void npc_start_conversation(npc_actor* npc, PlayState* play);
// Ends the conversation (partner cleared, flags restored).
void npc_end_conversation(npc_actor* npc);
// The call-out of a common check: true when the villager was just hit.
bool npc_call_out(npc_actor* npc, PlayState* play);
// The free-roam step of think processes 1 and 2.
void npc_free_roam(npc_actor* npc, PlayState* play, int32_t process);
// The walking record's talk process (the walking slot's or the actor's own).
uint8_t npc_walking_talk(const npc_actor* npc);

// Tables of the think step.
struct NpcRoamThresholds {
    uint8_t stand, walk;
};
NpcRoamThresholds npc_roam_thresholds(const npc_actor* npc);
// The call-out message (before the random offset) and the threshold.
int32_t npc_callout_message(bool record_in_use, int32_t kind, bool hit);
bool npc_callout_due(const npc_actor* npc);
// The mood of a villager kind (status kind after a call-out).
uint8_t npc_kind_mood(int32_t kind);
// The villager kind 0-5 of the town record (255 without a record).
uint8_t npc_villager_kind(const npc_actor* npc);

// The request argument of a hand-over: {item, mode} with the third value of the order.
inline npc_request_argument npc_handover_argument(uint16_t item, uint16_t second, uint16_t mode) {
    npc_request_argument argument{};
    argument.target_kind = 1;
    argument.target_name_id = item;
    argument.x = static_cast<int16_t>(second);
    argument.value = mode;
    return argument;
}
inline uint16_t npc_handover_argument_item(const npc_request_argument& a) { return a.target_name_id; }
inline uint16_t npc_handover_argument_mode(const npc_request_argument& a) { return a.value; }
