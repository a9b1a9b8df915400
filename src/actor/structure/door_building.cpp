/*
 * Runs the post office and the needlework shop, whose doors take the player inside; the member's
 * tailor flag picks their differences. The idle action queues a door request when the button is
 * pressed at the door, the open action waits until the player has this door and starts the
 * animation, and the closing action waits for its end and changes the scene. A player coming out
 * (door state 4) goes from idle straight to closing. The door state chooses the start frame, the
 * sounds and what follows, so it must be set before the animation starts.
 */
#include "actor/structure/door_building.h"

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_demo_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "port/core/globals.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {

constexpr uint32_t kDoorTalkColour = demo_window_rgba(145, 60, 40, 255);
constexpr float kDoorFirstFrame = 1.0f, kDoorOpenFrame = 25.0f, kDoorLastFrame = 51.0f;

const DoorMember* const kDoorMembers[] = {&post_office_member, &needlework_shop_member};

// The profile must be one of those in kDoorMembers, since door_member_of gives null for others.
const DoorMember& door_member(const StructureActor* s) { return *door_member_of(s); }
StructureActor* door_building(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

void door_set_action(StructureActor* s, int32_t index);

void door_demo_start(Actor*, PlayState*) {
    demo_set_door_params(40.0f, 5);
    demo_set_talk_camera(7);
}

void closed_talk_start(Actor*, PlayState* play) {
    demo_set_talk_message(2010);
    demo_set_talk_voiced(0);
    demo_set_talk_camera(1);
    player_lib_set_status_byte(play, 1);
    demo_set_talker_ready();
    demo_set_talk_window_colour(&kDoorTalkColour);
}

void door_action_idle(StructureActor* s, PlayState* play) {
    const bool tailor = door_member(s).tailor;
    // While the closed message runs nothing else is checked, so a press during the talk can't
    // queue it again.
    if (tailor && demo_is_running(8, &s->actor)) return;
    if (demo_is_running(3, &s->actor)) {
        if (s->door_state == 4) door_building_animation(s, 0.5f);
        door_set_action(s, kDoorActionOpen);
        return;
    }
    switch (door_building_check(s, play)) {
    case 2:
        // The post office lets the player in at any hour; the shop answers with the closed message
        // from 2:00 until 7:00.
        if (!tailor || tailor_is_open())
            demo_queue_request(3, &s->actor, &door_demo_start);
        else
            demo_queue_request(8, &s->actor, &closed_talk_start);
        break;
    case 3:
        if (s->door_state == 4) door_building_animation(s, 0.5f);
        door_set_action(s, kDoorActionClosing);
        break;
    default: break;
    }
}

void door_action_open(StructureActor* s, PlayState* play) {
    if (demo_player_get_door_actor(play) != &s->actor) return;
    // Set before the animation starts, because a state of 4 would begin it at frame 25. It also
    // tells the closing action to change the scene.
    s->door_state = 3;
    door_building_animation(s, 0.5f);
    door_set_action(s, kDoorActionClosing);
    bgm_start_kind1(585);
}

// Serves both directions: door state 3 leads to the interior, while after a player has come out
// the building returns to idle. The state is cleared last because the branch reads it.
void door_action_closing(StructureActor* s, PlayState* play) {
    if (s->anime_result != 1) return;
    if (s->door_state == 3) {
        const Vec3f& at = s->actor.world.pos;
        structure_fill_return_exit(s, play, 7, 2, structure_ground_point(at.x - 64.0f, at.z + 64.0f));
        scene_request_change(play, &door_member(s).interior, 1);
        // The empty action keeps the building from asking for the door again while the scene
        // changes.
        door_set_action(s, kDoorActionDone);
        demo_end_for(&s->actor);
    } else {
        door_set_action(s, kDoorActionIdle);
    }
    s->door_state = 0;
}

void door_action_done(StructureActor*, PlayState*) {}

void door_set_action(StructureActor* s, int32_t index) {
    static constexpr StructureActionProc kProcs[] = {&door_action_idle, &door_action_open, &door_action_closing,
                                                     &door_action_done};
    s->action_proc = kProcs[index];
    s->action = index;
}

// The shop keeps its light as a float in light.value, the post office as an integer level;
// door_building_move steps them the same way.
float door_level(const StructureActor* s) {
    return door_member(s).tailor ? s->light.value : structure_light_fraction(s);
}

int32_t door_before_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void* arg,
                          RotAngles*, Vec3f*) {
    auto* s = static_cast<StructureActor*>(arg);
    const DoorMember& m = door_member(s);
    const float level = door_level(s);
    if (joint == m.window_joint) {
        TwoEndArena* opaque = graph_list(play->state.graph, kListOpaque);
        // The shop keeps the colour fixed and puts the level in the command's low byte; the post
        // office scales the colour itself. At level 0.5 the shop sends 127 with (255, 255, 150),
        // the post office (127, 127, 75).
        if (m.tailor) {
            gfx_list_append(opaque, kGfxPrimColour | static_cast<uint32_t>(255.0f * level),
                            structure_rgba(255, 255, 150, 0), nullptr);
        } else {
            const auto rg = static_cast<int32_t>(255.0f * level), b = static_cast<int32_t>(150.0f * level);
            gfx_list_append(opaque, kGfxPrimColour, structure_rgba(rg, rg, b, 255), nullptr);
        }
    } else if (joint == m.light_joint) {
        *list = nullptr;
    }
    return 1;
}

