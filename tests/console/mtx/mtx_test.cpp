/*
 * Checks the matrix and vector functions against hand-computed values and against each other.
 * Matrices are row-major with the translation in column 3, and vectors are multiplied from the
 * right. Many tests compute one result in two ways, such as in place and into a separate output,
 * and compare them. Functions that can refuse their input are given a prefilled output, which must
 * stay unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "console/mtx/mtx.h"

namespace {

// Elements rise by 0.5 in row order: a start of 1 gives rows 1 to 2.5, 3 to 4.5 and 5 to 6.5. Such
// a matrix has a singular 3x3 part, so the inverse test builds its invertible one from a rotation
// and a scale.
void fill(Mtx34f m, float start) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = start + static_cast<float>(r * 4 + c) * 0.5f;
}

// An eps of 0 demands equal values, which the aliasing checks use.
void expect_near(const Mtx34f a, const Mtx34f b, float eps = 1e-5f) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[r][c], b[r][c], eps) << r << "," << c;
}

TEST(Mtx, ConcatAliasingMatchesSeparateOutput) {
    Mtx34f a, b, ab;
    fill(a, 1.0f);
    fill(b, -2.0f);
    // With these fills ab[0][3] is 1 * -0.5 + 1.5 * 1.5 + 2 * 3.5 + 2.5 = 11.25.
    mtx_concat(a, b, ab);
    // Hand-check one element: row 0 x column 3 plus a's translation.
    EXPECT_FLOAT_EQ(ab[0][3], a[0][0] * b[0][3] + a[0][1] * b[1][3] + a[0][2] * b[2][3] + a[0][3]);

    Mtx34f a2, b2;
    std::memcpy(a2, a, sizeof a);
    std::memcpy(b2, b, sizeof b);
    // The output is the left operand here and the right one on the next line. An implementation
    // that wrote elements before it had read all its inputs would differ from ab.
    mtx_concat(a2, b, a2);
    mtx_concat(a, b2, b2);
    expect_near(a2, ab, 0.0f);
    expect_near(b2, ab, 0.0f);

    Mtx34f srcs[2], dsts[2];
    // Same values as b, so the first array result must equal ab.
    fill(srcs[0], -2.0f);
    fill(srcs[1], 3.0f);
    mtx_concat_array(a, srcs, dsts, 2);
    expect_near(dsts[0], ab, 0.0f);
}

TEST(Mtx, InverseTable) {
    Mtx34f t, inv;
    mtx_translate(t, 1.0f, -2.0f, 3.5f);
    ASSERT_EQ(mtx_inverse(t, inv), 1u);
    Mtx34f expected;
    mtx_translate(expected, -1.0f, 2.0f, -3.5f);
    expect_near(inv, expected, 0.0f);

    // Rotation * scale * translation, inverted in place, times itself gives identity.
    Mtx34f r, s, m, m_inv, id;
    mtx_rotate_radians(r, 'y', 0.7f);
    mtx_scale(s, 2.0f, 3.0f, 0.5f);
    mtx_concat(r, s, m);
    // Rotation times scale has no translation, so it is written straight into column 3.
    m[0][3] = 4.0f, m[1][3] = -1.0f, m[2][3] = 2.0f;
    std::memcpy(m_inv, m, sizeof m);
    ASSERT_EQ(mtx_inverse(m_inv, m_inv), 1u);
    mtx_concat(m, m_inv, id);
    Mtx34f identity;
    mtx_identity(identity);
    expect_near(id, identity);

    // Singular: zero row; output untouched.
    Mtx34f singular;
    fill(singular, 1.0f);
    singular[1][0] = singular[1][1] = singular[1][2] = 0.0f;
    Mtx34f out;
    // A recognisable fill, so that even a partial write before the singular case is detected would
    // show in the memcmp.
    fill(out, 9.0f);
    Mtx34f before;
    std::memcpy(before, out, sizeof out);
    EXPECT_EQ(mtx_inverse(singular, out), 0u);
    EXPECT_EQ(mtx_inverse_transpose(singular, out), 0u);
    EXPECT_EQ(std::memcmp(before, out, sizeof out), 0);

    // Inverse transpose equals transpose of inverse, translation zero.
    Mtx34f it, inv_t;
    ASSERT_EQ(mtx_inverse_transpose(m, it), 1u);
    // m_inv still holds the inverse computed above. The transpose also clears column 3, so both
    // sides have zero translation.
    mtx_transpose(m_inv, inv_t);
    expect_near(it, inv_t);
}

TEST(Mtx, RotationsAndUnknownAxis) {
    Mtx34f m;
    // Sine 1 and cosine 0 make a quarter turn, which takes +x to +y. The axis letter works in
    // upper case here and in lower case below.
    mtx_rotate_trig(m, 'Z', 1.0f, 0.0f);
    const Vec3f x{1.0f, 0.0f, 0.0f};
    Vec3f out;
    mtx_multiply_vec(m, &x, &out);
    EXPECT_FLOAT_EQ(out.y, 1.0f);
    EXPECT_FLOAT_EQ(out.x, 0.0f);

    Mtx34f untouched;
    fill(untouched, 5.0f);
    Mtx34f copy;
    std::memcpy(copy, untouched, sizeof copy);
    mtx_rotate_trig(untouched, 'q', 1.0f, 0.0f);
    EXPECT_EQ(std::memcmp(copy, untouched, sizeof copy), 0);

    // Axis rotation about an unnormalised z axis matches the 'z' rotation.
    Mtx34f axis_m, z_m;
    const Vec3f axis{0.0f, 0.0f, 7.0f};
    // The axis has length 7, so this matches only if the function normalises it.
    mtx_rotate_axis_radians(axis_m, &axis, 0.3f);
    mtx_rotate_radians(z_m, 'z', 0.3f);
    expect_near(axis_m, z_m);

    // Unit quaternion of 0.3 rad about z matches as well.
    const Quatf q{0.0f, 0.0f, std::sin(0.15f), std::cos(0.15f)};
    Mtx34f q_m;
    mtx_from_quaternion(q_m, &q);
    // The quaternion holds the sine and cosine of half the angle, hence 0.15 for a turn of 0.3.
    expect_near(q_m, z_m);
}

TEST(Mtx, TransposeReorderScaleTranslateApply) {
    Mtx34f m, t;
    fill(m, 1.0f);
    mtx_transpose(m, t);
    EXPECT_EQ(t[0][1], m[1][0]);
    EXPECT_EQ(t[2][0], m[0][2]);
    // The transpose does not carry the translation over; column 3 becomes zero.
    EXPECT_EQ(t[1][3], 0.0f);
    mtx_transpose(m, m); // aliasing
    expect_near(m, t, 0.0f);

    fill(m, 1.0f);
    Mtx43f r;
    mtx_reorder(m, r);
    const Vec3f src[2] = {{1.0f, 2.0f, 3.0f}, {-1.0f, 0.5f, 0.0f}};
    Vec3f a[2], b[2];
    // The reordered matrix has its own multiply function, which must give the same points as the
    // ordinary one on m.
    mtx_reordered_multiply_vec_array(r, src, a, 2);
    mtx_multiply_vec_array(m, src, b, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(a[i].x, b[i].x);
        EXPECT_FLOAT_EQ(a[i].y, b[i].y);
        EXPECT_FLOAT_EQ(a[i].z, b[i].z);
    }
    mtx_multiply_vec_array_sr(m, src, a, 1);
    // This variant leaves out the translation: the full result is 1 + 3 + 6 + 2.5 = 12.5, and
    // without m[0][3] it is 10.
    EXPECT_FLOAT_EQ(a[0].x, b[0].x - m[0][3]);

    Mtx34f sc;
    mtx_scale_apply(m, sc, 2.0f, 3.0f, 4.0f);
    // The scale acts from the left, so it multiplies whole rows, translation included: 4.5 * 3 =
    // 13.5.
    EXPECT_EQ(sc[1][3], m[1][3] * 3.0f);
    EXPECT_EQ(sc[2][0], m[2][0] * 4.0f);
    Mtx34f tr;
    mtx_translate_apply(m, tr, 1.0f, 2.0f, 3.0f);
    // Translating from the left changes column 3 only: 6.5 + 3 = 9.5.
    EXPECT_EQ(tr[2][3], m[2][3] + 3.0f);
    EXPECT_EQ(tr[0][0], m[0][0]);
    Mtx34f cp;
    mtx_copy_3x4(m, cp);
    mtx_copy_3x4(cp, cp);
    expect_near(cp, m, 0.0f);
}

TEST(Mtx, LookAtReflectAndProjections) {
    Mtx34f view;
    const Vec3f eye{0.0f, 0.0f, 10.0f}, up{0.0f, 1.0f, 0.0f}, target{0.0f, 0.0f, 0.0f};
    mtx_look_at(view, &eye, &up, &target);
    Vec3f out;
    mtx_multiply_vec(view, &target, &out);
    // The view looks down negative z, so a target 10 units ahead lands at -10.
    EXPECT_FLOAT_EQ(out.z, -10.0f);
    EXPECT_FLOAT_EQ(out.x, 0.0f);

    Mtx34f refl;
    const Vec3f p{0.0f, 2.0f, 0.0f}, n{0.0f, 1.0f, 0.0f};
    mtx_reflect(refl, &p, &n);
    const Vec3f pt{1.0f, 5.0f, -1.0f};
    mtx_multiply_vec(refl, &pt, &out);
    // The mirror plane is y = 2, so height 5 maps to 2 * 2 - 5 = -1.
    EXPECT_FLOAT_EQ(out.y, -1.0f);
    EXPECT_FLOAT_EQ(out.x, 1.0f);

    Mtx44f o;
    // The bounds come as top, bottom, left, right. With top 0 and bottom 480 the y scale is 2 / (0
    // - 480), which is negative.
    mtx_ortho(o, 0.0f, 480.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(o[0][0], 2.0f / 640.0f);
    EXPECT_FLOAT_EQ(o[0][3], -1.0f);
    EXPECT_FLOAT_EQ(o[1][1], -2.0f / 480.0f);
    EXPECT_FLOAT_EQ(o[2][3], -1.0f);
    EXPECT_EQ(o[3][3], 1.0f);
    EXPECT_EQ(o[3][2], 0.0f);

    Mtx44f f;
    mtx_frustum(f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 101.0f);
    EXPECT_FLOAT_EQ(f[0][0], 1.0f);
    // Depth uses near 1 and far 101: -1 / 100 = -0.01, and -101 / 100 = -1.01 in the next column.
    EXPECT_FLOAT_EQ(f[2][2], -0.01f);
    EXPECT_FLOAT_EQ(f[2][3], -1.01f);
    EXPECT_EQ(f[3][2], -1.0f);

    Mtx34f lp;
    mtx_light_perspective(lp, 90.0f, 1.0f, 0.5f, 0.25f, 0.5f, 0.5f);
    // Half of 90 degrees has cotangent 1, so the diagonal shows the two scale arguments unchanged.
    // The offsets appear negated in column 2, because the last row makes the divisor -z.
    EXPECT_NEAR(lp[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(lp[1][1], 0.25f, 1e-6f);
    EXPECT_EQ(lp[0][2], -0.5f);
    EXPECT_EQ(lp[2][2], -1.0f);

    Mtx34f lo;
    mtx_light_ortho(lo, 1.0f, -1.0f, -1.0f, 1.0f, 0.5f, -0.5f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(lo[0][0], 0.5f);
    // An orthographic projection has no divide by z, so the offset sits in column 3 with its sign
    // kept.
    EXPECT_FLOAT_EQ(lo[0][3], 0.5f);
    EXPECT_FLOAT_EQ(lo[1][1], -0.5f);
    EXPECT_EQ(lo[2][3], 1.0f);

    Mtx34f lf;
    mtx_light_frustum(lf, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(lf[0][0], 0.5f);
    EXPECT_FLOAT_EQ(lf[0][2], -0.5f);
    EXPECT_EQ(lf[2][2], -1.0f);
}

TEST(Vec, BasicMembers) {
    const Vec3f a{1.0f, 2.0f, 2.0f}, b{0.0f, 1.0f, 0.0f};
    Vec3f out;
    vec_cross(&a, &b, &out);
    EXPECT_FLOAT_EQ(out.x, -2.0f);
    EXPECT_FLOAT_EQ(out.z, 1.0f);
    EXPECT_FLOAT_EQ(vec_magnitude(&a), 3.0f);
    EXPECT_FLOAT_EQ(vec_distance(&a, &b), std::sqrt(1.0f + 1.0f + 4.0f));
    vec_normalize(&a, &out);
    EXPECT_FLOAT_EQ(out.y, 2.0f / 3.0f);

    // A ray going down and right off the floor leaves up and right.
    const Vec3f incident{1.0f, -1.0f, 0.0f}, floor{0.0f, 1.0f, 0.0f};
    vec_reflect(&incident, &floor, &out);
    // The incident vector has length sqrt(2), but the result is a unit vector.
    EXPECT_NEAR(out.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(out.y, std::sqrt(0.5f), 1e-6f);

    // Opposite directions: h is zero and passes through unnormalised.
    const Vec3f l{1.0f, 0.0f, 0.0f}, r{-1.0f, 0.0f, 0.0f};
    vec_half_angle(&l, &r, &out);
    EXPECT_EQ(out.x, 0.0f);
    const Vec3f down{0.0f, -1.0f, 0.0f};
    vec_half_angle(&down, &down, &out);
    // Two vectors pointing down give a half vector pointing up, so the inputs are negated before
    // they are added.
    EXPECT_FLOAT_EQ(out.y, 1.0f);
}

} // namespace
