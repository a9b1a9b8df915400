// The needlework shop's conversations: the talk starts, the seamstress's topics by the player's
// visits, the mannequins' popularity among the villagers and the talk states of the shop menu,
// design editing and the mannequin exchanges.
#include "actor/shop/ac_needlework.h"

#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_procs.h"
#include "actor/special/special_think.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_design_storage.h"
#include "game/m_design_window.h"
#include "game/m_goods.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/m_string.h"
#include "game/m_submenu.h"
#include "game/menu_runtime.h"
#include "game/original_design.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "game/villager_record.h"

#include <cstring>

namespace {

// Runs the shop's conversations as a state machine on each actor's talk_state. A start procedure
// picks the first message and state, then needlework_talk_state_step advances it once per frame,
// offering each state to the link services first. States that open a menu come in runs: hide the
// message window, wait until it is suspended, request the menu, then wait for it to close. The
// current topic lives in g_topic, shared by both characters so that a story can go on from one
// talk to the next, and talk_counter is kept on both actors.
constexpr int32_t kPartBase = 12306;
// Each topic's parts as archive message numbers (0 none).
constexpr int16_t kTopicParts[24][3] = {
    {12306, 0, 0},         {12307, 0, 0}, {12308, 12338, 12339}, {12309, 12340, 12341}, {12310, 0, 0},
    {12311, 0, 0},         {12312, 0, 0}, {12313, 12342, 0},     {12314, 0, 0},         {12315, 12343, 12344},
    {12316, 0, 0},         {12317, 0, 0}, {12318, 0, 0},         {12319, 12345, 12346}, {12320, 0, 0},
    {12321, 12347, 12348}, {12322, 0, 0}, {12323, 12349, 12350}, {12325, 0, 0},         {12326, 0, 0},
    {12327, 0, 0},         {12328, 0, 0}, {12329, 0, 0},         {12330, 0, 0},
};
static_assert(kTopicParts[0][0] == kPartBase);
// Indexed by the talk state set before the call-out. The last two entries are replaced in
// needlework_call_out_start by the current topic's part.
constexpr int16_t kCallOut[7] = {12241, 12242, 12243, 12274, 12275, 12340, 12341};
// Indexed by mannequin number modulo 4, so both groups share the same four strings.
constexpr int16_t kPopularityStrings[4] = {1740, 1739, 1738, 1737};
// The clothing code of a villager who shows a mannequin's design; the style byte then tells which
// of mannequins 0-3 it is.
constexpr uint16_t kDesignCloth = 0xFE20;

NeedleworkTopic g_topic{};

// ---- Records -------------------------------------------------------------------------------

uint8_t* player() { return common_data.rt.player_record; }

struct VisitRecord {
    uint16_t year;
    uint8_t month, day, days;
};
// Without a player record all fields stay zero, which reads as no visit yet. The year is copied
// with memcpy because the record is plain bytes.
VisitRecord visit_record() {
    VisitRecord v{};
    if (const uint8_t* r = player()) {
        std::memcpy(&v.year, r + kPrShopVisit, 2);
        v.month = r[kPrShopVisit + 2];
        v.day = r[kPrShopVisit + 3];
        v.days = r[kPrShopVisit + 4];
    }
    return v;
}
bool visited_today(const VisitRecord& v) {
    const RtcDateTime& now = game_clock().now;
    return v.year == now.year && v.month == now.month && v.day == now.day;
}

// Codes 0x100 to 0x107 mean that the player wears one of the eight own designs; the low digit is
// the slot.
uint16_t worn_code() {
    uint16_t code = 0;
    if (const uint8_t* r = player()) std::memcpy(&code, r + kPrClothing, 2);
    return code;
}
original_design* player_design(int32_t slot) {
    uint8_t* r = player();
    // Null without a record or for a slot outside 0-7, so callers test the result before they
    // copy.
    return r != nullptr && slot >= 0 && slot < 8 ? reinterpret_cast<original_design*>(r + kPrDesigns) + slot : nullptr;
}

// ---- Message window ------------------------------------------------------------------------

message_window* window() { return mMsg_get_window(); }
bool board() { return demo_board_get(4, 9) != 0; }
void board_clear() { demo_board_set(4, 9, 0); }
bool at_continue() { return mMsg_is_waiting_at_continue(window()) != 0; }
bool board_and_continue() {
    if (!board() || !at_continue()) return false;
    board_clear();
    return true;
}
int32_t answer() { return choice_selected_answer(choice_get_window()); }
void now(int32_t n) {
    mMsg_change_message_now(window(), n);
    mMsg_request_advance(window());
    mMsg_resume_from_suspend(window());
}
// Swaps the message but leaves the window suspended. The caller must resume it later, which lets
// the player dress again before the text shows.
void at_once(int32_t n) { mMsg_change_message_now(window(), n); }
void next(int32_t n) { mMsg_set_next_message(window(), n); }
void hide() { mMsg_hide_keep_state(window()); }
void advance_resume() {
    mMsg_request_advance(window());
    mMsg_resume_from_suspend(window());
}

// ---- The actors ----------------------------------------------------------------------------

bool is_clerk(const Actor* a) { return a->name_id == kNeedleworkClerk; }

void walk_to(Actor* actor, const Actor* to) {
    if (to != nullptr) npc_set_walk_target(actor, to->world.pos.x, to->world.pos.z);
}
// The talk camera on two actors: the partner (or the player) and the one who speaks.
void look_at_pair(PlayState* play, Actor* partner, Actor* speaker) {
    if (play != nullptr && partner != nullptr && speaker != nullptr)
        camera_request_kind9_level(play, partner, speaker, 5);
}
void raise_counters(Actor* actor, PlayState* play) {
    needlework_of(actor)->talk_counter++;
    // Both actors' counters move together, so each can tell how far the shared story has come. The
    // partner may be absent.
    if (Actor* partner = needlework_partner(actor, play)) needlework_of(partner)->talk_counter++;
}
void clear_counters(Actor* actor, PlayState* play) {
    needlework_of(actor)->talk_counter = 0;
    if (Actor* partner = needlework_partner(actor, play)) needlework_of(partner)->talk_counter = 0;
}

void sewing_off() {
    sewing_machine_service_table* s = service_table_pointers().sewing_service;
    if (s == nullptr) return;
    if (s->stop_machine != nullptr) s->stop_machine(s);
    if (s->stop_cloth != nullptr) s->stop_cloth(s);
}

// ---- Menus ---------------------------------------------------------------------------------

submenu_manager* menu(PlayState* play) { return play != nullptr ? &play->submenu : nullptr; }

bool menu_closed(NeedleworkClerk* n, PlayState* play) { return needlework_menu_closed(n, play); }
// The list entry holds 0xFFFF when a design was picked, and its slot field then holds the display
// position. Needs a play state; callers test menu_closed first, which is false without one.
bool chosen(PlayState* play) { return menu(play)->handover_list[0].item == 0xFFFF; }
int32_t chosen_position(PlayState* play) { return menu(play)->handover_list[0].slot; }

void design_window(PlayState* play, int32_t arg_a, int32_t arg_b, int64_t extra) {
    if (submenu_manager* m = menu(play)) submenu_set_request(m, 23, arg_a, arg_b, nullptr, extra);
}

// ---- Mannequins ----------------------------------------------------------------------------

bool shows_mannequin(const uint8_t* record, int32_t m) {
    if (npc_record_is_free(record)) return false;
    if (m < 4) {
        uint16_t clothing = 0;
        std::memcpy(&clothing, record + kVrClothing, 2);
        return clothing == kDesignCloth && record[kVrClothingStyle] == m;
    }
    const uint8_t b = record[kVrAccessory];
    // The second group is matched by two bytes: mannequin 5 is found as 0x25 and also as 0x21.
    return b == 0x20 + m || b == 0x20 + (m % 4);
}

void popularity_words(int32_t group, const NeedleworkPopularity& p) {
    uint8_t text[16];
    std::memset(text, ' ', sizeof text);
    string_get(text, 16, kPopularityStrings[p.leader % 4]);
    // Each group writes its own insert slots, 2 and 0 or 3 and 1, so the words of one never
    // overwrite those of the other.
    mMsg_set_insert_item(window(), group == 0 ? 2 : 3, text, 16);
    mMsg_set_insert_item(window(), group == 0 ? 0 : 1, needlework_mannequin_design(p.leader)->name, 16);
}

// ---- Talk states ---------------------------------------------------------------------------

void go(NeedleworkClerk* n, int32_t state) { needlework_set_talk_state(n, state); }

// A player who wears the design slot dresses again through the states from `dress`; else the
// shop menu's ending.
void after_design(NeedleworkClerk* n, int32_t slot, int32_t dress) {
    // With slot 3, for example, this tests for 0x103. The dress states resume the window
    // themselves, so only the other path does it here.
    if (worn_code() == 0x100 + slot) return go(n, dress);
    advance_resume();
    go(n, 65);
}

void shop_menu(Actor* actor, NeedleworkClerk* n, PlayState* play) {
    if (!board_and_continue()) return;
    switch (answer()) {
    case 0: go(n, 12); break;
    case 1:
        // Visitors are turned away from the design storage with 12270 and stay in the menu.
        if (mLd_player_is_visitor()) {
            next(12270);
            go(n, 1);
        } else {
            go(n, 55);
        }
        break;
    case 2: {
        const NeedleworkPopularity p = needlework_popularity(0);
        // The words go in before the message that uses them is set. State 44 does the same for the
        // second group.
        popularity_words(0, p);
        next(p.message);
        go(n, 44);
        break;
    }
    case 3:
        // Once this is set, later talks with the clerk open with 12293 instead of 12244.
        needlework_flag_test_set(kNeedleworkIntroduced);
        go(n, 4);
        break;
    case 4: go(n, 2); break;
    case 5: go(n, 65); break;
    default: break;
    }
    (void)actor;
    (void)play;
}

// Serves the ends of three runs: 24 swaps the player's design with the mannequin's, 28 gives the
// mannequin a copy, and 32 copies the mannequin's design over the chosen one.
void mannequin_exchange(Actor* actor, NeedleworkClerk* n, PlayState* play) {
    if (!menu_closed(n, play)) return;
    const int32_t state = n->talk_state;
    if (!chosen(play)) {
        now(12277);
        return go(n, 65);
    }
    // The menu gives a display position, which must be turned into the record slot before
    // player_design can use it.
    const int32_t slot = submenu_design_byte(menu(play), chosen_position(play));
    original_design* design = player_design(slot);
    const int32_t m = n->mannequin;
    mannequin_service_table* service = service_table_pointers().mannequin_service;
    if (state == 32) {
        at_once(12281);
        if (design != nullptr) std::memcpy(design, needlework_mannequin_design(m), kDesignBytes);
        // The chosen slot has new contents, so a player who wears it must be dressed again. The
        // mannequin keeps its design, so the villagers are left alone.
        return after_design(n, slot, 47);
    }
    if (state == 24) {
        at_once(12282);
        if (service != nullptr) {
            const auto swap = m < 4 ? service->swap_clothes.procedure : service->swap_umbrella.procedure;
            // The service numbers mannequins 0-3 within each group, so mannequin 6 becomes number
            // 2 of the umbrella group.
            if (swap != nullptr) swap(m % 4, slot);
        }
        // The mannequin's design has changed, so villagers who showed it go back to their
        // defaults.
        needlework_undress_villagers(m);
        return after_design(n, slot, 47);
    }
    now(12280); // 28: the mannequin wears a copy, the player keeps the design
    if (service != nullptr && design != nullptr) {
        const auto dress = m < 4 ? service->show_clothes.procedure : service->show_umbrella.procedure;
        if (dress != nullptr) dress(m % 4, reinterpret_cast<const uint8_t*>(design));
    }
    needlework_undress_villagers(m);
    go(n, 65);
    (void)actor;
}

void leave_shop(PlayState* play) {
    // Any result but 1 means that the change was not accepted; state 46 then asks again on the
    // next frame.
    if (play == nullptr || scene_request_change(play, &scene_return_record, 1) != 1) return;
    player_lib_request_service_2(play);
    sound_set_scene_mode(14);
    bgm_talk_end();
    bgm_start_kind1(405);
}

void talk_state(Actor* actor, PlayState* play) {
    NeedleworkClerk* n = needlework_of(actor);
    const int32_t state = n->talk_state;
    // Must come first: the numbers handled there, such as 2 and 34 to 43, have no case below.
    if (needlework_link_state(actor, play, state)) return;
    switch (state) {
    case 0:
    case 1: shop_menu(actor, n, play); break;
    case 4:
        if (!board_and_continue()) break;
        if (answer() == 0) go(n, 5);
        if (answer() == 1) go(n, 65);
        break;
    case 5:
        if (!board()) break;
        board_clear();
        // States 5 to 8 are the introduction of the two characters: the camera turns to the
        // partner here and back to the player in state 8.
        look_at_pair(play, needlework_partner(actor, play), actor);
        if (is_clerk(actor)) walk_to(actor, needlework_partner(actor, play));
        go(n, 6);
        break;
    case 6:
    case 7:
        if (!board()) break;
        board_clear();
        // State 6 switches the actor to the other character's name and state 7 switches it back.
        // The is_clerk test in state 8 relies on that second switch.
        actor->name_id = actor->name_id == kNeedleworkClerk ? kNeedleworkSeamstress : kNeedleworkClerk;
        go(n, state + 1);
        break;
    case 8:
        if (!board()) break;
        board_clear();
        look_at_pair(play, player_lib_get_actor(play), actor);
        if (is_clerk(actor)) walk_to(actor, player_lib_get_actor(play));
        go(n, 65);
        break;
    case 9:
        if (!board_and_continue()) break;
        demo_set_talk_end_mode(1);
        hide();
        go(n, 10);
        break;
    case 10:
        if (!mMsg_is_suspended(window())) break;
        mMsg_force_close(window());
        go(n, 65);
        raise_counters(actor, play);
        demo_set_end_camera(3);
        // Raised before the test below, which then asks about the part after the coming one. Topic
        // 2 has three parts, so part 1 still has a follower and the seamstress gets row 4; topic 7
        // has two, so she does not.
        g_topic.part++;
        if (actor->name_id == kNeedleworkSeamstress && needlework_topic_has_more()) n->after_row = 4;
        break;
    case 11:
        // Waits until neither kind of talk runs for this actor, then resets the counters for the
        // next story.
        if (!demo_is_running(8, actor) && !demo_is_running(7, actor)) clear_counters(actor, play);
        break;
    case 12:
        if (!board_and_continue()) break;
        if (answer() == 0) {
            // Only a check. The money is taken in state 20, so backing out in state 15 or 16 costs
            // nothing.
            if (player_can_afford(kNeedleworkEditPrice)) {
                go(n, 13);
            } else {
                next(12263);
                go(n, 1);
            }
        } else if (answer() == 1) {
            go(n, 1);
        }
        break;
    case 13:
    case 18:
        if (!board_and_continue()) break;
        hide();
        go(n, state + 1);
        break;
    case 14:
        if (!mMsg_is_suspended(window())) break;
        design_window(play, 0, common_data.rt.player_no, 0);
        go(n, 15);
        break;
    case 15:
        if (!menu_closed(n, play)) break;
        if (chosen(play)) {
            // Kept on the clerk because the next window reuses the handover list for its own
            // result, which state 16 reads.
            n->design_slot = submenu_design_byte(menu(play), chosen_position(play));
            submenu_request_window(menu(play), 25, chosen_position(play), 0);
            go(n, 16);
        } else {
            now(12265);
            go(n, 1);
        }
        break;
    case 16:
        if (!menu_closed(n, play)) break;
        if (menu(play)->handover_list[0].slot == 1) {
            now(12266);
            go(n, 17);
        } else {
            now(12265);
            go(n, 1);
        }
        break;
    case 17:
        // Waits for the resumed window to show before state 18 looks for its continue prompt.
        if (mMsg_is_not_hidden(window())) go(n, 18);
        break;
    case 19:
        if (!mMsg_is_suspended(window())) break;
        // The name is entered into the clerk's own buffer, because the design must stay unchanged
        // until state 20 has taken the payment.
        submenu_request_window_data(menu(play), 4, 5, 0, n->design_name);
        go(n, 20);
        break;
    case 20:
        if (!menu_closed(n, play)) break;
        // Editing is charged only now that the design has its name.
        player_pay(kNeedleworkEditPrice);
        if (original_design* d = player_design(n->design_slot)) std::memcpy(d->name, n->design_name, 16);
        // Renaming and editing a design that is being worn needs the dress states first; 50 then
        // shows the same message 12267.
        if (worn_code() == 0x100 + n->design_slot) {
            go(n, 49);
        } else {
            now(12267);
            go(n, 1);
        }
        break;
    case 21:
        if (!board_and_continue()) break;
        switch (answer()) {
        case 0: go(n, 25); break;
        case 1: go(n, 29); break;
        case 2: go(n, 22); break;
        case 3: go(n, 65); break;
        default: break;
        }
        break;
    case 22:
    case 26:
    case 30:
        // Unlike most waits here this one ignores the board, since the states that lead to it have
        // already cleared it.
        if (!at_continue()) break;
        hide();
        go(n, state + 1);
        break;
    case 23:
    case 27:
    case 31:
        if (!mMsg_is_suspended(window())) break;
        // The last argument tells the window which exchange it serves: 1 for the swap, 0 for
        // giving a copy, 2 for taking one.
        design_window(play, 0, common_data.rt.player_no, state == 23 ? 1 : state == 27 ? 0 : 2);
        go(n, state + 1);
        break;
    case 24:
    case 28:
    case 32: mannequin_exchange(actor, n, play); break;
    case 25:
    case 29:
        if (!board_and_continue()) break;
        if (answer() == 0) go(n, state + 1);
        // From either offer, answer 1 switches to the swap at state 22.
        if (answer() == 1) go(n, 22);
        if (answer() == 2) go(n, 65);
        break;
    case 44: {
        if (!board_and_continue()) break;
        const NeedleworkPopularity p = needlework_popularity(1);
        popularity_words(1, p);
        next(p.message);
        mMsg_request_advance(window());
        go(n, 65);
        break;
    }
    case 45:
        // Reached only by the call-out that keeps the window open at its end; without that setting
        // the window would not wait here to be hidden.
        if (!mMsg_is_end_reached_kept_open(window())) break;
        hide();
        go(n, 46);
        break;
    case 46:
        if (mMsg_is_suspended(window())) leave_shop(play);
        break;
    case 47:
    case 49:
    case 51:
    case 53:
        // Action 101 is waited out twice: before the dress request here, and in the following
        // state before the talk goes on.
        if (player_lib_action(play) == 101) break;
        player_lib_request_27(play, kDesignCloth, worn_code(), 0);
        go(n, state + 1);
        break;
    case 48:
    case 50:
    case 52:
    case 54:
        if (player_lib_action(play) == 101) break;
        advance_resume();
        // The four pairs differ only in how they end. After 48 the message is already in place
        // from mannequin_exchange, so nothing is set.
        if (state == 48) {
            go(n, 65);
        } else if (state == 50) {
            at_once(12267);
            go(n, 1);
        } else {
            next(state == 52 ? 12272 : 12303);
            go(n, 1);
        }
        break;
    case 55:
        if (!board_and_continue()) break;
        hide();
        go(n, 56);
        break;
    case 56:
        if (!mMsg_is_suspended(window())) break;
        design_window(play, 2, 0, 0);
        go(n, 57);
        break;
    case 57:
        if (!menu_closed(n, play)) break;
        // If the storage moved the design being worn, the player dresses again first; both ways
        // end with 12272 and the shop menu.
        if (design_storage_worn_moved()) {
            go(n, 51);
        } else {
            next(12272);
            advance_resume();
            go(n, 1);
        }
        break;
    case 60:
        // The last part of topic 9 starts facing the partner; at this signal the actor walks to
        // the player and the camera follows.
        if (!board()) break;
        board_clear();
        go(n, 11);
        walk_to(actor, player_lib_get_actor(play));
        look_at_pair(play, player_lib_get_actor(play), actor);
        break;
    default: break;
    }
}

} // namespace

