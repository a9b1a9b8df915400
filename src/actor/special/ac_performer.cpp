/*
 * Drives a musical performer from his idle talk through a whole song show and back. A row table
 * holds the states: idle rows offer a talk, the talk settles the song and the row to enter next,
 * and the show rows then run the opening, the wait for the music, the pages, the notice and the
 * dimming of the lights before the row in after_show is entered. Talk processes handle the
 * choices, the name entry and the song handover. The crate's service table does the dancing, page
 * drawing and song work, while the record of event 71 keeps the notice's alpha, the typed word and
 * what each player has done.
 */
#include "actor/special/ac_performer.h"

#include <cstdlib>
#include <cstring>

#include "actor/special/ac_startup_host.h"
#include "actor/special/special_frame.h"
#include "actor/structure/ac_mikanbox.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_environment.h"
#include "game/m_event.h"
#include "game/m_message.h"
#include "game/m_name_entry.h"
#include "game/m_npc_schedule.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr uint32_t kHeardIntroduction = 0x800;
constexpr int32_t kFacingLimit = 4000;
// Length of one page in frame steps. Sixteen pages make 16 * 447 = 7152 steps, which ends shortly
// before the notice starts to fade in at 7281.
constexpr int32_t kPageFrames = 447;
constexpr int32_t kSkeletonStopAnimation = 65;

performer_actor* performer(Actor* actor) { return performer_of(actor); }
PlayState* current_play() { return reinterpret_cast<PlayState*>(game_current_state); }
mikanbox_service_table* crate() { return service_table_pointers().mikanbox_service; }
message_window* window() { return mMsg_get_window(); }
// Demo 7 is the talk the player opens, demo 8 the one the performer opens himself; the talk hooks
// treat them alike.
bool talk_demo_runs(Actor* actor) { return demo_is_running(8, actor) || demo_is_running(7, actor); }

void write_idle_request(Actor* actor) { special_write_request(actor, 4, 13, 0, 0, 0, 0); }

// ---- Talks ----------------------------------------------------------------------------------

constexpr int32_t kPlayerTalkMessages[4] = {7059, 7060, 7061, 7072};
constexpr int32_t kCharacterTalkMessages[3] = {7071, 7070, 7066};

void offer_player_talk(Actor* actor, PlayState*);
void offer_character_talk(Actor* actor, PlayState*);

// ---- Rows -----------------------------------------------------------------------------------

void step_idle(Actor* actor, PlayState* play) {
    // The row is compared first because performer_set_row enters a row again even when it is
    // already the current one.
    const int32_t row = performer_idle_row(actor);
    if (row != performer(actor)->think.state) performer_set_row(actor, play, row);
}

void show_timer(Actor* actor, PlayState* play) {
    if (mikanbox_service_table* t = crate()) t->show_timer(actor, play);
}
void dance(Actor* actor) {
    if (mikanbox_service_table* t = crate()) t->dance(actor);
}
bool song_state_is(int16_t value) {
    mikanbox_service_table* t = crate();
    return t != nullptr && t->song_state_is(value) != 0;
}

void step_opening(Actor* actor, PlayState* play) {
    performer_actor* p = performer(actor);
    stage_light_grow_step(play);
    // Here the page timer counts down as a delay while the stage light grows; in step_pages the
    // same field counts up.
    if (p->show.page_timer <= 0)
        performer_set_row(actor, play, kPerformerWaitSong);
    else
        p->show.page_timer--;
    show_timer(actor, play);
}

void step_wait_song(Actor* actor, PlayState* play) {
    mikanbox_service_table* t = crate();
    // Nothing moves, not even the timer display, until the music playing is the requested song.
    // The first page then waits for song state 2.
    if (t == nullptr || t->song_number(actor) != bgm_current_song()) return;
    t->dance(actor);
    if (t->song_state_is(2)) performer_set_row(actor, play, kPerformerFirstPage);
    t->show_timer(actor, play);
}

