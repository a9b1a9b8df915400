/*
 * Reads the reviewed list into a name-to-reason map and sets it against the current candidates.
 * Neither function stops at a bad entry: each finding becomes one line of text, appended to the
 * caller's list or returned. The text is read once from top to bottom, so a group has to stand in
 * the header before the entries that use it.
 */
#include "census/reviewed.h"

#include <sstream>

namespace orv::census {

std::map<std::string, std::string> read_reviewed(const std::string& text, std::vector<std::string>& problems) {
    std::map<std::string, std::string> entries;
    std::set<std::string> groups;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty()) continue;
        if (line[0] == '#') {
            // "#   GROUP:  what it means": three spaces, one word, a colon.
            if (line.compare(0, 4, "#   ") != 0 || line.size() < 6 || line[4] == ' ') continue;
            const size_t colon = line.find(':', 4);
            // In `#   save:  text` the colon is at 8 and `save` goes in; a space before the colon
            // marks prose.
            if (colon != std::string::npos && line.find(' ', 4) > colon) groups.insert(line.substr(4, colon - 4));
            continue;
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 >= line.size()) {
            problems.push_back(where + "not NAME<TAB>REASON");
            continue;
        }
        const std::string name = line.substr(0, tab), reason = line.substr(tab + 1);
        const size_t colon = reason.find(": ");
        // For `save: kept` the colon is at 4 and the text begins at 6; a reason of six characters
        // or fewer has no text there.
        if (colon == std::string::npos || groups.count(reason.substr(0, colon)) == 0 || colon + 2 >= reason.size())
            problems.push_back(where + name + ": the reason does not start with a group of the header and a text");
        // An entry with a faulty reason is still kept, so unreviewed does not report it as missing
        // too.
        if (!entries.emplace(name, reason).second) problems.push_back(where + name + " is listed twice");
    }
    if (groups.empty()) problems.push_back("the header names no group (\"#   GROUP:  what it means\")");
    return entries;
}

std::vector<std::string> unreviewed(const std::map<std::string, std::string>& candidates,
                                    const std::map<std::string, std::string>& reviewed) {
    std::vector<std::string> problems;
    for (const auto& [name, what] : candidates)
        if (reviewed.count(name) == 0)
            problems.push_back("not listed: " + name + " (" + what +
                               "): give it its writer or reader, or list it with its reason");
    for (const auto& [name, reason] : reviewed)
        if (candidates.count(name) == 0) problems.push_back("listed but no longer a candidate (or gone): " + name);
    return problems;
}

} // namespace orv::census
