// The tile step of the state writer: tiles converted and bound as GX texture objects, and the
// texture matrices that map the game's texture coordinates onto them.
#include <cstring>

#include "assets/data_file.h"
#include "console/gx/gx.h"
#include "framework/log/log.h"
#include "static/libbrakon/gfxemu/gx_values.h"
#include "static/libbrakon/gfxemu/textures.h"

namespace {

// These numbers match the 2-bit wrap fields of a native tile's word, which bind_native hands to GX
// without translation.
constexpr uint32_t kGxRepeat = 1, kGxMirror = 2;
constexpr uint32_t kGxNear = 0;
constexpr uint32_t kGxNormal = 1;
// Matrix ids go up in steps of three, one per row of a matrix, so tile 0 uses id 30 and tile 1
// uses id 33.
constexpr uint32_t kTextureMatrix0 = 30;

// Divides before multiplying, so `to` need not be a power of two but must not be zero: 30 rounded
// to 4 gives 33 / 4 * 4 = 32.
uint32_t round_up(uint32_t v, uint32_t to) { return (v + to - 1) / to * to; }

// Has to run between the init call, which sets up the object, and the load call, which hands it to
// GX. With bilinear filtering on, the object keeps what init gave it.
void point_sampling(const GfxEmuState* s, GXTextureObject* o) {
    if (!gfxemu_bilinear(s)) gx_init_texture_object_lod(o, kGxNear, kGxNear, 0.0f, 0.0f, 0.0f, false, false, 0);
}

// `size` is the converted size, padded to whole blocks. GX repeats and mirrors by powers of two,
// so other sizes clamp. GX also has one mode per axis, so a tile asking for both clamp and mirror
// gets mirror while its extent goes past the image: 32 texels under a 64-texel tile mirror, under
// a 32-texel tile they clamp.
uint32_t wrap_mode(uint32_t size, bool clamp, bool mirror, uint32_t tile_extent) {
    if (size < 4 || size > 512 || (size & (size - 1)) != 0) return kGxClamp;
    if (clamp) return mirror && size < tile_extent ? kGxMirror : kGxClamp;
    return mirror ? kGxMirror : kGxRepeat;
}

// A native tile's texels are already in GX layout, so they are used in place, without the
// conversion cache. The tile's info must be filled in beforehand. The old object is released
// first, so when the range check fails the slot is left released and nothing is loaded.
void bind_native(GfxEmuState* s, int a) {
    GfxEmuTile& t = s->texture.tiles[a];
    const GfxEmuTileInfo& i = t.info;
    const uint32_t wrap_s = (t.native_word >> 8) & 3, wrap_t = (t.native_word >> 10) & 3;
    GXTextureObject* o = &s->texture.objects[a];
    gx_release_texture_object(o);
    const uint32_t format = gfxemu_gx_texture_format[i.format & 7][i.size & 3];
    const auto* data = reinterpret_cast<const void*>(i.address);
    // The size counts whole blocks, because GX fetches the padding texels of a partly used block
    // too.
    if (!gfxemu_read_fits(s, GfxEmuRead::texture, i.address, 0, gfxemu_converted_size(i.width, i.height, i.size)))
        return;
    if (i.format == 2)
        gx_init_indexed_texture_object(o, data, i.width, i.height, format, wrap_s, wrap_t, false, i.palette);
    else
        gx_init_texture_object(o, data, i.width, i.height, format, wrap_s, wrap_t, false);
    point_sampling(s, o);
    gx_load_texture_object(o, static_cast<uint32_t>(a));
}

// The scale and start of one axis, as the texture matrix uses them.
struct Axis {
    // Texel positions after the tile's scale and shift; the texture matrix maps start to 0 and end
    // to 1.
    float start, end;
};

// Origins count sixteenths of a texel, so a `half` of 8 moves the start back by half a texel.
// Origin 32, half 8, scale and shift 1 and extent 64 give start (32 - 8) / 16 = 1.5 and end 65.5.
Axis axis(int origin, float half, float scale, float shift, uint32_t extent) {
    const float start = (static_cast<float>(origin) - half) / 16.0f * (scale * shift);
    return {start, static_cast<float>(extent) * (scale * shift) + start};
}

// The bytes from its image's start that a load put in texture memory: a block's texels, or the
// image's rows down to a tile's last.
uint64_t loaded_bytes(const GfxEmuTmemEntry& e) {
    const uint32_t image_size = (e.image_w0 >> 19) & 3;
    // A block load stores its count less one, in 4-byte units for image size 3 and 2-byte units
    // for the others: a field of 2047 means 4096 bytes.
    if ((e.load_w0 >> 24) == 0xF3) return uint64_t{((e.load_w1 >> 12) & 0xFFF) + 1} * (image_size == 3 ? 4 : 2);
    // Rows count from the image's top, not from the tile's upper edge, because the caller's offset
    // is also taken from the image start. A 32-texel wide image of size 2 with last row 15 gives
    // (16 * 32 << 2) / 2 = 1024 bytes.
    const uint64_t width = (e.image_w0 & 0x3FF) + 1, rows = ((e.load_w1 >> 2) & 0x3FF) + 1;
    return (rows * width << image_size) / 2;
}

// A tile that a list of the game data file set over what the program loaded from memory of its own
// that it did not lend reads no further than that load.
bool inside_load(GfxEmuState* s, const GfxEmuTmemEntry& e, uint64_t offset, uint64_t reach) {
    const uint64_t loaded = loaded_bytes(e);
    // Compared by subtraction, so that a large offset plus reach cannot wrap round and pass.
    if (offset <= loaded && reach <= loaded - offset) return true;
    static const char kPastLoad = 0;
    const auto* image = reinterpret_cast<const void*>(e.image);
    if (data_file_first_notice(image, &kPastLoad))
        nimbrel::log::log("hmts::gfxemu", nimbrel::log::Level::warning,
                          "A tile that a display list of the game data file set reads {} bytes at offset {} of the "
                          "texture image at {}, past the {} bytes the program loaded from it; it is not bound",
                          reach, offset, image, loaded);
    // Counted on each failed bind, even when the message above was not logged again.
    gfxemu_error(s);
    return false;
}

// A region too large for the whole conversion room is never drawn, whatever the cache holds.
void tell_too_large(const GfxEmuTextureRegion& r) {
    // Called after a failed conversion. A region that would fit an empty arena returns quietly,
    // since that failure ends when the cache is emptied at the next frame start.
    const uint64_t bytes = gfxemu_converted_size(r.width, r.height, r.size);
    if (bytes <= kGfxTextureArenaSize) return;
    static const char kTooLarge = 0;
    const auto* source = reinterpret_cast<const void*>(r.source);
    if (data_file_first_notice(source, &kTooLarge))
        nimbrel::log::log("hmts::gfxemu", nimbrel::log::Level::warning,
                          "The texture at {} read as {} x {} texels converts to {} bytes, more than the {} bytes of "
                          "room for converted textures; its tile is not drawn",
                          source, r.width, r.height, bytes, kGfxTextureArenaSize);
}

} // namespace

