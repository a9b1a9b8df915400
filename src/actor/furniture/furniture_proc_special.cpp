// The furniture sets of the first half with logic of their own: the drinking bird, the noise
// maker, punching bags, toys, the gong, the slot machine, the lawnmower, fountains, the fireplace,
// the shrine, campfires, two televisions, the birthday cake, the lidded box with water, the
// compass, the stone mask, the ice shaver, the metronome and the piggy bank.
#include <cstring>

#include "actor/furniture/furniture_proc_kinds.h"
#include "game/common_block.h"
#include "game/gfx_setup.h"
#include "game/m_field_make.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_room.h"
#include "game/m_rumble.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"
#include "static/gamemath/gamemath.h"

namespace {

// The low byte of this command word is the level-of-detail fraction, held at 255 here. lion_draw
// builds the same kind of word itself because it fades through that byte.
constexpr uint32_t kPrimWhiteLod = 0xFA0000FFu;

// The result is dereferenced unchecked by build_own and the draw functions, so a slot may use
// these procs only if its furniture number has a model entry.
const FurnitureProcModel* model_of(const FurnitureSlot* s) { return furniture_proc_model(s->furniture); }
void build_own(FurnitureSlot* s) { furniture_build_model(s, model_of(s)->skeleton, model_of(s)->animation); }
// Only alpha is masked to a byte, so a computed fade value cannot spill into the colour. Red,
// green and blue must already lie in 0 to 255: rgba(120, 255, 180, a) gives 0x78FFB4 followed by
// the alpha byte.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r << 24 | g << 16 | b << 8 | (a & 0xFF); }
void sound_unless_silenced(const FurnitureSlot* s, uint16_t number) {
    if (!furniture_slot_silenced(s)) sound_source_se_start(number, &s->position);
}
// For sounds that last. Callers repeat this on each move for as long as the sound should be heard,
// unlike sound_unless_silenced, which is called once per event.
void level_unless_silenced(FurnitureSlot* s, uint16_t number) {
    if (!furniture_slot_silenced(s)) sound_source_level_start(s, number, &s->position);
}
// The opaque and translucent lists are separate command streams, so each needs its own matrix
// before a model list is called in it.
void matrix_both(PlayState* play) {
    furniture_put_matrix(play, kListOpaque);
    furniture_put_matrix(play, kListTranslucent);
}
void draw_skeleton(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    furniture_draw_skeleton(s, play, false);
}
// Builds the model for a single run and steps it once before replacing the speed. A speed of 0
// leaves the piece at rest until its move function starts it; the gong passes 0.5 and so begins
// running at once. Without a model the speed is left alone, and callers must not rely on it.
void once_ct(FurnitureSlot* s, float speed_after) {
    build_own(s);
    if (!furniture_has_model(s)) return;
    furniture_set_once(s, s->keyframe.animation);
    furniture_play(s);
    s->keyframe.frame.speed = speed_after;
}

// 195, drinking bird: a sip sound as its own animation passes frame 19.
void bird_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    // The frame control is only read here, never advanced, because this set supplies just a move
    // function.
    if (!furniture_slot_silenced(s) && keyframe_frame_passed(&s->keyframe.frame, 19.0f))
        sound_source_se_start(298, &s->position);
}

// 1263, noise maker.
void noise_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    // The listening flag is how a use reaches the move functions. Among these sets only bag_ct
    // writes it; the others just read it.
    if (s->listening) sound_unless_silenced(s, 1130);
}

// 1236 and 1237, punching bag and sandbag: a hit restarts the swing, which runs at double rate.
void bag_ct(FurnitureSlot* s, uint8_t*) {
    once_ct(s, 0.0f);
    // Drops a use flagged before construction, so a bag does not start swinging as it appears.
    s->listening = 0;
}
// Steps the animation, then handles a hit. There is no test for a swing in progress, so a hit in
// mid-swing rewinds and starts over, whereas toy_move ignores uses until its run is done.
void bag_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    if (!furniture_has_model(s)) return;
    // furniture_play returns nonzero once a run has ended. The second step gives the double rate,
    // and the speed test keeps a resting bag still: without it the assignment below would set a
    // newly built bag swinging at 0.5.
    if (furniture_play(s) == 0 && s->keyframe.frame.speed != 0.0f) {
        furniture_play(s);
        s->keyframe.frame.speed = 0.5f;
    }
    if (!s->listening) return;
    sound_unless_silenced(s, s->furniture == 1236 ? 374 : 373);
    // Animation frames count from 1, so this is the first frame, not the second.
    s->keyframe.frame.current = 1.0f;
    furniture_play(s);
    s->keyframe.frame.speed = 0.5f;
}

