/*
 * Runs the keeper of the tent shop, who greets the visitor, follows him about the room, quotes and
 * sells up to three goods, and takes leave at the exit. keeper_move refreshes the angle to the
 * player and then calls the step of the current state; tent_shop_set_state switches states and
 * runs the new one's start routine at once. Talks are queued as demo requests, and later steps
 * wait on the demo and the message window before moving on. The shop record keeps sales and
 * buyers, while the keeper's own fields hold what was quoted and bought during this visit.
 */
#include "actor/special/ac_tent_shop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "actor/structure/ac_room_sale.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_goods.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr float kRoomPointX = 60.0f, kRoomPointZ = 100.0f;
// The display units of stock items 0, 1 and 2.
constexpr int32_t kDisplayUnits[3][2] = {{2, 2}, {4, 2}, {2, 4}};

tent_shop_keeper* keeper(Actor* actor) { return tent_shop_keeper_of(actor); }
Actor* base(tent_shop_keeper* k) { return &k->npc.head.actor; }
npc_service_table* npc() { return service_table_pointers().npc; }
message_window* window() { return mMsg_get_window(); }
bool demo_of(tent_shop_keeper* k, int32_t type) { return demo_is_running(type, base(k)) != 0; }

// The step scales with the frame factor: 0.5 gives 1024. The floor of 1 keeps the angle moving
// even at a very small factor, where the cast would otherwise cut the step to 0.
int16_t turn_step() { return static_cast<int16_t>(std::max(1.0f, 2048.0f * math_frame_factor())); }
// The heading copies the drawn angle after each step, so he walks the way he is seen to face.
void turn_to(tent_shop_keeper* k, int16_t target) {
    Actor* a = base(k);
    math_chase_angle(&a->shape_angle.y, target, turn_step());
    a->world.angle.y = a->shape_angle.y;
}

bool identity_empty(const uint8_t* identity) {
    for (int32_t i = 0; i < 20; i++)
        if (identity[i] != 0) return false;
    return true;
}

// ---- State starts ---------------------------------------------------------------------------

void set_speeds(tent_shop_keeper* k, float max, float accel, float decel) {
    k->npc.target_speed = max;
    k->npc.acceleration = accel;
    k->npc.deceleration = decel;
}
void start_stop(tent_shop_keeper* k, PlayState*) {
    set_speeds(k, 0.0f, 0.0f, 0.0f);
    base(k)->speed = 0.0f;
}
void start_walk(tent_shop_keeper* k, PlayState*) { set_speeds(k, 1.0f, 0.1f, 0.2f); }
void start_run(tent_shop_keeper* k, PlayState*) { set_speeds(k, 4.0f, 0.4f, 0.8f); }

// The greeting: the visitor recorded; each buyer's purchase told as the current player's or
// another's.
void start_greet(tent_shop_keeper* k, PlayState* play) {
    start_stop(k, play);
    const uint8_t* me = player_current();
    // Without a current player there is no identity to record or compare, so buyer_flags stays 0
    // and the chat uses its general lines.
    if (me == nullptr) return;
    std::memcpy(tent_visitor()->identity, me, 20);
    tent_shop_record* r = tent_shop();
    for (int32_t b = 0; b < 2; b++) {
        if (identity_empty(r->buyer[b])) continue;
        // The visitor's own purchase goes into item slot 2 and sets bit 1; someone else's goes
        // into slot 1 with the buyer's name and sets bit 2. tent_shop_chat_start reads these bits
        // to decide which lines may be used. Two purchases of the same kind share a slot, so the
        // later one is named.
        if (std::memcmp(r->buyer[b], me, 20) == 0) {
            special_insert_item_name(2, r->bought[b]);
            k->buyer_flags |= 1;
        } else {
            special_insert_item_name(1, r->bought[b]);
            mMsg_set_insert_word(window(), 1, r->buyer[b], 8);
            k->buyer_flags |= 2;
        }
    }
}

void start_goodbye_end(tent_shop_keeper* k, PlayState* play) {
    start_stop(k, play);
    // Keeps the window from closing by itself, because step_goodbye_end waits for an end reached
    // with the window still open.
    mMsg_keep_open_at_end(window());
}

