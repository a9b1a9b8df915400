// A quick look at a replacement image file before it is registered: its header must be a DDS or
// PNG header this layer reads, and a DDS file must hold its first level. The texels are read only
// when the game needs the texture.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantor::texture {

// Why the file cannot serve as a replacement image, or nothing when its header is sound.
std::optional<std::string> image_file_problem(const std::filesystem::path& path);

} // namespace vantor::texture
