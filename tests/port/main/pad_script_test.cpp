// The scripted pad: its steps frame by frame against a game whose scene and state the test sets,
// and the lines it refuses.
#include "port/main/pad_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using hmts::PadScript;

struct FakeGame {
    int32_t scene = -1, state = -1, action = -1;
    bool menu = false;
    bool interface = false; // the port's interface open over the game
    // The keys sent (name, down), of those that exist.
    std::vector<std::pair<std::string, bool>> keys;
    // The texts typed; a text is refused while typing is off.
    std::vector<std::string> typed;
    bool typing = true;
    std::vector<std::string> reports;
    std::vector<std::string> captures;
    std::vector<std::pair<int32_t, int32_t>> windows;
    bool quit = false;
    bool failed = false; // the quit was asked as a failure
    float x = 0.0f;      // the player's place along x; the stick at (50, 0) moves it one unit a frame
    // A villager in the field along x, when there is one.
    bool has_villager = false;
    float villager_x = 0.0f;
    PadScript::Game game() {
        PadScript::Game g;
        g.holds = [this](PadScript::Condition c, int32_t v) {
            if (c == PadScript::Condition::menu) return menu == (v != 0);
            if (c == PadScript::Condition::interface) return interface == (v != 0);
            if (c == PadScript::Condition::action) return action == v;
            return c == PadScript::Condition::scene ? scene == v : state == v;
        };
        g.report = [this](const std::string& t) { reports.push_back(t); };
        g.quit = [this](bool as_failure) {
            quit = true;
            failed = as_failure;
        };
        g.capture = [this](const std::string& name) { captures.push_back(name); };
        g.window = [this](int32_t w, int32_t h) { windows.emplace_back(w, h); };
        g.scene = [this] { return scene; };
        g.key = [this](const std::string& name, bool down) {
            if (name != "Space" && name != "Return") return false;
            keys.emplace_back(name, down);
            return true;
        };
        g.type = [this](const std::string& text) {
            if (!typing) return false;
            typed.push_back(text);
            return true;
        };
        // The player arrives on a place; a wider reach stops it that much before.
        g.steer = [this](float to_x, float, float reach, int8_t* sx, int8_t* sy) {
            if (to_x - x <= reach - PadScript::kPlaceReach) return false;
            *sx = 50;
            *sy = 0;
            x += 1.0f;
            return true;
        };
        g.villager = [this](float* vx, float* vz) {
            *vx = villager_x;
            *vz = 0.0f;
            return has_villager;
        };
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
    EXPECT_FALSE(g.failed) << "a quit step ends the run as asked";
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
    EXPECT_TRUE(g.failed);
    ASSERT_EQ(g.reports.size(), 1u);
    EXPECT_EQ(g.reports[0], "line 2 timed out: scene 9 did not come in 3 frames");
    EXPECT_TRUE(s.done());
}

// The player's action: a talk pressed through until the player stands again (action 7), and a
// wait for it that runs out.
TEST(PadScript, ARepeatedPressStopsWhenThePlayersActionComes) {
    PadScript s = parsed("repeat press A every 4 until action 7 within 50\nwait action 65 within 1\n");
    FakeGame g;
    g.action = 65;
    const PadScript::Game game = g.game();
    std::vector<uint16_t> buttons;
    for (int i = 0; i < 6; i++) buttons.push_back(s.frame(game).buttons);
    g.action = 7;
    buttons.push_back(s.frame(game).buttons);
    EXPECT_EQ(buttons, (std::vector<uint16_t>{0x100, 0x100, 0, 0, 0x100, 0x100, 0}));
    s.frame(game);
    EXPECT_TRUE(g.quit);
    EXPECT_TRUE(g.failed);
    EXPECT_EQ(g.reports, std::vector<std::string>{"line 2 timed out: action 65 did not come in 1 frames"});
}

// A menu window opening and closing ends the steps that wait for it.
TEST(PadScript, ARepeatedPressStopsWhenAMenuOpensAndAWaitEndsWhenItCloses) {
    PadScript s = parsed("repeat press A every 4 until menu 1 within 50\npress START\nwait menu 0 within 2\nlog out\n");
    FakeGame g;
    const PadScript::Game game = g.game();
    std::vector<uint16_t> buttons;
    for (int i = 0; i < 5; i++) buttons.push_back(s.frame(game).buttons);
    g.menu = true;
    for (int i = 0; i < 6; i++) buttons.push_back(s.frame(game).buttons);
    // A on frames 0-1 and 4; the menu open on frame 5: START for two frames, two released, then
    // the wait for the menu to close (frames 9 and 10).
    EXPECT_EQ(buttons, (std::vector<uint16_t>{0x100, 0x100, 0, 0, 0x100, 0x1000, 0x1000, 0, 0, 0, 0}));
    EXPECT_TRUE(g.reports.empty());
    g.menu = false;
    s.frame(game);
    EXPECT_EQ(g.reports, std::vector<std::string>{"out"});
    EXPECT_FALSE(g.quit);
    // A menu that never closes runs the wait out.
    PadScript t = parsed("wait menu 0 within 1\n");
    g.menu = true;
    t.frame(game);
    t.frame(game);
    EXPECT_EQ(g.reports.back(), "line 1 timed out: menu 0 did not come in 1 frames");
    EXPECT_TRUE(g.quit);
    EXPECT_TRUE(g.failed);
}

// Text typed on the keyboard: the rest of the line at once, then a frame per character and two
// more for the game's text window to take them, the pad released. Text that cannot be given ends
// the script as a failure.
TEST(PadScript, TextIsTypedAndTheGameIsGivenAFrameForEachCharacter) {
    PadScript s = parsed("type Juno Lee\nlog typed\npress START\ntype Alder\n");
    FakeGame g;
    const PadScript::Game game = g.game();
    std::vector<uint16_t> buttons;
    for (int i = 0; i < 10; i++) buttons.push_back(s.frame(game).buttons);
    EXPECT_EQ(g.typed, (std::vector<std::string>{"Juno Lee"}));
    EXPECT_TRUE(g.reports.empty());
    EXPECT_EQ(buttons, std::vector<uint16_t>(10, 0)); // "Juno Lee": 8 characters and 2 more frames
    EXPECT_EQ(s.frame(game).buttons, 0x1000);
    EXPECT_EQ(g.reports, (std::vector<std::string>{"typed"}));
    g.typing = false;
    for (int i = 0; i < 4; i++) s.frame(game);
    EXPECT_EQ(g.typed.size(), 1u);
    EXPECT_EQ(g.reports.back(), "line 4: the text could not be typed");
    EXPECT_TRUE(g.quit);
    EXPECT_TRUE(g.failed);
    EXPECT_TRUE(s.done());
}

// A notice over the game: pressed on until the interface opens, a key of the keyboard held two
// frames and let go for two, then a wait until the interface has closed. A key that does not
// exist ends the script as a failure.
TEST(PadScript, AKeyIsPressedOnTheKeyboardWhileTheInterfaceIsOpen) {
    PadScript s = parsed("repeat press A every 4 until interface 1 within 50\nkey Space\nwait interface 0 within 3\n"
                         "log read\nkey Enter\nlog after\n");
    FakeGame g;
    const PadScript::Game game = g.game();
    std::vector<uint16_t> buttons;
    for (int i = 0; i < 3; i++) buttons.push_back(s.frame(game).buttons);
    g.interface = true;
    std::vector<size_t> keys_sent;
    for (int i = 0; i < 5; i++) {
        buttons.push_back(s.frame(game).buttons);
        keys_sent.push_back(g.keys.size());
    }
    // A on frames 0-1; the interface open on frame 3: Space goes down in that frame and up two
    // frames later, with the pad released throughout.
    EXPECT_EQ(buttons, (std::vector<uint16_t>{0x100, 0x100, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(keys_sent, (std::vector<size_t>{1, 1, 2, 2, 2}));
    EXPECT_EQ(g.keys, (std::vector<std::pair<std::string, bool>>{{"Space", true}, {"Space", false}}));
    EXPECT_TRUE(g.reports.empty());
    g.interface = false;
    s.frame(game);
    EXPECT_EQ(g.reports, (std::vector<std::string>{"read", "line 5: no key is named \"Enter\""}));
    EXPECT_TRUE(g.quit);
    EXPECT_TRUE(g.failed);
    EXPECT_TRUE(s.done());
    // An interface that stays open runs the wait out.
    PadScript t = parsed("wait interface 0 within 1\n");
    g.interface = true;
    t.frame(game);
    t.frame(game);
    EXPECT_EQ(g.reports.back(), "line 1 timed out: interface 0 did not come in 1 frames");
}

// Keys held together: all go down in the step's first frame, stay down for its frames and go up
// together, then two released frames; the pad stays released throughout.
TEST(PadScript, KeysHeldTogetherGoDownAndUpTogether) {
    PadScript s = parsed("hold keys Space Return 3\nlog done\n");
    FakeGame g;
    const PadScript::Game game = g.game();
    std::vector<size_t> keys_sent;
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(s.frame(game).buttons, 0);
        keys_sent.push_back(g.keys.size());
    }
    EXPECT_EQ(keys_sent, (std::vector<size_t>{2, 2, 2, 4, 4}));
    EXPECT_EQ(g.keys, (std::vector<std::pair<std::string, bool>>{
                          {"Space", true}, {"Return", true}, {"Space", false}, {"Return", false}}));
    EXPECT_TRUE(g.reports.empty());
    s.frame(game);
    EXPECT_EQ(g.reports, std::vector<std::string>{"done"});
}

TEST(PadScript, AWalkSteersUntilThePlaceIsReachedOrTheSceneChangesOrItTimesOut) {
    struct Case {
        const char* script;
        int change_scene_at; // the frame the scene changes on, -1 never
        std::vector<int> sticks;
        std::vector<std::string> reports;
        bool failed; // the run ends as a failure
    };
    const Case cases[] = {
        // Three frames of steering reach x = 3; the log and the quit follow in the next frame.
        {"walk to 3 0\nlog there\nquit\n", -1, {50, 50, 50, 0}, {"there"}, false},
        // The scene changes on frame 2: the walk ends there.
        {"walk to 10 0\nlog in\nquit\n", 2, {50, 50, 0}, {"in"}, false},
        // Two frames allowed: the third runs out.
        {"walk to 10 0 within 2\nlog never\n",
         -1,
         {50, 50, 0},
         {"line 1 timed out: the player did not reach (10, 0) in 2 frames"},
         true},
    };
    for (const Case& c : cases) {
        PadScript s = parsed(c.script);
        FakeGame g;
        g.scene = 7;
        const PadScript::Game game = g.game();
        std::vector<int> sticks;
        for (int frame = 0; !s.done() && frame < 20; frame++) {
            if (frame == c.change_scene_at) g.scene = 9;
            sticks.push_back(s.frame(game).stick_x);
        }
        EXPECT_EQ(sticks, c.sticks) << c.script;
        EXPECT_EQ(g.reports, c.reports) << c.script;
        EXPECT_TRUE(g.quit) << c.script;
        EXPECT_EQ(g.failed, c.failed) << c.script;
    }
}

// A capture keeps the picture of the frame it runs in: the steps after it in the same frame run
// on, and the frame's pad is the next step's.
TEST(PadScript, ACaptureNamesThePictureOfItsFrame) {
    PadScript s = parsed("hold A 2\ncapture town-1\ncapture Pockets_open\nhold B 1\nquit\n");
    FakeGame g;
    const PadScript::Game game = g.game();
    std::vector<uint16_t> buttons;
    std::vector<size_t> captured; // captures asked so far, after each frame
    while (!s.done()) {
        buttons.push_back(s.frame(game).buttons);
        captured.push_back(g.captures.size());
    }
    EXPECT_EQ(buttons, (std::vector<uint16_t>{0x100, 0x100, 0x200, 0}));
    EXPECT_EQ(captured, (std::vector<size_t>{0, 0, 2, 2}));
    EXPECT_EQ(g.captures, (std::vector<std::string>{"town-1", "Pockets_open"}));
    EXPECT_TRUE(g.reports.empty());
}

// A window step sets the window's size and runs on in the same frame.
TEST(PadScript, AWindowStepSetsTheWindowsSize) {
    PadScript s = parsed("hold A 1\nwindow 1280 720\nhold B 1\nquit\n");
    FakeGame g;
    const PadScript::Game game = g.game();
    EXPECT_EQ(s.frame(game).buttons, 0x100);
    EXPECT_TRUE(g.windows.empty());
    EXPECT_EQ(s.frame(game).buttons, 0x200);
    EXPECT_EQ(g.windows, (std::vector<std::pair<int32_t, int32_t>>{{1280, 720}}));
}

// A walk to a villager across a field with walls: the stick moves the player one unit a frame its
// way (sliding along a wall it meets aslant), the player at (0, 0) and the villager at (100, 0).
// Held by a wall, the player steps aside, square to the way, first to the left (+z); a step aside
// that a wall holds too goes to the other side next. Without the player's place the walk stays
// held until it runs out.
TEST(PadScript, AWalkToAVillagerHeldByAWallStepsAsideAndGoesOn) {
    struct Wall {
        float x0, x1, z0, z1;
    };
    struct Case {
        const char* name;
        std::vector<Wall> walls;
        bool knows_the_player;
        bool reached;
        bool stepped_left, stepped_right; // the player went 20 past z = 0 that way
    };
    const Case cases[] = {
        {"an open way", {}, true, true, false, false},
        {"a wall open on the left", {{50, 52, -50, 8}}, true, true, true, false},
        {"a wall and a ceiling over the player", {{50, 52, -8, 100}, {-100, 50, 5, 7}}, true, true, false, true},
        {"a wall, the player's place unknown", {{50, 52, -50, 8}}, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PadScript s = parsed("walk to villager within 600\nlog near\nquit\n");
        FakeGame fake;
        fake.scene = 7;
        PadScript::Game game = fake.game();
        float px = 0.0f, pz = 0.0f;
        const auto blocked = [&](float x, float z) {
            for (const Wall& w : c.walls)
                if (x >= w.x0 && x <= w.x1 && z >= w.z0 && z <= w.z1) return true;
            return false;
        };
        game.steer = [&](float to_x, float to_z, float reach, int8_t* sx, int8_t* sy) {
            const float dx = to_x - px, dz = to_z - pz, d = std::hypot(dx, dz);
            if (d < reach) return false;
            *sx = static_cast<int8_t>(std::lround(dx / d * 50.0f));
            *sy = static_cast<int8_t>(std::lround(dz / d * 50.0f));
            return true;
        };
        game.villager = [](float* x, float* z) {
            *x = 100.0f;
            *z = 0.0f;
            return true;
        };
        if (c.knows_the_player)
            game.player = [&](float* x, float* z) {
                *x = px;
                *z = pz;
                return true;
            };
        float least_z = 0.0f, most_z = 0.0f;
        for (int frame = 0; !s.done() && frame < 1000; frame++) {
            const PADStatusRecord r = s.frame(game);
            const float d = std::hypot(float(r.stick_x), float(r.stick_y));
            if (d == 0.0f) continue;
            const float mx = r.stick_x / d, mz = r.stick_y / d;
            if (!blocked(px + mx, pz + mz)) {
                px += mx;
                pz += mz;
            } else if (!blocked(px + mx, pz)) {
                px += mx;
            } else if (!blocked(px, pz + mz)) {
                pz += mz;
            }
            least_z = std::min(least_z, pz);
            most_z = std::max(most_z, pz);
        }
        EXPECT_EQ(fake.reports, c.reached ? std::vector<std::string>{"near"}
                                          : std::vector<std::string>{
                                                "line 1 timed out: the player did not reach a villager in 600 frames"});
        EXPECT_EQ(most_z > 20.0f, c.stepped_left) << most_z;
        EXPECT_EQ(least_z < -20.0f, c.stepped_right) << least_z;
    }
}

TEST(PadScript, AWalkToAVillagerWaitsForOneAndStopsWithinTalkingReach) {
    struct Case {
        const char* script;
        int villager_at; // the frame a villager comes into the field at x = 40, -1 never
        std::vector<int> sticks;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        // Three frames without a villager, then four of steering: 40 - 4 leaves the reach of 36
        // past the place reach of 4.
        {"walk to villager\nlog near\nquit\n", 3, {0, 0, 0, 50, 50, 50, 50, 0}, {"near"}},
        {"walk to villager within 2\nlog never\n",
         -1,
         {0, 0, 0},
         {"line 1 timed out: the player did not reach a villager in 2 frames"}},
    };
    for (const Case& c : cases) {
        PadScript s = parsed(c.script);
        FakeGame g;
        g.scene = 7;
        g.villager_x = 40.0f;
        const PadScript::Game game = g.game();
        std::vector<int> sticks;
        for (int frame = 0; !s.done() && frame < 20; frame++) {
            if (frame == c.villager_at) g.has_villager = true;
            sticks.push_back(s.frame(game).stick_x);
        }
        EXPECT_EQ(sticks, c.sticks) << c.script;
        EXPECT_EQ(g.reports, c.reports) << c.script;
    }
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
        {"wait scene\n",
         "line 1: expected \"wait scene|state|menu|action|interface N [within F]\" or \"wait frames N\""},
        {"wait menu 2\n",
         "line 1: expected \"wait scene|state|menu|action|interface N [within F]\" or \"wait frames N\""},
        {"wait action 121\n",
         "line 1: expected \"wait scene|state|menu|action|interface N [within F]\" or \"wait frames N\""},
        {"repeat press A every 2 until scene 7\n",
         "line 1: expected \"repeat press BUTTONS every N until scene|state|menu|action|interface M [within F]\""},
        {"repeat press A every 9 until menu open\n",
         "line 1: expected \"until scene|state|menu|action|interface M [within F]\""},
        {"wait interface 2\n",
         "line 1: expected \"wait scene|state|menu|action|interface N [within F]\" or \"wait frames N\""},
        {"key\n", "line 1: expected \"key NAME\""},
        {"key Space Return\n", "line 1: expected \"key NAME\""},
        {"type\n", "line 1: expected \"type TEXT\""},
        {"hold keys 3\n", "line 1: expected \"hold keys NAME... N\""},
        {"hold keys Space\n", "line 1: expected \"hold keys NAME... N\""},
        {"jump\n", "line 1: unknown step \"jump\""},
        {"walk to 3\n", "line 1: unknown step \"walk to 3\""},
        {"walk to 3 4 in 5\n", "line 1: expected \"walk to X Z [within F]\""},
        {"capture\n", "line 1: expected \"capture NAME\" (letters, digits, - and _)"},
        {"capture town 2\n", "line 1: expected \"capture NAME\" (letters, digits, - and _)"},
        {"capture ../town\n", "line 1: expected \"capture NAME\" (letters, digits, - and _)"},
        {"walk to villager soon\n", "line 1: expected \"walk to villager [within F]\""},
        {"window 1280\n", "line 1: expected \"window W H\" (320 to 16384 by 240 to 16384)"},
        {"window 100 100\n", "line 1: expected \"window W H\" (320 to 16384 by 240 to 16384)"},
    };
    for (const Case& c : cases) {
        PadScript s;
        std::string error;
        EXPECT_FALSE(PadScript::parse(c.text, s, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

} // namespace
