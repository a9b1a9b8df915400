// The message window's record and its eight states, each change carried out through a
// prioritised request at the end of the window's frame step.
#include <algorithm>
#include <cstring>

#include "framework/log/log.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_npc_record.h"
#include "game/m_font.h"
#include "game/m_letter_template.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_sound.h"
#include "game/m_string.h"
#include "game/svc_engine.h"
#include "static/debug/gfxprint.h"

namespace {

// Runs a single message window as a state machine: window_frame calls the current state's frame
// step, then mMsg_enter_state carries out the pending request, and the choice window's step comes
// last. Requests pass through mMsg_request_state, which keeps the strongest one, so a request that
// returns 1 is accepted but not yet performed. The usual path is opening, typing and waiting, then
// back to typing or on to closing and closed. Hiding, suspended and reappearing form a side loop
// that returns to typing or waiting.
message_window g_window;

// mMsg_voice_at_draw compares against these same four numbers to recognise plain text, so the two
// places must change together.
constexpr uint8_t kLineColour[4] = {50, 60, 50, 255};

// Leaves the priority at 4 rather than 0, so an open window takes only requests of 5 or more.
// mMsg_reset puts it back to 0, which lets weaker requests open a closed window.
void request_cleared(message_window* w) {
    w->requested_state = -1;
    w->request_priority = 4;
}

// Loads message n into the window's text. A message the game's texts do not hold is told in one
// warning line with what becomes of the talk (`outcome`).
bool load_message(message_window* w, int32_t n, const char* outcome) {
    if (mMsg_load_text(w->text, n, 0)) return true;
    nimbrel::log::log("hmts::data", nimbrel::log::Level::warning, "The game's texts hold no message {}: {}", n,
                      outcome);
    return false;
}

bool change_message(message_window* w, int32_t n, const char* outcome) {
    // A number outside the range is refused without a warning line, and the current text and page
    // stay untouched.
    if (n < 0 || n > kMsgLastMessage) return false;
    if (!load_message(w, n, outcome)) return false;
    // The position must be 0 before mMsg_new_page, which copies it into page_start.
    w->text_position = 0;
    mMsg_new_page(w);
    w->typing_countdown = 20.0f;
    return true;
}

// The grow (1) and shrink (0) steps of the opening, closing, hiding and reappearing; true once
// complete.
bool scale_step(message_window* w, bool grow) {
    // The call that brings the timer to 18 still returns false; the next one fixes the final
    // scale, resets the timer and returns true. With a frame factor of 2, nine calls animate and
    // the tenth reports completion.
    if (w->animation_timer < 18.0f) {
        w->animation_timer += msg_frame_factor();
        const float t = std::clamp(w->animation_timer / 18.0f, 0.0f, 1.0f);
        w->scale_x = w->scale_y = grow ? t : 1.0f - t;
        return false;
    }
    w->scale_x = w->scale_y = grow ? 1.0f : 0.0f;
    w->animation_timer = 0.0f;
    return true;
}

void blink_step(message_window* w) {
    w->blink_timer += msg_frame_factor();
    if (w->blink_timer >= 60.0f) w->blink_timer = 0.0f;
    // Makes a triangle wave over 60 units: timer 0 gives 0, 15 gives 0.5, 30 gives 1 and 45 gives
    // 0.5 again. The result becomes the cursor's alpha, so it fades in and out evenly.
    float b = (w->blink_timer - 30.0f) / 30.0f;
    b = b <= 0.0f ? b + 1.0f : 1.0f - b;
    w->cursor_colour[3] = static_cast<uint8_t>(std::clamp(b, 0.0f, 1.0f) * 255.0f);
}

void page_sound_unless(message_window* w, uint32_t had_request) {
    // An advance asked for by code rather than by a button makes no page sound.
    if (!had_request && !mMsg_at_code(w, 13) && !(w->flags & kMsgFlagNoPageSound)) sound_system_se_start(11);
}

void wait_step(message_window* w) {
    if (w->timed_close > 0.0f) {
        const float before = w->timed_close;
        w->timed_close = std::max(0.0f, w->timed_close - msg_frame_factor());
        // Comparing the values before and after the step makes the close fire once, on the frame
        // where the timer crosses 1, and only if the text stands at code 88. Otherwise the buttons
        // below are still looked at.
        if (before > 1.0f && w->timed_close <= 1.0f && mMsg_at_code(w, 88)) {
            mMsg_request_close(w);
            return;
        }
    }
    const uint16_t pressed = mMsg_pressed_buttons();
    if (!(pressed & 0xCF00) && !w->advance_request) return;
    // While locked, button presses are lost, but advance_request stays set and takes effect once
    // the lock is released.
    if (w->advance_locked) return;
    const uint32_t had_request = w->advance_request;
    const bool at_continue = mMsg_at_code(w, 1);
    if (at_continue && !w->hold_at_continue) {
        // A negative number (-1 after a continue) and numbers above the archive mean none.
        if (w->next_message < 0 || w->next_message > kMsgLastMessage) return;
        // A next message the texts lack would hold the window at this continue for good.
        if (!change_message(w, w->next_message, "the talk ends")) {
            mMsg_request_close(w);
            return;
        }
        if (mMsg_request_typing(w, 0, 5)) page_sound_unless(w, had_request);
        // Both are used up here, so the next continue does nothing until mMsg_set_next_message
        // gives a new number.
        w->advance_request = 0;
        w->next_message = -1;
        return;
    }
    // Any other code is a break inside the same message, so typing goes on from the current
    // position. If the typing request is refused, advance_request is kept and tried again next
    // frame.
    if (!(at_continue || mMsg_at_code(w, 0) || mMsg_at_code(w, 88))) {
        if (!mMsg_request_typing(w, 0, 5)) return;
        page_sound_unless(w, had_request);
        w->advance_request = 0;
        return;
    }
    // Reached at the end of the text, at code 88, or at a continue with hold_at_continue set; an
    // advance there closes the window. With kMsgFlagKeepOpen at code 0 it stays open instead, and
    // kMsgFlagEndKept makes later advances return here.
    if (w->flags & kMsgFlagEndKept) return;
    if (mMsg_at_code(w, 0) && (w->flags & kMsgFlagKeepOpen)) {
        w->flags |= kMsgFlagEndKept;
        return;
    }
    mMsg_request_close(w);
}

int32_t store_request(message_window* w, int32_t state, int32_t priority, int32_t value, uint8_t new_page) {
    // The argument is written only after the request wins, so a refused caller cannot change the
    // argument of the request already pending. The value is a keep flag for typing and waiting,
    // and the return state for suspending, hiding and reappearing.
    if (!mMsg_request_state(w, state, priority)) return 0;
    w->argument.talker = nullptr;
    w->argument.value = value;
    w->argument.new_page = new_page;
    return 1;
}

// The common part of the animated states' entries: state, shown flag, scale, timer.
void begin_animated(message_window* w, int32_t state, uint32_t shown, float scale) {
    w->state = state;
    w->shown = shown;
    w->scale_x = w->scale_y = scale;
    w->animation_timer = 0.0f;
}

void enter_closed(message_window* w) {
    // No request_cleared is needed, since the reset itself drops the request and sets the priority
    // to 0.
    mMsg_reset(w);
    gfxemu_texture_cache_reset();
}

void enter_opening(message_window* w) {
    if (!load_message(w, w->first_message, "the window does not open and the talk ends")) {
        // Asking again would never load it and would refuse every later request below its
        // priority: the request is dropped, the window stays as it was and the talk that waits
        // for it to close ends.
        w->text_loaded = 0;
        w->requested_state = -1;
        w->request_priority = w->state == kMsgClosed ? 0 : 4;
        return;
    }
    Actor* talker = w->argument.talker;
    if (talker != nullptr) {
        uint8_t name[8];
        npc_actor_name(name, talker);
        w->talker = talker;
        w->name_shown = static_cast<uint32_t>(w->opener_name_flag);
        w->name_length = mMsg_trimmed_length(name, 8);
        w->name_y = 64.0f;
        // Centres the name in a span 72 wide that starts at 61: a name 40 wide begins at (72 - 40)
        // * 0.5 + 61 = 77.
        w->name_x = (72.0f - static_cast<float>(font_text_width(name, w->name_length, 1))) * 0.5f + 61.0f;
    } else {
        w->talker = nullptr;
        w->name_shown = 0;
    }
    std::memcpy(w->window_colour, w->opener_colour, 4);
    // Both calls read the talker, name_shown and the message number, so they must come after the
    // load and the talker's setup above.
    mMsg_apply_environment(w);
    mMsg_apply_voice_mode(w);
    begin_animated(w, kMsgOpening, 1, 0.0f);
    w->cursor_shown = 0;
    request_cleared(w);
    w->page_start = 0;
    w->text_position = 0;
    if (talker != nullptr) {
        // The actor's kind group picks the colours of the name and its plate. Each call passes the
        // present alpha back in, so only red, green and blue change.
        switch (npc_actor_kind_group(talker)) {
        case 0:
            msg_set_colour(w->name_text_colour, 0, 0, 15, w->name_text_colour[3]);
            msg_set_colour(w->name_plate_colour, 70, 245, 255, w->name_plate_colour[3]);
            break;
        case 1:
            msg_set_colour(w->name_text_colour, 45, 0, 30, w->name_text_colour[3]);
            msg_set_colour(w->name_plate_colour, 235, 140, 210, w->name_plate_colour[3]);
            break;
        default:
            msg_set_colour(w->name_text_colour, 0, 30, 0, w->name_text_colour[3]);
            msg_set_colour(w->name_plate_colour, 185, 255, 0, w->name_plate_colour[3]);
            break;
        }
    }
    w->text_loaded = 1;
    gfxemu_texture_cache_reset();
}

void enter_waiting(message_window* w) {
    w->flags &= ~kMsgFlagEndKept;
    w->shown = 1;
    w->state = kMsgWaiting;
    const int32_t keep = w->argument.value;
    request_cleared(w);
    // A window that reappears passes 1 and keeps its cursor and blink as they were. A fresh wait
    // starts with a transparent cursor, and shows none while a timed close is running.
    if (keep != 1) {
        w->blink_timer = 0.0f;
        w->cursor_colour[3] = 0;
        w->cursor_shown = w->timed_close == 0.0f;
        w->instant = 0;
    }
}

void enter_typing(message_window* w) {
    w->flags &= ~(kMsgFlagStopMet | kMsgFlagNoArticle | kMsgFlagCapital);
    w->voice_running = 0;
    w->timed_close = 0.0f;
    w->state = kMsgTyping;
    w->shown = 1;
    const int32_t keep = w->argument.value;
    request_cleared(w);
    // No text position is -1, so the first character typed is not mistaken for one already voiced.
    w->last_voiced = -1;
    w->after_choice = 0;
    if (keep != 1) w->cursor_shown = 0;
}

void enter_closing(message_window* w) {
    w->flags &= ~kMsgFlagEnvironment;
    begin_animated(w, kMsgClosing, 1, 1.0f);
    w->cursor_shown = 0;
    if (demo_talk_sounds() != 0 && !(w->flags & kMsgFlagCancelQuiet))
        sound_system_se_start(demo_camera_mode() != 0 ? 32789 : 32773);
    request_cleared(w);
}

void enter_reappearing(message_window* w) {
    if (w->argument.new_page) mMsg_new_page(w);
    w->return_state = w->argument.value;
    // Makes frame_reappearing play its sound and apply the environment and voice mode again, once,
    // on its first step.
    w->flags &= ~kMsgFlagReappearSetUp;
    begin_animated(w, kMsgReappearing, 1, 0.0f);
    request_cleared(w);
}

void enter_suspended(message_window* w) {
    w->return_state = w->argument.value;
    // Cleared once the window is hidden, so one setting of the flag silences one hiding and not
    // the later ones.
    w->flags &= ~kMsgFlagCancelQuiet;
    begin_animated(w, kMsgSuspended, 0, 0.0f);
    request_cleared(w);
}

void enter_hiding(message_window* w) {
    w->return_state = w->argument.value;
    begin_animated(w, kMsgHiding, 1, 1.0f);
    if (!(w->flags & kMsgFlagCancelQuiet)) sound_system_se_start(32773);
    request_cleared(w);
}

using EnterProc = void (*)(message_window*);
// Indexed by the state number, so the order must match the kMsg state values; kFrame below depends
// on the same order.
constexpr EnterProc kEnter[8] = {enter_closed,  enter_opening,     enter_waiting,   enter_typing,
                                 enter_closing, enter_reappearing, enter_suspended, enter_hiding};

void frame_closed(message_window*) {}

void frame_opening(message_window* w) {
    if (scale_step(w, true) && mMsg_request_typing(w, 0, 5)) w->typing_countdown = 20.0f;
}

void frame_waiting(message_window* w) {
    blink_step(w);
    wait_step(w);
}

void frame_typing(message_window* w) {
    // A result of 0 means that typing has stopped for now, and the window goes over to waiting.
    if (mMsg_type_text(w) == 0) mMsg_request_waiting(w, 0, 5);
}

void frame_closing(message_window* w) {
    if (scale_step(w, false)) mMsg_request_state(w, kMsgClosed, 5);
}

void frame_reappearing(message_window* w) {
    if (!(w->flags & kMsgFlagReappearSetUp)) {
        w->flags |= kMsgFlagReappearSetUp;
        sound_system_se_start(32772);
        mMsg_apply_environment(w);
        mMsg_apply_voice_mode(w);
    }
    if (!scale_step(w, true)) return;
    // Any return state other than typing leads to waiting. The argument 1 tells the entry to keep
    // the cursor as it was.
    if (w->return_state == kMsgTyping) {
        mMsg_request_typing(w, 1, 5);
    } else {
        mMsg_request_waiting(w, 1, 5);
    }
}

void frame_hiding(message_window* w) {
    // The return state has to be passed on, because enter_suspended overwrites the record's copy
    // with its argument.
    if (scale_step(w, false)) mMsg_request_suspend(w, w->return_state, 5);
}

using FrameProc = void (*)(message_window*);
// The suspended state shares the empty step of the closed one: it does nothing by itself until a
// request such as mMsg_resume comes in.
constexpr FrameProc kFrame[8] = {frame_closed,  frame_opening,     frame_waiting, frame_typing,
                                 frame_closing, frame_reappearing, frame_closed,  frame_hiding};

void window_frame(PlayState* play) {
    message_window* w = &g_window;
    // The state is copied because mMsg_enter_state may change it; the two tests below compare old
    // and new, so the flags are cleared only on leaving waiting or typing.
    const int32_t state = w->state;
    if (state >= 0 && state < 8) kFrame[state](w);
    mMsg_enter_state(w);
    if (state == kMsgWaiting && w->state != kMsgWaiting) w->flags &= ~kMsgFlagNoPageSound;
    if (state == kMsgTyping && w->state != kMsgTyping) w->flags &= ~kMsgFlagFast;
    choice_frame(&w->choice, play);
}

void window_play_init() {
    mMsg_reset(&g_window);
    choice_defaults(&g_window.choice, nullptr);
}

void window_play_cleanup() { choice_cleanup(&g_window.choice, nullptr); }

// A null window counts as not closed.
int32_t window_is_closed(message_window* w) { return w != nullptr && w->state == kMsgClosed; }

void insert_word_of_window(int32_t slot, const uint8_t* text, int32_t length) {
    mMsg_set_insert_word(&g_window, slot, text, length);
}

void text_archives_init_all() { mMsg_text_archives_init(); }

} // namespace

