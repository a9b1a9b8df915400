// Helper process for the logger tests: runs one scenario named on the command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/log/entry.h"
#include "framework/log/log.h"

using namespace nimbrel::log;

int main(int argc, char** argv) {
    std::string scenario = argc > 1 ? argv[1] : "";
    if (scenario == "early" && argc > 2) {
        log("early", Level::trace, "trace before init");
        for (int i = 0; i < 1025; ++i) log("early", Level::info, "early {}", i);
        Config config;
        config.directory = argv[2];
        config.app_name = "child";
        init(config);
        log("late", Level::info, "after init");
        shutdown();
        return 0;
    }
    if (scenario == "fatal-early") {
        log("boot", Level::info, "starting");
        fatal("boot", "boom");
    }
    if (scenario == "fatal-hook" && argc > 2) {
        Config config;
        config.directory = argv[2];
        config.app_name = "child";
        config.fatal_hook = [](std::string_view text) {
            std::fprintf(stderr, "hook saw '%.*s'\n", static_cast<int>(text.size()), text.data());
        };
        init(config);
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
        init(Config{});
        log("hmts", Level::warning, "careful");
        log("hmts", Level::error, "bad");
        log("hmts", Level::debug, "hidden");
        return 0;
    }
    std::fprintf(stderr, "unknown scenario\n");
    return 2;
}
