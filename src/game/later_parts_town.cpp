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
