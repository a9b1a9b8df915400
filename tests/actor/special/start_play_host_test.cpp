// The start-of-play host: greeting and first question by how play began, the answers of its talk
// processes, the save after the question with its failure line, the card answer that no longer
// waits for ever, the fade and music countdowns, the waiting board and the ways out.
#include "actor/npc/npc_event_file.h"
#include "actor/special/ac_start_play_host.h"
#include "actor/special/ac_startup_host.h"
#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/player_records.h"
#include "game/save_bridge.h"
#include "port/save/game_services.h"
#include "port/save/home_town.h"
#include "port/save/save_requests.h"
#include "port/save/save_store.h"
#include "support/game/game_harness.h"
#include "support/game/save_folder.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

int32_t card_fails(void) { return -1; }

// `before`, when given, runs just before the host is made.
class StartRig {
public:
    explicit StartRig(void (*before)() = nullptr) : folder("start_play_host") {
        install_start_play_host();
        start_play_card_query = &start_play_card_ok;
        for (int p = 0; p < 4; p++) player_id_clear(::player_record(p));
        make_town_player(0, "Maren", 0xF001, true);
        common_data.rt.player_no = 0;
        common_data.rt.start_condition = 1;
        common_data.rt.arrived_home = 0;
        install_save_bridge();
        pc_keep_blocks_alloc();
        common_data.save.header.game_code = kGameCodeQHWE;
        common_data.save.header.town_id = common_data.save.town.town_id;
        hmts::save::home_state().save_allowed = true;
        if (before != nullptr) before();
        rig.player()->service_table.request_talk = [](PlayState*, int32_t, void*, int32_t) -> int32_t { return 1; };
        PlayState* p = rig.world.play();
        Actor* a = m_actor_spawn(&p->actors, p, kStartPlayHostProfile, 100, 0, 130, 0, 0, 0, 1, 1, -1, kStartPlayHostId,
                                 -1, 255, -1);
        rig.world.frame();
        h = a != nullptr ? start_play_host_of(a) : nullptr;
    }
    ~StartRig() {
        start_play_card_query = &start_play_card_ok;
        hmts::save::set_game_services(nullptr);
    }
    PlayState* play() { return rig.world.play(); }
    void step(int board, int answer = 0) {
        demo_board_set(4, 9, static_cast<uint16_t>(board));
        rig.window_waits(1, answer);
        mMsg_get_window()->choice.chosen_answer = answer;
        h->talk_proc(h, play());
    }
    int next() { return mMsg_get_window()->next_message; }

    ShopFloorRig rig;
    SaveFolder folder;
    start_play_host* h = nullptr;
};

// The host shows from its construction on (the villager framework starts every character hidden
// and takes its requested flag over each frame).
TEST(StartPlayHost, TheHostIsShownAndItsAnimationPlays) {
    StartRig r;
    ASSERT_NE(r.h, nullptr);
    const float first = r.h->npc.anime[0].frame.current;
    for (int i = 0; i < 10; i++) r.rig.world.frame();
    EXPECT_EQ(r.h->npc.hidden, 0);
    EXPECT_EQ(r.h->npc.requested_hidden, 0);
    EXPECT_NE(r.h->npc.anime[0].frame.current, first);
}

TEST(StartPlayHost, GreetingAndFirstProcessByStartCondition) {
    constexpr int32_t kGreeting[10] = {2508, 2530, 2513, 2531, 2532, 2533, 2522, 2520, 2534, 2516};
    constexpr int32_t kFirst[10] = {2, 1, 0, 1, 1, 8, 1, 1, 1, 1};
    for (int c = 0; c < 10; c++) {
        EXPECT_EQ(start_play_greeting(c), kGreeting[c]) << c;
        EXPECT_EQ(start_play_first_process(c), kFirst[c]) << c;
    }
}

