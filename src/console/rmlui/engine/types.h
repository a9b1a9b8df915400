// Basic value types of the interface engine: vectors, colours, rectangles, matrices,
// spans and the opaque handles handed to the render interface.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Rml {

using String = std::string;
using StringList = std::vector<String>;
template <typename T>
using Vector = std::vector<T>;
template <typename T>
using UniquePtr = std::unique_ptr<T>;
template <typename T>
using SharedPtr = std::shared_ptr<T>;
// Does not own its elements: the storage behind it has to outlive the span and must not be
// reallocated meanwhile.
template <typename T>
using Span = std::span<T>;
template <typename K, typename V>
using UnorderedMap = std::unordered_map<K, V>;
// Currently the same type as UnorderedMap for equal arguments, so overloads that differ only in
// these two names would clash.
template <typename K, typename V>
using SmallUnorderedMap = std::unordered_map<K, V>;
// Perfect forwarding keeps rvalues as rvalues, so move-only arguments can be passed on to the
// constructor.
template <typename T, typename... Args>
UniquePtr<T> MakeUnique(Args&&... args) {
    return std::make_unique<T>(std::forward<Args>(args)...);
}
template <typename T, typename... Args>
SharedPtr<T> MakeShared(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

using byte = unsigned char;
using Character = char32_t;

template <typename T>
struct Vector2 {
    T x{}, y{};
    constexpr Vector2() = default;
    // Not explicit on purpose of use: a scalar converts to a vector with both components equal, so
    // 2 becomes (2, 2) wherever a vector is expected.
    constexpr Vector2(T v) : x(v), y(v) {}
    constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}
    // Explicit because it can lose precision: going from float to int cuts towards zero, so (1.9,
    // -1.9) becomes (1, -1). Round first where that matters.
    template <typename U>
    explicit constexpr operator Vector2<U>() const {
        return {static_cast<U>(x), static_cast<U>(y)};
    }
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(Vector2 o) const { return {x * o.x, y * o.y}; }
    // With an integer T the quotients are truncated, and neither divisor component may be zero.
    constexpr Vector2 operator/(Vector2 o) const { return {x / o.x, y / o.y}; }
    constexpr Vector2 operator*(T s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(T s) const { return {x / s, y / s}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(T s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vector2&) const = default;
    T DotProduct(Vector2 o) const { return x * o.x + y * o.y; }
    // The squares are added in T before the conversion to float, so (3, 4) gives 25 and then 5.
    // For Vector2i the sum has to fit in an int.
    float Magnitude() const { return std::sqrt(float(x * x + y * y)); }
};
using Vector2f = Vector2<float>;
using Vector2i = Vector2<int>;

// An aggregate without constructors, so unlike Vector2 it has no conversion from a single scalar.
template <typename T>
struct Vector3 {
    T x{}, y{}, z{};
    constexpr bool operator==(const Vector3&) const = default;
};
using Vector3f = Vector3<float>;
using Vector3i = Vector3<int>;

template <typename T>
struct Vector4 {
    // The index operators count from x, so the declaration order is part of the interface: 0 to 3
    // mean x, y, z, w.
    T x{}, y{}, z{}, w{};
    constexpr Vector4() = default;
    constexpr Vector4(T v) : x(v), y(v), z(v), w(v) {}
    constexpr Vector4(T a, T b, T c, T d) : x(a), y(b), z(c), w(d) {}
    T& operator[](int i) { return (&x)[i]; }
    const T& operator[](int i) const { return (&x)[i]; }
    constexpr bool operator==(const Vector4&) const = default;
};
using Vector4f = Vector4<float>;
using Vector4i = Vector4<int>;

// Colour with 8-bit channels. The premultiplied flavour is a distinct type so that
// straight and premultiplied colours are never mixed up.
template <typename T, bool Premultiplied>
struct Colour {
    T red{}, green{}, blue{}, alpha{};
    constexpr Colour() = default;
    // Leaving out alpha gives an opaque byte colour, whereas the default constructor gives
    // transparent black.
    constexpr Colour(T r, T g, T b, T a = T(255)) : red(r), green(g), blue(b), alpha(a) {}
    constexpr bool operator==(const Colour&) const = default;
    T& operator[](int i) { return (&red)[i]; }
    const T& operator[](int i) const { return (&red)[i]; }
    // Byte channels are promoted to int before multiplying, so the product cannot overflow. The
    // division truncates: red 200 at alpha 128 is 25600 / 255, stored as 100.
    Colour<T, true> ToPremultiplied() const {
        return {T(red * alpha / 255), T(green * alpha / 255), T(blue * alpha / 255), alpha};
    }
    // Folds the opacity into alpha first, then scales the channels by the result: alpha 200 at
    // opacity 0.5 gives 100, and red 255 becomes 100 too. For byte channels keep opacity within 0
    // to 1, since converting an out-of-range float to a byte is undefined.
    Colour<T, true> ToPremultiplied(float opacity) const {
        const float a = alpha * opacity;
        return {T(red * a / 255.f), T(green * a / 255.f), T(blue * a / 255.f), T(a)};
    }
    // Zero alpha is handled first to avoid dividing by zero; the original channels cannot be
    // recovered then. Truncation makes a round trip inexact: red 200 at alpha 128 is stored as 100
    // and comes back as 199. A channel larger than alpha would exceed 255 and wrap in a byte.
    Colour<T, false> ToNonPremultiplied() const {
        if (alpha == 0) return {0, 0, 0, 0};
        return {T(red * 255 / alpha), T(green * 255 / alpha), T(blue * 255 / alpha), alpha};
    }
};
using Colourb = Colour<byte, false>;
using ColourbPremultiplied = Colour<byte, true>;
struct Colourf {
    float red{}, green{}, blue{}, alpha{};
    constexpr bool operator==(const Colourf&) const = default;
};

template <typename T>
struct Rectangle {
    // Holds two corners, not a position and a size. Nothing enforces that p0 is the upper left
    // one; Valid tests for it.
    Vector2<T> p0, p1;
    static constexpr Rectangle FromPosition(Vector2<T> pos) { return {pos, pos}; }
    static constexpr Rectangle FromPositionSize(Vector2<T> pos, Vector2<T> size) { return {pos, pos + size}; }
    static constexpr Rectangle FromSize(Vector2<T> size) { return {Vector2<T>(), size}; }
    static constexpr Rectangle FromCorners(Vector2<T> a, Vector2<T> b) { return {a, b}; }
    // The second corner lies before the first, so Valid returns false. A zero-sized rectangle, by
    // contrast, counts as valid.
    static constexpr Rectangle MakeInvalid() { return {Vector2<T>(T(0)), Vector2<T>(T(-1))}; }
    T Left() const { return p0.x; }
    T Top() const { return p0.y; }
    T Right() const { return p1.x; }
    T Bottom() const { return p1.y; }
    T Width() const { return p1.x - p0.x; }
    T Height() const { return p1.y - p0.y; }
    Vector2<T> Position() const { return p0; }
    Vector2<T> TopLeft() const { return p0; }
    Vector2<T> BottomRight() const { return p1; }
    Vector2<T> Size() const { return p1 - p0; }
    bool Valid() const { return p0.x <= p1.x && p0.y <= p1.y; }
    // Includes all four edges, so a point on the border shared by two neighbouring rectangles is
    // inside both.
    bool Contains(Vector2<T> p) const { return p.x >= p0.x && p.x <= p1.x && p.y >= p0.y && p.y <= p1.y; }
    // Where the two do not overlap, the far corner is pulled up to the near one: spans 0 to 10 and
    // 20 to 30 give 20 to 20. The result then has zero size but still passes Valid, so test the
    // size to detect an empty overlap.
    Rectangle Intersect(Rectangle o) const {
        Rectangle r{{std::max(p0.x, o.p0.x), std::max(p0.y, o.p0.y)}, {std::min(p1.x, o.p1.x), std::min(p1.y, o.p1.y)}};
        r.p1.x = std::max(r.p1.x, r.p0.x);
        r.p1.y = std::max(r.p1.y, r.p0.y);
        return r;
    }
    // Treats an invalid rectangle as no restriction and returns the other one. Two invalid inputs
    // give an invalid result.
    Rectangle IntersectIfValid(Rectangle o) const { return Valid() ? (o.Valid() ? Intersect(o) : *this) : o; }
    // Does not test Valid, so MakeInvalid is no neutral start for a union: joined with a span of 5
    // to 10 it gives 0 to 10. Start from the first real rectangle or point.
    Rectangle Join(Rectangle o) const {
        return {{std::min(p0.x, o.p0.x), std::min(p0.y, o.p0.y)}, {std::max(p1.x, o.p1.x), std::max(p1.y, o.p1.y)}};
    }
    // Moves each edge outwards, so width and height grow by twice v. A negative v shrinks, and can
    // cross the edges: 0 to 10 with -6 becomes 6 to 4.
    Rectangle Extend(T v) const { return {p0 - Vector2<T>(v), p1 + Vector2<T>(v)}; }
    template <typename U>
    explicit operator Rectangle<U>() const {
        return {Vector2<U>(p0), Vector2<U>(p1)};
    }
    constexpr bool operator==(const Rectangle&) const = default;
};
using Rectanglef = Rectangle<float>;
using Rectanglei = Rectangle<int>;

// 4x4 matrix stored column-major: element (row r, column c) is at data()[c * 4 + r].
class Matrix4f {
public:
    // Starts as all zeros, not as the identity.
    Matrix4f() : m_{} {}
    static Matrix4f Identity() {
        Matrix4f m;
        m.m_[0] = m.m_[5] = m.m_[10] = m.m_[15] = 1.f;
        return m;
    }
    static Matrix4f FromColumns(Vector4f c0, Vector4f c1, Vector4f c2, Vector4f c3) {
        Matrix4f m;
        const Vector4f* cols[4] = {&c0, &c1, &c2, &c3};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) m.m_[c * 4 + r] = (*cols[c])[r];
        return m;
    }
    // Loads the rows as if they were columns and then swaps the axes, which leaves the storage
    // layout to FromColumns alone.
    static Matrix4f FromRows(Vector4f r0, Vector4f r1, Vector4f r2, Vector4f r3) {
        return FromColumns(r0, r1, r2, r3).Transpose();
    }
    // Elements 12 to 14 are the top of the fourth column, so the offset is multiplied by w:
    // vectors with w = 1 move, those with w = 0 do not.
    static Matrix4f Translate(float x, float y, float z) {
        Matrix4f m = Identity();
        m.m_[12] = x;
        m.m_[13] = y;
        m.m_[14] = z;
        return m;
    }
    static Matrix4f Translate(Vector3f v) { return Translate(v.x, v.y, v.z); }
    static Matrix4f Scale(float x, float y, float z) {
        Matrix4f m = Identity();
        m.m_[0] = x;
        m.m_[5] = y;
        m.m_[10] = z;
        return m;
    }
    // A quarter turn takes (1, 0) to (0, 1), which looks clockwise where y points down.
    static Matrix4f RotateZ(float radians) {
        Matrix4f m = Identity();
        const float c = std::cos(radians), s = std::sin(radians);
        m.m_[0] = c;
        m.m_[1] = s;
        m.m_[4] = -s;
        m.m_[5] = c;
        return m;
    }
    // Takes the row first although storage goes by column: (1, 3) is element 13, the y offset of a
    // translation.
    float& operator()(int row, int col) { return m_[col * 4 + row]; }
    float operator()(int row, int col) const { return m_[col * 4 + row]; }
    const float* data() const { return m_; }
    float* data() { return m_; }
    Vector4f GetColumn(int c) const { return {m_[c * 4], m_[c * 4 + 1], m_[c * 4 + 2], m_[c * 4 + 3]}; }
    Vector4f GetRow(int r) const { return {m_[r], m_[4 + r], m_[8 + r], m_[12 + r]}; }
    Matrix4f Transpose() const {
        Matrix4f t;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) t(c, r) = (*this)(r, c);
        return t;
    }
    // The right-hand matrix acts first on a vector. Translate(10, 0, 0) * Scale(2, 2, 2) takes x =
    // 1 to 12, while the reverse order gives 22. The product is built in a separate matrix, so
    // assigning it back to an operand works.
    Matrix4f operator*(const Matrix4f& o) const {
        Matrix4f out;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += (*this)(r, k) * o(k, c);
                out(r, c) = s;
            }
        return out;
    }
    Vector4f operator*(const Vector4f& v) const {
        Vector4f out;
        for (int r = 0; r < 4; ++r)
            out[r] = (*this)(r, 0) * v.x + (*this)(r, 1) * v.y + (*this)(r, 2) * v.z + (*this)(r, 3) * v.w;
        return out;
    }
    bool Invert();
    bool operator==(const Matrix4f& o) const { return std::equal(m_, m_ + 16, o.m_); }

