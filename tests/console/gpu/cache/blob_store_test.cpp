// The blob store against temporary folders: round trips, size queries, damaged rows, the
// schema reset, the prune and a failed opening.
#include "console/gpu/cache/blob_store.h"

#include "console/gpu/cache/db_helpers.h"
#include "support/layer_log.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

using namespace vantor::gpu::cache;
using orv::test::Db;

namespace {

// Exercises the blob store through its public calls and then opens the same database file directly
// to see what was really written. Keys are hashed by key_of the way rows are stored, and values
// come from helpers that give either compressible or incompressible bytes. Several tests create a
// second store on the same path, which stands for a new run whose set of used keys starts empty.
// That set ties the tests together: a full load adds to it, and the prune deletes the rows outside
// it. Failures are observed through the captured log as well as through return values.
std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// The repeating 0 to 6 sequence compresses well, so these values take the compressed path. The
// random bytes do not shrink and are stored raw.
std::vector<uint8_t> pattern_bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i % 7);
    return v;
}

// Rows are keyed by the digest of the caller's key, not by the key text, so direct SQL has to bind
// this value to find a row.
std::vector<uint8_t> key_of(const std::string& s) {
    Key k = digest(s.data(), s.size());
    return {k.begin(), k.end()};
}

class BlobStoreTest : public testing::Test {
protected:
    // Must stay declared before path, whose initialiser reads it; members are initialised in
    // declaration order.
    orv::test::TempDir dir{"blob"};
    orv::test::LayerLog log;
    std::filesystem::path path = dir / "dawn_cache.db";

    void put(BlobStore& s, const std::string& key, const std::vector<uint8_t>& value) {
        s.store(key.data(), key.size(), value.data(), value.size());
    }
    // Loads in two steps: a null buffer asks for the size, then a buffer of exactly that size
    // receives the bytes. A missing key and an empty value both come back as an empty vector, so
    // callers needing the difference must look at used_keys.
    std::vector<uint8_t> get(BlobStore& s, const std::string& key) {
        size_t n = s.load(key.data(), key.size(), nullptr, 0);
        std::vector<uint8_t> out(n);
        size_t got = s.load(key.data(), key.size(), out.data(), out.size());
        EXPECT_EQ(got, n);
        return out;
    }
};

TEST_F(BlobStoreTest, RoundTripsCompressedAndRawValues) {
    struct Case {
        const char* key;
        std::vector<uint8_t> value;
        int compressed;
    };
    // One case for each outcome: 65536 patterned bytes shrink and are marked compressed, while
    // random, tiny and empty values keep compressed at 0.
    std::vector<Case> cases = {
        {"pattern", pattern_bytes(65536), 1},
        {"random", random_bytes(4096, 1), 0},
        {"small", {1, 2, 3}, 0},
        {"empty", {}, 0},
    };
    {
        // The inner scope ends the store's life before the file is opened a second time below.
        BlobStore store(path);
        for (const auto& c : cases) put(store, c.key, c.value);
        for (const auto& c : cases) EXPECT_EQ(get(store, c.key), c.value) << c.key;
    }
    Db db(path);
    EXPECT_EQ(db.integer("SELECT value FROM vantor_schema"), 2);
    for (const auto& c : cases) {
        std::string where = "FROM cache WHERE hex(key) = (SELECT hex(?))";
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT size, compressed, length(value) FROM cache WHERE key = ?", -1,
                                     &s, nullptr),
                  SQLITE_OK);
        auto k = key_of(c.key);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the key, so the binding does not
        // depend on the vector's lifetime.
        sqlite3_bind_blob(s, 1, k.data(), int(k.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW) << c.key;
        EXPECT_EQ(sqlite3_column_int64(s, 0), int64_t(c.value.size())) << c.key;
        EXPECT_EQ(sqlite3_column_int(s, 1), c.compressed) << c.key;
        // The size column holds the original length whichever way the value is stored. Only the
        // length of the stored value tells the two forms apart: shorter when compressed, equal
        // when raw.
        if (c.compressed)
            EXPECT_LT(sqlite3_column_int64(s, 2), int64_t(c.value.size()));
        else
            EXPECT_EQ(sqlite3_column_int64(s, 2), int64_t(c.value.size()));
        sqlite3_finalize(s);
    }
}

