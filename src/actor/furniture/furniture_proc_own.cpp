// The furniture sets with logic of their own, second part: a use-triggered toy, the console
// models that send their event every frame, the roller, eased lamps, fans and the
// spinner, pinwheels, the note toy, sounds at animation frames, the beacon, the music maker, the
// lamp of which only one is lit, screens and signs, the designs of the house owner, the variant
// families, scrolled and coloured water, the billboard and the model lit from above.
#include <cmath>
#include <cstring>

#include "actor/furniture/furniture_proc_kinds.h"
#include "game/common_block.h"
#include "game/gfx_setup.h"
#include "game/m_actor.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/m_clock.h"
#include "game/m_lib.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_menus.h"
#include "game/texanim.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {

// Supplies the build, move and draw callbacks for furniture with behaviour written here and
// gathers them into the FurnitureProcs sets at the end, which the rest of the program refers to.
// State lives in the FurnitureSlot: proc_value, proc_mode, proc_phase_timer and anim_frame change
// meaning from one family to the next, so a family's functions have to be read together. Move
// functions advance timers, speeds and sounds; draw functions turn that state into segments and
// then call the model's display lists. Functions that serve several numbers branch on
// s->furniture, so adding a number to a set can need a branch or table row here too.
constexpr uint32_t kEnvColour = 0xFB000000u;
// One stored design is its texture followed by its palette: 512 + 32 = 544 bytes. The bank filled
// by design_bank_ct has the same layout, so the three constants must change together.
constexpr int32_t kDesignBytes = 544;
constexpr int32_t kBankTexture = 512;
constexpr int32_t kBankPalette = 32;

const FurnitureProcModel* model_of(const FurnitureSlot* s) { return furniture_proc_model(s->furniture); }
void sound_unless_silenced(const FurnitureSlot* s, uint16_t number) {
    if (!furniture_slot_silenced(s)) sound_source_se_start(number, &s->position);
}
// Callers repeat this on every step for as long as the sound should last; the slot pointer is
// passed along with the sound number.
void level_unless_silenced(FurnitureSlot* s, uint16_t number) {
    if (!furniture_slot_silenced(s)) sound_source_level_start(s, number, &s->position);
}
// The two display lists are separate command streams, so a model that draws in both needs its
// matrix written into both.
void matrix_both(PlayState* play) {
    furniture_put_matrix(play, kListOpaque);
    furniture_put_matrix(play, kListTranslucent);
}
// The speed is stored after the first play, so that play poses the model and the requested speed
// counts from the next one. When no model could be built the function leaves before touching the
// keyframe, and move functions may still be called for that slot.
void loop_ct(FurnitureSlot* s, const FurnitureProcModel* m, float speed) {
    furniture_build_model(s, m->skeleton, m->animation);
    if (!furniture_has_model(s)) return;
    furniture_set_loop(s, s->keyframe.animation);
    furniture_play(s);
    s->keyframe.frame.speed = speed;
}
void empty_ct(FurnitureSlot*, uint8_t*) {}
void empty_step(FurnitureSlot*, FurnitureManager*, PlayState*, uint8_t*) {}
void draw_skeleton(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    furniture_draw_skeleton(s, play, false);
}
void draw_skeleton_with_callbacks(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    furniture_draw_skeleton(s, play, true);
}

// 1030: the wheels turn with the distance moved while pushed or pulled at a side.
void roller_ct(FurnitureSlot* s, uint8_t*) { loop_ct(s, model_of(s), 0.0f); }
// The speed is cleared first and set again only for a push or pull at side 1 or 3, so the wheels
// stop as soon as the contact ends. The play at the bottom still runs at speed 0 and keeps the
// pose.
void roller_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    if (!furniture_has_model(s)) return;
    FrameControl& f = s->keyframe.frame;
    const int32_t side = furniture_proc_contact_side();
    // The two state ranges do not overlap. Inside the branch below, "not pushed" therefore means
    // pulled.
    const bool pushed = s->state >= 1 && s->state <= 4, pulled = s->state >= 5 && s->state <= 7;
    f.speed = 0.0f;
    if (side >= 0 && (pushed || pulled) && (side == 1 || side == 3)) {
        const float frames = static_cast<float>(s->keyframe.animation->frame_count);
        // Pushing from side 3 and pulling from side 1 run the animation forward; the two other
        // pairings run it backward by swapping the start and end frames.
        const bool forward = (side == 3) == pushed;
        f.start = forward ? 1.0f : frames;
        f.end = forward ? frames : 1.0f;
        // The speed grows with the distance moved this step: 1.55 units give (1 + 0.1) * 0.5 =
        // 0.55, and a contact without movement still gives 0.05.
        f.speed = (furniture_moved_distance_xz(s) / 1.55f + 0.1f) * 0.5f;
    }
    furniture_play(s);
}