original_design* needlework_mannequin_design(int32_t m) {
    // The mask wraps the index, so the result lies within the eight stored designs.
    return reinterpret_cast<original_design*>(common_data.save.designs[m & 7]);
}

NeedleworkTopic& needlework_topic(void) { return g_topic; }

bool needlework_menu_closed(NeedleworkClerk* n, PlayState* play) {
    submenu_manager* m = menu(play);
    if (m == nullptr) return false;
    // A requested menu is not open at once, so closed counts only after it was seen open.
    // needlework_set_talk_state clears the mark for each new state.
    if (m->menu_open) n->menu_seen = 1;
    return n->menu_seen && !m->menu_open;
}

// Must run before needlework_count_visit for the same talk. Once today is counted, first_today is
// false and the day's opening topic would not come up.
void needlework_choose_topic(void) {
    const VisitRecord v = visit_record();
    const bool first_today = !visited_today(v);
    // Today is added when it is not yet counted, so a stored 3 makes 4 on the first talk of a new
    // day.
    const int32_t days = v.days + (first_today ? 1 : 0);
    if (mLd_player_is_visitor() || days < 4) {
        g_topic.topic = static_cast<uint8_t>(random_below(5));
    } else if (days <= 7) {
        constexpr uint8_t kFirst[4] = {5, 9, 13, 17}, kLater[4] = {6, 10, 14, 18};
        // Each of days 4 to 7 has one opening topic and three for later talks. Day 4 opens with 5
        // and then picks from 6 to 8; day 7 opens with 17 and then picks from 18 to 20.
        g_topic.topic = first_today ? kFirst[days - 4] : static_cast<uint8_t>(kLater[days - 4] + random_below(3));
    } else {
        g_topic.topic = static_cast<uint8_t>(21 + random_below(3));
    }
    if (g_topic.topic >= 24) g_topic.topic = 23;
    g_topic.part = 0;
}

