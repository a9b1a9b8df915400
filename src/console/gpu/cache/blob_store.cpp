/*
 * Stores GPU blobs in an SQLite file, each row keyed by a 128-bit hash of the caller's key and
 * holding the value zstd-compressed when that makes it smaller. The free functions at the end
 * forward to one process-wide store, whose database opens on the first load, store or prune. Loads
 * that deliver a value and committed stores note their key, and prune deletes the rows whose key
 * was not noted, so it belongs after the run has touched what it needs. A mutex serialises loads,
 * stores and prunes, which share one connection, two prepared statements and a compression buffer.
 */
#include "console/gpu/cache/blob_store.h"

#include "console/config/layer_config.h"
#include "console/fs/file_access.h"
#include "console/gpu/blob_cache.h"
#include "console/gpu/cache/transaction.h"
#include "console/log/log.h"

#include <sqlite3.h>
#include <xxh_x86dispatch.h> // XXH3 through the widest vector unit of the machine
#include <zstd.h>

#include <cstring>
#include <optional>
#include <string>

namespace vantor::gpu::cache {
namespace {

const Module& kLog = modules::gpu_cache;

// With a write-ahead log, NORMAL does not sync on each commit: a power cut can lose the latest
// rows but leaves the database consistent.
constexpr const char* kPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
constexpr const char* kLoadSql = "SELECT value, size, compressed FROM cache WHERE key = ?";
// The key is the primary key, so storing under an existing one replaces its row.
constexpr const char* kStoreSql = "REPLACE INTO cache (key, value, size, compressed) VALUES (?, ?, ?, ?)";
// Throws away all cached rows and leaves exactly one version row. The vantor_schema table must
// exist before this runs.
constexpr const char* kCreateScript = "DROP TABLE IF EXISTS cache;\n"
                                      "CREATE TABLE cache (\n"
                                      "  key BLOB PRIMARY KEY NOT NULL,\n"
                                      "  value BLOB NOT NULL,\n"
                                      "  size INTEGER NOT NULL,\n"
                                      "  compressed INTEGER NOT NULL\n"
                                      ");\n"
                                      "DELETE FROM vantor_schema;\n"
                                      "INSERT INTO vantor_schema VALUES ({});";

// Logs a non-zero result code and passes it on.
int check_result(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) log_at(kLog, VANTOR_LOG_ERROR, "SQLite operation failed: {}", sqlite3_errmsg(db));
    return rc;
}

// Row callback for sqlite3_exec, called once per result row; a nonzero return would abort the
// query.
int mark_found(void* found, int, char**, char**) {
    *static_cast<bool*>(found) = true;
    return 0;
}

// Gives the first column of the first row. The result is empty both when the statement fails and
// when it yields no row.
std::optional<int64_t> query_int64(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, 0, &stmt, nullptr) != SQLITE_OK) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to prepare statement '{}': {}", sql, sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    std::optional<int64_t> result;
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        result = sqlite3_column_int64(stmt, 0);
    } else if (rc != SQLITE_DONE) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to execute statement '{}': {}", sql, sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    return result;
}

std::filesystem::path configured_path() {
    const char* folder = layer_config().cacheDirectory;
    // Without a folder the bare file name is used, which resolves against the working directory.
    if (!folder || !*folder) return fs::utf8_to_path(kDatabaseName);
    return fs::utf8_to_path(folder) / kDatabaseName;
}

} // namespace

// Writes both hash halves low byte first, so the stored key does not depend on the host's byte
// order: a low64 of 0x0102030405060708 gives out[0] = 0x08 and out[7] = 0x01, and high64 fills
// bytes 8 to 15.
Key digest(const void* key, size_t key_size) {
    XXH128_hash_t h = XXH3_128bits(key, key_size);
    Key out{};
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<uint8_t>(h.low64 >> (8 * i));
        out[8 + i] = static_cast<uint8_t>(h.high64 >> (8 * i));
    }
    return out;
}

