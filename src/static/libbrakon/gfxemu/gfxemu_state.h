// The interpreter's one state record and the pieces its command handlers share.
#pragma once

#include <cstdint>

#include "console/gx/api_state.h"
#include "static/libbrakon/gfxemu/gfx_command.h"

constexpr int kGfxSegmentCount = 16;
constexpr int kGfxDlStackDepth = 18;
constexpr int kGfxMatrixStackDepth = 10;
constexpr int kGfxVertexSlots = 128;
constexpr int kGfxLightRecords = 8; // the record after the last light holds the ambient colour
constexpr int kGfxMaxLights = 7;
constexpr int kGfxRecentCommands = 16;
constexpr int kGfxCommandSlots = 64;
constexpr int kGfxUnexpectedMessageLimit = 5;
// Commands one frame may run, far above any real frame's: lists that loop stop there.
constexpr int32_t kGfxFrameCommandLimit = 1 << 20;
constexpr uint8_t kGfxTextureEdgeAlphaDefault = 144;

// Geometry-mode bits.
constexpr uint32_t G_ZBUFFER = 0x1;
constexpr uint32_t G_SHADE = 0x4;
constexpr uint32_t G_DECAL_GEQUAL = 0x10;
constexpr uint32_t G_DECAL_EQUAL = 0x20;
constexpr uint32_t G_DECAL_ALWAYS = 0x30;
constexpr uint32_t G_DECAL_SPECIAL = 0x40;
constexpr uint32_t G_CULL_FRONT = 0x200;
constexpr uint32_t G_CULL_BACK = 0x400;
constexpr uint32_t G_FOG = 0x10000;
constexpr uint32_t G_LIGHTING = 0x20000;
constexpr uint32_t G_TEXTURE_GEN = 0x40000;
constexpr uint32_t G_TEXTURE_GEN_LINEAR = 0x80000;
constexpr uint32_t G_LOD = 0x100000;
constexpr uint32_t G_SHADING_SMOOTH = 0x200000;
constexpr uint32_t G_LIGHTING_POSITIONAL = 0x400000;
constexpr uint32_t G_TEXTURE_ENABLE = 0;

// Other mode low: the render-mode bits, with the coverage-destination and depth-mode fields.
constexpr uint32_t AA_EN = 0x8;
constexpr uint32_t Z_CMP = 0x10;
constexpr uint32_t Z_UPD = 0x20;
constexpr uint32_t IM_RD = 0x40;
constexpr uint32_t CLR_ON_CVG = 0x80;
constexpr uint32_t CVG_DST_MASK = 0x300;
constexpr uint32_t CVG_DST_CLAMP = 0;
constexpr uint32_t CVG_DST_WRAP = 0x100;
constexpr uint32_t CVG_DST_FULL = 0x200;
constexpr uint32_t CVG_DST_SAVE = 0x300;
constexpr uint32_t ZMODE_MASK = 0xC00;
constexpr uint32_t ZMODE_OPA = 0;
constexpr uint32_t ZMODE_INTER = 0x400;
constexpr uint32_t ZMODE_XLU = 0x800;
constexpr uint32_t ZMODE_DEC = 0xC00;
constexpr uint32_t CVG_X_ALPHA = 0x1000;
constexpr uint32_t ALPHA_CVG_SEL = 0x2000;
constexpr uint32_t FORCE_BL = 0x4000;

// Other mode high: the cycle-type bit that copy and fill cycles share.
constexpr uint32_t G_CYC_COPY_OR_FILL_BIT = 1u << 21;

// Vertex slot flags.
constexpr uint16_t kGfxVertexShared = 0x1;
constexpr uint16_t kGfxVertexClipShift = 8;
constexpr uint16_t kGfxVertexClipMask = 0x3F00;

struct GfxEmuVertex {
    float x, y, z;
    uint16_t flags; // bit 0 shared, bits 8-13 clip codes of the cull command
    int16_t s, t;
    float nx, ny, nz;
    uint8_t r, g, b, a;
};

struct GfxEmuLight {
    uint8_t color[4];
    float x, y, z;
    float kc, kl, kq; // all 0 for a directional light
};

struct GfxEmuDirty {
    uint8_t prim_color, env_color, blend_color, fog, fill_color, lod_fraction;
    uint8_t combine, othermode_h, alpha_depth, geometry, projection, texture;
    uint8_t tile[8];
    uint8_t tile_size[8];
    uint8_t lights, channels, texture_matrices;
};

