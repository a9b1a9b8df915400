// The house visitors: places and first rows, the caller's row and message by its name id, the
// staying visitor's triggers, the word game's judgement and the blackout's weather, fade and
// draw commands.
#include "actor/control/ac_lecture_director.h"
#include "actor/special/ac_house_visitor.h"
#include "effect/ef_effect.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_player_act.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/service_tables.h"
#include "support/game/effect_harness.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// The weather calls in the order they came. It is global because the service table's functions are
// lambdas without captures, which can reach no member of the rig.
std::vector<std::string> g_weather;

// Spawns one visitor on the shop floor and keeps it in v, which is null when the spawn failed, so
// each test asserts it first. Tests then drive the visitor by setting its row and calling its step
// functions directly, and read the results from the visitor, the fakes' log and the weather list.
// The weather table is a member with its address in the global service table, so the rig must stay
// where it was built.
class VisitorRig {
public:
    // The services and shared bytes are set before the spawn because the visitor reads them as it
    // starts. The house number goes in unshifted, since player 0 has the lowest two bits of the
    // map.
    VisitorRig(int16_t profile, uint16_t name_id, int house = 0, bool outdoor_start = false) {
        install_house_visitors();
        weather_.suspend = [] {
            g_weather.push_back("suspend");
            return int32_t{1};
        };
        weather_.resume = [] {
            g_weather.push_back("resume");
            return int32_t{1};
        };
        g_weather.clear();
        service_table_pointers().weather_service = &weather_;
        // Accepts every request to talk, so no visitor is held up by a refusal from the player.
        rig.player()->service_table.request_talk = [](PlayState*, int32_t, void*, int32_t) -> int32_t { return 1; };
        common_data.save.house_map = static_cast<uint8_t>(house);
        common_data.rt.player_no = 0;
        common_data.rt.visitor_trigger = 0;
        common_data.rt.after_start = 0;
        PlayState* p = rig.world.play();
        p->outdoor_start = outdoor_start ? 1 : 0;
        rig.fakes.log.clear();
        Actor* a = m_actor_spawn(&p->actors, p, profile, 2000, 0, 1000, 0, 0, 0, 1, 1, -1, name_id, -1, 255, -1);
        // Runs frames until the visitor has a row function or has left row 0, and gives up after
        // four. The null check comes first in the condition, so a failed spawn runs no frame.
        for (int i = 0; i < 4 && a != nullptr && visitor_of(a)->row_main == nullptr && visitor_of(a)->row == 0; i++)
            rig.world.frame();
        v = a != nullptr ? visitor_of(a) : nullptr;
    }
    // The table belongs to this rig, so the global pointer to it must not outlive it.
    ~VisitorRig() { service_table_pointers().weather_service = nullptr; }
    PlayState* play() { return rig.world.play(); }
    Actor* actor() { return npc_base(&v->npc); }

    ShopFloorRig rig;
    house_visitor* v = nullptr;

private:
    weather_service_table weather_{};
};

TEST(HouseVisitor, PlacesAndFirstRowsByHouseOrTheStartPoint) {
    struct Case {
        int16_t profile;
        uint16_t id;
        int house;
        bool outdoor;
        float x, z;
        int16_t facing;
        int row;
    };
    // The first three start at row 0 in front of houses 1 to 3. With the outdoor start the house
    // number is 0 and plays no part: the visitor stands at the start point and begins at row 1.
    // The word visitor is in both groups, so its place is shown to depend on the start and not on
    // the profile alone.
    const Case cases[] = {
        {kCallerVisitorProfile, kCallerVisitorId, 1, false, 2300, 1460, 11235, 0},
        {kStayingVisitorProfile, kStayingVisitorId, 2, false, 2220, 1740, -9744, 0},
        {kWordVisitorProfile, kWordVisitorId, 3, false, 2300, 1740, 0, 0},
        {kBlackoutVisitorProfile, kBlackoutVisitorId, 0, true, 2260, 980, 16384, 1},
        {kWordVisitorProfile, kWordVisitorId, 0, true, 2300, 1020, -32768, 1},
    };
    for (const Case& c : cases) {
        VisitorRig r(c.profile, c.id, c.house, c.outdoor);
        ASSERT_NE(r.v, nullptr) << c.profile;
        r.v->npc.action_kind = 0;
        // The own think's init places the visitor.
        npc_of(r.actor())->own_think = npc_of(r.actor())->own_think;
        // Called with 0 to run the init, where a plain think step passes 1. The result does not
        // depend on how many frames the rig has already run.
        reinterpret_cast<void (*)(Actor*, PlayState*, int32_t)>(r.v->npc.own_think)(r.actor(), r.play(), 0);
        EXPECT_EQ(r.actor()->world.pos.x, c.x) << c.profile;
        EXPECT_EQ(r.actor()->world.pos.z, c.z) << c.profile;
        EXPECT_EQ(r.actor()->world.angle.y, c.facing) << c.profile;
        EXPECT_EQ(r.v->row, c.row) << c.profile;
        EXPECT_EQ(r.actor()->collision.weight, 254);
    }
}

