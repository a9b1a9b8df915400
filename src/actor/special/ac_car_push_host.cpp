/*
 * Runs a timed button-pressing game in which the player pushes a car, from the invitation to the
 * prize. Think states carry the sequence: wait, bring the player to the car, explain, play, show
 * the result and wait again. For a talk, car_push_host_invitation or car_push_host_own_talk
 * chooses the message and the first talk process, and talk_step enters the state in think.param[1]
 * once the talk has ended. Press count and result travel through the event's game slot, while
 * prizes and their winners go into a separate rewards record. host_move removes the host when the
 * car is gone.
 */
#include "actor/special/ac_car_push_host.h"

#include <algorithm>
#include <cstring>

#include "actor/special/car_push_record.h"
#include "actor/special/special_frame.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_goods.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr int16_t kCarProfile = 99;
constexpr uint16_t kCarItem = 0x5828;
constexpr uint32_t kPlayedFlag = 0xC0000000u; // event flag word 6, bit 0
constexpr int32_t kPushAction = 84, kTalkHoldAction = 65;
constexpr int32_t kRewardKind = 2, kFastList = 3, kLateList = 0;
constexpr uint32_t kPlayerForm = 0x14; // the byte after the identity

// The column is the message table that car_push_host_invitation chooses by the player's clothing.
// Index 25, for example, is 1836 in table 0 and 1853 in table 1, the same pair as index 11.
constexpr int16_t kMessages[27][2] = {
    {1825, 1844}, {1826, 1845}, {1827, 1846}, {1828, 1861}, {1829, 1847}, {1830, 1848}, {1831, 1849},
    {1832, 1862}, {1833, 1850}, {1834, 1851}, {1835, 1852}, {1836, 1853}, {1837, 1854}, {1838, 1855},
    {1839, 1856}, {1840, 1857}, {1841, 1858}, {1842, 1859}, {1843, 1860}, {1863, 1863}, {1864, 1864},
    {1865, 1865}, {1866, 1866}, {1867, 1867}, {1835, 1852}, {1836, 1853}, {1868, 1868},
};

// The host's own talks {message index, camera mode, talk process}.
struct OwnTalk {
    int32_t message;
    int32_t camera;
    int32_t process;
};
constexpr OwnTalk kOwnTalks[2] = {{10, 8, kHostTalkTurn}, {25, 3, kHostTalkReward}};

car_push_host* host(Actor* actor) { return car_push_host_of(actor); }
PlayState* current_play() { return reinterpret_cast<PlayState*>(game_current_state); }
message_window* window() { return mMsg_get_window(); }

void write_request(Actor* actor, uint8_t priority, uint8_t kind, uint8_t value, int16_t param0 = 0, int16_t x = 0,
                   int16_t z = 0) {
    special_write_request(actor, priority, kind, value, param0, x, z);
}

// The player library is called only when the value changes, so start_wait can ask for a release
// even if nothing was held.
void set_held(car_push_host* h, PlayState* play, uint8_t value) {
    if (value == h->held) return;
    if (value == 1)
        player_lib_set_held_pointer(play, &h->npc.head.actor);
    else
        player_lib_clear_held_pointer(play);
    h->held = value;
}

bool game_load(car_push_game* out) { return car_push_game_load(out); }
void game_store(const car_push_game& game) { car_push_game_store(game); }

void set_message(car_push_host* h, int32_t index) {
    if (message_window* w = window()) mMsg_set_next_message(w, car_push_host_message(h->message_table, index));
}

bool player_flag_clear(PlayState* play) { return (player_lib_status_byte(play) & 0x80) == 0; }

void turn_to_player(car_push_host* h) {
    Actor& a = h->npc.head.actor;
    // The floor of 1 keeps the turn moving when the frame factor is so small that the cast would
    // give 0; a factor of 0.5 gives 1024.
    const auto step = static_cast<int16_t>(std::max(1.0f, 2048.0f * math_frame_factor()));
    math_chase_angle(&a.shape_angle.y, a.angle_to_player, step);
    a.world.angle.y = a.shape_angle.y;
}

bool waits(void) {
    message_window* w = window();
    return w != nullptr && mMsg_is_waiting_at_continue(w);
}

// ---- Think states ---------------------------------------------------------------------------

void start_wait(Actor* actor, PlayState* play) {
    car_push_host* h = host(actor);
    // Undoes what the other states and the invitation changed: the zeroed voice value, the
    // cooldown and the held pointer.
    h->npc.voice[0] = h->saved_melody;
    h->npc.chat_cooldown = 0.0f;
    set_held(h, play, 0);
}