// What a tile was last bound over.
struct GfxEmuTileInfo {
    uintptr_t address;
    uint16_t width, height;
    uint8_t format, size, palette; // palette slot, or 255
};

struct GfxEmuTile {
    uint32_t w0, w1;      // the set-tile command
    uint8_t kind;         // 0 loaded from texture memory, 1 native
    uint8_t by_file;      // the set-tile command came from a list of the game data file
    uint32_t native_word; // command 0xD2's w0
    GfxEmuTileInfo info;
};

struct GfxEmuTileSize {
    uint16_t uls, ult;            // 10.4
    uint16_t width_m1, height_m1; // 10 bits each
    uint8_t tile, direct;
};

// One 32-byte line of texture memory: where its bytes came from, and the address of the texture
// image they were loaded from with the bytes it holds (what a read of them is bounded by).
struct GfxEmuTmemEntry {
    uintptr_t source;
    uint32_t load_w0, load_w1;
    uint32_t image_w0, image_w1;
    uintptr_t image;
    uint64_t image_bytes;
};

constexpr int kGfxTmemEntries = 128;

// Texture memory, tiles and the GX objects bound from them.
struct GfxEmuTextureState {
    GXTextureObject objects[8];
    GXPaletteObject palettes[16];
    uint32_t image_w0, image_w1; // the current texture image command
    uintptr_t image_address;
    uint64_t image_bytes; // what the image holds, as gfxemu_image_bytes tells
    GfxEmuTile tiles[8];
    GfxEmuTileSize sizes[8];
    GfxEmuTmemEntry tmem[kGfxTmemEntries];
    // Per palette slot: the source, entry count and content hash of its last load.
    uintptr_t palette_source[16];
    uint32_t palette_count[16];
    uint64_t palette_hash[16];
};

struct GfxEmuCounters {
    int32_t commands, vertices, triangles, unsupported;
};

struct GfxEmuState {
    uint8_t print_mask;
    int32_t error_count;
    GfxEmuCounters counters;
    const GfxCommand* cur;
    const GfxCommand* next; // where the walk goes after the current command
    GfxCommand cmd;
    int32_t opcode;
    const void* last_address;
    int32_t end;
    int8_t ucode_count;
    const struct GfxEmuUcode* ucode_table;
    int32_t ucode_variant;
    uintptr_t segments[kGfxSegmentCount];
    const GfxCommand* dl_stack[kGfxDlStackDepth];
    int8_t dl_depth;
    // Where the list being read must end: the end of the game data record that holds it (null for
    // a list of the program's own), and the same for each list on the call stack.
    const GfxCommand* list_end;
    const GfxCommand* dl_stack_end[kGfxDlStackDepth];
    uint32_t othermode_h, othermode_l;
    uint32_t geometry_mode;
    uint64_t combine;
    GfxEmuTextureState texture;
    uint8_t texture_edge_alpha;
    uint32_t prim_depth;
    uint32_t prim_color, env_color, blend_color, fog_color;
    int16_t fog_multiplier, fog_offset;
    uint32_t fill_color;
    uint8_t fill_rgba[4]; // expanded red, green, blue and the primitive LOD fraction
    GfxEmuDirty dirty;
    int8_t lookat_x[3], lookat_y[3];
    float near_z, far_z;
    float normal_matrix[3][4];
    float modelview[kGfxMatrixStackDepth][3][4];
    float combined[kGfxMatrixStackDepth][3][4];
    float projection[4][4];
    float view[3][4];
    uint32_t projection_is_ortho;
    int32_t mtx_index;
    uint64_t texture_word; // w0 in the high half, w1 in the low half
    float texture_scale_s, texture_scale_t;
    GfxEmuLight lights[kGfxLightRecords];
    uint8_t light_count;
    uint8_t shared_batch;
    GfxEmuVertex vertices[kGfxVertexSlots];
    uint8_t texel_centre_mode;
    const GfxCommand* recent[kGfxRecentCommands];
    uint8_t recent_index;
    uint32_t opcode_counts[kGfxCommandSlots];
};

using GfxEmuHandler = void (*)(GfxEmuState*);

