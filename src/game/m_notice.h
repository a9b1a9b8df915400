// The notice board: the last 15 notices, the yearly calendar of notices posted as their days
// come, tournament results, and the villagers' hidden-item riddles.
#pragma once

#include <cstdint>

#include "game/common_block.h"

struct PlayState;

inline constexpr int32_t kNotices = 15;
inline constexpr uint32_t kNoticeBytes = 200;
inline constexpr uint32_t kNoticeText = 192;
inline constexpr int32_t kBoardCalendar = 43;

struct BoardEntry {
    uint16_t offset; // template 420 + offset
    uint16_t date;   // month x 256 + day; 0xFFFF none
};

struct BoardPosition {
    uint8_t index;
    uint16_t year; // 0: not set
};

// The board's saved dates and its runtime record.
RtcDateTime& board_updated_at(void);
RtcDateTime& board_day(void);
RtcDateTime& hidden_item_day(void);
BoardPosition& board_position(void);
void board_runtime_reset(void);

// The calendar as last rebuilt (sorted by date, undated entries last).
const BoardEntry* board_calendar(void);
void board_calendar_build(int32_t year);

void board_new_town(void);
void board_catch_up(void);
void board_update(PlayState* play);
void board_post(const uint8_t* notice);
int32_t board_first_free(void);
BoardPosition board_calendar_position(const RtcDateTime* at);
bool board_hidden_item_notice(void);
