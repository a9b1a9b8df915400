// Villager animation: the animation switch with its overrides and three players, animation rows,
// the per-frame update that merges the players by joint, and the footstep, sound and effect
// events of the animation records.
#include "actor/npc/npc_data.h"
#include "actor/npc/npc_procs.h"
#include "effect/ef_service.h"

#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"

#include <cstring>

namespace {

// Animation numbers, indexed by status kind 0-8, that stand in for the generic animations 20
// (here) and 21 (below). Status 4, for example, turns 20 into 1 and 21 into 9.
constexpr uint8_t kStatus20[9] = {1, 1, 3, 4, 1, 1, 3, 4, 3};
constexpr uint8_t kStatus21[9] = {5, 5, 7, 8, 9, 5, 7, 8, 7};
constexpr int32_t kCarryBase = 240;
constexpr int32_t kPartA = 244, kPartB = 245;
constexpr uint16_t kPartBModels[] = {107, 148, 191, 253, 286, 291, 330, 401};
constexpr int32_t kFootprintEffect = 68, kDustEffect = 44;
constexpr int32_t kOtherFootstepAnimation = 103;

// The merge masks by pose entry (entry 0 the root, entry j + 1 joint j): 0 the main player, 1 the
// carry player (joints 18-21), 2 the part player (joints 23 and 24).
struct Masks {
    uint8_t masks[4][kNpcJointSlots] = {};
    Masks() {
        for (int32_t m = 0; m < 4; m++) {
            // Bit 0 of the table number stands for carrying and bit 1 for the part, the same
            // packing npc_joint_mask uses. The two joint ranges do not overlap, so table 3 simply
            // holds both.
            if (m & 1)
                for (int32_t j = 18; j <= 21; j++) masks[m][j + 1] = 1;
            if (m & 2)
                for (int32_t j = 23; j <= 24; j++) masks[m][j + 1] = 2;
        }
    }
};
const Masks kMasks;

// An override of 255 falls back to the town status. Anything from 9 up becomes 0, which keeps the
// index inside the nine-entry tables above.
uint8_t status_of(const npc_actor* npc) {
    const uint8_t status = npc->status_override != kNpcNone ? npc->status_override : npc_town_status(npc);
    return status < 9 ? status : 0;
}

// Only 20 and 21 are translated. An override of -1 leaves the choice to the status; any other
// value is used as the animation number directly.
int32_t map_animation(const npc_actor* npc, int32_t animation) {
    if (animation == 20) return npc->override_20 != -1 ? npc->override_20 : kStatus20[status_of(npc)];
    if (animation == 21) return npc->override_21 != -1 ? npc->override_21 : kStatus21[status_of(npc)];
    return animation;
}

// Without the part flag the part player gets the main animation's own number. With it, the listed
// models take kPartB and the others kPartA.
int32_t part_animation(const npc_actor* npc, int32_t main) {
    if (!npc->part_flag) return main;
    for (uint16_t model : kPartBModels)
        if (model == npc->model_number) return kPartB;
    return kPartA;
}

// A player over its record, continuing from the current frame when told to.
void start_player(SkeletonAnime* anime, const NpcAnimation* record, float speed, bool keep_frame) {
    // Without a record, an animation or a skeleton the player is left untouched and goes on with
    // what it had.
    if (record == nullptr || record->animation == nullptr || anime->skeleton == nullptr) return;
    const float current = keep_frame ? anime->frame.current : record->start;
    keyframe_set_animation_full(anime, anime->skeleton, record->animation, record->start,
                                static_cast<float>(record->end), current, speed, record->morph, record->mode, nullptr);
}

// The null check covers a player that has not been given an animation yet.
bool passed(const SkeletonAnime& anime, int16_t frame) {
    return anime.animation != nullptr && keyframe_frame_passed(&anime.frame, static_cast<float>(frame));
}

void footsteps(npc_actor* npc, PlayState* play) {
    if (npc->flags & kNpcFlagNoFootsteps) return;
    Actor* a = npc_base(npc);
    const SkeletonAnime& main = npc->anime[0];
    if (main.frame.speed == 0.0f) return;
    const bool quiet_scene = play->scene == 15 || play->scene == 16 || play->scene == 49;
    for (int32_t foot = 0; foot < 2; foot++) {
        // Each list ends at -1, and a null list skips the foot.
        for (const int16_t* f = npc->foot_events[foot]; f != nullptr && *f != -1; f++) {
            if (!passed(main, *f)) continue;
            Vec3f at = npc->feet[foot];
            effect_service_table* effects = service_table_pointers().effect_service;
            // These conditions hold back only the two effects. The footstep sound below is still
            // looked up and played in a quiet scene, off the ground or without an effect service.
            if (!quiet_scene && (a->bg.flags & kBgOnGround) && !(npc->flags & kNpcFlagNoFootEffects) &&
                effects != nullptr) {
                const auto attr = static_cast<int16_t>(m_collision_bg_attr_at(&at));
                effects->make(kFootprintEffect, &at, 1, a->shape_angle.y, play, a->name_id, attr, 0);
                effects->make(kDustEffect, &at, 1, a->shape_angle.y, play, a->name_id, attr, 0);
            }
            const uint32_t kind = m_collision_bg_ground_kind_at(&at, nullptr);
            const int32_t set = npc->animation == kOtherFootstepAnimation ? 1 : 0;
            // A ground kind beyond the table gives sound 0, which means silence.
            const uint16_t sound = kind < kNpcGroundKinds ? npc_model_data.footstep_sounds[set][kind] : 0;
            if (sound != 0) sound_source_se_start(sound, &at);
        }
    }
}

void sound_events(npc_actor* npc) {
    // The list holds pairs of frame and sound, hence the step of two; -1 in the frame place ends
    // it.
    for (const int16_t* e = npc->sound_events; e != nullptr && e[0] != -1; e += 2)
        if (passed(npc->anime[0], e[0])) sound_source_se_start(static_cast<uint16_t>(e[1]), &npc_base(npc)->world.pos);
}

} // namespace

