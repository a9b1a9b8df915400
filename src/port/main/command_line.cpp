/*
 * Turns argv into start-up state: the disc path and the cvar texts go to the caller's
 * LaunchOptions, the other settings to globals. cxxopts and the framework's standard group run
 * first, then the port's own options are checked one after another by the small helpers here. Each
 * value is checked before it is stored, but a bad one returns 2 with the globals of the options
 * before it already set, so a caller should stop on a nonzero result.
 */
#include "port/main/command_line.h"

#include "framework/cli/standard_options.h"
#include "port/core/globals.h"

#include <cxxopts.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hmts {

namespace {

// Returns the bad-command-line code itself, so a check can print its message and leave in one
// statement.
int fail(const char* message) {
    std::fputs(message, stderr);
    return 2;
}

// Up to three integers separated by `sep`, as scanf's "%d<sep>%d<sep>%d" reads them; unread
// fields stay -1. Returns how many were read.
int read_fields(const std::string& text, char sep, int (&out)[3]) {
    out[0] = out[1] = out[2] = -1;
    const char* p = text.c_str();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // Text that is not the separator ends the reading without an error: "12x" gives one
            // field and the rest is ignored.
            if (*p != sep) return i;
            ++p;
        }
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(p, &end, 10);
        // strtol leaves end at p when it finds no number, so "12:" also counts as one field.
        if (end == p) return i;
        // Where long has 64 bits, strtol can succeed with a value that int cannot hold. Such
        // values are clamped instead of wrapping into a plausible number: an hour of 99999999999
        // becomes 2147483647 and then fails the range check.
        if (errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) v = v < 0 ? -2147483647L - 1 : 2147483647L;
        out[i] = static_cast<int>(v);
        p = end;
    }
    return 3;
}

bool valid_date(int month, int day, int year) {
    if (month < 1 || month > 12 || day < 1) return false;
    // A year of -1 stands for one that was not given, as read_fields leaves it.
    if (year != -1 && year < 2000) return false;
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int limit = kDays[month - 1];
    // Without a year the day may be any day the month can have (February 29 included).
    if (month == 2 && year != -1) {
        // 2000 and 2024 are leap years, 2100 is not, so 2/29/2100 is refused.
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        limit = leap ? 29 : 28;
    }
    return day <= limit;
}

} // namespace

bool parse_frame_limit(const char* text, int* out) {
    if (text == nullptr || out == nullptr) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // Unlike read_fields, this needs the whole text to be a number: "60fps" stops at 'f' and is
    // refused. The value 0 passes, and *out stays untouched on failure.
    if (end == text || *end != '\0' || errno == ERANGE || v < 0 || v > 1000000) return false;
    *out = static_cast<int>(v);
    return true;
}

int parse_rain(const char* text) {
    if (text == nullptr) return -1;
    if (std::strcmp(text, "light") == 0) return 1;
    if (std::strcmp(text, "normal") == 0) return 2;
    if (std::strcmp(text, "heavy") == 0) return 3;
    return -1;
}

void attach_console() {}

