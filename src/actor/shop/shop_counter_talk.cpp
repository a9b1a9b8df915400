// The shop counter family's talks: the attention step that starts them, the openers, the two
// counter menus, the ends of talks and the three-step opening of a menu window.
#include "actor/shop/shop_counter.h"
#include "actor/shop/shop_counter_steps.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_goods.h"
#include "game/m_land.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_turnip.h"
#include "game/m_clock.h"
#include "game/m_submenu.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

namespace {

// The opener and shop_attention must use the same id, since one reads the seen state that the
// other sets.
constexpr uint16_t kFirstMeetingId = 0xD008;

PlayerActor* player_of(PlayState* play) { return reinterpret_cast<PlayerActor*>(player_lib_get_actor(play)); }

// Takes the top four bits as the class and the next four as the subclass: 0x2412 is class 2,
// subclass 4. The default of -1 can't match, because a subclass lies between 0 and 15.
bool goods_class_2(uint16_t item, int32_t a, int32_t b = -1, int32_t c = -1) {
    if ((item >> 12) != 2) return false;
    const int32_t sub = (item >> 8) & 0xF;
    return sub == a || sub == b || sub == c;
}

// A delay of -1 means not started. Successive calls give 180, 179 and so on down to 0, where it
// stays until someone stores -1 again.
int32_t count_down_delay(int32_t delay) {
    if (delay == -1) return 180;
    return delay > 0 ? delay - 1 : 0;
}

} // namespace

// ---- Shared steps ---------------------------------------------------------------------------

int32_t shop_msg(const shop_counter_actor* shop, int32_t n) { return special_msg_no(*shop->member->messages, n); }
void shop_next_message(shop_counter_actor* shop, int32_t n) {
    special_remember_next_message(&shop->remembered_message, shop_msg(shop, n));
}
void shop_change_message(shop_counter_actor* shop, int32_t n) {
    special_change_message_now(&shop->remembered_message, shop_msg(shop, n));
}
bool shop_message_waits(const shop_counter_actor* shop) { return special_message_waits(shop->remembered_message); }

// A nonzero value in this cell is the signal the menu and waiting steps look for. It stays set
// until a step clears it, so each step that uses it also resets it.
bool shop_column9(void) { return demo_board_get(4, 9) != 0; }
void shop_clear_column9(void) { demo_board_set(4, 9, 0); }
int32_t shop_answer(void) { return choice_selected_answer(choice_get_window()); }
bool shop_window_waits(void) { return mMsg_is_waiting_at_continue(mMsg_get_window()) != 0; }
uint8_t* shop_player_record(void) { return player_current(); }

bool shop_talk_demo_runs(Actor* actor) { return demo_is_running(7, actor) || demo_is_running(8, actor); }

handover_service_table* shop_handover(void) { return service_table_pointers().handover; }
Actor* shop_handover_giver(void) {
    handover_service_table* h = shop_handover();
    return h != nullptr ? h->giver : nullptr;
}

// An entry is four bytes long with the item code in its first two, and code 0 marks it free.
// Returns the first free index, or -1 when the list is full or there is no record.
int32_t shop_free_order_entry(const uint8_t* record) {
    if (record == nullptr) return -1;
    for (int32_t i = 0; i < kShopOrders; i++) {
        uint16_t item;
        // The record is a plain byte pointer, so the code is copied out instead of being read
        // through a cast pointer, which could break alignment and aliasing rules.
        std::memcpy(&item, record + kPrCatalogueOrders + i * 4, 2);
        if (item == 0) return i;
    }
    return -1;
}

void shop_clear_init(Actor*, PlayState*) { shop_clear_column9(); }
void shop_clear_stop_init(Actor* actor, PlayState*) {
    shop_clear_column9();
    shop_stop(shop_of(actor));
}
void shop_stop_init(Actor* actor, PlayState*) { shop_stop(shop_of(actor)); }
void shop_walk_init(Actor* actor, PlayState*) { shop_walk(shop_of(actor)); }
void shop_run_init(Actor* actor, PlayState*) { shop_run(shop_of(actor)); }
void shop_clear_goods_init(Actor* actor, PlayState*) { shop_of(actor)->goods = 0; }

