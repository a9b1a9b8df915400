// The one message window: its record with the loaded text and the embedded answer window, the
// window's prioritised state machine, the text archives and typing with its control codes, the
// answer window, the window's drawing and the talker's speech sound.
#pragma once

#include <cstdint>

#include "game/svc_messages.h"

struct PlayState;
struct GraphContext;
struct gfxprint;
struct Actor;

inline constexpr int32_t kMsgLastMessage = 16272;
inline constexpr int32_t kMsgTextLimit = 1536;
inline constexpr int32_t kMsgTextBuffer = 1600;
inline constexpr int32_t kMsgNoNext = 65535;
inline constexpr int32_t kChoiceLastAnswer = 606;

enum MsgState : int32_t {
    kMsgClosed,
    kMsgOpening,
    kMsgWaiting,
    kMsgTyping,
    kMsgClosing,
    kMsgReappearing,
    kMsgSuspended,
    kMsgHiding,
};

enum MsgFlag : uint32_t {
    kMsgFlagClick = 0x1,
    kMsgFlagNoPageSound = 0x2,
    kMsgFlagReappearSetUp = 0x4,
    kMsgFlagStopMet = 0x8,
    kMsgFlagEnvironment = 0x10,
    kMsgFlagSpeech = 0x20,
    kMsgFlagKeepOpen = 0x40,
    kMsgFlagEndKept = 0x80,
    kMsgFlagFast = 0x100,
    kMsgFlagVoiced = 0x400,
    kMsgFlagCancelQuiet = 0x800,
    kMsgFlagVoiceOff = 0x1000,
    kMsgFlagQuiet = 0x2000,
    kMsgFlagNoSkip = 0x4000,
    kMsgFlagNoArticle = 0x8000,
    kMsgFlagCapital = 0x10000,
    kMsgFlagMorning = 0x20000,
    kMsgFlagExtended = 0x40000,
};

struct message_text {
    uint32_t loaded;
    int32_t message_no;
    int32_t length; // just past the first stop code
    int32_t value;
    uint8_t text[kMsgTextBuffer];
};

struct choice_window {
    float x, y;
    float start_x, start_y;
    float target_x, target_y;
    uint8_t answer_colour[4];
    float text_x, text_y;
    float scale_x, scale_y;
    uint8_t answers[6][16];
    int32_t answer_lengths[6];
    uint8_t chosen_text[16];
    int32_t chosen_length;
    int32_t answer_count;
    int32_t chosen_answer;
    int32_t cursor;
    uint8_t cursor_colour[4];
    uint8_t marker_colour[4];
    float open_fraction;
    int32_t state;
    int32_t requested_state;
    int32_t shown;
    int32_t repeat_mode;
    float repeat_timer;
    float animation_timer;
    uint8_t last_is_cancel;
    uint8_t cancel_ends_quietly;
};

// The pending request's argument: the talker of an opening, else a value and a new-page flag.
struct MsgRequestArgument {
    Actor* talker;
    int32_t value;
    uint8_t new_page;
};

struct message_window {
    uint32_t text_loaded;
    message_text* text;
    float centre_x, centre_y;
    Actor* talker;
    uint32_t name_shown;
    int32_t name_length;
    float name_x, name_y;
    uint32_t cursor_shown;
    uint8_t insert_words[20][16];
    uint32_t insert_articles[20];
    uint8_t item_words[5][16];
    uint32_t item_articles[5];
    uint8_t free_text[132];
    uint8_t name_text_colour[4];
    uint8_t name_plate_colour[4];
    uint8_t window_colour[4];
    uint8_t line_colours[4][4];
    uint8_t cursor_colour[4];
    int32_t lines_per_page;
    int32_t current_line;
    choice_window choice;
    float timed_close;
    int16_t talker_voice;
    int32_t last_voiced;
    uint8_t voice[3]; // first, extension, look-ahead
    int8_t after_choice;
    uint8_t stopped_at_code;
    uint32_t environment_kind;
    uint8_t colour_indices[3]; // slots 1, 2, 5
    uint8_t voice_running;
    uint32_t flags;
    float animation_timer;
    float typing_countdown;
    float blink_timer;
    int32_t page_start;
    int32_t text_position;
    float scale_x, scale_y;
    int32_t requested_state;
    int32_t request_priority;
    int32_t state;
    uint32_t shown;
    uint32_t instant;
    uint32_t skippable;
    int32_t next_message;
    uint32_t hold_at_continue;
    uint32_t advance_request;
    uint32_t advance_locked;
    uint8_t voiced_this_frame;
    int32_t return_state;
    MsgRequestArgument argument;
    int32_t first_message;
    int32_t opener_name_flag;
    uint8_t opener_colour[4];
};

