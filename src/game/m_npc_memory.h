// Villager memories and letters: the seven players a villager remembers, friendship, the letters
// a villager receives and scores, reply letters, clothing presents, secret-code answers and the
// farewell, best-friend, friendship and gift letters.
#pragma once

#include <cstdint>

#include "game/villager_record.h"

struct MessageServices;

inline constexpr int32_t kLetterGoodScore = 100;
inline constexpr int32_t kLetterBadScore = 50;
inline constexpr int32_t kBestFriendLevel = 80;
inline constexpr int32_t kClothingFriendship = 30;
inline constexpr int32_t kLetterQualityBad = 0;
inline constexpr int32_t kLetterQualityGood = 1;
inline constexpr int32_t kLetterQualityNeither = 2;

// Memory index of a record; null for a null record or an index outside 0-6.
uint8_t* npc_memory(uint8_t* record, int32_t index);
const uint8_t* npc_memory(const uint8_t* record, int32_t index);
int32_t npc_memory_first_empty(const uint8_t* memories, int32_t n);
int32_t npc_memory_count(const uint8_t* record);
int32_t npc_memory_count_letters(const uint8_t* record);
int32_t npc_memory_choose_slot(uint8_t* record);
void npc_memory_start(uint8_t* record, int32_t index, const uint8_t* person);
int32_t npc_meet_player(uint8_t* record);
int32_t npc_remember_player(uint8_t* record);
// The town villager of an id record remembers the current player (nothing when it does already,
// is not a town villager or no player is current).
void npc_memory_add_player(const uint8_t* id);
// How many town villagers know a player; enough once that reaches the common block's threshold.
int32_t npc_met_count(const uint8_t* player);
bool npc_met_enough(const uint8_t* player);
void npc_friendship_add(uint8_t* memory, int32_t delta);
int32_t npc_best_friend(const uint8_t* record);
int32_t npc_best_friend_of_sex(const uint8_t* record, int32_t sex);
int32_t npc_closest_memory(const uint8_t* record);
// The memory of a town player of a sex byte with the highest friendship, whatever it is (-1 none).
int32_t npc_highest_of_sex(const uint8_t* record, int32_t sex);
int32_t npc_villagers_knowing(const uint8_t* person);
// 1 when one of the record's memories is of a player of this town (same town name and id).
int32_t npc_remembers_town(const uint8_t* record);
void npc_letter_received(const uint8_t* letter);
int32_t npc_letter_score_store(uint8_t* record, int32_t index, const uint8_t* body);
void npc_send_replies(void);
int32_t npc_code_letter_received(const uint8_t* letter);
void npc_send_code_replies(void);
void npc_clothing_present(uint8_t* record, int32_t index, uint16_t present);
void npc_wear_presents(void);
int32_t npc_farewell_letter(const uint8_t* record, int32_t player);
int32_t npc_best_friend_letters(int32_t player);
int32_t npc_friend_letters(void);
int32_t npc_gift_letter(const uint8_t* record, int32_t player);
void npc_memory_letter_to_mail(uint8_t* letter, const uint8_t* memory, const uint8_t* sender_person,
                               const uint8_t* villager);
void npc_mail_to_memory_letter(uint8_t* memory, const uint8_t* letter);
int32_t npc_present_giver(const uint8_t* record);
int32_t npc_present_giver_random(const uint8_t* record);
// Whether the record of a villager actor has a memory whose present is worn.
struct Actor;
bool npc_has_present_giver(Actor* actor);
void npc_code_entries_clear_player(int32_t player);
uint8_t* npc_pick_random_other(const uint8_t* ids, int32_t n);
uint8_t* npc_pick_random_other_ex(const uint8_t* ids, int32_t n, int32_t block_x, int32_t block_z);
void npc_letter_build(uint8_t* letter, const uint8_t* addressee, const uint8_t* villager, uint16_t present,
                      int32_t paper, int32_t template_no);
int32_t npc_letter_text_spam(const uint8_t* text, int32_t* count);
int32_t npc_letter_text_quality(const uint8_t* body);
// A random stationery number: one item of the paper goods, (item - 0x2000) mod 64.
int32_t npc_random_paper(void);

// Installs the villager letter operations into the message table.
void npc_memory_services(MessageServices& s);
