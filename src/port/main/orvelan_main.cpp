// Program entry. The full start-up sequence is built up here as the subsystems land.
#include <cxxopts.hpp>
#include <fmt/format.h>

#include <cstdio>

// Reads the command line: --help prints the options to stdout and returns 0; a command line that
// cannot be parsed prints its error to stderr and returns 2.
int main(int argc, char** argv) {
    cxxopts::Options options("orvelan", "Orvelan: a desktop port of Hollowmere");
    options.add_options()("h,help", "Show this help and exit")  //
        ("disc", "Disc image to start", cxxopts::value<std::string>());
    // A bare first argument counts as --disc, so "orvelan game.iso" needs no option name.
    options.parse_positional({"disc"});
    try {
        auto result = options.parse(argc, argv);
        if (result.count("help")) {
            std::fputs(options.help().c_str(), stdout);
            return 0;
        }
    } catch (const cxxopts::exceptions::exception& e) {
        fmt::print(stderr, "{}\n", e.what());
        return 2;
    }
    fmt::print(stderr, "orvelan: no disc image given and the pre-launch screen is not available yet\n");
    return 0;
}
