// Background collision queries: unit snapshots, surfaces and normals, ground heights, water,
// surface kinds, the attribute property table and the attribute sets.
#include "game/m_collision_bg.h"

#include "game/common_block.h"
#include "game/m_field_info.h"
#include "game/m_fieldgen.h"
#include "static/gamemath/geometry.h"

#include <cmath>

namespace {

// Answers questions about the ground at a world position or unit index: surface height and tilt,
// attribute class, resolved surface kind, water height and flow. Height queries mostly snapshot
// the unit, pick one of its four triangular quadrants from the point's offset to the unit centre,
// and read the surface there; simple attribute tests read the unit word directly. Item obstacles
// and moving objects count in some height queries and not in others, so the variants are not
// interchangeable. The state kept here is the inner-area flag and the wave level, and the wave
// level affects the surface kind found on slopes.
int32_t g_inner_area = 0;
float g_wave_level = 0.0f;

// Indexed by the six-bit attribute. The low three bits are the ground class with 7 meaning none,
// and bits 3 and 4 are two independent flags, so readers must mask out the part they want.
constexpr uint8_t kAttrProperty[64] = {0x1C, 0x1A, 0x18, 0x1F, 0x1C, 0x1A, 0x18, 0x1F, 0x1F, 0x1F, 0x18, 0x00, 0x07,
                                       0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x1F, 0x1F, 0x07, 0x08,
                                       0x08, 0x07, 0x07, 0x07, 0x07, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x08, 0x00, 0x00,
                                       0x07, 0x07, 0x07, 0x07, 0x18, 0x18, 0x18, 0x18, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F,
                                       0x1F, 0x1F, 0x1F, 0x07, 0x07, 0x07, 0x07, 0x18, 0x18, 0x18, 0x17, 0x18};

// World offsets to the neighbouring units, one unit being 40. Entries 0-3 (-z, -x, +z, +x) use the
// same numbering as the quadrants, and 4-7 are the diagonals; shore masks and neighbour walks
// depend on this order.
constexpr float kDirection[8][2] = {{0, -40}, {-40, 0}, {0, 40}, {40, 0}, {-40, -40}, {-40, 40}, {40, 40}, {40, -40}};

// Each row holds centre, A, B, C and D heights in word steps above the unit's lowest point. The
// row index is the shape number handed to callers, so reordering rows changes results.
constexpr uint8_t kShape[25][5] = {{0, 0, 0, 0, 0}, {1, 2, 0, 0, 2}, {1, 0, 2, 2, 0}, {1, 0, 0, 2, 2}, {1, 2, 2, 0, 0},
                                   {2, 2, 0, 2, 4}, {2, 4, 2, 0, 2}, {2, 0, 2, 4, 2}, {2, 2, 4, 2, 0}, {2, 2, 0, 2, 2},
                                   {2, 2, 2, 0, 2}, {2, 0, 2, 2, 2}, {2, 2, 2, 2, 0}, {0, 0, 0, 0, 2}, {0, 2, 0, 0, 0},
                                   {0, 0, 0, 2, 0}, {0, 0, 2, 0, 0}, {1, 0, 0, 0, 2}, {1, 2, 0, 0, 0}, {1, 0, 0, 2, 0},
                                   {1, 0, 2, 0, 0}, {1, 2, 2, 0, 2}, {1, 2, 0, 2, 2}, {1, 2, 2, 2, 0}, {1, 0, 2, 2, 2}};

// A line from (x0, z0) to (x1, z1) measured from the unit centre; slope_kind uses it as the axis
// along which the wave advances.
struct SlopeRecord {
    float x0, z0, x1, z1;
};

bool slope_record(uint32_t attribute, SlopeRecord* out) {
    switch (attribute) {
    case 25: *out = {20, 20, 0, 0}; return true;
    case 26: *out = {-20, 20, 0, 0}; return true;
    case 36: *out = {0, 20, 0, -20}; return true;
    case 37: *out = {0, 0, -20, -20}; return true;
    case 38: *out = {0, 0, 20, 20}; return true;
    default: return false;
    }
}

// Written as a negated range test, so a NaN coordinate also counts as outside. The far borders
// themselves count as inside; a block is 640 wide, which is 16 units of 40.
bool outside_field(const Vec3f* p) {
    return field_current == nullptr || !(p->x >= 0.0f && p->x <= 640.0f * field_current->columns && p->z >= 0.0f &&
                                         p->z <= 640.0f * field_current->rows);
}

// The slope kind of attributes 25, 26 and 36-38 by the wave line along the slope record.
uint32_t slope_kind(const Vec3f* position, uint32_t attribute) {
    if (outside_field(position)) return 22;
    SlopeRecord s{};
    slope_record(attribute, &s);
    const float cx = static_cast<float>(bg_unit_of(position->x) * 40 + 20);
    const float cz = static_cast<float>(bg_unit_of(position->z) * 40 + 20);
    const float rx = position->x - cx, rz = position->z - cz;
    const float ux = s.x1 - s.x0, uz = s.z1 - s.z0;
    const float len = std::sqrt(ux * ux + uz * uz);
    if (len < kGeomSmall) return 24;
    // Projects the point onto the slope line: t is 0 at its start and 1 at its end. For attribute
    // 36 at the unit centre, t = (-20 * -40) / 1600 = 0.5.
    const float t = ((rx - s.x0) * ux + (rz - s.z0) * uz) / (len * len);
    const float px = s.x0 + t * ux - s.x0, pz = s.z0 + t * uz - s.z0;
    // Equals 1.1 times the absolute value of t, so points before the start are measured as a
    // distance too.
    const float l = 1.1f * std::sqrt(px * px + pz * pz) / len;
    if (l <= 0.0f) return 24;
    if (l >= 1.1f) return 22;
    // A wave level from -1 to 1 maps to a reach from 0 to 1. With l = 0.55, level 0 gives a reach
    // of 0.5 and kind 22, while level 0.2 gives 0.6 and kind 11.
    if (l <= (g_wave_level + 1.0f) * 0.5f) return 11;
    return 22;
}

// Any non-zero place kind makes kind_of answer 8 where it would otherwise give a kind from 0 to 3.
int32_t indoor(void) { return common_data.rt.place_kind != 0; }

uint32_t kind_of(Vec3f* position, uint8_t* edge_out, int depth);

// Resolves an attribute to the surface kind under the exact point, using the quadrant where one
// unit mixes two kinds. It zeroes the caller's y, so callers that still need the height must pass
// a copy.
uint32_t kind_of(Vec3f* position, uint8_t* edge_out, int depth) {
    position->y = 0.0f;
    if (edge_out != nullptr) *edge_out = 0;
    BgUnitInfo u;
    m_collision_bg_unit_info(&u, position);
    const uint32_t a = u.attribute;
    const int32_t s = indoor();
    const int32_t q = m_collision_bg_quadrant(u.dx, u.dz);
    if (a == 10) return s ? 8 : 2;
    // Attribute 63 has no kind of its own and borrows that of the neighbour on the point's side.
    // The step is a whole unit, so the offset and quadrant stay the same and a run of such units
    // is crossed in a straight line. The depth limit ends long runs with kind 0. The edge flag
    // comes from the unit finally reached.
    if (a == 63) {
        if (depth > 64) return 0;
        Vec3f next = *position;
        next.x += kDirection[q][0];
        next.z += kDirection[q][1];
        return kind_of(&next, edge_out, depth + 1);
    }
    if (a == 25 || a == 26) return slope_kind(position, a);
    // Slopes 25 and 26 were taken out just above; other attributes up to 26 are their own kind,
    // except that 0-3 become 8 indoors.
    if (a <= 26) return (a < 4 && s) ? 8 : a;
    // Set for every attribute from 27 up that reaches this point, including those whose kind is
    // the same in all four quadrants.
    if (edge_out != nullptr) *edge_out = 1;
    if (a >= 43) return s ? 8 : 2;
    static constexpr uint8_t kShoreKinds[5][4] = {
        {15, 15, 23, 23}, {23, 17, 17, 23}, {23, 23, 19, 19}, {21, 23, 23, 21}, {23, 23, 23, 23}};
    // Rows follow attributes 27-31 and columns follow the quadrant. For attribute 27, quadrants 0
    // and 1 give water kind 15 and the other two give 23.
    if (a <= 31) return kShoreKinds[a - 27][q];
    if (a <= 35) return 7;
    if (a <= 38) return slope_kind(position, a);
    // Attributes 39-42 have water on the same sides as 27-30, but their dry quadrants give kind 2,
    // which turns into 8 indoors.
    static constexpr uint8_t kEdgeKinds[4][4] = {{15, 15, 2, 2}, {2, 17, 17, 2}, {2, 2, 19, 19}, {21, 2, 2, 21}};
    const uint32_t k = kEdgeKinds[a - 39][q];
    return (k <= 3 && s) ? 8 : k;
}

// The water height by the shore mask of a unit: the first water neighbour's ground + 20.
float shore_water(const Vec3f* position, uint8_t mask) {
    // Lower bits win, so edge neighbours are tried before diagonal ones. A set bit is not enough:
    // the neighbour must really hold attribute 12-21, otherwise the search goes on, and -100 means
    // no water was found.
    for (int i = 0; i < 8; i++) {
        if ((mask & (1u << i)) == 0) continue;
        Vec3f n = *position;
        n.x += kDirection[i][0];
        n.z += kDirection[i][1];
        if (bg_in_range(m_collision_bg_attr_at(&n), 12, 21))
            return m_collision_bg_ground_height_static(nullptr, &n, 0.0f) + 20.0f;
    }
    return -100.0f;
}

} // namespace

