// The shared texture handle of the graphics runtime, as the texture back end passes it around.
#pragma once

#include <memory>

#include "console/gfx/texture_ref.h"

namespace vantor::gfx {
// Shared ownership: the last holder releases the texture and its views.
using TextureHandle = std::shared_ptr<TextureRef>;
} // namespace vantor::gfx
