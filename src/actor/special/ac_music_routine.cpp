/*
 * Keeps a group of dancers in step with the routine music: sound_routine_progress fills each
 * dancer's record with the music's step and phase, and the dancer's mode decides how it follows
 * them. own_think asks for the own action, and while that action runs routine_step settles the
 * mode and step first and then sets the animation frame from the phase. The dancers share one
 * RoutineGroup, which identifies the leader, counts the instances, admits one wrong step at a time
 * and tells them to leave. Talks also depend on the dance, since a member's line changes while it
 * recovers from a wrong step.
 */
#include "actor/special/ac_music_routine.h"

#include <algorithm>
#include <cmath>

#include "actor/npc/npc_event_file.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_talk.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr uint8_t kOwnAction = 22;
constexpr int32_t kRoutineSteps = 10;
constexpr int32_t kFirstSpecialStep = 10;
constexpr int32_t kEnteringStep = 11;
constexpr int32_t kHostSpecialStep = 12;

// The starting smallest_id lies just above the last member's id, so routine_ct lets ids up to
// 0xD052 lower it, while the event host (0xD078) can never become the leader.
RoutineGroup group = {kRoutineNoLeader, 0, 0, nullptr};

npc_service_table* npc_table() { return service_table_pointers().npc; }
Actor* base(routine_dancer* d) { return npc_base(&d->npc); }
uint16_t name_of(routine_dancer* d) { return base(d)->name_id; }
bool is_leader(routine_dancer* d) { return name_of(d) == group.smallest_id; }

// First animation of each step, indexed by step 0-12. For steps 0-9 the low bit of the sub-phase
// is added, so step 1 alternates between 83 and 84; recover adds 1 itself for step 10.
constexpr int32_t kAnimationBase[13] = {81, 83, 84, 87, 89, 91, 93, 85, 83, 5, 94, 5, 105};

// The first count values are in use. Each marks where a sub-phase begins, and the last equals the
// step's end phase from routine_end_phase.
struct Thresholds {
    float value[5];
    int32_t count;
};
constexpr Thresholds kQuarters = {{0.0f, 0.25f, 0.5f, 0.75f, 0.9688f}, 5};
constexpr Thresholds kHalves = {{0.0f, 0.5f, 0.9688f}, 3};
constexpr Thresholds kThresholds[kRoutineSteps] = {
    {{0.0f, 0.5f, 0.9358f}, 3},
    kQuarters,
    kHalves,
    kQuarters,
    kHalves,
    kQuarters,
    {{0.0f, 0.5f, 1.0f, 1.5f, 0.9688f}, 5},
    kQuarters,
    kQuarters,
    {{0.0f, 0.9688f}, 2},
};
// The sub-phase length, the same for even and odd sub-phases.
constexpr float kSubPhaseLength[kRoutineSteps] = {0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0.25f, 1.0f};

float blend_numerator(int32_t step) { return step == 0 ? 0.0302f : 0.03125f; }

// Each kind owns a block of 15 messages, three to a name id, so kind 0 with the event on uses
// 6719-6730 for ids 0xD04F-0xD052 and stays clear of the block that starts at 6731.
constexpr int32_t kKindWithEvent[6] = {6716, 6731, 6701, 6746, 6761, 6776};
constexpr int32_t kKindWithoutEvent[6] = {6806, 6821, 6791, 6836, 6851, 6866};

bool event_35_on() { return event_is_flagged(35, 1) != 0; }

// Cuts the scaled fraction to a whole number: with a count of 48, 0.5 gives 24, and a fraction
// below 1 stays within 0-47.
int32_t draw_of(int32_t count) { return static_cast<int32_t>(random_float01() * static_cast<float>(count)); }

void play_animation(routine_dancer* d, int32_t animation) {
    if (npc_service_table* t = npc_table()) t->set_animation(base(d), animation, 0);
}

void set_special_step(routine_dancer* d, int32_t step) {
    d->step = static_cast<uint8_t>(step);
    d->sub_phase = 0;
    play_animation(d, kAnimationBase[step]);
}

void next_step(routine_dancer* d) { routine_set_step(d, (d->record.step + 1) % kRoutineSteps); }

