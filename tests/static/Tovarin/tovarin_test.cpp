// The 8-bit console's game side without an emulator: the archive mount, the game state
// against a recording game core, and the furniture's answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/vx.h"
#include "engine_test_support.h"
#include "fake_disc.h"
#include "fixtures/rarc_builder.h"
#include "game/least_forms.h"
#include "port/core/globals.h"
#include "static/Qsystem/QKernel/QKRArchive.h"
#include "static/Tovarin/tovarin.h"
#include "static/Tovarin/tovarin_game_core.h"
#include "support/log_capture.h"

namespace {

using orv::fixtures::Bytes;
using orv::fixtures::RarcFile;
using orv::fixtures::RarcPartition;

// Builds an archive with one file in the memory partition and one in the ARAM partition, so a
// composite mount has to serve both kinds. Each file repeats one byte value, 0x21 or 0x42, which
// tells them apart when read back.
Bytes tovarin_arc() {
    orv::fixtures::RarcSpec spec;
    spec.composite = true;
    spec.files = {
        {"menu.bin", Bytes(48, 0x21), RarcFile::stored, RarcPartition::memory},
        {"carts/list.bin", Bytes(96, 0x42), RarcFile::stored, RarcPartition::aram},
    };
    return orv::fixtures::build_rarc(spec);
}

TEST(TovarinArchive, MountsTovarinArcOnceAsACompositeArchive) {
    engine_test::ArchiveEngine engine;
    engine_test::ScopedDisc disc(engine_test::disc_with({{"/tovarin.arc", tovarin_arc()}}));
    orv::test::LogCapture log;
    tovarin_mount_archive();
    QKRArchive* archive = tovarin_archive();
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->mount_mode(), QKRArchive::kComposite);
    EXPECT_EQ(archive->heap(), engine.heap.get());
    auto* menu = static_cast<uint8_t*>(archive->resource_at("/menu.bin"));
    ASSERT_NE(menu, nullptr);
    // Index 47 is the last byte of the 48-byte file, so the data must be there to its end.
    EXPECT_EQ(menu[47], 0x21);
    auto* list = static_cast<uint8_t*>(archive->resource_at("/carts/list.bin"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], 0x42);

    // A second mount must keep the same archive without raising its mount count, so that the
    // single unmount below is enough to empty the mount list.
    tovarin_mount_archive();
    EXPECT_EQ(tovarin_archive(), archive);
    EXPECT_EQ(archive->mount_count(), 1);
    EXPECT_FALSE(log.contains("[TOVARIN]"));
    tovarin_unmount_archive();
    EXPECT_EQ(QKRFileLoader::mount_list.count(), 0u);
}

TEST(TovarinArchive, WithoutTheArchiveTheMountFailsWithItsLine) {
    engine_test::ArchiveEngine engine;
    // The disc holds the same valid archive under another name, so the failure comes from the
    // missing path and not from bad contents.
    engine_test::ScopedDisc disc(engine_test::disc_with({{"/other.arc", tovarin_arc()}}));
    orv::test::LogCapture log;
    tovarin_mount_archive();
    EXPECT_EQ(tovarin_archive(), nullptr);
    const auto texts = log.texts();
    // Exactly one record: the failure is reported once and nothing else is logged beside it.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("[TOVARIN] tovarin.arc mount failed", 0), 0u) << texts[0];
}

// Only the address of this function matters to the test; its result isn't used.
int32_t reader(int32_t*, int32_t*) { return 1; }

TEST(TovarinArchive, KeepsTheCardReader) {
    tovarin_set_card_reader(&reader);
    EXPECT_EQ(tovarin_card_reader(), &reader);
    tovarin_set_card_reader(nullptr);
    EXPECT_EQ(tovarin_card_reader(), nullptr);
}

// A game core that records what the state asks of it.
struct RecordingCore {
    // The members are static because the table below holds plain function pointers, and only
    // lambdas without captures convert to those.
    static inline std::vector<std::string> calls;
    // Keeps the function handed over by the "set main" entry, so that a test can call it in the
    // place of the state machine.
    static inline void (*main)(GameState*) = nullptr;
    static inline GameState* state = nullptr;
    static void note(GameState* s, const char* what) {
        // Also catches a call made with a state other than the one the fixture set up.
        EXPECT_EQ(s, state) << what;
        calls.emplace_back(what);
    }
    // The entries are matched by position, so their order must follow the members of
    // TovarinGameCore: set main, skip draw, return to play, begin frame, end frame.
    static constexpr TovarinGameCore table = {
        [](GameState* s, void (*m)(GameState*)) {
            note(s, "set main");
            main = m;
        },
        [](GameState* s) { note(s, "skip draw"); },
        [](GameState* s) { note(s, "return to play"); },
        [] { calls.emplace_back("begin frame"); },
        [] { calls.emplace_back("end frame"); },
    };
};