void step_pages(Actor* actor, PlayState* play) {
    performer_actor* p = performer(actor);
    dance(actor);
    stage_light_grow_step(play);
    // page_timer measures the current page, while page_line_timer runs on across the pages and
    // times the weather and the notice.
    p->show.page_timer++;
    p->show.page_line_timer++;
    show_timer(actor, play);
    int16_t kind = 0, level = 0;
    if (performer_weather_at(p->show.page_line_timer, &kind, &level))
        if (weather_service_table* w = service_table_pointers().weather_service) w->change(w->owner, kind, level);
    if (p->show.page_timer < kPageFrames) return;
    // The old number decides: leaving pages 0-14 opens another page, leaving page 15 goes to the
    // notice.
    const uint8_t old_page = p->show.page_number++;
    if (old_page <= 14) {
        performer_set_row(actor, play, kPerformerNextPage);
        return;
    }
    performer_set_row(actor, play, kPerformerNotice);
    // Replaces the top two bits with 0x8000 and keeps the lower fourteen, which hold the players'
    // bits.
    if (show_record* r = show_record_get()) r->flags = static_cast<uint16_t>((r->flags & 0x3FFF) | 0x8000);
}

void step_notice(Actor* actor, PlayState* play) {
    performer_actor* p = performer(actor);
    p->show.page_line_timer++;
    show_timer(actor, play);
    show_record* r = show_record_get();
    if (r != nullptr) r->notice_alpha = performer_notice_alpha(p->show.page_line_timer);
    dance(actor);
    // Both conditions must hold, so the lights stay up for a song that runs longer than the
    // notice, and for the notice when the song ends first.
    if (song_state_is(4) && p->show.page_line_timer > 7560) {
        if (r != nullptr) r->notice_alpha = 0;
        performer_set_row(actor, play, kPerformerLightsUp);
    }
}

void step_lights_up(Actor* actor, PlayState* play) {
    performer_actor* p = performer(actor);
    // Written on every step to hold the dance on its saved frame while the lights go down.
    p->npc.anime[0].frame.current = static_cast<float>(p->show.saved_dance_frame);
    if (p->show.facing_request)
        if (mikanbox_service_table* t = crate()) t->face_front(actor);
    if (stage_light_shrink_step(play)) {
        // after_show was chosen during the talk, when it became known whether a song could be
        // given, and is put to use here.
        performer_set_row(actor, play, p->after_show);
        p->npc.flags = 0;
    }
}

using Row = think_state_wide_row;
// Ties a think row to the crate's show step that performer_set_row runs on entering it.
struct ShowRow {
    Row row;
    int32_t show_step;
};
constexpr NpcActorProc kP = &offer_player_talk;
constexpr NpcActorProc kC = &offer_character_talk;
constexpr NpcActorProc kNone = &special_no_talk;
// Indexed by row number. Rows 0-3 let the player open a talk, rows 4-9 refuse talks during the
// show, and in rows 10-12 the performer opens the talk himself.
const ShowRow kRows[kPerformerRows] = {
    {{&step_idle, nullptr, kP, 0, 0}, kShowStepNone},            // 0
    {{&step_idle, nullptr, kP, 1, 1}, kShowStepNone},            // 1
    {{&step_idle, nullptr, kP, 2, 2}, kShowStepNone},            // 2
    {{&step_idle, nullptr, kP, 3, 3}, kShowStepNone},            // 3
    {{&step_opening, nullptr, kNone, 0, 4}, kShowStepStart},     // 4
    {{&step_wait_song, nullptr, kNone, 0, 5}, kShowStepSong},    // 5
    {{&step_pages, nullptr, kNone, 0, 6}, kShowStepFirstPage},   // 6
    {{&step_pages, nullptr, kNone, 0, 7}, kShowStepNextPage},    // 7
    {{&step_notice, nullptr, kNone, 0, 8}, kShowStepNone},       // 8
    {{&step_lights_up, nullptr, kNone, 0, 9}, kShowStepSongEnd}, // 9
    {{nullptr, nullptr, kC, 0, 0}, kShowStepEnd},                // 10
    {{nullptr, nullptr, kC, 1, 0}, kShowStepEnd},                // 11
    {{nullptr, nullptr, kC, 2, 0}, kShowStepEnd},                // 12
};
// The think table needs its rows as one plain array, so they are copied out of kRows once, on the
// first call of think_table.
Row kWideRows[kPerformerRows];
const special_think_table* think_table() {
    static const special_think_table table = [] {
        for (int32_t i = 0; i < kPerformerRows; i++) kWideRows[i] = kRows[i].row;
        return special_think_table{nullptr, kWideRows, kPerformerRows, nullptr, nullptr, nullptr};
    }();
    return &table;
}

