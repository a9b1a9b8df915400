/*
 * Writes the display-list commands that put the renderer into a known state and draw screen-wide
 * effects. The functions follow three patterns: those given a graph append to the head of one of
 * its list buffers, those given a cursor write there and hand on the next free position, and the
 * tile-size builders return a small finished sub-list for the caller to reference. Render modes
 * live in constant lists that are reached by a call command, so changing mode costs one command in
 * the calling list. Sub-lists taken from the opaque buffer's tail share its space with the frame's
 * own commands and last only until the buffers are set up again.
 */
#include "game/gfx_setup.h"
#include "game/gfx_list.h"

#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "game/view.h"

#include <initializer_list>

namespace {

constexpr uint32_t kSetTexture = 0xD7000000u;
constexpr uint32_t kFillColour = 0xF7000000u;
constexpr uint32_t kFillRect = 0xF6000000u;
constexpr uint32_t kTexRect = 0xE4000000u;
constexpr uint32_t kTexRectS = 0xE1000000u;
constexpr uint32_t kTexRectStep = 0xF1000000u;
constexpr uint32_t kFogColour = 0xF8000000u;
constexpr uint32_t kFogRange = 0xDB080000u;
// The lower right corner in quarter pixels of the 640 by 480 target: 640 * 4 << 12 | 480 * 4 gives
// 0xA00780.
constexpr uint32_t kScissorFull = 0x00A00780u;

// Each static list opens with this, because primitives still in the pipe must finish before modes
// or colours change under them. Being constexpr, it also lets the tables below be constant data.
constexpr GfxCommand sync() { return {kGfxPipeSync, 0, 0}; }
// A called list needs this to return to its caller; without it the interpreter would read on past
// the array.
constexpr GfxCommand end() { return {kGfxEndList, 0, 0}; }

// Returns the following slot rather than moving the caller's cursor, so writers can be nested, as
// in call(put(...), list). Room is not checked: the caller must have space for each command
// written.
GfxCommand* put(GfxCommand* cursor, uint32_t w0, uint32_t w1, const void* ptr = nullptr) {
    *cursor = gfx_command(w0, w1, ptr);
    return cursor + 1;
}

// Unlike gfx_put_call this has no null test, so it must be given a real list.
GfxCommand* call(GfxCommand* cursor, const GfxCommand* list) {
    return put(cursor, kGfxCallList, gfx_addr32(list), list);
}

void call_from(GraphContext* graph, GraphList l, const GfxCommand* list) {
    gfx_list_append(graph_list(graph, l), kGfxCallList, gfx_addr32(list), list);
}

// Sets the primitive colour to opaque white so that a colour left by earlier drawing does not
// carry over. The sync comes first because the colour may still be in use.
GfxCommand* white_prim(GfxCommand* cursor) {
    cursor = put(cursor, kGfxPipeSync, 0);
    return put(cursor, kGfxPrimColour | 0x80, 0xFFFFFFFFu);
}

// Packs the tile's upper left corner, counted in quarter texels. The mask sets where the start
// wraps: 0xFFF after 4096 units, 0x7FF after 2048. Masking also keeps a negative s or t inside its
// own field.
uint32_t tile_size_w0(int32_t s, int32_t t, uint32_t mask) {
    return kGfxTileSize | (static_cast<uint32_t>(s) & mask) << 12 | (static_cast<uint32_t>(t) & mask);
}
// Packs the last texel covered, not the one after it, hence the - 4. With s = 8 and a width of 32
// the field is 8 + 128 - 4 = 132. The tile number is left at 0; gfx_two_tile_sizes adds its own
// bits above these.
uint32_t tile_size_w1(int32_t s, int32_t t, int32_t width, int32_t height) {
    return (static_cast<uint32_t>(s + 4 * width - 4) & 0xFFF) << 12 |
           (static_cast<uint32_t>(t + 4 * height - 4) & 0xFFF);
}

// A second layout under the same opcode: 13-bit positions and sizes stored less one, so a width of
// 32 is kept as 31.
GfxCommand scroll_tile(int32_t tile, int32_t x, int32_t y, int32_t width, int32_t height) {
    const auto w0 =
        kGfxTileSize | (static_cast<uint32_t>(x) & 0x1FFF) << 11 | (static_cast<uint32_t>(width - 1) & 0x3FF);
    // Bit 31 is never set by tile_size_w1 or the tile bits joined to it, so it distinguishes this
    // layout from the corner form. The tile number is not masked here and must be small enough to
    // stay below that bit.
    const auto w1 = 0x80000000u | static_cast<uint32_t>(tile) << 24 | (static_cast<uint32_t>(y) & 0x1FFF) << 11 |
                    (static_cast<uint32_t>(height - 1) & 0x3FF);
    return {w0, w1, 0};
}

// Null when the list's free space is used up (the tail never runs into the head).
GfxCommand* opaque_tail(GraphContext* graph, uint32_t commands) {
    // The count must cover every command the caller then stores, the end command included; the
    // constants in the header keep the two in step.
    return static_cast<GfxCommand*>(
        two_end_arena_take_tail(graph_list(graph, kListOpaque), commands * sizeof(GfxCommand)));
}

} // namespace

