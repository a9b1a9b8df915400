// A start played by a player who does not press on at once: the whole program on the synthetic
// disc and world, headless with a fixed step, a pad script that waits before the next press where
// a character is about to lead the player, and a save that cannot be loaded and cannot be saved
// over.
#include "fixtures/new_player_script.h"
#include "fixtures/town_world.h"
#include "support/game/town_save.h"
#include "support/test_paths.h"
#include "synthetic_disc_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fx = orv::fixtures;

using orv::test::has;
using orv::test::ProgramRun;
using orv::test::run_program;

// One run of the program from a data folder of its own (with the town save when `saved`).
struct StartRun {
    orv::test::TempDir home{"game_start"};
    orv::test::SyntheticDiscRun disc;
    std::string script;
    ProgramRun result;
    StartRun(std::string pad, bool saved) : disc(orv::test::write_synthetic_disc_run(home.path())), script(pad) {
        std::ofstream(home / "game_data.txt") << fx::game_data_text(fx::town_world());
        std::ofstream(home / "pad.txt") << script;
        if (saved) orv::game_test::write_town_save((home / "data").string());
    }
};

// Runs every script at once, each in its own program.
void play_all(std::vector<std::unique_ptr<StartRun>>& runs) {
    std::vector<std::thread> threads;
    for (auto& r : runs) threads.emplace_back([&r] { r->result = run_program(r->home, r->disc); });
    for (std::thread& t : threads) t.join();
}

// The new player's script up to and with the line `line` (empty when it has none).
std::string new_player_up_to(const std::string& line) {
    const std::string script = fx::new_player_pad_script();
    const size_t at = script.find(line + "\n");
    return at == std::string::npos ? std::string{} : script.substr(0, at + line.size() + 1);
}

// The new player's script up to and with the line `after`, a wait of `frames`, then the script on
// up to and with the line `until`, and quit.
std::string new_player_waiting(const std::string& after, int frames, const std::string& until) {
    const std::string head = new_player_up_to(after), whole = new_player_up_to(until);
    if (head.empty() || whole.size() <= head.size()) return {};
    return head + "wait frames " + std::to_string(frames) + "\n" + whole.substr(head.size()) + "quit\n";
}

void expect_reached(const StartRun& r, const std::string& step) {
    SCOPED_TRACE(r.script);
    ASSERT_TRUE(r.result.ended) << "the script did not end the run\n" << r.result.out;
    EXPECT_TRUE(WIFEXITED(r.result.status) && WEXITSTATUS(r.result.status) == 0) << r.result.out;
    EXPECT_FALSE(has(r.result.out, "timed out")) << r.result.out;
    EXPECT_TRUE(has(r.result.out, "[PC] pad script: " + step + " (")) << r.result.out;
}

// After the money is handed over the shop's owner thanks the player and, once the player reads
// on, walks away; the house is the player's when he has gone. A player who reads on only after
// about twenty seconds (a villager walks by the owner meanwhile) is let go all the same: the owner
// talking with the player is no partner for a villager's chat, which would take the owner's turn
// away from him as the talk ends and leave him and the player standing for good.
TEST(GameStart, APlayerWhoWaitsAfterHandingOverTheMoneyMovesIn) {
    std::vector<std::unique_ptr<StartRun>> runs;
    for (const int frames : {1180, 1190, 1200}) {
        const std::string head = new_player_up_to("log money handed over");
        ASSERT_FALSE(head.empty());
        runs.push_back(
            std::make_unique<StartRun>(head + "wait frames " + std::to_string(frames) +
                                           "\nrepeat press A every 30 until action 7 within 3000\nlog moved in\nquit\n",
                                       false));
    }
    play_all(runs);
    for (const auto& r : runs) expect_reached(*r, "moved in");
}

// The other characters who lead the player at the start let the player go whenever the player
// reads on: the train's companion to the car's door, the station's attendant to the platform and
// the figure in front of the house to the save room, with the player waiting from none to 1600
// frames before the press that starts the walk.
TEST(GameStart, TheLedWalksOfTheStartEndWhateverThePlayerWaits) {
    const std::string to_the_figure = R"(wait scene 33 within 3000
repeat press START every 30 until scene 27 within 4000
repeat press A every 20 until scene 7 within 3000
wait frames 120
walk to 1960 1540 within 900
walk to 1985 1540 within 300
press A
wait frames 60
)";
    struct Walk {
        const char* after;
        const char* until;
        bool saved;
    };
    const Walk walks[] = {{"log town named", "log new town", false},
                          {"log new town", "log off the train", false},
                          {nullptr, "log save room", true}};
    for (const Walk& walk : walks) {
        std::vector<std::unique_ptr<StartRun>> runs;
        for (const int frames : {0, 400, 800, 1200, 1600}) {
            const std::string pad =
                walk.after != nullptr
                    ? new_player_waiting(walk.after, frames, walk.until)
                    : to_the_figure + "wait frames " + std::to_string(frames) +
                          "\nrepeat press A every 20 until scene 34 within 3000\nlog save room\nquit\n";
            ASSERT_FALSE(pad.empty()) << walk.until;
            runs.push_back(std::make_unique<StartRun>(pad, walk.saved));
        }
        play_all(runs);
        for (const auto& r : runs) expect_reached(*r, std::string(walk.until).substr(4));
    }
}

