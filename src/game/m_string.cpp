/*
 * Reads stored strings from auxiliary memory into fixed, space-padded fields, builds date, time
 * and number texts from them, and maps item codes to names, icons, articles and growth stages. The
 * archive reader and three of the item lookups are private and are reached through the service
 * table that string_services fills. string_aram_init has to run before any archive read, since it
 * sets the two base addresses. The item lookups depend on item_name_tables, which is filled in two
 * parts: the per-item tables by item_name_data_tables, and the names by whoever loads the
 * destinations listed in item_name_destinations. Most text builders replace a value out of range
 * with a default and answer a length without padding.
 */
#include "game/m_string.h"
#include "assets/data_tables.h"

#include <algorithm>
#include <cstring>

#include "game/common_block.h"
#include "game/m_font.h"
#include "game/m_message.h"
#include "game/m_room.h"
#include "game/player_records.h"
#include "game/svc_assets.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

ItemNameTables item_name_tables;

void item_name_data_tables(void) {
    // The per-item tables; the names themselves are asset rows (item_name_destinations).
    ItemNameTables& t = item_name_tables;
    data_table("item_name_tables_furniture_articles", "u8", t.furniture_articles);
    data_table("item_name_tables_category_articles", "u8", t.category_articles);
    data_table("item_name_tables_category_icons", "u8", t.category_icons);
    data_table("item_name_tables_fixed_article", "u8", t.fixed_article);
    data_table("item_name_tables_stage_steps", "i8", t.stage_steps);
    data_table("item_name_tables_stage_levels", "u8", t.stage_levels);
}

