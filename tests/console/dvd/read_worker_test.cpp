// The read worker on its own: order, inline requests, cancelling queued and in-progress
// requests, stopping (also from a callback), refused submissions and the read loop.
#include "console/dvd/read_worker.h"
#include "completion_log.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vantor::dvd {
namespace {

using Bytes = std::vector<uint8_t>;

// A backing over bytes whose reads can be held at a latch.
class GatedBacking : public CommandDataBase {
public:
    explicit GatedBacking(Bytes data) : data_(std::move(data)) {}
    // While the gate is closed, a read announces itself through blocked_ and then sleeps; waiting
    // releases the mutex, so the test can still call open() and wait_blocked(). The data is copied
    // after the gate opens.
    int64_t read(void* buffer, uint64_t length) override {
        std::unique_lock lock(mutex_);
        if (closed_) {
            ++blocked_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !closed_; });
        }
        if (pos_ >= data_.size()) return 0;
        uint64_t n = std::min<uint64_t>(length, data_.size() - pos_);
        std::copy_n(data_.begin() + int64_t(pos_), n, static_cast<uint8_t*>(buffer));
        pos_ += n;
        // The reported count is the bytes copied plus extra_. After overreport(5), a full 10-byte
        // read copies 10 bytes and returns 15.
        return int64_t(std::min<uint64_t>(n + extra_, length + extra_));
    }
    // The offset is taken as absolute and whence is ignored. Failed seeks are not counted, so
    // seeks() tells whether a request got as far as a successful seek.
    int64_t seek(int64_t offset, int32_t) override {
        std::lock_guard lock(mutex_);
        if (fail_seek_ || offset < 0) return -1;
        pos_ = uint64_t(offset);
        ++seeks_;
        return offset;
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    void open() {
        std::lock_guard lock(mutex_);
        closed_ = false;
        changed_.notify_all();
    }
    // Returns once `count` reads in total have met the closed gate. blocked_ is not reset by
    // open(), so a second round on the same backing would need a higher count.
    void wait_blocked(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return blocked_ >= count; });
    }
    // This setter and overreport() write without the mutex, so they belong where no other thread
    // is using the backing, as in the ReadAt test.
    void fail_seek() { fail_seek_ = true; }
    void overreport(uint64_t extra) { extra_ = extra; }
    int seeks() {
        std::lock_guard lock(mutex_);
        return seeks_;
    }

private:
    std::mutex mutex_;
    // Serves both directions, reads waiting for the gate and tests waiting for blocked reads,
    // which is why notify_all is used.
    std::condition_variable changed_;
    Bytes data_;
    uint64_t pos_ = 0;
    bool closed_ = false;
    bool fail_seek_ = false;
    uint64_t extra_ = 0;
    int blocked_ = 0;
    int seeks_ = 0;
};

// The value is i * 7 + 3 modulo 256. As 7 is odd, any 256 neighbouring bytes are all different, so
// a read from a slightly wrong offset does not match. Offset 10, for example, holds 73.
Bytes counting_bytes(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
    return b;
}

struct Done {
    DVDCommandObject* block;
    int32_t result;
    uint32_t transferred;
    // Compared with the test's own thread to tell inline completion from completion on the worker.
    std::thread::id thread;
};

// Records completions; a block's user_data may hold a hook run inside its callback.
struct Recorder : orv::test::dvd::CompletionLog<Done> {
    // The callback is a plain function pointer without a context argument, and user_data is taken
    // by the hook, so the recorder is reached through this static. The fixture sets it for each
    // test.
    static Recorder* current;
    // The hook runs first: once recorded, the test may end and the block be gone.
    static void callback(int32_t result, DVDCommandObject* block) {
        // Taken before the hook runs, because the hook may submit the same block again and so
        // change its count.
        uint32_t transferred = load_transferred(block);
        if (block->user_data) (*static_cast<std::function<void()>*>(block->user_data))();
        current->add({block, result, transferred, std::this_thread::get_id()});
    }
};
Recorder* Recorder::current = nullptr;

