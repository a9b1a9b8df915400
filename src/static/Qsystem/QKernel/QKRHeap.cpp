/*
 * Carries the state and rules that heaps of different kinds share: a tree of address ranges, the
 * root, system and current heap pointers, and a list in each heap of objects to destroy. A
 * disposer looks up the heap that holds its own address while it is constructed and joins that
 * heap's list; dispose_all and dispose_range later run destructors from the list. Allocations that
 * name no heap go to the current heap, while frees that name none find their heap by address.
 * init_arena supplies the range for the root heap.
 */
#include "static/Qsystem/QKernel/QKRHeap.h"

#include <cstdlib>
#include <cstring>

#include "console/os/heap.h"
#include "console/os/memory.h"
#include "console/os/mutex.h"
#include "console/os/system_calls.h"
#include "static/Qsystem/report_channel.h"

QKRHeap* QKRHeap::root_heap = nullptr;
QKRHeap* QKRHeap::system_heap = nullptr;
QKRHeap* QKRHeap::current_heap = nullptr;
QKRHeapErrorHandler QKRHeap::error_handler = nullptr;
QKRArenaFigures QKRHeap::arena_figures;

namespace {

using vantor::os::address_of;

// The display-list interpreter reads 32-bit values in this range as segment addresses.
constexpr uintptr_t kSegmentLow = 0x03000000;
constexpr uintptr_t kSegmentHigh = 0x10000000;

} // namespace

// ---- disposers ----

QKRDisposer::QKRDisposer() : heap_(QKRHeap::find_from_root(this)), link_(this) {
    // An object whose address lies in no heap joins no list, so no dispose call reaches it.
    if (heap_ != nullptr) heap_->disposers_.append(&link_);
}

QKRDisposer::~QKRDisposer() {
    if (heap_ != nullptr) heap_->disposers_.remove(&link_);
    heap_ = nullptr;
}

void* QKRDisposer::operator new[](size_t) {
    OSPanic(__FILE__, __LINE__, "Allocation should go through QKR_NEW_ARRAY instead");
}
void* QKRDisposer::operator new[](size_t, int32_t) {
    OSPanic(__FILE__, __LINE__, "Allocation should go through QKR_NEW_ARRAY_ARGS instead");
}
void* QKRDisposer::operator new[](size_t, QKRHeap*, int32_t) {
    OSPanic(__FILE__, __LINE__, "Allocation should go through QKR_NEW_ARRAY_ARGS instead");
}

// When the heap cannot serve the request, the C library does. On that path the sign of the
// alignment is dropped, and a value below 8 or not a power of two becomes 8, since posix_memalign
// accepts powers of two only: -32 gives 32, 12 gives 8.
void* qkr_heap_new(size_t size, int32_t alignment, QKRHeap* heap) {
    void* p = size <= UINT32_MAX ? QKRHeap::alloc_from(static_cast<uint32_t>(size), alignment, heap) : nullptr;
    if (p != nullptr) return p;
    size_t align = alignment < 0 ? -static_cast<int64_t>(alignment) : static_cast<size_t>(alignment);
    if (align < 8) align = 8;
    if ((align & (align - 1)) != 0) align = 8;
    void* memory = nullptr;
    if (posix_memalign(&memory, align, size == 0 ? 1 : size) != 0) return nullptr;
    return memory;
}

void qkr_heap_delete(void* pointer) {
    if (pointer == nullptr) return;
    // The address alone decides where the block goes back, which is how blocks from both sources
    // of qkr_heap_new can share one delete.
    if (QKRHeap* heap = QKRHeap::find_from_root(pointer)) {
        heap->release(pointer);
        return;
    }
    std::free(pointer);
}

void qkr_default_memory_error(QKRHeap*, uint32_t, int32_t) { OSPanic(__FILE__, __LINE__, "abort\n"); }

// The end is exclusive: a range that stops exactly at 0x03000000 is clear, and so is one that
// starts at 0x10000000.
bool qkr_range_clear_of_segments(const void* start, const void* end) {
    return address_of(end) <= kSegmentLow || address_of(start) >= kSegmentHigh;
}

// ---- heaps ----

