// The boot over the started engine library: what the boot's calls leave in the engine's own
// objects when they go through the program's table (the rest of the game stays on the fakes).
#include "support/game/game_harness.h"

#include "console/config/layer_config.h"
#include "console/dvd/dvd.h"
#include "game/svc_port.h"
#include "game/boot.h"
#include "game/svc_engine.h"
#include "static/Qsystem/QException/QUTException.h"
#include "static/Qsystem/QFrame/qc_interface.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "support/gx_double/gx_double.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// The boot clears the crash report's pad settings: pad and port both "none chosen", which the
// report takes as every pad, so a crash report can be scrolled from any controller.
TEST(BootEngine, TheBootLeavesEveryPadToScrollTheCrashReport) {
    orv::test::gxd::reset();
    vantor::layer_config().mainMemorySize = 96u << 20;
    vantor::layer_config().mem2Size = 16u << 20;
    QW_InitSystem();
    QUTException* report = QC_QUTException_instance();
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(QC_QUTException_padConfigured(report), 0); // as created: no pad

    reset_game_core();
    boot_reset();
    dvd_get_disc_id()->game_version = 0;
    FakeNeighbours fakes;
    fakes.on_frame = [](GameState*) { port_run_flag = 0; };
    EngineServices engine = engine_services();
    const EngineServices program = engine_program_table();
    engine.QC_QUTException_clearPad = program.QC_QUTException_clearPad;
    engine.QC_QUTException_padConfigured = program.QC_QUTException_padConfigured;
    install_engine_services(engine);
    port_run_flag = 1;

    main2();
    EXPECT_EQ(boot_main(0, nullptr), 0);
    EXPECT_EQ(QC_QUTException_padConfigured(report), 1);
    // The fault clients ask through the same table.
    EXPECT_EQ(engine_services().QC_QUTException_padConfigured(), 1);

    port_run_flag = 1;
    boot_reset();
    reset_game_core();
}

} // namespace
