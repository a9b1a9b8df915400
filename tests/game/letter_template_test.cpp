// Letter templates: the letter words, the single-set fills of header, body and footer, and the
// composed letters.
#include "support/game/game_harness.h"

#include "game/native_fields.h"

#include "game/m_letter_template.h"
#include "game/svc_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

const std::string kNl = msg_newline();
std::string word(int slot) { return msg_code(slot < 10 ? 36 + slot : 54 + slot - 10); }
std::string padded(const std::string& s, int n, char fill = ' ') { return s + std::string(n - s.size(), fill); }
void set_word(int slot, const char* w, int kind = 0) {
    text_set_letter_word_article(slot, reinterpret_cast<const uint8_t*>(w), static_cast<int>(std::strlen(w)), kind);
}

class LetterTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        use_real_letters();
        fakes.strings[1847 + 1] = "a";
        fakes.strings[1847 + 2] = "the";
        std::memset(header, '#', sizeof header);
        std::memset(footer, '#', sizeof footer);
        std::memset(body, '#', sizeof body);
        position = 99;
    }
    void fill(int n) { text_fill_letter(header, &position, footer, body, n); }

    FakeNeighbours fakes;
    LetterArchives archives;
    uint8_t header[24], footer[32], body[192];
    uint8_t position;
};

TEST_F(LetterTemplates, BodyIsTemplateThenNewlines) {
    archives.body[7] = "0123456789";
    archives.body[8] = "";
    archives.body[9] = std::string(200, 'x');
    archives.install(fakes);
    fill(7);
    EXPECT_EQ(field_text(body, 10), "0123456789");
    EXPECT_EQ(field_text(body + 10, 182), std::string(182, kNl[0]));
    fill(8); // empty: all newlines
    EXPECT_EQ(field_text(body, 192), std::string(192, kNl[0]));
    fill(9); // longer than the field: cut at 192
    EXPECT_EQ(field_text(body, 192), std::string(192, 'x'));
}

TEST_F(LetterTemplates, MissingTemplatesLeaveBodyAndFooter) {
    archives.header[1] = "Hi" + kNl;
    archives.install(fakes);
    fill(1);
    EXPECT_EQ(field_text(header, 24), padded("Hi", 24));
    EXPECT_EQ(field_text(body, 192), std::string(192, '#'));
    EXPECT_EQ(field_text(footer, 32), std::string(32, '#'));
}

TEST_F(LetterTemplates, HeaderNamePositionFollowsInsertionsBeforeIt) {
    archives.header[1] = "Hello" + kNl + "!";
    archives.header[2] = word(0) + "abc" + kNl + ",";
    archives.header[3] = "Dear " + word(1);
    archives.header[4] = "";
    archives.install(fakes);
    fill(1);
    EXPECT_EQ(position, 5);
    EXPECT_EQ(field_text(header, 24), padded("Hello!", 24));
    // The code before the newline (index 5) grows by one: "Tom" replaces two code bytes.
    set_word(0, "Tom");
    fill(2);
    EXPECT_EQ(position, 6);
    EXPECT_EQ(field_text(header, 24), padded("Tomabc,", 24));
    // No newline: the name position is the template's length; the word is expanded (length - 1
    // bytes scanned covers the code starting at the second last byte).
    set_word(1, "Bo");
    fill(3);
    EXPECT_EQ(position, 7);
    EXPECT_EQ(field_text(header, 24), padded("Dear Bo", 24));
    // Empty: the field is spaced and the name position not written.
    position = 42;
    fill(4);
    EXPECT_EQ(position, 42);
    EXPECT_EQ(field_text(header, 24), std::string(24, ' '));
}

TEST_F(LetterTemplates, ArticleAndCapitalCodesActOnTheNextWordOnly) {
    set_word(0, "apple", 2);
    set_word(1, "pear", 2);
    set_word(2, "plum", 0);
    const std::string no_article = msg_code(116), capital = msg_code(117);
    archives.footer[5] = no_article + word(0) + " " + word(1);
    archives.footer[6] = capital + word(2) + " " + word(2);
    archives.footer[7] = capital + word(1);
    archives.install(fakes);
    fill(5);
    EXPECT_EQ(field_text(footer, 32), padded("apple the pear", 32));
    fill(6);
    EXPECT_EQ(field_text(footer, 32), padded("Plum plum", 32));
    fill(7); // the capital goes to the article in front of the word
    EXPECT_EQ(field_text(footer, 32), padded("The pear", 32));
}

