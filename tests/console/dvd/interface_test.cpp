// The disc interface over a fake disc-image library whose reads can be held at a gate:
// re-opening and closing files with requests in flight, refused busy blocks, stream
// preparation, synchronous reads from callbacks, opening failures and the calls answered
// at once.
#include "dvd_support.h"

#include "completion_log.h"

#include "support/wait_for.h"

#include <SDL3/SDL_thread.h>

#include <cstring>
#include <functional>
#include <thread>

namespace orv::test::dvd {
namespace {

struct Done {
    DVDFileObject* file;
    int32_t result;
    std::thread::id thread;
    // Sampled inside the callback, it shows whether a cancelled request completed before its file
    // lost the backing.
    bool had_backing;
};

// Completions of the files; a hook may run inside a callback.
struct Calls : CompletionLog<Done> {
    // Runs before the completion is recorded, so once a test sees the entry, the hook for it has
    // returned. A completion triggered inside the hook is therefore recorded first.
    std::function<void(DVDFileObject*)> hook;

    // The callbacks are plain function pointers and cannot carry a test object, so they find the
    // running test's log here.
    static Calls* current;
    static void on_file(int32_t result, DVDFileObject* file) {
        bool had_backing = file->backing != nullptr;
        if (current->hook) current->hook(file);
        current->add({file, result, std::this_thread::get_id(), had_backing});
    }
    static void on_block(int32_t result, DVDCommandObject* block) {
        // The block's address is stored in the file field for identity alone; it must not be used
        // as a file, and had_backing stays false.
        current->add({reinterpret_cast<DVDFileObject*>(block), result, std::this_thread::get_id(), false});
    }
};
Calls* Calls::current = nullptr;

FakeDisc two_files() {
    return FakeDisc::from_paths({{"/a.bin", fixtures::pattern_bytes(1, 3000)},
                                 {"/b.bin", fixtures::pattern_bytes(2, 5000)},
                                 {"/sub/c.bin", fixtures::pattern_bytes(3, 100)}});
}

// Opens a fake disc with a.bin (3000 bytes) and b.bin (5000 bytes) before each test. The fake is a
// member, so its constructor has run before SetUp opens the disc. That leaves four live handles:
// the disc, its partition and the two files.
class Interface : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        Calls::current = &calls;
        ASSERT_TRUE(vantor_dvd_open_disc(dummy_image().c_str()));
        a_index = int32_t(lib.disc().index_of("a.bin"));
        b_index = int32_t(lib.disc().index_of("b.bin"));
        ASSERT_EQ(dvd_fast_open(a_index, &a), 1);
        ASSERT_EQ(dvd_fast_open(b_index, &b), 1);
    }
    void TearDown() override {
        // The gates open first, because closing would otherwise wait for a read that is still
        // held. With the disc and both files closed, a count of 0 shows that each handle was
        // freed.
        lib.release();
        vantor_dvd_close_disc();
        dvd_close(&a);
        dvd_close(&b);
        EXPECT_EQ(lib.live_handles(), 0);
        DiscTest::TearDown();
    }
    // Tells whether a cancel has already marked this file's block, read under the worker's own
    // lock. Tests wait for it before they open the gate, so that the held read cannot finish ahead
    // of the cancel.
    bool targeted(DVDFileObject* file) {
        auto& w = vantor::dvd::module().worker;
        std::lock_guard lock(w.mutex);
        return std::find(w.cancel_targets.begin(), w.cancel_targets.end(), &file->block) != w.cancel_targets.end();
    }
    // Holds b's reads at the gate with one read of b in progress.
    void hold_b() {
        // The gate must be set before the read starts. While the worker sits in this read, later
        // requests stay queued. The wait for 1 relies on no earlier read having blocked in the
        // test.
        lib.gate(uint32_t(b_index));
        ASSERT_EQ(dvd_read_async(&b, b_out.data(), 100, 0, &Calls::on_file, 0), 1);
        lib.wait_blocked(1);
    }

    Calls calls;
    FakeNod lib{two_files()};
    LayerLog log;
    DVDFileObject a = blank_file(), b = blank_file();
    int32_t a_index = 0, b_index = 0;
    // Larger than the files, so a read may ask for more than a file holds and come back short.
    Bytes a_out = Bytes(4000), b_out = Bytes(6000);
};

