// The letters villagers write: replies to the player's letters, answers to secret codes, and the
// farewell, best-friend, friendship and gift letters.
#include <cstring>

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_land.h"
#include "game/m_letter_template.h"
#include "game/m_lib.h"
#include "game/m_mail.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_password.h"
#include "game/m_post_office.h"
#include "game/m_time.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/native_fields.h"
#include "static/gamemath/gamemath.h"

namespace {

// The clock's current date without the time of day, so letters can be dated and compared by whole
// days.
PackedDate today() {
    PackedDate d{};
    date_from_datetime(&d, &game_clock().now);
    return d;
}

// The words live outside the letter, in the text module, so a caller sets them before it composes
// or fills the letter that uses them.
void word(int32_t slot, const uint8_t* text, int32_t n) { text_set_letter_word(slot, text, n); }

// Words 3-13: random strings.
constexpr int32_t kStringBase[11] = {788, 820, 756, 1697, 1657, 852, 884, 916, 980, 1012, 948};
// Pairs with kStringBase by index; entry k feeds word 3 + k. For k = 3 the string number runs from
// 1697 to 1697 + 39 = 1736.
constexpr int32_t kStringRange[11] = {32, 32, 32, 40, 40, 32, 32, 32, 32, 32, 32};
// Good-letter piece bases by writer row and kind.
constexpr int32_t kPieceBase[2][kVillagerKinds] = {{32, 64, 0, 96, 128, 160}, {224, 256, 192, 288, 320, 352}};
// Template bases by row for letters that were not good, with three numbers per kind. Kind 2 in row
// 0 gives 197 + 2 * 3 = 203, so 203 to 205.
constexpr int32_t kOtherBase[2] = {197, 216};

// The buffer is filled with spaces before each lookup because all 16 characters are handed on as
// the word.
void random_strings() {
    for (int32_t k = 0; k < 11; k++) {
        uint8_t text[16];
        std::memset(text, ' ', sizeof text);
        string_get(text, 16, kStringBase[k] + random_below(kStringRange[k]));
        word(3 + k, text, 16);
    }
}

// The name of a random town villager other than `self` (none: the word is left).
void random_other_name(int32_t slot, const uint8_t* self) {
    // Without `self` the list length is 0 and nobody is excluded. When no villager is left to
    // name, the word keeps the text it had before.
    uint8_t* other = npc_pick_random_other(self, self != nullptr ? 1 : 0);
    if (other == nullptr) return;
    uint8_t name[8];
    npc_name_of(name, other + kVrId);
    word(slot, name, 8);
}

// A reply to the player: row 0 answers a villager of this town, row 1 a pending reply of a
// villager of another town (its stored name, town and kind).
void reply_write(uint8_t* letter, const uint8_t* player, const uint8_t* record, const uint8_t* pending, int32_t good) {
    // In row 1 `record` is null and must not be read; everything about the writer comes from the
    // pending reference. Its last byte packs kind * 2 + good, so 7 means kind 3 and a good letter.
    const int32_t row = pending != nullptr ? 1 : 0;
    int32_t kind = pending != nullptr ? pending[kPendingKindGood] / 2 : record[kVidKind];
    // The kind indexes kPieceBase below, so a value outside the table falls back to 0.
    if (kind < 0 || kind >= kVillagerKinds) kind = 0;
    uint16_t present = 0;
    // About half of the good letters carry a present, drawn from list 0 or list 2. It is picked
    // before the text, since one body piece depends on whether there is a present.
    if (good && random_float01() < 0.5f) present = shop_pick_item(random_below(2) * 2, 8);

    word(0, player + kPrName, 8);
    if (pending != nullptr) {
        word(1, pending + kPendingVillagerName, 8);
        random_other_name(2, nullptr);
        // The villager lives elsewhere, so its town goes into word 14 and the player's own town
        // into word 15. Replies within the town leave both words untouched.
        word(14, pending + kPendingTownName, 8);
        word(15, common_data.save.town.name, 8);
    } else {
        uint8_t name[8];
        npc_name_of(name, record + kVrId);
        word(1, name, 8);
        random_other_name(2, record + kVrId);
    }
    random_strings();

    mail_clear(letter);
    if (good) {
        // A good letter is assembled from five independently drawn pieces, taken from the 32
        // numbers that start at this base.
        const int32_t b = kPieceBase[row][kind];
        // The pieces are composed into wider buffers than the letter has room for, and the part
        // that fits is copied afterwards.
        uint8_t header[kMailWideHeaderChars], footer[kMailWideFooterChars];
        std::memset(header, ' ', sizeof header);
        std::memset(footer, ' ', sizeof footer);
        LetterParts parts{header,
                          kMailWideHeaderChars,
                          letter + kMailBody,
                          kMailBodyChars,
                          footer,
                          kMailWideFooterChars,
                          0,
                          {0, 0, 0},
                          0,
                          0};
        parts.header_no = b + random_below(32);
        parts.body_no[0] = b + random_below(32);
        // The middle piece tells of the present, so its range is split in two. With base 32 a
        // letter without a present uses 32 to 47, and one with a present uses 48 to 63.
        parts.body_no[1] = b + 16 * (present != 0 ? 1 : 0) + random_below(16);
        parts.body_no[2] = b + random_below(32);
        parts.footer_no = b + random_below(32);
        text_compose_letter(&parts);
        // Copies just the letter's own width; whatever the composer put beyond it is dropped.
        std::memcpy(letter + kMailHeader, header, kMailHeaderChars);
        std::memcpy(letter + kMailFooter, footer, kMailFooterChars);
        letter[kMailHeaderPosition] = static_cast<uint8_t>(parts.name_position);
        set_u16(letter + kMailPresent, present);
    } else {
        // A letter that was not good gets one whole template instead of pieces, and no present.
        // Kind 2 in row 1 gives 6 + 216 = 222, so 222 to 224.
        uint8_t position = 0;
        text_fill_letter(letter + kMailHeader, &position, letter + kMailFooter, letter + kMailBody,
                         kind * 3 + kOtherBase[row] + random_below(3));
        letter[kMailHeaderPosition] = position;
    }
    letter[kMailStatus] = kMailStatusDelivered;
    letter[kMailFlags] = 0;
    mail_set_person(letter + kMailAddressee, player);
    // A villager of another town has no record here to build the sender from, so its stored names
    // are copied and the sender kind is set by hand.
    if (pending != nullptr) {
        std::memcpy(letter + kMailSender + kPersonName, pending + kPendingVillagerName, 8);
        std::memcpy(letter + kMailSender + kPersonTownName, pending + kPendingTownName, 8);
        letter[kMailSenderKind] = kMailKindVillager;
    } else {
        mail_set_person_npc(letter + kMailSender, record + kVrId);
    }
    letter[kMailPaper] = static_cast<uint8_t>(npc_random_paper());
}

// `year` points at a stored date of four bytes: a 16-bit year, then month and day.
bool today_is(const uint8_t* year) {
    const PackedDate t = today();
    return u16_at(year) == t.year && year[2] == t.month && year[3] == t.day;
}

// Into the first empty letter of the player's house mailbox, else the post office while it holds
// fewer than five.
bool deliver_house_or_post(int32_t player, uint8_t* letter) {
    // The mailbox comes first, and the post office is a fallback. False means that neither took
    // the letter, which is then lost unless the caller keeps the cause for another try.
    if (mailbox_put(house_of_player(player), letter)) return true;
    return post_office_count() < kPostOfficeSlots && post_office_store(letter, 0);
}

// Words 0-2: the player's name, the villager's name and the present's name.
void present_words(const uint8_t* player, const uint8_t* record, uint16_t present) {
    uint8_t name[8], item[16];
    npc_name_of(name, record + kVrId);
    item_name_get(item, present);
    word(0, player + kPrName, 8);
    word(1, name, 8);
    word(2, item, 16);
}

// A house record begins with its owner's id, so it can be compared with the player record
// directly. The empty test keeps an unused player record from matching an unowned house.
bool player_owns_house(int32_t player) {
    const uint8_t* record = player_record(player);
    const uint8_t* house = house_record(house_of_player(player));
    return record != nullptr && house != nullptr && !player_id_is_empty(record) && player_id_equal(house, record);
}

} // namespace

