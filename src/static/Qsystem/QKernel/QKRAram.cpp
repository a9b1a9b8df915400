/*
 * Splits ARAM into areas, keeps a heap over the graphics area and moves data between main memory,
 * disc streams and ARAM. QKRAram::create makes the single instance, whose constructor reserves the
 * areas and builds the QKRAramHeap. main_to_aram and the disc loader take blocks from that heap
 * when the caller passes address 0. Copies made here end in QKRAramTransfer::order_sync, one at a
 * time under the transfer mutex, while a second mutex guards the block list. Without an instance,
 * or when its heap could not be made, loads that need a new block return null and loads to a given
 * address still work.
 */
#include "static/Qsystem/QKernel/QKRAram.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/aram/aram.h"
#include "console/os/memory.h"
#include "console/os/message_queue.h"
#include "console/os/mutex.h"
#include "console/os/retrace.h"
#include "console/os/system_calls.h"
#include "console/os/thread.h"
#include "framework/bytes/byte_order.h"
#include "static/Qsystem/QKernel/QKRDecomp.h"
#include "static/Qsystem/QKernel/QKRDvdFile.h"
#include "static/Qsystem/QKernel/disc_port.h"
#include "static/Qsystem/QSUStream.h"

// Invariant: address_ + size_ + free_size_ of one block is the address_ of the next, so the list
// describes the whole heap without a separate free list.
QSUPtrList QKRAramBlock::block_list;
QKRAram* QKRAram::instance = nullptr;
// When false, a failed read of a file's first 32 bytes is final: read_head does not wait and try
// again.
bool QKRDiscAramLoader::error_retry = true;

namespace {

// Rounds up to a multiple of 32, so 33 becomes 64. Values above 0xFFFFFFE0 are clamped, because
// adding 31 would wrap and turn a huge request into a tiny one.
uint32_t round32(uint32_t v) { return v > 0xFFFFFFE0u ? 0xFFFFFFE0u : (v + 31) & ~31u; }
using nimbrel::bytes::load_be32;
using vantor::os::address_of;

// The block list and each transfer are guarded by one recursive OS mutex each.
template <int Which>
OSMutexObject* shared_mutex() {
    // Each value of Which has its own statics. The lambda runs once, on first use, so the mutex is
    // initialised before anyone can lock it.
    static OSMutexObject* mutex = [] {
        static OSMutexObject m;
        os_init_mutex(&m);
        return &m;
    }();
    return mutex;
}
OSMutexObject* list_mutex() { return shared_mutex<0>(); }
OSMutexObject* transfer_mutex() { return shared_mutex<1>(); }

// Holds the mutex until the end of the scope, so the early returns in the methods below cannot
// leave it locked.
struct Locked {
    explicit Locked(OSMutexObject* m) : mutex(m) { os_lock_mutex(mutex); }
    ~Locked() { os_unlock_mutex(mutex); }
    OSMutexObject* mutex;
};

void check_aligned(const void* buffer, uint32_t address) {
    if ((address_of(buffer) & 31) != 0 && (address & 31) != 0)
        OSPanic(__FILE__, __LINE__, ":::address not 32Byte aligned.");
}

// Passes the null link at the end of the list through as a null block, so callers can test the
// result instead of the link.
QKRAramBlock* block_at(QSUPtrLink* link) { return link != nullptr ? link->object_as<QKRAramBlock>() : nullptr; }

} // namespace

// ---- blocks and the ARAM heap ----

QKRAramBlock::QKRAramBlock(uint32_t address, uint32_t size, uint32_t free_size, uint8_t group, uint8_t temporary)
    : link_(this), address_(address), size_(size), free_size_(free_size), group_(group), temporary_(temporary) {}

QKRAramBlock::~QKRAramBlock() {
    // The lock covers the membership test, the merge and the removal together, so alloc never sees
    // a block whose bytes are counted twice or not at all.
    Locked lock(list_mutex());
    // A block that is not linked into the list has no neighbour to give its bytes to.
    if (link_.list() != &block_list) return;
    if (QKRAramBlock* before = block_at(link_.prev())) {
        // The block's own bytes and the free bytes behind it both join the predecessor's free
        // space. With size 64 and 32 free, the predecessor gains 96, which keeps the addresses
        // contiguous.
        before->free_size_ += size_ + free_size_;
        block_list.remove(&link_);
    } else {
        free_size_ += size_;
        size_ = 0;
        block_list.remove(&link_);
    }
}

