/*
 * Fills one process-wide registry with the style properties and shorthands that elements
 * understand, then passes registration, lookup and declaration parsing on to it. A once flag makes
 * sure the built-in table is written before the first outside access. The public methods reach
 * Initialise directly or through GetProperty, so callers need no set-up step. Inside the table,
 * single properties are registered first and the shorthands that refer to them by name follow.
 * Defaults and keywords are plain strings here; the parsers named beside each property decide
 * which values it accepts.
 */
#include "console/rmlui/engine/style_sheet_specification.h"

#include <mutex>

#include "console/rmlui/engine/decorator.h"

namespace Rml {

namespace {

// Created on the first call, which C++ makes thread-safe for a local static, so use during
// start-up does not depend on the initialisation order of globals in other source files. It does
// not add the built-ins itself; code that needs them has to go through Initialise first.
PropertySpecification& Spec() {
    static PropertySpecification spec(128);
    return spec;
}

// Runs inside the call_once of Initialise. Code reached from here has to work on s and not on the
// static methods of StyleSheetSpecification: those call Initialise again, and re-entering the same
// once flag on the same thread deadlocks.
void RegisterBuiltIns(PropertySpecification& s) {
    RegisterBuiltInEffects();
    using P = PropertyId;
    // Returns the definition by reference so that each entry can chain its AddParser calls. The
    // two adjacent bools are easy to swap: inherited comes first, layout second.
    auto reg = [&](const char* name, const char* def, bool inherited, bool layout, P id) -> PropertyDefinition& {
        return s.RegisterProperty(name, def, inherited, layout, id);
    };
    // The order has to match the PropertyId enumerators, because the loop below adds the index to
    // the id of the top edge.
    const char* kEdges[] = {"top", "right", "bottom", "left"};
    for (int i = 0; i < 4; ++i) {
        // With i = 2 the name is margin-bottom and the id is MarginTop + 2. The four margin ids
        // therefore have to stay consecutive in top, right, bottom, left order, or names and ids
        // drift apart. Margins also take auto, which padding does not.
        reg((String("margin-") + kEdges[i]).c_str(), "0px", false, true, P(int(P::MarginTop) + i))
            .AddParser("keyword", "auto")
            .AddParser("length_percent");
        reg((String("padding-") + kEdges[i]).c_str(), "0px", false, true, P(int(P::PaddingTop) + i))
            .AddParser("length_percent");
        // Widths take lengths only, with no percentages, and force layout because they change the
        // size of the box. The colours below change appearance only, so they do not.
        reg((String("border-") + kEdges[i] + "-width").c_str(), "0px", false, true, P(int(P::BorderTopWidth) + i))
            .AddParser("length");
        reg((String("border-") + kEdges[i] + "-color").c_str(), "black", false, false, P(int(P::BorderTopColor) + i))
            .AddParser("color");
    }
    // Clockwise from the top left, again matching consecutive ids: i = 2 pairs
    // border-bottom-right-radius with BorderTopLeftRadius + 2.
    const char* kCorners[] = {"top-left", "top-right", "bottom-right", "bottom-left"};
    for (int i = 0; i < 4; ++i)
        reg((String("border-") + kCorners[i] + "-radius").c_str(), "0px", false, false,
            P(int(P::BorderTopLeftRadius) + i))
            .AddParser("length_percent");
    // The keywords stand in the same order as the enumerators of Style::Display. Add or move a
    // keyword in both places together; the same holds for the other keyword lists that have an
    // enum in Style.
    reg("display", "inline", false, true, P::Display)
        .AddParser("keyword", "none, block, inline, inline-block, flow-root, flex, inline-flex");
    reg("position", "static", false, true, P::Position).AddParser("keyword", "static, relative, absolute, fixed");
    // The four offsets are registered without the layout flag, unlike margins and sizes.
    reg("top", "auto", false, false, P::Top).AddParser("keyword", "auto").AddParser("length_percent");
    reg("right", "auto", false, false, P::Right).AddParser("keyword", "auto").AddParser("length_percent");
    reg("bottom", "auto", false, false, P::Bottom).AddParser("keyword", "auto").AddParser("length_percent");
    reg("left", "auto", false, false, P::Left).AddParser("keyword", "auto").AddParser("length_percent");
    reg("box-sizing", "content-box", false, true, P::BoxSizing).AddParser("keyword", "content-box, border-box");
    reg("z-index", "auto", false, false, P::ZIndex).AddParser("keyword", "auto").AddParser("number");
    reg("width", "auto", false, true, P::Width).AddParser("keyword", "auto").AddParser("length_percent");
    reg("min-width", "0px", false, true, P::MinWidth).AddParser("length_percent");
    reg("max-width", "none", false, true, P::MaxWidth).AddParser("keyword", "none").AddParser("length_percent");
    reg("height", "auto", false, true, P::Height).AddParser("keyword", "auto").AddParser("length_percent");
    reg("min-height", "0px", false, true, P::MinHeight).AddParser("length_percent");
    reg("max-height", "none", false, true, P::MaxHeight).AddParser("keyword", "none").AddParser("length_percent");
    // The default is a bare number, so this entry uses the parser that takes numbers as well as
    // lengths and percentages.
    reg("line-height", "1.2", true, true, P::LineHeight)
        .AddParser("keyword", "normal")
        .AddParser("number_length_percent");
    reg("vertical-align", "baseline", false, true, P::VerticalAlign)
        .AddParser("keyword", "baseline, middle, sub, super, text-top, text-bottom, top, center, bottom")
        .AddParser("length_percent");
    reg("overflow-x", "visible", false, true, P::OverflowX).AddParser("keyword", "visible, hidden, auto, scroll");
    reg("overflow-y", "visible", false, true, P::OverflowY).AddParser("keyword", "visible, hidden, auto, scroll");
    reg("clip", "auto", true, false, P::Clip).AddParser("keyword", "auto, none, always").AddParser("number");
    reg("visibility", "visible", true, false, P::Visibility).AddParser("keyword", "visible, hidden");
    reg("background-color", "transparent", false, false, P::BackgroundColor).AddParser("color");
    reg("color", "white", true, false, P::Color).AddParser("color");
    reg("caret-color", "auto", true, false, P::CaretColor).AddParser("keyword", "auto").AddParser("color");
    reg("image-color", "white", false, false, P::ImageColor).AddParser("color");
    // Registered as inherited, so an element without its own value takes its parent's.
    reg("opacity", "1", true, false, P::Opacity).AddParser("number");
    reg("font-family", "", true, true, P::FontFamily).AddParser("string");
    reg("font-style", "normal", true, true, P::FontStyle).AddParser("keyword", "normal, italic");
    // The keyword values are spelled out because Style::FontWeight holds weights, not positions in
    // the list: normal is 400 and bold is 700. The number parser also lets a weight be written
    // directly.
    reg("font-weight", "normal", true, true, P::FontWeight)
        .AddParser("keyword", "normal=400, bold=700, auto=0")
        .AddParser("number");
    reg("font-size", "12px", true, true, P::FontSize).AddParser("length_percent");
    reg("letter-spacing", "normal", true, true, P::LetterSpacing).AddParser("keyword", "normal").AddParser("length");
    reg("text-align", "left", true, true, P::TextAlign).AddParser("keyword", "left, right, center, justify");
    reg("text-decoration", "none", true, false, P::TextDecoration)
        .AddParser("keyword", "none, underline, overline, line-through");
    reg("text-transform", "none", true, true, P::TextTransform)
        .AddParser("keyword", "none, capitalize, uppercase, lowercase");
    reg("white-space", "normal", true, true, P::WhiteSpace)
        .AddParser("keyword", "normal, pre, nowrap, pre-wrap, pre-line");
    reg("word-break", "normal", true, true, P::WordBreak).AddParser("keyword", "normal, break-all, break-word");
    reg("cursor", "", true, false, P::Cursor).AddParser("string");
    reg("drag", "none", false, false, P::Drag).AddParser("keyword", "none, block, clone, drag, drag-drop");
    reg("tab-index", "none", false, false, P::TabIndex).AddParser("keyword", "none, auto");
    reg("focus", "auto", true, false, P::Focus).AddParser("keyword", "none, auto");
    reg("pointer-events", "auto", true, false, P::PointerEvents).AddParser("keyword", "none, auto");
    reg("perspective", "none", false, false, P::Perspective).AddParser("keyword", "none").AddParser("length");
    // The explicit values follow the percentage scale, so center=50 carries the same number as the
    // default of 50%. The y axis and the transform origin use the same scheme.
    reg("perspective-origin-x", "50%", false, false, P::PerspectiveOriginX)
        .AddParser("keyword", "left=0, center=50, right=100")
        .AddParser("length_percent");
    reg("perspective-origin-y", "50%", false, false, P::PerspectiveOriginY)
        .AddParser("keyword", "top=0, center=50, bottom=100")
        .AddParser("length_percent");
    reg("transform", "none", false, false, P::Transform).AddParser("transform");
    reg("transform-origin-x", "50%", false, false, P::TransformOriginX)
        .AddParser("keyword", "left=0, center=50, right=100")
        .AddParser("length_percent");
    reg("transform-origin-y", "50%", false, false, P::TransformOriginY)
        .AddParser("keyword", "top=0, center=50, bottom=100")
        .AddParser("length_percent");
    reg("transform-origin-z", "0px", false, false, P::TransformOriginZ).AddParser("length");
    reg("transition", "none", false, false, P::Transition).AddParser("transition");
    reg("animation", "none", false, false, P::Animation).AddParser("animation");
    // decorator and mask-image share one parser, as filter and backdrop-filter do below, so each
    // pair accepts the same syntax and a parser change affects both.
    reg("decorator", "", false, false, P::Decorator).AddParser("decorator");
    reg("mask-image", "", false, false, P::MaskImage).AddParser("decorator");
    reg("filter", "", false, false, P::Filter).AddParser("filter");
    reg("backdrop-filter", "", false, false, P::BackdropFilter).AddParser("filter");

    reg("box-shadow", "none", false, false, P::BoxShadow).AddParser("box_shadow");
    reg("flex-direction", "row", false, true, P::FlexDirection)
        .AddParser("keyword", "row, row-reverse, column, column-reverse");
    reg("flex-wrap", "nowrap", false, true, P::FlexWrap).AddParser("keyword", "nowrap, wrap, wrap-reverse");
    // The aliases reuse the positions of earlier keywords: start and left are 0 like flex-start,
    // end and right are 1 like flex-end. Inserting a keyword at the front would mean renumbering
    // them.
    reg("justify-content", "flex-start", false, true, P::JustifyContent)
        .AddParser(
            "keyword",
            "flex-start, flex-end, center, space-between, space-around, space-evenly, start=0, end=1, left=0, right=1");
    // Here stretch is 0, so start=1 and end=2 point at flex-start and flex-end.
    reg("align-items", "stretch", false, true, P::AlignItems)
        .AddParser("keyword", "stretch, flex-start, flex-end, center, baseline, start=1, end=2");
    // The leading auto moves each later keyword up by one compared with align-items, hence start=2
    // and end=3.
    reg("align-self", "auto", false, true, P::AlignSelf)
        .AddParser("keyword", "auto, stretch, flex-start, flex-end, center, baseline, start=2, end=3");
    reg("flex-grow", "0", false, true, P::FlexGrow).AddParser("number");
    reg("flex-shrink", "1", false, true, P::FlexShrink).AddParser("number");
    reg("flex-basis", "auto", false, true, P::FlexBasis).AddParser("keyword", "auto").AddParser("length_percent");
    reg("row-gap", "0px", false, true, P::RowGap).AddParser("length_percent");
    reg("column-gap", "0px", false, true, P::ColumnGap).AddParser("length_percent");

    // By this point the single properties named in the shorthands below are registered, so a
    // lookup by name can find them. The order inside each list matters too, since it is the order
    // in which the shorthand refers to its members.
    s.RegisterShorthand("flex", "flex-grow, flex-shrink, flex-basis", ShorthandType::FallThrough);
    s.RegisterShorthand("flex-flow", "flex-direction, flex-wrap", ShorthandType::FallThrough);
    s.RegisterShorthand("gap", "row-gap, column-gap", ShorthandType::Replicate);
    // Edges are listed in the CSS order of top, right, bottom, left.
    s.RegisterShorthand("margin", "margin-top, margin-right, margin-bottom, margin-left", ShorthandType::Box);
    s.RegisterShorthand("padding", "padding-top, padding-right, padding-bottom, padding-left", ShorthandType::Box);
    s.RegisterShorthand("border-width", "border-top-width, border-right-width, border-bottom-width, border-left-width",
                        ShorthandType::Box);
    s.RegisterShorthand("border-color", "border-top-color, border-right-color, border-bottom-color, border-left-color",
                        ShorthandType::Box);
    // For the edge top this registers border-top over border-top-width and border-top-color. There
    // is no border style property in the table, so a border consists of width and colour alone.
    for (const char* e : kEdges)
        s.RegisterShorthand(String("border-") + e, String("border-") + e + "-width, border-" + e + "-color",
                            ShorthandType::FallThrough);
    // The members are themselves shorthands, the four registered by the loop above, so this entry
    // has to be expanded through two levels and comes after them.
    s.RegisterShorthand("border", "border-top, border-right, border-bottom, border-left",
                        ShorthandType::RecursiveRepeat);
    // Corners run clockwise from the top left, the CSS order for this property.
    s.RegisterShorthand(
        "border-radius",
        "border-top-left-radius, border-top-right-radius, border-bottom-right-radius, border-bottom-left-radius",
        ShorthandType::Box);
    s.RegisterShorthand("overflow", "overflow-x, overflow-y", ShorthandType::Replicate);
    s.RegisterShorthand("background", "background-color", ShorthandType::FallThrough);
    s.RegisterShorthand("transform-origin", "transform-origin-x, transform-origin-y, transform-origin-z",
                        ShorthandType::FallThrough);
    s.RegisterShorthand("perspective-origin", "perspective-origin-x, perspective-origin-y", ShorthandType::FallThrough);
    // The family comes last, and line-height is not a member, so it has to be set by its own
    // property.
    s.RegisterShorthand("font", "font-style, font-weight, font-size, font-family", ShorthandType::FallThrough);
}

} // namespace

// Concurrent first callers wait until the winner has finished, so none of them sees a half-filled
// table. If registration throws, the flag stays unset and the next call runs it again on the same
// registry. Later calls cost little more than a check of the flag.
void StyleSheetSpecification::Initialise() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterBuiltIns(Spec()); });
}