// clang-format off
const GfxCommand gfx_list_frame_setup[] = {
    sync(), {kSetTexture, 0xFFFFFFFFu, 0}, {0xFCFFFFFFu, 0xFFFE793Cu, 0}, {0xEF382C30u, 0, 0},
    {0xD9000000u, 0x00220405u, 0}, {kGfxScissor, kScissorFull, 0}, {0xF9000000u, 8, 0},
    {0xDB040004u, 0, 2}, {0xDB04000Cu, 0, 2}, {0xDB040014u, 0, 0xFFFE}, {0xDB04001Cu, 0, 0xFFFE}, end()};
// The default state for most gfx_setup_ functions. It carries no scissor, so whatever scissor is
// in force stays.
const GfxCommand gfx_list_common[] = {
    sync(), {0xD7000002u, 0xFFFFFFFFu, 0}, {0xFC127E03u, 0xFF0FF3FFu, 0}, {0xEF182C10u, 0xC8112078u, 0},
    {0xD9000000u, 0x00230405u, 0}, end()};
const GfxCommand gfx_list_debug_translucent[] = {
    sync(), {0xD7000000u, 0xFFFFFFFFu, 0}, {0xFC327E64u, 0xFFFFF7FBu, 0}, {0xEF082C10u, 0x005049D8u, 0},
    {0xD9000000u, 0x00220405u, 0}, end()};
const GfxCommand gfx_list_b[] = {
    sync(), {0xD7000002u, 0xFFFFFFFFu, 0}, {0xFC11FE23u, 0xFFFFF3F9u, 0}, {0xEF00AC30u, 0x00553049u, 0},
    {0xD9000000u, 0x00200004u, 0}, end()};
const GfxCommand gfx_list_c[] = {
    sync(), {0xD7000002u, 0xFFFFFFFFu, 0}, {0xFC11FE23u, 0xFFFFF7FBu, 0}, {0xEF082C10u, 0x00504A50u, 0},
    {0xD9000000u, 0x00200005u, 0}, end()};
const GfxCommand gfx_list_d[] = {
    sync(), {0xD7000002u, 0xFFFFFFFFu, 0}, {0xFC119623u, 0xFF2FFFFFu, 0}, {0xEF082C10u, 0x00504341u, 0},
    {0xD9000000u, 0x00200004u, 0}, end()};
const GfxCommand gfx_list_e[] = {
    sync(), {0xD7000002u, 0xFFFFFFFFu, 0}, {0xFC127E60u, 0xFFFFF3F8u, 0}, {0xEF18AC10u, 0xC8113078u, 0},
    {0xD9000000u, 0x00230405u, 0}, end()};
const GfxCommand gfx_list_f[] = {
    sync(), {0xD7000002u, 0xFFFFFFFFu, 0}, {0xFC127E60u, 0xFFFFF3F8u, 0}, {0xEF18AC10u, 0xC8113078u, 0},
    {0xD9000000u, 0x00230005u, 0}, end()};
const GfxCommand gfx_list_g[] = {
    sync(), {0xD7000002u, 0xFFFFFFFFu, 0}, {0xFC127E60u, 0xFFFFF3F8u, 0}, {0xEF18AC10u, 0xC8104340u, 0},
    {0xD9000000u, 0x00230005u, 0}, end()};
const GfxCommand gfx_list_h[] = {
    sync(), {0xD7000002u, 0xFFFFFFFFu, 0}, {0xFCFF9DFFu, 0xFFFDFE38u, 0}, {0xEF182C10u, 0xC8104F50u, 0},
    {0xD9000000u, 0x00210005u, 0}, end()};
// The rectangle is the one gfx_fill_rect makes for 0, 0, 320, 240: 640 << 14 | 480 << 2 is
// 0xA00780. The colour must be set before the call, and the closing sync lets the caller change
// modes straight after.
const GfxCommand gfx_list_fade_colour[] = {
    sync(), {0xEF802C30u, 0x00504340u, 0}, {0xFCFFFFFFu, 0xFFFDF6FBu, 0}, {0xF6A00780u, 0, 0}, sync(), end()};
