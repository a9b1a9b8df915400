// The shop counter's secret codes: making one for a pocket item and another town's player,
// reading one and handing its item over.
#include "actor/shop/shop_counter_steps.h"
#include "game/common_block.h"
#include "game/m_land.h"
#include "game/m_message.h"
#include "game/m_sound.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

namespace {

void insert_code_lines(const uint8_t* text) {
    message_window* w = mMsg_get_window();
    mMsg_set_insert_item(w, 3, text, kPasswordLineChars);
    mMsg_set_insert_item(w, 4, text + kPasswordLineChars, kPasswordLineChars);
}

// The chance in percent that a kind-3 code gives its item, by code parameter.
constexpr int32_t kKind3Chance[5] = {80, 60, 30, 0, 100};

// Turns unpacked fields into the result that indexes the tables of shop_code_read_judge_main.
// Kinds 0, 1 and 4 are bound to the current player and give 8 for anybody else; kinds 2, 3 and 5
// skip that test.
int32_t kind_result(const PasswordFields& f, int32_t percentage) {
    const bool mine = password_for_current_player(&f) != 0;
    switch (f.kind) {
    case 0: return f.sub_kind != 1 ? 0 : mine ? 1 : 8;
    case 1: return f.sub_kind != 1 || !password_fields_valid(&f) ? 0 : mine ? 2 : 8;
    case 2: return 4;
    case 3:
        // This bound keeps the index inside kKind3Chance. With sub_kind 1 the chance is 60, so a
        // percentage of 59 gives 3 and one of 60 gives 7.
        if (f.sub_kind > 4) return 0;
        return percentage < kKind3Chance[f.sub_kind] ? 3 : 7;
    case 4: return f.sub_kind != 1 ? 0 : mine ? 5 : 8;
    case 5: return f.sub_kind == 1 ? 6 : 0;
    default: return 0;
    }
}

} // namespace

int32_t shop_read_code(const uint8_t* text, PasswordFields* out, int32_t percentage) {
    // shop_code_text_init fills the text with spaces, so a space in the last place means the code
    // was not typed to its end.
    if (text[kPasswordChars - 1] == ' ') return 9;
    uint8_t raw[kPasswordRawBytes];
    if (!password_read(raw, text)) return 0;
    password_unpack(raw, out);
    // The fields are already in out when this rejects them, so a caller must not use out after
    // result 0.
    if (password_check_sum(out) != 0 || !password_item_allowed(out)) return 0;
    return kind_result(*out, percentage);
}

// Each slot's item is tried as a kind-4 code, the kind shop_code_make_main writes, with the same
// item test the reading side applies. Allowed items in slots 0 and 3 give 0x0009. The 16-bit
// result has room for slots 0-15 only.
uint16_t shop_special_code_slots(const uint8_t* record) {
    uint16_t bits = 0;
    if (record == nullptr) return 0;
    for (int32_t i = 0; i < kPockets; i++) {
        PasswordFields f{};
        f.item = player_pocket_item(record, i);
        f.kind = 4;
        if (f.item != 0 && password_item_allowed(&f)) bits = static_cast<uint16_t>(bits | 1u << i);
    }
    return bits;
}

// A code is for a player of another town: the own town's name sends the talk back to process 41,
// any other name on to 45.
void shop_code_town_judge_main(Actor* actor, PlayState* play) {
    if (!mMsg_is_not_hidden(mMsg_get_window())) return;
    shop_counter_actor* shop = shop_of(actor);
    const bool same = mLd_same_town_name(shop->code_town, common_data.save.town.name) != 0;
    shop_change_message(shop, same ? 302 : 303);
    mMsg_request_advance(mMsg_get_window());
    shop_set_process(shop, play, same ? kShopCodeMakeStart : 45);
}

void shop_code_names_init(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    mMsg_set_insert_word(6, shop->code_town, 8);
    mMsg_set_insert_word(7, shop->code_player, 8);
}

// Processes 45, 50, 51 and 56 wait for their message and go by the answer.
void shop_code_names_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (!shop_message_waits(shop)) return;
    static constexpr int32_t kNext[3] = {46, kShopCodeMakeStart, kShopMainMenu};
    const int32_t answer = shop_answer();
    // An answer outside 0-2 counts as 2 and returns to the main menu, which also keeps the index
    // inside the table.
    shop_set_process(shop, play, kNext[answer < 0 || answer > 2 ? 2 : answer]);
}

void shop_code_item_judge_main(Actor* actor, PlayState* play) {
    if (!mMsg_is_not_hidden(mMsg_get_window())) return;
    shop_counter_actor* shop = shop_of(actor);
    const submenu_handover& chosen = play->submenu.handover_list[0];
    // The item stays in the pocket for now; its slot is kept so that shop_code_make_main can empty
    // it once the code is made.
    const bool chose = play->submenu.handover_count > 0 && chosen.item != 0;
    if (chose) {
        shop->code_item = chosen.item;
        shop->code_item_slot = chosen.slot;
        special_insert_item_name(2, chosen.item);
    }
    shop_change_message(shop, chose ? 306 : 305);
    mMsg_request_advance(mMsg_get_window());
    shop_set_process(shop, play, chose ? 50 : 51);
}

void shop_code_make_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (!shop_message_waits(shop)) return;
    const int32_t answer = shop_answer();
    if (answer == 0) {
        // Kind 4 with sub-kind 1 is the only form of kind 4 that kind_result accepts. The slot is
        // emptied in the same step, so the item leaves the pocket exactly when its code exists.
        password_make(shop->code_text, 4, 1, shop->code_player, shop->code_town, shop->code_item, 0, 0);
        insert_code_lines(shop->code_text);
        player_pocket_set(shop_player_record(), shop->code_item_slot, 0, 0);
        shop_set_process(shop, play, kShopTalkEnd);
        return;
    }
    shop_set_process(shop, play, answer == 1 ? kShopCodeMakeStart : kShopMainMenu);
}

