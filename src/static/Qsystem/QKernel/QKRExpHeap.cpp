/*
 * Manages one address range as blocks, each a header followed by its data. The blocks sit in two
 * lists: free blocks in address order, and used blocks in the order they were allocated. An
 * allocation carves a block out of the free list and appends it to the used list, and a release
 * puts it back in address order and merges it with free neighbours that touch it. Headers, data
 * and alignment gaps must always add up to the size of the range, which verify checks. Allocations
 * from the back are marked temporary, and each allocation carries the current group number, so
 * either kind can be freed in bulk.
 */
#include "static/Qsystem/QKernel/QKRExpHeap.h"

#include <cstring>
#include <new>

#include "console/os/memory.h"
#include "console/os/system_calls.h"
#include "static/Qsystem/report_channel.h"

namespace {

using vantor::os::address_of;
uint32_t low32(const void* p) { return static_cast<uint32_t>(address_of(p)); }
// Headers and data stay 8-byte aligned: records placed in engine heaps hold host pointers.
constexpr uint32_t kGrain = 8;
// Rounds up to a multiple of 8, so 13 becomes 16. Sizes above 0xFFFFFFF8 would wrap to 0 in the
// addition and are held at that value instead.
uint32_t round8(uint32_t size) { return size > 0xFFFFFFF8u ? 0xFFFFFFF8u : (size + kGrain - 1) & ~(kGrain - 1); }
QKRHeapBlock* header_at(void* p) { return static_cast<QKRHeapBlock*>(p); }

} // namespace

// A multiple of 16, so a range placed right after the record keeps the record's 16-byte alignment.
uint32_t QKRExpHeap::record_size() { return (sizeof(QKRExpHeap) + 15) & ~size_t{15}; }

QKRExpHeap::QKRExpHeap(void* start, uint32_t size, QKRHeap* parent, uint8_t error_flag)
    : QKRHeap(start, size, parent, error_flag) {
    reset_blocks();
}

QKRExpHeap::~QKRExpHeap() { dispose_all(); }

void QKRExpHeap::reset_blocks() {
    // The range becomes one free block, less its own header. Used blocks are forgotten without
    // being visited, so objects living in them must be destroyed before this runs.
    QKRHeapBlock* block = header_at(start_);
    block->signature = 0;
    block->flags = 0;
    block->group = 0;
    block->size = size_ - kHeader;
    block->prev = block->next = nullptr;
    free_head_ = free_tail_ = block;
    used_head_ = used_tail_ = nullptr;
}

QKRExpHeap* QKRExpHeap::create_root(int32_t heap_count, uint8_t error_flag) {
    // A repeated call returns the existing root heap and ignores its arguments.
    if (root_heap != nullptr) return static_cast<QKRExpHeap*>(root_heap);
    uint8_t* start = nullptr;
    uint32_t size = 0;
    if (!init_arena(&start, &size, heap_count) || size < record_size() + 2 * kHeader)
        OSPanic(__FILE__, __LINE__, ":::cannot create the root heap: the OS arena is empty or unusable\n");
    if (!qkr_range_clear_of_segments(start, start + size))
        OSPanic(__FILE__, __LINE__, ":::the OS arena lies in the display-list segment range\n");
    // The heap's own record occupies the start of the arena, and the managed range begins right
    // behind it.
    auto* heap = ::new (start) QKRExpHeap(start + record_size(), size - record_size(), nullptr, error_flag);
    root_heap = heap;
    return heap;
}

QKRExpHeap* QKRExpHeap::create(uint32_t size, QKRHeap* parent, uint8_t error_flag) {
    if (parent == nullptr) parent = root_heap;
    if (parent == nullptr) return nullptr;
    size &= ~15u;
    if (size < 144) return nullptr;
    // Record and range share one used block of the parent, so both go back to the parent together.
    void* block = parent->allocate(size, 16);
    if (block == nullptr) return nullptr;
    if (size < record_size() + kHeader) {
        parent->release(block);
        return nullptr;
    }
    auto* memory = static_cast<uint8_t*>(block);
    return ::new (memory) QKRExpHeap(memory + record_size(), size - record_size(), parent, error_flag);
}