// The change of step once the record's step ends: a wrong step, the host's special move or the
// next step, a member trailing it by up to 47 frames.
void step_change(routine_dancer* d) {
    // The music has reached the step this dancer was already blending into. Clearing the flag ends
    // the blend, and the end test is left to a later frame.
    if (d->new_step) {
        d->new_step = 0;
        return;
    }
    if (d->record.phase < routine_end_phase(d->record.step)) return;
    const int32_t n = (d->record.step + 1) % kRoutineSteps;
    // The wrong step is drawn from 1-8 and redrawn while it equals the right one, so n = 4 leaves
    // 1-3 and 5-8. Steps 0 and 9 are never replaced, and a set group.wrong_step keeps a second
    // dancer from going wrong until the pointer is cleared.
    if (group.wrong_step == nullptr && n != 0 && n != 9 && random_float01() < routine_wrong_step_chance(name_of(d))) {
        int32_t wrong = 1 + draw_of(8);
        while (wrong == n) wrong = 1 + draw_of(8);
        routine_set_step(d, wrong);
        d->mode = kRoutineWrongStep;
        group.wrong_step = base(d);
    } else if (name_of(d) == kRoutineEventHostId && random_float01() < 0.2f) {
        set_special_step(d, kHostSpecialStep);
        d->mode = kRoutineSpecialMove;
    } else {
        routine_set_step(d, n);
        if (!is_leader(d)) d->lag = static_cast<uint8_t>(draw_of(48));
    }
}

// While lag frames remain, the dancer uses 80 percent of the phase and the missing fifth is stored
// as the offset. The last offset stays when the lag runs out, so the motion goes on without a
// jump: lagging at phase 0.5 gives 0.4 with offset 0.1, and phase 0.51 then gives 0.41.
// routine_set_step clears the offset.
float effective_phase(routine_dancer* d) {
    const float phase = d->record.phase;
    if (d->lag > 0) {
        d->lag--;
        d->offset = phase * 0.2f;
        return phase * 0.8f;
    }
    return phase - d->offset;
}

// The frame of a routine step: the blend into a new step, else the sub-phase reached and the
// animation frame at the phase's place within it.
void step_frame(routine_dancer* d) {
    if (d->step >= kFirstSpecialStep) return;
    if (d->new_step) {
        // The new step is set while the record still counts the old one, so the blend weight is
        // taken from how far the phase has run past the old step's end, capped at 1.
        d->npc.anime[0].morph =
            std::min(1.0f, blend_numerator(d->step) / (d->record.phase - routine_end_phase(d->record.step)));
        return;
    }
    const Thresholds& t = kThresholds[d->step];
    const float phase = effective_phase(d);
    if (d->sub_phase + 1 < t.count && phase >= t.value[d->sub_phase + 1]) {
        d->sub_phase++;
        play_animation(d, kAnimationBase[d->step] + (d->sub_phase & 1));
    }
    FrameControl& fc = d->npc.anime[0].frame;
    // Step 1 at phase 0.3 is in the sub-phase that starts at 0.25; 0.05 over a length of 0.25 puts
    // the animation a fifth of the way from start to end. The frame is worked out anew from the
    // phase on each call, so errors do not add up.
    fc.current = (phase - t.value[d->sub_phase]) * (fc.end - fc.start) / kSubPhaseLength[d->step] + fc.start;
    d->npc.anime[0].morph = 0.0f;
}

// The wrong step runs on to phase 0.5, then special step 10 plays its first animation and, once
// play_state is 1, its second; sub_phase 1 marks that the second has begun. At the end phase the
// dancer takes the next right step. It releases group.wrong_step just if the pointer is still its
// own, since another dancer may have claimed it after a talk cleared it.
void recover(routine_dancer* d) {
    if (d->step != kFirstSpecialStep) {
        if (d->record.phase >= 0.5f) set_special_step(d, kFirstSpecialStep);
        return;
    }
    if (d->record.phase >= routine_end_phase(d->record.step)) {
        next_step(d);
        if (group.wrong_step == base(d)) group.wrong_step = nullptr;
        d->mode = kRoutineFollowing;
    } else if (d->npc.play_state == 1 && d->sub_phase == 0) {
        d->sub_phase = 1;
        play_animation(d, kAnimationBase[kFirstSpecialStep] + 1);
    }
}

void request_own_action(Actor* actor) { special_write_request(actor, 4, kOwnAction, 2, 0, 0, 0); }