// Turns the tile's two command words and the load behind them into a source region, checks that
// region, converts it and loads the result as texture `a`. On false the slot's previous object and
// info stay as they were, because both are replaced after the last check.
bool gfxemu_bind_tile(GfxEmuState* s, int a) {
    GfxEmuTile& t = s->texture.tiles[a];
    // The tile's row length in 8-byte words. Zero gives up without counting an error, unlike the
    // failures below.
    const uint32_t line = (t.w0 >> 9) & 0x1FF;
    if (line == 0) return false;
    // Loads are recorded per four 8-byte words of texture memory, so tile address 0x100 finds
    // entry 64.
    const GfxEmuTmemEntry& e = s->texture.tmem[((t.w0 & 0x1FF) >> 2) & 127];
    if (e.source == 0) {
        gfxemu_error(s);
        return false;
    }
    const uint32_t format = (t.w0 >> 21) & 7, size = (t.w0 >> 19) & 3;
    const uint32_t w1 = t.w1;
    const uint32_t mask_t = (w1 >> 14) & 15;
    // A mask of 5 makes the texture repeat after 32 rows, so rows past that are not converted; 0
    // means no mask and leaves the limit at 1024.
    const uint32_t t_limit = mask_t != 0 ? 1u << mask_t : 1024;
    const GfxEmuTileSize& z = s->texture.sizes[a];
    GfxEmuTextureRegion r{e.source, 0, static_cast<uint8_t>(format), static_cast<uint8_t>(size), 0, 0, 0};
    // The field holds the image width less one. When it is not zero, the load corners describe a
    // rectangle in an image of known width; when it is zero, the row width has to be worked out
    // from the block load.
    if (e.image_w0 & 0x3FF) {
        const uint32_t image_size = (e.image_w0 >> 19) & 3, image_width = (e.image_w0 & 0x3FF) + 1;
        // Corners are in texels of the image's size and are rescaled to the tile's: column 16 of
        // an 8-bit image is column 32 of a 4-bit tile.
        const uint32_t uls = ((e.load_w0 >> 14) & 0x3FF) << image_size >> size;
        const uint32_t lrs = ((e.load_w1 >> 14) & 0x3FF) << image_size >> size;
        const uint32_t ult = (e.load_w0 >> 2) & 0x3FF, lrt = (e.load_w1 >> 2) & 0x3FF;
        // The length of the full image row, not of the rectangle, so that reading steps over the
        // texels beside it.
        r.row_length = (image_width << image_size) >> size;
        r.width = static_cast<uint16_t>(lrs - uls + 1);
        r.height = static_cast<uint16_t>(lrt - ult + 1);
    } else {
        const uint32_t dxt = e.load_w1 & 0xFFF;
        // dxt is the fraction of a row that each 8-byte word advances, with 2048 for one row. For
        // size 2 and dxt 256, 8191 / 256 + 1 = 32 texels. With dxt 0 the width comes from the
        // tile's line: 8 words of size 2 also give 32.
        const uint32_t width = dxt != 0 ? ((1u << (15 - size)) - 1) / dxt + 1 : line << (4 - size);
        const uint32_t texels = ((e.load_w1 >> 12) & 0xFFF) + 1;
        // The block count is in 16-bit units, so it is rescaled to the tile's size before dividing
        // by the width: 1024 units of size 2 at width 32 make 32 rows. A block shorter than one
        // row gives 0, which is rejected below.
        uint32_t height = (size <= 2 ? texels << (2 - size) : texels >> 1) / width;
        if ((w1 >> 19) & 1 && height > z.height_m1 + 1u) height = z.height_m1 + 1u;
        if (height > t_limit) height = t_limit;
        r.row_length = width;
        r.width = static_cast<uint16_t>(width);
        r.height = static_cast<uint16_t>(height);
        // With dxt 0 the load does not swap the halves of odd rows' words, so the reader must do
        // it and needs the row's length in bytes.
        r.odd_row_stride = dxt == 0 ? line * 8 : 0;
    }
    if (r.width == 0 || r.height == 0) {
        gfxemu_error(s);
        return false;
    }
    const uint64_t offset = e.source - e.image, reach = gfxemu_region_reach(r);
    if (t.by_file && e.image_bytes == kGfxImageBytesUnknown && !inside_load(s, e, offset, reach)) return false;
    // The region is read from where the load put it in the texture image, corner and all.
    if (!gfxemu_read_fits(s, GfxEmuRead::texture, e.image, offset, reach)) return false;
    // The conversion reads the source directly, so the range checks have to come before it.
    const void* data = gfxemu_convert_texture(r);
    if (data == nullptr) {
        gfxemu_print("TEXTURE OVER!!\n");
        tell_too_large(r);
        gfxemu_error(s);
        return false;
    }
    // The converted image consists of whole blocks, so GX gets the padded size, and the wrap mode
    // and texture matrices work from it too.
    const uint32_t w = round_up(r.width, gfxemu_block_width(size)), h = round_up(r.height, gfxemu_block_height(size));
    const uint32_t wrap_s = wrap_mode(w, (w1 >> 9) & 1, (w1 >> 8) & 1, z.width_m1 + 1u);
    const uint32_t wrap_t = wrap_mode(h, (w1 >> 19) & 1, (w1 >> 18) & 1, z.height_m1 + 1u);
    // 255 marks a tile without a palette; the indexed format 2 takes its palette number from the
    // tile.
    const uint8_t palette = format == 2 ? static_cast<uint8_t>((w1 >> 20) & 15) : 255;
    t.info = {reinterpret_cast<uintptr_t>(data), static_cast<uint16_t>(w),   static_cast<uint16_t>(h),
              static_cast<uint8_t>(format),      static_cast<uint8_t>(size), palette};
    GXTextureObject* o = &s->texture.objects[a];
    gx_release_texture_object(o);
    const uint32_t gx_format = gfxemu_gx_texture_format[format][size];
    if (format == 2)
        gx_init_indexed_texture_object(o, data, static_cast<uint16_t>(w), static_cast<uint16_t>(h), gx_format, wrap_s,
                                       wrap_t, false, palette);
    else
        gx_init_texture_object(o, data, static_cast<uint16_t>(w), static_cast<uint16_t>(h), gx_format, wrap_s, wrap_t,
                               false);
    point_sampling(s, o);
    gx_load_texture_object(o, static_cast<uint32_t>(a));
    return true;
}