TEST_F(Interface, ReopeningWithdrawsQueuedRequestsBeforeReplacingTheBacking) {
    hold_b();
    ASSERT_EQ(dvd_read_async(&a, a_out.data(), 100, 0, &Calls::on_file, 0), 1);
    EXPECT_EQ(dvd_get_file_status(&a), DVD_STATE_WAITING);
    vantor::dvd::CommandDataBase* old = a.backing;
    int live = lib.live_handles();
    ASSERT_EQ(dvd_fast_open(a_index, &a), 1);
    // Taken without waiting: the withdrawn request must have completed on this thread before
    // dvd_fast_open returned. The result -6 marks a cancelled request.
    auto done = calls.snapshot();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].file, &a);
    EXPECT_EQ(done[0].result, -6);
    EXPECT_TRUE(done[0].had_backing); // completed before the old backing went away
    EXPECT_EQ(done[0].thread, std::this_thread::get_id());
    EXPECT_NE(a.backing, nullptr);
    (void)old;
    EXPECT_EQ(lib.live_handles(), live); // the old handle was freed, the new one opened
    EXPECT_EQ(dvd_get_file_status(&a), DVD_STATE_END);
    lib.release();
    calls.wait(2);
    EXPECT_EQ(calls.snapshot()[1].file, &b);
    // Asks for 4000 bytes of the 3000-byte file, which shows that the new backing works and that
    // the read stops at the end.
    EXPECT_EQ(dvd_read(&a, a_out.data(), 4000, 0, 0), 3000);
}

TEST_F(Interface, ReopeningWaitsForTheRequestInProgress) {
    lib.gate(uint32_t(a_index));
    ASSERT_EQ(dvd_read_async(&a, a_out.data(), 100, 0, &Calls::on_file, 0), 1);
    lib.wait_blocked(1);
    // Needs its own thread, since the re-open blocks until the held read ends and this thread has
    // to open the gate.
    std::thread reopen([&] { EXPECT_EQ(dvd_fast_open(a_index, &a), 1); });
    // Without this wait the read could finish with 100 before the re-open had marked it, and the
    // -6 below would fail by chance.
    ASSERT_TRUE(wait_for([&] { return targeted(&a); }));
    lib.release();
    reopen.join();
    auto done = calls.snapshot();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, -6);
    EXPECT_TRUE(done[0].had_backing);
    EXPECT_EQ(dvd_read(&a, a_out.data(), 10, 0, 0), 10);
}

TEST_F(Interface, ClosingCompletesQueuedRequestsFirst) {
    hold_b();
    ASSERT_EQ(dvd_read_async(&a, a_out.data(), 100, 0, &Calls::on_file, 0), 1);
    // The queued read of a is withdrawn inside the close although b still holds the worker, so the
    // close does not wait for unrelated requests.
    EXPECT_EQ(dvd_close(&a), 1);
    auto done = calls.snapshot();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, -6);
    EXPECT_TRUE(done[0].had_backing);
    EXPECT_EQ(a.backing, nullptr);
    EXPECT_EQ(dvd_get_file_status(&a), DVD_STATE_END);
    EXPECT_EQ(dvd_close(nullptr), 0);
    // An idle file closes without a callback; closing twice is harmless.
    EXPECT_EQ(dvd_close(&a), 1);
    EXPECT_EQ(calls.snapshot().size(), 1u);
    lib.release();
    calls.wait(2);
    // A closed record has no backing left to read from, so the synchronous read answers -1.
    EXPECT_EQ(dvd_read(&a, a_out.data(), 10, 0, 0), -1);
}

TEST_F(Interface, UnopenedRecordsNeverFreeWhatTheirBytesPointAt) {
    DVDFileObject junk;
    // The fill makes backing a non-null garbage pointer and the block state nonsense, so opening
    // must overwrite these fields without following them.
    std::memset(&junk, 0xCD, sizeof junk); // stale bytes of a record that was never opened
    EXPECT_EQ(dvd_fast_open(a_index, &junk), 1);
    EXPECT_EQ(dvd_read(&junk, a_out.data(), 3000, 0, 0), 3000);
    EXPECT_EQ(dvd_close(&junk), 1);
    // The same stale bytes again, this time closed without an open: the close must succeed and
    // leave a null backing.
    std::memset(&junk, 0xCD, sizeof junk);
    EXPECT_EQ(dvd_close(&junk), 1);
    EXPECT_EQ(junk.backing, nullptr);
}

