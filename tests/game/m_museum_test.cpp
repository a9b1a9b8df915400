// Museum records: donations and their donors, the replies to mailed items, assessed fossils,
// the introduction and completion letters, the daily burying and the fossil room.
#include "support/game/game_harness.h"

#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_growth.h"
#include "game/m_museum.h"
#include "game/m_room.h"
#include "game/mail_letter.h"
#include "game/play.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

class MuseumTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        for (int p = 0; p < 4; p++) player_record_init(common_data.save.players[p]);
        make_town_player(0, "ALICE   ");
        make_town_player(1, "BOB     ");
        common_data.rt.player_no = 0;
        fakes.log.clear();
    }
    // A letter from player p with a present.
    void mail(int p, uint16_t present) {
        uint8_t letter[kMailLetterBytes] = {};
        std::memcpy(letter + kMailSender, common_data.save.players[p], 20);
        letter[kMailSenderKind] = 0;
        std::memcpy(letter + kMailPresent, &present, 2);
        museum_receive_letter(letter);
    }
    uint8_t& state(int p) { return common_data.save.players[p][kPrMuseumState]; }
    // A day with every column holding a fossil already: only the letters run.
    void letters_day() { museum_bury_fossils(0x3E, 5, nullptr, 0); }
    // The assessed fossils sent this far: each with its letter template, checked against the
    // museum's fossil templates by exhibit.
    std::vector<uint16_t> assessed_fossils() {
        static constexpr int kTemplates[25] = {270, 272, 271, 273, 275, 274, 276, 278, 277, 279, 281, 280, 282,
                                               283, 284, 285, 286, 287, 288, 289, 294, 293, 291, 292, 290};
        std::vector<uint16_t> fossils;
        for (const std::string& call : fakes.log.starting("mail_send(")) {
            int player = 0, number = 0, present = 0, paper = 0, type = 0;
            if (std::sscanf(call.c_str(), "mail_send(%d,%d,%d,%d,%d)", &player, &number, &present, &paper, &type) != 5)
                continue;
            if (number < 270 || number > 294) continue;
            EXPECT_GE(present, 0x1EEC) << call;
            EXPECT_LE(present, 0x1F4F) << call;
            EXPECT_EQ((present - 0x1EEC) % 4, 0) << call; // facing 0
            EXPECT_EQ(number, kTemplates[(present - 0x1EEC) / 4]) << call;
            fossils.push_back(static_cast<uint16_t>(present));
        }
        return fossils;
    }

    FakeNeighbours fakes;
    ScriptedRandom random{11};
};

