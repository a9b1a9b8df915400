/*
 * Turns the text of decorator and filter properties into objects that draw or filter an element.
 * The two parsers split a value into function calls, find an instancer for each name through the
 * Factory and parse the arguments against that instancer's own property specification. The
 * instancers later build a shared Decorator or Filter from those properties. A decorator generates
 * data per element, draws with it and frees it through an opaque handle; a filter is compiled per
 * element. RegisterBuiltInEffects connects the names to the instancers and must run before such
 * properties are parsed.
 */
#include "console/rmlui/engine/decorator.h"

#include <limits>

#include "console/rmlui/engine/core.h"
#include "console/rmlui/engine/element.h"
#include "console/rmlui/engine/property_parsers.h"
#include "console/rmlui/engine/string_utilities.h"

namespace Rml {

namespace SU = StringUtilities;

EffectSpecification::EffectSpecification() : spec_(8) {}
EffectSpecification::~EffectSpecification() = default;
PropertyDefinition& EffectSpecification::RegisterProperty(const String& name, const String& default_value) {
    return spec_.RegisterProperty(name, default_value, false, false);
}
ShorthandId EffectSpecification::RegisterShorthand(const String& name, const String& names, ShorthandType type) {
    return spec_.RegisterShorthand(name, names, type);
}

Decorator::Decorator() = default;
Decorator::~Decorator() = default;
// Returns the index to pass to GetTexture; the first texture gets 0.
int Decorator::AddTexture(Texture texture) {
    textures_.push_back(std::move(texture));
    return int(textures_.size()) - 1;
}
// An index out of range gives an empty Texture, so callers need no bounds check.
Texture Decorator::GetTexture(int index) const {
    return index >= 0 && size_t(index) < textures_.size() ? textures_[size_t(index)] : Texture();
}
DecoratorInstancer::DecoratorInstancer() = default;
DecoratorInstancer::~DecoratorInstancer() = default;
Filter::Filter() = default;
Filter::~Filter() = default;
// By default a filter does not enlarge the painted area; one that draws outside the element has to
// override this.
void Filter::ExtendInkOverflow(Element*, Rectanglef&) const {}
FilterInstancer::FilterInstancer() = default;
FilterInstancer::~FilterInstancer() = default;

namespace {

// Splits "name(args) rest" items of a decorator or filter list.
bool SplitFunctions(const String& value, Vector<std::pair<String, String>>& out, StringList& trailing, char separator) {
    // Example with a comma separator: "image(a.png) border-box, linear-gradient(red, blue)" gives
    // the pairs image / "a.png" and linear-gradient / "red, blue", with trailing holding
    // "border-box" and an empty string.
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && (SU::IsWhitespace(value[i]) || value[i] == separator)) ++i;
        if (i >= value.size()) break;
        const size_t open = value.find('(', i);
        if (open == String::npos) return false;
        // Lower-cased because the Factory compares names exactly.
        const String name = SU::ToLower(SU::StripWhitespace(value.substr(i, open - i)));
        // Counts nesting so that the inner parentheses of an argument such as rgb(1, 2, 3) do not
        // end the function early.
        int depth = 0;
        size_t j = open;
        for (; j < value.size(); ++j) {
            if (value[j] == '(')
                ++depth;
            else if (value[j] == ')' && --depth == 0)
                break;
        }
        // Rejects an unclosed parenthesis and a call without a name.
        if (j >= value.size() || name.empty()) return false;
        out.push_back({name, value.substr(open + 1, j - open - 1)});
        i = j + 1;
        // Optional paint area keyword after a decorator.
        size_t k = i;
        while (k < value.size() && SU::IsWhitespace(value[k])) ++k;
        size_t e = k;
        while (e < value.size() && std::isalpha(static_cast<unsigned char>(value[e]))) ++e;
        String word = value.substr(k, e - k);
        // Continues over hyphens so that "border-box" is read as one word.
        if (e < value.size() && value[e] == '-') {
            while (e < value.size() && (std::isalpha(static_cast<unsigned char>(value[e])) || value[e] == '-')) ++e;
            word = value.substr(k, e - k);
        }
        // A word directly followed by a parenthesis is the next function's name, as sepia in
        // "blur(2px) sepia(1)". It is left in place for the next round of the loop.
        if (!word.empty() && (e >= value.size() || value[e] != '(')) {
            // Growing to the item count gives earlier items without a keyword an empty entry,
            // which keeps both lists aligned by index.
            trailing.resize(out.size());
            trailing.back() = word;
            i = e;
        }
    }
    // Does the same for items after the last keyword; callers index trailing by item without
    // checking.
    trailing.resize(out.size());
    return true;
}

