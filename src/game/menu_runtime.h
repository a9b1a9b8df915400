// The menu runtime the menu windows run in: the submenu manager's request fields, the overlay's
// work area with one window state per kind, the keyboard's state record, and the overlay's
// services (slides, window return, views, icons, the item-tag list service, the hand and pocket
// notices, the design helpers). The services are a table of procedures that the program fills with
// the overlay's own; tests install theirs.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/mail_letter.h"

struct PlayState;
struct Q64Mtx;
struct TwoEndArena;
struct submenu_manager;

// Window kinds of the window table.
enum SubmenuKind : int32_t {
    kSubmenuNone = 0,
    kSubmenuPocket = 1,
    kSubmenuTextBoard = 2,
    kSubmenuClock = 3,
    kSubmenuNameEntry = 4,
    kSubmenuMap = 5,
    kSubmenuNoticeBoard = 6,
    kSubmenuLoan = 7,
    kSubmenuTownTune = 8,
    kSubmenuBirthday = 9,
    kSubmenuKeyboard = 10,
    kSubmenuMailbox = 11,
    kSubmenuLetterView = 12,
    kSubmenuLetterAddress = 13,
    kSubmenuStall = 14,
    kSubmenuConfirm = 15,
    kSubmenuWarning = 16,
    kSubmenuLetterStorage = 17,
    kSubmenuDiaryQuestion = 18,
    kSubmenuPlaceholder = 19,
    kSubmenuCatalogue = 20,
    kSubmenuMusicList = 21,
    kSubmenuBank = 22,
    kSubmenuDesignChoice = 23,
    kSubmenuDesignStorage = 24,
    kSubmenuDesignEditor = 25,
    kSubmenuLink = 26,
    kSubmenuDiary = 27,
    kSubmenuCalendar = 28,
    kSubmenuCodeMake = 29,
    kSubmenuCodeEntry = 30,
    kSubmenuItemTag = 31,
    kSubmenuHand = 32,
    kSubmenuPortrait = 33,
};
inline constexpr int32_t kSubmenuWindowKinds = 34;
inline constexpr int32_t kSubmenuStateKinds = 31;

using submenu_move_proc = void (*)(submenu_manager* manager);
using submenu_draw_proc = void (*)(submenu_manager* manager, PlayState* play);

// Slide flags: bit 0 slides in (toward rest), bit 1 the negative direction, bit 2 along y.
enum SubmenuSlideFlag : int16_t {
    kSlideIn = 0x1,
    kSlideNegative = 0x2,
    kSlideAlongY = 0x4,
};

// One window kind's state record in the overlay.
struct submenu_window_state {
    int32_t kind;
    // Index into the window's five-entry move table: 0 sliding, 1 main, 2 and 3 its own, 4 done.
    int32_t state;
    int32_t parent_kind;
    submenu_move_proc parent_move;
    submenu_draw_proc parent_draw;
    int32_t child_kind;
    // Offset from the resting place (x right, y up) and the slide speed per axis.
    float position_x, position_y;
    float speed_x, speed_y;
    int32_t window_use[3];
    int32_t started;
    int32_t next_state;
    int16_t slide_flags;
    int16_t step_toggle;
    // The request's arguments; windows also return results through them (the confirmation and
    // warning windows leave their answer in arg_b).
    int32_t arg_a, arg_b;
    void* data;
    int64_t extra;
    // The slide's own fraction-of-a-frame accumulator.
    float step_accumulator;
};

// One entry of the window table.
struct submenu_window_entry {
    void (*construct)(submenu_manager* manager);
    void (*destruct)(submenu_manager* manager);
    void (*set)(submenu_manager* manager);
    int32_t constructed;
};

// Bits of the overlay's repeat buttons: game buttons, with the directions in the low nibble.
inline constexpr uint32_t kMenuA = 0x8000, kMenuB = 0x4000, kMenuStart = 0x1000;
inline constexpr uint32_t kMenuRight = 0x1, kMenuLeft = 0x2, kMenuDown = 0x4, kMenuUp = 0x8;

