// The boot on recording fakes: its log and flags by disc version, missing disc files, the
// one-time guard, the crash-report clients and the data fix-ups.
#include "assets/actable.h"
#include "assets/destinations.h"
#include "assets/program_images.h"
#include "game/bootscreen_assets.h"
#include "support/game/game_harness.h"
#include "support/log_capture.h"

#include "game/boot.h"
#include "game/svc_port.h"
#include "static/debug/debug_callbacks.h"
#include "console/dvd/dvd.h"
#include "console/os/message_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

class Boot : public testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        boot_reset();
        port_run_flag = 1;
        dvd_get_disc_id()->game_version = 0;
        // The game stops at its first frame.
        fakes.on_frame = [](GameState*) { port_run_flag = 0; };
    }
    void TearDown() override {
        port_run_flag = 1;
        dvd_get_disc_id()->game_version = 0;
        boot_reset();
        reset_game_core();
    }
    int run_boot() {
        main2();
        return boot_main(0, nullptr);
    }
    // The index of the first log text containing the needle, or -1.
    int line(const std::string& needle) const {
        const auto texts = capture.texts();
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].find(needle) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    orv::test::LogCapture capture;
    FakeNeighbours fakes;
};

TEST_F(Boot, DiscVersionByteSetsTheBootFlags) {
    struct Row {
        uint8_t version;
        uint32_t flags;        // after the boot
        uint32_t logged_flags; // as reported, before the boot-ran flag
        bool zazivuve, bars;
    };
    const Row rows[] = {{0x8F, 0x14, 0x10, false, false},
                        {0x90, 0x5C, 0x58, true, false},
                        {0x98, 0x5C, 0x58, true, false},
                        {0x99, 0x7C, 0x78, true, true}};
    for (const Row& r : rows) {
        boot_reset();
        fakes.log.clear();
        orv::test::LogCapture local;
        dvd_get_disc_id()->game_version = r.version;
        EXPECT_EQ(run_boot(), 0);
        EXPECT_EQ(boot_flags(), r.flags) << std::hex << int(r.version);
        char text[64];
        std::snprintf(text, sizeof text, "osAppNMIBuffer[15]=0x%08x", r.logged_flags);
        EXPECT_TRUE(local.contains(text)) << text;
        EXPECT_TRUE(local.contains("システムパワーオン"));
        EXPECT_EQ(local.contains("ZAZIVUVE2 ENABLE"), r.zazivuve) << std::hex << int(r.version);
        EXPECT_EQ(fakes.log.has("showTime(1)"), r.bars);
        EXPECT_EQ(fakes.log.has("overlayPrinter(1)"), r.zazivuve);
        EXPECT_FALSE(local.contains("異常状態でのリセット検出ゆえ"));
    }
}

// Start-up's step-by-step progress lines are debug records: a log at the default level holds
// none of them, while the game's own reports and the missing COPYDATE stay.
TEST_F(Boot, StartUpProgressLinesAreDebugRecords) {
    const char* const steps[] = {"[PC] boot: calling sound_initial...",    "[PC] boot: loading string table...",
                                 "[PC] boot: entering HotStartEntry loop", "[PC] entry() called",
                                 "[PC] entry: calling mainproc...",        "[PC] mainproc: padmgr_Create...",
                                 "[PC] mainproc: graph_proc returned"};
    EXPECT_EQ(run_boot(), 0);
    for (const char* step : steps) EXPECT_LT(line(step), 0) << step;
    EXPECT_GE(line("[PC] boot: COPYDATE not found, skipping fatal error"), 0);
    EXPECT_GE(line("InitialStartTime="), 0);

    boot_reset();
    orv::test::LogCapture traced;
    const orv::test::ScopedLogLevel traces(nimbrel::log::Level::debug);
    EXPECT_EQ(run_boot(), 0);
    for (const char* step : steps) {
        const auto records = traced.records();
        const auto at = std::find_if(records.begin(), records.end(),
                                     [&](const auto& r) { return r.text.find(step) != std::string::npos; });
        ASSERT_NE(at, records.end()) << step;
        EXPECT_EQ(at->level, nimbrel::log::Level::debug) << step;
    }
}

