#include "support/game/shop_harness.h"

#include <string>

namespace orv::game_test {

namespace {

ShopServicesFake* g_shop = nullptr;
CallLog* g_log = nullptr;

std::string pair_text(int32_t a, int32_t b) { return "(" + std::to_string(a) + "," + std::to_string(b) + ")"; }

} // namespace

ShopServicesFake* ShopServicesFake::active() { return g_shop; }

ShopServicesFake::ShopServicesFake(FakeNeighbours& fakes, bool with_handover) : fakes_(fakes) {
    g_shop = this;
    g_log = &fakes.log;
    goods_table_.goods_at_unit = [](int32_t x, int32_t z) -> uint16_t {
        g_log->add("goods_at_unit" + pair_text(x, z));
        const auto it = g_shop->goods.find({x, z});
        return it != g_shop->goods.end() ? it->second : 0xFFFF;
    };
    goods_table_.sell_at_unit = [](int32_t x, int32_t z) { g_log->add("sell_at_unit" + pair_text(x, z)); };
    display_table_.hide = [](int32_t x, int32_t z) { g_log->add("display_hide" + pair_text(x, z)); };
    display_table_.show = [](int32_t x, int32_t z) { g_log->add("display_show" + pair_text(x, z)); };
    room_table_.set_carpet = [](uint16_t item) { g_log->add("room_carpet(" + std::to_string(item) + ")"); };
    room_table_.set_wallpaper = [](uint16_t item) { g_log->add("room_wallpaper(" + std::to_string(item) + ")"); };
    room_table_.restore = []() { g_log->add("room_restore"); };
    handover.begin = [](uint16_t item, int32_t kind, int32_t, Actor*) -> int32_t {
        g_log->add("handover_begin(" + std::to_string(item) + "," + std::to_string(kind) + ")");
        return 7;
    };
    handover.set_state = [](Actor*, int32_t state) { g_log->add("handover_state(" + std::to_string(state) + ")"); };
    ServiceTablePointers& p = service_table_pointers();
    p.shop_goods = &goods_table_;
    p.shop_display = &display_table_;
    p.shop_room = &room_table_;
    p.handover = with_handover ? &handover : nullptr;
}

ShopServicesFake::~ShopServicesFake() {
    ServiceTablePointers& p = service_table_pointers();
    p.shop_goods = nullptr;
    p.shop_display = nullptr;
    p.shop_room = nullptr;
    if (p.handover == &handover) p.handover = nullptr;
    g_shop = nullptr;
    g_log = nullptr;
}

} // namespace orv::game_test
