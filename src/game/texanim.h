// Texture and colour animation: lists of segment entries that a model's actor hands over before
// drawing; each entry's kind computes from one animation clock what its segment points to this
// frame (scrolled tiles, colours, another texture) and writes the segment command.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "game/graph.h"

struct PlayState;

struct TexAnimEntry {
    int8_t segment; // |code| + 7; a negative code marks the last entry
    int16_t kind;   // 0..5
    const void* data;
};

struct TexAnimScroll {
    int8_t x_speed, y_speed;
    uint8_t width, height;
};

struct TexAnimScroll2 {
    TexAnimScroll tile[2];
};

// Primitive colours are 5 bytes (red, green, blue, alpha, level-of-detail fraction), environment
// colours 4 (red, green, blue, alpha).
struct TexAnimColorSteps {
    uint16_t period;
    const uint8_t* primitive;
    const uint8_t* environment;
};

struct TexAnimColorKeys {
    uint16_t period;
    uint16_t key_count;
    const uint8_t* primitive;
    const uint8_t* environment;
    const uint16_t* frames;
};

struct TexAnimTextures {
    uint16_t period;
    const void* const* textures;
    const uint8_t* indexes; // one per half-step
};

inline constexpr int kTexAnimKindCount = 6;
inline constexpr int kTexAnimMaxKeys = 50;
// The highest segment an entry may set: the interpreter has 16.
inline constexpr int32_t kTexAnimLastSegment = 15;

// The segment an entry's code sets: |code| + 7, and 7 for a code of 0 (after the first entry);
// -1 for a code past the last segment, whose entry sets nothing (a file giving one is refused).
int32_t texanim_segment_of(int8_t code);

using TexAnimProc = GfxCommand* (*)(PlayState* play, int32_t segment, const void* data);
extern const TexAnimProc texanim_kinds[kTexAnimKindCount];

// Declares the entries and the records their kinds read as record types of the game data.
void texanim_data_tables(void);
// The rule of every game data record that names a texture animation with its display lists: none
// of the lists (nor a list they call) calls a segment the animation sets to a texture (kind 5),
// where the texture would run as commands. False with the reason otherwise; a list whose first
// entry has code 0 sets no segment.
bool texanim_lists_call_no_texture(const TexAnimEntry* animation, std::span<const GfxCommand* const> lists,
                                   std::string& reason);

void texanim_set_segments(PlayState* play, const TexAnimEntry* list);
GfxCommand* texanim_scroll1(PlayState* play, int32_t segment, const void* data);
GfxCommand* texanim_scroll2(PlayState* play, int32_t segment, const void* data);
GfxCommand* texanim_color_step(PlayState* play, int32_t segment, const void* data);
GfxCommand* texanim_color_linear(PlayState* play, int32_t segment, const void* data);
GfxCommand* texanim_color_smooth(PlayState* play, int32_t segment, const void* data);
GfxCommand* texanim_texture_switch(PlayState* play, int32_t segment, const void* data);

uint8_t texanim_lerp_u8(uint8_t a, uint8_t b, float e);
float texanim_lagrange(int32_t count, const float* xs, const float* ys, float x);
inline constexpr uint32_t kTexAnimColorListCommands = 3;
GfxCommand* texanim_color_list(GraphContext* graph, const uint8_t* primitive, const uint8_t* environment);

void texanim_counter_step(PlayState* play);
void texanim_counter_reset(void);
double texanim_counter(void);
