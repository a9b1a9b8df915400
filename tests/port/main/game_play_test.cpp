// The whole program plays the synthetic town: on the synthetic disc with its asset rows, the
// synthetic world's game data and a save of that town written into its data folder, a scripted
// pad takes it from the title into play (START at the title, A through the start-up host's
// conversation), walks the player in the town, opens and closes the pockets, goes into the shop
// by its door and out by its exit, then saves and quits as a player does: the figure in front of
// the player's house leads the player in through the door to the save attendant, who saves the
// town when asked to save and stop. Headless as the title walk is: SDL's offscreen driver, the
// null graphics backend, a fixed date and time, a fixed frame step.
#include "fixtures/disc_builder.h"
#include "fixtures/game_disc.h"
#include "fixtures/new_player_script.h"
#include "fixtures/town_world.h"
#include "support/game/town_save.h"
#include "support/test_paths.h"
#include "synthetic_disc_run.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace stdfs = std::filesystem;
namespace fx = orv::fixtures;

using orv::test::has;
using orv::test::ProgramRun;
using orv::test::read_file;
using orv::test::run_program;
using orv::test::scene_starts;

// The rest of the line after the first `marker`, or empty.
std::string line_after(const std::string& text, const std::string& marker) {
    const size_t at = text.find(marker);
    if (at == std::string::npos) return {};
    const size_t from = at + marker.size();
    return text.substr(from, text.find('\n', from) - from);
}

// The pad script: START through the title, A through the start-up host's conversation into the
// town; out of house 0, a few steps, the pockets opened and closed; around the shop to its door,
// walking in; in the shop to its exit unit and out again; east to house 0's figure at (2020, 1540),
// facing it, and A through its talk (the owner's menu: go inside; yes) until the figure's walk to
// the door and the house lead into the save room; there A through the attendant's talk: save and
// stop (the first answer), on through its lines to the end of the talk, and quit.
const std::string kPadScript = R"(# title
wait scene 33 within 3000
repeat press START every 30 until scene 27 within 4000
log host room
repeat press A every 20 until scene 7 within 3000
log town
wait frames 120
log out of the house
stick -100 0 30
press START
wait frames 60
log pockets open
press B
wait frames 60
log pockets closed
walk to 1700 1600 within 900
log below the shop
walk to 1500 1600 within 600
walk to 1520 1580 within 300
walk to 1560 1532 within 300
wait scene 9 within 600
log shop
wait frames 120
log in the shop
walk to 180 340 within 600
wait scene 7 within 600
log back in town
wait frames 60
log after the shop
walk to 1960 1540 within 900
)" + fx::house_figure_save_steps() +
                               "quit\n";

// The profile table slots the walk constructs from (the census counts by slot: the indoor villager
// controller of slot 34 has the town's controller's profile id 32): the player, the town's controls
// (field background, villager controller, effect controller, shop renovation, block spawner, event
// manager, weather, structure control, villager set manager), the town's villagers, villager
// houses, player houses and shop, house 0's figure, the shop interior's furniture manager, indoor
// villager controller, goods, room, room items and keeper, the start-up host, the title logo and
// the save attendant.
constexpr int kExpectedProfiles[] = {0,  4,  10, 11, 32, 33, 34, 37,  40,  41,  42,  43,
                                     49, 51, 52, 53, 55, 66, 69, 102, 113, 115, 171, 176};
// The town's controls, which must step, the villager controller of slot 32 among them.
constexpr int kTownControls[] = {4, 32, 33, 41, 49, 52, 55, 69, 115};

// Each "[PC] pad script: TEXT (place)" report by TEXT: the place, and the villagers' line that
// follows it.
struct Report {
    std::string place, villagers;
};
std::map<std::string, Report> reports(const std::string& out) {
    std::map<std::string, Report> r;
    const std::string marker = "[PC] pad script: ";
    for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1)) {
        const size_t from = at + marker.size(), eol = out.find('\n', from);
        const std::string line = out.substr(from, eol - from);
        if (line.rfind("villagers:", 0) == 0) continue;
        const size_t open = line.find(" (scene ");
        if (open == std::string::npos) continue;
        Report& report = r[line.substr(0, open)];
        report.place = line.substr(open + 2);
        const std::string villagers = marker + "villagers:";
        const size_t next = out.find(marker, eol);
        if (next != std::string::npos && out.compare(next, villagers.size(), villagers) == 0)
            report.villagers = out.substr(next + marker.size(), out.find('\n', next) - next - marker.size());
    }
    return r;
}

