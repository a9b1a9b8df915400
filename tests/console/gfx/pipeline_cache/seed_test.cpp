// The seed database: merging through the read-only SDL VFS, validation and the key check,
// the seed path, and the VFS's refusals and short reads.
#include "cache_fixture.h"
#include "console/gfx/pipeline_cache/seed.h"
#include "console/gpu/cache/db_helpers.h"

#include <sqlite3.h>

using namespace orv::test;
namespace fixtures = orv::fixtures;

namespace {

using Seed = CacheFixture;

TEST_F(Seed, MissingSeedIsOneInfoLine) {
    initialize();
    auto lines = log->lines();
    int infos = 0;
    // A find() result of 0 means that the line starts with this text. The level is added as 0 or
    // 1, so the same message at another level would not count.
    for (const auto& l : lines)
        if (l.text.find("No bundled initial pipeline cache found at '" + seed_db().string() + "'") == 0)
            infos += l.level == VANTOR_LOG_INFO;
    EXPECT_EQ(infos, 1);
    EXPECT_FALSE(database_disabled());
}

TEST_F(Seed, MergesValidRowsAndCountsTheRest) {
    std::vector<fixtures::PipelineRow> rows;
    for (uint32_t i = 0; i < 8; ++i) rows.push_back(fixtures::pipeline_row(1, 13, i, 100 + i));
    rows.push_back(fixtures::pipeline_row(2, 3, 50, 0));
    rows.push_back(fixtures::pipeline_row(7, 1, 51, 3, 16)); // unknown kind: merged, never loaded
    for (uint32_t i = 0; i < 2; ++i) {
        auto bad = fixtures::pipeline_row(0, 5, 60 + i, 1);
        // The column says 9 while the blob of a clear configuration has 8 bytes, which makes the
        // row invalid although its bytes are intact.
        bad.config_size = 9; // differs from its blob
        rows.push_back(bad);
    }
    ASSERT_TRUE(fixtures::write_pipeline_cache_db(seed_db(), rows));
    initialize();
    EXPECT_TRUE(
        log->contains("Seeded pipeline cache from '" + seed_db().string() + "' (10 rows merged, 2 rows skipped)"));
    // Of the 10 merged rows, the one of unknown type 7 stays in the database but not in the
    // registry: 8 GX rows and 1 RmlUi row make 9.
    EXPECT_EQ(registry_size(), 9u);
    shutdown();
    Db db(user_db());
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pipeline_cache"), 10);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pipeline_cache WHERE type = 7"), 1);
}

TEST_F(Seed, OutdatedSeedRowsArePrunedAfterTheMerge) {
    ASSERT_TRUE(fixtures::write_pipeline_cache_db(
        seed_db(), {fixtures::pipeline_row(1, 12, 1, 1), fixtures::pipeline_row(1, 13, 2, 2)}));
    initialize();
    // The version 12 row is merged first and then deleted by the same pruning that clears old user
    // rows, so one row remains both in memory and on disk.
    EXPECT_EQ(registry_size(), 1u);
    shutdown();
    Db db(user_db());
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pipeline_cache"), 1);
}

