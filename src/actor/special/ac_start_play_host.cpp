/*
 * Greets the player, asks what to do next and carries out the answer after the talk.
 * start_play_think waits out a delay and offers the talk, and greeting_start and talk_ready pick
 * the message and first process from the start condition. start_play_talk_step then runs the
 * current process each frame; processes hand over to one another and leave the chosen action in
 * think_index. When the text ends it clears busy and starts the fade and music countdowns, and
 * start_play_think performs the action once the fade is done. Demo board entry (4, 9) carries
 * signals to several of the processes.
 */
#include "actor/special/ac_start_play_host.h"

#include "actor/special/ac_save_attendant.h"
#include "actor/special/ac_startup_host.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "console/os/system_calls.h"
#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "port/save/save_requests.h"

namespace {

constexpr int32_t kGreetings[9] = {2508, 2530, 2513, 2531, 2532, 2533, 2522, 2520, 2534};
constexpr int32_t kOtherGreeting = 2516;
constexpr int16_t kStopTransition = 772;

message_window* window() { return mMsg_get_window(); }
int32_t answer() { return window()->choice.chosen_answer; }
bool at_continue() { return mMsg_is_waiting_at_continue(window()) != 0; }

void set(start_play_host* h, int32_t n) { start_play_set_process(h, n); }

// The process is cleared first so that answer 1 can override it with 6, which leads through 7 to
// the save.
void p0(start_play_host* h, PlayState*) {
    if (!at_continue()) return;
    set(h, kStartNoProcess);
    if (answer() == 0) h->think_index = kStartGoOn;
    if (answer() == 1) set(h, 6);
}

void p1(start_play_host* h, PlayState*) {
    if (!at_continue()) return;
    set(h, kStartNoProcess);
    // Indexed by the answer. An answer outside 0-3 leaves think_index as it was.
    constexpr int32_t kThink[4] = {kStartGoOn, kStartOutside, kStartStop, kStartRestart};
    if (answer() >= 0 && answer() < 4) h->think_index = kThink[answer()];
}

// Answer 0 enters the clock steps 3, 4 and 5, and answer 1 stops. With another answer the process
// stays and polls again.
void p2(start_play_host* h, PlayState*) {
    if (!at_continue()) return;
    if (answer() == 0) set(h, 3);
    if (answer() == 1) {
        h->think_index = kStartStop;
        set(h, kStartNoProcess);
    }
}

// Processes 3 to 5 swap the message window for the clock menu and back. The window is hidden here,
// p4 opens the menu once the window is suspended, and p5 advances the text once the menu is closed
// and the window is showing again. Each wait is its own process because it is tested once a frame.
void p3(start_play_host* h, PlayState*) {
    if (demo_board_get(4, 9) != 1 || !at_continue()) return;
    demo_board_set(4, 9, 0);
    set(h, 4);
    mMsg_hide_keep_state(window());
}

void p4(start_play_host* h, PlayState* play) {
    if (mMsg_is_suspended(window()) == 0) return;
    set(h, 5);
    submenu_request_window(&play->submenu, kSubmenuClock, 1, 0);
    mMsg_resume_from_suspend(window());
}

void p5(start_play_host* h, PlayState* play) {
    if (play->submenu.menu_open || mMsg_is_not_hidden(window()) == 0) return;
    mMsg_request_advance(window());
    h->think_index = kStartOutside;
    set(h, kStartNoProcess);
}

void p6(start_play_host* h, PlayState*) {
    if (!at_continue() || demo_board_get(4, 9) == 0) return;
    // The lock holds the text here until p7 has set the next message, which depends on how the
    // save went.
    mMsg_lock_advance(window());
    set(h, 7);
}

// The town is saved here; the saved line is said only when the save layer has saved it.
void p7(start_play_host* h, PlayState*) {
    int32_t out = 0;
    if (mCD_SaveHome_bg(0, &out) == 0) {
        mMsg_set_next_message(window(), 2526);
        h->think_index = kStartGoOn;
    } else {
        mMsg_set_next_message(window(), 2535);
        h->think_index = kStartStop;
    }
    mMsg_unlock_advance(window());
    set(h, kStartNoProcess);
}

// Answer 3 sets going on just for the time being: process 9 writes think_index again from the card
// result, which can turn it into stop.
void p8(start_play_host* h, PlayState*) {
    if (!at_continue()) return;
    set(h, kStartNoProcess);
    constexpr int32_t kThink[4] = {kStartGoOn, kStartOutside, kStartStop, kStartGoOn};
    if (answer() >= 0 && answer() < 4) h->think_index = kThink[answer()];
    if (answer() == 3) set(h, 9);
}

// Board entry (4, 9) serves as the step counter. At 1 the text is locked and the entry becomes 2;
// from the next call on the query is polled until it gives 1 or -1. Any other result returns with
// the lock and the 2 still in place. A null query counts as success.
void p9(start_play_host* h, PlayState*) {
    const uint16_t b = demo_board_get(4, 9);
    if (b == 1) {
        demo_board_set(4, 9, 2);
        mMsg_lock_advance(window());
        return;
    }
    if (b != 2) return;
    const int32_t r = start_play_card_query != nullptr ? start_play_card_query() : 1;
    if (r == -1) {
        mMsg_set_next_message(window(), 2535);
        h->think_index = kStartStop;
    } else if (r == 1) {
        mMsg_set_next_message(window(), 2537);
        h->think_index = kStartGoOn;
    } else {
        return; // not answered yet
    }
    mMsg_unlock_advance(window());
    set(h, kStartNoProcess);
    demo_board_set(4, 9, 0);
}

constexpr StartPlayProc kProcesses[10] = {&p0, &p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8, &p9};

void write_request(Actor* actor) { special_write_request(actor, 4, 8, 0, 0, 0, 0); }

void greeting_start(Actor*, PlayState*) {
    demo_set_talk_message(start_play_greeting(common_data.rt.start_condition));
    demo_set_talk_camera(1);
}
void offer(Actor* actor, PlayState*) { demo_queue_request(8, actor, &greeting_start); }

void fixed_exit(PlayState* play) {
    SceneExit e{};
    e.scene = 19;
    e.direction = 4;
    e.x = 100;
    e.y = 0;
    e.z = 120;
    e.transition = 3;
    scene_request_change(play, &e, 1);
}

void own_think(Actor* actor, PlayState* play, int32_t mode) {
    if (mode == 0) {
        write_request(actor);
        return;
    }
    start_play_think(start_play_host_of(actor), play, math_frame_factor());
}

// Mode 0 prepares the state. The negative music_countdown means that no music request is pending,
// and the greeting delay of 90 lasts 90 think calls at a frame factor of 1. The other modes pass
// on to the service's think, with step 2 run when step 1 returns 0.
void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    npc_service_table* t = service_table_pointers().npc;
    if (t == nullptr) return;
    start_play_host* h = start_play_host_of(actor);
    if (mode == 0) {
        h->npc.has_fixed_play_speed = 1;
        h->fade_countdown = 0.0f;
        h->think_index = kStartGreet;
        h->npc.own_think = reinterpret_cast<void*>(&own_think);
        h->npc.override_20 = kStartDanceAnimation;
        h->npc.override_21 = kStartDanceAnimation;
        h->music_countdown = -1.0f;
        h->greeting_delay = 90.0f;
        t->think(actor, play, 6, 0);
        return;
    }
    if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
}

