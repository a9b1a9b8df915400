/*
 * Draws text and small marks by appending graphics commands to a list, and measures and formats
 * text. For quads the font matrices must be loaded first, which font_begin() does; lines are then
 * drawn and font_close_list() ends the batch. font_draw_line() walks a line byte by byte: 0x7F and
 * 0x80 start control codes, which are skipped or change position, size or colour, and other bytes
 * become glyphs, drawn as quads through the matrices or as screen rectangles. Measuring uses the
 * same width and code-length tables as drawing.
 */
#include "game/m_font.h"

#include <cmath>
#include <cstring>

#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_message.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

uint8_t font_texture[kFontTextureBytes];
uint8_t font_special_glyphs[5][kFontGlyphBytes];

namespace {

// Pixels trimmed off the 12-pixel cell of each character for proportional spacing.
constexpr uint8_t kTrim[256] = {
    6, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 4, 4, 3, 3, 3, 3, 3, 3, 5, 5, 5, 5, 5, 5, 5, 7, 6, 5, 5, 5,
    1, 4, 8, 6, 6, 1, 0, 8, 4, 8, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 8, 1, 4, 3, 4, 4, 2, 3, 5, 4, 4, 5, 5, 4, 4, 6,
    6, 5, 5, 2, 4, 4, 5, 3, 5, 5, 5, 4, 4, 2, 5, 5, 6, 5, 0, 5, 5, 3, 5, 5, 5, 5, 5, 6, 7, 5, 4, 7, 7, 6, 7, 3, 5,
    5, 5, 4, 6, 6, 7, 5, 6, 3, 6, 6, 7, 5, 5, 5, 5, 0, 0, 6, 6, 6, 6, 8, 4, 5, 5, 5, 5, 5, 5, 3, 5, 5, 0, 5, 5, 5,
    5, 5, 5, 6, 6, 5, 5, 4, 5, 6, 6, 6, 3, 4, 2, 3, 5, 2, 2, 0, 0, 0, 0, 0, 5, 5, 5, 0, 1, 1, 1, 0, 3, 2, 2, 2, 0,
    0, 0, 0, 0, 0, 0, 0, 4, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 4, 8, 3, 8, 6, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2,
};

// Length and kind of control codes 0-122.
constexpr uint8_t kCodes[123][2] = {
    {2, 0}, {2, 0}, {2, 0}, {3, 0}, {2, 0}, {5, 0}, {2, 0}, {2, 0},  {5, 1}, {5, 1},  {5, 1},  {5, 1}, {5, 1}, {2, 0},
    {4, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 0}, {6, 0}, {8, 0}, {10, 0}, {6, 0}, {8, 0},  {10, 0}, {2, 0}, {2, 2}, {2, 2},
    {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2},  {2, 2}, {2, 2},  {2, 2},  {2, 2}, {2, 2}, {2, 2},
    {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2},  {2, 2}, {2, 2},  {2, 2},  {2, 2}, {2, 2}, {2, 2},
    {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2},  {2, 2}, {2, 3},  {2, 3},  {2, 3}, {2, 3}, {2, 3},
    {2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3},  {2, 3}, {2, 3},  {6, 5},  {3, 0}, {3, 4}, {3, 4},
    {3, 5}, {2, 0}, {4, 6}, {4, 6}, {3, 0}, {3, 7}, {3, 4}, {2, 7},  {2, 3}, {2, 3},  {2, 0},  {2, 0}, {2, 0}, {2, 3},
    {2, 0}, {6, 0}, {3, 8}, {3, 8}, {4, 8}, {3, 4}, {2, 8}, {2, 8},  {6, 0}, {2, 8},  {2, 8},  {3, 8}, {3, 8}, {3, 8},
    {3, 8}, {2, 2}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 2}, {4, 0},  {4, 0}, {12, 0}, {14, 0},
};

