// The diary window (window kind 27): one page per player and month, kept in save block 2,
// read and scrolled, rewritten in the keyboard, written back on confirmation.
#pragma once

#include <cstdint>

struct submenu_manager;
struct PlayState;

inline constexpr uint32_t kDiaryBlockBytes = 47648;
inline constexpr int32_t kDiaryPageBytes = 992;
inline constexpr int32_t kDiaryPlayerBytes = 11904;
inline constexpr int32_t kDiaryLines = 31;
inline constexpr float kDiaryLineWidth = 192.0f;

// Page procedures.
enum DiaryMode : uint16_t {
    kDiaryReading = 0,
    kDiaryOpenKeyboard = 1,
    kDiaryKeyboardRunning = 2,
    kDiaryKeyboardDone = 3,
    kDiaryConfirmWait = 4,
    kDiaryIdle = 5,
};

// Scroll movements.
enum DiaryMovement : uint8_t {
    kDiaryStill = 0,
    kDiaryLineUp = 3,
    kDiaryLineDown = 4,
    kDiaryTenUp = 5,
    kDiaryTenDown = 6,
};

// A pointer area in game screen units (x0 <= x < x1, y0 <= y < y1).
struct diary_area {
    float x0, y0, x1, y1;
};

struct diary_record {
    uint8_t* block;
    uint8_t* page;
    int16_t length;
    int16_t top_line;
    int16_t last_line;
    int16_t last_line_chars;
    uint16_t mode;
    // The frame's input: pressed and held direction bits, and the stick bits of the frame before.
    uint16_t pressed, held, stick_before;
    // Stick repeat: the direction held, the delay counter, the second counter, the phase (0 none,
    // 1 first step, 2 middle speed, 3 fast speed), the running movement and its speed.
    uint16_t repeat_bits;
    int16_t repeat_delay;
    int16_t repeat_second;
    uint8_t repeat_phase;
    uint8_t movement;
    float speed;
    uint8_t read_only;
    uint8_t reentry;
    // Opening the keyboard: the hint panel's drop and its frame count.
    float drop;
    int16_t drop_frames;
    // While typing: the line followed, and the frames left of a fast or middle keyboard repeat.
    int16_t follow_line;
    int16_t fast_frames, middle_frames;
    // The keyboard's line and cursor when typing ended.
    int16_t kept_line, kept_cursor;
    int16_t player, month;
};

// The pointer areas of the page (two confirm areas, two close areas); empty until set.
extern diary_area diary_confirm_areas[2];
extern diary_area diary_close_areas[2];
// Declares the pointer areas as game data.
void diary_data_tables(void);

// Opened with argument a 1 for reading only, argument b the player (0-3) and the month (0-11)
// as extra value.
void diary_window_construct(submenu_manager* manager);
void diary_window_destruct(submenu_manager* manager);
void diary_window_set(submenu_manager* manager);
void diary_window_move(submenu_manager* manager);
void diary_window_draw(submenu_manager* manager, PlayState* play);

// The length of the text without trailing copies of the character.
int32_t diary_trimmed_length(const uint8_t* text, int32_t n, uint8_t character);
// The line break character of the letter and diary texts.
inline constexpr uint8_t kLineBreak = 205;
// A page of spaces.
void diary_page_clear(uint8_t* page);
// Lays out n characters in lines of at most 192 units, broken at 205 or before a character that
// would pass the width. Fills the line starts (up to 31, when given) and returns the last line's
// index (at most 30) with the characters on it.
int32_t diary_layout(const uint8_t* text, int32_t n, int16_t* starts, int16_t* last_chars);
// The page of a player and month in the block.
uint8_t* diary_page_of(uint8_t* block, int32_t player, int32_t month);
