// The matrix, pop and move-memory commands: projection, view and modelview stack, viewport,
// look-at directions and light records.
#include <cmath>
#include <cstring>

#include "console/gx/gx.h"
#include "console/widescreen/widescreen.h"
#include "static/gamemath/gamemath.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

// top 1, bottom -1, left -1, right 1, near -1, far 1
const float gfxemu_fixed_ortho[4][4] = {
    {1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, -0.5f, -0.5f},
    {0.0f, 0.0f, 0.0f, 1.0f},
};

// Converts to floats and transposes: the source keeps translation in its last row, while GX
// multiplies column vectors and wants it in the last column.
void gfxemu_q64_to_gx(const void* q64, float out[4][4]) {
    Matrix4f m;
    mtx_fixed_to_float(static_cast<const Q64Mtx*>(q64), &m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = m.m[c][r];
}

void gfxemu_identity_matrices(GfxEmuState* s) {
    std::memset(s->projection, 0, sizeof s->projection);
    for (int i = 0; i < 4; ++i) s->projection[i][i] = 1.0f;
    mtx_identity(s->view);
    for (int i = 0; i < kGfxMatrixStackDepth; ++i) {
        mtx_identity(s->modelview[i]);
        mtx_identity(s->combined[i]);
    }
    mtx_identity(s->normal_matrix);
}

namespace {

// Integer half of element (3, 3): the last word of the integer halves holds elements 14 and 15.
int16_t integer_half_33(const uint8_t* q64) {
    uint32_t word;
    // Bytes 28 to 31 are read as one host-order word, so element 15 is its low half whichever way
    // the host stores bytes.
    std::memcpy(&word, q64 + 28, 4);
    return static_cast<int16_t>(word & 0xFFFF);
}

// Recovers near and far from a matrix whose clip depth runs from -1 to 1, then rewrites the depth
// row for GX, where it runs from -1 to 0. Orthographic example: a = -0.02 and b = -1.2 give near
// 10 and far 110, so the row becomes -0.01 and -1.1; depth -10 then maps to -1 and depth -110 to
// 0. The caller's m is changed in place.
void load_projection(GfxEmuState* s, float m[4][4], bool perspective) {
    const float a = m[2][2], b = m[2][3];
    float n, f;
    if (perspective) {
        // The far value keeps the console's arithmetic (it comes out as far plus near).
        n = ((a + 1.0f) / (a - 1.0f) - 1.0f) * b * 0.5f;
        f = ((a - 1.0f) / (a + 1.0f) + 1.0f) * n;
        m[2][2] = n / (n - f);
        m[2][3] = n * f / (n - f);
    } else {
        n = (b + 1.0f) / a;
        f = (b - 1.0f) / a;
        m[2][2] = 1.0f / (n - f);
        m[2][3] = f / (n - f);
    }
    s->near_z = n;
    s->far_z = f;
    std::memcpy(s->projection, m, sizeof s->projection);
    s->projection_is_ortho = perspective ? 0 : 1;
    // A new projection drops the old view, so a list must load its view after its projection.
    mtx_identity(s->view);
    s->dirty.projection = 1;
    // Fog distances are worked out from this projection and its near and far values, so they have
    // to be written again.
    s->dirty.fog = 1;
}

// Scales each row of the current modelview to unit length, so that a uniform scale does not
// brighten or darken lit surfaces: (0, 3, 4) becomes (0, 0.6, 0.8). A row of zeros stays zero
// instead of dividing by zero.
void update_normal_matrix(GfxEmuState* s) {
    const float(&mv)[3][4] = s->modelview[s->mtx_index];
    for (int r = 0; r < 3; ++r) {
        const float len = std::sqrt(mv[r][0] * mv[r][0] + mv[r][1] * mv[r][1] + mv[r][2] * mv[r][2]);
        const float k = len > 0.0f ? 1.0f / len : 0.0f;
        for (int c = 0; c < 3; ++c) s->normal_matrix[r][c] = mv[r][c] * k;
        s->normal_matrix[r][3] = 0.0f;
    }
    gx_load_normal_matrix(s->normal_matrix, 3);
}

} // namespace

// Flag 4 picks the projection side and flag 2 a plain load. Flag 1 works inverted: the modelview
// stack is pushed when it is clear. A null or refused address leaves all matrices as they were.
void gfxemu_cmd_matrix(GfxEmuState* s) {
    const uintptr_t address = gfxemu_command_address(s);
    if (address == 0 || !gfxemu_read_fits(s, GfxEmuRead::matrix, address, 0, sizeof(Q64Mtx))) return;
    float m[4][4];
    gfxemu_q64_to_gx(reinterpret_cast<const void*>(address), m);
    const uint32_t flags = s->cmd.w0 & 7;
    if (flags & 4) {
        if (flags & 2) {
            // The bottom-right element is 1 in an orthographic matrix and 0 in a perspective one,
            // so its integer half tells them apart.
            load_projection(s, m, integer_half_33(reinterpret_cast<const uint8_t*>(address)) == 0);
        } else {
            // A multiply onto the projection is not multiplied in: the matrix is kept apart as the
            // view and joined with the modelview below.
            std::memcpy(s->view, m, sizeof s->view);
        }
    } else {
        // After a push the product must still start from the entry below the new top.
        const int previous = s->mtx_index;
        if (!(flags & 1)) {
            // On a full stack the index stays put, and the matrix goes into the top entry.
            if (s->mtx_index < kGfxMatrixStackDepth - 1) {
                ++s->mtx_index;
            } else {
                gfxemu_print("gsSPMatrix StackOverflow.\n");
                gfxemu_error(s);
            }
        }
        if (flags & 2) {
            std::memcpy(s->modelview[s->mtx_index], m, sizeof s->modelview[0]);
        } else {
            // Without a push the source and the destination are the same entry, so the product is
            // built aside first.
            float product[3][4];
            mtx_concat(s->modelview[previous], m, product);
            std::memcpy(s->modelview[s->mtx_index], product, sizeof product);
        }
        update_normal_matrix(s);
    }
    // Runs for projection and view commands too, since either may have changed the view. Only the
    // current entry is refreshed.
    mtx_concat(s->view, s->modelview[s->mtx_index], s->combined[s->mtx_index]);
    gx_load_position_matrix(s->combined[s->mtx_index], 3);
}

void gfxemu_cmd_pop_matrix(GfxEmuState* s) {
    // The operand counts bytes of 64-byte matrices: 128 pops two entries.
    const uint32_t count = s->cmd.w1 / 64;
    if (count > static_cast<uint32_t>(s->mtx_index)) { // never below the bottom entry
        gfxemu_error(s);
        return;
    }
    s->mtx_index -= static_cast<int32_t>(count);
}

namespace {

int16_t s16_at(const uint8_t* p, int offset) {
    int16_t v;
    std::memcpy(&v, p + offset, 2);
    return v;
}

// The record holds a scale in its first half and a translation in its second. With both at 640,
// 480 and 511, the result is a 320 by 240 viewport at the origin with depth from 0 to 1022/1023.
void move_viewport(const uint8_t* rec) {
    const float sx = s16_at(rec, 0), sy = s16_at(rec, 2), sz = s16_at(rec, 4);
    const float tx = s16_at(rec, 8), ty = s16_at(rec, 10), tz = s16_at(rec, 12);
    pc_widescreen_viewport((tx - sx) / 2.0f, (ty - sy) / 2.0f, sx / 2.0f, sy / 2.0f, (sz - tz) * 2.0f / 1023.0f,
                           sz * 2.0f / 1023.0f);
}

void move_light(GfxEmuState* s, const uint8_t* rec, int offset) {
    // Offsets count units of 8 bytes, and the two look-at entries of 24 bytes come before the
    // lights: offset 6 is light 0 and offset 9 is light 1. The mask keeps the index within the 8
    // records.
    GfxEmuLight& light = s->lights[((offset * 8 - 24) / 24 - 1) & 7];
    light.color[0] = rec[0];
    light.color[1] = rec[1];
    light.color[2] = rec[2];
    // A nonzero byte 3 marks a point light with a 16-bit position; zero marks a directional light
    // with signed 8-bit components.
    if (rec[3] != 0) {
        light.x = s16_at(rec, 8);
        light.y = s16_at(rec, 10);
        light.z = s16_at(rec, 12);
        // The added 0.5 keeps kc away from zero, which gfxemu_write_lights reads as directional. A
        // byte of 8 gives 1.0.
        light.kc = rec[3] / 256.0f * 16.0f + 0.5f;
        light.kl = rec[7] / 256.0f * 0.5f;
        light.kq = rec[14] / 256.0f * 0.000488f;
    } else {
        // A direction becomes a position very far along it, so the light arrives almost parallel
        // across a scene: 127 becomes 1270000.
        light.x = static_cast<int8_t>(rec[8]) * 10000.0f;
        light.y = static_cast<int8_t>(rec[9]) * 10000.0f;
        light.z = static_cast<int8_t>(rec[10]) * 10000.0f;
        light.kc = light.kl = light.kq = 0.0f;
    }
    s->dirty.lights = 1;
}

} // namespace

void gfxemu_cmd_move_memory(GfxEmuState* s) {
    const uint32_t index = s->cmd.w0 & 0xFF;
    if (index == 14) {
        gfxemu_print("gsSPForceMatrixはサポートしてません\n");
        s->next = s->cur + 2;
        return;
    }
    if (index != 8 && index != 10) {
        gfxemu_unsupported(s, "未知の命令に出くわした\n");
        return;
    }
    // Both records are 16 bytes.
    const uintptr_t address = gfxemu_command_address(s);
    if (address == 0 || !gfxemu_read_fits(s, GfxEmuRead::record, address, 0, 16)) return;
    const auto* rec = reinterpret_cast<const uint8_t*>(address);
    if (index == 8) {
        move_viewport(rec);
        return;
    }
    const int offset = static_cast<int>((s->cmd.w0 >> 8) & 0xFF);
    // Offsets 0 and 3, byte positions 0 and 24, are the look-at entries; only their direction
    // bytes are kept.
    if (offset == 0) {
        for (int i = 0; i < 3; ++i) s->lookat_x[i] = static_cast<int8_t>(rec[8 + i]);
    } else if (offset == 3) {
        for (int i = 0; i < 3; ++i) s->lookat_y[i] = static_cast<int8_t>(rec[8 + i]);
    } else {
        move_light(s, rec, offset);
    }
}
