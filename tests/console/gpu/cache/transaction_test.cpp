// The scoped transaction: commit, rollback at scope end, and a failed commit rolled back.
#include "console/gpu/cache/transaction.h"

#include "support/layer_log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Runs the scoped transaction against an in-memory database and counts the rows that survive. This
// helper reads the count outside the transactions under test, so it shows what was kept. The
// scenarios share one connection and run in order, and the count of 1 from the first must hold
// after the ones that roll back.
int64_t count(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM t", -1, &s, nullptr);
    sqlite3_step(s);
    int64_t n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
}

TEST(TransactionTest, CommitsRollsBackAndReportsFailures) {
    orv::test::LayerLog log;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE t(v)", nullptr, nullptr, nullptr);
    {
        vantor::sqlite::Transaction tx(db, vantor::modules::gpu_cache, true);
        ASSERT_TRUE(tx.active());
        sqlite3_exec(db, "INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr);
        EXPECT_TRUE(tx.commit());
        EXPECT_FALSE(tx.active());
    }
    {
        // Leaves the scope without a commit, so the destructor has to discard row 2.
        vantor::sqlite::Transaction tx(db, vantor::modules::gpu_cache, false);
        sqlite3_exec(db, "INSERT INTO t VALUES (2)", nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(count(db), 1);
    {
        vantor::sqlite::Transaction outer(db, vantor::modules::gfx_pipeline_cache, true);
        // SQLite does not nest BEGIN, so this one never becomes active and its commit must report
        // false without touching the outer transaction.
        vantor::sqlite::Transaction nested(db, vantor::modules::gfx_pipeline_cache, true);
        EXPECT_FALSE(nested.active());
        EXPECT_FALSE(nested.commit());
    }
    EXPECT_TRUE(log.contains("Failed to start transaction: cannot start a transaction within a transaction"));
    EXPECT_EQ(log.lines().back().module, "vantor::gfx::pipeline_cache");
    // A nonzero result from the commit hook makes SQLite refuse the commit. It stays installed
    // until the connection closes.
    sqlite3_commit_hook(
        db, [](void*) { return 1; }, nullptr);
    {
        vantor::sqlite::Transaction tx(db, vantor::modules::gpu_cache, true);
        sqlite3_exec(db, "INSERT INTO t VALUES (3)", nullptr, nullptr, nullptr);
        EXPECT_FALSE(tx.commit());
        // A failed commit leaves the object active, so the end of the scope still has to clean up.
        EXPECT_TRUE(tx.active());
    }
    EXPECT_TRUE(log.contains("Failed to commit transaction"));
    EXPECT_EQ(count(db), 1);
    sqlite3_close(db);
}

} // namespace