const PropertySpecification& StyleSheetSpecification::GetPropertySpecification() {
    Initialise();
    return Spec();
}

// Built-ins go in first, so a custom property is always added to a complete table. No id is
// passed, unlike for the built-ins. The returned reference is mutable so that the caller can
// attach parsers to the new definition.
PropertyDefinition& StyleSheetSpecification::RegisterProperty(const String& name, const String& default_value,
                                                              bool inherited, bool forces_layout) {
    Initialise();
    return Spec().RegisterProperty(name, default_value, inherited, forces_layout);
}
// Initialising first lets a custom shorthand name built-in properties.
ShorthandId StyleSheetSpecification::RegisterShorthand(const String& name, const String& property_names,
                                                       ShorthandType type) {
    Initialise();
    return Spec().RegisterShorthand(name, property_names, type);
}
const PropertyDefinition* StyleSheetSpecification::GetProperty(const String& name) {
    Initialise();
    return Spec().GetProperty(name);
}
const PropertyDefinition* StyleSheetSpecification::GetProperty(PropertyId id) {
    Initialise();
    return Spec().GetProperty(id);
}
PropertyId StyleSheetSpecification::GetPropertyId(const String& name) {
    Initialise();
    return Spec().GetPropertyId(name);
}
// Needs no Initialise call of its own because GetProperty makes it. An id without a definition
// gives an empty string.
String StyleSheetSpecification::GetPropertyName(PropertyId id) {
    const PropertyDefinition* def = GetProperty(id);
    return def ? def->GetName() : String();
}
const ShorthandDefinition* StyleSheetSpecification::GetShorthandDefinition(const String& name) {
    Initialise();
    return Spec().GetShorthand(name);
}
// The registry does the parsing and its result is returned unchanged, so callers should check it.
bool StyleSheetSpecification::ParsePropertyDeclaration(PropertyDictionary& dictionary, const String& name,
                                                       const String& value) {
    Initialise();
    return Spec().ParsePropertyDeclaration(dictionary, name, value);
}

} // namespace Rml