// The start is rounded up and the size down to 32, so a size of 1000 becomes 992. The list begins
// with one block of size 0 that owns all the free space; alloc carves from it, and it gives even
// the first allocation a predecessor to merge back into.
QKRAramHeap::QKRAramHeap(uint32_t address, uint32_t size)
    : owner_(QKRHeap::find_from_root(this)), head_(round32(address)), size_(size & ~31u) {
    if (owner_ == nullptr) owner_ = QKRHeap::system_heap;
    tail_ = head_ + size_;
    void* memory = qkr_heap_new(sizeof(QKRAramBlock), 8, owner_);
    auto* first = ::new (memory) QKRAramBlock(head_, 0, size_, 255, 0);
    Locked lock(list_mutex());
    QKRAramBlock::block_list.append(&first->link_);
}

QKRAramHeap::~QKRAramHeap() {
    // The block records live in main memory: give them back with the heap.
    for (;;) {
        // Works from the last block to the first, so each one merges into a predecessor that still
        // exists. The loop ends because the destructor of QKRAramBlock unlinks the block from the
        // list; without that, last() would return the same block again.
        QKRAramBlock* block;
        {
            Locked lock(list_mutex());
            block = block_at(QKRAramBlock::block_list.last());
        }
        if (block == nullptr) break;
        qkr_delete_object(block);
    }
}

int32_t QKRAramHeap::set_group(int32_t id) {
    // Affects later allocations only. The former group is returned so that a caller can put it
    // back afterwards.
    const int32_t previous = group_;
    group_ = static_cast<uint8_t>(id);
    return previous;
}

QKRAramBlock* QKRAramHeap::alloc(uint32_t size, bool from_tail) {
    // Held from the search to the insertion, so the space found cannot be taken by another thread
    // in between.
    Locked lock(list_mutex());
    size = round32(size);
    QKRAramBlock* chosen = nullptr;
    if (!from_tail) {
        // Starts above any possible free size, so the first block that fits is taken. The strict
        // comparison below keeps the earliest of equally good blocks.
        uint32_t best = 0xFFFFFFFFu;
        for (QSUPtrLink* l = QKRAramBlock::block_list.first(); l != nullptr; l = l->next()) {
            QKRAramBlock* b = block_at(l);
            if (b->free_size_ >= size && b->free_size_ < best) {
                chosen = b;
                best = b->free_size_;
                // An exact fit cannot be beaten, so the search stops.
                if (best == size) break;
            }
        }
    } else {
        for (QSUPtrLink* l = QKRAramBlock::block_list.last(); l != nullptr; l = l->prev()) {
            if (block_at(l)->free_size_ >= size) {
                chosen = block_at(l);
                break;
            }
        }
    }
    if (chosen == nullptr) return nullptr;
    // The record describing the block lives in main memory and only the payload is in ARAM. It is
    // allocated before chosen changes, so a failure here leaves the heap as it was.
    void* memory = qkr_heap_new(sizeof(QKRAramBlock), 8, owner_);
    if (memory == nullptr) return nullptr;
    QKRAramBlock* block;
    if (!from_tail) {
        // From the head, the new block starts right behind chosen's used bytes and inherits the
        // rest of its free space. In a fresh heap of 4096 bytes, alloc(100) gives size 128 at the
        // heap's start with 3968 free behind it, and chosen is left with 0 free.
        block =
            ::new (memory) QKRAramBlock(chosen->address_ + chosen->size_, size, chosen->free_size_ - size, group_, 0);
        chosen->free_size_ = 0;
    } else {
        // From the tail, the new block takes the last bytes of chosen's free space and has none of
        // its own. With 4096 free, a 128-byte block starts 3968 bytes into the gap, and chosen
        // keeps those 3968 free. Such blocks are marked temporary.
        block = ::new (memory)
            QKRAramBlock(chosen->address_ + chosen->size_ + chosen->free_size_ - size, size, 0, group_, 1);
        chosen->free_size_ -= size;
    }
    // The new block lies directly behind chosen in ARAM, so it must follow it in the list as well.
    // The destructor relies on this order when it merges.
    QKRAramBlock::block_list.insert(chosen->link_.next(), &block->link_);
    return block;
}