// While b's read is held, each further call on its block must be refused: the asynchronous ones
// return 0, the synchronous read and seek -1. The block's fields still belong to the first
// request, so a refusal that had already stored its arguments would corrupt the read in progress.
TEST_F(Interface, BusyBlocksAreRefusedUntouched) {
    hold_b();
    DVDFileCallback first = b.file_callback;
    EXPECT_EQ(dvd_read_async(
                  &b, a_out.data(), 10, 5, [](int32_t, DVDFileObject*) {}, 0),
              0);
    EXPECT_EQ(dvd_seek_async(&b, 5, nullptr, 0), 0);
    EXPECT_EQ(dvd_read(&b, a_out.data(), 10, 5, 0), -1);
    EXPECT_EQ(dvd_seek(&b, 5, 0), -1);
    EXPECT_EQ(DVDPrepareStreamAsync(&b, 0, 0, [](int32_t, DVDFileObject*) {}), 0);
    EXPECT_EQ(dvd_get_stream_length_async(&b.block, nullptr), 0);
    EXPECT_EQ(dvd_change_disc_async(&b.block, nullptr, nullptr), 0);
    EXPECT_EQ(b.file_callback, first);
    EXPECT_EQ(b.block.buffer, b_out.data());
    EXPECT_EQ(b.block.length, 100u);
    EXPECT_TRUE(log.contains(VANTOR_LOG_WARNING, "still queued or busy"));
    lib.release();
    calls.wait(1);
    // The full 100 bytes of the first read, not the 10 of the refused one.
    EXPECT_EQ(calls.snapshot()[0].result, 100);
}

TEST_F(Interface, SynchronousReadsFromAWorkerCallbackFailInsteadOfHanging) {
    std::atomic<int32_t> read_result{0}, seek_result{0};
    // Runs on the worker inside a's completion. A synchronous call that waited for that worker
    // from here could not end, so both calls must answer -1. Both results start at 0, so -1 has to
    // come from these calls.
    calls.hook = [&](DVDFileObject* file) {
        if (file != &a) return;
        read_result = dvd_read(&b, b_out.data(), 10, 0, 0);
        seek_result = dvd_seek(&b, 0, 0);
    };
    ASSERT_EQ(dvd_read_async(&a, a_out.data(), 100, 0, &Calls::on_file, 0), 1);
    calls.wait(1);
    EXPECT_EQ(read_result.load(), -1);
    EXPECT_EQ(seek_result.load(), -1);
    EXPECT_TRUE(log.contains(VANTOR_LOG_WARNING, "dvd_read called from a completion callback"));
    // The hook refers to locals of this test, so it is removed before they go out of scope.
    calls.hook = nullptr;
    EXPECT_EQ(dvd_read(&b, b_out.data(), 10, 0, 0), 10); // outside a callback it works
}

TEST_F(Interface, CancelCalls) {
    // The recorder has no captures so that it converts to a plain function pointer, hence the
    // statics. 99 is neither 0 nor -6, so a callback that did not run would show.
    static std::atomic<int32_t> seen{99};
    static std::atomic<DVDCommandObject*> seen_block{nullptr};
    DVDCommandCallback record = [](int32_t r, DVDCommandObject* block) {
        seen = r;
        seen_block = block;
    };
    // Cancelling an idle block marks it cancelled but completes nothing, so the file's log stays
    // empty.
    EXPECT_EQ(dvd_cancel(&a.block), 0);
    EXPECT_EQ(dvd_get_file_status(&a), DVD_STATE_CANCELED);
    EXPECT_TRUE(calls.snapshot().empty());
    EXPECT_EQ(dvd_cancel_async(&a.block, record), 1);
    EXPECT_EQ(seen.load(), 0);
    EXPECT_EQ(seen_block.load(), &a.block);
    // This callback speaks for no single block: it gets a null block and the result -6.
    EXPECT_EQ(dvd_cancel_all_async(record), 1);
    EXPECT_EQ(seen.load(), -6);
    EXPECT_EQ(seen_block.load(), nullptr);
    EXPECT_EQ(dvd_cancel_stream_async(&a.block, record), 1);
    EXPECT_EQ(seen.load(), -6);
    EXPECT_EQ(dvd_get_file_status(&a), DVD_STATE_CANCELED);

    hold_b();
    ASSERT_EQ(dvd_read_async(&a, a_out.data(), 100, 0, &Calls::on_file, 0), 1);
    // On a thread of its own because dvd_cancel_all waits for the held read. Once b is marked, the
    // gate may open.
    std::thread canceller([] { dvd_cancel_all(); });
    ASSERT_TRUE(wait_for([&] { return targeted(&b); }));
    lib.release();
    canceller.join();
    auto done = calls.snapshot();
    ASSERT_EQ(done.size(), 2u);
    // The queued read of a is withdrawn while b is still held, so it is recorded first.
    EXPECT_EQ(done[0].file, &a);
    EXPECT_EQ(done[1].file, &b);
    EXPECT_EQ(done[1].result, -6);
    // The cancelled read reports nothing transferred, although the fake did deliver its bytes once
    // the gate opened.
    EXPECT_EQ(dvd_get_transferred_size(&b), 0u);
}

