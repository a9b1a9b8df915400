/*
 * Runs two shop characters that share one floor and take goods talks in turn. The constructor
 * enters each in live under the slot of its name id, picks the floor layout and sets the first
 * process. After that, kMember hands this file's callbacks and process table to the shared counter
 * code. A position becomes a zone, a pair of zones gives the next zone toward the player, and a
 * zone gives a centre point. The pair shares live and speaker: attention passes speaker to the
 * partner when a goods talk starts, and speaker also settles who says farewell.
 */
#include "actor/shop/ac_shop_assistant.h"

#include <algorithm>
#include <cstring>

#include "actor/shop/ac_shop_owner.h"
#include "actor/shop/shop_counter_steps.h"
#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_bgm.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_shop.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

namespace {

constexpr uint16_t kFirstId = 0xD026;
constexpr uint16_t kSecondId = 0xD037;
constexpr int32_t kClosedMessage = 4322;

// Indexed by slot_of. An entry is null until its actor is constructed and again after it is
// destroyed.
shop_counter_actor* live[2] = {nullptr, nullptr};
// Slot of the assistant who takes the next goods talk, not of the one talking now.
int32_t speaker = 0;

// ---- Floor tables -------------------------------------------------------------------------

constexpr uint8_t kMap0[10][10] = {
    {0, 0, 1, 2, 3, 4, 5, 6, 7, 7},           {8, 8, 9, 10, 11, 12, 13, 14, 15, 7},
    {16, 16, 17, 18, 19, 20, 21, 22, 23, 24}, {25, 25, 26, 27, 28, 29, 30, 31, 32, 33},
    {34, 34, 34, 35, 36, 37, 38, 39, 40, 41}, {34, 34, 34, 42, 43, 44, 45, 46, 47, 48},
    {49, 50, 50, 51, 52, 53, 54, 55, 56, 57}, {58, 58, 58, 58, 59, 59, 59, 60, 61, 62},
    {63, 64, 64, 64, 64, 64, 65, 66, 66, 67}, {63, 64, 64, 64, 64, 64, 65, 66, 66, 67},
};
constexpr uint8_t kMap1[10][10] = {
    {0, 0, 1, 2, 3, 4, 5, 6, 7, 7},           {8, 8, 9, 10, 11, 12, 13, 14, 15, 7},
    {16, 16, 17, 18, 19, 20, 21, 22, 23, 24}, {25, 25, 26, 27, 28, 29, 30, 31, 32, 33},
    {34, 34, 35, 35, 35, 35, 36, 37, 38, 39}, {34, 34, 35, 35, 35, 35, 40, 41, 42, 43},
    {44, 45, 46, 46, 46, 46, 47, 48, 49, 50}, {51, 51, 51, 52, 52, 52, 53, 54, 55, 56},
    {51, 51, 51, 52, 52, 52, 57, 58, 58, 59}, {51, 51, 51, 52, 52, 52, 57, 58, 58, 59},
};
constexpr uint8_t kMap2[10][10] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 2, 3, 3, 3, 4, 5, 6, 6, 6},           {7, 7, 7, 7, 8, 8, 8, 9, 9, 9}, {10, 11, 11, 11, 11, 11, 12, 13, 13, 13},
    {10, 11, 11, 11, 11, 11, 12, 13, 13, 13},
};
constexpr uint8_t kMap3[10][10] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 4, 1, 1, 1, 1, 1, 1, 1, 1}, {5, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {5, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {5, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};
// Indexed by layout, then row (z), then column (x), in cells of 40 units. On layout 0 the point
// (130, 150) lies in row 0, column 2, which is zone 1 with its centre at (140, 140). Zone numbers
// also index the centre and route tables of the same layout, so a renumbered map needs those
// changed with it.
constexpr const uint8_t (*kMaps[4])[10] = {kMap0, kMap1, kMap2, kMap3};
// One more than the highest zone number in the matching map. These counts bound the zone checks
// and are the row length of the route tables for layouts 0 and 1.
constexpr int32_t kZones[4] = {68, 60, 14, 6};

constexpr int16_t kX0[68] = {100, 140, 180, 220, 260, 300, 340, 420, 100, 140, 180, 220, 260, 300, 340, 380, 100,
                             140, 180, 220, 260, 300, 340, 380, 420, 100, 140, 180, 220, 260, 300, 340, 380, 420,
                             120, 180, 220, 260, 300, 340, 380, 420, 180, 220, 260, 300, 340, 380, 420, 60,  120,
                             180, 220, 260, 300, 340, 380, 420, 60,  300, 340, 380, 420, 60,  180, 300, 360, 420};
constexpr int16_t kZ0[68] = {140, 140, 140, 140, 140, 140, 140, 180, 180, 180, 180, 180, 180, 180, 180, 180, 220,
                             220, 220, 220, 220, 220, 220, 220, 220, 260, 260, 260, 260, 260, 260, 260, 260, 260,
                             320, 300, 300, 300, 300, 300, 300, 300, 340, 340, 340, 340, 340, 340, 340, 380, 380,
                             380, 380, 380, 380, 380, 380, 380, 420, 420, 420, 420, 420, 480, 480, 480, 480, 480};
constexpr int16_t kX1[60] = {100, 140, 180, 220, 260, 300, 340, 420, 100, 140, 180, 220, 260, 300, 340,
                             380, 100, 140, 180, 220, 260, 300, 340, 380, 420, 100, 140, 180, 220, 260,
                             300, 340, 380, 420, 100, 200, 300, 340, 380, 420, 300, 340, 380, 420, 60,
                             100, 200, 300, 340, 380, 420, 80,  200, 300, 340, 380, 420, 300, 360, 420};
constexpr int16_t kZ1[60] = {140, 140, 140, 140, 140, 140, 140, 180, 180, 180, 180, 180, 180, 180, 180,
                             180, 220, 220, 220, 220, 220, 220, 220, 220, 220, 260, 260, 260, 260, 260,
                             260, 260, 260, 260, 320, 320, 300, 300, 300, 300, 340, 340, 340, 340, 380,
                             380, 380, 380, 380, 380, 380, 460, 460, 420, 420, 420, 420, 460, 460, 460};
constexpr int16_t kX2[14] = {260, 60, 100, 180, 260, 300, 380, 60, 300, 380, 60, 180, 300, 380};
constexpr int16_t kZ2[14] = {240, 380, 380, 380, 380, 380, 380, 420, 420, 420, 460, 460, 460, 460};
constexpr int16_t kX3[6] = {280, 280, 100, 60, 100, 60};
constexpr int16_t kZ3[6] = {340, 380, 340, 380, 380, 420};
constexpr const int16_t* kCentreX[4] = {kX0, kX1, kX2, kX3};
constexpr const int16_t* kCentreZ[4] = {kZ0, kZ1, kZ2, kZ3};

// Indexed [own zone][player's zone]; the value is the next zone to head for, not the whole path.
// From zone 0 to a player in zone 8 the entry is 5, and from 5 it is 8, so the walk goes 0, 5, 8.
constexpr uint8_t kRoute2[14][14] = {
    {0, 2, 2, 3, 4, 5, 6, 2, 5, 9, 2, 5, 5, 13},      {2, 1, 2, 3, 4, 5, 6, 7, 5, 5, 10, 10, 5, 5},
    {0, 1, 2, 3, 4, 5, 6, 1, 5, 5, 1, 1, 5, 5},       {0, 1, 2, 3, 4, 5, 6, 1, 5, 5, 1, 1, 5, 5},
    {0, 1, 2, 3, 4, 5, 6, 1, 5, 5, 1, 5, 5, 5},       {0, 1, 2, 3, 4, 5, 6, 1, 8, 9, 1, 12, 12, 13},
    {0, 1, 2, 3, 4, 5, 6, 1, 8, 9, 1, 12, 12, 13},    {1, 1, 1, 1, 1, 1, 1, 1, 10, 10, 10, 10, 10, 10},
    {5, 5, 5, 5, 5, 5, 6, 12, 8, 9, 12, 12, 12, 13},  {0, 5, 5, 5, 5, 5, 6, 12, 8, 9, 12, 12, 12, 13},
    {1, 1, 1, 1, 1, 1, 1, 7, 12, 12, 10, 11, 12, 13}, {12, 10, 10, 12, 12, 12, 12, 10, 12, 12, 10, 11, 12, 13},
    {5, 5, 5, 5, 5, 5, 6, 10, 8, 9, 10, 11, 12, 13},  {0, 5, 5, 5, 5, 5, 6, 5, 8, 9, 10, 11, 12, 13},
};
// Read the same way as kRoute2: from zone 2 to a player in zone 3 the entry is 4, and from 4 it is
// 3.
constexpr uint8_t kRoute3[6][6] = {
    {0, 1, 2, 4, 4, 5}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 4, 4, 4},
    {4, 1, 4, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, {0, 1, 4, 3, 4, 5},
};

// Layouts 0 and 1 route through floor data of the program image, which the asset pass fills;
// an entry the data does not give (0xFF, as before the pass) heads straight for the player's zone.
struct RouteData {
    uint8_t layout0[68 * 68];
    uint8_t layout1[60 * 60];
    RouteData() { clear(); }
    // 0xFF is 255, above both zone counts (68 and 60), so shop_assistant_route can't mistake an
    // unfilled byte for a zone.
    void clear() {
        std::memset(layout0, 0xFF, sizeof layout0);
        std::memset(layout1, 0xFF, sizeof layout1);
    }
};
RouteData routes;

uint8_t* routes_of(int32_t layout) { return layout == 0 ? routes.layout0 : routes.layout1; }

// An id other than kSecondId lands in slot 0, so the result is a valid index into live.
int32_t slot_of(uint16_t name_id) { return name_id == kSecondId ? 1 : 0; }

// 1 in shop state 3, where attention opens talks with kClosedMessage and goes on to process 2
// instead of the goods or main menu steps.
int32_t shop_variant(void) { return shop_counter_state() == 3 ? 1 : 0; }

// ---- Member -------------------------------------------------------------------------------

uint8_t zone_of(const shop_counter_actor* shop, float x, float z) {
    return shop_assistant_zone(shop->floor_layout, x, z);
}
uint8_t route(const shop_counter_actor* shop, uint8_t own, uint8_t player) {
    return shop_assistant_route(shop->floor_layout, own, player);
}
void centre(const shop_counter_actor* shop, uint8_t zone, float* x, float* z) {
    shop_assistant_centre(shop->floor_layout, zone, x, z);
}

bool touching(const shop_counter_actor* shop) { return (shop->npc.collider.head.flags_a & 2) != 0; }

// The actor in the current talk if it is somebody else; null when nobody talks or when this
// assistant is the one talking.
Actor* other_talk_partner(const shop_counter_actor* shop) {
    Actor* partner = demo_talk_partner();
    return partner != nullptr && partner != &shop->npc.head.actor ? partner : nullptr;
}

// Three cases count: contact with the player himself, a talk held by someone else, and a player
// near the low z edge while this assistant is in zone 2 or 3.
bool stands(const shop_counter_actor* shop, PlayState*, Actor* player) {
    if (player == nullptr) return false;
    if (touching(shop) && shop->npc.collider.head.partner == player) return true;
    // Contact is needed to start standing during another's talk, but not to go on: once the
    // process is kShopStand the condition holds without it, so the assistant doesn't switch back
    // and forth at the edge of contact.
    if (other_talk_partner(shop) != nullptr && demo_is_talker_ready() &&
        (touching(shop) || shop->state.process == kShopStand))
        return true;
    return player->world.pos.z < 120.0f && (shop->own_zone == 2 || shop->own_zone == 3);
}

void closed_opener(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    shop->remembered_message = kClosedMessage;
    demo_set_talk_message(kClosedMessage);
    demo_set_talk_camera(1);
}

void counter_opener(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    shop->remembered_message = shop_msg(shop, 23);
    demo_set_talk_message(shop->remembered_message);
}

// Returns 1 when this call has dealt with the assistant, by setting a process or by holding it for
// a pending talk, and 0 when the caller may carry on. The order matters: leaving the shop comes
// before talks already granted, and those come before new requests are queued.
int32_t attention(shop_counter_actor* shop, PlayState* play) {
    Actor* actor = shop_base(shop);
    Actor* player = player_lib_get_actor(play);
    if (player == nullptr || service_table_pointers().shop_goods == nullptr) return 0;
    const int32_t v = shop_variant();
    const int32_t index = slot_of(actor->name_id);
    if (shop_at_exit(play)) {
        // Just one of the pair may say farewell, since that process leads on to the scene change.
        // The other goes to 68 and merely keeps turning to the player.
        const bool speaks = speaker >= 0 && speaker <= 1 && live[speaker] == shop;
        shop_set_process(shop, play, speaks ? kShopFarewell : 68);
        return 1;
    }
    if (demo_is_running(8, actor) && !demo_is_talker_ready()) {
        // -1 means the wait has not begun. The first call sets 180 and later calls count down to
        // 0, where the value stays. Until then a player at goods_wait_distance or farther holds
        // the talk back; once he is nearer, or the count is 0, the assistant turns and starts.
        shop->talk_delay = shop->talk_delay == -1 ? 180 : std::max(0, shop->talk_delay - 1);
        if (actor->player_dist_xz >= shop->member->goods_wait_distance && shop->talk_delay != 0) return 1;
        if (!shop_turn_to(shop, shop->player_angle)) return 1;
        const int32_t next = v == 0 ? shop_goods_process(shop) : 2;
        // A negative result from shop_goods_process leaves the current process in place, while the
        // talk is still marked ready below.
        if (next >= 0) shop_set_process(shop, play, next);
        shop->talk_delay = -1;
        // The turn passes as the talk starts, so the partner answers the next press at the goods:
        // slot 0 gives 1, slot 1 gives 0.
        speaker = index ^ 1;
        special_talker_ready(actor);
        return 1;
    }
    // Kind 7 is the talk with the assistant in person. It has no distance wait and leaves speaker
    // alone, so it doesn't use up a turn at the goods.
    if (demo_is_running(7, actor) && !demo_is_talker_ready()) {
        if (!shop_turn_to(shop, shop->player_angle)) return 1;
        shop_set_process(shop, play, v == 0 ? kShopMainMenu : 2);
        special_talker_ready(actor);
        return 1;
    }
    // While a talk has a partner, no new request is queued.
    if (demo_talk_partner() != nullptr) return 0;
    if (speaker > 1) speaker = 0;
    // Only the assistant whose turn it is checks for a press at the goods; otherwise both would
    // ask for the same talk. goods is cleared first so that an item from an earlier press isn't
    // kept.
    if (live[speaker] == shop) {
        shop->goods = 0;
        if (shop_pressed_at_goods(shop, play)) {
            demo_queue_request(8, actor, v == 0 ? shop_goods_opener_for(shop->goods) : &closed_opener);
            shop->talk_delay = -1;
            // The partner's wait is reset too, so its next goods talk starts with a full count.
            if (shop_counter_actor* other = live[index ^ 1]) other->talk_delay = -1;
        }
    }
    demo_queue_request(7, actor, v == 0 ? &counter_opener : &closed_opener);
    return 0;
}

// ---- Own processes ------------------------------------------------------------------------

void entry_opener(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    const int32_t state = shop_counter_state();
    shop->remembered_message = state == 1 ? 5922 : state == 3 ? 4321 : 5907;
    demo_set_talk_message(shop->remembered_message);
}
// Asks for the talk again on later calls until it runs, then marks the talker ready and walks in
// with process 1. The running test comes first, so no further request is queued once the talk is
// granted.
void greeting_main(Actor* actor, PlayState* play) {
    if (demo_is_running(8, actor)) {
        special_talker_ready(actor);
        shop_set_process(shop_of(actor), play, 1);
        return;
    }
    demo_queue_request(8, actor, &entry_opener);
}

// Serves rows 1 and 4, whose successors 2 and 5 end the talk; hence the step to process + 1. It
// also moves on if the talk stops before z 160 is reached.
void walk_in_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (shop_hold_z_at(shop, 160.0f, true) || !shop_talk_demo_runs(actor))
        shop_set_process(shop, play, shop->state.process + 1);
}

void farewell_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (!shop_farewell_facing(shop)) return;
    bgm_set_request_byte_2();
    special_talker_ready(actor);
    shop_set_process(shop, play, 69);
}

