/*
 * Runs two enterable cottages on one state machine, with their differences held in kKinds and
 * picked by profile id. In the idle action, cottage_door_check turns a button press or the door
 * state into a result, which starts a door demo, a door animation or a talk. The last non-zero
 * result stays in the work word, because later actions need to know whether the player is going in
 * or coming out. Each move runs the current action and then updates the light level, which the
 * joint callbacks turn into window and glow colours.
 */
#include "actor/structure/ac_cottage.h"

#include "actor/structure/door_building.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_demo_player.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_room.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/svc_messages.h"

#include <cmath>

// Gives back the raw flag byte, so compare it with 0 and not with 1. Without a record the resident
// counts as away.
int32_t island_resident_at_home(void) {
    const uint8_t* record = npc_island_record();
    return record != nullptr ? record[kVrActorFlag] : 0;
}

namespace {

constexpr uint32_t kTalkColour = demo_window_rgba(145, 60, 40, 255);
// Frame 25 is where the coming-out animation is picked up when the door already stands open; from
// frame 1 the whole range to 50 is played.
constexpr float kFirstFrame = 1.0f, kOpenFrame = 25.0f, kLastFrame = 50.0f, kSpeed = 0.5f;
constexpr int32_t kWindowJoint = 5, kGlowJoint = 6;

StructureActor* cottage(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }
// Returns a reference, so assigning to it writes the actor's work word, the same one
// cottage_last_check reads.
int32_t& last_check(StructureActor* s) { return s->work[0]; }

// What differs between the cottages. kKinds is indexed by cottage_kind, and unit_count must equal
// the length of the array that units points to (16 and 9).
struct CottageKind {
    int16_t palette;
    uint16_t marker;
    SceneExit interior;
    const CottageUnit* units;
    int32_t unit_count;
    float demo_distance;
    int32_t demo_direction;
};
const CottageKind kKinds[2] = {
    {96, 0xF123, {47, 4, 0, 0, 200, 0, 380, 0, 1, {}}, cottage_units_0, 16, 0.0f, 3},
    {97, 0xF124, {48, 4, 0, 0, 160, 0, 300, 0, 1, {}}, cottage_units_1, 9, 40.0f, 4},
};
const CottageKind& kind_of(const StructureActor* s) { return kKinds[cottage_kind(s)]; }

// The island resident's walking slot state (1 at home, 2 asleep), -1 without a slot.
int32_t resident_walk_state(void) {
    const NpcScheduleSlot* slot = npc_schedule_slot_of(npc_island_record());
    // -1 matches neither state tested in this file, so without a slot the resident gives no talk
    // at the door and lights no window.
    return slot != nullptr ? slot->state : -1;
}

// Needs walking state 2, while the window light needs state 1, so the talk and the lit window do
// not occur together.
bool resident_home_test(const StructureActor* s) {
    return cottage_kind(s) == 1 && resident_walk_state() == 2 && island_resident_at_home() != 0;
}

bool door_test(const StructureActor* s, PlayState* play) {
    const Actor* player = structure_player(play);
    if (player == nullptr) return false;
    if (cottage_kind(s) == 1)
        return reinterpret_cast<const PlayerActor*>(player)->front_item == kKinds[1].marker && pad_is_pressed(0x8000);
    const float x = s->actor.world.pos.x + 20.0f, z = s->actor.world.pos.z + 20.0f;
    const float dx = player->world.pos.x - x, dz = player->world.pos.z - z;
    const auto facing = static_cast<uint16_t>(player->shape_angle.y);
    // The corner door is tested in a circle of radius 40, cut by a diagonal line, with the player
    // facing strictly between 0x8000 and 0xC000. An offset of 15, 15 passes (450 and 30), while
    // 25, 25 lies inside the circle (1,250) but fails the line (50).
    return dx * dx + dz * dz < 1600.0f && dx + dz < 40.0f && facing >= 0x8001 && facing <= 0xBFFF &&
           pad_is_pressed(0x8000);
}

// Stores where the player will stand after leaving the interior, so it has to run before the scene
// change. The corner door puts that point out along both axes, the resident's door straight ahead
// on z.
void return_exit(StructureActor* s, PlayState* play) {
    const Vec3f& at = s->actor.world.pos;
    if (cottage_kind(s) == 0)
        structure_fill_return_exit(s, play, 1, 2, structure_ground_point(at.x + 48.29f, at.z + 48.29f));
    else
        structure_fill_return_exit(s, play, 0, 2,
                                   structure_ground_point(s->actor.home.pos.x, s->actor.home.pos.z + 60.0f));
    common_data.rt.house_no = 0;
}

// Run by the queued door demo. The distance and direction come from the kind, since one door is on
// a corner and the other faces front.
void door_demo_start(Actor* actor, PlayState*) {
    const CottageKind& k = kind_of(cottage(actor));
    demo_set_door_params(k.demo_distance, k.demo_direction);
    demo_set_talk_camera(7);
}

void resident_talk_start(Actor*, PlayState* play) {
    // The message depends on the resident: kind number 2 would give 11009.
    demo_set_talk_message(11007 + npc_kind_of_id(npc_record_id(npc_island_record())));
    demo_set_talk_voiced(0);
    demo_set_talk_camera(1);
    player_lib_set_status_byte(play, 1);
    demo_set_talker_ready();
    demo_set_talk_window_colour(&kTalkColour);
}

// The entering animation (group 0) or the coming-out one (group 1), stop mode, no morph.
void animate(StructureActor* s, int32_t group, float start, float current) {
    const StructureModels* models = structure_models_of(s);
    // Season 3 takes the second set of animations and the other seasons share the first; missing
    // models count as having no animation.
    const KeyAnimation* animation = models != nullptr ? models->animation[s->season == 3 ? 1 : 0][group] : nullptr;
    if (animation != nullptr) {
        keyframe_set_animation_full(&s->anime, s->anime.skeleton, animation, start, kLastFrame, current, kSpeed, 0.0f,
                                    0, nullptr);
    } else {
        // Without an animation the old pointer is cleared, but the frame control still gets the
        // same range and speed, so it does not keep values from an earlier action.
        s->anime.animation = nullptr;
        keyframe_frame_set(&s->anime.frame, start, kLastFrame, kLastFrame, current, kSpeed, 0);
    }
}

void set_action(StructureActor* s, int32_t action);

void opening(StructureActor* s) {
    animate(s, 0, kFirstFrame, kFirstFrame);
    set_action(s, kCottageOpening);
}
// The start frame is also the current one, so playing from 25 leaves out the opening half.
void coming_out(StructureActor* s, float from) {
    animate(s, 1, from, from);
    set_action(s, kCottagePlayOut);
}

void action_idle(StructureActor* s, PlayState* play) {
    if (demo_is_running(3, &s->actor)) {
        // The demo starts some time after it was queued, so the stored result tells which way the
        // player is going: 1 means in, anything else means out.
        set_action(s, last_check(s) == 1 ? kCottageWaitEntry : kCottageWaitExit);
        return;
    }
    if (demo_is_running(8, &s->actor)) return;
    const int32_t r = cottage_door_check(s, play);
    // Zero results are not stored; otherwise an idle move between the request and the demo's start
    // would wipe the 1 that selects the entry wait.
    if (r != 0) last_check(s) = r;
    switch (r) {
    case 1: demo_queue_request(3, &s->actor, &door_demo_start); break;
    case 3: opening(s); break;
    // Result 2 means the player is leaving through a door that is already open, hence frame 25;
    // result 4 starts from the shut door at frame 1.
    case 2: coming_out(s, kOpenFrame); break;
    case 4: coming_out(s, kFirstFrame); break;
    case 5: demo_queue_request(8, &s->actor, &resident_talk_start); break;
    default: break;
    }
}

void action_wait_entry(StructureActor* s, PlayState* play) {
    // Holds the door shut until the demo names this cottage as the door being used; only then do
    // the music call and the opening start.
    if (demo_player_get_door_actor(play) != &s->actor) return;
    bgm_start_kind1(585);
    opening(s);
}

void action_wait_exit(StructureActor* s, PlayState* play) {
    if (player_lib_exit_door_with_value(play)) coming_out(s, kOpenFrame);
}

// The sounds are tested after the step, as the houses do: tested before it, the frame the
// animation ends on (50, the door shutting) would never sound.
bool play_animation(StructureActor* s) {
    s->anime_result = keyframe_play(&s->anime);
    // Cut to a whole frame, so 24.5 counts as 24; it has to be updated before the sound call,
    // which is given only the actor.
    s->current_frame = static_cast<int32_t>(s->anime.frame.current);
    door_building_sounds(s);
    return s->anime_result == 1;
}

void action_opening(StructureActor* s, PlayState* play) {
    if (!play_animation(s)) return;
    // Both the player's entry (1) and an opening for someone else (3) end here. Only the first
    // leaves the scene.
    if (last_check(s) == 1) {
        return_exit(s, play);
        scene_request_change(play, &kind_of(s).interior, 0);
        play->transition_type = 9;
        demo_end_for(&s->actor);
        // The empty action keeps the door from being tested or played again while the scene change
        // is pending.
        set_action(s, kCottageEmpty);
    } else {
        // Door state 1 is what made cottage_door_check return 3; left standing, it would start the
        // opening again on the next move.
        s->door_state = 0;
        last_check(s) = 0;
        set_action(s, kCottageIdle);
    }
}

void action_play_out(StructureActor* s, PlayState*) {
    if (play_animation(s)) set_action(s, kCottageIdle);
}

void action_empty(StructureActor*, PlayState*) {}

// The procs must stay in the order of the kCottage values, as the index is not checked. The new
// action is only stored here and first runs on the next move.
void set_action(StructureActor* s, int32_t action) {
    static constexpr StructureActionProc kProcs[] = {&action_idle,    &action_wait_entry, &action_wait_exit,
                                                     &action_opening, &action_play_out,   &action_empty};
    s->action_proc = kProcs[action];
    s->action = action;
}

// Kind 0 takes its light level at once, while the resident's window fades. The step is scaled by
// the frame factor, so the fade lasts equally long at other frame rates.
void light_update(StructureActor* s) {
    const float target = cottage_lights_on_value(s);
    if (cottage_kind(s) == 0)
        s->light.value = target;
    else
        math_chase_f32(&s->light.value, target, math_frame_factor() * kStructureLightStepF);
}

void cottage_move(Actor* actor, PlayState* play) {
    StructureActor* s = cottage(actor);
    if (s->action_proc != nullptr) s->action_proc(s, play);
    // Comes after the action, so a door state changed in this move already counts for the light.
    light_update(s);
}

void common_setup(StructureActor* s) {
    structure_ct_skeleton(s);
    animate(s, 0, kFirstFrame, kFirstFrame);
    // One step is played now, before any move or draw has run.
    s->anime_result = keyframe_play(&s->anime);
    const CottageKind& k = kind_of(s);
    const Vec3f& home = s->actor.home.pos;
    for (int32_t i = 0; i < k.unit_count; i++) {
        // Heights are laid around the home position, not the world position that the door tests
        // use.
        const Vec3f at{home.x + k.units[i].x, home.y, home.z + k.units[i].z};
        m_collision_bg_set_unit_heights(&at, k.units[i].heights, "ac_cottage", __LINE__);
    }
    // Set straight to its target, so a cottage built at night does not fade in.
    s->light.value = cottage_lights_on_value(s);
    s->door_state = 0;
    last_check(s) = 0;
    set_action(s, kCottageIdle);
}

// Shared by the resident cottage's constructor and destructor, so that both address the same unit.
Vec3f front_unit(const StructureActor* s) {
    return {s->actor.world.pos.x, s->actor.world.pos.y, s->actor.world.pos.z + 80.0f};
}

void cottage_ct(Actor* actor, PlayState*) {
    StructureActor* s = cottage(actor);
    // The sixteen units run from -40 to 80 on both axes, so their middle lies 20 past the home
    // position, the amount shifted here.
    structure_shift(s, 20.0f, 20.0f);
    common_setup(s);
}

void resident_cottage_ct(Actor* actor, PlayState*) {
    StructureActor* s = cottage(actor);
    const Vec3f front = front_unit(s);
    // Puts 0xFFFF on the unit before the door; resident_cottage_dt writes 0 there again when the
    // cottage goes.
    field_set_item_at_pos(0xFFFF, &front, 1);
    common_setup(s);
}

void cottage_dt(Actor* actor, PlayState*) { keyframe_skeleton_dt(&cottage(actor)->anime); }

void resident_cottage_dt(Actor* actor, PlayState*) {
    StructureActor* s = cottage(actor);
    const Vec3f front = front_unit(s);
    field_set_item_at_pos(0, &front, 0);
    keyframe_skeleton_dt(&s->anime);
}

void cottage_first_move(Actor* actor, PlayState* play) {
    StructureActor* s = cottage(actor);
    structure_first_move(s, play, kind_of(s).marker, &cottage_move);
}

// Rounds to the nearest step: level 0.5 gives 128 at scale 255 and 60 at scale 120. The level must
// stay within 0 to 1 for the result to fit the byte.
uint8_t level_byte(float level, float scale) { return static_cast<uint8_t>(level * scale + 0.5f); }

// The window joint's colour is set just ahead of its list. The glow joint's list is dropped
// because after_joint draws the glow into the shadow list.
int32_t before_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void* arg,
                     RotAngles*, Vec3f*) {
    const auto* s = static_cast<const StructureActor*>(arg);
    const float level = s->light.value;
    if (joint == kWindowJoint) {
        const uint8_t rg = level_byte(level, 255.0f), b = level_byte(level, 150.0f);
        gfx_list_append(graph_list(play->state.graph, kListOpaque), kGfxPrimColour, structure_rgba(rg, rg, b, 255),
                        nullptr);
    } else if (joint == kGlowJoint) {
        *list = nullptr;
    }
    return 1;
}

