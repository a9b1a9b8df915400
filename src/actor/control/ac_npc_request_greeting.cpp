// The first message of a villager's talk: the days since this villager last talked with the
// player, its mood, the player's news, the weather, the place and the villager's kind.
#include <cstdio>
#include <cstring>

#include "actor/control/ac_npc_request_control.h"
#include "actor/npc/npc_actor.h"
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/m_npc_spot.h"
#include "game/m_time.h"
#include "game/player_records.h"
#include "game/svc_menus.h"
#include "game/svc_messages.h"

namespace {

// Chooses the message number that opens a villager's talk and fills in the words that message
// needs. request_first_message gathers the actor's record, its memory of the player, its home
// slot, mood and kind into one Greeting, and request_days_class turns the time since the last
// meeting into a class from 0 to 7. That class is worked out before a new memory is started,
// because the new memory is stamped with the current time. The Greeting then goes to the special,
// character, town or normal branch, where the order of the tests is the order of priority. Several
// branches also use up one-time flags in the home slot, the villager record and the player record.
constexpr int32_t kOutdoor[3][8] = {
    {1213, 1357, 1285, 1501, 1645, 1429, 1573, 1717},
    {1213, 3099, 3027, 1501, 1645, 1429, 1573, 1717},
    {1213, 3243, 3171, 1501, 1645, 1429, 1573, 1717},
};
// The column is the days class: 0 for a first meeting, 1 when no day is counted since, 2 to 4 for
// growing gaps, and 5 to 7 for the same gaps when the memory names another town. The columns have
// to stay in step with request_days_class.
constexpr int32_t kIndoor[8] = {8404, 8812, 8740, 8956, 8884, 8668, 8596, 8524};
constexpr int32_t kMoodOne[8] = {4644, 4788, 4716, 4716, 4716, 4716, 4716, 4716};
constexpr int32_t kSpecial[8] = {13400, 13575, 13551, 13647, 13647, 13647, 13647, 13647};
// The variant count that goes with the kSpecial base in the same column, so the two tables have to
// be changed together.
constexpr int32_t kSpecialVariants[8] = {1, 3, 1, 1, 1, 1, 1, 1};
// Moods 2, 3, 4 and 7/8 by villager kind.
constexpr int32_t kTownMood[4][6] = {
    {3315, 3320, 3325, 3330, 3335, 3340},
    {3345, 3350, 3355, 3360, 3365, 3370},
    {3375, 3380, 3385, 3390, 3395, 3400},
    {11901, 11912, 11896, 11923, 11928, 11939},
};
// special_greeting adds 0 to 2 to these bases. The third row shares its numbers with kTownMood,
// where they lie five apart, so just the first three messages of each five are reached from here.
constexpr int32_t kSpecialMood[4][6] = {
    {13430, 13433, 13436, 13439, 13442, 13445},
    {13448, 13451, 13454, 13457, 13460, 13463},
    {3375, 3380, 3385, 3390, 3395, 3400},
    {13466, 13469, 13472, 13475, 13478, 13481},
};
// One base per villager kind; character_offset adds 0, 1 or 2 to it.
constexpr int32_t kCharacterA[6] = {6367, 6376, 6358, 6385, 6394, 6403};
constexpr int32_t kCharacterB[6] = {16002, 16032, 16063, 16093, 16123, 16153};
// The announce bits of the two collection lists in the player record.
constexpr uint32_t kPrCollectionNews = 4354;
constexpr uint8_t kNewsA = 0x01, kNewsB = 0x04;
constexpr uint8_t kGreetBit = 0x01;
// The talk-flag bits of the two collection news.
constexpr int32_t kToldABit = 1, kToldBBit = 2;
constexpr uint32_t kPlayerNameBytes = 8;

// The state that the greeting functions share during one call. memory and slot may be null, so the
// helpers test them before use. kind indexes tables six entries wide and so has to lie in 0 to 5.
struct Greeting {
    npc_request_control* control;
    uint8_t* record;
    uint8_t* memory;
    NpcHomePosition* slot;
    int32_t days_class;
    int32_t mood;
    int32_t kind;
};

bool mood_greeting(int32_t m) { return m == 2 || m == 3 || m == 4 || m == 7 || m == 8; }
// Valid only for moods that passed mood_greeting: 2, 3 and 4 give rows 0, 1 and 2, while 7 and 8
// share row 3. Mood 1 would give -1.
int32_t mood_row(int32_t m) { return m >= 7 ? 3 : m - 2; }

int32_t pick(const Greeting& g, int32_t base, int32_t n) { return request_msg_pick(base, g.kind, n); }
int32_t pick_hour(const Greeting& g, int32_t base, int32_t n) {
    return request_msg_pick_hour(g.control->hour_class_proc, base, g.kind, game_clock().now.hour, n);
}

void clear_greet_bit(Greeting& g) {
    if (g.slot != nullptr) g.slot->talk_flags = static_cast<uint8_t>(g.slot->talk_flags & ~kGreetBit);
}
bool greet_bit(const Greeting& g) { return g.slot != nullptr && (g.slot->talk_flags & kGreetBit) != 0; }

// Clears the memory that request_first_message may have just started, for a first meeting that
// ends in one of the early greetings.
void forget(Greeting& g) {
    if (g.memory != nullptr) npc_memory_clear(g.memory, 1);
}

bool event_flag(int32_t n) { return event_is_flagged(n, 1) != 0; }

// A villager actor is resolved through its record index; otherwise the record pointer is compared
// with the town records. Null is a normal result when neither matches, and callers have to allow
// for it.
NpcHomePosition* slot_of(Actor* actor, const uint8_t* record) {
    if (actor != nullptr && actor->part == kPartVillagers) {
        const npc_actor* npc = npc_of(actor);
        if (npc->record_index < kTownVillagers) return &npc_runtime().homes[npc->record_index];
    }
    for (int32_t i = 0; record != nullptr && i < kTownVillagers; i++)
        if (npc_town_record(i) == record) return &npc_runtime().homes[i];
    return nullptr;
}

// The index for the request counters. The special class has the fixed index 15 and is tested
// before the town list; -1 means the record is not one of the town's.
int32_t town_index(const Greeting& g) {
    if (request_is_special_class(g.record)) return 15;
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (npc_town_record(i) == g.record) return i;
    return -1;
}

// The buffer is filled with spaces first because the full 16 bytes are inserted, not just the
// length of the string.
void insert_string(int32_t slot, int32_t n) {
    uint8_t text[16];
    std::memset(text, ' ', sizeof text);
    string_get(text, 16, n);
    mMsg_set_insert_word(slot, text, 16);
}

// Passes the printed length, so no padding is inserted. A 32-bit value needs at most 11 characters
// and fits the buffer with its terminator.
void insert_number(int32_t slot, int32_t value) {
    char text[16];
    const int32_t n = std::snprintf(text, sizeof text, "%d", value);
    mMsg_set_insert_word(slot, reinterpret_cast<const uint8_t*>(text), n);
}

int32_t place_greeting(Greeting& g, int32_t base, bool town) {
    const int32_t result = pick(g, base, 3);
    int32_t column = 0, row = 0;
    // Where the wandering visitor of event 0x6C was placed: its main placement record.
    if (const EventPlace* place = event_slot_c_data(0x6C, 81)) {
        // Columns 1 to 7 and rows 1 to 6 are accepted. Other values, or no placement at all, leave
        // 0, which selects the first string of the range.
        column = place->block_x >= 1 && place->block_x <= 7 ? static_cast<int32_t>(place->block_x) : 0;
        row = place->block_z >= 1 && place->block_z <= 6 ? static_cast<int32_t>(place->block_z) : 0;
    }
    if (town && g.slot != nullptr) {
        // A block is 640 units wide, so x = 1500 lies in column 2. A coordinate that matches the
        // home slot's own block is set to 0, column and row separately.
        if (column == static_cast<int32_t>(g.slot->current[0] / 640.0f)) column = 0;
        if (row == static_cast<int32_t>(g.slot->current[2] / 640.0f)) row = 0;
    }
    insert_string(1, 1909 + row);
    insert_string(0, 1902 + column);
    return result;
}

int32_t remembered_item_greeting(Greeting& g) {
    const uint8_t* player = common_data.rt.player_record;
    if (player == nullptr || g.record == nullptr) return 11752;
    const int32_t marked = npc_present_giver_random(g.record);
    // Without a giver the bare base number is returned, and no words or flags are touched.
    if (marked < 0) return 11752;
    uint8_t* chosen = npc_memory(g.record, marked);
    int32_t result;
    // Comparing the pointers tells whether the giver is the player now talking. Another giver is
    // named from the chosen memory, the current player from the player record.
    if (chosen != g.memory) {
        result = pick(g, 11752, 3);
        mMsg_set_insert_word(13, chosen + kPmPerson, kPlayerNameBytes);
    } else {
        result = pick(g, 11770, 3);
        mMsg_set_insert_word(13, player, kPlayerNameBytes);
    }
    uint16_t item;
    std::memcpy(&item, g.record + kVrPresentClothing, 2);
    uint8_t name[16];
    std::memset(name, ' ', sizeof name);
    item_name_get(name, item);
    if (message_window* w = mMsg_get_window()) mMsg_set_insert_item(w, 0, name, 16);
    // The giver's mark and the stored clothing are wiped only after the item has been read and its
    // name inserted; wiping them earlier would leave nothing to name.
    chosen[kPmFlags] = static_cast<uint8_t>(chosen[kPmFlags] & ~kPmPresentWorn);
    std::memset(g.record + kVrPresentClothing, 0, 2);
    return result;
}

// The two event messages need days class 2, and event 22 wins over 17 when both are flagged.
// common_greeting is called at class 0, so from there this ends at kMoodOne[0], 4644.
int32_t mood_one(Greeting& g, int32_t event22, int32_t event17) {
    if (g.days_class == 2) {
        if (event_flag(22)) return pick(g, event22, 3);
        if (event_flag(17)) return pick(g, event17, 3);
    }
    return pick_hour(g, kMoodOne[g.days_class], 3);
}

int32_t normal_greeting(Greeting& g) {
    const int32_t index = town_index(g);
    // While the counter has room, this wins over events, place and weather. Kinds lie six numbers
    // apart and levels three: kind 2, level 1 and a random 2 give 2640 + 2 + 12 + 3 = 2657.
    if (npc_request_counter_has_room(index, g.kind))
        return 2640 + random_below(3) + g.kind * 6 + 3 * npc_request_counter_level(index, g.kind);
    if (g.days_class == 2) {
        if (event_flag(22)) return pick(g, 15297, 3);
        if (event_flag(17)) return pick(g, 15236, 3);
    }
    // Field ids whose part above the low twelve bits is 3 or 4 take the indoor table, which
    // ignores the weather.
    const int32_t field_class = field_current_id() >> 12;
    if (field_class == 3 || field_class == 4) return pick_hour(g, kIndoor[g.days_class], 3);
    int32_t weather = common_data.rt.weather_kind;
    // kOutdoor has three weather rows, so any other kind falls back to row 0 instead of reading
    // outside the table.
    if (weather < 0 || weather > 2) weather = 0;
    return pick_hour(g, kOutdoor[weather][g.days_class], 3);
}

int32_t common_greeting(Greeting& g) {
    int32_t result;
    uint16_t id_town = 0;
    if (g.record != nullptr) std::memcpy(&id_town, g.record + kVidTownId, 2);
    // Tested before the town comparison, so a newly arrived villager gets this greeting even when
    // its id names another town.
    if (g.record != nullptr && g.record[kVrNewlyArrived] == 1) {
        result = pick_hour(g, 11573, 3);
    } else if (g.record != nullptr && !mLd_is_this_town(g.record + kVidTownName, id_town)) {
        result = pick_hour(g, 11666, 3);
    } else if (g.mood == 1) {
        result = mood_one(g, 15297, 15236);
    } else {
        result = normal_greeting(g);
        if (result != 0 && mood_greeting(g.mood)) {
            demo_board_set(4, 0, 255);
            demo_board_set(4, 2, 5);
        }
    }
    // The greet bit is spent on this greeting, so the greet-bit message does not follow in the
    // next talk unless the bit is set again.
    clear_greet_bit(g);
    return result;
}

// Returns -1 when there is nothing to tell, and the caller goes on to its next test. A piece of
// news needs a complete list, its announce bit in the player record and a villager that has not
// told it yet. Telling it marks this villager and clears the player's bit, so other villagers do
// not repeat it while the bit stays clear.
int32_t news_greeting(Greeting& g) {
    uint8_t* player = common_data.rt.player_record;
    if (player == nullptr || g.slot == nullptr) return -1;
    const bool a = player_list_a_complete() && (player[kPrCollectionNews] & kNewsA) != 0;
    const bool b = player_list_b_complete() && (player[kPrCollectionNews] & kNewsB) != 0;
    const bool told_a = npc_talk_flag_test(g.slot, kToldABit), told_b = npc_talk_flag_test(g.slot, kToldBBit);
    const auto tell_a = [&] {
        npc_talk_flag_set(g.slot, kToldABit);
        player[kPrCollectionNews] = static_cast<uint8_t>(player[kPrCollectionNews] & ~kNewsA);
        return pick(g, 10718, 3);
    };
    const auto tell_b = [&] {
        npc_talk_flag_set(g.slot, kToldBBit);
        player[kPrCollectionNews] = static_cast<uint8_t>(player[kPrCollectionNews] & ~kNewsB);
        return pick(g, 10700, 3);
    };
    int32_t result;
    // With both pending, the low bit of a number from 0 to 3 makes an even choice. The other piece
    // keeps its bit and can come up in a later talk.
    if (a && b && !told_a && !told_b)
        result = (random_below(4) & 1) != 0 ? tell_a() : tell_b();
    else if (b && !told_b)
        result = tell_b();
    else if (a && !told_a)
        result = tell_a();
    else
        return -1;
    clear_greet_bit(g);
    return result;
}

// The first matching test wins: mood 5, a held figure, a first meeting, news, the greet bit, the
// moods with their own table, fortune 2, a remembered present, event 108, mood 1, then the normal
// greeting. Moving a test also changes which one-time flags get used up.
int32_t town_greeting(Greeting& g) {
    if (g.mood == 5) {
        const int32_t result = pick(g, 8327, 3);
        if (g.days_class == 0) forget(g);
        clear_greet_bit(g);
        return result;
    }
    if (npc_neighbours.figure_held_flag()) {
        const int32_t result = pick(g, 10988, 3);
        if (g.days_class == 0) forget(g);
        clear_greet_bit(g);
        return result;
    }
    if (g.days_class == 0) return common_greeting(g);
    if (const int32_t news = news_greeting(g); news >= 0) return news;
    if (greet_bit(g)) {
        const int32_t result = pick_hour(g, 6987, 3);
        clear_greet_bit(g);
        return result;
    }
    // Each base leaves room for five messages: mood 3 with kind 1 gives 3350 plus 0 to 4.
    if (mood_greeting(g.mood)) return kTownMood[mood_row(g.mood)][g.kind] + random_below(5);
    const uint8_t* player = common_data.rt.player_record;
    if (player != nullptr && player[kPrFortune] == 2) return pick(g, 1869, 3);
    if (npc_present_giver(g.record) >= 0) return remembered_item_greeting(g);
    if (event_flag(108)) return place_greeting(g, 15200, true);
    if (g.mood == 1) return mood_one(g, 15297, 15236);
    return normal_greeting(g);
}

// Follows the same priorities as town_greeting with its own numbers, but has no branch for a held
// figure, news, a remembered present or the request counter.
int32_t special_greeting(Greeting& g) {
    if (g.mood == 5) {
        const int32_t result = pick(g, 13382, 3);
        if (g.days_class == 0) forget(g);
        clear_greet_bit(g);
        return result;
    }
    if (g.days_class == 0) {
        const int32_t result = pick_hour(g, kSpecial[0], kSpecialVariants[0]);
        clear_greet_bit(g);
        return result;
    }
    if (greet_bit(g)) {
        const int32_t result = pick(g, 13424, 1);
        clear_greet_bit(g);
        return result;
    }
    if (mood_greeting(g.mood)) return kSpecialMood[mood_row(g.mood)][g.kind] + random_below(3);
    const uint8_t* player = common_data.rt.player_record;
    if (player != nullptr && player[kPrFortune] == 2) return pick(g, 13520, 3);
    if (event_flag(108)) return place_greeting(g, 15218, false);
    if (g.days_class == 2) {
        if (event_flag(22)) return pick(g, 15315, 3);
        if (event_flag(17)) return pick(g, 15254, 3);
    }
    return pick_hour(g, kSpecial[g.days_class], kSpecialVariants[g.days_class]);
}

// 1 or 2 at random when the player can pay and has something to offer, else the one that holds.
int32_t character_offset(const npc_request_control* control) {
    const uint8_t* p = common_data.rt.player_record;
    if (p == nullptr) return 0;
    int32_t wallet;
    std::memcpy(&wallet, p + kPrWallet, 4);
    // Money alone is not enough: the search for item 0 asks for an empty pocket slot as well.
    const bool can_pay = player_pocket_find(p, 0) >= 0 && wallet >= 3000;
    const uint16_t except = control->chat_value;
    const bool has_item =
        player_pocket_find_class_cond(p, 1, 0, except) >= 0 || player_pocket_find_class_cond(p, 3, 0, except) >= 0 ||
        player_pocket_find_kind_cond(p, 6, 0, except) >= 0 || player_pocket_find_kind_cond(p, 7, 0, except) >= 0;
    if (can_pay && has_item) return 1 + random_below(2);
    if (has_item) return 2;
    return can_pay ? 1 : 0;
}

} // namespace

