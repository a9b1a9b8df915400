/*
 * Runs the pole as a state machine: town_flag_move plays the cloth animation, then calls the
 * handler for structure.action, and handlers hand over through town_flag_set_action. Answer 0
 * leads through lowering, choosing, copying and hoisting back to idle, while answer 1 leads to
 * closing the message. Movement is counted in steps, which the two curve functions turn into
 * flag_height, and a joint callback applies that height when the skeleton is drawn. The message
 * window is only hidden during a change of picture, so the end of the hoist has to close it. The
 * picture lives in the save data, where drawing looks it up.
 */
#include "actor/structure/ac_town_flag.h"

#include "actor/structure/svc_bg_item.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_demo.h"
#include "game/m_design_window.h"
#include "game/m_island.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/m_weather.h"
#include "game/menu_runtime.h"
#include "game/original_design.h"
#include "game/play.h"
#include "game/player_records.h"

#include <cstring>

const uint8_t* town_flag_blank_texture = nullptr;
const uint16_t* town_flag_blank_palette = nullptr;

void town_flag_data_tables(void) {
    data_table("town_flag_blank_texture", "ref:u8", town_flag_blank_texture);
    data_table("town_flag_blank_palette", "ref:u16", town_flag_blank_palette);
    // They stand in for the flag's design and its palette.
    data_table_check("town_flag_blank_texture", [](const void* record, std::string& reason) {
        // The record is the address of the pointer variable, hence the double indirection; the
        // length asked for is that of the save's texture.
        return data_file_holds(*static_cast<const uint8_t* const*>(record), sizeof(TownFlagDesign::texture), reason);
    });
    data_table_check("town_flag_blank_palette", [](const void* record, std::string& reason) {
        return data_file_holds(*static_cast<const uint16_t* const*>(record), sizeof design_palette_table[0], reason);
    });
}

