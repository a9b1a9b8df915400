// The design editor: opening in normal and event mode, cursor steps and pen limits, frame-corner
// pushes, colour steps and wrap, undo and redo, tools through pad input, the pointer's mode
// rectangles, the step timer and saving through the confirmation.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "game/menu_draw.h"
#include "support/game/game_harness.h"
#include "support/game/menu_harness.h"

#include "game/m_design_editor.h"
#include "game/original_design.h"
#include "game/padmgr.h"
#include "game/debug_registers.h"
#include "game/game.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/player_records.h"
#include "game/svc_menus.h"
#include "port/input/game_pointer.h"
#include "game/keyframe.h"
#include "game/menus/menu_window_fixture.h"
#include "static/gamemath/gamemath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

class DesignEditor : public ::testing::Test {
protected:
    void SetUp() override {
        use_fresh_player(0);
        design(6)[16] = 9; // palette 9
        std::memset(design(6) + 32, 0x33, kPictureBytes);
        menu.design_bytes[3] = 6;
        menu.open(kSubmenuDesignEditor, 3, 0);
        design_editor_construct(&menu.manager);
        w = design_editor_record();
        menu.frame(); // the slide ends
    }
    uint8_t* design(int slot) { return player_current() + kPlayerDesignsOffset + 544 * slot; }
    uint8_t* event_design() { return reinterpret_cast<uint8_t*>(&common_data.save) + kEventDesignOffset; }
    DesignEditorInput input(uint16_t pressed = 0, uint16_t held = 0, int32_t sx = 0, int32_t sy = 0,
                            float strength = 0.0f) {
        DesignEditorInput in{};
        in.pressed = pressed;
        in.held = held | pressed;
        in.stick_x = sx;
        in.stick_y = sy;
        in.strength = strength;
        in.frame_factor = 1.0f;
        in.top_kind = kSubmenuDesignEditor;
        return in;
    }
    void run(const DesignEditorInput& in) {
        design_editor_main_frame(w, &menu.manager, menu.window(kSubmenuDesignEditor), &in);
    }
    // The editor's draw commands for this frame.
    std::vector<GfxCommand> draw() const {
        std::vector<GfxCommand> out(kDesignEditorCommands);
        GfxCommand* c = out.data();
        design_editor_draw_commands(w, &c);
        out.resize(static_cast<size_t>(c - out.data()));
        return out;
    }
    int sounds(int n) { return fakes.log.count("Vx_SystemSeStart(" + std::to_string(n) + ")"); }
    void place(int column, int row) {
        w->column = column;
        w->row = row;
        w->cursor_x = 5 * column;
        w->cursor_y = -5 * row;
    }
    FakeNeighbours fakes;
    MenuRuntimeFake menu;
    design_editor_work* w = nullptr;
};

TEST_F(DesignEditor, OpensOnThePlayersDesign) {
    EXPECT_EQ(menu.window(kSubmenuDesignEditor)->state, kEditorMain);
    EXPECT_EQ(w->design_slot, 6);
    EXPECT_EQ(w->palette_number, 9);
    EXPECT_EQ(w->palette, design_palette(9));
    EXPECT_EQ(w->display[0], 0x33);
    EXPECT_EQ(w->working[511], 0x33);
    EXPECT_EQ(w->undo[100], 0x33);
    EXPECT_EQ(w->column, 15);
    EXPECT_EQ(w->row, 15);
    EXPECT_EQ(w->cursor_x, 75);
    EXPECT_EQ(w->cursor_y, -75);
    EXPECT_FLOAT_EQ(w->free_x, 77.5f);
    EXPECT_FLOAT_EQ(w->free_y, -77.5f);
    EXPECT_EQ(w->colour, 1);
    EXPECT_EQ(w->grid_shown, 1);
    EXPECT_EQ(w->tool, kToolPen);
    EXPECT_EQ(w->mode, kModeCanvas);
    EXPECT_EQ(w->event_mode, 0);
}

TEST_F(DesignEditor, SwatchesOfBothColourForms) {
    static const uint16_t kPalette[16] = {0xFFFF, 0x8000, 0xFC00, 0x83E0, 0x801F, 0x7FFF,
                                          0x0F00, 0x00F0, 0x000F, 0x4A5C, 0xA94A};
    w->palette = kPalette;
    design_editor_compute_swatches(w);
    const uint8_t expected[11][3] = {{255, 255, 255}, {0, 0, 0},       {255, 0, 0}, {0, 255, 0},
                                     {0, 0, 255},     {255, 255, 255}, {255, 0, 0}, {0, 255, 0},
                                     {0, 0, 255},     {170, 85, 204},  {82, 82, 82}};
    for (int i = 0; i < 11; i++)
        for (int k = 0; k < 3; k++) EXPECT_EQ(w->swatch[i][k], expected[i][k]) << "colour " << i << " part " << k;
}

TEST_F(DesignEditor, OnePixelStepOrder) {
    design_editor_select_tool(w, kToolFill);
    struct Case {
        int column, row, sx, sy, column_after, row_after;
    } cases[] = {
        {15, 15, 1, 1, 16, 14},  {15, 15, 1, -1, 16, 16}, {15, 15, -1, 1, 14, 14}, {15, 15, -1, -1, 14, 16},
        {31, 15, 1, 1, 31, 14},  {15, 0, 1, 1, 16, 0},    {0, 0, -1, 1, 0, 0},     {15, 31, 0, -1, 15, 31},
        {15, 30, 0, -1, 15, 31}, {31, 31, 1, -1, 31, 31}, {0, 31, -1, -1, 0, 31},  {5, 5, 0, 0, 5, 5},
    };
    for (const auto& c : cases) {
        place(c.column, c.row);
        const DesignEditorInput in = input(0, 0, c.sx, c.sy, 1.0f);
        design_editor_pixel_step(w, &in);
        EXPECT_EQ(w->column, c.column_after) << c.column << "," << c.row << " stick " << c.sx << "," << c.sy;
        EXPECT_EQ(w->row, c.row_after) << c.column << "," << c.row << " stick " << c.sx << "," << c.sy;
        EXPECT_EQ(w->cursor_x, 5 * w->column);
        EXPECT_EQ(w->cursor_y, -5 * w->row);
    }
    EXPECT_EQ(sounds(1107), 7);
}

