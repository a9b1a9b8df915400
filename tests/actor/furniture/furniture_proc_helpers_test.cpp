// The furniture procedures' shared helpers: clock-hand angles and the joint callbacks of every
// furniture copy, the lamp palette blend, the house palette choice, scroll and colour lists, the
// swing kick of a turn, the counter-turn under a carry and the switch and object sounds.
#include "support/game/effect_harness.h"
#include "support/game/game_data_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "actor/furniture/furniture_procs.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/service_tables.h"
#include "static/gamemath/matrix.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Offsets are signed because a scroll may run backwards. Width and height are true sizes, one more
// than the numbers stored in the command.
struct Tile {
    int32_t tile, x, y, width, height;
};
// A tile-size command of a scroll list back into its tile, offsets and size.
Tile tile_of(const GfxCommand& c) {
    // Shifting left by 19 puts bit 12, the sign of the 13-bit field, at the top of the word, and
    // the signed shift back copies it down. So 0x1FFC reads as -4; without this step it would read
    // as 8188.
    auto sign13 = [](uint32_t v) { return static_cast<int32_t>(v << 19) >> 19; };
    // The tile number sits above the y offset in w1, so both need their masks. Sizes are stored
    // less one: 31 in the low ten bits is a width of 32.
    return {static_cast<int32_t>((c.w1 >> 24) & 7), sign13((c.w0 >> 11) & 0x1FFF), sign13((c.w1 >> 11) & 0x1FFF),
            static_cast<int32_t>(c.w0 & 0x3FF) + 1, static_cast<int32_t>(c.w1 & 0x3FF) + 1};
}

// Shares one slot and one model among the tests. The model table, the hooks, the scene and the
// player number are global, so what a test sets there has to be undone in TearDown.
class FurnitureHelpersTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    PlayShell shell;
    std::unique_ptr<FurnitureSlot> owned = std::make_unique<FurnitureSlot>();
    // Must stay declared after owned: members are initialised in declaration order, and this
    // reference binds to what owned points at.
    FurnitureSlot& slot = *owned;
    // The parts are empty lists. Tests recognise a drawn part by its address, so the contents
    // don't matter; the fourth one doubles as the joint's own list in run_joint.
    GfxCommand parts[4][1] = {
        {{kGfxEndList, 0, 0}}, {{kGfxEndList, 0, 0}}, {{kGfxEndList, 0, 0}}, {{kGfxEndList, 0, 0}}};
    FurnitureProcModel model{};
    // Indexed by furniture number and null until use_model fills an entry. SetUp installs the
    // array before that happens, so the tests rely on later entries being seen through the same
    // pointer.
    const FurnitureProcModel* models[kFurnitureNumbers] = {};
    // Read while the fixture is built, before a test body can change the globals, so TearDown can
    // put the earlier values back.
    uint32_t saved_scene = common_data.save.header.scene;
    uint8_t saved_player = common_data.rt.player_no;

    void SetUp() override {
        for (int i = 0; i < 4; i++) model.parts[i] = parts[i];
        furniture_proc_models_install(models, nullptr);
        // Unit scale keeps the slot from adding a factor of its own to the matrices, so a test can
        // compare with plain numbers such as 0.01.
        slot.scale_xyz[0] = slot.scale_xyz[1] = slot.scale_xyz[2] = 1.0f;
        slot.in_use = 1;
        // Starts the graph lists afresh, since the tests read them from their base.
        shell.new_frame();
    }
    void TearDown() override {
        // The installed table lies inside this fixture, which is destroyed after the test; leaving
        // it installed would leave a dangling pointer.
        furniture_proc_models_install(nullptr, nullptr);
        // The hooks of the counter-turn test reach a carrier slot that is freed when that test's
        // body ends, so they must not stay set for the next test.
        furniture_procs_set_hooks(nullptr);
        common_data.save.header.scene = saved_scene;
        common_data.rt.player_no = saved_player;
    }
    // Needed before any joint that draws one of the model's parts. Tests that look at rotations
    // alone set the number directly and leave the table entry null.
    void use_model(uint16_t number) {
        slot.furniture = number;
        models[number] = &model;
    }
    static void set_time(int h, int m, int s) {
        GameClock& clock = game_clock();
        clock.source = 0;
        clock.step = 0;
        clock.frame_fraction = 0;
        // Cleared first so that the date and time fields not set below are zero and nothing
        // carries over from an earlier test. The date is fixed; the tests vary the time of day
        // alone.
        clock.now = {};
        clock.now.year = 2025;
        clock.now.month = 3;
        clock.now.day = 1;
        clock.now.hour = static_cast<uint8_t>(h);
        clock.now.min = static_cast<uint8_t>(m);
        clock.now.sec = static_cast<uint8_t>(s);
        clock_init();
    }
    // Copies what lies between the base and the head of the list's arena, so the commands stay
    // readable after a later new_frame. The part and matrix pointers inside them are not copied
    // and still refer to the original memory.
    static std::vector<GfxCommand> commands(GraphList which) {
        const TwoEndArena* a = graph_list(graph_context(), which);
        return {reinterpret_cast<const GfxCommand*>(a->base), reinterpret_cast<const GfxCommand*>(a->head)};
    }
    // The before then the after callback of the slot's copy on one joint; returns its list.
    const GfxCommand* run_joint(int32_t joint, RotAngles* rotation, SkeletonAnime* anime = nullptr) {
        // Both callbacks get the same list variable, as a skeleton draw would pass it. It starts
        // as parts[3], so a null return means that a callback hid the joint. Each callback must
        // also return 1.
        const FurnitureJointPair pair = furniture_joint_pair(slot.furniture);
        const GfxCommand* list = parts[3];
        uint8_t flags = 0;
        Vec3f translation{};
        SkeletonAnime local{};
        // A zeroed animation stands in when the test doesn't care about it. A test of the fan
        // speed passes its own.
        if (anime == nullptr) anime = &local;
        EXPECT_EQ(pair.before(shell.play(), anime, joint, &list, &flags, &slot, rotation, &translation), 1);
        EXPECT_EQ(pair.after(shell.play(), anime, joint, &list, &flags, &slot, rotation, &translation), 1);
        return list;
    }
    // The command's pointer leads to a fixed-point matrix, so values come back slightly rounded
    // and callers compare with a tolerance. Row 3 holds the translation.
    static Matrix4f matrix_of(const GfxCommand& c) {
        Matrix4f m{};
        mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(static_cast<uintptr_t>(c.ptr)), &m);
        return m;
    }
};