uint32_t QKRAramHeap::largest_free() {
    // The result is a snapshot: another thread may allocate as soon as the lock is gone, so a
    // later alloc of this size can still fail.
    Locked lock(list_mutex());
    uint32_t largest = 0;
    for (QSUPtrLink* l = QKRAramBlock::block_list.first(); l != nullptr; l = l->next())
        largest = std::max(largest, block_at(l)->free_size_);
    return largest;
}

uint32_t QKRAramHeap::free_total() {
    Locked lock(list_mutex());
    uint32_t total = 0;
    for (QSUPtrLink* l = QKRAramBlock::block_list.first(); l != nullptr; l = l->next())
        total += block_at(l)->free_size_;
    return total;
}

uint32_t QKRAramHeap::used_size(uint8_t group) {
    // Total minus free counts all groups at once. For other groups, only block sizes are summed,
    // not the free space behind them.
    if (group == 0) return size_ - free_total();
    Locked lock(list_mutex());
    uint32_t total = 0;
    for (QSUPtrLink* l = QKRAramBlock::block_list.first(); l != nullptr; l = l->next())
        if (block_at(l)->group_ == group) total += block_at(l)->size_;
    return total;
}

// ---- the ARAM manager ----

QKRAram* QKRAram::create(uint32_t audio_size, int32_t graphics_size, int32_t, int32_t, int32_t aram_priority) {
    // Later calls get the existing instance, and their sizes and priority are ignored.
    if (instance != nullptr) return instance;
    void* memory = qkr_heap_new(sizeof(QKRAram), 0, QKRHeap::system_heap);
    if (memory == nullptr) return nullptr;
    instance = ::new (memory) QKRAram(audio_size, graphics_size, aram_priority);
    // The stream copy and decompression run in the calling thread: no worker is started for
    // them. The ARAM thread waits on its queue.
    instance->resume();
    return instance;
}

// Areas are cut in the order audio, graphics, user, each limited to what is left. With 0x1000000
// bytes of ARAM, first at 0x4000 and 0x800000 asked for audio, 0x7FC000 remain; a negative
// graphics_size takes all of it and leaves no user area.
QKRAram::QKRAram(uint32_t audio_size, int32_t graphics_size, int32_t priority) : QKRThread(16 * 1024, 16, priority) {
    // Three reservation slots are enough for the ar_alloc calls below, which are at most three.
    // The array is a member because the ARAM layer may keep using it after this call.
    const uint32_t first = ARInit(reservations_, 3);
    const uint32_t size = ar_get_size();
    // All areas stay at size 0 and heap_ stays null. create still returns the instance, so users
    // of heap() must check it.
    if (first == 0 || size < first) return;
    const uint32_t available = size - first;
    audio_size_ = std::min(audio_size, available);
    const uint32_t rest = available - audio_size_;
    graphics_size_ = graphics_size < 0 ? rest : std::min(static_cast<uint32_t>(graphics_size), rest);
    user_size_ = rest - graphics_size_;
    audio_address_ = ar_alloc(audio_size_);
    graphics_address_ = ar_alloc(graphics_size_);
    if (user_size_ != 0) user_address_ = ar_alloc(user_size_);
    if (graphics_address_ == 0) return; // ARAM was taken already: no heap over nothing
    void* memory = qkr_heap_new(sizeof(QKRAramHeap), 0, QKRHeap::system_heap);
    if (memory != nullptr) heap_ = ::new (memory) QKRAramHeap(graphics_address_, graphics_size_);
}

QKRAram::~QKRAram() {
    // The thread is stopped first, before the members it belongs to are torn down.
    stop();
    if (instance == this) instance = nullptr;
    qkr_delete_object(heap_);
}

void* QKRAram::thread_body() {
    OSMessage message;
    // Messages are taken off the queue and dropped. The thread ends when receive_message reports
    // failure.
    while (receive_message(&message, OS_MESSAGE_BLOCK)) {}
    return nullptr;
}