// slot -> (constructed, moved) from the census line.
std::map<int, std::pair<int, int>> census_of(const std::string& census) {
    std::map<int, std::pair<int, int>> m;
    std::istringstream in(census.substr(census.find(')') + 1));
    std::string item;
    while (in >> item) {
        int profile = 0, made = 0, moved = 0;
        if (std::sscanf(item.c_str(), "%d:%d/%d", &profile, &made, &moved) == 3) m[profile] = {made, moved};
    }
    return m;
}

// villager name -> position text, from "villagers: E000 (x, z) ...; effect types seen: ...".
std::map<std::string, std::string> villagers_of(const std::string& line) {
    std::map<std::string, std::string> v;
    const std::string list = line.substr(0, line.find(';'));
    for (size_t at = list.find(" E"); at != std::string::npos; at = list.find(" E", at + 1))
        v[list.substr(at + 1, 4)] = list.substr(at + 6, list.find(')', at) - at - 5);
    return v;
}

// A new player's first start: no save in the data folder; START at the title leads to the
// first-start host's room (scene 19), whose host founds the new town and sends the player to the
// train (scene 15); the companion there asks the clock, the player's name and the town's name in
// its windows and, at the end of the ride, sends the player through the car's door to the
// station of the founded town (scene 7). There the player moves in: the station attendant
// welcomes them, the shop's owner leads them to the houses, they knock at house 0, go in (scene
// 20) and out, and hand over their money, after which the house is theirs; once a villager has
// met them, they knock at the villager's house on the houses block's site, go into its room
// (scene 6), where the villager stands, and out again; then the figure in front of their house
// leads them in to the save attendant (scene 34), who saves the town. A second run starts from that save into the town in front of house 0.
//
// The same start is played at once on a 16:9 window (the render size follows the window on the
// null backend): the wider picture draws more, but the game's state is that of the 4:3 window at
// every step of the script: the same scenes, the same player's and villagers' places.
struct NewPlayerStart {
    orv::test::TempDir home{"new_player"};
    orv::test::SyntheticDiscRun run;
    std::string window;
    ProgramRun first, again;
    explicit NewPlayerStart(int width, int height)
        : run(orv::test::write_synthetic_disc_run(home.path())),
          window("--cvar video.windowWidth=" + std::to_string(width) +
                 " --cvar video.windowHeight=" + std::to_string(height)) {
        std::ofstream(home / "game_data.txt") << fx::game_data_text(fx::town_world());
    }
    void play_first() {
        std::ofstream(home / "pad.txt", std::ios::trunc) << fx::new_player_pad_script() << "quit\n";
        first = run_program(home, run, window);
    }
    void play_again() {
        std::ofstream(home / "pad.txt", std::ios::trunc) << fx::saved_player_pad_script() << "quit\n";
        again = run_program(home, run, window);
    }
};

// Every report of `wide` is the report of `square` at the same step, with the same villagers.
void expect_same_states(const std::string& square, const std::string& wide) {
    EXPECT_FALSE(has(wide, "Render size")) << "the render size left the window's 16:9\n" << wide;
    EXPECT_EQ(scene_starts(wide), scene_starts(square));
    const auto a = reports(square), b = reports(wide);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [step, report] : a) {
        SCOPED_TRACE(step);
        ASSERT_EQ(b.count(step), 1u);
        EXPECT_EQ(b.at(step).place, report.place);
        EXPECT_EQ(b.at(step).villagers, report.villagers);
    }
}