TEST_F(Boot, RunsTheStartUpInOrderAndGoesOnWithoutCopydate) {
    const orv::test::ScopedLogLevel traces(nimbrel::log::Level::debug); // start-up's progress lines
    fakes.disc_files["/static.str"] = "strings";
    EXPECT_EQ(run_boot(), 0);
    for (const char* text :
         {"[PC] boot: calling sound_initial...", "sizeof(kestrova_hi_0)=00009900",
          "[PC] boot: calling sound_initial2...", "[PC] boot: COPYDATE not found, skipping fatal error",
          "[PC] boot: loading string table...", "[PC] entry() called",
          "[PC] mainproc: calling graph_proc directly (single-threaded)...", "[PC] mainproc: graph_proc returned"})
        EXPECT_GE(line(text), 0) << text;
    EXPECT_LT(line("[PC] boot: calling sound_initial..."), line("[PC] boot: loading COPYDATE..."));
    EXPECT_LT(line("[PC] boot: loading COPYDATE..."), line("[PC] entry() called"));
    EXPECT_LT(line("[PC] entry() called"), line("[PC] mainproc: graph_proc returned"));

    const auto& calls = fakes.log.all();
    const auto at = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
    EXPECT_LT(at("Vx_Init(39168)"), at("delay_ms(2500)"));
    EXPECT_LT(at("delay_ms(2500)"), at("initial_menu_init"));
    EXPECT_LT(at("initial_menu_init"), at("dvderr_init"));
    EXPECT_LT(at("dvderr_init"), at("loadToMain(/COPYDATE)"));
    EXPECT_LT(at("QW_Init2"), at("bootscreen_end"));
    EXPECT_LT(at("bootscreen_end"), at("setSystemGroup(5)"));
    EXPECT_LT(at("QW_Init3"), at("mMsg_aram_init2"));
    EXPECT_LT(at("mMsg_aram_init2"), at("tovarin_mount_archive"));
    EXPECT_LT(at("gfxemu_texture_cache_reset"), at("QW_Shutdown"));
    // The string table is released at the end of the boot.
    EXPECT_TRUE(fakes.log.has("QC_QKRHeap_freeSystem"));
    EXPECT_EQ(boot_string_table, nullptr);
    EXPECT_EQ(copydate_text, nullptr);
}

TEST_F(Boot, CopydateIsKeptAndTheSoundStartUpWaitsForReady) {
    fakes.disc_files["/COPYDATE"] = "2001/12/14 12:00:00";
    fakes.sound_ready_after = 3;
    EXPECT_EQ(run_boot(), 0);
    EXPECT_EQ(line("COPYDATE not found"), -1);
    ASSERT_NE(copydate_text, nullptr);
    EXPECT_STREQ(static_cast<const char*>(copydate_text), "2001/12/14 12:00:00");
    EXPECT_EQ(fakes.log.count("Vx_IsReady"), 4);
    EXPECT_EQ(fakes.log.count("Vx_FrameUpdate") >= 3, true);
}

// The sound start-up plays the boot voice that the asset pass read and clears it afterwards.
TEST_F(Boot, SoundStartUpHandsOverTheBootVoiceAndClearsIt) {
    uint8_t* voice = boot_voice_buffer();
    for (uint32_t i = 0; i < kBootVoiceBytes; ++i) voice[i] = static_cast<uint8_t>(i * 7 + 1);
    EXPECT_EQ(run_boot(), 0);
    ASSERT_EQ(fakes.sound_work, voice);
    ASSERT_EQ(fakes.sound_work_bytes.size(), size_t{kBootVoiceBytes});
    for (uint32_t i : {0u, 1u, 0x669Fu, 0x98FFu})
        EXPECT_EQ(fakes.sound_work_bytes[i], static_cast<uint8_t>(i * 7 + 1)) << i;
    EXPECT_TRUE(std::all_of(voice, voice + kBootVoiceBytes, [](uint8_t b) { return b == 0; }));
}

TEST_F(Boot, SecondBootReturnsMinusOneAndDoesNothing) {
    EXPECT_EQ(run_boot(), 0);
    fakes.log.clear();
    orv::test::LogCapture local;
    EXPECT_EQ(boot_main(0, nullptr), -1);
    EXPECT_TRUE(fakes.log.all().empty());
    EXPECT_TRUE(local.records().empty());
}

TEST_F(Boot, FaultClientsRegisterInOrderWithTheirFlags) {
    EXPECT_EQ(run_boot(), 0);
    ASSERT_EQ(fakes.fault_clients.size(), 6u);
    const FaultClientProc procs[] = {fault_loan_version, fault_reveal_wait,      fault_great,
                                     fault_scroll_help,  fault_console_scroller, fault_empty};
    const int32_t priorities[] = {10, 10, 10, 10, 1, 0};
    const uint32_t flags[] = {0x0E, 0x0E, 0x0E, 0x09, 0x09, 0x01};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(fakes.fault_clients[i].proc, procs[i]) << i;
        EXPECT_EQ(fakes.fault_clients[i].priority, priorities[i]) << i;
        EXPECT_EQ(fakes.fault_clients[i].flags, flags[i]) << i;
    }
    EXPECT_STREQ(fakes.fault_clients[1].user, "A+B+Z+L+Left, START BUTTON");
    EXPECT_EQ(fakes.fault_clients[1].mask, 0x9E161000u);
    const auto order = fakes.log.starting("setMapFile");
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], "setMapFile(/static.map)");
}

