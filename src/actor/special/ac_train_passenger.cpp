/*
 * Moves one passenger through a scripted crossing with a state table. The constructor picks a
 * start row and enters state 0 or 5; passenger_step then runs the current step function, which
 * watches position, facing or animation and calls train_passenger_set_state to move on. Entering a
 * state may also run a start function, which sets speeds and can leave the follow-up in
 * next_state. State -1 ends the crossing, and the same passenger_step call requests deletion.
 */
#include "actor/special/ac_train_passenger.h"

#include <algorithm>

#include "actor/special/ac_train_companion.h"
#include "actor/special/special_frame.h"
#include "actor/structure/ac_train.h"
#include "game/keyframe.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"

namespace {

struct Start {
    float x, z;
    int16_t facing;
    int32_t first_state;
};
// Row 0 starts at (140, 350) and runs states 5 to 9; row 1 starts at the side and runs states 0 to
// 4.
constexpr Start kStarts[2] = {{140.0f, 350.0f, static_cast<int16_t>(0x8000), 5}, {100.0f, 48.0f, 0x4000, 0}};
constexpr Vec3f kDoorSoundPoint = {140.0f, 0.0f, 350.0f};

TrainPassenger* passenger(Actor* actor) { return train_passenger_of(actor); }
Actor* base(TrainPassenger* p) { return npc_base(&p->npc); }
bool animation_ended(const TrainPassenger* p) { return p->npc.play_state == 1; }
bool animation_passed(const TrainPassenger* p, float frame) {
    return keyframe_frame_passed(&p->npc.anime[0].frame, frame) != 0;
}

void set_facing(TrainPassenger* p, int16_t angle) {
    Actor* a = base(p);
    a->shape_angle.y = a->world.angle.y = angle;
}

// Turns toward the target; true on arrival.
bool turn_to(TrainPassenger* p, int16_t target) {
    Actor* a = base(p);
    // At a frame factor of 1 the step is 1536, so the turn from 0x4000 to 0 takes 11 calls. The
    // floor of 1 keeps a tiny factor from truncating to a zero step.
    const auto step = static_cast<int16_t>(std::max(1.0f, math_frame_factor() * 1536.0f));
    const bool arrived = math_chase_angle(&a->shape_angle.y, target, step) != 0;
    a->world.angle.y = a->shape_angle.y;
    return arrived;
}

void door_sounds(TrainPassenger* p) {
    if (animation_passed(p, 2.0f))
        sound_source_se_start(1042, &kDoorSoundPoint);
    else if (animation_passed(p, 27.0f))
        sound_source_se_start(1043, &kDoorSoundPoint);
}

void walk(TrainPassenger* p, PlayState*) {
    p->npc.target_speed = 1.0f;
    p->npc.acceleration = 0.1f;
    p->npc.deceleration = 0.2f;
}
void stop(TrainPassenger* p, PlayState*) {
    base(p)->speed = 0.0f;
    p->npc.target_speed = 0.0f;
    p->npc.deceleration = 0.0f;
}
void stop_then_3(TrainPassenger* p, PlayState* play) {
    stop(p, play);
    p->next_state = 3;
}
void stop_then_done(TrainPassenger* p, PlayState* play) {
    stop(p, play);
    p->next_state = -1;
}
void stop_then_6(TrainPassenger* p, PlayState* play) {
    stop(p, play);
    p->next_state = 6;
}
void stop_then_8(TrainPassenger* p, PlayState* play) {
    stop(p, play);
    p->next_state = 8;
}

void step_0(TrainPassenger* p, PlayState* play) {
    if (base(p)->world.pos.x > 140.0f) train_passenger_set_state(p, play, 1);
}
void step_1(TrainPassenger* p, PlayState* play) {
    if (!turn_to(p, 0)) return;
    train_passenger_set_state(p, play, 2);
    // Cleared after the state change, because that change is what requests animation 54.
    p->npc.anime[0].morph = 0.0f;
}
void door_gesture(TrainPassenger* p, PlayState* play) {
    Actor* a = base(p);
    // State 2 arrives with z near 48 and is put at (140, 130) once, since z is then no longer
    // below 130. State 7 comes from step_6 with z already at 130 and skips this.
    if (a->world.pos.z < 130.0f) {
        a->world.pos.x = 140.0f;
        set_facing(p, 0);
        a->world.pos.z = 130.0f;
    }
    if (animation_ended(p)) {
        const int32_t next = p->next_state;
        train_passenger_set_state(p, play, next);
        if (next == 8) p->npc.anime[0].morph = 0.0f;
    } else if (animation_passed(p, 20.0f) && p->door != nullptr) {
        // Sent as the animation passes frame 20. If no door was found at construction, the gesture
        // still plays to its end.
        reinterpret_cast<TrainDoor*>(p->door)->open_request = 1;
    }
}
void step_3(TrainPassenger* p, PlayState* play) {
    Actor* a = base(p);
    if (a->world.pos.z <= 350.0f) return;
    a->world.pos.z = 350.0f;
    train_passenger_set_state(p, play, 4);
}
// Serves states 4 and 5. State 4's start function left -1, which finishes the passenger; state 5's
// left 6, the walk away from the door.
void end_of_animation(TrainPassenger* p, PlayState* play) {
    if (!animation_ended(p)) {
        door_sounds(p);
        return;
    }
    if (p->next_state == -1)
        p->state = -1;
    else
        train_passenger_set_state(p, play, p->next_state);
}
void step_6(TrainPassenger* p, PlayState* play) {
    Actor* a = base(p);
    if (a->world.pos.z >= 130.0f) return;
    a->world.pos.z = 130.0f;
    train_passenger_set_state(p, play, 7);
}
void step_8(TrainPassenger* p, PlayState* play) {
    Actor* a = base(p);
    // The walk ended at z 130, so the first call jumps to (150, 70) and later calls only turn.
    // From 0x6000 to 0xC000 is 24576 units, 16 calls at a step of 1536.
    if (a->world.pos.z > 70.0f) {
        a->world.pos.x = 150.0f;
        set_facing(p, 0x6000);
        a->world.pos.z = 70.0f;
    }
    if (turn_to(p, static_cast<int16_t>(0xC000))) train_passenger_set_state(p, play, 9);
}
void step_9(TrainPassenger* p, PlayState*) {
    if (base(p)->world.pos.x < 100.0f) p->state = -1;
}

struct State {
    int32_t animation;
    PassengerStep start, step;
};
// Indexed by state number. Row 8 has no start function, so the passenger turns with the zero speed
// that state 7's stop left.
constexpr State kStates[10] = {
    {1, &walk, &step_0},
    {1, &stop, &step_1},
    {54, &stop_then_3, &door_gesture},
    {1, &walk, &step_3},
    {59, &stop_then_done, &end_of_animation},
    {54, &stop_then_6, &end_of_animation},
    {1, &walk, &step_6},
    {59, &stop_then_8, &door_gesture},
    {1, nullptr, &step_8},
    {1, &walk, &step_9},
};

void passenger_step(Actor* actor, PlayState* play) {
    TrainPassenger* p = passenger(actor);
    npc_service_table* t = service_table_pointers().npc;
    if (t != nullptr) t->behaviour_begin(actor, play);
    if (p->step != nullptr) p->step(p, play);
    if (t != nullptr) t->behaviour_end(actor, play);
    if (p->state == -1) m_actor_delete_request(actor);
}

const npc_ct_record kRecord = {&passenger_step, &special_main_draw, 0, nullptr, nullptr, nullptr};

void passenger_ct(Actor* actor, PlayState* play) {
    special_self_ct(actor, play, &kRecord);
    TrainPassenger* p = passenger(actor);
    p->npc.flags = 0x3FF;
    p->npc.chat_cooldown = -1.0f; // never paired with a villager for a chat
    p->npc.hidden = 0;
    actor->shadow_on = 1;
    p->door = m_actor_find_name(&play->actors, kTrainDoorItem, kPartObjects);
    // The argument is the value its maker hands make_npc (the head value the actor manager keeps).
    // Only two rows are defined: other arguments take the first.
    const Start& s = kStarts[actor->spawn_word == 1 ? 1 : 0];
    set_facing(p, s.facing);
    actor->world.pos.x = s.x;
    actor->world.pos.z = s.z;
    // Must come before the state change: state 5's start function writes 6 here, and resetting it
    // afterwards would end the passenger as soon as that animation finished.
    p->next_state = -1;
    train_passenger_set_state(p, play, s.first_state);
}

void passenger_dt(Actor* actor, PlayState* play) {
    if (Actor* parent = actor->parent) {
        // Each link is cleared only if it still points at this actor, so a successor already
        // stored there survives.
        if (parent->child == actor) parent->child = nullptr;
        // The traveller makes the next passenger once it holds none.
        if (parent->profile_id == kTrainTravellerProfile && train_of(parent)->partner == actor)
            train_of(parent)->partner = nullptr;
        actor->parent = nullptr;
    }
    special_profile_dt(actor, play);
}

} // namespace

const ActorProfile train_passenger_profile = {kTrainPassengerProfile,
                                              kPartVillagers,
                                              0x30,
                                              static_cast<int16_t>(kTrainPassengerId),
                                              3,
                                              sizeof(TrainPassenger),
                                              &passenger_ct,
                                              &passenger_dt,
                                              &special_profile_move,
                                              &special_draw_nothing,
                                              &special_profile_save};

// A number outside 0 to 9 ends the passenger. The state and step are stored before the start
// function runs, and a missing animation service only skips the animation request.
void train_passenger_set_state(TrainPassenger* p, PlayState* play, int32_t n) {
    if (n < 0 || n > 9) {
        p->state = -1;
        return;
    }
    const State& s = kStates[n];
    p->state = n;
    p->step = s.step;
    if (npc_service_table* t = service_table_pointers().npc; t != nullptr && t->set_animation != nullptr)
        t->set_animation(base(p), s.animation, 0);
    if (s.start != nullptr) s.start(p, play);
}
