// Dynamically typed value used for event parameters, attributes, filter and shader
// parameters; converts between numeric types and text on request.
#pragma once

#include <variant>

#include "console/rmlui/engine/types.h"

namespace Rml {

// Incomplete types are enough here because the values hold them through shared_ptr, which binds
// the deleter where the object is created.
struct Transform;
struct TransitionList;
struct AnimationList;
struct DecoratorDeclarationList;
struct FilterDeclarationList;
using TransformPtr = std::shared_ptr<const Transform>;
using TransitionListPtr = std::shared_ptr<const TransitionList>;
using AnimationListPtr = std::shared_ptr<const AnimationList>;
using DecoratorsPtr = std::shared_ptr<const DecoratorDeclarationList>;
using FiltersPtr = std::shared_ptr<const FilterDeclarationList>;

struct ColorStop {
    ColourbPremultiplied color;
    float position = 0; // fraction of the gradient line, or NaN when not given
    bool operator==(const ColorStop&) const = default;
};
using ColorStopList = Vector<ColorStop>;

class Variant {
public:
    // One printable code per stored alternative. The codes are not indexes: GetType looks them up
    // by position, so a new type needs an entry here, in Storage and in GetType's table, the last
    // two at the same position.
    enum Type {
        NONE = '-',
        BOOL = 'B',
        BYTE = 'b',
        CHAR = 'c',
        FLOAT = 'f',
        DOUBLE = 'd',
        INT = 'i',
        INT64 = 'I',
        UINT = 'u',
        UINT64 = 'U',
        STRING = 's',
        VECTOR2 = '2',
        VECTOR2I = 'v',
        VECTOR3 = '3',
        VECTOR4 = '4',
        COLOURF = 'g',
        COLOURB = 'h',
        COLORSTOPLIST = 'C',
        VOIDPTR = '*',
        TRANSFORMPTR = 't',
        TRANSITIONLIST = 'T',
        ANIMATIONLIST = 'A',
        DECORATORSPTR = 'D',
        FILTERSPTR = 'F'
    };
    using Storage = std::variant<std::monostate, bool, byte, char, float, double, int, int64_t, unsigned, uint64_t,
                                 String, Vector2f, Vector2i, Vector3f, Vector4f, Colourf, Colourb, ColorStopList, void*,
                                 TransformPtr, TransitionListPtr, AnimationListPtr, DecoratorsPtr, FiltersPtr>;

    // Starts as std::monostate, which GetType reports as NONE.
    Variant() = default;
    // Variant itself is excluded so that copying a non-const Variant picks the copy constructor
    // instead of this better-matching template.
    template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Variant>>>
    Variant(T&& v) {
        Set(std::forward<T>(v));
    }
    Variant(const char* s) : data_(String(s)) {}

    // Picks the stored alternative at compile time from the decayed argument type. The special
    // cases come first because they have no alternative of their own or could match several;
    // whatever is left goes to the std::variant assignment.
    template <typename T>
    void Set(T&& v) {
        using D = std::decay_t<T>;
        // Text pointers become an owned String. The long and long long cases below settle on the
        // 64-bit alternatives whichever of them int64_t is on the platform. A premultiplied colour
        // is stored as Colourb with its channels unchanged, so reading it back as premultiplied
        // returns the same four numbers.
        if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>)
            data_ = String(v);
        else if constexpr (std::is_same_v<D, long> || std::is_same_v<D, long long>)
            data_ = int64_t(v);
        else if constexpr (std::is_same_v<D, unsigned long> || std::is_same_v<D, unsigned long long>)
            data_ = uint64_t(v);
        else if constexpr (std::is_same_v<D, ColourbPremultiplied>)
            data_ = Colourb(v.red, v.green, v.blue, v.alpha);
        else
            data_ = std::forward<T>(v);
    }
    void Clear() { data_ = std::monostate{}; }
    Type GetType() const;

    // Value converted to T; the default when no conversion exists.
    template <typename T>
    T Get(T default_value = T()) const {
        // GetInto leaves its argument untouched when it fails, which is what lets the default
        // survive: Get<int>(7) on the text "abc" returns 7.
        T out = default_value;
        GetInto(out);
        return out;
    }
    template <typename T>
    bool GetInto(T& out) const;