int parse_command_line(int argc, char** argv, LaunchOptions& launch) {
    cxxopts::Options options("Orvelan", "PC port of Hollowmere");
    nimbrel::cli::add_standard_options(options, nimbrel::cli::StandardOptionFlags{});
    options.add_options()            //
        ("h,help", "Show this help") //
        ("v,verbose", "Enable additional game diagnostics",
         cxxopts::value<bool>()->default_value("false")->implicit_value("true")) //
        ("disc",
         "Play a disc image (ISO, TSM, RVZ, WIA, CISO, TSZ or TTS); one that does not verify opens the prelaunch "
         "menu, which says why",
         cxxopts::value<std::string>()) //
        ("profile", "Show performance diagnostics (optional =N interval, ignored)",
         cxxopts::value<std::string>()->implicit_value("")) //
        ("speedhack", "Enable the F2 key that toggles 5x game speed",
         cxxopts::value<bool>()->default_value("false")->implicit_value("true"))                   //
        ("framelimit", "Set a software frame limit (0 = uncapped)", cxxopts::value<std::string>()) //
        ("fixed-step", "Advance the game clock by exactly 1/60 s per frame (repeatable runs)",
         cxxopts::value<bool>()->default_value("false")->implicit_value("true"))         //
        ("time", "Override the in-game clock, H[:M[:S]]", cxxopts::value<std::string>()) //
        ("date", "Override the in-game date, M/D[/Y]", cxxopts::value<std::string>())    //
        ("rain", "Force rain, optionally =light, =normal or =heavy",
         cxxopts::value<std::string>()->implicit_value("heavy"));
    // A bare argument is stored under "disc", so the count("disc") test below covers both forms.
    options.parse_positional({"disc"});
    options.positional_help("[disc image]");
    // The disc is also an option by name: the help lists it with the others.
    options.show_positional_help();
    // Without this, cxxopts throws on an unknown option and the launch would end with code 2.
    options.allow_unrecognised_options();

    cxxopts::ParseResult result;
    nimbrel::cli::StandardOptions standard;
    try {
        result = options.parse(argc, argv);
        standard = nimbrel::cli::apply_standard_options(result);
    } catch (const cxxopts::exceptions::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    if (standard.console) attach_console();
    // Help leaves before the settings below are stored.
    if (result.count("help")) {
        std::printf("%s", options.help().c_str());
        return 1;
    }
    if (standard.log_level) pc_log_level = *standard.log_level;
    pc_log_dir = standard.log_dir;
    pc_user_dir = standard.user_dir;
    launch.cvars = standard.cvars;

    try {
        pc_verbose = result["verbose"].as<bool>() ? 1 : 0;
        // An explicit log level wins over the debug level that --verbose brings.
        if (pc_verbose == 1 && !standard.log_level) pc_log_level = nimbrel::log::Level::debug;
        if (result.count("disc")) {
            launch.disc_path = result["disc"].as<std::string>();
            launch.disc_given = true;
        }
        if (result.count("framelimit")) {
            int limit = 0;
            if (!parse_frame_limit(result["framelimit"].as<std::string>().c_str(), &limit))
                return fail("--framelimit expects a nonnegative integer\n");
            pc_frame_limit = limit;
            // A limit of 0 is valid, so the number alone could not show that the option was given.
            pc_frame_limit_forced = true;
        }
        pc_speedhack_enabled = result["speedhack"].as<bool>();
        pc_fixed_step = result["fixed-step"].as<bool>();
        // Only the presence of the option counts; its interval text is not read.
        if (result.count("profile")) debug_overlay_visible = 1;
        if (result.count("time")) {
            // The count n tells an omitted part from a typed -1: "12" gives n = 1 and passes with
            // f[1] at -1, while "12:-1" gives n = 2 and is refused.
            int f[3];
            int n = read_fields(result["time"].as<std::string>(), ':', f);
            // A field that was read must be in range; a negative minute or second is refused too.
            bool minute_ok = n < 2 || (f[1] >= 0 && f[1] <= 59);
            bool second_ok = n < 3 || (f[2] >= 0 && f[2] <= 59);
            if (n < 1 || f[0] < 0 || f[0] > 23 || !minute_ok || !second_ok)
                return fail("--time expects H[:M[:S]] in the 24-hour clock\n");
            pc_override_hour = f[0];
            // Parts that were not given leave their globals alone, so "--time 7" sets just the
            // hour.
            if (f[1] >= 0) pc_override_minute = f[1];
            if (f[2] >= 0) pc_override_second = f[2];
        }
        if (result.count("date")) {
            int f[3];
            int n = read_fields(result["date"].as<std::string>(), '/', f);
            // valid_date would take a typed year of -1 for a missing one, so the field count has
            // to catch it first.
            if (n == 3 && f[2] < 2000) return fail("--date expects M/D[/Y] with year 2000 or later\n");
            if (!valid_date(f[0], f[1], f[2])) return fail("--date expects M/D[/Y] with year 2000 or later\n");
            pc_override_month = f[0];
            pc_override_day = f[1];
            if (f[2] >= 0) pc_override_year = f[2];
        }
        if (result.count("rain")) {
            // A bare --rain arrives as "heavy" through its implicit value and gives level 3.
            int level = parse_rain(result["rain"].as<std::string>().c_str());
            if (level < 0) return fail("--rain expects light, normal or heavy\n");
            pc_override_weather = 1;
            pc_override_weather_level = level;
        }
    } catch (const cxxopts::exceptions::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}

} // namespace hmts
