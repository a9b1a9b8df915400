// The town part of the save area as the game's modules write it and as the save layer stores it:
// each number the game keeps goes to the stored image big-endian at its own width, each group of
// bit fields with its first field from the top bit, bytes as they are; loading gives the game's
// values back.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_field_item.h"
#include "game/m_fishing.h"
#include "game/m_island.h"
#include "game/m_lighthouse.h"
#include "game/m_melody.h"
#include "game/m_morning_item.h"
#include "game/m_notice.h"
#include "game/m_police.h"
#include "game/m_post_office.h"
#include "game/m_save_check.h"
#include "game/m_shop.h"
#include "game/m_turnip.h"
#include "port/save/record_bswap.h"
#include "port/save/save_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace orv::game_test;

// One expected piece of the stored image. The number of bytes listed is also the width that is
// checked.
struct StoredField {
    const char* what;
    uint32_t offset;
    std::vector<uint8_t> bytes;
};

TEST(SaveAreaByteOrder, TheTownsNumbersAreStoredAtTheWidthsTheGameKeepsThem) {
    common_block_clear();
    FakeNeighbours fakes;
    FixedClock clock;
    ScriptedRandom random(3);
    // The clock is set before any record is filled because several of them stamp the current time.
    // 2004 is 0x07D4, the year bytes in the table.
    set_game_now(rtc_at(2004, 3, 9, 8, 30, 0, 2));

    common_data.save.town.town_id = 0x3012;
    // The header takes over the town id, so the id must be set first.
    common_block_header_set(&common_data.save.header);
    common_data.save.native_fruit = 0x2803;
    police_add_lost_item(0x1234);
    const uint8_t notes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
    // Two notes share a byte, the earlier one in the high half: 1 and 2 become 0x12.
    score_pack_town_tune(notes);
    clock_check_new_day();
    turnip_record().price[1] = 0x0102;
    turnip_record().week = game_clock().now;
    // 36 is 0, 1 and 2 in pairs of bits from the low end. Stored from the top bit, the same fields
    // read 00 01 10 00, which is 0x18.
    shop_record()->rarity_map[0] = 36; // lists 0, 1, 2 serve rarities 0, 1, 2
    shop_record()->shop_flags = 3;     // level 3
    shop_record()->sales = 0x01020304;
    // In memory the height is in the top two bits. The stored form puts the type row first and the
    // height last: 5 << 2 | 2 = 0x16.
    common_data.save.town_blocks[0] = static_cast<uint16_t>(2 << 14 | 5); // height 2, type row 5
    // The year takes 12 bits and the month 4, so 0x7D4 and 3 give 0x7D43. 8:30 falls in quarter 30
    // / 15 = 2.
    morning_item_record_set(game_clock().now);
    field_unit_flag_op(common_data.save.unit_flags[0], 3, 0, 0);
    // Eight different bytes, so a swap at a smaller width would show.
    common_data.save.clock_offset = 0x0102030405060708;
    lighthouse_week_begin();
    board_updated_at() = game_clock().now;
    uint8_t holder[20] = {};
    // The size is kept in four bytes, so 0x0102 is stored with two zero bytes in front.
    fishing_record_store(holder, 0x0102);
    post_office_reset();
    island_init(common_data.save.island);
    island_block_items(0)[1] = 0x2A01;
    common_data.save.last_growth = game_clock().now;

    // The + 6 in the date rows is the place of the 2-byte year, after six single-byte parts.
    const StoredField fields[] = {
        {"game code", 0x04, {'Q', 'H', 'W', 'E'}},
        {"header town id", 0x08, {0x30, 0x12}},
        {"save time's year", 0x0A + 6, {0x07, 0xD4}},
        {"town id", 0x912A, {0x30, 0x12}},
        {"type row 5 at height 2", 0x173A8, {0x00, 0x16}},
        {"rarity map", 0x20340, {0x18}},
        {"shop level 3", 0x20466, {0xC0, 0x00}},
        {"shop sales", 0x20468, {0x01, 0x02, 0x03, 0x04}},
        {"Monday's turnip price", 0x20482, {0x01, 0x02}},
        {"turnip week's year", 0x20490 + 6, {0x07, 0xD4}},
        {"native fruit", 0x20688, {0x28, 0x03}},
        {"last growth's year", 0x2068C + 6, {0x07, 0xD4}},
        {"broadcasts done", 0x20EC4, {0x00, 0x0F, 0x00, 0x0F}},
        {"next delivery's year", 0x20EC8 + 6, {0x07, 0xD4}},
        {"first lost item", 0x20ED0, {0x12, 0x34}},
        {"town tune", 0x20F08, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}},
        {"last played", 0x20F14, {0x07, 0xD4, 3, 9}},
        {"unit (3, 0) of block 0 hidden", 0x20F1C, {0x00, 0x08}},
        {"morning record: year and month", 0x2131C, {0x7D, 0x43}},
        {"morning record: day, hour, quarter", 0x2131E, {9 << 3, 8 << 3, 2 << 4}},
        {"clock offset", 0x22528, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"island owner's town id", 0x22540 + 0x12, {0x30, 0x12}},
        {"island item", 0x22554 + 2, {0x2A, 0x01}},
        {"tournament record's year", 0x23E68 + 0x14 + 6, {0x07, 0xD4}},
        {"tournament record's size", 0x23E68 + 0x1C, {0x00, 0x00, 0x01, 0x02}},
        {"lighthouse week's start", 0x2416C, {0x07, 0xD4, 3, 9}},
        {"board's last update year", 0x241A0 + 6, {0x07, 0xD4}},
    };

    // A copy is converted, so the game's own save stays as it was for the last comparison. It goes
    // on the heap because the structure is well over 100 KB.
    auto save = std::make_unique<Save_t>();
    std::memcpy(save.get(), &common_data.save, sizeof(Save_t));
    pc_bswap_save(save.get(), 0, 0);
    // This points into the same copy, so the table must be checked before the second call turns
    // the bytes back.
    const auto* stored = reinterpret_cast<const uint8_t*>(save.get());
    for (const StoredField& f : fields)
        EXPECT_EQ(std::vector<uint8_t>(stored + f.offset, stored + f.offset + f.bytes.size()), f.bytes) << f.what;

    pc_bswap_save(save.get(), 1, 0);
    // Comparing the whole structure also covers the fields the table does not list: any byte that
    // does not survive the trip out and back fails here.
    EXPECT_EQ(std::memcmp(save.get(), &common_data.save, sizeof(Save_t)), 0);
}

} // namespace