// Clearing the flag before moving on keeps the next step from taking the same signal as its own.
// The next step is the neighbouring process number, so the order of the table's rows decides what
// follows.
void shop_wait_column9_main(Actor* actor, PlayState* play) {
    if (!shop_column9()) return;
    shop_clear_column9();
    shop_counter_actor* shop = shop_of(actor);
    shop_set_process(shop, play, shop->state.process + 1);
}

void shop_hide_init(Actor*, PlayState*) { mMsg_hide_keep_state(mMsg_get_window()); }
// Hiding is only requested by the init; the window may need more steps to be suspended. The menu
// is not requested before that has happened.
void shop_wait_suspended_main(Actor* actor, PlayState* play) {
    if (!mMsg_is_suspended(mMsg_get_window())) return;
    shop_counter_actor* shop = shop_of(actor);
    shop_set_process(shop, play, shop->state.process + 1);
}

// Reads state.process to choose the window, so the number must already be that of the opening step
// when this runs. The case numbers have to match the kOpen rows of the table.
void shop_open_menu_init(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    submenu_manager* menu = &play->submenu;
    switch (shop->state.process) {
    case 18: submenu_request_window(menu, kSubmenuPocket, 5, 0); break;
    case 27: submenu_request_window(menu, kSubmenuCatalogue, 0, 0); break;
    case 43:
        // Both name buffers start as spaces, so a name from an earlier code does not show through.
        // Only code_town is handed to the window.
        std::memset(shop->code_town, ' ', sizeof shop->code_town);
        std::memset(shop->code_player, ' ', sizeof shop->code_player);
        submenu_request_window_data(menu, kShopCodeMakeWindow, 0, 0, shop->code_town);
        break;
    // special_code_slots was stored by the second menu when the player chose this service, and
    // that menu starts the sequence only if it is not 0.
    case 48: submenu_request_window(menu, kSubmenuPocket, 16, shop->special_code_slots); break;
    case 54: submenu_request_window_data(menu, kShopCodeEntryWindow, 0, 0, shop->code_text); break;
    default: break;
    }
}
void shop_wait_menu_main(Actor* actor, PlayState* play) {
    if (play->submenu.menu_open) return;
    shop_counter_actor* shop = shop_of(actor);
    shop_set_process(shop, play, shop->state.process + 1);
}
// Undoes the suspension made by shop_hide_init, so the judging step can let the talk continue in
// the same window.
void shop_resume_init(Actor*, PlayState*) { mMsg_resume_from_suspend(mMsg_get_window()); }

// ---- Attention and openers --------------------------------------------------------------------

int32_t shop_goods_process(const shop_counter_actor* shop) {
    const uint16_t g = shop->goods;
    // With no goods chosen the result is -1, which makes the caller leave the process as it is.
    if (g == 0) return -1;
    if (goods_class_2(g, 4, 6, 7)) return kShopTryOn;
    // The range is 0x222D to 0x2238 in hexadecimal, the one shop_goods_control.cpp calls paint. A
    // visitor's talk goes straight to its end, while anyone else goes on to the goods talk.
    if (g >= 8749 && g <= 8760 && mLd_player_is_visitor()) return kShopTalkEnd;
    return kShopGoodsTalk;
}

// Only reads whether the first meeting has been seen. shop_attention marks it later, when it picks
// the next process; marking it here would make that step take the meeting for an old one and open
// the main menu.
void shop_counter_opener(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    first_meeting_service_table* f = service_table_pointers().first_meeting;
    if (shop->member->first_meeting && f != nullptr && f->seen(kFirstMeetingId) == 0) {
        shop->remembered_message = f->message(kFirstMeetingId, 0);
    } else {
        shop->remembered_message = shop_msg(shop, shop->short_greeting ? 17 : 23);
    }
    demo_set_talk_message(shop->remembered_message);
}

