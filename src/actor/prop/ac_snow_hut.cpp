/*
 * Animates and draws a room with a fire from a single clock. A move adds the frame factor to the
 * counter, wraps it below 1024 and hands its whole part to snow_hut_animate, which works out the
 * glow and flame records. The draw step turns those records into display lists and takes the
 * room's texture change and the scrolling straight from the counter. The constructor enters the
 * fire as an obstacle in the background collision and the destructor takes it out by its slot.
 * Textures and models come from snow_hut_models, where a null model is skipped.
 */
#include "actor/prop/ac_snow_hut.h"

#include <cmath>
#include <cstdlib>

#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "effect/ef_effect.h"
#include "effect/ef_util.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_environment.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/two_end_arena.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

SnowHutModels snow_hut_models;

namespace {

constexpr Vec3f kFire{160.0f, 40.0f, 160.0f};
constexpr float kFireShape[4] = {25.0f, 25.0f, 25.0f, 25.0f};
constexpr Vec3f kGlowAt[2] = {{142.0f, 106.0f, 38.0f}, {178.0f, 106.0f, 38.0f}};
constexpr int32_t kGlowPhase[2] = {0, 7}, kFlamePhase[2] = {0, 6};
constexpr uint16_t kCrackle = 84;

// The four key segments of the glows: {start step, end step, size, green, alpha from and to}.
struct GlowSegment {
    // Neighbouring segments share their border step and values, and step 33 ends on the values of
    // step 0, so the loop of 34 steps closes without a jump. A changed row must keep to this.
    int16_t start, end;
    float size[2], green[2], alpha[2];
};
constexpr GlowSegment kGlowSegments[4] = {{0, 9, {95, 105}, {230, 250}, {100, 60}},
                                          {9, 17, {105, 100}, {250, 230}, {60, 80}},
                                          {17, 25, {100, 105}, {230, 210}, {80, 50}},
                                          {25, 33, {105, 95}, {210, 230}, {50, 100}}};
// A shared step goes to the earlier segment: step 9 picks the first, whose end size 105 is also
// the start size of the second.
const GlowSegment& segment_of(int32_t step) {
    return kGlowSegments[step <= 9 ? 0 : step <= 17 ? 1 : step <= 25 ? 2 : 3];
}

// Green and alpha over a cycle of 24 counts, each pair held for two of them.
constexpr uint8_t kFlameGreenAlpha[12][2] = {{220, 180}, {225, 165}, {230, 150}, {225, 165}, {220, 180}, {215, 202},
                                             {210, 225}, {215, 235}, {220, 245}, {225, 222}, {230, 200}, {210, 190}};
// Flame pictures by entry: fire2, fire1, fire2, fire3, fire2, fire1 four entries each.
constexpr int32_t kFlamePicture[6] = {1, 0, 1, 2, 1, 0};

// The puff's timer, shared by every instance.
float puff_timer = 0.0f;

SnowHut* hut_of(Actor* actor) { return reinterpret_cast<SnowHut*>(actor); }

void hut_ct(Actor* actor, PlayState*) {
    SnowHut* h = hut_of(actor);
    h->position = h->previous = kFire;
    h->angle = 0;
    h->counter = 0.0f;
    // The slot is kept for hut_dt, which removes the obstacle by it and takes a negative slot as
    // nothing to remove.
    h->slot = m_collision_bg_move_add(&h->collision, &h->position, &h->previous, &h->angle, 35.0f, kFireShape, nullptr,
                                      nullptr, nullptr, 6, 7, 100.0f);
    // Fills the records at once, so a draw before the first move already has its colours and
    // textures.
    snow_hut_animate(h, 0);
}

void hut_dt(Actor* actor, PlayState*) {
    SnowHut* h = hut_of(actor);
    if (h->slot >= 0) m_collision_bg_move_remove(h->slot);
    h->slot = -1;
}

void hut_move(Actor* actor, PlayState* play) {
    SnowHut* h = hut_of(actor);
    sound_source_level_start(h, kCrackle, &h->position);
    h->counter += static_cast<float>(play->state.graph->frame_factor);
    while (h->counter >= 1024.0f) h->counter -= 1024.0f;
    if (graph_timer_elapsed(&play->state, &puff_timer, 8.0f)) {
        // The puffs start 42 above the fire's position, at height 82.
        const Vec3f at{kFire.x, kFire.y + 42.0f, kFire.z};
        ef_request(FURNITURE_SMOKE, &at, 1, 0, play, 0xFFFF, 14, 1);
    }
    snow_hut_animate(h, static_cast<int32_t>(h->counter));
}

// Packs red into the highest byte: 255, 50, 0, 255 gives 0xFF3200FF.
uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 | a;
}