    const Storage& storage() const { return data_; }
    // Compares the alternative first and then the value, with no conversion: int 1 and float 1
    // differ. The shared pointers compare by address, not by content.
    bool operator==(const Variant& o) const { return data_ == o.data_; }

private:
    Storage data_;
};

using Dictionary = SmallUnorderedMap<String, Variant>;
using VariantList = Vector<Variant>;
using XMLAttributes = Dictionary;

// Typed lookup with a default, as used for filter and shader parameters.
template <typename T>
T Get(const Dictionary& dictionary, const String& key, const T& default_value) {
    // A missing key and a value that cannot convert to T both end in default_value, so callers
    // cannot tell them apart.
    auto it = dictionary.find(key);
    if (it == dictionary.end()) return default_value;
    return it->second.Get<T>(default_value);
}

namespace detail {
bool ParseNumber(const String& s, double& out);
String NumberToString(double v);
} // namespace detail

// Visits the stored value and picks one conversion at compile time from the pair of stored type V
// and requested type T. Returns false, with out unchanged, when the pair has no conversion or the
// text does not parse. The order of the branches matters: the exact match comes first, and text to
// bool must precede text to number, since bool is arithmetic too.
template <typename T>
bool Variant::GetInto(T& out) const {
    return std::visit(
        [&out](const auto& v) -> bool {
            using V = std::decay_t<decltype(v)>;
            // Dependent on V so that discarded branches are not checked.
            using R = std::conditional_t<sizeof(V) != 0, T, T>;
            R& o = out;
            if constexpr (std::is_same_v<V, T>) {
                o = v;
                return true;
            } else if constexpr (std::is_arithmetic_v<V> && std::is_arithmetic_v<T>) {
                // Any nonzero number counts as true. A char converts by its code, so '5' read as
                // int gives 53, unlike the text "5", which gives 5.
                if constexpr (std::is_same_v<T, bool>)
                    o = v != V(0);
                else
                    o = static_cast<R>(v);
                return true;
            } else if constexpr (std::is_same_v<V, String> && std::is_same_v<T, bool>) {
                // Only these four exact spellings are accepted; "TRUE", "yes" or "2" fail and keep
                // the caller's value.
                if (v == "true" || v == "1") {
                    o = true;
                    return true;
                }
                if (v == "false" || v == "0") {
                    o = false;
                    return true;
                }
                return false;
            } else if constexpr (std::is_same_v<V, String> && std::is_arithmetic_v<T>) {
                // Text always goes through double, so "3.7" read as int is parsed as 3.7 and then
                // truncated to 3.
                double d;
                if (!detail::ParseNumber(v, d)) return false;
                o = static_cast<R>(d);
                return true;
            } else if constexpr (std::is_arithmetic_v<V> && std::is_same_v<T, String>) {
                // A bool is written as "1" or "0", which the text-to-bool branch above reads back.
                // A char becomes one character of text, not its numeric code.
                if constexpr (std::is_same_v<V, bool>)
                    o = v ? "1" : "0";
                else if constexpr (std::is_same_v<V, char>)
                    o = String(1, v);
                else
                    o = detail::NumberToString(double(v));
                return true;
            } else if constexpr (std::is_same_v<V, Colourb> && std::is_same_v<T, ColourbPremultiplied>) {
                o = ColourbPremultiplied(v.red, v.green, v.blue, v.alpha);
                return true;
            } else if constexpr (std::is_same_v<V, Vector2i> && std::is_same_v<T, Vector2f>) {
                o = Vector2f(float(v.x), float(v.y));
                return true;
            } else if constexpr (std::is_same_v<V, Vector2f> && std::is_same_v<T, Vector2i>) {
                // Truncates toward zero, so (1.9, -1.9) becomes (1, -1).
                o = Vector2i(int(v.x), int(v.y));
                return true;
            } else {
                return false;
            }
        },
        data_);
}

} // namespace Rml
