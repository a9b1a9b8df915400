/*
 * Prints an arena's blocks in list order, followed by used, free and largest-free totals.
 * arena_dump takes the lock around dump_unlocked, which the allocator's fill check calls directly
 * while already holding it.
 */
#include "console/os/system_calls.h"
#include "static/libc64/arena.h"
#include "static/libc64/arena_internal.h"

using namespace libc64;

void libc64::dump_unlocked(Arena* arena) {
    OSReport("アリーナの内容 (0x%08x)\n", low32(arena));
    OSReport("メモリブロック範囲 status サイズ  [時刻  s ms us ns: TID:src:行]\n");
    uint32_t used = 0, free_sum = 0, largest = 0;
    // Follows the raw links, because arena_next_block would panic on a damaged header. Here the
    // walk stops instead, and the totals cover only the blocks before it.
    for (ArenaBlock* b = arena->head; b != nullptr; b = b->next) {
        if (b->magic != ArenaBlock::kMagic) {
            OSReport("%08x Block Invalid\n", low32(b));
            break;
        }
        // '$' marks the last block and '!' a successor whose prev does not point back here.
        const char mark = b->next == nullptr ? '$' : (b->next->prev == b ? ' ' : '!');
        if (b->free) {
            OSReport("%p-%p%c %s %08x\n", static_cast<void*>(b), static_cast<void*>(b->payload() + b->size), mark,
                     "空き", b->size);
            free_sum += static_cast<uint32_t>(b->size);
            if (static_cast<uint32_t>(b->size) > largest) largest = static_cast<uint32_t>(b->size);
        } else {
            OSReport("%p-%p%c %s %08x [%016llu:%2d:%s:%d]\n", static_cast<void*>(b),
                     static_cast<void*>(b->payload() + b->size), mark, "確保", b->size,
                     static_cast<unsigned long long>(b->time * 8000 / 324), b->thread_id,
                     b->source_file != nullptr ? b->source_file : "**NULL**", b->line);
            used += static_cast<uint32_t>(b->size);
        }
    }
    OSReport("確保ブロックサイズの合計 0x%08x バイト\n", used);
    OSReport("空きブロックサイズの合計 0x%08x バイト\n", free_sum);
    OSReport("最大空きブロックサイズ   0x%08x バイト\n", largest);
}

void arena_dump(Arena* arena) {
    // An arena that was never set up has no usable lock.
    if (!arena_is_initialised(arena)) return;
    lock(arena);
    dump_unlocked(arena);
    unlock(arena);
}
