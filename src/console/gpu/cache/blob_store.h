// Dawn's blob cache kept in an SQLite database: values compressed with zstd when that makes
// them smaller, keys reduced to their XXH3-128 digest, and a prune that removes every row the
// run did not use. One instance serves the whole process through vantor::gpu::cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vantor::gpu::cache {

inline constexpr int kSchemaVersion = 2;
inline constexpr const char* kDatabaseName = "dawn_cache.db";

using Key = std::array<uint8_t, 16>;

// The stored key of Dawn's key bytes: XXH3-128 (seed 0), low half then high half, little-endian.
Key digest(const void* key, size_t key_size);

class BlobStore {
public:
    // The database file; the folder must exist.
    explicit BlobStore(std::filesystem::path path);
    ~BlobStore();
    BlobStore(const BlobStore&) = delete;
    BlobStore& operator=(const BlobStore&) = delete;

    size_t load(const void* key, size_t key_size, void* value, size_t value_size);
    void store(const void* key, size_t key_size, const void* value, size_t value_size);
    void prune();
    // Closes without the lock (no callback may arrive any more); a later call opens again
    // unless opening failed before.
    void shutdown();

    bool failed() const { return init_failed_; }
    const std::filesystem::path& path() const { return path_; }
    std::vector<Key> used_keys() const;
    // The open connection, null while closed (for hooks that watch it).
    sqlite3* connection() const { return db_; }

private:
    bool initialize(); // lock held
    bool open_database();
    bool validate_schema();
    bool write_used_keys();
    void close();

    std::filesystem::path path_;
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* load_statement_ = nullptr;
    sqlite3_stmt* store_statement_ = nullptr;
    bool init_failed_ = false;
    std::vector<Key> used_keys_;
    std::vector<uint8_t> compress_buffer_;
};

// The process's store at "dawn_cache.db" in the layer's cache folder (read when it opens).
BlobStore& instance();

} // namespace vantor::gpu::cache
