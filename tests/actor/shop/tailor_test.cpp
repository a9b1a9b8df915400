// The tailor's displays (the queued requests, their order after a menu, the exact swap with a
// player design) and the sewing machine (the cloth's 138-step sides, the needle resting while the
// cloth turns, the speed over 100 steps, whole steps whatever the frame factor).
#include "actor/shop/tailor_displays.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/m_collision_bg.h"
#include "game/play.h"
#include "game/player_records.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

struct TailorRig {
    FakeNeighbours fakes;
    PlayShell shell;
    std::vector<uint8_t> arena = std::vector<uint8_t>(256 * 1024);
    TailorDisplaysActor displays{};

    TailorRig() {
        use_fresh_player(0);
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        // Tailor design n and player design n are filled with a byte of their own.
        for (int n = 0; n < 8; ++n) {
            std::memset(common_data.save.designs[n], 0x10 + n, kDesignRecordBytes);
            std::memset(player_current() + kPrDesigns + kDesignRecordBytes * n, 0xA0 + n, kDesignRecordBytes);
        }
    }
    ~TailorRig() { game_arena_cleanup(); }
    PlayState* play() { return shell.play(); }
    uint8_t* own(int n) { return player_current() + kPrDesigns + kDesignRecordBytes * n; }
    uint8_t shown(int display) { return displays.buffers[displays.current_set[display]][display][100]; }
    int sounds(int n) const { return fakes.log.count("Vx_SystemSeStart(" + std::to_string(n) + ")"); }
};

TEST(TailorDisplays, TheyShowTheTailorsDesignsAndRunQueuedRequestsAfterTheMenu) {
    TailorRig rig;
    tailor_displays_ct(&rig.displays.actor, rig.play());
    for (int k = 0; k < 8; ++k) EXPECT_EQ(rig.shown(k), 0x10 + k) << k;
    EXPECT_EQ(rig.sounds(1121), 0);
    EXPECT_NE(m_collision_bg_move_record(rig.displays.collision_slot[7]), nullptr);
    mannequin_service_table* s = service_table_pointers().mannequin_service;
    ASSERT_EQ(s, &rig.displays.service);
    // Show the player's design 2 on clothes display 1, twice: the second waits for the first.
    EXPECT_EQ(s->show_clothes.procedure(1, rig.own(2)), 1);
    EXPECT_EQ(s->show_clothes.procedure(3, rig.own(5)), 0);
    // The other kinds are accepted meanwhile: swap umbrella 2 with player design 6, show design 4
    // on umbrella 2 as well, and swap clothes 1 with player design 0.
    EXPECT_EQ(s->swap_umbrella.procedure(2, 6), 1);
    EXPECT_EQ(s->show_umbrella.procedure(2, rig.own(4)), 1);
    EXPECT_EQ(s->swap_clothes.procedure(1, 0), 1);
    rig.play()->submenu.process_state = 3;
    tailor_displays_move(&rig.displays.actor, rig.play());
    EXPECT_EQ(rig.shown(1), 0x11);
    rig.play()->submenu.process_state = 0;
    tailor_displays_move(&rig.displays.actor, rig.play());
    // A: clothes 1 shows 0xA2; C: swapped with player 0 (clothes 1 shows 0xA0, player 0 takes
    // 0xA2); B: umbrella 2 shows 0xA4; D: swapped with player 6 (umbrella 2 shows 0xA6, player 6
    // takes 0xA4).
    EXPECT_EQ(rig.shown(1), 0xA0);
    EXPECT_EQ(rig.own(0)[100], 0xA2);
    EXPECT_EQ(common_data.save.designs[1][100], 0xA0);
    EXPECT_EQ(rig.shown(6), 0xA6);
    EXPECT_EQ(rig.own(6)[100], 0xA4);
    EXPECT_EQ(common_data.save.designs[6][100], 0xA6);
    EXPECT_EQ(rig.sounds(1121), 4);
    EXPECT_EQ(s->show_clothes.pending + s->swap_clothes.pending + s->show_umbrella.pending + s->swap_umbrella.pending,
              0);
    tailor_displays_dt(&rig.displays.actor, rig.play());
    EXPECT_EQ(service_table_pointers().mannequin_service, nullptr);
    EXPECT_EQ(s->show_clothes.procedure(0, rig.own(0)), 0);
}

TEST(TailorDisplays, ASwapExchangesTheTwoDesignsExactly) {
    TailorRig rig;
    tailor_displays_ct(&rig.displays.actor, rig.play());
    std::vector<uint8_t> before_own(rig.own(3), rig.own(3) + kDesignRecordBytes);
    std::vector<uint8_t> before_shown(common_data.save.designs[2], common_data.save.designs[2] + kDesignRecordBytes);
    rig.own(3)[7] = 0x5A;
    before_own[7] = 0x5A;
    tailor_display_swap(&rig.displays, 2, 3);
    EXPECT_EQ(std::vector<uint8_t>(rig.own(3), rig.own(3) + kDesignRecordBytes), before_shown);
    EXPECT_EQ(std::vector<uint8_t>(common_data.save.designs[2], common_data.save.designs[2] + kDesignRecordBytes),
              before_own);
    tailor_displays_dt(&rig.displays.actor, rig.play());
}