// ---- Talk processes -------------------------------------------------------------------------

int32_t chosen_answer() { return choice_selected_answer(choice_get_window()); }

// 1: the offer to play after 7060, 7061 or 7072.
void talk_offer(Actor* actor, PlayState*) {
    // The board value tells which choice is meant: 1 for this offer, 2 for the song choice. It is
    // cleared once read so that one answer is not handled twice.
    if (demo_board_get(4, 9) != 1 || !mMsg_is_waiting_at_continue(window())) return;
    demo_board_set(4, 9, 0);
    // Set before the answer is looked at, so a refusal also counts as having been asked and
    // changes the idle row.
    performer_set_player_bit(0);
    if (chosen_answer() != 0) {
        performer_set_talk_proc(actor, 0);
        return;
    }
    // Bit 4 means this player has already received a song, so 7063 is shown and no song choice
    // follows.
    if (performer_player_bit(4)) {
        mMsg_set_next_message(window(), 7063);
    } else {
        mMsg_set_next_message(window(), 7064);
        performer_set_talk_proc(actor, 2);
    }
}

// 2: the performer chooses, or the player names a song.
void talk_choose(Actor* actor, PlayState*) {
    if (demo_board_get(4, 9) != 2 || !mMsg_is_waiting_at_continue(window())) return;
    demo_board_set(4, 9, 0);
    // Answer 0 leaves the choice to the performer. For another answer the window is hidden with
    // its state kept, and process 4 opens the name entry.
    if (chosen_answer() != 0) {
        mMsg_hide_keep_state(window());
        performer_set_talk_proc(actor, 4);
        return;
    }
    performer_actor* p = performer(actor);
    const auto song = static_cast<uint8_t>(performer_pick_song(actor));
    if (mikanbox_service_table* t = crate()) {
        t->insert_song_name(1, song);
        t->insert_song_name(2, song);
    }
    mMsg_set_next_message(window(), 7069);
    performer_set_talk_proc(actor, 3);
    // talk_step enters the row in param[1] when the talk ends, so this is what starts the show.
    p->think.param[1] = kPerformerOpening;
    performer_give_song(actor, song);
}

// 3: the weather held while the window closes; the player sits down after the talk.
void talk_sit_down(Actor* actor, PlayState* play) {
    performer_actor* p = performer(actor);
    // Runs once per talk, when the window begins to close; weather_suspended blocks repeats and is
    // cleared on entering process 3.
    if (mMsg_is_closing(window()) && p->weather_suspended == 0) {
        if (weather_service_table* w = service_table_pointers().weather_service) w->suspend();
        sound_set_scene_mode(5);
        p->weather_suspended = 1;
    }
    if (talk_demo_runs(actor)) return;
    const PlayerActor* player = player_lib_player(play);
    // Asked for again on each call until the player really is in action 74, since a single request
    // need not have taken effect yet.
    if (player == nullptr || player->action != 74)
        player_lib_request_74(play, 0, nullptr);
    else
        performer_set_talk_proc(actor, 0);
}

