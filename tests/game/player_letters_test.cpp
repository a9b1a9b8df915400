// The day start's letters: the moved villager's letter, the family's special-day letters and the
// gift letters with their bits, delivered into the house mailbox through the mail fakes.
#include "support/game/game_harness.h"

#include "game/m_clock.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace orv::game_test;

// Byte offset of the mailbox inside a house record. The tests treat it as ten letters of
// kMailLetterBytes each, laid end to end from here.
constexpr uint32_t kMailbox = 0x1A30;

// Player 0 is Maren of Harbour, born on 3 March, and house 0 is hers with ten free mailbox slots.
// Tests move the clock and the stored date, run a step, then read the mailbox bytes or the fakes'
// call log.
class PlayerLetters : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        std::memcpy(common_data.save.town.name, "Harbour ", 8);
        common_data.save.town.town_id = 0x3042;
        uint8_t* r = ::player_record(0);
        player_record_init(r);
        std::memcpy(r, "Maren   ", 8);
        std::memcpy(r + kPrTownName, "Harbour ", 8);
        const uint16_t pid = 0xF001, tid = 0x3042;
        std::memcpy(r + kPrPlayerId, &pid, 2);
        std::memcpy(r + kPrTownId, &tid, 2);
        r[kPrBirthMonth] = 3;
        r[kPrBirthDay] = 3;
        common_data.rt.player_record = r;
        common_data.rt.player_no = 0;
        uint8_t* house = common_data.save.houses[0];
        // The first 20 bytes of a player record are the identity: two 8-byte names and two 2-byte
        // ids. Copying them into the house makes this player its owner, which is what lets a
        // letter find the mailbox.
        std::memcpy(house, r, 20);
        // Status 255 marks a slot as free. Without it the slots would count as taken, as in the
        // last test, where status 0 fills them.
        for (int i = 0; i < 10; i++) house[kMailbox + i * kMailLetterBytes + kMailStatus] = 255;
        // The 14 bytes are a 4-byte date followed by 10 bytes of gift bits.
        std::memset(player_start_record(0), 0, 14);
    }
    void today(int year, int month, int day) { game_clock().now = rtc_at(year, month, day, 9); }
    // Writes the date the day start last dealt with: a 2-byte year, then month and day. The step
    // compares it with today.
    void handled(int year, int month, int day) {
        uint8_t* s = player_start_record(0);
        const uint16_t y = static_cast<uint16_t>(year);
        std::memcpy(s, &y, 2);
        s[2] = static_cast<uint8_t>(month);
        s[3] = static_cast<uint8_t>(day);
    }
    PackedDate stored() {
        const uint8_t* s = player_start_record(0);
        uint16_t y;
        std::memcpy(&y, s, 2);
        return PackedDate{y, s[2], s[3]};
    }
    const uint8_t* mailbox_letter(int i) { return common_data.save.houses[0] + kMailbox + i * kMailLetterBytes; }
    uint8_t* gifts() { return player_start_record(0) + 4; }
    FakeNeighbours fakes;
    ScriptedRandom random;
};

