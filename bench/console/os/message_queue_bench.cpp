// Message-queue ping-pong: a token travels around a ring of 2 to 4 threads, each blocked on
// its own console message queue. Reports the time of one full round and of one hop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "console/os/message_queue.h"

namespace {

constexpr uintptr_t kStop = ~uintptr_t{0};

void BM_MessageQueuePingPong(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    std::vector<OSMessageQueueObject> queues(threads);
    std::vector<OSMessage> slots(threads);
    for (int i = 0; i < threads; ++i) os_init_message_queue(&queues[i], &slots[i], 1);
    std::vector<std::thread> ring;
    for (int i = 1; i < threads; ++i) {
        ring.emplace_back([&, i] {
            for (;;) {
                OSMessage m = nullptr;
                os_receive_message(&queues[i], &m, OS_MESSAGE_BLOCK);
                os_send_message(&queues[(i + 1) % threads], m, OS_MESSAGE_BLOCK);
                if (reinterpret_cast<uintptr_t>(m) == kStop) return;
            }
        });
    }
    uintptr_t n = 0;
    for (auto _ : state) {
        os_send_message(&queues[1], reinterpret_cast<OSMessage>(++n), OS_MESSAGE_BLOCK);
        OSMessage back = nullptr;
        os_receive_message(&queues[0], &back, OS_MESSAGE_BLOCK);
        benchmark::DoNotOptimize(back);
    }
    os_send_message(&queues[1], reinterpret_cast<OSMessage>(kStop), OS_MESSAGE_BLOCK);
    OSMessage last = nullptr;
    os_receive_message(&queues[0], &last, OS_MESSAGE_BLOCK);
    for (auto& t : ring) t.join();
    state.counters["hops"] = threads;
    state.counters["ns_per_hop"] = benchmark::Counter(static_cast<double>(state.iterations()) * threads,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MessageQueuePingPong)->Arg(2)->Arg(3)->Arg(4)->UseRealTime();

// Uncontended send + receive on one thread: the floor under the ping-pong numbers.
void BM_MessageQueueSendReceive(benchmark::State& state) {
    OSMessageQueueObject q{};
    OSMessage slots[16];
    os_init_message_queue(&q, slots, 16);
    for (auto _ : state) {
        os_send_message(&q, &q, OS_MESSAGE_NOBLOCK);
        OSMessage m = nullptr;
        os_receive_message(&q, &m, OS_MESSAGE_NOBLOCK);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MessageQueueSendReceive);

} // namespace
