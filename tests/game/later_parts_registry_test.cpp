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
