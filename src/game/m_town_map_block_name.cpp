/*
 * Names a block by one table lookup and one digit sum: column 3, row 2 gives B and 3.
 */
#include "game/m_town_map_window.h"

town_block_name town_map_block_name(int32_t column, int32_t row) {
    static constexpr char kRowLetters[] = "QABCDEF";
    town_block_name name;
    name.letter = static_cast<uint8_t>(kRowLetters[row >= 0 && row <= 6 ? row : 0]);
    name.digit = static_cast<uint8_t>('0' + (column >= 0 && column <= 9 ? column : 0));
    return name;
}