int32_t door_after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                         RotAngles*, Vec3f*) {
    auto* s = static_cast<StructureActor*>(arg);
    // Takes the place of the joint's own list, which door_before_joint set to null, and puts the
    // light in the shadow list.
    if (joint == door_member(s).light_joint)
        structure_draw_light(s, play, kListShadow, structure_rgba(255, 255, 150, 0), door_level(s));
    return 1;
}

void door_draw_mode(PlayState* play, uint32_t value) {
    for (GraphList list : {kListOpaque, kListShadow})
        gfx_list_append(graph_list(play->state.graph, list), 0xCE000000u, value, nullptr);
}

} // namespace

// The door animation from frame 1 (from 25, the open door, when the player comes out) to 51.
// The door's sounds at its frames: opening and shutting with the player (door state 1 or 3),
// or the closing half when the player comes out.
void door_building_sounds(StructureActor* s) {
    if (s->anime.frame.speed == 0.0f) return;
    static constexpr float kInFrames[] = {10.0f, 14.0f, 35.0f, 50.0f};
    static constexpr float kOutFrames[] = {2.0f, 8.0f, 33.0f, 40.0f};
    const bool in = s->door_state == 1 || s->door_state == 3;
    // Both directions use sounds 6 to 9. Coming out starts at frame 25, past 2 and 8, so only
    // frames 33 and 40 are reached, with sounds 8 and 9.
    for (int i = 0; i < 4; i++)
        if (keyframe_frame_passed(&s->anime.frame, in ? kInFrames[i] : kOutFrames[i]))
            sound_source_se_start(static_cast<uint16_t>(6 + i), &s->actor.world.pos);
}

void door_building_animation(StructureActor* s, float speed) {
    const StructureModels* models = structure_models_of(s);
    const KeyAnimation* animation = models != nullptr ? models->animation[s->season == 3 ? 1 : 0][1] : nullptr;
    const float current = s->door_state == 4 ? kDoorOpenFrame : kDoorFirstFrame;
    if (animation != nullptr) {
        keyframe_set_animation_full(&s->anime, s->anime.skeleton, animation, kDoorFirstFrame, kDoorLastFrame, current,
                                    speed, 0.0f, 0, nullptr);
    } else {
        s->anime.animation = nullptr;
        // Without an animation the frame control still gets the same range and start, because
        // door_building_sounds times itself by it.
        keyframe_frame_set(&s->anime.frame, kDoorFirstFrame, kDoorLastFrame, kDoorLastFrame, current, speed, 0);
    }
}

const DoorMember* door_member_of(const StructureActor* structure) {
    for (const DoorMember* m : kDoorMembers)
        if (m->profile == structure->actor.profile_id) return m;
    return nullptr;
}

