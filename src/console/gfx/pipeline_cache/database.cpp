/*
 * Keeps pipeline configs in an SQLite file so that a later run can record them again. Loading
 * opens the database, deletes rows of outdated versions and hands the valid ones to record_config;
 * new rows go into a queue that a writer thread stores in batches, one transaction each. One mutex
 * covers the connection and its statements, another the queue, and where both are held the
 * database mutex is taken first. Most failures close and disable the database, and rows are then
 * refused until clear_disabled() has been called and it is opened again.
 */
#include "console/gfx/pipeline_cache/database.h"

#include "console/config/layer_config.h"
#include "console/fs/file_access.h"
#include "console/gfx/pipeline_cache/database_state.h"
#include "console/gfx/pipeline_cache/pipeline_cache.h"
#include "console/gfx/pipeline_cache/seed.h"
#include "console/gpu/cache/transaction.h"
#include "console/log/log.h"
#include "framework/crash/thread_start.h"

#include <sqlite3.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <system_error>
#include <thread>

namespace vantor::gfx::pipeline_cache {
namespace detail {
// Created on first use. Its mutex has to be recursive: prune() and load_rows() hold it while
// calling open_database(), which locks it again and may go on to close_database().
DatabaseState& database() {
    static DatabaseState state;
    return state;
}
} // namespace detail

// sqlite3_exec calls this for each result row, so the flag stays false when the query matches
// nothing. Returning nonzero would abort the query.
int mark_found(void* found, int, char**, char**) {
    *static_cast<bool*>(found) = true;
    return 0;
}

namespace {

using detail::database;

// In WAL mode, synchronous=NORMAL can lose the latest commits on a power failure but does not
// corrupt the file.
constexpr const char* kPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
constexpr const char* kLoadSql =
    "SELECT config, first_frame_used FROM pipeline_cache WHERE type = ? AND config_version = ? ORDER BY "
    "first_frame_used ASC, rowid ASC";
// A config stored again keeps its earliest frame: with 120 in the table, a new 40 gives 40 and a
// new 300 leaves 120. The remaining columns outside the key take the new values.
constexpr const char* kUpsertSql =
    "INSERT INTO pipeline_cache (type, hash, config_version, config_size, config, first_frame_used) VALUES (?, ?, "
    "?, ?, ?, ?) ON CONFLICT(type, hash) DO UPDATE SET config_version = excluded.config_version, config_size = "
    "excluded.config_size, config = excluded.config, first_frame_used = MIN(pipeline_cache.first_frame_used, "
    "excluded.first_frame_used)";
constexpr const char* kCreateScript = "DROP TABLE IF EXISTS pipeline_cache;\n"
                                      "CREATE TABLE pipeline_cache (\n"
                                      "  type INTEGER NOT NULL,\n"
                                      "  hash INTEGER NOT NULL,\n"
                                      "  config_version INTEGER NOT NULL,\n"
                                      "  config_size INTEGER NOT NULL,\n"
                                      "  config BLOB NOT NULL,\n"
                                      "  first_frame_used INTEGER NOT NULL,\n"
                                      "  PRIMARY KEY (type, hash)\n"
                                      ");\n"
                                      "CREATE INDEX pipeline_cache_load_order_idx\n"
                                      "  ON pipeline_cache(type, config_version, first_frame_used);\n"
                                      "DELETE FROM vantor_schema;\n"
                                      "INSERT INTO vantor_schema VALUES ({});";

// The writer queue; `accepting` mirrors "open and not disabled" so that requesters never look
// at the connection itself.
struct Writer {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<CacheRow> queue;
    bool stop = false;
    bool accepting = false;
    std::thread thread;
};
Writer& writer() {
    static Writer w;
    return w;
}

// Closing also drops what is queued: those rows can no longer be written.
void set_accepting(bool value) {
    // Declared before the lock, so the dropped rows are freed after the mutex is released.
    std::deque<CacheRow> dropped;
    std::lock_guard lock(writer().mutex);
    writer().accepting = value;
    if (!value) dropped.swap(writer().queue);
}

// Logs before closing, because the error text belongs to the connection. message is a format
// string whose {} receives that text. The constant false lets callers return the call directly.
bool fail(const char* message) {
    log_at(modules::gfx_pipeline_cache, VANTOR_LOG_ERROR, fmt::runtime(message), sqlite3_errmsg(database().db));
    close_database();
    return false;
}

} // namespace

std::string database_path() {
    const char* folder = layer_config().cacheDirectory;
    std::filesystem::path dir = fs::utf8_to_path(folder ? folder : "");
    return fs::path_to_utf8(dir / kDatabaseName);
}

bool database_disabled() {
    std::lock_guard lock(database().mutex);
    return database().disabled;
}

void clear_disabled() {
    std::lock_guard lock(database().mutex);
    database().disabled = false;
}

// Counts rows still in the queue; a batch that the writer has already taken is not included.
size_t writer_backlog() {
    std::lock_guard lock(writer().mutex);
    return writer().queue.size();
}

// Sets disabled on an ordinary close too, so open_database() refuses from then on until
// clear_disabled(). Statements are finalized first, since sqlite3_close fails with SQLITE_BUSY
// while any remain. The handles are nulled, so a repeated call finds nothing to release.
void close_database() {
    auto& d = database();
    std::lock_guard lock(d.mutex);
    set_accepting(false);
    d.disabled = true;
    if (d.load) sqlite3_finalize(d.load);
    if (d.upsert) sqlite3_finalize(d.upsert);
    if (d.db) sqlite3_close(d.db);
    d.load = d.upsert = nullptr;
    d.db = nullptr;
}

bool open_database() {
    auto& d = database();
    std::lock_guard lock(d.mutex);
    if (d.disabled) return false;
    if (d.db) return true;
    std::string path = database_path();
    // sqlite3_open normally yields a handle even when it fails; fail() reads its message from that
    // handle and close_database() then releases it.
    if (sqlite3_open(path.c_str(), &d.db) != SQLITE_OK) return fail("Failed to open pipeline cache database: {}");
    if (sqlite3_exec(d.db, kPragmas, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("Failed to set pipeline cache pragmas: {}");
    {
        sqlite::Transaction tx(d.db, modules::gfx_pipeline_cache, true);
        if (!tx.active()) {
            log_at(modules::gfx_pipeline_cache, VANTOR_LOG_ERROR, "Failed to begin pipeline cache schema transaction");
            close_database();
            return false;
        }
        if (sqlite3_exec(d.db, "CREATE TABLE IF NOT EXISTS vantor_schema(value INTEGER);", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            log_at(modules::gfx_pipeline_cache, VANTOR_LOG_ERROR, "Failed to create pipeline cache schema table: {}",
                   sqlite3_errmsg(d.db));
            tx.end();
            close_database();
            return false;
        }
        bool found = false;
        std::string query = fmt::format("SELECT 1 FROM vantor_schema WHERE value = {}", kDatabaseSchemaVersion);
        if (sqlite3_exec(d.db, query.c_str(), &mark_found, &found, nullptr) != SQLITE_OK) {
            log_at(modules::gfx_pipeline_cache, VANTOR_LOG_ERROR, "Failed to read pipeline cache schema version: {}",
                   sqlite3_errmsg(d.db));
            tx.end();
            close_database();
            return false;
        }
        // No row with the current schema version means a new file or a different schema. The table
        // is then dropped and rebuilt, which discards its rows. The drop, the new table and the
        // version row share one transaction, so they take effect together.
        if (!found) {
            std::string script = fmt::format(fmt::runtime(kCreateScript), kDatabaseSchemaVersion);
            if (sqlite3_exec(d.db, script.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                log_at(modules::gfx_pipeline_cache, VANTOR_LOG_ERROR, "Failed to initialize pipeline cache schema: {}",
                       sqlite3_errmsg(d.db));
                tx.end();
                close_database();
                return false;
            }
        }
        if (!tx.commit()) {
            tx.end();
            close_database();
            return false;
        }
    }
    if (sqlite3_prepare_v3(d.db, kLoadSql, -1, SQLITE_PREPARE_PERSISTENT, &d.load, nullptr) != SQLITE_OK)
        return fail("Failed to prepare pipeline cache load statement: {}");
    if (sqlite3_prepare_v3(d.db, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &d.upsert, nullptr) != SQLITE_OK)
        return fail("Failed to prepare pipeline cache upsert statement: {}");
    set_accepting(true);
    seed_from_bundle();
    return !d.disabled;
}

void prune() {
    auto& d = database();
    std::lock_guard lock(d.mutex);
    if (!open_database()) return;
    static constexpr struct {
        int type;
        int version;
        const char* message;
    } kPrunes[] = {
        {0, 5, "Failed to prune clear pipeline cache rows: {}"},
        {1, 13, "Failed to prune GX pipeline cache rows: {}"},
        {2, 3, "Failed to prune RmlUi pipeline cache rows: {}"},
    };
    // Rows below the listed version are deleted: a type 0 row of version 4 goes, while one of
    // version 5 stays.
    for (const auto& p : kPrunes) {
        std::string sql =
            fmt::format("DELETE FROM pipeline_cache WHERE type = {} AND config_version < {}", p.type, p.version);
        if (sqlite3_exec(d.db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            fail(p.message);
            return;
        }
    }
}

// Returns the number of configs recorded. prune() has no return value, so a failure in it is
// noticed by asking database_disabled().
uint64_t load_database() {
    if (!open_database()) return 0;
    prune();
    if (database_disabled()) return 0;
    uint64_t rows = load_rows(2, kConfigVersion[2]);
    rows += load_rows(0, kConfigVersion[0]);
    rows += load_rows(1, kConfigVersion[1]);
    return rows;
}

// Records the stored configs of one type and version and returns how many were accepted. A row is
// passed over when its size differs from kConfigSize or when the version in its first four bytes
// is not the one asked for. An unknown type has size 0, which excludes its rows.
uint64_t load_rows(uint8_t type, int32_t version) {
    auto& d = database();
    std::lock_guard lock(d.mutex);
    if (!open_database()) return 0;
    if (sqlite3_bind_int(d.load, 1, type) != SQLITE_OK) return fail("Failed to bind pipeline cache load type: {}"), 0;
    if (sqlite3_bind_int(d.load, 2, version) != SQLITE_OK)
        return fail("Failed to bind pipeline cache load config version: {}"), 0;
    uint64_t count = 0;
    uint32_t size = known_type(type) ? kConfigSize[type] : 0;
    int rc;
    while ((rc = sqlite3_step(d.load)) == SQLITE_ROW) {
        const void* blob = sqlite3_column_blob(d.load, 0);
        int bytes = sqlite3_column_bytes(d.load, 0);
        auto frame = static_cast<uint32_t>(sqlite3_column_int64(d.load, 1));
        if (!blob || size == 0 || uint32_t(bytes) != size) continue;
        std::vector<uint8_t> config(size);
        std::memcpy(config.data(), blob, size);
        int32_t embedded = 0;
        std::memcpy(&embedded, config.data(), 4);
        if (embedded != version) continue;
        record_config(static_cast<ShaderType>(type), config, frame, false);
        ++count;
    }
    if (rc != SQLITE_DONE) {
        log_at(modules::gfx_pipeline_cache, VANTOR_LOG_ERROR, "Failed to read pipeline cache rows: {}",
               sqlite3_errmsg(d.db));
        sqlite3_reset(d.load);
        sqlite3_clear_bindings(d.load);
        close_database();
        return count;
    }
    // SQLite refuses to bind a statement that has been stepped and not reset, so without this the
    // next load_rows() would fail at its first bind.
    sqlite3_reset(d.load);
    sqlite3_clear_bindings(d.load);
    return count;
}

CacheRow make_row(uint8_t type, std::span<const uint8_t> config, uint32_t frame) {
    CacheRow row;
    row.type = type;
    row.hash = config_hash(static_cast<ShaderType>(type), config);
    row.config.assign(config.begin(), config.end());
    if (config.size() >= 4) std::memcpy(&row.config_version, config.data(), 4);
    row.first_frame_used = frame;
    return row;
}

// Drops the row without notice while the database is not accepting, that is, before it is opened
// and after it is closed.
void enqueue_row(CacheRow row) {
    auto& w = writer();
    {
        std::lock_guard lock(w.mutex);
        if (!w.accepting) return;
        w.queue.push_back(std::move(row));
    }
    w.wake.notify_one();
}

// Leaves closing to the caller when it returns false. An empty config may have a null data
// pointer, which SQLite would bind as NULL and the NOT NULL column would refuse, so a non-null
// pointer with length 0 is bound. The hash keeps its bits in SQLite's signed integer:
// 0xFFFFFFFFFFFFFFFF is stored as -1.
bool store_row(const CacheRow& row) {
    auto& d = database();
    std::lock_guard lock(d.mutex);
    if (!d.upsert) return false;
    sqlite3_stmt* s = d.upsert;
    const char* failed = nullptr;
    if (sqlite3_bind_int(s, 1, row.type) != SQLITE_OK)
        failed = "Failed to bind pipeline cache type: {}";
    else if (sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(row.hash)) != SQLITE_OK)
        failed = "Failed to bind pipeline cache hash: {}";
    else if (sqlite3_bind_int(s, 3, row.config_version) != SQLITE_OK)
        failed = "Failed to bind pipeline cache config version: {}";
    else if (sqlite3_bind_int(s, 4, static_cast<int>(row.config.size())) != SQLITE_OK)
        failed = "Failed to bind pipeline cache config size: {}";
    else if (sqlite3_bind_blob64(s, 5, row.config.empty() ? "" : static_cast<const void*>(row.config.data()),
                                 row.config.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        failed = "Failed to bind pipeline cache config blob: {}";
    else if (sqlite3_bind_int64(s, 6, row.first_frame_used) != SQLITE_OK)
        failed = "Failed to bind pipeline cache first-frame-used: {}";
    bool done = false;
    if (failed) {
        log_at(modules::gfx_pipeline_cache, VANTOR_LOG_ERROR, fmt::runtime(failed), sqlite3_errmsg(d.db));
    } else {
        done = sqlite3_step(s) == SQLITE_DONE;
        if (!done)
            log_at(modules::gfx_pipeline_cache, VANTOR_LOG_ERROR, "Failed to upsert pipeline cache row: {}",
                   sqlite3_errmsg(d.db));
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return done;
}

namespace {

// stop takes effect once the queue is empty, so rows queued before stop_writer() are still written
// while the database stays open. The queue is swapped out and its mutex released before the
// database mutex is taken; close_database() locks the two in the opposite order, so holding both
// here could deadlock.
void writer_thread_main() {
    auto& w = writer();
    auto& d = database();
    for (;;) {
        std::deque<CacheRow> batch;
        {
            std::unique_lock lock(w.mutex);
            w.wake.wait(lock, [&] { return !w.queue.empty() || w.stop; });
            if (w.stop && w.queue.empty()) return;
            batch.swap(w.queue);
        }
        std::lock_guard lock(d.mutex);
        if (!d.db) return; // closed after a failure elsewhere
        sqlite::Transaction tx(d.db, modules::gfx_pipeline_cache, true);
        if (!tx.active()) {
            log_at(modules::gfx_pipeline_cache, VANTOR_LOG_ERROR, "Failed to begin pipeline cache write transaction");
            close_database();
            return;
        }
        for (const CacheRow& row : batch) {
            if (!store_row(row)) {
                tx.end();
                close_database();
                return;
            }
        }
        tx.commit(); // a failed commit loses this batch only
    }
}

} // namespace

// Call stop_writer() before starting again, even if the thread has ended by itself: assigning to a
// std::thread that is still joinable terminates the program. When the database cannot be opened,
// no thread is started.
void start_writer() {
    if (!open_database()) return;
    auto& w = writer();
    {
        std::lock_guard lock(w.mutex);
        w.stop = false;
    }
    try {
        w.thread = nimbrel::crash::start_thread(writer_thread_main);
    } catch (const std::system_error&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "pipeline cache writer thread");
    }
}

// The caller must not hold the database mutex, which the writer needs for its last batch; the join
// would then wait forever. Rows still queued afterwards, such as those added while no thread was
// running, are discarded. The connection itself stays open.
void stop_writer() {
    auto& w = writer();
    if (w.thread.joinable()) {
        {
            std::lock_guard lock(w.mutex);
            w.stop = true;
        }
        w.wake.notify_all();
        w.thread.join();
    }
    std::deque<CacheRow> left;
    std::lock_guard lock(w.mutex);
    w.stop = false;
    left.swap(w.queue);
}

} // namespace vantor::gfx::pipeline_cache