void watch_main(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    shop_turn_to(shop, shop->player_angle);
}

const SceneExit kExit = {25, 0, 0, 0, 300, 40, 65, 0, 2, {0, 0, 0}};

// Transition and music change only after the scene change has been accepted. A refused request
// returns early with nothing altered, so the step can simply be run again.
void leave(Actor*, PlayState* play) {
    if (!shop_may_leave(play) || scene_request_change(play, &kExit, 1) != 1) return;
    play->transition_type = 12;
    bgm_talk_end();
    bgm_start_kind1(405);
}

// Rows not named here keep what ShopProcessTable's constructor gives them. Row 68 belongs to the
// silent partner, which is why the hold and the leaving sit at 69 and 70, one higher than in the
// owner's table.
const ShopProcessTable<71> kTable = ShopProcessTable<71>()
                                        .row(0, nullptr, &greeting_main, {5, 0})
                                        .row(1, &shop_walk_init, &walk_in_main, {1, 1})
                                        .row(2, &shop_own_zone_stop_init, &shop_talk_end_main, {5, 1})
                                        .row(3, &shop_own_zone_stop_init, &shop_talk_end_main, {5, 1})
                                        .row(4, &shop_walk_init, &walk_in_main, {1, 1})
                                        .row(5, &shop_own_zone_stop_init, &shop_talk_end_main, {5, 1})
                                        .row(67, &shop_stop_init, &farewell_main, {5, 0})
                                        .row(68, &shop_stop_init, &watch_main, {5, 0})
                                        .row(69, &shop_keep_open_init, &shop_hold_at_end_main, {5, 1})
                                        .row(70, &leave, &leave, {5, 0});