// RequestFields wants the offset before the length, while this helper takes the length first so
// that the offset can default to 0.
RequestFields read_fields(void* buffer, uint32_t length, uint32_t offset = 0) {
    return {DVD_COMMAND_READ, offset, length, buffer, &Recorder::callback};
}

class Worker : public ::testing::Test {
protected:
    void SetUp() override { Recorder::current = &recorder; }
    // True once a cancel has marked the block as the request to wait for. Tests poll this before
    // opening the gate; otherwise the read could finish normally before the cancel had arrived.
    bool targeted(DVDCommandObject* block) {
        std::lock_guard lock(worker.mutex);
        return std::find(worker.cancel_targets.begin(), worker.cancel_targets.end(), block) !=
               worker.cancel_targets.end();
    }
    Recorder recorder;
    GatedBacking a{counting_bytes(4096)}, b{counting_bytes(4096)}, c{counting_bytes(4096)};
    // Hooks run inside callbacks, possibly on a detached worker thread: they outlive the worker.
    std::function<void()> hook, inline_hook;
    // Declared last so that it is destroyed first, while the recorder, backings and hooks it may
    // still use are alive. It is not running until a test calls start().
    ReadWorker worker;
};

// The gate on `a` keeps the first request in progress while the other three line up behind it, so
// their order comes from the queue and not from timing.
TEST_F(Worker, PerformsQueuedRequestsInOrderOnItsThread) {
    worker.start();
    a.close();
    DVDCommandObject blocks[4]{};
    Bytes out[3] = {Bytes(100), Bytes(100), Bytes(100)};
    ASSERT_EQ(worker.submit(&blocks[0], &a, read_fields(out[0].data(), 100, 10)), Submission::queued);
    a.wait_blocked(1);
    ASSERT_EQ(worker.submit(&blocks[1], &b, read_fields(out[1].data(), 100, 20)), Submission::queued);
    ASSERT_EQ(worker.submit(&blocks[2], &c, {DVD_COMMAND_SEEK, 50, 0, nullptr, &Recorder::callback}),
              Submission::queued);
    ASSERT_EQ(worker.submit(&blocks[3], &c, read_fields(out[2].data(), 100, 30)), Submission::queued);
    EXPECT_EQ(load_state(&blocks[0]), DVD_STATE_BUSY);
    EXPECT_EQ(load_state(&blocks[1]), DVD_STATE_WAITING);
    a.open();
    recorder.wait(4);
    auto done = recorder.snapshot();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(done[i].block, &blocks[i]);
        EXPECT_NE(done[i].thread, std::this_thread::get_id());
        EXPECT_EQ(load_state(&blocks[i]), DVD_STATE_END);
    }
    // A seek reports 0, not the position it moved to.
    EXPECT_EQ(done[2].result, 0);
    EXPECT_EQ(done[3].result, 100);
    Bytes expect = counting_bytes(4096);
    EXPECT_TRUE(std::equal(out[1].begin(), out[1].end(), expect.begin() + 20));
    // The seek to 50 on the same backing came just before this read, yet the data starts at 30: a
    // read goes by its own offset.
    EXPECT_TRUE(std::equal(out[2].begin(), out[2].end(), expect.begin() + 30));
}

