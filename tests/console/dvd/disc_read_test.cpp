// Reading the toolkit's synthetic discs (plain and compressed) through the disc interface:
// byte-equal synchronous, asynchronous, absolute and low-level reads, the file table's
// lookups, the program image and the disc identity.
#include "dvd_support.h"

#include "completion_log.h"

#include "console/config/layer_config.h"
#include "console/dvd/io_stream.h"

#include <SDL3/SDL_iostream.h>

#include <condition_variable>
#include <fstream>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace orv::test::dvd {
namespace {

// Runs the disc interface over one synthetic disc stored in five containers and compares what it
// returns with the builder's own file data, layout and plain image. The fixture opens the image
// and points a static at its completion log, because the read callbacks carry no user argument.
// Asynchronous tests queue reads, wait until the log holds enough records, and only then look at
// buffers. Further tests cover opens that must be refused, the reasons they leave, and the stream
// helpers underneath.
struct Completed {
    DVDFileObject* file;
    int32_t result;
    std::thread::id thread;
};

// Collects completions of asynchronous reads.
struct Completions : CompletionLog<Completed> {
    // The callbacks use this without a check, so it must be set before a read is queued, and those
    // reads must finish while the fixture that owns the log is alive.
    static Completions* current;
    static void on_file(int32_t result, DVDFileObject* file) {
        current->add({file, result, std::this_thread::get_id()});
    }
    static void on_block(int32_t result, DVDCommandObject* block) {
        // The block's address is stored in the file field so both kinds of read share one record
        // type. It serves as an identity only and must not be dereferenced as a file.
        current->add({reinterpret_cast<DVDFileObject*>(block), result, std::this_thread::get_id()});
    }
};
Completions* Completions::current = nullptr;

class DiscRead : public DiscTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        // A fatal failure here keeps the test body from running, so the tests can take an open
        // disc for granted.
        ASSERT_TRUE(vantor_dvd_open_disc(write_image(temp.path(), GetParam()).c_str()));
        Completions::current = &completions;
    }
    const FixtureDisc& disc = edge_disc();
    Completions completions;
};

TEST_P(DiscRead, EveryFileReadsByteEqualSynchronously) {
    for (const auto& f : disc.spec.files) {
        SCOPED_TRACE(f.path);
        DVDFileObject file = blank_file();
        // Paths match case-insensitively, so "/data/b.bin" names "B.bin": open by number.
        ASSERT_EQ(dvd_fast_open(int32_t(disc.fst_index(f.path)), &file), 1);
        EXPECT_EQ(file.file_length, f.data.size());
        EXPECT_EQ(file.start, 0u);
        EXPECT_EQ(dvd_get_file_status(&file), DVD_STATE_END);
        // The whole-file loader reads the length rounded up to 32 bytes.
        uint32_t rounded = (uint32_t(f.data.size()) + 31) & ~31u;
        // The fill pattern shows any write past the file's data. A 33-byte file gives a rounded
        // length of 64 and a buffer of 96: the read must return 33 and leave bytes 33 to 95 at
        // 0xA5. An empty file still gets 32 guard bytes.
        Bytes buffer(rounded + 32, 0xA5);
        EXPECT_EQ(dvd_read(&file, buffer.data(), rounded, 0, 2), int32_t(f.data.size()));
        EXPECT_TRUE(std::equal(f.data.begin(), f.data.end(), buffer.begin()));
        EXPECT_TRUE(std::all_of(buffer.begin() + f.data.size(), buffer.end(), [](uint8_t b) { return b == 0xA5; }));
        EXPECT_EQ(dvd_get_transferred_size(&file), f.data.size());
        EXPECT_EQ(dvd_close(&file), 1);
        EXPECT_EQ(file.backing, nullptr);
    }
}

