#include "game/m_fieldgen.h"

#include "game/common_block.h"
#include "game/later_parts.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"

namespace {

// Edge pairs (edge unit, inward unit) of profiles 1-5 for edges top, left, bottom, right.
struct Pair {
    uint8_t edge, inward;
};
constexpr uint8_t kPairCount[6] = {0, 1, 1, 2, 2, 3};
constexpr Pair kPairs[6][4][3] = {
    {},
    {{{7, 23}}, {{112, 113}}, {{247, 231}}, {{127, 126}}},
    {{{7, 23}}, {{144, 145}}, {{247, 231}}, {{159, 158}}},
    {{{5, 21}, {12, 28}}, {{80, 81}, {192, 193}}, {{245, 229}, {252, 236}}, {{95, 94}, {207, 206}}},
    {{{2, 18}, {11, 27}}, {{32, 33}, {176, 177}}, {{242, 226}, {251, 235}}, {{47, 46}, {191, 190}}},
    {{{2, 18}, {8, 24}, {12, 28}},
     {{32, 33}, {128, 129}, {192, 193}},
     {{242, 226}, {248, 232}, {252, 236}},
     {{47, 46}, {143, 142}, {207, 206}}},
};

uint8_t edge_profile(int32_t kind, int32_t edge) {
    const FieldGameData* d = field_game_data();
    if (d == nullptr || d->edge_profiles == nullptr || kind < 0 || kind > 107 || edge < 0 || edge > 3) return 0;
    return d->edge_profiles[kind][edge];
}

} // namespace

const uint8_t* fieldgen_block_variant(int32_t* count, int32_t kind, int32_t edge) {
    const uint8_t profile = edge_profile(kind, edge);
    if (profile > 5) {
        *count = 0;
        return nullptr;
    }
    *count = kPairCount[profile];
    return &kPairs[profile][edge < 0 || edge > 3 ? 0 : edge][0].edge;
}

bool fieldgen_block_edge_fix(int32_t kind, uint32_t* attrs) {
    bool unchanged = true;
    for (int32_t edge = 0; edge < 4; edge++) {
        int32_t n;
        const uint8_t* pairs = fieldgen_block_variant(&n, kind, edge);
        for (int32_t i = 0; i < 2 * n; i++) {
            const uint8_t u = pairs[i];
            if (m_collision_bg_ground_class(attrs[u], u) <= 0) continue;
            const uint32_t before = attrs[u];
            m_collision_bg_attr_wear(&attrs[u]);
            if (attrs[u] != before) unchanged = false;
        }
    }
    return unchanged;
}

void fieldgen_town_edge_fix(void) {
    if (common_data.save.header.scene != 7 || field_current == nullptr) return;
    for (int32_t r = 1; r <= field_current->rows - 2; r++)
        for (int32_t c = 1; c <= field_current->columns - 2; c++)
            if (uint32_t* attrs = field_block_unit_attrs(c, r))
                fieldgen_block_edge_fix(field_town_kinds[c + 7 * r], attrs);
}

int32_t fieldgen_river_direction(int32_t kind) {
    const uint32_t f = fieldgen_kind_flags(kind);
    static constexpr uint32_t kBits[] = {0x800000, 0x1000000, 0x2000000, 0x4000000, 0x8000000, 0x10000000, 0x20000000};
    static constexpr int32_t kDirs[] = {2, 3, 1, 3, 2, 1, 2};
    for (int i = 0; i < 7; i++)
        if (f & kBits[i]) return kDirs[i];
    return 100;
}

uint32_t fieldgen_kind_flags(int32_t kind) { return field_kind_flags_of(kind); }

bool fieldgen_town_top_is_level2(void) { return (common_data.save.town_blocks[0] >> 14) == 2; }

uint16_t fieldgen_find_type_row(uint16_t model, uint8_t kind) {
    const FieldGameData* d = field_game_data();
    if (d == nullptr || d->type_rows == nullptr) return 0;
    for (int32_t i = 0; i < d->type_row_count; i++)
        if (d->type_rows[i].model == model && d->type_rows[i].kind == kind) return static_cast<uint16_t>(i);
    return 0;
}

void fieldgen_set_island_blocks(void) {
    int32_t c, r;
    if (!field_find_block_of_kind(&c, &r, 0x80000000u)) return;
    const uint8_t left = common_data.save.island[0x18C8];
    const uint8_t right = common_data.save.island[0x18C9];
    uint16_t* cell = &common_data.save.town_blocks[c + 7 * r];
    *cell =
        static_cast<uint16_t>((*cell & 0xC000) | fieldgen_find_type_row(static_cast<uint16_t>(0x74 + (left & 3)), 98));
    if (c < 6) {
        uint16_t* next = cell + 1;
        *next = static_cast<uint16_t>((*next & 0xC000) |
                                      fieldgen_find_type_row(static_cast<uint16_t>(0x70 + (right & 3)), 99));
    }
}

bool fieldgen_block_sound_point_unit(int32_t* ux, int32_t* uz, int32_t column, int32_t row) {
    const FieldSoundPoint* points = field_block_sound_points(column, row);
    if (points == nullptr) return false;
    for (int i = 0; i < 6; i++)
        if (points[i].code == 3) {
            const Vec3f p{points[i].x, points[i].y, points[i].z};
            field_pos_to_unit(ux, uz, &p);
            return true;
        }
    return false;
}

namespace {
uint8_t g_grid[70];
bool g_template = false;
} // namespace

const uint8_t* fieldgen_last_grid(void) { return g_grid; }
bool fieldgen_last_was_template(void) { return g_template; }

void fieldgen_generate(uint16_t* numbers, const FieldTypeRow*, int32_t) {
    for (int32_t i = 0; i < 70; i++) numbers[i] = 1;
}