TEST_F(PlayerLetters, MovedVillagerLetterGoesOutOnceWithItsNumbers) {
    uint8_t* r = ::player_record(0);
    const uint16_t villager = 0xE005;
    std::memcpy(r + kPrRememberedVillager, &villager, 2);
    std::memcpy(r + kPrRememberedVillager + 2, "Oldtown ", 8);
    fakes.npc_kind = 2;
    fakes.random_paper = 17;
    // 0.7 x 3 = 2.1, cut to index 2.
    random.queue({0.7f}); // the third of the kind's three letters
    player_send_moved_villager_letter(r);
    EXPECT_TRUE(fakes.log.has("text_fill_letter_wide(260)"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(0,Maren   )"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(2,Oldtown )"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(3,Harbour )"));
    EXPECT_TRUE(fakes.log.has("mail_set_sender_npc"));
    uint16_t forgotten;
    std::memcpy(&forgotten, r + kPrRememberedVillager, 2);
    // Sending overwrites the remembered id with 0xFFFF, the value of a fresh record, so a second
    // call has no villager to write from.
    EXPECT_EQ(forgotten, 0xFFFF);

    // Nothing for a villager id of another class or a player of another town.
    fakes.log.clear();
    const uint16_t other_class = 0xD005;
    std::memcpy(r + kPrRememberedVillager, &other_class, 2);
    player_send_moved_villager_letter(r);
    std::memcpy(r + kPrRememberedVillager, &villager, 2);
    std::memcpy(r + kPrTownName, "Elsewhr ", 8);
    player_send_moved_villager_letter(r);
    EXPECT_EQ(fakes.log.count("text_fill_letter_wide(260)"), 0);
    std::memcpy(&forgotten, r + kPrRememberedVillager, 2);
    // A letter that was not sent leaves the villager remembered.
    EXPECT_EQ(forgotten, villager);
}

TEST_F(PlayerLetters, BirthdayStepRows) {
    const struct {
        const char* what;
        int month, day;
        // Random draws in the order the step takes them. An ordinary day uses up to three: the
        // second must pass the one-in-five test, and the third picks the gift bit, 0.25 x 56 = 14,
        // which goes with letter 314.
        std::initializer_list<float> draws;
        int event;
        int letter; // -1 none
        uint16_t present;
        int paper;
    } rows[] = {
        {"birthday before the same-number day", 3, 3, {0.6f}, 0, 389, 4604, 0},
        {"new year", 1, 1, {0.0f}, 0, 356, 8449, 62},
        {"October 10 with r 0 gives item 10245", 10, 10, {0.0f}, 0, 374, 10245, 45},
        {"same number without the item", 6, 6, {0.6f}, 0, 367, 0, 13},
        {"April 1", 4, 1, {0.9f}, 0, 385, 0, 11},
        {"event 23", 6, 15, {0.0f}, 23, 380, 0, 13},
        {"event 26", 6, 15, {0.9f}, 26, 383, 0, 13},
        {"Christmas eve (no goods lists: the default furniture)", 12, 24, {0.0f}, 0, 386, 0x1004, 22},
        {"ordinary day, the one-in-five fails", 7, 9, {0.0f, 0.5f}, 0, -1, 0, 0},
        {"ordinary day, gift bit 14", 7, 9, {0.0f, 0.1f, 0.25f}, 0, 314, 0, 18},
        {"ordinary day, gift bit 12 gives 8448", 7, 9, {0.0f, 0.1f, 12.5f / 56.0f}, 0, 312, 8448, 18},
    };
    for (const auto& row : rows) {
        // The framework runs SetUp once per test, so each row calls it again for an empty mailbox
        // and clear gift bits. The log and event flags belong to the fakes and need their own
        // clearing, or event 23 would still be on in the row for event 26.
        SetUp();
        fakes.log.clear();
        fakes.event_flags.clear();
        if (row.event != 0) fakes.event_flags[row.event] = 1;
        // 1 February is no row's date, so the step never takes the day as already handled.
        handled(2001, 2, 1);
        today(2001, row.month, row.day);
        random.queue(row.draws);
        player_birthday_step();
        // The date moves on even when no letter goes out, so a failed draw is not tried again the
        // same day.
        const PackedDate s = stored();
        EXPECT_EQ(s.month, row.month) << row.what;
        EXPECT_EQ(s.day, row.day) << row.what;
        if (row.letter < 0) {
            EXPECT_EQ(fakes.log.count("mail_copy"), 0) << row.what;
            continue;
        }
        EXPECT_TRUE(fakes.log.has("text_fill_letter(" + std::to_string(row.letter) + ")")) << row.what;
        const uint8_t* letter = mailbox_letter(0);
        uint16_t present;
        std::memcpy(&present, letter + kMailPresent, 2);
        EXPECT_EQ(present, row.present) << row.what;
        EXPECT_EQ(letter[kMailPaper], row.paper) << row.what;
        EXPECT_EQ(letter[kMailSenderKind], kMailSenderFamily) << row.what;
        EXPECT_EQ(std::memcmp(letter + kMailAddressee, ::player_record(0), 20), 0) << row.what;
    }
    // Gift bit 14 (byte 1, bit 6) was set by its letter.
    SetUp();
    handled(2001, 2, 1);
    today(2001, 7, 9);
    random.queue({0.0f, 0.1f, 0.25f});
    player_birthday_step();
    EXPECT_EQ(gifts()[1], 0x40);
}

TEST_F(PlayerLetters, UnsetOrTodaysDateSendsNothing) {
    today(2001, 3, 3);
    std::memset(player_start_record(0), 0xFF, 4);
    player_birthday_step();
    EXPECT_EQ(stored().year, 2001);
    EXPECT_EQ(stored().day, 3);
    // 3 March is Maren's birthday, so only the stored date holds the letter back here.
    player_birthday_step(); // handled today: no letter even on the birthday
    EXPECT_EQ(fakes.log.count("mail_copy"), 0);
    // A visitor gets nothing.
    common_data.rt.player_no = 4;
    // An old date again, so that only player number 4 can stop the step. The month staying 2 shows
    // that it left before storing today.
    handled(2001, 2, 1);
    player_birthday_step();
    EXPECT_EQ(stored().month, 2);
}

TEST_F(PlayerLetters, MonthlyGiftOnceEveryGeneralGiftWasSent) {
    // Seven bytes hold the 56 general bits; the monthly bits behind them stay clear.
    std::memset(gifts(), 0xFF, 7); // all 56 general-gift bits
    handled(2001, 2, 1);
    today(2001, 5, 9);
    random.queue({0.0f, 0.1f, 0.5f}); // the second of May's two bits
    player_birthday_step();
    EXPECT_TRUE(fakes.log.has("text_fill_letter(405)"));
    uint16_t present;
    std::memcpy(&present, mailbox_letter(0) + kMailPresent, 2);
    EXPECT_EQ(present, 0x2469);
    // Turning to the monthly gifts clears the general bits, so those gifts can be drawn again.
    for (int b = 0; b < 7; b++) EXPECT_EQ(gifts()[b], 0) << b;
    // 0.5 x 2 = 1 picks bit 9, which is byte 7 + 1, bit 1, hence 0x02.
    EXPECT_EQ(gifts()[8], 0x02); // month 5 owns bits 8 and 9 from byte 7
}

TEST_F(PlayerLetters, FamilyLetterFallsBackToThePostOfficeOrFails) {
    uint8_t* house = common_data.save.houses[0];
    // Status 0 in all ten slots makes the mailbox full.
    for (int i = 0; i < 10; i++) house[kMailbox + i * kMailLetterBytes + kMailStatus] = 0;
    EXPECT_EQ(player_family_letter_send(0, 0, 12, 300), 1); // the post office takes it
    EXPECT_EQ(fakes.log.count("mail_copy"), 0);
    // With another name the house no longer carries the player's identity, and the send returns 0.
    std::memcpy(house, "Someone ", 8);
    EXPECT_EQ(player_family_letter_send(0, 0, 12, 300), 0);
}

} // namespace