// Lower-case letters and their capitals in the game's character set; the first match wins.
constexpr uint8_t kCapitals[][2] = {
    {0x5D, 0x02}, {0x1F, 0x03}, {0x23, 0x04}, {0x24, 0x05}, {0x5B, 0x06}, {0x5E, 0x07}, {0x60, 0x08}, {0x7B, 0x09},
    {0x7C, 0x0A}, {0x7D, 0x0B}, {0x7E, 0x0C}, {0x81, 0x0D}, {0x82, 0x0E}, {0x83, 0x0F}, {0x84, 0x10}, {0x86, 0x11},
    {0x87, 0x12}, {0x88, 0x13}, {0x89, 0x14}, {0x8A, 0x15}, {0x8B, 0x16}, {0x8C, 0x17}, {0x8D, 0x18}, {0x8E, 0x19},
    {0x8F, 0x1A}, {0x91, 0x1B}, {0x92, 0x1C}, {0x93, 0x96}, {0x95, 0x1E}, {0xA3, 0xA2},
};

// Height within the 16-pixel cell that stays fixed when a glyph is scaled: its top, middle or
// bottom. Control code 83 picks one by index.
constexpr float kAnchors[3] = {0.0f, 8.0f, 16.0f};

// The font's sheet and marks as they lie in memory: 4-bit intensity in GX layout, bound whole
// as tile 0 (the native image flag, the height below the width) by the native tile command.
constexpr uint32_t kIntensity4Native = 4u << 21 | 0u << 19 | 1u << 18;
constexpr uint32_t kSheetImage = 0xFD000000u | kIntensity4Native | (256 / 4 - 1) << 10 | (192 - 1);
constexpr uint32_t kMarkImage = 0xFD000000u | kIntensity4Native | (16 / 4 - 1) << 10 | (16 - 1);
constexpr uint32_t kNativeTile0 = 0xD2000000u;

constexpr uint32_t kCombineA = 0xFF65FEFFu;
constexpr uint32_t kCombineB = 0xFFE5FEDBu;

// The two render set-up lists of glyphs: A for quads through the matrix, B for rectangles.
const GfxCommand kSetUpA[] = {
    {kGfxPipeSync, 0, 0},          {0xD7000002u, 0x80008000u, 0}, {0xD9C0F9FAu, 0, 0},
    {0xE3000F00u, 0, 0},           {0xE3001402u, 0x00000C00u, 0}, {0xE3001001u, 0, 0},
    {0xE3001201u, 0x00002000u, 0}, {0xE3000A01u, 0, 0},           {0xE3000C00u, 0x00080000u, 0},
    {0xE200001Cu, 0x00504240u, 0}, {0xFCFFB3FFu, kCombineA, 0},   {0xFA000000u, 0xFFFFFFFFu, 0},
    {kGfxEndList, 0, 0},
};
// Differs from kSetUpA only in the second words of the 0xE3000C00 and 0xE200001C commands. Both
// lists end with combine A and white, so a line's own combine and colour must be appended after
// the list is called.
const GfxCommand kSetUpB[] = {
    {kGfxPipeSync, 0, 0},          {0xD7000002u, 0x80008000u, 0}, {0xD9C0F9FAu, 0, 0},
    {0xE3000F00u, 0, 0},           {0xE3001402u, 0x00000C00u, 0}, {0xE3001001u, 0, 0},
    {0xE3001201u, 0x00002000u, 0}, {0xE3000A01u, 0, 0},           {0xE3000C00u, 0, 0},
    {0xE200001Cu, 0x00507248u, 0}, {0xFCFFB3FFu, kCombineA, 0},   {0xFA000000u, 0xFFFFFFFFu, 0},
    {kGfxEndList, 0, 0},
};

// Two fraction bits in a 12-bit field, so the range is 0 to 1023.75 and a value outside it wraps
// instead of being clamped. For example, target4(160) doubles to 320 and gives 1280.
uint32_t fixed4(float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 4.0f)) & 0xFFF; }
// A game-screen coordinate (320 by 240) on the interpreter's 640 by 480 target, in 10.2.
uint32_t target4(float v) { return fixed4(2.0f * v); }

void call_list(TwoEndArena* list, const GfxCommand* target) {
    gfx_list_append(list, kGfxCallList, gfx_addr32(target), target);
}

