/*
 * Keeps the museum's donation record and answers the letters mailed to it. A letter with an
 * unidentified fossil raises a counter in the sender's record, and other items become a reply code
 * and item in that record's queue. The daily step sends both out later, up to three letters a
 * player, and only to players whose introduction was delivered. That step also tops the town up to
 * five buried fossils. Donor codes live in the save and decide what the fossil room shows.
 */
#include "game/m_lib.h"
#include "game/m_museum.h"

#include <cstring>

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_post_office.h"
#include "game/m_shop.h"
#include "game/m_errand.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_land.h"
#include "game/mail_letter.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

namespace {

struct Group {
    uint32_t offset; // in the donation record
    int32_t count;
    uint16_t first;
    int32_t stride; // codes per exhibit (four directions for furniture)
};
// Donor codes are packed two to a byte: 25 fossils fill bytes 0 to 12, 15 paintings 13 to 20. Fish
// end at byte 40 but insects start at 42, so offsets do not simply follow from the counts.
constexpr Group kFossils{0, 25, 0x1EEC, 4};
constexpr Group kPaintings{13, 15, 0x12AC, 4};
constexpr Group kFish{21, 40, 0x2300, 1};
constexpr Group kInsects{42, 40, 0x2D00, 1};
constexpr const Group* kGroups[4] = {&kFossils, &kPaintings, &kFish, &kInsects};

// Donor codes 1 to 4 stand for players 0 to 3; this one keeps an exhibit donated after its donor
// left.
constexpr int32_t kLeftPlayer = 5;
constexpr uint16_t kMuseumPaper = 0x2018;
// Indexed by reply code: 1 not an exhibit, 2 accepted, 3 already donated or refused, 4 mailed by a
// player outside the town's records. Code 0 marks an empty queue entry.
constexpr int32_t kReplyTemplates[5] = {0, 557, 555, 556, 558};
constexpr int32_t kFossilTemplates[25] = {270, 272, 271, 273, 275, 274, 276, 278, 277, 279, 281, 280, 282,
                                          283, 284, 285, 286, 287, 288, 289, 294, 293, 291, 292, 290};
constexpr int32_t kLettersPerDay = 3;
constexpr uint32_t kBlockedKinds = 0x18025;

uint8_t* record_bytes() { return common_data.save.museum; }

// Even indexes use the low half of a byte, odd ones the high half: index 5 is the high half of
// byte 2 of its group. Out of range reads as not donated.
int32_t donor(const Group& g, int32_t index) {
    if (index < 0 || index >= g.count) return 0;
    const uint8_t b = record_bytes()[g.offset + index / 2];
    return index & 1 ? b >> 4 : b & 0xF;
}

// Checks no range, unlike donor, so the index must come from exhibit_of or a loop over the count.
void set_donor(const Group& g, int32_t index, int32_t code) {
    uint8_t& b = record_bytes()[g.offset + index / 2];
    b = index & 1 ? static_cast<uint8_t>((b & 0x0F) | (code << 4)) : static_cast<uint8_t>((b & 0xF0) | code);
}

int32_t count(const Group& g) {
    int32_t n = 0;
    for (int32_t i = 0; i < g.count; i++) n += donor(g, i) != 0;
    return n;
}

// The group and exhibit of an item code, or null.
const Group* exhibit_of(uint16_t item, int32_t* index) {
    for (const Group* g : kGroups) {
        // All four direction codes of a piece of furniture map to one exhibit: 0x1EF2 is 6 past
        // the first fossil, and 6 / 4 gives exhibit 1. Without a match, index stays untouched.
        if (item >= g->first && item < g->first + g->count * g->stride) {
            *index = (item - g->first) / g->stride;
            return g;
        }
    }
    return nullptr;
}

uint32_t letter_flags(const uint8_t* record) {
    uint32_t v;
    std::memcpy(&v, record + kPrLetterFlags, 4);
    return v;
}
void set_letter_flags(uint8_t* record, uint32_t v) { std::memcpy(record + kPrLetterFlags, &v, 4); }

bool in_use(int32_t player) { return !player_id_is_empty(player_record(player)); }

void set_queue_code(uint8_t* record, int32_t i, int32_t code) {
    uint8_t& b = record[kPrMuseumQueue + i / 2];
    b = i & 1 ? static_cast<uint8_t>((b & 0x0F) | (code << 4)) : static_cast<uint8_t>((b & 0xF0) | code);
}
void set_queue_item(uint8_t* record, int32_t i, uint16_t item) {
    std::memcpy(record + kPrMuseumQueueItems + 2 * i, &item, 2);
}

void town_name_word() {
    const uint8_t* name = common_data.save.town.name;
    int32_t length = 8;
    while (length > 0 && name[length - 1] == ' ') length--;
    text_set_letter_word(0, name, length);
}

bool send_from_museum(int32_t player, uint16_t present, int32_t number) {
    uint8_t museum[21]; // identity and person kind
    museum_identity(museum);
    return mail_send(player_record(player), player, present, kMuseumPaper, number, museum, 0, 0) != 0;
}

// Sends the queued replies of a player (at most the letters left); false when one could not go.
bool send_replies(int32_t player, int32_t* sent) {
    uint8_t* record = player_record(player);
    bool ok = true;
    int32_t i = 0;
    // Replies use up the daily limit before fossil letters do, as museum_replies goes on with the
    // same counter. A code outside 1 to 4, such as an empty entry's 0, ends the loop.
    for (; i < kMuseumQueue && *sent < kLettersPerDay; i++) {
        const int32_t code = museum_queue_code(record, i);
        if (code < 1 || code > 4) break;
        const uint16_t item = museum_queue_item(record, i);
        town_name_word();
        if (item != 0) {
            uint8_t name[16];
            item_name_get(name, item);
            text_set_letter_word(1, name, 16);
        }
        // With code 2 the museum kept the item, so the letter carries no present; the other codes
        // send it back. A failed entry stays queued for the next call.
        if (!send_from_museum(player, code == 2 ? 0 : item, kReplyTemplates[code])) {
            ok = false;
            break;
        }
        set_queue_code(record, i, 0);
        set_queue_item(record, i, 0);
        (*sent)++;
    }
    // The entries left move to the front in their order.
    int32_t to = 0;
    // With entries 0 to 2 sent, entry 3 moves to 0. New replies take the first empty entry, so a
    // gap left here would break the order of arrival.
    for (int32_t from = 0; from < kMuseumQueue; from++) {
        const int32_t code = museum_queue_code(record, from);
        if (code == 0) continue;
        const uint16_t item = museum_queue_item(record, from);
        // Clear the source first: source and target can be the same entry, and the other order
        // would erase it.
        set_queue_code(record, from, 0);
        set_queue_item(record, from, 0);
        set_queue_code(record, to, code);
        set_queue_item(record, to, item);
        to++;
    }
    return ok && *sent < kLettersPerDay;
}

// After the queued replies, assessed fossils go out one per player and pass until a pass sends
// none. The state byte counts waiting fossils in steps of 8 above its flags: 17 is two fossils
// plus the introduced flag. With two replies sent, one fossil goes and one waits.
void museum_replies() {
    int32_t sent[4] = {};
    bool open[4] = {};
    for (int32_t p = 0; p < 4; p++) {
        if (!in_use(p) || !(player_record(p)[kPrMuseumState] & 1)) continue;
        open[p] = send_replies(p, &sent[p]);
    }
    for (bool any = true; any;) {
        any = false;
        for (int32_t p = 0; p < 4; p++) {
            if (!open[p]) continue;
            uint8_t* record = player_record(p);
            if (record[kPrMuseumState] < 8) {
                open[p] = false;
                continue;
            }
            const uint16_t fossil = random_furniture_of_category(random_float01() < 0.5f ? 12 : 13);
            int32_t index = 0;
            const Group* g = exhibit_of(fossil, &index);
            const int32_t number = g == &kFossils ? kFossilTemplates[index] : 270;
            if (!send_from_museum(p, fossil, number)) {
                open[p] = false;
                continue;
            }
            // Taking off 8 leaves the flag bits alone, and doing it after the send keeps the
            // fossil waiting when the send fails.
            record[kPrMuseumState] = static_cast<uint8_t>(record[kPrMuseumState] - 8);
            open[p] = ++sent[p] < kLettersPerDay;
            any = true;
        }
    }
}

// State flag 4 means the letter is due and flag 1 that it was delivered. A failed delivery leaves
// 4 set, so the next call tries again.
void introduction_letters() {
    uint8_t museum[21]; // identity and person kind
    museum_identity(museum);
    for (int32_t p = 0; p < 4; p++) {
        uint8_t* record = player_record(p);
        if (!in_use(p) || (record[kPrMuseumState] & 1) || !(record[kPrMuseumState] & 4)) continue;
        uint8_t work[kMailLetterBytes];
        if (mail_deliver_to_house(record, p, work, 0, kMuseumPaper, 189, museum, 0, 0))
            record[kPrMuseumState] = static_cast<uint8_t>((record[kPrMuseumState] | 1) & ~4);
    }
}

void mark_introductions_due() {
    for (int32_t p = 0; p < 4; p++) {
        uint8_t* record = player_record(p);
        if (in_use(p) && !(record[kPrMuseumState] & 1)) record[kPrMuseumState] |= 4;
    }
}

bool ground_takes_items(const uint32_t* attrs, int32_t unit) {
    return attrs == nullptr || m_collision_bg_attr_item_placeable(attrs[unit] >> 26);
}

// Column and row must be in range, as they index the block directly: column 3, row 2 is block 5 +
// 2 = 7. Unit 37 is bit 5 of word 2 in its reserved rows.
bool candidate(int32_t column, int32_t row, int32_t unit, const uint16_t (*reserved)[16]) {
    const int32_t block = (row - 1) * 5 + (column - 1);
    if (common_data.save.town_items[block][unit] != 0) return false;
    if (reserved != nullptr && (reserved[block][unit / 16] >> (unit % 16)) & 1) return false;
    return ground_takes_items(field_block_unit_attrs(column, row), unit);
}

int32_t candidates(int32_t column, int32_t row, const uint16_t (*reserved)[16]) {
    int32_t n = 0;
    for (int32_t u = 0; u < 256; u++) n += candidate(column, row, u, reserved);
    return n;
}

// Draws a row among those with free units, then a unit in it, so a crowded row is as likely as an
// open one. A column with no usable row gets no fossil.
void bury_in_column(int32_t column, const uint16_t (*reserved)[16]) {
    int32_t rows[6], n = 0;
    for (int32_t row = 1; row <= 6; row++)
        if (!field_block_has_any_flag(column, row, kBlockedKinds) && candidates(column, row, reserved) > 0)
            rows[n++] = row;
    if (n == 0) return;
    const int32_t row = rows[random_below(n)];
    int32_t pick = random_below(candidates(column, row, reserved));
    for (int32_t u = 0; u < 256; u++) {
        // The short-circuit makes pick count down on free units only: a pick of 2 passes two and
        // takes the third. The count above used the same test, so the unit is found.
        if (!candidate(column, row, u, reserved) || pick-- > 0) continue;
        const int32_t block = (row - 1) * 5 + (column - 1);
        common_data.save.town_items[block][u] = kFossilUnidentified;
        field_unit_flag_op(common_data.save.unit_flags[block], u % 16, u / 16, 0);
        return;
    }
}

constexpr uint8_t kFossilUnits[25] = {37, 33,  35,  41,  45,  43,  165, 161, 163, 106, 93,  91, 102,
                                      86, 118, 169, 171, 173, 114, 82,  134, 135, 136, 137, 138};

// The item shown until the fossil is donated. Several exhibits share a stand, and the codes lie
// four apart to leave room for the added direction.
uint16_t fossil_stand(int32_t exhibit) {
    static constexpr uint16_t kStands[25] = {0x1F7C, 0x1F7C, 0x1F7C, 0x1F80, 0x1F80, 0x1F80, 0x1F84, 0x1F84, 0x1F84,
                                             0x1F94, 0x1F98, 0x1F98, 0x1F88, 0x1F88, 0x1F88, 0x1F8C, 0x1F8C, 0x1F8C,
                                             0x1F90, 0x1F90, 0x1F9C, 0x1F9C, 0x1F9C, 0x1F9C, 0x1F9C};
    return kStands[exhibit];
}

int32_t fossil_direction(int32_t exhibit) {
    if (exhibit <= 2 || (exhibit >= 6 && exhibit <= 8)) return 2;
    if (exhibit == 9 || exhibit == 18 || exhibit == 19) return 1;
    return 0;
}

constexpr int16_t kFossilRoom = 37;

} // namespace