// Runs as the start procedure of talk 8. It relies on goods and the two unit numbers that
// shop_pressed_at_goods stored, and it leaves the price in the actor as well as in the message.
void shop_goods_opener(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    const uint16_t g = shop->goods;
    const int32_t cls = g >> 12;
    special_insert_item_name(0, g);
    shop->price = shop_item_price(g);
    special_insert_number(4, shop->price);
    // The player turns to face the unit's centre.
    if (Actor* player = player_lib_get_actor(play)) {
        // A unit is 40 wide, so unit 5 has its centre at 5 * 40 + 20 = 220. The difference to the
        // player's position gives the direction to face.
        const float dx = shop->goods_unit_x * 40.0f + 20.0f - player->world.pos.x;
        const float dz = shop->goods_unit_z * 40.0f + 20.0f - player->world.pos.z;
        const RotAngles facing = {0, static_cast<int16_t>(angle_atan2_s16(dz, dx)), 0};
        player_set_pose(play, nullptr, &facing, kPlayerPoseAngleY);
    }
    int32_t camera, message;
    if (goods_class_2(g, 4)) {
        camera = 13;
        message = shop->member->clothes_opener;
    } else if (goods_class_2(g, 6, 7)) {
        camera = 1;
        message = 40;
    } else {
        // The whole chain of tests is the condition of the ?: operator. Classes 1 and 3 and codes
        // 0x2204 to 0x222B get camera 13. Code 8750 gets camera 1, then message 223 for a visitor
        // or 202 for others.
        camera = cls == 1 || cls == 3 || (g >= 8708 && g <= 8747) ? 13 : 1;
        if (g >= 8749 && g <= 8760)
            message = mLd_player_is_visitor() ? 223 : 202;
        else if (g >= 8192 && g <= 8447)
            message = 222;
        else
            message = 30;
    }
    demo_set_talk_camera(camera);
    shop->remembered_message = shop_msg(shop, message);
    demo_set_talk_message(shop->remembered_message);
}

namespace {
// Gives the talk request a function that can be called for goods without an opener. It sets
// neither a message nor a camera.
void no_opener(Actor*, PlayState*) {}
} // namespace

// The goods opener by the goods' class: classes 1-3 have theirs, others none.
DemoStartProc shop_goods_opener_for(uint16_t goods) {
    const int32_t cls = goods >> 12;
    return cls >= 1 && cls <= 3 ? &shop_goods_opener : &no_opener;
}

// Looks at the unit in front of the player when the action button is pressed. The goods and unit
// fields are written only on success, so the caller has to clear goods beforehand.
bool shop_pressed_at_goods(shop_counter_actor* shop, PlayState* play) {
    PlayerActor* p = player_of(play);
    shop_goods_service* goods = service_table_pointers().shop_goods;
    if (p == nullptr || goods == nullptr || !p->action_button_pressed) return false;
    int32_t ux = 0, uz = 0;
    const Vec3f front = {p->front_position[0], p->front_position[1], p->front_position[2]};
    field_pos_to_unit(&ux, &uz, &front);
    const uint16_t g = goods->item_at_unit(ux, uz);
    // Both 0 and 0xFFFF count as nothing there; the goods service answers 0xFFFF for bare units
    // and for sold marks.
    if (g == 0 || g == 0xFFFF) return false;
    shop->goods = g;
    shop->goods_unit_x = static_cast<uint8_t>(ux);
    shop->goods_unit_z = static_cast<uint8_t>(uz);
    return true;
}

bool shop_at_exit(PlayState* play) {
    PlayerActor* p = player_of(play);
    return p != nullptr && p->front_item == 0x4081;
}

