// train_step of a running train (the move, the chase, the sound levels and the placement test)
// per play frame, against the bare position update of the same frame; the operator-new calls per
// frame are reported (none are expected).
#include <benchmark/benchmark.h>

#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_train.h"
#include "game/play.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {
// Measures the time and heap use of a train step. The replaced global operator new bumps g_news,
// and BM_TrainStep averages its growth over the timed iterations. TrainBench builds the play
// state, player and clock before timing starts, and the loop restarts the train whenever its phase
// reaches 0.
std::atomic<long> g_news{0};
} // namespace

void* operator new(std::size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so zero bytes become one.
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct TrainBench {
    std::unique_ptr<uint8_t[]> storage{new uint8_t[sizeof(PlayState) + 16]};
    PlayState* play;
    Actor player{};
    TrainBench() {
        // Rounds up to a 16-byte boundary within the spare bytes: an address ending in 8 moves on
        // by 8.
        auto at = (reinterpret_cast<uintptr_t>(storage.get()) + 15) & ~uintptr_t{15};
        play = reinterpret_cast<PlayState*>(at);
        std::memset(static_cast<void*>(play), 0, sizeof(PlayState));
        play->state.graph = graph_context();
        graph_context()->frame_factor = 1.0;
        common_block_clear();
        // The list points into this object, so a TrainBench must stay where it was built.
        play->actors.lists[kPartPlayer].head = &player;
        player.world.pos = {2000.0f, 0.0f, 700.0f};
        game_clock().now = RtcDateTime{0, 30, 14, 10, 3, 12, 2003};
        train_day_step();
        start();
    }
    void start() {
        train_record.phase = 8;
        train_record.speed = 6.0f;
        train_record.pos = {1000.0f, 180.0f, 740.0f};
    }
};

void BM_TrainStep(benchmark::State& state) {
    TrainBench b;
    // Read after TrainBench is built, so its storage allocation is left out.
    const long before = g_news.load();
    for (auto _ : state) {
        train_step(b.play);
        if (train_record.phase == 0) b.start();
        benchmark::ClobberMemory();
    }
    state.counters["news_per_frame"] =
        benchmark::Counter(static_cast<double>(g_news.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TrainStep);

void BM_BarePositionUpdate(benchmark::State& state) {
    float x = 1000.0f, speed = 6.0f;
    const float f = 1.0f;
    for (auto _ : state) {
        // Moves 3 units a frame, so x first passes 4400 on frame 1134, at 4402, and returns to
        // 1000.
        x += speed * 0.5f * f;
        if (x > 4400.0f) x = 1000.0f;
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_BarePositionUpdate);

} // namespace
