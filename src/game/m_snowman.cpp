// Snowman records and the snowmen's daily melting.
#include "game/m_snowman.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_police.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_time.h"
#include "static/gamemath/gamemath.h"

#include <cstring>

// Set by snowman_pick_variant, and also whenever the records are cleared.
int32_t snowman_talk_variant;

namespace {

constexpr uint32_t kBuildDate = 0x2138F;

bool is_snowman(uint16_t code) { return code >= kSnowmanFirst && code <= kSnowmanLast; }

} // namespace

uint8_t* snowman_record(int32_t i) { return common_data.save.snowmen[i]; }

void snowman_pick_variant(void) { snowman_talk_variant = static_cast<int32_t>(random_float01() * 3.0f); }

void snowman_records_clear(void) {
    std::memset(common_data.save.snowmen, 0, sizeof common_data.save.snowmen);
    snowman_pick_variant();
}

// A record is free when its first byte is 0, so a stored record needs a nonzero first byte to keep
// its place. The answer is -1 when all three are taken.
int32_t snowman_free_record(void) {
    for (int32_t i = 0; i < 3; i++)
        if (common_data.save.snowmen[i][0] == 0) return i;
    return -1;
}

// With no free record it returns before touching either the save or the field.
void snowman_register(const Vec3f* position, const uint8_t* record) {
    const int32_t i = snowman_free_record();
    if (i < 0) return;
    std::memcpy(common_data.save.snowmen[i], record, 4);
    // An item already on the unit is handed to the police as lost before the snowman overwrites
    // it.
    if (uint16_t* item = field_item_ptr_at_pos(position); item != nullptr && *item != 0) {
        police_add_lost_item(*item);
        field_unit_flag_clear_at_pos(position);
    }
    // Each record owns three codes and starts at stage 0, so record 2 gets 0xA008 + 6 = 0xA00E.
    field_set_item_at_pos(static_cast<uint16_t>(kSnowmanFirst + 3 * i), position, 1);
}

uint8_t* snowman_built_date(void) { return reinterpret_cast<uint8_t*>(&common_data.save) + kBuildDate; }

// Moments are packed as decimal year, month, day and hour, so integer comparison orders them.
// Built in year 24 on 31 December at hour 14, the closed span runs from 24123114 to 25010105.
bool event_snowball_date_ok(void) {
    const uint8_t* built = snowman_built_date();
    int32_t year = built[0], month = built[1], day = built[2];
    const auto packed = [](int32_t y, int32_t m, int32_t d, int32_t h) { return ((y * 100 + m) * 100 + d) * 100 + h; };
    const int32_t from = packed(year, month, day, built[3]);
    if (built[3] > 5) {
        if (++day > rtc_days_in_month(2000 + year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                year = (year + 1) % 100;
            }
        }
    }
    const int32_t until = packed(year, month, day, 5);
    const RtcDateTime& now = game_clock().now;
    const int32_t at = packed(now.year % 100, now.month, now.day, now.hour);
    return !(at >= from && at <= until);
}

void snowman_clear(uint16_t* code, int32_t i) {
    std::memset(common_data.save.snowmen[i], 0, 4);
    *code = 0;
}

int32_t snowman_record_clear_for_item(uint16_t* code) {
    if (!is_snowman(*code)) return 0;
    snowman_clear(code, (*code - kSnowmanFirst) / 3);
    return 1;
}

// Each day adds a stage and stage 2 is the last, so a stage 1 snowman outlasts one day but not
// two.
int32_t snowman_survives(const uint16_t* code, int32_t days) {
    const int32_t stage = (*code - kSnowmanFirst) % 3;
    return game_clock().season == 3 && stage + days < 3 ? 1 : 0;
}

// Returns 1 for a snowman whether it melted or vanished, and 0 for other items, which stay
// untouched.
int32_t snowman_day_step(uint16_t* code, int32_t days) {
    if (!is_snowman(*code)) return 0;
    // A negative count is taken as one day and also wipes the built date.
    if (days < 0) {
        days = 1;
        std::memset(reinterpret_cast<uint8_t*>(&common_data.save) + kBuildDate, 0, 4);
    }
    const int32_t i = (*code - kSnowmanFirst) / 3;
    // This must come before the code advances: 0xA00A + 1 is 0xA00B, which already belongs to the
    // next record.
    if (!snowman_survives(code, days)) {
        snowman_clear(code, i);
        return 1;
    }
    *code = static_cast<uint16_t>(*code + days);
    uint8_t* record = common_data.save.snowmen[i];
    // The fraction is dropped each day, so two days take 8 to 6 and then 4, where a single step by
    // 0.64 would give 5.
    for (int32_t d = 0; d < days; d++) {
        record[1] = static_cast<uint8_t>(record[1] * 0.8f);
        record[2] = static_cast<uint8_t>(record[2] * 0.8f);
    }
    return 1;
}
