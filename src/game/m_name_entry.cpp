/*
 * Runs a one-line text panel that serves seven purposes while the keyboard window does the
 * editing. Opening it blanks the text buffer of the chosen use and gives that same buffer to the
 * keyboard, so the panel only has to draw what is there. The move procedure slides the panel,
 * waits for the keyboard to finish, and then delivers a result for the song and word uses. The use
 * and its buffer are looked up again from the window's arguments at each step, so those must not
 * change while the panel is open.
 */
#include "game/m_name_entry.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include "game/m_keyboard.h"
#include "game/m_land.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"

#include <cstring>

namespace {

// The overlay's name-entry flag (the window's slot in the work area).
uint8_t g_open_flag;
// Holds the text of use 2 while it is typed. Its 10 bytes match that use's length in kUses, and
// finish_step copies it out at the end.
uint8_t g_word[10];
uint8_t g_song_table[kSongNames][kSongNameChars];
const uint8_t* g_song_names = nullptr;

// Indexed by use. The title length must equal the title's character count, and the text length
// must fit the buffer from target_of, because the constructor blanks that many bytes.
const name_entry_use kUses[kNameEntryUses] = {
    {120, 72, 1.0f, 132, 45, 0.875f, "Enter your name.", 16, 8, 80, {0, 0, 255}, "assets/nam_win_v.bin:0"},
    {118, 74, 1.0f, 134, 43, 0.875f, "Enter Destination.", 18, 8, 80, {215, 15, 0}, "assets/nam_win_v.bin:1"},
    {100, 76, 1.0f, 134, 45, 0.875f, "Enter something!", 16, 10, 120, {235, 75, 0}, "assets/nam_win_v.bin:2"},
    {79, 79, 1.0f, 154, 43, 1.0f, "Say it!", 7, 16, 160, {85, 30, 235}, "assets/nam_win_v.bin:3"},
    {82, 76, 1.0f, 138, 41, 0.875f, "Request a song!", 15, 16, 160, {50, 50, 235}, "assets/nam_win_v.bin:4"},
    {82, 69, 1.0f, 142, 37, 0.875f, "Enter a name.", 13, 16, 160, {50, 40, 50}, "assets/nam_win_v.bin:5"},
    {118, 75, 1.0f, 121, 40, 0.875f, "Enter a destination.", 20, 8, 80, {175, 70, 40}, "assets/nam_win_v.bin:6"},
};

// An argument outside 0 to 6 falls back to use 0, so the result can index kUses directly.
int32_t use_of(const submenu_window_state* w) { return w->arg_a >= 0 && w->arg_a < kNameEntryUses ? w->arg_a : 0; }

// Can return null, when there is no current player or the caller passed no data; users of the
// result check for that.
uint8_t* target_of(const submenu_window_state* w) {
    switch (use_of(w)) {
    case 0: {
        uint8_t* player = player_current();
        return player != nullptr ? player + kPrName : nullptr;
    }
    case 1: return mLd_town_name();
    case 2: return g_word;
    default: return static_cast<uint8_t*>(w->data);
    }
}

// Does nothing until the keyboard's next_state reads 4, then starts the slide and delivers the
// result once.
void finish_step(submenu_manager* m, submenu_window_state* w) {
    const submenu_window_state* kw = submenu_window(m, kSubmenuKeyboard);
    if (kw->next_state != 4) return;
    submenu_ovl_slide_start(w, kSlideAlongY);
    const int32_t use = use_of(w);
    if (use == 4) {
        const uint8_t* text = target_of(w);
        uint16_t item = kSongUnknown;
        // The comparison covers the full 16 characters, so trailing blanks must match too. Song 3
        // gives 0x2A03; no match leaves 0x2A37, the code just after the last of the 55 songs.
        for (int32_t n = 0; text != nullptr && n < kSongNames; n++) {
            if (std::memcmp(text, g_song_table[n], kSongNameChars) == 0) {
                item = static_cast<uint16_t>(kSongItemBase + n);
                break;
            }
        }
        m->handover_list[0].item = item;
    } else if (use == 2 && w->data != nullptr) {
        // The caller's buffer must hold 10 bytes and receives them only here, so it keeps its old
        // content during typing.
        std::memcpy(w->data, g_word, sizeof g_word);
    }
}

} // namespace

const name_entry_use& name_entry_use_of(int32_t use) { return kUses[use >= 0 && use < kNameEntryUses ? use : 0]; }

