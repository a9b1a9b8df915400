// Feeds "config.json" files to the settings load with the program's migrations, then saves
// and reloads what was written (the written file must load again), in a scratch folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/config/settings.h"
#include "settings_fuzz_setup.h"
#include "support/fuzz_input.h"

namespace {

// Documents of every stored version the settings tests load.
const std::vector<std::string> kSamples = {
    R"({"video.renderer": 4, "video.theme": 1, "backend.discVerification": 2, "video.windowWidth": 1600})",
    R"({"$version": 1, "gameplay.reduceTravelMoveOut": true, "video.renderer": 2.5})",
    R"({"$version": 2, "video.theme": 2, "audio.masterVolume": 40, "input.touchLayout": )"
    R"({"controls":{"a":{"anchor":"bottom","topLeft":[1.5,2],"scale":9}}}})",
    R"({"$version": 3, "video.windowHeight": 720, "future.key": [1, {"a": [2, 3]}]})",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::fuzz::install_settings_services_once();
    const orv::fuzz::Scratch scratch;
    const auto& dir = scratch.path();
    orv::fuzz::write_file(dir / "config.json", orv::fuzz::patched_sample(kSamples, data, size));
    hmts::config::load_settings(dir, {});
    hmts::config::settings().video.vsync.set(size % 2 == 0);
    const bool saved = hmts::config::save_settings();
    hmts::config::shutdown_settings();
    if (saved) {
        const auto again = hmts::config::load_settings(dir, {});
        if (again.status != nimbrel::config::ResultCode::ok) std::abort();
        hmts::config::shutdown_settings();
    }
    return 0;
}
