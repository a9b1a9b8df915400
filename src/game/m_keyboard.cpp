/*
 * Turns typed editor events, pad, stick and pointer input into at most one command per frame for
 * an on-screen keyboard, and draws its keys, ink gauge and labels. The shared state is g_keyboard:
 * keyboard_ct registers it with the overlay and installs the move and draw procedures, and
 * keyboard_dt takes it out again. Each frame keyboard_move acts on the window's state; while
 * typing, main_process fills command and char_code, passes them to keyboard_edit, and refreshes
 * the variant hint when the text or cursor changed. keyboard_draw then paints from the same state
 * without editing it. Pointer hits are reported as pad button bits, so both inputs share
 * decode_buttons.
 */
#include "game/m_keyboard.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include "game/m_code_windows.h"
#include "game/m_diary.h"
#include "game/m_font.h"
#include "game/m_keyboard_sound.h"
#include "game/m_letter_address.h"
#include "game/m_letter_window.h"
#include "game/m_sound.h"
#include "game/menu_draw.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "port/input/game_editor_input.h"
#include "port/input/game_pointer.h"

#include <algorithm>
#include <cstring>

namespace {

// Outlives the window: keyboard_ct clears it just when the overlay has no keyboard data
// registered, so capacity, length and cursor_x can carry over into a reopening.
keyboard_state g_keyboard;
// Raw vertex bytes, 16 per vertex and four vertices per quad, so key n starts at byte 64 * n.
// While a pointer is null, its pointer tests are skipped.
const uint8_t* g_key_quads = nullptr;
const uint8_t* g_panel_quads = nullptr;

constexpr uint16_t kPadA = 0x8000, kPadB = 0x4000, kPadZ = 0x2000, kPadStart = 0x1000;
constexpr uint16_t kPadUp = 0x0800, kPadDown = 0x0400, kPadLeft = 0x0200, kPadRight = 0x0100;
constexpr uint16_t kPadY = 0x0080, kPadX = 0x0040, kPadL = 0x0020, kPadR = 0x0010;
// Buttons that repeat while held. The others act on the press alone.
constexpr uint32_t kRepeatMask = kPadB | kPadUp | kPadDown | kPadLeft | kPadRight;

constexpr uint8_t kSpace = 32;

// Variant cycles: each code is followed by the next of its cycle.
constexpr uint8_t kCycles[][8] = {
    {65, 2, 3, 4, 5, 6, 7},
    {97, 31, 35, 36, 91, 93, 94},
    {69, 9, 10, 11, 12},
    {101, 123, 124, 125, 126},
    {73, 13, 14, 15, 16},
    {105, 129, 130, 131, 132},
    {79, 19, 20, 21, 22, 23},
    {111, 136, 137, 138, 139, 140},
    {85, 25, 26, 27, 28},
    {117, 142, 143, 145, 146},
    {89, 150},
    {121, 147, 148},
    {67, 8},
    {99, 96},
    {68, 17},
    {78, 18},
    {110, 135},
    {48, 24, 141},
    {30, 149},
    {162, 163},
    {33, 0},
    {63, 1},
    {34, 164},
    {210, 255, 211},
};
// One entry per row of kCycles, in the same order. The length can't be found by looking for a zero
// in the row, because 0 is a real code in the cycle {33, 0}.
constexpr int32_t kCycleLengths[] = {7, 7, 5, 5, 5, 5, 6, 6, 5, 5, 2, 3, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 3};

// Successor table built at compile time. It starts as the identity, so a code outside the cycles
// maps to itself, and then each cycle is linked into a ring: 48 gives 24, 24 gives 141, and 141
// gives 48 again. A code may stand in one cycle only, since a second entry would overwrite the
// first.
struct VariantTable {
    uint8_t next[256];
    constexpr VariantTable() : next() {
        for (int32_t c = 0; c < 256; c++) next[c] = static_cast<uint8_t>(c);
        for (size_t i = 0; i < sizeof kCycles / sizeof kCycles[0]; i++)
            for (int32_t j = 0; j < kCycleLengths[i]; j++) next[kCycles[i][j]] = kCycles[i][(j + 1) % kCycleLengths[i]];
    }
};
constexpr VariantTable kVariants;

submenu_window_state* kb_window(submenu_manager* m) { return submenu_window(m, kSubmenuKeyboard); }

void editor_notify(int open, int multi_line) { pc_game_editor_notify(open, multi_line); }
// An event travels as two 32-bit words, kind then value, which is how editor_event reads it. The
// cast holds only while GameEditorEvent keeps that layout.
int editor_take(uint32_t* events, int n) {
    return pc_game_editor_take_events(reinterpret_cast<hmts::GameEditorEvent*>(events), n);
}
void editor_area(float x, float y, float height) { pc_game_editor_set_cursor(x, y, height); }

void typing_off() { keyboard_editor_bridge.notify(0, 0); }

// Looks up the successor of the character before the cursor. -1 means there is none to offer: no
// text, cursor at the start, or a character outside the cycles. With 89 before the cursor the
// result is 150.
void next_variant(keyboard_state* k) {
    k->variant = -1;
    if (k->text == nullptr || k->cursor <= 0) return;
    const uint8_t c = k->text[k->cursor - 1];
    const uint8_t v = keyboard_variant_of(c);
    if (v != c) k->variant = v;
}

// Sets up the delays that pad_repeat counts down: 30 steps before the first repeat, then 26 steps
// of slow repeating before the fast rate.
void restart_pad_repeat(keyboard_state* k, uint32_t mask) {
    k->pad_repeat_mask = mask;
    k->pad_repeat_speedup = 26;
    k->pad_repeat_wait = 30;
    k->pad_repeat_phase = 0;
    k->pad_repeat_level = 0;
}

int32_t text_length_of(const uint8_t* text, int32_t n) {
    return text != nullptr ? diary_trimmed_length(text, n, ' ') : 0;
}

// Prepares the state for a use, taking the text, line width and capacity from the window's record.
// A positive arg_b marks a fresh opening, where the text is measured. Otherwise the capacity of
// the last opening stays, except where a use supplies its own default. The text is edited through
// the window's pointer, so that buffer must outlive the window.
void init_state(submenu_manager* m, keyboard_state* k) {
    submenu_window_state* w = kb_window(m);
    const int32_t use = w->arg_a;
    // Saved before cursor_x is cleared below, because a reopened diary page puts the cursor back
    // at this x.
    const int16_t last_x = k->cursor_x;
    k->stick_dir = 8;
    k->stick_dir_changed = 0;
    k->key_column = 0;
    k->key_row = 0;
    k->stick_repeat = 0;
    k->page = 0;
    k->caps = 0;
    k->abc_layout = 0;
    k->command = 0;
    k->pad_repeat_acc = 0.0f;
    k->stick_repeat_acc = 0.0f;
    k->blink_acc = 0.0f;
    k->variant = -1;
    keyboard_fixed_cells = use == kKeyboardCode ? 1 : 0;
    const int32_t capacity = w->arg_b;
    k->lines = static_cast<int16_t>(keyboard_lines_by_use(use));
    k->text = static_cast<uint8_t*>(w->data);
    k->line_width = static_cast<int16_t>(w->extra);
    // Characters per line; the whole text has room for lines * capacity.
    if (capacity > 0) k->capacity = static_cast<int16_t>(capacity);
    k->cursor = 0;
    k->cursor_col = 0;
    k->cursor_line = 0;
    k->cursor_x = 0;
    switch (use) {
    case kKeyboardLetter: {
        letter_writing_record* r = submenu_work<letter_writing_record>(m, kSubmenuLetterView);
        if (r != nullptr) {
            // Held across the call and written back, so name_slot ends with the value it had
            // whatever keyboard_set_letter_part does. The trip through uint8_t keeps the bits of a
            // negative slot.
            const uint8_t zone = static_cast<uint8_t>(r->name_slot);
            keyboard_set_letter_part(m, k, r->edit_part);
            r->name_slot = static_cast<int8_t>(zone);
        }
        // Measured after the letter part is set, so it uses the text and line count k holds by
        // then.
        if (capacity > 0) k->length = static_cast<int16_t>(text_length_of(k->text, k->lines * k->capacity));
        break;
    }
    case kKeyboardDiary:
        if (capacity > 0) {
            k->length = static_cast<int16_t>(text_length_of(k->text, k->lines * k->capacity));
            // A freshly opened page starts with the cursor behind the last character.
            k->cursor = k->length;
            keyboard_layout_cursor(k);
        } else {
            // Reopened on the same page: the length the edits left in the diary's record, and the
            // cursor back on its line at the last pixel x.
            if (const diary_record* d = submenu_work<diary_record>(m, kSubmenuDiary)) {
                k->length = d->length;
                k->cursor_line = d->kept_line;
            }
            k->cursor_x = last_x;
            keyboard_cursor_from_x(k);
        }
        break;
    case kKeyboardReceiver: {
        if (capacity <= 0) k->capacity = kReceiverChars;
        const receiver_record* r = submenu_work<receiver_record>(m, kSubmenuCodeMake);
        // The length comes from the receiver record, not from measuring the text, and is 0 without
        // a record.
        k->length = r != nullptr ? r->town_length : 0;
        break;
    }
    case kKeyboardCode:
        if (capacity <= 0) k->capacity = kCodeLineChars;
        // A code line counts as full from the start, blanks included, so the length does not
        // depend on what was typed.
        k->length = kCodeLineChars;
        break;
    default:
        if (capacity > 0) k->length = static_cast<int16_t>(text_length_of(k->text, k->lines * k->capacity));
        break;
    }
}

// Counts 0 to 34 and wraps, a cycle of 35 steps that keyboard_draw_cursor turns into a fade. A
// frame may bring no step or several.
void blink_step(keyboard_state* k) {
    const int32_t steps = submenu_frame_steps(&k->blink_acc);
    for (int32_t i = 0; i < steps; i++) k->blink = static_cast<int16_t>(k->blink >= 34 ? 0 : k->blink + 1);
}

// Reports the keyboard as open on each call and asks for a single event. True means an event used
// up this frame, even one of an unknown kind, and main_process then skips pad, stick and pointer.
bool editor_event(keyboard_state* k) {
    keyboard_editor_bridge.notify(1, k->lines > 1 ? 1 : 0);
    uint32_t event[2] = {0, 0};
    if (keyboard_editor_bridge.take_events(event, 1) != 1) return false;
    switch (event[0]) {
    case 0:
        k->command = kKeyInsert;
        k->char_code = static_cast<uint8_t>(event[1]);
        break;
    case 1: k->command = kKeyBackspace; break;
    case 2: {
        // Indexed by the event's value: 0 left, 1 right, 2 up, 3 down. Larger values give no
        // command.
        static constexpr uint8_t kArrows[4] = {kKeyLeft, kKeyRight, kKeyUp, kKeyDown};
        k->command = event[1] < 4 ? kArrows[event[1]] : kKeyNone;
        break;
    }
    case 3:
        // Enter breaks the line where there is more than one; in a single-line field it finishes
        // the input.
        if (k->lines > 1) {
            k->command = kKeyInsert;
            k->char_code = kKeyLineBreak;
        } else {
            k->command = kKeyEnd;
        }
        break;
    default: k->command = kKeyNone; break;
    }
    return true;
}

// Moves the selected key one place for the four straight directions; diagonals and neutral do
// nothing. A step past the edge is dropped without a sound, with no wrapping. The signed copies
// let -1 be caught before the value is narrowed to uint8_t.
void move_key_cursor(keyboard_state* k) {
    int32_t col = k->key_column, row = k->key_row;
    switch (k->stick_dir) {
    case 0: col--; break;
    case 4: col++; break;
    case 2: row--; break;
    case 6: row++; break;
    default: return;
    }
    if (col < 0 || col >= kKeyboardColumns || row < 0 || row >= kKeyboardRows) return;
    k->key_column = static_cast<uint8_t>(col);
    k->key_row = static_cast<uint8_t>(row);
    sound_system_se_start(1041);
}

// Direction 8 is neutral. A new direction moves at once; when held, the first repeat comes after
// 16 steps and later ones every 4, because the counter falls back to 12 rather than 0.
void stick_cursor(keyboard_state* k) {
    if (k->stick_dir == 8) {
        k->stick_repeat_acc = 0.0f;
        return;
    }
    if (k->stick_dir_changed) {
        move_key_cursor(k);
        k->stick_repeat = 0;
        return;
    }
    const int32_t steps = submenu_frame_steps(&k->stick_repeat_acc);
    for (int32_t i = 0; i < steps; i++) {
        if (++k->stick_repeat >= 16) {
            move_key_cursor(k);
            k->stick_repeat = 12;
        }
    }
}

// The order of the tests decides which button wins when several are held: with left and down
// together, left is reported.
uint8_t repeat_command(uint32_t mask) {
    if (mask & kPadB) return kKeyBackspace;
    if (mask & kPadLeft) return kKeyLeft;
    if (mask & kPadDown) return kKeyDown;
    if (mask & kPadUp) return kKeyUp;
    if (mask & kPadRight) return kKeyRight;
    return kKeyNone;
}

// Gives the command for the repeating buttons. kKeyNone means none of them is down, while
// kKeyWaiting means one is held between two repeats. decode_buttons relies on that difference to
// ignore the remaining buttons during a hold.
uint8_t pad_repeat(keyboard_state* k, uint32_t pressed, uint32_t held) {
    const uint32_t mask = (pressed | held) & kRepeatMask;
    if (mask == 0) {
        restart_pad_repeat(k, 0);
        k->pad_repeat_acc = 0.0f;
        return kKeyNone;
    }
    // Any change in the set of held buttons fires at once and restarts the delays. Letting go of
    // left while down is still held therefore fires down immediately.
    if (mask != k->pad_repeat_mask) {
        restart_pad_repeat(k, mask);
        return repeat_command(mask);
    }
    // For an unchanged hold, repeats fall on steps 31, 38, 45, 52 and 59, then every third step:
    // 62, 65 and so on. The slow gap is 7 steps (6 waiting, 1 firing), and speedup, falling from
    // step 32 on, reaches 0 at step 57. Several firings within one call still give one command.
    const int32_t steps = submenu_frame_steps(&k->pad_repeat_acc);
    bool fired = false;
    for (int32_t i = 0; i < steps; i++) {
        if (k->pad_repeat_phase == 1 && k->pad_repeat_speedup > 0) k->pad_repeat_speedup--;
        if (k->pad_repeat_wait > 0) {
            k->pad_repeat_wait--;
            continue;
        }
        fired = true;
        if (k->pad_repeat_speedup > 0) {
            k->pad_repeat_phase = 1;
            k->pad_repeat_wait = 6;
            k->pad_repeat_level = 2;
        } else {
            k->pad_repeat_wait = 2;
            k->pad_repeat_level = 3;
        }
    }
    return fired ? repeat_command(mask) : kKeyWaiting;
}

// Picks one action per frame in a fixed order: Start, X, the repeating buttons, then L, Z, Y, A
// and R. L, Z and Y change the layout here and leave the command at kKeyNone, so nothing is
// edited.
void decode_buttons(keyboard_state* k, uint32_t pressed, uint32_t held) {
    if (pressed & kPadStart) {
        k->command = kKeyEnd;
        return;
    }
    if (pressed & kPadX) {
        k->command = kKeyVariant;
        return;
    }
    k->command = pad_repeat(k, pressed, held);
    if (k->command != kKeyNone) return;
    if (pressed & kPadL) {
        k->caps ^= 1;
        // The case flag flips on any page, but it changes the keys of page 0 alone, so the sound
        // is kept for that page.
        if (k->page == 0) sound_system_se_start(55);
    } else if (pressed & kPadZ) {
        k->abc_layout ^= 1;
        sound_system_se_start(55);
    } else if (pressed & kPadY) {
        k->page = static_cast<uint8_t>((k->page + 1) % kKeyboardPages);
        // Caps is dropped with each page change, so page 0 comes back in its lower-case table.
        k->caps = 0;
        sound_system_se_start(55);
    } else if (pressed & kPadA) {
        const uint8_t c = keyboard_key_char(k);
        // A blank key leaves the command at kKeyNone, so A does nothing there.
        if (c != kKeyBlank) {
            k->command = kKeyInsert;
            k->char_code = c;
        }
    } else if (pressed & kPadR) {
        k->command = kKeyInsert;
        k->char_code = kSpace;
    }
}

// The argument is the index of the quad's first vertex, not a quad number: vertex 12 starts at
// byte 192.
const uint8_t* panel_quad(int32_t vertex) { return g_panel_quads != nullptr ? g_panel_quads + 16 * vertex : nullptr; }

bool over_panel_quad(int32_t vertex, float x, float y) {
    const uint8_t* q = panel_quad(vertex);
    return q != nullptr && submenu_ovl_point_in_quad(q, x, y, 0.0f);
}

// Translates the pointer into pad button bits, and moves the key selection or page as it goes. The
// secondary button counts as B wherever the pointer is. After that the keys, tabs, button legends,
// arrow pad and text are tried in that order, and the first hit ends the search. Without a primary
// press only the keys are tested.
uint32_t pointer_buttons(submenu_manager* m, keyboard_state* k) {
    if (m->current_kind != kSubmenuKeyboard) return 0;
    const hmts::GamePointerState* p = submenu_pointer();
    if (p == nullptr) return 0;
    if (p->pressed & kPointerSecondary) return kPadB;
    const submenu_window_state* w = kb_window(m);
    // Converts screen coordinates, origin at the top left and y down, into the window's own,
    // centred and y up. With the window at (0, 0), the pointer at (200, 90) becomes (40, 30).
    const float x = p->x - w->position_x - 160.0f, y = 120.0f - p->y - w->position_y;
    const bool press = (p->pressed & kPointerPrimary) != 0;
    if (g_key_quads != nullptr) {
        for (int32_t n = 0; n < kKeyboardColumns * kKeyboardRows; n++) {
            if (!submenu_ovl_point_in_quad(g_key_quads + 64 * n, x, y, 0.0f)) continue;
            const uint8_t col = static_cast<uint8_t>(n % kKeyboardColumns),
                          row = static_cast<uint8_t>(n / kKeyboardColumns);
            // Hovering is enough to select a key, and the sound plays just when the selection
            // changes. Because the selection is stored before the A bit is returned,
            // decode_buttons types the key under the pointer.
            if (col != k->key_column || row != k->key_row) sound_system_se_start(1041);
            k->key_column = col;
            k->key_row = row;
            return press ? kPadA : 0;
        }
    }
    if (!press) return 0;
    // First vertex of each page tab's quad. A tab sets its page directly, so it returns no button
    // bit.
    static constexpr int32_t kTabs[3] = {12, 16, 20};
    for (int32_t page = 0; page < kKeyboardPages; page++) {
        if (!over_panel_quad(kTabs[page], x, y)) continue;
        if (k->page != page) {
            k->page = static_cast<uint8_t>(page);
            k->caps = 0;
            sound_system_se_start(55);
        }
        return 0;
    }
    struct Legend {
        int32_t vertex;
        uint32_t button;
    };
    // Several quads may stand for the same button. The entry at vertex 127 reaches vertex 130,
    // which has to stay inside the panel table.
    static constexpr Legend kLegends[] = {{0, kPadL},   {31, kPadL},  {35, kPadL},      {39, kPadR},     {127, kPadR},
                                          {4, kPadY},   {87, kPadY},  {8, kPadX},       {91, kPadX},     {103, kPadB},
                                          {119, kPadB}, {107, kPadA}, {111, kPadStart}, {115, kPadStart}};
    for (const Legend& l : kLegends)
        if (over_panel_quad(l.vertex, x, y)) return l.button;
    if (over_panel_quad(83, x, y)) {
        // The quad is split by direction from its centre, the mean of its four corners. An offset
        // of (-9, 3) gives left and (1, -4) gives down, since y points up here. The corner's x and
        // y are copied out with memcpy because the vertices are plain bytes.
        const uint8_t* q = panel_quad(83);
        float cx = 0.0f, cy = 0.0f;
        for (int32_t i = 0; i < 4; i++) {
            int16_t vx, vy;
            std::memcpy(&vx, q + 16 * i, 2);
            std::memcpy(&vy, q + 16 * i + 2, 2);
            cx += vx * 0.25f;
            cy += vy * 0.25f;
        }
        const float dx = x - cx, dy = y - cy;
        if (std::abs(dx) > std::abs(dy)) return dx < 0.0f ? kPadLeft : kPadRight;
        if (std::abs(dy) > 2.0f) return dy < 0.0f ? kPadDown : kPadUp;
        return 0;
    }
    // A press that hit none of the quads is passed on for the text, with the raw screen position
    // rather than the window's.
    keyboard_pointer_text(m, k, p->x, p->y);
    return 0;
}

// One frame of typing. changed is cleared first so that, after keyboard_edit, it tells whether
// this frame's command had an effect; the sound, variant and blink updates depend on it.
void main_process(submenu_manager* m, keyboard_state* k) {
    k->changed = 0;
    letter_addressing_record* book = submenu_work<letter_addressing_record>(m, kSubmenuLetterAddress);
    const submenu_window_state* book_window = submenu_window(m, kSubmenuLetterAddress);
    if (book != nullptr && book_window->next_state == 2) {
        typing_off();
        k->stick_dir = 8;
        k->command = kKeyNone;
        // Takes the buttons held now as already seen. One still down when typing resumes matches
        // this mask and waits out the 30 steps instead of acting at once.
        restart_pad_repeat(k, (static_cast<uint32_t>(pad_pressed_buttons()) | pad_held_buttons()) & kRepeatMask);
        if (book->jump && submenu_work<letter_writing_record>(m, kSubmenuLetterView) != nullptr) {
            // Cleared before the cursor is moved down, so one request moves it once although this
            // branch can run for many frames.
            book->jump = 0;
            k->command = kKeyDown;
            keyboard_edit(m, k);
            next_variant(k);
        }
    } else {
        blink_step(k);
        if (!editor_event(k)) {
            uint32_t pressed = pad_pressed_buttons();
            mKB_stick_direction(k);
            stick_cursor(k);
            // Runs after the stick, so a key under the pointer overrides a stick move of the same
            // frame. The bits join pressed, not the held buttons.
            pressed |= pointer_buttons(m, k);
            decode_buttons(k, pressed, pad_held_buttons());
        }
        keyboard_edit(m, k);
        if (k->changed) {
            mKB_key_sound(m);
            next_variant(k);
            switch (k->command) {
            case kKeyRight:
            case kKeyLeft:
            case kKeyUp:
            case kKeyDown:
            case kKeyBackspace:
            case kKeyInsert:
                // Restarts the fade so the cursor is fully visible right after it moved or the
                // text changed.
                k->blink = 0;
                k->blink_acc = 0.0f;
                break;
            default: break;
            }
        }
    }
    keyboard_layout_cursor(k);
}

// Holds typing back while another window is in front or on its way. Both kinds must be the
// keyboard again, since a request can be pending while the current kind is still the keyboard.
void wait_process(submenu_manager* m, submenu_window_state* w) {
    typing_off();
    if (m->current_kind == kSubmenuKeyboard && m->requested_kind == kSubmenuKeyboard) {
        w->state = 1;
        w->next_state = 1;
    }
}

// Drawing.
constexpr float kColumnX[kKeyboardColumns] = {60, 76, 92, 108, 124, 140, 156, 172, 188, 204};
// Added to the column's x, so each row stands further right than the one above it.
constexpr float kRowShift[kKeyboardRows] = {0, 3, 7, 10};
// Screen y of each row's labels with the window at rest, 16 apart.
constexpr float kRowLine[kKeyboardRows] = {133, 149, 165, 181};

// Draws the panel from the back forwards. A colour set by menu_prim holds for the pieces called
// after it, so each colour must come before its piece.
void draw_base(PlayState* play, TwoEndArena* list, const keyboard_state* k, float x, float y) {
    const uint16_t held = pad_held_buttons();
    menu_piece(play, list, x, y);
    menu_prim(list, 255, 255, 255);
    menu_call_asset(list, "assets/kai_sousa_shita_tex.bin");
    menu_call_asset(list, "assets/kai_sousa_v.bin");
    struct Legend {
        uint16_t button;
        const char* up;
        const char* down;
    };
    static constexpr Legend kLegends[] = {
        {kPadA, "assets/kai_sousa_v.bin:a", "assets/kai_sousa_v.bin:a_pressed"},
        {kPadB, "assets/kai_sousa_v.bin:b", "assets/kai_sousa_v.bin:b_pressed"},
        {kPadX, "assets/kai_sousa_v.bin:x", "assets/kai_sousa_v.bin:x_pressed"},
        {kPadY, "assets/kai_sousa_v.bin:y", "assets/kai_sousa_v.bin:y_pressed"},
        {kPadL, "assets/kai_sousa_v.bin:l", "assets/kai_sousa_v.bin:l_pressed"},
        {kPadR, "assets/kai_sousa_v.bin:r", "assets/kai_sousa_v.bin:r_pressed"},
        {kPadZ, "assets/kai_sousa_v.bin:z", "assets/kai_sousa_v.bin:z_pressed"},
        {kPadStart, "assets/kai_sousa_v.bin:start", "assets/kai_sousa_v.bin:start_pressed"},
    };
    for (const Legend& l : kLegends) menu_call_asset(list, (held & l.button) ? l.down : l.up);
    if (k->page == 0) {
        // The piece shows the case that L switches to, not the current one: with caps on, it is
        // the small one in red.
        if (k->caps) {
            menu_prim(list, 215, 30, 30);
            menu_call_asset(list, "assets/kai_sousa_small_tex_rgb_i4.bin");
        } else {
            menu_prim(list, 30, 30, 215);
            menu_call_asset(list, "assets/kai_sousa_caps_tex_rgb_i4.bin");
        }
    }
    if (k->variant != -1) menu_call_asset(list, "assets/kai_sousa_v.bin:variant");
    for (int32_t page = 0; page < kKeyboardPages; page++) {
        if (page == k->page)
            menu_prim(list, 225, 255, 255);
        else
            menu_prim(list, 155, 155, 160);
        static constexpr const char* kTabs[3] = {"assets/kai_sousa_v.bin:tab0", "assets/kai_sousa_v.bin:tab1",
                                                 "assets/kai_sousa_v.bin:tab2"};
        menu_call_asset(list, kTabs[page]);
    }
    // Indexed by stick_dir: even entries are the straight directions, 8 is neutral. Diagonals are
    // null and draw no stick.
    static constexpr const char* kSticks[9] = {
        "assets/kai_sousa_3Dst4_tex_rgb_ia8.bin",        nullptr, "assets/kai_sousa_3Dst2_tex_rgb_ia8.bin", nullptr,
        "assets/kai_sousa_3Dst4_tex_rgb_ia8.bin:turned", nullptr, "assets/kai_sousa_3Dst6_tex_rgb_ia8.bin", nullptr,
        "assets/kai_sousa_3Dst_tex_rgb_ia8.bin"};
    if (k->stick_dir <= 8 && kSticks[k->stick_dir] != nullptr) menu_call_asset(list, kSticks[k->stick_dir]);
    for (int32_t n = 0; n < kKeyboardColumns * kKeyboardRows; n++) {
        // Keys are numbered row by row, the same numbering pointer_buttons uses for their quads.
        // The same piece is called for each, with just the colour chosen here.
        const bool on = n == k->key_row * kKeyboardColumns + k->key_column;
        if (on && k->caps && k->page == 0)
            menu_prim(list, 0, 0, 205);
        else if (on)
            menu_prim(list, 205, 0, 0);
        else
            menu_prim(list, 255, 255, 255);
        menu_call_asset(list, "assets/kai_sousa2_v.bin");
    }
}

// Shows how full the text is as a level from 0 to 15, each level shifting the piece by half a
// unit. With 96 of 192 characters used, 96 * 15 / 192 gives 7, so it is drawn 3.5 further along y.
void draw_ink(PlayState* play, TwoEndArena* list, submenu_manager* m, const keyboard_state* k, float x, float y) {
    const int32_t use = kb_window(m)->arg_a;
    if (use != kKeyboardLetter && use != kKeyboardNoticeBoard && use != kKeyboardDiary) return;
    // At least 1, so that a state without capacity does not divide by zero.
    const int32_t room = std::max(1, k->lines * k->capacity);
    int32_t level = k->length * 15 / room;
    // A single line can run out of pixels before it runs out of characters, so the fuller of the
    // two measures counts. A width of 160 in a line of 192 gives level 12.
    if (k->lines == 1 && k->text != nullptr && k->line_width > 0) {
        int32_t width = 0;
        for (int32_t i = 0; i < k->length; i++) width += keyboard_char_width(k, k->text[i]);
        level = std::max(level, width * 15 / k->line_width);
    }
    level = std::min(level, 15);
    menu_piece(play, list, x, y + static_cast<float>(level * 8) / 16.0f);
    menu_call_asset(list, "assets/kai_sousa_ink_tex.bin");
}

// Writes the characters of the current page on the keys, then the enlarged selected key and the
// variant hint. Blank keys get no label, and a space gets a picture because its character would
// show nothing.
void draw_labels(submenu_manager* m, PlayState* play, TwoEndArena* list, const keyboard_state* k, float x, float y) {
    submenu_ovl_font_setup(m, play);
    const int32_t table = k->abc_layout * 2 + k->caps;
    for (int32_t row = 0; row < kKeyboardRows; row++) {
        for (int32_t col = 0; col < kKeyboardColumns; col++) {
            const uint8_t c = keyboard_page_char(table, k->page, row, col);
            if (c == kKeyBlank) continue;
            // The window's y points up and the text's y down, so y is subtracted. The first key of
            // row 1 lands at x + 65 and 149 - y.
            const float tx = x + kColumnX[col] + kRowShift[row] + 2.0f, ty = kRowLine[row] - y;
            const bool on = row == k->key_row && col == k->key_column;
            if (c == kSpace) {
                // menu_piece works from the screen's centre with y up, so the label's screen
                // position is converted here.
                menu_piece(play, list, tx - 160.0f, 120.0f - ty, 12.0f, 12.0f);
                menu_call_asset(list, "assets/lat_sousa_sp_tex.bin");
                submenu_ovl_font_setup(m, play); // the labels after it are placed on the screen again
                continue;
            }
            menu_text(play, &c, 1, tx, ty, on ? 255 : 35, on ? 255 : 30, on ? 255 : 55, 1.0f);
        }
    }
    const uint8_t key = keyboard_key_char(k);
    if (key != kKeyBlank && key != kSpace) {
        // The enlarged key sinks by one pixel while A is held.
        const float lower = (pad_held_buttons() & kPadA) ? 1.0f : 0.0f;
        menu_text(play, &key, 1, x + 242.0f, 180.0f + lower - y, 255, 255, 255, 1.0f);
    }
    // Shows the character before the cursor beside its successor. The cursor is tested again so
    // the read stays inside the text.
    if (k->variant != -1 && k->text != nullptr && k->cursor > 0) {
        const uint8_t before = k->text[k->cursor - 1];
        const auto v = static_cast<uint8_t>(k->variant);
        menu_text(play, &before, 1, x + 261.0f, 190.0f - y, 225, 195, 195, 1.0f);
        menu_text(play, &v, 1, x + 283.0f, 190.0f - y, 255, 255, 255, 1.0f);
    }
}

} // namespace

