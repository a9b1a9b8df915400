// The matrix stack, float matrices and the fixed-point builders, checked against products of
// plain double matrices built from the definitions (rotation rows, Rodrigues' formula) and
// against hand-computed projections.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "static/gamemath/game_core_services.h"
#include "static/gamemath/matrix.h"

// A recording stand-in for the game core's state heap and display-list buffer.
struct TwoEndArena {
    // One past the free space. Allocations move this pointer down, so a test must set it to the
    // end of its buffer before the first request. It is the first member because the aggregate
    // initialiser in the fixed-copy test fills the members in order.
    uint8_t* tail;
    // Each granted size in call order, which lets a test compare the whole vector and so catch a
    // missing, extra or differently sized request.
    std::vector<uint32_t> requests;
    // Lower limit for two_end_arena_take_tail. Null switches the limit off.
    uint8_t* head = nullptr;
};
struct GameState {
    TwoEndArena heap;
};
struct GraphContext {
    TwoEndArena list;
};
// This and the functions below sit outside the anonymous namespace because they need external
// linkage: the matrix code reaches its heap and display list through them.
TwoEndArena* game_state_heap(GameState* state) { return &state->heap; }
TwoEndArena* graph_context_matrix_list(GraphContext* graph) { return &graph->list; }
// Rounds the tail down to 16, subtracts n and rounds down again, so the block is aligned for any
// n. A tail at address 1000 with n = 64 goes to 992 and then 928; with n = 10 it goes to 992, 982
// and then 976. There is no lower bound check here, so the buffer must be large enough.
void* two_end_arena_alloc_tail(TwoEndArena* arena, uint32_t n) {
    arena->requests.push_back(n);
    arena->tail =
        reinterpret_cast<uint8_t*>(((reinterpret_cast<uintptr_t>(arena->tail) & ~uintptr_t{15}) - n) & ~uintptr_t{15});
    return arena->tail;
}
// Works out the same block start as two_end_arena_alloc_tail before allocating, and returns null
// if it would lie below head. A refusal neither moves the tail nor records a request. A block
// starting exactly at head is accepted.
void* two_end_arena_take_tail(TwoEndArena* arena, uint32_t n) {
    const uintptr_t tail = reinterpret_cast<uintptr_t>(arena->tail) & ~uintptr_t{15};
    if (arena->head != nullptr && ((tail - n) & ~uintptr_t{15}) < reinterpret_cast<uintptr_t>(arena->head))
        return nullptr;
    return two_end_arena_alloc_tail(arena, n);
}

namespace {

using Ref = std::array<std::array<double, 4>, 4>;

Ref ref_identity() {
    Ref r{};
    for (int i = 0; i < 4; ++i) r[i][i] = 1;
    return r;
}
// Plain a times b. Points are row vectors here, so p x (a x b) applies a first and b second; every
// expected product below reads left to right in that order. The result must start at zero because
// the loop accumulates into it.
Ref ref_mul(const Ref& a, const Ref& b) {
    Ref r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}
// Widening float to double is exact, so the reference products start from the same values as the
// matrix under test.
Ref ref_of(const Matrix4f& m) {
    Ref r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] = m.m[i][j];
    return r;
}
// Rotation rows as defined: X turns (y, z), Y turns (z, x), Z turns (x, y).
Ref ref_rot(int axis, double c, double s) {
    Ref r = ref_identity();
    // Axes a and b span the plane being turned, taken cyclically: X gives (1, 2), Y gives (2, 0),
    // Z gives (0, 1). For Z with c = 0 and s = 1, row 0 becomes (0, 1, 0), so +x goes to +y.
    const int a = axis == 0 ? 1 : axis == 1 ? 2 : 0;
    const int b = axis == 0 ? 2 : axis == 1 ? 0 : 1;
    r[a][a] = c, r[a][b] = s, r[b][a] = -s, r[b][b] = c;
    return r;
}
// Sine and cosine come from angle_cos_f32 and angle_sin_f32 rather than the standard library, so
// any error in those functions is part of the expectation too. These comparisons check how
// matrices are assembled, not trigonometric accuracy.
Ref ref_rot16(int axis, int16_t angle) { return ref_rot(axis, angle_cos_f32(angle), angle_sin_f32(angle)); }
Ref ref_translate(double x, double y, double z) {
    Ref r = ref_identity();
    // Translation lives in row 3, as row vectors require.
    r[3] = {x, y, z, 1};
    return r;
}
Ref ref_scale(double x, double y, double z) {
    Ref r{};
    r[0][0] = x, r[1][1] = y, r[2][2] = z, r[3][3] = 1;
    return r;
}
// p x R rotates p by +angle about the unit axis (Rodrigues' formula, applied to the basis).
Ref ref_axis(double x, double y, double z, double c, double s) {
    Ref r = ref_identity();
    const double axis[3] = {x, y, z};
    // Row i is the image of basis vector i. Its dot product with the axis is just axis[i], which
    // holds only for a unit axis. Example: axis (0, 0, 1), c = 0, s = 1, i = 0 gives cross = (0,
    // 1, 0) and row 0 = (0, 1, 0), the same as ref_rot(2, 0, 1).
    for (int i = 0; i < 3; ++i) {
        double p[3] = {0, 0, 0};
        p[i] = 1;
        const double dot = axis[i];
        const double cross[3] = {y * p[2] - z * p[1], z * p[0] - x * p[2], x * p[1] - y * p[0]};
        for (int j = 0; j < 3; ++j) r[i][j] = p[j] * c + cross[j] * s + axis[j] * dot * (1 - c);
    }
    return r;
}