void step_face_south(Actor* actor, PlayState*) {
    const npc_actor& n = host(actor)->npc;
    // Requests are written only while the action state is kNpcNone. Kind 3 is followed by a
    // request of kind 0; kinds 7 and 8 by one for a point 40 units further along z.
    if (n.action_state != kNpcNone) return;
    if (n.action_kind == 3) {
        write_request(actor, 1, 0, 0);
    } else if (n.action_kind == 7 || n.action_kind == 8) {
        write_request(actor, 1, 3, 3, 0, static_cast<int16_t>(actor->world.pos.x),
                      static_cast<int16_t>(actor->world.pos.z + 40.0f));
    }
}

void start_prepare(Actor* actor, PlayState*) {
    host(actor)->npc.voice[0] = 0;
    write_request(actor, 4, 3, 2, 1);
}

void step_place_player(Actor* actor, PlayState* play) {
    car_push_host* h = host(actor);
    // The request below is repeated on each step until the player is seen in the push action; only
    // then does the explanation start.
    if (player_lib_action(play) == kPushAction) {
        car_push_host_set_state(actor, play, kHostExplain);
        return;
    }
    Actor* player = player_lib_get_actor(play);
    if (h->car == nullptr || player == nullptr) return;
    // The player's action keeps the position it is handed for its end.
    player_lib_request_carried(play, &h->car->world.pos, &player->world.pos,
                               static_cast<uint16_t>(player->shape_angle.y),
                               static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&actor->world.pos)));
}

void start_game(Actor* actor, PlayState*) {
    car_push_host* h = host(actor);
    h->npc.voice[0] = 0;
    h->timer = kCarPushTimer;
    h->power = 0.0f;
    h->step_accumulator = 0.0f;
    car_push_game game{};
    if (game_load(&game)) {
        game.press_count = 0;
        game_store(game);
    }
}

void step_game(Actor* actor, PlayState* play) {
    car_push_host* h = host(actor);
    // Built afresh on each step, so presses carry over only through the slot. Without a slot the
    // count cannot build up to 100 and the timer ends the game.
    car_push_game game{0, kCarPushTimeOut};
    const bool slot = game_load(&game);
    if (pad_is_pressed(0x8000)) {
        game.press_count++;
        // A step with a press adds 0.61 up to 2.25, any other loses 0.07 times the frame factor.
        // From 0, four presses in a row give 0.61, 1.22, 1.83 and 2.25; at factor 1, 33 steps
        // without a press bring that back to 0.
        h->power = std::min(h->power + 0.61f, 2.25f);
    } else {
        h->power = std::max(h->power - 0.07f * math_frame_factor(), 0.0f);
    }
    player_lib_set_carried_speed(play, h->power);
    h->timer = static_cast<int16_t>(h->timer - graph_frame_steps(&play->state, &h->step_accumulator));
    // Time is checked before the count, so a hundredth press on the step where the timer runs out
    // is still a time out.
    if (h->timer <= 0) {
        game.result = kCarPushTimeOut;
        if (slot) game_store(game);
        car_push_host_set_state(actor, play, kHostResult);
    } else if (game.press_count >= 100) {
        game.result = h->timer <= kCarPushLateFrames ? kCarPushLateWin : kCarPushFastWin;
        if (slot) game_store(game);
        car_push_host_set_state(actor, play, kHostResult);
    } else if (slot) {
        game_store(game);
    }
    const npc_actor& n = h->npc;
    if (n.action_state == kNpcNone && n.action_kind == 3) write_request(actor, 1, 0, 2, 1);
}

void start_result(Actor* actor, PlayState* play) {
    car_push_host* h = host(actor);
    start_prepare(actor, play);
    camera_set_request_priority(play, 0);
    demo_set_talk_camera(1);
    h->camera_changed = 0;
    player_lib_set_carried_end(play);
    // Set for every outcome and reset only by the constructor, so the same host offers no second
    // game.
    h->played = 1;
}

void offer_invitation(Actor* actor, PlayState*) { demo_queue_request(7, actor, &car_push_host_invitation); }
void offer_own_talk(Actor* actor, PlayState*) { demo_queue_request(8, actor, &car_push_host_own_talk); }