namespace {

// At namespace scope because flag_talk_start passes its address on; a local there would be gone
// once that function returned.
constexpr uint32_t kTownFlagTalkColour = demo_window_rgba(185, 60, 40, 255);
constexpr int kTownFlagFirstRegister = 2880;
constexpr uint16_t kFlagCopiedSound = 1121, kFlagPullSound = 355, kFlagLowerSound = 356;
constexpr int32_t kFlagActivity = 4;

TownFlagActor* flag_of(Actor* actor) { return reinterpret_cast<TownFlagActor*>(actor); }

// Register n counts from 2880 and is split into group and index by the group size. A register
// holding 0 counts as unset, so a tuning value of exactly 0 cannot be asked for.
float flag_tuning(int n, float fallback) {
    const int number = kTownFlagFirstRegister + n;
    if (debug_registers == nullptr) return fallback;
    const int16_t v = debug_reg(number / kDebugRegistersPerGroup, number % kDebugRegistersPerGroup);
    return v != 0 ? static_cast<float>(v) : fallback;
}

void flag_talk_start(Actor*, PlayState*) {
    demo_set_talk_message(kTownFlagMessage);
    demo_set_talk_voiced(0);
    demo_set_talker_ready();
    demo_set_talk_window_colour(&kTownFlagTalkColour);
    demo_set_talk_camera(1);
    demo_set_talk_sounds(1);
}

void flag_sound(const TownFlagActor* f, uint16_t number) {
    sound_source_se_start(number, &f->structure.actor.world.pos);
}

// The request is queued again on each idle frame while a player exists. Once demo 7 runs for this
// actor the talk begins, and that frame queues nothing.
void flag_idle(TownFlagActor* f, PlayState* play) {
    Actor* actor = &f->structure.actor;
    if (demo_is_running(7, actor)) {
        town_flag_set_action(f, kTownFlagTalking);
        return;
    }
    if (structure_player(play) != nullptr) demo_queue_request(7, actor, &flag_talk_start);
}

// Eases a copy of the player's facing towards the pole and hands the result to player_set_pose, so
// the turn advances a little on each talking frame. The null position means just an angle is
// supplied.
void flag_turn_player(const TownFlagActor* f, PlayState* play) {
    PlayerActor* p = player_lib_player(play);
    if (p == nullptr) return;
    int16_t facing = p->actor.shape_angle.y;
    math_ease_angle(&facing, vec3_angle_y_to(&p->actor.world.pos, &f->structure.actor.world.pos), 0.3f, 4096, 256);
    const RotAngles angle{0, facing, 0};
    player_set_pose(play, nullptr, &angle, kPlayerPoseAngleY);
}

void flag_talking(TownFlagActor* f, PlayState* play) {
    if (!demo_is_running(7, &f->structure.actor)) {
        town_flag_set_action(f, kTownFlagIdle);
        return;
    }
    flag_turn_player(f, play);
    message_window* w = mMsg_get_window();
    // The answer is read only while the window waits; an answer other than 0 or 1 leaves the
    // action alone and is looked at again next frame.
    if (!mMsg_is_waiting_at_continue(w)) return;
    const int32_t answer = choice_selected_answer(choice_get_window());
    if (answer == 0)
        town_flag_set_action(f, kTownFlagLowering);
    else if (answer == 1)
        town_flag_set_action(f, kTownFlagClosing);
    else
        return;
    // Lowering and closing both wait for the window to be suspended, so neither gets going until
    // this hide has taken effect.
    mMsg_hide_keep_state(w);
}

void flag_closing(TownFlagActor* f, PlayState*) {
    message_window* w = mMsg_get_window();
    if (!mMsg_is_suspended(w)) return;
    mMsg_force_close(w);
    town_flag_set_action(f, kTownFlagIdle);
}

void flag_choose(TownFlagActor* f, PlayState* play) {
    submenu_request_window(&play->submenu, 23, 0, common_data.rt.player_no);
    town_flag_set_action(f, kTownFlagCopy);
}

// Copies the image bytes into the save instead of referring to the player's slot, so later edits
// of that design leave the flag unchanged. Without a current player it returns before the sound
// and the activity count.
void flag_copy_design(TownFlagActor* f, int32_t slot) {
    const uint8_t* player = player_current();
    if (player == nullptr) return;
    const uint8_t* design = player + kPrDesigns + kDesignBytes * slot;
    TownFlagDesign& picture = common_data.save.town_flag_design;
    std::memcpy(picture.texture, design + offsetof(original_design, image), sizeof picture.texture);
    picture.palette = design[offsetof(original_design, palette)];
    picture.design_set = 1;
    flag_sound(f, kFlagCopiedSound);
    activity_count(kFlagActivity);
}

void flag_copy(TownFlagActor* f, PlayState* play) {
    submenu_manager& menu = play->submenu;
    // Both fields must be 0: a request that is still pending would otherwise look like a window
    // already finished.
    if (menu.process_state != 0 || menu.requested_kind != 0) return;
    // A first entry with item 0xFFFF means a design was picked, and the mask keeps the slot to
    // 0-7. With no such entry the old picture stays, yet the flag is still hoisted.
    if (menu.handover_count > 0 && menu.handover_list[0].item == 0xFFFF)
        flag_copy_design(f, submenu_design_byte(&menu, menu.handover_list[0].slot) & 7);
    flag_sound(f, kFlagPullSound);
    town_flag_set_action(f, kTownFlagHoisting);
}

// Runs the frame's whole steps of a curve; true once it has ended.
bool flag_hoist_steps(TownFlagActor* f, PlayState* play) {
    const TownFlagCurve k = town_flag_curve();
    const int32_t n = graph_frame_steps(&play->state, &f->step_fraction);
    for (int32_t i = 0; i < n; i++) {
        const int64_t c = f->steps;
        // By default the counter runs from 0 to 99. Step 55 sounds the second pull, the first
        // having sounded in flag_copy.
        if (c == static_cast<int64_t>(k.pull_end)) flag_sound(f, kFlagPullSound);
        f->flag_height = town_flag_hoist_height(k, static_cast<float>(c));
        f->steps = c + 1;
        if (f->steps == static_cast<int64_t>(k.hoist_end)) {
            // Zeroed here because town_flag_set_action clears just the fraction; the lowering
            // shares this counter and must find it at 0. Steps left over in this frame are
            // dropped.
            f->steps = 0;
            return true;
        }
    }
    return false;
}

// Same stepping as the hoist, with the sound at step 2; by default step 39 is the last one drawn
// from the curve.
bool flag_lower_steps(TownFlagActor* f, PlayState* play) {
    const TownFlagCurve k = town_flag_curve();
    const int32_t n = graph_frame_steps(&play->state, &f->step_fraction);
    for (int32_t i = 0; i < n; i++) {
        const int64_t c = f->steps;
        if (c == 2) flag_sound(f, kFlagLowerSound);
        f->flag_height = town_flag_lower_height(k, static_cast<float>(c));
        f->steps = c + 1;
        if (f->steps == static_cast<int64_t>(k.lower_end)) {
            f->steps = 0;
            return true;
        }
    }
    return false;
}

void flag_hoisting(TownFlagActor* f, PlayState* play) {
    if (!flag_hoist_steps(f, play)) return;
    // The window has been hidden since the answer was given, so it is closed before the flag can
    // be spoken to again.
    mMsg_force_close(mMsg_get_window());
    town_flag_set_action(f, kTownFlagIdle);
}

void flag_lowering(TownFlagActor* f, PlayState* play) {
    if (!mMsg_is_suspended(mMsg_get_window())) return;
    if (flag_lower_steps(f, play)) town_flag_set_action(f, kTownFlagChoose);
}

using FlagAction = void (*)(TownFlagActor* f, PlayState* play);
// Indexed by the action number, so the order must match the enum in the header.
constexpr FlagAction kFlagActions[kTownFlagActions] = {
    &flag_idle, &flag_talking, &flag_closing, &flag_choose, &flag_copy, &flag_hoisting, &flag_lowering,
};

int32_t flag_before_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                          RotAngles*, Vec3f* translation) {
    // The joint's translation is in hundredths of the height's unit: a flag at 132.5 gives 13250.
    // Other joints pass through unchanged.
    if (joint == kTownFlagJoint) translation->y = static_cast<const TownFlagActor*>(arg)->flag_height * 100.0f;
    return 1;
}

} // namespace