// --- Addresses (address.cpp) ---
// A 32-bit value in 0x03000000-0x0FFFFFFF is a segment number and offset; others are host pointers.
// A segmented value whose segment is unset resolves to 0.
uintptr_t gfxemu_resolve_address(const GfxEmuState* s, uint64_t value);
// The current command's address (`ptr` when non-zero, else w1), resolved; counts an error and
// gives 0 when it resolves to nothing.
uintptr_t gfxemu_command_address(GfxEmuState* s);
const char* gfxemu_symbol_name(const GfxEmuState* s, uint64_t value);
extern uint32_t gfxemu_resolution_count;

// --- Reads through addresses the game data file may give (read_bounds.cpp) ---
enum class GfxEmuRead : uint8_t { texture, palette, vertices, matrix, record, list, segment, command };
// Whether `bytes` bytes from `offset` past `base` may be read: they lie inside the game data
// file's record (or declared table) that holds `base`, or `base` is not the file's (the caller's
// own rule applies). A refusal is logged the first time for each base address.
bool gfxemu_read_allowed(GfxEmuRead what, uintptr_t base, uint64_t offset, uint64_t bytes);
// The same, counting an error when the read is refused.
bool gfxemu_read_fits(GfxEmuState* s, GfxEmuRead what, uintptr_t base, uint64_t offset, uint64_t bytes);
// Whether a call or branch may enter the list at `address`: one of the game data file must start a
// command of a display list record, as a record of another type would have its bytes taken as
// commands and addresses. A refusal counts an error and is logged once for each file.
bool gfxemu_list_allowed(GfxEmuState* s, uintptr_t address);

// --- The program's memory lent to the game data file's lists (lent_memory.cpp) ---
// A frame's walk begins: what was lent before serves it.
void gfxemu_lent_frame_begun();
// Whether `bytes` bytes from `offset` past `address` stay inside the lent piece that holds
// `address` (`room`, when given, gets the bytes from `address` to its end); true for an address in
// no lent piece.
bool gfxemu_lent_fits(uintptr_t address, uint64_t offset, uint64_t bytes, uint64_t* room);
// Whether the current command, from a list of the game data file, may use segmented `value`, whose
// segment holds `base`: a base of the file's keeps the file's rule; a base of the program's must
// start a lent piece (a call: a lent list, at its start; the offset is bounded by the piece as the
// resolution reads it). A refusal counts an error and is logged once for each base.
bool gfxemu_segment_use_allowed(GfxEmuState* s, uint64_t value, uintptr_t base);

// --- Messages (debug_print.cpp): standard output, only with the port's verbose flag ---
void gfxemu_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void gfxemu_panic_dump(const GfxEmuState* s, const char* file, int line, const char* message);
void gfxemu_unsupported(GfxEmuState* s, const char* message);
void gfxemu_error(GfxEmuState* s);

// --- The walk (run_list.cpp) ---
extern const GfxEmuHandler gfxemu_command_table[kGfxCommandSlots];
inline int gfxemu_slot_of(uint32_t w0) { return static_cast<uint8_t>((w0 >> 24) + 0x32); }
void gfxemu_end_list(GfxEmuState* s); // as the end command: return to the caller or end the walk
// Goes on at `target`, a list read up to the end of the game data record that holds it.
void gfxemu_enter_list(GfxEmuState* s, const GfxCommand* target);
extern int32_t gfxemu_unexpected_count;

