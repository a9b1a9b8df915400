/*
 * Runs the shop characters who also handle the player's house: they greet, state loans, take
 * extension orders, hand over a gift and see the player off. entrance_main picks a talk kind,
 * entrance_opener turns it into a message and entrance_next into the process that follows. Those
 * processes walk to the counter line, read answers from the message window and write orders into
 * the house record. Order and loan progress lives in that record's packed size byte and its
 * kHouseChange flags, which the public functions near the end read and update. Four profiles share
 * the constructor and differ in floor callbacks, counter line and a few process rows.
 */
#include "actor/shop/ac_shop_owner.h"

#include <cstring>

#include "actor/shop/shop_counter_steps.h"
#include "actor/shop/shop_keeper_floor.h"
#include "game/common_block.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_house.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_shop.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

namespace {

constexpr uint16_t kUpperOwnerId = 0xD00B;

// The line the character keeps to while it talks at the counter.
float counter_line(const shop_counter_actor* shop) {
    switch (shop->npc.head.actor.profile_id) {
    case kShopOwnerUpperProfile: return 500.0f;
    case kShopKeeperProfile: return kShopKeeperZLimit66;
    case kShopKeeperSmallProfile: return kShopKeeperZLimit48;
    default: return 260.0f;
    }
}

uint8_t* current_house(void) { return house_record(house_of_player(common_data.rt.player_no)); }

// Stored as day, month, then a two-byte year. The year is copied with memcpy because its place in
// the byte record need not be aligned for a 16-bit write.
void order_date_today(uint8_t* house) {
    const RtcDateTime& now = game_clock().now;
    house[kHouseOrderDate] = now.day;
    house[kHouseOrderDate + 1] = now.month;
    std::memcpy(house + kHouseOrderDate + 2, &now.year, 2);
}

// A missing record counts as no loan. The value is copied out for the same alignment reason as the
// order date.
int32_t loan_of(const uint8_t* record) {
    int32_t v = 0;
    if (record != nullptr) std::memcpy(&v, record + kPrCounter, 4);
    return v;
}

// Needs shop state 1, a gift flag that is still clear and a player record in which the pocket
// search for item 0 succeeds, since gift_walk_init later adds an item there.
bool gift_possible(void) {
    const uint8_t* record = player_current();
    return shop_counter_state() == 1 && !(common_data.rt.special_flags & 8) && record != nullptr &&
           player_pocket_find(record, 0) >= 0;
}

// One flag per player, found by adding the player number to the base.
uint32_t event_flag_of_player(void) { return 0x2000000Eu + common_data.rt.player_no; }

// The owner walks up to the counter line: true once it stands there.
bool reach_counter_line(shop_counter_actor* shop) {
    if (!shop_hold_z_at(shop, counter_line(shop), false)) return false;
    shop_stop(shop);
    return true;
}

// The size byte packs the present size in bits 0-2, the ordered size in bits 3-5 and a rank in
// bits 6-7. Only the middle field is raised here: 0x09 (size 1, ordered 1) becomes 0x11 (size 1,
// ordered 2). A field of 7 would wrap to 0 without spilling into the rank.
void raise_order_size(uint8_t* house) {
    const uint8_t b = house[kHouseSize];
    house[kHouseSize] = static_cast<uint8_t>((b & ~0x38) | ((((b >> 3) & 7) + 1) & 7) << 3);
}

// ---- Entrance talk ------------------------------------------------------------------------

void entrance_opener(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    const uint8_t* house = current_house();
    const int32_t size = house[kHouseSize] & 7;
    const bool bit3_36 = (house[kHouseRoomFlags] & 8) != 0;
    int32_t message = 0;
    switch (shop->talk_kind) {
    case 0:
        // This call does more than choose a text: it may write the loan and change the house
        // flags, so it must run just once for a talk.
        message = shop_owner_loan_statement(actor->name_id);
        shop->return_process = kOwnerWalkIn;
        break;
    case 1:
        if (size == 1)
            message = bit3_36 ? 205 : 4;
        else if (size == 2)
            message = (house[kHouseChange] & 8) ? 212 : bit3_36 ? 209 : 208;
        break;
    case 2:
        message = actor->name_id == kUpperOwnerId ? 220 : 218;
        shop->return_process = kOwnerGift;
        break;
    case 3:
        message = shop_owner_day_greeting(actor->name_id);
        shop->return_process = kOwnerWalkIn;
        break;
    default: message = -1; break;
    }
    shop->remembered_message = shop_msg(shop, message);
    demo_set_talk_message(shop->remembered_message);
}

// Called once, when the talk has started. Besides choosing the next process it records the order
// or clears the flag that belongs to the talk kind.
int32_t entrance_next(shop_counter_actor* shop) {
    uint8_t* house = current_house();
    const int32_t size = house[kHouseSize] & 7;
    const bool bit3_36 = (house[kHouseRoomFlags] & 8) != 0;
    switch (shop->talk_kind) {
    case 1:
        if (size == 1) return bit3_36 ? kOwnerExtension : kOwnerSmallOrder;
        // This order needs no answer from the player: flag 4 and the date are set at once and he
        // just walks in. The other orders are written only after a choice in the window.
        if (size == 2 && !bit3_36) {
            house[kHouseChange] |= 4;
            order_date_today(house);
            return kOwnerWalkIn;
        }
        return kOwnerExtension;
    // Cleared here so that shop_owner_talk_kind doesn't return 4 again at the next entrance.
    case 4: event_flag_clear(event_flag_of_player()); return kOwnerWalkIn;
    default: return shop->return_process;
    }
}

void entrance_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    const bool runs = demo_is_running(8, actor) != 0;
    if (runs && !demo_is_talker_ready()) {
        const int32_t next = entrance_next(shop);
        special_talker_ready(actor);
        shop_set_process(shop, play, next);
        return;
    }
    // The kind is worked out again on each call until the talk runs, so the opener sees the latest
    // state. After that it stays fixed, and entrance_next matches the message that was shown.
    shop->talk_kind = static_cast<uint8_t>(shop_owner_talk_kind());
    demo_queue_request(8, actor, &entrance_opener);
}