// The matrices come last because they divide by the sizes that binding stores in each tile's info.
void gfxemu_write_textures(GfxEmuState* s, int tile, int levels, bool texture_matrices) {
    if (tile < 0) return;
    // Tiles 0 and 1 are the ones with matrices. This must be noted before the loop clears their
    // flags.
    if (s->dirty.tile[0] || s->dirty.tile[1] || s->dirty.tile_size[0] || s->dirty.tile_size[1])
        s->dirty.texture_matrices = 1;
    // Covers levels + 2 tiles and wraps within the eight: tile 7 with levels 0 visits tiles 7 and
    // 0.
    for (int n = tile; n <= tile + levels + 1; ++n) {
        const int a = n & 7;
        if (!s->dirty.tile[a] && !s->dirty.tile_size[a]) continue;
        // Cleared before the bind and whatever its result, so a tile that fails is not tried again
        // until a flag is set.
        s->dirty.tile[a] = 0;
        s->dirty.tile_size[a] = 0;
        if (s->texture.tiles[a].kind == 1)
            bind_native(s, a);
        else
            gfxemu_bind_tile(s, a);
    }
    // When the caller wants no matrices the flag stays set, and a later draw that does want them
    // builds them.
    if (texture_matrices && s->dirty.texture_matrices) {
        gfxemu_build_texture_matrices(s);
        s->dirty.texture_matrices = 0;
    }
}