// A tolerance of 0 demands equal values, and a NaN element fails at any tolerance. The checks are
// non-fatal, so one run lists all the wrong elements of a matrix.
void expect_near(const Matrix4f& m, const Ref& expected, double tolerance, const std::string& what) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m.m[i][j], expected[i][j], tolerance) << what << " [" << i << "][" << j << "]";
}

// The builder tests compare through mtx_fixed_to_float, so they rely on the decoder being right.
// HalvesOfSingleElements checks the encoded halves without it.
Matrix4f decoded(const Q64Mtx& q) {
    Matrix4f m;
    mtx_fixed_to_float(&q, &m);
    return m;
}

// An arbitrary affine matrix to compose onto.
const Matrix4f kStart = {{{0.8f, 0.1f, -0.3f, 0}, {-0.2f, 1.1f, 0.4f, 0}, {0.5f, -0.6f, 0.9f, 0}, {3, -4, 5, 1}}};

// Gives each test a new buffer and a newly initialised stack. The mtxstk functions take no stack
// argument, so they share one current matrix between tests; a test outside this fixture has to
// call mtxstk_init_at before using them.
class MatrixStack : public ::testing::Test {
protected:
    void SetUp() override {
        // The arena hands out memory from the top down, so it starts at the end of the buffer.
        state_.heap.tail = storage_.data() + storage_.size();
        mtxstk_init(&state_);
    }
    std::vector<uint8_t> storage_ = std::vector<uint8_t>(4096);
    GameState state_{};
};

TEST_F(MatrixStack, InitTakesTwentySlotsFromTheStateHeapTail) {
    // 20 slots of 64 bytes make 1280, asked for in a single request.
    ASSERT_EQ(state_.heap.requests, std::vector<uint32_t>{1280});
    // The current matrix starts at the lowest address of the block, which leaves the remaining
    // slots above it for pushes.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(mtxstk_current()), state_.heap.tail);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mtxstk_current()) % 16, 0u);
}

