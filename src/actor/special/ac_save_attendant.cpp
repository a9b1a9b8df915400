/*
 * Carries out a talk about saving and then the leaving that follows it. The constructor holds the
 * player and the camera, and the think step offers the talk. During the talk four processes follow
 * one another: the choice, the time commit, the save and, if the save failed, a further choice
 * that can lead back to the commit. The decision is kept in think_index, which the think step
 * turns into either the stop transition or a scene change to the front of the player's house.
 */
#include "actor/special/ac_save_attendant.h"

#include "actor/npc/npc_event_file.h"
#include "actor/special/ac_startup_host.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_house.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "port/save/save_requests.h"

namespace {

constexpr int32_t kBaseA[6] = {12493, 12513, 12533, 12553, 12573, 12593};
constexpr int32_t kBaseB[6] = {11017, 11023, 11029, 11035, 11041, 11047};
constexpr int32_t kBaseC[6] = {15124, 15134, 15144, 15154, 15164, 15174};
constexpr uint8_t kHouseFacing[4] = {1, 7, 1, 7};
constexpr int16_t kHouseX[4] = {2128, 2352, 2128, 2352};
constexpr int16_t kHouseZ[4] = {1488, 1488, 1768, 1768};
constexpr int32_t kCardWordString = 1741;
constexpr int16_t kStopTransition = 772;
constexpr int16_t kGoOnTransition = 9;
constexpr int32_t kGoOnMusic = 12738;

message_window* window() { return mMsg_get_window(); }
int32_t answer() { return window()->choice.chosen_answer; }

int32_t kind_of(save_attendant* a) {
    const int32_t k = npc_actor_kind(&a->npc);
    return k >= 0 && k <= 5 ? k : 0;
}

void next_line(save_attendant* a, int32_t n) { mMsg_set_next_message(window(), save_attendant_line_a(kind_of(a), n)); }

// At the mark: the board (4, 9) has been set (and, when asked, the window waits at a continue
// point); the board value is cleared when read.
bool at_mark(bool with_continue) {
    if (demo_board_get(4, 9) == 0) return false;
    // A mark found before the window waits stays on the board, so a later call can still take it;
    // clearing it first would lose it.
    if (with_continue && mMsg_is_waiting_at_continue(window()) == 0) return false;
    demo_board_set(4, 9, 0);
    return true;
}

// The card word: string 1741 + the card's answer (0 or 1; anything else counts as 0).
void card_word(int32_t value) {
    uint8_t text[16];
    string_get(text, 16, kCardWordString + (value == 0 || value == 1 ? value : 0));
    mMsg_set_insert_word(4, text, 16);
}

void save_all_once(save_attendant* a) {
    // Both choice processes call this, so the flag keeps a second choice after a failed save from
    // repeating the actor save.
    if (a->saved_all) return;
    m_actor_save_all(play_running);
    a->saved_all = 1;
}

void restore_kept(save_attendant* a) {
    // Process 1 clears the pair when stopping. If that save fails and the player then goes on, the
    // values copied by the constructor have to be put back.
    common_data.rt.save_kept[0] = a->kept[0];
    common_data.rt.save_kept[1] = a->kept[1];
}

void p0_choice(save_attendant* a, PlayState*) {
    if (!at_mark(true)) return;
    if (answer() == 0) {
        a->think_index = kAttendantStop;
    } else if (answer() == 1) {
        a->think_index = kAttendantGoOn;
        restore_kept(a);
    }
    save_attendant_set_process(a, 1);
    card_word(pc_card_stub_zero());
    save_all_once(a);
}

void p1_commit(save_attendant* a, PlayState*) {
    if (!at_mark(false)) return;
    // A retry after a failed save passes here again, and the flag keeps the time from being
    // committed twice.
    if (!a->time_committed) {
        play_time_commit();
        a->time_committed = 1;
    }
    if (a->think_index == kAttendantStop) common_data.rt.save_kept[0] = common_data.rt.save_kept[1] = 0;
    // Holds the window still until process 2 has the result and has set the next line; both of its
    // branches unlock it.
    mMsg_lock_advance(window());
    save_attendant_set_process(a, 2);
}

void p2_save(save_attendant* a, PlayState*) {
    const bool go_on = a->think_index == kAttendantGoOn;
    if (mCD_SaveHome_bg(go_on ? 1 : 0, &a->save_state) == 0) {
        save_attendant_set_process(a, kAttendantNoProcess);
        next_line(a, go_on ? 6 : 19);
        // Unlocked only after the next line is set, so the window cannot move on without it.
        mMsg_unlock_advance(window());
        return;
    }
    save_attendant_set_process(a, 3);
    next_line(a, 7);
    mMsg_unlock_advance(window());
    card_word(a->save_state);
}

void p3_after_failure(save_attendant* a, PlayState*) {
    if (!at_mark(true)) return;
    // Answers 0 and 1 go back to process 1 and save again; 2 and 3 settle on stopping or going on
    // without another attempt.
    switch (answer()) {
    case 0:
        a->think_index = kAttendantStop;
        save_attendant_set_process(a, 1);
        card_word(pc_card_stub_zero());
        break;
    case 1:
        a->think_index = kAttendantGoOn;
        restore_kept(a);
        save_attendant_set_process(a, 1);
        card_word(pc_card_stub_zero());
        break;
    case 2:
        a->think_index = kAttendantStop;
        save_attendant_set_process(a, kAttendantNoProcess);
        break;
    case 3:
        a->think_index = kAttendantGoOn;
        restore_kept(a);
        break;
    default: break;
    }
    save_all_once(a);
}

constexpr AttendantProc kProcesses[4] = {&p0_choice, &p1_commit, &p2_save, &p3_after_failure};

void write_request(Actor* actor) { special_write_request(actor, 4, 0, 0, 0, 0, 0); }

void offer_start(Actor* actor, PlayState*) {
    demo_set_talk_message(save_attendant_line_a(kind_of(save_attendant_of(actor)), 0));
    demo_set_talk_camera(1);
}
void offer(Actor* actor, PlayState*) { demo_queue_request(8, actor, &offer_start); }

int32_t talk_ready(Actor* actor, PlayState*) {
    save_attendant* a = save_attendant_of(actor);
    demo_set_talker_ready();
    save_attendant_set_process(a, 0);
    a->npc.talk_request = &special_no_talk;
    return 1;
}

void go_on_exit(PlayState* play) {
    // A house number outside 0-3 uses house 0. House 2 gives x 2128, z 1768, facing 1 and door
    // 0x5802.
    const int32_t h = house_of_player(common_data.rt.player_no);
    const int32_t i = h >= 0 && h <= 3 ? h : 0;
    SceneExit e{};
    e.scene = 7;
    e.direction = kHouseFacing[i];
    e.exit_kind = 1;
    e.argument = 1;
    e.x = kHouseX[i];
    e.y = 0;
    e.z = kHouseZ[i];
    e.door_name = static_cast<uint16_t>(0x5800 + i);
    e.transition = 3;
    scene_request_change(play, &e, 1);
}

void own_think(Actor* actor, PlayState* play, int32_t mode) {
    save_attendant* a = save_attendant_of(actor);
    if (mode == 0) {
        write_request(actor);
        return;
    }
    if (a->npc.action_state == 255) save_attendant_think(a, play);
}

void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    npc_service_table* t = service_table_pointers().npc;
    if (t == nullptr) return;
    if (mode == 0) {
        save_attendant_of(actor)->think_index = kAttendantOffer;
        npc_of(actor)->own_think = reinterpret_cast<void*>(&own_think);
        t->think(actor, play, 6, 0);
        return;
    }
    if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
}