TEST(SewingMachine, TheClothGoesRoundIn138StepSidesAndTheNeedleRestsWhileItTurns) {
    SewingCloth cloth{};
    cloth.moving = 1;
    cloth.corner = 1;
    SewingMachine machine{};
    machine.speed = 1.0f;
    machine.running = 1;
    struct Seen {
        int step;
        float x, z;
        int16_t angle;
        int turning;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 276; ++i) {
        const int step = cloth.step;
        const float phase = machine.needle_phase;
        sewing_cloth_step(&cloth);
        sewing_machine_step(&machine, &cloth);
        seen.push_back({step, cloth.offset.x, cloth.offset.z, cloth.angle, cloth.turning});
        if (cloth.turning) EXPECT_EQ(machine.needle_phase, phase) << i;
    }
    // Side of corner 1: from corner 0 (-4, 4) to corner 1 (-4, -4) over steps 0-97.
    EXPECT_FLOAT_EQ(seen[0].z, 4.0f);
    EXPECT_NEAR(seen[48].z, 4.0f - 8.0f * 48 / 97, 1e-4f);
    EXPECT_FLOAT_EQ(seen[97].z, -4.0f);
    EXPECT_EQ(seen[50].angle, 0);
    // The quarter turn in the last 18 steps.
    EXPECT_EQ(seen[129].angle, static_cast<int16_t>(0x4000 * 9 / 18));
    EXPECT_EQ(seen[137].angle, static_cast<int16_t>(0x4000 * 17 / 18));
    EXPECT_EQ(cloth.corner, 3);
    for (const Seen& s : seen) EXPECT_EQ(s.turning, s.step < 5 || s.step > 117 ? 1 : 0) << s.step;
    // The next side runs from corner 1 to corner 2 along x.
    EXPECT_FLOAT_EQ(seen[138 + 97].x, 4.0f);
    EXPECT_EQ(seen[138 + 50].angle, 0x4000);
    // A stopped cloth stays where it is.
    cloth.moving = 0;
    const Vec3f kept = cloth.offset;
    sewing_cloth_step(&cloth);
    EXPECT_EQ(cloth.offset.x, kept.x);
    EXPECT_EQ(cloth.turning, 0);
}

TEST(SewingMachine, StoppingAndStartingTakeAHundredSteps) {
    SewingCloth cloth{};
    SewingMachine machine{};
    machine.speed = 1.0f;
    machine.running = 0;
    for (int i = 0; i < 99; ++i) sewing_machine_step(&machine, &cloth);
    EXPECT_NEAR(machine.speed, 0.01f, 1e-4f);
    sewing_machine_step(&machine, &cloth);
    EXPECT_NEAR(machine.speed, 0.0f, 1e-4f);
    EXPECT_EQ(machine.anime.frame.speed, machine.speed);
    machine.running = 1;
    for (int i = 0; i < 100; ++i) sewing_machine_step(&machine, &cloth);
    EXPECT_NEAR(machine.speed, 1.0f, 1e-3f);
    // The wheel turns by the speed.
    const int16_t wheel = machine.wheel_angle;
    machine.speed = 0.5f;
    sewing_machine_step(&machine, &cloth);
    EXPECT_EQ(machine.wheel_angle, static_cast<int16_t>(wheel - 3));
}

TEST(SewingMachine, ItsServiceStopsAndStartsTheMachineAndTheCloth) {
    TailorRig rig;
    ScriptedRandom random;
    random.queue({0.5f, 0.0f}); // 0.5 x 3 truncates to 1: a copy of tailor design 0
    SewingMachineActor machine{};
    sewing_machine_ct(&machine.actor, rig.play());
    ASSERT_NE(machine.cloth.design, nullptr);
    EXPECT_EQ(machine.cloth.design[100], 0x10);
    EXPECT_EQ(machine.cloth.palette, nullptr);
    EXPECT_EQ(machine.cloth.corner, 1);
    sewing_service_table* s = service_table_pointers().sewing_service;
    ASSERT_EQ(s, &machine.service);
    s->stop_machine(s);
    s->stop_cloth(s);
    EXPECT_EQ(machine.machine.running, 0);
    EXPECT_EQ(machine.cloth.moving, 0);
    s->start_machine(s);
    s->start_cloth(s);
    EXPECT_EQ(machine.machine.running + machine.cloth.moving, 2);
    // Whole steps whatever the frame factor: four steps at a factor of 4.
    rig.shell.set_frame_factor(4.0);
    sewing_machine_move(&machine.actor, rig.play());
    EXPECT_EQ(machine.cloth.step, 4);
    sewing_machine_dt(&machine.actor, rig.play());
    EXPECT_EQ(service_table_pointers().sewing_service, nullptr);
}

} // namespace

namespace {
using namespace orv::game_test;

TEST(SewingMachine, ItTurnsTheDataFilesSkeletonAndItGoesWithTheFile) {
    TailorRig rig;
    ScriptedRandom random;
    random.queue({0.5f, 0.0f, 0.5f, 0.0f});
    SewingMachineActor machine{};
    {
        GameDataFile data(data_skeleton("machine", 2) + data_animation("machine_turn", 2, 31) +
                          "table tailor_file_models\n  - - - - @machine @machine_turn\nend\n");
        ASSERT_TRUE(data.applied()) << data.error();
        sewing_machine_ct(&machine.actor, rig.play());
        const SkeletonAnime& anime = machine.machine.anime;
        ASSERT_NE(anime.skeleton, nullptr);
        EXPECT_EQ(anime.skeleton->joint_count, 2);
        ASSERT_NE(anime.animation, nullptr);
        EXPECT_EQ(anime.animation->frame_count, 31);
        sewing_machine_dt(&machine.actor, rig.play());
    }
    SewingMachineActor later{};
    sewing_machine_ct(&later.actor, rig.play());
    EXPECT_EQ(later.machine.anime.skeleton, nullptr) << "no model once the file is gone";
    sewing_machine_dt(&later.actor, rig.play());
}

} // namespace
