// GX interface: vertex descriptor, vertex formats, vertex arrays and primitives.
#include "console/gx/command_stream.h"
#include "console/gx/gx.h"
#include "console/gx/log.h"

namespace vantor::gx {
namespace {

// Carries what GXEnd needs from the begin call: where the vertex data starts in the command
// stream, and for sized draws where the length has to be filled in. One instance serves the
// program, so primitives cannot be nested.
struct PrimitiveState {
    uint16_t vertex_count = 0;
    bool open = false;
    bool sized = false;
    uint32_t data_start = 0;
    uint32_t length_offset = 0;
};
PrimitiveState g_primitive;

// Changes only the shared descriptor words; callers run finish_descriptors afterwards to merge in
// the normal and mark the words dirty.
void store_descriptor(uint32_t attribute, uint32_t type) {
    ApiState& s = api_state();
    if (attribute <= GX_VA_TEX7MTXIDX) {
        // Matrix index attributes take one bit each, since they are either present or absent.
        s.vcd_low = set_bits(s.vcd_low, attribute, 1, type & 1);
    } else if (attribute == GX_VA_POS) {
        s.vcd_low = set_bits(s.vcd_low, 9, 2, type);
    } else if (attribute == GX_VA_NRM || attribute == GX_VA_NBT) {
        // Plain normals and NBT share one hardware field, so presence is tracked separately for
        // each. Turning one off then leaves the other in force.
        uint8_t& present = attribute == GX_VA_NRM ? s.normal_present : s.nbt_present;
        present = type != GX_NONE;
        if (type != GX_NONE) s.normal_type = type & 3;
    } else if (attribute == GX_VA_CLR0) {
        s.vcd_low = set_bits(s.vcd_low, 13, 2, type);
    } else if (attribute == GX_VA_CLR1) {
        s.vcd_low = set_bits(s.vcd_low, 15, 2, type);
    } else if (attribute >= GX_VA_TEX0 && attribute <= GX_VA_TEX7) {
        // Two bits per coordinate: texture coordinate 3 uses bits 6 and 7.
        s.vcd_high = set_bits(s.vcd_high, 2 * (attribute - GX_VA_TEX0), 2, type);
    }
}

void finish_descriptors() {
    ApiState& s = api_state();
    // The stored type counts only while one of the two is present; otherwise the field becomes 0.
    uint32_t normal = (s.normal_present || s.nbt_present) ? s.normal_type : 0;
    s.vcd_low = set_bits(s.vcd_low, 11, 2, normal);
    s.dirty |= kDirtyVertexDescriptor;
}

// Tells store_format where an attribute's fields lie. The fraction has its own word number because
// it can sit in another word than count and type, as for tex 4.
struct FormatField {
    uint8_t word; // 0 A, 1 B, 2 C
    uint8_t count_bit, type_lo;
    int8_t frac_word, frac_lo; // -1: none
};

// Fields of attributes 9..20 in the VAT words.
constexpr FormatField kFields[] = {
    {0, 0, 1, 0, 4},    // position
    {0, 9, 10, -1, 0},  // normal
    {0, 13, 14, -1, 0}, // colour 0
    {0, 17, 18, -1, 0}, // colour 1
    {0, 21, 22, 0, 25}, // tex 0
    {1, 0, 1, 1, 4},    // tex 1
    {1, 9, 10, 1, 13},  // tex 2
    {1, 18, 19, 1, 22}, // tex 3
    {1, 27, 28, 2, 0},  // tex 4
    {2, 5, 6, 2, 9},    // tex 5
    {2, 14, 15, 2, 18}, // tex 6
    {2, 23, 24, 2, 27}, // tex 7
};

// Updates the shadow words of one format and marks that format dirty; nothing is sent from here.
void store_format(uint32_t format, uint32_t attribute, uint32_t count, uint32_t type, uint32_t fraction) {
    ApiState& s = api_state();
    format &= 7;
    // NBT has no row of its own in kFields and uses the normal's.
    if (attribute == GX_VA_NBT) attribute = GX_VA_NRM;
    if (attribute >= GX_VA_POS && attribute <= GX_VA_TEX7) {
        const FormatField& f = kFields[attribute - GX_VA_POS];
        uint32_t* words[3] = {&s.vat_a[format], &s.vat_b[format], &s.vat_c[format]};
        uint32_t& w = *words[f.word];
        w = set_bits(w, f.count_bit, 1, count & 1);
        if (attribute == GX_VA_NRM) {
            // NBT3 means three separate indices. It needs the count bit set as well as bit 31,
            // whatever the low bit of count is.
            if (count == GX_NRM_NBT3) w = set_bits(w, f.count_bit, 1, 1);
            w = set_bits(w, 31, 1, count == GX_NRM_NBT3);
        }
        w = set_bits(w, f.type_lo, 3, type);
        if (f.frac_word >= 0) *words[f.frac_word] = set_bits(*words[f.frac_word], f.frac_lo, 5, fraction);
    }
    s.dirty_vertex_formats |= static_cast<uint8_t>(1u << format);
    s.dirty |= kDirtyVertexFormats;
}

} // namespace

// Call this after the draw header and any indices are written, because the stream size at this
// moment becomes the start of the vertex data.
void gx_begin_vertex_data(uint16_t count) {
    g_primitive.vertex_count = count;
    g_primitive.data_start = fifo::size();
    g_primitive.open = true;
}

} // namespace vantor::gx

using namespace vantor::gx;

