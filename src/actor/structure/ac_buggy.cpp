/*
 * Runs a walk-in tent whose door moves through four actions: closed, opening, open and closing.
 * The event flag and tent_door_test drive the changes: the closed door talks while the flag is
 * clear and opens for a near player once it is set, and the open door closes when either condition
 * ends. While open it also asks for the door demo and, when that demo names this tent, stores the
 * return point and changes scene. The light level stepped in tent_move is read later by the two
 * joint callbacks during drawing.
 */
#include "actor/structure/ac_buggy.h"

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_demo_player.h"
#include "game/m_event.h"
#include "game/play.h"
#include "game/m_player_lib.h"
#include "game/svc_player.h"

#include <cstdlib>

namespace {

constexpr uint32_t kTentTalkColour = demo_window_rgba(145, 60, 40, 255);
constexpr SceneExit kTentRoom = {18, 4, 0, 0, 160, 0, 300, 0, 1, {}};

// The 3 x 3 units under the tent, rows z + 40, 0, -40, columns x - 40, 0, + 40: all raised by 8,
// the corners with one corner at 0 and the flag set.
constexpr uint8_t kTentHeights[9][7] = {
    {100, 8, 8, 0, 8, 8, 1}, {100, 8, 8, 8, 8, 8, 0}, {100, 8, 8, 8, 0, 8, 1},
    {100, 8, 8, 8, 8, 8, 0}, {100, 8, 8, 8, 8, 8, 0}, {100, 8, 8, 8, 8, 8, 0},
    {100, 8, 0, 8, 8, 8, 1}, {100, 8, 8, 8, 8, 8, 0}, {100, 8, 8, 8, 8, 0, 1},
};

void tent_closed(StructureActor* s, PlayState* play);
void tent_open(StructureActor* s, PlayState* play);
void tent_closing(StructureActor* s, PlayState* play);
void tent_opening(StructureActor* s, PlayState* play);

// The row order must match kTentClosed, kTentOpen, kTentClosing and kTentOpening (0 to 3), since
// structure_set_action is given those values as indices.
constexpr StructureAction kTentActions[] = {
    {1.0f, 1.0f, 1.0f, 0.0f, &tent_closed},
    {17.0f, 17.0f, 17.0f, 0.0f, &tent_open},
    {17.0f, 1.0f, 17.0f, 0.5f, &tent_closing},
    {1.0f, 17.0f, 1.0f, 0.5f, &tent_opening},
};

StructureActor* tent(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

bool tent_flag() { return event_flag_test(kTentFlag) != 0; }

// Handed to demo_queue_request by tent_closed, so the message is set up by the demo and not at the
// moment the request is queued.
void tent_talk_start(Actor*, PlayState*) {
    demo_set_talk_message(2005);
    demo_set_talk_voiced(0);
    demo_set_talker_ready();
    demo_set_talk_window_colour(&kTentTalkColour);
}

void tent_closed(StructureActor* s, PlayState* play) {
    // While this tent's own talk runs, nothing else is tested, so no second request is queued and
    // the door cannot start opening in the middle of it.
    if (demo_is_running(7, &s->actor)) return;
    if (!tent_flag()) {
        // 0x2000 is an eighth of a turn, so the player must be within 45 degrees on either side of
        // the tent's front; exactly 0x2000 is refused.
        if (std::abs(s->actor.angle_to_player) < 0x2000) demo_queue_request(7, &s->actor, &tent_talk_start);
    } else if (tent_door_test(s, play) != 0) {
        // Any non-zero test will do here: coming near opens the door, whichever way the player
        // faces.
        structure_set_action(s, kTentActions, kTentOpening);
    }
}

void tent_open(StructureActor* s, PlayState* play) {
    const Vec3f& at = s->actor.world.pos;
    // This must stay ahead of the entry-state return below, which would otherwise skip the scene
    // change while the player is in that state.
    if (demo_player_get_door_actor(play) == &s->actor) {
        // The return point, z + 100, is the same one tent_ct looks for, which is how the tent is
        // rebuilt with its door open when the player comes back out.
        structure_fill_return_exit(s, play, 0, 3, Vec3f{at.x, at.y, at.z + 100.0f});
        bgm_start_kind1(8552);
        scene_request_change(play, &kTentRoom, 1);
        return;
    }
    if (player_lib_in_entry_state(play)) return;
    const int32_t test = tent_door_test(s, play);
    // A cleared flag closes the door even with the player standing at it.
    if (test == 0 || !tent_flag()) {
        structure_set_action(s, kTentActions, kTentClosing);
        return;
    }
    const Actor* player = structure_player(play);
    const auto facing = static_cast<uint16_t>(player->shape_angle.y);
    // A result of 2 already implies the facing range, so the speed is what this adds: a player
    // standing still at the door is not taken in.
    if (test == 2 && facing >= 0x6001 && facing <= 0x9FFF && player->speed > 0.0f) {
        const Vec3f door{at.x, player->world.pos.y, at.z + 64.0f};
        demo_player_lib_request_enter_door(play, &door, 0x8000, 1, &s->actor);
    }
}

void tent_closing(StructureActor* s, PlayState*) {
    if (s->anime_result == 1) structure_set_action(s, kTentActions, kTentClosed);
}

void tent_opening(StructureActor* s, PlayState*) {
    if (s->anime_result == 1) structure_set_action(s, kTentActions, kTentOpen);
}

int32_t tent_before_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void* arg,
                          RotAngles*, Vec3f*) {
    auto* s = static_cast<StructureActor*>(arg);
    if (joint == 1) {
        const auto rg = static_cast<int32_t>(s->light.value * 255.0f + 0.5f);
        const auto b = static_cast<int32_t>(s->light.value * 150.0f + 0.5f);
        gfx_list_append(graph_list(play->state.graph, kListOpaque), kGfxPrimColour, structure_rgba(rg, rg, b, 255),
                        nullptr);
    } else if (joint == 7) {
        *list = nullptr;
    }
    return 1;
}

int32_t tent_after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                         RotAngles*, Vec3f*) {
    auto* s = static_cast<StructureActor*>(arg);
    if (joint == 7) {
        const float level = s->light.value;
        structure_draw_light(s, play, kListShadow, level > 0.0f ? structure_rgba(255, 255, 150, 0) : 0u, level);
    }
    return 1;
}

} // namespace

