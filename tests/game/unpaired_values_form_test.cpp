// The form of the census's reviewed list (the census itself, which parses the whole tree, runs in
// scripts/test's census stage): every entry NAME<TAB>REASON, each reason starting with a group
// that the list's header names, no name twice.
#include "census/reviewed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

TEST(UnpairedValues, TheReviewedListIsWellFormed) {
    std::ifstream in(ORV_UNPAIRED_VALUES);
    ASSERT_TRUE(in.good()) << "cannot read " ORV_UNPAIRED_VALUES;
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> problems;
    const auto entries = orv::census::read_reviewed(text.str(), problems);
    for (const std::string& problem : problems) ADD_FAILURE() << ORV_UNPAIRED_VALUES ": " << problem;
    for (const auto& [name, reason] : entries)
        EXPECT_EQ(name.find_first_of(" \t"), std::string::npos) << "not a census name: " << name;
}

} // namespace