// 1009, toy figure: one slow run per use.
void toy_ct(FurnitureSlot* s, uint8_t*) { once_ct(s, 0.0f); }
// The speed doubles as the state: nonzero means running. While it runs the function returns before
// reading listening, so uses in that time are lost. Like the bag it steps twice per move, but at
// 0.25 instead of 0.5, which makes it half as fast.
void toy_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    if (!furniture_has_model(s)) return;
    if (s->keyframe.frame.speed != 0.0f) {
        if (furniture_play(s) != 0) {
            // Zero speed marks the run as finished and lets the next move accept a use.
            s->keyframe.frame.speed = 0.0f;
            return;
        }
        furniture_play(s);
        s->keyframe.frame.speed = 0.25f;
        return;
    }
    if (!s->listening) return;
    sound_unless_silenced(s, 123);
    s->keyframe.frame.current = 1.0f;
    furniture_play(s);
    s->keyframe.frame.speed = 0.25f;
}

// 1262, gong: as the tumbler, with a second sound and an effect in the wallpaper-65 room.
void gong_ct(FurnitureSlot* s, uint8_t*) { once_ct(s, 0.5f); }
// Uses are read only when furniture_play reports the run has ended, so a strike while the gong
// still swings does nothing. As gong_ct leaves the speed at 0.5, the first run has to finish
// before the first strike counts.
void gong_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    if (furniture_play(s) != 0) {
        if (!s->listening) return;
        // Silence suppresses both sounds and the effect together, but the rewind below still
        // happens, so the gong swings either way.
        if (!furniture_slot_silenced(s)) {
            sound_source_se_start(372, &s->position);
            if (room_wall_of_scene() == 65) {
                sound_system_se_start(33150);
                furniture_make_effect(s, 121, 0.0f, 2, 0, play, -1, 0, 0);
            }
        }
        s->keyframe.frame.current = 1.0f;
    } else {
        furniture_play(s);
        s->keyframe.frame.speed = 0.5f;
    }
}

// 198, slot machine: a use spins the reels through 242 counter steps.
constexpr uint8_t reel_texture(int32_t half_count) { return half_count <= 50 || half_count >= 116 ? 1 : 0; }
void slots_ct(FurnitureSlot* s, uint8_t*) {
    build_own(s);
    if (furniture_has_model(s)) {
        furniture_set_once(s, s->keyframe.animation);
        furniture_play(s);
        s->keyframe.frame.speed = 0.0f;
    }
    // Mode 0 is idle and 1 is spinning. It is reset even when the model could not be built, so the
    // slot never starts in a spin.
    s->proc_mode = 0;
}
// The length of a spin is set by the animation, not by the texture counter: when furniture_play
// reports the end, the mode returns to idle. The counter keeps its value then, so the reels hold
// their last texture and the next spin continues from it. Uses during a spin are not looked at.
void slots_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    if (s->proc_mode == 1) {
        if (furniture_play(s) != 0) {
            s->proc_mode = 0;
            return;
        }
        s->keyframe.frame.speed = 0.5f;
        // Several steps can fall in one move. Taking them one at a time makes the wrap from 241 to
        // 0 exact however many there are.
        for (int32_t n = graph_frame_steps(&play->state, &s->proc_value); n > 0; n--)
            if (++s->anim_frame > 241) s->anim_frame = 0;
        level_unless_silenced(s, 2);
    } else if (s->listening && furniture_has_model(s)) {
        s->proc_mode = 1;
        s->keyframe.frame.current = 1.0f;
        furniture_play(s);
        s->keyframe.frame.speed = 0.5f;
    }
}
void slots_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    // Two counter steps share one half count, so 0 to 241 become 0 to 120, and anything outside
    // that range falls back to 0. Counts 102 to 231 give halves 51 to 115 and small texture 8; the
    // rest give texture 9.
    const int32_t half = s->anim_frame >= 0 && s->anim_frame <= 241 ? s->anim_frame / 2 : 0;
    furniture_put_texture_segment(play, kListOpaque, 8,
                                  furniture_proc_shared()->small_textures[8 + reel_texture(half)]);
    furniture_draw_skeleton(s, play, false);
}