// Bits index kDirection. For 27-30 and 39-42 they are also the quadrants in which kind_of reports
// water: 0x03 for attribute 27 covers quadrants 0 and 1. Attribute 31 has only the four diagonals,
// and 0 means no shore.
uint8_t m_collision_bg_shore_mask(uint32_t attribute) {
    switch (attribute) {
    case 27:
    case 39: return 0x03;
    case 28:
    case 40: return 0x06;
    case 29:
    case 41: return 0x0C;
    case 30:
    case 42: return 0x09;
    case 31: return 0xF0;
    case 32: return 0x01;
    case 33: return 0x08;
    case 34: return 0x02;
    case 35: return 0x04;
    default: return 0;
    }
}

// Gives a shore unit the same water kind that kind_of finds in its wet quadrants, for example 15
// for 27 and 39. The result is 0 for anything else, including 31-35, although those have a shore
// mask.
uint32_t m_collision_bg_water_map(uint32_t attribute) {
    if (bg_in_range(attribute, 12, 21)) return attribute;
    switch (attribute) {
    case 27:
    case 39: return 15;
    case 28:
    case 40: return 17;
    case 29:
    case 41: return 19;
    case 30:
    case 42: return 21;
    default: return 0;
    }
}

// The direction is masked to 0-7, so larger values wrap round.
void m_collision_bg_direction_offset(float out[2], int32_t direction) {
    out[0] = kDirection[direction & 7][0];
    out[1] = kDirection[direction & 7][1];
}