// Small helpers of the message modules: an (r, g, b, a) colour, the same as a primitive-colour
// word, and the frame factor the window's timers advance by.
inline void msg_set_colour(uint8_t* dst, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
    dst[3] = a;
}
inline uint32_t msg_rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 | a;
}
float msg_frame_factor(void);

// Window. mMsg_get_window, mMsg_frame, mMsg_draw, mMsg_play_init, mMsg_play_cleanup,
// mMsg_is_closed and mMsg_aram_init2 are the message table's entries (svc_messages.h); the
// table's defaults are this module's procedures, installed by message_window_services.
void message_window_services(MessageServices& s);
message_window* message_window_record(void);
void message_window_draw(PlayState* play);
int32_t mMsg_request_state(message_window* w, int32_t state, int32_t priority);
void mMsg_enter_state(message_window* w);
void mMsg_reset(message_window* w);
void mMsg_new_page(message_window* w);
int32_t mMsg_request_open(message_window* w, Actor* talker, int32_t name_shown, const uint8_t* colour,
                          int32_t first_message, int32_t priority);
int32_t mMsg_close(message_window* w);
int32_t mMsg_request_close(message_window* w);
int32_t mMsg_force_close(message_window* w);
int32_t mMsg_hide(message_window* w, int32_t return_state);
int32_t mMsg_hide_keep_state(message_window* w);
int32_t mMsg_hide_then_wait(message_window* w);
int32_t mMsg_resume(message_window* w, int32_t new_page);
int32_t mMsg_resume_from_suspend(message_window* w);
int32_t mMsg_request_typing(message_window* w, int32_t argument, int32_t priority);
int32_t mMsg_request_waiting(message_window* w, int32_t argument, int32_t priority);
int32_t mMsg_request_suspend(message_window* w, int32_t return_state, int32_t priority);
int32_t mMsg_request_hide(message_window* w, int32_t return_state, int32_t priority);
int32_t mMsg_request_reappear(message_window* w, int32_t return_state, int32_t new_page, int32_t priority);
int32_t mMsg_change_message_now(message_window* w, int32_t n);
void mMsg_set_next_message(message_window* w, int32_t n);
int32_t mMsg_current_message_no(message_window* w);
void mMsg_hold_at_continue(message_window* w);
void mMsg_request_advance(message_window* w);
void mMsg_lock_advance(message_window* w);
void mMsg_unlock_advance(message_window* w);
void mMsg_keep_open_at_end(message_window* w);
void mMsg_unlock_typing_speed(message_window* w);
int32_t mMsg_state_is_closed(message_window* w);
int32_t mMsg_is_waiting(message_window* w);
int32_t mMsg_is_closing(message_window* w);
int32_t mMsg_is_suspended(message_window* w);
int32_t mMsg_state_is(message_window* w, int32_t n);
int32_t mMsg_is_not_hidden(message_window* w);
int32_t mMsg_is_waiting_at_continue(message_window* w);
int32_t mMsg_is_end_reached_kept_open(message_window* w);
uint16_t mMsg_pressed_buttons(void);
void mMsg_debug_print(gfxprint* printer);
// The game core's name of the debug print.
inline void mMsg_debug_display(gfxprint* printer) { mMsg_debug_print(printer); }
int32_t mMsg_trimmed_length(const uint8_t* text, int32_t length);

// Text archives and typing. The message archive's ARAM addresses (the table's mMsg_aram_init2).
void mMsg_message_archive_init(void);
void mMsg_text_archives_init(void);
// An archive entry's ARAM start and length (0, 0 when missing or empty).
void mMsg_archive_entry(uint32_t table, uint32_t data, int32_t n, uint32_t* start, uint32_t* length);
// Fetches an entry of at most `capacity` bytes into dst (32-byte aligned fetch, moved down);
// returns the length, 0 for an empty, missing or oversized entry.
int32_t mMsg_archive_fetch(uint32_t table, uint32_t data, int32_t n, uint8_t* dst, int32_t capacity);
message_text* mMsg_get_text(void);
int32_t mMsg_load_text(message_text* t, int32_t n, int32_t value);
// The number of the last message a text loaded (-1 none).
extern int32_t last_message_no;
// Told each number a text is asked to load, found or not (null: nobody watches).
extern void (*message_load_watch)(int32_t n);
int32_t mMsg_run_control_code(message_window* w, int32_t* pos);
int32_t mMsg_type_text(message_window* w);
int32_t mMsg_code_length_at(message_window* w, int32_t pos);
int32_t mMsg_text_splice(uint8_t* buffer, int32_t to, int32_t from, int32_t end, int32_t pad);
int32_t mMsg_at_code(message_window* w, int32_t code);
void mMsg_set_insert_word(message_window* w, int32_t slot, const uint8_t* text, int32_t length);
int32_t mMsg_set_insert_word_ex(message_window* w, int32_t slot, const uint8_t* text, int32_t length,
                                int32_t colour_index, int32_t article);