bool ParseArguments(const PropertySpecification& spec, const String& shorthand, const String& args,
                    PropertyDictionary& out) {
    // Defaults go in first and arguments overwrite them, so "blur()" succeeds with default values
    // and later code finds each registered property set.
    spec.SetPropertyDefaults(out);
    if (SU::StripWhitespace(args).empty()) return true;
    const ShorthandDefinition* sh = spec.GetShorthand(shorthand);
    // Without this shorthand the specification has no way to assign arguments, so just the empty
    // argument list is accepted.
    if (!sh) return false;
    return spec.ParseShorthandDeclaration(out, sh->id, args);
}

// Accepts all of the list or none of it. The property is written after the loop, so a failure in
// any item leaves it untouched.
class DecoratorParser : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const Dictionary&) const override {
        auto list = std::make_shared<DecoratorDeclarationList>();
        // The text is kept as it was written, before stripping.
        list->value = value;
        const String v = SU::StripWhitespace(value);
        // "none" succeeds with an empty list, which is different from a parse failure.
        if (!v.empty() && v != "none") {
            Vector<std::pair<String, String>> items;
            StringList areas;
            if (!SplitFunctions(v, items, areas, ',')) return false;
            for (size_t i = 0; i < items.size(); ++i) {
                DecoratorInstancer* inst = Factory::GetDecoratorInstancer(items[i].first);
                if (!inst) return false;
                DecoratorDeclaration d;
                d.type = items[i].first;
                // The declaration keeps this borrowed pointer, so an instancer has to outlive the
                // styles that use it, even if it is unregistered.
                d.instancer = inst;
                if (!ParseArguments(inst->GetPropertySpecification(), "decorator", items[i].second, d.properties))
                    return false;
                // No keyword leaves the declaration's default paint area; any word other than
                // these three fails the whole value.
                const String& a = areas[i];
                if (a == "border-box")
                    d.paint_area = BoxArea::Border;
                else if (a == "padding-box")
                    d.paint_area = BoxArea::Padding;
                else if (a == "content-box")
                    d.paint_area = BoxArea::Content;
                else if (!a.empty())
                    return false;
                list->list.push_back(std::move(d));
            }
        }
        property.value = DecoratorsPtr(list);
        property.unit = Unit::DECORATOR;
        return true;
    }
};

// Like the decorator parser, but items are separated by whitespace. In "blur(2px), sepia(1)" the
// comma would become part of the second name, and the lookup would fail.
class FilterParser : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const Dictionary&) const override {
        auto list = std::make_shared<FilterDeclarationList>();
        list->value = value;
        const String v = SU::StripWhitespace(value);
        if (!v.empty() && v != "none") {
            Vector<std::pair<String, String>> items;
            StringList trailing;
            if (!SplitFunctions(v, items, trailing, ' ')) return false;
            for (size_t i = 0; i < items.size(); ++i) {
                // Filters take no paint area, so a word after the parentheses is an error.
                if (!trailing[i].empty()) return false;
                FilterInstancer* inst = Factory::GetFilterInstancer(items[i].first);
                if (!inst) return false;
                FilterDeclaration d;
                d.type = items[i].first;
                d.instancer = inst;
                if (!ParseArguments(inst->GetPropertySpecification(), "filter", items[i].second, d.properties))
                    return false;
                list->list.push_back(std::move(d));
            }
        }
        property.value = FiltersPtr(list);
        property.unit = Unit::FILTER;
        return true;
    }
};