using Row = think_state_wide_row;
constexpr NpcActorProc kNone = &special_no_talk;
// Rows are picked by state number, so their order must match the kHost states. The last two
// numbers are read back as think.param[0], which selects the own talk, and think.param[1], the
// state entered after the talk. The two rows without a talk change state from their step.
const Row kRows[kHostStates] = {
    {&step_face_south, &start_wait, &offer_invitation, 0, kHostBring},
    {&step_place_player, &start_prepare, kNone, 0, kHostExplain},
    {nullptr, nullptr, &offer_own_talk, 0, kHostGame},
    {&step_game, &start_game, kNone, 0, kHostResult},
    {nullptr, &start_result, &offer_own_talk, 1, kHostWait},
};
const special_think_table kTable = {nullptr, kRows, kHostStates, nullptr, nullptr, nullptr};

// ---- Talk processes -------------------------------------------------------------------------

void talk_answer(Actor* actor, PlayState* play) {
    car_push_host* h = host(actor);
    // Needs both the signal in the cell and a window stopped at its continue code. The cell is
    // cleared at the end, so one signal is answered once.
    if (demo_board_get(4, 9) == 0 || !waits()) return;
    if (player_lib_pocket_find_free() < 0) {
        // A win puts the prize in the pockets, so without a free place the row's next state is
        // replaced and the talk leads back to waiting.
        h->think.param[1] = kHostWait;
        car_push_host_set_talk(actor, kHostTalkTurn);
    } else {
        int32_t index = 19;
        // A player in the talk hold whose 0x80 status bit is still clear gets index 26 and the
        // extra waiting process; anyone else gets index 19.
        if (player_lib_action(play) == kTalkHoldAction && player_flag_clear(play)) {
            index = 26;
            car_push_host_set_talk(actor, kHostTalkWaitAnswer);
        } else {
            demo_set_talk_end_item(0);
            car_push_host_set_talk(actor, kHostTalkTurn);
        }
        demo_set_talk_end_mode(1);
        set_message(h, index);
        demo_set_end_camera(8);
    }
    demo_board_set(4, 9, 0);
}

void talk_wait_answer(Actor* actor, PlayState* play) {
    if (!waits()) return;
    // The advance is locked on each pass and the hold requested again until the player's 0x80
    // status bit is set. Only then is the text released.
    mMsg_lock_advance(window());
    if (player_lib_action(play) != kTalkHoldAction) return;
    if (player_flag_clear(play)) {
        player_lib_request_talk_hold(play, demo_talk_partner(), demo_talk_turn_param(), 1);
    } else {
        mMsg_unlock_advance(window());
        demo_set_talk_end_item(0);
        car_push_host_set_talk(actor, kHostTalkTurn);
    }
}

void talk_reward(Actor* actor, PlayState*) {
    car_push_host* h = host(actor);
    turn_to_player(h);
    if (!waits()) return;
    car_push_game game{0, kCarPushTimeOut};
    game_load(&game);
    // The result indexes the two arrays below, so a number outside 0-2 must fall back to the time
    // out.
    const int32_t result = game.result >= 0 && game.result <= 2 ? game.result : kCarPushTimeOut;
    if (result == kCarPushTimeOut) {
        h->reward = 0;
        event_set_flags(kCarPushHostEvent, 64);
        demo_set_talk_end_item(1);
    } else {
        // The prizes already recorded, at most three, are passed to the pick. A fast win draws
        // from the fast list, a late one from the late list, and the item stays in h->reward for
        // talk_hand and talk_record.
        const car_push_rewards r = car_push_rewards_load();
        const int32_t given = std::clamp(r.count, 0, 3);
        uint16_t reward = 0;
        shop_pick_items(&reward, 1, r.reward, given, kRewardKind, result == kCarPushFastWin ? kFastList : kLateList, 0);
        h->reward = reward;
    }
    // Set on a time out too. A later host, whose own played mark is 0 again, then invites an
    // unrecorded player with index 8.
    event_flag_set(kPlayedFlag);
    h->npc.target_facing = actor->angle_to_player;
    static constexpr int32_t kResultMessages[3] = {12, 14, 16};
    static constexpr int32_t kResultTalks[3] = {kHostTalkHand, kHostTalkHand, kHostTalkTurn};
    set_message(h, kResultMessages[result]);
    car_push_host_set_talk(actor, kResultTalks[result]);
}

void talk_hand(Actor* actor, PlayState*) {
    car_push_host* h = host(actor);
    // Nothing happens until the cell holds 2. The process changes in the same pass as the pocket
    // is filled, which keeps the item from being added again on the next one.
    if (demo_board_get(4, 1) != 2) return;
    demo_board_set(5, 0, h->reward);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 1);
    if (uint8_t* me = player_current()) player_pocket_add(me, h->reward, 0);
    if (message_window* w = window()) mMsg_hide_keep_state(w);
    car_push_host_set_talk(actor, kHostTalkRecord);
}