TEST_F(Interface, RequestsRunInlineAfterTheClose) {
    vantor_dvd_close_disc();
    // Only 3000 - 2950 = 50 bytes are left, so the read of 100 completes with 50, and it does so
    // on this thread.
    EXPECT_EQ(dvd_read_async(&a, a_out.data(), 100, 2950, &Calls::on_file, 0), 1);
    auto done = calls.snapshot();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, 50); // the file keeps its own handle
    EXPECT_EQ(done[0].thread, std::this_thread::get_id());
    EXPECT_EQ(dvd_get_file_status(&a), DVD_STATE_END);
    DVDCommandObject block{};
    // An absolute read needs the disc's own backing, which went with the close. The request is
    // still accepted with 1, and the failure arrives through the callback.
    EXPECT_EQ(dvd_read_absolute_async(&block, a_out.data(), 16, 0, &Calls::on_block, 0), 1);
    EXPECT_EQ(calls.snapshot()[1].result, -1); // no disc backing
    EXPECT_EQ(dvd_fast_open(a_index, &a), 0);
}

TEST_F(Interface, OpeningAnotherImageCancelsEverythingEvenWhenItFails) {
    hold_b();
    ASSERT_EQ(dvd_read_async(&a, a_out.data(), 100, 0, &Calls::on_file, 0), 1);
    std::atomic<bool> opened{true};
    std::thread opener([&] {
        // The path does not exist, so the open fails, yet the old disc is closed and its requests
        // are cancelled all the same.
        opened = vantor_dvd_open_disc((temp / "missing.iso").string().c_str());
        SDL_CleanupTLS(); // SDL's error text lives in this thread's storage
    });
    // The queued read is reported cancelled by the opener before the held one may finish.
    ASSERT_TRUE(wait_for([&] { return targeted(&b) && !calls.snapshot().empty(); }));
    lib.release();
    opener.join();
    EXPECT_FALSE(opened.load());
    auto done = calls.snapshot();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].file, &a);
    EXPECT_EQ(done[0].result, -6);
    EXPECT_EQ(done[1].file, &b);
    EXPECT_EQ(done[1].result, -6);
    EXPECT_EQ(dvd_disc_ready(), 0);
    EXPECT_EQ(lib.live_handles(), 2); // only the two open files
}

TEST_F(Interface, ClosingTheDiscFromACallbackLetsTheLoopEnd) {
    hold_b();
    // The close runs on the worker, inside b's own completion, so it must not wait for that worker
    // to end. It withdraws a's queued read there, which calls the hook again for a, and the test
    // on &b keeps that call from closing again.
    calls.hook = [&](DVDFileObject* file) {
        if (file == &b) vantor_dvd_close_disc();
    };
    ASSERT_EQ(dvd_read_async(&a, a_out.data(), 100, 0, &Calls::on_file, 0), 1);
    lib.release();
    calls.wait(2);
    auto done = calls.snapshot();
    EXPECT_EQ(done[0].file, &a); // withdrawn by the close inside b's callback, on the worker
    EXPECT_EQ(done[0].result, -6);
    EXPECT_EQ(done[1].file, &b);
    // b's read had finished before its callback closed the disc, so it keeps its result of 100.
    EXPECT_EQ(done[1].result, 100);
    EXPECT_EQ(done[0].thread, done[1].thread);
    EXPECT_EQ(dvd_disc_ready(), 0);
    calls.hook = nullptr;
    EXPECT_EQ(dvd_read(&a, a_out.data(), 10, 0, 0), 10); // inline now
    ASSERT_TRUE(vantor_dvd_open_disc(dummy_image().c_str()));
    EXPECT_EQ(dvd_read_async(&a, a_out.data(), 10, 0, &Calls::on_file, 0), 1);
    calls.wait(3);
    // Opening a disc again starts the worker anew, so this completion comes from another thread.
    EXPECT_NE(calls.snapshot()[2].thread, std::this_thread::get_id());
}

