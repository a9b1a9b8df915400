// Background collision queries on small synthetic fields: the outside word, split and sloped
// unit surfaces, quadrants, water heights, surface kinds, reshaping and the shape table.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_collision_bg.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orv::game_test;
using W = CollisionField;

// Checks the background queries by shaping single units of a small field, asking about points in
// it and comparing the answers with values worked out by hand. Tests edit the field through field_
// and pick points with at_unit, as offsets from a unit's centre; the queries get no field
// argument, so both sides meet in shared global state. That state (common block, wave level,
// moving-object slots, temporary obstacles) is reset before each test, which keeps the tests
// independent of their order. In the expected numbers a unit is 40 wide, a height step is 10 and
// block level 1 puts the base at 120.
class BgInfoTest : public ::testing::Test {
protected:
    // The fixture's members are constructed before SetUp runs, so field_ already exists when the
    // common block is cleared here. The tests rely on the field still being readable after that
    // clear.
    void SetUp() override {
        common_block_clear();
        m_collision_bg_set_wave_level(0.0f);
        m_collision_bg_move_reset();
        m_collision_bg_clear_temp_obstacles();
    }
    void TearDown() override { m_collision_bg_move_reset(); } // no slot outlives its record
    // Two by two blocks of 16 units each: unit indices run from 0 to 31, and unit 17 is unit 1 of
    // block 1.
    CollisionField field_{2, 2};
};

// Height 31 is 310, which over the base of 10000 gives 10310. The float argument is subtracted
// from the result, so an offset of 5 gives 10305. A null tilt pointer is accepted.
TEST_F(BgInfoTest, OutsideTheFieldIsAttributeZeroAtHeight31OverBase10000) {
    const Vec3f out = {-10.0f, 0.0f, 5.0f};
    EXPECT_EQ(m_collision_bg_attr_at(&out), 0u);
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height_flat(&out, 5.0f), 10305.0f);
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height(nullptr, &out, 0.0f), 10310.0f);
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height_corner(&out, 0.0f), 10310.0f);
    // A missing block reads the same way inside the field's rectangle.
    field_.remove_block(1, 1);
    // A block is 640 wide, so 700 on both axes falls in block (1, 1), the one just removed.
    const Vec3f gap = {700.0f, 0.0f, 700.0f};
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height(nullptr, &gap, 0.0f), 10310.0f);
}

// Quadrant 0 faces -z, 1 faces -x, 2 faces +z and 3 faces +x. The diagonal rows fix which side
// owns a shared edge; the centre and both -z diagonals go to quadrant 0.
TEST_F(BgInfoTest, QuadrantsAndTheirDiagonals) {
    const struct {
        float dx, dz;
        int q;
    } cases[] = {{0, -10, 0},
                 {-10, 0, 1},
                 {0, 10, 2},
                 {10, 0, 3},
                 // On the diagonals: dx = dz with dz > -dx is 3; dx < dz with dz = -dx is 1.
                 {5, 5, 3},
                 {-5, 5, 1},
                 {5, -5, 0},
                 {-5, -5, 0},
                 {0, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(m_collision_bg_quadrant(c.dx, c.dz), c.q) << c.dx << "," << c.dz;
}

// The word's arguments are attribute, centre, A, B, C, D and the split flag. With B = D, quadrants
// 0 and 1 stand at A (120 + 3 x 10 = 150), and 2 and 3 at C (120 + 10 = 130). The centre height
// plays no part.
TEST_F(BgInfoTest, SplitKind4StandsEachHalfAtItsCornerWithAnUprightNormal) {
    field_.level(0, 0, 1); // base 120
    field_.set_word(3, 3, W::word(0, 2, 3, 2, 1, 2, true));
    const struct { float dx, dz, h; } cases[] = {{0, -10, 150}, {-10, 0, 150}, {0, 10, 130}, {10, 0, 130}};
    for (const auto& c : cases) {
        const Vec3f p = at_unit(3, 3, c.dx, c.dz);
        // Starts non-zero so that the checks below prove the query writes a level tilt and does
        // not merely leave it alone.
        RotAngles tilt{1, 1, 1};
        EXPECT_FLOAT_EQ(m_collision_bg_ground_height(&tilt, &p, 0.0f), c.h) << c.dx << "," << c.dz;
        EXPECT_EQ(tilt.x, 0);
        EXPECT_EQ(tilt.z, 0);
        Vec3f n;
        m_collision_bg_ground_normal(&n, &p);
        EXPECT_FLOAT_EQ(n.y, 100.0f);
        EXPECT_FLOAT_EQ(n.x, 0.0f);
    }
    // Kind 5 (A = C): quadrants 0 and 3 at D, 1 and 2 at B.
    field_.set_word(4, 3, W::word(0, 2, 1, 4, 1, 0, true));
    // Here D = 0 gives 120 for quadrant 0, and B = 4 gives 120 + 40 = 160 for quadrant 1.
    Vec3f q0 = at_unit(4, 3, 0, -10), q1 = at_unit(4, 3, -10, 0);
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height(nullptr, &q0, 0.0f), 120.0f);
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height(nullptr, &q1, 0.0f), 160.0f);
}