// 4: the name entry over the suspended window edits the show record's word.
void talk_open_entry(Actor* actor, PlayState* play) {
    // The entry must wait until the window is fully suspended. It edits the record's word in
    // place, and talk_entry_done later inserts the stored word into the text.
    if (!mMsg_is_suspended(window())) return;
    performer_set_talk_proc(actor, 5);
    show_record* r = show_record_get();
    if (play != nullptr) submenu_request_window_data(&play->submenu, 4, 4, 0, r != nullptr ? r->word : nullptr);
    mMsg_resume_from_suspend(window());
}

// 5: the entry closed: the song named or none.
void talk_entry_done(Actor* actor, PlayState* play) {
    if (play == nullptr || play->submenu.menu_open || !mMsg_is_not_hidden(window())) return;
    if (mikanbox_service_table* t = crate()) t->insert_stored_word();
    mMsg_request_advance(window());
    // The closed entry leaves its result as an item in the first handover slot, which
    // performer_take_entry turns into a song.
    performer_take_entry(actor, play->submenu.handover_list[0].item);
}

// 6: the song handed over on the board's signal.
void talk_hand_over(Actor* actor, PlayState*) {
    if (demo_board_get(4, 1) != 2) return;
    // Only the handover is staged here; performer_give_song already put the item into the pocket
    // before the show.
    demo_board_set(5, 0, static_cast<uint16_t>(kFirstSongItem + performer(actor)->show.requested_song));
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
    performer_set_talk_proc(actor, 0);
}

void talk_nothing(Actor*, PlayState*) {}

// The index is the process number used throughout the talk code; 0 is the resting process.
constexpr SpecialProc kTalkProcs[7] = {&talk_nothing,    &talk_offer,      &talk_choose,   &talk_sit_down,
                                       &talk_open_entry, &talk_entry_done, &talk_hand_over};

void offer_player_talk(Actor* actor, PlayState*) {
    performer_actor* p = performer(actor);
    // performer_set_row raises skip on a change of row, so the first talk offer in a new row is
    // swallowed and the next one goes through.
    if (p->skip) {
        p->skip = 0;
        return;
    }
    demo_queue_request(7, actor, &performer_start_player_talk);
}

void offer_character_talk(Actor* actor, PlayState*) {
    performer_actor* p = performer(actor);
    if (p->skip) {
        p->skip = 0;
        return;
    }
    demo_queue_request(8, actor, &performer_start_character_talk);
}

// ---- Hooks ----------------------------------------------------------------------------------

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    performer_actor* p = performer(actor);
    if (phase == 0) {
        actor->collision.weight = 255;
        p->npc.walk_talk = 0;
        performer_set_row(actor, play, kPerformerIdle);
        return;
    }
    // One row step per elapsed frame step, not one per call. When a frame covers two steps the
    // timers still pass through each value, which the exact frame matches in performer_weather_at
    // rely on.
    for (int32_t n = graph_frame_steps(&play->state, &p->step_clock); n > 0; n--) performer_row_step(actor, play);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_mode(actor, play, phase, kPerformerProfile, reinterpret_cast<void*>(&own_think));
}

int32_t talk_ready(Actor* actor, PlayState*) {
    performer_actor* p = performer(actor);
    p->npc.talk_request = &special_no_talk;
    demo_set_talker_ready();
    // Undoes the demo play number -9 set for the show, once the talk after it begins.
    if (p->think.state >= kPerformerGiven) event_set_demo_play_no(0);
    return 1;
}

int32_t talk_step(Actor* actor) {
    performer_actor* p = performer(actor);
    PlayState* play = current_play();
    // The process runs before the end check because talk_sit_down does its player request only
    // after the talk demo has stopped.
    special_run_talk_proc(actor, play, &p->think);
    if (talk_demo_runs(actor)) return 0;
    performer_set_row(actor, play, p->think.param[1]);
    write_idle_request(actor);
    // Gives back the voice value that performer_start_character_talk cleared; 0 means nothing was
    // saved.
    if (p->saved_melody != 0) {
        p->npc.voice[0] = p->saved_melody;
        p->saved_melody = 0;
    }
    return 1;
}

