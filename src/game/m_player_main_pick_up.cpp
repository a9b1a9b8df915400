// Picking up: the pick-up check of the free actions, the items in front of the player, and the
// actions that take an item from the ground (30), from furniture (31), a furniture item (32),
// tell that the pockets are full (3, 33) and pull up a field item (98).
#include "game/m_player_check.h"

#include <cstring>

#include "actor/structure/ac_signboard.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_island.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_sound.h"
#include "game/m_room.h"
#include "game/play.h"
#include "game/player_records.h"
#include "bg_item/bg_item_service.h"
#include "game/service_tables.h"

namespace {

// The one code festival_pick_up accepts from the festival table. It travels with the special flag
// set, which makes the setup of 31 move the festival on to state 2.
constexpr uint16_t kSpecialItem = 9520;
// Stands in for the whole sign range 0x900 to 0x920 once the pick-up check has matched it.
// leave_pick_up_full compares against this code, so a refused sign goes back through the sign
// service and not as a plain drop.
constexpr uint16_t kSignboardItem = 9502;

// Work of 30, 31 and 32: the item's point (where it is drawn), the unit's point, the held-item
// scale, the item, the pockets-full flag, the lift counter, the furniture flag, the special flag
// and the item's offset from the hand.
enum : uint32_t {
    // Byte offsets into action_work. A Vec3f takes 12 bytes, so the unit's point starts at 12 and
    // the scale at 24. m_player_picked_item reads 30 and 31 through the same offsets.
    kWPoint = 0,
    kWUnit = 12,
    kWScale = 24,
    kWItem = 28,
    kWFull = 32,
    kWLift = 36,
    kWFurniture = 40,
    kWSpecial = 44,
    kWOffset = 48,
};
// Work of 33: point, item, message state, exchange flag, talk state.
enum : uint32_t { kFPoint = 0, kFItem = 12, kFState = 16, kFExchange = 20, kFTalk = 24 };

// Items of these two ranges never count as blocked by full pockets: a slot below 0 neither stops
// the furniture pick-up nor sets the pockets-full flag. Taken by 31 without the furniture flag,
// they are only cleared from the room layer.
bool kept_out_of_pockets(uint16_t item) { return act_in_range(item, 7080, 7111) || act_in_range(item, 7560, 7591); }

// Can be null, so users here test it before reading the wallet or the fanfare flags.
uint8_t* current_record() { return common_data.rt.player_record; }
// The pick-up check gives up for kinds above 1. Kind 0 lets full pockets through to action 33,
// while kind 1 stops them at once with a message.
int32_t location_kind() { return common_data.rt.place_kind; }

} // namespace

// ---- The items in front ---------------------------------------------------------------------
Vec3f m_player_point_ahead(const PlayerActor* p, float distance) {
    // Facing 0 points along +z: the sine is 0 and the cosine 1, so a distance of 100 moves only z,
    // by +100. The height stays the player's own and is not fitted to the ground.
    const int16_t a = p->actor.shape_angle.y;
    return {p->actor.world.pos.x + distance * angle_sin_f32(a), p->actor.world.pos.y,
            p->actor.world.pos.z + distance * angle_cos_f32(a)};
}