int32_t needlework_topic_part(void) {
    return g_topic.part <= 2 && g_topic.topic < 24 ? kTopicParts[g_topic.topic][g_topic.part] : 0;
}

bool needlework_topic_has_more(void) {
    // The limit of 1 keeps part + 1 inside the three columns of the table.
    return g_topic.part <= 1 && g_topic.topic < 24 && kTopicParts[g_topic.topic][g_topic.part + 1] != 0;
}

void needlework_count_visit(void) {
    uint8_t* r = player();
    if (r == nullptr || mLd_player_is_visitor()) return;
    const VisitRecord v = visit_record();
    // A day counts once, however many talks it holds. Days without a visit do not reset the count.
    if (visited_today(v)) return;
    const RtcDateTime& now = game_clock().now;
    const uint16_t year = now.year;
    std::memcpy(r + kPrShopVisit, &year, 2);
    r[kPrShopVisit + 2] = now.month;
    r[kPrShopVisit + 3] = now.day;
    // Stops at 10, which keeps the highest band of topics.
    if (r[kPrShopVisit + 4] < 10) r[kPrShopVisit + 4]++;
}

NeedleworkPopularity needlework_popularity(int32_t group) {
    const int32_t first = group == 0 ? 0 : 4;
    const auto count = [](int32_t m) {
        int32_t c = 0;
        for (int32_t i = 0; i < kTownVillagers; i++) c += shows_mannequin(npc_town_record(i), m) ? 1 : 0;
        return c;
    };
    NeedleworkPopularity p{};
    p.leader = first + random_below(4);
    p.count = count(p.leader);
    for (int32_t m = first; m < first + 4; m++) {
        const int32_t c = count(m);
        // Only a higher count takes the lead, so a tie stays with the random start if it is among
        // the best. With counts 1, 3, 3, 0, a start at 2 keeps 2, while a start at 0 ends at 1.
        if (c > p.count) {
            p.leader = m;
            p.count = c;
        }
    }
    const int32_t base = group == 0 ? 12249 : 12253;
    // Four messages per group: five or more villagers, two to four, one, none. Three villagers in
    // the second group give 12254.
    p.message = p.count >= 5 ? base : p.count >= 2 ? base + 1 : p.count == 1 ? base + 2 : base + 3;
    return p;
}