class TovarinState : public testing::Test {
protected:
    // The recorder, the two flags and the sound counter outlive a single test, so all are put back
    // here. The state pointer is set before the core is installed, because each recorded call that
    // carries a state is compared with it.
    void SetUp() override {
        RecordingCore::calls.clear();
        RecordingCore::main = nullptr;
        RecordingCore::state = state();
        tovarin_set_game_core(&RecordingCore::table);
        pc_fixed_60 = 0;
        tovarin_game_active = 0;
        vx_reset();
    }
    // The core pointer is global and would otherwise still be set for the tests that follow.
    void TearDown() override { tovarin_set_game_core(nullptr); }
    // The 288-byte instance of the state's table row.
    GameState* state() { return reinterpret_cast<GameState*>(record_); }
    // googletest builds a new fixture for each test, so the record starts zeroed every time.
    alignas(16) unsigned char record_[288] = {};
};

TEST_F(TovarinState, InitMainAndCleanupWithoutAnEmulator) {
    orv::test::LogCapture log;
    tovarin_state_init(state());
    EXPECT_EQ(tovarin_game_active, 1);
    EXPECT_EQ(pc_fixed_60, 1);
    EXPECT_EQ(RecordingCore::calls, std::vector<std::string>{"set main"});
    EXPECT_EQ(RecordingCore::main, &tovarin_state_main);
    EXPECT_EQ(Vx_FrameCount(), 0u); // the sound was idle at once: no sound steps

    RecordingCore::calls.clear();
    RecordingCore::main(state());
    // With no emulator, main still opens and closes one frame before it asks to skip the draw and
    // return to play; the vector comparison fixes this order as well as the set of calls.
    EXPECT_EQ(RecordingCore::calls,
              (std::vector<std::string>{"begin frame", "end frame", "skip draw", "return to play"}));
    const auto texts = log.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("[TOVARIN] ", 0), 0u) << texts[0];
    // The flags stay up until the cleanup, which the state machine runs after the return.
    EXPECT_EQ(tovarin_game_active, 1);
    EXPECT_EQ(pc_fixed_60, 1);

    tovarin_state_cleanup(state());
    EXPECT_EQ(tovarin_game_active, 0);
    EXPECT_EQ(pc_fixed_60, 0);
}

// Clears the core that SetUp installed. Init and main must then cope with a null core: the flags
// still go up and come down, but no call is recorded.
TEST_F(TovarinState, WithoutAGameCoreOnlyTheFlagsChange) {
    tovarin_set_game_core(nullptr);
    tovarin_state_init(state());
    tovarin_state_main(state());
    EXPECT_EQ(tovarin_game_active, 1);
    EXPECT_TRUE(RecordingCore::calls.empty());
    tovarin_state_cleanup(state());
    EXPECT_EQ(pc_fixed_60, 0);
}

TEST(TovarinFurniture, AnswersWithNothingToOffer) {
    int32_t count = 5;
    char list[4 * 16];
    // The fill makes a write visible: the first byte must still be 'x' after a call that reports
    // no cartridges.
    std::fill(std::begin(list), std::end(list), 'x');
    EXPECT_TRUE(tovarin_list_cartridges(&count, list, 4));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list[0], 'x');
    // Count starts at 5 again, so a 0 shows that it is written even when the list is null and its
    // capacity is 0.
    count = 5;
    EXPECT_TRUE(tovarin_list_cartridges(&count, nullptr, 0));
    EXPECT_EQ(count, 0);

    EXPECT_EQ(tovarin_cart_save_import_all(), 0);
    EXPECT_EQ(tovarin_cart_save_flush(), 0);
    EXPECT_EQ(tovarin_cart_save_write_block(), 0);
    // Only the lowest bit is checked; the other bits of the answer are left open.
    EXPECT_EQ(tovarin_card_ready() & 1, 1);
    EXPECT_EQ(tovarin_save_check_visitor(), 0);

    // The odd starting value shows that a failed load sets the size to 0 instead of leaving it
    // alone.
    uint32_t size = 1234;
    EXPECT_EQ(tovarin_link_image_load(0, &size, 0, 1), nullptr);
    EXPECT_EQ(size, 0u);
    tovarin_link_image_free(nullptr);
}

// The visitor's save check always passes by its own rule: it is no least form kept for want of a
// better answer, unlike the furniture's other answers.
TEST(TovarinFurniture, TheVisitorSaveCheckIsNoLeastForm) {
    EXPECT_EQ(tovarin_save_check_visitor(), 0);
    EXPECT_EQ(least_form_named("tovarin_save_check_visitor"), nullptr);
    const LeastForm* card = least_form_named("tovarin_card_ready");
    // A name that is registered must be found, which shows that the null above means "not listed"
    // and not a lookup that always fails.
    ASSERT_NE(card, nullptr);
}

} // namespace
