// Triangle, quad and run commands drawn as GX primitives, and the indexed path through the
// triangle-batch cache.
#include "console/gx/gx.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"
#include "static/libbrakon/gfxemu/tri_batch_cache.h"
#include "static/libbrakon/gfxemu/tri_run.h"

namespace {

constexpr uint8_t kGxQuads = 0x80;
constexpr uint8_t kGxTriangles = 0x90;

// Decoded indices of the primitive being drawn (game thread only).
uint8_t g_indices[kGfxRunIndexCapacity];

// Pending state has to reach GX before a primitive is opened, so the callers run this first. Tile
// -1 stands for drawing without a texture.
void flush_for_draw(GfxEmuState* s) {
    const bool textured = gfxemu_texture_on(s);
    gfxemu_flush_state(s, textured ? gfxemu_texture_tile(s) : -1, gfxemu_texture_levels(s), textured);
}

// GX expects exactly the number of vertices announced in GXBegin, so count must match the indices
// emitted and fit 16 bits.
void draw_direct(GfxEmuState* s, uint8_t primitive, const uint8_t* indices, uint32_t count) {
    GXBegin(primitive, 0, static_cast<uint16_t>(count));
    for (uint32_t i = 0; i < count; ++i) gfxemu_emit_vertex(s, indices[i]);
    GXEnd();
}

// A run of triangles: the indexed path when the cache takes it, else a plain triangle list.
void draw_triangles(GfxEmuState* s, const GfxCommand* first, uint32_t commands, const uint8_t* indices,
                    uint32_t count) {
    // The batch path sets its own vertex format; the direct path needs one only when the batch was
    // refused.
    if (gfxemu_draw_tri_batch(s, first, commands, count)) return;
    gfxemu_set_vertex_format(s, indices[0]);
    draw_direct(s, kGxTriangles, indices, count);
}

} // namespace

// Draws each distinct vertex once and refers to it by index. Every refusal comes before the format
// is set or anything is emitted, so on false the caller can draw the same triangles directly. The
// state must already be flushed.
bool gfxemu_draw_tri_batch(GfxEmuState* s, const GfxCommand* first, uint32_t command_count, uint32_t index_count) {
    if (first == nullptr || command_count == 0 || index_count == 0) return false;
    if ((s->geometry_mode & G_TEXTURE_GEN) || gfxemu_decal_offset_applies(s)) return false;
    const TriBatchEntry* entry = tri_batch_cache_lookup(first, command_count, index_count);
    if (entry == nullptr) return false;
    // Estimated bytes sent per vertex, larger with lighting and with a texture.
    uint32_t per_vertex = (s->geometry_mode & G_LIGHTING) ? 28 : 16;
    if (gfxemu_texture_on(s)) per_vertex += 4;
    const size_t distinct = entry->vertices.size();
    const size_t indexed = distinct * per_vertex + ((entry->indices.size() * 2) & ~size_t{1}) + 10;
    // Indexing is used only when it sends less. Twelve indices over six distinct vertices at 20
    // bytes, with twelve stored indices, cost 120 + 24 + 10 = 154 against 12 * 20 + 3 = 243, so
    // they are indexed.
    if (indexed >= size_t{index_count} * per_vertex + 3) return false;
    const bool shared = s->vertices[entry->vertices[0]].flags & kGfxVertexShared;
    for (uint8_t slot : entry->vertices) {
        if (slot >= kGfxVertexSlots) return false;
        // One vertex format, taken from the first vertex, serves the whole draw, so a batch that
        // mixes shared and unshared vertices is refused.
        if (((s->vertices[slot].flags & kGfxVertexShared) != 0) != shared) return false;
    }
    gfxemu_set_vertex_format(s, entry->vertices[0]);
    GXBeginIndexed(0, static_cast<uint16_t>(distinct), entry->indices.data(),
                   static_cast<uint32_t>(entry->indices.size()));
    for (uint8_t slot : entry->vertices) gfxemu_emit_vertex(s, slot);
    GXEnd();
    return true;
}

void gfxemu_cmd_triangle(GfxEmuState* s) {
    flush_for_draw(s);
    uint32_t used = 0;
    const uint32_t n = gfx_decode_triangle_commands(s->cur, 1, false, g_indices, &used);
    ++s->counters.triangles;
    // Three distinct vertices can never win by indexing: at 16 bytes they cost at least 48 + 10 =
    // 58 against 51 sent directly. Only a triangle that repeats a corner is worth trying.
    const bool degenerate =
        g_indices[0] == g_indices[1] || g_indices[1] == g_indices[2] || g_indices[0] == g_indices[2];
    if (degenerate && gfxemu_draw_tri_batch(s, s->cur, 1, n)) return;
    gfxemu_set_vertex_format(s, g_indices[0]);
    draw_direct(s, kGxTriangles, g_indices, n);
}

// The decoder also takes the one- and two-triangle commands that follow, up to the run limit, and
// draws them together. All of them share the state flushed here.
void gfxemu_cmd_two_triangles(GfxEmuState* s) {
    flush_for_draw(s);
    uint32_t commands = 0;
    const uint32_t n = gfx_decode_triangle_commands(s->cur, kGfxTriangleRunLimit, false, g_indices, &commands);
    s->counters.triangles += static_cast<int32_t>(n / 3);
    draw_triangles(s, s->cur, commands, g_indices, n);
    // The commands already drawn are stepped over, or their triangles would be drawn twice.
    s->next = s->cur + commands;
}

void gfxemu_cmd_quad(GfxEmuState* s) {
    const uint32_t w0 = s->cmd.w0;
    // Three corners come from w0 and the fourth from w1.
    const uint8_t indices[4] = {gfx_index7(w0, 17), gfx_index7(w0, 9), gfx_index7(w0, 1), gfx_index7(s->cmd.w1, 1)};
    gfxemu_set_vertex_format(s, indices[0]);
    s->counters.triangles += 2;
    draw_direct(s, kGxQuads, indices, 4);
}

// The decoder reports how many records the run filled; next moves past them, as they hold indices
// and not commands of their own.
void gfxemu_cmd_triangle_run(GfxEmuState* s) {
    flush_for_draw(s);
    uint32_t commands = 0;
    const uint32_t n = gfx_decode_triangle_run(s->cur, false, 0, g_indices, &commands);
    s->counters.triangles += static_cast<int32_t>(n / 3);
    draw_triangles(s, s->cur, commands, g_indices, n);
    s->next = s->cur + commands;
}

void gfxemu_cmd_quad_run(GfxEmuState* s) {
    flush_for_draw(s);
    uint32_t commands = 0;
    const uint32_t n = gfx_decode_quad_run(s->cur, g_indices, &commands);
    // Four indices make a quad, which counts as two triangles: 8 indices add 4.
    s->counters.triangles += static_cast<int32_t>(n / 2);
    gfxemu_set_vertex_format(s, g_indices[0]);
    draw_direct(s, kGxQuads, g_indices, n);
    s->next = s->cur + commands;
}
