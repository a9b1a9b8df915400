// The title logo over a play state: the words' 240 frames, the skip to the finished title, the
// wait without a controller, the press-start blink, the conditions of Start, the closing
// request, the scene the game goes on in, the guest of the destructor, the debug prints and the
// title's end always published; the models a game data file gives.
#include "support/game/game_harness.h"
#include "support/game/game_data_file.h"
#include "support/game/save_folder.h"

#include "actor/control/ac_title_logo.h"
#include "actor/control/control_actors.h"
#include "game/game.h"
#include "game/game_arena.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_land.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/save_bridge.h"
#include "game/transition.h"
#include "game/padmgr.h"
#include "game/service_tables.h"
#include "game/villager_record.h"
#include "port/core/globals.h"
#include "port/save/home_town.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

class TitleLogoTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    PlayShell shell;
    std::vector<uint8_t> arena = std::vector<uint8_t>(1u << 18);
    SkeletonJoint joints[9]{};
    Skeleton skeleton{9, 9, joints};
    uint8_t flags[9]{};
    int16_t constants[30]{};
    KeyAnimation animation{flags, nullptr, nullptr, constants, 0, 121};
    GfxCommand joint_list[1] = {{kGfxEndList, 0, 0}};
    TitleLogoModels models{};
    TitleLogo* logo = nullptr;

    void SetUp() override {
        fresh_town();
        std::memset(actor_alloc_registry, 0, sizeof actor_alloc_registry);
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        m_actor_profiles_clear();
        install_control_actors();
        for (SkeletonJoint& j : joints) j = {joint_list, 0, 0, 0, 0, 0};
        joints[0].child_count = 8;
        for (int n = 0; n < 3; n++) {
            models.words[n] = &skeleton;
            models.word_animations[n] = &animation;
        }
        title_logo_models = &models;
        padmgr.connected[0] = 1;
        play()->transition.procs.is_done = nullptr;
        shell.remove_player();
    }
    void TearDown() override {
        if (logo != nullptr) m_actor_delete(&play()->actors, &logo->actor, play());
        title_logo_models = nullptr;
        padmgr.connected[0] = 0;
        m_actor_profiles_clear();
        game_arena_cleanup();
        pc_verbose = 0;
        service_table_pointers().title_end_service = nullptr;
    }
    PlayState* play() { return shell.play(); }
    void make() {
        logo = reinterpret_cast<TitleLogo*>(
            m_actor_spawn(&play()->actors, play(), kTitleLogoProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1));
        ASSERT_NE(logo, nullptr);
    }
    void press(uint16_t buttons) { play()->state.pads[0].on.buttons = buttons; }
    void frame() {
        logo->actor.move(&logo->actor, play());
        press(0);
    }
    // Frames until the action is reached; -1 past the limit.
    int frames_until(int32_t action, int limit = 1000) {
        for (int n = 1; n <= limit; n++) {
            frame();
            if (logo->action == action) return n;
        }
        return -1;
    }
};

TEST_F(TitleLogoTest, TheWordsAnimateInForTwoHundredAndFortyFramesThenThePlateFadesIn) {
    make();
    EXPECT_EQ(logo->action, kLogoWords);
    EXPECT_EQ(service_table_pointers().title_end_service->title_end, &aHL_title_end);
    EXPECT_EQ(frames_until(kLogoBackFade), 240);
    EXPECT_EQ(frames_until(kLogoSettle), 12); // 20 a frame up to above 220
    EXPECT_FLOAT_EQ(logo->back_opacity, 220.0f);
    EXPECT_EQ(frames_until(kLogoPressStart), 60);
}

TEST_F(TitleLogoTest, APressSkipsToTheFinishedTitleButTheWaitStillFollows) {
    make();
    for (int n = 0; n < 10; n++) frame();
    press(0x8000); // A
    frame();
    EXPECT_EQ(logo->action, kLogoSettle);
    for (const SkeletonAnime& word : logo->words) EXPECT_FLOAT_EQ(word.frame.current, kTitleLogoLastFrame);
    EXPECT_FLOAT_EQ(logo->back_opacity, 220.0f);
    EXPECT_FLOAT_EQ(logo->copyright_opacity, 255.0f);
    EXPECT_EQ(frames_until(kLogoPressStart), 60);
    // The plate's fade is skipped the same way.
    logo->actor.move = nullptr;
    m_actor_delete(&play()->actors, &logo->actor, play());
    make();
    frames_until(kLogoBackFade);
    frame();
    press(0x1000); // Start
    frame();
    EXPECT_EQ(logo->action, kLogoSettle);
}