TEST_F(Boot, RevealWaitReturnsOnlyOnTheExactCombination) {
    os_app_nmi_buffer[15] = kBootDebugDisplay;
    // START pressed with one held button too few, one too many, then exactly the combination.
    fakes.exception_pad = {{0x1000, 0x9E16 + 0x1000 - 0x0002},
                           {0x1000, 0x9E16 + 0x1000 + 0x0001},
                           {0x0000, 0x9E16},
                           {0x1000, 0x9E16 + 0x1000},
                           {0x1000, 0x9E16 + 0x1000}};
    fault_reveal_wait(fault_reveal_prompt, kFaultRevealMask);
    EXPECT_EQ(fakes.log.count("debug_read_exception_pad"), 4);
    ASSERT_FALSE(fakes.printed.empty());
    EXPECT_EQ(fakes.printed[0], "PUSH A+B+Z+L+Left, START BUTTON\n");

    // The development disc's loan-version client switches the screens back and returns.
    fakes.log.clear();
    os_app_nmi_buffer[15] = kBootDevDiscOverlay;
    fault_loan_version(nullptr, 0);
    EXPECT_EQ(fakes.log.all(), (std::vector<std::string>{"QW_SetLowResScreen(0)", "QW_SetFieldScreen(0)"}));
    EXPECT_NE(boot_flags() & kBootRan, 0u);
}

// The program's asset table converts the action tables the asset rows copied: a synthetic
// big-endian record in a registered table reads in host order after the boot's fix-ups.
TEST_F(Boot, FixUpsSwapTheRecordTablesThroughTheProgramTable) {
    AssetServices assets = asset_services();
    assets.asset_swap_record_tables = asset_program_table().asset_swap_record_tables;
    install_asset_services(assets);
    actable_reset_for_testing();
    asset_clear_destinations();
    // word0 0x0102, bytes 2-3 kept, word4 0x03040506, word8 0x0708090A, bytes 12-15 kept,
    // word16 0x0B0C, bytes 18-19 kept, word20 0x0D0E0F10; then the end record.
    alignas(4) uint8_t table[48] = {0x01, 0x02, 0xA1, 0xA2, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0xB1,
                                    0xB2, 0xB3, 0xB4, 0x0B, 0x0C, 0xC1, 0xC2, 0x0D, 0x0E, 0x0F, 0x10, 0xFF, 0xFF};
    ASSERT_EQ(asset_register("museum_fish_actable", table, sizeof table), 1);
    boot_data_fixups();
    ActableRecord record;
    std::memcpy(&record, table, sizeof record);
    EXPECT_EQ(record.word0, 0x0102);
    EXPECT_EQ(record.word4, 0x03040506u);
    EXPECT_EQ(record.word8, 0x0708090Au);
    EXPECT_EQ(record.word16, 0x0B0C);
    EXPECT_EQ(record.word20, 0x0D0E0F10u);
    EXPECT_EQ(record.bytes2[0], 0xA1);
    EXPECT_EQ(record.bytes12[3], 0xB4);
    EXPECT_EQ(record.bytes18[1], 0xC2);
    asset_clear_destinations();
    actable_reset_for_testing();
}

TEST_F(Boot, FixUpsWidenRecordsBackToFrontAndSwapHousePositions) {
    // Five big-endian records {i * 0x01020304, ~i}, in a buffer with room for 16 bytes each.
    alignas(16) uint8_t years[5 * 16] = {};
    for (uint32_t i = 0; i < 5; ++i) {
        const uint32_t a = (i + 1) * 0x01020304u, b = ~i;
        const uint8_t rec[8] = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a),
                                uint8_t(b >> 24), uint8_t(b >> 16), uint8_t(b >> 8), uint8_t(b)};
        std::memcpy(years + i * 8, rec, 8);
    }
    std::vector<uint8_t> houses(202 * 12);
    for (size_t i = 0; i < 202; ++i) {
        houses[i * 12] = 0x12;
        houses[i * 12 + 1] = static_cast<uint8_t>(i);
        houses[i * 12 + 2] = 0x77;
    }
    fakes.fixups.calendar_years = years;
    fakes.fixups.house_positions = houses.data();
    boot_data_fixups();
    for (uint32_t i = 0; i < 5; ++i) {
        uint32_t a, b;
        std::memcpy(&a, years + i * 16, 4);
        std::memcpy(&b, years + i * 16 + 4, 4);
        EXPECT_EQ(a, (i + 1) * 0x01020304u) << i;
        EXPECT_EQ(b, ~i) << i;
        for (int k = 8; k < 16; ++k) EXPECT_EQ(years[i * 16 + k], 0) << i;
    }
    for (size_t i = 0; i < 202; ++i) {
        EXPECT_EQ(houses[i * 12], static_cast<uint8_t>(i));
        EXPECT_EQ(houses[i * 12 + 1], 0x12);
        EXPECT_EQ(houses[i * 12 + 2], 0x77);
    }
    EXPECT_TRUE(fakes.log.has("asset_swap_record_tables"));
}

