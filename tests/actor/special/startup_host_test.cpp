// The start-up host's conversation: the options, who is playing, deleting a player, the card
// answers, the travel paths, the save with its clock and birthday rules and the exits; the
// first-start host's countdowns, idle timer and beat-driven frame.
#include "actor/special/ac_startup_host.h"
#include "actor/control/ac_lecture_director.h"
#include "actor/npc/npc_event_file.h"
#include "console/os/system_calls.h"
#include "game/common_block.h"
#include "game/m_clock_setting.h"
#include "game/m_bgm.h"
#include "game/m_demo.h"
#include "game/m_errand.h"
#include "game/m_event.h"
#include "game/m_lighthouse.h"
#include "game/m_message.h"
#include "game/m_rumble.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/m_time.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "support/game/game_harness.h"
#include "support/game/menu_harness.h"
#include "support/game/save_folder.h"
#include "support/game/shop_harness.h"
#include "game/save_bridge.h"
#include "game/svc_audio.h"
#include "port/save/game_services.h"
#include "port/save/home_town.h"
#include "port/save/save_requests.h"
#include "port/save/save_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

const char* const kNames[4] = {"Maren", "Ilka", "Cy", "Dee"};

// The host's world: the villager framework with the real message window and demo manager, and
// `players` town players (all in town unless told), each owning the house of its number.
class HostRig {
public:
    explicit HostRig(int players, int first_away = -1) {
        install_startup_hosts();
        startup_card_calls = startup_card_program_calls();
        for (int p = 0; p < 4; p++) player_id_clear(::player_record(p));
        for (int p = 0; p < players; p++) {
            make_town_player(p, kNames[p], static_cast<uint16_t>(0xF001 + p), p == 0);
            ::player_record(p)[kPrInTown] = p == first_away ? 0 : 1;
        }
        common_data.save.house_map = 0 | 1 << 2 | 2 << 4 | 3 << 6;
        common_data.rt.clock_moved_back[0] = common_data.rt.clock_moved_back[1] = 0;
        common_data.rt.player.unsaved_quit_visit_due = 0;
        common_data.rt.pending_extra_actor[1] = kNoProfile;
        clock_setting_pending() = {};
        holds = 0;
        rig.player()->service_table.request_talk = [](PlayState*, int32_t, void*, int32_t) -> int32_t {
            holds++;
            return 1;
        };
        PlayState* p = rig.world.play();
        Actor* a = m_actor_spawn(&p->actors, p, kStartupHostProfile, 100, 0, 130, 0, 0, 0, 1, 1, -1, kStartupHostId, -1,
                                 255, -1);
        rig.world.frame();
        host = a != nullptr ? startup_host_of(a) : nullptr;
    }
    ~HostRig() { startup_card_calls = startup_card_program_calls(); }
    PlayState* play() { return rig.world.play(); }
    // The first-start host spawned in the room and past its first frame; null if it was not made.
    Actor* first_start_host() {
        PlayState* p = play();
        Actor* a = m_actor_spawn(&p->actors, p, kFirstStartHostProfile, 100, 0, 130, 0, 0, 0, 1, 1, -1,
                                 kFirstStartHostId, -1, 255, -1);
        if (a != nullptr) rig.world.frame();
        return a;
    }
    void state(int n) { startup_set_state(host, play(), n); }
    // One frame of the current state with the board cell (4, 9) and the window waiting with an
    // answer (at a continue point or not).
    void step(int board, int answer = 0, bool waiting = true) {
        demo_board_set(4, 9, static_cast<uint16_t>(board));
        if (waiting)
            rig.window_waits(1, answer);
        else
            mMsg_get_window()->state = kMsgWaiting + 1;
        mMsg_get_window()->choice.chosen_answer = answer;
        host->state_main(host, play());
    }
    int next_file_message() {
        const int32_t n = mMsg_get_window()->next_message;
        if (n >= host->message_base && n < host->message_base + 100) return n - host->message_base;
        return host->negative_base - n - 1;
    }
    std::string answer(int i) {
        const choice_window* c = choice_get_window();
        std::string s(reinterpret_cast<const char*>(c->answers[i]), 16);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    int answers() { return choice_get_window()->answer_count; }

    ShopFloorRig rig;
    startup_host* host = nullptr;
    // The player's action-74 requests (the hold).
    static inline int holds = 0;
};

TEST(StartupHost, ConstructionCountsPlayersAndTakesItsMessageBases) {
    HostRig r(3);
    ASSERT_NE(r.host, nullptr);
    EXPECT_EQ(r.host->player_count, 3);
    EXPECT_EQ(npc_base(&r.host->npc)->collision.weight, 255);
    constexpr int32_t kBases[6] = {5106, 5146, 5186, 5226, 5266, 5306};
    constexpr int32_t kNegative[6] = {14830, 14840, 14850, 14860, 14870, 14880};
    const int32_t kind = npc_actor_kind(&r.host->npc);
    ASSERT_TRUE(kind >= 0 && kind <= 5);
    EXPECT_EQ(startup_message_no(r.host, 0), kBases[kind]);
    EXPECT_EQ(startup_message_no(r.host, 38), kBases[kind] + 38);
    EXPECT_EQ(startup_message_no(r.host, -1), kNegative[kind]);
    EXPECT_EQ(startup_message_no(r.host, -7), kNegative[kind] + 6);
}

// The host shows from its construction on (the villager framework starts every character hidden
// and takes its requested flag over each frame): after some frames it is still shown and its
// animation plays.
TEST(StartupHost, TheHostIsShownAndItsAnimationPlays) {
    HostRig r(1);
    ASSERT_NE(r.host, nullptr);
    const float first = r.host->npc.anime[0].frame.current;
    for (int i = 0; i < 10; i++) r.rig.world.frame();
    EXPECT_EQ(r.host->npc.hidden, 0);
    EXPECT_EQ(r.host->npc.requested_hidden, 0);
    EXPECT_NE(r.host->npc.anime[0].frame.current, first);
}

// Each frame the host keeps the player in action 74: it asks for it only while the player is in
// another action, so that its own talk (a request of higher rank) can take the player.
TEST(StartupHost, ThePlayerIsAskedForActionSeventyFourOnlyWhenNotInIt) {
    HostRig r(1);
    ASSERT_NE(r.host, nullptr);
    PlayerActor* p = r.rig.player();
    p->action = r.rig.fakes.player_action = 74; // the actor and the player library's report
    const int asked = HostRig::holds;
    for (int i = 0; i < 5; i++) r.rig.world.frame();
    EXPECT_EQ(HostRig::holds, asked);
    p->action = r.rig.fakes.player_action = 7;
    r.rig.world.frame();
    EXPECT_EQ(HostRig::holds, asked + 1);
}

TEST(StartupHost, SoundVoiceAndRumbleAnswers) {
    struct Case {
        int answer;
        uint8_t option;
        uint32_t os_mode;
    };
    for (const Case c : {Case{0, 0, 1}, Case{1, 1, 0}, Case{2, 2, 1}, Case{7, 0, 1}}) {
        HostRig r(1);
        r.state(1);
        r.step(1, c.answer);
        EXPECT_EQ(common_data.save.options[kOptionSound], c.option) << c.answer;
        EXPECT_EQ(os_get_sound_mode(), c.os_mode) << c.answer;
        EXPECT_EQ(r.host->state, 2);
        EXPECT_EQ(demo_board_get(4, 9), 0);
        r.step(1, c.answer);
        EXPECT_EQ(common_data.save.options[kOptionVoice], c.option) << c.answer;
        EXPECT_EQ(sound_environment_level_value(), c.option) << c.answer;
        // The message window speaks by the saved option: option 2 keeps every talk quiet.
        EXPECT_EQ(mMsg_voice_mode(mMsg_get_window()) == 2, c.option == 2) << c.answer;
        EXPECT_EQ(r.host->state, 3);
    }
    HostRig r(1);
    r.state(0);
    rumble_clear();
    r.step(1, 0);
    EXPECT_EQ(common_data.save.options[kOptionRumble], 0);
    EXPECT_EQ(rumble.count, 1); // the test rumble
    EXPECT_EQ(r.host->state, 4);
    rumble_frame_hook(nullptr);
    EXPECT_EQ(rumble.stop_bits & kRumbleStopOption, 0u); // rumble on: the motor follows
    r.state(0);
    r.step(1, 1);
    EXPECT_EQ(common_data.save.options[kOptionRumble], 1);
    EXPECT_EQ(rumble.count, 1);
    rumble_frame_hook(nullptr);
    EXPECT_EQ(rumble.stop_bits & kRumbleStopOption, kRumbleStopOption); // rumble off: stopped
    // Nothing happens before the board is written.
    r.state(0);
    r.step(0, 0);
    EXPECT_EQ(r.host->state, 0);
}

TEST(StartupHost, WhoIsPlayingWithThreePlayersOffersImNewAndTheFirstEmptyRecord) {
    HostRig r(3);
    player_id_clear(::player_record(1)); // records 0, 2, 3 exist; 1 is empty
    make_town_player(3, "Dee", 0xF004);
    ::player_record(3)[kPrInTown] = 1;
    r.state(19);
    ASSERT_EQ(r.answers(), 4);
    EXPECT_EQ(r.answer(0), "Maren");
    EXPECT_EQ(r.answer(1), "Cy");
    EXPECT_EQ(r.answer(2), "Dee");
    EXPECT_EQ(r.answer(3), "I'm new");
    r.step(6, 3);
    EXPECT_EQ(r.host->chosen_player, 1);
    EXPECT_EQ(r.next_file_message(), 19);
    EXPECT_EQ(r.host->state, 26);
    // Its save and exit lead to the new-player scene 16.
    startup_card_calls.save_step = [](int32_t player, int32_t, int32_t kind, int32_t* out) -> int32_t {
        *out = player == 1 && kind == 2 ? 0 : 2;
        return 0;
    };
    r.step(1);
    r.step(2);
    EXPECT_EQ(r.host->state, 26);
    EXPECT_EQ(r.host->leave, 1);
    ASSERT_TRUE(startup_host_leave(r.host, r.play()));
    EXPECT_EQ(scene_pending.scene_plus_1, 17);
    EXPECT_EQ(scene_pending.record.x, 120);
    EXPECT_EQ(scene_pending.record.z, 340);
    EXPECT_EQ(common_data.rt.scene_entry_kind, 3);
}

TEST(StartupHost, ChoosingAPlayerInTownOrAway) {
    HostRig r(3, 1);
    r.state(19);
    r.step(6, 2);
    EXPECT_EQ(r.host->chosen_player, 2);
    EXPECT_EQ(common_data.rt.player_no, 2);
    EXPECT_EQ(common_data.rt.player_record, ::player_record(2));
    EXPECT_EQ(r.next_file_message(), 18);
    EXPECT_EQ(r.host->state, 23);

    r.state(19);
    r.step(6, 1); // Ilka is away: asked again
    EXPECT_EQ(r.next_file_message(), 29);
    EXPECT_EQ(r.host->state, 21);
    r.step(7, 1);
    EXPECT_EQ(r.host->state, 19);
    r.state(21);
    r.step(7, 0);
    EXPECT_EQ(r.host->state, 23);
}

TEST(StartupHost, DeletionChoices) {
    {
        // Four players: two pages of two names; answer 2 flips, answer 3 returns.
        HostRig r(4);
        r.state(6);
        r.step(3, 0);
        EXPECT_EQ(r.host->state, 11);
        EXPECT_EQ(r.next_file_message(), 7);
        ASSERT_EQ(r.answers(), 4);
        EXPECT_EQ(r.answer(0), "Maren");
        EXPECT_EQ(r.answer(1), "Ilka");
        r.step(4, 2);
        EXPECT_EQ(r.host->state, 12);
        EXPECT_EQ(r.next_file_message(), 34);
        EXPECT_EQ(r.answer(0), "Cy");
        EXPECT_EQ(r.answer(1), "Dee");
        r.step(4, 2);
        EXPECT_EQ(r.host->state, 11);
        EXPECT_EQ(r.answer(0), "Maren");
        r.step(4, 2);
        r.step(4, 1); // page 2, answer 1: Dee
        EXPECT_EQ(r.host->chosen_player, 3);
        EXPECT_EQ(r.host->state, 10);
        EXPECT_EQ(r.next_file_message(), 8);
        r.state(11);
        r.step(4, 3);
        EXPECT_EQ(r.host->state, 4);
        EXPECT_EQ(r.next_file_message(), 12);
    }
    {
        // One player: made current, message 25, nothing deleted.
        HostRig r(1);
        common_data.rt.player_no = 3;
        r.state(6);
        r.step(3, 0);
        EXPECT_EQ(common_data.rt.player_no, 0);
        EXPECT_EQ(r.next_file_message(), 25);
        EXPECT_EQ(r.host->state, 4);
        EXPECT_FALSE(player_id_is_empty(::player_record(0)));
    }
    {
        // Two players, the second away: it cannot be deleted (message 9).
        HostRig r(2, 1);
        r.state(6);
        r.step(3, 0);
        EXPECT_EQ(r.host->state, 9);
        ASSERT_EQ(r.answers(), 3);
        r.step(4, 1);
        EXPECT_EQ(r.next_file_message(), 9);
        EXPECT_EQ(r.host->state, 4);
        r.state(9);
        r.step(4, 2); // the last answer: back
        EXPECT_EQ(r.next_file_message(), 12);
        EXPECT_EQ(r.host->state, 4);
    }
}

TEST(StartupHost, DeletingAPlayerClearsItsRecordAndLowersTheCount) {
    HostRig r(3);
    // Players 0 and 1 took this week's lighthouse task and lit it.
    lighthouse_week_clear();
    lighthouse_week()[3] = 5;
    lighthouse_week()[5] = 0x33;
    r.state(9);
    r.step(4, 1);
    ASSERT_EQ(r.host->state, 10);
    r.step(5, 1);
    EXPECT_EQ(r.host->state, 15);
    EXPECT_TRUE(player_id_is_empty(::player_record(1)));
    EXPECT_FALSE(player_id_is_empty(::player_record(0)));
    // The deleted player no longer counts as one who lit the lighthouse.
    EXPECT_EQ(lighthouse_week()[5], 0x13);
    lighthouse_week_clear();
    r.step(1);
    EXPECT_EQ(demo_board_get(4, 9), 2);
    r.step(2);
    EXPECT_EQ(r.host->player_count, 2);
    EXPECT_EQ(r.host->state, 4);
}

// A deleted player leaves none of its event flags behind: its bits of every per-player group of
// the saved flag word (groups A-E and the group at bits 18-21) and its word of characters met, so
// a new player in the same place meets the characters afresh. The other players keep theirs.
TEST(StartupHost, ADeletedPlayerLeavesNoEventFlagsAndNoCharactersMet) {
    HostRig r(3);
    set_game_now(rtc_at(2026, 3, 2, 10, 0, 0, 1));
    common_data.rt.events.flag_words[1] = 0xFFFFFFFF;
    uint8_t* met = event_slot_open(17, 0);
    ASSERT_NE(met, nullptr);
    std::memset(met, 0xAB, 8);
    r.state(9);
    r.step(4, 1);
    ASSERT_EQ(r.host->state, 10);
    r.step(5, 1);
    ASSERT_EQ(r.host->state, 15);
    ASSERT_TRUE(player_id_is_empty(::player_record(1)));
    // Player 1's bits: 3, 7, 11, 15, 19 and 23.
    const uint32_t player_one = 1u << 3 | 1u << 7 | 1u << 11 | 1u << 15 | 1u << 19 | 1u << 23;
    EXPECT_EQ(common_data.rt.events.flag_words[1], ~player_one);
    const uint8_t met_after[8] = {0xAB, 0xAB, 0, 0, 0xAB, 0xAB, 0xAB, 0xAB};
    EXPECT_EQ(std::memcmp(met, met_after, 8), 0);
    common_data.rt.events.flag_words[1] = 0;
}

// The town's pending event goes when a player is deleted and when a new player starts out: the
// deletion from the conversation (state 10, answer 1), the new player's exit from the host's move.
TEST(StartupHost, ADeletionAndANewPlayerClearTheTownsPendingEvent) {
    {
        HostRig r(3);
        r.state(9);
        r.step(4, 1);
        ASSERT_EQ(r.host->state, 10);
        r.rig.fakes.log.clear();
        r.step(5, 1);
        ASSERT_EQ(r.host->state, 15);
        EXPECT_TRUE(r.rig.fakes.log.has("event_clear_pending"));
    }
    {
        HostRig r(3);
        r.host->chosen_player = 3;
        r.state(26);
        r.step(0);
        ASSERT_EQ(r.host->leave, 1);
        r.rig.fakes.log.clear();
        r.rig.world.frame();
        EXPECT_EQ(r.host->leave, 0);
        EXPECT_EQ(scene_pending.scene_plus_1, 17);
        EXPECT_EQ(common_data.rt.scene_entry_kind, 3);
        EXPECT_TRUE(r.rig.fakes.log.has("event_clear_pending"));
    }
}

int32_t g_card_answer = 0;
int32_t g_card_out = 0;
int32_t card_answer(int32_t* out) {
    *out = g_card_out;
    return g_card_answer;
}
int32_t save_answer(int32_t, int32_t, int32_t, int32_t* out) { return card_answer(out); }

TEST(StartupHost, CardCheckAndDeleteAnswers) {
    struct Case {
        int32_t answer;
        int expected_state;
        int message; // -100: none
    };
    const Case checks[] = {{0, 27, 15}, {22, 27, 38}, {25, 8, -100}, {2, 27, 33}};
    for (const Case& c : checks) {
        HostRig r(2);
        startup_card_calls.check = &card_answer;
        g_card_answer = c.answer;
        r.state(8);
        r.step(1);
        r.step(2);
        EXPECT_EQ(r.host->state, c.expected_state) << c.answer;
        if (c.message != -100) EXPECT_EQ(r.next_file_message(), c.message) << c.answer;
        EXPECT_EQ(demo_board_get(4, 9), c.answer == 25 ? 2 : 0);
    }
    const Case deletes[] = {{0, 4, -100}, {2, 27, 33}, {22, 27, 38}, {5, 15, -100}};
    for (const Case& c : deletes) {
        HostRig r(2);
        startup_card_calls.delete_step = &card_answer;
        g_card_answer = c.answer;
        r.state(15);
        r.step(1);
        r.step(2);
        EXPECT_EQ(r.host->state, c.expected_state) << c.answer;
        if (c.message != -100) EXPECT_EQ(r.next_file_message(), c.message) << c.answer;
    }
}

TEST(StartupHost, SaveAnswersReadTheOutWord) {
    struct Case {
        const char* name;
        int32_t answer, out;
        int state;
        int message; // -100: none
        int board;
    };
    const Case cases[] = {
        {"saved", 0, 0, 23, -100, 0},     {"refused", 0, 2, 27, -7, 0},      {"failed save", 2, 0, 27, 33, 0},
        {"card error", 22, 0, 27, 33, 0}, {"refused code", 7, 0, 27, -7, 0},
    };
    for (const Case& c : cases) {
        HostRig r(2);
        startup_card_calls.save_step = &save_answer;
        g_card_answer = c.answer;
        g_card_out = c.out;
        mMsg_get_window()->next_message = -1;
        r.state(23);
        r.host->chosen_player = 0;
        r.step(1);
        r.step(2);
        EXPECT_EQ(r.host->state, c.state) << c.name;
        if (c.message != -100) EXPECT_EQ(r.next_file_message(), c.message) << c.name;
        EXPECT_EQ(demo_board_get(4, 9), c.board) << c.name;
    }
    g_card_out = 0;
}

TEST(StartupHost, TravelPathsEndInMessage38WithThisSaveLayer) {
    HostRig r(2);
    // No travel town: the player choice.
    startup_card_calls.travel_town_index = [] { return int32_t{-1}; };
    r.state(4);
    r.step(1, 0);
    EXPECT_EQ(r.host->state, 19);
    EXPECT_EQ(r.host->travel_player, -1);
    // A travel town: one player listed whose name cannot be read.
    startup_card_calls.travel_town_index = [] { return int32_t{0}; };
    r.state(4);
    r.step(1, 0);
    EXPECT_EQ(r.next_file_message(), 38);
    EXPECT_EQ(r.host->state, 27);
    // A pending travel check, and an empty list.
    startup_card_calls.travel_check_pending = [] { return int32_t{1}; };
    r.state(4);
    r.step(1, 0);
    EXPECT_EQ(r.next_file_message(), -2);
    EXPECT_EQ(r.host->state, 13);
    startup_card_calls.travel_check_pending = [] { return int32_t{0}; };
    startup_card_calls.travel_player_count = [] { return int32_t{0}; };
    r.state(4);
    r.step(1, 0);
    EXPECT_EQ(r.next_file_message(), 38);
    EXPECT_EQ(r.host->state, 27);
    // Several listed: the list, ended at once by the first unread name.
    startup_card_calls.travel_player_count = [] { return int32_t{6}; };
    r.state(4);
    r.step(1, 0);
    EXPECT_EQ(r.next_file_message(), 38);
    EXPECT_EQ(r.host->state, 27);
    // The menu's other answers.
    r.state(4);
    r.step(1, 1);
    EXPECT_EQ(r.next_file_message(), 3);
    EXPECT_EQ(r.host->state, 5);
    for (auto [answer, state] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{2, 6}, std::pair{3, 4}}) {
        r.state(5);
        r.step(3, answer);
        EXPECT_EQ(r.host->state, state) << answer;
    }
}

