// The program's tables as its start-up installs them: every slot holds a call, and the stand-ins
// left among them (with the stand-ins called by name) are exactly those of the checked-in list of
// waiting slots, each with the subsystem that replaces it.
#include "game/game_tables.h"
#include "game/later_parts_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::map<std::string, int> read_waiting_list(std::vector<std::string>& faults) {
    std::map<std::string, int> list;
    std::ifstream in(ORV_WAITING_SLOTS);
    if (!in) faults.push_back("cannot read " ORV_WAITING_SLOTS);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        int subsystem = 0;
        // A line needs a name without spaces and then a number; text after these is ignored.
        if (!(fields >> name >> subsystem)) {
            faults.push_back("unreadable line in the waiting list: " + line);
            continue;
        }
        // On a repeated name emplace keeps the first number, and later comparisons use that one.
        if (!list.emplace(name, subsystem).second) faults.push_back(name + " is listed twice");
    }
    return list;
}

TEST(LaterPartsCensus, InstalledTablesHoldOnlyTheWaitingStandIns) {
    // Must come first, since the addresses read below are those the installation puts in.
    game_tables_install();
    std::vector<std::string> faults;

    GameTableView views[64];
    const int32_t n = game_tables_view(views, 64);
    ASSERT_GT(n, 0);
    std::set<const void*> installed;
    for (int32_t t = 0; t < n; t++) {
        // The table is read below as an array of pointers, which only works if its size is a whole
        // number of them.
        ASSERT_EQ(views[t].size % sizeof(void*), 0u) << views[t].name;
        const auto* words = static_cast<const void* const*>(views[t].table);
        for (uint32_t i = 0; i < views[t].size / sizeof(void*); i++) {
            if (words[i] == nullptr)
                faults.push_back(std::string(views[t].name) + ": the slot at byte " +
                                 std::to_string(i * sizeof(void*)) + " holds no call");
            installed.insert(words[i]);
        }
    }

    std::map<std::string, int> waiting;
    for (int32_t i = 0; i < later_parts_count(); i++) {
        const LaterPart* part = later_part_at(i);
        if (part->subsystem < 13 || part->subsystem > 28)
            faults.push_back(std::string(part->name) + " names subsystem " + std::to_string(part->subsystem) +
                             ", which is not a game subsystem");
        // An address found in no table means its slot now holds another call. Other kinds have no
        // slot to look in and go straight on to the list.
        if (part->kind == kLaterSlot && installed.count(part->address) == 0) {
            faults.push_back(
                std::string(part->name) +
                ": a real call fills its slot, yet its stand-in is still put in first: delete the stand-in");
            // Left out of the waiting names, so a line still on the list brings a second fault
            // below, asking for its removal.
            continue;
        }
        if (!waiting.emplace(part->name, part->subsystem).second)
            faults.push_back(std::string(part->name) + " names two stand-ins");
    }

    const std::map<std::string, int> list = read_waiting_list(faults);
    for (const auto& [name, subsystem] : waiting) {
        const auto it = list.find(name);
        if (it == list.end())
            faults.push_back(name + " (subsystem " + std::to_string(subsystem) +
                             ") is a stand-in of the program but not on the waiting list");
        else if (it->second != subsystem)
            faults.push_back(name + " waits for subsystem " + std::to_string(subsystem) + ", the list says " +
                             std::to_string(it->second));
    }
    for (const auto& [name, subsystem] : list)
        if (waiting.count(name) == 0)
            faults.push_back(name + " (subsystem " + std::to_string(subsystem) +
                             ") is on the waiting list but the program has no stand-in for it: remove its line");

    std::string report;
    for (const std::string& fault : faults) report += "  " + fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " census faults:\n" << report;
}

} // namespace
