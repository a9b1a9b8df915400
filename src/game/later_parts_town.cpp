// Stand-ins of the calls the town modules make into parts not built yet: each counts its call and
// gives its least form.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"

// The common runtime flag that the post office's clerk sets (subsystem 19): the usual song.
int32_t bgm_shop_song_flag(void) {
    LATER_REACHED();
    return 0;
}
LATER_CALL(19, bgm_shop_song_flag);

TownNeighbourHooks later_town_hooks{};

// The train's structures (subsystem 21): no engine or car to link.
void structure_train_link(Actor* engine, Actor* car) {
    if (later_town_hooks.structure_train_link) {
        later_town_hooks.structure_train_link(engine, car);
        return;
    }
    LATER_REACHED();
}
LATER_CALL(21, structure_train_link);