void walk_in_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (reach_counter_line(shop) || !shop_talk_demo_runs(actor)) shop_set_process(shop, play, kOwnerTalkEnd);
}

// Column 9 has to be empty before the walk starts. extension_main takes any value other than 0 as
// a sign that the choice is ready, so a leftover would be read too early.
void clear_walk_init(Actor* actor, PlayState*) {
    shop_clear_column9();
    shop_walk(shop_of(actor));
}

// Raising the ordered size above the present one also stops shop_owner_talk_kind from offering
// another extension, as that needs the two to be equal.
void choose_size(uint8_t* house, int32_t option) {
    raise_order_size(house);
    house[kHouseOption] = static_cast<uint8_t>(option);
    order_date_today(house);
}

// Walks and listens at once, so the player may answer before the counter line is reached.
void extension_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    const uint16_t column = demo_board_get(4, 9);
    // Arrival doesn't change the process here, so the step itself swaps the row's walking pair {1,
    // 1} for {5, 1}, the pair used by the standing rows.
    if (reach_counter_line(shop)) shop_set_animation(actor, 5, 1);
    if (column == 0 || !shop_window_waits()) return;
    const int32_t answer = shop_answer();
    shop_clear_column9();
    // Answers 0 to 2 are the options themselves. Anything else opens the longer choice, which
    // extension_nine_main reads.
    if (answer >= 0 && answer <= 2) {
        choose_size(current_house(), answer);
        shop_set_process(shop, play, kOwnerTalkEnd);
    } else {
        shop_set_process(shop, play, kOwnerExtensionNine);
    }
}

void extension_nine_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (!shop_window_waits()) return;
    const int32_t answer = shop_answer();
    // Read before the clear below, which would otherwise wipe the page number needed for the
    // option.
    const uint16_t column = demo_board_get(4, 9);
    shop_clear_column9();
    if (answer >= 0 && answer <= 2) {
        // Three options to a page: answer 1 with column 2 gives 1 + 3 * 2 = 7.
        choose_size(current_house(), answer + 3 * column);
        shop_set_process(shop, play, kOwnerTalkEnd);
    } else {
        // Setting the same process again runs its init once more and waits for a new answer.
        shop_set_process(shop, play, kOwnerExtensionNine);
    }
}

