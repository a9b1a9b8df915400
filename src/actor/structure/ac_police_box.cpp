/*
 * Runs a building without a skeleton that the player enters by a door demo. The constructor sets
 * the unit heights and the starting light, and the first move writes the marker and brings in the
 * regular move. Each regular move steps the light toward day or night, then either asks for the
 * door demo while the player stands near or, once that demo names this structure, changes to the
 * room. The draw scales the colours by the same light level and adds the opaque model, the light
 * model and the shadow.
 */
#include "actor/structure/ac_police_box.h"

#include "game/gfx_list.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_demo_player.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {

constexpr SceneExit kPoliceRoom = {17, 4, 0, 0, 200, 0, 380, 0, 1, {}};

StructureActor* box(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

} // namespace

const ActorProfile police_box_profile = {
    kPoliceBoxProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kPoliceBoxItem),
    3,
    kBuildingInstanceBytes,
    &police_box_ct,
    &structure_proc_empty,
    &police_box_first_move,
    &police_box_draw,
    nullptr,
};

bool police_box_player_near(const StructureActor* s, PlayState* play) {
    const Actor* player = structure_player(play);
    if (player == nullptr) return false;
    // The cast turns the signed angle into 0 to 0xFFFF, so -0x6000 becomes 0xA000 and passes,
    // while exactly 0x8000 and 0xC000 fail.
    const auto facing = static_cast<uint16_t>(player->shape_angle.y);
    const Vec3f& at = s->actor.home.pos;
    // The distance stays squared: 20 across and 26 deep give 1,076 and pass, 20 and 27 give 1,129
    // and fail.
    return facing >= 0x8001 && facing <= 0xBFFF &&
           structure_distance_sq_xz(player->world.pos, at.x + 24.0f, at.z + 40.0f) < 1100.0f;
}

void police_box_ct(Actor* actor, PlayState*) {
    StructureActor* s = box(actor);
    s->season = game_clock().season;
    structure_set_unit_heights(s, structure_footprint_3x3, 0, "ac_police_box_move", __LINE__);
    // Starting at the full or zero level keeps a box made at night from fading in.
    s->light.level = structure_is_night() ? kStructureLightFull : int16_t{0};
}

void police_box_first_move(Actor* actor, PlayState* play) {
    structure_first_move(box(actor), play, kPoliceBoxMarker, &police_box_move);
}

void police_box_move(Actor* actor, PlayState* play) {
    StructureActor* s = box(actor);
    structure_light_step_s16(s, structure_is_night());
    const Vec3f& home = s->actor.home.pos;
    // Tested before nearness, because the player may still stand at the door and would otherwise
    // be asked to enter again.
    if (demo_player_get_door_actor(play) == &s->actor) {
        // The return point is 36 across and 20 deep from the centre of the door test, 1,696
        // squared, so a player coming back out is not at once near the door.
        structure_fill_return_exit(s, play, 1, 3, structure_ground_point(home.x + 60.0f, home.z + 60.0f));
        bgm_start_kind1(8552);
        scene_request_change(play, &kPoliceRoom, 1);
    } else if (police_box_player_near(s, play)) {
        const Vec3f door{home.x + 50.0f, structure_player(play)->world.pos.y, home.z + 50.0f};
        demo_player_lib_request_enter_door(play, &door, 0xA000, 1, &s->actor);
    }
}

void police_box_draw(Actor* actor, PlayState* play) {
    StructureActor* s = box(actor);
    const StructureModels* models = structure_models_of(s);
    const int32_t season = s->season == 3 ? 1 : 0;
    GraphContext* graph = play->state.graph;
    Q64Mtx* matrix = structure_light_matrix(play);
    if (matrix == nullptr) return;
    const float level = structure_light_fraction(s);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    structure_set_palette(play, kPoliceBoxPalette);
    // At half level the truncated colour is (127, 127, 75); at zero the model's light colour is
    // black.
    const auto rg = static_cast<int32_t>(255.0f * level), b = static_cast<int32_t>(150.0f * level);
    gfx_list_append(opaque, 0xFB000000u, structure_rgba(rg, rg, b, 255), nullptr);
    gfx_list_append(opaque, kGfxPipeSync, 0, nullptr);
    const GfxCommand* model = models != nullptr ? models->model_list[season] : nullptr;
    if (model != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(model), model);
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    // The rounded strength shares the word with the command, so it has to fit the low byte: half
    // level gives 60.
    gfx_list_append(translucent, kGfxPrimColour | static_cast<uint32_t>(std::lround(120.0f * level)),
                    structure_rgba(255, 255, 150, 0), nullptr);
    gfx_list_append(translucent, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    const GfxCommand* light = models != nullptr ? models->light_list[season] : nullptr;
    if (light != nullptr) gfx_list_append(translucent, kGfxCallList, gfx_addr32(light), light);
    structure_draw_shadow(s, play, 0);
}
