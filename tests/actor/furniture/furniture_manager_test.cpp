/*
 * Fills small synthetic rooms and checks how the furniture manager turns layer codes into slots,
 * shares banks among kinds, carries switch state through the room record, and steps pieces as they
 * appear, settle and vanish. Codes and record bytes go in before construct(), which reads them;
 * move() then steps frames, and destruct() writes contents and switch bits back. Results are read
 * from the slots, the layers, the unit map and the record, and from calls(), a text log of bank,
 * piece and effect calls. Slots, banks, the unit map and the log are shared state, so tests clear
 * the log before the frames they want to count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/common_block.h"
#include "game/least_forms.h"
#include "game/m_collision_bg.h"
#include "game/m_npc_island.h"
#include "support/game/furniture_room.h"

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

namespace {

// The 64 switch bits start 512 bytes into the record, right after 256 two-byte unit codes. memcpy
// is used because a uint16_t pointer promises only two-byte alignment.
uint64_t switch_bits(uint16_t* record) {
    uint64_t bits;
    std::memcpy(&bits, reinterpret_cast<uint8_t*>(record) + 512, sizeof bits);
    return bits;
}
void set_switch_bits(uint16_t* record, uint64_t bits) {
    std::memcpy(reinterpret_cast<uint8_t*>(record) + 512, &bits, sizeof bits);
}
// One 32-bit word per row z from 1 to 8, four bits per x: z = 1 reads bytes 520 to 523 and z = 8
// bytes 548 to 551. z = 0 would land at byte 516, inside the switch bits.
uint32_t switch_word(uint16_t* record, int z) {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<uint8_t*>(record) + 520 + 4 * (z - 1), sizeof w);
    return w;
}
void set_switch_word(uint16_t* record, int z, uint32_t w) {
    std::memcpy(reinterpret_cast<uint8_t*>(record) + 520 + 4 * (z - 1), &w, sizeof w);
}
// Counts log entries that begin with the prefix; rfind with position 0 tests the start only, so
// "ct 100" does not match a "bank_ct" entry. It would match "ct 1000", however, so end the prefix
// with a space where numbers could share their first digits.
int count_calls(const std::string& prefix) {
    return static_cast<int>(
        std::count_if(calls().begin(), calls().end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

} // namespace

TEST(FurnitureManager, SlotsFollowRowOrderUpToTheSlotCount) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes, 99); // three slots
    // Pairs are x, z and are listed out of row order: a manager that numbered slots in the order
    // of the put calls would give (5, 2) slot 0 and fail below.
    const int units[5][2] = {{5, 2}, {3, 2}, {1, 3}, {2, 1}, {9, 9}};
    for (const auto& u : units) room.put(0, u[0], u[1], code(kPlain));
    room.construct();
    EXPECT_EQ(furniture_slot_count, 3);
    EXPECT_EQ(room.manager()->slots_used, 3);
    // z first, then x: (2, 1), (3, 2), (5, 2) take slots 0 to 2; the others stay in the layer.
    ASSERT_NE(room.slot_at(2, 1), nullptr);
    EXPECT_EQ(room.slot_at(2, 1)->index, 0);
    EXPECT_EQ(room.slot_at(3, 2)->index, 1);
    EXPECT_EQ(room.slot_at(5, 2)->index, 2);
    EXPECT_EQ(room.slot_at(1, 3), nullptr);
    EXPECT_EQ(room.slot_at(9, 9), nullptr);
    // A piece that finds no slot keeps its code in the layer, so running out of slots does not
    // erase it from the room.
    EXPECT_EQ(room.at(0, 1, 3), code(kPlain));
    EXPECT_EQ(room.at(0, 9, 9), code(kPlain));
}

TEST(FurnitureManager, TwoByTwoIsAnchoredAtTheSharedCorner) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 3, 4, code(kTable));
    room.construct();
    FurnitureSlot* s = room.slot_at(3, 4);
    ASSERT_NE(s, nullptr);
    // Units are 40 wide, so the corner shared by (3, 4) and (4, 5) lies at x = 4 x 40 = 160 and z
    // = 5 x 40 = 200. A one-unit piece sits at its unit's centre instead.
    EXPECT_FLOAT_EQ(s->position.x, 160.0f);
    EXPECT_FLOAT_EQ(s->position.z, 200.0f);
    EXPECT_EQ(s->footprint, 5);
    for (const auto& u : {std::pair{3, 4}, {4, 4}, {3, 5}, {4, 5}}) EXPECT_EQ(room.slot_at(u.first, u.second), s);
    EXPECT_EQ(room.slot_at(5, 4), nullptr);
    EXPECT_EQ(room.at(0, 3, 4), code(kTable));
    // Only the anchor keeps the code; the other three units carry the cover mark. That way the row
    // pass meets the table once and does not make a slot for each unit.
    EXPECT_EQ(room.at(0, 4, 4), kFurnitureCover);
    EXPECT_EQ(room.at(0, 3, 5), kFurnitureCover);
    EXPECT_EQ(room.at(0, 4, 5), kFurnitureCover);
    // The bank is the first thing constructed, ahead of the piece's own constructor, and the four
    // covered units still lead to a single "ct".
    EXPECT_EQ(calls().front(), "bank_ct 1190 0");
    EXPECT_EQ(count_calls("ct 100"), 1);
}

TEST(FurnitureManager, TwoUnitPiecesWriteTheirSecondUnitByTheirTurn) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    // Facing 0 covers x + 1, 1 z - 1, 2 x - 1, 3 z + 1; the anchor keeps the code with its facing.
    struct Row {
        int x, z, facing, second_x, second_z;
    } rows[] = {{8, 8, 0, 9, 8}, {5, 5, 1, 5, 4}, {3, 10, 2, 2, 10}, {10, 3, 3, 10, 4}};
    for (const Row& r : rows) room.put(0, r.x, r.z, code(kStorage, r.facing));
    room.construct();
    for (const Row& r : rows) {
        // Looked up by unit, not by row number: slots follow z, so (10, 3) comes first although it
        // is the last entry of the table.
        FurnitureSlot* s = room.slot_at(r.x, r.z);
        ASSERT_NE(s, nullptr) << r.facing;
        EXPECT_EQ(room.slot_at(r.second_x, r.second_z), s) << r.facing;
        EXPECT_EQ(room.at(0, r.x, r.z), code(kStorage, r.facing)) << r.facing;
        EXPECT_EQ(room.at(0, r.second_x, r.second_z), kFurnitureCover) << r.facing;
        EXPECT_FLOAT_EQ(s->angle_deg, 90.0f * r.facing);
    }
}

// Items on layers 1 to 3 above a storage piece move into stored_items[layer - 1] on construction
// and return to the same unit on destruction. While the room is shown the layers above the piece
// are empty, so code that needs the contents has to ask the slot.
TEST(FurnitureManager, StorageContentsAreLiftedAndPutBack) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 5, 5, code(kStorage));
    room.put(1, 5, 5, 0x2100);
    room.put(2, 5, 5, 0x2101);
    room.put(1, 9, 9, 0x2102); // not above a storage piece
    room.construct();
    FurnitureSlot* s = room.slot_at(5, 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stored_items[0], 0x2100);
    EXPECT_EQ(s->stored_items[1], 0x2101);
    EXPECT_EQ(s->stored_items[2], 0);
    EXPECT_EQ(room.at(1, 5, 5), 0);
    EXPECT_EQ(room.at(2, 5, 5), 0);
    // An item with no storage piece beneath it is left where it lies.
    EXPECT_EQ(room.at(1, 9, 9), 0x2102);
    room.destruct();
    EXPECT_EQ(room.at(1, 5, 5), 0x2100);
    EXPECT_EQ(room.at(2, 5, 5), 0x2101);
    // An empty stored_items entry goes back as 0, so layer 3 stays empty.
    EXPECT_EQ(room.at(3, 5, 5), 0);
    EXPECT_EQ(count_calls("dt 15"), 1);
}

TEST(FurnitureManager, SwitchBitsAndValuesOfTheRoomRecord) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    uint16_t* record = room.record(0);
    // The bit of unit (x, z) is z x 8 + x - 9, so bit 0 is (1, 1) and bit 63 is (8, 8), the two
    // ends of the range.
    set_switch_bits(record, (uint64_t{1} << 0) | (uint64_t{1} << 63));
    set_switch_word(record, 1, 0x5);        // (1, 1) holds 5
    set_switch_word(record, 8, 0x9u << 28); // (8, 8) holds 9
    // The value of x sits at shift 4 x (x - 1), so x = 2 takes the second group of four bits. Its
    // switch bit is left clear to show that the value is read whether the lamp is on or off.
    set_switch_word(record, 2, 0x70);       // (2, 2) holds 7
    for (const auto& u : {std::pair{1, 1}, {8, 8}, {9, 3}, {2, 2}}) room.put(0, u.first, u.second, code(kLamp));
    room.construct();
    EXPECT_EQ(room.slot_at(1, 1)->switch_on, 1);
    EXPECT_EQ(room.slot_at(1, 1)->switch_value, 5);
    EXPECT_EQ(room.slot_at(8, 8)->switch_on, 1);
    EXPECT_EQ(room.slot_at(8, 8)->switch_value, 9);
    EXPECT_EQ(room.slot_at(9, 3)->switch_on, 1); // outside the 8 x 8 units: on, no value
    // 255 stands for no value. Using the bit formula for x = 9 would give 3 x 8 + 9 - 9 = 24,
    // which is the bit of (1, 4), so units outside the range must be kept away from the record.
    EXPECT_EQ(room.slot_at(9, 3)->switch_value, 255);
    EXPECT_EQ(room.slot_at(2, 2)->switch_on, 0);
    EXPECT_EQ(room.slot_at(2, 2)->switch_value, 7);
    // The bits are cleared while the room is shown and written again when it is left.
    EXPECT_EQ(switch_bits(record), 0u);
    // Changing the slot alone does not touch the record; the new value is checked after
    // furniture_before_scene_change(), where 3 shows up as 0x30 in the four bits of x = 2.
    room.slot_at(2, 2)->switch_value = 3;
    furniture_before_scene_change();
    EXPECT_EQ(switch_word(record, 2) & 0xF0, 0x30u);
    room.destruct();
    // The lamp at (9, 3) is on as well but leaves no bit behind: only bits 0 and 63 come back.
    EXPECT_EQ(switch_bits(record), (uint64_t{1} << 0) | (uint64_t{1} << 63));
}

TEST(FurnitureManager, WithoutARoomRecordTheFirstFourLampsTakeTheBlocksLayoutBytes) {
    // Scene 9 has no house room: the switch values come from the room block's four layout bytes,
    // one per kept-switch piece in row order; the fifth gets none.
    FakeNeighbours fakes;
    FurnishedRoom room(fakes, 9);
    const uint8_t bytes[4] = {4, 9, 2, 7};
    // The bytes have to be in the block before construct(), as the slots take their values while
    // they are made.
    std::memcpy(room.field.block(0, 0).layout_bytes, bytes, 4);
    for (int x = 1; x <= 5; x++) room.put(0, x, 3, code(kLamp));
    room.put(0, 6, 2, code(kPlain)); // not a kept switch: takes no byte
    room.construct();
    // (6, 2) is first in row order. If it used up a byte, the lamp at (1, 3) would get 9 instead
    // of 4 and all later ones would shift too.
    EXPECT_EQ(room.slot_at(6, 2)->switch_value, 255);
    for (int x = 1; x <= 4; x++) EXPECT_EQ(room.slot_at(x, 3)->switch_value, bytes[x - 1]) << x;
    EXPECT_EQ(room.slot_at(5, 3)->switch_value, 255);
    // The index stops at 4 even with a fifth lamp in the room, so it never runs past the four
    // bytes.
    EXPECT_EQ(room.manager()->switch_default_index, 4);
}

TEST(FurnitureManager, LeavingTheIslandHouseWritesItsRoomIntoTheIslandRecordAndStoresItsRuntimeBytes) {
    // Scene 47: the room's layers are the cottage room of the island record (island + 0x418 + 8);
    // the destruction writes the switch bits there (step 1) and then asks for the island house's
    // runtime store (step 6), whose least form only counts the call.
    const LeastForm* store = least_form_named("island_house_runtime_store");
    ASSERT_NE(store, nullptr);
    FakeNeighbours fakes;
    FurnishedRoom room(fakes, 47);
    uint16_t* cottage = reinterpret_cast<uint16_t*>(common_data.save.island + 0x418 + 8);
    const uint64_t lamp_on = uint64_t{1} << 10; // (3, 2): bit z x 8 + x - 9
    set_switch_bits(cottage, lamp_on);
    room.put(0, 3, 2, code(kLamp));
    room.construct();
    EXPECT_EQ(room.slot_at(3, 2)->switch_on, 1);
    EXPECT_EQ(switch_bits(cottage), 0u);
    // The counter belongs to the least form and not to this room, so the test compares it before
    // and after instead of expecting a fixed number.
    const uint32_t before = store->reached;
    room.destruct();
    EXPECT_EQ(switch_bits(cottage), lamp_on);
    EXPECT_EQ(store->reached, before + 1);
}

// The list of switched-on lamps holds 14 entries. Adding one more drops entry 0, moves the rest
// down by one and puts the newcomer at the end.
TEST(FurnitureManager, TheFifteenthSwitchedOnLampTurnsTheOldestOff) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes, 22);
    set_switch_bits(room.record(0), ~uint64_t{0});
    // Fills row 1 with eight lamps and row 2 with seven: i = 0 is (1, 1), i = 7 is (8, 1) and i =
    // 14 is (7, 2).
    for (int i = 0; i < 15; i++) room.put(0, 1 + i % 8, 1 + i / 8, code(kLamp));
    room.construct();
    FurnitureManager* m = room.manager();
    FurnitureSlot* first = room.slot_at(1, 1);
    EXPECT_EQ(first->switch_on, 0);
    EXPECT_EQ(first->listening, 1);
    // After the shift the second lamp made, (2, 1), is the oldest entry and the fifteenth, (7, 2),
    // holds the last place.
    EXPECT_EQ(m->switch_list[0], room.slot_at(2, 1)->index);
    EXPECT_EQ(m->switch_list[13], room.slot_at(7, 2)->index);
    for (int i = 1; i < 15; i++) EXPECT_EQ(room.slot_at(1 + i % 8, 1 + i / 8)->switch_on, 1) << i;
}

TEST(FurnitureManager, BanksAreFreedWithTheLastSlotOfAKindAndReused) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes, 99); // three slots, three banks
    room.put(0, 2, 2, code(kPlain));
    room.put(0, 3, 3, code(kSmall));
    room.put(0, 4, 4, code(kLight));
    room.construct();
    EXPECT_EQ(furniture_kind_bank[kPlain], 0);
    EXPECT_EQ(furniture_kind_bank[kSmall], 1);
    EXPECT_EQ(furniture_kind_bank[kLight], 2);
    // 255 marks a kind that has no bank.
    EXPECT_EQ(furniture_kind_bank[kLamp], 255);
    EXPECT_EQ(room.service()->bank_of_slot(kSmall), furniture_banks[1]);
    // The layer is cleared at once, but the slot and its bank stay in use while the piece vanishes
    // over the next frames. Twelve frames cover that, the same number as in the pick-up test (2 +
    // 1 + 9).
    room.service()->remove_slot(room.slot_at(3, 3)->index);
    EXPECT_EQ(room.at(0, 3, 3), 0);
    room.move(12);
    EXPECT_EQ(furniture_kind_bank[kSmall], 255);
    EXPECT_EQ(room.manager()->slots_used, 2);
    EXPECT_EQ(count_calls("dt 200"), 1);
    // Emptied so that the front of the log is the bank call made for the queued lamp.
    calls().clear();
    ASSERT_EQ(room.service()->queue_place(room.play(), kLamp, 1, 6, 6, 0, 0, 0), 1);
    room.move();
    // The lamp takes bank 1, which the small piece gave up. All three banks were in use before, so
    // without the release there would be none for it.
    EXPECT_EQ(furniture_kind_bank[kLamp], 1);
    EXPECT_EQ(calls().front(), "bank_ct 1640 1");
}

TEST(FurnitureManager, SceneFortyEightGivesTheFirstDiscPlayerTheIslandSong) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes, 48);
    room.put(0, 2, 2, code(kDisc));
    room.put(0, 4, 4, code(kDisc));
    room.construct();
    FurnitureSlot* first = room.slot_at(2, 2);
    FurnitureSlot* second = room.slot_at(4, 4);
    EXPECT_EQ(first->switch_on, 1);
    // The song is stored as an item code, 0x2A00 plus the song number, in the first content place
    // of the disc player. Only the first player in row order gets it, so just one has music
    // pending.
    EXPECT_EQ(first->stored_items[0], 0x2A00 + npc_island_song());
    EXPECT_EQ(first->music_pending, 1);
    EXPECT_EQ(second->switch_on, 0);
    EXPECT_EQ(second->music_pending, 0);
}

TEST(FurnitureManager, AnExhaustedArenaGivesARoomWithoutFurniture) {
    FakeNeighbours fakes;
    // With an arena of 4096 not even one slot can be had, and the manager has to run with a slot
    // count of zero.
    FurnishedRoom room(fakes, 20, 4096);
    room.put(0, 3, 3, code(kLamp));
    room.construct();
    EXPECT_EQ(furniture_slot_count, 0);
    // The code stays in the layer, so the lamp is not lost for want of memory.
    EXPECT_EQ(room.at(0, 3, 3), code(kLamp));
    Vec3f at;
    // With no slots every service call has to report failure by itself. furniture_at_unit() says
    // no although the layer does hold a lamp at (3, 3).
    EXPECT_FALSE(room.service()->get_position(&at, 0));
    uint16_t c;
    int32_t slot;
    EXPECT_FALSE(room.service()->furniture_at_unit(&c, &slot, 3, 3, 0));
    int32_t x, z, corner, top;
    int16_t facing;
    room.stand(5, 5, 0);
    EXPECT_EQ(room.service()->place_in_front(room.play(), kLamp, &x, &z, &facing, &corner, &top), -3);
}

TEST(FurnitureManager, AFailedCollisionRegistrationUndoesTheSlot) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    // Static, so the addresses handed to the registration stay valid after the test body ends.
    static BgMovingObject taken[kBgMovingSlots];
    static Vec3f where[kBgMovingSlots];
    // Takes every moving collision slot before the room is constructed, so the lamp's own
    // registration is bound to fail.
    for (int i = 0; i < kBgMovingSlots; i++)
        ASSERT_GE(m_collision_bg_move_add(&taken[i], &where[i], &where[i], nullptr, 10.0f, nullptr, nullptr, nullptr,
                                          nullptr, 0, 7, 81.0f),
                  0);
    // With all bits set the lamp would join the list of switched-on lamps; the -1 in
    // switch_list[0] below then shows that no entry is left from the failed slot.
    set_switch_bits(room.record(0), ~uint64_t{0});
    room.put(0, 3, 3, code(kLamp));
    room.put(0, 5, 5, code(kLight)); // not solid: no collision needed
    room.construct();
    FurnitureManager* m = room.manager();
    // Slot, unit map, bank and switch list are all as if the lamp had never been tried, and its
    // constructor was not called. Only the code in the layer remains.
    EXPECT_EQ(room.slot_at(3, 3), nullptr);
    EXPECT_EQ(furniture_unit_map[0][3 + 16 * 3], kUnitFree);
    EXPECT_EQ(room.at(0, 3, 3), code(kLamp));
    EXPECT_EQ(furniture_kind_bank[kLamp], 255);
    EXPECT_EQ(m->switch_list[0], -1);
    EXPECT_EQ(count_calls("ct 400"), 0);
    ASSERT_NE(room.slot_at(5, 5), nullptr);
    EXPECT_EQ(m->slots_used, 1);
    // A few more frames show that no destructor is run later for a piece that was never
    // constructed.
    room.move(3);
    EXPECT_EQ(count_calls("dt"), 0);
}

TEST(FurnitureManager, NumbersPastTheTablesGetNoSlot) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 6, 6, 0x3FFC); // number 2,047
    room.put(0, 7, 6, code(kPlain));
    room.construct();
    EXPECT_EQ(room.slot_at(6, 6), nullptr);
    // The unknown number is skipped but stays in the layer, and the pass goes on to the next unit,
    // which gets its slot as usual.
    EXPECT_EQ(room.at(0, 6, 6), 0x3FFC);
    EXPECT_NE(room.slot_at(7, 6), nullptr);
    EXPECT_EQ(room.manager()->slots_used, 1);
}

TEST(FurnitureManager, MusicBytesAreStoredOncePerPlayState) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.construct();
    // The music bytes follow four blocks of 552 bytes: 512 of unit codes, 8 of switch bits and 8 x
    // 4 of switch values make 552.
    uint8_t* music = reinterpret_cast<uint8_t*>(room.record(0)) + 4 * 552 + 2;
    furniture_before_scene_change();
    // A marker value: a second store in the same play state would overwrite it.
    music[0] = 77;
    furniture_before_scene_change();
    EXPECT_EQ(music[0], 77);
}

TEST(FurnitureManager, RearrangingOnlyInTheOwnHouseOrSceneFortySeven) {
    struct {
        uint8_t place_kind;
        int32_t scene;
        bool may;
    } rows[] = {{1, 20, true}, {0, 20, false}, {0, 47, true}, {2, 22, false}, {1, 48, true}};
    // Place kind 1 allows it in both scenes tried, 20 and 48. With kind 0 the scene decides: 47 is
    // allowed, 20 is not.
    for (const auto& r : rows) {
        common_data.rt.place_kind = r.place_kind;
        EXPECT_EQ(furniture_may_rearrange(r.scene), r.may) << int(r.place_kind) << " " << r.scene;
    }
    // common_data outlives the test, so the place kind is set back for the tests that follow.
    common_data.rt.place_kind = 0;
}

// The counter runs from 0 up to 120 and wraps. A pulse is set when a step reaches or passes its
// mark, not only when it lands on it: 12 + 4 = 16 passes 15, and 100 + 40 = 140 wraps to 20, which
// passes both 0 and 15, whereas 90 + 40 wraps to 10 and passes only 0.
TEST(FurnitureCycle, PulsesAndWrapByFrameFactor) {
    struct Row {
        float from, factor;
        int p15, p45, p0;
        float to;
    } rows[] = {
        {14.0f, 1.0f, 1, 0, 0, 15.0f},  {15.0f, 1.0f, 0, 0, 0, 16.0f},   {44.0f, 1.0f, 0, 1, 0, 45.0f},
        {119.0f, 1.0f, 0, 0, 1, 0.0f},  {12.0f, 4.0f, 1, 0, 0, 16.0f},   {118.0f, 4.0f, 0, 0, 1, 2.0f},
        {10.0f, 40.0f, 1, 1, 0, 50.0f}, {100.0f, 40.0f, 1, 0, 1, 20.0f}, {90.0f, 40.0f, 0, 0, 1, 10.0f},
    };
    for (const Row& r : rows) {
        FurnitureCycle c{};
        c.counter = r.from;
        furniture_cycle_advance(&c, r.factor);
        EXPECT_EQ(c.pulse_15, r.p15) << r.from << "+" << r.factor;
        EXPECT_EQ(c.pulse_45, r.p45) << r.from << "+" << r.factor;
        EXPECT_EQ(c.pulse_0, r.p0) << r.from << "+" << r.factor;
        EXPECT_FLOAT_EQ(c.counter, r.to);
        // The frame is the counter with its fraction cut off.
        EXPECT_EQ(c.frame, static_cast<int>(r.to));
    }
}

// State 12 is the appearing and lasts 45 frames here; the 46th moves on to state 13, the settling,
// which ends in state 0. The queue is worked off in move(), so no slot exists until the first
// frame has run.
TEST(FurnitureStates, AQueuedPieceGrowsSettlesWithAFadingWobbleAndStops) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.construct();
    ASSERT_EQ(room.service()->queue_place(room.play(), kLamp, 0, 4, 4, 0, 0, 0), 1);
    room.move();
    FurnitureSlot* s = room.slot_at(4, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state, 12);
    EXPECT_FLOAT_EQ(s->scale_xyz[1], 0.0f);
    EXPECT_NEAR(s->appear, 0.65f, 1e-5f);
    room.move(44);
    EXPECT_EQ(s->state, 12);
    EXPECT_FLOAT_EQ(s->appear, 1.0f);
    room.move();
    EXPECT_EQ(s->state, 13); // the 46th frame
    EXPECT_EQ(count_calls("effect 80 "), 1);
    // The flight draws the model named by its first value: the lamp's code lies in the
    // clay-figure range (variant 1).
    for (const EffectValues& v : effect_values())
        if (v.type == 80) EXPECT_EQ(v.param_a, 1);
    // Starts with the amplitude found on entry; later values are added only when they change. Each
    // is 0.4 times the one before: 0.5, 0.2, 0.08, 0.032.
    std::vector<float> amplitudes = {s->wobble_amp};
    // The limit of 400 frames ends the test if the piece never settles. The state is checked again
    // after move(), so a value written on leaving state 13 is not taken for a wobble.
    for (int i = 0; i < 400 && s->state == 13; i++) {
        room.move();
        if (s->state == 13 && s->wobble_amp != amplitudes.back()) amplitudes.push_back(s->wobble_amp);
    }
    EXPECT_EQ(s->state, 0);
    ASSERT_EQ(amplitudes.size(), 4u);
    const float expected[4] = {0.5f, 0.2f, 0.08f, 0.032f};
    for (int i = 0; i < 4; i++) EXPECT_NEAR(amplitudes[i], expected[i], 1e-5f);
    EXPECT_FLOAT_EQ(s->scale_xyz[0], 1.0f);
    EXPECT_FLOAT_EQ(s->scale_xyz[1], 1.0f);
}

TEST(FurnitureStates, QueuedPiecesAppearAtFactorFourInAQuarterOfTheFrames) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.set_frame_factor(4.0);
    room.construct();
    ASSERT_EQ(room.service()->queue_place(room.play(), kLamp, 0, 4, 4, 0, 0, 0), 1);
    // Eleven frames of four steps make 44, two short of the 46 needed.
    room.move(11);
    FurnitureSlot* s = room.slot_at(4, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state, 12);
    room.move();
    EXPECT_EQ(s->state, 13); // 48 steps taken: the countdown of 46 ran out
}

TEST(FurnitureStates, SettlingMakesDustAtAgeTwoAndSixInTheQuadrantDiagonals) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.construct();
    // Making a slot directly skips the manager's bookkeeping, so the live flag, the slot count and
    // the kind's bank are set up by hand first. State 13 is passed in to start at the settling
    // without the growth.
    furniture_slot_live[0] = 1;
    room.manager()->slots_used++;
    ASSERT_TRUE(furniture_kind_take_bank(room.manager(), kLamp));
    furniture_slot_make(room.manager(), room.play(), 0, 4, 4, code(kLamp), 13, 0, 1);
    calls().clear();
    // Each puff lies 8 towards the centre in x and 3.5 further in z than its corner. The angle
    // points outwards: 24576 is 135 degrees, towards +x and -z.
    room.move(2);
    // Centre (180, 180); the first and third corners (200, 160) and (160, 200).
    EXPECT_EQ(calls(), (std::vector<std::string>{"effect 1 0 24576 192.0,163.5", "effect 1 0 -8192 168.0,203.5"}));
    calls().clear();
    room.move(3);
    EXPECT_TRUE(calls().empty());
    room.move();
    // At age six the other two corners follow, (160, 160) and (200, 200). Ages three to five made
    // none.
    EXPECT_EQ(calls(), (std::vector<std::string>{"effect 1 0 -24576 168.0,163.5", "effect 1 0 8192 192.0,203.5"}));
}

// A vanishing piece goes on being stepped like any other (its texture animation runs on) but its
// kind's move is no longer called.
TEST(FurnitureStates, AVanishingPieceKeepsItsTextureAnimationRunning) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 5, 6, code(kScreen));
    room.construct();
    // Angle 0 looks towards +z, so from (5, 5) the player faces the piece at (5, 6).
    room.stand(5, 5, 0);
    FurnitureSlot* s = room.slot_at(5, 6);
    ASSERT_NE(s, nullptr);
    calls().clear();
    room.move(2);
    EXPECT_EQ(s->anim_frame, 2);
    EXPECT_EQ(count_calls("move 330"), 2);
    // find_facing() chooses the piece that pick_up_target() then acts on, so it has to be called
    // first.
    ASSERT_EQ(room.service()->find_facing(room.play()), code(kScreen));
    room.service()->pick_up_target();
    ASSERT_EQ(s->state, 14);
    calls().clear();
    room.move();
    EXPECT_EQ(s->anim_frame, 3);
    room.move();
    EXPECT_EQ(s->anim_frame, 0); // wrapped at its four frames
    EXPECT_EQ(count_calls("move 330"), 0);
}

TEST(FurnitureStates, APickedUpPiecePuffsInItsThirdVanishingFrameAndIsRemoved) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 5, 6, code(kPlain));
    room.construct();
    room.stand(5, 5, 0);
    EXPECT_EQ(room.service()->find_facing(room.play()), code(kPlain));
    room.service()->pick_up_target();
    // Only one piece was placed, so it has slot 0. It is taken by index because picking it up
    // clears its unit.
    FurnitureSlot* s = &furniture_slots[0];
    EXPECT_EQ(s->state, 14);
    EXPECT_EQ(room.at(0, 5, 6), 0);
    calls().clear();
    room.move(2);
    EXPECT_EQ(count_calls("effect 1 4"), 0);
    room.move();
    // The puff comes at the centre of unit (5, 6): 5 x 40 + 20 = 220 and 6 x 40 + 20 = 260.
    EXPECT_EQ(calls(), (std::vector<std::string>{"effect 1 4 0 220.0,260.0"}));
    EXPECT_EQ(room.service()->pick_state(), 0);
    // Nine more frames make twelve in all. Until then the slot stays counted and pick_state()
    // gives 0.
    room.move(9);
    EXPECT_EQ(furniture_slot_live[0], 0);
    EXPECT_EQ(room.service()->pick_state(), 1);
    EXPECT_EQ(room.manager()->slots_used, 0);
}
