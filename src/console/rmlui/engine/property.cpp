/*
 * Holds the style property system: definitions with their parsers, shorthands, dictionaries of
 * parsed values, and the easing curves of tweens. A declaration is looked up by name, and the
 * first parser that accepts its text produces the value. A shorthand is split over its items into
 * a temporary dictionary, which is merged into the target only if every needed part parses.
 * Properties have to be registered before the shorthands that name them, because names are
 * resolved to ids at registration. Specificity decides which value survives when dictionaries are
 * imported.
 */
#include "console/rmlui/engine/property.h"

#include <cstring>

#include "console/rmlui/engine/log.h"
#include "console/rmlui/engine/property_parsers.h"
#include "console/rmlui/engine/string_utilities.h"

namespace Rml {

namespace SU = StringUtilities;

// Keywords are turned back into names through the definition; other values, and keywords without a
// known name, fall through to the generic forms below.
String Property::ToString() const {
    if (definition) {
        String s;
        if (definition->GetValue(s, *this)) return s;
    }
    if (unit == Unit::COLOUR) {
        const Colourb c = value.Get<Colourb>();
        char buf[64];
        std::snprintf(buf, sizeof buf, "rgba(%d,%d,%d,%d)", c.red, c.green, c.blue, c.alpha);
        return buf;
    }
    String s = value.Get<String>();
    static const std::pair<Unit, const char*> kUnits[] = {
        {Unit::PX, "px"}, {Unit::DP, "dp"},   {Unit::VW, "vw"},   {Unit::VH, "vh"},   {Unit::X, "x"},
        {Unit::EM, "em"}, {Unit::REM, "rem"}, {Unit::INCH, "in"}, {Unit::CM, "cm"},   {Unit::MM, "mm"},
        {Unit::PT, "pt"}, {Unit::PC, "pc"},   {Unit::DEG, "deg"}, {Unit::RAD, "rad"}, {Unit::PERCENT, "%"}};
    // A unit missing from the table, such as a plain number, adds no suffix.
    for (auto& [u, n] : kUnits)
        if (u == unit) s += n;
    return s;
}

// Cascading merge: an entry replaces the present one unless that has a higher specificity, so on a
// tie the later import wins.
void PropertyDictionary::Import(const PropertyDictionary& other, int specificity) {
    for (const auto& [id, prop] : other.properties_) {
        // A non-negative argument is a base to which the entry's own specificity is added,
        // counting negatives as zero: base 100 gives 100 for -1 and 103 for 3. A negative argument
        // keeps the entry's own value.
        const int spec = specificity >= 0 ? specificity + std::max(prop.specificity, 0) : prop.specificity;
        auto it = properties_.find(id);
        if (it == properties_.end() || it->second.specificity <= spec) {
            Property p = prop;
            p.specificity = spec;
            properties_[id] = std::move(p);
        }
    }
    // Custom and deferred values are kept as text with a specificity and follow the same rule.
    for (const auto& [name, v] : other.custom_) {
        const int spec = specificity >= 0 ? specificity + std::max(v.second, 0) : v.second;
        auto it = custom_.find(name);
        if (it == custom_.end() || it->second.second <= spec) custom_[name] = {v.first, spec};
    }
    for (const auto& [name, v] : other.deferred_) {
        const int spec = specificity >= 0 ? specificity + std::max(v.second, 0) : v.second;
        auto it = deferred_.find(name);
        if (it == deferred_.end() || it->second.second <= spec) deferred_[name] = {v.first, spec};
    }
}

// Unlike Import, this overwrites whatever is present without comparing specificities; the offset
// is added as it stands.
void PropertyDictionary::Merge(const PropertyDictionary& other, int specificity_offset) {
    for (const auto& [id, prop] : other.properties_) {
        Property p = prop;
        p.specificity += specificity_offset;
        properties_[id] = std::move(p);
    }
    for (const auto& [name, v] : other.custom_) custom_[name] = {v.first, v.second + specificity_offset};
    for (const auto& [name, v] : other.deferred_) deferred_[name] = {v.first, v.second + specificity_offset};
}

// Only parsed properties carry a source, so custom and deferred entries are left as they are.
void PropertyDictionary::SetSourceOfAllProperties(const SharedPtr<const PropertySource>& source) {
    for (auto& [id, prop] : properties_) prop.source = source;
}
// Replaces an earlier value whatever its specificity; the comparison takes place in Import.
void PropertyDictionary::SetCustom(const String& name, const String& value, int specificity) {
    custom_[name] = {value, specificity};
}
void PropertyDictionary::SetDeferred(const String& name, const String& value, int specificity) {
    deferred_[name] = {value, specificity};
}

// ---------------------------------------------------------------------------------------------

PropertyDefinition::PropertyDefinition(PropertyId id, const String& name, const String& default_value, bool inherited,
                                       bool forces_layout)
    : id_(id), name_(name), default_text_(default_value), inherited_(inherited), forces_layout_(forces_layout) {
    // Until a parser accepts it, the default is kept as raw text with an unknown unit.
    default_.value = default_value;
    default_.unit = Unit::UNKNOWN;
    // Properties point back to their definition, so its address has to stay fixed. The
    // specification holds definitions by unique pointer, which lets its list grow without moving
    // them.
    default_.definition = this;
}

// Appends a parser; the order of calls is the order in which ParseValue tries them. Returns the
// definition so that calls can be chained.
PropertyDefinition& PropertyDefinition::AddParser(const String& parser_name, const String& parser_parameters) {
    const PropertyParser* parser = GetPropertyParser(parser_name);
    if (!parser) {
        Log::Message(Log::LT_ERROR, "Property '%s' was registered with an unknown parser '%s'.", name_.c_str(),
                     parser_name.c_str());
        // An unknown parser is logged and skipped, and chained calls carry on with the rest.
        return *this;
    }
    ParserEntry entry{parser, {}};
    if (!parser_parameters.empty()) {
        // Keyword lists: "a, b=3, c" -> a=0, b=3, c=4 (a value continues the count).
        StringList words;
        SU::ExpandString(words, parser_parameters, ',');
        int next = 0;
        for (const String& w : words) {
            const size_t eq = w.find('=');
            if (eq == String::npos) {
                // Keywords are stored in lower case.
                entry.parameters[SU::ToLower(w)] = next++;
            } else {
                const int v = std::atoi(w.c_str() + eq + 1);
                entry.parameters[SU::ToLower(SU::StripWhitespace(w.substr(0, eq)))] = v;
                next = v + 1;
            }
        }
    }
    parsers_.push_back(std::move(entry));
    // The default is parsed with the parsers known so far.
    Property parsed;
    // Repeated after each added parser, since a default that the first parser rejects may suit a
    // later one.
    if (!default_text_.empty() && ParseValue(parsed, default_text_)) {
        default_ = parsed;
        // Marks the value as a default, below the zero that Import uses as a floor when it is
        // given a base.
        default_.specificity = -1;
    }
    return *this;
}

// The first parser to accept the text wins, so an earlier parser hides later ones for text that
// both understand. Its index is recorded in the property.
bool PropertyDefinition::ParseValue(Property& property, const String& value) const {
    for (size_t i = 0; i < parsers_.size(); ++i) {
        if (parsers_[i].parser->ParseValue(property, value, parsers_[i].parameters)) {
            property.definition = this;
            property.parser_index = int(i);
            return true;
        }
    }
    // Marks the property as unusable when every parser has refused the text.
    property.unit = Unit::UNKNOWN;
    return false;
}

// Searches the keyword tables of the parsers in order. If two names share a number, the first one
// met is returned.
String PropertyDefinition::KeywordName(int value) const {
    for (const auto& p : parsers_)
        for (const auto& [name, v] : p.parameters)
            if (v.Get<int>(-999999) == value) return name;
    return {};
}

// Handles keywords only. False tells the caller to format the value itself, which also happens
// when the number has no name.
bool PropertyDefinition::GetValue(String& value, const Property& property) const {
    if (property.unit == Unit::KEYWORD) {
        value = KeywordName(property.value.Get<int>());
        return !value.empty();
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

PropertySpecification::PropertySpecification(size_t reserve)
    : next_property_id_(uint16_t(PropertyId::NumDefinedIds)), next_shorthand_id_(uint16_t(ShorthandId::NumDefinedIds)) {
    properties_.reserve(reserve);
}
PropertySpecification::~PropertySpecification() = default;

// Definitions are stored at the index of their id. A caller may pass a fixed id or leave it
// invalid to receive the next free one.
PropertyDefinition& PropertySpecification::RegisterProperty(const String& name, const String& default_value,
                                                            bool inherited, bool forces_layout, PropertyId id) {
    auto existing = property_names_.find(name);
    if (existing != property_names_.end()) {
        // Re-registration replaces the definition but keeps the id.
        id = existing->second;
        auto def = MakeUnique<PropertyDefinition>(id, name, default_value, inherited, forces_layout);
        properties_[size_t(id)] = std::move(def);
        // Removed first and added again only if still inherited, so the id appears at most once
        // even when the flag changes.
        inherited_ids_.erase(std::remove(inherited_ids_.begin(), inherited_ids_.end(), id), inherited_ids_.end());
        if (inherited) inherited_ids_.push_back(id);
        return *properties_[size_t(id)];
    }
    // The counter starts after the predefined ids, so generated ids do not collide with them.
    if (id == PropertyId::Invalid) id = PropertyId(next_property_id_++);
    // A high id leaves null slots below it, for which GetProperty returns null until they are
    // registered.
    if (properties_.size() <= size_t(id)) properties_.resize(size_t(id) + 1);
    properties_[size_t(id)] = MakeUnique<PropertyDefinition>(id, name, default_value, inherited, forces_layout);
    property_names_[name] = id;
    registered_ids_.push_back(id);
    if (inherited) inherited_ids_.push_back(id);
    return *properties_[size_t(id)];
}

ShorthandId PropertySpecification::RegisterShorthand(const String& name, const String& property_names,
                                                     ShorthandType type, ShorthandId id) {
    auto def = MakeUnique<ShorthandDefinition>();
    def->name = name;
    def->type = type;
    StringList names;
    SU::ExpandString(names, property_names, ',');
    for (String n : names) {
        ShorthandItem item;
        // A trailing question mark is a flag, not part of the name, and has to be removed before
        // the lookup.
        if (!n.empty() && n.back() == '?') {
            item.optional = true;
            n.pop_back();
        }
        // Properties are searched first, so a property hides a shorthand of the same name.
        if (auto it = property_names_.find(n); it != property_names_.end()) {
            item.kind = ShorthandItem::Property;
            item.property_id = it->second;
        } else if (auto sit = shorthand_names_.find(n); sit != shorthand_names_.end()) {
            item.kind = ShorthandItem::Shorthand;
            item.shorthand_id = sit->second;
        } else {
            Log::Message(Log::LT_ERROR, "Shorthand '%s' names the unknown property '%s'.", name.c_str(), n.c_str());
            // Nothing has been stored at this point, so an earlier shorthand of this name stays in
            // force.
            return ShorthandId::Invalid;
        }
        def->items.push_back(item);
    }
    // Registering a known name again replaces its definition under the old id, which keeps
    // references from other shorthands valid.
    if (auto it = shorthand_names_.find(name); it != shorthand_names_.end()) id = it->second;
    if (id == ShorthandId::Invalid) id = ShorthandId(next_shorthand_id_++);
    def->id = id;
    if (shorthands_.size() <= size_t(id)) shorthands_.resize(size_t(id) + 1);
    shorthands_[size_t(id)] = std::move(def);
    shorthand_names_[name] = id;
    return id;
}

// Returns null both for ids past the end and for slots that were not registered.
const PropertyDefinition* PropertySpecification::GetProperty(PropertyId id) const {
    return size_t(id) < properties_.size() ? properties_[size_t(id)].get() : nullptr;
}
const PropertyDefinition* PropertySpecification::GetProperty(const String& name) const {
    auto it = property_names_.find(name);
    return it == property_names_.end() ? nullptr : GetProperty(it->second);
}
const ShorthandDefinition* PropertySpecification::GetShorthand(ShorthandId id) const {
    return size_t(id) < shorthands_.size() ? shorthands_[size_t(id)].get() : nullptr;
}
const ShorthandDefinition* PropertySpecification::GetShorthand(const String& name) const {
    auto it = shorthand_names_.find(name);
    return it == shorthand_names_.end() ? nullptr : GetShorthand(it->second);
}
PropertyId PropertySpecification::GetPropertyId(const String& name) const {
    auto it = property_names_.find(name);
    return it == property_names_.end() ? PropertyId::Invalid : it->second;
}

// Returns false for an unknown name as well as for text that does not parse, and in both cases
// leaves the dictionary as it was.
bool PropertySpecification::ParsePropertyDeclaration(PropertyDictionary& dictionary, const String& name,
                                                     const String& value) const {
    const String v = SU::StripWhitespace(value);
    if (const PropertyDefinition* def = GetProperty(name)) {
        Property p;
        if (!def->ParseValue(p, v)) return false;
        dictionary.SetProperty(def->GetId(), p);
        return true;
    }
    if (auto it = shorthand_names_.find(name); it != shorthand_names_.end())
        return ParseShorthandDeclaration(dictionary, it->second, v);
    return false;
}

// Expands one shorthand value into its items, calling itself for nested shorthands.
bool PropertySpecification::ParseShorthandDeclaration(PropertyDictionary& dictionary, ShorthandId id,
                                                      const String& value) const {
    const ShorthandDefinition* sh = GetShorthand(id);
    if (!sh) return false;
    // These short forms are rewritten to three words and parsed again; three words match none of
    // the forms, so the recursion ends after one step. "2" becomes "2 1 0%" and "2 3" becomes "2 3
    // 0%". A second word with a unit, as in "2 10px", takes the ordinary path.
    if (sh->name == "flex") {
        // The keywords and the single-number form of the flex shorthand.
        const String v = SU::ToLower(value);
        if (v == "none") return ParseShorthandDeclaration(dictionary, id, "0 0 auto");
        if (v == "auto") return ParseShorthandDeclaration(dictionary, id, "1 1 auto");
        StringList words;
        SU::SplitWhitespace(words, v);
        NumericValue n;
        if (words.size() == 1 && ParseNumericValue(words[0], n) && n.unit == Unit::NUMBER)
            return ParseShorthandDeclaration(dictionary, id, words[0] + " 1 0%");
        if (words.size() == 2 && ParseNumericValue(words[1], n) && n.unit == Unit::NUMBER)
            return ParseShorthandDeclaration(dictionary, id, v + " 0%");
    }
    // Parses text for one item into the given dictionary, whether the item is a property or
    // another shorthand.
    auto parse_item = [&](const ShorthandItem& item, const String& text, PropertyDictionary& out) -> bool {
        if (item.kind == ShorthandItem::Shorthand) return ParseShorthandDeclaration(out, item.shorthand_id, text);
        const PropertyDefinition* def = GetProperty(item.property_id);
        Property p;
        if (!def || !def->ParseValue(p, text)) return false;
        out.SetProperty(item.property_id, p);
        return true;
    };
    if (sh->type == ShorthandType::RecursiveCommaSeparated) {
        // Comma lists belong to one property (e.g. transition lists); the whole text is given to each item.
        PropertyDictionary tmp;
        for (const auto& item : sh->items)
            if (!parse_item(item, value, tmp)) return false;
        dictionary.Import(tmp);
        return true;
    }
    StringList words;
    SU::SplitWhitespace(words, value);
    if (words.empty()) return false;
    // Collects the items first, so a failure halfway leaves the caller's dictionary unchanged.
    PropertyDictionary tmp;
    switch (sh->type) {
    case ShorthandType::Box: {
        if (sh->items.size() != 4 || words.size() > 4) return false;
        // The row is the word count, the column the side, and the entry the word to use. Three
        // words "1px 2px 3px" select {0, 1, 2, 1}, so the fourth side repeats 2px. Row 0 is only a
        // filler, as empty values have already returned.
        static const int kMap[5][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
        for (int i = 0; i < 4; ++i)
            if (!parse_item(sh->items[i], words[kMap[words.size()][i]], tmp)) return false;
        break;
    }
    case ShorthandType::Replicate: {
        if (words.size() > sh->items.size()) return false;
        // Items beyond the last word repeat it: "a b" over three items gives a, b, b.
        for (size_t i = 0; i < sh->items.size(); ++i)
            if (!parse_item(sh->items[i], words[std::min(i, words.size() - 1)], tmp)) return false;
        break;
    }
    case ShorthandType::RecursiveRepeat: {
        // Every item receives the whole value, not single words, and all have to accept it.
        for (const auto& item : sh->items)
            if (!parse_item(item, value, tmp)) return false;
        break;
    }
    default: {
        // Fall-through: each value goes to the first remaining item that accepts it.
        size_t item = 0;
        // The item index only moves forward, so words have to follow the item order. With items
        // for width, style and colour, "2px red" sets the width, passes over the style and sets
        // the colour. Items passed over get no value, and a word left without an item fails the
        // whole declaration.
        for (const String& w : words) {
            bool ok = false;
            while (item < sh->items.size()) {
                if (parse_item(sh->items[item++], w, tmp)) {
                    ok = true;
                    break;
                }
            }
            if (!ok) return false;
        }
        break;
    }
    }
    dictionary.Import(tmp);
    return true;
}

// Fills only the gaps, so values already in the dictionary are kept.
void PropertySpecification::SetPropertyDefaults(PropertyDictionary& dictionary) const {
    for (PropertyId id : registered_ids_)
        if (!dictionary.GetProperty(id)) dictionary.SetProperty(id, *GetProperty(id)->GetDefaultValue());
}

// ---------------------------------------------------------------------------------------------

static float TweenIn(Tween::Type type, float t, const float* bz) {
    constexpr float pi = 3.14159265f;
    // Each curve is given in its ease-in form for t from 0 to 1; the call operator derives the
    // other directions from it.
    switch (type) {
    case Tween::Linear: return t;
    // Dips below zero before it rises, to about -0.088 at t = 0.5, so results are not confined to
    // 0 to 1.
    case Tween::Back: return t * t * (2.70158f * t - 1.70158f);
    case Tween::Bounce: {
        // The pieces describe the bounce at the end of the motion, so time and result are both
        // flipped. At t = 0, u is 1, the last piece gives 1 and the result is 0.
        const float u = 1 - t;
        float r;
        if (u < 1 / 2.75f)
            r = 7.5625f * u * u;
        else if (u < 2 / 2.75f) {
            const float v = u - 1.5f / 2.75f;
            r = 7.5625f * v * v + 0.75f;
        } else if (u < 2.5f / 2.75f) {
            const float v = u - 2.25f / 2.75f;
            r = 7.5625f * v * v + 0.9375f;
        } else {
            const float v = u - 2.625f / 2.75f;
            r = 7.5625f * v * v + 0.984375f;
        }
        return 1 - r;
    }
    case Tween::Circular: return 1 - std::sqrt(std::max(0.f, 1 - t * t));
    case Tween::Cubic: return t * t * t;
    case Tween::Elastic:
        // The formula does not land exactly on 0 at the start, so the ends are returned directly.
        if (t <= 0 || t >= 1) return t;
        return -std::pow(2.f, 10 * (t - 1)) * std::sin((t - 1.075f) * 2 * pi / 0.3f);
    // Without the special case the curve would start at about 0.001 instead of 0.
    case Tween::Exponential: return t <= 0 ? 0 : std::pow(2.f, 10 * (t - 1));
    case Tween::Quadratic: return t * t;
    case Tween::Quartic: return t * t * t * t;
    case Tween::Quintic: return t * t * t * t * t;
    case Tween::Sine: return 1 - std::cos(t * pi * 0.5f);
    case Tween::CubicBezier: {
        // Solve x(s) = t by bisection, return y(s).
        auto bez = [](float a, float b, float s) {
            // One coordinate of a cubic Bezier curve from 0 to 1 with control values a and b.
            return 3 * a * s * (1 - s) * (1 - s) + 3 * b * s * s * (1 - s) + s * s * s;
        };
        float lo = 0, hi = 1, s = t;
        // Elements 0 and 2 are the x controls, 1 and 3 the y controls. Bisection needs x to rise
        // with s, which holds for x controls within 0 to 1. Thirty halvings narrow s to about one
        // part in a billion.
        for (int i = 0; i < 30; ++i) {
            s = (lo + hi) / 2;
            if (bez(bz[0], bz[2], s) < t)
                lo = s;
            else
                hi = s;
        }
        return bez(bz[1], bz[3], s);
    }
    }
    return t;
}

float Tween::operator()(float t) const {
    // Keeps times before the start or after the end on the end points of the curve.
    t = std::clamp(t, 0.f, 1.f);
    // Direction has no effect here: a line is the same both ways, and the Bezier controls already
    // describe the whole curve.
    if (type == Linear || type == CubicBezier) return TweenIn(type, t, bezier);
    switch (direction) {
    case In: return TweenIn(type, t, bezier);
    // Plays the ease-in curve backwards and upside down: quadratic at 0.25 gives 1 - 0.75 * 0.75 =
    // 0.4375.
    case Out: return 1 - TweenIn(type, 1 - t, bezier);
    case InOut:
        // Each half runs the curve at double speed and half height, the second one mirrored, and
        // they meet at 0.5. Quadratic gives 0.125 at 0.25 and 0.875 at 0.75.
        return t < 0.5f ? 0.5f * TweenIn(type, 2 * t, bezier) : 0.5f + 0.5f * (1 - TweenIn(type, 2 - 2 * t, bezier));
    }
    return t;
}

} // namespace Rml