const npc_ct_record kRecord = {&special_main_move,    &special_main_draw, 5,
                               &special_draw_nothing, &talk_ready,        &save_attendant_talk_step};

void attendant_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_talk))) return;
    save_attendant* a = save_attendant_of(actor);
    actor->collision.weight = 255;
    startup_hold_player(play);
    startup_fixed_camera(play);
    // The sound set-up from the two saved sound options the start-up hosts store.
    sound_set_output_mode(save_attendant_sound_value(common_data.save.options[kOptionSound]));
    sound_store_mode_b(save_attendant_sound_value(common_data.save.options[kOptionVoice]));
    // Shown at once: the framework takes the requested flag over each frame.
    a->npc.hidden = a->npc.requested_hidden = 0;
    a->npc.voice[0] = 0;
    a->npc.flags = 0x1000;
    // Copied before any process can clear them, so restore_kept has the values from before the
    // talk.
    a->kept[0] = common_data.rt.save_kept[0];
    a->kept[1] = common_data.rt.save_kept[1];
    a->talk_process = kAttendantNoProcess;
    a->talk_proc = nullptr;
}

} // namespace

int32_t save_attendant_line_a(int32_t kind, int32_t n) { return kBaseA[kind >= 0 && kind <= 5 ? kind : 0] + n; }
int32_t save_attendant_base_b(int32_t kind) { return kBaseB[kind >= 0 && kind <= 5 ? kind : 0]; }
int32_t save_attendant_base_c(int32_t kind) { return kBaseC[kind >= 0 && kind <= 5 ? kind : 0]; }

