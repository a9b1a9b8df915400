// SCREEN_TEXT: one of the two fixed texts at a fixed place on the screen for 20 frames.
#include "effect/ef_scene_assets.h"
#include "effect/ef_scene_effects.h"
#include "effect/ef_util.h"
#include "game/graph.h"
#include "game/m_font.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

int32_t ef_screen_text_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t) {
    return ef_spawn(SCREEN_TEXT, position, nullptr, play, &param_a, argument, priority, 0, 0);
}

void ef_screen_text_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    e->timer = 20;
    e->work[0] = *static_cast<const int16_t*>(ct_arg);
}

void ef_screen_text_draw(effect_instance* e, PlayState* play) {
    const int16_t index = e->work[0];
    if (index != 0 && index != 1) return;
    const EffectScreenText& entry = effect_scene_data.screen_texts[index];
    if (entry.text == nullptr) return;
    GraphContext* graph = play->state.graph;
    font_begin(graph, 1);
    // The count of characters itself, not a width in pixels, centres the text.
    const float x = (320.0f - static_cast<float>(entry.length)) * 0.5f;
    const uint32_t c = entry.colour;
    font_draw_text_ex(play, entry.text, entry.length, x, 162.0f, static_cast<uint8_t>(c >> 24),
                      static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 0, 1, 1.0f,
                      1.0f, 1);
    mtxstk_pop();
    font_close_list(font_list(graph, 1));
}