TEST_F(Boot, BootScreenLoadersCopyTheirFilesFromTheProgramImageInOrder) {
    // A patterned main program image: byte o is pattern(o).
    const auto pattern = [](uint32_t o) { return static_cast<uint8_t>(o * 7 + (o >> 8) * 13); };
    std::vector<uint8_t> image(0xC1000);
    for (uint32_t o = 0; o < image.size(); o++) image[o] = pattern(o);
    const ProgramImage saved = g_dol_image;
    g_dol_image = ProgramImage{image.data(), static_cast<uint32_t>(image.size()), PROGRAM_IMAGE_NONE};
    bootscreen_load_window1();
    bootscreen_load_window3();
    bootscreen_load_logo();
    g_dol_image = saved;

    // Window 1 starts with its vertices (0xB7EC0): 16-byte records of six byte-swapped 16-bit
    // words and four bytes kept; its last file, the sixth frame texture (128 bytes at 0xB7E40),
    // follows the other ten (8,432 bytes) unchanged.
    const uint8_t* window1 = bootscreen_buffer(0);
    EXPECT_EQ(window1[0], pattern(0xB7EC1));
    EXPECT_EQ(window1[1], pattern(0xB7EC0));
    EXPECT_EQ(window1[12], pattern(0xB7EC0 + 12));
    EXPECT_EQ(window1[8432], pattern(0xB7E40));
    EXPECT_EQ(window1[8432 + 127], pattern(0xB7E40 + 127));
    // Window 3's third file (896 bytes at 0xBAD20) follows 832 + 1,280 bytes.
    const uint8_t* window3 = bootscreen_buffer(2);
    EXPECT_EQ(window3[2112], pattern(0xBAD20));
    EXPECT_EQ(window3[2112 + 895], pattern(0xBAD20 + 895));
    // The logo's texture (19,552 bytes at 0xBB460) follows its 64 bytes of vertices.
    const uint8_t* logo = bootscreen_buffer(3);
    EXPECT_EQ(logo[64], pattern(0xBB460));
    EXPECT_EQ(logo[64 + 19551], pattern(0xBB460 + 19551));
}

} // namespace

namespace {

TEST(IrqManager, ResetMessagesSetThePhaseAndReachEveryClientWithoutBlocking) {
    orv::game_test::reset_game_core();
    alignas(16) static uint8_t stack[4096];
    CreateIRQManager(stack + sizeof stack, sizeof stack, 18, 1);
    OSMessageQueueObject roomy, full;
    OSMessage roomy_slots[4], full_slot[1];
    os_init_message_queue(&roomy, roomy_slots, 4);
    os_init_message_queue(&full, full_slot, 1);
    static IrqClient a, b;
    irq_add_client(&a, &roomy);
    irq_add_client(&b, &full);

    irq_handle_message(666);
    irq_handle_message(669);
    EXPECT_EQ(irq_reset_phase(), 1);
    EXPECT_EQ(graph_reset_phase, 1);
    irq_handle_message(671);
    EXPECT_EQ(irq_reset_phase(), 2);
    EXPECT_EQ(graph_reset_phase, 2);

    // The roomy queue got retrace, pre-reset and reset; the full one only the first.
    std::vector<int16_t> kinds;
    OSMessage m;
    while (os_receive_message(&roomy, &m, OS_MESSAGE_NOBLOCK)) kinds.push_back(static_cast<IrqMessage*>(m)->kind);
    EXPECT_EQ(kinds, (std::vector<int16_t>{1, 4, 3}));
    ASSERT_TRUE(os_receive_message(&full, &m, OS_MESSAGE_NOBLOCK));
    EXPECT_EQ(static_cast<IrqMessage*>(m)->kind, 1);

    // A client added after the reset began is told at once.
    OSMessageQueueObject late;
    OSMessage late_slots[4];
    os_init_message_queue(&late, late_slots, 4);
    static IrqClient c;
    irq_add_client(&c, &late);
    kinds.clear();
    while (os_receive_message(&late, &m, OS_MESSAGE_NOBLOCK)) kinds.push_back(static_cast<IrqMessage*>(m)->kind);
    EXPECT_EQ(kinds, (std::vector<int16_t>{4, 3}));
    CreateIRQManager(stack + sizeof stack, sizeof stack, 18, 1); // back to no clients, phase 0
    orv::game_test::reset_game_core();
}

} // namespace
