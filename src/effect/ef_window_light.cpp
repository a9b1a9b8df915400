// The window-light actors: a patch of day or moon light thrown onto a room's floor whose length
// follows the sun and whose brightness and colour follow the time of day. Arguments 0 and 2 are
// left windows, 1 and 3 right ones; 2 and 3 stand on a step beside the window.
#include <algorithm>
#include <cstdlib>

#include "effect/ef_room_lights.h"
#include "assets/data_tables.h"
#include "effect/ef_draw.h"
#include "effect/ef_util.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_environment.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

WindowLightModels window_light_models;
// Shared by the two window actors of museum room 4, so that the room's own models are drawn along
// with them: bit 1 is set by the left one's draw, bit 2 by the right one's and bit 4 once the
// upper part is out.
uint8_t window_light_museum4_flags;

void window_light_data_tables(void) {
    // This string describes the layout of WindowLightModels in order, so it has to change together
    // with the struct. The [4][3] is one row for each shine value from 0 to 3 in kKinds.
    data_type<WindowLightModels>("WindowLightModels", "ref:GfxCommand ref:GfxCommand[2] ref:GfxCommand[4][3] "
                                                      "ref:GfxCommand ref:GfxCommand");
    data_table("window_light_models", "WindowLightModels", window_light_models);
}

