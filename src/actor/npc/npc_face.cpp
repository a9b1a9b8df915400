// Villager expressions: the eye-closed (talking) timer, the eyes from the animation's track or
// the blink machine, the mouth from its track or the talk machine, and the part blend.
#include "actor/npc/npc_data.h"
#include "actor/npc/npc_procs.h"

#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/svc_messages.h"

namespace {

// The time a step is held, in units that blink and talk count down at different speeds.
struct FaceStep {
    uint8_t texture;
    uint8_t frames;
};
struct FaceSequence {
    const FaceStep* steps;
    uint8_t count;
};

constexpr FaceStep kBlink[] = {{0, 1}, {1, 1}, {2, 3}};
constexpr FaceSequence kBlinks[2] = {{kBlink, 3}, {kBlink, 3}};
constexpr FaceStep kTalkA[] = {{0, 1}, {1, 1}, {2, 1}, {1, 1}, {0, 1}};
constexpr FaceStep kTalkB[] = {{0, 1}, {1, 1}, {0, 1}};
constexpr FaceStep kTalkC[] = {{0, 1}, {1, 1}, {2, 1}, {1, 1}, {2, 1}, {1, 1}, {0, 1}};
// The counts are written by hand and must equal the lengths of the step arrays, because they bound
// the step index.
constexpr FaceSequence kTalks[3] = {{kTalkA, 5}, {kTalkB, 3}, {kTalkC, 7}};
constexpr float kTalking = 8.0f;

// State 2 shows the same sequences three textures further on.
uint8_t shift(const NpcFaceState& s) { return s.state == 2 ? 3 : 0; }

// Holds the first or last entry when the frame lies outside the track: with 10 entries, frame 12
// reads entry 9. The count must be above 0, which npc_face_update checks before calling.
uint8_t track_texture(const NpcFaceTrack& track, int32_t frame) {
    if (frame < 0) frame = 0;
    if (frame >= track.count) frame = track.count - 1;
    return track.frames[frame];
}

// Draws a pause of 32 to 47 and one to three blinks to follow it. Repeats never comes out as 0,
// which blink would take as a sign to start afresh.
void new_wait(NpcFaceState& eye) {
    eye.wait = static_cast<float>(32 + random_below(16));
    eye.repeats = static_cast<uint8_t>(1 + random_below(3));
}

// Blinks: after the wait, each sequence plays to its last step and back to the first, as many
// times as drawn; then a new wait.
void blink(NpcFaceState& eye) {
    const float f = math_frame_factor();
    // A new state starts one of its sequences at once.
    if (eye.state != eye.previous_state || eye.repeats == 0) {
        eye.previous_state = eye.state;
        eye.sequence = static_cast<uint8_t>(random_below(2));
        // The resting texture follows the state, 3 in state 2 and 0 otherwise, and is also what
        // npc_face_update shows for fixed eyes.
        eye.default_texture = shift(eye);
        eye.step = 0;
        eye.backwards = 0;
        eye.time = kBlinks[eye.sequence].steps[0].frames;
        eye.wait = 0.0f;
        eye.repeats = 1;
    }
    const FaceSequence& seq = kBlinks[eye.sequence];
    if (eye.wait > 0.0f) {
        eye.wait -= f;
        eye.texture = eye.default_texture;
        return;
    }
    // At a frame factor of 1, a step of one unit lasts two updates.
    eye.time -= 0.5f * f;
    // A long frame can pass several steps here. One blink shows textures 0, 1, 2, 1, 0, the last
    // step being held once and not repeated on the way back.
    while (eye.time <= 0.0f) {
        if (!eye.backwards && eye.step + 1 < seq.count) {
            eye.step++;
        } else if (!eye.backwards) {
            eye.backwards = 1;
            if (eye.step > 0) eye.step--;
        } else if (eye.step > 0) {
            eye.step--;
        } else {
            eye.backwards = 0;
            if (--eye.repeats == 0) {
                // Step and direction are already back at the start, so the next blink needs only
                // its first step's time.
                new_wait(eye);
                eye.time = seq.steps[0].frames;
                eye.texture = eye.default_texture;
                return;
            }
        }
        // Adding to the remainder, not overwriting it, carries the overshoot into the next step
        // and keeps the pace even.
        eye.time += seq.steps[eye.step].frames;
    }
    eye.texture = static_cast<uint8_t>(seq.steps[eye.step].texture + shift(eye));
}

// Talking plays one sequence after another, chosen at random, from their first steps.
void talk(NpcFaceState& mouth) {
    // Repeats serves only as a running mark here: 0 means that no sequence has been started.
    if (mouth.repeats == 0) {
        mouth.repeats = 1;
        mouth.sequence = static_cast<uint8_t>(random_below(3));
        mouth.step = 0;
        mouth.time = kTalks[mouth.sequence].steps[0].frames;
    }
    // Half the speed of the blink, so a one-unit step lasts four updates at a frame factor of 1.
    mouth.time -= 0.25f * math_frame_factor();
    while (mouth.time <= 0.0f) {
        if (++mouth.step >= kTalks[mouth.sequence].count) {
            mouth.sequence = static_cast<uint8_t>(random_below(3));
            mouth.step = 0;
        }
        mouth.time += kTalks[mouth.sequence].steps[mouth.step].frames;
    }
    mouth.texture = static_cast<uint8_t>(kTalks[mouth.sequence].steps[mouth.step].texture + shift(mouth));
}

// True in a chat with another actor under action 7 or 8, or while a demo of type 7, 8 or 10 runs
// for this actor with the message window open and not hidden.
bool talking(npc_actor* npc) {
    Actor* a = npc_base(npc);
    if (npc->chat_partner != nullptr && (npc->action_kind == 7 || npc->action_kind == 8)) return true;
    if (!demo_is_running(8, a) && !demo_is_running(10, a) && !demo_is_running(7, a)) return false;
    message_window* w = mMsg_get_window();
    return w != nullptr && !mMsg_is_closed(w) && mMsg_is_not_hidden(w);
}

} // namespace