// The calls to the text editor go through these pointers, so replacing an entry redirects them for
// the whole keyboard.
KeyboardEditorBridge keyboard_editor_bridge = {editor_notify, editor_take, editor_area};

// clang-format off
#define ORV_C(s, i) static_cast<uint8_t>(s[i])
// Makes a row of ten codes from a string, which must hold at least ten characters. The cast
// matters where char is signed: \xCD has to become 205, not a negative number. The final space in
// the last rows is a key of its own.
#define ORV_ROW(s) {ORV_C(s, 0), ORV_C(s, 1), ORV_C(s, 2), ORV_C(s, 3), ORV_C(s, 4), ORV_C(s, 5), ORV_C(s, 6), ORV_C(s, 7), ORV_C(s, 8), ORV_C(s, 9)}
// Page 0 by layout x 2 + caps; pages 1 and 2 are the same for every layout and case.
const uint8_t kFirstPages[4][kKeyboardRows][kKeyboardColumns] = {
    {{33, 63, 34, 45, 42, 144, 39, 208, 58, 212}, ORV_ROW("qwertyuiop"), ORV_ROW("asdfghjkl\xCD"), ORV_ROW("zxcvbnm,. ")},
    {ORV_ROW("1234567890"), ORV_ROW("QWERTYUIOP"), ORV_ROW("ASDFGHJKL\xCD"), ORV_ROW("ZXCVBNM,. ")},
    {{33, 63, 34, 45, 42, 144, 39, 208, 58, 133}, ORV_ROW("abcdefghij"), ORV_ROW("klmnopqrs\xCD"), ORV_ROW("tuvwxyz,. ")},
    {ORV_ROW("1234567890"), ORV_ROW("ABCDEFGHIJ"), ORV_ROW("KLMNOPQRS\xCD"), ORV_ROW("TUVWXYZ,. ")},
};
const uint8_t kSymbolPages[2][kKeyboardRows][kKeyboardColumns] = {
    {{209, 63, 34, 45, 42, 144, 133, 208, 58, 162}, {37, 38, 64, 95, 160, 174, 151, 192, 193, 61},
     {40, 41, 60, 62, 165, 166, 172, 173, 180, 205}, {29, 30, 134, 152, 155, 156, 161, 44, 46, 32}},
    {{43, 185, 47, 59, 92, 184, 198, 182, 183, 175}, {176, 177, 178, 179, 186, 187, 188, 189, 190, 191},
     {167, 168, 169, 171, 170, 181, 194, 195, 196, 205}, {199, 200, 201, 202, 203, 204, 197, 206, 207, 32}},
};
#undef ORV_ROW
#undef ORV_C
// clang-format on