namespace {

uint32_t g_string_table, g_string_data;
// One buffer shared by all archive reads, so its content lasts only until the next one. It is
// aligned to 32 bytes for the transfer, and must hold the longest string plus up to 31 leading
// bytes, rounded up to 32.
alignas(32) uint8_t g_scratch[kMsgTextBuffer];

// The order is the category number, the second hex digit of a 0x2000 class code: 0x2512 belongs to
// category 5. It must match the order of kItemCategoryCounts.
constexpr const char* kCategoryAssets[16] = {
    "assets/itemName_paper.bin",  "assets/itemName_money.bin",    "assets/itemName_tool.bin",
    "assets/itemName_fish.bin",   "assets/itemName_cloth.bin",    "assets/itemName_etc.bin",
    "assets/itemName_carpet.bin", "assets/itemName_wall.bin",     "assets/itemName_fruit.bin",
    "assets/itemName_plant.bin",  "assets/itemName_minidisk.bin", "assets/itemName_dummy.bin",
    "assets/itemName_ticket.bin", "assets/itemName_insect.bin",   "assets/itemName_hukubukuro.bin",
    "assets/itemName_kabu.bin",
};
constexpr uint8_t kUnknown[17] = "unknown         ";

// String n into a field of n bytes: cut and space padded; empty gives spaces, missing nothing.
void string_get_archive(uint8_t* dst, int32_t n, int32_t number) {
    if (dst == nullptr || n <= 0 || number < 0 || number > kStringLast) return;
    uint32_t start = 0, length = 0;
    mMsg_archive_entry(g_string_table, g_string_data, number, &start, &length);
    if (start == 0) return;
    const int32_t want = std::min<int32_t>({static_cast<int32_t>(length), n, kMsgTextLimit});
    int32_t got = 0;
    if (want > 0) {
        // Transfers start and end on 32-byte bounds, so the read begins up to 31 bytes early. With
        // start 45 and 20 bytes wanted, skew is 13 and 64 bytes are fetched from 32; the text is
        // then moved to the front, with memmove because the ranges can overlap.
        const uint32_t skew = start % 32;
        const uint32_t fetch = (static_cast<uint32_t>(want) + skew + 31) & ~31u;
        engine_services().QC_QKRAram_copyToMain(start - skew, g_scratch, fetch);
        std::memmove(g_scratch, g_scratch + skew, static_cast<size_t>(want));
        got = want;
    }
    // got is at most n because want was cut to it, so the padding length cannot be negative. An
    // empty string gives got 0 and a field of spaces.
    std::memcpy(dst, g_scratch, static_cast<size_t>(got));
    std::memset(dst + got, ' ', static_cast<size_t>(n - got));
}

int32_t item_class(uint16_t item) { return item >> 12; }

void item_name_real(uint8_t* dst, uint16_t item) {
    item = item_to_catalog_code(item);
    if (item == 0) {
        std::memset(dst, ' ', 16);
        return;
    }
    // Has to come before the lookups below: it stops a category entry past its count from reading
    // the next category's names.
    if (item_has_no_name(item)) {
        std::memcpy(dst, kUnknown, 16);
        return;
    }
    const uint8_t* name = nullptr;
    // These 33 codes share one name, entry 30 of category 5.
    if (item >= 0x0900 && item <= 0x0920) {
        name = item_name_tables.category_storage[item_category_base(5) + 30];
    } else if (item_class(item) == 1) {
        // Four neighbouring codes share a name, so the low two bits are dropped: 0x1004 to 0x1007
        // all give name 1.
        name = item_name_tables.furniture_a[(item >> 2) & 0x3FF];
    } else if (item_class(item) == 3) {
        name = item_name_tables.furniture_b[(item >> 2) & 0x3FF];
    } else if (item_class(item) == 2) {
        name = item_name_tables.category_storage[item_category_base((item >> 8) & 0xF) + (item & 0xFF)];
    }
    // A code of another class finds no name and leaves the destination as it was.
    if (name != nullptr) std::memcpy(dst, name, 16);
}

int32_t item_icon_kind_real(uint16_t item) {
    const int32_t c = item_class(item);
    if (c == 1 || c == 3) {
        if (item >= 7916 && item <= 8015) return 50;
        if (item >= 5552 && item <= 6059) return 16;
        if (item >= 11008 && item <= 11023) return 51;
        return 10;
    }
    if (c == 2) {
        const int32_t category = (item >> 8) & 0xF, entry = item & 0xFF;
        // An entry past its category's count answers 0 instead of reading the icon of the next
        // category.
        return entry < kItemCategoryCounts[category]
                   ? item_name_tables.category_icons[item_category_base(category) + entry]
                   : 0;
    }
    return 0;
}

uint16_t item_pickup_result_real(uint16_t item) {
    if (item >= 42 && item <= 66) return 0x2512;
    if (item != 92) return item;
    // Only code 92 is drawn. With a bonus of 40, d is 1: a draw up to 2 gives 0x2102, up to 12
    // gives 0x2101, and the rest 0x2100. A larger bonus widens both bands. The narrow band is
    // tested first because the wide one contains it, and a record byte of 4 gives 0x2102 whatever
    // the draw.
    const float r = random_float01() * 100.0f;
    const float d = static_cast<float>(player_bonus_b()) / 40.0f;
    const uint8_t* record = common_data.rt.player_record;
    if (r <= 2.0f * d || (record != nullptr && record[0x10A2] == 4)) return 0x2102;
    if (r <= 12.0f * d) return 0x2101;
    return 0x2100;
}

// The index of a growing code in the stage table, or -1.
int32_t stage_index(uint16_t code) {
    if (code >= 2048 && code <= 2107) return code - 2048;
    // Codes 2127-2152 follow the first 60 entries, but 2140 and 2146 have no mask bit and no
    // entry. The index counts the set bits below the code: 2141 has 13 of them, so its index is
    // 73.
    if (code < 2127 || code > 2152 || !((0x3F7DFFFu >> (code - 2127)) & 1)) return -1;
    int32_t index = 60;
    for (int32_t c = 2127; c < code; c++) index += (0x3F7DFFFu >> (c - 2127)) & 1;
    return index < kStageEntries ? index : -1;
}

// A code belongs to the group if its distance from either base is a set bit of that base's mask.
// The counts keep the distance below 64, the limit for a shift of a 64-bit mask.
bool in_group(uint16_t code, int32_t base_a, uint64_t mask_a, int32_t count_a, int32_t base_b, uint64_t mask_b,
              int32_t count_b) {
    if (code >= base_a && code < base_a + count_a && ((mask_a >> (code - base_a)) & 1)) return true;
    return code >= base_b && code < base_b + count_b && ((mask_b >> (code - base_b)) & 1);
}

} // namespace

void string_services(MessageServices& s) {
    s.string_get = string_get_archive;
    s.item_name_get = item_name_real;
    s.item_icon_kind = item_icon_kind_real;
    s.item_pickup_result = item_pickup_result_real;
}

void string_aram_init(void) {
    g_string_table = data_resource_aram(17);
    g_string_data = data_resource_aram(16);
}

// Days 1-31 are strings 1614-1644, directly before the month names, so an unchecked day 32 would
// give a month. The field stays padded to four bytes; the answer is the length without the
// padding.
int32_t string_day_ordinal(uint8_t* dst, int32_t day) {
    if (day < 1 || day > 31) day = 1;
    string_get(dst, 4, 1613 + day);
    return mMsg_trimmed_length(dst, 4);
}

