// The four new-year revellers (profile 145, 0xD045-0xD048): they stand about and wander near
// their spot until the last minute, face the front, wait for midnight and cheer.
#include "actor/npc/ac_npc_reveller.h"

#include "actor/npc/ac_npc_countdown.h"
#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_event_file.h"
#include "actor/npc/npc_stroller.h"
#include "effect/ef_service.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

#include <cstdlib>

namespace {

// Drives four villagers through the last hour of the year by the clock. refresh_class turns the
// seconds of the day into a class, which selects the talk, the flags and the steps. Outside the
// last minute npc_reveller_choose alternates standing and walking; in class 4 next_step sends them
// into the countdown chain, where steps 3 to 7 follow one another through midnight to the cheers.
// The fields loops and delay are shared by the steps, so each step's predecessor sets them before
// handing over.
constexpr int32_t kTalkBase[6] = {7528, 7549, 7507, 7570, 7591, 7612};
constexpr uint16_t kCheerSounds[4] = {47, 49, 50, 51};
constexpr int32_t kPartyHat = 43;
constexpr float kWanderRadius = 60.0f;
constexpr float kWalkFrames = 60.0f;

// Runs from 0 to 86399 and starts again at 0 at midnight, so comparisons with late times stop
// holding once the day changes.
int32_t day_seconds(void) {
    const RtcDateTime& now = game_clock().now;
    return now.hour * 3600 + now.min * 60 + now.sec;
}

void start_talk(Actor* actor, PlayState*) {
    const NpcEventActor* e = npc_event_of(actor);
    demo_set_talk_message(npc_reveller_message(npc_actor_kind(&e->npc), e->time_class) + npc_event_r());
    npc_countdown_insert_words();
}
void talk_request(Actor* actor, PlayState*) { demo_queue_request(7, actor, &start_talk); }

// The class and what it says: nothing in the last minute, else the type-7 talk.
void refresh_class(NpcEventActor* e) {
    e->time_class = npc_reveller_class(day_seconds());
    // This is the parity of the name id, not of the member number: 0xD045 is odd but is member 0,
    // so odd here means members 0 and 2.
    const bool odd = (npc_base(&e->npc)->name_id & 1) != 0;
    if (e->time_class == 4) {
        e->npc.talk_request = &npc_event_nothing;
        e->npc.flags = 311;
    } else {
        e->npc.talk_request = &talk_request;
        e->npc.flags = odd ? 55 : 3;
    }
}

void moving(NpcEventActor* e, bool walk) {
    e->npc.target_speed = walk ? 3.0f : 0.0f;
    e->npc.acceleration = e->npc.deceleration = 0.3f;
    // Stopping clears the current speed at once instead of leaving it to the deceleration; a walk
    // only sets its target.
    if (!walk) npc_base(&e->npc)->speed = 0.0f;
}

// Steps: 0 stand, 1 walk, 2 turn before a walk, 3 turn to the front, 4 wait for the last
// seconds, 5 wait for midnight and the delay, 6 cheer with the spark, 7 cheer with the member's
// sound.
void stand(NpcEventActor* e, PlayState*) {
    if (!npc_loop_ended(&e->npc)) return;
    // Counts finished animation loops: with loops at 3, the stand gives up its action at the third
    // loop end.
    if (--e->loops <= 0) e->npc.action_state = kNpcNone;
}
void walk(NpcEventActor* e, PlayState*) {
    e->npc.turn_speed = static_cast<int16_t>(1024 * math_frame_factor());
    // The frame factor makes delay count scaled time, so the walk's limit of 60 does not depend on
    // how many passes are made.
    e->delay += math_frame_factor();
    if (npc_event_keep_within(e, kWanderRadius) || e->delay >= kWalkFrames) {
        moving(e, false);
        e->npc.action_state = kNpcNone;
    }
}
void turn_to_walk(NpcEventActor* e, PlayState*) {
    e->npc.turn_speed = static_cast<int16_t>(2048 * math_frame_factor());
    // Walking starts only when the body has reached the drawn facing exactly; until then the
    // reveller turns in step 2.
    if (npc_base(&e->npc)->shape_angle.y != e->npc.target_facing) return;
    e->delay = 0.0f;
    moving(e, true);
    npc_event_step(e, 1);
}
void turn_front(NpcEventActor* e, PlayState*) {
    e->npc.target_facing = 0;
    e->npc.turn_speed = 0x0800;
    if (npc_base(&e->npc)->shape_angle.y == 0) npc_event_step(e, 4);
}
void wait_last_seconds(NpcEventActor* e, PlayState*) {
    // Leaves after 86390, which is 23:59:50. The class 5 test is needed as well, since past
    // midnight the seconds are small again and the first test alone would hold the reveller here.
    if (day_seconds() <= 86390 && e->time_class != 5) return;
    // A draw of 0 to 9 that step 5 counts down only after midnight, so the revellers do not all
    // cheer at the same moment.
    e->delay = static_cast<float>(random_below(10));
    npc_event_step(e, 5);
}
void wait_midnight(NpcEventActor* e, PlayState*) {
    if (e->time_class != 5) return;
    e->delay -= math_frame_factor();
    if (e->delay > 0.0f) return;
    e->loops = 2;
    npc_event_step(e, 6);
}
void cheer_spark(NpcEventActor* e, PlayState* play) {
    Actor* a = npc_base(&e->npc);
    // Without the frame_changed test, a frame 3 that lasts several passes would make a spark on
    // each of them.
    if (e->npc.frame_changed && e->npc.frame == 3)
        if (effect_service_table* effects = service_table_pointers().effect_service)
            effects->make(88, &a->world.pos, 1, a->shape_angle.y, play, a->name_id, 0, 0);
    if (npc_loop_ended(&e->npc) && --e->loops <= 0) {
        e->loops = 43;
        npc_event_step(e, 7);
    }
}
void cheer_sound(NpcEventActor* e, PlayState*) {
    // The sound call is made on every pass of this step, not just on entry.
    sound_source_level_start(npc_base(&e->npc), kCheerSounds[e->member & 3], &npc_base(&e->npc)->world.pos);
    if (npc_loop_ended(&e->npc) && --e->loops <= 0) e->npc.action_state = kNpcNone;
}
constexpr NpcEventStep kSteps[8] = {
    {96, &stand},         {98, &walk},        {98, &turn_to_walk}, {98, &turn_front}, {96, &wait_last_seconds},
    {99, &wait_midnight}, {97, &cheer_spark}, {67, &cheer_sound}};

void stand_loops(NpcEventActor* e) {
    e->loops = 2 + random_below(2);
    npc_event_step(e, 0);
}

void next_step(NpcEventActor* e) {
    e->steps = kSteps;
    moving(e, false);
    if (e->time_class == 4) {
        // Steps 3 to 5 already belong to the countdown and are left alone; restarting them would
        // repeat the turn and draw a new delay. Any other step is sent to 3.
        if (e->step < 3 || e->step > 5) npc_event_step(e, 3);
        return;
    }
    if (e->next_step >= 0) {
        const uint8_t step = static_cast<uint8_t>(e->next_step);
        // Cleared before use, so a requested step is taken once and the following choice is free
        // again.
        e->next_step = -1;
        return npc_event_step(e, step);
    }
    npc_reveller_choose(e);
}

void own_action(Actor* actor, PlayState* play, int32_t mode) {
    NpcEventActor* e = npc_event_of(actor);
    if (mode == 0) {
        // Step 0 lies outside 3 to 5, so an action begun in the last minute starts the countdown
        // from the turn to the front.
        e->step = 0;
        next_step(e);
    } else if (mode == 2) {
        // The class is refreshed before the step runs, so the waiting steps see midnight on the
        // same pass.
        refresh_class(e);
        npc_event_step_main(e, play);
    }
}

void own_think(Actor* actor, PlayState*, int32_t mode) {
    if (mode == 0)
        npc_event_think_init(actor, &own_action, 0);
    else
        npc_event_think_main(actor, 0, &next_step);
}

void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    NpcEventActor* e = npc_event_of(actor);
    if (mode != 0) {
        // The party hat is made again whenever the reveller has none.
        if (e->npc.held_tool_actor == nullptr)
            if (tool_service_table* tools = service_table_pointers().tool)
                e->npc.held_tool_actor = tools->make_tool(kPartyHat, 4, actor, play, -1, nullptr);
        return npc_event_talk_main(actor, play);
    }
    npc_actor* npc = &e->npc;
    npc->own_think = reinterpret_cast<void*>(&own_think);
    npc->chat_cooldown = -1.0f;
    actor->collision.weight = 254;
    e->member = actor->name_id - 0xD045;
    // Members 0 and 2 have the odd name ids and get a random start facing; members 1 and 3 start
    // at 0.
    e->home_facing = (actor->name_id & 1) ? static_cast<int16_t>(random_float01() * 65536.0f) : 0;
    actor->shape_angle.y = actor->world.angle.y = npc->target_facing = e->home_facing;
    refresh_class(e);
    npc_think(actor, play, 9, 0);
}

