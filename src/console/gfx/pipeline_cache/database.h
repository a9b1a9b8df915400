// "pipeline_cache.db": the registry's rows, their load at start-up, the prune of outdated
// config versions, and the writer thread that stores new rows in batches.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct sqlite3;

namespace vantor::gfx::pipeline_cache {

inline constexpr int kDatabaseSchemaVersion = 1;
inline constexpr const char* kDatabaseName = "pipeline_cache.db";

struct CacheRow {
    uint8_t type = 0;
    uint64_t hash = 0;
    int32_t config_version = 0;
    std::vector<uint8_t> config;
    uint32_t first_frame_used = 0;
};

bool open_database();
void close_database();
uint64_t load_database();
void prune();
uint64_t load_rows(uint8_t type, int32_t version);
CacheRow make_row(uint8_t type, std::span<const uint8_t> config, uint32_t frame);
void enqueue_row(CacheRow row);
bool store_row(const CacheRow& row); // database lock held
void start_writer();
void stop_writer();

// The disabled flag: set by close_database, cleared by clear_disabled at start-up and shutdown.
bool database_disabled();
void clear_disabled();
// Rows waiting for the writer.
size_t writer_backlog();

// An sqlite3_exec row callback: sets the bool behind found.
int mark_found(void* found, int, char**, char**);

// The database's path: the cache folder joined with "pipeline_cache.db".
std::string database_path();

} // namespace vantor::gfx::pipeline_cache