TEST_F(Worker, RunsInlineWhileNotStarted) {
    DVDCommandObject block{};
    Bytes out(64);
    // The backing holds 4096 bytes, so a read of 64 at 4090 ends after 6. That short count is a
    // success, with the state set to END.
    EXPECT_EQ(worker.submit(&block, &a, read_fields(out.data(), 64, 4090)), Submission::performed);
    ASSERT_EQ(recorder.snapshot().size(), 1u);
    EXPECT_EQ(recorder.snapshot()[0].result, 6);
    EXPECT_EQ(recorder.snapshot()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(load_state(&block), DVD_STATE_END);
    EXPECT_EQ(load_transferred(&block), 6u);
    // No backing, failed seek: -1 with state -1.
    EXPECT_EQ(worker.submit(&block, nullptr, read_fields(out.data(), 64)), Submission::performed);
    EXPECT_EQ(recorder.snapshot()[1].result, -1);
    EXPECT_EQ(load_state(&block), DVD_STATE_FAILED);
    EXPECT_EQ(worker.submit(&block, nullptr, {DVD_COMMAND_SEEK, 0, 0, nullptr, &Recorder::callback}),
              Submission::performed);
    EXPECT_EQ(recorder.snapshot()[2].result, -1);
}

// A small read the caller waits for skips the hand-over when nothing is ahead of it; behind a
// request in progress, or above the size limit, it is queued so order holds.
TEST_F(Worker, SmallSynchronousReadsWithNothingAheadRunOnTheCaller) {
    worker.start();
    DVDCommandObject first{}, second{}, big{};
    // One byte above the limit, so the same buffer also serves the request that is too large to
    // run inline.
    Bytes out(kInlineReadLimit + 1), other(64);
    // The last argument says the caller will wait for the result, which is what permits the
    // shortcut on a running worker.
    EXPECT_EQ(worker.submit(&first, &a, read_fields(out.data(), 64, 100), true), Submission::performed);
    ASSERT_EQ(recorder.snapshot().size(), 1u);
    EXPECT_EQ(recorder.snapshot()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(recorder.snapshot()[0].result, 64);
    EXPECT_EQ(load_state(&first), DVD_STATE_END);
    Bytes expect = counting_bytes(4096);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 64, expect.begin() + 100));
    // Not waited for: queued as before.
    EXPECT_EQ(worker.submit(&first, &a, read_fields(out.data(), 64)), Submission::queued);
    // Lets the queued read finish, so that `first` is free for reuse and nothing is ahead of the
    // next submission.
    recorder.wait(2);

    a.close();
    ASSERT_EQ(worker.submit(&first, &a, read_fields(out.data(), 64)), Submission::queued);
    a.wait_blocked(1);
    // Small and waited for, but `first` is still held in progress. Running this inline would let
    // it overtake, so it is queued even though it uses another backing.
    EXPECT_EQ(worker.submit(&second, &b, read_fields(other.data(), 64), true), Submission::queued);
    a.open();
    wait_for_block(worker, &second);
    recorder.wait(4);
    auto done = recorder.snapshot();
    EXPECT_EQ(done[2].block, &first);
    EXPECT_EQ(done[3].block, &second);
    EXPECT_NE(done[3].thread, std::this_thread::get_id());

    // Nothing is ahead this time; the size alone sends it to the queue.
    EXPECT_EQ(worker.submit(&big, &c, read_fields(out.data(), kInlineReadLimit + 1), true), Submission::queued);
    wait_for_block(worker, &big);
    recorder.wait(5);
    EXPECT_NE(recorder.snapshot()[4].thread, std::this_thread::get_id());
}

TEST_F(Worker, CancellingAQueuedRequestCompletesItAtOnce) {
    worker.start();
    a.close();
    DVDCommandObject first{}, second{}, third{};
    Bytes out(16);
    worker.submit(&first, &a, read_fields(out.data(), 16));
    a.wait_blocked(1);
    worker.submit(&second, &b, read_fields(out.data(), 16));
    worker.submit(&third, &c, read_fields(out.data(), 16));
    cancel_file_requests(worker, &second);
    // The first read is still held at the gate, so this completion can only have come from the
    // cancel call itself, on the calling thread.
    ASSERT_EQ(recorder.snapshot().size(), 1u);
    EXPECT_EQ(recorder.snapshot()[0].block, &second);
    EXPECT_EQ(recorder.snapshot()[0].result, -6);
    EXPECT_EQ(recorder.snapshot()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(load_state(&second), DVD_STATE_CANCELED);
    a.open();
    recorder.wait(3);
    // Removing the middle request leaves the others in their order, and their results are
    // unaffected.
    auto done = recorder.snapshot();
    EXPECT_EQ(done[1].block, &first);
    EXPECT_EQ(done[2].block, &third);
    EXPECT_EQ(done[2].result, 16);
}

TEST_F(Worker, CancellingTheRequestInProgressWaitsForIt) {
    worker.start();
    a.close();
    DVDCommandObject block{};
    Bytes out(32, 0);
    worker.submit(&block, &a, read_fields(out.data(), 32, 100));
    a.wait_blocked(1);
    size_t seen_after_cancel = 0;
    // Cancelling the request in progress blocks until it has completed. It needs a thread of its
    // own, because the test thread has to open the gate that lets the read finish.
    std::thread canceller([&] {
        cancel_file_requests(worker, &block);
        seen_after_cancel = recorder.snapshot().size();
    });
    ASSERT_TRUE(orv::test::wait_for([&] { return targeted(&block); }));
    a.open();
    canceller.join();
    // The callback had already been recorded when the cancel returned. The plain variable can be
    // read here because join() orders the write before it.
    EXPECT_EQ(seen_after_cancel, 1u);
    EXPECT_EQ(recorder.snapshot()[0].result, -6);
    // A cancelled request reports nothing transferred, although the backing did fill the buffer.
    EXPECT_EQ(recorder.snapshot()[0].transferred, 0u);
    EXPECT_EQ(load_state(&block), DVD_STATE_CANCELED);
    Bytes expect = counting_bytes(4096);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), expect.begin() + 100)); // the data was read all the same
}

