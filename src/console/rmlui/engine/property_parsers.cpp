/*
 * Turns the text of style declarations into typed property values. One parser object per kind of
 * value sits in a process-wide table under a name such as "length" or "keyword", and callers look
 * it up by that name and then call ParseValue. The parsers share the free functions for numbers,
 * colours, times, tweens and shadows, which can also be called directly. Failure is reported by
 * returning false, and a parser writes to the property only once the whole text has been accepted.
 * The table is the only shared mutable state and is guarded by its mutex; parsing itself works on
 * locals.
 */
#include "console/rmlui/engine/property_parsers.h"

#include <cstring>
#include <mutex>

#include "console/rmlui/engine/string_utilities.h"
#include "console/rmlui/engine/style_sheet_specification.h"

namespace Rml {

namespace SU = StringUtilities;

// Lets strtod take the longest number at the start and requires the rest to equal a known unit
// exactly. "12px" gives 12 and PX, "1.5" gives 1.5 and NUMBER, and "10 px" fails because the
// suffix keeps its space. The output is written only on success.
bool ParseNumericValue(const String& text, NumericValue& out) {
    const String v = SU::ToLower(SU::StripWhitespace(text));
    if (v.empty()) return false;
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    // An unmoved end pointer means there was no number at all. The finite check is needed because
    // strtod also accepts "inf" and "nan" and returns infinity for an overflow such as "1e999".
    if (end == v.c_str() || !std::isfinite(d)) return false;
    const String suffix = v.substr(size_t(end - v.c_str()));
    // The empty suffix in the first entry is what makes a bare number valid. The comparison covers
    // the whole suffix, so the order of entries does not matter and "em" cannot match "rem".
    static const std::pair<const char*, Unit> kUnits[] = {
        {"", Unit::NUMBER}, {"px", Unit::PX},   {"dp", Unit::DP},   {"vw", Unit::VW},
        {"vh", Unit::VH},   {"x", Unit::X},     {"em", Unit::EM},   {"rem", Unit::REM},
        {"in", Unit::INCH}, {"cm", Unit::CM},   {"mm", Unit::MM},   {"pt", Unit::PT},
        {"pc", Unit::PC},   {"deg", Unit::DEG}, {"rad", Unit::RAD}, {"%", Unit::PERCENT}};
    for (auto& [name, unit] : kUnits)
        if (suffix == name) {
            out = {float(d), unit};
            return true;
        }
    return false;
}

namespace {

// Serves all numeric kinds through a mask of accepted units. The optional zero unit is given to a
// bare 0 when the mask has lengths but no plain numbers.
class NumberParser : public PropertyParser {
public:
    explicit NumberParser(Unit units, Unit zero_unit = Unit::UNKNOWN) : units_(units), zero_unit_(zero_unit) {}
    bool ParseValue(Property& property, const String& value, const Dictionary&) const override {
        NumericValue n;
        if (!ParseNumericValue(value, n)) return false;
        // Entered only when the mask lacks NUMBER. For "length", "0" becomes 0 PX, while "5" is
        // accepted but keeps unit NUMBER, so readers of lengths must expect that unit too. For
        // "angle", "2" becomes 2 RAD. For "percent", a bare number is rejected.
        if (n.unit == Unit::NUMBER && !Any(units_ & Unit::NUMBER)) {
            // Plain numbers stand for pixels in lengths and radians in angles.
            if (Any(units_ & Unit::PX))
                n.unit = zero_unit_ != Unit::UNKNOWN && n.number == 0 ? zero_unit_ : Unit::NUMBER;
            else if (Any(units_ & Unit::RAD))
                n.unit = Unit::RAD;
            else
                return false;
        } else if (!Any(units_ & n.unit)) {
            return false;
        }
        property.value = n.number;
        property.unit = n.unit;
        return true;
    }

private:
    Unit units_;
    Unit zero_unit_;
};

// The property's parameters are the keyword table, mapping a word to its integer. The text is
// lowercased before the lookup, so keys must be registered in lower case to be found.
class KeywordParser : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const Dictionary& parameters) const override {
        auto it = parameters.find(SU::ToLower(SU::StripWhitespace(value)));
        if (it == parameters.end()) return false;
        property.value = it->second.Get<int>();
        property.unit = Unit::KEYWORD;
        return true;
    }
};

