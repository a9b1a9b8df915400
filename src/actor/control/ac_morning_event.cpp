/*
 * Drives the two event controls from the actor callbacks. The morning control runs one state
 * procedure per frame; its trip to the event's place rebuilds the scene, so a word in the event's
 * save slot carries the progress over to the next constructor. From there timers and the
 * character's signals lead it through music and pauses to an idle last state. The event-14 control
 * has no such sequence: it replays a fixed-rate step on bytes in its own slot, as many times as
 * the elapsed frames call for.
 */
#include "actor/control/ac_morning_event.h"

#include <cstring>

#include "game/camera.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "game/service_tables.h"

namespace {

constexpr int32_t kMorningType = 7, kEvent14Type = 14;
constexpr int32_t kEightOClock = 28800;

// Lets morning_event_signal reach the control without an actor argument. Set by the constructor
// and cleared by the destructor.
MorningEventControl* live_control = nullptr;

MorningEventControl* control_of(Actor* actor) { return reinterpret_cast<MorningEventControl*>(actor); }

// A missing slot reads as 0, the same as no trip under way. The copy avoids reading an int32_t
// through a byte pointer that may not be aligned.
int32_t slot_word(const uint8_t* slot) {
    int32_t w = 0;
    if (slot != nullptr) std::memcpy(&w, slot, sizeof w);
    return w;
}
void set_slot_word(uint8_t* slot, int32_t w) {
    if (slot != nullptr) std::memcpy(slot, &w, sizeof w);
}

void enter(MorningEventControl* c, int32_t state);

void wait_for_eight(MorningEventControl* c, PlayState*) {
    event_manager_service_table* events = service_table_pointers().event_manager_service;
    if (game_clock().day_seconds < kEightOClock || events == nullptr || events->owner == nullptr ||
        events->goto_event_scene == nullptr)
        return;
    // The manager reads the flag to take the player to the gathering's landmark.
    c->record.scene_request = 1;
    // A refused change leaves scene_request at 1 and is asked again the next frame.
    if (events->goto_event_scene(events->owner, kMorningType, 1, 4) == 0) return;
    c->record.scene_request = 0;
    // Tells the constructor that runs after the scene change to resume at state 1. Without it that
    // constructor would see a time past 8:00 and go straight to state 8.
    set_slot_word(c->slot, 1);
}

// The timer falls by the frame factor, not by one per call: 60 lasts 60 calls at a factor of 1 and
// 30 calls at 2.
void count_down(MorningEventControl* c, PlayState* play, int32_t next) {
    c->timer -= static_cast<float>(play->state.graph->frame_factor);
    if (c->timer <= 0.0f) enter(c, next);
}

void after_rebuild(MorningEventControl* c, PlayState* play) { count_down(c, play, 2); }

void summon(MorningEventControl* c, PlayState* play) {
    npc_service_table* npc = service_table_pointers().npc;
    int32_t column = 0, row = 0;
    if (npc == nullptr || npc->make_npc == nullptr || !field_find_block_of_kind(&column, &row, 4)) return;
    // A refused summons is asked again the next frame.
    if (npc->make_npc(play, kMorningSummoned, 255, -1, 0, column, row, 5, 8) != 1) return;
    c->record.summoned = m_actor_find_name(&play->actors, kMorningSummoned, kPartVillagers);
    // The resume mark is dropped only once the character has been made, so a rebuild before this
    // point would still come back to state 1.
    set_slot_word(c->slot, 0);
    // From here morning_move posts attention to the summoned character in place of the host.
    c->summoned_active = 1;
    bgm_start_kind8(360);
    c->timer = 240.0f;
    // State 4 runs before state 3: the music must start before the first signal is awaited.
    enter(c, 4);
}

void music_starts(MorningEventControl* c, PlayState* play) {
    c->timer -= static_cast<float>(play->state.graph->frame_factor);
    if (c->timer > 0.0f) return;
    bgm_start_kind3(252, 360);
    enter(c, 3);
}

void first_signal(MorningEventControl* c, PlayState*) {
    // The value must match exactly. A 2 that arrives in this state is dropped at the end of the
    // frame, not kept for second_signal.
    if (c->signal != 1) return;
    c->timer = 60.0f;
    camera_mode_flag_update();
    bgm_stop_kind3(252, 360);
    // Attention goes back to the host.
    c->summoned_active = 0;
    enter(c, 5);
}

void pause_after_signal(MorningEventControl* c, PlayState* play) { count_down(c, play, 6); }

void second_signal(MorningEventControl* c, PlayState*) {
    if (c->signal != 2) return;
    c->timer = 20.0f;
    enter(c, 7);
}

void finish(MorningEventControl* c, PlayState* play) {
    c->timer -= static_cast<float>(play->state.graph->frame_factor);
    if (c->timer > 0.0f) return;
    // The event scene is finished: the resumable exit that brought the player here may leave.
    common_data.rt.events.scene_exit.ready = 1;
    bgm_stop_kind8();
    // A short silence that lets the town music come back after 60 frames.
    bgm_start_kind2_timed(360, 60, 255);
    enter(c, 8);
}

// An empty procedure is needed because morning_move calls state_proc without a null check.
void finished(MorningEventControl*, PlayState*) {}

// Indexed by state number, which is not the running order: a full run goes 0, then after the
// rebuild 1, 2, 4, 3, 5, 6, 7, 8.
constexpr MorningEventProc kStates[9] = {wait_for_eight,     after_rebuild, summon, first_signal, music_starts,
                                         pause_after_signal, second_signal, finish, finished};

// The state must be 0 to 8; it indexes the table unchecked.
void enter(MorningEventControl* c, int32_t state) {
    c->state = state;
    c->state_proc = kStates[state];
}

void morning_ct(Actor* actor, PlayState*) {
    MorningEventControl* c = control_of(actor);
    const int32_t t = game_clock().day_seconds;
    // A control created after 8:00 has missed the event and idles, unless the slot word below says
    // that the player was just brought here.
    enter(c, t >= kEightOClock ? 8 : 0);
    c->record.phase = morning_event_phase(t);
    if (service_table_pointers().morning_event == nullptr) service_table_pointers().morning_event = &c->record;
    c->slot = event_slot_b_data(kMorningType, 0);
    // An existing slot is looked for first, so that the word stored before the rebuild is found.
    if (c->slot == nullptr) c->slot = event_slot_b_open(kMorningType, 0);
    if (slot_word(c->slot) == 1) {
        enter(c, 1);
        c->timer = 600.0f;
    }
    live_control = c;
}

void morning_dt(Actor* actor, PlayState*) {
    MorningEventControl* c = control_of(actor);
    service_table_pointers().morning_event = nullptr;
    event_slot_c_store_position(kMorningType, actor);
    if (live_control == c) live_control = nullptr;
}

void morning_move(Actor* actor, PlayState* play) {
    MorningEventControl* c = control_of(actor);
    c->record.phase = morning_event_phase(game_clock().day_seconds);
    // Searched each frame until the host exists, then the pointer is kept.
    if (c->record.host == nullptr) c->record.host = m_actor_find_name(&play->actors, kMorningHost, kPartVillagers);
    if (npc_service_table* npc = service_table_pointers().npc; npc != nullptr && npc->post_attention != nullptr) {
        Actor* watched = c->summoned_active != 0 ? c->record.summoned : c->record.host;
        if (watched != nullptr) npc->post_attention(1, watched, &watched->world.pos);
    }
    c->state_proc(c, play);
    // Cleared after the state has run, so a signal raised between two frames is seen by exactly
    // one state call.
    c->signal = 0;
}

void proc_none(Actor*, PlayState*) {}

// ---- Event 14 ------------------------------------------------------------------------------------
Event14Control* event14_of(Actor* actor) { return reinterpret_cast<Event14Control*>(actor); }

void event14_ct(Actor* actor, PlayState*) {
    Event14Control* c = event14_of(actor);
    c->slot = event_slot_data(kEvent14Type, 9);
    if (c->slot == nullptr) {
        c->slot = event_slot_open(kEvent14Type, 9);
        // Only a newly opened slot is cleared; a found one keeps its value across scenes. The two
        // ranges cover the output and the base value (bytes 0 to 7) and the flags (at 18).
        if (c->slot != nullptr) {
            std::memset(c->slot, 0, 8);
            std::memset(c->slot + 16, 0, 6);
        }
    }
    c->state = 0;
}

void event14_dt(Actor* actor, PlayState*) { event_slot_c_store_position(kEvent14Type, actor); }

void event14_move(Actor* actor, PlayState* play) {
    Event14Control* c = event14_of(actor);
    const int32_t steps = graph_frame_steps(&play->state, &c->step_accumulator);
    const uint32_t saved = play->frame_counter;
    const auto total = static_cast<uint32_t>(graph_total_frames(&play->state));
    for (int32_t i = 0; i < steps; i++) {
        // Each replayed step gets the frame number it would have had: with a total of 100 and 3
        // steps they are 98, 99 and 100. This keeps the odd and even alternation in event14_step
        // regular when frames are skipped. The real counter is put back after the loop.
        play->frame_counter = total - static_cast<uint32_t>(steps) + 1 + static_cast<uint32_t>(i);
        if (c->slot != nullptr) event14_step(c->slot, play->frame_counter);
    }
    play->frame_counter = saved;
}

float read_f32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void write_f32(uint8_t* p, float v) { std::memcpy(p, &v, sizeof v); }

} // namespace

