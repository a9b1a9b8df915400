// The debug overlay drawn at the end of every frame while the debug display mode is on, the
// debug text queue and message lines, the debug shapes and the heap display.
#include "game/m_balloon.h"
#include "game/m_errand.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_growth_place.h"
#include "game/m_message.h"
#include "game/m_npc_debug.h"
#include "game/m_room.h"
#include "game/m_shop.h"
#include "game/m_town_eval.h"
#include "game/m_save_check.h"
#include "game/player_records.h"
#include "game/debug_registers.h"

#include "game/boot.h"
#include "game/game_arena.h"
#include "game/graph.h"
#include "game/svc_engine.h"

#include <cstdio>
#include <cstring>

// Holds the byte count of the text overlay drawn last, which debug_frame_overlay takes as the
// estimate for the next one. A skipped overlay leaves it unchanged.
uint32_t debug_last_overlay_size = 0;

namespace {

constexpr int kTextQueueCapacity = 32;
constexpr int kMessageLines = 6;
// Bytes demanded on top of that estimate, because this frame's text may be longer than the last.
constexpr uint32_t kOverlayReserve = 8192;

// The text is a copy, cut to 31 characters and the terminator.
struct QueuedText {
    int16_t column, row;
    int32_t colour;
    char text[32];
};
QueuedText g_queue[kTextQueueCapacity];
int g_queue_count = 0;

// An empty text marks a line with nothing to show. Ten characters fit before the terminator.
struct MessageLine {
    int32_t colour;
    char text[11];
};
MessageLine g_lines[kMessageLines];

constexpr uint8_t kPalette[8][3] = {{255, 255, 255}, {255, 80, 80},  {80, 255, 80},  {80, 80, 255},
                                    {255, 255, 80},  {255, 80, 255}, {80, 255, 255}, {160, 160, 160}};

// The index is made unsigned before the modulo, so a negative one stays inside the palette: -1
// becomes 4294967295, and modulo 8 that is 7, the grey entry.
void set_colour(gfxprint* p, int32_t index) {
    const uint8_t* c = kPalette[static_cast<uint32_t>(index) % 8];
    gfxprint_set_rgba(p, c[0], c[1], c[2], 255);
}

// The fill colour has to go into the list first, since the rectangle command carries nothing but
// its corners: the lower right in the first word, the upper left in the second.
void fill_rect(TwoEndArena* list, uint32_t rgba, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    gfx_list_append(list, 0xF7000000u, rgba, nullptr);
    // Game screen coordinates doubled for the 640 by 480 target, 10.2 fixed point.
    const auto xy = [](int32_t x, int32_t y) {
        // Each coordinate gets 12 bits. 319 becomes 2552 and fits, while 512 would become 4096 and
        // be masked to 0, so callers must keep their values small and not negative.
        return (static_cast<uint32_t>(x * 2 * 4) & 0xFFF) << 12 | (static_cast<uint32_t>(y * 2 * 4) & 0xFFF);
    };
    gfx_list_append(list, 0xF6000000u | xy(x1, y1), xy(x0, y0), nullptr);
}

void register_overlay(GraphContext* graph) {
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    // Bit 0 of register 47 turns on the pad bars, and registers 40 to 43 give one word per pad.
    // Commands 140 to 143 and 147 pack their switches into these same registers.
    if (debug_reg(21, 47) & 1) {
        for (int pad = 0; pad < 4; ++pad) {
            const uint16_t word = static_cast<uint16_t>(debug_reg(21, 40 + pad));
            if (word == 0) continue;
            // The bars start at 19, 89, 159 and 229. Sixteen bits of 4 units make the width of 64,
            // and a set bit fills 3 of its 4 units so that neighbours stay apart.
            const int32_t x = 19 + 70 * pad;
            fill_rect(opaque, 0x202020FFu, x, 225, x + 64, 231);
            for (int bit = 0; bit < 16; ++bit) {
                if (!(word & (1u << bit))) continue;
                const uint8_t* c = kPalette[bit % 8];
                const uint32_t rgba = (uint32_t{c[0]} << 24) | (uint32_t{c[1]} << 16) | (uint32_t{c[2]} << 8) | 0xFF;
                fill_rect(opaque, rgba, x + bit * 4, 226, x + bit * 4 + 3, 230);
            }
        }
    }
    // While command 41 is active the frame follows its parameters 82 to 85 as they are edited. Bit
    // 1 of register 39 shows the frame under other commands, at the same edges that entering
    // command 41 loads.
    if (debug_reg(21, 80) == 41 || (debug_reg(21, 39) & 0x02)) {
        int32_t left = debug_reg(21, 82), top = debug_reg(21, 83), right = debug_reg(21, 84),
                bottom = debug_reg(21, 85);
        if (debug_reg(21, 80) != 41) left = 31, top = 22, right = 289, bottom = 218;
        const auto clampx = [](int32_t v) { return v < 0 ? 0 : (v > 319 ? 319 : v); };
        const auto clampy = [](int32_t v) { return v < 0 ? 0 : (v > 239 ? 239 : v); };
        // The edges come from freely editable registers, so they are limited to the 320 by 240
        // screen before fill_rect packs them; a negative edge would wrap in the 12-bit field.
        left = clampx(left), right = clampx(right), top = clampy(top), bottom = clampy(bottom);
        gfx_list_append(opaque, 0xFA000000u, 0xFFFFFFFFu, nullptr);
        fill_rect(opaque, 0xFFFFFFFFu, left, top, right, top + 1);
        fill_rect(opaque, 0xFFFFFFFFu, left, bottom - 1, right, bottom);
        fill_rect(opaque, 0xFFFFFFFFu, left, top, left + 1, bottom);
        fill_rect(opaque, 0xFFFFFFFFu, right - 1, top, right, bottom);
    }
    // Segment 8 over the console's megabyte that register 82 names: no memory of this host lies
    // there, so the segment is set to nothing rather than to a number taken as an address.
    if (debug_reg(21, 80) == 667 && debug_reg(21, 81) != 0)
        gfx_list_append(opaque, gfx_segment(8, nullptr, 0, GfxShows::data));
    gfxprint printer{};
    gfxprint_setup(&printer);
    gfxprint_open(&printer, gfx_list_cursor(opaque));
    opaque->head = reinterpret_cast<uint8_t*>(gfxprint_finish(&printer));
}

void text_overlay(GraphContext* graph) {
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    uint8_t* start = opaque->head;
    gfxprint printer{};
    gfxprint_setup(&printer);
    // The printer starts at the list's head, and the head moves past the text only once
    // gfxprint_finish has returned the end. Commands appended to this list in between would land
    // on the same place.
    gfxprint_open(&printer, gfx_list_cursor(opaque));
    if (debug_toggles.text_queue) {
        for (int i = 0; i < g_queue_count; ++i) {
            set_colour(&printer, g_queue[i].colour);
            gfxprint_move_to_cell(&printer, g_queue[i].column, g_queue[i].row);
            gfxprint_format(&printer, "%s", g_queue[i].text);
        }
    }
    const DebugRegisterBlock& b = *debug_registers;
    if (b.page != 0) {
        const DebugGroup& group = debug_groups[b.group];
        set_colour(&printer, 4);
        gfxprint_move_to_cell(&printer, 3, 8);
        gfxprint_format(&printer, "%c(%s)", group.tag, group.name);
        for (int i = 0; i < 16; ++i) {
            // Pages count from 1: page 2 with row 3 gives (2 - 1) * 16 + 3 = 19. Page 6 ends at
            // 95, the last register of a group.
            const int index = (b.page - 1) * 16 + i;
            set_colour(&printer, i == b.cursor ? 0 : 7);
            gfxprint_move_to_cell(&printer, 3, 9 + i);
            gfxprint_format(&printer, "%02d%6d", index, b.regs[b.group][index]);
        }
    }
    for (int i = 0; i < kMessageLines; ++i) {
        if (g_lines[i].text[0] == '\0') continue;
        set_colour(&printer, g_lines[i].colour);
        gfxprint_move_to_cell(&printer, 26, 20 + i);
        gfxprint_format(&printer, "%s", g_lines[i].text);
    }
    // A message line lasts for one drawn text overlay, so a lasting message must be set again each
    // frame. If the overlay is skipped the lines wait for the next one, unlike the queue.
    debug_lines_flag_clear();
    // The editor and these displays print to some of the same cells, for example column 3 of row
    // 9, so they exclude each other.
    if (b.page == 0) debug_part_displays(&printer);
    opaque->head = reinterpret_cast<uint8_t*>(gfxprint_finish(&printer));
    debug_last_overlay_size = static_cast<uint32_t>(opaque->head - start);
}

} // namespace

