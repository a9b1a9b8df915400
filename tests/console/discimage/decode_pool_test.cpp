// The decode threads of compressed images run their work with an alternate signal stack, so a
// fault while decoding a block is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "console/discimage/decode_pool.h"
#include "framework/crash/crash.h"

namespace {

TEST(DecodePool, WorkRunsOnThreadsWithTheirCrashStack) {
    std::atomic<int> done{0}, prepared{0};
    {
        vantor::discimage::DecodePool pool(3);
        std::vector<std::function<void()>> work;
        for (int i = 0; i < 6; ++i) {
            work.push_back([&] {
                prepared += nimbrel::crash::thread_prepared() ? 1 : 0;
                ++done;
            });
        }
        pool.post(std::move(work));
        while (done.load() < 6) std::this_thread::yield();
    }
    EXPECT_EQ(prepared.load(), 6);
}

} // namespace