// Built-in filters: one value handed to the render interface under the filter's name.
class BasicFilter : public Filter {
public:
    // Lengths are kept apart from the other parameters because units such as em have a pixel size
    // just for a given element; they are resolved at compile time.
    BasicFilter(String name, Dictionary params, Vector<std::pair<String, NumericValue>> lengths)
        : name_(std::move(name)), params_(std::move(params)), lengths_(std::move(lengths)) {}
    CompiledFilter CompileFilter(Element* element) const override {
        RenderManager* rm = element->GetRenderManager();
        if (!rm) return {};
        // Works on a copy, since one filter object can serve several elements that resolve the
        // lengths differently.
        Dictionary p = params_;
        for (const auto& [key, v] : lengths_) p[key] = element->ResolveLength(v);
        if (name_ == "drop-shadow") {
            // The renderer receives a single offset vector, so the two separate keys are folded
            // into it and removed.
            p["offset"] = Vector2f(Get(p, "offset-x", 0.f), Get(p, "offset-y", 0.f));
            p.erase("offset-x");
            p.erase("offset-y");
        }
        return rm->CompileFilter(name_, p);
    }
    void ExtendInkOverflow(Element* element, Rectanglef& r) const override {
        // Sums the reach of all lengths and grows the rectangle by that total. A drop shadow with
        // offsets 3px and -5px and sigma 2px gives 3 + 5 + 6 = 14px. Absolute values are used
        // because a negative offset also reaches outside, and three sigma covers nearly all of a
        // Gaussian blur.
        float grow = 0;
        for (const auto& [key, v] : lengths_) {
            const float px = std::fabs(element->ResolveLength(v));
            grow += key == "sigma" ? 3 * px : px;
        }
        r = r.Extend(grow);
    }

private:
    String name_;
    Dictionary params_;
    Vector<std::pair<String, NumericValue>> lengths_;
};

// One class serves four argument layouts. The constructor registers the properties for its kind
// and InstanceFilter reads them back under the same names, so the two switches must stay in step.
// The shorthand has to be called "filter", the name FilterParser passes to ParseArguments.
class BasicFilterInstancer : public FilterInstancer {
public:
    enum Kind { Value, Angle, Blur, DropShadow };
    explicit BasicFilterInstancer(Kind kind) : kind_(kind) {
        switch (kind) {
        case Value:
            // The default of 1 applies when the parentheses are empty, as in "grayscale()".
            RegisterProperty("value", "1").AddParser("number").AddParser("percent");
            RegisterShorthand("filter", "value", ShorthandType::FallThrough);
            break;
        case Angle:
            RegisterProperty("value", "0rad").AddParser("angle");
            RegisterShorthand("filter", "value", ShorthandType::FallThrough);
            break;
        case Blur:
            RegisterProperty("sigma", "0px").AddParser("length");
            RegisterShorthand("filter", "sigma", ShorthandType::FallThrough);
            break;
        case DropShadow:
            RegisterProperty("color", "black").AddParser("color");
            RegisterProperty("offset-x", "0px").AddParser("length");
            RegisterProperty("offset-y", "0px").AddParser("length");
            RegisterProperty("sigma", "0px").AddParser("length");
            // The order here is the order in which arguments are matched: "drop-shadow(red 2px 3px
            // 4px)" sets the colour, offsets 2px and 3px, and a sigma of 4px.
            RegisterShorthand("filter", "color, offset-x, offset-y, sigma", ShorthandType::FallThrough);
            break;
        }
    }
    SharedPtr<Filter> InstanceFilter(const String& name, const PropertyDictionary& props) override {
        const auto& spec = GetPropertySpecification();
        auto get = [&](const char* n) -> const Property* { return props.GetProperty(spec.GetPropertyId(n)); };
        Dictionary params;
        Vector<std::pair<String, NumericValue>> lengths;
        switch (kind_) {
        case Value: {
            const Property* p = get("value");
            if (!p) return nullptr;
            // Percentages become fractions, so 50% and 0.5 hand the renderer the same value.
            params["value"] = p->unit == Unit::PERCENT ? p->Get<float>() / 100.f : p->Get<float>();
            break;
        }
        case Angle: {
            const Property* p = get("value");
            if (!p) return nullptr;
            const float v = p->Get<float>();
            // The renderer gets radians: 90deg becomes about 1.571, while a value in radians
            // passes through unchanged.
            params["value"] = p->unit == Unit::DEG ? v * 3.14159265f / 180.f : v;
            break;
        }
        case Blur:
            if (!get("sigma")) return nullptr;
            // Stored with its unit, not as pixels, because no element is known yet.
            lengths.push_back({"sigma", get("sigma")->GetNumericValue()});
            break;
        case DropShadow:
            // Relies on all four properties being present, as they are once ParseArguments has
            // filled in the defaults.
            params["color"] = get("color")->value.Get<Colourb>();
            lengths.push_back({"offset-x", get("offset-x")->GetNumericValue()});
            lengths.push_back({"offset-y", get("offset-y")->GetNumericValue()});
            lengths.push_back({"sigma", get("sigma")->GetNumericValue()});
            break;
        }
        return MakeShared<BasicFilter>(name, params, lengths);
    }

private:
    Kind kind_;
};