TEST(GamePlay, ANewPlayersFirstStartFoundsATownMovesInAndSaves) {
    NewPlayerStart square(640, 480), wide(1280, 720);
    std::thread wide_first([&] { wide.play_first(); });
    square.play_first();
    wide_first.join();
    const ProgramRun& r = square.first;
    ASSERT_TRUE(r.ended) << "the script did not end the run\n" << r.out;
    const std::string& out = r.out;
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << "\n" << out;
    EXPECT_FALSE(has(out, "timed out")) << out;
    // The scenes in the order they start: the title demo's town, the first-start host's room
    // (its player entry at (100, 140)), the train (the host's exit: (120, 340)), the town at the
    // move-in's station place (1970, 760) on ground one height level (120) up (a generated town
    // has one cliff, and the station's block lies above it), house 0's room at its entry
    // (120, 220), the town again in front of house 0 by the way out the door remembered, the
    // villager's room at the entry its house's door names (160, 300), the town again at the
    // house's door spot (x, ground, z + 60) of the house at (2260, 1820), and the save room at
    // (100, 120), entered by the figure's door.
    EXPECT_EQ(scene_starts(out),
              (std::vector<std::string>{"33 starts: player at (1620, 0, 1620)", "19 starts: player at (100, 0, 140)",
                                        "15 starts: player at (120, 0, 340)", "7 starts: player at (1970, 120, 760)",
                                        "20 starts: player at (120, 0, 220)", "7 starts: player at (2108, 120, 1468)",
                                        "6 starts: player at (160, 0, 300)", "7 starts: player at (2260, 120, 1880)",
                                        "34 starts: player at (100, 0, 120)"}))
        << out;
    EXPECT_FALSE(has(out, "holds no scene")) << out;
    // The new town was founded for player 0 once, before the train.
    const size_t founded = out.find("player no -- 0");
    ASSERT_NE(founded, std::string::npos) << out;
    EXPECT_EQ(out.find("player no --", founded + 1), std::string::npos) << out;
    EXPECT_LT(founded, out.find("[PC] scene 15 starts")) << out;
    const auto r_steps = reports(out);
    for (const char* step : {"first start",
                             "train",
                             "name window",
                             "name given",
                             "town name window",
                             "town named",
                             "new town",
                             "off the train",
                             "met at the station",
                             "led to the houses",
                             "at the houses",
                             "in the house",
                             "out of the house",
                             "pockets for the money",
                             "moved in",
                             "villager met",
                             "at the villager's door",
                             "villager room",
                             "in the villager room",
                             "back from the villager",
                             "at the figure",
                             "save room",
                             "after the save"})
        EXPECT_EQ(r_steps.count(step), 1u) << step << "\n" << out;
    // In its room the visited villager, one of the town's, stands alone on the unit (7, 4) its
    // house's spawn entry names, at (300, 180); it is the villager who lives in the town.
    if (r_steps.count("in the villager room") == 1 && r_steps.count("at the villager's door") == 1) {
        const auto room = villagers_of(r_steps.at("in the villager room").villagers);
        ASSERT_EQ(room.size(), 1u) << r_steps.at("in the villager room").villagers;
        const auto& [name, at] = *room.begin();
        EXPECT_EQ(at, "(300, 180)") << name;
        EXPECT_EQ(villagers_of(r_steps.at("at the villager's door").villagers).count(name), 1u)
            << r_steps.at("at the villager's door").villagers;
    }
    // The shop's owner brings the player down from the station's block to the houses' block
    // (z 1280 and on).
    if (r_steps.count("at the houses") == 1) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        const std::string& place = r_steps.at("at the houses").place;
        ASSERT_EQ(std::sscanf(place.c_str(), "scene 7, player at (%f, %f, %f)", &x, &y, &z), 3) << place;
        EXPECT_GT(z, 1280.0f) << place;
    }
    // The town is saved once, in the save room, and only there.
    const size_t saved = out.find("TSI save: written");
    ASSERT_NE(saved, std::string::npos) << out;
    EXPECT_GT(saved, out.find("[PC] scene 34 starts")) << out;
    EXPECT_FALSE(has(out, "[ERROR")) << out;
    EXPECT_FALSE(has(out, "[FATAL")) << out;
    // The census of the segments the program sets: in the town, in the house with its furniture,
    // with the player in view and over the pockets, the world's lists read their textures,
    // palettes and matrices through segments the program lent, and the program lent every one
    // it set; no read refused, no segment set over memory it did not lend.
    for (const ProgramRun* run : {&square.first, &wide.first}) EXPECT_FALSE(has(run->out, "did not lend")) << run->out;
    ASSERT_TRUE(wide.first.ended) << "the script did not end the 16:9 run\n" << wide.first.out;
    expect_same_states(out, wide.first.out);
    if (HasFailure()) return;

    // Started again from the save: the title, the start-of-play host's room and the town, in
    // front of the player's own house 0 (2128, 1488) on its ground.
    std::thread wide_again([&] { wide.play_again(); });
    square.play_again();
    wide_again.join();
    const ProgramRun& again = square.again;
    ASSERT_TRUE(again.ended) << "the script did not end the run\n" << again.out;
    EXPECT_TRUE(WIFEXITED(again.status) && WEXITSTATUS(again.status) == 0) << again.status << "\n" << again.out;
    EXPECT_FALSE(has(again.out, "timed out")) << again.out;
    EXPECT_EQ(scene_starts(again.out),
              (std::vector<std::string>{"33 starts: player at (1620, 0, 1620)", "27 starts: player at (100, 0, 140)",
                                        "7 starts: player at (2128, 120, 1488)"}))
        << again.out;
    EXPECT_FALSE(has(again.out, "player no --")) << again.out;
    EXPECT_FALSE(has(again.out, "[ERROR")) << again.out;
    EXPECT_FALSE(has(again.out, "[FATAL")) << again.out;
    for (const ProgramRun* run : {&square.again, &wide.again}) EXPECT_FALSE(has(run->out, "did not lend")) << run->out;
    ASSERT_TRUE(wide.again.ended) << "the script did not end the 16:9 run\n" << wide.again.out;
    expect_same_states(again.out, wide.again.out);
}