TEST_P(DiscRead, QueuedReadsCompleteInOrderOnTheWorker) {
    const auto& files = disc.spec.files;
    // Sized once and never grown, because the queued reads and the checks below rely on the
    // address of each record.
    std::vector<DVDFileObject> records(files.size(), blank_file());
    std::vector<Bytes> buffers;
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_EQ(dvd_fast_open(int32_t(disc.fst_index(files[i].path)), &records[i]), 1);
        // The extra byte gives an empty file real storage too; data() of an empty vector may be
        // null.
        buffers.emplace_back(files[i].data.size() + 1);
    }
    for (size_t i = 0; i < files.size(); ++i)
        ASSERT_EQ(
            dvd_read_async(&records[i], buffers[i].data(), uint32_t(files[i].data.size()), 0, &Completions::on_file, 0),
            1);
    completions.wait(files.size());
    auto done = completions.snapshot();
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].path);
        // Record i must belong to request i, which holds only if the reads complete in the order
        // they were queued.
        EXPECT_EQ(done[i].file, &records[i]);
        EXPECT_EQ(done[i].result, int32_t(files[i].data.size()));
        EXPECT_NE(done[i].thread, std::this_thread::get_id());
        EXPECT_TRUE(std::equal(files[i].data.begin(), files[i].data.end(), buffers[i].begin()));
        EXPECT_EQ(dvd_get_file_status(&records[i]), DVD_STATE_END);
    }
    for (auto& r : records) dvd_close(&r);
}

TEST_P(DiscRead, PartialAndOutOfRangeReads) {
    const auto& f = disc.file("/data/b.bin");
    DVDFileObject file = blank_file();
    ASSERT_EQ(dvd_fast_open(int32_t(disc.fst_index("/data/b.bin")), &file), 1);
    Bytes buffer(200, 0);
    uint32_t size = uint32_t(f.data.size());
    struct Case {
        uint32_t length, offset;
        int32_t result;
    };
    // A read that runs over the end is cut to the 40 bytes left, and one that starts at or past
    // the end returns 0 without counting as a failure. A length or offset of 0x80000000 doesn't
    // fit a signed 32-bit value and gives -1; it must be turned down before any copying, as the
    // buffer holds only 200 bytes.
    for (Case c : {Case{100, size - 40, 40}, Case{100, size, 0}, Case{100, size + 5000, 0}, Case{0, 0, 0},
                   Case{16, 0x80000000u, -1}, Case{0x80000000u, 0, -1}}) {
        SCOPED_TRACE(testing::Message() << c.length << "@" << c.offset);
        EXPECT_EQ(dvd_read(&file, buffer.data(), c.length, c.offset, 0), c.result);
        EXPECT_EQ(dvd_get_file_status(&file), c.result < 0 ? DVD_STATE_FAILED : DVD_STATE_END);
    }
    // Follows two failed reads on the same file object, so it also shows that a failure doesn't
    // stick.
    EXPECT_EQ(dvd_read(&file, buffer.data(), 100, size - 40, 0), 40);
    EXPECT_TRUE(std::equal(f.data.end() - 40, f.data.end(), buffer.begin()));
    EXPECT_EQ(dvd_read(&file, nullptr, 10, 0, 0), -1);
    EXPECT_EQ(dvd_seek(&file, 10, 0), 0);
    dvd_close(&file);
    EXPECT_EQ(dvd_read(&file, buffer.data(), 10, 0, 0), -1); // closed
    EXPECT_EQ(dvd_seek(&file, 0, 0), -1);
}

