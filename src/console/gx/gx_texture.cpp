// GX interface: texture and palette objects, texture coordinates and EFB copies.
#include <algorithm>
#include <cmath>
#include <vector>

#include "console/gx/command_stream.h"
#include "console/gx/gx.h"
#include "console/gx/log.h"

namespace vantor::gx {
namespace {

// Ids of released objects are reused first; a counter that runs past 0xFFFFFFFF starts over at 1
// instead of stopping the program.
struct IdPool {
    const char* kind;
    // Counting starts and restarts at 1 because 0 stands for "no id" in recycle() and in the
    // release functions.
    uint32_t next = 1;
    std::vector<uint32_t> free;
    bool wrapped = false;

    // Pops the most recently recycled id before touching the counter: after recycling 5 and then
    // 9, the next two calls return 9 and 5.
    uint32_t take() {
        if (!free.empty()) {
            uint32_t id = free.back();
            free.pop_back();
            return id;
        }
        uint32_t id = next++;
        // Handing out 0xFFFFFFFF overflows the unsigned counter to 0. That last id is still
        // returned, and the following call gets 1.
        if (next == 0) {
            next = 1;
            if (!wrapped) log_at(kModuleGx, kWarning, "{} object ids wrapped around; reusing ids from 1", kind);
            wrapped = true;
        }
        return id;
    }
    void recycle(uint32_t id) {
        // Once 1048576 ids are waiting, further ones are dropped, which bounds the memory of the
        // list; the counter goes on supplying ids.
        if (id != 0 && free.size() < (1u << 20)) free.push_back(id);
    }
};

IdPool g_texture_ids{"texture"};
IdPool g_palette_ids{"palette"};

// Maps the API's min filter number to the three-bit code in mode0, and the next table maps it
// back. Filter 3 becomes code 5, and entry 5 of the inverse is 3 again. Codes 3 and 7 are never
// produced and read back as 0, so both tables must change together.
constexpr uint8_t kMinFilterCode[6] = {0, 4, 1, 5, 2, 6};
constexpr uint32_t kMinFilterFromCode[8] = {0, 2, 4, 0, 1, 3, 5, 0};

// Fixed point with four fraction bits: 2.5 becomes 40, and the upper clamp of 10 becomes 160,
// which still fits the eight-bit field.
int32_t lod_byte(float lod) { return static_cast<int32_t>(std::clamp(lod, 0.f, 10.f) * 16.f); }

// Bytes taken by one whole tile, not by one texel; gx_texture_buffer_size multiplies this by the
// tile count from tile_size.
uint32_t tile_bytes(uint32_t format) { return format == 6 || format == 22 ? 64 : 32; }

void tile_size(uint32_t format, uint32_t& tw, uint32_t& th) {
    switch (format) {
    case 0:
    case 8:
    case 14:
    case 32:
    case 48:
        tw = 8;
        th = 8;
        return;
    case 1:
    case 2:
    case 9:
    case 17:
    case 34:
    case 39:
    case 40:
    case 41:
    case 42:
    case 57:
    case 58:
        tw = 8;
        th = 4;
        return;
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 19:
    case 22:
    case 35:
    case 43:
    case 44:
    case 60:
        tw = 4;
        th = 4;
        return;
    default:
        tw = 1;
        th = 1;
        return;
    }
}

// Both words go out together, since one coordinate's S and T settings live in separate registers.
void write_scale_pair(uint32_t coordinate) {
    ApiState& s = api_state();
    write_bp_image(s.s_scale[coordinate]);
    write_bp_image(s.t_scale[coordinate]);
}

} // namespace

uint32_t next_texture_object_id() { return g_texture_ids.take(); }
uint32_t next_palette_object_id() { return g_palette_ids.take(); }
void recycle_texture_object_id(uint32_t id) { g_texture_ids.recycle(id); }
void recycle_palette_object_id(uint32_t id) { g_palette_ids.recycle(id); }
// Replaces both pools, free lists and wrap flags included. Objects that still hold ids are not
// tracked here, so ids handed out afterwards can equal theirs.
void reset_object_ids() {
    g_texture_ids = IdPool{"texture"};
    g_palette_ids = IdPool{"palette"};
}
// Moves only the counters. Recycled ids are still served first, so the chosen numbers appear once
// the free lists are empty.
void set_next_object_ids_for_testing(uint32_t texture, uint32_t palette) {
    g_texture_ids.next = texture;
    g_palette_ids.next = palette;
}

} // namespace vantor::gx