int32_t talk_ready(Actor* actor, PlayState*) {
    start_play_host* h = start_play_host_of(actor);
    demo_set_talker_ready();
    uint8_t text[16];
    string_get(text, 16, 1741 + common_data.rt.card_state);
    mMsg_set_insert_word(4, text, 16);
    start_play_set_process(h, start_play_first_process(common_data.rt.start_condition));
    // Replaces the offer that start_play_think installed, so the talk is not offered again.
    h->npc.talk_request = &special_no_talk;
    // start_play_talk_step recognises the end of the talk by this kept-open state.
    mMsg_keep_open_at_end(window());
    return 1;
}

int32_t talk_end(Actor* actor) { return start_play_talk_step(start_play_host_of(actor), math_frame_factor()); }

void host_move(Actor* actor, PlayState* play) {
    start_play_host* h = start_play_host_of(actor);
    start_play_dance(h);
    if (npc_service_table* t = service_table_pointers().npc) t->main_move(actor, play);
    PlayerActor* p = m_player_of(play);
    // Asked again each frame until the player's action is 74.
    if (p == nullptr || p->action != 74) player_lib_request_74(play, 0, nullptr);
}

const npc_ct_record kRecord = {&host_move, &special_main_draw, 5, &special_draw_nothing, &talk_ready, &talk_end};