// A texture of the hut's models: its record of the file bounds what the file's lists read of it.
void texture_segment(TwoEndArena* list, uint32_t segment, const void* texture) {
    gfx_list_append(list, gfx_segment(segment, texture, data_file_bytes_at(texture), GfxShows::data));
}
void list_segment(TwoEndArena* list, uint32_t segment, const GfxCommand* shown, uint32_t commands) {
    gfx_list_append(list, gfx_segment(segment, shown, uint64_t{commands} * sizeof(GfxCommand), GfxShows::list));
}
constexpr uint32_t kFlameColourCommands = 4;

// Writes one flame's changing colour and a fixed second colour as a small list in the tail of the
// opaque arena; null when there is no room. The callers size the segment by kFlameColourCommands,
// so that constant must match the commands written here.
GfxCommand* flame_colour_list(TwoEndArena* opaque, uint32_t colour) {
    auto* l = static_cast<GfxCommand*>(two_end_arena_alloc_tail(opaque, kFlameColourCommands * sizeof(GfxCommand)));
    if (l == nullptr) return nullptr;
    l[0] = gfx_command(kGfxPipeSync, 0, nullptr);
    l[1] = gfx_command(0xFA000080u, colour, nullptr);
    l[2] = gfx_command(0xFB000000u, rgba(255, 50, 0, 255), nullptr);
    l[3] = gfx_command(kGfxEndList, 0, nullptr);
    return l;
}

void draw_fire_and_room(SnowHut* h, PlayState* play) {
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    // Both lists are taken before anything is appended, so a full arena cannot leave a
    // half-prepared fire in the draw lists.
    GfxCommand* colour0 = flame_colour_list(opaque, h->flames[0].colour);
    GfxCommand* colour1 = flame_colour_list(opaque, h->flames[1].colour);
    if (colour0 == nullptr || colour1 == nullptr) return;
    const auto n = static_cast<int32_t>(h->counter);
    gfx_setup_opaque(graph);
    gfx_setup_translucent(graph);
    env_apply_light_colour(play);
    mtxstk_translate(0.0f, 0.0f, 0.0f, 0);
    mtxstk_scale(0.0625f, 0.0625f, 0.0625f, kMtxCompose);
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) {
        gfx_list_append(translucent, kGfxLoadModelMatrix, gfx_addr32(m), m);
        gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
    }
    // The segments have to stand in a list ahead of the model call that reads through them: 11 for
    // the room in the opaque list, the others for the fire in the translucent one.
    texture_segment(translucent, 9, h->flames[0].texture);
    list_segment(translucent, 8, colour0, kFlameColourCommands);
    texture_segment(translucent, 10, h->flames[1].texture);
    list_segment(translucent, 12, colour1, kFlameColourCommands);
    // The room's two textures change places every 6 counts: counts 0 to 5 show the first, 6 to 11
    // the second.
    texture_segment(opaque, 11, snow_hut_models.room_textures[(n / 6) % 2 == 0 ? 0 : 1]);
    if (GfxCommand* scroll = gfx_two_tile_scroll(graph, 0, 0, -n, 32, 16, 1, n, 2 * n, 32, 16))
        list_segment(translucent, 13, scroll, kGfxTwoTileScrollCommands);
    if (snow_hut_models.room != nullptr)
        gfx_list_append(opaque, kGfxCallList, gfx_addr32(snow_hut_models.room), snow_hut_models.room);
    if (snow_hut_models.fire_model != nullptr)
        gfx_list_append(translucent, kGfxCallList, gfx_addr32(snow_hut_models.fire_model), snow_hut_models.fire_model);
}

