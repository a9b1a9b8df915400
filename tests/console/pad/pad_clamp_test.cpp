// Console clamping of sticks and triggers, value conversion and the default button tables.
#include <gtest/gtest.h>

#include "console/pad/pad.h"
#include "console/pad/profiles.h"

namespace vantor::pad {
namespace {

// A raw stick position and the position expected after clamping, both in the signed 8-bit range,
// so -128 has no positive counterpart.
struct StickRow {
    std::int8_t x, y, want_x, want_y;
};

TEST(PadClamp, OctagonMainStick) {
    // With a dead zone of 15, a reach of 72 on an axis and 40 on a diagonal, the rows work out as
    // (value - 15) * 72 / 112, cut to a whole number. For (100, 50) that is 54 and 22, which lies
    // inside the octagon. (127, 127) would give 72 and 72 and is pulled back to the corner at 40,
    // 40.
    const StickRow rows[] = {{127, 0, 72, 0},        {0, 127, 0, 72},    {-127, 0, -72, 0}, {15, -15, 0, 0},
                             {-128, -128, -40, -40}, {127, 127, 40, 40}, {16, 0, 0, 0},     {30, 0, 9, 0},
                             {0, 0, 0, 0},           {100, 50, 54, 22},  {-60, 90, -28, 48}};
    for (const StickRow& r : rows) {
        std::int8_t x = r.x, y = r.y;
        clamp_stick(&x, &y, 72, 40, 15);
        EXPECT_EQ(x, r.want_x) << int(r.x) << "," << int(r.y);
        EXPECT_EQ(y, r.want_y) << int(r.x) << "," << int(r.y);
    }
    // The C stick's octagon is smaller.
    std::int8_t x = 127, y = 127;
    clamp_stick(&x, &y, 59, 31, 15);
    EXPECT_EQ(x, 31);
    EXPECT_EQ(y, 31);
}

TEST(PadClamp, CircleStick) {
    // Here the dead zone is subtracted without scaling, so 40 becomes 25. A position outside
    // radius 56 is shortened along its direction: (127, 127) leaves 112 and 112, about 158.4 long,
    // and 112 * 56 / 158.4 is 39.
    const StickRow rows[] = {{127, 0, 56, 0}, {0, -127, 0, -56},  {14, -14, 0, 0},  {15, 15, 0, 0},
                             {40, 0, 25, 0},  {127, 127, 39, 39}, {-128, 0, -56, 0}};
    for (const StickRow& r : rows) {
        std::int8_t x = r.x, y = r.y;
        clamp_circle_stick(&x, &y, 56, 15);
        EXPECT_EQ(x, r.want_x) << int(r.x) << "," << int(r.y);
        EXPECT_EQ(y, r.want_y) << int(r.x) << "," << int(r.y);
    }
}

TEST(PadClamp, Triggers) {
    // Values are capped at 180 and then lowered by 30, so 255 ends at 150, 31 at 1, and 30 or less
    // at 0.
    const std::pair<int, int> rows[] = {{0, 0}, {30, 0}, {31, 1}, {100, 70}, {180, 150}, {255, 150}};
    for (const auto& [in, out] : rows) {
        std::uint8_t t = static_cast<std::uint8_t>(in);
        clamp_trigger(&t, 30, 180);
        EXPECT_EQ(t, out) << in;
    }
}

TEST(PadClamp, RecordsWithErrorsAreLeftAlone) {
    PADStatusRecord s[4]{};
    for (auto& r : s) {
        r.stick_x = 127;
        r.cstick_y = -127;
        r.trigger_l = 180;
        r.trigger_r = 20;
    }
    s[2].error = -1;
    PADStatusRecord circle[4];
    // Copied before the first call, because clamping changes the records in place and the circle
    // variant needs the raw values.
    std::copy(s, s + 4, circle);
    pad_clamp(s);
    EXPECT_EQ(s[0].stick_x, 72);
    EXPECT_EQ(s[0].cstick_y, -59);
    EXPECT_EQ(s[0].trigger_l, 150);
    EXPECT_EQ(s[0].trigger_r, 0);
    EXPECT_EQ(s[2].stick_x, 127);
    EXPECT_EQ(s[2].trigger_l, 180);
    pad_clamp_circle(circle);
    EXPECT_EQ(circle[1].stick_x, 56);
    // The C stick has a smaller radius than the main stick: -127 loses 15 to the dead zone and is
    // then held at -44.
    EXPECT_EQ(circle[1].cstick_y, -44);
    EXPECT_EQ(circle[2].stick_x, 127);
}

TEST(PadClamp, ValueConversion) {
    // Scaled by 127 and rounded: 0.5 gives 63.5, so 64. Values beyond 1 are held at the ends, the
    // lowest being -127 and not -128, and NAN becomes 0.
    const std::pair<float, int> sticks[] = {{0.5f, 64},    {-0.5f, -64},  {1.0f, 127}, {1.5f, 127},
                                            {-1.0f, -127}, {-7.0f, -127}, {0.0f, 0},   {NAN, 0}};
    for (const auto& [v, want] : sticks) EXPECT_EQ(pad_stick_from_value(v), want) << v;
    // Scaled by 255, so 0.5 gives 127.5 and rounds to 128; negative values become 0.
    const std::pair<float, int> triggers[] = {{1.0f, 255}, {0.5f, 128}, {-0.5f, 0}, {3.0f, 255}, {0.0f, 0}};
    for (const auto& [v, want] : triggers) EXPECT_EQ(pad_trigger_from_value(v), want) << v;
}

TEST(PadDefaults, ButtonTables) {
    using T = std::array<std::int32_t, 12>;
    //                 A  B  X  Y  St Z   L   R   Up  Dn  Lt  Rt
    const T d = {0, 1, 2, 3, 6, 10, -1, -1, 11, 12, 13, 14};
    // Differs from d only in the B and X columns, which are exchanged.
    const T x = {0, 2, 1, 3, 6, 10, -1, -1, 11, 12, 13, 14};
    // As x, but with numbers in the L and R columns, where d and x hold -1.
    const T c = {0, 2, 1, 3, 6, 10, 22, 23, 11, 12, 13, 14};
    const T p = {0, 2, 1, 3, 6, 4, 9, 10, 11, 12, 13, 14};
    struct Row {
        std::int32_t type;
        std::uint16_t product;
        T table;
    };
    // The product matters only together with the type: kConsoleStyleProduct selects p under type 7
    // but leaves type 3 with x, and type 7 with another product gets d.
    const Row rows[] = {{0, 0, d},
                        {1, 0x1234, d},
                        {2, 0, x},
                        {3, 0, x},
                        {5, 0, d},
                        {7, 0x2009, d},
                        {7, kConsoleStyleProduct, p},
                        {11, 0, c},
                        {3, kConsoleStyleProduct, x}};
    for (const Row& r : rows) {
        EXPECT_EQ(pad_default_button_table(r.type, r.product), r.table) << r.type << "/" << r.product;
    }
}

} // namespace
} // namespace vantor::pad
