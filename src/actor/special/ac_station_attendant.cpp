/*
 * Drives the station attendant from a table of 22 rows, which give a per-frame step, a start
 * routine, a talk offer, a talk index and a following row. Steps change rows by watching shared
 * state: the arrival director's record, the train record, and the action numbers of the train car
 * and the player. Where a row offers a talk, talk_step moves on at its end to the row held in
 * talk.end_mode. station_attendant_set_row refills end_mode at each change, so an override has to
 * be written after it. Rows 10 to 21 carry a travelling player from the wait for a train to the
 * scene change.
 */
#include "actor/special/ac_station_attendant.h"

#include <cstdlib>

#include "actor/control/ac_arrival_director.h"
#include "actor/special/special_frame.h"
#include "actor/structure/ac_train.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_growth.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/m_train.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

namespace {

constexpr Vec3f kStationPoint = {2180.0f, 0.0f, 820.0f};
constexpr SceneExit kDeparture = {49, 4, 0, 0, 120, 0, 340, 0, 5, {}};

StationAttendant* attendant(Actor* actor) { return station_attendant_of(actor); }
PlayState* current_play() { return reinterpret_cast<PlayState*>(game_current_state); }

// Gives -1 without a player, which equals none of the action numbers tested here (75, 76 and 78).
// The "not 76" test in step_player_in_car does pass on -1, so that row moves on when there is no
// player.
int32_t player_action(PlayState* play) {
    const PlayerActor* p = player_lib_player(play);
    return p != nullptr ? p->action : -1;
}
// The 0 given without a player is below the 970 that step_platform_music asks for, so the music
// change waits.
float player_z(PlayState* play) {
    const Actor* p = player_lib_get_actor(play);
    return p != nullptr ? p->world.pos.z : 0.0f;
}
bool visitor() { return common_data.rt.player_no >= 4; }

// ---- Talks ----------------------------------------------------------------------------------

struct Talk {
    int32_t message, process, camera;
};
// Indexed by think.param[0], which the row table supplies: rows 2, 3 and 17 use entries 0, 1 and
// 2. A new entry also needs the bound in start_character_talk raised.
constexpr Talk kCharacterTalks[3] = {{2013, 15, 1}, {2406, 15, 1}, {2405, 2, 3}};
// Rows 4, 5, 8 and 9 use entries 0 to 3, in that order.
constexpr Talk kPlayerTalks[4] = {{2097, 15, 3}, {2029, 15, 3}, {2371, 0, 3}, {2396, 0, 3}};

// A negative process or an absent service table leaves talk_proc null. talk_step then calls
// nothing and just waits for the talk demo to finish.
void install_talk_process(StationAttendant* a, int32_t process) {
    station_service_table* station = service_table_pointers().station_service;
    a->talk.actor = npc_base(&a->npc);
    if (station != nullptr && process >= 0)
        station->set_talk_process(&a->talk, process);
    else
        a->talk.talk_proc = nullptr;
}

void start_character_talk(Actor* actor, PlayState*) {
    StationAttendant* a = attendant(actor);
    const int32_t n = a->think.param[0];
    if (n >= 3) return;
    install_talk_process(a, kCharacterTalks[n].process);
    demo_set_talk_message(kCharacterTalks[n].message);
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(kCharacterTalks[n].camera);
    demo_set_talk_end_mode(1);
    // Entry 2 is spoken with voice[0] at 0, and talk_step puts the saved value back when the talk
    // ends. A voice that is already 0 is not saved, so an earlier saved melody is not lost.
    if (n == 2) {
        if (a->npc.voice[0] != 0) a->saved_melody = a->npc.voice[0];
        a->npc.voice[0] = 0;
    }
}

void start_player_talk(Actor* actor, PlayState*) {
    StationAttendant* a = attendant(actor);
    const int32_t n = a->think.param[0];
    if (n >= 4) return;
    int32_t message = kPlayerTalks[n].message, process = kPlayerTalks[n].process;
    first_meeting_service_table* first = service_table_pointers().first_meeting;
    // The first meeting goes before the growth test: a player he has not yet met gets the table's
    // message and process 15 even in row 8 on a day without growth.
    if (first != nullptr && first->seen(kStationAttendantId) == 0) {
        message = first->message(kStationAttendantId, 1);
        process = 15;
    } else if (n == 2 && town_growth_done() == 0) {
        // The town has not grown today yet: no travel.
        message = 2373;
        process = -1;
    }
    install_talk_process(a, process);
    demo_set_talk_message(message);
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
}

// The types queued here, 7 and 8, must agree with the talk_offer values set in
// station_attendant_set_row. talk_ready tests for 7, and talk_step waits for both types to end.
void offer_player_talk(Actor* actor, PlayState*) { demo_queue_request(7, actor, &start_player_talk); }
void offer_character_talk(Actor* actor, PlayState*) { demo_queue_request(8, actor, &start_character_talk); }

// ---- Requests -------------------------------------------------------------------------------

// Stand facing the player, or turn to the player when he is turned away by more than 0x2FFF.
void face_player(Actor* actor) {
    npc_actor* npc = npc_of(actor);
    // A request still being carried out is left alone, so the steps can call this every frame
    // without restarting his turn.
    if (npc->action_state != kNpcNone) return;
    // The cast takes the shorter way round the circle: a target of 0x7000 and a heading of -0x7000
    // differ by 0xE000, which becomes -0x2000, so he does not turn.
    if (std::abs(static_cast<int16_t>(actor->angle_to_player - actor->shape_angle.y)) > 0x2FFF) {
        npc->flags |= 0x800;
        special_write_request(actor, 4, 4, 2, 1, 0, 0);
    } else {
        special_write_request(actor, 4, 0, 2, 1, 0, 0);
    }
}
// The target loses its fraction and must fit a signed 16-bit value: 2180.7 is sent as 2180. Flag
// 0x800 is set for a turn and cleared again by walk_to, so a walk that follows a turn does not
// inherit it.
void turn_to(Actor* actor, float x, float z) {
    npc_of(actor)->flags |= 0x800;
    special_write_request(actor, 4, 4, 3, 0, static_cast<int16_t>(x), static_cast<int16_t>(z));
}
void walk_to(Actor* actor, float x, float z) {
    npc_of(actor)->flags &= ~0x800u;
    special_write_request(actor, 4, 1, 3, 0, static_cast<int16_t>(x), static_cast<int16_t>(z));
}

Actor* find_car(PlayState* play) { return m_actor_find_name(&play->actors, kTrainCarName, kPartStructures); }
int32_t car_state(const Actor* car) { return reinterpret_cast<const StructureActor*>(car)->action; }
// The profile is checked before the cast because ride_request belongs to TrainActor. A car of
// another profile reads as 0, which step_wait_train accepts as ready.
int32_t car_ride_flag(const Actor* car) {
    return car->profile_id == kTrainCarProfile ? reinterpret_cast<const TrainActor*>(car)->ride_request[0] : 0;
}

void next_row(Actor* actor, PlayState* play) {
    station_attendant_set_row(actor, play, attendant(actor)->think.state + 1);
}
// Reads end_mode instead of adding one to the state, so the step that entered row 1 can choose
// between talk rows 2 and 3.
void go_next_state(Actor* actor, PlayState* play) {
    station_attendant_set_row(actor, play, attendant(actor)->talk.end_mode);
}

// ---- Row steps ------------------------------------------------------------------------------

void step_wait_train(Actor* actor, PlayState* play) {
    StationAttendant* a = attendant(actor);
    const DirectorRecord* r = service_table_pointers().director_12;
    if (r == nullptr || r->actor == nullptr) return;
    const auto* d = reinterpret_cast<const ArrivalDirector*>(r->actor);
    const bool car_ready = d->train_car != nullptr && car_ride_flag(d->train_car) == 0 && player_action(play) != 78;
    if (r->kind == 1) {
        if (event_player_flag_b() && car_ready) station_attendant_set_row(actor, play, 1);
    } else if (r->kind == 2) {
        // Sampled on every waiting frame, before the ready test, so the value kept is the song
        // playing as he leaves row 0. step_platform_music later compares it with 47 and 72.
        a->talk.second_song = static_cast<int16_t>(bgm_current_song());
        if (!car_ready) return;
        station_attendant_set_row(actor, play, 1);
        sound_set_scene_mode(1);
        // Has to follow the row change, which has just set end_mode to row 1's own value of 2.
        // Player number 4 therefore goes on to talk row 2, the other numbers to row 3.
        if (common_data.rt.player_no != 4) a->talk.end_mode = 3;
    }
}

void step_platform_music(Actor* actor, PlayState* play) {
    StationAttendant* a = attendant(actor);
    face_player(actor);
    const int16_t song = a->talk.second_song;
    if ((song != 47 && song != 72) || player_z(play) < 970.0f) return;
    bgm_stop_kind4(song, song == 47 ? 900 : 21130);
    bgm_start_kind2_timed(900, 300, 255);
    // Zero marks the change as done. Without it the stop and start would be repeated on each frame
    // the player spends at z 970 or beyond.
    a->talk.second_song = 0;
}

void step_after_greeting(Actor* actor, PlayState* play) {
    const int32_t p = common_data.rt.player_no;
    // Numbers 0 to 4 have a flag each: player 2 clears 0x20000018. Higher numbers are left out so
    // that no flag past that group is touched.
    if (p < 5) event_flag_clear(0x20000016u + static_cast<uint32_t>(p));
    station_attendant_set_row(actor, play, event_player_flag_b() == 1 ? 4 : visitor() ? 9 : 8);
    // Drops the 40 that start_walk_aside put into the flags for the walk of row 7.
    npc_of(actor)->flags = 0;
}

// The station's music starts in the frame the train gives its arrival signal.
void arrival_signal_music(StationAttendant* a) {
    // This may run every frame while the signal stays 1, since station_attendant_music ignores a
    // song that is already the current one.
    if (train_record.signal == 1) station_attendant_music(a, 63);
}

// A car counts while its action is 5 or less, and finding one leads straight to row 12. Otherwise
// train_car is cleared, so later rows cannot use a pointer from an earlier search.
void look_for_train(StationAttendant* a, PlayState* play, bool music) {
    Actor* car = find_car(play);
    if (car != nullptr && car_state(car) <= 5) {
        a->talk.train_car = car;
        train_record.request = 2;
        station_attendant_set_row(npc_base(&a->npc), play, 12);
        station_attendant_music(a, 63);
        return;
    }
    a->talk.train_car = nullptr;
    if (music) arrival_signal_music(a);
}

void step_countdown(Actor* actor, PlayState* play) {
    StationAttendant* a = attendant(actor);
    const int32_t steps = graph_frame_steps(&play->state, &a->step_clock);
    // The countdown is an unsigned byte, so the loop stops at 0: with 2 left and 3 steps due, a
    // plain subtraction would wrap to 255 and prolong the wait.
    for (int32_t i = 0; i < steps && a->countdown > 0; i++) a->countdown--;
    if (a->countdown > 0) return;
    look_for_train(a, play, false);
    // look_for_train may already have moved him to row 12. Without this test that choice would be
    // overwritten with row 11.
    if (a->think.state == 10) station_attendant_set_row(actor, play, 11);
}

void step_find_train(Actor* actor, PlayState* play) { look_for_train(attendant(actor), play, true); }

void step_train_arrived(Actor* actor, PlayState* play) {
    StationAttendant* a = attendant(actor);
    if (a->talk.train_car != nullptr && car_state(a->talk.train_car) == 5) station_attendant_set_row(actor, play, 14);
    arrival_signal_music(a);
}

void step_go_14(Actor* actor, PlayState* play) { station_attendant_set_row(actor, play, 14); }

void step_lead(Actor* actor, PlayState* play) {
    StationAttendant* a = attendant(actor);
    if (player_action(play) == 75) {
        station_attendant_set_row(actor, play, 16);
        return;
    }
    const Actor* car = a->talk.train_car;
    // Asked again each frame until the player's action reads 75. The goal, home x + 40 and the
    // car's z + 80, is the point beside which start_turn_to_door places the attendant.
    player_lib_request_75(play, actor->home.pos.x + 40.0f, car != nullptr ? car->world.pos.z + 80.0f : 0.0f, 2.0f, 0);
}

// He sends the player up the car's steps until the player is on them.
void step_player_boards(Actor* actor, PlayState* play) {
    face_player(actor);
    if (player_action(play) == 76) {
        station_attendant_set_row(actor, play, 19);
        return;
    }
    const Actor* car = attendant(actor)->talk.train_car;
    if (car == nullptr) return;
    const Vec3f steps = {actor->home.pos.x + 40.0f, car->world.pos.y + 20.0f, car->world.pos.z + 80.0f};
    player_lib_request_go_to_spot(play, &steps);
}

void step_player_in_car(Actor* actor, PlayState* play) {
    face_player(actor);
    if (player_action(play) != 76) station_attendant_set_row(actor, play, 20);
}

void step_train_leaves(Actor* actor, PlayState* play) {
    face_player(actor);
    // The offset cancels his own place beside the door. At home x + 80 the limit is 235.5 and at
    // home x it is 315.5, so a player carried off along +x passes it at home x + 315.5 either way.
    if (315.5f - (actor->world.pos.x - actor->home.pos.x) < actor->player_dist_xz)
        station_attendant_set_row(actor, play, 21);
}

// ---- Row starts -----------------------------------------------------------------------------

void start_face(Actor* actor, PlayState*) { face_player(actor); }
void start_mark_station(Actor* actor, PlayState*) {
    face_player(actor);
    m_collision_bg_set_attr_at(&kStationPoint, 32);
}
void start_turn_aside(Actor* actor, PlayState*) { turn_to(actor, actor->world.pos.x + 40.0f, actor->world.pos.z); }
void start_walk_aside(Actor* actor, PlayState*) {
    npc_of(actor)->flags = 40;
    walk_to(actor, actor->world.pos.x + 40.0f, actor->world.pos.z);
}
void start_countdown(Actor* actor, PlayState*) {
    StationAttendant* a = attendant(actor);
    a->countdown = 60;
    a->step_clock = 0.0f;
}
void start_hold(Actor*, PlayState*) { train_record.request = 2; }
void start_turn_to_door(Actor* actor, PlayState*) {
    StationAttendant* a = attendant(actor);
    // The player is sent to home x + 40, and he stands 40 to one side of it: a negative angle to
    // the player gives home x + 80, any other gives home x. The result stays in door_x and door_z
    // because row 15 walks to the spot this row turned towards.
    a->side_offset = actor->angle_to_player < 0 ? 40.0f : -40.0f;
    const Actor* car = a->talk.train_car;
    a->door_x = actor->home.pos.x + 40.0f + a->side_offset;
    a->door_z = car != nullptr ? car->world.pos.z + 80.0f : actor->world.pos.z;
    turn_to(actor, a->door_x, a->door_z);
}
void start_walk_to_door(Actor* actor, PlayState*) {
    StationAttendant* a = attendant(actor);
    walk_to(actor, a->door_x, a->door_z);
}
void start_boarded(Actor* actor, PlayState*) {
    StationAttendant* a = attendant(actor);
    if (a->talk.train_car != nullptr && a->talk.train_car->profile_id == kTrainCarProfile)
        reinterpret_cast<TrainActor*>(a->talk.train_car)->ride_request[1] = 1;
    // The held train goes once its hold is cleared (it returns to the wanted hold and departs).
    train_record.hold = 0;
    npc_of(actor)->flags |= 0x800;
    face_player(actor);
    actor->flags |= kActorMoveAlways;
}
void start_departure(Actor* actor, PlayState* play) {
    if (attendant(actor)->talk.travel == 1) {
        // The train scene fades in with wipe 3 (the exit's own wipe is 5).
        if (scene_request_change(play, &kDeparture, 1) == 1) {
            // Written after the request is accepted, so a refused one leaves the transition of
            // another scene change alone.
            common_data.rt.next_transition = 3;
            bgm_start_kind1(12938);
        }
    } else {
        bgm_start_kind1(12938);
        play->scene_word = 1285;
        player_lib_request_service_2(play);
    }
    sound_set_scene_mode(11);
}

using Row = think_state_wide_row;
constexpr NpcActorProc kNone = &special_no_talk;
constexpr NpcActorProc kP = &offer_player_talk;
constexpr NpcActorProc kC = &offer_character_talk;
// Columns are step, start, talk offer, talk index and following row. The last one feeds end_mode,
// which go_next_state and talk_step use, while next_row ignores it: row 14 lists 14 but goes on to
// 15. Row numbers are also written as literals throughout the steps, so inserting a row means
// renumbering those too.
const Row kRows[kAttendantRows] = {
    {&step_wait_train, &start_face, kNone, 0, 0},           // 0
    {&go_next_state, nullptr, kNone, 0, 2},                 // 1
    {nullptr, nullptr, kC, 0, 6},                           // 2
    {nullptr, nullptr, kC, 1, 6},                           // 3
    {&step_platform_music, &start_mark_station, kP, 0, 4},  // 4
    {&step_platform_music, &start_face, kP, 1, 5},          // 5
    {&next_row, &start_turn_aside, kNone, 0, 6},            // 6
    {&step_after_greeting, &start_walk_aside, kNone, 0, 7}, // 7
    {&step_platform_music, &start_face, kP, 2, 8},          // 8
    {&step_platform_music, &start_face, kP, 3, 9},          // 9
    {&step_countdown, &start_countdown, kNone, 0, 10},      // 10
    {&step_find_train, &start_hold, kNone, 0, 11},          // 11
    {&step_train_arrived, nullptr, kNone, 0, 12},           // 12
    {&step_go_14, &start_hold, kNone, 0, 14},               // 13
    {&next_row, &start_turn_to_door, kNone, 0, 14},         // 14
    {&step_lead, &start_walk_to_door, kNone, 0, 15},        // 15
    {&next_row, &start_face, kNone, 0, 16},                 // 16
    {nullptr, nullptr, kC, 2, 18},                          // 17
    {&step_player_boards, nullptr, kNone, 0, 18},           // 18
    {&step_player_in_car, nullptr, kNone, 0, 19},           // 19
    {&step_train_leaves, &start_boarded, kNone, 0, 20},     // 20
    {&start_face, &start_departure, kNone, 0, 21},          // 21
};
const special_think_table kTable = {nullptr, kRows, kAttendantRows, nullptr, nullptr, nullptr};

// ---- Hooks ----------------------------------------------------------------------------------

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    StationAttendant* a = attendant(actor);
    if (phase == 0) {
        actor->collision.weight = 255;
        a->npc.think_flags = 0;
        const int32_t row = station_attendant_first_row(play);
        if (row == 0) {
            // A quarter turn, given to both angles so that his drawn facing and his heading agree.
            actor->shape_angle.y = static_cast<int16_t>(actor->shape_angle.y - 0x4000);
            actor->world.angle.y = actor->shape_angle.y;
        } else if (row >= 8 && event_get_demo_play_no() <= 0) {
            // Outside the title demo he stands beside his booth.
            actor->world.pos.x += 40.0f;
        }
        station_attendant_set_row(actor, play, row);
        return;
    }
    // A row's step normally waits until his current action is over, which is how next_row in rows
    // 6 and 14 lets a turn finish first. Row 20 runs regardless, because its distance test must go
    // on while he is still turning after the player.
    if (a->npc.action_state == kNpcNone || a->think.state == 20) special_run_think_step(actor, play, &a->think);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_mode(actor, play, phase, kStationAttendantProfile, reinterpret_cast<void*>(&own_think));
}

