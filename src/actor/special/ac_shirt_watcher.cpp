/*
 * Runs the talks of a visitor who first picks a partner and then rewards that partner's new
 * shirts. Each talk begins in shirt_watcher_talk_start, which chooses an index into shirt_lines;
 * that choice already changes the slots and the pocket. The line's process number then selects a
 * row of kProcessTable, whose functions read the player's answer into the talk slot or post the
 * giving. Answers are used at a later talk, to pick the line or the kind of gift, so the two event
 * slots carry the state between talks.
 */
#include "actor/special/ac_shirt_watcher.h"

#include <cstring>

#include "actor/special/special_frame.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_goods.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

// The choosers return fixed positions, so rows must not move: 0-2 shirt already seen, 3-5 someone
// else is the partner, 6 and 7 first gift made or no room, 8-10 passing lines, 11-17 introduction,
// 18 new shirt, 19 and 20 later gift made or no room, 21-23 list full.
const shirt_line shirt_lines[kShirtLines] = {
    {1983, 0}, {1984, 0}, {1985, 0},  {1986, 0},  {1987, 0},  {1988, 0},  {1978, 5},  {1977, 0},
    {1980, 0}, {1981, 0}, {1982, 0},  {1962, 0},  {1963, 1},  {1966, 2},  {1970, 3},  {1972, 3},
    {1969, 3}, {1971, 3}, {11084, 4}, {11097, 5}, {11096, 0}, {11099, 0}, {11100, 0}, {11101, 0},
};

namespace {

constexpr int32_t kProcesses = 7;
constexpr int32_t kGiftKinds[4] = {0, 2, 4, 3};

message_window* window() { return mMsg_get_window(); }
// Gives 0 to count - 1 as long as random_float01 stays below 1: 0.9 * 3 = 2.7 is cut to 2.
int32_t draw_of(int32_t count) { return static_cast<int32_t>(random_float01() * static_cast<float>(count)); }

uint16_t current_shirt() {
    uint16_t shirt = 0;
    if (const uint8_t* record = player_current()) std::memcpy(&shirt, record + kPrClothing + 2, 2);
    return shirt;
}

// Process 1 and 2: a non-zero answer sets the bit.
void note_answer(shirt_watcher* w, uint8_t bit) {
    if (!mMsg_is_waiting_at_continue(window())) return;
    if (choice_selected_answer(choice_get_window()) != 0) w->talk->answers |= bit;
    shirt_watcher_set_process(w, 0);
}
void first_question(shirt_watcher* w, PlayState*) { note_answer(w, 1); }
void second_question(shirt_watcher* w, PlayState*) { note_answer(w, 2); }

// Folds the two earlier bits and this answer into one result. Zero keeps just bit 1, so 3 becomes
// 1 and 2 becomes 0; non-zero gives 2 if bit 2 was set and 3 otherwise, so 1 becomes 3.
void third_question(shirt_watcher* w, PlayState*) {
    if (!mMsg_is_waiting_at_continue(window())) return;
    uint8_t& answers = w->talk->answers;
    if (choice_selected_answer(choice_get_window()) == 0)
        answers &= 1;
    else
        answers = (answers & 2) != 0 ? 2 : 3;
    shirt_watcher_set_process(w, 0);
}

// Runs as process 4 starts, so that a signal left from before is not taken for the partner's
// answer.
void clear_signal(shirt_watcher*, PlayState*) { demo_board_set(4, 9, 0); }

// The answer is told from the message on show when the signal comes, not from the choice window.
// It replaces answers whole and decides the gift if the same shirt is shown at the next talk.
void partner_question(shirt_watcher* w, PlayState*) {
    if (demo_board_get(4, 9) == 0) return;
    switch (mMsg_current_message_no(window())) {
    case 11093: w->talk->answers = 2; break;
    case 11094: w->talk->answers = 3; break;
    case 11095: w->talk->answers = 1; break;
    default: w->talk->answers = 0; break;
    }
    demo_board_set(4, 9, 0);
    shirt_watcher_set_process(w, 0);
}

// The gift is already in the pocket by now. Process 6 has no per-frame function, so moving to it
// ends this poll and give posts its values once.
void await_giving(shirt_watcher* w, PlayState*) {
    if (demo_board_get(4, 1) == 2) shirt_watcher_set_process(w, 6);
}

void give(shirt_watcher*, PlayState*) {
    demo_board_set(5, 0, 0x251C);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 1);
}