void npc_send_replies(void) {
    const int32_t number = common_data.rt.player_no;
    uint8_t* player = player_current();
    // Player numbers above 3 get no replies from this town.
    if (player == nullptr || number > 3) return;
    alignas(4) uint8_t letter[kMailLetterBytes];
    for (int32_t v = 0; v < kTownVillagers; v++) {
        uint8_t* r = npc_town_record(v);
        if (npc_record_is_empty(r)) continue;
        const int32_t i = npc_find_player_memory(player, r + kVrMemories, kVillagerMemories);
        uint8_t* m = npc_memory(r, i);
        if (m == nullptr || (m[kPmFlags] & kPmReplyDue) == 0) continue;
        // A reply waits until the date differs from the day the letter was written: a letter of
        // the 5th is passed over on the 5th and answered on the next call with another date.
        if (u16_at(m + kPmLetterYear) == kPmLetterYearNone || today_is(m + kPmLetterYear)) continue;
        reply_write(letter, player, r, nullptr, (m[kPmFlags] & kPmLetterGood) != 0);
        if (!post_office_store(letter, 0)) return; // the post office is full: tried again tomorrow
        // The flag drops only after the post office has accepted the reply, so a full post office
        // leaves the debt in place.
        m[kPmFlags] = static_cast<uint8_t>(m[kPmFlags] & ~kPmReplyDue);
    }
    // The reply owed by a villager of another town comes last, and is cleared only once stored. A
    // return from the loop above therefore keeps it as well.
    uint8_t* pending = player + kPlayerPendingReply;
    if (pending[kPendingKindGood] >= kPendingUnset) return;
    reply_write(letter, player, nullptr, pending, pending[kPendingKindGood] & 1);
    if (post_office_store(letter, 0)) npc_memory_ref_clear(pending);
}

