// One frame of a full message page: the typing step shows the whole four-line page at once and
// the window draws it (frame, name plate, cursor, four lines of glyphs). The reference writes
// the same page's glyph commands straight from the text, one tile load and three rectangle
// words per character, with no control codes, widths or state.
#include <benchmark/benchmark.h>

#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_font.h"
#include "game/m_message.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include "support/malloc_counter.h"
#include "support/reference.h"

#include <cstring>
#include <string>

namespace {

// The constructor loads the text and opens the window once; type_and_draw then rewinds the shared
// window record, so the same page can be typed again on every iteration.
struct Page {
    PlayState play{};
    Matrix4f matrix_stack[kMatrixStackDepth];
    std::string text;
    Page() {
        mtxstk_init_at(matrix_stack);
        play.state.graph = graph_context();
        graph_context()->frame_factor = 1.0;
        graph_setup_lists(graph_context());
        const std::string line = "The quick brown fox jumps over";
        const std::string nl(1, static_cast<char>(0xCD));
        // Four lines of 30 characters, three breaks and two closing bytes make 125. The braces
        // matter: with parentheses the last string would be 127 zero bytes.
        text = line + nl + line + nl + line + nl + line + std::string{static_cast<char>(0x7F), 0};
        mMsg_play_init();
        message_text* t = mMsg_get_text();
        std::memcpy(t->text, text.data(), text.size());
        t->loaded = 1;
        t->length = static_cast<int32_t>(text.size());
        message_window* w = message_window_record();
        w->text_loaded = 1;
        w->shown = 1;
        w->name_shown = 1;
        w->scale_x = w->scale_y = 1.0f;
    }
    void type_and_draw() {
        graph_setup_lists(graph_context());
        message_window* w = message_window_record();
        w->state = kMsgTyping;
        // Without this rewind the next iteration would start from the position and line where the
        // last one stopped.
        w->text_position = w->page_start = 0;
        w->current_line = 0;
        w->flags &= ~kMsgFlagStopMet;
        w->instant = 1;
        w->typing_countdown = 0.0f;
        mMsg_type_text(w);
        message_window_draw(&play);
    }
};

void reference_page(const std::string& text) {
    TwoEndArena* list = graph_list(graph_context(), kListFont);
    float x = 64.0f, y = 153.0f;
    // The unsigned type lets 0xCD match; as a negative char it would not. The closing bytes 0x7F
    // and 0 are drawn like letters, so a page gives 122 x 4 = 488 commands.
    for (unsigned char c : text) {
        if (c == 0xCD) {
            x = 64.0f;
            y += 16.0f;
            continue;
        }
        // The code's low four bits pick the column and the rest the row, in steps of 48 and 64:
        // 'T' (0x54) gives 4 x 48 = 192 and 5 x 64 = 320.
        gfx_list_append(list, 0xF4000000u | (c % 16) * 48 << 12 | (c / 16) * 64, 0, nullptr);
        // Positions are in quarter pixels: the first character's right edge is (64 + 12) x 4 =
        // 304.
        gfx_list_append(list, 0xE4000000u | static_cast<uint32_t>((x + 12) * 4) << 12 | static_cast<uint32_t>(y * 4),
                        static_cast<uint32_t>(x * 4) << 12, nullptr);
        gfx_list_append(list, 0xE1000000u, 0, nullptr);
        gfx_list_append(list, 0xF1000000u, 0x04000400u, nullptr);
        x += 12.0f;
    }
}

void BM_MessagePageFrame(benchmark::State& state) {
    Page page;
    // Each sample draws 100 pages, and the division brings the median back to seconds for one
    // page.
    const double reference = orv::bench::median_seconds([&] {
                                 for (int i = 0; i < 100; i++) {
                                     graph_setup_lists(graph_context());
                                     reference_page(page.text);
                                 }
                             }) /
                             100.0;
    // Read after the reference has run, so its allocations stay out of the count.
    const long before = orv::bench::mallocs();
    orv::bench::run_against(state, reference, [&] { page.type_and_draw(); });
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
    state.counters["typed"] = message_window_record()->text_position;
}
BENCHMARK(BM_MessagePageFrame);

} // namespace
