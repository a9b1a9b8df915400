// Runs a creation call under a validation error scope and says whether the device accepted it.
#pragma once

#include <functional>

namespace vantor::gfx {

// True when `create` raised no validation error (also when there is no device to ask).
bool accepted_by_device(const std::function<void()>& create);

// Compiles a dual-source blending shader; false when the device refuses the extension.
bool probe_dual_source_blending();

// Compiles a shader that loads depth texels (what depth copies, depth snapshots and EFB reads
// do); false when the device refuses it, as compatibility-mode devices may even when they
// list core features.
bool probe_depth_texture_loads();

} // namespace vantor::gfx
