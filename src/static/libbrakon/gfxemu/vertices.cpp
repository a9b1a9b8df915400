// The vertex buffer: loading, the view test of whole lists, and sending vertices to GX.
#include <cmath>
#include <cstring>

#include "console/gx/gx.h"
#include "console/widescreen/widescreen.h"
#include "port/core/globals.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

namespace {

// A position (with translation) or a normal (without) through a 3 x 4 matrix, in place.
using Multiply = void (*)(const Mtx34f, const Vec3f*, Vec3f*);
// The input is copied first because the results overwrite the same fields.
void transform(Multiply multiply, const float m[3][4], float& x, float& y, float& z) {
    const Vec3f in{x, y, z};
    Vec3f out;
    multiply(m, &in, &out);
    x = out.x;
    y = out.y;
    z = out.z;
}
void transform_position(const float m[3][4], GfxEmuVertex& v) { transform(mtx_multiply_vec, m, v.x, v.y, v.z); }
void transform_normal(const float m[3][4], GfxEmuVertex& v) { transform(mtx_multiply_vec_sr, m, v.nx, v.ny, v.nz); }

// Clip-space x, y and depth of an eye-space point under the stored projection.
void project(const GfxEmuState* s, float x, float y, float z, float out[3]) {
    const float(&m)[4][4] = s->projection;
    if (s->projection_is_ortho) {
        out[0] = x * m[0][0] + m[0][3];
        out[1] = y * m[1][1] + m[1][3];
        out[2] = z * m[2][2] + m[2][3];
    } else {
        // Points in front of the eye have negative z, so w is the reciprocal of the distance: z -2
        // gives 0.5. The terms multiplied by z in the matrix reduce to a plain subtraction after
        // the division.
        const float w = -1.0f / z;
        out[0] = x * m[0][0] * w - m[0][2];
        out[1] = y * m[1][1] * w - m[1][2];
        out[2] = m[2][3] * w - m[2][2];
    }
}

uint16_t clip_codes(const float p[3]) {
    const float factor = pc_widescreen_factor();
    // A widescreen factor below 1 widens the horizontal limits, so that lists visible only at the
    // sides are not culled: 0.75 gives about 1.33.
    const float h = factor < 1.0f ? 1.0f / factor : 1.0f;
    uint16_t codes = 0;
    if (p[0] < -h) codes |= 0x100;
    if (p[0] > h) codes |= 0x200;
    if (p[1] < -1.0f) codes |= 0x400;
    if (p[1] > 1.0f) codes |= 0x800;
    // Depth in GX clip space runs from -1 at the near plane to 0 at the far plane.
    if (p[2] > 0.0f) codes |= 0x1000;
    if (p[2] < -1.0f) codes |= 0x2000;
    return codes;
}

// Moves an eye-space point's depth by `delta` in clip space and back along its view ray.
void offset_depth(const GfxEmuState* s, float& x, float& y, float& z, float delta) {
    const float(&m)[4][4] = s->projection;
    if (s->projection_is_ortho) {
        if (m[2][2] == 0.0f) return;
        const float depth = z * m[2][2] + m[2][3] + delta;
        z = (depth - m[2][3]) / m[2][2];
        return;
    }
    if (z == 0.0f) return;
    const float depth = m[2][3] * (-1.0f / z) - m[2][2] + delta;
    // Solving for z would divide by zero here, so the point stays where it is, as with the other
    // two early returns.
    if (m[2][2] + depth == 0.0f) return;
    const float z2 = -m[2][3] / (m[2][2] + depth);
    // Scaling x and y by the same ratio as z keeps the point at the same place on screen. Moving z
    // from -10 to -9.9 gives 0.99.
    const float k = z2 / z;
    x *= k;
    y *= k;
    z = z2;
}

} // namespace

void gfxemu_cmd_vertex(GfxEmuState* s) {
    const int n = static_cast<int>((s->cmd.w0 >> 12) & 0xFF);
    const int end = static_cast<int>((s->cmd.w0 >> 1) & 0x7F);
    // The command gives the count and the slot after the last one: 4 vertices ending at 10 fill
    // slots 6 to 9.
    const int first = end - n;
    if (first < 0 || end > kGfxVertexSlots) { // the range must lie inside the 128 slots
        gfxemu_error(s);
        return;
    }
    const uintptr_t address = gfxemu_command_address(s);
    // The whole source range is checked before any slot is written, so a refused load leaves the
    // vertex buffer as it was.
    if (address == 0 ||
        !gfxemu_read_fits(s, GfxEmuRead::vertices, address, 0, static_cast<uint64_t>(n) * sizeof(GfxVertex)))
        return;
    s->counters.vertices += n;
    const bool texture_gen = s->geometry_mode & G_TEXTURE_GEN;
    const auto* in = reinterpret_cast<const GfxVertex*>(address);
    for (int i = 0; i < n; ++i) {
        GfxVertex g;
        // Copying the record avoids relying on the alignment of the source.
        std::memcpy(&g, in + i, sizeof g);
        GfxEmuVertex& v = s->vertices[first + i];
        v.x = g.x;
        v.y = g.y;
        v.z = g.z;
        v.s = g.s;
        v.t = g.t;
        v.flags = (!texture_gen && (g.flag & 1)) ? kGfxVertexShared : 0;
        // The same bytes are stored as a signed normal and as an unsigned colour: 0xFF is -1 here
        // and 255 in `r`. The geometry mode at the draw decides whether the normal is sent.
        v.nx = static_cast<int8_t>(g.color[0]);
        v.ny = static_cast<int8_t>(g.color[1]);
        v.nz = static_cast<int8_t>(g.color[2]);
        if (texture_gen) {
            const float len = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
            // A zero normal is left as it is, which avoids a division by zero.
            if (len > 0.0f) {
                v.nx /= len;
                v.ny /= len;
                v.nz /= len;
            }
        }
        v.r = g.color[0];
        v.g = g.color[1];
        v.b = g.color[2];
        v.a = g.color[3];
        // Other vertices are moved to eye space now, with the matrix current at the load. Shared
        // ones stay in model space and take the matrix current when they are drawn.
        if (!(v.flags & kGfxVertexShared)) {
            transform_position(s->combined[s->mtx_index], v);
            transform_normal(s->normal_matrix, v);
        }
    }
}