void talk_record(Actor* actor, PlayState*) {
    car_push_host* h = host(actor);
    turn_to_player(h);
    message_window* w = window();
    const handover_service_table* hand = service_table_pointers().handover;
    const bool handing = hand != nullptr && hand->giver != nullptr;
    // Holds back until the window is suspended and the hand-over has no giver left, so the text
    // does not resume in the middle of it.
    if (car_push_host_recorded() >= 0 || w == nullptr || !mMsg_is_suspended(w) || handing) return;
    car_push_rewards r = car_push_rewards_load();
    // Three players are recorded; a later one is rewarded but not recorded.
    if (r.count >= 0 && r.count < 3) {
        if (const uint8_t* me = player_current()) std::memcpy(r.player[r.count], me, sizeof r.player[0]);
        r.reward[r.count] = h->reward;
        r.count++;
        car_push_rewards_store(r);
    }
    mMsg_resume_from_suspend(w);
    demo_set_talk_end_item(1);
    car_push_host_set_talk(actor, kHostTalkTurn);
}

void talk_turn(Actor* actor, PlayState*) { turn_to_player(host(actor)); }

constexpr SpecialProc kTalks[kHostTalks] = {&talk_answer, &talk_wait_answer, &talk_reward,
                                            &talk_hand,   &talk_record,      &talk_turn};

// ---- Hooks ----------------------------------------------------------------------------------

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    car_push_host* h = host(actor);
    if (phase == 0) {
        actor->collision.weight = 254;
        h->npc.hidden = h->npc.requested_hidden = 0;
        if (const Actor* car = m_actor_find_name(&play->actors, kCarItem, kPartStructures)) {
            actor->world.pos.x = car->world.pos.x + 40.0f;
            actor->world.pos.z = car->world.pos.z + 80.0f;
        }
        car_push_host_set_state(actor, play, kHostWait);
        return;
    }
    special_run_think_step(actor, play, &h->think);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_mode(actor, play, phase, kCarPushHostProfile, reinterpret_cast<void*>(&own_think));
    if (phase != 0) return;
    car_push_host* h = host(actor);
    h->game = car_push_game_bytes();
    // Existing game bytes are left as they are, so a newly made host keeps their count and result.
    // A new slot starts as a time out with no presses.
    if (h->game == nullptr && event_slot_b_open(kCarPushGameEvent, 0) != nullptr) {
        game_store({0, kCarPushTimeOut});
        h->game = car_push_game_bytes();
    }
}

int32_t talk_ready(Actor* actor, PlayState*) {
    // Takes the state's offer away while the talk runs, so the same request is not queued again.
    host(actor)->npc.talk_request = &special_no_talk;
    demo_set_talker_ready();
    return 1;
}

int32_t talk_step(Actor* actor) {
    car_push_host* h = host(actor);
    PlayState* play = current_play();
    special_run_talk_proc(actor, play, &h->think);
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    car_push_host_set_state(actor, play, h->think.param[1]);
    return 1;
}

// The standard step, then the car watch: gone with the car.
void host_move(Actor* actor, PlayState* play) {
    special_main_move(actor, play);
    car_push_host* h = host(actor);
    if (h->car == nullptr) h->car = m_actor_find_profile(&play->actors, kCarProfile, kPartStructures);
    // The pointer is kept once found, so a reused or emptied actor slot has to be recognised:
    // another profile, or neither a move nor a draw step left.
    if (h->car != nullptr &&
        (h->car->profile_id != kCarProfile || (h->car->move == nullptr && h->car->draw == nullptr)))
        m_actor_delete_request(actor);
}

const npc_ct_record kRecord = {&host_move, &special_main_draw, 5, &special_no_talk, &talk_ready, &talk_step};

void host_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    car_push_host* h = host(actor);
    h->think = {};
    h->think.talk_procs = kTalks;
    h->think.talk_proc_count = kHostTalks;
    h->saved_melody = h->npc.voice[0];
    h->reward = 0;
    h->message_table = 0;
    h->played = 0;
    h->timer = 0;
    h->camera_changed = 0;
    h->held = 0;
    h->power = 0.0f;
    h->game = nullptr;
    h->car = nullptr;
    h->step_accumulator = 0.0f;
}

