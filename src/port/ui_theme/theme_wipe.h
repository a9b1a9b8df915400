// Layers of the day-and-night wipe: for each shown document an inert overlay document that
// mirrors it every frame (structure, text, attributes, classes, local properties, states,
// scrolling and select boxes) in the new look, and the two masks of the wipe.
#pragma once

#include "console/rmlui/engine/core.h"

#include <memory>
#include <string>

namespace hmts::ui {

struct ThemeWipeLayer {
    ThemeWipeLayer() = default;
    ThemeWipeLayer(const ThemeWipeLayer&) = delete;
    ThemeWipeLayer& operator=(const ThemeWipeLayer&) = delete;
    // Closes the overlay and, while `mask_set`, takes the mask off the target.
    ~ThemeWipeLayer();

    void sync();
    void set_masks(const std::string& document_mask, const std::string& overlay_mask);

    Rml::ElementDocument* target = nullptr;
    Rml::ElementDocument* overlay = nullptr;
    const Rml::StyleSheetContainer* sheet = nullptr;
    bool first_sync = false;
    bool rebuilt = false;
    bool mask_set = true;
};

std::unique_ptr<ThemeWipeLayer> theme_overlay(Rml::Context* context, Rml::ElementDocument* target, bool first_sync);
// Mirrors `source` into `copy`; `rebuilt` is set when children had to be rebuilt.
void mirror_element(Rml::Element* source, Rml::Element* copy, bool document_level, bool first_sync, bool& rebuilt);
void make_inert(Rml::Element* element);

} // namespace hmts::ui