struct Process {
    ShirtProc start;
    ShirtProc per_frame;
};
constexpr Process kProcessTable[kProcesses] = {
    {nullptr, nullptr},         {nullptr, &first_question},         {nullptr, &second_question},
    {nullptr, &third_question}, {&clear_signal, &partner_question}, {nullptr, &await_giving},
    {&give, nullptr},
};

bool shirt_seen(const shirt_partner_slot* p, uint16_t shirt) {
    const int32_t count = p->count < kShirtsSeenMax ? p->count : kShirtsSeenMax;
    for (int32_t i = 0; i < count; i++)
        if (p->seen[i] == shirt) return true;
    return false;
}

// The gift into the first free pocket slot; `given` when made, else `no_room` with nothing kept.
int32_t give_gift(shirt_watcher* w, int32_t given, int32_t no_room) {
    uint8_t* record = player_current();
    // Searching for item 0 finds an empty pocket place. Without one the function leaves before any
    // slot changes, so the stage stands and a later talk can try again.
    const int32_t slot = record != nullptr ? player_pocket_find(record, 0) : -1;
    if (slot < 0) return no_room;
    shirt_talk_slot* t = w->talk;
    if (t->answers > 3) t->answers = 3;
    uint16_t gift = 0;
    shop_pick_items(&gift, 1, nullptr, 0, kGiftKinds[t->answers], 9, 0);
    w->gift = gift;
    player_pocket_set(record, slot, gift, 1);
    shirt_partner_slot* p = w->partner;
    player_id_copy(p->partner, record);
    t->stage = 0;
    // Ten shirts fill the list: a further one is not recorded past its end.
    if (p->count < kShirtsSeenMax) p->seen[p->count++] = current_shirt();
    return given;
}

int32_t choose_without_partner(shirt_watcher* w) {
    shirt_talk_slot* t = w->talk;
    const Actor* self = npc_base(&w->npc);
    const auto bx = static_cast<uint8_t>(self->block_x), bz = static_cast<uint8_t>(self->block_z);
    int32_t index;
    if (t->block_x == bx && t->block_z == bz) {
        index = 8 + draw_of(3);
    } else if (t->stage < 4) {
        index = t->stage < 3 ? 11 + t->stage : 14 + (t->answers > 3 ? 3 : t->answers);
        t->stage++;
    } else {
        index = give_gift(w, 6, 7);
    }
    // With no room the block is not noted, so the player can empty a pocket and ask again in the
    // same block.
    if (index != 7) {
        t->block_x = bx;
        t->block_z = bz;
    }
    return index;
}

int32_t choose_with_partner(shirt_watcher* w) {
    shirt_partner_slot* p = w->partner;
    const uint8_t* record = player_current();
    if (record == nullptr || player_id_equal(p->partner, record) == 0) {
        mMsg_set_insert_word(0, p->partner, 8);
        return 3 + draw_of(3);
    }
    shirt_talk_slot* t = w->talk;
    const uint16_t shirt = current_shirt();
    if (shirt_seen(p, shirt)) {
        t->stage = 0;
        return draw_of(3);
    }
    if (p->count > 9) return 21 + draw_of(3);
    // last_shirt is signed, so it is cast back before comparing: 0x9000 is stored as -28672 and
    // would not equal 36864.
    if (t->stage != 0 && static_cast<uint16_t>(t->last_shirt) == shirt) return give_gift(w, 19, 20);
    t->last_shirt = static_cast<int16_t>(shirt);
    t->stage = 1;
    return 18;
}

