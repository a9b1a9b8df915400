/*
 * Feeds argument lists to the command line parser and checks its exit code, what it printed, the
 * launch options it filled and the process-wide settings it wrote. An exit code of 0 goes with
 * accepted arguments, 1 with help and 2 with a refused value. The table and help tests go through
 * one helper that resets the globals before parsing, so a setting has to be read after its own run
 * and before the next one. The last test carries parsed date and time overrides on into the
 * fixed-step clock's starting instant.
 */
#include "port/core/globals.h"
#include "port/main/command_line.h"
#include "port/main/fixed_step.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace {

// What one parse returned, printed and filled in. The pc_ settings are not copied here: they stay
// in globals and describe the latest run only.
struct Parsed {
    int result = 0;
    std::string out;
    std::string err;
    hmts::LaunchOptions launch;
};

// Takes the arguments by value because the program name is put in front and the parser is handed
// writable pointers into the strings.
Parsed run(std::vector<std::string> args) {
    hmts::reset_globals();
    // Has to come before the pointers are collected: inserting moves the strings, and a short
    // string keeps its text inside itself, so earlier data() pointers would dangle.
    args.insert(args.begin(), "orvelan");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // Ends the list with a null pointer as main's argv does; the count passed below comes from
    // args and leaves it out.
    argv.push_back(nullptr);
    Parsed r;
    // Both streams are captured around the parse alone. Fetching the text ends the capture, so
    // failure messages printed later reach the console again.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.result = hmts::parse_command_line(static_cast<int>(args.size()), argv.data(), r.launch);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// One row of the table: the arguments after the program name and what they must give. A null check
// means that the exit code and error text are all the row looks at.
struct Case {
    std::vector<std::string> args;
    int result;
    std::string err; // exact standard error text ("" for none)
    std::function<void(const Parsed&)> check;
};

TEST(CommandLine, OptionsValuesAndExitCodes) {
    const Case cases[] = {
        {{},
         0,
         "",
         [](const Parsed& r) {
             // With no arguments the limit is -1 and not forced, which keeps "not given" apart
             // from an explicit --framelimit 0.
             EXPECT_FALSE(r.launch.disc_given);
             EXPECT_EQ(pc_frame_limit, -1);
             EXPECT_FALSE(pc_frame_limit_forced);
             EXPECT_EQ(pc_log_level, nimbrel::log::Level::info);
             EXPECT_EQ(pc_override_weather_level, 3);
         }},
        {{"game.iso"},
         0,
         "",
         [](const Parsed& r) {
             EXPECT_TRUE(r.launch.disc_given);
             EXPECT_EQ(r.launch.disc_path, "game.iso");
         }},
        {{"--disc", "a b.rvz"}, 0, "", [](const Parsed& r) { EXPECT_EQ(r.launch.disc_path, "a b.rvz"); }},
        {{"--no-such-option", "--another=1"}, 0, "", nullptr},
        {{"-v"},
         0,
         "",
         [](const Parsed&) {
             // Verbose also lowers the log level to debug, but only as a default: in the next row,
             // -v followed by -L error ends at error.
             EXPECT_EQ(pc_verbose, 1);
             EXPECT_EQ(pc_log_level, nimbrel::log::Level::debug);
         }},
        {{"-v", "-L", "error"}, 0, "", [](const Parsed&) { EXPECT_EQ(pc_log_level, nimbrel::log::Level::error); }},
        {{"--log-level", "trace", "--log-dir", "/tmp/l", "--user-dir", "/tmp/u"},
         0,
         "",
         [](const Parsed&) {
             EXPECT_EQ(pc_log_level, nimbrel::log::Level::trace);
             EXPECT_EQ(pc_log_dir, "/tmp/l");
             EXPECT_EQ(pc_user_dir, "/tmp/u");
         }},
        {{"--cvar", "video.vsync=false", "--cvar", "a=b"},
         0,
         "",
         [](const Parsed& r) {
             // A repeated --cvar adds to the list, and the order given is kept.
             EXPECT_EQ(r.launch.cvars, (std::vector<std::string>{"video.vsync=false", "a=b"}));
         }},
        {{"--console"}, 0, "", nullptr},
        {{"--profile"}, 0, "", [](const Parsed&) { EXPECT_EQ(hmts::debug_overlay_visible, 1); }},
        {{"--profile=5"}, 0, "", [](const Parsed&) { EXPECT_EQ(hmts::debug_overlay_visible, 1); }},
        {{"--speedhack"}, 0, "", [](const Parsed&) { EXPECT_TRUE(pc_speedhack_enabled); }},
        {{"--fixed-step"}, 0, "", [](const Parsed&) { EXPECT_TRUE(pc_fixed_step); }},
        {{}, 0, "", [](const Parsed&) { EXPECT_FALSE(pc_fixed_step); }},
        {{"--framelimit", "0"},
         0,
         "",
         [](const Parsed&) {
             // Zero is a real value and counts as forced. The rows below fix the range at 0 to
             // 1000000 inclusive; a leading blank and plus sign are accepted, trailing letters are
             // not.
             EXPECT_EQ(pc_frame_limit, 0);
             EXPECT_TRUE(pc_frame_limit_forced);
         }},
        {{"--framelimit", "1000000"}, 0, "", [](const Parsed&) { EXPECT_EQ(pc_frame_limit, 1000000); }},
        {{"--framelimit", " +30"}, 0, "", [](const Parsed&) { EXPECT_EQ(pc_frame_limit, 30); }},
        {{"--framelimit", "1000001"}, 2, "--framelimit expects a nonnegative integer\n", nullptr},
        {{"--framelimit", "-1"}, 2, "--framelimit expects a nonnegative integer\n", nullptr},
        {{"--framelimit", "60fps"}, 2, "--framelimit expects a nonnegative integer\n", nullptr},
        {{"--framelimit="}, 2, "--framelimit expects a nonnegative integer\n", nullptr},
        {{"--time", "7"},
         0,
         "",
         [](const Parsed&) {
             // Parts left out stay at -1, so a bare hour can be told from 7:00:00.
             EXPECT_EQ(pc_override_hour, 7);
             EXPECT_EQ(pc_override_minute, -1);
             EXPECT_EQ(pc_override_second, -1);
         }},
        {{"--time", "23:59:59"},
         0,
         "",
         [](const Parsed&) {
             EXPECT_EQ(pc_override_minute, 59);
             EXPECT_EQ(pc_override_second, 59);
         }},
        {{"--time", "7:ab"},
         0,
         "",
         [](const Parsed&) {
             // Text that is no number after the colon is dropped and the hour kept, whereas a
             // number out of range, as in 7:-5 or 23:60, refuses the whole option.
             EXPECT_EQ(pc_override_hour, 7);
             EXPECT_EQ(pc_override_minute, -1);
         }},
        {{"--time", "24"}, 2, "--time expects H[:M[:S]] in the 24-hour clock\n", nullptr},
        {{"--time", "23:60"}, 2, "--time expects H[:M[:S]] in the 24-hour clock\n", nullptr},
        {{"--time", "7:-5"}, 2, "--time expects H[:M[:S]] in the 24-hour clock\n", nullptr},
        {{"--time", "7:30:-1"}, 2, "--time expects H[:M[:S]] in the 24-hour clock\n", nullptr},
        {{"--time", "-1"}, 2, "--time expects H[:M[:S]] in the 24-hour clock\n", nullptr},
        {{"--time", "noon"}, 2, "--time expects H[:M[:S]] in the 24-hour clock\n", nullptr},
        {{"--date", "12/24"},
         0,
         "",
         [](const Parsed&) {
             // Without a year the day is checked against a leap year's month, so 2/29 passes and
             // 2/30 does not. With a year given, 2/29 passes for 2024 and is refused for 2023.
             EXPECT_EQ(pc_override_month, 12);
             EXPECT_EQ(pc_override_day, 24);
             EXPECT_EQ(pc_override_year, -1);
         }},
        {{"--date", "2/29"}, 0, "", [](const Parsed&) { EXPECT_EQ(pc_override_day, 29); }},
        {{"--date", "2/29/2024"}, 0, "", [](const Parsed&) { EXPECT_EQ(pc_override_year, 2024); }},
        {{"--date", "2/29/2023"}, 2, "--date expects M/D[/Y] with year 2000 or later\n", nullptr},
        {{"--date", "2/30"}, 2, "--date expects M/D[/Y] with year 2000 or later\n", nullptr},
        {{"--date", "4/31"}, 2, "--date expects M/D[/Y] with year 2000 or later\n", nullptr},
        {{"--date", "1/1/1999"}, 2, "--date expects M/D[/Y] with year 2000 or later\n", nullptr},
        {{"--date", "13/1"}, 2, "--date expects M/D[/Y] with year 2000 or later\n", nullptr},
        {{"--date", "12"}, 2, "--date expects M/D[/Y] with year 2000 or later\n", nullptr},
        {{"--rain"},
         0,
         "",
         [](const Parsed&) {
             // A bare --rain means heavy, level 3. That is also the level with no arguments, so it
             // is the weather value 1 that shows the option took effect. The level names are
             // case-sensitive: Light is refused.
             EXPECT_EQ(pc_override_weather, 1);
             EXPECT_EQ(pc_override_weather_level, 3);
         }},
        {{"--rain=light"}, 0, "", [](const Parsed&) { EXPECT_EQ(pc_override_weather_level, 1); }},
        {{"--rain=normal"}, 0, "", [](const Parsed&) { EXPECT_EQ(pc_override_weather_level, 2); }},
        {{"--rain=Light"}, 2, "--rain expects light, normal or heavy\n", nullptr},
        {{"--log-level", "loud"},
         2,
         "--log-level: unknown level 'loud' (Log level: trace, debug, info, warning, error or fatal)\n",
         nullptr},
        {{"--disc"}, 2, "", nullptr}, // missing value: the parser's own message
        // The first invalid option in evaluation order decides.
        {{"--framelimit", "x", "--time", "99"}, 2, "--framelimit expects a nonnegative integer\n", nullptr},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& a : c.args) name += a + " ";
        // Adds the row's arguments to any failure message, since all rows fail on the same source
        // lines.
        SCOPED_TRACE(name);
        Parsed r = run(c.args);
        EXPECT_EQ(r.result, c.result);
        // A code of 2 with no expected text marks a message worded by the option parser itself; it
        // only has to exist and end its line.
        if (c.result == 2 && c.err.empty()) {
            EXPECT_FALSE(r.err.empty());
            EXPECT_EQ(r.err.back(), '\n');
        } else {
            EXPECT_EQ(r.err, c.err);
        }
        // Runs before the next row's reset, while the globals still hold this row's settings.
        if (c.check) c.check(r);
    }
}

