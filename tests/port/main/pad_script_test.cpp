// The scripted pad: its steps frame by frame against a game whose scene and state the test sets,
// and the lines it refuses.
#include "port/main/pad_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hmts::PadScript;

struct FakeGame {
    int32_t scene = -1, state = -1;
    std::vector<std::string> reports;
    bool quit = false;
    PadScript::Game game() {
        PadScript::Game g;
        g.holds = [this](PadScript::Condition c, int32_t v) {
            return c == PadScript::Condition::scene ? scene == v : state == v;
        };
        g.report = [this](const std::string& t) { reports.push_back(t); };
        g.quit = [this] { quit = true; };
        return g;
    }
};

PadScript parsed(const std::string& text) {
    PadScript s;
    std::string error;
    EXPECT_TRUE(PadScript::parse(text, s, error)) << error;
    return s;
}

TEST(PadScript, StepsRunFrameByFrameAndWaitForTheGame) {
    PadScript s = parsed("# start\nwait scene 7\nhold A 3\nwait frames 2\nstick -127 64 2 B\npress START\n"
                         "log done\nquit\n");
    FakeGame g;
    const PadScript::Game game = g.game();
    // Not yet in scene 7: released frames.
    for (int i = 0; i < 5; i++) EXPECT_EQ(s.frame(game).buttons, 0) << i;
    g.scene = 7;
    std::vector<uint16_t> buttons;
    std::vector<int> sticks;
    while (!s.done()) {
        const PADStatusRecord r = s.frame(game);
        buttons.push_back(r.buttons);
        sticks.push_back(r.stick_x);
    }
    // A (0x0100) three frames, two released, B (0x0200) with the stick two, START (0x1000) two
    // and two released; then the log and the quit in the frame after.
    const std::vector<uint16_t> want = {0x100, 0x100, 0x100, 0, 0, 0x200, 0x200, 0x1000, 0x1000, 0, 0, 0};
    EXPECT_EQ(buttons, want);
    EXPECT_EQ(sticks[5], -127);
    EXPECT_EQ(sticks[7], 0);
    EXPECT_EQ(g.reports, std::vector<std::string>{"done"});
    EXPECT_TRUE(g.quit);
}

TEST(PadScript, ARepeatedPressStopsWhenTheStateComesAndAWaitTimesOut) {
    PadScript s = parsed("repeat press A every 5 until state 2 within 100\nwait scene 9 within 3\n");
    FakeGame g;
    const PadScript::Game game = g.game();
    std::vector<uint16_t> buttons;
    for (int i = 0; i < 11; i++) buttons.push_back(s.frame(game).buttons);
    // Pressed on frames 0-1, 5-6 and 10 of each period of five.
    EXPECT_EQ(buttons, (std::vector<uint16_t>{0x100, 0x100, 0, 0, 0, 0x100, 0x100, 0, 0, 0, 0x100}));
    g.state = 2;
    for (int i = 0; i < 3; i++) EXPECT_EQ(s.frame(game).buttons, 0);
    EXPECT_FALSE(g.quit);
    s.frame(game); // the fourth frame of the wait runs out
    EXPECT_TRUE(g.quit);
    ASSERT_EQ(g.reports.size(), 1u);
    EXPECT_EQ(g.reports[0], "line 2 timed out: scene 9 did not come in 3 frames");
    EXPECT_TRUE(s.done());
}

TEST(PadScript, BadLinesAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"hold A\n", "line 1: unknown step \"hold A\""},
        {"\nhold Q 3\n", "line 2: unknown button \"Q\""},
        {"stick 200 0 4\n", "line 1: the stick goes from -127 to 127"},
        {"wait scene\n", "line 1: expected \"wait scene|state N [within F]\" or \"wait frames N\""},
        {"repeat press A every 2 until scene 7\n",
         "line 1: expected \"repeat press BUTTONS every N until scene|state M [within F]\""},
        {"jump\n", "line 1: unknown step \"jump\""},
    };
    for (const Case& c : cases) {
        PadScript s;
        std::string error;
        EXPECT_FALSE(PadScript::parse(c.text, s, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

} // namespace
