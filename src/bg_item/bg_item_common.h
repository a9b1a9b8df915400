// The field item layer's shared body: the items lying on the near blocks kept as one draw list per
// block (rebuilt on change, culled and replayed each frame), its tables, the ground animations of
// items and the service table it publishes. The four layer actors (plain, blossom, winter, festive)
// differ only by their variant record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "console/mtx/mtx.h"
#include "game/m_actor.h"
#include "game/m_field_near.h"
#include "static/gamemath/gamemath.h"
#include "static/libbrakon/gfxemu/gfx_command.h"

struct PlayState;
struct GraphContext;
struct field_item_layer;
struct field_item_data;
struct field_item_draw_entry;

inline constexpr int kFieldItemKinds = 125;   // head-array room (the festive layer uses 125)
inline constexpr int kFieldItemEntries = 257; // entry 0 is the sentinel
inline constexpr int16_t kFieldItemChainEnd = 256;
inline constexpr int kFieldItemPoolA = 19;
inline constexpr int kFieldItemPoolB = 6;
inline constexpr int kFieldItemGrowths = 13;
inline constexpr int kFieldItemRocks = 5;
inline constexpr int kFieldItemFades = 3;
inline constexpr int kFieldItemPalettes = 9;
// A palette's 16 entries of two bytes, as the layer loads each.
inline constexpr uint64_t kFieldItemPaletteBytes = 32;

// One part of an item model: its draw procedure and the material and geometry list indices. The
// models are game data, so a part names its procedure by its number in field_item_part_procedures.
struct field_item_model_part;
using FieldItemPartDraw = void (*)(const field_item_model_part* part, const struct field_item_model* model,
                                   struct FieldItemPartContext* context);
enum FieldItemPartProcedure : uint8_t {
    FIELD_ITEM_PART_BODY,   // field_item_part_draw
    FIELD_ITEM_PART_SHADOW, // field_item_shadow_part_draw
    FIELD_ITEM_PART_LIT,    // field_item_light_part_draw
    FIELD_ITEM_PART_PROCEDURES,
};
struct field_item_model_part {
    uint8_t procedure;
    uint8_t material;
    uint8_t geometry;
};

struct field_item_model {
    const GfxCommand* const* segments; // display lists by index
    int32_t part_count;
    const field_item_model_part* const* parts;
    int32_t shadow_vertex_count;
    const GfxVertex* shadow_vertices;
    float shadow_skew;
    const uint8_t* shadow_flags; // 1 = skewed
    const field_item_model_part* shadow_part;
};

struct field_item_draw_kind {
    const field_item_model* model;
    uint8_t flags; // 2: jittered off the unit centre
};

struct field_item_code_record {
    uint8_t variant;
    int16_t kind;
    const float* x_offsets;
    const float* z_offsets;
};

struct field_item_light {
    int16_t base_colour;
    int16_t current_colour;
};

struct field_item_draw_entry {
    Matrix4f matrix;
    field_item_light* light;
    int16_t next;
    uint8_t culled;
    uint8_t variant;
};

struct field_item_block_draw {
    field_item_draw_entry entries[kFieldItemEntries];
    uint16_t* heads;
    int16_t kind_count;
    int16_t active;
    uint8_t column, row;
};

// The variant of a layer: profile, bank, kind numbering and the few behaviours that differ.
struct FieldItemVariant {
    int16_t profile;
    int16_t bank;
    int16_t kind_count;   // kinds drawn: 0 .. kind_count - 1 (122 or 124)
    int16_t none_kind;    // ends a classification (122 or 124)
    int16_t default_kind; // 121 or 123
    int16_t goods_base;   // item_icon_kind + this (68 or 70)
    field_item_draw_kind* kinds;
    bool festive;       // renumbered kinds, lit trees
    bool refill_blocks; // the winter layer fills its near set twice at construction
    Vec3f sparkle_offset;
    const uint8_t* focus_cull; // one byte per kind: 1 when the settled camera may hide it
};

