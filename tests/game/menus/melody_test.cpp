// Melodies: the program's menu table splits a packed tune (a 64-bit value, note 0 in bits 63-60)
// into its sixteen notes.
#include "game/m_melody.h"
#include "game/svc_menus.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

TEST(Melody, TheProgramsTableSplitsAPackedTuneIntoSixteenNotes) {
    struct Case {
        uint64_t packed;
        std::array<uint8_t, kMelodyNotes> notes;
    };
    const Case cases[] = {
        {0x0123456789ABCDEFull, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {0xF000000000000001ull, {15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {0, {}},
    };
    const MenuServices table = menu_program_table();
    for (const Case& c : cases) {
        uint8_t packed[8];
        std::memcpy(packed, &c.packed, sizeof packed);
        std::array<uint8_t, kMelodyNotes> notes;
        notes.fill(0xAA);
        table.score_unpack_melody(notes.data(), packed);
        EXPECT_EQ(notes, c.notes) << std::hex << c.packed;
    }
}

} // namespace
