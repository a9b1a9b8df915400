// Scrollbars of scrolling elements: engine-made "scrollbarvertical" / "scrollbarhorizontal"
// children holding "sliderarrowdec", "slidertrack" (with "sliderbar") and "sliderarrowinc",
// sized by style sheets and moved by dragging, clicking and the scroll offset.
#pragma once

#include "console/rmlui/engine/element.h"

namespace Rml::scrollbar {

enum Axis { Vertical = 0, Horizontal = 1 };

// The bar of an axis, made on first use.
Element* Ensure(Element* owner, Axis axis);
Element* Get(Element* owner, Axis axis);
// Lays out the parts of a visible bar inside the given length and places the sliders.
void LayoutParts(Element* owner, Axis axis);
// Moves the sliders to match the owner's scroll offset (no new layout).
void PlaceSliders(Element* owner);
bool IsPart(const Element* element);

} // namespace Rml::scrollbar