message_window* message_window_record(void) { return &g_window; }

// The unit of the window's timers: a larger factor advances them further per frame, so that fewer
// frames complete the same animation.
float msg_frame_factor(void) { return static_cast<float>(graph_context()->frame_factor); }

namespace least {
// The message system's preparation of the font list each frame, whose steps nothing gives: it
// does nothing (each line of text sets up its own render state).
void font_list_prepare(GraphContext*) { LEAST_FORM_REACHED(); }
} // namespace least
LEAST_FORM_SLOT(15, font_list_prepare);

void message_window_services(MessageServices& s) {
    s.mMsg_aram_init2 = mMsg_message_archive_init;
    s.text_archives_init = text_archives_init_all;
    s.mMsg_play_init = window_play_init;
    s.mMsg_play_cleanup = window_play_cleanup;
    s.mMsg_frame = window_frame;
    s.mMsg_draw = message_window_draw;
    s.mMsg_get_window = message_window_record;
    s.mMsg_is_closed = window_is_closed;
    s.mMsg_set_insert_word = insert_word_of_window;
    s.font_list_prepare = least::font_list_prepare;
}

void mMsg_text_archives_init(void) {
    choice_aram_init();
    string_aram_init();
    text_letter_archives_init();
}

int32_t mMsg_request_state(message_window* w, int32_t state, int32_t priority) {
    // An equal priority is refused, so the first of two requests at 5 wins. A request at 9, as in
    // mMsg_force_close, still replaces it.
    if (priority <= w->request_priority) return 0;
    w->requested_state = state;
    w->request_priority = priority;
    return 1;
}