// Texts beyond the 32nd in a frame are dropped without notice. The queue fills whether or not its
// display is switched on.
void debug_text_queue_add(int32_t column, int32_t row, int32_t colour, const char* text) {
    if (g_queue_count >= kTextQueueCapacity) return;
    QueuedText& q = g_queue[g_queue_count++];
    q.column = static_cast<int16_t>(column);
    q.row = static_cast<int16_t>(row);
    q.colour = colour;
    std::snprintf(q.text, sizeof q.text, "%s", text);
}

// A second call for the same line replaces the first, an empty text hides the line, and a line
// number outside 0 to 5 is ignored.
void debug_line_set(int32_t line, int32_t colour, const char* text) {
    if (line < 0 || line >= kMessageLines) return;
    g_lines[line].colour = colour;
    std::snprintf(g_lines[line].text, sizeof g_lines[line].text, "%s", text);
}

void debug_text_queue_clear(void) { g_queue_count = 0; }
void debug_lines_flag_clear(void) {
    for (MessageLine& line : g_lines) line.text[0] = '\0';
}

// The register overlay goes first so that the free space is measured after its commands are in the
// list. The queue is emptied even when the text is skipped, so old texts don't pile up or appear
// late.
void debug_frame_overlay(GraphContext* graph) {
    balloon_marker_flag = 1;
    register_overlay(graph);
    const int32_t free_bytes = two_end_arena_free_bytes(graph_list(graph, kListOpaque));
    // After an overlay of 3000 bytes the next one needs 11192 free. The sum is cast so that the
    // comparison is signed and a negative free count fails it.
    if (free_bytes >= static_cast<int32_t>(debug_last_overlay_size + kOverlayReserve)) text_overlay(graph);
    debug_text_queue_clear();
}