// The pocket window's player picture: the animation shown, the held-tool model (40 none), the
// animation asked for, the picture's timer, the body animation pair in use and the umbrella
// patterns.
struct pocket_picture_state {
    int16_t anim;
    int16_t tool;
    int16_t request;
    int16_t timer;
    int16_t pair;
    int16_t umbrella[2];
    float timer_fraction;
};

// The overlay's work area, one per open menu (cleared at every overlay start).
struct submenu_overlay {
    pocket_picture_state picture;
    // The window-table entries constructed so far, in construction order (each kind at most once).
    int32_t stack_count;
    submenu_window_entry* stack[kSubmenuWindowKinds];
    submenu_window_state window_states[kSubmenuStateKinds];
    // The current window's procedures, called once a frame by the overlay.
    submenu_move_proc move_proc;
    submenu_draw_proc draw_proc;
    submenu_move_proc hand_move, tag_move;
    submenu_draw_proc hand_draw, tag_draw;
    // The menu input word of the frame: buttons pressed this frame plus repeated direction bits
    // 0x1 right, 0x2 left, 0x4 down, 0x8 up.
    int32_t repeat_buttons;
    // The key repeat: the previous frame's word, steps to the next repeat and its own fraction.
    int32_t repeat_previous;
    int16_t repeat_timer;
    float repeat_fraction;
    // Texture scroll positions for moving backgrounds.
    float scroll[2];
    // Each window's own work record by window kind (null while that window is closed).
    void* window_data[kSubmenuWindowKinds];
    // The 2-D projection loaded by the view set-up of this frame.
    const Q64Mtx* saved_projection;
};

// One entry of the manager's hand-over list.
struct submenu_handover {
    uint16_t item;
    uint8_t slot;
    uint8_t spare;
};
inline constexpr int32_t kSubmenuHandovers = 15;

// The submenu manager, embedded in the play state: requests, process state, the overlay's
// procedures and the hand-over list. Its first two fields are the ones the play state reads.
struct submenu_manager {
    // Background freeze: 0 none, 1 capture asked, 2 captured, 3 frozen picture shown, 4 a menu
    // without capture.
    int32_t capture_state;
    // 0 idle, 1 wait, 2 prepare, 3 run, 4 finish; a menu counts as open while it is not 0.
    int32_t process_state;
    int32_t requested_kind;
    int32_t current_kind;
    int32_t arg_a, arg_b;
    void* data;
    int64_t extra;
    // Set to 2 when a menu ends and counted down by the idle steps.
    int32_t cooldown;
    // Copies of the code-overlay link word.
    int32_t link_words[2];
    submenu_overlay* overlay;
    // The overlay's procedure of the run state and what the play draw calls while the menu shows.
    submenu_move_proc frame_proc;
    submenu_draw_proc draw_proc;
    uint8_t menu_letter[kMailLetterBytes];
    uint8_t menu_open;
    // How the chosen item reaches the player: 7 at prepare; 12 hands the town tune to the player.
    uint8_t handover_action;
    uint8_t prepare_byte;
    // While set the open buttons do nothing.
    uint8_t open_blocked;
    // 1 when a menu ends, counted down by the idle steps; the open buttons wait for 0.
    uint8_t reopen_guard;
    // Where a released fish flies: the water ahead that the pockets' release found, or where the
    // fishing float last started a reel-in.
    Vec3f release_position;
    int16_t handover_capacity;
    uint8_t handover_count;
    submenu_handover handover_list[kSubmenuHandovers];
    // The submenu's scratch memory: windows take buffers at the pointer and advance it.
    uint8_t* scratch;
    // The idle state's fraction of a step.
    float idle_fraction;
};