TEST_F(DesignEditor, LargePenNeverLeavesTheCanvas) {
    w->pen_size = 2;
    std::memset(w->working, 0xFF, kPictureBytes);
    // Full tilt up and right for many frames with the pen down: the cursor stops at row 2 and
    // column 29, and the footprint (columns x..x + 2, rows y - 2..y) reaches the corner.
    run(input(kPadA));
    for (int f = 0; f < 400; f++) {
        run(input(0, kPadA, 60, 60, 1.0f));
        ASSERT_GE(w->row, 2);
        ASSERT_LE(w->column, 29);
    }
    EXPECT_EQ(w->row, 2);
    EXPECT_EQ(w->column, 29);
    EXPECT_EQ(picture_pixel_get(w->working, 31, 0), 1);
    // The first held frame steps diagonally before painting: the stroke starts at (16, 14).
    EXPECT_EQ(picture_pixel_get(w->working, 16, 14), 1);
    EXPECT_EQ(picture_pixel_get(w->working, 15, 15), 15);
    // Moving the cursor into the corner with a 3 x 3 pen puts it back so the footprint fits.
    place(31, 0);
    run(input());
    EXPECT_EQ(w->column, 29);
    EXPECT_EQ(w->row, 2);
    EXPECT_EQ(w->preview_left, 145);
    EXPECT_EQ(w->preview_top, 0);
    EXPECT_EQ(w->preview_width, 3);
}

TEST_F(DesignEditor, PenPaintsFromTheFrameAfterThePress) {
    std::memset(w->working, 0xFF, kPictureBytes);
    run(input(kPadA));
    EXPECT_EQ(picture_pixel_get(w->working, 15, 15), 15);
    EXPECT_EQ(sounds(1104), 1);
    run(input()); // released: a tap paints nothing
    EXPECT_EQ(picture_pixel_get(w->working, 15, 15), 15);
    run(input(kPadA));
    run(input(0, kPadA));
    EXPECT_EQ(picture_pixel_get(w->working, 15, 15), 1);
    EXPECT_EQ(picture_pixel_get(w->display, 15, 15), 1);
}

TEST_F(DesignEditor, FrameCornerPushes) {
    design_editor_select_tool(w, kToolShape);
    w->shape_started = 1;
    w->cursor_kind = 2;
    place(10, 10);
    w->anchor_column = w->anchor_row = 10;
    struct Case {
        int sx, sy;
        uint8_t corner_before, previous_before;
        int column_after, row_after;
        uint8_t corner_after;
    } cases[] = {
        {0, 1, 0, 0, 10, 10, 1},                            // up on the anchor row: turns to corner 1 without moving
        {0, 1, 0, 2, 10, 10, 3},  {0, 1, 1, 1, 10, 9, 1},   // bit 0 set: moves
        {0, -1, 1, 1, 10, 10, 0},                           // down on the anchor row
        {0, -1, 3, 3, 10, 10, 2}, {-1, 0, 0, 0, 10, 10, 2}, // left on the anchor column
        {-1, 0, 1, 1, 10, 10, 3}, {1, 0, 2, 2, 10, 10, 0},  // right on the anchor column with bit 1 set
        {1, 0, 0, 0, 11, 10, 0},  {0, 1, 0, 1, 10, 10, 0},  // another previous corner: no move, corner kept
        {1, 1, 2, 2, 11, 9, 1},                             // diagonal from the anchor, previous corner opposite
        {-1, -1, 1, 1, 9, 11, 2}, {1, 1, 0, 0, 10, 10, 1},  // diagonal: the vertical rule turns the corner, no move
    };
    for (const auto& c : cases) {
        place(10, 10);
        w->corner = c.corner_before;
        w->previous_corner = c.previous_before;
        const DesignEditorInput in = input(0, 0, c.sx, c.sy, 1.0f);
        design_editor_frame_step(w, &in);
        EXPECT_EQ(w->column, c.column_after) << c.sx << "," << c.sy << " corner " << int(c.corner_before);
        EXPECT_EQ(w->row, c.row_after) << c.sx << "," << c.sy << " corner " << int(c.corner_before);
        EXPECT_EQ(w->corner, c.corner_after) << c.sx << "," << c.sy << " corner " << int(c.corner_before);
    }
    // Away from the anchor both axes move.
    place(14, 14);
    w->corner = w->previous_corner = 0;
    const DesignEditorInput in = input(0, 0, -1, -1, 1.0f);
    design_editor_frame_step(w, &in);
    EXPECT_EQ(w->column, 13);
    EXPECT_EQ(w->row, 15);
}

