/*
 * Draws one image per decorated element from a quad built ahead of time, using a shader only when
 * an effect is on. InstanceDecorator makes the shared decorator, GenerateElementData gives each
 * element its own ImageEffectsData, RenderElement draws from that, and ReleaseElementData frees
 * it. Fade and desaturation are read at render time, so changing them replaces the shader but
 * leaves the geometry alone.
 */
#include "console/rmlui/image_effects.h"

#include "console/rmlui/engine/core.h"
#include "console/rmlui/engine/element.h"
#include "console/rmlui/engine/style_sheet_specification.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vantor::rmlui {

namespace {
// A property that is absent counts as 0.
float clamped_number(Rml::Element* element, const char* name) {
    const Rml::Property* p = element->GetProperty(name);
    return std::clamp(p ? p->Get<float>() : 0.0f, 0.0f, 1.0f);
}
} // namespace

// Fit 1 scales the image to lie within the area, 2 scales it to cover the area and crops through
// the texture coordinates, and other values stretch it. For a 100x100 texture in a 200x100 area, 1
// gives a quad from x 50 to 150 with full coordinates; 2 scales to 200x200, offsets y by -50 and
// shows v from 0.25 to 0.75. Both texture sides must be above zero, as they are divisors.
FittedQuad fit_image(int fit, Rml::Vector2f area, Rml::Vector2f texture) {
    FittedQuad q;
    q.size = area;
    if (fit == 1 || fit == 2) {
        const float sx = area.x / texture.x, sy = area.y / texture.y;
        const float scale = fit == 1 ? std::min(sx, sy) : std::max(sx, sy);
        const float dw = scale * texture.x, dh = scale * texture.y;
        const float ox = std::floor((area.x - dw) / 2), oy = std::floor((area.y - dh) / 2);
        const float x0 = std::max(0.0f, ox), y0 = std::max(0.0f, oy);
        const float x1 = std::min(area.x, ox + dw), y1 = std::min(area.y, oy + dh);
        q.position = {x0, y0};
        q.size = {x1 - x0, y1 - y0};
        q.uv0 = {(x0 - ox) / dw, (y0 - oy) / dh};
        q.uv1 = {(x1 - ox) / dw, (y1 - oy) / dh};
    }
    return q;
}

Rml::ColourbPremultiplied image_vertex_colour(Rml::Colourb c, float opacity) {
    // Alpha is truncated before it scales the colours: alpha 255 at opacity 0.5 gives 127, and red
    // 200 then becomes 200 * 127 / 255 = 99.
    const int alpha = int(float(c.alpha) * opacity);
    return {Rml::byte(c.red * alpha / 255), Rml::byte(c.green * alpha / 255), Rml::byte(c.blue * alpha / 255),
            Rml::byte(alpha)};
}

Rml::Vector4f image_effect_parameters(Rml::Vector2f origin, Rml::Vector2f size, float fade_start, float fade_end,
                                      float desaturation) {
    fade_start = std::clamp(fade_start, 0.0f, 1.0f);
    fade_end = std::clamp(fade_end, 0.0f, 1.0f);
    desaturation = std::clamp(desaturation, 0.0f, 1.0f);
    // The fade bounds become vertical positions in the same space as the quad, and the last
    // component switches the fade on. Origin 10, height 200, start 0.5 and end 1 give 110, 210 and
    // 1; equal or reversed bounds give 0.
    return {origin.y + size.y * fade_start, origin.y + size.y * fade_end, desaturation,
            fade_end > fade_start ? 1.0f : 0.0f};
}

ImageEffects::ImageEffects(int fit, Rml::Texture texture) : fit_(fit) { AddTexture(std::move(texture)); }

void ImageEffects::build(Rml::Element* element, ImageEffectsData& data) const {
    const Rml::Vector2i dims = GetTexture().GetDimensions();
    // Recorded even if no geometry follows, since RenderElement compares against it to decide on a
    // rebuild.
    data.texture_size = {float(dims.x), float(dims.y)};
    Rml::RenderManager* manager = element->GetRenderManager();
    if (!manager) return;
    Rml::Mesh mesh;
    // Keeps zero sizes away from the divisions in fit_image; the mesh then stays empty.
    if (data.size.x > 0 && data.size.y > 0 && dims.x > 0 && dims.y > 0) {
        const FittedQuad q = fit_image(fit_, data.size, data.texture_size);
        // Both corners are floored, not the width, so each edge lands on a whole pixel: origin 0.5
        // and width 10.2 give edges at 0 and 10.
        const Rml::Vector2f p0{std::floor(data.origin.x + q.position.x), std::floor(data.origin.y + q.position.y)};
        const Rml::Vector2f p1{std::floor(data.origin.x + q.position.x + q.size.x),
                               std::floor(data.origin.y + q.position.y + q.size.y)};
        const Rml::ComputedValues& values = element->GetComputedValues();
        // Image colour and opacity are baked into the vertices, so they stay as they were at the
        // last build.
        Rml::MeshUtilities::GenerateQuad(mesh, p0, p1 - p0, image_vertex_colour(values.image_color(), values.opacity()),
                                         q.uv0, q.uv1);
    }
    data.geometry = manager->MakeGeometry(std::move(mesh));
}

