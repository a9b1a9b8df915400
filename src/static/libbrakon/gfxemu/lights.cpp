// GX light objects and the lighting channels.
#include "console/gx/gx.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

namespace {
GXColor color_of(const GfxEmuLight& l) { return GXColor{l.color[0], l.color[1], l.color[2], l.color[3]}; }
} // namespace

// Loads one GX light for each record below light_count. The record right after them,
// lights[light_count], holds the ambient colour, so the count must leave room for it.
void gfxemu_write_lights(GfxEmuState* s) {
    if (!s->dirty.lights) return;
    s->dirty.lights = 0;
    for (int i = 0; i < s->light_count; ++i) {
        const GfxEmuLight& l = s->lights[i];
        GXLightObject object{};
        gx_init_light_position(&object, l.x, l.y, l.z);
        gx_init_light_direction(&object, 0.0f, 0.0f, 0.0f);
        gx_init_light_color(&object, color_of(l));
        // move_light gives a point light a kc above 0.5 and a directional one exactly 0, so kc
        // alone tells the two kinds apart.
        if (l.kc != 0.0f)
            gx_init_light_attenuation(&object, 1.0f, 0.0f, 0.0f, l.kc, l.kl, l.kq);
        else
            gx_init_light_attenuation(&object, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);
        gx_load_light_object(&object, 1u << i);
    }
    gx_set_channel_ambient_color(4, color_of(s->lights[s->light_count]));
}

void gfxemu_write_channels(GfxEmuState* s) {
    if (!s->dirty.channels) return;
    s->dirty.channels = 0;
    if (s->geometry_mode & G_LIGHTING) {
        // One bit per loaded light, matching the 1u << i ids above: three lights give binary 111.
        const uint8_t mask = static_cast<uint8_t>((1u << s->light_count) - 1);
        const uint32_t attenuation = (s->geometry_mode & G_LIGHTING_POSITIONAL) ? 1 : 2;
        gx_set_channel_control(0, true, 0, 0, mask, 2, attenuation);
        // Alpha stays unlit and comes from the vertex even while colour is lit.
        gx_set_channel_control(2, false, 0, 1, 0, 0, 2);
    } else {
        gx_set_channel_control(4, false, 0, 1, 0, 0, 2);
    }
}
