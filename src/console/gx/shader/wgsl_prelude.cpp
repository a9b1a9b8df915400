/*
 * Supplies the fixed block of WGSL helpers that build_shader_source places ahead of the generated
 * structs and entry points. The helpers are layered: bounds-checked word reads, then loads of 8 to
 * 32 bits at any byte offset, then raw vectors, then scaled, sign-extended or normalised values
 * for attributes and colours. The vertex generator writes calls to them as text, so a changed name
 * or parameter order must be matched in attr_address, fetch_attr and fetch_color_attr. A last
 * group wraps colour values the way 8-bit arithmetic does.
 */
#include "console/gx/shader/wgsl.h"

namespace vantor::gfx::gx {

// The result points to a string literal, so it lives as long as the program and must not be freed.
// Storage words put the lowest byte first, so a raw load is little-endian and gets swapped when le
// is false: bytes 12 34 (hex) load as 0x3412 and become 0x1234. A word past the end of the buffer
// reads as zero. load_u32_raw returns early for aligned offsets because WGSL takes a run-time
// shift count modulo 32, so "hi << 32" would leave hi unshifted and mix it into the result.
const char* wgsl_prelude() {
    // Signed fetches move the sign bit to bit 31 and shift back arithmetically, then divide by
    // 2^frac: byte 0xC0 becomes -64, and with frac 6 gives -1.0. The 8-bit fetches ignore le but
    // accept it, so callers can use one argument list. Colour fields are divided by their own
    // maximum, so 31 in a 5-bit field is 1.0. The tev_overflow functions wrap modulo 256: 300/255
    // becomes 44/255 and -1/255 becomes 255/255, while 1.0 stays as it is. The text is inserted as
    // a format argument, so its braces stay single.
    return R"(alias Words = ptr<storage, array<u32>, read>;

fn bswap32(v: u32, le: bool) -> u32 {
    if (le) { return v; }
    return ((v & 0xFFu) << 24u) | ((v & 0xFF00u) << 8u) | ((v >> 8u) & 0xFF00u) | (v >> 24u);
}

fn bswap16(v: u32, le: bool) -> u32 {
    if (le) { return v & 0xFFFFu; }
    return ((v & 0xFFu) << 8u) | ((v >> 8u) & 0xFFu);
}

fn load_word(p: Words, word_idx: u32) -> u32 {
    if (word_idx < arrayLength(p)) { return p[word_idx]; }
    return 0u;
}

fn load_u8(p: Words, byte_off: u32) -> u32 {
    return (load_word(p, byte_off >> 2u) >> ((byte_off & 3u) * 8u)) & 0xFFu;
}

fn load_u32_raw(p: Words, byte_off: u32) -> u32 {
    let shift = (byte_off & 3u) * 8u;
    let lo = load_word(p, byte_off >> 2u);
    if (shift == 0u) { return lo; }
    let hi = load_word(p, (byte_off >> 2u) + 1u);
    return (lo >> shift) | (hi << (32u - shift));
}

fn load_u16(p: Words, byte_off: u32, le: bool) -> u32 {
    return bswap16(load_u32_raw(p, byte_off) & 0xFFFFu, le);
}

fn load_u24(p: Words, byte_off: u32, le: bool) -> u32 {
    let v = load_u32_raw(p, byte_off) & 0xFFFFFFu;
    if (le) { return v; }
    return ((v & 0xFFu) << 16u) | (v & 0xFF00u) | ((v >> 16u) & 0xFFu);
}

fn load_u32(p: Words, byte_off: u32, le: bool) -> u32 {
    return bswap32(load_u32_raw(p, byte_off), le);
}

fn load_f32(p: Words, byte_off: u32, le: bool) -> f32 {
    return bitcast<f32>(load_u32(p, byte_off, le));
}

fn raw_fetch_u8_1(p: Words, o: u32) -> u32 { return load_u8(p, o); }
fn raw_fetch_u8_2(p: Words, o: u32) -> vec2u { return vec2u(load_u8(p, o), load_u8(p, o + 1u)); }
fn raw_fetch_u8_3(p: Words, o: u32) -> vec3u { return vec3u(load_u8(p, o), load_u8(p, o + 1u), load_u8(p, o + 2u)); }
fn raw_fetch_u8_4(p: Words, o: u32) -> vec4u {
    return vec4u(load_u8(p, o), load_u8(p, o + 1u), load_u8(p, o + 2u), load_u8(p, o + 3u));
}
fn raw_fetch_u16_1(p: Words, o: u32, le: bool) -> u32 { return load_u16(p, o, le); }
fn raw_fetch_u16_2(p: Words, o: u32, le: bool) -> vec2u { return vec2u(load_u16(p, o, le), load_u16(p, o + 2u, le)); }
fn raw_fetch_u16_3(p: Words, o: u32, le: bool) -> vec3u {
    return vec3u(load_u16(p, o, le), load_u16(p, o + 2u, le), load_u16(p, o + 4u, le));
}
fn raw_fetch_u16_4(p: Words, o: u32, le: bool) -> vec4u {
    return vec4u(load_u16(p, o, le), load_u16(p, o + 2u, le), load_u16(p, o + 4u, le), load_u16(p, o + 6u, le));
}
fn raw_fetch_f32_1(p: Words, o: u32, le: bool) -> f32 { return load_f32(p, o, le); }
fn raw_fetch_f32_2(p: Words, o: u32, le: bool) -> vec2f { return vec2f(load_f32(p, o, le), load_f32(p, o + 4u, le)); }
fn raw_fetch_f32_3(p: Words, o: u32, le: bool) -> vec3f {
    return vec3f(load_f32(p, o, le), load_f32(p, o + 4u, le), load_f32(p, o + 8u, le));
}
fn raw_fetch_f32_4(p: Words, o: u32, le: bool) -> vec4f {
    return vec4f(load_f32(p, o, le), load_f32(p, o + 4u, le), load_f32(p, o + 8u, le), load_f32(p, o + 12u, le));
}

fn fetch_u8_1(p: Words, o: u32, frac: u32, le: bool) -> f32 { return f32(raw_fetch_u8_1(p, o)) / f32(1u << frac); }
fn fetch_u8_2(p: Words, o: u32, frac: u32, le: bool) -> vec2f { return vec2f(raw_fetch_u8_2(p, o)) / f32(1u << frac); }
fn fetch_u8_3(p: Words, o: u32, frac: u32, le: bool) -> vec3f { return vec3f(raw_fetch_u8_3(p, o)) / f32(1u << frac); }
fn fetch_u8_4(p: Words, o: u32, frac: u32, le: bool) -> vec4f { return vec4f(raw_fetch_u8_4(p, o)) / f32(1u << frac); }
fn fetch_s8_1(p: Words, o: u32, frac: u32, le: bool) -> f32 {
    return f32(bitcast<i32>(raw_fetch_u8_1(p, o) << 24u) >> 24u) / f32(1u << frac);
}
fn fetch_s8_2(p: Words, o: u32, frac: u32, le: bool) -> vec2f {
    return vec2f(bitcast<vec2i>(raw_fetch_u8_2(p, o) << vec2u(24u)) >> vec2u(24u)) / f32(1u << frac);
}
fn fetch_s8_3(p: Words, o: u32, frac: u32, le: bool) -> vec3f {
    return vec3f(bitcast<vec3i>(raw_fetch_u8_3(p, o) << vec3u(24u)) >> vec3u(24u)) / f32(1u << frac);
}
fn fetch_s8_4(p: Words, o: u32, frac: u32, le: bool) -> vec4f {
    return vec4f(bitcast<vec4i>(raw_fetch_u8_4(p, o) << vec4u(24u)) >> vec4u(24u)) / f32(1u << frac);
}
fn fetch_u16_1(p: Words, o: u32, frac: u32, le: bool) -> f32 { return f32(raw_fetch_u16_1(p, o, le)) / f32(1u << frac); }
fn fetch_u16_2(p: Words, o: u32, frac: u32, le: bool) -> vec2f { return vec2f(raw_fetch_u16_2(p, o, le)) / f32(1u << frac); }
fn fetch_u16_3(p: Words, o: u32, frac: u32, le: bool) -> vec3f { return vec3f(raw_fetch_u16_3(p, o, le)) / f32(1u << frac); }
fn fetch_u16_4(p: Words, o: u32, frac: u32, le: bool) -> vec4f { return vec4f(raw_fetch_u16_4(p, o, le)) / f32(1u << frac); }
fn fetch_s16_1(p: Words, o: u32, frac: u32, le: bool) -> f32 {
    return f32(bitcast<i32>(raw_fetch_u16_1(p, o, le) << 16u) >> 16u) / f32(1u << frac);
}
fn fetch_s16_2(p: Words, o: u32, frac: u32, le: bool) -> vec2f {
    return vec2f(bitcast<vec2i>(raw_fetch_u16_2(p, o, le) << vec2u(16u)) >> vec2u(16u)) / f32(1u << frac);
}
fn fetch_s16_3(p: Words, o: u32, frac: u32, le: bool) -> vec3f {
    return vec3f(bitcast<vec3i>(raw_fetch_u16_3(p, o, le) << vec3u(16u)) >> vec3u(16u)) / f32(1u << frac);
}
fn fetch_s16_4(p: Words, o: u32, frac: u32, le: bool) -> vec4f {
    return vec4f(bitcast<vec4i>(raw_fetch_u16_4(p, o, le) << vec4u(16u)) >> vec4u(16u)) / f32(1u << frac);
}
fn fetch_f32_1(p: Words, o: u32, le: bool) -> f32 { return raw_fetch_f32_1(p, o, le); }
fn fetch_f32_2(p: Words, o: u32, le: bool) -> vec2f { return raw_fetch_f32_2(p, o, le); }
fn fetch_f32_3(p: Words, o: u32, le: bool) -> vec3f { return raw_fetch_f32_3(p, o, le); }
fn fetch_f32_4(p: Words, o: u32, le: bool) -> vec4f { return raw_fetch_f32_4(p, o, le); }

fn fetch_rgb565(p: Words, o: u32, le: bool) -> vec4f {
    let v = load_u16(p, o, le);
    return vec4f(f32((v >> 11u) & 31u) / 31.0, f32((v >> 5u) & 63u) / 63.0, f32(v & 31u) / 31.0, 1.0);
}
fn fetch_rgb8(p: Words, o: u32, le: bool) -> vec4f { return vec4f(vec3f(raw_fetch_u8_3(p, o)) / 255.0, 1.0); }
fn fetch_rgbx8(p: Words, o: u32, le: bool) -> vec4f { return vec4f(vec3f(raw_fetch_u8_3(p, o)) / 255.0, 1.0); }
fn fetch_rgba4(p: Words, o: u32, le: bool) -> vec4f {
    let v = load_u16(p, o, le);
    return vec4f(f32((v >> 12u) & 15u), f32((v >> 8u) & 15u), f32((v >> 4u) & 15u), f32(v & 15u)) / 15.0;
}
fn fetch_rgba6(p: Words, o: u32, le: bool) -> vec4f {
    let v = load_u24(p, o, le);
    return vec4f(f32((v >> 18u) & 63u), f32((v >> 12u) & 63u), f32((v >> 6u) & 63u), f32(v & 63u)) / 63.0;
}
fn fetch_rgba8(p: Words, o: u32, le: bool) -> vec4f { return vec4f(raw_fetch_u8_4(p, o)) / 255.0; }

fn tev_overflow_f32(x: f32) -> f32 {
    let b = x * 255.0;
    return (b - floor(b / 256.0) * 256.0) / 255.0;
}
fn tev_overflow_vec3f(x: vec3f) -> vec3f {
    let b = x * 255.0;
    return (b - floor(b / 256.0) * 256.0) / 255.0;
}
fn tev_overflow_vec4f(x: vec4f) -> vec4f {
    let b = x * 255.0;
    return (b - floor(b / 256.0) * 256.0) / 255.0;
}
)";
}

} // namespace vantor::gfx::gx