// Taken from kTable, so it has to stay below it: objects in one source file are initialised in the
// order they are defined.
const special_process_table kProcesses = kTable.view();

// The zone callbacks here only add the actor's floor_layout to the public floor functions. The
// attention callback is this file's own because the pair must agree on whose turn it is, which the
// owner's shop_attention is not given to do.
const shop_counter_member kMember = {
    &kShopAssistantMessages,
    &kProcesses,
    &zone_of,
    &route,
    &centre,
    &stands,
    80.0f,
    110.0f,
    85.0f,
    &attention,
    5949,
    60,
    62,
    63,
    61,
    false,
};

// Keeps the assistant from going below z 138, whatever the movement step worked out.
void hold_lower_z(shop_counter_actor* shop, PlayState*) {
    Actor* a = shop_base(shop);
    if (a->world.pos.z < 138.0f) a->world.pos.z = 138.0f;
}
// Worked out anew on each call, so the weight of 0 during someone else's talk ends by itself when
// that talk does, giving back 30 for the second id and 50 for the first.
void set_weight(shop_counter_actor* shop, PlayState*) {
    Actor* a = shop_base(shop);
    if (other_talk_partner(shop) != nullptr)
        a->collision.weight = 0;
    else
        a->collision.weight = a->name_id == kSecondId ? 30 : 50;
}
void move(Actor* actor, PlayState* play) {
    shop_counter_move_with(actor, play, ShopMoveHooks{&hold_lower_z, &set_weight});
}

