// Direct SQLite access for cache tests: run statements and read single values.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orv::test {

// Wraps one SQLite connection for tests that inspect or edit a database behind the store's back.
// The constructor opens the file, creating it if needed, and the destructor closes it; failures to
// open or execute become test failures and not exceptions. The single-value readers return a
// fallback instead of failing, so a caller sees a broken query as an unexpected value.
class Db {
public:
    explicit Db(const std::filesystem::path& path) {
        if (sqlite3_open(path.string().c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    }
    ~Db() { sqlite3_close(db_); }
    sqlite3* get() const { return db_; }
    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << sql << ": " << err;
        // Freeing null does nothing, so the success path needs no check.
        sqlite3_free(err);
    }
    int64_t integer(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        // Returned when the statement does not prepare or yields no row, so a count of 0 stays
        // distinct from a failed query.
        int64_t v = -1;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            v = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return v;
    }
    std::string text(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        // Stays empty for a failed query, for no row and for a NULL column alike.
        std::string v;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            if (auto* t = sqlite3_column_text(s, 0)) v = reinterpret_cast<const char*>(t);
        sqlite3_finalize(s);
        return v;
    }
    // Binds one blob parameter and runs the statement.
    void exec_blob(const std::string& sql, const std::vector<uint8_t>& blob) {
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        sqlite3_bind_blob(s, 1, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        // SQLITE_DONE means the statement ran to its end; it does not show that a row matched.
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << sqlite3_errmsg(db_);
        sqlite3_finalize(s);
    }

private:
    sqlite3* db_ = nullptr;
};

} // namespace orv::test