TEST_P(DiscRead, LookupsFollowTheFileTable) {
    auto entry = [](const char* p) { return dvd_path_to_entry(p); };
    int32_t x = int32_t(disc.fst_index("/data/deep/x.bin"));
    EXPECT_EQ(entry("/data/deep/x.bin"), x);
    EXPECT_EQ(entry("/DATA//Deep/X.BIN"), x);
    EXPECT_EQ(entry("/data/deep/x.bin/"), x);
    EXPECT_EQ(entry("/data/./deep/../deep/x.bin"), x);
    // "B.bin" sorts before "b.bin", so either spelling finds it first.
    EXPECT_EQ(entry("/data/B.bin"), int32_t(disc.fst_index("/data/B.bin")));
    EXPECT_EQ(entry("/data/b.bin"), int32_t(disc.fst_index("/data/B.bin")));
    EXPECT_EQ(entry("/static.STR"), int32_t(disc.fst_index("/static.str")));
    // The root is entry 0. Repeated slashes and a dot add nothing, and going up from the root
    // stays there.
    EXPECT_EQ(entry("/"), 0);
    EXPECT_EQ(entry("///"), 0);
    EXPECT_EQ(entry("/."), 0);
    EXPECT_EQ(entry("/../.."), 0);
    // An empty path or a dot means the current directory, which is still the root here. After the
    // change to /DATA below, the same empty path gives the entry of /data.
    EXPECT_EQ(entry(""), 0);
    EXPECT_EQ(entry("."), 0);
    // These cover a missing name, a path that goes on through a file, a missing name in a deeper
    // folder, a child of an empty folder, and null.
    for (const char* bad :
         std::vector<const char*>{"/nope", "/data/a.bin/x", "/data/deep/y.bin", "nothing/x", nullptr}) {
        SCOPED_TRACE(bad ? bad : "null");
        EXPECT_EQ(entry(bad), -1);
    }
    DVDFileObject file = blank_file();
    EXPECT_EQ(dvd_open("/nope", &file), 0);
    EXPECT_EQ(dvd_open("/data", &file), 0); // a folder
    EXPECT_EQ(dvd_fast_open(12345, &file), 0);
    // Checked once after all three failed opens: none of them may leave a backing in the object.
    EXPECT_EQ(file.backing, nullptr);

    ASSERT_TRUE(dvd_change_dir("/DATA"));
    EXPECT_EQ(entry("deep/x.bin"), x);
    EXPECT_EQ(entry(""), dvd_path_to_entry("/data"));
    EXPECT_EQ(entry("../last.bin"), int32_t(disc.fst_index("/last.bin")));
    char text[64];
    ASSERT_TRUE(dvd_get_current_dir(text, sizeof text));
    // The path comes back in the file table's spelling with a closing slash, not as "/DATA" was
    // typed.
    EXPECT_STREQ(text, "/data/");
    EXPECT_FALSE(dvd_change_dir("/data/a.bin"));
    EXPECT_FALSE(dvd_change_dir("/nope"));
    // Also shows that the two refused changes left the current directory alone. Four bytes hold
    // three characters and the terminator.
    ASSERT_TRUE(dvd_get_current_dir(text, 4));
    EXPECT_STREQ(text, "/da"); // cut, still true
    EXPECT_FALSE(dvd_get_current_dir(nullptr, 4));
}

