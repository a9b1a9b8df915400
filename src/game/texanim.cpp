// Texture and colour animation over one clock of 1/60-s frames.
#include "game/texanim.h"

#include "assets/data_file.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/play.h"

#include <algorithm>
#include <cmath>

// An entry's kind number is its index here, so the order is part of the animation data's format: 0
// is the single scroll and 5 the texture switch.
const TexAnimProc texanim_kinds[kTexAnimKindCount] = {texanim_scroll1,      texanim_scroll2,
                                                      texanim_color_step,   texanim_color_linear,
                                                      texanim_color_smooth, texanim_texture_switch};

namespace {

// Shared by all the animations, so those with equal periods stay in step. It keeps fractions
// because a step may be less or more than one frame.
double counter;

GraphContext* graph_of(PlayState* play) { return play->state.graph; }

// The segment in the pre-shadow, opaque and translucent lists over `bytes` of what `target` shows.
GfxCommand* set_segment(PlayState* play, int32_t segment, const void* target, uint64_t bytes, GfxShows shows) {
    // One command goes into all three lists, so the segment resolves the same way whichever of
    // them draws the model. The result is the translucent list's cursor after the append.
    GraphContext* graph = graph_of(play);
    const GfxCommand command = gfx_segment(static_cast<uint32_t>(segment), target, bytes, shows);
    gfx_list_append(graph_list(graph, kListPreShadow), command);
    gfx_list_append(graph_list(graph, kListOpaque), command);
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    gfx_list_append(translucent, command);
    return gfx_list_cursor(translucent);
}
GfxCommand* set_list_segment(PlayState* play, int32_t segment, const GfxCommand* list, uint32_t commands) {
    return set_segment(play, segment, list, uint64_t{commands} * sizeof(GfxCommand), GfxShows::list);
}

// trunc(T) mod period; 0 for a period of 0.
int32_t frame_in_period(int32_t period) {
    // Also keeps the remainder below from dividing by zero. With the counter at 125.5, a period of
    // 60 gives frame 5.
    if (period <= 0) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(counter) % period);
}

} // namespace

void texanim_counter_step(PlayState*) { counter += graph_context()->frame_factor; }
void texanim_counter_reset(void) { counter = 0.0; }
double texanim_counter(void) { return counter; }

// The sign does not affect the segment, since it only marks the last entry of a list: 3 and -3
// both give 10. Codes beyond the last segment give -1, which makes the caller skip the entry.
int32_t texanim_segment_of(int8_t code) {
    const int32_t segment = code == 0 ? 7 : std::abs(static_cast<int32_t>(code)) + 7;
    return segment <= kTexAnimLastSegment ? segment : -1;
}

void texanim_set_segments(PlayState* play, const TexAnimEntry* list) {
    // A code of 0 means an empty list only in the first entry; in a later one it selects segment
    // 7.
    if (list == nullptr || list->segment == 0) return;
    for (const TexAnimEntry* e = list;; e++) {
        const int32_t segment = texanim_segment_of(e->segment);
        if (segment >= 0 && e->kind >= 0 && e->kind < kTexAnimKindCount) texanim_kinds[e->kind](play, segment, e->data);
        // Tested after the entry has run, because the negative code belongs to a real last entry.
        // A skipped entry still ends the list, and without a negative code the walk would not
        // stop.
        if (e->segment < 0) break;
    }
}

GfxCommand* texanim_scroll1(PlayState* play, int32_t segment, const void* data) {
    const auto* d = static_cast<const TexAnimScroll*>(data);
    const auto x = static_cast<int32_t>(d->x_speed * counter);
    // Truncated before the sign is turned, so y moves in whole steps against its speed: a speed of
    // 3 at counter 10 gives -30.
    const auto y = -static_cast<int32_t>(d->y_speed * counter);
    return set_list_segment(play, segment, gfx_tile_size_list(graph_of(play), x, y, d->width, d->height),
                            kGfxTileSizeListCommands);
}

GfxCommand* texanim_scroll2(PlayState* play, int32_t segment, const void* data) {
    const auto* d = static_cast<const TexAnimScroll2*>(data);
    const auto t = static_cast<float>(counter);
    int32_t x[2], y[2];
    for (int i = 0; i < 2; i++) {
        x[i] = static_cast<int32_t>(static_cast<float>(d->tile[i].x_speed) * t);
        y[i] = -static_cast<int32_t>(static_cast<float>(d->tile[i].y_speed) * t);
    }
    GfxCommand* list = gfx_two_tile_scroll(graph_of(play), 0, x[0], y[0], d->tile[0].width, d->tile[0].height, 1, x[1],
                                           y[1], d->tile[1].width, d->tile[1].height);
    return set_list_segment(play, segment, list, kGfxTwoTileScrollCommands);
}

// Builds a short list that sets both colours. The primitive takes five bytes, four of colour and
// one for the low byte of its command, and the environment takes four. The memory comes from the
// tail of the opaque list's arena, and the result is null when that has no room.
GfxCommand* texanim_color_list(GraphContext* graph, const uint8_t* primitive, const uint8_t* environment) {
    auto* list = static_cast<GfxCommand*>(
        two_end_arena_alloc_tail(graph_list(graph, kListOpaque), kTexAnimColorListCommands * sizeof(GfxCommand)));
    if (list == nullptr) return nullptr;
    const auto rgba = [](const uint8_t* c) {
        return static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 |
               static_cast<uint32_t>(c[2]) << 8 | c[3];
    };
    list[0] = gfx_command(0xFA000000u + primitive[4], rgba(primitive), nullptr);
    list[1] = gfx_command(0xFB000000u, rgba(environment), nullptr);
    list[2] = gfx_command(kGfxEndList, 0, nullptr);
    return list;
}