// Returns a pointer to the field's own cell, not a copy, so a write through it changes the field.
// Null covers every refusal: no unit at the position, a buried or empty unit, a kind of item that
// is not picked up, or one too far off.
uint16_t* m_player_unit_item_near(const Vec3f* position, float distance_sq, float height) {
    int32_t ux, uz;
    // A buried item is left for the shovel.
    if (!field_pos_to_unit(&ux, &uz, position) || field_unit_flag_test_at_pos(position)) return nullptr;
    uint16_t* item = field_item_ptr_at_unit(ux, uz);
    if (item == nullptr || *item == 0) return nullptr;
    const uint16_t code = *item;
    // The class is the top four bits of the code: 10247 is 0x2807 and so class 2.
    const int32_t cls = code >> 12;
    bool handled;
    // Codes from 8 to 10 and class 2 pass in any place, classes 1 and 3 only in place kind 0. What
    // is left passes only in the sign range.
    if (act_in_range(code, 8, 10) || cls == 2)
        handled = true;
    else if (cls == 1 || cls == 3)
        handled = location_kind() == 0;
    else
        handled = act_in_range(code, 0x900, 0x920);
    if (!handled) return nullptr;
    Vec3f centre;
    if (!field_unit_to_pos(&centre, ux, uz)) return nullptr;
    // Where the item stands on its unit.
    Vec3f anchor = centre;
    // Without the service the anchor stays the unit's centre, so the distance test still has a
    // point to work with.
    if (const field_item_service_table* s = service_table_pointers().field_item_service;
        s != nullptr && s->item_anchor != nullptr)
        s->item_anchor(&anchor, &centre);
    // Distance is measured on the ground plane from the anchor and compared squared, so the caller
    // must pass the square of its reach: a reach of 20 is given as 400.
    const float dx = anchor.x - position->x, dz = anchor.z - position->z;
    if (dx * dx + dz * dz > distance_sq) return nullptr;
    const float ground = m_collision_bg_ground_height_flat(&centre, location_kind() == 0 ? -1.0f : 0.0f);
    const float dy = ground - position->y;
    // The height window is the same upwards and downwards, and a difference of exactly the given
    // height still passes. It uses the ground under the unit's centre, not under the anchor.
    return dy > height || dy < -height ? nullptr : item;
}

// ---- Requests -------------------------------------------------------------------------------
namespace {

// The forced requests refuse only during the second unsaved-quit visit; priority 8.
bool forced_request(PlayState* play, int32_t action) {
    // The null test here is what lets the forced requests below write to
    // m_player_of(play)->request_data without a test of their own.
    return m_player_of(play) != nullptr && !m_player_request_visit_refusal(action);
}

} // namespace

// Writes the request straight into the player's buffer: slot at 0, item at 4, point at 8 to 19,
// furniture flag at 20, special flag at 24. setup_take_from_furniture reads the same offsets, so
// both must change together. A negative slot is allowed and means that no pocket was free.
int32_t m_player_request_take_from_furniture(PlayState* play, int32_t slot, uint16_t item, const Vec3f* point,
                                             int32_t furniture, int32_t special) {
    if (!forced_request(play, 31)) return 0;
    uint8_t* d = m_player_of(play)->request_data.bytes;
    act_put(d, 0, slot);
    act_put(d, 4, item);
    act_put(d, 8, *point);
    act_put(d, 20, furniture);
    act_put(d, 24, special);
    // The data has to be complete before this call. The answer 1 rests on the refusal test alone
    // and does not look at the outcome of this call.
    m_player_request_action(play, 31, 8);
    return 1;
}

// The same first 20 bytes as request 31, without the two flags.
int32_t m_player_request_take_furniture(PlayState* play, int32_t slot, uint16_t item, const Vec3f* point) {
    if (!forced_request(play, 32)) return 0;
    uint8_t* d = m_player_of(play)->request_data.bytes;
    act_put(d, 0, slot);
    act_put(d, 4, item);
    act_put(d, 8, *point);
    m_player_request_action(play, 32, 8);
    return 1;
}

// Goes through act_request with the caller's priority instead of the forced 8. The length 14 is
// the 12 bytes of the point plus the 2 of the item.
int32_t m_player_request_pick_up_full(PlayState* play, const Vec3f* point, uint16_t item, int32_t priority) {
    uint8_t d[16];
    act_put(d, 0, *point);
    act_put(d, 12, item);
    return act_request(play, 33, priority, d, 14);
}

// The parameters name the unit's point first, but the item's point is stored first, at 0, with the
// unit's at 12. setup_pull_up copies the 24 bytes as they lie, so this order is also the order of
// its work.
int32_t m_player_request_pull_up(PlayState* play, const Vec3f* unit_point, const Vec3f* item_point) {
    if (!forced_request(play, 98)) return 0;
    uint8_t* d = m_player_of(play)->request_data.bytes;
    act_put(d, 0, *item_point);
    act_put(d, 12, *unit_point);
    m_player_request_action(play, 98, 8);
    return 1;
}