QKRExpHeap* QKRExpHeap::create_in_place(void* memory, uint32_t size, QKRHeap* parent, uint8_t error_flag) {
    if (memory == nullptr) return nullptr;
    if (parent == nullptr) parent = find_from_root(memory);
    if (parent == nullptr) return nullptr;
    // The record and the range start 16-byte aligned whatever the memory's alignment.
    const uint32_t lead = static_cast<uint32_t>((16 - (address_of(memory) & 15)) & 15);
    // This also keeps the subtraction on the next line from wrapping. The range is tested again
    // afterwards because rounding it down can cost up to 15 bytes.
    if (size < lead + record_size() + kHeader) return nullptr;
    const uint32_t range = (size - lead - record_size()) & ~15u;
    if (range < kHeader) return nullptr;
    auto* bytes = static_cast<uint8_t*>(memory) + lead;
    return ::new (bytes) QKRExpHeap(bytes + record_size(), range, parent, error_flag);
}

// ---- list plumbing ----

void QKRExpHeap::set_free(QKRHeapBlock* block, QKRHeapBlock* prev, QKRHeapBlock* next) {
    // Links a block between two given neighbours, overwriting whatever they pointed to. This lets
    // the remainder of a split take the place of the original block in the list without a separate
    // removal.
    block->prev = prev;
    block->next = next;
    if (prev != nullptr)
        prev->next = block;
    else
        free_head_ = block;
    if (next != nullptr)
        next->prev = block;
    else
        free_tail_ = block;
}

void QKRExpHeap::remove_free(QKRHeapBlock* block) {
    // The block's own links are left as they were; only its neighbours and the list ends change.
    if (block->prev != nullptr)
        block->prev->next = block->next;
    else
        free_head_ = block->next;
    if (block->next != nullptr)
        block->next->prev = block->prev;
    else
        free_tail_ = block->prev;
}

void QKRExpHeap::remove_used(QKRHeapBlock* block) {
    if (block->prev != nullptr)
        block->prev->next = block->next;
    else
        used_head_ = block->next;
    if (block->next != nullptr)
        block->next->prev = block->prev;
    else
        used_tail_ = block->prev;
}

void QKRExpHeap::append_used(QKRHeapBlock* block) {
    if (block == nullptr) OSPanic(__FILE__, __LINE__, ":::ERROR! appendUsedList\n");
    // The signature marks a block as used: used_block_of refuses a header without it, and
    // recycle_free clears it again.
    block->signature = QKRHeapBlock::kSignature;
    block->next = nullptr;
    block->prev = used_tail_;
    if (used_tail_ != nullptr)
        used_tail_->next = block;
    else
        used_head_ = block;
    used_tail_ = block;
}

QKRHeapBlock* QKRExpHeap::split_front(QKRHeapBlock* block, uint32_t size, uint8_t group1, uint8_t flags1,
                                      uint8_t group2, uint8_t flags2) {
    block->group = group1;
    block->flags = flags1;
    // A remainder too small for a header cannot become a block, so the block keeps all its bytes
    // and may be larger than asked. If exactly a header is left over, the rest is a valid block
    // with no data.
    if (block->size < size || block->size - size < kHeader) return nullptr;
    QKRHeapBlock* rest = header_at(block->data() + size);
    rest->signature = 0;
    rest->group = group2;
    rest->flags = flags2;
    // The new header is paid for out of the remainder: splitting 96 bytes off a block of 256
    // leaves 160 - kHeader bytes of data. The rest is not in either list yet; the caller must link
    // it.
    rest->size = block->size - size - kHeader;
    rest->prev = rest->next = nullptr;
    block->size = size;
    return rest;
}

QKRHeapBlock* QKRExpHeap::split_back(QKRHeapBlock* block, uint32_t size, uint8_t group1, uint8_t flags1, uint8_t group2,
                                     uint8_t flags2) {
    // When no separate tail fits, the whole block becomes the allocation. Null tells the caller to
    // unlink it from the free list.
    if (block->size < size || block->size - size < kHeader) {
        block->group = group2;
        block->flags = QKRHeapBlock::kTemporary;
        return nullptr;
    }
    QKRHeapBlock* tail = header_at(block->data_end() - size - kHeader);
    tail->signature = 0;
    tail->group = group2;
    tail->flags = flags2 | QKRHeapBlock::kTemporary;
    tail->size = size;
    tail->prev = tail->next = nullptr;
    // The front part shrinks in place and keeps its links, so the free list needs no change after
    // a successful split.
    block->size -= size + kHeader;
    block->group = group1;
    block->flags = flags1;
    return tail;
}

// ---- allocation ----