void shop_code_no_item_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (!shop_message_waits(shop)) return;
    shop_set_process(shop, play, shop_answer() == 0 ? 47 : kShopMainMenu);
}

void shop_code_text_init(Actor* actor, PlayState*) {
    std::memset(shop_of(actor)->code_text, ' ', kPasswordChars);
    shop_clear_column9();
}

void shop_code_read_judge_main(Actor* actor, PlayState* play) {
    if (!mMsg_is_not_hidden(mMsg_get_window())) return;
    shop_counter_actor* shop = shop_of(actor);
    PasswordFields& f = shop->read_code;
    // Results 9 and 0 can return before anything is unpacked, so the fields of an earlier code are
    // cleared first.
    f = PasswordFields{};
    const int32_t result = shop_read_code(shop->code_text, &f, static_cast<int32_t>(random_float01() * 100.0f));
    // Results 0 and 9 bring no usable fields, so only the others fill the inserts with the code,
    // names and item.
    if (result != 0 && result != 9) {
        insert_code_lines(shop->code_text);
        mMsg_set_insert_word(7, f.name, 8);
        mMsg_set_insert_word(6, f.town, 8);
        special_insert_item_name(2, f.item);
    }
    static constexpr int32_t kMessage[10] = {313, 315, 316, 317, 318, 319, 320, 322, 324, 314};
    // The results that give an item (1, 2, 3, 5 and 6) go to 57. Result 7, a missed chance, ends
    // the talk at 15, while 0 and 8 go to 56, where another try is offered.
    static constexpr int32_t kNext[10] = {56, 57, 57, 57, 15, 57, 57, 15, 56, 13};
    shop_change_message(shop, kMessage[result]);
    mMsg_request_advance(mMsg_get_window());
    shop_set_process(shop, play, kNext[result]);
}

void shop_code_retry_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (!shop_message_waits(shop)) return;
    if (shop_answer() == 0) {
        shop_set_process(shop, play, 53);
        return;
    }
    shop_change_message(shop, 314);
    shop_set_process(shop, play, kShopMainMenu);
}

void shop_code_wait_give_main(Actor* actor, PlayState* play) {
    // The wait ends when board entry (4, 1) reads 2; shop_handover_prepare sets it back to 0 so
    // that the same signal does not start a second hand-over.
    if (demo_board_get(4, 1) != 2) return;
    shop_set_process(shop_of(actor), play, kShopCodeGive);
}

// Opens a hand-over: the message is locked until shop_handover_end_main unlocks it, so a process
// chain that starts here has to end there. Clearing handover_started lets shop_handover_step begin
// a new token.
void shop_handover_prepare(shop_counter_actor* shop) {
    demo_board_set(4, 1, 0);
    sound_source_se_start(105, &shop_base(shop)->world.pos);
    mMsg_lock_advance(mMsg_get_window());
    shop->holding_item = 1;
    shop->handover_started = 0;
}

void shop_code_give_init(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    shop_handover_prepare(shop);
    // The item enters the pocket here, before the hand-over is played; the later steps only show
    // it. The count of redeemed codes stops at 255 instead of wrapping to 0.
    player_pocket_add(shop_player_record(), shop->read_code.item, 1);
    if (common_data.rt.codes_redeemed < 255) common_data.rt.codes_redeemed++;
}

// Called every frame until it returns true. Without a handover service it waits only for
// play_state 1, so the talk can still go on.
bool shop_handover_step(shop_counter_actor* shop, uint16_t item) {
    Actor* actor = shop_base(shop);
    handover_service_table* h = shop_handover();
    if (h == nullptr) return shop->npc.play_state == 1;
    // The flag makes begin run once per hand-over; otherwise each waiting frame would begin
    // another token.
    if (!shop->handover_started) {
        shop->handover_token = h->begin(item, 7, 1, actor);
        shop->npc.handover_actor = shop->handover_token; // drawn at the keeper's hand
        h->set_state(actor, 1);
        shop->handover_started = 1;
    }
    // State 2 is set only once the character's play_state is 1 and the service names this
    // character as giver.
    if (shop->npc.play_state != 1 || h->giver != actor) return false;
    h->set_state(actor, 2);
    return true;
}

void shop_handover_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    // The next process is found by adding 1, so the hand-over's rows must stay consecutive in the
    // process table.
    if (shop_handover_step(shop, shop->read_code.item)) shop_set_process(shop, play, shop->state.process + 1);
}

void shop_handover_away_main(Actor* actor, PlayState* play) {
    // With no service the giver is null and never equals the character, so this passes at once.
    if (shop_handover_giver() == actor) return;
    shop_counter_actor* shop = shop_of(actor);
    shop_set_process(shop, play, shop->state.process + 1);
}

void shop_handover_end_init(Actor* actor, PlayState*) {
    shop_counter_actor* shop = shop_of(actor);
    // Both pointers go together, since the character's drawing uses its own copy of the token.
    shop->handover_token = shop->npc.handover_actor = nullptr;
    shop->holding_item = 0;
}

// Processes 60 (codes) and 11 (the owner's gift): the hand-over has no giver any more.
void shop_handover_end_main(Actor* actor, PlayState* play) {
    if (shop_handover_giver() != nullptr) return;
    mMsg_unlock_advance(mMsg_get_window());
    shop_counter_actor* shop = shop_of(actor);
    // Two talks share this main, and the process number tells them apart: 60 ends the talk, 11
    // goes on to process 2.
    shop_set_process(shop, play, shop->state.process == 60 ? kShopTalkEnd : 2);
}