using namespace vantor::gx;

// Resets the whole object and takes a new id for it. An id the object already held is overwritten
// without being recycled, so an object in use goes through gx_release_texture_object first.
void gx_init_texture_object(GXTextureObject* o, const void* data, uint16_t width, uint16_t height, uint32_t format,
                            uint32_t wrap_s, uint32_t wrap_t, bool mipmap) {
    *o = GXTextureObject{};
    o->image0 = 0xFFFFFFFF;
    o->data = data;
    o->width = width;
    o->height = height;
    o->format = format;
    // Bit 0 records mipmapping. Bit 1 means the texture needs no palette, and
    // gx_load_texture_object writes the palette register only when it is clear.
    o->flags = static_cast<uint8_t>(2 | (mipmap ? 1 : 0));
    o->object_id = next_texture_object_id();
    o->generation = 1;
    o->mode0 = set_bits(o->mode0, 0, 2, wrap_s);
    o->mode0 = set_bits(o->mode0, 2, 2, wrap_t);
    o->mode0 = set_bits(o->mode0, 4, 1, 1);
    // These are codes from kMinFilterCode, not API filter numbers: 6 reads back as filter 5 and 4
    // as filter 1.
    o->mode0 = set_bits(o->mode0, 5, 3, mipmap ? 6 : 4);
    if (mipmap) {
        uint32_t largest = std::max<uint32_t>(std::max<uint32_t>(width, height), 1);
        // The largest level follows from the longer side: 256 by 64 gives log2 8, stored as 8 * 16
        // = 128, the same scale as lod_byte. The lower bound of 1 above keeps __builtin_clz away
        // from 0, for which its result is undefined.
        uint32_t log2 = 31 - static_cast<uint32_t>(__builtin_clz(largest));
        o->mode1 = set_bits(o->mode1, 8, 8, log2 * 16);
    }
    uint32_t image = 0;
    // Sizes are stored minus one, so 640 by 480 becomes 639 and 479; gx_send_texture_object adds
    // the one back when it has to decode them.
    image = set_bits(image, 0, 10, width - 1u);
    image = set_bits(image, 10, 10, height - 1u);
    image = set_bits(image, 20, 4, format);
    o->image0 = image;
}

void gx_init_indexed_texture_object(GXTextureObject* o, const void* data, uint16_t width, uint16_t height,
                                    uint32_t format, uint32_t wrap_s, uint32_t wrap_t, bool mipmap,
                                    uint32_t palette_name) {
    gx_init_texture_object(o, data, width, height, format, wrap_s, wrap_t, mipmap);
    // Clearing bit 1 is what makes the load function send the palette name set on the next line.
    o->flags &= static_cast<uint8_t>(~2);
    o->tlut = palette_name;
}

// Keeps the object id and raises the generation. Both are sent on the next load, so new contents
// under the same id can be told from the old ones.
void gx_set_texture_object_data(GXTextureObject* o, const void* data) {
    o->data = data;
    o->generation += 1;
}

// Each setter changes only its own bit field of mode0 or mode1, so the order of the calls does not
// matter. Nothing reaches the command stream until the object is loaded.
void gx_init_texture_object_lod(GXTextureObject* o, uint32_t min_filter, uint32_t mag_filter, float min_lod,
                                float max_lod, float lod_bias, bool bias_clamp, bool edge_lod,
                                uint32_t max_anisotropy) {
    gx_set_texture_object_lod_bias(o, lod_bias);
    gx_set_texture_object_filter(o, min_filter, mag_filter);
    gx_set_texture_object_edge_lod(o, edge_lod);
    o->mode0 = set_bits(o->mode0, 17, 2, 0);
    gx_set_texture_object_max_aniso(o, max_anisotropy);
    gx_set_texture_object_bias_clamp(o, bias_clamp);
    gx_set_texture_object_min_lod(o, min_lod);
    gx_set_texture_object_max_lod(o, max_lod);
}