void own_action(Actor* actor, PlayState*, int32_t phase) {
    routine_dancer* d = dancer_of(actor);
    if (phase == 0) {
        // Entering mode holds the dancer in special step 11 until the music's step ends, so it
        // joins at a step boundary and not in the middle of one.
        set_special_step(d, kEnteringStep);
        d->mode = kRoutineEntering;
        d->npc.action_state = 0;
    } else if (phase == 1) {
        d->npc.target_kind = 1;
    }
}

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    routine_dancer* d = dancer_of(actor);
    if (phase == 0) {
        d->npc.own_action = reinterpret_cast<void*>(&own_action);
        request_own_action(actor);
        return;
    }
    if (d->npc.action_kind == kOwnAction) {
        routine_step(d, play);
    } else if (d->npc.action_state == 255) {
        // Another action has taken the own action's place and its state reads 255, so the own
        // action is requested again; its phase 0 brings the dancer back through the entering mode.
        d->npc.flags = 311;
        d->npc.walk_talk = 1;
        request_own_action(actor);
    }
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    npc_service_table* t = npc_table();
    if (t == nullptr) return;
    if (phase != 0) {
        if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
        return;
    }
    routine_dancer* d = dancer_of(actor);
    npc_actor* npc = &d->npc;
    npc->own_think = reinterpret_cast<void*>(&own_think);
    npc->flags = 311;
    npc->requested_hidden = 0;
    npc->chat_cooldown = -1.0f;
    if (actor->name_id == kRoutineEventHostId) {
        npc->talk_pose_mode = 2;
        npc->override_21 = npc->override_20 = 5;
    }
    actor->collision.weight = 254;
    // routine_dt takes the same 20 units off the leader before storing the position. The two
    // shifts must match, or the stored place would drift.
    actor->world.pos.x += 20.0f;
    actor->world.pos.z += 20.0f;
    d->last_tick = static_cast<int32_t>(play->frame_counter) + 1;
    const int16_t facing = actor->name_id == kRoutineLeaderId ? static_cast<int16_t>(0x8000) : 0;
    actor->shape_angle.y = actor->world.angle.y = npc->target_facing = facing;
    t->think(actor, play, 9, 0);
}

void talk_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &routine_greeting_start); }

void routine_move(Actor* actor, PlayState* play) {
    routine_dancer* d = dancer_of(actor);
    if (group.ended == 0) {
        if (npc_service_table* t = npc_table()) t->main_move(actor, play);
        // The leader alone ends the group. The flag is shared, so the leader asks for deletion in
        // this same call and the others do so at their next move, without another main move.
        if (is_leader(d) && (actor->flags & kActorInView) == 0 &&
            (actor->block_x != play->player_block_x || actor->block_z != play->player_block_z))
            group.ended = 1;
    }
    if (group.ended == 1) m_actor_delete_request(actor);
}

const npc_ct_record kRecord = {&routine_move, &special_main_draw,  5,
                               &talk_offer,   &routine_talk_ready, &routine_talk_end};

void routine_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    routine_dancer* d = dancer_of(actor);
    // The dancers may be made in any order, as the lowest id so far becomes the leader's. A failed
    // framework set-up has already returned, so it is not counted.
    if (actor->name_id < group.smallest_id) group.smallest_id = actor->name_id;
    group.count++;
    d->event_index = 255;
}

void routine_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    if (actor->name_id == group.smallest_id) {
        actor->world.pos.x -= 20.0f;
        actor->world.pos.z -= 20.0f;
        event_slot_c_store_position(event_35_on() ? 35 : 13, actor);
        group.wrong_step = nullptr;
        group.smallest_id = kRoutineNoLeader;
    }
    // The test reads the count before it drops: the last dancer sees 1, and both values return to
    // 0, ready for a later group.
    if (group.count-- <= 1) group.count = group.ended = 0;
}

} // namespace

RoutineGroup& routine_group(void) { return group; }
void routine_group_reset(void) { group = {kRoutineNoLeader, 0, 0, nullptr}; }

float routine_end_phase(int32_t step) { return step == 0 ? 0.9358f : 0.9688f; }

float routine_wrong_step_chance(uint16_t name_id) {
    switch (name_id) {
    case 0xD04F: return 0.05f;
    case 0xD050: return 0.10f;
    case 0xD051: return 0.15f;
    case 0xD052: return 0.30f;
    default: return 0.0f;
    }
}

void routine_set_step(routine_dancer* d, int32_t step) {
    set_special_step(d, step);
    if (step >= kFirstSpecialStep) return;
    d->new_step = 1;
    d->offset = 0.0f;
}

// Takes over the music's step and picks the sub-phase whose next threshold is still ahead: for
// step 1 at phase 0.6 that threshold is 0.75, which gives sub-phase 2 and animation 83. Clearing
// new_step makes step_frame place the frame directly, without a blend.
void routine_resynchronise(routine_dancer* d) {
    d->step = d->record.step;
    const Thresholds& t = kThresholds[d->step];
    const float phase = d->record.phase - d->offset;
    d->sub_phase = 0;
    for (int32_t i = 0; i + 1 < t.count; i++) {
        if (phase < t.value[i + 1]) {
            d->sub_phase = i;
            break;
        }
    }
    d->new_step = 0;
    play_animation(d, kAnimationBase[d->step] + (d->sub_phase & 1));
}

