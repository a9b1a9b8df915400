// The furniture procedure kinds: storage that opens, disc players, instruments, looped and
// ticking clocks, caged insects that move with their chirps, lamps whose palette lights up, a
// toggled pot, texture-animated and fading water, effect emitters, use-triggered toys, the 8-bit
// console family, the design mannequins and the striking cuckoo clock.
#include "actor/furniture/furniture_proc_kinds.h"

#include "assets/data_file.h"
#include "effect/ef_service.h"
#include "game/debug_registers.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_clock.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {

// First word of the colour command that sprinkler_draw appends; the RGBA value travels in the
// second word.
constexpr uint32_t kEnvColour = 0xFB000000u;

// Looks the record up by furniture number on each call. Callers here dereference the result
// unchecked, so each number given to a kind that uses it needs a record.
const FurnitureProcModel* model_of(const FurnitureSlot* s) { return furniture_proc_model(s->furniture); }

// The result of the build is dropped. Constructors ask furniture_has_model afterwards, and since a
// refused build leaves the keyframe untouched, that test relies on its pointers having been null
// before.
void build_own(FurnitureSlot* s) {
    const FurnitureProcModel* m = model_of(s);
    furniture_build_model(s, m->skeleton, m->animation);
}

void matrix_unless(FurnitureSlot* s, PlayState* play) {
    if (!furniture_set_values(s->furniture).no_matrix) furniture_put_matrix(play, kListOpaque);
}

// Storage that opens: the manager runs the open and close sequence over frames 1 to N.
void use_animated_ct(FurnitureSlot* s, uint8_t*) {
    build_own(s);
    if (!furniture_has_model(s)) return;
    // The build has stored the animation in the keyframe, so it can be passed back here to start
    // it as a single run.
    furniture_set_once(s, s->keyframe.animation);
    const bool late = furniture_set_values(s->furniture).late_stop != 0;
    // The speed is cleared before or after the first play. Before, the play leaves the model on
    // its starting frame; after, the play has already advanced it by one step, and it rests there.
    if (!late) s->keyframe.frame.speed = 0.0f;
    furniture_play(s);
    if (late) s->keyframe.frame.speed = 0.0f;
}
void use_animated_move(FurnitureSlot* s, FurnitureManager* m, PlayState* play, uint8_t*) {
    furniture_service_table* service = furniture_service();
    // Both the table and its entry may be absent, in which case the model stays still. The step
    // gets the frame range as floats: a set value of 20 gives 1.0 to 20.0.
    if (service != nullptr && service->use_animation_step != nullptr)
        service->use_animation_step(s, m, play, 1.0f, static_cast<float>(furniture_set_values(s->furniture).value));
}
// Shared by the use-animated, tumbler and cuckoo kinds. It passes false for callbacks, so no joint
// hooks run even if the furniture number has a pair.
void skeleton_draw_with_matrix(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    matrix_unless(s, play);
    furniture_draw_skeleton(s, play, false);
}

// Also called by disc_anim_move, which adds its own animation after this step.
void disc_player_move(FurnitureSlot* s, FurnitureManager* m, PlayState*, uint8_t*) {
    furniture_service_table* service = furniture_service();
    if (service != nullptr && service->use_animation_step_b != nullptr)
        service->use_animation_step_b(s, m, 0.0f, 0.0f, 0.0f);
}

// Keeps no state of its own: the set's value goes to the sound service on each move, and the slot
// goes with it.
void instrument_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    furniture_service_table* service = furniture_service();
    if (service != nullptr && service->play_sound != nullptr)
        service->play_sound(s, nullptr, furniture_set_values(s->furniture).value);
}

// Looped models: clocks with a pendulum or turning parts and toys.
void looped_ct(FurnitureSlot* s, uint8_t*) {
    // This constructor also serves the animated disc players, the ticking clocks and the station
    // clocks, so a change here reaches all four kinds.
    build_own(s);
    if (!furniture_has_model(s)) return;
    furniture_set_loop(s, s->keyframe.animation);
    furniture_play(s);
    // Set after the play, so the first step uses the speed that the loop setup left and 0.5 counts
    // from the next play on.
    s->keyframe.frame.speed = 0.5f;
}
void looped_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    const FurnitureSetValues v = furniture_set_values(s->furniture);
    // proc_value stays below 4 and looped_draw truncates it to pick one of four face textures: 2.5
    // shows texture 2.
    if (v.screen_timer) furniture_timer_add(&s->proc_value, furniture_frame_factor(play), 4.0f);
    furniture_play(s);
    if (v.loop_speed) s->keyframe.frame.speed = 0.5f;
}
// Ticking clocks share this draw but have ticking_move, which does not advance proc_value.
void looped_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    const FurnitureSetValues v = furniture_set_values(s->furniture);
    if (!v.no_matrix) furniture_put_matrix(play, kListOpaque);
    if (v.screen_timer)
        furniture_put_texture_segment(play, kListOpaque, 8,
                                      furniture_proc_shared()->small_textures[static_cast<int32_t>(s->proc_value) & 3]);
    // The setup goes into both lists before the skeleton, because commands run in the order they
    // were appended.
    if (v.setup_opaque) {
        gfx_setup_opaque(play->state.graph);
        gfx_setup_translucent(play->state.graph);
    }
    furniture_draw_skeleton(s, play, true);
}

