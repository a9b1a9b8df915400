// How the keyboard's commands change the text of each use: layout by pixel width, cursor rules,
// checked inserts, and the letter, name, receiver, code and diary edits with their finish tests.
#include "game/m_code_windows.h"
#include "game/m_diary.h"
#include "game/m_font.h"
#include "game/m_keyboard.h"
#include "game/m_letter_window.h"
#include "game/m_notice_window.h"
#include "game/m_password.h"
#include "game/m_sound.h"
#include "game/svc_messages.h"

#include <algorithm>
#include <cstring>

namespace {

// insert_checked refuses any text already this long, which keeps its trial copy of the text plus
// one new character inside the buffer it declares.
constexpr int32_t kMaxText = 1024;
constexpr int32_t kNoRoom = 25;
constexpr int32_t kNotACode = 26;
constexpr int32_t kForbiddenFirst = 1866;
// Entry i is the length of string kForbiddenFirst + i, so lengths and archive strings must keep
// the same order. The longest, 10, fits the 16-byte buffer in name_refused.
constexpr int32_t kForbiddenLengths[14] = {4, 4, 4, 4, 4, 5, 5, 7, 7, 7, 7, 7, 9, 10};

int32_t text_width(const keyboard_state* k, const uint8_t* text, int32_t n) {
    int32_t w = 0;
    for (int32_t i = 0; i < n; i++) w += keyboard_char_width(k, text[i]);
    return w;
}

// Does no bounds check, so a caller must first make sure that one more character fits. With the
// text ABD and the cursor at 2, inserting C moves D to index 3 and leaves length 4 and cursor 3.
void insert_at_cursor(keyboard_state* k, uint8_t c) {
    const int32_t tail = k->length - k->cursor;
    if (tail > 0) std::memmove(k->text + k->cursor + 1, k->text + k->cursor, static_cast<size_t>(tail));
    k->text[k->cursor] = c;
    k->length++;
    k->cursor++;
    k->changed = 1;
}

// The freed last cell becomes a space because name_refused and the trimmed lengths read the buffer
// beyond k->length. At cursor 0 it returns without setting changed, which edit_receiver relies on
// to step back from the name to the town.
void delete_before(keyboard_state* k) {
    if (k->cursor <= 0) return;
    const int32_t tail = k->length - k->cursor;
    if (tail > 0) std::memmove(k->text + k->cursor - 1, k->text + k->cursor, static_cast<size_t>(tail));
    k->text[k->length - 1] = ' ';
    k->length--;
    k->cursor--;
    k->changed = 1;
}

// Replaces the character before the cursor in place, so length and cursor stay as they are. A
// variant of -1 means that there is nothing to swap in.
void apply_variant(keyboard_state* k) {
    if (k->variant == -1 || k->cursor <= 0) return;
    k->text[k->cursor - 1] = static_cast<uint8_t>(k->variant);
    k->changed = 1;
}

// Leaves the cursor index alone: edit_footer calls it with the cursor at 0, and footer_insert
// clamps the cursor itself.
void remove_leading(keyboard_state* k) {
    if (k->length <= 0) return;
    std::memmove(k->text, k->text + 1, static_cast<size_t>(k->length - 1));
    k->text[k->length - 1] = ' ';
    k->length--;
    k->changed = 1;
}

// Tries the insert on a copy first, because a character added on an early line can push text
// further down past the last line. For the letter body the count limit is 6 lines x 32 = 192
// characters, applied before the pixel layout.
void insert_checked(submenu_manager* m, keyboard_state* k, uint8_t c) {
    if (k->length >= k->lines * k->capacity || k->length >= kMaxText) {
        keyboard_warn(m, kNoRoom);
        return;
    }
    uint8_t trial[kMaxText + 1];
    std::memcpy(trial, k->text, static_cast<size_t>(k->cursor));
    trial[k->cursor] = c;
    std::memcpy(trial + k->cursor + 1, k->text + k->cursor, static_cast<size_t>(k->length - k->cursor));
    int16_t col, line, x;
    const int32_t result = keyboard_layout(k, trial, k->length + 1, &col, &line, &x);
    // A result of 1 can also come from an existing break further on that the insert pushed out.
    // The cursor is then above the last line, so the player is warned instead of the key being
    // dropped silently.
    if (result == 0) {
        insert_at_cursor(k, c);
    } else if (result == 1 && k->cursor_line >= k->lines - 1) {
        // A line break past the last line is dropped silently.
    } else {
        keyboard_warn(m, kNoRoom);
    }
}

// Both the character count and the pixel width must allow the character. A text that fills
// line_width exactly still fits.
bool name_fits(const keyboard_state* k, uint8_t c) {
    return k->length < k->capacity && text_width(k, k->text, k->length) + keyboard_char_width(k, c) <= k->line_width;
}

void insert_name(submenu_manager* m, keyboard_state* k, uint8_t c) {
    if (c == kKeyLineBreak) return;
    if (name_fits(k, c))
        insert_at_cursor(k, c);
    else
        keyboard_warn(m, kNoRoom);
}

// Right at the end of the text types a space. The command and character are rewritten so that
// whatever reads the state afterwards, such as the key sound, sees an insert. If the space doesn't
// fit, nothing changes and no warning is given.
void right_or_space(keyboard_state* k) {
    if (k->cursor < k->length) {
        k->cursor++;
        k->changed = 1;
    } else if (name_fits(k, ' ')) {
        k->command = kKeyInsert;
        k->char_code = ' ';
        insert_at_cursor(k, ' ');
    }
}

void left(keyboard_state* k) {
    if (k->cursor > 0) {
        k->cursor--;
        k->changed = 1;
    }
}

// For text that overflows, keyboard_layout reports the last permitted line, so the result stays
// below k->lines.
int32_t last_line(const keyboard_state* k) {
    int16_t col, line, x;
    keyboard_layout(k, k->text, k->length, &col, &line, &x);
    return line;
}

void edit_lines(submenu_manager* m, keyboard_state* k) {
    switch (k->command) {
    case kKeyRight:
        if (k->cursor < k->length) {
            k->cursor++;
            k->changed = 1;
        } else {
            k->command = kKeyInsert;
            k->char_code = ' ';
            insert_checked(m, k, ' ');
        }
        break;
    case kKeyLeft: left(k); break;
    case kKeyUp:
        if (k->cursor_line > 0) {
            // The line is changed first because keyboard_cursor_from_x takes cursor_line and
            // cursor_x as its target and works out the cursor index from them.
            k->cursor_line--;
            keyboard_cursor_from_x(k);
            k->changed = 1;
        }
        break;
    case kKeyDown:
        if (k->cursor_line < last_line(k)) {
            k->cursor_line++;
            keyboard_cursor_from_x(k);
            k->changed = 1;
        } else if (k->cursor == k->length) {
            // Reached only with the cursor at the very end of the text, where Down opens a new
            // line. Elsewhere on the last line, Down changes nothing, which lets edit_letter move
            // on to the footer.
            k->command = kKeyInsert;
            k->char_code = kKeyLineBreak;
            insert_checked(m, k, kKeyLineBreak);
        }
        break;
    case kKeyEnd: keyboard_close(m); break;
    case kKeyBackspace: delete_before(k); break;
    case kKeyVariant: apply_variant(k); break;
    case kKeyInsert: insert_checked(m, k, k->char_code); break;
    default: break;
    }
}

bool all_spaces(const uint8_t* text, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        if (text[i] != ' ') return false;
    return true;
}

// A name the name entry may not take: blank, equal to the reference text of its use 2, or
// holding one of the forbidden words anywhere.
bool name_refused(submenu_manager* m, const keyboard_state* k) {
    // Tests the whole capacity, not k->length, so it depends on unused cells holding spaces.
    if (all_spaces(k->text, k->capacity)) return true;
    const submenu_window_state* entry = submenu_window(m, kSubmenuNameEntry);
    if (entry != nullptr && entry->arg_a == 2 && entry->data != nullptr &&
        std::memcmp(k->text, entry->data, static_cast<size_t>(k->capacity)) == 0)
        return true;
    for (int32_t i = 0; i < 14; i++) {
        const int32_t n = kForbiddenLengths[i];
        uint8_t word[16];
        string_get(word, n, kForbiddenFirst + i);
        // A blank word (no text in the archive) would refuse every short name.
        if (all_spaces(word, n)) continue;
        // Slides the word over every start that keeps it inside the buffer: with capacity 8 and a
        // 4-character word, starts 0 to 4. A word longer than the capacity gets no start and can't
        // match.
        for (int32_t start = 0; start + n <= k->capacity; start++)
            if (std::memcmp(k->text + start, word, static_cast<size_t>(n)) == 0) return true;
    }
    return false;
}

void edit_name(submenu_manager* m, keyboard_state* k, bool finish_tests) {
    switch (k->command) {
    case kKeyRight: right_or_space(k); break;
    case kKeyLeft: left(k); break;
    case kKeyEnd:
        if (finish_tests && name_refused(m, k)) {
            // A refused name is wiped and the keyboard stays open for another try.
            keyboard_clear_text(k);
            sound_system_se_start(4099);
        } else {
            keyboard_close(m);
        }
        break;
    case kKeyBackspace: delete_before(k); break;
    case kKeyVariant: apply_variant(k); break;
    case kKeyInsert: insert_name(m, k, k->char_code); break;
    default: break;
    }
}

letter_writing_record* letter_of(submenu_manager* m) {
    return submenu_work<letter_writing_record>(m, kSubmenuLetterView);
}
bool plain_header(submenu_manager* m) {
    const submenu_window_state* w = submenu_window(m, kSubmenuLetterView);
    return w != nullptr && w->arg_a == kLetterEditPlain;
}
uint8_t* part_text(letter_writing_record* r, int32_t part) {
    return r->letter + (part == 0 ? kMailHeader : part == 1 ? kMailBody : kMailFooter);
}
// Returns a reference so that edit_letter can store the new length through it. A byte is enough,
// since the longest part, the body, holds 192 characters.
uint8_t& part_length(letter_writing_record* r, int32_t part) {
    return part == 0 ? r->header_length : part == 1 ? r->body_length : r->footer_length;
}

// name_slot tells where the cursor stands relative to a slot within the header: 0 before it, 1 on
// it, 2 after it. The letter stores the slot's character index. A plain header has no slot and is
// edited like a name.
void edit_letter_header(submenu_manager* m, keyboard_state* k, letter_writing_record* r) {
    if (plain_header(m)) {
        edit_name(m, k, false);
        // The length is the text without trailing spaces, but never less than the cursor, so
        // spaces just typed still count. With two letters, two spaces and the cursor at 4 the
        // length is 4; once the cursor moves back to 2 it is 2.
        k->length =
            static_cast<int16_t>(std::max<int32_t>(diary_trimmed_length(k->text, kMailHeaderChars, ' '), k->cursor));
        return;
    }
    if (r->name_slot == 1) return;
    uint8_t& slot = r->letter[kMailHeaderPosition];
    const uint8_t cmd = k->command;
    // Slot and cursor share the same index on both sides, so a step across the slot can't show in
    // the cursor. Right from before it, or Left or Backspace from after it, therefore lands on the
    // slot and edits nothing.
    if (k->cursor == slot &&
        ((cmd == kKeyRight && r->name_slot == 0) || ((cmd == kKeyLeft || cmd == kKeyBackspace) && r->name_slot == 2))) {
        r->name_slot = 1;
        k->changed = 1;
    } else {
        const int16_t before = k->length;
        edit_name(m, k, false);
        // Text changed before the slot carries the slot along: with the slot at 5, an insert moves
        // it to 6 and a backspace to 4. Edits after the slot leave it in place.
        if (r->name_slot == 0 && k->length != before)
            slot = static_cast<uint8_t>(std::max(0, slot + (k->length > before ? 1 : -1)));
    }
    // The slot is a further lower bound here, so the spaces in front of it aren't trimmed away and
    // its index stays within the text.
    k->length = static_cast<int16_t>(std::max<int32_t>(
        {diary_trimmed_length(k->text, kMailHeaderChars, ' '), static_cast<int32_t>(slot), k->cursor}));
}

void footer_insert(submenu_manager* m, keyboard_state* k, uint8_t c) {
    if (c == kKeyLineBreak || (c == ' ' && k->cursor == 0)) return;
    const int32_t w = text_width(k, k->text, k->length) + keyboard_char_width(k, c);
    if (k->length + 1 <= k->capacity && w <= k->line_width) {
        insert_at_cursor(k, c);
    } else if (k->text[0] == ' ' && w - keyboard_char_width(k, ' ') < k->line_width) {
        // A leading space is given up to make room for the new character. If a space is 6 pixels
        // wide and the new total would be 196 of 192, dropping it gives 190, which fits.
        remove_leading(k);
        // The cursor keeps its index, but never past the shortened text.
        k->cursor = static_cast<int16_t>(std::min(k->cursor, k->length));
        insert_at_cursor(k, c);
    } else {
        keyboard_warn(m, kNoRoom);
    }
}

void edit_footer(submenu_manager* m, keyboard_state* k) {
    switch (k->command) {
    case kKeyRight:
        if (k->cursor < k->length) {
            if (k->cursor == 0 && k->text[0] == ' ') {
                // Stepping right over a leading space deletes it, so the cursor stays at 0 while
                // the text moves up to it.
                remove_leading(k);
            } else {
                k->cursor++;
                k->changed = 1;
            }
        } else {
            k->command = kKeyInsert;
            k->char_code = ' ';
            footer_insert(m, k, ' ');
        }
        break;
    case kKeyLeft: left(k); break;
    case kKeyEnd: keyboard_close(m); break;
    case kKeyBackspace: delete_before(k); break;
    case kKeyVariant: apply_variant(k); break;
    case kKeyInsert: footer_insert(m, k, k->char_code); break;
    default: break;
    }
}

// Called only when the part's own edit left changed unset, so Up and Down first move between the
// lines of the body and leave it only at its edge. While the cursor is on the name slot, the part
// can't be left.
void switch_letter_part(submenu_manager* m, keyboard_state* k, letter_writing_record* r) {
    if (r->name_slot == 1) return;
    const int32_t part = r->edit_part;
    int32_t next = part;
    if (k->command == kKeyUp && part > 0) next = part - 1;
    if (k->command == kKeyDown && part < 2) next = part + 1;
    if (next == part) return;
    keyboard_set_letter_part(m, k, next);
    k->changed = 1;
    // keyboard_set_letter_part puts the cursor at 0; going up from the footer should continue from
    // the end of the body instead.
    if (part == 2 && next == 1) k->cursor = k->length;
}

void edit_letter(submenu_manager* m, keyboard_state* k) {
    letter_writing_record* r = letter_of(m);
    if (r == nullptr) {
        edit_lines(m, k);
        return;
    }
    const int32_t part = r->edit_part;
    if (part == 0)
        edit_letter_header(m, k, r);
    else if (part == 1)
        edit_lines(m, k);
    else
        edit_footer(m, k);
    // Stored before any switch of part, because keyboard_set_letter_part reloads k->length from
    // the record and would otherwise lose the length of the part just edited.
    part_length(r, part) = static_cast<uint8_t>(k->length);
    if (!k->changed) switch_letter_part(m, k, r);
}

void edit_diary(submenu_manager* m, keyboard_state* k) {
    edit_lines(m, k);
    if (diary_record* d = submenu_work<diary_record>(m, kSubmenuDiary)) d->length = k->length;
}

// Points the keyboard at the town (0) or the name (1). The cursor still belongs to the other field
// afterwards, so each caller must place it anew.
void receiver_field(keyboard_state* k, receiver_record* r, int32_t field) {
    r->active_field = field;
    k->capacity = kReceiverChars;
    k->line_width = 80;
    k->lines = 1;
    k->text = field == 0 ? r->town : r->name;
    k->length = field == 0 ? r->town_length : r->name_length;
    k->changed = 1;
}

// Runs two one-line fields, town above name, with one keyboard. The switch edits the active field,
// its length is saved to the record, and only then may a command that changed nothing move to the
// other field.
void edit_receiver(submenu_manager* m, keyboard_state* k) {
    receiver_record* r = submenu_work<receiver_record>(m, kSubmenuCodeMake);
    if (r == nullptr) {
        edit_name(m, k, false);
        return;
    }
    switch (k->command) {
    case kKeyRight: right_or_space(k); break;
    case kKeyLeft: left(k); break;
    case kKeyEnd:
        if (r->active_field == 1) {
            // The name needs at least one character that isn't a space before the keyboard closes;
            // otherwise the entry restarts from its beginning.
            if (diary_trimmed_length(r->name, kReceiverChars, ' ') != 0) {
                keyboard_close(m);
            } else {
                k->length = 0;
                k->cursor = 0;
                sound_system_se_start(4099);
            }
        } else {
            // End in the town field becomes Down, so the code below checks the town and moves on
            // to the name.
            k->command = kKeyDown;
        }
        break;
    case kKeyBackspace: delete_before(k); break;
    case kKeyVariant: apply_variant(k); break;
    case kKeyInsert: insert_name(m, k, k->char_code); break;
    default: break;
    }
    (r->active_field == 0 ? r->town_length : r->name_length) = static_cast<uint8_t>(k->length);
    if (k->changed) return;
    const uint8_t cmd = k->command;
    // Backspace reaches this only at the start of the name, and continues at the end of the town.
    // Up keeps the horizontal position instead.
    if ((cmd == kKeyUp || cmd == kKeyBackspace) && r->active_field == 1) {
        receiver_field(k, r, 0);
        if (cmd == kKeyBackspace)
            k->cursor = k->length;
        else
            keyboard_cursor_from_x(k);
    } else if (cmd == kKeyDown && r->active_field == 0) {
        // Trailing spaces are dropped before leaving the town, and the cursor is pulled back with
        // them: two letters, two spaces and cursor 4 give length 2 and cursor 2. A town that is
        // then empty keeps the cursor in its field.
        const int32_t trimmed = diary_trimmed_length(r->town, kReceiverChars, ' ');
        r->town_length = static_cast<uint8_t>(trimmed);
        k->length = static_cast<int16_t>(trimmed);
        k->cursor = static_cast<int16_t>(std::min<int32_t>(k->cursor, trimmed));
        if (trimmed == 0) {
            sound_system_se_start(4099);
            return;
        }
        receiver_field(k, r, 1);
        keyboard_cursor_from_x(k);
    }
}

// A blank last cell in the second line means the code isn't full, and it passes without a test of
// its characters. Only a full second line has both lines checked against the password alphabet.
bool code_passes(const code_record* c) {
    if (c->line_2[kCodeLineChars - 1] == ' ') return true;
    for (int32_t i = 0; i < kCodeLineChars; i++)
        if (!password_char_in_alphabet(c->line_1[i]) || !password_char_in_alphabet(c->line_2[i])) return false;
    return true;
}

// Keeps the cursor index, so Up and Down move between the two lines in the same column.
void code_line(keyboard_state* k, code_record* c, int32_t line) {
    c->active_line = static_cast<uint8_t>(line);
    k->text = line == 0 ? c->line_1 : c->line_2;
}

// Each line is a fixed row of kCodeLineChars cells padded with spaces, so the length is constant
// and the cursor runs from 0 to kCodeLineChars, the position after the last cell.
void edit_code(submenu_manager* m, keyboard_state* k) {
    code_record* c = submenu_work<code_record>(m, kSubmenuCodeEntry);
    if (c == nullptr) return;
    uint8_t* line = c->active_line ? c->line_2 : c->line_1;
    k->text = line;
    k->length = kCodeLineChars;
    switch (k->command) {
    case kKeyRight:
        if (k->cursor < kCodeLineChars) {
            k->cursor++;
            k->changed = 1;
        } else {
            sound_system_se_start(4099);
        }
        break;
    case kKeyLeft:
        if (k->cursor > 0) {
            k->cursor--;
            k->changed = 1;
        } else {
            sound_system_se_start(4099);
        }
        break;
    case kKeyEnd:
        if (code_passes(c))
            keyboard_close(m);
        else
            keyboard_warn(m, kNotACode);
        break;
    case kKeyBackspace:
        if (k->cursor > 0) {
            std::memmove(line + k->cursor - 1, line + k->cursor, static_cast<size_t>(kCodeLineChars - k->cursor));
            line[kCodeLineChars - 1] = ' ';
            k->cursor--;
            k->changed = 1;
        } else if (c->active_line == 1) {
            // Backspace at the start of the second line goes back to the first, blanks its last
            // character and leaves the cursor on that cell, ready for a replacement.
            code_line(k, c, 0);
            k->cursor = kCodeLineChars - 1;
            c->line_1[kCodeLineChars - 1] = ' ';
            k->changed = 1;
        }
        break;
    case kKeyVariant: apply_variant(k); break;
    case kKeyInsert:
        // Inserting shifts the rest of the line right and loses the last cell, so that cell must
        // still be blank.
        if (k->char_code != kKeyLineBreak && line[kCodeLineChars - 1] == ' ' && k->cursor < kCodeLineChars) {
            std::memmove(line + k->cursor + 1, line + k->cursor, static_cast<size_t>(kCodeLineChars - 1 - k->cursor));
            line[k->cursor] = k->char_code;
            k->cursor++;
            k->changed = 1;
            // Typing into the last cell of the first line continues at the start of the second. An
            // insert further left stays on its line.
            if (k->cursor == kCodeLineChars && c->active_line == 0) {
                code_line(k, c, 1);
                k->cursor = 0;
            }
        } else {
            sound_system_se_start(4099);
        }
        break;
    default: break;
    }
    if (k->changed) return;
    if (k->command == kKeyUp) {
        code_line(k, c, 0);
        k->changed = 1;
    } else if (k->command == kKeyDown) {
        code_line(k, c, 1);
        k->changed = 1;
    }
}

} // namespace