TEST_F(MatrixStack, ComposeIsTheOperationTimesTheCurrentMatrix) {
    const Vec3f axis{0.6f, 0.0f, 0.8f};
    const Matrix4f g = {{{1, 2, 0, 0}, {0, 1, 3, 0}, {-1, 0, 2, 0}, {7, 8, 9, 1}}};
    const Vec3f shift{2, -1, 0.5f};
    const RotAngles angles{0x1000, 0x2000, 0x3000};
    // Each case pairs a call with the reference matrix of that operation alone. The same x then
    // serves both modes: multiplied onto the start matrix for compose, and used as it is for set.
    const struct {
        const char* name;
        std::function<void(uint8_t mode)> run;
        Ref x;
    } cases[] = {
        {"translate", [](uint8_t m) { mtxstk_translate(1, -2, 3, m); }, ref_translate(1, -2, 3)},
        {"scale", [](uint8_t m) { mtxstk_scale(2, 3, -1, m); }, ref_scale(2, 3, -1)},
        {"rotate_x", [](uint8_t m) { mtxstk_rotate_x(0x1234, m); }, ref_rot16(0, 0x1234)},
        {"rotate_y", [](uint8_t m) { mtxstk_rotate_y(-0x2345, m); }, ref_rot16(1, -0x2345)},
        {"rotate_z", [](uint8_t m) { mtxstk_rotate_z(0x7000, m); }, ref_rot16(2, 0x7000)},
        {"rotate_axis", [&](uint8_t m) { mtxstk_rotate_axis(0x1800, &axis, m); },
         ref_axis(0.6, 0, 0.8, angle_cos_f32(0x1800), angle_sin_f32(0x1800))},
        {"rotate_zyx", [](uint8_t m) { mtxstk_rotate_zyx(0x1000, -0x2000, 0x3000, m); },
         ref_mul(ref_mul(ref_rot16(0, 0x1000), ref_rot16(1, -0x2000)), ref_rot16(2, 0x3000))},
        {"multiply", [&](uint8_t m) { mtxstk_multiply(&g, m); }, ref_of(g)},
    };
    // A projective matrix too: compose operations carry column 3 along (the axis rotation alone leaves it).
    const Matrix4f projective = {
        {{0.8f, 0.1f, -0.3f, 0.25f}, {-0.2f, 1.1f, 0.4f, -0.5f}, {0.5f, -0.6f, 0.9f, 2}, {3, -4, 5, 0.5f}}};
    for (const auto& c : cases) {
        for (const Matrix4f* start : {&kStart, &projective}) {
            // Reloaded for every run because the previous operation overwrote the current matrix.
            mtxstk_load(start);
            c.run(kMtxCompose);
            Ref want = ref_mul(c.x, ref_of(*start));
            // The override only matters for the projective start. Column 3 of kStart is already 0
            // in these rows, and so is the product.
            if (std::string(c.name) == "rotate_axis")
                for (int i = 0; i < 3; ++i) want[i][3] = start->m[i][3];
            expect_near(*mtxstk_current(), want, 1e-5, std::string(c.name) + " compose");
        }
        // Mode 0 must discard what was there, so an unrelated matrix is loaded first and any
        // leftover from it would show up in the result.
        mtxstk_load(&kStart);
        c.run(0);
        expect_near(*mtxstk_current(), c.x, 1e-6, std::string(c.name) + " set");
    }

    // This call has no mode argument and composes. A point is rotated about x, y and z, then
    // shifted, and only then taken through the matrix that was current.
    mtxstk_load(&kStart);
    mtxstk_translate_rotate_zyx(&shift, &angles);
    const Ref rxyz = ref_mul(ref_mul(ref_rot16(0, 0x1000), ref_rot16(1, 0x2000)), ref_rot16(2, 0x3000));
    expect_near(*mtxstk_current(), ref_mul(ref_mul(rxyz, ref_translate(2, -1, 0.5)), ref_of(kStart)), 1e-5,
                "translate_rotate_zyx");

    // Unlike the call above, this one replaces the current matrix, so kStart must leave no trace.
    // The rotation order here is z, x, y.
    mtxstk_load(&kStart);
    mtxstk_set_translate_rotate_yxz(&angles, 4, 5, 6);
    Ref yxz = ref_mul(ref_mul(ref_rot16(2, 0x3000), ref_rot16(0, 0x1000)), ref_rot16(1, 0x2000));
    // Overwriting row 3 equals multiplying by the translation on the right: the rotation's column
    // 3 is 0 in rows 0 to 2, so the offset reaches row 3 alone and is not rotated.
    yxz[3] = {4, 5, 6, 1};
    expect_near(*mtxstk_current(), yxz, 1e-6, "set_translate_rotate_yxz");
}

// The axis rotation leaves column 3 of rows 0 to 2 alone, even where the product would not.
TEST_F(MatrixStack, AxisRotationKeepsColumnThree) {
    Matrix4f m = kStart;
    // Values that make the difference visible: the full product with this 45 degree turn would put
    // about 6.36 in both [0][3] and [2][3], where 9 and 0 have to stay.
    m.m[0][3] = 9;
    m.m[1][3] = -9;
    mtxstk_load(&m);
    const Vec3f axis{0, 1, 0};
    mtxstk_rotate_axis(0x2000, &axis, kMtxCompose);
    EXPECT_EQ(mtxstk_current()->m[0][3], 9);
    EXPECT_EQ(mtxstk_current()->m[1][3], -9);
    expect_near(
        *mtxstk_current(),
        [&] {
            Ref r = ref_mul(ref_rot16(1, 0x2000), ref_of(m));
            r[0][3] = 9, r[1][3] = -9, r[2][3] = 0;
            return r;
        }(),
        1e-5, "axis");
}

