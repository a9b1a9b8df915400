#include "game/gfx_list.h"

#include "assets/data_tables.h"

void gfx_data_tables(void) {
    data_type<GfxCommand>("GfxCommand", "u32 u32 ref");
    data_type<GfxVertex>("GfxVertex", "i16 i16 i16 u16 i16 i16 u8[4]");
    // A display list runs until its end command or a branch that does not come back.
    data_type_terminator("GfxCommand", [](const void* c) {
        const uint32_t w0 = static_cast<const GfxCommand*>(c)->w0;
        return (w0 >> 24) == (kGfxEndList >> 24) || (w0 & 0xFFFF0000u) == kGfxBranchList;
    });
}

void* gfx_alloc_in_list(GfxCommand** cursor, uint32_t n) {
    GfxCommand* branch = *cursor;
    auto* data = reinterpret_cast<uint8_t*>(branch + 1);
    auto* target = reinterpret_cast<GfxCommand*>(data + ((n + 7u) & ~7u));
    *branch = gfx_command(kGfxBranchList, gfx_addr32(target), target);
    *cursor = target;
    return data;
}

GfxCommand* gfx_list_branch_or_end(GfxCommand* position, GfxCommand* target) {
    if (target == position + 1) {
        *position = {kGfxNoOp, 0, 0};
        return position;
    }
    *position = gfx_command(kGfxBranchList, gfx_addr32(target), target);
    return target;
}

GfxCommand* gfx_next_command(GfxCommand* position) { return position + 1; }

void gfx_list_append(TwoEndArena* list, uint32_t w0, uint32_t w1, const void* ptr) {
    uint8_t* at = list->head;
    if (at >= list->base && at + sizeof(GfxCommand) <= list->base + list->size)
        *reinterpret_cast<GfxCommand*>(at) = gfx_command(w0, w1, ptr);
    list->head = at + sizeof(GfxCommand);
}
