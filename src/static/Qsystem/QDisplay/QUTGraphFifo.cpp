/*
 * Allocates and releases the memory behind the GX command FIFOs. The shared started flag picks the
 * constructor's path: the first successful FIFO starts GX on its block, and later ones build their
 * own FIFO record and pointers. A failed allocation leaves block_ null, which create turns into a
 * null result and the destructor treats as nothing to release. The flag stays set after
 * destruction, so GX is started once.
 */
#include "static/Qsystem/QDisplay/QUTGraphFifo.h"

#include <new>

#include "console/gx/gx.h"
#include "static/Qsystem/QKernel/QKRDisposer.h"
#include "static/Qsystem/QKernel/QKRHeap.h"

namespace {

bool g_started = false;
QUTGraphFifo* g_current = nullptr;

// A later FIFO keeps its FIFO record in the head of its block.
constexpr uint32_t kFirstExtra = 160, kLaterHead = 128;
static_assert(sizeof(GXFifoObject) <= kLaterHead);

} // namespace

QUTGraphFifo* QUTGraphFifo::create(uint32_t size) {
    void* memory = qkr_heap_new(sizeof(QUTGraphFifo), 4, nullptr);
    if (memory == nullptr) return nullptr;
    auto* fifo = new (memory) QUTGraphFifo(size);
    if (fifo->block_ == nullptr) {
        fifo->~QUTGraphFifo();
        qkr_heap_delete(memory);
        return nullptr;
    }
    return fifo;
}

void QUTGraphFifo::destroy(QUTGraphFifo* fifo) {
    if (fifo == nullptr) return;
    fifo->~QUTGraphFifo();
    qkr_heap_delete(fifo);
}

QUTGraphFifo* QUTGraphFifo::current() { return g_current; }
bool QUTGraphFifo::started() { return g_started; }

QUTGraphFifo::QUTGraphFifo(uint32_t size) : size_((size + 31) & ~31u) {
    if (!g_started) {
        block_ = QKRHeap::alloc_from(size_ + kFirstExtra, 32, QKRHeap::system_heap);
        if (block_ == nullptr) return;
        // Rounding up moves the address by at most 31 bytes, which the 160 extra bytes cover.
        memory_ = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block_) + 31) & ~uintptr_t(31));
        object_ = gx_init(memory_, size_);
        g_started = true;
        g_current = this;
        return;
    }
    block_ = QKRHeap::alloc_from(size_ + kLaterHead, 32, QKRHeap::system_heap);
    if (block_ == nullptr) return;
    // The head is a multiple of 32, so the FIFO memory keeps the block's alignment.
    memory_ = static_cast<uint8_t*>(block_) + kLaterHead;
    object_ = new (block_) GXFifoObject{};
    gx_init_fifo_base(object_, memory_, size_);
    gx_init_fifo_pointers(object_, memory_, memory_);
}

QUTGraphFifo::~QUTGraphFifo() {
    if (block_ == nullptr) return;
    if (object_ != nullptr) gx_save_cpu_fifo(object_);
    uint8_t overflow = 0, underflow = 0, read_idle = 0, command_idle = 0, breakpoint = 0;
    // The block is freed only after the graphics processor reports its reading idle, or it could
    // still fetch commands from released memory.
    do gx_get_gp_status(&overflow, &underflow, &read_idle, &command_idle, &breakpoint);
    while (!read_idle);
    if (g_current == this) g_current = nullptr;
    qkr_heap_delete(block_);
    block_ = nullptr;
}
