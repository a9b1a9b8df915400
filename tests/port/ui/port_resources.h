// The program's interface resources in a test folder: the tree's style sheets, catalogue and
// pictures, and the three bundled font files, from `fonts` (the dependency cache's folder) or,
// when it is empty, the DejaVu face under their names.
#pragma once

#include "support/test_paths.h"

#include <filesystem>

namespace orv_test {

inline void copy_port_resources(const std::filesystem::path& to, const std::filesystem::path& fonts) {
    namespace fs = std::filesystem;
    const fs::path source = orv::test::source_dir() / "res";
    fs::create_directories(to / "res" / "fonts");
    fs::copy(source / "rml", to / "res" / "rml", fs::copy_options::recursive);
    fs::copy(source / "lang", to / "res" / "lang", fs::copy_options::recursive);
    fs::copy(source / "backgrounds", to / "res" / "backgrounds", fs::copy_options::recursive);
    fs::copy(source / "logos", to / "res" / "logos", fs::copy_options::recursive);
    for (const char* name : {"OpenSans-SemiBold.ttf", "OpenSans-Bold.ttf", "MaterialSymbolsRounded-Regular.ttf"})
        fs::copy_file(fonts.empty() ? fs::path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf") : fonts / name,
                      to / "res" / "fonts" / name);
}

} // namespace orv_test
