/*
 * Keeps malloc blocks on a circular list, each with its links in a header before the caller's
 * bytes, so that one call can release whatever a state left behind. game_alloc_clear must come
 * first, as the other functions follow the head's links.
 */
#include "game/game_alloc.h"

#include <cstdlib>

void game_alloc_clear(GameAllocList* list) { list->head.next = list->head.prev = list->recent = &list->head; }

void* game_alloc(GameAllocList* list, uint64_t n) {
    auto* block = static_cast<GameAllocBlock*>(std::malloc(sizeof(GameAllocBlock) + n));
    if (!block) return nullptr;
    block->size = n;
    block->reserved = 0;
    GameAllocLinks* links = &block->links;
    links->next = &list->head;
    links->prev = list->head.prev;
    list->head.prev->next = links;
    list->head.prev = links;
    list->recent = links;
    return block + 1;
}

void game_alloc_free(GameAllocList* list, void* p) {
    if (!p) return;
    GameAllocBlock* block = static_cast<GameAllocBlock*>(p) - 1;
    block->links.prev->next = block->links.next;
    block->links.next->prev = block->links.prev;
    // This is the head itself once the list is empty.
    list->recent = list->head.prev;
    std::free(block);
}

void game_alloc_free_all(GameAllocList* list) {
    for (GameAllocLinks* links = list->head.next; links != &list->head;) {
        // Read before the free, which destroys the links.
        GameAllocLinks* next = links->next;
        std::free(reinterpret_cast<GameAllocBlock*>(links));
        links = next;
    }
    game_alloc_clear(list);
}
