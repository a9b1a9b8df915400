/*
 * Shared steps from which the structure actors build their constructors, moves and draws.
 * structure_ct_skeleton fixes the season and binds the skeleton, structure_set_action picks an
 * animation and an action procedure, and structure_ct_finish plays the first frame;
 * structure_animate then advances the frame and runs the procedure. Models come from
 * structure_models_of, where variant 1 is used in season 3 and variant 0 otherwise, and a missing
 * model skips the step that needs it. The remaining helpers draw lights and shadows, fill the
 * return exit, and reserve or release the field unit in front of a building.
 */
#include "actor/structure/structure_actor.h"

#include "actor/structure/ac_house.h"
#include "actor/structure/svc_bg_item.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/keyframe.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_lib.h"
#include "game/m_police.h"
#include "game/m_snowman.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "game/two_end_arena.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <string>

namespace {

// Seconds of the day, both compared strictly: 64799 is 17:59:59 and 18000 is 05:00:00, so night
// runs from 18:00:00 through 04:59:59.
constexpr int32_t kNightStart = 64799, kNightEnd = 18000;

} // namespace

// Indexed by profile id. An entry may be null, so read it through structure_models_of and test the
// result.
const StructureModels* structure_models[kProfileSlots];

// The strings spell out the fields of the two structs in order, so a change to either struct needs
// the same change here.
void structure_data_tables(void) {
    data_type<StructureUnitHeights>("StructureUnitHeights", "u8[7]");
    data_type<StructureModels>("StructureModels", "ref:Skeleton[2] ref:KeyAnimation[2][2] ref:GfxCommand[2] "
                                                  "ref:GfxCommand[2] ref:structure_shadow_record "
                                                  "ref:StructureUnitHeights[2]");
    // Either season's skeleton is posed into a structure's joints.
    data_type_check("StructureModels", [](const void* record, std::string& reason) {
        // Both seasons are checked because the joint array has a fixed size and the season is not
        // known until a structure is constructed.
        for (const Skeleton* s : static_cast<const StructureModels*>(record)->skeleton)
            if (!keyframe_data_fits(s, kStructureJoints, reason)) return false;
        return true;
    });
    data_table("structure_models", "ref:StructureModels", structure_models);
}

void structure_proc_empty(Actor*, PlayState*) {}

const StructureModels* structure_models_of(const StructureActor* structure) {
    const int16_t profile = structure->actor.profile_id;
    // A villager house draws the model its villager's house row chose.
    if (profile == kHouseProfile) {
        // The cast holds only because the profile test has shown this actor to be a HouseActor. A
        // model outside 0 to 4, or one with no entry, falls through to the profile's own models.
        const int32_t model = reinterpret_cast<const HouseActor*>(structure)->model;
        if (model >= 0 && model < 5 && house_models[model] != nullptr) return house_models[model];
    }
    return profile >= 0 && profile < kProfileSlots ? structure_models[profile] : nullptr;
}

// The season is stored once here, and the animation and light list are later chosen from the
// stored value, so they stay matched to this skeleton if the clock's season changes.
void structure_ct_skeleton(StructureActor* structure) {
    structure->season = game_clock().season;
    const StructureModels* models = structure_models_of(structure);
    const Skeleton* skeleton = models != nullptr ? models->skeleton[structure->season == 3 ? 1 : 0] : nullptr;
    keyframe_skeleton_ct(&structure->anime, skeleton, nullptr, structure->joints, structure->morph);
}

// Units are offsets from the home position: with home.x at 1000, a unit at -40 is set at 960. The
// chosen set must hold at least footprint.count records, because heights is indexed by unit
// without a bound.
void structure_set_unit_heights(const StructureActor* structure, const StructureFootprint& footprint, int32_t set,
                                const char* file, int32_t line) {
    const StructureModels* models = structure_models_of(structure);
    const StructureUnitHeights* heights = models != nullptr ? models->heights[set] : nullptr;
    if (heights == nullptr) return;
    const Vec3f& home = structure->actor.home.pos;
    for (int32_t i = 0; i < footprint.count; i++) {
        const Vec3f at{home.x + footprint.units[i].x, home.y, home.z + footprint.units[i].z};
        m_collision_bg_set_unit_heights(&at, heights[i], file, line);
    }
}

// Only the world position moves. The home position, used for unit heights and the item marker,
// stays on the original unit, while the front unit helpers follow the shifted position.
void structure_shift(StructureActor* structure, float dx, float dz) {
    structure->actor.world.pos.x += dx;
    structure->actor.world.pos.z += dz;
}

void structure_set_culling(StructureActor* structure, float width, float near, float extra) {
    structure->actor.cull_width = width;
    structure->actor.cull_up = near;
    structure->actor.cull_extra = extra;
}

// Plays one frame so the joints hold a pose before the first draw; the animation must already be
// set up.
void structure_ct_finish(StructureActor* structure) {
    structure->anime_result = keyframe_play(&structure->anime);
    structure->current_frame = 1;
}