// ---- The pick-up check ------------------------------------------------------------------------
namespace {

// The item the player faces in a room with furniture: 1 when that ends the check (a request or
// the pockets-full message), with the answer in *taken.
bool furniture_pick_up(PlayState* play, bool* taken) {
    // Answering false lets the check go on to the festival table and then to the items on the
    // ground.
    if (!player_neighbours.furniture_present()) return false;
    const uint16_t item = player_neighbours.furniture_find_facing(play, 8);
    if (item == 0) return false;
    // A copy, because the pocket finder gets its address. The class test and the catalog
    // conversion below need the code as it was found.
    uint16_t code = item;
    const int32_t slot = player_lib_pocket_find_variant(&code);
    // Full pockets end the check here only in place kind 1. Elsewhere the negative slot travels on
    // with the request, the setup raises the pockets-full flag, and action 33 asks the player what
    // to do.
    if (slot < 0 && !kept_out_of_pockets(item) && location_kind() == 1) {
        m_player_queue_message(play, 0);
        *taken = false;
        return true;
    }
    Vec3f point;
    player_neighbours.furniture_target_position(play, &point);
    // Class 2 is an item lying there and is taken with the furniture flag 0. Anything else is
    // turned into its catalog code first, then goes to 31 with the flag set or to 32, as
    // furniture_target_valid decides.
    if ((item >> 12) == 2) {
        *taken = m_player_request_take_from_furniture(play, slot, code, &point, 0, 0) != 0;
    } else {
        const uint16_t catalog = item_to_catalog_code(item);
        if (player_neighbours.furniture_target_valid(play) == 1)
            *taken = m_player_request_take_from_furniture(play, slot, catalog, &point, 1, 0) != 0;
        else
            *taken = m_player_request_take_furniture(play, slot, catalog, &point) != 0;
    }
    return true;
}

bool festival_pick_up(PlayState* play, bool* taken) {
    Vec3f point;
    // Any other answer from the table leaves the check free to look at the ground.
    if (player_neighbours.festival_table_item(play, &point) != kSpecialItem) return false;
    const int32_t slot = player_lib_pocket_find_free();
    // Unlike the furniture and ground checks, full pockets stop this one whatever the place kind,
    // and with message 1 instead of 0.
    if (slot < 0) {
        m_player_queue_message(play, 1);
        *taken = false;
        return true;
    }
    *taken = m_player_request_take_from_furniture(play, slot, kSpecialItem, &point, 0, 1) != 0;
    return true;
}

} // namespace

bool m_player_pick_up_check(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    // The player is tested first because m_player_item_ahead takes the pointer later on.
    if (p == nullptr || location_kind() > 1 || !m_player_pick_up_button(play)) return false;
    // A priority difference below 1 ends the check before any message is queued or any neighbour
    // is asked.
    if (m_player_request_priority_diff(play, 8) < 1 || m_player_request_event_refusal(30)) return false;
    const bool demo = act_demo_playback();
    bool taken = false;
    // Demo playback skips furniture and festival. The festival is asked only when the furniture
    // check did not end the matter; taken is then the answer, and it is false when only a message
    // was queued.
    if (!demo && (furniture_pick_up(play, &taken) || festival_pick_up(play, &taken))) return taken;
    Vec3f item_point, unit_point;
    uint16_t code;
    if (!m_player_item_ahead(p, &code, &unit_point, &item_point)) return false;
    // Comes before the search for a free slot because pulling up needs none: full pockets do not
    // stop it.
    if (act_in_range(code, 8, 10)) return m_player_request_pull_up(play, &unit_point, &item_point) != 0;
    // Tells the setup that the code was swapped, so that it updates the sign's slots at the item's
    // point.
    int32_t replaced = 0;
    if (act_in_range(code, 0x900, 0x920)) {
        code = kSignboardItem;
        replaced = 1;
    }
    // Playback passes slot -1 without looking for a free one. setup_pick_up does not count that as
    // full pockets while playback runs.
    if (demo) return m_player_request_pick_up(play, code, &item_point, &unit_point, -1, replaced) != 0;
    // Full pockets in place kind 0 go on with a negative slot: 30 plays its animation, finds its
    // full flag set and hands over to 33.
    const int32_t slot = player_lib_pocket_find_free();
    if (slot < 0 && location_kind() == 1) {
        m_player_queue_message(play, 0);
        return false;
    }
    return m_player_request_pick_up(play, code, &item_point, &unit_point, slot, replaced) != 0;
}

