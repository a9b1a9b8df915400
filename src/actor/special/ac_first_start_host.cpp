// The first-start host (profile 101): asks for the options of a new town, saves it and sends the
// player to the new-player scene; a refused save is told to the player (with the port's notice
// when the home town could not be used) and play starts over.
#include "actor/special/ac_startup_host.h"

#include "actor/npc/npc_event_file.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "console/os/system_calls.h"
#include "game/common_block.h"
#include "game/m_bgm.h"
#include "game/m_demo.h"
#include "game/m_event_talk.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "port/save/save_requests.h"

namespace {

// Besides being the pose for the talk, this number is compared with the current animation:
// host_move ties it to the music, and first_start_talk_end checks it against the idle time.
constexpr int32_t kTalkAnimation = 118;

message_window* window() { return mMsg_get_window(); }
int32_t answer() { return choice_selected_answer(choice_get_window()); }
bool waits() { return mMsg_is_waiting_at_continue(window()) != 0; }

// One talk step; the resume step of steps 1-2 is 3 (the only one the talk sets).
void talk_step(first_start_host* h) {
    // Read once per call, and one call takes at most one step. The steps that use this signal
    // write 0 back, so the next step waits for a new one.
    const uint16_t board = demo_board_get(4, 9);
    // Step 6 has no case and means that no more answers are expected. Accepting at once goes 0 to
    // 6. Changing the options goes 0, 5 (rumble), 1 (sound), 2 (voice), 3, 4, 6, where a nonzero
    // answer at 3 returns to the voice option and one at 4 returns to the rumble option.
    switch (h->talk_step) {
    case 0:
        if (!waits()) return;
        h->talk_step = answer() == 0 ? 6 : 5;
        break;
    case 1:
        if (board == 0) return;
        // The answer is applied before the board is cleared and the step moves on; clearing it
        // keeps step 2 from taking the same signal as its own.
        startup_apply_sound_option(answer());
        demo_board_set(4, 9, 0);
        h->talk_step = 2;
        break;
    case 2:
        if (board == 0) return;
        startup_apply_voice_option(answer());
        demo_board_set(4, 9, 0);
        h->talk_step = 3;
        break;
    case 3:
        if (!waits()) return;
        h->talk_step = answer() == 0 ? 4 : 2;
        break;
    case 4:
        if (!waits()) return;
        h->talk_step = answer() == 0 ? 6 : 5;
        break;
    case 5:
        if (board == 0) return;
        startup_apply_rumble_option(answer());
        demo_board_set(4, 9, 0);
        h->talk_step = 1;
        break;
    default: break;
    }
}

void request_start(Actor*, PlayState*) {
    demo_set_talk_message(common_block_is_valid() ? 2506 : 2503);
    demo_set_talk_camera(1);
}
// Installed by first_start_think when the opening countdown has run out, not by the constructor.
void talk_request(Actor* actor, PlayState*) { demo_queue_request(8, actor, &request_start); }

// The talk after a refused save: the start-up host's line for it, by this character's kind.
void refused_start(Actor* actor, PlayState*) {
    const first_start_host* h = first_start_host_of(actor);
    demo_set_talk_message(startup_kind_message_no(npc_actor_kind(&h->npc), kStartupSaveRefusedMessage));
    demo_set_talk_camera(1);
}
// Takes the place of talk_request after a refused save, so the next talk opens with the refusal
// line instead of the welcome.
void refused_request(Actor* actor, PlayState*) { demo_queue_request(8, actor, &refused_start); }

void write_request(Actor* actor) { special_write_request(actor, 4, 8, 0, 0, 0, 0); }

// Mode 0 is the set-up call and issues the write request; other modes advance the countdowns by
// the frame factor.
void own_think(Actor* actor, PlayState* play, int32_t mode) {
    if (mode == 0) {
        write_request(actor);
        return;
    }
    first_start_think(first_start_host_of(actor), play, math_frame_factor());
}

void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    npc_service_table* t = service_table_pointers().npc;
    if (t == nullptr) return;
    first_start_host* h = first_start_host_of(actor);
    if (mode == 0) {
        h->npc.has_fixed_play_speed = 1;
        h->npc.fixed_play_speed = 0.5f;
        // Set before the think call below, so that the framework finds own_think in place when it
        // is started.
        h->npc.own_think = reinterpret_cast<void*>(&own_think);
        h->npc.override_20 = kTalkAnimation;
        h->npc.override_21 = kTalkAnimation;
        // Counted in frame-factor units: at a factor of 1 the talk is offered after 440 think
        // calls.
        h->start_countdown = 440.0f;
        // A value of 0 or below means that no music start is pending.
        h->music_countdown = -1.0f;
        t->think(actor, play, 6, 0);
        return;
    }
    // Phase 2 runs only when phase 1 returned 0.
    if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
}