void needlework_undress_villagers(int32_t m) {
    for (int32_t i = 0; i < kTownVillagers; i++) {
        uint8_t* r = npc_town_record(i);
        if (!shows_mannequin(r, m)) continue;
        if (m < 4)
            npc_record_reset_clothing(r);
        else
            npc_record_reset_accessory(r);
    }
}

// States must be changed through here: a menu_seen left over from the last state would make the
// next menu look closed before it opens.
void needlework_set_talk_state(NeedleworkClerk* n, int32_t state) {
    n->talk_state = static_cast<uint8_t>(state);
    n->link_retries = 0;
    n->menu_seen = 0;
}

void needlework_talk_state_step(Actor* actor, PlayState* play) { talk_state(actor, play); }

void needlework_player_start(Actor* actor, PlayState* play) {
    NeedleworkClerk* n = needlework_of(actor);
    first_meeting_service_table* meeting = service_table_pointers().first_meeting;
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
    int32_t message = 0;
    // On entry talk_state says who is being spoken to, 2 for the seamstress, and is then replaced
    // by the first state of the conversation.
    if (n->talk_state == 2) {
        // Without the meeting service the character counts as already met, so the talk goes on
        // normally.
        if (meeting == nullptr || meeting->seen(kNeedleworkSeamstress)) {
            needlework_choose_topic();
            message = needlework_topic_part();
            go(n, needlework_topic_has_more() ? 9 : 11);
        } else {
            message = meeting->message(kNeedleworkSeamstress, 1);
            go(n, 11);
        }
    } else {
        if (meeting == nullptr || meeting->seen(kNeedleworkClerk)) {
            // Starts the mannequin countdown only for a player the clerk has already met.
            n->mannequin_countdown = 10;
            n->mannequin_accumulator = 0.0f;
            const bool introduced = (common_data.rt.needlework_flags & kNeedleworkIntroduced) != 0;
            message = introduced ? 12293 : 12244;
            go(n, introduced ? 1 : 0);
        } else {
            message = meeting->message(kNeedleworkClerk, 1);
            go(n, 65);
        }
        walk_to(actor, player_lib_get_actor(play));
    }
    n->npc.talk_pose_mode = 2;
    demo_set_talk_message(message);
}