// Disc players that animate: 917 while it plays, 911 always, with a screen while on.
void disc_anim_move(FurnitureSlot* s, FurnitureManager* m, PlayState* play, uint8_t* bank) {
    const bool screen = s->furniture == 911;
    // The screen timer runs even while the player is off, so the picture resumes at whatever phase
    // the timer has reached.
    if (screen) furniture_timer_add(&s->proc_value, furniture_frame_factor(play), 4.0f);
    disc_player_move(s, m, play, bank);
    // When this is skipped the joints keep their last pose, so a 917 that is switched off freezes
    // where it was and goes on from there.
    if (screen || s->switch_on == 1) {
        furniture_play(s);
        s->keyframe.frame.speed = 0.5f;
    }
}
void disc_anim_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    if (s->furniture == 911) {
        // While on, the screen cycles through shared textures 4 to 7: a proc_value of 2.5 gives 4
        // + 2 = 6. While off, it shows the model's own first texture.
        const void* screen =
            s->switch_on == 1 ? furniture_proc_shared()->small_textures[4 + (static_cast<int32_t>(s->proc_value) & 3)]
                              : furniture_model_texture(s, 0);
        furniture_put_texture_segment(play, kListOpaque, 8, screen);
    }
    furniture_draw_skeleton(s, play, false);
}

// The alarm clock draws the record's own model with its hands turned and drawn again.
void record_model_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // The kind has no constructor, so the skeleton must have been put into the slot elsewhere;
    // without one the draw returns at once. True lets the joint callbacks of this furniture number
    // run.
    furniture_draw_skeleton(s, play, true);
}

// Models without logic: fixed display lists, some after fixed textures or a palette.
void static_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    const FurnitureSetValues v = furniture_set_values(s->furniture);
    // The mode setup comes first so that the matrix, the segments and the lists after it are all
    // drawn under it.
    if (v.setup_opaque) gfx_setup_opaque(play->state.graph);
    furniture_put_matrix(play, kListOpaque);
    // The segments value selects one arrangement: 1 puts a palette on segment 8, 2 puts textures
    // on segments 8 and 9, and other values set nothing. The lists read these segments, so they
    // must be set before the calls below.
    if (v.segments == 1) furniture_put_palette_segment(play, kListOpaque, 8, model_of(s)->palettes[0]);
    if (v.segments == 2) {
        furniture_put_texture_segment(play, kListOpaque, 8, furniture_model_texture(s, 0));
        furniture_put_texture_segment(play, kListOpaque, 9, furniture_model_texture(s, 1));
    }
    // The value is a list count capped at 5. A value of 3 draws lists 0, 1 and 2, zero or less
    // draws none, and a null entry is skipped by furniture_put_call.
    for (int32_t i = 0; i < v.value && i < 5; i++) furniture_put_call(play, kListOpaque, model_of(s)->lists[i]);
}
// The umbrellas: one opaque and one translucent list, drawn at the manager's matrix.
void umbrella_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
    furniture_put_call(play, kListTranslucent, model_of(s)->lists[1]);
}
// Fills the bank entry of the umbrella record with a step that writes nothing.
void no_bank(uint16_t, uint8_t*, uint8_t*, int32_t) {}

// Ticking clocks restart their swing at the cycle's start and tick at its quarter and three
// quarters, so every clock of a room swings and ticks in step.
void ticking_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    furniture_service_table* service = furniture_service();
    // Without the shared cycle the clock neither swings nor ticks, since it has no timer of its
    // own to fall back on.
    if (service == nullptr || service->cycle == nullptr) return;
    const FurnitureCycle* c = service->cycle;
    // The restart comes from the shared cycle and not from the slot's own animation end, which
    // pulls a clock placed in mid-cycle into step at the next pulse.
    if (c->pulse_0) {
        if (furniture_has_model(s)) {
            furniture_set_loop(s, s->keyframe.animation);
            furniture_play(s);
            // The loop setup is run again at each restart, so the half speed has to be put back as
            // well, in the same order as in looped_ct.
            s->keyframe.frame.speed = 0.5f;
        }
    } else {
        furniture_play(s);
    }
    // Silencing stops just the tick; the swing above has already been advanced.
    if ((c->pulse_15 || c->pulse_45) && !furniture_slot_silenced(s)) sound_source_se_start(301, &s->position);
}

