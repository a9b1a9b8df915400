// The controller's directional light, straight up, whose colour follows the light-colour request:
// from the start colour to the target until the rise frame, then to black at the end frame.
#include "effect/ef_control.h"

#include "effect/ef_util.h"
#include "game/graph.h"
#include "game/play.h"

// Runs one shared light from one shared request: a setter fills the request, the step advances its
// counter and writes the colour, and a getter reports colour and status. A new request overwrites
// the running one.
EffectLightRequest effect_light_request;
PointLight effect_light;
LightNode* effect_light_node;

void effect_light_create(PlayState* play) {
    light_init_directional(&effect_light, 0, 127, 0, 0, 0, 0);
    effect_light_node = light_list_add(play, &play->lights.list, &effect_light);
}

void effect_light_reset(void) {
    effect_light_request = {};
    effect_light_request.end = 10;
}

void effect_light_step(PlayState* play) {
    EffectLightRequest& r = effect_light_request;
    uint8_t* colour = effect_light.dir.colour;
    const int32_t k = graph_frame_steps(&play->state, &r.fraction);
    const int16_t t = r.counter;
    // The end frame itself is still drawn, at black; the reset comes on the step after. With no
    // new request the cleared one then runs from black to black.
    if (t > r.end) {
        effect_light_reset();
        colour[0] = colour[1] = colour[2] = 0;
        r.status = 0;
        return;
    }
    for (int c = 0; c < 3; c++) {
        // With start 0, target 200, rise 10 and end 30, frame 5 gives 100, frame 10 gives 200 and
        // frame 20 gives 100. A rise of 0 starts at the target.
        const float v = t < r.rise ? effect_lerp_by_frame(t, 0, r.rise, r.start[c], r.target[c])
                                   : effect_lerp_by_frame(t, r.rise, r.end, r.target[c], 0.0f);
        colour[c] = static_cast<uint8_t>(static_cast<int32_t>(v));
    }
    // Status 2 needs the counter to land exactly on rise; a step of 2 can pass over it, going from
    // 1 to 3.
    r.status = t < r.rise ? 1 : (t == r.rise ? 2 : 3);
    r.counter = static_cast<int16_t>(t + k);
}

int32_t ef_set_light_colour(uint32_t colour, int16_t rise, int16_t end, int32_t user) {
    EffectLightRequest& r = effect_light_request;
    for (int c = 0; c < 3; c++) {
        // Starting from the colour now showing avoids a jump when a request interrupts another.
        // The lowest byte is the first channel: 0x00C864FF gives 255, 100, 200.
        r.start[c] = effect_light.dir.colour[c];
        r.target[c] = static_cast<uint8_t>(colour >> (8 * c));
    }
    r.counter = 0;
    r.rise = rise;
    r.end = end;
    r.user = user;
    return 0;
}

int32_t ef_get_light_colour(uint8_t out[4], int32_t* user) {
    for (int c = 0; c < 3; c++) out[c] = effect_light.dir.colour[c];
    out[3] = 0;
    *user = effect_light_request.user;
    return effect_light_request.status;
}
