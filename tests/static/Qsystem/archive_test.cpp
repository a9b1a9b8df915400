// Archives of every kind over synthetic disc images: lookups, entry loading with and without
// decompression, whole-file compression, composite partitions, and each malformed layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/config/layer_config.h"
#include "engine_test_support.h"
#include "fake_disc.h"
#include "fixtures/rarc_builder.h"
#include "fixtures/szs_encoders.h"
#include "static/Qsystem/QKernel/QKRArchive.h"
#include "static/Qsystem/QKernel/QKRAram.h"
#include "support/log_capture.h"

namespace {

using engine_test::ScopedDisc;
using engine_test::ScopedHeap;
using orv::fixtures::Bytes;
using orv::fixtures::RarcFile;
using orv::fixtures::RarcPartition;
using orv::fixtures::RarcSpec;

using Engine = engine_test::ArchiveEngine;

// Each call rebuilds the same bytes from the same arguments, so tests can compare a loaded entry
// with a new call. The lengths, 200 here and 3000 for text(), reappear as literals in the checks
// below.
Bytes big() { return orv::fixtures::compressible_bytes(7, 200); }
Bytes text() { return orv::fixtures::compressible_bytes(8, 3000); }

// The tests rely on these exact entries. The 200 bytes of a.bin give the composite memory size,
// the 40 of c.bin show rounding to 32-byte units, and the order under sub is the order the folder
// walk expects.
RarcSpec sample(bool composite = false) {
    RarcSpec spec;
    spec.composite = composite;
    spec.files = {
        {"a.bin", big(), RarcFile::stored, RarcPartition::memory},
        {"sub/packed.bin", orv::fixtures::yaz0_encode(text()), RarcFile::yaz0, RarcPartition::aram},
        {"sub/b.bin", Bytes(64, 0x5A), RarcFile::stored, RarcPartition::disc},
        {"sub/deep/c.bin", Bytes(40, 0x11), RarcFile::stored, RarcPartition::aram},
        {"z.szp", orv::fixtures::yay0_encode(text()), RarcFile::yay0, RarcPartition::aram},
    };
    return spec;
}

// The number goes to mount_by_path as it is; the name only labels a failure. Kind 4, the composite
// archive, needs an image built differently and has its own test.
struct KindCase {
    int32_t kind;
    const char* name;
};
const KindCase kKinds[] = {{1, "memory"}, {2, "ARAM"}, {3, "disc"}};

// Engine and disc are rebuilt for each kind, so no mount or loaded entry carries over. Within one
// kind the order matters, because several results depend on whether an entry is already loaded.
TEST(QKRArchive, EveryKindFindsAndLoadsEntries) {
    for (const auto& k : kKinds) {
        SCOPED_TRACE(k.name);
        Engine engine;
        ScopedDisc disc(engine_test::disc_with({{"/game.arc", orv::fixtures::build_rarc(sample())}}));
        QKRArchive* archive = QKRArchive::mount_by_path("/game.arc", k.kind, engine.heap.get(), 1);
        ASSERT_NE(archive, nullptr);
        EXPECT_STREQ(archive->volume_name(), "root");
        // By name (any type), in capitals, by path and from a current directory.
        auto* a = static_cast<uint8_t*>(archive->resource(0, "A.BIN"));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(std::memcmp(a, big().data(), 200), 0);
        // Expects the very pointer of the first lookup: an entry that is already loaded is handed
        // out again, not loaded a second time.
        EXPECT_EQ(archive->resource(0x3F3F3F3F, "a.bin"), a);
        // The size is the entry's real 200 bytes, not 224, the next multiple of 32.
        EXPECT_EQ(archive->resource_size(a), 200);
        EXPECT_EQ(archive->resource_at("/sub/deep/c.bin") != nullptr, true);
        EXPECT_EQ(archive->resource_at("/sub/missing.bin"), nullptr);
        // a.bin is a file, so a path that goes on below it finds nothing, just like a missing
        // name.
        EXPECT_EQ(archive->resource_at("/a.bin/x"), nullptr);
        EXPECT_TRUE(archive->set_current_dir("sub"));
        // A path without a leading slash starts at the current directory, so this reaches
        // /sub/b.bin. Index 63 is the last of its 64 bytes.
        auto* b = static_cast<uint8_t*>(archive->resource_at("b.bin"));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b[63], 0x5A);
        EXPECT_TRUE(archive->set_current_dir("/"));
        EXPECT_EQ(archive->dir_file_count("/sub"), 5u); // packed, b, deep, ".", ".."
        // The volume path reaches it too.
        EXPECT_NE(QKRFileLoader::resource_path("/ROOT/sub/b.bin"), nullptr);
        // Copies into a caller buffer decode on request (before anything is loaded).
        uint8_t buffer[100];
        uint32_t size = 0;
        // The limit of 64 counts decoded bytes: the call stops after the first 64 of 3000. What
        // matters is that packed.bin itself is still unloaded; a.bin, c.bin and b.bin were loaded
        // above.
        EXPECT_EQ(archive->copy_resource(buffer, 64, 0, "packed.bin"), 64u);
        EXPECT_EQ(std::memcmp(buffer, text().data(), 64), 0);
        // A compressed entry: the memory kind hands out the stored bytes, the others decode.
        QKRArcEntry* packed = archive->find_path("/sub/packed.bin", nullptr);
        ASSERT_NE(packed, nullptr);
        auto* p = static_cast<uint8_t*>(archive->load_entry(packed, &size));
        ASSERT_NE(p, nullptr);
        if (k.kind == 1) {
            EXPECT_EQ(std::memcmp(p, "Yaz0", 4), 0);
        } else {
            EXPECT_EQ(size, 3000u);
            EXPECT_EQ(std::memcmp(p, text().data(), 3000), 0);
        }
        // Whole 32-byte units of an entry that is not loaded.
        archive->release_all_resources();
        QKRArcEntry* c = archive->find_path("/sub/deep/c.bin", nullptr);
        // The 40 bytes of c.bin round up to two units, 64 bytes, which fit in the 100-byte buffer.
        // Without the release above, the entry would still be loaded and the copy would follow the
        // exact-size rule instead.
        archive->load_entry_into(buffer, sizeof buffer, c, &size, false);
        EXPECT_EQ(size, 64u);
        archive->release_all_resources();
        // A second mount of the same file is the same archive.
        EXPECT_EQ(QKRArchive::mount_by_path("/game.arc", k.kind, engine.heap.get(), 1), archive);
        // Both mounts share one object, so it takes two releases to empty the mount list. The
        // archive pointer must not be used after the second one.
        EXPECT_EQ(archive->mount_count(), 2);
        archive->release_mount();
        archive->release_mount();
        EXPECT_EQ(QKRFileLoader::mount_list.count(), 0u);
        EXPECT_TRUE(engine.heap->verify());
    }
}