// 1256, lawnmower: cut grass shows while it is pushed from behind over a lawn.
void mower_ct(FurnitureSlot* s, uint8_t*) { s->proc_value = 0.0f; }
// proc_value is the opacity of the cut grass, from 0 to 1. It eases towards its target instead of
// jumping, so the grass fades in when pushing starts and out when it stops or the floor is not a
// lawn.
void mower_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    const bool lawn = field_floor_of_scene == 26 || field_floor_of_scene == 48;
    const bool pushed = furniture_service() != nullptr && s->state >= 1 && s->state <= 4;
    // The contact side is asked for only after the service is known to exist, since pushed is
    // false without it. Side 0 is the push from behind.
    const float target = lawn && pushed && furniture_proc_contact_side() == 0 ? 1.0f : 0.0f;
    if (s->proc_value != target) math_ease_f32(&s->proc_value, target, 0.04f, 0.1f, 0.001f);
}
void mower_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // The scroll commands are obtained first. If there are none, the function leaves before
    // writing to either list, so no half-drawn model results. The other scrolling draw functions
    // keep the same order.
    GfxCommand* scroll = furniture_tile_scroll_by_age(16, 16, 0, 0, 16, 16, 0, 10, play, s, 0);
    if (scroll == nullptr) return;
    furniture_put_matrix(play, kListOpaque);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
    furniture_put_matrix(play, kListTranslucent);
    furniture_put_list_segment(play, kListTranslucent, 8, scroll, kGfxTwoTileScrollCommands);
    // The fraction is scaled to a byte and truncated: 0.5 becomes 127.5 and then 127.
    const auto alpha = static_cast<uint32_t>(static_cast<int32_t>(s->proc_value * 255.0f));
    furniture_put_colour(play, kListTranslucent, kPrimWhiteLod, rgba(120, 255, 180, alpha));
    furniture_put_call(play, kListTranslucent, model_of(s)->lists[1]);
}

// 1018, fountain figure, and 1017, lion-head fountain: fading water that toggles silently.
void figure_fountain_ct(FurnitureSlot* s, uint8_t*) { furniture_fade_ct(s, 255.0f); }
// The limit of 255 is the same one the constructor passes; change both together. The lion fountain
// does likewise with 126.
void figure_fountain_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_fade_move(s, play, 255.0f, 6.0f, 75, false);
}
void figure_fountain_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // Two fields drive the water: proc_phase_timer moves the texture and proc_value sets its
    // opacity. The timer is cut to a whole number before the multiplication, so the texture moves
    // in steps of 6.
    GfxCommand* scroll = furniture_tile_scroll_32x32(0, 6 * static_cast<int32_t>(s->proc_phase_timer), 0, 0, play);
    if (scroll == nullptr) return;
    matrix_both(play);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
    // Only a slot with in_use equal to 1 shows its fade value; otherwise the water is drawn at
    // full alpha.
    const uint32_t alpha = s->in_use == 1 ? static_cast<uint32_t>(static_cast<int32_t>(s->proc_value)) : 255;
    furniture_put_colour(play, kListTranslucent, kPrimWhiteLod, rgba(120, 160, 255, alpha));
    furniture_put_list_segment(play, kListTranslucent, 9, scroll, kGfxTwoTileScrollCommands);
    furniture_put_call(play, kListTranslucent, model_of(s)->lists[1]);
}
void lion_ct(FurnitureSlot* s, uint8_t*) { furniture_fade_ct(s, 126.0f); }
void lion_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_fade_move(s, play, 126.0f, 4.0f, 74, false);
}
void lion_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    const int32_t t = static_cast<int32_t>(s->proc_phase_timer);
    // The two layers run the same way vertically but drift apart sideways: at t = 10 they are at
    // (-10, 40) and (10, 40).
    GfxCommand* scroll = furniture_tile_scroll_8x8(-t, 4 * t, t, 4 * t, play);
    if (scroll == nullptr) return;
    furniture_put_matrix(play, kListOpaque);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[1]);
    furniture_put_matrix(play, kListTranslucent);
    // Here the fade goes into the level-of-detail byte of the colour command, while the colour
    // itself stays fixed. The mask matters because the value is ORed into the command word, where
    // higher bits would alter the command.
    const uint32_t lod = s->in_use == 1 ? static_cast<uint32_t>(static_cast<int32_t>(s->proc_value)) & 0xFF : 156;
    furniture_put_colour(play, kListTranslucent, kGfxPrimColour | lod, 0xFFFFFF7Fu);
    furniture_put_list_segment(play, kListTranslucent, 8, scroll, kGfxTwoTileScrollCommands);
    furniture_put_call(play, kListTranslucent, model_of(s)->lists[2]);
}
// Writes the working mode back to switch_on, reduced to 0 or 1. box_ct and opening_ct test
// switch_on against exactly 1 to restore the state, so a set with such a mode needs this
// destructor.
void mode_dt(FurnitureSlot* s, uint8_t*) { s->switch_on = s->proc_mode != 0 ? 1 : 0; }