// The newest operation acts on a point first: translate along x, then the quarter turn
// about z that was on the stack before it carries +x to +y.
TEST_F(MatrixStack, PointsTakeTheNewestOperationFirst) {
    mtxstk_rotate_z(0x4000, 0);
    mtxstk_translate(5, 0, 0, kMtxCompose);
    // Traced for (1, 0, 0): the translation gives (6, 0, 0) and the quarter turn then gives (0, 6,
    // 0). Likewise (0, 1, 0) goes to (5, 1, 0) and then (-1, 5, 0).
    const struct {
        Vec3f in, out;
    } points[] = {{{0, 0, 0}, {0, 5, 0}}, {{1, 0, 0}, {0, 6, 0}}, {{0, 1, 0}, {-1, 5, 0}}, {{0, 0, 2}, {0, 5, 2}}};
    for (const auto& p : points) {
        Vec3f out;
        mtxstk_transform_point(&p.in, &out);
        EXPECT_NEAR(out.x, p.out.x, 1e-6);
        EXPECT_NEAR(out.y, p.out.y, 1e-6);
        EXPECT_NEAR(out.z, p.out.z, 1e-6);
    }
    Vec3f v;
    // The offset helpers must agree with transforming (1, 0, 0) and (0, 0, 2) in the table above,
    // and mtxstk_translation with transforming the origin.
    mtxstk_transform_x_offset(1, &v);
    EXPECT_NEAR(v.y, 6, 1e-6);
    mtxstk_transform_z_offset(2, &v);
    EXPECT_NEAR(v.z, 2, 1e-6);
    EXPECT_NEAR(v.y, 5, 1e-6);
    mtxstk_translation(&v);
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, 5, 1e-6);
}

TEST_F(MatrixStack, PushPopAndSwap) {
    mtxstk_load(&kStart);
    Matrix4f* parent = mtxstk_current();
    mtxstk_push();
    // A push moves to the next slot in memory and copies the parent into it.
    EXPECT_EQ(mtxstk_current(), parent + 1);
    EXPECT_EQ(std::memcmp(mtxstk_current(), &kStart, sizeof kStart), 0);
    // Wipes out the child, so the comparison after the pop fails if push and parent shared
    // storage.
    mtxstk_scale(0, 0, 0, kMtxCompose);
    mtxstk_pop();
    EXPECT_EQ(std::memcmp(mtxstk_current(), &kStart, sizeof kStart), 0);
    mtxstk_translate(1, 0, 0, kMtxCompose); // a compose after the pop works on the parent
    expect_near(*parent, ref_mul(ref_translate(1, 0, 0), ref_of(kStart)), 1e-6, "parent");

    for (int i = 0; i < kMatrixStackDepth - 1; ++i) mtxstk_push(); // the deepest slot callers may use
    EXPECT_EQ(mtxstk_current(), parent + kMatrixStackDepth - 1);
    for (int i = 0; i < kMatrixStackDepth - 1; ++i) mtxstk_pop();

    Matrix4f own;
    mtxf_identity(&own);
    // The swap returns the previous pointer and makes the caller's matrix current, so the scale
    // below writes straight into own. The old pointer has to be put back before own goes out of
    // scope.
    EXPECT_EQ(mtxstk_swap_current(&own), parent);
    mtxstk_scale(2, 2, 2, kMtxCompose);
    EXPECT_EQ(own.m[1][1], 2);
    EXPECT_EQ(mtxstk_swap_current(parent), &own);
    Matrix4f out;
    mtxstk_store(&out);
    EXPECT_EQ(std::memcmp(&out, parent, sizeof out), 0);
}

TEST_F(MatrixStack, ZeroAnglesSkipComposeAndSetIdentity) {
    const Vec3f axis{0, 0, 1};
    const std::function<void(int32_t)> rotations[] = {
        [](int32_t m) { mtxstk_rotate_x(0, m); }, [](int32_t m) { mtxstk_rotate_y(0, m); },
        [](int32_t m) { mtxstk_rotate_z(0, m); },
        [&](int32_t m) { mtxstk_rotate_axis(0, &axis, static_cast<uint8_t>(m)); },
        [](int32_t m) { mtxstk_rotate_zyx(0, 0, 0, m); }};
    Matrix4f identity;
    mtxf_identity(&identity);
    for (size_t i = 0; i < std::size(rotations); ++i) {
        mtxstk_load(&kStart);
        rotations[i](kMtxCompose);
        // Compared byte for byte: composing a zero angle must leave the matrix untouched, without
        // even a rounding change.
        EXPECT_EQ(std::memcmp(mtxstk_current(), &kStart, sizeof kStart), 0) << i;
        rotations[i](0);
        expect_near(*mtxstk_current(), ref_identity(), 0, "set " + std::to_string(i));
    }
}

