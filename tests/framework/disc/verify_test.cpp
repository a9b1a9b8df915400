/*
 * Tests disc image verification against synthetic images built in memory, through the real readers
 * and through altered ones. A test takes the digest of a genuine image through Expected, runs
 * verify or identify on that image or on a changed one, and checks status, message, identity and
 * progress counters. Faults come in at two levels: MemoryStream shapes what the SDL stream
 * answers, while SlowedReads and FakeReader replace entries of the plain reader's function table.
 * Those entries capture nothing, so their settings are static and have to be set before each run.
 */
#include "framework/disc/verify.h"

#include "fixtures/disc_builder.h"
#include "support/test_paths.h"

#include <SDL3/SDL_iostream.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace nimbrel::disc;
using orv::fixtures::Bytes;

// A memory stream whose reported size may exceed its data, with a hook on every read.
struct MemoryStream {
    Bytes data;
    // Negative means the true data size is reported. A larger value makes the stream promise bytes
    // that its reads can't deliver.
    int64_t reported_size = -1;
    int64_t position = 0;
    size_t max_read = SIZE_MAX; // longest read answered at once
    // Runs before the read is served, on whichever thread reads, with the position that read
    // starts from. It may block, which is how a test holds a verification at a chosen point.
    std::function<void(int64_t position)> on_read;

    // The stream keeps only the pointer, so the MemoryStream has to stay alive and in place until
    // the stream is closed.
    static SDL_IOStream* open(MemoryStream* m) {
        SDL_IOStreamInterface iface;
        // Zeroes the table and sets the version that SDL_OpenIO checks. The entries not filled in
        // below, such as write, stay null.
        SDL_INIT_INTERFACE(&iface);
        iface.size = [](void* u) -> Sint64 {
            auto* m = static_cast<MemoryStream*>(u);
            return m->reported_size >= 0 ? m->reported_size : Sint64(m->data.size());
        };
        // Positions aren't checked against the data, and the end is that of the real data, not of
        // reported_size. A seek past the end succeeds and the next read then returns nothing.
        iface.seek = [](void* u, Sint64 offset, SDL_IOWhence whence) -> Sint64 {
            auto* m = static_cast<MemoryStream*>(u);
            if (whence == SDL_IO_SEEK_SET)
                m->position = offset;
            else if (whence == SDL_IO_SEEK_CUR)
                m->position += offset;
            else
                m->position = Sint64(m->data.size()) + offset;
            return m->position;
        };
        iface.read = [](void* u, void* ptr, size_t size, SDL_IOStatus* status) -> size_t {
            auto* m = static_cast<MemoryStream*>(u);
            if (m->on_read) m->on_read(m->position);
            int64_t left = int64_t(m->data.size()) - m->position;
            // With 5000 bytes left, a request for 8192 and max_read at 1000, n is 1000. Past the
            // end left is negative, so it is tested before the cast to size_t, which would turn it
            // into a huge length.
            size_t n = left > 0 ? std::min({size, size_t(left), m->max_read}) : 0;
            if (n) std::memcpy(ptr, m->data.data() + m->position, n);
            m->position += int64_t(n);
            // End of file is flagged only when the data ran out. A request for 1000 with 300 left
            // sets it, but one cut down by max_read doesn't, so the caller can tell a short read
            // from the end.
            if (n < size && left <= int64_t(n)) *status = SDL_IO_STATUS_EOF;
            return n;
        };
        iface.close = [](void*) { return true; };
        return SDL_OpenIO(&iface, m);
    }
};

// Replaces the size and file list of the given spec, so callers vary only the remaining fields,
// such as game id, version, disc number and magic.
Bytes make_image(orv::fixtures::DiscSpec spec = {}) {
    spec.image_size = 3 * kVerifyChunk + 12345; // several chunks and a partial one
    spec.files = {{"/data/a.bin", orv::fixtures::pattern_bytes(7, 500000), std::nullopt}};
    return orv::fixtures::build_disc_image(spec);
}

