// What the whole-program tests share: the synthetic game disc written for a run of the program
// with its asset rows and a data folder whose settings pick the Null renderer, and reading the
// run's output.
#pragma once

#include <xxhash.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/disc_builder.h"
#include "fixtures/game_disc.h"

namespace orv::test {

struct SyntheticDiscRun {
    std::filesystem::path disc;
    std::string accepted; // the ORVELAN_ACCEPTED_DISC value that accepts it
};

// Writes disc.iso, rows.txt and data/config.json into `home`.
inline SyntheticDiscRun write_synthetic_disc_run(const std::filesystem::path& home) {
    namespace fx = orv::fixtures;
    const fx::Bytes image = fx::build_disc_image(fx::game_disc());
    SyntheticDiscRun run{home / "disc.iso", {}};
    std::ofstream(run.disc, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    std::ofstream(home / "rows.txt") << fx::game_asset_rows();
    std::filesystem::create_directories(home / "data");
    std::ofstream(home / "data" / "config.json") << R"({"$version": 2, "video.renderer": "null"})";
    const XXH128_hash_t digest = XXH3_128bits(image.data(), image.size());
    char accepted[64];
    std::snprintf(accepted, sizeof accepted, "QHWE01:0:0:%016llx%016llx",
                  static_cast<unsigned long long>(digest.high64), static_cast<unsigned long long>(digest.low64));
    run.accepted = accepted;
    return run;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

} // namespace orv::test