// Shows the two copying rules on one 200-byte entry: the capacity counts in whole 32-byte units
// until the entry is loaded, and to the byte afterwards.
TEST(QKRArchive, LoadedEntriesCopyExactlyTheirBytes) {
    Engine engine;
    ScopedDisc disc(engine_test::disc_with({{"/game.arc", orv::fixtures::build_rarc(sample())}}));
    QKRArchive* archive = QKRArchive::mount_by_path("/game.arc", 2, engine.heap.get(), 1);
    ASSERT_NE(archive, nullptr);
    QKRArcEntry* a = archive->find_name("a.bin");
    uint8_t buffer[101];
    // A guard byte just past the 100 bytes offered later. Rounding that copy up to 128 would
    // overwrite it, and rounding down would report 96.
    buffer[100] = 0xEE;
    uint32_t size = 0;
    archive->load_entry_into(buffer, 96, a, &size, false);
    EXPECT_EQ(size, 96u); // not loaded: whole units
    ASSERT_NE(archive->load_entry(a, nullptr), nullptr);
    archive->load_entry_into(buffer, 100, a, &size, false);
    EXPECT_EQ(size, 100u); // loaded: exactly the buffer
    EXPECT_EQ(buffer[100], 0xEE);
    archive->release_mount();
}

// The entry offsets in the header count decoded bytes, so the ARAM and disc kinds can't use them
// directly as positions in the compressed file. Loading a.bin correctly proves that each kind
// handles this.
TEST(QKRArchive, WholeFileCompressedArchives) {
    const Bytes plain = orv::fixtures::build_rarc(sample());
    for (const auto& k : kKinds) {
        SCOPED_TRACE(k.name);
        Engine engine;
        ScopedDisc disc(engine_test::disc_with({{"/game.arc", orv::fixtures::yaz0_encode(plain)}}));
        QKRArchive* archive = QKRArchive::mount_by_path("/game.arc", k.kind, engine.heap.get(), 1);
        ASSERT_NE(archive, nullptr);
        // Yaz0 reports as 2 here and Yay0 as 1 below.
        EXPECT_EQ(archive->compression(), 2);
        auto* a = static_cast<uint8_t*>(archive->resource(0, "a.bin"));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(std::memcmp(a, big().data(), 200), 0);
        archive->release_mount();
    }
    // A Yay0 archive file opens whole as a memory archive.
    Engine engine;
    ScopedDisc disc(engine_test::disc_with({{"/game.arc", orv::fixtures::yay0_encode(plain)}}));
    QKRArchive* archive = QKRArchive::mount_by_path("/game.arc", 1, engine.heap.get(), 1);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->compression(), 1);
    archive->release_mount();
}

