// Drawing of the effect types: the model lists authored over the effect assets (textures of 32 x
// 32 texels at 4 bits, 16-entry palettes, vertex lists of quads) in the two colour-combine modes
// of the effects, and the commands a draw appends to the translucent list.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/gfx_list.h"

struct GraphContext;
struct PlayState;
struct TwoEndArena;

inline constexpr uint32_t kEffectTextureBytes = 512; // 32 x 32 texels at 4 bits
inline constexpr uint32_t kEffectPaletteBytes = 32;  // 16 entries
inline constexpr int32_t kEffectQuadVertices = 4;
inline constexpr uint32_t kEffectSegment8 = 0x08000000u, kEffectSegment9 = 0x09000000u;

struct alignas(32) EffectTexture {
    uint8_t bytes[kEffectTextureBytes];
};
struct alignas(32) EffectPalette {
    uint8_t bytes[kEffectPaletteBytes];
};
// One quad, or two for the models with two textures.
struct alignas(16) EffectQuad {
    GfxVertex v[kEffectQuadVertices];
};
struct alignas(16) EffectQuadPair {
    GfxVertex v[2 * kEffectQuadVertices];
};

// A texture of a model: its storage, or a segment (8 or 9) whose pointer a draw sets; a palette
// (or a palette segment) makes it colour-indexed, else it is an intensity texture.
struct EffectTextureSource {
    const void* texture; // null: the segment
    uint32_t segment;
    const void* palette;
    uint32_t palette_segment = 0; // a palette a draw sets in this segment (8 or 9) when no palette is given
    bool indexed() const { return palette != nullptr || palette_segment != 0; }
};

inline constexpr int32_t kEffectModelCommands = 48;
struct EffectModel {
    GfxCommand list[kEffectModelCommands];
};

// One cycle: the texture's intensity picks between the environment (0) and primitive (1) colours,
// alpha = texture alpha x primitive alpha. `env` is the environment colour word (red high), none
// when has_env is false.
void effect_model_one_cycle(EffectModel* model, EffectTextureSource texture, const GfxVertex* vertices,
                            bool has_env = false, uint32_t env = 0);
// Two cycles: texture tile 0 (segment 8) blended into tile 1 (segment 9) by the primitive colour's
// level-of-detail fraction, then mapped as in one cycle. `combine` replaces the combiner words
// when given (the tinted dust).
void effect_model_two_cycle(EffectModel* model, const GfxVertex* vertices, const uint32_t* combine = nullptr);
// Two one-cycle textures over the two quads of a pair (the axe pieces).
void effect_model_two_parts(EffectModel* model, EffectTextureSource first, EffectTextureSource second,
                            const GfxVertex* vertices);

// A model of one texture (one cycle) or two textures (two cycles, tile 0 into tile 1 by the
// primitive level-of-detail fraction), with the colours the list sets itself and the call of a
// segment (8 or 9; 0 none) whose list the draw sets.
struct EffectModelSpec {
    EffectTextureSource tile0;
    EffectTextureSource tile1; // no texture and no segment: one cycle
    uint32_t call_segment = 0;
    bool has_prim = false;
    uint32_t prim = 0;
    bool has_env = false;
    uint32_t env = 0;
    uint32_t call_segment_2 = 0; // a second segment list called after the first (0 none)
};
void effect_model_build(EffectModel* model, const EffectModelSpec& spec, const GfxVertex* vertices);

// A quad of the given half size in the model's x-y plane, texture coordinates over 32 texels.
void effect_quad_fill(GfxVertex* v, int16_t half);

// Commands appended to a list.
TwoEndArena* effect_translucent(PlayState* play);
inline uint32_t effect_rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 | a;
}
void effect_prim_colour(TwoEndArena* list, uint8_t lod, uint32_t rgba);
void effect_env_colour(TwoEndArena* list, uint32_t rgba);
// Segment 8 or 9 over `bytes` bytes of data, a texture or a palette of the effects' own.
void effect_segment(TwoEndArena* list, uint32_t segment, const void* data, uint64_t bytes);
void effect_segment(TwoEndArena* list, uint32_t segment, const EffectTexture* texture);
void effect_segment(TwoEndArena* list, uint32_t segment, const EffectPalette* palette);
// Segment 8 or 9 over a list of `commands` commands (a tile scroll, a render mode).
void effect_list_segment(TwoEndArena* list, uint32_t segment, const GfxCommand* shown, uint32_t commands);
void effect_call(TwoEndArena* list, const EffectModel* model);
// The translucent set-up, then a matrix T(position) x S(scale) loaded (0xDA380003).
void effect_push_scaled_matrix(PlayState* play, const Vec3f* position, const Vec3f* scale);
// Loads the matrix stack's current matrix into the translucent list.
void effect_load_stack_matrix(PlayState* play);