TEST_F(MatrixStack, FixedCopiesOfTheCurrentMatrix) {
    mtxstk_load(&kStart);
    Q64Mtx a, b;
    EXPECT_EQ(mtxstk_to_fixed(&a), &a);
    mtxf_to_fixed(&kStart, &b);
    EXPECT_EQ(std::memcmp(&a, &b, 64), 0);

    std::vector<uint8_t> list(1024);
    // Leaves requests empty and head null, so no lower limit applies. If the vector starts on a
    // 16-byte boundary, the tail goes from offset 1000 to 992 and the matrix lands at 928.
    GraphContext graph{{list.data() + 1000, {}}}; // tail not 16-aligned on purpose
    Q64Mtx* placed = mtxstk_alloc_fixed(&graph);
    EXPECT_EQ(graph.list.requests, std::vector<uint32_t>{64});
    EXPECT_EQ(reinterpret_cast<uint8_t*>(placed), graph.list.tail);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(placed) % 16, 0u);
    EXPECT_EQ(std::memcmp(placed, &b, 64), 0);
}

TEST(AnglesFromMatrix, ReadBackFromTheSetRotation) {
    // Here the caller supplies the slots, so no arena is involved, and the vector must stay alive
    // for as long as the stack is used.
    std::vector<Matrix4f> slots(kMatrixStackDepth);
    mtxstk_init_at(slots.data());
    // Angles put in and angles expected back. The comparison is exact, so the small surplus of 4,
    // 8 or 12 units is itself part of the expected behaviour. With y at a quarter turn, x and z
    // turn about the same line and cannot be told apart.
    const struct {
        RotAngles set, zyx;
    } cases[] = {
        {{0x1000, 0x2000, 0x3000}, {0x1004, 0x2008, 0x300C}}, // the table reaches a quarter turn one step late
        {{0x2000, 0, 0}, {0x2008, 0, 0}},
        {{0, 0x4000, 0}, {0, 0x4000, 0}}, // the quarter-turn branch
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        mtxstk_rotate_zyx(c.set.x, c.set.y, c.set.z, 0);
        RotAngles got{};
        const int16_t last = mtx_to_angles_zyx(mtxstk_current(), &got, 0);
        EXPECT_EQ(got.x, c.zyx.x) << c.set.x;
        EXPECT_EQ(got.y, c.zyx.y) << c.set.y;
        EXPECT_EQ(got.z, c.zyx.z) << c.set.z;
        // The function also returns an angle: the z result in the quarter-turn case and the x
        // result otherwise.
        EXPECT_EQ(last, c.set.y == 0x4000 ? got.z : got.x);
    }
    // A scaled matrix reads back the same angles with the scaled flag.
    mtxstk_rotate_zyx(0x1000, 0x800, 0x3000, 0);
    RotAngles plain{}, scaled{};
    mtx_to_angles_zyx(mtxstk_current(), &plain, 0);
    // Composing puts the scale on the left, so it stretches rows 1 and 2 by 3 and 0.5. In Rx Ry Rz
    // the tangent of x is m[1][2] / m[2][2], which would come out six times too large if the row
    // scales were not taken out.
    mtxstk_scale(1, 3, 0.5f, kMtxCompose);
    mtx_to_angles_zyx(mtxstk_current(), &scaled, 1);
    EXPECT_NEAR(scaled.x, plain.x, 2);

    // Rz Rx Ry read back by the yxz extraction.
    const RotAngles yxz{0x0C00, -0x1800, 0x2400};
    mtxstk_set_translate_rotate_yxz(&yxz, 0, 0, 0);
    RotAngles got{};
    mtx_to_angles_yxz(mtxstk_current(), &got, 0);
    // 16 units of a 65536-unit turn are about 0.09 degrees.
    EXPECT_NEAR(got.x, yxz.x, 16);
    EXPECT_NEAR(got.y, yxz.y, 16);
    EXPECT_NEAR(got.z, yxz.z, 16);
}

