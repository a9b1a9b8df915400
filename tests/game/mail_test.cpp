// Letters: the cleared record, paper numbers, building, delivery to the house or the post office,
// the savings letters and the letter text checks.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include "game/native_fields.h"

#include "game/common_block.h"
#include "game/m_house.h"
#include "game/m_bank_window.h"
#include "game/m_letter_template.h"
#include "game/m_mail.h"
#include "game/m_post_office.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// Checks letters as raw byte records, reading fields at the kMail offsets rather than through a
// type. The delivery tests share a fixture with two players, a reset post office and one stored
// letter text, 582; they send through mail_send or mail_send_savings_letters, then read the
// house's mailbox and the post office count. The savings tests also follow a bit mask in the
// player record, so the order of their calls matters: a bit set by one call decides what the next
// one sends. The text checks need no town and score 192-byte bodies padded with spaces. The sender
// name below is eight bytes without a terminator.
const uint8_t kBank[8] = {'B', 'A', 'N', 'K', 'N', 'A', 'M', 'E'};

TEST(Mail, ClearedLetterIsEmptyWithSpacedTexts) {
    FakeNeighbours fakes;
    use_real_letters();
    // Filled with 0xAB so that a byte mail_clear fails to write shows up as a wrong value instead
    // of passing as zero.
    std::vector<uint8_t> letter(kMailLetterBytes, 0xAB);
    mail_clear(letter.data());
    EXPECT_EQ(letter[kMailStatus], 255);
    EXPECT_EQ(letter[kMailAddresseeKind], 255);
    EXPECT_EQ(letter[kMailSenderKind], 255);
    EXPECT_EQ(field_text(letter.data() + kMailHeader, 248), std::string(248, ' '));
    // A person takes 20 bytes: 16 of name text, then two 16-bit numbers that read 0xFFFF when
    // nobody is set. The 20-byte compares with a player record further down cover the same span.
    for (uint32_t person : {kMailAddressee, kMailSender}) {
        EXPECT_EQ(field_text(letter.data() + person, 16), std::string(16, ' '));
        EXPECT_EQ(u16_at(letter.data() + person + 16), 0xFFFF);
        EXPECT_EQ(u16_at(letter.data() + person + 18), 0xFFFF);
    }
    for (uint32_t zero : {21u, 43u, 44u, 45u, 47u, 48u, 49u}) EXPECT_EQ(letter[zero], 0) << zero;
    EXPECT_TRUE(mail_is_empty(letter.data()));
    EXPECT_FALSE(mail_is_kept_or_sent(letter.data()));

    // Two of three used; the empty one is found.
    std::vector<uint8_t> box(3 * kMailLetterBytes, 0);
    // The zeroed box is not an empty one: status 0 marks a used letter, and only 255 marks a free
    // slot. Clearing first leaves slot 2 as the one free slot after the next two lines.
    mail_clear_all(box.data(), 3);
    box[kMailLetterBytes + kMailStatus] = 0;
    box[kMailStatus] = 1;
    EXPECT_EQ(mail_count_used(box.data(), 3), 2);
    EXPECT_EQ(mail_find_empty(box.data(), 3), 2);
    // Slot 2 lies outside a search of two letters, so the result is -1 and not an index past the
    // count.
    EXPECT_EQ(mail_find_empty(box.data(), 2), -1);
    // Used is wider than kept or sent: a letter with status 0 fills a slot, yet neither test
    // accepts it. Only status 1 is kept; 3 and 4 count for the second test alone.
    struct {
        uint8_t status;
        int kept, kept_or_sent;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {3, 0, 1}, {4, 0, 1}, {255, 0, 0}};
    for (const auto& c : cases) {
        letter[kMailStatus] = c.status;
        EXPECT_EQ(mail_is_kept(letter.data()), c.kept) << int(c.status);
        EXPECT_EQ(mail_is_kept_or_sent(letter.data()), c.kept_or_sent) << int(c.status);
    }
}

// The paper is (item - 0x2000) % 64 with the sign kept, stored in a byte. 0x2045 is 69 above the
// base and gives 5; 0x1FBF is 65 below, gives -1 and is stored as 255. Masking with 63 instead
// would give 63 there.
TEST(Mail, PaperIsTheItemsRemainderKeepingItsSign) {
    struct {
        uint16_t item;
        uint8_t paper;
    } cases[] = {{0x2005, 5}, {0x2000, 0}, {0x2040, 0}, {0x2045, 5}, {0x1FFF, 255}, {0x1FC0, 0}, {0x1FBF, 255}};
    for (const auto& c : cases) EXPECT_EQ(mail_paper_of(c.item), c.paper) << std::hex << c.item;
}