const npc_ct_record kRecord = {&move, &special_main_draw, 0, nullptr, nullptr, nullptr};

void assistant_ct(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    special_self_ct(actor, play, &kRecord);
    shop_counter_ct(actor, play, &kMember);
    actor->world.angle.y = actor->shape_angle.y = static_cast<int16_t>(0x8000);
    shop->npc.head_limit_x = 20;
    // Chosen before the first process is set, because the zone, route and centre callbacks read
    // floor_layout.
    shop->floor_layout = shop_assistant_layout(shop_counter_state(), shop_event_variant());
    // The first id starts with the greeting at process 0, the second goes straight to the walk at
    // 1. A door argument of -1 skips both and lets the pair start standing.
    int32_t first = actor->name_id == kSecondId ? 1 : 0;
    if (scene_door_data.argument == -1) {
        shop->npc.voice[0] = 0;
        first = kShopStand;
    }
    live[slot_of(actor->name_id)] = shop;
    shop_set_process(shop, play, first);
    // Slot 0 has the first turn, and also the farewell if no goods talk takes place.
    speaker = 0;
}

// Its live slot is cleared, so the partner's farewell never reaches a freed actor.
void assistant_dt(Actor* actor, PlayState* play) {
    for (shop_counter_actor*& slot : live)
        if (slot == shop_of(actor)) slot = nullptr;
    special_profile_dt(actor, play);
}

} // namespace