int32_t string_month_name(uint8_t* dst, int32_t month) {
    if (month < 1 || month > 12) month = 1;
    string_get(dst, 9, 1644 + month);
    return mMsg_trimmed_length(dst, 9);
}

int32_t string_weekday_name(uint8_t* dst, int32_t weekday) {
    if (weekday < 0 || weekday > 6) weekday = 0;
    string_get(dst, 9, 9 + weekday);
    return mMsg_trimmed_length(dst, 9);
}

namespace {
// Hours 0 and 12 both give 12, and 13 gives 1.
int32_t twelve_hour(int32_t hour) {
    if (hour >= 24 || hour < 0) hour = 0;
    const int32_t h = hour % 12;
    return h == 0 ? 12 : h;
}
} // namespace

int32_t string_hour_text(uint8_t* dst, int32_t hour) {
    if (hour >= 24 || hour < 0) hour = 0;
    std::memset(dst, ' ', 15);
    const int32_t n = font_number_to_text(dst, 15, twelve_hour(hour), 15, 1, 0, 0);
    uint8_t word[15];
    string_get(word, 15, hour < 12 ? 1 : 2);
    // The word starts one blank after the number, and only what still fits in the 15 bytes is
    // copied. For a one-digit hour that is 13 bytes from position 2.
    const int32_t room = 15 - (n + 1);
    if (room > 0) std::memcpy(dst + n + 1, word, static_cast<size_t>(room));
    return mMsg_trimmed_length(dst, 15);
}

int32_t string_hour_number(uint8_t* dst, int32_t hour) {
    // Clears 15 bytes although the number takes at most two, so the destination needs the full 15.
    std::memset(dst, ' ', 15);
    return font_number_to_text(dst, 2, twelve_hour(hour), 2, 1, 0, 0);
}

int32_t string_minute(uint8_t* dst, int32_t minute) {
    if (minute >= 60 || minute < 0) minute = 0;
    // The destination needs four bytes, although the answer is 2 for any minute.
    std::memset(dst, ' ', 4);
    font_number_to_text(dst, 2, minute, 2, 0, 1, 0);
    return 2;
}

int32_t string_second(uint8_t* dst, int32_t second) {
    if (second >= 60 || second < 0) second = 0;
    std::memset(dst, ' ', 5);
    font_number_to_text(dst, 2, second, 2, 0, 1, 0);
    return 2;
}

int32_t string_year(uint8_t* dst, int32_t year) {
    if (year < 1901 || year > 2999) year = 2000;
    // Unlike its neighbours, this does not blank the destination first.
    return font_number_to_text(dst, 6, year, 6, 1, 0, 0);
}

int32_t string_number_with_word(uint8_t* dst, int32_t value, int32_t number) {
    std::memset(dst, ' ', 16);
    const int32_t n = font_number_to_text(dst, 16, value, 16, 1, 0, 1);
    uint8_t word[16];
    string_get(word, 16, number);
    // A number of 15 or more characters leaves no room, and the word is dropped.
    const int32_t room = 16 - (n + 1);
    if (room > 0) std::memcpy(dst + n + 1, word, static_cast<size_t>(room));
    return mMsg_trimmed_length(dst, 16);
}

// Adds up the counts of the categories before n, giving the place where category n starts in the
// tables that hold all categories in one run. Category 0 starts at 0.
int32_t item_category_base(int32_t n) {
    int32_t base = 0;
    for (int32_t i = 0; i < n && i < 16; i++) base += kItemCategoryCounts[i];
    return base;
}

void item_name_destinations(void (*add)(const char* name, void* data, uint32_t size)) {
    add("ftrName_table", item_name_tables.furniture_a, sizeof item_name_tables.furniture_a);
    add("ftrName2_table", item_name_tables.furniture_b, sizeof item_name_tables.furniture_b);
    for (int32_t n = 0; n < 16; n++) {
        // The destination names are the file names without their folder and extension.
        static char names[16][32];
        // Skips the seven characters of the folder, and the length leaves out the four of the
        // extension, giving itemName_paper for the first. The names are static so that the
        // pointers handed to add stay valid after the return.
        const char* path = kCategoryAssets[n] + 7;
        const size_t length = std::strlen(path) - 4;
        std::memcpy(names[n], path, length);
        names[n][length] = 0;
        add(names[n], item_name_tables.category_storage[item_category_base(n)],
            static_cast<uint32_t>(kItemCategoryCounts[n] * 16));
    }
}