uint8_t keyboard_fixed_cells = 0;

int32_t keyboard_char_width(const keyboard_state* k, uint8_t c) {
    (void)k;
    return keyboard_fixed_cells ? 12 : font_glyph_width(c, 1);
}

int32_t keyboard_layout(const keyboard_state* k, const uint8_t* text, int32_t n, int16_t* col_out, int16_t* line_out,
                        int16_t* x_out) {
    int32_t col = 0, line = 0, x = 0;
    for (int32_t i = 0; i < n; i++) {
        const uint8_t c = text[i];
        const int32_t before_col = col, before_x = x;
        int32_t result = 0;
        if (c == kKeyLineBreak) {
            result = 1;
            line++;
            col = 0;
            x = 0;
        } else {
            const int32_t w = keyboard_char_width(k, c);
            // A character that ends exactly on the line width still fits. One that doesn't becomes
            // the first of the next line, hence column 1 and x equal to its own width.
            if (x + w > k->line_width) {
                result = 2;
                line++;
                col = 1;
                x = w;
            } else {
                col++;
                x += w;
            }
        }
        if (line >= k->lines) {
            *line_out = static_cast<int16_t>(std::max(0, k->lines - 1));
            *col_out = static_cast<int16_t>(before_col + 1);
            *x_out = static_cast<int16_t>(before_x);
            // The 3 arises only when k->lines is zero or less, where the first character is
            // already too many.
            return result != 0 ? result : 3;
        }
    }
    *col_out = static_cast<int16_t>(col);
    *line_out = static_cast<int16_t>(line);
    *x_out = static_cast<int16_t>(x);
    return 0;
}

