// Furniture records and item codes: the per-number record table that the asset catalogue fills,
// the code rules (numbers, facings, size classes, held-item variants), the footprints and edge
// table of the size kinds and the small per-number tables.
#pragma once

#include <cstdint>

struct FurnitureSlot;
struct FurnitureManager;
struct GfxCommand;
struct KeyAnimation;
struct PlayState;
struct Skeleton;

inline constexpr int32_t kFurnitureNumbers = 1266;

// Behaviour flags of a record (at most one per record).
enum : uint16_t {
    kFurnitureStorageA = 0x0001,
    kFurnitureStorageB = 0x0002,
    kFurnitureStorageC = 0x0004,
    kFurnitureDiscPlayer = 0x0008,
    kFurnitureNotSolid = 0x0010,
    kFurnitureSwitchKept = 0x0020,
    kFurnitureSceneOffset = 0x0400,
    kFurnitureToggle = 0x0800,
    kFurniturePlacedOff = 0x1000,
    kFurnitureToggleB = 0x2000,
    kFurnitureMusicMaker = 0x4000,
    kFurnitureToggleSound = 0x8000,
    kFurnitureContents = 0x000F, // the kinds that keep up to three items
};

struct FurnitureProcs {
    void (*ct)(FurnitureSlot* slot, uint8_t* bank);
    void (*move)(FurnitureSlot* slot, FurnitureManager* manager, PlayState* play, uint8_t* bank);
    void (*draw)(FurnitureSlot* slot, FurnitureManager* manager, PlayState* play, uint8_t* bank);
    void (*dt)(FurnitureSlot* slot, uint8_t* bank);
    void (*bank_ct)(uint16_t code, uint8_t* bank, uint8_t* bank_b, int32_t bank_index);
};

struct FurnitureSkeleton {
    const Skeleton* skeleton;
    const KeyAnimation* animation;
};
struct FurnitureTextureAnim {
    const void* const* frames;
    int32_t frame_count;
};

struct FurnitureRecord {
    const GfxCommand* dl_opaque_a;
    const GfxCommand* dl_opaque_b;
    const GfxCommand* dl_xlu_a;
    const GfxCommand* dl_xlu_b;
    const void* texture;
    const void* palette;
    const FurnitureSkeleton* skeleton;
    const FurnitureTextureAnim* anim;
    float top_height;
    float model_scale;
    uint8_t size_kind; // 3 two units, 4 one unit, 5 two by two
    uint8_t collision_kind;
    uint8_t tall;
    uint8_t light_kind;
    uint8_t contact_kind;
    uint8_t spare;
    uint16_t flags;
    const FurnitureProcs* procs;
};

// The record table (kFurnitureNumbers pointers, null entries use the default record; a record
// without procedures gets the procedure set of its number) and the top kinds (kFurnitureNumbers
// bytes: 1 a table, 2 small furniture, 0 neither); null tables give the default record and top
// kind 0 for every number.
void furniture_install_records(const FurnitureRecord* const* records, const uint8_t* top_kinds);
const FurnitureRecord* furniture_record(uint16_t number);
const FurnitureRecord* furniture_default_record(void);
int32_t furniture_top_kind(int32_t number);

// Item codes: furniture is 0x1000-0x1FFF and 0x3000-0x3FFF; the low two bits are the facing.
bool furniture_is_code(uint16_t code);
// The number of a furniture code (up to 2,047 for the second range), -1 for other codes.
int32_t furniture_number_of_code(uint16_t code);
bool furniture_items_same(uint16_t a, uint16_t b);
uint16_t furniture_item_with_facing(uint16_t code, int32_t facing);
// The size class of a code (-1 not furniture, 0 size kind 4, 2 size kind 5, 1 any other); the
// town reaches it as furniture_item_size_class through the furniture services.
int32_t furniture_item_size_class_of_record(uint16_t code);
uint16_t furniture_code_of_number(uint16_t number, int32_t facing);
int32_t furniture_item_variant(uint16_t code);
bool furniture_is_draw_exception(uint16_t number);
uint8_t furniture_draw_param(uint16_t number);
int32_t furniture_music_kind(uint16_t number);
// The opening (close 0) or closing (close 1) sound of a storage furniture by its flag: 1070 and
// 1071 for kind A, 1068 and 1069 for the other storage kinds; -1 for any other furniture.
int32_t furniture_storage_sound(int32_t number, int32_t close);

// Footprints: kinds 0-3 two units (a with a - 16, a - 1, a + 16, a + 1), 4 one unit, 5 two by two.
int32_t furniture_footprint_of(int32_t size_kind, int32_t facing);
// The unit indexes (x + 16 z) a footprint covers from an anchor; returns their count.
int32_t furniture_footprint_units(int32_t footprint, int32_t anchor, int32_t* out);

// The edge distances of a size kind from the anchor towards -z, -x, +z, +x, then the end
// fractions of the z-facing and the x-facing edges.
struct FurnitureEdgeSpan {
    float to_minus_z, to_minus_x, to_plus_z, to_plus_x;
    float end_z, end_x;
};
const FurnitureEdgeSpan& furniture_edge_span(int32_t size_kind);

// Declares the record table and the top kinds as game data tables; the hook installs them.
void furniture_record_data_tables(void);
