/*
 * Runs a visitor who offers to plan a bridge in the block where he stands and otherwise hands out
 * tips. The constructor attaches the event's tip slot and asks for deletion at once when a plan
 * already exists. In a talk, bridge_planner_talk_start picks the opening message and the process,
 * and talk_step then runs that process until request 7 has ended. The processes wait for a signal
 * in demo cell (4, 9). The plan and the tip number are kept outside the actor.
 */
#include "actor/special/ac_bridge_planner.h"

#include "actor/special/special_frame.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_font.h"
#include "game/m_message.h"
#include "game/m_time.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr int32_t kTips = 5;

message_window* window() { return mMsg_get_window(); }
// Truncation gives 0 to count - 1 while the random number stays below 1: for 5 tips, 0.5 becomes
// 2.
int32_t draw_of(int32_t count) { return static_cast<int32_t>(random_float01() * static_cast<float>(count)); }
bool visitor_player() { return common_data.rt.player_no == 4; }

void insert_day(int32_t day) {
    uint8_t text[16];
    font_number_to_text(text, 16, day, 16, 1, 0, 0);
    mMsg_set_insert_word(0, text, 16);
}

void tip(bridge_planner* p) {
    if (p->tips == nullptr) return;
    // The 0x80 bit of the river counter picks between two runs of five messages, 12103-12107 and
    // 12089-12093.
    const int32_t base = (event_manager_words().river_counter & 0x80) != 0 ? 12103 : 12089;
    mMsg_set_next_message(window(), base + p->tips->tip);
    // The slot remembers the tip for next time; 4 wraps to 0 so the number stays inside the five
    // messages.
    p->tips->tip = static_cast<uint8_t>(p->tips->tip + 1 < kTips ? p->tips->tip + 1 : 0);
}

void plan(bridge_planner* p) {
    EventBridgePlan& bridge = event_bridge_plan();
    bridge.flags |= kBridgePlanned;
    // The day is added to a copy of the clock, which itself must not move.
    RtcDateTime tomorrow = game_clock().now;
    rtc_add_days(&tomorrow, 1);
    bridge.date = PackedDate{tomorrow.year, tomorrow.month, tomorrow.day};
    const Actor* self = npc_base(&p->npc);
    bridge.column = static_cast<uint8_t>(self->block_x);
    bridge.row = static_cast<uint8_t>(self->block_z);
    insert_day(tomorrow.day);
}

// The signal of the text at a continue code; taken (the cell cleared) when it came.
bool signal_taken() {
    if (demo_board_get(4, 9) != 1 || !mMsg_is_waiting_at_continue(window())) return false;
    demo_board_set(4, 9, 0);
    return true;
}

void offer(bridge_planner* p) {
    if (!signal_taken()) return;
    // Cleared before the answer is looked at, so every answer ends the offer except the one that
    // sets process 2.
    p->process = 0;
    switch (choice_selected_answer(choice_get_window())) {
    case 0:
        // After the hour's greeting the tip follows at once; after the repeat greeting it waits
        // for a second signal.
        if (p->first_talk == 0)
            p->process = 2;
        else
            tip(p);
        break;
    case 1: plan(p); break;
    default: break;
    }
}

void talk_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &bridge_planner_talk_start); }

int32_t talk_ready(Actor*, PlayState*) {
    // Player number 4 is left out here and in the talk's start, so he does not get the repeat
    // greeting.
    if (!visitor_player()) common_data.rt.visitor_flags |= kPlannerTalked;
    demo_set_talker_ready();
    return 1;
}

int32_t talk_step(Actor* actor) {
    bridge_planner_step(bridge_planner_of(actor));
    return demo_is_running(7, actor) ? 0 : 1;
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw, 4, &talk_offer, &talk_ready, &talk_step};

void planner_ct(Actor* actor, PlayState* play) {
    auto* tips = reinterpret_cast<planner_tip_slot*>(event_slot_data(kBridgePlannerEvent, kBridgePlannerSlotKind));
    if (!special_framework_ct(actor, play, &kRecord, nullptr)) return;
    bridge_planner* p = bridge_planner_of(actor);
    p->npc.chat_cooldown = -1.0f;
    p->npc.carry_index = 3;
    p->process = 0;
    p->first_talk = 0;
    // Only a newly opened slot gets a random first tip; an existing one goes on from its stored
    // number. If opening fails, tips stays null and tip() leaves the message alone.
    if (tips == nullptr) {
        tips = reinterpret_cast<planner_tip_slot*>(event_slot_open(kBridgePlannerEvent, kBridgePlannerSlotKind));
        if (tips != nullptr) {
            tips->unused = 0;
            tips->tip = static_cast<uint8_t>(draw_of(kTips));
        }
    }
    p->tips = tips;
    if ((event_bridge_plan().flags & kBridgePlanned) != 0) m_actor_delete_request(actor);
}

void planner_dt(Actor* actor, PlayState* play) {
    event_slot_c_store_position(kBridgePlannerEvent, actor);
    special_profile_dt(actor, play);
}

} // namespace

int32_t bridge_planner_greeting(int32_t hour) {
    if (hour >= 6 && hour <= 9) return 12083;
    if (hour >= 10 && hour <= 16) return 12084;
    if (hour >= 17 && hour <= 22) return 12085;
    // Hour 23 and hours 0 to 5 end up here.
    return 12086;
}

void bridge_planner_talk_start(Actor* actor, PlayState*) {
    bridge_planner* p = bridge_planner_of(actor);
    p->process = 0;
    const EventBridgePlan& bridge = event_bridge_plan();
    // With a plan made the process stays 0, so the talk makes no offer and only gives the day, in
    // one of messages 12100-12102.
    if ((bridge.flags & kBridgePlanned) != 0) {
        insert_day(bridge.date.day);
        demo_set_talk_message(12100 + draw_of(3));
        return;
    }
    p->process = 1;
    if (!visitor_player() && (common_data.rt.visitor_flags & kPlannerTalked) != 0) {
        p->first_talk = 0;
        demo_set_talk_message(12094);
        return;
    }
    p->first_talk = 1;
    demo_set_talk_message(bridge_planner_greeting(game_clock().now.hour));
}

void bridge_planner_step(bridge_planner* p) {
    switch (p->process) {
    case 1: offer(p); break;
    case 2:
        if (signal_taken()) {
            p->process = 0;
            tip(p);
        }
        break;
    default: break;
    }
}

const ActorProfile bridge_planner_profile = {kBridgePlannerProfile,
                                             kPartVillagers,
                                             0,
                                             static_cast<int16_t>(kBridgePlannerId),
                                             3,
                                             sizeof(bridge_planner),
                                             &planner_ct,
                                             &planner_dt,
                                             &special_profile_move,
                                             &special_draw_nothing,
                                             &special_profile_save};

void install_bridge_planner(void) { m_actor_register_profile(kBridgePlannerProfile, &bridge_planner_profile); }