uint8_t keyboard_page_char(int32_t table, int32_t page, int32_t row, int32_t column) {
    // Row, column and page wrap round, so an index past the end is accepted. They must not be
    // negative, as the remainder would then be negative too. The table number counts on page 0
    // alone.
    const int32_t r = row % kKeyboardRows, c = column % kKeyboardColumns;
    const int32_t p = page % kKeyboardPages;
    return p == 0 ? kFirstPages[table & 3][r][c] : kSymbolPages[p - 1][r][c];
}

uint8_t keyboard_variant_of(uint8_t c) { return kVariants.next[c]; }

// A use outside 0 to 7 is treated as a single line.
int32_t keyboard_lines_by_use(int32_t use) {
    static constexpr int32_t kLines[8] = {6, 4, 6, 1, 1, 31, 1, 1};
    return use >= 0 && use < 8 ? kLines[use] : 1;
}

// Keeps the pointers without copying, so both tables must stay alive while the pointer is tested
// against them. Null switches the tests for that table off.
void keyboard_set_vertices(const void* keys, const void* panel) {
    g_key_quads = static_cast<const uint8_t*>(keys);
    g_panel_quads = static_cast<const uint8_t*>(panel);
}

namespace {

// The quads as the data file gives them: four vertices per key, and the panel's vertices up to
// the last quad the pointer tests read (the legend at vertex 127).
GfxVertex g_keyboard_file_key_vertices[4 * kKeyboardColumns * kKeyboardRows];
GfxVertex g_keyboard_file_panel_vertices[132];

// Called when either table is loaded, and judges both together. If at least one has data, the
// file's arrays take over and an empty one becomes null. If both are empty, just the pointers that
// still refer to these arrays are withdrawn, and quads set from elsewhere stay. Vertices must be
// 16 bytes, the stride the pointer tests use.
void keyboard_file_vertices_loaded() {
    const bool keys = !game_data_empty(g_keyboard_file_key_vertices),
               panel = !game_data_empty(g_keyboard_file_panel_vertices);
    if (keys || panel) {
        keyboard_set_vertices(keys ? g_keyboard_file_key_vertices : nullptr,
                              panel ? g_keyboard_file_panel_vertices : nullptr);
        return;
    }
    const auto* key_bytes = reinterpret_cast<const uint8_t*>(g_keyboard_file_key_vertices);
    const auto* panel_bytes = reinterpret_cast<const uint8_t*>(g_keyboard_file_panel_vertices);
    if (g_key_quads == key_bytes || g_panel_quads == panel_bytes)
        keyboard_set_vertices(g_key_quads == key_bytes ? nullptr : g_key_quads,
                              g_panel_quads == panel_bytes ? nullptr : g_panel_quads);
}

} // namespace