TEST(FixedMatrix, HalvesOfSingleElements) {
    // The expected halves are those of value x 65536 truncated toward zero. -2.25 gives -147456 =
    // 0xFFFDC000, hence 0xFFFD and 0xC000. The values of 1.5 / 131072 scale to 0.75 in size and
    // must become 0 for either sign; rounding down would turn the negative one into all ones.
    const struct {
        float value;
        uint16_t whole, fraction;
    } cases[] = {
        {1.0f, 1, 0},       {-0.5f, 0xFFFF, 0x8000},  {1.5f / 131072.0f, 0, 0}, {-1.5f / 131072.0f, 0, 0},
        {2.25f, 2, 0x4000}, {-2.25f, 0xFFFD, 0xC000}, {-32768.0f, 0x8000, 0},   {32767.5f, 0x7FFF, 0x8000},
    };
    for (const auto& c : cases) {
        // Only one element is non-zero at a time, so a value stored in the wrong place shows up as
        // well as a wrong value.
        for (int k = 0; k < 16; ++k) {
            Matrix4f m{};
            m.m[k / 4][k % 4] = c.value;
            Q64Mtx q, w;
            mtxf_to_fixed(&m, &q);
            mtxf_store_fixed(&m, &w);
            EXPECT_EQ(std::memcmp(&q, &w, 64), 0);
            uint16_t halves[32];
            std::memcpy(halves, q.bytes, 64);
            for (int h = 0; h < 16; ++h) {
                // The 16 whole halves come first and the 16 fractions after them. Within each pair
                // the two elements are swapped: element 0 is at index 1, element 1 at index 0.
                // This is how a 32-bit word with the even element in its upper half reads as
                // 16-bit halves on a little-endian host.
                const bool here = h == (k ^ 1);
                EXPECT_EQ(halves[h], here ? c.whole : 0) << c.value << " element " << k;
                EXPECT_EQ(halves[16 + h], here ? c.fraction : 0) << c.value << " element " << k;
            }
        }
    }
}

TEST(FixedMatrix, SmallValuesRoundTripBitForBit) {
    // A fixed seed makes a failing round repeatable.
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        Q64Mtx q;
        uint16_t halves[32];
        for (int h = 0; h < 16; ++h) {
            // Keeps the whole part within -255 to 255. The magnitude then stays below 256, so 8
            // integer bits and 16 fraction bits fit the 24-bit significand of a float and the
            // round trip can be exact. Larger whole parts could lose fraction bits.
            halves[h] = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int>(rng() % 511) - 255));
            halves[16 + h] = static_cast<uint16_t>(rng());
        }
        std::memcpy(q.bytes, halves, 64);
        Matrix4f m = decoded(q);
        Q64Mtx back, stored;
        mtxf_to_fixed(&m, &back);
        mtxf_store_fixed(&m, &stored);
        ASSERT_EQ(std::memcmp(&q, &back, 64), 0) << round;
        ASSERT_EQ(std::memcmp(&q, &stored, 64), 0) << round;
    }
}

TEST(FloatMatrix, Helpers) {
    Matrix4f m = kStart, t;
    // Only the upper 3x3 block is exchanged: [0][1] becomes -0.2, while the translation in row 3
    // and all of column 3 stay put.
    mtx_transpose_3x3(&m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], (i < 3 && j < 3) ? kStart.m[j][i] : kStart.m[i][j]);
    mtx_copy(&t, &m);
    EXPECT_EQ(std::memcmp(&t, &m, sizeof m), 0);
    // t still holds the transposed matrix, so this also shows that the helper writes all 16
    // elements. The translate call below starts from the scale matrix in the same way.
    mtxf_scale(&t, 2, 3, 4);
    expect_near(t, ref_scale(2, 3, 4), 0, "scale");
    mtxf_translate(&t, 2, 3, 4);
    expect_near(t, ref_translate(2, 3, 4), 0, "translate");
}

