// The letters the day start sends to the current player: the moved villager's letter, the
// family's special-day letters and the gift letters, into the house mailbox or the post office.
#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/m_post_office.h"
#include "game/m_clock.h"
#include "game/m_field_item.h"
#include "game/m_land.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

#include <cstring>

namespace {

constexpr uint32_t kHouseMailbox = 0x1A30;
constexpr int32_t kMailboxLetters = 10;
constexpr int32_t kPostOfficeLimit = 5;
// This comes to 8, so the four 14-byte records fill bytes 8 to 63 of the start data. In each
// record bytes 0 to 3 hold the date last handled, and the ten gift bytes follow at 4.
constexpr uint32_t kStartRecords = 0x212E4 - 0x212DC; // within the start data
constexpr uint32_t kStartRecordBytes = 14;

// Goes through memcpy because records are raw bytes and a field may sit at an odd address, where a
// direct 16-bit load would be undefined.
uint16_t u16_at(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void set_u16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

PackedDate read_date(const uint8_t* p) { return PackedDate{u16_at(p), p[2], p[3]}; }
void write_date(uint8_t* p, const PackedDate& d) {
    set_u16(p, d.year);
    p[2] = d.month;
    p[3] = d.day;
}

PackedDate today() {
    PackedDate d{};
    date_from_datetime(&d, &game_clock().now);
    return d;
}

// Bits count from the lowest bit of byte 0, so n = 10 is bit 2 of byte 1. set_bit uses the same
// order.
bool bit_set(const uint8_t* bytes, int32_t n) { return (bytes[n / 8] >> (n % 8)) & 1; }
void set_bit(uint8_t* bytes, int32_t n) { bytes[n / 8] = static_cast<uint8_t>(bytes[n / 8] | (1u << (n % 8))); }

// The monthly-gift bits of month m counted from the lowest bit of gift byte 7.
int32_t month_bit(int32_t month, int32_t k) { return month == 8 ? 16 + k : 2 * (month - 1) + k; }

// This player's town: the record's name and id as a remembered-town entry.
bool of_this_town(const uint8_t* record) {
    return mLd_is_this_town(record + kPrTownName, u16_at(record + kPrTownId)) != 0;
}

} // namespace

// Gives null for a number outside 0 to 3, which includes the visitor's number 4.
uint8_t* player_start_record(int32_t n) {
    return n >= 0 && n < 4 ? common_data.save.start_data + kStartRecords + n * kStartRecordBytes : nullptr;
}

// Expects a letter already emptied by mail_clear, as it fills fields without resetting the others.
// The villager field is a 16-bit id followed by an eight-byte town name.
void player_villager_letter_build(uint8_t* letter, const uint8_t* record, const uint8_t* villager) {
    const uint16_t id = u16_at(villager);
    uint8_t name[8];
    npc_name_from_resource(name, static_cast<uint8_t>(id & 0xFF));
    // The four words go in before the text is filled: the player, the villager, the villager's
    // remembered town and the player's own town.
    text_set_letter_word(0, record + kPrName, 8);
    text_set_letter_word(1, name, 8);
    text_set_letter_word(2, villager + 2, 8);
    text_set_letter_word(3, record + kPrTownName, 8);
    uint8_t header[40], footer[48];
    uint8_t position = 0;
    // Three letters in a row belong to a villager kind, and one is drawn at random. Kind 2 gives
    // 252 + 6 = 258, 259 or 260.
    const int32_t number = 252 + 3 * npc_kind_of_id(id) + random_below(3);
    text_fill_letter_wide(header, &position, footer, letter + kMailBody, number);
    // The text is built in buffers of 40 and 48 bytes, while the letter takes 24 bytes of header
    // and 32 of footer. Building straight into the letter would risk running over its neighbouring
    // fields.
    std::memcpy(letter + kMailHeader, header, 24);
    std::memcpy(letter + kMailFooter, footer, 32);
    letter[kMailHeaderPosition] = position;
    set_u16(letter + kMailPresent, 0);
    letter[kMailStatus] = 0;
    letter[kMailHeaderPosition + 1] = 0;
    letter[kMailPaper] = static_cast<uint8_t>(shop_random_paper());
    // The sender: the villager with town id 0x3000 and the remembered town's name.
    uint8_t sender[14] = {};
    set_u16(sender, id);
    set_u16(sender + 2, 0x3000);
    std::memcpy(sender + 4, villager + 2, 8);
    mail_set_sender_npc(letter, sender);
    mail_set_person(letter + kMailAddressee, record);
}

// Sends at most one letter per remembered villager. The player must belong to this town, the id
// must have 0xE as its top four bits, and the post office must hold fewer than five letters. When
// a test fails the memory is kept, so a later call can still send the letter.
void player_send_moved_villager_letter(uint8_t* record) {
    if (record == nullptr || !of_this_town(record)) return;
    uint8_t* villager = record + kPrRememberedVillager;
    const uint16_t id = u16_at(villager);
    if (id == 0xFFFF || (id >> 12) != 0xE || post_office_count() >= kPostOfficeLimit) return;
    uint8_t letter[kMailLetterBytes];
    mail_clear(letter);
    player_villager_letter_build(letter, record, villager);
    post_office_store(letter, 0);
    // Forgetting the villager comes after the letter is stored; without it the next call would
    // send the same letter again.
    player_villager_memory_clear(villager);
}

// Unlike the villager's letter, this one clears the letter itself, so the caller may pass an
// uninitialised buffer.
void player_family_letter_build(uint8_t* letter, const uint8_t* record, uint16_t item, int32_t paper, int32_t number) {
    mail_clear(letter);
    uint8_t position = 0;
    text_fill_letter(letter + kMailHeader, &position, letter + kMailFooter, letter + kMailBody, number);
    letter[kMailHeaderPosition] = position;
    letter[kMailSenderKind] = kMailSenderFamily;
    mail_set_person(letter + kMailAddressee, record);
    set_u16(letter + kMailPresent, item);
    letter[kMailPaper] = static_cast<uint8_t>(paper);
    letter[kMailStatus] = 0;
}

int32_t player_family_letter_send(int32_t n, uint16_t item, int32_t paper, int32_t number) {
    const uint8_t* record = player_current();
    uint8_t* house = n >= 0 && n < 4 ? house_record(house_of_player(n)) : nullptr;
    // A house record begins with its owner's id, so this checks that the house of player n really
    // belongs to the current player. A visitor, with number 4, has a null house here and gets no
    // letter.
    if (record == nullptr || house == nullptr || !player_id_equal(house, record)) return 0;
    uint8_t* mailbox = house + kHouseMailbox;
    const int32_t free = mail_find_empty(mailbox, kMailboxLetters);
    uint8_t letter[kMailLetterBytes];
    player_family_letter_build(letter, record, item, paper, number);
    // The mailbox comes first and the post office takes the letter when all ten places are full.
    // With five letters waiting there too, the result is 0 and the letter is dropped.
    if (free >= 0) {
        mail_copy(mailbox + free * kMailLetterBytes, letter);
        return 1;
    }
    if (post_office_count() >= kPostOfficeLimit) return 0;
    post_office_store(letter, 0);
    return 1;
}

// Returns 1 when today is a special day, even if the letter found no room, and 0 on an ordinary
// day so that the caller goes on to the gift letter. A current player must exist. The order of the
// tests is the priority: a birthday on 1 January gets the birthday letter.
int32_t player_special_letter(uint8_t* start, const PackedDate& now) {
    const uint8_t* record = player_current();
    const int32_t r = random_below(2);
    const int32_t month = now.month, day = now.day;
    int32_t number = -1;
    uint16_t item = 0;
    if (month == record[kPrBirthMonth] && day == record[kPrBirthDay]) {
        number = 388 + r;
        item = 4604;
    } else if (month == day) {
        if (month == 1) {
            number = 356 + r;
            item = 8449;
        } else {
            // Two letters per month: 2 February gives 358 or 359, 12 December 378 or 379. The sum
            // below is 20 just for month 10 with r = 0, so one of the two October letters carries
            // the item.
            number = 2 * month + 354 + r;
            if (2 * month + r == 20) item = 10245;
        }
    } else if (month == 4 && day == 1) {
        number = 384 + r;
    } else if (event_is_flagged(23, 0xFFFFFFFFu)) {
        number = 380 + r;
    } else if (event_is_flagged(26, 0xFFFFFFFFu)) {
        number = 382 + r;
    } else if (month == 12 && day == 24) {
        number = 386 + r;
        item = shop_pick_item(0, 8);
    } else {
        return 0;
    }
    // The date is stored only after delivery. If there was no room, the day stays open and a later
    // call on the same day tries again.
    if (player_family_letter_send(common_data.rt.player_no, item, player_letter_paper(month, day), number))
        write_date(start, now);
    return 1;
}

void player_gift_letter(uint8_t* start, const PackedDate& now) {
    uint8_t* gifts = start + 4;
    // One chance in five, as the draws 0 to 19 out of 100 pass.
    if (random_below(100) < 20) {
        int32_t clear = 0;
        for (int32_t k = 0; k < 56; k++) clear += !bit_set(gifts, k);
        const int32_t month = now.month;
        const int32_t n = common_data.rt.player_no;
        if (clear == 0) {
            std::memset(gifts, 0, 10);
            static constexpr int32_t kSeasonBase[4] = {396, 402, 390, 414};
            const int32_t s = month >= 3 && month <= 5    ? 0
                              : month >= 6 && month <= 8  ? 1
                              : month >= 9 && month <= 11 ? 2
                                                          : 3;
            const int32_t bits = month == 8 ? 8 : 2;
            int32_t free_bits = 0;
            for (int32_t b = 0; b < bits; b++) free_bits += !bit_set(gifts + 7, month_bit(month, b));
            const int32_t k = random_below(free_bits);
            // Traced for August, where s is 1 and k runs from 0 to 7: 402 + k + 16 - 6 - 2 gives
            // letters 410 to 417.
            const int32_t number = kSeasonBase[s] + k + 2 * month - 6 * s - 2;
            uint16_t item = 0;
            if (month == 5 && k == 1) item = 0x2469;
            if (month == 11) item = 10245;
            if (month == 12 && k == 0) item = 10240;
            if (month == 12 && k == 1) {
                static constexpr uint16_t kWinter[6] = {0x246C, 0x246D, 0x246E, 0x2490, 0x2491, 0x249C};
                item = kWinter[random_below(6)];
            }
            if (player_family_letter_send(n, item, player_letter_paper(month, now.day), number))
                set_bit(gifts + 7, month_bit(month, k));
        } else {
            // Picks evenly among the gifts not yet sent by walking to the clear bit with index
            // pick. With bits 0 and 2 set and pick = 1, bit 1 is counted as 0 and bit 3 as 1, so k
            // ends at 3. As pick is below clear, the walk stops before 56.
            const int32_t pick = random_below(clear);
            int32_t k = 0;
            for (int32_t seen = -1; k < 56; k++)
                if (!bit_set(gifts, k) && ++seen == pick) break;
            uint16_t item = 0;
            // The bit number decides both the present and the text, which is letter 300 + k, from
            // 300 to 355. Numbers without a case keep item 0.
            switch (k) {
            case 1:
            case 16: item = shop_pick_item(2, 8); break;
            case 3:
            case 21:
            case 22:
            case 47: item = field_random_native_other_item(); break;
            case 12: item = 8448; break;
            case 37: item = 4328; break;
            case 38: item = 5040; break;
            case 40: random_tool_codes(&item, 1); break;
            default: break;
            }
            // The bit is set only for a delivered letter, so a gift that found no room can be
            // drawn again.
            if (player_family_letter_send(n, item, player_letter_paper(month, now.day), 300 + k)) set_bit(gifts, k);
        }
    }
    // Stored whether or not a letter went out, so the one-in-five draw happens once per day and
    // not at each call.
    write_date(start, now);
}

// Needs a current player living in one of the four slots. The special letter is tried first, and
// the gift letter gets its turn only on an ordinary day.
void player_birthday_step(void) {
    const uint8_t* record = player_current();
    const int32_t n = common_data.rt.player_no;
    if (record == nullptr || n > 3 || player_id_is_empty(record)) return;
    uint8_t* start = player_start_record(n);
    const PackedDate handled = read_date(start);
    const PackedDate now = today();
    // A date still holding 0xFF values means that no day has been handled yet. Today is noted and
    // no letter is sent.
    if (handled.year == 0xFFFF || handled.month == 0xFF || handled.day == 0xFF) {
        write_date(start, now);
        return;
    }
    // Any other date counts as a new day, including an earlier one after the clock is turned back.
    if (handled.year == now.year && handled.month == now.month && handled.day == now.day) return;
    if (!player_special_letter(start, now)) player_gift_letter(start, now);
}