// Gradients drawn by the render interface's shaders: linear-gradient(angle or "to" side, stops),
// radial-gradient([circle|ellipse] [at position], stops), conic-gradient([from angle] [at position], stops).
enum class GradientShape { Linear, Radial, Conic };

// Angles are in radians and grow clockwise from up, so the initial value points down.
struct GradientSpec {
    GradientShape shape = GradientShape::Linear;
    float angle = 3.14159265f;        // linear: direction (0 = up); conic: start angle
    bool circle = false;              // radial
    Vector2f position = {0.5f, 0.5f}; // radial and conic centre, as fractions of the box
    ColorStopList stops;
    bool repeating = false;
};

// Holds just the parsed gradient. Whatever depends on an element's size lives in Data, one per
// generated handle, so a single decorator can serve many elements.
class GradientDecorator : public Decorator {
public:
    explicit GradientDecorator(GradientSpec spec) : spec_(std::move(spec)) {}
    struct Data {
        Geometry geometry;
        CompiledShader shader;
    };
    // Positions, radii and the gradient line are computed for the current box and fixed in the
    // result, so a change of size needs new data. Without a render manager the handle is 0, which
    // the other two methods accept.
    DecoratorDataHandle GenerateElementData(Element* element, BoxArea area) const override {
        RenderManager* rm = element->GetRenderManager();
        if (!rm) return 0;
        const RenderBox box = element->GetRenderBox(area);
        const Vector2f size = box.GetFillSize();
        const Vector2f offset = box.GetFillOffset();
        // Ownership passes to the caller through the handle and ends in ReleaseElementData.
        auto* d = new Data;
        Mesh m;
        MeshUtilities::GenerateQuad(m, offset, size, ColourbPremultiplied(255, 255, 255, 255));
        // The gradient is evaluated in element-local pixels: the texture coordinate carries them.
        for (Vertex& v : m.vertices) v.tex_coord = v.position;
        d->geometry = rm->MakeGeometry(std::move(m));
        Dictionary p;
        const Vector2f centre = offset + size * spec_.position;
        const char* name = "linear-gradient";
        switch (spec_.shape) {
        case GradientShape::Linear: {
            // Gradient line through the centre at the angle, as long as the box needs.
            const float s = std::sin(spec_.angle), c = std::cos(spec_.angle);
            // Long enough for the end stops to fall exactly on the box's corners or sides. A 200
            // by 100 box at 90 degrees gives 200, with the line running from (0, 50) to (200, 50);
            // at 45 degrees it gives about 212.
            const float len = std::fabs(size.x * s) + std::fabs(size.y * c);
            const Vector2f mid = offset + size / 2.f;
            // Y grows downwards on screen, hence the minus: angle 0 gives (0, -1), which is up,
            // and 90 degrees gives (1, 0), to the right.
            const Vector2f dir = {s, -c};
            p["p0"] = mid - dir * (len / 2);
            p["p1"] = mid + dir * (len / 2);
            p["length"] = len;
            break;
        }
        case GradientShape::Radial: {
            name = "radial-gradient";
            // Farthest corner, as CSS does by default.
            const float dx = std::max(centre.x - offset.x, offset.x + size.x - centre.x);
            const float dy = std::max(centre.y - offset.y, offset.y + size.y - centre.y);
            // For a 200 by 100 box centred at 25% 50%, dx is 150 and dy is 50. A circle gets the
            // distance to that corner, about 158. An ellipse gets both values times the square
            // root of two, about 212 by 71, which makes it pass through the corner with the same
            // proportions.
            Vector2f radius =
                spec_.circle ? Vector2f(std::hypot(dx, dy)) : Vector2f(dx * 1.41421356f, dy * 1.41421356f);
            p["center"] = centre;
            p["radius"] = radius;
            break;
        }
        case GradientShape::Conic:
            name = "conic-gradient";
            p["center"] = centre;
            p["angle"] = spec_.angle;
            break;
        }
        // Repetition travels as a parameter; the repeating gradients use the same shader names as
        // the plain ones.
        p["repeating"] = spec_.repeating;
        p["color_stop_list"] = spec_.stops;
        d->shader = rm->CompileShader(name, p);
        return reinterpret_cast<DecoratorDataHandle>(d);
    }
    // Casts to the type allocated in GenerateElementData; deleting a null pointer does nothing.
    void ReleaseElementData(DecoratorDataHandle h) const override { delete reinterpret_cast<Data*>(h); }
    void RenderElement(Element* element, DecoratorDataHandle h) const override {
        if (!h) return;
        auto* d = reinterpret_cast<Data*>(h);
        // Translates by the border box whatever the paint area, because the offset of the area
        // within it is already in the vertices.
        d->geometry.Render(element->GetAbsoluteOffset(BoxArea::Border), {}, d->shader);
    }

private:
    GradientSpec spec_;
};