int32_t museum_donor_15(int32_t index) { return donor(kPaintings, index); }
int32_t museum_donor_40a(int32_t index) { return donor(kFish, index); }
int32_t museum_donor_25(int32_t index) { return donor(kFossils, index); }
int32_t museum_donor_40b(int32_t index) { return donor(kInsects, index); }
int32_t museum_count_15(void) { return count(kPaintings); }
int32_t museum_count_40a(void) { return count(kFish); }
int32_t museum_count_25(void) { return count(kFossils); }
int32_t museum_count_40b(void) { return count(kInsects); }

int32_t museum_item_status(uint16_t item) {
    int32_t index = 0;
    const Group* g = exhibit_of(item, &index);
    if (g == nullptr) return 0;
    return donor(*g, index) != 0 ? 2 : 1;
}

// The null test must come before the donor lookup, which dereferences the group. A refusal leaves
// the record unchanged.
bool museum_donate(uint16_t item) {
    int32_t index = 0;
    const Group* g = exhibit_of(item, &index);
    const int32_t player = common_data.rt.player_no;
    if (mLd_player_is_visitor() || g == nullptr || donor(*g, index) != 0 || player > 3) return false;
    set_donor(*g, index, player + 1);
    return true;
}

// The exhibit still counts as donated, but a new player in the same slot is not taken for its
// donor.
void museum_player_left(int32_t player) {
    if (player < 0 || player > 3) return;
    for (const Group* g : kGroups)
        for (int32_t i = 0; i < g->count; i++)
            if (donor(*g, i) == player + 1) set_donor(*g, i, kLeftPlayer);
}

