/*
 * Shows one letter on its paper and lets the player read or write it. The letter is worked on as a
 * copy in a static record; the caller's letter, the player's stored signature and the paper in the
 * pocket change only when the confirmation is answered with 0. Move is a state machine that goes
 * from the slide to reading or typing, from typing to the confirmation, and from there back to the
 * keyboard or out. Draw derives its positions from the same window offset that typing scrolls, so
 * text, cursor and paper travel together.
 */
#include "game/m_letter_window.h"

#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_diary.h"
#include "game/m_font.h"
#include "game/m_lib.h"
#include "game/m_mail.h"
#include "game/m_sound.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/padmgr.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "port/input/game_pointer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Text colour by paper number. There are 64 entries because the paper is masked with 63 before the
// lookup.
const uint8_t letter_paper_colours[64][3] = {
    {70, 40, 50},    {40, 40, 130},   {90, 30, 30},    {75, 115, 215},  {90, 70, 20},    {110, 60, 0},
    {95, 25, 0},     {255, 255, 255}, {0, 100, 120},   {40, 85, 0},     {0, 40, 135},    {155, 50, 60},
    {255, 255, 255}, {255, 255, 255}, {90, 90, 90},    {0, 10, 130},    {200, 255, 235}, {70, 45, 30},
    {105, 65, 160},  {65, 60, 0},     {60, 0, 90},     {85, 85, 85},    {255, 180, 0},   {85, 55, 0},
    {95, 75, 10},    {120, 120, 120}, {255, 255, 105}, {109, 83, 21},   {0, 155, 0},     {100, 130, 185},
    {0, 100, 0},     {90, 100, 0},    {160, 0, 0},     {115, 60, 0},    {255, 185, 0},   {255, 255, 205},
    {0, 0, 100},     {0, 100, 155},   {0, 100, 205},   {165, 20, 0},    {155, 40, 40},   {0, 80, 135},
    {0, 20, 90},     {100, 100, 155}, {0, 80, 5},      {95, 70, 0},     {100, 140, 100}, {255, 255, 255},
    {100, 110, 100}, {80, 70, 0},     {50, 155, 0},    {0, 95, 175},    {0, 50, 90},     {0, 60, 205},
    {0, 100, 0},     {0, 80, 80},     {0, 115, 60},    {100, 80, 100},  {255, 255, 200}, {90, 60, 0},
    {55, 125, 0},    {0, 155, 0},     {70, 50, 235},   {255, 255, 255},
};

