// Rendering of laid-out documents through the render manager.
#pragma once

#include "console/rmlui/engine/element.h"
#include "console/rmlui/engine/render_manager.h"

namespace Rml::paint {

void RenderElementTree(Element* root, RenderManager& manager);

} // namespace Rml::paint