void keyboard_data_tables(void) {
    data_table("keyboard_key_vertices", "GfxVertex", g_keyboard_file_key_vertices, keyboard_file_vertices_loaded);
    data_table("keyboard_panel_vertices", "GfxVertex", g_keyboard_file_panel_vertices, keyboard_file_vertices_loaded);
}

uint8_t keyboard_key_char(const keyboard_state* k) {
    // Builds the table number from the two switches, for example alphabetical with caps gives 3.
    const int32_t table = (k->abc_layout & 1) * 2 + (k->caps & 1);
    return keyboard_page_char(table, k->page, k->key_row, k->key_column);
}

// Starts the slide out and leaves the state registered; keyboard_dt is what removes it.
void keyboard_close(submenu_manager* m) {
    submenu_ovl_slide_start(kb_window(m), kSlideNegative | kSlideAlongY);
    if (keyboard_state* k = submenu_keyboard(m)) k->changed = 1;
}

// Opens a warning over the keyboard and parks it in state 2, where keyboard_move edits nothing
// until wait_process sees the keyboard in front again.
void keyboard_warn(submenu_manager* m, int32_t message) {
    submenu_request_window(m, kSubmenuWarning, message, 0);
    submenu_window_state* w = kb_window(m);
    w->state = 2;
    w->next_state = 2;
    sound_system_se_start(4099);
}