void gx_set_texture_object_wrap_mode(GXTextureObject* o, uint32_t s, uint32_t t) {
    o->mode0 = set_bits(o->mode0, 0, 2, s);
    o->mode0 = set_bits(o->mode0, 2, 2, t);
}
void gx_set_texture_object_filter(GXTextureObject* o, uint32_t min_filter, uint32_t mag_filter) {
    o->mode0 = set_bits(o->mode0, 4, 1, mag_filter == 1);
    // An unknown filter number falls back to code 0 instead of reading past the table.
    o->mode0 = set_bits(o->mode0, 5, 3, min_filter < 6 ? kMinFilterCode[min_filter] : 0);
}
void gx_set_texture_object_lod_bias(GXTextureObject* o, float bias) {
    // Signed fixed point with five fraction bits. The limits map to -128 and 127 (3.99 * 32 =
    // 127.68, truncated), exactly the range of the byte stored below.
    int32_t v = static_cast<int32_t>(std::clamp(bias, -4.f, 3.99f) * 32.f);
    o->mode0 = set_bits(o->mode0, 9, 8, static_cast<uint32_t>(v) & 0xFF);
}
void gx_set_texture_object_min_lod(GXTextureObject* o, float lod) {
    o->mode1 = set_bits(o->mode1, 0, 8, static_cast<uint32_t>(lod_byte(lod)));
}
void gx_set_texture_object_max_lod(GXTextureObject* o, float lod) {
    o->mode1 = set_bits(o->mode1, 8, 8, static_cast<uint32_t>(lod_byte(lod)));
}
// The hardware bit is inverted: set means edge LOD is off, and the getter inverts it again.
void gx_set_texture_object_edge_lod(GXTextureObject* o, bool enable) { o->mode0 = set_bits(o->mode0, 8, 1, !enable); }
void gx_set_texture_object_bias_clamp(GXTextureObject* o, bool enable) { o->mode0 = set_bits(o->mode0, 21, 1, enable); }
void gx_set_texture_object_max_aniso(GXTextureObject* o, uint32_t value) {
    o->mode0 = set_bits(o->mode0, 19, 2, value & 3);
}
void gx_set_texture_object_palette(GXTextureObject* o, uint32_t name) { o->tlut = name; }
void gx_set_texture_object_user_data(GXTextureObject* o, void* pointer) {
    o->user_data = reinterpret_cast<uintptr_t>(pointer);
}

uint32_t gx_get_texture_object_min_filter(const GXTextureObject* o) { return kMinFilterFromCode[(o->mode0 >> 5) & 7]; }
uint32_t gx_get_texture_object_mag_filter(const GXTextureObject* o) { return (o->mode0 >> 4) & 1; }
float gx_get_texture_object_min_lod(const GXTextureObject* o) { return float(o->mode1 & 0xFF) / 16.f; }
float gx_get_texture_object_max_lod(const GXTextureObject* o) { return float((o->mode1 >> 8) & 0xFF) / 16.f; }
float gx_get_texture_object_lod_bias(const GXTextureObject* o) {
    // The cast to int8_t restores the sign: a bias of -1 is stored as 0xE0, read as -32 and
    // returned as -1.
    return float(static_cast<int8_t>((o->mode0 >> 9) & 0xFF)) / 32.f;
}
bool gx_get_texture_object_bias_clamp(const GXTextureObject* o) { return (o->mode0 >> 21) & 1; }
bool gx_get_texture_object_edge_lod(const GXTextureObject* o) { return !((o->mode0 >> 8) & 1); }
uint32_t gx_get_texture_object_max_aniso(const GXTextureObject* o) { return (o->mode0 >> 19) & 3; }
bool gx_get_texture_object_mipmap(const GXTextureObject* o) { return o->flags & 1; }
void* gx_get_texture_object_user_data(const GXTextureObject* o) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(o->user_data));
}
void gx_get_texture_object_lod_all(const GXTextureObject* o, uint32_t* min_filter, uint32_t* mag_filter, float* min_lod,
                                   float* max_lod, float* lod_bias, bool* bias_clamp, bool* edge_lod,
                                   uint32_t* max_anisotropy) {
    *min_filter = gx_get_texture_object_min_filter(o);
    *mag_filter = gx_get_texture_object_mag_filter(o);
    *min_lod = gx_get_texture_object_min_lod(o);
    *max_lod = gx_get_texture_object_max_lod(o);
    *lod_bias = gx_get_texture_object_lod_bias(o);
    *bias_clamp = gx_get_texture_object_bias_clamp(o);
    *edge_lod = gx_get_texture_object_edge_lod(o);
    *max_anisotropy = gx_get_texture_object_max_aniso(o);
}

