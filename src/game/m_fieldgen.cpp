/*
 * Builds the town as a grid of 7 columns by 10 rows of kind codes and turns it into 16-bit block
 * numbers, a level in the top two bits over a type row. fieldgen_generate lays a cliff, then a
 * river across it, or copies a template; features then adds bridges, ramps and special blocks, and
 * block_numbers picks the type rows. Layout steps that fail return false, and the whole layout is
 * drawn again until every feature bit is set. The functions before the generator work on finished
 * blocks: edge attributes, flags, type lookups and the two island blocks.
 */
#include "game/m_fieldgen.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "static/gamemath/gamemath.h"

#include <cstring>

namespace {

// Edge pairs (edge unit, inward unit) of profiles 1-5 for edges top, left, bottom, right.
struct Pair {
    uint8_t edge, inward;
};
// Pairs in use per profile; profile 0 has none. Units count 16 to a row, so on the top edge 7
// pairs with 23 one row in, and on the right edge 127 pairs with 126 one column in.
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

// Missing data or a kind or edge out of range yields profile 0, which callers see as an edge with
// no pairs.
uint8_t edge_profile(int32_t kind, int32_t edge) {
    const FieldGameData* d = field_game_data();
    if (d == nullptr || d->edge_profiles == nullptr || kind < 0 || kind > 107 || edge < 0 || edge > 3) return 0;
    return d->edge_profiles[kind][edge];
}

} // namespace

// Returns the pairs as a flat byte run, edge unit then inward unit, so a caller reads 2 * count
// bytes. A profile above 5 gives null with count 0; profile 0 gives a valid pointer, also with
// count 0.
const uint8_t* fieldgen_block_variant(int32_t* count, int32_t kind, int32_t edge) {
    const uint8_t profile = edge_profile(kind, edge);
    if (profile > 5) {
        *count = 0;
        return nullptr;
    }
    *count = kPairCount[profile];
    // An edge outside 0 to 3 already has count 0 here, so entry 0 only keeps the index within the
    // table.
    return &kPairs[profile][edge < 0 || edge > 3 ? 0 : edge][0].edge;
}

// Wears the edge and inward units of all four edges whose ground class is above 0. Returns true
// when no attribute changed, not when something was fixed.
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

// Covers only the inner blocks, leaving the outer ring of rows and columns alone. Blocks without
// unit attributes are skipped.
void fieldgen_town_edge_fix(void) {
    if (common_data.save.header.scene != 7 || field_current == nullptr) return;
    for (int32_t r = 1; r <= field_current->rows - 2; r++)
        for (int32_t c = 1; c <= field_current->columns - 2; c++)
            if (uint32_t* attrs = field_block_unit_attrs(c, r))
                fieldgen_block_edge_fix(field_town_kinds[c + 7 * r], attrs);
}

// Directions are 0 for z - 1, 1 for x - 1, 2 for z + 1 and 3 for x + 1. The seven bits stand in
// the order of kRiverDir, the lowest matching bit wins, and 100 means that none is set.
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

// Returns the first row matching both model and kind. A miss also returns 0, so the caller can't
// tell it from a match in row 0.
uint16_t fieldgen_find_type_row(uint16_t model, uint8_t kind) {
    const FieldGameData* d = field_game_data();
    if (d == nullptr || d->type_rows == nullptr) return 0;
    for (int32_t i = 0; i < d->type_row_count; i++)
        if (d->type_rows[i].model == model && d->type_rows[i].kind == kind) return static_cast<uint16_t>(i);
    return 0;
}

// Rebuilds the two island blocks from their saved two-bit choices, the reverse of what
// block_numbers stores: a left value of 2 gives model 0x74 + 2 = 118 with kind 98. The level bits
// of each cell are kept.
void fieldgen_set_island_blocks(void) {
    int32_t c, r;
    if (!field_find_block_of_kind(&c, &r, 0x80000000u)) return;
    const uint8_t left = common_data.save.island[0x18C8];
    const uint8_t right = common_data.save.island[0x18C9];
    uint16_t* cell = &common_data.save.town_blocks[c + 7 * r];
    *cell =
        static_cast<uint16_t>((*cell & 0xC000) | fieldgen_find_type_row(static_cast<uint16_t>(0x74 + (left & 3)), 98));
    // In column 6 the next cell would belong to the following row, so the right half is written
    // only up to column 5.
    if (c < 6) {
        uint16_t* next = cell + 1;
        *next = static_cast<uint16_t>((*next & 0xC000) |
                                      fieldgen_find_type_row(static_cast<uint16_t>(0x70 + (right & 3)), 99));
    }
}