class StringParser : public PropertyParser {
public:
    // Accepts every text, even an empty one, so it never rejects a value. One pair of matching
    // outer quotes is removed; the size check keeps a lone quote character from counting as a
    // pair. Escapes are not interpreted.
    bool ParseValue(Property& property, const String& value, const Dictionary&) const override {
        String v = SU::StripWhitespace(value);
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
        property.value = v;
        property.unit = Unit::STRING;
        return true;
    }
};

class ColourParser : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const Dictionary&) const override {
        Colourb c;
        if (!ParseColour(value, c)) return false;
        property.value = c;
        property.unit = Unit::COLOUR;
        return true;
    }
};

class TransformParser : public PropertyParser {
public:
    // Reads a run of functions such as "translate(10px, 5px) rotate(45deg)" into primitives in
    // written order. Both "none" and an empty text give a transform without primitives. One bad
    // function rejects the whole value.
    bool ParseValue(Property& property, const String& value, const Dictionary&) const override {
        const String v = SU::ToLower(SU::StripWhitespace(value));
        auto t = std::make_shared<Transform>();
        if (v != "none") {
            size_t i = 0;
            while (i < v.size()) {
                while (i < v.size() && SU::IsWhitespace(v[i])) ++i;
                if (i >= v.size()) break;
                const size_t open = v.find('(', i);
                const size_t close = v.find(')', i);
                // A closing bracket before the opening one means the name is malformed. The first
                // closing bracket ends the argument list, so arguments cannot contain brackets.
                if (open == String::npos || close == String::npos || close < open) return false;
                const String name = SU::StripWhitespace(v.substr(i, open - i));
                StringList args;
                SU::ExpandString(args, v.substr(open + 1, close - open - 1), ',');
                // Arguments may also be separated by spaces alone: "scale(2 3)" arrives as one
                // piece and is split here into 2 and 3.
                if (args.size() == 1 && args[0].find(' ') != String::npos) {
                    StringList ws;
                    SU::SplitWhitespace(ws, args[0]);
                    args = ws;
                }
                TransformPrimitive p;
                static const std::pair<const char*, TransformPrimitive::Kind> kKinds[] = {
                    {"translate", TransformPrimitive::Translate},   {"translatex", TransformPrimitive::TranslateX},
                    {"translatey", TransformPrimitive::TranslateY}, {"scale", TransformPrimitive::Scale},
                    {"scalex", TransformPrimitive::ScaleX},         {"scaley", TransformPrimitive::ScaleY},
                    {"rotate", TransformPrimitive::Rotate},         {"rotatez", TransformPrimitive::Rotate},
                    {"matrix", TransformPrimitive::Matrix}};
                bool known = false;
                for (auto& [n, k] : kKinds)
                    if (name == n) {
                        p.kind = k;
                        known = true;
                    }
                // The upper limit matches the size of TransformPrimitive::values; without it the
                // loop below would write past the array.
                if (!known || args.empty() || args.size() > 6) return false;
                for (const String& a : args) {
                    NumericValue nv;
                    if (!ParseNumericValue(a, nv)) return false;
                    // Bare numbers get their unit here, so "translate(10, 5)" means pixels and
                    // "rotate(1.5)" radians. Scale and matrix arguments stay plain numbers.
                    if (nv.unit == Unit::NUMBER && p.kind <= TransformPrimitive::TranslateY) nv.unit = Unit::PX;
                    if (nv.unit == Unit::NUMBER && p.kind == TransformPrimitive::Rotate) nv.unit = Unit::RAD;
                    p.values[p.count++] = nv;
                }
                // A matrix is only defined with all six numbers. Other functions may have fewer,
                // so count tells "translate(10px)" from "translate(10px, 5px)".
                if (p.kind == TransformPrimitive::Matrix && p.count != 6) return false;
                t->primitives.push_back(p);
                i = close + 1;
            }
        }
        property.value = TransformPtr(t);
        property.unit = Unit::TRANSFORM;
        return true;
    }
};

