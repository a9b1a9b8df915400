// The common block: clearing with its presets, the header reset and the validity test.
#include "support/game/game_harness.h"

#include "game/common_block.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// Every byte starts as 0x5A, so one that the clear misses shows up in the comparison; 0x37 is a
// third value that can only come from keeping the byte.
TEST(CommonBlock, ClearZeroesAllButThePresetsAndKeepsTheStartUpByte) {
    std::memset(&common_data, 0x5A, sizeof common_data);
    common_data.rt.startup_byte = 0x37;
    common_block_clear();
    // The expected block is zeroed with memset rather than an initialiser, because memcmp over the
    // whole size also compares padding bytes.
    CommonBlock expected;
    std::memset(&expected, 0, sizeof expected);
    expected.rt.next_transition = 0xFF;
    expected.rt.fresh_start = 1;
    expected.rt.previous_scene = -1;
    expected.rt.pending_extra_actor[0] = 246;
    expected.rt.pending_extra_actor[1] = 246;
    expected.rt.startup_byte = 0x37;
    expected.save.header.game_code = 0xFFFFFFFFu;
    expected.save.header.town_id = 0xFFFF;
    std::memset(&expected.save.header.save_time, 0xFF, 8);
    EXPECT_EQ(std::memcmp(&common_data, &expected, sizeof expected), 0);
    // The presets themselves fail the test: the game code is left at 0xFFFFFFFF, not
    // kGameCodeQHWE.
    EXPECT_FALSE(common_block_is_valid());
}

TEST(CommonBlock, HeaderResetLeavesTheSaveLayersAndSceneWords) {
    // 0x11 marks the bytes the reset must leave alone; it differs from both values the reset
    // writes, 0xFF and 0.
    std::memset(&common_data.save.header, 0x11, sizeof common_data.save.header);
    common_block_header_reset(&common_data.save);
    const uint8_t* h = reinterpret_cast<const uint8_t*>(&common_data.save);
    for (int i = 0x00; i < 0x04; ++i) EXPECT_EQ(h[i], 0x11) << i;
    for (int i = 0x04; i < 0x0A; ++i) EXPECT_EQ(h[i], 0xFF) << i;
    for (int i = 0x0A; i < 0x12; ++i) EXPECT_EQ(h[i], 0xFF) << i;
    EXPECT_EQ(h[0x12], 0);
    EXPECT_EQ(h[0x13], 0);
    for (int i = 0x14; i < 0x1C; ++i) EXPECT_EQ(h[i], 0x11) << i;
}

TEST(CommonBlock, ValidityNeedsTheGameCodeAndMatchingTownIdsOfTheRightKind) {
    struct Row {
        uint32_t code;
        uint16_t header_id, town_id;
        bool valid;
    };
    // The second row has unequal ids, the third equal ids whose high byte is 0x20 instead of 0x30,
    // the fourth a different code. The last shows that a low byte of 0 is accepted.
    const Row rows[] = {{kGameCodeQHWE, 0x3012, 0x3012, true},
                        {kGameCodeQHWE, 0x30FF, 0x3012, false},
                        {kGameCodeQHWE, 0x2012, 0x2012, false},
                        {0x51485746u, 0x3012, 0x3012, false},
                        {kGameCodeQHWE, 0x3000, 0x3000, true}};
    for (const Row& r : rows) {
        common_block_clear();
        // The clear before this puts the block back in its invalid state, so no row profits from
        // the ids of the one before.
        CommonBlockBuilder().u32(0x04, r.code).u16(0x08, r.header_id).u16(0x0912A, r.town_id); // the town record's id
        EXPECT_EQ(common_block_is_valid(), r.valid) << std::hex << r.header_id << " " << r.town_id;
    }
}

TEST(CommonBlock, BuildersWriteAtStoredOffsets) {
    common_block_clear();
    // The value is read back with memcpy from the raw record, which checks the builder's offset
    // and its byte order together.
    orv::game_test::player_record(2).u16(0x10, 0xBEEF);
    uint16_t v;
    std::memcpy(&v, common_data.save.players[2] + 0x10, 2);
    EXPECT_EQ(v, 0xBEEF);
    CommonBlockBuilder().u8(0x20F19, 0x23);
    EXPECT_EQ(common_data.save.weather, 0x23);
    common_data.rt.scene_clear_block[100] = 9;
    common_block_clear_service_pointers();
    EXPECT_EQ(common_data.rt.scene_clear_block[100], 0);
}

} // namespace
