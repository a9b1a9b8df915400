// The design editor's pieces drawn by asset name over its body: the tool column, the palette
// number, the tool and colour markers, and in canvas mode the preview frame, the anchor marker and
// the cursor picture.
#include "game/m_design_editor.h"

#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/menu_draw.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cstdio>

namespace {

// The icon of option `option` of tool-menu row `row` (the undo icon for row 4).
void icon_name(const design_editor_work* w, int32_t row, int32_t option, char* name, size_t size) {
    switch (row) {
    // Options count from 0 but the asset names from 1, so option 0 of row 0 is des_tool_pen1.
    case 0: std::snprintf(name, size, "assets/des_tool_pen%d_tex_rgb_ia8.bin", option + 1); break;
    case 1: std::snprintf(name, size, "assets/des_tool_nuri%d_tex_rgb_ia8.bin", option + 1); break;
    case 2: std::snprintf(name, size, "assets/des_tool_waku%d_tex_rgb_ia8.bin", option + 1); break;
    case 3:
        if (w->event_mode)
            std::snprintf(name, size, "assets/des_tool_kao%d_tex.bin", option + 1);
        else
            std::snprintf(name, size, "assets/des_tool_mark%d_tex_rgb_ia8.bin", option + 1);
        break;
    default: std::snprintf(name, size, "assets/des_tool_undo_tex.bin"); break;
    }
}

// The table holds the number of icons per row, and event mode raises row 3 from 4 to 5. The row
// indexes the table unchecked, so it must be 0 to 4.
int32_t row_entries(const design_editor_work* w, int32_t row) {
    static constexpr int32_t kEntries[5] = {3, 6, 5, 4, 1};
    return row == 3 && w->event_mode ? 5 : kEntries[row];
}

// The stored choice is cut to the row's last entry so that icon_name is not asked for a picture
// the row does not have. A stamp_kind of 4 is valid in event mode; outside it the result becomes
// 3, which names des_tool_mark4.
int32_t row_option(const design_editor_work* w, int32_t row) {
    const uint8_t options[5] = {w->pen_size, w->fill_kind, w->shape_kind, w->stamp_kind, 0};
    return std::min<int32_t>(options[row], row_entries(w, row) - 1);
}

// Columns step 24 right and rows 24 down from (x - 112, y + 16), so option 2 of row 1 lands at (x
// - 64, y - 8). markers uses the same origin and steps, and the two must change together.
void icon(PlayState* play, TwoEndArena* list, const design_editor_work* w, int32_t row, int32_t option, float x,
          float y, const char* vertices) {
    char name[64];
    icon_name(w, row, option, name, sizeof name);
    menu_piece(play, list, x - 112.0f + 24.0f * static_cast<float>(option),
               y + 16.0f - 24.0f * static_cast<float>(row));
    menu_call_asset(list, name);
    menu_call_asset(list, vertices);
}

// In tools mode each row is spread out with all its options. In the other modes it shrinks to its
// current option in column 0, drawn with a different vertex list.
void tool_column(PlayState* play, TwoEndArena* list, const design_editor_work* w, float x, float y) {
    for (int32_t row = 0; row < 5; ++row) {
        if (w->mode != kModeTools) {
            // The row's current option in the column's place.
            char name[64];
            icon_name(w, row, row_option(w, row), name, sizeof name);
            menu_piece(play, list, x - 112.0f, y + 16.0f - 24.0f * static_cast<float>(row));
            menu_call_asset(list, name);
            menu_call_asset(list, "assets/des_tool_v.bin");
            continue;
        }
        for (int32_t option = 0; option < row_entries(w, row); ++option)
            icon(play, list, w, row, option, x, y, "assets/des_tool2_v.bin");
    }
}

void palette_number(PlayState* play, TwoEndArena* list, const design_editor_work* w, float x, float y) {
    char name[64];
    // The mask keeps the number within the 16 palettes and the display counts from 1, so a stored
    // 0 shows as 1 and 15 shows as 16.
    const int32_t n = (w->palette_number & 15) + 1;
    menu_call_asset(list, "assets/des_win_suuji_before.bin");
    // The digits are opaque red while the colour mode is active, and otherwise pale at alpha 0xB4.
    if (w->mode == kModeColour)
        menu_prim(list, 0xD7, 0x1E, 0x1E, 0xFF);
    else
        menu_prim(list, 0xFF, 0xF5, 0xD7, 0xB4);
    if (n < 10) {
        // A single digit is moved 2 units left of where the ones digit of a two-digit number
        // stands.
        menu_piece(play, list, x - 2.0f, y);
        std::snprintf(name, sizeof name, "assets/des_win_suuji%d_tex_rgb_i4.bin", n);
        menu_call_asset(list, name);
        menu_call_asset(list, "assets/des_suuji_v.bin");
        return;
    }
    // Here n is 10 to 16, so the tens digit is a fixed 1 and the ones digit is n % 10; 16 draws 1
    // and 6. Both digits share this one placement, so the distance between them comes from their
    // two vertex lists.
    menu_piece(play, list, x, y);
    menu_call_asset(list, "assets/des_win_suuji1_tex_rgb_i4.bin");
    menu_call_asset(list, "assets/des_suuji_v.bin:tens");
    std::snprintf(name, sizeof name, "assets/des_win_suuji%d_tex_rgb_i4.bin", n % 10);
    menu_call_asset(list, name);
    menu_call_asset(list, "assets/des_suuji_v.bin");
}

void marker(PlayState* play, TwoEndArena* list, float x, float y, const char* texture) {
    menu_piece(play, list, x, y);
    menu_call_asset(list, texture);
    menu_call_asset(list, "assets/des_marking_v.bin");
}

void markers(PlayState* play, TwoEndArena* list, const design_editor_work* w, float x, float y) {
    if (w->mode == kModeTools) {
        // While the hover flag is set, column and row both come from the hovered cell; otherwise
        // both come from the menu's own position.
        const int32_t column = w->menu_hover ? w->hover_column : w->menu_column;
        const int32_t row = w->menu_hover ? w->hover_row : w->menu_row;
        menu_prim(list, 0xB9, 0x32, 0x32);
        marker(play, list, x - 112.0f + 24.0f * static_cast<float>(column), y + 16.0f - 24.0f * static_cast<float>(row),
               "assets/des_win_marking_tex.bin");
    } else {
        // The rows are collapsed to one icon here, so the marker stays in column 0 and follows the
        // row alone.
        menu_prim(list, 0xD7, 0xC3, 0xC3);
        marker(play, list, x - 112.0f, y + 16.0f - 24.0f * static_cast<float>(w->menu_row),
               "assets/des_win_marking_tex.bin");
    }
    if (w->mode == kModeColour)
        menu_prim(list, 0xEB, 0xEB, 0xEB);
    else
        menu_prim(list, 0xCD, 0xB9, 0xB9);
    // This environment colour also serves the branch for remembered colour 0 below, which sets the
    // primitive colour alone.
    menu_env(list, 0x69, 0x55, 0x73);
    // Colours stand 10 units apart going down, so colour 5 is marked at y + 13.
    marker(play, list, x + 110.0f, y + 63.0f - 10.0f * static_cast<float>(w->colour),
           "assets/des_win_marking3_tex.bin");
    if (w->mode != kModeColour) return;
    // Colour 0 is marked at y + 71, 8 units above where the formula for the others would put it.
    // Any other value uses the same 10-unit steps as the current colour, so 3 gives y + 33.
    if (w->remembered_colour == 0) {
        menu_prim(list, 0xB9, 0x32, 0x32);
        marker(play, list, x + 110.0f, y + 71.0f, "assets/des_win_marking3_tex.bin");
    } else {
        menu_prim(list, 0xFF, 0x50, 0x50);
        menu_env(list, 0x1E, 0x1E, 0x1E);
        marker(play, list, x + 110.0f, y + 63.0f - 10.0f * static_cast<float>(w->remembered_colour),
               "assets/des_win_marking3_tex.bin");
    }
}

// A line of the preview frame: the unit quad of the line list stretched to w x h units with its
// top left corner at (x, y).
void line(PlayState* play, TwoEndArena* list, float x, float y, float w, float h) {
    // The position is divided by the stretch, so neither w nor h may be zero. preview_frame
    // returns early on an empty preview for that reason too.
    menu_piece(play, list, x / w, y / h, 16.0f * w, 16.0f * h);
    menu_call_asset(list, "assets/des_sen_v.bin");
}

void preview_frame(PlayState* play, TwoEndArena* list, const design_editor_work* w, float x, float y) {
    if (w->preview_width <= 0 || w->preview_height <= 0) return;
    // With the register set the frame takes the colour being drawn with, its index masked to the
    // 16 swatches; otherwise it is grey.
    if (design_editor_register(2888) != 0)
        menu_prim(list, w->swatch[w->colour & 15][0], w->swatch[w->colour & 15][1], w->swatch[w->colour & 15][2]);
    else
        menu_prim(list, 0x5A, 0x5A, 0x5A);
    // The rectangle in the canvas, whose top left corner is (-80, 80).
    const float left = x - 80.0f + static_cast<float>(w->preview_left);
    // y grows upwards, so the rectangle reaches from top down to top - height.
    const float top = y + 80.0f + static_cast<float>(w->preview_top);
    // Preview sizes are in canvas pixels of 5 units. A 4 x 3 preview is 20 x 15 units; its bottom
    // line starts at top - 13 and its right line at left + 18, which keeps the 2-unit lines inside
    // the rectangle.
    const float width = 5.0f * static_cast<float>(w->preview_width);
    const float height = 5.0f * static_cast<float>(w->preview_height);
    line(play, list, left, top, width, 2.0f);
    line(play, list, left, top - height + 2.0f, width, 2.0f);
    line(play, list, left, top, 2.0f, height);
    line(play, list, left + width - 2.0f, top, 2.0f, height);
}

// A cursor picture at (x, y) turned about the screen's axis by the angle.
void turned_picture(PlayState* play, TwoEndArena* list, const GfxCommand* picture, float x, float y, int16_t angle) {
    // Scale, translation and turn are composed in this order so that the picture turns about its
    // own origin. Composing the turn before the translation would swing its position around as
    // well.
    mtxstk_scale(16.0f, 16.0f, 1.0f, 0);
    mtxstk_translate(x, y, 140.0f, kMtxCompose);
    mtxstk_rotate_z(angle, kMtxCompose);
    menu_load_matrix(play, list);
    menu_call(list, picture);
}

// The frame cursor's turn for corners 0-3: none, 90, 270 and 180 degrees.
int16_t corner_turn(uint8_t corner) {
    // A full turn is 0x10000 angle units. The half turn is written as -0x8000 because +0x8000 does
    // not fit an int16_t.
    static constexpr int16_t kTurns[4] = {0, 0x4000, -0x4000, -0x8000};
    return kTurns[corner & 3];
}

} // namespace

