// The double's texture-generator, TEV and pixel-processing shadow groups.
#include "support/gx_double/gx_double.h"

using orv::test::gxd::log_call;
using orv::test::gxd::shadow;

// The count is stored as given and does not touch the generators, so entries beyond a lowered
// count keep their earlier values.
void gx_set_tex_gen_count(uint8_t count) {
    log_call("gx_set_tex_gen_count");
    shadow().tex_gen_count = count;
}

// The two unnamed arguments are dropped, so this call and gx_set_tex_coord_gen leave the same
// shadow entry when their first four arguments agree.
void gx_set_tex_coord_gen_full(uint32_t coordinate, uint32_t type, uint32_t source, uint32_t matrix, bool, uint32_t) {
    log_call("gx_set_tex_coord_gen_full");
    // A coordinate of 8 or more is logged but stored nowhere, and no error is raised.
    if (coordinate < 8) shadow().tex_gen[coordinate] = {type, source, matrix};
}

void gx_set_tev_stage_count(uint8_t count) {
    log_call("gx_set_tev_stage_count");
    shadow().tev_stage_count = count;
}

void gx_set_tev_stage_sources(uint32_t stage, uint32_t coordinate, uint32_t map, uint32_t channel) {
    log_call("gx_set_tev_stage_sources");
    // The stage goes through the bounds-checked at(), unlike the texture coordinates, which are
    // skipped when out of range. The log entry is made first, so the call's name is recorded
    // either way.
    auto& t = shadow().tev.at(stage);
    t.coordinate = coordinate;
    t.map = map;
    t.channel = channel;
}

void gx_set_tev_color_inputs(uint32_t stage, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    log_call("gx_set_tev_color_inputs");
    shadow().tev.at(stage).color = {a, b, c, d};
}

void gx_set_tev_alpha_inputs(uint32_t stage, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    log_call("gx_set_tev_alpha_inputs");
    shadow().tev.at(stage).alpha = {a, b, c, d};
}

// Two calls that differ only in the unnamed arguments look the same in the shadow, since the
// operation alone is kept.
void gx_set_tev_color_op(uint32_t stage, uint32_t op, uint32_t, uint32_t, bool, uint32_t) {
    log_call("gx_set_tev_color_op");
    shadow().tev.at(stage).color_op = op;
}

void gx_set_tev_alpha_op(uint32_t stage, uint32_t op, uint32_t, uint32_t, bool, uint32_t) {
    log_call("gx_set_tev_alpha_op");
    shadow().tev.at(stage).alpha_op = op;
}

void gx_set_tev_color(uint32_t reg, GXColor color) {
    log_call("gx_set_tev_color");
    shadow().tev_color.at(reg) = color;
}

void gx_set_alpha_compare(uint32_t compare0, uint8_t reference0, uint32_t operation, uint32_t compare1,
                          uint8_t reference1) {
    log_call("gx_set_alpha_compare");
    shadow().alpha_compare = {compare0, reference0, operation, compare1, reference1};
}

// The logic operation has a field of its own, outside the triple, so a test that compares blend
// does not see a change in it.
void gx_set_blend_mode(uint32_t type, uint32_t source_factor, uint32_t destination_factor, uint32_t logic_op) {
    log_call("gx_set_blend_mode");
    shadow().blend = {type, source_factor, destination_factor};
    shadow().blend_logic_op = logic_op;
}

void gx_set_z_mode(bool enable, uint32_t function, bool update) {
    log_call("gx_set_z_mode");
    shadow().z_enable = enable;
    shadow().z_function = function;
    shadow().z_update = update;
}

void gx_set_z_compare_location(bool before_texturing) {
    log_call("gx_set_z_compare_location");
    shadow().z_before_texturing = before_texturing;
}

void gx_set_color_update(bool enable) {
    log_call("gx_set_color_update");
    shadow().color_update = enable;
}

void gx_set_alpha_update(bool enable) {
    log_call("gx_set_alpha_update");
    shadow().alpha_update = enable;
}

void gx_set_fog(uint32_t type, float start_z, float end_z, float near_z, float far_z, GXColor color) {
    log_call("gx_set_fog");
    shadow().fog = {type, start_z, end_z, near_z, far_z, color};
}

void gx_load_texture_object(GXTextureObject* object, uint32_t map) {
    log_call("gx_load_texture_object");
    if (map >= 8) return;
    // Both slots are filled from the object as it is now: a full copy, and a short record of its
    // data, size, format and id. Later changes to the object reach neither until it is loaded
    // again.
    shadow().texture[map] = *object;
    shadow().texture_map[map] = {object->data, object->width, object->height, object->format, object->object_id};
}

void gx_load_palette_object(GXPaletteObject* object, uint32_t name) {
    log_call("gx_load_palette_object");
    if (name < 16) shadow().palette[name] = *object;
}

void gx_set_tex_coord_gen(uint32_t coordinate, uint32_t type, uint32_t source, uint32_t matrix) {
    log_call("gx_set_tex_coord_gen");
    if (coordinate < 8) shadow().tex_gen[coordinate] = {type, source, matrix};
}

// Builds on the plain set-up and logs nothing itself, so the log shows "gx_init_texture_object"
// for an indexed texture too.
void gx_init_indexed_texture_object(GXTextureObject* object, const void* data, uint16_t width, uint16_t height,
                                    uint32_t format, uint32_t wrap_s, uint32_t wrap_t, bool mipmap,
                                    uint32_t palette_name) {
    gx_init_texture_object(object, data, width, height, format, wrap_s, wrap_t, mipmap);
    // These two lines must follow the call above, which sets tlut and flags to 0; done earlier,
    // the palette name and the indexed flag would be lost.
    object->tlut = palette_name;
    object->flags |= orv::test::gxd::kTextureIndexed;
}

// Marks the object as point sampled whatever the filter arguments are. It has to come after the
// object's set-up, which clears the flags.
void gx_init_texture_object_lod(GXTextureObject* object, uint32_t, uint32_t, float, float, float, bool, bool,
                                uint32_t) {
    log_call("gx_init_texture_object_lod");
    object->flags |= orv::test::gxd::kTexturePointSampled;
}

void gx_init_palette_object(GXPaletteObject* object, const void* data, uint32_t format, uint16_t entry_count) {
    log_call("gx_init_palette_object");
    // Palettes count separately from textures, so a palette and a texture may carry the same id.
    // As with textures, 0 is left for the released state.
    static uint32_t next_id = 1;
    object->data = data;
    object->format = format;
    object->entry_count = entry_count;
    object->object_id = next_id++;
}
