// The game's bitmap font: 12 x 16 cells with a per-character trim for proportional spacing, the
// control-code length table, text widths, lines of message text turned into display-list
// commands (with the drawing-time control codes), the five special glyphs, the 2-D projection
// and numbers as text.
#pragma once

#include <cstdint>

struct GraphContext;
struct PlayState;
struct TwoEndArena;
struct message_window;

inline constexpr uint32_t kFontTextureBytes = 24576;
inline constexpr uint32_t kFontGlyphBytes = 128;

enum FontStyle : uint32_t {
    kFontProportional = 0x1,
    kFontCombineB = 0x2,
    kFontQuads = 0x4,
    kFontNoRenderSetUp = 0x8,
    kFontNoCombineSetUp = 0x10,
    kFontNoColour = 0x20,
    kFontSkipNewlines = 0x40,
    kFontVoiceMark = 0x80,
};

// One line of text as the line drawer takes it.
struct FontLine {
    const uint8_t* text;
    int32_t length;
    uint32_t style;
    float x, y;
    float anchor;
    float scale_x, scale_y;
    float line_size;
    float offset_y;
    uint8_t colour[4];
    int32_t voice_position; // -1 none
    message_window* voice_window;
    int32_t position;
    float advance;
};

// The font's graphics: the 192 x 256 texel sheet and the five 16 x 16 special glyphs.
extern uint8_t font_texture[kFontTextureBytes];
extern uint8_t font_special_glyphs[5][kFontGlyphBytes];

int32_t font_code_length(const uint8_t* text, int32_t pos);
int32_t font_code_kind(int32_t code);
int32_t font_code_table_length(int32_t code);
int32_t font_glyph_width(uint8_t c, int32_t proportional);
// Whether the font has a glyph for a character code: its sheet holds a cell for every code.
int32_t font_accepts_char(uint8_t code);
int32_t font_text_width(const uint8_t* text, int32_t n, int32_t proportional);
int32_t font_text_width_codes(const uint8_t* text, int32_t n, int32_t proportional);

// The text list (1) or the opaque list (0) of a graphics context.
TwoEndArena* font_list(GraphContext* graph, int32_t list);
void font_begin(GraphContext* graph, int32_t list);
// The same into any list; and the close of a font drawing in a list (a pipe sync, so the next
// user's render state starts clean).
void font_begin_in(TwoEndArena* list);
void font_close_list(TwoEndArena* list);
// The 2-D projection of font_begin alone, loaded into a list (the game core's name).
void font_set_ortho(TwoEndArena* list);
float font_draw_line(FontLine* line, PlayState* play, TwoEndArena* list);
float font_draw_text(PlayState* play, const uint8_t* text, int32_t n, float x, float y, uint8_t r, uint8_t g, uint8_t b,
                     uint8_t a, int32_t combine_b, int32_t proportional, float sx, float sy, int32_t list);
float font_draw_text_ex(PlayState* play, const uint8_t* text, int32_t n, float x, float y, uint8_t r, uint8_t g,
                        uint8_t b, uint8_t a, int32_t combine_b, int32_t proportional, float sx, float sy,
                        int32_t list);
void font_draw_special(PlayState* play, int32_t k, float x, float y, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                       int32_t combine_b, float sx, float sy, int32_t list);

int32_t font_number_to_text(uint8_t* buffer, int32_t n, int32_t value, int32_t digits, int32_t left_align,
                            int32_t zero_fill, int32_t commas);
uint8_t font_to_capital(uint8_t ch);
int32_t font_is_digit(uint8_t ch);
int32_t font_left_align(uint8_t* buffer, int32_t n);
int32_t font_is_escape(uint8_t ch);