const ActorProfile town_flag_profile = {
    kTownFlagProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kTownFlagItem),
    3,
    kBuildingInstanceBytes,
    &town_flag_ct,
    &town_flag_dt,
    &town_flag_first_move,
    &town_flag_draw,
    nullptr,
};

TownFlagCurve town_flag_curve(void) {
    return {flag_tuning(0, 72.5f),  flag_tuning(1, 132.5f), flag_tuning(2, 110.0f),
            flag_tuning(3, 100.0f), flag_tuning(4, 55.0f),  flag_tuning(5, 15.0f),
            flag_tuning(6, 70.0f),  flag_tuning(7, 40.0f),  flag_tuning(8, 16.0f)};
}

// Four parabolas, two for each pull, meeting in height and slope. With the defaults the first pull
// starts at 72.5, passes 82.73 at step 15 and levels out at 110 at step 55; the second passes
// 117.5 at step 70 and would reach 132.5 at step 100.
float town_flag_hoist_height(const TownFlagCurve& k, float c) {
    const float a = k.bottom, d = k.top, p = k.pull, e = k.hoist_end, l = k.pull_end, o = k.ease_end, t = k.bend;
    if (c <= o) return (p - a) / (o * l) * c * c + a;
    if (c <= l) return (p - a) / ((o - l) * l) * (c - l) * (c - l) + p;
    if (c <= t) return (d - p) / ((t - l) * (e - l)) * (c - l) * (c - l) + p;
    return (d - p) / (((t - l) - (e - l)) * (e - l)) * (c - e) * (c - e) + d;
}