// With no request pending, withdrawing leaves the state alone while cancelling still sets it to
// CANCELED. Neither calls a callback, and a null block is accepted by cancel.
TEST_F(Worker, CancellingOrWithdrawingAnIdleBlock) {
    DVDCommandObject block{};
    block.state = DVD_STATE_END;
    withdraw_file_requests(worker, &block);
    EXPECT_EQ(load_state(&block), DVD_STATE_END);
    cancel_file_requests(worker, &block);
    EXPECT_EQ(load_state(&block), DVD_STATE_CANCELED);
    cancel_file_requests(worker, nullptr);
    EXPECT_TRUE(recorder.snapshot().empty());
}

TEST_F(Worker, CancelAllCompletesTheQueueAndWaitsForTheRequestInProgress) {
    worker.start();
    a.close();
    DVDCommandObject blocks[4]{};
    Bytes out(16);
    worker.submit(&blocks[0], &a, read_fields(out.data(), 16));
    a.wait_blocked(1);
    for (int i = 1; i < 4; ++i) worker.submit(&blocks[i], &b, read_fields(out.data(), 16));
    std::thread canceller([&] { cancel_all_requests(worker); });
    ASSERT_TRUE(orv::test::wait_for([&] { return targeted(&blocks[0]); }));
    // Three completions while the gate is still closed show that the queue is emptied without
    // waiting for the request in progress.
    ASSERT_TRUE(orv::test::wait_for([&] { return recorder.snapshot().size() == 3; }));
    a.open();
    canceller.join();
    auto done = recorder.snapshot();
    ASSERT_EQ(done.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(done[i].block, &blocks[i + 1]); // the queue, in order, on the cancelling thread
        EXPECT_EQ(done[i].result, -6);
    }
    EXPECT_EQ(done[3].block, &blocks[0]);
    EXPECT_EQ(done[3].result, -6);
    for (auto& block : blocks) EXPECT_EQ(load_state(&block), DVD_STATE_CANCELED);
}

TEST_F(Worker, StoppingCancelsTheQueueAndJoins) {
    worker.start();
    a.close();
    DVDCommandObject first{}, second{};
    Bytes out(16);
    worker.submit(&first, &a, read_fields(out.data(), 16));
    a.wait_blocked(1);
    worker.submit(&second, &b, read_fields(out.data(), 16));
    // Stopping joins the worker, which is held at the gate, so it must not run on the test thread
    // that opens it.
    std::thread stopper([&] { stop_worker(worker); });
    // The queued read is reported cancelled before the blocked one may finish.
    ASSERT_TRUE(orv::test::wait_for([&] { return targeted(&first) && !recorder.snapshot().empty(); }));
    a.open();
    stopper.join();
    EXPECT_FALSE(worker.is_running());
    auto done = recorder.snapshot();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].block, &second);
    EXPECT_EQ(done[1].block, &first);
    EXPECT_EQ(done[1].result, -6);
    // Stopped: requests run inline again; a new start serves the queue again.
    EXPECT_EQ(worker.submit(&first, &b, read_fields(out.data(), 16)), Submission::performed);
    worker.start();
    EXPECT_EQ(worker.submit(&first, &b, read_fields(out.data(), 16)), Submission::queued);
    // Four completions in total: two cancelled by the stop, one performed inline and one from the
    // restarted queue.
    recorder.wait(4);
}