// The first three parts are drawn in every mode and the rest in canvas mode alone, with the cursor
// picture put into the list last. (x, y) is the window's position, to which each part adds its own
// offset.
void design_editor_draw_parts(PlayState* play, TwoEndArena* list, const design_editor_work* w, float x, float y) {
    tool_column(play, list, w, x, y);
    palette_number(play, list, w, x, y);
    markers(play, list, w, x, y);
    if (w->mode != kModeCanvas) return;
    if (w->preview_on && w->cursor_kind != 9) preview_frame(play, list, w, x, y);
    menu_call_asset(list, "assets/des_win_before.bin");
    // Cursor kind 9 gets no preview frame and no turned corner. For other kinds a started shape
    // turns the anchor by the corner, and the cursor too if its kind is 2.
    const bool box = w->shape_started && w->cursor_kind != 9;
    if (w->shape_started) {
        // Kind 9 leaves its own picture at the anchor, while every other kind leaves picture 2,
        // the one that corner_turn is meant for. No anchor is drawn when the lookup gives null.
        const GfxCommand* anchor = design_editor_cursor_picture(w->cursor_kind == 9 ? 9 : 2);
        if (anchor != nullptr)
            turned_picture(play, list, anchor, x + static_cast<float>(w->anchor_x) - 75.0f,
                           y + static_cast<float>(w->anchor_y) + 75.0f, box ? corner_turn(w->corner) : 0);
    }
    // The cursor picture stands on the cursor's pixel: (5 x column, -5 x row) from the canvas's
    // top left corner (-75, 75).
    if (const GfxCommand* cursor = design_editor_cursor_list(w))
        turned_picture(play, list, cursor, x + static_cast<float>(w->cursor_x) - 75.0f,
                       y + static_cast<float>(w->cursor_y) + 75.0f,
                       box && w->cursor_kind == 2 ? corner_turn(w->corner) : 0);
}