QKRHeap::Lock::Lock(QKRHeap* heap) : heap_(heap) { os_lock_mutex(&heap_->mutex_); }
QKRHeap::Lock::~Lock() { os_unlock_mutex(&heap_->mutex_); }

QKRHeap::QKRHeap(void* start, uint32_t size, QKRHeap* parent, uint8_t error_flag)
    : start_(static_cast<uint8_t*>(start)), end_(static_cast<uint8_t*>(start) + size), size_(size), child_link_(this),
      error_flag_(error_flag) {
    os_init_mutex(&mutex_);
    // A heap without a parent takes over the system and current roles at once, but root_heap is
    // left for the caller to set.
    if (parent == nullptr) {
        system_heap = this;
        current_heap = this;
    } else {
        parent->children_.append(&child_link_);
        // A child takes each role only while the root still holds it, so later children leave an
        // earlier choice alone.
        if (system_heap == root_heap) system_heap = this;
        if (current_heap == root_heap) current_heap = this;
    }
    if (error_flag == 1 && error_handler == nullptr) error_handler = qkr_default_memory_error;
}

QKRHeap::~QKRHeap() {
    // Unlinking comes first so that the fallback chosen below, the root's first remaining child or
    // else the root, cannot be this heap.
    child_link_.unlink();
    if (this == root_heap) {
        root_heap = system_heap = current_heap = nullptr;
    } else {
        QKRHeap* fallback = root_heap;
        if (root_heap != nullptr && root_heap->children_.first() != nullptr)
            fallback = root_heap->children_.first()->object_as<QKRHeap>();
        if (current_heap == this) current_heap = fallback;
        if (system_heap == this) system_heap = fallback;
    }
    disposers_.release_links();
    children_.release_links();
}

void QKRHeap::report_failure(uint32_t size, int32_t alignment) {
    qsu_report(":::cannot alloc memory (0x%x byte).\n", size);
    if (error_flag_ == 1 && error_handler != nullptr) error_handler(this, size, alignment);
}

void QKRHeap::dispose_all() {
    // The head is fetched afresh on each pass because a destructor unregisters its own link and
    // may destroy other listed objects too.
    while (QSUPtrLink* link = disposers_.first()) {
        QKRDisposer* d = link->object_as<QKRDisposer>();
        d->~QKRDisposer();
        // A destructor that failed to unregister must not keep the loop going forever.
        if (disposers_.first() == link) disposers_.remove(link);
    }
}

void QKRHeap::dispose_range(const void* begin, const void* end) {
    QSUPtrLink* kept = nullptr;
    QSUPtrLink* link = disposers_.first();
    while (link != nullptr) {
        void* object = link->object();
        if (address_of(object) >= address_of(begin) && address_of(object) < address_of(end)) {
            QKRDisposer* d = static_cast<QKRDisposer*>(object);
            d->~QKRDisposer();
            if (link->list() == &disposers_) disposers_.remove(link);
            // The link sat inside the destroyed object, so the walk goes on from the last
            // survivor. With A outside the range and B and C inside, destroying B leaves kept at
            // A, whose next is now C.
            link = kept != nullptr ? kept->next() : disposers_.first();
        } else {
            kept = link;
            link = link->next();
        }
    }
}

bool QKRHeap::dispose_block(const void* pointer, uint32_t size) {
    dispose_range(pointer, static_cast<const uint8_t*>(pointer) + size);
    return false;
}

void* QKRHeap::alloc_from(uint32_t size, int32_t alignment, QKRHeap* heap) {
    if (heap == nullptr) heap = current_heap;
    return heap != nullptr ? heap->allocate(size, alignment) : nullptr;
}

void QKRHeap::free_to(void* pointer, QKRHeap* heap) {
    // Unlike qkr_heap_delete, a pointer that belongs to no heap is ignored here and not passed to
    // the C library.
    if (heap == nullptr) heap = find_from_root(pointer);
    if (heap != nullptr) heap->release(pointer);
}

uint32_t QKRHeap::block_size_of(const void* pointer, QKRHeap* heap) {
    if (heap == nullptr) heap = find_from_root(pointer);
    // 0xFFFFFFFF tells the caller that no heap holds the pointer.
    return heap != nullptr ? static_cast<uint32_t>(heap->block_size(pointer)) : 0xFFFFFFFFu;
}