int32_t after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles*,
                    Vec3f*) {
    if (joint != kGlowJoint) return 1;
    auto* s = static_cast<StructureActor*>(arg);
    Q64Mtx* matrix = structure_light_matrix(play);
    // Leaves before anything is added to the shadow list, so no half-finished glow remains in it.
    if (matrix == nullptr) return 1;
    GraphContext* graph = play->state.graph;
    gfx_setup_shadow(graph);
    TwoEndArena* shadow = graph_list(graph, kListShadow);
    const float level = s->light.value;
    const uint32_t colour = level == 0.0f ? 0u : structure_rgba(0xFF, 0xFF, 0x96, 0x00);
    // The command's low byte carries the strength, up to 120 at full level; at level 0 both it and
    // the colour are zero.
    gfx_list_append(shadow, kGfxPrimColour | (level == 0.0f ? 0u : level_byte(level, 120.0f)), colour, nullptr);
    gfx_list_append(shadow, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    const StructureModels* models = structure_models_of(s);
    const GfxCommand* glow = models != nullptr ? models->light_list[s->season == 3 ? 1 : 0] : nullptr;
    // The glow list is called twice, under two mode words that differ only in bit 0x10.
    gfx_list_append(shadow, 0xD9000000u, 0x00210455u, nullptr);
    if (glow != nullptr) gfx_list_append(shadow, kGfxCallList, gfx_addr32(glow), glow);
    gfx_list_append(shadow, 0xD9000000u, 0x00210445u, nullptr);
    if (glow != nullptr) gfx_list_append(shadow, kGfxCallList, gfx_addr32(glow), glow);
    gfx_list_append(shadow, 0xD9FFFFAFu, 0, nullptr);
    return 1;
}

void cottage_draw(Actor* actor, PlayState* play) {
    StructureActor* s = cottage(actor);
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    if (matrices == nullptr) return;
    gfx_setup_opaque_prim(play->state.graph);
    structure_set_palette(play, kind_of(s).palette);
    keyframe_draw_skeleton(play, &s->anime, matrices, &before_joint, &after_joint, s);
    structure_draw_shadow(s, play, 1);
}

} // namespace

