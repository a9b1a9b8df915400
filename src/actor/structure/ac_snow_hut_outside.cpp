/*
 * Runs a snow hut on the field from creation to removal. The constructor writes the heights of the
 * nine ground units under it and marks its entrance unit, and the destructor clears that mark.
 * Each move first decides whether the hut may stay, then runs the entry action, then steps the
 * glow level that the draw turns into colours. Entry takes two stages over separate frames: a
 * player at the entrance starts a door demo with this hut as its door, and once the demo names the
 * hut, the scene change is requested.
 */
#include "actor/structure/ac_snow_hut_outside.h"

#include "actor/structure/svc_bg_item.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_demo_player.h"
#include "game/m_field_info.h"
#include "game/m_scene.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <cstdlib>

// Rows z - 40, 0, + 40, columns x - 40, 0, + 40; ground attribute 100 keeps the unit's own.
const StructureUnitHeights snow_hut_outside_heights[9] = {
    {100, 6, 0, 6, 6, 6, 1}, {100, 6, 6, 6, 6, 6, 0}, {100, 6, 6, 6, 6, 0, 1},
    {100, 6, 6, 6, 6, 6, 0}, {100, 8, 8, 8, 8, 8, 0}, {100, 6, 6, 6, 6, 6, 0},
    {100, 6, 6, 0, 6, 6, 1}, {100, 6, 6, 6, 6, 6, 0}, {100, 6, 6, 6, 0, 6, 1},
};

namespace {

constexpr SceneExit kSnowHutInterior = {31, 4, 0, 0, 160, 0, 300, 0, 1, {}};
// Offsets from the hut's home position, in the same row-by-row order as snow_hut_outside_heights.
// The constructor walks both with one index, so reordering one alone puts heights on the wrong
// units.
constexpr StructureOffset kSnowHutUnits[9] = {
    {-40.0f, -40.0f}, {0.0f, -40.0f},  {40.0f, -40.0f}, {-40.0f, 0.0f}, {0.0f, 0.0f},
    {40.0f, 0.0f},    {-40.0f, 40.0f}, {0.0f, 40.0f},   {40.0f, 40.0f},
};
// Its bytes 255, 255, 150 and 0 are the same four values the draw gives the opaque model at full
// level.
constexpr uint32_t kSnowHutGlowColour = 0xFFFF9600u;

StructureActor* snow_hut_of(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

// The hut stays while the player runs a demo of type 1, 5 or 16 or stands within a block of it.
bool snow_hut_keep_alive(StructureActor* s, PlayState* play) {
    Actor* player = structure_player(play);
    // Without a player this test and the block test both fail, so the hut asks for its own
    // deletion.
    if (player != nullptr && (demo_is_running(1, player) || demo_is_running(5, player) || demo_is_running(16, player)))
        return true;
    int32_t column = 0, row = 0, player_column = 0, player_row = 0;
    // One block away in both row and column still counts as near, diagonals included. A position
    // that cannot be turned into a block fails the test.
    if (player != nullptr && field_pos_to_block(&column, &row, &s->actor.world.pos) &&
        field_pos_to_block(&player_column, &player_row, &player->world.pos) && std::abs(column - player_column) <= 1 &&
        std::abs(row - player_row) <= 1)
        return true;
    m_actor_delete_request(&s->actor);
    return false;
}

void snow_hut_entry(StructureActor* s, PlayState* play) {
    const Vec3f& at = s->actor.world.pos;
    // Second stage: the door demo now belongs to this hut. The return point and the music are set
    // only while no transition runs, so the player comes back 86 in front of the hut.
    if (demo_player_get_door_actor(play) == &s->actor) {
        if (play->transition_state == 0) {
            structure_fill_return_exit(s, play, 0, 3, structure_ground_point(at.x, at.z + 86.0f));
            bgm_start_kind1(8552);
        }
        scene_request_change(play, &kSnowHutInterior, 1);
        return;
    }
    if (!snow_hut_outside_door_test(s, play)) return;
    // No null check is needed here, because the door test has already returned false for a missing
    // player.
    const Actor* player = structure_player(play);
    const Vec3f door{at.x, player->world.pos.y, at.z + 68.0f};
    demo_player_lib_request_enter_door(play, &door, 0x8000, 1, &s->actor);
}

} // namespace

const ActorProfile snow_hut_outside_profile = {
    kSnowHutOutsideProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kSnowHutOutsideItem),
    3,
    kBuildingInstanceBytes,
    &snow_hut_outside_ct,
    &snow_hut_outside_dt,
    &snow_hut_outside_first_move,
    &snow_hut_outside_draw,
    nullptr,
};