// Switchable models whose speed follows the switch smoothly: a lamp, a spinner and two fans.
bool fan(const FurnitureSlot* s) { return s->furniture == 194 || s->furniture == 34; }
// proc_value is the eased speed. It starts at its target, so a piece that is already switched on
// when built runs at full speed instead of spinning up. The fans count any non-zero switch as on,
// the others only the value 1.
void eased_ct(FurnitureSlot* s, uint8_t*) {
    if (fan(s)) {
        loop_ct(s, model_of(s), 0.5f);
        s->proc_value = s->switch_on != 0 ? 0.5f : 0.0f;
        if (s->furniture == 34) {
            s->proc_mode = 0;
            s->proc_phase_timer = 0.0f;
        }
        return;
    }
    loop_ct(s, model_of(s), s->switch_on == 1 ? 1.0f : 0.0f);
    s->proc_value = s->switch_on == 1 ? 1.0f : 0.0f;
    if (s->furniture == 1063) {
        const RtcDateTime& now = game_clock().now;
        // Takes the starting phase from the minutes and seconds of the clock: 30:00 gives 1800 /
        // 600 = 3.0, and the highest value is just under 6.
        s->proc_phase_timer = static_cast<float>(now.min * 60 + now.sec) / 600.0f;
    }
}
// Steps to wait before the next blade picture, from full speed in row 0 to standstill in row 9,
// where -1 means the picture does not change.
constexpr int32_t kBladeSteps[10] = {1, 1, 1, 2, 2, 2, 2, 2, 3, -1};
// The speed is eased first and handed to the keyframe before the play, so a switch takes effect in
// the same step. The lamp and spinner branch returns early; what follows it belongs to the two
// fans.
void eased_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    if (!fan(s)) {
        math_ease_f32(&s->proc_value, s->switch_on == 1 ? 1.0f : 0.0f, 0.3f, 0.3f, 0.0001f);
        // The two factors cancel, so the animation speed equals proc_value and runs from 0 to 1.
        s->keyframe.frame.speed = s->proc_value * 0.5f * 2.0f;
        furniture_play(s);
        if (s->furniture == 1063) {
            // The phase goes back to 0 on reaching 65535, which takes about 36,000 steps from 0
            // (65535 / 1.82044).
            s->proc_phase_timer += 1.82044f;
            if (s->proc_phase_timer >= 65535.0f) s->proc_phase_timer = 0.0f;
        }
        return;
    }
    // The factors are one minus a square root, so two steps together leave 0.95 or 0.9 of a gap:
    // sqrt(0.95) * sqrt(0.95) = 0.95. Furniture 34 uses the slower one in both directions, 194
    // runs down with the faster one.
    const float slow_up = 1.0f - std::sqrt(0.95f), slow_down = 1.0f - std::sqrt(0.9f);
    furniture_switch_sound(s);
    if (s->switch_on != 0) {
        math_ease_f32(&s->proc_value, 0.5f, slow_up, 0.25f, 0.0005f);
        // The running sound is requested only while the switch is on, so it is no longer asked for
        // during the run-down although the blades still turn.
        level_unless_silenced(s, s->furniture == 194 ? 3 : 1);
    } else {
        math_ease_f32(&s->proc_value, 0.0f, s->furniture == 194 ? slow_down : slow_up, 0.25f, 0.0005f);
    }
    s->keyframe.frame.speed = s->proc_value;
    furniture_play(s);
    if (s->furniture != 34) return;
    // The body runs once per step returned, which can be none or several, so the blade pictures
    // follow elapsed frames and not the number of calls.
    for (int32_t n = graph_frame_steps(&play->state, &s->proc_phase_timer); n > 0; n--) {
        // Maps speed 0.5 to row 0 and speed 0 to row 9; 0.25 gives 4.5, cut to row 4, a change
        // every 2 steps. A small speed such as 0.01 gives 8.82 and still lands in row 8, so the
        // blades halt only once the speed is down to 0. The clamp keeps the index inside the
        // table.
        int32_t row = static_cast<int32_t>(9.0f - s->proc_value * 9.0f * 2.0f);
        row = row < 0 ? 0 : row > 9 ? 9 : row;
        const int32_t r = kBladeSteps[row];
        s->proc_mode++;
        // proc_mode counts the steps since the last picture change. The test is >= and not ==,
        // because the wait can shrink while the fan speeds up and the count may already be past
        // it.
        if (r != -1 && s->proc_mode >= r) {
            s->proc_mode = 0;
            if (++s->anim_frame > 5) s->anim_frame = 0;
        }
    }
}
void eased_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    if (s->furniture == 34) {
        // anim_frame runs from 0 to 5 and two counts share a texture, which gives textures 0 to 2.
        // A slot whose in_use is not 1 takes the count from the graph frame counter instead, so
        // its blades change without help from eased_move.
        const int32_t i = s->in_use == 1 ? s->anim_frame : graph_frame_counter_mod(&play->state, 6);
        furniture_put_texture_segment(play, kListOpaque, 8, furniture_model_texture(s, i / 2));
    }
    furniture_draw_skeleton(s, play, !fan(s));
}