// ---- The actions ------------------------------------------------------------------------------
namespace {

// 3: stands while the pockets-full message shows.
void setup_wait_msg(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 0, -5.0f);
    m_player_change_action(p, play);
}

void main_wait_msg(PlayerActor* p, PlayState* play) {
    act_brake(p, 0.23925f);
    act_plain_frame(p, play);
    // The pose holds as long as demo 9 runs for the player. The stand follows in the first frame
    // in which it does not.
    if (demo_is_running(9, &p->actor)) return;
    m_player_lower_priority(p);
    m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
}

// The end of 30, 31 and 32: pockets full, the second shovel's first fanfare, or stand.
void pick_up_follow(PlayerActor* p, PlayState* play) {
    // The code is stored signed, and the cast back to uint16_t restores codes of 0x8000 and above.
    const auto item = static_cast<uint16_t>(act_get<int16_t>(p->action_work, kWItem));
    // Tested first, so an item that found no pocket gets no fanfare. The unit's point is passed,
    // not the item's, because leaving 33 may put the item back on that unit.
    if (act_get<int32_t>(p->action_work, kWFull) != 0) {
        const Vec3f unit = act_get<Vec3f>(p->action_work, kWUnit);
        m_player_request_pick_up_full(play, &unit, item, 21);
        return;
    }
    const uint8_t* record = current_record();
    // Bit 8 still clear means that this fanfare has not been given. It takes the place of the
    // stand request; with no record the player simply stands.
    if (item == kSecondShovel && record != nullptr && (record[kPrFanfareFlags] & 8) == 0) {
        m_player_request_fanfare(play, 3, 34);
        return;
    }
    m_player_lower_priority(p);
    m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
}

// Shared by the three setups. The furniture and special flags are not written here, so
// setup_take_from_furniture adds them afterwards.
void pick_up_work(PlayerActor* p, const Vec3f& point, const Vec3f& unit, uint16_t item, int32_t full) {
    act_put(p->action_work, kWPoint, point);
    act_put(p->action_work, kWUnit, unit);
    act_put(p->action_work, kWScale, 0.01f);
    act_put(p->action_work, kWItem, static_cast<int16_t>(item));
    act_put(p->action_work, kWFull, full);
    act_put(p->action_work, kWLift, 0.0f);
}

// 30 request: slot, item, item point, unit point, replaced-code flag.
void setup_pick_up(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    const int32_t slot = act_get<int32_t>(d, 0);
    const auto item = static_cast<uint16_t>(act_get<int16_t>(d, 4));
    const Vec3f point = act_get<Vec3f>(d, 8), unit = act_get<Vec3f>(d, 20);
    // The sign's slots are found by the item's point, while the field below is changed at the
    // unit's point.
    if (act_get<int32_t>(d, 32) != 0) player_neighbours.signboard_update_slots(&point);
    const int32_t value = player_money_item_value(item);
    const uint8_t* record = current_record();
    const int32_t wallet = record != nullptr ? act_get<int32_t>(record, kPrWallet) : 0;
    int32_t full = 0;
    bool banked = false;
    // Money is banked whole or not at all. With the wallet 50 below kWalletMax, an item worth 100
    // would pass the limit by 50, so it goes to the pockets as an item instead. The 64-bit sum
    // keeps the comparison from overflowing.
    if (value > 0 && int64_t{wallet} + value <= kWalletMax) banked = player_wallet_add(value) != 0;
    if (banked) {
        // Banked money never reaches the pocket call, which gets the unit on the other path, so
        // the unit has to be emptied here.
        field_set_item_at_pos(0, &unit, 1);
    } else {
        m_player_pocket_put_clear_unit(slot, item, &unit);
        // Set only on the pocket path: banked money never leads to the pockets-full action, even
        // when no slot is free.
        full = slot < 0 && !act_demo_playback() ? 1 : 0;
    }
    act_pose_split(p, play, 7, -6.0f, 2);
    pick_up_work(p, point, unit, item, full);
    if (item == 10247) activity_count(0x100000);
    m_player_change_action(p, play);
    if (banked) m_player_sound(p, 4176);
}