void routine_step(routine_dancer* d, PlayState* play) {
    // Returning here leaves last_tick as it was, so the skipped frames show up as a gap once the
    // routine goes on.
    if (sound_routine_progress(&d->record) == -1) return;
    d->record.step = static_cast<uint8_t>(d->record.step % kRoutineSteps);
    // last_tick is the frame on which the next call is expected. A call on frame 100 stores 101,
    // so on 101 the gap is 0 and on 105 it is 4; a positive gap means the step and sub-phase may
    // be out of date.
    const int32_t gap = static_cast<int32_t>(play->frame_counter) - d->last_tick;
    d->last_tick = static_cast<int32_t>(play->frame_counter) + 1;
    const float end = routine_end_phase(d->record.step);
    bool change = false;
    switch (d->mode) {
    case kRoutineFollowing:
        if (gap > 0) routine_resynchronise(d);
        // A dancer whose step differs from the record's has already moved ahead and waits for the
        // music; step_change runs when the two agree again.
        if (d->step == d->record.step)
            change = true;
        else if (d->record.phase >= end)
            next_step(d);
        break;
    case kRoutineEntering:
        if (d->record.phase >= end) {
            next_step(d);
            d->mode = kRoutineFollowing;
        }
        break;
    case kRoutineWrongStep:
        if (gap <= 0) {
            // A phase below 0.5 shows that the music has gone on to its next step, so the blend
            // ends and recover takes over from the next call.
            if (d->record.phase < 0.5f) {
                d->new_step = 0;
                d->mode = kRoutineRecovering;
            }
        } else {
            routine_resynchronise(d);
            d->mode = kRoutineFollowing;
            change = true;
        }
        break;
    case kRoutineRecovering: recover(d); break;
    case kRoutineSpecialMove:
        // The move begins at the end of a step. Entering mode ends at an end phase too, so
        // switching before the phase has started over would cut the move off at once.
        if (d->record.phase < 0.5f) d->mode = kRoutineEntering;
        break;
    default: break;
    }
    if (change) step_change(d);
    step_frame(d);
}

void routine_greeting_start(Actor* actor, PlayState*) {
    routine_dancer* d = dancer_of(actor);
    const uint16_t id = actor->name_id;
    if (id > kRoutineLastMemberId) {
        // Chosen at the first talk and kept for as long as the actor lives, so later talks stay
        // with the same event.
        if (d->event_index == 255) d->event_index = static_cast<uint8_t>(event_talk_index());
        d->host.talk_type = d->event_index;
        d->host.gift = event_gift_item(d->event_index);
        demo_set_talk_message(event_talk_open(&d->host));
        return;
    }
    const bool with_event = event_35_on();
    if (id == kRoutineLeaderId) {
        demo_set_talk_message((with_event ? 9829 : 9832) + draw_of(3));
        return;
    }
    const int32_t kind = std::clamp(npc_actor_kind(&d->npc), 0, 5);
    // For id 0xD050 of kind 0 with the event on, 6716 + 3 * 2 gives 6722: the talk uses 6722 or
    // 6723, or 6724 while special step 10 shows the recovery. The clamp above keeps the kind
    // inside the tables.
    const int32_t line = (with_event ? kKindWithEvent : kKindWithoutEvent)[kind] + 3 * (id - kRoutineLeaderId);
    demo_set_talk_message(line + (d->step == kFirstSpecialStep ? 2 : draw_of(2)));
}

int32_t routine_talk_ready(Actor* actor, PlayState*) {
    routine_dancer* d = dancer_of(actor);
    // Frees the group's single wrong step while this dancer talks, so another member can go wrong
    // in the meantime.
    if (group.wrong_step == actor) group.wrong_step = nullptr;
    demo_set_talker_ready();
    if (actor->name_id == kRoutineEventHostId) {
        const RtcDateTime& now = game_clock().now;
        event_attendance_record(now.year, now.month, now.day, d->event_index);
    }
    if (actor->name_id == kRoutineEventHostId && d->event_index != 255) {
        if (d->host.talk_state == 7 || d->host.talk_state == 8)
            special_insert_item_name(0, event_gift_item(d->event_index));
        if (d->host.talk_state == 8) event_name_to_window(d->event_index);
    }
    return 1;
}

int32_t routine_talk_end(Actor* actor) {
    // The host's talk state advances on every call, including the last one; 0 is returned while
    // request 7 still runs. The host then turns back to facing 0, as own_mode set it.
    if (actor->name_id == kRoutineEventHostId) event_talk_state_step(&dancer_of(actor)->host, play_running);
    if (demo_is_running(7, actor)) return 0;
    if (actor->name_id == kRoutineEventHostId) dancer_of(actor)->npc.target_facing = 0;
    return 1;
}

const ActorProfile music_routine_profile = {kMusicRoutineProfile,
                                            kPartVillagers,
                                            0x30,
                                            0,
                                            3,
                                            sizeof(routine_dancer),
                                            &routine_ct,
                                            &routine_dt,
                                            &special_profile_move,
                                            &special_draw_nothing,
                                            &special_profile_save};

void install_music_routine(void) { m_actor_register_profile(kMusicRoutineProfile, &music_routine_profile); }