// 1020 to 1027: a use spins the pinwheel up to 1.25, then it runs down to 0.5.
void pinwheel_ct(FurnitureSlot* s, uint8_t*) {
    // The masked offset keeps the model number within the eight from 1020 to 1027; for a number in
    // that range it is the number itself.
    const auto first = static_cast<uint16_t>(1020 + ((s->furniture - 1020) & 7));
    loop_ct(s, furniture_proc_model(first), 0.0f);
    // proc_phase_timer holds the target speed here and proc_value the current one. Starting at 0
    // with a target of 0.5, a new pinwheel needs about 50 steps to reach its resting speed.
    s->proc_phase_timer = 0.5f;
    s->proc_value = 0.0f;
}
void pinwheel_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    // A short use is enough for a full spin: the target stays at 1.25 after the use ends and drops
    // to 0.5 only when the speed has arrived there. While the use lasts the target is held at
    // 1.25.
    if (s->listening)
        s->proc_phase_timer = 1.25f;
    else if (s->proc_value >= 1.25f)
        s->proc_phase_timer = 0.5f;
    const float target = s->proc_phase_timer;
    // Moves by 0.01 and snaps to the target within 0.001 of it. Without the snap, rounding could
    // leave the speed just short of 1.25, and the test above that starts the run-down would be
    // late. From 0.5 to 1.25 takes about 75 steps.
    if (s->proc_value < target)
        s->proc_value = s->proc_value + 0.01f > target - 0.001f ? target : s->proc_value + 0.01f;
    else if (s->proc_value > target)
        s->proc_value = s->proc_value - 0.01f < target + 0.001f ? target : s->proc_value - 0.01f;
    s->keyframe.frame.speed = s->proc_value;
    furniture_play(s);
}

// 287: nine notes at fixed frames of one run per use.
struct Note {
    int16_t frame;
    uint16_t sound;
};
// The frames lie within the single run started by notes_move; each pair is a frame and the sound
// started there.
constexpr Note kNotes[9] = {{15, 1061}, {33, 1027},  {48, 1028},  {63, 1029}, {78, 1030},
                            {93, 1031}, {110, 1032}, {122, 1033}, {139, 1034}};
void notes_ct(FurnitureSlot* s, uint8_t*) {
    const FurnitureProcModel* m = model_of(s);
    if (furniture_build_model(s, m->skeleton, m->animation)) {
        furniture_set_once(s, s->keyframe.animation);
        // The speed is set to 0 after the run is prepared, so the toy rests until notes_move
        // starts it.
        s->keyframe.frame.speed = 0.0f;
        furniture_play(s);
    }
    s->proc_mode = 0;
}
void notes_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    if (!furniture_has_model(s)) return;
    FrameControl& f = s->keyframe.frame;
    // proc_mode 0 waits for a use, 1 is a run in progress. The use is looked at only while
    // waiting, so using the toy again during its tune does not restart it.
    if (s->proc_mode == 0) {
        if (!s->listening) return;
        s->proc_mode = 1;
        f.current = 1.0f;
        f.speed = 0.5f;
        return;
    }
    // The position is read before the play below moves it on, so a note belongs to the frame
    // reached by the previous step. The fraction is cut off for the comparison.
    const auto frame = static_cast<int32_t>(f.current);
    for (const Note& n : kNotes)
        if (frame == n.frame) sound_source_se_start(n.sound, &s->position);
    // A non-zero result ends the run and makes the toy usable again; otherwise the speed is
    // written anew for the next step.
    if (furniture_play(s) != 0)
        s->proc_mode = 0;
    else
        f.speed = 0.5f;
}

// 248 and 260: sounds at frames of the record's own animation.
void clock_pendulum_ct(FurnitureSlot* s, uint8_t*) {
    // Starts the swing at a random whole frame, so several of these clocks need not move in step.
    // A random value of 0.5 gives 60.5, cut to frame 60.
    s->keyframe.frame.current = static_cast<float>(static_cast<int32_t>(random_float01() * 119.0f + 1.0f));
}
// This does not advance the animation, it only watches it. Testing whether a frame was passed, and
// not whether the position equals it, still works when the position steps over a whole number.
void frame_sound_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    const FrameControl* f = &s->keyframe.frame;
    if (s->furniture == 248) {
        if (keyframe_frame_passed(f, 20.0f)) sound_unless_silenced(s, 24);
    } else if (keyframe_frame_passed(f, 8.0f) || keyframe_frame_passed(f, 24.0f)) {
        sound_unless_silenced(s, 33068);
    }
}