TEST_F(TitleLogoTest, WithoutAControllerTheTitleStaysAndTakesNoPress) {
    padmgr.connected[0] = 0;
    make();
    for (int n = 0; n < 5; n++) frame();
    press(0x9000);
    frame();
    EXPECT_EQ(logo->action, kLogoWords); // no skip
    EXPECT_EQ(frames_until(kLogoSettle), 240 + 12 - 6);
    EXPECT_EQ(frames_until(kLogoPressStart, 600), -1);
    EXPECT_EQ(logo->action, kLogoSettle);
}

TEST_F(TitleLogoTest, ThePromptBlinksBrightLongerThanDim) {
    make();
    aHL_setupAction(logo, play(), kLogoPressStart);
    logo->blink_phase = 0.0f;
    frame();
    EXPECT_FLOAT_EQ(logo->blink_phase, 1489.0f); // angle 0 counts as the dim half
    frame();
    EXPECT_FLOAT_EQ(logo->blink_phase, 1489.0f + 655.0f);
    logo->blink_phase = 32500.0f;
    frame();
    EXPECT_FLOAT_EQ(logo->blink_phase, 33155.0f);
    frame();
    EXPECT_FLOAT_EQ(logo->blink_phase, 33155.0f + 1489.0f); // past half a turn: the dim half
    EXPECT_GE(logo->press_start_opacity, 0.0f);
    EXPECT_LE(logo->press_start_opacity, 255.0f);
}

TEST_F(TitleLogoTest, StartNeedsTheTownsStartFlagAndTheFinishedWipe) {
    bgm_boot();
    ASSERT_LT(bgm_find(1, kBgmNoSong, 0, 0), 0);
    make();
    aHL_setupAction(logo, play(), kLogoPressStart);
    press(0x1000);
    frame();
    EXPECT_EQ(logo->action, kLogoPressStart); // the start flag is not set yet
    mLd_StartFlagOn();
    play()->transition.procs.is_done = [](void*) -> uint8_t { return 0; };
    press(0x1000);
    frame();
    EXPECT_EQ(logo->action, kLogoPressStart); // the wipe still runs
    play()->transition.procs.is_done = [](void*) -> uint8_t { return 1; };
    // A click of the game pointer counts as Start too.
    static hmts::GamePointerState pointer{};
    pointer.pressed = 4;
    const auto saved = pad_pointer_source;
    pad_pointer_source = [] { return static_cast<const hmts::GamePointerState*>(&pointer); };
    fakes.log.clear();
    frame();
    pad_pointer_source = saved;
    EXPECT_EQ(logo->action, kLogoStartAccepted);
    EXPECT_TRUE(fakes.log.has("Vx_SystemSeStart(1101)")); // 0x44D
    EXPECT_FLOAT_EQ(logo->press_start_opacity, 255.0f);
    EXPECT_EQ(frames_until(kLogoWaitClose), 26);
    EXPECT_EQ(play()->transition_request, 8);
    EXPECT_EQ(play()->transition_type, 3);
    EXPECT_EQ(common_data.rt.next_transition, 3);
    EXPECT_GE(bgm_find(1, kBgmNoSong, 0, 0), 0); // the music's category-1 request
}

TEST_F(TitleLogoTest, TheTitleDemosTimeOutLeavesThePrompt) {
    make();
    aHL_setupAction(logo, play(), kLogoPressStart);
    play()->transition_request = 10;
    mLd_StartFlagOn();
    press(0x1000);
    frame();
    EXPECT_EQ(logo->action, kLogoDemoLeft);
    play()->transition_request = 0;
}

