// The play state's and the actors' calls into modules that land later: each is its least form
// (nothing, none, or the plain answer its callers rely on).
#include "game/later_parts.h"
#include "game/m_actor.h"
#include "game/play.h"

void (*field_item_layer_swap)(void) = nullptr;

void play_capture_step(PlayState*) {}
void play_capture_grid_draw(PlayState*) {}
void play_capture_grid_free(PlayState*) {}

int32_t field_kind(void) { return 0; }