// A unit is required except for zero: "90deg" and "0" are accepted, "90" is not. On failure the
// output is left unchanged.
bool ParseAngle(const String& text, float& radians) {
    NumericValue n;
    if (!ParseNumericValue(text, n)) return false;
    if (n.unit == Unit::DEG)
        radians = n.number * 3.14159265f / 180.f;
    else if (n.unit == Unit::RAD)
        radians = n.number;
    else if (n.unit == Unit::NUMBER && n.number == 0)
        radians = 0;
    else
        return false;
    return true;
}

// "at <x> <y>" with keywords or percentages.
bool ParsePosition(const StringList& words, size_t from, Vector2f& out) {
    // Starting from the centre lets an omitted axis stay at one half, so "at left" means (0, 0.5).
    out = {0.5f, 0.5f};
    // Decides which axis a percentage fills. "25% 75%" gives (0.25, 0.75). In "top 30%" the
    // keyword touches only y, so the percentage still goes to x, giving (0.3, 0).
    bool x_set = false;
    for (size_t i = from; i < words.size(); ++i) {
        const String& w = words[i];
        if (w == "left")
            out.x = 0, x_set = true;
        else if (w == "right")
            out.x = 1, x_set = true;
        else if (w == "top")
            out.y = 0;
        else if (w == "bottom")
            out.y = 1;
        else if (w == "center") {
            // Counts as the x value when x is still open, so "center 30%" puts the percentage on y
            // and gives (0.5, 0.3).
            if (!x_set) x_set = true;
        } else {
            NumericValue n;
            // Pixel lengths are refused because the position is a fraction of a box whose size is
            // unknown here.
            if (!ParseNumericValue(w, n) || n.unit != Unit::PERCENT) return false;
            (x_set ? out.y : out.x) = n.number / 100.f;
            x_set = true;
        }
    }
    return true;
}

