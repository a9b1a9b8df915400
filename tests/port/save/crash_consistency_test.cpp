// Stops the process (or fails the call) at every single file operation of a save, a promotion
// of a leftover, and an import (of its run of chunk writes, the ones at either end and in the
// middle), and checks what recovery finds afterwards.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_game.h"
#include "port/save/file_ops.h"
#include "save_test_support.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace orv::test;
using hmts::save::FileOps;

enum class Mode { count, fail, stop, power_cut };

// The real operations without the disk commits: the shim below models what a commit
// protects, so the tests need not wait for the disk.
class NoSyncOps : public FileOps {
public:
    bool commit(std::FILE* f) override { return std::fflush(f) == 0; }
    bool sync_folder(const char*) override { return true; }
};

// Counts every operation; at the chosen one it fails the call, stops the process, or stops
// it as a power cut would: data written since the file's last commit is lost, and moves
// since the folder's last commit are undone.
class StepShim : public NoSyncOps {
public:
    Mode mode = Mode::count;
    int target = -1;
    int steps = 0;
    std::vector<std::string> names;

    std::FILE* open(const char* path, const char* m) override {
        if (hit("open")) return nullptr;
        std::FILE* f = NoSyncOps::open(path, m);
        if (f != nullptr) open_files_[f] = path;
        return f;
    }
    std::size_t write(std::FILE* f, const void* data, std::size_t size) override {
        if (hit("write")) return 0;
        dirty_[open_files_[f]] = true;
        return NoSyncOps::write(f, data, size);
    }
    bool commit(std::FILE* f) override {
        if (hit("commit")) return false;
        const bool ok = NoSyncOps::commit(f);
        if (ok) dirty_.erase(open_files_[f]);
        return ok;
    }
    int close(std::FILE* f) override {
        if (hit("close")) {
            std::fclose(f);
            return EOF;
        }
        open_files_.erase(f);
        return NoSyncOps::close(f);
    }
    int remove(const char* path) override {
        if (hit("remove")) return EIO;
        return NoSyncOps::remove(path);
    }
    int move_noreplace(const char* from, const char* to) override {
        if (hit("move")) return EIO;
        const int r = NoSyncOps::move_noreplace(from, to);
        if (r == 0) {
            pending_moves_.emplace_back(from, to);
            if (dirty_.erase(from) > 0) dirty_[to] = true;
        }
        return r;
    }
    bool sync_folder(const char* folder) override {
        if (hit("sync_folder")) return false;
        pending_moves_.clear();
        return NoSyncOps::sync_folder(folder);
    }

private:
    bool hit(const char* name) {
        ++steps;
        if (mode == Mode::count) names.push_back(name);
        if (steps != target) return false;
        if (mode == Mode::stop) ::_exit(0);
        if (mode == Mode::power_cut) {
            for (const auto& [path, dirty] : dirty_)
                if (dirty) ::truncate(path.c_str(), 0);
            for (auto it = pending_moves_.rbegin(); it != pending_moves_.rend(); ++it)
                ::rename(it->second.c_str(), it->first.c_str());
            ::_exit(0);
        }
        return mode == Mode::fail;
    }
    std::map<std::FILE*, std::string> open_files_;
    std::map<std::string, bool> dirty_;
    std::vector<std::pair<std::string, std::string>> pending_moves_;
};

// The steps (1-based) worth stopping at: every step, except that of a run of writes into the
// same file, which all leave the same kind of partial file, only the first two, the middle one
// and the last two are taken.
std::vector<int> distinct_steps(const std::vector<std::string>& names) {
    std::vector<int> out;
    for (std::size_t i = 0; i < names.size();) {
        std::size_t end = i + 1;
        if (names[i] == "write")
            while (end < names.size() && names[end] == "write") ++end;
        const std::size_t n = end - i;
        for (std::size_t j = 0; j < n; ++j)
            if (n <= 5 || j < 2 || j == n / 2 || j + 2 >= n) out.push_back(static_cast<int>(i + j) + 1);
        i = end;
    }
    return out;
}

// Runs `op` with the shim in a child process; the parent waits for it.
void run_in_child(StepShim& shim, const std::function<void()>& op) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        hmts::save::set_file_ops(&shim);
        op();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
}

class CrashConsistency : public ::testing::Test {
protected:
    void TearDown() override { hmts::save::set_file_ops(nullptr); }

    TempDir dir{"crash"};
    FakeHost host{(dir / "data").string()};
    std::string P;

