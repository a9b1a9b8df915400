// Per-element engine state: computed style, listeners, animations and paint caches.
#pragma once

#include "console/rmlui/engine/decorator.h"
#include "console/rmlui/engine/element.h"

namespace Rml {

// One animated property of one element. A style animation that touches three properties becomes
// three of these with the same name.
struct ElementAnimation {
    PropertyId id = PropertyId::Invalid;
    Vector<std::pair<float, Property>> keys; // time fraction 0..1 -> value
    // Context time at creation; the delay counts from here.
    double start = 0;
    float duration = 0;
    float delay = 0;
    Tween tween;
    int iterations = 1; // -1 infinite
    // Iterations count from 0, and the odd ones run backwards.
    bool alternate = false;
    bool is_transition = false;
    bool from_style = false; // started by the "animation" property
    // Keyframes name for a style animation; Animate stores the property name here.
    String name;
    // While false the entry stays in the list but does not advance; paused style animations begin
    // this way.
    bool started = false;
    bool finished = false;
};

struct Element::Internal {
    // Indexed by property id. Empty means no styles were resolved yet, which readers treat like
    // dirty.
    Vector<Property> computed;
    // Inherited entries included, after var() substitution.
    UnorderedMap<String, String> custom;
    UnorderedMap<String, Property> custom_values; // resolved custom properties handed out by GetProperty
    // In pixels, resolved from the declared size.
    float font_size = 12;
    // 0 means not looked up since the last style resolve.
    FontFaceHandle font = 0;
    bool style_dirty = true;
    bool style_ever = false;
    bool geometry_dirty = true;
    bool pending_open_end = false;

    struct Listener {
        EventId id;
        EventListener* listener;
        bool capture;
    };
    Vector<Listener> listeners;
    Vector<ElementAnimation> animations;
    Element* scrollbars[2] = {nullptr, nullptr}; // vertical, horizontal (non-DOM children)
    // The list that the current style animations were made from, kept to notice a change.
    AnimationListPtr style_animations;

    Geometry background;
    Vector<Geometry> text_geometry;
    Vector<int> text_pages;
    Geometry text_decoration;

    struct DecoratorEntry {
        SharedPtr<Decorator> decorator;
        DecoratorDataHandle data = 0;
        BoxArea area = BoxArea::Padding;
    };
    Vector<DecoratorEntry> decorators;
    Vector<DecoratorEntry> masks;
    Vector<SharedPtr<Filter>> filters;
    Vector<SharedPtr<Filter>> backdrop_filters;
    DecoratorsPtr decorators_source, masks_source;
    FiltersPtr filters_source, backdrop_source;
    Vector2f decorated_size{-1, -1};
    struct Shadow {
        Geometry geometry;
        CompiledFilter blur;
        Rectanglef ink; // relative to the border box
    };
    Vector<Shadow> shadows;
    Geometry clip_geometry;
    Vector2f clip_geometry_size{-1, -1};
    Vector4f clip_geometry_radii{-1.f};

    void ReleaseDecorators();
};

} // namespace Rml
