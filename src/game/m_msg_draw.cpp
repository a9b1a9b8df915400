// The message window's drawing: the scaled frame, the name plate and the talker's name, the
// advance cursor, the typed lines of the page and the answer window.
#include <cmath>
#include <cstring>

#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_npc_record.h"
#include "game/m_font.h"
#include "game/m_message.h"
#include "game/m_string.h"
#include "game/play.h"
#include "game/svc_assets.h"
#include "static/gamemath/matrix.h"

namespace {

// The static command lists below hold the addresses of these buffers, so loading new contents
// changes the picture without rebuilding a list.
alignas(32) uint8_t g_window_tex1[2048];
alignas(32) uint8_t g_window_tex2[4096];
alignas(32) uint8_t g_window_tex3[4096];
alignas(32) uint8_t g_window_vertices[384];
alignas(32) uint8_t g_plate_tex[1024];
alignas(32) uint8_t g_plate_vertices[64];

const GfxCommand* setup_list() {
    static const GfxCommand list[] = {
        {kGfxPipeSync, 0, 0},          {0xD9C0F9FAu, 0, 0},           {0xE3000F00u, 0, 0},
        {0xE3001402u, 0x00000C00u, 0}, {0xE3001201u, 0x00002000u, 0}, {0xE3000A01u, 0, 0},
        {0xE3000C00u, 0x00080000u, 0}, {0xE3001A01u, 0x00000030u, 0}, {0xE3001801u, 0x000000C0u, 0},
        {0xE3001700u, 0, 0},           {0xFCFFFFFFu, 0xFFFDF2F9u, 0}, {0xE200001Cu, 0x00504240u, 0},
        {kGfxEndList, 0, 0},
    };
    // The list is built on the first call and keeps its address. The draw code relies on that when
    // it calls this twice in one append, once for the 32-bit address and once for the pointer.
    return list;
}

const GfxCommand* frame_list() {
    static const GfxCommand list[] = {
        {0xD7000002u, 0, 0},
        gfx_command(0xFD843C7Fu, gfx_addr32(g_window_tex3), g_window_tex3),
        {0xD2F0F000u, 0, 0},
        gfx_command(0x01018030u, gfx_addr32(g_window_vertices), g_window_vertices),
        {0x0A066290u, 0x03108200u, 0},
        {0, 0x00010E60u, 0},
        gfx_command(0xFD843C7Fu, gfx_addr32(g_window_tex2), g_window_tex2),
        {0xD2F0F000u, 0, 0},
        {0x0A06E6B1u, 0x0B529280u, 0},
        {0, 0x00031EE0u, 0},
        gfx_command(0xFD843C3Fu, gfx_addr32(g_window_tex1), g_window_tex1),
        {0xD2F0F000u, 0, 0},
        {0x0A076AD2u, 0x1394A300u, 0},
        {0, 0x00052F60u, 0},
        {kGfxEndList, 0, 0},
    };
    return list;
}

const GfxCommand* plate_list() {
    static const GfxCommand list[] = {
        {0xD7000002u, 0, 0},           gfx_command(0xFD841C3Fu, gfx_addr32(g_plate_tex), g_plate_tex),
        {0xD2F0FA00u, 0, 0},           gfx_command(0x01004008u, gfx_addr32(g_plate_vertices), g_plate_vertices),
        {0x0A020000u, 0x03108200u, 0}, {kGfxEndList, 0, 0},
    };
    return list;
}

// The same three codes end the length scan in mMsg_load_text, so both places must agree on what
// closes a page.
bool ends_page(const uint8_t* t, int32_t p) {
    return t[p] == 0x7F && (t[p + 1] == 0 || t[p + 1] == 1 || t[p + 1] == 88);
}

void draw_lines(message_window* w, PlayState* play, TwoEndArena* list) {
    const float s = w->scale_y;
    // A window scaled to almost nothing has no readable lines, so the text is skipped.
    if (std::fabs(s) < 0.001f) return;
    const uint8_t* text = w->text->text;
    // The text starts 96 units left of the centre and 32 above it, both scaled: centre 160 at
    // scale 0.5 gives x 112. Four lines of 16 would fill the height evenly around the centre.
    const float x0 = w->centre_x - 96.0f * s;
    float y = w->centre_y - 32.0f * s;
    const bool voice_mark =
        (w->flags & kMsgFlagSpeech) &&
        ((w->flags & kMsgFlagExtended) || std::fabs(w->typing_countdown) >= 0.008f || w->stopped_at_code);
    // Stopping at the typing position is what makes the text appear letter by letter; the page is
    // laid out again on each draw.
    const int32_t end = std::min(w->text_position, kMsgTextLimit);
    int32_t pos = w->page_start;
    for (int32_t i = 0; i < w->lines_per_page; i++) {
        const int32_t start = pos;
        bool last = false;
        while (true) {
            if (pos >= end) {
                // The line that reaches the typed end is still drawn, and then the outer loop
                // stops.
                last = true;
                break;
            }
            if (text[pos] == 0xCD) {
                // The newline is counted in this line's length, which is why the style asks the
                // font code to skip newlines.
                pos++;
                break;
            }
            if (ends_page(text, pos)) {
                pos += font_code_length(text, pos);
                last = true;
                break;
            }
            pos += font_code_length(text, pos);
        }
        // The range is half open, so the last voiced letter belongs to one line even when it
        // stands at a line's start.
        const bool marked = voice_mark && w->last_voiced >= start && w->last_voiced < pos;
        FontLine line{};
        line.text = text + start;
        line.length = pos - start;
        // The lines after the first reuse the render and combine state that the first one set up.
        line.style = kFontProportional | kFontSkipNewlines | (i > 0 ? kFontNoRenderSetUp | kFontNoCombineSetUp : 0) |
                     (marked ? kFontVoiceMark : 0);
        line.x = x0;
        line.y = y;
        line.scale_x = line.scale_y = s;
        line.line_size = 1.0f;
        std::memcpy(line.colour, w->line_colours[i], 4);
        // The font code gets a slice of the text, so the position is made relative to the line's
        // start.
        line.voice_position = w->last_voiced - start;
        line.voice_window = w;
        font_draw_line(&line, play, list);
        // The flags are used up by the line that shows the mark, so the mark needs them set again
        // for a later draw.
        if (marked) w->flags &= ~(kMsgFlagSpeech | kMsgFlagExtended);
        y += 16.0f * s;
        if (last) break;
    }
}

} // namespace

