// Pipeline resolution with the registry and "pipeline_cache.db": first run, reloads in
// first-use order, the MIN rule, schema and config-version handling, read and write failures,
// precompiling for a new EFB layout, and concurrent requests with the compile thread.
#include "cache_fixture.h"
#include "console/gpu/cache/db_helpers.h"
#include "support/wait_for.h"

#include <sqlite3.h>

#include <thread>

using namespace orv::test;
namespace fixtures = orv::fixtures;

namespace {

using Cache = CacheFixture;

// Two uppercase digits per byte, high nibble first, the same form as SQLite's hex(), so the result
// can be compared with text read by SELECT hex(config). For example 0x3F gives '3' (0x3F >> 4 = 3)
// and 'F' (0x3F & 15 = 15).
std::string hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST_F(Cache, FirstRunCreatesTheFileAndStoresEveryNewConfiguration) {
    initialize();
    EXPECT_TRUE(std::filesystem::exists(user_db()));
    host.frame = 40;
    uint64_t gx = resolve(1, 13, 1);
    uint64_t clear = resolve(0, 5, 2);
    host.frame = 41;
    uint64_t rml = resolve(2, 3, 3);
    EXPECT_EQ(resolve(1, 13, 1), gx); // same configuration and layout: same key, no compile
    EXPECT_EQ(host.compiles().size(), 3u);
    EXPECT_NE(gx, clear);
    shutdown();
    // Rows reach the file through the writer's queue, so the counts are read only after shutdown()
    // has stored what was still waiting.
    Db db(user_db());
    EXPECT_EQ(db.integer("SELECT value FROM vantor_schema"), 1);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pipeline_cache"), 3);
    EXPECT_EQ(db.integer("SELECT first_frame_used FROM pipeline_cache WHERE type = 1"), 40);
    // The RmlUi pipeline was requested in frame 41 but its row holds frame 0, unlike the GX row,
    // which holds the frame of its request.
    EXPECT_EQ(db.integer("SELECT first_frame_used FROM pipeline_cache WHERE type = 2"), 0);
    EXPECT_EQ(db.integer("SELECT config_size FROM pipeline_cache WHERE type = 1"), 2772);
    EXPECT_EQ(db.integer("SELECT length(config) FROM pipeline_cache WHERE type = 0"), 8);
    EXPECT_EQ(db.integer("SELECT config_version FROM pipeline_cache WHERE type = 2"), 3);
    auto row = fixtures::pipeline_row(1, 13, 1, 0);
    // SQLite integers are signed, so the column is cast back to uint64_t before the comparison.
    // The fixture row is built with frame 0 while the stored one has 40, which also shows that the
    // frame is no part of the hash.
    EXPECT_EQ(uint64_t(db.integer("SELECT hash FROM pipeline_cache WHERE type = 1")), row.hash);
    (void)rml;
}

TEST_F(Cache, KeysFollowTheLayoutExceptForRmlUi) {
    initialize();
    auto gx = fixtures::pipeline_config(1, 13, 5);
    auto rml = fixtures::pipeline_config(2, 3, 5);
    auto a = RecordingHost::make_layout(1, 1), b = RecordingHost::make_layout(2, 4);
    EXPECT_NE(resolve_pipeline(ShaderType::GX, gx, a, PipelinePriority::Normal),
              resolve_pipeline(ShaderType::GX, gx, b, PipelinePriority::Normal));
    EXPECT_EQ(resolve_pipeline(ShaderType::RmlUi, rml, a, PipelinePriority::Normal),
              resolve_pipeline(ShaderType::RmlUi, rml, b, PipelinePriority::Normal));
    // GX gets one key for each layout and RmlUi one key for both, so 2 + 1 = 3 compiles. The
    // registry counts configurations rather than keys and therefore holds 2.
    EXPECT_EQ(host.compiles().size(), 3u);
    EXPECT_EQ(registry_size(), 2u);
}

TEST_F(Cache, ReloadPrecompilesInFirstUseOrderAndKeepsTheEarliestFrame) {
    initialize();
    struct Use {
        int type, version;
        uint32_t salt, frame;
    };
    // The frames are deliberately out of order, so a reload in insertion order or salt order would
    // fail the check below. The RmlUi use at frame 700 is stored as 0.
    for (Use u : {Use{1, 13, 1, 900}, Use{1, 13, 2, 10}, Use{0, 5, 3, 500}, Use{1, 13, 4, 5000}, Use{2, 3, 5, 700},
                  Use{1, 13, 6, 20}, Use{0, 5, 7, 30}}) {
        host.frame = u.frame;
        resolve(u.type, u.version, u.salt);
    }
    restart();
    // RmlUi rows carry frame 0 and come first; then ascending first use.
    end_frame(); // compile what the budget left queued
    begin_frame();
    end_frame();
    std::vector<uint32_t> frames;
    Db db(user_db());
    for (const Compile& c : host.compiles()) {
        // The hash is printed as a signed number because that is how the column stores it. An
        // unsigned value with the top bit set would exceed SQLite's integer range, be parsed as a
        // floating-point literal and match no row.
        frames.push_back(uint32_t(db.integer("SELECT first_frame_used FROM pipeline_cache WHERE hash = " +
                                             std::to_string(int64_t(c.config_hash)))));
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{0, 10, 20, 30, 500, 900, 5000}));
    EXPECT_EQ(registry_size(), 7u);