TEST(Mail, SignatureClearAndOwnLetter) {
    FakeNeighbours fakes;
    use_real_letters();
    town_with_players(1);
    uint8_t signature[58];
    std::memset(signature, 7, sizeof signature);
    // The record is a 16-bit number followed by 56 bytes of text; cleared, the number is 255 and
    // the text is spaces.
    mail_kept_letter_clear(signature);
    EXPECT_EQ(u16_at(signature), 255);
    EXPECT_EQ(field_text(signature + 2, 56), std::string(56, ' '));

    uint8_t letter[kMailLetterBytes];
    // The buffer goes in uninitialised, so mail_build_own has to set the fields checked here
    // itself. The letter starts as kept (status 1), with the player as sender and no addressee.
    mail_build_own(letter, ::player_record(0));
    EXPECT_EQ(letter[kMailStatus], 1);
    EXPECT_EQ(letter[kMailSenderKind], 0);
    EXPECT_EQ(std::memcmp(letter + kMailSender, ::player_record(0), 20), 0);
    EXPECT_EQ(letter[kMailAddresseeKind], 255);
    EXPECT_EQ(letter[kMailPaper], 0);
}

// Puts two players in town with an empty post office and gives letter 582 a header and a body.
// Tests change the shared records directly, so SetUp builds the town again before each one.
class MailDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        use_real_letters();
        town_with_players(2);
        post_office_reset();
        archives.header[582] = "Dear" + msg_newline();
        archives.body[582] = "Savings";
        archives.install(fakes);
    }
    uint8_t* mailbox(int house) { return house_mailbox(house); }

    // Declared before archives, which is installed into it, so it is also destroyed after
    // archives.
    FakeNeighbours fakes;
    LetterArchives archives;
};

TEST_F(MailDelivery, HouseFirstThenPostOfficeRefusedAboveFour) {
    const uint8_t* p0 = ::player_record(0);
    const uint8_t* p1 = ::player_record(1);
    // House 0 belongs to player 0, so the letter goes straight into the mailbox. Item 0x2007
    // becomes paper 7, and the last argument, 10, comes back in kMailFlags.
    ASSERT_EQ(mail_send(p0, 0, 0x1234, 0x2007, 582, kBank, 0, 10), 1);
    const uint8_t* l = mailbox(house_of_player(0));
    EXPECT_EQ(l[kMailStatus], 0);
    EXPECT_EQ(l[kMailAddresseeKind], 0);
    EXPECT_EQ(std::memcmp(l + kMailAddressee, p0, 20), 0);
    EXPECT_EQ(l[kMailSenderKind], 2);
    EXPECT_EQ(field_text(l + kMailSender, 8), "BANKNAME");
    EXPECT_EQ(u16_at(l + kMailPresent), 0x1234);
    EXPECT_EQ(l[kMailPaper], 7);
    EXPECT_EQ(l[kMailFlags], 10);
    EXPECT_EQ(field_text(l + kMailBody, 7), "Savings");
    EXPECT_EQ(field_text(l + kMailHeader, 4), "Dear");
    // The position equals the length of "Dear", the header text in front of its newline.
    EXPECT_EQ(l[kMailHeaderPosition], 4);
    EXPECT_EQ(post_office_count(), 0);
    EXPECT_EQ(mail_addressee_house(l), house_of_player(0));

    // Player 1's letter handed to player 0's house: not its owner, so the post office takes it.
    EXPECT_EQ(mail_send(p1, 0, 0, 0x2000, 582, kBank, 0, 0), 1);
    EXPECT_EQ(mail_count_used(mailbox(house_of_player(0)), 10), 1);
    EXPECT_EQ(post_office_count(), 1);
    // A post office holding five refuses.
    post_office_record()->other_letter_count = 4;
    // The count adds the letters held for players to other_letter_count: player 1's one letter and
    // 4 others make 5.
    EXPECT_EQ(post_office_count(), 5);
    EXPECT_EQ(mail_send(p1, 0, 0, 0x2000, 582, kBank, 0, 0), 0);
    // Naming player 1's own house does not help: the direct call meets the same limit as
    // mail_send.
    EXPECT_EQ(mail_store_at_post_office(p1, 1, 0, 0x2000, 582, kBank, 0, 0), 0);
    post_office_record()->other_letter_count = 3; // four held: still taken
    EXPECT_EQ(mail_store_at_post_office(p1, 1, 0, 0x2000, 582, kBank, 0, 0), 1);
}