TEST(StartupHost, SaveStepsSetTheClockFlagsApplyAPendingChangeAndEnd27ResetsPlay) {
    FixedClock clock;
    HostRig r(2);
    set_game_now(rtc_at(2026, 5, 20, 10, 0, 0));
    common_data.save.header.save_time = rtc_at(2026, 5, 21, 9, 0, 0); // later than now
    clock_pending_setting& pending = clock_setting_pending();
    pending.pending = 1;
    pending.chosen = rtc_at(2026, 5, 19, 8, 0, 0);
    pending.chosen_at = rtc_at(2026, 5, 20, 9, 30, 0);
    r.state(24);
    r.step(1);
    EXPECT_EQ(common_data.rt.clock_moved_back[0], 1);
    EXPECT_EQ(common_data.rt.clock_moved_back[1], 1);
    RtcDateTime now;
    rtc_now(&now);
    EXPECT_EQ(now.day, 19);
    EXPECT_EQ(now.hour, 8);
    EXPECT_EQ(now.min, 30);

    // The end after a card error or a refused save: play starts over, the play state closing with
    // the wipe of kind 4 and going to the title (request 5).
    r.state(27);
    r.play()->transition_request = 0;
    r.host->state_main(r.host, r.play());
    EXPECT_EQ(r.play()->transition_type, 4);
    EXPECT_EQ(r.play()->transition_request, 5);
    EXPECT_EQ(r.host->state, 28);
}