// 1128, fireplace, and 1081, shrine: scrolled fire and light.
void scroll_timer_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // The timer grows by the frame factor, so the scroll follows elapsed frames and not the number
    // of moves. The shrine shares this function, and the furniture number keeps the fire sound to
    // the fireplace.
    furniture_timer_add(&s->proc_value, furniture_frame_factor(play), 1024.0f);
    if (s->furniture == 1128) level_unless_silenced(s, 70);
}
void fireplace_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // Only the second layer moves. The timer is truncated first: 2.75 counts as 2 and gives an
    // offset of -8.
    GfxCommand* scroll = furniture_tile_scroll_32x32_32x64(0, 0, 0, -4 * static_cast<int32_t>(s->proc_value), play);
    if (scroll == nullptr) return;
    matrix_both(play);
    // The segment has to be set before the translucent list that reads the scroll through it is
    // called.
    furniture_put_list_segment(play, kListTranslucent, 9, scroll, kGfxTwoTileScrollCommands);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
    furniture_put_call(play, kListTranslucent, model_of(s)->lists[1]);
}
void shrine_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    GfxCommand* scroll = furniture_tile_scroll_16_one(3 * static_cast<int32_t>(s->proc_value), 0, play);
    if (scroll == nullptr) return;
    matrix_both(play);
    furniture_put_list_segment(play, kListTranslucent, 9, scroll, kGfxTwoTileScrollCommands);
    // Lists 0 to 2 are opaque and list 3 is translucent, so the model entry must provide four.
    for (int32_t i = 0; i < 3; i++) furniture_put_call(play, kListOpaque, model_of(s)->lists[i]);
    furniture_put_call(play, kListTranslucent, model_of(s)->lists[3]);
}

// 1239 and 1240, campfires: a looped model with a camera-facing flame over scrolled fire.
void campfire_ct(FurnitureSlot* s, uint8_t*) {
    build_own(s);
    if (!furniture_has_model(s)) return;
    // A looped animation has no end to wait for, so the campfire functions ignore what
    // furniture_play returns.
    furniture_set_loop(s, s->keyframe.animation);
    s->keyframe.frame.speed = 0.5f;
    furniture_play(s);
}
// Neither switch_on nor listening is read, so a campfire burns and sounds for as long as it is
// moved and not silenced.
void campfire_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_timer_add(&s->proc_value, furniture_frame_factor(play), 1024.0f);
    furniture_play(s);
    s->keyframe.frame.speed = 0.5f;
    level_unless_silenced(s, s->furniture == 1239 ? 93 : 92);
}
void campfire_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    const int32_t t = static_cast<int32_t>(s->proc_value);
    // The two fires differ in tile sizes and motion. At t = 10, number 1239 shifts its first layer
    // by -60 vertically and keeps the second still, while 1240 shifts the first by -30 vertically
    // and the second by -20 sideways.
    GfxCommand* scroll = s->furniture == 1239 ? furniture_tile_scroll_32x64_32x32(0, -6 * t, 0, 0, play)
                                              : furniture_tile_scroll_32x64_64x32(0, -3 * t, -2 * t, 0, play);
    if (scroll == nullptr) return;
    matrix_both(play);
    furniture_put_list_segment(play, kListTranslucent, 9, scroll, kGfxTwoTileScrollCommands);
    furniture_draw_skeleton(s, play, true);
}

