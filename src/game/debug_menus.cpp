// The player select and two-option debug menu states.
#include "game/debug_menus.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_start_data.h"
#include "game/padmgr.h"
#include "game/player_records.h"
#include "game/svc_engine.h"
#include "game/title.h"

#include <algorithm>
#include <cstring>
#include <string>

PlayerSelectTexts player_select_texts;
// Both pointers are null until a table is put in; the two-option menu then draws no text and does
// not cycle its colour.
const TwoOptionText* two_option_texts;
const TwoOptionColour* two_option_cycle;

namespace {

// The two-option menu's five texts and ten cycle colours as the data file gives them.
TwoOptionText g_debug_file_texts[5];
TwoOptionColour g_debug_file_cycle[10];

void debug_file_two_option_loaded() {
    game_data_loaded(g_debug_file_texts, two_option_texts == g_debug_file_texts,
                     [](const TwoOptionText* texts) { two_option_texts = texts; });
    game_data_loaded(g_debug_file_cycle, two_option_cycle == g_debug_file_cycle,
                     [](const TwoOptionColour* cycle) { two_option_cycle = cycle; });
}

} // namespace

void debug_menus_data_tables(void) {
    // The rows copy 18, 9, 10 and 10 characters of them.
    data_type<PlayerSelectTexts>("PlayerSelectTexts", "ref:u8{18} ref:u8{9} ref:u8{10} ref:u8{10}");
    data_type<TwoOptionColour>("TwoOptionColour", "u8 u8 u8");
    data_type<TwoOptionText>("TwoOptionText", "ref:u8 i16 i16 TwoOptionColour");
    // The menu prints the text with %s, which reads up to a zero byte, so a text without one is
    // refused here.
    data_type_check("TwoOptionText", [](const void* record, std::string& reason) {
        if (data_file_text_ends(static_cast<const TwoOptionText*>(record)->text)) return true;
        reason = "a text that does not end";
        return false;
    });
    data_table("player_select_texts", "PlayerSelectTexts", player_select_texts);
    data_table("two_option_texts", "TwoOptionText", g_debug_file_texts, debug_file_two_option_loaded);
    data_table("two_option_cycle", "TwoOptionColour", g_debug_file_cycle, debug_file_two_option_loaded);
}

namespace {

constexpr uint8_t kBlank = 0x20;

void close_frame(GameState* state) {
    game_frame_close_debug(state, state->graph);
    game_frame_close(state->graph);
}

// Copies without a terminator and cuts the text at the row's right edge. A null text leaves the
// row as it was. The column must not pass the row's width, or the negative length turns into a
// huge size.
void put_text(uint8_t* row, int32_t column, const uint8_t* text, int32_t length) {
    if (text == nullptr) return;
    std::memcpy(row + column, text, static_cast<size_t>(std::min(length, kPlayerSelectColumns - column)));
}

// All the row procedures end here, and the index alone tells the four kinds of start apart; the
// result becomes the menu's answer.
int32_t start_with(PlayerSelectState*, int32_t row, int32_t index) { return start_data_begin(nullptr, row, index, 1); }

void print_rows(GraphContext* graph, const uint8_t (*rows)[kPlayerSelectColumns], int32_t count, int32_t cursor) {
    TwoEndArena* list = graph_list(graph, kListFont);
    gfxprint printer{};
    gfxprint_setup(&printer);
    gfxprint_open(&printer, gfx_list_cursor(list));
    for (int32_t r = 0; r < count; r++) {
        // The rows carry no terminator, so each is copied into a zeroed buffer one byte longer
        // before it is printed as a string.
        char text[kPlayerSelectColumns + 1] = {};
        std::memcpy(text, rows[r], kPlayerSelectColumns);
        if (r == cursor)
            gfxprint_set_rgba(&printer, 255, 255, 0, 255);
        else
            gfxprint_set_rgba(&printer, 255, 255, 255, 255);
        gfxprint_move_to_cell(&printer, 4, 6 + 2 * r);
        gfxprint_format(&printer, "%s", text);
    }
    // The printer wrote its commands at the list's cursor, so the head must move past them or the
    // next drawing overwrites them.
    list->head = reinterpret_cast<uint8_t*>(gfxprint_finish(&printer));
}

} // namespace

int32_t player_select_start_existing(PlayerSelectState* s, int32_t row) { return start_with(s, row, 0); }
int32_t player_select_start_new(PlayerSelectState* s, int32_t row) { return start_with(s, row, 1); }
int32_t player_select_continue(PlayerSelectState* s, int32_t row) { return start_with(s, row, 2); }
int32_t player_select_resume(PlayerSelectState* s, int32_t row) { return start_with(s, row, 3); }