void* QKRExpHeap::allocate(uint32_t size, int32_t alignment) {
    Lock lock(this);
    if (size < 4) size = 4;
    // Alignments up to 8 use the heap's 8-byte grain; larger ones align the data further.
    void* p;
    if (alignment >= 0 && alignment <= static_cast<int32_t>(kGrain)) {
        p = alloc_head(size);
    } else if (alignment > static_cast<int32_t>(kGrain)) {
        p = alloc_head_aligned(size, static_cast<uint32_t>(alignment));
    } else if (alignment >= -static_cast<int32_t>(kGrain)) {
        p = alloc_tail(size);
    } else {
        // Negating in 64 bits keeps the most negative int32_t from overflowing: it becomes
        // 2147483648, which fits the unsigned parameter.
        p = alloc_tail_aligned(size, static_cast<uint32_t>(-static_cast<int64_t>(alignment)));
    }
    if (p == nullptr) report_failure(size, alignment);
    return p;
}

void* QKRExpHeap::alloc_head(uint32_t size) {
    size = round8(size);
    QKRHeapBlock* best = nullptr;
    uint32_t best_size = 0xFFFFFFFFu;
    // Searches for the smallest block that fits, and the lowest address wins a tie. With free
    // sizes 64, 200 and 96, a request of 90 rounds to 96, takes 200 first, then switches to 96 and
    // stops on the exact match.
    for (QKRHeapBlock* b = free_head_; b != nullptr; b = b->next) {
        if (b->size >= size && b->size < best_size) {
            best = b;
            best_size = b->size;
            if (b->size == size) break;
        }
    }
    if (best == nullptr) return nullptr;
    QKRHeapBlock* prev = best->prev;
    QKRHeapBlock* next = best->next;
    if (QKRHeapBlock* rest = split_front(best, size, group_, 0, 0, 0)) {
        set_free(rest, prev, next);
    } else {
        // No remainder was split off, so the block leaves the free list with its few spare bytes
        // included.
        remove_free(best);
    }
    append_used(best);
    return best->data();
}

void* QKRExpHeap::alloc_head_aligned(uint32_t size, uint32_t alignment) {
    if ((alignment & (alignment - 1)) != 0) return nullptr;
    size = round8(size);
    QKRHeapBlock* best = nullptr;
    uint32_t best_size = 0xFFFFFFFFu;
    uint32_t best_gap = 0;
    for (QKRHeapBlock* b = free_head_; b != nullptr; b = b->next) {
        const uint32_t data = low32(b->data());
        // The gap is the distance from the block's data to the next aligned address. Data at
        // 0x1008 with an alignment of 32 moves up to 0x1020, a gap of 24.
        const uint32_t gap = ((data + alignment - 1) & ~(alignment - 1)) - data;
        // The sum is made in 64 bits because a size near the 32-bit limit plus the gap could wrap
        // and seem to fit.
        if (uint64_t{b->size} >= uint64_t{size} + gap && b->size < best_size) {
            best = b;
            best_size = b->size;
            best_gap = gap;
            if (b->size == size) break;
        }
    }
    if (best == nullptr) return nullptr;
    QKRHeapBlock* prev = best->prev;
    QKRHeapBlock* next = best->next;
    QKRHeapBlock* used;
    // The gap has room for the header of the aligned block, so the bytes before it stay a free
    // block of their own. The fit test guarantees that the first split succeeds, which is why its
    // result is not checked for null.
    if (best_gap >= kHeader) {
        used = split_front(best, best_gap - kHeader, 0, 0, 0, 0);
        QKRHeapBlock* rest = split_front(used, size, group_, 0, 0, 0);
        // The front piece keeps its place and its previous link. Only what follows it changes: the
        // remainder behind the allocation if there is one, else the old successor.
        best->next = rest != nullptr ? rest : next;
        if (rest != nullptr) {
            rest->prev = best;
            rest->next = next;
        }
        QKRHeapBlock* after = rest != nullptr ? rest : best;
        if (next != nullptr)
            next->prev = after;
        else
            free_tail_ = after;
    } else if (best_gap > 0) {
        // The gap is too small for a header, so the header itself slides up to sit just before the
        // aligned data. The block must be unlinked first, while its header is still intact at the
        // old address.
        remove_free(best);
        // Old and new header positions overlap, so the move goes through a local copy.
        QKRHeapBlock moved = *best;
        used = header_at(reinterpret_cast<uint8_t*>(best) + best_gap);
        *used = moved;
        used->size -= best_gap;
        // The gap is stored in the flags so that recycle_free can find where the block really
        // began and recover those bytes.
        QKRHeapBlock* rest = split_front(used, size, group_, static_cast<uint8_t>(best_gap), 0, 0);
        if (rest != nullptr) set_free(rest, prev, next);
    } else {
        used = best;
        QKRHeapBlock* rest = split_front(best, size, group_, 0, 0, 0);
        if (rest != nullptr)
            set_free(rest, prev, next);
        else
            remove_free(best);
    }
    append_used(used);
    return used->data();
}