TEST_F(MuseumTest, DonationsAndDonors) {
    struct Case {
        uint16_t item;
        int status;
    };
    const Case cases[] = {{0x1EEC, 1}, {0x1F4F, 1}, {0x1F50, 0}, {0x12AC, 1}, {0x12E7, 1}, {0x12E8, 0},
                          {0x2300, 1}, {0x2327, 1}, {0x2328, 0}, {0x2D27, 1}, {0x2D28, 0}, {0x0000, 0}};
    for (const Case& c : cases) EXPECT_EQ(museum_item_status(c.item), c.status) << std::hex << c.item;
    common_data.rt.player_no = 1;
    EXPECT_TRUE(museum_donate(0x1EF1)); // fossil 1, second direction
    EXPECT_FALSE(museum_donate(0x1EF0));
    EXPECT_FALSE(museum_donate(0x1234));
    EXPECT_EQ(museum_donor_25(1), 2);
    EXPECT_EQ(common_data.save.museum[0], 0x20); // odd exhibit in the high nibble
    EXPECT_TRUE(museum_donate(0x2D00));
    EXPECT_EQ(common_data.save.museum[42], 0x02);
    EXPECT_EQ(museum_item_status(0x1EF2), 2);
    EXPECT_EQ(museum_donor_40b(40), 0);
    EXPECT_EQ(museum_donor_15(-1), 0);
    // A leaving player's donations read 5 and still count.
    common_data.rt.player_no = 0;
    EXPECT_TRUE(museum_donate(0x2301));
    museum_player_left(1);
    EXPECT_EQ(museum_donor_25(1), 5);
    EXPECT_EQ(museum_donor_40b(0), 5);
    EXPECT_EQ(museum_donor_40a(1), 1);
    EXPECT_EQ(museum_count_25(), 1);
    EXPECT_EQ(museum_count_40b(), 1);
    EXPECT_EQ(museum_item_status(0x1EF0), 2);
    // The museum completes once every group is full, for every player in use.
    for (int i = 0; i < 25; i++) common_data.save.museum[i / 2] |= i & 1 ? 0x50 : 0x05;
    for (int i = 0; i < 15; i++) common_data.save.museum[13 + i / 2] |= i & 1 ? 0x10 : 0x01;
    for (int i = 0; i < 40; i++) common_data.save.museum[21 + i / 2] |= i & 1 ? 0x10 : 0x01;
    museum_check_complete();
    EXPECT_EQ(museum_count_15(), 15);
    uint32_t flags;
    std::memcpy(&flags, common_data.save.players[0] + kPrLetterFlags, 4);
    EXPECT_EQ(flags & kLetterMuseumComplete, 0u); // insects missing
    for (int i = 0; i < 40; i++) common_data.save.museum[42 + i / 2] |= i & 1 ? 0x10 : 0x01;
    museum_check_complete();
    for (int p = 0; p < 4; p++) {
        std::memcpy(&flags, common_data.save.players[p] + kPrLetterFlags, 4);
        EXPECT_EQ((flags & kLetterMuseumComplete) != 0, p < 2) << p;
    }
}

TEST_F(MuseumTest, MailedItemsAreAnsweredAndTheQueueKeepsOrder) {
    state(0) = 1; // introduced
    common_data.rt.player_no = 1;
    ASSERT_TRUE(museum_donate(0x2305));
    common_data.rt.player_no = 0;
    fakes.item_names[0x2305] = "BASS";
    mail(0, 0x2305); // already donated
    mail(0, 0x2306); // donated now
    mail(0, 0x1234); // no exhibit
    EXPECT_EQ(museum_queue_code(common_data.save.players[0], 0), 3);
    EXPECT_EQ(museum_queue_code(common_data.save.players[0], 1), 2);
    EXPECT_EQ(museum_queue_code(common_data.save.players[0], 2), 1);
    EXPECT_EQ(museum_donor_40a(6), 1);
    EXPECT_EQ(state(0) & 2, 2);
    letters_day();
    const int paper = 0x2018;
    EXPECT_EQ(
        fakes.log.starting("mail_send"),
        (std::vector<std::string>{"mail_send(0,556," + std::to_string(0x2305) + "," + std::to_string(paper) + ",0)",
                                  "mail_send(0,555,0," + std::to_string(paper) + ",0)",
                                  "mail_send(0,557," + std::to_string(0x1234) + "," + std::to_string(paper) + ",0)"}));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(0,ELMWOOD)"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(1,BASS            )"));
    EXPECT_EQ(museum_queue_code(common_data.save.players[0], 0), 0);
    // A full mailbox and post office keep the entries; the rest move to the front.
    for (int i = 0; i < 5; i++) mail(0, static_cast<uint16_t>(0x2310 + i));
    fakes.log.clear();
    letters_day(); // 3 a day
    EXPECT_EQ(fakes.mail_sent, 6);
    EXPECT_EQ(museum_queue_item(common_data.save.players[0], 0), 0x2313);
    EXPECT_EQ(museum_queue_item(common_data.save.players[0], 1), 0x2314);
    fakes.mail_send_ok = 0;
    letters_day();
    EXPECT_EQ(museum_queue_item(common_data.save.players[0], 0), 0x2313);
    // A letter of a sender who is neither a town player nor the current player is ignored;
    // a visitor's present is answered with code 4.
    uint8_t* visitor = player_visitor_record();
    std::memcpy(visitor, common_data.save.players[1], 20);
    std::memcpy(visitor, "VISITOR ", 8);
    const uint8_t before = state(0);
    uint8_t letter[kMailLetterBytes] = {};
    std::memcpy(letter + kMailSender, visitor, 20);
    uint16_t present = 0x2320;
    std::memcpy(letter + kMailPresent, &present, 2);
    museum_receive_letter(letter);
    EXPECT_EQ(state(0), before);
}

