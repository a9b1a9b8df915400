// Children of folder locations: resolution, exclusive creation and listing.
#pragma once

#include "framework/fs/location.h"

#include <vector>

namespace nimbrel::fs {

struct LocationResult {
    Status status = Status::failed;
    Location location;
    std::string message;
};

struct FolderEntry {
    std::string name;
    Location location;
    bool is_directory = false;
};

struct ListResult {
    Status status = Status::failed;
    std::vector<FolderEntry> entries;
    std::string message;
};

// The existing child at a safe relative path inside a folder.
LocationResult resolve_child(std::string_view folder, std::string_view child);
// Creates an empty file with a safe name inside a folder; never replaces an existing one.
LocationResult create_child(std::string_view folder, std::string_view name);
// The folder's entries sorted bytewise by name. An entry whose target cannot be read (a
// dangling link, for example) is listed as a non-folder rather than failing the listing.
ListResult list_folder(std::string_view folder);

} // namespace nimbrel::fs