void keyboard_layout_cursor(keyboard_state* k) {
    if (k->text == nullptr) return;
    keyboard_layout(k, k->text, k->cursor, &k->cursor_col, &k->cursor_line, &k->cursor_x);
    // A wrap needs a further line to go to, and the character at the cursor is read next, so the
    // cursor must lie inside the buffer of lines x capacity cells.
    if (k->lines <= 1 || k->cursor_line >= k->lines - 1 || k->cursor >= k->lines * k->capacity) return;
    const uint8_t c = k->text[k->cursor];
    if (c != kKeyLineBreak && k->cursor_x + keyboard_char_width(k, c) > k->line_width) {
        k->cursor_line++;
        k->cursor_col = 0;
        k->cursor_x = 0;
    }
}

void keyboard_cursor_from_x(keyboard_state* k) {
    if (k->text == nullptr) return;
    const int32_t target_line = k->cursor_line;
    const int32_t want = k->cursor_x;
    int32_t line = 0, x = 0, i = 0;
    // Walk to the first character of the target line.
    while (i < k->length && line < target_line) {
        const uint8_t c = k->text[i];
        if (c == kKeyLineBreak) {
            line++;
            x = 0;
            i++;
        } else {
            const int32_t w = keyboard_char_width(k, c);
            // A wrap doesn't advance i: the character is the first of the next line and is
            // measured again there if the walk goes on.
            if (x + w > k->line_width) {
                line++;
                x = 0;
            } else {
                x += w;
                i++;
            }
        }
    }
    // The text ends above the wanted line, so the cursor goes to its end and takes its real line
    // from the layout.
    if (line < target_line) {
        k->cursor = k->length;
        keyboard_layout(k, k->text, k->cursor, &k->cursor_col, &k->cursor_line, &k->cursor_x);
        return;
    }
    x = 0;
    while (i < k->length) {
        const uint8_t c = k->text[i];
        if (c == kKeyLineBreak) break;
        const int32_t w = keyboard_char_width(k, c);
        if (x + w > k->line_width) break;
        // The nearer boundary; a tie goes to the one after the character.
        if (want - x < x + w - want) break;
        // With 12-pixel cells and a wanted x of 17, the boundary at 12 is 5 away and the one at 24
        // is 7, so the cursor stops at 12. At 18 both are 6 away and it goes on to 24.
        x += w;
        i++;
    }
    // The column isn't updated on this path; keyboard_layout_cursor works it out from the new
    // index.
    k->cursor = static_cast<int16_t>(i);
    k->cursor_x = static_cast<int16_t>(x);
}