int32_t door_building_check(const StructureActor* s, PlayState* play) {
    switch (s->door_state) {
    case 0: {
        const Actor* player = structure_player(play);
        if (player == nullptr || player->shape_angle.y <= 0x4000) return 0;
        const Vec3f& at = s->actor.world.pos;
        // The limit is a squared distance from the spot before the door: 18 units away passes
        // (324), 19 does not (361).
        if (structure_distance_sq_xz(player->world.pos, at.x - 40.0f, at.z + 50.0f) >= 360.0f) return 0;
        return pad_is_pressed(0x8000) ? 2 : 0;
    }
    case 1:
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
    }
}

bool tailor_is_open(void) {
    const int32_t seconds = game_clock().day_seconds;
    // The open hours run across midnight, hence the or: 1:59:59 is open, 2:00 is closed and 7:00
    // is open again.
    return seconds < 2 * 3600 || seconds >= 7 * 3600;
}

bool door_building_lights_on(const DoorMember& m) {
    const int32_t seconds = game_clock().day_seconds;
    // Both ends count as lit: 5:00 exactly and 18:00 exactly.
    if (!m.tailor) return seconds <= 18000 || seconds >= 64800;
    // Closing time also puts the light out, so the shop is dark from 2:00 even though it is still
    // night.
    return structure_is_night() && tailor_is_open();
}

void door_building_ct(Actor* actor, PlayState*) {
    StructureActor* s = door_building(actor);
    const DoorMember& m = door_member(s);
    structure_ct_skeleton(s);
    structure_set_unit_heights(s, structure_footprint_4x4, 1, m.move_file, __LINE__);
    // door_building_dt shifts by the opposite amounts, so the two calls must be changed together.
    structure_shift(s, -20.0f, 20.0f);
    if (!pc_wide_view) {
        if (m.tailor) {
            s->actor.cull_width = 450.0f;
            s->actor.cull_forward = 800.0f;
            s->actor.cull_up = 400.0f;
        } else {
            s->actor.cull_width = 500.0f;
            s->actor.cull_forward = 500.0f;
        }
    }
    s->door_state = 0;
    // Speed 0 with door state 0 holds the door at frame 1, and door_building_sounds stays silent
    // at that speed.
    door_building_animation(s, 0.0f);
    door_set_action(s, kDoorActionIdle);
    // The light starts at its final value, so a building made at night is lit at once; later
    // changes go in steps through door_building_move.
    const bool lit = door_building_lights_on(m);
    if (m.tailor)
        s->light.value = lit ? 1.0f : 0.0f;
    else
        s->light.level = lit ? kStructureLightFull : int16_t{0};
    structure_ct_finish(s);
}

void door_building_dt(Actor* actor, PlayState*) {
    StructureActor* s = door_building(actor);
    keyframe_skeleton_dt(&s->anime);
    structure_shift(s, 20.0f, -20.0f);
}

void door_building_first_move(Actor* actor, PlayState* play) {
    StructureActor* s = door_building(actor);
    structure_first_move(s, play, door_member(s).marker, &door_building_move);
}

void door_building_move(Actor* actor, PlayState* play) {
    StructureActor* s = door_building(actor);
    structure_animate(s, play);
    door_building_sounds(s);
    const DoorMember& m = door_member(s);
    if (m.tailor)
        structure_light_step_f32(s, door_building_lights_on(m));
    else
        structure_light_step_s16(s, door_building_lights_on(m));
}

void door_building_draw(Actor* actor, PlayState* play) {
    StructureActor* s = door_building(actor);
    const DoorMember& m = door_member(s);
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    if (matrices == nullptr) return;
    // The post office has no draw-mode flag: it brackets its own draw.
    if (!m.tailor) door_draw_mode(play, 32);
    gfx_setup_opaque(play->state.graph);
    structure_set_palette(play, m.palette);
    keyframe_draw_skeleton(play, &s->anime, matrices, &door_before_joint, &door_after_joint, s);
    // Moves only the shop's shadow, by 60 units in y, as the skeleton has been drawn by now.
    if (m.tailor) mtxstk_translate(0.0f, 60.0f, 0.0f, kMtxCompose);
    structure_draw_shadow(s, play, 0);
    if (!m.tailor) door_draw_mode(play, 144);
}
