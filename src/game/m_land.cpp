// The town record's start flag and identity tests; the rest waits for its module.
#include "game/common_block.h"
#include "game/later_parts.h"

#include <cstring>

namespace {

bool blank(const uint8_t* name) {
    for (int i = 0; i < 8; i++)
        if (name[i] != ' ') return false;
    return true;
}

} // namespace

void mLd_StartFlagOn(void) {}

int32_t mLd_is_town_id(uint16_t id) { return (id & 0xFF00) == 0x3000; }

int32_t mLd_same_town_name(const uint8_t* a, const uint8_t* b) {
    return !blank(a) && !blank(b) && std::memcmp(a, b, 8) == 0;
}

int32_t mLd_same_town(const uint8_t* a, const uint8_t* b) {
    return mLd_same_town_name(a, b) && std::memcmp(a + 8, b + 8, 2) == 0;
}

int32_t mLd_is_this_town(const uint8_t* town) {
    uint8_t here[10];
    std::memcpy(here, common_data.save.town.name, 8);
    std::memcpy(here + 8, &common_data.save.town.town_id, 2);
    return mLd_same_town(town, here);
}