// From the title START into the start-of-play room, where the host's first answer opens the
// clock window.
const std::string kToTheClockWindow = R"(wait scene 33 within 3000
repeat press START every 30 until scene 28 within 1500
log start room
repeat press A every 30 until menu 1 within 3000
)";

// A town save that is damaged and has no backup: START at the title leads to the start-of-play
// room (scene 28), whose host greets the player; its first answer opens the clock window.
TEST(GameStart, ADamagedSaveWithoutABackupStartsInTheStartOfPlayRoom) {
    std::vector<std::unique_ptr<StartRun>> runs;
    runs.push_back(std::make_unique<StartRun>(kToTheClockWindow + "log clock window\nquit\n", true));
    const std::filesystem::path save = runs[0]->home / "data" / "save" / "card_a" / "Hollowmeresave_RIZA.tsi";
    ASSERT_TRUE(std::filesystem::exists(save));
    const auto size = std::filesystem::file_size(save);
    std::ofstream(save, std::ios::binary | std::ios::trunc) << std::string(size, '\x5A');
    play_all(runs);
    const StartRun& r = *runs[0];
    expect_reached(r, "clock window");
    EXPECT_TRUE(has(r.result.out, "[PC] scene 28 starts: player at (100, 0, 120)")) << r.result.out;
    EXPECT_FALSE(has(r.result.out, "holds no scene")) << r.result.out;
}

// The same with a town save damaged only in part (4 KiB overwritten in the middle) and no backup:
// going on from the start-of-play room leads to the first-start host, whose save is refused, as
// every save is while the home town cannot be used. A notice over the game names the file and says
// that it is kept as it is and how to start a new town or recover it; once it is read (Space, as
// on the keyboard), the host says that the town could not be saved, play goes back to the title
// and START leads to the start-of-play room again. The file stays byte for byte, with nothing
// written beside it.
TEST(GameStart, ADamagedSaveWithoutABackupIsToldAndPlayGoesOn) {
    std::vector<std::unique_ptr<StartRun>> runs;
    runs.push_back(std::make_unique<StartRun>(kToTheClockWindow + R"(wait frames 30
press START
wait menu 0 within 600
repeat press A every 30 until scene 19 within 4000
log first start
repeat press A every 30 until interface 1 within 4000
log notice
key Space
wait interface 0 within 600
log notice read
repeat press A every 30 until state 5 within 3000
log title
wait scene 33 within 3000
repeat press START every 30 until scene 28 within 1500
log start room again
quit
)",
                                              true));
    const std::filesystem::path folder = runs[0]->home / "data" / "save" / "card_a";
    const std::filesystem::path save = folder / "Hollowmeresave_RIZA.tsi";
    ASSERT_TRUE(std::filesystem::exists(save));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        ASSERT_EQ(entry.path(), save) << "the save has no backup";
    {
        std::fstream file(save, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(100000);
        std::string block(4096, '\0');
        for (size_t i = 0; i < block.size(); i++) block[i] = static_cast<char>(i * 37 + 11);
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    const std::string damaged = orv::test::read_file(save);
    play_all(runs);
    const StartRun& r = *runs[0];
    expect_reached(r, "start room again");
    EXPECT_TRUE(has(r.result.out, "[PC] TSI save: refused: the home town '" + save.string() +
                                      "' could not be loaded and is kept as it is"))
        << r.result.out;
    EXPECT_TRUE(has(r.result.out, "Notice shown: Town Save Cannot Be Loaded: Your town's save, " + save.string() +
                                      ", could not be loaded, nor could any backup of it. Orvelan keeps the file as "
                                      "it is and writes no save over it"))
        << r.result.out;
    EXPECT_TRUE(has(r.result.out, "To start a new town, quit Orvelan, move the file out of its folder"))
        << r.result.out;
    EXPECT_TRUE(has(r.result.out, "To recover the town, quit Orvelan and put a good copy of the file in its place"))
        << r.result.out;
    EXPECT_EQ(orv::test::read_file(save), damaged);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    EXPECT_EQ(files, std::vector<std::filesystem::path>{save});
}

} // namespace
