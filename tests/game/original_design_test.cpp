// Design records: palettes, copies, the nibble swap, blank designs and the default resets.
#include "game/original_design.h"

#include "game/common_block.h"
#include "game/player_records.h"
#include "game/svc_menus.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using orv::game_test::FakeNeighbours;

original_design* designs_of(int32_t player) {
    // The index is not checked, so callers must pass a player from 0 to 3. The result points at
    // the first of that player's eight designs inside the live save, so writes through it change
    // the save.
    return reinterpret_cast<original_design*>(common_data.save.players[player] + kPrDesigns);
}
original_design* mannequins() { return reinterpret_cast<original_design*>(common_data.save.designs[0]); }
// The name field is 16 bytes padded with spaces and has no terminator, so the length is given
// explicitly.
std::string name_of(const original_design& d) { return std::string(reinterpret_cast<const char*>(d.name), 16); }
bool image_all(const original_design& d, uint8_t value) {
    for (uint8_t b : d.image)
        if (b != value) return false;
    return true;
}

class DesignRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        // Resource 27 holds four images, 28 eight; image i is filled with 0x10 + i (0x30 + i).
        auto& players = fakes.data_resources[27];
        players.resize(4 * 512);
        for (int i = 0; i < 4; i++) std::memset(players.data() + 512 * i, 0x10 + i, 512);
        auto& shop = fakes.data_resources[28];
        shop.resize(8 * 512);
        for (int i = 0; i < 8; i++) std::memset(shop.data() + 512 * i, 0x30 + i, 512);
        // Strings 1759 to 1774 serve both resets: players take the first four and the mannequins
        // 1767 to 1774. Each text is ten characters long, so a full name ends in six spaces.
        for (int i = 0; i < 16; i++) fakes.strings[1759 + i] = "design" + std::to_string(1759 + i);
    }
    FakeNeighbours fakes;
};

TEST_F(DesignRecordTest, PaletteCopyUsesTheLowFourBitsOfThePaletteNumber) {
    struct Case {
        uint8_t number;
        int table;
    };
    // The last two cases have high bits set: 17 is 0x11 and selects palette 1, 0xF3 selects
    // palette 3.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{15, 15}, Case{17, 1}, Case{0xF3, 3}}) {
        original_design d{};
        d.palette = c.number;
        uint16_t out[16] = {};
        design_copy_palette_real(reinterpret_cast<uint8_t*>(out), reinterpret_cast<const uint8_t*>(&d));
        EXPECT_EQ(0, std::memcmp(out, design_palette_table[c.table], 32)) << int(c.number);
    }
    // Entries from the table: colour 0 grey everywhere, the ramps' last colours.
    EXPECT_EQ(design_palette(13)[15], 0x8800);
    EXPECT_EQ(design_palette(2)[1], 0xCC63);
    EXPECT_EQ(design_palette(31)[1], design_palette(15)[1]);
}

