/*
 * Runs the standard command line options through the same path as a program: register them, parse
 * an argument list, then turn the result into a StandardOptions value. One helper returns that
 * value and the other the error text, and the tests compare both. The last test also carries the
 * value on into a log configuration.
 */
#include "framework/cli/standard_options.h"

#include "framework/log/log.h"

#include <gtest/gtest.h>

namespace {

using namespace nimbrel::cli;
using nimbrel::log::Level;

StandardOptions evaluate(std::vector<std::string> args, StandardOptionFlags flags = {}) {
    cxxopts::Options options("orvelan");
    add_standard_options(options, flags);
    // The parser takes the first argument as the program name, so one is put in front. The
    // pointers are collected only afterwards, because the insertion moves the strings.
    args.insert(args.begin(), "orvelan");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    auto result = options.parse(int(argv.size()), argv.data());
    return apply_standard_options(result);
}

// Returns the message of a parsing error, or an empty string when the arguments were accepted.
// Errors of other types pass through.
std::string failure(std::vector<std::string> args) {
    try {
        evaluate(std::move(args));
    } catch (const cxxopts::exceptions::parsing& e) {
        return e.what();
    }
    return "";
}

TEST(StandardOptions, Evaluation) {
    StandardOptions none = evaluate({});
    EXPECT_FALSE(none.log_level);
    EXPECT_TRUE(none.log_dir.empty());
    EXPECT_TRUE(none.user_dir.empty());
    EXPECT_FALSE(none.console);
    EXPECT_TRUE(none.cvars.empty());

    EXPECT_EQ(evaluate({"-L", "debug"}).log_level, Level::debug);
    // Level names are matched without regard to case, and "warn" also stands for warning.
    EXPECT_EQ(evaluate({"--log-level", "WARN"}).log_level, Level::warning);
    EXPECT_EQ(evaluate({"--log-level=Error"}).log_level, Level::error);
    EXPECT_TRUE(evaluate({"--console"}).console);
    EXPECT_FALSE(evaluate({"--console=false"}).console);
    // Repeated values keep their order, even with another option between them.
    EXPECT_EQ(evaluate({"--cvar", "a=1", "--log-dir", "logs", "--cvar", "b=2"}).cvars,
              (std::vector<std::string>{"a=1", "b=2"}));
    StandardOptions dirs = evaluate({"--log-dir", "/tmp/lögs", "--user-dir", "data"});
    EXPECT_EQ(dirs.log_dir, std::filesystem::path("/tmp/lögs"));
    EXPECT_EQ(dirs.user_dir, std::filesystem::path("data"));
}

TEST(StandardOptions, Errors) {
    EXPECT_EQ(failure({"--log-level", "verbose"}),
              "--log-level: unknown level 'verbose' (Log level: trace, debug, info, warning, error or fatal)");
    EXPECT_EQ(failure({"--log-dir="}), "--log-dir expects a directory path");
    EXPECT_EQ(failure({"--user-dir", ""}), "--user-dir expects a directory path");
    EXPECT_NE(failure({"--unknown"}), "");
    // Here the value is missing altogether, not empty as above. The wording is left open and only
    // the failure is checked.
    EXPECT_NE(failure({"--log-dir"}), "");
}

TEST(StandardOptions, FlagsSelectOptionsAndLogConfigTakesThem) {
    // Only the fourth flag is set, so the parser must refuse --cvar as unknown.
    StandardOptionFlags only_console{false, false, false, true, false};
    EXPECT_EQ(failure({"--cvar", "a=1"}), ""); // accepted with all flags
    cxxopts::Options options("orvelan");
    add_standard_options(options, only_console);
    EXPECT_EQ(options.groups(), (std::vector<std::string>{"Standard"}));
    const char* argv[] = {"orvelan", "--cvar", "a=1"};
    EXPECT_THROW(options.parse(3, argv), cxxopts::exceptions::parsing);

    nimbrel::log::Config config;
    // Options that were not given leave the configuration at its defaults.
    apply_log_options(evaluate({}), config);
    EXPECT_EQ(config.level, Level::info);
    EXPECT_TRUE(config.directory.empty());
    apply_log_options(evaluate({"-L", "trace", "--log-dir", "d"}), config);
    EXPECT_EQ(config.level, Level::trace);
    EXPECT_EQ(config.directory, std::filesystem::path("d"));
}

} // namespace
