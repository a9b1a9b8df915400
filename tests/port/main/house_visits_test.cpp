// The whole program at the player houses and a villager's, on the synthetic disc and world,
// headless with a fixed step: the visitor who lectures a player who quit without saving, met at the
// start after such a quit; the figure of the house the player bought, when that is the right-hand
// house, and the figure of a house nobody owns; the way out of a villager's room played with the
// keyboard.
#include "fixtures/new_player_script.h"
#include "fixtures/town_world.h"
#include "support/test_paths.h"
#include "synthetic_disc_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fx = orv::fixtures;

using orv::test::has;
using orv::test::ProgramRun;
using orv::test::run_program;
using orv::test::scene_starts;
using orv::test::script_up_to;

// A data folder of its own on the synthetic disc and world, played by one script after another.
struct Visits {
    orv::test::TempDir home{"house_visits"};
    orv::test::SyntheticDiscRun disc;
    Visits() : disc(orv::test::write_synthetic_disc_run(home.path())) {
        std::ofstream(home / "game_data.txt") << fx::game_data_text(fx::town_world());
        // The Null backend by the offscreen driver rather than by the renderer setting, whose
        // notice would take the Return meant for the menu bar.
        std::ofstream(home / "data" / "config.json", std::ios::trunc) << R"({"$version": 2})";
    }
    ProgramRun play(const std::string& script) {
        std::ofstream(home / "pad.txt", std::ios::trunc) << script;
        return run_program(home, disc);
    }
};

// The run ended by itself with exit code 0, its script went through, and no talk asked for a
// message the texts lack.
void expect_played(const ProgramRun& r) {
    ASSERT_TRUE(r.ended) << "the run did not end\n" << r.out;
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << "\n" << r.out;
    EXPECT_FALSE(has(r.out, "timed out")) << r.out;
    EXPECT_FALSE(has(r.out, "The game's texts hold no message")) << r.out;
    EXPECT_FALSE(has(r.out, "[ERROR")) << r.out;
}

// The player's place of the report "TEXT (scene S, player at (X, Y, Z), ...)": false when the run
// has no such report.
bool place_of(const std::string& out, const std::string& text, int* scene, float* x, float* z) {
    const std::string marker = "[PC] pad script: " + text + " (";
    const size_t at = out.find(marker);
    float y = 0.0f;
    return at != std::string::npos &&
           std::sscanf(out.c_str() + at + marker.size(), "scene %d, player at (%f, %f, %f)", scene, x, &y, z) == 4;
}

// The villagers' line that follows the report "TEXT (...)", empty when none does.
std::string villagers_after(const std::string& out, const std::string& text) {
    const size_t at = out.find("[PC] pad script: " + text + " (");
    if (at == std::string::npos) return {};
    const std::string marker = "[PC] pad script: villagers:";
    const size_t next = out.find(marker, at);
    return next == std::string::npos ? std::string{} : out.substr(next, out.find('\n', next) - next);
}

// Quits by the port's menu bar without saving: F1, right twice to its Quit, Return, and the
// question's Quit button (right of Cancel), Return. A run that goes on says so and quits.
const std::string kQuitByTheMenuBar = R"(wait frames 120
log before quitting
key F1
wait interface 1 within 300
key Right
key Right
key Return
wait frames 30
key Right
key Return
wait frames 300
log still running
quit
)";

// A new player saves; the next session quits by F1 and Quit without saving; at the third start the
// visitor who lectures a player who quit without saving (the caller in its first form, 0xD07C)
// comes to the player in front of the house and talks; the talk is read to its end, the visitor
// leaves and the player walks.
TEST(HouseVisits, ThePlayerWhoQuitWithoutSavingIsLecturedAndThenWalksOn) {
    Visits v;
    const ProgramRun saved = v.play(fx::new_player_pad_script() + "quit\n");
    expect_played(saved);
    ASSERT_TRUE(has(saved.out, "TSI save: written")) << saved.out;
    if (HasFailure()) return;

    const ProgramRun quit = v.play(fx::saved_player_pad_script() + kQuitByTheMenuBar);
    expect_played(quit);
    const size_t before_quitting = quit.out.find("[PC] pad script: before quitting (");
    ASSERT_NE(before_quitting, std::string::npos) << quit.out;
    EXPECT_FALSE(has(quit.out, "[PC] pad script: still running")) << quit.out;
    EXPECT_EQ(quit.out.find("TSI save: written", before_quitting), std::string::npos) << quit.out;
    if (HasFailure()) return;

    const ProgramRun lectured = v.play(fx::saved_player_pad_script() + R"(wait action 65 within 1200
log lectured
repeat press A every 30 until action 7 within 3000
log lecture over
wait frames 120
log visitor gone
stick 0 -100 60
log walked
quit
)");
    expect_played(lectured);
    EXPECT_EQ(scene_starts(lectured.out).back(), "7 starts: player at (2128, 120, 1488)") << lectured.out;
    EXPECT_TRUE(has(villagers_after(lectured.out, "lectured"), " D07C (")) << lectured.out;
    EXPECT_FALSE(has(villagers_after(lectured.out, "visitor gone"), " D07C (")) << lectured.out;
    int scene = 0;
    float x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;
    ASSERT_TRUE(place_of(lectured.out, "visitor gone", &scene, &x0, &z0)) << lectured.out;
    ASSERT_TRUE(place_of(lectured.out, "walked", &scene, &x1, &z1)) << lectured.out;
    EXPECT_EQ(scene, 7);
    EXPECT_GT(std::abs(x1 - x0) + std::abs(z1 - z0), 40.0f) << lectured.out;
}

