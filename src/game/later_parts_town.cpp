// The town modules' entry points that the game core calls before their modules land: each is
// its least form (nothing, none, or the plain rule its callers rely on).
#include "game/common_block.h"
#include "game/later_parts.h"
#include "game/m_clock.h"
#include "game/m_time.h"
#include "static/gamemath/gamemath.h"

int32_t bgm_shop_song_flag(void) { return 0; }
void errands_flag_clear(void) {}
TownNeighbourHooks later_town_hooks{};
void structure_train_link(Actor* engine, Actor* car) {
    if (later_town_hooks.structure_train_link) later_town_hooks.structure_train_link(engine, car);
}
int32_t font_accepts_char(uint8_t) { return 1; }
uint16_t shop_random_furniture_of_category(int32_t) { return 0x1EF8; }