TEST_P(DiscRead, EntryPathsAndDirectoryListings) {
    char text[64];
    int32_t x = int32_t(disc.fst_index("/data/deep/x.bin"));
    ASSERT_TRUE(dvd_entry_to_path(x, text, sizeof text));
    EXPECT_STREQ(text, "/data/deep/x.bin");
    ASSERT_TRUE(dvd_entry_to_path(dvd_path_to_entry("/data/deep"), text, sizeof text));
    EXPECT_STREQ(text, "/data/deep/");
    ASSERT_TRUE(dvd_entry_to_path(0, text, sizeof text));
    EXPECT_STREQ(text, "/");
    // Unlike dvd_get_current_dir, a cut path is reported as false here, though the 15 characters
    // that fit are still written and terminated.
    EXPECT_FALSE(dvd_entry_to_path(x, text, 16)); // "/data/deep/x.bin" needs 17
    EXPECT_STREQ(text, "/data/deep/x.bi");
    EXPECT_FALSE(dvd_entry_to_path(99999, text, sizeof text));
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(dvd_entry_to_path(x, text, 0));

    // Lists names in the order they are read, with a slash after folders. A folder that can't be
    // opened gives an empty list, just as an empty folder does.
    auto list = [](const char* path) {
        std::vector<std::string> names;
        DVDDirObject dir{};
        if (!dvd_open_dir(path, &dir)) return names;
        DVDDirEntryObject item{};
        while (dvd_read_dir(&dir, &item)) names.push_back(std::string(item.name) + (item.is_directory ? "/" : ""));
        dvd_close_dir(&dir);
        return names;
    };
    // Uppercase letters sort before lowercase ones, so B.bin comes ahead of a.bin. No entries for
    // the folder itself or its parent appear.
    EXPECT_EQ(list("/data"), (std::vector<std::string>{"B.bin", "a.bin", "b.bin", "deep/"}));
    EXPECT_EQ(list("/"),
              (std::vector<std::string>{"COPYDATE", "data/", "empty.bin", "last.bin", "nothing/", "static.str"}));
    EXPECT_TRUE(list("/nothing").empty());
    DVDDirObject dir{};
    EXPECT_FALSE(dvd_open_dir("/data/a.bin", &dir));
    EXPECT_FALSE(dvd_open_dir("/nope", &dir));
    ASSERT_TRUE(dvd_fast_open_dir(dvd_path_to_entry("/data"), &dir));
    DVDDirEntryObject item{};
    ASSERT_TRUE(dvd_read_dir(&dir, &item));
    ASSERT_TRUE(dvd_read_dir(&dir, &item));
    // Two reads have moved past B.bin and a.bin; after the rewind the next one must start again at
    // B.bin.
    dvd_rewind_dir(&dir);
    ASSERT_TRUE(dvd_read_dir(&dir, &item));
    EXPECT_STREQ(item.name, "B.bin");
    EXPECT_EQ(item.entry_number, disc.fst_index("/data/B.bin"));
    EXPECT_FALSE(dvd_read_dir(nullptr, &item));
}