// Runs the same composite image twice, stored plainly and packed whole as Yay0, to show that its
// partitions survive both ways of opening.
TEST(QKRArchive, CompositePartitions) {
    for (const bool whole_file_yay0 : {false, true}) {
        SCOPED_TRACE(whole_file_yay0);
        Engine engine;
        Bytes image = orv::fixtures::build_rarc(sample(true));
        if (whole_file_yay0) image = orv::fixtures::yay0_encode(image);
        ScopedDisc disc(engine_test::disc_with({{"/game.arc", image}}));
        // static_cast checks nothing at run time; it relies on kind 4 producing a composite
        // archive. A failed mount stays null through the cast and stops at the next assertion.
        auto* archive = static_cast<QKRCompArchive*>(QKRArchive::mount_by_path("/game.arc", 4, engine.heap.get(), 1));
        ASSERT_NE(archive, nullptr);
        // Only a.bin is in the memory partition: 200 bytes rounded up to a multiple of 32 gives
        // 224.
        EXPECT_EQ(archive->memory_size(), 224u);
        EXPECT_NE(archive->block(), nullptr);
        auto* a = static_cast<uint8_t*>(archive->resource(0, "a.bin"));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(std::memcmp(a, big().data(), 200), 0);
        auto* packed = static_cast<uint8_t*>(archive->resource_at("/sub/packed.bin"));
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(std::memcmp(packed, text().data(), 3000), 0);
        auto* c = static_cast<uint8_t*>(archive->resource_at("/sub/deep/c.bin"));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c[39], 0x11);
        // The entry in the disc partition and the Yay0 entry are read only when the archive file
        // itself is stored plainly.
        if (!whole_file_yay0) {
            auto* b = static_cast<uint8_t*>(archive->resource_at("/sub/b.bin"));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b[0], 0x5A);
            uint8_t buffer[64];
            uint32_t size = 0;
            // The last argument asks for decoded data, so the 64 bytes match the start of the text
            // and not the Yay0 header.
            archive->load_entry_into(buffer, 64, archive->find_name("z.szp"), &size, true);
            EXPECT_EQ(size, 64u);
            EXPECT_EQ(std::memcmp(buffer, text().data(), 64), 0);
        }
        archive->release_all_resources();
        archive->release_mount();
        EXPECT_TRUE(engine.heap->verify());
    }
}