void small_order_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (reach_counter_line(shop)) shop_set_animation(actor, 5, 1);
    if (!shop_window_waits()) return;
    // Answer 1 takes the small order: only flag 4 and the date are set and the ordered size stays
    // as it is. Another answer goes on to the size choice.
    if (shop_answer() == 1) {
        uint8_t* house = current_house();
        house[kHouseChange] |= 4;
        order_date_today(house);
        shop_set_process(shop, play, kOwnerTalkEnd);
    } else {
        shop_set_process(shop, play, kOwnerExtension);
    }
}

// ---- Gift ---------------------------------------------------------------------------------

void gift_init(Actor*, PlayState*) { common_data.rt.special_flags |= 8; }
void gift_main(Actor* actor, PlayState* play) {
    // The value 2 on the board is the signal to go on; gift_walk_init puts it back to 0 so that it
    // isn't seen twice.
    if (demo_board_get(4, 1) == 2) shop_set_process(shop_of(actor), play, kOwnerGiftWalk);
}

// The item enters the pockets here, before the walk and the handover are shown. The window is
// locked so that the text can't run ahead of the movement.
void gift_walk_init(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    demo_board_set(4, 1, 0);
    shop_walk(shop);
    player_pocket_add(player_current(), static_cast<uint16_t>(8772 + random_below(8)), 1);
    mMsg_lock_advance(mMsg_get_window());
    shop->holding_item = 1;
    shop->handover_started = 0;
}
void gift_walk_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (reach_counter_line(shop)) shop_set_process(shop, play, kOwnerGiftHand);
}

void gift_hand_init(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    // Aiming for the zone he is already in leaves him nowhere to walk during the handover.
    shop->target_zone = shop->own_zone;
    shop_stop(shop);
    sound_source_se_start(105, &actor->world.pos);
}
void gift_hand_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    // The step gets 8772, the base number, whichever of the numbers from there up was put in the
    // pockets. When it is done the next two rows carry the handover to its end.
    if (shop_handover_step(shop, 8772)) shop_set_process(shop, play, shop->state.process + 1);
}

// ---- Farewell -----------------------------------------------------------------------------

void farewell_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (!shop_farewell_facing(shop)) return;
    special_talker_ready(actor);
    shop_set_process(shop, play, kOwnerFarewellHold);
}

void farewell_leave(Actor*, PlayState* play) {
    // Another scene change under way: asked again next frame.
    if (!shop_may_leave(play) || scene_request_change(play, &scene_return_record, 1) != 1) return;
    // Reached only once the scene change is accepted, so sound and music aren't restarted on each
    // refused try.
    sound_set_scene_mode(14);
    bgm_talk_end();
    bgm_start_kind1(405);
}

// ---- Tables -------------------------------------------------------------------------------

const ShopProcessTable<70> kOwnerTable = ShopProcessTable<70>()
                                             .row(0, nullptr, &entrance_main, {5, 0})
                                             .row(1, &shop_walk_init, &walk_in_main, {1, 1})
                                             .row(2, &shop_own_zone_stop_init, &shop_talk_end_main, {5, 1})
                                             .row(3, &shop_own_zone_stop_init, &shop_talk_end_main, {5, 1})
                                             .row(4, &clear_walk_init, &extension_main, {1, 1})
                                             .row(5, &shop_clear_init, &extension_nine_main, {5, 1})
                                             .row(6, &shop_walk_init, &small_order_main, {1, 1})
                                             .row(7, &gift_init, &gift_main, {5, 1})
                                             .row(8, &gift_walk_init, &gift_walk_main, {1, 1})
                                             .row(9, &gift_hand_init, &gift_hand_main, {26, 1})
                                             .row(10, nullptr, &shop_handover_away_main, {27, 1})
                                             .row(11, &shop_handover_end_init, &shop_handover_end_main, {5, 1})
                                             .row(67, &shop_stop_init, &farewell_main, {5, 0})
                                             .row(68, &shop_keep_open_init, &shop_hold_at_end_main, {5, 1})
                                             .row(69, &farewell_leave, &farewell_leave, {5, 0});
