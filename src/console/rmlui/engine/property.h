// Style property values, units, ids and the property registry that parses declarations.
#pragma once

#include "console/rmlui/engine/variant.h"

namespace Rml {

// Each unit is a single bit, so a set of accepted units is an OR of members and a membership test
// is one AND. The named groups at the end are such sets and are meant as masks; a parsed value
// carries one single-bit unit. A new unit needs a bit of its own and, where it fits, a place in
// the groups.
enum class Unit : uint32_t {
    UNKNOWN = 0,
    KEYWORD = 1 << 0,
    STRING = 1 << 1,
    COLOUR = 1 << 2,
    RATIO = 1 << 3,
    NUMBER = 1 << 4,
    PERCENT = 1 << 5,
    PX = 1 << 6,
    DP = 1 << 7,
    VW = 1 << 8,
    VH = 1 << 9,
    X = 1 << 10,
    EM = 1 << 11,
    REM = 1 << 12,
    INCH = 1 << 13,
    CM = 1 << 14,
    MM = 1 << 15,
    PT = 1 << 16,
    PC = 1 << 17,
    DEG = 1 << 18,
    RAD = 1 << 19,
    TRANSFORM = 1 << 20,
    TRANSITION = 1 << 21,
    ANIMATION = 1 << 22,
    DECORATOR = 1 << 23,
    FILTER = 1 << 24,
    FONTEFFECT = 1 << 25,
    COLORSTOPLIST = 1 << 26,
    BOXSHADOW = 1 << 27,
    // Leaves out VW, VH, EM and REM, because those depend on the viewport or on a font size and
    // cannot be converted from the number alone.
    ABSOLUTE_LENGTH = PX | DP | INCH | CM | MM | PT | PC,
    LENGTH = PX | DP | VW | VH | EM | REM | INCH | CM | MM | PT | PC,
    LENGTH_PERCENT = LENGTH | PERCENT,
    NUMBER_LENGTH_PERCENT = NUMBER | LENGTH | PERCENT,
    ANGLE = DEG | RAD,
    NUMERIC = NUMBER_LENGTH_PERCENT | ANGLE | X,
};
constexpr Unit operator|(Unit a, Unit b) { return Unit(uint32_t(a) | uint32_t(b)); }
constexpr Unit operator&(Unit a, Unit b) { return Unit(uint32_t(a) & uint32_t(b)); }
// A scoped enum does not convert to bool, so mask tests go through here. Any(Unit::LENGTH &
// Unit::PERCENT) is false, because PERCENT is only added in LENGTH_PERCENT.
constexpr bool Any(Unit u) { return uint32_t(u) != 0; }

// A default value has unit UNKNOWN, which has no bits set and so fails every mask test. That tells
// a length that was never given from an explicit 0px.
struct NumericValue {
    float number = 0;
    Unit unit = Unit::UNKNOWN;
    bool operator==(const NumericValue&) const = default;
};

// Zero is reserved for Invalid, so a value-initialised id never names a property. NumDefinedIds
// takes the value after the last named property, so new names belong above it and the numbers
// below it stay contiguous.
enum class PropertyId : uint16_t {
    Invalid = 0,
    MarginTop,
    MarginRight,
    MarginBottom,
    MarginLeft,
    PaddingTop,
    PaddingRight,
    PaddingBottom,
    PaddingLeft,
    BorderTopWidth,
    BorderRightWidth,
    BorderBottomWidth,
    BorderLeftWidth,
    BorderTopColor,
    BorderRightColor,
    BorderBottomColor,
    BorderLeftColor,
    BorderTopLeftRadius,
    BorderTopRightRadius,
    BorderBottomRightRadius,
    BorderBottomLeftRadius,
    Display,
    Position,
    Top,
    Right,
    Bottom,
    Left,
    BoxSizing,
    ZIndex,
    Width,
    MinWidth,
    MaxWidth,
    Height,
    MinHeight,
    MaxHeight,
    LineHeight,
    VerticalAlign,
    OverflowX,
    OverflowY,
    Clip,
    Visibility,
    BackgroundColor,
    Color,
    CaretColor,
    ImageColor,
    Opacity,
    FontFamily,
    FontStyle,
    FontWeight,
    FontSize,
    LetterSpacing,
    TextAlign,
    TextDecoration,
    TextTransform,
    WhiteSpace,
    WordBreak,
    Cursor,
    Drag,
    TabIndex,
    Focus,
    PointerEvents,
    Perspective,
    PerspectiveOriginX,
    PerspectiveOriginY,
    Transform,
    TransformOriginX,
    TransformOriginY,
    TransformOriginZ,
    Transition,
    Animation,
    Decorator,
    MaskImage,
    Filter,
    BackdropFilter,
    BoxShadow,
    FlexDirection,
    FlexWrap,
    JustifyContent,
    AlignItems,
    AlignSelf,
    FlexGrow,
    FlexShrink,
    FlexBasis,
    RowGap,
    ColumnGap,
    NumDefinedIds,
    MaxNumIds = 1024,
};
// Only the bounds are named here. The fixed underlying type lets other uint16_t values be held as
// ids without an enumerator of their own.
enum class ShorthandId : uint16_t { Invalid = 0, NumDefinedIds = 64, MaxNumIds = 512 };
enum class ShorthandType { FallThrough, Replicate, Box, RecursiveRepeat, RecursiveCommaSeparated };

class PropertyDefinition;
struct PropertySource {
    String path;
    int line_number = 0;
    String rule_name;
};

// The unit tells which type the variant holds, so check it before calling Get. The parsers store
// an int for KEYWORD, a float for numeric units, a Colourb for COLOUR, a shared list for
// TRANSITION and ANIMATION, and plain text for STRING and BOXSHADOW.
struct Property {
    Variant value;
    Unit unit = Unit::UNKNOWN;
    int specificity = -1;
    // Not owned. The definition has to outlive each property that points to it.
    const PropertyDefinition* definition = nullptr;
    int parser_index = -1;
    SharedPtr<const PropertySource> source;

