/*
 * Prints the villager debug pages into text cells and keeps the state that steers them.
 * npc_debug_page takes bit 0 of the selector to choose between the header page and the memory dump
 * of one villager. Both read the single NpcDebugState that the select, bit and mtype functions
 * change. The moving line stands apart and reads the save and the work record instead.
 */
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_npc_debug.h"

#include "game/module_entry_points.h"
#include "game/m_npc_fields.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "static/debug/gfxprint.h"

namespace {

// Bits come out lowest first, so the value 1 with n of 4 prints 1000.
void print_bits(gfxprint* p, uint32_t bits, int32_t n) {
    for (int32_t i = 0; i < n; i++) gfxprint_format(p, "%d", static_cast<int>((bits >> i) & 1));
}

// Any index outside the town's slots, including the -1 of no selection, prints nothing.
void villager_dump(gfxprint* p) {
    const int32_t index = npc_debug_state().index;
    if (index < 0 || index >= kTownVillagers) return;
    gfxprint_set_rgba(p, 250, 100, 170, 255);
    gfxprint_move_to_cell(p, 3, 18);
    const uint8_t* player = common_data.rt.player_record;
    if (player != nullptr)
        gfxprint_format(p, "%4x ", u16_at(player + kPrPlayerId));
    else
        gfxprint_format(p, "**** ");
    gfxprint_set_rgba(p, 50, 150, 50, 255);
    // Columns lie nine cells apart because each entry prints nine characters, and the placeholder
    // for an empty memory is as wide. A changed format or memory count needs this table changed
    // too.
    static constexpr int8_t kCells[kVillagerMemories][2] = {{3, 19}, {12, 19}, {21, 19}, {30, 19},
                                                            {3, 20}, {12, 20}, {21, 20}};
    for (int32_t m = 0; m < kVillagerMemories; m++) {
        const uint8_t* memory = npc_memory(npc_town_record(index), m);
        gfxprint_move_to_cell(p, kCells[m][0], kCells[m][1]);
        if (player_id_is_empty(memory))
            gfxprint_format(p, "**** *** ");
        else
            gfxprint_format(p, "%4x %3d ", u16_at(memory + 0x10), static_cast<int>(memory[kPmFriendship]));
    }
}

void header_page(gfxprint* p) {
    const NpcDebugState& s = npc_debug_state();
    gfxprint_set_rgba(p, 250, 100, 170, 255);
    gfxprint_move_to_cell(p, 3, 18);
    static const char* const kRules[3] = {"----------------------- %d", "*********************** %d",
                                          ">>>>>>>>>>>>>>>>>>>>>>> %d"};
    // Styles 0 to 2 print only a rule with their number; 3 and above show the state's values. The
    // test also keeps the index within kRules.
    if (s.header_style < 3) {
        gfxprint_format(p, kRules[s.header_style], static_cast<int>(s.header_style));
        return;
    }
    gfxprint_format(p, "%2d    ", static_cast<int>(s.value));
    print_bits(p, s.bits, 15);
    gfxprint_move_to_cell(p, 3, 19);
    gfxprint_format(p, "add bit ");
    print_bits(p, s.add_mask, 8);
    gfxprint_format(p, "  edit bit ");
    print_bits(p, s.edit_mask, 8);
    gfxprint_move_to_cell(p, 3, 20);
    gfxprint_format(p, "mtype %d  disp_add 0x%x", static_cast<int>(s.mtype), static_cast<unsigned>(s.disp_add));
}

} // namespace

NpcDebugState& npc_debug_state(void) {
    // The initialisers follow the field order; the last one sets index to -1, so no villager is
    // dumped until one is selected.
    static NpcDebugState state{0, 0, 0, 0, 0, 0, 0, 0, -1};
    return state;
}

void npc_debug_page(gfxprint* printer) {
    if (printer == nullptr) return;
    if (npc_debug_state().selector & 1)
        header_page(printer);
    else
        villager_dump(printer);
}

// The index is reset first, so a null or unknown id ends the selection. The search does not stop
// at a match, so the last equal slot would win.
void npc_debug_select(const uint8_t* villager_id) {
    npc_debug_state().index = -1;
    for (int32_t i = 0; i < kTownVillagers && villager_id != nullptr; i++)
        if (npc_id_equal(npc_town_record(i), villager_id)) npc_debug_state().index = i;
}

// Bits add up over calls. A number outside 0 to 7 changes nothing but still returns the mask, so
// it can be used to read it.
uint8_t npc_debug_add_bit(int32_t n) {
    if (n >= 0 && n < 8) npc_debug_state().add_mask |= static_cast<uint8_t>(1u << n);
    return npc_debug_state().add_mask;
}

uint8_t npc_debug_edit_bit(int32_t n) {
    if (n >= 0 && n < 8) npc_debug_state().edit_mask |= static_cast<uint8_t>(1u << n);
    return npc_debug_state().edit_mask;
}

void npc_debug_set_mtype(uint32_t mtype, uint32_t disp_add) {
    npc_debug_state().mtype = mtype;
    npc_debug_state().disp_add = disp_add;
}

void npc_debug_moving_line(gfxprint* printer) {
    if (printer == nullptr) return;
    const uint8_t index = *npc_save_at(kMovingOutIndexAt);
    const uint8_t* travel = npc_work_record();
    const bool has_travel = travel != nullptr && !npc_record_is_empty(travel);
    gfxprint_set_rgba(printer, 200, 150, 50, 255);
    gfxprint_move_to_cell(printer, 3, 10);
    gfxprint_format(printer, "%4x ", static_cast<unsigned>(index));
    // Slots 0 to 14 are looked up in the town; a higher value prints dashes instead of reading
    // past the records.
    if (index <= 14)
        gfxprint_format(printer, "%3d ", static_cast<int>(npc_town_record(index)[kVidIdByte]));
    else
        gfxprint_format(printer, "--- ");
    if (has_travel)
        gfxprint_format(printer, "%3d", static_cast<int>(travel[kVidIdByte]));
    else
        gfxprint_format(printer, "---");
}