GfxCommand* texanim_color_step(PlayState* play, int32_t segment, const void* data) {
    const auto* d = static_cast<const TexAnimColorSteps*>(data);
    // There is one row of colours per frame, so both arrays need as many rows as the period. Frame
    // 3 reads the primitive from byte 15 and the environment from byte 12.
    const int32_t i = frame_in_period(d->period);
    return set_list_segment(play, segment,
                            texanim_color_list(graph_of(play), d->primitive + 5 * i, d->environment + 4 * i),
                            kTexAnimColorListCommands);
}

// The difference is signed, so fading down works too, and the change is truncated towards zero:
// halfway from 10 to 15 gives 12, but from 15 to 10 gives 13.
uint8_t texanim_lerp_u8(uint8_t a, uint8_t b, float e) {
    return static_cast<uint8_t>(a + static_cast<int32_t>(static_cast<float>(b - a) * e));
}

GfxCommand* texanim_color_linear(PlayState* play, int32_t segment, const void* data) {
    const auto* d = static_cast<const TexAnimColorKeys*>(data);
    const int32_t t = frame_in_period(d->period);
    const int32_t count = d->key_count;
    uint8_t primitive[5], environment[4];
    // Before the first key or past the last one the nearest key's colours hold.
    int32_t i = 1;
    while (i < count && d->frames[i] <= t) i++;
    if (count < 2 || i >= count || t < d->frames[0]) {
        const int32_t k = (count < 2 || t < d->frames[0]) ? 0 : count - 1;
        std::copy_n(d->primitive + 5 * k, 5, primitive);
        std::copy_n(d->environment + 4 * k, 4, environment);
    } else {
        // Here frame i - 1 is at or before t and frame i is after it, so the divisor is above 0.
        // With keys at 0, 10 and 30, t = 15 picks i = 2 and e = 5 / 20 = 0.25.
        const float f0 = d->frames[i - 1], f1 = d->frames[i];
        const float e = (static_cast<float>(t) - f0) / (f1 - f0);
        for (int c = 0; c < 5; c++)
            primitive[c] = texanim_lerp_u8(d->primitive[5 * (i - 1) + c], d->primitive[5 * i + c], e);
        for (int c = 0; c < 4; c++)
            environment[c] = texanim_lerp_u8(d->environment[4 * (i - 1) + c], d->environment[4 * i + c], e);
    }
    return set_list_segment(play, segment, texanim_color_list(graph_of(play), primitive, environment),
                            kTexAnimColorListCommands);
}

// Evaluates the one polynomial that passes through all the points. Each term equals its own y at
// its own x and 0 at the others, so the x values must be distinct. For points (0, 0), (10, 100)
// and (20, 0), x = 5 gives 100 * 0.5 * 1.5 = 75. A count of 0 gives 0.
float texanim_lagrange(int32_t count, const float* xs, const float* ys, float x) {
    float sum = 0.0f;
    for (int32_t j = 0; j < count; j++) {
        float term = ys[j];
        for (int32_t m = 0; m < count; m++)
            if (m != j) term *= (x - xs[m]) / (xs[j] - xs[m]);
        sum += term;
    }
    return sum;
}

GfxCommand* texanim_color_smooth(PlayState* play, int32_t segment, const void* data) {
    const auto* d = static_cast<const TexAnimColorKeys*>(data);
    // Keys past the limit are ignored, because the arrays below have room for no more.
    const int32_t count = std::min<int32_t>(d->key_count, kTexAnimMaxKeys);
    float x = 0.0f;
    if (d->period > 0) {
        const double period = d->period;
        // Keeps the fraction of the frame, unlike the linear kind: counter 130.5 with a period of
        // 60 gives 10.5.
        x = static_cast<float>(counter - period * std::trunc(counter * (1.0 / period)));
    }
    float xs[kTexAnimMaxKeys], ys[kTexAnimMaxKeys];
    for (int32_t k = 0; k < count; k++) xs[k] = d->frames[k];
    uint8_t primitive[5] = {}, environment[4] = {};
    // Channels 0 to 4 are the primitive's bytes and 5 to 8 the environment's, each with a curve of
    // its own through the same key frames.
    for (int c = 0; c < 9; c++) {
        for (int32_t k = 0; k < count; k++) ys[k] = c < 5 ? d->primitive[5 * k + c] : d->environment[4 * k + c - 5];
        const auto v = static_cast<uint8_t>(static_cast<int32_t>(texanim_lagrange(count, xs, ys, x)));
        (c < 5 ? primitive[c] : environment[c - 5]) = v;
    }
    return set_list_segment(play, segment, texanim_color_list(graph_of(play), primitive, environment),
                            kTexAnimColorListCommands);
}

GfxCommand* texanim_texture_switch(PlayState* play, int32_t segment, const void* data) {
    const auto* d = static_cast<const TexAnimTextures*>(data);
    // The period counts index entries, and each one holds for two frames: a period of 3 runs
    // through 0, 0, 1, 1, 2, 2. Going through the indexes lets a texture appear more than once in
    // a cycle.
    const int32_t k = frame_in_period(d->period * 2) / 2;
    // A texture of the file's: its record bounds what the file's lists read of it.
    const void* texture = d->textures[d->indexes[k]];
    return set_segment(play, segment, texture, data_file_bytes_at(texture), GfxShows::data);
}
