/*
 * Runs the museum building in the town: its footprint in the collision map, its evening light, its
 * door and its drawing. Construction raises the ground units and sets the light to match the hour.
 * Each move then steps the light and checks the door: a player standing at it and facing it causes
 * an enter request, and once the player's door actor is this building, the way back is recorded
 * and the scene change requested. Drawing turns the light level into colours for the opaque and
 * the window lists and picks the model set by the season stored at construction.
 */
#include "actor/museum/museum_building.h"

#include "actor/structure/svc_bg_item.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo_player.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/matrix.h"

#include <initializer_list>

MuseumBuildingModels museum_building_models{};

const SceneExit museum_exit_door = {35, 4, 0, 0, 240, 0, 440, 0, 1, {}};

const int16_t museum_building_unit_offsets[35][2] = {
    {-3, -2}, {-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {3, -2}, {-3, -1}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1},
    {2, -1},  {3, -1},  {-3, 0},  {-2, 0}, {-1, 0}, {0, 0},  {1, 0},  {2, 0},   {3, 0},   {-3, 1},  {-2, 1}, {-1, 1},
    {0, 1},   {1, 1},   {2, 1},   {3, 1},  {-3, 2}, {-2, 2}, {-1, 2}, {0, 2},   {1, 2},   {2, 2},   {3, 2},
};

const ActorProfile museum_building_profile = {
    kMuseumBuildingProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kMuseumBuildingItem),
    3,
    kBuildingInstanceBytes,
    &museum_building_ct,
    &structure_proc_empty,
    &museum_building_first_move,
    &museum_building_draw,
    nullptr,
};

namespace {

constexpr uint8_t kUnitHeights[7] = {100, 10, 10, 10, 10, 10, 0};
constexpr int16_t kMuseumBank = 91;

MuseumBuilding* building(Actor* actor) { return reinterpret_cast<MuseumBuilding*>(actor); }

void set_return_door(MuseumBuilding* s, PlayState* play) {
    const Vec3f& home = s->actor.home.pos;
    // The way back is a ground point 120 in front of the building's home position, 20 further out
    // than the door point used by the door check.
    structure_fill_return_exit(s, play, 0, 3, structure_ground_point(home.x, home.z + 120.0f));
    bgm_start_kind1(0x2168);
}

} // namespace

// The unsigned cast folds two comparisons into one. At 05:59:59 the difference is -1, which wraps
// to a huge number and counts as night; 17:59:59 gives 43199, still day, and 18:00 gives 43200,
// night.
bool museum_building_is_night(void) { return static_cast<uint32_t>(game_clock().day_seconds - 21600) > 43199u; }

int32_t museum_building_door_check(const MuseumBuilding* s, PlayState* play) {
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return 0;
    // Subtracting and wrapping to 16 bits accepts only angles 0x6001 to 0x9FFF, centred on 0x8000.
    // An angle of 0x6000 wraps to 0xFFFF and is refused.
    if (static_cast<uint16_t>(player->shape_angle.y - 0x6001) > 0x3FFE) return 1;
    const Vec3f& at = s->actor.world.pos;
    // The limit is a squared distance, so the player must be within about 33 of the point 100 in
    // front of the building.
    return structure_distance_sq_xz(player->world.pos, at.x, at.z + 100.0f) < 1100.0f ? 2 : 1;
}

void museum_building_ct(Actor* actor, PlayState*) {
    MuseumBuilding* s = building(actor);
    s->season = game_clock().season;
    const Vec3f& at = s->actor.world.pos;
    for (const auto& offset : museum_building_unit_offsets) {
        // A unit is 40 wide, so the first offset, -3 and -2, lands 120 to the left and 80 behind
        // the building's position.
        const Vec3f unit{at.x + 40.0f * offset[0], 0.0f, at.z + 40.0f * offset[1]};
        m_collision_bg_set_unit_heights(&unit, kUnitHeights, "ac_museum_move", __LINE__);
    }
    s->actor.cull_width = 1000.0f;
    s->actor.cull_up = 1600.0f;
    // The light starts at its end value, so a building constructed at night is lit from its first
    // frame.
    s->light.value = museum_building_is_night() ? 1.0f : 0.0f;
}

