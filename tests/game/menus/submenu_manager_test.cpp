// The submenu manager: requests, the open buttons, the capture handshake, prepare and finish, the
// pocket filters, the catch records and the cloth slots.
#include "game/m_museum.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/menu_player.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "menu_window_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

TEST_F(SubmenuTest, ARequestShowsTheMenuTwoFramesAfterTheCaptureAndFinishesWhenTheWindowReturns) {
    submenu_set_request(&manager(), kSubmenuPocket, 0, 0, nullptr, 0);
    // Frame by frame: start and capture asked (the draw captures), frozen picture shown, wait
    // sees it and prepares, prepare links the overlay, the overlay opens the pocket.
    struct Row {
        int32_t process, capture, current;
    };
    const Row rows[] = {{1, 2, 0}, {1, 3, 0}, {2, 3, 0}, {3, 3, 0}, {3, 3, kSubmenuPocket}};
    for (const Row& r : rows) {
        rig->frame();
        EXPECT_EQ(manager().process_state, r.process);
        EXPECT_EQ(manager().capture_state, r.capture);
        EXPECT_EQ(manager().current_kind, r.current);
    }
    EXPECT_EQ(manager().menu_open, 1);
    EXPECT_EQ(manager().handover_action, 7);
    EXPECT_EQ(manager().handover_count, 15);
    for (const submenu_handover& h : manager().handover_list) {
        EXPECT_EQ(h.item, 0);
        EXPECT_EQ(h.slot, 15);
    }
    EXPECT_EQ(manager().menu_letter[kMailStatus], kMailStatusEmpty);
    // B slides the pocket out; the overlay ends, the manager finishes.
    ASSERT_TRUE(rig->settle());
    game_set_frame_divisor(2);
    rig->frame(kPadB);
    ASSERT_GT(rig->run_until_idle(), 0);
    EXPECT_EQ(manager().requested_kind, 0);
    EXPECT_EQ(manager().menu_open, 0);
    EXPECT_EQ(manager().capture_state, 0);
    EXPECT_EQ(manager().cooldown, 2);
    EXPECT_EQ(manager().reopen_guard, 1);
    EXPECT_EQ(game_frame_divisor(), 1);
    EXPECT_EQ(submenu_player_overlay_linked(), 1);
    // The idle steps count both down.
    rig->frame();
    EXPECT_EQ(manager().cooldown, 1);
    EXPECT_EQ(manager().reopen_guard, 0);
    rig->frame();
    EXPECT_EQ(manager().cooldown, 0);
}

TEST_F(SubmenuTest, FinishRunsTheAfterMenuReloadAndTheVillagersSync) {
    static int synced = 0;
    synced = 0;
    npc_service_table npc{};
    npc.sync_for_submenu = [] { ++synced; };
    service_table_pointers().npc = &npc;
    ASSERT_TRUE(rig->open(kSubmenuPocket));
    ASSERT_TRUE(rig->settle());
    rig->frame(kPadB);
    ASSERT_GT(rig->run_until_idle(), 0);
    EXPECT_EQ(synced, 1);
    service_table_pointers().npc = nullptr;
}

TEST_F(SubmenuTest, AMenuWithoutCaptureEndsWithoutTheAfterMenuSteps) {
    manager().capture_state = 4;
    submenu_set_request(&manager(), kSubmenuPocket, 0, 0, nullptr, 0);
    manager().process_state = 1;
    rig->frames(3);
    ASSERT_EQ(manager().current_kind, kSubmenuPocket);
    // No environment sound is chosen for a menu without capture.
    EXPECT_EQ(fakes.log.starting("Vx_SetEnvironmentSound").size(), 0u);
    ASSERT_TRUE(rig->settle());
    rig->frame(kPadB);
    ASSERT_GT(rig->run_until_idle(), 0);
    EXPECT_EQ(manager().capture_state, 4);
    EXPECT_EQ(manager().reopen_guard, 0);
    EXPECT_EQ(manager().cooldown, 2);
}