// Animation records (their algorithms in bg_item_anim.cpp).
struct field_item_flight;
using FieldItemFlightProc = void (*)(field_item_flight* f, field_item_data* d, PlayState* play);
struct field_item_flight {
    FieldItemFlightProc move, draw, end;
    int16_t landing_code, drawn_code;
    Vec3f position, target, scale, offset;
    RotAngles angles;
    float t;
    int16_t duration;
    float wobble_amplitude;
    uint16_t wobble_phase;
    int16_t wobble_speed;
    int16_t direction;
    float speed;
    float gravity_t;
    float gravity;
    uint16_t flags;
    int16_t bounces;
    int16_t fade_speed;
    uint8_t alpha;
    int16_t target_code;
    uint16_t fade_counter;
    float fade_start;
    float bounce_factor;
    int16_t sound_delay;
    float height_difference;
    float wait;
    float sound_countdown;
    Actor* attached;
    float honey_timer;
    int16_t start_delay;
    Vec3f start;
    float speed_copy;
    float vertical_speed;
};

struct field_item_pop {
    Vec3f position;
    float scale;
    int16_t mode; // 0 idle, 1 open, 2 close
    int16_t hole_code;
    int16_t item_code;
    uint16_t count;
    uint16_t duration;
    int16_t delay;
};

struct field_item_growth {
    Vec3f position;
    float scale;
    int16_t kind; // 0 free, 1-4
    int16_t code;
    int16_t counter;
    int16_t tag;
};

struct field_item_hole_effect {
    Vec3f position;
    int16_t code;
    uint16_t state; // 0 idle, 1-6
};

struct field_item_rock {
    Vec3f position;
    float amplitude;
    int16_t direction;
    int16_t code;
    int16_t phase;
    int16_t speed;
    int16_t state; // 0 free, 1 shaking, 2 settled
    int16_t shake_counter;
    int16_t window_left;
    int16_t window;
    int16_t hits;
};

struct field_item_fade {
    Vec3f position;
    int16_t code;
    uint8_t alpha;
    uint8_t state;
    float elapsed;
};

struct field_item_data {
    field_item_block_draw blocks[4];
    uint8_t shake_budget[4][256];
    FieldViewRecord near; // the near-block set
    field_item_draw_kind* draw_kinds;
    const void* code_tables;
    const float* unit_centres;
    const uint8_t* palettes[kFieldItemPalettes];
    int16_t bank;
    field_item_flight* pool_a;
    int16_t pool_a_count;
    field_item_flight* pool_b;
    int16_t pool_b_count;
    field_item_growth growths[kFieldItemGrowths];
    field_item_flight flights_a[kFieldItemPoolA];
    field_item_flight flights_b[kFieldItemPoolB];
    field_item_pop pop;
    field_item_hole_effect hole_effect;
    field_item_rock rocks[kFieldItemRocks];
    field_item_fade fades[kFieldItemFades];
    bool (*focus_cull_kind)(const field_item_data* d, int32_t kind);
    field_item_layer* self;
    uint16_t frame_flags;
    int32_t draw_of_slot[4];
    const FieldItemVariant* variant;
    PlayState* play; // the play state of the last construction or move
};

struct field_item_service_table;

// The layer instance: the actor head, the data, and each block record's heads and lights.
struct field_item_layer {
    Actor actor;
    field_item_data data;
    uint16_t heads[4][kFieldItemKinds];
    field_item_light lights[4][kFieldItemEntries];
};

// What a part's draw procedure writes with.
struct FieldItemPartContext {
    GfxCommand** cursor;
    GfxCommand* limit;
    GraphContext* graph;
    const field_item_block_draw* block;
    int32_t kind;
    const GfxVertex* skewed; // the shadow vertex copy
};

