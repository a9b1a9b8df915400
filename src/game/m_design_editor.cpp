/*
 * Runs the design editor as a submenu window: it turns pad, stick and pointer input into edits of
 * a picture and stores the result when the user confirms. design_editor_move picks the work by
 * window state, design_editor_main_frame handles the window-wide buttons, then the current mode's
 * procedure runs, and in canvas mode that one calls the current tool's. Edits go to the working
 * picture; undo holds one other picture, and display is the copy that gets drawn, refreshed after
 * the mode has run. design_editor_init has to come first, because it sets the mode and tool
 * procedures that later frames call.
 */
#include "game/m_design_editor.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/menu_runtime.h"
#include "game/m_sound.h"
#include "game/original_design.h"
#include "game/player_records.h"
#include "port/input/game_pointer.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/gfx_list.h"
#include "game/menu_commands.h"
#include "game/menu_draw.h"

namespace {

design_editor_work g_editor;

// Options per menu row: pen sizes, fill kinds, shapes, stamps and undo. The row number is also the
// tool number.
constexpr int32_t kMenuEntries[5] = {3, 6, 5, 4, 1};

int32_t menu_entries(const design_editor_work* w, int32_t row) {
    return (row == 3 && w->event_mode) ? 5 : kMenuEntries[row];
}

int32_t whole_frames(float* accumulator, float factor) {
    *accumulator += factor;
    const auto whole = static_cast<int32_t>(*accumulator);
    *accumulator -= static_cast<float>(whole);
    return whole;
}

bool pressed(const DesignEditorInput* in, uint16_t mask) { return (in->pressed & mask) == mask; }
bool held(const DesignEditorInput* in, uint16_t mask) { return (in->held & mask) == mask; }
// Callers pair pointer bits 1, 2 and 4 with pad A, X and B. Outside pointer mode a click is
// ignored.
bool pointer_clicked(const design_editor_work* w, const DesignEditorInput* in, uint32_t bit) {
    return w->pointer_mode && in->pointer != nullptr && (in->pointer->pressed & bit);
}
bool pointer_held(const design_editor_work* w, const DesignEditorInput* in, uint32_t bit) {
    return w->pointer_mode && in->pointer != nullptr && (in->pointer->held & bit);
}
bool a_pressed(const design_editor_work* w, const DesignEditorInput* in) {
    return pressed(in, kPadA) || pointer_clicked(w, in, 1);
}
bool a_held(const design_editor_work* w, const DesignEditorInput* in) {
    return held(in, kPadA) || pointer_held(w, in, 1);
}
bool b_pressed(const design_editor_work* w, const DesignEditorInput* in) {
    return pressed(in, kPadB) || pointer_clicked(w, in, 4);
}
bool b_held(const design_editor_work* w, const DesignEditorInput* in) {
    return held(in, kPadB) || pointer_held(w, in, 4);
}

// How many cells the pen reaches to the right of the cursor and above it. The limits at the top
// and right edges shrink by this much: a pen_size of 2 keeps the cursor in rows 2-31 and columns
// 0-29.
int32_t pen_extent(const design_editor_work* w) { return w->tool == kToolPen ? w->pen_size : 0; }

// Sets the cell and its drawing position together, so the two stay in step. A cell is 5 units wide
// and y grows upward, hence the minus sign for rows.
void cursor_to(design_editor_work* w, int32_t column, int32_t row) {
    w->column = column;
    w->row = row;
    w->cursor_x = 5 * column;
    w->cursor_y = -5 * row;
}

void free_to_centre(design_editor_work* w) {
    w->free_x = 5.0f * static_cast<float>(w->column) + 2.5f;
    w->free_y = -5.0f * static_cast<float>(w->row) - 2.5f;
}

void clear_preview_frame(design_editor_work* w) {
    w->preview_left = w->preview_top = w->preview_width = w->preview_height = 0;
}

// Cursor kind 9 is the one design_editor_tool_shape sets for a line, so a line in progress moves
// the cursor cell by cell like the other tools, while boxes and ellipses use the frame step.
bool is_box_shape(const design_editor_work* w) { return w->shape_started && w->cursor_kind != 9; }

void cursor_sound(const design_editor_work* w, const DesignEditorInput* in) {
    if (w->tool == kToolPen && held(in, kPadA))
        sound_system_se_start(static_cast<uint16_t>(1104 + w->pen_size));
    else
        sound_system_se_start(1107);
}

void save_undo(design_editor_work* w) { std::memcpy(w->undo, w->working, kPictureBytes); }

// Exchanges working and undo, so a second call redoes what the first undid. Display serves as the
// scratch buffer; design_editor_main_frame overwrites it with the working picture after the mode
// procedure returns.
void undo_swap(design_editor_work* w) {
    w->undone ^= 1;
    sound_system_se_start(w->undone ? 1115 : 1116);
    std::memcpy(w->display, w->working, kPictureBytes);
    std::memcpy(w->working, w->undo, kPictureBytes);
    std::memcpy(w->undo, w->display, kPictureBytes);
}

} // namespace

void design_editor_compute_swatches(design_editor_work* w) {
    for (int32_t i = 0; i < 16; i++) {
        const uint16_t c = w->palette[i];
        // The top bit selects the format. Set, the rest is 5 bits a channel, so 16 becomes 16 x
        // 255 / 31 = 131. Clear, it is 4 bits a channel times 17, so 15 becomes 255, and the three
        // bits above red are ignored.
        if (c & 0x8000) {
            w->swatch[i][0] = static_cast<uint8_t>(((c >> 10) & 31) * 255 / 31);
            w->swatch[i][1] = static_cast<uint8_t>(((c >> 5) & 31) * 255 / 31);
            w->swatch[i][2] = static_cast<uint8_t>((c & 31) * 255 / 31);
        } else {
            w->swatch[i][0] = static_cast<uint8_t>(((c >> 8) & 15) * 17);
            w->swatch[i][1] = static_cast<uint8_t>(((c >> 4) & 15) * 17);
            w->swatch[i][2] = static_cast<uint8_t>((c & 15) * 17);
        }
    }
}