// The clock set at the start menu (the clock window in its pending use) takes effect at the save
// that follows; a later visit after the title, hours on, saves without moving the clock again:
// the pending change lived in the common block's runtime part, which the title clears.
TEST(StartupHost, APendingClockChangeIsAppliedOnlyOnTheVisitItWasMadeIn) {
    FixedClock clock;
    HostRig r(1);
    set_game_now(rtc_at(2026, 5, 20, 9, 0, 0));
    {
        SubmenuRig menu(r.play());
        ASSERT_TRUE(menu.open(kSubmenuClock, 0));
        ASSERT_TRUE(menu.settle());
        menu.frame(kPadUp); // the hour: 10
        menu.frame(kPadStart);
        ASSERT_GT(menu.run_until_idle(), 0);
    }
    r.state(24);
    r.step(1);
    RtcDateTime now;
    rtc_now(&now);
    EXPECT_EQ(now.hour, 10);
    EXPECT_EQ(now.min, 0);

    // Two hours of play, back to the title, and the start menu's save again.
    set_game_now(rtc_at(2026, 5, 20, 12, 0, 0));
    common_block_clear(); // the title's init
    set_game_now(rtc_at(2026, 5, 20, 12, 0, 0));
    r.state(24);
    r.step(1);
    rtc_now(&now);
    EXPECT_EQ(now.day, 20);
    EXPECT_EQ(now.hour, 12);
    EXPECT_EQ(now.min, 0);
}

