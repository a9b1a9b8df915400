#include "actor/shop/ac_lottery_clerk.h"

#include <cstdlib>

#include "actor/furniture/furniture_manager.h"
#include "actor/special/special_frame.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_land.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_shop.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_furniture.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

namespace {

constexpr float kReachNear = 100.0f;
constexpr float kReachFar = 55.0f;
constexpr int32_t kFacingLimit = 4000;
constexpr uint16_t kCounterMark = 16513;
constexpr uint16_t kSoundBell = 127;

lottery_clerk_actor* clerk(Actor* actor) { return lottery_clerk_of(actor); }
// The prize slots are the month's three featured items of the shop's record, which the shop
// floor shows on lottery days.
uint16_t* prizes() { return shop_record()->featured; }
uint32_t greeting_flag() { return 0x2000000Eu + common_data.rt.player_no; }
PlayState* current_play() { return reinterpret_cast<PlayState*>(game_current_state); }

int32_t player_action(PlayState* play) {
    const PlayerActor* p = player_lib_player(play);
    return p != nullptr ? p->action : -1;
}
int32_t facing_gap(const Actor* actor) { return std::abs(static_cast<int32_t>(actor->angle_to_player)); }
bool can_draw(const lottery_clerk_actor* c) { return lottery_can_draw(player_current(), c->month); }

// ---- Talks ----------------------------------------------------------------------------------

struct TalkRow {
    int32_t message;
    int32_t process;
    int32_t turn;
    int32_t camera;
};
constexpr TalkRow kPlayerTalks[3] = {{4305, 0, 1, 3}, {4319, 6, 1, 3}, {4324, 6, 1, 3}};
constexpr TalkRow kClerkTalks[11] = {{4254, 7, 0, 1}, {4320, 6, 1, 1}, {4313, 3, 1, 3}, {4314, 3, 1, 3},
                                     {4315, 3, 1, 3}, {4309, 1, 1, 3}, {4323, 4, 1, 3}, {4316, 5, 1, 3},
                                     {4317, 2, 1, 3}, {4326, 3, 1, 1}, {2090, 3, 1, 3}};

void set_talk_process(lottery_clerk_actor* c, int32_t n) {
    special_set_talk_proc(&c->think, n);
    if (n == 3) demo_set_talk_end_mode(1);
    if (n == 7) mMsg_keep_open_at_end(mMsg_get_window());
}

void start_talk(lottery_clerk_actor* c, const TalkRow& row) {
    demo_set_talk_message(row.message);
    demo_set_talk_turn_param(row.turn);
    demo_set_talk_camera(row.camera);
    set_talk_process(c, row.process);
}

void start_player_talk(Actor* actor, PlayState*) {
    lottery_clerk_actor* c = clerk(actor);
    const int32_t n = c->think.param[0];
    if (n < 3) start_talk(c, kPlayerTalks[n]);
}

void start_clerk_talk(Actor* actor, PlayState*) {
    lottery_clerk_actor* c = clerk(actor);
    const int32_t n = c->think.param[0];
    if (n >= 11) return;
    if (n >= 2) {
        if (c->npc.voice[0] != 0) c->saved_melody = c->npc.voice[0];
        c->npc.voice[0] = 0;
    }
    start_talk(c, kClerkTalks[n]);
}

void offer_player_talk(Actor* actor, PlayState*) { demo_queue_request(7, actor, &start_player_talk); }
void offer_clerk_talk(Actor* actor, PlayState*) { demo_queue_request(8, actor, &start_clerk_talk); }

// ---- Requests and walks ---------------------------------------------------------------------

void request_stand(Actor* actor) { special_write_request(actor, 4, 0, 2, 1, 0, 0); }
void request_to(Actor* actor, uint8_t kind, int32_t x, int32_t z) {
    special_write_request(actor, 4, kind, 3, 0, static_cast<int16_t>(x), static_cast<int16_t>(z));
}

void start_sequence(lottery_clerk_actor* c, int32_t sequence) {
    if (sequence < 0 || sequence >= kLotterySequences) return;
    c->sequence = static_cast<int16_t>(sequence);
    c->step = 0;
    c->point = static_cast<int16_t>(kLotterySequenceTable[sequence].points[0]);
}

const lottery_point& current_point(const lottery_clerk_actor* c) { return c->points[c->point]; }

// ---- The draw -------------------------------------------------------------------------------

void draw(lottery_clerk_actor* c) {
    const float r = random_float01();
    uint8_t* record = player_current();
    if (record != nullptr) lottery_take_tickets(record, c->month);
    set_talk_process(c, 3);
    c->next_state = kClerkPlayerWalk;
    int32_t result = lottery_result_of(r);
    uint16_t prize = 0;
    // A prize the pockets cannot take stays on display: the draw then counts as no prize.
    if (result < kLotteryNoPrize && !lottery_slot_empty(prizes()[result])) {
        special_insert_item_name(0, prizes()[result]);
        lottery_give_prize(record, prizes(), &result, &prize);
    } else {
        result = kLotteryNoPrize;
    }
    c->result = static_cast<int16_t>(result);
    if (prize != 0) {
        start_sequence(c, 3 * result);
        c->state_after_walk = kClerkPickUp;
    }
}

// ---- Talk processes -------------------------------------------------------------------------

bool talk_demo_runs(Actor* actor) { return demo_is_running(7, actor) || demo_is_running(8, actor); }
int32_t chosen_answer() { return choice_selected_answer(choice_get_window()); }

void talk_offer_answer(Actor* actor, PlayState*) {
    lottery_clerk_actor* c = clerk(actor);
    message_window* w = mMsg_get_window();
    if (!mMsg_is_waiting_at_continue(w)) return;
    c->result = static_cast<int16_t>(chosen_answer());
    if (c->result != 0) {
        set_talk_process(c, 6);
        return;
    }
    if (can_draw(c)) {
        mMsg_set_next_message(w, 4308);
        draw(c);
    } else {
        mMsg_set_next_message(w, 4307);
        set_talk_process(c, 6);
    }
}

void talk_no_prize(Actor* actor, PlayState*) {
    lottery_clerk_actor* c = clerk(actor);
    if (demo_board_get(4, 9) != 3) return;
    demo_board_set(4, 9, 0);
    const bool again = can_draw(c);
    mMsg_set_next_message(mMsg_get_window(), again ? 4311 : 4310);
    set_talk_process(c, again ? 2 : 5);
}

void talk_another(Actor* actor, PlayState*) {
    lottery_clerk_actor* c = clerk(actor);
    if (demo_board_get(4, 9) != 2) return;
    if (lottery_service_table* drum = service_table_pointers().lottery_service) drum->clear_ball();
    c->result = static_cast<int16_t>(chosen_answer());
    demo_board_set(4, 9, 0);
    if (c->result == 0)
        draw(c);
    else
        set_talk_process(c, 6);
}

void talk_bell(Actor* actor, PlayState* play) {
    lottery_clerk_actor* c = clerk(actor);
    if (demo_board_get(4, 9) == 1) {
        demo_board_set(4, 9, 0);
        sound_source_se_start(kSoundBell, &actor->world.pos);
    }
    if (talk_demo_runs(actor)) return;
    if (player_action(play) == 74)
        set_talk_process(c, 6);
    else
        player_lib_request_74(play, 0, nullptr);
}

void talk_hand_over(Actor* actor, PlayState*) {
    lottery_clerk_actor* c = clerk(actor);
    const int32_t k = c->result;
    if (k < 0 || k >= kLotteryNoPrize) {
        set_talk_process(c, 3);
        return;
    }
    demo_board_set(4, 1, 2);
    demo_board_set(5, 0, prizes()[k]);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
    prizes()[k] = kLotteryPrizeTaken;
    set_talk_process(c, 3);
    start_sequence(c, c->sequence + 1);
    c->state_after_walk = lottery_prizes_gone(prizes()) || !can_draw(c) ? kClerkDone : kClerkAnother;
}

void talk_stop_drum(Actor* actor, PlayState*) {
    if (talk_demo_runs(actor)) return;
    if (lottery_service_table* drum = service_table_pointers().lottery_service) drum->clear_ball();
}

void talk_nothing(Actor*, PlayState*) {}

void talk_hold_end(Actor* actor, PlayState*) {
    message_window* w = mMsg_get_window();
    if (!mMsg_is_end_reached_kept_open(w)) return;
    mMsg_hide_keep_state(w);
    set_talk_process(clerk(actor), 8);
}

void talk_leave(Actor*, PlayState* play) {
    if (!mMsg_is_suspended(mMsg_get_window())) return;
    // Another scene change under way: asked again next frame.
    if (play->transition_request != 0 || play->transition_state != 0) return;
    if (scene_request_change(play, &scene_return_record, 1) != 1) return;
    sound_set_scene_mode(14);
    bgm_talk_end();
    bgm_start_kind1(405);
}

constexpr SpecialProc kTalkProcs[9] = {&talk_offer_answer, &talk_no_prize, &talk_another,  &talk_bell, &talk_hand_over,
                                       &talk_stop_drum,    &talk_nothing,  &talk_hold_end, &talk_leave};

// ---- Think states ---------------------------------------------------------------------------

void choose_first_state(Actor* actor, PlayState* play) {
    if (!mLd_player_is_visitor() && event_flag_test(greeting_flag())) {
        lottery_clerk_set_state(actor, play, kClerkGreet);
        return;
    }
    actor->talk_range = kReachFar;
    if (lottery_prizes_gone(prizes())) {
        lottery_clerk_set_state(actor, play, kClerkIdleGone);
    } else if (facing_gap(actor) < kFacingLimit) {
        actor->talk_range = kReachNear;
        lottery_clerk_set_state(actor, play, kClerkIdleNear);
    } else {
        lottery_clerk_set_state(actor, play, kClerkIdleFar);
    }
}

// The player at the counter's mark calls the clerk out; a press on a prize on display draws a
// remark, with a ten-frame pause after each.
void counter_check(Actor* actor, PlayState* play) {
    lottery_clerk_actor* c = clerk(actor);
    PlayerActor* p = player_lib_player(play);
    shop_goods_service* goods = service_table_pointers().shop_goods;
    if (goods != nullptr && p != nullptr && p->front_item == kCounterMark) {
        lottery_clerk_set_state(actor, play, kClerkCallOut);
        return;
    }
    if (c->press_cooldown > 0) {
        c->press_cooldown--;
        return;
    }
    if (goods == nullptr || p == nullptr || !p->action_button_pressed) return;
    int32_t ux = 0, uz = 0;
    const Vec3f front = {p->front_position[0], p->front_position[1], p->front_position[2]};
    field_pos_to_unit(&ux, &uz, &front);
    const uint16_t g = goods->item_at_unit != nullptr ? goods->item_at_unit(ux, uz) : 0;
    if (g == 0 || g == kLotteryPrizeTaken || g == 0xFFFF) return;
    lottery_clerk_set_state(actor, play, kClerkPrizeRemark);
    c->press_cooldown = 10;
}

void step_idle_near(Actor* actor, PlayState* play) {
    if (facing_gap(actor) > kFacingLimit) {
        lottery_clerk_set_state(actor, play, kClerkIdleFar);
        actor->talk_range = kReachFar;
    }
    counter_check(actor, play);
}

void step_idle_gone(Actor* actor, PlayState* play) {
    actor->talk_range = facing_gap(actor) <= kFacingLimit ? kReachNear : kReachFar;
    counter_check(actor, play);
}

void step_idle_far(Actor* actor, PlayState* play) {
    if (facing_gap(actor) < kFacingLimit) {
        lottery_clerk_set_state(actor, play, kClerkIdleNear);
        actor->talk_range = kReachNear;
    }
    counter_check(actor, play);
}

void step_rechoose(Actor* actor, PlayState* play) {
    if (clerk(actor)->npc.action_kind == 3) choose_first_state(actor, play);
}

void step_walk_leg(Actor* actor, PlayState* play) {
    lottery_clerk_actor* c = clerk(actor);
    const uint8_t kind = c->npc.action_kind;
    if (kind != 0 && kind != 2) return;
    const lottery_sequence& seq = kLotterySequenceTable[c->sequence];
    c->step++;
    if (c->step >= seq.count) {
        lottery_clerk_set_state(actor, play, c->state_after_walk);
        return;
    }
    c->point = static_cast<int16_t>(seq.points[c->step]);
    lottery_clerk_set_state(actor, play, kClerkWalkLeg);
}

void step_walk_start(Actor* actor, PlayState* play) {
    if (clerk(actor)->npc.action_kind == 3) lottery_clerk_set_state(actor, play, kClerkWalkLeg);
}

void step_player_walk(Actor* actor, PlayState* play) {
    const lottery_point& base = clerk(actor)->points[0];
    if (player_action(play) == 75)
        lottery_clerk_set_state(actor, play, kClerkPlayerWalking);
    else
        player_lib_request_75(play, base.x, base.z + 80, 2.0f, 0);
}

void step_player_walking(Actor* actor, PlayState* play) {
    if (player_action(play) != 75) lottery_clerk_set_state(actor, play, kClerkPlayerToCounter);
}

void step_player_to_counter(Actor* actor, PlayState* play) {
    if (player_action(play) == 86) {
        lottery_clerk_set_state(actor, play, kClerkSpin);
        return;
    }
    const lottery_point& base = clerk(actor)->points[0];
    const Vec3f at = {static_cast<float>(base.x), actor->world.pos.y, static_cast<float>(base.z + 78)};
    player_lib_request_go_and_talk(play, &at, 0x8000);
}

void step_spin(Actor* actor, PlayState* play) {
    if (!player_lib_talk_close(play)) return;
    lottery_clerk_set_state(actor, play, kClerkSpinning);
    if (lottery_service_table* drum = service_table_pointers().lottery_service) drum->spin(clerk(actor)->result);
}

void step_spinning(Actor* actor, PlayState* play) {
    if (player_lib_talk_close(play)) return;
    lottery_clerk_set_state(actor, play, kClerkPrizeAnnounced + clerk(actor)->result);
}

// The unit of block (0, 0) that holds the prize.
bool find_prize_unit(uint16_t prize, int32_t* ux, int32_t* uz) {
    const uint16_t* items = field_block_items(0, 0);
    if (items == nullptr) return false;
    for (int32_t i = 0; i < 256; i++)
        if (items[i] == prize) {
            *ux = i % 16;
            *uz = i / 16;
            return true;
        }
    return false;
}

void remove_prize_furniture(lottery_clerk_actor* c) {
    furniture_service_table* f = service_table_pointers().furniture_service;
    if (f == nullptr) return;
    uint16_t code = 0;
    int32_t slot = 0;
    if (f->furniture_at_unit(&code, &slot, c->prize_unit_x, c->prize_unit_z, 0)) f->remove_slot(slot);
}

void step_pick_up(Actor* actor, PlayState* play) {
    lottery_clerk_actor* c = clerk(actor);
    for (int32_t n = graph_frame_steps(&play->state, &c->step_clock); n > 0; n--) {
        if (c->countdown == 10) remove_prize_furniture(c);
        c->countdown--;
        if (c->countdown <= 0) {
            field_set_item_at_unit(kLotteryPrizeTaken, c->prize_unit_x, c->prize_unit_z, 0);
            start_sequence(c, c->sequence + 1);
            c->state_after_walk = kClerkHandOver;
            lottery_clerk_set_state(actor, play, kClerkWalkStart);
            return;
        }
    }
}

void step_greet_end(Actor* actor, PlayState* play) {
    if (player_action(play) == 74)
        player_lib_request_4(play);
    else
        lottery_clerk_set_state(actor, play, kClerkRechoose);
}

void start_stand(Actor* actor, PlayState*) { request_stand(actor); }
void start_rechoose(Actor* actor, PlayState*) {
    request_to(actor, 3, static_cast<int32_t>(actor->world.pos.x), static_cast<int32_t>(actor->world.pos.z) + 10);
}
void start_walk_leg(Actor* actor, PlayState*) {
    const lottery_point& p = current_point(clerk(actor));
    request_to(actor, 2, p.x, p.z);
}
void start_walk_turn(Actor* actor, PlayState*) {
    const lottery_point& p = current_point(clerk(actor));
    request_to(actor, 3, p.x, p.z);
}
void start_pick_up(Actor* actor, PlayState*) {
    lottery_clerk_actor* c = clerk(actor);
    const lottery_point& p = current_point(c);
    request_to(actor, 3, p.x, p.z - 10);
    c->countdown = 20;
    c->step_clock = 0.0f;
    const int32_t k = c->result;
    if (k >= 0 && k < kLotteryNoPrize) find_prize_unit(prizes()[k], &c->prize_unit_x, &c->prize_unit_z);
}
void start_greet(Actor* actor, PlayState*) {
    lottery_clerk_actor* c = clerk(actor);
    start_sequence(c, 9);
    c->state_after_walk = kClerkGreetLeave;
}
void start_greet_leave(Actor* actor, PlayState*) {
    lottery_clerk_actor* c = clerk(actor);
    event_flag_clear(greeting_flag());
    start_sequence(c, 5);
    c->state_after_walk = kClerkGreetEnd;
}

using Row = think_state_wide_row;
constexpr NpcActorProc kNone = &special_no_talk;
constexpr NpcActorProc kP = &offer_player_talk;
constexpr NpcActorProc kC = &offer_clerk_talk;
const Row kThinkRows[kLotteryThinkStates] = {
    {&step_idle_near, &start_stand, kP, 0, 3},          // 0
    {&step_idle_gone, &start_stand, kP, 1, 3},          // 1
    {&step_idle_far, &start_stand, kP, 2, 3},           // 2
    {&step_rechoose, &start_rechoose, kNone, 0, 3},     // 3
    {nullptr, &start_stand, kC, 0, 15},                 // 4
    {nullptr, &start_stand, kC, 1, 3},                  // 5
    {nullptr, &start_stand, kC, 2, 14},                 // 6
    {nullptr, &start_stand, kC, 3, 14},                 // 7
    {nullptr, &start_stand, kC, 4, 14},                 // 8
    {nullptr, &start_stand, kC, 5, 3},                  // 9
    {nullptr, &start_stand, kC, 6, 14},                 // 10
    {nullptr, &start_stand, kC, 7, 3},                  // 11
    {nullptr, &start_stand, kC, 8, 3},                  // 12
    {&step_walk_leg, &start_walk_leg, kNone, 0, 14},    // 13
    {&step_walk_start, &start_walk_turn, kNone, 0, 13}, // 14
    {nullptr, nullptr, kNone, 0, 15},                   // 15
    {&step_player_walk, nullptr, kNone, 0, 16},         // 16
    {&step_player_walking, nullptr, kNone, 0, 17},      // 17
    {&step_player_to_counter, nullptr, kNone, 0, 18},   // 18
    {&step_spin, nullptr, kNone, 0, 19},                // 19
    {&step_spinning, nullptr, kNone, 0, 20},            // 20
    {&step_pick_up, &start_pick_up, kNone, 0, 21},      // 21
    {nullptr, &start_greet, kC, 9, 14},                 // 22
    {nullptr, &start_greet_leave, kC, 10, 14},          // 23
    {&step_greet_end, &start_stand, kNone, 0, 24},      // 24
};
const special_think_table kThinkTable = {nullptr, kThinkRows, kLotteryThinkStates, nullptr, nullptr, nullptr};

// ---- Hooks ----------------------------------------------------------------------------------

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    lottery_clerk_actor* c = clerk(actor);
    if (phase == 0) {
        actor->collision.weight = 254;
        c->npc.think_flags = 0;
        choose_first_state(actor, play);
        c->month = game_clock().now.month;
        return;
    }
    const int32_t s = c->think.state;
    if (s == kClerkGreetEnd || s < kClerkRechoose || c->npc.action_state == kNpcNone) {
        special_run_think_step(actor, play, &c->think);
    } else if (c->npc.action_kind == 2) {
        c->npc.turn_speed = 4096;
    }
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_mode(actor, play, phase, kLotteryClerkProfile, reinterpret_cast<void*>(&own_think));
}

