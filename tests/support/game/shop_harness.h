// The shop interior's services for the shop counter's tests: recording goods, display and room
// tables and a hand-over table, installed into the service-table pointers while the fake lives
// and logged into the fakes as "goods_at_unit(x,z)", "sell_at_unit(x,z)", "display_hide(x,z)",
// "display_show(x,z)", "room_carpet(item)", "room_wallpaper(item)", "room_restore",
// "handover_begin(item,kind)" and "handover_state(state)".
#pragma once

#include "actor/shop/shop_counter.h"
#include "game/m_player.h"
#include "game/service_tables.h"
#include "support/game/game_harness.h"

#include <map>
#include <memory>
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
    // The hand-over's table (its giver is set by test code; begin answers no owner).
    handover_service_table handover{};

    static ShopServicesFake* active();

private:
    FakeNeighbours& fakes_;
    shop_goods_service goods_table_{};
    shop_display_service display_table_{};
    shop_room_service room_table_{};
};

// The needlework shop's mannequin and sewing-machine services, installed while the fake lives and
// logged as "mannequin_dress(group,index)", "mannequin_swap(group,index,slot)", "machine_on",
// "machine_off", "feed_on" and "feed_off".
class NeedleworkServicesFake {
public:
    explicit NeedleworkServicesFake(FakeNeighbours& fakes);
    ~NeedleworkServicesFake();
    NeedleworkServicesFake(const NeedleworkServicesFake&) = delete;
    NeedleworkServicesFake& operator=(const NeedleworkServicesFake&) = delete;
    mannequin_service_table mannequin{};
    sewing_machine_service_table sewing{};
};

// The current player's wallet.
int32_t current_wallet();
void set_current_wallet(int32_t amount);

// The shop counter's world: the villager framework with the shop's services and the shop
// actors' profiles, the real message window over scripted texts, player 0 of a fresh town as a
// whole player actor (its clothes request logged as "request_27(item,index,value)"), the scene
// entered through an ordinary door on an ordinary shop day. The demo manager's talk words are
// watched: the last talk message and camera an opener set. With the indoor controller the room's
// villager controller runs the scene (every unit of block (0, 0) free) instead of the town's; given
// a room scene, that room is started and its first frame run.
class ShopFloorRig {
public:
    // The world's field is columns by rows flat blocks.
    explicit ShopFloorRig(bool indoor_controller = false, int32_t room_scene = -1, int columns = 3, int rows = 3);
    ~ShopFloorRig();
    ShopFloorRig(const ShopFloorRig&) = delete;
    ShopFloorRig& operator=(const ShopFloorRig&) = delete;
    // A shop character spawned and through its first move (null when refused).
    shop_counter_actor* spawn(int16_t profile, uint16_t name_id, float x, float z);
    Actor* spawn_character(int16_t profile, uint16_t name_id, float x, float z);
    void place_player(float x, float z) { player_->actor.world.pos = {x, 0.0f, z}; }
    PlayerActor* player() { return player_.get(); }
    // The message window shows the archive message and waits at a continue point with the answer
    // chosen.
    void window_waits(int32_t message, int32_t answer = 0);
    // The next frame of the character's current process main.
    void step(shop_counter_actor* shop);

    FakeNeighbours fakes;
    VillagerWorld world;
    ScriptedMessages msgs{fakes};
    std::unique_ptr<ShopServicesFake> shop;
    int32_t talk_message = -1, talk_camera = -1;

private:
    std::unique_ptr<PlayerActor> player_ = std::make_unique<PlayerActor>();
    Actor* saved_player_ = nullptr;
};

} // namespace orv::game_test
