/*
 * Checks the auxiliary memory layer: its start-up, its stack allocator and its transfers to and
 * from host memory. Start-up happens once in a process, so the unconfigured case runs in a child
 * process while the Aram fixture initialises the memory once and shares it among its tests. The
 * allocator test therefore frees what it takes, and the transfer tests write to fixed addresses
 * without allocating. Log output is checked through a sink that appends to whatever vector g_lines
 * points at.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/aram/aram.h"
#include "console/config/layer_config.h"
#include "console/log/log.h"

namespace {

constexpr uint32_t kSize = 16 * 1024 * 1024;

// The sink is a plain function with no context argument, so its target has to be global. It points
// at a test's local vector and must be set back to null before that vector goes out of scope;
// while it is null, lines are dropped.
std::vector<std::string>* g_lines = nullptr;
void capture(int32_t level, const char* module, const char* message, uint32_t length) {
    if (g_lines != nullptr)
        g_lines->push_back(std::to_string(level) + "|" + module + "|" + std::string(message, length));
}

TEST(AramDeathTest, UnconfiguredAramWarnsAndCopiesNothing) {
    // The threadsafe style starts the test program anew for the child, so ARInit has not run there
    // and the zero size takes effect. The child reports through its exit code: 0 needs the right
    // results, the one warning, and a callback that ran although nothing was copied.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::vector<std::string> lines;
            g_lines = &lines;
            vantor::set_log_sink(capture);
            vantor::layer_config().mem2Size = 0;
            uint32_t stack[3];
            bool ok = ARInit(stack, 3) == 0 && ar_check_init() == 0 && ar_host_base() == nullptr &&
                      ar_host_address(0x4000) == nullptr;
            ok = ok && lines.size() == 1 &&
                 lines[0] == "2|vantor::ar|ARInit called but no mem2Size specified in VantorConfig. ARAM will not be "
                             "available!";
            int called = 0;
            static int* counter = &called;
            uint8_t buffer[8] = {1};
            ar_dma_request(buffer, 0, ARQ_TYPE_MRAM_TO_ARAM, 0, reinterpret_cast<uintptr_t>(buffer), 0x4000, 8,
                           [](void*) { ++*counter; });
            std::exit(ok && called == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

class Aram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The size has to be in the configuration before ARInit reads it, and the minimum level
        // has to be lowered so that the level 0 start-up line reaches the sink.
        vantor::layer_config().mem2Size = kSize;
        vantor::set_minimum_log_level(VANTOR_LOG_DEBUG);
        std::vector<std::string> lines;
        g_lines = &lines;
        vantor::set_log_sink(capture);
        ASSERT_EQ(ARInit(stack, 3), 0x4000u);
        vantor::set_log_sink(nullptr);
        g_lines = nullptr;
        ASSERT_EQ(lines, (std::vector<std::string>{"0|vantor::ar|Initialized 0x1000000 bytes of ARAM!"}));
    }
    // Static because ARInit is handed this array as the allocator's stack, which has to outlast
    // the single test that allocates. It has room for three allocations.
    static uint32_t stack[3];
};
uint32_t Aram::stack[3];

TEST_F(Aram, StackAllocatorTable) {
    EXPECT_EQ(ar_check_init(), 1u);
    EXPECT_EQ(ar_get_size(), kSize);
    EXPECT_EQ(ARInit(nullptr, 0), 0x4000u); // a second call changes nothing
    EXPECT_EQ(ar_alloc(0x810000), 0x4000u);
    // Each address is the sum of what came before: 0x4000 + 0x810000 = 0x814000, and adding
    // 0x6A3780 gives 0xEB7780. The third request then fills the memory exactly to its end.
    EXPECT_EQ(ar_alloc(0x6A3780), 0x814000u);
    EXPECT_EQ(ar_alloc(kSize - 0xEB7780), 0xEB7780u);
    EXPECT_EQ(ar_alloc(0x20), 0u); // the stack of three is full
    uint32_t length = 0;
    EXPECT_EQ(ar_free(&length), 0xEB7780u);
    EXPECT_EQ(length, kSize - 0xEB7780);
    // One stack place is free again by now, so this refusal comes from the size: the same request
    // fitted without the extra 0x20.
    EXPECT_EQ(ar_alloc(kSize - 0xEB7780 + 0x20), 0u); // past the end of ARAM
    EXPECT_EQ(ar_free(nullptr), 0x814000u);
    EXPECT_EQ(ar_free(&length), 0x4000u);
    EXPECT_EQ(length, 0x810000u);
    // Freeing with nothing allocated is harmless: it returns the base address again and reports a
    // length of 0.
    EXPECT_EQ(ar_free(&length), 0x4000u); // nothing left to free
    EXPECT_EQ(length, 0u);
}

TEST_F(Aram, TransfersRoundTripAndCallbackSeesRequest) {
    uint8_t out[32] = {};
    uint8_t in[32];
    for (int i = 0; i < 32; ++i) in[i] = static_cast<uint8_t>(i * 7 + 1);
    struct Request {
        int id;
    } request{42};
    // Static so that the lambda can reach it without a capture, which it needs to convert to a
    // plain function pointer. It is checked straight after the call, so the callback must have run
    // before ar_dma_request returns.
    static void* seen = nullptr;
    ar_dma_request(&request, 0, ARQ_TYPE_MRAM_TO_ARAM, 0, reinterpret_cast<uintptr_t>(in), 0x4000, 32,
                   [](void* r) { seen = r; });
    EXPECT_EQ(seen, &request);
    seen = nullptr;
    ar_dma_request(&request, 0, ARQ_TYPE_ARAM_TO_MRAM, 0, 0x4000, reinterpret_cast<uintptr_t>(out), 32,
                   [](void* r) { seen = r; });
    EXPECT_EQ(seen, &request);
    EXPECT_EQ(std::memcmp(in, out, 32), 0);
    EXPECT_EQ(ar_host_address(0x4000)[31], in[31]);
    EXPECT_EQ(ar_host_address(kSize), nullptr);
    EXPECT_EQ(ar_host_address(kSize - 1), ar_host_base() + kSize - 1);
}

TEST_F(Aram, TransfersAreClippedToAram) {
    std::vector<std::string> lines;
    g_lines = &lines;
    vantor::set_log_sink(capture);
    std::vector<uint8_t> host(64, 0xAB);
    // Starts inside, runs past the end: only the bytes inside ARAM move.
    ar_dma_request(nullptr, 0, ARQ_TYPE_MRAM_TO_ARAM, 0, reinterpret_cast<uintptr_t>(host.data()), kSize - 16, 64,
                   nullptr);
    EXPECT_EQ(ar_host_address(kSize - 1)[0], 0xAB);
    std::vector<uint8_t> back(64, 0);
    ar_dma_request(nullptr, 0, ARQ_TYPE_ARAM_TO_MRAM, 0, kSize - 16, reinterpret_cast<uintptr_t>(back.data()), 64,
                   nullptr);
    // The transfer asked for 64 bytes from 16 bytes before the end, so indexes 0 to 15 are filled
    // and index 16 is the first one left alone.
    EXPECT_EQ(back[15], 0xAB);
    EXPECT_EQ(back[16], 0); // the host buffer beyond the clipped part is untouched
    // Entirely outside, null host pointers, and ARAM addresses wider than 32 bits copy nothing.
    int calls = 0;
    static int* counter = &calls;
    auto cb = [](void*) { ++*counter; };
    ar_dma_request(nullptr, 0, ARQ_TYPE_MRAM_TO_ARAM, 0, reinterpret_cast<uintptr_t>(host.data()), kSize, 8, cb);
    ar_dma_request(nullptr, 0, ARQ_TYPE_MRAM_TO_ARAM, 0, 0, 0x4000, 8, cb);
    ar_dma_request(nullptr, 0, ARQ_TYPE_ARAM_TO_MRAM, 0, 0x4000, 0, 8, cb);
    // Cut to 32 bits this address would be 0x4000, a valid one. The refusal shows that the full
    // width is checked before any narrowing.
    ar_dma_request(nullptr, 0, ARQ_TYPE_ARAM_TO_MRAM, 0, uintptr_t{1} << 32 | 0x4000,
                   reinterpret_cast<uintptr_t>(back.data()), 8, cb);
    EXPECT_EQ(calls, 4);
    vantor::set_log_sink(nullptr);
    g_lines = nullptr;
    ASSERT_EQ(lines.size(), 4u);
    // kSize - 16 is 0xFFFFF0, the 64 bytes asked for are 0x40, and the 16 that fit are 0x10. Index
    // 2 below belongs to the third transfer, the one starting exactly at the end.
    EXPECT_EQ(lines[0], "2|vantor::ar|ARAM write of 0x40 bytes at 0xFFFFF0 clipped to 0x10 bytes");
    EXPECT_EQ(lines[2], "2|vantor::ar|ARAM write at 0x1000000 lies outside ARAM (0x1000000 bytes); nothing copied");
}

TEST_F(Aram, ConcurrentTransfersToSeparateRanges) {
    std::thread workers[4];
    for (int w = 0; w < 4; ++w) {
        workers[w] = std::thread([w] {
            // Each worker fills with its own non-zero value, so bytes from another worker or an
            // untouched buffer would break the comparison. The ranges start 0x10000 apart and are
            // 4096 bytes long, so they never overlap.
            std::vector<uint8_t> data(4096, static_cast<uint8_t>(w + 1)), back(4096);
            const uint32_t at = 0x100000 + w * 0x10000;
            for (int i = 0; i < 50; ++i) {
                ar_dma_request(nullptr, 0, 0, 0, reinterpret_cast<uintptr_t>(data.data()), at, 4096, nullptr);
                ar_dma_request(nullptr, 0, 1, 0, at, reinterpret_cast<uintptr_t>(back.data()), 4096, nullptr);
                ASSERT_EQ(back, data);
            }
        });
    }
    for (auto& w : workers) w.join();
}

} // namespace
