// The procedures of the character marks' effect types, one file each.
#pragma once

#include "effect/ef_effect.h"

// (type, name) of every mark type.
#define EFFECT_MARK_TYPES(X)                                                                                           \
    X(0, shock_mark)                                                                                                   \
    X(2, anger_mark)                                                                                                   \
    X(3, laugh)                                                                                                        \
    X(4, side_mark)                                                                                                    \
    X(6, question_mark)                                                                                                \
    X(7, exclamation_mark)                                                                                             \
    X(8, sweat_emitter)                                                                                                \
    X(9, sweat_drop)                                                                                                   \
    X(10, thought_bubble)                                                                                              \
    X(11, gloom_mark)                                                                                                  \
    X(12, shiver)                                                                                                      \
    X(13, joy_glow)                                                                                                    \
    X(14, joy_sparks)                                                                                                  \
    X(15, joy_spark)                                                                                                   \
    X(16, scheme)                                                                                                      \
    X(17, scheme_sparkle)                                                                                              \
    X(20, heart_emitter)                                                                                               \
    X(21, floating_heart)                                                                                              \
    X(22, huff_emitter)                                                                                                \
    X(23, huff_steam)                                                                                                  \
    X(24, huff_flash)                                                                                                  \
    X(25, tears_emitter)                                                                                               \
    X(26, tear_drop)                                                                                                   \
    X(27, idea_bulb)                                                                                                   \
    X(28, idea_glow)                                                                                                   \
    X(29, heartbreak)                                                                                                  \
    X(30, cold_sweat)                                                                                                  \
    X(32, music_note)                                                                                                  \
    X(33, love_heart)                                                                                                  \
    X(34, anger_puff)                                                                                                  \
    X(36, sleep_emitter)                                                                                               \
    X(37, sleep_z)                                                                                                     \
    X(46, cross_mark)                                                                                                  \
    X(66, sleep_bubble)                                                                                                \
    X(79, gloom_cloud)                                                                                                 \
    X(100, music_note_pop)                                                                                             \
    X(105, eating)                                                                                                     \
    X(109, fortune)                                                                                                    \
    X(112, spot_mark)

// Each entry yields four functions, so (33, love_heart) declares ef_love_heart_make,
// ef_love_heart_ct, ef_love_heart_move and ef_love_heart_draw. The number is not used in this
// expansion. position is not const, and a make may alter it, as love_heart does when it raises y.
// ct_arg is untyped, so a type's make and ct must agree on what it points to: love_heart passes
// the address of its int16_t angle and reads an int16_t back. That address is of a parameter, so
// it must not be kept after make returns.
#define EFFECT_MARK_DECLARE(type, name)                                                                                \
    int32_t ef_##name##_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,     \
                             int16_t param_a, int16_t param_b);                                                        \
    void ef_##name##_ct(effect_instance* effect, PlayState* play, const void* ct_arg);                                 \
    void ef_##name##_move(effect_instance* effect, PlayState* play);                                                   \
    void ef_##name##_draw(effect_instance* effect, PlayState* play);
// An entry added to the list gets its declarations here, but the four functions still have to be
// written, or a use of them fails at link time. The numbers rise but have gaps, such as 1, 5, 18
// and 19, so they cannot be taken as positions in the list, and 0 is a real type. A number used
// twice would pass unnoticed here because the expansion drops it, and a repeated name would merely
// declare the same functions again.
EFFECT_MARK_TYPES(EFFECT_MARK_DECLARE)
#undef EFFECT_MARK_DECLARE
