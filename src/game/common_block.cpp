/*
 * Owns the one world-state block and empties it: a clear zeroes everything, then sets the fields
 * whose idle value is not zero and resets the header, so the validity check fails until a real
 * header is in place.
 */
#include "game/common_block.h"
#include "game/service_tables.h"

#include <cstring>

CommonBlock common_data;

void common_block_clear(void) {
    const uint8_t startup = common_data.rt.startup_byte;
    std::memset(&common_data, 0, sizeof common_data);
    common_data.rt.next_transition = kTransitionNone;
    common_data.rt.fresh_start = 1;
    common_data.rt.previous_scene = -1;
    common_data.rt.pending_extra_actor[0] = kNoExtraActor;
    common_data.rt.pending_extra_actor[1] = kNoExtraActor;
    common_data.rt.startup_byte = startup;
    common_block_header_reset(&common_data.save);
}

void common_block_clear_wrap(void) { common_block_clear(); }

void common_block_clear_service_pointers(void) {
    std::memset(common_data.rt.scene_clear_block, 0, sizeof common_data.rt.scene_clear_block);
}

void common_block_header_reset(SaveArea* save) {
    CommonHeader& h = save->header;
    h.game_code = 0xFFFFFFFFu;
    h.town_id = 0xFFFF;
    std::memset(&h.save_time, 0xFF, sizeof h.save_time);
    h.flag = 0;
}

bool common_block_is_valid(void) {
    const CommonHeader& h = common_data.save.header;
    if (h.game_code != kGameCodeQHWE) return false;
    // The high byte must be 0x30: 0x3012 passes, the reset value 0xFFFF does not.
    if ((h.town_id & 0xFF00) != 0x3000) return false;
    // The town id is stored twice, and a mismatch between header and town record refuses the
    // block.
    return h.town_id == common_data.save.town.town_id;
}

ServiceTablePointers& service_table_pointers(void) {
    static_assert(sizeof(ServiceTablePointers) <= sizeof common_data.rt.scene_clear_block);
    return *reinterpret_cast<ServiceTablePointers*>(common_data.rt.scene_clear_block);
}