const npc_ct_record kRecord = {&npc_event_move, &npc_event_draw,       5,
                               &talk_request,   &npc_event_talk_start, &npc_event_talk_end};

void construct(Actor* actor, PlayState* play) { npc_event_construct(actor, play, &kRecord, &own_talk); }

} // namespace

// The tests run from the latest time down, so the first match wins: 86341 gives 4 but 86340,
// exactly 23:59:00, still gives 3. Class 0 is what remains, 82801 to 84600.
int32_t npc_reveller_class(int32_t t) {
    if (t > 86340) return 4;
    if (t > 86100) return 3;
    if (t > 85800) return 2;
    if (t >= 84601) return 1;
    if (t < 82801) return 5;
    return 0;
}

uint8_t npc_reveller_choose(NpcEventActor* e) {
    e->steps = kSteps;
    const Actor* a = npc_base(&e->npc);
    // Odd members always stand and, by the short circuit, use up no random draw here.
    if ((e->member & 1) != 0 || random_float01() < 0.5f) {
        // Odd members face their start facing; both stand two or three loops.
        if ((e->member & 1) != 0) {
            e->npc.target_facing = e->home_facing;
            e->npc.turn_speed = 0x0800;
        }
        stand_loops(e);
        return 0;
    }
    e->npc.target_facing = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 65536.0f));
    // Narrowing the difference to 16 bits gives the short way round: from -0x7000 to 0x7000 is
    // 0x2000, not 0xE000. Widening again before abs keeps a half turn of -32768 representable as
    // 32768.
    const int32_t off = std::abs(static_cast<int32_t>(static_cast<int16_t>(e->npc.target_facing - a->shape_angle.y)));
    if (off < 0x6001 && e->npc.blocked == 0) {
        e->delay = 0.0f;
        moving(e, true);
        npc_event_step(e, 1);
        return 1;
    }
    npc_event_step(e, 2);
    return 2;
}

int32_t npc_reveller_message(int32_t kind, int32_t time_class) {
    // Classes 0 to 4 are four messages apart, but class 5 adds 17, not 20. Kind 1 in class 2 gives
    // 7549 + 8 = 7557.
    return kTalkBase[kind >= 0 && kind < 6 ? kind : 0] + (time_class == 5 ? 17 : 4 * time_class);
}

const ActorProfile npc_reveller_profile = npc_event_profile(145, &construct);
