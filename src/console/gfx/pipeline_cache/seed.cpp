/*
 * Merges the rows of the bundled database into the user's open one. seed_from_bundle opens the
 * bundle through the SDL-backed VFS, checks its schema version, then steps through its rows and
 * passes the valid ones to store_row inside one transaction on the user's connection. Invalid rows
 * are skipped and counted, a failed store closes the user database, and a read error leaves the
 * transaction uncommitted. The seed connection and its statement belong to this code, and every
 * exit has to release them.
 */
#include "console/gfx/pipeline_cache/seed.h"

#include "console/config/layer_config.h"
#include "console/gfx/pipeline_cache/database.h"
#include "console/gfx/pipeline_cache/database_state.h"
#include "console/gfx/pipeline_cache/types.h"
#include "console/gpu/cache/transaction.h"
#include "console/log/log.h"

#include <sqlite3.h>

#include <cstring>

namespace vantor::gfx::pipeline_cache {
namespace {} // namespace

// Both "res" and "res/" give "res/initial_pipeline_cache.db"; a null or empty folder gives the
// bare file name. The early return also guarantees that path.back() has a character to read.
std::string seed_path() {
    const char* dir = layer_config().resourceDirectory;
    if (!dir || !*dir) return kSeedName;
    std::string path = dir;
    char last = path.back();
    if (last != '/' && last != '\\') path += '/';
    return path + kSeedName;
}

// Returns a connection the caller must close, or null after logging the reason.
sqlite3* open_seed_database(const std::string& path) {
    if (!register_seed_vfs()) {
        log_at(modules::gfx_pipeline_cache, VANTOR_LOG_WARNING, "Failed to register SDL pipeline cache seed VFS");
        return nullptr;
    }
    sqlite3* seed = nullptr;
    if (sqlite3_open_v2(path.c_str(), &seed, SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE, kSeedVfsName) !=
        SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, so it is closed here
        // too; closing null does nothing.
        sqlite3_close(seed);
        log_at(modules::gfx_pipeline_cache, VANTOR_LOG_INFO, "No bundled initial pipeline cache found at '{}'", path);
        return nullptr;
    }
    bool found = false;
    std::string query = fmt::format("SELECT 1 FROM vantor_schema WHERE value = {}", kDatabaseSchemaVersion);
    // The callback runs once per result row, so found stays false when the schema table lacks this
    // version.
    if (sqlite3_exec(seed, query.c_str(), &mark_found, &found, nullptr) != SQLITE_OK) {
        log_at(modules::gfx_pipeline_cache, VANTOR_LOG_WARNING,
               "Failed to read bundled pipeline cache schema from '{}': {}", path, sqlite3_errmsg(seed));
        sqlite3_close(seed);
        return nullptr;
    }
    if (!found) {
        log_at(modules::gfx_pipeline_cache, VANTOR_LOG_WARNING,
               "Bundled pipeline cache '{}' does not use schema version {}", path, kDatabaseSchemaVersion);
        sqlite3_close(seed);
        return nullptr;
    }
    return seed;
}

void seed_from_bundle() {
    auto& d = detail::database();
    // The mutex is recursive, so this also works when the caller already holds the lock.
    std::lock_guard lock(d.mutex);
    if (d.disabled || !d.db || !d.upsert) return;
    std::string path = seed_path();
    sqlite3* seed = open_seed_database(path);
    if (!seed) return;
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v3(seed,
                           "SELECT type, hash, config_version, config_size, config, first_frame_used FROM "
                           "pipeline_cache",
                           -1, 0, &rows, nullptr) != SQLITE_OK) {
        log_at(modules::gfx_pipeline_cache, VANTOR_LOG_WARNING,
               "Failed to read bundled pipeline cache rows from '{}': {}", path, sqlite3_errmsg(seed));
        sqlite3_close(seed);
        return;
    }
    uint64_t merged = 0, skipped = 0;
    bool completed = false;
    {
        // The inner scope ends the transaction object's life before the seed is closed and the
        // result is logged.
        sqlite::Transaction tx(d.db, modules::gfx_pipeline_cache, true);
        if (!tx.active()) {
            log_at(modules::gfx_pipeline_cache, VANTOR_LOG_ERROR, "Failed to begin pipeline cache seed transaction");
            // The statement goes first, because sqlite3_close refuses a connection that still has
            // unfinalized statements.
            sqlite3_finalize(rows);
            sqlite3_close(seed);
            close_database();
            return;
        }
        int rc;
        while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
            int type = sqlite3_column_int(rows, 0);
            // SQLite integers are signed, so a hash with its top bit set is stored as a negative
            // number; the cast restores the same 64 bits.
            auto hash = static_cast<uint64_t>(sqlite3_column_int64(rows, 1));
            int version = sqlite3_column_int(rows, 2);
            int size = sqlite3_column_int(rows, 3);
            // The blob is fetched before its byte count, the order SQLite recommends so that no
            // later conversion invalidates the pointer.
            const void* blob = sqlite3_column_blob(rows, 4);
            int bytes = sqlite3_column_bytes(rows, 4);
            auto frame = static_cast<uint64_t>(sqlite3_column_int64(rows, 5));
            // The unsigned casts catch negatives as well: type -1 becomes 4294967295 and fails the
            // 255 limit, and a negative frame exceeds the 32-bit limit. A null blob is accepted
            // only with zero bytes, as SQLite returns null for an empty one.
            bool valid = static_cast<unsigned>(type) <= 255 && version >= 0 && size >= 0 && size == bytes &&
                         (blob || bytes == 0) && frame <= 0xFFFFFFFFull;
            CacheRow row;
            if (valid) {
                row.type = static_cast<uint8_t>(type);
                row.hash = hash;
                row.config_version = version;
                // Copies the bytes, since SQLite's pointer is valid only until the next step.
                row.config.assign(static_cast<const uint8_t*>(blob), static_cast<const uint8_t*>(blob) + bytes);
                row.first_frame_used = static_cast<uint32_t>(frame);
                // A row whose bytes do not match its key would overwrite the user's row for
                // that key with another configuration.
                valid = config_hash(static_cast<ShaderType>(row.type), row.config) == row.hash;
            }
            if (!valid) {
                ++skipped;
                continue;
            }
            if (!store_row(row)) {
                // The transaction is ended while its connection is still open; its destructor
                // would run only after close_database.
                tx.end();
                sqlite3_finalize(rows);
                sqlite3_close(seed);
                close_database();
                return;
            }
            ++merged;
        }
        // Only SQLITE_DONE means every row was read. Any other code skips the commit, and
        // completed stays false.
        if (rc == SQLITE_DONE) {
            completed = tx.commit();
        } else {
            log_at(modules::gfx_pipeline_cache, VANTOR_LOG_WARNING,
                   "Failed while reading bundled pipeline cache rows from '{}': {}", path, sqlite3_errmsg(seed));
        }
    }
    sqlite3_finalize(rows);
    sqlite3_close(seed);
    if (completed) {
        log_at(modules::gfx_pipeline_cache, VANTOR_LOG_INFO,
               "Seeded pipeline cache from '{}' ({} rows merged, {} rows skipped)", path, merged, skipped);
    }
}

} // namespace vantor::gfx::pipeline_cache