void museum_building_first_move(Actor* actor, PlayState* play) {
    structure_first_move(building(actor), play, kMuseumBuildingMarker, &museum_building_move);
}

void museum_building_move(Actor* actor, PlayState* play) {
    MuseumBuilding* s = building(actor);
    structure_light_step_f32(s, museum_building_is_night());
    if (demo_player_get_door_actor(play) == &s->actor) {
        set_return_door(s, play);
        scene_request_change(play, &museum_exit_door, 0);
    } else if (museum_building_door_check(s, play) == 2) {
        // The player is used here without a null test because the door check returns 2 only when
        // there is one.
        const Vec3f door{s->actor.world.pos.x, player_lib_get_actor(play)->world.pos.y, s->actor.world.pos.z + 100.0f};
        demo_player_lib_request_enter_door(play, &door, 0x8000, 1, &s->actor);
    }
}

void museum_building_draw(Actor* actor, PlayState* play) {
    MuseumBuilding* s = building(actor);
    structure_service_table* structures = service_table_pointers().structure;
    const void* bank = structures != nullptr ? structures->model_of(kMuseumBank) : nullptr;
    const GfxCommand* const* set = museum_building_models.lists[s->season == 3 ? 1 : 0];
    GraphContext* graph = play->state.graph;
    gfx_setup_translucent(graph);
    gfx_setup_opaque_prim(graph);
    gfx_setup_shadow(graph);
    static constexpr GraphList kLists[] = {kListOpaque, kListTranslucent, kListShadow};
    // Each of the three lists gets its own matrix and palette segment, since state set in one list
    // is not written to the others.
    for (GraphList list : kLists) {
        Q64Mtx* m = mtxstk_alloc_fixed(graph);
        gfx_list_append(graph_list(graph, list), kGfxLoadModelMatrix, gfx_addr32(m), m);
    }
    const GfxCommand palette = gfx_segment(8, bank, data_file_bytes_at(bank), GfxShows::data);
    for (GraphList list : kLists) gfx_list_append(graph_list(graph, list), palette);
    const float level = s->light.value;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    gfx_list_append(opaque, kGfxPipeSync, 0, nullptr);
    // Adding 0.5 rounds to the nearest step: level 0.5 gives 128 for red and green and 75 for
    // blue, and full light gives 255, 255, 150.
    const int32_t rg = static_cast<int32_t>(255.0f * level + 0.5f) & 0xFF;
    const int32_t b = static_cast<int32_t>(150.0f * level + 0.5f) & 0xFF;
    gfx_list_append(opaque, kGfxPrimColour, structure_rgba(rg, rg, b, 255), nullptr);
    for (int i = 0; i < 4; i++)
        if (set[i] != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(set[i]), set[i]);
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    gfx_list_append(translucent, kGfxPipeSync, 0, nullptr);
    // The low byte of the command word carries the window strength, 60 at level 0.5. With no light
    // the command and its colour are plain zeros.
    if (level > 0.0f)
        gfx_list_append(translucent, kGfxPrimColour | (static_cast<uint32_t>(120.0f * level + 0.5f) & 0xFFu),
                        structure_rgba(255, 255, 150, 0), nullptr);
    else
        gfx_list_append(translucent, kGfxPrimColour, 0, nullptr);
    if (set[4] != nullptr) gfx_list_append(translucent, kGfxCallList, gfx_addr32(set[4]), set[4]);
    if (museum_building_models.shadow != nullptr)
        bg_item_services().draw_shadow(play, museum_building_models.shadow, 1);
}

void museum_building_data_tables(void) {
    // The layout string follows the struct field by field, so a change to one must be made in the
    // other.
    data_type<MuseumBuildingModels>("MuseumBuildingModels",
                                    "ref:GfxCommand[2][5] ref:structure_shadow_record ref:GfxCommand[2]");
    data_table("museum_building_models", "MuseumBuildingModels", museum_building_models);
}
