// The texture pack: which folder it is, loading it through the texture layer, and the list
// of replacements the port keeps for the run.
#pragma once

#include "port/core/services.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace hmts::textures {

// "texture_pack" under the data root, the working folder or the executable's folder: the
// first that exists, else the data root's. Resolved once.
std::filesystem::path pack_folder();
std::filesystem::path resolve_pack_folder(const std::filesystem::path& data_root);

void load_pack();
// Loads from `folder` (load_pack with the resolved folder).
void load_pack_from(const std::filesystem::path& folder);
std::size_t replacement_count();
void clear_pack();

} // namespace hmts::textures