TEST_F(TitleLogoTest, TheNextSceneFollowsTheLoadAndTheSave) {
    struct Case {
        int32_t load_status;
        bool valid;
        bool speed_up; // the debug speed-up runs the clock
        int32_t scene;
        bool fresh_save;
    };
    // The load status is the common block's mark (2 for a damaged or unreadable save); the save
    // layer's own result for a missing save (1) leaves the mark at 0.
    const Case cases[] = {
        {0, true, false, 27, false}, {0, false, false, 19, true}, {1, true, false, 28, true},
        {2, false, false, 28, true}, {0, true, true, 28, false},  {0, false, true, 28, false},
    };
    for (const Case& c : cases) {
        fresh_town();
        common_data.save.header.game_code = c.valid ? kGameCodeQHWE : 0;
        common_data.save.header.town_id = 0x3001;
        common_data.save.town.town_id = 0x3001;
        common_data.save.villagers[0][0] = 0x55; // a mark the fresh save area clears
        if (c.speed_up) clock_debug_speed_up();
        common_data.rt.damage_mark = static_cast<uint8_t>(c.load_status);
        // No save file: the save layer's result says missing while the mark stays 0.
        hmts::save::home_state().home_state = c.load_status == 0 ? 1 : c.load_status;
        npc_runtime().visited_house_id = 0x1234;
        common_data.rt.house_no = 0x1234;
        EXPECT_EQ(aHL_next_scene(), c.scene) << c.load_status << c.valid << c.speed_up;
        EXPECT_EQ(common_data.save.villagers[0][0] == 0, c.fresh_save) << c.load_status << c.valid;
        EXPECT_EQ(npc_runtime().visited_house_id, c.scene == 27 ? 0x1234 : 0xFFFF);
        // The current house number is the same value: none after a fresh or own-time start.
        EXPECT_EQ(common_data.rt.house_no, c.scene == 27 ? 0x1234 : 0xFFFF);
    }
    hmts::save::home_state().home_state = 1;
    common_data.rt.damage_mark = 0;
    game_clock().stepping = 0;
}

// The end procedure the logo publishes is the one the play state's closing wipe of kind 8 runs:
// with no home town saved, the town loads as missing and the game goes on to the new town's
// scene 19, with no start kind and the menus to be reset.
TEST_F(TitleLogoTest, TheClosingWipeRunsThePublishedTitleEnd) {
    SaveFolder folder("title_end_wipe");
    install_save_bridge();
    make();
    common_data.rt.player_no = 2;
    common_data.rt.start_kind = 3;
    common_data.rt.submenu_block_request = 0;
    fakes.all_slots_idle = 1;
    fakes.music_players_idle = 1;
    game_set_frame_divisor(1);
    play()->state.running = 1;
    play()->transition.kind = -1;
    play()->next_scene = 7;
    play()->transition_request = 8;
    play()->transition_type = 2;
    int frames = 0;
    while (play()->state.running && frames < 200) {
        play_transition_step(play());
        frames++;
    }
    EXPECT_EQ(play()->state.running, 0);
    EXPECT_EQ(common_data.save.header.scene, 19u);
    EXPECT_EQ(common_data.rt.player_no, 0);
    EXPECT_EQ(common_data.rt.start_kind, -1);
    EXPECT_EQ(common_data.rt.submenu_block_request, 1);
    sound_set_mute_flag(0); // the closing wipe muted the sounds
    game_frame_divisor_reset();
}

TEST_F(TitleLogoTest, TheGuestIsAResidentAndNoResidentsMeansNoGuest) {
    npc_event_slots_clear_all();
    aHL_register_title_guest(); // all fifteen records empty: returns, nothing registered
    EXPECT_LT(npc_event_slot_by_id(0xD01F), 0);
    ScriptedRandom random;
    random.queue({0.1f, 0.95f}); // record 1 is empty, record 14 holds the resident
    uint8_t* resident = common_data.save.villagers[14];
    std::memset(resident, 0, 16);
    resident[kVidId] = 0x07;
    resident[kVidId + 1] = 0xE0;
    const uint16_t clothing = 0x2405;
    std::memcpy(resident + kVrClothing, &clothing, 2);
    ASSERT_FALSE(npc_record_is_empty(resident));
    aHL_register_title_guest();
    const int32_t slot = npc_event_slot_by_id(0xD01F);
    ASSERT_GE(slot, 0);
    const NpcEventSlot& guest = npc_runtime().event_slots[slot];
    EXPECT_EQ(guest.value, 0xE007);
    EXPECT_EQ(guest.villager_id, 0xE007);
    EXPECT_EQ(guest.clothing, clothing);
}

