// Overlay files: merged into the file table at every build with stable entry numbers,
// refused when their paths or sizes are bad or clash with the disc, and read through the
// host's stream callbacks.
#include "dvd_support.h"

#include <atomic>
#include <cstring>

namespace orv::test::dvd {
namespace {

// A host file: `size` bytes generated from a seed, so large files need no memory.
struct HostFile {
    // Declaration order matters because the tests fill this struct positionally: {100, 7, true} is
    // 100 bytes, seed 7, with opens that fail.
    uint64_t size;
    uint8_t seed;
    bool fail_open = false;
    // The low byte of o * 31 repeats every 256 bytes, so o >> 16 is added to shift the pattern at
    // each 64 KiB step. With seed 1, offset 0 gives 1 and offset 65536 gives 2, so a read that
    // lands 64 KiB away is noticed.
    uint8_t at(uint64_t o) const { return uint8_t(o * 31 + seed + (o >> 16)); }
};

// One open stream with its own position. It points at the test's HostFile instead of copying it,
// so that object has to outlive the stream.
struct HostStream {
    const HostFile* file;
    uint64_t pos = 0;
};

// Refused opens are not counted, so the two numbers agree once each opened stream has been closed.
std::atomic<int> host_opens{0}, host_closes{0};
// Starts at -2, which is neither an entry number nor the -1 of a failed lookup, so a callback that
// did not run can be told apart.
std::atomic<int32_t> lookup_inside_open{-2};

// `user` is the HostFile pointer from the list entry. The lookup comes before the failure check,
// so it is made on refused opens as well.
void* host_open(void* user) {
    auto* file = static_cast<const HostFile*>(user);
    // The table lock is not held here: looking up a path must not deadlock.
    lookup_inside_open = dvd_path_to_entry("/a.bin");
    if (file->fail_open) return nullptr;
    ++host_opens;
    return new HostStream{file};
}
void host_close(void* stream) {
    ++host_closes;
    delete static_cast<HostStream*>(stream);
}
// Returns 0 at or past the end. That check must come first, because a seek may leave pos beyond
// size and the unsigned subtraction below would wrap. The cap of 1000 makes a 5000-byte read take
// at least five calls, so the reader has to loop.
int64_t host_read(void* stream, void* buffer, uint64_t length) {
    auto* s = static_cast<HostStream*>(stream);
    if (s->pos >= s->file->size) return 0;
    uint64_t n = std::min<uint64_t>({length, s->file->size - s->pos, 1000}); // short reads on purpose
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint64_t i = 0; i < n; ++i) out[i] = s->file->at(s->pos + i);
    s->pos += n;
    return int64_t(n);
}
// Accepts absolute positions alone (whence 0). A position past the end is not refused here; the
// next host_read then returns 0.
int64_t host_seek(void* stream, int64_t offset, int32_t whence) {
    if (whence != 0 || offset < 0) return -1;
    static_cast<HostStream*>(stream)->pos = uint64_t(offset);
    return offset;
}

const VantorOverlayCallbacks kHost{&host_open, &host_close, &host_read, &host_seek};

class Overlay : public DiscTest {
protected:
    // Callbacks have to be registered before the first overlay list, since setting a list without
    // them is fatal (see OverlayDeathTest). The counters are shared by the whole process, so they
    // start again from zero for each test.
    void SetUp() override {
        DiscTest::SetUp();
        vantor_dvd_overlay_callbacks(&kHost);
        host_opens = 0;
        host_closes = 0;
    }
    void open_disc() { ASSERT_TRUE(vantor_dvd_open_disc(dummy_image().c_str())); }
    // The result slots are filled with 77, a number no test expects, so a slot the call leaves
    // unwritten shows up in the comparison.
    std::vector<int32_t> set(const std::vector<VantorOverlayFile>& files) {
        std::vector<int32_t> out(files.size(), 77);
        vantor_dvd_overlay_files(files.data(), files.size(), out.data());
        return out;
    }
    // Opens, reads and compares through the console interface. The file is closed before the
    // checks on length and content, so a mismatch does not leave a host stream open and upset the
    // close counts.
    bool reads_back(const char* path, const HostFile& host, uint32_t offset, uint32_t length) {
        DVDFileObject file = blank_file();
        if (dvd_open(path, &file) != 1) return false;
        Bytes got(length);
        int32_t n = dvd_read(&file, got.data(), length, offset, 0);
        dvd_close(&file);
        if (n != int32_t(length)) return false;
        for (uint32_t i = 0; i < length; ++i)
            if (got[i] != host.at(uint64_t(offset) + i)) return false;
        return true;
    }