// Four corners (screen units, drawn in model units through the loaded matrix) with texture
// coordinates, drawn as two triangles. The vertices are frame data taken from the tail of the
// frame's opaque list (`data`), so a glyph costs the text's list two commands; without room there
// they go inside the list, behind a branch over them.
void emit_quad(TwoEndArena* list, TwoEndArena* data, float left, float top, float right, float bottom, float s0,
               float t0, float s1, float t1) {
    auto* v = data != nullptr ? static_cast<GfxVertex*>(two_end_arena_take_tail(data, 4 * sizeof(GfxVertex))) : nullptr;
    if (v == nullptr) {
        // A full list gets nothing written, its head still moves on as every append's does.
        const uint32_t bytes = sizeof(GfxCommand) + ((4 * sizeof(GfxVertex) + 7u) & ~7u);
        // The branch command and the vertices, rounded up to 8 bytes, must fit together. The two
        // further commands added to the head stand for the vertex load and the triangles, which
        // this early return skips.
        if (list->head < list->base || list->head + bytes > list->base + list->size) {
            list->head += bytes + 2 * sizeof(GfxCommand);
            return;
        }
        // The allocation moves only this copy of the list head. It must be written back before
        // anything is appended, or the next command would land on the vertices.
        GfxCommand* cursor = gfx_list_cursor(list);
        v = static_cast<GfxVertex*>(gfx_alloc_in_list(&cursor, 4 * sizeof(GfxVertex)));
        list->head = reinterpret_cast<uint8_t*>(cursor);
        if (v == nullptr) return;
    }
    // Corners run clockwise from the top left, and the texture corners must keep the same order.
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    const float ss[4] = {s0, s1, s1, s0}, ts[4] = {t0, t0, t1, t1};
    // Model units: the list's loaded model-view matrix places them, once.
    for (int i = 0; i < 4; i++)
        v[i] = {static_cast<int16_t>((xs[i] - 160.0f) * 16.0f),
                static_cast<int16_t>((120.0f - ys[i]) * 16.0f),
                0,
                0,
                static_cast<int16_t>(ss[i] * 64.0f),
                static_cast<int16_t>(ts[i] * 64.0f),
                {255, 255, 255, 255}};
    gfx_list_append(list, 0x01004008u, gfx_addr32(v), v);
    gfx_list_append(list, 0x0A020000u, 0x62008200u, nullptr);
}

// The frame data the glyphs' vertices come from: the opaque list of the graphics context drawn.
TwoEndArena* frame_data(PlayState* play) {
    return graph_list(play != nullptr ? play->state.graph : graph_context(), kListOpaque);
}

// The font sheet made tile 0 for a glyph's rectangle, which picks the glyph's cell from it.
void load_cell(TwoEndArena* list) { gfx_list_append(list, kNativeTile0, 0, nullptr); }

} // namespace

// A code outside the table counts as two bytes, the escape and the code itself, so a walk through
// the text still moves on.
int32_t font_code_table_length(int32_t code) { return code >= 0 && code <= 122 ? kCodes[code][0] : 2; }
int32_t font_code_kind(int32_t code) { return code >= 0 && code <= 122 ? kCodes[code][1] : 8; }

// Reads the byte after a 0x7F, so the caller must know that it exists. The result is at least 1,
// which keeps loops that step by it from standing still.
int32_t font_code_length(const uint8_t* text, int32_t pos) {
    if (text[pos] == 0x7F) return font_code_table_length(text[pos + 1]);
    return text[pos] == 0x80 ? 2 : 1;
}

// A fixed-width glyph takes the whole 12-pixel cell. Proportional spacing subtracts the trim: a
// space (trim 7) is 5 wide and the digit 0 (trim 4) is 8.
int32_t font_glyph_width(uint8_t c, int32_t proportional) { return proportional ? 12 - kTrim[c] : 12; }

int32_t font_accepts_char(uint8_t) { return 1; }

// Counts every byte as a glyph, control codes included. Text that can hold codes needs
// font_text_width_codes().
int32_t font_text_width(const uint8_t* text, int32_t n, int32_t proportional) {
    int32_t width = 0;
    for (int32_t i = 0; i < n; i++) width += font_glyph_width(text[i], proportional);
    return width;
}

