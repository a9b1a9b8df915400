/*
 * Gives shop counter tests recording service tables and a small world to run a counter actor in.
 * Each fake fills its tables with capture-free lambdas that write a line to the shared call log,
 * then puts the tables into the service-table pointers; its destructor takes them out again.
 * ShopFloorRig builds on a VillagerWorld: it swaps in its own player actor, starts the scene,
 * creates the shop fake and sets up the message window. A test then spawns a character, which runs
 * its first frame, and advances it with step.
 */
#include "support/game/shop_harness.h"

#include "actor/shop/ac_shop_owner.h"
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

// The lambdas capture nothing, so they reach the live fake and its log through these globals; this
// allows one ShopServicesFake at a time.
ShopServicesFake* g_shop = nullptr;
CallLog* g_log = nullptr;

std::string pair_text(int32_t a, int32_t b) { return "(" + std::to_string(a) + "," + std::to_string(b) + ")"; }

} // namespace

ShopServicesFake* ShopServicesFake::active() { return g_shop; }

ShopServicesFake::ShopServicesFake(FakeNeighbours& fakes, bool with_handover) : fakes_(fakes) {
    g_shop = this;
    g_log = &fakes.log;
    goods_table_.item_at_unit = [](int32_t x, int32_t z) -> uint16_t {
        // Logged before the lookup, so a query for an empty unit shows up in the log too.
        g_log->add("goods_at_unit" + pair_text(x, z));
        const auto it = g_shop->goods.find({x, z});
        return it != g_shop->goods.end() ? it->second : 0xFFFF;
    };
    // The purchase is only recorded: goods keeps its entry, so a later lookup of the unit still
    // answers the same item.
    goods_table_.buy_at_unit = [](int32_t x, int32_t z) -> int32_t {
        g_log->add("sell_at_unit" + pair_text(x, z));
        return 0;
    };
    display_table_.hide_at_unit = [](int32_t x, int32_t z) { g_log->add("display_hide" + pair_text(x, z)); };
    display_table_.show_at_unit = [](int32_t x, int32_t z) { g_log->add("display_show" + pair_text(x, z)); };
    room_table_.set_floor_item = [](uint16_t item) -> int32_t {
        g_log->add("room_carpet(" + std::to_string(item) + ")");
        return 1;
    };
    room_table_.set_wall_item = [](uint16_t item) -> int32_t {
        g_log->add("room_wallpaper(" + std::to_string(item) + ")");
        return 1;
    };
    room_table_.restore = []() -> int32_t {
        g_log->add("room_restore");
        return 1;
    };
    // No owner actor is made, and the two unnamed arguments are left out of the log line.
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
    // A null pointer lets a test run the counter with no hand-over table present.
    p.handover = with_handover ? &handover : nullptr;
}

ShopServicesFake::~ShopServicesFake() {
    ServiceTablePointers& p = service_table_pointers();
    p.shop_goods = nullptr;
    p.shop_display = nullptr;
    p.shop_room = nullptr;
    // Cleared only while it still points at this fake's table, so a table a test has put there
    // since then stays installed.
    if (p.handover == &handover) p.handover = nullptr;
    g_shop = nullptr;
    g_log = nullptr;
}

namespace {
CallLog* g_needlework_log = nullptr;
void needlework_log(const std::string& call) {
    // The pointer is null once the fake is gone, and calls that come later are dropped.
    if (g_needlework_log != nullptr) g_needlework_log->add(call);
}
} // namespace

NeedleworkServicesFake::NeedleworkServicesFake(FakeNeighbours& fakes) {
    g_needlework_log = &fakes.log;
    // The first logged number is the group, 0 for clothes and 1 for umbrellas: showing umbrella 3
    // logs mannequin_dress(1,3).
    mannequin.show_clothes.procedure = [](int32_t i, const uint8_t*) -> int32_t {
        needlework_log("mannequin_dress(0," + std::to_string(i) + ")");
        return 1;
    };
    mannequin.show_umbrella.procedure = [](int32_t i, const uint8_t*) -> int32_t {
        needlework_log("mannequin_dress(1," + std::to_string(i) + ")");
        return 1;
    };
    mannequin.swap_clothes.procedure = [](int32_t i, int32_t slot) -> int32_t {
        needlework_log("mannequin_swap(0," + std::to_string(i) + "," + std::to_string(slot) + ")");
        return 1;
    };
    mannequin.swap_umbrella.procedure = [](int32_t i, int32_t slot) -> int32_t {
        needlework_log("mannequin_swap(1," + std::to_string(i) + "," + std::to_string(slot) + ")");
        return 1;
    };
    sewing.start_machine = [](sewing_machine_service_table*) { needlework_log("machine_on"); };
    sewing.stop_machine = [](sewing_machine_service_table*) { needlework_log("machine_off"); };
    sewing.start_cloth = [](sewing_machine_service_table*) { needlework_log("feed_on"); };
    sewing.stop_cloth = [](sewing_machine_service_table*) { needlework_log("feed_off"); };
    service_table_pointers().mannequin_service = &mannequin;
    service_table_pointers().sewing_service = &sewing;
}