void host_dt(Actor* actor, PlayState* play) {
    car_push_host* h = host(actor);
    // Covers a host removed between the explanation talk and the result state, which would
    // otherwise leave the talk's camera in place.
    if (h->camera_changed == 1) {
        demo_set_talk_camera(1);
        camera_set_request_priority(play, 0);
        h->camera_changed = 0;
    }
    special_profile_dt(actor, play);
    event_slot_c_store_position(kCarPushHostEvent, actor);
}

} // namespace

const ActorProfile car_push_host_profile = {kCarPushHostProfile,
                                            kPartVillagers,
                                            0x30,
                                            static_cast<int16_t>(kCarPushHostId),
                                            3,
                                            sizeof(car_push_host),
                                            &host_ct,
                                            &host_dt,
                                            &special_profile_move,
                                            &special_draw_nothing,
                                            &special_profile_save};

void install_car_push_host(void) { m_actor_register_profile(kCarPushHostProfile, &car_push_host_profile); }

int32_t car_push_host_message(int32_t table, int32_t index) {
    if (table < 0 || table > 1 || index < 0 || index >= 27) return 0;
    return kMessages[index][table];
}

void car_push_host_set_state(Actor* actor, PlayState* play, int32_t n) {
    special_set_think_state(actor, play, &host(actor)->think, &kTable, n);
}

void car_push_host_set_talk(Actor* actor, int32_t n) { special_set_talk_proc(&host(actor)->think, n); }

int32_t car_push_host_recorded(void) {
    // Gives the entry's index, which also finds the player's prize in the reward array; -1 means
    // no current player or no entry.
    const car_push_rewards r = car_push_rewards_load();
    const uint8_t* me = player_current();
    if (me == nullptr) return -1;
    for (int32_t i = 0; i < std::clamp(r.count, 0, 3); i++)
        if (player_id_equal_bool(r.player[i], me) != 0) return i;
    return -1;
}

void car_push_host_invitation(Actor* actor, PlayState* play) {
    car_push_host* h = host(actor);
    const uint8_t* me = player_current();
    uint16_t worn = 0;
    if (me != nullptr) std::memcpy(&worn, me + kPrClothing + 2, sizeof worn);
    // Clothing that the fast list sells switches the messages to table 1. The choice is stored, so
    // the later talks of the same game use it too.
    h->message_table = shop_sells_item(worn, kRewardKind, kFastList) ? 1 : 0;
    int32_t index;
    const int32_t recorded = car_push_host_recorded();
    // The played mark is tested before the record, so a player who has just won hears index 21, 22
    // or 23 here and the line about his prize only from a new host.
    if (h->played == 1) {
        h->think.param[1] = kHostWait;
        index = 21 + static_cast<int32_t>(3.0f * random_float01());
        car_push_host_set_talk(actor, kHostTalkTurn);
    } else if (recorded < 0) {
        // Without the played flag, form 1 draws from indexes 4-7 and any other player from 0-3.
        // For form 1 a random 0.6 gives 4 + 2 = 6, message 1831 or 1849.
        if (event_flag_test(kPlayedFlag) != 0)
            index = 8;
        else
            index = (me != nullptr && me[kPlayerForm] == 1 ? 4 : 0) + static_cast<int32_t>(4.0f * random_float01());
        h->npc.chat_cooldown = -1.0f;
        set_held(h, play, 1);
        car_push_host_set_talk(actor, kHostTalkAnswer);
    } else {
        h->think.param[1] = kHostWait;
        const uint16_t reward = car_push_rewards_load().reward[recorded];
        // The stored prize shows which win it came from: index 17 if the fast list sells it,
        // otherwise 18.
        index = shop_sells_item(reward, kRewardKind, kFastList) ? 17 : 18;
        car_push_host_set_talk(actor, kHostTalkTurn);
    }
    demo_set_talk_message(car_push_host_message(h->message_table, index));
}

void car_push_host_own_talk(Actor* actor, PlayState*) {
    car_push_host* h = host(actor);
    const int32_t k = h->think.param[0] == 1 ? 1 : 0;
    const OwnTalk& talk = kOwnTalks[k];
    demo_set_talk_end_item(0);
    demo_set_talk_message(car_push_host_message(h->message_table, talk.message));
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(talk.camera);
    if (k == 0) {
        demo_set_talk_end_mode(1);
        // Marks the explanation's camera as still to be undone, which start_result does, or
        // host_dt if the host goes first.
        h->camera_changed = 1;
    }
    car_push_host_set_talk(actor, talk.process);
}
