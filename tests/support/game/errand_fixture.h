// Synthetic errands of the current player: the errand a villager gave with the item of a pocket
// slot, and a delivery errand naming a pocket slot and its item (the slot's condition 2 marks the
// item as one to deliver). Each villager is named by its id.
#pragma once

#include <cstdint>

namespace orv::game_test {

// Empties every villager-slot and delivery errand of the current player.
void errand_fixture_clear();
// Pocket slot `slot`'s errand: from villager `from` for villager `to`.
void errand_fixture_slot(int slot, uint16_t to, uint16_t from);
// Delivery errand `index` (0-4) of kind `kind` for pocket slot `slot`, whose item is `item`.
void errand_fixture_delivery(int index, int slot, uint16_t item, int kind, uint16_t to, uint16_t from);

} // namespace orv::game_test