struct Expected {
    AcceptedImage accepted[1];
    // Ids that are known but not accepted. A disc with one of them is a wrong version, where an id
    // found in neither list is a wrong game.
    std::string_view others[2] = {"QHWP01", "QHWJ01"};
    ExpectedImages images() const { return {accepted, others}; }
    explicit Expected(const Bytes& genuine) {
        // The digest covers the whole image, header included, and is taken at construction.
        // Changes a test makes to its image afterwards therefore show up as differences.
        accepted[0] = {"QHWE01", 0, 0, digest_of(genuine.data(), genuine.size())};
    }
};

struct ImageFile {
    // Declared before path, because members are initialised in this order and path is formed from
    // the directory.
    orv::test::TempDir dir{"disc"};
    std::string path;
    explicit ImageFile(const Bytes& bytes) : path((dir / "disc.iso").string()) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
};

TEST(DiscVerify, MatchingImageVerifies) {
    Bytes image = make_image();
    Expected expected(image);
    ImageFile file(image);
    VerifyProgress progress;
    VerifyResult r = verify_image(file.path, expected.images(), &progress);
    EXPECT_EQ(r.status, VerifyStatus::ok) << r.message;
    EXPECT_TRUE(r.message.empty());
    // An empty optional doesn't equal 0u, so this also shows that an entry was matched at all.
    EXPECT_EQ(r.matched_entry, 0u);
    EXPECT_EQ(r.disc.game_id, "QHWE01");
    EXPECT_EQ(r.disc.title, "Synthetic Disc Fixture");
    EXPECT_EQ(r.disc.platform, Platform::tessary);
    EXPECT_EQ(r.disc.size, image.size());
    EXPECT_EQ(progress.bytes_done, image.size());
    EXPECT_EQ(progress.bytes_total, image.size());

    // The same through a caller's stream, without a progress record, and by header only.
    EXPECT_EQ(verify_stream(SDL_IOFromConstMem(image.data(), image.size()), expected.images(), nullptr).status,
              VerifyStatus::ok);
    VerifyResult id = identify_image(file.path, expected.images());
    EXPECT_EQ(id.status, VerifyStatus::ok);
    EXPECT_EQ(id.matched_entry, 0u);
}

// Through the plain reader, whose reads are not serialised, with reads slowed on the calling
// thread, on any other thread, or every third one: every read runs on the calling thread, reads
// never overlap and the digest comes out of the bytes in order.
struct SlowedReads {
    // Selects which reads are delayed. Slowing one side at a time would bring out an overlap or a
    // wrong order that even timing could hide.
    enum Side { calling_thread, other_threads, every_third };
    static inline Side slowed = calling_thread;
    static inline std::thread::id caller;
    // Atomic because the test must still count correctly if reads do arrive from several threads.
    // Only the every_third mode advances reads.
    static inline std::atomic<int> inside{0}, reads{0}, off_thread{0};
    static inline std::atomic<bool> overlapped{false};
    static NodApi api() {
        NodApi a = plain_image_api();
        a.read = [](NodHandle* h, void* b, uint64_t n) -> int64_t {
            // fetch_add returns the count before this read entered, so anything but zero means
            // another read is still inside.
            if (inside.fetch_add(1) != 0) overlapped = true;
            const bool here = std::this_thread::get_id() == caller;
            if (!here) ++off_thread;
            // In every_third mode reads 0, 3, 6 and so on sleep. Otherwise the comparison picks
            // the side: with calling_thread it is true when here is true, with other_threads when
            // here is false. The sleep comes while inside is raised, which widens the window in
            // which an overlap would be noticed.
            if (slowed == every_third ? reads++ % 3 == 0 : here == (slowed == calling_thread))
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            // The real read supplies the bytes and the return value, so the delay changes nothing
            // but the timing.
            const int64_t got = plain_image_api().read(h, b, n);
            inside.fetch_sub(1);
            return got;
        };
        return a;
    }
};