class TransitionParser : public PropertyParser {
public:
    // Each comma-separated item names one or more properties, or "all", with times and a tween in
    // free order. The list is built aside and attached at the end, so a rejected item leaves the
    // property as it was.
    bool ParseValue(Property& property, const String& value, const Dictionary&) const override {
        auto list = std::make_shared<TransitionList>();
        const String v = SU::StripWhitespace(value);
        if (v == "none") {
            property.value = TransitionListPtr(list);
            property.unit = Unit::TRANSITION;
            return true;
        }
        list->none = false;
        StringList items;
        SU::ExpandString(items, v, ',');
        for (const String& item : items) {
            StringList words;
            SU::SplitWhitespace(words, item);
            Transition t;
            t.tween = {};
            StringList names;
            int times = 0;
            for (const String& w : words) {
                float secs;
                Tween tw;
                // The kind of a word is found by trying the readings in turn, with property names
                // last. The first time is the duration and a later one the delay, so "opacity
                // 200ms ease-out 0.1s" gives a duration of 0.2 and a delay of 0.1.
                if (ParseTime(w, secs)) {
                    (times++ == 0 ? t.duration : t.delay) = secs;
                } else if (ParseTween(w, tw)) {
                    t.tween = tw;
                } else if (w == "all") {
                    list->all = true;
                } else {
                    const PropertyId id = StyleSheetSpecification::GetPropertyId(w);
                    if (id == PropertyId::Invalid) {
                        // A shorthand transitions every property it sets.
                        const ShorthandDefinition* sh = StyleSheetSpecification::GetShorthandDefinition(w);
                        if (!sh) return false;
                        for (const auto& it : sh->items)
                            if (it.kind == ShorthandItem::Property) {
                                // The copy carries only what was read so far. In "margin 0.3s" the
                                // name comes first, so duration and delay are still 0 here and are
                                // filled in once all words are read.
                                Transition copy = t;
                                copy.id = it.property_id;
                                list->transitions.push_back(copy);
                            }
                        names.push_back(w);
                        continue;
                    }
                    t.id = id;
                    names.push_back(w);
                }
            }
            // The entry for "all" normally has an Invalid id and carries just the timing. Leaving
            // early also skips the check for names, which "all" does not add to.
            if (list->all) {
                list->transitions.push_back(t);
                continue;
            }
            // Apply the timing read after the names to shorthand expansions too.
            for (auto& tr : list->transitions)
                if (tr.duration == 0 && tr.delay == 0) {
                    tr.duration = t.duration;
                    tr.delay = t.delay;
                    tr.tween = t.tween;
                }
            // Added after the loop above because t already has its final timing. Shorthands leave
            // t.id Invalid and add nothing here.
            if (t.id != PropertyId::Invalid) list->transitions.push_back(t);
            // An item with only times or a tween, such as "0.3s ease", has nothing to animate and
            // is rejected.
            if (names.empty()) return false;
        }
        property.value = TransitionListPtr(list);
        property.unit = Unit::TRANSITION;
        return true;
    }
};

class AnimationParser : public PropertyParser {
public:
    // Reads items such as "pulse 2s infinite alternate": duration 2, num_iterations -1, alternate
    // set, name "pulse". The value "none" gives an empty list.
    bool ParseValue(Property& property, const String& value, const Dictionary&) const override {
        auto list = std::make_shared<AnimationList>();
        const String v = SU::StripWhitespace(value);
        if (v != "none") {
            StringList items;
            SU::ExpandString(items, v, ',');
            for (const String& item : items) {
                StringList words;
                SU::SplitWhitespace(words, item);
                Animation a;
                int times = 0;
                for (const String& w : words) {
                    float secs;
                    Tween tw;
                    // The time test must come before the digit test, or "2s" would be read as two
                    // iterations. A plain count is raised to at least 1, so "0" plays once. Any
                    // word not recognised becomes the name, and a later one replaces it; reserved
                    // words like "paused" can therefore not be names.
                    if (ParseTime(w, secs))
                        (times++ == 0 ? a.duration : a.delay) = secs;
                    else if (ParseTween(w, tw))
                        a.tween = tw;
                    else if (w == "infinite")
                        a.num_iterations = -1;
                    else if (w == "alternate")
                        a.alternate = true;
                    else if (w == "paused")
                        a.paused = true;
                    else if (std::isdigit(static_cast<unsigned char>(w[0])))
                        a.num_iterations = std::max(1, std::atoi(w.c_str()));
                    else
                        a.name = w;
                }
                if (a.name.empty()) return false;
                list->animations.push_back(a);
            }
        }
        property.value = AnimationListPtr(list);
        property.unit = Unit::ANIMATION;
        return true;
    }
};

class BoxShadowParser : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const Dictionary&) const override {
        Vector<BoxShadow> shadows;
        if (!ParseBoxShadows(value, shadows)) return false;
        // The parse above only validates. The property keeps the text, so whoever needs the
        // shadows runs ParseBoxShadows on it again.
        property.value = SU::StripWhitespace(value);
        property.unit = Unit::BOXSHADOW;
        return true;
    }
};