TEST_F(BgInfoTest, SlopedUnitFollowsItsQuadrantTriangle) {
    // Rising toward +x: A = B = 0, C = D = 2, centre 1.
    field_.set_word(2, 2, W::word(0, 1, 0, 0, 2, 2));
    // In quadrant 3 the ground climbs from 10 at the centre to 20 at the +x edge, 20 away, so
    // halfway at dx 10 it is 15. The offset of 4 in the second query brings that down to 11.
    const Vec3f p = at_unit(2, 2, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height(nullptr, &p, 0.0f), 15.0f);
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height(nullptr, &p, 4.0f), 11.0f);
    Vec3f n;
    m_collision_bg_ground_normal(&n, &p);
    // The normal is not of unit length: (-40, 80, 0) is 40 x sqrt(5) long. Its ratio of 40 to 80
    // matches the slope of one half, and it leans toward the low side.
    EXPECT_FLOAT_EQ(n.x, -40.0f);
    EXPECT_FLOAT_EQ(n.y, 80.0f);
    EXPECT_FLOAT_EQ(n.z, 0.0f);
    Vec3f slide;
    m_collision_bg_slide_vector(&slide, &p);
    // Scaled to length 1 the normal is (-1, 2, 0) / sqrt(5). The slide takes 3 times its x, so it
    // points downhill, and -15 times its y.
    EXPECT_NEAR(slide.x, -3.0f / std::sqrt(5.0f), 1e-4);
    EXPECT_NEAR(slide.y, -5.0f * 6.0f / std::sqrt(5.0f), 1e-4);
    // Quadrant 1 on the low side: the centre height 10 at dx 0 falls to 5 at dx -10.
    const Vec3f low = at_unit(2, 2, -10.0f, 2.0f);
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height(nullptr, &low, 0.0f), 5.0f);
    EXPECT_EQ(m_collision_bg_unit_is_flat_at(&p), 0);
}

// Water stands 20 above the ground of the neighbouring water unit, so the +z neighbour at 20 gives
// 40. Once the -x neighbour at 10 is water too, it wins with 30, although the +z one is still
// there.
TEST_F(BgInfoTest, WaterHeightOfShoreAttribute28TestsBit1BeforeBit2) {
    field_.flat(5, 5, 28, 0);
    field_.flat(5, 6, 14, 2); // +z: water on ground 20
    const Vec3f p = at_unit(5, 5);
    EXPECT_FLOAT_EQ(m_collision_bg_water_height(&p), 40.0f);
    field_.flat(4, 5, 12, 1); // -x: water on ground 10, direction 1 first
    EXPECT_FLOAT_EQ(m_collision_bg_water_height(&p), 30.0f);
    const struct {
        uint32_t attr;
        float h;
    } fixed[] = {{24, 20}, {37, 20}, {38, 20}, {0, -100}, {43, -100}};
    // The unit stands at height 30 in every row, so results of 20 and -100 show that these
    // attributes ignore the ground height.
    for (const auto& c : fixed) {
        field_.flat(8, 8, c.attr, 3);
        const Vec3f q = at_unit(8, 8);
        EXPECT_FLOAT_EQ(m_collision_bg_water_height(&q), c.h) << c.attr;
    }
    // Attribute 16 does follow its own ground: 30 + 20 = 50.
    field_.flat(8, 8, 16, 3);
    const Vec3f q = at_unit(8, 8);
    EXPECT_FLOAT_EQ(m_collision_bg_water_height(&q), 50.0f);
}

