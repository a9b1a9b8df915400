// Changing the disk so that a power cut leaves either the old state or the new one: a move
// that never replaces what stands at its target, and writing a file's data or a folder's
// entries through to the disk.
#pragma once

#include <filesystem>
#include <system_error>

namespace nimbrel::fs {

// Moves `from` to `to` unless something stands at `to`: 0, or an errno value (EEXIST when
// the target is taken, ENOENT when the source is missing).
int rename_noreplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes the file's data through to the disk.
std::error_code sync_file(const std::filesystem::path& file);
// Writes the folder's entries (renames, creations, removals) through to the disk.
std::error_code sync_folder(const std::filesystem::path& folder);
// The same for the folder that holds `path` (the working folder for a bare name).
std::error_code sync_folder_of(const std::filesystem::path& path);

} // namespace nimbrel::fs