int32_t talk_ready(Actor* actor, PlayState*) {
    StationAttendant* a = attendant(actor);
    npc_of(actor)->talk_request = &special_no_talk;
    demo_set_talker_ready();
    if (a->talk_offer == 7 && event_player_flag_a() != 1)
        a->talk.second_song = static_cast<int16_t>(bgm_current_song());
    return 1;
}

int32_t talk_step(Actor* actor) {
    StationAttendant* a = attendant(actor);
    PlayState* play = current_play();
    // The procedure receives the talk fields, end_mode among them, so it is able to choose the row
    // that follows.
    if (a->talk.talk_proc != nullptr) a->talk.talk_proc(&a->talk, play);
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    // Read once the talk is over and before station_attendant_set_row replaces it with the new
    // row's value.
    const int32_t next = a->talk.end_mode;
    if (next == 8 || next == 9) train_record.hold = 0;
    station_attendant_set_row(actor, play, next);
    if (a->saved_melody != 0) a->npc.voice[0] = a->saved_melody;
    return 1;
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw, 5, &special_no_talk, &talk_ready, &talk_step};

void attendant_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    StationAttendant* a = attendant(actor);
    a->think = {};
    a->talk = {};
    a->talk.actor = actor;
    a->saved_melody = 0;
    a->npc.chat_cooldown = -1.0f; // never paired with a villager for a chat
}