TEST_F(BlobStoreTest, SizeQueriesAndMissesDoNotMarkKeysUsed) {
    BlobStore store(path);
    auto value = pattern_bytes(1000);
    put(store, "k", value);
    BlobStore again(path); // a new run: nothing used yet
    // One byte too small for the 1000-byte value, so the load reports the needed size, and the key
    // must not count as used.
    std::vector<uint8_t> wrong(999);
    EXPECT_EQ(again.load("k", 1, nullptr, 0), 1000u);
    EXPECT_EQ(again.load("k", 1, wrong.data(), wrong.size()), 1000u);
    EXPECT_EQ(again.load("absent", 6, wrong.data(), wrong.size()), 0u);
    EXPECT_TRUE(again.used_keys().empty());
    // With a buffer of the exact size the same key is delivered and enters the used set.
    std::vector<uint8_t> right(1000);
    EXPECT_EQ(again.load("k", 1, right.data(), right.size()), 1000u);
    EXPECT_EQ(right, value);
    EXPECT_EQ(again.used_keys().size(), 1u);
    EXPECT_EQ(again.load("empty-never-stored", 18, nullptr, 0), 0u);
}

TEST_F(BlobStoreTest, EmptyValueCountsAsUsed) {
    BlobStore store(path);
    put(store, "empty", {});
    BlobStore run(path);
    // A real address with capacity 0 makes this a read and not a size query. The return value is 0
    // just as for a miss, so the used set is the one sign that the row was found.
    uint8_t byte = 0;
    EXPECT_EQ(run.load("empty", 5, &byte, 0), 0u);
    EXPECT_EQ(run.used_keys().size(), 1u);
}

TEST_F(BlobStoreTest, DamagedRowsLoadAsMisses) {
    {
        BlobStore store(path);
        put(store, "zstd", pattern_bytes(4096));
        put(store, "raw", random_bytes(100, 2));
        put(store, "sized", pattern_bytes(4096));
    }
    {
        Db db(path);
        // The three rows break in different ways: a value that no longer decompresses, a raw value
        // shorter than its recorded size, and an intact compressed value whose recorded size is
        // wrong.
        db.exec_blob("UPDATE cache SET value = x'28b52ffd00deadbeef' WHERE key = ?", key_of("zstd"));
        db.exec_blob("UPDATE cache SET value = x'0102030405' WHERE key = ?", key_of("raw")); // 5 of 100 bytes
        db.exec_blob("UPDATE cache SET size = 5000 WHERE key = ?", key_of("sized"));
    }
    BlobStore store(path);
    struct Case {
        const char* key;
        size_t size;
        const char* message;
    };
    for (const Case& c : {Case{"zstd", 4096, "zstd decompression error"}, Case{"raw", 100, "raw bytes, expected 100"},
                          Case{"sized", 5000, "zstd decompression size mismatch: expected 5000, got 4096"}}) {
        // The buffer matches the size the row claims, 5000 for "sized" although its data expands
        // to 4096, so the load gets past the size comparison and has to deal with the damaged
        // value.
        std::vector<uint8_t> out(c.size, 0xAA);
        EXPECT_EQ(store.load(c.key, strlen(c.key), out.data(), out.size()), 0u) << c.key;
        EXPECT_TRUE(log.contains(c.message)) << c.key;
    }
    // A damaged row that counted as used would survive the next prune.
    EXPECT_TRUE(store.used_keys().empty());
}

TEST_F(BlobStoreTest, OtherSchemaVersionIsReset) {
    {
        Db db(path);
        // Builds a database of schema version 1 holding one row, so that a reset is visible as an
        // empty cache table.
        db.exec("CREATE TABLE vantor_schema(value INTEGER); INSERT INTO vantor_schema VALUES (1);"
                "CREATE TABLE cache(key BLOB PRIMARY KEY, value BLOB, size INTEGER, compressed INTEGER);"
                "INSERT INTO cache VALUES (x'00', x'00', 1, 0);");
    }
    BlobStore store(path);
    EXPECT_EQ(store.load("k", 1, nullptr, 0), 0u);
    Db db(path);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM cache"), 0);
    // Exactly one version row shows that the old number was replaced and not joined by a second
    // one.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM vantor_schema"), 1);
    EXPECT_EQ(db.integer("SELECT value FROM vantor_schema"), 2);
}