TEST_F(SubmenuTest, TheTownTuneHandOverGivesTheTuneWindowsDataToThePlayer) {
    ASSERT_TRUE(rig->open(kSubmenuPocket));
    static uint8_t tune[8];
    rig->window(kSubmenuTownTune)->data = tune;
    manager().handover_action = kHandoverTownTune;
    player_lib_deferred_clear();
    ASSERT_TRUE(rig->settle());
    rig->frame(kPadB);
    ASSERT_GT(rig->run_until_idle(), 0);
    EXPECT_EQ(player_deferred_request.pending, 1);
    EXPECT_EQ(player_deferred_request.action, 74);
    player_lib_deferred_clear();
}

TEST_F(SubmenuTest, TheEnvironmentSoundFollowsTheKindAndTheAppearance) {
    struct Case {
        int32_t kind, arg_a, sex, sound;
    };
    // The name entry's first use keeps sound 5 whatever the player looks like.
    for (const Case c : {Case{kSubmenuNameEntry, 0, 1, 5}, Case{kSubmenuNameEntry, 1, 1, 6},
                         Case{kSubmenuPocket, 0, 1, 6}, Case{kSubmenuPocket, 0, 0, 5}}) {
        player_current()[kPrSex] = static_cast<uint8_t>(c.sex);
        submenu_manager_clear(&manager());
        fakes.log.clear();
        manager().requested_kind = c.kind;
        manager().arg_a = c.arg_a;
        manager().process_state = kSubmenuPrepare;
        submenu_link_player_overlay(&manager());
        submenu_prepare(&manager());
        EXPECT_EQ(fakes.log.starting("Vx_SetEnvironmentSound"),
                  std::vector<std::string>{"Vx_SetEnvironmentSound(" + std::to_string(c.sound) + ")"})
            << c.kind << " " << c.arg_a << " " << c.sex;
        EXPECT_EQ(sound_environment_level_value(), 0);
        submenu_link_player_overlay(&manager());
    }
}

TEST_F(SubmenuTest, RequestsOutsideTheWindowKindsAreRefusedAndTheEarlierOneStays) {
    submenu_set_request(&manager(), kSubmenuPocket, 3, 4, nullptr, 5);
    for (const int32_t kind : {31, 32, 33, 34, -1, 1000}) {
        submenu_set_request(&manager(), kind, 9, 9, nullptr, 9);
        EXPECT_EQ(manager().requested_kind, kSubmenuPocket) << kind;
        EXPECT_EQ(manager().arg_a, 3);
        EXPECT_EQ(manager().extra, 5);
    }
    submenu_set_request(&manager(), 30, 1, 2, nullptr, 0);
    EXPECT_EQ(manager().requested_kind, 30);
}

TEST_F(SubmenuTest, ARequestMadeDuringATransitionWaitsForItsEnd) {
    play()->transition_request = 1;
    submenu_request_window(&manager(), kSubmenuPocket, 0, 0);
    rig->frames(3);
    EXPECT_EQ(manager().process_state, 0);
    play()->transition_request = 0;
    play()->transition_state = 2;
    rig->frame();
    EXPECT_EQ(manager().process_state, 0);
    play()->transition_state = 0;
    rig->frame();
    EXPECT_EQ(manager().process_state, kSubmenuWait);
    EXPECT_EQ(manager().capture_state, 2);
}