namespace {

// The working copy and its editing state. The caller's letter is reached through destination,
// which save_letter alone writes to.
letter_writing_record g_letter;

constexpr int32_t kBodyLines = 6;

uint8_t* header(letter_writing_record* r) { return r->letter + kMailHeader; }
uint8_t* body(letter_writing_record* r) { return r->letter + kMailBody; }
uint8_t* footer(letter_writing_record* r) { return r->letter + kMailFooter; }
// Capped at 24 on each read, because the stored byte can be larger: a signature marker is only
// limited to 255.
int32_t name_position(const letter_writing_record* r) { return std::min<int32_t>(r->letter[kMailHeaderPosition], 24); }

// Refreshes the cached lengths after the letter's text has been put in place. They are what the
// drawing uses when nobody is typing.
void measure(letter_writing_record* r) {
    r->letter[kMailHeaderPosition] = static_cast<uint8_t>(name_position(r));
    r->header_length = static_cast<uint8_t>(diary_trimmed_length(header(r), kMailHeaderChars, ' '));
    r->body_length = static_cast<uint8_t>(diary_trimmed_length(body(r), kMailBodyChars, ' '));
    r->footer_length = static_cast<uint8_t>(diary_trimmed_length(footer(r), kMailFooterChars, ' '));
    // Spaces before the name belong to the header. "To " trims to 2, but with the name at 3 the
    // length is raised to 3.
    if (r->header_length < name_position(r)) r->header_length = static_cast<uint8_t>(name_position(r));
    // The footer's leading spaces go.
    int32_t lead = 0;
    while (lead < kMailFooterChars && footer(r)[lead] == ' ') lead++;
    // Saved footers are pushed to the right of their field, so the text is brought back to the
    // left for editing. A footer of nothing but spaces is left alone.
    if (lead > 0 && lead < kMailFooterChars) {
        std::memmove(footer(r), footer(r) + lead, static_cast<size_t>(kMailFooterChars - lead));
        std::memset(footer(r) + kMailFooterChars - lead, ' ', static_cast<size_t>(lead));
        r->footer_length = static_cast<uint8_t>(diary_trimmed_length(footer(r), kMailFooterChars, ' '));
    }
}

// Builds a fresh letter from the player's data, the chosen paper and the last signature. Without a
// current player the letter stays as mail_clear left it.
void start_new_letter(submenu_manager* m, letter_writing_record* r, const submenu_window_state* w) {
    uint8_t* player = player_current();
    if (player == nullptr) return;
    mail_build_own(r->letter, player);
    if (w->arg_b >= 0 && w->arg_b < kPockets) {
        // Item numbers repeat the 64 papers in groups, so only the remainder counts: 0x2045 is 69
        // past the base and gives paper 5.
        const int32_t paper = (static_cast<int32_t>(player_pocket_item(player, w->arg_b)) - 0x2000) % 64;
        r->letter[kMailPaper] = static_cast<uint8_t>(paper);
    }
    const uint8_t* signature = player + kPrLetterHeading;
    uint16_t marker;
    std::memcpy(&marker, signature + kSignatureMarker, 2);
    // With no signature stored yet, the header is "To " with the name at 3 and the footer is "from
    // " and the player's name.
    if (marker == kSignatureUnset) {
        std::memset(header(r), ' ', kMailHeaderChars);
        std::memcpy(header(r), "To ", 3);
        r->letter[kMailHeaderPosition] = 3;
        std::memset(footer(r), ' ', kMailFooterChars);
        std::memcpy(footer(r), "from ", 5);
        std::memcpy(footer(r) + 5, player + kPrName, 8);
    } else {
        std::memcpy(header(r), signature + kSignatureHeader, kMailHeaderChars);
        std::memcpy(footer(r), signature + kSignatureFooter, kMailFooterChars);
        r->letter[kMailHeaderPosition] = static_cast<uint8_t>(std::min<uint16_t>(marker, 255));
    }
    (void)m;
}

// Loads or creates the letter according to arg_a. The reading modes go to state 2 after the slide;
// the others request the address window, with 1 for an existing letter and 0 for a new one.
void open_letter(submenu_manager* m, letter_writing_record* r, submenu_window_state* w) {
    submenu_ovl_slide_start(w, kSlideIn | kSlideAlongY);
    r->destination = static_cast<uint8_t*>(w->data);
    r->top_line = 2;
    r->edit_part = 1;
    r->marker_x = 0.0f;
    r->marker_y = 76.0f;
    if (w->arg_a != kLetterNew) {
        if (r->destination != nullptr) std::memcpy(r->letter, r->destination, kMailLetterBytes);
        if (w->arg_a == kLetterRead || w->arg_a == kLetterReadPlain) {
            w->next_state = 2;
        } else {
            submenu_set_request(m, kSubmenuLetterAddress, 1, 0, body(r), kMailBodyChars);
        }
    } else {
        r->new_letter = 1;
        submenu_set_request(m, kSubmenuLetterAddress, 0, 0, body(r), kMailBodyChars);
        mail_clear(r->letter);
        start_new_letter(m, r, w);
    }
    r->name_length = static_cast<uint8_t>(diary_trimmed_length(r->letter + kMailAddressee, 8, ' '));
    // Must come last, since it measures whatever text the branches above have put in the record.
    measure(r);
}

void close_letter(submenu_window_state* w) { submenu_ovl_slide_start(w, kSlideAlongY); }

// Typing is over: the address book, which waits over the letter while the keyboard and the
// confirmation run, closes first, so that the letter's own close returns to the window below it.
void close_letter_and_book(submenu_manager* m, submenu_window_state* w) {
    if (w->child_kind == kSubmenuLetterAddress) submenu_ovl_open_window(m, submenu_window(m, kSubmenuLetterAddress));
    close_letter(w);
}

// Scrolls the letter so that the line being edited stays in view, and moves on to the confirmation
// once the keyboard is closing.
void typing_follow(submenu_manager* m, submenu_window_state* w, letter_writing_record* r) {
    const keyboard_state* k = submenu_keyboard(m);
    const submenu_window_state* kw = submenu_window(m, kSubmenuKeyboard);
    if (k != nullptr && kw->next_state == 4) {
        w->state = 3;
        r->top_line = 2;
        // after_confirmation doubles this speed each frame, so it must not start at 0 or the
        // letter would never scroll back.
        w->speed_y = 1.0f;
        submenu_request_window(m, kSubmenuConfirm, 0, 0);
        return;
    }
    if (k != nullptr) {
        // The letter is counted in lines of 16: the header is 0, the body starts at 2 and the
        // footer is 9.
        const int32_t wanted = r->edit_part == 1 ? k->cursor_line + 2 : (r->edit_part == 2 ? 9 : 0);
        int32_t top = r->top_line;
        if (wanted > top + 2)
            top = wanted - 2;
        else if (wanted < top - 2)
            top = wanted + 2;
        if (top != r->top_line) {
            r->top_line = static_cast<uint8_t>(std::max(0, top));
            w->speed_y = 1.0f;
        }
    }
    const float target = static_cast<float>(r->top_line) * 16.0f - 32.0f;
    const float distance = std::fabs(target - w->position_y);
    // The speed doubles up to 4 while the target is far and halves down to 1 when it is near.
    // Between 7 and 9 it is left alone.
    if (distance > 9.0f)
        w->speed_y = std::min(std::max(w->speed_y, 1.0f) * 2.0f, 4.0f);
    else if (distance < 7.0f)
        w->speed_y = std::max(w->speed_y * 0.5f, 1.0f);
    // Scaled by the frame factor, and limited to the target below so that a large step cannot
    // overshoot and swing back.
    const float step = w->speed_y * math_frame_factor();
    if (w->position_y < target)
        w->position_y = std::min(w->position_y + step, target);
    else
        w->position_y = std::max(w->position_y - step, target);
    if (std::fabs(target - w->position_y) < 0.1f) w->position_y = target;
}

// Waits for one of three buttons to close the letter. Either pointer button is turned into one of
// those bits, so both kinds of input share the same path.
void reading(submenu_manager* m, submenu_window_state* w) {
    uint16_t pressed = pad_pressed_buttons();
    if (const hmts::GamePointerState* p = submenu_pointer())
        if (p->pressed & (kPointerPrimary | kPointerSecondary)) pressed |= 0x4000;
    if (pressed & (0x8000 | 0x4000 | 0x1000)) {
        sound_system_se_start(95);
        close_letter(w);
    }
    (void)m;
}

// Writes the finished letter to its owner, remembers header and footer as the player's signature
// and uses up one sheet of paper. A null destination skips only the first of these.
void save_letter(submenu_manager* m, submenu_window_state* w, letter_writing_record* r) {
    if (r->destination != nullptr) {
        std::memcpy(r->destination, r->letter, kMailLetterBytes);
        // The footer ends at the right edge of its field.
        const int32_t n = diary_trimmed_length(r->letter + kMailFooter, kMailFooterChars, ' ');
        uint8_t* f = r->destination + kMailFooter;
        std::memset(f, ' ', kMailFooterChars);
        // Only the destination gets the footer shifted to the right; a text of n characters starts
        // n before the field's end. The signature below keeps the working copy's form.
        std::memcpy(f + kMailFooterChars - n, r->letter + kMailFooter, static_cast<size_t>(n));
    }
    uint8_t* player = player_current();
    // A plain edit leaves the player's signature as it was.
    if (w->arg_a != kLetterEditPlain && player != nullptr) {
        uint8_t* signature = player + kPrLetterHeading;
        const uint16_t marker = r->letter[kMailHeaderPosition];
        std::memcpy(signature + kSignatureMarker, &marker, 2);
        std::memcpy(signature + kSignatureHeader, header(r), kMailHeaderChars);
        std::memcpy(signature + kSignatureFooter, footer(r), kMailFooterChars);
    }
    if (player != nullptr && w->arg_b >= 0 && w->arg_b < kPockets) {
        const uint16_t item = player_pocket_item(player, w->arg_b);
        // Each 64 item numbers stand for one more sheet of the same papers. 0x2045 becomes 0x2005,
        // still paper 5, and 0x2005 is the last sheet, so the pocket is set to 0.
        const uint16_t next = item - 0x2000 < 64 ? 0 : static_cast<uint16_t>(item - 64);
        player_pocket_set(player, w->arg_b, next, player_pocket_condition(player, w->arg_b));
        menu_runtime().pocket_item_changed(m);
    }
}

// Scrolls back to the top while the confirmation is open, then acts on its answer: 1 reopens the
// keyboard on the body, 0 saves and closes, and others close without saving.
void after_confirmation(submenu_manager* m, submenu_window_state* w, letter_writing_record* r) {
    if (w->position_y > 0.0f) {
        // The step doubles up to 16. From 48 with speed 1 the positions are 47, 45, 41, 33, 17, 1
        // and 0.
        w->position_y = std::max(0.0f, w->position_y - w->speed_y);
        w->speed_y = std::min(w->speed_y * 2.0f, 16.0f);
        if (w->position_y == 0.0f) w->speed_y = 0.0f;
    } else {
        w->position_y = 0.0f;
        w->speed_y = 0.0f;
    }
    if (!submenu_window_closed(m, kSubmenuConfirm)) return;
    const int32_t answer = submenu_window(m, kSubmenuConfirm)->arg_b;
    if (answer == 1) {
        submenu_set_request(m, kSubmenuKeyboard, 0, 0, body(r), kMailBodyChars);
        w->state = 1;
        r->edit_part = 1;
        r->name_slot = 0;
        return;
    }
    if (answer == 0) save_letter(m, w, r);
    close_letter_and_book(m, w);
}

// Draws n characters of text in the paper's colour.
void text(PlayState* play, const uint8_t* t, int32_t n, float x, float y, const uint8_t* colour) {
    if (n > 0) menu_text(play, t, n, x, y, colour[0], colour[1], colour[2], 1.0f);
}

// Zero for an empty run, such as a header with the name at position 0, so callers can add the
// width without a check.
float width_of(const uint8_t* t, int32_t n) { return n > 0 ? static_cast<float>(font_text_width(t, n, 1)) : 0.0f; }

// Draws the sheet before any text goes on it. The palette is called before the model, and the
// extra piece depends on the paper: one shared texture for 0 to 2, a tab of its own for 3 and from
// 28 up.
void draw_paper(submenu_manager* m, PlayState* play, TwoEndArena* list, const submenu_window_state* w,
                const letter_writing_record* r) {
    const int32_t paper = r->letter[kMailPaper] & 63;
    const int32_t number = letter_paper_asset_number(paper);
    char name[48];
    menu_piece(play, list, w->position_x, w->position_y);
    submenu_ovl_setup_2d(m, list);
    std::snprintf(name, sizeof name, "assets/lat_letter%02d_pal.bin", number);
    menu_call_asset(list, name);
    std::snprintf(name, sizeof name, "assets/lat_letter%02d_v.bin", number);
    menu_call_asset(list, name);
    if (paper <= 2) {
        menu_call_asset(list, "assets/lat_tegami_fusen_tex.bin");
    } else if (paper == 3 || paper >= 28) {
        std::snprintf(name, sizeof name, "assets/lat_letter%02d_v.bin:tab", number);
        menu_call_asset(list, name);
    }
}

// Draws the header with the addressee's name set in at the name position. The layout differs
// between typing and reading, and the plain modes draw the header text alone.
void draw_header(PlayState* play, const submenu_window_state* w, letter_writing_record* r, float x, float y,
                 const uint8_t* colour) {
    const int32_t mode = w->arg_a;
    const int32_t pos = name_position(r);
    const uint8_t* name = r->letter + kMailAddressee;
    if (w->state == 1 && mode != kLetterEditPlain) {
        text(play, header(r), pos, x, y, colour);
        const float name_x = x + width_of(header(r), pos);
        const int32_t name_n = r->new_letter ? diary_trimmed_length(name, 8, ' ') : 8;
        const uint8_t red[3] = {185, 0, 0};
        text(play, name, name_n, name_x, y, red);
        // While typing, the name has a fixed width of 80, so the rest of the header stays put
        // whatever the name's length. draw_cursor adds the same 80 and must change with it.
        if (pos < kMailHeaderChars) text(play, header(r) + pos, r->header_length - pos, name_x + 80.0f, y, colour);
        return;
    }
    if (mode == kLetterEditPlain || mode == kLetterReadPlain) {
        text(play, header(r), r->header_length, x, y, colour);
        return;
    }
    const uint8_t flags = r->letter[kMailFlags];
    // Letters with these flags show their header as stored, over its full field and without a name
    // put in.
    if (flags == 2 || flags == 3 || flags == 5) {
        text(play, header(r), kMailHeaderChars, x, y, colour);
        return;
    }
    // One text: the header before the name, the trimmed name, the rest of the header.
    uint8_t line[kMailHeaderChars + 8];
    const int32_t name_n = diary_trimmed_length(name, 8, ' ');
    std::memcpy(line, header(r), static_cast<size_t>(pos));
    std::memcpy(line + pos, name, static_cast<size_t>(name_n));
    // The rest closes up behind the trimmed name: a position of 3, a 5-letter name and a header
    // length of 4 give a line of 9 characters.
    const int32_t rest = std::max(0, r->header_length - pos);
    std::memcpy(line + pos + name_n, header(r) + pos, static_cast<size_t>(rest));
    text(play, line, pos + name_n + rest, x, y, colour);
}

// Lays the body out afresh on each draw, since the text can change under the keyboard; for the
// same reason the cached length is used only outside typing.
void draw_body(PlayState* play, const submenu_window_state* w, letter_writing_record* r, float x, float y,
               const uint8_t* colour) {
    const bool typing = w->state == 1;
    const int32_t n = typing ? diary_trimmed_length(body(r), kMailBodyChars, ' ') : r->body_length;
    int16_t starts[kDiaryLines + 1];
    int16_t last_chars = 0;
    const int32_t full = diary_layout(body(r), n, starts, &last_chars);
    // full counts the lines before the last one, so the last index is full itself. The cap of 5
    // keeps the drawing to six lines.
    const int32_t shown = std::min(full, kBodyLines - 1);
    for (int32_t i = 0; i <= shown; ++i) {
        // A line before the last runs up to the start of the next: starts of 0 and 20 make 20
        // characters. The last line has no successor and takes last_chars.
        int32_t count = i < full ? starts[i + 1] - starts[i] : last_chars;
        // A closing line break is not drawn, except while typing.
        if (count > 0 && !typing && body(r)[starts[i] + count - 1] == kLineBreak) count--;
        text(play, body(r) + starts[i], count, x, y + 28.0f + 16.0f * static_cast<float>(i), colour);
    }
}

// Places the cursor for the part being edited, using the same offsets as the drawing of that part.
// With the name selected, a marker is drawn in its place and its position is kept in the record.
void draw_cursor(submenu_manager* m, PlayState* play, TwoEndArena* list, const submenu_window_state* w,
                 letter_writing_record* r, float x, float y) {
    keyboard_state* k = submenu_keyboard(m);
    if (k == nullptr) return;
    if (r->name_slot == 1) {
        const float mx = w->position_x + width_of(header(r), name_position(r)) - 60.0f;
        const float my = w->position_y + 76.0f;
        menu_piece(play, list, mx, my);
        menu_prim(list, 0, 0, 215);
        menu_call_asset(list, "assets/lat_tegami_point_tex.bin");
        menu_call_asset(list, "assets/lat_point_v.bin");
        menu_prim(list, 0, 0, 255);
        menu_call_asset(list, "assets/lat_hani_v.bin");
        r->marker_x = mx;
        r->marker_y = my;
        return;
    }
    if (k->draw_cursor == nullptr) return;
    const float kx = static_cast<float>(k->cursor_x);
    switch (r->edit_part) {
    case 0: k->draw_cursor(play, list, x + kx - 7.0f + (r->name_slot == 2 ? 80.0f : 0.0f), y); break;
    case 1: k->draw_cursor(play, list, x + kx - 7.0f, y + 28.0f + 16.0f * static_cast<float>(k->cursor_line)); break;
    default: {
        const float fw = width_of(footer(r), diary_trimmed_length(footer(r), kMailFooterChars, ' '));
        // The footer is drawn flush with x + 192, so its left edge shifts as it grows: a footer 50
        // wide starts at x + 142, and the cursor counts from there.
        k->draw_cursor(play, list, x + kx - 7.0f + 192.0f - fw, y + 136.0f);
        break;
    }
    }
}

} // namespace