// --- Handlers by group ---
void gfxemu_cmd_noop(GfxEmuState* s);
void gfxemu_cmd_nothing(GfxEmuState* s);
void gfxemu_cmd_texture_edge_alpha(GfxEmuState* s);
void gfxemu_cmd_texel_centre(GfxEmuState* s);
void gfxemu_cmd_texture(GfxEmuState* s);
void gfxemu_cmd_pop_matrix(GfxEmuState* s);
void gfxemu_cmd_geometry_mode(GfxEmuState* s);
void gfxemu_cmd_matrix(GfxEmuState* s);
void gfxemu_cmd_move_word(GfxEmuState* s);
void gfxemu_cmd_move_memory(GfxEmuState* s);
void gfxemu_cmd_load_ucode(GfxEmuState* s);
void gfxemu_cmd_display_list(GfxEmuState* s);
void gfxemu_cmd_end_display_list(GfxEmuState* s);
void gfxemu_cmd_half_word_1(GfxEmuState* s);
void gfxemu_cmd_othermode_l(GfxEmuState* s);
void gfxemu_cmd_othermode_h(GfxEmuState* s);
void gfxemu_cmd_scissor(GfxEmuState* s);
void gfxemu_cmd_prim_depth(GfxEmuState* s);
void gfxemu_cmd_set_othermode(GfxEmuState* s);
void gfxemu_cmd_fill_color(GfxEmuState* s);
void gfxemu_cmd_fog_color(GfxEmuState* s);
void gfxemu_cmd_blend_color(GfxEmuState* s);
void gfxemu_cmd_prim_color(GfxEmuState* s);
void gfxemu_cmd_env_color(GfxEmuState* s);
void gfxemu_cmd_modify_vertex(GfxEmuState* s);
void gfxemu_cmd_branch_less_z(GfxEmuState* s);
void gfxemu_cmd_line3d(GfxEmuState* s);
void gfxemu_cmd_vertex(GfxEmuState* s);
void gfxemu_cmd_cull(GfxEmuState* s);
void gfxemu_cmd_triangle(GfxEmuState* s);
void gfxemu_cmd_two_triangles(GfxEmuState* s);
void gfxemu_cmd_quad(GfxEmuState* s);
void gfxemu_cmd_triangle_run(GfxEmuState* s);
void gfxemu_cmd_quad_run(GfxEmuState* s);
void gfxemu_fill_rect(GfxEmuState* s);
// After a rectangle: what it replaced is written again before the next primitive.
void gfxemu_mark_rect_replaced(GfxEmuState* s);

// The commands whose handlers come with the combiner and texture code.
struct GfxEmuRenderHandlers {
    GfxEmuHandler combine_no_tev; // 0xCF
    GfxEmuHandler combine_tev;    // 0xD0
    GfxEmuHandler native_tile;    // 0xD2
    GfxEmuHandler texture_rect;   // 0xE4
    GfxEmuHandler load_palette;   // 0xF0
    GfxEmuHandler set_tile_size;  // 0xF2
    GfxEmuHandler load_block;     // 0xF3
    GfxEmuHandler load_tile;      // 0xF4
    GfxEmuHandler set_tile;       // 0xF5
    GfxEmuHandler combine_lerp;   // 0xFC
    GfxEmuHandler texture_image;  // 0xFD
};
extern GfxEmuRenderHandlers gfxemu_render_handlers;

// The copy-texture slots behind the extension commands.
struct GfxEmuCopySlotHooks {
    void (*setup)(GfxEmuState* s);
    void (*copy)(GfxEmuState* s, int32_t slot);
    void (*draw)(GfxEmuState* s, int32_t slot);
};
extern GfxEmuCopySlotHooks gfxemu_copy_slot_hooks;

// --- Matrices (matrix.cpp) ---
extern const float gfxemu_fixed_ortho[4][4];
void gfxemu_q64_to_gx(const void* q64, float out[4][4]); // the transposed float form
void gfxemu_identity_matrices(GfxEmuState* s);

// --- Vertices and primitives ---
inline bool gfxemu_texture_on(const GfxEmuState* s) { return ((s->texture_word >> 32) & 0xFF) != 0; }
inline int gfxemu_texture_tile(const GfxEmuState* s) { return static_cast<int>((s->texture_word >> 40) & 7); }
inline int gfxemu_texture_levels(const GfxEmuState* s) { return static_cast<int>((s->texture_word >> 43) & 7); }
inline bool gfxemu_decal_offset_applies(const GfxEmuState* s) {
    return (s->othermode_l & ZMODE_MASK) == ZMODE_DEC && (s->geometry_mode & G_ZBUFFER) &&
           !(s->geometry_mode & G_DECAL_EQUAL);
}
void gfxemu_set_vertex_format(GfxEmuState* s, int slot);
void gfxemu_emit_vertex(GfxEmuState* s, int slot);
bool gfxemu_draw_tri_batch(GfxEmuState* s, const GfxCommand* first, uint32_t command_count, uint32_t index_count);

// --- The state writer (state_writer.cpp, render_state.cpp, lights.cpp) ---
void gfxemu_flush_state(GfxEmuState* s, int tile, int levels, bool texture_matrices);
void gfxemu_write_render_state(GfxEmuState* s);
void gfxemu_apply_cull_mode(GfxEmuState* s);
void gfxemu_write_lights(GfxEmuState* s);
void gfxemu_write_channels(GfxEmuState* s);
void gfxemu_write_textures(GfxEmuState* s, int tile, int levels, bool texture_matrices);

// --- GX defaults of a frame (gx_defaults.cpp) ---
void gfxemu_write_gx_defaults(GfxEmuState* s);
