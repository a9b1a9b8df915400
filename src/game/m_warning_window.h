// The warning window (kind 16): one of 28 fixed refusal messages; message 0 asks Yes or No and
// leaves the answer (0 Yes, 1 No) in the window's arg_b.
#pragma once

#include <cstdint>

struct submenu_manager;
struct PlayState;

struct warning_work {
    uint8_t cursor;  // 0 Yes, 1 No
    uint8_t growing; // 1 grow, 0 shrink
    float scale;
};

struct warning_line {
    float x;
    float advance;
    const char* text;
};
struct warning_message {
    float box_w, box_h;
    int32_t line_count;
    const warning_line* lines;
};
inline constexpr int32_t kWarningMessages = 28;
// Message n (0-27; others give message 5, the empty box).
const warning_message& warning_message_of(int32_t n);

void warning_window_construct(submenu_manager* manager);
void warning_window_destruct(submenu_manager* manager);
void warning_window_set(submenu_manager* manager);
void warning_window_move(submenu_manager* manager);
void warning_window_draw(submenu_manager* manager, PlayState* play);