    // Used earlier in this run: written again with the smaller frame; later: nothing written.
    host.frame = 300;
    resolve(1, 13, 4);
    host.frame = 9000;
    resolve(1, 13, 2);
    shutdown();
    // The connection opened above is separate from the cache's own, so it stays usable after
    // shutdown() and sees the rows written since. Salt 4 goes from 5000 to min(5000, 300) = 300,
    // while salt 2 stays at min(10, 9000) = 10.
    auto hash4 = int64_t(fixtures::pipeline_row(1, 13, 4, 0).hash);
    auto hash2 = int64_t(fixtures::pipeline_row(1, 13, 2, 0).hash);
    EXPECT_EQ(db.integer("SELECT first_frame_used FROM pipeline_cache WHERE hash = " + std::to_string(hash4)), 300);
    EXPECT_EQ(db.integer("SELECT first_frame_used FROM pipeline_cache WHERE hash = " + std::to_string(hash2)), 10);
}

TEST_F(Cache, UpsertKeepsTheSmallerFrameButTakesTheNewBytes) {
    auto old_row = fixtures::pipeline_row(1, 13, 8, 50);
    ASSERT_TRUE(fixtures::write_pipeline_cache_db(user_db(), {old_row}));
    initialize();
    CacheRow row = make_row(1, *old_row.config, 700);
    // The byte is changed after make_row, so the row keeps its key and store_row meets the
    // existing row instead of adding a second one. The queries below have no WHERE clause and rely
    // on that single row: its frame is min(50, 700) = 50, its bytes are the new ones.
    row.config[100] ^= 0xFF;
    ASSERT_TRUE(store_row(row));
    shutdown();
    Db db(user_db());
    EXPECT_EQ(db.integer("SELECT first_frame_used FROM pipeline_cache"), 50);
    EXPECT_EQ(db.text("SELECT hex(config) FROM pipeline_cache"), hex(row.config));
}

TEST_F(Cache, SchemaAndConfigVersionRows) {
    // A database of another schema version is reset.
    ASSERT_TRUE(fixtures::write_pipeline_cache_db(user_db(), {fixtures::pipeline_row(1, 13, 1, 1)}, 7));
    initialize();
    EXPECT_EQ(registry_size(), 0u);
    shutdown();
    {
        // The inner scope ends this connection before the file is removed below.
        Db db(user_db());
        EXPECT_EQ(db.integer("SELECT value FROM vantor_schema"), 1);
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pipeline_cache"), 0);
    }
    std::filesystem::remove(user_db());

    auto blob_mismatch = fixtures::pipeline_row(1, 12, 4, 4);
    blob_mismatch.config_version = 13; // column current, embedded version outdated
    // The last argument sets the size of the bytes: 12, where a clear configuration has 8.
    auto short_clear = fixtures::pipeline_row(0, 5, 6, 6, 12);
    std::vector<fixtures::PipelineRow> rows = {
        fixtures::pipeline_row(1, 13, 1, 1), // current: loaded
        fixtures::pipeline_row(1, 12, 2, 2), // outdated: deleted
        fixtures::pipeline_row(1, 14, 3, 3), // newer: kept, never loaded
        blob_mismatch,                       // skipped at every load, never deleted
        fixtures::pipeline_row(0, 4, 5, 5),  // outdated clear: deleted
        short_clear,                         // wrong size: skipped
        fixtures::pipeline_row(2, 3, 7, 0),  // current RmlUi: loaded
        fixtures::pipeline_row(2, 2, 8, 0),  // outdated RmlUi: deleted
    };
    ASSERT_TRUE(fixtures::write_pipeline_cache_db(user_db(), rows));
    initialize();
    // Only the current GX row and the current RmlUi row are loaded.
    EXPECT_EQ(registry_size(), 2u);
    shutdown();
    Db db(user_db());
    // Three of the eight rows are outdated by their version column and deleted, which leaves 5.
    // Being skipped at load does not remove a row: the newer, the mismatched and the short one are
    // all still there.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pipeline_cache"), 5);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pipeline_cache WHERE config_version = 14"), 1);
    // Pruning goes by the column, not by the version inside the bytes, so blob_mismatch is counted
    // here next to the current row.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pipeline_cache WHERE type = 1 AND config_version = 13"), 2);
}

