// The "glass" filter of style sheets: its properties, their parsing and defaults, the parameter
// set handed to the render interface and the widened ink area.
#pragma once

#include "console/rmlui/engine/decorator.h"
#include "console/rmlui/engine/property.h"
#include "console/rmlui/filters.h" // the light direction

namespace vantor::rmlui {

class GlassFilter : public Rml::Filter {
public:
    Rml::CompiledFilter CompileFilter(Rml::Element* element) const override;
    void ExtendInkOverflow(Rml::Element* element, Rml::Rectanglef& scissor_region) const override;
    // The parameter set for an element (lengths resolved, border box and radii).
    Rml::Dictionary parameters(Rml::Element* element) const;

    Rml::NumericValue bezel{0, Rml::Unit::NUMBER};
    Rml::NumericValue refraction{0, Rml::Unit::NUMBER};
    float specular = 0;
    Rml::Colourb tint{0, 0, 0, 255};
    float saturation = 1.0f;
    float profile = 0;
    float dome = 0;
    float edges = -1.0f;
};

class GlassFilterInstancer : public Rml::FilterInstancer {
public:
    GlassFilterInstancer();
    Rml::SharedPtr<Rml::Filter> InstanceFilter(const Rml::String& name,
                                               const Rml::PropertyDictionary& properties) override;

private:
    Rml::PropertyId ids_[8];
};

// The process's one instancer (made on first use).
GlassFilterInstancer& glass_filter_instancer();

} // namespace vantor::rmlui