// 78 and 134, televisions: a flickering screen and its sound while on.
void tv_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    if (s->switch_on == 1) {
        level_unless_silenced(s, s->furniture == 78 ? 5 : 4);
        // Each screen lasts two counts, so the last count is twice the number of screens less one:
        // 53 for 27 screens and 9 for 5. tv_draw holds the screen numbers, and the two must be
        // changed together.
        const int32_t last = s->furniture == 78 ? 53 : 9;
        for (int32_t n = graph_frame_steps(&play->state, &s->proc_value); n > 0; n--)
            if (++s->anim_frame > last) s->anim_frame = 0;
    }
    // switch_on is only read, so a use plays the sound for the state found here: 22 for on, 23 for
    // off. This sound does not depend on the slot being silenced, unlike the running sound above.
    if (s->listening) sound_source_se_start(s->switch_on == 1 ? 22 : 23, &s->position);
}
void tv_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    const int32_t screens = s->furniture == 78 ? 27 : 5;
    int32_t shown = screens; // the blank screen follows the screens
    // Count 53 of set 78 shows screen 26, its last. If the set is off or the count is out of
    // range, the index stays on the blank texture, 27 for set 78 and 5 for set 134.
    if (s->switch_on == 1 && s->anim_frame >= 0 && s->anim_frame / 2 < screens) shown = s->anim_frame / 2;
    furniture_put_matrix(play, kListOpaque);
    furniture_put_texture_segment(play, kListOpaque, 8, furniture_model_texture(s, shown));
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
    furniture_put_call(play, kListOpaque, model_of(s)->lists[1]);
}

// 127, birthday cake: the candle flames alternate every frame.
void cake_ct(FurnitureSlot* s, uint8_t*) { s->proc_mode = 0; }
// Only the lowest bit is ever used, so the counter can run on without a limit.
void cake_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) { s->proc_mode++; }
void cake_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // Odd counts use textures 0 and 1, even counts 2 and 3. Both flame segments switch together.
    const int32_t pair = (s->proc_mode & 1) != 0 ? 0 : 2;
    furniture_put_texture_segment(play, kListTranslucent, 8, furniture_model_texture(s, pair));
    furniture_put_texture_segment(play, kListTranslucent, 9, furniture_model_texture(s, pair + 1));
    furniture_put_matrix(play, kListTranslucent);
    for (int32_t i = 0; i < 3; i++) furniture_put_call(play, kListTranslucent, model_of(s)->lists[i]);
}

// 1132, lidded box with water: opened and closed from its front only.
void box_rest_at_end(FurnitureSlot* s, const KeyAnimation* animation) {
    if (s->keyframe.skeleton == nullptr || animation == nullptr) return;
    const auto frames = static_cast<float>(animation->frame_count);
    // The range runs from frame 1 to the last, with the current frame already on the last and the
    // speed 0. The box therefore appears at rest in its finished position instead of playing the
    // lid movement.
    keyframe_set_animation_full(&s->keyframe, s->keyframe.skeleton, animation, 1.0f, frames, frames, 0.0f, 0.0f, 0,
                                nullptr);
}
void box_ct(FurnitureSlot* s, uint8_t*) {
    const uint32_t scene = common_data.save.header.scene;
    if (scene == 6 || scene == 48)
        s->switch_on = 0;
    else
        s->proc_mode = s->switch_on == 1 ? 1 : 0;
    const FurnitureProcModel* m = model_of(s);
    // Mode 1 rests at the end of the first animation and mode 0 at the end of the second. box_move
    // uses the same pairing when it swaps them.
    const KeyAnimation* animation = s->proc_mode == 1 ? m->animation : m->animation_b;
    if (!furniture_build_model(s, m->skeleton, animation)) return;
    box_rest_at_end(s, animation);
    // One step at speed 0 sets the pose from the resting frame.
    furniture_play(s);
}
void box_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    if (!furniture_has_model(s)) return;
    FrameControl& f = s->keyframe.frame;
    // Side 2 is the front. Zero speed means the lid is at rest, so a use while it moves is ignored
    // and the two animations never cut into each other.
    if (s->listening && furniture_proc_contact_side() == 2 && f.speed == 0.0f) {
        const FurnitureProcModel* m = model_of(s);
        const KeyAnimation* next = s->proc_mode == 1 ? m->animation_b : m->animation;
        // Without an animation to run, neither the sound nor the mode changes, so the mode keeps
        // matching the pose.
        if (next != nullptr) {
            sound_source_se_start(s->proc_mode == 1 ? 363 : 362, &s->position);
            // The flip comes after the animation and the sound are chosen, because both choices
            // depend on the old mode.
            s->proc_mode = static_cast<int16_t>(1 - s->proc_mode);
            furniture_set_once(s, next);
            f.speed = 0.5f;
        }
    }
    // Frame 25 is the turning point of both movements. Going to mode 1 the sound starts once the
    // frame is past 25 and goes on at rest; going to mode 0 it is heard only while the frame is
    // below 25.
    if ((s->proc_mode == 0 && f.current < 25.0f) || (s->proc_mode == 1 && f.current > 25.0f))
        level_unless_silenced(s, 82);
    // Zero speed at the end of the run is what allows the next use.
    if (furniture_play(s) != 0) f.speed = 0.0f;
}
void box_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    const uint32_t scene = common_data.save.header.scene;
    // In scenes 42 to 45 the water stands still once the environment value is reached; elsewhere
    // it scrolls at 2.
    const int32_t speed = scene >= 42 && scene <= 45 && furniture_proc_env_value_reached() ? 0 : 2;
    GfxCommand* lists[3];
    // Age offsets for three otherwise equal scrolls, which keep the layers from moving in step.
    const int32_t phases[3] = {0, 5, 15};
    for (int32_t i = 0; i < 3; i++) {
        lists[i] = furniture_tile_scroll_by_age(32, 8, 0, speed, 32, 8, 0, 0, play, s, phases[i]);
        // All three scrolls must exist before anything is written, since the skeleton draws with
        // segments 8, 9 and 10 together.
        if (lists[i] == nullptr) return;
    }
    furniture_put_matrix(play, kListOpaque);
    for (int32_t i = 0; i < 3; i++)
        furniture_put_list_segment(play, kListOpaque, 8 + i, lists[i], kGfxTwoTileScrollCommands);
    furniture_draw_skeleton(s, play, false);
}