// ---- Tables ------------------------------------------------------------------------------------
extern const float field_item_unit_centres[16];
extern const float field_item_unit_edges[16];
extern const float field_item_jitter_x[16];
extern const float field_item_jitter_z[16];
// Holes: codes 17-41 and the special hole 93.
inline bool field_item_is_hole(int32_t code) { return (code >= 17 && code <= 41) || code == 93; }
// The codes drawn off their unit centre by the jitter table.
inline bool field_item_jittered_code(int32_t code) {
    return (code >= 8 && code <= 10) || (code >= 9492 && code <= 9499);
}
// The jitter index of a unit: (row & 3) + (column & 3) x 4.
inline int32_t field_item_jitter_index(int32_t column, int32_t row) { return (row & 3) + (column & 3) * 4; }
// The variants: plain (1), blossom (79), winter (80), festive (81).
extern const FieldItemVariant field_item_variant_plain;
extern const FieldItemVariant field_item_variant_cherry;
extern const FieldItemVariant field_item_variant_winter;
extern const FieldItemVariant field_item_variant_xmas;
// The variant of a layer profile (the plain one for any other id).
const FieldItemVariant* field_item_variant_of(int16_t profile);
// The draw-kind tables the game data file fills with models (null: nothing drawn).
extern field_item_draw_kind field_item_draw_kinds_plain[123];
extern field_item_draw_kind field_item_draw_kinds_cherry[123];
extern field_item_draw_kind field_item_draw_kinds_winter[123];
extern field_item_draw_kind field_item_draw_kinds_xmas[125];
// Palettes of the hole kinds (slots 4 and 5), each of kFieldItemPaletteBytes at least.
extern const uint8_t* field_item_hole_palettes[2];
// Declares the draw kinds' models and the hole palettes to the game data file.
void field_item_data_tables(void);

// The shake budget of a code: 0 for an empty unit, 255 for one not in the table.
uint8_t field_item_shake_budget_of(uint16_t code);
bool field_item_code_drawable(uint16_t code);
// The record of a code on a unit with that attribute word (plain numbering unless a variant is given).
field_item_code_record field_item_code_record_of(uint16_t code, uint32_t attribute_word,
                                                 const FieldItemVariant* variant = nullptr);

// ---- The layer -----------------------------------------------------------------------------------
extern const ActorProfile field_item_profile_plain;
extern const ActorProfile field_item_profile_cherry;
extern const ActorProfile field_item_profile_winter;
extern const ActorProfile field_item_profile_xmas;
// Registers the four layer profiles and the two display profiles.
void field_item_layers_install(void);

void field_item_layer_ct(Actor* actor, PlayState* play);
void field_item_layer_dt(Actor* actor, PlayState* play);
void field_item_layer_move(Actor* actor, PlayState* play);
void field_item_layer_draw(Actor* actor, PlayState* play);

// The shared fractional step accumulator of the layers.
extern float field_item_step_fraction;

void field_item_fill_budgets(field_item_data* d, int32_t slot);
void field_item_follow_blocks(field_item_data* d, PlayState* play);
void field_item_refresh_blocks(field_item_data* d, int32_t request);
void field_item_build_block_draw(field_item_data* d, int32_t record, int32_t slot);
void field_item_cull(field_item_data* d, PlayState* play);
// Turns the hole codes (17-41, 93) of a block into 0; and its honeycombs (98).
void field_item_block_clear_holes(uint16_t* items);
void field_item_block_clear_honeycombs(uint16_t* items);
void field_item_set_unit_heights(void);

// One model outside the block lists (before and after write into the list drawn to).
using FieldItemListProc = void (*)(GfxCommand** cursor, void* user);
void field_item_draw_model(PlayState* play, field_item_data* d, uint16_t code, const Vec3f* position,
                           const RotAngles* angles, const Vec3f* scale, uint8_t alpha, FieldItemListProc before,
                           FieldItemListProc after, void* user);
void field_item_draw_model_shadow(PlayState* play, field_item_data* d, uint16_t code, const Vec3f* position,
                                  const RotAngles* angles, const Vec3f* scale, uint8_t alpha, float skew,
                                  const uint8_t colour[4]);
// n shadow vertices copied into the frame's tail with the flagged x moved by int(skew x amount);
// null when the tail has no room.
GfxVertex* field_item_skew_vertices(GraphContext* graph, const field_item_model* model, float skew);

void field_item_part_draw(const field_item_model_part* part, const field_item_model* model,
                          FieldItemPartContext* context);
void field_item_shadow_part_draw(const field_item_model_part* part, const field_item_model* model,
                                 FieldItemPartContext* context);
void field_item_light_part_draw(const field_item_model_part* part, const field_item_model* model,
                                FieldItemPartContext* context);
extern const FieldItemPartDraw field_item_part_procedures[FIELD_ITEM_PART_PROCEDURES];
// Runs a part's draw procedure; a number past the table draws nothing.
void field_item_part_run(const field_item_model_part* part, const field_item_model* model,
                         FieldItemPartContext* context);

// The published service table (null while no layer lives).
field_item_service_table* field_item_service(void);
