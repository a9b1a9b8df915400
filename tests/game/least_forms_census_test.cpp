// The program's service and hook tables as its start-up installs them: every slot holds a call (a
// hook left null for its caller to answer is a fallback the list cannot see), and the least forms
// left among them (with those called by name) are exactly those of the checked-in list of calls
// that nothing gives more of (each with where that is left open and the least form it keeps). A
// stand-in waiting for a call still to be built has no place: the program registers least forms
// only, and a least form whose slot a real call fills is a fault. A default written in
// the sources as a lambda that answers nothing counts as a least form too, so it must be a
// registered one: the scan cannot tell a stand-in written as a named function, or a lambda whose
// body calls something, from a real call.
#include "game/game_tables.h"
#include "effect/ef_control.h"
#include "game/least_forms.h"
#include "hook_default_scan.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "name | where it is left open | least form" per line: the names.
std::set<std::string> read_not_given_list(std::vector<std::string>& faults) {
    std::set<std::string> list;
    std::ifstream in(ORV_NOT_GIVEN_SLOTS);
    if (!in) faults.push_back("cannot read " ORV_NOT_GIVEN_SLOTS);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '|');) fields.push_back(trimmed(field));
        if (fields.size() != 3 || fields[0].empty() || fields[0].find(' ') != std::string::npos || fields[1].empty() ||
            fields[2].empty()) {
            faults.push_back("unreadable line in the not-given list: " + line);
            continue;
        }
        if (!list.insert(fields[0]).second) faults.push_back(fields[0] + " is listed twice");
    }
    return list;
}

TEST(LeastFormsCensus, InstalledTablesHoldOnlyTheListedLeastForms) {
    game_tables_install();
    std::vector<std::string> faults;

    GameTableView views[64];
    const int32_t n = game_tables_view(views, 64);
    ASSERT_GT(n, 0);
    std::set<const void*> installed;
    for (int32_t t = 0; t < n; t++) {
        ASSERT_EQ(views[t].size % sizeof(void*), 0u) << views[t].name;
        const auto* words = static_cast<const void* const*>(views[t].table);
        for (uint32_t i = 0; i < views[t].size / sizeof(void*); i++) {
            if (words[i] == nullptr)
                faults.push_back(std::string(views[t].name) + ": the slot at byte " +
                                 std::to_string(i * sizeof(void*)) + " holds no call");
            installed.insert(words[i]);
        }
    }

    std::set<std::string> least_forms;
    for (int32_t i = 0; i < least_forms_count(); i++) {
        const LeastForm* form = least_form_at(i);
        if (form->subsystem < 13 || form->subsystem > 28)
            faults.push_back(std::string(form->name) + " names subsystem " + std::to_string(form->subsystem) +
                             ", which is not a game subsystem");
        if (!least_forms.insert(form->name).second) {
            faults.push_back(std::string(form->name) + " names two least forms");
            continue;
        }
        if (form->kind == kLeastFormSlot && installed.count(form->address) == 0)
            faults.push_back(std::string(form->name) +
                             ": a real call fills its slot, yet its least form is still registered: delete it");
    }

    const std::set<std::string> not_given = read_not_given_list(faults);
    for (const std::string& name : least_forms)
        if (not_given.count(name) == 0)
            faults.push_back(name + " is a least form of the program but not on the not-given list");
    for (const std::string& name : not_given)
        if (least_forms.count(name) == 0)
            faults.push_back(name +
                             " is on the not-given list but the program has no least form for it: remove its line");

    std::string report;
    for (const std::string& fault : faults) report += "  " + fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " census faults:\n" << report;
}

// A hook default written as a lambda that does nothing or only returns a constant is a least form
// the installed tables cannot tell from a real call: each must be one the owning module registers
// (and so one of the not-given list).
TEST(LeastFormsCensus, NoHookDefaultAnswersNothingUnregistered) {
    const std::string root = orv::test::source_dir().string();
    std::vector<std::filesystem::path> folders;
    for (const char* folder : {"src/game", "src/actor", "src/effect", "src/bg_item", "src/static"})
        folders.emplace_back(root + "/" + folder);
    std::vector<std::string> faults;
    for (const HookDefault& found : hook_defaults_answering_nothing_under(folders)) {
        const LeastForm* part = least_form_named(found.slot.c_str());
        if (part == nullptr)
            faults.push_back(found.file + ":" + std::to_string(found.line) + ": " + found.slot + " defaults to { " +
                             found.body + " }, which is no registered least form");
    }
    std::string report;
    for (const std::string& fault : faults) report += "  " + fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " unregistered defaults:\n" << report;
}

// What the scan takes for a default answering nothing, and what it leaves.
TEST(LeastFormsCensus, HookDefaultScanFindsLambdasAnsweringNothing) {
    struct Case {
        const char* source;
        const char* slot; // null: nothing found
        int line;
    };
    const Case cases[] = {
        {"    s.font_list_prepare = [](GraphContext*) {};\n", "font_list_prepare", 1},
        {"int32_t limit = 99'999;\nvoid f(Hooks* h) {\n    h->ready = [](int32_t) -> int32_t {\n        return 0;\n    "
         "};\n}\n",
         "ready", 3},
        {"t.find = +[](void*) { return nullptr; };", "find", 1},
        {"Table t = {\n    .count = [](int a) { (void)a; return kNone; },\n};", "count", 2},
        {"s.mark = [] { return ';'; };", "mark", 1},
        {"s.scale = [](int) { return static_cast<float>(-1.5f); };", "scale", 1},
        {"s.empty = [](int) -> Pair { return {}; };", "empty", 1},
        {"s.save_check = [] { return tovarin_save_check_visitor(); };", nullptr, 0},
        {"n.floor_sound = []() -> int32_t { return field_floor_of_scene; };", nullptr, 0},
        {"s.record = [](PlayState*) { return &scene_return_record; };", nullptr, 0},
        {"s.step = [](int x) { if (x) {} };", nullptr, 0},
        {"auto add = [&](int x) {};", nullptr, 0},
        {"// s.old = [](int) {};\n/* s.older = [] {}; */", nullptr, 0},
        {"if (s.a == [] { return 1; }()) {}", nullptr, 0},
        {"const char* text = \"s.quoted = [] {};\";", nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::vector<HookDefault> found = hook_defaults_answering_nothing(c.source, "case.cpp");
        if (c.slot == nullptr) {
            EXPECT_TRUE(found.empty()) << c.source << " gave " << (found.empty() ? "" : found[0].slot);
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.source;
        EXPECT_EQ(found[0].slot, c.slot) << c.source;
        EXPECT_EQ(found[0].line, c.line) << c.source;
    }
}

// The program's start-up registers the effect controller's profile, which scenes place among their
// control actors.
TEST(LeastFormsCensus, TheProgramRegistersTheEffectController) {
    m_actor_profiles_clear();
    game_tables_install();
    EXPECT_EQ(actor_profile_table[kEffectControlProfile].profile, &effect_control_profile);
}

} // namespace