// Only keeps the path; the file is opened by initialize() on first use.
BlobStore::BlobStore(std::filesystem::path path) : path_(std::move(path)) {}

BlobStore::~BlobStore() { close(); }

// Returns a copy taken under the lock. A key loaded twice appears twice.
std::vector<Key> BlobStore::used_keys() const {
    std::lock_guard lock(mutex_);
    return used_keys_;
}

// Statements are finalised first because sqlite3_close refuses a connection that still has any.
// Clearing the pointers makes a second call harmless and lets initialize() open the database
// again.
void BlobStore::close() {
    if (load_statement_) check_result(db_, sqlite3_finalize(load_statement_));
    if (store_statement_) check_result(db_, sqlite3_finalize(store_statement_));
    load_statement_ = store_statement_ = nullptr;
    if (db_) check_result(db_, sqlite3_close(db_));
    db_ = nullptr;
}

// Expects the caller to hold the mutex. A failure is remembered, so later calls return at once
// instead of retrying and logging the same error for each blob; close() releases whatever a
// partial open left behind.
bool BlobStore::initialize() {
    if (init_failed_) return false;
    if (db_) return true;
    if (!open_database()) {
        log_at(kLog, VANTOR_LOG_ERROR, "SQLite DB init failed");
        init_failed_ = true;
        close();
        return false;
    }
    log_at(kLog, VANTOR_LOG_DEBUG, "SQLite cache init succeeded");
    return true;
}

bool BlobStore::open_database() {
    log_at(kLog, VANTOR_LOG_DEBUG, "SQLite version {}", sqlite3_libversion());
    std::filesystem::path path = path_.empty() ? configured_path() : path_;
    std::string utf8 = fs::path_to_utf8(path);
    log_at(kLog, VANTOR_LOG_DEBUG, "Using dawn cache at {}", utf8);
    // SQLite usually hands back a connection even when opening fails; it supplies the error text
    // here and is closed by initialize().
    if (sqlite3_open(utf8.c_str(), &db_) != SQLITE_OK) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to open database: {}", db_ ? sqlite3_errmsg(db_) : "out of memory");
        return false;
    }
    if (sqlite3_exec(db_, kPragmas, nullptr, nullptr, nullptr) != SQLITE_OK) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to set pragmas: {}", sqlite3_errmsg(db_));
        return false;
    }
    // Must come before the statements are prepared: they name the cache table, which a new file
    // gets only from this step.
    if (!validate_schema()) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to validate schema");
        return false;
    }
    if (sqlite3_prepare_v3(db_, kLoadSql, -1, SQLITE_PREPARE_PERSISTENT, &load_statement_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, kStoreSql, -1, SQLITE_PREPARE_PERSISTENT, &store_statement_, nullptr) != SQLITE_OK) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to prepare statement: {}", sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

// Keeps the cache table if the file carries the current schema version and otherwise rebuilds it
// empty. Check and rebuild share one transaction, so the table and its version row change
// together.
bool BlobStore::validate_schema() {
    sqlite::Transaction tx(db_, kLog, true);
    if (!tx.active()) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to open schema check transaction");
        return false;
    }
    if (sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS vantor_schema(value INTEGER);", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to create schema table: {}", sqlite3_errmsg(db_));
        return false;
    }
    bool found = false;
    std::string query = fmt::format("SELECT * FROM vantor_schema WHERE value = {}", kSchemaVersion);
    if (sqlite3_exec(db_, query.c_str(), &mark_found, &found, nullptr) != SQLITE_OK) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to check schema table: {}", sqlite3_errmsg(db_));
        return false;
    }
    // A row was found, so the schema table already existed and nothing has been changed that would
    // need a commit.
    if (found) return true;
    std::string script = fmt::format(fmt::runtime(kCreateScript), kSchemaVersion);
    if (sqlite3_exec(db_, script.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to update schema: {}", sqlite3_errmsg(db_));
        return false;
    }
    return tx.commit();
}