TEST(DiscVerify, ReadsNeverOverlapAndHashInOrderOnTheCallingThread) {
    Bytes image = make_image();
    Expected expected(image);
    // Has to be set before the first read, since each read compares its own thread with it.
    SlowedReads::caller = std::this_thread::get_id();
    for (auto slowed : {SlowedReads::calling_thread, SlowedReads::other_threads, SlowedReads::every_third}) {
        SCOPED_TRACE(int(slowed));
        SlowedReads::slowed = slowed;
        // These flags carry over between runs and are cleared here. The inside count needs no
        // reset, as each read lowers it again before returning.
        SlowedReads::overlapped = false;
        SlowedReads::off_thread = 0;
        VerifyProgress progress;
        VerifyResult r = verify_stream_with(SlowedReads::api(), SDL_IOFromConstMem(image.data(), image.size()),
                                            expected.images(), &progress);
        EXPECT_EQ(r.status, VerifyStatus::ok) << r.message;
        EXPECT_EQ(progress.bytes_done, image.size());
        EXPECT_FALSE(SlowedReads::overlapped);
        // With no read off the calling thread, the other_threads run adds no delay. That mode
        // matters only if reads move to another thread.
        EXPECT_EQ(SlowedReads::off_thread, 0);
    }
}

// Streams that answer part of a read at a time, from a position left where the last read ended:
// the rest is read from there, through either reader, and the digest is that of the whole image.
TEST(DiscVerify, ShortReadsContinueWhereTheyStopped) {
    Bytes image = make_image();
    Expected expected(image);
    // The last cap splits a request for one whole chunk unevenly: kVerifyChunk / 2 + 1 bytes
    // first, then the remaining kVerifyChunk / 2 - 1.
    for (size_t max_read : {size_t(1000), size_t(4096), size_t(kVerifyChunk / 2 + 1)}) {
        for (bool plain : {true, false}) {
            SCOPED_TRACE(testing::Message() << max_read << (plain ? " plain" : " disc-image"));
            // A fresh stream for each run, because position stays where the previous verification
            // left it.
            MemoryStream m{image};
            m.max_read = max_read;
            VerifyProgress progress;
            VerifyResult r = verify_stream_with(plain ? plain_image_api() : nod_api(), MemoryStream::open(&m),
                                                expected.images(), &progress);
            EXPECT_EQ(r.status, VerifyStatus::ok) << r.message;
            EXPECT_EQ(progress.bytes_done, image.size());
        }
    }
}

TEST(DiscVerify, OneFlippedByteIsAMismatchWithTheIdentityKept) {
    Bytes image = make_image();
    Expected expected(image);
    // The flipped byte lies at two and a half chunks plus 12345 bytes, well behind the header. The
    // identity still matches and only the digest differs. Expected has to be built before this
    // line, or it would accept the changed image.
    image[image.size() - kVerifyChunk / 2] ^= 0x01;
    VerifyProgress progress;
    VerifyResult r = verify_stream(SDL_IOFromConstMem(image.data(), image.size()), expected.images(), &progress);
    EXPECT_EQ(r.status, VerifyStatus::hash_mismatch);
    EXPECT_EQ(r.disc.game_id, "QHWE01");
    EXPECT_EQ(r.matched_entry, 0u);
    // A mismatch is known only once the whole image has been hashed, so progress still reaches the
    // total.
    EXPECT_EQ(progress.bytes_done, progress.bytes_total);
}

