// The shop counter's processes that sell the goods on display: the talk over the goods, the
// purchase with the month's bonus item, trying clothes on and previewing carpets and wallpaper.
#include "actor/shop/shop_counter_steps.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/m_shop.h"
#include "game/m_string.h"
#include "game/m_time.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

namespace {

// The top four bits must be 2 and the next four are the sub-kind, so 0x2412 gives 4. Other items
// give -1, which matches none of the tests below.
int32_t sub_kind(uint16_t item) { return (item >> 12) == 2 ? (item >> 8) & 0xF : -1; }
bool is_clothes(uint16_t item) { return sub_kind(item) == 4; }
bool is_carpet(uint16_t item) { return sub_kind(item) == 6; }
bool is_wallpaper(uint16_t item) { return sub_kind(item) == 7; }

uint16_t worn_clothes(const uint8_t* record) {
    uint16_t item = 0;
    if (record != nullptr) std::memcpy(&item, record + kPrClothing + 2, 2);
    return item;
}

// The purchase will go through: affordable, and a pocket slot free for pocket goods.
bool purchase_will_happen(const shop_counter_actor* shop) {
    // Repeats the refusals of shop_purchase_row before the purchase is made, so the two must
    // change together. Otherwise end_preview could put back clothes that are then sold, or leave
    // unsold ones hidden.
    if (shop->state.process != kShopPurchase || !player_can_afford(shop->price)) return false;
    // These codes are written to the house record and take no pocket slot.
    if (shop->goods >= 8749 && shop->goods <= 8760) return true;
    const uint8_t* record = shop_player_record();
    return record != nullptr && player_pocket_find(record, 0) >= 0;
}

// Decides what to undo from goods, so it has to run before goods is cleared. Clearing
// preview_active at the end makes a second call do nothing.
void end_preview(shop_counter_actor* shop) {
    if (!shop->preview_active) return;
    const uint16_t g = shop->goods;
    if (is_clothes(g)) {
        shop_display_service* display = service_table_pointers().shop_display;
        // Clothes return to the display only if they stay unsold; a carpet or wallpaper preview is
        // taken back in either case.
        if (display != nullptr && !purchase_will_happen(shop))
            display->show_at_unit(shop->goods_unit_x, shop->goods_unit_z);
    } else if (is_carpet(g) || is_wallpaper(g)) {
        if (shop_room_service* room = service_table_pointers().shop_room) room->restore();
        camera_mode_flag_update();
    }
    shop->preview_active = 0;
}

// Affordability is not checked here, as shop_purchase_row has done that already. The goods are
// cleared last, after the sale at their unit is recorded.
void pay(shop_counter_actor* shop) {
    player_pay(shop->price);
    if (shop_goods_service* goods = service_table_pointers().shop_goods)
        goods->buy_at_unit(shop->goods_unit_x, shop->goods_unit_z);
    shop->goods = 0;
}

void talk_pair(PlayState* play, bool carpet) {
    // At level 3 both points move 80 units further in z; for wallpaper the eye also rises from 235
    // to 285.
    const bool large = shop_level() == 3;
    Vec3f centre, eye;
    if (carpet) {
        centre = {160.0f, 60.0f, large ? 365.0f : 285.0f};
        eye = {160.0f, 475.0f, large ? 920.0f : 840.0f};
    } else {
        centre = {160.0f, 85.0f, large ? 260.0f : 180.0f};
        eye = {160.0f, large ? 285.0f : 235.0f, large ? 980.0f : 900.0f};
    }
    camera_request_talk_pair(play, &centre, &eye);
}

} // namespace

// Used for the camera in shop_counter_move_with and, through shop_goods_earn_bonus, for the bonus,
// so a code added here changes both.
bool shop_goods_look_close(uint16_t item) {
    const int32_t cls = item >> 12;
    return cls == 1 || cls == 3 || is_clothes(item) || (item >= 8708 && item <= 8747);
}
bool shop_goods_earn_bonus(uint16_t item) {
    return shop_goods_look_close(item) || is_carpet(item) || is_wallpaper(item);
}

