// Shared set-up for the engine library tests: emulated main memory, a root heap over the OS
// arena, and a report console that records what the channels deliver.
#pragma once

#include <string>
#include <vector>

#include "static/Qsystem/QKernel/QKRExpHeap.h"

class QKRAram;
#include "static/Qsystem/report_channel.h"

#include "fixtures/resource_archives.h"

namespace engine_test {

// The two data archives with resource n being 32 + n bytes of the value n.
orv::fixtures::ResourceArchives data_resource_archives();

class RecordingConsole : public QUTConsoleOutput {
public:
    int32_t output_flags() const override { return flags; }
    void print_text(const char* text) override { lines.emplace_back(text); }
    std::string joined() const {
        std::string all;
        for (const auto& l : lines) all += l;
        return all;
    }
    int32_t flags = 3;
    std::vector<std::string> lines;
};

// Main memory of `memory_size` bytes and the root heap over it (once per process).
QKRExpHeap* root(uint32_t memory_size = 64u << 20);

// A heap of `size` bytes under the root, destroyed with the guard.
class ScopedHeap {
public:
    explicit ScopedHeap(uint32_t size, uint8_t error_flag = 0);
    ~ScopedHeap();
    QKRExpHeap* operator->() const { return heap_; }
    QKRExpHeap* get() const { return heap_; }

private:
    QKRExpHeap* heap_;
    QKRHeap* previous_current_;
    QKRHeap* previous_system_;
};

// The ARAM manager with 4 MiB of ARAM, made once in the root heap so that it outlives every
// test's heap.
QKRAram* aram();

// A system heap for archives' temporary buffers, set as the current heap too, and ARAM.
struct ArchiveEngine {
    ArchiveEngine();
    ~ArchiveEngine();
    ScopedHeap heap;
    QKRHeap* previous_system;
    QKRHeap* previous_current;
};

// Installs a recording report console for its lifetime.
class ScopedReports {
public:
    ScopedReports() : previous_(qsu_report_console()) { qsu_set_report_console(&console); }
    ~ScopedReports() { qsu_set_report_console(previous_); }
    RecordingConsole console;

private:
    QUTConsoleOutput* previous_;
};

} // namespace engine_test