// A thread cannot join itself, so a stop from inside a callback cancels the queue and lets the
// worker thread finish detached. The hook runs before its own block is recorded, so `second`
// appears first in the log although `first` was read first.
TEST_F(Worker, StoppingFromACallbackDetachesTheThread) {
    worker.start();
    a.close();
    DVDCommandObject first{}, second{}, later{};
    Bytes out(16);
    hook = [&] { stop_worker(worker); };
    first.user_data = &hook;
    worker.submit(&first, &a, read_fields(out.data(), 16));
    a.wait_blocked(1);
    worker.submit(&second, &b, read_fields(out.data(), 16));
    a.open();
    recorder.wait(2);
    auto done = recorder.snapshot();
    EXPECT_EQ(done[0].block, &second); // cancelled inside the first callback, on the worker thread
    EXPECT_EQ(done[0].result, -6);
    EXPECT_EQ(done[1].block, &first);
    // The read had already completed when its callback asked for the stop, so it keeps its result
    // of 16 instead of -6.
    EXPECT_EQ(done[1].result, 16);
    EXPECT_EQ(done[1].thread, done[0].thread);
    EXPECT_FALSE(worker.is_running());
    EXPECT_EQ(worker.submit(&later, &b, read_fields(out.data(), 16)), Submission::performed);
    // A new start while the detached thread may still be finishing serves the queue again.
    worker.start();
    EXPECT_EQ(worker.submit(&later, &b, read_fields(out.data(), 16)), Submission::queued);
    recorder.wait(4);
    EXPECT_NE(recorder.snapshot()[3].thread, std::this_thread::get_id());
    EXPECT_NE(done[1].thread, std::this_thread::get_id());
}

TEST_F(Worker, BusyBlocksAreRefusedAndLeftUntouched) {
    worker.start();
    a.close();
    DVDCommandObject running{}, queued{};
    Bytes out(16), other(16);
    worker.submit(&running, &a, read_fields(out.data(), 16));
    a.wait_blocked(1);
    worker.submit(&queued, &b, read_fields(out.data(), 16, 8));
    // A refusal must come before any field is written: the worker may still be using the old
    // buffer, offset and length. The attempts pass a different buffer and length so that an
    // overwrite would be seen below.
    EXPECT_EQ(worker.submit(&running, &b, read_fields(other.data(), 4)), Submission::refused_busy);
    EXPECT_EQ(worker.submit(&queued, &b, read_fields(other.data(), 4)), Submission::refused_busy);
    EXPECT_EQ(queued.buffer, out.data());
    EXPECT_EQ(queued.offset, 8u);
    EXPECT_EQ(running.length, 16u);
    EXPECT_TRUE(worker.is_busy(&queued));
    EXPECT_FALSE(worker.claim(&queued));
    a.open();
    recorder.wait(2);
    EXPECT_EQ(recorder.snapshot()[0].result, 16);
    EXPECT_EQ(recorder.snapshot()[1].result, 16);
    // The claim is released before the callback runs, which is also what lets a callback submit
    // its own block again.
    EXPECT_FALSE(worker.is_busy(&queued));
}