// 787, 793 and 827: chirps over the record's own animation.
void chirp_sound_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    if (furniture_slot_silenced(s)) return;
    // The last value, 65, serves 827 and would also be taken by a further number added to this
    // set.
    const uint16_t index = s->furniture == 787 ? 66 : s->furniture == 793 ? 67 : 65;
    sound_source_tracked_start(s, index, &s->position);
}

// 781: a glow that fades in and out once every 68 frames.
struct GlowPulse {
    uint8_t alpha[68];
};
// Frames 0 to 3 are full, 4 to 15 fall from 240 to 75 and 16 to 19 from 50 to 5. Frames 20 to 47
// keep the zero of the initialiser, and 48 to 67 mirror the first twenty: frame 48 copies 19 (5)
// and frame 67 copies 0 (255).
constexpr GlowPulse make_glow_pulse() {
    GlowPulse p{};
    for (int i = 0; i < 4; i++) p.alpha[i] = 255;
    for (int i = 4; i < 16; i++) p.alpha[i] = static_cast<uint8_t>(255 - 15 * (i - 3));
    for (int i = 16; i < 20; i++) p.alpha[i] = static_cast<uint8_t>(50 - 15 * (i - 16));
    for (int i = 48; i < 68; i++) p.alpha[i] = p.alpha[67 - i];
    return p;
}
constexpr GlowPulse kGlowPulse = make_glow_pulse();
void beacon_ct(FurnitureSlot* s, uint8_t*) { loop_ct(s, model_of(s), 0.5f); }
void beacon_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    furniture_play(s);
    // Written after the play, so it sets the speed of the next step.
    s->keyframe.frame.speed = 0.5f;
    s->proc_mode = static_cast<int16_t>(s->proc_mode + 1);
}
void beacon_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // The step counter is 16 bits wide and goes negative after 32767, where the remainder is
    // negative too: -32768 % 68 is -60. The absolute value keeps the index in the table, and since
    // the pulse is symmetric, counting through it backward shows the same fade.
    const uint8_t alpha = kGlowPulse.alpha[std::abs(s->proc_mode % 68)];
    GfxCommand* colours = furniture_prim_env_colour_dl(play, 255, 180, 0, alpha, 255, 0, 255, 0, 255);
    // The model is skipped when no colour list is available, because segment 8 would then not be
    // set for this draw.
    if (colours == nullptr) return;
    furniture_put_list_segment(play, kListOpaque, 8, colours, kFurnitureColourListCommands);
    furniture_put_list_segment(play, kListTranslucent, 8, colours, kFurnitureColourListCommands);
    furniture_draw_skeleton(s, play, false);
}

// 1011: the music maker plays its song while on and sends notes into the air.
void music_maker_move(FurnitureSlot* s, FurnitureManager* m, PlayState* play, uint8_t*) {
    // Runs before the switch test, so the music maker's own step is also taken while it is off.
    if (m != nullptr) furniture_music_maker_step(s, m);
    if (s->switch_on != 1) return;
    for (int32_t n = graph_frame_steps(&play->state, &s->proc_value); n > 0; n--) {
        // The count goes on from 1 after an effect, which makes the interval 36 steps; the first
        // effect comes on step 37. It keeps its value while the switch is off.
        if (s->proc_mode >= 36) {
            furniture_make_effect(s, 32, -3.0f, 1, static_cast<int16_t>(s->angle - 0x1000), play, 8140, 1, 0);
            s->proc_mode = 0;
        }
        s->proc_mode++;
    }
}
void music_maker_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // Turns the model by 0x9000 of 0x10000, or 202.5 degrees. It has to come before
    // furniture_put_matrix so that the turn is part of the matrix written to the list.
    mtxstk_rotate_y(static_cast<int16_t>(0x9000), kMtxCompose);
    furniture_put_matrix(play, kListOpaque);
    furniture_put_palette_segment(play, kListOpaque, 8, model_of(s)->palettes[0]);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
}

