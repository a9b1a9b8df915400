// The shop counter family's rows of its members' process tables (processes 12-66).
#include "actor/shop/shop_counter_steps.h"

namespace {

// The init pointer is null in rows whose step needs no set-up, such as 12 and 23, so code that
// calls through the filled table has to test it first. The main pointer is set in every row below.
struct Row {
    SpecialProc init;
    SpecialProc main;
    SpecialAnimation animation;
};

constexpr SpecialAnimation kTalk = {5, 1};
// This row, kOpen and a judging row form one sequence, as in 17, 18 and 19. The mains of the first
// two simply move to process + 1, so the three must stay next to each other and in this order.
constexpr Row kHide = {&shop_hide_init, &shop_wait_suspended_main, kTalk};
// The init chooses its window by the process number itself (18, 27, 43, 48 or 54). Moving this row
// to another number without changing that switch would request no window at all.
constexpr Row kOpen = {&shop_open_menu_init, &shop_wait_menu_main, kTalk};
// The init clears the column 9 flag so that a value left by an earlier step can't end the wait at
// once. The main then goes on to whichever row stands next: 17 after 16, 23 after 22.
constexpr Row kColumn9 = {&shop_clear_init, &shop_wait_column9_main, kTalk};
// At this family's numbers shop_talk_end_main takes the branch that forgets the goods, because its
// other branch is for processes 2, 3 and 5.
constexpr Row kEnd = {&shop_stop_init, &shop_talk_end_main, kTalk};

// Rows are matched to processes by position alone; the numbers at the right are not checked. An
// inserted or removed row shifts all later ones, and a missing row would still compile, leaving
// null pointers at the end. Equal rows such as 36 and 37 must therefore both stay.
constexpr Row kRows[kShopFamilyLast - kShopFamilyFirst + 1] = {
    {nullptr, &shop_call_main, kTalk},                         // 12
    {&shop_clear_stop_init, &shop_main_menu_main, kTalk},      // 13
    {&shop_clear_stop_init, &shop_second_menu_main, kTalk},    // 14
    kEnd,                                                      // 15
    kColumn9,                                                  // 16
    kHide,                                                     // 17
    kOpen,                                                     // 18
    {&shop_resume_init, &shop_sell_judge_main, kTalk},         // 19
    {&shop_clear_init, &shop_sell_all_main, kTalk},            // 20
    {&shop_sale_total_init, &shop_sell_confirm_main, kTalk},   // 21
    kColumn9,                                                  // 22
    {nullptr, &shop_sell_more_main, kTalk},                    // 23
    {nullptr, &shop_worthless_main, kTalk},                    // 24
    kColumn9,                                                  // 25
    kHide,                                                     // 26
    kOpen,                                                     // 27
    {&shop_resume_init, &shop_order_judge_main, kTalk},        // 28
    {&shop_order_price_init, &shop_order_confirm_main, kTalk}, // 29
    {&shop_clear_stop_init, &shop_goods_talk_main, kTalk},     // 30
    {nullptr, &shop_buy_or_not_main, kTalk},                   // 31
    {&shop_purchase_init, &shop_purchase_main, kTalk},         // 32
    {&shop_no_purchase_init, &shop_talk_end_main, kTalk},      // 33
    {&shop_pay_init, &shop_talk_end_main, kTalk},              // 34
    {&shop_pay_clear_init, &shop_bonus_thanks_main, kTalk},    // 35
    {&shop_clear_goods_init, &shop_talk_end_main, kTalk},      // 36
    {&shop_clear_goods_init, &shop_talk_end_main, kTalk},      // 37
    {&shop_stop_init, &shop_try_on_main, kTalk},               // 38
    {&shop_lock_init, &shop_dress_main, kTalk},                // 39
    {nullptr, &shop_dress_wait_main, kTalk},                   // 40
    kColumn9,                                                  // 41
    kHide,                                                     // 42
    kOpen,                                                     // 43
    {&shop_resume_init, &shop_code_town_judge_main, kTalk},    // 44
    {&shop_code_names_init, &shop_code_names_main, kTalk},     // 45
    kColumn9,                                                  // 46
    kHide,                                                     // 47
    kOpen,                                                     // 48
    {&shop_resume_init, &shop_code_item_judge_main, kTalk},    // 49
    {nullptr, &shop_code_make_main, kTalk},                    // 50
    {nullptr, &shop_code_no_item_main, kTalk},                 // 51
    {&shop_code_text_init, &shop_wait_column9_main, kTalk},    // 52
    kHide,                                                     // 53
    kOpen,                                                     // 54
    {&shop_resume_init, &shop_code_read_judge_main, kTalk},    // 55
    {nullptr, &shop_code_retry_main, kTalk},                   // 56
    {nullptr, &shop_code_wait_give_main, kTalk},               // 57
    {&shop_code_give_init, &shop_handover_main, {26, 1}},      // 58
    {nullptr, &shop_handover_away_main, {27, 1}},              // 59
    {&shop_handover_end_init, &shop_handover_end_main, kTalk}, // 60
    {&shop_stop_init, &shop_idle_main, {5, 0}},                // 61
    {&shop_walk_init, &shop_idle_main, {1, 0}},                // 62
    {&shop_walk_init, &shop_idle_main, {1, 0}},                // 63
    {&shop_run_init, &shop_idle_main, {0, 0}},                 // 64
    {&shop_run_init, &shop_idle_main, {0, 0}},                 // 65
    {&shop_stop_init, &shop_face_around_main, {1, 0}},         // 66
};

} // namespace

// The arrays are indexed by process number, not by row, so each must reach at least
// kShopFamilyLast. Entries outside the family's range are left untouched.
void shop_counter_fill_table(SpecialProc* init, SpecialProc* main, SpecialAnimation* animation) {
    for (int32_t n = kShopFamilyFirst; n <= kShopFamilyLast; n++) {
        // Process 19, for example, reads row 19 - 12 = 7, the one with shop_sell_judge_main.
        const Row& row = kRows[n - kShopFamilyFirst];
        init[n] = row.init;
        main[n] = row.main;
        animation[n] = row.animation;
    }
}