void mMsg_enter_state(message_window* w) {
    // With nothing pending the number is -1 and no entry runs. An entry has to clear the request
    // itself, or it would run again on the next frame.
    if (w->requested_state >= 0 && w->requested_state < 8) kEnter[w->requested_state](w);
}

void mMsg_reset(message_window* w) {
    w->text = mMsg_get_text();
    w->text_loaded = 0;
    w->talker = nullptr;
    w->name_length = 0;
    w->cursor_shown = 0;
    w->centre_x = 160.0f;
    w->centre_y = 185.4f;
    w->name_x = 61.0f;
    w->name_y = 64.0f;
    msg_set_colour(w->name_text_colour, 50, 90, 0, 255);
    msg_set_colour(w->name_plate_colour, 160, 215, 30, 255);
    msg_set_colour(w->window_colour, 235, 255, 235, 255);
    for (auto& c : w->line_colours) std::memcpy(c, kLineColour, 4);
    msg_set_colour(w->cursor_colour, 0, 0, 255, 0);
    w->lines_per_page = 4;
    w->current_line = 0;
    w->animation_timer = w->typing_countdown = w->blink_timer = 0.0f;
    w->page_start = w->text_position = 0;
    w->scale_x = 0.0f;
    w->scale_y = 1.0f;
    w->requested_state = -1;
    w->request_priority = 0;
    w->state = kMsgClosed;
    w->shown = w->instant = w->skippable = 0;
    w->next_message = kMsgNoNext;
    w->hold_at_continue = w->advance_request = w->advance_locked = 0;
    std::memset(w->colour_indices, 0, sizeof w->colour_indices);
    // Only the listed flags are cleared; others, such as kMsgFlagSpeech, survive a reset.
    w->flags &= ~(kMsgFlagClick | kMsgFlagKeepOpen | kMsgFlagEndKept | kMsgFlagCancelQuiet | kMsgFlagVoiceOff |
                  kMsgFlagQuiet | kMsgFlagNoSkip);
    sound_set_speech_tone(0);
}