// Word heights are steps of 10 added to the block's base height. The attr pointer still refers to
// the field's word while the corners, split flag and attribute are copies, so take a new snapshot
// after rewriting a unit. With dx and dz at 0 the snapshot stands for the unit centre.
void m_collision_bg_unit_info_at_unit(BgUnitInfo* out, int32_t ux, int32_t uz) {
    out->attr = field_unit_attr(ux, uz);
    const uint32_t w = *out->attr;
    const float base = field_block_height_at_unit(ux, uz);
    out->a = static_cast<float>(bg_word_height(w, 1) * 10) + base;
    out->b = static_cast<float>(bg_word_height(w, 2) * 10) + base;
    out->c = static_cast<float>(bg_word_height(w, 3) * 10) + base;
    out->d = static_cast<float>(bg_word_height(w, 4) * 10) + base;
    out->base = base;
    out->dx = 0.0f;
    out->dz = 0.0f;
    out->ux = ux;
    out->uz = uz;
    out->split = static_cast<uint8_t>(w & 1u);
    out->attribute = static_cast<uint8_t>(bg_word_attr(w));
    const uint16_t* item = field_item_ptr_at_unit(ux, uz);
    // A unit without an item pointer reads as item 0.
    out->item = item != nullptr ? *item : 0;
}

// Offsets are filled in last because the unit version resets them to 0. They run from -20 up to
// just under 20: x = 50 lies in unit 1 with centre 60, so dx = -10, and x = -5 lies in unit -1
// with dx = 15.
void m_collision_bg_unit_info(BgUnitInfo* out, const Vec3f* position) {
    const int32_t ux = bg_unit_of(position->x), uz = bg_unit_of(position->z);
    m_collision_bg_unit_info_at_unit(out, ux, uz);
    out->dx = position->x - static_cast<float>(ux * 40 + 20);
    out->dz = position->z - static_cast<float>(uz * 40 + 20);
}

// The two diagonals cut the unit into 0 (-z), 1 (-x), 2 (+z) and 3 (+x). For dx = 10, dz = -15 the
// result is 0. Ties are settled by the strict comparisons, and the exact centre falls in 0.
int32_t m_collision_bg_quadrant(float dx, float dz) {
    if (dx < dz) return dz > -dx ? 2 : 1;
    return dz > -dx ? 3 : 0;
}