// The index must lie within the caller's table and group must be 0 or 1, as neither is checked.
// The procedure is only stored here; structure_animate calls it.
void structure_set_action(StructureActor* structure, const StructureAction* table, int32_t index, int32_t group) {
    const StructureAction& a = table[index];
    const StructureModels* models = structure_models_of(structure);
    const int32_t season = structure->season == 3 ? 1 : 0;
    const KeyAnimation* animation = models != nullptr ? models->animation[season][group] : nullptr;
    SkeletonAnime& anime = structure->anime;
    if (animation != nullptr) {
        keyframe_set_animation_full(&anime, anime.skeleton, animation, a.start, a.end, a.current, a.speed, 0.0f, 0,
                                    nullptr);
    } else {
        // Without its animation the frame control is still set, so the door's frames are known.
        anime.animation = nullptr;
        // Taking the larger end gives an action running from 16 back to 1 the same value, 16, as
        // one running from 1 to 16.
        keyframe_frame_set(&anime.frame, a.start, a.end, std::fmax(a.start, a.end), a.current, a.speed, 0);
    }
    structure->action_proc = a.proc;
    structure->action = index;
}

// The frame advances before the procedure runs, so the procedure sees this step's result and frame
// number. The number is cut to a whole one: 5.5 becomes 5. If the procedure starts another action,
// current_frame keeps the old action's value until the next call.
void structure_animate(StructureActor* structure, PlayState* play) {
    structure->anime_result = keyframe_play(&structure->anime);
    structure->current_frame = static_cast<int32_t>(structure->anime.frame.current);
    if (structure->action_proc != nullptr) structure->action_proc(structure, play);
}

// Serves as an actor's first move: it writes the marker into the home unit, does a full regular
// move in the same step, then installs that move for later steps.
void structure_first_move(StructureActor* structure, PlayState* play, uint16_t marker, ActorProc regular_move) {
    field_set_item_at_pos(marker, &structure->actor.home.pos, 0);
    regular_move(&structure->actor, play);
    // The move may have asked for the structure's deletion, which clears the procedure.
    if (structure->actor.move != nullptr) structure->actor.move = regular_move;
}

void structure_light_step_s16(StructureActor* structure, bool on) {
    math_chase_s16(&structure->light.level, on ? kStructureLightFull : int16_t{0}, kStructureLightStep);
}

// Drives light.value, with the step scaled by the frame factor; structure_light_fraction reads
// light.level instead, which the s16 version drives.
void structure_light_step_f32(StructureActor* structure, bool on) {
    math_chase_f32(&structure->light.value, on ? 1.0f : 0.0f, kStructureLightStepF * math_frame_factor());
}

// Night spans midnight, so the two tests are joined with "or"; no second could satisfy both.
bool structure_is_night(void) {
    const int32_t s = game_clock().day_seconds;
    return s < kNightEnd || s > kNightStart;
}

Actor* structure_player(PlayState* play) { return player_lib_get_actor(play); }

// Compare the result with a squared radius: a range of 80 means 6400.
float structure_distance_sq_xz(const Vec3f& a, float x, float z) {
    const float dx = a.x - x, dz = a.z - z;
    return dx * dx + dz * dz;
}

// One matrix per joint, taken from the tail of the opaque list's arena, so it shares that arena's
// room with the draw commands. Null without a skeleton.
Q64Mtx* structure_joint_matrices(PlayState* play, const SkeletonAnime* anime) {
    if (anime->skeleton == nullptr) return nullptr;
    const uint32_t bytes = static_cast<uint32_t>(anime->skeleton->joint_count) * sizeof(Q64Mtx);
    return static_cast<Q64Mtx*>(two_end_arena_take_tail(graph_list(play->state.graph, kListOpaque), bytes));
}

// Converts the current matrix of the stack, so the caller must set its transform first.
Q64Mtx* structure_light_matrix(PlayState* play) {
    auto* m = static_cast<Q64Mtx*>(two_end_arena_take_tail(graph_list(play->state.graph, kListOpaque), sizeof(Q64Mtx)));
    return m != nullptr ? mtxstk_to_fixed(m) : nullptr;
}

// The published table turns the index into a palette; if there is none, segment 8 is left as it
// was.
void structure_set_palette(PlayState* play, int16_t palette) {
    structure_service_table* table = service_table_pointers().structure;
    const void* data = table != nullptr ? table->model_of(palette) : nullptr;
    if (data == nullptr) return;
    // A palette of the file's: its record bounds what the file's lists read of it.
    gfx_list_append(graph_list(play->state.graph, kListOpaque),
                    gfx_segment(8, data, data_file_bytes_at(data), GfxShows::data));
}

// Both sides are cast because an integer division would give 0 for every level below full.
float structure_light_fraction(const StructureActor* structure) {
    return static_cast<float>(structure->light.level) / static_cast<float>(kStructureLightFull);
}