TEST_F(Worker, ACallbackMayResubmitItsOwnBlock) {
    worker.start();
    DVDCommandObject block{};
    Bytes out(16);
    int rounds = 0;
    // Submits again on rounds 1 and 2 and stops on round 3, giving three completions from one
    // outside submission.
    hook = [&] {
        if (++rounds < 3) {
            EXPECT_EQ(worker.submit(&block, &a, read_fields(out.data(), 16)), Submission::queued);
        }
    };
    block.user_data = &hook;
    worker.submit(&block, &a, read_fields(out.data(), 16));
    recorder.wait(3);
    // Joins the worker, so that `rounds`, a plain int changed on that thread, can be read here.
    stop_worker(worker);
    EXPECT_EQ(rounds, 3);
    // Inline too: the nested submission completes inside the callback.
    rounds = 0;
    inline_hook = [&] {
        if (++rounds < 3) {
            EXPECT_EQ(worker.submit(&block, &a, read_fields(out.data(), 16)), Submission::performed);
        }
    };
    block.user_data = &inline_hook;
    worker.submit(&block, &a, read_fields(out.data(), 16));
    // No wait is needed: the submissions nest three deep on this thread and have all returned by
    // now.
    EXPECT_EQ(rounds, 3);
}

TEST_F(Worker, WaitingRequestsFromTheWorkerThreadAreRefused) {
    worker.start();
    DVDCommandObject block{}, inner{};
    Bytes out(16);
    Submission from_callback{};
    // Waiting here would block the one thread that serves the queue, so the request could not
    // complete. It is refused, and `inner` is left unclaimed.
    hook = [&] { from_callback = worker.submit(&inner, &b, read_fields(out.data(), 16), true); };
    block.user_data = &hook;
    worker.submit(&block, &a, read_fields(out.data(), 16));
    recorder.wait(1);
    stop_worker(worker);
    EXPECT_EQ(from_callback, Submission::refused_on_worker);
    EXPECT_FALSE(worker.is_busy(&inner));
}

TEST_F(Worker, WaitForBlockReturnsAfterCompletion) {
    worker.start();
    // Keeps the worker occupied so that the waited-for read is queued; with nothing ahead, a read
    // this small would run inline and wait_for_block would have nothing to wait for.
    DVDCommandObject ahead{}, block{};
    Bytes out(16), other(16);
    a.close();
    ASSERT_EQ(worker.submit(&ahead, &a, read_fields(other.data(), 16)), Submission::queued);
    a.wait_blocked(1);
    ASSERT_EQ(worker.submit(&block, &b, read_fields(out.data(), 16), true), Submission::queued);
    a.open();
    wait_for_block(worker, &block);
    EXPECT_EQ(load_state(&block), DVD_STATE_END);
    EXPECT_EQ(load_transferred(&block), 16u);
}

TEST(ReadAt, RefusesBadArgumentsAndBrokenBackings) {
    GatedBacking backing(counting_bytes(100));
    Bytes out(200);
    // Starts at 99 so that the failing call can be seen to write 0.
    uint32_t n = 99;
    EXPECT_EQ(read_at(nullptr, out.data(), 10, 0, &n), -1);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(read_at(&backing, nullptr, 10, 0, &n), -1);
    EXPECT_EQ(read_at(&backing, out.data(), -1, 0, &n), -1);
    EXPECT_EQ(read_at(&backing, out.data(), 10, -5, &n), -1);
    EXPECT_EQ(read_at(&backing, out.data(), 0, 0, &n), 0);
    EXPECT_EQ(backing.seeks(), 0); // a zero length never touches the backing
    // 100 bytes in the backing minus offset 60 leaves 40, which is returned as a short read and
    // not as an error.
    EXPECT_EQ(read_at(&backing, out.data(), 200, 60, &n), 40);
    EXPECT_EQ(n, 40u);
    // The backing now claims 15 bytes for a request of 10. A count above the requested length is
    // treated as a failure, with nothing reported as transferred.
    backing.overreport(5);
    EXPECT_EQ(read_at(&backing, out.data(), 10, 0, &n), -1);
    EXPECT_EQ(n, 0u);
    // Cleared first, so that the last failure comes from the seek alone.
    backing.overreport(0);
    backing.fail_seek();
    EXPECT_EQ(read_at(&backing, out.data(), 10, 0, &n), -1);
}

} // namespace
} // namespace vantor::dvd