TEST_F(FurnitureHelpersTest, HandAnglesFollowTheTimeOfDay) {
    struct Case {
        int h, m, s;
        uint16_t hour, minute;
    };
    // hour: (h x 3600 + m x 60 + s) / 43200 of a turn; minute: (m x 60 + s) / 3600; truncated.
    const Case cases[] = {
        {3, 0, 0, 0x4000, 0},     {3, 30, 0, 0x4AAA, 0x8000}, {15, 0, 0, 0x4000, 0},
        {0, 15, 0, 1365, 0x4000}, {9, 0, 0, 0xC000, 0},       {11, 59, 59, 65534, 65517},
    };
    // Some cases worked out: 0:15 is 900 / 43200 of 65536 = 1365.3, so 1365. At 11:59:59 the
    // minute hand is at 3599 / 3600 of 65536 = 65517.8, so 65517; rounding would give 65518. Three
    // in the afternoon must equal three in the morning.
    for (const Case& c : cases) {
        set_time(c.h, c.m, c.s);
        // Compared as unsigned 16-bit fractions of a turn, so nine o'clock reads as 0xC000 and not
        // as a negative angle.
        EXPECT_EQ(static_cast<uint16_t>(clock_hour_angle()), c.hour) << c.h << ":" << c.m << ":" << c.s;
        EXPECT_EQ(static_cast<uint16_t>(clock_minute_angle()), c.minute) << c.h << ":" << c.m << ":" << c.s;
    }
}

TEST_F(FurnitureHelpersTest, TurnHandsTurnsTheHourAndMinuteJointsOfEachCopy) {
    set_time(3, 30, 0); // hour 0x4AAA, minute 0x8000
    struct Case {
        uint16_t number;
        // The joint numbers differ from copy to copy, and 914 even has the minute joint before the
        // hour joint. With -1 no joint in the loop matches, so 921 must turn its hour joint alone.
        int hour_joint, minute_joint; // -1 none
    };
    const Case cases[] = {{1212, 3, 4}, {95, 5, 7},  {1066, 3, 4}, {1080, 3, 4}, {944, 3, 4}, {914, 4, 3},
                          {915, 3, 5},  {923, 3, 5}, {920, 3, 5},  {916, 5, 7},  {913, 3, 4}, {922, 3, 4},
                          {924, 3, 6},  {990, 6, 7}, {154, 3, 4},  {921, 2, -1}};
    for (const Case& c : cases) {
        slot.furniture = c.number;
        // Runs past the hand joints as well, to catch a callback that turns a joint it should
        // leave alone.
        for (int joint = 0; joint < 9; joint++) {
            // The start angles are not zero, so a callback that overwrites the rotation instead of
            // subtracting from it fails, as does one that touches x or y.
            RotAngles r{10, 20, 100};
            run_joint(joint, &r);
            int16_t z = 100;
            // The hand angle is subtracted: 100 - 19114 = -19014 for the hour hand at 3:30. The
            // minute hand gives 100 - 32768 = -32668, which still fits in 16 bits.
            if (joint == c.hour_joint) z = static_cast<int16_t>(100 - 0x4AAA);
            if (joint == c.minute_joint) z = static_cast<int16_t>(100 - 0x8000);
            EXPECT_EQ(r.z, z) << c.number << " joint " << joint;
            EXPECT_EQ(r.x, 10);
            EXPECT_EQ(r.y, 20);
        }
    }
}

