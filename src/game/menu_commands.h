// Small helpers of the menu windows: display-list commands at a cursor (a call of a list, colours,
// segments), the hand-over of a window's commands to the windows' list, and the closing move.
#pragma once

#include <cstdint>

struct GfxCommand;
struct PlayState;

void menu_put(GfxCommand** cursor, uint32_t w0, uint32_t w1, const void* ptr = nullptr);
// A call of the list; nothing for a null list.
void menu_call(GfxCommand** cursor, const GfxCommand* list);
void menu_prim(GfxCommand** cursor, uint32_t rgba);
void menu_env(GfxCommand** cursor, uint32_t rgba);
void menu_segment(GfxCommand** cursor, int32_t n, const void* data);
inline constexpr uint32_t menu_rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return r << 24 | g << 16 | b << 8 | a;
}
// Appends the commands [begin, end) to the windows' list (among the pieces of the windows below
// and above, before the window's texts) at the window's place: the piece's matrix at (x, y) first.
// Nothing without a graph.
void menu_append_commands(PlayState* play, float x, float y, const GfxCommand* begin, const GfxCommand* end);

// A window's move step when it is closing (state 4: the overlay's window return) or has no work
// record (nothing): true when the move ends here.
struct submenu_manager;
struct submenu_window_state;
bool menu_window_move_ends(submenu_manager* manager, submenu_window_state* window, const void* work);