TEST_F(DesignEditor, StickStepTimerAtFrameFactorsOneAndTwo) {
    for (float factor : {1.0f, 2.0f}) {
        w->first_step_done = 0;
        w->since_step = w->full_tilt = 0;
        w->step_accumulator[0] = w->step_accumulator[1] = 0.0f;
        w->strength = 1.0f;
        w->full_tilt_needed = 1;
        w->step_interval = 3;
        std::vector<int> due;
        for (int f = 1; f <= 12; f++)
            if (design_editor_step_due(w, factor)) due.push_back(f);
        // The counter has to exceed the interval of 3 frames: every 4th frame, or every 2nd at
        // double speed.
        if (factor == 1.0f)
            EXPECT_EQ(due, (std::vector<int>{1, 5, 9}));
        else
            EXPECT_EQ(due, (std::vector<int>{1, 3, 5, 7, 9, 11}));
    }
    // A light tilt steps once; letting go and tilting again steps again.
    w->first_step_done = 0;
    w->strength = 0.5f;
    int steps = 0;
    for (int f = 0; f < 20; f++) steps += design_editor_step_due(w, 1.0f);
    w->strength = 0.0f;
    steps += design_editor_step_due(w, 1.0f);
    w->strength = 0.5f;
    steps += design_editor_step_due(w, 1.0f);
    EXPECT_EQ(steps, 2);
    // Full tilt needs its frames first.
    w->first_step_done = 0;
    w->since_step = w->full_tilt = 0;
    w->strength = 1.0f;
    w->full_tilt_needed = 24;
    w->step_interval = 4;
    std::vector<int> due;
    for (int f = 1; f <= 31; f++)
        if (design_editor_step_due(w, 1.0f)) due.push_back(f);
    // The counter restarts whenever it passes the interval (frames 6, 11, 16, 21), so after the 24
    // full-tilt frames the next step waits for it to pass 4 again.
    EXPECT_EQ(due, (std::vector<int>{1, 26, 31}));
}

TEST_F(DesignEditor, CStickColourStepsRepeatEverySixFrames) {
    design_editor_select_tool(w, kToolUndo);
    run(input(kPadCDown));
    EXPECT_EQ(w->colour, 2);
    std::vector<int> changes;
    for (int f = 1; f <= 13; f++) {
        const int before = w->colour;
        run(input(0, kPadCDown));
        if (w->colour != before) changes.push_back(f);
    }
    EXPECT_EQ(changes, (std::vector<int>{6, 12}));
    EXPECT_EQ(sounds(1113), 3);
    run(input());
    w->colour = 15;
    run(input(kPadCDown));
    EXPECT_EQ(w->colour, 1);
    run(input(kPadCUp));
    EXPECT_EQ(w->colour, 15);
    EXPECT_EQ(w->remembered_colour, 15);
}

TEST_F(DesignEditor, PickerOnColourZeroGivesFifteen) {
    design_editor_select_tool(w, kToolFill);
    picture_pixel_set(w->working, 15, 15, 0);
    picture_pixel_set(w->working, 16, 15, 7);
    run(input(kPadB));
    EXPECT_EQ(w->colour, 15);
    EXPECT_EQ(w->cursor_kind, 8);
    place(16, 15);
    run(input(0, kPadB));
    EXPECT_EQ(w->colour, 7);
    EXPECT_EQ(w->picking_held, 1);
    run(input());
    EXPECT_EQ(sounds(1117), 1);
    EXPECT_EQ(w->cursor_kind, 1);
}

TEST_F(DesignEditor, UndoAndRedo) {
    design_editor_select_tool(w, kToolFill);
    w->fill_kind = 5;
    w->colour = 4;
    run(input(kPadA));
    EXPECT_EQ(w->working[0], 0x44);
    EXPECT_EQ(sounds(1109), 1);
    run(input(kPadY));
    EXPECT_EQ(w->working[0], 0x33);
    EXPECT_EQ(w->display[0], 0x33);
    EXPECT_EQ(sounds(1115), 1);
    run(input(kPadY));
    EXPECT_EQ(w->working[0], 0x44);
    EXPECT_EQ(sounds(1116), 1);
    // After a tool change the next undo plays the undo sound again.
    run(input(kPadY));
    design_editor_select_tool(w, kToolUndo);
    run(input(kPadA));
    EXPECT_EQ(sounds(1115), 3);
}

TEST_F(DesignEditor, ShapeToolDrawsBetweenAnchorAndCursor) {
    std::memset(w->working, 0xFF, kPictureBytes);
    design_editor_select_tool(w, kToolShape);
    w->shape_kind = 4; // line
    w->colour = 2;
    place(3, 4);
    run(input(kPadA));
    EXPECT_EQ(w->shape_started, 1);
    EXPECT_EQ(sounds(1108), 1);
    place(9, 6);
    run(input(kPadA));
    EXPECT_EQ(w->shape_started, 0);
    int painted = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) painted += picture_pixel_get(w->working, x, y) == 2;
    EXPECT_EQ(painted, 7);
    // B cancels a started shape.
    w->shape_kind = 0;
    run(input(kPadA));
    run(input(kPadB));
    EXPECT_EQ(w->shape_started, 0);
    EXPECT_EQ(sounds(1120), 1);
}

TEST_F(DesignEditor, StampPlacedAroundTheCursor) {
    std::memset(w->working, 0xFF, kPictureBytes);
    design_editor_select_tool(w, kToolStamp);
    w->stamp_kind = 3; // square outline
    w->colour = 5;
    place(0, 0);
    run(input(kPadA));
    EXPECT_EQ(picture_pixel_get(w->working, 6, 0), 5);
    EXPECT_EQ(picture_pixel_get(w->working, 0, 5), 5);
    EXPECT_EQ(picture_pixel_get(w->working, 0, 4), 15);
    EXPECT_EQ(w->cursor_kind, 6);
}

TEST_F(DesignEditor, ModesCycleWithRAndL) {
    run(input(kPadR));
    EXPECT_EQ(w->mode, kModeColour);
    EXPECT_EQ(sounds(55), 1);
    // In colour mode R makes the highlighted colour the paint colour.
    w->remembered_colour = 9;
    run(input(kPadR));
    EXPECT_EQ(w->colour, 9);
    EXPECT_EQ(w->mode, kModeGrid);
    run(input(kPadA));
    EXPECT_EQ(w->grid_shown, 0);
    EXPECT_EQ(sounds(1111), 1);
    run(input(kPadL));
    run(input(kPadL));
    run(input(kPadL));
    EXPECT_EQ(w->mode, kModeTools);
}

