// The reviewed list of census candidates (tests/game/unpaired_values.txt): lines NAME<TAB>REASON,
// each reason starting with one of the groups that the file's header names as "#   GROUP:  text".
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace orv::census {

// NAME -> REASON ("#" lines and blank lines skipped). Form errors (a line without a tab or reason,
// a reason that starts with no group of the header, a name listed twice, a header without groups)
// go to `problems`.
std::map<std::string, std::string> read_reviewed(const std::string& text, std::vector<std::string>& problems);

// Candidates not listed, and listed names that are no longer candidates.
std::vector<std::string> unreviewed(const std::map<std::string, std::string>& candidates,
                                    const std::map<std::string, std::string>& reviewed);

} // namespace orv::census
