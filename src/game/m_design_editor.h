// The design editor: a paint program for one 32 x 32 design over a fixed palette, with a canvas,
// a colour column, a grid switch and a tool column (pen, fill, shape, stamp, undo), driven by pad,
// sticks and pointer; START asks whether to keep the design. In scene 49 it edits the event
// design instead of one of the player's.
#pragma once

#include <cstdint>

#include "game/m_design_canvas.h"
#include "game/player_records.h"

namespace hmts {
struct GamePointerState;
}
struct submenu_manager;
struct submenu_window_state;
struct PlayState;
struct GameState;

// One frame's input as the editor reads it.
struct DesignEditorInput {
    uint16_t pressed, held;                // pad 0, game button bits
    uint32_t menu_input;                   // the overlay's menu input word (START)
    int32_t stick_x, stick_y;              // the pad's signed stick pair, up positive
    float strength;                        // play stick strength 0-1
    float frame_factor;                    // the graph context's frame factor
    const hmts::GamePointerState* pointer; // null: no pointer
    int32_t top_kind;                      // the overlay's current window kind
};

struct design_editor_work;
using design_editor_proc = void (*)(design_editor_work* work, const DesignEditorInput* in);

struct design_editor_work {
    const uint16_t* palette;
    uint8_t display[kPictureBytes];
    uint8_t working[kPictureBytes];
    uint8_t undo[kPictureBytes];
    uint8_t swatch[16][3];
    int32_t cursor_x, cursor_y;
    int32_t anchor_x, anchor_y;
    float free_x, free_y;
    int32_t column, row;
    int32_t anchor_column, anchor_row;
    int32_t preview_left, preview_top;
    int32_t preview_width, preview_height;
    int32_t preview_right, preview_bottom;
    uint8_t preview_on;
    uint8_t cursor_kind;
    uint8_t shape_started;
    uint8_t palette_number;
    uint8_t design_slot;
    uint8_t grid_shown;
    uint8_t menu_column, menu_row;
    uint8_t pen_size, fill_kind, shape_kind, stamp_kind;
    uint8_t colour;
    uint8_t remembered_colour;
    uint8_t mode;
    uint8_t tool;
    design_editor_proc mode_proc, tool_proc;
    // Step timer.
    uint8_t first_step_done;
    uint32_t since_step, step_interval, full_tilt, full_tilt_needed;
    float strength;
    float step_accumulator[2];
    uint8_t drawing, picking;
    uint8_t c_down_repeat, c_up_repeat;
    uint32_t repeat_count, repeat_delay;
    uint8_t corner, previous_corner;
    uint8_t undone;
    uint8_t picking_held;
    uint8_t free_movement;
    float repeat_accumulator;
    uint32_t pointer_mode;
    float pointer_x, pointer_y;
    int32_t menu_hover, hover_column, hover_row;
    int32_t previous_pen_column, previous_pen_row;
    uint8_t event_mode;
};

enum DesignEditorMode : uint8_t { kModeCanvas, kModeColour, kModeGrid, kModeTools };
enum DesignEditorTool : uint8_t { kToolPen, kToolFill, kToolShape, kToolStamp, kToolUndo };
enum DesignEditorState : int32_t { kEditorSlide = 0, kEditorMain = 1, kEditorSave = 2, kEditorClose = 4 };

// The event design: a 576-byte timed record with the picture at 32 and the palette number at 544.
inline constexpr uint32_t kEventDesignOffset = 0x23F20;
inline constexpr uint32_t kEventDesignPalette = 544;
// The event design left blank: palette number 15 and every picture byte 0xFF (each pixel colour
// 15); the record's other fields are kept. A new town starts with it so.
void design_event_blank(uint8_t* record);
// The player's designs and the clothing field in a player record.
inline constexpr uint32_t kPlayerDesignsOffset = kPrDesigns;
inline constexpr uint32_t kPlayerClothingOffset = 0x1088;