// Takes the first of the block's six points with code 3 and converts its position to a unit. On
// false, ux and uz are left unwritten.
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

// The last generated layout, indexed x + 7 * z. It stays valid after generation so that
// fieldgen_last_grid can hand it out.
uint8_t g_grid[70];
bool g_template = false;

// Scales and truncates, giving 0 to n - 1 as long as random_float01 stays below 1.
int32_t rnd(int32_t n) { return static_cast<int32_t>(random_float01() * static_cast<float>(n)); }

// Steps for directions 0 to 3: up a row, left, down a row, right.
constexpr int8_t kDx[4] = {0, -1, 0, 1}, kDz[4] = {-1, 0, 1, 0};

// Cliff and river pieces: direction and followers.
constexpr int8_t kCliffDir[7] = {3, 0, 0, 3, 2, 2, 3};
constexpr int8_t kRiverDir[7] = {2, 3, 1, 3, 2, 1, 2};
// Row c - 15 lists the pieces that may come next; a 0 in the third place means only two choices.
// Piece 16 leads up, so 17 (up again) or 18 (turning east) follows. In kRiverFollow the first
// entry is the straight piece 40, 41 or 42, which make_river relies on at cliffs.
constexpr uint8_t kCliffFollow[7][3] = {{15, 16, 19}, {17, 18, 0}, {17, 18, 0}, {15, 16, 19},
                                        {20, 21, 0},  {20, 21, 0}, {15, 16, 19}};
constexpr uint8_t kRiverFollow[7][3] = {{40, 43, 45}, {41, 44, 0}, {42, 46, 0}, {41, 44, 0},
                                        {40, 43, 45}, {42, 46, 0}, {40, 43, 45}};

int32_t follower_count(const uint8_t* f) { return f[2] != 0 ? 3 : 2; }

uint8_t& at(uint8_t* g, int32_t x, int32_t z) { return g[x + 7 * z]; }
bool inside(int32_t x, int32_t z, int32_t x0, int32_t x1, int32_t z0, int32_t z1) {
    return x >= x0 && x <= x1 && z >= z0 && z <= z1;
}

bool is_cliff_family(uint8_t c) { return (c >= 15 && c <= 38) || (c >= 54 && c <= 60); }
bool is_cliff_piece(uint8_t c) { return c >= 15 && c <= 21; }
bool is_river(uint8_t c) { return c >= 40 && c <= 46; }
bool is_waterfall(uint8_t c) { return c >= 22 && c <= 38; }

// Maps plain pieces, waterfalls and ramps back to the piece 0 to 6 beneath them, so a cliff can
// still be walked after its cells were replaced. For example 37 gives 5, undoing waterfall(42,
// 20). Other codes give -1.
int32_t cliff_piece_number(uint8_t c) {
    if (c >= 15 && c <= 21) return c - 15;
    if (c >= 22 && c <= 28) return c - 22;
    if (c >= 29 && c <= 33) return c - 29;
    if (c == 34) return 0;
    if (c >= 35 && c <= 38) return c - 32;
    if (c >= 54 && c <= 60) return c - 54;
    return -1;
}

// The waterfall of a river piece crossing a cliff piece; 0 for none.
uint8_t waterfall(uint8_t river, uint8_t cliff) {
    const int32_t p = cliff - 15;
    if (p < 0 || p > 6) return 0;
    if (river == 40) return static_cast<uint8_t>(22 + p);
    if (river == 41) return p <= 4 ? static_cast<uint8_t>(29 + p) : 0;
    if (river == 42) return p == 0 ? 34 : (p >= 3 ? static_cast<uint8_t>(32 + p) : 0);
    return 0;
}

