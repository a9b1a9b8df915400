// Event talk services of the event character.
#include "game/m_event_talk.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_calendar.h"
#include "game/m_museum.h"
#include "game/m_notice.h"
#include "game/m_turnip.h"
#include "game/m_clock.h"
#include "game/m_message.h"
#include "game/m_room.h"
#include "game/m_shop.h"
#include "game/m_string.h"
#include "game/m_time.h"
#include "game/player_records.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/play.h"
#include "game/m_player_lib.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

// The position of a row is the talk index, so rows must keep their order: event_gift_item and
// event_store_character_position single out indices by number. The gift of rows 0, 4, 13 and 25 is
// not read from here, as event_gift_item works it out.
const EventTalkRow event_talk_table[28] = {
    {80, 0, 0x2B00},   {94, 14, 0x3080},  {88, 8, 0x3084},  {83, 3, 0x3280},  {91, 11, 0},       {87, 7, 0x3044},
    {104, 24, 0x3048}, {84, 4, 0x307C},   {82, 2, 0x32A8},  {85, 5, 0x3078},  {86, 6, 0x3088},   {89, 9, 0x30A0},
    {90, 10, 0x3374},  {81, 1, 0},        {98, 18, 0x1FC0}, {92, 12, 0x31F0}, {37, 13, 0x3238},  {43, 17, 0x309C},
    {100, 20, 0x30E4}, {101, 21, 0x302C}, {96, 16, 0x32AC}, {99, 19, 0x304C}, {102, 22, 0x3210}, {105, 25, 0x3090},
    {95, 15, 0x3060},  {106, 26, 0x3094}, {64, 27, 0x33BC}, {103, 23, 0x33B4}};