int32_t npc_farewell_letter(const uint8_t* record, int32_t player) {
    // Owning a house implies a player record that exists and is not empty, so `p` needs no null
    // test below.
    if (record == nullptr || !player_owns_house(player)) return 0;
    const uint8_t* p = player_record(player);
    uint8_t name[8];
    npc_name_of(name, record + kVrId);
    word(0, p + kPrName, 8);
    word(1, name, 8);
    word(3, common_data.save.town.name, 8);
    alignas(4) uint8_t letter[kMailLetterBytes];
    // Three templates per kind: kind 2 gives 6 + 526 = 532, so 532 to 534.
    const int32_t number = record[kVidKind] * 3 + random_below(3) + 526;
    const int32_t paper = npc_random_paper();
    npc_letter_build(letter, p, record + kVrId, 0, paper, number);
    return deliver_house_or_post(player, letter) ? 1 : 0;
}

int32_t npc_best_friend_letters(int32_t player) {
    uint8_t* p = player_record(player);
    if (p == nullptr || !player_owns_house(player)) return 0;
    const uint16_t year = game_clock().now.year;
    // The last writer is remembered for one calendar year; a new year forgets the id, so the same
    // villager may write again.
    if (u16_at(p + kPlayerBestFriendYear) != year) {
        set_u16(p + kPlayerBestFriendVillager, 0);
        set_u16(p + kPlayerBestFriendYear, year);
    }
    static constexpr int32_t kLists[5] = {160, 15, 10, 13, 136};
    int32_t written = 0;
    for (int32_t v = 0; v < kTownVillagers; v++) {
        uint8_t* r = npc_town_record(v);
        if (npc_record_is_empty(r)) continue;
        // The closest memory counts here whatever its level: no best-friend threshold is applied,
        // and ties go to the later memory.
        const int32_t i = npc_closest_memory(r);
        if (i < 0 || !player_id_equal(npc_memory(r, i) + kPmPerson, p)) continue;
        if (u16_at(r + kVidId) == u16_at(p + kPlayerBestFriendVillager)) continue;
        const uint16_t present = shop_pick_item(kLists[random_below(5)], 2);
        present_words(p, r, present);
        alignas(4) uint8_t letter[kMailLetterBytes];
        const int32_t number = r[kVidKind] * 3 + random_below(3) + 234;
        const int32_t paper = npc_random_paper();
        npc_letter_build(letter, p, r + kVrId, present, paper, number);
        // Once neither place has room, further letters would fail too. The id is stored after
        // delivery, so a villager whose letter did not fit is not taken for the last writer.
        if (!deliver_house_or_post(player, letter)) break;
        set_u16(p + kPlayerBestFriendVillager, u16_at(r + kVidId));
        written++;
    }
    return written;
}