// Low-level and absolute reads run on the caller's thread; closing the disc meanwhile on
// another thread must leave the disc backing alive until they finish.
TEST_F(Interface, ClosingTheDiscWhileAnotherThreadReadsItKeepsTheBackingAlive) {
    static std::atomic<uint32_t> low_result;
    // One way to start a read and one to judge it, where 0 means success. The low read reports
    // that through its callback; the absolute read maps its 16 bytes transferred to 0.
    struct Case {
        const char* name;
        std::function<void(uint8_t*)> read;
        std::function<uint32_t()> result;
    };
    DVDCommandObject block{};
    const Case cases[] = {
        {"low read", [](uint8_t* out) { dvd_low_read(out, 16, 0x20, [](uint32_t v) { low_result = v; }); },
         [] { return low_result.load(); }},
        {"absolute read (inline while the worker is stopped)",
         [&](uint8_t* out) {
             // With the worker stopped, the absolute read runs on the reader thread itself, so the
             // close below meets a read that the worker does not own.
             vantor::dvd::stop_worker(vantor::dvd::module().worker);
             dvd_read_absolute_async(&block, out, 16, 0x20, &Calls::on_block, 0);
         },
         [&] { return calls.snapshot().back().result == 16 ? 0u : 1u; }},
    };
    // The fake's count of blocked reads is cumulative, so the first case waits for 1 and the
    // second for 2.
    int blocked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before closed the disc, so it is opened again to start with the same four
        // handles.
        if (dvd_disc_ready() == 0) {
            ASSERT_TRUE(vantor_dvd_open_disc(dummy_image().c_str()));
        }
        // Starts at four; the close drops it to three, with the disc handle kept by the reader,
        // and the end of the read to two, the open files.
        int live = lib.live_handles();
        low_result = 7;
        lib.gate(FakeNod::kDisc);
        Bytes out(16);
        std::thread reader([&] { c.read(out.data()); });
        lib.wait_blocked(++blocked);
        vantor_dvd_close_disc();
        EXPECT_EQ(dvd_disc_ready(), 0);
        EXPECT_EQ(lib.live_handles(), live - 1); // the partition is gone, the disc still read
        lib.release();
        reader.join();
        EXPECT_EQ(c.result(), 0u);
        // The bytes must match the disc from offset 0x20, so the held read finished on a backing
        // that was still valid.
        EXPECT_TRUE(std::equal(out.begin(), out.end(), lib.disc().disc.begin() + 0x20));
        EXPECT_EQ(lib.live_handles(), live - 2); // the last reader let go of the disc
    }
}

TEST_F(Interface, StreamPreparationIsAnsweredAtOnce) {
    static std::atomic<int> count{0};
    static std::atomic<int32_t> result{0};
    DVDFileCallback record = [](int32_t r, DVDFileObject*) {
        ++count;
        result = r;
    };
    count = 0;
    // A length of 0 means up to the end of the file, so the block gets 3000. The callback has run
    // with -2 before the call returns.
    EXPECT_EQ(DVDPrepareStreamAsync(&a, 0, 0, record), 1);
    EXPECT_EQ(count.load(), 1);
    EXPECT_EQ(result.load(), -2);
    EXPECT_EQ(a.block.command, uint32_t(DVD_COMMAND_INITSTREAM));
    EXPECT_EQ(a.block.length, 3000u);
    EXPECT_EQ(dvd_get_file_status(&a), DVD_STATE_IGNORED);
    // 2000 + 1000 = 3000 ends exactly at the end of the file and is still accepted.
    EXPECT_EQ(DVDPrepareStreamAsync(&a, 1000, 2000, record), 1);
    struct Bad {
        uint32_t length, offset;
    };
    // Starts at the end, starts past it, ends one byte past it (3001), and a pair whose 32-bit sum
    // wraps to 0 and would pass a plain addition check.
    for (Bad bad : {Bad{0, 3000}, Bad{0, 5000}, Bad{1001, 2000}, Bad{0xFFFFFFFF, 1}}) {
        EXPECT_EQ(DVDPrepareStreamAsync(&a, bad.length, bad.offset, record), 0);
    }
    // The two accepted calls account for both callbacks, so the refused ones made none. In the
    // message below, 0xbb8 is the offset 3000 of the first refused pair.
    EXPECT_EQ(count.load(), 2);
    EXPECT_TRUE(log.contains(VANTOR_LOG_ERROR, "DVDPrepareStreamAsync(): The area specified (offset(0xbb8)"));
    EXPECT_EQ(DVDPrepareStreamAsync(nullptr, 0, 0, record), 0);
    DVDFileObject closed = blank_file();
    EXPECT_EQ(DVDPrepareStreamAsync(&closed, 0, 0, record), 0);
    EXPECT_EQ(dvd_prepare_stream(&a, 0, 0), -2);

    static std::atomic<int32_t> block_result{0};
    DVDCommandCallback on_block = [](int32_t r, DVDCommandObject*) { block_result = r; };
    using Query = int32_t (*)(DVDCommandObject*, DVDCommandCallback);
    // Each query must store its own command number in the block. The disc change takes an extra
    // argument, so a lambda gives it the common signature.
    const std::pair<Query, uint32_t> queries[] = {
        {&dvd_get_stream_error_status_async, 9u},
        {&dvd_get_stream_play_address_async, 10u},
        {&dvd_get_stream_start_address_async, 11u},
        {&dvd_get_stream_length_async, 12u},
        {[](DVDCommandObject* b, DVDCommandCallback c) { return dvd_change_disc_async(b, nullptr, c); }, 15u},
    };
    for (auto [query, command] : queries) {
        DVDCommandObject block{};
        // Set back to 0 for each query, so that -2 has to come from this one.
        block_result = 0;
        EXPECT_EQ(query(&block, on_block), 1);
        EXPECT_EQ(block.command, command);
        EXPECT_EQ(block_result.load(), -2);
        EXPECT_EQ(dvd_get_command_status(&block), DVD_STATE_IGNORED);
        EXPECT_EQ(query(nullptr, on_block), 0);
    }
    DVDCommandObject block{};
    // Stale values, so the zeros checked below must have been written by the call.
    block.state = 1;
    block.transferred = 7;
    EXPECT_EQ(dvd_stop_stream_at_end(&block), 0);
    EXPECT_EQ(block.state, 0);
    EXPECT_EQ(block.transferred, 0u);
    EXPECT_EQ(dvd_cancel_stream(&block), 0);
    EXPECT_EQ(block.state, DVD_STATE_CANCELED);
    EXPECT_EQ(dvd_get_stream_error_status(&block), -2);
    EXPECT_EQ(dvd_get_stream_length(&block), 0);
}