// 1006, opening toy.
void opening_ct(FurnitureSlot* s, uint8_t*) {
    build_own(s);
    // Set before the model check, so that mode_dt writes the same state back even when no model
    // was built.
    s->proc_mode = s->switch_on == 1 ? 1 : 0;
    if (!furniture_has_model(s)) return;
    furniture_set_once(s, s->keyframe.animation);
    FrameControl& f = s->keyframe.frame;
    f.speed = 0.0f;
    // Mode 0 rests on the last frame and mode 1 on the first; opening_move depends on this.
    if (s->proc_mode == 0) f.current = f.previous = f.end;
    furniture_play(s);
}
void opening_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    if (!furniture_has_model(s)) return;
    FrameControl& f = s->keyframe.frame;
    if (s->listening && f.speed == 0.0f) {
        // One animation serves both directions. From mode 1 it runs from 1 to the last frame, from
        // mode 0 back to 1, by swapping start and end while the speed stays positive. Current and
        // previous are set with the start so that the run begins exactly there. The mode is
        // flipped only after it has picked both ends.
        const auto frames = static_cast<float>(s->keyframe.animation->frame_count);
        f.start = f.current = f.previous = s->proc_mode == 1 ? 1.0f : frames;
        f.end = s->proc_mode == 1 ? frames : 1.0f;
        s->proc_mode = static_cast<int16_t>(1 - s->proc_mode);
        f.speed = 0.5f;
        sound_source_se_start(122, &s->position);
    }
    if (furniture_play(s) != 0) f.speed = 0.0f;
}

// 1049, compass: the needle keeps its world direction and swings after a turn.
void compass_ct(FurnitureSlot* s, uint8_t*) {
    once_ct(s, 0.0f);
    // Remembers the facing, so that the first move does not take the initial direction for a turn.
    s->proc_mode = static_cast<int16_t>(s->state);
}
void compass_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    // During both kick calls proc_mode still holds the facing from the previous move; it is
    // refreshed only at the end of this function. Moving that line up would lose the old facing
    // before the kicks.
    furniture_turn_swing_kick(s, s);
    // A compass standing on another piece also swings when that piece turns: the carrier is the
    // one examined, the compass the one set swinging.
    if (const FurnitureSlot* carrier = furniture_proc_carrier(s)) furniture_turn_swing_kick(carrier, s);
    furniture_play(s);
    const float decay = 0.2f + 0.01f * static_cast<float>(furniture_debug_register(1137));
    // proc_value is the signed width of the swing and shrinks towards zero without crossing it.
    // With the debug register at 0, a width of 0.3 goes to 0.1 and then to 0.
    if (s->proc_value > 0.0f)
        s->proc_value = s->proc_value > decay ? s->proc_value - decay : 0.0f;
    else if (s->proc_value < 0.0f)
        s->proc_value = s->proc_value < -decay ? s->proc_value + decay : 0.0f;
    // Clearing the phase at rest makes the next swing start from the middle, where the sine is
    // zero.
    if (s->proc_value == 0.0f)
        s->proc_timer = 0.0f;
    else
        s->proc_timer = static_cast<float>(
            static_cast<int16_t>(static_cast<int32_t>(s->proc_timer) + 800 + furniture_debug_register(1136)));
    const float swing = angle_sin_f32(static_cast<int16_t>(static_cast<int32_t>(s->proc_timer))) * s->proc_value;
    math_ease_f32(&s->proc_phase_timer, swing, 0.3f, 100.0f, 0.0001f);
    s->proc_mode = static_cast<int16_t>(s->state);
}
void compass_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    furniture_draw_skeleton(s, play, true);
}