// The same screen in the inclusive form of gfx_fill_rect_inclusive: 639 << 14 | 479 << 2 is
// 0x9FC77C.
const GfxCommand gfx_list_fade_fill[] = {
    sync(), {0xEFB02C30u, 0, 0}, {0xF69FC77Cu, 0, 0}, sync(), end()};
// clang-format on

void gfx_frame_setup(GraphContext* graph, uint8_t red, uint8_t green, uint8_t blue) {
    for (GraphList l : {kListOpaque, kListTranslucent, kListOverlay, kListFont, kListPreShadow})
        call_from(graph, l, gfx_list_frame_setup);
    for (GraphList l : {kListPostShadow, kListShadow, kListLate}) call_from(graph, l, gfx_list_common);
    // The lists that start with gfx_list_common get no scissor from it, so the full-screen one is
    // appended to all eight lists here. The head list is left without set-up.
    for (GraphList l : {kListOpaque, kListTranslucent, kListOverlay, kListFont, kListShadow, kListLate, kListPreShadow,
                        kListPostShadow})
        gfx_list_append(graph_list(graph, l), kGfxScissor, kScissorFull, nullptr);
    engine_services().QC_QFWDisplay_setClearColor(red, green, blue);
    font_list_prepare(graph);
}

void gfx_setup_opaque(GraphContext* graph) { call_from(graph, kListOpaque, gfx_list_common); }
void gfx_setup_translucent(GraphContext* graph) { call_from(graph, kListTranslucent, gfx_list_common); }
void gfx_setup_translucent_b(GraphContext* graph) { gfx_setup_translucent(graph); }
void gfx_setup_shadow(GraphContext* graph) { call_from(graph, kListShadow, gfx_list_common); }
void gfx_setup_pre_shadow(GraphContext* graph) { call_from(graph, kListPreShadow, gfx_list_common); }
void gfx_setup_late(GraphContext* graph) { call_from(graph, kListLate, gfx_list_common); }

// The list-buffer counterpart of call followed by white_prim. The colour comes after the call so
// that it holds whatever the set-up list did.
void gfx_setup_opaque_prim(GraphContext* graph) {
    TwoEndArena* list = graph_list(graph, kListOpaque);
    call_from(graph, kListOpaque, gfx_list_e);
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    gfx_list_append(list, kGfxPrimColour | 0x80, 0xFFFFFFFFu, nullptr);
}
void gfx_setup_opaque_b(GraphContext* graph) { call_from(graph, kListOpaque, gfx_list_b); }
void gfx_setup_translucent_debug(GraphContext* graph) {
    call_from(graph, kListTranslucent, gfx_list_debug_translucent);
}
void gfx_setup_translucent_c(GraphContext* graph) { call_from(graph, kListTranslucent, gfx_list_c); }

GfxCommand* gfx_call_list_b(GfxCommand* cursor) { return call(cursor, gfx_list_b); }
GfxCommand* gfx_call_list_h(GfxCommand* cursor) { return call(cursor, gfx_list_h); }
GfxCommand* gfx_call_list_f_prim(GfxCommand* cursor) { return white_prim(call(cursor, gfx_list_f)); }
GfxCommand* gfx_call_list_g_prim(GfxCommand* cursor) { return white_prim(call(cursor, gfx_list_g)); }
// The extra command follows the call so that it acts on the state list d leaves behind.
GfxCommand* gfx_call_list_d_nodither(GfxCommand* cursor) { return put(call(cursor, gfx_list_d), 0xE3001801u, 0xC0); }

// Packs the colour into 16 bits and repeats it in both halves, as a fill colour covers two 16-bit
// pixels. The 0x2000 bit moves down by 3 and then 10 places to become bit 0, so the lowest bit is
// always set. Opaque black, 0x000000FF, becomes 0x20FF, then 0x4FF, then 1, and returns
// 0x00010001.
uint32_t gfx_fill_word(uint32_t c) {
    uint32_t x = ((c >> 3) & 0x1F000000u) | c;
    x = (x & 0xFFF83FFFu) | 0x2000u;
    x = ((x >> 3) | c) >> 10;
    return x << 16 | x;
}

