// The console OS heap allocator: descriptors at the start of an arena, address-ordered free
// cells, first-fit allocation with 32-byte cells, coalescing frees, a checker and a dump.
#pragma once

#include <cstdint>

struct OSHeapDescriptor;

struct OSHeapCell {
    OSHeapCell* prev;
    OSHeapCell* next;
    int32_t size; // bytes of the cell, header included
    int32_t pad;
    OSHeapDescriptor* owner; // null for a free cell
};
static_assert(sizeof(OSHeapCell) == 32);

struct OSHeapDescriptor {
    int32_t size; // -1 when not in use
    int32_t pad;
    OSHeapCell* free;      // ascending addresses
    OSHeapCell* allocated; // most recent first
};
static_assert(sizeof(OSHeapDescriptor) == 24);

typedef int32_t OSHeapHandle;

extern "C" {

void* os_init_alloc(void* arena_start, void* arena_end, int32_t max_heaps);
OSHeapHandle os_create_heap(void* start, void* end);
void os_destroy_heap(OSHeapHandle heap);
void os_add_to_heap(OSHeapHandle heap, void* start, void* end);
void* os_alloc_fixed(void* start, void* end);
void* os_alloc_from_heap(OSHeapHandle heap, uint32_t size);
void os_free_to_heap(OSHeapHandle heap, void* block);
int32_t os_check_heap(OSHeapHandle heap); // free bytes without headers, or -1
uint32_t os_referent_size(void* block);
OSHeapHandle os_set_current_heap(OSHeapHandle heap);
void os_visit_allocated(void (*visit)(void* block, uint32_t size));
void OSDumpHeap(OSHeapHandle heap);

} // extern "C"

namespace vantor::os {

// The heap that os_set_current_heap chose (-1 = none).
OSHeapHandle current_heap();
// The descriptor of a valid handle, else null.
const OSHeapDescriptor* heap_descriptor(OSHeapHandle heap);

} // namespace vantor::os
