// The program's asset pass as its service table runs it: the fixed loaders that the game's
// modules own read their bytes from the program images during the pass.
#include "assets/program_images.h"
#include "assets_test_support.h"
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

} // namespace
} // namespace orv::test::assets