namespace {

// Direction candidates in the order they are tried: {dx, dy} with dy > 0 up.
constexpr int32_t kStepOrder[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};

bool can_move(const design_editor_work* w, const DesignEditorInput* in, int32_t dx, int32_t dy) {
    // The stick must point the way of the move and the cell must have room there. At an edge a
    // diagonal fails, and choose_step falls back to the free axis, which makes the cursor slide
    // along the border.
    const int32_t e = pen_extent(w);
    if (dy > 0 && !(in->stick_y > 0 && w->row > e)) return false;
    if (dy < 0 && !(in->stick_y < 0 && w->row <= 30)) return false;
    if (dx < 0 && !(in->stick_x < 0 && w->column > 0)) return false;
    if (dx > 0 && !(in->stick_x > 0 && w->column < 31 - e)) return false;
    return true;
}

int32_t choose_step(const design_editor_work* w, const DesignEditorInput* in) {
    for (int32_t i = 0; i < 8; i++)
        if (can_move(w, in, kStepOrder[i][0], kStepOrder[i][1])) return i;
    return -1;
}

void move_by(design_editor_work* w, int32_t dx, int32_t dy) { cursor_to(w, w->column + dx, w->row - dy); }

// The single-axis corner rule of the frame step: true when the push turns the corner instead of
// moving (the corner changes only from the matching previous corner).
bool corner_push(design_editor_work* w, int32_t dx, int32_t dy) {
    // Bit 0 of the corner means the frame opens upward from the anchor, bit 1 that it opens to the
    // left. A push across the anchor's own row or column first flips that bit and leaves the
    // cursor in place; the next push moves it. With corner 0 on the anchor row, an upward push
    // gives corner 1.
    const uint8_t prev = w->previous_corner;
    if (dy > 0 && w->row == w->anchor_row && !(w->corner & 1)) {
        if (prev == 0)
            w->corner = 1;
        else if (prev == 2)
            w->corner = 3;
        return true;
    }
    if (dy < 0 && w->row == w->anchor_row && (w->corner & 1)) {
        if (prev == 1)
            w->corner = 0;
        else if (prev == 3)
            w->corner = 2;
        return true;
    }
    if (dx < 0 && w->column == w->anchor_column && !(w->corner & 2)) {
        if (prev == 0)
            w->corner = 2;
        else if (prev == 1)
            w->corner = 3;
        return true;
    }
    if (dx > 0 && w->column == w->anchor_column && (w->corner & 2)) {
        if (prev == 2)
            w->corner = 0;
        else if (prev == 3)
            w->corner = 1;
        return true;
    }
    return false;
}

// The cursor cell is the bottom left of a square with pen_size + 1 cells a side. Cells past an
// edge are dropped by the pixel setter.
void paint_footprint(design_editor_work* w, int32_t x, int32_t y) {
    const int32_t s = w->pen_size;
    for (int32_t r = y - s; r <= y; r++)
        for (int32_t c = x; c <= x + s; c++) picture_pixel_set(w->working, c, r, w->colour);
}

// Works one step behind the stick: it first moves the cursor to the cell reached by the last
// call's motion, then adds the present tilt to the fractional position for the next call.
void analogue_step(design_editor_work* w, const DesignEditorInput* in) {
    const int32_t e = pen_extent(w);
    int32_t new_column = static_cast<int32_t>(w->free_x) / 5;
    int32_t new_row = static_cast<int32_t>(w->free_y) / -5;
    const int32_t column_raw = static_cast<int32_t>(w->free_x / 5.0f);
    const int32_t row_raw = static_cast<int32_t>(w->free_y / -5.0f);
    if (row_raw < e)
        new_row = e;
    else if (row_raw > 31)
        new_row = 31;
    if (column_raw < 0)
        new_column = 0;
    else if (column_raw > 31 - e)
        new_column = 31 - e;
    if (new_column != w->column || new_row != w->row) {
        const int32_t old_column = w->column, old_row = w->row;
        cursor_to(w, new_column, new_row);
        sound_system_se_start(static_cast<uint16_t>(1104 + w->pen_size));
        // One step can cover two cells, so a line joins the old cell to the new one; painting the
        // new cell alone would leave gaps.
        design_draw_line(w->working, old_column, old_row, new_column, new_row, w->colour);
    }
    float sx, sy;
    // A nonzero register 2905 swaps in a tunable scale and bypasses the snapping below. With 2903,
    // 2904 and 2906 at zero the scale is 1 / 72, the same as the default.
    if (design_editor_register(2905) != 0) {
        const float k = design_editor_register(2904) != 0 ? 0.1388889f
                        : design_editor_register(2903) != 0
                            ? 0.06944445f
                            : (static_cast<float>(design_editor_register(2906)) * 0.1f + 1.0f) / 72.0f;
        sx = static_cast<float>(in->stick_x) * k;
        sy = static_cast<float>(in->stick_y) * k;
    } else {
        sx = static_cast<float>(in->stick_x) / 72.0f;
        sy = static_cast<float>(in->stick_y) / 72.0f;
        if (design_editor_register(2902) == 0) {
            // Pulls a tilt close to a simple fraction onto it, so nearby stick readings give the
            // same step. A stick of 35 is 0.486 and becomes 0.5, which at a speed of 5 is half a
            // cell a step; a value outside the bands passes unchanged.
            auto snap = [](float v) {
                static constexpr float kBands[5][3] = {{0.44f, 0.56f, 0.5f},
                                                       {0.725f, 0.775f, 0.75f},
                                                       {0.225f, 0.275f, 0.25f},
                                                       {0.775f, 0.825f, 0.8f},
                                                       {0.175f, 0.225f, 0.2f}};
                const float a = std::fabs(v);
                for (const auto& band : kBands)
                    if (a > band[0] && a < band[1]) return v < 0 ? -band[2] : band[2];
                return v;
            };
            sx = snap(sx);
            sy = snap(sy);
        }
    }
    const float x_speed = sx * (in->stick_y != 0 ? 10.0f : 5.0f);
    const float y_speed = sy * (in->stick_x != 0 ? 10.0f : 5.0f);
    // The position stops growing once the cell touches the edge being pushed at, so it does not
    // run far outside and the way back responds at once.
    if ((in->stick_y > 0 && w->row > e) || (in->stick_y < 0 && w->row < 31)) w->free_y += y_speed;
    if ((in->stick_x < 0 && w->column > 0) || (in->stick_x > 0 && w->column < 31 - e)) w->free_x += x_speed;
}

void cursor_from_pointer(design_editor_work* w, const DesignEditorInput* in) {
    const int32_t e = pen_extent(w);
    // The first cell starts 77.5 units left of and above the centre, so a pointer at (0, 0) gives
    // column 15, row 15. Positions outside are clamped to the border cells.
    int32_t column = static_cast<int32_t>((w->pointer_x + 77.5f) / 5.0f);
    int32_t row = static_cast<int32_t>(-(w->pointer_y - 77.5f) / 5.0f);
    column = column < 0 ? 0 : (column > 31 - e ? 31 - e : column);
    row = row < e ? e : (row > 31 ? 31 : row);
    if (column != w->column || row != w->row) {
        cursor_to(w, column, row);
        free_to_centre(w);
        sound_system_se_start(1107);
    }
    if (in->pointer != nullptr && in->pointer->motion && is_box_shape(w)) {
        // With the pointer, the corner follows from where the cursor lies relative to the anchor:
        // bit 0 when level or above, bit 1 when to the left. Setting both fields keeps corner_push
        // consistent if the stick takes over.
        w->corner = w->previous_corner =
            static_cast<uint8_t>((w->anchor_row >= w->row ? 1 : 0) + (w->column < w->anchor_column ? 2 : 0));
        w->preview_left = 5 * std::min(w->column, w->anchor_column);
        w->preview_top = -5 * std::min(w->row, w->anchor_row);
        w->preview_width = std::abs(w->column - w->anchor_column) + 1;
        w->preview_height = std::abs(w->row - w->anchor_row) + 1;
    }
}

// Moves the menu highlight with the D-pad (wrapping); true when it moved.
bool menu_dpad(design_editor_work* w, const DesignEditorInput* in) {
    const int32_t row = w->menu_row, column = w->menu_column;
    // The option in use for each row. Moving up or down lands on it rather than keeping the
    // column, so the highlight shows what that tool would use.
    const uint8_t options[5] = {w->pen_size, w->fill_kind, w->shape_kind, w->stamp_kind, 0};
    if (pressed(in, kPadLeft)) {
        w->menu_column = static_cast<uint8_t>(column == 0 ? menu_entries(w, row) - 1 : column - 1);
    } else if (pressed(in, kPadRight)) {
        w->menu_column = static_cast<uint8_t>(column >= menu_entries(w, row) - 1 ? 0 : column + 1);
    } else if (pressed(in, kPadUp)) {
        w->menu_row = static_cast<uint8_t>(row == 0 ? 4 : row - 1);
        w->menu_column = options[w->menu_row];
    } else if (pressed(in, kPadDown)) {
        w->menu_row = static_cast<uint8_t>(row == 4 ? 0 : row + 1);
        w->menu_column = options[w->menu_row];
    }
    return w->menu_row != row || w->menu_column != column;
}

// Moves the menu highlight with the stick; true when it moved.
bool menu_stick(design_editor_work* w, const DesignEditorInput* in) {
    const int32_t row = w->menu_row, column = w->menu_column;
    if (in->stick_x < 0) {
        if (column > 0) w->menu_column--;
    } else if (in->stick_x > 0) {
        if (column < menu_entries(w, row) - 1) w->menu_column++;
    } else if (in->stick_y > 0) {
        // Unlike the D-pad, the stick keeps its column, so it enters a row only if that row has
        // such an option: from fill option 5 it can go neither up to the 3 pens nor down to the 5
        // shapes. Going up from the first row works from column 0 only, since the undo row has a
        // single entry.
        if (row == 0) {
            if (column == 0) w->menu_row = 4;
        } else if (column < menu_entries(w, row - 1)) {
            w->menu_row--;
        }
    } else if (in->stick_y < 0) {
        if (row == 4) {
            w->menu_row = 0;
            w->menu_column = 0;
        } else if (column < menu_entries(w, row + 1)) {
            w->menu_row++;
        }
    }
    return w->menu_row != row || w->menu_column != column;
}

void set_row_option(design_editor_work* w, int32_t row, int32_t column) {
    const auto v = static_cast<uint8_t>(column);
    switch (row) {
    case 0: w->pen_size = v; break;
    case 1: w->fill_kind = v; break;
    case 2: w->shape_kind = v; break;
    case 3: w->stamp_kind = v; break;
    default: break;
    }
}

void apply_menu_selection(design_editor_work* w) {
    if (w->menu_row < 4) set_row_option(w, w->menu_row, w->menu_column);
    design_editor_select_tool(w, w->menu_row);
}

constexpr design_editor_proc kModeProcs[4] = {design_editor_mode_canvas, design_editor_mode_colour,
                                              design_editor_mode_grid, design_editor_mode_tools};
constexpr design_editor_proc kToolProcs[5] = {design_editor_tool_pen, design_editor_tool_fill, design_editor_tool_shape,
                                              design_editor_tool_stamp, design_editor_tool_undo};

bool in_box(float x, float y, float x0, float x1, float y0, float y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// The tool-menu entry under the pointer, or false.
bool menu_hit(const design_editor_work* w, int32_t* column, int32_t* row) {
    bool hit = false;
    // Bottom edges of the four option rows; cells are 24 units square from x = -122. The pointer
    // at (-90, -10) falls in row 1, column 1. The outputs are written only on a hit, so callers
    // check the result first.
    static constexpr float kRowY[4] = {6.0f, -18.0f, -42.0f, -66.0f};
    for (int32_t r = 0; r < 4; r++)
        for (int32_t i = 0; i < menu_entries(w, r); i++) {
            const float x0 = -122.0f + 24.0f * static_cast<float>(i);
            if (in_box(w->pointer_x, w->pointer_y, x0, x0 + 24.0f, kRowY[r], kRowY[r] + 24.0f)) {
                *column = i;
                *row = r;
                hit = true;
            }
        }
    if (in_box(w->pointer_x, w->pointer_y, -122.0f, -98.0f, -90.0f, -66.0f)) {
        *column = 0;
        *row = 4;
        hit = true;
    }
    return hit;
}

// Drops a stroke, a pick or a half-made shape, so that nothing begun before the pointer was reset
// carries on after it.
void pointer_reset(design_editor_work* w) {
    w->drawing = 0;
    w->picking = 0;
    w->previous_pen_column = w->previous_pen_row = -1;
    w->menu_hover = 0;
    if (w->tool == kToolShape) {
        w->shape_started = 0;
        w->preview_on = 0;
        clear_preview_frame(w);
    }
}

void pointer_choose_mode(design_editor_work* w, const DesignEditorInput* in) {
    int32_t mode = -1;
    // The hover flag keeps tools mode while the pointer is on an option right of the narrow menu
    // column, where the canvas area could otherwise claim it.
    if (in_box(w->pointer_x, w->pointer_y, -122.0f, -97.0f, -93.0f, 27.0f) || w->menu_hover)
        mode = kModeTools;
    else if (in_box(w->pointer_x, w->pointer_y, -126.0f, -92.0f, 47.0f, 80.0f))
        mode = kModeGrid;
    else if (in_box(w->pointer_x, w->pointer_y, 95.0f, 120.0f, -92.0f, 85.0f))
        mode = kModeColour;
    else if (in_box(w->pointer_x, w->pointer_y, -80.0f, 80.0f, -80.0f, 80.0f))
        mode = kModeCanvas;
    if (mode < 0 || mode == w->mode) return;
    // Bits 1 and 4 are the draw and pick buttons. Holding one on the canvas keeps the mode, so a
    // stroke that slips over the edge is not cut off; a started box does the same without a
    // button.
    const bool buttons = in->pointer != nullptr && (in->pointer->held & 5);
    if (w->mode == kModeCanvas && buttons) return;
    if (is_box_shape(w) && w->tool == kToolShape) return;
    design_editor_set_mode(w, mode);
    sound_system_se_start(55);
}

void run_shape(design_editor_work* w) {
    uint8_t* p = w->working;
    const int32_t c = w->colour;
    switch (w->shape_kind) {
    case 0: design_draw_rectangle(p, w->anchor_column, w->anchor_row, w->column, w->row, false, c); break;
    case 2: design_draw_rectangle(p, w->anchor_column, w->anchor_row, w->column, w->row, true, c); break;
    case 1:
    case 3: {
        const int32_t bias = design_editor_register(2888) != 0 ? design_editor_register(2888) : 45;
        // Zero means not set. A set register is one lower than the reduction it gives, so 4 equals
        // the default of 5.
        const int32_t reduction = design_editor_register(2889) != 0 ? design_editor_register(2889) + 1 : 5;
        design_draw_ellipse(p, w->anchor_column, w->anchor_row, w->column, w->row, w->shape_kind == 3, c, bias,
                            reduction);
        break;
    }
    // Drawn from the cursor back to the anchor. Swapping the ends can change which pixels a tie
    // picks in design_draw_line.
    default: design_draw_line(p, w->column, w->row, w->anchor_column, w->anchor_row, c); break;
    }
}

} // namespace

int32_t design_editor_register(int32_t n) {
    // Without the register block every read gives 0, which the callers take as their default. Some
    // numbers serve more than one mode: 2904 chooses a pen speed on the canvas and a repeat delay
    // in the tools menu, so setting it affects both.
    if (debug_registers == nullptr) return 0;
    return debug_reg(n / kDebugRegistersPerGroup, n % kDebugRegistersPerGroup);
}

design_editor_work* design_editor_record(void) { return &g_editor; }

int32_t design_pixel_get(const design_editor_work* work, int32_t x, int32_t y) {
    return picture_pixel_get(work->working, x, y);
}
void design_pixel_set(design_editor_work* work, int32_t x, int32_t y, int32_t colour) {
    picture_pixel_set(work->working, x, y, colour);
}

void design_editor_set_palette(design_editor_work* work, int32_t number) {
    // Wrapping to 0-15 lets callers go back one palette by adding 15. The swatches are worked out
    // from the palette, so they are refreshed here with it.
    work->palette_number = static_cast<uint8_t>(number & 15);
    work->palette = design_palette(work->palette_number);
    design_editor_compute_swatches(work);
}

void design_editor_set_mode(design_editor_work* w, int32_t mode) {
    // Ends a stroke or pick in progress but leaves shape_started alone, so a started shape keeps
    // its anchor across a mode change.
    w->drawing = 0;
    w->picking = 0;
    w->preview_on = 0;
    clear_preview_frame(w);
    if (mode < 0) mode = 3;
    if (mode > 3) mode = 0;
    w->mode = static_cast<uint8_t>(mode);
    w->mode_proc = kModeProcs[mode];
}

void design_editor_select_tool(design_editor_work* w, int32_t tool) {
    // Choosing the shape tool again keeps a started shape; another tool abandons it. The number
    // must be 0-4, as it indexes the procedure table.
    if (tool != kToolShape) {
        w->shape_started = 0;
        w->preview_on = 0;
        clear_preview_frame(w);
    }
    w->tool = static_cast<uint8_t>(tool);
    w->undone = 0;
    w->tool_proc = kToolProcs[tool];
}

// Decides whether the stick causes a step this frame. The first step comes as soon as the tilt
// reaches 0.1; repeats need a tilt above 0.9 held for full_tilt_needed frames and more than
// step_interval frames since the last step. At one frame per call and an interval of 4, that is
// every fifth frame. The caller sets strength and both limits beforehand.
bool design_editor_step_due(design_editor_work* w, float frame_factor) {
    w->since_step += static_cast<uint32_t>(whole_frames(&w->step_accumulator[0], frame_factor));
    if (w->strength < 0.1f) {
        // Back near the centre the first step is armed again, so tapping the stick moves one step
        // per tap.
        w->full_tilt = 0;
        w->first_step_done = 0;
        w->step_accumulator[0] = w->step_accumulator[1] = 0.0f;
    } else if (w->strength >= 0.9f) {
        w->full_tilt += static_cast<uint32_t>(whole_frames(&w->step_accumulator[1], frame_factor));
        if (w->full_tilt > w->full_tilt_needed) w->full_tilt = w->full_tilt_needed;
    }
    if (w->strength >= 0.1f && !w->first_step_done) {
        w->first_step_done = 1;
        w->since_step = 0;
        return true;
    }
    if (w->strength > 0.9f && w->full_tilt >= w->full_tilt_needed && w->first_step_done &&
        w->since_step > w->step_interval) {
        w->since_step = 0;
        return true;
    }
    if (w->since_step > w->step_interval) w->since_step = 0;
    return false;
}

void design_editor_pixel_step(design_editor_work* w, const DesignEditorInput* in) {
    const int32_t i = choose_step(w, in);
    if (i < 0) return;
    move_by(w, kStepOrder[i][0], kStepOrder[i][1]);
    cursor_sound(w, in);
}

// Moves the free corner of a box in progress. On the anchor's row or column a push may turn the
// frame instead of moving, as corner_push decides; the sound plays in both cases.
void design_editor_frame_step(design_editor_work* w, const DesignEditorInput* in) {
    const int32_t i = choose_step(w, in);
    if (i < 0) return;
    const int32_t dx = kStepOrder[i][0], dy = kStepOrder[i][1];
    if (dx != 0 && dy != 0) {
        static constexpr uint8_t kOpposite[4] = {2, 3, 0, 1}; // RU, RD, LU, LD
        static constexpr uint8_t kPushed[4] = {1, 0, 3, 2};
        // A diagonal push from the anchor, directly opposite the present corner, flips both bits
        // and moves at once. With corner 2, down and left, a push up and right gives corner 1 and
        // moves one cell.
        if (w->column == w->anchor_column && w->row == w->anchor_row && w->previous_corner == kOpposite[i]) {
            w->corner = kPushed[i];
            move_by(w, dx, dy);
        } else if (!corner_push(w, dx, 0) && !corner_push(w, 0, dy)) {
            move_by(w, dx, dy);
        }
    } else if (!corner_push(w, dx, dy)) {
        move_by(w, dx, dy);
    }
    cursor_sound(w, in);
}

void design_event_blank(uint8_t* record) {
    record[kEventDesignPalette] = 15;
    std::memset(record + 32, 0xFF, kPictureBytes);
}

void design_editor_init(design_editor_work* w, submenu_manager* manager, submenu_window_state* window) {
    if (window != nullptr) {
        window->state = kEditorSlide;
        window->next_state = kEditorMain;
        window->slide_flags = kSlideIn | kSlideAlongY;
    }
    // Event mode edits the event design in the save data instead of one of the player's own,
    // offers the event stamps and confines painting to the disc.
    w->event_mode = (common_data.save.header.scene == 49 || design_editor_register(2981) != 0) ? 1 : 0;
    uint8_t* event_design = reinterpret_cast<uint8_t*>(&common_data.save) + kEventDesignOffset;
    if (!w->event_mode) {
        const int32_t position = window != nullptr ? window->arg_a : (manager != nullptr ? manager->arg_a : 0);
        w->design_slot = menu_runtime().submenu_design_byte(manager, position);
        const uint8_t* record = player_current();
        // Designs lie 544 bytes apart: a 32-byte header with the palette at byte 16, then the 512
        // bytes of pixels. With no player record the palette is 0 and display keeps its contents.
        const uint8_t* design =
            record != nullptr ? record + kPlayerDesignsOffset + 544 * (w->design_slot & 7) : nullptr;
        w->palette_number = design != nullptr ? static_cast<uint8_t>(design[16] & 15) : 0;
        if (design != nullptr) std::memcpy(w->display, design + 32, kPictureBytes);
    } else {
        // The stored event design is blanked before it is loaded, so an event session starts from
        // plain colour 15.
        design_event_blank(event_design);
        w->palette_number = event_design[kEventDesignPalette];
        std::memcpy(w->display, event_design + 32, kPictureBytes);
    }
    design_editor_set_palette(w, w->palette_number);
    w->grid_shown = 1;
    design_editor_set_mode(w, kModeCanvas);
    w->colour = 1;
    w->remembered_colour = 1;
    w->drawing = w->picking = w->picking_held = w->free_movement = 0;
    w->first_step_done = 0;
    w->since_step = w->full_tilt = 0;
    w->step_accumulator[0] = w->step_accumulator[1] = 0.0f;
    w->c_down_repeat = w->c_up_repeat = 0;
    w->repeat_count = 0;
    w->repeat_delay = 4;
    w->repeat_accumulator = 0.0f;
    w->corner = w->previous_corner = 0;
    w->undone = 0;
    w->pointer_mode = 0;
    w->menu_hover = 0;
    design_editor_select_tool(w, kToolPen);
    cursor_to(w, 15, 15);
    free_to_centre(w);
    w->previous_pen_column = w->previous_pen_row = -1;
    // The order matters: working takes the loaded picture, in event mode the mask is applied and
    // copied back to display, and undo is copied last. The three then match, so an undo before the
    // first edit changes nothing.
    std::memcpy(w->working, w->display, kPictureBytes);
    if (w->event_mode) {
        design_paint_event_mask(w->working, 0);
        std::memcpy(w->display, w->working, kPictureBytes);
    }
    std::memcpy(w->undo, w->display, kPictureBytes);
}

int32_t design_editor_main_frame(design_editor_work* w, submenu_manager* manager, submenu_window_state* window,
                                 const DesignEditorInput* in) {
    const hmts::GamePointerState* p = in->pointer;
    if (p != nullptr) {
        w->pointer_x = p->x - 160.0f;
        w->pointer_y = 120.0f - p->y;
        if (p->was_reset && w->pointer_mode) pointer_reset(w);
        const bool active = p->inside != 0;
        // Mouse activity switches pointer mode on; after that it stays on without movement until
        // the pointer leaves or its mode changes.
        if (active && p->mode == hmts::PointerModeMouse && (w->pointer_mode || p->activity)) {
            w->pointer_mode = 1;
        } else {
            w->pointer_mode = 0;
            if (!active) w->menu_hover = 0;
        }
    } else {
        w->pointer_mode = 0;
        w->menu_hover = 0;
    }
    if (w->pointer_mode) {
        w->strength = in->strength;
        // The colour and tools modes return before design_editor_step_due in pointer mode, so the
        // step counters are rearmed here when the stick is idle.
        if (w->strength < 0.1f) {
            w->full_tilt = 0;
            w->first_step_done = 0;
            w->step_accumulator[0] = w->step_accumulator[1] = 0.0f;
        }
        pointer_choose_mode(w, in);
    }
    if (in->top_kind != kSubmenuDesignEditor) return 0;
    // Start only asks: the window goes to its save state, and design_editor_answer later stores
    // the picture, drops it or returns to editing.
    if (in->menu_input & kPadStart) {
        w->preview_on = 0;
        clear_preview_frame(w);
        w->drawing = 0;
        w->picking = 0;
        submenu_request_window(manager, kSubmenuConfirm, 4, 0);
        if (window != nullptr) window->state = kEditorSave;
        sound_system_se_start(2);
        return 1;
    }
    if (pressed(in, kPadR) || pressed(in, kPadL)) {
        // Leaving the colour panel this way accepts the highlighted colour. Entry 0 is the palette
        // switch and not a colour, so the current one stays.
        if (w->remembered_colour != 0) w->colour = w->remembered_colour;
        sound_system_se_start(55);
        apply_menu_selection(w);
        design_editor_set_mode(w, w->mode + (pressed(in, kPadR) ? 1 : -1));
        return 0;
    }
    w->mode_proc(w, in);
    // Repainting the mask after the mode call removes whatever a tool put outside the disc, so the
    // tools need not know about it. It has to come before the copy to display.
    if (w->event_mode) design_paint_event_mask(w->working, 0);
    std::memcpy(w->display, w->working, kPictureBytes);
    return 0;
}

// The order within a frame is to move the cursor, settle the colour, then run the tool, so that
// the tool acts on the new cell with the new colour.
void design_editor_mode_canvas(design_editor_work* w, const DesignEditorInput* in) {
    w->strength = in->strength;
    w->full_tilt_needed = 1;
    if (w->pointer_mode) cursor_from_pointer(w, in);
    const bool pen_down = w->tool == kToolPen && held(in, kPadA);
    if (!pen_down) {
        free_to_centre(w);
        w->step_interval = w->strength > 0.9f ? 3 : 4;
    } else {
        // While pad A draws, the repeat waits longer: three frames at full tilt, then by default a
        // step on every sixth frame instead of every fourth.
        w->full_tilt_needed = 3;
        const bool tilted = in->stick_x != 0 || in->stick_y != 0;
        if (design_editor_register(2905) != 0) {
            w->step_interval = design_editor_register(2904) != 0 ? 5
                               : design_editor_register(2903) != 0
                                   ? 4
                                   : static_cast<uint32_t>(design_editor_register(2907));
        } else {
            w->step_interval = tilted ? 5 : 4;
        }
        if (!tilted) {
            w->free_movement = 0;
            free_to_centre(w);
        }
    }
    if (design_editor_step_due(w, in->frame_factor)) {
        if (is_box_shape(w)) {
            design_editor_frame_step(w, in);
            // Has to follow the step, as corner_push compares against the corner that the step
            // before left.
            w->previous_corner = w->corner;
        } else if (!pen_down) {
            design_editor_pixel_step(w, in);
        } else if (w->free_movement) {
            analogue_step(w, in);
        } else {
            // The first push of a stroke moves exactly one cell and centres the fractional
            // position there; later steps of the same push go through analogue_step.
            w->free_movement = 1;
            design_editor_pixel_step(w, in);
            free_to_centre(w);
        }
    }
    // Colour picker.
    if (b_pressed(w, in) && !w->shape_started) {
        // A pick starts only with a press, and not while a shape is open, where B cancels the
        // shape instead. The colour follows the cursor as long as B is held.
        w->picking = 1;
        w->colour = static_cast<uint8_t>(design_pixel_get(w, w->column, w->row));
    } else if (b_held(w, in) && !w->shape_started && w->picking) {
        w->picking_held = 1;
        w->colour = static_cast<uint8_t>(design_pixel_get(w, w->column, w->row));
    } else if (w->picking_held) {
        w->picking_held = 0;
        sound_system_se_start(1117);
    }
    // C-stick colour steps with their repeat.
    auto c_step = [&](uint16_t button, uint8_t& repeat, int32_t delta) -> bool {
        // A press steps at once and marks the button as repeating; a hold that did not begin with
        // a press here is ignored. True means the button is in use, and for C-down that keeps C-up
        // from running.
        if (pressed(in, button)) {
            w->colour = static_cast<uint8_t>(w->colour + delta);
            repeat = 1;
            w->repeat_count = 0;
            w->repeat_accumulator = 0.0f;
            sound_system_se_start(1113);
            return true;
        }
        if (held(in, button) && repeat) {
            for (int32_t n = whole_frames(&w->repeat_accumulator, in->frame_factor); n > 0; n--) {
                // The count has to pass repeat_delay first: with 4 and one frame per call, the
                // next step comes on the sixth held frame. The break drops leftover frames, so one
                // call makes at most one step.
                if (w->repeat_count > w->repeat_delay) {
                    w->colour = static_cast<uint8_t>(w->colour + delta);
                    w->repeat_count = 0;
                    sound_system_se_start(1113);
                    break;
                }
                w->repeat_count++;
            }
            return true;
        }
        repeat = 0;
        return false;
    };
    if (!c_step(kPadCDown, w->c_down_repeat, 1)) {
        if (!(held(in, kPadCUp) && w->c_up_repeat)) w->repeat_accumulator = 0.0f;
        c_step(kPadCUp, w->c_up_repeat, -1);
    }
    // Painting colours are 1-15: 16 goes round to 1 and 0 to 15. This also turns a picked 0 into
    // 15.
    if (w->colour > 15) w->colour = 1;
    if (w->colour == 0) w->colour = 15;
    w->remembered_colour = w->colour;
    // D-pad tool shortcuts.
    const bool side = pressed(in, kPadLeft) || pressed(in, kPadRight);
    const bool vertical = pressed(in, kPadUp) || pressed(in, kPadDown);
    if (side || vertical) {
        if (menu_dpad(w, in) && !(w->menu_row == 4 && side)) sound_system_se_start(50);
        // Sideways presses choose an option at once, while up and down only change the tool and
        // keep its option.
        if (side && w->menu_row < 4) set_row_option(w, w->menu_row, w->menu_column);
        design_editor_select_tool(w, w->menu_row);
    }
    if (pressed(in, kPadX) || pointer_clicked(w, in, 2)) {
        w->grid_shown ^= 1;
        sound_system_se_start(w->grid_shown ? 1110 : 1111);
    }
    if (pressed(in, kPadY)) undo_swap(w);
    w->tool_proc(w, in);
    // Comes after the tool, which sets its own cursor kind.
    if (b_held(w, in) && !w->shape_started && w->picking) w->cursor_kind = 8;
}

void design_editor_mode_colour(design_editor_work* w, const DesignEditorInput* in) {
    w->strength = in->strength;
    w->full_tilt_needed = static_cast<uint32_t>(design_editor_register(2902) ? design_editor_register(2902) : 24);
    w->step_interval = static_cast<uint32_t>(design_editor_register(2903) ? design_editor_register(2903) : 4);
    if (w->pointer_mode) {
        // Entry 0 is the palette switch, 24 units high; colours 1-15 are 10 high, going down from
        // 48-58. Entries 0 and 1 overlap between 51 and 58, and since the search stops at its
        // first hit, entry 0 gets those.
        for (int32_t i = 0; i < 16; i++) {
            const bool hit =
                i == 0 ? in_box(w->pointer_x, w->pointer_y, 95.0f, 125.0f, 51.0f, 75.0f)
                       : in_box(w->pointer_x, w->pointer_y, 95.0f, 125.0f, 58.0f - 10.0f * i, 68.0f - 10.0f * i);
            if (!hit) continue;
            if (i != w->remembered_colour) {
                w->remembered_colour = static_cast<uint8_t>(i);
                sound_system_se_start(1113);
            }
            if (i == 0) {
                if (pointer_clicked(w, in, 1)) {
                    sound_system_se_start(1112);
                    design_editor_set_palette(w, w->palette_number + 1);
                } else if (pointer_clicked(w, in, 4)) {
                    sound_system_se_start(1112);
                    design_editor_set_palette(w, w->palette_number + 15);
                }
            } else if (pointer_clicked(w, in, 1)) {
                sound_system_se_start(1114);
                w->colour = static_cast<uint8_t>(i);
            }
            break;
        }
        return;
    }
    if (design_editor_step_due(w, in->frame_factor)) {
        if (in->stick_y < 0) {
            w->remembered_colour = static_cast<uint8_t>((w->remembered_colour + 1) & 15);
            sound_system_se_start(1113);
        } else if (in->stick_y > 0) {
            w->remembered_colour = static_cast<uint8_t>((w->remembered_colour + 15) & 15);
            sound_system_se_start(1113);
        }
    }
    // On the palette switch A goes forward and B back through the 16 palettes, and the return
    // keeps A from being taken as a colour choice.
    if (w->remembered_colour == 0) {
        if (pressed(in, kPadA)) {
            sound_system_se_start(1112);
            design_editor_set_palette(w, w->palette_number + 1);
        } else if (pressed(in, kPadB)) {
            sound_system_se_start(1112);
            design_editor_set_palette(w, w->palette_number + 15);
        }
        return;
    }
    if (pressed(in, kPadA)) {
        sound_system_se_start(1114);
        w->colour = w->remembered_colour;
        design_editor_set_mode(w, kModeCanvas);
    }
}

void design_editor_mode_grid(design_editor_work* w, const DesignEditorInput* in) {
    if (pressed(in, kPadA) || pointer_clicked(w, in, 1)) {
        w->grid_shown ^= 1;
        sound_system_se_start(w->grid_shown ? 1110 : 1111);
    }
}

void design_editor_mode_tools(design_editor_work* w, const DesignEditorInput* in) {
    w->strength = in->strength;
    w->full_tilt_needed = static_cast<uint32_t>(design_editor_register(2904) ? design_editor_register(2904) : 24);
    w->step_interval = static_cast<uint32_t>(design_editor_register(2905) ? design_editor_register(2905) : 8);
    if (w->pointer_mode) {
        int32_t column = 0, row = 0;
        if (!menu_hit(w, &column, &row)) {
            w->menu_hover = 0;
            return;
        }
        w->menu_hover = 1;
        if (column != w->hover_column || row != w->hover_row) {
            w->hover_column = column;
            w->hover_row = row;
            sound_system_se_start(50);
        }
        if (pointer_clicked(w, in, 1)) {
            // Options past the first column lie outside the tools area. Clearing the flag stops
            // pointer_choose_mode from pulling the editor back into this mode after the click has
            // moved it to the canvas.
            if (column > 0) w->menu_hover = 0;
            sound_system_se_start(51);
            w->menu_column = static_cast<uint8_t>(column);
            w->menu_row = static_cast<uint8_t>(row);
            if (row < 4) set_row_option(w, row, column);
            design_editor_select_tool(w, row);
            if (column > 0) design_editor_set_mode(w, kModeCanvas);
        }
        return;
    }
    // The pointer has handed over to the pad while on an entry, so the highlight carries on from
    // there.
    if (w->menu_hover) {
        w->menu_column = static_cast<uint8_t>(w->hover_column);
        w->menu_row = static_cast<uint8_t>(w->hover_row);
        w->menu_hover = 0;
    }
    if (design_editor_step_due(w, in->frame_factor) && menu_stick(w, in)) sound_system_se_start(50);
    if (pressed(in, kPadA)) {
        sound_system_se_start(51);
        if (w->menu_row < 4) set_row_option(w, w->menu_row, w->menu_column);
        design_editor_select_tool(w, w->menu_row);
        design_editor_set_mode(w, kModeCanvas);
    }
}

void design_editor_tool_pen(design_editor_work* w, const DesignEditorInput* in) {
    w->preview_on = 1;
    w->cursor_kind = 0;
    if (a_pressed(w, in)) {
        // The press saves one undo picture for the whole stroke and notes the cell; painting
        // starts with the next frame in which the button is still held.
        w->drawing = 1;
        save_undo(w);
        w->previous_pen_column = w->column;
        w->previous_pen_row = w->row;
        sound_system_se_start(static_cast<uint16_t>(1104 + w->pen_size));
    } else if (a_held(w, in) && w->drawing) {
        const int32_t px = w->previous_pen_column >= 0 ? w->previous_pen_column : w->column;
        const int32_t py = w->previous_pen_column >= 0 ? w->previous_pen_row : w->row;
        const int32_t dx = w->column - px, dy = w->row - py;
        const int32_t n = std::abs(dx) + std::abs(dy);
        // The pointer can jump several cells between frames, so the gap is filled in n steps, none
        // longer than a cell on either axis. From (2, 3) to (6, 5), n = 6 and the cells are (2,
        // 3), (3, 3), (4, 4), (4, 4), (5, 4), (6, 5).
        if (n > 1 && pointer_held(w, in, 1)) {
            for (int32_t i = 1; i <= n; i++) paint_footprint(w, px + dx * i / n, py + dy * i / n);
        } else {
            paint_footprint(w, w->column, w->row);
        }
        w->previous_pen_column = w->column;
        w->previous_pen_row = w->row;
    } else if (w->drawing) {
        w->drawing = 0;
        w->previous_pen_column = w->previous_pen_row = -1;
    }
    const int32_t s = w->pen_size;
    int32_t row = w->row, column = w->column;
    // A larger pen may not fit where the cursor stood before the size changed, so the cursor is
    // pulled back: size 2 at column 31 moves to 29.
    if (row < s) row = s;
    if (column > 31 - s) column = 31 - s;
    cursor_to(w, column, row);
    w->preview_left = w->cursor_x;
    w->preview_top = w->cursor_y + 5 * s;
    w->preview_width = w->preview_height = s + 1;
}

void design_editor_tool_fill(design_editor_work* w, const DesignEditorInput* in) {
    w->cursor_kind = 1;
    if (!a_pressed(w, in)) return;
    sound_system_se_start(1109);
    save_undo(w);
    if (w->fill_kind == 0)
        design_flood_fill(w->working, w->column, w->row, w->colour);
    else
        design_fill_pattern(w->working, w->fill_kind, w->colour);
}

// Needs two presses. The first sets the anchor and turns the preview on, the second saves undo and
// draws; shape_started flips each time, and B in between cancels without touching the picture.
void design_editor_tool_shape(design_editor_work* w, const DesignEditorInput* in) {
    w->cursor_kind = w->shape_kind == 4 ? 9 : 2;
    if (w->shape_started) {
        w->preview_left = 5 * std::min(w->column, w->anchor_column);
        w->preview_top = -5 * std::min(w->row, w->anchor_row);
        w->preview_width = std::abs(w->column - w->anchor_column) + 1;
        w->preview_height = std::abs(w->row - w->anchor_row) + 1;
    }
    if (a_pressed(w, in)) {
        if (!w->shape_started) {
            w->anchor_x = w->cursor_x;
            w->anchor_y = w->cursor_y;
            w->anchor_column = w->column;
            w->anchor_row = w->row;
            sound_system_se_start(1108);
            w->preview_on = 1;
        } else {
            save_undo(w);
            w->corner = w->previous_corner = 0;
            run_shape(w);
            sound_system_se_start(1109);
            w->preview_on = 0;
        }
        clear_preview_frame(w);
        w->shape_started ^= 1;
    } else if (b_pressed(w, in) && w->shape_started) {
        w->shape_started = 0;
        w->preview_on = 0;
        clear_preview_frame(w);
        sound_system_se_start(1120);
    }
}

void design_editor_tool_stamp(design_editor_work* w, const DesignEditorInput* in) {
    // Event stamps follow the four plain ones in the table. The cursors are numbered apart: 3-6
    // for plain stamps and 10-14 for event ones, because 7, 8 and 9 belong to undo, the picker and
    // the line.
    const int32_t stamp = w->event_mode ? 4 + w->stamp_kind : w->stamp_kind;
    w->cursor_kind = static_cast<uint8_t>(w->event_mode ? 10 + w->stamp_kind : 3 + w->stamp_kind);
    if (!a_pressed(w, in)) return;
    save_undo(w);
    sound_system_se_start(1109);
    // The 12 x 12 stamp has no middle cell, so it covers 5 columns left and 6 right of the cursor,
    // 6 rows above and 5 below. Parts over an edge are clipped.
    design_paint_mask(w->working, design_stamp_rows(stamp), 12, 12, w->column - 5, w->row - 6, w->colour);
}

void design_editor_tool_undo(design_editor_work* w, const DesignEditorInput* in) {
    w->cursor_kind = 7;
    if (a_pressed(w, in)) undo_swap(w);
}

void design_editor_answer(design_editor_work* w, submenu_manager* manager, submenu_window_state* window,
                          int32_t answer) {
    // Answer 1 goes back to editing with nothing lost, 0 stores and closes, and other values close
    // without storing.
    if (answer == 1) {
        if (window != nullptr) window->state = kEditorMain;
        return;
    }
    if (window != nullptr) submenu_ovl_slide_start(window, kSlideNegative | kSlideAlongY);
    if (answer != 0) return;
    if (!w->event_mode) {
        uint8_t* record = player_current();
        if (record != nullptr) {
            uint8_t* design = record + kPlayerDesignsOffset + 544 * (w->design_slot & 7);
            design[16] = w->palette_number;
            // Display equals the working picture here, because the frame that opened the confirm
            // window changed neither.
            std::memcpy(design + 32, w->display, kPictureBytes);
        }
    } else {
        // The mask keeps 0 outside the disc while editing. It becomes 15 here, so the stored event
        // design holds no 0.
        for (int32_t y = 0; y < kCanvasSize; y++)
            for (int32_t x = 0; x < kCanvasSize; x++)
                if (picture_pixel_get(w->working, x, y) == 0) picture_pixel_set(w->working, x, y, 15);
        uint8_t* event_design = reinterpret_cast<uint8_t*>(&common_data.save) + kEventDesignOffset;
        event_design[kEventDesignPalette] = w->palette_number;
        std::memcpy(event_design + 32, w->working, kPictureBytes);
    }
    if (manager != nullptr) manager->handover_list[0].slot = 1;
}

// Window glue: the overlay's procedures and the frame's input.

namespace {

// Missing sources are replaced by neutral values: no stick strength, one frame per call, no
// pointer. The manager itself must not be null.
DesignEditorInput gather_input(submenu_manager* manager) {
    DesignEditorInput in{};
    in.pressed = pad_pressed_buttons();
    in.held = pad_held_buttons();
    in.menu_input = manager->overlay != nullptr ? static_cast<uint32_t>(manager->overlay->repeat_buttons) : 0;
    in.stick_x = pad_stick_x();
    in.stick_y = pad_stick_y();
    in.strength = play_running != nullptr ? play_running->stick.strength : 0.0f;
    in.frame_factor = game_current_state != nullptr && game_current_state->graph != nullptr
                          ? static_cast<float>(game_current_state->graph->frame_factor)
                          : 1.0f;
    in.pointer = pad_pointer_source != nullptr ? pad_pointer_source() : nullptr;
    in.top_kind = manager->current_kind;
    return in;
}

} // namespace

void design_editor_construct(submenu_manager* manager) {
    if (manager == nullptr || manager->overlay == nullptr) return;
    // Clears the record only when the window is not registered yet, which gives the pen size,
    // fill, shape, stamp and menu position their zero start, as design_editor_init does not set
    // them. Init itself runs on each call.
    if (manager->overlay->window_data[kSubmenuDesignEditor] == nullptr) {
        std::memset(&g_editor, 0, sizeof g_editor);
        manager->overlay->window_data[kSubmenuDesignEditor] = &g_editor;
    }
    design_editor_init(&g_editor, manager, submenu_window(manager, kSubmenuDesignEditor));
    design_editor_set(manager);
}

// Only withdraws the pointer, as the record is static and has no memory to free. The next
// construct sees the null and clears the record again.
void design_editor_destruct(submenu_manager* manager) {
    if (manager != nullptr && manager->overlay != nullptr)
        manager->overlay->window_data[kSubmenuDesignEditor] = nullptr;
}

void design_editor_set(submenu_manager* manager) {
    if (manager == nullptr || manager->overlay == nullptr) return;
    manager->overlay->move_proc = design_editor_move;
    manager->overlay->draw_proc = design_editor_draw;
}

void design_editor_move(submenu_manager* manager) {
    submenu_window_state* window = submenu_window(manager, kSubmenuDesignEditor);
    auto* work = static_cast<design_editor_work*>(submenu_window_data(manager, kSubmenuDesignEditor));
    if (window == nullptr || work == nullptr) return;
    if (window->parent_move != nullptr) window->parent_move(manager);
    switch (window->state) {
    case kEditorSlide: submenu_ovl_slide_step(manager, window); break;
    case kEditorMain: {
        const DesignEditorInput in = gather_input(manager);
        design_editor_main_frame(work, manager, window, &in);
        break;
    }
    case kEditorSave:
        // Waits until the confirm window is closed; its arg_b then holds the answer.
        if (submenu_window_closed(manager, kSubmenuConfirm))
            design_editor_answer(work, manager, window, submenu_window(manager, kSubmenuConfirm)->arg_b);
        break;
    case kEditorClose: submenu_ovl_open_window(manager, window); break;
    default: break;
    }
}

namespace {

// Borrowed from the caller and not copied, so the tables must outlive their use. While it is null,
// no cursor picture is returned.
const DesignEditorGraphics* g_graphics = nullptr;

} // namespace

void design_editor_set_graphics(const DesignEditorGraphics* graphics) { g_graphics = graphics; }

namespace {

DesignEditorGraphics g_editor_file_graphics{};

void editor_file_graphics_loaded() {
    game_data_loaded(g_editor_file_graphics, g_graphics == &g_editor_file_graphics, design_editor_set_graphics);
}

} // namespace

void design_editor_data_tables(void) {
    // Describes the struct to the data loader field by field. The arrays of 4, 15 and 15 have to
    // match the panels, swatches and cursors that the drawing code indexes.
    data_type<DesignEditorGraphics>("DesignEditorGraphics", "ref:GfxCommand ref:GfxCommand[4] ref:GfxCommand "
                                                            "ref:GfxCommand[15] ref:GfxCommand ref:GfxCommand "
                                                            "ref:GfxCommand[15]");
    data_table("design_editor_graphics", "DesignEditorGraphics", g_editor_file_graphics, editor_file_graphics_loaded);
}

void design_editor_draw_commands(const design_editor_work* w, GfxCommand** c) {
    static const DesignEditorGraphics kNone{};
    const DesignEditorGraphics& g = g_graphics != nullptr ? *g_graphics : kNone;
    menu_call(c, g.body);
    for (int32_t i = 0; i < 4; i++) {
        // The panel of the current mode gets its own tint, so the order of the panels has to
        // follow the mode numbers.
        menu_prim(c, i == w->mode ? 0x28EBA0B4u : 0x5A4628B4u);
        menu_call(c, g.panels[i]);
    }
    menu_segment(c, 8, w->palette, kDesignPaletteBytes);
    menu_segment(c, 9, w->display, sizeof w->display);
    menu_call(c, g.canvas);
    // Starts at 1, as entry 0 has no swatch; colour i uses list i - 1. The tint packs red, green
    // and blue from the top byte down with full alpha in the lowest.
    for (int32_t i = 1; i < 16; i++) {
        menu_prim(c, static_cast<uint32_t>(w->swatch[i][0]) << 24 | static_cast<uint32_t>(w->swatch[i][1]) << 16 |
                         static_cast<uint32_t>(w->swatch[i][2]) << 8 | 0xFFu);
        menu_call(c, g.swatches[i - 1]);
    }
    menu_call(c, g.colour_frame);
    if (w->grid_shown) menu_call(c, g.grid);
}

const GfxCommand* design_editor_cursor_picture(int32_t kind) {
    return g_graphics != nullptr && kind >= 0 && kind < 15 ? g_graphics->cursors[kind] : nullptr;
}

const GfxCommand* design_editor_cursor_list(const design_editor_work* w) {
    if (w->mode != kModeCanvas) return nullptr;
    return design_editor_cursor_picture(w->cursor_kind % 15);
}

void design_editor_draw(submenu_manager* manager, PlayState* play) {
    submenu_window_state* window = submenu_window(manager, kSubmenuDesignEditor);
    auto* work = static_cast<design_editor_work*>(submenu_window_data(manager, kSubmenuDesignEditor));
    if (window == nullptr || work == nullptr) return;
    if (window->parent_draw != nullptr) window->parent_draw(manager, play);
    if (play == nullptr || play->state.graph == nullptr) return;
    TwoEndArena* list = menu_list(play);
    submenu_ovl_setup_2d(manager, list);
    // The array must have room for everything design_editor_draw_commands writes, since that
    // function is not told the size; commands added there may need a larger constant.
    GfxCommand commands[kDesignEditorCommands];
    GfxCommand* c = commands;
    design_editor_draw_commands(work, &c);
    const float x = window->position_x, y = window->position_y;
    menu_append_commands(play, x, y, commands, c);
    design_editor_draw_parts(play, list, work, x, y);
}
