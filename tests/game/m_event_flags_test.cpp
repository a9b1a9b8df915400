// Event flag words, the per-player groups of word 1 with its saved copy, the runtime bit array and
// the play mode.
#include <gtest/gtest.h>

#include <cstring>

#include "game/common_block.h"
#include "game/m_event.h"
#include "game/svc_messages.h"
#include "support/game/game_harness.h"

namespace {

using namespace orv::game_test;

// Checks how event flags are numbered, shared out among players and saved. The top three bits of a
// flag number choose a word and the low five a bit; word 1 also has a saved copy that follows its
// changes and refills it on a reset. Within word 1 the players' bits sit side by side in groups of
// four, so the group tests set the current player, call a group function and compare the word. The
// remaining tests cover who may see events, the runtime bits and the play number, which outlives
// the clear of the common block.
class EventFlagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        install_message_services(message_program_table());
    }
    static uint32_t saved_word1() {
        uint32_t v = 0;
        // The saved copy is read at a fixed byte offset from the start of common_data, so a change
        // in the layout before it must be followed here.
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(&common_data) + 0x20550, 4);
        return v;
    }
    static uint32_t word(int n) { return common_data.rt.events.flag_words[n]; }
    static void set_player(int p) { common_data.rt.player_no = static_cast<uint8_t>(p); }
};

TEST_F(EventFlagsTest, FlagNumbersAddressWordAndBitAndWordSevenIsIgnored) {
    struct Case {
        uint32_t number;
        int word;
        uint32_t mask;
    } cases[] = {{0x00000000, 0, 1u},
                 {0x0000001F, 0, 1u << 31},
                 {0x20000005, 1, 1u << 5},
                 {0x4000000A, 2, 1u << 10},
                 {0xC0000000, 6, 1u}};
    // For example, 0xC0000000 shifted right by 29 is 6, so it is bit 0 of word 6, and 0x4000000A
    // is bit 10 of word 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(event_flag_test(c.number), 0);
        event_flag_set(c.number);
        EXPECT_EQ(event_flag_test(c.number), 1);
        EXPECT_EQ(word(c.word), c.mask);
        event_flag_clear(c.number);
        EXPECT_EQ(word(c.word), 0u);
    }
    // Word 7 neither sets anything nor reads as set.
    event_flag_set(0xE0000003);
    for (int w = 0; w < 7; w++) EXPECT_EQ(word(w), 0u);
    EXPECT_EQ(event_flag_test(0xE0000003), 0);
}

TEST_F(EventFlagsTest, WordOneIsMirroredAndKeptByTheReset) {
    event_flag_set(0x20000005);
    EXPECT_EQ(saved_word1(), 1u << 5);
    event_flag_set(0x00000003);
    event_flag_set(0x60000001);
    EXPECT_EQ(saved_word1(), 1u << 5); // other words are not saved
    // The reset clears words 0 and 2-6 and reloads word 1 from the saved copy.
    common_data.rt.events.flag_words[1] = 0xFFFF;
    event_flags_reset();
    EXPECT_EQ(word(0), 0u);
    EXPECT_EQ(word(3), 0u);
    EXPECT_EQ(word(1), 1u << 5);
    event_flag_clear(0x20000005);
    EXPECT_EQ(saved_word1(), 0u);
}

TEST_F(EventFlagsTest, GroupsOfTheFourPlayers) {
    for (int p = 0; p < 4; p++) {
        SCOPED_TRACE(p);
        // The live word is emptied for each player so that the exact comparisons below see that
        // player's bits alone.
        common_data.rt.events.flag_words[1] = 0;
        set_player(p);
        event_player_a_set();
        // Each group starts at a fixed bit and adds the player number: A at 2, B at 6, C at 10, D
        // at 14 and E at 22. For player 3 the A bit is 5 and moves to 13, then 17.
        EXPECT_EQ(word(1), 1u << (2 + p));
        EXPECT_EQ(event_player_flag_a(), 1);
        EXPECT_EQ(event_player_flag_a_or_c(p), 1);
        EXPECT_EQ(event_cur_player_flag_a_c_d(), 1);
        event_player_a_to_c(); // A moves to C
        EXPECT_EQ(word(1), 1u << (10 + p));
        EXPECT_EQ(event_player_flag_a(), 0);
        EXPECT_EQ(event_cur_player_flag_a_or_c(), 1);
        event_move_c_to_d(); // the day change moves C to D
        EXPECT_EQ(word(1), 1u << (14 + p));
        EXPECT_EQ(event_cur_player_flag_a_or_c(), 0);
        EXPECT_EQ(event_cur_player_flag_a_c_d(), 1);
        event_player_b_set();
        EXPECT_EQ(event_player_flag_b(), 1);
        EXPECT_EQ(word(1) & (1u << (6 + p)), 1u << (6 + p));
        event_player_b_clear();
        EXPECT_EQ(event_player_flag_b(), 0);
        event_player_flag_c_set(); // group E under the game core's name
        EXPECT_EQ(word(1) & (1u << (22 + p)), 1u << (22 + p));
        EXPECT_EQ(event_player_flag_c(), 1);
        event_player_flag_c_clear();
        EXPECT_EQ(event_player_flag_c(), 0);
        EXPECT_EQ(saved_word1(), word(1));
    }
}