TEST_F(MailDelivery, FullMailboxFallsBackToThePostOffice) {
    const uint8_t* p1 = ::player_record(1);
    uint8_t work[kMailLetterBytes];
    // A mailbox holds ten letters; the eleventh call below returns 0.
    for (int i = 0; i < 10; i++) EXPECT_EQ(mail_deliver_to_house(p1, 1, work, 0, 0x2000, 582, kBank, 0, 0), 1);
    EXPECT_EQ(mail_deliver_to_house(p1, 1, work, 0, 0x2000, 582, kBank, 0, 0), 0);
    // The post office does not hold more than ten for a house: its own refusal.
    EXPECT_EQ(mail_send(p1, 1, 0, 0x2000, 582, kBank, 0, 0), 0);
    // The refused letter is dropped, not queued: a result of 0 from mail_send leaves the post
    // office count as it was.
    EXPECT_EQ(post_office_count(), 0);
}

TEST_F(MailDelivery, SavingsLettersOneADayInTableOrder) {
    std::memcpy(mail_bank_name, kBank, 8);
    uint8_t* alice = ::player_record(0);
    const int32_t balance = 10'000'001;
    std::memcpy(alice + kPlayerBankBalance, &balance, 4);
    const uint32_t mask = 1; // a bit no savings row uses
    std::memcpy(alice + kPlayerSavingsMask, &mask, 4);
    const uint8_t* box = mailbox(house_of_player(0));
    // Each call stands for one day and sends a player at most one letter: the first row whose bit
    // is clear and whose amount is reached. Row one sets 0x04, so the mask goes from 1 to 0x05 and
    // the unrelated bit survives.
    mail_send_savings_letters();
    EXPECT_EQ(u32_at(alice + kPlayerSavingsMask), 0x05u);
    EXPECT_EQ(u16_at(box + kMailPresent), 0x1FB0);
    EXPECT_EQ(box[kMailFlags], 10);
    mail_send_savings_letters();
    // 10,000,001 also reaches the second row, whose bit is 0x08; its letter goes into the next
    // mailbox slot.
    EXPECT_EQ(u32_at(alice + kPlayerSavingsMask), 0x0Du);
    EXPECT_EQ(u16_at(box + kMailLetterBytes + kMailPresent), 0x1FAC);
    mail_send_savings_letters(); // 100,000,000 not reached
    EXPECT_EQ(u32_at(alice + kPlayerSavingsMask), 0x0Du);
    EXPECT_EQ(mail_count_used(box, 10), 2);
    // Player 1 reaches the last row only when the earlier bits are set; undelivered letters leave
    // their bit clear.
    uint8_t* ilka = ::player_record(1);
    const int32_t top = 999'999'999;
    std::memcpy(ilka + kPlayerBankBalance, &top, 4);
    // 0x04, 0x08 and 0x10 mark the first three rows as sent, leaving only the last one, 0x20.
    const uint32_t three = 0x1C;
    std::memcpy(ilka + kPlayerSavingsMask, &three, 4);
    post_office_record()->other_letter_count = 5;
    uint8_t* ilka_box = mailbox(house_of_player(1));
    // Status 0 in all ten slots fills the house, and the five letters above close the post office,
    // so this send has nowhere to go.
    for (int i = 0; i < 10; i++) ilka_box[i * kMailLetterBytes + kMailStatus] = 0;
    mail_send_savings_letters();
    EXPECT_EQ(u32_at(ilka + kPlayerSavingsMask), 0x1Cu);
    // Frees one slot while the post office stays full. The row is tried again because its bit was
    // left clear, and 0x1C becomes 0x3C.
    ilka_box[kMailStatus] = 255;
    mail_send_savings_letters();
    EXPECT_EQ(u32_at(ilka + kPlayerSavingsMask), 0x3Cu);
    EXPECT_EQ(u16_at(ilka_box + kMailPresent), 0x3020);
}

