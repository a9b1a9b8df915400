// The current player's record as the menu windows read and write it: wallet, equipped tool,
// worn cloth, pocket slots with their 2-bit conditions (written as they are, without the
// present replacement of player_pocket_set) and the carried letters.
#pragma once

#include <cstdint>

int32_t menu_wallet(void);
void menu_set_wallet(int32_t amount);
uint16_t menu_tool(void);
void menu_set_tool(uint16_t item);
// The worn cloth: its item code and its pattern index (256 + n while design n is worn).
uint16_t menu_cloth_item(void);
void menu_set_cloth(uint16_t item, uint16_t pattern);
uint16_t menu_pocket(int32_t slot);
uint32_t menu_pocket_condition(int32_t slot);
void menu_pocket_write(int32_t slot, uint16_t item, uint32_t condition);
void menu_pocket_set_condition(int32_t slot, uint32_t condition);
// Letter n of the ten carried letters (null outside 0-9 or without a player).
uint8_t* menu_letter(int32_t n);
// The first empty pocket slot, -1 when the pockets are full.
int32_t menu_free_pocket(void);

// Item codes as the menus sort them: class (top four bits) and sub-class (bits 8-11).
inline int32_t item_code_class(uint16_t item) { return item >> 12; }
inline int32_t item_code_sub_class(uint16_t item) { return (item >> 8) & 0xF; }
inline bool item_code_goods(uint16_t item, int32_t sub_class) {
    return item_code_class(item) == 2 && item_code_sub_class(item) == sub_class;
}
inline bool item_code_money_bag(uint16_t item) { return item_code_goods(item, 1); }
inline bool item_code_fish(uint16_t item) { return item_code_goods(item, 3); }
inline bool item_code_furniture(uint16_t item) { return item_code_class(item) == 1 || item_code_class(item) == 3; }
inline bool item_code_cloth(uint16_t item) { return item >= 0x2400 && item <= 0x24FE; }
inline bool item_code_design_cloth(uint16_t item) { return item >= 0xFE20 && item <= 0xFE27; }
inline bool item_code_design_umbrella(uint16_t item) { return item >= 0x2224 && item <= 0x222B; }
// The gift codes 0x2523-0x2530, and with them the five-count stack 0x2D28-0x2D2C.
inline bool item_code_gift(uint16_t item) { return item >= 0x2523 && item <= 0x2530; }
inline bool item_code_special(uint16_t item) { return item_code_gift(item) || (item >= 0x2D28 && item <= 0x2D2C); }
// Goods the player can equip or wear (sub-classes 2, 4, 8, 15 except 0x2F03).
inline bool item_code_equippable(uint16_t item) {
    const int32_t sub = item_code_sub_class(item);
    return item_code_class(item) == 2 && (sub == 2 || sub == 4 || sub == 8 || sub == 15) && item != 0x2F03;
}