void needlework_call_out_start(Actor* actor, PlayState* play) {
    NeedleworkClerk* n = needlework_of(actor);
    const int32_t state = n->talk_state;
    // Read from the state on entry, before the cases below replace it. A state beyond 6 falls back
    // to the first message.
    int32_t message = state >= 0 && state < 7 ? kCallOut[state] : kCallOut[0];
    needlework_flag_test_set(kNeedleworkCalledOut);
    switch (state) {
    case 2:
        go(n, 45);
        // Keeps the last page up so that states 45 and 46 can hide the window and change the
        // scene.
        mMsg_keep_open_at_end(window());
        demo_set_talk_turn_param(0);
        demo_set_talk_camera(1);
        break;
    case 3:
    case 4:
        go(n, 21);
        demo_set_talk_turn_param(1);
        demo_set_talk_camera(3);
        break;
    case 5:
        // State 10 has already moved on to this part, so the question is whether yet another
        // follows: 9 hands the story on, 11 ends it.
        go(n, needlework_topic_has_more() ? 9 : 11);
        demo_set_talk_turn_param(1);
        demo_set_talk_camera(3);
        look_at_pair(play, needlework_partner(actor, play), actor);
        message = needlework_topic_part();
        n->npc.talk_pose_mode = 2;
        break;
    case 6:
        demo_set_talk_turn_param(1);
        demo_set_talk_camera(3);
        // Topic 9 ends with a part told to the partner first; state 60 later turns the actor to
        // the player.
        if (g_topic.topic == 9) {
            go(n, 60);
            walk_to(actor, needlework_partner(actor, play));
        } else {
            go(n, 11);
            look_at_pair(play, player_lib_get_actor(play), actor);
        }
        message = needlework_topic_part();
        n->npc.talk_pose_mode = 2;
        break;
    default:
        go(n, 65);
        demo_set_talk_turn_param(1);
        demo_set_talk_camera(3);
        break;
    }
    demo_set_talk_message(message);
}

