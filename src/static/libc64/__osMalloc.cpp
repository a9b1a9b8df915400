/*
 * Allocation takes a free block from a linked list, cuts it to the rounded request and stamps its
 * header; release marks the block free and folds it into free neighbours that touch it. Public
 * calls such as arena_alloc_aligned and arena_free hold the arena's lock around helpers named
 * _unlocked, which must not lock again. arena_init has to run first, because it sets up the lock
 * that arena_set_region then takes. Walks through arena_next_block and arena_prev_block test the
 * magic number, and a damaged header ends in fail, which does not return.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/os/compat.h"
#include "console/os/message_queue.h"
#include "console/os/system_calls.h"
#include "static/compat/compat.h"
#include "static/libc64/arena.h"
#include "static/libc64/arena_internal.h"

// Zero turns the fill scan off for all arenas, whatever their ARENA_CHECK_FILL bit says.
int32_t arena_debug_check = 0;

namespace libc64 {

// The queue has one slot, so a second send blocks until unlock empties it. The lock is not
// recursive: a thread that takes it twice waits on itself.
void lock(Arena* arena) { os_send_message(&arena->lock, nullptr, OS_MESSAGE_BLOCK); }
void unlock(Arena* arena) { os_receive_message(&arena->lock, nullptr, OS_MESSAGE_NOBLOCK); }

void fail(int32_t line, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 255 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    OSReport("\033[41;37m%s\033[m", text);
    OSPanic(kSourceFile, line, "%s", "");
}

} // namespace libc64

using namespace libc64;

namespace {

constexpr uint32_t kHeader = sizeof(ArenaBlock);

// Sizes above 0xFFFFFFE0 are clamped first, since adding 31 would wrap them to a tiny request. 33
// becomes 64, and 0 stays 0.
uint32_t round32(uint32_t size) { return size > 0xFFFFFFE0u ? 0xFFFFFFE0u : (size + 31) & ~31u; }
uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
uint8_t* end_of(ArenaBlock* b) { return b->payload() + b->size; }

// The arena stored here is what release_unlocked later compares with the arena it is given.
void record(Arena* arena, ArenaBlock* block) {
    block->source_file = nullptr;
    block->line = 0;
    block->thread_id = thread_get_id(nullptr);
    block->arena = arena;
    block->time = static_cast<uint64_t>(os_compat_get_count());
}

// An alignment between two steps takes the next larger one: 0 gives 16 and 300 gives 1024.
uint32_t alignment_class(uint32_t alignment) {
    if (alignment <= 16) return 16;
    if (alignment <= 32) return 32;
    if (alignment <= 64) return 64;
    if (alignment <= 128) return 128;
    if (alignment <= 256) return 256;
    if (alignment <= 1024) return 1024;
    return 8;
}

// Sets only this block's own links; the caller must point the neighbours at it.
void write_free_header(ArenaBlock* block, int32_t size, ArenaBlock* prev, ArenaBlock* next) {
    std::memset(block, 0, kHeader);
    block->magic = ArenaBlock::kMagic;
    block->free = 1;
    block->size = size;
    block->prev = prev;
    block->next = next;
}

void hand_out(Arena* arena, ArenaBlock* block, uint32_t request) {
    block->free = 0;
    record(arena, block);
    if (arena->debug_flags & ARENA_FILL_ALLOC) std::memset(block->payload(), kArenaFillAlloc, request);
}

// Splits `block` after `size` payload bytes when the rest can hold a header and more.
void split_after(ArenaBlock* block, uint32_t size) {
    // The rest must be larger than a bare header. A 160-byte block cut at 32 leaves a free block
    // of 160 - 32 - 64 = 64 bytes; cut at 96 it would leave exactly 64, so it stays whole.
    if (uint64_t{size} + kHeader >= static_cast<uint32_t>(block->size)) return;
    auto* rest = reinterpret_cast<ArenaBlock*>(block->payload() + size);
    write_free_header(rest, block->size - static_cast<int32_t>(size) - static_cast<int32_t>(kHeader), block,
                      block->next);
    if (block->next != nullptr) block->next->prev = rest;
    block->next = rest;
    block->size = static_cast<int32_t>(size);
}

void* alloc_aligned_unlocked(Arena* arena, uint32_t size, uint32_t alignment) {
    const uint32_t request = round32(size);
    const uint32_t a = alignment_class(alignment);
    for (ArenaBlock* b = arena->head; b != nullptr; b = arena_next_block(b)) {
        if (!b->free) continue;
        // Bytes from the payload to the next aligned address: a payload at 0x1060 with alignment
        // 64 needs 0x20. Payloads already sit on multiples of 32, so smaller alignments need no
        // padding.
        const uint32_t pad =
            static_cast<uint32_t>(((addr(b->payload()) + a - 1) & ~uintptr_t{a - 1}) - addr(b->payload()));
        // Summed in 64 bits, because a clamped request plus padding could wrap in 32.
        if (static_cast<uint64_t>(b->size) < uint64_t{pad} + request) continue;
        if (arena->debug_flags & ARENA_CHECK_FILL) arena_check_fill(arena, b);
        if (pad != 0) {
            ArenaBlock* prev = b->prev;
            auto* moved = reinterpret_cast<ArenaBlock*>(reinterpret_cast<uint8_t*>(b) + pad);
            // The header slides up by the padding, which may be less than its 64 bytes, so source
            // and target can overlap.
            std::memmove(moved, b, kHeader);
            moved->size -= static_cast<int32_t>(pad);
            // The skipped bytes go to the previous block only if it ends exactly here; across a
            // gap between regions, growing it would claim foreign memory.
            if (prev != nullptr && end_of(prev) == reinterpret_cast<uint8_t*>(b))
                prev->size += static_cast<int32_t>(pad);
            if (prev != nullptr)
                prev->next = moved;
            else
                arena->head = moved;
            if (moved->next != nullptr) moved->next->prev = moved;
            b = moved;
        }
        split_after(b, request);
        hand_out(arena, b, request);
        return b->payload();
    }
    return nullptr;
}

// Releases a checked block and merges it with free neighbours in the same region.
void release_unlocked(Arena* arena, void* payload) {
    auto* block = reinterpret_cast<ArenaBlock*>(static_cast<uint8_t*>(payload) - kHeader);
    if (block->magic != ArenaBlock::kMagic) fail(738, "__osFree:不正解放(%08x)", low32(payload));
    if (block->free == 1) fail(743, "__osFree:二重解放(%08x)", low32(payload));
    if (arena != nullptr && block->arena != nullptr && block->arena != arena)
        fail(750, "__osFree:確保時と違う方法で解放しようとした (%08x:%08x)", low32(arena), low32(block->arena));
    block->free = 1;
    record(arena, block);
    const bool poison = arena->debug_flags & ARENA_FILL_FREE;
    if (poison) std::memset(block->payload(), kArenaFillFree, static_cast<size_t>(block->size));
    ArenaBlock* next = arena_next_block(block);
    // List neighbours may come from separate regions, so touching addresses are checked before
    // merging.
    if (next != nullptr && next->free && reinterpret_cast<uint8_t*>(next) == end_of(block)) {
        // The absorbed header becomes payload too: 32 bytes freed before a free 96 give 32 + 96 +
        // 64 = 192.
        block->size += next->size + static_cast<int32_t>(kHeader);
        block->next = next->next;
        if (block->next != nullptr) block->next->prev = block;
        // The dead header now lies inside free payload and must carry the fill pattern, or
        // arena_check_fill would report it.
        if (poison) std::memset(next, kArenaFillFree, kHeader);
    }
    ArenaBlock* prev = arena_prev_block(block);
    // Runs after the forward merge, so the previous block takes over the already enlarged size and
    // link.
    if (prev != nullptr && prev->free && end_of(prev) == reinterpret_cast<uint8_t*>(block)) {
        prev->size += block->size + static_cast<int32_t>(kHeader);
        prev->next = block->next;
        if (prev->next != nullptr) prev->next->prev = prev;
        if (poison) std::memset(block, kArenaFillFree, kHeader);
    }
}

} // namespace

ArenaBlock* arena_next_block(ArenaBlock* block) {
    ArenaBlock* next = block->next;
    if (next != nullptr && next->magic != ArenaBlock::kMagic)
        fail(133, "緊急事態！メモリリーク発見！ (block=%08x)", low32(next));
    return next;
}

ArenaBlock* arena_prev_block(ArenaBlock* block) {
    ArenaBlock* prev = block->prev;
    if (prev != nullptr && prev->magic != ArenaBlock::kMagic)
        fail(144, "緊急事態！メモリリーク発見！ (block=%08x)", low32(prev));
    return prev;
}

// Accepts words of untouched region fill (0xAB) or release fill (0xEF). Without ARENA_FILL_FREE,
// released blocks keep their old contents and would be reported as damage.
void arena_check_fill(Arena* arena, ArenaBlock* block) {
    if (arena_debug_check == 0) return;
    const auto* words = reinterpret_cast<const uint32_t*>(block->payload());
    const uint32_t count = static_cast<uint32_t>(block->size) / 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (words[i] != 0xABABABABu && words[i] != 0xEFEFEFEFu) {
            // The allocating caller already holds the lock, so arena_dump would block here.
            dump_unlocked(arena);
            fail(300, "緊急事態！メモリリーク検出！ (block=%08x s=%08x e=%08x p=%08x)", low32(block),
                 low32(block->payload()), low32(end_of(block)), low32(words + i));
        }
    }
}

// The arena counts as initialised even if the region is null or too small; it then has no blocks,
// and allocations return null until arena_set_region adds some.
void arena_init(Arena* arena, void* start, uint32_t size) {
    std::memset(arena, 0, sizeof *arena);
    os_init_message_queue(&arena->lock, &arena->lock_slot, 1);
    arena_set_region(arena, start, size);
    arena->initialised = 1;
}

void arena_set_region(Arena* arena, void* start, uint32_t size) {
    if (start == nullptr) return;
    // Trims both ends to multiples of 32. For start 0x1004 and size 0x100, begin is 0x1020, 0x1C
    // bytes are skipped, length is 0xE0 and the payload gets 0xA0.
    const uintptr_t begin = (addr(start) + 31) & ~uintptr_t{31};
    const uintptr_t skipped = begin - addr(start);
    if (skipped >= size) return;
    const uint32_t length = static_cast<uint32_t>(size - skipped) & ~31u;
    if (length <= kHeader) return;
    auto* block = reinterpret_cast<ArenaBlock*>(begin);
    std::memset(block, kArenaFillNew, length);
    write_free_header(block, static_cast<int32_t>(length - kHeader), nullptr, nullptr);
    lock(arena);
    // A further region goes to the end of the list as its own free block, even when it touches the
    // last one; region_start keeps the first region.
    if (arena->head != nullptr) {
        ArenaBlock* last = arena->head;
        while (ArenaBlock* next = arena_next_block(last)) last = next;
        last->next = block;
        block->prev = last;
    } else {
        arena->head = block;
        arena->region_start = start;
    }
    unlock(arena);
}

// Invalidates all outstanding payloads. The final clear also wipes the lock, so arena_init must
// run again before the arena is reused.
void arena_cleanup(Arena* arena) {
    lock(arena);
    for (ArenaBlock* b = arena->head; b != nullptr;) {
        // Read before the fill destroys this block's link.
        ArenaBlock* next = arena_next_block(b);
        std::memset(b, kArenaFillNew, kHeader + static_cast<size_t>(b->size));
        b = next;
    }
    unlock(arena);
    std::memset(arena, 0, sizeof *arena);
}

bool arena_is_initialised(const Arena* arena) { return arena->initialised != 0; }

void* arena_alloc(Arena* arena, uint32_t size) { return arena_alloc_aligned(arena, size, 0); }

void* arena_alloc_aligned(Arena* arena, uint32_t size, uint32_t alignment) {
    lock(arena);
    void* p = alloc_aligned_unlocked(arena, size, alignment);
    unlock(arena);
    return p;
}

// Searches from the last block backwards and cuts from the block's end, leaving the free space in
// front in one piece.
void* arena_alloc_tail(Arena* arena, uint32_t size) {
    const uint32_t request = round32(size);
    lock(arena);
    ArenaBlock* last = arena->head;
    while (last != nullptr && last->next != nullptr) last = arena_next_block(last);
    for (ArenaBlock* b = last; b != nullptr; b = arena_prev_block(b)) {
        if (!b->free || static_cast<uint32_t>(b->size) < request) continue;
        if (arena->debug_flags & ARENA_CHECK_FILL) arena_check_fill(arena, b);
        ArenaBlock* chosen = b;
        // From a 512-byte block, a 128-byte request takes 192 bytes with its header and leaves 320
        // free. If no more than a header would remain, the whole block is handed out.
        if (uint64_t{request} + kHeader < static_cast<uint32_t>(b->size)) {
            chosen = reinterpret_cast<ArenaBlock*>(end_of(b) - request - kHeader);
            write_free_header(chosen, static_cast<int32_t>(request), b, b->next);
            if (b->next != nullptr) b->next->prev = chosen;
            b->next = chosen;
            b->size -= static_cast<int32_t>(request + kHeader);
        }
        hand_out(arena, chosen, request);
        unlock(arena);
        return chosen->payload();
    }
    unlock(arena);
    return nullptr;
}

void arena_free(Arena* arena, void* payload) {
    if (payload == nullptr) return;
    lock(arena);
    release_unlocked(arena, payload);
    unlock(arena);
}

// A null payload allocates, and a rounded size of 0 releases and returns null. When growth finds
// no room the result is null too, but the old block is untouched and still belongs to the caller.
void* arena_realloc(Arena* arena, void* payload, uint32_t size) {
    const uint32_t request = round32(size);
    lock(arena);
    void* result = nullptr;
    if (payload == nullptr) {
        result = alloc_aligned_unlocked(arena, request, 0);
    } else if (request == 0) {
        release_unlocked(arena, payload);
    } else {
        auto* block = reinterpret_cast<ArenaBlock*>(static_cast<uint8_t*>(payload) - kHeader);
        const uint32_t old_size = static_cast<uint32_t>(block->size);
        ArenaBlock* next = arena_next_block(block);
        const bool free_behind = next != nullptr && next->free && reinterpret_cast<uint8_t*>(next) == end_of(block);
        if (request == old_size) {
            result = payload;
        } else if (request > old_size) {
            const uint32_t growth = request - old_size;
            // Growing in place pushes the free block's header up. Its payload alone must cover the
            // growth, and it may shrink to 0 bytes and stay listed.
            if (free_behind && static_cast<uint32_t>(next->size) >= growth) {
                auto* moved = reinterpret_cast<ArenaBlock*>(reinterpret_cast<uint8_t*>(next) + growth);
                std::memmove(moved, next, kHeader);
                moved->size -= static_cast<int32_t>(growth);
                block->next = moved;
                if (moved->next != nullptr) moved->next->prev = moved;
                block->size = static_cast<int32_t>(request);
                result = payload;
            } else if (void* fresh = alloc_aligned_unlocked(arena, request, 0)) {
                std::memcpy(fresh, payload, old_size);
                release_unlocked(arena, payload);
                result = fresh;
            }
        } else {
            const uint32_t shrink = old_size - request;
            // With a free block behind, its header just moves down, so even a 32-byte shrink is
            // reclaimed; split_after could not place a new header in so little space.
            if (free_behind) {
                auto* moved = reinterpret_cast<ArenaBlock*>(reinterpret_cast<uint8_t*>(next) - shrink);
                std::memmove(moved, next, kHeader);
                moved->size += static_cast<int32_t>(shrink);
                block->next = moved;
                if (moved->next != nullptr) moved->next->prev = moved;
                block->size = static_cast<int32_t>(request);
            } else {
                split_after(block, request);
            }
            // A block that could not be split keeps its size and stays valid for the caller.
            result = payload;
        }
    }
    unlock(arena);
    return result;
}

// Sums payload bytes only, without headers. Each result pointer may be null, and a null arena
// leaves the results unwritten.
void arena_stats(Arena* arena, uint32_t* largest_free, uint32_t* free_total, uint32_t* allocated_total) {
    if (arena == nullptr) return;
    uint32_t largest = 0, free_sum = 0, used_sum = 0;
    lock(arena);
    for (ArenaBlock* b = arena->head; b != nullptr; b = arena_next_block(b)) {
        if (b->free) {
            free_sum += static_cast<uint32_t>(b->size);
            if (static_cast<uint32_t>(b->size) > largest) largest = static_cast<uint32_t>(b->size);
        } else {
            used_sum += static_cast<uint32_t>(b->size);
        }
    }
    unlock(arena);
    if (largest_free != nullptr) *largest_free = largest;
    if (free_total != nullptr) *free_total = free_sum;
    if (allocated_total != nullptr) *allocated_total = used_sum;
}

uint32_t arena_largest_free(Arena* arena) {
    uint32_t v = 0;
    arena_stats(arena, &v, nullptr, nullptr);
    return v;
}

uint32_t arena_free_total(Arena* arena) {
    uint32_t v = 0;
    arena_stats(arena, nullptr, &v, nullptr);
    return v;
}

// Gives the block's actual size, which can exceed the request: 100 bytes yield at least 128. It
// takes no lock and reads the header just before the payload.
int32_t arena_block_size(Arena*, void* payload) {
    if (payload == nullptr) return -1;
    auto* block = reinterpret_cast<ArenaBlock*>(static_cast<uint8_t*>(payload) - kHeader);
    return block->magic == ArenaBlock::kMagic ? block->size : -1;
}

// Returns 0 or not at all, since a bad magic number ends in fail.
int32_t arena_check(Arena* arena) {
    lock(arena);
    for (ArenaBlock* b = arena->head; b != nullptr; b = b->next) {
        if (b->magic != ArenaBlock::kMagic) fail(1307, "おおっと！！ (%08x %08x)", low32(b), b->magic);
    }
    unlock(arena);
    return 0;
}