// The fixture holds no fake library, because each test has to set up its own table or failure
// flags before it opens the disc.
class Opening : public DiscTest {
protected:
    LayerLog log;
};

TEST_F(Opening, LibraryFailures) {
    {
        FakeNod lib(two_files());
        // The disc handle opens before the partition fails, so a live count of 0 shows that it was
        // freed again.
        lib.disc().fail_partition = true;
        EXPECT_FALSE(vantor_dvd_open_disc(dummy_image().c_str()));
        EXPECT_EQ(lib.live_handles(), 0);
        EXPECT_EQ(dvd_disc_ready(), 0);
    }
    {
        FakeNod lib(two_files());
        lib.disc().fail_open = true;
        EXPECT_FALSE(vantor_dvd_open_disc(dummy_image().c_str()));
        EXPECT_EQ(lib.live_handles(), 0);
    }
    {
        FakeNod lib(two_files());
        // Neither failure stops the open: the disc id reads as zeros and the program image is null
        // with size 0.
        lib.disc().fail_header = true;
        lib.disc().fail_meta = true;
        ASSERT_TRUE(vantor_dvd_open_disc(dummy_image().c_str()));
        const DVDDiscId* id = dvd_get_disc_id();
        EXPECT_TRUE(std::all_of(reinterpret_cast<const uint8_t*>(id), reinterpret_cast<const uint8_t*>(id + 1),
                                [](uint8_t v) { return v == 0; }));
        uint32_t size = 5;
        EXPECT_EQ(dvd_get_program_image(&size), nullptr);
        EXPECT_EQ(size, 0u);
        // The backing cannot be opened: the record's open fields are reset all the same.
        lib.disc().fail_open_file.insert(lib.disc().index_of("a.bin"));
        DVDFileObject file = blank_file();
        // Nonzero leftovers, to tell a reset field from an untouched one. The file length still
        // comes from the table, although the file itself cannot be opened.
        file.block.state = 5;
        file.start = 9;
        EXPECT_EQ(dvd_open("/a.bin", &file), 0);
        EXPECT_EQ(file.file_length, 3000u);
        EXPECT_EQ(file.start, 0u);
        EXPECT_EQ(file.backing, nullptr);
        EXPECT_EQ(file.block.state, 0);
        // An unknown path leaves the record alone.
        file.start = 9;
        EXPECT_EQ(dvd_open("/zzz", &file), 0);
        EXPECT_EQ(file.start, 9u);
    }
    {
        FakeNod lib(two_files());
        ASSERT_TRUE(vantor_dvd_open_disc(dummy_image().c_str()));
        const DVDDiscId* id = dvd_get_disc_id();
        // The six id characters and then 1 to 4, as fake_header fills them. The differing numbers
        // would expose swapped fields.
        const uint8_t expect[10] = {'Q', 'H', 'W', 'E', '0', '1', 1, 2, 3, 4};
        EXPECT_EQ(std::memcmp(id, expect, 10), 0);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(id)[10], 0);
        uint32_t size = 0;
        auto* image = static_cast<const uint8_t*>(dvd_get_program_image(&size));
        EXPECT_EQ(size, lib.disc().dol.size());
        EXPECT_TRUE(image && std::equal(lib.disc().dol.begin(), lib.disc().dol.end(), image));
    }
}