TEST_F(DesignEditor, ColourColumnAndPalettes) {
    design_editor_set_mode(w, kModeColour);
    w->remembered_colour = 0;
    run(input(kPadB));
    EXPECT_EQ(w->palette_number, 8);
    EXPECT_EQ(w->palette, design_palette(8));
    w->palette_number = 15;
    run(input(kPadA));
    EXPECT_EQ(w->palette_number, 0);
    run(input(kPadB));
    EXPECT_EQ(w->palette_number, 15);
    EXPECT_EQ(sounds(1112), 3);
    // The stick moves the highlight, wrapping from 0 up to 15.
    run(input(0, 0, 0, 60, 1.0f));
    EXPECT_EQ(w->remembered_colour, 15);
    run(input(kPadA));
    EXPECT_EQ(w->colour, 15);
    EXPECT_EQ(w->mode, kModeCanvas);
    EXPECT_EQ(sounds(1114), 1);
}

TEST_F(DesignEditor, DpadChoosesTools) {
    run(input(kPadDown)); // row 1: fill
    EXPECT_EQ(w->tool, kToolFill);
    EXPECT_EQ(sounds(50), 1);
    run(input(kPadRight)); // fill kind 1
    EXPECT_EQ(w->fill_kind, 1);
    EXPECT_EQ(w->tool, kToolFill);
    run(input(kPadUp));
    run(input(kPadUp)); // from row 0 up to the undo row
    EXPECT_EQ(w->tool, kToolUndo);
    EXPECT_EQ(w->menu_row, 4);
    run(input(kPadRight)); // one entry: stays, no sound
    EXPECT_EQ(sounds(50), 4);
    run(input(kPadDown));
    EXPECT_EQ(w->tool, kToolPen);
}

TEST_F(DesignEditor, StartAsksAndAnswersDecide) {
    std::memset(w->working, 0x77, kPictureBytes);
    run(input(kPadA)); // pen down
    DesignEditorInput start = input();
    start.menu_input = kPadStart;
    run(start);
    EXPECT_TRUE(menu.log.has("set_request(15,4,0,0)"));
    EXPECT_EQ(menu.window(kSubmenuDesignEditor)->state, kEditorSave);
    EXPECT_EQ(w->drawing, 0);
    EXPECT_EQ(sounds(2), 1);
    // Waiting: nothing until the confirmation has closed.
    menu.open(kSubmenuConfirm, 4, 0);
    design_editor_move(&menu.manager);
    EXPECT_EQ(menu.window(kSubmenuDesignEditor)->state, kEditorSave);
    menu.close(kSubmenuConfirm, 1); // go on
    design_editor_move(&menu.manager);
    EXPECT_EQ(menu.window(kSubmenuDesignEditor)->state, kEditorMain);
    EXPECT_EQ(design(6)[32], 0x33);
    // Another answer leaves without saving.
    menu.window(kSubmenuDesignEditor)->state = kEditorSave;
    menu.close(kSubmenuConfirm, 2);
    design_editor_move(&menu.manager);
    EXPECT_TRUE(menu.log.has("slide_start(25,6)"));
    EXPECT_EQ(design(6)[32], 0x33);
    EXPECT_EQ(menu.manager.handover_list[0].slot, 0);
    // Keep writes the display picture and palette into the slot.
    menu.window(kSubmenuDesignEditor)->state = kEditorSave;
    w->palette_number = 4;
    std::memset(w->display, 0x5A, kPictureBytes);
    menu.close(kSubmenuConfirm, 0);
    design_editor_move(&menu.manager);
    EXPECT_EQ(design(6)[16], 4);
    EXPECT_EQ(design(6)[32], 0x5A);
    EXPECT_EQ(design(6)[543], 0x5A);
    EXPECT_EQ(design(5)[32], 0);
    EXPECT_EQ(menu.manager.handover_list[0].slot, 1);
}

TEST_F(DesignEditor, StartWithAnotherWindowOnTopDoesNothing) {
    DesignEditorInput start = input();
    start.menu_input = kPadStart;
    start.top_kind = kSubmenuConfirm;
    run(start);
    EXPECT_FALSE(menu.log.has("set_request(15,4,0,0)"));
}

// The menus' reset of the event design that a new town runs: palette number 15 and the 512
// picture bytes 0xFF; the record's name part (0-31) and the events' fields after the palette
// (545-575) are left as they were.
TEST(EventDesignReset, TheProgramsMenuTableBlanksOnlyThePictureAndPalette) {
    uint8_t record[576];
    std::memset(record, 0x12, sizeof record);
    menu_program_table().menu_saved_slots_reset(record);
    for (uint32_t i = 0; i < sizeof record; i++) {
        const uint8_t expected = i < 32 ? 0x12 : i < 544 ? 0xFF : i == 544 ? 15 : 0x12;
        ASSERT_EQ(record[i], expected) << "byte " << i;
    }
}

