/*
 * Builds the address book when the window opens, lets the player pick a row, and writes the chosen
 * person into the letter window's record. Construction resets one static record, fills its
 * columns, installs the move and draw procedures, then lays out the boxes. Each frame the window
 * state decides what the move does: state 1 runs the book's own mode, state 2 waits until the
 * letter asks for a name again, and state 4 goes to the overlay's opening routine. Within state 1
 * a column change passes from choosing through slide and settle back to choosing. Drawing goes
 * straight into the frame's list, or into a branched-over part of it while the keyboard is the
 * child window.
 */
#include "game/m_letter_address.h"

#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/m_mail.h"
#include "game/module_entry_points.h"
#include "game/m_diary.h"
#include "game/m_font.h"
#include "game/m_letter_window.h"
#include "game/m_sound.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/m_land.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/villager_record.h"
#include "port/input/game_pointer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// May be null: address_book_build tests the pointer before it calls through it.
int32_t (*letter_special_addressee)(uint8_t* entry) = &least::letter_special_addressee;

namespace {

// The one record behind the window. It outlives a closing, so address_window_construct must reset
// it before each build.
letter_addressing_record g_book;

// Byte offset from the start of the save to the first villager record; it must follow any change
// in the save's layout.
constexpr uint32_t kTownVillagerRecords = 0x17438;
constexpr int32_t kPlayers = 0, kVillagersA = 1, kVillagersB = 2;

// The result may be null, which is why the callers test it before touching the letter.
letter_writing_record* letter_work(submenu_manager* m) {
    return static_cast<letter_writing_record*>(submenu_window_data(m, kSubmenuLetterView));
}

// Bit c stands for column c: a mask of 6 means no players but both villager columns.
bool present(const letter_addressing_record* b, int32_t c) { return (b->column_mask >> c & 1) != 0; }

int32_t first_column(const letter_addressing_record* b) {
    if (b->entries[kPlayers] > 0) return kPlayers;
    return kVillagersA;
}

// The row limit is not checked here, so callers must keep each column within kAddressRows. Rows
// are appended in call order, which special_row relies on.
void add_entry(letter_addressing_record* b, int32_t column, const uint8_t* person, uint8_t kind) {
    uint8_t* e = b->people[column][b->entries[column]++];
    std::memcpy(e, person, kMailPersonBytes);
    e[kMailPersonBytes] = kind;
}

// The last row of a column that holds the special entry sits one more row down.
bool special_row(const letter_addressing_record* b, int32_t column, int32_t row) {
    return column == kPlayers && b->special && row == b->entries[kPlayers] - 1;
}

// Does nothing unless the letter window is in state 1; the press is then simply lost and has to be
// made again.
void close_with_letter(submenu_manager* m, submenu_window_state* w) {
    submenu_window_state* lw = submenu_window(m, kSubmenuLetterView);
    if (lw == nullptr || lw->state != 1) return;
    submenu_ovl_open_window(m, w);
    submenu_ovl_slide_start(lw, kSlideAlongY);
    sound_system_se_start(4099);
}

void switch_column(letter_addressing_record* b, int32_t direction) {
    // With fewer than two columns there is nowhere to go, and with none at all the search below
    // would never end.
    if (b->column_count < 2) return;
    int32_t c = b->column;
    do {
        // Adding the column count keeps the remainder from going negative: from 0 with direction
        // -1 the result is 2. Absent columns are stepped over, so with only 0 and 1 present, going
        // right from 1 tries 2 and lands on 0.
        c = (c + direction + kAddressColumns) % kAddressColumns;
    } while (!present(b, c));
    // Holds the destination until slide() swaps it with the current column; `column` stays the old
    // one for the first half of the movement.
    b->previous_column = static_cast<uint8_t>(c);
    b->mode = kAddressSlide;
    b->slide_speed = direction < 0 ? 0.5f : -0.5f;
    address_column_offsets(b, c, b->targets);
    sound_system_se_start(1052);
}

// The place of a column: its x offset g and the slide offset s shift it.
void column_place(const letter_addressing_record* b, int32_t c, float base_x, float base_y, float* x, float* y) {
    // The current column moves by s and the one before it by -s, so the two part in opposite
    // directions. The remaining column is mirrored only in the phases where, with three columns,
    // it is the one trading places with the current column: sliding at negative speed or settling
    // at positive speed.
    float s = b->slide_offset;
    if (c == b->column) {
    } else if (c == (b->column + kAddressColumns - 1) % kAddressColumns) {
        s = -s;
    } else if ((b->mode == kAddressSlide && b->slide_speed < 0.0f) ||
               (b->mode == kAddressSettle && b->slide_speed > 0.0f)) {
        s = -s;
    }
    const float g = b->offsets[c];
    *x = base_x + g + s;
    *y = base_y - g;
}

void base_point(submenu_manager* m, float* x, float* y) {
    const letter_writing_record* lr = letter_work(m);
    *x = lr != nullptr ? lr->marker_x + 4.0f : 0.0f;
    *y = lr != nullptr ? lr->marker_y - 20.0f : 0.0f;
}

// Box positions grow upward and text positions downward, hence the minus before cy. A box grows by
// about 12.857 for each further entry but rows are 12 apart; the 0.42857 puts half of that spare
// height above the first row, so three entries start 0.857 lower.
void name_place(const letter_addressing_record* b, int32_t c, int32_t row, float cx, float cy, float* x, float* y) {
    *x = cx + 133.0f;
    *y = 114.0f - cy + 0.42857143f * static_cast<float>(b->entries[c] - 1) + 12.0f * static_cast<float>(row);
    if (special_row(b, c, row)) *y += 12.0f;
}

// The row of the current column under the pointer, or -1.
int32_t pointed_row(submenu_manager* m, const letter_addressing_record* b, const hmts::GamePointerState* p) {
    float bx, by, cx, cy;
    base_point(m, &bx, &by);
    column_place(b, b->column, bx, by, &cx, &cy);
    for (int32_t row = 0; row < b->entries[b->column]; ++row) {
        float x, y;
        name_place(b, b->column, row, cx, cy, &x, &y);
        const uint8_t* name = b->people[b->column][row];
        // The width is scaled by 0.75 below because draw_column prints names at that size; the two
        // must change together.
        const float width = static_cast<float>(font_text_width(name, diary_trimmed_length(name, 8, ' '), 1));
        // The lower bound is inclusive and the upper exclusive, so neighbouring rows 12 apart
        // never both match. The gap above the special entry belongs to no row.
        if (p->x >= x - 2.0f && p->x < x + 0.75f * width + 2.0f && p->y >= y && p->y < y + 12.0f) return row;
    }
    return -1;
}

int32_t input_word(submenu_manager* m, letter_addressing_record* b, const submenu_window_state* w) {
    int32_t input = m->overlay->repeat_buttons;
    // The pointer counts when this window is on top, or when the keyboard is on top and
    // wait_for_letter has set next_state to 2. Otherwise only the buttons are read.
    const bool ours =
        m->current_kind == kSubmenuLetterAddress || (m->current_kind == kSubmenuKeyboard && w->next_state == 2);
    const hmts::GamePointerState* p = ours ? submenu_pointer() : nullptr;
    if (p == nullptr) return input;
    if (p->pressed & kPointerSecondary) input |= kMenuB;
    // Outside choosing there are no rows to aim at, so a primary click anywhere counts as A.
    if (b->mode != kAddressChoosing) {
        if (p->pressed & kPointerPrimary) input |= kMenuA;
        return input;
    }
    // A wheel step replaces the whole input word, so buttons and clicks of the same frame are
    // dropped.
    if (p->wheel_steps != 0) return p->wheel_steps < 0 ? kMenuUp : kMenuDown;
    const int32_t row = pointed_row(m, b, p);
    if (row >= 0) {
        if (row != b->cursor) sound_system_se_start(1);
        // Hovering alone moves the cursor. It is set before A is added, so a click chooses the row
        // under the pointer and not the one selected earlier.
        b->cursor = static_cast<uint8_t>(row);
        if (p->pressed & kPointerPrimary) input |= kMenuA;
    }
    return input;
}

// Cancel is tested before accept, so pressing both cancels. Both leave for state 2 with a
// name_slot other than 1, since wait_for_letter would take 1 as a request to reopen at once. A
// cancel on a new letter instead closes this window together with the letter.
void choose(submenu_manager* m, submenu_window_state* w, letter_addressing_record* b, int32_t input) {
    letter_writing_record* lr = letter_work(m);
    if (input & kMenuB) {
        if (lr != nullptr && lr->new_letter == 1) {
            close_with_letter(m, w);
            return;
        }
        if (lr != nullptr) lr->name_slot = 0;
        w->state = 2;
        sound_system_se_start(4099);
        return;
    }
    if (input & (kMenuA | kMenuStart)) {
        if (lr != nullptr) {
            mail_person_copy(lr->letter + kMailAddressee, b->people[b->column][b->cursor]);
            lr->name_length = static_cast<uint8_t>(diary_trimmed_length(lr->letter + kMailAddressee, 8, ' '));
            lr->name_slot = 2;
            // A new letter goes on to the keyboard. Clearing the flag makes a later cancel in this
            // window return to the letter instead of closing it.
            if (lr->new_letter == 1) {
                submenu_set_request(m, kSubmenuKeyboard, 0, 32, w->data, w->extra);
                lr->new_letter = 0;
            }
        }
        w->state = 2;
        sound_system_se_start(2);
        return;
    }
    const int32_t rows = b->entries[b->column];
    if (input & kMenuDown) {
        // Moving past either end of a column goes on into the neighbouring one; with a single
        // column the cursor stays where it is.
        if (b->cursor + 1 < rows)
            b->cursor++;
        else
            switch_column(b, 1);
    } else if (input & kMenuUp) {
        if (b->cursor > 0)
            b->cursor--;
        else
            switch_column(b, -1);
    } else if (input & kMenuRight) {
        switch_column(b, 1);
    } else if (input & kMenuLeft) {
        switch_column(b, -1);
    }
}

// Raising a per-step factor to the frame factor keeps the easing even across frame rates: two
// steps at factor 1 scale the speed as much as one step at factor 2.
float power(float base, float f) { return std::pow(base, f); }

// First half of a column change: speed up below 14, coast to 30, then brake. At frame factor 1 the
// speed climbs from 0.5 to about 5.66 in seven steps. Once braking brings it under 0.25 the
// columns trade places and settle() takes over.
void slide(letter_addressing_record* b) {
    const float f = math_frame_factor();
    const float size = std::fabs(b->slide_offset);
    if (size < 14.0f) b->slide_speed *= power(1.4142135f, f);
    if (size > 30.0f) {
        b->slide_speed *= power(0.70710677f, f);
        if (std::fabs(b->slide_speed) < 0.25f) {
            const int32_t next = b->previous_column;
            // The swap turns previous_column back from the destination into the column just left.
            b->previous_column = b->column;
            b->column = static_cast<uint8_t>(next);
            b->mode = kAddressSettle;
            // A positive speed means the change went up or left, so the cursor enters at the last
            // row; otherwise it enters at the first.
            b->cursor = b->slide_speed > 0.0f ? static_cast<uint8_t>(std::max(0, b->entries[next] - 1)) : 0;
            // Sets the final offsets outright, in case the limited steps below have not reached
            // their targets.
            address_column_offsets(b, next, b->offsets);
            // With three columns the incoming one was drawn at the mirrored offset. Now that it is
            // current, flipping the sign keeps it in place: -40 becomes 40 and nothing jumps.
            b->slide_offset = -b->slide_offset;
            return;
        }
    }
    b->slide_offset += b->slide_speed * f;
    for (int32_t c = 0; c < kAddressColumns; ++c) {
        const float d = b->targets[c] - b->offsets[c];
        // Limits the change to 0.6 a step at frame factor 1, so an offset going from 10 to 0 needs
        // 17 steps.
        const float step = 0.6f * f;
        b->offsets[c] += std::clamp(d, -step, step);
    }
}

// Second half of the change, the reverse of slide(): speed up beyond 30, brake within 14. The
// offset starts with the sign opposite to the speed, so the movement runs toward zero.
void settle(letter_addressing_record* b) {
    const float f = math_frame_factor();
    const float before = b->slide_offset;
    if (std::fabs(before) > 30.0f) b->slide_speed *= power(1.4142135f, f);
    if (std::fabs(before) < 14.0f) b->slide_speed *= power(0.70710677f, f);
    b->slide_offset += b->slide_speed * f;
    // Equal signs mean the offset has crossed zero. An offset of exactly zero is left out, because
    // it would otherwise count as crossed for negative speeds only.
    const bool same_sign = (b->slide_offset > 0.0f) == (b->slide_speed > 0.0f) && b->slide_offset != 0.0f;
    // The second condition ends the movement when braking has nearly stopped the column short of
    // zero, where it might never cross.
    if (same_sign || (std::fabs(before) < 14.0f && std::fabs(b->slide_speed) < 0.25f)) {
        b->mode = kAddressChoosing;
        b->slide_offset = 0.0f;
        b->slide_speed = 0.0f;
    }
}

// Slide and settle read no input, so presses made during a column change have no effect.
void mode_procedure(submenu_manager* m, submenu_window_state* w, letter_addressing_record* b) {
    switch (b->mode) {
    case kAddressEmpty:
        if (input_word(m, b, w) & (kMenuA | kMenuB | kMenuStart)) close_with_letter(m, w);
        break;
    case kAddressWaiting: {
        const int32_t input = input_word(m, b, w);
        if (input & kMenuB) {
            close_with_letter(m, w);
        } else if (input & (kMenuA | kMenuStart)) {
            // This press only opens the columns; choosing a person takes another one.
            b->mode = kAddressChoosing;
            sound_system_se_start(2);
            address_column_offsets(b, b->column, b->offsets);
            b->cursor = 0;
        }
        break;
    }
    case kAddressChoosing: choose(m, w, b, input_word(m, b, w)); break;
    case kAddressSlide: slide(b); break;
    case kAddressSettle: settle(b); break;
    default: break;
    }
}

// Runs each frame in state 2 until the letter sets name_slot to 1, then returns to choosing at the
// top of the first filled column, whatever was selected before.
void wait_for_letter(submenu_manager* m, submenu_window_state* w, letter_addressing_record* b) {
    w->next_state = 1;
    const letter_writing_record* lr = letter_work(m);
    if (lr == nullptr || lr->name_slot != 1) return;
    w->state = 1;
    // This value lets input_word accept the pointer while the keyboard is the current window.
    w->next_state = 2;
    b->mode = kAddressChoosing;
    b->cursor = 0;
    b->column = static_cast<uint8_t>(first_column(b));
    address_column_offsets(b, b->column, b->offsets);
}

struct ColumnColours {
    uint8_t front[3], middle[3], back[3];
};
constexpr ColumnColours kPlayerColours = {{215, 225, 70}, {205, 205, 80}, {150, 150, 40}};
constexpr ColumnColours kVillagerColours = {{145, 255, 100}, {115, 225, 80}, {100, 190, 60}};

// `place` is 0 for the current column, 1 for the one after and 2 for the one before. It selects
// the colour and, together with the mode, whether the cursor row is highlighted.
void draw_column(submenu_manager* m, PlayState* play, TwoEndArena* list, const letter_addressing_record* b, int32_t c,
                 int32_t place) {
    float bx, by, cx, cy;
    base_point(m, &bx, &by);
    column_place(b, c, bx, by, &cx, &cy);
    const ColumnColours& colours = c == kPlayers ? kPlayerColours : kVillagerColours;
    const uint8_t* colour = place == 0 ? colours.front : (place == 1 ? colours.middle : colours.back);
    menu_piece(play, list, cx, cy);
    menu_call_asset(list, "assets/lat_atena_win_tex.bin");
    menu_prim(list, 20, 40, 0, 185);
    // The shadow goes down first so that the box covers it.
    address_draw_quad(list, "assets/lat_atena_win_v.bin:shadow", b->shadow[c], b->shadow_count);
    menu_prim(list, colour[0], colour[1], colour[2]);
    address_draw_quad(list, "assets/lat_atena_win_v.bin", b->box[c], b->box_count);
    submenu_ovl_font_setup(m, play);
    for (int32_t row = 0; row < b->entries[c]; ++row) {
        float x, y;
        name_place(b, c, row, cx, cy, &x, &y);
        const bool special = special_row(b, c, row);
        uint8_t r = 0, g = 135, bl = 20;
        if (c == kPlayers) r = 110, g = 115, bl = 50;
        if (special) r = 150, g = 120, bl = 20;
        // The highlight shows only while choosing, so no row looks selected during a slide.
        if (b->mode == kAddressChoosing && place == 0 && row == b->cursor) {
            r = special ? 75 : 55;
            g = special ? 60 : 30;
            bl = special ? 0 : 50;
        }
        menu_text(play, b->people[c][row], 8, x, y, r, g, bl, 0.75f);
    }
}

void draw_book(submenu_manager* m, PlayState* play, TwoEndArena* list, const submenu_window_state* w,
               const letter_addressing_record* b) {
    if (b->mode == kAddressEmpty || b->mode == kAddressWaiting) {
        menu_piece(play, list, w->position_x, w->position_y);
        menu_prim(list, 255, 255, 200);
        menu_env(list, 255, 60, 0);
        menu_call_asset(list, "assets/lat_mes_win_tex.bin");
        menu_call_asset(list, "assets/lat_mes_v.bin");
        submenu_ovl_font_setup(m, play);
        static const uint8_t kChoose[] = "Choose an addressee.";
        static const uint8_t kEmpty[] = "Your address book is empty!";
        const float y = 120.0f - (w->position_y + 8.0f);
        if (b->mode == kAddressWaiting)
            menu_text(play, kChoose, 20, w->position_x - 66.0f + 160.0f, y, 80, 80, 230, 1.0f);
        else
            menu_text(play, kEmpty, 27, w->position_x - 90.0f + 160.0f, y, 80, 80, 230, 1.0f);
        return;
    }
    const int32_t c = b->column;
    const int32_t before = (c + kAddressColumns - 1) % kAddressColumns;
    const int32_t after = (c + 1) % kAddressColumns;
    // Drawn from back to front: with three columns at rest the one before sits at offset 10, the
    // one after at 5 and the current at 0, so the current column lies on top.
    if (present(b, before) && before != c) draw_column(m, play, list, b, before, 2);
    if (present(b, after) && after != c && after != before) draw_column(m, play, list, b, after, 1);
    if (present(b, c)) draw_column(m, play, list, b, c, 0);
}

} // namespace