// Model stations: each number's own skeleton, animation and palette.
void station_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    // The station's palette must be on segment 8 before the skeleton's lists refer to it.
    furniture_put_palette_segment(play, kListOpaque, 8, model_of(s)->palettes[0]);
    furniture_draw_skeleton(s, play, true);
}

// Caged insects move once per new chirp and rest between chirps.
void chirp_ct(FurnitureSlot* s, uint8_t*) {
    build_own(s);
    if (!furniture_has_model(s)) return;
    furniture_set_once(s, s->keyframe.animation);
    furniture_play(s);
    // The play above gives the joints a first pose, then zero speed holds the insect still until
    // chirp_move starts a run.
    s->keyframe.frame.speed = 0.0f;
}
void chirp_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    // A silenced slot returns before the play too, so its movement freezes along with the sound.
    if (furniture_slot_silenced(s)) return;
    const auto index = static_cast<uint16_t>(furniture_set_values(s->furniture).value);
    // Asked on each move with the slot as the source's identity. A true result marks a new chirp,
    // and that alone rewinds the animation, so a chirp still sounding does not restart it.
    if (sound_source_tracked_start(s, index, &s->position) && furniture_has_model(s)) {
        furniture_set_once(s, s->keyframe.animation);
        s->keyframe.frame.speed = 0.5f;
    }
    // Runs whether or not a chirp began, so that a movement already started can finish.
    furniture_play(s);
}
void chirp_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // Unlike skeleton_draw_with_matrix, this puts no matrix command of its own into the list.
    furniture_draw_skeleton(s, play, false);
}

// Lamps: a palette of their own blended between the off and the on colours.
const uint16_t* lamp_palette(const FurnitureSlot* s, int32_t which) {
    // These two numbers take their colours from a shared table indexed by the house; which is 0
    // for off and 1 for on, as with the model's own pair.
    if (s->furniture == 1033 || s->furniture == 1034)
        return furniture_proc_shared()->house_palettes[which][furniture_house_palette_index(s)];
    return model_of(s)->palettes[which];
}
void lamp_ct(FurnitureSlot* s, uint8_t*) {
    // Room for 16 colours of 2 bytes each. The slot owns the block and lamp_dt frees it. Each lamp
    // needs its own copy because the blend writes into it, while the source palettes are const.
    s->palette = static_cast<uint16_t*>(game_arena_alloc_aligned(32, 32));
    furniture_palette_init(s->palette, lamp_palette(s, 0), lamp_palette(s, 1), s);
}
void lamp_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    // Both end palettes are looked up again on each move, so a changed house palette index is
    // followed without rebuilding the lamp.
    furniture_palette_blend(s->palette, lamp_palette(s, 0), lamp_palette(s, 1), s);
}
void lamp_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    furniture_put_palette_segment(play, kListOpaque, 8, s->palette);
    // Walks all list entries of the model; null ones are skipped, so a lamp may have fewer parts.
    for (const GfxCommand* list : model_of(s)->lists) furniture_put_call(play, kListOpaque, list);
}
void lamp_dt(FurnitureSlot* s, uint8_t*) {
    if (s->palette != nullptr) game_arena_free(s->palette);
    // Clearing the pointer makes a repeated destructor call do nothing.
    s->palette = nullptr;
}