// Returns the deepest heap around the address. A subtree is skipped as soon as its top heap's
// range misses, so this relies on children lying inside their parent. An address equal to end_
// still counts as a hit.
QKRHeap* QKRHeap::find(const void* address) {
    if (address_of(address) < address_of(start_) || address_of(address) > address_of(end_)) return nullptr;
    for (QSUPtrLink* link = children_.first(); link != nullptr; link = link->next())
        if (QKRHeap* found = link->object_as<QKRHeap>()->find(address)) return found;
    return this;
}

// Children are asked before this heap's own range is tested, so a child outside its parent's range
// is found too. Here end_ is exclusive.
QKRHeap* QKRHeap::find_all(const void* address) {
    for (QSUPtrLink* link = children_.first(); link != nullptr; link = link->next())
        if (QKRHeap* found = link->object_as<QKRHeap>()->find_all(address)) return found;
    return address_of(address) >= address_of(start_) && address_of(address) < address_of(end_) ? this : nullptr;
}

QKRHeap* QKRHeap::find_from_root(const void* address) {
    return root_heap != nullptr ? root_heap->find(address) : nullptr;
}

// Searches all levels below this heap; the heap does not count as its own sub-heap.
bool QKRHeap::is_sub_heap(const QKRHeap* heap) const {
    for (QSUPtrLink* link = children_.first(); link != nullptr; link = link->next()) {
        const QKRHeap* child = link->object_as<QKRHeap>();
        if (child == heap || child->is_sub_heap(heap)) return true;
    }
    return false;
}

// Handing back the previous heap lets a caller restore it afterwards.
QKRHeap* QKRHeap::become_system_heap(QKRHeap* heap) {
    QKRHeap* previous = system_heap;
    system_heap = heap;
    return previous;
}

QKRHeap* QKRHeap::become_current_heap(QKRHeap* heap) {
    QKRHeap* previous = current_heap;
    current_heap = heap;
    return previous;
}

QKRHeapErrorHandler QKRHeap::set_error_handler(QKRHeapErrorHandler handler) {
    QKRHeapErrorHandler previous = error_handler;
    // Passing null installs the panicking default, so after this call a handler is set in every
    // case.
    error_handler = handler != nullptr ? handler : qkr_default_memory_error;
    return previous;
}

// The size is rounded up to whole words, so both buffers need that room: 5 bytes copy 8. The
// ranges may overlap.
void QKRHeap::copy_words(void* destination, const void* source, uint32_t size) {
    std::memmove(destination, source, size_t{(size + 3) / 4} * 4);
}

bool QKRHeap::init_arena(uint8_t** start, uint32_t* size, int32_t heap_count) {
    auto* lo = static_cast<uint8_t*>(os_get_arena_lo());
    auto* hi = static_cast<uint8_t*>(os_get_arena_hi());
    if (lo == nullptr || hi == nullptr || lo >= hi) return false;
    void* first = os_init_alloc(lo, hi, heap_count);
    if (first == nullptr) return false;
    // The start rounds up and the end rounds down to 32 bytes, keeping the range inside the arena:
    // 0x1001 becomes 0x1020 and 0x2FFF becomes 0x2FE0.
    auto* begin = reinterpret_cast<uint8_t*>((address_of(first) + 31) & ~uintptr_t{31});
    auto* end = reinterpret_cast<uint8_t*>(address_of(hi) & ~uintptr_t{31});
    if (begin >= end || static_cast<uint64_t>(end - begin) > UINT32_MAX) return false;
    uint8_t* memory = static_cast<uint8_t*>(os_physical_to_host(0));
    arena_figures.memory_start = memory;
    arena_figures.code_end = begin;
    arena_figures.user_start = begin;
    arena_figures.user_end = end;
    if (memory != nullptr) std::memcpy(&arena_figures.memory_size, memory + vantor::os::kBootInfoMemorySize, 4);
    // Moving both bounds to the end leaves the arena empty, so the range just handed out is not
    // offered again.
    os_set_arena_lo(end);
    os_set_arena_hi(end);
    *start = begin;
    *size = static_cast<uint32_t>(end - begin);
    return true;
}