// Two parabolas: the fall gathers speed up to the bend and slows after it. By default both give
// 108.5 at step 16, and the second flattens out at 72.5 at step 40.
float town_flag_lower_height(const TownFlagCurve& k, float c) {
    const float a = k.bottom, d = k.top, f = k.lower_end, h = k.lower_bend;
    if (c <= h) return -((d - a) / (h * f)) * c * c + d;
    return -((d - a) / ((h - f) * f)) * (c - f) * (c - f) + a;
}

// Clearing the fraction keeps part of a step from one action from leaking into the next.
void town_flag_set_action(TownFlagActor* flag, int32_t action) {
    flag->structure.action = action;
    flag->step_fraction = 0.0f;
}

void town_flag_ct(Actor* actor, PlayState*) {
    TownFlagActor* f = flag_of(actor);
    StructureActor* s = &f->structure;
    structure_ct_skeleton(s);
    const StructureModels* models = structure_models_of(s);
    // Season 3 takes the second animation. The choice is made once, at construction, and a missing
    // model or animation leaves the skeleton without a wave.
    const KeyAnimation* wave = models != nullptr ? models->animation[s->season == 3 ? 1 : 0][0] : nullptr;
    if (wave != nullptr && s->anime.skeleton != nullptr) keyframe_set_animation_loop(&s->anime, wave, nullptr);
    // Played once so that anime_result is filled before the first move.
    s->anime_result = keyframe_play(&s->anime);
    f->flag_height = kTownFlagTop;
    f->steps = 0;
    town_flag_set_action(f, kTownFlagIdle);
}

void town_flag_dt(Actor* actor, PlayState*) { keyframe_skeleton_dt(&flag_of(actor)->structure.anime); }

void town_flag_first_move(Actor* actor, PlayState* play) {
    structure_first_move(&flag_of(actor)->structure, play, kTownFlagMarker, &town_flag_move);
}

void town_flag_move(Actor* actor, PlayState* play) {
    TownFlagActor* f = flag_of(actor);
    StructureActor* s = &f->structure;
    // Set before playing so it counts in the same frame: a blend of 0 gives speed 0.5, a blend of
    // 1 gives 1.0.
    s->anime.frame.speed = 0.5f + 0.5f * env_blend_target();
    s->anime_result = keyframe_play(&s->anime);
    const int32_t action = s->action;
    if (action >= 0 && action < kTownFlagActions) kFlagActions[action](f, play);
}

void town_flag_draw(Actor* actor, PlayState* play) {
    TownFlagActor* f = flag_of(actor);
    Q64Mtx* matrices = structure_joint_matrices(play, &f->structure.anime);
    if (matrices == nullptr) return;
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    gfx_setup_translucent(graph);
    const TownFlagDesign& picture = common_data.save.town_flag_design;
    const bool designed = picture.design_set == 1;
    // The mask keeps the saved palette byte to 0-15. The blank pointers may still be null, in
    // which case the segment is not set at all.
    const void* palette = designed ? design_palette_table[picture.palette & 15] : town_flag_blank_palette;
    const void* texture = designed ? picture.texture : town_flag_blank_texture;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    if (palette != nullptr) gfx_list_append(opaque, gfx_segment(8, palette, kDesignPaletteBytes, GfxShows::data));
    if (texture != nullptr) gfx_list_append(opaque, gfx_segment(9, texture, kDesignImageBytes, GfxShows::data));
    // Segments 8 and 9 have to be in the list before the skeleton, whose drawing comes after them.
    // The flag is passed along as the callback's argument.
    keyframe_draw_skeleton(play, &f->structure.anime, matrices, &flag_before_joint, nullptr, f);
    structure_draw_shadow(&f->structure, play, 0);
}