int32_t needlework_talk_start_proc(Actor* actor, PlayState* play) {
    NeedleworkClerk* n = needlework_of(actor);
    // Replaced so that no new talk is requested while this one runs.
    n->npc.talk_request = &special_no_talk;
    demo_set_talker_ready();
    for (int32_t slot = 0; slot < 2; slot++) {
        uint8_t text[8];
        std::memset(text, ' ', sizeof text);
        string_get(text, 8, 1749 + slot);
        mMsg_set_insert_word(window(), slot, text, 8);
    }
    if (is_clerk(actor)) {
        // In states 9 and 11 a topic is being told, so the clerk is not sent to the player.
        if (n->talk_state != 9 && n->talk_state != 11) walk_to(actor, player_lib_get_actor(play));
        return 1;
    }
    if (actor->name_id != kNeedleworkSeamstress) return 1;
    if (Actor* partner = needlework_partner(actor, play)) {
        NeedleworkClerk* p = needlework_of(partner);
        // Only 0 and 2 are raised. The first part takes the partner to 1, state 10 to 2 and the
        // next start to 3, so a repeated start at 1 or 3 adds nothing.
        if (p->talk_counter == 0 || p->talk_counter == 2) p->talk_counter++;
    }
    needlework_count_visit();
    // Read after the count above, so the fifth visit day itself already brings the seamstress to
    // the player. State 60 is left out because its walk goes to the partner first.
    if (visit_record().days >= 5 && !mLd_player_is_visitor() && n->talk_state != 60)
        walk_to(actor, player_lib_get_actor(play));
    if (n->think_row == 3) {
        sewing_off();
        // Notes that the machine was stopped for this talk, so that the sewing can be taken up
        // again afterwards.
        n->sewing_restart = 1;
        n->npc.fixed_play_speed = 0.5f;
        n->npc.has_fixed_play_speed = 0;
    }
    return 1;
}