const ActorProfile morning_event_profile = {
    kMorningEventProfile, kPartControllers, 0x10u,         0,          3,      sizeof(MorningEventControl),
    &morning_ct,          &morning_dt,      &morning_move, &proc_none, nullptr};
const ActorProfile event14_control_profile = {
    kEvent14ControlProfile, kPartControllers, 0x10u,  0, 3, sizeof(Event14Control), &event14_ct, &event14_dt,
    &event14_move,          &proc_none,       nullptr};

// The limits are 7:30, 7:45, 7:55, 7:59 and 8:00, tested from the latest down so that the first
// match is the right one.
int32_t morning_event_phase(int32_t t) {
    if (t >= 28800) return 5;
    if (t >= 28740) return 4;
    if (t >= 28500) return 3;
    if (t >= 27900) return 2;
    if (t >= 27000) return 1;
    return 0;
}

void morning_event_signal(int32_t value) {
    // With no live control the signal is dropped.
    if (live_control != nullptr) live_control->signal = value;
}

// Layout of the slot bytes used here: output float at 0, base float at 4, rate float at 8, 16-bit
// flags at 18 and 16-bit counter at 22.
void event14_step(uint8_t* d, uint32_t frame) {
    int16_t flags = 0;
    std::memcpy(&flags, d + 18, sizeof flags);
    float target = read_f32(d + 4);
    float b = 0.0f;
    if (flags & 0x8000) {
        // The jitter is +0.3 on odd frames and -0.3 on even ones.
        b = (frame & 1) != 0 ? 0.3f : -0.3f;
        // The base drifts only while all five bits of 0x03E0 are clear; a rate of 4 moves it by
        // 0.1 per step.
        if ((flags & 0x03E0) == 0) target += read_f32(d + 8) * 0.025f;
    }
    // Reaching past a limit also zeroes the rate, so the base rests at the limit instead of
    // pushing against it.
    if (target < -10.0f || target > 10.0f) {
        target = target < -10.0f ? -10.0f : 10.0f;
        write_f32(d + 8, 0.0f);
    }
    write_f32(d + 4, target);
    // The jitter goes into the output only, so it never builds up in the base. The output can
    // therefore reach 10.3 either way.
    write_f32(d, target + b);
    uint16_t counter = 0;
    std::memcpy(&counter, d + 22, sizeof counter);
    // Counts up to 64 and then returns to 2, so 0 and 1 occur only before the first wrap.
    counter = counter >= 64 ? 2 : static_cast<uint16_t>(counter + 1);
    std::memcpy(d + 22, &counter, sizeof counter);
}