// Adds unscaled widths and skips control codes, so the size and gap codes that font_draw_line()
// obeys do not change the result.
int32_t font_text_width_codes(const uint8_t* text, int32_t n, int32_t proportional) {
    int32_t width = 0;
    for (int32_t i = 0; i < n; i += font_code_length(text, i)) {
        // Must come before the loop's step, which would otherwise read the code byte beyond n.
        if (font_is_escape(text[i]) && i + 1 >= n) break;
        if (!font_is_escape(text[i])) width += font_glyph_width(text[i], proportional);
    }
    return width;
}

// List 1 is the font list; any other number means the opaque list.
TwoEndArena* font_list(GraphContext* graph, int32_t list) {
    return graph_list(graph, list == 1 ? kListFont : kListOpaque);
}

namespace {
// The projection, computed once per program run, and the fixed identity.
struct FontMatrices {
    // Command lists hold the addresses of these matrices, so they need storage that outlives the
    // call; the function-local static provides it.
    Q64Mtx projection, identity;
    FontMatrices() {
        // The bounds are half the 320 by 240 screen times 16, that is 160 * 16 = 2560 and 120 * 16
        // = 1920, the same units as the vertices of emit_quad(). Change both together.
        fmtx_ortho(&projection, -2560.0f, 2560.0f, -1920.0f, 1920.0f, -800.0f, 800.0f, 1.0f);
        fmtx_identity(&identity);
    }
};
FontMatrices& font_matrices() {
    static FontMatrices m;
    return m;
}
} // namespace

void font_set_ortho(TwoEndArena* list) {
    Q64Mtx* p = &font_matrices().projection;
    gfx_list_append(list, 0xDA380007u, gfx_addr32(p), p);
}

void font_begin(GraphContext* graph, int32_t list) { font_begin_in(font_list(graph, list)); }

// Puts an identity on the matrix stack and loads the projection and an identity model-view into
// the list. The pushed stack level is still there on return.
void font_begin_in(TwoEndArena* list) {
    mtxstk_push();
    Matrix4f id;
    mtxf_identity(&id);
    mtxstk_load(&id);
    font_set_ortho(list);
    Q64Mtx* identity = &font_matrices().identity;
    gfx_list_append(list, 0xDA380003u, gfx_addr32(identity), identity);
}

void font_close_list(TwoEndArena* list) { gfx_list_append(list, kGfxPipeSync, 0, nullptr); }