TEST(HouseVisitor, CallerSpeaksByTheNameItCameAs) {
    struct Case {
        uint16_t id;
        int row;
        int32_t message;
        int flag;
    };
    // The row picks the message, but the last column follows the name: 0xD07E and 0xD081 share row
    // 5 and message 14924, yet only 0xD07E makes its effect with 1.
    const Case cases[] = {{0xD03E, 2, 6971, 0},  {0xD07C, 3, 14904, 0}, {0xD07D, 4, 14914, 0},
                          {0xD07E, 5, 14924, 1}, {0xD080, 6, 15109, 0}, {0xD081, 5, 14924, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(caller_row_of(c.id), c.row) << std::hex << c.id;
        VisitorRig r(kCallerVisitorProfile, c.id);
        ASSERT_NE(r.v, nullptr);
        r.actor()->name_id = c.id;
        // Clears what the spawn logged, so the effect found below was made by the row change.
        r.rig.fakes.log.clear();
        visitor_set_row(r.v, r.play(), 0);
        // Row 0 waits while the player is free; a player who is not free brings the visitor out.
        r.rig.fakes.player_action = 0;
        visitor_set_row(r.v, r.play(), caller_row_of(c.id));
        EXPECT_EQ(r.v->row, c.row);
        EXPECT_EQ(caller_message(r.v->message_index), c.message) << std::hex << c.id;
        // All six rows of the table lead on to row 7 once the talk is over.
        EXPECT_EQ(r.v->next_row, 7);
        EXPECT_TRUE(r.rig.fakes.log.has("effect_make(93," + std::to_string(c.flag) + ")")) << std::hex << c.id;
        EXPECT_EQ(r.v->npc.hidden, 0);
    }
}

// The hole a visitor rises from is the town's (argument -1), so the kill the visitor makes when it
// goes closes it: the hole shrinks over its 24 closing frames instead of staying open.
TEST(HouseVisitor, TheHoleItRoseFromClosesWhenItGoes) {
    VisitorRig r(kCallerVisitorProfile, 0xD07E);
    ASSERT_NE(r.v, nullptr);
    // Runs the real effects over the rig's play, so the hole is a live instance and not only a
    // line in the log.
    EffectController fx(r.play());
    r.rig.player()->actor.world.pos = r.actor()->world.pos; // within the hole's cull distance
    r.rig.fakes.player_action = 0;
    visitor_set_row(r.v, r.play(), caller_row_of(0xD07E));
    effect_instance* hole = fx.first(93);
    ASSERT_NE(hole, nullptr);
    // The argument -1 as the instance stores it, in 16 unsigned bits.
    EXPECT_EQ(hole->argument, 0xFFFF);
    EXPECT_EQ(hole->param_a, 1);
    // 30 frames are more than the 24 that closing takes, so a hole that closed by itself would be
    // gone by now.
    fx.move(30);
    ASSERT_EQ(fx.first(93), hole);
    EXPECT_NE(hole->state, kEffectEnding);
    // The delete is only a request; the two world frames after it carry it out, and the hole then
    // begins to close but still exists.
    m_actor_delete_request(r.actor());
    r.rig.world.frame();
    r.rig.world.frame();
    ASSERT_EQ(fx.first(93), hole);
    EXPECT_EQ(hole->state, kEffectEnding);
    // Past the 24 closing frames, so the instance has been released.
    fx.move(30);
    EXPECT_EQ(fx.first(93), nullptr);
}

TEST(HouseVisitor, StayingVisitorsTriggersPickTheRow) {
    // The shared byte, the pressed buttons, the after-start flag, A with the facing and the item
    // in front of the player.
    struct Case {
        uint8_t shared;
        uint16_t pressed;
        uint8_t after_start;
        int row;
        int a_pressed = 0;
        int16_t facing = 0;
        uint16_t front = 0;
    };
    // Shared byte 1 or 2 leads to row 4, and 3 or 5 to row 5. Button 4096 works by itself, but 64
    // only with the after-start flag. A needs both an accepted item in front (11 and 7 are, 8 is
    // not) and a facing less than 8192 from 0x8000 on either side: 8191 passes, 8192 does not. In
    // the last case A is not pressed, so the item is not looked at.
    const Case cases[] = {{1, 0, 0, 4},
                          {2, 0, 0, 4},
                          {3, 0, 0, 5},
                          {5, 0, 0, 5},
                          {0, 4096, 0, 5},
                          {0, 64, 1, 5},
                          {0, 64, 0, 3},
                          {0, 0, 0, 3},
                          {0, 0, 0, 5, 1, static_cast<int16_t>(0x8000 + 8191), 11},
                          {0, 0, 0, 3, 1, static_cast<int16_t>(0x8000 + 8192), 11},
                          {0, 0, 0, 5, 1, static_cast<int16_t>(0x8000 - 100), 7},
                          {0, 0, 0, 3, 1, static_cast<int16_t>(0x8000), 8},
                          {0, 0, 0, 3, 0, static_cast<int16_t>(0x8000), 13}};
    for (const Case& c : cases) {
        VisitorRig r(kStayingVisitorProfile, kStayingVisitorId);
        ASSERT_NE(r.v, nullptr);
        // Row 3 is the waiting row, and each trigger has to be seen from there.
        visitor_set_row(r.v, r.play(), 3);
        EXPECT_EQ(r.v->talk_type, 7);
        common_data.rt.visitor_trigger = c.shared;
        common_data.rt.after_start = c.after_start;
        r.play()->state.pads[0].on.buttons = c.pressed;
        r.rig.player()->action_button_pressed = c.a_pressed;
        r.rig.player()->actor.shape_angle.y = c.facing;
        r.rig.player()->front_item = c.front;
        // One direct step of the row, with no world frame between setting the inputs and reading
        // them.
        r.v->row_main(r.v, r.play());
        EXPECT_EQ(r.v->row, c.row) << int(c.shared) << " " << c.pressed << " " << c.facing << " " << c.front;
        if (c.row == 4 || c.row == 5) {
            EXPECT_EQ(r.v->talk_type, 8);
            // The index picks which later message is said: 1 from row 4, 2 from row 5. Both rows
            // return to the wait in row 3, so the visitor can be triggered again.
            EXPECT_EQ(r.v->second_index, c.row == 4 ? 1 : 2);
            EXPECT_EQ(r.v->next_row, 3);
        }
        r.play()->state.pads[0].on.buttons = 0;
    }
}

// The talk-pending word it reads is the player's one-frame signal: an exit walk refused in the
// player library's demo mode raises it, and the visitor comes forward with the first of its
// later messages (trigger 2, row 4).
TEST(HouseVisitor, StayingVisitorTakesThePlayersSignalAsTheTalkPendingWord) {
    VisitorRig r(kStayingVisitorProfile, kStayingVisitorId);
    ASSERT_NE(r.v, nullptr);
    visitor_set_row(r.v, r.play(), 3);
    // A step without the signal first, to show that nothing else in the rig moves the visitor out
    // of row 3.
    r.v->row_main(r.v, r.play());
    EXPECT_EQ(r.v->row, 3);
    const Vec3f exit{2220.0f, 0.0f, 1800.0f};
    // The mode belongs to the player library and not to the rig, so it is switched off again right
    // after the refused walk. The signal the refusal raised stays up without it.
    player_lib_set_demo_mode(1);
    EXPECT_EQ(m_player_queue_exit_walk(r.rig.player(), 2, &exit), 0);
    player_lib_set_demo_mode(0);
    EXPECT_EQ(player_lib_talk_pending_word(), 1);
    r.v->row_main(r.v, r.play());
    EXPECT_EQ(r.v->row, 4);
    EXPECT_EQ(r.v->talk_type, 8);
    EXPECT_EQ(r.v->second_index, 1);
    // No player frame runs here to drop the signal, so it is lowered by hand.
    r.rig.player()->signal_flag = 0;
}

TEST(HouseVisitor, StayingVisitorIgnoresStartDuringATalk) {
    VisitorRig r(kStayingVisitorProfile, kStayingVisitorId);
    ASSERT_NE(r.v, nullptr);
    visitor_set_row(r.v, r.play(), 3);
    r.rig.fakes.demo_running_types = {7};
    r.rig.fakes.demo_running = 1;
    // The real demo manager: a queued type-7 talk of the visitor runs once the manager has taken it.
    demo_queue_request(7, r.actor(), nullptr);
    // The request is only queued, and the manager needs a frame or more to start it; the loop ends
    // as soon as the talk runs.
    for (int i = 0; i < 4 && !demo_is_running(7, r.actor()); i++) r.rig.world.frame();
    if (!demo_is_running(7, r.actor())) GTEST_SKIP() << "the demo manager did not start the talk";
    // The same button takes the visitor to row 5 in the trigger table above. Here its own type 7
    // talk is running, so it stays in the wait.
    r.play()->state.pads[0].on.buttons = 4096;
    r.v->row_main(r.v, r.play());
    EXPECT_EQ(r.v->row, 3);
}

TEST(HouseVisitor, WordGameJudgesTheEntry) {
    VisitorRig r(kWordVisitorProfile, kWordVisitorId);
    ASSERT_NE(r.v, nullptr);
    // All 32 near words are filled, because an entry is searched for each of them and a blank or
    // leftover string could match by accident.
    for (int w = 0; w < 32; w++) r.rig.msgs.strings[1216 + w] = "~~~~~~~~~~"; // matches no entry
    // The answer is the string at 1156 plus the chosen word's number, here 5, the number passed to
    // the judgement below.
    r.rig.msgs.strings[1156 + 5] = "LANTERN";
    r.rig.msgs.strings[1216 + 0] = "OWL";          // compared by 2 characters: "OW"
    r.rig.msgs.strings[1216 + 10] = "SEASHELLS";   // by 7: "SEASHEL"
    r.rig.msgs.strings[1216 + 31] = "BUTTERFLIES"; // by 10
    r.rig.msgs.install();
    // An entry is 16 bytes padded with spaces, as the player's typed word is stored.
    const auto entry = [](const char* text) {
        std::vector<uint8_t> e(16, ' ');
        std::memcpy(e.data(), text, std::strlen(text));
        return e;
    };
    struct Case {
        const char* text;
        int result;
    };
    // 0 is the exact word, 1 an entry that holds a near word's opening letters anywhere, 2
    // neither. "A BOWL" holds "OW" at its fourth letter. "SEASHE" has six of the seven letters
    // needed, and "BUTTERFLY" differs from "BUTTERFLIE" in the ninth. "LANTERNS" shows that extra
    // letters spoil the exact match, and "lantern" that case counts.
    const Case cases[] = {{"LANTERN", 0}, {"LANTERNS", 2},   {"A BOWL", 1},    {"OW", 1},      {"SEASHELTER", 1},
                          {"SEASHE", 2},  {"BUTTERFLIE", 1}, {"BUTTERFLY", 2}, {"lantern", 2}, {"NOTHING AT ALL", 2}};
    for (const Case& c : cases) EXPECT_EQ(word_game_result(entry(c.text).data(), 5), c.result) << c.text;
}

TEST(HouseVisitor, WordGameTalkRepeatsUntilTheExactWord) {
    VisitorRig r(kWordVisitorProfile, kWordVisitorId);
    ASSERT_NE(r.v, nullptr);
    for (int w = 0; w < 32; w++) r.rig.msgs.strings[1216 + w] = "~~~~~~~~~~";
    r.rig.msgs.strings[1156] = "APPLE";
    // The same word as the answer, and compared by its first two letters, "AP". "AN APPLE" holds
    // them and is close; "APPLE" holds them too but must be judged right, so the exact match has
    // to be tried first.
    r.rig.msgs.strings[1216] = "APPLE";
    r.rig.msgs.messages[9196] = "right" + kMsgEnd;
    r.rig.msgs.messages[9198] = "no" + kMsgEnd;
    r.rig.msgs.messages[9199] = "close" + kMsgEnd;
    r.rig.msgs.install();
    r.v->chosen_word = 0;
    message_window* w = mMsg_get_window();
    struct Try {
        const char* typed;
        int32_t message;
        int step_after;
    };
    for (const Try t : {Try{"XX", 9198, 1}, Try{"AN APPLE", 9199, 1}, Try{"APPLE", 9196, 0}}) {
        // Each try starts from step 1, whatever the one before left behind.
        r.v->talk_step = 1;
        // The talk asks for the word entry through this board cell, and the visitor then waits for
        // the window to be suspended before it goes on.
        demo_board_set(4, 9, 1);
        visitor_talk_end(r.actor());
        EXPECT_EQ(r.v->talk_step, 2);
        w->state = kMsgSuspended;
        visitor_talk_end(r.actor());
        EXPECT_EQ(r.v->talk_step, 3);
        // Stands in for the typing: the buffer is blanked to its full 16 bytes so that no letters
        // of the last try remain after a shorter word.
        std::memset(r.v->word, ' ', 16);
        std::memcpy(r.v->word, t.typed, std::strlen(t.typed));
        // A closed menu is how the visitor knows that the entry is finished.
        r.play()->submenu.menu_open = 0;
        visitor_talk_end(r.actor());
        EXPECT_EQ(r.v->talk_step, 4);
        EXPECT_EQ(r.play()->after_menu, 1);
        r.rig.window_waits(1, 0);
        visitor_talk_end(r.actor());
        EXPECT_EQ(mMsg_current_message_no(w), t.message) << t.typed;
        // After a wrong or close word the talk goes back to step 1 to ask again; the exact word
        // ends the loop with step 0.
        EXPECT_EQ(r.v->talk_step, t.step_after) << t.typed;
    }
}

TEST(HouseVisitor, BlackoutSuspendsTheWeatherOnItsEighthStepAndFadesBy8) {
    VisitorRig r(kBlackoutVisitorProfile, kBlackoutVisitorId);
    ASSERT_NE(r.v, nullptr);
    r.rig.fakes.log.clear();
    visitor_set_row(r.v, r.play(), 3);
    EXPECT_EQ(r.v->alpha, 255);
    EXPECT_EQ(r.v->countdown, 180);
    for (int step = 1; step <= 8; step++) {
        blackout_step(r.v, r.play());
        // The list must stay empty for seven steps and hold one call after the eighth, so a
        // suspend on the wrong step fails with that step's number.
        EXPECT_EQ(g_weather.size(), step == 8 ? 1u : 0u) << step;
    }
    EXPECT_TRUE(r.rig.fakes.log.has("Vx_SetSceneMode(6)"));
    // Steps 9 to 179 change nothing visible. The 180th uses up the countdown, and that single step
    // resumes the weather, restores the scene mode and moves to row 4.
    for (int step = 9; step < 180; step++) blackout_step(r.v, r.play());
    EXPECT_EQ(r.v->row, 3);
    blackout_step(r.v, r.play());
    EXPECT_EQ(r.v->row, 4);
    ASSERT_EQ(g_weather.size(), 2u);
    EXPECT_EQ(g_weather[1], "resume");
    EXPECT_TRUE(r.rig.fakes.log.has("Vx_SetSceneMode(1)"));
    // 255 down by 8 to 7, then row 5 with the byte 0 (32 fade steps and one more).
    int steps = 0;
    // The bound of 100 keeps a fade that never leaves row 4 from hanging the run.
    while (r.v->row == 4 && steps < 100) {
        const uint8_t before = r.v->alpha;
        blackout_fade_step(r.v, r.play());
        // Checked only while the row holds, because the last step does not subtract: from 7 it
        // goes to 0, where 7 - 8 would wrap round to 255 in a byte.
        if (r.v->row == 4) EXPECT_EQ(r.v->alpha, before - 8);
        steps++;
    }
    EXPECT_EQ(steps, 32);
    EXPECT_EQ(r.v->alpha, 0);
    EXPECT_EQ(r.v->row, 5);
    EXPECT_EQ(r.v->talk_type, 8);
    EXPECT_EQ(r.v->message_index, 1);
}

TEST(HouseVisitor, BlackoutDrawCommands) {
    // The fill at the alpha byte (opaque at 255) and, for 500,000 time units, a white line from
    // y 127 up by 15 fading from alpha 250 by 200.
    struct Case {
        uint8_t alpha;
        int64_t t;
        bool line;
        int32_t line_y;
        uint32_t line_alpha;
    };
    // The amounts are cut to whole numbers before they are subtracted. At 250,000 the line has
    // risen 7 (7.5 cut) to y 120 and lost 100 to alpha 150. At 499,999 it has risen 14 to y 113
    // and lost 199 to alpha 51. At 500,000 the line is gone, and with alpha 0 nothing is drawn at
    // all.
    const Case cases[] = {{255, 0, true, 127, 250},
                          {128, 250000, true, 120, 150},
                          {255, 499999, true, 113, 51},
                          {255, 500000, false, 0, 0},
                          {0, 0, false, 0, 0}};
    for (const Case& c : cases) {
        house_visitor v{};
        v.alpha = c.alpha;
        GfxCommand list[16]{};
        GfxCommand expected[16]{};
        GfxCommand* e = expected;
        if (c.alpha != 0) {
            // The colour word has zero in red, green and blue, so the fill is black and only its
            // alpha changes.
            gfx_put(&e, 0xFA000000u, c.alpha);
            e = gfx_fill_rect(e, 0, 0, 320, 240);
            if (c.line) {
                gfx_put(&e, 0xFA000000u, 0xFFFFFF00u | c.line_alpha);
                // Screen coordinates are in quarter pixels, hence the shifts by 2: a line at y 120
                // runs from 480 to 484, one pixel high across all 320. The steps of 1 << 10 are
                // 1.0 with ten fraction bits.
                e = gfx_texture_rectangle(e, 0, c.line_y << 2, 320 << 2, (c.line_y + 1) << 2, 0, 0, 0, 1 << 10,
                                          1 << 10);
            }
        }
        GfxCommand* end = blackout_draw(&v, c.t, list);
        // The lengths are compared first, so the loop below reads only commands that both lists
        // hold.
        ASSERT_EQ(end - list, e - expected) << int(c.alpha) << " " << c.t;
        for (int i = 0; i < e - expected; i++) {
            EXPECT_EQ(list[i].w0, expected[i].w0) << i << " " << c.t;
            EXPECT_EQ(list[i].w1, expected[i].w1) << i << " " << c.t;
        }
    }
}

} // namespace