TEST_F(TitleLogoTest, VerboseDrawsPrintOnceInSixtyDraws) {
    make();
    testing::internal::CaptureStdout();
    for (int n = 0; n < 120; n++) {
        shell.new_frame();
        logo->actor.draw(&logo->actor, play());
    }
    std::string quiet = testing::internal::GetCapturedStdout();
    EXPECT_EQ(quiet, "");
    pc_verbose = 1;
    testing::internal::CaptureStdout();
    for (int n = 0; n < 120; n++) {
        shell.new_frame();
        logo->actor.draw(&logo->actor, play());
    }
    aHL_setupAction(logo, play(), kLogoSettle);
    std::string printed = testing::internal::GetCapturedStdout();
    int draws = 0;
    for (size_t at = printed.find("[LOGO] draw: "); at != std::string::npos; at = printed.find("[LOGO] draw: ", at + 1))
        draws++;
    EXPECT_EQ(draws, 2);
    EXPECT_NE(printed.find("[LOGO] draw: action=0 pad_connected=1 back_opacity=0 copyright_opacity=0"),
              std::string::npos);
    EXPECT_NE(printed.find("[LOGO] aHL_setupAction: 0 -> 2\n"), std::string::npos);
}

TEST_F(TitleLogoTest, TheTitlesEndIsPublishedEvenWithoutArenaRoom) {
    // An arena with no room left: the end procedure does not come from it.
    std::vector<uint8_t> full(64);
    game_arena_init(full.data(), static_cast<uint32_t>(full.size()));
    while (game_arena_alloc(8) != nullptr) {}
    auto own = std::make_unique<TitleLogo>();
    std::memset(static_cast<void*>(own.get()), 0, sizeof(TitleLogo));
    aHL_actor_ct(&own->actor, play());
    title_end_record* end = service_table_pointers().title_end_service;
    ASSERT_NE(end, nullptr);
    common_data.rt.start_kind = 5;
    scene_pending.scene_plus_1 = 8;
    end->title_end(play());
    EXPECT_EQ(common_data.rt.start_kind, -1);
    EXPECT_EQ(scene_pending.scene_plus_1, 0);
    EXPECT_EQ(common_data.rt.player_no, 0);
    EXPECT_EQ(common_data.rt.player_record, common_data.save.players[0]);
    EXPECT_TRUE(play()->next_scene == 19 || play()->next_scene == 27 || play()->next_scene == 28);
    // The next play state's submenu clear takes the one-shot request: its open buttons start
    // blocked, and the clear after it leaves them free.
    play()->submenu.open_blocked = 0;
    submenu_manager_clear_real(&play()->submenu);
    EXPECT_EQ(play()->submenu.open_blocked, 1);
    EXPECT_EQ(common_data.rt.submenu_block_request, 0);
    submenu_manager_clear_real(&play()->submenu);
    EXPECT_EQ(play()->submenu.open_blocked, 0);
    aHL_actor_dt(&own->actor, play());
    EXPECT_EQ(service_table_pointers().title_end_service, nullptr);
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
}

TEST_F(TitleLogoTest, TheModelsAGameDataFileGivesAreInstalledAndTheWordsBuiltOnThem) {
    // Three word skeletons of two joints each with one 121-frame animation.
    const std::string text = R"(orvelan-game-data 1
record part GfxCommand 1
  0xDF000000 1 -
end
record joints SkeletonJoint 2
  @part 1 0 0 0 0   @part 0 0 0 0 0
end
record skeletons Skeleton 3
  2 2 @joints   2 2 @joints   2 2 @joints
end
record flags u8 3
  0 0 0
end
record still i16 9
  0 0 0 0 0 0 0 0 0
end
record animation KeyAnimation 1
  @flags - - @still 0 121
end
table title_logo_models
  @skeletons[0] @skeletons[1] @skeletons[2]   @animation @animation @animation
  - -   - - - -   - -   - - -   - -
end
)";
    title_logo_models = nullptr;
    {
        GameDataFile file(text);
        ASSERT_TRUE(file.applied());
        ASSERT_NE(title_logo_models, nullptr);
        ASSERT_NE(title_logo_models, &models);
        make();
        for (int n = 0; n < 3; n++) {
            EXPECT_EQ(logo->words[n].skeleton, title_logo_models->words[n]) << n;
            EXPECT_EQ(logo->words[n].skeleton->joint_count, 2) << n;
            EXPECT_EQ(logo->words[n].animation, title_logo_models->word_animations[n]) << n;
        }
        m_actor_delete(&play()->actors, &logo->actor, play());
        logo = nullptr;
    }
    // Emptied again, the file's models are taken away.
    EXPECT_EQ(title_logo_models, nullptr);
    // Models installed by another hand while the file holds its own stay installed after it.
    {
        GameDataFile file(text);
        ASSERT_TRUE(file.applied());
        ASSERT_NE(title_logo_models, nullptr);
        title_logo_models = &models;
    }
    EXPECT_EQ(title_logo_models, &models);
}

} // namespace