// Distance is measured from the water end at dz 20. With wave 0, dz 0 gives l = 1.1 x 20 / 40 =
// 0.55 and kind 22, while dz 2 gives 0.495 and kind 11, so the line lies between them. With wave
// 1, dz -16 gives 0.99 and kind 11, dz -19 gives 1.07 and kind 22.
TEST_F(BgInfoTest, SlopeSurfaceKindsFollowTheWaveLine) {
    field_.flat(3, 3, 36, 0);
    // Attribute 36 runs from (0, 20) (water end) to (0, -20): l = 1.1 x distance / 40.
    const struct {
        float wave, dz;
        uint32_t kind;
    } cases[] = {{-1.0f, 0.0f, 22},  {-1.0f, 19.0f, 22}, {-1.0f, -19.0f, 22}, {1.0f, 0.0f, 11},
                 {1.0f, -16.0f, 11}, {1.0f, -19.0f, 22}, {0.0f, 0.0f, 22},    {0.0f, 2.0f, 11}};
    for (const auto& c : cases) {
        m_collision_bg_set_wave_level(c.wave);
        // The point starts at y 55 and must come back at 0: the query writes the ground height
        // into the position it is given, which is why p is not const.
        Vec3f p = at_unit(3, 3, 0.0f, c.dz, 55.0f);
        uint8_t edge = 9;
        EXPECT_EQ(m_collision_bg_ground_kind_at(&p, &edge), c.kind) << c.wave << " " << c.dz;
        EXPECT_EQ(edge, 1);
        EXPECT_FLOAT_EQ(p.y, 0.0f);
    }
    // Attribute 37's water end is the unit centre: only that point reads 24.
    field_.flat(4, 3, 37, 0);
    Vec3f centre = at_unit(4, 3);
    EXPECT_EQ(m_collision_bg_ground_kind_at(&centre, nullptr), 24u);
}

// Place kind 1 turns the results of attributes 1, 10 and 40 into kind 8 but leaves attribute 14
// alone. Attribute 27 changes kind with the quadrant, 15 on the -z side and 23 on the +z side.
TEST_F(BgInfoTest, SurfaceKindsByAttributeAndQuadrant) {
    const struct {
        uint32_t attr;
        float dx, dz;
        uint8_t place;
        uint32_t kind;
        uint8_t edge;
    } cases[] = {{1, 0, 0, 0, 1, 0},     {1, 0, 0, 1, 8, 0},     {10, 0, 0, 0, 2, 0},   {10, 0, 0, 1, 8, 0},
                 {14, 0, 0, 1, 14, 0},   {27, 0, -10, 0, 15, 1}, {27, 0, 10, 0, 23, 1}, {33, 0, 0, 0, 7, 1},
                 {40, -10, 0, 0, 17, 1}, {40, 10, 0, 1, 8, 1},   {50, 0, 0, 0, 2, 1}};
    for (const auto& c : cases) {
        common_data.rt.place_kind = c.place;
        field_.flat(6, 6, c.attr, 0);
        Vec3f p = at_unit(6, 6, c.dx, c.dz);
        // 9 is neither expected value, so an edge flag left unwritten would fail.
        uint8_t edge = 9;
        EXPECT_EQ(m_collision_bg_ground_kind_at(&p, &edge), c.kind) << c.attr;
        EXPECT_EQ(edge, c.edge) << c.attr;
    }
    // Attribute 63 reads the unit beside it in the quadrant's direction.
    common_data.rt.place_kind = 0;
    field_.flat(6, 6, 63, 0);
    field_.flat(7, 6, 14, 0);
    // dx 10 lies in quadrant 3, so the lookup goes to the +x neighbour (7, 6) and returns its kind
    // 14.
    Vec3f p = at_unit(6, 6, 10.0f, 0.0f);
    EXPECT_EQ(m_collision_bg_ground_kind_at(&p, nullptr), 14u);
}

