/*
 * Leads a player through a move-in as a table-driven state machine. The framework calls own_think,
 * which picks the first state and then runs the current row's step; steps and starts send walk or
 * turn requests, offer talks and change state through house_character_set_state. While a talk
 * runs, talk_step polls it and afterwards enters next_state, which a start or a talk process may
 * have replaced in the meantime. Progress is shared with the arrival director through its record:
 * arrived and house_reached are written here, while the picked house is read from it.
 */
#include "actor/special/ac_house_character.h"

#include <cstring>

#include "actor/control/ac_arrival_director.h"
#include "actor/special/special_frame.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_bgm.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/m_town_map_window.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

namespace {

HouseCharacter* character(Actor* actor) { return house_character_of(actor); }
PlayState* current_play() { return reinterpret_cast<PlayState*>(game_current_state); }

// The record is cast to ArrivalDirector only when its kind is 1, because the slot alone does not
// say which director it holds. Callers have to cope with null, and they do so by skipping the
// director's part of their work.
ArrivalDirector* move_in_director() {
    const DirectorRecord* r = service_table_pointers().director_12;
    return r != nullptr && r->kind == 1 && r->actor != nullptr ? reinterpret_cast<ArrivalDirector*>(r->actor) : nullptr;
}

// The spawn argument: the value the director hands make_npc after the record index (the head value
// the actor manager keeps), 1 or 2 when the character waits at a house.
int16_t spawn_argument(const Actor* actor) { return actor->spawn_word; }

// Both halves matter: an idle character whose last action was of another kind has not finished the
// one asked about. wait_walk_then_2 asks for kind 2 and wait_turn_then_next for kind 3.
bool action_ended(const HouseCharacter* c, uint8_t kind) {
    return c->npc.action_state == kNpcNone && c->npc.action_kind == kind;
}
// A request of the kind of an action that has ended would only hand the action its argument: the
// character's walks one after another restart theirs (the action is marked as none, so the
// framework starts the requested one afresh).
void request(Actor* actor, uint8_t kind, uint8_t value, float x, float z) {
    npc_actor* npc = &character(actor)->npc;
    // Taken before the request is written, and the kind is cleared only if the write reports 1. A
    // refused request therefore leaves the ended action visible to action_ended, so the waiting
    // step can try again.
    const bool restart = kind != 0 && npc->action_state == kNpcNone && npc->action_kind == kind;
    if (special_write_request(actor, 4, kind, value, 0, static_cast<int16_t>(x), static_cast<int16_t>(z)) == 1 &&
        restart)
        npc->action_kind = kNpcNone;
}

// ---- Talks ----------------------------------------------------------------------------------

struct Talk {
    int32_t message, turn, camera;
    bool melody;
};
// Indexed by the talk number in the state row, not ordered by message. State 8 carries talk 4, for
// example, which gives message 2020 with turn parameter 0 and camera 1.
constexpr Talk kTalks[8] = {{2014, 1, 1, true},  {2015, 1, 3, false}, {2017, 1, 3, false}, {2018, 1, 1, false},
                            {2020, 0, 1, false}, {2019, 0, 1, false}, {2021, 1, 3, true},  {2022, 1, 3, true}};

void item_talk(HouseCharacter* c, PlayState* play);

// Called back by the demo system once the queued talk is taken, so the message, turn and camera
// are set for the talk that really starts. Only talk 7 gets a process; for the others talk_step
// just waits for the demo to end.
void start_character_talk(Actor* actor, PlayState*) {
    HouseCharacter* c = character(actor);
    const int32_t n = c->think.param[0];
    if (n >= 8) return;
    const Talk& t = kTalks[n];
    demo_set_talk_message(t.message);
    demo_set_talk_turn_param(t.turn);
    demo_set_talk_camera(t.camera);
    c->talk_flag = 0;
    c->talk_proc = n == 7 ? &item_talk : nullptr;
    // voice[0] is overwritten at the start of a talk, with 0 for those without the melody. The
    // value to put back must therefore come from the copy the constructor took.
    c->npc.voice[0] = t.melody ? c->saved_melody : int16_t{0};
    if (n == 0) bgm_start_kind2(0);
}

// Used by state 6, where the player may speak to the waiting character. That row's next state is 6
// as well, so the wait for a pick resumes after the talk.
void start_player_talk(Actor* actor, PlayState*) {
    HouseCharacter* c = character(actor);
    demo_set_talk_message(2080);
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
    c->talk_flag = 0;
    c->talk_proc = nullptr;
    c->npc.voice[0] = 0;
}

// Request kind 8 is the character speaking first and kind 7 the player speaking to it. talk_step
// tests the same two numbers to find out when the talk is over.
void offer_character_talk(Actor* actor, PlayState*) { demo_queue_request(8, actor, &start_character_talk); }
void offer_player_talk(Actor* actor, PlayState*) { demo_queue_request(7, actor, &start_player_talk); }

// The item talk: the pocket window for the item, the hand-over, then the landmark's place.
void item_talk(HouseCharacter* c, PlayState* play) {
    message_window* w = mMsg_get_window();
    if (play == nullptr || w == nullptr) return;
    switch (c->talk_flag) {
    case 0:
        // Board value (4, 9) serves as a one-shot signal. It is cleared as soon as it is seen, so
        // that coming back to step 0 after a refused item waits for a new signal.
        if (demo_board_get(4, 9) == 0) return;
        demo_board_set(4, 9, 0);
        mMsg_hide_keep_state(w);
        c->talk_flag = 1;
        break;
    case 1: {
        // The menu may open only after the message window has really been suspended, which can
        // take more than one call.
        if (!mMsg_is_suspended(w)) return;
        const int32_t slot = player_pocket_find_cond(player_current(), 0x2100, 2);
        submenu_request_window(&play->submenu, 1, 4, slot);
        mMsg_lock_advance(w);
        c->talk_flag = 2;
        break;
    }
    case 2:
        // The character stands still while the menu is open: it is closed once the request is
        // taken and the menu has finished.
        if (play->submenu.requested_kind != 0 || play->submenu.process_state != 0 || play->submenu.menu_open) return;
        if (play->submenu.handover_count > 0 && play->submenu.handover_list[0].item != 0) {
            c->talk_flag = 3;
            return;
        }
        // Closed without the item: asked again.
        mMsg_resume_from_suspend(w);
        // The order is resume, swap in message 2027, advance, then release the lock taken in step
        // 1. Going back to step 0 lets the player open the pocket window again as often as needed.
        mMsg_change_message_now(w, 2027);
        mMsg_request_advance(w);
        mMsg_unlock_advance(w);
        c->talk_flag = 0;
        break;
    case 3: {
        const handover_service_table* h = service_table_pointers().handover;
        // A missing table keeps the talk waiting here, whereas in step 4 a missing table or a null
        // giver counts as finished.
        if (h == nullptr || h->state != 2) return;
        demo_board_set(4, 1, 3);
        c->talk_flag = 4;
        break;
    }
    case 4: {
        const handover_service_table* h = service_table_pointers().handover;
        if (h != nullptr && h->giver != nullptr) return;
        // The landmark's block as the town map names it.
        const town_block_name block = town_map_block_name(c->landmark_column, c->landmark_row);
        // Both insert words have to be in place before the window is resumed and advanced, since
        // the message that follows shows them.
        mMsg_set_insert_word(1, &block.letter, 1);
        mMsg_set_insert_word(2, &block.digit, 1);
        // Replaces the 6 that row 13 gave as next state. When the demo ends, talk_step enters
        // state 14 and the character turns away instead of waiting for a house to be picked.
        c->next_state = 14;
        mMsg_resume_from_suspend(w);
        mMsg_request_advance(w);
        c->talk_flag = 5;
        c->talk_proc = nullptr;
        break;
    }
    default: break;
    }
}

// ---- State starts and steps -------------------------------------------------------------------

void face_point(Actor* actor, PlayState*) {
    const Vec3f at{2320.0f, 0.0f, 980.0f};
    actor->shape_angle.y = actor->world.angle.y = vec3_angle_y_to(&actor->world.pos, &at);
}
void lead_to_player(Actor* actor, PlayState* play) {
    // Stays set over the following states; walk_out clears it when the character leaves that way.
    play->touch_restricted = 1;
    player_lib_request_74(play, 0, nullptr);
    const Actor* player = player_lib_get_actor(play);
    // The walk ends 70 units past the player in z. A player at (2320, 980) gives a target of
    // (2320, 1050), which is also the fallback when there is no player actor.
    if (player != nullptr)
        request(actor, 2, 3, player->world.pos.x, player->world.pos.z + 70.0f);
    else
        request(actor, 2, 3, 2320.0f, 1050.0f);
}
// The state is named here because row 1 lists itself as its next state.
void wait_walk_then_2(Actor* actor, PlayState* play) {
    if (action_ended(character(actor), 2)) house_character_set_state(actor, play, 2);
}
void stand(Actor* actor, PlayState*) { request(actor, 0, 0, 0.0f, 0.0f); }
void turn_to_houses(Actor* actor, PlayState* play) {
    player_lib_request_74(play, 0, nullptr);
    request(actor, 3, 3, 2240.0f, 1300.0f);
}
// Shared by two rows, so it follows next_state: row 3 leads to 4, while in state 14 turn_away has
// already put 15 there.
void wait_turn_then_next(Actor* actor, PlayState* play) {
    HouseCharacter* c = character(actor);
    if (action_ended(c, 3)) house_character_set_state(actor, play, c->next_state);
}
void arrived(Actor* actor, PlayState*) {
    if (ArrivalDirector* d = move_in_director()) d->arrived = 1;
    request(actor, 2, 3, 2240.0f, 1300.0f);
}
// The walk has two legs. The state's start asks for z 1300; when that ends, walk_on is set and the
// second leg to z 1500 requested, and the end of that one enters state 5. request clears the ended
// kind, so the second leg is not taken as finished on the very next step.
void walk_on(Actor* actor, PlayState* play) {
    HouseCharacter* c = character(actor);
    if (!action_ended(c, 2)) return;
    if (c->walk_on == 0) {
        c->walk_on = 1;
        request(actor, 2, 3, 2240.0f, 1500.0f);
    } else {
        house_character_set_state(actor, play, 5);
    }
}
// A signal from the player comes before the pick: it plays the talk of state 7, which returns
// here. A picked state of 1 leads to state 8, and 2 to state 9, whose start inserts the owner's
// name; both go on to state 10.
void wait_pick(Actor* actor, PlayState* play) {
    const PlayerActor* player = player_lib_player(play);
    if (player != nullptr && player->signal_flag != 0) {
        house_character_set_state(actor, play, 7);
        return;
    }
    const ArrivalDirector* d = move_in_director();
    if (d == nullptr) return;
    if (d->picked_house_state == 1) house_character_set_state(actor, play, 8);
    if (d->picked_house_state == 2) house_character_set_state(actor, play, 9);
}
void owner_name(Actor*, PlayState*) {
    const ArrivalDirector* d = move_in_director();
    if (d == nullptr) return;
    // The mask keeps the house number within 0-3. An owner outside 0-3 has no record, so insert
    // word 0 is then left as it was.
    const int32_t owner = house_owner_player(d->house_number & 3);
    if (owner < 0 || owner > 3) return;
    mMsg_set_insert_word(0, player_record(owner), 8);
}
// Keeps trying until the director is there, then reports to it and rests in state 16, which has no
// step, no talk and itself as next state.
void house_reached(Actor* actor, PlayState* play) {
    if (ArrivalDirector* d = move_in_director()) {
        d->house_reached = 1;
        house_character_set_state(actor, play, 16);
    }
}
// Goes by the opposite of its name: it holds while the player is in the free state and moves on
// once that ends. Argument 1 leads to state 13 with the item talk, otherwise to state 12 with talk
// 6.
void wait_free_player(Actor* actor, PlayState* play) {
    if (player_lib_in_free_state(play)) return;
    house_character_set_state(actor, play, spawn_argument(actor) == 1 ? 13 : 12);
}
void turn_away(Actor* actor, PlayState*) {
    HouseCharacter* c = character(actor);
    request(actor, 3, 3, 2240.0f, actor->world.pos.z < 1540.0f ? 1900.0f : 1300.0f);
    if (ArrivalDirector* d = move_in_director()) d->arrived = 1;
    c->next_state = 15;
}
// Runs again after each finished leg until the character is past either end of the road. From z
// 1500 it walks to 1300, then 1220, and is deleted there; from z 1700 the legs are 1900 and 1980.
void walk_out(Actor* actor, PlayState* play) {
    HouseCharacter* c = character(actor);
    if (c->npc.action_state != kNpcNone) return;
    const float z = actor->world.pos.z;
    if (z <= 1220.0f || z >= 1980.0f) {
        // The director's pointer is dropped before the deletion is requested, so it does not keep
        // pointing at an actor that is going away.
        if (ArrivalDirector* d = move_in_director()) d->house_character = nullptr;
        m_actor_delete_request(actor);
        play->touch_restricted = 0;
        return;
    }
    if (z < 1540.0f)
        request(actor, 2, 3, 2240.0f, z <= 1300.0f ? 1220.0f : 1300.0f);
    else
        request(actor, 2, 3, 2240.0f, z >= 1900.0f ? 1980.0f : 1900.0f);
}

using Row = think_state_wide_row;
constexpr NpcActorProc kNone = &special_no_talk;
constexpr NpcActorProc kC = &offer_character_talk;
constexpr NpcActorProc kP = &offer_player_talk;
// Columns are step, start, talk offer, talk number and next state. The move-in runs 0 to 6 in
// order, then 8 or 9, 10 and 16. Spawn argument 1 runs 11, 13, 14, 15, and argument 2 runs 11, 12,
// 6. A row without a step is left through its talk, apart from 16, which is final.
const Row kRows[kHouseCharacterStates] = {
    {nullptr, &face_point, kC, 0, 1},                     // 0
    {&wait_walk_then_2, &lead_to_player, kNone, 0, 1},    // 1
    {nullptr, &stand, kC, 1, 3},                          // 2
    {&wait_turn_then_next, &turn_to_houses, kNone, 0, 4}, // 3
    {&walk_on, &arrived, kNone, 0, 4},                    // 4
    {nullptr, nullptr, kC, 2, 6},                         // 5
    {&wait_pick, &stand, kP, 0, 6},                       // 6
    {nullptr, nullptr, kC, 3, 6},                         // 7
    {nullptr, nullptr, kC, 4, 10},                        // 8
    {nullptr, &owner_name, kC, 5, 10},                    // 9
    {&house_reached, nullptr, kNone, 0, 10},              // 10
    {&wait_free_player, nullptr, kNone, 0, 11},           // 11
    {nullptr, nullptr, kC, 6, 6},                         // 12
    {nullptr, nullptr, kC, 7, 6},                         // 13
    {&wait_turn_then_next, &turn_away, kNone, 0, 14},     // 14
    {&walk_out, nullptr, kNone, 0, 15},                   // 15
    {nullptr, nullptr, kNone, 0, 16},                     // 16
};
const special_think_table kTable = {nullptr, kRows, kHouseCharacterStates, nullptr, nullptr, nullptr};

// ---- Hooks ----------------------------------------------------------------------------------

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    // Phase 0 makes the character visible and picks the entry state; later phases run the current
    // row. Arguments other than 1 and 2 start the full move-in at state 0.
    HouseCharacter* c = character(actor);
    if (phase == 0) {
        c->npc.hidden = 0;
        const int16_t argument = spawn_argument(actor);
        house_character_set_state(actor, play, argument == 1 || argument == 2 ? 11 : 0);
        return;
    }
    special_run_think_step(actor, play, &c->think);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_mode(actor, play, phase, kHouseCharacterProfile, reinterpret_cast<void*>(&own_think));
}

