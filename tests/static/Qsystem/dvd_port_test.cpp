// The engine over the console disc interface with a synthetic disc image: disc files and
// streams through the port, and the game's archives mounted into ARAM by QW_Init2/QW_Init3.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "console/config/layer_config.h"
#include "console/dvd/dvd.h"
#include "console/dvd/module.h"
#include "engine_test_support.h"
#include "fixtures/disc_builder.h"
#include "fixtures/rarc_builder.h"
#include "static/Qsystem/QKernel/QKRArchive.h"
#include "static/Qsystem/QKernel/QKRAram.h"
#include "static/Qsystem/QKernel/QKRDvdFile.h"
#include "static/Qsystem/QKernel/dvd_disc_port.h"
#include "static/Qsystem/QSUStream.h"
#include "static/Qsystem/qw_archives.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace {

using orv::fixtures::Bytes;

// Puts a small synthetic image behind the real disc module and makes the engine read through its
// port. The image is written to a file because the module opens a disc by path.
class DvdPort : public ::testing::Test {
protected:
    void SetUp() override {
        vantor::dvd::reset_for_testing();
        const orv::fixtures::ResourceArchives archives = engine_test::data_resource_archives();
        orv::fixtures::DiscSpec spec;
        spec.files = {{"/brakon_1st.arc", archives.first},
                      {"/brakon_2nd.arc", archives.second},
                      {"/text.bin", orv::fixtures::pattern_bytes(3, 120)}};
        const Bytes image = orv::fixtures::build_disc_image(spec);
        const auto path = temp / "disc.iso";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the disc is opened.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        ASSERT_TRUE(vantor_dvd_open_disc(path.string().c_str()));
        // The earlier port is kept so that TearDown can put it back for later tests.
        previous_ = qkr_set_disc_port(qkr_dvd_disc_port());
        engine_test::root();
    }
    void TearDown() override {
        // The engine is taken off this port before the module behind it is reset.
        qkr_set_disc_port(previous_);
        vantor::dvd::reset_for_testing();
    }
    // As a member it outlives TearDown, so the directory object is still there when the disc is
    // reset.
    orv::test::TempDir temp{"qkr_dvd"};
    QKRDiscPort* previous_ = nullptr;
};

TEST_F(DvdPort, FilesAndStreamsReadThroughTheDiscInterface) {
    const Bytes expected = orv::fixtures::pattern_bytes(3, 120);
    QKRDvdFile file("/text.bin");
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(file.length(), 120);
    uint8_t buffer[128] = {};
    EXPECT_EQ(file.read_full(buffer, 120, 0), 120);
    EXPECT_EQ(std::memcmp(buffer, expected.data(), 120), 0);
    EXPECT_FALSE(QKRDvdFile("/missing.bin").is_open());

    QSUFileInputStream stream(&file);
    // seek and seek_to return the signed distance moved, not the new position; from 0 the two
    // happen to be equal.
    EXPECT_EQ(stream.seek_to(100, 0), 100);
    EXPECT_EQ(stream.read(buffer, 50), 20); // cut at the end of the file
    EXPECT_FALSE(stream.good());
    EXPECT_EQ(stream.seek(-10, 0), -120); // clamped to 0, and the error bit cleared
    EXPECT_TRUE(stream.good());
    // Origin 2 counts back from the end: 120 - 10 = 110, reached from position 0.
    EXPECT_EQ(stream.seek_to(10, 2), 110);
    // The target is clamped to the length of 120, so the move from 110 is only 10.
    EXPECT_EQ(stream.seek_to(500, 0), 10);
    // From 33 the next multiple of 32 is 64, 31 bytes on. A second align finds the position
    // already there and moves nothing.
    stream.seek(33, 0);
    EXPECT_EQ(stream.align(32), 31);
    EXPECT_EQ(stream.position(), 64);
    EXPECT_EQ(stream.align(32), 0);
    EXPECT_EQ(stream.peek(buffer, 4), 4);
    EXPECT_EQ(stream.position(), 64);
    EXPECT_EQ(buffer[0], expected[64]);
    EXPECT_EQ(stream.skip_bytes(6), 6);
    // Skipping 6 from 64 leads to 70, and 120 - 70 = 50 bytes remain.
    EXPECT_EQ(stream.available(), 50);
}

TEST_F(DvdPort, QWInitMountsTheDataArchivesAndTakesTheArenaOnce) {
    engine_test::ScopedHeap system(0x200000);
    QKRHeap* previous_current = QKRHeap::become_current_heap(system.get());
    // The ARAM instance is shared and may exist already. When it is made here, the root heap
    // serves as system heap for the moment, because the instance stays in use after this test's
    // own heap is gone.
    if (QKRAram::instance == nullptr) {
        QKRHeap* previous = QKRHeap::become_system_heap(engine_test::root());
        vantor::layer_config().mem2Size = 4u << 20;
        QKRAram::create(0x10000, -1, 8, 7, 6);
        QKRHeap::become_system_heap(previous);
    }
    QKRHeap::become_system_heap(system.get());
    orv::test::LogCapture log;
    const orv::test::ScopedLogLevel traces(nimbrel::log::Level::debug); // the mounts' progress lines
    QW_Init2();
    EXPECT_TRUE(log.contains("[PC] QW_Init2: brakon_1st.arc mounted successfully!"));
    uint32_t arena_size = 0;
    void* arena = qw_malloc_arena(&arena_size);
    ASSERT_NE(arena, nullptr);
    // Taken after the first mount, so an equal total later shows that the repeated call allocated
    // nothing lasting.
    const uint32_t free_after = system->free_total();
    QW_Init2(); // mounts nothing more and takes no second arena
    EXPECT_EQ(qw_malloc_arena(nullptr), arena);
    EXPECT_EQ(system->free_total(), free_after);
    QW_Init3();
    // Resource n is 32 + n bytes long, so each size identifies its entry. The valid indices end at
    // 75, and one outside the range gives 0.
    EXPECT_EQ(QW_DataResourceSize(23), 32u + 23);
    EXPECT_EQ(QW_DataResourceSize(75), 32u + 75);
    EXPECT_EQ(QW_DataResourceSize(76), 0u);
    EXPECT_EQ(QW_DataResourceSize(-1), 0u);
    const uint32_t aram = QW_DataResourceAram(24);
    ASSERT_NE(aram, 0u);
    uint8_t fetched[64];
    QKRAram::aram_to_main(aram, fetched, 32, 0, 0, nullptr, nullptr);
    // The first byte of the resource is its index, which shows that the address leads to entry 24
    // and not to a neighbour.
    EXPECT_EQ(fetched[0], 24);
    QW_ShutdownArchives();
    // After the shutdown, lookups give null or 0 and no longer the old addresses.
    EXPECT_EQ(qw_archive(0), nullptr);
    EXPECT_EQ(QW_DataResourceAram(24), 0u);

    // With less than the reserve left, no arena is taken (and nothing underflows).
    void* filler = system->alloc(system->largest_free() - 0xC000, 0);
    ASSERT_NE(filler, nullptr);
    QW_Init2();
    EXPECT_EQ(qw_malloc_arena(&arena_size), nullptr);
    // arena_size still held the first arena's size, so the zero shows that the failing call writes
    // it too.
    EXPECT_EQ(arena_size, 0u);
    EXPECT_TRUE(log.contains("no room for the malloc arena"));
    QW_ShutdownArchives();
    // The current heap is put back before the local heap is destroyed at the end of the scope.
    QKRHeap::become_current_heap(previous_current);
}

} // namespace