// The bank's letter follows the balance the bank window leaves: 50,000 paid in at the counter on
// top of 950,000 reach the first savings row, and the day's letters bring its present.
TEST_F(MailDelivery, TheSavingsLetterFollowsWhatTheBankWindowPaidIn) {
    std::memcpy(mail_bank_name, kBank, 8);
    uint8_t* alice = player_current();
    // The window below edits this record, while the mailbox is looked up for player 0; the test
    // only makes sense if they are the same player.
    ASSERT_EQ(alice, ::player_record(0));
    const int32_t balance = 950'000, wallet = 60'000;
    std::memcpy(alice + kPlayerBankBalance, &balance, 4);
    std::memcpy(alice + kPrWallet, &wallet, 4);
    mBK_window w{};
    mBK_init_record(&w, alice);
    mBK_main_input(&w, kMenuRight); // the ten-thousands
    for (int i = 0; i < 5; i++) mBK_main_input(&w, kMenuUp);
    mBK_apply_record(&w, alice);
    // 950,000 + 5 x 10,000 is exactly 1,000,000, so the letter below also shows that a row counts
    // as reached when the balance equals its amount.
    ASSERT_EQ(static_cast<int32_t>(u32_at(alice + kPlayerBankBalance)), 1'000'000);

    mail_send_savings_letters();
    const uint8_t* box = mailbox(house_of_player(0));
    EXPECT_EQ(mail_count_used(box, 10), 1);
    EXPECT_EQ(u16_at(box + kMailPresent), 0x1FB0);
    // 0x3C covers the four savings rows. The mask is not set up in this test, so its other bits
    // are left out of the comparison.
    EXPECT_EQ(u32_at(alice + kPlayerSavingsMask) & 0x3C, 0x04u);
}

// An eight-letter town name and a sixteen-letter suffix word make 24 bytes; the savings letter's
// word 0 takes their first 16.
TEST_F(MailDelivery, ALongTownNameAndSuffixFillTheLettersTownWordToItsSixteenBytes) {
    std::memcpy(common_data.save.town.name, "ABCDEFGH", 8);
    fakes.strings[484] = "0123456789abcdef";
    uint8_t* alice = ::player_record(0);
    const int32_t balance = 1'000'001;
    std::memcpy(alice + kPlayerBankBalance, &balance, 4);
    const uint32_t mask = 1;
    std::memcpy(alice + kPlayerSavingsMask, &mask, 4);
    mail_send_savings_letters();
    // The town name takes the first eight bytes, which leaves room for only eight of the suffix's
    // sixteen.
    EXPECT_EQ(field_text(letter_words.words[0], 16), "ABCDEFGH01234567");
    EXPECT_NE(u32_at(alice + kPlayerSavingsMask), mask); // the letter went out
}

// A body of 192 characters from a text, space padded.
std::vector<uint8_t> body(const std::string& s) {
    // Longer text is cut at 192 bytes, and shorter text keeps the spaces behind it.
    std::vector<uint8_t> b(192, ' ');
    std::memcpy(b.data(), s.data(), std::min<size_t>(s.size(), 192));
    return b;
}
// Length without the trailing spaces, 0 for a blank body. It expects the full 192 bytes that
// body() returns.
int trimmed(const std::vector<uint8_t>& b) {
    int n = 192;
    while (n > 0 && b[n - 1] == ' ') n--;
    return n;
}

TEST(MailText, EachCheckByHand) {
    struct Case {
        const char* what;
        std::string text;
        int (*check)(const uint8_t*, int32_t);
        int expected;
    } cases[] = {
        {"period then lower case", "Good day. see you soon", mail_check_capitals, -10},
        {"period then capital, ends with one", "Good day. See you.", mail_check_capitals, 30},
        {"end too near the close", "Hi. Yo", mail_check_capitals, 0},
        {"all spaces", "", mail_check_capitals, 0},
        {"recognised words", "I am the best", mail_check_words, 9},
        {"lone letter with two spaces", "I  am", mail_check_words, 6},
        {"capital first", "  Hello", mail_check_first, 20},
        {"lower first", "hello", mail_check_first, -10},
        {"no first", "", mail_check_first, 0},
        {"triple letters", "Hellooo", mail_check_repeats, -50},
        {"triple in either case", "aaA", mail_check_repeats, -50},
        {"double only", "Heloo 111", mail_check_repeats, 0},
        {"enough spaces", "ab cd", mail_check_spaces, 20},
        {"too few spaces", "abcdef g", mail_check_spaces, -20},
        {"only spaces", "", mail_check_spaces, -20},
        {"long sentence", "Hi." + std::string(80, 'a'), mail_check_long_sentences, -150},
        {"end inside the stretch", "Hi." + std::string(40, 'a') + "." + std::string(40, 'a'), mail_check_long_sentences,
         0},
        {"short text", "Hi." + std::string(70, 'a'), mail_check_long_sentences, 0},
        {"64 letters without a space", std::string(64, 'x'), mail_check_spaceless_rows, -40},
        {"63 letters", std::string(63, 'x'), mail_check_spaceless_rows, -20},
        {"a space in the second row", std::string(40, 'x') + " " + std::string(23, 'x'), mail_check_spaceless_rows,
         -20},
    };
    for (const Case& c : cases) {
        const auto b = body(c.text);
        EXPECT_EQ(c.check(b.data(), trimmed(b)), c.expected) << c.what;
    }
}

