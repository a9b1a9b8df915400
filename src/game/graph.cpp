/*
 * Runs the game: it creates one game state after another and, for each, repeats a frame loop until
 * the state stops or the program is told to quit. In a frame the elapsed time is measured, the
 * list buffers are emptied, the state fills them, and they are chained into a single list, checked
 * and handed to the graphics emulation. Sound is advanced in sixtieths of a second from the same
 * measurement, whether or not the frame was drawn. The reset phase is shared by these steps: 1
 * sends the current state to the pre-reset state, and from 2 up no frame is closed or submitted.
 * The context's stage number is updated along the way to show how far the frame has come.
 */
#include "game/graph.h"

#include "game/debug_registers.h"
#include "game/game.h"
#include "game/module_entry_points.h"
#include "game/m_bgm.h"
#include "game/m_sound.h"
#include "game/svc_engine.h"
#include "game/svc_port.h"
#include "game/svc_tovarin.h"
#include "console/os/port_globals.h"
#include "console/os/system_calls.h"
#include "console/os/time_base.h"

#include <cstdlib>
#include <cstring>

GraphContext graph_context_record;
alignas(16) uint8_t display_list_block[kDisplayListBlockSize];
int32_t graph_reset_phase = 0;
int64_t graph_reset_time = 0;
uint8_t graph_reset_check_armed = 0;
int32_t graph_frame_skip_counter = 0;
// The fraction of a sixtieth not yet turned into a sound step, carried from frame to frame.
float graph_audio_accumulator = 0.0f;
uint32_t graph_submitted_frames = 0;

// The row order is the order of the buffers in memory, which differs from the order in which they
// are drawn.
const GraphListLayout graph_list_layout[kListCount] = {
    {kListOpaque, 159232, 159232}, {kListTranslucent, 32768, 32768}, {kListOverlay, 16384, 16384},
    {kListHead, 2048, 2560},       {kListFont, 28672, 28672},        {kListShadow, 8192, 8192},
    {kListLate, 4096, 4096},       {kListPreShadow, 8192, 8192},     {kListPostShadow, 4096, 4096},
};

// The row index is what gets reported and stored as game_current_row, so rows must keep their
// places. Row 0 is the state the game starts in, and the row without an init can never be matched.
const GameStateEntry game_state_table[kGameStateRows] = {
    {{}, boot_state_init, boot_state_cleanup, {}, kBootStateSize},
    {{}, map_select_init, map_select_cleanup, {}, kMapSelectSize},
    {{}, play_init, play_cleanup, {}, kPlayStateSize},
    {{}, initial_state_init, initial_state_cleanup, {}, kInitialStateSize},
    {{}, nullptr, nullptr, {}, 0},
    {{}, trademark_init, trademark_cleanup, {}, kTitleStateSize},
    {{}, player_select_init, player_select_cleanup, {}, kPlayerSelectSize},
    {{}, two_option_menu_init, two_option_menu_cleanup, {}, kTwoOptionMenuSize},
    {{}, tovarin_state_init, tovarin_state_cleanup, {}, kTovarinStateSize},
    {{}, pre_reset_init, pre_reset_cleanup, {}, kPreResetSize},
};