// Builds four player rows and a fifth resume row, and pairs each with the procedure that A will
// call. Status 1 is an empty slot, 2 a player of this town, 3 one from elsewhere.
void player_select_init(GameState* state) {
    auto* s = reinterpret_cast<PlayerSelectState*>(state);
    view_ct(&s->view, state->graph);
    s->view.flags = 8;
    game_set_frame_divisor(1);
    const PlayerSelectTexts& t = player_select_texts;
    const bool valid = common_block_is_valid();
    for (int32_t r = 0; r < 4; r++) {
        uint8_t* row = s->rows[r];
        std::fill_n(row, kPlayerSelectColumns, kBlank);
        put_text(row, 0, t.row_template, kPlayerSelectColumns);
        s->status[r] = 1;
        // The records count only when the block is valid; otherwise all four rows stay empty slots
        // that start a new player.
        if (valid && !player_id_is_empty(player_record(r))) {
            // A player of this town shows the first text, one from elsewhere the second.
            const uint8_t* id = player_record(r);
            s->status[r] = player_id_town_valid(id) ? 2 : 3;
            // The record's first 8 bytes fill columns 0-7 and the status text starts at column 8,
            // both written over the template.
            put_text(row, 0, id, 8);
            if (s->status[r] == 2)
                put_text(row, 8, t.status_a, 9);
            else
                put_text(row, 8, t.status_b, 10);
        }
        s->procs[r] = s->status[r] == 1   ? player_select_start_new
                      : s->status[r] == 2 ? player_select_start_existing
                                          : player_select_continue;
    }
    std::fill_n(s->rows[4], kPlayerSelectColumns, kBlank);
    put_text(s->rows[4], 0, t.fifth_row, 10);
    s->procs[4] = player_select_resume;
    s->cursor = 0;
    // -1 is the waiting value: anything else makes the first frame handle an answer instead of
    // reading the pad.
    s->answer = -1;
    common_data.rt.player_no = 0;
    common_data.rt.player_record = player_record(0);
    common_data.rt.house_no = 0;
    state->main = player_select_main;
    state->cleanup = player_select_cleanup;
}

// A press and its outcome are a frame apart: A stores the procedure's result, and the next frame
// either leaves for the map select on 1 or goes back to -1, so that the pad is read again the
// frame after.
void player_select_main(GameState* state) {
    auto* s = reinterpret_cast<PlayerSelectState*>(state);
    if (s->answer == 1) {
        start_data_catch_up(nullptr, 0, 1);
        game_end_state(state, map_select_init, kMapSelectSize);
    } else if (s->answer != -1) {
        s->answer = -1;
    } else {
        const uint16_t pressed = state->pads[0].on.buttons;
        const int32_t rows = common_block_is_valid() ? 5 : 4;
        if (pressed & kPadA) s->answer = s->procs[s->cursor](s, s->cursor);
        if (pressed & kPadDown) s->cursor = (s->cursor + 1) % rows;
        // Adding rows first keeps the remainder from going negative: from row 0 of 5 it gives 4,
        // the last row.
        if (pressed & kPadUp) s->cursor = (s->cursor + rows - 1) % rows;
    }
    gfx_frame_setup(state->graph, 0, 0, 0);
    print_rows(state->graph, s->rows, common_block_is_valid() ? 5 : 4, s->cursor);
    close_frame(state);
}

void player_select_cleanup(GameState*) {}

void two_option_menu_init(GameState* state) {
    auto* m = reinterpret_cast<TwoOptionMenuState*>(state);
    view_ct(&m->view, state->graph);
    m->view.flags = 8;
    game_set_frame_divisor(1);
    m->cursor = 0;
    m->step = 0;
    m->colours[0] = m->colours[1] = {40, 40, 40};
    m->frame_count = 0;
    state->main = two_option_menu_main;
    state->cleanup = two_option_menu_cleanup;
}

namespace {

void option_chosen(TwoOptionMenuState* m) {
    // The save holds four player records, 0 to 3, so number 4 stands for the visitor.
    const bool visitor = common_data.rt.player_no == 4;
    if (m->cursor == 0) {
        m->step = visitor ? 1 : 3;
        return;
    }
    // The memory pak is always empty.
    m->step = pak_check(const_cast<void*>(pak_record())) == nullptr ? 2 : 3;
}

void two_option_draw(TwoOptionMenuState* m) {
    GraphContext* graph = m->state.graph;
    gfx_frame_setup(graph, 0, 0, 0);
    if (two_option_texts == nullptr) return;
    TwoEndArena* list = graph_list(graph, kListFont);
    gfxprint printer{};
    gfxprint_setup(&printer);
    gfxprint_open(&printer, gfx_list_cursor(list));
    for (int i = 0; i < 5; i++) {
        const TwoOptionText& t = two_option_texts[i];
        if (t.text == nullptr) continue;
        TwoOptionColour c = t.colour;
        // Texts 1 and 2 are the two options, matched to cursor 0 and 1; the other three keep their
        // table colour.
        if (i == 1 || i == 2) c = m->colours[i - 1];
        gfxprint_set_rgba(&printer, c.r, c.g, c.b, 255);
        gfxprint_move_to_cell(&printer, t.column, t.row);
        gfxprint_format(&printer, "%s", t.text);
    }
    list->head = reinterpret_cast<uint8_t*>(gfxprint_finish(&printer));
}

} // namespace

void two_option_menu_main(GameState* state) {
    auto* m = reinterpret_cast<TwoOptionMenuState*>(state);
    const uint16_t pressed = state->pads[0].on.buttons;
    switch (m->step) {
    case 0:
        if (pressed & kPadA) {
            option_chosen(m);
        } else if (pressed & (kPadR | kPadUp | kPadDown)) {
            // Back to grey before the cursor moves, because the cycle below colours just the
            // chosen option and would leave its last colour here.
            m->colours[m->cursor] = {40, 40, 40};
            m->cursor ^= 1;
        } else if (pressed & kPadB) {
            m->step = 3;
        }
        break;
    // Reached one frame after the step is set; the drawing below still runs, so this last frame is
    // drawn and closed as well.
    case 3: game_end_state(state, trademark_init, kTitleStateSize); break;
    default: break;
    }
    // Each colour lasts 4 frames: frame 13 uses entry 3, and the wrap at 40 keeps the index within
    // 0-9, the table's ten entries.
    if (two_option_cycle != nullptr) m->colours[m->cursor] = two_option_cycle[m->frame_count / 4];
    m->frame_count = (m->frame_count + 1) % 40;
    two_option_draw(m);
    close_frame(state);
}

void two_option_menu_cleanup(GameState*) {}