namespace {

// Byte offsets in the player record of the two told words: flags 0 to 27 are in the first, 28 to
// 32 in the second.
constexpr uint32_t kToldLow = 0x23B4, kToldHigh = 0x23DC;
// The exchange date is a two-byte year followed by a month and a day byte.
constexpr uint32_t kExchangeYear = kPrExchangeDate, kExchangeMonth = kPrExchangeDate + 2,
                   kExchangeDay = kPrExchangeDate + 3, kExchangeCounter = kPrExchangeCounter;
constexpr int32_t kTalkExchange = 103;
constexpr int16_t kEventLetterTellerProfile = 132;

// The fraction is dropped, so draw(3) turns 0.7 into 2 (from 2.1) and 0.2 into 0.
int32_t draw(int32_t n) { return static_cast<int32_t>(random_float01() * static_cast<float>(n)); }

// Copied bytewise because a byte pointer into the record need not be aligned for a 32-bit read.
uint32_t word_at(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The told flag word and bit of flag t of the current player, or null.
uint8_t* told_word(int32_t t, uint32_t* bit) {
    // The bit is written just when a word is returned, so callers must test the pointer first.
    // Flag 30 becomes bit 2 of the second word.
    uint8_t* record = player_current();
    if (record == nullptr || t < 0 || t > 32) return nullptr;
    *bit = 1u << (t < 28 ? t : t - 28);
    return record + (t < 28 ? kToldLow : kToldHigh);
}

bool today_marked(int32_t type) {
    const RtcDateTime& now = game_clock().now;
    return calendar_is_marked(now.year, now.month, now.day, -1, type) != 0;
}

// What one opening of the exchange needs: the talk fields, the player's record, whether a pocket
// is empty, and whether today is marked in the calendar. Both pointers are borrowed for the length
// of the call.
struct Exchange {
    EventCharacterTalk* c;
    uint8_t* record;
    bool free;
    bool marked;
    // An opening message is followed by its variant for a marked day.
    int32_t message(int32_t base) const { return marked ? base + 1 : base; }
    // Puts the item in a pocket and stamps the record with today and the new counter. Callers
    // check free first, because the date and counter are written without looking at whether the
    // item found room.
    void give(uint16_t g, int32_t counter) const {
        c->gift = g;
        player_pocket_add(record, g, 0);
        const RtcDateTime& now = game_clock().now;
        std::memcpy(record + kExchangeYear, &now.year, 2);
        record[kExchangeMonth] = now.month;
        record[kExchangeDay] = now.day;
        record[kExchangeCounter] = static_cast<uint8_t>(counter);
    }
    // Talk without an item. The step is 22 to 24, so state 6 goes on to message 13368, 13369 or
    // 13370.
    int32_t chatter() const {
        c->message_step = static_cast<uint8_t>(22 + draw(3));
        c->talk_state = 6;
        return 13367;
    }
    // Begins the exchange at its first item. With an empty pocket the item is given at once and
    // 13349 follows; with full pockets nothing is stamped, so the player can try again, and 13348
    // follows.
    int32_t start() const {
        c->message_step = 2;
        if (free) {
            c->talk_state = 2;
            give(kExchangeFirst, 0);
            c->message_step = 3;
        } else {
            c->talk_state = 6;
        }
        return message(13346);
    }
};

// Chooses the message and talk state from three things: when the player last took part, how many
// exchange items the pockets hold, and the counter. The counter is the step of the last item
// given: 0 for kExchangeFirst, 12 for the thirteenth item and 13 for the prize.
int32_t exchange_open(EventCharacterTalk* c) {
    uint8_t* record = player_current();
    if (common_data.rt.player_no == 4 || record == nullptr) return 13371;
    const RtcDateTime& now = game_clock().now;
    uint16_t year;
    std::memcpy(&year, record + kExchangeYear, 2);
    const uint8_t month = record[kExchangeMonth], day = record[kExchangeDay];
    // 0 means no exchange yet this year, 1 one made today, 2 one on an earlier day of this year. A
    // date from another year stays at 0.
    int32_t d = 0;
    if (year == now.year) {
        const int32_t order = date_compare(year, month, day, now.year, now.month, now.day);
        d = order == 0 ? 1 : (order < 0 ? 2 : 0);
    }
    int32_t n = 0;
    for (uint16_t item = kExchangeFirst; item < kExchangeFirst + 13; item++)
        n += player_pocket_count_cond(record, item, 0);
    const Exchange ex{c, record, player_pocket_find(record, 0) >= 0, today_marked(kTalkExchange)};
    const uint8_t counter = record[kExchangeCounter];
    // One step a day: a second talk on the same day gets a message and no item. Steps 18 to 20
    // lead on to 13364 to 13366.
    if (d == 1) {
        c->talk_state = 6;
        c->message_step = static_cast<uint8_t>(18 + draw(3));
        return 13363;
    }
    // More than one exchange item, or one with no exchange this year, cannot belong to a running
    // exchange. They are all taken away, and state 0 plays the hand-over.
    if (n > 1 || (n == 1 && d == 0)) {
        c->talk_state = 0;
        // A search finds one pocket at a time, so it is repeated for each item until none is left.
        for (uint16_t item = kExchangeFirst; item < kExchangeFirst + 13; item++)
            for (int32_t slot; (slot = player_pocket_find_cond(record, item, 0)) >= 0;)
                player_pocket_set(record, slot, 0, 0);
        return 13372;
    }
    if (n == 1) { // d = 2: the next step of the exchange
        int32_t slot = -1;
        uint16_t held = 0;
        for (uint16_t item = kExchangeFirst; item < kExchangeFirst + 13 && slot < 0; item++)
            if ((slot = player_pocket_find_cond(record, item, 0)) >= 0) held = item;
        // Holding 0x2523 gives k = 1 and the next item 0x2524; holding 0x252F gives k = 13 and the
        // prize. The new item replaces the old one in the same pocket, so this path needs no empty
        // pocket.
        const int32_t k = held - kExchangeFirst + 1;
        c->talk_state = 1;
        const uint16_t next = k < 13 ? static_cast<uint16_t>(kExchangeFirst + k) : kExchangePrize;
        player_pocket_set(record, slot, next, 0);
        std::memcpy(record + kExchangeYear, &now.year, 2);
        record[kExchangeMonth] = now.month;
        record[kExchangeDay] = now.day;
        record[kExchangeCounter] = static_cast<uint8_t>(k);
        if (k < 13) {
            event_number_to_window(0, k + 1);
            // Step 6 makes 13352 the following message and step 9 makes it 13355. These are the
            // two messages exchange_give_state waits for, so the numbers must change together.
            c->message_step = 6;
            return 13351;
        }
        c->gift = kExchangePrize;
        event_item_to_window(kExchangePrize, 1);
        c->message_step = 9;
        return 13354;
    }
    // No exchange item in the pockets.
    if (now.month < 8 || now.day < 19) {
        if (d == 0) return ex.start();
    } else if (counter == 13 || d == 0) {
        return ex.chatter();
    }
    // The thirteenth item was already given, so what comes next is the prize, shown as number 14.
    // Step 27 leads through state 2 to 28, which state 3 looks for; with full pockets, state 6
    // shows 13374 and nothing is given.
    if (counter == 12) {
        c->message_step = 28;
        event_number_to_window(0, 14);
        if (ex.free) {
            c->talk_state = 2;
            ex.give(kExchangePrize, 13);
            event_item_to_window(kExchangePrize, 1);
            c->message_step = 27;
        } else {
            c->talk_state = 6;
        }
        return ex.message(13358);
    }
    if (counter > 12) return ex.start();
    // The item of the last step is gone from the pockets, yet the exchange goes on from the
    // counter: with counter 3 the player gets kExchangeFirst + 4, shown as number 5.
    c->message_step = 14;
    event_number_to_window(0, counter + 2);
    if (ex.free) {
        c->talk_state = 2;
        ex.give(static_cast<uint16_t>(kExchangeFirst + counter + 1), counter + 1);
        c->message_step = 15;
    } else {
        c->talk_state = 6;
    }
    return ex.message(13358);
}

} // namespace

// The first row whose event has flag 16 wins. Index 22 is held back until the other rows have been
// tried, and events 4, 5 and 35 come after it as 101 to 103. 255 means that none is running.
int32_t event_talk_index(void) {
    for (int32_t i = 0; i < 28; i++)
        if (i != 22 && event_is_flagged(event_talk_table[i].event, 16)) return i;
    if (event_is_flagged(102, 16)) return 22;
    if (event_is_flagged(4, 16)) return 101;
    if (event_is_flagged(5, 16)) return 102;
    if (event_is_flagged(35, 16)) return 103;
    return 255;
}

// Indices 0, 4 and 13 draw at random, so two calls can give different items; a caller must keep
// the answer. Index 0 covers 0x2B00 to 0x2B0F, and an index outside the table gives 0x2800.
uint16_t event_gift_item(int32_t index) {
    switch (index) {
    case 0: return static_cast<uint16_t>(0x2B00 + draw(16));
    case 4: return random_furniture_1066_1080();
    case 13: return ftr_index_to_item(1246 + draw(9), 0);
    case 25: {
        const uint8_t* record = player_current();
        return record != nullptr && record[kPrSex] != 0 ? 0x30A4 : 0x3094;
    }
    default: return index >= 28 || index < 0 ? 0x2800 : event_talk_table[index].gift;
    }
}

// The index is not checked here and must be 0 to 27. Index 1 has name entry 14 and reads string
// 1798.
void event_name_get(uint8_t* text, int32_t length, int32_t index) {
    string_get(text, length, 1784 + event_talk_table[index].name_entry);
}

void event_name_to_window(int32_t index) {
    if (index < 0 || index > 27) return;
    uint8_t text[16];
    std::memset(text, ' ', sizeof text);
    int32_t at = 0;
    if (index == 4) {
        // The name of index 4 is preceded by the town's name without its trailing spaces. That
        // takes at most 8 of the 16 characters, so 8 or more remain for the event name.
        const uint8_t* town = common_data.save.town.name;
        int32_t n = 8;
        while (n > 0 && town[n - 1] == ' ') n--;
        std::memcpy(text, town, n);
        at = n;
    }
    event_name_get(text + at, 16 - at, index);
    if (message_window* w = mMsg_get_window()) mMsg_set_insert_item(w, 1, text, 16);
}

int32_t player_event_told(int32_t t) {
    uint32_t bit;
    const uint8_t* word = told_word(t, &bit);
    return word != nullptr && (word_at(word) & bit) != 0 ? 1 : 0;
}

void player_event_set_told(int32_t t) {
    uint32_t bit;
    if (uint8_t* word = told_word(t, &bit)) {
        const uint32_t v = word_at(word) | bit;
        std::memcpy(word, &v, 4);
    }
}

// Flag 32 is bit 4 of the second told word, the last flag told_word accepts.
int32_t player_event_told_32(void) { return player_event_told(32); }

void event_item_to_window(uint16_t item, int32_t slot) {
    uint8_t name[16];
    item_name_get(name, item);
    if (message_window* w = mMsg_get_window())
        mMsg_set_insert_item_with_article(w, slot, name, 16, item_name_article(item));
}

void event_number_to_window(int32_t slot, int32_t n) {
    char text[16];
    // Negative numbers show as 0 and larger ones keep their last three digits: 1234 shows as 234.
    const int32_t length = std::snprintf(text, sizeof text, "%d", n < 0 ? 0 : n % 1000);
    mMsg_set_insert_word(slot, reinterpret_cast<const uint8_t*>(text), length);
}

// The order tested is 15, 12, 14, and the answer is the position in that order; 3 means none of
// them is running.
int32_t event_trio_index(void) {
    if (event_is_flagged(15, 16)) return 0;
    if (event_is_flagged(12, 16)) return 1;
    if (event_is_flagged(14, 16)) return 2;
    return 3;
}

int32_t event_talk_open(EventCharacterTalk* character) {
    // Set first because exchange_open can return without choosing a state, and
    // event_talk_state_step does nothing in state 9.
    character->talk_state = 9;
    const int32_t t = character->talk_type;
    if (t == kTalkExchange) return exchange_open(character);
    // Ten messages belong to a talk type, so type 3 starts at 12958. Offsets 0 and 1 open a first
    // talk, 2 and 3 follow it for full and free pockets, 5 to 8 answer a player already told, and
    // 9 is for player number 4.
    const int32_t msg = 12928 + 10 * t;
    if (common_data.rt.player_no == 4) {
        character->talk_state = 8;
        return msg + 9;
    }
    const bool marked = today_marked(t);
    if (player_event_told(t)) {
        character->talk_state = 7;
        return marked ? msg + 6 + draw(3) : msg + 5;
    }
    character->talk_state = 4;
    return marked ? msg + 1 : msg;
}

namespace {

constexpr int32_t kExchangeMessage = 13346;
constexpr int32_t kPlayerWaitAction = 74;

// True once the hand-over service has no giver, or when there is no service table at all, so that
// a wait on it can end.
bool giver_empty() {
    const handover_service_table* h = service_table_pointers().handover;
    return h == nullptr || h->giver == nullptr;
}

// The next message 13346 + step, the step counted on.
void next_exchange_message(message_window* w, EventCharacterTalk* c) {
    if (w != nullptr) mMsg_set_next_message(w, kExchangeMessage + c->message_step);
    c->message_step++;
}

void hand_over_gift(uint16_t gift) {
    demo_board_set(5, 0, gift);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
}

// Hands the swapped item over in four stages, kept in demo board value (4, 9). Stage 1 asks the
// player for the old item, stage 2 starts the character's animation, stage 3 waits for the right
// message and stage 4 ends the hand-over. Any other value is left waiting.
void exchange_give_state(EventCharacterTalk* c, PlayState* play, message_window* w) {
    switch (demo_board_get(4, 9)) {
    case 1:
        player_lib_request_70(play, kExchangeFirst, 8, 0, 0);
        demo_board_set(4, 9, 2);
        demo_board_set(4, 1, 3);
        next_exchange_message(w, c);
        break;
    case 2: {
        handover_service_table* h = service_table_pointers().handover;
        if (h == nullptr || h->state != 2) break;
        demo_board_set(4, 1, 3);
        h->kind = 8;
        demo_board_set(4, 9, 3);
        if (w != nullptr) mMsg_unlock_advance(w);
        c->request_word = 30;
        break;
    }
    case 3:
        if (w != nullptr && mMsg_is_waiting_at_continue(w)) {
            const int32_t shown = mMsg_current_message_no(w);
            // These are the messages set by steps 6 and 9 of exchange_open. The window is held
            // here until the giver is done, then released in stage 4.
            if (shown == 13355 || shown == 13352) {
                demo_board_set(4, 9, 4);
                mMsg_lock_advance(w);
            }
        }
        break;
    case 4: {
        if (!giver_empty()) break;
        c->request_word = -1;
        demo_board_set(4, 9, 0);
        const uint8_t* record = player_current();
        const uint8_t counter = record != nullptr ? record[kExchangeCounter] : 0;
        // With counter 13 the prize is still to be handed over, which state 3 does; any lower
        // counter ends the talk.
        c->talk_state = counter < 13 ? 9 : 3;
        if (w != nullptr) mMsg_unlock_advance(w);
        next_exchange_message(w, c);
        break;
    }
    default: break;
    }
}

} // namespace

// Moves the talk on by at most one state a frame, waiting on the message window or the demo board.
// States 7, 8 and 9 have no case, so the talk then runs out without further steps.
void event_talk_state_step(EventCharacterTalk* c, PlayState* play) {
    message_window* w = mMsg_get_window();
    const bool on_continue = w != nullptr && mMsg_is_waiting_at_continue(w);
    const int32_t msg = 12928 + 10 * c->talk_type;
    switch (c->talk_state) {
    case 0:
        // The window is locked while the player gives the exchange items back and unlocked once
        // the giver is gone.
        if (demo_board_get(4, 9) == 1) {
            player_lib_request_70(play, kExchangeFirst, 7, 0, 0);
            demo_board_set(4, 9, 2);
            if (w != nullptr) mMsg_lock_advance(w);
            demo_board_set(4, 1, 3);
        } else if (demo_board_get(4, 9) == 2 && giver_empty()) {
            if (w != nullptr) mMsg_unlock_advance(w);
            demo_board_set(4, 9, 0);
            c->talk_state = 9;
        }
        break;
    case 1: exchange_give_state(c, play, w); break;
    case 2:
    case 6:
        if (on_continue) {
            // Counting the state on leads from 2 to 3, where the gift is handed over, and from 6
            // to 7, where nothing more happens.
            next_exchange_message(w, c);
            c->talk_state++;
        }
        break;
    case 3:
        if (demo_board_get(4, 1) == 2) {
            hand_over_gift(c->gift);
            // Step 28 comes from the prize given without a thirteenth item in hand (27, counted on
            // in state 2). It rejoins the usual prize talk at 13357.
            if (c->message_step == 28) {
                if (w != nullptr) mMsg_set_next_message(w, 13357);
            } else {
                next_exchange_message(w, c);
            }
            c->talk_state = 9;
        }
        break;
    case 4:
        if (on_continue) {
            const uint8_t* record = player_current();
            // Looked up when the first message ends, so the answer fits the pockets at that
            // moment. Without room the talk ends and the told flag stays clear, so the gift can
            // still be had later.
            const bool free = record != nullptr && player_pocket_find(record, 0) >= 0;
            mMsg_set_next_message(w, free ? msg + 3 : msg + 2);
            c->talk_state = free ? 5 : 9;
        }
        break;
    case 5:
        if (demo_board_get(4, 1) == 2) {
            // Drawn once and kept in c->gift, because the name shown, the item handed over and the
            // item put in the pocket must be the same.
            c->gift = event_gift_item(c->talk_type);
            event_item_to_window(c->gift, 0);
            hand_over_gift(c->gift);
            if (uint8_t* record = player_current()) player_pocket_add(record, c->gift, 0);
            player_event_set_told(c->talk_type);
            c->talk_state = 9;
        }
        break;
    default: break;
    }
}

void event_talk_player_wait(PlayState* play) {
    if (player_lib_action(play) != kPlayerWaitAction) player_lib_request_74(play, 0, nullptr);
}

void event_store_character_position(Actor* character, PlayState* play) {
    // An index of 103 or 255 leaves type at -1, and then no position is stored.
    const int32_t index = event_talk_index();
    int32_t type = -1;
    switch (index) {
    case 0:
        if (play != nullptr)
            if (Actor* teller = m_actor_find_profile(&play->actors, kEventLetterTellerProfile, kPartVillagers))
                m_actor_delete_request(teller);
        return;
    case 8:
    case 20:
        // Talk indices 8 and 20 store their place under one of the trio events: the first of 12,
        // 15 and 14 that has flag 4.
        for (const int32_t t : {12, 15, 14})
            if (event_is_flagged(t, 4)) {
                type = t;
                break;
            }
        break;
    case 101: type = 4; break;
    case 102: type = 5; break;
    default:
        if (index >= 0 && index < 28) type = event_talk_table[index].event;
        break;
    }
    if (type >= 0) event_slot_c_store_position(type, character);
}