void address_column_offsets(const letter_addressing_record* b, int32_t current, float offsets[3]) {
    offsets[0] = offsets[1] = offsets[2] = 0.0f;
    // With three columns the offsets follow the cycle from the current one: for current 1, column
    // 2 gets 5 and column 0 gets 10.
    if (b->column_count >= 3) {
        offsets[current] = 0.0f;
        offsets[(current + 1) % 3] = 5.0f;
        offsets[(current + 2) % 3] = 10.0f;
    } else if (b->column_count == 2) {
        if (current == 0) {
            offsets[0] = 0.0f;
            offsets[1] = 5.0f;
        } else {
            offsets[0] = offsets[2] = 5.0f;
            offsets[1] = 0.0f;
        }
    }
}

// Expects a zeroed record, because entries, mask and column count are only added to. A nonzero
// arg_a starts the window in state 2, waiting for the letter, and the value 1 also requests the
// keyboard.
void address_book_build(submenu_manager* m) {
    letter_addressing_record* b = submenu_work<letter_addressing_record>(m, kSubmenuLetterAddress);
    submenu_window_state* w = submenu_window(m, kSubmenuLetterAddress);
    w->state = w->arg_a != 0 ? 2 : 1;
    if (w->arg_a == 1) submenu_set_request(m, kSubmenuKeyboard, 0, 32, w->data, w->extra);
    const uint8_t* me = player_current();
    for (int32_t p = 0; p < 4; ++p) {
        const uint8_t* record = player_record(p);
        // The current player is recognised by address, not by name, so player_current must point
        // into the same records player_record returns.
        if (record == nullptr || record == me || player_id_is_empty(record)) continue;
        add_entry(b, kPlayers, record, kMailKindPlayer);
    }
    uint8_t special[kAddressEntryBytes];
    // Must come after the players: special_row takes the last row of the first column for the
    // special entry.
    if (me != nullptr && letter_special_addressee != nullptr && letter_special_addressee(special)) {
        add_entry(b, kPlayers, special, special[kMailPersonBytes]);
        b->special = 1;
    }
    if (me != nullptr) {
        const uint8_t* records = reinterpret_cast<const uint8_t*>(&common_data.save) + kTownVillagerRecords;
        int32_t found = 0;
        for (int32_t i = 0; i < kTownVillagers; ++i) {
            const uint8_t* record = records + i * kVillagerRecordLayoutBytes;
            uint16_t id;
            // The id is copied out bytewise, since a record reached by byte offset need not be
            // aligned for a 16-bit read.
            std::memcpy(&id, record + kVrId + kVidId, 2);
            if ((id >> 12) != kVillagerIdClass) continue;
            // A negative result means this villager holds no memory of the player and is not
            // listed.
            if (npc_find_player_memory(me, record + kVrMemories, kVillagerMemories) < 0) continue;
            // Counts the villagers listed so far, not the record's index, so the ninth one listed
            // opens the second villager column even if earlier records were skipped.
            const int32_t column = found < kAddressRows ? kVillagersA : kVillagersB;
            uint8_t entry[kAddressEntryBytes];
            mail_set_person_npc(entry, record + kVrId);
            add_entry(b, column, entry, kMailKindVillager);
            found++;
        }
    }
    for (int32_t c = 0; c < kAddressColumns; ++c)
        if (b->entries[c] > 0) {
            b->column_mask |= static_cast<uint8_t>(1 << c);
            b->column_count++;
        }
    // Needs the finished column count, so it follows the loop that marks the filled columns.
    b->mode = b->column_count == 0 ? kAddressEmpty : kAddressWaiting;
    b->column = static_cast<uint8_t>(first_column(b));
}