// 1223: only one of them is lit in a room; a lit one cycles four textures.
void exclusive_ct(FurnitureSlot* s, uint8_t*) { s->switch_on = 0; }
void exclusive_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // The timer advances before the return below, so the texture phase keeps running while the
    // lamp is off.
    furniture_timer_add(&s->proc_value, furniture_frame_factor(play), 40.0f);
    if (furniture_slot_silenced(s) || s->switch_on != 1) return;
    sound_source_level_start(s, 95, &s->position);
    player_lib_set_glow(play);
    if (!s->listening) return;
    // This clears the switch of the whole kind, this lamp included, so its own switch must be set
    // again afterwards. The switch is already on here, so the lamp just switched on is the one
    // that stays lit.
    furniture_kind_switch_off(s->furniture);
    s->switch_on = 1;
}
void exclusive_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // Each texture lasts 10 timer units: 25 gives texture 2, and the mask turns a value of 40 back
    // into 0. An unlit lamp shows texture 0 if its in_use is 1; with another in_use it cycles
    // regardless of the switch.
    const int32_t i = s->switch_on == 1 || s->in_use != 1 ? (static_cast<int32_t>(s->proc_value) / 10) & 3 : 0;
    furniture_put_matrix(play, kListOpaque);
    furniture_put_texture_segment(play, kListOpaque, 9, furniture_model_texture(s, i));
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
}

// 1225: an effect in front of or behind it when used from the back or the front.
void use_effect_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    if (!s->listening || furniture_slot_silenced(s)) return;
    const int32_t side = furniture_proc_contact_side();
    if (side != 0 && side != 2) return;
    // Side 0 uses the furniture's own angle, side 2 the opposite one, as 0x8000 is half a turn.
    // The cast wraps the sum into the 16-bit angle range. Sides 1 and 3 have already returned.
    const auto angle = static_cast<int16_t>(side == 0 ? s->angle : s->angle + 0x8000);
    furniture_make_effect(s, 122, 0.0f, 2, angle, play, -1, 0, 0);
}

// 1169: steam every 16 frames.
void emitter_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    if (furniture_slot_silenced(s)) return;
    sound_source_level_start(s, 85, &s->position);
    // proc_value is the interval timer. It stands still while the slot is silenced, because the
    // return above comes first.
    if (graph_timer_elapsed(&play->state, &s->proc_value, 16.0f))
        furniture_make_effect(s, 113, 30.0f, 1, 0, play, -1, 9, 0);
}

// 190, 987 and 1209: screens that run while on; the dark screen follows the table.
struct Screen {
    uint16_t number;
    uint16_t sound;
    // It doubles as the index of the dark screen, which follows the running pictures: 190 runs
    // through 0 to 12 and is dark at 13.
    int16_t table; // entries of the screen table
    // Two counts show one picture, so this is twice the table value: 26 for 13 and 60 for 30. It
    // is 0 for 1209, which runs on a timer and does not use the counter.
    int16_t wrap;  // the counter's first value past its run
};
constexpr Screen kScreens[] = {{190, 6, 13, 26}, {987, 43, 30, 60}, {1209, 94, 4, 0}};
const Screen& screen_of(const FurnitureSlot* s) {
    for (const Screen& c : kScreens)
        if (c.number == s->furniture) return c;
    return kScreens[0];
}
void screen_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    const Screen& c = screen_of(s);
    // proc_value has two uses in this family: for 1209 it is a timer over 24 that runs even while
    // the screen is off, for the others the accumulator handed to graph_frame_steps.
    if (c.number == 1209) furniture_timer_add(&s->proc_value, furniture_frame_factor(play), 24.0f);
    if (s->switch_on != 0) {
        level_unless_silenced(s, c.sound);
        if (c.number != 1209)
            for (int32_t n = graph_frame_steps(&play->state, &s->proc_value); n > 0; n--)
                if (++s->anim_frame >= c.wrap) s->anim_frame = 0;
    }
    // The switch already has its new state at this point: sound 22 follows switching on, 23
    // switching off.
    if (s->listening) sound_source_se_start(s->switch_on != 0 ? 22 : 23, &s->position);
}
void screen_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    const Screen& c = screen_of(s);
    int32_t shown = c.table;
    // A timer value of 13 gives 13 / 6 = 2 for 1209. The other two halve their counter, so 25 is
    // picture 12, the last one of 190.
    if (s->switch_on != 0) shown = c.number == 1209 ? (static_cast<int32_t>(s->proc_value) / 6) & 3 : s->anim_frame / 2;
    furniture_put_matrix(play, kListOpaque);
    furniture_put_texture_segment(play, kListOpaque, 8, furniture_model_texture(s, shown));
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[1]);
}

// 1221, 1222, 1227 and 1190: signs whose textures follow a timer.
struct TimedTexture {
    uint16_t number;
    float period;
    // The timer units that one texture lasts and the number of textures. Their product is the
    // period: 8 * 7 = 56, 20 * 4 = 80, 2 * 2 = 4.
    int16_t per_entry, entries;
    uint16_t sound; // 0: none
    int16_t lists;
};
constexpr TimedTexture kTimed[] = {
    {1221, 56.0f, 8, 7, 378, 1}, {1222, 56.0f, 8, 7, 383, 2}, {1227, 80.0f, 20, 4, 379, 2}, {1190, 4.0f, 2, 2, 0, 2}};