void gfxemu_cmd_cull(GfxEmuState* s) {
    const uint32_t first = (s->cmd.w0 >> 1) & 0x7FFF;
    const uint32_t last = (s->cmd.w1 >> 1) & 0x7FFF;
    if (first >= kGfxVertexSlots || last >= kGfxVertexSlots) { // refused: nothing is skipped
        gfxemu_error(s);
        return;
    }
    // A bit survives only if every vertex in the range lies outside that same plane. Codes 0x100
    // and 0x500 leave 0x100 and reject the list; 0x100 and 0x200 leave 0 and keep it.
    uint16_t all = kGfxVertexClipMask;
    for (uint32_t i = first; i <= last; ++i) {
        GfxEmuVertex& v = s->vertices[i];
        GfxEmuVertex eye = v;
        // The transform goes to a copy, since the stored vertex must stay in model space for the
        // draw.
        if (v.flags & kGfxVertexShared) transform_position(s->combined[s->mtx_index], eye);
        float p[3];
        project(s, eye.x, eye.y, eye.z, p);
        const uint16_t codes = clip_codes(p);
        // Old clip codes are cleared first, while the shared flag is kept.
        v.flags = static_cast<uint16_t>((v.flags & ~kGfxVertexClipMask) | codes);
        all &= codes;
    }
    if (all != 0) {
        ++hmts::frame_counters.cull_rejected;
        gfxemu_end_list(s);
    } else {
        ++hmts::frame_counters.cull_visible;
    }
}

// The vertex in `slot` decides for the whole batch: shared selects matrix 3, otherwise matrix 0.
// gfxemu_emit_vertex reads `shared_batch`, so this must run before the batch's vertices are sent.
void gfxemu_set_vertex_format(GfxEmuState* s, int slot) {
    const bool shared = s->vertices[slot].flags & kGfxVertexShared;
    gx_set_current_matrix(shared ? 3 : 0);
    s->shared_batch = shared ? 1 : 0;
    gx_clear_vertex_descriptors();
    gx_set_vertex_descriptor(9, 1);
    gx_set_vertex_attr_format(0, 9, 1, 4, 0);
    if (s->geometry_mode & G_LIGHTING) {
        gx_set_vertex_descriptor(10, 1);
        gx_set_vertex_attr_format(0, 10, 0, 4, 0);
    }
    gx_set_vertex_descriptor(11, 1);
    gx_set_vertex_attr_format(0, 11, 1, 5, 0);
    if (gfxemu_texture_on(s)) {
        gx_set_vertex_descriptor(13, 1);
        gx_set_vertex_attr_format(0, 13, 1, 3, 0);
    }
}

void gfxemu_emit_vertex(GfxEmuState* s, int slot) {
    GfxEmuVertex& stored = s->vertices[slot];
    const bool shared = stored.flags & kGfxVertexShared;
    if (s->shared_batch && !shared)
        gfxemu_print("非シェアードの三角形群にシェアードの頂点が混ざっているので破綻しました!\n");
    if (!s->shared_batch && shared) {
        // Drawn among transformed vertices: transform it in place once; it is no longer shared.
        transform_position(s->combined[s->mtx_index], stored);
        transform_normal(s->normal_matrix, stored);
        stored.flags &= static_cast<uint16_t>(~kGfxVertexShared);
    }
    GfxEmuVertex v = stored;
    // A load under texture generation does not mark vertices shared, so this serves those loaded
    // before the mode was switched on. Only the copy is changed, so a slot used by several corners
    // is not transformed twice.
    if (s->shared_batch && shared && (s->geometry_mode & G_TEXTURE_GEN)) transform_normal(s->normal_matrix, v);

    if (gfxemu_decal_offset_applies(s)) {
        // Negative moves the vertex towards the viewer, positive away from it.
        const float delta = (s->geometry_mode & G_DECAL_ALWAYS) == 0 ? -0.0001f : 0.0001f;
        if (s->shared_batch && shared) {
            // Through eye space and back into model space; without an inverse it goes unmoved.
            float inverse[3][4];
            if (mtx_inverse(s->combined[s->mtx_index], inverse) != 0) {
                GfxEmuVertex eye = v;
                transform_position(s->combined[s->mtx_index], eye);
                offset_depth(s, eye.x, eye.y, eye.z, delta);
                transform_position(inverse, eye);
                v.x = eye.x;
                v.y = eye.y;
                v.z = eye.z;
            }
        } else {
            // These vertices are already in eye space, so the offset applies directly.
            offset_depth(s, v.x, v.y, v.z, delta);
        }
    }

    // The order of position, normal, colour and texture coordinate, and the conditions on them,
    // must match the descriptors set by gfxemu_set_vertex_format. The lighting and texture state
    // must therefore not change within a batch.
    gx_position_3f32(v.x, v.y, v.z);
    if (s->geometry_mode & G_LIGHTING) gx_normal_3f32(v.nx, v.ny, v.nz);
    gx_color_4u8(v.r, v.g, v.b, v.a);
    if (gfxemu_texture_on(s)) gx_tex_coord_2s16(v.s, v.t);
}
