// The furniture procedure module: the procedure sets that the furniture records point to, the
// kinds they are built from and the helpers they share (joint callbacks, palette blending, scroll
// lists, switch and object sounds). The sets' models, textures and palettes are furniture asset
// data installed per furniture number; a set whose data is missing only skips what it would draw.
#pragma once

#include <cstdint>

#include "actor/furniture/furniture_manager.h"
#include "game/keyframe.h"

struct PlayState;
struct GraphContext;

// The model data of one furniture number's procedure set (null members: absent).
struct FurnitureProcModel {
    const Skeleton* skeleton;
    const KeyAnimation* animation;
    const KeyAnimation* animation_b; // a second animation (the lidded box's closing one)
    const GfxCommand* lists[5];      // the display lists the set's draw calls, in order
    const GfxCommand* parts[4];      // the joint parts (hands, glass, flame, blur disc, glow)
    const void* const* textures;     // the textures the set picks for its segments
    int32_t texture_count;
    const uint16_t* palettes[2]; // 16-colour RGB5A3 palettes in host order: off and on
    int32_t facing;              // the side the model faces in the catalogue (0-3)
};

// Per-number model data (kFurnitureNumbers pointers, null entries without data) and the data
// shared by several sets; null tables leave every set without data.
struct FurnitureProcShared {
    const void* small_textures[10];        // robot clock faces 0-3, robot stereo screens 4-7, reels 8-9
    const uint16_t* house_palettes[2][12]; // house-model off and on palettes
    const KeyAnimation* figure_idle;       // the sound figures' shared 9-frame idle animation
};
void furniture_proc_models_install(const FurnitureProcModel* const* models, const FurnitureProcShared* shared);
const FurnitureProcModel* furniture_proc_model(uint16_t number); // never null
const FurnitureProcShared* furniture_proc_shared(void);          // never null

// Clock-hand angles of the current time: one turn per hour and per 12 hours.
int16_t clock_minute_angle(void);
int16_t clock_hour_angle(void);

// What the sets ask of the contacts and carrying code and of the environment: the carrier of a
// slot during a carry (the table whose top carries it), the side of the manager's first contact
// (0 back, 2 front; -1 none), whether the environment's blend value has reached its reference and
// the carrier's turn since the carry started. Unset answers count as none.
struct FurnitureProcHooks {
    FurnitureSlot* (*carrier)(const FurnitureSlot* slot, FurnitureManager* manager);
    int32_t (*contact_side)(FurnitureManager* manager);
    bool (*env_value_reached)(void);
    uint16_t (*carried_turn)(const FurnitureSlot* slot, FurnitureManager* manager);
};
void furniture_procs_set_hooks(const FurnitureProcHooks* hooks);
// The hooks in place (an empty table while none are set).
const FurnitureProcHooks& furniture_procs_hooks(void);
int32_t furniture_proc_contact_side(void);
bool furniture_proc_env_value_reached(void);
FurnitureSlot* furniture_proc_carrier(const FurnitureSlot* slot);
// The carrier's turn since the carry started (its angle - carry_angle), 0 when not carried.
uint16_t furniture_proc_carried_turn(const FurnitureSlot* slot);

// Joint callbacks: the families, one entry per furniture copy (see furniture_joint_pair).
struct FurnitureJointPair {
    KeyframeJointCallback before;
    KeyframeJointCallback after;
};
// The joint-callback pair the draw of a furniture number uses ({null, null} for numbers without
// one).
FurnitureJointPair furniture_joint_pair(uint16_t number);

// Palettes.
void furniture_palette_blend(uint16_t* palette, const uint16_t* off, const uint16_t* on, FurnitureSlot* slot);
void furniture_palette_init(uint16_t* palette, const uint16_t* off, const uint16_t* on, FurnitureSlot* slot);
// Index 0-11 into the house palette tables.
int32_t furniture_house_palette_index(const FurnitureSlot* slot);

// Scroll lists (null when the frame's buffer is used up).
GfxCommand* furniture_tile_scroll_32x32(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play);
GfxCommand* furniture_tile_scroll_32x32_32x64(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play);
GfxCommand* furniture_tile_scroll_32x64_64x32(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play);
GfxCommand* furniture_tile_scroll_32x64_32x32(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play);
GfxCommand* furniture_tile_scroll_16x16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play);
GfxCommand* furniture_tile_scroll_8x32(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play);
GfxCommand* furniture_tile_scroll_8x8(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play);
GfxCommand* furniture_tile_scroll_16_one(int32_t x0, int32_t y0, PlayState* play);
GfxCommand* furniture_tile_scroll_by_age(int32_t width0, int32_t height0, int32_t step_x0, int32_t step_y0,
                                         int32_t width1, int32_t height1, int32_t step_x1, int32_t step_y1,
                                         PlayState* play, const FurnitureSlot* slot, int32_t phase);
// Pipe sync, primitive colour, environment colour and end, from the frame's buffer (null when
// it is used up).
GfxCommand* furniture_prim_env_colour_dl(PlayState* play, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha,
                                         uint8_t lod, uint8_t env_red, uint8_t env_green, uint8_t env_blue,
                                         uint8_t env_alpha);

// Small helpers.
void furniture_switch_sound(FurnitureSlot* slot);
void furniture_object_sound_start(FurnitureSlot* slot, int32_t kind, int32_t parameter);
void furniture_play_once_at_speed(SkeletonAnime* anime, const KeyAnimation* animation, float speed);
void furniture_turn_swing_kick(const FurnitureSlot* turning, FurnitureSlot* slot);
float furniture_moved_distance_xz(const FurnitureSlot* slot);

// The object sound of a slot: the byte it reports (255 none), its volume and pan from the camera,
// its progress (-2 none or ended, -1 not yet playing, else 0-1 of its cycle), its end.
uint8_t sound_object_report(const FurnitureSlot* slot);
void sound_object_update(const FurnitureSlot* slot, int32_t sound, const Vec3f* position);
float sound_object_progress(const FurnitureSlot* slot);
void sound_object_stop(const FurnitureSlot* slot);

// The procedure set of a furniture number (null for numbers without one).
const FurnitureProcs* furniture_procs_of(uint16_t number);

// The catalogue's furniture profile of a number (null past the numbers): no set-up procedure, the
// model's facing, the length of the record's texture animation.
struct catalogue_furniture_profile;
const catalogue_furniture_profile* furniture_catalogue_profile(int32_t number);
// Installs the module's tables into the program (the catalogue's profile lookup).
void furniture_procs_install(void);

// Declares the per-number model data and the shared data as game data tables; the hook installs
// them.
void furniture_proc_data_tables(void);