TEST_F(BgInfoTest, ReshapingFromARecord) {
    // A flat unit takes the record's offsets from its flat height, clamped, and the attribute.
    field_.flat(2, 2, 0, 3);
    // Attribute, five signed offsets (centre, A, B, C, D) and the split flag. From flat height 3
    // the offsets 2, 1, 0, -1 and -7 give 5, 4, 3, 2 and -4, and the last is clamped to 0.
    const uint8_t raise[7] = {5, 2, 1, 0, 0xFF, 0xF9, 1};
    const Vec3f p = at_unit(2, 2);
    m_collision_bg_set_unit_heights(&p, raise, __FILE__, __LINE__);
    EXPECT_EQ(field_.at(2, 2), W::word(5, 5, 4, 3, 2, 0, true));
    // A sloped unit is not reshaped by a non-zero record, not even its attribute.
    const uint8_t other[7] = {9, 1, 0, 0, 0, 0, 0};
    m_collision_bg_set_unit_heights(&p, other, __FILE__, __LINE__);
    EXPECT_EQ(field_.at(2, 2), W::word(5, 5, 4, 3, 2, 0, true));
    // An all-zero record returns it to the flat height, plain.
    m_collision_bg_flatten_unit_at_unit(2, 2);
    // Only the heights and the split flag go back; attribute 5 from the first record stays.
    EXPECT_EQ(field_.at(2, 2), W::word(5, 3, 3, 3, 3, 3));
    // Outside the field nothing happens and no word is given.
    const Vec3f out = {-50.0f, 0.0f, 10.0f};
    EXPECT_EQ(m_collision_bg_set_attr_at(&out, 4), nullptr);
    // The attribute is a six-bit field at the top of the word, so 100 does not fit. The call then
    // leaves the word as it was but still returns a pointer to it, unlike the null for a point
    // outside.
    EXPECT_EQ(*m_collision_bg_set_attr_at(&p, 100), W::word(5, 3, 3, 3, 3, 3));
    EXPECT_EQ(*m_collision_bg_set_attr_at(&p, 7) >> 26, 7u);
}

TEST_F(BgInfoTest, RaisingMovesToTheFlatHeightThenAddsAndWraps) {
    field_.flat(1, 1, 0, 31);
    // Heights are five bits wide, so 31 + 1 wraps to 0 here, where reshaping from a record clamps.
    // The attribute argument 100 is out of range and keeps the old attribute 0.
    m_collision_bg_raise_unit_at_unit(1, 1, 1, 100);
    EXPECT_EQ(field_.at(1, 1), W::word(0, 0, 0, 0, 0, 0));
    // Centre 4 over a flat byte of 2: every height moves by -2, then +1.
    field_.set_word(2, 1, W::word(3, 4, 5, 4, 4, 6));
    field_.set_flat_byte(2, 1, 2);
    m_collision_bg_raise_unit_at_unit(2, 1, 1, 22);
    // A goes 5 - 2 + 1 = 4 and D goes 6 - 2 + 1 = 5, so the slope keeps its form. Attribute 22 is
    // in range and replaces 3.
    EXPECT_EQ(field_.at(2, 1), W::word(22, 3, 4, 3, 3, 5));
}

// Rows match on relative heights: the third word is the second with 3 added to every height, and
// both are shape 1. A split unit, or heights that fit no row, give -1.
TEST_F(BgInfoTest, ShapeTableRows) {
    const struct {
        uint32_t word;
        int shape;
    } cases[] = {{W::word(0, 0, 0, 0, 0, 0), 0},        {W::word(0, 1, 2, 0, 0, 2), 1},
                 {W::word(0, 4, 5, 3, 3, 5), 1},        {W::word(0, 2, 2, 0, 2, 4), 5},
                 {W::word(0, 0, 0, 0, 0, 2), 13},       {W::word(0, 11, 10, 12, 12, 12), 24},
                 {W::word(0, 1, 2, 0, 0, 2, true), -1}, {W::word(0, 1, 1, 1, 1, 2), -1}};
    for (const auto& c : cases) EXPECT_EQ(m_collision_bg_unit_shape(&c.word), c.shape) << std::hex << c.word;
    field_.set_word(17, 3, W::word(0, 1, 2, 0, 0, 2));
    // Block 1 with unit 1 is field unit 17. The block (5, 5) asked for next lies outside the field
    // and gives -1.
    EXPECT_EQ(m_collision_bg_unit_shape_at_block(1, 0, 1, 3), 1);
    EXPECT_EQ(m_collision_bg_unit_shape_at_block(5, 5, 1, 3), -1);
}

