/*
 * Adds up the bytes of one vertex from the register state and turns vertex-format codes into text
 * for messages. A directly stored attribute takes its component size times its component count,
 * while an indexed one takes only its index bytes. Codes the size functions don't support are
 * fatal, whereas the name functions fall back to printing the number.
 */
#include "console/gx/vertex_size.h"

#include <fmt/format.h>

#include "console/gx/command_stream.h"
#include "console/gx/log.h"
#include "console/gx/register_state.h"

namespace vantor::gx {

// The same count code means different things per attribute: 0 is two components for a position,
// three for a normal and one for a texture coordinate.
uint32_t comp_cnt_count(uint32_t attribute, uint32_t count) {
    if (attribute == GX_VA_POS) {
        if (count == GX_POS_XY) return 2;
        if (count == GX_POS_XYZ) return 3;
    } else if (attribute == GX_VA_NRM || attribute == GX_VA_NBT) {
        if (count == GX_NRM_XYZ) return 3;
        if (count == GX_NRM_NBT || count == GX_NRM_NBT3) return 9;
    } else if (attribute >= GX_VA_TEX0 && attribute <= GX_VA_TEX7) {
        if (count == GX_TEX_S) return 1;
        if (count == GX_TEX_ST) return 2;
    } else if (attribute <= GX_VA_TEX7MTXIDX || attribute == GX_VA_CLR0 || attribute == GX_VA_CLR1) {
        // A colour counts as one component because comp_type_size() gives the size of the whole
        // packed colour.
        return 1;
    }
    log_fatal(kModuleGx, "comp_cnt_count: Unsupported attr/cnt {} {}", attribute, count);
}

// Colours need their own table because type codes overlap: 1 is a one-byte GX_S8 elsewhere but a
// three-byte GX_RGB8 for a colour. Matrix indices are one byte whatever the type.
uint32_t comp_type_size(uint32_t attribute, uint32_t type) {
    if (attribute <= GX_VA_TEX7MTXIDX) return 1;
    if (attribute == GX_VA_CLR0 || attribute == GX_VA_CLR1) {
        switch (type) {
        case GX_RGB565: return 2;
        case GX_RGB8: return 3;
        case GX_RGBX8: return 4;
        case GX_RGBA4: return 2;
        case GX_RGBA6: return 3;
        case GX_RGBA8: return 4;
        default: break;
        }
    } else {
        switch (type) {
        case GX_U8:
        case GX_S8: return 1;
        case GX_U16:
        case GX_S16: return 2;
        case GX_F32: return 4;
        default: break;
        }
    }
    log_fatal(kModuleGx, "comp_type_size: Unsupported component type {}", type);
}

// For example, a direct XYZ float position (12), an 8-bit normal index (1), a direct RGBA8 colour
// (4) and a 16-bit texture coordinate index (2) give 19 bytes.
uint32_t compute_vertex_size(uint32_t vertex_format) {
    const RegisterState& s = register_state();
    const auto& formats = s.vertex_formats[vertex_format & 7];
    uint32_t size = 0;
    for (uint32_t attr = 0; attr <= GX_VA_TEX7; ++attr) {
        uint32_t desc = s.vertex_descriptor[attr];
        // NBT3 carries separate indices for normal, binormal and tangent, so its indexed sizes
        // triple. Stored directly it is nine components like NBT.
        bool nbt3 = attr == GX_VA_NRM && formats[attr].count == GX_NRM_NBT3;
        switch (desc) {
        case GX_NONE: break;
        case GX_INDEX8: size += nbt3 ? 3 : 1; break;
        case GX_INDEX16: size += nbt3 ? 6 : 2; break;
        default: size += comp_type_size(attr, formats[attr].type) * comp_cnt_count(attr, formats[attr].count); break;
        }
    }
    return size;
}

// Colour, alpha and combined channels of one pair share a result: 0, 2 and 4 are GX_COLOR0,
// GX_ALPHA0 and GX_COLOR0A0.
uint32_t channel_pair(uint32_t channel) {
    switch (channel) {
    case 0:
    case 2:
    case 4: return 0;
    case 1:
    case 3:
    case 5: return 1;
    default: log_fatal(kModuleGx, "unimplemented color channel {}", channel);
    }
}

std::string gx_attr_name(uint32_t v) {
    if (v == 0) return "GX_VA_PNMTXIDX";
    if (v >= 1 && v <= 8) return fmt::format("GX_VA_TEX{}MTXIDX", v - 1);
    switch (v) {
    case 9: return "GX_VA_POS";
    case 10: return "GX_VA_NRM";
    case 11: return "GX_VA_CLR0";
    case 12: return "GX_VA_CLR1";
    case 21: return "GX_POS_MTX_ARRAY";
    case 22: return "GX_NRM_MTX_ARRAY";
    case 23: return "GX_TEX_MTX_ARRAY";
    case 24: return "GX_LIGHT_ARRAY";
    case 25: return "GX_VA_NBT";
    case 255: return "GX_VA_NULL";
    default: break;
    }
    // Texture coordinates start at 13, so 15 prints as GX_VA_TEX2.
    if (v >= 13 && v <= 20) return fmt::format("GX_VA_TEX{}", v - 13);
    return fmt::format("GXAttr({})", v);
}

std::string gx_channel_id_name(uint32_t v) {
    static const char* const kNames[] = {"GX_COLOR0",     "GX_COLOR1",     "GX_ALPHA0",
                                         "GX_ALPHA1",     "GX_COLOR0A0",   "GX_COLOR1A1",
                                         "GX_COLOR_ZERO", "GX_ALPHA_BUMP", "GX_ALPHA_BUMPN"};
    if (v < 9) return kNames[v];
    if (v == 255) return "GX_COLOR_NULL";
    return fmt::format("GXChannelID({})", v);
}

// The code alone doesn't tell which attribute it belongs to, so the text lists the possible
// readings, separated by bars.
std::string gx_comp_cnt_name(uint32_t v) {
    switch (v) {
    case 0: return "GX_POS_XY|GX_NRM_XYZ|GX_CLR_RGB|GX_TEX_S";
    case 1: return "GX_POS_XYZ|GX_NRM_NBT|GX_CLR_RGBA|GX_TEX_ST";
    case 2: return "GX_NRM_NBT3";
    default: return fmt::format("GXCompCnt({})", v);
    }
}

std::string gx_comp_type_name(uint32_t v) {
    switch (v) {
    case 0: return "GX_U8|GX_RGB565";
    case 1: return "GX_S8|GX_RGB8";
    case 2: return "GX_U16|GX_RGBX8";
    case 3: return "GX_S16|GX_RGBA4";
    case 4: return "GX_F32|GX_RGBA6";
    case 5: return "GX_RGBA8";
    default: return fmt::format("GXCompType({})", v);
    }
}

} // namespace vantor::gx