// ---- transfers ----

namespace {

// Lives on the stack of order_sync and serves as both the request and the message. It must stay
// alive until the completion has arrived.
struct TransferOrder {
    OSMessageQueueObject done;
    OSMessage slot[1];
};

void transfer_done(void* request) {
    // The cast relies on order_sync passing the address of its TransferOrder as the first argument
    // of ar_dma_request.
    auto* order = static_cast<TransferOrder*>(request);
    os_send_message(&order->done, order, OS_MESSAGE_NOBLOCK);
}

} // namespace

bool QKRAramTransfer::order_sync(Direction direction, uintptr_t source, uintptr_t destination, uint32_t length) {
    Locked lock(transfer_mutex());
    TransferOrder order;
    os_init_message_queue(&order.done, order.slot, 1);
    // A DMA transfer bypasses the data cache. Going to ARAM, pending CPU writes must reach main
    // memory first; coming back, old cache lines must go or the CPU would read stale bytes.
    if (direction == kMainToAram) {
        os_dcache_flush_range(reinterpret_cast<void*>(source), length);
    } else {
        os_dcache_invalidate_range(reinterpret_cast<void*>(destination), length);
    }
    ar_dma_request(&order, 0, direction, 0, source, destination, length, transfer_done);
    // Does not wait: the completion callback has to run inside ar_dma_request. The result is true
    // only if its message is already queued.
    return os_receive_message(&order.done, nullptr, OS_MESSAGE_NOBLOCK) == 1;
}

// With expand 1 the first 32 bytes decide the path: kind 0 falls through to the plain copy, kind 2
// decodes straight from ARAM, and other kinds are copied to a temporary buffer first. A null
// buffer means one is allocated from heap and handed to the caller, while a given one must have
// room for the result. out_size is written on success only.
uint8_t* QKRAram::aram_to_main(uint32_t address, uint8_t* buffer, uint32_t length, int32_t expand, uint32_t maximum,
                               QKRHeap* heap, uint32_t* out_size) {
    check_aligned(buffer, address);
    const bool allocated = buffer == nullptr;
    if (expand == 1) {
        // Aligned to 32 so that the cache invalidation before the transfer touches no neighbouring
        // stack data.
        alignas(32) uint8_t head[32] = {};
        QKRAramTransfer::order_sync(QKRAramTransfer::kAramToMain, address, address_of(head), 32);
        const int32_t kind = QKRDecomp::check_compression(head);
        if (kind != 0) {
            // Bytes 4 to 7 of the header hold the decoded size, big-endian. A nonzero maximum cuts
            // the output short.
            uint32_t expanded = load_be32(head + 4);
            if (maximum != 0 && maximum < expanded) expanded = maximum;
            // Without a length, the input may run to the end of ARAM. The min keeps the
            // subtraction from wrapping when address lies beyond that end.
            const uint32_t input = length != 0 ? length : ar_get_size() - std::min(address, ar_get_size());
            if (expanded > szs::max_decoded_size(input)) return nullptr; // damaged header
            if (kind == 2) {
                if (allocated) buffer = static_cast<uint8_t*>(qkr_heap_new(expanded, 32, heap));
                if (buffer == nullptr) return nullptr;
                if (szs_aram_to_main(address, input, buffer, expanded, 0) != 0) {
                    // Frees only a buffer allocated here; the caller's own buffer is left to the
                    // caller, possibly partly written.
                    if (allocated) qkr_heap_delete(buffer);
                    return nullptr;
                }
            } else {
                auto* temp = static_cast<uint8_t*>(qkr_heap_new(round32(input), -32, heap));
                if (temp == nullptr) return nullptr;
                QKRAramTransfer::order_sync(QKRAramTransfer::kAramToMain, address, address_of(temp), input);
                if (allocated) buffer = static_cast<uint8_t*>(qkr_heap_new(expanded, 32, heap));
                const bool ok = buffer != nullptr && QKRDecomp::order_sync(temp, input, buffer, expanded, 0);
                qkr_heap_delete(temp);
                if (!ok) {
                    if (allocated) qkr_heap_delete(buffer);
                    return nullptr;
                }
            }
            if (out_size != nullptr) *out_size = expanded;
            return buffer;
        }
    }
    // Here length is taken literally; 0 does not mean the rest of ARAM as it does on the
    // compressed path.
    if (allocated) buffer = static_cast<uint8_t*>(qkr_heap_new(length, 32, heap));
    if (buffer == nullptr) return nullptr;
    QKRAramTransfer::order_sync(QKRAramTransfer::kAramToMain, address, address_of(buffer), length);
    if (out_size != nullptr) *out_size = length;
    return buffer;
}