TEST_F(Cache, MissingFolderRunsWithoutPersistence) {
    configure((dir / "absent").string(), resource_dir);
    initialize();
    EXPECT_TRUE(log->contains("Failed to open pipeline cache database: "));
    EXPECT_TRUE(database_disabled());
    resolve(1, 13, 1);
    EXPECT_EQ(host.compiles().size(), 1u);
    // With the database disabled the request is still compiled, but no row is queued, so nothing
    // piles up for a writer that cannot store it.
    EXPECT_EQ(writer_backlog(), 0u);
    shutdown();
    EXPECT_FALSE(database_disabled()); // cleared for the next start
    EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
}

TEST_F(Cache, ReadErrorKeepsRowsReadBeforeAndDisablesTheCache) {
    std::vector<fixtures::PipelineRow> rows;
    // 300 rows of 2772 bytes make more than 800 KB, enough for the damaged stretch to cover many
    // pages while earlier ones stay readable.
    for (uint32_t i = 0; i < 300; ++i) rows.push_back(fixtures::pipeline_row(1, 13, i, i));
    ASSERT_TRUE(fixtures::write_pipeline_cache_db(user_db(), rows));
    {
        Db db(user_db());
        // With an index on these columns SQLite can return rows in this order one at a time. A
        // sort would have to read every matching row first and would hit the damage before
        // returning any.
        db.exec("CREATE INDEX pipeline_cache_load_order_idx ON pipeline_cache(type, config_version, first_frame_used)");
    }
    // Damage the tail of the file: later rows' pages no longer parse.
    auto size = std::filesystem::file_size(user_db());
    {
        // Mode "r+b" overwrites in place and keeps the file's length; "wb" would empty it. The
        // junk runs from 3/4 to 7/8 of the file, for example from 600,000 to 700,000 in a file of
        // 800,000 bytes.
        std::FILE* f = std::fopen(user_db().string().c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, long(size * 3 / 4), SEEK_SET);
        std::vector<uint8_t> junk(size / 8, 0xEE);
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    initialize();
    // Start-up both prunes and reads, and either step may be the first to touch a damaged page, so
    // both messages are accepted.
    EXPECT_TRUE(log->contains("Failed to read pipeline cache rows: ") || log->contains("Failed to prune"));
    EXPECT_TRUE(database_disabled());
    EXPECT_LT(registry_size(), 300u);
    resolve(1, 13, 9999);
    EXPECT_EQ(writer_backlog(), 0u);
}

TEST_F(Cache, WriterFailureRollsBackAndDropsLaterRows) {
    initialize();
    {
        Db db(user_db());
        // The trigger is stored in the database file, so it also acts on other connections. It
        // refuses only version 99, which lets the test choose the one row that fails; its text
        // 'refused' comes back in the log line checked below.
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON pipeline_cache WHEN NEW.config_version = 99 "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    restart(); // the writer's connection sees the trigger
    host.thread = false;
    // Requesters on several threads keep enqueuing while the writer fails and closes.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            // The salts 1000 * t + i keep the 200 configurations distinct across threads. Only
            // thread 0 at i = 10 asks for version 99, so the failure comes while other rows are
            // still being queued.
            for (uint32_t i = 0; i < 50; ++i) resolve(1, t == 0 && i == 10 ? 99 : 13, 1000 * t + i);
        });
    }
    for (auto& th : threads) th.join();
    // The writer fails on its own time, not inside resolve(), so joining the requesters is not
    // enough and the flag has to be awaited.
    ASSERT_TRUE(wait_for([] { return database_disabled(); }));
    EXPECT_TRUE(log->contains("Failed to upsert pipeline cache row: refused"));
    resolve(1, 13, 77777);
    EXPECT_EQ(writer_backlog(), 0u);
    shutdown();
    Db db(user_db());
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pipeline_cache WHERE config_version = 99"), 0);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pipeline_cache WHERE hash = " +
                         std::to_string(int64_t(fixtures::pipeline_row(1, 13, 77777, 0).hash))),
              0);
}

