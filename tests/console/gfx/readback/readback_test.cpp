// Readback handles, sequences, jobs and publication, including completions from other threads.
#include "console/gfx/readback/readback.h"

#include "support/layer_log.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vantor::gfx::readback;

namespace {

// The tests compare literal handle values, so the handle table is reset before each one, and again
// afterwards so that no handle leaks into other suites.
class ReadbackTest : public testing::Test {
protected:
    void SetUp() override { reset_handles(); }
    void TearDown() override { reset_handles(); }
};

TEST_F(ReadbackTest, HandlesAreGenerationAndSlot) {
    Handle first = create_handle();
    // The generation sits in the upper 32 bits and the slot in the lower 32. Both start at 1, so 0
    // is never a valid handle.
    EXPECT_EQ(first, (1ull << 32) | 1);
    Handle second = create_handle();
    EXPECT_EQ(second, (1ull << 32) | 2);
    release_handle(first);
    EXPECT_FALSE(handle_valid(first));
    Handle again = create_handle();
    // Slot 1 is reused under generation 2, which keeps the old handle stale although the slot is
    // live again.
    EXPECT_EQ(again, (2ull << 32) | 1);
    // In order: the zero handle, slot 0 under some generation, a slot that was never created, and
    // the stale handle whose slot now belongs to again.
    for (Handle bad : {Handle{0}, Handle{5ull << 32}, Handle{(1ull << 32) | 99}, first}) {
        EXPECT_FALSE(handle_valid(bad)) << std::hex << bad;
        EXPECT_EQ(next_sequence(bad), 0u);
        EXPECT_EQ(latest_packet(bad), nullptr);
        release_handle(bad); // ignored
    }
    EXPECT_TRUE(handle_valid(second));
    // Numbering starts at 1 for each handle, which leaves 0 free as the failure result above. It
    // also shows that releasing the stale handle did not touch its successor in slot 1.
    EXPECT_EQ(next_sequence(again), 1u);
    EXPECT_EQ(next_sequence(again), 2u);
    EXPECT_EQ(next_sequence(again), 3u);
    EXPECT_EQ(next_sequence(second), 1u);
}

TEST_F(ReadbackTest, EveryReleaseAdvancesTheGeneration) {
    Handle h = create_handle();
    for (uint64_t i = 0; i < 3; ++i) {
        release_handle(h);
        h = create_handle();
    }
    // Generation 1 plus three releases gives 4, in the same slot each time.
    EXPECT_EQ(h, (4ull << 32) | 1);
}

TEST_F(ReadbackTest, NewestSequenceStaysPublished) {
    Handle h = create_handle();
    EXPECT_EQ(latest_packet(h), nullptr);
    uint64_t s1 = next_sequence(h), s2 = next_sequence(h);
    // The entries are given with key 9 first, to show that make_job orders them by key.
    auto j1 = make_job(h, s1, JobKind::EfbGather, {{9, 4, 4}, {3, 0, 4}}, 8);
    auto j2 = make_job(h, s2, JobKind::EfbGather, {{3, 0, 4}}, 4);
    EXPECT_EQ(j1->packet->entries[0].key, 3u); // sorted ascending
    EXPECT_EQ(j1->packet->data.size(), 8u);
    uint8_t two[4] = {2, 0, 0, 0};
    deliver_bytes(*j2, two);
    uint8_t one[8] = {1, 0, 0, 0, 1, 0, 0, 0};
    deliver_bytes(*j1, one); // completes later with a lower sequence: dropped
    auto latest = latest_packet(h);
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->sequence, s2);
    auto entry = find_entry(*latest, 3);
    ASSERT_TRUE(entry);
    EXPECT_EQ(latest->data[entry->offset], 2);
    EXPECT_FALSE(find_entry(*latest, 9));
    auto same = make_job(h, s2, JobKind::EfbGather, {}, 0);
    publish(same->packet); // equal sequence: dropped
    EXPECT_EQ(latest_packet(h), latest);
}

TEST_F(ReadbackTest, WrongSizeAndReleasedHandlesPublishNothing) {
    orv::test::LayerLog log;
    Handle h = create_handle();
    // The job expects 8 bytes but only 4 are delivered.
    auto job = make_job(h, next_sequence(h), JobKind::CopyPack, {{1, 0, 8}}, 8);
    uint8_t bytes[4] = {};
    deliver_bytes(*job, bytes);
    EXPECT_TRUE(log.contains("capture failed: mapped size does not match the output"));
    EXPECT_EQ(latest_packet(h), nullptr);
    // This job is made while the handle is live and delivered after its release, so it must not
    // publish into the slot's next owner.
    auto late = make_job(h, next_sequence(h), JobKind::CopyPack, {{1, 0, 4}}, 4);
    release_handle(h);
    deliver_bytes(*late, bytes);
    Handle reused = create_handle();
    EXPECT_EQ(latest_packet(reused), nullptr);
}

TEST_F(ReadbackTest, CompletionsFromOtherThreads) {
    Handle h = create_handle();
    std::vector<std::shared_ptr<Job>> jobs;
    for (int i = 0; i < 64; ++i) jobs.push_back(make_job(h, next_sequence(h), JobKind::EfbGather, {{1, 0, 4}}, 4));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Thread t takes every fourth job from t on, so thread 1 delivers 1, 5, up to 61 and
            // no job is delivered twice.
            for (int i = t; i < 64; i += 4) {
                uint32_t v = uint32_t(i);
                deliver_bytes(*jobs[i], {reinterpret_cast<uint8_t*>(&v), 4});
                if (auto p = latest_packet(h)) EXPECT_EQ(p->data.size(), 4u);
            }
        });
    }
    for (auto& th : threads) th.join();
    // Job 63 carries sequence 64, the highest, so it ends up published whatever order the threads
    // finish in.
    EXPECT_EQ(latest_packet(h)->sequence, 64u);
}

} // namespace