void keyboard_clear_text(keyboard_state* k) {
    if (k->text != nullptr) std::memset(k->text, ' ', static_cast<size_t>(k->lines * k->capacity));
    k->cursor = 0;
    k->length = 0;
    k->cursor_col = 0;
    k->cursor_line = 0;
    k->cursor_x = 0;
}

void keyboard_set_letter_part(submenu_manager* m, keyboard_state* k, int32_t part) {
    letter_writing_record* r = letter_of(m);
    if (r == nullptr) return;
    static constexpr int16_t kCapacity[3] = {24, 32, 32}, kWidth[3] = {112, 192, 192}, kLines[3] = {1, 6, 1};
    r->edit_part = static_cast<uint8_t>(part);
    // The cursor starts at 0, ahead of any name slot, so the zone must be reset with it.
    r->name_slot = 0;
    k->cursor = 0;
    k->capacity = kCapacity[part];
    k->line_width = kWidth[part];
    k->lines = kLines[part];
    k->length = part_length(r, part);
    k->text = part_text(r, part);
    if (submenu_window_state* w = submenu_window(m, kSubmenuKeyboard)) w->extra = kWidth[part];
}

void keyboard_edit(submenu_manager* m, keyboard_state* k) {
    const submenu_window_state* w = submenu_window(m, kSubmenuKeyboard);
    // Without a keyboard window the text is edited as plain lines. Of the two name uses, only
    // kKeyboardName has its text tested on End.
    switch (w != nullptr ? w->arg_a : kKeyboardTextBoard) {
    case kKeyboardLetter: edit_letter(m, k); break;
    case kKeyboardName: edit_name(m, k, true); break;
    case kKeyboardTagName: edit_name(m, k, false); break;
    case kKeyboardDiary: edit_diary(m, k); break;
    case kKeyboardReceiver: edit_receiver(m, k); break;
    case kKeyboardCode: edit_code(m, k); break;
    default: edit_lines(m, k); break;
    }
}

