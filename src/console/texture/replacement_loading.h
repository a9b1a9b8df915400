// Loading a registered replacement file into one image with its whole mip chain: the format and
// block checks against the device, and the smaller levels kept in "_mip{n}" files beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/texture/image_files.h"
#include "console/texture/virtual_reads.h"

namespace vantor::texture {

// PNG for a ".png" extension in any case, DDS otherwise.
std::optional<DecodedImage> load_image_file(const std::filesystem::path& path);
std::optional<DecodedImage> decode_image(std::string_view name, std::span<const uint8_t> bytes);

bool format_unsupported(uint32_t format);
bool check_block_alignment(std::string_view name, uint32_t format, uint32_t width, uint32_t height);
bool slice_first_mip(DecodedImage& image);

std::filesystem::path mip_path(const std::filesystem::path& base, uint32_t level);
std::string mip_name(std::string_view name, uint32_t level);

std::optional<DecodedImage> load_file_replacement(const std::filesystem::path& path);
// The same for a virtual source: the name and its "_mip{n}" names read through the callback.
std::optional<DecodedImage> load_virtual_replacement(const std::string& name,
                                                     const std::shared_ptr<VirtualReadState>& state,
                                                     const VirtualReadCallback& callback);

} // namespace vantor::texture
