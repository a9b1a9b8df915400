/*
 * Writes errand records of the current player byte by byte at fixed offsets, with a pocket item to
 * match a delivery, so a test starts from known errands.
 */
#include "support/game/errand_fixture.h"

#include "game/m_errand.h"
#include "game/menu_player.h"

#include <cstring>

namespace orv::game_test {
namespace {

void put_id(uint8_t* at, uint16_t id) { std::memcpy(at, &id, 2); }

} // namespace

void errand_fixture_clear() {
    quest_clear_list(errand_slot_errand(0), kErrandSlots);
    quest_clear_list_big(errand_delivery(0), kDeliveryErrands);
}

void errand_fixture_slot(int slot, uint16_t to, uint16_t from) {
    uint8_t* e = errand_slot_errand(slot);
    errand_set_fields(e, kErrandSlot, 1, 0, 0);
    put_id(e + kErrandIdA, to);
    put_id(e + kErrandIdB, from);
}

void errand_fixture_delivery(int index, int slot, uint16_t item, int kind, uint16_t to, uint16_t from) {
    uint8_t* d = errand_delivery(index);
    errand_set_fields(d, kErrandDelivery, 1, 0, 0);
    put_id(d + kErrandIdA, to);
    put_id(d + kErrandIdB, from);
    put_id(d + kDeliveryGiver, item);
    // The kind sits in the top three bits and the slot in the low five: kind 2 with slot 3 gives
    // 0x43.
    d[kDeliverySlotKind] = static_cast<uint8_t>((kind << 5) | (slot & 0x1F));
    menu_pocket_write(slot, item, 2);
}

} // namespace orv::game_test