const special_process_table kOwnerProcesses = kOwnerTable.view();

// ---- The plain floors' keeper -------------------------------------------------------------

// The try-on's third answer: the keeper's closing line, then the talk ends.
void keeper_try_on_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    // The closing line is set before the shared step runs, because that step reads the same answer
    // and may move on to another process.
    if (shop_window_waits() && shop_answer() >= 2) shop_next_message(shop, 31);
    shop_try_on_main(actor, play);
}

// A new code is typed into an empty entry window, also when the player tries again.
void keeper_code_entry_init(Actor* actor, PlayState* play) {
    std::memset(shop_of(actor)->code_text, ' ', kPasswordChars);
    shop_open_menu_init(actor, play);
}

// The steps that wait for the text's signal go on once the window waits as well.
void keeper_wait_column9_main(Actor* actor, PlayState* play) {
    if (shop_window_waits()) shop_wait_column9_main(actor, play);
}
void keeper_bonus_thanks_main(Actor* actor, PlayState* play) {
    if (shop_window_waits()) shop_bonus_thanks_main(actor, play);
}

// While he turns round he still answers the player.
void keeper_face_around_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    // A nonzero result means attention has dealt with this call and may have set a new process.
    // Running the turning step as well could overwrite it.
    if (shop->member->attention(shop, play)) return;
    shop_face_around_main(actor, play);
}

// Starts from a copy of the owner's table and replaces single rows, so a change to another row
// above reaches the keeper too. kOwnerTable must be defined first, as the copy is made while this
// file's objects are initialised.
ShopProcessTable<70> keeper_table() {
    ShopProcessTable<70> t = kOwnerTable;
    for (int32_t n : {16, 22, 25, 41, 46, 52}) t.row(n, &shop_clear_init, &keeper_wait_column9_main, {5, 1});
    t.row(30, &shop_clear_stop_init, &keeper_wait_column9_main, {5, 1})
        .row(35, &shop_pay_clear_init, &keeper_bonus_thanks_main, {5, 1})
        .row(38, &shop_stop_init, &keeper_try_on_main, {5, 1})
        .row(54, &keeper_code_entry_init, &shop_wait_menu_main, {5, 1})
        .row(66, &shop_stop_init, &keeper_face_around_main, {1, 0});
    return t;
}
const ShopProcessTable<70> kKeeperTable = keeper_table();
const special_process_table kKeeperProcesses = kKeeperTable.view();

// ---- Members ------------------------------------------------------------------------------

constexpr int16_t kCentreX67[9] = {140, 140, 140, 140, 300, 300, 300, 300, 400};
constexpr int16_t kCentreZ67[9] = {180, 260, 380, 480, 180, 340, 420, 480, 420};
// Indexed [own zone][player's zone], giving the next zone. From 0 to a player in zone 8 the
// entries lead through 4, 5 and 6 to 8. A zone paired with itself gives itself, so he stays when
// the player is there too.
constexpr uint8_t kRoute67[9][9] = {
    {0, 1, 1, 1, 4, 4, 4, 4, 4}, {0, 1, 2, 2, 0, 0, 2, 2, 2}, {1, 1, 2, 3, 1, 1, 3, 3, 3},
    {2, 2, 2, 3, 7, 7, 7, 7, 7}, {0, 0, 0, 0, 4, 5, 5, 5, 5}, {4, 4, 6, 6, 4, 5, 6, 6, 6},
    {5, 5, 7, 7, 5, 5, 6, 7, 8}, {3, 3, 3, 3, 6, 6, 6, 7, 6}, {6, 6, 6, 6, 6, 6, 6, 6, 8},
};

uint8_t zone_65(const shop_counter_actor*, float x, float z) { return shop_zone_65(x, z); }
uint8_t route_65(const shop_counter_actor*, uint8_t own, uint8_t player) { return shop_route_65(own, player); }
void centre_65(const shop_counter_actor*, uint8_t zone, float* x, float* z) { shop_centre_65(zone, x, z); }

