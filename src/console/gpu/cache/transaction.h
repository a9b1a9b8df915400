// A scoped SQLite transaction: begun by the constructor, committed on request, rolled back at
// the end of its scope when still active. It reports under its owner's log module and takes
// no lock of its own.
#pragma once

#include "console/log/log.h"

struct sqlite3;

namespace vantor::sqlite {

class Transaction {
public:
    // Executes "BEGIN IMMEDIATE" or "BEGIN"; active when that succeeded.
    Transaction(sqlite3* db, const Module& module, bool immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool active() const { return active_; }
    // Commits; on failure the transaction stays active so that the scope end rolls it back.
    // Returns whether the commit succeeded (false also when it was not active).
    bool commit();
    // Rolls back now when still active.
    void end();

private:
    sqlite3* db_;
    const Module& module_;
    bool active_ = false;
};

} // namespace vantor::sqlite
