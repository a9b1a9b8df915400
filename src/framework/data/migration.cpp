/*
 * Moves the selected entries of one root folder into another, by rename where that works and
 * otherwise by copy, and tallies the outcomes in a MigrationStats. The walk in migrate sorts each
 * entry, then passes links and regular files to their own functions; a folder is first offered
 * whole to move_entry and is entered only if that is refused. An existing target is left alone, so
 * a repeated run skips what an earlier one placed. After a copy the source is removed only once
 * the target's folder is synced, and emptied folders are removed at the very end.
 */
#include "framework/data/migration.h"

#include "framework/data/paths.h"
#include "framework/files/file_commit.h"
#include "framework/files/utf8_path.h"
#include "framework/log/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace nimbrel::data {

namespace stdfs = std::filesystem;

namespace {

using nimbrel::log::Level;

using nimbrel::fs::utf8;

// The number goes into system_category so that it still compares with portable conditions:
// migrate_file tests the result against std::errc::file_exists.
std::error_code rename_no_replace(const stdfs::path& from, const stdfs::path& to) {
    const int err = nimbrel::fs::rename_noreplace(from, to);
    return err == 0 ? std::error_code() : std::error_code(err, std::system_category());
}

// The copy is on the disk before it returns: it is about to stand in for a source that
// will be removed.
std::error_code copy_contents(const stdfs::path& from, const stdfs::path& to) {
    std::error_code ec;
    // Overwriting lets a staging file left by an interrupted run be replaced instead of blocking
    // the copy.
    stdfs::copy_file(from, to, stdfs::copy_options::overwrite_existing, ec);
    // A failed sync counts as a failed copy, so migrate_file drops the staging file and keeps the
    // source.
    if (!ec) ec = nimbrel::fs::sync_file(to);
    return ec;
}

// The copy goes to a hidden sibling first, so a copy cut short never stands under the
// target's name, where a later launch would take it for migrated data.
stdfs::path staging_path(const stdfs::path& target) {
    // The target "a/save.bin" is staged as "a/.save.bin.nimbrel-migrate.tmp"; sharing the folder
    // lets a plain rename finish the job.
    return target.parent_path() / ("." + target.filename().string() + ".nimbrel-migrate.tmp");
}

bool name_selected(const std::string& name, const stdfs::path& file_name, const MigrationPolicy& policy) {
    if (std::find(policy.file_names.begin(), policy.file_names.end(), name) != policy.file_names.end()) return true;
    // A name that is only a leading dot and a word, such as ".cfg", has no extension here, so it
    // can match by full name or pattern only; "a.tar.gz" gives ".gz".
    std::string ext = utf8(file_name.extension());
    if (!ext.empty() && std::find(policy.extensions.begin(), policy.extensions.end(), ext) != policy.extensions.end())
        return true;
    // The length test keeps prefix and suffix from sharing characters: with "ab" and "bc", the
    // name "abc" has 3 characters where 4 are needed and is refused.
    for (const auto& [prefix, suffix] : policy.name_patterns)
        if (name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix))
            return true;
    return false;
}

} // namespace

const MigrationIo& default_migration_io() {
    // Built once, on the first call, and alive until exit, so the reference can serve as a default
    // argument.
    static const MigrationIo io{rename_no_replace, copy_contents};
    return io;
}

// Judges the path relative to the root. If its first component is in dir_names, everything below
// is selected too: "saves/a/b" follows "saves". The other rules apply only to non-folders directly
// in the root.
bool is_selected(const stdfs::path& entry, const stdfs::path& source_root, const MigrationPolicy& policy,
                 bool is_directory) {
    stdfs::path rel = relative_path(entry, source_root);
    // An empty result means the two paths have no relative form, and "." is the root itself.
    if (rel.empty() || rel.is_absolute() || rel == ".") return false;
    auto first = *rel.begin();
    if (first == "..") return false;
    std::string top = utf8(first);
    // This stands before the is_directory test, so a top-level file or link with a listed name is
    // taken as well.
    if (std::find(policy.dir_names.begin(), policy.dir_names.end(), top) != policy.dir_names.end()) return true;
    if (is_directory) return false;
    if (std::distance(rel.begin(), rel.end()) != 1) return false;
    return name_selected(top, rel.filename(), policy);
}

