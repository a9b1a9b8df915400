// Which folder holds the user's data: the active root of this run, the root configured
// for the next launch (remembered in "data_location.json"), and the migration of data
// left in earlier roots.
#pragma once

#include "framework/data/migration.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace nimbrel::data {

enum class DataMode : uint32_t { default_root = 0, portable = 1, custom = 2 };
const char* mode_name(DataMode mode);

enum class StatusCode : int32_t {
    ok = 0,
    not_initialized = 1,
    system_path_unavailable = 2,
    empty_path = 3,
    create_failed = 4,
    not_directory = 5,
    not_writable = 6,
    validation_failed = 7,
    save_failed = 8,
    migration_incomplete = 9,
    override_active = 10,
    unsupported = 11,
    open_failed = 12,
};

struct Status {
    StatusCode code = StatusCode::ok;
    std::filesystem::path path;
    std::error_code error;

    bool ok() const { return code == StatusCode::ok; }
};

struct AppIdentity {
    std::string organisation;
    std::string application;
};

struct LocationOptions {
    bool executable_dir_default = false;
    std::filesystem::path portable_dir; // relative; empty: no portable mode
    std::vector<AppIdentity> legacy_identities;
    MigrationPolicy migration;
};

struct SystemPaths {
    std::filesystem::path preference;
    std::filesystem::path executable;
    std::filesystem::path home;
    std::vector<std::filesystem::path> legacy; // preference folders of the legacy identities
};

struct LocationDescriptor {
    DataMode mode = DataMode::default_root;
    std::filesystem::path custom_path;
    std::filesystem::path previous_path;
    std::filesystem::path source;
};

// The preference, base and home folders of an identity (SDL's), none of them created.
SystemPaths query_system_paths(const AppIdentity& identity, const LocationOptions& options);

// Creates the folder when missing, then writes and removes a probe file in it: ok, or why the
// folder cannot take the program's files.
Status probe_writable(const std::filesystem::path& folder);
// "file:///" URL of a folder, percent-encoding all but letters, digits and "-._~/:".
std::string folder_url(const std::filesystem::path& path);
// The descriptor file's text.
std::string descriptor_json(const LocationDescriptor& descriptor);

// A descriptor file's text read back: the descriptor (without its source), or why it is
// ignored (`problem` and, for an unknown mode, the mode's text).
struct DescriptorText {
    enum class Problem { none, unreadable, unsupported, unknown_mode, custom_without_path };
    Problem problem = Problem::none;
    std::string detail;
    LocationDescriptor descriptor;
};
DescriptorText parse_descriptor_text(std::string_view text);

class DataLocation {
public:
    DataLocation(const AppIdentity& identity, LocationOptions options);
    DataLocation(SystemPaths paths, LocationOptions options);
    ~DataLocation();
    DataLocation(const DataLocation&) = delete;
    DataLocation& operator=(const DataLocation&) = delete;

    Status initialize(const std::filesystem::path& override_root = {});
    Status choose(const std::filesystem::path& path);
    Status choose_portable();
    Status reset_to_default();
    Status open_active_folder();
    Status open_folder(const std::filesystem::path& path);

    bool restart_pending() const;
    bool uses_default() const;
    std::filesystem::path default_root() const;
    std::filesystem::path executable_path(const std::filesystem::path& name) const;
    std::string home_relative(const std::filesystem::path& path) const;

    const std::filesystem::path& active_root() const;
    std::pair<std::filesystem::path, std::filesystem::path> roots() const; // active, system
    const std::filesystem::path& configured_root() const;
    DataMode mode() const;
    bool override_active() const;
    const std::filesystem::path& home_folder() const;

    // Replaceable collaborators: the migration's file operations and the URL opener.
    void set_migration_io(MigrationIo io);
    void set_url_opener(std::function<bool(const std::string& url, std::string& error)> opener);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace nimbrel::data
