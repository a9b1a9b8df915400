/*
 * Creates the root heap and the ARAM manager on first use and hands out child heaps that undo
 * themselves. In ArchiveEngine the ScopedHeap member is built first and brings up the root, then
 * aram() runs, then the new heap becomes system and current. The guards restore saved pointers, so
 * they must be nested.
 */
#include "engine_test_support.h"

#include "console/config/layer_config.h"
#include "console/os/memory.h"
#include "fixtures/resource_archives.h"
#include "static/Qsystem/QKernel/QKRAram.h"
#include "static/Qsystem/qw_archives.h"

namespace engine_test {

orv::fixtures::ResourceArchives data_resource_archives() {
    std::map<int, orv::fixtures::Bytes> contents;
    for (int n = 0; n < kDataResourceCount; ++n) contents[n] = orv::fixtures::Bytes(32 + n, static_cast<uint8_t>(n));
    return orv::fixtures::resource_archives(contents);
}

QKRExpHeap* root(uint32_t memory_size) {
    if (QKRHeap::root_heap == nullptr) {
        // Counts only on the call that creates the root; later callers get the existing heap
        // whatever size they pass.
        vantor::layer_config().mainMemorySize = memory_size;
        os_init();
        QKRExpHeap::create_root(1, 0);
    }
    return static_cast<QKRExpHeap*>(QKRHeap::root_heap);
}

ScopedHeap::ScopedHeap(uint32_t size, uint8_t error_flag) {
    QKRExpHeap* r = root();
    previous_current_ = QKRHeap::current_heap;
    previous_system_ = QKRHeap::system_heap;
    heap_ = QKRExpHeap::create(size, r, error_flag);
}

ScopedHeap::~ScopedHeap() {
    qkr_delete_object(heap_);
    QKRHeap::current_heap = previous_current_;
    QKRHeap::system_heap = previous_system_;
}

QKRAram* aram() {
    if (QKRAram::instance == nullptr) {
        QKRHeap* previous = QKRHeap::become_system_heap(root());
        vantor::layer_config().mem2Size = 4u << 20;
        QKRAram::create(0x10000, -1, 8, 7, 6);
        QKRHeap::become_system_heap(previous);
    }
    return QKRAram::instance;
}

ArchiveEngine::ArchiveEngine() : heap(0x400000) {
    aram();
    previous_system = QKRHeap::become_system_heap(heap.get());
    previous_current = QKRHeap::become_current_heap(heap.get());
}

ArchiveEngine::~ArchiveEngine() {
    // Runs before the heap member is destroyed, so neither pointer still names that heap when it
    // goes.
    QKRHeap::become_system_heap(previous_system);
    QKRHeap::become_current_heap(previous_current);
}

} // namespace engine_test
