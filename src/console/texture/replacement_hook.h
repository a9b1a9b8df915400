// Texture replacement as the GX texture cache sees it: look-ups by data address and runtime key
// answered by the registry, the per-frame completion of background loads, and dumps of textures
// without replacement.
#pragma once

namespace vantor::texture {

// Installs the registry as the GX texture cache's replacement; `uninstall_replacement` puts the
// inactive default back and shuts the registry down.
void install_replacement();
void uninstall_replacement();

} // namespace vantor::texture