int32_t talk_start(Actor* actor, PlayState*) {
    first_start_host* h = first_start_host_of(actor);
    demo_set_talker_ready();
    // After a refused save there are no options to ask, so the talk begins at step 6, where
    // talk_step does nothing.
    h->talk_step = h->save_refused ? 6 : 0;
    // Clears the offer so that the running talk does not queue another request.
    h->npc.talk_request = nullptr;
    // first_start_talk_end looks for a window that reached its end but was kept open, so this must
    // be set before the text can end.
    mMsg_keep_open_at_end(window());
    return 1;
}

// While the talk animation plays, its frame is taken from the music's beat. In a state other than
// 4 the frame is beats * 64 + 1, so beat 0 shows frame 1 and beat 1 shows frame 65, and the speed
// is 0 because the frame is written afresh on each move. In state 4 the animation runs by itself
// at 0.5.
void host_move(Actor* actor, PlayState* play) {
    first_start_host* h = first_start_host_of(actor);
    if (h->npc.animation == kTalkAnimation) {
        GameMusicStatus beat{};
        sound_beat_state(&beat);
        h->npc.has_fixed_play_speed = 1;
        if (beat.state != 4) {
            h->npc.anime[0].frame.current = static_cast<float>(beat.beats * 64 + 1);
            h->npc.fixed_play_speed = 0.0f;
        } else {
            h->npc.fixed_play_speed = 0.5f;
        }
        sound_three_channel_switch(beat.state != 4 ? 1 : 0);
    }
    // Comes after the frame and speed are written, so the standard move works with this call's
    // values.
    if (npc_service_table* t = service_table_pointers().npc) t->main_move(actor, play);
    event_talk_player_wait(play);
}

const npc_ct_record kRecord = {&host_move,  &special_main_draw,   5, &special_draw_nothing,
                               &talk_start, &first_start_talk_end};

void host_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_talk))) return;
    first_start_host* h = first_start_host_of(actor);
    actor->collision.weight = 255;
    startup_hold_player(play);
    startup_fixed_camera(play);
    // The option is the reverse of the console's setting: mode 0 gives option 1, and other modes
    // give 0. It is stored first because the next line passes the stored value on.
    common_data.save.options[kOptionSound] = os_get_sound_mode() == 0 ? 1 : 0;
    sound_set_output_mode(common_data.save.options[kOptionSound]);
    common_data.save.options[kOptionVoice] = 0;
    sound_environment_level(0);
    h->npc.requested_hidden = 0;
    h->npc.loop_counter = 9;
}

} // namespace

// start_countdown serves twice. Before the talk is over it delays the offer; afterwards it times
// the fade and then holds at 0 while the save runs. talk_over tells the two uses apart.
void first_start_think(first_start_host* h, PlayState* play, float f) {
    if (!h->talk_over) {
        if (h->start_countdown > 0.0f) {
            h->start_countdown -= f;
            if (h->start_countdown <= 0.0f) {
                h->start_countdown = 0.0f;
                // Reached once, since the countdown is now exactly 0 and the test above no longer
                // passes.
                h->npc.talk_request = &talk_request;
            }
        }
    } else if (h->start_countdown > 0.0f) {
        h->start_countdown -= f;
        if (h->start_countdown < 0.0f) h->start_countdown = 0.0f;
        // The overlay's alpha rises over the last 70 units: at 35 it is (1 - 0.5) * 255, cut to
        // 127, and at 0 it is 255, so the picture is fully covered before the leave begins.
        if (h->start_countdown < 70.0f)
            play->fade_overlay.colour[3] = static_cast<uint8_t>((1.0f - h->start_countdown / 70.0f) * 255.0f);
    } else if (h->start_countdown == 0.0f && first_start_leave(h, play)) {
        // first_start_leave is called again on each think while it returns false; -1 ends those
        // calls once it has finished.
        h->start_countdown = -1.0f;
        // A refused save is told with the picture faded back in.
        play->fade_overlay.colour[3] = h->save_refused ? 0 : 0xFF;
    }
    // Started once when the countdown reaches 0 or below: frame factors above 1 step over 0.
    if (h->music_countdown > 0.0f) {
        h->music_countdown -= f;
        if (h->music_countdown <= 0.0f) {
            bgm_start_kind1(16924);
            h->music_countdown = -1.0f;
        }
    }
}