shop_counter_actor* shop_assistant_live(int32_t index) { return index == 0 || index == 1 ? live[index] : nullptr; }
int32_t& shop_assistant_speaker(void) { return speaker; }

// Only shop state 1 has special layouts: kind 0 gives 1, kind 2 gives 2, kinds 3 and 4 give 3.
// Kind 1, other kinds and other states give the plain layout 0.
uint8_t shop_assistant_layout(int32_t shop_state, int32_t special_day_kind) {
    if (shop_state != 1) return 0;
    static constexpr uint8_t kByKind[5] = {1, 0, 2, 3, 3};
    return special_day_kind >= 0 && special_day_kind <= 4 ? kByKind[special_day_kind] : 0;
}

// Positions outside the mapped floor take the nearest edge cell. For x 500 the column would be 12
// - 1 = 11 and is held at 9, so the result is a valid zone for the layout.
uint8_t shop_assistant_zone(int32_t layout, float x, float z) {
    const int32_t ux = static_cast<int32_t>(x / 40.0f), uz = static_cast<int32_t>(z / 40.0f);
    const int32_t row = std::clamp(uz - 3, 0, 9), column = std::clamp(ux - 1, 0, 9);
    return kMaps[layout & 3][row][column];
}

void shop_assistant_centre(int32_t layout, uint8_t zone, float* x, float* z) {
    layout &= 3;
    if (zone >= kZones[layout]) zone = 0;
    *x = kCentreX[layout][zone];
    *z = kCentreZ[layout][zone];
}

