// From the gathered facts to the census: the type-wide writes spread over the fields they reach,
// the records found laid over the loaded save area, the candidates (a value the program reads and
// never writes, or writes and never reads; a virtual the program calls that nothing in the program
// answers), the values only tests set, and the reviewed list's check.
#pragma once

#include "census/facts.h"

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace orv::census {

struct Candidate {
    std::string group;
    std::string kind; // read-never-written, written-never-read, service
    std::string name;
    Place declared;
    std::vector<std::string> details; // "reads: ...", "writes: ...", "tests write: ..."
};

struct Analysis {
    Facts facts; // with the type-wide writes spread over their fields
    std::vector<Candidate> candidates;
    std::vector<Candidate> test_set; // read by the program, written by tests only
    // record -> why it is filled by the save load ("laid over at FILE:LINE", "the save area")
    std::map<std::string, std::set<std::string>> save_records;
};

Analysis analyse(Facts facts);

void write_report(const Analysis& analysis, std::ostream& out);
void write_facts(const Analysis& analysis, std::ostream& out);

// The candidates by name, each with its group, kind and declaring place (for the reviewed list).
std::map<std::string, std::string> candidate_names(const Analysis& analysis);

} // namespace orv::census
