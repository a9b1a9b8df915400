/*
 * Wraps BEGIN, COMMIT and ROLLBACK on a borrowed connection, with active_ recording whether this
 * object still has a transaction to end. SQLite failures are logged and leave the caller to check
 * active() or the result of commit().
 */
#include "console/gpu/cache/transaction.h"

#include <sqlite3.h>

namespace vantor::sqlite {

Transaction::Transaction(sqlite3* db, const Module& module, bool immediate) : db_(db), module_(module) {
    if (sqlite3_exec(db_, immediate ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {
        active_ = true;
    } else {
        log_at(module_, VANTOR_LOG_ERROR, "Failed to start transaction: {}", sqlite3_errmsg(db_));
    }
}

Transaction::~Transaction() { end(); }

bool Transaction::commit() {
    if (!active_) return false;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        log_at(module_, VANTOR_LOG_ERROR, "Failed to commit transaction: {}", sqlite3_errmsg(db_));
        return false;
    }
    active_ = false;
    return true;
}

void Transaction::end() {
    if (!active_) return;
    // Cleared before the rollback, so a later call, such as the destructor's after an explicit
    // end(), does nothing even if ROLLBACK failed.
    active_ = false;
    // A commit that failed may already have ended the transaction (a commit hook, for one).
    if (sqlite3_get_autocommit(db_)) return;
    if (sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK) {
        log_at(module_, VANTOR_LOG_ERROR, "Failed to roll back transaction (uh oh?): {}", sqlite3_errmsg(db_));
    }
}

} // namespace vantor::sqlite
