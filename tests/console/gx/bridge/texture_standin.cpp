// The GX texture cache is not in the tree yet: its end-of-frame resolution has nothing to do.
#include "console/gx/layer_hooks.h"

namespace vantor::gx {
void resolve_textures() {}
}  // namespace vantor::gx
