// Inside the furniture procedure module: the procedure kinds' records, the values in which the
// sets of a kind differ, and the small steps the kinds and the sets with logic of their own share.
#pragma once

#include <cstdint>

#include "actor/furniture/furniture_procs.h"
#include "game/graph.h"

// The kinds' procedure records.
extern const FurnitureProcs furniture_kind_use_animated;
extern const FurnitureProcs furniture_kind_disc_player;
extern const FurnitureProcs furniture_kind_instrument;
extern const FurnitureProcs furniture_kind_disc_animated;
extern const FurnitureProcs furniture_kind_record_model;
extern const FurnitureProcs furniture_kind_static;
extern const FurnitureProcs furniture_kind_umbrella;
extern const FurnitureProcs furniture_kind_looped;
extern const FurnitureProcs furniture_kind_ticking_clock;
extern const FurnitureProcs furniture_kind_station_clock;
extern const FurnitureProcs furniture_kind_chirp;
extern const FurnitureProcs furniture_kind_palette_lamp;
extern const FurnitureProcs furniture_kind_house_palette_lamp;
extern const FurnitureProcs furniture_kind_toggle_pot;
extern const FurnitureProcs furniture_kind_wheel_cage;
extern const FurnitureProcs furniture_kind_sprinkler;
extern const FurnitureProcs furniture_kind_stew_pot;
extern const FurnitureProcs furniture_kind_tumbler;
extern const FurnitureProcs furniture_kind_console;
extern const FurnitureProcs furniture_kind_mannequin;
extern const FurnitureProcs furniture_kind_cuckoo_clock;
extern const FurnitureProcs furniture_kind_sound_figure;

// The sets with logic of their own.
extern const FurnitureProcs furniture_set_drinking_bird;
extern const FurnitureProcs furniture_set_noise_maker;
extern const FurnitureProcs furniture_set_punching_bag;
extern const FurnitureProcs furniture_set_toy_figure;
extern const FurnitureProcs furniture_set_gong;
extern const FurnitureProcs furniture_set_slot_machine;
extern const FurnitureProcs furniture_set_lawnmower;
extern const FurnitureProcs furniture_set_figure_fountain;
extern const FurnitureProcs furniture_set_lion_fountain;
extern const FurnitureProcs furniture_set_fireplace;
extern const FurnitureProcs furniture_set_shrine;
extern const FurnitureProcs furniture_set_campfire;
extern const FurnitureProcs furniture_set_television;
extern const FurnitureProcs furniture_set_cake;
extern const FurnitureProcs furniture_set_lidded_box;
extern const FurnitureProcs furniture_set_opening_toy;
extern const FurnitureProcs furniture_set_compass;
extern const FurnitureProcs furniture_set_stone_mask;
extern const FurnitureProcs furniture_set_ice_shaver;
extern const FurnitureProcs furniture_set_metronome;
extern const FurnitureProcs furniture_set_piggy_bank;
extern const FurnitureProcs furniture_set_roller;
extern const FurnitureProcs furniture_set_eased_switch;
extern const FurnitureProcs furniture_set_pinwheel;
extern const FurnitureProcs furniture_set_note_toy;
extern const FurnitureProcs furniture_set_pendulum_sound;
extern const FurnitureProcs furniture_set_frame_sound;
extern const FurnitureProcs furniture_set_chirp_sound;
extern const FurnitureProcs furniture_set_beacon;
extern const FurnitureProcs furniture_set_music_maker;
extern const FurnitureProcs furniture_set_exclusive_lamp;
extern const FurnitureProcs furniture_set_use_effect;
extern const FurnitureProcs furniture_set_effect_emitter;
extern const FurnitureProcs furniture_set_screen;
extern const FurnitureProcs furniture_set_timed_texture;
extern const FurnitureProcs furniture_set_sound_on_use;
extern const FurnitureProcs furniture_set_design;
extern const FurnitureProcs furniture_set_variant;
extern const FurnitureProcs furniture_set_age_scroll;
extern const FurnitureProcs furniture_set_water_colours;
extern const FurnitureProcs furniture_set_billboard;
extern const FurnitureProcs furniture_set_lit_model;
extern const FurnitureProcs furniture_set_empty;
extern const FurnitureProcs furniture_set_use_triggered;
extern const FurnitureProcs furniture_set_console_event;
extern const FurnitureProcs furniture_set_link_console;