void attendant_dt(Actor* actor, PlayState* play) {
    StationAttendant* a = attendant(actor);
    if (a->talk.current_song != 0) bgm_stop_kind3(a->talk.current_song, 360);
    // second_song may hold whatever song was playing when it was sampled, so just the two songs he
    // handles himself are stopped.
    if (a->talk.second_song == 47 || a->talk.second_song == 72) bgm_stop_kind4(a->talk.second_song, 360);
    special_profile_dt(actor, play);
}

} // namespace

const ActorProfile station_attendant_profile = {kStationAttendantProfile,
                                                kPartVillagers,
                                                0,
                                                static_cast<int16_t>(kStationAttendantId),
                                                3,
                                                sizeof(StationAttendant),
                                                &attendant_ct,
                                                &attendant_dt,
                                                &special_profile_move,
                                                &special_draw_nothing,
                                                &special_store_position_save};

// Numbers outside 0 to 21 are ignored and the present row goes on. Row 8, for example, sets
// end_mode to 8 and talk_offer to 7, so a talk that leaves end_mode alone returns him to row 8.
void station_attendant_set_row(Actor* actor, PlayState* play, int32_t n) {
    StationAttendant* a = attendant(actor);
    if (n < 0 || n >= kAttendantRows) return;
    a->talk.end_mode = kRows[n].next_state;
    a->talk_offer = kRows[n].talk_offer == kP ? 7 : kRows[n].talk_offer == kC ? 8 : 0;
    special_set_think_state(actor, play, &a->think, &kTable, n);
}

int32_t station_attendant_first_row(PlayState* play) {
    if (event_player_flag_b() == 1 ||
        m_actor_find_profile(&play->actors, kTrainArrivalDirectorProfile, kPartControllers) != nullptr)
        return 0;
    if (event_player_flag_a() == 1) return 5;
    return visitor() ? 9 : 8;
}

void station_attendant_music(StationAttendant* a, int16_t song) {
    if (song == a->talk.current_song) return;
    bgm_start_kind3(song, 360);
    // Tests the song being replaced, so it has to come before current_song is updated.
    if (a->talk.current_song == 1) bgm_stop_kind2();
    a->talk.current_song = song;
}