// Opens the keyboard. The state is cleared just when none is registered; a reopening keeps the old
// values, which init_state needs for the diary's cursor and for a capacity that was not passed
// again. The window's arguments must be filled in before this call.
void keyboard_ct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (m->overlay->window_data[kSubmenuKeyboard] == nullptr) {
        std::memset(&g_keyboard, 0, sizeof g_keyboard);
        m->overlay->window_data[kSubmenuKeyboard] = &g_keyboard;
    }
    keyboard_state* k = &g_keyboard;
    init_state(m, k);
    submenu_window_state* w = kb_window(m);
    submenu_ovl_slide_start(w, kSlideIn | kSlideNegative | kSlideAlongY);
    if (w->arg_a == kKeyboardTextBoard || w->arg_a == kKeyboardName || w->arg_a == kKeyboardTagName)
        sound_system_se_start(89);
    keyboard_set(m);
    // Lets the code that draws the text place the cursor and end mark through the state.
    k->draw_end_mark = keyboard_draw_end_mark;
    k->draw_cursor = keyboard_draw_cursor;
}

// Editor input is switched off even without a manager. The state is static, so just its
// registration is dropped, and the next keyboard_ct starts from a cleared one.
void keyboard_dt(submenu_manager* m) {
    typing_off();
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuKeyboard] = nullptr;
}