void keyboard_pointer_text(submenu_manager* m, keyboard_state* k, float x, float y) {
    const submenu_window_state* kw = submenu_window(m, kSubmenuKeyboard);
    if (kw == nullptr || k->text == nullptr) return;
    const int16_t before_cursor = k->cursor;
    int32_t before_part = -1, before_zone = -1;
    if (kw->arg_a == kKeyboardNoticeBoard) {
        const submenu_window_state* b = submenu_window(m, kSubmenuNoticeBoard);
        const float tx = x - (b->position_x + 63.0f), ty = y - (63.0f + notice_board_text_offset(m));
        if (tx < 0.0f || tx >= k->line_width || ty < 0.0f || ty >= 16.0f * k->lines) return;
        k->cursor_line = static_cast<int16_t>(ty / 16.0f);
        k->cursor_x = static_cast<int16_t>(tx + 0.5f);
        keyboard_cursor_from_x(k);
    } else if (kw->arg_a == kKeyboardLetter) {
        letter_writing_record* r = letter_of(m);
        const submenu_window_state* lw = submenu_window(m, kSubmenuLetterView);
        if (r == nullptr || lw == nullptr) return;
        before_part = r->edit_part;
        before_zone = r->name_slot;
        float tx = x - (lw->position_x + 64.0f);
        const float ty = y - (36.0f - lw->position_y);
        if (tx < 0.0f || tx >= 192.0f) return;
        int32_t part, line = 0;
        // The header, the six 16-pixel body lines and the footer are separate bands, and a press
        // in the gaps between them is ignored. A ty of 60 falls on body line (60 - 28) / 16 = 2.
        if (ty >= 0.0f && ty < 16.0f) {
            part = 0;
        } else if (ty >= 28.0f && ty < 124.0f) {
            part = 1;
            line = static_cast<int32_t>((ty - 28.0f) / 16.0f);
        } else if (ty >= 136.0f && ty < 152.0f) {
            part = 2;
        } else {
            return;
        }
        // Must come before the widths below are measured, as it changes k->text and k->length to
        // the pressed part.
        if (part != r->edit_part) keyboard_set_letter_part(m, k, part);
        // The footer is aligned to the right edge: 50 pixels of text start at 142, so a press at
        // 150 is 8 pixels into it.
        if (part == 2) tx -= 192.0f - static_cast<float>(text_width(k, k->text, k->length));
        k->cursor_line = static_cast<int16_t>(line);
        if (part == 0 && !plain_header(m)) {
            const int32_t slot = r->letter[kMailHeaderPosition];
            const float slot_x = static_cast<float>(text_width(k, k->text, slot));
            if (tx >= slot_x && tx < slot_x + 80.0f) {
                r->name_slot = 1;
                k->cursor = static_cast<int16_t>(slot);
            } else {
                r->name_slot = tx >= slot_x + 80.0f ? 2 : 0;
                // The slot takes 80 pixels on screen but no characters in the text, so they are
                // taken off for a press beyond it. With the slot at 30, a press at 125 becomes x
                // 45.
                k->cursor_x = static_cast<int16_t>(tx >= slot_x + 80.0f ? tx - 80.0f : tx);
                keyboard_cursor_from_x(k);
                if (r->name_slot == 2 && k->cursor < slot) k->cursor = static_cast<int16_t>(slot);
            }
        } else {
            k->cursor_x = static_cast<int16_t>(std::max(0.0f, tx));
            keyboard_cursor_from_x(k);
        }
    } else {
        return;
    }
    keyboard_layout_cursor(k);
    // The variant belongs to the character before the cursor, so it is looked up again after the
    // move; -1 stays when that character has none.
    k->variant = -1;
    if (k->cursor > 0) {
        const uint8_t c = k->text[k->cursor - 1];
        if (keyboard_variant_of(c) != c) k->variant = keyboard_variant_of(c);
    }
    k->blink = 0;
    k->blink_acc = 0.0f;
    const letter_writing_record* r = kw->arg_a == kKeyboardLetter ? letter_of(m) : nullptr;
    // The sound plays only if the press moved something. The part and zone are compared too, since
    // the cursor index can be the same in another part or on the other side of the slot.
    if (k->cursor != before_cursor || (r != nullptr && (r->edit_part != before_part || r->name_slot != before_zone)))
        sound_system_se_start(53);
}