// A low-bits result of -1 means the attribute has no class, which is distinct from the valid class
// 0 of attributes 2, 11 and 25.
TEST_F(BgInfoTest, AttributePropertiesAndClasses) {
    const struct {
        uint32_t attr;
        int low_bits, flag, bit4;
    } cases[] = {{0, 4, 1, 1},   {1, 2, 1, 1},  {2, 0, 1, 1},  {11, 0, 0, 0},
                 {12, -1, 0, 0}, {25, 0, 1, 0}, {62, -1, 0, 1}};
    for (const auto& c : cases) {
        field_.flat(3, 4, c.attr, 0);
        const Vec3f p = at_unit(3, 4);
        EXPECT_EQ(m_collision_bg_attr_low_bits_at(&p), c.low_bits) << c.attr;
        EXPECT_EQ(m_collision_bg_attr_flag_at(&p), c.flag) << c.attr;
        EXPECT_EQ(m_collision_bg_attr_bit4_at_unit(3, 4), c.bit4) << c.attr;
    }
    // Attribute 63 takes the class of the unit further along +z.
    field_.flat(3, 4, 63, 0);
    // Two units of 63 in a row make the lookup take more than one step: (3, 4) passes to (3, 5),
    // then to (3, 6), whose attribute 1 has class 2.
    field_.flat(3, 5, 63, 0);
    field_.flat(3, 6, 1, 0);
    const Vec3f p = at_unit(3, 4);
    EXPECT_EQ(m_collision_bg_attr_low_bits_at(&p), 2);
    // No class in fields whose id has any of bits 12-15.
    CollisionField room(1, 1, 0x2000);
    const Vec3f q = at_unit(1, 1);
    EXPECT_EQ(m_collision_bg_attr_low_bits_at(&q), -1);
}

// Attributes 0 and 1 become 2, and 4 and 5 become 6. The others stay and report 0, so wearing a
// unit twice changes nothing more. Heights are never touched.
TEST_F(BgInfoTest, WearTurnsGrassToWornGroundOnly) {
    const struct {
        uint32_t attr, after;
        int changed;
    } cases[] = {{0, 2, 1}, {1, 2, 1}, {4, 6, 1}, {5, 6, 1}, {2, 2, 0}, {3, 3, 0}, {6, 6, 0}};
    for (const auto& c : cases) {
        uint32_t w = W::word(c.attr, 3, 3, 3, 3, 3);
        EXPECT_EQ(m_collision_bg_attr_wear(&w), c.changed) << c.attr;
        EXPECT_EQ(w, W::word(c.after, 3, 3, 3, 3, 3)) << c.attr;
    }
}

TEST_F(BgInfoTest, ItemObstacleAndMovingObjectRaiseTheGround) {
    field_.flat(4, 4, 0, 1);
    field_.item(4, 4, 0x804); // tree: radius 19, top 80 above the ground
    const Vec3f centre = at_unit(4, 4);
    RotAngles tilt{5, 5, 5};
    // Ground 10 plus the tree's 80 gives 90, and the tilt is cleared because the top is level. At
    // 19.5 from the centre the point is outside the radius of 19 and reads the bare ground.
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height(&tilt, &centre, 0.0f), 90.0f);
    EXPECT_EQ(tilt.x, 0);
    const Vec3f beside = at_unit(4, 4, 19.5f, 0.0f);
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height(nullptr, &beside, 0.0f), 10.0f);
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height_at(&centre), 90.0f);
    EXPECT_FLOAT_EQ(m_collision_bg_raise_amount(&centre), 80.0f);
    EXPECT_EQ(m_collision_bg_has_raised_ground(&centre), 1);

    // A box standing at y 5 with height 30 is the ground over its rectangle, not for the static query.
    Vec3f pos = at_unit(8, 8, 0, 0, 5.0f), prev = pos;
    int16_t facing = 0;
    BgMovingObject box{};
    // Asserted rather than expected, since the heights below mean nothing if the object was not
    // registered.
    ASSERT_EQ(
        m_collision_bg_move_add(&box, &pos, &prev, &facing, 30.0f, nullptr, nullptr, nullptr, nullptr, 0, 22, 60.0f),
        0);
    // The top is the object's own y plus its height, 5 + 30 = 35. The static query skips moving
    // objects and reads the field's 0.
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height(nullptr, &pos, 0.0f), 35.0f);
    EXPECT_FLOAT_EQ(m_collision_bg_ground_height_static(nullptr, &pos, 0.0f), 0.0f);
}