private:
    float m_[16];
};
using ColumnMajorMatrix4f = Matrix4f;

// Opaque handles handed out by the render interface; 0 means none.
using TextureHandle = uintptr_t;
using CompiledGeometryHandle = uintptr_t;
using CompiledFilterHandle = uintptr_t;
using CompiledShaderHandle = uintptr_t;
using LayerHandle = uintptr_t;
using FileHandle = uintptr_t;
using DecoratorDataHandle = uintptr_t;
using FontFaceHandle = uintptr_t;

struct Vertex {
    Vector2f position;
    ColourbPremultiplied colour;
    Vector2f tex_coord;
};
// Two floats, four colour bytes and two floats make 8 + 4 + 8 = 20 with no padding. Code that
// describes this layout by byte offsets has to change along with the struct.
static_assert(sizeof(Vertex) == 20);

struct Mesh {
    Vector<Vertex> vertices;
    Vector<int> indices;
    // Goes by indices alone, so a mesh with vertices but no indices counts as empty.
    bool empty() const { return indices.empty(); }
};

enum class ClipMaskOperation { Set, SetInverse, Intersect };
enum class BlendMode { Blend, Replace };
enum class BoxArea { Margin, Border, Padding, Content, Auto };
// The same clockwise order as the edge names and property ids used when the box properties are
// registered.
enum class BoxEdge { Top, Right, Bottom, Left };
enum class BoxDirection { Vertical, Horizontal };
enum class ModalFlag { None, Modal, Keep };
enum class FocusFlag { None, Document, Keep, Auto };
enum class ScrollFlag { None, Auto };
enum class ScrollBehavior { Auto, Smooth, Instant };
enum class ScrollAlignment { Start, Center, End, Nearest };
enum class ScrollParentage { All, Closest };
struct ScrollIntoViewOptions {
    // Each parameter has a default and the constructor is not explicit, so a lone ScrollAlignment
    // converts to options that set just the vertical alignment.
    ScrollIntoViewOptions(ScrollAlignment vertical = ScrollAlignment::Start,
                          ScrollAlignment horizontal = ScrollAlignment::Nearest,
                          ScrollBehavior behavior = ScrollBehavior::Instant,
                          ScrollParentage parentage = ScrollParentage::All)
        : vertical(vertical), horizontal(horizontal), behavior(behavior), parentage(parentage) {}
    ScrollAlignment vertical;
    ScrollAlignment horizontal;
    ScrollBehavior behavior;
    ScrollParentage parentage;
};

namespace Math {
// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
inline float RoundFloat(float v) { return std::round(v); }
// The lower bound is tested first. With a float NaN both comparisons fail and the NaN is returned
// unchanged.
template <typename T>
T Clamp(T v, T lo, T hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
// The factor comes first, unlike in std::lerp, and is not limited to 0 to 1: Lerp(1.5, 0, 10)
// gives 15.
inline float Lerp(float t, float a, float b) { return a + (b - a) * t; }
} // namespace Math

} // namespace Rml