// Asset numbers are one above the paper number, except that paper 28 uses 65.
int32_t letter_paper_asset_number(int32_t paper) { return paper == 28 ? 65 : paper + 1; }

// The record is cleared and registered before open_letter fills it, so nothing from the previous
// letter is carried over.
void letter_window_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    g_letter = letter_writing_record{};
    m->overlay->window_data[kSubmenuLetterView] = &g_letter;
    open_letter(m, &g_letter, submenu_window(m, kSubmenuLetterView));
    letter_window_set(m);
}

// Only detaches the record; it is static, so there is nothing to free.
void letter_window_destruct(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuLetterView] = nullptr;
}

void letter_window_set(submenu_manager* m) {
    m->overlay->move_proc = letter_window_move;
    m->overlay->draw_proc = letter_window_draw;
}

// Steps the parent window first, then this one by state: 0 slide, 1 typing, 2 reading, 3
// confirmation, 4 handing over to the next window.
void letter_window_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuLetterView);
    letter_writing_record* r = submenu_work<letter_writing_record>(m, kSubmenuLetterView);
    if (w->parent_move != nullptr) w->parent_move(m);
    if (r == nullptr) return;
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1: typing_follow(m, w, r); break;
    case 2: reading(m, w); break;
    case 3: after_confirmation(m, w, r); break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void letter_window_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuLetterView);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    letter_writing_record* r = submenu_work<letter_writing_record>(m, kSubmenuLetterView);
    if (r == nullptr) return;
    TwoEndArena* list = menu_list(play);
    draw_paper(m, play, list, w, r);
    const uint8_t* colour = letter_paper_colours[r->letter[kMailPaper] & 63];
    // Text coordinates grow downwards while the window's offset grows upwards, hence the
    // subtraction. Scrolled by 48, the header lies at -12.
    const float x = w->position_x + 64.0f, y = 36.0f - w->position_y;
    const bool reading_mode = w->arg_a == kLetterRead || w->arg_a == kLetterReadPlain;
    // The text of a new letter is held back while new_letter is set; the paper, and the cursor
    // during typing, are still drawn.
    if (reading_mode || r->new_letter == 0) {
        submenu_ovl_font_setup(m, play);
        draw_header(play, w, r, x, y, colour);
        draw_body(play, w, r, x, y, colour);
        const int32_t fn = w->state == 1 ? diary_trimmed_length(footer(r), kMailFooterChars, ' ') : r->footer_length;
        text(play, footer(r), fn, x + 192.0f - width_of(footer(r), fn), y + 136.0f, colour);
    }
    if (w->state == 1) draw_cursor(m, play, list, w, r, x, y);
}