// A script that cannot go on ends the program as a failure (exit code 1), having said why: a wait
// that runs out at the title, and a script refused at the start.
TEST(GamePlay, AScriptThatCannotGoOnEndsTheProgramAsAFailure) {
    struct Case {
        const char* script;
        const char* said;
    };
    const Case cases[] = {
        {"wait scene 99 within 30\n", "[PC] pad script: line 1 timed out: scene 99 did not come in 30 frames"},
        {"press A\njump\n", "refused: line 2: unknown step \"jump\""},
    };
    for (const Case& c : cases) {
        orv::test::TempDir home{"script_fails"};
        const orv::test::SyntheticDiscRun run = orv::test::write_synthetic_disc_run(home.path());
        std::ofstream(home / "game_data.txt") << fx::game_data_text(fx::town_world());
        std::ofstream(home / "pad.txt") << c.script;
        const ProgramRun r = run_program(home, run);
        ASSERT_TRUE(r.ended) << c.script << "the script did not end the run\n" << r.out;
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1) << c.script << r.status << "\n" << r.out;
        EXPECT_TRUE(has(r.out, c.said)) << c.script << r.out;
        EXPECT_FALSE(has(r.out, "[FATAL")) << c.script << r.out;
    }
}

// A window wider than the game's view covers shows the picture only that wide: 1.8 times its
// height (the 4:3 view widened by its culling margin, 350 at its reach of 1000), with bars at the
// sides. From the game's start the render size, which the game's wide-screen factor follows, is
// 1944x1080 on a 2560x1080 window and 2592x1440 on a 3440x1440 one (factor 4/3 / 1.8 = 0.7407);
// a 4:3 and a 16:9 window render at their own size. The title's town comes on each.
TEST(GamePlay, AWindowWiderThanTheGamesViewRendersOnlyThePictureItCovers) {
    struct Case {
        int width, height;
        const char* render; // null: the window's own size throughout
    };
    const Case cases[] = {{640, 480, nullptr},
                          {1280, 720, nullptr},
                          {2560, 1080, "Render size 1944x1080 (aspect factor 0.7407)"},
                          {3440, 1440, "Render size 2592x1440 (aspect factor 0.7407)"}};
    std::vector<ProgramRun> runs(std::size(cases));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(cases); i++)
        threads.emplace_back([&, i] {
            orv::test::TempDir home{"wide_window"};
            const orv::test::SyntheticDiscRun run = orv::test::write_synthetic_disc_run(home.path());
            std::ofstream(home / "game_data.txt") << fx::game_data_text(fx::town_world());
            std::ofstream(home / "pad.txt") << "wait scene 33 within 1800\nlog title\nquit\n";
            runs[i] = run_program(home, run,
                                  "--cvar video.windowWidth=" + std::to_string(cases[i].width) +
                                      " --cvar video.windowHeight=" + std::to_string(cases[i].height));
        });
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        const ProgramRun& r = runs[i];
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        ASSERT_TRUE(r.ended) << "the script did not end the run\n" << r.out;
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << "\n" << r.out;
        EXPECT_TRUE(has(r.out, "[PC] pad script: title (scene 33")) << r.out;
        if (c.render != nullptr) {
            EXPECT_TRUE(has(r.out, c.render)) << r.out;
            EXPECT_EQ(r.out.find("Render size"), r.out.rfind("Render size")) << "once, from the game's start\n"
                                                                             << r.out;
        } else {
            EXPECT_FALSE(has(r.out, "Render size")) << r.out;
        }
    }
}

