/*
 * Turns raw GX enumeration values into printable names. gx_enum_name picks the rule for the kind:
 * short or irregular enumerations go through a table lookup, while numbered series are computed
 * from the value. A value without a name still yields text that contains its number. There is no
 * shared state, and the formatter in the header calls gx_enum_name for each wrapped value.
 */
#include "console/gx/shader/gx_names.h"

#include <array>
#include <string_view>

namespace vantor::gx {
namespace {

// The list does not own its strings' array, which lives only as long as the temporary it was
// written in. A Table is therefore built inside the from_list call that uses it and must not be
// stored.
struct Table {
    // A format pattern with one placeholder, which receives the original value and not the index.
    const char* fallback;
    int32_t first;
    std::initializer_list<const char*> names; // consecutive values from `first`; null = unnamed
};

// Looks up v relative to the first value. For IndTexMtxID, 5 gives GX_ITM_S0, while 4 meets a null
// entry and gives GXIndTexMtxID(4).
std::string from_list(const Table& t, int32_t v) {
    int32_t i = v - t.first;
    // The signed comparison also turns away values below the first one before the list is indexed.
    if (i >= 0 && i < static_cast<int32_t>(t.names.size())) {
        const char* name = t.names.begin()[i];
        if (name != nullptr) return name;
    }
    // The pattern is known only at run time, so a malformed one throws here instead of failing to
    // compile.
    return fmt::format(fmt::runtime(t.fallback), v);
}

// Splits a selector from 16 to 31 into register (remainder) and component (quotient). For 22, 6 %
// 4 = 2 and 6 / 4 = 1, which gives K2_G. Callers check the range first, as another value would
// index outside the four letters.
std::string konst_component(int32_t v, const char* prefix) {
    static constexpr const char* kComp = "RGBA";
    return fmt::format("{}K{}_{}", prefix, (v - 16) % 4, kComp[(v - 16) / 4]);
}

} // namespace

std::string gx_enum_name(GxEnum kind, int32_t v) {
    switch (kind) {
    case GxEnum::AlphaOp:
        return from_list({"GXAlphaOp({})", 0, {"GX_AOP_AND", "GX_AOP_OR", "GX_AOP_XOR", "GX_AOP_XNOR"}}, v);
    case GxEnum::ColorSrc: return from_list({"GXColorSrc({})", 0, {"GX_SRC_REG", "GX_SRC_VTX"}}, v);
    case GxEnum::Compare:
        return from_list(
            {"GXCompare({})",
             0,
             {"GX_NEVER", "GX_LESS", "GX_EQUAL", "GX_LEQUAL", "GX_GREATER", "GX_NEQUAL", "GX_GEQUAL", "GX_ALWAYS"}},
            v);
    case GxEnum::IndTexAlphaSel:
        return from_list({"GXIndTexAlphaSel({})", 0, {"GX_ITBA_OFF", "GX_ITBA_S", "GX_ITBA_T", "GX_ITBA_U"}}, v);
    case GxEnum::IndTexBiasSel:
        return from_list(
            {"GXIndTexBiasSel({})",
             0,
             {"GX_ITB_NONE", "GX_ITB_S", "GX_ITB_T", "GX_ITB_ST", "GX_ITB_U", "GX_ITB_SU", "GX_ITB_TU", "GX_ITB_STU"}},
            v);
    case GxEnum::IndTexFormat:
        return from_list({"GXIndTexFormat({})", 0, {"GX_ITF_8", "GX_ITF_5", "GX_ITF_4", "GX_ITF_3"}}, v);
    case GxEnum::IndTexMtxID:
        // The null entries at 4 and 8 keep the S group at 5 and the T group at 9.
        return from_list({"GXIndTexMtxID({})",
                          0,
                          {"GX_ITM_OFF", "GX_ITM_0", "GX_ITM_1", "GX_ITM_2", nullptr, "GX_ITM_S0", "GX_ITM_S1",
                           "GX_ITM_S2", nullptr, "GX_ITM_T0", "GX_ITM_T1", "GX_ITM_T2"}},
                         v);
    case GxEnum::IndTexScale:
        return from_list({"GXIndTexScale({})",
                          0,
                          {"GX_ITS_1", "GX_ITS_2", "GX_ITS_4", "GX_ITS_8", "GX_ITS_16", "GX_ITS_32", "GX_ITS_64",
                           "GX_ITS_128", "GX_ITS_256"}},
                         v);
    case GxEnum::IndTexStageID:
        return from_list(
            {"GXIndTexStageID({})", 0, {"GX_INDTEXSTAGE0", "GX_INDTEXSTAGE1", "GX_INDTEXSTAGE2", "GX_INDTEXSTAGE3"}},
            v);
    case GxEnum::IndTexWrap:
        return from_list(
            {"GXIndTexWrap({})",
             0,
             {"GX_ITW_OFF", "GX_ITW_256", "GX_ITW_128", "GX_ITW_64", "GX_ITW_32", "GX_ITW_16", "GX_ITW_0"}},
            v);
    // Post-transform matrices take three rows each, so only every third value from 64 names one:
    // 70 is GX_PTTEXMTX2 and 71 falls back to its number.
    case GxEnum::PTTexMtx:
        if (v == 125) return "GX_PTIDENTITY";
        if (v >= 64 && v < 124 && (v - 64) % 3 == 0) return fmt::format("GX_PTTEXMTX{}", (v - 64) / 3);
        return fmt::format("GXPTTexMtx({})", v);
    case GxEnum::TevBias: return from_list({"GXTevBias({})", 0, {"GX_TB_ZERO", "GX_TB_ADDHALF", "GX_TB_SUBHALF"}}, v);
    case GxEnum::TevKAlphaSel:
        // The first eight selectors are constants in falling eighths: 0 is 8_8 and 7 is 1_8.
        if (v >= 0 && v <= 7) return fmt::format("GX_TEV_KASEL_{}_8", 8 - v);
        if (v >= 16 && v <= 31) return konst_component(v, "GX_TEV_KASEL_");
        return fmt::format("GXTevKAlphaSel({})", v);
    case GxEnum::TevKColorSel:
        if (v >= 0 && v <= 7) return fmt::format("GX_TEV_KCSEL_{}_8", 8 - v);
        // Values 12 to 15 select a whole constant register. The alpha selector above has no such
        // range, so 12 prints there as GXTevKAlphaSel(12).
        if (v >= 12 && v <= 15) return fmt::format("GX_TEV_KCSEL_K{}", v - 12);
        if (v >= 16 && v <= 31) return konst_component(v, "GX_TEV_KCSEL_");
        return fmt::format("GXTevKColorSel({})", v);
    // The six null entries keep the comparison operations at 8 to 15.
    case GxEnum::TevOp:
        return from_list(
            {"GXTevOp({})",
             0,
             {"GX_TEV_ADD", "GX_TEV_SUB", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "GX_TEV_COMP_R8_GT",
              "GX_TEV_COMP_R8_EQ", "GX_TEV_COMP_GR16_GT", "GX_TEV_COMP_GR16_EQ", "GX_TEV_COMP_BGR24_GT",
              "GX_TEV_COMP_BGR24_EQ", "GX_TEV_COMP_RGB8_GT", "GX_TEV_COMP_RGB8_EQ"}},
            v);
    case GxEnum::TevRegID:
        return from_list({"GXTevRegID({})", 0, {"GX_TEVPREV", "GX_TEVREG0", "GX_TEVREG1", "GX_TEVREG2"}}, v);
    case GxEnum::TevScale:
        return from_list({"GXTevScale({})", 0, {"GX_CS_SCALE_1", "GX_CS_SCALE_2", "GX_CS_SCALE_4", "GX_CS_DIVIDE_2"}},
                         v);
    case GxEnum::TevSwapSel:
        if (v >= 0 && v <= 3) return fmt::format("GX_TEV_SWAP{}", v);
        return fmt::format("GXTevSwapSel({})", v);
    case GxEnum::TexCoordID:
        if (v >= 0 && v <= 7) return fmt::format("GX_TEXCOORD{}", v);
        if (v == 255) return "GX_TEXCOORD_NULL";
        return fmt::format("GXTexCoordID({})", v);
    case GxEnum::TexGenSrc:
        // The two numbered series are handled first; the table's nulls only fill 4 to 18 so that
        // the colours land on 19 and 20. The default source 21 has no name and prints as
        // GXTexGenSrc(21).
        if (v >= 4 && v <= 11) return fmt::format("GX_TG_TEX{}", v - 4);
        if (v >= 12 && v <= 18) return fmt::format("GX_TG_TEXCOORD{}", v - 12);
        return from_list(
            {"GXTexGenSrc({})", 0, {"GX_TG_POS", "GX_TG_NRM",    "GX_TG_BINRM", "GX_TG_TANGENT", nullptr, nullptr,
                                    nullptr,     nullptr,        nullptr,       nullptr,         nullptr, nullptr,
                                    nullptr,     nullptr,        nullptr,       nullptr,         nullptr, nullptr,
                                    nullptr,     "GX_TG_COLOR0", "GX_TG_COLOR1"}},
            v);
    case GxEnum::TexGenType:
        // Bump types 2 to 9 are computed here, and the table leaves them null so that GX_TG_SRTG
        // stays at 10.
        if (v >= 2 && v <= 9) return fmt::format("GX_TG_BUMP{}", v - 2);
        return from_list({"GXTexGenType({})",
                          0,
                          {"GX_TG_MTX3x4", "GX_TG_MTX2x4", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, "GX_TG_SRTG"}},
                         v);
    case GxEnum::TexMapID:
        if (v >= 0 && v <= 7) return fmt::format("GX_TEXMAP{}", v);
        if (v == 255) return "GX_TEXMAP_NULL";
        if (v == 256) return "GX_TEX_DISABLE";
        return fmt::format("GXTexMapID({})", v);
    case GxEnum::TexMtx:
        // Matrices start at 30 and step by three: 36 is GX_TEXMTX2. The identity at 60 would be
        // the next step, so it is tested first.
        if (v == 60) return "GX_IDENTITY";
        if (v >= 30 && v < 60 && v % 3 == 0) return fmt::format("GX_TEXMTX{}", (v - 30) / 3);
        return fmt::format("GXTexMtx({})", v);
    }
    // Each case returns, so only a kind outside the enumeration gets here and prints as a bare
    // number.
    return fmt::format("{}", v);
}

} // namespace vantor::gx
