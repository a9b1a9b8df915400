// Shadowed groups: vertex formats, matrices, projection, viewport, scissor, cull, channels, lights.
#include <cstring>

#include "support/gx_double/gx_double.h"

using namespace orv::test::gxd;

namespace {

// Copies the values, so the caller may reuse its matrix after the call.
Mtx34 to34(GXMtx34 m) {
    Mtx34 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = m[r][c];
    return out;
}

// Ids 0 to 3 name one slot; 4 writes slots 0 and 2, and 5 writes slots 1 and 3, replacing the
// whole control in each. Larger ids are ignored.
void channel_set(uint32_t channel, const ChannelControl& c) {
    Shadow& s = shadow();
    auto put = [&](uint32_t i) { s.channel[i] = c; };
    switch (channel) {
    case 4: put(0), put(2); break; // colour and alpha 0
    case 5: put(1), put(3); break;
    default:
        if (channel < 4) put(channel);
        break;
    }
}

// The same id mapping as channel_set, for calls that change just one colour per slot: f runs once
// or twice, or not at all for an id above 5.
template <typename F>
void for_channel(uint32_t channel, F f) {
    switch (channel) {
    case 4: f(0), f(2); break;
    case 5: f(1), f(3); break;
    default:
        if (channel < 4) f(channel);
        break;
    }
}

} // namespace

void gx_clear_vertex_descriptors() {
    log_call("gx_clear_vertex_descriptors");
    // Type 0 marks an attribute as absent to the vertex decoder. The attribute formats are left as
    // they were.
    shadow().descriptor.fill(0);
}

void gx_set_vertex_descriptor(uint32_t attribute, uint32_t type) {
    log_call("gx_set_vertex_descriptor");
    // An attribute out of range is logged but not stored. A change counts from the next begin,
    // since an open primitive decodes with its own snapshot.
    if (attribute < kAttrCount) shadow().descriptor[attribute] = type;
}

void gx_set_vertex_attr_format(uint32_t format, uint32_t attribute, uint32_t count, uint32_t type, uint8_t fraction) {
    log_call("gx_set_vertex_attr_format");
    if (format < 8 && attribute < kAttrCount) shadow().format[format][attribute] = {count, type, fraction};
}

void gx_invalidate_vertex_cache() { log_call("gx_invalidate_vertex_cache"); }

void gx_load_position_matrix(GXMtx34 matrix, uint32_t id) {
    log_call("gx_load_position_matrix");
    // Matrix ids advance by three, one per row, so id 6 lands in slot 2. Ids from 30 up are logged
    // and otherwise dropped.
    if (id / 3 < 10) shadow().position_matrix[id / 3] = to34(matrix);
}

void gx_load_normal_matrix(GXMtx34 matrix, uint32_t id) {
    log_call("gx_load_normal_matrix");
    if (id / 3 < 10) shadow().normal_matrix[id / 3] = to34(matrix);
}

void gx_load_texture_matrix(GXMtx34 matrix, uint32_t id, uint32_t) {
    log_call("gx_load_texture_matrix");
    // The lower bound is tested first because the unsigned subtraction would wrap for smaller ids.
    // Id 60 lands in slot 10, and 90 is already past the last slot.
    if (id >= 30 && (id - 30) / 3 < 20) shadow().texture_matrix[(id - 30) / 3] = to34(matrix);
}

void gx_set_current_matrix(uint32_t id) {
    log_call("gx_set_current_matrix");
    // Stored as the raw id; divide by 3 to index position_matrix or normal_matrix.
    shadow().current_matrix = id;
}

void gx_set_projection(GXMtx44 matrix, uint32_t type) {
    log_call("gx_set_projection");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) shadow().projection[r][c] = matrix[r][c];
    shadow().projection_type = type;
}

void gx_set_viewport(float left, float top, float width, float height, float near_z, float far_z) {
    log_call("gx_set_viewport");
    shadow().viewport = {left, top, width, height, near_z, far_z};
}

void gx_set_scissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    log_call("gx_set_scissor");
    shadow().scissor = {left, top, width, height};
}

void gx_set_scissor_box_offset(int32_t x, int32_t y) {
    log_call("gx_set_scissor_box_offset");
    shadow().scissor_offset = {x, y};
}

void gx_set_cull_mode(uint32_t mode) {
    log_call("gx_set_cull_mode");
    shadow().cull_mode = mode;
}

void GXSetClipMode(uint32_t mode) {
    log_call("GXSetClipMode");
    shadow().clip_mode = mode;
}

void gx_set_channel_count(uint8_t count) {
    log_call("gx_set_channel_count");
    shadow().channel_count = count;
}

void gx_set_channel_control(uint32_t channel, bool lighting, uint32_t ambient_source, uint32_t material_source,
                            uint8_t light_mask, uint32_t diffuse_function, uint32_t attenuation_function) {
    log_call("gx_set_channel_control");
    // The leading true fills the set flag, which tells a configured channel from one still at its
    // defaults after a reset.
    channel_set(channel,
                {true, lighting, ambient_source, material_source, light_mask, diffuse_function, attenuation_function});
}

void gx_set_channel_ambient_color(uint32_t channel, GXColor color) {
    log_call("gx_set_channel_ambient_color");
    for_channel(channel, [&](uint32_t i) { shadow().ambient[i] = color; });
}

void gx_set_channel_material_color(uint32_t channel, GXColor color) {
    log_call("gx_set_channel_material_color");
    for_channel(channel, [&](uint32_t i) { shadow().material[i] = color; });
}

// The light setters change only the caller's object and are not logged. The shadow sees their
// values when gx_load_light_object copies the object.
void gx_init_light_color(GXLightObject* light, GXColor color) { light->color = color; }

void gx_init_light_position(GXLightObject* light, float x, float y, float z) {
    light->px = x;
    light->py = y;
    light->pz = z;
}

void gx_init_light_direction(GXLightObject* light, float x, float y, float z) {
    light->nx = x;
    light->ny = y;
    light->nz = z;
}

void gx_init_light_attenuation(GXLightObject* light, float a0, float a1, float a2, float k0, float k1, float k2) {
    light->a0 = a0;
    light->a1 = a1;
    light->a2 = a2;
    light->k0 = k0;
    light->k1 = k1;
    light->k2 = k2;
}

void gx_load_light_object(const GXLightObject* light, uint32_t light_id) {
    log_call("gx_load_light_object");
    // The id is a mask with a single bit: 0x04 loads slot 2. Zero or several bits together match
    // no slot, so nothing is stored. The light is copied, so editing the caller's object
    // afterwards has no effect until it is loaded again.
    for (int slot = 0; slot < 8; ++slot) {
        if (light_id == (1u << slot)) {
            shadow().light[slot] = *light;
            // Bits accumulate across loads and are cleared only with the whole shadow.
            shadow().lights_loaded |= static_cast<uint8_t>(1u << slot);
        }
    }
}