// The constructor fills in the built-in parsers, so they are present before the first lookup. The
// mutex guards the map, not the parsers, which are called without it.
struct ParserTable {
    std::mutex mutex;
    UnorderedMap<String, UniquePtr<PropertyParser>> parsers;
    ParserTable() {
        parsers["number"] = MakeUnique<NumberParser>(Unit::NUMBER);
        parsers["length"] = MakeUnique<NumberParser>(Unit::LENGTH, Unit::PX);
        parsers["length_percent"] = MakeUnique<NumberParser>(Unit::LENGTH_PERCENT, Unit::PX);
        // This mask includes NUMBER, so a bare number is kept as it is, zero included, and no zero
        // unit is needed.
        parsers["number_length_percent"] = MakeUnique<NumberParser>(Unit::NUMBER_LENGTH_PERCENT);
        parsers["angle"] = MakeUnique<NumberParser>(Unit::ANGLE);
        parsers["percent"] = MakeUnique<NumberParser>(Unit::PERCENT);
        parsers["keyword"] = MakeUnique<KeywordParser>();
        parsers["string"] = MakeUnique<StringParser>();
        parsers["color"] = MakeUnique<ColourParser>();
        parsers["transform"] = MakeUnique<TransformParser>();
        parsers["transition"] = MakeUnique<TransitionParser>();
        parsers["animation"] = MakeUnique<AnimationParser>();
        parsers["box_shadow"] = MakeUnique<BoxShadowParser>();
    }
};
// A function-local static is built on first use, and C++ makes that construction thread-safe. It
// also lets static initialisers elsewhere use the table regardless of their order.
ParserTable& Table() {
    static ParserTable table;
    return table;
}

// The result is negative for a character that is not a hex digit, which is what ParseColour tests
// for.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Returns null for an unknown name. The lock ends with the lookup, but the parser is a separate
// heap object, so adding other names does not move it and the pointer stays usable until its own
// entry is replaced.
const PropertyParser* GetPropertyParser(const String& name) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.parsers.find(name);
    return it == t.parsers.end() ? nullptr : it->second.get();
}
// Registering a name again destroys the parser it had, and pointers obtained earlier for that name
// become invalid. Replace a parser before anything has looked it up.
void RegisterPropertyParser(const String& name, UniquePtr<PropertyParser> parser) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    t.parsers[name] = std::move(parser);
}

