// The save attendant: the held camera and sound set-up, the choice between stopping and going
// on, the save through the save layer on a temporary data folder, the retry choices after a
// failed save, the single save of the actors and the lines by villager kind.
#include "actor/npc/npc_event_file.h"
#include "actor/special/ac_save_attendant.h"
#include "actor/special/ac_startup_host.h"
#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/m_time.h"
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

int g_saves = 0;
void count_save(Actor*, PlayState*) { g_saves++; }

// The attendant in a town with one player owning house `house`, the save layer on a temporary
// folder and the two kept bytes set before it is made. `options`, when given, sets the saved sound
// options instead of the fixed 2 and 3.
class AttendantRig {
public:
    explicit AttendantRig(int house = 2, void (*options)() = nullptr) : folder("save_attendant") {
        install_save_attendant();
        for (int p = 0; p < 4; p++) player_id_clear(::player_record(p));
        make_town_player(0, "Maren", 0xF001, true);
        common_data.save.house_map = static_cast<uint8_t>(house);
        common_data.rt.player_no = 0;
        common_data.rt.save_kept[0] = 0x21;
        common_data.rt.save_kept[1] = 0x42;
        common_data.rt.arrived_home = 0;
        common_data.save.options[kOptionSound] = 2;
        common_data.save.options[kOptionVoice] = 3;
        install_save_bridge();
        pc_keep_blocks_alloc();
        common_data.save.header.game_code = kGameCodeQHWE;
        common_data.save.header.town_id = common_data.save.town.town_id;
        hmts::save::home_state().save_allowed = true;
        rig.msgs.strings[1741] = "Card A";
        rig.msgs.strings[1742] = "Card B";
        rig.msgs.install();
        if (options != nullptr) options();
        rig.player()->service_table.request_talk = [](PlayState*, int32_t, void*, int32_t) -> int32_t { return 1; };
        PlayState* p = rig.world.play();
        Actor* a = m_actor_spawn(&p->actors, p, kSaveAttendantProfile, 100, 0, 130, 0, 0, 0, 1, 1, -1, kSaveAttendantId,
                                 -1, 255, -1);
        rig.world.frame();
        at = a != nullptr ? save_attendant_of(a) : nullptr;
        g_saves = 0;
    }
    ~AttendantRig() { hmts::save::set_game_services(nullptr); }
    PlayState* play() { return rig.world.play(); }
    Actor* actor() { return npc_base(&at->npc); }
    int kind() { return npc_actor_kind(&at->npc); }
    // One run of the talk process with the board (4, 9) at `board` and the window waiting at a
    // continue point with `answer` chosen.
    void step(int board, int answer = 0) {
        demo_board_set(4, 9, static_cast<uint16_t>(board));
        rig.window_waits(1, answer);
        mMsg_get_window()->choice.chosen_answer = answer;
        save_attendant_talk_step(actor());
    }
    int next_line() { return mMsg_get_window()->next_message - save_attendant_line_a(kind(), 0); }
    std::string card_word() {
        const std::string w(reinterpret_cast<const char*>(mMsg_get_window()->insert_words[4]), 16);
        return w.substr(0, w.find_last_not_of(' ') + 1);
    }
    std::string town_file() const { return folder.data("save/card_a/Hollowmeresave_RIZA.tsi"); }

    ShopFloorRig rig;
    SaveFolder folder;
    save_attendant* at = nullptr;
};

TEST(SaveAttendant, ConstructionHoldsThePlayerSetsTheSoundAndKeepsTheTwoBytes) {
    FixedClock clock;
    AttendantRig r;
    ASSERT_NE(r.at, nullptr);
    EXPECT_EQ(r.actor()->collision.weight, 255);
    EXPECT_EQ(r.at->kept[0], 0x21);
    EXPECT_EQ(r.at->kept[1], 0x42);
    EXPECT_EQ(sound_mode_b_value(), 0); // setting 3 gives 0
    EXPECT_TRUE(r.play()->actors.lists[kPartPlayer].head->flags & 0x80);
    EXPECT_EQ(r.at->npc.voice[0], 0) << "its talk starts without a melody";
    // Settings 0-3 give 0, 1, 2, 0.
    constexpr int32_t kValues[5] = {0, 1, 2, 0, 0};
    for (uint8_t s = 0; s < 5; s++) EXPECT_EQ(save_attendant_sound_value(s), kValues[s]) << int(s);
}