TEST_P(DiscRead, DiscIdentityAndProgramImage) {
    const DVDDiscId* id = dvd_get_disc_id();
    // The identity fields are read by fixed length, 4 and 2 characters, without relying on a
    // terminator.
    EXPECT_EQ(std::string(id->game_name, 4), "QHWE");
    EXPECT_EQ(std::string(id->company, 2), "01");
    EXPECT_TRUE(std::all_of(id->padding, id->padding + sizeof id->padding, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(std::string(vantor::current_game_code, 4), "QHWE");
    EXPECT_EQ(dvd_disc_ready(), 1);
    EXPECT_EQ(dvd_get_drive_status(), 0);
    EXPECT_EQ(dvd_low_get_cover_status(), 0);
    EXPECT_NE(dvd_get_fst_location(), nullptr);
    // Greater, not equal: the root and the folders take entries of their own beside the files.
    EXPECT_GT(vantor::dvd::fst_entry_count(), int32_t(disc.spec.files.size()));

    uint32_t size = 0;
    auto* image = static_cast<const uint8_t*>(dvd_get_program_image(&size));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(size, disc.spec.dol.size());
    EXPECT_TRUE(std::equal(disc.spec.dol.begin(), disc.spec.dol.end(), image));

    // After closing, the identity can still be read but is blank, the size output is reset to 0
    // instead of keeping its old value, and even the root path has no entry.
    vantor_dvd_close_disc();
    EXPECT_EQ(dvd_disc_ready(), 0);
    EXPECT_EQ(dvd_get_drive_status(), 4);
    EXPECT_EQ(dvd_get_program_image(&size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(dvd_get_disc_id()->game_name[0], 0);
    EXPECT_EQ(dvd_get_fst_location(), nullptr);
    EXPECT_EQ(dvd_path_to_entry("/"), -1);
    EXPECT_EQ(vantor::dvd::fst_entry_count(), 0);
}

TEST_P(DiscRead, AbsoluteAndLowLevelReadsSeeTheWholeDisc) {
    const auto& placed = disc.layout.files;
    auto it = std::find_if(placed.begin(), placed.end(), [](const auto& p) { return p.path == "/last.bin"; });
    ASSERT_NE(it, placed.end());
    Bytes got(it->size);
    DVDCommandObject block{};
    // The offset counts from the start of the disc, not of a file, so the bytes are compared with
    // the plain image at the same place.
    ASSERT_EQ(dvd_read_absolute_async(&block, got.data(), uint32_t(it->size), uint32_t(it->offset),
                                      &Completions::on_block, 0),
              1);
    completions.wait(1);
    EXPECT_EQ(completions.snapshot()[0].result, int32_t(it->size));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), disc.iso.begin() + int64_t(it->offset)));

    // Static so that the lambdas can reach it without a capture; a lambda that captures can't be
    // turned into a plain function pointer.
    static std::atomic<uint32_t> low_result;
    // Starts at a value that is neither success (0) nor failure (all bits set), so a callback that
    // never ran would show.
    low_result = 7;
    std::fill(got.begin(), got.end(), 0);
    // Reuses the buffer sized for last.bin, which must therefore be at least 0x440 bytes long. The
    // result is checked without waiting, so the callback must have run before the call returns.
    EXPECT_EQ(dvd_low_read(got.data(), 0x440, 0, [](uint32_t v) { low_result = v; }), 1);
    EXPECT_EQ(low_result.load(), 0u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 0x440, disc.iso.begin()));
    EXPECT_EQ(dvd_low_seek(0x1000, [](uint32_t v) { low_result = v; }), 1);
    EXPECT_EQ(low_result.load(), 0u);

    vantor_dvd_close_disc();
    // With the disc closed the call still returns 1; the failure reaches the caller only through
    // the callback's value.
    EXPECT_EQ(dvd_low_read(got.data(), 16, 0, [](uint32_t v) { low_result = v; }), 1);
    EXPECT_EQ(low_result.load(), 0xFFFFFFFFu);
    // Adding one wraps 0xFFFFFFFF to 0, which differs from the value left by the read above and so
    // proves that this callback ran.
    EXPECT_EQ(dvd_low_seek(0, [](uint32_t v) { low_result = v + 1; }), 1);
    EXPECT_EQ(low_result.load(), 0u); // all bits set, plus one
}

// The disc backing is shared by the worker's absolute reads and low-level reads on the
// calling thread: each read must see its own position.
TEST_P(DiscRead, WorkerAndCallerNeverShareABackingPosition) {
    constexpr int kReads = 64;
    const Bytes& iso = disc.iso;
    std::vector<DVDCommandObject> blocks(kReads, DVDCommandObject{});
    std::vector<Bytes> buffers(kReads, Bytes(0x800));
    // The starts lie 0x9000 apart, so the last read covers 0x237000 to 0x237800 and the disc must
    // be at least that long. The other thread reads 0x1F0000 to 0x210000 in the meantime, so a
    // shared position would bring back bytes from the wrong place.
    for (int i = 0; i < kReads; ++i)
        dvd_read_absolute_async(&blocks[i], buffers[i].data(), 0x800, uint32_t(i) * 0x9000u, &Completions::on_block, 0);
    std::thread caller([&] {
        Bytes got(0x800);
        for (int i = 0; i < kReads; ++i) {
            uint32_t offset = 0x1F0000u + uint32_t(i) * 0x800u;
            // No callback is given, and the buffer is compared at once because the read is
            // finished on return.
            dvd_low_read(got.data(), 0x800, offset, nullptr);
            EXPECT_TRUE(std::equal(got.begin(), got.end(), iso.begin() + offset)) << i;
        }
    });
    caller.join();
    // The worker may still be filling buffers after the other thread has ended, so they are
    // compared only once all 64 completions are in.
    completions.wait(kReads);
    for (int i = 0; i < kReads; ++i)
        EXPECT_TRUE(std::equal(buffers[i].begin(), buffers[i].end(), iso.begin() + int64_t(i) * 0x9000)) << i;
}

