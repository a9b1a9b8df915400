// Printable names of the GX enumerations that occur in shader configurations; values without a
// name print as "Enum(value)". Each wrapper formats with the caller's format specification.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>

namespace vantor::gx {

enum class GxEnum : uint8_t {
    AlphaOp,
    ColorSrc,
    Compare,
    IndTexAlphaSel,
    IndTexBiasSel,
    IndTexFormat,
    IndTexMtxID,
    IndTexScale,
    IndTexStageID,
    IndTexWrap,
    PTTexMtx,
    TevBias,
    TevKAlphaSel,
    TevKColorSel,
    TevOp,
    TevRegID,
    TevScale,
    TevSwapSel,
    TexCoordID,
    TexGenSrc,
    TexGenType,
    TexMapID,
    TexMtx,
};

std::string gx_enum_name(GxEnum kind, int32_t value);

template <GxEnum Kind>
struct GxName {
    int32_t value;
};

} // namespace vantor::gx

template <vantor::gx::GxEnum Kind>
struct fmt::formatter<vantor::gx::GxName<Kind>> : fmt::formatter<fmt::string_view> {
    template <typename Context>
    auto format(vantor::gx::GxName<Kind> v, Context& ctx) const {
        std::string name = vantor::gx::gx_enum_name(Kind, v.value);
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(name), ctx);
    }
};