TEST_F(MuseumTest, FullQueueDropsTheItem) {
    for (int i = 0; i < kMuseumQueue; i++) mail(0, 0x1000);
    EXPECT_EQ(museum_queue_code(common_data.save.players[0], 29), 1);
    mail(0, 0x2300);
    for (int i = 0; i < kMuseumQueue; i++) EXPECT_EQ(museum_queue_item(common_data.save.players[0], i), 0x1000);
    EXPECT_EQ(museum_donor_40a(0), 1); // the donation itself stands
}

// The furniture categories of the fossils (indices 955-979): the first 13 of category 12, the
// rest of 13; every other furniture of category 16.
class FossilCategories {
public:
    FossilCategories() : classes_(1266, 16) {
        for (int i = 955; i < 980; i++) classes_[i] = i < 968 ? 12 : 13;
        ftr_install_tables(classes_.data(), nullptr);
    }
    ~FossilCategories() { ftr_install_tables(nullptr, nullptr); }

private:
    std::vector<uint8_t> classes_;
};

TEST_F(MuseumTest, FossilsAreAssessedThreeADay) {
    FossilCategories categories;
    state(0) = 1;
    for (int i = 0; i < 5; i++) mail(0, kFossilUnidentified);
    EXPECT_EQ(state(0), 1 + 40);
    EXPECT_EQ(museum_queue_code(common_data.save.players[0], 0), 0); // fossils are not queued
    letters_day();
    // Each is a fossil of furniture category 12 or 13, sent with its own template.
    EXPECT_EQ(assessed_fossils().size(), 3u);
    EXPECT_EQ(state(0), 1 + 16);
    fakes.log.clear();
    letters_day();
    EXPECT_EQ(fakes.mail_sent, 5);
    EXPECT_EQ(state(0), 1);
    // Replies and fossils share the three letters; a player not introduced gets neither.
    for (int i = 0; i < 3; i++) mail(0, kFossilUnidentified);
    mail(0, 0x1000);
    mail(0, 0x1001);
    mail(1, kFossilUnidentified);
    letters_day();
    EXPECT_EQ(fakes.mail_sent, 8);
    EXPECT_EQ(state(0), 1 + 16 + 2);
    EXPECT_EQ(state(1), 8);
    // The state stops growing at 240.
    for (int i = 0; i < 40; i++) mail(1, kFossilUnidentified);
    EXPECT_EQ(state(1), 240);
}

TEST_F(MuseumTest, AssessedFossilsVaryOverAFortnight) {
    FossilCategories categories;
    state(0) = 1;
    std::set<uint16_t> kinds;
    for (int day = 0; day < 14; day++) {
        mail(0, kFossilUnidentified);
        fakes.log.clear();
        letters_day();
        const std::vector<uint16_t> fossils = assessed_fossils();
        ASSERT_EQ(fossils.size(), 1u) << "day " << day;
        kinds.insert(fossils[0]);
    }
    // Fourteen draws among 25 fossils of two categories: several differ.
    EXPECT_GE(kinds.size(), 5u);
    EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(), [](uint16_t f) { return f < 0x1EEC + 4 * 13; }));
    EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(), [](uint16_t f) { return f >= 0x1EEC + 4 * 13; }));
}