// An own or player zone outside the layout gives back own, so there is no next zone to walk to. On
// layout 0, own 2 and player 5 read byte 2 * 68 + 5 = 141.
uint8_t shop_assistant_route(int32_t layout, uint8_t own, uint8_t player) {
    layout &= 3;
    if (own >= kZones[layout] || player >= kZones[layout]) return own;
    if (layout == 2) return kRoute2[own][player];
    if (layout == 3) return kRoute3[own][player];
    const uint8_t next = routes_of(layout)[own * kZones[layout] + player];
    return next < kZones[layout] ? next : player;
}

// The table must hold 68 * 68 = 4624 bytes for layout 0 or 60 * 60 = 3600 for layout 1; the size
// isn't passed and can't be checked. The bytes are copied, so the caller keeps its table.
void shop_assistant_set_routes(int32_t layout, const uint8_t* table) {
    if (layout != 0 && layout != 1) return;
    const size_t size = static_cast<size_t>(kZones[layout] * kZones[layout]);
    if (table != nullptr)
        std::memcpy(routes_of(layout), table, size);
    else
        std::memset(routes_of(layout), 0xFF, size);
}

// Hands out the storage itself, not a copy: what is written there takes effect at the next route
// lookup.
void shop_asset_destinations(ShopAssetAdd add) {
    add("shop_assistant_routes_0", routes.layout0, sizeof routes.layout0);
    add("shop_assistant_routes_1", routes.layout1, sizeof routes.layout1);
}

// The fourth field is 0 where the owner's profiles carry a name id, since this one profile serves
// both ids and the actor's own name_id tells them apart.
const ActorProfile shop_assistant_profile = {
    kShopAssistantProfile,
    kPartVillagers,
    0,
    0,
    3,
    sizeof(shop_counter_actor),
    &assistant_ct,
    &assistant_dt,
    &special_profile_move,
    &special_draw_nothing,
    &special_profile_save,
};