uint8_t* QKRAram::aram_block_to_main(QKRAramBlock* block, uint8_t* buffer, uint32_t offset, uint32_t length,
                                     int32_t expand, uint32_t maximum, QKRHeap* heap, uint32_t* out_size) {
    if (block == nullptr) OSPanic(__FILE__, __LINE__, ":::Bad Aram Block specified.\n");
    if (((block->address() + offset) & 31) != 0) OSPanic(__FILE__, __LINE__, ":::address not 32Byte aligned.");
    if (offset >= block->size()) return nullptr;
    const uint32_t rest = block->size() - offset;
    // A length of 0 or one reaching past the block means the rest of it: with size 256 and offset
    // 64, that is 192 bytes.
    if (length == 0 || length > rest) length = rest;
    return aram_to_main(block->address() + offset, buffer, length, expand, maximum, heap, out_size);
}

// Address 0 asks for a new block from the ARAM heap; otherwise the data goes to the address and
// kAramGivenAddress comes back. That value is only a marker and must not be dereferenced or
// deleted. The heap argument serves the temporary decoding buffer, not the ARAM block.
QKRAramBlock* QKRAram::main_to_aram(const uint8_t* buffer, uint32_t address, uint32_t length, int32_t expand,
                                    uint32_t maximum, QKRHeap* heap) {
    check_aligned(buffer, address);
    QKRAramHeap* aram_heap = instance != nullptr ? instance->heap_ : nullptr;
    const int32_t kind = expand == 1 ? QKRDecomp::check_compression(buffer) : 0;
    QKRAramBlock* block = nullptr;
    if (kind != 0) {
        // The compressed bytes are bounded by the heap block holding them, else by `length`.
        const uint32_t held = QKRHeap::block_size_of(buffer, nullptr);
        const uint32_t source_size = held != 0xFFFFFFFFu ? held : length;
        if (source_size < szs::kHeaderSize) return nullptr;
        uint32_t expanded = load_be32(buffer + 4);
        if (maximum != 0 && maximum < expanded) expanded = maximum;
        // On this path length also limits the decoded output, so a header claiming 1000 bytes with
        // length 600 stores 600.
        if (length != 0 && length < expanded) expanded = length;
        if (address == 0) {
            if (aram_heap == nullptr || (block = aram_heap->alloc(expanded, false)) == nullptr) return nullptr;
            address = block->address();
        }
        auto* temp = static_cast<uint8_t*>(qkr_heap_new(round32(expanded), -32, heap));
        const bool ok = temp != nullptr && QKRDecomp::order_sync(buffer, source_size, temp, expanded, 0) &&
                        QKRAramTransfer::order_sync(QKRAramTransfer::kMainToAram, address_of(temp), address, expanded);
        qkr_heap_delete(temp);
        if (!ok) {
            // A block allocated above is given back, so a failed load does not use up ARAM.
            qkr_delete_object(block);
            return nullptr;
        }
    } else {
        if (address == 0) {
            if (aram_heap == nullptr || (block = aram_heap->alloc(length, false)) == nullptr) return nullptr;
            address = block->address();
        }
        QKRAramTransfer::order_sync(QKRAramTransfer::kMainToAram, address_of(buffer), address, length);
    }
    return block != nullptr ? block : kAramGivenAddress;
}

