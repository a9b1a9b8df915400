/*
 * Builds the command lists that draw textured quads, and appends to a frame's list the commands
 * that set up and call them. Each builder wraps a model's fixed array in a Writer, sets modes and
 * combiner through head, loads its textures, draws its quads and closes the list. The lists refer
 * to textures, palettes and vertices by pointer or segment, so that storage has to outlive the
 * model. Commands run in order, so a draw must append its segments, colours and matrix before
 * effect_call.
 */
#include "effect/ef_draw.h"

#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

// Combiner inputs.
constexpr uint32_t kCcCombined = 0, kCcTexel0 = 1, kCcTexel1 = 2, kCcPrim = 3, kCcEnv = 5, kCcPrimLod = 14;
// Alpha inputs have their own numbering: the level-of-detail fraction is 14 for colour but 6 here,
// so the two sets cannot be mixed.
constexpr uint32_t kAcCombined = 0, kAcTexel0 = 1, kAcTexel1 = 2, kAcPrim = 3, kAcPrimLod = 6, kAcZero = 7;

struct CombineCycle {
    uint32_t a, b, c, d;     // colour (a - b) x c + d
    uint32_t aa, ab, ac, ad; // alpha
};

// Packs both cycles into one combiner command, whose fields are interleaved between the two words.
// The masks follow the field widths: 4 bits for colour a and b, 5 for c, 3 for d and the alpha
// inputs.
GfxCommand combine(const CombineCycle& c0, const CombineCycle& c1) {
    const uint32_t w0 = 0xFC000000u | (c0.a & 0xF) << 20 | (c0.c & 0x1F) << 15 | (c0.aa & 7) << 12 | (c0.ac & 7) << 9 |
                        (c1.a & 0xF) << 5 | (c1.c & 0x1F);
    const uint32_t w1 = (c0.b & 0xF) << 28 | (c1.b & 0xF) << 24 | (c1.aa & 7) << 21 | (c1.ac & 7) << 18 |
                        (c0.d & 7) << 15 | (c0.ab & 7) << 12 | (c0.ad & 7) << 9 | (c1.d & 7) << 6 | (c1.ab & 7) << 3 |
                        (c1.ad & 7);
    return {w0, w1, 0};
}

// Texture intensity between the environment and primitive colours; alpha texture x primitive.
constexpr CombineCycle kMapCycle{kCcPrim, kCcEnv, kCcTexel0, kCcEnv, kAcTexel0, kAcZero, kAcPrim, kAcZero};
// Reads the result of the cycle before it, so it can only stand second, after kBlendTiles.
constexpr CombineCycle kMapCombined{kCcPrim, kCcEnv, kCcCombined, kCcEnv, kAcCombined, kAcZero, kAcPrim, kAcZero};
// Tile 0 into tile 1 by the primitive level-of-detail fraction.
constexpr CombineCycle kBlendTiles{kCcTexel1, kCcTexel0, kCcPrimLod, kCcTexel0,
                                   kAcTexel1, kAcTexel0, kAcPrimLod, kAcTexel0};

// Cycle type in bits 20-21 of the high word, a colour-indexed palette in bits 14-15; the blender
// draws over what is there by the combined alpha.
constexpr uint32_t kOtherModeHigh = 0x082C10u, kTwoCycle = 1u << 20, kPaletteOn = 2u << 14;
constexpr uint32_t kTranslucentSurface = 0x005049D8u;
constexpr uint32_t kFormatI = 4, kFormatCi = 2, kFormatRgba = 0;
// Texture memory counts in 64-bit words: a 32 x 32 texture at 4 bits is 512 bytes, or 64 words, so
// tile 1 starts right behind tile 0. Palettes go in the upper half, from word 256.
constexpr uint32_t kTmemTile1 = 64, kTmemPalette = 256;

// Appends commands to a model's array without running past it: when the array is full, further
// commands are dropped silently. The longest list effect_model_build can make, with two palette
// textures, both colours and both calls, takes 39 commands before the end.
class Writer {
public:
    // The last of the 48 slots is held back for the end command, which is why end() can write
    // without a check.
    explicit Writer(EffectModel* model) : at_(model->list), end_(model->list + kEffectModelCommands - 1) {}
    void put(uint32_t w0, uint32_t w1, const void* ptr = nullptr) {
        if (at_ < end_) *at_++ = gfx_command(w0, w1, ptr);
    }
    void put(const GfxCommand& c) {
        if (at_ < end_) *at_++ = c;
    }
    void end() { *at_ = gfx_command(kGfxEndList, 0, nullptr); }

private:
    GfxCommand* at_;
    GfxCommand* end_;
};

// With no data the command carries a segment address instead, resolved when the list runs, so each
// draw can show another texture through the same model.
void image(Writer& w, uint32_t format, uint32_t size, const void* data, uint32_t segment) {
    w.put(0xFD000000u | format << 21 | size << 19, data != nullptr ? 0 : segment, data);
}