void name_entry_set_song_names(const uint8_t* names) { g_song_names = names; }

namespace {

uint8_t g_name_entry_file_song_names[kSongNames][kSongNameChars];

void name_entry_file_song_names_loaded() {
    // The second argument tells whether the names in use are the file's table. The callback turns
    // the table of rows into the flat pointer that the setter takes, and passes null on as null.
    game_data_loaded(g_name_entry_file_song_names, g_song_names == &g_name_entry_file_song_names[0][0],
                     [](const uint8_t(*names)[kSongNameChars]) {
                         name_entry_set_song_names(names != nullptr ? names[0] : nullptr);
                     });
}

} // namespace

void name_entry_data_tables(void) {
    data_table_declare("name_entry_song_names", "u8", g_name_entry_file_song_names, kSongNames * kSongNameChars,
                       name_entry_file_song_names_loaded);
}

void name_entry_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (m->overlay->window_data[kSubmenuNameEntry] == nullptr)
        m->overlay->window_data[kSubmenuNameEntry] = &g_open_flag;
    submenu_window_state* w = submenu_window(m, kSubmenuNameEntry);
    const name_entry_use& u = kUses[use_of(w)];
    if (use_of(w) == 4) {
        // The names are copied at opening, so a later name_entry_set_song_names does not affect a
        // request already under way.
        if (g_song_names != nullptr)
            std::memcpy(g_song_table, g_song_names, sizeof g_song_table);
        else
            std::memset(g_song_table, 0, sizeof g_song_table);
    }
    uint8_t* target = target_of(w);
    // Blanking comes before the keyboard request because both work on this buffer; the old name or
    // text is lost at this point.
    if (target != nullptr) std::memset(target, ' ', static_cast<size_t>(u.length));
    w->state = 0;
    // State 0 runs the slide, and state 2 is the one in which finish_step polls the keyboard.
    w->next_state = 2;
    w->slide_flags = kSlideIn | kSlideAlongY;
    submenu_set_request(m, kSubmenuKeyboard, kKeyboardName, u.length, target, u.line_width);
    name_entry_set(m);
}

void name_entry_destruct(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuNameEntry] = nullptr;
}

void name_entry_set(submenu_manager* m) {
    m->overlay->move_proc = name_entry_move;
    m->overlay->draw_proc = name_entry_draw;
}

void name_entry_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuNameEntry);
    if (w->parent_move != nullptr) w->parent_move(m);
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 2: finish_step(m, w); break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void name_entry_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuNameEntry);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    if (play == nullptr) return;
    const name_entry_use& u = kUses[use_of(w)];
    const uint8_t* text = target_of(w);
    const float x = w->position_x, y = w->position_y;
    TwoEndArena* list = menu_list(play);
    menu_piece(play, list, x, y);
    menu_prim(list, 255, 255, 255);
    menu_call_asset(list, u.panel);
    const keyboard_state* k = submenu_keyboard(m);
    if (text != nullptr) {
        // Blank-key characters show the space mark at their place.
        float cx = x + u.text_x;
        for (int32_t i = 0; i < u.length; i++) {
            if (text[i] == kKeyBlank) {
                // Pieces are placed from the screen centre with y upward, text from the top left.
                // With the panel at 0, 0, use 0 turns x 120 into -40 and y 72 into 48.
                menu_piece(play, list, cx - 160.0f, 120.0f - (u.text_y - y), 10.0f, 10.0f);
                menu_call_asset(list, "assets/lat_sousa_sp_tex.bin");
            }
            // The advance follows the keyboard's character widths, with 12 pixels as the fallback,
            // so the marks stay in line with the text.
            cx += static_cast<float>(k != nullptr ? keyboard_char_width(k, text[i]) : 12) * u.text_scale;
        }
    }
    submenu_ovl_font_setup(m, play);
    menu_text(play, reinterpret_cast<const uint8_t*>(u.title), u.title_length, x + u.title_x, u.title_y - y, 255, 255,
              255, u.title_scale);
    if (text != nullptr)
        menu_text(play, text, u.length, x + u.text_x, u.text_y - y, u.colour[0], u.colour[1], u.colour[2],
                  u.text_scale);
    // The cursor offset is scaled like the text, then moved 7 pixels left.
    if (k != nullptr && k->draw_cursor != nullptr)
        k->draw_cursor(play, list, x + u.text_x + static_cast<float>(k->cursor_x) * u.text_scale - 7.0f, u.text_y - y);
}