TEST_F(DesignEditor, EventModeStartsBlankWithTheDiscAndKeepsColourFifteen) {
    design_editor_destruct(&menu.manager);
    common_data.save.header.scene = 49;
    std::memset(event_design(), 0x12, 576);
    design_editor_construct(&menu.manager);
    EXPECT_EQ(w->event_mode, 1);
    EXPECT_EQ(w->palette_number, 15);
    EXPECT_EQ(event_design()[kEventDesignPalette], 15);
    EXPECT_EQ(event_design()[32], 0xFF);
    EXPECT_EQ(event_design()[0], 0x12); // other fields are the events'
    EXPECT_EQ(picture_pixel_get(w->working, 0, 0), 0);
    EXPECT_EQ(picture_pixel_get(w->working, 16, 16), 15);
    EXPECT_EQ(picture_pixel_get(w->display, 0, 0), 0);
    // Paint over the mask: the mask comes back at the end of the frame.
    design_editor_select_tool(w, kToolFill);
    w->fill_kind = 5;
    w->colour = 3;
    run(input(kPadA));
    EXPECT_EQ(picture_pixel_get(w->working, 0, 0), 0);
    EXPECT_EQ(picture_pixel_get(w->working, 16, 16), 3);
    design_editor_answer(w, &menu.manager, menu.window(kSubmenuDesignEditor), 0);
    EXPECT_EQ(picture_pixel_get(event_design() + 32, 0, 0), 15);
    EXPECT_EQ(picture_pixel_get(event_design() + 32, 16, 16), 3);
    EXPECT_EQ(event_design()[kEventDesignPalette], 15);
    common_data.save.header.scene = 0;
}

TEST_F(DesignEditor, EventStampsInEventMode) {
    design_editor_destruct(&menu.manager);
    common_data.save.header.scene = 49;
    design_editor_construct(&menu.manager);
    run(input(kPadDown));
    run(input(kPadDown));
    run(input(kPadDown)); // row 3
    for (int i = 0; i < 5; i++) run(input(kPadRight));
    EXPECT_EQ(w->stamp_kind, 0); // five entries: wrapped back to 0
    run(input(kPadLeft));
    EXPECT_EQ(w->stamp_kind, 4);
    EXPECT_EQ(w->cursor_kind, 14);
    common_data.save.header.scene = 0;
}

TEST_F(DesignEditor, PointerChoosesModesByRectangle) {
    hmts::GamePointerState pointer{};
    pointer.inside = 1;
    pointer.mode = hmts::PointerModeMouse;
    pointer.activity = 1;
    struct Case {
        float x, y; // centred space
        uint8_t mode;
    } cases[] = {
        {-110, 0, kModeTools}, {-110, 60, kModeGrid}, {100, 0, kModeColour},   {0, 0, kModeCanvas},
        {-97, 27, kModeTools}, {-92, 80, kModeGrid},  {120, -92, kModeColour}, {80, -80, kModeCanvas},
    };
    for (const auto& c : cases) {
        pointer.x = c.x + 160.0f;
        pointer.y = 120.0f - c.y;
        DesignEditorInput in = input();
        in.pointer = &pointer;
        // A hovered tool-menu entry keeps the tool mode for the frame after it was left.
        run(in);
        run(in);
        EXPECT_EQ(w->mode, c.mode) << c.x << "," << c.y;
        EXPECT_EQ(w->pointer_mode, 1u);
    }
    // Outside every rectangle nothing changes.
    pointer.x = 160.0f + 150.0f;
    DesignEditorInput in = input();
    in.pointer = &pointer;
    run(in);
    EXPECT_EQ(w->mode, kModeCanvas);
    // No switching out of the canvas while the primary button is held.
    pointer.x = 160.0f;
    pointer.y = 120.0f;
    pointer.held = 1;
    run(in);
    pointer.x = 160.0f + 100.0f;
    run(in);
    EXPECT_EQ(w->mode, kModeCanvas);
    pointer.held = 0;
    run(in);
    EXPECT_EQ(w->mode, kModeColour);
    // Nor while a rectangle is started.
    design_editor_set_mode(w, kModeCanvas);
    design_editor_select_tool(w, kToolShape);
    w->shape_started = 1;
    w->cursor_kind = 2;
    pointer.x = 160.0f - 110.0f;
    run(in);
    EXPECT_EQ(w->mode, kModeCanvas);
}

TEST_F(DesignEditor, PointerDrivesTheCursorAndTheMenu) {
    hmts::GamePointerState pointer{};
    pointer.inside = 1;
    pointer.mode = hmts::PointerModeMouse;
    pointer.activity = 1;
    // Canvas point (-77.5 + 5 x 4 + 1, 77.5 - 5 x 7 - 1): column 4, row 7.
    pointer.x = 160.0f + (-77.5f + 21.0f);
    pointer.y = 120.0f - (77.5f - 36.0f);
    DesignEditorInput in = input();
    in.pointer = &pointer;
    run(in);
    EXPECT_EQ(w->column, 4);
    EXPECT_EQ(w->row, 7);
    EXPECT_EQ(sounds(1107), 1);
    // Into the tool column (fill row, entry 0), then along the row to fill kind 2 at x -74 .. -50,
    // y -18 .. 6; clicking a column above 0 picks it and returns to the canvas.
    pointer.x = 160.0f - 110.0f;
    pointer.y = 120.0f + 10.0f;
    run(in);
    EXPECT_EQ(w->mode, kModeTools);
    EXPECT_EQ(sounds(55), 1);
    pointer.x = 160.0f + (-122.0f + 48.0f + 5.0f);
    pointer.y = 120.0f - (-10.0f);
    run(in);
    EXPECT_EQ(w->mode, kModeTools);
    EXPECT_EQ(w->menu_hover, 1);
    pointer.pressed = 1;
    run(in);
    EXPECT_EQ(w->fill_kind, 2);
    EXPECT_EQ(w->tool, kToolFill);
    EXPECT_EQ(w->mode, kModeCanvas);
}