// Chooses by alpha. At 0 nothing is written and the cursor stays put; at 255 the screen is filled
// outright; from 1 to 254 the colour goes into the primitive colour and gfx_list_fade_colour draws
// the rectangle. Two commands are written in either drawing case.
void gfx_set_fade_colour(GfxCommand** cursor, uint32_t colour) {
    const uint32_t alpha = colour & 0xFF;
    if (alpha == 0) return;
    if (alpha == 255) {
        *cursor = call(put(*cursor, kFillColour, gfx_fill_word(colour)), gfx_list_fade_fill);
    } else {
        *cursor = call(put(*cursor, kGfxPrimColour, colour), gfx_list_fade_colour);
    }
}
void gfx_set_fade_colour_at(GfxCommand** cursor, uint32_t colour) { gfx_set_fade_colour(cursor, colour); }

GfxCommand* gfx_fill_rect(GfxCommand* cursor, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Shifting by 15 and 3 instead of 14 and 2 does the doubling: 320 << 15 equals 640 << 14. The
    // mask keeps nine bits, so coordinates from 0 to 511 survive and negative ones wrap.
    const auto c = [](int32_t v) { return static_cast<uint32_t>(v) & 0x1FF; };
    return put(cursor, kFillRect | c(right) << 15 | c(bottom) << 3, c(left) << 15 | c(top) << 3);
}

// Right and bottom name the last pixel filled after doubling, so 320 becomes 639 where
// gfx_fill_rect writes 640.
GfxCommand* gfx_fill_rect_inclusive(GfxCommand* cursor, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const auto c = [](int32_t v) { return static_cast<uint32_t>(v) & 0x3FF; };
    return put(cursor, kFillRect | c(2 * right - 1) << 14 | c(2 * bottom - 1) << 2,
               c(2 * left) << 14 | c(2 * top) << 2);
}

namespace {

// The three commands of a texture rectangle over doubled coordinates (10.2 on 640 by 480).
GfxCommand* texture_rect_doubled(GfxCommand* cursor, int32_t left2, int32_t top2, int32_t right2, int32_t bottom2,
                                 int32_t tile, int32_t s, int32_t t, int32_t dsdx, int32_t dtdy) {
    // Twelve bits hold 0 to 4095, and a negative edge would wrap to a large one. Callers with
    // edges off the left or top need the clipped variant.
    const auto c = [](int32_t v) { return static_cast<uint32_t>(v) & 0xFFF; };
    cursor = put(cursor, kTexRect | c(right2) << 12 | c(bottom2),
                 (static_cast<uint32_t>(tile) & 7) << 24 | c(left2) << 12 | c(top2));
    // The start and the step are continuations of the first command and must directly follow it.
    // Masking the low half keeps a negative t from overwriting s.
    cursor = put(cursor, kTexRectS, static_cast<uint32_t>(s) << 16 | (static_cast<uint32_t>(t) & 0xFFFF));
    // The doubled rectangle has twice as many pixels each way, so each advances half as far
    // through the texture: a step of 1024 is sent as 512.
    return put(cursor, kTexRectStep,
               static_cast<uint32_t>(dsdx >> 1) << 16 | (static_cast<uint32_t>(dtdy >> 1) & 0xFFFF));
}

// How far the texture start moves for an edge clipped at 0: only in the direction of the step.
int32_t clip_shift(int32_t step, int32_t edge2) {
    if (edge2 >= 0) return 0;
    // For an edge of -40 quarter pixels, doubled to -80, and a step of 1024 this is (512 * -80) >>
    // 7 = -320. The caller subtracts it, so the texture start moves on by 320.
    const int32_t e = ((step >> 1) * edge2) >> 7;
    if ((step < 0 && e > 0) || (step >= 0 && e < 0)) return e;
    return 0;
}

} // namespace

GfxCommand* gfx_texture_rectangle(GfxCommand* cursor, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                  int32_t tile, int32_t s, int32_t t, int32_t dsdx, int32_t dtdy) {
    return texture_rect_doubled(cursor, left * 2, top * 2, right * 2, bottom * 2, tile, s, t, dsdx, dtdy);
}

GfxCommand* gfx_texture_rectangle_clipped(GfxCommand* cursor, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                          int32_t tile, int32_t s, int32_t t, int32_t dsdx, int32_t dtdy) {
    const int32_t l2 = left * 2, t2 = top * 2;
    // The shifts need the unclamped edges, so they are taken before pos() brings those up to 0. A
    // rectangle wholly off the left or top collapses to zero size there.
    s -= clip_shift(dsdx, l2);
    t -= clip_shift(dtdy, t2);
    const auto pos = [](int32_t v) { return v > 0 ? v : 0; };
    return texture_rect_doubled(cursor, pos(l2), pos(t2), pos(right * 2), pos(bottom * 2), tile, s, t, dsdx, dtdy);
}