// Draws one line and returns its total advance, including what line->advance held at the start.
// Anchor, vertical offset, line size and advance stay in the FontLine for its next use, while the
// one-character size and the coloured span are local and end with the call. Quads need the font
// matrices loaded beforehand.
float font_draw_line(FontLine* line, PlayState* play, TwoEndArena* list) {
    TwoEndArena* data = frame_data(play);
    const uint32_t style = line->style;
    if (!(style & kFontNoRenderSetUp)) call_list(list, (style & kFontQuads) ? kSetUpA : kSetUpB);
    if (!(style & kFontNoCombineSetUp))
        gfx_list_append(list, 0xFCFFB3FFu, (style & kFontCombineB) ? kCombineB : kCombineA, nullptr);
    // Worked out even when the style suppresses the colour command, because the end of a coloured
    // span restores it.
    const uint32_t line_colour = msg_rgba(line->colour[0], line->colour[1], line->colour[2], line->colour[3]);
    if (!(style & kFontNoColour)) gfx_list_append(list, 0xFA000000u, line_colour, nullptr);
    gfx_list_append(list, kSheetImage, gfx_addr32(font_texture), font_texture);
    load_cell(list); // quads take the sheet as it is bound here

    float char_x = 1.0f, char_y = 1.0f;
    bool one_char = false;
    int32_t span = 0;
    for (int32_t pos = 0; pos < line->length; pos += font_code_length(line->text, pos)) {
        const uint8_t c = line->text[pos];
        line->position = pos;
        // A code cut off by the end of the line is not read.
        if (font_is_escape(c) && (pos + 1 >= line->length || pos + font_code_length(line->text, pos) > line->length))
            break;
        if (c == 0x7F) {
            const uint8_t code = line->text[pos + 1];
            const uint8_t arg = line->text[pos + 2];
            switch (code) {
            // 128 is the neutral value: 120 raises the glyphs that follow by 8 pixels, and 136
            // lowers them by 8.
            case 82: line->offset_y = static_cast<float>(arg) - 128.0f; break;
            case 83:
                // An index above 2 leaves the anchor as it was.
                if (arg <= 2) line->anchor = kAnchors[arg];
                break;
            // 32 is normal size, so 48 gives 1.5.
            case 90: line->line_size = arg / 32.0f; break;
            // Leaves a gap that grows with the current scales, as a glyph of that width would.
            case 103: line->advance += arg * char_x * line->scale_x * line->line_size; break;
            case 80:
                // The three bytes are red, green and blue. Alpha is always 255 here, whatever the
                // line's own alpha.
                gfx_list_append(list, 0xFA000000u, msg_rgba(arg, line->text[pos + 3], line->text[pos + 4], 255),
                                nullptr);
                // Number of drawn characters that keep this colour. A count of 0 never reaches the
                // restore below, so the colour then lasts to the end of the line or the next
                // colour code.
                span = line->text[pos + 5];
                break;
            case 84:
                // Applies to the next drawn character only; control codes in between do not use it
                // up.
                char_x = char_y = arg / 32.0f;
                one_char = true;
                break;
            default: break;
            }
            continue;
        }
        if (c == 0x80) continue;
        if (c == 0xCD && (style & kFontSkipNewlines)) continue;
        const float pen_x = line->x + line->advance;
        const float ex = char_x * line->scale_x * line->line_size, ey = char_y * line->scale_y * line->line_size;
        const float a = line->anchor, y = line->y + line->offset_y;
        // The height is 16 * ey and the anchor stays in place. With ey = 2, anchor 0 runs from y
        // to y + 32, anchor 8 from y - 8 to y + 24, and anchor 16 from y - 16 to y + 16.
        const float top = y + a * (1.0f - ey), bottom = y + 16.0f + (16.0f - a) * (ey - 1.0f);
        const int32_t w = font_glyph_width(c, style & kFontProportional);
        float advance = w * ex;
        // The sheet has 16 cells in a row, each 12 by 16 pixels. 'A' (0x41) is column 1 of row 4,
        // so its cell starts at 12, 64.
        const float cs = static_cast<float>((c % 16) * 12), ct = static_cast<float>((c / 16) * 16);
        if (style & kFontQuads) {
            float left = pen_x, right = pen_x + w * ex;
            // Fixed spacing centres the trimmed glyph in its cell: the digit 0, 8 wide, is drawn
            // from 2 to 10 at scale 1, and the pen still moves 12.
            if (!(style & kFontProportional)) {
                const int32_t g = font_glyph_width(c, 1);
                left = pen_x + (12 - g) / 2.0f * ex;
                right = pen_x + (12 + g) / 2.0f * ex;
                advance = 12.0f * ex;
            }
            // Both the corners and the texture coordinates move in by half a texel. The scale
            // stays the same, and sampling keeps off the neighbouring cells.
            const float hx = 0.5f * ex, hy = 0.5f * ey;
            emit_quad(list, data, left + hx, top + hy, right - hx, bottom - hy, cs + 0.5f, ct + 0.5f,
                      cs + (right - left) / ex - 0.5f, ct + 15.5f);
        } else {
            // The rectangle on the interpreter's 640 by 480 target: corners doubled, steps halved.
            load_cell(list);
            // This command and the next two form one texture rectangle, so nothing may be appended
            // between them. The lower right corner goes in the first word and the upper left in
            // the second.
            gfx_list_append(list, 0xE4000000u | target4(pen_x + advance) << 12 | target4(bottom),
                            target4(pen_x) << 12 | target4(top), nullptr);
            gfx_list_append(list, 0xE1000000u,
                            static_cast<uint32_t>(cs * 32.0f) << 16 | (static_cast<uint32_t>(ct * 32.0f) & 0xFFFF),
                            nullptr);
            // The texture step for one target pixel, with 1024 for a whole texel. At scale 1 it is
            // 512, since a texel covers two target pixels; at scale 2 it is 256. The scales must
            // not be zero.
            gfx_list_append(list, 0xF1000000u,
                            static_cast<uint32_t>(512.0f / ex) << 16 | (static_cast<uint32_t>(512.0f / ey) & 0xFFFF),
                            nullptr);
        }
        // Runs before the one-character size is reset below, so the mark gets the size of its own
        // character.
        if ((style & kFontVoiceMark) && pos == line->voice_position && line->voice_window != nullptr)
            mMsg_voice_at_draw(line->voice_window, char_x, char_y, line->line_size, line->colour);
        line->advance += advance;
        // Only drawn characters count down the span; control codes and skipped newlines continue
        // the loop before reaching this line.
        if (span > 0 && --span == 0) gfx_list_append(list, 0xFA000000u, line_colour, nullptr);
        if (one_char) {
            char_x = char_y = 1.0f;
            one_char = false;
        }
    }
    // Set to the full length even when a cut-off code stopped the loop early.
    line->position = line->length;
    return line->advance;
}