TEST_F(Opening, DuplicateEntryNumbersAreLeftOut) {
    // Numbers x.bin 1, d 2 and y.bin 3, with d ending at 4, so the entries added below collide on
    // 3.
    FakeDisc disc = FakeDisc::from_paths({{"/x.bin", Bytes(4)}, {"/d/y.bin", Bytes(4)}});
    // A folder inside d that sorts after y.bin claims its number again, with a child of its own.
    disc.visits.push_back({3, 1, "zdup", 6});
    disc.visits.push_back({5, 0, "inside", 4});
    FakeNod lib(disc);
    ASSERT_TRUE(vantor_dvd_open_disc(dummy_image().c_str()));
    EXPECT_TRUE(log.contains(VANTOR_LOG_ERROR, "File zdup with entry num 3 already exists in map!"));
    EXPECT_EQ(dvd_path_to_entry("/d/zdup"), -1);
    // The child has the free number 5 but goes with its folder, while y.bin keeps number 3.
    EXPECT_EQ(dvd_path_to_entry("/d/zdup/inside"), -1);
    EXPECT_EQ(dvd_path_to_entry("/x.bin"), 1);
    EXPECT_EQ(dvd_path_to_entry("/d/y.bin"), 3);
}

TEST_F(Opening, ListingsSortByByteOrder) {
    FakeNod lib(FakeDisc::from_paths({{"/b", Bytes(1)}, {"/B", Bytes(2)}, {"/a", Bytes(3)}}));
    ASSERT_TRUE(vantor_dvd_open_disc(dummy_image().c_str()));
    DVDDirObject dir{};
    ASSERT_TRUE(dvd_open_dir("/", &dir));
    std::string names;
    DVDDirEntryObject item{};
    while (dvd_read_dir(&dir, &item)) names += item.name;
    // Byte order puts 'B' (0x42) before 'a' (0x61) and 'b' (0x62), whatever the order in the
    // table.
    EXPECT_EQ(names, "Bab");
    // Entry numbers stay the FST's.
    EXPECT_EQ(dvd_path_to_entry("/a"), 3);
}

TEST_F(Opening, DeeplyNestedTablesBuildWithoutRecursion) {
    constexpr uint32_t kDepth = 100000;
    FakeDisc disc;
    // Each folder holds the next one, and all of them end at kDepth + 2, one past the leaf. A
    // builder that recursed would need a stack frame for each of the 100000 levels.
    for (uint32_t i = 1; i <= kDepth; ++i) disc.visits.push_back({i, 1, "d", kDepth + 2});
    disc.visits.push_back({kDepth + 1, 0, "leaf", 3});
    disc.files[kDepth + 1] = Bytes{1, 2, 3};
    FakeNod lib(disc);
    ASSERT_TRUE(vantor_dvd_open_disc(dummy_image().c_str()));
    // The folders, the leaf and the root make 100000 + 1 + 1 entries.
    EXPECT_EQ(vantor::dvd::fst_entry_count(), int32_t(kDepth + 2));
    std::string path;
    for (uint32_t i = 0; i < 20; ++i) path += "/d";
    // The folder at depth n has entry number n, so twenty steps down give 20.
    EXPECT_EQ(dvd_path_to_entry(path.c_str()), 20);
    vantor_dvd_close_disc();
}