// Returns 1 when the step was used for a farewell or a starting talk, and 0 when the keeper is
// free for other work. The order matters: leaving comes first, then a running talk, and new
// requests are made only if neither applies.
int32_t shop_attention(shop_counter_actor* shop, PlayState* play) {
    Actor* actor = shop_base(shop);
    Actor* player = player_lib_get_actor(play);
    if (player == nullptr || service_table_pointers().shop_goods == nullptr) return 0;
    if (shop_at_exit(play)) {
        shop_set_process(shop, play, kShopFarewell);
        return 1;
    }
    // This branch lasts from the start of the talk until the talker is reported ready; afterwards
    // the chosen process carries the talk.
    if (demo_is_running(8, actor) && !demo_is_talker_ready()) {
        shop->talk_delay = count_down_delay(shop->talk_delay);
        // The keeper holds back while the player is at goods_wait_distance or further, but only
        // until the delay has run down. From -1 the 181st step brings it to 0, so a talk can't
        // wait for ever on the distance.
        if (actor->player_dist_xz >= shop->member->goods_wait_distance && shop->talk_delay != 0) return 1;
        if (!shop_turn_to(shop, shop->player_angle)) return 1;
        const int32_t next = shop_goods_process(shop);
        // The process is set before the talker is reported ready, because that report closes this
        // branch.
        if (next >= 0) shop_set_process(shop, play, next);
        special_talker_ready(actor);
        shop->talk_delay = -1;
        return 1;
    }
    if (demo_is_running(7, actor) && !demo_is_talker_ready()) {
        if (!shop_turn_to(shop, shop->player_angle)) return 1;
        int32_t next = shop->short_greeting ? kShopTalkEnd : kShopMainMenu;
        first_meeting_service_table* f = service_table_pointers().first_meeting;
        if (shop->member->first_meeting && f != nullptr && f->seen(kFirstMeetingId) == 0) {
            // From here on the long introduction is over for this id. The talk ends after it
            // instead of offering the menu.
            f->mark_seen(kFirstMeetingId);
            next = kShopTalkEnd;
        }
        shop_set_process(shop, play, next);
        special_talker_ready(actor);
        return 1;
    }
    // Goods are forgotten on each free step, so they are nonzero below only if the button was
    // pressed at goods in this very step.
    shop->goods = 0;
    if (shop_pressed_at_goods(shop, play)) {
        demo_queue_request(8, actor, shop_goods_opener_for(shop->goods));
        shop->talk_delay = -1;
    }
    demo_queue_request(7, actor, &shop_counter_opener);
    return 0;
}

// ---- Counter talk -----------------------------------------------------------------------------

void shop_call_opener(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    shop->remembered_message = shop_msg(shop, 23);
    demo_set_talk_message(shop->remembered_message);
    demo_set_talk_turn_param(0);
}
// Repeats the request on each step until talk 7 runs for this actor, then goes to the main menu.
// Its opener uses message 23 regardless of short_greeting or a first meeting.
void shop_call_main(Actor* actor, PlayState* play) {
    if (demo_is_running(7, actor)) {
        special_talker_ready(actor);
        shop_set_process(shop_of(actor), play, kShopMainMenu);
        return;
    }
    demo_queue_request(7, actor, &shop_call_opener);
}

void shop_main_menu_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    // Both signals are needed. If the flag is set before the window waits, it is left alone, so
    // the answer is picked up on a later step.
    if (!shop_column9() || !shop_window_waits()) return;
    const int32_t answer = shop_answer();
    shop_clear_column9();
    int32_t message, next;
    switch (answer) {
    case 0: message = 26, next = kShopSellStart; break;
    case 1:
        // An order needs a free entry in the player's record. With a full list, or no record, the
        // talk returns to this menu through message 49, before any catalogue is opened.
        if (shop_free_order_entry(shop_player_record()) >= 0)
            message = 43, next = kShopOrderStart;
        else
            message = 49, next = kShopMainMenu;
        break;
    case 2: message = 309, next = kShopSecondMenu; break;
    default: message = 24, next = kShopTalkEnd; break;
    }
    shop_next_message(shop, message);
    shop_set_process(shop, play, next);
}