void* QKRExpHeap::alloc_tail(uint32_t size) {
    size = round8(size);
    // Takes the first block that fits, starting from the highest address, rather than the best
    // fit. This keeps back allocations near the end of the range.
    for (QKRHeapBlock* b = free_tail_; b != nullptr; b = b->prev) {
        if (b->size < size) continue;
        QKRHeapBlock* used = split_back(b, size, 0, 0, group_, 0);
        // Null means the split marked the whole block for use, so it is moved to the used list as
        // it stands.
        if (used == nullptr) {
            remove_free(b);
            used = b;
        }
        append_used(used);
        return used->data();
    }
    return nullptr;
}

void* QKRExpHeap::alloc_tail_aligned(uint32_t size, uint32_t alignment) {
    if ((alignment & (alignment - 1)) != 0) return nullptr;
    for (QKRHeapBlock* b = free_tail_; b != nullptr; b = b->prev) {
        const uintptr_t end = address_of(b->data_end());
        // This test must come before the subtraction below, which could wrap for a size larger
        // than the end address.
        if (end - address_of(b->data()) < size) continue;
        // Rounding down moves the data start lower, and the extra bytes join the block. With the
        // end at 0x2000, a size of 100 and an alignment of 32, the data starts at 0x1F80 and the
        // block holds 128 bytes.
        const uintptr_t data = (end - size) & ~uintptr_t{alignment - 1};
        if (data < address_of(b->data())) continue;
        const uintptr_t used_size = end - data;
        if (b->size < used_size) continue;
        const uint32_t leftover = b->size - static_cast<uint32_t>(used_size);
        QKRHeapBlock* used = header_at(reinterpret_cast<void*>(data - kHeader));
        if (leftover >= kHeader) {
            b->size -= static_cast<uint32_t>(used_size) + kHeader;
            used->flags = QKRHeapBlock::kTemporary;
        } else {
            // The new header may overlap the old one, so the free block is unlinked before any
            // field is written. The leftover bytes in front are recorded in the flags, as in
            // alloc_head_aligned.
            remove_free(b);
            used->flags = static_cast<uint8_t>(QKRHeapBlock::kTemporary | leftover);
        }
        used->size = static_cast<uint32_t>(used_size);
        used->group = group_;
        append_used(used);
        return used->data();
    }
    return nullptr;
}

// ---- release ----

QKRHeapBlock* QKRExpHeap::used_block_of(const void* pointer) const {
    // The range and alignment are tested before the header is read, so a null or foreign pointer
    // is refused without touching memory outside the heap. Callers treat null as not a used block
    // of this heap.
    if (address_of(pointer) < address_of(start_) + kHeader || address_of(pointer) > address_of(end_) ||
        (address_of(pointer) & (kGrain - 1)) != 0)
        return nullptr;
    QKRHeapBlock* block = header_at(const_cast<uint8_t*>(static_cast<const uint8_t*>(pointer)) - kHeader);
    return block->signature == QKRHeapBlock::kSignature ? block : nullptr;
}

void QKRExpHeap::release(void* pointer) {
    Lock lock(this);
    // Pointers this heap does not recognise are ignored. No destructors run here, unlike in the
    // bulk releases below.
    if (QKRHeapBlock* block = used_block_of(pointer)) free_used(block);
}

void QKRExpHeap::free_used(QKRHeapBlock* block) {
    remove_used(block);
    recycle_free(block);
}

