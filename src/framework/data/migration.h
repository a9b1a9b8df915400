// Moving the application's data from one root folder into another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace nimbrel::data {

// What in a root belongs to the application (exact, case-sensitive UTF-8 comparisons).
struct MigrationPolicy {
    std::vector<std::string> dir_names;                             // top-level folders, taken whole
    std::vector<std::string> file_names;                            // top-level files
    std::vector<std::string> extensions;                            // of top-level files, with the dot
    std::vector<std::pair<std::string, std::string>> name_patterns; // prefix, suffix
};

struct MigrationStats {
    uint64_t directories = 0;
    uint64_t files = 0;
    uint64_t symlinks = 0;
    uint64_t sources_removed = 0;
    uint64_t empty_dirs_removed = 0;
    uint64_t existing_skipped = 0;
    uint64_t descriptor_skipped = 0;
    uint64_t inside_target = 0;
    uint64_t not_selected = 0;
    uint64_t failures = 0;

    // Incomplete migrations are retried at the next launch.
    bool complete() const { return failures == 0 && existing_skipped == 0; }
};

// The file operations a migration makes; replaceable so that tests can make them fail.
struct MigrationIo {
    // Renames without replacing anything at the target.
    std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)> rename;
    // Copies file contents and permissions to a new file, replacing one that is there.
    std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)> copy;
};
const MigrationIo& default_migration_io();

MigrationStats migrate(const std::filesystem::path& source_root, const std::filesystem::path& target_root,
                       const std::filesystem::path& system_root, const MigrationPolicy& policy,
                       const MigrationIo& io = default_migration_io());

bool is_selected(const std::filesystem::path& entry, const std::filesystem::path& source_root,
                 const MigrationPolicy& policy, bool is_directory);

void migrate_file(const std::filesystem::path& source, const std::filesystem::path& target, MigrationStats& stats,
                  const MigrationIo& io = default_migration_io());
void migrate_symlink(const std::filesystem::path& source, const std::filesystem::path& target, MigrationStats& stats);
bool move_entry(const std::filesystem::path& source, const std::filesystem::path& target,
                const MigrationIo& io = default_migration_io());
bool ensure_parent(const std::filesystem::path& target, MigrationStats& stats);
void remove_source(const std::filesystem::path& source, MigrationStats& stats);
bool target_exists(const std::filesystem::path& path);
bool is_empty(const std::filesystem::path& path, std::error_code& error);

} // namespace nimbrel::data