void mMsg_new_page(message_window* w) {
    // Starts the page at the current position without moving it, so a caller that wants another
    // place sets text_position first.
    w->page_start = w->text_position;
    for (auto& c : w->line_colours) std::memcpy(c, kLineColour, 4);
    w->current_line = 0;
}

int32_t mMsg_request_open(message_window* w, Actor* talker, int32_t name_shown, const uint8_t* colour,
                          int32_t first_message, int32_t priority) {
    // The opener's values are stored only if the request is accepted. The text is loaded later, in
    // enter_opening, so a return of 1 does not promise that the window will open.
    if (!mMsg_request_state(w, kMsgOpening, priority)) return 0;
    w->argument = {talker, 0, 0};
    w->opener_name_flag = name_shown;
    // A null colour keeps the colour of the previous opener.
    if (colour != nullptr) std::memcpy(w->opener_colour, colour, 4);
    w->first_message = first_message;
    return 1;
}

int32_t mMsg_close(message_window* w) {
    if (!mMsg_request_state(w, kMsgClosing, 5)) return 0;
    mMsg_new_page(w);
    w->advance_request = 0;
    return 1;
}
int32_t mMsg_request_close(message_window* w) { return mMsg_close(w); }
// Goes straight to closed at the end of the frame step, without the shrinking or the closing
// sound.
int32_t mMsg_force_close(message_window* w) { return mMsg_request_state(w, kMsgClosed, 9); }

