// The double's stream capture, primitives and logs.
#include "support/gx_double/gx_double.h"

#include <algorithm>
#include <cstring>

namespace vantor::gx::fifo::detail {
namespace {
Output g_empty_output; // no capacity: every write reaches write_slow
}
Output* g_out = &g_empty_output;

// Bytes are kept raw and undecoded until GXEnd, in the open primitive or, when none is open, in
// the stray log. Quiet recordings drop them.
void write_slow(const void* bytes, uint32_t n) {
    auto& r = orv::test::gxd::recording();
    if (r.quiet) return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    auto& target = r.in_primitive ? r.primitives.back().bytes : r.stray_bytes;
    target.insert(target.end(), p, p + n);
}
} // namespace vantor::gx::fifo::detail

void gx_write_bytes(const void* bytes, uint32_t n) { vantor::gx::fifo::detail::write_slow(bytes, n); }
void gx_write_debug_string(const char* text, size_t length) { gx_write_bytes(text, static_cast<uint32_t>(length)); }

namespace orv::test::gxd {

namespace {

// A cursor over one primitive's bytes. Once a read runs past the end, ok stays false even if a
// later, smaller read fits.
struct Reader {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool ok = true;
    bool take(void* out, size_t n) {
        if (at + n > bytes.size()) return ok = false;
        std::memcpy(out, bytes.data() + at, n);
        at += n;
        return true;
    }
    // Types 0 to 3 are unsigned and signed 8-bit, then unsigned and signed 16-bit, each divided by
    // 2 to the power of fraction; any other type is a 32-bit float that ignores fraction. Wider
    // values are big-endian: bytes FF 80 as type 3 with fraction 8 give -128 / 256 = -0.5. The
    // zeroed buffers make a short read yield 0.
    float component(uint32_t type, uint32_t fraction) {
        switch (type) {
        case 0: {
            uint8_t v = 0;
            take(&v, 1);
            return static_cast<float>(v) / static_cast<float>(1u << fraction);
        }
        case 1: {
            uint8_t v = 0;
            take(&v, 1);
            return static_cast<float>(static_cast<int8_t>(v)) / static_cast<float>(1u << fraction);
        }
        case 2:
        case 3: {
            uint8_t b[2] = {0, 0};
            take(b, 2);
            const uint16_t v = static_cast<uint16_t>(b[0] << 8 | b[1]);
            const float f = type == 2 ? static_cast<float>(v) : static_cast<float>(static_cast<int16_t>(v));
            return f / static_cast<float>(1u << fraction);
        }
        default: {
            uint8_t b[4] = {0, 0, 0, 0};
            take(b, 4);
            const uint32_t bits = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        }
    }
};

// Attributes are read in ascending attribute number, the order they have in the stream, and any
// nonzero descriptor counts as inline data. Attributes other than these four are not consumed, so
// their bytes would upset the decoding.
Vertex read_vertex(Reader& in, const Shadow& s, uint8_t format) {
    Vertex v;
    const auto& fmt = s.format[format];
    if (s.descriptor[kAttrPosition] != 0) {
        const AttrFormat& f = fmt[kAttrPosition];
        // A count of 0 means x and y only; z then stays 0.
        const int n = f.count == 0 ? 2 : 3;
        for (int i = 0; i < n; ++i) v.position[i] = in.component(f.type, f.fraction);
    }
    if (s.descriptor[kAttrNormal] != 0) {
        const AttrFormat& f = fmt[kAttrNormal];
        // Normals are not scaled by the format's fraction: a signed byte of 64 reads as 64.0.
        for (int i = 0; i < 3; ++i) v.normal[i] = in.component(f.type, 0);
        v.has_normal = true;
    }
    if (s.descriptor[kAttrColor0] != 0) {
        in.take(v.color.data(), 4);
        v.has_color = true;
    }
    if (s.descriptor[kAttrTex0] != 0) {
        const AttrFormat& f = fmt[kAttrTex0];
        const int n = f.count == 0 ? 1 : 2;
        for (int i = 0; i < n; ++i) v.tex[i] = in.component(f.type, f.fraction);
        v.has_tex = true;
    }
    return v;
}

// The count rises before the quiet test, so benchmarks still get it. The shadow is copied into the
// primitive, so later state calls don't alter what it was drawn with.
void begin(uint8_t type, uint8_t format, uint32_t declared, bool indexed) {
    Recording& r = recording();
    ++r.primitive_count;
    if (r.quiet) return;
    Primitive p;
    p.type = type;
    p.format = format;
    p.declared = declared;
    p.indexed = indexed;
    p.state = r.shadow;
    r.primitives.push_back(std::move(p));
    r.in_primitive = true;
}

} // namespace

Recording& recording() {
    static Recording r;
    return r;
}

Shadow& shadow() { return recording().shadow; }

void log_call(const char* name) {
    if (!recording().quiet) recording().calls.emplace_back(name);
}

// This also turns quiet off and zeroes the primitive count, and references to recorded primitives
// become invalid.
void reset() { recording() = Recording{}; }

size_t count_calls(const std::string& name) {
    const auto& calls = recording().calls;
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), name));
}

// Type 0x80 is cut as quads and everything else as a triangle list, with leftover corners ignored:
// 9 quad corners give 4 triangles. An index beyond the decoded vertices throws from at().
std::vector<std::array<Vertex, 3>> triangles(const Primitive& p) {
    std::vector<std::array<Vertex, 3>> out;
    auto at = [&](size_t i) -> const Vertex& { return p.vertices.at(p.indexed ? p.indices.at(i) : i); };
    const size_t corners = p.indexed ? p.indices.size() : p.vertices.size();
    if (p.type == 0x80) {
        for (size_t q = 0; q + 3 < corners; q += 4) {
            out.push_back({at(q), at(q + 1), at(q + 2)});
            out.push_back({at(q), at(q + 2), at(q + 3)});
        }
    } else {
        for (size_t t = 0; t + 2 < corners; t += 3) out.push_back({at(t), at(t + 1), at(t + 2)});
    }
    return out;
}

} // namespace orv::test::gxd

using namespace orv::test::gxd;

void GXBegin(uint8_t primitive, uint8_t format, uint16_t count) {
    log_call("GXBegin");
    begin(primitive, format, count, false);
}

void GXBeginIndexed(uint8_t format, uint16_t vertex_count, const uint16_t* indices, uint32_t index_count) {
    log_call("GXBeginIndexed");
    begin(0x90, format, vertex_count, true);
    // In quiet mode begin() added no primitive, so back() must not be touched.
    if (!recording().quiet) recording().primitives.back().indices.assign(indices, indices + index_count);
}

// Decodes with the state snapshot taken at begin, not the live shadow. The stream must hold
// exactly the declared vertices: three positions of three 16-bit values need 18 bytes, and 16 or
// 20 leave decoded false. The vertex that ran short is still kept, with zeros for what was
// missing. Without an open primitive, as in quiet mode, only the call log is affected.
void GXEnd() {
    log_call("GXEnd");
    Recording& r = recording();
    if (!r.in_primitive) return;
    r.in_primitive = false;
    Primitive& p = r.primitives.back();
    Reader in{p.bytes};
    for (uint32_t i = 0; i < p.declared && in.ok; ++i) p.vertices.push_back(read_vertex(in, p.state, p.format));
    p.decoded = in.ok && in.at == p.bytes.size();
}