// A refused mount must return null, log its reason, stay off the mount list and give back all the
// memory it took.
TEST(QKRArchive, MalformedArchivesFailToMountWithTheirMessage) {
    auto variants = orv::fixtures::malformed_rarcs(sample());
    for (auto& v : orv::fixtures::malformed_composite_rarcs(sample(true))) variants.push_back(std::move(v));
    for (const auto& v : variants) {
        SCOPED_TRACE(v.rule);
        // The message text decides which kinds run: one that mentions "composite" is tried with
        // kind 4 alone, the others with all four. Rewording such a message therefore changes the
        // coverage as well as the expected log.
        const bool composite = v.message.find("composite") != std::string::npos;
        for (int32_t kind : composite ? std::vector<int32_t>{4} : std::vector<int32_t>{1, 2, 3, 4}) {
            SCOPED_TRACE(kind);
            Engine engine;
            // Measured before the mount, so memory kept by a failed attempt shows up as a smaller
            // total afterwards.
            const uint32_t free_before = engine.heap->free_total();
            ScopedDisc disc(engine_test::disc_with({{"/game.arc", v.bytes}}));
            // A new capture for each kind, so a message logged by an earlier attempt can't satisfy
            // this one.
            orv::test::LogCapture log;
            EXPECT_EQ(QKRArchive::mount_by_path("/game.arc", kind, engine.heap.get(), 1), nullptr);
            EXPECT_TRUE(log.contains(v.message)) << v.message;
            EXPECT_EQ(QKRFileLoader::mount_list.count(), 0u);
            EXPECT_EQ(engine.heap->free_total(), free_before);
        }
    }
}

// A mount's progress lines (the archive's counts, the ARAM load, the composite partitions) are
// debug records: a log at the default level holds none of them.
TEST(QKRArchive, MountProgressLinesAreDebugRecords) {
    // Copies out the records that contain one of the three progress prefixes, whatever their
    // level. The loop variable text hides the function text() inside this lambda.
    const auto progress = [](const orv::test::LogCapture& log) {
        std::vector<nimbrel::log::OwnedMessage> found;
        for (const auto& r : log.records())
            for (const char* text : {"[PC] RARC info: ", "[PC] RARC: loading ", "[PC] Composite RARC partitions: "})
                if (r.text.find(text) != std::string::npos) found.push_back(r);
        return found;
    };
    for (int32_t kind : {2, 4}) { // an ARAM archive; a composite one
        SCOPED_TRACE(kind);
        Engine engine;
        ScopedDisc disc(engine_test::disc_with({{"/game.arc", orv::fixtures::build_rarc(sample(kind == 4))}}));
        {
            orv::test::LogCapture log;
            QKRArchive* archive = QKRArchive::mount_by_path("/game.arc", kind, engine.heap.get(), 1);
            ASSERT_NE(archive, nullptr);
            EXPECT_TRUE(progress(log).empty());
            // The archive has to be gone before the second half: mounting a file that is still
            // mounted returns the existing archive, and the test needs a full mount to log again.
            archive->release_mount();
        }
        orv::test::LogCapture log;
        const orv::test::ScopedLogLevel traces(nimbrel::log::Level::debug);
        QKRArchive* archive = QKRArchive::mount_by_path("/game.arc", kind, engine.heap.get(), 1);
        ASSERT_NE(archive, nullptr);
        const auto found = progress(log);
        EXPECT_EQ(found.size(), 2u); // the counts, and the ARAM load or the partitions
        // Checks the level of each record too, since raising one to a higher level would make it
        // appear in a default log.
        for (const auto& r : found) EXPECT_EQ(r.level, nimbrel::log::Level::debug) << r.text;
        archive->release_mount();
    }
}

// The caller keeps ownership of the buffer: it is still written to after the archive is released,
// and freed here at the end.
TEST(QKRArchive, BufferArchivesAndFinders) {
    Engine engine;
    const Bytes image = orv::fixtures::build_rarc(sample());
    auto* copy = static_cast<uint8_t*>(engine.heap->alloc(static_cast<uint32_t>(image.size()), 32));
    std::memcpy(copy, image.data(), image.size());
    QKRArchive* archive = QKRArchive::mount_buffer(copy, engine.heap.get(), 1);
    ASSERT_NE(archive, nullptr);
    QKRFileFinder* finder = archive->open_dir_finder("/sub");
    ASSERT_NE(finder, nullptr);
    std::vector<std::string> names;
    // The finder already stands on the first entry when it opens, so the name is read before
    // advancing. Names are copied because the finder is deleted below.
    for (; finder->valid; finder->advance()) names.emplace_back(finder->name);
    EXPECT_EQ(names, (std::vector<std::string>{"packed.bin", "b.bin", "deep", ".", ".."}));
    qkr_delete_object(finder);
    // Looking up an entry's own id must lead back to that same entry.
    EXPECT_EQ(archive->find_id(archive->find_name("b.bin")->id), archive->find_name("b.bin"));
    EXPECT_EQ(archive->find_id(0xFFFF), nullptr);
    archive->release_mount();
    // Spoils the mark at the start of the header, so the buffer that mounted a moment ago is now
    // refused.
    copy[0] = 'X';
    EXPECT_EQ(QKRArchive::mount_buffer(copy, engine.heap.get(), 1), nullptr);
    engine.heap->free(copy);
}