float font_draw_text_ex(PlayState* play, const uint8_t* text, int32_t n, float x, float y, uint8_t r, uint8_t g,
                        uint8_t b, uint8_t a, int32_t combine_b, int32_t proportional, float sx, float sy,
                        int32_t list) {
    // A scale near zero would be a divisor in font_draw_line(), so such text is not drawn and adds
    // no width.
    if (std::fabs(sx) < 0.001f || std::fabs(sy) < 0.001f || n <= 0 || text == nullptr) return 0.0f;
    FontLine line{};
    line.text = text;
    line.length = n;
    line.style = kFontQuads | (combine_b ? kFontCombineB : 0) | (proportional ? kFontProportional : 0);
    line.x = x;
    line.y = y;
    line.scale_x = sx;
    line.scale_y = sy;
    // The other fields start at zero, but a zero line size would make every glyph vanish.
    line.line_size = 1.0f;
    line.colour[0] = r;
    line.colour[1] = g;
    line.colour[2] = b;
    line.colour[3] = a;
    line.voice_position = -1;
    return font_draw_line(&line, play, font_list(play != nullptr ? play->state.graph : graph_context(), list));
}

float font_draw_text(PlayState* play, const uint8_t* text, int32_t n, float x, float y, uint8_t r, uint8_t g, uint8_t b,
                     uint8_t a, int32_t combine_b, int32_t proportional, float sx, float sy, int32_t list) {
    return font_draw_text_ex(play, text, n, x, y, r, g, b, a, combine_b, proportional, sx, sy, list);
}

void font_draw_special(PlayState* play, int32_t k, float x, float y, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                       int32_t combine_b, float sx, float sy, int32_t list) {
    if (k < 0 || k > 4) return;
    // Centred coordinates with y upwards make the screen edges plain limits, -160 to 160 and -120
    // to 120.
    float x0 = x - 160.0f, y0 = 120.0f - y;
    const float w = 16.0f * sx, h = 16.0f * sy;
    float x1 = x0 + w, y1 = y0 - h;
    // Drops marks wholly off the screen, and also zero sizes, which the clipping below would
    // divide by.
    if (x1 <= -160.0f || x0 >= 160.0f || y0 <= -120.0f || y1 >= 120.0f || w == 0.0f || h == 0.0f) return;
    float s0 = 0.0f, s1 = 16.0f, t0 = 0.0f, t1 = 16.0f;
    // Each side cut off takes its share of the texture along: at x = -4 and scale 1, x0 is -164,
    // so s0 becomes 4 and x0 becomes -160. The texture coordinate must be worked out before the
    // edge is overwritten.
    if (x0 < -160.0f) s0 = (-160.0f - x0) / w * 16.0f, x0 = -160.0f;
    if (x1 > 160.0f) s1 = 16.0f - (x1 - 160.0f) / w * 16.0f, x1 = 160.0f;
    if (y0 > 120.0f) t0 = (y0 - 120.0f) / h * 16.0f, y0 = 120.0f;
    if (y1 < -120.0f) t1 = 16.0f - (-120.0f - y1) / h * 16.0f, y1 = -120.0f;
    TwoEndArena* l = font_list(play != nullptr ? play->state.graph : graph_context(), list);
    call_list(l, kSetUpA);
    gfx_list_append(l, 0xFA000000u, msg_rgba(r, g, b, a), nullptr);
    gfx_list_append(l, kGfxPipeSync, 0, nullptr);
    gfx_list_append(l, 0xFCFFB3FFu, combine_b ? kCombineB : kCombineA, nullptr);
    gfx_list_append(l, kMarkImage, gfx_addr32(font_special_glyphs[k]), font_special_glyphs[k]);
    gfx_list_append(l, kNativeTile0, 0, nullptr);
    emit_quad(l, frame_data(play), x0 + 160.0f, 120.0f - y0, x1 + 160.0f, 120.0f - y1, s0, t0, s1, t1);
}