namespace {

constexpr double kTicksPerSecond = 40500000.0;

// Only the low 32 bits are kept. Unsigned subtraction still gives the right interval across a
// wrap, as long as it is under about 106 seconds.
uint32_t tick_now() { return static_cast<uint32_t>(os_get_time()); }

// The link order of the lists in the frame.
constexpr GraphList kLinkOrder[kListCount] = {kListHead,       kListPreShadow, kListShadow,
                                              kListPostShadow, kListOpaque,    kListTranslucent,
                                              kListLate,       kListFont,      kListOverlay};

// Copied bytewise, so the guard can be read from a byte buffer without alignment or aliasing
// trouble.
uint16_t read_guard(const uint8_t* at) {
    uint16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void write_guard(uint8_t* at, uint16_t v) { std::memcpy(at, &v, sizeof v); }

} // namespace

void graph_ct(GraphContext* graph) {
    std::memset(graph, 0, sizeof *graph);
    // A nominal 60 Hz frame, so that a state being constructed before the first measurement finds
    // usable values.
    graph->frame_seconds = static_cast<double>(1.0f / 60.0f);
    graph->frame_factor = 1.0;
    graph->total_frames = 0.0;
    graph->frame_counter = 0;
    graph_audio_accumulator = 0.0f;
    debug_reg(1, 33) = static_cast<int16_t>(debug_reg(1, 33) & ~3);
    engine_services().zazivuve_init();
    graph->stage = 1;
}

void graph_dt(GraphContext* graph) {
    graph->stage = 21;
    engine_services().zazivuve_cleanup();
}

// Run at the start of each graph_task, which discards all commands and tail sub-lists of the frame
// before. A guard value goes at either end of the block, and the first buffer starts 8 bytes in,
// behind the front one.
void graph_setup_lists(GraphContext* graph) {
    std::memset(display_list_block, 0, sizeof display_list_block);
    write_guard(display_list_block, kHeadGuard);
    write_guard(display_list_block + kDisplayListBlockSize - 8, kTailGuard);
    uint8_t* at = display_list_block + 8;
    for (const GraphListLayout& row : graph_list_layout) {
        two_end_arena_init(&graph->lists[row.list], at, row.bytes);
        // Kept separately because the arena's head moves with each command, while the chaining
        // branches need the beginning.
        graph->list_start[row.list] = reinterpret_cast<GfxCommand*>(at);
        at += row.region;
    }
}

// Branches rather than calls link the lists, so control never returns and the one end command in
// the overlay list finishes the frame. Returns 1, which makes graph_task drop the frame, if the
// tail guard is damaged or a buffer has overflowed. The test works after the fact because
// appending moves the head even when nothing is written.
int32_t graph_close_lists(GraphContext* graph) {
    for (int i = 0; i + 1 < kListCount; ++i) {
        GfxCommand* next = graph->list_start[kLinkOrder[i + 1]];
        gfx_list_append(&graph->lists[kLinkOrder[i]], kGfxBranchList, gfx_addr32(next), next);
    }
    TwoEndArena* overlay = &graph->lists[kListOverlay];
    gfx_list_append(overlay, kGfxPipeSync, 0, nullptr);
    gfx_list_append(overlay, kGfxFullSync, 0, nullptr);
    gfx_list_append(overlay, kGfxEndList, 0, nullptr);

    int32_t result = 0;
    if (read_guard(display_list_block) != kHeadGuard) engine_services().thread_hang_report("graph", 417);
    if (read_guard(display_list_block + kDisplayListBlockSize - 8) != kTailGuard) {
        engine_services().thread_hang_report("graph", 425);
        result = 1;
    }
    // Every buffer is tested, the head list included: an overrun of the head list runs into
    // the font list's region.
    for (const TwoEndArena& list : graph->lists)
        if (two_end_arena_overflowed(&list)) result = 1;
    return result;
}

void graph_submit_frame(GraphContext* graph) {
    graph->stage = 14;
    if (graph_reset_phase >= 2) return;
    graph->submitted = graph->list_start[kListHead];
    if (graph->pre_submit) graph->pre_submit(graph, graph->pre_submit_user);
    // Tested again because the callback may have moved the reset on.
    if (graph_reset_phase >= 2) return;
    EngineServices& engine = engine_services();
    const UcodeEntry table[2] = {{1, engine.ucode_3d_text()}, {3, engine.ucode_2d_text()}};
    engine_services().QW_BeginFrame();
    engine.gfxemu_begin_frame();
    engine.gfxemu_set_ucode_table(2, table);
    engine.gfxemu_select_ucode(table[0].ucode);
    engine.gfxemu_process_list(graph->submitted);
    engine.gfxemu_reset_gx_state();
    engine_services().QW_EndFrame();
    graph_submitted_frames += 1;
}

// The state names its successor by init function. No successor, or one not in the table, gives
// null and so ends the loop in graph_proc.
const GameStateEntry* graph_find_state_entry(GameState* state) {
    GameStateProc next = state->next_init;
    if (next == nullptr) return nullptr;
    for (const GameStateEntry& row : game_state_table)
        if (row.init != nullptr && row.init == next) return &row;
    return nullptr;
}

void graph_reset_check(GraphContext*, GameState* state) {
    if (graph_reset_check_armed && game_reset_state != 0) graph_reset_prepare(state);
}

void graph_reset_prepare(GameState*) {
    // Disarming first makes the preparation run once, however long the reset request stays set.
    graph_reset_check_armed = 0;
    bgm_reset();
    rumble_stop_all();
    sound_clear_scene();
    graph_reset_time = os_get_time();
    graph_reset_phase = 1;
}

void graph_audio_steps(GraphContext* graph, GameState* state) {
    const int32_t n = graph_frame_steps(state, &graph_audio_accumulator);
    if (n <= 0) return;
    graph->stage = 16;
    for (int32_t i = 0; i < n; ++i) sound_frame_update();
    graph->stage = 17;
}

int32_t graph_frame_steps(GameState* state, float* accumulator) {
    *accumulator += static_cast<float>(state->graph->frame_factor);
    const int32_t whole = static_cast<int32_t>(*accumulator);
    *accumulator -= static_cast<float>(whole);
    const int32_t cap = port_speed_mode ? 10 : 4;
    return whole < cap ? whole : cap;
}

// Fires at most once per call and keeps the surplus. With a period of 2, a timer at 1.5 and a
// factor of 4 it reaches 5.5, fires and holds 3.5, so the next call fires too. A surplus above
// four periods is thrown away to avoid a long run of catching up.
int32_t graph_timer_elapsed(GameState* state, float* timer, float period) {
    *timer += static_cast<float>(state->graph->frame_factor);
    if (*timer < period) return 0;
    *timer -= period;
    if (*timer > 4.0f * period) *timer = 0.0f;
    return 1;
}

// Counts sixtieths, not drawn frames. The value can repeat on fast frames and jump by several on
// slow ones, so a caller waiting for one exact value may miss it.
int32_t graph_frame_counter_mod(GameState* state, int32_t n) {
    if (n <= 0) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(state->graph->total_frames) % n);
}