TEST_F(Cache, ShutdownStoresEverythingQueued) {
    initialize();
    // The version follows the type so that each row is current: type 0 gets 5, type 1 gets 13 and
    // type 2 gets 3. The salt i makes all 400 configurations different, so one lost row changes
    // the count.
    for (uint32_t i = 0; i < 400; ++i) resolve(i % 3, i % 3 == 1 ? 13 : (i % 3 == 0 ? 5 : 3), i);
    shutdown();
    Db db(user_db());
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pipeline_cache"), 400);
}

TEST_F(Cache, NewEfbLayoutPrecompilesEveryConfigurationOnce) {
    initialize();
    for (uint32_t i = 0; i < 3; ++i) resolve(1, 13, i);
    restart();
    begin_frame();
    end_frame();
    EXPECT_EQ(host.compiles().size(), 3u);
    begin_frame(); // unchanged layout: no second pass
    end_frame();
    EXPECT_EQ(host.compiles().size(), 3u);
    host.set_layout(RecordingHost::make_layout(2, 4));
    // Several frames are run because the compile budget of one frame may leave part of the new
    // layout's queue waiting.
    for (int frame = 0; frame < 3; ++frame) {
        begin_frame();
        end_frame();
    }
    // Two colour targets and four samples: the full layout is new; its one-target, one-sample
    // copy is the old layout, whose pipelines exist already.
    auto compiles = host.compiles();
    EXPECT_EQ(compiles.size(), 3u + 3u);
    auto single = RecordingHost::make_layout(1, 1);
    size_t for_single = 0;
    // The comparison adds 0 or 1. A second compile under the old layout would raise this count
    // from 3 to 6.
    for (const auto& c : compiles) for_single += c.layout_hash == single.hash;
    EXPECT_EQ(for_single, 3u); // already compiled under the one-target layout before
}

TEST_F(Cache, FailedCompileIsLoggedOnceWithItsKey) {
    initialize();
    uint64_t key = resolve(1, 13, 42);
    resolve(1, 13, 42, PipelinePriority::Blocking);
    CompiledPipeline out;
    EXPECT_FALSE(find_compiled(key, out));
    // Both requests have the same configuration and layout and so the same key; the repeat must
    // not log the failure again. The width 18 covers "0x" and 16 digits, so a key of 0x1a would
    // appear as 0x000000000000001a.
    EXPECT_EQ(log->count(fmt::format("Pipeline {:#018x} failed to compile", key)), 1);
}

TEST_F(Cache, ConcurrentRequestsWithTheCompileThread) {
    // Set before initialize(), as the check right after it expects the thread to be running
    // already.
    host.thread = true;
    initialize();
    EXPECT_TRUE(threaded());
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < 40; ++i) {
                // Four threads make 160 requests for only 20 configurations, so most meet a key
                // that is already known or in progress. Priorities also mix on one key: salt 1 is
                // requested normally at i = 1 and blocking at i = 21.
                uint64_t key =
                    resolve(1, 13, i % 20, i % 7 == 0 ? PipelinePriority::Blocking : PipelinePriority::Normal);
                CompiledPipeline out;
                found += find_compiled(key, out);
                if (i % 5 == 0) begin_frame();
                (void)t;
            }
        });
    }
    for (auto& th : threads) th.join();
    // Normal requests may still be queued after the join, so the compiles are counted only once
    // the queue is empty. Exactly 20 means that no key was compiled twice.
    ASSERT_TRUE(wait_for([] { return queued_pipelines() == 0; }));
    EXPECT_EQ(host.compiles().size(), 20u);
    EXPECT_EQ(found.load(), 0); // the recording host builds nothing
    shutdown();
    EXPECT_EQ(queued_pipelines(), 0u);
    EXPECT_EQ(created_pipelines(), 0u);
    Db db(user_db());
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pipeline_cache"), 20);
}

} // namespace