void mMsg_set_insert_word_article(message_window* w, int32_t slot, const uint8_t* text, int32_t length,
                                  int32_t article);
void mMsg_set_insert_word_value(message_window* w, int32_t slot, const uint8_t* text, int32_t length,
                                int32_t colour_index);
void mMsg_set_insert_item(message_window* w, int32_t slot, const uint8_t* text, int32_t length);
void mMsg_set_insert_item_with_article(message_window* w, int32_t slot, const uint8_t* text, int32_t length,
                                       int32_t article);
void mMsg_set_free_text(message_window* w, int32_t slot, const uint8_t* text, int32_t length);
// Runs the insertion of code k (kind 2) at pos of a text of `end` bytes in a buffer of
// `capacity`; returns the new end. Colour spans and capitals only when `full` is set.
int32_t mMsg_insert_at(message_window* w, uint8_t* text, int32_t pos, int32_t end, int32_t capacity, int32_t full);

// Speech sound.
int32_t mMsg_char_voice_raw(uint8_t ch);
int32_t mMsg_char_voice(uint8_t ch);
int32_t mMsg_char_voice_grouped(uint8_t ch);
int32_t mMsg_voice_char(message_window* w, int32_t pos);
void mMsg_voice_stop(message_window* w);
int32_t mMsg_voice_mode(message_window* w);
// The voice option (0-2) the start-up hosts store: the common block's second option.
int32_t player_voice_option(void);
void mMsg_apply_voice_mode(message_window* w);
int32_t mMsg_voice_allowed(message_window* w);
int32_t mMsg_is_special_range(int32_t n);
int32_t mMsg_is_special_range2(int32_t n);
int32_t mMsg_apply_environment(message_window* w);
void mMsg_set_environment(message_window* w);
void mMsg_voice_off(message_window* w);
void mMsg_set_voice_quiet(message_window* w, int32_t apply);
void mMsg_clear_voice_quiet(message_window* w, int32_t apply);
int32_t mMsg_voice_started(void);
// The sound started when the line drawer reaches the voiced character.
void mMsg_voice_at_draw(message_window* w, float scale_x, float scale_y, float line_scale, const uint8_t* colour);

// Drawing.
void mMsg_load_graphics(void);
// The named storage that the asset rows fill: the window, name plate and answer window
// graphics, the font and the item-name tables, each handed to `add`.
using MsgAssetAdd = void (*)(const char* name, void* data, uint32_t size);
void message_asset_destinations(MsgAssetAdd add);
void choice_asset_destinations(MsgAssetAdd add);

// Answer window.
choice_window* choice_get_window(void);
void choice_set_answers(choice_window* c, const uint8_t* t0, int32_t n0, const uint8_t* t1, int32_t n1,
                        const uint8_t* t2, int32_t n2, const uint8_t* t3, int32_t n3, const uint8_t* t4, int32_t n4,
                        const uint8_t* t5, int32_t n5);
int32_t choice_add_answer(choice_window* c, const uint8_t* text, int32_t n);
void choice_load_answer_text(choice_window* c, uint8_t* dst, int32_t n, Actor* talker);
int32_t choice_selected_answer(choice_window* c);
void choice_clear_answer(choice_window* c);
int32_t choice_window_state(choice_window* c);
int32_t choice_is_selecting(choice_window* c);
void choice_request_state(choice_window* c, int32_t n);
void choice_set_last_is_cancel(choice_window* c);
void choice_set_cancel_ends_quietly(choice_window* c);
void choice_aram_init(void);
void choice_load_graphics(void);
void choice_defaults(choice_window* c, PlayState* play);
void choice_cleanup(choice_window* c, PlayState* play);
void choice_frame(choice_window* c, PlayState* play);
void choice_draw(choice_window* c, PlayState* play, int32_t list);
void choice_layout(choice_window* c);
int32_t choice_hit_test(const choice_window* c, float px, float py);