// Takes the arguments as one string and interprets them in InstanceDecorator. A malformed gradient
// is therefore turned away there, with a null result, and not by the argument property's string
// parser.
class GradientInstancer : public DecoratorInstancer {
public:
    GradientInstancer(GradientShape shape, bool repeating) : shape_(shape), repeating_(repeating) {
        RegisterProperty("arguments", "").AddParser("string");
        RegisterShorthand("decorator", "arguments", ShorthandType::RecursiveCommaSeparated);
    }
    SharedPtr<Decorator> InstanceDecorator(const String&, const PropertyDictionary& props,
                                           const DecoratorInstancerInterface&) override {
        const Property* p = props.GetProperty(GetPropertySpecification().GetPropertyId("arguments"));
        if (!p) return nullptr;
        StringList parts;
        SU::ExpandString(parts, p->Get<String>(), ',');
        GradientSpec spec;
        spec.shape = shape_;
        spec.repeating = repeating_;
        // Without a direction a linear gradient runs from top to bottom, and a conic one starts at
        // the top.
        spec.angle = shape_ == GradientShape::Linear ? 3.14159265f : 0.f;
        size_t first = 0;
        if (!parts.empty()) {
            const String a = SU::ToLower(parts[0]);
            StringList words;
            SU::SplitWhitespace(words, a);
            Colourb probe;
            // The first part is a direction or shape unless it begins with a colour. For "red,
            // blue" first stays 0 and both parts are stops; for "90deg, red, blue" it becomes 1
            // and the stops start after the angle.
            if (!words.empty() && !ParseColour(words[0], probe)) {
                first = 1;
                if (shape_ == GradientShape::Linear) {
                    // Searching backwards from position 0 can match just at the start, which makes
                    // this a prefix test.
                    if (a.rfind("to ", 0) == 0) {
                        const String dir = SU::StripWhitespace(a.substr(3));
                        // The phrase is compared as a whole, so each corner is listed in both word
                        // orders.
                        static const std::pair<const char*, float> kDirs[] = {{"top", 0.f},
                                                                              {"right", 90.f},
                                                                              {"bottom", 180.f},
                                                                              {"left", 270.f},
                                                                              {"top right", 45.f},
                                                                              {"right top", 45.f},
                                                                              {"bottom right", 135.f},
                                                                              {"right bottom", 135.f},
                                                                              {"bottom left", 225.f},
                                                                              {"left bottom", 225.f},
                                                                              {"top left", 315.f},
                                                                              {"left top", 315.f}};
                        bool found = false;
                        for (auto& [name, deg] : kDirs)
                            if (dir == name) spec.angle = deg * 3.14159265f / 180.f, found = true;
                        if (!found) return nullptr;
                    } else if (!ParseAngle(a, spec.angle)) {
                        return nullptr;
                    }
                } else {
                    // Walks the optional words in a fixed order: shape or start angle, then
                    // position. With "circle at 25% 50%" the shape is consumed, "at" is found at
                    // index 1 and ParsePosition reads from index 2.
                    size_t i = 0;
                    if (shape_ == GradientShape::Radial && i < words.size() &&
                        (words[i] == "circle" || words[i] == "ellipse"))
                        spec.circle = words[i++] == "circle";
                    // Requires a word after "from"; a lone "from" falls through to the next check
                    // and is rejected there.
                    if (shape_ == GradientShape::Conic && i + 1 < words.size() && words[i] == "from") {
                        if (!ParseAngle(words[i + 1], spec.angle)) return nullptr;
                        i += 2;
                    }
                    if (i < words.size()) {
                        if (words[i] != "at" || !ParsePosition(words, i + 1, spec.position)) return nullptr;
                    }
                }
            }
        }
        for (size_t i = first; i < parts.size(); ++i) {
            StringList words;
            SU::SplitWhitespace(words, parts[i]);
            Colourb c;
            if (words.empty() || !ParseColour(words[0], c)) return nullptr;
            // NaN marks a stop without a position until the spreading step below fills it in.
            // Colours are premultiplied here, ahead of the renderer.
            ColorStop stop{c.ToPremultiplied(), std::numeric_limits<float>::quiet_NaN()};
            NumericValue pos;
            if (words.size() > 1 && ParseNumericValue(words[1], pos)) {
                // Positions are fractions of the gradient: 25% gives 0.25, and in a conic gradient
                // 90deg gives 0.25 of the turn. Other units are refused.
                if (pos.unit == Unit::PERCENT)
                    stop.position = pos.number / 100.f;
                else if (pos.unit == Unit::DEG && shape_ == GradientShape::Conic)
                    stop.position = pos.number / 360.f;
                else
                    return nullptr;
            }
            spec.stops.push_back(stop);
        }
        // Also protects the front and back accesses below, which need at least one stop.
        if (spec.stops.empty()) return nullptr;
        // Unplaced stops are spread evenly between their placed neighbours.
        auto& stops = spec.stops;
        // Both ends are placed first so that each run of unplaced stops has a known neighbour on
        // either side. A single unplaced stop ends up at 0.
        if (std::isnan(stops.front().position)) stops.front().position = 0;
        if (std::isnan(stops.back().position)) stops.back().position = 1;
        for (size_t i = 1; i < stops.size(); ++i) {
            if (!std::isnan(stops[i].position)) continue;
            // Looks for the next placed stop; the search ends because the last one has a position.
            // With stops at 0, unset, unset and 0.9, i is 1 and j is 3, and the two gaps become
            // 0.3 and 0.6.
            size_t j = i;
            while (std::isnan(stops[j].position)) ++j;
            const float a = stops[i - 1].position, b = stops[j].position;
            for (size_t k = i; k < j; ++k) stops[k].position = a + (b - a) * float(k - i + 1) / float(j - i + 1);
        }
        return MakeShared<GradientDecorator>(std::move(spec));
    }

private:
    GradientShape shape_;
    bool repeating_;
};

