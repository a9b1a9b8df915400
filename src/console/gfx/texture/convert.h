// Conversion of console texture data into texels a WebGPU device takes: the tiled console
// formats, palettes, colour-index textures resolved through a palette, the host formats and
// the test for mip levels that are not plain down-samples. Pure functions of their inputs.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace vantor::gfx {

// Large texel buffers live briefly (converted, uploaded, dropped): released ones are kept in
// a small bounded store and handed out again, so a conversion writes into memory that is
// already mapped instead of faulting in fresh pages.
namespace texel_memory {
struct Block {
    uint8_t* bytes = nullptr;
    uint64_t capacity = 0;
};
Block take(uint64_t size);
void give(Block block);
} // namespace texel_memory

// An owning byte buffer of exact size; empty when nothing was converted. Zero-filled unless made
// by `uninitialized` for a writer that stores every byte.
class TexelBuffer {
public:
    TexelBuffer() = default;
    explicit TexelBuffer(uint64_t size) : TexelBuffer(uninitialized(size)) {
        if (size) std::memset(block_.bytes, 0, size);
    }
    static TexelBuffer uninitialized(uint64_t size) {
        TexelBuffer b;
        if (size) b.block_ = texel_memory::take(size);
        b.size_ = size;
        return b;
    }
    TexelBuffer(TexelBuffer&& other) noexcept : block_(other.block_), size_(other.size_) {
        other.block_ = {};
        other.size_ = 0;
    }
    TexelBuffer& operator=(TexelBuffer&& other) noexcept {
        if (this != &other) {
            texel_memory::give(block_);
            block_ = other.block_;
            size_ = other.size_;
            other.block_ = {};
            other.size_ = 0;
        }
        return *this;
    }
    ~TexelBuffer() { texel_memory::give(block_); }
    uint8_t* data() const { return block_.bytes; }
    uint64_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    texel_memory::Block block_;
    uint64_t size_ = 0;
};

struct ConvertedTexture {
    uint32_t format = 0; // upload format; 0 (Undefined) in an empty result
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipCount = 1;
    TexelBuffer data; // empty: upload the source bytes unchanged
    bool hasArbitraryMips = false;
};

using ByteSpan = std::span<const uint8_t>;

// Texels over all levels: sum of max(w >> i, 1) x max(h >> i, 1).
uint64_t texel_count(uint32_t width, uint32_t height, uint32_t mip_count);

ConvertedTexture convert_texture(uint32_t code, uint32_t width, uint32_t height, uint32_t mip_count, ByteSpan data);
ConvertedTexture convert_tlut(uint32_t entry_format, uint32_t entry_count, ByteSpan data);
uint32_t tlut_texture_format(uint32_t palette_format);
ConvertedTexture convert_indexed_texture(uint32_t code, uint32_t width, uint32_t height, uint32_t mip_count,
                                         ByteSpan data, uint32_t palette_format, uint32_t entry_count,
                                         ByteSpan palette);
// Whether the levels of an RGBA8 chain are not plain down-samples of the first (mip_test.h has the rule).
bool has_arbitrary_mips(uint32_t width, uint32_t height, uint32_t mip_count, const uint8_t* rgba8);

// Box-filters an RGBA8 level of sw x sh into dw x dh (edge texels repeated).
void downsample_rgba8(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t dw, uint32_t dh);

// The decoders below use row kernels with vector instructions when the CPU has them (SSSE3) and a
// per-texel path otherwise; both give the same bytes. Tests and benchmarks switch the vector path
// off to compare the two; switching it on where the CPU lacks it keeps the per-texel path.
bool simd_texture_decode_available();
void set_simd_texture_decode(bool enabled);
// Whether conversions currently take the vector path (available and not switched off).
bool simd_texture_decode_active();
// Where the CPU also has AVX2, some formats take 256-bit kernels on the vector path; tests switch
// them off to compare them with the 128-bit kernels.
void set_wide_texture_decode(bool enabled);
bool wide_texture_decode_active();
// Where the CPU also has AVX-512 (BW, VBMI), IA8, RGB565, RGB5A3, RGBA8, C4 and C8 decode bands of
// whole tiles with 512-bit kernels on the wide path; tests switch them off to compare them with
// the 256-bit kernels. On either, the mip test of I8 runs on its source.
void set_widest_texture_decode(bool enabled);
bool widest_texture_decode_active();

// Individual decoders (whole tiles read; the data must hold texture_source_size bytes).
TexelBuffer decode_i4(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);
TexelBuffer decode_i8(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);
// I8 into `out`, which holds texel_count(w, h, n) * 4 bytes.
void decode_i8_into(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n, uint8_t* out);
TexelBuffer decode_ia4(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);
TexelBuffer decode_ia8(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);
TexelBuffer decode_rgb565(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);
TexelBuffer decode_rgb5a3(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);
TexelBuffer decode_rgba8(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);
TexelBuffer decode_c4(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);
TexelBuffer decode_c8(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);
TexelBuffer decode_c14x2(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);
TexelBuffer decode_cmpr(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);
TexelBuffer decode_bc1(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);
TexelBuffer decode_r8_pc(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);
TexelBuffer decode_rg8_pc(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n);

} // namespace vantor::gfx