using Start = void (*)(tent_shop_keeper* k, PlayState* play);
using Step = void (*)(tent_shop_keeper* k, PlayState* play);

void step_follow(tent_shop_keeper* k, PlayState* play);
void step_to_point(tent_shop_keeper* k, PlayState* play);
void step_turn(tent_shop_keeper* k, PlayState* play);
void step_wait_talk(tent_shop_keeper* k, PlayState* play);
void step_greet(tent_shop_keeper* k, PlayState* play);
void step_price(tent_shop_keeper* k, PlayState* play);
void step_buy(tent_shop_keeper* k, PlayState* play);
void step_goodbye(tent_shop_keeper* k, PlayState* play);
void step_goodbye_end(tent_shop_keeper* k, PlayState* play);
void step_leave(tent_shop_keeper* k, PlayState* play);

struct StateRow {
    Start start;
    Step step;
    int32_t animation;
};
// Indexed by the state number, so the rows must stay in the order of the keeper state constants.
// tent_shop_set_state calls start without a null check, so every row needs one.
constexpr StateRow kStates[kKeeperStates] = {
    {&start_stop, &step_follow, 5},    {&start_walk, &step_follow, 1},  {&start_walk, &step_to_point, 1},
    {&start_run, &step_follow, 0},     {&start_run, &step_to_point, 0}, {&start_stop, &step_turn, 1},
    {&start_stop, &step_wait_talk, 5}, {&start_greet, &step_greet, 5},  {&start_stop, &step_price, 5},
    {&start_stop, &step_buy, 5},       {&start_stop, &step_goodbye, 5}, {&start_goodbye_end, &step_goodbye_end, 5},
    {&start_stop, &step_leave, 5},
};

void greeting_start(Actor*, PlayState*) { demo_set_talk_message(1931); }

// ---- Steps ----------------------------------------------------------------------------------

// Returns 1 when it took the keeper over this frame.
int32_t common_check(tent_shop_keeper* k, PlayState* play) {
    const PlayerActor* p = player_lib_player(play);
    if (p == nullptr) return 0;
    // Tested before any talk, so a visitor facing the exit is seen off even when he presses the
    // button in the same frame.
    if (p->front_item == kRoomExitItem) {
        tent_shop_set_state(k, play, kKeeperGoodbye);
        return 1;
    }
    if (p->action_button_pressed) {
        int32_t ux = 0, uz = 0;
        const Vec3f front{p->front_position[0], p->front_position[1], p->front_position[2]};
        field_pos_to_unit(&ux, &uz, &front);
        const room_sale_service_table* sale = service_table_pointers().room_sale_service;
        const uint16_t item = sale != nullptr ? sale->item_at_unit(ux, uz) : 0xFFFF;
        // Only a good still on offer opens a price talk: room furniture or a good already sold
        // matches no stock entry.
        const uint8_t index = item >= 1 && item <= 0xFFFE ? tent_shop_stock_index(item) : 255;
        if (index != 255) {
            k->stock_index = index;
            demo_queue_request(8, base(k), &tent_shop_price_start);
        }
    }
    int32_t target;
    // The price talk is type 8 and the chat is type 7. While neither is running, the chat is
    // offered anew each frame and the caller carries on with its own movement.
    if (demo_of(k, 8)) {
        target = kKeeperPrice;
    } else if (!demo_of(k, 7)) {
        demo_queue_request(7, base(k), &tent_shop_chat_start);
        return 0;
    } else {
        target = kKeeperWaitTalk;
    }
    if (demo_is_talker_ready()) return 0;
    turn_to(k, k->facing_target);
    // The talk is held back until he faces the player exactly; until then he turns by one step per
    // frame and the caller goes on moving him. The talker is reported ready just after the state
    // has changed.
    if (base(k)->shape_angle.y != k->facing_target) return 0;
    tent_shop_set_state(k, play, target);
    special_talker_ready(base(k));
    return 1;
}