void host_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_talk))) return;
    start_play_host* h = start_play_host_of(actor);
    actor->collision.weight = 255;
    startup_hold_player(play);
    startup_fixed_camera(play);
    // The sound set-up from the two saved sound options the start-up hosts store.
    sound_set_output_mode(save_attendant_sound_value(common_data.save.options[kOptionSound]));
    sound_store_mode_b(save_attendant_sound_value(common_data.save.options[kOptionVoice]));
    h->waiting = 0.0f;
    // Shown at once: the framework takes the requested flag over each frame.
    h->npc.hidden = h->npc.requested_hidden = 0;
    h->npc.voice[0] = 0;
    // Its talks run as the room's second talk action.
    h->npc.conversation_kind = 9;
    h->talk_process = kStartNoProcess;
}

} // namespace

// The port answers the card state with its constant: success.
int32_t start_play_card_ok(void) { return pc_card_stub_one(); }
int32_t (*start_play_card_query)(void) = &start_play_card_ok;

int32_t start_play_greeting(int32_t c) { return c >= 0 && c <= 8 ? kGreetings[c] : kOtherGreeting; }

// Conditions other than 0, 2 and 5 begin with process 1, the four-way question.
int32_t start_play_first_process(int32_t c) {
    switch (c) {
    case 0: return 2;
    case 2: return 0;
    case 5: return 8;
    default: return 1;
    }
}

// A number outside 0-9 becomes kStartNoProcess with a null function, which start_play_talk_step
// skips. Processes end themselves this way.
void start_play_set_process(start_play_host* h, int32_t n) {
    h->talk_process = n >= 0 && n < 10 ? n : kStartNoProcess;
    h->talk_proc = n >= 0 && n < 10 ? kProcesses[n] : nullptr;
}

void start_play_dance(start_play_host* h) {
    if (h->npc.animation != kStartDanceAnimation) return;
    SongBeatRecord beat{};
    sound_song_beat_info(&beat);
    // Unless the state is 4 the pose is held: pose 2 jumps to frame 2 * 64 + 1 = 129, and speed 0
    // keeps it there. In state 4 the animation runs on by itself at speed 0.5.
    if (beat.state != 4) {
        // The dance's poses lie 64 frames apart on the skeleton.
        h->npc.anime[0].frame.current = static_cast<float>(beat.pose * 64 + 1);
        h->npc.fixed_play_speed = 0.0f;
        sound_set_beat_sync(0);
    } else {
        h->npc.fixed_play_speed = 0.5f;
        sound_set_beat_sync(1);
    }
}

