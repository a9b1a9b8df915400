/*
 * Runs the event tent: its collision, its entrance and its glow. The constructor sets the ground
 * heights, marks the entrance unit and makes event_tent_entry the action, which event_tent_move
 * calls once it knows the tent stays. Entering takes two steps over several frames: first the door
 * demo is requested, then, with the tent as door actor, the scene change. The glow passes from
 * move to draw through light.value.
 */
#include "actor/structure/ac_tent.h"

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_demo_player.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "game/two_end_arena.h"
#include "static/gamemath/matrix.h"

namespace {

constexpr SceneExit kEventTentInterior = {kEventTentInteriorScene, 4, 0, 0, 120, 0, 220, 0, 1, {}};

// Rows z - 40, z, z + 40, columns x - 40, x, x + 40: the sides slope toward the front.
constexpr StructureOffset kEventTentUnits[] = {
    {-40.0f, -40.0f}, {0.0f, -40.0f},  {40.0f, -40.0f}, {-40.0f, 0.0f}, {0.0f, 0.0f},
    {40.0f, 0.0f},    {-40.0f, 40.0f}, {0.0f, 40.0f},   {40.0f, 40.0f},
};
// Row i belongs to kEventTentUnits[i], so both tables have to be reordered together. The left and
// right columns mirror each other (1, 1, 7, 7 against 7, 7, 1, 1), and the middle column is level
// at 10.
constexpr uint8_t kEventTentHeights[9][7] = {
    {100, 3, 1, 1, 7, 7, 0}, {100, 10, 10, 10, 10, 10, 0}, {100, 3, 7, 7, 1, 1, 0},
    {100, 3, 1, 1, 7, 7, 0}, {100, 10, 10, 10, 10, 10, 0}, {100, 3, 7, 7, 1, 1, 0},
    {100, 3, 3, 3, 3, 3, 0}, {100, 10, 10, 10, 10, 10, 0}, {100, 3, 3, 3, 3, 3, 0},
};

StructureActor* event_tent(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

void event_tent_entry(StructureActor* s, PlayState* play) {
    const Vec3f& at = s->actor.world.pos;
    if (demo_player_get_door_actor(play) == &s->actor) {
        if (play->transition_state == 0) {
            // The way back is stored just while no transition runs. Its point lies 46 from the
            // centre of the door test's circle, whose radius is 40, so a player set down there is
            // not sent straight in again.
            structure_fill_return_exit(s, play, 0, 3, structure_ground_point(at.x, at.z + 86.0f));
            bgm_start_kind1(8552);
        }
        scene_request_change(play, &kEventTentInterior, 1);
    } else if (event_tent_door_test(s, play)) {
        // Takes the player's own height, so the walk to the door stays level.
        const Vec3f door{at.x, structure_player(play)->world.pos.y, at.z + 68.0f};
        demo_player_lib_request_enter_door(play, &door, 0x8000, 1, &s->actor);
    }
}

// The tent goes once the player is in another block, unless a scene of type 1, 5 or 16 runs
// for the player; without a block for either it stays.
bool event_tent_keep_alive(StructureActor* s, PlayState* play) {
    Actor* player = structure_player(play);
    if (player == nullptr) return true;
    int32_t column = 0, row = 0, player_column = 0, player_row = 0;
    if (!field_pos_to_block(&column, &row, &s->actor.world.pos) ||
        !field_pos_to_block(&player_column, &player_row, &player->world.pos))
        return true;
    if (column == player_column && row == player_row) return true;
    // A running scene holds the tent in place even when the player has already left its block.
    if (demo_is_running(1, player) || demo_is_running(5, player) || demo_is_running(16, player)) return true;
    m_actor_delete_request(&s->actor);
    return false;
}

} // namespace

const ActorProfile event_tent_profile = {
    kEventTentProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kEventTentItem),
    3,
    kBuildingInstanceBytes,
    &event_tent_ct,
    &event_tent_dt,
    &event_tent_first_move,
    &event_tent_draw,
    nullptr,
};