TEST(DiscVerify, HeaderDecidesGameAndVersionWithoutHashing) {
    Bytes genuine = make_image();
    Expected expected(genuine);
    struct Case {
        const char* name;
        std::string game_id;
        uint8_t version;
        uint8_t disc_number;
        VerifyStatus status;
    };
    // ABCE01 is in neither list, so the game is wrong. QHWP01 is among the others, and the last
    // two cases have the accepted id with a different version or disc number, so all three are
    // wrong versions.
    const Case cases[] = {
        {"wrong id", "ABCE01", 0, 0, VerifyStatus::wrong_game},
        {"other release", "QHWP01", 0, 0, VerifyStatus::wrong_version},
        {"other version", "QHWE01", 1, 0, VerifyStatus::wrong_version},
        {"other disc", "QHWE01", 0, 1, VerifyStatus::wrong_version},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        orv::fixtures::DiscSpec spec;
        spec.game_id = c.game_id;
        spec.version = c.version;
        spec.disc_number = c.disc_number;
        Bytes image = make_image(spec);
        VerifyProgress progress;
        VerifyResult r = verify_stream(SDL_IOFromConstMem(image.data(), image.size()), expected.images(), &progress);
        EXPECT_EQ(r.status, c.status);
        // Checks for an empty optional. Index 0 is a valid match and would fail here.
        EXPECT_FALSE(r.matched_entry);
        EXPECT_EQ(r.disc.game_id, c.game_id);
        EXPECT_EQ(r.disc.version, c.version);
        // Still zero because the header alone settled the result and hashing never began.
        EXPECT_EQ(progress.bytes_done, 0u);
        EXPECT_EQ(identify_stream(SDL_IOFromConstMem(image.data(), image.size()), expected.images()).status, c.status);
    }
}

TEST(DiscVerify, PlatformMagic) {
    Expected expected(make_image());
    orv::fixtures::DiscSpec no_magic;
    no_magic.magic = false;
    Bytes image = make_image(no_magic);
    // The disc-image reader refuses a plain image without the magic word at open; the check
    // of the header itself answers the same over the plain reader that passes any header through.
    VerifyResult none = identify_stream(SDL_IOFromConstMem(image.data(), image.size()), expected.images());
    EXPECT_EQ(none.status, VerifyStatus::invalid_image);
    EXPECT_NE(none.message.find("Not a disc image"), std::string::npos) << none.message;
    none = identify_stream_with(plain_image_api(), SDL_IOFromConstMem(image.data(), image.size()), expected.images());
    EXPECT_EQ(none.status, VerifyStatus::invalid_image);
    EXPECT_EQ(none.message, "Disc header contains no recognized platform magic");

    // Writes a big-endian word into bytes 24 to 27, which the header check takes for the later
    // platform. The word at offset 28 is still absent.
    orv::fixtures::put_be32(image, 24, 0x5D1C9EA3);
    VerifyResult later =
        identify_stream_with(plain_image_api(), SDL_IOFromConstMem(image.data(), image.size()), expected.images());
    EXPECT_EQ(later.disc.platform, Platform::later_console);
    // The disc-image reader refuses the later family's discs outright, with its own message.
    VerifyResult refused = identify_stream(SDL_IOFromConstMem(image.data(), image.size()), expected.images());
    EXPECT_EQ(refused.status, VerifyStatus::invalid_image);
    EXPECT_FALSE(refused.message.empty());
    // The word at 24 stays in place, so the header now has both. The check below shows that the
    // one at 28 takes precedence.
    orv::fixtures::put_be32(image, 28, 0xC2339F3D);
    VerifyResult both =
        identify_stream_with(plain_image_api(), SDL_IOFromConstMem(image.data(), image.size()), expected.images());
    EXPECT_EQ(both.disc.platform, Platform::tessary);

    Bytes tiny(100, 0);
    EXPECT_EQ(identify_stream(SDL_IOFromConstMem(tiny.data(), tiny.size()), expected.images()).status,
              VerifyStatus::invalid_image);
}

