/*
 * Gives the menus typed access to fields of the current player's record by byte offset. The
 * getters and setters go through read_at and write_at, which look the player up afresh on each
 * call. Without a player, reads give 0 and writes are dropped, so callers can't tell a missing
 * player from a zero field. Pocket conditions share one packed word, which is changed by read,
 * modify and write.
 */
#include "game/menu_player.h"

#include "game/m_player_item.h"
#include "game/mail_letter.h"
#include "game/player_records.h"

#include <cstring>

namespace {

// Copies the bytes out with memcpy, so the offset needs no particular alignment. T must match the
// field's width, as nothing checks it.
template <class T>
T read_at(uint32_t offset) {
    T value{};
    if (const uint8_t* r = player_current()) std::memcpy(&value, r + offset, sizeof value);
    return value;
}

template <class T>
void write_at(uint32_t offset, T value) {
    if (uint8_t* r = player_current()) std::memcpy(r + offset, &value, sizeof value);
}

} // namespace

int32_t menu_wallet(void) { return read_at<int32_t>(kPrWallet); }
void menu_set_wallet(int32_t amount) { write_at<int32_t>(kPrWallet, amount); }
uint16_t menu_tool(void) { return read_at<uint16_t>(kEquippedToolOffset); }
void menu_set_tool(uint16_t item) { write_at<uint16_t>(kEquippedToolOffset, item); }
uint16_t menu_cloth_item(void) { return read_at<uint16_t>(kPrClothing + 2); }
void menu_set_cloth(uint16_t item, uint16_t pattern) {
    // The pattern comes first in the record and the item code two bytes later, where
    // menu_cloth_item reads it.
    write_at<uint16_t>(kPrClothing, pattern);
    write_at<uint16_t>(kPrClothing + 2, item);
}
uint16_t menu_pocket(int32_t slot) {
    return slot >= 0 && slot < kPockets ? read_at<uint16_t>(kPrPockets + 2 * static_cast<uint32_t>(slot)) : 0;
}
uint32_t menu_pocket_condition(int32_t slot) {
    if (slot < 0 || slot >= kPockets) return 0;
    // Two bits per slot, lowest slot first: slot 3 sits in bits 6-7. One 32-bit word has room for
    // 16 slots, so kPockets can't exceed that.
    return (read_at<uint32_t>(kPrPocketConditions) >> (2 * slot)) & 3u;
}
void menu_pocket_write(int32_t slot, uint16_t item, uint32_t condition) {
    if (slot < 0 || slot >= kPockets) return;
    write_at<uint16_t>(kPrPockets + 2 * static_cast<uint32_t>(slot), item);
    menu_pocket_set_condition(slot, condition);
}
void menu_pocket_set_condition(int32_t slot, uint32_t condition) {
    if (slot < 0 || slot >= kPockets) return;
    uint32_t word = read_at<uint32_t>(kPrPocketConditions);
    // Clears the slot's two bits before setting them, leaving the other slots alone. For slot 2
    // and condition 1, 0x3F becomes 0x0F and then 0x1F. Bits of condition above the lowest two are
    // cut off, so they can't spill into the next slot.
    word = (word & ~(3u << (2 * slot))) | (condition & 3u) << (2 * slot);
    write_at<uint32_t>(kPrPocketConditions, word);
}
uint8_t* menu_letter(int32_t n) {
    uint8_t* r = player_current();
    // The pointer leads straight into the player's record, so writing through it changes the
    // carried letter itself.
    return r != nullptr && n >= 0 && n < 10 ? r + kPrLetters + kMailLetterBytes * static_cast<uint32_t>(n) : nullptr;
}
int32_t menu_free_pocket(void) {
    // An item code of 0 marks an empty slot. Without a player each slot reads as 0, so slot 0 is
    // returned.
    for (int32_t slot = 0; slot < kPockets; ++slot)
        if (menu_pocket(slot) == 0) return slot;
    return -1;
}