// image(source [fill|contain|cover]): a texture stretched or fitted into the painting area.
class ImageDecorator : public Decorator {
public:
    // The fit value is 0 for fill, 1 for contain and 2 for cover.
    ImageDecorator(Texture texture, int fit) : fit_(fit) { AddTexture(std::move(texture)); }
    DecoratorDataHandle GenerateElementData(Element* element, BoxArea area) const override {
        RenderManager* rm = element->GetRenderManager();
        if (!rm) return 0;
        const RenderBox box = element->GetRenderBox(area);
        const Vector2f size = box.GetFillSize();
        const Vector2i tex = GetTexture().GetDimensions();
        Vector2f pos = box.GetFillOffset(), quad = size, uv0 = {0, 0}, uv1 = {1, 1};
        // An empty box or a texture without dimensions takes the plain stretched quad, which
        // avoids dividing by zero below.
        if (fit_ != 0 && tex.x > 0 && tex.y > 0 && size.x > 0 && size.y > 0) {
            const float sx = size.x / float(tex.x), sy = size.y / float(tex.y);
            // A 100 by 50 texture in a 200 by 200 box has factors 2 and 4. Contain uses 2 and
            // draws 200 by 100, 50 pixels from the top. Cover uses 4, giving 400 by 200 with 100
            // pixels overhanging on the left and right.
            const float scale = fit_ == 1 ? std::min(sx, sy) : std::max(sx, sy);
            const Vector2f drawn = Vector2f(float(tex.x), float(tex.y)) * scale;
            // Centres the image, rounding down to whole pixels; the offset is negative where the
            // image overhangs.
            const Vector2f o = {std::floor((size.x - drawn.x) / 2), std::floor((size.y - drawn.y) / 2)};
            // Clips the drawn area to the box, and the texture coordinates follow. In the cover
            // example a is (0, 0), b is (200, 200), and u runs from 0.25 to 0.75.
            const Vector2f a = {std::max(0.f, o.x), std::max(0.f, o.y)};
            const Vector2f b = {std::min(size.x, o.x + drawn.x), std::min(size.y, o.y + drawn.y)};
            uv0 = (a - o) / drawn;
            uv1 = (b - o) / drawn;
            pos += a;
            quad = b - a;
        }
        const auto& cv = element->GetComputedValues();
        Mesh m;
        // Image colour and opacity are fixed in the vertices, so a change to either needs newly
        // generated data.
        MeshUtilities::GenerateQuad(m, pos, quad, cv.image_color().ToPremultiplied(cv.opacity()), uv0, uv1);
        return reinterpret_cast<DecoratorDataHandle>(new Geometry(rm->MakeGeometry(std::move(m))));
    }
    void ReleaseElementData(DecoratorDataHandle h) const override { delete reinterpret_cast<Geometry*>(h); }
    void RenderElement(Element* element, DecoratorDataHandle h) const override {
        if (h) reinterpret_cast<Geometry*>(h)->Render(element->GetAbsoluteOffset(BoxArea::Border), GetTexture());
    }

private:
    int fit_;
};