void keyboard_set(submenu_manager* m) {
    m->overlay->move_proc = keyboard_move;
    m->overlay->draw_proc = keyboard_draw;
}

// The parent window moves first, even if no keyboard state is registered. States: 0 slides, 1
// types, 2 waits for a warning to go, 4 hands over to another window; other values do nothing.
void keyboard_move(submenu_manager* m) {
    submenu_window_state* w = kb_window(m);
    if (w->parent_move != nullptr) w->parent_move(m);
    keyboard_state* k = submenu_keyboard(m);
    if (k == nullptr) return;
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1: main_process(m, k); break;
    case 2: wait_process(m, w); break;
    case 4:
        // Typing is switched off before the next window opens, so the editor no longer regards the
        // keyboard as open.
        typing_off();
        k->cursor_col = 0;
        submenu_ovl_open_window(m, w);
        break;
    default: break;
    }
}

// Later calls paint over earlier ones: the parent lies underneath, then the panel, the ink gauge
// and the labels.
void keyboard_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = kb_window(m);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const keyboard_state* k = submenu_keyboard(m);
    if (k == nullptr || play == nullptr) return;
    TwoEndArena* list = menu_list(play);
    const float x = w->position_x, y = w->position_y;
    draw_base(play, list, k, x, y);
    draw_ink(play, list, m, k, x, y);
    draw_labels(m, play, list, k, x, y);
    // With the address book as parent, its kept display list is called last so that it appears
    // above the keyboard.
    if (w->parent_kind == kSubmenuLetterAddress) {
        const letter_addressing_record* book = submenu_work<letter_addressing_record>(m, kSubmenuLetterAddress);
        if (book != nullptr && book->kept_list != nullptr) menu_call(list, book->kept_list);
    }
}

