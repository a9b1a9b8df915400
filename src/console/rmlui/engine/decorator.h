// Decorators, filters and their instancers, and the parsed declarations of the
// "decorator", "mask-image", "filter" and "backdrop-filter" properties.
#pragma once

#include "console/rmlui/engine/property.h"
#include "console/rmlui/engine/render_manager.h"

namespace Rml {

class Element;

// Common base of both instancer kinds. Derived classes fill the specification through the
// protected Register calls, while outside code gets a const reference and so cannot add properties
// to it.
class EffectSpecification {
public:
    EffectSpecification();
    virtual ~EffectSpecification();
    const PropertySpecification& GetPropertySpecification() const { return spec_; }

protected:
    PropertyDefinition& RegisterProperty(const String& property_name, const String& default_value);
    ShorthandId RegisterShorthand(const String& shorthand_name, const String& property_names, ShorthandType type);

private:
    PropertySpecification spec_;
};

// Handed to InstanceDecorator so that a decorator can load textures: file names go to the render
// manager together with the document path given here. The render manager is held by reference and
// must outlive this object.
class DecoratorInstancerInterface {
public:
    DecoratorInstancerInterface(RenderManager& render_manager, const String& document_path)
        : render_manager_(render_manager), path_(document_path) {}
    Texture GetTexture(const String& filename) const { return render_manager_.LoadTexture(filename, path_); }
    RenderManager& GetRenderManager() const { return render_manager_; }

private:
    RenderManager& render_manager_;
    String path_;
};

// The per-element methods are const, so state for one element belongs in the handle that
// GenerateElementData returns. That handle is passed to RenderElement and finally to
// ReleaseElementData. Element's cleanup skips a zero handle, so zero has to mean that there is
// nothing to release.
class Decorator {
public:
    Decorator();
    virtual ~Decorator();
    virtual DecoratorDataHandle GenerateElementData(Element* element, BoxArea paint_area) const = 0;
    virtual void ReleaseElementData(DecoratorDataHandle element_data) const = 0;
    virtual void RenderElement(Element* element, DecoratorDataHandle element_data) const = 0;

protected:
    int AddTexture(Texture texture);
    int GetNumTextures() const { return int(textures_.size()); }
    Texture GetTexture(int index = 0) const;

private:
    Vector<Texture> textures_;
};

class DecoratorInstancer : public EffectSpecification {
public:
    DecoratorInstancer();
    ~DecoratorInstancer() override;
    virtual SharedPtr<Decorator> InstanceDecorator(const String& name, const PropertyDictionary& properties,
                                                   const DecoratorInstancerInterface& instancer_interface) = 0;
};

class Filter {
public:
    Filter();
    virtual ~Filter();
    virtual CompiledFilter CompileFilter(Element* element) const = 0;
    // Not pure, unlike CompileFilter, so a filter may leave it alone. The region is passed by
    // reference for an override to change in place.
    virtual void ExtendInkOverflow(Element* element, Rectanglef& scissor_region) const;
};

class FilterInstancer : public EffectSpecification {
public:
    FilterInstancer();
    ~FilterInstancer() override;
    virtual SharedPtr<Filter> InstanceFilter(const String& name, const PropertyDictionary& properties) = 0;
};

struct DecoratorDeclaration {
    String type;
    // Raw pointer without ownership: the instancer has to outlive the declaration. It is null
    // until a parser fills it in.
    DecoratorInstancer* instancer = nullptr;
    PropertyDictionary properties;
    BoxArea paint_area = BoxArea::Auto;
};
struct DecoratorDeclarationList {
    Vector<DecoratorDeclaration> list;
    String value;
};
struct FilterDeclaration {
    String type;
    // Not owned, as in DecoratorDeclaration. Filters have no paint area of their own to choose.
    FilterInstancer* instancer = nullptr;
    PropertyDictionary properties;
};
struct FilterDeclarationList {
    Vector<FilterDeclaration> list;
    String value;
};

// Built-in instancers and the property parsers that use the factory's registries.
void RegisterBuiltInEffects();

} // namespace Rml