// Uses the loaded grid if there is one, otherwise builds the same size of layout from constants: a
// border, 39 as free ground and 14 at (3, 2), a cell that the cliff and river must not enter.
void base_grid(uint8_t* g) {
    const FieldGameData* d = field_game_data();
    if (d != nullptr && d->base_grid != nullptr) {
        std::memcpy(g, d->base_grid, 70);
        return;
    }
    static constexpr uint8_t kRow0[7] = {5, 0, 0, 0, 0, 0, 8};
    static constexpr uint8_t kRow1[7] = {9, 12, 12, 11, 12, 12, 10};
    static constexpr uint8_t kRows789[3][7] = {
        {101, 101, 101, 101, 101, 101, 101}, {83, 83, 83, 102, 98, 99, 102}, {83, 83, 83, 103, 103, 103, 103}};
    for (int32_t x = 0; x < 7; x++) {
        at(g, x, 0) = kRow0[x];
        at(g, x, 1) = kRow1[x];
        for (int32_t z = 2; z <= 6; z++) at(g, x, z) = x == 0 ? 2 : (x == 6 ? 4 : 39);
        for (int32_t k = 0; k < 3; k++) at(g, x, 7 + k) = kRows789[k][x];
    }
    at(g, 3, 2) = 14;
}

// Draws a cliff from column 1 to column 5 within rows 2 to 5, closed by 61 on the left and 62 on
// the right. On false the grid is half drawn, but the next call starts again from base_grid.
bool make_cliff(uint8_t* g) {
    base_grid(g);
    const int32_t r = 2 + rnd(4);
    uint8_t first;
    // The starting row limits the first piece: row 2 must not get 16, whose step up would leave
    // the allowed rows, and row 5 must not get 19, whose step down would.
    if (r <= 3) {
        static constexpr uint8_t k[] = {15, 19};
        first = k[rnd(2)];
    } else if (r == 4) {
        static constexpr uint8_t k[] = {15, 16, 19};
        first = k[rnd(3)];
    } else {
        static constexpr uint8_t k[] = {15, 16};
        first = k[rnd(2)];
    }
    at(g, 1, r) = first;
    at(g, 0, r) = 61;
    int32_t x = 1, z = r;
    uint8_t piece = first;
    for (int32_t guard = 0; x != 5 && guard < 64; guard++) {
        const uint8_t* fol = kCliffFollow[piece - 15];
        const uint8_t f = fol[rnd(follower_count(fol))];
        const int32_t nx = x + kDx[kCliffDir[piece - 15]], nz = z + kDz[kCliffDir[piece - 15]];
        // The next cell must still be free ground, which also stops the cliff from crossing
        // itself.
        if (!inside(nx, nz, 1, 5, 2, 5) || at(g, nx, nz) != 39) return false;
        // Looks one step past the new piece, so that it can't lead out of rows 2 to 5 or into the
        // 14. Column 6 is allowed here because the cliff leaves there.
        const int32_t ax = nx + kDx[kCliffDir[f - 15]], az = nz + kDz[kCliffDir[f - 15]];
        if (!inside(ax, az, 1, 6, 2, 5) || at(g, ax, az) == 14) return false;
        at(g, nx, nz) = f;
        x = nx;
        z = nz;
        piece = f;
    }
    if (x != 5) return false;
    // The column-5 piece with the largest z must lead east.
    int32_t lz = -1;
    for (int32_t zz = 5; zz >= 2 && lz < 0; zz--)
        if (is_cliff_piece(at(g, 5, zz))) lz = zz;
    if (lz < 0) return false;
    const uint8_t last = at(g, 5, lz);
    int32_t end_z = lz;
    // A last piece that leads up or down needs one more to turn it east. For example 19 at (5, 3)
    // gets 21 at (5, 4), and 62 goes to (6, 4). The look-ahead above has already checked that
    // cell.
    if (kCliffDir[last - 15] != 3) {
        const uint8_t* fol = kCliffFollow[last - 15];
        for (int32_t i = 0; i < follower_count(fol); i++)
            if (kCliffDir[fol[i] - 15] == 3) {
                end_z = lz + kDz[kCliffDir[last - 15]];
                at(g, 5, end_z) = fol[i];
                break;
            }
    }
    at(g, 6, end_z) = 62;
    // Walk it from (1, r): it must end at x = 6 on another row.
    x = 1;
    z = r;
    for (int32_t guard = 0; guard < 70; guard++) {
        const uint8_t c = at(g, x, z);
        // Ending on the starting row is refused, so a cliff with no net rise or fall is drawn
        // again.
        if (c == 62) return x == 6 && z != r;
        const int32_t p = cliff_piece_number(c);
        if (p < 0) return false;
        x += kDx[kCliffDir[p]];
        z += kDz[kCliffDir[p]];
        if (!inside(x, z, 0, 6, 0, 9)) return false;
    }
    return false;
}

