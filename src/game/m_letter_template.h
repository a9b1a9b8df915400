// Letter templates: the twenty letter words, filling a letter's header, body and footer from the
// single template set (one template per part) and composing one from the five-part set.
#pragma once

#include <cstdint>

struct MessageServices;

inline constexpr int32_t kLetterWords = 20;
inline constexpr int32_t kLetterWordChars = 16;
inline constexpr int32_t kLetterTemplateLast = 981;
inline constexpr int32_t kLetterHeaderWork = 43;
inline constexpr uint8_t kLetterNewline = 0xCD;
inline constexpr int32_t kArticleString = 1847;

// The module's letter words and the modes of the next insertion.
struct LetterWords {
    uint8_t words[kLetterWords][kLetterWordChars];
    int32_t articles[kLetterWords];
    int32_t article_mode; // 5: each word's own article kind; 0: the next word has none
    int32_t capitalise;   // 1: the next inserted word starts with a capital
};
extern LetterWords letter_words;

// A composed letter: the caller's fields and sizes and the five template numbers; the header's
// name position comes back in `name_position`.
struct LetterParts {
    uint8_t* header;
    int32_t header_size;
    uint8_t* body;
    int32_t body_size;
    uint8_t* footer;
    int32_t footer_size;
    int32_t header_no;
    int32_t body_no[3];
    int32_t footer_no;
    int32_t name_position;
};

void text_letter_archives_init(void);
void text_set_letter_word(int32_t slot, const uint8_t* text, int32_t n);
void text_set_letter_word_article(int32_t slot, const uint8_t* text, int32_t n, int32_t kind);
void text_fill_letter(uint8_t* header, uint8_t* name_position, uint8_t* footer, uint8_t* body, int32_t n);
void text_fill_letter_sized(uint8_t* header, int32_t header_size, uint8_t* name_position, uint8_t* footer,
                            int32_t footer_size, uint8_t* body, int32_t n);
// The sized fill with 40- and 48-character work areas.
void text_fill_letter_wide(uint8_t* header, uint8_t* name_position, uint8_t* footer, uint8_t* body, int32_t n);
int32_t text_compose_letter(LetterParts* parts);

// Installs the letter words and fills into the message table.
void letter_template_services(MessageServices& s);