// The new player's script with a line replaced by another; empty when the script lacks the line.
std::string with_line(const std::string& script, const std::string& line, const std::string& instead) {
    const size_t at = script.find(line + "\n");
    if (at == std::string::npos) return {};
    return script.substr(0, at) + instead + "\n" + script.substr(at + line.size() + 1);
}

// A new player who buys the right-hand house (house 1, its door at (2369, 1474)): after the room the
// player comes out in front of it, and its own figure, in front of it east of the way to its door
// at (2460, 1540), walked up to from the right, leads the player into the save room. The next start
// is in front of house 1 (2352, 1488); there the figure of house 0, which nobody owns, says its
// line when spoken to, and the talk ends.
TEST(HouseVisits, TheFigureOfTheRightHandHouseLeadsItsBuyerIn) {
    std::string script = fx::new_player_pad_script();
    for (const auto& [line, instead] : std::vector<std::pair<std::string, std::string>>{
             {"walk to 2150 1510 within 600", "walk to 2330 1510 within 600"},
             {"walk to 2121 1481 within 300", "walk to 2359 1481 within 300"},
             {"walk to 2100 1560 within 300", "walk to 2240 1560 within 600"},
             {"walk to 1960 1880 within 1500", "walk to 2520 1880 within 1500"},
             {"walk to 1960 1540 within 1500", "walk to 2520 1540 within 1500"},
             {"walk to 1985 1540 within 300", "walk to 2500 1540 within 300"}}) {
        script = with_line(script, line, instead);
        ASSERT_FALSE(script.empty()) << "the new player's script has no line \"" << line << "\"";
    }
    Visits v;
    const ProgramRun bought = v.play(script + "quit\n");
    expect_played(bought);
    const std::vector<std::string> scenes = scene_starts(bought.out);
    ASSERT_GE(scenes.size(), 6u) << bought.out;
    EXPECT_EQ(scenes[4], "20 starts: player at (120, 0, 220)") << bought.out;
    // Out of the room in front of house 1, at house 0's (2108, 1468) mirrored about the block's
    // middle (x 2240), as the report shows it (whole units, cut toward zero).
    int out_x = 0, out_y = 0, out_z = 0;
    ASSERT_EQ(std::sscanf(scenes[5].c_str(), "7 starts: player at (%d, %d, %d)", &out_x, &out_y, &out_z), 3)
        << scenes[5];
    EXPECT_NEAR(out_x, 2372, 1) << scenes[5];
    EXPECT_EQ(out_z, 1468) << scenes[5];
    EXPECT_EQ(scenes.back(), "34 starts: player at (100, 0, 120)") << bought.out;
    int scene = 0;
    float x = 0.0f, z = 0.0f;
    ASSERT_TRUE(place_of(bought.out, "at the figure", &scene, &x, &z)) << bought.out;
    EXPECT_GT(x, 2460.0f) << bought.out;
    EXPECT_TRUE(has(bought.out, "TSI save: written")) << bought.out;
    if (HasFailure()) return;

    const ProgramRun again = v.play(fx::saved_player_pad_script() + R"(walk to 2240 1600 within 900
walk to 1960 1600 within 900
walk to 1960 1540 within 600
walk to 1985 1540 within 300
log at the figure of house 0
repeat press A every 20 until action 65 within 600
log spoken to
repeat press A every 20 until action 7 within 3000
log talk over
quit
)");
    expect_played(again);
    EXPECT_EQ(scene_starts(again.out).back(), "7 starts: player at (2352, 120, 1488)") << again.out;
    EXPECT_TRUE(has(again.out, "[PC] pad script: talk over (scene 7")) << again.out;
}

// In the villager's room the keyboard's D takes the player to the right wall, which holds, and S to
// the front edge, which holds; S with A held slides the player along the front edge into the door
// in its middle, and out in front of the villager's house (its door spot (2260, 1880)).
TEST(HouseVisits, TheVillagersRoomIsLeftByItsDoorWithTheKeyboard) {
    const std::string head = script_up_to(fx::new_player_pad_script(), "log in the villager room");
    ASSERT_FALSE(head.empty());
    Visits v;
    const ProgramRun r = v.play(head + R"(hold keys D 100
log at the right wall
hold keys S 60
log at the front edge
hold keys S A 240
wait scene 7 within 60
log out by the keyboard
quit
)");
    expect_played(r);
    int scene = 0;
    float x = 0.0f, z = 0.0f;
    ASSERT_TRUE(place_of(r.out, "at the right wall", &scene, &x, &z)) << r.out;
    EXPECT_EQ(scene, 6);
    EXPECT_GT(x, 280.0f) << r.out;
    EXPECT_LT(x, 320.0f) << r.out;
    ASSERT_TRUE(place_of(r.out, "at the front edge", &scene, &x, &z)) << r.out;
    EXPECT_EQ(scene, 6);
    EXPECT_GT(z, 290.0f) << r.out;
    EXPECT_LT(z, 320.0f) << r.out;
    const std::vector<std::string> scenes = scene_starts(r.out);
    ASSERT_GE(scenes.size(), 2u) << r.out;
    EXPECT_EQ(scenes[scenes.size() - 2], "6 starts: player at (160, 0, 300)") << r.out;
    EXPECT_EQ(scenes.back(), "7 starts: player at (2260, 120, 1880)") << r.out;
}

} // namespace