// Returns the stored size even when nothing was copied, so a caller can ask first and fetch
// second: for a 5000-byte entry, a null `value` gives 5000, and a second call with a 5000-byte
// buffer fills it. A miss or a failed read gives 0.
size_t BlobStore::load(const void* key, size_t key_size, void* value, size_t value_size) {
    std::lock_guard lock(mutex_);
    if (!initialize()) return 0;
    sqlite::Transaction tx(db_, kLog, false);
    if (!tx.active()) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to open load transaction");
        return 0;
    }
    Key k = digest(key, key_size);
    check_result(db_, sqlite3_bind_blob(load_statement_, 1, k.data(), int(k.size()), SQLITE_TRANSIENT));
    size_t result = 0;
    bool record = false;
    int rc = sqlite3_step(load_statement_);
    if (rc == SQLITE_ROW) {
        // This pointer is valid only until the statement is reset, so the value is decompressed or
        // copied before that happens below.
        const void* blob = sqlite3_column_blob(load_statement_, 0);
        int64_t stored = sqlite3_column_int64(load_statement_, 1);
        bool compressed = sqlite3_column_int(load_statement_, 2) != 0;
        size_t blob_bytes = static_cast<size_t>(sqlite3_column_bytes(load_statement_, 0));
        // A negative size in a damaged row is treated as 0.
        size_t size = stored < 0 ? 0 : static_cast<size_t>(stored);
        result = size;
        if (value && value_size == size) {
            if (compressed) {
                // The `size` column holds the uncompressed length, so the decompressed byte count
                // must equal it exactly.
                size_t got = ZSTD_decompress(value, value_size, blob, blob_bytes);
                if (ZSTD_isError(got)) {
                    log_at(kLog, VANTOR_LOG_ERROR, "zstd decompression error: {}", ZSTD_getErrorName(got));
                    result = 0;
                } else if (got != size) {
                    log_at(kLog, VANTOR_LOG_ERROR, "zstd decompression size mismatch: expected {}, got {}", size, got);
                    result = 0;
                } else {
                    record = true;
                }
            } else if (size == 0) {
                // Tested before the null check below, because SQLite returns a null pointer for a
                // zero-length blob.
                record = true;
            } else if (!blob) {
                log_at(kLog, VANTOR_LOG_ERROR, "Cache entry is missing raw value data");
                result = 0;
            } else if (blob_bytes < size) {
                // A damaged row: never read past the stored bytes.
                log_at(kLog, VANTOR_LOG_ERROR, "Cache entry holds {} raw bytes, expected {}", blob_bytes, size);
                result = 0;
            } else {
                std::memcpy(value, blob, size);
                record = true;
            }
        }
    } else if (rc != SQLITE_DONE) {
        log_at(kLog, VANTOR_LOG_ERROR, "Looking up cache key failed: {}", sqlite3_errmsg(db_));
    }
    // A statement that is still on a row would refuse the next bind.
    check_result(db_, sqlite3_reset(load_statement_));
    sqlite3_clear_bindings(load_statement_);
    // Only delivered values count as used; a size query or a buffer of the wrong size does not
    // protect the row from prune().
    if (record) used_keys_.push_back(k);
    return result;
}

