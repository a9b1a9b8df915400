// Layout: block and inline flow, absolute positioning, overflow extents.
#pragma once

#include "console/rmlui/engine/element_document.h"

namespace Rml::layout {

// Resolves the style of every element whose style is dirty.
void UpdateStyles(Element* root);
void LayoutDocument(ElementDocument* document, Vector2f viewport);

} // namespace Rml::layout