TEST_F(DesignEditor, DrawShowsModeCanvasSwatchesAndGrid) {
    static GfxCommand lists[40][1];
    DesignEditorGraphics g{};
    g.body = lists[0];
    for (int i = 0; i < 4; i++) g.panels[i] = lists[1 + i];
    g.canvas = lists[5];
    for (int i = 0; i < 15; i++) g.swatches[i] = lists[6 + i];
    g.grid = lists[21];
    for (int i = 0; i < 15; i++) g.cursors[i] = lists[22 + i];
    design_editor_set_graphics(&g);
    auto prim_before = [](const std::vector<GfxCommand>& cmds, const GfxCommand* list) -> uint32_t {
        for (size_t i = 1; i < cmds.size(); i++)
            if (cmds[i].w0 == kGfxCallList && cmds[i].ptr == reinterpret_cast<uintptr_t>(list))
                return cmds[i - 1].w0 == 0xFA000000u ? cmds[i - 1].w1 : 0;
        return 0;
    };
    auto calls = [](const std::vector<GfxCommand>& cmds, const GfxCommand* list) {
        int n = 0;
        for (const auto& cmd : cmds) n += cmd.w0 == kGfxCallList && cmd.ptr == reinterpret_cast<uintptr_t>(list);
        return n;
    };
    auto cmds = draw();
    EXPECT_EQ(prim_before(cmds, g.panels[0]), 0x28EBA0B4u);
    EXPECT_EQ(prim_before(cmds, g.panels[1]), 0x5A4628B4u);
    EXPECT_EQ(prim_before(cmds, g.panels[3]), 0x5A4628B4u);
    // Palette 9 colour 13 is 0xb5ad: 5-bit parts 13, 13, 13 give 106 each.
    EXPECT_EQ(prim_before(cmds, g.swatches[12]), 0x6A6A6AFFu);
    EXPECT_EQ(prim_before(cmds, g.swatches[13]), 0x000000FFu);
    EXPECT_EQ(calls(cmds, g.grid), 1);
    EXPECT_EQ(design_editor_cursor_list(w), g.cursors[0]);
    bool canvas_segments = false;
    for (size_t i = 2; i < cmds.size(); i++)
        if (cmds[i].ptr == reinterpret_cast<uintptr_t>(g.canvas))
            canvas_segments = cmds[i - 1].ptr == reinterpret_cast<uintptr_t>(w->display) &&
                              cmds[i - 2].ptr == reinterpret_cast<uintptr_t>(design_palette(9));
    EXPECT_TRUE(canvas_segments);
    w->grid_shown = 0;
    design_editor_set_mode(w, kModeTools);
    cmds = draw();
    EXPECT_EQ(calls(cmds, g.grid), 0);
    EXPECT_EQ(prim_before(cmds, g.panels[3]), 0x28EBA0B4u);
    EXPECT_EQ(design_editor_cursor_list(w), nullptr); // the cursor only in canvas mode
    design_editor_set_graphics(nullptr);
}

TEST_F(DesignEditor, MoveReadsThePadAndDrawWritesTheWindowsList) {
    PlayShell shell;
    GameState* saved = game_current_state;
    game_current_state = &shell.play()->state;
    GamePad& pad = game_current_state->pads[0];
    std::memset(w->working, 0xFF, kPictureBytes);
    std::memset(w->display, 0xFF, kPictureBytes);
    // Pen down (pressed), then held: the second frame paints the cursor pixel.
    pad.now.buttons = pad.on.buttons = kPadA;
    design_editor_move(&menu.manager);
    EXPECT_EQ(sounds(1104), 1);
    pad.on.buttons = 0;
    design_editor_move(&menu.manager);
    EXPECT_EQ(picture_pixel_get(w->display, 15, 15), 1);
    // The stick tilted right moves the cursor on the next frame.
    pad.now.buttons = 0;
    pad.now.stick_x = 60;
    shell.play()->stick.strength = 1.0f;
    design_editor_move(&menu.manager);
    EXPECT_EQ(w->column, 16);
    // START from the overlay's menu input word asks the confirmation.
    pad.now.stick_x = 0;
    shell.play()->stick.strength = 0.0f;
    menu.overlay.repeat_buttons = kPadStart;
    design_editor_move(&menu.manager);
    EXPECT_TRUE(menu.log.has("set_request(15,4,0,0)"));
    menu.overlay.repeat_buttons = 0;
    // Drawing appends the editor's commands to the windows' list.
    TwoEndArena* list = menu_list(shell.play());
    shell.new_frame();
    const auto before = list->head;
    design_editor_draw(&menu.manager, shell.play());
    EXPECT_GT(list->head, before);
    game_current_state = saved;
}

TEST_F(DesignEditor, DebugRegistersReplaceTheDefaults) {
    ASSERT_NE(debug_registers, nullptr);
    auto reg = [](int n) -> int16_t& { return debug_reg(n / kDebugRegistersPerGroup, n % kDebugRegistersPerGroup); };
    EXPECT_EQ(design_editor_register(2981), 0);
    // Register 2981 opens the event design outside scene 49.
    reg(2981) = 1;
    design_editor_destruct(&menu.manager);
    design_editor_construct(&menu.manager);
    EXPECT_EQ(w->event_mode, 1);
    reg(2981) = 0;
    // Registers 2904 and 2905 replace the tool menu's full-tilt frames and step interval.
    design_editor_set_mode(w, kModeTools);
    run(input());
    EXPECT_EQ(w->full_tilt_needed, 24u);
    EXPECT_EQ(w->step_interval, 8u);
    reg(2904) = 3;
    reg(2905) = 2;
    run(input());
    EXPECT_EQ(w->full_tilt_needed, 3u);
    EXPECT_EQ(w->step_interval, 2u);
    reg(2904) = 0;
    reg(2905) = 0;
}