TEST_F(MuseumTest, IntroductionAndCompletionLetters) {
    // A day on which column 5 has lost its fossil.
    museum_bury_fossils(0x1E, 4, nullptr, 1);
    EXPECT_EQ(fakes.log.count("mail_deliver_to_house(0,189,0," + std::to_string(0x2018) + ",0)"), 1);
    EXPECT_EQ(fakes.log.count("mail_deliver_to_house(1,189,0," + std::to_string(0x2018) + ",0)"), 1);
    EXPECT_EQ(state(0), 1);
    EXPECT_EQ(fakes.log.count("mail_deliver_to_house(2,189,0," + std::to_string(0x2018) + ",0)"), 0);
    // A full mailbox leaves the letter due for the catch-up.
    state(1) = 4;
    fakes.mail_house_ok = 0;
    museum_catch_up();
    EXPECT_EQ(state(1), 4);
    fakes.mail_house_ok = 1;
    museum_catch_up();
    EXPECT_EQ(state(1), 1);
    uint32_t flags = kLetterMuseumComplete;
    std::memcpy(common_data.save.players[1] + kPrLetterFlags, &flags, 4);
    fakes.mail_post_office_ok = 0;
    museum_catch_up();
    fakes.mail_post_office_ok = 1;
    museum_catch_up();
    museum_catch_up();
    EXPECT_EQ(fakes.log.count("mail_store_at_post_office(1,559," + std::to_string(0x3030) + "," +
                              std::to_string(0x2018) + ",0)"),
              1);
    std::memcpy(&flags, common_data.save.players[1] + kPrLetterFlags, 4);
    EXPECT_EQ(flags, kLetterMuseumComplete | kLetterMuseumCompleteSent);
    uint8_t id[21] = {};
    museum_identity(id);
    EXPECT_EQ(std::memcmp(id, "Museum  ", 8), 0);
    EXPECT_EQ(id[20], 2);
}

// The daily growth makes the introduction letter due only on a day on which it finds fewer than
// five fossils buried in the town; on other days the letters due are still sent.
TEST_F(MuseumTest, TownGrowthIntroducesTheMuseumOnceAFossilIsDugUp) {
    GrowthTown town;
    const auto bury = [](int column) {
        GrowthTown::items(column, 2)[17] = kFossilUnidentified;
        common_data.save.unit_flags[5 + column - 1][1] |= 1u << 1; // unit (1, 1) of block (column, 2)
    };
    for (int c = 1; c <= 5; c++) bury(c);
    const std::string introduction = "mail_deliver_to_house(0,189,0," + std::to_string(0x2018) + ",0)";
    common_data.save.last_growth = rtc_at(2026, 5, 4, 12, 0, 0, 1);
    RtcDateTime day = rtc_at(2026, 5, 5, 12, 0, 0, 2);
    uint8_t hide = 0;
    town_growth_update(&day, &hide);
    EXPECT_EQ(state(0) & 5, 0) << "all five fossils lie in the town";
    EXPECT_EQ(fakes.log.count(introduction), 0);
    // Column 3's fossil is dug up: the next day buries one there and introduces the museum.
    GrowthTown::items(3, 2)[17] = 0;
    common_data.save.unit_flags[5 + 2][1] = 0;
    day = rtc_at(2026, 5, 6, 12, 0, 0, 3);
    town_growth_update(&day, &hide);
    EXPECT_EQ(fakes.log.count(introduction), 1);
    EXPECT_EQ(state(0) & 5, 1);
    int fossils = 0;
    for (int r = 1; r <= 6; r++)
        fossils += std::count(GrowthTown::items(3, r), GrowthTown::items(3, r) + 256, kFossilUnidentified);
    EXPECT_EQ(fossils, 1);
}