// The keyboard window's state record (window kind 10).
struct keyboard_state {
    // Stick direction 0 left, 2 up, 4 right, 6 down, 8 neutral; 1 when it changed this frame.
    uint8_t stick_dir;
    uint8_t stick_dir_changed;
    uint8_t key_column, key_row;
    uint8_t stick_repeat;
    uint8_t page, caps, abc_layout;
    uint32_t pad_repeat_mask;
    int16_t blink;
    uint8_t pad_repeat_phase;
    uint8_t pad_repeat_speedup;
    uint8_t pad_repeat_wait;
    // The key action of the frame (0 none, 1 cursor right, 2 cursor left, 3 line up, 4 line down,
    // 5 end of typing, 6 delete, 7 next form, 8 enter a character, 9 waiting for a repeat), the
    // character that 8 enters, and 1 when the action took effect.
    uint8_t command;
    uint8_t char_code;
    uint8_t changed;
    int16_t cursor;
    int16_t capacity;
    int16_t lines;
    int16_t line_width;
    int16_t length;
    // The next form of the character before the text cursor, -1 when none.
    int16_t variant;
    int16_t cursor_col;
    int16_t cursor_line;
    int16_t cursor_x;
    uint8_t* text;
    void (*draw_end_mark)(PlayState* play, TwoEndArena* list, float x, float y);
    void (*draw_cursor)(PlayState* play, TwoEndArena* list, float x, float y);
    // 2 while repeating at the middle rate, 3 at the fast rate (0 or 1 none).
    uint8_t pad_repeat_level;
    float pad_repeat_acc;
    float stick_repeat_acc;
    float blink_acc;
};

// The item-tag list service's view of the letter storage: masks over the 20 slots of the shown
// folder (bit k slot k) and whether a move is under way.
struct item_tag_letter_view {
    uint32_t hidden_mask;
    uint32_t highlight_mask;
    uint32_t selection_mask;
    uint8_t moving;
};

// Hand window notices: a page or drawer turn starts or ends; the window under the hand was set
// up again.
enum HandNotice : int32_t {
    kHandTurnStart = 0,
    kHandTurnEnd = 1,
    kHandOwnerSet = 2,
};

// The overlay's services.
struct MenuRuntime {
    // Requests (stores the kind and arguments; the window opens on a later frame).
    void (*submenu_set_request)(submenu_manager* manager, int32_t kind, int32_t arg_a, int32_t arg_b, void* data,
                                int64_t extra);
    // Slides and the window return.
    void (*submenu_ovl_slide_start)(submenu_window_state* window, int16_t flags);
    void (*submenu_ovl_slide_step)(submenu_manager* manager, submenu_window_state* window);
    void (*submenu_ovl_open_window)(submenu_manager* manager, submenu_window_state* window);
    // Views: mode 1 the fresh 2-D projection, mode 0 back to 2-D after a model; the font set-up
    // before text; the 2-D set-up list windows call before their pieces; a 3-D view for a model.
    void (*submenu_ovl_set_view)(submenu_manager* manager, TwoEndArena* list, int32_t mode);
    void (*submenu_ovl_font_setup)(submenu_manager* manager, PlayState* play);
    void (*submenu_ovl_setup_2d)(submenu_manager* manager, TwoEndArena* list);
    void (*submenu_ovl_set_model_view)(TwoEndArena* list, float eye_distance, float look_height, int32_t screen_x,
                                       int32_t screen_y, int16_t pitch, int32_t width, int32_t height);
    // Icons.
    void (*submenu_ovl_draw_item_icon)(TwoEndArena* list, float x, float y, float scale, uint16_t item, int32_t present,
                                       int32_t selectable, int32_t variant, int32_t shadow, int32_t highlight);
    void (*submenu_ovl_draw_letter_icon)(TwoEndArena* list, float x, float y, float scale, const uint8_t* letter,
                                         int32_t selectable, int32_t shadow, int32_t highlight);
    void (*submenu_ovl_draw_design)(TwoEndArena* list, float x, float y, float scale, uint16_t code, int32_t shadow);
    // The pocket window: told after a pocket item changed; its highlight counter.
    void (*pocket_item_changed)(submenu_manager* manager);
    int32_t (*pocket_highlight_counter)(submenu_manager* manager);
    // The item-tag list service: opened once with a list kind by its owner; its frame procedure,
    // its set procedure, its drawing; told when the owner's turn animation ended.
    void (*item_tag_list_open)(submenu_manager* manager, int32_t list_kind);
    void (*item_tag_list_frame)(submenu_manager* manager);
    void (*item_tag_list_set)(submenu_manager* manager);
    void (*item_tag_list_draw)(submenu_manager* manager, PlayState* play);
    void (*item_tag_turn_end)(submenu_manager* manager);
    // The letter storage as the list service shows it: its masks and a slot's drawing place.
    const item_tag_letter_view* (*item_tag_letter_state)(submenu_manager* manager);
    void (*item_tag_letter_slot_place)(submenu_manager* manager, int32_t slot, float* x, float* y);
    // The hand window (turn start and end, its owner set up again).
    void (*hand_window_notice)(submenu_manager* manager, int32_t notice);
    // Design helpers of the design-choice window and the player's design list.
    uint8_t (*submenu_design_byte)(submenu_manager* manager, int32_t position);
    const uint16_t* (*design_palette)(int32_t n);
    void (*design_set_texture)(uint8_t* design, const uint8_t* source);
    void (*design_swap_records)(uint8_t* a, uint8_t* b);
    void (*design_order_swap)(submenu_manager* manager, int32_t a, int32_t b);
    void (*design_choice_write_back)(submenu_manager* manager);
};