// True when he is more than a quarter turn off. The cast wraps the difference, so 0x7000 against
// -0x7000 counts as 0x2000 and is not off.
bool facing_off(tent_shop_keeper* k) {
    return std::abs(static_cast<int16_t>(base(k)->shape_angle.y - k->facing_target)) > 0x4000;
}

void step_follow(tent_shop_keeper* k, PlayState* play) {
    if (common_check(k, play)) return;
    const int32_t move = tent_shop_movement(k, play);
    // A change of pace comes first, then a large turn, which stops him in the turn state. Smaller
    // errors are corrected while he keeps moving.
    if (move != k->state)
        tent_shop_set_state(k, play, move);
    else if (facing_off(k))
        tent_shop_set_state(k, play, kKeeperTurn);
    else
        turn_to(k, k->facing_target);
}

void step_to_point(tent_shop_keeper* k, PlayState* play) {
    if (common_check(k, play)) return;
    const int32_t move = tent_shop_movement(k, play);
    // tent_shop_movement gives back the current state when there is no player, and that is what
    // keeps him heading for the point.
    if (move != k->state) {
        tent_shop_set_state(k, play, move);
        return;
    }
    const Vec3f point{kRoomPointX, 0.0f, kRoomPointZ};
    const float d = vec3_distance_xz(&base(k)->world.pos, &point);
    // He steers while the squared distance is 200 or more, about 14 units. Closer in he keeps his
    // heading, since the angle to a point almost underfoot swings widely.
    if (d * d >= 200.0f) turn_to(k, vec3_angle_y_to(&base(k)->world.pos, &point));
}

void step_turn(tent_shop_keeper* k, PlayState* play) {
    if (player_lib_player(play) == nullptr) return;
    turn_to(k, k->facing_target);
    // Ends as soon as he is within a quarter turn; step_follow makes up the rest from the standing
    // state.
    if (!facing_off(k)) tent_shop_set_state(k, play, kKeeperStand);
}

void step_wait_talk(tent_shop_keeper* k, PlayState* play) {
    if (!demo_of(k, 8) && !demo_of(k, 7)) tent_shop_set_state(k, play, kKeeperStand);
}

void step_greet(tent_shop_keeper* k, PlayState* play) {
    // The request is repeated each frame until the demo is his. He then reports ready once and
    // leaves the rest to the wait state.
    if (!demo_of(k, 8)) {
        demo_queue_request(8, base(k), &greeting_start);
    } else if (!demo_is_talker_ready()) {
        special_talker_ready(base(k));
        k->npc.voice[0] = 0;
        tent_shop_set_state(k, play, kKeeperWaitTalk);
    }
}

void step_price(tent_shop_keeper* k, PlayState* play) {
    // The answer is read when the window pauses at its continue point. Choice 0 accepts and leads
    // to step_buy, which waits for the next such pause; any other choice refuses.
    if (!mMsg_is_waiting_at_continue(window())) return;
    if (choice_selected_answer(choice_get_window()) == 0) {
        mMsg_set_next_message(window(), 1944 + random_below(5));
        tent_shop_set_state(k, play, kKeeperBuy);
    } else {
        mMsg_set_next_message(window(), 1949);
        tent_shop_set_state(k, play, kKeeperWaitTalk);
    }
}

void step_buy(tent_shop_keeper* k, PlayState* play) {
    if (!mMsg_is_waiting_at_continue(window())) return;
    const uint8_t index = k->stock_index;
    // The item is copied before the good is taken and recorded, so the later calls all work on the
    // same id. An index of 255, no good chosen, gives item 0 and ends in message 1952.
    const uint16_t item = index < 3 ? sale_stock_items()[index] : 0;
    // He asks four times the shop price, the same figure tent_shop_price_start quotes: a good
    // priced at 500 costs 2000. Both places must change together.
    const int32_t price = 4 * shop_item_price(item);
    uint8_t* record = player_current();
    if (item != 0 && record != nullptr && player_can_afford(price)) {
        // Searching for item 0 finds a free pocket. This comes before any payment, so full pockets
        // lead to message 1951 with no money taken and the good still on display.
        const int32_t slot = player_pocket_find(record, 0);
        if (slot < 0) {
            mMsg_set_next_message(window(), 1951);
        } else {
            player_pocket_set(record, slot, item, 0);
            player_pay(price);
            if (const room_sale_service_table* sale = service_table_pointers().room_sale_service)
                sale->take_item(static_cast<uint32_t>(kDisplayUnits[index][0]),
                                static_cast<uint32_t>(kDisplayUnits[index][1]));
            tent_shop_record_sale(item);
            mMsg_set_next_message(window(), 1950);
            // Remembered for the farewell, where it selects message 1938 over 1937.
            k->bought = 1;
        }
    } else {
        mMsg_set_next_message(window(), 1952);
    }
    tent_shop_set_state(k, play, kKeeperWaitTalk);
}