const TimedTexture& timed_of(const FurnitureSlot* s) {
    for (const TimedTexture& t : kTimed)
        if (t.number == s->furniture) return t;
    // The first row stands in for an unknown number so that a valid reference can be returned; a
    // number added to the set needs its own row.
    return kTimed[0];
}
void timed_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    const TimedTexture& t = timed_of(s);
    // The timer has no condition, so the sign keeps changing whether or not it is used; a use only
    // adds the sound.
    furniture_timer_add(&s->proc_value, furniture_frame_factor(play), t.period);
    if (s->listening && t.sound != 0) sound_unless_silenced(s, t.sound);
}
void timed_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    const TimedTexture& t = timed_of(s);
    furniture_put_matrix(play, kListOpaque);
    // For 1221 a timer of 30 gives 30 / 8 = 3. The remainder brings a timer that stands exactly at
    // the period back to texture 0.
    const int32_t entry = (static_cast<int32_t>(s->proc_value) / t.per_entry) % t.entries;
    furniture_put_texture_segment(play, kListOpaque, 9, furniture_model_texture(s, entry));
    for (int32_t i = 0; i < t.lists; i++) furniture_put_call(play, kListOpaque, model_of(s)->lists[i]);
}

// 1214, 1217, 1219 and 1224: one sound per use.
void sound_on_use_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    if (!s->listening) return;
    switch (s->furniture) {
    case 1214: sound_unless_silenced(s, 376); break;
    case 1217: sound_unless_silenced(s, 1102); break;
    case 1219: sound_unless_silenced(s, 33145); break;
    case 1224: sound_unless_silenced(s, 1124); break;
    default: break;
    }
}

// 746 to 753 and 866 to 873: the house owner's own designs. A house without an owner leaves the
// bank blank instead of reading past the four players.
void design_bank_ct(uint16_t code, uint8_t* bank, uint8_t*, int32_t) {
    if (bank == nullptr) return;
    // Four consecutive codes share a design: 7084 to 7087 all give 1. The mask folds later codes
    // on to the same eight designs, so 7112 gives 8 & 7 = 0.
    const int32_t design = ((code - 7080) / 4) & 7;
    const int32_t owner = house_owner_player(field_current_id() & 3);
    if (owner < 0 || owner > 3) {
        std::memset(bank, 0, kBankTexture + kBankPalette);
        return;
    }
    // The designs lie one after another in the player's record; design 3 starts 3 * 544 = 1632
    // bytes after the first.
    const uint8_t* record = common_data.save.players[owner] + kPrDesigns + design * kDesignBytes;
    design_copy_texture(bank, record);
    design_copy_palette(bank + kBankTexture, record);
}
void design_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t* bank) {
    if (bank == nullptr) return;
    const bool first_family = s->furniture <= 753;
    // The two families expect the bank the other way round: up to 753 the texture is in segment 8
    // and the palette in 9, from 866 on they are exchanged. Both must be set before the display
    // list is called.
    furniture_put_segment(play, kListOpaque, first_family ? 8 : 9, bank, kFurnitureBankTextureBytes);
    furniture_put_segment(play, kListOpaque, first_family ? 9 : 8, bank + kBankTexture, kFurnitureBankPaletteBytes);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
}

// 1103 to 1126: families that pick their display lists by number.
struct VariantFamily {
    uint16_t first, last;
    // The number of opaque lists, taken from lists[0] upward.
    int16_t tables;
};
constexpr VariantFamily kFamilies[] = {{1103, 1106, 2}, {1107, 1114, 2}, {1115, 1122, 1}, {1123, 1126, 2}};
void variant_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    const VariantFamily* family = nullptr;
    for (const VariantFamily& f : kFamilies)
        if (s->furniture >= f.first && s->furniture <= f.last) family = &f;
    if (family == nullptr) return;
    // A family has four or eight members, and the mask is that size less one. Within the range
    // found above, the masked offset leads back to the number itself: 1110 - 1107 = 3, so model
    // 1110.
    const int32_t mask = family->last - family->first == 3 ? 3 : 7;
    const FurnitureProcModel* m =
        furniture_proc_model(static_cast<uint16_t>(family->first + ((s->furniture - family->first) & mask)));
    furniture_put_matrix(play, kListOpaque);
    for (int32_t k = 0; k < family->tables; k++) furniture_put_call(play, kListOpaque, m->lists[k]);
    // These two, the last members of their families, also have translucent parts in lists 2 and 3,
    // which need the matrix in the translucent list.
    if (s->furniture != 1106 && s->furniture != 1126) return;
    furniture_put_matrix(play, kListTranslucent);
    furniture_put_call(play, kListTranslucent, m->lists[2]);
    furniture_put_call(play, kListTranslucent, m->lists[3]);
}