// The order matters: the reset clears the last opening's entries, the build fills the new ones,
// and the layout sizes the boxes from those entries and the special flag.
void address_window_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    g_book = letter_addressing_record{};
    m->overlay->window_data[kSubmenuLetterAddress] = &g_book;
    address_book_build(m);
    address_window_set(m);
    address_columns_lay_out(&g_book);
}

// Only the pointer is cleared. The move and draw procedures both check for a missing record and
// then skip the book.
void address_window_destruct(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuLetterAddress] = nullptr;
}

void address_window_set(submenu_manager* m) {
    m->overlay->move_proc = address_window_move;
    m->overlay->draw_proc = address_window_draw;
}

void address_window_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuLetterAddress);
    letter_addressing_record* b = submenu_work<letter_addressing_record>(m, kSubmenuLetterAddress);
    // Runs before the switch, so the switch acts on whatever state the parent's move leaves
    // behind.
    if (w->parent_move != nullptr) w->parent_move(m);
    if (b == nullptr) return;
    switch (w->state) {
    case 1: mode_procedure(m, w, b); break;
    case 2: wait_for_letter(m, w, b); break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void address_window_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuLetterAddress);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    letter_addressing_record* b = submenu_work<letter_addressing_record>(m, kSubmenuLetterAddress);
    if (b == nullptr) return;
    if (w->state != 1) {
        // Dropping the pointer keeps the keyboard from calling a list recorded in an earlier
        // frame.
        b->kept_list = nullptr;
        return;
    }
    TwoEndArena* list = menu_list(play);
    if (submenu_keyboard(m) == nullptr || w->child_kind != kSubmenuKeyboard) {
        b->kept_list = nullptr;
        draw_book(m, play, list, w, b);
        return;
    }
    // Built as a list of its own that the keyboard calls after its drawing; the frame's list
    // branches over it.
    GfxCommand* branch = gfx_list_cursor(list);
    // Reserves the branch command's slot. Its target is known only after the book has been drawn,
    // so it is written over this placeholder further down.
    gfx_list_append(list, kGfxBranchList, 0, nullptr);
    const GfxCommand* start = gfx_list_cursor(list);
    draw_book(m, play, list, w, b);
    // Ends the kept part so that a call to it returns to the caller; the frame's own list never
    // gets here because it branches past.
    gfx_list_append(list, kGfxEndList, 0, nullptr);
    GfxCommand* after = gfx_list_cursor(list);
    *branch = gfx_command(kGfxBranchList, gfx_addr32(after), after);
    // Points into this frame's list, so it has to be set again at each draw.
    b->kept_list = start;
}