TEST_F(EventFlagsTest, GroupsClearTakesSixBitsAndTheSlotEntry) {
    set_player(1);
    common_data.rt.events.flag_words[1] = 0xFFFFFFFF;
    // The type-17 kind-0 slot of set A holds a u16 per player.
    set_game_now(rtc_at(2026, 3, 2, 10, 0, 0, 1));
    uint8_t* data = event_slot_open(17, 0);
    ASSERT_NE(data, nullptr);
    std::memset(data, 0xAB, 8);
    // The current player is 1, but the bits and the slot entry cleared belong to the player passed
    // in.
    event_player_groups_clear(2);
    uint32_t expected = 0xFFFFFFFF;
    // For player 2 the bits are 4, 8, 12, 16, 20 and 24.
    for (int i = 0; i < 6; i++) expected &= ~(1u << (2 + 2 + 4 * i));
    EXPECT_EQ(word(1), expected);
    EXPECT_EQ(saved_word1(), expected);
    // Player 2's 16-bit entry is bytes 4 and 5; the neighbours must keep their fill.
    const uint8_t after[8] = {0xAB, 0xAB, 0xAB, 0xAB, 0, 0, 0xAB, 0xAB};
    EXPECT_EQ(std::memcmp(data, after, 8), 0);
}

// A visitor (player 4) has a group-E bit only: the groups A-D of p = 4 would land on player 0's
// bits (A of 4 is B of 0), so they are left alone.
TEST_F(EventFlagsTest, AVisitorLeavesPlayerZerosSavedBits) {
    const uint32_t player0 = 1u << 6 | 1u << 10 | 1u << 14 | 1u << 22; // B, C, D, E of player 0
    common_data.rt.events.flag_words[1] = player0;
    set_player(4);
    EXPECT_EQ(event_player_flag_a(), 0); // bit 6 is player 0's B
    EXPECT_EQ(event_player_flag_b(), 0);
    EXPECT_EQ(event_player_flag_a_or_c(4), 0);
    EXPECT_EQ(event_cur_player_flag_a_c_d(), 0);
    event_player_a_set();
    event_player_b_set();
    event_player_a_to_c();
    EXPECT_EQ(word(1), player0);
    // Group E has room for a fifth player: 22 + 4 is bit 26, which belongs to none of the four
    // residents.
    event_player_flag_c_set();
    EXPECT_EQ(word(1), player0 | 1u << 26);
    EXPECT_EQ(event_player_flag_c(), 1);
    event_player_groups_clear(4);
    EXPECT_EQ(word(1), player0);
    event_player_groups_clear(5);
    EXPECT_EQ(word(1), player0);
}

TEST_F(EventFlagsTest, WhoMaySeeEvents) {
    struct Case {
        int p;
        uint32_t word1;
        int32_t play_no;
        int32_t expected;
    } cases[] = {
        {0, 0, 0, 1},       {0, 1u << 22, 0, 0}, {0, 1u << 6, 0, 0},  {3, 1u << 9, 0, 0},
        {3, 1u << 6, 0, 1}, {4, 0, 0, 1},        {4, 1u << 26, 0, 0}, {4, 1u << 6, 0, 1},
        {5, 0, 0, 0},       {0, 0, 2, 0},        {0, 0, -9, 0},
    };
    // A player is refused when their own B or E bit is set, when the play number is not 0, or when
    // the player number is 5. Bit 6 blocks player 0 but not player 3, whose B bit is 9, nor the
    // visitor, who is checked by bit 26.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p << " " << c.word1 << " " << c.play_no);
        common_data.rt.events.flag_words[1] = c.word1;
        event_set_demo_play_no(c.play_no);
        EXPECT_EQ(event_player_may_see_events(c.p), c.expected);
    }
    // The play number survives the fixture's clear, so it must be put back by hand or it would
    // leak into later tests.
    event_set_demo_play_no(0);
}

TEST_F(EventFlagsTest, RuntimeBitsAndThePlayModeSurvivingTheCommonClear) {
    // These are the first and last bits of the two 32-bit words, hence 0x80000001 in both.
    for (int n : {0, 31, 32, 63}) {
        event_bit_set(n);
        EXPECT_EQ(event_bit_test(n), 1);
    }
    EXPECT_EQ(common_data.rt.events.bits[0], 0x80000001u);
    EXPECT_EQ(common_data.rt.events.bits[1], 0x80000001u);
    // Numbers outside 0 to 63 are ignored when set and read as 0.
    event_bit_set(64);
    event_bit_set(-1);
    EXPECT_EQ(event_bit_test(64), 0);
    event_bit_clear(31);
    EXPECT_EQ(common_data.rt.events.bits[0], 1u);
    event_runtime_clear();
    EXPECT_EQ(common_data.rt.events.bits[1], 0u);

    event_set_demo_play_no(3);
    common_block_clear();
    EXPECT_EQ(event_get_demo_play_no(), 3);
    event_set_demo_play_no(0);
}

} // namespace