GfxCommand* gfx_set_fog(GfxCommand* cursor, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, int32_t near_z,
                        int32_t far_z) {
    cursor = put(cursor, kFogColour,
                 static_cast<uint32_t>(red) << 24 | static_cast<uint32_t>(green) << 16 |
                     static_cast<uint32_t>(blue) << 8 | alpha);
    uint32_t range = 0;
    // Equal distances would divide by zero; the range is then sent as 0.
    if (near_z != far_z) {
        const int32_t span = far_z - near_z;
        const auto offset = static_cast<int32_t>((128000.0f - 256.0f * static_cast<float>(near_z)) / span);
        const auto mult = static_cast<int32_t>(128000.0f / static_cast<float>(span));
        // The multiplier takes the high half and the offset the low half. For 996 and 1000 the
        // span is 4, the multiplier 32000 (0x7D00) and the offset -31744 (0x8400), giving
        // 0x7D008400.
        range = (static_cast<uint32_t>(offset) & 0xFFFF) | static_cast<uint32_t>(mult) << 16;
    }
    *cursor = GfxCommand{kFogRange, range, range};
    return cursor + 1;
}

// The sub-list sits inside the list being written, behind the branch that gfx_alloc_in_list places
// over it. It does not run in passing: the caller has to call the returned address.
GfxCommand* gfx_tile_size_in_list(GfxCommand** cursor, int32_t s, int32_t t, int32_t width, int32_t height) {
    auto* list = static_cast<GfxCommand*>(gfx_alloc_in_list(cursor, kGfxTileSizeInListCommands * sizeof(GfxCommand)));
    list[0] = {kGfxTileSync, 0, 0};
    list[1] = {tile_size_w0(s, t, 0xFFF), tile_size_w1(s, t, width, height), 0};
    list[2] = end();
    return list;
}

// Returns null when the opaque buffer is full, so the result must be tested before it is used.
GfxCommand* gfx_tile_size_tail(GraphContext* graph, int32_t s, int32_t t, int32_t width, int32_t height) {
    GfxCommand* list = opaque_tail(graph, kGfxTileSizeTailCommands);
    if (list == nullptr) return list;
    list[0] = {kGfxTileSync, 0, 0};
    list[1] = {tile_size_w0(s, t, 0x7FF), tile_size_w1(s, t, width, height), 0};
    list[2] = end();
    return list;
}

GfxCommand* gfx_two_tile_sizes(GraphContext* graph, int32_t tile1, int32_t s1, int32_t t1, int32_t w1, int32_t h1,
                               int32_t tile2, int32_t s2, int32_t t2, int32_t w2, int32_t h2) {
    GfxCommand* list = opaque_tail(graph, kGfxTwoTileSizesCommands);
    if (list == nullptr) return list;
    // Three bits from bit 24 up, clear of the two 12-bit corner fields below them.
    const auto tile_bits = [](int32_t tile) { return (static_cast<uint32_t>(tile) & 7) << 24; };
    list[0] = {kGfxTileSync, 0, 0};
    list[1] = {tile_size_w0(s1, t1, 0x7FF), tile_bits(tile1) | tile_size_w1(s1, t1, w1, h1), 0};
    list[2] = {kGfxTileSync, 0, 0};
    list[3] = {tile_size_w0(s2, t2, 0x7FF), tile_bits(tile2) | tile_size_w1(s2, t2, w2, h2), 0};
    list[4] = end();
    return list;
}

GfxCommand* gfx_tile_size_list(GraphContext* graph, int32_t x, int32_t y, int32_t width, int32_t height) {
    GfxCommand* list = opaque_tail(graph, kGfxTileSizeListCommands);
    if (list == nullptr) return list;
    list[0] = scroll_tile(0, x, y, width, height);
    list[1] = end();
    return list;
}

// Both scrolls are set by one call, so a two-layer texture needs only a single sub-list. Null when
// the buffer is full.
GfxCommand* gfx_two_tile_scroll(GraphContext* graph, int32_t tile1, int32_t x1, int32_t y1, int32_t w1, int32_t h1,
                                int32_t tile2, int32_t x2, int32_t y2, int32_t w2, int32_t h2) {
    GfxCommand* list = opaque_tail(graph, kGfxTwoTileScrollCommands);
    if (list == nullptr) return list;
    list[0] = scroll_tile(tile1, x1, y1, w1, h1);
    list[1] = scroll_tile(tile2, x2, y2, w2, h2);
    list[2] = end();
    return list;
}
