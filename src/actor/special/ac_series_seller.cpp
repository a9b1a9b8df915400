/*
 * Sells items of one randomly chosen series from a stock held in an event slot, not in the actor,
 * so a seller made later finds the same stock while the slot exists. Starting a talk picks the
 * first line, the price and the first process. From there the processes offer a page of up to
 * three items, take the choice, check pockets and money, and hand the item over. Refusing a page
 * leads to the next while more is left, and a sale leads back to the offer through the greeting
 * process.
 */
#include "actor/special/ac_series_seller.h"

#include <cstring>

#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_font.h"
#include "game/m_goods.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"

// Item i of a series is first_item + i, so item 2 of series 1 is 0x224E, with greeting 5977 and
// price 680.
const SeriesRow series_rows[3] = {{0x2254, 5976, 780}, {0x224C, 5977, 680}, {0x2244, 5978, 480}};

namespace {

constexpr int32_t kPageItems = 3;
constexpr int16_t kFacingReach = 8191;
constexpr uint8_t kAnswerTextBytes = 16;
// Both texts fill exactly 16 bytes, the length passed with each answer; the trailing space pads
// this one, and the extra byte holds the string's terminator.
constexpr uint8_t kEndOfStock[kAnswerTextBytes + 1] = "I'm not buying! ";
constexpr uint8_t kNotThis[kAnswerTextBytes + 1] = "I don't want it!";

npc_service_table* npc_table() { return service_table_pointers().npc; }

// Entries are 16-bit values in a plain byte block, copied so that no alignment is needed; 0 marks
// one that is sold.
int16_t stock_at(const uint8_t* stock, int32_t i) {
    int16_t v;
    std::memcpy(&v, stock + 2 * i, 2);
    return v;
}
void set_stock_at(uint8_t* stock, int32_t i, int16_t v) { std::memcpy(stock + 2 * i, &v, 2); }

int32_t series_of(const uint8_t* stock) {
    int16_t v;
    std::memcpy(&v, stock + kSeriesAt, 2);
    return v >= 0 && v < 3 ? v : 0;
}

// The unsold entries from `from` to the end of the stock.
int32_t unsold_from(const uint8_t* stock, int32_t from) {
    int32_t n = 0;
    for (int32_t i = from < 0 ? 0 : from; i < kSeriesStock; i++)
        if (stock_at(stock, i) != 0) n++;
    return n;
}

// The stock index of the a-th unsold item from `from` (-1 none).
int32_t nth_unsold(const uint8_t* stock, int32_t from, int32_t a) {
    // Sold entries do not use up a: with entry 0 sold, from 0 and a 1, entry 1 lowers a to 0 and
    // entry 2 is returned.
    for (int32_t i = from < 0 ? 0 : from; i < kSeriesStock; i++)
        if (stock_at(stock, i) != 0 && a-- == 0) return i;
    return -1;
}

void next_message(int32_t n) {
    if (message_window* w = mMsg_get_window()) mMsg_set_next_message(w, n);
}

// ---- Talk processes ----------------------------------------------------------------------------

void greeting(series_seller* s, PlayState*) {
    message_window* w = mMsg_get_window();
    if (w != nullptr && mMsg_is_waiting_at_continue(w)) series_seller_set_process(s, 1);
}

void show_page(series_seller* s, const uint8_t* stock) {
    uint8_t price[5];
    font_number_to_text(price, 5, s->price, 5, 1, 0, 0);
    if (message_window* w = mMsg_get_window()) mMsg_set_insert_word(w, 0, price, 5);
    const int32_t left = unsold_from(stock, s->page_start);
    uint8_t names[kPageItems][kAnswerTextBytes];
    const uint8_t* texts[6] = {};
    int32_t lengths[6] = {};
    int32_t listed = 0;
    int32_t i = s->page_start < 0 ? 0 : s->page_start;
    // Stops just past the third listed item or at the end of the stock, and that index becomes the
    // start of the next page.
    for (; i < kSeriesStock && listed < kPageItems; i++) {
        const int16_t item = stock_at(stock, i);
        if (item == 0) continue;
        item_name_get(names[listed], static_cast<uint16_t>(item));
        texts[listed] = names[listed];
        lengths[listed] = kAnswerTextBytes;
        listed++;
    }
    texts[listed] = i >= kSeriesStock ? kEndOfStock : kNotThis;
    lengths[listed] = kAnswerTextBytes;
    choice_set_answers(choice_get_window(), texts[0], lengths[0], texts[1], lengths[1], texts[2], lengths[2], texts[3],
                       lengths[3], texts[4], lengths[4], texts[5], lengths[5]);
    s->next_page_start = static_cast<int16_t>(i);
    next_message(left <= kPageItems ? 5985 : 5986);
}

void offer(series_seller* s, PlayState*) {
    if (demo_board_get(4, 9) != 1) return;
    demo_board_set(4, 9, 0);
    switch (choice_selected_answer(choice_get_window())) {
    case 0:
        if (const uint8_t* stock = series_seller_stock()) show_page(s, stock);
        series_seller_set_process(s, 3);
        break;
    case 1: series_seller_set_process(s, 4); break;
    default: break;
    }
}

void choose(series_seller* s, PlayState*) {
    if (demo_board_get(4, 9) != 1) return;
    demo_board_set(4, 9, 0);
    // Process 4 is set first as the outcome of each early return; only turning the page and a sale
    // replace it.
    series_seller_set_process(s, 4);
    uint8_t* stock = series_seller_stock();
    if (stock == nullptr) return;
    const int32_t a = choice_selected_answer(choice_get_window());
    // Answers count from the page's first unsold item. If two items were listed, answer 2 was the
    // refusal and no third unsold entry exists, so this gives -1.
    const int32_t at = a >= 0 && a < kPageItems ? nth_unsold(stock, s->page_start, a) : -1;
    if (at < 0 || at >= s->next_page_start) {
        // Up to three unsold entries fit the page just refused, so the talk ends; with four or
        // more, the next page begins where this one stopped and process 1 waits to offer it.
        if (unsold_from(stock, s->page_start) < 4) {
            next_message(5987);
        } else {
            next_message(5991);
            s->page_start = s->next_page_start;
            series_seller_set_process(s, 1);
        }
        return;
    }
    uint8_t* record = player_current();
    // Pocket room and money are both checked before the sale changes anything, so a refused sale
    // leaves stock, pockets and money as they were.
    if (record == nullptr || player_pocket_count(record, 0) == 0) {
        next_message(5981);
        return;
    }
    if (!player_can_afford(s->price)) {
        next_message(5982);
        return;
    }
    const auto item = static_cast<uint16_t>(stock_at(stock, at));
    player_pocket_add(record, item, 0);
    s->sold_item = item;
    player_pay(s->price);
    series_seller_set_process(s, 5);
    set_stock_at(stock, at, 0);
    s->page_start = 0;
    // Chooses how hand_over goes on: 0 leads back to the offer, 4 ends the processes when the
    // stock is empty.
    s->start_process = unsold_from(stock, 0) == 0 ? 4 : 0;
    next_message(5988);
}

void hand_over(series_seller* s, PlayState*) {
    if (demo_board_get(4, 1) != 2) return;
    demo_board_set(5, 0, s->sold_item);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
    series_seller_set_process(s, s->start_process);
    next_message(s->start_process == 0 ? 5990 : 5989);
}

// Numbers 2 and 4 have no function. series_seller_set_process refuses 2, while 4 is the resting
// state in which talk_step only waits for the talk to end.
constexpr SeriesSellerProc kProcesses[6] = {&greeting, &offer, nullptr, &choose, nullptr, &hand_over};

// ---- The character -----------------------------------------------------------------------------

void talk_offer(Actor* actor, PlayState* play) {
    if (!m_actor_angle_to_player_within(actor, 8192, play)) return;
    // The cast keeps the difference on the short way round: 32767 - (-32760) = 65527 becomes -9.
    // The reach of 8191 is just under 45 degrees.
    const auto off = static_cast<int16_t>(actor->shape_angle.y - actor->angle_to_player);
    if (off > kFacingReach || off < -kFacingReach) return;
    demo_queue_request(7, actor, &series_seller_talk_start);
}

int32_t talk_ready(Actor* actor, PlayState*) {
    series_seller* s = series_seller_of(actor);
    series_seller_set_process(s, s->start_process);
    demo_set_talker_ready();
    return 1;
}

int32_t talk_step(Actor* actor) {
    series_seller* s = series_seller_of(actor);
    if (s->talk_proc != nullptr) s->talk_proc(s, play_running);
    if (demo_is_running(7, actor)) return 0;
    if (npc_service_table* t = npc_table()) t->set_walk_target(actor, s->home_x, s->home_z);
    return 1;
}

void seller_move(Actor* actor, PlayState* play) {
    npc_actor* npc = npc_of(actor);
    // A tool that could not be made leaves the pointer null, so the next move tries again.
    if (npc->held_tool_actor == nullptr)
        if (tool_service_table* tools = service_table_pointers().tool)
            if (Actor* tool = tools->make_tool(kSeriesSellerTool, 4, actor, play, -1, nullptr))
                npc->held_tool_actor = tool;
    if (npc_service_table* t = npc_table()) t->main_move(actor, play);
}

const npc_ct_record kRecord = {&seller_move, &special_main_draw, 2, &talk_offer, &talk_ready, &talk_step};

void seller_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, nullptr)) return;
    series_seller* s = series_seller_of(actor);
    npc_actor* npc = &s->npc;
    npc->chat_cooldown = -1.0f;
    npc->anime[0].morph = 0.0f;
    npc->requested_hidden = 0;
    actor->collision.weight = 255;
    npc->ground_check_mode = 0;
    actor->world.pos.y = m_collision_bg_ground_height_flat(&actor->world.pos, 0.0f);
    actor->velocity.y = 0.0f;
    actor->gravity = 0.0f;
    actor->max_fall = 0.0f;
    // Called for its effect alone: it opens and fills the stock if there is none yet.
    series_seller_stock();
    series_seller_set_process(s, 4);
    // Drops the fraction, then adds 50, so 1240.7 gives 1290. talk_step sends the seller back to
    // this point after each talk.
    s->home_z = static_cast<int16_t>(static_cast<int32_t>(actor->world.pos.z) + 50);
    s->home_x = static_cast<int16_t>(static_cast<int32_t>(actor->world.pos.x) + 50);
    if (npc_service_table* t = npc_table()) t->set_walk_target(actor, s->home_x, s->home_z);
}