TEST(DiscVerify, TruncatedStreamAndOpenFailures) {
    Bytes image = make_image();
    Expected expected(image);
    MemoryStream m{image};
    // The stream claims 4096 bytes more than it has. The header reads normally, so the identity is
    // known, and hashing then runs out of data before the claimed size.
    m.reported_size = int64_t(image.size()) + 4096;
    VerifyResult r = verify_stream_with(plain_image_api(), MemoryStream::open(&m), expected.images(), nullptr);
    EXPECT_EQ(r.status, VerifyStatus::io_error);
    EXPECT_EQ(r.message, "Disc image ended before its reported logical size");
    EXPECT_EQ(r.disc.game_id, "QHWE01");
    // Through the disc-image reader the short stream is its read error.
    MemoryStream m2{image};
    m2.reported_size = int64_t(image.size()) + 4096;
    VerifyResult real = verify_stream(MemoryStream::open(&m2), expected.images(), nullptr);
    EXPECT_EQ(real.status, VerifyStatus::io_error);
    // Only the presence of a message is checked, since its wording comes from the reader and not
    // from the verifier.
    EXPECT_FALSE(real.message.empty());

    orv::test::TempDir dir("disc");
    VerifyResult missing = verify_image((dir / "missing.iso").string(), expected.images(), nullptr);
    EXPECT_EQ(missing.status, VerifyStatus::io_error);
    EXPECT_FALSE(missing.message.empty());
    EXPECT_EQ(identify_image("bookmark://x", expected.images()).status, VerifyStatus::io_error);
    VerifyResult null_stream = verify_stream(nullptr, expected.images(), nullptr);
    EXPECT_EQ(null_stream.status, VerifyStatus::io_error);
    EXPECT_EQ(null_stream.message, "Disc stream is null");
    // A result nobody filled in counts as an error, so a code path that forgets to set the status
    // can't pass for a verified disc.
    EXPECT_EQ(VerifyResult{}.status, VerifyStatus::internal_error);
}

TEST(DiscVerify, CancelBeforeAndDuring) {
    Bytes image = make_image();
    Expected expected(image);

    VerifyProgress before;
    before.cancel_requested = true;
    before.bytes_done = 99;
    // The path doesn't exist, yet the status is canceled and not io_error, so the request is
    // looked at before the file is opened. The stale 99 shows that progress is reset on this early
    // exit too.
    VerifyResult early = verify_image("/nonexistent/disc.iso", expected.images(), &before);
    EXPECT_EQ(early.status, VerifyStatus::canceled);
    EXPECT_TRUE(early.disc.game_id.empty());
    EXPECT_EQ(before.bytes_done, 0u);

    // The request arrives while the second chunk is being read: at most one more chunk.
    VerifyProgress during;
    uint64_t done_at_cancel = 0;
    MemoryStream m{image};
    m.on_read = [&](int64_t position) {
        // The second condition records bytes_done once, at the moment of the request. Without it
        // later reads would move the mark and weaken the bound checked below.
        if (position >= int64_t(kVerifyChunk) && !during.cancel_requested) {
            done_at_cancel = during.bytes_done;
            during.cancel_requested = true;
        }
    };
    VerifyResult r = verify_stream(MemoryStream::open(&m), expected.images(), &during);
    EXPECT_EQ(r.status, VerifyStatus::canceled);
    EXPECT_EQ(r.disc.game_id, "QHWE01");
    // The chunk being read may still be counted. If one chunk was done at the request, the count
    // may end at two, a difference of exactly kVerifyChunk.
    EXPECT_LE(during.bytes_done - done_at_cancel, kVerifyChunk);
    EXPECT_LT(during.bytes_done.load(), image.size());
}

// As the product runs it: the verification on a worker thread, progress read and the cancel
// request made on another. The worker is held at the second chunk until the request is made.
TEST(DiscVerify, CancelFromAnotherThread) {
    Bytes image = make_image();
    Expected expected(image);
    VerifyProgress progress;
    std::atomic<bool> requested{false};
    MemoryStream m{image};
    m.on_read = [&](int64_t position) {
        // Reads that start in the first chunk must pass freely. The main thread waits for
        // bytes_done to reach one chunk, so holding the worker any earlier would leave both
        // waiting forever.
        if (position < int64_t(kVerifyChunk)) return;
        while (!requested.load()) std::this_thread::yield();
    };
    // Written by the worker without a lock. The test reads it only after join, which makes that
    // write visible.
    VerifyResult r;
    std::thread worker([&] { r = verify_stream(MemoryStream::open(&m), expected.images(), &progress); });
    while (progress.bytes_done.load() < kVerifyChunk) std::this_thread::yield();
    EXPECT_EQ(progress.bytes_total.load(), image.size());
    const uint64_t done_at_cancel = progress.bytes_done.load();
    // Set before requested releases the worker. The other way round, the worker could run on to
    // the end before it saw the request.
    progress.cancel_requested = true;
    requested = true;
    worker.join();
    EXPECT_EQ(r.status, VerifyStatus::canceled);
    EXPECT_LE(progress.bytes_done.load() - done_at_cancel, kVerifyChunk);
    EXPECT_LT(progress.bytes_done.load(), image.size());
}