// 1134: water scrolled by the furniture's age.
void age_scroll_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    GfxCommand* scroll = furniture_tile_scroll_by_age(16, 16, 0, 1, 16, 16, 0, 0, play, s, 0);
    // Leaves before anything is written, so a failed allocation drops the whole model and not just
    // the water.
    if (scroll == nullptr) return;
    matrix_both(play);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
    furniture_put_list_segment(play, kListTranslucent, 9, scroll, kGfxTwoTileScrollCommands);
    furniture_put_call(play, kListTranslucent, model_of(s)->lists[1]);
    furniture_put_call(play, kListTranslucent, model_of(s)->lists[2]);
}

// 1174: water whose colours come from the debug registers (all 0 outside the debug mode).
constexpr TexAnimScroll2 kWaterScroll = {{{-1, 0, 16, 16}, {0, -2, 16, 16}}};
constexpr TexAnimEntry kWaterAnim[1] = {{-2, 1, &kWaterScroll}};
// Adds a default to a register and keeps the low byte, so negative offsets wrap: a register of 0
// with -1 gives 255, and with -56 gives 200.
uint32_t reg_byte(int32_t n, int32_t offset) {
    return static_cast<uint32_t>(furniture_debug_register(n) + offset) & 0xFF;
}
void water_colours_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    matrix_both(play);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
    // With all registers at 0 the primitive colour is 55, 255, 255 with alpha 200 and the
    // environment colour 0, 155, 205 with alpha 255.
    const uint32_t prim =
        reg_byte(1104, 55) << 24 | reg_byte(1105, -1) << 16 | reg_byte(1106, -1) << 8 | reg_byte(1107, -56);
    const uint32_t env =
        reg_byte(1108, 0) << 24 | reg_byte(1109, -101) << 16 | reg_byte(1110, -51) << 8 | reg_byte(1111, -1);
    // The extra byte goes into the low bits of the command word; a register of 0 gives 160.
    // Colours and texture segments are set before the two water lists are called, which draw with
    // whatever state is current.
    furniture_put_colour(play, kListTranslucent, kGfxPrimColour | reg_byte(1103, -96), prim);
    furniture_put_colour(play, kListTranslucent, kEnvColour, env);
    texanim_set_segments(play, kWaterAnim);
    furniture_put_call(play, kListTranslucent, model_of(s)->lists[1]);
    furniture_put_call(play, kListTranslucent, model_of(s)->lists[2]);
}

// 1177: a looped model with a camera-facing part over a scrolled texture.
void billboard_ct(FurnitureSlot* s, uint8_t*) { loop_ct(s, model_of(s), 0.5f); }
void billboard_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // This timer drives the scroll in billboard_draw and restarts at 1024; the skeleton animation
    // runs separately at speed 0.5.
    furniture_timer_add(&s->proc_value, furniture_frame_factor(play), 1024.0f);
    furniture_play(s);
    s->keyframe.frame.speed = 0.5f;
    sound_source_level_start(s, 87, &s->position);
}
void billboard_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // The offset is eight times the whole part of the timer, negated: 100 gives -800.
    GfxCommand* scroll = furniture_tile_scroll_32x32_32x64(0, 0, 0, -8 * static_cast<int32_t>(s->proc_value), play);
    if (scroll == nullptr) return;
    matrix_both(play);
    furniture_put_list_segment(play, kListTranslucent, 9, scroll, kGfxTwoTileScrollCommands);
    furniture_draw_skeleton(s, play, true);
}

// 112: lit by its own light from a point 300 units above it.
void lit_model_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    GraphContext* graph = play->state.graph;
    // The pipe sync comes before the lighting set-up, so that primitives already in the pipeline
    // finish before the drawing state changes.
    gfx_list_append(graph_list(graph, kListOpaque), kGfxPipeSync, 0, nullptr);
    const Vec3f above{s->position.x, s->position.y + 300.0f, s->position.z};
    const Vec3f direction{static_cast<float>(play->light_direction[0]), static_cast<float>(play->light_direction[1]),
                          static_cast<float>(play->light_direction[2])};
    // The lights become part of the opaque list's state, so they have to be written before the
    // model's list is called.
    m_actor_lights_opaque_at(&above, &play->camera_eye, &direction, graph);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
}