// On the Null renderer that the data folder's settings ask for, at the default frame limit and on
// the wall clock (no --framelimit, no --fixed-step), a disc given on the command line starts the
// game as it does uncapped: the title comes. (Without a disc the program waits on the pre-launch
// screen, which the Null renderer cannot show: the notice says so.)
TEST(GamePlay, TheNullRendererStartsTheGameAtTheDefaultFrameLimit) {
    orv::test::TempDir home{"null_paced"};
    const orv::test::SyntheticDiscRun run = orv::test::write_synthetic_disc_run(home.path());
    ASSERT_TRUE(has(read_file(home / "data" / "config.json"), R"("video.renderer": "null")"));
    std::ofstream(home / "game_data.txt") << fx::game_data_text(fx::town_world());
    std::ofstream(home / "pad.txt") << "wait scene 33 within 1800\nlog title\nquit\n";
    const ProgramRun r = run_program(home, run, "", "");
    ASSERT_TRUE(r.ended) << "the script did not end the run\n" << r.out;
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "Software frame limit: 60 FPS")) << r.out;
    EXPECT_TRUE(has(r.out, "[PC] pad script: title (scene 33")) << r.out;
}

TEST(GamePlay, ProgramPlaysTheSyntheticTown) {
    orv::test::TempDir home{"play"};
    const auto started = std::chrono::steady_clock::now();
    const orv::test::SyntheticDiscRun run = orv::test::write_synthetic_disc_run(home.path());
    const stdfs::path disc = run.disc;
    std::ofstream(home / "game_data.txt") << fx::game_data_text(fx::town_world());
    std::ofstream(home / "pad.txt") << kPadScript;
    ASSERT_TRUE(orv::game_test::write_town_save((home / "data").string()));

    // The program runs until the script quits (or ten minutes pass on a slow, loaded machine,
    // when it is killed).
    const std::string out_file = (home / "out.txt").string();
    const std::string program =
        "exec env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.path().string() + "' XDG_DATA_HOME='" +
        (home / "xdg").string() + "' ORVELAN_ACCEPTED_DISC=" + run.accepted + " ORVELAN_ASSET_ROWS='" +
        (home / "rows.txt").string() + "' ORVELAN_GAME_DATA='" + (home / "game_data.txt").string() +
        "' ORVELAN_PAD_SCRIPT='" + (home / "pad.txt").string() + "'" +
        " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy stdbuf -oL -eL '" ORVELAN_BINARY "' --user-dir '" +
        (home / "data").string() + "' --log-dir '" + (home / "logs").string() +
        "' --time 10:00 --date 6/10/2003 --framelimit 0 --fixed-step '" + disc.string() + "' >'" + out_file + "' 2>&1";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(20);
         std::chrono::steady_clock::now() < until;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    const std::string out = read_file(out_file);
    std::printf("the run took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    ASSERT_TRUE(ended) << "the script did not end the run\n" << out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << out;
    EXPECT_FALSE(has(out, "timed out")) << out;
    const auto r = reports(out);
    for (const char* step :
         {"host room", "town", "out of the house", "pockets open", "pockets closed", "below the shop", "shop",
          "in the shop", "back in town", "after the shop", "at the figure", "save room", "after the save"})
        EXPECT_EQ(r.count(step), 1u) << step << "\n" << out;
    if (HasFailure()) return;

    // Out of house 0 in front of its door (2128, 1488); the pockets open over play (the menu's
    // process state not 0) and closed again.
    EXPECT_TRUE(has(out, "[PC] scene 7 starts: player at (2128, 0, 1488)")) << out;
    EXPECT_EQ(r.at("pockets open").place.find("menu 0)"), std::string::npos) << r.at("pockets open").place;
    EXPECT_NE(r.at("pockets closed").place.find("menu 0)"), std::string::npos) << r.at("pockets closed").place;
    // Into the shop at its entry (160, 300); out again at the place remembered at the door: the
    // shop stands at (1600, 1480), its door spot (-68.29, +68.29) from there, kept in whole units
    // (the interior's door table leads elsewhere, to (1411, 1668)).
    EXPECT_TRUE(has(out, "[PC] scene 9 starts: player at (160, 0, 300)")) << out;
    EXPECT_TRUE(has(out, "[PC] scene 7 starts: player at (1531, 0, 1548)")) << out;
    EXPECT_EQ(r.at("back in town").place.rfind("scene 7, player at (1531, 0, 1548)", 0), 0u)
        << r.at("back in town").place;

    // Through house 0's door into the save room at (100, 120); the talk there leaves the player in
    // the room (saving and stopping does not send the player out).
    EXPECT_TRUE(has(out, "[PC] scene 34 starts: player at (100, 0, 120)")) << out;
    EXPECT_EQ(r.at("after the save").place.rfind("scene 34, player at (100, 0, 120)", 0), 0u)
        << r.at("after the save").place;

    // Villagers move: one of the town's villagers stands at two places in the reports of one visit
    // to the town (a villager set anew into the field on the second visit stands elsewhere without
    // having walked).
    bool moved = false;
    for (const std::vector<const char*>& visit :
         {std::vector<const char*>{"out of the house", "pockets closed", "below the shop"},
          std::vector<const char*>{"back in town", "after the shop"}}) {
        std::map<std::string, std::set<std::string>> places;
        for (const char* step : visit)
            for (const auto& [name, at] : villagers_of(r.at(step).villagers)) places[name].insert(at);
        for (const auto& [name, at] : places) moved = moved || at.size() > 1;
    }
    EXPECT_TRUE(moved) << out;
    // Effects live in the town (the footsteps among them).
    const std::string town_effects = line_after(r.at("after the shop").villagers, "effect types seen:");
    EXPECT_FALSE(town_effects.empty()) << r.at("after the shop").villagers;

    // The slots the run constructed from, against those registered; the town's controls, the
    // shop's indoor villager controller and furniture manager step.
    const std::string census = line_after(out, "[PC] actor profiles constructed: ");
    std::printf("actor profiles constructed: %s\n", census.c_str());
    const auto constructed = census_of(census);
    for (const int profile : kExpectedProfiles) EXPECT_EQ(constructed.count(profile), 1u) << "profile " << profile;
    for (const int profile : kTownControls)
        EXPECT_GT(constructed.count(profile) ? constructed.at(profile).second : 0, 0) << "profile " << profile;
    EXPECT_GT(constructed.count(34) ? constructed.at(34).second : 0, 0) << "the indoor villager controller";
    EXPECT_GT(constructed.count(11) ? constructed.at(11).second : 0, 0) << "the furniture manager";
    EXPECT_GT(constructed.count(10) ? constructed.at(10).second : 0, 0) << "the house figure";
    EXPECT_GT(constructed.count(176) ? constructed.at(176).second : 0, 0) << "the save attendant";

    // The town was saved twice, at the start-up host and at the save attendant (after the player
    // came into the save room and before the talk there ended); the attendant's save reloads
    // byte-identical.
    const stdfs::path saved = home / "data" / "save" / "card_a" / "Hollowmeresave_RIZA.tsi";
    const std::string written = "TSI save: written successfully to " + saved.string();
    std::vector<size_t> saves;
    for (size_t at = out.find(written); at != std::string::npos; at = out.find(written, at + 1)) saves.push_back(at);
    ASSERT_EQ(saves.size(), 2u) << out;
    EXPECT_GT(saves[1], out.find("[PC] pad script: save room")) << out;
    EXPECT_LT(saves[1], out.find("[PC] pad script: after the save")) << out;
    const std::string first = read_file(saved);
    ASSERT_FALSE(first.empty());
    const stdfs::path again = home / "again.tsi";
    ASSERT_TRUE(orv::game_test::resave_town((home / "data").string(), saved.string(), again.string()));
    // Byte for byte but the image's write time (seconds since 2000, the word at 0x28), which is
    // the host machine's clock at the write.
    std::string second = read_file(again);
    ASSERT_EQ(first.size(), second.size());
    ASSERT_GT(first.size(), 0x2Cu);
    second.replace(0x28, 4, first, 0x28, 4);
    EXPECT_TRUE(first == second) << "the reloaded save differs";

    // No error, and every segment the program set lent what the world's lists read through it.
    EXPECT_FALSE(has(out, "[ERROR")) << out;
    EXPECT_FALSE(has(out, "[FATAL")) << out;
    EXPECT_FALSE(has(out, "did not lend")) << out;
}

} // namespace