// Judges the purchase and carries it out in one go, except for the payment, so it must run once
// per purchase. The result, 0 to 10, is the row that shop_purchase_main looks up in its two
// tables. Rows 3 and 4 are refusals that leave the record without the goods.
int32_t shop_purchase_row(shop_counter_actor* shop, uint8_t* record, int32_t month) {
    const uint16_t g = shop->goods;
    if (record == nullptr || !player_can_afford(shop->price)) return 3;
    if (g >= 8749 && g <= 8760) {
        // The bought colour is the kept look: the houses' daily update shows it the next day.
        house_record(house_of_player(common_data.rt.player_no))[kHouseLookKept] = static_cast<uint8_t>(g - 8749);
        uint32_t flags;
        std::memcpy(&flags, record + kPrWord2348, 4);
        flags |= kPrHouseLookKeptBit;
        std::memcpy(record + kPrWord2348, &flags, 4);
        return 9;
    }
    if (!player_pocket_add(record, g, 0)) return 4;
    if (shop_goods_earn_bonus(g)) {
        // The month's codes lie 8 apart: month 1 gives 0x2C00 and month 12 gives 0x2C58. The
        // variable is passed by address, and what the search leaves in it is what goes into the
        // slot below.
        uint16_t bonus = static_cast<uint16_t>(0x2BF8 + 8 * month);
        const int32_t slot = player_lib_pocket_find_variant(&bonus);
        // With no bonus item in the pockets the purchase is counted for the month instead, and row
        // 2 is the answer.
        if (slot < 0) {
            special_count_monthly_visit(record, month);
            return 2;
        }
        player_pocket_set(record, slot, bonus, 0);
        return 1;
    }
    // Only goods that earn no bonus get this far; a few have a row of their own and the rest share
    // row 0.
    switch (g) {
    case 8704: return 5;
    case 8705: return 6;
    case 8706: return 7;
    case 8707: return 8;
    case 9502: return 10;
    default: return 0;
    }
}

void shop_goods_talk_main(Actor* actor, PlayState* play) { shop_wait_column9_main(actor, play); }

void shop_buy_or_not_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (!shop_window_waits()) return;
    const int32_t next = shop_answer() == 0 ? kShopPurchase : kShopNoPurchase;
    // preview_active stays set through the change of clothes, so that end_preview, run by the init
    // of the chosen process, still settles the display.
    if (shop->preview_active && is_clothes(shop->goods)) {
        // The player changes back first.
        shop->return_process = next;
        shop->clothes_to_wear = shop->old_clothes;
        shop_set_process(shop, play, kShopDress);
        return;
    }
    shop_set_process(shop, play, next);
}

// Column 9 is cleared so that shop_purchase_main waits for a new request. The preview ends here,
// while the pockets are still as they were, because purchase_will_happen looks for a free slot.
void shop_purchase_init(Actor* actor, PlayState*) {
    shop_clear_column9();
    end_preview(shop_of(actor));
}
void shop_no_purchase_init(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    end_preview(shop);
    shop->goods = 0;
}

void shop_purchase_main(Actor* actor, PlayState* play) {
    // Both the request and the waiting window are needed. The process changes at the end, so the
    // purchase is not made twice.
    if (!shop_column9() || !shop_window_waits()) return;
    shop_counter_actor* shop = shop_of(actor);
    const int32_t row = shop_purchase_row(shop, shop_player_record(), game_clock().now.month);
    // Message and next process share the row index: a player who cannot afford the goods (row 3)
    // gets message 33 and process 37, full pockets (row 4) message 39 and process 36.
    static constexpr int32_t kMessage[11] = {34, 51, 52, 33, 39, 101, 103, 100, 102, 203, 104};
    static constexpr int32_t kNext[11] = {34, 35, 35, 37, 36, 34, 34, 34, 34, 34, 34};
    shop_clear_column9();
    shop_next_message(shop, kMessage[row]);
    shop_set_process(shop, play, kNext[row]);
}