// Ranks every villager first and sends afterwards, so that the closest friendships get the limited
// mailbox and post office space.
int32_t npc_friend_letters(void) {
    int32_t memory[kTownVillagers], level[kTownVillagers];
    for (int32_t v = 0; v < kTownVillagers; v++) {
        memory[v] = -1;
        level[v] = -1;
        const uint8_t* r = npc_town_record(v);
        if (npc_record_is_empty(r)) continue;
        // Turns group 0 into 1 and 1 into 0, so a villager looks among players whose sex value
        // differs from its own group.
        const int32_t sex = 1 - npc_kind_group(r[kVidKind]);
        const int32_t best = npc_best_friend(r), of_sex = npc_highest_of_sex(r, sex);
        // Level 0 means the best friend overall is also the best friend of that sex. Otherwise the
        // highest of that sex gives level 1 from kBestFriendLevel up, and level 2 below it.
        if (best >= 0 && best == npc_best_friend_of_sex(r, sex)) {
            memory[v] = best;
            level[v] = 0;
        } else if (of_sex >= 0) {
            memory[v] = of_sex;
            level[v] = npc_memory(const_cast<uint8_t*>(r), of_sex)[kPmFriendship] >= kBestFriendLevel ? 1 : 2;
        }
    }
    static constexpr int32_t kPresentList[3] = {0, 0, 2}, kPresentGroup[3] = {2, 1, 0};
    bool open[4] = {true, true, true, true};
    int32_t written = 0;
    // Levels form the outer loop, so a level 0 letter from the last villager goes out before a
    // level 1 letter from the first.
    for (int32_t l = 0; l < 3; l++) {
        for (int32_t v = 0; v < kTownVillagers; v++) {
            if (!open[0] && !open[1] && !open[2] && !open[3]) return written;
            if (level[v] != l) continue;
            uint8_t* r = npc_town_record(v);
            const int32_t player = player_find_index(npc_memory(r, memory[v]) + kPmPerson);
            // A remembered person who is not a player of this town gives a negative index, which
            // must be refused before it reaches `open`.
            if (player < 0 || !open[player] || !player_owns_house(player)) continue;
            const uint8_t* p = player_record(player);
            const uint16_t present = shop_pick_item(kPresentList[l], kPresentGroup[l]);
            present_words(p, r, present);
            alignas(4) uint8_t letter[kMailLetterBytes];
            // The template follows from level and kind without chance: level 2 and kind 1 give 2 +
            // 3 + 96 = 101.
            npc_letter_build(letter, p, r + kVrId, present, npc_random_paper(), l + r[kVidKind] * 3 + 96);
            // A refused letter closes that player for the rest of the call, while the other
            // players still get theirs.
            if (deliver_house_or_post(player, letter))
                written++;
            else
                open[player] = false;
        }
    }
    return written;
}

// Uses the house mailbox alone, without the post office fallback, and returns 0 when the mailbox
// does not take the letter.
int32_t npc_gift_letter(const uint8_t* record, int32_t player) {
    const uint8_t* p = player_record(player);
    if (record == nullptr || p == nullptr) return 0;
    alignas(4) uint8_t letter[kMailLetterBytes];
    npc_letter_build(letter, p, record + kVrId, 0x1DAC, 22, 215);
    // Must follow npc_letter_build, which resets the flags to 0.
    letter[kMailFlags] = 1;
    return mailbox_put(house_of_player(player), letter) ? 1 : 0;
}