// The pot on a stove: a lid toggled by use, steam and bubbles while it is on.
float end_frame(const FurnitureSlot* s) { return static_cast<float>(s->keyframe.animation->frame_count); }
void toggle_ct(FurnitureSlot* s, uint8_t*) {
    build_own(s);
    // Mode 1 is on. Any other switch_on value than 1 counts as off.
    s->proc_mode = s->switch_on == 1 ? 1 : 0;
    if (furniture_has_model(s)) {
        furniture_set_once(s, s->keyframe.animation);
        s->keyframe.frame.speed = 0.0f;
        // Frame 1 is the pose for on and the last frame the pose for off, so an unlit pot is moved
        // to the end below.
        s->keyframe.frame.start = 1.0f;
        s->keyframe.frame.end = end_frame(s);
        if (s->proc_mode == 0) s->keyframe.frame.current = end_frame(s);
        furniture_play(s);
    }
    // proc_count is the state the flame shows. It starts equal to the mode and later follows it
    // with a delay.
    s->proc_count = s->proc_mode;
}
void toggle_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // Drives the four flame textures, and runs whether the pot is on or off.
    furniture_timer_add(&s->proc_phase_timer, furniture_frame_factor(play), 4.0f);
    if (s->proc_mode == 1 && !furniture_slot_silenced(s)) {
        sound_source_level_start(s, 80, &s->position);
        // The countdown runs once per elapsed step and not once per move, so the rate of puffs
        // does not depend on how often moves happen.
        for (int32_t n = graph_frame_steps(&play->state, &s->proc_value); n > 0; n--) {
            if (s->proc_timer < 0.0f) {
                furniture_make_effect(s, 113, 18.0f, 1, 0, play, -1, 6, 0);
                // Picks the wait until the next puff. A random 0.5 gives 20: 21 steps count it
                // down to -1, and the step after that makes the puff.
                s->proc_timer = static_cast<float>(10 + static_cast<int32_t>(random_float01() * 20.0f));
            } else {
                s->proc_timer -= 1.0f;
            }
        }
    }
    // A use is taken only while the lid is at rest and the delay has run out, so a toggle cannot
    // be reversed in mid-movement.
    if (s->listening == 1 && s->keyframe.frame.speed == 0.0f && s->proc_delay == 0 && furniture_has_model(s)) {
        s->proc_mode = static_cast<int16_t>(1 - s->proc_mode);
        FrameControl& f = s->keyframe.frame;
        f.speed = 0.5f;
        if (s->proc_mode == 1) {
            // Turning on runs the same animation backwards, from the last frame to frame 1;
            // turning off runs it forwards.
            f.start = f.current = end_frame(s);
            f.end = 1.0f;
            sound_source_se_start(23, &s->position);
        } else {
            f.start = f.current = 1.0f;
            f.end = end_frame(s);
            sound_source_se_start(22, &s->position);
        }
        // Brings the previous frame along with the jump, so that it does not keep a position from
        // the last run.
        f.previous = f.current;
        // The end of this same move already lowers it to 18. It reaches 0 on the 19th move
        // counting this one, and the next move updates the flame and accepts a use again.
        s->proc_delay = 19;
    }
    // Stands before the decrement below, so the flame changes one move after the delay reaches
    // zero.
    if (s->proc_delay == 0) s->proc_count = s->proc_mode;
    // A non-zero result means the run has ended. Zero speed is what the use test above takes as
    // rest, so without this the pot could not be toggled a second time.
    if (furniture_play(s) != 0) s->keyframe.frame.speed = 0.0f;
    if (s->proc_delay > 0) s->proc_delay--;
}
void toggle_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    bool lit;
    // In use, the flame follows the delayed proc_count. Otherwise it follows the animation's end
    // frame, which toggle_ct sets to the last frame in both modes, so a freshly built model shows
    // lit.
    if (s->in_use == 1)
        lit = s->proc_count == 1;
    else
        lit = furniture_has_model(s) && s->keyframe.frame.end == end_frame(s);
    // Textures 0 to 3 are the burning flame in turn, and texture 4 is the unlit one.
    const void* flame =
        lit ? furniture_model_texture(s, static_cast<int32_t>(s->proc_phase_timer) & 3) : furniture_model_texture(s, 4);
    furniture_put_texture_segment(play, kListTranslucent, 8, flame);
    furniture_draw_skeleton(s, play, true);
}
// Saves the mode into switch_on, from which toggle_ct restores it when the slot is built again.
void toggle_dt(FurnitureSlot* s, uint8_t*) { s->switch_on = s->proc_mode != 0 ? 1 : 0; }

// The cage with a wheel: the wheel's texture turns with a timer of period 10.
void wheel_ct(FurnitureSlot* s, uint8_t*) {
    build_own(s);
    if (!furniture_has_model(s)) return;
    furniture_set_loop(s, s->keyframe.animation);
    furniture_play(s);
}
void wheel_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_timer_add(&s->proc_value, furniture_frame_factor(play), 10.0f);
    // Set before the play, so each move advances at full speed whatever the loop setup left.
    s->keyframe.frame.speed = 1.0f;
    furniture_play(s);
    sound_source_level_start(s, 86, &s->position);
}
void wheel_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    // Whole timer values 0 to 4 show texture 0 and 5 to 9 show texture 1; for example 7.5 becomes
    // 7, and 7 / 5 = 1.
    furniture_put_texture_segment(play, kListOpaque, 8,
                                  furniture_model_texture(s, (static_cast<int32_t>(s->proc_value) / 5) & 1));
    furniture_draw_skeleton(s, play, false);
}

