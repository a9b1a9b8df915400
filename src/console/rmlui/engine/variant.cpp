/*
 * Supplies the parts of the value type that need no template, plus 4x4 matrix inversion.
 * Variant::GetInto calls the two number helpers for its conversions between text and numbers, and
 * GetType turns the stored alternative into its type code. The inversion stands apart from both,
 * and nothing here keeps state between calls.
 */
#include "console/rmlui/engine/variant.h"

#include <charconv>
#include <cstdio>

namespace Rml {

Variant::Type Variant::GetType() const {
    // Indexed by the position of the stored alternative, so the order must match Variant::Storage
    // entry for entry.
    static constexpr Type kTypes[] = {
        NONE,    BOOL,          BYTE,    CHAR,         FLOAT,          DOUBLE,        INT,           INT64,
        UINT,    UINT64,        STRING,  VECTOR2,      VECTOR2I,       VECTOR3,       VECTOR4,       COLOURF,
        COLOURB, COLORSTOPLIST, VOIDPTR, TRANSFORMPTR, TRANSITIONLIST, ANIMATIONLIST, DECORATORSPTR, FILTERSPTR};
    return kTypes[data_.index()];
}

namespace detail {
bool ParseNumber(const String& s, double& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    if (b < e && *b == '+') ++b;
    auto r = std::from_chars(b, e, out);
    // Text after the number is ignored: "12px" gives 12, while "px" fails.
    return r.ec == std::errc() && r.ptr != b;
}
String NumberToString(double v) {
    char buf[64];
    // Whole values print without a fraction, 3.0 as "3"; the rest, and magnitudes from 1e15 up,
    // get the six significant digits of %g.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
} // namespace detail

bool Matrix4f::Invert() {
    // Gauss-Jordan elimination on a row-major copy.
    float a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = (*this)(r, c);
            a[r][c + 4] = r == c ? 1.f : 0.f;
        }
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        // Returns before *this is written, so a singular matrix keeps its old contents.
        if (std::fabs(a[p][c]) < 1e-12f) return false;
        if (p != c) std::swap(a[p], a[c]);
        const float inv = 1.f / a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] *= inv;
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                // Saved first, because the loop below zeroes a[r][c] when k reaches c.
                const float f = a[r][c];
                for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) (*this)(r, c) = a[r][c + 4];
    return true;
}

} // namespace Rml