TEST_F(MuseumTest, FossilsAreBuriedInColumnsWithoutOne) {
    int32_t count_before[6] = {};
    const auto fossils_in_column = [](int c) {
        int n = 0;
        for (int r = 1; r <= 6; r++)
            for (int u = 0; u < 256; u++)
                n += common_data.save.town_items[(r - 1) * 5 + c - 1][u] == kFossilUnidentified;
        return n;
    };
    uint32_t mask = 0;
    for (int c = 1; c <= 4; c++) EXPECT_TRUE(museum_mark_fossil_column(&mask, kFossilUnidentified, c));
    EXPECT_FALSE(museum_mark_fossil_column(&mask, 0x2512, 5));
    museum_bury_fossils(mask, 4, nullptr, 0);
    for (int c = 1; c <= 4; c++) EXPECT_EQ(fossils_in_column(c), count_before[c]);
    EXPECT_EQ(fossils_in_column(5), 1);
    // The buried unit is flagged in the town's bitmap.
    int flagged = 0;
    for (int r = 1; r <= 6; r++)
        for (int z = 0; z < 16; z++) flagged += __builtin_popcount(common_data.save.unit_flags[(r - 1) * 5 + 4][z]);
    EXPECT_EQ(flagged, 1);
    // From none: one in each column; units in use or reserved are never chosen.
    common_block_clear();
    static uint16_t reserved[30][16];
    for (int r = 1; r <= 6; r++) {
        for (int u = 0; u < 256; u++) common_data.save.town_items[(r - 1) * 5 + 2][u] = u == 77 ? 0 : 0x0801;
        std::memset(reserved[(r - 1) * 5 + 3], 0xFF, 32);
    }
    museum_bury_fossils(0, 0, reserved, 0);
    EXPECT_EQ(fossils_in_column(1), 1);
    EXPECT_EQ(fossils_in_column(2), 1);
    EXPECT_EQ(fossils_in_column(3), 1);
    EXPECT_EQ(fossils_in_column(4), 0); // every unit reserved
    EXPECT_EQ(fossils_in_column(5), 1);
    int where = -1;
    for (int r = 1; r <= 6; r++)
        if (common_data.save.town_items[(r - 1) * 5 + 2][77] == kFossilUnidentified) where = r;
    EXPECT_NE(where, -1);
}

TEST_F(MuseumTest, FossilRoomShowsDonatedFossilsAndStands) {
    FieldFixture fix{fakes};
    fix.model(1, 0);
    fix.layout(1, {});
    const uint16_t row = fix.row(1, 1, 39);
    fix.scene(37, row);
    ASSERT_NE(fix.make(37), nullptr);
    common_data.rt.player_no = 0;
    ASSERT_TRUE(museum_donate(0x1EEC + 4 * 0)); // exhibit 0
    ASSERT_TRUE(museum_donate(0x1EEC + 4 * 9)); // exhibit 9
    PlayShell shell;
    shell.play()->scene = 37;
    museum_scene_setup(shell.play());
    const uint16_t* items = field_block_items(0, 0);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items[37], 0x1EEC + 2);          // exhibit 0, direction 2
    EXPECT_EQ(items[106], 0x1EEC + 4 * 9 + 1); // exhibit 9, direction 1
    EXPECT_EQ(items[33], 0x1F7C + 2);          // exhibit 1's stand
    EXPECT_EQ(items[93], 0x1F98);              // exhibit 10's stand, direction 0
    EXPECT_EQ(items[114], 0x1F90 + 1);         // exhibit 18
    EXPECT_EQ(items[138], 0x1F9C);             // exhibit 24
    shell.play()->scene = 36;
    items = field_block_items(0, 0);
    const uint16_t kept = items[37];
    ASSERT_TRUE(museum_donate(0x1EEC + 4 * 1));
    museum_scene_setup(shell.play());
    EXPECT_EQ(items[33], 0x1F7C + 2); // other museum scenes set nothing
    EXPECT_EQ(items[37], kept);
    field_release();
}

} // namespace