void performer_move(Actor* actor, PlayState* play) {
    special_main_move(actor, play);
    performer_actor* p = performer(actor);
    if (p->npc.animation == kSkeletonStopAnimation) p->npc.anime[0].frame.speed = 0.0f;
}

void performer_draw(Actor* actor, PlayState* play) {
    special_main_draw(actor, play);
    const show_record* r = show_record_get();
    mikanbox_service_table* t = crate();
    performer_actor* p = performer(actor);
    if (r != nullptr && (r->flags & kShowPageShown) && t != nullptr)
        t->draw_page(play, p->show.page_timer, p->show.page_number);
}

const npc_ct_record kRecord = {&performer_move, &performer_draw, 5, &special_no_talk, &talk_ready, &talk_step};

void open_show_slots() {
    // The slots are cleared only when newly opened, so what players have done survives the
    // performer being created again during the event.
    if (event_slot_data(71, 10) == nullptr) {
        if (uint8_t* slot = event_slot_open(71, 10)) std::memset(slot + 2, 0, 2);
    }
    if (show_record* r = show_record_get()) {
        // Drops the page state of an interrupted show but keeps the players' bits below it.
        r->flags &= 0x3FFF;
        std::memset(r->word, 0, sizeof r->word);
        r->light_value = 0;
        r->notice_alpha = 0;
    }
    if (event_slot_b_data(71, 16) == nullptr) {
        if (uint8_t* slot = event_slot_b_open(71, 16)) std::memset(slot, 0, 2);
    }
}

void performer_ct(Actor* actor, PlayState* play) {
    if (common_data.rt.night_visit_pending == 1) {
        m_actor_delete_request(actor);
        // The actor was never set up, so its destroy and save hooks are removed before they can
        // work on unset fields or lower ground that was not raised. The positions they would have
        // stored are stored here instead.
        actor->destroy = nullptr;
        actor->save = nullptr;
        npc_actor_store_position(actor, nullptr);
        event_slot_c_store_position(71, actor);
        return;
    }
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    performer_actor* p = performer(actor);
    p->step_clock = 0.0f;
    actor->world.pos.y = m_collision_bg_ground_height_flat(&actor->world.pos, 0.0f);
    actor->speed = 0.0f;
    actor->velocity.y = 0.0f;
    p->npc.chat_cooldown = -1.0f; // never paired with a villager for a chat
    p->npc.ground_check_mode = 0;
    p->npc.override_21 = 64;   // his talk animation
    p->npc.talk_pose_mode = 2; // he keeps facing his audience while he talks
    write_idle_request(actor);
    p->skip = 0;
    // Clears the whole think state, so the talk process table has to be attached afterwards.
    p->think = {};
    p->think.talk_procs = kTalkProcs;
    p->think.talk_proc_count = 7;
    open_show_slots();
    p->saved_melody = 0;
    p->last_song = 255;
    // Raises the ground unit under him; performer_dt sets it back to 0 at the same position.
    m_collision_bg_raise_unit(&actor->world.pos, 3, 100);
}

void performer_dt(Actor* actor, PlayState* play) {
    event_slot_c_store_position(71, actor);
    special_profile_dt(actor, play);
    m_collision_bg_raise_unit(&actor->world.pos, 0, 100);
}

} // namespace

const ActorProfile performer_profile = {kPerformerProfile,
                                        kPartVillagers,
                                        0,
                                        static_cast<int16_t>(kPerformerName),
                                        3,
                                        sizeof(performer_actor),
                                        &performer_ct,
                                        &performer_dt,
                                        &special_profile_move,
                                        &special_draw_nothing,
                                        &special_store_position_save};

void install_performer(void) { m_actor_register_profile(kPerformerProfile, &performer_profile); }

