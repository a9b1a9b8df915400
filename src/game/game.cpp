/*
 * Carries one game state through its life: game_ct prepares the common head and calls the state's
 * init, game_main runs one frame, and game_dt tears it down. A state ends by storing its successor
 * and clearing its running flag; the code that drives the frames reads these through the small
 * getters and makes the switch. Each state has a two-ended heap inside one block of its own
 * allocation list. The frame divisor outlives the states and is mirrored in debug register 1:30,
 * where it can be edited while the game runs.
 */
#include "game/game.h"

#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_rumble.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_goods.h"
#include "game/svc_disc.h"
#include "game/svc_engine.h"
#include "game/svc_menus.h"
#include "game/svc_os.h"
#include "game/svc_tovarin.h"
#include "console/os/retrace.h"
#include "port/input/game_pointer.h"

#include <cstring>

GameState* game_current_state = nullptr;
uint8_t game_printer_default_flags = 0;
int32_t game_current_row = -1;

namespace {

// 0 until the first state starts, so that its start sets 1 and the register 1:30.
uint8_t g_frame_divisor = 0;

// The block goes on the state's allocation list, so game_dt releases it with the rest. On failure
// the heap is left cleared and a hang is reported; line only labels that report.
void heap_from_block(GameState* state, uint32_t n, int32_t line) {
    void* block = game_alloc(&state->alloc, n);
    if (block) {
        two_end_arena_init(&state->heap, block, n);
    } else {
        two_end_arena_clear(&state->heap);
        engine_services().thread_hang_report("game", line);
    }
}

// A hook sub-list in the opaque list, called from the overlay list: a branch over one slot,
// the sub-list's content, then an end command in that slot.
template <typename Fill>
void close_hook(GraphContext* graph, Fill fill) {
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    // The slot is remembered and filled with a placeholder, because the branch target is known
    // only after fill has written its commands.
    GfxCommand* branch = gfx_list_cursor(opaque);
    gfx_list_append(opaque, kGfxBranchList, 0, nullptr);
    GfxCommand* start = gfx_list_cursor(opaque);
    fill();
    GfxCommand* end = gfx_list_cursor(opaque);
    gfx_list_append(opaque, kGfxEndList, 0, nullptr);
    // Patched only if the whole slot lies inside the arena, since a full list has no room for it.
    // The target is one past the end command, so the opaque list skips the sub-list and carries on
    // behind it.
    if (reinterpret_cast<uint8_t*>(branch + 1) <= opaque->base + opaque->size)
        *branch = gfx_command(kGfxBranchList, gfx_addr32(end + 1), end + 1);
    gfx_list_append(graph_list(graph, kListOverlay), kGfxCallList, gfx_addr32(start), start);
}

} // namespace

// The order matters. The allocation list must be empty and linked before the heap is taken from
// it, and the heap must exist before init uses it. The successor and running flag are set before
// init because init may itself end the state, as boot_state_init does; setting them later would
// undo that.
void game_ct(GameState* state, GameStateProc init, GraphContext* graph) {
    game_current_state = state;
    graph->started = 1;
    state->graph = graph;
    state->frame_counter = 0;
    state->main = nullptr;
    state->cleanup = nullptr;
    state->next_init = nullptr;
    state->next_size = 0;
    state->running = 1;
    state->pad_read_mode = 1;
    game_alloc_clear(&state->alloc);
    game_heap_init(state, 0x100000);
    // Brings back 1 if the previous state left another divisor. For the first state the stored
    // value is 0, so the call takes effect then too.
    game_set_frame_divisor(1);
    game_printer_default_flags |= kGamePrinterDoubleSize;
    init(state);
    bgm_state_start();
    rumble_state_start();
}

// The state's cleanup runs while its heap and blocks still exist, so it may use them. The heap is
// cleared before the list is freed because its memory is one of those blocks. The state's own
// memory is not released here.
void game_dt(GameState* state) {
    bgm_state_end();
    if (state->cleanup) state->cleanup(state);
    rumble_state_end();
    two_end_arena_clear(&state->heap);
    game_alloc_free_all(&state->alloc);
    game_current_state = nullptr;
}

void game_main(GameState* state) {
    GraphContext* graph = state->graph;
    // An edit of register 1:30 is picked up here: writing 2 makes the divisor 2 from this frame
    // on.
    if (debug_reg(1, 30) != g_frame_divisor || debug_reg(1, 29) != 0)
        game_set_frame_divisor(static_cast<uint8_t>(debug_reg(1, 30)));
    game_frame_open(graph);
    // The stage is set ahead of each step, so it tells which part of the frame was running if the
    // game stops.
    graph->stage = 5;
    clock_update();
    graph->stage = 7;
    hold_gauge_update();
    if (state->main) state->main(state);
    hold_gauge_draw(state);
    graph->stage = 9;
    bgm_main();
    graph->stage = 10;
    game_debug_pass(state);
    // Counted last, so every step of a frame sees the same number and the first frame runs with 0.
    state->frame_counter += 1;
}