void BlobStore::store(const void* key, size_t key_size, const void* value, size_t value_size) {
    std::lock_guard lock(mutex_);
    if (!initialize()) return;
    sqlite::Transaction tx(db_, kLog, true);
    if (!tx.active()) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to open store transaction");
        return;
    }
    // Worst-case output size for this input; an input too large for zstd gives an error code
    // instead.
    size_t bound = ZSTD_compressBound(value_size);
    if (ZSTD_isError(bound)) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to calculate ZSTD_compressBound: {}", ZSTD_getErrorName(bound));
        return;
    }
    // The buffer only grows and is reused by later stores, until shutdown() empties it.
    if (compress_buffer_.size() < bound) compress_buffer_.resize(bound);
    // Level 0 selects zstd's default level.
    size_t packed = ZSTD_compress(compress_buffer_.data(), compress_buffer_.size(), value, value_size, 0);
    if (ZSTD_isError(packed)) {
        log_at(kLog, VANTOR_LOG_ERROR, "ZSTD compression error: {}", ZSTD_getErrorName(packed));
        return;
    }
    // Whichever form is smaller is stored: 1000 bytes that pack to 400 become a 400-byte blob with
    // size 1000 and compressed 1, while 10 bytes that pack to 19 are kept raw with compressed 0.
    bool compressed = packed < value_size;
    Key k = digest(key, key_size);
    check_result(db_, sqlite3_bind_blob(store_statement_, 1, k.data(), int(k.size()), SQLITE_TRANSIENT));
    if (compressed) {
        // SQLITE_STATIC makes SQLite read the buffer in place, so it must stay unchanged until the
        // value is unbound below.
        check_result(db_, sqlite3_bind_blob64(store_statement_, 2, compress_buffer_.data(), packed, SQLITE_STATIC));
    } else {
        // A zero-length value still needs a non-null blob for the NOT NULL column.
        static const uint8_t kEmpty = 0;
        check_result(
            db_, sqlite3_bind_blob64(store_statement_, 2, value_size ? value : &kEmpty, value_size, SQLITE_TRANSIENT));
    }
    check_result(db_, sqlite3_bind_int64(store_statement_, 3, static_cast<sqlite3_int64>(value_size)));
    check_result(db_, sqlite3_bind_int(store_statement_, 4, compressed ? 1 : 0));
    int rc = sqlite3_step(store_statement_);
    if (rc != SQLITE_DONE) log_at(kLog, VANTOR_LOG_ERROR, "Failed to insert row: {}", sqlite3_errmsg(db_));
    sqlite3_reset(store_statement_);
    // Drops the statement's pointer into the compression buffer, which the next store may
    // overwrite or reallocate.
    check_result(db_, sqlite3_bind_null(store_statement_, 2));
    check_result(db_, sqlite3_bind_null(store_statement_, 4));
    // The key is noted only once the row is committed; after a failed insert the commit is not
    // attempted.
    if (rc == SQLITE_DONE && tx.commit()) used_keys_.push_back(k);
}

// Copies the noted keys into a temporary table for prune()'s DELETE to match against. The table
// lives as long as the connection, so a repeated prune must empty it first. Runs inside prune()'s
// transaction.
bool BlobStore::write_used_keys() {
    if (sqlite3_exec(db_,
                     "CREATE TEMP TABLE IF NOT EXISTS cache_keys_used (key BLOB PRIMARY KEY NOT NULL);"
                     "DELETE FROM cache_keys_used;",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to prepare dawn cache prune key table: {}", sqlite3_errmsg(db_));
        return false;
    }
    sqlite3_stmt* insert = nullptr;
    // OR IGNORE is needed because the list repeats a key for each load and store, and the column
    // is a primary key.
    if (sqlite3_prepare_v3(db_, "INSERT OR IGNORE INTO cache_keys_used (key) VALUES (?)", -1, 0, &insert, nullptr) !=
        SQLITE_OK) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to prepare dawn cache prune key insert: {}", sqlite3_errmsg(db_));
        sqlite3_finalize(insert);
        return false;
    }
    bool ok = true;
    for (const Key& k : used_keys_) {
        // No copy is needed: the key stays in place in the list until the bindings are cleared.
        if (sqlite3_bind_blob(insert, 1, k.data(), int(k.size()), SQLITE_STATIC) != SQLITE_OK) {
            log_at(kLog, VANTOR_LOG_ERROR, "Failed to bind dawn cache prune key: {}", sqlite3_errmsg(db_));
            ok = false;
            break;
        }
        if (sqlite3_step(insert) != SQLITE_DONE) {
            log_at(kLog, VANTOR_LOG_ERROR, "Failed to insert dawn cache prune key: {}", sqlite3_errmsg(db_));
            ok = false;
            break;
        }
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
    }
    sqlite3_finalize(insert);
    return ok;
}

