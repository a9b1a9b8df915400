// The program's own resources: every translation key the port's interface uses has an English
// text, and the style sheets the touch and overlay documents link load.
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PortUiResources, EveryKeyUsedHasAnEnglishText) {
    const fs::path root = orv::test::source_dir();
    const auto english = nlohmann::json::parse(read(root / "res/lang/en.json"));
    // Keys are the quoted literals of the known groups in the interface's sources.
    const std::regex key(R"re("((?:common|overlay|controller|menu|settings|prelaunch|town_select)\.[a-z_.]+)")re");
    std::set<std::string> used;
    for (const char* folder : {"src/port/ui", "src/port/prelaunch", "src/port/town_select"})
        for (const auto& entry : fs::directory_iterator(root / folder)) {
            const std::string text = read(entry.path());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), key); it != std::sregex_iterator(); ++it)
                used.insert((*it)[1]);
        }
    EXPECT_GE(used.size(), 9u);
    for (const std::string& k : used) {
        ASSERT_TRUE(english.contains(k)) << k;
        EXPECT_TRUE(english[k].is_string()) << k;
        EXPECT_FALSE(english[k].get<std::string>().empty()) << k;
    }
}

TEST(PortUiResources, LinkedSheetsExist) {
    const fs::path root = orv::test::source_dir();
    for (const char* sheet :
         {"theme.rcss", "controls.rcss", "overlay.rcss", "touch_controls.rcss", "touch_controls_editor.rcss",
          "scrolling_background.rcss", "prelaunch.rcss", "town_select.rcss"})
        EXPECT_TRUE(fs::is_regular_file(root / "res/rml" / sheet)) << sheet;
    for (const char* picture : {"logos/windows.png", "backgrounds/scrolling_texture.png"})
        EXPECT_TRUE(fs::is_regular_file(root / "res" / picture)) << picture;
}

} // namespace
