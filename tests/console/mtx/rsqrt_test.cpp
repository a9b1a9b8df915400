/*
 * Pins down the reciprocal square root estimate bit by bit, then the single-precision version that
 * refines it, then the vector functions with estimated results. The estimate is compared as raw
 * bits, while the refined version is checked both for exact results and for closeness over a wide
 * range. Special inputs have fixed results too, so an ordinary 1 / sqrt(x) cannot replace these
 * functions.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "console/mtx/mtx.h"

namespace {

// Comparing bits tells -0 from 0 and one NaN from another, which == on doubles cannot do.
uint64_t bits_of(double d) { return std::bit_cast<uint64_t>(d); }

constexpr uint64_t kQuietNaN = 0x7FF8000000000000ull;

TEST(ReciprocalSqrtEstimate, SpecialValuesTable) {
    struct Case {
        double in;
        uint64_t out;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Finite results are written as a biased exponent and the upper 26 mantissa bits; the lower 26
    // are zero. E(1.0) is thus 0.5 * (1 + 67084288 / 2^26), about 0.99982 instead of 1.
    const Case cases[] = {
        {0.0, bits_of(inf)},
        {-0.0, bits_of(-inf)},
        {inf, 0},
        {-inf, kQuietNaN},
        {-1.0, kQuietNaN},
        {-4.0e-310, kQuietNaN}, // negative subnormal
        {-1.0e300, kQuietNaN},
        // E(1.0): index 16, k 0, exponent 1022.
        {1.0, (uint64_t{1022} << 52) | (uint64_t{67084288} << 26)},
        // E(4.0): same mantissa, one exponent step lower.
        {4.0, (uint64_t{1021} << 52) | (uint64_t{67084288} << 26)},
        // 2.0: even exponent 1024 -> index 0, k 0, exponent 1022.
        {2.0, (uint64_t{1022} << 52) | (uint64_t{27781120} << 26)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bits_of(reciprocal_sqrt_estimate(c.in)), c.out) << c.in;
    }
    EXPECT_EQ(reciprocal_sqrt_estimate(4.0), 0.499908447265625);
}

TEST(ReciprocalSqrtEstimate, NaNPassesThroughUnchanged) {
    const double payload = std::bit_cast<double>(0x7FF0000000001234ull); // signalling NaN payload
    const double negative_quiet = std::bit_cast<double>(0xFFF8000000000042ull);
    // A NaN that was made quiet or replaced on the way would fail here.
    EXPECT_EQ(bits_of(reciprocal_sqrt_estimate(payload)), 0x7FF0000000001234ull);
    EXPECT_EQ(bits_of(reciprocal_sqrt_estimate(negative_quiet)), 0xFFF8000000000042ull);
}

TEST(ReciprocalSqrtEstimate, MantissaIndexAndSlope) {
    // 1.5: odd exponent, top mantissa nibble 8, k = 0 -> index 24.
    EXPECT_EQ(bits_of(reciprocal_sqrt_estimate(1.5)), (uint64_t{1022} << 52) | (uint64_t{42471424} << 26));
    // Mantissa with k = 0x7FF on index 16: base - 1956 * 2047.
    const double x = std::bit_cast<double>((uint64_t{1023} << 52) | (uint64_t{0x7FF} << 37));
    EXPECT_EQ(bits_of(reciprocal_sqrt_estimate(x)), (uint64_t{1022} << 52) | (uint64_t{67084288 - 1956 * 2047} << 26));
}

TEST(ReciprocalSqrtEstimate, SubnormalsMatchTheirScaledNormalForm) {
    // A subnormal 2^-2k * y must give 2^k * E(y) with the same mantissa bits.
    struct Case {
        double subnormal;
        double normal;
        int half_shift;
    };
    // The shift between the two inputs must be even, since the root halves it: 5 * 2^-1074 is 1.25
    // * 2^-1072, so the result scales by 2^536.
    const Case cases[] = {
        {std::ldexp(1.0, -1074), 1.0, 537},
        {std::ldexp(3.0, -1060), 3.0, 530},
        {std::ldexp(1.75, -1030), 1.75, 515},
        {std::ldexp(5.0, -1074), 1.25, 536},
        {std::ldexp(0x7FFFF, -1074), std::ldexp(0x7FFFF, -18), 528},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(std::fpclassify(c.subnormal), FP_SUBNORMAL);
        EXPECT_EQ(bits_of(reciprocal_sqrt_estimate(c.subnormal)),
                  bits_of(std::ldexp(reciprocal_sqrt_estimate(c.normal), c.half_shift)))
            << c.subnormal;
    }
}

TEST(ReciprocalSqrtRefined, ExactResults) {
    EXPECT_EQ(std::bit_cast<uint32_t>(reciprocal_sqrt_refined(4.0f)), std::bit_cast<uint32_t>(0.49999997f));
    // This is the float just below 0.5: one refinement step does not quite reach the true value.
    EXPECT_EQ(std::bit_cast<uint32_t>(reciprocal_sqrt_refined(4.0f)), 0x3EFFFFFFu);
    EXPECT_EQ(reciprocal_sqrt_refined(25.0f), 0.2f);
    EXPECT_TRUE(std::isinf(reciprocal_sqrt_refined(0.0f)) || std::isnan(reciprocal_sqrt_refined(0.0f)));
    EXPECT_TRUE(std::isnan(reciprocal_sqrt_refined(-1.0f)));
    EXPECT_TRUE(std::isnan(reciprocal_sqrt_refined(std::numeric_limits<float>::quiet_NaN())));
}

TEST(ReciprocalSqrtRefined, StaysCloseToTheTrueValueAcrossRange) {
    for (float s : {1e-30f, 0.001f, 0.5f, 1.0f, 2.0f, 3.0f, 10.0f, 12345.0f, 1e30f}) {
        const double expected = 1.0 / std::sqrt(static_cast<double>(s));
        // Dividing by the true value makes the tolerance relative, so one limit serves 1e-30 and
        // 1e30 alike.
        EXPECT_NEAR(reciprocal_sqrt_refined(s) / expected, 1.0, 1e-5) << s;
    }
}

TEST(ReciprocalSqrtRefined, SingleStepOverflowsOnSubnormalInput) {
    // The estimate squared does not fit a float, as on the console's paired-single unit.
    EXPECT_EQ(reciprocal_sqrt_refined(1e-40f), -std::numeric_limits<float>::infinity());
}

TEST(EstimatedVectors, MagnitudeDistanceAndNormalize) {
    const Vec3f v{3.0f, 0.0f, 4.0f};
    EXPECT_EQ(vec_magnitude_estimated(&v), 5.0f);
    const Vec3f zero{0.0f, 0.0f, 0.0f};
    // Multiplying 0 by the refined root of 0 would give NaN, so the magnitude has to treat zero
    // separately.
    EXPECT_EQ(vec_magnitude_estimated(&zero), 0.0f);
    EXPECT_EQ(vec_distance_estimated(&v, &v), 0.0f);
    EXPECT_EQ(vec_distance_estimated(&v, &zero), 5.0f);
    EXPECT_EQ(vec_square_magnitude_ps(&v), 25.0f);
    EXPECT_EQ(vec_square_distance_ps(&v, &zero), 25.0f);

    Vec3f n;
    vec_normalize_estimated(&v, &n);
    // Each component is multiplied by the refined result for 25, which is exactly 0.2f.
    EXPECT_EQ(n.x, 3.0f * 0.2f);
    EXPECT_EQ(n.z, 4.0f * 0.2f);
    vec_normalize_estimated(&zero, &n); // no guard: not finite
    EXPECT_FALSE(std::isfinite(n.x));
}

} // namespace