    NoSyncOps no_sync;

    void SetUp() override {
        hmts::save::set_file_ops(&no_sync);
        ASSERT_TRUE(pc_save_prepare_paths());
        pc_save_make_dirs();
        P = pc_save_main_path();
    }
    void clear_folder() {
        for (const auto& e : fs::directory_iterator(fs::path(P).parent_path())) fs::remove_all(e.path());
    }
    // The image of a generation, built once per test: the steps set up the same files again and again.
    const Generation& generation(uint64_t g) {
        auto& slot = generations_[g];
        if (!slot) slot = std::make_unique<Generation>(dir.path(), g);
        return *slot;
    }
    // P and three backups: generations last, last-1, last-2, last-3.
    void four_saves(uint64_t last) {
        for (uint64_t g = last - 3; g <= last; ++g) ASSERT_TRUE(generation(g).write_to(P));
    }
    // The files of the save folder with their times: restoring them sets up the same start as
    // `setup` made it, without going through the save layer each time.
    struct SavedFile {
        fs::path path;
        orv::fixtures::Bytes bytes;
        fs::file_time_type time;
    };
    using Snapshot = std::vector<SavedFile>;
    Snapshot snapshot() const {
        Snapshot out;
        for (const auto& e : fs::directory_iterator(fs::path(P).parent_path())) {
            EXPECT_TRUE(e.is_regular_file()) << e.path();
            out.push_back({e.path(), read_bytes(e.path()), e.last_write_time()});
        }
        return out;
    }
    void restore(const Snapshot& files) {
        clear_folder();
        for (const SavedFile& f : files) {
            write_bytes(f.path, f.bytes);
            fs::last_write_time(f.path, f.time);
        }
    }
    std::map<uint64_t, std::unique_ptr<Generation>> generations_;

    // Stops at every step of `op` after `setup`; after each, recovery finds at least
    // `newest` and every generation of `kept` still exists; then a plain save succeeds.
    void every_step(Mode mode, const std::function<void()>& setup, const std::function<bool()>& op, uint64_t newest,
                    const std::set<uint64_t>& kept, uint64_t attempted) {
        StepShim counter;
        setup();
        const Snapshot start = snapshot();
        hmts::save::set_file_ops(&counter);
        ASSERT_TRUE(op());
        hmts::save::set_file_ops(&no_sync);
        const int total = counter.steps;
        ASSERT_GT(total, 3);
        for (int k = 1; k <= total; ++k) {
            SCOPED_TRACE("step " + std::to_string(k) + " (" + counter.names[k - 1] + ") of " + std::to_string(total));
            restore(start);
            StepShim shim;
            shim.mode = mode;
            shim.target = k;
            bool result = false;
            if (mode == Mode::fail) {
                hmts::save::set_file_ops(&shim);
                result = op();
                hmts::save::set_file_ops(&no_sync);
            } else {
                run_in_child(shim, [&] { op(); });
            }
            const uint64_t recovered = recovered_generation(P);
            EXPECT_GE(recovered, newest);
            // A complete ".write" of this save is the newest image whatever its file time.
            if (generation_of(P + ".write") == attempted) {
                EXPECT_EQ(recovered, attempted);
            }
            if (mode == Mode::fail && result) {
                EXPECT_EQ(recovered, attempted);
            }
            const auto present = generations_present(P);
            for (uint64_t g : kept) EXPECT_TRUE(present.count(g)) << "generation " << g << " lost";
            // Nothing is left that blocks the next save, and it lands.
            ASSERT_TRUE(generation(100).write_to(P));
            EXPECT_EQ(recovered_generation(P), 100u);
            EXPECT_EQ(generation_of(P + ".bak1"), std::max(recovered, newest));
        }
    }
};

TEST_F(CrashConsistency, SaveOverThreeBackups) {
    Generation next(dir.path(), 5);
    for (Mode mode : {Mode::fail, Mode::stop, Mode::power_cut}) {
        SCOPED_TRACE(static_cast<int>(mode));
        every_step(
            mode, [&] { clear_folder(), four_saves(4); }, [&] { return next.write_to(P); }, 4, {2, 3, 4}, 5);
    }
}