// 305: one run per use, with its sound.
void triggered_ct(FurnitureSlot* s, uint8_t*) {
    const FurnitureProcModel* m = model_of(s);
    if (!furniture_build_model(s, m->skeleton, m->animation)) return;
    furniture_set_once(s, s->keyframe.animation);
    furniture_play(s);
    // The play before this poses the model once; speed 0 then holds it there until a use.
    s->keyframe.frame.speed = 0.0f;
}
void triggered_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    if (!furniture_has_model(s)) return;
    // proc_mode is 0 at rest and 1 during a run. Starting one goes back to frame 1 and plays at
    // once, before the new speed is stored. Uses during a run are ignored.
    if (s->proc_mode == 0) {
        if (!s->listening) return;
        sound_unless_silenced(s, 324);
        s->proc_mode = 1;
        s->keyframe.frame.current = 1.0f;
        furniture_play(s);
        s->keyframe.frame.speed = 0.5f;
        return;
    }
    // Only the result 1 ends the run here, whereas notes_move accepts any non-zero result.
    if (furniture_play(s) == 1)
        s->proc_mode = 0;
    else
        s->keyframe.frame.speed = 0.5f;
}

// 893 and 1007: the 8-bit console model and the link console send their event every frame.
void console_event_move(FurnitureSlot* s, FurnitureManager* m, PlayState*, uint8_t*) {
    furniture_service_table* service = furniture_service();
    // The service table or its event entry may be absent; the piece is then still drawn but sends
    // nothing.
    if (service == nullptr || service->procedure_event == nullptr) return;
    const bool link = s->furniture == 1007;
    // Number 1007 passes 20 for both of the last two arguments, 893 passes 0 and -1.
    service->procedure_event(s, m, 0, link ? 20 : 0, link ? 20 : -1);
}
void console_event_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    furniture_put_texture_segment(play, kListOpaque, 8, furniture_model_texture(s, 0));
    furniture_put_palette_segment(play, kListOpaque, 9, model_of(s)->palettes[0]);
    for (int32_t i = 0; i < 3; i++) furniture_put_call(play, kListOpaque, model_of(s)->lists[i]);
}
void empty_bank(uint16_t, uint8_t*, uint8_t*, int32_t) {}

} // namespace

// The entries go by position: build, move, draw, a fourth with the same signature as build, and
// the function that fills the bank. An entry may be null or point to one of the empty functions.
const FurnitureProcs furniture_set_use_triggered = {&triggered_ct, &triggered_move, &draw_skeleton, nullptr, nullptr};
const FurnitureProcs furniture_set_console_event = {nullptr, &console_event_move, &console_event_draw, nullptr,
                                                    nullptr};
// Differs from the console set above only in having a bank function that does nothing;
// console_event_move tells the two apart by number.
const FurnitureProcs furniture_set_link_console = {nullptr, &console_event_move, &console_event_draw, nullptr,
                                                   &empty_bank};
const FurnitureProcs furniture_set_roller = {&roller_ct, &roller_move, &draw_skeleton, nullptr, nullptr};
const FurnitureProcs furniture_set_eased_switch = {&eased_ct, &eased_move, &eased_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_pinwheel = {&pinwheel_ct, &pinwheel_move, &draw_skeleton_with_callbacks, nullptr,
                                               nullptr};
const FurnitureProcs furniture_set_note_toy = {&notes_ct, &notes_move, &draw_skeleton, nullptr, nullptr};
const FurnitureProcs furniture_set_pendulum_sound = {&clock_pendulum_ct, &frame_sound_move, nullptr, nullptr, nullptr};
// Shares its move function with the pendulum set but has no random starting frame.
const FurnitureProcs furniture_set_frame_sound = {&empty_ct, &frame_sound_move, &empty_step, &empty_ct, nullptr};
const FurnitureProcs furniture_set_chirp_sound = {nullptr, &chirp_sound_move, nullptr, nullptr, nullptr};
const FurnitureProcs furniture_set_beacon = {&beacon_ct, &beacon_move, &beacon_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_music_maker = {nullptr, &music_maker_move, &music_maker_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_exclusive_lamp = {&exclusive_ct, &exclusive_move, &exclusive_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_use_effect = {nullptr, &use_effect_move, nullptr, nullptr, nullptr};
const FurnitureProcs furniture_set_effect_emitter = {nullptr, &emitter_move, nullptr, nullptr, nullptr};
const FurnitureProcs furniture_set_screen = {nullptr, &screen_move, &screen_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_timed_texture = {nullptr, &timed_move, &timed_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_sound_on_use = {nullptr, &sound_on_use_move, nullptr, nullptr, nullptr};
// The one set here whose bank function loads data: design_bank_ct fills the bank and design_draw
// reads it. There is no build or move step, so nothing in this set refreshes the bank later.
const FurnitureProcs furniture_set_design = {nullptr, nullptr, &design_draw, nullptr, &design_bank_ct};
const FurnitureProcs furniture_set_variant = {nullptr, nullptr, &variant_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_age_scroll = {nullptr, nullptr, &age_scroll_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_water_colours = {nullptr, nullptr, &water_colours_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_billboard = {&billboard_ct, &billboard_move, &billboard_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_lit_model = {nullptr, &empty_step, &lit_model_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_empty = {&empty_ct, &empty_step, &empty_step, &empty_ct, nullptr};