void seller_dt(Actor* actor, PlayState* play) {
    if (event_is_flagged(kSeriesSellerEvent, 4)) event_slot_c_store_position(kSeriesSellerEvent, actor);
    special_profile_dt(actor, play);
}

} // namespace

uint8_t* series_seller_stock(void) {
    // An existing stock is returned untouched, so sold entries stay sold and the series does not
    // change.
    if (uint8_t* stock = event_slot_data(kSeriesSellerEvent, 0)) return stock;
    uint8_t* stock = event_slot_open(kSeriesSellerEvent, 0);
    if (stock == nullptr) return nullptr;
    // Truncation gives series 0-2 as long as the random value is below 1: 0.5 gives 1.5 and so
    // series 1.
    const auto series = static_cast<int16_t>(random_float01() * 3.0f);
    for (int32_t i = 0; i < kSeriesStock; i++)
        set_stock_at(stock, i, static_cast<int16_t>(series_rows[series].first_item + i));
    const int16_t count = kSeriesStock;
    std::memcpy(stock + kSeriesCountAt, &count, 2);
    std::memcpy(stock + kSeriesAt, &series, 2);
    return stock;
}

void series_seller_set_process(series_seller* s, int32_t n) {
    if (n < 0 || n > 5 || n == 2) return;
    s->process = n;
    s->talk_proc = kProcesses[n];
}

void series_seller_talk_start(Actor* actor, PlayState*) {
    series_seller* s = series_seller_of(actor);
    const uint8_t* stock = series_seller_stock();
    // A missing stock is treated like an empty one: message 5975 and no process to run. Otherwise
    // the talk begins at process 1, since the greeting is already the first message.
    if (stock != nullptr && unsold_from(stock, 0) > 0) {
        const SeriesRow& row = series_rows[series_of(stock)];
        s->start_process = 1;
        demo_set_talk_message(row.greeting);
        s->price = row.price;
        s->page_start = 0;
    } else {
        s->start_process = 4;
        demo_set_talk_message(5975);
    }
    demo_set_talk_camera(9);
}

const ActorProfile series_seller_profile = {kSeriesSellerProfile,
                                            kPartVillagers,
                                            0,
                                            static_cast<int16_t>(kSeriesSellerId),
                                            3,
                                            sizeof(series_seller),
                                            &seller_ct,
                                            &seller_dt,
                                            &special_profile_move,
                                            &special_draw_nothing,
                                            &special_profile_save};

void install_series_seller(void) { m_actor_register_profile(kSeriesSellerProfile, &series_seller_profile); }