// The timer is settled first because the mouth and the part blend below both read it. An
// animation's own track takes precedence over the blink and talk machines, and over fixed eyes as
// well.
void npc_face_update(npc_actor* npc, PlayState*) {
    const float f = math_frame_factor();
    const bool fixed_eyes = (npc->flags & kNpcFlagNoEyeChange) != 0;
    // Talking holds the timer at 8; afterwards it runs down to 0, so the mouth keeps moving
    // briefly after the talk stops. With fixed eyes the timer is left as it stands.
    if (!fixed_eyes) {
        if (talking(npc))
            npc->eye_closed_timer = kTalking;
        else
            npc->eye_closed_timer = npc->eye_closed_timer - f > 0.0f ? npc->eye_closed_timer - f : 0.0f;
    }
    const NpcAnimation* record = npc->current_record;
    if (record != nullptr && record->eye.frames != nullptr && record->eye.count > 0)
        npc->eye.texture = track_texture(record->eye, npc->frame);
    else if (fixed_eyes)
        npc->eye.texture = npc->eye.default_texture;
    else
        blink(npc->eye);
    if (record != nullptr && record->mouth.frames != nullptr && record->mouth.count > 0) {
        npc->mouth.texture = track_texture(record->mouth, npc->frame);
    } else if (npc->eye_closed_timer > 0.0f) {
        talk(npc->mouth);
    } else {
        npc->mouth.texture = npc->mouth.default_texture;
        // Clearing the mark makes the next talk begin with a newly drawn sequence.
        npc->mouth.repeats = 0;
    }
    // Half blend while the timer runs; at 0 the weight returns to full and the blend to none.
    if (npc->part_flag) {
        if (npc->eye_closed_timer > 0.0f) {
            npc->part_blend = 0.5f;
        } else {
            npc->part_weight = 1.0f;
            npc->part_blend = 0.0f;
        }
    }
}
