// The pass's fixed order: the table, then each step, every step either its owner's
// procedure (recording fakes here) or the rows file's loaders of that step; the images held
// during the steps and released after; what it prints and logs.
#include "assets/asset_pass.h"
#include "assets/asset_read.h"
#include "assets/destinations.h"
#include "assets/program_images.h"
#include "assets_test_support.h"
#include "port/core/globals.h"
#include "support/log_capture.h"

#include <array>
#include <cstdio>
#include <utility>

namespace orv::test::assets {
namespace {

// The order of the asset loading pass after the table, as its owners name the steps.
const std::vector<std::string> kPassOrder = {
    "island_transfer_load_assets", "lotus_load_assets",        "mbg_load_assets",
    "link_client_load_assets",     "object_loaders",           "coin_effect_load_assets",
    "message_window_load_assets",  "sponge_tool_load_assets",  "boot_window1_load_assets",
    "boot_window2_load_assets",    "boot_window3_load_assets", "bootscreen_register_assets",
    "terrain_palette_loaders",     "boot_voice_load",          "choice_window_load_assets",
    "boot_logo_load_assets",       "system_font_load",
};

// Recording fakes: each writes its name on standard error, where the missing lines of the
// file's rows go too, so one stream shows the whole order.
template <size_t I>
void fake_step() {
    std::fprintf(stderr, "step %s (images %s)\n", kAssetPassSteps[I],
                 g_rel_image.data && g_dol_image.data ? "held" : "gone");
}
template <size_t... I>
constexpr std::array<AssetStepProc, sizeof...(I)> fakes(std::index_sequence<I...>) {
    return {&fake_step<I>...};
}
const auto kFakes = fakes(std::make_index_sequence<kAssetPassStepCount>{});

class AssetPass : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        write_host_module(rel_image(4096));
        write_host_dol(dol_image(1024));
    }
    // A table row and one loader per step, each reading a loose file that does not exist.
    std::string rows_for_every_step() const {
        std::string text = "orvelan-asset-rows 1\ntable 1\nassets/table.bin slot 4 0 2 0\n";
        for (const std::string& step : kPassOrder)
            text += "loader " + step + " l 1\nassets/" + step + ".bin slot 4 0 2 0\n";
        return text + "end\n";
    }
};

TEST_F(AssetPass, StepNamesFollowThePassOrder) {
    ASSERT_EQ(kPassOrder.size(), kAssetPassStepCount);
    for (size_t i = 0; i < kPassOrder.size(); ++i) EXPECT_EQ(kPassOrder[i], kAssetPassSteps[i]);
    EXPECT_EQ(assets_set_step("no_such_step", &fake_step<0>), 0);
    EXPECT_EQ(assets_set_step(nullptr, &fake_step<0>), 0);
}

TEST_F(AssetPass, OwnersStepsRunBetweenTheFileLoadersInOrder) {
    static uint8_t slot[4];
    ASSERT_EQ(asset_register("slot", slot, sizeof slot), 1);
    assets_set_rows_path(rows_file(rows_for_every_step()).c_str());
    // Every step but the two runs of per-object loaders belongs to another subsystem.
    for (size_t i = 0; i < kAssetPassStepCount; ++i) {
        if (kPassOrder[i] != "object_loaders" && kPassOrder[i] != "terrain_palette_loaders") {
            ASSERT_EQ(assets_set_step(kAssetPassSteps[i], kFakes[i]), 1);
        }
    }

    LogCapture log;
    int result = 0;
    Captured c = capture_output([&] { result = assets_load_all(); });
    EXPECT_EQ(result, 1);
    std::string expected = "[PC] ASSET MISSING: assets/table.bin\n";
    for (const std::string& step : kPassOrder) {
        if (step == "object_loaders" || step == "terrain_palette_loaders")
            expected += "[PC] ASSET MISSING: assets/" + step + ".bin\n";
        else
            expected += "step " + step + " (images held)\n";
    }
    EXPECT_EQ(c.err, expected);
    EXPECT_EQ(without_log_records(c.out), "") << "a pass without the verbose flag prints nothing on standard output";
    EXPECT_EQ(g_rel_image.data, nullptr);
    EXPECT_EQ(g_dol_image.data, nullptr);
    EXPECT_TRUE(log.contains("Asset pass done: 18 rows, 3 missing"));
}

TEST_F(AssetPass, StepsWithoutAnOwnerRunTheirFileLoaders) {
    static uint8_t slot[4];
    ASSERT_EQ(asset_register("slot", slot, sizeof slot), 1);
    assets_set_rows_path(rows_file(rows_for_every_step()).c_str());
    // An installed procedure replaces the file's loaders of its step; null gives them back.
    ASSERT_EQ(assets_set_step("lotus_load_assets", &fake_step<1>), 1);
    ASSERT_EQ(assets_set_step("lotus_load_assets", nullptr), 1);
    pc_verbose = 1;
    int result = 0;
    Captured c = capture_output([&] { result = assets_load_all(); });
    EXPECT_EQ(result, 1);
    std::string expected = "[PC] ASSET MISSING: assets/table.bin\n";
    for (const std::string& step : kPassOrder) expected += "[PC] ASSET MISSING: assets/" + step + ".bin\n";
    EXPECT_EQ(c.err, expected);
    EXPECT_EQ(without_log_records(c.out),
              "[PC] ROM-direct mode: loaded pre-extracted DOL + REL\n[PC] Assets: 1 loaded (ROM-direct)\n");
}

// An owner's procedure may run its step's file loaders itself, around its own work.
TEST_F(AssetPass, AnOwnerRunsItsFileLoaders) {
    static uint8_t slot[4];
    ASSERT_EQ(asset_register("slot", slot, sizeof slot), 1);
    assets_set_rows_path(rows_file(rows_for_every_step()).c_str());
    ASSERT_EQ(assets_set_step("bootscreen_register_assets",
                              [] {
                                  std::fputs("registering\n", stderr);
                                  assets_run_step_loaders("bootscreen_register_assets");
                              }),
              1);
    Captured c = capture_output([&] { EXPECT_EQ(assets_load_all(), 1); });
    EXPECT_NE(c.err.find("[PC] ASSET MISSING: assets/boot_window3_load_assets.bin\nregistering\n"
                         "[PC] ASSET MISSING: assets/bootscreen_register_assets.bin\n"),
              std::string::npos)
        << c.err;
    // Outside the pass there are no rows to run.
    c = capture_output([] { assets_run_step_loaders("bootscreen_register_assets"); });
    EXPECT_EQ(c.err, "");
}

} // namespace
} // namespace orv::test::assets