// One record with the flag ends the check, so later calls award nobody else. museum_catch_up sends
// the letter itself.
void museum_check_complete(void) {
    for (int32_t p = 0; p < 4; p++)
        if (letter_flags(player_record(p)) & kLetterMuseumComplete) return;
    if (count(kFossils) != 25 || count(kPaintings) != 15 || count(kFish) != 40 || count(kInsects) != 40) return;
    for (int32_t p = 0; p < 4; p++)
        if (in_use(p)) set_letter_flags(player_record(p), letter_flags(player_record(p)) | kLetterMuseumComplete);
}

int32_t museum_queue_code(const uint8_t* record, int32_t i) {
    const uint8_t b = record[kPrMuseumQueue + i / 2];
    return (i & 1 ? b >> 4 : b) & 7;
}

uint16_t museum_queue_item(const uint8_t* record, int32_t i) {
    uint16_t v;
    std::memcpy(&v, record + kPrMuseumQueueItems + 2 * i, 2);
    return v;
}

void museum_receive_letter(const uint8_t* letter) {
    if (letter == nullptr || letter[kMailSenderKind] != 0) return;
    const uint8_t* sender = letter + kMailSender;
    if (player_id_is_empty(sender)) return;
    const int32_t town_player = player_find_index(sender);
    const uint8_t* current = player_current();
    const bool is_current = current != nullptr && player_id_equal(current, sender);
    if (town_player < 0 && !is_current) return;
    uint16_t present;
    std::memcpy(&present, letter + kMailPresent, 2);
    if (present == 0 || present == 0xFFFF) return;
    // player_current is not null here: without a town record, only a sender matched against it
    // gets this far.
    uint8_t* record = town_player >= 0 ? player_record(town_player) : player_current();
    if (present == kFossilUnidentified) {
        // Steps of 8 leave the three flag bits alone. The guard caps the count at 30, and a fossil
        // beyond that is not counted.
        if (record[kPrMuseumState] < 240) record[kPrMuseumState] = static_cast<uint8_t>(record[kPrMuseumState] + 8);
        return;
    }
    int32_t code = 4;
    if (town_player >= 0) {
        switch (museum_item_status(present)) {
        case 0: code = 1; break;
        // The donation takes effect now, though the reply waits for the daily step, so a second
        // copy mailed meanwhile gets code 3.
        case 1: code = museum_donate(present) ? 2 : 3; break;
        default: code = 3; break;
        }
    }
    for (int32_t i = 0; i < kMuseumQueue; i++) {
        if (museum_queue_code(record, i) != 0) continue;
        set_queue_code(record, i, code);
        set_queue_item(record, i, present);
        break;
    }
    record[kPrMuseumState] |= 2;
}