// The matrix is taken first, so a failure leaves the list and its setup untouched.
void structure_draw_light(StructureActor* structure, PlayState* play, GraphList list, uint32_t colour, float level) {
    Q64Mtx* matrix = structure_light_matrix(play);
    if (matrix == nullptr) return;
    GraphContext* graph = play->state.graph;
    if (list == kListShadow)
        gfx_setup_shadow(graph);
    else
        gfx_setup_translucent(graph);
    TwoEndArena* target = graph_list(graph, list);
    // The low bits of the command carry the scaled level: 0.5 gives 60 and 1.0 gives 120. The
    // level must not be negative, or the conversion would set the command's upper bits too.
    gfx_list_append(target, kGfxPrimColour | static_cast<uint32_t>(std::lround(120.0f * level)), colour, nullptr);
    gfx_list_append(target, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    const StructureModels* models = structure_models_of(structure);
    const GfxCommand* light = models != nullptr ? models->light_list[structure->season == 3 ? 1 : 0] : nullptr;
    if (light != nullptr) gfx_list_append(target, kGfxCallList, gfx_addr32(light), light);
}

void structure_draw_shadow(StructureActor* structure, PlayState* play, int32_t flag) {
    const StructureModels* models = structure_models_of(structure);
    if (models != nullptr && models->shadow != nullptr) bg_item_services().draw_shadow(play, models->shadow, flag);
}

Vec3f structure_ground_point(float x, float z) {
    Vec3f at{x, 0.0f, z};
    at.y = m_collision_bg_ground_height_flat(&at, 0.0f);
    return at;
}

// Does nothing once a transition is under way, so an exit already chosen is not overwritten.
void structure_fill_return_exit(const StructureActor* structure, PlayState* play, uint8_t facing, int16_t argument,
                                const Vec3f& spot) {
    if (play->transition_state != 0) return;
    SceneExit& exit = scene_return_record;
    // Clearing first keeps values from an earlier exit out of fields that are not set below.
    exit = {};
    exit.scene = play->scene;
    exit.direction = facing;
    exit.exit_kind = 0;
    exit.argument = argument;
    exit.x = static_cast<int16_t>(spot.x);
    exit.y = static_cast<int16_t>(spot.y);
    exit.z = static_cast<int16_t>(spot.z);
    exit.door_name = structure->actor.name_id;
    exit.transition = 1;
}

// The front unit lies 80 further along z. Its item is copied before 0xFFFF marks the unit taken,
// then handed to the police as lost; codes 0xA008 to 0xA010 are left in place.
void structure_take_front_unit(const StructureActor* s) {
    const Vec3f front{s->actor.world.pos.x, s->actor.world.pos.y, s->actor.world.pos.z + 80.0f};
    uint16_t* unit = field_item_ptr_at_pos(&front);
    if (unit == nullptr || (*unit >= 0xA008 && *unit <= 0xA010)) return;
    uint16_t item = *unit;
    if ((item >= 42 && item <= 66) || item == 92) {
        item = item_pickup_result(item);
        field_unit_flag_clear_at_pos(&front);
    }
    police_add_lost_item(item);
    field_set_item_at_pos(0xFFFF, &front, 0);
}

// Works from the same offset as structure_take_front_unit, so the structure must not have been
// shifted between the two calls.
void structure_release_front_unit(const StructureActor* s) {
    const Vec3f front{s->actor.world.pos.x, s->actor.world.pos.y, s->actor.world.pos.z + 80.0f};
    field_set_item_at_pos(0, &front, 0);
}

// On false the deletion has already been requested, so the caller should do no more work. Without
// a player the structure is always let go.
bool structure_keep_alive(StructureActor* structure, PlayState* play) {
    Actor* player = structure_player(play);
    if (player != nullptr && (demo_is_running(1, player) || demo_is_running(5, player) || demo_is_running(16, player)))
        return true;
    // The pairs start at different values so that unset blocks cannot compare equal.
    int32_t column = -1, row = -1, player_column = -2, player_row = -2;
    const bool placed = field_pos_to_block(&column, &row, &structure->actor.world.pos);
    if (player != nullptr && placed && field_pos_to_block(&player_column, &player_row, &player->world.pos) &&
        column == player_column && row == player_row)
        return true;
    m_actor_delete_request(&structure->actor);
    return false;
}

void tent_entrance_unit(StructureActor* structure, int32_t reserve) {
    const Vec3f& at = structure->actor.world.pos;
    tent_entrance_unit_at(Vec3f{at.x, at.y, at.z + 80.0f}, reserve);
}

// Zero for reserve empties the unit; any other value clears what lies there and marks the unit
// taken.
void tent_entrance_unit_at(const Vec3f& front, int32_t reserve) {
    if (!reserve) {
        field_set_item_at_pos(0, &front, 1);
        return;
    }
    uint16_t* unit = field_item_ptr_at_pos(&front);
    if (unit == nullptr) return;
    // When the snowman record accounts for the unit, nothing goes to the police and only the final
    // marker is written. Otherwise the item is copied first, because the unit may be overwritten
    // before the police call.
    if (!snowman_record_clear_for_item(unit)) {
        uint16_t item = *unit;
        if ((item >= 42 && item <= 66) || item == 92) {
            item = item_pickup_result(item);
            field_set_item_at_pos(0xFFFF, &front, 1);
        }
        police_add_lost_item(item);
        field_unit_flag_clear_at_pos(&front);
    }
    field_set_item_at_pos(0xFFFF, &front, 1);
}