void game_read_pads(GameState* state) {
    // Any mode other than 1 gives the state pads without input. The pointer is updated in both
    // cases.
    if (state->pad_read_mode == 1) {
        padmgr_read(state->pads, 1);
    } else {
        padmgr_no_input(state->pads);
    }
    pc_game_pointer_update(vi_get_retrace_count());
}

void game_set_frame_divisor(uint8_t n) {
    // An unchanged divisor returns early, which keeps the display call below from being repeated
    // every frame.
    if (n == g_frame_divisor) return;
    g_frame_divisor = n;
    debug_reg(1, 30) = n;
    // A positive register 1:29 replaces the rate given to the display, while the stored divisor
    // stays n.
    engine_services().QC_QFWDisplay_setFrameRate(debug_reg(1, 29) > 0 ? debug_reg(1, 29) : n);
}

uint8_t game_frame_divisor(void) { return g_frame_divisor; }
void game_frame_divisor_reset(void) { g_frame_divisor = 0; }

void game_frame_open(GraphContext* graph) {
    gfx_list_append(graph_list(graph, kListPreShadow), gfx_segment(0, nullptr, 0, GfxShows::data));
}

void game_frame_close(GraphContext* graph) {
    close_hook(graph, [] {});
}

void game_frame_close_debug(GameState* state, GraphContext* graph) {
    if (zazivuve_flag == 0) return;
    close_hook(graph, [&] {
        for (int pad = 0; pad < 4; ++pad) {
            const GamePad& p = state->pads[pad];
            uint16_t held = p.now.buttons, pressed = p.on.buttons;
            uint16_t both = static_cast<uint16_t>(held | pressed);
            if (p.now.error != 0) {
                held = pressed = 0;
                // A pad with an error shows no buttons, but port 0 reports all bits set in the
                // combined value. Its register then holds -1, as the 16 bits are stored signed.
                both = pad == 0 ? 0xFFFF : 0;
            }
            debug_pad_held[pad] = held;
            debug_pad_pressed[pad] = pressed;
            debug_pad_both[pad] = both;
            debug_reg(21, 40 + pad) = static_cast<int16_t>(both);
        }
        debug_frame_overlay(graph);
    });
}

void game_debug_pass(GameState* state) {
    if (zazivuve_flag != 0) {
        const GamePad& second = state->pads[1];
        debug_register_editor(second.now.buttons, second.on.buttons, second.now.stick_x, second.now.stick_y);
        item_debug_tool_update(state);
    }
    if (debug_reg(1, 0) != 0) {
        engine_services().QC_processBars_showTime(1);
        engine_services().QC_processBars_showHeap(1);
    }
}

void game_heap_init(GameState* state, uint32_t n) { heap_from_block(state, n, 559); }

// A positive size is a request, capped at the memory available. Zero or less means all memory but
// that much: with 16777216 bytes, 16777136 are available and -1000000 asks for 15777136. The old
// block is freed first, so its contents are lost and pointers into the heap become invalid.
void game_heap_resize(GameState* state, int32_t size) {
    // The heap's base is the very pointer game_alloc returned, which game_alloc_free needs. It is
    // read before the heap is cleared.
    void* block = state->heap.base;
    two_end_arena_clear(&state->heap);
    game_alloc_free(&state->alloc, block);
    uint32_t memory = 0;
    os_get_memory_size(&memory, nullptr, nullptr);
    // Signed 64-bit, so that a small memory size or a large negative request goes below zero
    // instead of wrapping, and is then raised to 0.
    const int64_t available = static_cast<int64_t>(memory) - 80;
    int64_t want = size;
    if (want <= 0) {
        want = available + want;
        if (want < 0) want = 0;
    } else if (want > available) {
        want = available < 0 ? 0 : available;
    }
    heap_from_block(state, static_cast<uint32_t>(want), 633);
}

int32_t game_heap_free_bytes(GameState* state) { return two_end_arena_free_bytes16(&state->heap); }
int32_t game_is_running(GameState* state) { return state->running; }
GameStateProc game_next_state(GameState* state) { return state->next_init; }
uint64_t game_next_state_size(GameState* state) { return state->next_size; }

// Nothing is switched here: the caller goes on running, and a later call replaces the successor.
void game_end_state(GameState* state, GameStateProc init, uint64_t size) {
    state->running = 0;
    state->next_init = init;
    state->next_size = size;
}

void game_goto_play(GameState* state) { game_end_state(state, play_init, kPlayStateSize); }
void game_goto_8bit(GameState* state) { game_end_state(state, tovarin_state_init, kTovarinStateSize); }

void boot_state_cleanup(GameState*) {}

// Names the next state from within init, so the running flag is already clear when game_ct
// returns.
void boot_state_init(GameState* state) {
    state->cleanup = boot_state_cleanup;
    engine_services().bootflags_check_disc_version();
    pc_save_buffers_alloc();
    boot_state_next(state);
}

void boot_state_next(GameState* state) {
    tovarin_set_card_reader(pc_card_status_read);
    bgm_boot();
    rumble_clear_wrap();
    common_block_clear_wrap();
    game_end_state(state, initial_state_init, kInitialStateSize);
}