double graph_total_frames(GameState* state) { return state->graph->total_frames; }

// A factor of 1 is one sixtieth of a second, or 675000 ticks. It is held to 4, so below 15 frames
// a second the game slows down instead of taking larger steps. Speed mode multiplies after that
// limit and can reach 40.
void graph_measure_frame(GraphContext* graph, uint32_t elapsed_ticks) {
    double seconds = static_cast<double>(elapsed_ticks) * (1.0 / kTicksPerSecond);
    double factor = seconds * 60.0;
    if (factor > 4.0) {
        factor = 4.0;
        seconds = 1.0 / 15.0;
    }
    if (port_speed_mode) {
        factor *= 10.0;
        seconds *= 10.0;
    }
    graph->frame_seconds = seconds;
    graph->frame_factor = factor;
    graph->total_frames += factor;
}

void graph_task(GraphContext* graph, GameState* state) {
    // Cleared each frame, so a state that handles the reset itself has to set it again every time.
    state->own_reset = 0;
    graph_setup_lists(graph);
    game_read_pads(state);
    state->skip_draw = 0;
    graph->stage = 4;
    game_main(state);
    graph->stage = 11;
    if (graph_reset_phase < 2) {
        // A register value of 2 skips two frames and draws the third. The game logic has already
        // run by now; only the drawing is saved.
        if (graph_frame_skip_counter < debug_reg(1, 3)) {
            graph_frame_skip_counter += 1;
            graph->frame_counter += 1;
        } else if (!state->skip_draw) {
            graph_frame_skip_counter = 0;
            if (graph_close_lists(graph) == 0) {
                graph->stage = 12;
                graph_submit_frame(graph);
                graph->frame_counter += 1;
                graph->stage = 15;
                // Bit 0 acts as a one-time request, cleared once a frame has gone through.
                if (debug_reg(1, 33) & 1) debug_reg(1, 33) = static_cast<int16_t>(debug_reg(1, 33) & ~1);
            }
        }
    }
    if (debug_reg(1, 20) < 2) graph_audio_steps(graph, state);
    graph_reset_check(graph, state);
    if (graph_reset_phase == 1 && !state->own_reset) game_end_state(state, pre_reset_init, kPreResetSize);
}

void graph_proc(void) {
    GraphContext* graph = &graph_context_record;
    graph_ct(graph);
    const GameStateEntry* row = &game_state_table[0];
    while (row != nullptr) {
        auto* state = static_cast<GameState*>(std::malloc(row->instance_size));
        if (state == nullptr) break;
        // Taken before construction, so the first frame's time includes it, subject to the limit
        // in graph_measure_frame.
        uint32_t previous = tick_now();
        game_current_state = state;
        game_current_row = static_cast<int32_t>(row - game_state_table);
        OSReport("[PC] game state %d starts\n", static_cast<int>(row - game_state_table));
        std::memset(state, 0, row->instance_size);
        graph->stage = 2;
        game_ct(state, row->init, graph);
        gfxemu_texture_cache_reset();
        graph->stage = 3;
        while (state->running && port_run_flag) {
            const uint32_t now = tick_now();
            graph_measure_frame(graph, now - previous);
            // While the boot screen is showing the state does not run, but time is still measured,
            // so no backlog builds up.
            if (!bootscreen_frame()) graph_task(graph, state);
            previous = now;
        }
        // The successor is read from the state, so this must come before the state is destroyed
        // and freed.
        row = graph_find_state_entry(state);
        graph->stage = 19;
        game_dt(state);
        graph->stage = 20;
        std::free(state);
        game_current_state = nullptr;
        game_current_row = -1;
        if (!port_run_flag) break;
    }
    graph_dt(graph);
}