    Property() = default;
    template <typename T>
    Property(T v, Unit u, int spec = -1) : value(std::move(v)), unit(u), specificity(spec) {}

    template <typename T>
    T Get() const {
        return value.Get<T>();
    }
    // Only meaningful for units within Unit::NUMERIC, where the number parser stored a float. A
    // keyword holds an int instead.
    NumericValue GetNumericValue() const { return {value.Get<float>(), unit}; }
    String ToString() const;
    // Specificity, definition, parser index and source are ignored, so the same value set by two
    // different rules compares equal.
    bool operator==(const Property& o) const { return unit == o.unit && value == o.value; }
};

using PropertyMap = UnorderedMap<PropertyId, Property>;

class PropertyDictionary {
public:
    // Overwrites an existing entry without comparing specificity, so a caller that merges rules
    // must decide the winner first.
    void SetProperty(PropertyId id, const Property& property) { properties_[id] = property; }
    void RemoveProperty(PropertyId id) { properties_.erase(id); }
    // Returns null when the property is not set here; there is no fallback to a default value. The
    // pointer refers to the stored entry, so do not keep it past a removal or the life of the
    // dictionary.
    const Property* GetProperty(PropertyId id) const {
        auto it = properties_.find(id);
        return it == properties_.end() ? nullptr : &it->second;
    }
    int GetNumProperties() const { return int(properties_.size()); }
    const PropertyMap& GetProperties() const { return properties_; }
    void Import(const PropertyDictionary& other, int specificity = -1);
    void Merge(const PropertyDictionary& other, int specificity_offset = 0);
    void SetSourceOfAllProperties(const SharedPtr<const PropertySource>& source);
    // Custom properties ("--name") keep their raw text until var() resolves them.
    void SetCustom(const String& name, const String& value, int specificity = -1);
    // Each entry pairs the raw text with an int, in line with the value and specificity that
    // SetCustom takes.
    const UnorderedMap<String, std::pair<String, int>>& GetCustom() const { return custom_; }
    // Declarations whose value uses var(): kept unparsed, resolved per element.
    void SetDeferred(const String& name, const String& value, int specificity = -1);
    void RemoveCustom(const String& name) { custom_.erase(name); }
    void RemoveDeferred(const String& name) { deferred_.erase(name); }
    const UnorderedMap<String, std::pair<String, int>>& GetDeferred() const { return deferred_; }

private:
    PropertyMap properties_;
    UnorderedMap<String, std::pair<String, int>> custom_;
    UnorderedMap<String, std::pair<String, int>> deferred_;
};

// One parser of a property: turns a value text into a Property or rejects it.
class PropertyParser {
public:
    virtual ~PropertyParser() = default;
    // Implementations fill in value and unit and return false to reject the text. The method is
    // const and one instance is shared by everything that looks up its name, so per-parse state
    // must live in locals. The parameters come from the caller, as with the keyword table of a
    // property.
    virtual bool ParseValue(Property& property, const String& value, const Dictionary& parameters) const = 0;
};

// Each parser is stored with its own parameters, so one shared parser object can serve many
// properties, for example the keyword parser with a different set of words for each.
class PropertyDefinition {
public:
    PropertyDefinition(PropertyId id, const String& name, const String& default_value, bool inherited,
                       bool forces_layout);
    PropertyDefinition& AddParser(const String& parser_name, const String& parser_parameters = "");
    bool ParseValue(Property& property, const String& value) const;
    const Property* GetDefaultValue() const { return &default_; }
    bool IsInherited() const { return inherited_; }
    bool IsLayoutForced() const { return forces_layout_; }
    PropertyId GetId() const { return id_; }
    const String& GetName() const { return name_; }
    bool GetValue(String& value, const Property& property) const;
    // Keyword name of an integer keyword value, or empty.
    String KeywordName(int value) const;

private:
    struct ParserEntry {
        // Not owned, so the parser must stay alive as long as this definition.
        const PropertyParser* parser;
        Dictionary parameters;
    };
    PropertyId id_;
    String name_;
    String default_text_;
    Property default_;
    bool inherited_;
    bool forces_layout_;
    Vector<ParserEntry> parsers_;
};

// The kind tells which of the two ids is meaningful. Within this struct the enumerator Property
// hides the type of the same name.
struct ShorthandItem {
    enum Kind { Property, Shorthand } kind = Property;
    PropertyId property_id = PropertyId::Invalid;
    ShorthandId shorthand_id = ShorthandId::Invalid;
    bool optional = false;
};

struct ShorthandDefinition {
    ShorthandId id = ShorthandId::Invalid;
    String name;
    Vector<ShorthandItem> items;
    ShorthandType type = ShorthandType::FallThrough;
};

// A set of property and shorthand definitions: the global one for element styles, and one
// per decorator and filter instancer.
class PropertySpecification {
public:
    PropertySpecification(size_t reserve_properties = 64);
    ~PropertySpecification();
    PropertyDefinition& RegisterProperty(const String& name, const String& default_value, bool inherited,
                                         bool forces_layout, PropertyId id = PropertyId::Invalid);
    ShorthandId RegisterShorthand(const String& name, const String& property_names, ShorthandType type,
                                  ShorthandId id = ShorthandId::Invalid);
    const PropertyDefinition* GetProperty(PropertyId id) const;
    const PropertyDefinition* GetProperty(const String& name) const;
    const ShorthandDefinition* GetShorthand(ShorthandId id) const;
    const ShorthandDefinition* GetShorthand(const String& name) const;
    PropertyId GetPropertyId(const String& name) const;
    const Vector<PropertyId>& GetRegisteredIds() const { return registered_ids_; }
    const Vector<PropertyId>& GetInheritedIds() const { return inherited_ids_; }
    // Parses "name: value" into the dictionary (expanding shorthands); false on an unknown
    // name or an invalid value.
    bool ParsePropertyDeclaration(PropertyDictionary& dictionary, const String& name, const String& value) const;
    bool ParseShorthandDeclaration(PropertyDictionary& dictionary, ShorthandId id, const String& value) const;
    void SetPropertyDefaults(PropertyDictionary& dictionary) const;
    size_t GetNumProperties() const { return properties_.size(); }

private:
    Vector<UniquePtr<PropertyDefinition>> properties_;  // indexed by id
    Vector<UniquePtr<ShorthandDefinition>> shorthands_; // indexed by id
    UnorderedMap<String, PropertyId> property_names_;
    UnorderedMap<String, ShorthandId> shorthand_names_;
    Vector<PropertyId> registered_ids_;
    Vector<PropertyId> inherited_ids_;
    uint16_t next_property_id_;
    uint16_t next_shorthand_id_;
};

// Transform functions (the subset the interface uses: translate, scale, rotate).
struct TransformPrimitive {
    // The three translations must stay first: the transform parser tests kind <= TranslateY to
    // decide that a bare number means pixels.
    enum Kind { Translate, TranslateX, TranslateY, Scale, ScaleX, ScaleY, Rotate, Matrix } kind = Scale;
    // Six slots, as many as matrix() takes. Only the first count entries are set; the others keep
    // unit UNKNOWN.
    NumericValue values[6];
    int count = 0;
};
struct Transform {
    Vector<TransformPrimitive> primitives;
};

struct Tween {
    enum Type {
        Linear,
        Back,
        Bounce,
        Circular,
        Cubic,
        Elastic,
        Exponential,
        Quadratic,
        Quartic,
        Quintic,
        Sine,
        CubicBezier
    };
    // InOut has the bits of both In and Out (1 | 2 = 3).
    enum Direction { In = 1, Out = 2, InOut = 3 };
    Type type = Linear;
    Direction direction = Out;
    // Control points in the order x1, y1, x2, y2, as in CSS cubic-bezier(). The default describes
    // a straight line. ParseTween sets other values only together with the CubicBezier type.
    float bezier[4] = {0, 0, 1, 1};
    float operator()(float t) const;
    bool operator==(const Tween& o) const {
        return type == o.type && direction == o.direction && std::equal(bezier, bezier + 4, o.bezier);
    }
};

// Duration and delay are in seconds; ParseTime has already scaled milliseconds.
struct Transition {
    PropertyId id = PropertyId::Invalid;
    Tween tween;
    float duration = 0;
    float delay = 0;
    float reverse_adjustment_factor = 0;
};
// A default list means no transitions, and the parser clears none for any value other than "none".
// For "all 0.5s" the timing sits in an entry whose id is Invalid, so check all before looking
// entries up by id.
struct TransitionList {
    bool none = true;
    bool all = false;
    Vector<Transition> transitions;
};

// The colour starts as opaque black, which is what a shadow written without a colour keeps. Blur
// and spread keep unit UNKNOWN when the text leaves them out.
struct BoxShadow {
    Colourb colour{0, 0, 0, 255};
    NumericValue offset_x, offset_y, blur, spread;
    bool inset = false;
};

// Times are in seconds. The parser rejects an animation without a name, so name is filled in for
// each entry it produces.
struct Animation {
    Tween tween;
    float duration = 0;
    float delay = 0;
    int num_iterations = 1; // -1 = infinite
    bool alternate = false;
    bool paused = false;
    String name;
};
struct AnimationList {
    Vector<Animation> animations;
};

} // namespace Rml