TEST_F(SubmenuPlayerTest, TheOpenButtonsAskForThePocketsTheMapOrTheBoard) {
    struct Case {
        const char* name;
        uint16_t pressed;
        uint8_t locked, map_owned;
        int32_t scene;
        int32_t board, front_item;
        uint16_t facing;
        int32_t kind, arg_a;
    };
    const Case cases[] = {
        {"Start", kPadStart, 0, 0, 0, 0, 0, 0, kSubmenuPocket, 0},
        {"Y", kPadY, 0, 0, 0, 0, 0, 0, kSubmenuPocket, 0},
        {"Start while locked", kPadStart, 1, 1, 0, 0, 0, 0, 0, 0},
        {"X with the map", kPadX, 0, 1, 0, 0, 0, 0, kSubmenuMap, 1},
        {"X without the map", kPadX, 0, 0, 0, 0, 0, 0, 0, 0},
        {"X while locked", kPadX, 1, 1, 0, 0, 0, 0, 0, 0},
        {"X in scene 47", kPadX, 0, 1, 47, 0, 0, 0, 0, 0},
        {"board 7 facing away", 0, 0, 0, 0, 1, 7, 0x8000, kSubmenuNoticeBoard, 0},
        {"board 11", 0, 0, 0, 0, 1, 11, 0x9FFF, kSubmenuNoticeBoard, 0},
        {"board 12", 0, 0, 0, 0, 1, 12, 0x6001, kSubmenuMap, 0},
        {"board 13", 0, 0, 0, 0, 1, 13, 0x8000, kSubmenuMap, 0},
        {"board at the edge of the angle", 0, 0, 0, 0, 1, 7, 0xA000, 0, 0},
        {"board facing the camera", 0, 0, 0, 0, 1, 7, 0, 0, 0},
        {"board while locked", 0, 1, 0, 0, 1, 7, 0x8000, 0, 0},
        {"a board of another kind", 0, 0, 0, 0, 1, 3, 0x8000, 0, 0},
    };
    for (const Case& c : cases) {
        submenu_manager_clear(&manager());
        common_data.rt.menu_buttons_locked = c.locked;
        common_data.rt.map_owned = c.map_owned;
        common_data.save.header.scene = static_cast<uint32_t>(c.scene);
        actor()->action_button_pressed = c.board;
        actor()->front_item = static_cast<uint16_t>(c.front_item);
        actor()->actor.shape_angle.y = static_cast<int16_t>(c.facing);
        actor()->menu_opened = 0;
        rig->pad(c.pressed);
        submenu_check_open_button(&manager());
        EXPECT_EQ(manager().requested_kind, c.kind) << c.name;
        if (c.kind == 0) {
            EXPECT_EQ(manager().process_state, 0) << c.name;
            continue;
        }
        EXPECT_EQ(manager().arg_a, c.arg_a) << c.name;
        EXPECT_EQ(manager().process_state, kSubmenuWait) << c.name;
        EXPECT_EQ(manager().capture_state, 1) << c.name;
        EXPECT_EQ(actor()->menu_opened, 1) << c.name;
        if (c.board) {
            EXPECT_EQ(actor()->action_button_pressed, 0) << c.name;
        }
    }
    common_data.rt.menu_buttons_locked = 0;
    common_data.rt.map_owned = 0;
    common_data.save.header.scene = 0;
}

TEST_F(SubmenuPlayerTest, StartOpensNothingWhileAMenuRunsJustAfterOneOrWhileBlocked) {
    ASSERT_TRUE(rig->open(kSubmenuPocket));
    ASSERT_TRUE(rig->settle());
    rig->frame(kPadB);
    // The pocket slides out: Start in the middle of it opens nothing new.
    rig->frame(kPadStart);
    EXPECT_EQ(manager().requested_kind, kSubmenuPocket);
    ASSERT_GT(rig->run_until_idle(), 0);
    // The step right after the end: the reopen guard.
    rig->frame(kPadStart);
    EXPECT_EQ(manager().process_state, 0);
    EXPECT_EQ(manager().requested_kind, 0);
    rig->frame(kPadStart);
    EXPECT_EQ(manager().process_state, kSubmenuWait);
    // The one-shot request of the common block blocks the open buttons from the next clear on.
    common_data.rt.submenu_block_request = 1;
    submenu_manager_clear(&manager());
    EXPECT_EQ(common_data.rt.submenu_block_request, 0);
    EXPECT_EQ(manager().open_blocked, 1);
    rig->frame(kPadStart);
    EXPECT_EQ(manager().process_state, 0);
}