int32_t item_has_no_name(uint16_t item) {
    // Class 2 is checked against its category's count and class 3 against the number of furniture
    // names. Any other code answers 0, even one for which item_name_real has no table.
    if (item_class(item) == 2) return (item & 0xFF) >= kItemCategoryCounts[(item >> 8) & 0xF];
    if (item >= 0x3000 && item <= 0x3FFF) return ftr_item_to_index(item) >= kFurnitureNames;
    return 0;
}

int32_t item_name_article(uint16_t item) {
    if (item >= 0x0900 && item <= 0x0920) return item_name_tables.fixed_article;
    const int32_t c = item_class(item);
    if (c == 1 || c == 3) {
        const int32_t index = ftr_item_to_index(item);
        return index >= 0 && index < kFurnitureNames ? item_name_tables.furniture_articles[index] : 0;
    }
    if (c == 2 && !item_has_no_name(item))
        return item_name_tables.category_articles[item_category_base((item >> 8) & 0xF) + (item & 0xFF)];
    return 0;
}

uint16_t item_code_from_small_index(int32_t n) { return n >= 0 && n <= 41 ? static_cast<uint16_t>(0x2300 + n) : 0; }

const uint8_t* item_class_record(int32_t n) {
    static constexpr uint8_t kA[12] = {0, 0, 0, 0, 0x64, 0, 0, 0, 0, 0, 0, 0};
    static constexpr uint8_t kB[12] = {0, 0, 0, 0, 0x17, 4, 4, 4, 4, 4, 0, 0};
    static constexpr uint8_t kC[12] = {0, 0, 0, 0, 0x17, 7, 7, 7, 7, 7, 7, 0};
    if (n == 5 || n == 6 || n == 7 || n == 11 || n == 16) return kB;
    if (n >= 12 && n <= 15) return kC;
    return kA;
}

int32_t item_is_f102(uint16_t code) { return code == 0xF102; }
int32_t item_is_106_111(uint16_t code) { return code >= 106 && code <= 111; }
int32_t item_is_small_group(uint16_t code) {
    return (code >= 1 && code <= 4) || (code >= 112 && code <= 119) || (code >= 123 && code <= 126);
}

// The answer 0-3 is the column that item_stage_variant uses in its groups, so it must stay within
// four values. Codes outside the ranges are column 0.
int32_t item_stage_class(uint16_t code) {
    if ((code >= 112 && code <= 115) || (code >= 2132 && code <= 2140)) return 1;
    if ((code >= 116 && code <= 122) || code == 130 || (code >= 2141 && code <= 2146)) return 2;
    if ((code >= 123 && code <= 129) || (code >= 2147 && code <= 2153)) return 3;
    return 0;
}

uint16_t item_stage_variant(uint16_t code, int32_t keep) {
    static constexpr uint16_t kGroups[4][4] = {
        {4, 115, 119, 126}, {3, 114, 118, 125}, {2, 113, 117, 124}, {1, 112, 116, 123}};
    if (keep != 0) return code;
    int32_t group = -1;
    // Group 0 has masks of its own; groups 1-3 share one pair, with both bases moved down by one
    // per group. Code 2136 is bit 47 of the second mask, so it is group 0, and its stage class 1
    // gives 115. Code 2051 is bit 0 for group 1 with class 0, which gives 3.
    if ((code >= 2052 && code <= 2084 && ((0x1E1E1E1E1ull >> (code - 2052)) & 1)) ||
        (code >= 2089 && code <= 2152 && ((0xC10784000004210Full >> (code - 2089)) & 1)) ||
        (code >= 94 && code <= 130 && ((0x1E1C00080Full >> (code - 94)) & 1))) {
        group = 0;
    } else {
        for (int32_t g = 1; g <= 3 && group < 0; g++)
            if (in_group(code, 2052 - g, 0x20202021ull, 30, 2089 - g, 0x4100840000042101ull, 63)) group = g;
    }
    return group < 0 ? code : kGroups[group][item_stage_class(code)];
}

uint16_t item_stage_back(uint16_t code, int32_t steps, int32_t level) {
    // Follows the signed steps of the table from code to code. A move is taken only if it lands on
    // a code in the table whose level is not above the given one; otherwise the last accepted code
    // is the answer. A code outside the table comes back unchanged.
    for (int32_t step = 0; step <= steps; step++) {
        const int32_t index = stage_index(code);
        if (index < 0) break;
        const int32_t back = item_name_tables.stage_steps[index];
        if (back == 0) break;
        const uint16_t earlier = static_cast<uint16_t>(code + back);
        const int32_t earlier_index = stage_index(earlier);
        if (earlier_index < 0 || item_name_tables.stage_levels[earlier_index] > level) break;
        code = earlier;
    }
    return code;
}