// A reader table that hands out scripted answers.
struct FakeReader {
    // Zero in any of the scripted values means the plain reader answers. A read that returns zero
    // bytes therefore can't be scripted here.
    static inline int open_code = 0;
    static inline int header_code = 0;
    static inline int64_t read_answer = 0;
    // Returned as a bare pointer by error_message, so it must point to text that outlives the run.
    // The cases use string literals.
    static inline const char* message = "";
    static inline int frees = 0;
    static NodApi api() {
        NodApi a = plain_image_api();
        a.disc_open_stream = [](const NodStream* s, const void* o, NodHandle** out) {
            if (open_code != 0) {
                // A failed open yields no handle that could be freed later, so the scripted
                // failure closes the stream itself.
                s->close(s->user_data);
                return open_code;
            }
            return plain_image_api().disc_open_stream(s, o, out);
        };
        a.disc_header = [](NodHandle* h, uint8_t* b) {
            return header_code ? header_code : plain_image_api().disc_header(h, b);
        };
        a.read = [](NodHandle* h, void* b, uint64_t n) {
            return read_answer ? read_answer : plain_image_api().read(h, b, n);
        };
        a.free = [](NodHandle* h) {
            // Counts the call and still frees the handle, so the test can check the number without
            // leaking.
            ++frees;
            plain_image_api().free(h);
        };
        a.error_message = [] { return message; };
        return a;
    }
};

TEST(DiscVerify, ReaderFailuresMapToStatuses) {
    Bytes image = make_image();
    Expected expected(image);
    // Each run gets a new stream over the same image, while the scripted values are read from the
    // statics at the time of the calls.
    auto run = [&] {
        return verify_stream_with(FakeReader::api(), SDL_IOFromConstMem(image.data(), image.size()), expected.images(),
                                  nullptr);
    };
    struct Case {
        int open, header;
        int64_t read;
        const char* message;
        VerifyStatus status;
        const char* text;
    };
    // Codes 1, 2 and 4 each have their own status, and a code such as 9 falls back to
    // internal_error. A non-empty reader message is passed on as it is, and an empty one is
    // replaced by a fixed text for the step that failed. The last case claims one byte more than a
    // chunk, which has to be rejected before that count is used to hash the buffer.
    const Case cases[] = {
        {1, 0, 0, "", VerifyStatus::io_error, "Failed to open disc image"},
        {2, 0, 0, "unknown container", VerifyStatus::invalid_image, "unknown container"},
        {4, 0, 0, "Damaged RVZ image: group 3 lies outside the image", VerifyStatus::damaged,
         "Damaged RVZ image: group 3 lies outside the image"},
        {9, 0, 0, "", VerifyStatus::internal_error, "Failed to open disc image"},
        {0, 2, 0, "", VerifyStatus::invalid_image, "Failed to read disc header"},
        {0, 0, -1, "", VerifyStatus::io_error, "Failed while reading disc image"},
        {0, 0, -1, "block 7 unreadable", VerifyStatus::io_error, "block 7 unreadable"},
        {0, 0, int64_t(kVerifyChunk) + 1, "", VerifyStatus::internal_error, "Disc backend returned an oversized read"},
    };
    for (const auto& c : cases) {
        FakeReader::open_code = c.open;
        FakeReader::header_code = c.header;
        FakeReader::read_answer = c.read;
        FakeReader::message = c.message;
        FakeReader::frees = 0;
        VerifyResult r = run();
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_EQ(r.message, c.text);
        EXPECT_EQ(FakeReader::frees, c.open == 0 ? 1 : 0); // every opened disc is freed
    }
    // The values are static and outlive the test, so they go back to passing everything through.
    FakeReader::open_code = FakeReader::header_code = 0;
    FakeReader::read_answer = 0;
    FakeReader::message = "";
}

} // namespace