    FakeNod lib{FakeDisc::from_paths({{"/a.bin", Bytes(10, 1)}, {"/sub/c.bin", Bytes(20, 2)}})};
    LayerLog log;
    // Disc: root 0, a.bin 1, sub 2, c.bin 3: four FST entries.
    static constexpr int32_t kFst = 4;
    // Different seeds make the contents differ, so reading from the wrong overlay file fails the
    // comparison.
    HostFile replace{5000, 1}, fresh{3000, 2}, nested{2500, 3};
};

TEST_F(Overlay, MergesReplacesAndNumbersFiles) {
    open_disc();
    ASSERT_EQ(vantor::dvd::fst_entry_count(), kFst);
    std::vector<VantorOverlayFile> files = {
        {"/A.BIN", &replace, replace.size},
        {"/new.bin", &fresh, fresh.size},
        {"/x/y/z.bin", &nested, nested.size},
    };
    auto numbers = set(files);
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, kFst, kFst + 3}));
    EXPECT_EQ(dvd_path_to_entry("/x"), kFst + 1);
    EXPECT_EQ(dvd_path_to_entry("/x/y"), kFst + 2);
    EXPECT_TRUE(reads_back("/a.bin", replace, 0, 5000));
    EXPECT_TRUE(reads_back("/new.bin", fresh, 100, 2900));
    EXPECT_TRUE(reads_back("/x/y/z.bin", nested, 0, 2500));
    // Each reads_back call opens and closes one stream, and setting the list opened none.
    EXPECT_EQ(host_opens.load(), 3);
    EXPECT_EQ(host_closes.load(), 3);
    // The lookup made inside host_open finished and found a.bin at its disc number.
    EXPECT_EQ(lookup_inside_open.load(), 1);

    DVDDirObject dir{};
    ASSERT_TRUE(dvd_open_dir("/", &dir));
    std::vector<std::string> names;
    DVDDirEntryObject item{};
    while (dvd_read_dir(&dir, &item)) names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.BIN", "new.bin", "sub", "x"})); // the overlay's spelling

    // The same list, or the same paths in other letter case, keep their numbers.
    EXPECT_EQ(set(files), numbers);
    // The order is reversed too and a.bin is left out: numbers follow the normalised path, not the
    // position in the list or the file size.
    std::vector<VantorOverlayFile> recased = {{"/X/Y/Z.BIN", &nested, nested.size}, {"/NEW.bin", &fresh, 1}};
    EXPECT_EQ(set(recased), (std::vector<int32_t>{kFst + 3, kFst}));
    // Reopening the same disc keeps the numbers too.
    vantor_dvd_close_disc();
    open_disc();
    EXPECT_EQ(dvd_path_to_entry("/new.bin"), kFst);
    EXPECT_EQ(dvd_path_to_entry("/a.bin"), 1); // replaced before, a disc file again
}