NeedleworkServicesFake::~NeedleworkServicesFake() {
    service_table_pointers().mannequin_service = nullptr;
    service_table_pointers().sewing_service = nullptr;
    g_needlework_log = nullptr;
}

namespace {
ShopFloorRig* g_rig = nullptr;
}

int32_t current_wallet() {
    int32_t v;
    // The wallet lies at an offset inside the player record, so its four bytes are copied rather
    // than read through a cast pointer.
    std::memcpy(&v, player_current() + kPrWallet, 4);
    return v;
}
void set_current_wallet(int32_t amount) { std::memcpy(player_current() + kPrWallet, &amount, 4); }

ShopFloorRig::ShopFloorRig(bool indoor_controller, int32_t room_scene, int columns, int rows)
    : world(fakes, columns, rows) {
    g_rig = this;
    install_shop_actors();
    common_data.rt.player_record = ::player_record(0);
    PlayState* p = world.play();
    saved_player_ = p->actors.lists[kPartPlayer].head;
    // The copy keeps the fields the world gave its own player. Its links are cleared because they
    // belong to the old actor's place in the list.
    player_->actor = *saved_player_;
    player_->actor.next = player_->actor.prev = nullptr;
    player_->service_table.request_npc_reaction_in_talk = [](PlayState*, uint16_t a, uint16_t b, int32_t v) -> int32_t {
        g_log->add("request_27(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(v) + ")");
        return 1;
    };
    p->actors.lists[kPartPlayer].head = &player_->actor;
    // A negative room_scene starts the play state's current scene and skips the extra frame.
    if (indoor_controller) {
        // A room scene given: the room is started and its first frame run.
        world.start_room(room_scene >= 0 ? room_scene : p->scene);
        if (room_scene >= 0) world.frame();
    } else {
        world.start();
    }
    shop = std::make_unique<ShopServicesFake>(fakes);
    scene_door_data.argument = 0;
    common_data.rt.previous_scene = 0;
    common_data.rt.special_flags = 0;
    common_data.rt.codes_redeemed = 0;
    shop_day_kind = kShopDayOrdinary;
    msgs.install();
    mMsg_play_init();
    demo_reset();
    // The observer captures nothing and finds the rig through g_rig. A later call overwrites an
    // earlier value, and other word names are ignored.
    demo_talk_observer = [](const char* name, int32_t value) {
        const std::string n = name;
        if (n == "demo_set_talk_message") g_rig->talk_message = value;
        if (n == "demo_set_talk_camera") g_rig->talk_camera = value;
    };
}

ShopFloorRig::~ShopFloorRig() {
    demo_talk_observer = nullptr;
    // player_ is destroyed before world, so the list has to return to the world's own player while
    // both still exist.
    world.play()->actors.lists[kPartPlayer].head = saved_player_;
    shop_day_kind = kShopDayOrdinary;
    scene_door_data.argument = 0;
    g_rig = nullptr;
}

shop_counter_actor* ShopFloorRig::spawn(int16_t profile, uint16_t name_id, float x, float z) {
    Actor* a = spawn_character(profile, name_id, x, z);
    return a != nullptr ? shop_of(a) : nullptr;
}

Actor* ShopFloorRig::spawn_character(int16_t profile, uint16_t name_id, float x, float z) {
    PlayState* p = world.play();
    Actor* a = m_actor_spawn(&p->actors, p, profile, x, 0.0f, z, 0, 0, 0, 1, 1, -1, name_id, -1, 255, -1);
    // An actor whose move is already null counts as refused, so the caller gets null and no frame
    // is run.
    if (a == nullptr || a->move == nullptr) return nullptr;
    world.frame();
    return a;
}

void ShopFloorRig::window_waits(int32_t message, int32_t answer) { msgs.waits_at(message, answer); }

// Runs this character's process alone, without a world frame, so the other actors stay where they
// are.
void ShopFloorRig::step(shop_counter_actor* s) { s->state.main(shop_base(s), world.play()); }

} // namespace orv::game_test