void load_palette(Writer& w, const void* palette, uint32_t segment) {
    image(w, kFormatRgba, 2, palette, segment);
    w.put(kGfxTileSync, 0);
    w.put(0xF5000000u | kTmemPalette, 7u << 24);
    w.put(0xE6000000u, 0);
    // The count field holds the last index, so 15 loads 16 entries.
    w.put(0xF0000000u, 7u << 24 | 15u << 14);
    w.put(kGfxPipeSync, 0);
}

// A 32 x 32 texture at 4 bits into a tile: loaded as 16-bit units, two 64-bit words a row.
void load_texture(Writer& w, const EffectTextureSource& t, uint32_t tile, uint32_t tmem) {
    const uint32_t format = t.indexed() ? kFormatCi : kFormatI;
    // The palette has to come first: it sets the current image too, and after the texture's image
    // command it would make the block load read the palette.
    if (t.indexed()) load_palette(w, t.palette, t.palette_segment);
    image(w, format, 2, t.texture, t.segment);
    w.put(kGfxTileSync, 0);
    // The load tile takes 16-bit units, as the image does.
    w.put(0xF5000000u | format << 21 | 2u << 19 | tmem, 7u << 24);
    w.put(0xE6000000u, 0);
    // Loads 256 units of 16 bits, written as last index 255, which is 512 bytes. The row step is
    // 2048 divided by the 2 words of a row, 0x400.
    w.put(0xF3000000u, 7u << 24 | 255u << 12 | 0x400u);
    w.put(kGfxPipeSync, 0);
    // Describes the same memory again as 4-bit texels for drawing. The mask of 5 bits each way
    // makes coordinates repeat after 32 texels.
    w.put(0xF5000000u | format << 21 | 2u << 9 | tmem, tile << 24 | 5u << 14 | 5u << 4);
    w.put(kGfxTileSize, tile << 24 | (31u << 2) << 12 | (31u << 2));
}

// Loads the vertices at index `first` and draws each four as triangles 0 1 2 and 0 2 3, so the
// corners must run round the quad, as effect_quad_fill lays them out. A remainder of count below
// four is loaded but not drawn.
void quads(Writer& w, const GfxVertex* v, uint32_t first, uint32_t count) {
    w.put(0x01000000u | count << 12 | ((first + count) & 0x7F) << 1, 0, v);
    for (uint32_t q = 0; q < count / 4; q++) {
        const uint32_t a = first + 4 * q;
        w.put(0x06000000u | a << 17 | (a + 1) << 9 | (a + 2) << 1, a << 17 | (a + 2) << 9 | (a + 3) << 1);
    }
}

// Lighting off: the shade is the vertex colour.
constexpr uint32_t kGeometryNoLighting = 0xD9000000u | (~0x00020000u & 0xFFFFFFu);

void head(Writer& w, uint32_t high, const GfxCommand& combiner) {
    w.put(kGfxPipeSync, 0);
    w.put(kGeometryNoLighting, 0);
    // This command replaces the whole mode state, so the cycle type and palette bits have to be in
    // `high` already.
    w.put(0xEF000000u | high, kTranslucentSurface);
    w.put(combiner);
}

} // namespace

void effect_model_one_cycle(EffectModel* model, EffectTextureSource texture, const GfxVertex* vertices, bool has_env,
                            uint32_t env) {
    Writer w(model);
    // One-cycle mode takes the same settings in both halves of the combiner, hence the cycle
    // passed twice.
    head(w, kOtherModeHigh | (texture.indexed() ? kPaletteOn : 0), combine(kMapCycle, kMapCycle));
    if (has_env) w.put(0xFB000000u, env);
    load_texture(w, texture, 0, 0);
    w.put(0xD7000002u, 0xFFFFFFFFu);
    quads(w, vertices, 0, kEffectQuadVertices);
    w.end();
}

// Both textures come from segments and are read as intensity, so a draw must set segments 8 and 9
// and the primitive colour before calling the model.
void effect_model_two_cycle(EffectModel* model, const GfxVertex* vertices, const uint32_t* combiner) {
    Writer w(model);
    head(w, kOtherModeHigh | kTwoCycle,
         combiner != nullptr ? GfxCommand{combiner[0], combiner[1], 0} : combine(kBlendTiles, kMapCombined));
    load_texture(w, {nullptr, kEffectSegment8, nullptr}, 0, 0);
    load_texture(w, {nullptr, kEffectSegment9, nullptr}, 1, kTmemTile1);
    w.put(0xD7000002u, 0xFFFFFFFFu);
    quads(w, vertices, 0, kEffectQuadVertices);
    w.end();
}

void effect_model_two_parts(EffectModel* model, EffectTextureSource first, EffectTextureSource second,
                            const GfxVertex* vertices) {
    Writer w(model);
    // The mode is set once for both quads, so one indexed source turns the palette on for the two
    // of them.
    const bool palette = first.indexed() || second.indexed();
    head(w, kOtherModeHigh | (palette ? kPaletteOn : 0), combine(kMapCycle, kMapCycle));
    w.put(0xD7000002u, 0xFFFFFFFFu);
    load_texture(w, first, 0, 0);
    w.put(0x01000000u | 8u << 12 | 8u << 1, 0, vertices);
    w.put(0x06000000u | 0u << 17 | 1u << 9 | 2u << 1, 0u << 17 | 2u << 9 | 3u << 1);
    // The second texture overwrites the first in tile 0, so the first quad must be drawn before
    // this load. Vertices 4 to 7 stay loaded from the single vertex command above.
    load_texture(w, second, 0, 0);
    w.put(0x06000000u | 4u << 17 | 5u << 9 | 6u << 1, 4u << 17 | 6u << 9 | 7u << 1);
    w.end();
}

