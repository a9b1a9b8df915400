// Shared rules of the character marks: their age, the hand-built camera-facing matrix, the
// pulsing size of the hearts, keyed tables and the puff animation of the anger and huff marks.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "effect/ef_effect.h"

struct PlayState;
struct EffectModel;
struct EffectTexture;

// Frames since the start of an instance of the given life.
inline float mark_age(const effect_instance* e, float life) { return life - e->time_left; }
// A float colour or alpha truncated to a byte.
inline uint8_t mark_byte(float v) { return static_cast<uint8_t>(static_cast<int32_t>(v)); }
// A vector turned about Y by a 16-bit angle.
Vec3f mark_turned(Vec3f v, int16_t angle);
// The offset with the debug registers 3192-3194 added, and the size factor of register 3195.
Vec3f mark_debug_offset(const Vec3f& offset);
float mark_debug_scale(void);
// The matrix stack set to the translation to pos times the play state's camera-facing matrix;
// the second form appends the translucent set-up call first.
void mark_billboard(PlayState* play, const Vec3f& pos);
void mark_translucent_billboard(PlayState* play, const Vec3f& pos);
// Pulsing size: x and y swing between lo and hi times m by the sine and cosine of the phase.
void mark_pulse(effect_instance* e, float m, float hi, float lo, int16_t phase, float z);
// Linear interpolation in a table of count entries at k (clamped to the table).
float mark_key(const float* keys, int32_t count, float k);
// A continuous sound kept playing at the instance's position.
void mark_keep_sound(const effect_instance* e, uint16_t number);

// The puff animation at a frame: the textures of segments 8 and 9 and the blend fraction.
struct MarkPuffFrame {
    const EffectTexture* first;
    const EffectTexture* second;
    uint8_t lod;
    float k; // half-frames, 0-12
};
MarkPuffFrame mark_puff_frame(float t);
// A puff t frames old over the billboard (after the translucent set-up when asked), turned by
// work[0] and moved by the offset: `width` wide with the keyed heights for its first 8 frames,
// then growing to twice that by frame 26, red turning white and fading from frame 12.
void mark_puff_draw(effect_instance* e, PlayState* play, float t, float width, const float heights[5], bool setup);