// Links are not followed, so a dangling link still counts as present and keeps its place. A failed
// status query reads as absent.
bool target_exists(const stdfs::path& path) {
    std::error_code ec;
    auto st = stdfs::symlink_status(path, ec);
    return !ec && st.type() != stdfs::file_type::not_found && st.type() != stdfs::file_type::none;
}

// On an error the result is false with the error set, so callers check both.
bool is_empty(const stdfs::path& path, std::error_code& error) {
    error.clear();
    return stdfs::is_empty(path, error);
}

// False means the entry was not moved, and the caller picks the fallback; nothing is logged or
// counted here. The first check is only a shortcut: the rename, which must not replace, settles
// the case of a target that appears in between.
bool move_entry(const stdfs::path& source, const stdfs::path& target, const MigrationIo& io) {
    if (target_exists(target)) return false;
    std::error_code ec;
    stdfs::create_directories(target.parent_path(), ec);
    if (ec) return false;
    return !io.rename(source, target);
}

// Repeats the folder creation of move_entry, which fails silently, so that this time the reason is
// logged and counted. A parent that already exists is a success.
bool ensure_parent(const stdfs::path& target, MigrationStats& stats) {
    std::error_code ec;
    stdfs::create_directories(target.parent_path(), ec);
    if (!ec) return true;
    ++stats.failures;
    nimbrel::log::log(kDataLogCategory, Level::warning, "Failed to create migration target parent '{}': {}",
                      utf8(target.parent_path()), ec.message());
    return false;
}

// A source that stays behind counts as a failure even though its data has moved, which makes
// complete() false.
void remove_source(const stdfs::path& source, MigrationStats& stats) {
    std::error_code ec;
    if (stdfs::remove(source, ec)) {
        ++stats.sources_removed;
        return;
    }
    ++stats.failures;
    nimbrel::log::log(kDataLogCategory, Level::warning, "Migrated '{}' but failed to remove the source: {}",
                      utf8(source), ec ? ec.message() : std::string("source still exists"));
}

// Tries a rename first, since it needs no second copy of the data. When that fails, for instance
// across file systems, the order is copy to staging, rename into place, sync the folder, remove
// the source.
void migrate_file(const stdfs::path& source, const stdfs::path& target, MigrationStats& stats, const MigrationIo& io) {
    if (target_exists(target)) {
        ++stats.existing_skipped;
        return;
    }
    if (move_entry(source, target, io)) {
        ++stats.files;
        ++stats.sources_removed;
        return;
    }
    if (!ensure_parent(target, stats)) return;

    stdfs::path staging = staging_path(target);
    std::error_code ec = io.copy(source, staging);
    if (!ec) {
        // The contents were synced by the copy step, so the final name only ever appears on
        // finished data.
        ec = io.rename(staging, target);
        if (ec == std::errc::file_exists) { // something appeared at the target meanwhile
            std::error_code ignored;
            stdfs::remove(staging, ignored);
            ++stats.existing_skipped;
            return;
        }
    }
    // Covers a failed copy and a failed rename alike. The cleanup has its own error variable so
    // that the log shows the first cause.
    if (ec) {
        std::error_code ignored;
        stdfs::remove(staging, ignored);
        ++stats.failures;
        nimbrel::log::log(kDataLogCategory, Level::warning, "Failed to migrate file '{}' to '{}': {}", utf8(source),
                          utf8(target), ec.message());
        return;
    }
    // Counted before the sync, so a file whose sync fails appears under both files and failures.
    ++stats.files;
    // The new name is on the disk before the source goes: else a power cut after the removal
    // could leave neither.
    if (std::error_code sync = nimbrel::fs::sync_folder_of(target)) {
        // The copy stands, but not yet surely: the source stays and the next launch skips
        // the existing target, so nothing is lost.
        ++stats.failures;
        nimbrel::log::log(kDataLogCategory, Level::warning, "Failed to commit migrated file '{}': {}", utf8(target),
                          sync.message());
        return;
    }
    remove_source(source, stats);
}