// 1: river made into g (merged); 0: start over from a new cliff.
bool make_river(uint8_t* g) {
    // The river is drawn in a copy while g keeps the cliff for the crossing tests. g is written
    // only in the final merge, so a failure leaves it as it was.
    uint8_t r[70];
    std::memcpy(r, g, 70);
    static constexpr int8_t kColumns[] = {1, 2, 4, 5};
    static constexpr uint8_t kStarts[] = {40, 43, 45};
    int32_t d = 0;
    uint8_t a = 0;
    for (;;) {
        d = kColumns[rnd(4)];
        a = kStarts[rnd(3)];
        const uint8_t here = at(r, d, 2);
        if (here == 14) continue;
        // A start on a cliff cell must be the straight piece 40, because waterfall gives 0 for the
        // turning pieces.
        if (is_cliff_piece(here)) {
            if (waterfall(40, here) == 0) return false;
            if (at(r, d, 3) == 14) continue;
            a = 40;
            break;
        }
        const int32_t tx = d + kDx[kRiverDir[a - 40]], tz = 2 + kDz[kRiverDir[a - 40]];
        // Draws again if the first step would hit the 14. With it at (3, 2), that rules out 43 in
        // column 2 and 45 in column 4.
        if (inside(tx, tz, 0, 6, 0, 9) && at(r, tx, tz) == 14) continue;
        break;
    }
    at(r, d, 0) = 1;
    at(r, d, 1) = 13;
    if (is_cliff_piece(at(g, d, 2)) && waterfall(a, at(g, d, 2)) == 0) return false;
    at(r, d, 2) = a;
    int32_t x = d, z = 2;
    uint8_t q = a;
    bool complete = false;
    for (int32_t guard = 0; guard < 64 && !complete; guard++) {
        const int32_t nx = x + kDx[kRiverDir[q - 40]], nz = z + kDz[kRiverDir[q - 40]];
        if (!inside(nx, nz, 1, 5, 1, 6)) return false;
        const uint8_t* fol = kRiverFollow[q - 40];
        uint8_t f = 0;
        bool found = false;
        for (int32_t draw = 0; draw < 32 && !found; draw++) {
            // On row 6 the river must run straight down, so that it leaves into row 7. On a cliff
            // cell only the straight follower can form a waterfall; in both cases repeated draws
            // give the same piece, and a blocked one ends in failure.
            f = nz == 6 ? 40 : fol[rnd(follower_count(fol))];
            if (is_cliff_piece(at(g, nx, nz))) f = fol[0];
            const int32_t ax = nx + kDx[kRiverDir[f - 40]], az = nz + kDz[kRiverDir[f - 40]];
            found = inside(ax, az, 1, 5, 1, 7) && at(r, ax, az) != 14;
        }
        if (!found) return false;
        // Some straight crossings have no waterfall either, such as 41 over cliff piece 20, and
        // these reject the whole river.
        if (is_cliff_piece(at(g, nx, nz)) && waterfall(f, at(g, nx, nz)) == 0) return false;
        at(r, nx, nz) = f;
        x = nx;
        z = nz;
        q = f;
        if (z + kDz[kRiverDir[q - 40]] == 7) complete = true;
    }
    // The river must leave through column 2, 3 or 4 and pass through column 3 somewhere in rows 2
    // to 5.
    if (!complete || x == 1 || x == 5) return false;
    bool crosses_middle = false;
    for (int32_t zz = 2; zz <= 5; zz++) crosses_middle = crosses_middle || is_river(at(r, 3, zz));
    if (!crosses_middle) return false;
    // It must walk from its first cell down below row 6.
    x = d;
    z = 2;
    // Follows the finished pieces again from the start, which catches a course broken by later
    // cells overwriting earlier ones.
    for (int32_t guard = 0; guard < 70 && z <= 6; guard++) {
        const uint8_t c = at(r, x, z);
        if (!is_river(c)) return false;
        x += kDx[kRiverDir[c - 40]];
        z += kDz[kRiverDir[c - 40]];
    }
    if (z <= 6) return false;
    // Where both lie on one cell the waterfall replaces the cliff piece: river 41 over cliff 18
    // gives 32. Elsewhere the river and its two cells in rows 0 and 1 are copied.
    for (int32_t i = 0; i < 7 * 8; i++) {
        if (is_cliff_piece(g[i]) && is_river(r[i]))
            g[i] = waterfall(r[i], g[i]);
        else if (is_river(r[i]) || r[i] == 1 || r[i] == 13)
            g[i] = r[i];
    }
    return true;
}

