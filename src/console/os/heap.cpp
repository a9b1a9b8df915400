/*
 * Manages several heaps inside one arena, with bookkeeping kept in the memory itself.
 * os_init_alloc must succeed first: it puts the descriptor table at the front and fixes the bounds
 * that later ranges are checked against. Each heap chains its cells on a free list in address
 * order and an allocated list; allocating moves a cell from the first to the second, and freeing
 * moves it back and merges it with touching neighbours. The cell sizes on both lists add up to the
 * descriptor's size, which os_check_heap verifies. The state is shared and unlocked, so callers
 * must serialise their calls.
 */
#include "console/os/heap.h"

#include "console/os/memory.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace vantor::os {
namespace {

// Must stay a power of two, because the rounding below masks with kAlign - 1.
constexpr uintptr_t kAlign = 32;
constexpr int64_t kHeader = 32;
// A header plus 32 usable bytes. A smaller remainder is not made into a cell of its own.
constexpr int64_t kMinCell = 64;

OSHeapDescriptor* g_heaps = nullptr;
int32_t g_heap_count = 0;
char* g_arena_start = nullptr;
char* g_arena_end = nullptr;
OSHeapHandle g_current = -1;

// With kAlign 32, 0x1001 rounds up to 0x1020 and down to 0x1000; aligned addresses stay as they
// are.
char* round_up(const void* p) { return reinterpret_cast<char*>((address_of(p) + kAlign - 1) & ~(kAlign - 1)); }
char* round_down(const void* p) { return reinterpret_cast<char*>(address_of(p) & ~(kAlign - 1)); }
char* end_of(const OSHeapCell* c) { return reinterpret_cast<char*>(const_cast<OSHeapCell*>(c)) + c->size; }

// A size of -1 marks an unused descriptor, so a handle stops being valid as soon as its heap is
// destroyed.
bool valid_handle(OSHeapHandle h) { return g_heaps != nullptr && h >= 0 && h < g_heap_count && g_heaps[h].size >= 0; }

// Expects rounded bounds. The upper limit exists because a cell stores its size in an int32_t.
bool valid_range(const char* start, const char* end) {
    return start < end && g_arena_start != nullptr && start >= g_arena_start && end <= g_arena_end &&
           end - start >= kMinCell && end - start <= std::numeric_limits<int32_t>::max();
}

bool in_arena(const OSHeapCell* cell) {
    const char* p = reinterpret_cast<const char*>(cell);
    return g_arena_start != nullptr && p >= g_arena_start && p + kHeader <= g_arena_end && address_of(p) % kAlign == 0;
}

OSHeapCell* make_cell(char* at, int64_t size) {
    auto* cell = reinterpret_cast<OSHeapCell*>(at);
    cell->prev = nullptr;
    cell->next = nullptr;
    cell->size = static_cast<int32_t>(size);
    cell->pad = 0;
    cell->owner = nullptr;
    return cell;
}

// Leaves the cell's own links as they were; the callers put it on another list next, which
// overwrites them.
void unlink(OSHeapCell*& head, OSHeapCell* cell) {
    if (cell->prev != nullptr)
        cell->prev->next = cell->next;
    else
        head = cell->next;
    if (cell->next != nullptr) cell->next->prev = cell->prev;
}

void push_front(OSHeapCell*& head, OSHeapCell* cell) {
    cell->prev = nullptr;
    cell->next = head;
    if (head != nullptr) head->prev = cell;
    head = cell;
}

// Inserts in address order and merges with touching neighbours.
void insert_free(OSHeapCell*& head, OSHeapCell* cell) {
    OSHeapCell* prev = nullptr;
    OSHeapCell* next = head;
    while (next != nullptr && next < cell) {
        prev = next;
        next = next->next;
    }
    cell->prev = prev;
    cell->next = next;
    if (next != nullptr) next->prev = cell;
    if (prev != nullptr)
        prev->next = cell;
    else
        head = cell;
    // Merging forward comes first, so the backward merge below can take in the enlarged cell.
    // Freeing 0x140 between free cells 0x100 and 0x180, each 0x40 long, first grows it to 0x80 and
    // then grows 0x100 to 0xC0.
    if (next != nullptr && end_of(cell) == reinterpret_cast<char*>(next)) {
        cell->size += next->size;
        cell->next = next->next;
        if (cell->next != nullptr) cell->next->prev = cell;
    }
    if (prev != nullptr && end_of(prev) == reinterpret_cast<char*>(cell)) {
        prev->size += cell->size;
        prev->next = cell->next;
        if (prev->next != nullptr) prev->next->prev = prev;
    }
}

bool list_contains(const OSHeapCell* head, const OSHeapCell* cell) {
    for (; head != nullptr; head = head->next)
        if (head == cell) return true;
    return false;
}

// g_current is left alone because os_init_alloc has already set it to -1 when it calls this.
void clear_globals() {
    g_heaps = nullptr;
    g_heap_count = 0;
    g_arena_start = nullptr;
    g_arena_end = nullptr;
}

} // namespace

