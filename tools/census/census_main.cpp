// orv-census: the census of the program's stored values by the compiler. See README.md.
#include "census/driver.h"
#include "census/report.h"
#include "census/reviewed.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

// Turns the command line into run options, has the units parsed and their facts analysed, then
// writes the files asked for and checks the candidates against a reviewed list. Control runs
// straight down: run_census fills a Facts, analyse takes it over, and what is printed or written
// after that comes from the resulting Analysis. Messages go to standard error. The exit code is 2
// when the run cannot be carried out, 1 when a program unit had parse errors or the reviewed list
// differs, and 0 otherwise.
const char* kUsage = "usage: orv-census --build DIR [--root DIR] [--jobs N] [--report FILE] [--facts FILE]\n"
                     "                  [--reviewed FILE] [--only TEXT]... [--progress]\n"
                     "  --build     a configured build folder (its compile_commands.json)\n"
                     "  --root      the source tree (default: the build's source folder)\n"
                     "  --jobs      units parsed at a time (default: the processors)\n"
                     "  --report    write the candidates here\n"
                     "  --facts     write every tracked value with its uses here\n"
                     "  --reviewed  check the candidates against this reviewed list (exit 1 on a difference)\n"
                     "  --only      parse only the units whose file name contains TEXT (development)\n";

// Reads the source folder that CMake recorded when it configured the build: the line
// "CMAKE_HOME_DIRECTORY:INTERNAL=/work/orv" gives "/work/orv". A cache that cannot be opened
// yields no lines, so it ends in the same empty result as one without the key.
std::string source_dir_of(const std::string& build) {
    std::ifstream cache(build + "/CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return {};
}

} // namespace

int main(int argc, char** argv) {
    orv::census::RunOptions options;
    // hardware_concurrency may answer 0 when the count is unknown; the floor of 1 still leaves one
    // worker.
    options.jobs = std::max(1u, std::thread::hardware_concurrency());
    options.resource_dir = ORV_CLANG_RESOURCE_DIR;
    std::string report, facts_file, reviewed;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the word after the current option and moves i onto it, so the loop does not read
        // that word as an option itself. An option that ends the line has no such word and stops
        // the program with 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--build")
            options.build_dir = value();
        else if (arg == "--root")
            options.root = value();
        else if (arg == "--jobs")
            options.jobs = static_cast<unsigned>(std::stoul(value()));
        else if (arg == "--report")
            report = value();
        else if (arg == "--facts")
            facts_file = value();
        else if (arg == "--reviewed")
            reviewed = value();
        else if (arg == "--only")
            options.only.push_back(value());
        else if (arg == "--progress")
            options.progress = true;
        else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (options.build_dir.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    // The overloads taking an error_code report failure through an empty path instead of throwing.
    std::error_code ignored;
    options.build_dir = std::filesystem::weakly_canonical(options.build_dir, ignored).string();
    // Made absolute before the parse, since these files are opened only after it: their names stay
    // tied to the folder the command was started in.
    for (std::string* path : {&report, &facts_file, &reviewed})
        if (!path->empty()) *path = std::filesystem::absolute(*path, ignored).string();
    if (options.root.empty()) options.root = source_dir_of(options.build_dir);
    if (!options.root.empty()) options.root = std::filesystem::weakly_canonical(options.root, ignored).string();
    // Tested after the canonical form is taken, so this catches a cache without the key as well as
    // a root that could not be resolved.
    if (options.root.empty()) {
        std::cerr << "orv-census: no source folder in " << options.build_dir << "/CMakeCache.txt: give --root\n";
        return 2;
    }
    // The root is used as a plain text prefix. Without the closing slash "/work/orv" would also
    // take in "/work/orv-old/a.cpp".
    if (options.root.back() != '/') options.root += '/';

    const auto start = std::chrono::steady_clock::now();
    orv::census::Facts facts;
    std::string error;
    if (!orv::census::run_census(options, facts, error)) {
        std::cerr << "orv-census: " << error << "\n";
        return 2;
    }
    // The facts are moved into the analysis; from here on read them through analysis.facts, not
    // the local variable.
    const orv::census::Analysis analysis = orv::census::analyse(std::move(facts));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cerr << "[census] " << analysis.facts.units << " units in " << static_cast<int>(seconds) << " s ("
              << options.jobs << " jobs); " << analysis.facts.entries.size() << " values tracked, "
              << analysis.candidates.size() << " candidates\n";
    for (const std::string& sample : analysis.facts.error_samples)
        std::cerr << "[census] parse errors: " << sample << "\n";

    if (!report.empty()) {
        std::ofstream out(report);
        orv::census::write_report(analysis, out);
        // One test after the writing also covers a file that did not open, because a stream keeps
        // its failed state through later output.
        if (!out) {
            std::cerr << "orv-census: cannot write " << report << "\n";
            return 2;
        }
    }
    if (!facts_file.empty()) {
        std::ofstream out(facts_file);
        orv::census::write_facts(analysis, out);
        if (!out) {
            std::cerr << "orv-census: cannot write " << facts_file << "\n";
            return 2;
        }
    }
    int status = 0;
    // Clang may not take every construct the build's compiler does; a test unit that does not
    // parse cleanly loses some of the tests' uses, a program unit would lose the program's.
    if (analysis.facts.units_with_errors > 0)
        std::cerr << "[census] " << analysis.facts.units_with_errors << " units did not parse cleanly ("
                  << analysis.facts.program_units_with_errors << " of the program)\n";
    // Errors in test units are only reported. A program unit's errors fix the status at 1, even if
    // the reviewed list then matches.
    if (analysis.facts.program_units_with_errors > 0) status = 1;
    if (!reviewed.empty()) {
        std::ifstream in(reviewed);
        if (!in) {
            std::cerr << "orv-census: cannot read " << reviewed << "\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::string> problems;
        // read_reviewed puts its own complaints into problems first and the differences are added
        // behind them, so either kind makes the status 1.
        const auto entries = orv::census::read_reviewed(text.str(), problems);
        for (const std::string& problem : orv::census::unreviewed(orv::census::candidate_names(analysis), entries))
            problems.push_back(problem);
        // The first differences; the report holds every candidate.
        const size_t shown = std::min<size_t>(problems.size(), 60);
        // With 75 problems the first 60 are printed, followed by "... and 15 more".
        for (size_t i = 0; i < shown; ++i) std::cerr << "[census] " << reviewed << ": " << problems[i] << "\n";
        if (shown < problems.size()) std::cerr << "[census] ... and " << problems.size() - shown << " more\n";
        std::cerr << "[census] " << entries.size() << " listed in " << reviewed << ", " << problems.size()
                  << " differences\n";
        if (!problems.empty()) status = 1;
    }
    return status;
}