// Side marks: cliff side 1 at and below a column's first cliff-family cell, river side 1 at and
// east of a row's first river or waterfall cell.
void side_marks(const uint8_t* g, uint8_t* cliff, uint8_t* river) {
    // 2 marks cells outside columns 1 to 5 and rows 1 to 8, so they match neither side.
    std::memset(cliff, 2, 70);
    std::memset(river, 2, 70);
    for (int32_t x = 1; x <= 5; x++) {
        uint8_t m = 0;
        for (int32_t z = 1; z <= 8; z++) {
            if (is_cliff_family(g[x + 7 * z])) m = 1;
            cliff[x + 7 * z] = m;
        }
    }
    for (int32_t z = 1; z <= 8; z++) {
        uint8_t m = 0;
        for (int32_t x = 1; x <= 5; x++) {
            const uint8_t c = g[x + 7 * z];
            if (is_river(c) || is_waterfall(c) || (c >= 47 && c <= 53) || (c >= 69 && c <= 75)) m = 1;
            river[x + 7 * z] = m;
        }
    }
}

int32_t pick(const int32_t* cells, int32_t n) { return n > 0 ? cells[rnd(n)] : -1; }

// Places the features and returns a bit for each one that found room; fieldgen_generate needs all
// nine. The order matters, since later steps pick only among cells that still hold their plain
// code.
uint32_t features(uint8_t* g, bool from_template) {
    uint32_t mask = 0;
    // Bridges, split at the waterfall row; with no such waterfall both are missing.
    int32_t w = -1;
    for (int32_t i = 0; i < 70 && w < 0; i++)
        if (g[i] == 22 || g[i] == 23 || g[i] == 26 || g[i] == 30 || g[i] == 31 || g[i] == 37 || g[i] == 38) w = i / 7;
    if (w >= 0) {
        int32_t above[70], na = 0, below[70], nb = 0;
        for (int32_t i = 0; i < 70; i++)
            if (is_river(g[i]) && i / 7 < w)
                above[na++] = i;
            else if (is_river(g[i]) && i / 7 > w)
                below[nb++] = i;
        if (na > 0) {
            // Adding 7 turns river 40 to 46 into bridge 47 to 53, which is_river no longer
            // accepts, so the river variant can't land on it.
            g[pick(above, na)] += 7;
            mask |= 0x4;
        }
        // Half of the untemplated layouts try for the second bridge here. Otherwise bit 0x8 is
        // left to the step at the end, which turns a 64 into 82.
        if (!from_template && rnd(10) % 2 == 1 && nb > 0) {
            g[pick(below, nb)] += 7;
            mask |= 0x8;
        }
    }
    // Ramps on each cliff, one before and one after its first waterfall.
    for (int32_t z = 0; z <= 7; z++) {
        if (g[7 * z] != 61) continue;
        int32_t before[16], nbf = 0, after[16], naf = 0;
        bool fall = false;
        int32_t x = 1, zz = z;
        // The limit of 16 steps also keeps before and after within their 16 entries.
        for (int32_t guard = 0; guard < 16 && inside(x, zz, 0, 6, 0, 9); guard++) {
            const uint8_t c = g[x + 7 * zz];
            if (c == 62) break;
            const int32_t p = cliff_piece_number(c);
            if (p < 0) break;
            if (is_waterfall(c))
                fall = true;
            else if (c >= 15 && c <= 21)
                (fall ? after[naf++] : before[nbf++]) = x + 7 * zz;
            x += kDx[kCliffDir[p]];
            zz += kDz[kCliffDir[p]];
        }
        if (nbf > 0) {
            const int32_t i = pick(before, nbf);
            g[i] = static_cast<uint8_t>(cliff_piece_number(g[i]) + 54);
            mask |= 0x1;
        }
        if (naf > 0) {
            // A cliff that no waterfall crosses leaves this list empty, so bit 0x2 stays clear
            // unless another cliff sets it.
            const int32_t i = pick(after, naf);
            g[i] = static_cast<uint8_t>(cliff_piece_number(g[i]) + 54);
            mask |= 0x2;
        }
    }
    // Row 6.
    if (g[5 + 7 * 6] == 63) {
        g[5 + 7 * 6] = 100;
        // Picks the k-th remaining 63 among columns 1 to 4. With the river in column 2 and k = 1,
        // column 1 is passed over, column 2 doesn't count and column 3 gets 85.
        int32_t k = rnd(3);
        for (int32_t x = 1; x <= 4; x++)
            if (g[x + 7 * 6] == 63 && k-- == 0) {
                g[x + 7 * 6] = 85;
                mask |= 0x100;
                break;
            }
    }
    // Special blocks below the cliff.
    uint8_t cliff[70], river[70];
    // The marks are taken after bridges and ramps are placed; side_marks counts those codes as
    // river and cliff, so the sides stay the same.
    side_marks(g, cliff, river);
    auto plain_below = [&](int32_t side, int32_t* cells) {
        int32_t n = 0;
        for (int32_t i = 0; i < 7 * 8; i++)
            if (g[i] == 39 && cliff[i] == 1 && (side < 0 || river[i] == side)) cells[n++] = i;
        return n;
    };
    // Codes 66 and 68 aim for opposite sides of the river, in random order, and each falls back to
    // the other side when its own has no free cell. 84 ignores the river.
    const int32_t a = rnd(100) & 1;
    auto place = [&](uint8_t code, int32_t first_side, int32_t second_side, uint32_t bit) {
        int32_t cells[70];
        int32_t n = plain_below(first_side, cells);
        if (n == 0 && second_side != first_side) n = plain_below(second_side, cells);
        if (n == 0) return;
        g[pick(cells, n)] = code;
        mask |= bit;
    };
    place(66, a, 1 - a, 0x10);
    place(68, 1 - a, a, 0x20);
    place(84, -1, -1, 0x40);
    // Row 1: among the cells holding 12; none when neither does.
    const bool odd = rnd(1000) % 2 == 1;
    // Sets no feature bit, so a pair of cells without a 12 doesn't cause another attempt.
    auto row1 = [&](uint8_t code, int32_t x0) {
        int32_t cells[2], n = 0;
        for (int32_t x = x0; x <= x0 + 1; x++)
            if (g[x + 7] == 12) cells[n++] = x + 7;
        if (n > 0) g[pick(cells, n)] = code;
    };
    row1(odd ? 65 : 67, 1);
    row1(odd ? 67 : 65, 4);
    // River variant.
    {
        int32_t cells[70], n = 0;
        for (int32_t i = 0; i < 7 * 8; i++)
            if (is_river(g[i])) cells[n++] = i;
        if (n > 0) {
            // Adding 29 turns river 40 to 46 into 69 to 75, the codes that side_marks also counts
            // as river.
            g[pick(cells, n)] += 29;
            mask |= 0x80;
        }
    }
    if (!(mask & 0x8))
        for (int32_t i = 0; i < 70; i++)
            if (g[i] == 64) {
                g[i] = 82;
                mask |= 0x8;
                break;
            }
    return mask;
}

