/*
 * Mounts two resource archives, carves a malloc arena out of the system heap, and looks up
 * numbered data resources in the archives. QW_Init2 mounts the first archive before it measures
 * the heap for the arena; QW_Init3 mounts the second. Lookups pick the archive by number and
 * answer null or 0 while it has no object. QW_ShutdownArchives undoes both, after which the init
 * calls can run again.
 */
#include "static/Qsystem/qw_archives.h"

#include <new>

#include "console/os/compat.h"
#include "console/os/system_calls.h"
#include "static/Qsystem/QKernel/QKRArchive.h"
#include "static/Qsystem/QKernel/QKRExpHeap.h"

namespace {

constexpr uint32_t kArenaReserve = 0x10000;

QKRAramArchive* g_archives[2] = {};
void* g_arena = nullptr;
uint32_t g_arena_size = 0;

void mount(int which, const char* caller, const char* name) {
    if (g_archives[which] != nullptr) return;
    os_trace_report("[PC] %s: mounting %s...\n", caller, name);
    // The heap gives raw memory and the placement new constructs the archive in it;
    // QW_ShutdownArchives later releases it with qkr_delete_object.
    void* memory = qkr_heap_new(sizeof(QKRAramArchive), 4, nullptr);
    g_archives[which] = memory != nullptr ? ::new (memory) QKRAramArchive : nullptr;
    const bool mounted = g_archives[which] != nullptr && QKRAramArchive::mount_path(g_archives[which], name, 1);
    if (mounted) {
        os_trace_report("[PC] %s: %s mounted successfully!\n", caller, name);
    } else {
        OSReport("[PC] %s: %s mount FAILED (continuing anyway)\n", caller, name);
    }
}

QKRArcEntry* entry_of(int32_t n) {
    if (n < 0 || n >= kDataResourceCount) return nullptr;
    // Number 23 goes to the first archive and number 24 to the second.
    QKRAramArchive* archive = g_archives[n < kDataResourceSecondFirst ? 0 : 1];
    return archive != nullptr ? archive->find_type_name(kDataResourceType, kDataResourceNames[n]) : nullptr;
}

} // namespace

const char* qw_data_resource_name(int32_t n) {
    return n >= 0 && n < kDataResourceCount ? kDataResourceNames[n] : nullptr;
}
QKRAramArchive* qw_archive(int which) { return which == 0 || which == 1 ? g_archives[which] : nullptr; }
void* qw_malloc_arena(uint32_t* size) {
    if (size != nullptr) *size = g_arena_size;
    return g_arena;
}

extern "C" {

void QW_Init2(void) {
    QKRHeap* system = QKRHeap::system_heap;
    if (system == nullptr) return;
    system->set_group(3);
    mount(0, "QW_Init2", "brakon_1st.arc");
    // The game's malloc arena: everything but a reserve of the largest free block, taken once.
    if (g_arena == nullptr) {
        const uint32_t largest = system->largest_free();
        // A block of exactly 0x10000 bytes is refused too, since the arena would have no bytes;
        // one of 0x50000 gives an arena of 0x40000.
        if (largest <= kArenaReserve) {
            OSReport("[PC] QW_Init2: no room for the malloc arena (largest free block %u bytes)\n", largest);
        } else {
            g_arena_size = largest - kArenaReserve;
            g_arena = system->alloc(g_arena_size, 32);
            if (g_arena == nullptr) g_arena_size = 0;
            malloc_arena_init(g_arena, g_arena_size);
        }
    }
    // Reached with or without an arena, so group 4 is set whenever there is a system heap.
    system->set_group(4);
}

void QW_Init3(void) { mount(1, "QW_Init3", "brakon_2nd.arc"); }

void QW_ShutdownArchives(void) {
    // The allocator lets go of the arena before its memory returns to the heap.
    malloc_arena_cleanup();
    if (g_arena != nullptr && QKRHeap::system_heap != nullptr) QKRHeap::system_heap->free(g_arena);
    g_arena = nullptr;
    g_arena_size = 0;
    // Taken by reference, so that clearing it empties the table slot and mount can fill it again.
    for (QKRAramArchive*& archive : g_archives) {
        if (archive == nullptr) continue;
        archive->unmount_cleanup();
        qkr_delete_object(archive);
        archive = nullptr;
    }
}

uint32_t QW_DataResourceAram(int32_t n) {
    if (n < 0 || n >= kDataResourceCount) return 0;
    QKRAramArchive* archive = g_archives[n < kDataResourceSecondFirst ? 0 : 1];
    return archive != nullptr ? archive->aram_address_of(kDataResourceType, kDataResourceNames[n]) : 0;
}

// The answer is 0 alike for a number out of range, an absent archive and a name not found.
uint32_t QW_DataResourceSize(int32_t n) {
    const QKRArcEntry* e = entry_of(n);
    return e != nullptr ? e->size : 0;
}

} // extern "C"