TEST(StartPlayHost, AnswersOfTheQuestionProcesses) {
    struct Case {
        int process, answer;
        int32_t think, next;
    };
    const Case cases[] = {
        {0, 0, kStartGoOn, kStartNoProcess},
        {0, 1, kStartGreet, 6},
        {1, 0, kStartGoOn, kStartNoProcess},
        {1, 1, kStartOutside, kStartNoProcess},
        {1, 2, kStartStop, kStartNoProcess},
        {1, 3, kStartRestart, kStartNoProcess},
        {2, 0, kStartGreet, 3},
        {2, 1, kStartStop, kStartNoProcess},
        {8, 0, kStartGoOn, kStartNoProcess},
        {8, 1, kStartOutside, kStartNoProcess},
        {8, 2, kStartStop, kStartNoProcess},
        {8, 3, kStartGoOn, 9},
    };
    for (const Case& c : cases) {
        StartRig r;
        ASSERT_NE(r.h, nullptr);
        r.h->think_index = kStartGreet;
        start_play_set_process(r.h, c.process);
        r.step(0, c.answer);
        EXPECT_EQ(r.h->think_index, c.think) << c.process << "/" << c.answer;
        EXPECT_EQ(r.h->talk_process, c.next) << c.process << "/" << c.answer;
    }
    // The clock path waits for the board (4, 9) at 1; saving waits for it set.
    StartRig r;
    start_play_set_process(r.h, 3);
    r.step(0);
    EXPECT_EQ(r.h->talk_process, 3);
    r.step(1);
    EXPECT_EQ(r.h->talk_process, 4);
    EXPECT_EQ(demo_board_get(4, 9), 0);
    start_play_set_process(r.h, 6);
    r.step(0);
    EXPECT_EQ(r.h->talk_process, 6);
    r.step(1);
    EXPECT_EQ(r.h->talk_process, 7);
}

TEST(StartPlayHost, TheSaveSaysSavedOnlyWhenTheTownWasSaved) {
    {
        StartRig r;
        start_play_set_process(r.h, 7);
        r.step(0);
        EXPECT_EQ(r.next(), 2526);
        EXPECT_EQ(r.h->think_index, kStartGoOn);
        EXPECT_EQ(r.h->talk_process, kStartNoProcess);
        EXPECT_TRUE(std::filesystem::exists(r.folder.data("save/card_a/Hollowmeresave_RIZA.tsi")));
    }
    StartRig r;
    common_data.rt.player_no = 4; // a travel arrival without a second card path: the save fails
    start_play_set_process(r.h, 7);
    r.step(0);
    EXPECT_EQ(r.next(), 2535);
    EXPECT_EQ(r.h->think_index, kStartStop);
    EXPECT_EQ(r.h->talk_process, kStartNoProcess);
}

TEST(StartPlayHost, TheCardAnswerEndsTheWait) {
    struct Case {
        int32_t (*query)(void);
        int32_t message, think;
    };
    for (const Case c : {Case{&start_play_card_ok, 2537, kStartGoOn}, Case{&card_fails, 2535, kStartStop}}) {
        StartRig r;
        start_play_card_query = c.query;
        start_play_set_process(r.h, 9);
        r.step(1);
        EXPECT_EQ(demo_board_get(4, 9), 2);
        EXPECT_EQ(r.h->talk_process, 9);
        r.h->talk_proc(r.h, r.play());
        EXPECT_EQ(r.next(), c.message);
        EXPECT_EQ(r.h->think_index, c.think);
        EXPECT_EQ(r.h->talk_process, kStartNoProcess);
        EXPECT_EQ(demo_board_get(4, 9), 0);
    }
}

TEST(StartPlayHost, FadeAlphaAndMusicAtCountdownZero) {
    struct Case {
        float countdown, f;
        uint8_t alpha;
    };
    // (1 - c x 0.04) x 255 below 25; 255 once it reaches 0; untouched above 25.
    for (const Case c : {Case{22.5f, 10.0f, 127}, Case{26.0f, 2.0f, 10}, Case{2.0f, 2.0f, 255}, Case{1.0f, 4.0f, 255},
                         Case{60.0f, 1.0f, 7}}) {
        StartRig r;
        r.h->think_index = kStartDone;
        r.play()->fade_overlay.colour[3] = 7;
        r.h->fade_countdown = c.countdown;
        start_play_think(r.h, r.play(), c.f);
        EXPECT_EQ(r.play()->fade_overlay.colour[3], c.alpha) << c.countdown << " " << c.f;
    }
    struct Music {
        int32_t think, song;
    };
    for (const Music m : {Music{kStartStop, 8642}, Music{kStartDone, 25116}}) {
        StartRig r;
        r.rig.fakes.log.recording = true;
        r.h->think_index = kStartDone;
        r.h->music_countdown = 1.5f;
        start_play_think(r.h, r.play(), 2.0f);
        EXPECT_EQ(r.h->music_countdown, 0.0f);
        EXPECT_EQ(r.rig.fakes.log.count("Vx_MusicRequestKind1(" + std::to_string(m.song) + ")"), 0);
        r.h->think_index = m.think;
        r.h->fade_countdown = 1.0f; // the think step waits; the music does not
        start_play_think(r.h, r.play(), 2.0f);
        EXPECT_EQ(r.rig.fakes.log.count("Vx_MusicRequestKind1(" + std::to_string(m.song) + ")"), 1) << m.song;
        EXPECT_EQ(r.h->music_countdown, -2.0f);
    }
}

