// Heap dump to the layer log.
#include "console/log/log.h"
#include "console/os/heap.h"

namespace {

// "0x" and lowercase hexadecimal; a null address prints as "0x0".
uintptr_t a(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Prints the cell's address, not the block's, which is 32 bytes higher. A cell at 0x1000 of size
// 64 shows the end 0x1040.
void dump_cell(const OSHeapCell* c) {
    vantor::log_at(vantor::modules::os_alloc, VANTOR_LOG_INFO, "{:#x}\t{}\t{:#x}\t{:#x}\t{:#x}", a(c), c->size,
                   a(c) + static_cast<uintptr_t>(c->size), a(c->prev), a(c->next));
}

} // namespace

extern "C" void OSDumpHeap(OSHeapHandle heap) {
    // Leaves early when info logging is off, before the consistency check and the list walks cost
    // anything.
    if (!vantor::log_enabled(VANTOR_LOG_INFO)) return;
    const auto& module = vantor::modules::os_alloc;
    vantor::log_at(module, VANTOR_LOG_INFO, "OSDumpHeap({})", heap);
    const OSHeapDescriptor* d = vantor::os::heap_descriptor(heap);
    if (d == nullptr) {
        vantor::log_at(module, VANTOR_LOG_INFO, "--------Invalid");
        return;
    }
    // Checked before the lists are walked, so the loops below do not follow links that failed the
    // check. The check returns -1 for a broken heap; 0 is a valid count of free bytes.
    if (os_check_heap(heap) < 0) {
        vantor::log_at(module, VANTOR_LOG_INFO, "--------Broken");
        return;
    }
    vantor::log_at(module, VANTOR_LOG_INFO, "addr\tsize\t\tend\t\tprev\t\tnext");
    vantor::log_at(module, VANTOR_LOG_INFO, "--------Allocated");
    for (const OSHeapCell* c = d->allocated; c != nullptr; c = c->next) dump_cell(c);
    vantor::log_at(module, VANTOR_LOG_INFO, "--------Free");
    for (const OSHeapCell* c = d->free; c != nullptr; c = c->next) dump_cell(c);
}