QKRAramBlock* QKRAram::main_to_aram_block(const uint8_t* buffer, QKRAramBlock* block, uint32_t length, int32_t expand,
                                          uint32_t maximum, QKRHeap* heap) {
    if (block == nullptr) OSPanic(__FILE__, __LINE__, ":::Bad Aram Block specified.\n");
    // The three limits below keep the write inside the block. Passing its address on, and not the
    // block itself, means that success yields kAramGivenAddress for a nonzero address.
    length = std::min(length, block->size());
    if (expand == 1) maximum = maximum == 0 ? block->size() : std::min(maximum, block->size());
    // Only with expand does length 0 mean the whole block; a plain copy of length 0 moves nothing.
    if (expand == 1 && length == 0) length = block->size();
    return main_to_aram(buffer, block->address(), length, expand, maximum, heap);
}

// ---- streams into ARAM ----

namespace {

uint8_t* g_trans_buffer = nullptr;
uint32_t g_trans_size = 0x8000;
QKRHeap* g_trans_heap = nullptr;

} // namespace

void QKRAramStream::set_trans_buffer(uint8_t* buffer, uint32_t size, QKRHeap* heap) {
    // The pointer is rounded up and the size down to 32, so 0x1010 becomes 0x1000. A null buffer
    // makes stream_to_aram allocate one for each call.
    g_trans_buffer =
        buffer != nullptr ? reinterpret_cast<uint8_t*>((address_of(buffer) + 31) & ~uintptr_t{31}) : nullptr;
    g_trans_size = size != 0 ? size & ~31u : 0x8000;
    g_trans_heap = heap;
}

// Copies in pieces of at most the transfer buffer's size. The return value counts bytes read from
// the stream, without the zero padding, so callers can compare it with what they expected.
uint32_t QKRAramStream::stream_to_aram(QSURandomInputStream* stream, uint32_t address, uint32_t length, uint32_t offset,
                                       uint32_t capacity) {
    uint8_t* buffer = g_trans_buffer;
    uint32_t size = g_trans_size != 0 ? g_trans_size : 0x8000;
    QKRHeap* heap = g_trans_heap != nullptr ? g_trans_heap : QKRHeap::current_heap;
    const bool temporary = buffer == nullptr;
    if (temporary) {
        buffer = heap != nullptr ? static_cast<uint8_t*>(heap->alloc(size, -32)) : nullptr;
        if (buffer == nullptr) {
            if (heap != nullptr) heap->list_blocks();
            OSPanic(__FILE__, __LINE__, "abort\n");
        }
    }
    // With a capacity, neither the data nor the padding may pass it.
    if (capacity != 0) length = std::min(length, capacity);
    stream->seek(static_cast<int32_t>(offset), 0);
    uint32_t done = 0;
    while (done < length) {
        const uint32_t want = std::min(size, length - done);
        const int32_t got = stream->read(buffer, static_cast<int32_t>(want));
        // The end of the stream or a read error ends the copy early; the caller sees this as a
        // smaller count.
        if (got <= 0) break;
        // Whole 32-byte units reach ARAM, as long as the capacity allows.
        uint32_t units = round32(static_cast<uint32_t>(got));
        if (capacity != 0) units = std::min(units, capacity - done);
        // The padding is cleared so that leftovers from an earlier piece do not reach ARAM.
        // Reading 100 bytes gives 128 units and 28 zero bytes, unless the capacity is smaller.
        if (units > static_cast<uint32_t>(got)) std::memset(buffer + got, 0, units - static_cast<uint32_t>(got));
        QKRAramTransfer::order_sync(QKRAramTransfer::kMainToAram, address_of(buffer), address + done, units);
        done += static_cast<uint32_t>(got);
    }
    if (temporary) qkr_heap_delete(buffer);
    return done;
}

// ---- disc files into ARAM ----