TEST(MailText, ScoreAndWordRatio) {
    // Capitals 30, words 5 x 3, first 20, repeats 0, spaces 5 of 18 (+20), no long sentence, no row.
    auto b = body("I am the best. See you.");
    // 30 + 15 + 20 + 0 + 20 = 85.
    EXPECT_EQ(mail_text_score(b.data()), 85);
    int32_t words = 0;
    // 5 x 100 / 6 is cut to 83, not rounded; the word count comes back through the pointer.
    EXPECT_EQ(mail_word_ratio(&words, b.data()), 83); // 5 of 6
    EXPECT_EQ(words, 6);
    // All spaces: no words, no ratio, and only the spaces check counts.
    b = body("");
    EXPECT_EQ(mail_word_ratio(&words, b.data()), 0);
    EXPECT_EQ(words, 0);
    EXPECT_EQ(mail_text_score(b.data()), -20);
    // 64 letters, no space: capitals 0, words 0, first -10, repeats -50, spaces -20, rows -40.
    b = body(std::string(64, 'x'));
    EXPECT_EQ(mail_text_score(b.data()), -120);
}

TEST(MailText, TrimmedLengthAndFindChar) {
    FakeNeighbours fakes;
    use_real_letters();
    const uint8_t t[] = {'a', 'b', '*', '*'};
    EXPECT_EQ(mail_trimmed_length(t, 4, '*'), 2);
    // Only the first two bytes are looked at, so the stars behind them do not matter and the final
    // b is dropped as fill.
    EXPECT_EQ(mail_trimmed_length(t, 2, 'b'), 1);
    EXPECT_EQ(mail_trimmed_length(t + 2, 2, '*'), 0);
    int32_t found = -1;
    // Returns how many characters were read, the match included: index 1 gives 2. A miss returns
    // the whole length, which a match on the last character would too, so only the found flag
    // tells them apart.
    EXPECT_EQ(text_find_char(&found, t, 4, 'b'), 2);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(text_find_char(&found, t, 4, 'z'), 4);
    EXPECT_EQ(found, 0);
}

TEST_F(MailDelivery, TheDataFileGivesTheBanksNameForTheSavingsLetters) {
    {
        // The inner block limits the data file's life: the name holds while game_data exists and
        // is blank again once it is destroyed.
        GameDataFile game_data("orvelan-game-data 1\ntable mail_bank_name\n  0x4F 0x52 0x42 0x45 32 32 32 0xFF\nend\n");
        ASSERT_TRUE(game_data.applied());
        EXPECT_EQ(std::memcmp(mail_bank_name, "ORBE   \xFF", 8), 0);
        uint8_t* alice = ::player_record(0);
        const int32_t balance = 1'000'001;
        std::memcpy(alice + kPlayerBankBalance, &balance, 4);
        const uint32_t mask = 1;
        std::memcpy(alice + kPlayerSavingsMask, &mask, 4);
        mail_send_savings_letters();
        const uint8_t* box = mailbox(house_of_player(0));
        // All eight bytes reach the sender's name, including the closing 0xFF, so the name is
        // copied as bytes and not as text that ends early.
        EXPECT_EQ(std::memcmp(box + kMailSender + kPersonName, "ORBE   \xFF", 8), 0);
    }
    EXPECT_EQ(std::memcmp(mail_bank_name, "        ", 8), 0); // blank again
}

} // namespace