void museum_identity(uint8_t* identity) {
    // The clear comes first so that it cannot wipe the name, which fills its 8 bytes without a
    // terminator.
    player_id_clear(identity);
    std::memcpy(identity, "Museum  ", 8);
    identity[20] = 2;
}

bool museum_mark_fossil_column(uint32_t* mask, uint16_t item, int32_t column) {
    if (item != kFossilUnidentified || mask == nullptr) return false;
    *mask |= 1u << column;
    return true;
}

void museum_bury_fossils(uint32_t column_mask, int32_t fossils, const uint16_t (*reserved)[16], int32_t introduce) {
    // A town that still holds all five fossils buries none and makes no introduction letter due.
    if (fossils < 5) {
        // Each missing fossil gets a column without one: fossils in columns 1 and 4 give mask
        // 0x12, so three more go to 2, 3 and 5.
        for (int32_t k = fossils; k < 5; k++) {
            int32_t free[5], n = 0;
            for (int32_t c = 1; c <= 5; c++)
                if (!(column_mask & (1u << c))) free[n++] = c;
            if (n == 0) break;
            const int32_t column = free[random_below(n)];
            bury_in_column(column, reserved);
            // The column counts as used even if nothing could be buried there, so the next attempt
            // tries another one.
            column_mask |= 1u << column;
        }
        if (introduce) mark_introductions_due();
    }
    // Replies run before introductions, so a player introduced in this call gets replies from a
    // later one on.
    museum_replies();
    introduction_letters();
}