// A null record gives class 1; a missing memory or an empty date gives class 0. weeks and months
// stay -1 until a gap is long enough, and request_first_message takes -1 as nothing to insert.
request_days request_days_class(const uint8_t* record, const uint8_t* memory, bool special) {
    request_days d{1, -1, -1};
    if (record == nullptr) return d;
    d.days_class = 0;
    if (memory == nullptr) return d;
    RtcDateTime last;
    std::memcpy(&last, memory + kPmMetDate, sizeof last);
    if (std::memcmp(&last, &kRtcEmpty, sizeof last) == 0) return d;
    d.days_class = 1;
    const RtcDateTime& now = game_clock().now;
    // A clock that stands at or before the last meeting counts as class 1, not as a gap.
    if (!rtc_later(now, last)) return d;
    const int32_t days = rtc_days_between(&last, &now);
    if (days <= 0) return d;
    uint16_t town_id;
    std::memcpy(&town_id, memory + kPmTownId, 2);
    // The special class skips the town test and so stays within classes 0 to 4.
    const bool away = !special && !mLd_is_this_town(memory + kPmTownName, town_id);
    if (days < 14) {
        d.days_class = away ? 5 : 2;
        return d;
    }
    d.weeks = days / 7;
    if (days < 60) {
        d.days_class = away ? 6 : 3;
        return d;
    }
    // Whole years count as twelve months and the remaining days in thirties: 60 days give 2, and
    // 400 days give 35 / 30 + 12 = 13. weeks stays set beside it.
    d.months = (days % 365) / 30 + (days / 365) * 12;
    d.days_class = away ? 7 : 4;
    return d;
}

