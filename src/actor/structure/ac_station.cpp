/*
 * Draws the station with its clock hands and drives the travel conversation as a state machine. A
 * talk process is one function run for the talking character; it waits for a message, an answer or
 * a save result, then picks its successor by number. The usual path goes from the travel question
 * through the choice of a town, the save check and the search for a train to saving and departure,
 * with side branches for failures and repair. The constructor publishes the service table through
 * which a character selects a process, and the destructor withdraws it.
 */
#include "actor/structure/ac_station.h"

#include "assets/data_tables.h"
#include "game/common_block.h"
#include "game/gfx_setup.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_land.h"
#include "game/m_light.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_sound.h"
#include "game/m_train.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "port/save/save_requests.h"
#include "port/save/travel.h"

#include <cstdio>

namespace {

// The kinds 0 to 14 give palettes 42 to 56.
constexpr int16_t kStationPaletteBase = 42;
constexpr int32_t kMessageBase = 2371;
constexpr int32_t kTownWordString = 1741;
constexpr int32_t kTrainCarProfile = 73;

StructureActor* station(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

// Drops the town flag, which the routine behind it does not take, to fit the port's signature.
int32_t stub_ok(int32_t) { return pc_card_stub_ok(); }

// The two picker entries stay null until the program installs them through station_port;
// wait_picker then treats a missing poll function as an ended choice.
StationPort g_port = {&CheckStation,
                      &SaveStation_NextLand,
                      &SaveStation_Passport,
                      &pc_card_b_count_towns,
                      &pc_card_b_listed_towns,
                      &pc_card_b_select_destination,
                      &stub_ok,
                      nullptr,
                      nullptr};

station_service_table g_service = {&station_set_talk_process};

void empty_talk(StationTalk*, PlayState*) {}

const StructureModels* models_of(const StructureActor* s) {
    // The kind divided by 5 is 0 to 2, so it stays inside the three-entry table.
    const StructureModels* m = station_models[station_kind() / 5];
    return m != nullptr ? m : structure_models_of(s);
}

bool waiting() { return mMsg_is_waiting_at_continue(mMsg_get_window()) != 0; }
int32_t answer() { return choice_selected_answer(choice_get_window()); }
void next_message(int32_t n) { mMsg_set_next_message(mMsg_get_window(), n); }
void lock() { mMsg_lock_advance(mMsg_get_window()); }
void unlock() { mMsg_unlock_advance(mMsg_get_window()); }
void go(StationTalk* t, int32_t n) { station_set_talk_process(t, n); }

// The board signal at (4, 9) of the demo request board, cleared when taken.
bool board_signal() {
    if (demo_board_get(4, 9) == 0) return false;
    demo_board_set(4, 9, 0);
    return true;
}

// Word 3 the other town's name, words 5 and 4 this one's (strings 1741 and 1742 by the flag).
void set_town_words(StationTalk* t, int32_t flag) {
    // The callers start the flag at -1, so a routine that leaves it unset also leaves the words
    // and the stored flag as they were.
    if (flag != 0 && flag != 1) return;
    uint8_t text[16];
    // Flag 0 puts string 1742 in word 3 and 1741 in words 5 and 4; flag 1 swaps them.
    string_get(text, 16, kTownWordString + (1 - flag));
    mMsg_set_insert_word(3, text, 16);
    string_get(text, 16, kTownWordString + flag);
    mMsg_set_insert_word(5, text, 16);
    mMsg_set_insert_word(4, text, 16);
    t->town_flag = flag;
}

void stop_current_song(StationTalk* t) {
    if (t->current_song != 0) bgm_stop_kind3(t->current_song, 360);
}

void ask_travel(StationTalk* t, PlayState*) {
    if (!waiting()) return;
    switch (answer()) {
    case 0:
        // The message is locked only when a picker has to be waited for; wait_picker unlocks it on
        // both of its ways out.
        if (station_choose_destination() == 1) {
            lock();
            go(t, 16);
        } else {
            go(t, 1);
        }
        break;
    case 1: go(t, 15); break;
    default: break;
    }
}

void wait_picker(StationTalk* t, PlayState*) {
    const StationPort& port = station_port();
    int index = -1;
    // 0 keeps polling and 1 delivers an index. Any other result, or an index the port refuses,
    // falls through to the end of the conversation.
    const int r = port.poll_picker != nullptr ? port.poll_picker(&index) : 2;
    if (r == 0) return;
    if (r == 1 && port.select_destination(index) != 0) {
        unlock();
        go(t, 1);
        return;
    }
    message_window* w = mMsg_get_window();
    mMsg_hold_at_continue(w);
    mMsg_request_advance(w);
    unlock();
    go(t, 15);
}

// Locks the message so the player cannot advance it while check polls; check unlocks it when a
// result arrives.
void confirm(StationTalk* t, PlayState*) {
    if (!waiting()) return;
    lock();
    go(t, 14);
}

void check(StationTalk* t, PlayState* play) {
    int32_t flag = -1;
    const int32_t r = station_port().check(&flag);
    t->check_result = r;
    // 25 means the work is still going on: the process stays the same and asks again on its next
    // run.
    if (r == 25) return;
    // The row is found first because the search also records the train car and the failure kind
    // that later processes read. Result 12, for example, gives row 11, message 2371 + 5 = 2376 and
    // process 15.
    const int32_t a = station_check_row(r, t, play);
    set_town_words(t, flag);
    unlock();
    next_message(kMessageBase + station_check_message[a]);
    go(t, station_check_process[a]);
}

void train_here(StationTalk* t, PlayState* play) {
    if (!waiting()) return;
    const int32_t r = station_find_train(t, play);
    next_message(r == 0 ? 2379 : 2383);
    go(t, r == 0 ? 4 : 5);
}

void ticket(StationTalk* t, PlayState*) {
    if (!waiting()) return;
    // check_result 1 is the next-land case, which has its own text; save_and_go uses the same
    // value to choose the save routine.
    next_message(t->check_result == 1 ? 2389 : 2383);
    go(t, 5);
    station_set_music(t, 71);
}

void wait_board_signal(StationTalk* t, PlayState* play) {
    if (!board_signal()) return;
    go(t, 6);
    lock();
    // Saves the actors' state before save_and_go, the next process, starts the save.
    m_actor_save_all(play);
}

// Cases 4 and 5 also store the failure kind, which repair_wait reads later to pick its texts.
int32_t save_failure_message(StationTalk* t, int32_t d) {
    switch (d) {
    case 2: return 2381;
    case 3: return 2409;
    case 4: t->failure_kind = 4; return 2390;
    case 5: t->failure_kind = 5; return 2382;
    case 6: return 2410;
    case 7: return 2407;
    case 9: return 2401;
    case 11: return 2408;
    case 12: return 2376;
    case 17: return 2380;
    case 19: return 2402;
    case 21: return 2411;
    case 22: return 2375;
    default: return 2374;
    }
}

void save_and_go(StationTalk* t, PlayState*) {
    int32_t flag = -1;
    const int32_t d = t->check_result == 1 ? station_port().save_next_land(&flag) : station_port().save_passport(&flag);
    if (d == 25) return;
    const bool car = t->train_car != nullptr;
    if (d == 0) {
        unlock();
        next_message(car ? 2384 : 2404);
        // With a train car found the trip ends in mode 13, without one in mode 10; departing reads
        // mode 10 to change the music.
        t->end_mode = car ? 13 : 10;
        t->travel = 1;
        go(t, 8);
        demo_set_talk_end_mode(1);
        return;
    }
    set_town_words(t, flag);
    go(t, 9);
    next_message(save_failure_message(t, d));
    // These two failures can be repaired, so process 10 replaces the 9 set just above.
    if (d == 4 || d == 5) go(t, 10);
    unlock();
    t->end_mode = mLd_player_is_visitor() ? 9 : 8;
    mMsg_request_advance(mMsg_get_window());
    bgm_start_kind2(360);
    stop_current_song(t);
    // Clearing the song lets station_set_music start 71 again; it ignores a request for the song
    // already recorded.
    t->current_song = 0;
    // Withdraws the request that station_find_train left when it found no car.
    if (!car) train_record.request = 0;
}

void ask_again(StationTalk* t, PlayState*) {
    if (!waiting()) return;
    switch (answer()) {
    case 0:
        t->end_mode = 8;
        go(t, 15);
        break;
    case 1:
        go(t, 3);
        station_set_music(t, 71);
        break;
    default: break;
    }
}

void departing(StationTalk* t, PlayState* play) {
    // Recording song 1 makes this change of music happen once, though the process keeps running.
    if (t->current_song != 1 && t->end_mode == 10 && mMsg_is_closing(mMsg_get_window())) {
        stop_current_song(t);
        bgm_start_kind2(540);
        t->current_song = 1;
    }
    if (demo_is_running(7, t->actor)) return;
    // The request for action 74 is repeated on each run until the player reports that action; only
    // then does the conversation end.
    if (player_lib_action(play) == 74)
        go(t, 15);
    else
        m_player_request_with_value(play, 74, 0, 1);
}

void failed(StationTalk* t, PlayState*) {
    if (demo_is_running(8, t->actor) || demo_is_running(7, t->actor)) return;
    // Changing second_song to 72 keeps the swap from repeating, as this process does not move on
    // to another.
    if (t->second_song == 47) {
        bgm_stop_kind3(47, 360);
        bgm_start_kind4(72, 360);
        t->second_song = 72;
    }
    bgm_stop_kind2();
}

void repair_ask(StationTalk* t, PlayState*) {
    // The order matters: board_signal clears what it reads, so it may be asked only once the
    // message waits. Otherwise an early signal would be lost.
    if (!waiting() || !board_signal()) return;
    const int32_t a = answer();
    if (a == 0) go(t, 11);
    if (a == 1) go(t, 15);
}

void repair_confirm(StationTalk* t, PlayState*) {
    if (!waiting() || !board_signal()) return;
    lock();
    go(t, 12);
}

void repair_wait(StationTalk* t, PlayState*) {
    // 0 means still working, 1 moves on towards a new check, and any other result ends the
    // conversation.
    const int32_t r = station_port().stub_ok(t->town_flag);
    if (r == 0) return;
    unlock();
    const bool kind4 = t->failure_kind == 4;
    if (r == 1) {
        next_message(kind4 ? 2394 : 2388);
        go(t, 13);
    } else {
        next_message(kind4 ? 2392 : 2386);
        go(t, 15);
    }
}

void after_board_signal(StationTalk* t, PlayState*) {
    if (!waiting() || !board_signal()) return;
    lock();
    // Going back to process 14 runs the whole check again after a repair.
    go(t, 14);
}

void closing(StationTalk*, PlayState*) {
    if (!mMsg_is_closing(mMsg_get_window())) return;
    sound_set_scene_mode(7);
    bgm_start_kind1(64);
}

} // namespace

const StructureModels* station_models[3];

void station_data_tables(void) { data_table("station_models", "ref:StructureModels", station_models); }

// The position is the process number used by go and station_check_process, so an entry inserted in
// the middle would shift the later ones.
const StationTalkProc station_talk_process_table[kStationTalkProcesses] = {
    &ask_travel, &confirm,    &closing,     &train_here, &ticket,         &wait_board_signal, &save_and_go,
    &ask_again,  &departing,  &failed,      &repair_ask, &repair_confirm, &repair_wait,       &after_board_signal,
    &check,      &empty_talk, &wait_picker,
};

// Both tables are indexed by the row from station_check_row. Rows 7 and 17, the two repairable
// failures, lead to process 10.
const int8_t station_check_process[19] = {4, 5, 4, 5, 7, 15, 15, 10, 15, 15, 15, 15, 15, 15, 15, 15, 15, 10, 15};
const int8_t station_check_message[19] = {8, 12, 8, 18, 27, 9, 10, 19, 3, 4, 31, 5, 36, 30, 37, 38, 39, 11, 40};

const ActorProfile station_profile = {
    kStationProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kStationItem),
    3,
    kBuildingInstanceBytes,
    &station_ct,
    &station_dt,
    &station_move_first,
    &station_draw,
    nullptr,
};