void mMsg_load_graphics(void) {
    asset_read("assets/msg/con_kaiwa2_w1_tex.bin", g_window_tex1, sizeof g_window_tex1, 0, 0, 0);
    asset_read("assets/msg/con_kaiwa2_w2_tex.bin", g_window_tex2, sizeof g_window_tex2, 0, 0, 0);
    asset_read("assets/msg/con_kaiwa2_w3_tex.bin", g_window_tex3, sizeof g_window_tex3, 0, 0, 0);
    asset_read("assets/msg/con_kaiwa2_v.bin", g_window_vertices, sizeof g_window_vertices, 0, 0, 2);
    asset_read("assets/msg/con_namefuti_TXT.bin", g_plate_tex, sizeof g_plate_tex, 0, 0, 0);
    asset_read("assets/msg/con_kaiwaname_v.bin", g_plate_vertices, sizeof g_plate_vertices, 0, 0, 2);
}

// Offers the same six buffers that mMsg_load_graphics fills, under the asset names without folder
// and ending. A new or resized buffer has to be entered in both functions.
void message_asset_destinations(MsgAssetAdd add) {
    add("con_kaiwa2_w1_tex", g_window_tex1, sizeof g_window_tex1);
    add("con_kaiwa2_w2_tex", g_window_tex2, sizeof g_window_tex2);
    add("con_kaiwa2_w3_tex", g_window_tex3, sizeof g_window_tex3);
    add("con_kaiwa2_v", g_window_vertices, sizeof g_window_vertices);
    add("con_namefuti_TXT", g_plate_tex, sizeof g_plate_tex);
    add("con_kaiwaname_v", g_plate_vertices, sizeof g_plate_vertices);
    choice_asset_destinations(add);
    add("FONT_qvn_tex_font1", font_texture, sizeof font_texture);
    static constexpr const char* kGlyphs[5] = {"FONT_qvn_tex_jyouge", "FONT_qvn_tex_sayuu", "FONT_qvn_tex_cursor",
                                               "FONT_qvn_tex_next", "FONT_qvn_tex_choice"};
    // The name order must match the index order of font_special_glyphs, because position k links
    // the two.
    for (int k = 0; k < 5; k++) add(kGlyphs[k], font_special_glyphs[k], kFontGlyphBytes);
    item_name_destinations(add);
}