OSHeapHandle current_heap() { return g_current; }

const OSHeapDescriptor* heap_descriptor(OSHeapHandle heap) { return valid_handle(heap) ? &g_heaps[heap] : nullptr; }

} // namespace vantor::os

using namespace vantor::os;

extern "C" {

void* os_init_alloc(void* arena_start, void* arena_end, int32_t max_heaps) {
    char* start = static_cast<char*>(arena_start);
    char* end = static_cast<char*>(arena_end);
    if (start == nullptr || end == nullptr || max_heaps <= 0 || start >= end) return nullptr;
    // The descriptors need their natural alignment.
    char* array =
        reinterpret_cast<char*>((address_of(start) + alignof(OSHeapDescriptor) - 1) & ~(alignof(OSHeapDescriptor) - 1));
    // 24 is the descriptor size asserted in the header; the 64-bit product cannot overflow for a
    // large max_heaps.
    const int64_t table = int64_t{24} * max_heaps;
    if (array >= end || end - array < table + kMinCell) return nullptr;
    g_heaps = reinterpret_cast<OSHeapDescriptor*>(array);
    g_heap_count = max_heaps;
    for (int32_t i = 0; i < max_heaps; ++i) g_heaps[i] = OSHeapDescriptor{-1, 0, nullptr, nullptr};
    g_current = -1;
    // Heaps begin after the table: with the array at 0x1000 and 3 heaps, the table ends at 0x1048
    // and the arena starts at 0x1060.
    g_arena_start = round_up(array + table);
    g_arena_end = round_down(end);
    // The earlier check ran before rounding, which can eat up the last spare bytes, so the size is
    // tested again.
    if (g_arena_end < g_arena_start || g_arena_end - g_arena_start < kMinCell) {
        clear_globals();
        return nullptr;
    }
    return g_arena_start;
}

OSHeapHandle os_create_heap(void* start, void* end) {
    if (g_heaps == nullptr || start == nullptr || end == nullptr) return -1;
    // Rounds inwards, so the heap never uses bytes outside the caller's range.
    char* s = round_up(start);
    char* e = round_down(end);
    if (!valid_range(s, e)) return -1;
    for (OSHeapHandle h = 0; h < g_heap_count; ++h) {
        OSHeapDescriptor& d = g_heaps[h];
        if (d.size >= 0) continue;
        d.size = static_cast<int32_t>(e - s);
        d.allocated = nullptr;
        d.free = make_cell(s, e - s);
        return h;
    }
    return -1;
}

void os_destroy_heap(OSHeapHandle heap) {
    if (!valid_handle(heap)) return;
    // Only the descriptor is reset; the cells stay in memory untouched. The slot can be given out
    // again by os_create_heap.
    g_heaps[heap] = OSHeapDescriptor{-1, 0, nullptr, nullptr};
    if (g_current == heap) g_current = -1;
}

void os_add_to_heap(OSHeapHandle heap, void* start, void* end) {
    if (!valid_handle(heap) || start == nullptr || end == nullptr) return;
    char* s = round_up(start);
    char* e = round_down(end);
    if (!valid_range(s, e)) return;
    OSHeapDescriptor& d = g_heaps[heap];
    // Summed in 64 bits and tested before the list changes, so a refused range leaves the heap as
    // it was.
    const int64_t grown = int64_t{d.size} + (e - s);
    if (grown > std::numeric_limits<int32_t>::max()) return;
    insert_free(d.free, make_cell(s, e - s));
    d.size = static_cast<int32_t>(grown);
}

void* os_alloc_fixed(void* start, void* end) {
    if (g_heaps == nullptr || start == nullptr || end == nullptr) return nullptr;
    // Refused while any heap has allocated blocks, so the range can only be carved out of free
    // cells.
    for (OSHeapHandle h = 0; h < g_heap_count; ++h)
        if (g_heaps[h].size >= 0 && g_heaps[h].allocated != nullptr) return nullptr;
    // Rounds outwards so that the whole requested range is covered; the returned address can
    // therefore lie below start.
    char* s = round_down(start);
    char* e = round_up(end);
    if (!(s < e) || s < g_arena_start || e > g_arena_end) return nullptr;
    for (OSHeapHandle h = 0; h < g_heap_count; ++h) {
        OSHeapDescriptor& d = g_heaps[h];
        if (d.size < 0) continue;
        OSHeapCell* head = nullptr;
        OSHeapCell* tail = nullptr;
        auto append = [&](OSHeapCell* c) {
            c->prev = tail;
            c->next = nullptr;
            if (tail != nullptr)
                tail->next = c;
            else
                head = c;
            tail = c;
        };
        for (OSHeapCell* cell = d.free; cell != nullptr;) {
            // Next and both bounds are read before append or make_cell overwrites this header.
            // Pieces are appended in the order walked, which keeps the new list in address order.
            OSHeapCell* next = cell->next;
            char* cs = reinterpret_cast<char*>(cell);
            char* ce = end_of(cell);
            if (cs >= e || ce <= s) {
                append(cell);
            } else {
                int64_t kept = 0;
                if (s - cs >= kMinCell) { // the part before the range
                    append(make_cell(cs, s - cs));
                    kept += s - cs;
                }
                if (ce - e >= kMinCell) { // the part after it
                    append(make_cell(e, ce - e));
                    kept += ce - e;
                }
                // Removes the range and any leftover too small for a cell. For a cell
                // 0x1000-0x1200 and a range 0x1020-0x1100, the front 0x20 bytes are dropped, the
                // back 0x100 are kept and the heap shrinks by 0x100.
                d.size -= static_cast<int32_t>((ce - cs) - kept);
            }
            cell = next;
        }
        d.free = head;
    }
    return s;
}

void* os_alloc_from_heap(OSHeapHandle heap, uint32_t size) {
    if (!valid_handle(heap) || size == 0) return nullptr;
    // Adds the header and rounds up to 32: 1 byte needs 64 and 100 bytes need 160. The 64-bit sum
    // keeps a size near the uint32_t maximum from wrapping.
    const uint64_t needed = (uint64_t{size} + kHeader + kAlign - 1) & ~uint64_t{kAlign - 1};
    if (needed > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return nullptr;
    OSHeapDescriptor& d = g_heaps[heap];
    for (OSHeapCell* cell = d.free; cell != nullptr; cell = cell->next) {
        if (static_cast<uint64_t>(cell->size) < needed) continue;
        // First fit. A 256-byte cell splits for 160 and leaves 96; for 224 the remaining 32 are
        // too few, so the block gets the whole cell.
        if (static_cast<int64_t>(cell->size) - static_cast<int64_t>(needed) >= kMinCell) {
            OSHeapCell* rest =
                make_cell(reinterpret_cast<char*>(cell) + needed, cell->size - static_cast<int64_t>(needed));
            // The remainder takes over the cell's place in the list, so address order holds
            // without a search.
            rest->prev = cell->prev;
            rest->next = cell->next;
            if (rest->prev != nullptr)
                rest->prev->next = rest;
            else
                d.free = rest;
            if (rest->next != nullptr) rest->next->prev = rest;
            cell->size = static_cast<int32_t>(needed);
        } else {
            unlink(d.free, cell);
        }
        cell->owner = &d;
        push_front(d.allocated, cell);
        return reinterpret_cast<char*>(cell) + kHeader;
    }
    return nullptr;
}

void os_free_to_heap(OSHeapHandle heap, void* block) {
    if (!valid_handle(heap) || block == nullptr) return;
    auto* cell = reinterpret_cast<OSHeapCell*>(static_cast<char*>(block) - kHeader);
    // The cell must lie in the arena before its owner field is read.
    if (address_of(block) < kHeader || !in_arena(cell)) return;
    OSHeapDescriptor& d = g_heaps[heap];
    // A cell already freed has a null owner and is ignored, as is a block from another heap. The
    // list walk then confirms that the address really is an allocated cell.
    if (cell->owner != &d || !list_contains(d.allocated, cell)) return;
    unlink(d.allocated, cell);
    cell->owner = nullptr;
    insert_free(d.free, cell);
}

int32_t os_check_heap(OSHeapHandle heap) {
    if (!valid_handle(heap)) return -1;
    const OSHeapDescriptor& d = g_heaps[heap];
    int64_t total = 0;
    int64_t free_bytes = 0;
    auto walk = [&](const OSHeapCell* head, bool allocated) -> bool {
        if (head != nullptr && head->prev != nullptr) return false;
        for (const OSHeapCell* c = head; c != nullptr; c = c->next) {
            if (!in_arena(c) || c->size < kMinCell || c->size % kAlign != 0 || end_of(c) > g_arena_end) return false;
            if (allocated ? c->owner != &d : c->owner != nullptr) return false;
            if (c->next != nullptr && c->next->prev != c) return false;
            if (!allocated && c->next != nullptr && end_of(c) > reinterpret_cast<const char*>(c->next)) return false;
            total += c->size;
            // Stopping once the total passes the heap size also ends the walk when a damaged list
            // loops.
            if (total <= 0 || total > d.size) return false;
            if (!allocated) free_bytes += c->size - kHeader;
        }
        return true;
    };
    if (!walk(d.allocated, true) || !walk(d.free, false) || total != d.size) return -1;
    return static_cast<int32_t>(free_bytes);
}

uint32_t os_referent_size(void* block) {
    if (block == nullptr || address_of(block) < kHeader) return 0;
    auto* cell = reinterpret_cast<OSHeapCell*>(static_cast<char*>(block) - kHeader);
    if (!in_arena(cell) || cell->owner == nullptr) return 0;
    // Gives the usable size after rounding, not the size requested: a request for 100 bytes in a
    // 160-byte cell reports 128.
    return static_cast<uint32_t>(cell->size - kHeader);
}

OSHeapHandle os_set_current_heap(OSHeapHandle heap) {
    const OSHeapHandle previous = g_current;
    // An invalid handle changes nothing, yet the current heap is still returned.
    if (heap == -1 || valid_handle(heap)) g_current = heap;
    return previous;
}

// The callback must not allocate or free in these heaps, because the loop reads the cell's next
// link after the call.
void os_visit_allocated(void (*visit)(void* block, uint32_t size)) {
    if (visit == nullptr || g_heaps == nullptr) return;
    for (OSHeapHandle h = 0; h < g_heap_count; ++h) {
        if (g_heaps[h].size < 0) continue;
        for (OSHeapCell* c = g_heaps[h].allocated; c != nullptr; c = c->next)
            visit(reinterpret_cast<char*>(c) + kHeader, static_cast<uint32_t>(c->size - kHeader));
    }
}

} // extern "C"