TEST_F(FurnitureHelpersTest, EveryCopyHasItsPairAndOtherNumbersNone) {
    const uint16_t with[] = {193, 1127, 1212, 154,  942, 941,  95,   1066, 1073, 1080, 1239, 1240,
                             944, 914,  341,  1049, 907, 1131, 1063, 915,  923,  920,  916,  913,
                             922, 1052, 924,  990,  321, 921,  1020, 1024, 1027, 1177};
    for (uint16_t n : with) {
        const FurnitureJointPair p = furniture_joint_pair(n);
        EXPECT_NE(p.before, nullptr) << n;
        EXPECT_NE(p.after, nullptr) << n;
    }
    // Most of these lie directly beside a number that has a pair, such as 192 and 194 around 193,
    // so a lookup that is off by one shows up. Both pointers must be null, never just one.
    for (uint16_t n : {0, 192, 194, 1065, 1081, 1019, 1028, 1178, 1265}) {
        const FurnitureJointPair p = furniture_joint_pair(n);
        EXPECT_EQ(p.before, nullptr) << n;
        EXPECT_EQ(p.after, nullptr) << n;
    }
}

TEST_F(FurnitureHelpersTest, HiddenJointsLoseTheirListAndNoopsChangeNothing) {
    struct Case {
        uint16_t number;
        // Joints whose own list the callbacks must set to null. An empty set means that all nine
        // joints keep theirs.
        std::vector<int> hidden;
    };
    const Case cases[] = {{193, {7, 8}},  {1127, {2}},    {942, {1}},       {941, {1}},
                          {1239, {2}},    {1240, {2}},    {341, {5, 6, 7}}, {907, {3, 6, 7}},
                          {1131, {3, 4}}, {1052, {3, 7}}, {321, {3, 4}},    {1177, {2}},
                          {1020, {}},     {1027, {}},     {1212, {}},       {1063, {}}};
    for (const Case& c : cases) {
        // The model has to be in place because some hidden joints draw a part of it themselves in
        // place of the joint's list.
        use_model(c.number);
        for (int joint = 0; joint < 9; joint++) {
            RotAngles r{};
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), joint) != c.hidden.end();
            // Comparing the two truths checks both directions: a listed joint must lose its list,
            // and an unlisted one must keep it.
            EXPECT_EQ(run_joint(joint, &r) == nullptr, hidden) << c.number << " joint " << joint;
        }
        // The callbacks may add commands and matrices, so each copy starts on fresh lists and they
        // don't fill up over the whole table.
        shell.new_frame();
    }
}

TEST_F(FurnitureHelpersTest, DrawnHandsLieInTheDialOfTheTurnedClock) {
    set_time(3, 0, 0); // hour hand at a quarter turn, minute hand at 0
    use_model(341);
    slot.angle_deg = 90.0f;
    const Vec3f joint_at{100.0f, 50.0f, 200.0f};
    // Puts the joint's place on the matrix stack, where the callbacks must take it from when they
    // draw a hand.
    mtxstk_translate(joint_at.x, joint_at.y, joint_at.z, 0);
    RotAngles r{};
    // The order decides what is found below: joint 5 adds the hour hand and joint 6 the minute
    // hand to the opaque list, and joint 7 adds the glass to the translucent one.
    for (int joint : {5, 6, 7}) run_joint(joint, &r);
    const std::vector<GfxCommand> opaque = commands(kListOpaque);
    ASSERT_EQ(opaque.size(), 4u); // hour: matrix, part; minute: matrix, part
    EXPECT_EQ(opaque[0].w0, kGfxLoadModelMatrix);
    EXPECT_EQ(opaque[1].ptr, reinterpret_cast<uintptr_t>(parts[0]));
    EXPECT_EQ(opaque[3].ptr, reinterpret_cast<uintptr_t>(parts[1]));
    // Facing 90 turns exactly a quarter about y: the hand's unit step along z lands on +x.
    const Matrix4f hour = matrix_of(opaque[0]), minute = matrix_of(opaque[2]);
    // Both hands sit one unit off the joint, at (101, 50, 200). A step taken before the turn about
    // y would land on z = 201 instead.
    for (const Matrix4f& m : {hour, minute}) {
        EXPECT_NEAR(m.m[3][0], joint_at.x + 1.0f, 1e-3);
        EXPECT_NEAR(m.m[3][1], joint_at.y, 1e-3);
        EXPECT_NEAR(m.m[3][2], joint_at.z, 1e-3);
    }
    // The hour hand at 3 is not turned about z (0x4000 - 0x4000); the minute hand is a quarter turn.
    EXPECT_NEAR(hour.m[0][1], 0.0f, 1e-4);
    // The quarter turn about y may move the hand's x axis onto z, so the two sizes are added and
    // the check holds for either axis. The sum is the drawing scale of 0.01.
    EXPECT_NEAR(std::fabs(hour.m[0][0]) + std::fabs(hour.m[0][2]), 0.01f, 1e-4);
    // At minute 0 the turn about z is 0x4000 - 0, so the hand's x axis now points along y with the
    // full scale of 0.01. The sign is left open.
    EXPECT_NEAR(std::fabs(minute.m[0][1]), 0.01f, 1e-4);
    // The glass goes into the translucent list: matrix then its part, after the set-up.
    const std::vector<GfxCommand> xlu = commands(kListTranslucent);
    // The set-up commands come first and their number isn't fixed here, so the glass is looked up
    // from the end of the list.
    ASSERT_GE(xlu.size(), 2u);
    EXPECT_EQ(xlu[xlu.size() - 2].w0, kGfxLoadModelMatrix);
    EXPECT_EQ(xlu.back().ptr, reinterpret_cast<uintptr_t>(parts[2]));
    // The glass stays at x = 100, without the one-unit step that the hands take.
    EXPECT_NEAR(matrix_of(xlu[xlu.size() - 2]).m[3][0], joint_at.x, 1e-3);
}