uint8_t zone_67(const shop_counter_actor*, float x, float z) { return shop_zone_67(x, z); }
// A zone of 9 or more on either side gives back own instead of reading past the table.
uint8_t route_67(const shop_counter_actor*, uint8_t own, uint8_t player) {
    return own < 9 && player < 9 ? kRoute67[own][player] : own;
}
void centre_67(const shop_counter_actor*, uint8_t zone, float* x, float* z) {
    if (zone >= 9) zone = 0;
    *x = kCentreX67[zone];
    *z = kCentreZ67[zone];
}

bool touching(const shop_counter_actor* shop) { return (shop->npc.collider.head.flags_a & 2) != 0; }

// Any contact counts here, whoever it is with. Without contact he stands only while the player is
// beyond z 280 and he is himself in zone 8.
bool stands_65(const shop_counter_actor* shop, PlayState*, Actor* player) {
    if (touching(shop)) return true;
    return player != nullptr && player->world.pos.z > 280.0f && shop->own_zone == 8;
}
// This floor has two such places: beyond z 520 with the owner in zone 7, and below z 120 with the
// owner in zone 4.
bool stands_67(const shop_counter_actor* shop, PlayState*, Actor* player) {
    if (touching(shop)) return true;
    if (player == nullptr) return false;
    const float z = player->world.pos.z;
    return (z > 520.0f && shop->own_zone == 7) || (z < 120.0f && shop->own_zone == 4);
}

uint8_t zone_66(const shop_counter_actor*, float x, float z) { return shop_keeper_node_66(x, z); }
uint8_t route_66(const shop_counter_actor*, uint8_t own, uint8_t player) { return shop_keeper_route_66(own, player); }
void centre_66(const shop_counter_actor*, uint8_t zone, float* x, float* z) { shop_keeper_centre_66(zone, x, z); }
// Unlike the two owners, the keepers don't look at contact: only the player's z and the keeper's
// own zone decide.
bool stands_66(const shop_counter_actor* shop, PlayState*, Actor* player) {
    return player != nullptr && shop_keeper_at_door_66(player->world.pos.z, shop->own_zone);
}

uint8_t zone_48(const shop_counter_actor*, float x, float z) { return shop_keeper_node_48(x, z); }
uint8_t route_48(const shop_counter_actor*, uint8_t own, uint8_t player) { return shop_keeper_route_48(own, player); }
void centre_48(const shop_counter_actor*, uint8_t zone, float* x, float* z) { shop_keeper_centre_48(zone, x, z); }
bool stands_48(const shop_counter_actor* shop, PlayState*, Actor* player) {
    return player != nullptr && shop_keeper_at_door_48(player->world.pos.z, shop->own_zone);
}

// The floors differ only in their zones and their counter.
constexpr shop_counter_member owner_member(uint8_t (*zone)(const shop_counter_actor*, float, float),
                                           uint8_t (*route)(const shop_counter_actor*, uint8_t, uint8_t),
                                           void (*centre)(const shop_counter_actor*, uint8_t, float*, float*),
                                           bool (*stands)(const shop_counter_actor*, PlayState*, Actor*)) {
    return {&kShopOwnerMessages,
            &kOwnerProcesses,
            zone,
            route,
            centre,
            stands,
            60.0f,
            90.0f,
            80.0f,
            &shop_attention,
            4234,
            21,
            19,
            20,
            18,
            true};
}
// The plain floors' keeper differs in a few rows of his table besides.
constexpr shop_counter_member keeper_member(shop_counter_member member) {
    member.processes = &kKeeperProcesses;
    return member;
}
const shop_counter_member kMember65 = owner_member(&zone_65, &route_65, &centre_65, &stands_65);
const shop_counter_member kMember67 = owner_member(&zone_67, &route_67, &centre_67, &stands_67);
const shop_counter_member kMember66 = keeper_member(owner_member(&zone_66, &route_66, &centre_66, &stands_66));
const shop_counter_member kMember48 = keeper_member(owner_member(&zone_48, &route_48, &centre_48, &stands_48));

