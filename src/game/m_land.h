// The town record: the town's eight-character name and 16-bit id in the saved common block,
// the tests that tell whether something belongs to this town, visitors, the name with its suffix
// word for messages, and the boot's start flag.
#pragma once

#include <cstdint>

uint8_t* mLd_town_name(void);
bool mLd_town_name_blank(const uint8_t* name);
int32_t mLd_same_town_name(const uint8_t* a, const uint8_t* b);
int32_t mLd_same_town(const uint8_t* name_a, uint16_t id_a, const uint8_t* name_b, uint16_t id_b);
int32_t mLd_is_this_town(const uint8_t* name, uint16_t id);
int32_t mLd_is_town_id(uint16_t id);
void mLd_copy_town_name(uint8_t* dst, const uint8_t* src);
void mLd_clear_town_name(uint8_t* name);
uint16_t mLd_random_town_id(void);
uint16_t mLd_new_town_id(void);
void mLd_new_town(void);
bool mLd_player_is_visitor(void);
bool mLd_is_visitor_no(int32_t n);
int32_t mLd_append_suffix(uint8_t* buffer, int32_t length);
int32_t mLd_town_name_with_suffix(uint8_t* buffer);
void mLd_set_insert_town_name(const uint8_t* name, int32_t slot);
void mLd_StartFlagOn(void);
uint8_t mLd_start_flag(void);

// Least form of the town's exception states, which are taken as they stand and never described:
// never in one.
namespace least {
int32_t town_in_exception_state(void);
} // namespace least

// Least form of the town's test whether the current player qualifies for the letters' special
// addressee (a test on the player's name that is never described): nobody qualifies.
namespace least {
int32_t letter_special_addressee(uint8_t* entry);
} // namespace least
