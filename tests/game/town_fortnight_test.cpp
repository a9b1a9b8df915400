// A synthetic town through a scripted fortnight: each morning the day steps of the town services
// run as the start of play runs them, and what they leave is read back from the common block.
#include "support/game/game_harness.h"

#include "game/m_calendar.h"
#include "game/m_errand.h"
#include "game/m_museum.h"
#include "game/m_notice.h"
#include "game/m_room_rating.h"
#include "game/m_time.h"
#include "game/m_turnip.h"
#include "game/mail_letter.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

int fossils_in_town(uint32_t* mask) {
    int n = 0;
    for (int b = 0; b < 30; b++)
        for (int u = 0; u < 256; u++)
            if (common_data.save.town_items[b][u] == kFossilUnidentified) {
                n++;
                museum_mark_fossil_column(mask, kFossilUnidentified, b % 5 + 1);
            }
    return n;
}

std::vector<uint16_t> mailbox_presents_and_count(int* letters) {
    std::vector<uint16_t> presents;
    *letters = 0;
    const uint8_t* box = common_data.save.houses[0] + 0x1A30;
    for (int i = 0; i < 10; i++) {
        if (box[i * kMailLetterBytes + kMailStatus] == 255) continue;
        (*letters)++;
        uint16_t p;
        std::memcpy(&p, box + i * kMailLetterBytes + kMailPresent, 2);
        presents.push_back(p);
    }
    return presents;
}

TEST(TownFortnight, DayStepsLeaveTheirRecords) {
    FakeNeighbours fakes;
    ScriptedRandom random{23};
    fresh_town();
    uint8_t* alice = common_data.save.players[0];
    common_data.rt.player_no = 0;
    common_data.save.native_fruit = 0x2803;
    for (int i = 0; i < kNotices; i++) std::memset(common_data.save.notice_board[i] + 192, 0xFF, 8);
    board_updated_at() = kRtcEmpty;
    board_day() = kRtcEmpty;
    hidden_item_day() = kRtcEmpty;
    fakes.weekday_days[{3, 6, 0}] = 30;
    fakes.weekday_days[{10, 6, 0}] = 26;
    const RatingTables none{nullptr, nullptr, nullptr};
    rating_install_tables(&none);
    uint8_t* own = errand_villager_own(2);
    quest_clear(own);
    errand_set_fields(own, kErrandOwn, 6, 0, 2);
    fakes.letter_score = 20; // class 1 + a present: 7

    uint16_t bases[2] = {};
    for (int day = 2; day <= 15; day++) { // Sunday 2 March to Saturday 15 March 2003
        set_game_now(rtc_at(2003, 3, day, 9, 0, 0, (day - 2) % 7));
        turnip_week_update();
        if (day == 2) bases[0] = turnip_record().price[0];
        if (day == 9) bases[1] = turnip_record().price[0];
        uint32_t mask = 0;
        const int count = fossils_in_town(&mask);
        museum_bury_fossils(mask, count, nullptr, day == 2);
        board_runtime_reset();
        board_catch_up();
        board_update(nullptr);
        rating_daily();
        calendar_mark_today();
        if (day == 4) common_data.save.houses[0][kHouseRatingFlags] |= kRatingVisited;
        if (day == 6) {
            // A fish for the museum and a letter with a present for the waiting villager.
            uint8_t letter[kMailLetterBytes] = {};
            std::memcpy(letter + kMailSender, alice, 20);
            const uint16_t fish = 0x2310;
            std::memcpy(letter + kMailPresent, &fish, 2);
            museum_receive_letter(letter);
            errand_letter_received(own, alice, nullptr, 0x2000);
        }
        if (day == 7) {
            uint8_t villager[14] = {0x42, 0xE0};
            ASSERT_TRUE(errand_send_thanks(own, villager));
        }
    }
    // Turnips: a new week on each Sunday, the week of the 9th kept to the end.
    EXPECT_EQ(turnip_record().week.day, 9);
    EXPECT_GE(bases[0], 70);
    EXPECT_LE(bases[1], 129);
    // Fossils: five in the town, one per column; the museum answered the fish once and introduced itself.
    uint32_t mask = 0;
    EXPECT_EQ(fossils_in_town(&mask), 5);
    EXPECT_EQ(mask, 0x3Eu);
    EXPECT_EQ(museum_donor_40a(0x10), 1);
    EXPECT_EQ(fakes.log.count("mail_send(0,555,0," + std::to_string(0x2018) + ",0)"), 1);
    EXPECT_EQ(alice[kPrMuseumState] & 5, 1);
    // Notices: the 11th (equinox on the 21st) and the 15th of March, oldest first.
    ASSERT_EQ(board_first_free(), 2);
    RtcDateTime t;
    std::memcpy(&t, common_data.save.notice_board[0] + 192, 8);
    EXPECT_EQ(t.day, 11);
    std::memcpy(&t, common_data.save.notice_board[1] + 192, 8);
    EXPECT_EQ(t.day, 15);
    // Letters in the house: the rating introduction, the rating after the visit (an empty house),
    // the villager's thanks with the town's fruit (class 7 gives clothing; the stand-in list is empty).
    int letters = 0;
    mailbox_presents_and_count(&letters);
    EXPECT_GE(letters, 3);
    EXPECT_TRUE(fakes.log.has("text_fill_letter(495)"));
    EXPECT_TRUE(fakes.log.has("text_fill_letter(66)"));
    EXPECT_TRUE(fakes.log.has("text_fill_letter(" + std::to_string(117 + 6 * 7) + ")"));
    EXPECT_EQ(errand_step(own), 1);
    // The calendar: every day of the fortnight played.
    EXPECT_EQ(calendar_of(0)->played[2], ((1u << 15) - 1) & ~1u);
    EXPECT_EQ(calendar_of(0)->month, 3);
}

} // namespace