void main_pick_up(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    // The main step of 30, 31 and 32. Pocket and field were already changed in the setup, so the
    // end of the animation only picks the next action.
    if (act_plain_frame(p, play)) pick_up_follow(p, play);
}

// 31 request: slot, item, point, furniture flag, special flag.
void setup_take_from_furniture(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    const int32_t slot = act_get<int32_t>(d, 0);
    const auto item = static_cast<uint16_t>(act_get<int16_t>(d, 4));
    const Vec3f point = act_get<Vec3f>(d, 8);
    const int32_t furniture = act_get<int32_t>(d, 20), special = act_get<int32_t>(d, 24);
    // Furniture goes through its own pocket call. A plain item is pocketed together with clearing
    // its place in the room, and one kept out of the pockets only has its place set to 0.
    if (furniture != 0)
        m_player_pocket_put_furniture(play, slot, item);
    else if (!kept_out_of_pockets(item))
        m_player_pocket_put_clear_room(slot, item, &point);
    else
        field_set_room_layer_at_pos(0, &point);
    if (special != 0) player_neighbours.festival_set_state(2);
    const int32_t animation = furniture != 0 ? 81 : 77;
    act_pose_split(p, play, animation, -5.0f, 2);
    // There is no separate unit here, so the same point serves as both. If the pockets are full,
    // it is also where 33 puts the item back.
    pick_up_work(p, point, point, item, slot < 0 && !kept_out_of_pockets(item) ? 1 : 0);
    act_put(p->action_work, kWFurniture, furniture);
    act_put(p->action_work, kWSpecial, special);
    m_player_change_action(p, play);
}

// 32 request: slot, item, point.
void setup_take_furniture(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    const int32_t slot = act_get<int32_t>(d, 0);
    const auto item = static_cast<uint16_t>(act_get<int16_t>(d, 4));
    const Vec3f point = act_get<Vec3f>(d, 8);
    // Called with a negative slot too. The full flag below then sends the player on to 33.
    m_player_pocket_put_furniture(play, slot, item);
    act_pose_split(p, play, 7, -5.0f, 2);
    pick_up_work(p, point, point, item, slot < 0 && !kept_out_of_pockets(item) ? 1 : 0);
    m_player_change_action(p, play);
}

// Done on leaving and not in pick_up_follow, so the furniture is released whichever of the three
// follow-ups was requested.
void leave_take(PlayerActor*, PlayState* play) { player_neighbours.furniture_clear_busy(play); }

// 33 request: point, item.
void setup_pick_up_full(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    act_put(p->action_work, kFPoint, act_get<Vec3f>(d, 0));
    act_put(p->action_work, kFItem, act_get<int16_t>(d, 12));
    act_put(p->action_work, kFState, 0);
    // Zero means that the item goes back to the ground on leaving; only the answer to make room
    // changes that.
    act_put(p->action_work, kFExchange, 0);
    act_put(p->action_work, kFTalk, 0);
    act_pose_split(p, play, 127, -5.0f, -1);
    m_player_change_action(p, play);
}