void talk_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &shirt_watcher_talk_start); }

int32_t talk_ready(Actor* actor, PlayState*) {
    shirt_watcher* w = shirt_watcher_of(actor);
    shirt_watcher_set_process(w, w->line != nullptr ? w->line->process : 0);
    demo_set_talker_ready();
    return 1;
}

int32_t talk_step(Actor* actor) {
    shirt_watcher* w = shirt_watcher_of(actor);
    if (w->talk_proc != nullptr) w->talk_proc(w, play_running);
    return demo_is_running(7, actor) ? 0 : 1;
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw, 3, &talk_offer, &talk_ready, &talk_step};

shirt_partner_slot* partner_slot() {
    if (uint8_t* data = event_slot_data(kShirtWatcherEvent, 0)) return reinterpret_cast<shirt_partner_slot*>(data);
    uint8_t* data = event_slot_open(kShirtWatcherEvent, 0);
    if (data == nullptr) return nullptr;
    std::memset(data, 0, sizeof(shirt_partner_slot));
    // Must follow the memset, which would otherwise overwrite the empty id written here. A slot
    // that already exists is returned uncleared, so the partner is kept.
    player_id_clear(data);
    return reinterpret_cast<shirt_partner_slot*>(data);
}

shirt_talk_slot* talk_slot() {
    uint8_t* data = event_slot_b_data(kShirtWatcherEvent, 0);
    if (data != nullptr) return reinterpret_cast<shirt_talk_slot*>(data);
    return reinterpret_cast<shirt_talk_slot*>(event_slot_b_open(kShirtWatcherEvent, 0));
}

void watcher_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, nullptr)) return;
    shirt_watcher* w = shirt_watcher_of(actor);
    w->process = 0;
    w->talk_proc = nullptr;
    w->set_process = &shirt_watcher_set_process;
    w->gift = 0;
    w->line = nullptr;
    w->partner = partner_slot();
    w->talk = talk_slot();
}

void watcher_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    event_slot_c_store_position(kShirtWatcherEvent, actor);
}

} // namespace

// A number outside 0-6 leaves the current process running. Both fields are set before the start
// function runs, so a start that moved on to another process would not be overwritten.
void shirt_watcher_set_process(shirt_watcher* w, int32_t n) {
    if (n < 0 || n >= kProcesses) return;
    w->process = n;
    w->talk_proc = kProcessTable[n].per_frame;
    if (kProcessTable[n].start != nullptr) kProcessTable[n].start(w, play_running);
}

int32_t shirt_watcher_choose_line(shirt_watcher* w) {
    // Without its slots (every event slot taken) he only says his passing line.
    if (w->partner == nullptr || w->talk == nullptr) return 8;
    return player_id_is_empty(w->partner->partner) ? choose_without_partner(w) : choose_with_partner(w);
}

// The choice has lasting effects, so it is made once a talk: for a partner in a new shirt, a
// second call would go straight to the gift.
void shirt_watcher_talk_start(Actor* actor, PlayState*) {
    shirt_watcher* w = shirt_watcher_of(actor);
    const int32_t index = shirt_watcher_choose_line(w);
    w->line = &shirt_lines[index];
    event_set_flags(kShirtWatcherEvent, 64);
    demo_set_talk_message(w->line->message);
}

const ActorProfile shirt_watcher_profile = {kShirtWatcherProfile,
                                            kPartVillagers,
                                            0,
                                            static_cast<int16_t>(kShirtWatcherId),
                                            3,
                                            sizeof(shirt_watcher),
                                            &watcher_ct,
                                            &watcher_dt,
                                            &special_profile_move,
                                            &special_draw_nothing,
                                            &special_profile_save};

void install_shirt_watcher(void) { m_actor_register_profile(kShirtWatcherProfile, &shirt_watcher_profile); }