int32_t save_attendant_sound_value(uint8_t setting) {
    // Settings 0-2 pass through; 3 and anything above give 0.
    constexpr int32_t kValues[4] = {0, 1, 2, 0};
    return setting < 4 ? kValues[setting] : 0;
}

// Index and function change together, and a process may call this for its own successor: the talk
// step has already fetched the function, so the new one first runs on the next call. A number
// outside 0-3 leaves no process, and the talk step then only waits for the talk to end.
void save_attendant_set_process(save_attendant* a, int32_t n) {
    if (n < 0 || n > 3) {
        a->talk_process = kAttendantNoProcess;
        a->talk_proc = nullptr;
        return;
    }
    a->talk_process = n;
    a->talk_proc = kProcesses[n];
}

int32_t save_attendant_talk_step(Actor* actor) {
    save_attendant* a = save_attendant_of(actor);
    // The process runs before the end check, so it still gets its turn in the call that finds the
    // talk over.
    if (a->talk_proc != nullptr) a->talk_proc(a, play_running);
    if (demo_is_running(8, actor) != 0) return 0;
    write_request(actor);
    a->talk_ended = 1;
    return 1;
}

void save_attendant_think(save_attendant* a, PlayState* play) {
    switch (a->think_index) {
    case kAttendantOffer: a->npc.talk_request = &offer; break;
    case kAttendantStop:
        play->transition_value = kStopTransition;
        player_lib_request_service_2(play);
        m_actor_save_all(play);
        // Moving to the done index makes the service request and this actor save happen once, even
        // if the think step is called again.
        a->think_index = kAttendantDone;
        break;
    case kAttendantGoOn:
        go_on_exit(play);
        common_data.rt.arrived_home = 1;
        play->transition_value = kGoOnTransition;
        sound_music_request_1(kGoOnMusic);
        break;
    default: break;
    }
}

const ActorProfile save_attendant_profile = {kSaveAttendantProfile,
                                             kPartVillagers,
                                             0,
                                             static_cast<int16_t>(kSaveAttendantId),
                                             3,
                                             sizeof(save_attendant),
                                             &attendant_ct,
                                             &special_profile_dt,
                                             &special_profile_move,
                                             &special_draw_nothing,
                                             &special_profile_save};

void install_save_attendant(void) { m_actor_register_profile(kSaveAttendantProfile, &save_attendant_profile); }