// Stamps the register ids for this map into the object, writes the registers, records the binding
// for coordinate scaling and finally sends the full description. The object is therefore modified,
// and loading it to another map simply replaces the ids.
void gx_load_texture_object(GXTextureObject* o, uint32_t map) {
    map &= 7;
    // Maps 4 to 7 use a second register bank 0x20 higher. Map 5 gives offset 0x21, so mode0 goes
    // to 0xA1 and image0 to 0xA9.
    uint32_t offset = (map & 3) + (map >= 4 ? 0x20 : 0);
    // The top byte of a BP word selects the register and the low 24 bits carry the value, so only
    // the top byte is replaced.
    auto with_id = [](uint32_t word, uint32_t id) { return (word & 0xFFFFFF) | id << 24; };
    o->mode0 = with_id(o->mode0, 0x80 + offset);
    o->mode1 = with_id(o->mode1, 0x84 + offset);
    o->image0 = with_id(o->image0, 0x88 + offset);
    o->image3 = with_id(o->image3, 0x94 + offset);
    write_bp_image(o->mode0);
    write_bp_image(o->mode1);
    write_bp_image(o->image0);
    write_bp_reg(static_cast<uint8_t>(0x8C + offset), 0);
    write_bp_reg(static_cast<uint8_t>(0x90 + offset), 0);
    write_bp_image(o->image3);
    if (!(o->flags & 2)) write_bp_reg(static_cast<uint8_t>(0x98 + offset), o->tlut & 0x3FF);
    ApiState& s = api_state();
    s.bound_size[map] = o->image0;
    s.bound_mode[map] = o->mode0;
    // Automatic coordinate scales depend on the size and wrap mode of the bound texture, so a new
    // binding makes them stale.
    s.dirty |= kDirtyTexCoordScales;
    gx_send_texture_object(o, map);
}

// Writes the description the registers cannot hold, such as the full 64-bit pointer and the
// unmasked format number. The field order and widths form the command's layout and must match its
// reader.
void gx_send_texture_object(const GXTextureObject* o, uint32_t map) {
    bool no_image = o->image0 == 0xFFFFFFFF;
    // A size field of 0 falls back to the size packed in image0: low ten bits 639 give a width of
    // 640.
    uint32_t width = o->width != 0 ? o->width : no_image ? 0 : (o->image0 & 0x3FF) + 1;
    uint32_t height = o->height != 0 ? o->height : no_image ? 0 : ((o->image0 >> 10) & 0x3FF) + 1;
    uint32_t format = o->format != 0xFFFFFFFF ? o->format : (o->image0 >> 20) & 0xF;
    write_vantor_header(GX_VANTOR_LOAD_TEXTURE);
    gx_write_u8(static_cast<uint8_t>(map));
    gx_write_u64(reinterpret_cast<uintptr_t>(o->data));
    gx_write_u32(width);
    gx_write_u32(height);
    gx_write_u32(format);
    gx_write_u32(o->tlut);
    gx_write_u8(o->flags & 1);
    gx_write_u32(o->object_id);
    gx_write_u32(o->generation);
}

void gx_release_texture_object(GXTextureObject* o) {
    // An id of 0 means nothing is registered, so a second release does nothing.
    if (o->object_id == 0) return;
    write_vantor_header(GX_VANTOR_RELEASE_TEXTURE);
    gx_write_u32(o->object_id);
    // Recycled only after the release command is in the stream. A new object that receives the
    // same id is then loaded after the old one was released.
    recycle_texture_object_id(o->object_id);
    o->object_id = 0;
}

void gx_invalidate_texture_data(const void* pointer) {
    if (pointer == nullptr) return;
    write_vantor_header(GX_VANTOR_INVALIDATE_TEXTURE_DATA);
    gx_write_u64(reinterpret_cast<uintptr_t>(pointer));
}