TEST(FixedBuilders, MatchTheFloatDefinitions) {
    const double unit = 2.0 / 65536; // truncation plus the f32 step
    Q64Mtx q;
    fmtx_identity(&q);
    expect_near(decoded(q), ref_identity(), 0, "identity");
    // Inputs that are exact multiples of 1/65536 can be checked with tolerance 0. Only the
    // builders involving rotation need the slack of unit.
    fmtx_scale(&q, 2, -3, 0.5f);
    expect_near(decoded(q), ref_scale(2, -3, 0.5), 0, "scale");
    fmtx_translate(&q, 10, -20, 30.25f);
    expect_near(decoded(q), ref_translate(10, -20, 30.25), 0, "translate");
    // The scale acts first, so the offset arrives unscaled in row 3 as (5, 6, 7).
    fmtx_scale_translate(&q, 2, 3, 4, 5, 6, 7);
    expect_near(decoded(q), ref_mul(ref_scale(2, 3, 4), ref_translate(5, 6, 7)), 0, "scale_translate");

    const Ref s = ref_scale(1.5, 2, 0.25);
    fmtx_scale_rotate_translate(&q, 1.5f, 2, 0.25f, 0x1000, -0x2000, 0x3000, 1, 2, 3);
    // The two variants differ only in rotation order: this one turns about x, y, z after scaling,
    // the alt one about z, x, y. Both put the translation in row 3 unchanged.
    Ref r = ref_mul(ref_mul(ref_mul(s, ref_rot16(0, 0x1000)), ref_rot16(1, -0x2000)), ref_rot16(2, 0x3000));
    r[3] = {1, 2, 3, 1};
    expect_near(decoded(q), r, unit, "scale_rotate_translate");
    fmtx_scale_rotate_translate_alt(&q, 1.5f, 2, 0.25f, 0x1000, -0x2000, 0x3000, 1, 2, 3);
    r = ref_mul(ref_mul(ref_mul(s, ref_rot16(2, 0x3000)), ref_rot16(0, 0x1000)), ref_rot16(1, -0x2000));
    r[3] = {1, 2, 3, 1};
    expect_near(decoded(q), r, unit, "scale_rotate_translate_alt");

    // The axis is normalised first; 90 degrees about +z carries +x to +y.
    fmtx_rotate_axis_degrees(&q, 90, 0, 0, 2);
    expect_near(decoded(q), ref_rot(2, 0, 1), unit, "quarter turn about z");
    // The length of (1, 2, -2) is 3, which gives the thirds in the expected axis.
    fmtx_rotate_axis_degrees(&q, -70, 1, 2, -2);
    const double rad = -70 * M_PI / 180;
    expect_near(decoded(q), ref_axis(1 / 3.0, 2 / 3.0, -2 / 3.0, std::cos(rad), std::sin(rad)), 4 * unit, "axis");
    // A zero axis gives no undefined conversions: NaN elements become 0.
    fmtx_rotate_axis_degrees(&q, 30, 0, 0, 0);
    const Matrix4f zero = decoded(q);
    EXPECT_EQ(zero.m[0][0], 0);
    EXPECT_EQ(zero.m[3][3], 1);
}

TEST(FixedBuilders, Projections) {
    Matrix4f m;
    // Left -1, right 3, bottom 0, top 2, near 1, far 5, and a final factor of 2 on every element.
    // For x: 2 / (3 + 1) x 2 = 1, with offset -(3 - 1) / 4 x 2 = -1. For z: -2 / (5 - 1) x 2 = -1,
    // with offset -(5 + 1) / 4 x 2 = -3.
    mtxf_ortho(&m, -1, 3, 0, 2, 1, 5, 2);
    Ref o{};
    o[0][0] = 1, o[1][1] = 2, o[2][2] = -1, o[3] = {-1, -2, -3, 2};
    expect_near(m, o, 1e-6, "ortho");
    Q64Mtx q;
    fmtx_ortho(&q, -1, 3, 0, 2, 1, 5, 2);
    expect_near(decoded(q), o, 0, "fixed ortho");

    uint16_t norm = 0;
    // With a 90 degree field of view the cotangent of the half angle is 1, so y is 1 and x is 1 /
    // aspect = 0.5. Near 1 and far 3 give (1 + 3) / (1 - 3) = -2 and 2 x 1 x 3 / (1 - 3) = -3.
    mtxf_perspective(&m, &norm, 90, 2, 1, 3, 1);
    Ref p{};
    p[0][0] = 0.5, p[1][1] = 1, p[2][2] = -2, p[2][3] = -1, p[3][2] = -3;
    expect_near(m, p, 1e-6, "perspective");
    EXPECT_EQ(norm, 32768); // 131072 / 4

    // The norm is 131072 / (near + far), truncated and held within 1 to 0xFFFF. 10 and 1000 give
    // 129.8, so 129; 1 and 1.5 give 52428.8, so 52428. 0.5 and 1 would give 87381 and are capped,
    // and the last pair falls below 1 and is raised to it.
    const struct {
        float near_z, far_z;
        uint16_t norm;
    } norms[] = {{10, 1000, 129}, {0.5f, 1.0f, 0xFFFF}, {1, 1, 0xFFFF}, {1, 1.5f, 52428}, {1e6f, 1e9f, 1}};
    for (const auto& n : norms) {
        fmtx_perspective(&q, &norm, 60, 1.333f, n.near_z, n.far_z, 1);
        EXPECT_EQ(norm, n.norm) << n.near_z << ".." << n.far_z;
    }
    fmtx_perspective(&q, nullptr, 60, 1.333f, 10, 1000, 1); // no normalisation wanted
}