TEST(StartupHost, BirthdayRule) {
    struct Case {
        const char* name;
        bool moved_back, event_flag, other_day, this_year, full_pockets, forgotten;
        bool due;
    };
    const Case cases[] = {
        {"due", false, false, false, false, false, false, true},
        {"clock moved back", true, false, false, false, false, false, false},
        {"event flag", false, true, false, false, false, false, false},
        {"not the birthday", false, false, true, false, false, false, false},
        {"had it this year", false, false, false, true, false, false, false},
        {"pockets full", false, false, false, false, true, false, false},
        {"nobody remembers", false, false, false, false, false, true, false},
    };
    FixedClock clock;
    for (const Case& c : cases) {
        HostRig r(2);
        set_game_now(rtc_at(2026, 5, 20, 10));
        uint8_t* record = ::player_record(1);
        record[kPrBirthMonth] = 5;
        record[kPrBirthDay] = c.other_day ? 21 : 20;
        const uint16_t year = c.this_year ? 2026 : 2025;
        std::memcpy(record + kPrLastBirthdayYear, &year, 2);
        for (int i = 0; i < 15; i++) player_pocket_set(record, i, c.full_pockets ? 0x2503 : 0, 0);
        common_data.rt.clock_moved_back[1] = c.moved_back;
        r.rig.fakes.players_flag_a_or_c.clear();
        if (c.event_flag) r.rig.fakes.players_flag_a_or_c.insert(1);
        for (auto& v : common_data.save.villagers) std::memset(v + kVrMemories, 0, kPlayerMemoryBytes * 7);
        for (int v = 0; v < 15; v++)
            for (int m = 0; m < 7; m++)
                player_id_clear(common_data.save.villagers[v] + kVrMemories + m * kPlayerMemoryBytes);
        if (!c.forgotten) {
            player_id_copy(common_data.save.villagers[4] + kVrMemories, record);
            common_data.save.villagers[4][kVrMemories + kPmFriendship] = 30;
        }
        EXPECT_EQ(startup_birthday_due(1), c.due) << c.name;
    }
}

