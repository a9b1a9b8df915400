// A disc port serving the files of a synthetic disc image (its file-system table parsed
// here), completing reads on a worker thread like the real disc layer. Reads can be made to
// fail or be held back to test retries and busy files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/disc_builder.h"
#include "static/Qsystem/QKernel/disc_port.h"

namespace engine_test {

class FakeDisc : public QKRDiscPort {
public:
    explicit FakeDisc(orv::fixtures::Bytes image);
    explicit FakeDisc(const orv::fixtures::DiscSpec& spec) : FakeDisc(orv::fixtures::build_disc_image(spec)) {}
    ~FakeDisc() override;

    int32_t path_to_entry(const char* path) override;
    void* open(int32_t entry, uint32_t* length) override;
    bool close(void* handle) override;
    bool read_async(void* handle, void* buffer, uint32_t length, uint32_t offset, Completion done,
                    void* context) override;
    void* open_dir(const char* path) override;
    bool read_dir(void* dir, DirEntry* out) override;
    void close_dir(void* dir) override;

    std::atomic<int> fail_reads{0};      // the next n reads fail with -1
    std::atomic<bool> hold_reads{false}; // reads wait until released
    std::atomic<int> reads{0};
    std::atomic<int> queued{0};
    std::atomic<int> open_files{0};
    void release_reads();

private:
    struct Entry {
        std::string path;
        bool directory;
        uint32_t offset; // files: disc offset; directories: parent
        uint32_t size;   // files: length; directories: next index
    };
    struct File {
        int32_t entry;
    };
    struct Dir {
        int32_t index;
        int32_t next;
        int32_t end;
    };
    struct Job {
        std::function<void()> run;
    };
    void worker();

    orv::fixtures::Bytes image_;
    std::vector<Entry> entries_;
    std::map<std::string, int32_t> by_path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

// Installs a fake disc as the engine's disc port for its lifetime.
class ScopedDisc {
public:
    explicit ScopedDisc(const orv::fixtures::DiscSpec& spec) : disc(spec), previous_(qkr_set_disc_port(&disc)) {}
    ~ScopedDisc() { qkr_set_disc_port(previous_); }
    FakeDisc disc;

private:
    QKRDiscPort* previous_;
};

orv::fixtures::DiscSpec disc_with(std::vector<orv::fixtures::DiscFile> files);

} // namespace engine_test