MenuRuntime& menu_runtime();
// The program's table: the overlay's calls.
MenuRuntime menu_runtime_program_table();
void install_menu_runtime(const MenuRuntime& table);

void submenu_set_request(submenu_manager* manager, int32_t kind, int32_t arg_a, int32_t arg_b, void* data,
                         int64_t extra);
void submenu_request_window(submenu_manager* manager, int32_t kind, int32_t arg_a, int32_t arg_b);
void submenu_ovl_slide_start(submenu_window_state* window, int16_t flags);
void submenu_ovl_slide_step(submenu_manager* manager, submenu_window_state* window);
void submenu_ovl_open_window(submenu_manager* manager, submenu_window_state* window);
void submenu_ovl_set_view(submenu_manager* manager, TwoEndArena* list, int32_t mode);
void submenu_ovl_font_setup(submenu_manager* manager, PlayState* play);
void submenu_ovl_setup_2d(submenu_manager* manager, TwoEndArena* list);
void submenu_ovl_draw_letter_icon(TwoEndArena* list, float x, float y, float scale, const uint8_t* letter,
                                  int32_t selectable, int32_t shadow, int32_t highlight);
void submenu_ovl_draw_item_icon(TwoEndArena* list, float x, float y, float scale, uint16_t item, int32_t present,
                                int32_t selectable, int32_t variant, int32_t shadow, int32_t highlight);

// Fixed helpers of the overlay: whether (x, y) lies in the box of a quad's four vertices (16-byte
// display vertices, s16 x and y first) widened by the margin; a triangle wave over n frames of
// the frame counter.
int32_t submenu_ovl_point_in_quad(const void* quad, float x, float y, float margin);
float submenu_ovl_blink(uint32_t frame_counter, int32_t n);

// Lookups in a manager's overlay: a kind's window state and work record (null without overlay).
submenu_window_state* submenu_window(submenu_manager* manager, int32_t kind);
void* submenu_window_data(submenu_manager* manager, int32_t kind);
// The work record of a window kind, as its own type.
template <class T>
T* submenu_work(submenu_manager* manager, int32_t kind) {
    return static_cast<T*>(submenu_window_data(manager, kind));
}
keyboard_state* submenu_keyboard(submenu_manager* manager);
// 1 when the kind's window has closed: its state 0 with next state 4.
int32_t submenu_window_closed(submenu_manager* manager, int32_t kind);

namespace hmts {
struct GamePointerState;
}
// The game pointer while it is in use and inside the view (null otherwise). Its pressed bits:
// 0x1 the primary button, 0x4 the secondary button.
const hmts::GamePointerState* submenu_pointer(void);
inline constexpr uint32_t kPointerPrimary = 0x1;
inline constexpr uint32_t kPointerSecondary = 0x4;

// Whole frame steps of this frame over a window's own accumulator (the fraction is kept).
int32_t submenu_frame_steps(float* accumulator);
