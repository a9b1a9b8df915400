/*
 * Turns texture and copy format numbers into their GX names for log messages, such as the output
 * mismatch and the unavailable depth copy reported by the conversion pass.
 */
#include "console/gfx/tex_copy_conv/tex_copy_conv.h"

#include <fmt/format.h>

namespace vantor::gx {

std::string tex_fmt_name(uint32_t format) {
    // The numbers have gaps, so unlisted ones must still print something useful: 39 gives
    // "GX_CTF_A8", while 7 reaches the default and gives "GXTexFmt(7)".
    switch (format) {
    case 0: return "GX_TF_I4";
    case 1: return "GX_TF_I8";
    case 2: return "GX_TF_IA4";
    case 3: return "GX_TF_IA8";
    case 4: return "GX_TF_RGB565";
    case 5: return "GX_TF_RGB5A3";
    case 6: return "GX_TF_RGBA8";
    case 14: return "GX_TF_CMPR";
    case 17: return "GX_TF_Z8";
    case 19: return "GX_TF_Z16";
    case 22: return "GX_TF_Z24X8";
    case 32: return "GX_CTF_R4";
    case 34: return "GX_CTF_RA4";
    case 35: return "GX_CTF_RA8";
    case 38: return "GX_CTF_YUVA8";
    case 39: return "GX_CTF_A8";
    case 40: return "GX_CTF_R8";
    case 41: return "GX_CTF_G8";
    case 42: return "GX_CTF_B8";
    case 43: return "GX_CTF_RG8";
    case 44: return "GX_CTF_GB8";
    case 48: return "GX_CTF_Z4";
    case 57: return "GX_CTF_Z8M";
    case 58: return "GX_CTF_Z8L";
    case 60: return "GX_CTF_Z16L";
    case 65: return "GX_TF_R8_PC";
    case 67: return "GX_TF_RG8_PC";
    case 70: return "GX_TF_RGBA8_PC";
    case 78: return "GX_TF_BC1_PC";
    default: return fmt::format("GXTexFmt({})", format);
    }
}

} // namespace vantor::gx
