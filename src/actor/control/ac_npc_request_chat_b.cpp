// Chat B (talk kind 2): the opening line chosen from the topic groups by weighted picks, then the
// handlers of the topic columns that the message texts write into request-board row 9; also the
// special characters' chats (steps 8-11).
#include <cstdio>
#include <cstring>

#include "actor/control/ac_npc_request_control.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_errand.h"
#include "game/least_forms.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_lunar.h"
#include "game/m_melody.h"
#include "game/m_message.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_pop.h"
#include "game/m_npc_record.h"
#include "game/m_shop.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/menu_runtime.h"
#include "game/native_fields.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

namespace {

// Opening tables by villager kind.
constexpr int32_t kPlain[6] = {8387, 8345, 9648, 9598, 10736, 3980};
// Each villager kind owns a block of six lines per hour class, two variants for each of three
// weathers. Kind 0 in hour class 1 with weather 2 gives 8168 + 6 + 4, so 8178 or 8179.
constexpr int32_t kTimeOfDay[6] = {8168, 7632, 9695, 9761, 10858, 3936};
constexpr int32_t kFreePocket[6] = {5014, 7358, 8224, 8237, 10567, 2870};
constexpr int32_t kSellable[6] = {5063, 7369, 8265, 8285, 10612, 2889};
constexpr int32_t kCanPay[6] = {5086, 7417, 8500, 8250, 10586, 2909};
constexpr int32_t kTodaysEvent[6] = {4494, 6125, 10162, 10246, 9966, 2951};
constexpr int32_t kScheduledEvent[6] = {4569, 5346, 6277, 8476, 10042, 3425};
constexpr int32_t kGossip[6] = {4593, 5370, 8197, 8212, 10328, 4011};
constexpr int32_t kDaysVillager[6] = {4603, 5380, 7381, 7391, 10338, 4005};
constexpr int32_t kLettersSeen[6] = {4972, 7147, 6301, 7263, 10521, 2578};
constexpr int32_t kMemories[6] = {4998, 7288, 6326, 7401, 10547, 3405};
// The tables with the Long suffix and kFishInsect start runs of five lines, read by item_group,
// while the shorter counterparts above start runs of three lines, read by mood1. The random range
// in those functions must match the run length, or a pick lands in a neighbouring topic.
constexpr int32_t kFreePocketLong[6] = {4613, 5388, 6002, 7304, 10344, 2775};
constexpr int32_t kSellableLong[6] = {4881, 6201, 6090, 7333, 10441, 2748};
constexpr int32_t kFishInsect[6] = {4860, 7080, 6248, 9104, 10499, 2819};
constexpr int32_t kCanPayLong[6] = {4939, 7101, 6222, 9071, 10468, 2841};
constexpr int32_t kSmallTalk[6] = {5414, 5786, 5821, 5855, 5881, 3815};
constexpr int32_t kTimeOfDay2[6] = {5030, 7432, 8065, 8096, 10906, 3840};
constexpr int32_t kWeather[6] = {8129, 7465, 8300, 8362, 10808, 3884};
constexpr int32_t kMonth[6] = {8151, 7489, 8021, 8043, 10771, 3914};
// Indexed by month minus one, because the message run begins with March: month 3 gives offset 0,
// and January and February come last with 10 and 11.
constexpr int32_t kMonthOffset[12] = {10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
// These three tables are parallel: request_chat_b_repeat finds a number in kSpecial and uses the
// same index to read the start and length of the run that replaces it.
constexpr int32_t kSpecial[8] = {3858, 3985, 5422, 9606, 9774, 10736, 10745, 10870};
constexpr int32_t kSpecialStart[8] = {3858, 3980, 5414, 9598, 9773, 10736, 10736, 10870};
constexpr int32_t kSpecialLength[8] = {2, 10, 10, 10, 2, 10, 10, 2};
// Ten bytes without a terminator, so the length has to be passed along with it.
constexpr uint8_t kLeapMonthWord[10] = {'l', 'e', 'a', 'p', ' ', 'm', 'o', 'n', 't', 'h'};
// The word lists of topic 1: first string and size.
constexpr uint8_t kSignLastDay[12] = {19, 18, 20, 19, 20, 21, 22, 22, 22, 23, 21, 21};

// One state object serves the whole chat: the opening stores the chosen memory and pocket slots
// here, and later steps such as the letter window and the friendship change read them back.
request_chat_state& state() { return request_chat_b_state(); }
uint8_t* player() { return common_data.rt.player_record; }
message_window* window() { return mMsg_get_window(); }
Actor* requester() { return npc_request_data().requester; }
uint8_t* record() { return request_actor_record(requester()); }
int32_t kind() { return request_actor_kind(requester()); }
// Values outside 0 to 2 become 0. The line arithmetic multiplies the result by 2 or 5, so a
// weather of 3 would run into the next hour class or past the weather block.
int32_t weather() {
    const int32_t w = common_data.rt.weather_kind;
    return w < 0 || w > 2 ? 0 : w;
}
int32_t hour_class() { return request_hour_class(game_clock().now.hour); }

// The buffer is filled with spaces first and inserted at its full 16 bytes, so whatever part the
// string does not fill is blank rather than stack garbage.
void insert_string(int32_t slot, int32_t n) {
    uint8_t text[16];
    std::memset(text, ' ', sizeof text);
    string_get(text, 16, n);
    mMsg_set_insert_word(slot, text, 16);
}
// A 32-bit integer needs at most 11 characters, so the text fits, and n is the exact length to
// insert.
void insert_number(int32_t slot, int32_t value) {
    char text[16];
    const int32_t n = std::snprintf(text, sizeof text, "%d", value);
    mMsg_set_insert_word(slot, reinterpret_cast<const uint8_t*>(text), n);
}
// Month 1 maps to string 1645 and month 12 to 1656; anything out of range falls back to the first
// month.
int32_t month_string(int32_t m) { return m >= 1 && m <= 12 ? 1644 + m : 1645; }
// Days 1 to 31 map to strings 1614 to 1644, directly below the month names; anything out of range
// reads as day 1.
int32_t day_string(int32_t d) { return d >= 1 && d <= 31 ? 1613 + d : 1614; }

// Searches for item 0, the empty pocket. The slot argument may be null, and otherwise receives -1
// when nothing is free or there is no player.
bool has_free_slot(int32_t* slot) {
    const int32_t s = player() != nullptr ? player_pocket_find(player(), 0) : -1;
    if (slot != nullptr) *slot = s;
    return s >= 0;
}
// Accepts top digit 1 or 3, and top digit 2 only with second digit 6 or 7: 0x2600 passes, while
// 0x2300 and 0x2D00 do not. Since 0 is rejected first, passing 0 as the exception excludes nothing
// further.
bool sellable_item(uint16_t item, uint16_t except) {
    if (item == 0 || item == except) return false;
    return (item >> 12) == 1 || (item >> 12) == 3 ||
           ((item >> 12) == 2 && (((item >> 8) & 0xF) == 6 || ((item >> 8) & 0xF) == 7));
}
// Returns the lowest pocket slot holding such an item with condition 0, or -1, which is also the
// result without a player.
int32_t sellable_slot(uint16_t except) {
    const uint8_t* p = player();
    for (int32_t s = 0; p != nullptr && s < kErrandSlots; s++)
        if (player_pocket_condition(p, s) == 0 && sellable_item(player_pocket_item(p, s), except)) return s;
    return -1;
}
// The 0x2D00 range is searched first, so an item from the 0x2300 range is found only when the
// pockets hold nothing from the other.
int32_t fish_insect_slot() {
    const uint8_t* p = player();
    if (p == nullptr) return -1;
    const int32_t fish = player_pocket_find_range(p, 0x2D00, 0x2D28, 0);
    return fish >= 0 ? fish : player_pocket_find_range(p, 0x2300, 0x2328, 0);
}
// Needs both an empty pocket and at least 3000 in the wallet. The slot is written before the
// wallet is checked, so it means something only when the result is true.
bool can_pay(int32_t* slot) {
    return has_free_slot(slot) && player() != nullptr && static_cast<int32_t>(u32_at(player() + kPrWallet)) >= 3000;
}

// ---- Memories --------------------------------------------------------------------------------------

uint8_t* memory_at(int32_t i) { return record() != nullptr ? npc_memory(record(), i) : nullptr; }
// Without a player record nothing matches, and every used memory then counts as someone else's.
bool current_player_memory(const uint8_t* m) { return player() != nullptr && player_id_equal(m + kPmPerson, player()); }
bool used(const uint8_t* m) { return m != nullptr && player_id_is_empty(m + kPmPerson) == 0; }
bool letter_kept(const uint8_t* m) { return (m[kPmFlags] & kPmLetterReceived) != 0; }
// The byte is signed: 0xFF reads as -1, so the friendship thresholds below compare signed values.
int8_t friendship_of(const uint8_t* m) { return static_cast<int8_t>(m[kPmFriendship]); }
int8_t own_friendship() {
    const uint8_t* m = memory_at(request_player_memory_index(record()));
    return m != nullptr ? friendship_of(m) : 0;
}

// A random memory of another player that passes the test (null none).
uint8_t* random_memory(bool (*test)(const uint8_t* m), bool last = false) {
    // Sized for every memory of the villager, since each pass of the loop adds at most one entry.
    uint8_t* found[kVillagerMemories];
    int32_t n = 0;
    for (int32_t i = 0; i < kVillagerMemories; i++) {
        uint8_t* m = memory_at(i);
        // The order matters: used() rejects null and empty memories, so the later checks and the
        // caller's test can read m without checking it.
        if (used(m) && !current_player_memory(m) && test(m)) found[n++] = m;
    }
    if (n == 0) return nullptr;
    // With last set, the highest matching index wins instead of a random match.
    return last ? found[n - 1] : found[random_below(n)];
}

// Stores pointers into the villager's record, not copies. The letter pointer stays null unless the
// memory has a received letter, and passing null clears both.
void choose_memory(uint8_t* m) {
    request_chat_state& s = state();
    s.memory = m;
    s.letter = m != nullptr && letter_kept(m) ? m + kPmLetterStatus : nullptr;
}

int32_t letters_seen() {
    // Static because the tests are passed as plain function pointers, which cannot capture a local
    // variable. It is refreshed on each call before any test reads it.
    static int8_t own;
    own = own_friendship();
    // Picker 0 has no test of its own and goes straight to the general search below, whose line
    // has offset 0.
    const int32_t picker = random_below(6);
    uint8_t* m = nullptr;
    switch (picker) {
    case 1: m = random_memory([](const uint8_t* x) { return letter_kept(x); }, true); break;
    case 2: m = random_memory([](const uint8_t* x) { return letter_kept(x) && friendship_of(x) > own; }); break;
    case 3: m = random_memory([](const uint8_t* x) { return letter_kept(x) && friendship_of(x) >= 80; }); break;
    case 4: m = random_memory([](const uint8_t* x) { return letter_kept(x) && friendship_of(x) < 40; }); break;
    case 5:
        m = random_memory([](const uint8_t* x) {
            if (!letter_kept(x)) return false;
            // Matches a letter whose body is blank: a single character other than a space
            // disqualifies it.
            for (int32_t i = 0; i < kMailBodyChars; i++)
                if (x[kPmLetterBody + i] != ' ') return false;
            return true;
        });
        break;
    default: break;
    }
    // The picker doubles as the line offset, so the line fits the kind of letter found. For
    // villager kind 0, a match with picker 3 gives 4972 + 3 = 4975, while the fallback search
    // gives 4972.
    int32_t offset = picker;
    if (m == nullptr) {
        m = random_memory([](const uint8_t* x) { return letter_kept(x); });
        offset = 0;
    }
    // Leaves before the state or the insert words are touched, so mixed_topic can switch to small
    // talk without leftovers from this topic.
    if (m == nullptr) return -1;
    choose_memory(m);
    // Slots 14 and 16 hold two different towns: the one stored with the memory, and the one in the
    // remembered person's identity, which follows the eight-byte name. Slots 17 to 19 take the
    // letter's date.
    mLd_set_insert_town_name(m + kPmTownName, 14);
    mMsg_set_insert_word(15, m + kPmPerson, 8);
    mLd_set_insert_town_name(m + kPmPerson + 8, 16);
    insert_string(17, month_string(m[kPmLetterMonth]));
    insert_string(18, day_string(m[kPmLetterDay]));
    insert_number(19, u16_at(m + kPmLetterYear));
    return kLettersSeen[kind()] + offset;
}

bool this_town(const uint8_t* m) { return mLd_is_this_town(m + kPmTownName, u16_at(m + kPmTownId)) != 0; }
bool person_of_this_town(const uint8_t* m) {
    return mLd_is_this_town(m + kPmPerson + 8, u16_at(m + kPmPerson + 18)) != 0;
}

// Declared early because memories() falls back to item_group, which is defined further down.
int32_t item_group();

// Tries one of three groups: a person from elsewhere, a person of this town remembered in another
// town, or both in this town. Each has two lines, the second for a memory without a letter. Kind 0
// with picker 2 and no letter gives 4998 + 4 + 1 = 5003.
int32_t memories() {
    const int32_t picker = random_below(3);
    uint8_t* m = nullptr;
    if (picker == 0)
        m = random_memory([](const uint8_t* x) { return !person_of_this_town(x); });
    else if (picker == 1)
        m = random_memory([](const uint8_t* x) { return person_of_this_town(x) && !this_town(x); });
    else
        m = random_memory([](const uint8_t* x) { return person_of_this_town(x) && this_town(x); });
    if (m != nullptr) {
        choose_memory(m);
        mMsg_set_insert_word(15, m + kPmPerson, 8);
        return kMemories[kind()] + 2 * picker + (letter_kept(m) ? 0 : 1);
    }
    // The chosen group was empty, so a memory from any group will do as long as its town id is not
    // 0xFFFF. It uses offsets 6 and 7, past the six lines of the groups.
    m = random_memory([](const uint8_t* x) { return u16_at(x + kPmTownId) != 0xFFFF; });
    if (m != nullptr) {
        choose_memory(m);
        return kMemories[kind()] + (letter_kept(m) ? 6 : 7);
    }
    // With no other player's memory to tell, a friendship of 81 or more gets its own ninth line;
    // otherwise an item topic is tried, which may itself return -1.
    if (own_friendship() >= 81) return kMemories[kind()] + 8;
    return item_group();
}

// ---- Topic groups -----------------------------------------------------------------------------------

int32_t small_talk_group() {
    // The weights add up to 100, the size of the table in request_weighted_pick, so each one is a
    // percentage.
    static const uint8_t kWeights[4] = {49, 17, 17, 17};
    const int32_t k = kind();
    switch (request_weighted_pick(kWeights, 4)) {
    case 1: return kTimeOfDay2[k] + 6 * hour_class() + random_below(2) + 2 * weather();
    // Each weather has five lines: 0-3 for a visitor, 1-4 for a town player.
    case 2: return kWeather[k] + 5 * weather() + random_below(4) + (mLd_player_is_visitor() ? 0 : 1);
    case 3: return kMonth[k] + kMonthOffset[(game_clock().now.month + 11) % 12];
    default: return kSmallTalk[k] + random_below(10);
    }
}

// Returns -1 when the pockets or wallet do not suit the picked topic; it does not try another one.
// On success the slot goes into the shared state together with the line, as first_slot for an item
// the player holds and second_slot for an empty pocket.
int32_t item_group() {
    static const uint8_t kWeights[4] = {25, 25, 25, 25};
    const int32_t k = kind();
    request_chat_state& s = state();
    int32_t slot = -1;
    switch (request_weighted_pick(kWeights, 4)) {
    case 0:
        if (!has_free_slot(&slot)) return -1;
        s.second_slot = slot;
        return kFreePocketLong[k] + random_below(5);
    case 1:
        // The item in the control's chat_value is passed over; without a control nothing extra is
        // excluded.
        slot = sellable_slot(npc_request_data().control != nullptr ? npc_request_data().control->chat_value : 0);
        if (slot < 0) return -1;
        s.first_slot = slot;
        return kSellableLong[k] + random_below(5);
    case 2:
        slot = fish_insect_slot();
        if (slot < 0) return -1;
        s.first_slot = slot;
        return kFishInsect[k] + random_below(5);
    default:
        if (!can_pay(&slot)) return -1;
        s.second_slot = slot;
        return kCanPayLong[k] + random_below(5);
    }
}

// Pick 1 has no topic and becomes small talk directly, with a weight of 35. The other picks end
// there too whenever their topic returns -1.
int32_t mixed_topic() {
    static const uint8_t kWeights[4] = {15, 35, 35, 15};
    int32_t n;
    switch (request_weighted_pick(kWeights, 4)) {
    case 0: n = letters_seen(); break;
    case 2: n = item_group(); break;
    case 3: n = memories(); break;
    default: n = -1; break;
    }
    return n >= 0 ? n : small_talk_group();
}

// The day of the month of the next given weekday (today included).
int32_t next_weekday_day(int32_t weekday) {
    const RtcDateTime& now = game_clock().now;
    // Adding 7 keeps the difference from going negative before the remainder is taken. On day 29
    // with weekday 3, asking for weekday 0 gives (0 - 3 + 7) % 7 = 4 and day 33, which the next
    // line turns into day 3 in a 30-day month.
    int32_t day = now.day + (weekday - now.weekday + 7) % 7;
    if (day > event_days_in_month(now.month)) day -= event_days_in_month(now.month);
    return day;
}

// Whether two runtime counters are in the state in which today's events of kinds 1 and 5 are told:
// the counters are never described, so never.
int32_t request_chat_b_event_counters(void) {
    LEAST_FORM_REACHED();
    return 0;
}
LEAST_FORM_CALL(20, request_chat_b_event_counters);

// One of today's preparation events: its kind picks the line.
int32_t todays_event() {
    const int32_t event = event_random_on_preparation();
    if (event == 0) return -1;
    // Drops the top three bits, leaving the event number that selects the line and the extra day
    // words.
    const int32_t k = event & 0x1FFFFFFF;
    if ((k == 1 || k == 5) && request_chat_b_event_counters() == 0) return -1;
    if (k == 9 || k == 10 || k == 21 || k == 22) insert_string(14, day_string(next_weekday_day(0)));
    if (k == 13) insert_string(15, day_string(next_weekday_day(6)));
    const int32_t year = game_clock().now.year;
    // The lunar dates 8/15 and 9/13 of this year are converted whichever event was picked, filling
    // slots 16-17 and 18-19. A date that fails to convert leaves its two slots as they were.
    const LunarDate feasts[2] = {{static_cast<uint16_t>(year), 8, 15}, {static_cast<uint16_t>(year), 9, 13}};
    for (int32_t i = 0; i < 2; i++) {
        PackedDate g{};
        if (lunar_to_gregorian(&g, &feasts[i]) != 1) continue;
        insert_string(16 + 2 * i, month_string(g.month));
        insert_string(17 + 2 * i, day_string(g.day));
    }
    // Two lines per event number: event 9 told by villager kind 0 gives 4494 + 18, so 4512 or
    // 4513.
    return kTodaysEvent[kind()] + 2 * k + random_below(2);
}

// The class word of a goods item the shop's event day may name: furniture, clothing (class 2
// sub-class 4), sub-class 6 or sub-class 7; -1 for any other item.
int32_t scheduled_goods_word(uint16_t item) {
    if ((item >> 12) == 1 || (item >> 12) == 3) return 1373;
    if ((item >> 12) != 2) return -1;
    switch ((item >> 8) & 0xF) {
    case 4: return 1376;
    case 6: return 1374;
    case 7: return 1375;
    default: return -1;
    }
}

// The town's scheduled event: the special day's notice, its date and kind, with the shop event
// day's end and goods for kind 0. Told while its date is ahead, on the day itself (kinds other
// than 0) or until the shop event ends (kind 0, which also needs goods with a class word).
int32_t scheduled_event() {
    const EventNoticeRecord& notice = event_notice_record();
    const int32_t event_kind = static_cast<int32_t>(notice.kind);
    // Bounds the kind before it is multiplied into a line number; there are three lines for each
    // of the six kinds.
    if (event_kind < 0 || event_kind > 5) return -1;
    RtcDateTime date;
    // The notice begins with its date, so copying the leading bytes yields it.
    std::memcpy(&date, &notice, sizeof date);
    const RtcDateTime& now = game_clock().now;
    const bool ahead = rtc_later(date, now);
    if (event_kind == 0) {
        EventShopDayTail day;
        std::memcpy(&day, event_notice_tail(), sizeof day);
        if (!ahead && !rtc_later(day.end, now)) return -1;
        int32_t word = -1;
        // Stops at the first goods item that has a class word; later goods are not looked at.
        for (int32_t i = 0; i < 5 && word < 0; i++) word = scheduled_goods_word(day.goods[i]);
        if (word < 0) return -1;
        insert_string(11, word);
    } else if (!ahead && !(date.year == now.year && date.month == now.month && date.day == now.day)) {
        return -1;
    }
    insert_string(12, month_string(date.month));
    insert_string(13, day_string(date.day));
    return kScheduledEvent[kind()] + 3 * event_kind + random_below(3);
}

int32_t gossip_or_day() {
    static const uint8_t kWeights[2] = {40, 60};
    const int32_t k = kind();
    if (request_weighted_pick(kWeights, 2) == 1) {
        const uint8_t* r = record();
        int32_t v = -1;
        // The villager's index is found by comparing record addresses. A villager outside the town
        // list keeps -1, which the check below refuses before comparing it with the saved index of
        // the one moving out.
        for (int32_t i = 0; r != nullptr && i < kTownVillagers; i++)
            if (npc_town_record(i) == r) v = i;
        if (!mLd_player_is_visitor() && v >= 0 && *npc_save_at(kMovingOutIndexAt) == v)
            return kDaysVillager[k] + random_below(3);
        // Scheduled or today's event, each falling back to the other.
        const bool scheduled_first = random_below(2) == 0;
        // A coin toss sets the order, and the second source is asked only if the first has
        // nothing. Both return -1 before writing any insert word, so a failed try does not spoil
        // the other's text. If both fail, gossip is told.
        int32_t n = scheduled_first ? scheduled_event() : todays_event();
        if (n < 0) n = scheduled_first ? todays_event() : scheduled_event();
        if (n >= 0) return n;
    }
    return kGossip[k] + random_below(5);
}

// The opening for talk state 1. Pocket and wallet checks only decide whether a line fits; unlike
// item_group, nothing is stored in the state. A topic whose condition fails drops to the ten plain
// lines.
int32_t mood1() {
    static const uint8_t kWeights[5] = {40, 30, 10, 10, 10};
    const int32_t k = kind();
    int32_t slot;
    switch (request_weighted_pick(kWeights, 5)) {
    case 1: return kTimeOfDay[k] + 6 * hour_class() + random_below(2) + 2 * weather();
    case 2:
        if (has_free_slot(&slot)) return kFreePocket[k] + random_below(3);
        break;
    case 3: {
        const uint16_t except = npc_request_data().control != nullptr ? npc_request_data().control->chat_value : 0;
        if (sellable_slot(except) >= 0) return kSellable[k] + random_below(3);
        break;
    }
    case 4:
        if (can_pay(&slot)) return kCanPay[k] + random_below(3);
        break;
    default: break;
    }
    return kPlain[k] + random_below(10);
}

int32_t normal() {
    static const uint8_t kWeights[2] = {70, 30};
    return request_weighted_pick(kWeights, 2) == 0 ? mixed_topic() : gossip_or_day();
}

// Fills slots 10 to 13. Without a villager record nothing is written, and slot 13 is left alone
// when no other villager can be picked.
void opening_insert_words() {
    const uint8_t* r = record();
    if (r == nullptr) return;
    errand_insert_item_word(shop_record()->featured[0], 10);
    mLd_set_insert_town_name(r + kVidTownName, 11);
    mMsg_set_insert_word(12, r + kVrPlayerName, 8);
    if (const uint8_t* other = npc_pick_random_other(r, 1)) {
        uint8_t name[8];
        npc_name_of(name, other);
        mMsg_set_insert_word(13, name, 8);
    }
}

// ---- Topic columns ----------------------------------------------------------------------------------

void friendship_change(int32_t v) {
    uint8_t* m = state().memory;
    if (m == nullptr) return;
    // One number carries both directions: up to 100 is added, and anything above is a loss of the
    // excess, so 5 raises friendship by 5 and 105 lowers it by 5.
    npc_friendship_add(m, v <= 100 ? v : -(v - 100));
}

// Cases that break reach the common ending, which waits for the next topic; cases that return
// leave the wait kind and step to the function they called. A new case has to pick the matching
// exit.
void run_topic(npc_request_control* c, int32_t column, int32_t value) {
    switch (column) {
    case 0: request_chat_house_look(value); break;
    case 1:
        if (value == 1) {
            request_chat_hide(c, 7);
            return;
        }
        {
            uint8_t* slot = npc_save_at(kMovingOutIndexAt);
            // The old index is kept because the slot is set to 255 before a new villager is
            // chosen. If it still holds 255 afterwards, the old one is put back.
            const int32_t previous = *slot;
            *slot = 255;
            npc_choose_leaver(slot, &common_data.save.villagers[0][0], previous);
            if (*slot == 255) *slot = static_cast<uint8_t>(previous);
            break;
        }
    case 2: request_chat_b_offer(c, value); break;
    case 3: request_chat_b_trade(c, value); return;
    case 4: request_chat_hide(c, 2); return;
    case 5: friendship_change(value); break;
    case 6: request_chat_hum(state().memory); break;
    case 7:
        if (value == 1) request_lunar_words();
        break;
    case 8: request_chat_hide(c, 6); return;
    case 9: request_chat_word_topic(c, value >= 1 && value <= 4 ? value : 1); break;
    default: break;
    }
    c->wait_kind = 7;
    c->step = 1;
}

// ---- Steps ------------------------------------------------------------------------------------------

void reset_state() { request_chat_state_reset(&state()); }

void step_opening(npc_request_control* c) {
    c->letter_source = nullptr;
    if (message_window* w = window()) mMsg_unlock_advance(w);
    // Has to precede the choice of the opening, which writes the memory and pocket slots into this
    // state; a later reset would erase them.
    reset_state();
    c->wait_kind = 7;
    c->step = 1;
    // Must run before the opening is chosen: a scheduled event writes its own words to slots 11 to
    // 13, which these general words would otherwise overwrite.
    opening_insert_words();
    c->message = request_chat_b_opening(c);
    if (message_window* w = window()) {
        mMsg_set_next_message(w, c->message);
        mMsg_request_advance(w);
    }
}

// Rebuilds the letter in the control's own buffer, whose address is handed to the submenu, so it
// outlasts this call. Without a memory the cleared letter is shown. Step 3 then returns to the
// conversation.
void step_letter_window(npc_request_control* c) {
    request_chat_state& s = state();
    std::memset(c->letter, 0, sizeof c->letter);
    mail_clear(c->letter);
    const uint8_t* r = record();
    if (s.memory != nullptr && r != nullptr) npc_memory_letter_to_mail(c->letter, s.memory, s.memory + kPmPerson, r);
    if (c->submenu != nullptr) submenu_set_request(c->submenu, kSubmenuLetterView, 1, 0, c->letter, 0);
    c->wait_kind = 4;
    c->step = 3;
}

// Runs once a submenu is done: the message is unlocked, advanced and resumed, and the chat goes
// back to step 1 for the next topic.
void step_back(npc_request_control* c) {
    if (message_window* w = window()) {
        mMsg_unlock_advance(w);
        mMsg_request_advance(w);
        mMsg_resume_from_suspend(w);
    }
    c->wait_kind = 7;
    c->step = 1;
}

} // namespace

// Fills 100 cells in proportion to the weights, shuffles them and draws one: weights 40 and 60 put
// 0 in cells 0 to 39 and 1 in the rest. Cells left over by a smaller sum stay 0 and favour choice
// 0; anything beyond 100 is cut off.
int32_t request_weighted_pick(const uint8_t* weights, int32_t n) {
    uint8_t table[100] = {};
    int32_t filled = 0;
    for (int32_t j = 0; j < n; j++)
        for (int32_t w = 0; w < weights[j] && filled < 100; w++) table[filled++] = static_cast<uint8_t>(j);
    // Swaps leave the share of each choice unchanged but use up random numbers: a pick makes 61
    // draws, which matters to anything depending on the sequence.
    for (int32_t i = 0; i < 30; i++) {
        const int32_t a = random_below(100), b = random_below(100);
        const uint8_t t = table[a];
        table[a] = table[b];
        table[b] = t;
    }
    return table[random_below(100)];
}

// Swaps a listed number for another line of its run and returns other numbers unchanged. Should
// the draw hit a listed number, it moves up one: 3858 has a run of two, draws offset 0 and becomes
// 3859.
int32_t request_chat_b_repeat(int32_t number) {
    for (int32_t i = 0; i < 8; i++) {
        if (number != kSpecial[i]) continue;
        int32_t r =
            kSpecialStart[i] + static_cast<int32_t>(random_float01() * static_cast<float>(kSpecialLength[i] - 1));
        for (int32_t j = 0; j < 8; j++)
            if (r == kSpecial[j]) {
                r++;
                break;
            }
        return r;
    }
    return number;
}

int32_t request_chat_b_opening(npc_request_control*) {
    uint8_t* p = player();
    // A missing player record counts as having finished the introduction, which keeps the branch
    // that steps the counter from running on null.
    const bool intro_done = p == nullptr || player_day_counter_full(p) != 0;
    const bool told = intro_done && (!event_player_flag_a() || event_flag_test(0x20000002u + common_data.rt.player_no));
    int32_t n;
    if (mLd_player_is_visitor() || told || p == nullptr) {
        const uint8_t* r = record();
        n = r != nullptr && r[kVrTalkState] == 1 ? mood1() : normal();
    } else {
        // The introduction lines, one per chat; after the tenth the counter's byte is full.
        n = 2113 + player_day_counter(p) + 10 * kind();
        // Stepped after the line number is computed, so counter 0 gives the first line. Counter 3
        // with villager kind 2 gives 2113 + 3 + 20 = 2136.
        player_day_counter_step(p);
    }
    // Applies only while the counter is not full, for instance for a visitor who has not finished
    // the introduction.
    if (p != nullptr && player_day_counter_full(p) == 0) n = request_chat_b_repeat(n);
    return n;
}

// Returns the first sign whose last day has not passed: January 19 gives 0 and January 20 gives 1.
// December 22 and later match no entry and wrap to 0, the sign that runs on into January.
int32_t request_sign_index(int32_t month, int32_t day) {
    for (int32_t i = 0; i < 12; i++) {
        const int32_t m = i + 1;
        if (month < m || (month == m && day <= kSignLastDay[i])) return i;
    }
    return 0;
}

// Puts the two lunar feasts in slots 11 to 14 and today's lunar date in 15 and 16. These differ
// from the slots todays_event uses for the same feasts, so the message texts are not
// interchangeable.
void request_lunar_words(void) {
    const int32_t year = game_clock().now.year;
    const struct {
        uint8_t month, day;
        int32_t slot;
    } kFeasts[2] = {{8, 15, 11}, {9, 13, 13}};
    for (const auto& f : kFeasts) {
        PackedDate g{};
        const LunarDate l{static_cast<uint16_t>(year), f.month, f.day};
        if (lunar_to_gregorian(&g, &l) == 1) {
            insert_string(f.slot, month_string(g.month));
            insert_string(f.slot + 1, day_string(g.day));
        }
    }
    PackedDate today{};
    date_from_datetime(&today, &game_clock().now);
    LunarDate l{};
    if (lunar_from_gregorian(&l, &today) == 1) {
        // Month 13 stands for a leap month here. It needs its own word because month_string would
        // turn 13 into the first month.
        if (l.month == 13)
            mMsg_set_insert_word(15, kLeapMonthWord, 10);
        else
            insert_string(15, month_string(l.month));
        insert_string(16, day_string(l.day));
    }
}

void request_talk_chat_b(npc_request_control* c) {
    // Cleared on each call before any step runs, so an answer to an earlier choice is not carried
    // into this one.
    if (choice_window* choice = choice_get_window()) choice_clear_answer(choice);
    switch (c->step) {
    case 0: step_opening(c); break;
    // Columns above 9 are treated as column 0.
    case 1: run_topic(c, c->topic_column > 9 ? 0 : c->topic_column, c->topic_value); break;
    case 2: step_letter_window(c); break;
    case 3: step_back(c); break;
    case 4:
        // The message is locked while the item is handed over, and wait kind 6 leads to step 5,
        // which only returns the chat to step 1.
        c->setup_proc(c, kSetupGiveItem);
        if (message_window* w = window()) mMsg_lock_advance(w);
        c->wait_kind = 6;
        c->step = 5;
        break;
    case 5:
        c->wait_kind = 7;
        c->step = 1;
        break;
    case 6:
        if (c->submenu != nullptr) submenu_set_request(c->submenu, kSubmenuBirthday, 0, 0, nullptr, 0);
        c->wait_kind = 4;
        c->step = 3;
        break;
    case 7:
        // The submenu receives the address of the catchphrase inside the villager's record, not a
        // copy.
        if (uint8_t* r = record(); r != nullptr && c->submenu != nullptr)
            submenu_set_request(c->submenu, kSubmenuNameEntry, 2, 0, r + kVrCatchphrase, 0);
        c->wait_kind = 4;
        c->step = 3;
        break;
    case 8:
    case 10:
    case 9:
    case 11:
        c->letter_source = nullptr;
        reset_state();
        c->wait_kind = 7;
        // The step is tested before it is overwritten below. Steps 9 and 11 also need the general
        // words and a free pocket, and the slot is recorded after the reset so that it survives;
        // full pockets store -1.
        if (c->step == 9 || c->step == 11) {
            opening_insert_words();
            has_free_slot(&state().second_slot);
        }
        c->step = 1;
        break;
    default: break;
    }
}