TEST_F(DesignEditor, TheDataFileGivesTheEditorsLists) {
    // The body and the first panel: tagged lists; the first panel is tinted in canvas mode.
    std::string text = "orvelan-game-data 1\n"
                       "record editor_lists GfxCommand 4\n"
                       "  0xE0000000 0xED0 -  0xDF000000 0 -\n"
                       "  0xE0000000 0xED1 -  0xDF000000 0 -\n"
                       "end\n"
                       "table design_editor_graphics\n  @editor_lists[0] @editor_lists[2]";
    for (int i = 0; i < 3 + 1 + 15 + 2 + 15; i++) text += " -";
    text += "\nend\n";
    {
        orv::game_test::GameDataFile game_data(text);
        ASSERT_TRUE(game_data.applied());
        const auto cmds = draw();
        std::vector<uint32_t> tags;
        uint32_t panel_prim = 0;
        for (size_t i = 0; i < cmds.size(); i++) {
            if (cmds[i].w0 != kGfxCallList) continue;
            const uint32_t tag = reinterpret_cast<const GfxCommand*>(cmds[i].ptr)->w1;
            tags.push_back(tag);
            if (tag == 0xED1 && i > 0 && cmds[i - 1].w0 == 0xFA000000u) panel_prim = cmds[i - 1].w1;
        }
        EXPECT_EQ(tags, (std::vector<uint32_t>{0xED0, 0xED1}));
        EXPECT_EQ(panel_prim, 0x28EBA0B4u);
    }
    for (const GfxCommand& c : draw()) EXPECT_NE(c.w0, kGfxCallList);
}

// The editor as the overlay draws it: its body at the window's place and the cursor picture on
// the cursor's pixel, (5 x column, -5 x row) from the canvas's top left corner (-75, 75), both in
// the windows' list; nothing of the editor on the frame's overlay list.
TEST_F(SubmenuTest, TheEditorDrawsItsCursorOnTheCursorsPixel) {
    static GfxCommand body[1] = {{kGfxEndList, 1, 0}}, pen[1] = {{kGfxEndList, 2, 0}};
    DesignEditorGraphics g{};
    g.body = body;
    g.cursors[0] = pen;
    design_editor_set_graphics(&g);
    ASSERT_TRUE(rig->open(kSubmenuDesignEditor, 0, 0));
    ASSERT_TRUE(rig->settle());
    design_editor_work* w = design_editor_record();
    const submenu_window_state* window = rig->window(kSubmenuDesignEditor);
    const auto placed = [&](GraphList which, const GfxCommand* list, Matrix4f* m) {
        GraphContext* graph = play()->state.graph;
        const std::vector<GfxCommand> cmds(graph->list_start[which],
                                           reinterpret_cast<GfxCommand*>(graph->lists[which].head));
        for (size_t i = 1; i < cmds.size(); ++i)
            if (cmds[i].w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(cmds[i].ptr) == list) {
                if (cmds[i - 1].w0 != kGfxLoadModelMatrix) return false;
                mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(cmds[i - 1].ptr), m);
                return true;
            }
        return false;
    };
    struct Case {
        int32_t column, row;
    };
    for (const Case c : {Case{15, 15}, Case{0, 0}, Case{31, 7}}) {
        SCOPED_TRACE(c.column);
        w->column = c.column;
        w->row = c.row;
        w->cursor_x = 5 * c.column;
        w->cursor_y = -5 * c.row;
        rig->frame();
        Matrix4f m{};
        ASSERT_TRUE(placed(kListFont, pen, &m));
        EXPECT_NEAR(m.m[3][0], 16.0f * (window->position_x + 5.0f * c.column - 75.0f), 0.1f);
        EXPECT_NEAR(m.m[3][1], 16.0f * (window->position_y - 5.0f * c.row + 75.0f), 0.1f);
        ASSERT_TRUE(placed(kListFont, body, &m));
        EXPECT_NEAR(m.m[3][0], 16.0f * window->position_x, 0.1f);
        EXPECT_FALSE(placed(kListOverlay, pen, &m));
    }
    design_editor_set_graphics(nullptr);
}