// Returns 0 while the talk goes on and 1 once it is over. The talk process runs before the demo
// test, so a next_state it sets in its last call is still the one entered below.
int32_t talk_step(Actor* actor) {
    HouseCharacter* c = character(actor);
    PlayState* play = current_play();
    if (c->talk_proc != nullptr) c->talk_proc(c, play);
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    house_character_set_state(actor, play, c->next_state);
    return 1;
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw,        5,
                               &special_no_talk,   &special_talk_ready_quiet, &talk_step};

void house_character_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    HouseCharacter* c = character(actor);
    c->think = {};
    c->talk_proc = nullptr;
    // Must be read before the first talk starts, as starting a talk overwrites voice[0].
    c->saved_melody = c->npc.voice[0];
    // It leads the player out of the block it was made in.
    c->npc.ground_check_mode = 2;
    // Cleared before the search so that both hold a defined block even if the search fills in
    // nothing. The item talk later turns them into the letter and digit of the town map.
    c->landmark_column = c->landmark_row = 0;
    field_find_block_of_kind(&c->landmark_column, &c->landmark_row, 2);
    c->npc.anime[0].morph = 0.0f;
    actor->collision.weight = 255;
    // Turns the character to the player at creation. State 0 replaces this with its fixed point,
    // while state 11 has no start and keeps it.
    if (const Actor* player = player_lib_get_actor(play))
        actor->shape_angle.y = actor->world.angle.y = vec3_angle_y_to(&actor->world.pos, &player->world.pos);
}