// Advances the save by one step and returns false while it is still in progress. True means it has
// ended, either with the scene change requested or with the refusal talk prepared.
bool first_start_leave(first_start_host* h, PlayState* play) {
    int32_t out = 0;
    if (startup_card_calls.save_step(0, -1, 0, &out) != 0) return false;
    // The request ended; only an outcome of 0 is a save. A refused one is told to the player, in a
    // talk of its own: the welcome's window, only hidden for the way to the train, is closed so
    // that the welcome's talk ends.
    if (out != 0) {
        // Read later by talk_start, by first_start_talk_end and by the caller's choice of alpha,
        // so it has to be set before the new talk can begin.
        h->save_refused = 1;
        mMsg_force_close(window());
        h->npc.talk_request = &refused_request;
        pc_report_refused_save();
        return true;
    }
    SceneExit e{};
    e.scene = 15;
    e.direction = 4;
    e.x = 120;
    e.z = 340;
    e.transition = 3;
    scene_request_change(play, &e, 1);
    common_data.rt.scene_entry_kind = 3;
    common_data.rt.after_start = 0;
    return true;
}

int32_t first_start_talk_end(Actor* actor) {
    first_start_host* h = first_start_host_of(actor);
    // Runs before the end test, so an answer given on this call is still handled.
    talk_step(h);
    message_window* w = window();
    if (mMsg_is_end_reached_kept_open(w)) {
        mMsg_hide(w, 0);
        if (h->save_refused) {
            // As the start-up host after a refused save: play starts over.
            if (play_running != nullptr) startup_play_over(play_running);
            return 1;
        }
        // Restarts the countdown that the opening used; with talk_over set below,
        // first_start_think now treats it as the way out.
        h->start_countdown = 150.0f;
        // Runs alongside the 150 above: after 80 units that countdown stands at 70, so the music
        // starts just as the fade sets in.
        h->music_countdown = 80.0f;
        if (play_running != nullptr) play_running->fade_overlay.colour[3] = 0;
        write_request(actor);
        h->talk_over = 1;
        return 1;
    }
    const float f = math_frame_factor();
    if (mMsg_is_waiting(w) || choice_is_selecting(choice_get_window())) {
        // Time counts while the text waits or a choice is open, and falls back to 0 otherwise. The
        // cap keeps the value at 600, where the test below still holds.
        h->idle_timer += f;
        if (h->idle_timer > 600.0f) h->idle_timer = 600.0f;
    } else {
        h->idle_timer = 0.0f;
    }
    // Writes only into an empty cell, so a value that has not been taken yet is not overwritten.
    // 255 is sent when the player has idled for 600 units and the talk animation is not playing,
    // 253 when it is playing below that time.
    if (demo_board_get(4, 0) == 0) {
        if (h->idle_timer >= 600.0f && h->npc.animation != kTalkAnimation)
            demo_board_set(4, 0, 255);
        else if (h->idle_timer < 600.0f && h->npc.animation == kTalkAnimation)
            demo_board_set(4, 0, 253);
    }
    return 0;
}

const ActorProfile first_start_host_profile = {kFirstStartHostProfile,
                                               kPartVillagers,
                                               0,
                                               static_cast<int16_t>(kFirstStartHostId),
                                               3,
                                               sizeof(first_start_host),
                                               &host_ct,
                                               &special_profile_dt,
                                               &special_profile_move,
                                               &special_draw_nothing,
                                               &special_profile_save};

// Covers both start-up characters, so one call makes the two profiles known.
void install_startup_hosts(void) {
    m_actor_register_profile(kFirstStartHostProfile, &first_start_host_profile);
    m_actor_register_profile(kStartupHostProfile, &startup_host_profile);
}