void gx_set_vertex_descriptor(uint32_t attribute, uint32_t type) {
    store_descriptor(attribute, type);
    finish_descriptors();
}

void gx_set_vertex_descriptors(const GXVtxDescList* list) {
    // Stores the whole list first, so the normal is merged and the dirty flag set just once. A
    // null list acts like an empty one.
    for (; list != nullptr && list->attr != GX_VA_NULL; ++list) store_descriptor(list->attr, list->type);
    finish_descriptors();
}

void gx_clear_vertex_descriptors() {
    ApiState& s = api_state();
    s.vcd_low = 0;
    s.vcd_high = 0;
    // Position stays enabled as direct data even in the cleared state.
    s.vcd_low = set_bits(s.vcd_low, 9, 2, GX_DIRECT);
    s.normal_present = 0;
    s.nbt_present = 0;
    s.dirty |= kDirtyVertexDescriptor;
}

void gx_set_vertex_attr_format(uint32_t format, uint32_t attribute, uint32_t count, uint32_t type, uint8_t fraction) {
    store_format(format, attribute, count, type, fraction);
}

void gx_set_vertex_attr_formats(uint32_t format, const GXVtxAttrFmtList* list) {
    for (; list != nullptr && list->attr != GX_VA_NULL; ++list) {
        store_format(format, list->attr, list->cnt, list->type, list->frac);
    }
}

void gx_set_vertex_array(uint32_t attribute, const void* data, uint32_t size, uint8_t stride, uint8_t little_endian) {
    uint32_t index;
    if (attribute == GX_VA_NBT) {
        // NBT data shares array slot 1 with the normal, the slot GX_VA_NRM reaches through the
        // subtraction below.
        index = 1;
    } else if (attribute >= GX_VA_POS && attribute <= GX_LIGHT_ARRAY) {
        index = attribute - GX_VA_POS;
    } else {
        return;
    }
    write_vantor_header(static_cast<uint16_t>(GX_VANTOR_LOAD_ARRAYBASE + index));
    // Only the address and size go into the stream, not the array contents. The stride follows in
    // its own CP register.
    gx_write_u64(reinterpret_cast<uintptr_t>(data));
    gx_write_u32(size);
    gx_write_u8(little_endian);
    write_cp_reg(static_cast<uint8_t>(0xB0 + index), stride);
}

void gx_invalidate_vertex_cache() { gx_write_u8(GX_CMD_INVALIDATE_VERTICES); }

void GXBegin(uint8_t primitive, uint8_t format, uint16_t count) {
    // Has to come before the opcode: once the draw command has begun, the bytes that follow are
    // read as its contents.
    gx_prepare_draw();
    uint8_t opcode = static_cast<uint8_t>(primitive | (format & 7));
    // A count of 0xFFFF means the number of vertices is not known yet. A sized command is used
    // instead, with a zero length that GXEnd overwrites.
    if (count == 0xFFFF) {
        if (fifo::in_display_list()) log_fatal(kModuleGx, "GXBegin: GX_AUTO not supported in display lists");
        write_vantor_header(GX_VANTOR_DRAW_SIZED);
        gx_write_u8(opcode);
        // Remembered before the placeholder is written, so it points at the placeholder's first
        // byte.
        g_primitive.length_offset = fifo::size();
        gx_write_u32(0);
        g_primitive.sized = true;
    } else {
        gx_write_u8(opcode);
        gx_write_u16(count);
    }
    gx_begin_vertex_data(count);
}

void GXBeginIndexed(uint8_t format, uint16_t vertex_count, const uint16_t* indices, uint32_t index_count) {
    gx_prepare_draw();
    if (vertex_count == 0) log_fatal(kModuleGx, "GXBeginIndexed: vertex count must be nonzero");
    if (indices == nullptr) log_fatal(kModuleGx, "GXBeginIndexed: indices must not be null");
    if (index_count == 0) log_fatal(kModuleGx, "GXBeginIndexed: index count must be nonzero");
    if (index_count % 3 != 0) log_fatal(kModuleGx, "GXBeginIndexed: index count must describe whole triangles");
    // Each index takes two bytes, so this limit keeps index_count * 2 within 32 bits: 0x7FFFFFFF
    // gives 0xFFFFFFFE.
    if (index_count > 0x7FFFFFFFu) log_fatal(kModuleGx, "GXBeginIndexed: index data size overflow");
    // A sized draw left open earlier must not make GXEnd patch its old length.
    g_primitive.sized = false;
    write_vantor_header(GX_VANTOR_DRAW_INDEXED);
    gx_write_u8(static_cast<uint8_t>(GX_TRIANGLES | (format & 7)));
    gx_write_u16(vertex_count);
    gx_write_u32(index_count);
    gx_write_bytes(indices, index_count * 2);
    gx_begin_vertex_data(vertex_count);
}

// Closes the primitive by measuring how far the stream has grown since gx_begin_vertex_data.
// Without an open primitive it does nothing, so a repeated call adds no second draw.
void GXEnd() {
    if (!g_primitive.open) return;
    uint32_t written = fifo::size() - g_primitive.data_start;
    if (g_primitive.sized) {
        fifo::patch_u32(g_primitive.length_offset, written);
        g_primitive.sized = false;
    } else if (g_primitive.vertex_count != 0 && written != 0 && written % g_primitive.vertex_count != 0) {
        log_at(kModuleGx, kWarning, "GXEnd: vertex data not evenly divisible: {} bytes for {} vertices", written,
               g_primitive.vertex_count);
    }
    g_primitive.open = false;
    fifo::note_draw();
}