TEST_F(Overlay, RefusesBadPathsSizesAndClashes) {
    open_disc();
    // The largest size that fits 32 bits, and one byte more.
    HostFile big{0xFFFFFFFFull, 4}, bigger{0x100000000ull, 5};
    std::vector<VantorOverlayFile> files = {
        {"/big.bin", &big, big.size},
        {"/bigger.bin", &bigger, bigger.size},
        {"relative.bin", &fresh, 10},
        {nullptr, &fresh, 10},
        {"/a.bin/inner.bin", &fresh, 10},
        {"/sub", &fresh, 10},
        {"/SUB/", &fresh, 10},
        {"/", &fresh, 10},
        {"/q/../r.bin", &fresh, 10},
        {"//sub//deeper.bin", &fresh, 10},
    };
    // Entries 0 and 9 are valid and the eight between them are refused. Refused entries use up no
    // number, so the last file gets kFst + 1 directly after big.bin. Its doubled slashes count as
    // single ones, which places it in the disc's own /sub.
    auto numbers = set(files);
    EXPECT_EQ(numbers[0], kFst);
    for (size_t i = 1; i <= 8; ++i) EXPECT_EQ(numbers[i], -1) << i;
    EXPECT_EQ(numbers[9], kFst + 1);
    EXPECT_EQ(dvd_path_to_entry("/sub/deeper.bin"), kFst + 1);
    EXPECT_TRUE(log.contains(VANTOR_LOG_ERROR, "Overlay file sizes above 4 GiB are not supported: /bigger.bin"));
    EXPECT_TRUE(log.contains(VANTOR_LOG_ERROR, "Overlay path relative.bin does not start with /"));
    EXPECT_TRUE(log.contains(VANTOR_LOG_ERROR, "Overlay file /a.bin/inner.bin needs directory that's already a file!"));
    EXPECT_TRUE(log.contains(VANTOR_LOG_ERROR, "Overlay file /sub overlaps directory with same name!"));
    EXPECT_TRUE(log.contains(VANTOR_LOG_ERROR, "Overlay path /SUB/ does not name a file"));
    EXPECT_TRUE(log.contains(VANTOR_LOG_ERROR, "Overlay path /q/../r.bin does not name a file"));
    // Null array: the list is emptied.
    vantor_dvd_overlay_files(nullptr, 3, nullptr);
    EXPECT_EQ(dvd_path_to_entry("/big.bin"), -1);
}

TEST_F(Overlay, LargeFilesReadAcrossTheirRange) {
    open_disc();
    HostFile big{0xFFFFFFFFull, 9};
    std::vector<VantorOverlayFile> files = {{"/big.bin", &big, big.size}};
    set(files);
    DVDFileObject file = blank_file();
    ASSERT_EQ(dvd_open("/big.bin", &file), 1);
    EXPECT_EQ(file.file_length, 0xFFFFFFFFu);
    dvd_close(&file);
    // The last 4 KiB below 2 GiB: 0x7FFFF000 + 0x1000 is 0x80000000, so the final byte read is at
    // 0x7FFFFFFF, the highest signed 32-bit offset.
    EXPECT_TRUE(reads_back("/big.bin", big, 0x7FFFF000u, 0x1000));
    // Offsets from 2 GiB on do not fit the console's signed arguments.
    ASSERT_EQ(dvd_open("/big.bin", &file), 1);
    Bytes got(16);
    EXPECT_EQ(dvd_read(&file, got.data(), 16, 0x80000000u, 0), -1);
    dvd_close(&file);
}

TEST_F(Overlay, ListSetWithoutADiscIsMergedAtTheNextOpen) {
    std::vector<VantorOverlayFile> files = {{"/late.bin", &fresh, fresh.size}};
    // Without a disc there is no table to number against, so the result is -1, yet the list is
    // kept for the next open.
    EXPECT_EQ(set(files), (std::vector<int32_t>{-1}));
    open_disc();
    EXPECT_EQ(dvd_path_to_entry("/late.bin"), kFst);
    EXPECT_TRUE(reads_back("/late.bin", fresh, 0, 3000));
}