// Villagers 2 and 6 (friendships 20 and 50) remember the player of RECORD; no other memory holds
// anyone.
void remembered_by_two_villagers(const uint8_t* record) {
    for (int v = 0; v < 15; v++)
        for (int m = 0; m < 7; m++)
            player_id_clear(common_data.save.villagers[v] + kVrMemories + m * kPlayerMemoryBytes);
    for (int v : {2, 6}) {
        player_id_copy(common_data.save.villagers[v] + kVrMemories, record);
        common_data.save.villagers[v][kVrMemories + kPmFriendship] = static_cast<uint8_t>(v == 6 ? 50 : 20);
        const uint16_t id = static_cast<uint16_t>(0xE000 + v);
        std::memcpy(common_data.save.villagers[v], &id, 2);
    }
}

// The birthday visit as the host finds it: his save step for a chosen player whose birthday is
// today marks the visit due in the player's flags word, and leaving for the house then starts the
// guest director (198) with the villager who holds the player closest and notes this year; a day
// that is no birthday clears the mark and brings nobody.
TEST(StartupHost, ABirthdayFoundAtTheSaveStepBringsTheBestFriendHome) {
    FixedClock clock;
    for (const bool birthday : {true, false}) {
        SCOPED_TRACE(birthday);
        HostRig r(2);
        set_game_now(rtc_at(2026, 5, 20, 10));
        common_data.save.header.save_time = rtc_at(2026, 5, 19, 10);
        uint8_t* record = ::player_record(1);
        record[kPrBirthMonth] = 5;
        record[kPrBirthDay] = birthday ? 20 : 21;
        const uint16_t last = 2025;
        std::memcpy(record + kPrLastBirthdayYear, &last, 2);
        uint32_t flags = birthday ? 0 : kPrBirthdayDue;
        std::memcpy(record + kPrFlagsWord, &flags, 4);
        for (int i = 0; i < 15; i++) player_pocket_set(record, i, 0, 0);
        common_data.rt.clock_moved_back[1] = 0;
        r.rig.fakes.players_flag_a_or_c.clear();
        remembered_by_two_villagers(record);
        common_data.rt.pending_extra_actor[1] = kNoProfile;
        r.host->chosen_player = 1;
        r.state(23);
        r.step(1);
        std::memcpy(&flags, record + kPrFlagsWord, 4);
        EXPECT_EQ((flags & kPrBirthdayDue) != 0, birthday);
        r.state(23);
        ASSERT_TRUE(startup_host_leave(r.host, r.play()));
        uint16_t visitor, year;
        std::memcpy(&visitor, record + kPrVillagerId, 2);
        std::memcpy(&year, record + kPrLastBirthdayYear, 2);
        if (birthday) {
            EXPECT_EQ(common_data.rt.pending_extra_actor[1], 198);
            EXPECT_EQ(visitor, 0xE006);
            EXPECT_EQ(year, 2026);
        } else {
            EXPECT_NE(common_data.rt.pending_extra_actor[1], 198);
            EXPECT_EQ(year, 2025);
        }
    }
}

TEST(StartupHost, ExitsToTheHouseTheStationAndTheNewPlayerScene) {
    FixedClock clock;
    struct House {
        int house;
        int16_t x, z;
        uint8_t facing;
    };
    for (const House h :
         {House{0, 2128, 1488, 1}, House{1, 2352, 1488, 7}, House{2, 2128, 1768, 1}, House{3, 2352, 1768, 7}}) {
        HostRig r(2);
        common_data.save.house_map = static_cast<uint8_t>(h.house << 2);
        r.host->chosen_player = 1;
        r.state(23);
        ASSERT_TRUE(startup_host_leave(r.host, r.play()));
        EXPECT_EQ(scene_pending.scene_plus_1, 8);
        EXPECT_EQ(scene_pending.record.x, h.x);
        EXPECT_EQ(scene_pending.record.z, h.z);
        EXPECT_EQ(scene_pending.record.direction, h.facing);
        EXPECT_EQ(scene_pending.record.door_name, 0x5800 + h.house);
        EXPECT_EQ(common_data.rt.scene_entry_kind, 1);
        EXPECT_EQ(common_data.rt.after_start, 1);
    }
    {
        // A birthday visit: start event 198, the best friend visits, the year is kept.
        HostRig r(2);
        set_game_now(rtc_at(2026, 5, 20, 10));
        uint8_t* record = ::player_record(1);
        uint32_t flags = kPrBirthdayDue;
        std::memcpy(record + kPrFlagsWord, &flags, 4);
        remembered_by_two_villagers(record);
        r.host->chosen_player = 1;
        r.state(23);
        ASSERT_TRUE(startup_host_leave(r.host, r.play()));
        EXPECT_EQ(common_data.rt.pending_extra_actor[1], 198);
        uint16_t visitor, year;
        std::memcpy(&visitor, record + kPrVillagerId, 2);
        std::memcpy(&year, record + kPrLastBirthdayYear, 2);
        EXPECT_EQ(visitor, 0xE006);
        EXPECT_EQ(year, 2026);
    }
    {
        // A player who last quit without saving: the lecture director (207) starts the next
        // scene, at home and at the station.
        HostRig r(2);
        common_data.rt.player.unsaved_quit_visit_due = 1;
        r.host->chosen_player = 0;
        r.state(23);
        ASSERT_TRUE(startup_host_leave(r.host, r.play()));
        EXPECT_EQ(common_data.rt.pending_extra_actor[1], 207);
        common_data.rt.pending_extra_actor[1] = kNoProfile;
        r.state(24);
        ASSERT_TRUE(startup_host_leave(r.host, r.play()));
        EXPECT_EQ(common_data.rt.pending_extra_actor[1], 207);
        EXPECT_EQ(common_data.rt.entry_word, 23);
        EXPECT_EQ(common_data.rt.scene_entry_kind, 4);
        EXPECT_EQ(common_data.rt.arrival, 1);
        EXPECT_EQ(common_data.rt.after_start, 1);
        EXPECT_EQ(scene_pending.record.x, 1979);
        EXPECT_EQ(scene_pending.record.z, 760);
    }
    {
        // Exit 2: the after-start flag by the chosen player's remembered towns.
        HostRig r(2);
        r.host->chosen_player = 0;
        uint8_t* towns = ::player_record(0) + kPrTowns;
        std::memset(towns, 0, 80);
        r.state(25);
        ASSERT_TRUE(startup_host_leave(r.host, r.play()));
        EXPECT_EQ(common_data.rt.after_start, 0);
        std::memcpy(towns, common_data.save.town.name, 8);
        std::memcpy(towns + 8, &common_data.save.town.town_id, 2);
        r.play()->transition_state = 0;
        ASSERT_TRUE(startup_host_leave(r.host, r.play()));
        EXPECT_EQ(common_data.rt.after_start, 1);
    }
    {
        // No exit outside the save states; a refused change is asked again.
        HostRig r(2);
        r.state(4);
        EXPECT_FALSE(startup_host_leave(r.host, r.play()));
        r.state(23);
        r.play()->transition_state = 1;
        EXPECT_FALSE(startup_host_leave(r.host, r.play()));
    }
}