const ActorProfile tent_profile = {
    kTentProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kTentItem),
    3,
    kBuildingInstanceBytes,
    &tent_ct,
    &tent_dt,
    &tent_first_move,
    &tent_draw,
    nullptr,
};

int32_t tent_door_test(const StructureActor* s, PlayState* play) {
    const Actor* player = structure_player(play);
    if (player == nullptr) return 0;
    const Vec3f& at = s->actor.world.pos;
    // Measured from z + 60 on the ground plane: a player at z + 80 gives 400 and can score 2, at z
    // + 90 gives 900 and scores 1, and at the return point z + 100 gives 1,600 and scores 0, so
    // the door closes behind someone who has just come out.
    const float d2 = structure_distance_sq_xz(player->world.pos, at.x, at.z + 60.0f);
    const auto facing = static_cast<uint16_t>(player->shape_angle.y);
    if (facing >= 0x6001 && facing <= 0x9FFF && d2 < 480.0f) return 2;
    return d2 < 1200.0f ? 1 : 0;
}

bool tent_is_night(void) {
    const int32_t s = game_clock().day_seconds;
    // Night runs from 18:00:00 (64,800) through 4:59:59 (17,999).
    return s < 18000 || s > 64799;
}

void tent_ct(Actor* actor, PlayState* play) {
    StructureActor* s = tent(actor);
    structure_ct_skeleton(s);
    const Vec3f& home = s->actor.home.pos;
    for (int32_t i = 0; i < 9; i++) {
        const Vec3f at{home.x + kStructure3x3Units[i].x, home.y, home.z + kStructure3x3Units[i].z};
        m_collision_bg_set_unit_heights(&at, kTentHeights[i], "ac_buggy_move", __LINE__);
    }
    tent_entrance_unit(s, 1);
    const Actor* player = structure_player(play);
    const Vec3f& at = s->actor.world.pos;
    // Both sides are cut to whole numbers, so a fraction lost in storing the return point does not
    // matter. Without a player the tent starts closed.
    const bool out_of_door = player != nullptr &&
                             static_cast<int32_t>(player->world.pos.x) == static_cast<int32_t>(at.x) &&
                             static_cast<int32_t>(player->world.pos.z) == static_cast<int32_t>(at.z + 100.0f);
    structure_set_action(s, kTentActions, out_of_door ? kTentOpen : kTentClosed);
    s->actor.cull_extra = 80.0f;
    structure_ct_finish(s);
    // The light starts at its final level; only later changes are stepped by tent_move.
    s->light.value = tent_is_night() ? 1.0f : 0.0f;
}

void tent_dt(Actor* actor, PlayState*) {
    StructureActor* s = tent(actor);
    // Undoes the call with 1 in tent_ct, so the two must stay paired.
    tent_entrance_unit(s, 0);
    keyframe_skeleton_dt(&s->anime);
}

void tent_first_move(Actor* actor, PlayState* play) {
    structure_first_move(tent(actor), play, kTentMarker, &tent_move);
}

void tent_move(Actor* actor, PlayState* play) {
    StructureActor* s = tent(actor);
    // A false result ends the move before the animation and light are touched.
    if (!structure_keep_alive(s, play)) return;
    structure_animate(s, play);
    structure_light_step_f32(s, tent_is_night());
}

void tent_draw(Actor* actor, PlayState* play) {
    StructureActor* s = tent(actor);
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    if (matrices == nullptr) return;
    gfx_setup_opaque(play->state.graph);
    structure_set_palette(play, kTentPalette);
    gfx_setup_translucent(play->state.graph);
    keyframe_draw_skeleton(play, &s->anime, matrices, &tent_before_joint, &tent_after_joint, s);
    structure_draw_shadow(s, play, 0);
}