// Stores `rows` keys, then in a new run uses all but `stale` of them and prunes.
int64_t prune_after(const std::filesystem::path& path, int rows, int stale) {
    {
        BlobStore store(path);
        for (int i = 0; i < rows; ++i) {
            std::string k = "key" + std::to_string(i);
            // Seeding with the index gives a different but repeatable 64-byte value for each key.
            auto v = random_bytes(64, i);
            store.store(k.data(), k.size(), v.data(), v.size());
        }
    }
    BlobStore run(path);
    // Keys below stale are left untouched. With rows = 4 and stale = 1, key1 to key3 are loaded,
    // key0 is pruned and 3 is returned.
    for (int i = stale; i < rows; ++i) {
        std::string k = "key" + std::to_string(i);
        std::vector<uint8_t> out(64);
        run.load(k.data(), k.size(), out.data(), out.size());
        run.load(k.data(), k.size(), out.data(), out.size()); // used twice, inserted once
    }
    run.prune();
    Db db(path);
    return db.integer("SELECT COUNT(*) FROM cache");
}

TEST_F(BlobStoreTest, PruneDeletesRowsTheRunDidNotUse) {
    EXPECT_EQ(prune_after(path, 4, 1), 3);
    EXPECT_TRUE(log.contains("Pruned 1 stale Dawn cache entries"));
    log.clear();
    // Without this the rows that survived the previous case would still be in the table and change
    // the next count.
    std::filesystem::remove(path);
    EXPECT_EQ(prune_after(path, 5, 0), 5);
    EXPECT_TRUE(log.contains("Dawn cache prune completed; no stale entries found"));
    // The WAL was truncated by the checkpoint.
    log.clear();
    std::filesystem::remove(path);
    EXPECT_EQ(prune_after(path, 5, 1), 4);
    // Either a missing WAL file or one of zero length passes. The existence test comes first
    // because file_size throws for a missing file.
    EXPECT_EQ(std::filesystem::exists(dir / "dawn_cache.db-wal") ? std::filesystem::file_size(dir / "dawn_cache.db-wal")
                                                                 : 0u,
              0u);
}

TEST_F(BlobStoreTest, PruneWithoutUsedKeysOnlyWarns) {
    BlobStore store(path);
    store.prune();
    EXPECT_TRUE(log.contains("Skipping Dawn cache prune because no cache keys were used"));
}

TEST_F(BlobStoreTest, FailedCommitAbandonsThePrune) {
    {
        BlobStore store(path);
        // The key and the value are both the raw bytes of the int, which gives four distinct rows.
        for (int i = 0; i < 4; ++i) store.store(&i, sizeof i, &i, sizeof i);
    }
    BlobStore run(path);
    int used = 0, out = 0;
    // Using one key of four leaves three stale rows, so the prune has work to commit. With no used
    // key it would stop early with a warning.
    run.load(&used, sizeof used, &out, sizeof out);
    sqlite3_commit_hook(
        run.connection(), [](void*) { return 1; }, nullptr); // every commit fails
    run.prune();
    // Lifts the hook so that any commit made during shutdown can go through.
    sqlite3_commit_hook(run.connection(), nullptr, nullptr);
    EXPECT_TRUE(log.contains("Failed to commit transaction"));
    EXPECT_FALSE(log.contains("Pruned"));
    EXPECT_FALSE(log.contains("vacuum"));
    // SQLite turns a commit refused by the hook into a rollback by itself, so no complaint about a
    // failed rollback may follow.
    EXPECT_FALSE(log.contains("roll back"));
    run.shutdown();
    Db db(path);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM cache"), 4);
}

TEST_F(BlobStoreTest, MissingFolderDisablesTheStoreForTheRun) {
    // SQLite creates a missing database file but not a missing folder, so opening below this path
    // fails.
    auto missing = dir / "absent";
    BlobStore store(missing / "dawn_cache.db");
    put(store, "k", {1});
    EXPECT_TRUE(store.failed());
    EXPECT_TRUE(log.contains("Failed to open database"));
    EXPECT_TRUE(log.contains("SQLite DB init failed"));
    // From here an open would succeed. The absent message and the absent file therefore show that
    // the first failure is remembered and the later calls do nothing.
    std::filesystem::create_directories(missing);
    log.clear();
    put(store, "k", {1});
    EXPECT_EQ(store.load("k", 1, nullptr, 0), 0u);
    store.prune();
    EXPECT_EQ(log.count("Failed to open database"), 0); // not retried
    EXPECT_FALSE(std::filesystem::exists(missing / "dawn_cache.db"));
}

} // namespace
