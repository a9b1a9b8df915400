// Runs a creation call under a validation error scope and says whether the device accepted it.
#pragma once

#include <functional>

namespace vantor::gfx {

// True when `create` raised no validation error (also when there is no device to ask).
bool accepted_by_device(const std::function<void()>& create);

// Compiles a dual-source blending shader; false when the device refuses the extension.
bool probe_dual_source_blending();

}  // namespace vantor::gfx