// ---- The first-start host -----------------------------------------------------------------

TEST(FirstStartHost, CountdownsAtFrameFactorsStartTheMusicOnce) {
    for (float f : {1.0f, 2.0f, 3.0f}) {
        HostRig r(0);
        startup_card_calls.save_step = &save_answer; // saved at once
        g_card_answer = 0;
        g_card_out = 0;
        first_start_host h{};
        h.talk_over = 1;
        h.start_countdown = 150.0f;
        h.music_countdown = 80.0f;
        bgm_list_clear();
        int frames = 0, music_frame = -1, leave_frame = -1;
        while (frames < 200) {
            frames++;
            first_start_think(&h, r.play(), f);
            if (h.music_countdown == -1.0f && music_frame < 0) music_frame = frames;
            if (h.start_countdown == -1.0f) {
                leave_frame = frames;
                break;
            }
        }
        // 80 / f frames to the music (rounded up); the countdown of 150 runs out, then the save
        // and the scene change take one more frame.
        EXPECT_EQ(music_frame, static_cast<int>((80.0f + f - 1) / f)) << f;
        EXPECT_GE(bgm_find(1, kBgmNoSong, 0, 0), 0) << f;
        EXPECT_EQ(leave_frame, static_cast<int>((150.0f + f - 1) / f) + 1) << f;
        EXPECT_EQ(scene_pending.scene_plus_1, 16) << f;
        EXPECT_EQ(common_data.rt.scene_entry_kind, 3);
        EXPECT_EQ(r.play()->fade_overlay.colour[3], 0xFF);
    }
}

TEST(FirstStartHost, StartCountdownInstallsTheTalkOnceAndTheLeaveWaitsForTheSave) {
    HostRig r(0);
    first_start_host h{};
    h.start_countdown = 3.0f;
    first_start_think(&h, r.play(), 2.0f);
    EXPECT_EQ(h.npc.talk_request, nullptr);
    first_start_think(&h, r.play(), 2.0f);
    EXPECT_NE(h.npc.talk_request, nullptr);
    h.npc.talk_request = nullptr;
    first_start_think(&h, r.play(), 2.0f);
    EXPECT_EQ(h.npc.talk_request, nullptr);

    startup_card_calls.save_step = &save_answer;
    g_card_answer = 2;
    h.talk_over = 1;
    h.start_countdown = 0.0f;
    scene_pending.scene_plus_1 = 0;
    first_start_think(&h, r.play(), 1.0f);
    EXPECT_EQ(h.start_countdown, 0.0f);
    EXPECT_EQ(scene_pending.scene_plus_1, 0);
    g_card_answer = 0;
    first_start_think(&h, r.play(), 1.0f);
    EXPECT_EQ(h.start_countdown, -1.0f);
    EXPECT_EQ(scene_pending.scene_plus_1, 16);
}