void keyboard_draw_cursor(PlayState* play, TwoEndArena* list, float x, float y) {
    (void)list;
    // Folds the count into a fade out and back: 0 to 17 rises, 18 to 34 falls from 17 to 1. Alpha
    // is 255 at 0 and 0 at 17; a count of 20 gives 15 and so alpha 30.
    const int32_t b = g_keyboard.blink <= 17 ? g_keyboard.blink : 35 - g_keyboard.blink;
    const auto alpha = static_cast<uint8_t>(std::clamp(255 - 15 * b, 0, 255));
    if (play != nullptr) font_draw_special(play, 2, x, y, 195, 80, 80, alpha, 0, 1.0f, 1.0f, 1);
    // Tells the editor where the cursor stands on the screen, updated with each cursor drawn, even
    // when there is no play state to draw with.
    keyboard_editor_bridge.set_area(x + 7.0f, y, 16.0f);
}

void keyboard_draw_end_mark(PlayState* play, TwoEndArena* list, float x, float y) {
    if (play == nullptr) return;
    // The mark's position comes in screen coordinates and is converted to the centred, y-up ones
    // of menu_piece.
    menu_piece(play, list, x - 160.0f, 120.0f - y);
    menu_call_asset(list, "assets/lat_tegami_end_tex.bin");
}