void QKRExpHeap::recycle_free(QKRHeapBlock* block) {
    block->signature = 0;
    // Moves the header back to where the block began before alignment and returns the gap to its
    // size. The flags hold the gap, so they may be cleared only after this step.
    if (const uint32_t gap = block->gap()) {
        QKRHeapBlock moved = *block;
        block = header_at(reinterpret_cast<uint8_t*>(block) - gap);
        *block = moved;
        block->size += gap;
    }
    block->flags = 0;
    block->group = 0;
    if (free_head_ == nullptr) {
        set_free(block, nullptr, nullptr);
    } else if (address_of(free_head_) > address_of(block)) {
        set_free(block, nullptr, free_head_);
        join_two(block);
    } else if (address_of(free_tail_) < address_of(block)) {
        QKRHeapBlock* last = free_tail_;
        set_free(block, last, nullptr);
        join_two(last);
    } else {
        QKRHeapBlock* f = free_head_;
        // Finds the free neighbours on either side, keeping the list in address order; join_two
        // relies on that order to recognise blocks that touch.
        while (f->next != nullptr && !(address_of(f) < address_of(block) && address_of(block) < address_of(f->next)))
            f = f->next;
        set_free(block, f, f->next);
        // The block absorbs its successor first, then its predecessor absorbs the result. In the
        // reverse order the block could already be part of its predecessor when its own stale
        // header was joined.
        join_two(block);
        join_two(f);
    }
}

void QKRExpHeap::join_two(QKRHeapBlock* block) {
    QKRHeapBlock* next = block->next;
    if (next == nullptr) return;
    const uintptr_t next_start = address_of(next) - next->gap();
    const uintptr_t block_end = address_of(block->data_end());
    // A block reaching past the start of its successor means that the headers are damaged, so the
    // heap stops here rather than merging them.
    if (block_end > next_start) {
        qsu_report(":::Heap may be broken. (block = %x)", low32(block));
        QKRHeap* current = current_heap;
        if (current != nullptr) current->list_blocks();
        OSPanic(__FILE__, __LINE__, ":::: Bad Block\n");
    }
    if (block_end != next_start) return;
    // The successor's header turns into data as well: touching blocks of 64 and 32 bytes become
    // one of 96 + kHeader.
    block->size += kHeader + next->gap() + next->size;
    block->next = next->next;
    if (next->next != nullptr)
        next->next->prev = block;
    else
        free_tail_ = block;
}

void QKRExpHeap::release_all() {
    Lock lock(this);
    // Objects are destroyed while the block lists still describe the heap; only then are the lists
    // reset.
    dispose_all();
    reset_blocks();
}

void QKRExpHeap::release_temporary() {
    Lock lock(this);
    for (QKRHeapBlock* b = used_head_; b != nullptr;) {
        QKRHeapBlock* next = b->next;
        if (b->flags & QKRHeapBlock::kTemporary) {
            // Objects inside the block are destroyed before its memory becomes free and can be
            // merged.
            dispose_block(b->data(), b->size);
            free_used(b);
            next = used_head_; // destructors may have freed other blocks: walk again
        }
        b = next;
    }
}

uint32_t QKRExpHeap::release_group(uint8_t id) {
    Lock lock(this);
    uint32_t freed = 0;
    for (QKRHeapBlock* b = used_head_; b != nullptr;) {
        QKRHeapBlock* next = b->next;
        if (b->group == id) {
            dispose_block(b->data(), b->size);
            free_used(b);
            // Counts the blocks freed by this loop; blocks that destructors release on their own
            // are not included.
            ++freed;
            next = used_head_; // destructors may have freed other blocks: walk again
        }
        b = next;
    }
    return freed;
}

int32_t QKRExpHeap::resize_block(void* pointer, uint32_t size) {
    Lock lock(this);
    QKRHeapBlock* block = used_block_of(pointer);
    if (block == nullptr) return -1;
    size = round8(size);
    if (size == block->size) return static_cast<int32_t>(size);
    if (size > block->size) {
        QKRHeapBlock* follower = nullptr;
        // Resizing never moves the data, so growth is possible only into a free block that starts
        // exactly where this one ends.
        for (QKRHeapBlock* f = free_head_; f != nullptr; f = f->next)
            if (address_of(f) == address_of(block->data_end())) follower = f;
        // The follower's header becomes usable too: a block of 64 with a free follower of 32 can
        // grow to 96 + kHeader. On failure nothing has been changed.
        if (follower == nullptr || uint64_t{size} > uint64_t{block->size} + kHeader + follower->size) return -1;
        remove_free(follower);
        block->size += follower->size + kHeader;
    }
    // The follower was absorbed whole, and the excess is cut off again here. A remainder of just a
    // header or less stays in the block, so the returned size can exceed the request.
    if (block->size - size > kHeader) {
        // The block's own group and flags are passed back in because split_front overwrites them;
        // losing the flags would lose the alignment gap and the temporary mark.
        QKRHeapBlock* rest = split_front(block, size, block->group, block->flags, 0, 0);
        recycle_free(rest);
    }
    return static_cast<int32_t>(block->size);
}