// All displays share one printer, whose colour and position carry over from call to call. A
// display added here should set both before it prints.
void debug_part_displays(gfxprint* printer) {
    if (debug_toggles.town) {
        field_debug_print_unit(printer);
        field_debug_print_block_type(printer);
        gfxprint_set_rgba(printer, 200, 200, 250, 255);
        gfxprint_move_to_cell(printer, 3, 9);
        player_debug_print_ids(printer);
    }
    if (debug_toggles.player) {
        gfxprint_set_rgba(printer, 200, 200, 250, 255);
        gfxprint_move_to_cell(printer, 3, 21);
        gfxprint_format(printer, "%3d %3d", player_bonus_a(), player_bonus_b());
        errand_debug_draw(printer);
    }
    if (debug_toggles.events) {
        event_debug_display(printer);
        event_debug_status_display(printer);
    }
    if (debug_toggles.messages) mMsg_debug_display(printer);
    if (zazivuve_flag >= 2 && debug_toggles.shop) {
        // The null check guards the shop display alone; the house lines are printed without a
        // field too.
        if (field_current != nullptr) shop_debug_draw(printer);
        debug_house_display(printer);
    }
    if (debug_toggles.heap) {
        debug_heap_display(printer);
        if (zazivuve_flag >= 2) {
            room_debug_print_console_game(printer);
            room_debug_place_console_game();
        }
    }
    // The mark is red at level 2, otherwise yellow when the boot flag is set and green when it is
    // not.
    set_colour(printer, zazivuve_flag == 2 ? 1 : ((boot_flags() & kBootLectureExempt) ? 4 : 2));
    gfxprint_move_to_cell(printer, 36, 3);
    gfxprint_format(printer, "D");
    if (debug_toggles.villagers) {
        npc_debug_page(printer);
        npc_debug_moving_line(printer);
    }
    // No toggle here guards these five calls; they run whenever the text overlay is drawn with the
    // editor closed.
    town_eval_debug_print(printer);
    growth_debug_print_hidden(printer);
    item_debug_tool_draw(printer);
    save_error_draw(printer);
    save_flag_draw(printer);
}

// Rows follow the player number while records are stored by house number, hence the lookup through
// house_of_player.
void debug_house_display(gfxprint* printer) {
    gfxprint_set_rgba(printer, 250, 200, 200, 255);
    for (int32_t player = 0; player < kHouses; player++) {
        const int32_t h = house_of_player(player);
        const uint8_t* house = house_record(h);
        // The size byte packs two 3-bit numbers: 19 prints as "S3,2", from 19 & 7 = 3 and 19 >> 3
        // = 2. The snapshot is split the same way.
        const uint8_t size = house[kHouseSize], snapshot = house_size_snapshot(h);
        gfxprint_move_to_cell(printer, 3, 23 + player);
        // Size and ordered size, current and ordered look, the size at the last snapshot, the
        // change flags and the kept look.
        gfxprint_format(printer, "S%d,%dGt%d,%dBS%d,%dAS%d,%d", size & 7, (size >> 3) & 7, house[kHouseLookCurrent],
                        house[kHouseLookOrdered], snapshot & 7, (snapshot >> 3) & 7, house[kHouseChange],
                        house[kHouseLookKept]);
    }
}

// Prints nothing until the arena exists. The three figures are hexadecimal byte counts: the
// largest free block, the total free, and what remains in the opaque list.
void debug_heap_display(gfxprint* printer) {
    if (!game_arena_is_initialised()) return;
    uint32_t largest = 0, free_total = 0, used = 0;
    game_arena_stats(&largest, &free_total, &used);
    gfxprint_set_rgba(printer, 200, 200, 250, 255);
    gfxprint_move_to_cell(printer, 3, 23);
    gfxprint_format(printer, "GAME ARENA ｻｲﾀﾞｲｱｷ%x", largest);
    gfxprint_move_to_cell(printer, 3, 24);
    gfxprint_format(printer, "                  ｱｷ%x", free_total);
    gfxprint_move_to_cell(printer, 3, 25);
    gfxprint_format(printer, "graph_alloc ﾉｺﾘ     %x",
                    static_cast<uint32_t>(two_end_arena_free_bytes(graph_list(graph_context(), kListOpaque))));
}