// The result points into the one static set of tables, so equal arguments give equal pointers.
// npc_anime_update relies on that when it compares against the table for (0, 0).
const uint8_t* npc_joint_mask(uint8_t carry_index, uint8_t part_flag) {
    return kMasks.masks[(carry_index != 0 ? 1 : 0) | (part_flag != 0 ? 2 : 0)];
}

// Starts all three players on the mapped number and then copies the record's effect, footstep and
// sound data into the villager. The old record and number are compared on the way, so both must be
// overwritten only after those comparisons. An unknown number (null record) leaves the main player
// running but clears the events.
void npc_set_animation(Actor* actor, int32_t animation, int32_t mode) {
    npc_actor* npc = npc_of(actor);
    const int32_t number = map_animation(npc, animation);
    // The doubled speed reaches only the main player; the carry and part players start with
    // play_speed alone.
    npc->speed_factor = number == 18 || number == 19 || number == 33 ? 2.0f : 1.0f;
    const NpcAnimation* record = npc_animation_record(number);
    const NpcAnimation* previous = npc->current_record;
    // Asking again for the animation already set continues from its current frame instead of
    // jumping back to the start. The test uses the mapped number, so 20 and the animation it
    // stands for count as the same.
    start_player(&npc->anime[0], record, npc->speed_factor * npc->play_speed, number == npc->animation);
    const int16_t effect_type = record != nullptr ? record->effect_type : 0;
    // The previous effect is ended only when the new record has a different type; an effect both
    // records share runs on through the switch.
    if (previous != nullptr && previous->effect_type != 0 && previous->effect_type != effect_type)
        if (effect_service_table* effects = service_table_pointers().effect_service)
            effects->kill(previous->effect_type, actor->name_id);
    npc->effect_type = effect_type;
    npc->effect_frame = record != nullptr ? record->effect_frame : 0;
    npc->effect_list = record != nullptr ? record->effect_list : nullptr;
    npc->effect_timer = 0.0f;
    // Carry index 2 plays animation 242. With nothing carried this player follows the main number.
    const int32_t carry = npc->carry_index != 0 ? kCarryBase + npc->carry_index : number;
    start_player(&npc->anime[1], npc_animation_record(carry), npc->play_speed, false);
    start_player(&npc->anime[2], npc_animation_record(part_animation(npc, number)), npc->play_speed, false);
    const bool no_face = record == nullptr || (record->eye.frames == nullptr && record->mouth.frames == nullptr);
    // A record without eye and mouth frames gives the part player full weight at once, unless mode
    // is 1. Otherwise only the blend step is set, and part_weight keeps its present value.
    if (no_face && mode != 1) {
        npc->part_weight = 1.0f;
        npc->part_blend = 0.0f;
    } else {
        npc->part_blend = 0.5f;
    }
    npc->current_record = record;
    npc->animation = number;
    // Cleared so that npc_loop_ended does not report the previous animation's end for the new one.
    npc->play_state = 0;
    npc->frame_changed = 1;
    npc->foot_events[0] = record != nullptr ? record->foot_frames[0] : nullptr;
    npc->foot_events[1] = record != nullptr ? record->foot_frames[1] : nullptr;
    npc->sound_events = record != nullptr ? record->sound_events : nullptr;
}

