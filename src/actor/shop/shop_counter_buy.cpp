// The shop counter's processes that buy from the player's pockets and take catalogue orders.
#include "actor/shop/shop_counter_steps.h"
#include "game/common_block.h"
#include "game/m_goods.h"
#include "game/m_message.h"
#include "game/m_shop.h"
#include "game/m_time.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include "game/m_clock.h"

// Takes a sale from the pocket window's choice to the payment, empties a slot of worthless goods
// and books catalogue orders. The mains return until their window condition holds, then act on the
// choice or answer and set the next process. Their shared state lives in the shop actor: the
// judging step fills the selection and quantity, the total is worked out from both, and the
// confirming step sells for that stored total. An order runs the same way through order_item and
// price. So a judging step has to come before its price init, and that init before its confirming
// main.
void shop_sell_judge_main(Actor* actor, PlayState* play) {
    if (!mMsg_is_not_hidden(mMsg_get_window())) return;
    shop_counter_actor* shop = shop_of(actor);
    const submenu_manager& menu = play->submenu;
    // The list is cut at kShopSelections because selection has only that many entries.
    shop->selection_count =
        static_cast<uint8_t>(menu.handover_count > kShopSelections ? kShopSelections : menu.handover_count);
    for (int32_t i = 0; i < shop->selection_count; i++)
        shop->selection[i] = {menu.handover_list[i].item, menu.handover_list[i].slot};
    const ShopSaleJudgement j =
        shop_judge_sale(shop_player_record(), shop->selection, shop->selection_count, game_clock().now.weekday);
    shop->quantity = j.quantity;
    if (j.like_units >= 2) {
        const uint16_t item = shop->selection[0].item;
        special_insert_item_name(2, item);
        special_insert_number(7, j.like_units);
        uint8_t word[16];
        string_get(word, 16, shop_counter_word(item, j.like_units));
        mMsg_set_insert_word(8, word, 16);
    }
    // Both tables are indexed by the judgement's result, 0-7. Result 5 takes the member's archive
    // message instead, so the -1 is not shown; result 4, for example, shows 56 and goes to process
    // 24.
    static constexpr int32_t kMessage[8] = {27, 29, 36, 57, 56, -1, 214, 216};
    static constexpr int32_t kNext[8] = {21, 23, 15, 13, 24, 20, 21, 21};
    if (j.result == 5)
        special_remember_next_message(&shop->remembered_message, shop->member->sell_all_archive);
    else
        shop_next_message(shop, kMessage[j.result]);
    mMsg_request_advance(mMsg_get_window());
    shop_set_process(shop, play, kNext[j.result]);
}

void shop_sell_all_main(Actor* actor, PlayState* play) {
    if (!shop_column9() || !shop_window_waits()) return;
    shop_counter_actor* shop = shop_of(actor);
    if (shop_answer() == 1) {
        // Selling a single unit also strips bits 6 and 7 from a stationery code, so that the total
        // is worked out on the reduced code: 0x2045 becomes 0x2005.
        shop->quantity = 1;
        uint16_t& item = shop->selection[0].item;
        if (item >= 0x2001 && item <= 0x20FF) item = static_cast<uint16_t>((item & 0x3F) | 0x2000);
    }
    shop_clear_column9();
    shop_next_message(shop, 27);
    shop_set_process(shop, play, kShopSellConfirm);
}

void shop_sale_total_init(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    shop->sale_total = shop_sale_total(shop->selection, shop->selection_count, shop->quantity);
    special_insert_number(2, shop->sale_total);
}

void shop_sell_confirm_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (!shop_message_waits(shop)) return;
    // Row 2 stands for a declined offer and is set only here; shop_sell returns 0, 1 or 3, so the
    // four-entry tables cover every case.
    int32_t row = 2;
    if (shop_answer() == 0)
        row = shop_sell(shop_player_record(), shop->selection, shop->selection_count, shop->quantity, shop->sale_total);
    static constexpr int32_t kMessage[4] = {38, 28, 29, 200};
    static constexpr int32_t kNext[4] = {22, 23, 23, 13};
    shop_next_message(shop, kMessage[row]);
    shop_set_process(shop, play, kNext[row]);
}

void shop_sell_more_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    // The question after a sale: the sale's own line, or the one the bag's line leads on to.
    const int32_t shown = mMsg_current_message_no(mMsg_get_window());
    // The window reports archive numbers, so the file numbers go through shop_msg first. Until one
    // of these two questions is shown, an answer belongs to another line and is not read.
    if ((shown != shop_msg(shop, 28) && shown != shop_msg(shop, 29)) || !shop_window_waits()) return;
    if (shop_answer() == 0) {
        shop_set_process(shop, play, 17);
        return;
    }
    shop_change_message(shop, shop->member->sell_more_declined);
    shop_set_process(shop, play, kShopTalkEnd);
}

void shop_worthless_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (!shop_message_waits(shop)) return;
    // The count test keeps an entry left from an earlier selection from emptying a pocket slot.
    if (shop_answer() == 0 && shop->selection_count > 0)
        player_pocket_set(shop_player_record(), shop->selection[0].slot, 0, 0);
    shop_set_process(shop, play, kShopMainMenu);
}

void shop_order_judge_main(Actor* actor, PlayState* play) {
    if (!mMsg_is_not_hidden(mMsg_get_window())) return;
    shop_counter_actor* shop = shop_of(actor);
    const submenu_handover& chosen = play->submenu.handover_list[0];
    int32_t message = 46, next = kShopMainMenu;
    // Item 0 means nothing was chosen. A chosen item with slot 0 gets message 45 and no order; any
    // other slot value stores the item for the price and confirming steps.
    if (chosen.item != 0) {
        if (chosen.slot == 0) {
            message = 45;
        } else {
            shop->order_item = chosen.item;
            special_insert_item_name(1, chosen.item);
            message = 44, next = kShopOrderConfirm;
        }
    }
    shop_change_message(shop, message);
    mMsg_request_advance(mMsg_get_window());
    shop_set_process(shop, play, next);
}

void shop_order_price_init(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    shop->price = shop_item_price(shop->order_item);
    special_insert_number(3, shop->price);
}

void shop_order_confirm_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (!shop_message_waits(shop)) return;
    int32_t message = 46;
    if (shop_answer() == 0) {
        uint8_t* record = shop_player_record();
        const int32_t entry = shop_free_order_entry(record);
        // Both conditions are tested before anything changes, so a failed order leaves the entries
        // and the player's money as they were.
        if (entry >= 0 && player_can_afford(shop->price)) {
            // An entry is 4 bytes, the item code in bytes 0-1 and two bits of shop_order_byte in
            // byte 2: entry 2 starts 8 bytes in. The sales total takes the full price here, not
            // half as for goods bought from the player.
            uint8_t* e = record + kPrCatalogueOrders + entry * 4;
            std::memcpy(e, &shop->order_item, 2);
            e[2] = static_cast<uint8_t>(common_data.rt.shop_order_byte & 3);
            player_pay(shop->price);
            shop_add_sales(static_cast<uint32_t>(shop->price));
            message = 47;
        } else {
            message = 48;
        }
    }
    shop_next_message(shop, message);
    shop_set_process(shop, play, kShopMainMenu);
}