// The sprinkler: its water fades in and out by 4 a frame between 0 and 100.
void sprinkler_ct(FurnitureSlot* s, uint8_t*) { furniture_fade_ct(s, 100.0f); }
void sprinkler_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // A full fade takes 25 moves, 100 / 4. The true argument asks for a switch sound at each use.
    furniture_fade_move(s, play, 100.0f, 4.0f, 91, true);
}
void sprinkler_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // The phase is cut to a whole number: 12.7 scrolls by -120. It wraps at 1024, and 10 * 1024 is
    // a multiple of the 16-texel tile, so the water does not jump at the wrap.
    GfxCommand* scroll = furniture_tile_scroll_16x16(0, 0, 0, -10 * static_cast<int32_t>(s->proc_phase_timer), play);
    // Checked before the first append, so a missing scroll list drops the whole draw and does not
    // leave half a model.
    if (scroll == nullptr) return;
    furniture_put_matrix(play, kListOpaque);
    // Each list needs its own matrix command, since the body is drawn opaque and the water
    // translucent.
    furniture_put_matrix(play, kListTranslucent);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
    // In use, the fade level is the water's alpha; otherwise the water is shown at the full 100
    // regardless of the level.
    const uint32_t alpha = s->in_use == 1 ? static_cast<uint32_t>(static_cast<int32_t>(s->proc_value)) & 0xFF : 100;
    // The alpha fills the low byte under a fixed RGB: a level of 48 gives 0x00B4FF30.
    furniture_put_colour(play, kListTranslucent, kEnvColour, 0x00B4FF00u | alpha);
    furniture_put_list_segment(play, kListTranslucent, 8, scroll, kGfxTwoTileScrollCommands);
    furniture_put_call(play, kListTranslucent, model_of(s)->lists[1]);
}
// The mode is 0 or 1, so it fits the byte, and furniture_fade_ct reads it back on the next build.
void sprinkler_dt(FurnitureSlot* s, uint8_t*) { s->switch_on = static_cast<uint8_t>(s->proc_mode); }

// The stew pot: steam puffs every 8 frames while it simmers.
void stew_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_timer_add(&s->proc_phase_timer, furniture_frame_factor(play), 12.0f);
    // Comes after the phase timer, so the texture goes on changing while sound and steam are held
    // back.
    if (furniture_slot_silenced(s)) return;
    sound_source_level_start(s, 84, &s->position);
    // proc_value is the steam's own timer here, separate from the phase timer that chooses the
    // texture.
    if (graph_timer_elapsed(&play->state, &s->proc_value, 8.0f))
        furniture_make_effect(s, 113, 15.0f, 1, 0, play, -1, 10, 0);
}
void stew_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    // The period of 12 splits into two halves: 0 to 5 shows texture 0, 6 to 11 texture 1.
    furniture_put_texture_segment(play, kListOpaque, 8,
                                  furniture_model_texture(s, (static_cast<int32_t>(s->proc_phase_timer) / 6) & 1));
    for (int32_t i = 0; i < 3; i++) furniture_put_call(play, kListOpaque, model_of(s)->lists[i]);
}

// The tumbler doll: a use restarts its swing, which runs at twice the normal rate.
void tumbler_ct(FurnitureSlot* s, uint8_t*) {
    build_own(s);
    if (!furniture_has_model(s)) return;
    furniture_set_once(s, s->keyframe.animation);
    furniture_play(s);
}
void tumbler_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    // Non-zero means the swing has ended, and the doll then waits for a use. A slot without a
    // model also gets 1 here, so a use still makes the sound.
    if (furniture_play(s) != 0) {
        if (!s->listening) return;
        if (!furniture_slot_silenced(s)) sound_source_se_start(325, &s->position);
        // Rewinding the frame is enough to start the next swing; the speed is left as it was.
        s->keyframe.frame.current = 1.0f;
    } else {
        // The second play of the same move doubles the rate: two steps at 0.5 advance one whole
        // frame.
        furniture_play(s);
        s->keyframe.frame.speed = 0.5f;
    }
}

// The 8-bit console family: the manager starts the console's talk with the kind and value.
void console_move(FurnitureSlot* s, FurnitureManager* m, PlayState*, uint8_t*) {
    furniture_service_table* service = furniture_service();
    // Sends event 0 with the two bytes looked up from the furniture number; the console keeps no
    // state in the slot.
    if (service != nullptr && service->procedure_event != nullptr)
        service->procedure_event(s, m, 0, furniture_console_kind(s->furniture), furniture_console_value(s->furniture));
}
void console_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    furniture_put_texture_segment(play, kListOpaque, 8, furniture_model_texture(s, 0));
    furniture_put_texture_segment(play, kListOpaque, 9, furniture_model_texture(s, 1));
    for (int32_t i = 0; i < 3; i++) furniture_put_call(play, kListOpaque, model_of(s)->lists[i]);
}

