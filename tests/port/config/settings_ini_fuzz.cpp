// Feeds earlier releases' "settings.ini" files to the settings load, which imports them when
// there is no "config.json" yet, in a scratch folder.
#include <cstdint>
#include <string>
#include <vector>

#include "port/config/legacy_ini.h"
#include "port/config/settings.h"
#include "settings_fuzz_setup.h"
#include "support/fuzz_input.h"

namespace {

const std::vector<std::string> kSamples = {
    "\xEF\xBB\xBFwindow_width=1920\r\n  window_height = 1080 \r\n# vsync=0\n; vsync=0\n[video]\nno equals sign\n=5\n"
    "vsync=true\nmax_fps=1.0\nmaster_volume=30\nmaster_volume=35\n",
    "disable_gorbel=1\nmaster_volume=5\npreload_textures=3\nwindow_width=-2147483648\n",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::fuzz::install_settings_services_once();
    const orv::fuzz::Scratch scratch;
    const auto& dir = scratch.path();
    const std::string text = orv::fuzz::patched_sample(kSamples, data, size);
    orv::fuzz::write_file(dir / "settings.ini", text);
    hmts::config::parse_legacy_int(text);
    hmts::config::load_settings(dir, {dir / "settings.ini"});
    hmts::config::shutdown_settings();
    return 0;
}