int32_t station_clock_hands(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void*,
                            RotAngles* rotation, Vec3f*) {
    const GameClock& clock = game_clock();
    // The cast back to 16 bits lets the angle wrap around a full turn instead of overflowing.
    if (joint == 2) rotation->z = static_cast<int16_t>(rotation->z - clock.hour_hand);
    if (joint == 4) rotation->z = static_cast<int16_t>(rotation->z - clock.minute_hand);
    return 1;
}

StationPort& station_port(void) { return g_port; }

int32_t station_set_talk_process(StationTalk* talk, int32_t n) {
    // An unknown number becomes 15, the empty process, so the table is not read out of range.
    if (n < 0 || n >= kStationTalkProcesses) n = 15;
    talk->talk_proc = station_talk_process_table[n];
    talk->process = n;
    return 1;
}

int32_t station_kind(void) {
    // The look a new town drew (0-14); bytes past the 15 kinds wrap instead of reading past the
    // model and palette tables.
    return common_data.save.start_byte % 15;
}

int32_t station_check_row(int32_t r, StationTalk* t, PlayState* play) {
    switch (r) {
    case 0: return station_find_train(t, play);
    // The search returns 0 or 1, so result 1 gives row 2 without a train and row 3 with one, as
    // result 0 gives rows 0 and 1.
    case 1: return 2 + station_find_train(t, play);
    case 2: return 6;
    case 3: return 15;
    case 4: t->failure_kind = 4; return 7;
    case 5: t->failure_kind = 5; return 17;
    case 6: return 16;
    case 7: return 12;
    case 9: return 13;
    case 11: return 14;
    case 12: return 11;
    case 17: return 5;
    case 19: return 10;
    case 20: return 4;
    case 21: return 18;
    case 23: return 8;
    default: return 9;
    }
}