void main_pick_up_full(PlayerActor* p, PlayState* play) {
    act_brake(p, 0.23925f);
    act_plain_frame(p, play);
    // Runs every frame before the state is looked at, since states 2 and 3 wait for the talk to
    // close.
    const bool talking = act_player_talk(p, &m_player_talk_start_pockets_full, kFTalk) != 0;
    switch (act_get<int32_t>(p->action_work, kFState)) {
    // Lets one frame pass, so that no answer is read in the frame in which the talk is first run.
    case 0: act_put(p->action_work, kFState, 1); break;
    case 1: {
        choice_window* c = choice_get_window();
        // A missing window gives -1, which matches neither answer, so the state stays 1 and the
        // window is asked again next frame.
        const int32_t answer = c != nullptr ? choice_selected_answer(c) : -1;
        if (answer == 0) {
            // Set at the answer, before the menu opens, so that leaving the action from here on no
            // longer drops the item.
            act_put(p->action_work, kFExchange, 1);
            act_put(p->action_work, kFState, 2);
        } else if (answer == 1) {
            act_put(p->action_work, kFState, 3);
        }
        break;
    }
    case 2:
        if (!talking) {
            const auto item = static_cast<uint16_t>(act_get<int16_t>(p->action_work, kFItem));
            // The state stays 2, so the request is repeated each frame until the action changes.
            player_neighbours.pocket_menu_request(play, item, p->actor.shape_angle.y, nullptr);
        }
        break;
    default:
        // Reached in state 3, after the refusal. Asks with 34 and, unlike the other ends here,
        // does not lower the priority first.
        if (!talking) m_player_request_stand(play, -5.0f, 0.0f, 0, 34);
        break;
    }
}

void leave_pick_up_full(PlayerActor* p, PlayState*) {
    // The item now belongs to the pocket menu. Dropping it here as well would leave it in two
    // places.
    if (act_get<int32_t>(p->action_work, kFExchange) != 0) return;
    const Vec3f point = act_get<Vec3f>(p->action_work, kFPoint);
    const auto item = static_cast<uint16_t>(act_get<int16_t>(p->action_work, kFItem));
    if (item == kSignboardItem) {
        // Refused (someone stands there, or every slot is busy): the sign is back at once, in the
        // design a put-up ends with.
        if (player_neighbours.signboard_touch(&point) == 0) field_set_item_at_pos(kSignboardDefault, &point, 1);
    } else
        player_neighbours.field_drop_item_at_unit(item, &point);
}

// 98 request: item point, unit point.
void setup_pull_up(PlayerActor* p, PlayState* play) {
    // The 24 bytes are two Vec3f, the item's point and then the unit's, in the layout the request
    // wrote.
    std::memcpy(p->action_work, p->request_data.bytes, 24);
    act_pose_split(p, play, 116, -6.0f, 2);
    m_player_change_action(p, play);
}

void main_pull_up(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    if (!act_plain_frame(p, play)) return;
    m_player_lower_priority(p);
    m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
}

} // namespace

// Answers 1 and fills all three outputs, or 0 and leaves them untouched. Action 32 answers 0
// although it fills the same work.
int32_t m_player_picked_item(const PlayerActor* p, uint16_t* item, Vec3f* point, float* scale) {
    switch (p->action) {
    case 30:
    case 31:
        *item = static_cast<uint16_t>(act_get<int16_t>(p->action_work, kWItem));
        *point = act_get<Vec3f>(p->action_work, kWPoint);
        *scale = act_get<float>(p->action_work, kWScale);
        return 1;
    // These two actions keep another layout: the item follows the point directly at 12, and the
    // scale sits at 16 instead of 24.
    case 62:
    case 63:
        *point = act_get<Vec3f>(p->action_work, 0);
        *item = static_cast<uint16_t>(act_get<int16_t>(p->action_work, 12));
        *scale = act_get<float>(p->action_work, 16);
        return 1;
    default: return 0;
    }
}

void m_player_pick_up_install(void) {
    player_frame_hooks.gesture_place = &m_player_gesture_place_real;
    // Each row gives the setup, the main step and the leave step, null where leaving needs no
    // work. 30, 31 and 32 share one main step because their setups fill the same work.
    act_install({
        {3, &setup_wait_msg, &main_wait_msg, nullptr},
        {30, &setup_pick_up, &main_pick_up, nullptr},
        {31, &setup_take_from_furniture, &main_pick_up, &leave_take},
        {32, &setup_take_furniture, &main_pick_up, &leave_take},
        {33, &setup_pick_up_full, &main_pick_up_full, &leave_pick_up_full},
        {98, &setup_pull_up, &main_pull_up, nullptr},
    });
}