void BlobStore::prune() {
    std::lock_guard lock(mutex_);
    if (!initialize()) return;
    // With no keys noted, the DELETE below would match every row and empty the whole cache.
    if (used_keys_.empty()) {
        log_at(kLog, VANTOR_LOG_WARNING, "Skipping Dawn cache prune because no cache keys were used");
        return;
    }
    uint64_t deleted = 0;
    std::optional<int64_t> count;
    {
        // The transaction is confined to this block because SQLite refuses to run VACUUM inside
        // one.
        sqlite::Transaction tx(db_, kLog, true);
        if (!tx.active()) {
            log_at(kLog, VANTOR_LOG_ERROR, "Failed to open dawn cache prune transaction");
            return;
        }
        if (!write_used_keys()) return;
        // Counted before the deletion, so the share worked out below is of the full table.
        count = query_int64(db_, "SELECT COUNT(*) FROM cache");
        if (!count) return;
        if (sqlite3_exec(db_,
                         "DELETE FROM cache WHERE NOT EXISTS (  SELECT 1 FROM cache_keys_used WHERE "
                         "cache_keys_used.key = cache.key)",
                         nullptr, nullptr, nullptr) != SQLITE_OK) {
            log_at(kLog, VANTOR_LOG_ERROR, "Failed to prune dawn cache rows: {}", sqlite3_errmsg(db_));
            return;
        }
        // Covers only the latest DELETE, INSERT or UPDATE, so it is read before any other such
        // statement runs.
        deleted = static_cast<uint64_t>(sqlite3_changes64(db_));
        // A failed commit rolls the deletion back; nothing is reported as pruned and no
        // VACUUM or checkpoint runs inside the failed transaction.
        if (!tx.commit()) return;
    }
    if (deleted == 0) {
        log_at(kLog, VANTOR_LOG_DEBUG, "Dawn cache prune completed; no stale entries found");
        return;
    }
    log_at(kLog, VANTOR_LOG_INFO, "Pruned {} stale Dawn cache entries", deleted);
    uint64_t rows = static_cast<uint64_t>(*count);
    // Rebuilds the file to give back its free pages only when at least a quarter of the rows went:
    // of 100 rows, deleting 25 gives 2500 >= 2500 and vacuums, deleting 24 does not.
    if (rows != 0 && deleted * 100 >= rows * 25) {
        if (sqlite3_exec(db_, "VACUUM;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            log_at(kLog, VANTOR_LOG_WARNING, "Failed to vacuum dawn cache after pruning: {}", sqlite3_errmsg(db_));
            return;
        }
    }
    // Moves the log's contents into the database file and cuts the log to zero length. Reached
    // only when rows were deleted and any VACUUM succeeded.
    if (sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr) != SQLITE_OK) {
        log_at(kLog, VANTOR_LOG_WARNING, "Failed to checkpoint dawn cache WAL: {}", sqlite3_errmsg(db_));
    }
}

// Forgets the noted keys along with the connection, so a prune straight after this finds an empty
// list and deletes nothing. An earlier open failure stays remembered.
void BlobStore::shutdown() {
    compress_buffer_.clear();
    used_keys_.clear();
    close();
}

// Built on the first call, with an empty path so that open_database() takes the configured folder;
// its destructor closes the database at program exit.
BlobStore& instance() {
    static BlobStore store{std::filesystem::path{}};
    return store;
}

size_t load(const void* key, size_t key_size, void* value, size_t value_size) {
    return instance().load(key, key_size, value, value_size);
}
void store(const void* key, size_t key_size, const void* value, size_t value_size) {
    instance().store(key, key_size, value, value_size);
}
void prune() { instance().prune(); }
void shutdown() { instance().shutdown(); }

} // namespace vantor::gpu::cache