void shop_second_menu_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (!shop_column9() || !shop_window_waits()) return;
    const int32_t answer = shop_answer();
    shop_clear_column9();
    uint8_t* record = shop_player_record();
    // These defaults cover each answer not handled below, and the refusals that change the message
    // but not the next process.
    int32_t message = 310, next = kShopMainMenu;
    if (answer == 0) {
        next = kShopTalkEnd;
        // On weekday 0 no price is inserted and message 36 is used. On other days number slot 1
        // must be filled before message 25 is shown.
        if (game_clock().now.weekday == 0) {
            message = 36;
        } else {
            special_insert_number(1, turnip_price_today());
            message = 25;
        }
    } else if (answer == 1) {
        shop->special_code_slots = shop_special_code_slots(record);
        if (shop->special_code_slots != 0)
            message = 301, next = kShopCodeMakeStart;
        else
            message = 300;
    } else if (answer == 2) {
        // The first test that applies decides the refusal, so a visitor hears 321 even with full
        // pockets. The search for item 0 looks for an empty pocket; the reading service starts
        // only if there is one.
        if (mLd_player_is_visitor())
            message = 321;
        else if (common_data.rt.codes_redeemed >= 3)
            message = 323;
        else if (record != nullptr && player_pocket_find(record, 0) >= 0)
            message = 312, next = kShopCodeReadStart;
        else
            message = 311;
    }
    shop_next_message(shop, message);
    shop_set_process(shop, play, next);
}

// Does nothing while talk 7 or 8 still runs for this actor, so the state is not reset under an
// open talk. Processes 2, 3 and 5 reset the voice and keep the goods; others drop the goods.
void shop_talk_end_main(Actor* actor, PlayState* play) {
    if (shop_talk_demo_runs(actor)) return;
    shop_counter_actor* shop = shop_of(actor);
    const int32_t p = shop->state.process;
    if (p == 2 || p == 3 || p == 5)
        shop->npc.voice[0] = 0;
    else
        shop->goods = 0;
    shop_set_process(shop, play, kShopStand);
}

// ---- Closing steps ----------------------------------------------------------------------------

void shop_own_zone_stop_init(Actor* actor, PlayState*) {
    // Making the keeper's own zone the target means there is no other zone left to walk to while
    // standing still.
    shop_counter_actor* shop = shop_of(actor);
    shop->target_zone = shop->own_zone;
    shop_stop(shop);
}

namespace {
void farewell_opener(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    shop->remembered_message = shop_msg(shop, 35);
    demo_set_talk_message(shop->remembered_message);
    demo_set_talk_camera(1);
}
} // namespace

// True only once talk 8 runs, the talker is not yet reported ready and the turn is complete. It
// does not make that report itself, so the caller can set up its next step first.
bool shop_farewell_facing(shop_counter_actor* shop) {
    Actor* actor = shop_base(shop);
    if (!demo_is_running(8, actor)) {
        demo_queue_request(8, actor, &farewell_opener);
        return false;
    }
    return !demo_is_talker_ready() && shop_turn_to(shop, shop->player_angle);
}

// Goes with shop_hold_at_end_main, whose test is for a window that reached its end and was kept
// open. Without this request that step would wait in vain.
void shop_keep_open_init(Actor*, PlayState*) { mMsg_keep_open_at_end(mMsg_get_window()); }
void shop_hold_at_end_main(Actor* actor, PlayState* play) {
    message_window* w = mMsg_get_window();
    if (!mMsg_is_end_reached_kept_open(w)) return;
    // Hiding instead of closing keeps the window's state, and shop_may_leave then waits for the
    // suspension that results.
    mMsg_hide_keep_state(w);
    shop_counter_actor* shop = shop_of(actor);
    shop_set_process(shop, play, shop->state.process + 1);
}

// Besides the suspended window, this demands that no scene change is requested or under way, so a
// second one is not started on top of it.
bool shop_may_leave(PlayState* play) {
    return mMsg_is_suspended(mMsg_get_window()) && play->transition_request == 0 && play->transition_state == 0;
}