// Writes the number right-aligned in n bytes and returns n, or the trimmed length when
// left-aligned. The sign is dropped, and digits that do not fit are lost from the front: 1234 in 3
// digits gives 234.
int32_t font_number_to_text(uint8_t* buffer, int32_t n, int32_t value, int32_t digits, int32_t left_align,
                            int32_t zero_fill, int32_t commas) {
    if (n <= 0) return 0;
    if (digits > n) digits = n;
    int32_t v = value < 0 ? -value : value;
    for (int32_t i = n - 1; i >= n - digits; i--) {
        if (v != 0) {
            buffer[i] = static_cast<uint8_t>('0' + v % 10);
            // Once the value has run out, the remaining places are filled. Only a value of 0 gets
            // a digit of its own, in the last place.
            v /= 10;
        } else if (value == 0 && i == n - 1) {
            buffer[i] = '0';
        } else {
            buffer[i] = zero_fill ? '0' : ' ';
        }
    }
    // With left alignment these places must be blanks, since font_left_align() removes only
    // spaces.
    for (int32_t i = n - digits - 1; i >= 0; i--) buffer[i] = zero_fill && !left_align ? '0' : ' ';
    if (commas) {
        int32_t count = 0;
        for (int32_t i = n - 1; i > 0; i--) {
            if (!font_is_digit(buffer[i])) break;
            if (++count % 3 == 0 && font_is_digit(buffer[i - 1])) {
                // Shifts the front part left by one to make room for the comma, which pushes out
                // the first byte. Each comma therefore needs a spare place in front: seven bytes
                // holding 1234 after three blanks become two blanks and 1,234.
                std::memmove(buffer, buffer + 1, static_cast<size_t>(i - 1));
                buffer[i - 1] = ',';
                // Steps over the new comma, which would otherwise end the loop as a character that
                // is no digit.
                i--;
            }
        }
    }
    return left_align ? font_left_align(buffer, n) : n;
}

// Plain a to z are handled first, then the table; a character without a capital comes back
// unchanged.
uint8_t font_to_capital(uint8_t ch) {
    if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
    for (const auto& pair : kCapitals)
        if (pair[0] == ch) return pair[1];
    return ch;
}

int32_t font_is_digit(uint8_t ch) { return ch >= '0' && ch <= '9'; }
int32_t font_is_escape(uint8_t ch) { return ch == 0x7F || ch == 0x80; }

// Moves the text to the front and fills the tail with as many spaces as were removed. A buffer of
// spaces only is left as it is and gives 0.
int32_t font_left_align(uint8_t* buffer, int32_t n) {
    int32_t first = 0;
    while (first < n && buffer[first] == ' ') first++;
    if (first == n) return 0;
    std::memmove(buffer, buffer + first, static_cast<size_t>(n - first));
    std::memset(buffer + n - first, ' ', static_cast<size_t>(first));
    return mMsg_trimmed_length(buffer, n);
}