void draw_glows(SnowHut* h, PlayState* play) {
    GraphContext* graph = play->state.graph;
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    gfx_setup_translucent(graph);
    env_apply_light_colour(play);
    for (int32_t g = 0; g < 2; g++) {
        // The matrix lives in the opaque arena although the translucent list uses it. The size is
        // scaled by 0.0001, so 95 to 105 becomes 0.0095 to 0.0105.
        auto* m = static_cast<Q64Mtx*>(two_end_arena_alloc_tail(graph_list(graph, kListOpaque), sizeof(Q64Mtx)));
        if (m == nullptr) return;
        gfx_list_append(translucent, kGfxPipeSync, 0, nullptr);
        const float s = h->glows[g].size * 0.0001f;
        fmtx_scale_translate(m, s, s, s, kGlowAt[g].x, kGlowAt[g].y, kGlowAt[g].z);
        gfx_list_append(translucent, kGfxLoadModelMatrix, gfx_addr32(m), m);
        // Must follow the load above, which would otherwise replace the billboard matrix and leave
        // the ring unturned.
        gfx_list_append(translucent, 0xDA380001u, gfx_addr32(play->billboard_fixed), play->billboard_fixed);
        const uint8_t* c = h->glows[g].colour;
        gfx_list_append(translucent, kGfxPrimColour | 0xFF, rgba(c[0], c[1], c[2], c[3]), nullptr);
        if (snow_hut_models.ring != nullptr)
            gfx_list_append(translucent, kGfxCallList, gfx_addr32(snow_hut_models.ring), snow_hut_models.ring);
    }
}

void hut_draw(Actor* actor, PlayState* play) {
    SnowHut* h = hut_of(actor);
    draw_fire_and_room(h, play);
    draw_glows(h, play);
}

} // namespace

const ActorProfile snow_hut_profile = {kSnowHutProfile, kPartScenery, 0x30u,     0,         22,     sizeof(SnowHut),
                                       &hut_ct,         &hut_dt,      &hut_move, &hut_draw, nullptr};

// Follows half a cosine wave from a to b, so the change is slow at both ends. Steps outside the
// range give the nearer end value, and an empty or reversed range gives a, which also keeps the
// division from a zero length. From 105 at step 9 to 100 at step 17, step 13 gives about 102.5.
float snow_hut_eased(int16_t s, float a, int16_t e, float b, int16_t c) {
    if (e < s || s == e || s >= c) return a;
    if (c >= e) return b;
    const auto angle = static_cast<int16_t>(
        static_cast<int32_t>(static_cast<float>(c - s) * 3.14f / static_cast<float>(e - s) * 10430.378f));
    const float mid = (a + b) / 2.0f;
    const float amp = std::fabs(b - mid);
    return a >= b ? mid + angle_cos_f32(angle) * amp : mid - angle_cos_f32(angle) * amp;
}

void snow_hut_animate(SnowHut* h, int32_t n) {
    for (int32_t g = 0; g < 2; g++) {
        // The unsigned remainder keeps the step within 0 to 33 when n is below the phase; a signed
        // one could turn negative. With phase 7, n 0 wraps to step 11, and from n 7 on the step
        // counts up from 0.
        const auto step = static_cast<int32_t>(static_cast<uint32_t>(n - kGlowPhase[g]) % 34u);
        const GlowSegment& k = segment_of(step);
        SnowHutGlow& glow = h->glows[g];
        const auto c = static_cast<int16_t>(step);
        glow.colour[0] = 255;
        glow.colour[2] = 0;
        glow.colour[1] = static_cast<uint8_t>(
            static_cast<int32_t>(std::fabs(snow_hut_eased(k.start, k.green[0], k.end, k.green[1], c))));
        glow.colour[3] = static_cast<uint8_t>(
            static_cast<int32_t>(std::fabs(snow_hut_eased(k.start, k.alpha[0], k.end, k.alpha[1], c))));
        glow.size = snow_hut_eased(k.start, k.size[0], k.end, k.size[1], c);
    }
    for (int32_t f = 0; f < 2; f++) {
        // Same wrap as for the glows: with phase 6, n 0 gives entry 10, hence colour pair 5 and
        // the picture at place 2.
        const auto entry = static_cast<int32_t>(static_cast<uint32_t>(n - kFlamePhase[f]) % 24u);
        const uint8_t* ga = kFlameGreenAlpha[entry / 2];
        h->flames[f].texture = snow_hut_models.fire[kFlamePicture[entry / 4]];
        h->flames[f].colour = rgba(255, ga[0], 0, ga[1]);
    }
}

void snow_hut_data_tables(void) {
    // The description lists the members in the order of the struct, so a change to SnowHutModels
    // has to be made here too.
    data_type<SnowHutModels>("SnowHutModels", "ref[2] ref[3] ref:GfxCommand ref:GfxCommand ref:GfxCommand");
    data_table("snow_hut_models", "SnowHutModels", snow_hut_models);
}