Rml::DecoratorDataHandle ImageEffects::GenerateElementData(Rml::Element* element, Rml::BoxArea paint_area) const {
    if (!element->GetRenderManager()) return 0;
    const Rml::RenderBox box = element->GetRenderBox(paint_area);
    auto data = std::make_unique<ImageEffectsData>();
    data->origin = box.GetFillOffset();
    data->size = box.GetFillSize();
    build(element, *data);
    // Ownership moves into the handle, and ReleaseElementData must take it back to delete it. The
    // early return of 0 reads as null there and in RenderElement.
    return reinterpret_cast<Rml::DecoratorDataHandle>(data.release());
}

void ImageEffects::ReleaseElementData(Rml::DecoratorDataHandle handle) const {
    auto* data = reinterpret_cast<ImageEffectsData*>(handle);
    if (!data) return;
    data->shader.Release();
    data->geometry.Release();
    delete data;
}

void ImageEffects::RenderElement(Rml::Element* element, Rml::DecoratorDataHandle handle) const {
    auto* data = reinterpret_cast<ImageEffectsData*>(handle);
    if (!data) return;
    const Rml::Vector2i dims = GetTexture().GetDimensions();
    // The texture can change size after the quad was fitted, which makes its positions and
    // coordinates stale.
    if (Rml::Vector2f(float(dims.x), float(dims.y)) != data->texture_size) build(element, *data);
    const Rml::Vector4f parameters = image_effect_parameters(
        data->origin, data->size, clamped_number(element, "image-fade-start"),
        clamped_number(element, "image-fade-end"), clamped_number(element, "image-desaturation"));
    const Rml::Vector2f at = element->GetAbsoluteOffset(Rml::BoxArea::Border);
    // With neither desaturation nor fade the image is drawn plainly, without compiling a shader.
    if (parameters.z == 0 && parameters.w == 0) {
        data->geometry.Render(at, GetTexture());
        return;
    }
    // The shader is kept between frames and compiled again only when a parameter differs,
    // including the fade positions that follow from the element's box.
    if (!data->shader || !(parameters == data->parameters)) {
        data->parameters = parameters;
        if (Rml::RenderManager* manager = element->GetRenderManager())
            data->shader = manager->CompileShader("image-effects", Rml::Dictionary{{"parameters", parameters}});
    }
    if (data->shader) data->geometry.Render(at, GetTexture(), data->shader);
}

ImageEffectsInstancer::ImageEffectsInstancer() {
    source_ = RegisterProperty("source", "").AddParser("string").GetId();
    // The keywords count from zero in this order, which yields the 0, 1 and 2 that fit_image tests
    // for.
    fit_ = RegisterProperty("fit", "fill").AddParser("keyword", "fill, contain, cover").GetId();
    RegisterShorthand("decorator", "source, fit", Rml::ShorthandType::FallThrough);
}

Rml::SharedPtr<Rml::Decorator>
ImageEffectsInstancer::InstanceDecorator(const Rml::String&, const Rml::PropertyDictionary& properties,
                                         const Rml::DecoratorInstancerInterface& instancer) {
    const Rml::Property* source = properties.GetProperty(source_);
    const Rml::Property* fit = properties.GetProperty(fit_);
    if (!source) return nullptr;
    Rml::Texture texture = instancer.GetTexture(source->Get<Rml::String>());
    // Textures load on first use; asking for the size loads it, so a missing image gives no decorator.
    if (!texture || texture.GetDimensions().x <= 0) return nullptr;
    return std::make_shared<ImageEffects>(fit ? fit->Get<int>() : 0, texture);
}

void register_image_effects() {
    static std::unique_ptr<ImageEffectsInstancer> instancer;
    // Desaturation is inherited by child elements, while the two fade bounds are not. Both bounds
    // default to 1, so the end is not past the start and the fade is off.
    Rml::StyleSheetSpecification::RegisterProperty("image-desaturation", "0", true).AddParser("number");
    Rml::StyleSheetSpecification::RegisterProperty("image-fade-start", "1", false).AddParser("number");
    Rml::StyleSheetSpecification::RegisterProperty("image-fade-end", "1", false).AddParser("number");
    auto next = std::make_unique<ImageEffectsInstancer>();
    Rml::Factory::RegisterDecoratorInstancer("image-effects", next.get());
    // The new instancer is registered before the old one is destroyed, so the factory does not
    // point at a deleted object in between.
    instancer = std::move(next);
}

} // namespace vantor::rmlui
