// Byte format shared by the GX interface (writer side) and the command processor.
#pragma once

#include <cstdint>

namespace vantor::gx {

// Opcodes (first byte & 0xF8).
enum : uint8_t {
    GX_CMD_NOP = 0x00,
    GX_CMD_CP_LOAD = 0x08,
    GX_CMD_XF_LOAD = 0x10,
    GX_CMD_XF_INDEXED_A = 0x20,
    GX_CMD_XF_INDEXED_B = 0x28,
    GX_CMD_XF_INDEXED_C = 0x30,
    GX_CMD_XF_INDEXED_D = 0x38,
    GX_CMD_CALL_DL = 0x40,
    GX_CMD_INVALIDATE_VERTICES = 0x48,
    GX_CMD_VANTOR = 0x50,
    GX_CMD_BP_LOAD = 0x60,
    GX_CMD_BP_LOAD_WRITTEN = 0x61, // the form the interface writes
    GX_CMD_DRAW = 0x80,
};

// Primitive codes (draw opcode bits 3-7).
enum : uint8_t {
    GX_QUADS = 0x80,
    GX_TRIANGLES = 0x90,
    GX_TRIANGLESTRIP = 0x98,
    GX_TRIANGLEFAN = 0xA0,
    GX_LINES = 0xA8,
    GX_LINESTRIP = 0xB0,
    GX_POINTS = 0xB8,
};

// Extension subcommands (after GX_CMD_VANTOR).
enum : uint16_t {
    GX_VANTOR_SET_VIEWPORT = 1,
    GX_VANTOR_SET_SCISSOR = 2,
    GX_VANTOR_LOAD_PROJECTION_MATRIX = 3,
    GX_VANTOR_LOAD_ARRAYBASE = 16, // 16-31: one per array
    GX_VANTOR_LOAD_ARRAYBASE_LAST = 31,
    GX_VANTOR_PUSH_DEBUG_GROUP = 32,
    GX_VANTOR_POP_DEBUG_GROUP = 33,
    GX_VANTOR_INSERT_DEBUG_MARKER = 34,
    GX_VANTOR_LOAD_TEXTURE = 48,
    GX_VANTOR_LOAD_TLUT = 49,
    GX_VANTOR_RELEASE_TEXTURE = 50,
    GX_VANTOR_RELEASE_TLUT = 51,
    GX_VANTOR_INVALIDATE_TEXTURE_DATA = 52,
    GX_VANTOR_TEX_COPY_SOURCE = 53,
    GX_VANTOR_TEX_COPY_DESTINATION = 54,
    GX_VANTOR_COPY_TEXTURE = 55,
    GX_VANTOR_BEGIN_OFFSCREEN = 57,
    GX_VANTOR_END_OFFSCREEN = 58,
    GX_VANTOR_DRAW_SIZED = 64,
    GX_VANTOR_DRAW_INDEXED = 65,
    GX_VANTOR_SET_PIPELINE_PRIORITY = 66,
    GX_VANTOR_EFB_CAPTURE = 80,
    GX_VANTOR_COPY_READBACK = 81,
    GX_VANTOR_SET_DEPTH_BIAS = 4096,
};

// Vertex attributes.
enum : uint32_t {
    GX_VA_PNMTXIDX = 0,
    GX_VA_TEX0MTXIDX = 1,
    GX_VA_TEX7MTXIDX = 8,
    GX_VA_POS = 9,
    GX_VA_NRM = 10,
    GX_VA_CLR0 = 11,
    GX_VA_CLR1 = 12,
    GX_VA_TEX0 = 13,
    GX_VA_TEX1 = 14,
    GX_VA_TEX2 = 15,
    GX_VA_TEX3 = 16,
    GX_VA_TEX4 = 17,
    GX_VA_TEX5 = 18,
    GX_VA_TEX6 = 19,
    GX_VA_TEX7 = 20,
    GX_POS_MTX_ARRAY = 21,
    GX_NRM_MTX_ARRAY = 22,
    GX_TEX_MTX_ARRAY = 23,
    GX_LIGHT_ARRAY = 24,
    GX_VA_NBT = 25,
    GX_VA_MAX_ATTR = 26,
    GX_VA_NULL = 255,
};

// Attribute descriptor types.
enum : uint32_t { GX_NONE = 0, GX_DIRECT = 1, GX_INDEX8 = 2, GX_INDEX16 = 3 };

// Component counts and types.
enum : uint32_t {
    GX_POS_XY = 0,
    GX_POS_XYZ = 1,
    GX_NRM_XYZ = 0,
    GX_NRM_NBT = 1,
    GX_NRM_NBT3 = 2,
    GX_CLR_RGB = 0,
    GX_CLR_RGBA = 1,
    GX_TEX_S = 0,
    GX_TEX_ST = 1,
};
enum : uint32_t {
    GX_U8 = 0,
    GX_S8 = 1,
    GX_U16 = 2,
    GX_S16 = 3,
    GX_F32 = 4,
    GX_RGB565 = 0,
    GX_RGB8 = 1,
    GX_RGBX8 = 2,
    GX_RGBA4 = 3,
    GX_RGBA6 = 4,
    GX_RGBA8 = 5,
};

// Register ids that the decoder treats specially.
inline constexpr uint8_t kBpDrawDone = 0x45;
inline constexpr uint8_t kBpWriteMask = 0xFE;
inline constexpr uint8_t kBpCopyExecute = 0x52;
inline constexpr uint8_t kBpLoadTlut = 0x65;

// Dirty bits of the decoded register state.
enum : uint8_t { kDirtyPipeline = 1, kDirtyTextures = 2, kDirtyUniforms = 4, kDirtyVertexData = 8 };

// Line mode of a primitive: lines 1, line strip 2, points 3, all others 0.
inline constexpr uint8_t line_mode(uint8_t primitive) {
    switch (primitive) {
    case GX_LINES: return 1;
    case GX_LINESTRIP: return 2;
    case GX_POINTS: return 3;
    default: return 0;
    }
}

} // namespace vantor::gx