TEST(FixedBuilders, LookAt) {
    // The view looks down -z, so a target at distance d must map to (0, 0, -d). In the second case
    // the viewer looks along -x, and forward x up gives (0, 0, -1) as the right-hand side. The
    // last case uses an up vector of length 3, which must not change the scale.
    const struct {
        float eye[3], target[3], up[3];
        Vec3f view_of_target, view_of_right; // the target and a point one unit to the viewer's right
        Vec3f right_world;
    } cases[] = {
        {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0, -10}, {1, 0, -10}, {1, 0, 0}},
        {{10, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, -10}, {1, 0, -10}, {0, 0, -1}},
        {{0, 5, 0}, {0, 0, 0}, {0, 0, -1}, {0, 0, -5}, {1, 0, -5}, {1, 0, 0}},
        {{1, 2, 3}, {1, 2, 7}, {0, 3, 0}, {0, 0, -4}, {1, 0, -4}, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        Matrix4f m;
        mtxf_look_at(&m, c.eye[0], c.eye[1], c.eye[2], c.target[0], c.target[1], c.target[2], c.up[0], c.up[1],
                     c.up[2]);
        // One slot is enough because nothing is pushed. The stack serves only to run points
        // through the matrix.
        std::vector<Matrix4f> slots(1);
        mtxstk_init_at(slots.data());
        mtxstk_load(&m);
        const Vec3f target{c.target[0], c.target[1], c.target[2]};
        const Vec3f right{c.target[0] + c.right_world.x, c.target[1] + c.right_world.y, c.target[2] + c.right_world.z};
        const Vec3f eye{c.eye[0], c.eye[1], c.eye[2]};
        for (auto [in, want] :
             {std::pair{target, c.view_of_target}, std::pair{right, c.view_of_right}, std::pair{eye, Vec3f{0, 0, 0}}}) {
            Vec3f out;
            mtxstk_transform_point(&in, &out);
            EXPECT_NEAR(out.x, want.x, 1e-5);
            EXPECT_NEAR(out.y, want.y, 1e-5);
            EXPECT_NEAR(out.z, want.z, 1e-5);
        }
        Q64Mtx q, direct;
        fmtx_look_at(&q, c.eye[0], c.eye[1], c.eye[2], c.target[0], c.target[1], c.target[2], c.up[0], c.up[1],
                     c.up[2]);
        mtxf_to_fixed(&m, &direct);
        // The fixed version must equal the float matrix put through mtxf_to_fixed, byte for byte.
        EXPECT_EQ(std::memcmp(&q, &direct, 64), 0);
    }
}

TEST(FixedBuilders, LookAtLightsAndHighlights) {
    LookAtLights lights;
    // The fill pattern exposes bytes the call leaves alone: the last five of each 16-byte light
    // must still hold it afterwards.
    std::memset(lights.bytes, 0xEE, sizeof lights.bytes);
    HighlightRect rect{};
    Q64Mtx q, plain;
    // Viewer on +z looking at the origin: right +x, up +y, backward +z.
    fmtx_look_at_lights(&q, &lights, &rect, 0, 0, 10, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 32, 16);
    fmtx_look_at(&plain, 0, 0, 10, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(std::memcmp(&q, &plain, 64), 0);
    // The right axis (1, 0, 0) is stored at bytes 8 to 10 and the up axis (0, 1, 0) at bytes 24 to
    // 26. A component of +1 is held at 127, since 128 does not fit a signed byte.
    const uint8_t expected[32] = {0, 0,    0, 0, 0, 0,    0, 0, 127, 0,   0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                  0, 0x80, 0, 0, 0, 0x80, 0, 0, 0,   127, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(lights.bytes, expected, 32), 0);
    // Light 1 along the backward axis: H straight back, the highlight at (4w, 4h). Light 2 along
    // +x: H at 45 degrees, x = trunc(cos 45 x 64 + 128) = 173, y = 4h.
    EXPECT_EQ(rect.x1, 128);
    EXPECT_EQ(rect.y1, 64);
    EXPECT_EQ(rect.x2, 173);
    EXPECT_EQ(rect.y2, 64);

    // A light straight along the view direction cancels the backward axis: (2w, 2h). A left
    // axis component of -1 becomes -128.
    fmtx_look_at_lights(&q, &lights, &rect, 0, 0, -10, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 5, 32, 16);
    EXPECT_EQ(static_cast<int8_t>(lights.bytes[8]), -128);
    EXPECT_EQ(rect.x1, 64);
    EXPECT_EQ(rect.y1, 32);
    // Eye on the target: NaN axes are stored as 0, not converted undefined.
    fmtx_look_at_lights(&q, &lights, &rect, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0, 1, 32, 16);
    EXPECT_EQ(lights.bytes[8], 0);
}

} // namespace