void performer_set_row(Actor* actor, PlayState* play, int32_t row) {
    performer_actor* p = performer(actor);
    if (row < 0 || row >= kPerformerRows) return;
    // Entering the same row again is a valid case: each further page re-enters kPerformerNextPage
    // and must run its show step, but only a real change of row raises skip.
    if (row != p->think.state) p->skip = 1;
    special_set_think_state(actor, play, &p->think, think_table(), row);
    if (mikanbox_service_table* t = crate())
        if (kRows[row].show_step != kShowStepNone) t->run_step(actor, play, kRows[row].show_step);
}

void performer_row_step(Actor* actor, PlayState* play) {
    special_run_think_step(actor, play, &performer(actor)->think);
}

void performer_set_talk_proc(Actor* actor, int32_t n) {
    performer_actor* p = performer(actor);
    special_set_talk_proc(&p->think, n);
    // Process 3 is the way into the show, so the demo settings for it are made here for both the
    // performer's pick and the typed song.
    if (n == 3) {
        event_set_demo_play_no(-9);
        demo_set_talk_end_mode(1);
        p->weather_suspended = 0;
    }
}

void performer_run_talk_proc(Actor* actor, PlayState* play) {
    special_run_talk_proc(actor, play, &performer(actor)->think);
}

int32_t performer_idle_row(Actor* actor) {
    // A player outside the facing limit on either side gets row 0. Otherwise the introduction
    // comes first, then the row for those already asked, then row 1.
    if (std::abs(static_cast<int32_t>(actor->angle_to_player)) > kFacingLimit) return 0;
    uint32_t flags = 0;
    if (const uint8_t* record = player_current()) std::memcpy(&flags, record + kPrFlagsWord, 4);
    if (!(flags & kHeardIntroduction)) return kPerformerIntroIdle;
    return performer_player_bit(0) ? kPerformerAskedIdle : 1;
}

bool performer_player_bit(int32_t bit) {
    const int32_t player = common_data.rt.player_no;
    // Player 4 has a word of his own and uses the bit number as it is. Players 0-3 share the
    // record's flags, offset by player number: bit 4 of player 2 is flag bit 6. Bit numbers must
    // therefore lie four apart.
    if (player == 4) {
        const uint8_t* slot = event_slot_b_data(71, 16);
        uint16_t word = 0;
        if (slot != nullptr) std::memcpy(&word, slot, 2);
        return (word >> bit) & 1;
    }
    const show_record* r = show_record_get();
    return r != nullptr && player >= 0 && player < 4 && ((r->flags >> (bit + player)) & 1);
}

void performer_set_player_bit(int32_t bit) {
    const int32_t player = common_data.rt.player_no;
    if (player == 4) {
        if (uint8_t* slot = event_slot_b_data(71, 16)) {
            uint16_t word;
            std::memcpy(&word, slot, 2);
            word = static_cast<uint16_t>(word | (1u << bit));
            std::memcpy(slot, &word, 2);
        }
        return;
    }
    if (show_record* r = show_record_get(); r != nullptr && player >= 0 && player < 4)
        r->flags = static_cast<uint16_t>(r->flags | (1u << (bit + player)));
}

uint8_t performer_notice_alpha(int32_t t) {
    if (t < 7281 || t > 7559) return 0;
    // Fades in over 80 steps, as 80 * 3.1875 = 255: step 7281 gives 3 and 7359 gives 251. It stays
    // at 255 for 7360-7480 and falls the same way to 3 at 7559.
    if (t <= 7359) return static_cast<uint8_t>(static_cast<float>(t - 7280) * 3.1875f);
    if (t <= 7480) return 255;
    return static_cast<uint8_t>(static_cast<float>(7560 - t) * 3.1875f);
}