// ---- queries ----

int32_t QKRExpHeap::block_size(const void* pointer) {
    Lock lock(this);
    QKRHeapBlock* block = used_block_of(pointer);
    // The size may be larger than requested, because of rounding and remainders too small to split
    // off. Header and gap are not counted.
    return block != nullptr ? static_cast<int32_t>(block->size) : -1;
}

uint32_t QKRExpHeap::largest_free() {
    Lock lock(this);
    uint32_t largest = 0;
    for (QKRHeapBlock* b = free_head_; b != nullptr; b = b->next)
        if (b->size > largest) largest = b->size;
    return largest;
}

uint32_t QKRExpHeap::free_total() {
    Lock lock(this);
    uint32_t total = 0;
    // Counts data bytes only, without the headers of the free blocks.
    for (QKRHeapBlock* b = free_head_; b != nullptr; b = b->next) total += b->size;
    return total;
}

int32_t QKRExpHeap::set_group(int32_t id) {
    const int32_t previous = group_;
    // Affects later allocations only. The value is cut to 8 bits, so 256 becomes 0, and the
    // returned number lets a caller restore the old group.
    group_ = static_cast<uint8_t>(id);
    return previous;
}

uint32_t QKRExpHeap::group_used_size(uint8_t id) {
    Lock lock(this);
    uint32_t total = 0;
    for (QKRHeapBlock* b = used_head_; b != nullptr; b = b->next)
        if (b->group == id) total += b->size + kHeader;
    return total;
}

void QKRExpHeap::save_state(QKRHeapState* state, uint32_t id) {
    state->id = id;
    // Ids above 255 stand for the whole heap. In that case the headers of free blocks count as
    // used, since free_total leaves them out.
    state->used_size = id <= 255 ? group_used_size(static_cast<uint8_t>(id)) : size_ - free_total();
    uint32_t code = 0;
    for (QKRHeapBlock* b = used_head_; b != nullptr; b = b->next)
        if (id > 255 || b->group == id) code += low32(b) * 3;
    state->check_code = code;
}

bool QKRExpHeap::state_equal(const QKRHeapState& a, const QKRHeapState& b) {
    return a.used_size == b.used_size && a.check_code == b.check_code;
}

// ---- self-check and dumps ----

bool QKRExpHeap::verify() {
    Lock lock(this);
    bool ok = true;
    // A 64-bit total keeps damaged sizes from wrapping around to the expected value.
    uint64_t total = 0;
    const auto sane = [this](const QKRHeapBlock* b) {
        // The whole header must lie inside the range before any of its fields is read.
        return address_of(b) >= address_of(start_) && address_of(b) + kHeader <= address_of(end_);
    };
    for (QKRHeapBlock* b = used_head_; b != nullptr; b = b->next) {
        if (!sane(b)) {
            qsu_report(":::addr %08x: bad next pointer (%08x)\nabort\n", low32(b), low32(b));
            ok = false;
            break;
        }
        if (b->signature != QKRHeapBlock::kSignature) {
            qsu_report(":::addr %08x: bad heap signature. (%c%c)\n", low32(b), b->signature >> 8, b->signature & 0xFF);
            ok = false;
        }
        if (b->next != nullptr) {
            // The walk ends at a bad next pointer, because going on would read fields from an
            // address that may not hold a block.
            if (!sane(b->next) || b->next->signature != QKRHeapBlock::kSignature) {
                qsu_report(":::addr %08x: bad next pointer (%08x)\nabort\n", low32(b), low32(b->next));
                ok = false;
                break;
            }
            if (b->next->prev != b) {
                qsu_report(":::addr %08x: bad previous pointer (%08x)\n", low32(b->next), low32(b->next->prev));
                ok = false;
            }
        } else if (used_tail_ != b) {
            qsu_report(":::addr %08x: bad used list(REV) (%08x)\n", low32(b), low32(used_tail_));
            ok = false;
        }
        // The gap belongs to the block although it lies before its header; without it, aligned
        // blocks would make the total come out short.
        total += b->gap() + b->size + kHeader;
    }
    for (QKRHeapBlock* b = free_head_; b != nullptr; b = b->next) {
        if (!sane(b)) {
            ok = false;
            break;
        }
        total += b->size + kHeader;
        if (b->next != nullptr) {
            if (b->next->prev != b) {
                qsu_report(":::addr %08x: bad previous pointer (%08x)\n", low32(b->next), low32(b->next->prev));
                ok = false;
            }
            // Free blocks must rise in address without overlapping, as the merging in recycle_free
            // expects.
            if (address_of(b->next) < address_of(b->data_end())) {
                qsu_report(":::addr %08x: bad block size (%08x)\n", low32(b), b->size);
                ok = false;
            }
        } else if (free_tail_ != b) {
            qsu_report(":::addr %08x: bad used list(REV) (%08x)\n", low32(b), low32(free_tail_));
            ok = false;
        }
    }
    // Catches bytes lost or counted twice even when every link looks right.
    if (total != size_) {
        qsu_report(":::bad total memory block size (%08X, %08X)\n", size_, static_cast<uint32_t>(total));
        ok = false;
    }
    if (!ok) qsu_report(":::there is some error in this heap!\n");
    return ok;
}