// Each name selects the container that write_image produces. The disc inside is the same, so every
// test expects the same results for all five.
INSTANTIATE_TEST_SUITE_P(Images, DiscRead, ::testing::Values("iso", "rvz", "wia", "ciso", "tsz"));

class DiscOpen : public DiscTest {};

TEST_F(DiscOpen, RefusesWhatIsNotAnImage) {
    EXPECT_FALSE(vantor_dvd_open_disc(nullptr));
    EXPECT_FALSE(vantor_dvd_open_disc((temp / "missing.iso").string().c_str()));
    EXPECT_FALSE(vantor_dvd_open_disc(dummy_image().c_str()));
    EXPECT_EQ(dvd_disc_ready(), 0);
}

// A failed open says why, in the reader's own words where it has them; an open that succeeds
// leaves no reason behind.
TEST_F(DiscOpen, AFailedOpenSaysWhy) {
    const Bytes& iso = edge_disc().iso;
    // Writes the first bytes of the plain disc to a file. The temporary stream closes at the end
    // of its statement, so the file is complete before its path is handed out.
    const auto write = [&](const char* name, std::size_t size) {
        std::ofstream(temp / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(iso.data()), std::streamsize(size));
        return (temp / name).string();
    };
    const std::string missing = (temp / "missing.iso").string();
    struct Case {
        std::string path;
        std::string reason; // the start of the reason
    } const cases[] = {
        {missing, "Couldn't open " + missing},
        {write("header-only.iso", 0x400), "Not a disc image: 1024 bytes is too small for a boot header"},
        {write("half.iso", iso.size() / 2), "Damaged ISO image: it is cut short, " + std::to_string(iso.size() / 2) +
                                                " bytes where its header places data up to byte " +
                                                std::to_string(iso.size())},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(vantor_dvd_open_disc(c.path.c_str())) << c.path;
        const std::string reason = vantor_dvd_open_error();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test and the rest of the message is free to vary.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    }
    // Comes after the failed opens on purpose: the last reason must be gone once an open succeeds.
    ASSERT_TRUE(vantor_dvd_open_disc(write("whole.iso", iso.size()).c_str()));
    EXPECT_STREQ(vantor_dvd_open_error(), "");
    vantor_dvd_close_disc();
}

TEST(DiscStream, ReadsLengthAndCloseOverSdlStreams) {
    const char bytes[] = "0123456789";
    // The length of 10 leaves out the string's terminating zero. SDL reads the array in place, so
    // it must outlive the stream.
    SDL_IOStream* io = SDL_IOFromConstMem(bytes, 10);
    ASSERT_NE(io, nullptr);
    char out[16] = {};
    using namespace vantor::dvd;
    EXPECT_EQ(io_length(io), 10);
    EXPECT_EQ(io_read_at(io, 3, out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "3456");
    // Only two bytes remain from position 8, so a short count is returned. A read at the very end
    // gives 0, not an error.
    EXPECT_EQ(io_read_at(io, 8, out, 8), 2);
    EXPECT_EQ(io_read_at(io, 0, out, 0), 0);
    EXPECT_EQ(io_read_at(io, 10, out, 4), 0);
    // This offset is 2^63, one more than a signed 64-bit stream position can hold, so it must be
    // refused rather than wrap to a negative one.
    EXPECT_EQ(io_read_at(io, uint64_t(std::numeric_limits<int64_t>::max()) + 1, out, 1), -1);
    EXPECT_EQ(io_read_at(io, 0, nullptr, 1), -1);
    EXPECT_EQ(io_read_at(nullptr, 0, out, 1), -1);
    EXPECT_EQ(io_length(nullptr), -1);
    io_close(nullptr);
    io_close(io);
}

} // namespace
} // namespace orv::test::dvd
