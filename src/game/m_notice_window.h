// The notice board window (window kind 6): the town's notices, one page each, leafed through
// with the stick and the C stick, and a new notice written in the keyboard and posted after the
// confirm window's "Yes".
#pragma once

#include <cstdint>

#include "game/m_notice.h"

struct submenu_manager;
struct PlayState;

enum NoticeBoardMode : uint8_t {
    kNoticeReading = 0,
    kNoticeTurning = 1,
    kNoticeNewPage = 2,
    kNoticeReturning = 3,
};

// The page of a new notice; an empty board shows no page.
inline constexpr uint8_t kNoticeNewPageSlot = 15;
inline constexpr uint8_t kNoticeNoPage = 0xFF;

struct notice_board_record {
    uint8_t mode;
    uint8_t stick_dir; // 0 left, 2 up, 4 right, 6 down, odd the diagonals, 8 neutral
    uint8_t top_line;
    uint8_t count;
    uint8_t page; // target page; 15 while a new notice is written
    uint8_t shown_page;
    uint8_t turn_steps;
    uint8_t spare;
    uint8_t new_notice[kNoticeBytes];
    float board_y;
};

// The quads of the board's markers (display vertices of 16 bytes, s16 x and y first; null:
// none): the arrows, the stick picture and the A and B marks.
void notice_board_set_vertices(const void* vertices);
// Declares the board's vertices as game data.
void notice_board_data_tables(void);

// How far the board's text is moved down from its resting place (the board's offset, less the
// scroll while writing).
float notice_board_text_offset(submenu_manager* manager);

// The stick as eight directions of 0x2000 around the axes (8 below strength 0.2).
uint8_t notice_board_stick_direction(int16_t angle, float strength);

void notice_board_construct(submenu_manager* manager);
void notice_board_destruct(submenu_manager* manager);
void notice_board_set(submenu_manager* manager);
void notice_board_move(submenu_manager* manager);
void notice_board_draw(submenu_manager* manager, PlayState* play);