void house_character_dt(Actor* actor, PlayState* play) {
    // The state is read before special_profile_dt takes the actor down. The music is stopped here
    // only for a move-in that got as far as its final state.
    if (character(actor)->think.state == 16) bgm_stop_kind3(48, 360);
    special_profile_dt(actor, play);
}

} // namespace

// The name id is stored in a signed field: 0xD014 becomes -12268 with the same bits.
const ActorProfile house_character_profile = {kHouseCharacterProfile,
                                              kPartVillagers,
                                              0x20000010,
                                              static_cast<int16_t>(kHouseCharacterId),
                                              3,
                                              sizeof(HouseCharacter),
                                              &house_character_ct,
                                              &house_character_dt,
                                              &special_profile_move,
                                              &special_draw_nothing,
                                              &special_profile_save};

// A number outside the table is ignored and the current state stays. next_state is filled in
// before the state is started, because starts such as turn_away overwrite it and would otherwise
// lose their value.
void house_character_set_state(Actor* actor, PlayState* play, int32_t n) {
    HouseCharacter* c = character(actor);
    if (n < 0 || n >= kHouseCharacterStates) return;
    c->next_state = kRows[n].next_state;
    special_set_think_state(actor, play, &c->think, &kTable, n);
}

// The other talks also reset talk_flag to 0, so a result of 0 does not by itself prove that the
// item talk is running.
int32_t house_character_item_step(const HouseCharacter* c) { return c->talk_flag < 5 ? c->talk_flag : -1; }
