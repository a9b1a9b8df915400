// The shop counter family's process procedures and the small steps they share, as the family's
// table and its members name them.
#pragma once

#include <cstdint>
#include <cstring>

#include "actor/shop/shop_counter.h"
#include "game/m_house.h"
#include "game/m_demo.h"

inline constexpr uint32_t kPrCatalogueOrders = 0x10A8; // five {u16 item; u8 value; u8}
inline constexpr int32_t kShopOrders = 5;
// The house record's option byte: the look (roof colour) chosen with an extension, which the
// houses' daily update gives the house when it carries the order out.
inline constexpr uint32_t kHouseOption = kHouseLookOrdered;
inline constexpr int32_t kShopCodeMakeWindow = 29;
inline constexpr int32_t kShopCodeEntryWindow = 30;

// Request board, answers, window and the player's record.
bool shop_column9(void);
void shop_clear_column9(void);
int32_t shop_answer(void);
bool shop_window_waits(void);
uint8_t* shop_player_record(void);
bool shop_talk_demo_runs(Actor* actor);
int32_t shop_free_order_entry(const uint8_t* record);
bool shop_at_exit(PlayState* play);
bool shop_pressed_at_goods(shop_counter_actor* shop, PlayState* play);
DemoStartProc shop_goods_opener_for(uint16_t goods);

// Inits.
void shop_clear_init(Actor* actor, PlayState* play);
void shop_clear_stop_init(Actor* actor, PlayState* play);
void shop_stop_init(Actor* actor, PlayState* play);
void shop_walk_init(Actor* actor, PlayState* play);
void shop_run_init(Actor* actor, PlayState* play);
void shop_clear_goods_init(Actor* actor, PlayState* play);
void shop_hide_init(Actor* actor, PlayState* play);
void shop_open_menu_init(Actor* actor, PlayState* play);
void shop_resume_init(Actor* actor, PlayState* play);

// Mains of the three-step menu opening and the waits.
void shop_wait_column9_main(Actor* actor, PlayState* play);
void shop_wait_suspended_main(Actor* actor, PlayState* play);
void shop_wait_menu_main(Actor* actor, PlayState* play);

// Counter talk.
void shop_call_main(Actor* actor, PlayState* play);
void shop_main_menu_main(Actor* actor, PlayState* play);
void shop_second_menu_main(Actor* actor, PlayState* play);

// Buying from the player and orders.
void shop_sell_judge_main(Actor* actor, PlayState* play);
void shop_sell_all_main(Actor* actor, PlayState* play);
void shop_sale_total_init(Actor* actor, PlayState* play);
void shop_sell_confirm_main(Actor* actor, PlayState* play);
void shop_sell_more_main(Actor* actor, PlayState* play);
void shop_worthless_main(Actor* actor, PlayState* play);
void shop_order_judge_main(Actor* actor, PlayState* play);
void shop_order_price_init(Actor* actor, PlayState* play);
void shop_order_confirm_main(Actor* actor, PlayState* play);

// Selling goods.
void shop_goods_talk_main(Actor* actor, PlayState* play);
void shop_buy_or_not_main(Actor* actor, PlayState* play);
void shop_purchase_init(Actor* actor, PlayState* play);
void shop_purchase_main(Actor* actor, PlayState* play);
void shop_no_purchase_init(Actor* actor, PlayState* play);
void shop_pay_init(Actor* actor, PlayState* play);
void shop_pay_clear_init(Actor* actor, PlayState* play);
void shop_bonus_thanks_main(Actor* actor, PlayState* play);
void shop_try_on_main(Actor* actor, PlayState* play);
void shop_lock_init(Actor* actor, PlayState* play);
void shop_dress_main(Actor* actor, PlayState* play);
void shop_dress_wait_main(Actor* actor, PlayState* play);

// Secret codes.
void shop_code_town_judge_main(Actor* actor, PlayState* play);
void shop_code_names_init(Actor* actor, PlayState* play);
void shop_code_names_main(Actor* actor, PlayState* play);
void shop_code_item_judge_main(Actor* actor, PlayState* play);
void shop_code_make_main(Actor* actor, PlayState* play);
void shop_code_no_item_main(Actor* actor, PlayState* play);
void shop_code_text_init(Actor* actor, PlayState* play);
void shop_code_read_judge_main(Actor* actor, PlayState* play);
void shop_code_retry_main(Actor* actor, PlayState* play);
void shop_code_wait_give_main(Actor* actor, PlayState* play);
void shop_code_give_init(Actor* actor, PlayState* play);
void shop_handover_main(Actor* actor, PlayState* play);
void shop_handover_away_main(Actor* actor, PlayState* play);
void shop_handover_end_init(Actor* actor, PlayState* play);
void shop_handover_end_main(Actor* actor, PlayState* play);

// The hand-over of an item to the player (the code's item, the owner's gift): started once,
// then the character's state 2 once its animation has ended and it gives the item. True when
// done; without a hand-over service it is done when the animation ends.
bool shop_handover_step(shop_counter_actor* shop, uint16_t item);
// The start of a hand-over step: sound 105 at the character, the window's advance locked, the
// held-item flag set.
void shop_handover_prepare(shop_counter_actor* shop);