// Profiles not named here fall back to the member with the 65 callbacks; counter_line has a
// default of its own for the same purpose.
const shop_counter_member* member_of(int16_t profile) {
    switch (profile) {
    case kShopOwnerUpperProfile: return &kMember67;
    case kShopKeeperProfile: return &kMember66;
    case kShopKeeperSmallProfile: return &kMember48;
    default: return &kMember65;
    }
}

void move_65(Actor* actor, PlayState* play) { shop_counter_move(actor, play); }
void hold_lower_z(shop_counter_actor* shop, PlayState*) {
    Actor* a = shop_base(shop);
    if (a->world.pos.z < 138.0f) a->world.pos.z = 138.0f;
}
// Only the upper owner gets the lower z limit. The other three profiles move through move_65
// without it.
void move_67(Actor* actor, PlayState* play) {
    shop_counter_move_with(actor, play, ShopMoveHooks{&hold_lower_z, nullptr});
}

const npc_ct_record kRecord65 = {&move_65, &special_main_draw, 0, nullptr, nullptr, nullptr};
const npc_ct_record kRecord67 = {&move_67, &special_main_draw, 0, nullptr, nullptr, nullptr};

// The member is attached by shop_counter_ct before the first process is set, and place and facing
// are settled before it too, so the init of that process sees the final state.
void owner_ct(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    const bool is_upper = actor->profile_id == kShopOwnerUpperProfile;
    special_self_ct(actor, play, is_upper ? &kRecord67 : &kRecord65);
    shop_counter_ct(actor, play, member_of(actor->profile_id));
    int32_t first = kOwnerEntrance;
    // An argument of -1 drops the entrance talk: he starts out standing and his first voice entry
    // is cleared.
    if (scene_door_data.argument == -1) {
        shop->npc.voice[0] = 0;
        first = kShopStand;
    }
    if (is_upper) {
        // Coming from scene 29, the upper owner is put at (320, 200), facing 0x8000, and starts
        // out standing. This holds whatever the door argument was.
        if (common_data.rt.previous_scene == 29) {
            actor->world.pos.x = 320.0f;
            actor->world.pos.z = 200.0f;
            actor->world.angle.y = actor->shape_angle.y = static_cast<int16_t>(0x8000);
            shop->npc.voice[0] = 0;
            first = kShopStand;
        }
        shop->short_greeting = shop_counter_state() == 1 ? 1 : 0;
    }
    shop_set_process(shop, play, first);
}

} // namespace

// The floor is split at x 220. The left side has four bands by z, zones 0 to 3; the right side has
// zones 4 to 8. Only the band from z 400 to 440 is split again: (300, 420) is zone 6 and (380,
// 420) is zone 8. Centres in kCentreX67 and kCentreZ67 lie inside their own zones.
uint8_t shop_zone_67(float x, float z) {
    if (x < 220.0f) return static_cast<uint8_t>(z < 200.0f ? 0 : z < 320.0f ? 1 : z < 440.0f ? 2 : 3);
    if (z < 280.0f) return 4;
    if (z < 400.0f) return 5;
    if (z < 440.0f) return x >= 360.0f ? 8 : 6;
    return 7;
}

// The one place where both shop files read the state; the assistants compare it with 1 and 3 as
// well.
int32_t shop_counter_state(void) { return shop_day_kind; }

