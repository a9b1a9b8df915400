// The program's asset pass as its service table runs it: the fixed loaders that the game's
// modules own read their bytes from the program images during the pass.
#include "assets/program_images.h"
#include "assets_test_support.h"
#include "framework/ui/nav_input.h"
#include "game/m_player.h"
#include "port/core/services.h"
#include "port/main/real_services.h"

#include <cstdlib>
#include <cstring>

namespace orv::test::assets {
namespace {

class ProgramAssets : public AssetsTest {};

// The sponge tool's texture (128 bytes at 0x32E480 of the module image, unswapped) and palette (32
// bytes at 0x32E460, 16-bit words byte-swapped) are read by the pass.
TEST_F(ProgramAssets, ThePassLoadsTheSpongeTool) {
    constexpr uint32_t kPalette = 0x32E460, kTexture = 0x32E480;
    write_host_module(rel_image(kTexture + 128));
    write_host_dol(dol_image(1024));
    const std::string rows = rows_file("orvelan-asset-rows 1\ntable 0\nend\n");
    ::setenv("ORVELAN_ASSET_ROWS", rows.c_str(), 1);
    std::memset(sponge_model_texture, 0, sizeof sponge_model_texture);
    std::memset(sponge_model_palette, 0, sizeof sponge_model_palette);
    const hmts::Services services = hmts::program_services();
    (void)capture_output([&] { EXPECT_EQ(services.assets_load_all(), 1); });
    ::unsetenv("ORVELAN_ASSET_ROWS");
    for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(sponge_model_texture[i], rel_byte(kTexture + i)) << i;
    for (uint32_t i = 0; i < 32; ++i) ASSERT_EQ(sponge_model_palette[i], rel_byte(kPalette + (i ^ 1))) << i;
}

// The program's poll reports the read to the interface's navigation, on the navigation's clock:
// a key repeat waits for input read after its time.
TEST_F(ProgramAssets, ThePollReportsTheInputRead) {
    nimbrel::ui::set_nav_clock([] { return 7.25; });
    nimbrel::ui::stop_nav_input();
    EXPECT_LT(nimbrel::ui::input_read_at(), 0.0);
    const hmts::Services services = hmts::program_services();
    ASSERT_NE(services.poll_events(), nullptr);
    EXPECT_EQ(nimbrel::ui::input_read_at(), 7.25);
    nimbrel::ui::stop_nav_input();
    nimbrel::ui::set_nav_clock(nullptr);
}

} // namespace
} // namespace orv::test::assets
