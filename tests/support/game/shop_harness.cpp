#include "support/game/shop_harness.h"

#include "actor/ac_shop_owner.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_scene.h"
#include "game/m_shop.h"
#include "game/player_records.h"

#include <cstring>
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
    handover.begin = [](uint16_t item, int32_t kind, int32_t, Actor*) -> Actor* {
        g_log->add("handover_begin(" + std::to_string(item) + "," + std::to_string(kind) + ")");
        return nullptr;
    };
    handover.set_state = [](Actor*, int32_t state) -> int32_t {
        g_log->add("handover_state(" + std::to_string(state) + ")");
        return 1;
    };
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

namespace {
ShopFloorRig* g_rig = nullptr;
}

int32_t current_wallet() {
    int32_t v;
    std::memcpy(&v, player_current() + kPrWallet, 4);
    return v;
}
void set_current_wallet(int32_t amount) { std::memcpy(player_current() + kPrWallet, &amount, 4); }

ShopFloorRig::ShopFloorRig(bool indoor_controller) {
    g_rig = this;
    install_shop_actors();
    common_data.rt.player_record = ::player_record(0);
    PlayState* p = world.play();
    saved_player_ = p->actors.lists[kPartPlayer].head;
    player_->actor = *saved_player_;
    player_->actor.next = player_->actor.prev = nullptr;
    player_->service_table.request_npc_reaction_in_talk = [](PlayState*, uint16_t a, uint16_t b, int32_t v) -> int32_t {
        g_log->add("request_27(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(v) + ")");
        return 1;
    };
    p->actors.lists[kPartPlayer].head = &player_->actor;
    if (indoor_controller)
        world.start_room(p->scene);
    else
        world.start();
    shop = std::make_unique<ShopServicesFake>(fakes);
    scene_door_data.argument = 0;
    common_data.rt.previous_scene = 0;
    common_data.rt.special_flags = 0;
    common_data.rt.codes_redeemed = 0;
    shop_day_kind = kShopDayOrdinary;
    msgs.install();
    mMsg_play_init();
    demo_reset();
    demo_talk_observer = [](const char* name, int32_t value) {
        const std::string n = name;
        if (n == "demo_set_talk_message") g_rig->talk_message = value;
        if (n == "demo_set_talk_camera") g_rig->talk_camera = value;
    };
}

ShopFloorRig::~ShopFloorRig() {
    demo_talk_observer = nullptr;
    world.play()->actors.lists[kPartPlayer].head = saved_player_;
    shop_day_kind = kShopDayOrdinary;
    scene_door_data.argument = 0;
    g_rig = nullptr;
}

shop_counter_actor* ShopFloorRig::spawn(int16_t profile, uint16_t name_id, float x, float z) {
    PlayState* p = world.play();
    Actor* a = m_actor_spawn(&p->actors, p, profile, x, 0.0f, z, 0, 0, 0, 1, 1, -1, name_id, -1, 255, -1);
    if (a == nullptr || a->move == nullptr) return nullptr;
    world.frame();
    return shop_of(a);
}

void ShopFloorRig::window_waits(int32_t message, int32_t answer) { message_waits_at_continue(message, answer); }

void ShopFloorRig::step(shop_counter_actor* s) { s->state.main(shop_base(s), world.play()); }

} // namespace orv::game_test
