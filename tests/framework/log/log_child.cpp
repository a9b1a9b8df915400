// Helper process for the logger tests: runs one scenario named on the command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "framework/log/entry.h"
#include "framework/log/log.h"

using namespace nimbrel::log;

// A missing name becomes an empty string. That, or a scenario lacking the folder it needs, matches
// no branch and ends in exit code 2.
int main(int argc, char** argv) {
    std::string scenario = argc > 1 ? argv[1] : "";
    if (scenario == "early" && argc > 2) {
        log("early", Level::trace, "trace before init");
        // Together with the trace record above, 1026 records are logged before init has supplied
        // any configuration.
        for (int i = 0; i < 1025; ++i) log("early", Level::info, "early {}", i);
        Config config;
        config.directory = argv[2];
        config.app_name = "child";
        init(config);
        log("late", Level::info, "after init");
        shutdown();
        return 0;
    }
    if (scenario == "live" && argc > 2) {
        // Ends without the exit's stream flushes: what the sinks hold back then is lost.
        Config config;
        config.directory = argv[2];
        config.app_name = "child";
        init(config);
        // Opens the file anew on each call, so it sees only what has really reached the file, not
        // what a sink still buffers.
        const auto file_has = [](const char* text) {
            std::ifstream in(file_path(), std::ios::binary);
            const std::string file((std::istreambuf_iterator<char>(in)), {});
            return file.find(text) != std::string::npos;
        };
        log("hmts", Level::info, "one");
        log("hmts", Level::warning, "two");
        std::fprintf(stderr, "after the warning the file has it: %s\n", file_has("two") ? "yes" : "no");
        log("hmts", Level::info, "three");
        // Lets more than a second go by, so that "four" arrives when the file is due again, while
        // "five" follows right behind it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        log("hmts", Level::info, "four");
        log("hmts", Level::info, "five");
        // No record follows: the program's frame catches the file up once a second has passed.
        flush_file_if_due();
        std::fprintf(stderr, "before a second the file has five: %s\n", file_has("five") ? "yes" : "no");
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        flush_file_if_due();
        std::_Exit(0);
    }
    if (scenario == "fatal-early") {
        log("boot", Level::info, "starting");
        // If this call returned, no later branch would match and the process would end with code
        // 2.
        fatal("boot", "boom");
    }
    if (scenario == "fatal-hook" && argc > 2) {
        Config config;
        config.directory = argv[2];
        config.app_name = "child";
        config.fatal_hook = [](std::string_view text) {
            // A string_view need not end in a null character, so the length is passed as the
            // precision, which printf expects as an int.
            std::fprintf(stderr, "hook saw '%.*s'\n", static_cast<int>(text.size()), text.data());
        };
        init(config);
        // The text is built in printf style here, giving "panic 42", unlike the brace style of
        // log.
        logf(5, "game", "panic %d", 42);
    }
    if (scenario == "color") {
        init(Config{});
        log("hmts", Level::info, "hello");
        log("hmts", Level::error, "bad");
        shutdown();
        return 0;
    }
    if (scenario == "plain") {
        // Unlike the colour scenario, this one returns without calling shutdown, leaving the rest
        // to normal process exit.
        init(Config{});
        log("hmts", Level::warning, "careful");
        log("hmts", Level::error, "bad");
        log("hmts", Level::debug, "hidden");
        return 0;
    }
    std::fprintf(stderr, "unknown scenario\n");
    return 2;
}
