// The debug registers: 38 groups of 96 signed 16-bit switches read all over the game, the
// register editor of the second controller and the command register.
#pragma once

#include <cstdint>

struct GamePad;
struct GraphContext;
struct GfxCommand;
struct PlayState;

inline constexpr int kDebugGroups = 38;
inline constexpr int kDebugRegistersPerGroup = 96;

struct DebugRegisterBlock {
    uint8_t page;   // 0 editor closed, 1-6 the page of 16 registers shown
    uint8_t group;  // 0-37
    uint8_t cursor; // 0-15
    uint8_t repeat; // held frames of the current direction
    uint32_t repeat_buttons;
    int16_t regs[kDebugGroups][kDebugRegistersPerGroup];
};

// The block; it lives for the whole run, so reads before the entry's set-up see zeros.
extern DebugRegisterBlock* debug_registers;

void debug_registers_create(void);
inline int16_t& debug_reg(int group, int index) { return debug_registers->regs[group][index]; }

struct DebugGroup {
    char tag;
    const char* name;
    uint16_t held;
    uint16_t pressed;
};
extern const DebugGroup debug_groups[kDebugGroups];

// Game button bits of the second controller as the editor reads them.
inline constexpr uint16_t kButtonA = 0x8000, kButtonB = 0x4000, kButtonZ = 0x2000, kButtonStart = 0x1000,
                          kButtonUp = 0x0800, kButtonDown = 0x0400, kButtonLeft = 0x0200, kButtonRight = 0x0100,
                          kButtonL = 0x0020, kButtonR = 0x0010, kButtonCUp = 0x0008, kButtonCDown = 0x0004,
                          kButtonCLeft = 0x0002, kButtonCRight = 0x0001;

// The pads' words of the last debug frame: held, newly pressed, and both.
extern uint16_t debug_pad_held[4];
extern uint16_t debug_pad_pressed[4];
extern uint16_t debug_pad_both[4];

// The editor's display toggles.
struct DebugToggles {
    uint8_t text_queue;  // A
    uint8_t town;        // A
    uint8_t player;      // A
    uint8_t events;      // left
    uint8_t messages;    // up
    uint8_t heap;        // C-up
    uint8_t shop;        // right
    uint8_t villagers;   // C-right
    uint8_t console_off; // down, level 2: the engine console control is skipped
};
extern DebugToggles debug_toggles;

// One frame of the editor with the second pad's held and newly pressed words and stick.
void debug_register_editor(uint16_t held, uint16_t pressed, int8_t stick_x, int8_t stick_y);
// The command register's step (part of the editor, callable alone).
void debug_command_step(void);
// The debug overlay at the end of a frame, written into the opaque list.
void debug_frame_overlay(GraphContext* graph);
// The engine value that command 20 sets.
extern int16_t debug_engine_value;

// Debug texts queued for this frame (emptied every frame) and six message lines.
void debug_text_queue_add(int32_t column, int32_t row, int32_t colour, const char* text);
void debug_line_set(int32_t line, int32_t colour, const char* text);
void debug_text_queue_clear(void);
void debug_lines_flag_clear(void);

// Debug shapes: 48-byte records from the opaque list's tail, linked newest first.
struct DebugShape {
    float position[3];
    int16_t angles[3];
    uint16_t kind_word;
    float scale[3];
    uint8_t rgba[4];
    int16_t shape_kind;
    int16_t spare;
    DebugShape* next;
};
static_assert(sizeof(DebugShape) == 48);
void debug_display_clear(void);
DebugShape* debug_display_add(float x, float y, float z, float sx, float sy, float sz, int16_t ax, int16_t ay,
                              int16_t az, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int16_t kind,
                              GraphContext* graph);
DebugShape* debug_display_list(void);
// The shapes' art, set when the assets are loaded: per shape kind a 16-bit RGBA texture and a model
// list. A kind whose model is not loaded draws nothing.
inline constexpr int kDebugShapeKinds = 2;
struct DebugShapeTexture {
    const void* texels;
    uint16_t width, height;
};
extern DebugShapeTexture debug_shape_textures[kDebugShapeKinds];
extern const GfxCommand* debug_shape_models[kDebugShapeKinds];
// Declares the shapes' textures and models as game data.
void debug_shapes_data_tables(void);
// Draws every queued shape into the translucent list, facing the camera through the play
// state's billboard matrix.
void debug_display_draw(PlayState* play);

struct gfxprint;
void debug_heap_display(gfxprint* printer);
// The four players' houses: sizes, looks, size snapshot and change flags, one line each.
void debug_house_display(gfxprint* printer);
// The displays of other parts shown while the editor is closed: the player's unit, block and
// town ids (town toggle), the two luck values and errands (player toggle), events, the message
// window, the shop with a field built and the houses (level 2, shop toggle), the heap and at
// level 2 the room's console game (heap toggle), the level mark "D", the villagers, the town
// evaluation, the hidden-item count, the debug item tool and the save checks.
void debug_part_displays(gfxprint* printer);

// Size of the last text overlay sub-list (0 before the first).
extern uint32_t debug_last_overlay_size;
// Resets the editor's and the command register's own state (not the registers).
void debug_editor_reset(void);