namespace {

// The values are used as numbers: they index house_patch and are what window_light_length compares
// its side with.
enum Side { kRight = 0, kLeft = 1 };

// Per profile: the length factor m, the initial scale and the extra lift of a step-side light.
struct WindowLightKind {
    int16_t profile;
    // Multiplies the length from window_light_length, which runs from 0 to 1.5, to give the
    // actor's x scale.
    float length_factor;
    // Lasting for y and z only, as each move writes a new x scale.
    float initial_scale;
    // Added to the height of the floor found beside the window, for arguments 2 and 3 only.
    float step_lift;
    int32_t shine; // row of window_light_models.shine, -1 for the house
};
constexpr WindowLightKind kKinds[] = {
    {kWindowLightProfile, 1.0f, 1.0f, 1.0f, -1},
    {kMuseum4WindowLightProfile, 0.01f, 0.01f, 1.0f, 0},
    {kMuseum1WindowLightProfile, 0.01f, 0.01f, 1.0f - 40.0f, 1},
    {kPoliceWindowLightProfile, 0.01f, 0.01f, 1.0f - 40.0f, 2},
    {kPostWindowLightProfile, 0.05f, 0.05f, 1.0f, 3},
};

// A profile that is not in the table gets the first row, the house light.
const WindowLightKind& kind_of(const Actor* actor) {
    for (const WindowLightKind& k : kKinds)
        if (k.profile == actor->profile_id) return k;
    return kKinds[0];
}

// The cast relies on the Actor standing at the start of WindowLight; the profiles below ask for
// sizeof(WindowLight) to leave room for the rest.
WindowLight* light_of(Actor* actor) { return reinterpret_cast<WindowLight*>(actor); }

int32_t seconds_now(void) { return game_clock().day_seconds; }

float floor_at(float x, float y, float z) {
    const Vec3f at{x, y, z};
    return m_collision_bg_ground_height(nullptr, &at, 0.0f);
}

// Maps x seconds onto a quarter turn, 16384, that lasts 8 hours for k = 0 and 4 hours otherwise.
// With k = 1, x = 7200 gives 8192, an eighth of a turn, and a sine of about 0.71.
float side_sine(int32_t k, float x) {
    const float period = k == 0 ? 28800.0f : 14400.0f;
    return angle_sin_f32(static_cast<int16_t>(static_cast<int32_t>(x * 16384.0f / period)));
}

void window_light_move(Actor* actor, Side side) {
    const WindowLightKind& kind = kind_of(actor);
    float length = window_light_length(side, seconds_now()) * kind.length_factor;
    if (kind.profile == kMuseum4WindowLightProfile) {
        // The right patch is mirrored by a negative x scale, which is why patch_shown tests for a
        // scale other than zero and not for a positive one.
        if (side == kRight) length = -length;
        // From the first move on the height follows home.pos.y, replacing the floor height set by
        // the constructor.
        actor->world.pos.y = actor->home.pos.y + static_cast<float>(effect_debug_register(3520)) * 0.01f;
    }
    actor->scale.x = length;
}

void move_right(Actor* actor, PlayState*) { window_light_move(actor, kRight); }
void move_left(Actor* actor, PlayState*) { window_light_move(actor, kLeft); }

// The patch's matrix and colour in the translucent list.
void patch_setup(Actor* actor, PlayState* play) {
    GraphContext* graph = play->state.graph;
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    const Vec3f& p = actor->world.pos;
    // The small lift keeps the patch from lying in exactly the same plane as the floor.
    mtxstk_translate(p.x, p.y + 0.1f, p.z, 0);
    mtxstk_scale(actor->scale.x, actor->scale.y, actor->scale.z, kMtxCompose);
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    if (m != nullptr) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
    const int32_t t = seconds_now();
    // The colours change over at 4:00 and 20:00. window_light_brightness is 0 at both times, so
    // the switch does not show as a jump.
    const uint8_t* colour = t >= 14400 && t < 72000 ? play->env.current.extra_colour3 : play->env.current.extra_colour4;
    const auto alpha = static_cast<uint8_t>(static_cast<int32_t>(
        static_cast<float>(window_light_brightness(t, common_data.rt.weather_kind)) * env_window_light()));
    gfx_list_append(list, kGfxPrimColour, effect_rgba(colour[0], colour[1], colour[2], alpha), nullptr);
}

// A model that is null is skipped, and the rest of the drawing goes on.
void call(GraphContext* graph, GraphList l, const GfxCommand* model) {
    if (model != nullptr) gfx_list_append(graph_list(graph, l), kGfxCallList, gfx_addr32(model), model);
}

bool patch_shown(const Actor* actor) { return env_window_light() >= 0.0001f && actor->scale.x != 0.0f; }

// Museum room 4's walls and steps, or its upper part, scaled from the origin and tinted by the
// scene's light and fog colours, in the opaque list.
void museum4_part(PlayState* play, const GfxCommand* model) {
    GraphContext* graph = play->state.graph;
    TwoEndArena* list = graph_list(graph, kListOpaque);
    uint8_t r = 0, g = 0, b = 0;
    env_room_colour(play, &r, &g, &b);
    mtxstk_translate(0.0f, 0.0f, 0.0f, 0);
    mtxstk_scale(0.0625f, 0.0625f, 0.0625f, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    if (m != nullptr) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
    const uint8_t* fog = play->lights.fog_colour;
    gfx_list_append(list, kGfxPrimColour, effect_rgba(r, g, b, 255), nullptr);
    effect_env_colour(list, effect_rgba(fog[0], fog[1], fog[2], 255));
    call(graph, kListOpaque, model);
}

void museum4_upper(PlayState* play) {
    museum4_part(play, window_light_models.museum4_upper);
    window_light_museum4_flags |= 4;
    // Once both actors have reported, the flags start again for the next round. If the left one
    // draws the room first the flags are 5 and stay, which stops the right one from drawing it
    // again.
    if ((window_light_museum4_flags & 3) == 3) window_light_museum4_flags = 0;
}

void window_light_draw(Actor* actor, PlayState* play, Side side) {
    const WindowLightKind& kind = kind_of(actor);
    GraphContext* graph = play->state.graph;
    const bool museum4 = kind.profile == kMuseum4WindowLightProfile;
    // Set before any early return, so that an actor whose patch is hidden still counts as having
    // had its turn.
    if (museum4) window_light_museum4_flags |= side == kLeft ? 1 : 2;
    if (!patch_shown(actor)) {
        // Exactly 3 means that both actors have had their turn and the upper part is not out yet.
        // With both patches hidden the flags go 1, then 3, and the second actor draws the room.
        if (museum4 && (window_light_museum4_flags & 7) == 3) {
            museum4_part(play, window_light_models.museum4_walls);
            museum4_upper(play);
        }
        return;
    }
    if (kind.profile == kPoliceWindowLightProfile) {
        const float eye_x = play->camera.eye.x, x = actor->world.pos.x;
        // Each police station patch is drawn only while the eye is on its own side in x: with the
        // patch at 120 and the eye at 100 the right one shows and the left one does not.
        if (side == kRight ? !(eye_x < x) : !(eye_x > x)) return;
    }
    if (museum4) museum4_part(play, window_light_models.museum4_walls);
    patch_setup(actor, play);
    if (kind.shine < 0) {
        call(graph, kListTranslucent, window_light_models.house_texture);
        call(graph, kListTranslucent, window_light_models.house_patch[side]);
        return;
    }
    const auto& shine = window_light_models.shine[kind.shine];
    call(graph, kListTranslucent, shine[0]);
    call(graph, kListTranslucent, shine[2]);
    if (museum4) {
        // These two go to the opaque list, where they follow the matrix and colour set by
        // museum4_part and not those of the patch. They must come between the walls and the upper
        // part, as the list keeps its order.
        if (effect_debug_register(3456) == 0) {
            call(graph, kListOpaque, shine[1]);
            call(graph, kListOpaque, shine[2]);
        }
        museum4_upper(play);
        return;
    }
    call(graph, kListTranslucent, shine[1]);
    call(graph, kListTranslucent, shine[2]);
}

void draw_right(Actor* actor, PlayState* play) { window_light_draw(actor, play, kRight); }
void draw_left(Actor* actor, PlayState* play) { window_light_draw(actor, play, kLeft); }

// The profiles start every light with the right-hand handlers; the constructor calls this for
// arguments 0 and 2.
void install_left(Actor* actor) {
    actor->move = &move_left;
    actor->draw = &draw_left;
}

void window_light_ct(Actor* actor, PlayState*) {
    const WindowLightKind& kind = kind_of(actor);
    light_of(actor)->extra = 0;
    Vec3f& p = actor->world.pos;
    if (actor->argument == 0)
        install_left(actor);
    else
        p.x -= 1.0f;
    p.y = floor_at(p.x, p.y, p.z);
    actor->scale = {kind.initial_scale, kind.initial_scale, kind.initial_scale};
    // The floor is probed 5 units to the side, but the light ends up only 1 unit from where it
    // was. From x = 100, argument 2 goes to 99, probes at 104 and ends at 98; argument 3 goes to
    // 99, probes at 94 and ends at 100.
    if (actor->argument == 2 || actor->argument == 3) {
        const float dx = actor->argument == 2 ? 5.0f : -5.0f;
        if (actor->argument == 2) install_left(actor);
        const float floor = floor_at(p.x + dx, p.y, p.z);
        p.x += dx + (actor->argument == 2 ? -6.0f : 6.0f);
        p.y = floor + kind.step_lift;
    }
    if (kind.profile == kMuseum4WindowLightProfile) {
        window_light_museum4_flags = 0;
        // This actor's draw also puts out the walls of the room, so culling it would take them
        // away too.
        actor->cull_forward = 10000.0f;
    }
}

constexpr ActorProfile window_light_kind_profile(int16_t id, uint8_t part) {
    return {id, part, 0x30u, 0, 0, sizeof(WindowLight), &window_light_ct, nullptr, &move_right, &draw_right, nullptr};
}

} // namespace

// At most one side has a length at a given time. The right one shrinks from 1.5 to 0 between 4:00
// and 12:00 and again between 20:00 and midnight; the left one grows from 0 to 1.5 in the other
// two spans. At 8:00 the right length is 1.5 * sin(45 degrees), about 1.06.
float window_light_length(int32_t side, int32_t t) {
    if (side == kRight) {
        if (t >= 14400 && t < 43200) return side_sine(0, static_cast<float>(43200 - t)) * 1.5f;
        if (t >= 72000) return side_sine(1, static_cast<float>(86400 - t)) * 1.5f;
        return 0.0f;
    }
    if (t < 14400) return side_sine(1, static_cast<float>(t)) * 1.5f;
    if (t >= 43200 && t < 72000) return side_sine(0, static_cast<float>(t - 43200)) * 1.5f;
    return 0.0f;
}

// Peaks at noon with 255 and falls to 0 at 4:00 and 20:00, then climbs to the night value at
// midnight. At 8:00 it is 14400 / 28800 * 255, cut to 127; weather 1 or 2 lowers noon to 153.
uint8_t window_light_brightness(int32_t t, int32_t weather) {
    const float night = 120.0f + static_cast<float>(effect_debug_register(3486));
    float b;
    if (t < 14400)
        b = static_cast<float>(14400 - t) / 14400.0f * night;
    else if (t < 72000)
        b = static_cast<float>(28800 - std::abs(t - 43200)) / 28800.0f * 255.0f;
    else
        b = static_cast<float>(t - 72000) / 14400.0f * night;
    if (weather == 1 || weather == 2) b *= 0.6f;
    return static_cast<uint8_t>(static_cast<int32_t>(b));
}

const ActorProfile window_light_profile = window_light_kind_profile(kWindowLightProfile, kPartLights);
// Placed in the structures part, unlike the other four, since its draw also handles the walls of
// the room.
const ActorProfile museum4_window_light_profile =
    window_light_kind_profile(kMuseum4WindowLightProfile, kPartStructures);
const ActorProfile museum1_window_light_profile = window_light_kind_profile(kMuseum1WindowLightProfile, kPartLights);
const ActorProfile police_window_light_profile = window_light_kind_profile(kPoliceWindowLightProfile, kPartLights);
const ActorProfile post_window_light_profile = window_light_kind_profile(kPostWindowLightProfile, kPartLights);