// Counts whole tiles for each level, because a partly covered tile still takes full storage. 100
// by 50 in format 4 uses 25 * 13 tiles of 32 bytes, 10400 in all.
uint32_t gx_texture_buffer_size(uint16_t width, uint16_t height, uint32_t format, bool mipmap, uint8_t levels) {
    uint32_t tw, th;
    tile_size(format, tw, th);
    uint32_t bytes = tile_bytes(format);
    auto level_size = [&](uint32_t w, uint32_t h) { return ((w + tw - 1) / tw) * ((h + th - 1) / th) * bytes; };
    if (!mipmap) return level_size(width, height);
    uint32_t total = 0, w = width, h = height;
    for (uint32_t level = 0; level < levels; ++level) {
        total += level_size(w, h);
        // The chain ends at 1 by 1 even if more levels are asked for. An 8 by 8 texture in format
        // 0 has four levels of one tile each, 128 bytes.
        if (w == 1 && h == 1) break;
        w = std::max<uint32_t>(w / 2, 1);
        h = std::max<uint32_t>(h / 2, 1);
    }
    return total;
}

void gx_init_palette_object(GXPaletteObject* o, const void* data, uint32_t format, uint16_t entry_count) {
    *o = GXPaletteObject{};
    o->data = data;
    o->format = format;
    o->entry_count = entry_count;
    o->object_id = next_palette_object_id();
    o->generation = 1;
    o->load = 0x64u << 24;
    o->mode0 = set_bits(o->mode0, 10, 2, format);
}

void gx_set_palette_object_data(GXPaletteObject* o, const void* data) {
    o->data = data;
    o->generation += 1;
}

void gx_load_palette_object(GXPaletteObject* o, uint32_t name) {
    gx_resend_indirect_mask();
    write_bp_image(o->load);
    // The length is stored minus one above the ten-bit slot name: 256 entries become 255 << 10. An
    // entry count of at least 1 is expected.
    write_bp_reg(kBpLoadTlut, (name & 0x3FF) | ((o->entry_count - 1u) & 0x3FF) << 10);
    gx_resend_indirect_mask();
    gx_send_palette_object(o, name);
}

void gx_send_palette_object(const GXPaletteObject* o, uint32_t name) {
    write_vantor_header(GX_VANTOR_LOAD_TLUT);
    gx_write_u8(static_cast<uint8_t>(name));
    gx_write_u64(reinterpret_cast<uintptr_t>(o->data));
    gx_write_u32(o->format);
    gx_write_u16(o->entry_count);
    gx_write_u32(o->object_id);
    gx_write_u32(o->generation);
}

void gx_release_palette_object(GXPaletteObject* o) {
    if (o->object_id == 0) return;
    write_vantor_header(GX_VANTOR_RELEASE_TLUT);
    gx_write_u32(o->object_id);
    recycle_palette_object_id(o->object_id);
    o->object_id = 0;
}

// The count lives in two places. The XF register is written now, while the copy in gen_mode waits
// behind the dirty flag.
void gx_set_tex_gen_count(uint8_t count) {
    ApiState& s = api_state();
    s.gen_mode = set_bits(s.gen_mode, 0, 4, count);
    write_xf_reg(0x103F, count);
    s.dirty |= kDirtyGenMode;
}

// Builds the XF word that selects the input and kind of generation for coordinate n, sets its
// post-transform register, then stores its matrix index in the shared state and sends that.
void gx_set_tex_coord_gen_full(uint32_t n, uint32_t type, uint32_t source, uint32_t matrix, bool normalise,
                               uint32_t post_matrix) {
    n &= 7;
    // Row 5 is the start value for source 4, and sources 5 to 11 map to rows 6 to 12. Form 1 is
    // set only for sources 0 to 3, the inputs with three components.
    uint32_t row = 5, form = 0;
    switch (source) {
    case 0:
        row = 0;
        form = 1;
        break;
    case 1:
        row = 1;
        form = 1;
        break;
    case 2:
        row = 3;
        form = 1;
        break;
    case 3:
        row = 4;
        form = 1;
        break;
    case 19:
    case 20: row = 2; break;
    default:
        if (source >= 5 && source <= 11) row = source + 1;
        break;
    }
    uint32_t word = 0;
    if (type == 0) {
        // Bit 1 asks for three output components and is the only difference from type 1: source 4
        // gives 0x282 here and 0x280 there.
        word = row << 7 | form << 2 | 2;
    } else if (type == 1) {
        word = row << 7 | form << 2;
    } else if (type == 10) {
        word = (source == 19 ? 0x120u : 0x130u) | form << 2;
    } else if (type >= 2 && type <= 9) {
        // For types 2 to 9 the light number goes to bit 15 and the source coordinate to bit 12.
        // Type 3 with source 13 gives light 1, coordinate 1 and row 5, so the word is 0x9290.
        word = (((((type - 2) & 7) << 3 | ((source - 4) & 7)) << 5 | row) << 7) | form << 2 | 0x10;
    }
    write_xf_reg(static_cast<uint16_t>(0x1040 + n), word);
    write_xf_reg(static_cast<uint16_t>(0x1050 + n), uint32_t{normalise} << 8 | (post_matrix & 0x3F));
    ApiState& s = api_state();
    if (n < 4) {
        // Matrix indices are six bits wide. Word A holds the position matrix in bits 0 to 5 and
        // coordinates 0 to 3 above it; word B holds coordinates 4 to 7 from bit 0.
        s.matrix_index_a = set_bits(s.matrix_index_a, 6 + 6 * n, 6, matrix);
    } else {
        s.matrix_index_b = set_bits(s.matrix_index_b, 6 * (n - 4), 6, matrix);
    }
    gx_write_matrix_index(n + 1);
}