// Works on a small ARAM heap of its own, 0x1000 bytes from 0x100020, to check rounding, placement
// and how freed space is joined.
TEST(QKRAramHeap, BlocksAndGaps) {
    Engine engine;
    void* memory = engine.heap->alloc(sizeof(QKRAramHeap), 8);
    auto* heap = ::new (memory) QKRAramHeap(0x100020, 0x1000);
    const uint32_t head = heap->head();
    QKRAramBlock* a = heap->alloc(100, false);
    QKRAramBlock* b = heap->alloc(64, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // 100 bytes round up to four 32-byte units, 128, and the next block begins right there.
    EXPECT_EQ(a->size(), 128u);
    EXPECT_EQ(b->address(), a->address() + 128);
    QKRAramBlock* t = heap->alloc(32, true);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->temporary());
    EXPECT_EQ(heap->alloc(0x1000000, false), nullptr); // more than all of ARAM
    // Read before b is deleted, since the block can't be asked afterwards.
    const uint32_t gap = b->free_size();
    qkr_delete_object(b);
    // Space is tracked as the gap behind each block. Deleting b hands its own 64 bytes and the gap
    // behind it to its neighbour a, which had no gap of its own.
    EXPECT_EQ(a->free_size(), 64 + gap);
    EXPECT_GE(a->address(), head);
    // The remaining blocks go before the heap that they belong to.
    qkr_delete_object(t);
    qkr_delete_object(a);
    qkr_delete_object(heap);
}

} // namespace

namespace {

// A header that claims more bytes than the file holds (as stored, or as decoded when the
// whole file is compressed) is refused by every kind that opens the file from the disc.
TEST(QKRArchive, HeaderClaimingMoreThanTheFileHoldsIsRefused) {
    Bytes plain = orv::fixtures::build_rarc(sample());
    const uint32_t claimed = static_cast<uint32_t>(plain.size()) + 32;
    Bytes overstated = plain;
    // Writes the claimed size big-endian into bytes 4 to 7, using shifts of 24, 16, 8 and 0. A
    // claim of 0x1234 would be stored as 00 00 12 34.
    for (int i = 0; i < 4; ++i) overstated[4 + i] = static_cast<uint8_t>(claimed >> (24 - 8 * i));
    struct Case {
        const char* name;
        Bytes file;
        bool mounts;
    };
    // The exact-size rows prove that the refusals come from the 32 extra bytes alone. In the last
    // row the lie is inside the compressed data, so it shows only against the decoded size.
    const Case cases[] = {
        {"stored, exact size", plain, true},
        {"stored, 32 bytes claimed beyond the end", overstated, false},
        {"Yaz0, exact size", orv::fixtures::yaz0_encode(plain), true},
        {"Yaz0, 32 bytes claimed beyond the decoded end", orv::fixtures::yaz0_encode(overstated), false},
    };
    for (const Case& c : cases) {
        for (int32_t kind : {2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(kind));
            Engine engine;
            ScopedDisc disc(engine_test::disc_with({{"/game.arc", c.file}}));
            QKRArchive* archive = QKRArchive::mount_by_path("/game.arc", kind, engine.heap.get(), 1);
            EXPECT_EQ(archive != nullptr, c.mounts);
            // Half of the cases expect null, so the release depends on the mount having succeeded.
            if (archive != nullptr) archive->release_mount();
        }
    }
}

} // namespace