// The sent flag is set only once the post office has taken the completion letter, so a failure is
// retried at the next call.
void museum_catch_up(void) {
    introduction_letters();
    uint8_t museum[21]; // identity and person kind
    museum_identity(museum);
    for (int32_t p = 0; p < 4; p++) {
        uint8_t* record = player_record(p);
        const uint32_t flags = letter_flags(record);
        if (!in_use(p) || !(flags & kLetterMuseumComplete) || (flags & kLetterMuseumCompleteSent)) continue;
        town_name_word();
        if (mail_store_at_post_office(record, p, 0x3030, kMuseumPaper, 559, museum, 0, 0))
            set_letter_flags(record, flags | kLetterMuseumCompleteSent);
    }
}

// Exhibit 1 has direction 2: donated, it becomes 0x1EEC + 4 + 2 = 0x1EF2, otherwise the stand
// 0x1F7C + 2 = 0x1F7E.
void museum_scene_setup(PlayState* play) {
    if (play == nullptr || play->scene != kFossilRoom) return;
    uint16_t* items = field_block_items(0, 0);
    if (items == nullptr) return;
    for (int32_t e = 0; e < 25; e++) {
        const int32_t direction = fossil_direction(e);
        items[kFossilUnits[e]] =
            static_cast<uint16_t>((donor(kFossils, e) != 0 ? kFossils.first + 4 * e : fossil_stand(e)) + direction);
    }
}

// The 78 bytes from offset 24 end at 102, just past the last queue item, so state, codes and items
// go together while the letter flags stay.
void museum_player_clear(uint8_t* record) {
    if (record != nullptr) std::memset(record + kPrMuseumState, 0, kPrMuseumBytes);
}

// The range check protects the block index computed in candidate; field_place_item_random relies
// on it too.
int32_t field_count_free_units(int32_t column, int32_t row) {
    if (column < 1 || column > 5 || row < 1 || row > 6) return 0;
    return candidates(column, row, nullptr);
}

int32_t field_place_item_random(uint16_t code, int32_t column, int32_t row) {
    const int32_t n = field_count_free_units(column, row);
    if (n == 0) return 0;
    int32_t pick = random_below(n);
    for (int32_t u = 0; u < 256; u++) {
        if (!candidate(column, row, u, nullptr) || pick-- > 0) continue;
        const int32_t block = (row - 1) * 5 + (column - 1);
        uint16_t& unit = common_data.save.town_items[block][u];
        if (code != 0x2512) {
            unit = code;
        } else {
            // Code 0x2512 is not stored itself but replaced by 42 plus the ground shape. A
            // negative shape returns 0 before the item or its flag is written.
            const int32_t shape = m_collision_bg_unit_shape_at_block(column, row, u % 16, u / 16);
            if (shape < 0) return 0;
            unit = static_cast<uint16_t>(42 + shape);
        }
        // The item is buried: its unit flag hides it from the ground.
        field_unit_flag_op(common_data.save.unit_flags[block], u % 16, u / 16, 0);
        return 1;
    }
    return 0;
}