void gfxemu_build_texture_matrices(GfxEmuState* s) {
    const float half = gfxemu_bilinear(s) && s->texel_centre_mode != 1 ? 8.0f : 0.0f;
    for (int a = 0; a < 2; ++a) {
        GfxEmuTile& t = s->texture.tiles[a];
        // A size of zero means nothing was bound here, and the matrices below would divide by it.
        if (t.info.width == 0 || t.info.height == 0) continue;
        if (t.kind == 1) {
            // Moves a native tile's shifts to where w1 keeps them, S in bits 0-3 and T in bits
            // 10-13, so the code below and gfxemu_texgen_matrix read both kinds alike. A low byte
            // of 0x52 becomes 0x805.
            const uint32_t shifts = ((t.native_word >> 4) & 15) | (t.native_word & 15) << 10;
            t.w1 = (t.w1 & ~0x3C0Fu) | shifts;
        }
        const GfxEmuTileSize& z = s->texture.sizes[a];
        const Axis u = axis(z.uls, half, s->texture_scale_s, gfxemu_shift_factor(t.w1 & 15), t.info.width);
        const Axis v = axis(z.ult, half, s->texture_scale_t, gfxemu_shift_factor((t.w1 >> 10) & 15), t.info.height);
        // A degenerate range is reported and mapped over a unit range.
        float du = u.end - u.start, dv = v.end - v.start;
        if (du == 0.0f) {
            gfxemu_print("\033[41;37muls = %8.3f lrs = %8.3f uls0 = %d x32 = %8.3f texobj[%d].wd = %d\n\033[m",
                         static_cast<double>(u.start), static_cast<double>(u.end), z.uls,
                         static_cast<double>(s->texture_scale_s), a, t.info.width);
            du = 1.0f;
        }
        if (dv == 0.0f) {
            gfxemu_print("\033[41;37mult = %8.3f lrt = %8.3f ult0 = %d y32 = %8.3f texobj[%d].ht = %d\n\033[m",
                         static_cast<double>(v.start), static_cast<double>(v.end), z.ult,
                         static_cast<double>(s->texture_scale_t), a, t.info.height);
            dv = 1.0f;
        }
        // Maps start to 0 and end to 1: with a range of 1.5 to 65.5, coordinate 33.5 gives (33.5 -
        // 1.5) / 64 = 0.5.
        const float m[3][4] = {{1.0f / du, 0, 0, -u.start / du}, {0, 1.0f / dv, 0, -v.start / dv}, {0, 0, 1, 0}};
        const uint32_t id = kTextureMatrix0 + 3u * static_cast<uint32_t>(a);
        gx_load_texture_matrix(m, id, 1);
        gx_set_tex_coord_gen(static_cast<uint32_t>(a), kGxTexMtx2x4, kGxTexCoord0, id);
        // Must follow the two calls above, because it replaces the matrix and coordinate source
        // just set under the same id.
        if (s->geometry_mode & G_TEXTURE_GEN) gfxemu_texgen_matrix(s, a);
    }
}

