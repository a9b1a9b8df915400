// Debug shapes: markers queued by actors for one frame and drawn as camera-facing textured
// models into the translucent list.
#include "game/debug_registers.h"
#include "assets/data_tables.h"

#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

// Indexed by ShapeKind::texture, not by shape kind. An entry with null texels or a zero width or
// height is allowed: the shape is then drawn without loading a texture.
DebugShapeTexture debug_shape_textures[kDebugShapeKinds];
// Indexed by ShapeKind::procedure. A null entry makes debug_display_draw skip the shape, so
// draw_shape can use the pointer without a test of its own.
const GfxCommand* debug_shape_models[kDebugShapeKinds];

void debug_shapes_data_tables(void) {
    data_type<DebugShapeTexture>("DebugShapeTexture", "ref u16 u16");
    data_table("debug_shape_textures", "DebugShapeTexture", debug_shape_textures);
    data_table("debug_shape_models", "ref:GfxCommand", debug_shape_models);
}

namespace {

// Head of a singly linked list, newest shape first. The nodes lie in the graph's opaque arena, so
// this pointer must be cleared before that memory is used again.
DebugShape* g_shapes = nullptr;

// Per shape kind: the drawing procedure and the texture it loads.
struct ShapeKind {
    int16_t procedure;
    int16_t texture;
};
constexpr ShapeKind kShapeKinds[kDebugShapeKinds] = {{0, 0}, {1, 1}};

// A 16-bit RGBA texture loaded as one block into tile 7 and set up as render tile 0.
void load_texture16(TwoEndArena* list, const DebugShapeTexture& t) {
    const uint32_t w = t.width, h = t.height;
    // A width below 4 gives 0 whole words, so 1 is used instead to keep the next division defined.
    const uint32_t words = w * 2 / 8 > 0 ? w * 2 / 8 : 1; // 64-bit words per row
    // 2048 divided by the words per row, rounded up. A 32-texel row has 8 words, giving (2048 + 7)
    // / 8 = 256.
    const uint32_t dxt = (2048 + words - 1) / words;
    // Larger textures are cut off: 64 by 64 has 4096 texels, but only the first 2048 are loaded.
    const uint32_t texels = w * h > 2048 ? 2048 : w * h;
    gfx_list_append(list, 0xFD100000u, gfx_addr32(t.texels), t.texels);
    gfx_list_append(list, 0xF5100000u, 0x07000000u, nullptr);
    gfx_list_append(list, 0xE6000000u, 0, nullptr);
    gfx_list_append(list, 0xF3000000u, 0x07000000u | (texels - 1) << 12 | (dxt & 0xFFF), nullptr);
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    // The row length in 64-bit words is rounded up here, unlike the count above: width 5 gives 17
    // / 8 = 2, while words is 1.
    gfx_list_append(list, 0xF5100000u | ((w * 2 + 7) / 8) << 9, 0, nullptr);
    // The tile's last column and row, in quarter texels: width 32 gives 31 * 4 = 124.
    gfx_list_append(list, 0xF2000000u, ((w - 1) << 2) << 12 | ((h - 1) << 2), nullptr);
}

void draw_shape(PlayState* play, const DebugShape& shape, int16_t procedure, const DebugShapeTexture& texture) {
    GraphContext* graph = play->state.graph;
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    gfx_list_append(list, 0xFA000000u,
                    static_cast<uint32_t>(shape.rgba[0]) << 24 | static_cast<uint32_t>(shape.rgba[1]) << 16 |
                        static_cast<uint32_t>(shape.rgba[2]) << 8 | shape.rgba[3],
                    nullptr);
    mtxstk_push();
    mtxstk_translate(shape.position[0], shape.position[1], shape.position[2], 0);
    mtxstk_scale(shape.scale[0], shape.scale[1], shape.scale[2], kMtxCompose);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_rotate_zyx(shape.angles[0], shape.angles[1], shape.angles[2], kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    // The pop comes before the null test, so the matrix stack stays balanced when no fixed matrix
    // could be allocated and the shape is dropped.
    mtxstk_pop();
    if (m == nullptr) return;
    gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    // A zero size must not reach load_texture16, where the unsigned width - 1, height - 1 and
    // texels - 1 would wrap.
    if (texture.texels != nullptr && texture.width != 0 && texture.height != 0) load_texture16(list, texture);
    const GfxCommand* model = debug_shape_models[procedure];
    gfx_list_append(list, kGfxCallList, gfx_addr32(model), model);
}

} // namespace

// Only forgets the head. The nodes are not freed one by one, because they belong to the arena.
void debug_display_clear(void) { g_shapes = nullptr; }
DebugShape* debug_display_list(void) { return g_shapes; }

DebugShape* debug_display_add(float x, float y, float z, float sx, float sy, float sz, int16_t ax, int16_t ay,
                              int16_t az, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int16_t kind,
                              GraphContext* graph) {
    // Taken from the tail of the opaque list's arena, so a shape needs no free call and lives only
    // as long as that arena's contents.
    auto* shape =
        static_cast<DebugShape*>(two_end_arena_alloc_tail(graph_list(graph, kListOpaque), sizeof(DebugShape)));
    *shape = DebugShape{{x, y, z}, {ax, ay, az}, 0, {sx, sy, sz}, {r, g, b, a}, kind, 0, g_shapes};
    g_shapes = shape;
    return shape;
}

// Draws without emptying the list, so a second call before debug_display_clear draws the same
// shapes again. The kind is checked here because debug_display_add stores whatever it is given.
void debug_display_draw(PlayState* play) {
    for (const DebugShape* s = g_shapes; s != nullptr; s = s->next) {
        // Kinds outside the table have no procedure: they are skipped.
        if (s->shape_kind < 0 || s->shape_kind >= kDebugShapeKinds) continue;
        const ShapeKind& kind = kShapeKinds[s->shape_kind];
        if (debug_shape_models[kind.procedure] == nullptr) continue;
        draw_shape(play, *s, kind.procedure, debug_shape_textures[kind.texture]);
    }
}
