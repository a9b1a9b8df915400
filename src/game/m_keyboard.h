// The keyboard window (window kind 10): the on-screen keyboard that other windows open over
// themselves to have text typed into their own buffers. Keys are chosen with the stick and typed
// with A; the pad moves the text cursor; typed text from the computer and pointer presses on the
// keys, legends and text reach it too. The state is the runtime's keyboard_state.
#pragma once

#include <cstdint>

#include "game/menu_runtime.h"

struct PlayState;
struct TwoEndArena;

// What the keyboard edits, as the opening window asks (its argument a).
enum KeyboardUse : int32_t {
    kKeyboardLetter = 0,
    kKeyboardTextBoard = 1,
    kKeyboardNoticeBoard = 2,
    kKeyboardName = 3,
    kKeyboardTagName = 4,
    kKeyboardDiary = 5,
    kKeyboardReceiver = 6,
    kKeyboardCode = 7,
};

// The key action of a frame.
enum KeyboardCommand : uint8_t {
    kKeyNone = 0,
    kKeyRight = 1,
    kKeyLeft = 2,
    kKeyUp = 3,
    kKeyDown = 4,
    kKeyEnd = 5,
    kKeyBackspace = 6,
    kKeyVariant = 7,
    kKeyInsert = 8,
    kKeyWaiting = 9,
};

inline constexpr uint8_t kKeyLineBreak = 205;
inline constexpr uint8_t kKeyBlank = 211;
inline constexpr int32_t kKeyboardColumns = 10;
inline constexpr int32_t kKeyboardRows = 4;
inline constexpr int32_t kKeyboardPages = 3;

// The character of a key by table (layout x 2 + caps), page, row and column.
uint8_t keyboard_page_char(int32_t table, int32_t page, int32_t row, int32_t column);
// The accent variant that follows a character (itself when it has none).
uint8_t keyboard_variant_of(uint8_t c);
// Lines of the text by use (the letter's by part: 1, 6, 1).
int32_t keyboard_lines_by_use(int32_t use);

// The typing bridge of the computer's keyboard (the port's by default): the editor open or
// closed, up to n queued events {kind, value} taken, the text-input area placed.
struct KeyboardEditorBridge {
    void (*notify)(int open, int multi_line);
    int (*take_events)(uint32_t* events, int n);
    void (*set_area)(float x, float y, float height);
};
extern KeyboardEditorBridge keyboard_editor_bridge;

// The key and legend quads (display vertices of 16 bytes, s16 x and y first; null: none): the 40
// key quads in key order, and the panel's vertices with the page tabs and legends.
void keyboard_set_vertices(const void* keys, const void* panel);
// Declares the key and panel vertices as game data.
void keyboard_data_tables(void);

// Window-table procedures. Opened with argument a the use, argument b the capacity (0: the
// keyboard's own rule), the text as data and the line width as extra value.
void keyboard_ct(submenu_manager* manager);
void keyboard_dt(submenu_manager* manager);
void keyboard_set(submenu_manager* manager);
void keyboard_move(submenu_manager* manager);
void keyboard_draw(submenu_manager* manager, PlayState* play);
void keyboard_draw_cursor(PlayState* play, TwoEndArena* list, float x, float y);
void keyboard_draw_end_mark(PlayState* play, TwoEndArena* list, float x, float y);

// Text editing (the keyboard's state and its window). Widths are the font's proportional ones,
// or 12-pixel cells while the keyboard edits a secret code (fixed cells set).
extern uint8_t keyboard_fixed_cells;
int32_t keyboard_char_width(const keyboard_state* k, uint8_t c);
// Lays out n characters of text into lines of line_width pixels: fills column, line and pixel x
// of the position after them and returns 0 when all fit, else 1 (a break) or 2 (a wrap) for the
// character that passed the last line.
int32_t keyboard_layout(const keyboard_state* k, const uint8_t* text, int32_t n, int16_t* col, int16_t* line,
                        int16_t* x);
// The cursor's column, line and x from the first cursor characters, then the wrap of a cursor
// that stands before a character that no longer fits.
void keyboard_layout_cursor(keyboard_state* k);
// The cursor on its line at the boundary nearest to its remembered x.
void keyboard_cursor_from_x(keyboard_state* k);
void keyboard_clear_text(keyboard_state* k);
// The use's edit procedure on the frame's command.
void keyboard_edit(submenu_manager* manager, keyboard_state* k);
void keyboard_close(submenu_manager* manager);
void keyboard_warn(submenu_manager* manager, int32_t message);
// Makes a letter part active (0 header, 1 body, 2 footer).
void keyboard_set_letter_part(submenu_manager* manager, keyboard_state* k, int32_t part);
// The pointer placed in the text of a letter or a notice (window coordinates of the keyboard's
// frame: x from the left, y down).
void keyboard_pointer_text(submenu_manager* manager, keyboard_state* k, float x, float y);
// The character of the key under the key cursor.
uint8_t keyboard_key_char(const keyboard_state* k);
