/*
 * Turns timed vibration requests into one motor command per frame. A request fills the next free
 * envelope; the frame hook, called through the pad manager's first callback slot, advances each
 * envelope by one step, drops the finished ones and sends the output of the strongest. All state
 * sits in one global manager. Its stop bits hold back the motor command but do not halt the
 * envelopes, so a request made during a stop still runs out.
 */
#include "game/m_rumble.h"

#include "game/common_block.h"
#include "game/m_field_info.h"
#include "game/module_entry_points.h"
#include "game/padmgr.h"
#include "game/svc_messages.h"

#include <cstring>
#include <vector>

RumbleManager rumble;

namespace {

struct Pattern {
    uint8_t steps[80];
    int32_t length;
};

// Joins head, repeated group and tail into one pattern and drops steps past the 80th. Pattern 8
// comes to 10 + 8 * 6 + 8 = 66 steps.
Pattern make(std::initializer_list<uint8_t> head, std::initializer_list<uint8_t> group = {}, int repeat = 0,
             std::initializer_list<uint8_t> tail = {}) {
    Pattern p{};
    auto put = [&p](uint8_t v) {
        if (p.length < 80) p.steps[p.length++] = v;
    };
    for (uint8_t v : head) put(v);
    for (int i = 0; i < repeat; i++)
        for (uint8_t v : group) put(v);
    for (uint8_t v : tail) put(v);
    return p;
}

const Pattern* patterns() {
    static const Pattern table[16] = {
        make({0}),
        make({1}),
        make({1, 0}),
        make({1, 0, 0}),
        make({1, 0, 0, 0}),
        make({1, 0, 0, 0, 0}),
        make({1, 1, 1, 1, 1, 2, 2, 2}),
        make({1, 1, 1, 0, 0, 0, 0, 0}),
        make({1, 1, 1, 1, 1, 1, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0}, 8, {1, 2, 0, 1, 1, 1, 1, 2}),
        make({1, 1, 1, 1, 1, 1, 2, 2, 2}),
        make({1, 1, 1, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 3, {1}),
        make({1, 1, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0}),
        make({1, 1, 1, 1, 1, 1, 2, 2, 2, 0, 0, 1, 0, 0}),
        make({1, 1, 1, 1, 2, 2, 0}),
        make({1}),
        make({1, 1, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0}),
    };
    return table;
}

RumblePhase phase(int32_t kind, int32_t frames) {
    return {kind, frames, frames > 0 ? 1.0f / static_cast<float>(frames) : -1.0f};
}

void hook_proc(void* argument) { rumble_frame_hook(argument); }

} // namespace

// A kind outside 0-15 has length 0, which rumble_envelope_step plays as a constant output of 0.
int32_t rumble_pattern_length(int32_t kind) { return kind >= 0 && kind < 16 ? patterns()[kind].length : 0; }
uint8_t rumble_pattern_step(int32_t kind, int32_t i) {
    return kind >= 0 && kind < 16 && i >= 0 && i < patterns()[kind].length ? patterns()[kind].steps[i] : 0;
}

void rumble_request(int32_t percent, int32_t attack_kind, int32_t hold_kind, int32_t release_kind,
                    int32_t attack_frames, int32_t hold_frames, int32_t release_frames, float distance) {
    if (attack_frames == 0 && hold_frames == 0 && release_frames == 0) return;
    // Written as a negated less-than so that a NaN distance is refused too. With four envelopes
    // active a new request is dropped; none is replaced.
    if (!(distance < 640.0f) || rumble.count >= 4) return;
    RumbleEnvelope& e = rumble.envelopes[rumble.count++];
    e = {};
    e.phases[0] = phase(attack_kind, attack_frames);
    e.phases[1] = phase(hold_kind, hold_frames);
    e.phases[2] = phase(release_kind, release_frames);
    e.strength = static_cast<float>(percent) * 0.01f;
    // Full strength below 41, then the inverse of the distance past 40, so the two parts meet at
    // 1: distance 50 gives 0.1 and 140 gives 0.01.
    e.distance_factor = distance < 41.0f ? 1.0f : 1.0f / (distance - 40.0f);
    // Start at the first phase that has frames, because rumble_envelope_step divides by the frame
    // count in attack and release.
    if (attack_frames == 0) e.phase = hold_frames == 0 ? 2 : 1;
}

void rumble_request_one_kind(int32_t percent, int32_t kind, int32_t attack_frames, int32_t hold_frames,
                             int32_t release_frames, float distance) {
    rumble_request(percent, kind, kind, kind, attack_frames, hold_frames, release_frames, distance);
}

// The frame hook rewrites the option and demo bits on each run, so a change made to them here
// lasts only until then; the menu and reset bits hold until a caller clears them.
void rumble_update(uint32_t bits) { rumble.stop_bits &= ~bits; }
void rumble_pause(uint32_t bits) { rumble.stop_bits |= bits; }
void rumble_pause_all(void) {
    rumble_update(kRumbleStopOption | kRumbleStopMenu | kRumbleStopDemo | kRumbleStopReset);
    rumble_pause(kRumbleStopReset);
}

void rumble_clear(void) { std::memset(&rumble, 0, sizeof rumble); }
void rumble_clear_wrap(void) { rumble_clear(); }

void rumble_hook_install(void) { padmgr.callbacks[0] = {hook_proc, nullptr}; }
void rumble_hook_remove(void) {
    if (padmgr.callbacks[0].proc == hook_proc && padmgr.callbacks[0].argument == nullptr)
        padmgr.callbacks[0] = {nullptr, nullptr};
}

void rumble_envelope_step(RumbleEnvelope* e) {
    if (e->phase > 2) return;
    const RumblePhase& ph = e->phases[e->phase];
    const int32_t c = ++e->count;
    float power = e->strength * e->distance_factor;
    // Attack over 4 frames scales by 0.25, 0.5, 0.75 and 1; release by 0.75, 0.5, 0.25 and 0.
    if (e->phase == 0) power *= static_cast<float>(c) / static_cast<float>(ph.frames);
    if (e->phase == 2) power *= static_cast<float>(ph.frames - c) / static_cast<float>(ph.frames);
    e->power = power;
    const int32_t length = rumble_pattern_length(ph.kind);
    const uint8_t step = length > 0 ? rumble_pattern_step(ph.kind, e->position) : 0;
    if (step == 1) {
        // Step 1 runs the motor for a share of the frames equal to the power: at 0.25 the sum
        // reaches 1 on every fourth step, and a remainder is carried over. Steps 0 and 2 go out
        // unscaled.
        e->accumulator += power;
        if (e->accumulator >= 1.0f) {
            e->output = 1;
            e->accumulator -= 1.0f;
        } else {
            e->output = 0;
        }
    } else {
        e->output = step;
    }
    e->position = length > 0 ? (e->position + 1) % length : 0;
    if (c >= ph.frames) {
        // Phases without frames are passed over, as at the request (a release of 0 frames
        // would otherwise divide by zero).
        do {
            e->phase++;
        } while (e->phase <= 2 && e->phases[e->phase].frames <= 0);
        e->count = 0;
        e->position = 0;
    }
}

void rumble_frame_hook(void*) {
    // Stop reason 4: a recorded title demo plays in an outdoor field.
    if (field_is_ready() && (field_current_id() & 0xF000) == 0 && event_get_demo_play_no() > 0) {
        rumble_pause(kRumbleStopDemo);
    } else {
        rumble_update(kRumbleStopDemo);
    }
    // Stop reason 1 follows the rumble option byte of the save area.
    if (common_data.save.options[2] != 0) {
        rumble_pause(kRumbleStopOption);
    } else {
        rumble_update(kRumbleStopOption);
    }
    if (rumble.stop_bits != 0 && rumble.last_stop_bits == 0) padmgr_rumble_start();
    if (rumble.stop_bits == 0 && rumble.last_stop_bits != 0) padmgr_rumble_stop();
    rumble.last_stop_bits = rumble.stop_bits;
    for (int32_t i = 0; i < rumble.count; i++) rumble_envelope_step(&rumble.envelopes[i]);
    // Runs from the last envelope down, so that closing a gap moves only entries already looked
    // at.
    for (int32_t i = rumble.count - 1; i >= 0; i--) {
        if (rumble.envelopes[i].phase <= 2) continue;
        for (int32_t j = i; j + 1 < rumble.count; j++) rumble.envelopes[j] = rumble.envelopes[j + 1];
        rumble.count--;
    }
    // The removal above may have shifted the envelopes, so the pointer is chosen anew each frame;
    // on equal power the earlier entry wins.
    rumble.chosen = nullptr;
    float best = -10000.0f;
    for (int32_t i = 0; i < rumble.count; i++) {
        if (rumble.envelopes[i].power > best) {
            best = rumble.envelopes[i].power;
            rumble.chosen = &rumble.envelopes[i];
        }
    }
    if (rumble.stop_bits == 0) padmgr_set_motor(0, rumble.chosen != nullptr ? rumble.chosen->output : 0);
}

// The frame loop's entry points: the step hooked per state.
void rumble_state_start(void) { rumble_hook_install(); }
void rumble_state_end(void) { rumble_hook_remove(); }
void rumble_stop_all(void) { rumble_pause_all(); }