TEST_F(FurnitureHelpersTest, BillboardsAndExtraListsGoToTheirList) {
    struct Case {
        uint16_t number;
        int joint;
        GraphList list;
        std::vector<int> part_of_joint; // part index drawn at joints 0..8 (-1 none)
    };
    const Case cases[] = {
        {942, 1, kListOpaque, {-1, 0, -1, -1, -1, -1, -1, -1, -1}},
        {1177, 2, kListTranslucent, {-1, -1, 0, -1, -1, -1, -1, -1, -1}},
        {1239, 2, kListTranslucent, {-1, -1, 0, -1, -1, -1, -1, -1, -1}},
        {154, 3, kListOpaque, {-1, -1, -1, 0, 1, -1, -1, -1, -1}},
        {990, 6, kListOpaque, {-1, -1, -1, -1, -1, -1, 0, 1, -1}},
        {1127, 2, kListTranslucent, {-1, -1, 0, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        use_model(c.number);
        for (int joint = 0; joint < 9; joint++) {
            // A fresh frame for each joint, so that whatever is in the lists was drawn by that
            // joint alone.
            shell.new_frame();
            RotAngles r{};
            run_joint(joint, &r);
            const std::vector<GfxCommand> list = commands(c.list);
            // The opposite list must stay empty for every joint, which catches a part sent to the
            // wrong list as well as one drawn twice.
            const std::vector<GfxCommand> other = commands(c.list == kListOpaque ? kListTranslucent : kListOpaque);
            EXPECT_TRUE(other.empty()) << c.number << " joint " << joint;
            if (c.part_of_joint[joint] < 0) {
                EXPECT_TRUE(list.empty()) << c.number << " joint " << joint;
                continue;
            }
            ASSERT_EQ(list.size(), 2u) << c.number << " joint " << joint;
            EXPECT_EQ(list[0].w0, kGfxLoadModelMatrix);
            EXPECT_EQ(list[1].ptr, reinterpret_cast<uintptr_t>(parts[c.part_of_joint[joint]]));
        }
    }
}

TEST_F(FurnitureHelpersTest, FanBlurAlphaFollowsTheSpeedAndGlowTheLevel) {
    use_model(1131);
    SkeletonAnime anime{};
    // Alpha reaches 255 at speed 0.5 and scales down from there: 0.25 gives 127.5, truncated to
    // 127. At speed 0 the disc is still drawn, with alpha 0.
    for (auto [speed, alpha] : {std::pair{0.5f, 255u}, {0.25f, 127u}, {0.0f, 0u}}) {
        shell.new_frame();
        anime.frame.speed = speed;
        slot.proc_phase_timer = 3.0f;
        RotAngles r{};
        run_joint(4, &r, &anime);
        const std::vector<GfxCommand> xlu = commands(kListTranslucent);
        // The order is matrix, primitive colour, the command carrying the scroll list, then the
        // part. Colour and scroll must come before the part that uses them.
        ASSERT_EQ(xlu.size(), 4u);
        EXPECT_EQ(xlu[1].w0, 0xFA0000FFu);
        EXPECT_EQ(xlu[1].w1, 0xFFFFFF00u | alpha) << speed;
        EXPECT_EQ(xlu[2].w0, 0xDB060024u);
        const auto* scroll = reinterpret_cast<const GfxCommand*>(static_cast<uintptr_t>(xlu[2].ptr));
        const Tile t0 = tile_of(scroll[0]);
        EXPECT_EQ(t0.y, 24); // (int) phase x 8
        EXPECT_EQ(t0.width, 8);
        EXPECT_EQ(t0.height, 32);
        EXPECT_EQ(xlu[3].ptr, reinterpret_cast<uintptr_t>(parts[1]));
    }
    // No room for the scroll list: the blur disc is skipped.
    shell.new_frame();
    TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
    // Moving the tail down to the head leaves no free space between the two ends, so an allocation
    // from the opaque arena fails. The scroll list is taken from there even though the disc itself
    // goes to the translucent list.
    opaque->tail = opaque->head;
    RotAngles r{};
    run_joint(4, &r, &anime);
    EXPECT_TRUE(commands(kListTranslucent).empty());

    use_model(1052);
    // Also gives the opaque arena its space back after the full-arena case above.
    shell.new_frame();
    // Here the level goes into the low byte of the first colour word: 0.5 x 255 = 127.5, truncated
    // to 0x7F. The alpha in the second word stays 0xFF.
    slot.proc_value = 0.5f;
    run_joint(7, &r);
    const std::vector<GfxCommand> xlu = commands(kListTranslucent);
    ASSERT_EQ(xlu.size(), 3u);
    EXPECT_EQ(xlu[0].w0, 0xFA00007Fu);
    EXPECT_EQ(xlu[0].w1, 0xFFFF96FFu);
    EXPECT_EQ(xlu[2].ptr, reinterpret_cast<uintptr_t>(parts[1]));
}

TEST_F(FurnitureHelpersTest, SpinAndCounterTurn) {
    slot.furniture = 1063;
    // The phase is cut to a whole number before it is added, so 1234.9 turns the joint by 1234.
    // The starting 5 shows that it is added to the rotation and doesn't replace it.
    slot.proc_phase_timer = 1234.9f;
    RotAngles r{0, 0, 5};
    run_joint(1, &r);
    EXPECT_EQ(r.z, 5 + 1234);
    RotAngles other{0, 0, 5};
    // Joint 2 of the same copy must not spin.
    run_joint(2, &other);
    EXPECT_EQ(other.z, 5);

    // 90 degrees of phase is exactly a quarter turn; the slot's own angle is taken off too.
    slot.furniture = 1049;
    slot.proc_phase_timer = 90.0f;
    slot.angle = 0x1000;
    RotAngles n{0, 0, 0};
    run_joint(3, &n);
    // 16384 + 4096 = 20480, taken off a zero rotation: -20480. This time the turn is about y.
    EXPECT_EQ(n.y, static_cast<int16_t>(-(16384 + 0x1000)));

    // Under a carry, the carrier's turn since the carry started is taken off as well.
    auto manager = std::make_unique<FurnitureManager>();
    auto carrier = std::make_unique<FurnitureSlot>();
    manager->service.owner = manager.get();
    manager->carry_slot = 4;
    manager->carry_angle = 0x2000;
    carrier->angle = 0x2800;
    service_table_pointers().furniture_service = &manager->service;
    // Static because the hooks are plain function pointers: a lambda that captured the local
    // carrier could not be converted to one.
    static FurnitureSlot* g_carrier;
    g_carrier = carrier.get();
    // Handed over by address and used by every later run_joint in this test, so the table is
    // static and outlives the call.
    static const FurnitureProcHooks hooks = {
        [](const FurnitureSlot*, FurnitureManager*) { return g_carrier; }, nullptr, nullptr,
        [](const FurnitureSlot*, FurnitureManager* m) -> uint16_t {
            // The 16-bit cast keeps the difference right when the angle wraps past a full turn.
            // Here 0x2800 - 0x2000 = 0x800.
            return m->carry_slot == -1 ? 0 : static_cast<uint16_t>(g_carrier->angle - m->carry_angle);
        }};
    furniture_procs_set_hooks(&hooks);
    RotAngles carried{0, 0, 0};
    run_joint(3, &carried);
    // The carrier's 0x800 comes on top: 16384 + 4096 + 2048 = 22528, so the joint turns by -22528.
    EXPECT_EQ(carried.y, static_cast<int16_t>(-(16384 + 0x1000 + 0x800)));
    manager->carry_slot = -1; // no carry running
    RotAngles resting{0, 0, 0};
    run_joint(3, &resting);
    EXPECT_EQ(resting.y, static_cast<int16_t>(-(16384 + 0x1000)));
    // Without a furniture service there is no manager to ask, and the callback must fall back to
    // the slot's own angle. Clearing it also keeps the table from pointing at the manager once
    // this test frees it.
    service_table_pointers().furniture_service = nullptr;
    // Set back to a running carry, so that the missing turn below is due to the missing service
    // and not to an ended carry.
    manager->carry_slot = 4;
    RotAngles alone{0, 0, 0};
    run_joint(3, &alone);
    EXPECT_EQ(alone.y, static_cast<int16_t>(-(16384 + 0x1000)));
}

TEST_F(FurnitureHelpersTest, LampBlendCrossesOverInTenFrames) {
    uint16_t off[16], on[16], palette[16];
    for (int i = 0; i < 16; i++) {
        off[i] = 0x8000; // opaque black
        // Opaque white: five bits each of red, green and blue under bit 15. Entry 0 therefore runs
        // from black to white.
        on[i] = static_cast<uint16_t>(0x8000 | 31 << 10 | 31 << 5 | 31);
    }
    off[1] = static_cast<uint16_t>(0x8000 | 10 << 10 | 20 << 5 | 30); // to red 0, green 20, blue 1
    on[1] = static_cast<uint16_t>(0x0000 | 0 << 10 | 20 << 5 | 1);    // bit 15 comes from off
    off[2] = static_cast<uint16_t>(0 << 10);                          // translucent-flagged off entry
    slot.switch_on = 1;
    const float levels[10] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    for (int frame = 0; frame < 10; frame++) {
        // Each call first moves the level by a tenth towards the switch state and then mixes, so
        // the first call already shows 0.1 of the on palette.
        furniture_palette_blend(palette, off, on, &slot);
        EXPECT_NEAR(slot.proc_value, levels[frame], 1e-5) << frame;
        if (frame == 0) {
            EXPECT_EQ(palette[0], 0x8000 | 3 << 10 | 3 << 5 | 3); // 31 x 0.1 truncated
            // red 10 - 10 x 0.1 = 9, green stays 20, blue 30 - 29 x 0.1 = 27.1 -> 27
            EXPECT_EQ(palette[1], 0x8000 | 9 << 10 | 20 << 5 | 27);
            // The on entry has bit 15 set and the off entry doesn't. The result must follow the
            // off entry, whatever the level.
            EXPECT_EQ(palette[2] & 0x8000, 0);
        }
    }
    EXPECT_EQ(palette[0], 0xFFFF);
    EXPECT_EQ(palette[1], 0x8000 | 0 << 10 | 20 << 5 | 1);
    furniture_palette_blend(palette, off, on, &slot);
    // Compared exactly: the level must be held at 1.0, since a further tenth would push the mix
    // beyond the on colours.
    EXPECT_EQ(slot.proc_value, 1.0f); // held at the end
    slot.switch_on = 0;
    furniture_palette_blend(palette, off, on, &slot);
    EXPECT_NEAR(slot.proc_value, 0.9f, 1e-5);

    // A lamp placed on shows its end state at once; one without a palette only moves its level.
    slot.switch_on = 1;
    // Starts from the wrong end, so the 1.0 below can come from the init call alone and not from
    // the blending above.
    slot.proc_value = 0.0f;
    furniture_palette_init(palette, off, on, &slot);
    EXPECT_EQ(slot.proc_value, 1.0f);
    EXPECT_EQ(palette[0], 0xFFFF);
    slot.switch_on = 0;
    furniture_palette_init(nullptr, off, on, &slot);
    EXPECT_EQ(slot.proc_value, 0.0f);
    furniture_palette_blend(nullptr, off, on, &slot);
    // The lower end is held too: a switched-off lamp already at 0 must not go negative.
    EXPECT_EQ(slot.proc_value, 0.0f);
    slot.switch_on = 1;
    furniture_palette_blend(nullptr, off, on, &slot);
    EXPECT_NEAR(slot.proc_value, 0.1f, 1e-6);
}

TEST_F(FurnitureHelpersTest, HousePaletteIndexByRoomAndPlayer) {
    // Gives the four houses the distinct values 3, 4, 5 and 6, so the index returned tells which
    // house was read.
    for (int h = 0; h < 4; h++) house_record(h)[44] = static_cast<uint8_t>(h + 3);
    struct Case {
        int16_t in_use;
        uint32_t scene;
        uint16_t field_id;
        uint8_t player;
        uint8_t house2_value;
        int32_t index;
    };
    // Looked up and not assumed, because the house of player 1 depends on the save data.
    const int house_of_1 = house_of_player(1);
    const Case cases[] = {
        {1, 20, 0x6002, 0, 5, 5},   // a slot of the manager in house 2
        {1, 20, 0x6002, 0, 11, 11}, // the last pair
        {1, 20, 0x6002, 0, 12, 0},  // past the twelve colours: wraps, as the house does
        {1, 20, 0x6002, 0, 255, 3}, // past the twelve colours: wraps
        {1, 47, 0x6002, 0, 5, 0},   // the cottage
        {1, 20, 0x5001, 0, 5, 0},   // no player house
        {0, 20, 0x5001, 1, 5, 0},   // not a manager slot: the current player's house
        {0, 20, 0x5001, 4, 5, 0},   // no current player
    };
    for (const Case& c : cases) {
        common_data.save.header.scene = c.scene;
        common_data.rt.player_no = c.player;
        // Rewritten for each case, since the cases with a manager slot in field 0x6002 read house
        // 2. The values wrap modulo twelve: 12 gives 0, and 255 = 21 x 12 + 3 gives 3.
        house_record(2)[44] = c.house2_value;
        // A field with the case's id, which lasts for one pass of the loop, so every case sees its
        // own.
        CollisionField here(1, 1, c.field_id);
        slot.in_use = c.in_use;
        int32_t expected = c.index;
        // Player 1's house h holds h + 3 from the set-up above, unless it is house 2, whose value
        // was just replaced.
        if (c.in_use == 0 && c.player == 1) expected = house_of_1 == 2 ? c.house2_value : house_of_1 + 3;
        EXPECT_EQ(furniture_house_palette_index(&slot), expected)
            << c.in_use << " " << c.scene << " " << c.field_id << " " << int(c.player) << " " << int(c.house2_value);
    }
}

TEST_F(FurnitureHelpersTest, ScrollListsHaveTheirSizesAndOffsets) {
    struct Case {
        // The makers share one signature, taking x and y for the first tile and then for the
        // second, so one loop can check them all.
        GfxCommand* (*make)(int32_t, int32_t, int32_t, int32_t, PlayState*);
        int w0, h0, w1, h1;
    };
    const Case cases[] = {
        {&furniture_tile_scroll_32x32, 32, 32, 32, 32},
        {&furniture_tile_scroll_32x32_32x64, 32, 32, 32, 64},
        {&furniture_tile_scroll_32x64_64x32, 32, 64, 64, 32},
        {&furniture_tile_scroll_32x64_32x32, 32, 64, 32, 32},
        {&furniture_tile_scroll_16x16, 16, 16, 16, 16},
        {&furniture_tile_scroll_8x32, 8, 32, 8, 32},
        {&furniture_tile_scroll_8x8, 8, 8, 8, 8},
    };
    for (const Case& c : cases) {
        // Four different offsets, two of them negative, show up a swapped argument as well as a
        // lost sign.
        const GfxCommand* list = c.make(3, -4, 5, -60, shell.play());
        ASSERT_NE(list, nullptr);
        const Tile a = tile_of(list[0]), b = tile_of(list[1]);
        EXPECT_EQ(a.tile, 0);
        EXPECT_EQ(b.tile, 1);
        EXPECT_EQ(a.x, 3);
        EXPECT_EQ(a.y, -4);
        EXPECT_EQ(b.x, 5);
        EXPECT_EQ(b.y, -60);
        EXPECT_EQ(a.width, c.w0);
        EXPECT_EQ(a.height, c.h0);
        EXPECT_EQ(b.width, c.w1);
        EXPECT_EQ(b.height, c.h1);
        EXPECT_EQ(list[2].w0, kGfxEndList);
    }
    const GfxCommand* one = furniture_tile_scroll_16_one(42, 7, shell.play());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(tile_of(one[0]).x, 42);
    EXPECT_EQ(tile_of(one[0]).width, 16);
    // The second tile must stay at the origin while the first one scrolls.
    EXPECT_EQ(tile_of(one[1]).x, 0);
    EXPECT_EQ(tile_of(one[1]).y, 0);

    // By age: m = (int) age + phase; each tile moves back by its steps times m.
    slot.age = 10.7f;
    // The age is truncated before the phase is added: m = 10 + 5 = 15. The first tile gets x = -2
    // x 15 = -30 and the second y = 10 x 15 = 150; a zero step leaves its offset at 0.
    const GfxCommand* aged = furniture_tile_scroll_by_age(32, 8, 2, 0, 16, 16, 0, -10, shell.play(), &slot, 5);
    ASSERT_NE(aged, nullptr);
    const Tile a = tile_of(aged[0]), b = tile_of(aged[1]);
    EXPECT_EQ(a.x, -30);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.width, 32);
    EXPECT_EQ(a.height, 8);
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 150);
    EXPECT_EQ(b.width, 16);
}

