// The port's side of the data-folder service: one instance with the port's identity and
// migration list, start-up and folder layout, status texts, and path entries for the game.
#pragma once

#include "framework/data/data_location.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>

namespace hmts::data {

nimbrel::data::DataLocation& data_location();
nimbrel::data::LocationOptions location_options();
nimbrel::data::MigrationPolicy migration_entries();

// Initialises the service (the --user-dir folder fixes the root for this run), lays out the
// folders and returns (active data root, folder for logs and caches): the system default data
// folder, or the --user-dir folder itself for a run that names one. A failure other than an
// incomplete migration writes its fatal record and returns two empty paths.
std::pair<std::filesystem::path, std::filesystem::path> init_data_folders(const std::filesystem::path& user_dir);
void create_folders();
// Creates the folders of the layout under `root`; `system_folder` is ensured too.
void create_folders_in(const std::filesystem::path& root, const std::filesystem::path& system_folder);
void ensure_folder(const std::filesystem::path& path);
bool legacy_folder_in_use(const std::string& name, const std::filesystem::path& target);

std::string status_message(const nimbrel::data::Status& status);
bool log_status(const nimbrel::data::Status& status);

std::string home_relative(const std::filesystem::path& path);
std::filesystem::path executable_path(const std::filesystem::path& name);
std::filesystem::path configured_folder();
bool restart_pending();
bool uses_default();
std::filesystem::path system_folder();
bool open_folder();
bool reset_folder();
nimbrel::data::Status choose_folder(const std::filesystem::path& path);

// The active data root joined with `name`, as zero-terminated UTF-8 in `buffer`; 0 when
// an argument is missing or the buffer is too small (then nothing is written).
int resolve_data_path(const char* name, char* buffer, std::size_t size);
// The executable's folder joined with `name`, only when that is an absolute path.
int resolve_executable_path(const char* name, char* buffer, std::size_t size);

} // namespace hmts::data