int32_t mMsg_hide(message_window* w, int32_t return_state) {
    // The window cannot be hidden while the choice window is in a state other than 0.
    if (choice_window_state(&w->choice) != 0) return 0;
    return mMsg_request_hide(w, return_state, 5);
}
int32_t mMsg_hide_keep_state(message_window* w) { return mMsg_hide(w, w->state); }
int32_t mMsg_hide_then_wait(message_window* w) { return mMsg_hide(w, kMsgWaiting); }

int32_t mMsg_resume(message_window* w, int32_t new_page) {
    if (w->state != kMsgSuspended) return 0;
    // The comparison yields 0 or 1 before the value is narrowed to eight bits; passed directly,
    // 256 would become 0 and lose the new page.
    return mMsg_request_reappear(w, w->return_state, new_page != 0, 5);
}
int32_t mMsg_resume_from_suspend(message_window* w) { return mMsg_resume(w, 1); }

int32_t mMsg_request_typing(message_window* w, int32_t argument, int32_t priority) {
    return store_request(w, kMsgTyping, priority, argument, 0);
}
int32_t mMsg_request_waiting(message_window* w, int32_t argument, int32_t priority) {
    return store_request(w, kMsgWaiting, priority, argument, 0);
}
int32_t mMsg_request_suspend(message_window* w, int32_t return_state, int32_t priority) {
    return store_request(w, kMsgSuspended, priority, return_state, 0);
}
int32_t mMsg_request_hide(message_window* w, int32_t return_state, int32_t priority) {
    return store_request(w, kMsgHiding, priority, return_state, 0);
}
int32_t mMsg_request_reappear(message_window* w, int32_t return_state, int32_t new_page, int32_t priority) {
    return store_request(w, kMsgReappearing, priority, return_state, static_cast<uint8_t>(new_page));
}