void npc_set_row(npc_actor* npc, int32_t row) {
    // A row outside the table changes nothing, so the villager keeps its speeds and animation.
    if (row < 0 || row >= kNpcRows) return;
    const NpcRow& r = npc_rows[row];
    const NpcSpeedClass& speed = npc_speed_classes[r.speed_class];
    npc->row = static_cast<uint8_t>(row);
    npc->turn_speed = r.turn_speed;
    npc->target_speed = speed.target;
    npc->acceleration = speed.acceleration;
    npc->deceleration = speed.deceleration;
    // Speed class 0 stops the villager at once; the other classes leave the current speed as it is
    // and set only the target and the rates.
    if (r.speed_class == 0) npc_base(npc)->speed = 0.0f;
    npc_set_animation(npc_base(npc), r.animation, r.mode);
}

// Advances the players first and handles the events last, because footsteps and sounds ask whether
// their frame was passed in this step.
void npc_anime_update(npc_actor* npc, PlayState* play) {
    SkeletonAnime* main = &npc->anime[0];
    if (main->animation == nullptr || main->skeleton == nullptr) return;
    const uint8_t* mask = npc_joint_mask(npc->carry_index, npc->part_flag);
    int32_t results[3] = {0, 0, 0};
    // The main player runs alone when no joint belongs to another player, or when either of the
    // others has no animation for the three-way merge to read.
    if (mask == npc_joint_mask(0, 0) || npc->anime[1].animation == nullptr || npc->anime[2].animation == nullptr)
        results[0] = keyframe_play(main);
    else
        keyframe_play_split3(&results[0], &results[1], &results[2], main, &npc->anime[1], &npc->anime[2], mask);
    // Only the main player decides whether the loop ended; the results of the other two are
    // dropped.
    npc->play_state = results[0];
    const auto frame = static_cast<int32_t>(main->frame.current);
    // Whole frames are compared: going from 12.2 to 12.7 is no change, going on to 13.1 is one.
    npc->frame_changed = frame != npc->frame;
    npc->frame = frame;
    footsteps(npc, play);
    sound_events(npc);
}

// From the draw's joint pass, for a villager the game's own view draws: an effect list makes its
// effect at each of its frames within its period, else the effect type is made when its frame
// passes.
void npc_anime_effects(npc_actor* npc, PlayState* play) {
    effect_service_table* effects = service_table_pointers().effect_service;
    Actor* a = npc_base(npc);
    if (effects == nullptr) return;
    Vec3f at;
    // The effect position comes from the current matrix, so the call must be made while the wanted
    // joint's matrix is on top of the stack.
    mtxstk_translation(&at);
    if (const NpcEffectList* list = npc->effect_list; list != nullptr && list->period > 0) {
        const float before = npc->effect_timer;
        float after = before + math_frame_factor();
        for (int32_t i = 0; i < list->count; i++) {
            const float frame = list->frames[i];
            // The lower bound is exclusive, so a frame reached exactly does not fire again in the
            // next step. The second half catches frames after the wrap: with period 30, going from
            // 29.5 to 30.5 fires frame 0, as 0 <= 0.5.
            if ((before < frame && frame <= after) || (after >= list->period && frame <= after - list->period))
                effects->make(list->type, &at, 1, a->shape_angle.y, play, a->name_id, 0, 0);
        }
        while (after >= list->period) after -= list->period;
        // The remainder past the period is kept (30.5 becomes 0.5), so the rhythm does not drift.
        npc->effect_timer = after;
        return;
    }
    if (npc->effect_type != 0 && passed(npc->anime[0], npc->effect_frame))
        effects->make(npc->effect_type, &at, 1, a->shape_angle.y, play, a->name_id, 0, 0);
}