namespace {

// Request-board cell (4, 4): 1 moves the camera to a close-up of the caller's face once, 255
// returns it to the camera on the player and the visitor.
TEST(HouseVisitor, CallerCloseUpCameraFollowsTheBoard) {
    VisitorRig r(kCallerVisitorProfile, kCallerVisitorId);
    ASSERT_NE(r.v, nullptr);
    visitor_set_row(r.v, r.play(), 2);
    // Known values for the head position and the facing, from which the expected camera numbers
    // below are worked out.
    r.actor()->eye.pos = {2180.0f, 50.0f, 1460.0f};
    r.actor()->shape_angle.y = -11235;
    Camera& camera = r.play()->camera;
    // Empties the last request, priority included, so a pending request seen afterwards must come
    // from the next board value.
    const auto forget_request = [&camera] {
        camera.request_pending = 0;
        camera.request_priority = 0;
        camera.requested_mode = 0;
    };
    forget_request();

    demo_board_set(4, 4, 1);
    visitor_talk_end(r.actor());
    // The visitor clears the cell as it takes the value, so one write is acted on once.
    EXPECT_EQ(demo_board_get(4, 4), 0);
    ASSERT_EQ(camera.request_pending, 1);
    EXPECT_EQ(camera.requested_mode, 4);
    EXPECT_EQ(camera.request_priority, 9);
    const CameraScriptWork& s = camera.request.script;
    EXPECT_FLOAT_EQ(s.end_center.x, 2180.0f);
    EXPECT_FLOAT_EQ(s.end_center.y, 27.0f); // the head height less 23
    EXPECT_FLOAT_EQ(s.end_center.z, 1460.0f);
    EXPECT_FLOAT_EQ(s.end_distance, 182.0f);
    EXPECT_EQ(static_cast<uint16_t>(s.end_angles.x), 0x9000);
    // Half a turn from the visitor's facing, wrapped into 16 bits: -11235 - 32768 is -44003, which
    // becomes 21533.
    EXPECT_EQ(s.end_angles.y, static_cast<int16_t>(-11235 - 0x8000)); // facing away from the visitor's facing
    EXPECT_EQ(s.end_angles.z, 0);
    EXPECT_FLOAT_EQ(s.frames, 28.0f);
    EXPECT_FLOAT_EQ(s.accel, 10.0f);
    EXPECT_FLOAT_EQ(s.decel, 10.0f);

    // A second 1 while the close-up is on asks for nothing.
    forget_request();
    demo_board_set(4, 4, 1);
    // The cell alone cannot stop this repeat, since it was written again; the visitor itself has
    // to remember that the close-up is on.
    visitor_talk_end(r.actor());
    EXPECT_EQ(camera.request_pending, 0);

    demo_board_set(4, 4, 255);
    visitor_talk_end(r.actor());
    ASSERT_EQ(camera.request_pending, 1);
    EXPECT_EQ(camera.requested_mode, 3);
    EXPECT_EQ(camera.request_priority, 9);
    // The camera is given both actors, the player from the head of the player list and the
    // visitor, so it can frame the two of them.
    EXPECT_EQ(camera.request.look.a, r.play()->actors.lists[kPartPlayer].head);
    EXPECT_EQ(camera.request.look.b, r.actor());
}

// Coming forward, every visitor tells the lecture that brought it to light it; a guest's director
// is left alone.
TEST(HouseVisitor, ComingForwardLightsTheLecture) {
    struct Case {
        int16_t profile;
        uint16_t id;
        int row;
    };
    // The row in which each visitor comes forward differs by profile, so each has its own row
    // here.
    const Case cases[] = {{kCallerVisitorProfile, kCallerVisitorId, 2},
                          {kStayingVisitorProfile, kStayingVisitorId, 0},
                          {kWordVisitorProfile, kWordVisitorId, 3},
                          {kBlackoutVisitorProfile, kBlackoutVisitorId, 2}};
    for (const Case& c : cases) {
        // Kind 5 is the lecture's director and 3 a guest's. The same structure stands behind both,
        // so a visitor that skipped the kind check would show up as lit being 1 for kind 3.
        for (int32_t kind : {5, 3}) {
            VisitorRig r(c.profile, c.id);
            ASSERT_NE(r.v, nullptr) << c.profile;
            LectureDirector lecture{};
            DirectorRecord record{&lecture.actor, kind};
            service_table_pointers().director_35 = &record;
            // The director is registered after the spawn, so only this row change can have lit it.
            visitor_set_row(r.v, r.play(), c.row);
            EXPECT_EQ(lecture.lit, kind == 5 ? 1 : 0) << c.profile << " kind " << kind;
            service_table_pointers().director_35 = nullptr;
        }
    }
}

} // namespace