class ImageInstancer : public DecoratorInstancer {
public:
    ImageInstancer() {
        source_ = RegisterProperty("image", "").AddParser("string").GetId();
        // The keyword parser yields the position in this list, and ImageDecorator compares against
        // those numbers. Reordering the words would change what each one does.
        fit_ = RegisterProperty("fit", "fill").AddParser("keyword", "fill, contain, cover").GetId();
        RegisterShorthand("decorator", "image, fit", ShorthandType::FallThrough);
    }
    SharedPtr<Decorator> InstanceDecorator(const String&, const PropertyDictionary& props,
                                           const DecoratorInstancerInterface& iface) override {
        const Property* src = props.GetProperty(source_);
        // The source has no usable default, so "image()" creates no decorator.
        if (!src || src->Get<String>().empty()) return nullptr;
        Texture t = iface.GetTexture(src->Get<String>());
        if (!t) return nullptr;
        const Property* fit = props.GetProperty(fit_);
        return MakeShared<ImageDecorator>(t, fit ? fit->Get<int>() : 0);
    }

private:
    PropertyId source_, fit_;
};

} // namespace

// Runs from Initialise and again from Shutdown, so it must tolerate repeated calls: parsers are
// registered once, while the Factory entries are simply written again.
void RegisterBuiltInEffects() {
    static bool parsers = false;
    if (!parsers) {
        RegisterPropertyParser("decorator", MakeUnique<DecoratorParser>());
        RegisterPropertyParser("filter", MakeUnique<FilterParser>());
        parsers = true;
    }
    // Static storage keeps the instancers alive until the process exits, as the Factory and parsed
    // declarations hold raw pointers to them.
    static BasicFilterInstancer value(BasicFilterInstancer::Value), angle(BasicFilterInstancer::Angle),
        blur(BasicFilterInstancer::Blur), shadow(BasicFilterInstancer::DropShadow);
    // These names can share one instancer because the name reaches InstanceFilter and is passed on
    // to the renderer with the value.
    for (const char* n : {"opacity", "brightness", "contrast", "invert", "grayscale", "sepia", "saturate"})
        Factory::RegisterFilterInstancer(n, &value);
    Factory::RegisterFilterInstancer("hue-rotate", &angle);
    Factory::RegisterFilterInstancer("blur", &blur);
    Factory::RegisterFilterInstancer("drop-shadow", &shadow);
    // Shape and repetition are fixed at construction and the name is ignored when instancing, so
    // each gradient name needs its own object.
    static GradientInstancer linear(GradientShape::Linear, false), repeating_linear(GradientShape::Linear, true),
        radial(GradientShape::Radial, false), repeating_radial(GradientShape::Radial, true),
        conic(GradientShape::Conic, false), repeating_conic(GradientShape::Conic, true);
    Factory::RegisterDecoratorInstancer("linear-gradient", &linear);
    Factory::RegisterDecoratorInstancer("repeating-linear-gradient", &repeating_linear);
    Factory::RegisterDecoratorInstancer("radial-gradient", &radial);
    Factory::RegisterDecoratorInstancer("repeating-radial-gradient", &repeating_radial);
    Factory::RegisterDecoratorInstancer("conic-gradient", &conic);
    Factory::RegisterDecoratorInstancer("repeating-conic-gradient", &repeating_conic);
    static ImageInstancer image;
    Factory::RegisterDecoratorInstancer("image", &image);
}

} // namespace Rml
