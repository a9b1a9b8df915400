// One design editor frame that flood-fills the whole canvas (fill tool, A pressed) and writes the
// editor's drawing commands, against a plain pixel-by-pixel 4-connected fill of the same canvas.
// The heap counter reports allocations made inside the timed loop (expected 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "game/gfx_list.h"
#include "game/m_design_canvas.h"
#include "game/m_design_editor.h"
#include "game/menu_runtime.h"

namespace {

std::atomic<long> g_allocations{0};

} // namespace

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void BM_EditorFrameWholeCanvasFill(benchmark::State& state) {
    static design_editor_work work;
    std::memset(&work, 0, sizeof work);
    submenu_manager manager{};
    submenu_overlay overlay{};
    manager.overlay = &overlay;
    design_editor_init(&work, &manager, nullptr);
    design_editor_select_tool(&work, kToolFill);
    work.fill_kind = 0;
    DesignEditorInput in{};
    in.pressed = in.held = 0x8000;
    in.frame_factor = 1.0f;
    in.top_kind = kSubmenuDesignEditor;
    GfxCommand commands[kDesignEditorCommands];
    int32_t colour = 1;
    const long before = g_allocations.load();
    for (auto _ : state) {
        // Alternate the fill colour so every frame repaints all 1,024 pixels.
        colour = colour == 1 ? 2 : 1;
        work.colour = static_cast<uint8_t>(colour);
        design_editor_main_frame(&work, &manager, nullptr, &in);
        GfxCommand* c = commands;
        design_editor_draw_commands(&work, &c);
        benchmark::DoNotOptimize(c);
        benchmark::ClobberMemory();
    }
    state.counters["heap_allocations"] = static_cast<double>(g_allocations.load() - before);
}
BENCHMARK(BM_EditorFrameWholeCanvasFill);

// The reference: a plain 4-connected fill, one pixel at a time from a fixed stack.
void reference_fill(uint8_t* p, int x, int y, int colour) {
    const int seed = picture_pixel_get(p, x, y);
    if (seed == colour) return;
    static std::pair<int8_t, int8_t> stack[4 * 1024 + 4];
    int n = 0;
    stack[n++] = {static_cast<int8_t>(x), static_cast<int8_t>(y)};
    while (n > 0) {
        auto [cx, cy] = stack[--n];
        if (cx < 0 || cx > 31 || cy < 0 || cy > 31 || picture_pixel_get(p, cx, cy) != seed) continue;
        picture_pixel_set(p, cx, cy, colour);
        stack[n++] = {static_cast<int8_t>(cx + 1), cy};
        stack[n++] = {static_cast<int8_t>(cx - 1), cy};
        stack[n++] = {cx, static_cast<int8_t>(cy + 1)};
        stack[n++] = {cx, static_cast<int8_t>(cy - 1)};
    }
}

void BM_SpanFillWholeCanvas(benchmark::State& state) {
    uint8_t picture[kPictureBytes] = {};
    int colour = 1;
    for (auto _ : state) {
        colour = colour == 1 ? 2 : 1;
        benchmark::DoNotOptimize(design_flood_fill(picture, 15, 15, colour));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpanFillWholeCanvas);

void BM_PlainFillWholeCanvas(benchmark::State& state) {
    uint8_t picture[kPictureBytes] = {};
    int colour = 1;
    for (auto _ : state) {
        colour = colour == 1 ? 2 : 1;
        reference_fill(picture, 15, 15, colour);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainFillWholeCanvas);

} // namespace