void effect_quad_fill(GfxVertex* v, int16_t half) {
    const int16_t corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; i++) {
        v[i] = {};
        v[i].x = static_cast<int16_t>(corners[i][0] * half);
        v[i].y = static_cast<int16_t>(corners[i][1] * half);
        // Texture coordinates have 5 fraction bits, so 1024 is 32 texels. t runs against y, which
        // puts the texture's first row at the top.
        v[i].s = static_cast<int16_t>(corners[i][0] > 0 ? 1024 : 0);
        v[i].t = static_cast<int16_t>(corners[i][1] > 0 ? 0 : 1024);
        v[i].color[0] = v[i].color[1] = v[i].color[2] = v[i].color[3] = 255;
    }
}

TwoEndArena* effect_translucent(PlayState* play) { return graph_list(play->state.graph, kListTranslucent); }

// The fraction sits in the low byte of the first word: in the two-cycle models 0 shows tile 0, 128
// about half of each, and 255 almost wholly tile 1.
void effect_prim_colour(TwoEndArena* list, uint8_t lod, uint32_t rgba) {
    gfx_list_append(list, kGfxPrimColour | lod, rgba, nullptr);
}
void effect_env_colour(TwoEndArena* list, uint32_t rgba) { gfx_list_append(list, 0xFB000000u, rgba, nullptr); }
void effect_segment(TwoEndArena* list, uint32_t segment, const void* data, uint64_t bytes) {
    gfx_list_append(list, gfx_segment(segment, data, bytes, GfxShows::data));
}
void effect_segment(TwoEndArena* list, uint32_t segment, const EffectTexture* texture) {
    effect_segment(list, segment, texture, sizeof(EffectTexture));
}
void effect_segment(TwoEndArena* list, uint32_t segment, const EffectPalette* palette) {
    effect_segment(list, segment, palette, sizeof(EffectPalette));
}
void effect_list_segment(TwoEndArena* list, uint32_t segment, const GfxCommand* shown, uint32_t commands) {
    gfx_list_append(list, gfx_segment(segment, shown, uint64_t{commands} * sizeof(GfxCommand), GfxShows::list));
}
void effect_call(TwoEndArena* list, const EffectModel* model) {
    gfx_list_append(list, kGfxCallList, gfx_addr32(model->list), model->list);
}

void effect_push_scaled_matrix(PlayState* play, const Vec3f* position, const Vec3f* scale) {
    gfx_setup_translucent(play->state.graph);
    // The translation must come first, since the scale composes onto it; vertices are then scaled
    // about their own origin before being moved.
    mtxstk_translate(position->x, position->y, position->z, 0);
    mtxstk_scale(scale->x, scale->y, scale->z, kMtxCompose);
    effect_load_stack_matrix(play);
}

void effect_load_stack_matrix(PlayState* play) {
    Q64Mtx* m = mtxstk_alloc_fixed(play->state.graph);
    // When no matrix could be allocated nothing is appended, and the matrix loaded earlier stays
    // in force.
    if (m != nullptr) gfx_list_append(effect_translucent(play), 0xDA380003u, gfx_addr32(m), m);
}

void effect_model_build(EffectModel* model, const EffectModelSpec& spec, const GfxVertex* vertices) {
    Writer w(model);
    // A palette alone does not make a second tile; it needs a texture or a segment.
    const bool two = spec.tile1.texture != nullptr || spec.tile1.segment != 0;
    head(w, kOtherModeHigh | (two ? kTwoCycle : 0) | (spec.tile0.indexed() ? kPaletteOn : 0),
         two ? combine(kBlendTiles, kMapCombined) : combine(kMapCycle, kMapCycle));
    // The fraction byte is zero here, so a primitive colour in the model also resets the blend a
    // draw has set to tile 0.
    if (spec.has_prim) w.put(kGfxPrimColour, spec.prim);
    if (spec.has_env) w.put(0xFB000000u, spec.env);
    load_texture(w, spec.tile0, 0, 0);
    if (two) load_texture(w, spec.tile1, 1, kTmemTile1);
    // A list a draw puts in the segment (tile positions, render mode) runs before the quads.
    if (spec.call_segment != 0) w.put(kGfxCallList, spec.call_segment << 24);
    // Call segments are plain numbers shifted into an address, 9 giving 0x09000000, whereas the
    // tile segments are already full addresses.
    if (spec.call_segment_2 != 0) w.put(kGfxCallList, spec.call_segment_2 << 24);
    w.put(0xD7000002u, 0xFFFFFFFFu);
    quads(w, vertices, 0, kEffectQuadVertices);
    w.end();
}