// Pairs the message with the amount for a present size. The -1 for other sizes tells the caller to
// write no loan and to use the day's greeting.
ShopLoan shop_owner_loan(int32_t size) {
    switch (size) {
    case 1: return {3, 148'000};
    case 2: return {7, 398'000};
    case 3: return {213, 798'000};
    default: return {-1, 0};
    }
}

int32_t shop_owner_day_greeting(uint16_t name_id) {
    if (shop_counter_state() != 1) return 22;
    return name_id == kUpperOwnerId ? 16 : 37;
}

// Returns the message to say and moves the house on by at most one stage. The order of the tests
// decides what is told first: a bill that is due, then a finished order of stage 4, then an
// outstanding loan, then a new order. Repeating the call can give another result, because the
// flags it tests are cleared or set on the way.
int32_t shop_owner_loan_statement(uint16_t name_id) {
    uint8_t* house = current_house();
    uint8_t* record = player_current();
    uint8_t& flags = house[kHouseChange];
    const int32_t size = house[kHouseSize] & 7;
    const int32_t ordered = (house[kHouseSize] >> 3) & 7;
    if (flags & 1) {
        ShopLoan loan;
        if (flags & 4) {
            // Flag 4, the small order, turns into flag 8 as its bill is stated. Flags of 5 become
            // 9 here and 8 after the clear below. Without flag 4, flag 8 is dropped and the loan
            // follows the present size.
            flags = static_cast<uint8_t>((flags & ~4) | 8);
            loan = {204, 49'800};
        } else {
            flags &= static_cast<uint8_t>(~8);
            loan = shop_owner_loan(size);
        }
        // The loan replaces the stored value and isn't added to it. Without a record or a valid
        // message nothing is written, though flag 1 is still cleared below.
        if (record != nullptr && loan.message >= 0) std::memcpy(record + kPrCounter, &loan.loan, 4);
        flags &= static_cast<uint8_t>(~1);
        return loan.message >= 0 ? loan.message : shop_owner_day_greeting(name_id);
    }
    if ((flags & 2) && ordered == 4) {
        flags &= static_cast<uint8_t>(~2);
        return 9;
    }
    // While something is still owed, the order for the last stage is held back and he merely
    // greets.
    if (loan_of(record) != 0) return shop_owner_day_greeting(name_id);
    if (size == 3 && ordered == 3 && !(flags & 2)) {
        const uint8_t rank = common_data.rt.extension_counter & 3;
        // The rank goes into bits 6-7 and the two sizes below stay as they are: 0x1B (size 3,
        // ordered 3) with rank 2 becomes 0x9B. Starting from 0, the counter gives ranks 0, 1 and 2
        // to the first three houses and 3 to those after, since it stops at 3.
        house[kHouseSize] = static_cast<uint8_t>((house[kHouseSize] & 0x3F) | rank << 6);
        if (common_data.rt.extension_counter < 3) common_data.rt.extension_counter++;
        // Flag 2 also bars this branch from running again, so the rank and the date are given
        // once.
        flags |= 2;
        order_date_today(house);
        return 8;
    }
    return shop_owner_day_greeting(name_id);
}

// Gives the kind that entrance_opener and entrance_next switch on. Visitors are sorted out first
// with a gift or a greeting, so neither the event flag nor a house order comes up for them.
int32_t shop_owner_talk_kind(void) {
    const bool gift = gift_possible();
    if (mLd_player_is_visitor()) return gift ? 2 : 3;
    if (event_flag_test(event_flag_of_player())) return 4;
    if (gift) return 2;
    const uint8_t* house = current_house();
    const uint8_t flags = house[kHouseChange];
    const int32_t size = house[kHouseSize] & 7;
    const int32_t ordered = (house[kHouseSize] >> 3) & 7;
    // An extension is offered only when nothing is owed, no bill is due, the last order has been
    // built and no small order is open. Size byte 0x09 (size 1, ordered 1) passes; after an order
    // it is 0x11, the sizes differ and the result is 0.
    if (loan_of(player_current()) == 0 && !(flags & 1) && size < 3 && ordered == size && !(flags & 4)) return 1;
    return 0;
}

namespace {
// The four profiles differ just in id and name id; owner_ct works out the rest from the profile
// id. Drawing is left to special_main_draw in the constructor records, so the profile's own draw
// entry does nothing.
constexpr ActorProfile owner_profile(int16_t id, uint16_t name_id) {
    return {id,
            kPartVillagers,
            0,
            static_cast<int16_t>(name_id),
            3,
            sizeof(shop_counter_actor),
            &owner_ct,
            &special_profile_dt,
            &special_profile_move,
            &special_draw_nothing,
            &special_profile_save};
}
} // namespace

const ActorProfile shop_owner_profile = owner_profile(kShopOwnerProfile, 0xD009);
const ActorProfile shop_owner_upper_profile = owner_profile(kShopOwnerUpperProfile, kUpperOwnerId);
const ActorProfile shop_keeper_profile = owner_profile(kShopKeeperProfile, 0xD00A);
const ActorProfile shop_keeper_small_profile = owner_profile(kShopKeeperSmallProfile, 0xD008);