TEST_F(Seed, SeedRowsMeetingUserRows) {
    auto kept = fixtures::pipeline_row(1, 13, 1, 50);
    auto damaged = fixtures::pipeline_row(1, 13, 2, 60); // the user's bytes no longer match the key
    // Only the bytes change; the hash still belongs to the original configuration. The row can
    // therefore be repaired by a seed row with the same key and intact bytes.
    damaged.config->at(200) ^= 0x55;
    auto user_only = fixtures::pipeline_row(1, 13, 3, 70);
    ASSERT_TRUE(fixtures::write_pipeline_cache_db(user_db(), {kept, damaged, user_only}));

    auto seed_kept = fixtures::pipeline_row(1, 13, 1, 700);
    auto seed_repair = fixtures::pipeline_row(1, 13, 2, 900);
    // Its frame 5 is lower than the user's 70, so a wrongly merged row would show up in the frame
    // as well as in the bytes.
    auto forged = fixtures::pipeline_row(1, 13, 4, 5); // another configuration under user_only's key
    forged.hash = user_only.hash;
    ASSERT_TRUE(fixtures::write_pipeline_cache_db(seed_db(), {seed_kept, seed_repair, forged}));
    initialize();
    // A seed row whose key the user already has still counts as merged, so seed_kept and
    // seed_repair make 2, and only the forged row is skipped.
    EXPECT_TRUE(log->contains("(2 rows merged, 1 rows skipped)"));
    shutdown();
    Db db(user_db());
    auto frame_of = [&](const fixtures::PipelineRow& r) {
        return db.integer("SELECT first_frame_used FROM pipeline_cache WHERE hash = " +
                          std::to_string(int64_t(r.hash)));
    };
    EXPECT_EQ(frame_of(kept), 50);
    // The repair takes the seed's bytes but keeps the smaller frame: min(60, 900) = 60.
    EXPECT_EQ(frame_of(damaged), 60);
    EXPECT_EQ(frame_of(user_only), 70);
    // Despite its name this returns the stored configuration bytes as hex text, not a digest.
    auto sha = [&](const fixtures::PipelineRow& r) {
        return db.text("SELECT hex(config) FROM pipeline_cache WHERE hash = " + std::to_string(int64_t(r.hash)));
    };
    Db seed(seed_db());
    EXPECT_EQ(sha(damaged), seed.text("SELECT hex(config) FROM pipeline_cache WHERE hash = " +
                                      std::to_string(int64_t(seed_repair.hash))));
    std::string user_bytes = sha(user_only);
    // Frame 5 picks out the forged row in the seed, where the other two have 700 and 900. It
    // cannot be looked up by hash, since it carries user_only's key.
    EXPECT_NE(user_bytes, seed.text("SELECT hex(config) FROM pipeline_cache WHERE first_frame_used = 5"));
}

TEST_F(Seed, UnusableSeedsLeaveTheUserCacheWorking) {
    struct Case {
        const char* name;
        int schema;
        bool garbage;
        const char* message;
    };
    for (const Case& c : {Case{"version 2", 2, false, "does not use schema version 1"},
                          Case{"no version row", -1, false, "does not use schema version 1"},
                          Case{"not a database", 1, true, "Failed to read bundled pipeline cache schema from"}}) {
        // Each case starts from its own seed, while the user's database lives on from case to
        // case. It stays empty because none of these seeds contributes a row, so the registry
        // check holds every time.
        std::filesystem::remove(seed_db());
        if (c.garbage) {
            std::FILE* f = std::fopen(seed_db().string().c_str(), "wb");
            // SQLite does not check a file's header until it first reads from it, so this junk
            // surfaces as a failed schema read rather than a failed open.
            std::string junk(8192, 'x');
            std::fwrite(junk.data(), 1, junk.size(), f);
            std::fclose(f);
        } else {
            ASSERT_TRUE(fixtures::write_pipeline_cache_db(seed_db(), {fixtures::pipeline_row(1, 13, 1, 1)}, c.schema));
        }
        // The first two cases expect the same message; without clearing, the second could pass on
        // the line left by the first.
        log->clear();
        initialize();
        EXPECT_TRUE(log->contains(c.message)) << c.name;
        EXPECT_FALSE(database_disabled()) << c.name;
        EXPECT_EQ(registry_size(), 0u) << c.name;
        shutdown();
    }
}

TEST_F(Seed, SeedPathRows) {
    struct Case {
        const char* dir;
        std::string expected;
    };
    // A separator is added only where none ends the folder: "/res" gains a slash, while "/res/"
    // and a trailing backslash are used as they are. An empty folder gives the bare file name,
    // without a leading slash that would point at the root.
    for (const Case& c :
         {Case{"/res", "/res/initial_pipeline_cache.db"}, Case{"/res/", "/res/initial_pipeline_cache.db"},
          Case{"C:\\res\\", "C:\\res\\initial_pipeline_cache.db"}, Case{"", "initial_pipeline_cache.db"}}) {
        configure(cache_dir, c.dir);
        EXPECT_EQ(seed_path(), c.expected) << c.dir;
    }
}