// The editor's display lists (window data; registered by the data loader, none by default). The
// canvas list draws a 32 x 32 CI4 texture from segment 9 with its palette in segment 8; the
// swatch list draws one swatch quad with the primitive colour set.
struct GfxCommand;
struct DesignEditorGraphics {
    const GfxCommand* body;
    const GfxCommand* panels[4]; // canvas, colour column, grid switch, tool column
    const GfxCommand* canvas;
    const GfxCommand* swatches[15];
    const GfxCommand* colour_frame;
    const GfxCommand* grid;
    const GfxCommand* cursors[15];
};
void design_editor_set_graphics(const DesignEditorGraphics* graphics);
// Declares the editor's display lists as game data.
void design_editor_data_tables(void);
// Writes the editor's commands at the cursor (at most kDesignEditorCommands of them).
inline constexpr int32_t kDesignEditorCommands = 96;
void design_editor_draw_commands(const design_editor_work* work, GfxCommand** cursor);
// The cursor picture of the cursor kind, drawn at the cursor (canvas mode only; null otherwise).
const GfxCommand* design_editor_cursor_list(const design_editor_work* work);
// The picture of cursor kind 0-14 (null when the data gives none).
const GfxCommand* design_editor_cursor_picture(int32_t kind);
// Over the body at the window's place (x, y): the tool column, the palette number, the tool and
// colour markers, and in canvas mode the preview frame, the anchor marker and the cursor.
struct TwoEndArena;
void design_editor_draw_parts(PlayState* play, TwoEndArena* list, const design_editor_work* work, float x, float y);

// Window-table procedures.
void design_editor_construct(submenu_manager* manager);
void design_editor_destruct(submenu_manager* manager);
void design_editor_set(submenu_manager* manager);
void design_editor_move(submenu_manager* manager);
void design_editor_draw(submenu_manager* manager, PlayState* play);
// The editor's one work record.
design_editor_work* design_editor_record(void);

int32_t design_pixel_get(const design_editor_work* work, int32_t x, int32_t y);
void design_pixel_set(design_editor_work* work, int32_t x, int32_t y, int32_t colour);

// Opening: fills the work record from the design at the position (normal mode) or from a blank
// event design (event mode).
void design_editor_init(design_editor_work* work, submenu_manager* manager, submenu_window_state* window);
// One editing frame; returns 1 when START asked for the confirmation.
int32_t design_editor_main_frame(design_editor_work* work, submenu_manager* manager, submenu_window_state* window,
                                 const DesignEditorInput* in);
// The confirmation's answer: 0 keep, 1 go on, other leave.
void design_editor_answer(design_editor_work* work, submenu_manager* manager, submenu_window_state* window,
                          int32_t answer);

void design_editor_set_mode(design_editor_work* work, int32_t mode);
void design_editor_select_tool(design_editor_work* work, int32_t tool);
void design_editor_set_palette(design_editor_work* work, int32_t number);
// The step timer of this frame; true when a step is due.
bool design_editor_step_due(design_editor_work* work, float frame_factor);
// The stick's one-pixel step and the frame step of a dragged shape.
void design_editor_pixel_step(design_editor_work* work, const DesignEditorInput* in);
void design_editor_frame_step(design_editor_work* work, const DesignEditorInput* in);

void design_editor_mode_canvas(design_editor_work* work, const DesignEditorInput* in);
void design_editor_mode_colour(design_editor_work* work, const DesignEditorInput* in);
void design_editor_mode_grid(design_editor_work* work, const DesignEditorInput* in);
void design_editor_mode_tools(design_editor_work* work, const DesignEditorInput* in);
void design_editor_tool_pen(design_editor_work* work, const DesignEditorInput* in);
void design_editor_tool_fill(design_editor_work* work, const DesignEditorInput* in);
void design_editor_tool_shape(design_editor_work* work, const DesignEditorInput* in);
void design_editor_tool_stamp(design_editor_work* work, const DesignEditorInput* in);
void design_editor_tool_undo(design_editor_work* work, const DesignEditorInput* in);

// Swatch colours (red, green, blue 0-255) of the current palette.
void design_editor_compute_swatches(design_editor_work* work);

// The tuning value of a register: its default unless the register is set.
int32_t design_editor_register(int32_t n);