// A save the save layer refused is no save: the host does not go on to the new-player scene. Here
// the home town's file is damaged, so the save layer refuses every save. The welcome's window,
// only hidden at its end for the way to the train, is closed so that the welcome's talk ends and
// the refusal can be told in a talk of its own: the start-up host's line for a refused save (file
// message -7: the negative base of its kind + 6) with the picture faded back in. The player is
// told which file is kept, and the file stays as it was. When that talk ends play starts over: the
// play state closes with the wipe of kind 4 and goes to the title (request 5).
TEST(FirstStartHost, ARefusedSaveIsToldAndPlayStartsOver) {
    HostRig r(0);
    SaveFolder folder("first_start_refused");
    install_save_bridge();
    pc_keep_blocks_alloc();
    const std::string home = folder.data("save/card_a/Hollowmeresave_RIZA.tsi");
    std::filesystem::create_directories(std::filesystem::path(home).parent_path());
    const std::string damaged(hmts::save::kImageSize, '\x5A');
    std::ofstream(home, std::ios::binary) << damaged;
    pc_load_home_town();
    ASSERT_EQ(hmts::save::home_state().home_state, 2);

    PlayState* p = r.play();
    Actor* a = r.first_start_host();
    ASSERT_NE(a, nullptr);
    first_start_host* h = first_start_host_of(a);
    static int saves = 0;
    saves = 0;
    startup_card_calls.save_step = [](int32_t mode, int32_t unused, int32_t kind, int32_t* out) -> int32_t {
        saves++;
        return pc_card_save_step(mode, unused, kind, out);
    };
    // The welcome's end: its window hides, and the countdown to the leave step runs.
    r.rig.msgs.waits_at(1);
    message_window* w = mMsg_get_window();
    w->flags |= kMsgFlagEndKept;
    EXPECT_EQ(first_start_talk_end(a), 1);
    for (int i = 0; i < 60 && w->state != kMsgSuspended; i++) r.rig.msgs.frame(p);
    ASSERT_EQ(w->state, kMsgSuspended);
    h->start_countdown = 0.0f;
    h->npc.talk_request = nullptr;
    scene_pending.scene_plus_1 = 0;
    p->transition_type = 0;
    p->transition_request = 0;
    p->fade_overlay.colour[3] = 0xFF;
    first_start_think(h, p, 1.0f);
    first_start_think(h, p, 1.0f);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(scene_pending.scene_plus_1, 0);
    EXPECT_EQ(h->start_countdown, -1.0f);
    EXPECT_EQ(p->fade_overlay.colour[3], 0);
    ASSERT_NE(h->npc.talk_request, nullptr);
    EXPECT_EQ(folder.told(), std::vector<std::string>{home});
    std::ifstream in(home, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    r.rig.msgs.frame(p);
    EXPECT_TRUE(mMsg_is_closed(w)) << "the welcome's window, state " << w->state;

    static std::map<std::string, int32_t> words;
    words.clear();
    demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
    h->npc.talk_request(a, p);
    ASSERT_NE(r.rig.fakes.demo_start, nullptr);
    r.rig.fakes.demo_start(a, p);
    demo_talk_observer = nullptr;
    const int32_t kNegativeBases[6] = {14830, 14840, 14850, 14860, 14870, 14880};
    const int32_t kind = npc_actor_kind(&h->npc);
    ASSERT_GE(kind, 0);
    ASSERT_LE(kind, 5);
    EXPECT_EQ(words["demo_set_talk_message"], kNegativeBases[kind] + 6);
    EXPECT_EQ(words["demo_set_talk_camera"], 1);

    w->flags |= kMsgFlagEndKept;
    EXPECT_EQ(first_start_talk_end(a), 1);
    EXPECT_EQ(p->transition_type, 4);
    EXPECT_EQ(p->transition_request, 5);
    EXPECT_EQ(scene_pending.scene_plus_1, 0);
    EXPECT_EQ(saves, 1);
}

TEST(FirstStartHost, IdleTimerWritesTheBoard) {
    struct Case {
        bool waiting;
        int frames;
        int animation;
        uint16_t cell_before, cell_after;
    };
    const Case cases[] = {
        {true, 600, 5, 0, 255},    {true, 599, 5, 0, 0}, {true, 599, 118, 0, 253},
        {false, 700, 118, 0, 253}, {true, 700, 5, 9, 9}, {true, 700, 118, 0, 0},
    };
    for (const Case& c : cases) {
        HostRig r(0);
        first_start_host h{};
        h.talk_step = 6;
        h.npc.animation = c.animation;
        Actor* a = npc_base(&h.npc);
        for (int i = 0; i < c.frames; i++) {
            demo_board_set(4, 0, c.cell_before);
            if (c.waiting)
                r.rig.window_waits(1, 0);
            else
                mMsg_get_window()->state = kMsgWaiting + 1;
            EXPECT_EQ(first_start_talk_end(a), 0);
        }
        EXPECT_EQ(demo_board_get(4, 0), c.cell_after) << c.waiting << " " << c.frames << " " << c.animation;
    }
}

GameMusicStatus g_beat{4, 0};

// The talk animation holds the frame of the music's beat while a piece plays (any state but 4)
// and runs at half speed when none does; the three channels follow.
TEST(FirstStartHost, TheTalkAnimationFollowsTheMusicBeat) {
    HostRig r(0);
    AudioServices saved = audio_services();
    AudioServices audio = saved;
    audio.Vx_MusicStatus = [](GameMusicStatus* out) { *out = g_beat; };
    install_audio_services(audio);
    PlayState* p = r.play();
    Actor* a = r.first_start_host();
    ASSERT_NE(a, nullptr);
    first_start_host* h = first_start_host_of(a);
    EXPECT_EQ(a->collision.weight, 255);
    struct Case {
        uint8_t state, beats;
        float frame, speed;
    };
    for (const Case c : {Case{1, 0, 1.0f, 0.0f}, Case{0, 0, 1.0f, 0.0f}, Case{3, 0, 1.0f, 0.0f}}) {
        h->npc.anime[0].frame.current = 20.0f;
        g_beat = {c.state, c.beats};
        for (int i = 0; i < 2; i++) {
            h->npc.animation = 118;
            a->move(a, p);
        }
        EXPECT_EQ(h->npc.fixed_play_speed, c.speed) << int(c.state);
        EXPECT_EQ(sound_three_channel_switch_value(), 1);
        EXPECT_EQ(h->npc.anime[0].frame.speed, 0.0f) << int(c.state);
        EXPECT_EQ(h->npc.anime[0].frame.current, c.frame) << int(c.state);
    }
    g_beat = {4, 3}; // no piece plays
    h->npc.animation = 118;
    a->move(a, p);
    EXPECT_EQ(h->npc.fixed_play_speed, 0.5f);
    EXPECT_EQ(sound_three_channel_switch_value(), 0);

    // The program's own audio side, with nothing playing, reports no beat: the host talks at
    // half speed with the three channels on.
    install_audio_services(sound_interface_services());
    sound_three_channel_switch(1);
    h->npc.animation = 118;
    h->npc.anime[0].frame.current = 20.0f;
    a->move(a, p);
    EXPECT_EQ(h->npc.fixed_play_speed, 0.5f);
    EXPECT_EQ(sound_three_channel_switch_value(), 0);
    install_audio_services(saved);
}

// The start-up scene through the landed save layer: player 1 chosen as the one playing, the
// home town saved in a temporary data folder, and exit 0 to the front of player 1's house.
TEST(StartupScene, PlayerOneChosenIsSavedAndSentToItsHouse) {
    FixedClock clock;
    HostRig r(3);
    SaveFolder folder("startup_scene");
    install_save_bridge();
    pc_keep_blocks_alloc();
    common_data.save.header.game_code = kGameCodeQHWE;
    common_data.save.header.town_id = common_data.save.town.town_id;
    set_game_now(rtc_at(2026, 5, 20, 10, 0, 0, 3));
    common_data.save.header.save_time = rtc_at(2026, 5, 19, 9, 0, 0);
    common_data.save.house_map = 2 | 0 << 2 | 1 << 4 | 3 << 6; // player 1 owns house 0
    hmts::save::home_state().save_allowed = true;
    ASSERT_TRUE(pc_save_home_town()); // the town's earlier save: the home town is loaded
    std::filesystem::remove(folder.data("save/card_a/Hollowmeresave_RIZA.tsi"));

    r.state(19);
    ASSERT_EQ(r.answers(), 4);
    EXPECT_EQ(r.answer(1), "Ilka");
    r.step(6, 1);
    ASSERT_EQ(r.host->state, 23);
    EXPECT_EQ(common_data.rt.player_no, 1);
    r.step(1);
    int frames = 0;
    while (demo_board_get(4, 9) == 2 && r.host->state == 23 && frames < 10) {
        r.step(2);
        frames++;
    }
    ASSERT_EQ(r.host->state, 23);
    EXPECT_EQ(demo_board_get(4, 9), 0);
    EXPECT_TRUE(hmts::save::home_state().save_allowed);
    EXPECT_EQ(hmts::save::home_state().start_cond, 1);
    EXPECT_EQ(r.host->leave, 1);
    EXPECT_TRUE(std::filesystem::exists(folder.data("save/card_a/Hollowmeresave_RIZA.tsi")));

    r.play()->transition_state = 0;
    npc_base(&r.host->npc)->move(npc_base(&r.host->npc), r.play());
    EXPECT_EQ(r.host->leave, 0);
    EXPECT_EQ(scene_pending.scene_plus_1, 8);
    EXPECT_EQ(scene_pending.record.x, 2128);
    EXPECT_EQ(scene_pending.record.z, 1488);
    EXPECT_EQ(scene_pending.record.door_name, 0x5800);
    EXPECT_EQ(common_data.rt.scene_entry_kind, 1);
    hmts::save::set_game_services(nullptr);
}

// The start-up scene with the landed save layer, player 1 chosen as the one playing: the rig
// shared by the scene tests below. The home town was saved once, so it counts as loaded.
struct StartupSceneRig {
    explicit StartupSceneRig(const char* folder_name) : r(3), folder(folder_name) {
        install_save_bridge();
        pc_keep_blocks_alloc();
        common_data.save.header.game_code = kGameCodeQHWE;
        common_data.save.header.town_id = common_data.save.town.town_id;
        set_game_now(rtc_at(2026, 5, 20, 10, 0, 0, 3));
        common_data.save.header.save_time = rtc_at(2026, 5, 19, 9, 0, 0);
        common_data.save.house_map = 2 | 0 << 2 | 1 << 4 | 3 << 6;
        hmts::save::home_state().save_allowed = true;
        loaded = pc_save_home_town();
    }
    ~StartupSceneRig() { hmts::save::set_game_services(nullptr); }
    std::string town_file() { return folder.data("save/card_a/Hollowmeresave_RIZA.tsi"); }
    // Player 1 chosen; then the saving step's frames until the host leaves it or gives up.
    void choose_player_one_and_save(int frames = 10) {
        r.state(19);
        r.step(6, 1);
        ASSERT_EQ(r.host->state, 23);
        r.step(1);
        for (int n = 0; n < frames && r.host->state == 23 && demo_board_get(4, 9) == 2; n++) r.step(2);
    }
    FixedClock clock;
    HostRig r;
    SaveFolder folder;
    bool loaded = false;
};

// A player whose last play ended without saving still holds the reset word the save gave it at
// the start of that play. The start-up save counts the quit and marks the lecture as due, and
// the host sends the player home with the lecture director to start the next scene; a player
// who saved comes home with no director.
TEST(StartupScene, APlayerWhoQuitWithoutSavingComesHomeToTheLecture) {
    struct Case {
        const char* name;
        uint32_t reset_word;
        uint8_t quits, visit_due;
        uint16_t director;
    };
    const Case cases[] = {{"quit without saving", 0x1234, 1, 1, 207}, {"saved", 0, 0, 0, kNoProfile}};
    for (const Case& c : cases) {
        StartupSceneRig s("startup_lecture");
        ASSERT_TRUE(s.loaded);
        uint8_t* record = ::player_record(1);
        std::memcpy(record + 0x10F4, &c.reset_word, 4);
        record[kPrUnsavedQuitCount] = 0;
        common_data.rt.player.unsaved_quit_visit_due = 0;
        s.choose_player_one_and_save();
        ASSERT_EQ(s.r.host->state, 23) << c.name;
        ASSERT_EQ(s.r.host->leave, 1) << c.name;
        EXPECT_EQ(record[kPrUnsavedQuitCount], c.quits) << c.name;
        EXPECT_EQ(common_data.rt.player.unsaved_quit_visit_due, c.visit_due) << c.name;

        s.r.play()->transition_state = 0;
        npc_base(&s.r.host->npc)->move(npc_base(&s.r.host->npc), s.r.play());
        EXPECT_EQ(scene_pending.scene_plus_1, 8) << c.name;
        EXPECT_EQ(common_data.rt.pending_extra_actor[1], c.director) << c.name;
    }
}

// A save that cannot be written is a card error: the host tells the player (file message 33)
// and play starts over (state 27), instead of writing again every frame while the player waits.
TEST(StartupScene, ATownThatCannotBeWrittenIsToldAsACardError) {
    StartupSceneRig s("startup_save_fails");
    ASSERT_TRUE(s.loaded);
    const std::string file = s.town_file();
    std::filesystem::create_directory(file + ".write");
    std::filesystem::create_directory(file + ".write.bad");
    for (int n = 2; n <= 9; ++n) std::filesystem::create_directory(file + ".write.bad" + std::to_string(n));
    s.choose_player_one_and_save(30);
    EXPECT_EQ(s.r.host->state, 27);
    EXPECT_EQ(s.r.next_file_message(), 33);
    EXPECT_EQ(demo_board_get(4, 9), 0);
}

TEST(StartupHost, AfterStartFlagOfExitZeroByTheDeliveryErrand) {
    struct Case {
        int32_t flag_a;
        int32_t state, kind;
        bool allowed;
    };
    const Case cases[] = {{0, kErrandDelivery, 3, true},   {1, kErrandDelivery, 3, false},
                          {1, kErrandDelivery, 12, false}, {1, kErrandDelivery, 14, false},
                          {1, kErrandDelivery, 6, true},   {1, kErrandEmpty, 3, true}};
    for (const Case& c : cases) {
        HostRig r(2);
        r.rig.fakes.event_flag_a = c.flag_a;
        uint8_t* record = ::player_record(0);
        for (int i = 0; i < kDeliveryErrands; i++)
            quest_header_clear(record + kPrLargeErrands + i * kDeliveryErrandBytes);
        uint8_t* d = record + kPrLargeErrands;
        errand_set_fields(d, c.state, c.kind, 0, 0);
        d[kDeliverySlotKind] = static_cast<uint8_t>((d[kDeliverySlotKind] & 0x1F) | (2 << 5));
        EXPECT_EQ(startup_after_start_allowed(), c.allowed) << c.flag_a << " " << c.state << " " << c.kind;
        r.host->chosen_player = 0;
        r.state(23);
        ASSERT_TRUE(startup_host_leave(r.host, r.play()));
        EXPECT_EQ(common_data.rt.after_start, c.allowed ? 1 : 0);
    }
}

} // namespace