// Swaps the text without a state request, so a waiting window stays in waiting. It returns 0 if
// the number is out of range or cannot be loaded.
int32_t mMsg_change_message_now(message_window* w, int32_t n) {
    return change_message(w, n, "the window goes on with the page it shows") ? 1 : 0;
}

void mMsg_set_next_message(message_window* w, int32_t n) { w->next_message = n; }

int32_t mMsg_current_message_no(message_window* w) {
    // Both marks are needed: the window's own one is cleared by a reset or a failed opening, the
    // other belongs to the text record.
    if (w->text_loaded == 0 || w->text == nullptr || w->text->loaded == 0) return -1;
    return w->text->message_no;
}

void mMsg_hold_at_continue(message_window* w) { w->hold_at_continue = 1; }
void mMsg_request_advance(message_window* w) { w->advance_request = 1; }
void mMsg_lock_advance(message_window* w) { w->advance_locked = 1; }
void mMsg_unlock_advance(message_window* w) { w->advance_locked = 0; }
// Lasts until mMsg_reset, and is looked at only when an advance comes at code 0.
void mMsg_keep_open_at_end(message_window* w) { w->flags |= kMsgFlagKeepOpen; }
void mMsg_unlock_typing_speed(message_window* w) { w->flags &= ~kMsgFlagNoSkip; }

int32_t mMsg_state_is_closed(message_window* w) { return w->state == kMsgClosed; }
int32_t mMsg_is_waiting(message_window* w) { return w->state == kMsgWaiting; }
int32_t mMsg_is_closing(message_window* w) { return w->state == kMsgClosing; }
int32_t mMsg_is_suspended(message_window* w) { return w->state == kMsgSuspended; }
int32_t mMsg_state_is(message_window* w, int32_t n) { return w->state == n; }
int32_t mMsg_is_not_hidden(message_window* w) {
    return w->state != kMsgReappearing && w->state != kMsgSuspended && w->state != kMsgHiding;
}
int32_t mMsg_is_waiting_at_continue(message_window* w) { return w->state == kMsgWaiting && mMsg_at_code(w, 1); }
int32_t mMsg_is_end_reached_kept_open(message_window* w) { return (w->flags & kMsgFlagEndKept) != 0; }

void mMsg_debug_print(gfxprint* printer) {
    const message_text* t = g_window.text;
    if (t == nullptr) return;
    gfxprint_set_rgba(printer, 245, 255, 250, 255);
    gfxprint_move_to_cell(printer, 3, 6);
    gfxprint_format(printer, "%5d", t->message_no);
}

// Drops trailing spaces only: "AB" padded to 8 gives 2, and a text of nothing but spaces gives 0.
// A negative length also gives 0.
int32_t mMsg_trimmed_length(const uint8_t* text, int32_t length) {
    while (length > 0 && text[length - 1] == ' ') length--;
    return std::max(length, 0);
}