namespace {

// The quadrant triangle of a sloped plain unit (heights without the base): centre, P1, P2.
void quadrant_triangle(const BgUnitInfo* u, int32_t q, Vec3f out[3]) {
    const uint32_t w = *u->attr;
    const Vec3f c = {0.0f, static_cast<float>(bg_word_height(w, 0) * 10), 0.0f};
    const Vec3f A = {-20.0f, u->a - u->base, -20.0f}, B = {-20.0f, u->b - u->base, 20.0f};
    const Vec3f C = {20.0f, u->c - u->base, 20.0f}, D = {20.0f, u->d - u->base, -20.0f};
    // Corner pairs per quadrant, ordered so that every triangle winds the same way and its normal
    // points up.
    static constexpr int kPairs[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    const Vec3f corners[4] = {A, B, C, D};
    out[0] = c;
    out[1] = corners[kPairs[q][0]];
    out[2] = corners[kPairs[q][1]];
}

// Plain cross product, not normalised. For the quadrant triangles its y part is always 800, which
// is why the surface formula can divide by it.
Vec3f triangle_normal(const Vec3f t[3]) {
    const Vec3f a = {t[0].x - t[1].x, t[0].y - t[1].y, t[0].z - t[1].z};
    const Vec3f b = {t[1].x - t[2].x, t[1].y - t[2].y, t[1].z - t[2].z};
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool unit_is_flat(uint32_t w) {
    const uint32_t h = bg_word_height(w, 0);
    for (int i = 1; i < 5; i++)
        if (bg_word_height(w, i) != h) return false;
    return true;
}

int16_t s16(uint16_t v) { return static_cast<int16_t>(v); }

} // namespace

// A split unit is two level halves, so its tilt stays zero. A plain unit is four triangles meeting
// at the centre height, and the point is placed on the plane of its own triangle. Item obstacles
// and moving objects play no part here.
float m_collision_bg_unit_surface(const BgUnitInfo* u, RotAngles* tilt) {
    if (tilt != nullptr) *tilt = {0, 0, 0};
    const int32_t q = m_collision_bg_quadrant(u->dx, u->dz);
    if (u->split) {
        // Equal A and C mean the cut runs from A to C, with D on one side and B on the other;
        // otherwise it runs from B to D. Exact comparison works because both floats come from the
        // same base and whole steps.
        if (u->a == u->c) return (q == 0 || q == 3) ? u->d : u->b;
        return (q == 0 || q == 1) ? u->a : u->c;
    }
    const uint32_t w = *u->attr;
    if (unit_is_flat(w)) return u->base + static_cast<float>(bg_word_height(w, 0) * 10);
    Vec3f t[3];
    quadrant_triangle(u, q, t);
    const Vec3f n = triangle_normal(t);
    // Plane equation through the centre point. With centre 10 and both -z corners 0, the normal is
    // (0, 800, -400); at dx = 0, dz = -10 the height is 10 - 4000 / 800 = 5 above the base.
    const float h = u->base + t[0].y - (n.x * u->dx + n.z * u->dz) / n.y;
    if (tilt != nullptr) {
        const Vec3f &C = t[0], &P1 = t[1], &P2 = t[2];
        const Vec3f M = {(P1.x + P2.x) * 0.5f, (P1.y + P2.y) * 0.5f, (P1.z + P2.z) * 0.5f};
        // One axis is measured along the outer edge, the other from the centre to that edge's
        // midpoint M. Operands are ordered so that the run, the first argument, is always
        // positive; swapping a pair would turn the angle round.
        switch (q) {
        case 0:
            tilt->x = s16(angle_atan2_s16(C.z - M.z, -(C.y - M.y)));
            tilt->z = s16(angle_atan2_s16(P1.x - P2.x, P1.y - P2.y));
            break;
        case 1:
            tilt->x = s16(angle_atan2_s16(P2.z - P1.z, -(P2.y - P1.y)));
            tilt->z = s16(angle_atan2_s16(C.x - M.x, C.y - M.y));
            break;
        case 2:
            tilt->x = s16(angle_atan2_s16(M.z - C.z, -(M.y - C.y)));
            tilt->z = s16(angle_atan2_s16(P2.x - P1.x, P2.y - P1.y));
            break;
        default:
            tilt->x = s16(angle_atan2_s16(P1.z - P2.z, -(P1.y - P2.y)));
            tilt->z = s16(angle_atan2_s16(M.x - C.x, M.y - C.y));
            break;
        }
    }
    return h;
}

// ---- Attributes ------------------------------------------------------------------------------

namespace {
uint32_t* word_at(const Vec3f* p) { return field_unit_attr(bg_unit_of(p->x), bg_unit_of(p->z)); }
} // namespace

uint32_t m_collision_bg_attr_at(const Vec3f* position) { return bg_word_attr(*word_at(position)); }
uint32_t m_collision_bg_attr_at_unit(int32_t ux, int32_t uz) { return bg_word_attr(*field_unit_attr(ux, uz)); }
int32_t m_collision_bg_attr_property(uint32_t attribute) { return kAttrProperty[attribute & 63] & 7; }
int32_t m_collision_bg_attr_flag_at(const Vec3f* position) {
    return (kAttrProperty[m_collision_bg_attr_at(position)] >> 3) & 1;
}
int32_t m_collision_bg_attr_flag_at_unit(int32_t ux, int32_t uz) {
    return (kAttrProperty[m_collision_bg_attr_at_unit(ux, uz)] >> 3) & 1;
}
int32_t m_collision_bg_attr_bit4(uint32_t attribute) { return (kAttrProperty[attribute & 63] >> 4) & 1; }
int32_t m_collision_bg_attr_bit4_at(const Vec3f* position) {
    return m_collision_bg_attr_bit4(m_collision_bg_attr_at(position));
}
int32_t m_collision_bg_attr_bit4_at_unit(int32_t ux, int32_t uz) {
    return m_collision_bg_attr_bit4(m_collision_bg_attr_at_unit(ux, uz));
}

// Returns -1 when any of the top four bits of the field id is set, or when the class is 7. Units
// with attribute 63 take the class of the first other unit in +z, unlike kind_of, which walks
// towards the point's quadrant.
int32_t m_collision_bg_attr_low_bits_at(const Vec3f* position) {
    if ((field_current_id() & 0xF000) != 0) return -1;
    Vec3f p = *position;
    uint32_t a = m_collision_bg_attr_at(&p);
    // The guard bounds the walk if no other attribute turns up.
    for (int guard = 0; a == 63 && guard < 4096; guard++) {
        p.z += 40.0f;
        a = m_collision_bg_attr_at(&p);
    }
    const int32_t cls = kAttrProperty[a] & 7;
    return cls == 7 ? -1 : cls;
}

int32_t m_collision_bg_ground_class(uint32_t word, int32_t unit) {
    uint32_t a = bg_word_attr(word);
    if (a == 63) {
        // The unit number packs x in the low four bits and z above them: unit 35 is x 3, z 2, with
        // its centre at (140, 100). Only this path goes through the field id test.
        const Vec3f p = {static_cast<float>((unit & 15) * 40 + 20), 0.0f, static_cast<float>((unit >> 4) * 40 + 20)};
        return m_collision_bg_attr_low_bits_at(&p);
    }
    const int32_t cls = kAttrProperty[a] & 7;
    return cls == 7 ? -1 : cls;
}

int32_t m_collision_bg_attr_class_is_0_or_none(uint32_t attribute) {
    const int32_t cls = kAttrProperty[attribute & 63] & 7;
    return cls == 0 || cls == 7;
}

// Changes 0 or 1 to 2 and 4 or 5 to 6 in place, and returns 1 only when it did. The results 2 and
// 6 are not changed again, so a second call on the same word does nothing.
int32_t m_collision_bg_attr_wear(uint32_t* word) {
    const uint32_t a = bg_word_attr(*word);
    uint32_t worn;
    if (a == 0 || a == 1)
        worn = 2;
    else if (a == 4 || a == 5)
        worn = 6;
    else
        return 0;
    *word = (*word & 0x03FFFFFFu) | (worn << 26);
    return 1;
}

// Subtracts the lowest height so that the same form matches at any level: centre 5 with corners 6,
// 4, 4, 6 becomes 1, 2, 0, 0, 2, which is shape 1. Split units and forms not in the table give -1.
int32_t m_collision_bg_unit_shape(const uint32_t* word) {
    uint32_t h[5];
    uint32_t low = 31;
    for (int i = 0; i < 5; i++) {
        h[i] = bg_word_height(*word, i);
        if (h[i] < low) low = h[i];
    }
    if ((*word & 1u) != 0) return -1; // every table entry is a plain unit
    for (int s = 0; s < 25; s++) {
        bool match = true;
        for (int i = 0; i < 5 && match; i++) match = ((h[i] - low) & 31u) == kShape[s][i];
        if (match) return s;
    }
    return -1;
}

int32_t m_collision_bg_unit_shape_at(const Vec3f* position) { return m_collision_bg_unit_shape(word_at(position)); }

int32_t m_collision_bg_unit_shape_at_block(int32_t column, int32_t row, int32_t ux, int32_t uz) {
    const uint32_t* attrs = field_block_unit_attrs(column, row);
    // Units within a block run from 0 to 15 on each axis; without this test an x of 16 would
    // silently read the next row.
    if (attrs == nullptr || ux < 0 || ux > 15 || uz < 0 || uz > 15) return -1;
    return m_collision_bg_unit_shape(&attrs[ux + 16 * uz]);
}

int32_t m_collision_bg_attr_group_b_at_block(int32_t column, int32_t row, int32_t ux, int32_t uz) {
    const uint32_t* attrs = field_block_unit_attrs(column, row);
    if (attrs == nullptr || ux < 0 || ux > 15 || uz < 0 || uz > 15) return 0;
    return m_collision_bg_attr_group_b(attrs[ux + 16 * uz]);
}

int32_t m_collision_bg_unit_is_flat_at(const Vec3f* position) { return unit_is_flat(*word_at(position)); }

// With with_edges set, plain units whose attribute is 27-30, 37-42 or 55-58 also count as split.
int32_t m_collision_bg_unit_is_split_at(const Vec3f* position, int32_t with_edges) {
    const uint32_t w = *word_at(position);
    if ((w & 1u) != 0) return 1;
    if (with_edges == 0) return 0;
    const uint32_t a = bg_word_attr(w);
    return bg_in_range(a, 27, 30) || bg_in_range(a, 37, 42) || bg_in_range(a, 55, 58);
}

// Refuses fixed units in two blocks, then the units listed for the block type, then attributes by
// group. A position that belongs to no block skips the first two and is judged by its attribute
// alone.
int32_t m_collision_bg_drop_allowed_at(const Vec3f* position) {
    int32_t column, row, ux, uz;
    if (field_pos_to_block_and_unit(&column, &row, &ux, &uz, position)) {
        const int32_t unit = ux + 16 * uz;
        // Unit numbers are x + 16 * z, so 230 is x 6, z 14; the four form a 2 by 2 square, and the
        // six in the next test are x 7-8, z 0-2.
        if (column == 3 && row == 2 && (unit == 230 || unit == 231 || unit == 246 || unit == 247)) return 0;
        if (column == 3 && row == 3 && (unit == 7 || unit == 8 || unit == 23 || unit == 24 || unit == 39 || unit == 40))
            return 0;
        const uint8_t kind = field_town_block_type(column, row);
        for (int32_t edge = 0; edge < 4; edge++) {
            int32_t n = 0;
            const uint8_t* pairs = fieldgen_block_variant(&n, kind, edge);
            // The count n is in pairs, hence 2 * n entries, each compared as a unit number of its
            // own.
            for (int32_t i = 0; pairs != nullptr && i < 2 * n; i++)
                if (pairs[i] == unit) return 0;
        }
    }
    const uint32_t w = *word_at(position);
    if (m_collision_bg_attr_group_g(w) || m_collision_bg_attr_group_f(w)) return 0;
    return 1;
}

int32_t m_collision_bg_item_placeable_at(const Vec3f* position) {
    const uint32_t a = m_collision_bg_attr_at(position);
    if (a != 63) return m_collision_bg_attr_item_placeable(a);
    const float cx = static_cast<float>(bg_unit_of(position->x) * 40 + 20);
    const float cz = static_cast<float>(bg_unit_of(position->z) * 40 + 20);
    // One probe in each quadrant. As the unit has attribute 63, each probe resolves to the kind on
    // its own side, and a single side that refuses items refuses the whole unit.
    static constexpr float kProbe[4][2] = {{10, 0}, {-10, 0}, {0, 10}, {0, -10}};
    for (const auto& o : kProbe) {
        Vec3f p = {cx + o[0], 0.0f, cz + o[1]};
        if (!m_collision_bg_attr_item_placeable(m_collision_bg_ground_kind_at(&p, nullptr))) return 0;
    }
    return 1;
}

int32_t m_collision_bg_shore_wall_angles(int16_t out[2], const Vec3f* position);

// Lower bounds are inclusive: 100 is level 1, and 220 is level 2 only when the town's top is at
// that level, otherwise still 1.
int32_t m_collision_bg_terrain_level(float height) {
    if (height < 100.0f) return 0;
    if (height < 220.0f) return 1;
    return fieldgen_town_top_is_level2() ? 2 : 1;
}

int32_t m_collision_bg_terrain_level_at(const Vec3f* position) {
    return m_collision_bg_terrain_level(m_collision_bg_ground_height_flat(position, 0.0f));
}

// Only bit 0 is kept and the stored value is returned, so a flag of 2 clears the area.
int32_t m_collision_bg_set_inner_area(int32_t flag) { return g_inner_area = flag & 1; }
int32_t m_collision_bg_inner_area(void) { return g_inner_area; }
void m_collision_bg_clear_inner_area(void) { g_inner_area = 0; }
void m_collision_bg_set_wave_level(float level) { g_wave_level = level; }
float m_collision_bg_wave_level(void) { return g_wave_level; }

int32_t m_collision_bg_attr_item_placeable(uint32_t a) {
    return bg_in_range(a, 0, 2) || bg_in_range(a, 4, 6) || a == 10 || a == 22 || a == 25 || a == 26 || a == 36 ||
           bg_in_range(a, 43, 46) || bg_in_range(a, 59, 62);
}
// Takes the whole unit word, as groups f and g do, while d and h take a bare attribute. Passing 36
// here by mistake would shift it down to attribute 0.
int32_t m_collision_bg_attr_group_b(uint32_t word) {
    const uint32_t a = bg_word_attr(word);
    return a == 10 || a == 22 || a == 25 || a == 26 || a == 36;
}
int32_t m_collision_bg_attr_group_c_at(const Vec3f* position) {
    const uint32_t a = m_collision_bg_attr_at(position);
    return a == 10 || a == 22 || a == 25 || a == 26 || a == 36 || a == 37 || a == 38;
}
int32_t m_collision_bg_attr_group_d(uint32_t a) { return a == 11 || a == 25 || a == 26 || a == 36; }
int32_t m_collision_bg_attr_group_e_at(const Vec3f* position) {
    const uint32_t a = m_collision_bg_attr_at(position);
    return a == 24 || m_collision_bg_attr_group_d(a);
}
int32_t m_collision_bg_attr_group_f(uint32_t word) {
    const uint32_t a = bg_word_attr(word);
    return a == 11 || a == 25 || a == 26 || a == 36 || a == 37 || a == 38;
}
int32_t m_collision_bg_attr_group_g(uint32_t word) {
    const uint32_t a = bg_word_attr(word);
    return a == 3 || bg_in_range(a, 47, 54);
}
int32_t m_collision_bg_attr_group_h(uint32_t a) { return bg_in_range(a, 47, 58); }
int32_t m_collision_bg_attr_group_i_at(const Vec3f* position) {
    const uint32_t a = m_collision_bg_attr_at(position);
    return bg_in_range(a, 11, 21) || a == 24 || bg_in_range(a, 37, 46) || bg_in_range(a, 55, 62);
}
int32_t m_collision_bg_attr_group_j_at(const Vec3f* position) {
    const uint32_t a = m_collision_bg_attr_at(position);
    return a == 23 || bg_in_range(a, 27, 31);
}
// Includes 24, which slope_kind also returns at the start of a slope; the water body test leaves
// it out.
int32_t m_collision_bg_attr_is_water(uint32_t a) { return bg_in_range(a, 12, 21) || a == 24; }
int32_t m_collision_bg_attr_is_water_body(uint32_t a) { return bg_in_range(a, 12, 21); }

// ---- Heights ---------------------------------------------------------------------------------

namespace {
// The top of the unit's item obstacle when the point lies within its radius, else 0.
float obstacle_top_under(const BgUnitInfo* u, const Vec3f* position) {
    BgObstacle o;
    if (!m_collision_bg_unit_obstacle(&o, u, 0, nullptr, -1, -1)) return 0.0f;
    const float dx = position->x - o.x, dz = position->z - o.z;
    return std::sqrt(dx * dx + dz * dz) <= o.radius ? o.top : 0.0f;
}

// The highest of surface, item obstacle and, if wanted, moving object wins. Ties go to the
// surface, which alone passes on its tilt; standing on anything else gives a level tilt. Surface
// 40 with an obstacle top of 60 and offset 5 returns 55.
float ground_height(RotAngles* tilt, const Vec3f* position, float offset, bool with_moving) {
    BgUnitInfo u;
    m_collision_bg_unit_info(&u, position);
    RotAngles surface_tilt;
    const float s = m_collision_bg_unit_surface(&u, &surface_tilt);
    // With no obstacle under the point this is 0, and that 0 still takes part in the maximum, so
    // the height before the offset never drops below 0.
    const float o = obstacle_top_under(&u, position);
    float m = -100.0f;
    if (with_moving) m_collision_bg_move_ground(&m, position);
    if (tilt != nullptr) *tilt = {0, 0, 0};
    if (s >= o && s >= m) {
        if (tilt != nullptr) *tilt = surface_tilt;
        return s - offset;
    }
    return std::fmax(s, std::fmax(o, m)) - offset;
}
} // namespace

float m_collision_bg_ground_height(RotAngles* tilt, const Vec3f* position, float offset) {
    return ground_height(tilt, position, offset, true);
}

float m_collision_bg_ground_height_static(RotAngles* tilt, const Vec3f* position, float offset) {
    return ground_height(tilt, position, offset, false);
}

// Uses the field's separate flat height for the unit, not the heights in its word; comparing the
// two shows whether a unit has been raised or lowered.
float m_collision_bg_ground_height_flat(const Vec3f* position, float offset) {
    const int32_t ux = bg_unit_of(position->x), uz = bg_unit_of(position->z);
    return static_cast<float>(field_unit_flat_height(ux, uz) * 10) + field_block_height_at_unit(ux, uz) - offset;
}

float m_collision_bg_ground_height_corner(const Vec3f* position, float offset) {
    const int32_t ux = bg_unit_of(position->x), uz = bg_unit_of(position->z);
    // Index 0 is the centre height, so despite the name no corner is read and the point's place
    // within the unit does not matter.
    return static_cast<float>(bg_word_height(*field_unit_attr(ux, uz), 0) * 10) + field_block_height_at_unit(ux, uz) -
           offset;
}

// An item obstacle's top counts for the whole unit here, with no radius test, unlike the ground
// height queries that look under the point.
float m_collision_bg_ground_height_at(const Vec3f* position) {
    BgUnitInfo u;
    m_collision_bg_unit_info(&u, position);
    BgObstacle o;
    if (m_collision_bg_unit_obstacle(&o, &u, 0, nullptr, -1, -1)) return o.top;
    return static_cast<float>(bg_word_height(*u.attr, 0) * 10) + u.base;
}

float m_collision_bg_raise_amount(const Vec3f* position) {
    return m_collision_bg_ground_height_at(position) - m_collision_bg_ground_height_flat(position, 0.0f);
}

// Truncation makes differences smaller than 1 count as none. The sign is not looked at, so lowered
// ground gives 1 as well, and so does an item obstacle that stands above the flat height.
int32_t m_collision_bg_has_raised_ground(const Vec3f* position) {
    return static_cast<int32_t>(m_collision_bg_raise_amount(position)) != 0;
}

float m_collision_bg_height_at_unit(int32_t ux, int32_t uz) {
    // From row 112 on, seven blocks of 16 units, the height is fixed at 40 and the field is not
    // read.
    if (uz >= 112) return 40.0f;
    const Vec3f p = {static_cast<float>(ux * 40 + 20), 0.0f, static_cast<float>(uz * 40 + 20)};
    return m_collision_bg_ground_height_corner(&p, 0.0f);
}

float m_collision_bg_flat_height_at_unit(int32_t ux, int32_t uz) {
    const Vec3f p = {static_cast<float>(ux * 40 + 20), 0.0f, static_cast<float>(uz * 40 + 20)};
    return m_collision_bg_ground_height_flat(&p, 0.0f);
}

float m_collision_bg_shadow_ground_height(RotAngles* tilt, const Vec3f* position, float offset) {
    BgUnitInfo u;
    m_collision_bg_unit_info(&u, position);
    const uint32_t a = u.attribute;
    // The real surface and its tilt are used when the centre still has its flat height or the
    // attribute is 27-31. Otherwise the rewritten heights are ignored and the level flat height is
    // used. Items and moving objects are left out either way.
    if (field_unit_flat_height(u.ux, u.uz) == bg_word_height(*u.attr, 0) || bg_in_range(a, 27, 31))
        return m_collision_bg_unit_surface(&u, tilt) - offset;
    if (tilt != nullptr) *tilt = {0, 0, 0};
    return m_collision_bg_ground_height_flat(position, offset);
}

float m_collision_bg_rest_height(const Vec3f* position) {
    // A copy, because resolving the kind sets y to 0.
    Vec3f p = *position;
    const uint32_t kind = m_collision_bg_ground_kind_at(&p, nullptr);
    const bool water = m_collision_bg_attr_is_water(kind) != 0;
    int32_t column, row;
    field_pos_to_block(&column, &row, position);
    // In blocks with this flag, water and the two wave-dependent slope kinds share one fixed
    // level, so the result there does not change as the wave moves. Elsewhere water adds 40 to the
    // surface.
    if (field_block_has_any_flag(column, row, 0x800) && (water || kind == 11 || kind == 22)) return 40.0f;
    BgUnitInfo u;
    m_collision_bg_unit_info(&u, position);
    return m_collision_bg_unit_surface(&u, nullptr) + (water ? 40.0f : 0.0f);
}

// The offset lowers the ground before comparing: ground 60, offset 5 and y 50 give a depth of 5.
// Points at or above the lowered ground give 0.
float m_collision_bg_depth_below_ground(const Vec3f* position, float offset) {
    const float d = m_collision_bg_ground_height(nullptr, position, offset) - position->y;
    return d > 0.0f ? d : 0.0f;
}

int32_t m_collision_bg_raised_below_corners_at(const Vec3f* position) {
    BgUnitInfo u;
    m_collision_bg_unit_info(&u, position);
    if (bg_in_range(u.attribute, 27, 31) || !m_collision_bg_has_raised_ground(position)) return 0;
    if (!u.split) return 1;
    const float h = m_collision_bg_ground_height_at(position);
    // Picks the nearer corner across each diagonal; for dx = 10, dz = 0 these are D and C, the two
    // on the +x side. The raised height must not exceed either of them.
    const float first = (u.dx - u.dz >= 0.0f) ? u.d : u.b;
    const float second = (u.dx + u.dz >= 0.0f) ? u.c : u.a;
    return h <= first && h <= second;
}

float m_collision_bg_direction_ratio(int16_t angle, const Vec3f* position) {
    // Without a usable direction, meaning -1, a point outside the field or an angle that is no
    // multiple of an eighth turn, the ratio is 1. The value -1 is kept for points that project
    // beyond the segment.
    if (angle == -1 || outside_field(position) || (angle & 0x1FFF) != 0) return 1.0f;
    // Segments r -> q by eighth of a turn: the axes run across the unit, the diagonals from
    // the unit centre.
    static constexpr float kSegments[8][4] = {{0, 20, 0, -20}, {0, 0, -20, 0},   {20, 0, -20, 0}, {0, 0, -20, 20},
                                              {0, -20, 0, 20}, {0, 0, -20, -20}, {-20, 0, 20, 0}, {0, 0, 20, -20}};
    // The unsigned cast keeps the index within 0-7; a negative angle would otherwise shift to a
    // negative index.
    const float* s = kSegments[static_cast<uint16_t>(angle) >> 13];
    BgUnitInfo u;
    m_collision_bg_unit_info(&u, position);
    const float vx = s[2] - s[0], vz = s[3] - s[1];
    const float len = std::sqrt(vx * vx + vz * vz);
    if (len < kGeomSmall) return -1.0f;
    // For angle 0x4000 the segment runs from x = 20 to x = -20, so a point at dx = 10 gives 400 /
    // 1600 = 0.25.
    const float t = ((u.dx - s[0]) * vx + (u.dz - s[1]) * vz) / (len * len);
    if (t < 0.0f || t > 1.0f) return -1.0f;
    return t;
}

// ---- Normals, water and surface kinds --------------------------------------------------------

void m_collision_bg_ground_normal(Vec3f* out, const Vec3f* position) {
    BgUnitInfo u;
    m_collision_bg_unit_info(&u, position);
    if (u.split || unit_is_flat(*u.attr)) {
        *out = {0.0f, 100.0f, 0.0f};
        return;
    }
    Vec3f t[3];
    quadrant_triangle(&u, m_collision_bg_quadrant(u.dx, u.dz), t);
    const Vec3f n = triangle_normal(t);
    *out = {n.x * 0.1f, n.y * 0.1f, n.z * 0.1f};
}

void m_collision_bg_slide_vector(Vec3f* out, const Vec3f* position) {
    Vec3f n;
    m_collision_bg_ground_normal(&n, position);
    n.y = -n.y;
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len == 0.0f) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    // Scales to length 3 and then makes y five times stronger. The horizontal part leans downhill
    // like the normal, and the flipped y presses down. Level ground is not zero but gives (0, -15,
    // 0).
    const float k = 3.0f / len;
    *out = {n.x * k, n.y * k * 5.0f, n.z * k};
}

// Water stands 20 above the bed, leaving out moving objects; 24, 37 and 38 use a fixed 20. Shore
// units take the level of a neighbouring water unit, and -100 means no water.
float m_collision_bg_water_height_src(const Vec3f* position, const char*, int32_t) {
    const uint32_t a = m_collision_bg_attr_at(position);
    if (a == 24 || a == 37 || a == 38) return 20.0f;
    if (bg_in_range(a, 12, 21)) return m_collision_bg_ground_height_static(nullptr, position, 0.0f) + 20.0f;
    if (bg_in_range(a, 27, 35)) return shore_water(position, m_collision_bg_shore_mask(a));
    if (bg_in_range(a, 39, 42)) {
        Vec3f p = *position;
        // Attributes 39-42 are wet only in some quadrants, so the exact point must resolve to
        // water first. For 39, a point in quadrant 2 is dry and gives -100.
        if (!bg_in_range(m_collision_bg_ground_kind_at(&p, nullptr), 12, 21)) return -100.0f;
        return shore_water(position, m_collision_bg_shore_mask(a));
    }
    return -100.0f;
}

int32_t m_collision_bg_water_flow(Vec3f* out, uint32_t attribute) {
    // 0.5 divided by the square root of 2, so diagonal flows have the same strength of 0.5 as
    // straight ones.
    constexpr float k = 0.35355338f;
    static const Vec3f kFlow[10] = {{0, 0, 0},  {0, -5, 0},   {0, 0, -0.5f}, {-k, 0, -k},  {-0.5f, 0, 0},
                                    {-k, 0, k}, {0, 0, 0.5f}, {k, 0, k},     {0.5f, 0, 0}, {k, 0, -k}};
    // Entries follow attributes 12-21 in order. The output is zeroed when there is no flow, so
    // callers may add it without looking at the return value.
    if (bg_in_range(attribute, 12, 21)) {
        *out = kFlow[attribute - 12];
        return 1;
    }
    if (attribute == 24) {
        *out = {0.0f, 0.0f, -1.0f};
        return 1;
    }
    *out = {0.0f, 0.0f, 0.0f};
    return 0;
}

// Zeroes position->y and leaves x and z alone. The edge output may be null.
uint32_t m_collision_bg_ground_kind_at(Vec3f* position, uint8_t* edge_out) { return kind_of(position, edge_out, 0); }

// Compares the point with the same spot one unit away in -z, -x, +z and +x, as bits 0-3. Equal
// height sets the bit, so level ground gives 15. Item obstacles and moving objects count on both
// sides.
uint32_t m_collision_bg_not_lower_mask(const Vec3f* position) {
    const float here = m_collision_bg_ground_height(nullptr, position, 0.0f);
    uint32_t mask = 0;
    for (int i = 0; i < 4; i++) {
        Vec3f n = *position;
        n.x += kDirection[i][0];
        n.z += kDirection[i][1];
        if (here >= m_collision_bg_ground_height(nullptr, &n, 0.0f)) mask |= 1u << i;
    }
    return mask;
}