// The design mannequins: the kind's bank holds its design's texture and palette.
void mannequin_bank_ct(uint16_t code, uint8_t* bank, uint8_t*, int32_t) {
    // Loads nothing without a bank, and mannequin_draw makes the same test, so such a mannequin is
    // simply not drawn.
    if (bank == nullptr) return;
    // Four consecutive codes share one design: 6067 gives 7 / 4 = 1. The range yields designs 0 to
    // 254, and codes outside it fall back to design 0.
    const int32_t pattern = code >= 6060 && code <= 7079 ? (code - 6060) / 4 : 0;
    // The bank holds 512 texture bytes followed by 32 palette bytes. The draw uses the same
    // offset, so both must change together.
    pattern_texture_load(bank, bank + 512, pattern);
}
void mannequin_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t* bank) {
    if (bank == nullptr) return;
    // The sizes bound what may be read through each segment: the texture on 8 and the palette
    // right behind it on 9.
    furniture_put_segment(play, kListOpaque, 8, bank, kFurnitureBankTextureBytes);
    furniture_put_segment(play, kListOpaque, 9, bank + 512, kFurnitureBankPaletteBytes);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
}

// The cuckoo clock strikes the hour on the hour and once at the half hour.
void cuckoo_restart(FurnitureSlot* s) {
    if (!furniture_has_model(s)) return;
    // Speed and frame are set after this call so that its own setup cannot replace them.
    furniture_set_once(s, s->keyframe.animation);
    s->keyframe.frame.speed = 1.0f;
    s->keyframe.frame.current = 1.0f;
}
void cuckoo_ct(FurnitureSlot* s, uint8_t*) {
    build_own(s);
    if (furniture_has_model(s)) furniture_play_once_at_speed(&s->keyframe, s->keyframe.animation, 1.0f);
    // Mode 0 waits for a strike, 1 strikes, and 2 waits for the minute to pass. A clock built
    // during minute 0 or 30 therefore strikes on its first move.
    s->proc_mode = 0;
}
void cuckoo_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    const RtcDateTime& now = game_clock().now;
    switch (s->proc_mode) {
    case 0:
        if (now.min == 0 || now.min == 30) {
            s->proc_mode = 1;
            // At 15:00 this gives 3 on the 12-hour dial; at 15:30 it gives 1.
            s->proc_count = static_cast<int16_t>(now.min == 0 ? furniture_strike_count(now.hour) : 1);
            cuckoo_restart(s);
        }
        break;
    case 1:
        // With nothing to play the strike is skipped, and the clock still waits for the minute to
        // pass.
        if (!furniture_has_model(s)) {
            s->proc_mode = 2;
            break;
        }
        // The exact comparison works because a run starts at 1.0 and advances by 1.0, so it lands
        // on whole frames. With the register at 0 the sound comes on the second move of each run.
        if (s->keyframe.frame.current == 2.0f + furniture_debug_register(3201) && !furniture_slot_silenced(s))
            sound_source_se_start(307, &s->position);
        if (furniture_play(s) != 0) {
            // The end of a run is handled in two moves: the first stops the animation, and the
            // next, finding the speed already zero, rewinds it and counts the strike.
            if (s->keyframe.frame.speed != 0.0f) {
                s->keyframe.frame.speed = 0.0f;
            } else {
                cuckoo_restart(s);
                // A count of 3 goes to 2, 1 and 0, giving three runs. The rewind comes before the
                // count, so after the last strike the frame is back at 1 for the wait.
                if (--s->proc_count <= 0) s->proc_mode = 2;
            }
        }
        break;
    case 2:
        // Without this wait a short strike would start over within the same minute.
        if (now.min != 0 && now.min != 30) s->proc_mode = 0;
        break;
    default: break;
    }
}

} // namespace

// The entries of each record are constructor, move, draw, destructor and bank loader, in that
// order; null marks a step the kind does not have.
const FurnitureProcs furniture_kind_use_animated = {&use_animated_ct, &use_animated_move, &skeleton_draw_with_matrix,
                                                    nullptr, nullptr};
const FurnitureProcs furniture_kind_disc_player = {nullptr, &disc_player_move, nullptr, nullptr, nullptr};
const FurnitureProcs furniture_kind_instrument = {nullptr, &instrument_move, nullptr, nullptr, nullptr};
const FurnitureProcs furniture_kind_disc_animated = {&looped_ct, &disc_anim_move, &disc_anim_draw, nullptr, nullptr};
const FurnitureProcs furniture_kind_record_model = {nullptr, nullptr, &record_model_draw, nullptr, nullptr};
const FurnitureProcs furniture_kind_static = {nullptr, nullptr, &static_draw, nullptr, nullptr};
const FurnitureProcs furniture_kind_umbrella = {nullptr, nullptr, &umbrella_draw, nullptr, &no_bank};
const FurnitureProcs furniture_kind_looped = {&looped_ct, &looped_move, &looped_draw, nullptr, nullptr};
// Differs from the looped kind in its move alone, which takes its timing from the shared cycle.
const FurnitureProcs furniture_kind_ticking_clock = {&looped_ct, &ticking_move, &looped_draw, nullptr, nullptr};
const FurnitureProcs furniture_kind_station_clock = {&looped_ct, &looped_move, &station_draw, nullptr, nullptr};
const FurnitureProcs furniture_kind_chirp = {&chirp_ct, &chirp_move, &chirp_draw, nullptr, nullptr};
const FurnitureProcs furniture_kind_palette_lamp = {&lamp_ct, &lamp_move, &lamp_draw, &lamp_dt, nullptr};
// Has the same steps as the record above; lamp_palette tells the two apart by furniture number.
const FurnitureProcs furniture_kind_house_palette_lamp = {&lamp_ct, &lamp_move, &lamp_draw, &lamp_dt, nullptr};
const FurnitureProcs furniture_kind_toggle_pot = {&toggle_ct, &toggle_move, &toggle_draw, &toggle_dt, nullptr};
const FurnitureProcs furniture_kind_wheel_cage = {&wheel_ct, &wheel_move, &wheel_draw, nullptr, nullptr};
const FurnitureProcs furniture_kind_sprinkler = {&sprinkler_ct, &sprinkler_move, &sprinkler_draw, &sprinkler_dt,
                                                 nullptr};