// Recreates the link with the same text instead of copying what it points to.
void migrate_symlink(const stdfs::path& source, const stdfs::path& target, MigrationStats& stats) {
    if (target_exists(target)) {
        ++stats.existing_skipped;
        return;
    }
    if (!ensure_parent(target, stats)) return;
    std::error_code ec;
    stdfs::path link_text = stdfs::read_symlink(source, ec);
    if (!ec) {
        // Windows has separate link kinds for folders and files, so the kind is taken from what
        // the link resolves to. A dangling link fails this test and becomes a plain link, whose
        // creation sets ec anew.
        if (stdfs::is_directory(stdfs::status(source, ec)) && !ec)
            stdfs::create_directory_symlink(link_text, target, ec);
        else
            stdfs::create_symlink(link_text, target, ec);
    }
    if (ec) {
        ++stats.failures;
        nimbrel::log::log(kDataLogCategory, Level::warning, "Failed to migrate symlink '{}' to '{}': {}", utf8(source),
                          utf8(target), ec.message());
        return;
    }
    ++stats.symlinks;
    if (std::error_code sync = nimbrel::fs::sync_folder_of(target)) {
        ++stats.failures;
        nimbrel::log::log(kDataLogCategory, Level::warning, "Failed to commit migrated symlink '{}': {}", utf8(target),
                          sync.message());
        return;
    }
    remove_source(source, stats);
}