// Still water, attribute 12, has zero flow but result 1, so callers must use the result to tell it
// from attribute 22. The diagonal flow has the same length as a straight 0.5: 0.5 / sqrt(2) on
// each axis.
TEST_F(BgInfoTest, WaterFlowTable) {
    const struct {
        uint32_t attr;
        Vec3f flow;
        int result;
    } cases[] = {{12, {0, 0, 0}, 1},    {13, {0, -5, 0}, 1}, {15, {-0.35355338f, 0, -0.35355338f}, 1},
                 {20, {0.5f, 0, 0}, 1}, {24, {0, 0, -1}, 1}, {22, {0, 0, 0}, 0}};
    for (const auto& c : cases) {
        // The 9s show that the vector is set to zero even when the result is 0.
        Vec3f out{9, 9, 9};
        EXPECT_EQ(m_collision_bg_water_flow(&out, c.attr), c.result) << c.attr;
        EXPECT_FLOAT_EQ(out.x, c.flow.x);
        EXPECT_FLOAT_EQ(out.y, c.flow.y);
        EXPECT_FLOAT_EQ(out.z, c.flow.z);
    }
}

// For straight angles the ratio is the distance left to the unit's edge over 40. Angle 0 heads for
// +z, so from dz 10 it is 10 / 40 = 0.25, and turned round it is 30 / 40 = 0.75. A point off a
// diagonal's segment gives -1, while angles that are neither straight nor diagonal give 1, even
// one step from 0.
TEST_F(BgInfoTest, DirectionRatioAlongTheMoveAndOffTheSegment) {
    const struct {
        int16_t angle;
        float dx, dz, ratio;
    } cases[] = {{0, 0, 10, 0.25f},
                 {static_cast<int16_t>(0x8000), 0, 10, 0.75f},
                 {0x4000, -10, 0, 0.75f},
                 // The diagonals are measured from the centre: 0x2000 toward (-20, 0).
                 {0x2000, -10, 0, 0.5f},
                 {0x2000, 10, 0, -1.0f},
                 {0x6000, -5, 5, 0.25f},
                 {0x1000, 0, 0, 1.0f},
                 {-1, 0, 0, 1.0f}};
    for (const auto& c : cases) {
        const Vec3f p = at_unit(2, 2, c.dx, c.dz);
        EXPECT_FLOAT_EQ(m_collision_bg_direction_ratio(c.angle, &p), c.ratio) << c.angle;
    }
    const Vec3f out = {-5.0f, 0.0f, -5.0f};
    EXPECT_FLOAT_EQ(m_collision_bg_direction_ratio(0, &out), 1.0f);
}

// Level 1 begins at 100, not at its base of 120, so ground slightly below the base still counts.
TEST_F(BgInfoTest, TerrainLevelsAndTheFlatHeightOfAUnit) {
    EXPECT_EQ(m_collision_bg_terrain_level(99.9f), 0);
    EXPECT_EQ(m_collision_bg_terrain_level(100.0f), 1);
    EXPECT_EQ(m_collision_bg_terrain_level(219.0f), 1);
    field_.level(1, 0, 1);
    field_.flat(17, 2, 0, 3);
    EXPECT_FLOAT_EQ(m_collision_bg_flat_height_at_unit(17, 2), 150.0f);
    EXPECT_FLOAT_EQ(m_collision_bg_height_at_unit(17, 2), 150.0f);
    // Row 112 is far outside the 32 units of the field, and this query then gives 40, not the
    // 10310 of the position queries.
    EXPECT_FLOAT_EQ(m_collision_bg_height_at_unit(17, 112), 40.0f);
    const Vec3f p = at_unit(17, 2);
    EXPECT_EQ(m_collision_bg_terrain_level_at(&p), 1);
}

} // namespace