// The editor's pieces over its body as a player sees them: the tool column with each row's
// current option, the palette number, the tool and colour markers and the pen's preview frame; in
// tool-menu mode every option of every row.
TEST_F(SubmenuTest, TheEditorDrawsItsToolsPaletteNumberMarkersAndPreview) {
    std::vector<std::string> names = {
        "assets/des_tool_undo_tex.bin",    "assets/des_tool_v.bin",       "assets/des_tool2_v.bin",
        "assets/des_suuji_v.bin",          "assets/des_suuji_v.bin:tens", "assets/des_win_marking_tex.bin",
        "assets/des_win_marking3_tex.bin", "assets/des_marking_v.bin",    "assets/des_sen_v.bin"};
    for (int i = 1; i <= 3; ++i) names.push_back("assets/des_tool_pen" + std::to_string(i) + "_tex_rgb_ia8.bin");
    for (int i = 1; i <= 6; ++i) names.push_back("assets/des_tool_nuri" + std::to_string(i) + "_tex_rgb_ia8.bin");
    for (int i = 1; i <= 5; ++i) names.push_back("assets/des_tool_waku" + std::to_string(i) + "_tex_rgb_ia8.bin");
    for (int i = 1; i <= 4; ++i) names.push_back("assets/des_tool_mark" + std::to_string(i) + "_tex_rgb_ia8.bin");
    for (int i = 0; i <= 9; ++i) names.push_back("assets/des_win_suuji" + std::to_string(i) + "_tex_rgb_i4.bin");
    std::vector<std::unique_ptr<GfxCommand[]>> lists;
    for (const std::string& n : names) {
        lists.push_back(std::make_unique<GfxCommand[]>(1));
        lists.back()[0] = GfxCommand{kGfxEndList, 0, 0};
        menu_asset_register(n.c_str(), lists.back().get());
    }
    struct Call {
        std::string name;
        uint32_t prim;
        float x, y; // the piece's place in screen units
    };
    const auto calls = [&]() {
        GraphContext* graph = play()->state.graph;
        const std::vector<GfxCommand> cmds(graph->list_start[kListFont],
                                           reinterpret_cast<GfxCommand*>(graph->lists[kListFont].head));
        std::vector<Call> out;
        uint32_t prim = 0;
        float x = 0.0f, y = 0.0f;
        for (const GfxCommand& c : cmds) {
            if (c.w0 == 0xFA000000u) prim = c.w1;
            if (c.w0 == kGfxLoadModelMatrix) {
                Matrix4f m{};
                mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(c.ptr), &m);
                x = m.m[3][0] / 16.0f;
                y = m.m[3][1] / 16.0f;
            }
            if (c.w0 != kGfxCallList) continue;
            for (size_t i = 0; i < names.size(); ++i)
                if (reinterpret_cast<const GfxCommand*>(c.ptr) == lists[i].get()) out.push_back({names[i], prim, x, y});
        }
        return out;
    };
    const auto named = [](const std::vector<Call>& all, const std::string& prefix) {
        std::vector<Call> out;
        for (const Call& c : all)
            if (c.name.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    };
    ASSERT_TRUE(rig->open(kSubmenuDesignEditor, 0, 0));
    ASSERT_TRUE(rig->settle());
    design_editor_work* w = design_editor_record();
    const submenu_window_state* window = rig->window(kSubmenuDesignEditor);
    w->fill_kind = 2;
    w->colour = 4;
    w->palette_number = 11;
    rig->frame();
    const float x0 = window->position_x, y0 = window->position_y;
    auto all = calls();
    // The column: pen 1, fill 3, frame 1, stamp 1 and undo, 24 units apart from (-112, 16).
    const auto icons = named(all, "assets/des_tool_");
    std::vector<std::string> icon_names;
    for (const Call& c : icons)
        if (c.name != "assets/des_tool_v.bin") icon_names.push_back(c.name);
    EXPECT_EQ(icon_names,
              (std::vector<std::string>{"assets/des_tool_pen1_tex_rgb_ia8.bin", "assets/des_tool_nuri3_tex_rgb_ia8.bin",
                                        "assets/des_tool_waku1_tex_rgb_ia8.bin",
                                        "assets/des_tool_mark1_tex_rgb_ia8.bin", "assets/des_tool_undo_tex.bin"}));
    ASSERT_EQ(icons.size(), 10u);
    EXPECT_NEAR(icons[2].x, x0 - 112.0f, 0.1f);
    EXPECT_NEAR(icons[2].y, y0 + 16.0f - 24.0f, 0.1f);
    // Palette 11 shows 12: the digits 1 and 2.
    const auto digits = named(all, "assets/des_win_suuji");
    ASSERT_EQ(digits.size(), 2u);
    EXPECT_EQ(digits[0].name, "assets/des_win_suuji1_tex_rgb_i4.bin");
    EXPECT_EQ(digits[1].name, "assets/des_win_suuji2_tex_rgb_i4.bin");
    EXPECT_EQ(digits[0].prim, 0xFFF5D7B4u);
    // The tool highlight on row 0 and the colour marker at (110, 63 - 10 x 4).
    const auto marks = named(all, "assets/des_win_marking");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].prim, 0xD7C3C3FFu);
    EXPECT_NEAR(marks[0].x, x0 - 112.0f, 0.1f);
    EXPECT_NEAR(marks[0].y, y0 + 16.0f, 0.1f);
    EXPECT_EQ(marks[1].prim, 0xCDB9B9FFu);
    EXPECT_NEAR(marks[1].x, x0 + 110.0f, 0.1f);
    EXPECT_NEAR(marks[1].y, y0 + 23.0f, 0.1f);
    // The 1 x 1 pen's preview frame: four grey lines.
    const auto frame = named(all, "assets/des_sen_v.bin");
    ASSERT_EQ(frame.size(), 4u);
    for (const Call& c : frame) EXPECT_EQ(c.prim, 0x5A5A5AFFu);
    // Colour mode: the palette number in red, the marker lighter and the highlighted colour.
    w->palette_number = 4;
    design_editor_set_mode(w, kModeColour);
    w->remembered_colour = 7;
    rig->frame();
    all = calls();
    const auto digit = named(all, "assets/des_win_suuji");
    ASSERT_EQ(digit.size(), 1u);
    EXPECT_EQ(digit[0].name, "assets/des_win_suuji5_tex_rgb_i4.bin");
    EXPECT_EQ(digit[0].prim, 0xD71E1EFFu);
    EXPECT_NEAR(digit[0].x, x0 - 2.0f, 0.1f);
    const auto colour_marks = named(all, "assets/des_win_marking3");
    ASSERT_EQ(colour_marks.size(), 2u);
    EXPECT_EQ(colour_marks[0].prim, 0xEBEBEBFFu);
    EXPECT_EQ(colour_marks[1].prim, 0xFF5050FFu);
    EXPECT_NEAR(colour_marks[1].y, y0 - 7.0f, 0.1f);
    EXPECT_TRUE(named(all, "assets/des_sen_v.bin").empty());
    // Tool-menu mode: every option of every row, 3 + 6 + 5 + 4 + 1.
    design_editor_set_mode(w, kModeTools);
    rig->frame();
    all = calls();
    EXPECT_EQ(named(all, "assets/des_tool2_v.bin").size(), 19u);
    EXPECT_EQ(named(all, "assets/des_win_marking_tex")[0].prim, 0xB93232FFu);
    menu_assets_clear();
}

} // namespace
