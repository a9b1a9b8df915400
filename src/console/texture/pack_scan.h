// Texture pack scanning: walks a pack folder, keeps the DDS and PNG files whose names parse as
// keys (never mip files or the dump folder), and registers the first file of each key in a
// fixed order of relative paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/texture/registry.h"

namespace vantor::texture {

bool is_mip_file_stem(std::string_view stem);
bool is_within_folder(const std::filesystem::path& path, const std::filesystem::path& folder);
std::vector<std::string> relative_elements(const std::filesystem::path& file, const std::filesystem::path& pack);
// Order of relative element lists: case-insensitive first, then exact bytes, prefixes first.
bool elements_before(const std::vector<std::string>& a, const std::vector<std::string>& b);

std::vector<RegistrationHandle> scan_pack(const std::filesystem::path& pack, int32_t priority);
// Withdraws the list's registrations and registers the pack's files in their place.
void load_pack(const std::filesystem::path& pack, std::vector<RegistrationHandle>& handles, int32_t priority);

} // namespace vantor::texture
