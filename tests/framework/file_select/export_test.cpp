/*
 * Tests exporting a file on a real file system, in temporary folders and with Linux facilities.
 * With its last argument true, export_file writes a staging file beside the destination and puts
 * it in place at the end; with false it writes the destination directly. The tests look at the
 * folder before, during and after an export, to see that a failed staged export keeps the old
 * content and that no staging file is left. A fifo as source holds an export in the middle of its
 * copy, and ReadRefuser makes a read fail part way.
 */
#include "framework/file_select/file_select.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nimbrel::file_select::Status;
namespace stdfs = std::filesystem;

// A file that can't be opened reads as an empty string, so comparing with non-empty content also
// proves that the file exists.
std::string read(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> names_in(const stdfs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : stdfs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Exports from a fifo, so that the export is caught while it copies: the writer's open
// returns once the export opened the source, after its staging file was made. Returns the
// staging files present at that moment that `before` did not hold.
std::set<std::string> staging_seen_during_export(const stdfs::path& folder, const stdfs::path& destination,
                                                 const std::string& content, nimbrel::file_select::Result& result) {
    const stdfs::path fifo = folder / "source.fifo";
    // mkfifo fails on a name that exists, so anything left under this name goes first.
    stdfs::remove(fifo);
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Taken after the fifo was made, so the fifo itself doesn't count as a new name.
    const std::set<std::string> before = names_in(folder);
    std::set<std::string> seen;
    std::thread writer([&] {
        int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        // The folder is listed before a byte is written. The export is still waiting for data at
        // this point, so its staging file can't have been renamed or removed yet.
        for (const auto& name : names_in(folder))
            if (!before.count(name)) seen.insert(name);
        EXPECT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
        ::close(fd);
    });
    result = nimbrel::files::export_file(fifo.string(), destination.string(), true);
    // An export that never opened the source would leave the writer waiting: open the read
    // side here too, which lets the writer through at once.
    int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Has to come before the read side is closed, as the writer may still depend on it, and before
    // seen is returned, as the writer fills it.
    writer.join();
    if (unblock >= 0) ::close(unblock);
    stdfs::remove(fifo);
    return seen;
}

// Answers fanotify's read permission events of one file: the first `allowed` reads pass,
// later ones are refused, so a copy of the file fails part way. Needs the right to watch
// with permission events (root); `ok` tells.
class ReadRefuser {
public:
    ReadRefuser(const stdfs::path& file, int allowed) : allowed_(allowed) {
        // Permission events need a content class group, and creating one takes privileges. On
        // failure ok stays false and no thread is started.
        fd_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) return;
        // Marks this one file only, so no other file's reads wait for an answer from here.
        if (::fanotify_mark(fd_, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, file.c_str()) != 0) return;
        ok = true;
        // Started last, once the descriptors it uses are all open.
        thread_ = std::thread([this] { serve(); });
    }
    ~ReadRefuser() {
        if (thread_.joinable()) {
            // One byte in the pipe wakes the poll, which otherwise waits without limit.
            EXPECT_EQ(::write(stop_[1], "x", 1), 1);
            thread_.join();
        }
        // Closed only after the join, since the thread polls these descriptors. Those never opened
        // are still -1 and are skipped.
        for (int fd : {fd_, stop_[0], stop_[1]})
            if (fd >= 0) ::close(fd);
    }
    // The thread holds a pointer to this object and the descriptors have one owner, so copying is
    // ruled out.
    ReadRefuser(const ReadRefuser&) = delete;
    ReadRefuser& operator=(const ReadRefuser&) = delete;

    int refused() const { return refused_.load(); }
    bool ok = false;

private:
    void serve() {
        // The buffer is read as event structures, so it needs their alignment.
        alignas(fanotify_event_metadata) char buffer[4096];
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            // A stop request wins over waiting events, so the thread ends at the first wake-up
            // after it.
            if (fds[1].revents != 0) return;
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            // One read can return several events. FAN_EVENT_NEXT steps to the next and takes its
            // length off n until no whole event is left.
            for (; n > 0 && FAN_EVENT_OK(event, n); event = FAN_EVENT_NEXT(event, n)) {
                // A queue overflow event carries no descriptor, so there is nothing to answer or
                // close.
                if (event->fd < 0) continue;
                if (event->mask & FAN_ACCESS_PERM) {
                    // With allowed_ at 2, the events that find seen_ at 0 and 1 pass, and the
                    // third and all later ones are refused.
                    bool allow = seen_++ < allowed_;
                    if (!allow) refused_.fetch_add(1);
                    fanotify_response answer{event->fd, allow ? __u32{FAN_ALLOW} : __u32{FAN_DENY}};
                    // The reading process is blocked in the kernel until this answer arrives, so
                    // an event left unanswered would hang the export.
                    EXPECT_EQ(::write(fd_, &answer, sizeof answer), ssize_t(sizeof answer));
                }
                ::close(event->fd);
            }
        }
    }

    int allowed_;
    // Used by the serving thread alone and so not atomic, unlike refused_, which the test reads
    // while the thread runs.
    int seen_ = 0;
    std::atomic<int> refused_{0};
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

TEST(Export, StagedExportReplacesTheDestinationAndLeavesNoStagingFile) {
    orv::test::TempDir dir("export");
    std::string big(300000, 'x');
    std::ofstream(dir / "src.bin", std::ios::binary) << big;
    std::ofstream(dir / "dest.bin", std::ios::binary) << "old";
    auto r = nimbrel::files::export_file((dir / "src.bin").string(), (dir / "dest.bin").string(), true);
    EXPECT_EQ(r.status, Status::selected) << r.error;
    EXPECT_EQ(r.paths, (std::vector<std::string>{(dir / "dest.bin").string()}));
    EXPECT_EQ(read(dir / "dest.bin"), big);
    int entries = 0;
    for ([[maybe_unused]] auto& e : stdfs::directory_iterator(dir.path())) ++entries;
    // Only source and destination remain, so the staging file is gone.
    EXPECT_EQ(entries, 2);

    auto plain = nimbrel::files::export_file((dir / "src.bin").string(), (dir / "plain.bin").string(), false);
    EXPECT_EQ(plain.status, Status::selected);
    EXPECT_EQ(read(dir / "plain.bin"), big);
}

TEST(Export, AnAliasOfTheSourceIsNeverWritten) {
    orv::test::TempDir dir("export");
    std::ofstream(dir / "save.dat", std::ios::binary) << "precious";
    stdfs::create_symlink(dir / "save.dat", dir / "link.dat");
    stdfs::create_hard_link(dir / "save.dat", dir / "hard.dat");
    const std::string source = (dir / "save.dat").string();
    const stdfs::path cwd = stdfs::current_path();
    // The aliases "save.dat", "./save.dat" and "hard.dat" are relative and name the source only
    // from inside this folder. The old working directory is restored at the end of the test.
    stdfs::current_path(dir.path());
    const std::string aliases[] = {source, "save.dat", "./save.dat", (dir / "link.dat").string(), "hard.dat"};
    for (bool staged : {false, true}) {
        for (const auto& alias : aliases) {
            // Opening any of these for writing would truncate the source before it was read. The
            // export reports success with the alias as its path, and the content stays as it was.
            auto r = nimbrel::files::export_file(source, alias, staged);
            EXPECT_EQ(r.status, Status::selected) << alias;
            EXPECT_EQ(r.paths, (std::vector<std::string>{alias}));
            EXPECT_EQ(read(dir / "save.dat"), "precious") << alias << (staged ? " staged" : " unstaged");
        }
    }
    // Renaming a staging file over the link would have replaced it with a regular file.
    EXPECT_TRUE(stdfs::is_symlink(dir / "link.dat"));
    stdfs::current_path(cwd);
}

TEST(Export, Failures) {
    orv::test::TempDir dir("export");
    std::ofstream(dir / "src", std::ios::binary) << "s";
    auto missing_src = nimbrel::files::export_file((dir / "nope").string(), (dir / "d").string(), true);
    EXPECT_EQ(missing_src.status, Status::failed);
    EXPECT_FALSE(missing_src.error.empty());
    EXPECT_FALSE(stdfs::exists(dir / "d"));
    int entries = 0;
    for ([[maybe_unused]] auto& e : stdfs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1); // the staging file was removed

    auto no_folder = nimbrel::files::export_file((dir / "src").string(), (dir / "no/such/d").string(), true);
    EXPECT_EQ(no_folder.status, Status::failed);
    auto copy_fail = nimbrel::files::copy_file((dir / "src").string(), (dir / "no/such/d").string());
    EXPECT_EQ(copy_fail.status, Status::failed);
    EXPECT_FALSE(copy_fail.error.empty());
}

TEST(Export, StagingNamesInUseAreSkippedForSixteenTries) {
    orv::test::TempDir dir("export");
    const stdfs::path dest = dir / "dest.bin";
    std::ofstream(dest, std::ios::binary) << "old";
    std::ofstream(dir / "src.bin", std::ios::binary) << "from file";
    // The names differ only in the number n, which goes up with every name tried and carries on
    // from one export to the next.
    auto staging = [](uint64_t n) { return ".dest.bin.nimbrel-export-" + std::to_string(n) + ".tmp"; };
    auto take = [&](uint64_t first, uint64_t last) {
        for (uint64_t n = first; n <= last; ++n) std::ofstream(dir / staging(n), std::ios::binary) << "taken";
    };

    // The number the next export takes.
    nimbrel::file_select::Result r;
    // This export shows which number is in use now, so the names that come next can be taken in
    // advance.
    std::set<std::string> seen = staging_seen_during_export(dir.path(), dest, "from fifo", r);
    ASSERT_EQ(r.status, Status::selected) << r.error;
    ASSERT_EQ(seen.size(), 1u);
    const std::string first = *seen.begin();
    const std::string prefix = ".dest.bin.nimbrel-export-";
    ASSERT_TRUE(first.starts_with(prefix) && first.ends_with(".tmp")) << first;
    // stoull stops at the first character that isn't a digit, so "5.tmp" gives 5.
    const uint64_t n = std::stoull(first.substr(prefix.size()));
    EXPECT_EQ(read(dest), "from fifo");

    // Sixteen names in use: the export gives up and the destination stays as it was.
    take(n + 1, n + 16);
    const std::set<std::string> before = names_in(dir.path());
    // If n is 5, names 6 to 21 are taken and all sixteen tries fail. The tries use up their
    // numbers, so the next export starts at 22.
    r = nimbrel::files::export_file((dir / "src.bin").string(), dest.string(), true);
    EXPECT_EQ(r.status, Status::failed);
    EXPECT_EQ(r.error, "Child already exists");
    EXPECT_EQ(read(dest), "from fifo");
    EXPECT_EQ(names_in(dir.path()), before);
    // Still "taken", so a name in use is skipped without its file being opened for writing.
    for (uint64_t k = n + 1; k <= n + 16; ++k) EXPECT_EQ(read(dir / staging(k)), "taken");

    // Fifteen in use: the sixteenth try succeeds, and no name in use is written.
    take(n + 17, n + 31);
    seen = staging_seen_during_export(dir.path(), dest, "after fifteen", r);
    EXPECT_EQ(r.status, Status::selected) << r.error;
    // With n at 5, names 22 to 36 are now taken as well. Fifteen tries fail and the sixteenth gets
    // 37, which is n + 32.
    EXPECT_EQ(seen, std::set<std::string>{staging(n + 32)});
    EXPECT_EQ(read(dest), "after fifteen");
    for (uint64_t k = n + 1; k <= n + 31; ++k) EXPECT_EQ(read(dir / staging(k)), "taken");
}

TEST(Export, ReadErrorPartWayLeavesTheDestinationAndNoStagingFile) {
    orv::test::TempDir dir("export");
    const stdfs::path source = dir / "src.bin", dest = dir / "dest.bin", plain = dir / "plain.bin";
    // One mebibyte, so that the copy needs more than the two reads that are let through.
    std::ofstream(source, std::ios::binary) << std::string(1 << 20, 's');
    std::ofstream(dest, std::ios::binary) << "old";
    nimbrel::file_select::Result staged, unstaged;
    int refused = 0;
    {
        ReadRefuser refuser(source, 2); // two reads pass: the copy is under way when one fails
        if (!refuser.ok) GTEST_SKIP() << "fanotify permission events are not available here";
        staged = nimbrel::files::export_file(source.string(), dest.string(), true);
        // Fetched before the block ends, because the count goes away with the refuser.
        refused = refuser.refused();
    }
    EXPECT_GE(refused, 1);
    EXPECT_EQ(staged.status, Status::failed);
    EXPECT_TRUE(staged.error.starts_with("Failed to read file")) << staged.error;
    EXPECT_TRUE(staged.paths.empty());
    EXPECT_EQ(read(dest), "old");
    // Neither a staging file nor any other leftover is in the folder after the failure.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"src.bin", "dest.bin"}));

    {
        // A new refuser starts counting at zero, so this export gets its own two reads before the
        // refusal.
        ReadRefuser refuser(source, 2);
        ASSERT_TRUE(refuser.ok);
        unstaged = nimbrel::files::export_file(source.string(), plain.string(), false);
    }
    EXPECT_EQ(unstaged.status, Status::failed); // never reported as a finished copy
    EXPECT_TRUE(unstaged.error.starts_with("Failed to read file")) << unstaged.error;
    EXPECT_GT(stdfs::file_size(plain), 0u); // the failure came part way through
    // An unstaged export that fails leaves a partial file at the destination, so only the status
    // tells the caller that the copy is incomplete.
    EXPECT_LT(stdfs::file_size(plain), stdfs::file_size(source));
}

} // namespace