const GfxCommand* message_window_setup_list(void) { return setup_list(); }

void message_window_draw(PlayState* play) {
    message_window* w = message_window_record();
    if (!w->shown || !w->text_loaded) return;
    // Without a play state the global graph context is used instead.
    GraphContext* graph = play != nullptr ? play->state.graph : graph_context();
    TwoEndArena* list = font_list(graph, 1);
    font_begin(graph, 1);
    mtxstk_push();
    // Turns screen coordinates into offsets from the middle of a 320 by 240 screen in sixteenths,
    // with y upwards: centre (160, 180) gives (0, -960).
    mtxstk_translate((w->centre_x - 160.0f) * 16.0f, (120.0f - w->centre_y) * 16.0f, 0.0f, kMtxCompose);
    // The frame follows scale_x while draw_lines follows scale_y, so the two can differ during a
    // change of size.
    mtxstk_scale(w->scale_x, w->scale_x, w->scale_x, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    gfx_list_append(list, kGfxCallList, gfx_addr32(setup_list()), setup_list());
    gfx_list_append(list, 0xFA0000FFu,
                    msg_rgba(w->window_colour[0], w->window_colour[1], w->window_colour[2], w->window_colour[3]),
                    nullptr);
    gfx_list_append(list, kGfxCallList, gfx_addr32(frame_list()), frame_list());
    if (w->name_shown) {
        // The plate needs its own colour command, since the one sent before the frame would
        // otherwise still apply. Its alpha is fixed at 255, unlike the frame's.
        gfx_list_append(list, 0xFA0000FFu,
                        msg_rgba(w->name_plate_colour[0], w->name_plate_colour[1], w->name_plate_colour[2], 255),
                        nullptr);
        gfx_list_append(list, kGfxCallList, gfx_addr32(plate_list()), plate_list());
        uint8_t name[8];
        npc_actor_name(name, w->talker);
        // The name buffer holds 8 bytes without a terminator, so the trimmed length decides how
        // much is drawn.
        const uint8_t* c = w->name_text_colour;
        font_draw_text_ex(play, name, mMsg_trimmed_length(name, 8), w->name_x, w->name_y, c[0], c[1], c[2], c[3], 0, 1,
                          1.0f, 1.0f, 1);
    }
    if (w->cursor_shown && !w->advance_locked) {
        const uint8_t* c = w->cursor_colour;
        font_draw_special(play, 3, 257.0f, 136.0f, c[0], c[1], c[2], c[3], 0, 1.0f, 1.0f, 1);
    }
    mtxstk_pop();
    mtxstk_pop();
    // A refused message clears this flag in the text record, so the frame can appear without
    // lines. The answer window is drawn last and so lies over the text.
    if (w->text->loaded) draw_lines(w, play, list);
    choice_draw(&w->choice, play, 1);
}