const FurnitureProcs furniture_kind_stew_pot = {nullptr, &stew_move, &stew_draw, nullptr, nullptr};
const FurnitureProcs furniture_kind_tumbler = {&tumbler_ct, &tumbler_move, &skeleton_draw_with_matrix, nullptr,
                                               nullptr};
const FurnitureProcs furniture_kind_console = {nullptr, &console_move, &console_draw, nullptr, nullptr};
// The sole kind here whose bank loader writes data, which the draw then reads from the same bank.
const FurnitureProcs furniture_kind_mannequin = {nullptr, nullptr, &mannequin_draw, nullptr, &mannequin_bank_ct};
const FurnitureProcs furniture_kind_cuckoo_clock = {&cuckoo_ct, &cuckoo_move, &skeleton_draw_with_matrix, nullptr,
                                                    nullptr};

bool furniture_slot_silenced(const FurnitureSlot* s) { return s->state >= 12 && s->state <= 15; }

void furniture_fade_ct(FurnitureSlot* s, float level) {
    s->proc_mode = s->switch_on == 1 ? 1 : 0;
    // The level starts at its target, so a slot built while switched on shows full water at once
    // and does not fade in.
    s->proc_value = s->proc_mode == 1 ? level : 0.0f;
}

void furniture_fade_move(FurnitureSlot* s, PlayState* play, float level, float step, uint16_t sound,
                         bool toggle_sound) {
    // The phase advances in both modes, so the water keeps moving while it fades out.
    furniture_timer_add(&s->proc_phase_timer, furniture_frame_factor(play), 1024.0f);
    // Taken from the mode before a use can flip it below, so a new direction takes effect on the
    // next move.
    const float target = s->proc_mode == 1 ? level : 0.0f;
    if (s->proc_mode == 1 && !furniture_slot_silenced(s)) sound_source_level_start(s, sound, &s->position);
    if (s->proc_value < target) {
        s->proc_value += step;
        // Clamping matters when the step does not divide the level: with level 100 and step 30, 90
        // becomes 120 and is cut to 100.
        if (s->proc_value > target) s->proc_value = target;
    } else if (s->proc_value > target) {
        s->proc_value -= step;
        if (s->proc_value < target) s->proc_value = target;
    }
    // The clamps assign the target itself, so exact equality is reached. A use during a fade has
    // no effect.
    if (s->proc_value == target && s->listening) {
        // Must come before the flip, as it uses the old mode: 22 has its low bit clear, so turning
        // on plays 22 and turning off plays 23.
        if (toggle_sound) sound_source_se_start(static_cast<uint16_t>(22 | s->proc_mode), &s->position);
        s->proc_mode = static_cast<int16_t>(1 - s->proc_mode);
    }
}

// Falls back to 1 without a play state or graph, so that timers still advance.
float furniture_frame_factor(PlayState* play) {
    return play != nullptr && play->state.graph != nullptr ? static_cast<float>(play->state.graph->frame_factor) : 1.0f;
}

// Subtracting keeps the remainder where a reset would lose it: 3.5 plus 2 with period 4 leaves
// 1.5. The period must be positive, or the loop would not end.
void furniture_timer_add(float* value, float factor, float period) {
    *value += factor;
    while (*value >= period) *value -= period;
}

bool furniture_build_model(FurnitureSlot* s, const Skeleton* skeleton, const KeyAnimation* animation) {
    // The slot's joint and morph arrays have a fixed size, so a skeleton whose joint count reaches
    // the limit is refused before it is written to.
    if (skeleton == nullptr || animation == nullptr || skeleton->joint_count >= kFurnitureJoints) return false;
    keyframe_skeleton_ct(&s->keyframe, skeleton, animation, s->joints, s->morph);
    // Keeps the animation on the keyframe, where furniture_has_model looks for it and the kinds
    // fetch it to restart their runs.
    s->keyframe.animation = animation;
    return true;
}