// The sound and voice answers given to the start-up host are what the attendant hands to the sound
// output when it is made: the sound option through the output mode (the platform's mode follows
// the answer: 1 gives none, so the output takes mode 1), the voice option as the second mode.
int g_sound_answer = 0;
TEST(SaveAttendant, TheSoundSetUpFollowsTheOptionsChosenAtTheStartUpHost) {
    struct Case {
        int answer;
        const char* output;
        int32_t mode_b;
    };
    for (const Case c :
         {Case{0, "Vx_SetOutputMode(0)", 0}, Case{1, "Vx_SetOutputMode(1)", 1}, Case{2, "Vx_SetOutputMode(2)", 2}}) {
        g_sound_answer = c.answer;
        AttendantRig r(2, [] {
            startup_apply_sound_option(g_sound_answer);
            startup_apply_voice_option(g_sound_answer);
        });
        ASSERT_NE(r.at, nullptr);
        const std::vector<std::string> made = r.rig.fakes.log.starting("Vx_SetOutputMode");
        ASSERT_FALSE(made.empty()) << c.answer;
        EXPECT_EQ(made.back(), c.output) << c.answer;
        EXPECT_EQ(sound_mode_b_value(), c.mode_b) << c.answer;
    }
}

// The attendant shows from its construction on (the villager framework starts every character
// hidden and takes its requested flag over each frame).
TEST(SaveAttendant, TheAttendantIsShownAndItsAnimationPlays) {
    AttendantRig r;
    ASSERT_NE(r.at, nullptr);
    const float first = r.at->npc.anime[0].frame.current;
    for (int i = 0; i < 10; i++) r.rig.world.frame();
    EXPECT_EQ(r.at->npc.hidden, 0);
    EXPECT_EQ(r.at->npc.requested_hidden, 0);
    EXPECT_NE(r.at->npc.anime[0].frame.current, first);
}

TEST(SaveAttendant, LinesByVillagerKind) {
    constexpr int32_t kA[6] = {12493, 12513, 12533, 12553, 12573, 12593};
    constexpr int32_t kB[6] = {11017, 11023, 11029, 11035, 11041, 11047};
    constexpr int32_t kC[6] = {15124, 15134, 15144, 15154, 15164, 15174};
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(save_attendant_line_a(k, 0), kA[k]);
        EXPECT_EQ(save_attendant_line_a(k, 7), kA[k] + 7);
        EXPECT_EQ(save_attendant_base_b(k), kB[k]);
        EXPECT_EQ(save_attendant_base_c(k), kC[k]);
    }
}

TEST(SaveAttendant, GoingOnSavesAndSendsThePlayerToTheFrontOfTheirHouseWithTheBytesRestored) {
    struct Case {
        int house;
        uint8_t facing;
        int16_t x, z;
    };
    for (const Case c :
         {Case{0, 1, 2128, 1488}, Case{1, 7, 2352, 1488}, Case{2, 1, 2128, 1768}, Case{3, 7, 2352, 1768}}) {
        FixedClock clock;
        set_game_now(rtc_at(2026, 5, 20, 10, 0, 0, 3));
        AttendantRig r(c.house);
        ASSERT_NE(r.at, nullptr);
        common_data.rt.save_kept[0] = common_data.rt.save_kept[1] = 7; // changed during the visit
        save_attendant_set_process(r.at, 0);
        r.step(0, 1); // no mark yet: nothing happens
        EXPECT_EQ(r.at->talk_process, 0);
        r.step(1, 1);
        EXPECT_EQ(r.at->think_index, kAttendantGoOn);
        EXPECT_EQ(common_data.rt.save_kept[0], 0x21);
        EXPECT_EQ(common_data.rt.save_kept[1], 0x42);
        EXPECT_EQ(r.at->talk_process, 1);
        EXPECT_EQ(r.card_word(), "Card A");
        EXPECT_EQ(demo_board_get(4, 9), 0);
        game_clock().now.hour = 10;
        r.step(1);
        EXPECT_EQ(r.at->time_committed, 1);
        EXPECT_EQ(common_data.rt.play_time.hour, 10);
        EXPECT_EQ(common_data.rt.save_kept[0], 0x21);
        ASSERT_EQ(r.at->talk_process, 2);
        r.step(0);
        EXPECT_EQ(r.at->talk_process, kAttendantNoProcess);
        EXPECT_EQ(r.next_line(), 6);
        EXPECT_EQ(r.at->save_state, 0);
        EXPECT_TRUE(std::filesystem::exists(r.town_file()));

        r.play()->transition_state = 0;
        r.at->npc.action_state = 255;
        save_attendant_think(r.at, r.play());
        EXPECT_EQ(scene_pending.scene_plus_1, 8) << c.house;
        EXPECT_EQ(scene_pending.record.direction, c.facing);
        EXPECT_EQ(scene_pending.record.exit_kind, 1);
        EXPECT_EQ(scene_pending.record.argument, 1);
        EXPECT_EQ(scene_pending.record.x, c.x);
        EXPECT_EQ(scene_pending.record.z, c.z);
        EXPECT_EQ(scene_pending.record.door_name, 0x5800 + c.house);
        EXPECT_EQ(common_data.rt.arrived_home, 1);
        EXPECT_EQ(r.play()->transition_value, 9);
    }
}

