// The user database's connection, statements and disabled flag, shared by the database and the
// seed merge. All of them are read and changed only under the database lock.
#pragma once

#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace vantor::gfx::pipeline_cache::detail {

struct DatabaseState {
    std::recursive_mutex mutex;
    sqlite3* db = nullptr;
    sqlite3_stmt* load = nullptr;
    sqlite3_stmt* upsert = nullptr;
    bool disabled = false;
};

DatabaseState& database();

} // namespace vantor::gfx::pipeline_cache::detail
