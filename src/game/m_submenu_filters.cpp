// The pocket filters: which of the current player's 15 pocket slots a window may offer.
#include "game/m_submenu.h"

#include "game/m_collision_bg.h"
#include "game/m_errand.h"
#include "game/m_museum.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/menu_player.h"
#include "static/gamemath/gamemath.h"

#include <cmath>

namespace {

// index is the pocket position, carried because the errand test asks about a slot and not about an
// item code.
struct Slot {
    uint16_t item;
    int32_t condition;
    int32_t index;
};
using Filter = bool (*)(const Slot& s, int32_t argument);

// An empty slot passes on the first test, so its condition is never looked at.
bool pocket_filter_free_or_plain(const Slot& s, int32_t) {
    return s.item == 0 || (s.condition == 0 && !item_code_money_bag(s.item) && !item_code_special(s.item));
}
// The condition is ignored here, so an item with a nonzero condition passes, unlike in the two
// filters below.
bool pocket_filter_not_special(const Slot& s, int32_t) { return s.item != 0 && !item_code_special(s.item); }
bool pocket_filter_no_money(const Slot& s, int32_t) {
    return s.item != 0 && s.condition == 0 && !item_code_money_bag(s.item) && !item_code_special(s.item);
}
bool pocket_filter_plain(const Slot& s, int32_t) {
    return s.item != 0 && s.condition == 0 && !item_code_special(s.item);
}
// The argument is a selector: 0 takes any plain item, 1 only goods of sub-class 3, 2 only
// sub-class 13, and other values nothing.
bool pocket_filter_catch(const Slot& s, int32_t argument) {
    if (!pocket_filter_plain(s, argument)) return false;
    switch (argument) {
    case 0: return true;
    case 1: return item_code_goods(s.item, 3);
    case 2: return item_code_goods(s.item, 13);
    default: return false;
    }
}
bool pocket_filter_goods(const Slot& s, int32_t) {
    const int32_t sub = item_code_sub_class(s.item);
    return s.condition == 0 && item_code_class(s.item) == 2 && sub != 3 && sub != 13 && sub != 15 &&
           !item_code_gift(s.item);
}
bool pocket_filter_music(const Slot& s, int32_t) { return s.condition == 0 && item_code_goods(s.item, 10); }
bool pocket_filter_errand(const Slot& s, int32_t) { return s.condition == 2 && errand_item_deliverable(s.index); }
// Here the argument is an item code, not a selector. Goods of sub-class 3 need either an argument
// of that same sub-class or water ahead of the player; other accepted items pass without a search.
bool pocket_filter_release(const Slot& s, int32_t argument) {
    if (s.item == 0 || s.condition != 0 || s.item == 0x251E || item_code_gift(s.item)) return false;
    if (!item_code_goods(s.item, 3)) return true;
    if (item_code_goods(static_cast<uint16_t>(argument), 3)) return true;
    PlayState* play = play_running;
    PlayerActor* p = player_lib_player(play);
    if (p == nullptr) return false;
    // Twelve steps of 10 along the facing, from the first step: the player's own spot does not count.
    const int16_t facing = p->actor.shape_angle.y;
    // A half turn is 32768 angle units. Facing 0 puts the first point 10 further along z, and
    // 0x4000 puts it 10 further along x.
    const float radians = static_cast<float>(facing) * (3.14159265f / 32768.0f);
    const Vec3f first{p->actor.world.pos.x + std::sin(radians) * 10.0f, p->actor.world.pos.y,
                      p->actor.world.pos.z + std::cos(radians) * 10.0f};
    Vec3f water{};
    // A failed search refuses the slot and leaves release_position as it was.
    if (!m_collision_bg_find_water_along(&water, &first, facing, 110.0f, 11)) return false;
    // Building the mask has this side effect: the water point found is kept in the submenu.
    play->submenu.release_position = water;
    return true;
}
// Item 0x2511 passes without its museum status being asked.
bool pocket_filter_museum(const Slot& s, int32_t) {
    return s.item != 0 && s.condition == 0 && !item_code_gift(s.item) &&
           (s.item == 0x2511 || museum_item_status(s.item) == 1);
}

// The filter number is the position in this table, so entries can't be moved. A null entry means
// no restriction.
constexpr Filter pocket_filter_table[16] = {nullptr,
                                            nullptr,
                                            pocket_filter_free_or_plain,
                                            nullptr,
                                            pocket_filter_not_special,
                                            pocket_filter_no_money,
                                            pocket_filter_plain,
                                            nullptr,
                                            pocket_filter_catch,
                                            pocket_filter_goods,
                                            pocket_filter_music,
                                            pocket_filter_errand,
                                            nullptr,
                                            pocket_filter_release,
                                            nullptr,
                                            pocket_filter_museum};

} // namespace

// Bit n of the result stands for slot n: if only slots 0 and 3 pass, the mask is 0x9. An unknown
// filter number gives 0.
int32_t submenu_item_filter_mask(int32_t filter, int32_t argument) {
    if (filter < 0 || filter > 15) return 0;
    const Filter f = pocket_filter_table[filter];
    // Answered before the record lookup, so an unrestricted filter gives 0xFFFF even without a
    // current player.
    if (f == nullptr) return 0xFFFF;
    const uint8_t* record = player_current();
    if (record == nullptr) return 0;
    int32_t mask = 0;
    for (int32_t n = 0; n < kPockets; ++n) {
        const Slot s{player_pocket_item(record, n), player_pocket_condition(record, n), n};
        if (f(s, argument)) mask |= 1 << n;
    }
    return mask;
}