void QKRExpHeap::print_used(QKRHeapBlock* b, uint32_t* total) {
    qsu_report("%s %08x: %08x  %3d %3d  (%08x %08x)\n", (b->flags & QKRHeapBlock::kTemporary) ? " temp" : "alloc",
               low32(b->data()), b->size, b->group, b->gap(), low32(b->prev), low32(b->next));
    *total += b->gap() + b->size + kHeader;
}

bool QKRExpHeap::list(bool by_address) {
    Lock lock(this);
    // The result comes from this check alone; the dump below is still printed when it fails.
    const bool result = verify();
    qsu_report(" attr  address:   size    gid aln   prev_ptr next_ptr\n");
    qsu_report("(Used Blocks)\n");
    if (used_head_ == nullptr) qsu_report(" NONE\n");
    uint32_t used_total = 0;
    uint32_t used_lines = 0;
    const auto bad = [](QKRHeapBlock* b) {
        qsu_report("xxxxx %08x: --------  --- ---  (-------- --------)\nabort\n", low32(b));
    };
    if (!by_address) {
        for (QKRHeapBlock* b = used_head_; b != nullptr; b = b->next) {
            // With a damaged signature the links cannot be relied on either, so the listing stops
            // at this block.
            if (b->signature != QKRHeapBlock::kSignature) {
                bad(b);
                break;
            }
            print_used(b, &used_total);
            ++used_lines;
        }
    } else {
        uintptr_t previous = 0;
        // Each pass picks the lowest address above the last one printed, which needs no memory and
        // leaves the list order alone. Blocks linked as 0x300, 0x100, 0x200 print as 0x100, 0x200,
        // 0x300.
        for (;;) {
            QKRHeapBlock* lowest = nullptr;
            for (QKRHeapBlock* b = used_head_; b != nullptr; b = b->next)
                if (address_of(b) > previous && (lowest == nullptr || address_of(b) < address_of(lowest))) lowest = b;
            if (lowest == nullptr) break;
            if (lowest->signature != QKRHeapBlock::kSignature) {
                bad(lowest);
                break;
            }
            print_used(lowest, &used_total);
            ++used_lines;
            previous = address_of(lowest);
        }
    }
    qsu_report("(Free Blocks)\n");
    if (free_head_ == nullptr) qsu_report(" NONE\n");
    uint32_t free_count = 0;
    for (QKRHeapBlock* b = free_head_; b != nullptr; b = b->next) {
        qsu_report("%s %08x: %08x  %3d %3d  (%08x %08x)\n", " free", low32(b->data()), b->size, b->group, b->gap(),
                   low32(b->prev), low32(b->next));
        ++free_count;
    }
    // The used share includes headers and alignment gaps of used blocks, but not the headers of
    // free ones.
    const float ratio = static_cast<float>(used_total) / static_cast<float>(size_) * 100.0f;
    qsu_report("%d / %d bytes (%6.2f%%) used (U:%d F:%d)\n", used_total, size_, static_cast<double>(ratio), used_lines,
               free_count);
    return result;
}

bool QKRExpHeap::list_blocks() { return list(false); }
bool QKRExpHeap::list_blocks_by_address() { return list(true); }