TEST_F(FurnitureHelpersTest, ColourListHoldsSyncPrimitiveEnvironmentAndEnd) {
    // Every argument has a different value, so a swapped channel shows. Colours are packed with
    // the first channel in the top byte: 1, 2, 3, 4 becomes 0x01020304. The 0x80 between the two
    // colours ends up in the low byte of the primitive command.
    const GfxCommand* list = furniture_prim_env_colour_dl(shell.play(), 1, 2, 3, 4, 0x80, 5, 6, 7, 8);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].w0, 0xE7000000u);
    EXPECT_EQ(list[0].w1, 0u);
    EXPECT_EQ(list[1].w0, 0xFA000080u);
    EXPECT_EQ(list[1].w1, 0x01020304u);
    EXPECT_EQ(list[2].w0, 0xFB000000u);
    EXPECT_EQ(list[2].w1, 0x05060708u);
    EXPECT_EQ(list[3].w0, 0xDF000000u);
}

TEST_F(FurnitureHelpersTest, SwingKickOnTheEighthTurningFrameOncePerTurn) {
    auto turning = std::make_unique<FurnitureSlot>();
    for (auto [state, kick] : {std::pair{9, -45.0f}, {11, 45.0f}}) {
        // Neither number is a possible kick result, so an early kick or a timer that isn't reset
        // would be seen.
        slot.proc_value = 3.0f;
        slot.proc_timer = 99.0f;
        turning->state = static_cast<uint16_t>(state - 1); // waiting to turn
        // A count left over from an earlier turn. The waiting state has to clear it, or the new
        // turn would never pass through its eighth frame.
        slot.proc_count = 30;
        furniture_turn_swing_kick(turning.get(), &slot);
        EXPECT_EQ(slot.proc_count, 0);
        turning->state = static_cast<uint16_t>(state);
        // Seven turning frames raise the count without touching the swing value.
        for (int frame = 1; frame <= 7; frame++) furniture_turn_swing_kick(turning.get(), &slot);
        EXPECT_EQ(slot.proc_value, 3.0f);
        furniture_turn_swing_kick(turning.get(), &slot); // the eighth
        EXPECT_EQ(slot.proc_value, kick);
        EXPECT_EQ(slot.proc_timer, 0.0f);
        slot.proc_value = 1.0f;
        // The kick must not come again while the same turn goes on, however long it lasts. The
        // next pass of the outer loop gets its kick because the waiting state clears the count.
        for (int frame = 9; frame <= 40; frame++) furniture_turn_swing_kick(turning.get(), &slot);
        EXPECT_EQ(slot.proc_value, 1.0f);
    }
    turning->state = 4; // a push: nothing
    // One short of the eighth frame: if state 4 counted as turning, this call would move the count
    // and kick.
    slot.proc_count = 7;
    furniture_turn_swing_kick(turning.get(), &slot);
    EXPECT_EQ(slot.proc_count, 7);
}