// 1014, stone mask: a use startles the player, opens the mouth and rumbles.
void mask_ct(FurnitureSlot* s, uint8_t*) { s->proc_mode = 0; }
void mask_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    // proc_count is 1 while the reaction runs and proc_mode counts it down, so further uses are
    // ignored until both are back at 0.
    if (s->proc_count != 0) {
        // The comparison uses the value before the decrement. Starting from 50, the rumble comes
        // on the 30th move after the use, and the reaction ends on the 51st, when the count falls
        // to -1.
        if (s->proc_mode-- == 21) rumble_request(100, 1, 1, 13, 0, 7, 7, 0.0f);
        if (s->proc_mode < 0) s->proc_mode = s->proc_count = 0;
        return;
    }
    if (!s->listening) return;
    furniture_service_table* service = furniture_service();
    // Only the startle needs an owner to receive it; the mouth and the rumble follow in any case.
    if (service != nullptr && service->owner != nullptr) {
        PlayerActor* player = m_player_of(play);
        furniture_request_startle(service->owner, player != nullptr ? player->actor.shape_angle.y : 0);
    }
    s->proc_mode = 50;
    s->proc_count = 1;
}
void mask_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    // The running flag picks the texture: 0 at rest, 1 while the mouth is open.
    furniture_put_texture_segment(play, kListOpaque, 8, furniture_model_texture(s, s->proc_count & 1));
    furniture_put_call(play, kListOpaque, model_of(s)->lists[0]);
}

// 1131, ice shaver: the blade speeds up and slows down over 100 frames.
void shaver_ct(FurnitureSlot* s, uint8_t*) {
    build_own(s);
    const bool on = s->switch_on == 1;
    // The blade starts at its target, so a shaver built switched on is at full speed at once and
    // does not spin up.
    s->proc_value = on ? 1.0f : 0.0f;
    if (!furniture_has_model(s)) return;
    furniture_set_loop(s, s->keyframe.animation);
    furniture_play(s);
    s->keyframe.frame.speed = on ? 0.5f : 0.0f;
}
void shaver_move(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_timer_add(&s->proc_phase_timer, furniture_frame_factor(play), 1024.0f);
    const float target = s->switch_on != 0 ? 1.0f : 0.0f;
    // Each step is clamped to the target, so the value lands on 0 or 1 exactly and does not hover
    // around it: 0.995 goes to 1, not 1.005.
    if (s->proc_value < target)
        s->proc_value = s->proc_value + 0.01f > target ? target : s->proc_value + 0.01f;
    else if (s->proc_value > target)
        s->proc_value = s->proc_value - 0.01f < target ? target : s->proc_value - 0.01f;
    // Speed is derived anew on every move, before the step, and tops out at 0.5.
    s->keyframe.frame.speed = s->proc_value * 0.5f;
    furniture_play(s);
    // Leaving only here keeps the blade turning when the slot is silenced.
    if (furniture_slot_silenced(s)) return;
    furniture_switch_sound(s);
    // The running sound needs the switch on, so it stops as soon as the shaver is switched off,
    // though the blade still coasts down.
    if (s->proc_value >= 0.01f && s->switch_on == 1) sound_source_level_start(s, 81, &s->position);
}
void shaver_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    furniture_draw_skeleton(s, play, true);
}

