// The "image-effects" decorator: one image fitted into the painting area (fill, contain or
// cover), optionally desaturated and faded out vertically by three element properties.
#pragma once

#include "console/rmlui/engine/decorator.h"

namespace vantor::rmlui {

struct ImageEffectsData {
    Rml::Geometry geometry;
    Rml::CompiledShader shader;
    Rml::Vector2f texture_size{0, 0};
    Rml::Vector2f origin{0, 0};
    Rml::Vector2f size{0, 0};
    Rml::Vector4f parameters{0, 0, 0, 0};
};

// The quad of a texture fitted into an area (positions relative to the area's origin).
struct FittedQuad {
    Rml::Vector2f position{0, 0}, size{0, 0};
    Rml::Vector2f uv0{0, 0}, uv1{1, 1};
};
FittedQuad fit_image(int fit, Rml::Vector2f area, Rml::Vector2f texture);
// The vertex colour: image colour with its alpha times the opacity, premultiplied (truncated).
Rml::ColourbPremultiplied image_vertex_colour(Rml::Colourb image_color, float opacity);
// The shader's parameter vector for fade start, fade end and desaturation (each clamped).
Rml::Vector4f image_effect_parameters(Rml::Vector2f origin, Rml::Vector2f size, float fade_start, float fade_end,
                                      float desaturation);

class ImageEffects : public Rml::Decorator {
public:
    ImageEffects(int fit, Rml::Texture texture);
    Rml::DecoratorDataHandle GenerateElementData(Rml::Element* element, Rml::BoxArea paint_area) const override;
    void ReleaseElementData(Rml::DecoratorDataHandle element_data) const override;
    void RenderElement(Rml::Element* element, Rml::DecoratorDataHandle element_data) const override;

private:
    void build(Rml::Element* element, ImageEffectsData& data) const;
    int fit_ = 0;
};

class ImageEffectsInstancer : public Rml::DecoratorInstancer {
public:
    ImageEffectsInstancer();
    Rml::SharedPtr<Rml::Decorator> InstanceDecorator(const Rml::String& name, const Rml::PropertyDictionary& properties,
                                                     const Rml::DecoratorInstancerInterface& instancer) override;

private:
    Rml::PropertyId source_, fit_;
};

// Registers the three element properties and a new instancer (replacing the previous one).
void register_image_effects();

} // namespace vantor::rmlui
