/*
 * Builds menu display lists through a cursor held by the caller: each command is written where the
 * cursor points and the cursor moves on by one, so the caller must provide the room. A finished
 * run of commands can then be copied into the shared menu list behind its own matrix. A separate
 * check tells a window's move step when to stop.
 */
#include "game/menu_commands.h"

#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/play.h"

void menu_put(GfxCommand** cursor, uint32_t w0, uint32_t w1, const void* ptr) {
    **cursor = gfx_command(w0, w1, ptr);
    ++*cursor;
}

void menu_call(GfxCommand** cursor, const GfxCommand* list) {
    if (list != nullptr) menu_put(cursor, kGfxCallList, gfx_addr32(list), list);
}

void menu_prim(GfxCommand** cursor, uint32_t rgba) { menu_put(cursor, 0xFA000000u, rgba); }
void menu_env(GfxCommand** cursor, uint32_t rgba) { menu_put(cursor, 0xFB000000u, rgba); }

void menu_segment(GfxCommand** cursor, int32_t n, const void* data) {
    // Each segment takes four bytes in the offset, so segment 8 adds 32.
    menu_put(cursor, kGfxMoveWordSegment0 | static_cast<uint32_t>(n * 4), gfx_addr32(data), data);
}

void menu_append_commands(PlayState* play, float x, float y, const GfxCommand* begin, const GfxCommand* end) {
    if (play == nullptr || play->state.graph == nullptr) return;
    TwoEndArena* list = menu_list(play);
    menu_piece(play, list, x, y);
    for (const GfxCommand* p = begin; p < end; ++p)
        gfx_list_append(list, p->w0, p->w1, reinterpret_cast<const void*>(p->ptr));
}

bool menu_window_move_ends(submenu_manager* manager, submenu_window_state* window, const void* work) {
    if (window->state == 4) {
        submenu_ovl_open_window(manager, window);
        return true;
    }
    return work == nullptr;
}