TEST_F(Overlay, FailedOpensAndAsyncReads) {
    open_disc();
    HostFile broken{100, 7, true};
    std::vector<VantorOverlayFile> files = {{"/broken.bin", &broken, 100}, {"/new.bin", &fresh, fresh.size}};
    set(files);
    DVDFileObject file = blank_file();
    // A host that refuses to open gives 0 and leaves no backing behind, so the same file object
    // can be used for the next open.
    EXPECT_EQ(dvd_open("/broken.bin", &file), 0);
    EXPECT_EQ(file.backing, nullptr);
    ASSERT_EQ(dvd_open("/new.bin", &file), 1);
    // These are static because the completion callback is a plain function pointer, and a lambda
    // that converts to one cannot capture locals.
    static std::atomic<int32_t> result{0};
    static std::mutex mutex;
    static std::condition_variable cv;
    result = 0;
    Bytes got(3000);
    ASSERT_EQ(dvd_read_async(
                  &file, got.data(), 3000, 0,
                  [](int32_t r, DVDFileObject*) {
                      std::lock_guard lock(mutex);
                      result = r;
                      cv.notify_all();
                  },
                  0),
              1);
    {
        std::unique_lock lock(mutex);
        // Zero means "not finished yet", and the predicate also covers a callback that ran before
        // the wait began.
        cv.wait(lock, [] { return result.load() != 0; });
    }
    EXPECT_EQ(result.load(), 3000);
    EXPECT_EQ(got[2999], fresh.at(2999));
    // Re-opening an open overlay file closes its old stream.
    ASSERT_EQ(dvd_open("/new.bin", &file), 1);
    // Just one close so far: the failed open of broken.bin produced no stream, and the second open
    // of new.bin closed the first one.
    EXPECT_EQ(host_closes.load(), 1);
    dvd_close(&file);
    EXPECT_EQ(host_closes.load(), 2);
}

// The current directory is checked again after each rebuild. With this list /x is 4, /x/y is 5 and
// z.bin is 6, so the warning about the lost directory names number 5.
TEST_F(Overlay, CurrentDirectorySurvivesRebuildsWhileItExists) {
    open_disc();
    std::vector<VantorOverlayFile> files = {{"/x/y/z.bin", &nested, nested.size}};
    set(files);
    ASSERT_TRUE(dvd_change_dir("/x/y"));
    set(files); // rebuilt: still there
    char text[32];
    ASSERT_TRUE(dvd_get_current_dir(text, sizeof text));
    EXPECT_STREQ(text, "/x/y/");
    // A path without a leading slash is looked up from the current directory.
    EXPECT_EQ(dvd_path_to_entry("z.bin"), kFst + 2);
    EXPECT_FALSE(log.contains(VANTOR_LOG_WARNING, "was lost"));

    std::vector<VantorOverlayFile> others = {{"/other.bin", &fresh, fresh.size}};
    set(others);
    ASSERT_TRUE(dvd_get_current_dir(text, sizeof text));
    EXPECT_STREQ(text, "/");
    EXPECT_TRUE(log.contains(VANTOR_LOG_WARNING, "Current DVD directory /x/y/ with entryNum " +
                                                     std::to_string(kFst + 1) +
                                                     " was lost during FST rebuild; resetting to root"));
    // A directory that belongs to the disc stays valid when the overlay list changes around it.
    ASSERT_TRUE(dvd_change_dir("/sub"));
    set(files);
    ASSERT_TRUE(dvd_get_current_dir(text, sizeof text));
    EXPECT_STREQ(text, "/sub/");
}

TEST(OverlayPaths, NormaliseForNumbering) {
    using vantor::dvd::normalize_overlay_path;
    EXPECT_EQ(normalize_overlay_path("/A/B.BIN"), "/a/b.bin");
    EXPECT_EQ(normalize_overlay_path("\\\\a//b\\"), "/a/b");
    EXPECT_EQ(normalize_overlay_path("/"), "/");
    EXPECT_EQ(normalize_overlay_path("//"), "/");
    EXPECT_EQ(normalize_overlay_path("/Ä/x"), "/Ä/x"); // only ASCII letters fold
}

// A plain TEST rather than the Overlay fixture, whose SetUp would register the callbacks. The
// threadsafe style runs the statement in a freshly started process instead of a bare fork, which
// matters when threads may exist.
TEST(OverlayDeathTest, FilesBeforeCallbacksAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            vantor::dvd::reset_for_testing();
            vantor_dvd_overlay_files(nullptr, 0, nullptr);
        },
        "vantor_dvd_overlay_callbacks not called before vantor_dvd_overlay_files!");
}

} // namespace
} // namespace orv::test::dvd