uint16_t beach_model(uint16_t m) {
    if (m == 80) return 81;
    if (m == 85) return 86;
    if (m >= 120 && m <= 129) return static_cast<uint16_t>(m + 24);
    if (m >= 130 && m <= 143) return static_cast<uint16_t>(m + 26);
    return m;
}

// Gives each cell a type row of its kind and a level from the cliffs below it. Cells are filled
// row by row, because a 101 cell reads the number already written above it.
void block_numbers(const uint8_t* g, uint16_t* numbers, const FieldTypeRow* rows, int32_t count) {
    int32_t used[70];
    int32_t nused = 0;
    int32_t cand[512];
    for (int32_t i = 0; i < 70; i++) {
        const int32_t x = i % 7, z = i / 7;
        int32_t level = 0;
        for (int32_t k = 9; k > z; k--) {
            const uint8_t c = g[x + 7 * k];
            // Counts only pieces 0, 3 and 4, so a cliff running up or down within a column adds
            // one level. With 19 at z = 3 and 21 at z = 4, the cell at z = 2 gets level 1 and the
            // cell at z = 3 gets 0.
            const int32_t p = cliff_piece_number(c);
            if (c == 61 || c == 62 || (is_cliff_family(c) && (p == 0 || p == 3 || p == 4))) level++;
        }
        // The level has only the top two bits of the number.
        if (level > 3) level = 3;
        int32_t row = 161;
        int32_t n = 0;
        if (rows != nullptr && g[i] == 101 && z > 0) {
            // The mask strips the level from the number above. A model of 120 there asks for 144
            // here, and one of 130 asks for 156.
            const uint16_t above = rows[numbers[i - 7] & 0x3FFF].model;
            for (int32_t t = 0; t < count && n < 512; t++)
                if (rows[t].model == beach_model(above) && rows[t].kind != 255) cand[n++] = t;
        } else if (rows != nullptr) {
            // Rows not used yet in this town come first; repeats are allowed only once every row
            // of the kind has been taken.
            for (int32_t t = 0; t < count && n < 512; t++) {
                if (rows[t].kind != g[i]) continue;
                bool taken = false;
                for (int32_t k = 0; k < nused; k++) taken = taken || used[k] == t;
                if (!taken) cand[n++] = t;
            }
            if (n == 0)
                for (int32_t t = 0; t < count && n < 512; t++)
                    if (rows[t].kind == g[i]) cand[n++] = t;
        }
        if (n > 0) {
            row = cand[rnd(n)];
            if (g[i] != 101 && nused < 70) used[nused++] = row;
        }
        if (rows == nullptr || row >= count) row = row < 0x3FFF ? row : 161;
        numbers[i] = static_cast<uint16_t>(level << 14 | row);
        if (rows != nullptr && row < count) {
            // Saves the island choices as offsets from models 116 and 112, the bases that
            // fieldgen_set_island_blocks adds back.
            if (g[i] == 98) common_data.save.island[0x18C8] = static_cast<uint8_t>(rows[row].model - 116);
            if (g[i] == 99) common_data.save.island[0x18C9] = static_cast<uint8_t>(rows[row].model - 112);
        }
    }
}

} // namespace