int32_t talk_step(Actor* actor) {
    lottery_clerk_actor* c = clerk(actor);
    PlayState* play = current_play();
    special_run_talk_proc(actor, play, &c->think);
    if (talk_demo_runs(actor)) return 0;
    lottery_clerk_set_state(actor, play, c->next_state);
    if (c->saved_melody != 0) c->npc.voice[0] = static_cast<int16_t>(c->saved_melody);
    return 1;
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw,        5,
                               &special_no_talk,   &special_talk_ready_quiet, &talk_step};

void clerk_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    lottery_clerk_actor* c = clerk(actor);
    c->think = {};
    c->think.talk_procs = kTalkProcs;
    c->think.talk_proc_count = 9;
    int32_t size_class[3];
    for (int32_t k = 0; k < 3; k++) size_class[k] = furniture_item_size_class(prizes()[k]);
    const Actor* player = player_lib_get_actor(play);
    const float px = player != nullptr ? player->world.pos.x : 0.0f;
    const float pz = player != nullptr ? player->world.pos.z : 0.0f;
    lottery_walk_points(c->points, shop_level(), size_class, px, pz);
    c->saved_melody = 0;
}

} // namespace

void lottery_clerk_set_state(Actor* actor, PlayState* play, int32_t n) {
    lottery_clerk_actor* c = clerk(actor);
    if (n < 0 || n >= kLotteryThinkStates) return;
    c->next_state = kThinkRows[n].next_state;
    special_set_think_state(actor, play, &c->think, &kThinkTable, n);
}

const ActorProfile lottery_clerk_profile = {kLotteryClerkProfile,
                                            kPartVillagers,
                                            0,
                                            static_cast<int16_t>(kLotteryClerkId),
                                            3,
                                            sizeof(lottery_clerk_actor),
                                            &clerk_ct,
                                            &special_profile_dt,
                                            &special_profile_move,
                                            &special_draw_nothing,
                                            &special_store_position_save};