TEST_F(SubmenuTest, PocketFiltersAdmitTheirSlots) {
    // 0 empty, 1 stationery, 2 a wrapped stationery, 3 a money bag, 4 a gift code, 5 a fish, 6 an
    // insect, 7 music, 8 an errand's music, 9 the unknown fossil, 10 a fish given to the museum,
    // 11 the five-count stack; 12-14 empty.
    fill_pockets({{0, 0},
                  {0x2000, 0},
                  {0x2000, 1},
                  {0x2101, 0},
                  {0x2525, 0},
                  {0x2300, 0},
                  {0x2D00, 0},
                  {0x2A05, 0},
                  {0x2A05, 2},
                  {0x2511, 0},
                  {0x2301, 0},
                  {0x2D29, 0}});
    common_data.save.museum[21] = 0x10; // exhibit 1 of the fish (0x2301) has a donor
    const int32_t empties = 1 << 0 | 1 << 12 | 1 << 13 | 1 << 14;
    struct Case {
        int32_t filter, argument, mask;
    };
    const Case cases[] = {
        {0, 0, 0xFFFF},
        {1, 0, 0xFFFF},
        {3, 0, 0xFFFF},
        {7, 0, 0xFFFF},
        {12, 0, 0xFFFF},
        {14, 0, 0xFFFF},
        {2, 0, empties | 1 << 1 | 1 << 5 | 1 << 6 | 1 << 7 | 1 << 9 | 1 << 10},
        {4, 0, 1 << 1 | 1 << 2 | 1 << 3 | 1 << 5 | 1 << 6 | 1 << 7 | 1 << 8 | 1 << 9 | 1 << 10},
        {5, 0, 1 << 1 | 1 << 5 | 1 << 6 | 1 << 7 | 1 << 9 | 1 << 10},
        {6, 0, 1 << 1 | 1 << 3 | 1 << 5 | 1 << 6 | 1 << 7 | 1 << 9 | 1 << 10},
        {8, 0, 1 << 1 | 1 << 3 | 1 << 5 | 1 << 6 | 1 << 7 | 1 << 9 | 1 << 10},
        {8, 1, 1 << 5 | 1 << 10},
        {8, 2, 1 << 6},
        {8, 3, 0},
        {9, 0, 1 << 1 | 1 << 3 | 1 << 7 | 1 << 9},
        {10, 0, 1 << 7},
        {13, 0x2300, 1 << 1 | 1 << 3 | 1 << 5 | 1 << 6 | 1 << 7 | 1 << 9 | 1 << 10 | 1 << 11},
        {13, 0, 1 << 1 | 1 << 3 | 1 << 6 | 1 << 7 | 1 << 9 | 1 << 11},
        // Fish and insects not given yet and the unknown fossil.
        {15, 0, 1 << 5 | 1 << 6 | 1 << 9},
        {16, 0, 0},
        {-1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(submenu_item_filter_mask(c.filter, c.argument), c.mask) << c.filter << " " << c.argument;
}

TEST_F(SubmenuPlayerTest, TheReleaseFilterLetsAFishGoWhereWaterLiesAheadAndKeepsThePlace) {
    CollisionField field(2, 2);
    field.flat_rect(0, 0, 31, 31, 0, 0);
    fill_pockets({{0x2300, 0}});
    actor()->actor.world.pos = {60.0f, 0.0f, 60.0f};
    actor()->actor.shape_angle.y = 0;
    EXPECT_EQ(submenu_item_filter_mask(13, 0), 0);
    // Water four units ahead along +z (attribute 12): within the 120 units tested.
    field.flat(1, 4, 12, 0);
    EXPECT_EQ(submenu_item_filter_mask(13, 0), 1);
    EXPECT_GE(manager().release_position.z, 160.0f);
    EXPECT_LT(manager().release_position.z, 200.0f);
}

TEST_F(SubmenuPlayerTest, TheReleaseFilterLooksFromTheFirstStepAheadNotUnderThePlayer) {
    // The player stands at z 75, near the far edge of unit row 1 (z 40-80), facing +z: the twelve
    // points tested lie 10 apart at z 85, 95, ... 195. A point is open water when it and the four
    // points 12 beside it on both axes are water, so in a one-unit row of water (z 40n to 40n + 40)
    // only points from 40n + 12 to below 40n + 28 count.
    struct Case {
        int water_row;
        int32_t mask;
        float release_z;
    };
    const Case cases[] = {
        {1, 0, 0.0f},   // water only under the player: not ahead
        {2, 1, 95.0f},  // 85 lies within 12 of the row's near edge; 95 is the first open point
        {4, 1, 175.0f}, // the first open point in row 4 (z 160-200)
        {5, 0, 0.0f},   // past the last step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.water_row);
        CollisionField field(2, 2);
        field.flat_rect(0, 0, 31, 31, 0, 0);
        field.flat(1, c.water_row, 12, 0);
        fill_pockets({{0x2300, 0}});
        actor()->actor.world.pos = {60.0f, 0.0f, 75.0f};
        actor()->actor.shape_angle.y = 0;
        manager().release_position = {};
        EXPECT_EQ(submenu_item_filter_mask(13, 0), c.mask);
        EXPECT_NEAR(manager().release_position.z, c.release_z, 0.001f);
        // The fish goes onto the water surface: 20 above the water's ground at height 0.
        if (c.mask != 0) EXPECT_NEAR(manager().release_position.y, 20.0f, 0.001f);
    }
}

TEST_F(SubmenuTest, CatchRecordsCompleteOnlyWithTheMissingEntry) {
    uint8_t* flags = player_current() + kPrFurnitureCatalog;
    std::memset(flags, 0, 106);
    EXPECT_EQ(player_list_a_count(), 0);
    for (int32_t n = 0; n < 40; ++n)
        if (n != 17) player_list_a_set(n);
    // Entry n of record A is flag bit 794 + n.
    EXPECT_EQ(flags[794 / 8] >> (794 % 8) & 1, 1);
    EXPECT_EQ(player_list_a_count(), 39);
    EXPECT_EQ(player_list_a_completes(17), 1);
    EXPECT_EQ(player_list_a_completes(16), 0);
    EXPECT_EQ(player_list_a_completes(40), 0);
    EXPECT_EQ(player_list_a_complete_real(), 0);
    EXPECT_EQ(player_list_b_count(), 0);
    player_list_a_set(17);
    EXPECT_EQ(player_list_a_complete_real(), 1);
    player_list_b_set(3);
    EXPECT_EQ(flags[(754 + 3) / 8] >> ((754 + 3) % 8) & 1, 1);
    EXPECT_EQ(player_list_b_has(3), 1);
    EXPECT_EQ(player_list_b_complete_real(), 0);
}

TEST_F(SubmenuTest, TheClothSlotsTakeTwoBanksEachAndStayUnsetWhenTheTableIsFull) {
    alignas(32) static uint8_t region[8192];
    SceneBankList& list = play()->bank_list;
    list = SceneBankList{};
    list.current = region;
    list.end = region + sizeof region;
    submenu_scene_setup_real(play());
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(list.slots[0].id, 14);
    EXPECT_EQ(list.slots[1].id, 15);
    EXPECT_EQ(player_cloth_texture(play()), region);
    EXPECT_EQ(submenu_cloth().selected, 0);
    // With 69 records in use nothing more is handed out and nothing is written.
    list = SceneBankList{};
    list.current = region;
    list.end = region + sizeof region;
    list.count = 69;
    EXPECT_EQ(play_bank_alloc(play(), 14, 512), nullptr);
    EXPECT_EQ(list.count, 69);
    EXPECT_EQ(list.current, region);
    submenu_scene_setup_real(play());
    EXPECT_LT(submenu_cloth().selected, 0);
    EXPECT_EQ(player_cloth_texture(play()), nullptr);
    EXPECT_EQ(player_cloth_palette(play()), nullptr);
}

} // namespace