TEST_F(Opening, DriveAndDiscIdentityCalls) {
    EXPECT_EQ(dvd_get_drive_status(), 4);
    EXPECT_EQ(dvd_disc_ready(), 0);
    EXPECT_EQ(dvd_low_get_cover_status(), 1);
    DVDDiscId x{}, y{};
    EXPECT_EQ(dvd_generate_disc_id(nullptr, "QHWE", "01", 0, 0), nullptr);
    ASSERT_EQ(dvd_generate_disc_id(&x, "QHWE", "01", 0, 1), &x);
    EXPECT_EQ(std::string(x.game_name, 4), "QHWE");
    struct Case {
        const char* game;
        const char* maker;
        uint8_t disc, version;
        int32_t match;
    };
    // Compared with QHWE, 01, disc 0, version 1. A null game matches but a null maker does not,
    // and 0xFF in both disc and version matches any pair here, such as the 0 and 1 of x.
    for (Case c : {Case{"QHWE", "01", 0, 1, 1}, Case{"QHWP", "01", 0, 1, 0}, Case{nullptr, "01", 0, 1, 1},
                   Case{"QHWE", "02", 0, 1, 0}, Case{"QHWE", nullptr, 0, 1, 0}, Case{"QHWE", "01", 1, 1, 0},
                   Case{"QHWE", "01", 0xFF, 0xFF, 1}, Case{"QHWE", "01", 0, 2, 0}}) {
        dvd_generate_disc_id(&y, c.game, c.maker, c.disc, c.version);
        EXPECT_EQ(dvd_compare_disc_id(&x, &y), c.match)
            << (c.game ? c.game : "-") << (c.maker ? c.maker : "-") << int(c.disc) << int(c.version);
    }
    EXPECT_EQ(dvd_compare_disc_id(&x, nullptr), 0);

    static std::atomic<int32_t> got{-9};
    DVDCommandCallback record = [](int32_t r, DVDCommandObject*) { got = r; };
    DVDCommandObject block{};
    block.state = 3;
    uint8_t info[32];
    // The pattern shows that the inquiry really writes zeros over all 32 bytes.
    std::memset(info, 0xAA, sizeof info);
    EXPECT_EQ(dvd_inquiry_async(&block, info, record), 1);
    EXPECT_EQ(got.load(), 0);
    EXPECT_EQ(block.state, 0);
    EXPECT_TRUE(std::all_of(info, info + 32, [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(dvd_inquiry(&block, info), 0);
    DVDDiscId out;
    std::memset(&out, 0xAA, sizeof out);
    EXPECT_EQ(dvd_read_disc_id(&block, &out, record), 1);
    EXPECT_EQ(out.game_name[0], 0);
    EXPECT_EQ(dvd_stop_motor_async(&block, record), 1);
    EXPECT_EQ(dvd_stop_motor(&block), 0);
    EXPECT_EQ(dvd_change_disc(&block, &out), -2);
    EXPECT_EQ(dvd_reset_required(), 0);
    EXPECT_EQ(dvd_set_auto_invalidation(5), 0);
    // The setter returns the value it replaces, here the 5 stored by the line before.
    EXPECT_EQ(dvd_set_auto_invalidation(6), 5);
    EXPECT_EQ(dvd_set_auto_fatal_messaging(1), 0);

    static std::atomic<int> low_calls{0};
    static std::atomic<uint32_t> low_value{7};
    DVDLowCallback low = [](uint32_t v) {
        ++low_calls;
        low_value = v;
    };
    // Returns the callback that was set before, so the first call gives null and the second gives
    // back low. Clearing also returns it, and the reset after that leaves the count at 1.
    EXPECT_EQ(dvd_low_set_reset_cover_callback(low), nullptr);
    dvd_low_reset();
    EXPECT_EQ(low_calls.load(), 1);
    EXPECT_EQ(dvd_low_set_reset_cover_callback(low), low);
    EXPECT_EQ(dvd_low_clear_callback(), low);
    dvd_low_reset();
    EXPECT_EQ(low_calls.load(), 1);
    // The plus sign turns each lambda into a plain function pointer, which gives the list one
    // common type to loop over.
    for (auto call : {+[](DVDLowCallback c) { return dvd_low_stop_motor(c); },
                      +[](DVDLowCallback c) { return dvd_low_wait_cover_close(c); },
                      +[](DVDLowCallback c) { return dvd_low_request_error(c); },
                      +[](DVDLowCallback c) { return dvd_low_request_audio_status(0, c); },
                      +[](DVDLowCallback c) { return dvd_low_audio_stream(0, 0, 0, c); },
                      +[](DVDLowCallback c) { return dvd_low_audio_buffer_config(1, 0, c); },
                      +[](DVDLowCallback c) { return dvd_low_read_disc_id(nullptr, c); },
                      +[](DVDLowCallback c) { return dvd_low_inquiry(nullptr, c); }}) {
        // Put back to 7 before each call, so the 0 must come from that call's own callback,
        // already run when it returns.
        low_value = 7;
        EXPECT_EQ(call(low), 1);
        EXPECT_EQ(low_value.load(), 0u);
    }
    EXPECT_EQ(dvd_low_break(), 1);
    dvd_init();
    dvd_reset();
}

} // namespace
} // namespace orv::test::dvd