namespace {

bool read_head(QKRDvdFile* file, uint8_t* head) {
    for (int attempt = 0; attempt < kDiscReadAttempts; ++attempt) {
        if (attempt != 0) {
            if (!QKRDiscAramLoader::error_retry) return false;
            // Waits for a retrace between attempts instead of hammering the drive.
            vi_wait_for_retrace();
        }
        if (file->read_bytes_at(head, 32, 0) >= 0) return true;
    }
    return false;
}

// The order itself; `block` given: write into it and never past it.
QKRAramBlock* run(QKRDvdFile* file, uint32_t address, QKRAramBlock* block, int32_t expand, uint32_t start_offset,
                  uint32_t length) {
    // Serialises loads of the same file by different threads.
    Locked file_lock(file->aram_mutex());
    OSThreadObject* expected = nullptr;
    // The mutex is recursive, so the owning thread could enter a second time. The marker refuses
    // that, and returning before Release exists leaves the first load's marker in place.
    if (!file->aram_user().compare_exchange_strong(expected, os_get_current_thread())) return nullptr;
    // Built after file_lock and therefore destroyed before it: the marker is cleared while the
    // mutex is still held.
    struct Release {
        QKRDvdFile* file;
        ~Release() { file->aram_user().store(nullptr); }
    } release{file};
    QSUFileInputStream stream(file);

    const uint32_t file_length = static_cast<uint32_t>(file->length());
    int32_t kind = 0;
    uint32_t expanded = 0;
    if (expand == 1) {
        alignas(32) uint8_t head[32] = {};
        if (!read_head(file, head)) return nullptr;
        kind = file_length >= szs::kHeaderSize ? QKRDecomp::check_compression(head) : 0;
        expanded = load_be32(head + 4);
        if (length != 0 && length < expanded) expanded = length;
    }
    // For a file of 1000 bytes and length 0 this is 1024; for length 100 it is 128.
    const uint32_t transfer = round32(length != 0 && length < file_length ? length : file_length);
    QKRAramBlock* made = nullptr;
    // Zero means no limit, which applies when the caller named the address.
    uint32_t capacity = 0;
    if (block != nullptr) {
        address = block->address();
        capacity = block->size();
    } else if (address == 0) {
        QKRAramHeap* heap = QKRAram::instance != nullptr ? QKRAram::instance->heap() : nullptr;
        // Kind 2 needs room for the decoded data. Other kinds are stored as they are on disc, so
        // the rounded file length is enough.
        made = heap != nullptr ? heap->alloc(kind == 2 ? expanded : transfer, false) : nullptr;
        if (made == nullptr) return nullptr;
        address = made->address();
        capacity = made->size();
    }
    bool ok;
    if (kind == 2) {
        if (start_offset > expanded) {
            ok = false;
        } else {
            // For kind 2 the start offset counts in decoded bytes; in the other branch it counts
            // in file bytes.
            uint32_t output = expanded - start_offset;
            if (capacity != 0) output = std::min(output, capacity);
            ok = szs_disc_to_aram(file, address, file_length, output, start_offset, 0) == 0;
        }
    } else {
        // Everything from the start offset to the file's end (within the capacity) must arrive.
        uint32_t expected = std::min(transfer, file_length) - std::min(start_offset, file_length);
        if (capacity != 0) expected = std::min(expected, capacity);
        // The offset is tested first because transfer - start_offset would wrap if it were larger.
        ok = start_offset <= transfer && QKRAramStream::stream_to_aram(&stream, address, transfer - start_offset,
                                                                       start_offset, capacity) == expected;
    }
    if (!ok) {
        // Only a block made here is given back; a caller's block stays allocated.
        qkr_delete_object(made);
        return nullptr;
    }
    return made != nullptr ? made : (block != nullptr ? block : kAramGivenAddress);
}

} // namespace

QKRAramBlock* QKRDiscAramLoader::load_file(QKRDvdFile* file, uint32_t address, int32_t expand, uint32_t start_offset,
                                           uint32_t length) {
    return file != nullptr && file->is_open() ? run(file, address, nullptr, expand, start_offset, length) : nullptr;
}

QKRAramBlock* QKRDiscAramLoader::load(int32_t entry, uint32_t address, int32_t expand, uint32_t start_offset,
                                      uint32_t length) {
    // The file object lives only for this call, which is enough because the load finishes before
    // it returns.
    QKRDvdFile file(entry);
    return load_file(&file, address, expand, start_offset, length);
}

bool QKRDiscAramLoader::load_into(QKRDvdFile* file, QKRAramBlock* block, int32_t expand, uint32_t start_offset,
                                  uint32_t length) {
    // The address argument is 0 because run takes it, and the write limit, from the block.
    return file != nullptr && file->is_open() && block != nullptr &&
           run(file, 0, block, expand, start_offset, length) != nullptr;
}