// Makes texture coordinates from the vertex normal. The caller has already skipped tiles of zero
// width or height, which this divides by.
void gfxemu_texgen_matrix(GfxEmuState* s, int a) {
    const GfxEmuTile& t = s->texture.tiles[a];
    const GfxEmuTileSize& z = s->texture.sizes[a];
    const float fs = gfxemu_shift_factor(t.w1 & 15), ft = gfxemu_shift_factor((t.w1 >> 10) & 15);
    // Scale(1/W, 1/H) x Translate(-s0, -t0) x Scale(1/fs, 1/ft) x Scale(S/64, T/64) x
    // Translate(0.5, 0.5, 1) x Scale(0.5, 0.5, 0) x L, composed per axis.
    const float sx = 1.0f / t.info.width / fs * (s->texture_scale_s / 64.0f);
    const float sy = 1.0f / t.info.height / ft * (s->texture_scale_t / 64.0f);
    const float ox = -static_cast<float>(z.uls) / 16.0f / t.info.width;
    const float oy = -static_cast<float>(z.ult) / 16.0f / t.info.height;
    float m[3][4];
    // Each row is a dot product of the normal with a look-at vector, divided by 128 and halved.
    for (int c = 0; c < 3; ++c) {
        m[0][c] = sx * 0.5f * static_cast<float>(s->lookat_x[c]) / 128.0f;
        m[1][c] = sy * 0.5f * static_cast<float>(s->lookat_y[c]) / 128.0f;
        m[2][c] = 0.0f;
    }
    // The added half turns a dot product of -1 to 1 into 0 to sx, before the tile's origin shifts
    // it. Origin 32 on a 64-texel width shifts by -32 / 16 / 64 = -0.03125.
    m[0][3] = sx * 0.5f + ox;
    m[1][3] = sy * 0.5f + oy;
    m[2][3] = 1.0f;
    const uint32_t id = kTextureMatrix0 + 3u * static_cast<uint32_t>(a);
    gx_load_texture_matrix(m, id, 0);
    gx_set_tex_coord_gen(static_cast<uint32_t>(a), 0, kGxNormal, id);
}
