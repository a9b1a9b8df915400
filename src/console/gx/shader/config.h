// The GX part of a pipeline key (`PipelineConfig`) and the shader-relevant part inside it
// (`ShaderConfig`), filled from the decoded register state. The byte layout is persisted by the
// pipeline cache: offsets are fixed and padding is always zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantor::gx {

struct VertexAttrConfig {
    uint8_t type = 0;
    uint8_t count = 0xFF;
    uint8_t compType = 0xFF;
    uint8_t offset = 0;
    uint8_t arrayStride = 0;
    uint8_t frac = 0;
    uint8_t arrayLittleEndian = 1;
    uint8_t nbt3 = 0;
    bool operator==(const VertexAttrConfig&) const = default;
};

struct TevSwapTable {
    uint32_t red = 0, green = 1, blue = 2, alpha = 3;
};

struct TevOpConfig {
    uint32_t op = 0, bias = 0, scale = 0, outReg = 0;
    uint8_t clamp = 1;
    uint8_t pad[3]{};
};

struct TevStageConfig {
    std::array<uint32_t, 4> colorIn{15, 15, 15, 15};
    std::array<uint32_t, 4> alphaIn{7, 7, 7, 7};
    TevOpConfig colorOp;
    TevOpConfig alphaOp;
    uint32_t kcSel = 0, kaSel = 0;
    uint32_t texCoord = 255, texMap = 255, channel = 255;
    uint32_t rasSwap = 0, texSwap = 0;
    uint32_t indStage = 0, indFormat = 0, indBias = 0, indAlphaSel = 0, indMtx = 0, indWrapS = 0, indWrapT = 0;
    uint8_t indUtcLod = 0, indAddPrev = 0;
    uint8_t pad[2]{};
};

struct ColorChannelConfig {
    uint32_t matSrc = 0, ambSrc = 0, diffuseFn = 0, attnFn = 2;
    uint8_t lightingEnabled = 0;
    uint8_t pad[3]{};
};

struct TexGenConfig {
    uint32_t type = 1, src = 21, mtx = 60, postMtx = 125;
    uint8_t normalize = 0, embossSource = 0;
    uint8_t pad[2]{};
};

struct AlphaCompareConfig {
    uint32_t comp0 = 7, ref0 = 0, op = 0, comp1 = 7, ref1 = 0;
};

struct IndStageConfig {
    uint32_t texCoord = 0, texMap = 0, scaleS = 0, scaleT = 0;
};

inline constexpr uint32_t kConfigVersion = 13;
inline constexpr uint32_t kNoTexGenSource = 21;

struct ShaderConfig {
    uint8_t fogType = 0;
    uint8_t vertexStride = 0;
    uint8_t flags = 0; // bits 0-1 line mode, bit 2 fog range adjustment
    uint8_t pad = 0;
    std::array<VertexAttrConfig, 26> attrs{};
    std::array<TevSwapTable, 4> tevSwapTables{};
    std::array<TevStageConfig, 16> tevStages{};
    uint32_t numTevStages = 0;
    std::array<ColorChannelConfig, 4> colorChannels{};
    std::array<TexGenConfig, 8> texGens{};
    AlphaCompareConfig alphaCompare;
    std::array<IndStageConfig, 4> indStages{};
    uint32_t numIndStages = 0;

    uint32_t line_mode() const { return flags & 3u; }
};

struct PipelineConfig {
    uint32_t version = kConfigVersion;
    uint32_t marker = 1;
    ShaderConfig shaderConfig;
    uint32_t depthFunc = 3;
    uint32_t cullMode = 0;
    uint32_t blendMode = 0;
    uint32_t blendSrcFactor = 4;
    uint32_t blendDstFactor = 5;
    uint32_t logicOp = 0;
    uint32_t dstAlpha = 0xFFFFFFFF;
    float depthBias = 0, depthBiasSlope = 0, depthBiasClamp = 0;
    uint8_t depthCompare = 1, depthUpdate = 1, alphaUpdate = 0, colorUpdate = 1;
};

static_assert(sizeof(VertexAttrConfig) == 8);
static_assert(sizeof(TevSwapTable) == 16);
static_assert(sizeof(TevStageConfig) == 132);
static_assert(offsetof(TevStageConfig, alphaOp) == 52 && offsetof(TevStageConfig, kcSel) == 72);
static_assert(offsetof(TevStageConfig, texCoord) == 80 && offsetof(TevStageConfig, indMtx) == 116);
static_assert(offsetof(TevStageConfig, indUtcLod) == 128 && offsetof(TevStageConfig, indAddPrev) == 129);
static_assert(sizeof(ColorChannelConfig) == 20 && sizeof(TexGenConfig) == 20);
static_assert(sizeof(AlphaCompareConfig) == 20 && sizeof(IndStageConfig) == 16);
static_assert(offsetof(ShaderConfig, attrs) == 4 && offsetof(ShaderConfig, tevSwapTables) == 212);
static_assert(offsetof(ShaderConfig, tevStages) == 276 && offsetof(ShaderConfig, numTevStages) == 2388);
static_assert(offsetof(ShaderConfig, colorChannels) == 2392 && offsetof(ShaderConfig, texGens) == 2472);
static_assert(offsetof(ShaderConfig, alphaCompare) == 2632 && offsetof(ShaderConfig, indStages) == 2652);
static_assert(offsetof(ShaderConfig, numIndStages) == 2716 && sizeof(ShaderConfig) == 2720);
static_assert(offsetof(PipelineConfig, shaderConfig) == 8 && offsetof(PipelineConfig, depthFunc) == 2728);
static_assert(offsetof(PipelineConfig, cullMode) == 2732 && offsetof(PipelineConfig, blendMode) == 2736);
static_assert(offsetof(PipelineConfig, logicOp) == 2748 && offsetof(PipelineConfig, dstAlpha) == 2752);
static_assert(offsetof(PipelineConfig, depthBias) == 2756 && offsetof(PipelineConfig, depthBiasClamp) == 2764);
static_assert(offsetof(PipelineConfig, depthCompare) == 2768 && offsetof(PipelineConfig, colorUpdate) == 2771);
static_assert(sizeof(PipelineConfig) == 2772);

inline constexpr size_t kPipelineConfigSize = sizeof(PipelineConfig);
using PipelineConfigBytes = std::array<uint8_t, kPipelineConfigSize>;

// Fills `out` from the register state for a draw of `primitive` (opcode without the vertex-format
// bits) with vertex format `vertex_format`.
void populate_pipeline_config(PipelineConfig& out, uint32_t primitive, uint32_t vertex_format);

// The persisted form: every multi-byte field little-endian, whatever the host's byte order.
PipelineConfigBytes to_stored_bytes(const PipelineConfig& config);
// Reads the persisted form back; false when the size or version does not match.
bool from_stored_bytes(const uint8_t* bytes, size_t size, PipelineConfig& out);

// The bytes compared and hashed (host order; the same as the stored form on little-endian hosts).
inline const uint8_t* config_bytes(const PipelineConfig& config) { return reinterpret_cast<const uint8_t*>(&config); }

// Text of a GXAttrType value.
const char* attr_type_name(uint32_t type, char (&buffer)[24]);

} // namespace vantor::gx
