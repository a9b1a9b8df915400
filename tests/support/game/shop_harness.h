// The shop interior's services for the shop counter's tests: recording goods, display and room
// tables and a hand-over table, installed into the service-table pointers while the fake lives
// and logged into the fakes as "goods_at_unit(x,z)", "sell_at_unit(x,z)", "display_hide(x,z)",
// "display_show(x,z)", "room_carpet(item)", "room_wallpaper(item)", "room_restore",
// "handover_begin(item,kind)" and "handover_state(state)".
#pragma once

#include "game/service_tables.h"
#include "support/game/game_harness.h"

#include <map>
#include <utility>

namespace orv::game_test {

class ShopServicesFake {
public:
    explicit ShopServicesFake(FakeNeighbours& fakes, bool with_handover = true);
    ~ShopServicesFake();
    ShopServicesFake(const ShopServicesFake&) = delete;
    ShopServicesFake& operator=(const ShopServicesFake&) = delete;
    // The goods shown by unit (x, z); 0xFFFF where none is given.
    std::map<std::pair<int, int>, uint16_t> goods;
    // The hand-over's table (its giver is set by test code; begin answers 7).
    handover_service_table handover{};

    static ShopServicesFake* active();

private:
    FakeNeighbours& fakes_;
    shop_goods_service goods_table_{};
    shop_display_service display_table_{};
    shop_room_service room_table_{};
};

} // namespace orv::game_test