void gx_set_tex_coord_gen(uint32_t coordinate, uint32_t type, uint32_t source, uint32_t matrix) {
    // The post matrix is masked to six bits, so 125 becomes 61. That matches
    // gx_load_texture_matrix, which places id 125 at 0x5F4, or 0x500 + 4 * 61.
    gx_set_tex_coord_gen_full(coordinate, type, source, matrix, false, 125);
}

// Switching manual scaling off clears only the mask bit; the stored scale words keep their values
// and nothing is sent.
void gx_set_tex_coord_scale_manually(uint32_t c, bool enable, uint16_t scale_s, uint16_t scale_t) {
    ApiState& s = api_state();
    c &= 7;
    if (!enable) {
        s.manual_scale_mask &= static_cast<uint8_t>(~(1u << c));
        return;
    }
    s.manual_scale_mask |= static_cast<uint8_t>(1u << c);
    s.s_scale[c] = set_bits(s.s_scale[c], 0, 16, scale_s - 1u);
    s.t_scale[c] = set_bits(s.t_scale[c], 0, 16, scale_t - 1u);
    write_scale_pair(c);
}

namespace {
// Bit 16 (bias) or 17 (cylindrical wrap) of both scale images; sent only for manual scaling,
// since automatic scaling derives these bits from the bound texture.
void set_scale_flag(uint32_t c, unsigned bit, bool s_flag, bool t_flag) {
    ApiState& s = api_state();
    c &= 7;
    s.s_scale[c] = set_bits(s.s_scale[c], bit, 1, s_flag);
    s.t_scale[c] = set_bits(s.t_scale[c], bit, 1, t_flag);
    if (s.manual_scale_mask & (1u << c)) write_scale_pair(c);
}
} // namespace

void gx_set_tex_coord_bias(uint32_t c, bool s_bias, bool t_bias) { set_scale_flag(c, 16, s_bias, t_bias); }

void gx_set_tex_coord_cylindrical_wrap(uint32_t c, bool s_wrap, bool t_wrap) { set_scale_flag(c, 17, s_wrap, t_wrap); }

// Both switches sit in the S word only, so that word alone is sent, whether or not scaling is
// manual.
void gx_enable_tex_offsets(uint32_t c, bool line, bool point) {
    ApiState& s = api_state();
    c &= 7;
    s.s_scale[c] = set_bits(s.s_scale[c], 18, 1, line);
    s.s_scale[c] = set_bits(s.s_scale[c], 19, 1, point);
    write_bp_image(s.s_scale[c]);
}

void gx_set_copy_clear_values(GXColor color, uint32_t depth) {
    // The clear colour is split over two registers: red 0x12 with alpha 0xFF gives 0xFF12 here,
    // and the next register pairs blue with green.
    write_bp_reg(0x4F, color.r | uint32_t{color.a} << 8);
    write_bp_reg(0x50, color.b | uint32_t{color.g} << 8);
    write_bp_reg(0x51, depth & 0xFFFFFF);
}

void gx_set_texture_copy_source(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    write_vantor_header(GX_VANTOR_TEX_COPY_SOURCE);
    gx_write_u32(left);
    gx_write_u32(top);
    gx_write_u32(width);
    gx_write_u32(height);
}

void gx_set_texture_copy_destination(uint16_t width, uint16_t height, uint32_t format, bool mipmap) {
    write_vantor_header(GX_VANTOR_TEX_COPY_DESTINATION);
    gx_write_u32(width);
    gx_write_u32(height);
    gx_write_u32(format);
    gx_write_u8(mipmap);
}