int32_t request_first_message(npc_request_control* control) {
    npc_request_static& s = npc_request_data();
    Actor* actor = s.requester;
    uint8_t* record = request_actor_record(actor);
    const uint8_t* player = common_data.rt.player_record;
    const bool special = request_is_special_class(record);
    Greeting g{control,
               record,
               npc_memory(record, request_player_memory_index(record)),
               slot_of(actor, record),
               0,
               record != nullptr ? record[kVrTalkState] : 0,
               request_actor_kind(actor)};
    // Recorded before a memory may be started below, so it tells whether the villager had one when
    // the talk began.
    s.no_memory = g.memory == nullptr ? 1 : 0;
    const request_days days = request_days_class(record, g.memory, special);
    g.days_class = days.days_class;
    // A villager without a memory of the player gets one here, stamped with the current time so
    // that the next talk can count from it. g.days_class stays 0, so this talk still runs as a
    // first meeting.
    if (g.days_class == 0 && g.memory == nullptr && record != nullptr && player != nullptr) {
        const int32_t i = npc_memory_choose_slot(record);
        npc_memory_start(record, i, player);
        g.memory = npc_memory(record, i);
        if (g.memory != nullptr) std::memcpy(g.memory + kPmMetDate, &game_clock().now, sizeof(RtcDateTime));
    }
    int32_t result;
    const uint16_t name_id = actor != nullptr ? actor->name_id : 0;
    if (record != nullptr && special)
        result = special_greeting(g);
    else if (name_id == kRequestCharacterA)
        result = g.days_class == 0 ? common_greeting(g) : kCharacterA[g.kind] + character_offset(control);
    else if (name_id == kRequestCharacterB)
        result = g.days_class == 0 ? pick_hour(g, 15930, 3) : kCharacterB[g.kind] + character_offset(control);
    else if (record != nullptr)
        result = town_greeting(g);
    else
        result = normal_greeting(g);
    // The counts are inserted only when known: weeks from 14 days on, months from 60.
    if (days.months >= 0) insert_number(7, days.months);
    if (days.weeks >= 0) insert_number(8, days.weeks);
    return result;
}
