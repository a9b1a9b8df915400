// Letters: clearing, copying, counting and testing letter records, building a letter from a
// template, delivery into a house mailbox or to the post office, the bank's savings letters and
// the letter text checks with which villagers judge the player's letters.
#pragma once

#include <cstdint>

#include "game/mail_letter.h"

struct MessageServices;

// One row of the savings letters.
struct SavingsLetter {
    int32_t threshold;
    int32_t template_no;
    uint16_t present;
    uint16_t paper;
    uint32_t bit;
};
extern const SavingsLetter kSavingsLetters[kSavingsRows];
// The bank's 8-character sender name.
extern uint8_t mail_bank_name[8];
// Declares the bank's name as game data (copied into mail_bank_name).
void mail_data_tables(void);

int32_t mail_is_empty(const uint8_t* letter);
int32_t mail_is_kept(const uint8_t* letter);
int32_t mail_is_kept_or_sent(const uint8_t* letter);
int32_t mail_count_used(const uint8_t* letters, int32_t n);
void mail_person_copy(uint8_t* to, const uint8_t* from);
void mail_signature_clear(uint8_t* signature);
uint8_t mail_paper_of(uint16_t paper_item);
void mail_build(uint8_t* letter, const uint8_t* addressee, uint16_t present, uint16_t paper_item,
                const uint8_t* sender_name, int32_t template_no, int32_t fill_kind, int32_t flags);
void mail_build_own(uint8_t* letter, const uint8_t* player);
void mail_set_person_npc(uint8_t* person, const uint8_t* villager_id);
int32_t mail_person_npc_record(uint8_t* villager_id, const uint8_t* person);
int32_t mail_addressee_house(const uint8_t* letter);
int32_t mail_send_to_post_office(const uint8_t* addressee, int32_t player, uint16_t present, uint16_t paper,
                                 int32_t template_no, const uint8_t* sender_name, int32_t fill_kind, int32_t flags);
void mail_send_savings_letters(void);

// Text checks.
int32_t text_find_char(int32_t* found, const uint8_t* text, int32_t n, uint8_t c);
int32_t mail_text_score(const uint8_t* body);
int32_t mail_word_ratio(int32_t* words, const uint8_t* body);
// The seven checks one by one over a text of n characters (trailing spaces already removed).
int32_t mail_check_capitals(const uint8_t* text, int32_t n);
int32_t mail_check_words(const uint8_t* text, int32_t n);
int32_t mail_check_first(const uint8_t* text, int32_t n);
int32_t mail_check_repeats(const uint8_t* text, int32_t n);
int32_t mail_check_spaces(const uint8_t* text, int32_t n);
int32_t mail_check_long_sentences(const uint8_t* text, int32_t n);
int32_t mail_check_spaceless_rows(const uint8_t* text, int32_t n);
int32_t mail_recognised_words(int32_t* words, const uint8_t* text, int32_t n);

// Installs the letter operations into the message table.
void mail_services(MessageServices& s);