// Kind 0: i, j from -1 to 2 by j then i; kind 1: x -40..40, rows z +40, 0, -40. Attribute 100
// keeps each unit's own.
const CottageUnit cottage_units_0[16] = {
    {-40, -40, {100, 4, 4, 4, 4, 4, 0}},    {0, -40, {100, 10, 4, 10, 10, 10, 1}},
    {40, -40, {100, 10, 10, 10, 10, 4, 1}}, {80, -40, {100, 4, 4, 4, 4, 4, 0}},
    {-40, 0, {100, 10, 4, 10, 10, 10, 1}},  {0, 0, {100, 10, 10, 10, 10, 10, 0}},
    {40, 0, {100, 10, 10, 10, 10, 10, 0}},  {80, 0, {100, 4, 4, 4, 4, 4, 0}},
    {-40, 40, {100, 10, 10, 4, 10, 10, 1}}, {0, 40, {100, 10, 10, 10, 10, 10, 0}},
    {40, 40, {100, 10, 10, 10, 0, 10, 1}},  {80, 40, {100, 0, 0, 0, 0, 0, 0}},
    {-40, 80, {100, 4, 4, 4, 4, 4, 0}},     {0, 80, {100, 4, 4, 4, 4, 4, 0}},
    {40, 80, {100, 0, 0, 0, 0, 0, 0}},      {80, 80, {100, 0, 0, 0, 0, 0, 0}},
};
// The unit at 0, 40, in the middle of the front row, is level at 0 while the others stand at 7. It
// lies on the side of the return point and the reserved unit.
const CottageUnit cottage_units_1[9] = {
    {-40, 40, {100, 7, 7, 7, 7, 7, 0}},  {0, 40, {100, 0, 0, 0, 0, 0, 0}},  {40, 40, {100, 7, 7, 7, 7, 7, 0}},
    {-40, 0, {100, 7, 7, 7, 7, 7, 0}},   {0, 0, {100, 7, 7, 7, 7, 7, 0}},   {40, 0, {100, 7, 7, 7, 7, 7, 0}},
    {-40, -40, {100, 7, 7, 7, 7, 7, 0}}, {0, -40, {100, 7, 7, 7, 7, 7, 0}}, {40, -40, {100, 7, 7, 7, 7, 7, 0}},
};