// Uses the source rectangle and destination format sent earlier, so those two calls come first.
// The destination address must also precede the register write that starts the copy.
void gx_copy_efb_to_texture(void* destination, bool clear) {
    ApiState& s = api_state();
    write_vantor_header(GX_VANTOR_COPY_TEXTURE);
    gx_write_u64(reinterpret_cast<uintptr_t>(destination));
    s.copy_control = set_bits(s.copy_control, 11, 1, clear);
    // Bit 14 clear selects a copy to a texture instead of the external frame buffer.
    s.copy_control = set_bits(s.copy_control, 14, 1, 0);
    s.copy_control = set_bits(s.copy_control, 24, 8, kBpCopyExecute);
    write_bp_image(s.copy_control);
    fifo::publish();
}

void gx_adjust_render_mode_for_overscan(const GXRenderMode* source, GXRenderMode* out, uint16_t h, uint16_t v) {
    // Working on a local copy lets source and out be the same object.
    GXRenderMode m = *source;
    m.fbWidth = static_cast<uint16_t>(source->fbWidth - 2 * h);
    // The margin is given in XFB lines and is scaled to EFB lines: v = 16 with heights of 264 and
    // 528 cuts 2 * 16 * 264 / 528 = 16 EFB lines.
    uint16_t efb_cut =
        source->xfbHeight == 0 ? 0 : static_cast<uint16_t>(2 * v * source->efbHeight / source->xfbHeight);
    m.efbHeight = static_cast<uint16_t>(source->efbHeight - efb_cut);
    // Unless one of these modes is set, the XFB loses v lines instead of 2 * v.
    bool full = source->xFBmode != 0 || (source->viTVmode & 2);
    m.xfbHeight = static_cast<uint16_t>(source->xfbHeight - (full ? 2 * v : v));
    m.viXOrigin = static_cast<uint16_t>(source->viXOrigin + h);
    m.viYOrigin = static_cast<uint16_t>(source->viYOrigin + v);
    m.viWidth = static_cast<uint16_t>(source->viWidth - 2 * h);
    m.viHeight = static_cast<uint16_t>(source->viHeight - 2 * v);
    *out = m;
}

uint32_t gx_xfb_line_count(uint16_t efb_height, float y_scale) {
    // The vertical step per output line has eight fraction bits: scale 1 gives 256, and scale 2
    // gives 128.
    uint32_t s = static_cast<uint32_t>(static_cast<int32_t>(256.f / y_scale)) & 0x1FF;
    // A step whose low nine bits are zero, such as 512 for scale 0.5, would divide by zero below
    // and never leave the halving loop.
    if (s == 0) return 0;
    uint32_t base = (efb_height - 1u) * 256u;
    uint32_t lines;
    if (s <= 128 || s >= 256) {
        lines = base / s + 1;
    } else {
        lines = base / s;
        uint32_t odd = s;
        while ((odd & 1) == 0) odd /= 2;
        // For steps between 128 and 256 one more line appears when the odd part of the step
        // divides the height. Step 192 has odd part 3, which divides 480, so 638 becomes 640
        // lines.
        lines += efb_height % odd != 0 ? 1 : 2;
    }
    return std::min<uint32_t>(lines, 1024);
}

// Searches scales of the form g / efb_height, because truncating the step in gx_xfb_line_count
// makes the plain ratio miss the target. For 480 to 528 the ratio yields 529 lines, so g drops to
// 527, which yields 527.
float gx_y_scale_factor(uint16_t efb_height, uint16_t xfb_height) {
    if (efb_height == 0) return 1.f;
    uint32_t g = xfb_height;
    float scale = float(g) / float(efb_height);
    while (g > 0 && gx_xfb_line_count(efb_height, scale) > xfb_height) {
        --g;
        scale = float(g) / float(efb_height);
    }
    if (gx_xfb_line_count(efb_height, scale) < xfb_height) {
        // Tests the next candidate before moving to it, so the climb ends while the count is still
        // below the target. The limit of 4096 keeps the loop finite.
        while (g < 4096 && gx_xfb_line_count(efb_height, float(g + 1) / float(efb_height)) < xfb_height) {
            ++g;
            scale = float(g) / float(efb_height);
        }
    }
    return scale;
}