int32_t station_choose_destination(void) {
    StationPort& port = station_port();
    if (port.count_towns() == 0) return 0;
    // With a single listed town there is nothing to choose, so it is selected here and the caller
    // goes straight to confirm.
    if (port.listed_towns() == 1) {
        port.select_destination(0);
        return 0;
    }
    if (port.open_picker == nullptr || port.open_picker() != 1)
        std::printf("[PC] Station: town picker unavailable; ending conversation\n");
    // Still 1 when the picker did not open: the caller then enters wait_picker, which handles the
    // ending.
    return 1;
}

int32_t station_find_train(StationTalk* t, PlayState* play) {
    Actor* car = m_actor_find_name(&play->actors, kTrainCarName, kPartStructures);
    const auto* s = reinterpret_cast<const StructureActor*>(car);
    // The name alone is not enough: the profile must match, and both the car's action and the
    // train's phase must be at most 5. The null test comes first, so s is not read without a car.
    if (car == nullptr || car->profile_id != kTrainCarProfile || s->action > 5 || train_record.phase > 5) {
        t->train_car = nullptr;
        train_record.request = 4;
        return 0;
    }
    t->train_car = car;
    train_record.request = 2;
    station_set_music(t, 71);
    return 1;
}

void station_set_music(StationTalk* t, int16_t song) {
    if (t->current_song == song) return;
    // Only songs 63 and 71 are stopped as kind 3 music. Song 1 stands for the kind 2 music that
    // departing starts, so it is stopped through its own call, after the new song has begun.
    if (t->current_song == 63 || t->current_song == 71) bgm_stop_kind3(t->current_song, 360);
    bgm_start_kind3(song, 360);
    if (t->current_song == 1) bgm_stop_kind2();
    t->current_song = song;
}