TEST_F(LetterTemplates, WordsArePaddedCutAndClearedOfTheirArticle) {
    set_word(3, "abcdefghijklmnopqrst", 1); // cut at 16
    text_set_letter_word(3, reinterpret_cast<const uint8_t*>("xy"), 2);
    EXPECT_EQ(field_text(letter_words.words[3], 16), padded("xy", 16));
    EXPECT_EQ(letter_words.articles[3], 0);
    text_set_letter_word(4, reinterpret_cast<const uint8_t*>("abc"), 0);
    EXPECT_EQ(field_text(letter_words.words[4], 16), std::string(16, ' '));
    set_word(5, "keep");
    set_word(20, "no"); // no slot 20
    text_set_letter_word(5, nullptr, 3);
    EXPECT_EQ(field_text(letter_words.words[5], 16), padded("keep", 16));
}

TEST_F(LetterTemplates, InsertionsStayInsideTheField) {
    set_word(0, "ABCDEFGHIJKLMNOP");
    archives.footer[1] = word(0) + word(0) + word(0) + "z";
    archives.footer[2] = word(0) + "1234"; // a word shrinking the text frees bytes to spaces
    archives.install(fakes);
    fill(1);
    EXPECT_EQ(field_text(footer, 32), "ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP");
    set_word(0, "");
    fill(2);
    EXPECT_EQ(field_text(footer, 32), padded("1234", 32));
}

// A field whose last byte is a code byte (its argument cut off by the field's end) is scanned
// no further than the field: the fields here are exactly their size, so a read past one is
// caught by the address sanitizer.
TEST_F(LetterTemplates, CodeByteAtTheFieldsEndIsNotReadPast) {
    archives.footer[1] = std::string(31, 'f') + "\x7F\x1A";
    archives.body[1] = std::string(191, 'b') + "\x7F\x1A";
    archives.install(fakes);
    std::vector<uint8_t> exact_footer(32), exact_body(192);
    text_fill_letter_sized(nullptr, 24, nullptr, exact_footer.data(), 32, exact_body.data(), 1);
    EXPECT_EQ(field_text(exact_footer.data(), 32), std::string(31, 'f') + "\x7F");
    EXPECT_EQ(field_text(exact_body.data(), 192), std::string(191, 'b') + "\x7F");
}

TEST_F(LetterTemplates, NumbersAboveTheLastTemplateLeaveTheFields) {
    archives.header[1] = "x";
    archives.install(fakes);
    fill(982);
    EXPECT_EQ(field_text(header, 24), std::string(24, '#'));
    EXPECT_EQ(field_text(footer, 32), std::string(32, '#'));
    EXPECT_EQ(position, 99);
}

TEST_F(LetterTemplates, WideFillKeepsTheCallersSizes) {
    archives.header[1] = std::string(30, 'h') + kNl;
    archives.footer[1] = std::string(40, 'f');
    archives.install(fakes);
    uint8_t wide_header[40], wide_footer[48];
    text_fill_letter_wide(wide_header, &position, wide_footer, body, 1);
    EXPECT_EQ(field_text(wide_header, 40), padded(std::string(30, 'h'), 40));
    EXPECT_EQ(field_text(wide_footer, 48), padded(std::string(40, 'f'), 48));
    EXPECT_EQ(position, 30);
}

TEST_F(LetterTemplates, ComposedLetterNeedsEveryPartWithinItsLimits) {
    archives.composed[0][1] = "Hi" + kNl + "!";
    archives.composed[1][1] = std::string(150, 'a');
    archives.composed[2][1] = std::string(30, 'b');
    archives.composed[3][1] = std::string(20, 'c');
    archives.composed[3][2] = std::string(12, 'c');
    archives.composed[4][1] = "P.S.";
    archives.composed[0][2] = std::string(28, 'h'); // over the header's 27
    archives.install(fakes);
    LetterParts parts{header, 24, body, 192, footer, 32, 1, {1, 1, 1}, 1, -1};
    EXPECT_EQ(text_compose_letter(&parts), 0); // 150 + 30 + 20 = 200 > 192
    parts.body_no[2] = 2;                      // 150 + 30 + 12 = 192
    EXPECT_EQ(text_compose_letter(&parts), 1);
    EXPECT_EQ(parts.name_position, 2);
    EXPECT_EQ(field_text(header, 24), padded("Hi!", 24));
    EXPECT_EQ(field_text(body, 192), std::string(150, 'a') + std::string(30, 'b') + std::string(12, 'c'));
    EXPECT_EQ(field_text(footer, 32), padded("P.S.", 32));
    parts.header_no = 2;
    EXPECT_EQ(text_compose_letter(&parts), 0);
}

TEST_F(LetterTemplates, ComposedLetterFailsWithoutAFooter) {
    archives.composed[0][1] = "Hi" + kNl;
    archives.composed[1][1] = "a";
    archives.composed[2][1] = "b";
    archives.composed[3][1] = "c";
    archives.install(fakes);
    LetterParts parts{header, 24, body, 192, footer, 32, 1, {1, 1, 1}, 1, -1};
    EXPECT_EQ(text_compose_letter(&parts), 0);
    EXPECT_EQ(field_text(body, 4), "abc" + kNl);
}

} // namespace
