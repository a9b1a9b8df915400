// One frame of the open pocket menu: the overlay's frame (key repeat, the pocket window's main
// state with the item tags' step and the hand's move, the player picture) and its drawing (the
// pocket page with its plates, 15 item icons, 10 letters, name plates, wallet, the label tag and
// the hand). The reference draws the same 15 icons, 10 letter icons and three texts straight,
// without the overlay, the windows or the tags.
// Each frame starts from fresh lists and a fresh matrix stack, as the game's frame does.
// "allocs/frame" counts host allocator calls inside the timed loop.
#include <benchmark/benchmark.h>

#include "game/common_block.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/m_item_tag.h"
#include "game/m_submenu.h"
#include "game/m_submenu_ovl.h"
#include "game/mail_letter.h"
#include "game/menu_draw.h"
#include "game/menu_player.h"
#include "game/play.h"
#include "game/player_records.h"
#include "static/gamemath/matrix.h"

#include "support/malloc_counter.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

struct Pockets {
    std::unique_ptr<PlayState> play{new PlayState{}};
    Matrix4f matrix_stack[kMatrixStackDepth];
    Pockets() {
        mtxstk_init_at(matrix_stack);
        play->state.graph = graph_context();
        graph_context()->frame_factor = 1.0;
        graph_setup_lists(graph_context());
        game_current_state = &play->state;
        play_running = play.get();
        common_data.rt.player_record = player_record(0);
        for (int32_t n = 0; n < kPockets; ++n)
            menu_pocket_write(n, static_cast<uint16_t>(0x2000 + 64 * (n % 4) + n), 0);
        for (int32_t n = 0; n < 10; ++n) menu_letter(n)[kMailStatus] = kMailStatusRead;
        submenu_pre_init_real();
        submenu_manager_clear_real(&play->submenu);
        submenu_manager& m = play->submenu;
        m.requested_kind = kSubmenuPocket;
        m.process_state = 3;
        m.capture_state = 3;
        submenu_ovl_init(&m);
        // Past the slide and the label's delay: the label shows and the hand rests.
        for (int i = 0; i < 60; ++i) frame();
    }
    ~Pockets() {
        submenu_release_overlay_real(&play->submenu);
        game_current_state = nullptr;
        play_running = nullptr;
    }
    void frame() {
        graph_setup_lists(graph_context());
        mtxstk_init_at(matrix_stack);
        submenu_ovl_frame(&play->submenu);
        submenu_ovl_draw_entry(&play->submenu, play.get());
    }
};

void BM_PocketFrame(benchmark::State& state) {
    Pockets pockets;
    const item_tag_work* tag = item_tag_record(&pockets.play->submenu);
    if (tag == nullptr || tag->tags[0].open_scale < 1.0f) state.SkipWithError("the label did not open");
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        pockets.frame();
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PocketFrame);

void BM_PocketReferenceIcons(benchmark::State& state) {
    Pockets pockets;
    PlayState* play = pockets.play.get();
    const tag_grid* items = item_tag_grid(kGridPocketItems);
    const tag_grid* letters = item_tag_grid(kGridLetters);
    const uint8_t* record = player_current();
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        graph_setup_lists(graph_context());
        mtxstk_init_at(pockets.matrix_stack);
        TwoEndArena* list = menu_list(play);
        for (int32_t n = 0; n < kPockets; ++n)
            submenu_ovl_draw_item_icon_real(list, items->column_x[n % 5], items->row_y[n / 5], 1.0f, menu_pocket(n), 0,
                                            1, 0, 0, 0);
        for (int32_t n = 0; n < 10; ++n)
            submenu_ovl_draw_letter_icon_real(list, letters->column_x[n % 2], letters->row_y[n / 2], 1.0f,
                                              menu_letter(n), 1, 0, 0);
        menu_text(play, record + kPrTownName, 8, 110.0f, 52.0f, 60, 80, 110, 0.875f);
        menu_text(play, record + kPrName, 8, 116.0f, 64.0f, 70, 70, 100, 0.9375f);
        menu_text(play, record + kPrName, 6, 140.0f, 102.0f, 255, 60, 0, 0.875f);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PocketReferenceIcons);

} // namespace