void start_play_think(start_play_host* h, PlayState* play, float f) {
    // The countdown starts at 75 and the overlay is left alone until it drops below 25. From there
    // alpha rises: at 20 it is (1 - 0.8) * 255 = 51, and at the end it is set to exactly 255. The
    // action below is skipped on these calls, so it starts on a fully covered screen.
    if (h->fade_countdown > 0.0f) {
        h->fade_countdown -= f;
        if (h->fade_countdown <= 0.0f) {
            h->fade_countdown = 0.0f;
            play->fade_overlay.colour[3] = 255;
        } else if (h->fade_countdown < 25.0f) {
            play->fade_overlay.colour[3] = static_cast<uint8_t>((1.0f - h->fade_countdown * 0.04f) * 255.0f);
        }
    } else if (h->busy == 0) {
        switch (h->think_index) {
        case kStartGreet:
            h->greeting_delay -= f;
            if (h->greeting_delay > 0.0f) break;
            h->greeting_delay = 0.0f;
            h->busy = 1;
            h->npc.talk_request = &offer;
            h->npc.flags = 0x100;
            break;
        case kStartStop:
            play->transition_value = kStopTransition;
            player_lib_request_service_2(play);
            m_actor_save_all(play);
            // kStartDone falls to the default case, so the stop steps run once.
            h->think_index = kStartDone;
            break;
        case kStartOutside:
            // While the music players are busy think_index stays as it is, so the test is repeated
            // at the next call. Going on and restarting wait in the same way.
            if (sound_music_players_idle() == 0) break;
            fixed_exit(play);
            common_data.rt.arrived_home = 3;
            break;
        case kStartGoOn:
            if (sound_music_players_idle() == 0) break;
            fixed_exit(play);
            pc_reload_home_town_step(&play->next_game_state);
            common_data.rt.arrived_home = 3;
            h->think_index = kStartDone;
            break;
        case kStartRestart:
            if (sound_music_players_idle() == 0) break;
            os_restart_system(0, 0, 0);
            h->think_index = kStartDone;
            break;
        default: break;
        }
    }
    // The exact test for 0 works because the countdown is clamped to 0 below. Starting from 50 at
    // f = 1, the request goes out on the 51st call, while the fade still has 24 left, so
    // think_index still holds the chosen action. The -2 then keeps the request from repeating.
    if (h->music_countdown == 0.0f) {
        sound_music_request_1(h->think_index == kStartStop ? 8642 : 25116);
        h->music_countdown = -2.0f;
    } else if (h->music_countdown > 0.0f) {
        h->music_countdown -= f;
        if (h->music_countdown < 0.0f) h->music_countdown = 0.0f;
    }
}

int32_t start_play_talk_step(start_play_host* h, float f) {
    Actor* actor = npc_base(&h->npc);
    // Runs before the end test, so a process that finishes on the last frame still gets its action
    // into think_index.
    if (h->talk_proc != nullptr) h->talk_proc(h, play_running);
    message_window* w = window();
    if (mMsg_is_end_reached_kept_open(w)) {
        mMsg_hide_keep_state(w);
        write_request(actor);
        h->busy = 0;
        h->music_countdown = 50.0f;
        h->fade_countdown = 75.0f;
        if (play_running != nullptr) play_running->fade_overlay.colour[3] = 0;
        return 1;
    }
    if (mMsg_is_waiting(w) || choice_get_window()->state == 1) {
        // Waiting time adds up over the pauses of the talk instead of restarting at each one, and
        // reaches the cap after 600 waiting calls at f = 1.
        h->waiting += f;
        if (h->waiting > 600.0f) h->waiting = 600.0f;
    }
    // An entry that is still set is left alone, so an earlier order is not overwritten. At the cap
    // 255 is posted if he is not in the dance animation; below it 253 is posted if he is.
    if (demo_board_get(4, 0) == 0) {
        if (h->waiting >= 600.0f && h->npc.animation != kStartDanceAnimation)
            demo_board_set(4, 0, 255);
        else if (h->waiting < 600.0f && h->npc.animation == kStartDanceAnimation)
            demo_board_set(4, 0, 253);
    }
    return 0;
}

const ActorProfile start_play_host_profile = {kStartPlayHostProfile,
                                              kPartVillagers,
                                              0,
                                              static_cast<int16_t>(kStartPlayHostId),
                                              3,
                                              sizeof(start_play_host),
                                              &host_ct,
                                              &special_profile_dt,
                                              &special_profile_move,
                                              &special_draw_nothing,
                                              &special_profile_save};

void install_start_play_host(void) { m_actor_register_profile(kStartPlayHostProfile, &start_play_host_profile); }