void step_goodbye(tent_shop_keeper* k, PlayState* play) {
    if (!demo_of(k, 8)) {
        demo_queue_request(8, base(k), &tent_shop_goodbye_start);
    } else if (!demo_is_talker_ready()) {
        special_talker_ready(base(k));
        tent_shop_set_state(k, play, kKeeperGoodbyeEnd);
    }
}

void step_goodbye_end(tent_shop_keeper* k, PlayState* play) {
    // The window is hidden but keeps its state, and step_leave then waits for it to be suspended
    // before it asks for the scene change.
    if (!mMsg_is_end_reached_kept_open(window())) return;
    mMsg_hide_keep_state(window());
    tent_shop_set_state(k, play, kKeeperLeave);
}

void step_leave(tent_shop_keeper*, PlayState* play) {
    if (!mMsg_is_suspended(window())) return;
    // Another scene change under way: asked again next frame.
    if (play->transition_request != 0 || play->transition_state != 0) return;
    if (scene_request_change(play, &scene_return_record, 1) != 1) return;
    sound_set_scene_mode(14);
    bgm_start_kind1(405);
    bgm_talk_end();
}

// ---- Procedures -----------------------------------------------------------------------------

void keeper_move(Actor* actor, PlayState* play) {
    tent_shop_keeper* k = keeper(actor);
    npc_service_table* t = npc();
    if (t != nullptr) t->behaviour_begin(actor, play);
    Vec3f push{};
    m_collision_bg_check_actor(&push, actor, 20.0f, 0.0f, 1, 0, 1);
    // Has to be refreshed before the step runs, since the steps turn by it and common_check
    // compares against it. Without a player the last angle stays.
    if (const Actor* player = player_lib_get_actor(play))
        k->facing_target = vec3_angle_y_to(&actor->world.pos, &player->world.pos);
    if (t != nullptr && (demo_of(k, 8) || demo_of(k, 7))) t->apply_demo_orders(actor);
    if (k->step != nullptr) k->step(k, play);
    if (t != nullptr) t->behaviour_end(actor, play);
}

const npc_ct_record kRecord = {&keeper_move, &special_main_draw, 0, &special_no_talk, nullptr, nullptr};

void keeper_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, nullptr)) return;
    tent_shop_keeper* k = keeper(actor);
    // Shown at once: his own step never takes over a requested hidden flag.
    k->npc.hidden = k->npc.requested_hidden = 0;
    k->npc.anime[0].morph = 0.0f;
    k->stock_index = 255;
    k->quoted = 0;
    k->buyer_flags = 0;
    k->bought = 0;
    actor->collision.weight = 50;
    // With no door name recorded he skips the greeting and stands at once. That path clears
    // voice[0] here, because otherwise step_greet does it.
    if (scene_door_data.door_name == 0xFFFF) {
        k->npc.voice[0] = 0;
        tent_shop_set_state(k, play, kKeeperStand);
    } else {
        tent_shop_set_state(k, play, kKeeperGreet);
    }
}

void keeper_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    tent_visitor()->exit = 1;
}

} // namespace

const ActorProfile tent_shop_profile = {kTentShopProfile,
                                        kPartVillagers,
                                        0,
                                        static_cast<int16_t>(kTentShopKeeperId),
                                        3,
                                        sizeof(tent_shop_keeper),
                                        &keeper_ct,
                                        &keeper_dt,
                                        &special_profile_move,
                                        &special_draw_nothing,
                                        &special_profile_save};

