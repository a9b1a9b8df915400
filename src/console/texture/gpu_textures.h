// GPU textures made from replacement images: decoded images uploaded as they are, and raw
// registrations converted from console data by the GX texture objects.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/gfx/texture_ref.h"
#include "console/texture/image_files.h"

namespace vantor::texture {

struct Registration;

// `label` empty: "TextureReplacement {id}".
gfx::TextureHandle create_gpu_texture(uint64_t registration_id, std::string_view label, const DecodedImage& image);
// None when the registration is empty, its upload format unsupported or its size not block-aligned.
gfx::TextureHandle create_raw_replacement(const Registration& registration);

} // namespace vantor::texture