TEST_F(DesignRecordTest, CopiesLeaveNullDestinationsAndSourcesAlone) {
    original_design d{};
    std::memset(d.image, 0x5A, sizeof d.image);
    std::memcpy(d.name, "ABCDEFGHIJKLMNOP", 16);
    // A null destination has nothing to compare afterwards; these two calls only have to return.
    design_copy_palette_real(nullptr, reinterpret_cast<const uint8_t*>(&d));
    design_copy_texture_real(nullptr, reinterpret_cast<const uint8_t*>(&d));
    uint8_t image[512] = {};
    design_copy_texture_real(image, reinterpret_cast<const uint8_t*>(&d));
    EXPECT_EQ(image[0], 0x5A);
    EXPECT_EQ(image[511], 0x5A);

    original_design e{};
    // The fill makes untouched fields visible: after the name copy the palette must still be 0x11.
    std::memset(&e, 0x11, sizeof e);
    design_copy_name(&e, nullptr);
    EXPECT_EQ(e.name[0], 0x11);
    design_copy_name(&e, &d);
    EXPECT_EQ(name_of(e), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(e.palette, 0x11); // only the name
    design_copy(&e, &d);
    EXPECT_EQ(0, std::memcmp(&e, &d, sizeof d));
}

TEST_F(DesignRecordTest, NibbleSwapExchangesPixelsAndTwiceIsIdentity) {
    uint8_t image[512], out[512];
    // Because 7 is odd, the 512 steps run through every byte value twice, so each pair of nibbles
    // is tested.
    for (int i = 0; i < 512; i++) image[i] = static_cast<uint8_t>(i * 7 + 3);
    design_swap_nibbles(image, out);
    EXPECT_EQ(out[0], 0x30);
    EXPECT_EQ(out[1], 0xA0);  // 10 -> 0x0A -> 0xA0
    EXPECT_EQ(out[37], 0x60); // 262 & 0xFF = 0x06
    uint8_t back[512];
    // The second function undoes the first, so both must perform the same exchange.
    design_swap_pixels(out, back);
    EXPECT_EQ(0, std::memcmp(back, image, 512));
    // In place, the same buffer twice.
    design_swap_nibbles(image, image);
    EXPECT_EQ(image[0], 0x30);
    design_swap_nibbles(image, image);
    for (int i = 0; i < 512; i++) ASSERT_EQ(image[i], static_cast<uint8_t>(i * 7 + 3)) << i;
}

TEST_F(DesignRecordTest, ClearMakesBlankAndKeepsTheHeaderRest) {
    original_design d{};
    // Prefilled so that the header bytes the clear must leave alone can be told from those it
    // writes.
    std::memset(&d, 0x42, sizeof d);
    design_clear(&d);
    EXPECT_EQ(name_of(d), "blank           ");
    EXPECT_EQ(d.palette, 0);
    EXPECT_TRUE(image_all(d, 0xFF));
    EXPECT_EQ(d.header_rest[0], 0x42);
    EXPECT_EQ(d.header_rest[14], 0x42);
}

TEST_F(DesignRecordTest, PlayerResetWritesDefaultsAndBlanksTheLastFour) {
    for (int n = 0; n < 8; n++) std::memset(&designs_of(2)[n], 0x77, sizeof(original_design));
    design_reset_player(2);
    // Designs 0 to 3 take these palettes with their default images; the last four are blank, and a
    // blank design has palette 0.
    const uint8_t palettes[8] = {0, 8, 7, 7, 0, 0, 0, 0};
    for (int n = 0; n < 8; n++) {
        const original_design& d = designs_of(2)[n];
        EXPECT_EQ(d.palette, palettes[n]) << n;
        if (n < 4) {
            EXPECT_EQ(name_of(d), "design" + std::to_string(1759 + n) + "      ") << n;
            EXPECT_TRUE(image_all(d, static_cast<uint8_t>(0x10 + n))) << n;
        } else {
            EXPECT_EQ(name_of(d), "blank           ") << n;
            EXPECT_TRUE(image_all(d, 0xFF)) << n;
        }
        EXPECT_EQ(d.header_rest[3], 0x77) << n;
    }
    // Other players untouched; out-of-range players ignored.
    EXPECT_EQ(designs_of(1)[0].palette, 0);
    // Still zero from the common block clear, so the reset of player 2 did not spill into its
    // neighbour.
    EXPECT_EQ(designs_of(1)[0].name[0], 0);
    // 4 and -1 lie just outside the valid range 0 to 3; the calls must simply return.
    design_reset_player(4);
    design_reset_player(-1);
}

TEST_F(DesignRecordTest, ResetAllCoversFourPlayersAndClearPlayerResetsTheOrder) {
    design_reset_all_players();
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(designs_of(p)[1].palette, 8) << p;
        EXPECT_EQ(name_of(designs_of(p)[7]), "blank           ") << p;
    }
    uint8_t* record = common_data.save.players[3];
    // Stores the order reversed, 7 down to 0, so that the return to 0 to 7 is a real change in
    // each entry.
    for (int n = 0; n < 8; n++) record[kPrDesignOrder + n] = static_cast<uint8_t>(7 - n);
    // Unlike the reset, this blanks all eight designs: design 1 had palette 8 after the reset
    // above and must now have 0.
    design_clear_player(3);
    for (int n = 0; n < 8; n++) {
        EXPECT_EQ(record[kPrDesignOrder + n], n);
        EXPECT_EQ(name_of(designs_of(3)[n]), "blank           ");
        EXPECT_EQ(designs_of(3)[n].palette, 0);
    }
}

TEST_F(DesignRecordTest, MannequinResetAndTextureLoad) {
    mannequin_designs_reset();
    const uint8_t palettes[8] = {7, 1, 10, 3, 6, 0, 6, 7};
    for (int n = 0; n < 8; n++) {
        EXPECT_EQ(mannequins()[n].palette, palettes[n]) << n;
        // Only the first ten characters are compared, which leaves out the padding: design 0 must
        // start with "design1767".
        EXPECT_EQ(name_of(mannequins()[n]).substr(0, 10), "design" + std::to_string(1767 + n)) << n;
        EXPECT_TRUE(image_all(mannequins()[n], static_cast<uint8_t>(0x30 + n))) << n;
    }
    uint8_t image[512] = {};
    design_load_mannequin_texture(image, 11); // 11 & 7 = 3
    EXPECT_EQ(image[0], 0x33);
    EXPECT_EQ(image[511], 0x33);
    design_load_mannequin_texture(nullptr, 0);
}

TEST_F(DesignRecordTest, ProgramTableCallsTheRecords) {
    const MenuServices table = menu_program_table();
    // The table has to be installed before the calls below, which go through the service names
    // instead of calling the record functions directly as the other tests do.
    install_menu_services(table);
    town_designs_reset();
    EXPECT_EQ(mannequins()[2].palette, 10);
    player_designs_reset(0);
    EXPECT_EQ(designs_of(0)[2].palette, 7);
    original_design d{};
    d.palette = 17;
    uint16_t out[16] = {};
    design_copy_palette(reinterpret_cast<uint8_t*>(out), reinterpret_cast<const uint8_t*>(&d));
    // Palette number 17 selects palette 1 here too, so this is colour 1 of that palette.
    EXPECT_EQ(out[1], 0xFE31);
}

} // namespace