TEST_F(Seed, VfsRefusesWritingAndZeroFillsShortReads) {
    ASSERT_TRUE(fixtures::write_pipeline_cache_db(seed_db(), {fixtures::pipeline_row(1, 13, 1, 1)}));
    ASSERT_TRUE(register_seed_vfs());
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(seed_db().string().c_str(), &db, SQLITE_OPEN_READWRITE, kSeedVfsName), SQLITE_CANTOPEN);
    // SQLite normally hands out a connection even when opening fails, and it must be closed;
    // closing a null one does nothing.
    sqlite3_close(db);

    sqlite3_vfs* vfs = sqlite3_vfs_find(kSeedVfsName);
    ASSERT_NE(vfs, nullptr);
    // By SQLite's VFS contract the caller supplies szOsFile bytes and xOpen builds its file object
    // in them. The refused open leaves nothing to close, so the same storage serves the second
    // attempt.
    std::vector<uint8_t> storage(vfs->szOsFile);
    auto* file = reinterpret_cast<sqlite3_file*>(storage.data());
    int out_flags = 0;
    EXPECT_EQ(
        vfs->xOpen(vfs, seed_db().string().c_str(), file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB, &out_flags),
        SQLITE_CANTOPEN);
    ASSERT_EQ(vfs->xOpen(vfs, seed_db().string().c_str(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &out_flags),
              SQLITE_OK);
    EXPECT_EQ(out_flags, SQLITE_OPEN_READONLY);
    sqlite3_int64 size = 0;
    ASSERT_EQ(file->pMethods->xFileSize(file, &size), SQLITE_OK);
    // Prefilled with a nonzero byte, so that zeros found later must have been written by xRead.
    std::vector<uint8_t> buffer(64, 0xAB);
    // Starting 16 bytes before the end, the read gets 16 real bytes and must zero the other 48.
    // SQLite relies on this after a short read, since stale bytes would otherwise be taken for
    // page content.
    EXPECT_EQ(file->pMethods->xRead(file, buffer.data(), 64, size - 16), SQLITE_IOERR_SHORT_READ);
    EXPECT_TRUE(std::all_of(buffer.begin() + 16, buffer.end(), [](uint8_t b) { return b == 0; }));
    std::fill(buffer.begin(), buffer.end(), 0xAB);
    // An offset wholly past the end is also a short read, with no real bytes, so the entire buffer
    // is zeroed.
    EXPECT_EQ(file->pMethods->xRead(file, buffer.data(), 64, size + 4096), SQLITE_IOERR_SHORT_READ);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(file->pMethods->xRead(file, buffer.data(), 16, 0), SQLITE_OK);
    // The header string is 16 bytes long with its closing NUL, so only the first 15 are compared.
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 15), "SQLite format 3");
    EXPECT_EQ(file->pMethods->xWrite(file, buffer.data(), 16, 0), SQLITE_READONLY);
    EXPECT_EQ(file->pMethods->xTruncate(file, 0), SQLITE_READONLY);
    EXPECT_EQ(file->pMethods->xDeviceCharacteristics(file), 0x2800);
    EXPECT_EQ(file->pMethods->xClose(file), SQLITE_OK);
    EXPECT_EQ(vfs->xDelete(vfs, seed_db().string().c_str(), 0), SQLITE_READONLY);
    // xAccess returns SQLITE_OK in both calls and gives its answer through this variable. The file
    // exists (1) but is not reported as writable (0).
    int exists = -1;
    EXPECT_EQ(vfs->xAccess(vfs, seed_db().string().c_str(), SQLITE_ACCESS_EXISTS, &exists), SQLITE_OK);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(vfs->xAccess(vfs, seed_db().string().c_str(), SQLITE_ACCESS_READWRITE, &exists), SQLITE_OK);
    EXPECT_EQ(exists, 0);
}

} // namespace
