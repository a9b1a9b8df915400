// One diary frame over a full page: the window's reading step and its drawing (the page pieces
// and the lines in view, laid out from 992 characters). The reference draws the same 11 lines
// in view, 32 characters each, straight from the page, without the window's layout, scrolling
// or pieces.
// Each frame starts from fresh lists and a fresh matrix stack, as the game's frame does.
// "allocs/frame" counts host allocator calls inside the timed loop.
#include <benchmark/benchmark.h>

#include "game/game.h"
#include "game/game_arena.h"
#include "game/graph.h"
#include "game/m_diary.h"
#include "game/m_font.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "port/save/home_town.h"
#include "static/gamemath/matrix.h"

#include "support/malloc_counter.h"

#include <cstring>
#include <vector>

namespace {

// Lines whose position lies in the page's view at the top of the page.
constexpr int kVisibleLines = 11;

struct Diary {
    std::vector<uint8_t> arena = std::vector<uint8_t>(1 << 20);
    PlayState play{};
    Matrix4f matrix_stack[kMatrixStackDepth];
    submenu_manager manager{};
    submenu_overlay overlay{};
    Diary() {
        mtxstk_init_at(matrix_stack);
        play.state.graph = graph_context();
        graph_context()->frame_factor = 1.0;
        graph_setup_lists(graph_context());
        game_current_state = &play.state;
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        pc_keep_blocks_alloc();
        // A full page of the widest characters that fit 32 to a line.
        uint8_t six = 'a';
        for (int c = 'A'; c < 0x7F; ++c)
            if (font_glyph_width(static_cast<uint8_t>(c), 1) == 6) {
                six = static_cast<uint8_t>(c);
                break;
            }
        std::vector<uint8_t> block(kDiaryBlockBytes, ' ');
        std::memset(block.data() + 2, six, kDiaryPageBytes);
        pc_keep_block_write(block.data(), kDiaryBlockBytes, 2);
        manager.overlay = &overlay;
        manager.current_kind = kSubmenuDiary;
        overlay.window_states[kSubmenuDiary].kind = kSubmenuDiary;
        diary_window_construct(&manager);
        overlay.move_proc(&manager); // the slide
    }
    ~Diary() {
        diary_window_destruct(&manager);
        game_arena_cleanup();
        game_current_state = nullptr;
    }
};

void BM_DiaryFrame(benchmark::State& state) {
    Diary diary;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        graph_setup_lists(graph_context());
        mtxstk_init_at(diary.matrix_stack);
        diary.overlay.move_proc(&diary.manager);
        diary.overlay.draw_proc(&diary.manager, &diary.play);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DiaryFrame);

void BM_DiaryReferenceLines(benchmark::State& state) {
    Diary diary;
    const diary_record* d = static_cast<const diary_record*>(diary.overlay.window_data[kSubmenuDiary]);
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        graph_setup_lists(graph_context());
        mtxstk_init_at(diary.matrix_stack);
        for (int line = 0; line < kVisibleLines; ++line)
            font_draw_text_ex(&diary.play, d->page + 32 * line, 32, 64.0f, 64.0f + 16.0f * static_cast<float>(line), 60,
                              60, 85, 255, 0, 1, 1.0f, 1.0f, 1);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DiaryReferenceLines);

} // namespace
