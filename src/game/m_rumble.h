// The rumble manager: up to four vibration envelopes of attack, hold and release over byte
// patterns; the strongest drives pad 0's motor unless a stop reason is set.
#pragma once

#include <cstdint>

struct RumblePhase {
    int32_t kind;
    int32_t frames;
    float reciprocal; // -1 when frames <= 0
};

struct RumbleEnvelope {
    RumblePhase phases[3];
    float distance_factor;
    float strength;
    int32_t phase; // 0-2, 3 finished
    int32_t position;
    float power;
    int32_t count;
    float accumulator;
    int32_t output; // 0 stop, 1 run, 2 brake
};

struct RumbleManager {
    RumbleEnvelope* chosen;
    RumbleEnvelope envelopes[4];
    int32_t count;
    uint32_t stop_bits;
    uint32_t last_stop_bits;
};
extern RumbleManager rumble;

enum : uint32_t { kRumbleStopOption = 1, kRumbleStopMenu = 2, kRumbleStopDemo = 4, kRumbleStopReset = 8 };

void rumble_request(int32_t percent, int32_t attack_kind, int32_t hold_kind, int32_t release_kind,
                    int32_t attack_frames, int32_t hold_frames, int32_t release_frames, float distance);
void rumble_request_one_kind(int32_t percent, int32_t kind, int32_t attack_frames, int32_t hold_frames,
                             int32_t release_frames, float distance);
void rumble_update(uint32_t bits);
void rumble_pause(uint32_t bits);
void rumble_pause_all(void);
void rumble_clear(void);
void rumble_clear_wrap(void);
void rumble_hook_install(void);
void rumble_hook_remove(void);
void rumble_frame_hook(void* argument);
void rumble_envelope_step(RumbleEnvelope* envelope);
// The length and step i of pattern kind k.
int32_t rumble_pattern_length(int32_t kind);
uint8_t rumble_pattern_step(int32_t kind, int32_t i);
