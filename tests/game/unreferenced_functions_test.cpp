// The game-side functions the linked program never reaches, against the reviewed list: the build
// links the program a second time dropping every function section that nothing reaches from its
// entry, its start-up constructors or its tables (calls through procedure tables and pointers count
// as references), and names what it dropped. A game function that the program stops reaching must
// be wired where its caller is, or join the list with the reason it stays; a listed function that
// the program reaches again leaves the list.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace {

// The function name of a demangled signature: no parameter list, qualifiers or return type.
std::string function_name(std::string_view signature) {
    // The parameter list is the last bracket group at top level (a trailing " const" may follow).
    int depth = 0;
    size_t open = std::string_view::npos;
    for (size_t i = signature.size(); i-- > 0;) {
        const char c = signature[i];
        if (c == ')' && depth++ == 0) continue;
        if (c == '(' && --depth == 0) {
            open = i;
            break;
        }
    }
    std::string_view name = open == std::string_view::npos ? signature : signature.substr(0, open);
    // A function that returns a function pointer reads "R (*NAME(PARAMETERS))".
    if (!name.empty() && name.back() == ')') {
        const size_t star = name.find("(*");
        if (star != std::string_view::npos) return function_name(name.substr(star + 2, name.size() - star - 3));
    }
    // A template function's return type comes first, split from the name by a space at top level
    // (an operator's own name has spaces: "operator new[]").
    const size_t op = name.find("operator");
    const size_t end = op == std::string_view::npos ? name.size() : op;
    depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < end; ++i) {
        const char c = name[i];
        if (c == '<' || c == '(') ++depth;
        if (c == '>' || c == ')') --depth;
        if (c == ' ' && depth == 0) start = i + 1;
    }
    return std::string(name.substr(start));
}

std::string demangle(const std::string& symbol) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && text ? std::string(text.get()) : symbol;
}

// The game side's archives in the build folder.
bool game_archive(std::string_view archive) {
    for (const char* root : {"src/game/", "src/static/", "src/actor/", "src/effect/", "src/bg_item/"})
        if (archive.find(root) != std::string_view::npos) return true;
    return false;
}

// name -> the object that held it, from the linker's lines
// "removing unused section ARCHIVE(OBJECT):(.text.SYMBOL)".
std::map<std::string, std::string> unreferenced(const std::string& report) {
    std::map<std::string, std::string> found;
    std::ifstream in(report);
    const std::string marker = ":(.text.";
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.rfind(marker);
        if (at == std::string::npos || line.back() != ')') continue;
        const size_t from = line.find("section ");
        if (from == std::string::npos || !game_archive(std::string_view(line).substr(from, at - from))) continue;
        const std::string symbol = line.substr(at + marker.size(), line.size() - at - marker.size() - 1);
        // A file's own helpers (static, in an unnamed namespace or a lambda) go with the functions
        // that use them.
        if (symbol.rfind("_ZL", 0) == 0) continue;
        const std::string signature = demangle(symbol);
        if (signature.find("(anonymous namespace)") != std::string::npos ||
            signature.find("{lambda") != std::string::npos)
            continue;
        const std::string name = function_name(signature);
        // Copies of the standard library's templates the game's code instantiated are not its own.
        if (name.rfind("std::", 0) == 0 || name.rfind("__gnu_cxx::", 0) == 0 || name.rfind("nlohmann::", 0) == 0)
            continue;
        found.emplace(name, line.substr(from + 8, at - from - 8));
    }
    return found;
}

// name -> reason, from the lines "NAME<TAB>REASON" (# comments and blank lines skipped).
std::map<std::string, std::string> reviewed(const std::string& file) {
    std::map<std::string, std::string> list;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        list.emplace(line.substr(0, tab), tab == std::string::npos ? std::string() : line.substr(tab + 1));
    }
    return list;
}

TEST(UnreferencedFunctions, ExactlyTheReviewedGameFunctionsAreUnreachedByTheProgram) {
    std::ifstream probe(ORV_REACH_REPORT);
    ASSERT_TRUE(probe.good()) << "no report of the program's unreferenced sections at " ORV_REACH_REPORT;
    const auto found = unreferenced(ORV_REACH_REPORT);
    ASSERT_FALSE(found.empty()) << "the report names no game function: is " ORV_REACH_REPORT " a current one?";
    const auto list = reviewed(ORV_REVIEWED_LIST);
    for (const auto& [name, object] : found)
        EXPECT_EQ(list.count(name), 1u) << "newly unreferenced by the program: " << name << " (" << object
                                        << "); call it where its caller is, or add it with its reason to "
                                        << ORV_REVIEWED_LIST;
    for (const auto& [name, reason] : list) {
        EXPECT_EQ(found.count(name), 1u) << "the program reaches " << name << " again (or it is gone): take it off "
                                         << ORV_REVIEWED_LIST;
        EXPECT_FALSE(reason.empty()) << name << " is listed without a reason";
    }
}

TEST(UnreferencedFunctions, NamesAreTakenFromDemangledSignatures) {
    struct Case {
        const char* signature;
        const char* name;
    } cases[] = {
        {"weather_save_today()", "weather_save_today"},
        {"QKRArchive::mount_buffer(void*, QKRHeap*, int)", "QKRArchive::mount_buffer"},
        {"QUTGamePad::c_stick() const", "QUTGamePad::c_stick"},
        {"QKRTaskRequest* qkr_new_array<QKRTaskRequest>(unsigned long, QKRHeap*, int)",
         "qkr_new_array<QKRTaskRequest>"},
        {"qw_set_clock(long (*)())", "qw_set_clock"},
        {"QC_QKRHeap_alloc", "QC_QKRHeap_alloc"},
        {"void (*alarm_handler_of(OSAlarmObject const*))(OSAlarmObject*, void*)", "alarm_handler_of"},
        {"QKRDisposer::operator new[](unsigned long, QKRHeap*, int)", "QKRDisposer::operator new[]"},
        {"operator delete(void*)", "operator delete"},
    };
    for (const Case& c : cases) EXPECT_EQ(function_name(c.signature), c.name) << c.signature;
}

} // namespace