// Errors in the setup end the run at once; errors on a single entry are counted and the walk goes
// on.
MigrationStats migrate(const stdfs::path& source_root, const stdfs::path& target_root, const stdfs::path& system_root,
                       const MigrationPolicy& policy, const MigrationIo& io) {
    MigrationStats stats;
    // The comparison resolves links, so two spellings of one folder also end here.
    if (source_root.empty() || target_root.empty() || paths_equal(source_root, target_root)) return stats;

    std::error_code ec;
    auto root_status = stdfs::status(source_root, ec);
    // Some libraries set ec for a missing path too; a missing source means there is nothing to
    // migrate, not a failure.
    if (ec && root_status.type() != stdfs::file_type::not_found) {
        ++stats.failures;
        nimbrel::log::log(kDataLogCategory, Level::warning, "Failed to inspect migration source '{}': {}",
                          utf8(source_root), ec.message());
        return stats;
    }
    if (!stdfs::exists(root_status)) return stats;

    stdfs::create_directories(target_root, ec);
    if (ec) {
        ++stats.failures;
        nimbrel::log::log(kDataLogCategory, Level::warning, "Failed to create migration target '{}': {}",
                          utf8(target_root), ec.message());
        return stats;
    }

    // Links to folders are not entered by default, so they arrive as entries of their own. Folders
    // without read permission are passed over instead of ending the scan.
    stdfs::recursive_directory_iterator it(source_root, stdfs::directory_options::skip_permission_denied, ec);
    if (ec) {
        ++stats.failures;
        nimbrel::log::log(kDataLogCategory, Level::warning, "Failed to begin migration scan for '{}': {}",
                          utf8(source_root), ec.message());
        return stats;
    }

    // Folders the walk entered because their target already existed: once their contents
    // have moved, these (and only these) are removed when empty.
    std::vector<stdfs::path> entered;
    const stdfs::recursive_directory_iterator end;
    while (it != end) {
        const stdfs::path entry = it->path();
        std::error_code type_ec;
        auto type = it->symlink_status(type_ec).type();
        if (type_ec) {
            ++stats.failures;
            nimbrel::log::log(kDataLogCategory, Level::warning, "Failed to inspect migration source '{}': {}",
                              utf8(entry), type_ec.message());
        } else {
            const bool is_dir = type == stdfs::file_type::directory;
            const stdfs::path rel = relative_path(entry, source_root);
            // The target may lie inside the source: with "/a" moving to "/a/new", the walk meets
            // "/a/new" and must not move it into itself.
            if (is_within(target_root, entry)) {
                ++stats.inside_target;
                if (is_dir) it.disable_recursion_pending();
            } else if (rel == "data_location.json") {
                // Only the descriptor directly in the source root is held back, ahead of the
                // policy, so a listed ".json" extension cannot take it.
                ++stats.descriptor_skipped;
            } else if (!is_selected(entry, source_root, policy, is_dir)) {
                ++stats.not_selected;
                // Skipping the subtree loses nothing, because selection below a folder depends on
                // the top-level name alone.
                if (is_dir) it.disable_recursion_pending();
            } else {
                const stdfs::path target = target_root / rel;
                if (type == stdfs::file_type::symlink) {
                    migrate_symlink(entry, target, stats);
                } else if (type == stdfs::file_type::regular) {
                    migrate_file(entry, target, stats, io);
                } else if (is_dir) {
                    if (move_entry(entry, target, io)) {
                        ++stats.directories;
                        ++stats.sources_removed;
                        // The folder has left the source, so the walk must not descend into it.
                        // The whole tree adds one to each of the two counters, and the files
                        // inside are not counted.
                        it.disable_recursion_pending();
                    } else {
                        std::error_code mk;
                        // Reached when the target exists or the rename failed. Contents are then
                        // merged entry by entry; a plain file under the target's name gives an
                        // error here.
                        stdfs::create_directories(target, mk);
                        if (mk) {
                            ++stats.failures;
                            nimbrel::log::log(kDataLogCategory, Level::warning,
                                              "Failed to create migration target directory '{}': {}", utf8(target),
                                              mk.message());
                            it.disable_recursion_pending();
                        } else {
                            ++stats.directories;
                            entered.push_back(entry);
                        }
                    }
                } else {
                    // Other kinds, such as sockets and pipes, stay where they are even if their
                    // name is selected.
                    ++stats.not_selected;
                }
            }
        }
        // A disabled recursion takes effect in this step and covers just the current entry.
        it.increment(ec);
        if (ec) {
            ++stats.failures;
            nimbrel::log::log(kDataLogCategory, Level::warning, "Migration scan error under '{}': {}",
                              utf8(source_root), ec.message());
            break;
        }
    }

    // Children were entered after their parents, so the reverse order empties bottom-up.
    for (auto d = entered.rbegin(); d != entered.rend(); ++d) {
        std::error_code e;
        // Without the data:: qualifier, argument lookup would also find the std::filesystem
        // function of the same name and signature, and the call would be ambiguous.
        if (data::is_empty(*d, e) && !e && stdfs::remove(*d, e)) ++stats.empty_dirs_removed;
    }
    // The source root goes too when this migration emptied it (never the system root).
    if ((stats.sources_removed > 0 || stats.empty_dirs_removed > 0) && !paths_equal(source_root, system_root)) {
        std::error_code e;
        if (data::is_empty(source_root, e) && !e && stdfs::remove(source_root, e)) ++stats.empty_dirs_removed;
    }

    if (stats.files || stats.symlinks || stats.sources_removed || stats.existing_skipped || stats.failures)
        nimbrel::log::log(kDataLogCategory, Level::info,
                          "Finished data migration from '{}' to '{}': {} files, {} symlinks, {} sources removed, {} "
                          "existing targets skipped, {} failures",
                          utf8(source_root), utf8(target_root), stats.files, stats.symlinks, stats.sources_removed,
                          stats.existing_skipped, stats.failures);
    return stats;
}

} // namespace nimbrel::data
