// The villager module's debug pages on the game core's debug text layer.
#pragma once

#include <cstdint>

struct gfxprint;

struct NpcDebugState {
    uint32_t selector; // bit 0: 0 the villager dump, 1 the header page
    uint32_t header_style;
    uint8_t value;
    uint16_t bits;
    uint8_t add_mask;
    uint8_t edit_mask;
    uint32_t mtype;
    uint32_t disp_add;
    int32_t index; // the villager dumped, -1 none
};
NpcDebugState& npc_debug_state(void);

void npc_debug_page(gfxprint* printer);
void npc_debug_select(const uint8_t* villager_id);
uint8_t npc_debug_add_bit(int32_t n);
uint8_t npc_debug_edit_bit(int32_t n);
void npc_debug_set_mtype(uint32_t mtype, uint32_t disp_add);
void npc_debug_moving_line(gfxprint* printer);