bool snow_hut_outside_door_test(const StructureActor* hut, PlayState* play) {
    const Actor* player = structure_player(play);
    if (player == nullptr) return false;
    // Read as unsigned, the range lies evenly around the half turn 0x8000 without a sign break: a
    // stored angle of -0x7000 becomes 0x9000 and passes.
    const auto facing = static_cast<uint16_t>(player->shape_angle.y);
    if (facing < 0x6001 || facing > 0x9FFF) return false;
    const Vec3f& at = hut->actor.world.pos;
    // Compares squares, 1600 being 40 squared. A player straight in front at z + 70 is 30 from the
    // point, 900, and passes; exactly 40 away fails.
    return structure_distance_sq_xz(player->world.pos, at.x, at.z + 40.0f) < 1600.0f;
}

bool snow_hut_outside_is_night(void) {
    const int32_t s = game_clock().day_seconds;
    // Night runs from 18:00:00 (64,800) through 05:59:59 (21,599).
    return s < 21600 || s > 64799;
}

void snow_hut_outside_ct(Actor* actor, PlayState*) {
    StructureActor* s = snow_hut_of(actor);
    tent_entrance_unit(s, 1);
    s->action_proc = &snow_hut_entry;
    s->action = 0;
    const Vec3f& home = actor->home.pos;
    for (int32_t i = 0; i < 9; i++) {
        const Vec3f at{home.x + kSnowHutUnits[i].x, home.y, home.z + kSnowHutUnits[i].z};
        m_collision_bg_set_unit_heights(&at, snow_hut_outside_heights[i], "ac_kamakura_move", __LINE__);
    }
    // Starts the glow at its end value for the current hour, so a hut created at night is lit at
    // once.
    s->light.value = snow_hut_outside_is_night() ? 1.0f : 0.0f;
}

void snow_hut_outside_dt(Actor* actor, PlayState*) { tent_entrance_unit(snow_hut_of(actor), 0); }

void snow_hut_outside_first_move(Actor* actor, PlayState* play) {
    structure_first_move(snow_hut_of(actor), play, kSnowHutOutsideMarker, &snow_hut_outside_move);
}

void snow_hut_outside_move(Actor* actor, PlayState* play) {
    StructureActor* s = snow_hut_of(actor);
    // Once deletion has been requested, the entry action must not run, or a leaving hut could
    // still become the door of a demo.
    if (!snow_hut_keep_alive(s, play)) return;
    if (s->action_proc != nullptr) s->action_proc(s, play);
    structure_light_step_f32(s, snow_hut_outside_is_night());
}

void snow_hut_outside_draw(Actor* actor, PlayState* play) {
    StructureActor* s = snow_hut_of(actor);
    GraphContext* graph = play->state.graph;
    Q64Mtx* matrix = mtxstk_alloc_fixed(graph);
    if (matrix == nullptr) return;
    const StructureModels* models = structure_models_of(s);
    const float level = s->light.value;
    int32_t c1 = 0, c2 = 0, c3 = 0;
    uint32_t glow = 0;
    // Adding 0.5 before the cast rounds to the nearest whole number: level 0.5 gives 128, 75 and
    // 60. At level 0 the colours and the glow stay zero, though both models are still drawn.
    if (level > 0.0f) {
        c1 = static_cast<int32_t>(level * 255.0f + 0.5f);
        c2 = static_cast<int32_t>(level * 150.0f + 0.5f);
        c3 = static_cast<int32_t>(level * 120.0f + 0.5f);
        glow = kSnowHutGlowColour;
    }
    gfx_setup_opaque_prim(graph);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    structure_set_palette(play, kSnowHutOutsidePalette);
    gfx_list_append(opaque, kGfxPipeSync, 0, nullptr);
    gfx_list_append(opaque, 0xFB000000u, structure_rgba(c1, c1, c2, 0), nullptr);
    const GfxCommand* model = models != nullptr ? models->model_list[0] : nullptr;
    if (model != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(model), model);
    gfx_setup_translucent(graph);
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    // The translucent list is separate from the opaque one, so the same matrix has to be loaded
    // again here.
    gfx_list_append(translucent, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    gfx_list_append(translucent, kGfxPrimColour | static_cast<uint32_t>(c3), glow, nullptr);
    const GfxCommand* glow_list = models != nullptr ? models->light_list[0] : nullptr;
    if (glow_list != nullptr) gfx_list_append(translucent, kGfxCallList, gfx_addr32(glow_list), glow_list);
    gfx_setup_shadow(graph);
    if (models != nullptr && models->shadow != nullptr) bg_item_services().draw_shadow(play, models->shadow, 0);
}
