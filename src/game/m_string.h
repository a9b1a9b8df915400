// Short texts of the string archive copied into space-padded fields (month and weekday names,
// ordinals, time words, articles), numbers and times as text, item names from the name tables
// with their articles, and the small item helpers that share the module.
#pragma once

#include <cstdint>

struct MessageServices;

inline constexpr int32_t kStringLast = 2046;
inline constexpr int32_t kFurnitureNames = 1266;
inline constexpr int32_t kStageEntries = 90;

// Installs the string archive, the item names and the pick-up result into the message table.
void string_services(MessageServices& s);

void string_aram_init(void);
int32_t string_day_ordinal(uint8_t* dst, int32_t day);
int32_t string_month_name(uint8_t* dst, int32_t month);
int32_t string_weekday_name(uint8_t* dst, int32_t weekday);
int32_t string_hour_text(uint8_t* dst, int32_t hour);
int32_t string_hour_number(uint8_t* dst, int32_t hour);
int32_t string_minute(uint8_t* dst, int32_t minute);
int32_t string_second(uint8_t* dst, int32_t second);
int32_t string_year(uint8_t* dst, int32_t year);
int32_t string_number_with_word(uint8_t* dst, int32_t value, int32_t number);

// The item-name tables as the asset catalogue loads them, and the per-item data tables.
struct ItemNameTables {
    uint8_t furniture_a[1024][16];
    uint8_t furniture_b[242][16];
    uint8_t category_storage[1067][16];
    uint8_t furniture_articles[kFurnitureNames];
    uint8_t category_articles[1067];
    uint8_t category_icons[1067];
    uint8_t fixed_article;
    int8_t stage_steps[kStageEntries];
    uint8_t stage_levels[kStageEntries];
};
extern ItemNameTables item_name_tables;
// Declares the per-item tables (articles, icons, stage steps and levels) as game data.
void item_name_data_tables(void);
inline constexpr int32_t kItemCategoryCounts[16] = {256, 4, 92, 40, 255, 49, 67, 67, 8, 11, 55, 16, 96, 45, 2, 4};
// The first entry of category table n within the category storage.
int32_t item_category_base(int32_t n);
// The item-name tables as named storage for the asset rows.
void item_name_destinations(void (*add)(const char* name, void* data, uint32_t size));

int32_t item_name_article(uint16_t item);
int32_t item_has_no_name(uint16_t item);
uint16_t item_code_from_small_index(int32_t n);
const uint8_t* item_class_record(int32_t n);
int32_t item_is_f102(uint16_t code);
int32_t item_is_106_111(uint16_t code);
int32_t item_is_small_group(uint16_t code);
int32_t item_stage_class(uint16_t code);
uint16_t item_stage_variant(uint16_t code, int32_t keep);
uint16_t item_stage_back(uint16_t code, int32_t steps, int32_t level);