bool performer_weather_at(int32_t frame, int16_t* kind, int16_t* level) {
    // Each kind comes as a pair, level 3 to start and level 0 to stop: kind 1 runs from 1310 to
    // 1870. On other frames the outputs are left unwritten.
    static constexpr struct {
        int16_t frame, kind, level;
    } kChanges[8] = {{1310, 1, 3}, {1870, 1, 0}, {2450, 4, 3}, {2970, 4, 0},
                     {3910, 2, 3}, {4800, 2, 0}, {5600, 3, 3}, {6350, 3, 0}};
    for (const auto& c : kChanges)
        if (c.frame == frame) {
            *kind = c.kind;
            *level = c.level;
            return true;
        }
    return false;
}

int32_t performer_pick_song(Actor* actor) {
    performer_actor* p = performer(actor);
    mikanbox_service_table* t = crate();
    int32_t song = t != nullptr ? t->pick_new_song() : 0;
    // Redraws at most twice to avoid the song picked last time, so a third equal draw is accepted
    // and the loop cannot run on.
    for (int32_t n = 0; n < 2 && t != nullptr && song == p->last_song; n++) song = t->pick_new_song();
    p->last_song = static_cast<uint8_t>(song);
    return song;
}

void performer_give_song(Actor* actor, uint8_t song) {
    performer_actor* p = performer(actor);
    p->show.requested_song = song;
    uint8_t* record = player_current();
    // With no free pocket the show still takes place, but no song is given and bit 4 stays clear,
    // so the player can ask again.
    if (record == nullptr || player_pocket_count_cond(record, 0, 0) == 0) {
        p->after_show = kPerformerPocketsFull;
        return;
    }
    p->after_show = kPerformerGiven;
    player_pocket_add(record, static_cast<uint16_t>(kFirstSongItem + song), 0);
    performer_set_player_bit(4);
    if (mikanbox_service_table* t = crate()) t->mark_song_owned(song);
}

void performer_take_entry(Actor* actor, uint16_t item) {
    performer_actor* p = performer(actor);
    if (item == kSongUnknown) {
        mMsg_set_next_message(window(), 7065);
        p->after_show = kPerformerNoSong;
        p->show.requested_song = static_cast<uint8_t>(55 + static_cast<int32_t>(random_float01() * 3.0f));
    } else {
        const auto song = static_cast<uint8_t>(item & 0xFF);
        mMsg_set_next_message(window(), song < kSongCount ? 7068 : 7067);
        if (mikanbox_service_table* t = crate()) t->insert_song_name(2, song);
        performer_give_song(actor, song);
    }
    performer_set_talk_proc(actor, 3);
    // Both outcomes lead to the show; they differ in the message and in the row that follows it.
    p->think.param[1] = kPerformerOpening;
}

void performer_start_player_talk(Actor* actor, PlayState*) {
    performer_actor* p = performer(actor);
    const int32_t n = p->think.param[0];
    if (n < 0 || n > 3) return;
    demo_set_talk_message(kPlayerTalkMessages[n]);
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(1);
    // Message 0 needs no answer and rests in process 0; the other three end in the offer that
    // process 1 handles.
    performer_set_talk_proc(actor, n == 0 ? 0 : 1);
    if (n == 3) {
        if (uint8_t* record = player_current()) {
            uint32_t flags;
            std::memcpy(&flags, record + kPrFlagsWord, 4);
            // Marked as heard when the introduction begins, so the next idle check no longer picks
            // the introduction row.
            flags |= kHeardIntroduction;
            std::memcpy(record + kPrFlagsWord, &flags, 4);
        }
    }
}

void performer_start_character_talk(Actor* actor, PlayState*) {
    performer_actor* p = performer(actor);
    const int32_t n = p->think.param[0];
    if (n < 0 || n > 2) return;
    demo_set_talk_message(kCharacterTalkMessages[n]);
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(1);
    // Only message 0 goes with a song to hand over, hence process 6; the other two are plain talk.
    performer_set_talk_proc(actor, n == 0 ? 6 : 0);
    // Saved only when not 0, so a second start before talk_step restores it does not overwrite the
    // saved value with the cleared one.
    if (p->npc.voice[0] != 0) p->saved_melody = p->npc.voice[0];
    p->npc.voice[0] = 0;
}