TEST_F(FurnitureHelpersTest, SwitchAndObjectSoundsAndDistance) {
    slot.position = {60.0f, 0.0f, 100.0f};
    slot.switch_on = 1;
    furniture_switch_sound(&slot);
    EXPECT_TRUE(fakes.log.starting("Vx_SourceSeStart").empty()); // not used this frame
    // The same call now makes a sound. The slot must be listening, or the switch stays silent.
    slot.listening = 1;
    furniture_switch_sound(&slot);
    slot.switch_on = 0;
    furniture_switch_sound(&slot);
    const auto starts = fakes.log.starting("Vx_SourceSeStart");
    // Exactly two: one for switching on and one for switching off. The silent call before adds
    // nothing to the log.
    ASSERT_EQ(starts.size(), 2u);
    // Finding the text at position 0 means the entry starts with it; the remaining arguments are
    // left open. Switching on plays 22 and switching off 23.
    EXPECT_EQ(starts[0].rfind("Vx_SourceSeStart(22,", 0), 0u);
    EXPECT_EQ(starts[1].rfind("Vx_SourceSeStart(23,", 0), 0u);

    // Mode and phase are set to non-zero values so that the resets checked below can be seen.
    slot.proc_mode = 1;
    slot.proc_phase_timer = 0.7f;
    furniture_object_sound_start(&slot, 7, 3);
    EXPECT_TRUE(fakes.log.has("Vx_ObjectSoundStart(8,3)"));
    EXPECT_EQ(slot.proc_mode, 0);
    EXPECT_EQ(slot.proc_phase_timer, 0.0f);

    // The steps are 3 in x and -4 in z, which gives 5. The difference of 9 in y must not count;
    // with it the distance would be about 10.3.
    slot.last_position = {57.0f, 9.0f, 104.0f};
    EXPECT_FLOAT_EQ(furniture_moved_distance_xz(&slot), 5.0f);
}

} // namespace

