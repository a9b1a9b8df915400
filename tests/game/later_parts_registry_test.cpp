#include "game/later_parts_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The registry counts the calls of a registered stand-in under its name and reports only those
// reached.
namespace later {
int32_t census_probe(int32_t value) {
    LATER_REACHED();
    return value;
}
} // namespace later

TEST(LaterPartsRegistry, ReachedStandInsAreCountedAndReported) {
    struct Table {
        int32_t (*census_probe)(int32_t);
    } table{};
    LATER_SLOT(table, 18, census_probe);
    EXPECT_EQ(table.census_probe(7), 7);
    EXPECT_EQ(table.census_probe(8), 8);
    const LaterPart* part = later_part_named("census_probe");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->subsystem, 18);
    EXPECT_EQ(part->kind, kLaterSlot);
    EXPECT_EQ(part->reached, 2u);
    static std::vector<std::string> lines;
    lines.clear();
    later_parts_reached_report([](const char* text) { lines.emplace_back(text); });
    bool found = false;
    for (const std::string& line : lines) found |= line == "census_probe (subsystem 18) x2";
    EXPECT_TRUE(found);
}

// A least form counts its calls like a stand-in but is not reported among the stand-ins reached:
// it stays for good.
namespace least {
int32_t census_least_probe(int32_t value) {
    LATER_REACHED();
    return value + 1;
}
} // namespace least
LEAST_FORM_SLOT(19, census_least_probe);

TEST(LaterPartsRegistry, LeastFormsAreCountedButNotReportedAsStandIns) {
    EXPECT_EQ(least::census_least_probe(1), 2);
    const LaterPart* part = later_part_named("census_least_probe");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->subsystem, 19);
    EXPECT_EQ(part->kind, kLaterSlot);
    EXPECT_EQ(part->form, kLaterLeastForm);
    EXPECT_EQ(part->reached, 1u);
    static std::vector<std::string> lines;
    lines.clear();
    later_parts_reached_report([](const char* text) { lines.emplace_back(text); });
    for (const std::string& line : lines) EXPECT_EQ(line.find("census_least_probe"), std::string::npos) << line;
}