void shop_pay_init(Actor* actor, PlayState*) { pay(shop_of(actor)); }
void shop_pay_clear_init(Actor* actor, PlayState*) {
    shop_clear_column9();
    pay(shop_of(actor));
}

void shop_bonus_thanks_main(Actor* actor, PlayState* play) {
    if (!shop_column9()) return;
    shop_counter_actor* shop = shop_of(actor);
    const RtcDateTime& now = game_clock().now;
    uint8_t ordinal[16];
    // All 16 bytes are handed to the message, so those the ordinal does not fill must be blanks.
    std::memset(ordinal, ' ', sizeof ordinal);
    // The number of days in the month is also its last date, so in April the word is made from 30.
    string_day_ordinal(ordinal, rtc_days_in_month(now.year, now.month));
    mMsg_set_insert_word(5, ordinal, 16);
    shop_next_message(shop, 53 + random_below(3));
    shop_clear_column9();
    shop_set_process(shop, play, kShopTalkEnd);
}

// Answer 0 starts the preview, 1 declines it but keeps the talk over the goods going, and any
// other answer ends in no purchase.
void shop_try_on_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (!shop_window_waits()) return;
    const uint16_t g = shop->goods;
    const int32_t answer = shop_answer();
    if (answer == 0) {
        shop->preview_active = 1;
        if (is_clothes(g)) {
            if (shop_display_service* display = service_table_pointers().shop_display)
                display->hide_at_unit(shop->goods_unit_x, shop->goods_unit_z);
            shop->return_process = kShopGoodsTalk;
            // The worn item is kept before the change, since shop_buy_or_not_main dresses the
            // player in it again.
            shop->old_clothes = worn_clothes(shop_player_record());
            shop->clothes_to_wear = g;
            shop_next_message(shop, shop->member->try_on_clothes);
            shop_set_process(shop, play, kShopDress);
            return;
        }
        if (shop_room_service* room = service_table_pointers().shop_room) {
            if (is_carpet(g))
                room->set_floor_item(g);
            else
                room->set_wall_item(g);
        }
        talk_pair(play, is_carpet(g));
        shop_next_message(shop, 41);
        shop_set_process(shop, play, kShopGoodsTalk);
        return;
    }
    if (answer == 1) {
        shop_next_message(shop, is_carpet(g) || is_wallpaper(g) ? 42 : shop->member->try_on_declined);
        shop_set_process(shop, play, kShopGoodsTalk);
        return;
    }
    shop_set_process(shop, play, kShopNoPurchase);
}

// Holds the window's advance during the change of clothes; shop_dress_wait_main releases it.
void shop_lock_init(Actor*, PlayState*) { mMsg_lock_advance(mMsg_get_window()); }

void shop_dress_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    const uint16_t item = shop->clothes_to_wear;
    uint16_t index = 0;
    // For these items the index is the low byte: 0x2412 gives 0x12. Item 0xFE20 takes its index
    // from the player's record, and anything else keeps 0.
    if (item >= 0x2400 && item <= 0x24FE) {
        index = static_cast<uint16_t>(item - 0x2400);
    } else if (item == 0xFE20) {
        if (const uint8_t* record = shop_player_record()) std::memcpy(&index, record + kPrClothing, 2);
    }
    // The request is repeated on every move until the player's action reads 101, which shows that
    // the change has begun.
    player_lib_request_27(play, item, index, 1);
    if (player_lib_action(play) == 101) shop_set_process(shop, play, kShopDressWait);
}

void shop_dress_wait_main(Actor* actor, PlayState* play) {
    // Leaving action 101 marks the end of the change. Only then does the process stored by the
    // caller follow: the goods talk after trying on, or the purchase decision after changing back.
    if (player_lib_action(play) == 101) return;
    shop_counter_actor* shop = shop_of(actor);
    mMsg_unlock_advance(mMsg_get_window());
    shop_set_process(shop, play, shop->return_process);
}