TEST(SaveAttendant, StoppingClearsTheTwoBytesBeforeSavingAndHandsOverToTheStop) {
    FixedClock clock;
    AttendantRig r;
    save_attendant_set_process(r.at, 0);
    r.step(1, 0);
    EXPECT_EQ(r.at->think_index, kAttendantStop);
    EXPECT_EQ(common_data.rt.save_kept[0], 0x21); // unchanged until the commit
    r.step(1);
    EXPECT_EQ(common_data.rt.save_kept[0], 0);
    EXPECT_EQ(common_data.rt.save_kept[1], 0);
    r.step(0);
    EXPECT_EQ(r.next_line(), 19);
    EXPECT_TRUE(std::filesystem::exists(r.town_file()));

    r.actor()->save = &count_save;
    save_attendant_think(r.at, r.play());
    EXPECT_EQ(r.play()->transition_value, 772);
    EXPECT_EQ(r.at->think_index, kAttendantDone);
    EXPECT_EQ(g_saves, 1);
    EXPECT_EQ(common_data.rt.arrived_home, 0);
}

TEST(SaveAttendant, AFailedSaveOffersTheRetryChoiceAndSavesTheActorsOnce) {
    struct Case {
        int answer;
        int32_t think;
        int32_t process;
        uint8_t byte0;
    };
    // Answers 0 and 1 try again (process 1), 2 stops and 3 goes on without saving.
    for (const Case c : {Case{0, kAttendantStop, 1, 0}, Case{1, kAttendantGoOn, 1, 0x21},
                         Case{2, kAttendantStop, kAttendantNoProcess, 0}, Case{3, kAttendantGoOn, 3, 0x21}}) {
        FixedClock clock;
        AttendantRig r;
        common_data.rt.player_no = 4; // a travel arrival with no second card path: refused
        r.actor()->save = &count_save;
        save_attendant_set_process(r.at, 0);
        r.step(1, 0);
        EXPECT_EQ(g_saves, 1);
        r.step(1);
        r.step(0);
        EXPECT_EQ(r.at->talk_process, 3) << c.answer;
        EXPECT_EQ(r.next_line(), 7);
        EXPECT_EQ(r.at->save_state, 1);
        EXPECT_EQ(r.card_word(), "Card B");
        EXPECT_FALSE(std::filesystem::exists(r.town_file()));

        r.actor()->save = &count_save;
        r.step(1, c.answer);
        EXPECT_EQ(r.at->think_index, c.think) << c.answer;
        EXPECT_EQ(r.at->talk_process, c.process) << c.answer;
        EXPECT_EQ(common_data.rt.save_kept[0], c.byte0) << c.answer;
        EXPECT_EQ(g_saves, 1) << c.answer;
    }
}

TEST(SaveAttendant, TheTalkEndsWithTheThinkRequestOnceNoTalkRuns) {
    FixedClock clock;
    AttendantRig r;
    save_attendant_set_process(r.at, kAttendantNoProcess);
    EXPECT_EQ(save_attendant_talk_step(r.actor()), 1);
    EXPECT_EQ(r.at->talk_ended, 1);
    r.at->think_index = kAttendantOffer;
    r.at->npc.talk_request = nullptr;
    save_attendant_think(r.at, r.play());
    EXPECT_NE(r.at->npc.talk_request, nullptr);
}

// Once its talk has started the attendant offers no other talk: pressing the talk button while
// the game stops or the player is sent out starts nothing.
TEST(SaveAttendant, NoFurtherTalkIsOfferedOnceItsTalkStarted) {
    FixedClock clock;
    AttendantRig r;
    ASSERT_NE(r.at, nullptr);
    ASSERT_EQ(r.at->npc.talk_start(r.actor(), r.play()), 1);
    EXPECT_EQ(r.at->talk_process, 0);
    r.at->think_index = kAttendantDone; // the stop handed over
    r.rig.fakes.log.clear();
    r.rig.world.frames(3);
    EXPECT_TRUE(r.rig.fakes.log.starting("demo_queue_request").empty());
}

} // namespace