// The player set the clock back after the last save: every file the interrupted save makes
// carries a time before P's. The newest complete image still wins and none is lost.
TEST_F(CrashConsistency, SaveWithTheClockSetBack) {
    Generation next(dir.path(), 5);
    auto setup = [&] {
        clear_folder();
        four_saves(4);
        for (const auto& e : fs::directory_iterator(fs::path(P).parent_path()))
            fs::last_write_time(e.path(), fs::file_time_type::clock::now() + std::chrono::hours(2));
    };
    for (Mode mode : {Mode::stop, Mode::power_cut}) {
        SCOPED_TRACE(static_cast<int>(mode));
        every_step(
            mode, setup, [&] { return next.write_to(P); }, 4, {2, 3, 4}, 5);
    }
    // The case in full: power lost between the commit of ".write" and its rename.
    setup();
    StepShim counter;
    hmts::save::set_file_ops(&counter);
    ASSERT_TRUE(next.write_to(P));
    hmts::save::set_file_ops(&no_sync);
    int after_commit = 0;
    for (std::size_t i = 0; i < counter.names.size(); ++i)
        if (counter.names[i] == "close") after_commit = static_cast<int>(i) + 2;
    ASSERT_GT(after_commit, 0);
    setup();
    StepShim cut;
    cut.mode = Mode::power_cut;
    cut.target = after_commit;
    run_in_child(cut, [&] { next.write_to(P); });
    ASSERT_EQ(generation_of(P + ".write"), 5u);
    ASSERT_LT(fs::last_write_time(P + ".write"), fs::last_write_time(P));
    EXPECT_EQ(recovered_generation(P), 5u);
    ASSERT_TRUE(Generation(dir.path(), 6).write_to(P));
    EXPECT_EQ(generation_of(P), 6u);
    EXPECT_EQ(generation_of(P + ".bak1"), 5u);
    EXPECT_EQ(generation_of(P + ".bak2"), 4u);
    EXPECT_EQ(generation_of(P + ".bak3"), 3u);
}

TEST_F(CrashConsistency, FirstSave) {
    Generation first(dir.path(), 1);
    for (Mode mode : {Mode::fail, Mode::stop, Mode::power_cut}) {
        SCOPED_TRACE(static_cast<int>(mode));
        every_step(
            mode, [&] { clear_folder(); }, [&] { return first.write_to(P); }, 0, {}, 1);
    }
}

// A complete, newer ".write" left by an interrupted save is promoted before the next save.
TEST_F(CrashConsistency, SaveThatPromotesANewerLeftover) {
    Generation next(dir.path(), 6);
    auto setup = [&] {
        clear_folder();
        four_saves(4);
        place_generation(P + ".write", 5);
    };
    for (Mode mode : {Mode::fail, Mode::stop, Mode::power_cut}) {
        SCOPED_TRACE(static_cast<int>(mode));
        every_step(
            mode, setup, [&] { return next.write_to(P); }, 5, {3, 4, 5}, 6);
    }
}

TEST_F(CrashConsistency, ImportIsAllOrNothing) {
    const std::string src = (dir / "old/Hollowmeresave_RIZA.tsi").string();
    place_generation(src, 7);
    const auto source_bytes = read_bytes(src);
    StepShim counter;
    hmts::save::set_file_ops(&counter);
    ASSERT_TRUE(pc_import_legacy_save(src.c_str(), P.c_str()));
    hmts::save::set_file_ops(&no_sync);
    const std::vector<int> steps = distinct_steps(counter.names);
    ASSERT_LT(steps.size(), counter.names.size()) << "the copy is written in several chunks";
    for (Mode mode : {Mode::fail, Mode::stop, Mode::power_cut}) {
        for (int k : steps) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + " step " + std::to_string(k) + " (" +
                         counter.names[k - 1] + ") of " + std::to_string(counter.steps));
            clear_folder();
            StepShim shim;
            shim.mode = mode;
            shim.target = k;
            if (mode == Mode::fail) {
                hmts::save::set_file_ops(&shim);
                pc_import_legacy_save(src.c_str(), P.c_str());
                hmts::save::set_file_ops(&no_sync);
            } else {
                run_in_child(shim, [&] { pc_import_legacy_save(src.c_str(), P.c_str()); });
            }
            EXPECT_EQ(read_bytes(src), source_bytes);
            // The target is either absent or the whole source.
            if (fs::exists(P)) {
                EXPECT_EQ(read_bytes(P), source_bytes);
            } else {
                // Importing again completes it (a stale ".import" is no obstacle).
                EXPECT_TRUE(pc_import_legacy_save(src.c_str(), P.c_str()));
            }
            EXPECT_EQ(generation_of(P), 7u);
        }
    }
}

} // namespace