bool furniture_has_model(const FurnitureSlot* s) {
    return s->keyframe.skeleton != nullptr && s->keyframe.animation != nullptr;
}

// Reporting the end for a slot without a model sends callers down their finished path.
int32_t furniture_play(FurnitureSlot* s) { return furniture_has_model(s) ? keyframe_play(&s->keyframe) : 1; }

void furniture_set_once(FurnitureSlot* s, const KeyAnimation* animation) {
    // Tests the skeleton and the new animation, not furniture_has_model, because the animation in
    // the keyframe is the one being replaced.
    if (s->keyframe.skeleton != nullptr && animation != nullptr)
        keyframe_set_animation_once(&s->keyframe, animation, nullptr);
}
void furniture_set_loop(FurnitureSlot* s, const KeyAnimation* animation) {
    if (s->keyframe.skeleton != nullptr && animation != nullptr)
        keyframe_set_animation_loop(&s->keyframe, animation, nullptr);
}

void furniture_put_matrix(PlayState* play, GraphList which) {
    GraphContext* graph = play->state.graph;
    TwoEndArena* list = graph_list(graph, which);
    // The matrix is written to frame memory first, as the list keeps just its address. If that
    // allocation fails no command is added, and the matrix loaded before stays in effect.
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
}
void furniture_put_call(PlayState* play, GraphList which, const GfxCommand* part) {
    if (part != nullptr) gfx_list_append(graph_list(play->state.graph, which), kGfxCallList, gfx_addr32(part), part);
}
void furniture_put_segment(PlayState* play, GraphList which, int32_t segment, const void* address, uint64_t bytes) {
    gfx_list_append(graph_list(play->state.graph, which),
                    gfx_segment(static_cast<uint32_t>(segment), address, bytes, GfxShows::data));
}
void furniture_put_texture_segment(PlayState* play, GraphList which, int32_t segment, const void* texture) {
    furniture_put_segment(play, which, segment, texture, data_file_bytes_at(texture));
}
void furniture_put_palette_segment(PlayState* play, GraphList which, int32_t segment, const uint16_t* palette) {
    furniture_put_segment(play, which, segment, palette, kFurniturePaletteBytes);
}
// Takes the length in commands and converts it to bytes, and marks the segment as a display list
// and not as data.
void furniture_put_list_segment(PlayState* play, GraphList which, int32_t segment, const GfxCommand* list,
                                uint32_t commands) {
    gfx_list_append(
        graph_list(play->state.graph, which),
        gfx_segment(static_cast<uint32_t>(segment), list, uint64_t{commands} * sizeof(GfxCommand), GfxShows::list));
}
void furniture_put_colour(PlayState* play, GraphList which, uint32_t w0, uint32_t colour) {
    gfx_list_append(graph_list(play->state.graph, which), w0, colour, nullptr);
}

void furniture_draw_skeleton(FurnitureSlot* s, PlayState* play, bool callbacks) {
    if (!furniture_has_model(s)) return;
    const FurnitureJointPair pair = callbacks ? furniture_joint_pair(s->furniture) : FurnitureJointPair{};
    // The two matrix sets alternate with the frame counter's low bit, so this frame's joints do
    // not overwrite those that the previous frame's list points to.
    keyframe_draw_skeleton(play, &s->keyframe, s->joint_matrices[play->frame_counter & 1], pair.before, pair.after, s);
}

const void* furniture_model_texture(const FurnitureSlot* s, int32_t n) {
    const FurnitureProcModel* m = model_of(s);
    // A missing table or an index out of range gives null, so callers may ask for a texture the
    // model lacks.
    if (m->textures == nullptr || n < 0 || n >= m->texture_count) return nullptr;
    return m->textures[n];
}

void furniture_make_effect(const FurnitureSlot* s, int32_t type, float height, int32_t priority, int16_t angle,
                           PlayState* play, int32_t argument, int16_t param_a, int16_t param_b) {
    effect_service_table* effects = service_table_pointers().effect_service;
    if (effects == nullptr || effects->make == nullptr) return;
    const Vec3f at{s->position.x, s->position.y + height, s->position.z};
    // The argument is narrowed to 16 bits, so the -1 that the pots pass arrives as 0xFFFF.
    effects->make(type, &at, priority, angle, play, static_cast<uint16_t>(argument), param_a, param_b);
}

int16_t furniture_debug_register(int32_t n) {
    if (debug_registers == nullptr) return 0;
    // Splits the number by hundreds: 3201, used by the cuckoo clock, is group 32, index 1.
    return debug_reg(n / 100, n % 100);
}
