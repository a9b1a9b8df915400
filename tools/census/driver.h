// Parses the translation units of a build's compile_commands.json with clang, several at a time,
// and gathers their facts.
#pragma once

#include "census/facts.h"

#include <string>
#include <vector>

namespace orv::census {

struct RunOptions {
    std::string build_dir; // holds compile_commands.json
    std::string root;      // the source tree, ending in '/'
    unsigned jobs = 1;
    std::string resource_dir;      // clang's own headers
    std::vector<std::string> only; // when set: only the units whose file name contains one of these
    bool progress = false;
};

// The program's and its tests' units: those of src/, tests/ and tools/fixtures/ (their unity
// batches in the build folder included); not the benchmarks, the other tools or dependencies.
bool census_unit(const std::string& file, const std::string& root, const std::string& build_dir);

// Parses one unit given as text, its included files mapped in memory (absolute name -> text), with
// the extra compiler arguments; false when it did not parse cleanly (the first error in `error`).
bool scan_code(const std::string& code, const std::string& file_name,
               const std::vector<std::pair<std::string, std::string>>& mapped,
               const std::vector<std::string>& arguments, const std::string& root, const std::string& resource_dir,
               Facts& facts, std::string& error);

// False on a database that cannot be read (the reason in `error`).
bool run_census(const RunOptions& options, Facts& facts, std::string& error);

} // namespace orv::census