const ActorProfile cottage_profile = {kCottageProfile,
                                      kPartStructures,
                                      0x800,
                                      int16_t(kCottageItem),
                                      3,
                                      kBuildingInstanceBytes,
                                      &cottage_ct,
                                      &cottage_dt,
                                      &cottage_first_move,
                                      &cottage_draw,
                                      nullptr};
// Shares its first move and drawing with the other cottage; the constructor and destructor differ
// because only this one reserves the unit in front.
const ActorProfile resident_cottage_profile = {kResidentCottageProfile,
                                               kPartStructures,
                                               0,
                                               int16_t(kResidentCottageItem),
                                               3,
                                               kBuildingInstanceBytes,
                                               &resident_cottage_ct,
                                               &resident_cottage_dt,
                                               &cottage_first_move,
                                               &cottage_draw,
                                               nullptr};

// Any profile but the resident's counts as 0, so the result is a valid index into kKinds.
int32_t cottage_kind(const StructureActor* s) { return s->actor.profile_id == kResidentCottageProfile ? 1 : 0; }
int32_t cottage_last_check(const StructureActor* s) { return s->work[0]; }

int32_t cottage_door_check(StructureActor* s, PlayState* play) {
    // A press is looked at before the door state, so it wins over a door that is due to open for
    // someone else.
    if (door_test(s, play)) {
        if (resident_home_test(s)) return 5;
        // State 3 falls to the default case below, so later checks without a press return 0 while
        // the demo gets under way. The talk result leaves the door state as it was.
        s->door_state = 3;
        return 1;
    }
    switch (s->door_state) {
    case 1: return 3;
    case 2: return 4;
    case 4: return player_lib_exit_door_with_value(play) ? 2 : 0;
    default: return 0;
    }
}

float cottage_lights_on_value(const StructureActor* s) {
    if (cottage_kind(s) == 0) return room_light_is_on(8) ? 1.0f : 0.0f;
    const int32_t t = game_clock().day_seconds;
    const bool night = t < 18001 || t > 64799;
    // All four conditions must hold: walking state 1, the home flag, night, and a door state other
    // than 2. Second 18,000 still counts as night and 18,001 does not; in the evening it begins at
    // 64,800.
    return resident_walk_state() == 1 && island_resident_at_home() != 0 && night && s->door_state != 2 ? 1.0f : 0.0f;
}