namespace {
using namespace orv::game_test;

TEST(FurnitureProcData, TheDataFilesModelsAndSharedDataAreInstalledAndGoWithTheFile) {
    // Number 9: a skeleton, its lists 0 and 2, a texture set of two and the on palette, facing 3;
    // shared: the third small texture and the idle animation.
    const std::string body = data_skeleton("clock", 2) + data_list("face", 0x820) + data_list("hands", 0x821) +
                             data_animation("idle", 2, 9) + "record set_texels u8 2\n  1 2\nend\n" +
                             "record set_textures ref 2\n  @set_texels[0] @set_texels[1]\nend\n" +
                             "record on_palette u16 16\n  " + data_repeat("0x7FFF", 16) + "\nend\n" +
                             "record clock_model FurnitureProcModel 1\n"
                             "  @clock - - @face - @hands - - - - - - @set_textures 2 - @on_palette 3\nend\n"
                             "table furniture_proc_models 9 1\n  @clock_model\nend\n"
                             "record small_texture u8 4\n  1 2 3 4\nend\n"
                             "table furniture_proc_shared_data\n  - - @small_texture " +
                             data_repeat("-", 7 + 24) + " @idle\nend\n";
    {
        GameDataFile data(body);
        ASSERT_TRUE(data.applied()) << data.error();
        const FurnitureProcModel* m = furniture_proc_model(9);
        // Looked up while the data file object is alive. The pointers in the model belong to the
        // file's data, so they are not used after this block.
        ASSERT_NE(m->skeleton, nullptr);
        EXPECT_EQ(m->skeleton->joint_count, 2);
        ASSERT_NE(m->lists[0], nullptr);
        // The two lists carry different marker words, 0x820 and 0x821, which shows that each
        // landed in its own place with the "-" entry between them left null.
        EXPECT_EQ(m->lists[0]->w1, 0x820u);
        ASSERT_NE(m->lists[2], nullptr);
        EXPECT_EQ(m->lists[2]->w1, 0x821u);
        EXPECT_EQ(m->lists[1], nullptr);
        EXPECT_EQ(m->texture_count, 2);
        EXPECT_EQ(m->palettes[0], nullptr);
        ASSERT_NE(m->palettes[1], nullptr);
        // The last of the sixteen entries, so the whole palette has to be there.
        EXPECT_EQ(m->palettes[1][15], 0x7FFF);
        EXPECT_EQ(m->facing, 3);
        // The file's table begins at 9. A number without a model still yields an entry that can be
        // read, with a null skeleton, and not a null pointer.
        EXPECT_EQ(furniture_proc_model(8)->skeleton, nullptr);
        const FurnitureProcShared* s = furniture_proc_shared();
        ASSERT_NE(s->small_textures[2], nullptr);
        EXPECT_EQ(static_cast<const uint8_t*>(s->small_textures[2])[3], 4);
        ASSERT_NE(s->figure_idle, nullptr);
        // The idle animation is the last entry of the shared table, after 31 empty ones. Its nine
        // frames show that the entries didn't slip.
        EXPECT_EQ(s->figure_idle->frame_count, 9);
    }
    EXPECT_EQ(furniture_proc_model(9)->skeleton, nullptr) << "the file's models go with it";
    EXPECT_EQ(furniture_proc_shared()->figure_idle, nullptr);
    // Data installed after the file's stays.
    static const FurnitureProcShared mine{};
    {
        GameDataFile data(body);
        ASSERT_TRUE(data.applied()) << data.error();
        // Replaces the file's shared data while the file is still loaded. When the block ends, the
        // file may take back its own data but must leave this newer pointer alone.
        furniture_proc_models_install(nullptr, &mine);
    }
    EXPECT_EQ(furniture_proc_shared(), &mine);
    // This test has no fixture to clean up after it, so it uninstalls the data itself.
    furniture_proc_models_install(nullptr, nullptr);
}

} // namespace
