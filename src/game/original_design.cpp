/*
 * Clears, copies and resets the 544-byte design records kept in the player records and, for the
 * mannequins, in the save data. A reset builds the default set from three sources: the palette
 * lists below, names from the string archive and images copied out of a data resource. The copy
 * functions do nothing on a null pointer, and the player functions do nothing when player_record
 * gives null.
 */
#include "game/original_design.h"

#include "game/common_block.h"
#include "game/player_records.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

constexpr int32_t kPlayerImageResource = 27;
constexpr int32_t kMannequinImageResource = 28;
// Each set takes eight strings in a row: 1759 to 1766 for the player, then 1767 to 1774 for the
// mannequins.
constexpr int32_t kPlayerNameString = 1759;
constexpr int32_t kMannequinNameString = 1767;
constexpr uint8_t kPlayerPalettes[8] = {0, 8, 7, 7, 0, 0, 0, 0};
constexpr uint8_t kMannequinPalettes[8] = {7, 1, 10, 3, 6, 0, 6, 7};
constexpr uint8_t kBlankName[16] = {'b', 'l', 'a', 'n', 'k', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Both the player's and the mannequins' designs are eight records in a row.
original_design* player_designs(uint8_t* record) { return reinterpret_cast<original_design*>(record + kPrDesigns); }
original_design* mannequin_designs() { return reinterpret_cast<original_design*>(common_data.save.designs[0]); }

// The images lie back to back in the resource, 512 bytes each, so image 3 is read from offset
// 1536.
void load_image(original_design* design, int32_t resource, int32_t n) {
    engine_services().QC_QKRAram_copyToMain(data_resource_aram(resource) + static_cast<uint32_t>(kDesignImageBytes * n),
                                            design->image, kDesignImageBytes);
}

void set_palettes(original_design* designs, const uint8_t* palettes) {
    for (int32_t n = 0; n < 8; n++) designs[n].palette = palettes[n];
}

void set_names(original_design* designs, int32_t first_string) {
    for (int32_t n = 0; n < 8; n++) string_get(designs[n].name, 16, first_string + n);
}

} // namespace

void design_clear(void* design) {
    if (design == nullptr) return;
    auto* d = static_cast<original_design*>(design);
    std::memcpy(d->name, kBlankName, sizeof d->name);
    d->palette = 0;
    std::memset(d->image, 0xFF, sizeof d->image);
}

void design_copy_palette_real(uint8_t* destination, const uint8_t* design) {
    if (destination == nullptr || design == nullptr) return;
    std::memcpy(destination, design_palette(reinterpret_cast<const original_design*>(design)->palette), 32);
}

void design_copy_texture_real(uint8_t* destination, const uint8_t* design) {
    if (destination == nullptr || design == nullptr) return;
    std::memcpy(destination, reinterpret_cast<const original_design*>(design)->image, kDesignImageBytes);
}

void design_copy(void* destination, const void* source) {
    // Equal pointers are turned away because memcpy must not get overlapping buffers. Records that
    // overlap only in part must not be passed.
    if (destination == nullptr || source == nullptr || destination == source) return;
    std::memcpy(destination, source, kDesignBytes);
}

void design_copy_name(void* destination, const void* source) {
    if (destination == nullptr || source == nullptr) return;
    std::memmove(static_cast<original_design*>(destination)->name, static_cast<const original_design*>(source)->name,
                 16);
}

void design_swap_nibbles(const void* source, void* destination) {
    if (source == nullptr || destination == nullptr) return;
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < kDesignImageBytes; i++) {
        // The byte is read out before the store, which is what makes the in-place case work. 0x3A
        // becomes 0xA3, and a second pass restores it.
        const uint8_t b = from[i];
        to[i] = static_cast<uint8_t>((b << 4) | (b >> 4));
    }
}

void design_swap_pixels(const void* source, void* destination) { design_swap_nibbles(source, destination); }

void design_clear_player(int32_t player) {
    uint8_t* record = player_record(player);
    if (record == nullptr) return;
    for (int32_t n = 0; n < 8; n++) {
        // Slot n shows design n again. design_reset_player leaves this order as it is.
        record[kPrDesignOrder + n] = static_cast<uint8_t>(n);
        design_clear(&player_designs(record)[n]);
    }
}

void design_reset_player(int32_t player) {
    uint8_t* record = player_record(player);
    if (record == nullptr) return;
    original_design* designs = player_designs(record);
    set_palettes(designs, kPlayerPalettes);
    set_names(designs, kPlayerNameString);
    for (int32_t n = 0; n < 4; n++) load_image(&designs[n], kPlayerImageResource, n);
    // This must follow set_names and set_palettes, which write all eight records: clearing last
    // replaces the names from strings 1763 to 1766 with the blank name.
    for (int32_t n = 4; n < 8; n++) design_clear(&designs[n]);
}

void design_reset_all_players(void) {
    for (int32_t n = 0; n < 4; n++) design_reset_player(n);
}

void design_load_mannequin_texture(uint8_t* destination, int32_t n) {
    if (destination == nullptr) return;
    // The mask wraps n into the eight images: 9 reads image 1 at offset 512, and -1 reads image 7.
    engine_services().QC_QKRAram_copyToMain(data_resource_aram(kMannequinImageResource) +
                                                static_cast<uint32_t>(kDesignImageBytes * (n & 7)),
                                            destination, kDesignImageBytes);
}

void mannequin_designs_reset(void) {
    original_design* designs = mannequin_designs();
    for (int32_t n = 0; n < 8; n++) design_load_mannequin_texture(designs[n].image, n);
    set_palettes(designs, kMannequinPalettes);
    set_names(designs, kMannequinNameString);
}