// Accepts hex notation, rgb() and rgba(), and a fixed set of names, all without regard to case.
// The output is written only on success.
bool ParseColour(const String& text, Colourb& out) {
    const String v = SU::ToLower(SU::StripWhitespace(text));
    if (v.empty()) return false;
    if (v[0] == '#') {
        const String h = v.substr(1);
        int d[8];
        // Stops at eight digits to stay within the array. Longer texts then fall to the default
        // case, and each valid case reads only as many digits as were filled in.
        for (size_t i = 0; i < h.size() && i < 8; ++i)
            if ((d[i] = HexDigit(h[i])) < 0) return false;
        // In the short forms a digit is doubled, which equals multiplying by 17: "#f80" gives 255,
        // 136, 0, the same as "#ff8800". Alpha is 255 unless the text has a fourth component.
        switch (h.size()) {
        case 3: out = Colourb(byte(d[0] * 17), byte(d[1] * 17), byte(d[2] * 17), 255); return true;
        case 4: out = Colourb(byte(d[0] * 17), byte(d[1] * 17), byte(d[2] * 17), byte(d[3] * 17)); return true;
        case 6: out = Colourb(byte(d[0] * 16 + d[1]), byte(d[2] * 16 + d[3]), byte(d[4] * 16 + d[5]), 255); return true;
        case 8:
            out =
                Colourb(byte(d[0] * 16 + d[1]), byte(d[2] * 16 + d[3]), byte(d[4] * 16 + d[5]), byte(d[6] * 16 + d[7]));
            return true;
        default: return false;
        }
    }
    const size_t open = v.find('(');
    if (open != String::npos) {
        const String fn = SU::StripWhitespace(v.substr(0, open));
        if (v.back() != ')' || (fn != "rgb" && fn != "rgba")) return false;
        String inner = v.substr(open + 1, v.size() - open - 2);
        for (char& c : inner)
            if (c == '/') c = ',';
        StringList parts;
        if (inner.find(',') != String::npos)
            SU::ExpandString(parts, inner, ',');
        else
            SU::SplitWhitespace(parts, inner);
        if (parts.size() != 3 && parts.size() != 4) return false;
        float ch[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < parts.size(); ++i) {
            NumericValue n;
            if (!ParseNumericValue(parts[i], n)) return false;
            // Channels are collected on a 0 to 255 scale. 100% becomes 255, and an alpha written
            // with a decimal point and at most 1 counts as a fraction, so 0.5 becomes 127.5.
            if (n.unit == Unit::PERCENT)
                ch[i] = n.number * 2.55f;
            else if (n.unit == Unit::NUMBER)
                ch[i] = (i == 3 && n.number <= 1.f && parts[i].find('.') != String::npos) ? n.number * 255.f : n.number;
            else
                return false;
        }
        // Covers a whole-number alpha in rgba(): "rgba(0, 0, 0, 1)" is opaque, where without this
        // step 1 would stay 1 out of 255. Larger values such as 128 are left on the 0 to 255
        // scale.
        if (parts.size() == 4 && fn == "rgba" && parts[3].find('.') == String::npos && ch[3] <= 1.f) ch[3] *= 255.f;
        // Clamping comes first because converting an out-of-range float to a byte is undefined.
        // Adding 0.5 rounds to nearest, so 127.5 becomes 128, while 255.5 still truncates to 255.
        out = Colourb(byte(std::clamp(ch[0], 0.f, 255.f) + 0.5f), byte(std::clamp(ch[1], 0.f, 255.f) + 0.5f),
                      byte(std::clamp(ch[2], 0.f, 255.f) + 0.5f), byte(std::clamp(ch[3], 0.f, 255.f) + 0.5f));
        return true;
    }
    // The values follow CSS, where "green" is the half-bright 0, 128, 0 and "lime" is the full 0,
    // 255, 0.
    static const std::pair<const char*, Colourb> kNamed[] = {
        {"transparent", {0, 0, 0, 0}}, {"black", {0, 0, 0}},       {"white", {255, 255, 255}},
        {"red", {255, 0, 0}},          {"green", {0, 128, 0}},     {"lime", {0, 255, 0}},
        {"blue", {0, 0, 255}},         {"yellow", {255, 255, 0}},  {"cyan", {0, 255, 255}},
        {"aqua", {0, 255, 255}},       {"magenta", {255, 0, 255}}, {"fuchsia", {255, 0, 255}},
        {"gray", {128, 128, 128}},     {"grey", {128, 128, 128}},  {"silver", {192, 192, 192}},
        {"maroon", {128, 0, 0}},       {"navy", {0, 0, 128}},      {"olive", {128, 128, 0}},
        {"purple", {128, 0, 128}},     {"teal", {0, 128, 128}},    {"orange", {255, 165, 0}}};
    for (auto& [name, c] : kNamed)
        if (v == name) {
            out = c;
            return true;
        }
    return false;
}

// Replaces the contents of out. An empty text or "none" is valid and gives no shadows. After a
// false return, out may still hold the shadows read before the bad one, so ignore it.
bool ParseBoxShadows(const String& value, Vector<BoxShadow>& out) {
    out.clear();
    const String v = SU::ToLower(SU::StripWhitespace(value));
    if (v.empty() || v == "none") return true;
    StringList items;
    SU::ExpandString(items, v, ',');
    for (const String& item : items) {
        StringList words;
        SU::SplitWhitespace(words, item);
        BoxShadow shadow;
        // Lengths are assigned by position, so "2px 4px 6px" sets the offsets to 2 and 4 and the
        // blur to 6. The colour and "inset" may stand anywhere between them.
        NumericValue* lengths[] = {&shadow.offset_x, &shadow.offset_y, &shadow.blur, &shadow.spread};
        int count = 0;
        for (const String& w : words) {
            NumericValue n;
            if (w == "inset")
                shadow.inset = true;
            else if (ParseNumericValue(w, n) && (Any(n.unit & Unit::LENGTH) || n.unit == Unit::NUMBER)) {
                // Keeps count within the four slots; a fifth length rejects the value.
                if (count >= 4) return false;
                // Bare numbers are pixels here, so "0 2 4" needs no units.
                if (n.unit == Unit::NUMBER) n.unit = Unit::PX;
                *lengths[count++] = n;
            } else if (!ParseColour(w, shadow.colour)) {
                return false;
            }
        }
        // Both offsets are required; blur and spread are optional.
        if (count < 2) return false;
        out.push_back(shadow);
    }
    return true;
}