const uint8_t* fieldgen_last_grid(void) { return g_grid; }
bool fieldgen_last_was_template(void) { return g_template; }

// Fills 70 numbers and leaves the layout in g_grid. Writes the saved island choices as well,
// through block_numbers, and a failed pass is overwritten by the next.
void fieldgen_generate(uint16_t* numbers, const FieldTypeRow* rows, int32_t count) {
    const FieldGameData* d = field_game_data();
    const bool have_templates = d != nullptr && d->templates != nullptr;
    // Chosen once, with 15 chances in 100, and kept over all attempts, though each attempt draws
    // its own template. The random number is drawn even when no templates are loaded.
    g_template = rnd(100) < 15 && have_templates;
    uint32_t mask = 0;
    while (mask != 0x1FF) {
        for (int32_t i = 0; i < 70; i++) numbers[i] = 1;
        if (g_template) {
            std::memcpy(g_grid, d->templates[rnd(10)], 70);
        } else {
            for (;;) {
                // A failed river also discards its cliff, since both are drawn again from the base
                // grid.
                if (!make_cliff(g_grid)) continue;
                if (make_river(g_grid)) break;
            }
        }
        // Must come before features, which looks for 63 and 64 in this row. As 64 is no river
        // code, the bridges and the river variant stay off row 6.
        for (int32_t x = 1; x <= 5; x++) {
            uint8_t& c = g_grid[x + 7 * 6];
            if (c == 39) c = 63;
            if (c == 40) c = 64;
        }
        g_grid[7 * 6] = 80;
        g_grid[6 + 7 * 6] = 81;
        mask = features(g_grid, g_template);
        block_numbers(g_grid, numbers, rows, count);
    }
}

namespace least {
int32_t fieldgen_exit_unit(int32_t*, int32_t*, int32_t, int32_t, int32_t) {
    LEAST_FORM_REACHED();
    return 0;
}
} // namespace least
LEAST_FORM_SLOT(14, fieldgen_exit_unit);