void station_ct(Actor* actor, PlayState*) {
    StructureActor* s = station(actor);
    s->season = game_clock().season;
    const int32_t kind = station_kind();
    // Kind 7, for example, gives model 1 and palette 49.
    s->work[0] = kind / 5;
    s->work[1] = kStationPaletteBase + kind;
    const StructureModels* models = models_of(s);
    const int32_t winter = s->season == 3 ? 1 : 0;
    keyframe_skeleton_ct(&s->anime, models != nullptr ? models->skeleton[winter] : nullptr, nullptr, s->joints,
                         s->morph);
    static const StructureAction kStill[] = {{0.0f, 1.0f, 0.0f, 0.0f, nullptr}};
    const KeyAnimation* still = models != nullptr ? models->animation[winter][0] : nullptr;
    if (still != nullptr)
        keyframe_set_animation_full(&s->anime, s->anime.skeleton, still, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0, nullptr);
    // This action has no procedure, which is why station_move checks for null before calling.
    s->action_proc = kStill[0].proc;
    s->action = 0;
    structure_set_culling(s, 1260.0f, 420.0f, s->actor.cull_extra);
    // station_dt shifts by +20 to undo this, so the two amounts must stay equal and opposite.
    structure_shift(s, -20.0f, 0.0f);
    s->anime_result = keyframe_play(&s->anime);
    // An already published table is left alone, and station_dt withdraws the table only if it is
    // this one.
    if (service_table_pointers().station_service == nullptr) service_table_pointers().station_service = &g_service;
}

void station_dt(Actor* actor, PlayState*) {
    StructureActor* s = station(actor);
    keyframe_skeleton_dt(&s->anime);
    structure_shift(s, 20.0f, 0.0f);
    if (service_table_pointers().station_service == &g_service) service_table_pointers().station_service = nullptr;
}

void station_move_first(Actor* actor, PlayState* play) {
    structure_first_move(station(actor), play, kStationMarker, &station_move);
}

void station_move(Actor* actor, PlayState* play) {
    StructureActor* s = station(actor);
    if (s->action_proc != nullptr) s->action_proc(s, play);
}

void station_draw(Actor* actor, PlayState* play) {
    StructureActor* s = station(actor);
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    // Without joint matrices nothing is drawn, shadows included.
    if (matrices == nullptr) return;
    // The scene's lights as they reach the point 1,000 above the station.
    if (LightsRecord* lights = light_emit_ambient(play->lights.ambient, play->state.graph)) {
        const Vec3f above{actor->world.pos.x, actor->world.pos.y + 1000.0f, actor->world.pos.z};
        light_collect(lights, play->lights.list, &above);
        light_emit(lights, play->state.graph);
    }
    gfx_setup_opaque(play->state.graph);
    structure_set_palette(play, static_cast<int16_t>(s->work[1]));
    keyframe_draw_skeleton(play, &s->anime, matrices, &station_clock_hands, nullptr, s);
    structure_draw_shadow(s, play, 0);
    structure_draw_shadow(s, play, 1);
}