// Gives seconds. A suffix is required, so a bare "0" is not a time, which lets the animation
// parser read plain numbers as iteration counts.
bool ParseTime(const String& text, float& out) {
    NumericValue n;
    String v = SU::ToLower(SU::StripWhitespace(text));
    float scale = 1;
    // "ms" has to be tested first, since "200ms" also ends in "s". It becomes 200 * 0.001, about
    // 0.2. The size checks ensure that something is left in front of the suffix.
    if (v.size() > 2 && v.compare(v.size() - 2, 2, "ms") == 0) {
        v.resize(v.size() - 2);
        scale = 0.001f;
    } else if (v.size() > 1 && v.back() == 's') {
        v.pop_back();
    } else {
        return false;
    }
    // What remains must be a plain number, so a second unit as in "3pxs" fails, and so does a
    // negative time.
    if (!ParseNumericValue(v, n) || n.unit != Unit::NUMBER || n.number < 0) return false;
    out = n.number * scale;
    return true;
}

// Recognises the CSS easing names, cubic-bezier() and names built from a curve and a direction,
// such as "cubic-in-out". The output is untouched on failure, so callers can try a word here and
// go on to other readings.
bool ParseTween(const String& text, Tween& out) {
    const String v = SU::ToLower(SU::StripWhitespace(text));
    // Linear is the same in every direction; its directed names are accepted as well.
    if (v == "linear" || v == "linear-in" || v == "linear-out" || v == "linear-in-out") {
        out = Tween{};
        return true;
    }
    // Resets the whole tween first so no earlier type or direction remains, and returns true so
    // that callers can return its result directly.
    auto bezier = [&](float a, float b, float c, float d) {
        out = Tween{};
        out.type = Tween::CubicBezier;
        out.bezier[0] = a;
        out.bezier[1] = b;
        out.bezier[2] = c;
        out.bezier[3] = d;
        return true;
    };
    if (v == "ease") return bezier(0.25f, 0.1f, 0.25f, 1.f);
    if (v == "ease-in") return bezier(0.42f, 0.f, 1.f, 1.f);
    if (v == "ease-out") return bezier(0.f, 0.f, 0.58f, 1.f);
    if (v == "ease-in-out") return bezier(0.42f, 0.f, 0.58f, 1.f);
    if (v.rfind("cubic-bezier(", 0) == 0 && v.back() == ')') {
        StringList parts;
        // The prefix "cubic-bezier(" has 13 characters and the closing bracket is one more. For
        // "cubic-bezier(0,0,1,1)", 21 characters long, this takes the 7 characters "0,0,1,1".
        SU::ExpandString(parts, v.substr(13, v.size() - 14), ',');
        if (parts.size() != 4) return false;
        float f[4];
        for (int i = 0; i < 4; ++i) {
            NumericValue n;
            if (!ParseNumericValue(parts[i], n) || n.unit != Unit::NUMBER) return false;
            f[i] = n.number;
        }
        return bezier(f[0], f[1], f[2], f[3]);
    }
    static const std::pair<const char*, Tween::Type> kTypes[] = {
        {"back", Tween::Back},           {"bounce", Tween::Bounce},
        {"circular", Tween::Circular},   {"cubic", Tween::Cubic},
        {"elastic", Tween::Elastic},     {"exponential", Tween::Exponential},
        {"quadratic", Tween::Quadratic}, {"quartic", Tween::Quartic},
        {"quintic", Tween::Quintic},     {"sine", Tween::Sine}};
    // The whole remainder must equal one of these, so "-in" cannot match the start of "-in-out". A
    // curve name without a direction, such as "sine", is not accepted.
    static const std::pair<const char*, Tween::Direction> kDirs[] = {
        {"-in-out", Tween::InOut}, {"-in", Tween::In}, {"-out", Tween::Out}};
    for (auto& [name, type] : kTypes) {
        const size_t n = std::strlen(name);
        // Compares only the start of the text. "cubic-in-out" matches "cubic" and leaves
        // "-in-out", which selects InOut.
        if (v.compare(0, n, name) != 0) continue;
        const String rest = v.substr(n);
        for (auto& [dname, dir] : kDirs)
            if (rest == dname) {
                out = Tween{};
                out.type = type;
                out.direction = dir;
                return true;
            }
    }
    return false;
}

} // namespace Rml