bool event_tent_door_test(const StructureActor* s, PlayState* play) {
    const Actor* player = structure_player(play);
    if (player == nullptr) return false;
    const auto facing = static_cast<uint16_t>(player->shape_angle.y);
    const Vec3f& at = s->actor.world.pos;
    // Read as unsigned, the half turn 0x8000 lies in the middle of one unbroken range, 45 degrees
    // to each side; signed, the range would split in two. 1600 is 40 squared, which saves a root.
    return facing >= 0x6001 && facing <= 0x9FFF &&
           structure_distance_sq_xz(player->world.pos, at.x, at.z + 40.0f) < 1600.0f;
}

void event_tent_ct(Actor* actor, PlayState*) {
    StructureActor* s = event_tent(actor);
    // Marks the entrance unit; event_tent_dt takes the mark back with 0.
    tent_entrance_unit(s, 1);
    s->action_proc = &event_tent_entry;
    s->action = 0;
    const Vec3f& at = s->actor.world.pos;
    for (int32_t i = 0; i < 9; i++) {
        const Vec3f unit{at.x + kEventTentUnits[i].x, at.y, at.z + kEventTentUnits[i].z};
        m_collision_bg_set_unit_heights(&unit, kEventTentHeights[i], "ac_tent", 286);
    }
    // Starts at its final value, so a tent that appears at night glows at once instead of fading
    // in.
    s->light.value = structure_is_night() ? 1.0f : 0.0f;
}

void event_tent_dt(Actor* actor, PlayState*) { tent_entrance_unit(event_tent(actor), 0); }

void event_tent_first_move(Actor* actor, PlayState* play) {
    structure_first_move(event_tent(actor), play, kEventTentMarker, &event_tent_move);
}

void event_tent_move(Actor* actor, PlayState* play) {
    StructureActor* s = event_tent(actor);
    // After a delete request the rest of the frame is skipped, so a tent that is going can no
    // longer send the player in.
    if (!event_tent_keep_alive(s, play)) return;
    s->action_proc(s, play);
    structure_light_step_f32(s, structure_is_night());
}

void event_tent_draw(Actor* actor, PlayState* play) {
    StructureActor* s = event_tent(actor);
    GraphContext* graph = play->state.graph;
    // Both allocations come before the first drawing command, so running out of memory leaves no
    // half-built drawing behind.
    Q64Mtx* matrix = mtxstk_alloc_fixed(graph);
    if (matrix == nullptr) return;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    constexpr uint32_t kColourCommands = 2; // the primitive colour and the end
    // Taken from the tail of the arena, apart from the commands appended to the list, so these two
    // form a small list of their own.
    auto* colour = static_cast<GfxCommand*>(two_end_arena_take_tail(opaque, kColourCommands * sizeof(GfxCommand)));
    if (colour == nullptr) return;
    const float level = s->light.value;
    // Blue stops at 150, which makes the full glow a warm yellow: level 1 gives 255, 255, 150,
    // level 0.5 gives 127, 127, 75, and level 0 is black.
    const auto c = static_cast<int32_t>(level * 255.0f);
    const auto d = static_cast<int32_t>(level * 150.0f);
    colour[0] = gfx_command(kGfxPrimColour | 255, structure_rgba(c, c, d, 255), nullptr);
    colour[1] = gfx_command(kGfxEndList, 0, nullptr);
    gfx_setup_opaque_prim(graph);
    gfx_setup_shadow(graph);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    // Segment 8 has to point at the colour list before the model's list is called below.
    gfx_list_append(opaque, gfx_segment(8, colour, kColourCommands * sizeof(GfxCommand), GfxShows::list));
    const StructureModels* models = structure_models_of(s);
    const GfxCommand* model = models != nullptr ? models->model_list[0] : nullptr;
    if (model != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(model), model);
    structure_draw_shadow(s, play, 0);
}