// The bad time alone would give 2; together with --help the result is 1 and nothing goes to
// standard error.
TEST(CommandLine, HelpWinsOverBadValues) {
    Parsed r = run({"--help", "--time", "99"});
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(r.err.empty());
    for (const char* text : {"Orvelan", "PC port of Hollowmere", "[disc image]", "Standard", "--log-level", "--cvar",
                             "Override the in-game date, M/D[/Y]", "Force rain"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    // The disc option has its own entry, between the verbose and profile options (the help
    // wraps long texts).
    const std::size_t disc = r.out.find("--disc arg");
    const std::size_t profile = r.out.find("--profile");
    // These two stop the test before the substr below, which would throw if the disc entry were
    // not found.
    ASSERT_NE(disc, std::string::npos) << r.out;
    ASSERT_LT(disc, profile);
    EXPECT_LT(r.out.find("--verbose"), disc);
    std::string entry;
    // Folds each run of blanks and line breaks into one space and drops leading ones, so the
    // comparison does not depend on where the help wraps. The run before the next option leaves
    // one space, hence the blank ending the expected text.
    for (char c : r.out.substr(disc, profile - disc))
        if (!std::isspace(static_cast<unsigned char>(c)) || (!entry.empty() && entry.back() != ' '))
            entry += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    // Every image kind the disc reader opens is named, and an image that does not verify is not
    // played straight away.
    EXPECT_EQ(entry, "--disc arg Play a disc image (ISO, TSM, RVZ, WIA, CISO, TSZ or TTS); one that does not verify "
                     "opens the prelaunch menu, which says why ");
    EXPECT_EQ(run({"-h"}).result, 1);
    EXPECT_EQ(run({"--time", "99"}).result, 2);
}

TEST(CommandLine, ValueParsers) {
    // A marker no accepted input can give: it must still be there after the refusals, which shows
    // that a failed parse leaves the output alone. The twenty-digit value is too large even for 64
    // bits.
    int v = -7;
    EXPECT_FALSE(hmts::parse_frame_limit(nullptr, &v));
    EXPECT_FALSE(hmts::parse_frame_limit("5", nullptr));
    EXPECT_FALSE(hmts::parse_frame_limit("", &v));
    EXPECT_FALSE(hmts::parse_frame_limit("99999999999999999999", &v));
    EXPECT_EQ(v, -7);
    EXPECT_TRUE(hmts::parse_frame_limit("144", &v));
    EXPECT_EQ(v, 144);
    // -1 stands for no value as well as an unknown one. The match is exact, so the trailing blank
    // in the last line is refused.
    EXPECT_EQ(hmts::parse_rain(nullptr), -1);
    EXPECT_EQ(hmts::parse_rain("heavy"), 3);
    EXPECT_EQ(hmts::parse_rain("heavy "), -1);
}

} // namespace

// A fixed-step run's time base starts at the wall clock's instant with the given date and time in
// place of its own, so a run with both given draws the same random seed on every start.
TEST(FixedStep, TheTimeBaseStartsAtTheGivenDateAndTime) {
    // Counted in units of 100 ns since 1970: 1,797,401,866 seconds, of which the last 22,666 are
    // the time of day, 06:17:46.
    constexpr int64_t kWall = 17'974'018'660'000'000; // 2026-12-16 06:17:46 UTC
    struct Case {
        const char* args[2];
        // The date replaces the day and the time replaces the time of day, each on its own. With
        // the date alone the 22,666 seconds stay: 1,055,203,200 + 22,666 = 1,055,225,866 s. A bare
        // --time=10 gives the same instant as 10:00:00, so missing minutes and seconds count as
        // zero here.
        int64_t origin;
    } cases[] = {
        {{nullptr, nullptr}, kWall},
        {{"--date=6/10/2003", "--time=10"}, 10'552'392'000'000'000}, // 2003-06-10 10:00:00
        {{"--date=6/10/2003", nullptr}, 10'552'258'660'000'000},     // the wall clock's time of day
        {{"--time=10:00:00", "--date=6/10/2003"}, 10'552'392'000'000'000},
    };
    for (const Case& c : cases) {
        hmts::reset_globals();
        std::vector<char*> argv{const_cast<char*>("orvelan")};
        for (const char* a : c.args)
            if (a != nullptr) argv.push_back(const_cast<char*>(a));
        hmts::LaunchOptions launch;
        ASSERT_EQ(hmts::parse_command_line(int(argv.size()), argv.data(), launch), 0);
        // The wall clock's instant is passed in, not read, so the expected values can be
        // constants.
        EXPECT_EQ(hmts::fixed_step_origin(kWall), c.origin) << (c.args[0] ? c.args[0] : "no date");
    }
    // Leaves no date or time override behind for later tests in the same process.
    hmts::reset_globals();
}
