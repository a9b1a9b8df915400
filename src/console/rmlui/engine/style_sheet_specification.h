// The global registry of element style properties and shorthands.
#pragma once

#include "console/rmlui/engine/property.h"

namespace Rml {

namespace Style {
// These enums mirror the keyword lists in style_sheet_specification.cpp, position for position:
// flow-root is the fifth keyword and FlowRoot has the value 4. Reordering one side alone changes
// what a stored keyword value means.
enum class Display : uint8_t { None, Block, Inline, InlineBlock, FlowRoot, Flex, InlineFlex };
enum class Position : uint8_t { Static, Relative, Absolute, Fixed };
enum class Overflow : uint8_t { Visible, Hidden, Auto, Scroll };
enum class Visibility : uint8_t { Visible, Hidden };
enum class TextAlign : uint8_t { Left, Right, Center, Justify };
enum class WhiteSpace : uint8_t { Normal, Pre, Nowrap, Prewrap, Preline };
enum class WordBreak : uint8_t { Normal, BreakAll, BreakWord };
enum class FontStyle : uint8_t { Normal, Italic };
// The values are weights, and 400 and 700 do not fit in eight bits, hence the wider type.
enum class FontWeight : uint16_t { Auto = 0, Normal = 400, Bold = 700 };
enum class BoxSizing : uint8_t { ContentBox, BorderBox };
enum class PointerEvents : uint8_t { None, Auto };
enum class Focus : uint8_t { None, Auto };
enum class TabIndex : uint8_t { None, Auto };
enum class TextDecoration : uint8_t { None, Underline, Overline, LineThrough };
enum class TextTransform : uint8_t { None, Capitalize, Uppercase, Lowercase };
enum class FlexDirection : uint8_t { Row, RowReverse, Column, ColumnReverse };
enum class FlexWrap : uint8_t { Nowrap, Wrap, WrapReverse };
// The keywords start and left share the value of FlexStart, and end and right that of FlexEnd, so
// they need no enumerators.
enum class JustifyContent : uint8_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignItems : uint8_t { Stretch, FlexStart, FlexEnd, Center, Baseline };
// Auto comes first, so each other value is one higher than in AlignItems: Center is 3 there and 4
// here. Convert by subtracting one after handling Auto, not by a plain cast.
enum class AlignSelf : uint8_t { Auto, Stretch, FlexStart, FlexEnd, Center, Baseline };
} // namespace Style

class PropertySpecification;

// Holds no data; its static methods are a front to one shared registry, so a property registered
// anywhere is visible everywhere in the process.
class StyleSheetSpecification {
public:
    static PropertyDefinition& RegisterProperty(const String& property_name, const String& default_value,
                                                bool inherited, bool forces_layout = false);
    static ShorthandId RegisterShorthand(const String& shorthand_name, const String& property_names,
                                         ShorthandType type);
    static const PropertyDefinition* GetProperty(const String& property_name);
    static const PropertyDefinition* GetProperty(PropertyId id);
    static PropertyId GetPropertyId(const String& property_name);
    static String GetPropertyName(PropertyId id);
    static const ShorthandDefinition* GetShorthandDefinition(const String& name);
    static bool ParsePropertyDeclaration(PropertyDictionary& dictionary, const String& property_name,
                                         const String& property_value);
    static const PropertySpecification& GetPropertySpecification();

    // Built-in definitions; done once on first use and kept for the process.
    static void Initialise();
};

} // namespace Rml
