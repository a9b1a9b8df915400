// One keyboard frame over a full diary page (31 lines of 32 characters): the main process on a
// typed arrow (the cursor laid out from the page's start to its end) and the panel's drawing.
// The reference lays out the same 992 characters once with plain width sums, without the
// keyboard's command, sound, wrap and drawing.
// Each frame starts from fresh lists and a fresh matrix stack, as the game's frame does.
// "allocs/frame" counts host allocator calls inside the timed loop.
#include <benchmark/benchmark.h>

#include "game/game.h"
#include "game/graph.h"
#include "game/m_diary.h"
#include "game/m_font.h"
#include "game/m_keyboard.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include "support/malloc_counter.h"

#include <cstring>
#include <vector>

namespace {

uint32_t g_arrow = 0;

struct Keyboard {
    PlayState play{};
    Matrix4f matrix_stack[kMatrixStackDepth];
    submenu_manager manager{};
    submenu_overlay overlay{};
    diary_record diary{};
    std::vector<uint8_t> page = std::vector<uint8_t>(kDiaryPageBytes, 'a');
    KeyboardEditorBridge saved = keyboard_editor_bridge;
    Keyboard() {
        mtxstk_init_at(matrix_stack);
        play.state.graph = graph_context();
        graph_context()->frame_factor = 1.0;
        graph_setup_lists(graph_context());
        game_current_state = &play.state;
        // Characters of 6 pixels: 32 fill a line of 192.
        for (int c = 'A'; c < 0x7F; ++c)
            if (font_glyph_width(static_cast<uint8_t>(c), 1) == 6) {
                std::memset(page.data(), c, page.size());
                break;
            }
        // Typed arrows, left and right in turn: the cursor stays at the page's end.
        keyboard_editor_bridge.notify = [](int, int) {};
        keyboard_editor_bridge.set_area = [](float, float, float) {};
        keyboard_editor_bridge.take_events = [](uint32_t* out, int) -> int {
            out[0] = 2;
            out[1] = g_arrow;
            g_arrow ^= 1;
            return 1;
        };
        manager.overlay = &overlay;
        for (int32_t k = 0; k < kSubmenuStateKinds; ++k) overlay.window_states[k].kind = k;
        overlay.window_data[kSubmenuDiary] = &diary;
        submenu_window_state* w = &overlay.window_states[kSubmenuKeyboard];
        w->arg_a = kKeyboardDiary;
        w->arg_b = 32;
        w->data = page.data();
        w->extra = 192;
        manager.current_kind = kSubmenuKeyboard;
        keyboard_ct(&manager);
        w->state = 1;
    }
    ~Keyboard() {
        keyboard_dt(&manager);
        keyboard_editor_bridge = saved;
        game_current_state = nullptr;
    }
};

void BM_KeyboardFrameFullDiaryPage(benchmark::State& state) {
    Keyboard k;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        graph_setup_lists(graph_context());
        mtxstk_init_at(k.matrix_stack);
        k.overlay.move_proc(&k.manager);
        k.overlay.draw_proc(&k.manager, &k.play);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
    state.counters["cursor"] = submenu_keyboard(&k.manager)->cursor;
}
BENCHMARK(BM_KeyboardFrameFullDiaryPage);

void BM_KeyboardReferenceWidths(benchmark::State& state) {
    Keyboard k;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        int32_t x = 0, line = 0;
        for (uint8_t c : k.page) {
            const int32_t w = font_glyph_width(c, 1);
            if (x + w > 192) {
                ++line;
                x = 0;
            }
            x += w;
        }
        benchmark::DoNotOptimize(x + line);
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KeyboardReferenceWidths);

} // namespace