// 247, metronome: a stop waits for the middle of the swing.
void metronome_ct(FurnitureSlot* s, uint8_t*) {
    build_own(s);
    if (furniture_has_model(s)) {
        furniture_set_loop(s, s->keyframe.animation);
        s->keyframe.frame.current = s->keyframe.frame.previous = 16.0f;
        furniture_play(s);
        s->keyframe.frame.speed = 0.5f;
    }
    s->proc_mode = 0;
    // proc_count 1 means stopped, and proc_mode 1 means a stop was asked for but the pendulum has
    // not reached the middle yet.
    s->proc_count = s->switch_on == 0 ? 1 : 0;
}
bool passed(const FurnitureSlot* s, float a, float b) {
    return furniture_has_model(s) &&
           (keyframe_frame_passed(&s->keyframe.frame, a) || keyframe_frame_passed(&s->keyframe.frame, b));
}
void metronome_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    // A use starts a stopped metronome or asks a running one to stop. While a stop is pending a
    // further use has no effect. switch_on goes to 1 at once on a start, but back to 0 only when
    // the pendulum really stops.
    if (s->listening) {
        if (s->proc_count == 1) {
            s->proc_mode = s->proc_count = 0;
            s->switch_on = 1;
            sound_source_se_start(22, &s->position);
        } else if (s->proc_mode == 0) {
            s->proc_mode = 1;
            sound_source_se_start(23, &s->position);
        }
    }
    // Frames 17 and 47 are the middle of the swing in each direction. The test looks at the step
    // made by the previous move, since furniture_play comes later.
    if (s->proc_mode == 1 && passed(s, 17.0f, 47.0f)) {
        s->proc_mode = 0;
        s->proc_count = 1;
        s->switch_on = 0;
    }
    // No step is made while stopped, so the pendulum stays where it was caught.
    if (s->proc_count != 0) return;
    furniture_play(s);
    s->keyframe.frame.speed = 0.5f;
    // Ticks fall on frames 30 and 60 and are left out while a stop is pending.
    if (s->proc_mode == 0 && passed(s, 30.0f, 60.0f)) sound_unless_silenced(s, 25);
}

// 1003, piggy bank: a use takes one from the wallet.
void piggy_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    if (!s->listening) return;
    uint8_t* record = player_current();
    if (record == nullptr) return;
    int32_t wallet;
    // The record is plain bytes, so the wallet is copied out instead of being read through a cast
    // pointer, which would depend on alignment.
    std::memcpy(&wallet, record + kPrWallet, sizeof wallet);
    // With an empty wallet there is no sound and nothing is taken, which keeps the subtraction
    // from going below zero.
    if (wallet == 0) return;
    sound_source_se_start(124, &s->position);
    player_wallet_add(-1);
}

} // namespace

// Each table lists constructor, move, draw and destructor, followed by an entry that is null in
// all of these sets. A null stands for a step the set does not supply. Numbers that share a table,
// such as 78 and 134, are told apart inside the functions by the slot's furniture number.
const FurnitureProcs furniture_set_drinking_bird = {nullptr, &bird_move, nullptr, nullptr, nullptr};
const FurnitureProcs furniture_set_noise_maker = {nullptr, &noise_move, nullptr, nullptr, nullptr};
const FurnitureProcs furniture_set_punching_bag = {&bag_ct, &bag_move, &draw_skeleton, nullptr, nullptr};
const FurnitureProcs furniture_set_toy_figure = {&toy_ct, &toy_move, &draw_skeleton, nullptr, nullptr};
const FurnitureProcs furniture_set_gong = {&gong_ct, &gong_move, &draw_skeleton, nullptr, nullptr};
const FurnitureProcs furniture_set_slot_machine = {&slots_ct, &slots_move, &slots_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_lawnmower = {&mower_ct, &mower_move, &mower_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_figure_fountain = {&figure_fountain_ct, &figure_fountain_move, &figure_fountain_draw,
                                                      nullptr, nullptr};
const FurnitureProcs furniture_set_lion_fountain = {&lion_ct, &lion_move, &lion_draw, &mode_dt, nullptr};
const FurnitureProcs furniture_set_fireplace = {nullptr, &scroll_timer_move, &fireplace_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_shrine = {nullptr, &scroll_timer_move, &shrine_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_campfire = {&campfire_ct, &campfire_move, &campfire_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_television = {nullptr, &tv_move, &tv_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_cake = {&cake_ct, &cake_move, &cake_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_lidded_box = {&box_ct, &box_move, &box_draw, &mode_dt, nullptr};
const FurnitureProcs furniture_set_opening_toy = {&opening_ct, &opening_move, &draw_skeleton, &mode_dt, nullptr};
const FurnitureProcs furniture_set_compass = {&compass_ct, &compass_move, &compass_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_stone_mask = {&mask_ct, &mask_move, &mask_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_ice_shaver = {&shaver_ct, &shaver_move, &shaver_draw, nullptr, nullptr};
const FurnitureProcs furniture_set_metronome = {&metronome_ct, &metronome_move, &draw_skeleton, nullptr, nullptr};
const FurnitureProcs furniture_set_piggy_bank = {nullptr, &piggy_move, nullptr, nullptr, nullptr};