TEST(StartPlayHost, WaitingBoard) {
    struct Case {
        float waiting;
        int32_t animation;
        uint16_t board;
    };
    for (const Case c : {Case{599.5f, 5, 255}, Case{100.0f, kStartDanceAnimation, 253}, Case{100.0f, 5, 0},
                         Case{599.5f, kStartDanceAnimation, 0}}) {
        StartRig r;
        start_play_set_process(r.h, kStartNoProcess);
        r.rig.window_waits(1, 0);
        demo_board_set(4, 0, 0);
        r.h->waiting = c.waiting;
        r.h->npc.animation = c.animation;
        EXPECT_EQ(start_play_talk_step(r.h, 1.0f), 0);
        EXPECT_EQ(demo_board_get(4, 0), c.board) << c.waiting << " " << c.animation;
    }
}

TEST(StartPlayHost, StopAndGoOn) {
    {
        StartRig r;
        r.h->think_index = kStartStop;
        start_play_think(r.h, r.play(), 1.0f);
        EXPECT_EQ(r.play()->transition_value, 772);
        EXPECT_EQ(r.h->think_index, kStartDone);
    }
    StartRig r;
    r.rig.fakes.music_players_idle = 0;
    r.h->think_index = kStartGoOn;
    start_play_think(r.h, r.play(), 1.0f);
    EXPECT_EQ(r.h->think_index, kStartGoOn); // waits for the music to go quiet
    r.rig.fakes.music_players_idle = 1;
    r.play()->transition_state = 0;
    start_play_think(r.h, r.play(), 1.0f);
    EXPECT_EQ(scene_pending.scene_plus_1, 20);
    EXPECT_EQ(scene_pending.record.direction, 4);
    EXPECT_EQ(scene_pending.record.x, 100);
    EXPECT_EQ(scene_pending.record.z, 120);
    EXPECT_EQ(common_data.rt.arrived_home, 3);
    EXPECT_EQ(r.h->think_index, kStartDone);
    const int32_t s = r.play()->next_game_state;
    EXPECT_TRUE(s == 19 || s == 27 || s == 28) << s;
}

// Constructed for a quiet start: no talk melody; its talks run as the room's second talk action
// (kind 9), which keeps it in place.
TEST(StartPlayHost, ConstructionSilencesTheMelodyAndSetsTheTalkAction) {
    StartRig r;
    ASSERT_NE(r.h, nullptr);
    EXPECT_EQ(r.h->npc.voice[0], 0);
    EXPECT_EQ(r.h->npc.conversation_kind, 9);
}

// Once its talk has started the host offers no other talk, through the fade and the way out.
// The third sound and voice answers given to the start-up host (value 2 each) reach the sound output
// when the host is made: output mode 2 (the platform's mode is set for it) and second mode 2.
TEST(StartPlayHost, TheSoundSetUpFollowsTheOptionsChosenAtTheStartUpHost) {
    StartRig r([] {
        startup_apply_sound_option(2);
        startup_apply_voice_option(2);
    });
    ASSERT_NE(r.h, nullptr);
    const std::vector<std::string> made = r.rig.fakes.log.starting("Vx_SetOutputMode");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.back(), "Vx_SetOutputMode(2)");
    EXPECT_EQ(sound_mode_b_value(), 2);
}

TEST(StartPlayHost, NoFurtherTalkIsOfferedOnceItsTalkStarted) {
    StartRig r;
    ASSERT_NE(r.h, nullptr);
    ASSERT_EQ(r.h->npc.talk_start(npc_base(&r.h->npc), r.play()), 1);
    EXPECT_EQ(r.h->talk_process, 1);
    r.h->think_index = kStartDone; // the way out taken
    r.rig.fakes.log.clear();
    r.rig.world.frames(3);
    EXPECT_TRUE(r.rig.fakes.log.starting("demo_queue_request").empty());
}

} // namespace