void install_tent_shop(void) { m_actor_register_profile(kTentShopProfile, &tent_shop_profile); }

int32_t tent_shop_sold_count(void) { return tent_shop()->sales; }

void tent_shop_set_state(tent_shop_keeper* k, PlayState* play, int32_t state) {
    if (state < 0 || state >= kKeeperStates) return;
    k->state = state;
    // Both state and step are in place before the start routine runs. An unknown state is ignored,
    // and without the service table the state still changes but the animation does not.
    k->step = kStates[state].step;
    kStates[state].start(k, play);
    if (npc_service_table* t = npc()) t->set_animation(base(k), kStates[state].animation, 0);
}

int32_t tent_shop_movement(tent_shop_keeper* k, PlayState* play) {
    const Actor* player = player_lib_get_actor(play);
    if (k->npc.think_flags & 4) return kKeeperStand;
    if (player == nullptr) return k->state;
    const float d = vec3_distance_xz(&base(k)->world.pos, &player->world.pos);
    // Below 60 units he stands, from 60 up to 90 he walks, and from 90 on he runs: at 75 he walks
    // with a top speed of 1. Flag 4 makes him stand at any distance.
    if (d < 60.0f) return kKeeperStand;
    return d < 90.0f ? kKeeperWalk : kKeeperRun;
}

uint8_t tent_shop_stock_index(uint16_t item) {
    // Item 0 is turned away first, because it would otherwise match a stock entry that is itself
    // 0.
    if (item == 0) return 255;
    for (uint8_t i = 0; i < 3; i++)
        if (sale_stock_items()[i] == item) return i;
    return 255;
}

void tent_shop_record_sale(uint16_t item) {
    tent_shop_record* r = tent_shop();
    // The first two sales fill buyer slots 0 and 1 and leave the count at 1 and 2. The third has
    // no slot, so it stores the sell-out time and sets the count to 3, the value
    // tent_shop_chat_start takes as sold out.
    if (r->sales > 1) {
        r->sold_out = game_clock().now;
        r->sales = 3;
        return;
    }
    // A negative count is treated as 0, so it cannot index before the arrays.
    const int32_t n = std::max(r->sales, 0);
    r->bought[n] = item;
    if (const uint8_t* me = player_current()) std::memcpy(r->buyer[n], me, 20);
    r->sales = n + 1;
}

void tent_shop_chat_start(Actor* actor, PlayState*) {
    tent_shop_keeper* k = keeper(actor);
    if (tent_shop()->sales == 3) {
        demo_set_talk_message(1954);
        return;
    }
    // One draw serves both tests, so a remark about an earlier purchase comes up about half the
    // time. With both bits set, the visitor's own purchase wins.
    const int32_t x = random_below(2);
    if ((k->buyer_flags & 1) && x == 0)
        demo_set_talk_message(1932);
    else if ((k->buyer_flags & 2) && x == 0)
        demo_set_talk_message(1936);
    else
        demo_set_talk_message(1933 + random_below(3));
}

void tent_shop_price_start(Actor* actor, PlayState*) {
    tent_shop_keeper* k = keeper(actor);
    const uint8_t index = k->stock_index;
    const uint16_t item = index < 3 ? sale_stock_items()[index] : 0;
    special_insert_item_name(0, item);
    special_insert_number(0, 4 * shop_item_price(item));
    // quoted holds one bit per good: index 2 uses the value 4. The first enquiry picks one of five
    // messages and sets the bit, and asking again about the same good brings up 1953.
    if (index < 3 && ((k->quoted >> index) & 1) != 0) {
        demo_set_talk_message(1953);
    } else {
        if (index < 3) k->quoted = static_cast<uint8_t>(k->quoted | (1u << index));
        demo_set_talk_message(1939 + random_below(5));
    }
}

void tent_shop_goodbye_start(Actor* actor, PlayState*) {
    demo_set_talk_message(1937 + (keeper(actor)->bought == 1 ? 1 : 0));
    demo_set_talk_camera(1);
}