// The values of a set (by furniture number) that its kind reads.
struct FurnitureSetValues {
    int16_t value;        // end frame (use-animated), instrument, chirp index, list count (static)
    uint8_t late_stop;    // the use-animated model rests half a frame into its animation
    uint8_t no_matrix;    // the draw does not load the matrix itself
    uint8_t loop_speed;   // the looped model sets speed 0.5 after every play
    uint8_t screen_timer; // the robot clock's face timer (period 4)
    uint8_t setup_opaque; // static: the opaque mode first; looped: both modes before the skeleton
    uint8_t segments;     // static: 1 segment 8 = the palette, 2 segments 8 and 9 = textures 0 and 1
};
FurnitureSetValues furniture_set_values(uint16_t number);
// The console family's kind and value bytes (index 0 outside 874..893).
uint8_t furniture_console_kind(uint16_t number);
uint8_t furniture_console_value(uint16_t number);
// The strike count of an hour (0-23) on a 12-hour dial.
int32_t furniture_strike_count(int32_t hour);

// Shared steps.
bool furniture_slot_silenced(const FurnitureSlot* slot); // states 12 to 15
// Fading water: mode and level from switch_on; each frame the level steps toward `level` (mode 1)
// or 0 and clamps there, the continuous sound plays in mode 1, and only at the target a use flips
// the mode (with switch sound 22 | old mode when `toggle_sound`).
void furniture_fade_ct(FurnitureSlot* slot, float level);
void furniture_fade_move(FurnitureSlot* slot, PlayState* play, float level, float step, uint16_t sound,
                         bool toggle_sound);
float furniture_frame_factor(PlayState* play);
// value += factor; while value >= period: value -= period.
void furniture_timer_add(float* value, float factor, float period);
// The set's skeleton and animation into the slot's keyframe player; false without model data.
bool furniture_build_model(FurnitureSlot* slot, const Skeleton* skeleton, const KeyAnimation* animation);
bool furniture_has_model(const FurnitureSlot* slot);
// keyframe_play when the slot has a model (1, the end, when it has none).
int32_t furniture_play(FurnitureSlot* slot);
void furniture_set_once(FurnitureSlot* slot, const KeyAnimation* animation);
void furniture_set_loop(FurnitureSlot* slot, const KeyAnimation* animation);
// The current matrix into a list; a display list call (nothing for null); a segment.
void furniture_put_matrix(PlayState* play, GraphList list);
void furniture_put_call(PlayState* play, GraphList list, const GfxCommand* part);
// Segments over what the sets draw: `bytes` bytes of data (a bank's texture or palette), a texture
// of the furniture's model data (its record bounds the reads), a 16-colour palette, and a list of
// `commands` commands from the frame's buffer (a tile scroll, the colours).
inline constexpr uint32_t kFurnitureBankTextureBytes = 512, kFurnitureBankPaletteBytes = 32,
                          kFurniturePaletteBytes = 32, kFurnitureColourListCommands = 4;
void furniture_put_segment(PlayState* play, GraphList list, int32_t segment, const void* address, uint64_t bytes);
void furniture_put_texture_segment(PlayState* play, GraphList list, int32_t segment, const void* texture);
void furniture_put_palette_segment(PlayState* play, GraphList list, int32_t segment, const uint16_t* palette);
void furniture_put_list_segment(PlayState* play, GraphList list, int32_t segment, const GfxCommand* shown,
                                uint32_t commands);
void furniture_put_colour(PlayState* play, GraphList list, uint32_t w0, uint32_t colour);
// The skeleton draw with the joint matrices of this frame's parity and the slot's callback pair.
void furniture_draw_skeleton(FurnitureSlot* slot, PlayState* play, bool callbacks);
// The n-th texture of the slot's model data (null when absent).
const void* furniture_model_texture(const FurnitureSlot* slot, int32_t n);
// Effect `type` at the slot's position raised by `height`, with the make slot's arguments.
void furniture_make_effect(const FurnitureSlot* slot, int32_t type, float height, int32_t priority, int16_t angle,
                           PlayState* play, int32_t argument, int16_t param_a, int16_t param_b);
// Debug register n (group n / 100, index n % 100); 0 without the registers.
int16_t furniture_debug_register(int32_t n);
