/*
 * Keeps what villagers remember of the people they met, and turns incoming letters into
 * friendship, stored text and owed replies. Memories sit in a fixed array inside the villager
 * record and are read as raw bytes by offset; an index of -1 or a null pointer means none. An
 * incoming letter passes through npc_letter_received, which finds or starts the sender's memory,
 * copies the text, scores it and adjusts friendship. The reply flag and date it leaves are what
 * npc_send_replies acts on later. Clothing presents take two steps too: they are marked as waiting
 * on arrival and put on by npc_wear_presents.
 */
#include "game/m_npc_memory.h"
#include "game/module_entry_points.h"

#include <cstring>

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_errand.h"
#include "game/m_goods.h"
#include "game/m_land.h"
#include "game/m_letter_template.h"
#include "game/m_mail.h"
#include "game/m_npc_record.h"
#include "game/m_time.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/native_fields.h"
#include "static/gamemath/gamemath.h"

namespace {

// Does no range check, so it is for loops that stay within kVillagerMemories; an index from
// elsewhere goes through npc_memory.
const uint8_t* memory_at(const uint8_t* record, int32_t i) { return record + kVrMemories + i * kPlayerMemoryBytes; }
// The person's id alone decides whether a memory is in use; flags or friendship left in it do not
// count.
bool memory_empty(const uint8_t* m) { return player_id_is_empty(m + kPmPerson) != 0; }
// Recognised by its address inside the save, not by content, so a copy of the island villager's
// record is treated like a town villager's.
bool is_island_record(const uint8_t* record) { return record == common_data.save.island + (kIslandRecordAt - 0x22540); }
// The island villager's memories have a clearing routine of their own. Clear through this
// function, so that the record decides which one runs.
void clear_memory(uint8_t* record, int32_t i) {
    uint8_t* m = npc_memory(record, i);
    if (is_island_record(record))
        npc_island_memory_clear(m, 1);
    else
        npc_memory_clear(m, 1);
}
// A person belongs here when both the stored town name and town id match this town.
bool of_this_town(const uint8_t* person) {
    return mLd_is_this_town(person + kPersonTownName, u16_at(person + kPersonTownId)) != 0;
}
// Packs the date with the year in the highest bits and seconds in the lowest, so comparing two
// numbers compares the times. 31 December 2001 at 23:59 sorts before 1 January 2002 at 0:00,
// because the year outweighs all the rest. The bytes are copied out first, so `t` needs no
// alignment.
uint64_t date_key(const uint8_t* t) {
    RtcDateTime d;
    std::memcpy(&d, t, sizeof d);
    return (uint64_t{d.year} << 40) | (uint64_t{d.month} << 32) | (uint64_t{d.day} << 24) | (uint64_t{d.hour} << 16) |
           (uint64_t{d.min} << 8) | d.sec;
}

// A null argument counts as not found. An empty person is not filtered out here, so callers should
// pass a real one.
int32_t find_memory(const uint8_t* person, const uint8_t* memories, int32_t n) {
    if (person == nullptr || memories == nullptr) return -1;
    for (int32_t i = 0; i < n; i++)
        if (player_id_equal(memories + i * kPlayerMemoryBytes + kPmPerson, person)) return i;
    return -1;
}

} // namespace

// Accepts the -1 of a failed search and answers null, so the search functions' results can be
// passed straight in and one null test covers both a bad record and a bad index.
uint8_t* npc_memory(uint8_t* record, int32_t index) {
    return record != nullptr && index >= 0 && index < kVillagerMemories
               ? record + kVrMemories + index * kPlayerMemoryBytes
               : nullptr;
}
// Shares the range check of the writable version; the result becomes const again on return.
const uint8_t* npc_memory(const uint8_t* record, int32_t index) {
    return npc_memory(const_cast<uint8_t*>(record), index);
}

// Takes the bare array rather than a record, so the caller supplies a length that matches it.
int32_t npc_memory_first_empty(const uint8_t* memories, int32_t n) {
    if (memories == nullptr) return -1;
    for (int32_t i = 0; i < n; i++)
        if (memory_empty(memories + i * kPlayerMemoryBytes)) return i;
    return -1;
}

int32_t npc_memory_count(const uint8_t* record) {
    if (record == nullptr) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < kVillagerMemories; i++) n += !memory_empty(npc_memory(record, i));
    return n;
}

int32_t npc_memory_count_letters(const uint8_t* record) {
    if (record == nullptr) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < kVillagerMemories; i++) {
        const uint8_t* m = npc_memory(record, i);
        // The empty test comes first because a flag in an unused memory must not count as a
        // letter.
        n += !memory_empty(m) && (m[kPmFlags] & kPmLetterReceived) != 0;
    }
    return n;
}

// The first empty memory; else the outsider without a letter before one with it, then the
// lowest friendship, then the oldest meeting; else a town person who is no longer a player;
// else memory 0. The chosen memory is cleared.
int32_t npc_memory_choose_slot(uint8_t* record) {
    if (record == nullptr) return -1;
    int32_t chosen = npc_memory_first_empty(record + kVrMemories, kVillagerMemories);
    if (chosen < 0) {
        for (int32_t i = 0; i < kVillagerMemories; i++) {
            const uint8_t* m = memory_at(record, i);
            // People of this town are passed over in this round, so a resident is not displaced
            // while an outsider can be.
            if (of_this_town(m + kPmPerson)) continue;
            if (chosen < 0) {
                chosen = i;
                continue;
            }
            const uint8_t* c = memory_at(record, chosen);
            // Both values are masked with the same bit, so they are either equal or one is 0. The
            // side with 0 gives way: an outsider without a letter is dropped before one with a
            // letter, even if its friendship is higher.
            const int32_t ml = m[kPmFlags] & kPmLetterReceived, cl = c[kPmFlags] & kPmLetterReceived;
            const int8_t mf = static_cast<int8_t>(m[kPmFriendship]), cf = static_cast<int8_t>(c[kPmFriendship]);
            if (ml != cl) {
                if (ml < cl) chosen = i;
            } else if (mf != cf) {
                if (mf < cf) chosen = i;
            } else if (date_key(m + kPmMetDate) < date_key(c + kPmMetDate)) {
                chosen = i;
            }
        }
    }
    if (chosen < 0) {
        // Gets here only when the memories are full and belong to people of this town; the first
        // one whose person is no longer a player is given up.
        for (int32_t i = 0; i < kVillagerMemories && chosen < 0; i++)
            if (player_find_index(memory_at(record, i) + kPmPerson) < 0) chosen = i;
    }
    if (chosen < 0) chosen = 0;
    // Clears even a slot that was already empty, so the caller gets it free of old flags, letter
    // text and dates. Whatever was remembered is gone from here on.
    clear_memory(record, chosen);
    return chosen;
}

void npc_memory_start(uint8_t* record, int32_t index, const uint8_t* person) {
    uint8_t* m = npc_memory(record, index);
    if (m == nullptr || person == nullptr) return;
    // Clearing comes before the copy, so `person` must not point into this same memory.
    clear_memory(record, index);
    std::memcpy(m + kPmPerson, person, kMailPersonBytes);
    // A new acquaintance starts at friendship 1, not 0.
    m[kPmFriendship] = 1;
}

// A memory already held is returned unchanged; only a player without one causes a slot to be
// chosen, which may push somebody else out.
int32_t npc_remember_player(uint8_t* record) {
    const uint8_t* player = player_current();
    if (record == nullptr || player == nullptr) return -1;
    int32_t i = find_memory(player, record + kVrMemories, kVillagerMemories);
    if (i < 0) {
        i = npc_memory_choose_slot(record);
        npc_memory_start(record, i, player);
    }
    return i;
}

int32_t npc_meet_player(uint8_t* record) {
    const int32_t i = npc_remember_player(record);
    // When no memory could be had, the index is -1 and `m` becomes null, which covers a missing
    // record and a missing player alike.
    uint8_t* m = npc_memory(record, i);
    if (m == nullptr) return -1;
    std::memcpy(m + kPmMetDate, &game_clock().now, sizeof(RtcDateTime));
    // The island villager's memory does not get the town name and id from here, while the meeting
    // date and melody are stored for both sorts.
    if (!is_island_record(record)) {
        mLd_copy_town_name(m + kPmTownName, common_data.save.town.name);
        set_u16(m + kPmTownId, common_data.save.town.town_id);
    }
    std::memcpy(m + kPmMelody, common_data.save.town_melody, 8);
    return i;
}

void npc_friendship_add(uint8_t* memory, int32_t delta) {
    if (memory == nullptr) return;
    // The stored byte is read as signed and the sum is formed in a wider type, so it cannot wrap
    // before the clamp. Friendship 2 with a change of -5 gives -3 and is stored as 0.
    int32_t f = static_cast<int8_t>(memory[kPmFriendship]) + delta;
    f = f < 0 ? 0 : (f > kFriendshipMax ? kFriendshipMax : f);
    memory[kPmFriendship] = static_cast<uint8_t>(f);
}

namespace {

// The non-empty memory with the highest friendship among those `accept` takes (ties: the first,
// or the later with `later`).
template <typename Accept>
int32_t highest(const uint8_t* record, bool later, Accept accept) {
    if (record == nullptr) return -1;
    // The starting value lies below 0, so a memory with friendship 0 can still be chosen.
    int32_t best = -1, value = -1;
    for (int32_t i = 0; i < kVillagerMemories; i++) {
        const uint8_t* m = memory_at(record, i);
        if (memory_empty(m) || !accept(m)) continue;
        const int32_t f = static_cast<int8_t>(m[kPmFriendship]);
        // With friendships 5, 9 and 9 in the first three memories and less after them, the result
        // is index 1, or index 2 with `later`.
        if (f > value || (later && f == value)) {
            best = i;
            value = f;
        }
    }
    return best;
}

// Sex is not kept in the memory but read from the player record, so somebody who is no player of
// this town gives -1 and matches neither sex.
int32_t sex_of_memory(const uint8_t* m) {
    const int32_t p = player_find_index(m + kPmPerson);
    return p < 0 ? -1 : player_record(p)[kPlayerSex];
}

int32_t best_of_sex_any(const uint8_t* record, int32_t sex) {
    return highest(record, false, [&](const uint8_t* m) { return sex_of_memory(m) == sex; });
}

} // namespace

// Testing the highest one is enough: if it misses kBestFriendLevel, no other memory can reach it.
int32_t npc_best_friend(const uint8_t* record) {
    const int32_t i = highest(record, false, [](const uint8_t*) { return true; });
    return i >= 0 && memory_at(record, i)[kPmFriendship] >= kBestFriendLevel ? i : -1;
}

// Considers only players of this town, because others have no known sex. Unlike npc_highest_of_sex
// it also asks for kBestFriendLevel.
int32_t npc_best_friend_of_sex(const uint8_t* record, int32_t sex) {
    const int32_t i = best_of_sex_any(record, sex);
    return i >= 0 && memory_at(record, i)[kPmFriendship] >= kBestFriendLevel ? i : -1;
}

int32_t npc_highest_of_sex(const uint8_t* record, int32_t sex) { return best_of_sex_any(record, sex); }

// Differs from npc_best_friend in two ways: no minimum level is asked, and among equals the later
// memory wins.
int32_t npc_closest_memory(const uint8_t* record) {
    return highest(record, true, [](const uint8_t*) { return true; });
}

// A null person is found in no record, so the result is then 0.
int32_t npc_villagers_knowing(const uint8_t* person) {
    int32_t n = 0;
    for (int32_t v = 0; v < kTownVillagers; v++) {
        const uint8_t* r = npc_town_record(v);
        if (!npc_record_is_empty(r) && find_memory(person, r + kVrMemories, kVillagerMemories) >= 0) n++;
    }
    return n;
}

// `id` names the villager by its first two bytes; the person added to that villager's memories is
// the current player.
void npc_memory_add_player(const uint8_t* id) {
    if (id == nullptr || player_current() == nullptr) return;
    if (uint8_t* record = npc_town_record_by_id(u16_at(id))) npc_remember_player(record);
}

int32_t npc_met_count(const uint8_t* player) { return player != nullptr ? npc_villagers_knowing(player) : 0; }
// The threshold is a runtime value in common_data, so the answer can change without a new meeting.
bool npc_met_enough(const uint8_t* player) { return npc_met_count(player) >= common_data.rt.met_threshold; }

int32_t npc_remembers_town(const uint8_t* record) {
    if (record == nullptr) return 0;
    for (int32_t i = 0; i < kVillagerMemories; i++) {
        const uint8_t* m = memory_at(record, i);
        if (!memory_empty(m) && of_this_town(m + kPmPerson)) return 1;
    }
    return 0;
}

void npc_clothing_present(uint8_t* record, int32_t index, uint16_t present) {
    uint8_t* m = npc_memory(record, index);
    // Lets through item codes 0x2400 to 0x24FF only. For 0x2412 the top digit is 2 and the next
    // one 4; any other present is ignored here.
    if (m == nullptr || (present >> 12) != 2 || ((present >> 8) & 0xF) != 4) return;
    // Friendship exactly at kClothingFriendship is not enough; it has to be higher.
    if (static_cast<int8_t>(m[kPmFriendship]) <= kClothingFriendship) return;
    // One giver at a time: both marks are taken off every memory, including that of the giver
    // whose clothing is worn now, before the new giver is marked.
    for (int32_t i = 0; i < kVillagerMemories; i++) {
        uint8_t* o = npc_memory(record, i);
        o[kPmFlags] = static_cast<uint8_t>(o[kPmFlags] & ~(kPmPresentWaiting | kPmPresentWorn));
    }
    m[kPmFlags] |= kPmPresentWaiting;
    // The item is kept in the record and the mark in the memory; npc_wear_presents needs both.
    set_u16(record + kVrPresentClothing, present);
}

void npc_wear_presents(void) {
    for (int32_t v = 0; v < kTownVillagers; v++) {
        uint8_t* r = npc_town_record(v);
        const uint16_t item = u16_at(r + kVrPresentClothing);
        if (npc_record_is_empty(r) || item == 0) continue;
        for (int32_t i = 0; i < kVillagerMemories; i++) {
            uint8_t* m = npc_memory(r, i);
            if ((m[kPmFlags] & kPmPresentWaiting) == 0) continue;
            // Waiting turns into worn in one step. The item stays in the record, but a second call
            // finds no waiting mark and changes nothing.
            m[kPmFlags] = static_cast<uint8_t>((m[kPmFlags] | kPmPresentWorn) & ~kPmPresentWaiting);
            set_u16(r + kVrClothing, item);
            // npc_clothing_present leaves at most one memory waiting, so the search can end here.
            break;
        }
    }
}

void npc_mail_to_memory_letter(uint8_t* memory, const uint8_t* letter) {
    if (memory == nullptr || letter == nullptr) return;
    memory[kPmLetterStatus] = letter[kMailStatus];
    memory[kPmLetterPaper] = letter[kMailPaper];
    std::memcpy(memory + kPmLetterPresent, letter + kMailPresent, 2);
    memory[kPmLetterHeaderPosition] = letter[kMailHeaderPosition];
    // The text is copied as one block from the header on, so memory and mail must lay it out
    // alike.
    std::memcpy(memory + kPmLetterHeader, letter + kMailHeader, kMailTextChars);
}

void npc_memory_letter_to_mail(uint8_t* letter, const uint8_t* memory, const uint8_t* sender_person,
                               const uint8_t* villager) {
    if (letter == nullptr || memory == nullptr) return;
    // Clearing first means that a person not passed in stays blank in the letter instead of
    // keeping what the buffer held.
    mail_clear(letter);
    letter[kMailStatus] = memory[kPmLetterStatus];
    letter[kMailPaper] = memory[kPmLetterPaper];
    std::memcpy(letter + kMailPresent, memory + kPmLetterPresent, 2);
    letter[kMailHeaderPosition] = memory[kPmLetterHeaderPosition];
    std::memcpy(letter + kMailHeader, memory + kPmLetterHeader, kMailTextChars);
    if (sender_person != nullptr) mail_set_person(letter + kMailSender, sender_person);
    if (villager != nullptr) mail_set_person_npc(letter + kMailAddressee, villager);
}

// Returns the first memory marked as worn, or -1 when the clothing came from nobody remembered.
int32_t npc_present_giver(const uint8_t* record) {
    if (record == nullptr) return -1;
    for (int32_t i = 0; i < kVillagerMemories; i++)
        if (memory_at(record, i)[kPmFlags] & kPmPresentWorn) return i;
    return -1;
}

bool npc_has_present_giver(Actor* actor) { return npc_present_giver(npc_actor_record(actor)) >= 0; }

int32_t npc_present_giver_random(const uint8_t* record) {
    if (record == nullptr) return -1;
    int32_t list[kVillagerMemories], n = 0;
    for (int32_t i = 0; i < kVillagerMemories; i++)
        if (memory_at(record, i)[kPmFlags] & kPmPresentWorn) list[n++] = i;
    // Scales a random fraction to a list position: with three entries, 0.7 gives 2.1 and so the
    // last one. The fraction has to stay below 1, or the index would run past the list.
    return n == 0 ? -1 : list[static_cast<int32_t>(random_float01() * static_cast<float>(n))];
}

void npc_code_entries_clear_player(int32_t player) {
    // The player number is used as an index into each villager's code entries, so it is checked
    // before any memory is written.
    if (player < 0 || player >= kCodeEntries) return;
    for (int32_t v = 0; v < kTownVillagers; v++)
        std::memset(npc_town_record(v) + kVrCodeEntries + player * kCodeEntryBytes, 0, kCodeEntryBytes);
}

namespace {

uint8_t* pick_other(const uint8_t* ids, int32_t n, bool by_block, int32_t block_x, int32_t block_z) {
    // `n` is the number of ids to leave out. With 0 the id list is not read and may be null.
    if (n >= kTownVillagers || n < 0) return nullptr;
    uint8_t* candidates[kTownVillagers];
    int32_t count = 0;
    for (int32_t v = 0; v < kTownVillagers; v++) {
        uint8_t* r = npc_town_record(v);
        if (npc_record_is_empty(r)) continue;
        bool listed = false;
        for (int32_t i = 0; i < n && !listed; i++) listed = npc_id_equal(r + kVrId, ids + i * kVillagerIdBytes);
        if (listed) continue;
        // The block variant also leaves out villagers whose home lies in the given block; both
        // coordinates have to match.
        if (by_block && r[kVrHomeBlockX] == block_x && r[kVrHomeBlockZ] == block_z) continue;
        candidates[count++] = r;
    }
    // Nobody left to choose is a normal outcome, and callers have to handle the null.
    if (count == 0) return nullptr;
    return candidates[static_cast<int32_t>(random_float01() * static_cast<float>(count))];
}

} // namespace

uint8_t* npc_pick_random_other(const uint8_t* ids, int32_t n) { return pick_other(ids, n, false, 0, 0); }
uint8_t* npc_pick_random_other_ex(const uint8_t* ids, int32_t n, int32_t block_x, int32_t block_z) {
    return pick_other(ids, n, true, block_x, block_z);
}

void npc_letter_build(uint8_t* letter, const uint8_t* addressee, const uint8_t* villager, uint16_t present,
                      int32_t paper, int32_t template_no) {
    if (letter == nullptr) return;
    mail_clear(letter);
    uint8_t position = 0;
    // The template is filled in with the words set so far, so they must be ready before this call.
    // The sizes passed keep header and footer within the letter's own fields.
    text_fill_letter_sized(letter + kMailHeader, kMailHeaderChars, &position, letter + kMailFooter, kMailFooterChars,
                           letter + kMailBody, template_no);
    letter[kMailHeaderPosition] = position;
    letter[kMailStatus] = kMailStatusDelivered;
    letter[kMailFlags] = 0;
    // A null addressee or villager is allowed and leaves that side as mail_clear set it.
    if (addressee != nullptr) mail_set_person(letter + kMailAddressee, addressee);
    if (villager != nullptr) mail_set_person_npc(letter + kMailSender, villager);
    letter[kMailPaper] = static_cast<uint8_t>(paper);
    set_u16(letter + kMailPresent, present);
}

// Spaces are skipped; four equal characters in a row (nine for punctuation, digits and symbols)
// mark spam; the non-space characters are counted.
int32_t npc_letter_text_spam(const uint8_t* text, int32_t* count) {
    int32_t spam = 0, chars = 0, run = 0;
    uint8_t last = 0;
    if (text != nullptr) {
        for (int32_t i = 0; i < kMailBodyChars; i++) {
            const uint8_t c = text[i];
            if (c == ' ') continue;
            chars++;
            // Because spaces were skipped, "a a a a" counts as a run of four. The test on `chars`
            // keeps a first character of code 0 from matching the initial `last`.
            run = chars > 1 && c == last ? run + 1 : 1;
            last = c;
            const bool symbol = c == 0x21 || c == 0x22 || (c >= 0x25 && c <= 0x40) || c == 0x5C || c == 0x5F ||
                                (c >= 0x7F && c <= 0x85) || c == 0x90;
            // Three equal letters pass and the fourth marks spam. Code 0x30 lies in the symbol
            // range, so eight in a row still pass and the ninth does not.
            if (run >= (symbol ? 9 : 4)) spam = 1;
        }
    }
    if (count != nullptr) *count = chars;
    return spam;
}

int32_t npc_letter_text_quality(const uint8_t* body) {
    int32_t words = 0, chars = 0;
    const int32_t ratio = mail_word_ratio(&words, body);
    const int32_t spam = npc_letter_text_spam(body, &chars);
    // From three known words on, a ratio of 30 makes the letter good, even with spam in it; below
    // that, spam decides between bad and neither.
    if (words > 2) return ratio >= 30 ? kLetterQualityGood : (spam ? kLetterQualityBad : kLetterQualityNeither);
    // With two words or fewer a letter cannot be good. Four characters in total are bad, and
    // twelve without spam are neither.
    return chars < 5 || spam ? kLetterQualityBad : kLetterQualityNeither;
}

int32_t npc_letter_score_store(uint8_t* record, int32_t index, const uint8_t* body) {
    uint8_t* m = npc_memory(record, index);
    if (m == nullptr || body == nullptr) return kLetterQualityNeither;
    const int32_t score = mail_text_score(body);
    const int32_t quality = score >= kLetterGoodScore
                                ? kLetterQualityGood
                                : (score < kLetterBadScore ? kLetterQualityBad : kLetterQualityNeither);
    // A middling letter changes nothing, so a reply already owed from an earlier letter stays due
    // with its old date.
    if (quality == kLetterQualityNeither) return quality;
    PackedDate today{};
    date_from_datetime(&today, &game_clock().now);
    // A visitor's reply is kept with the player instead of in the memory, so npc_send_replies can
    // write it from there. There is one such place, so a later letter replaces an earlier one.
    if (mLd_player_is_visitor()) {
        uint8_t* player = player_current();
        if (player == nullptr) return quality;
        uint8_t* ref = player + kPlayerPendingReply;
        set_u16(ref + kPendingYear, today.year);
        ref[kPendingMonth] = today.month;
        ref[kPendingDay] = today.day;
        npc_name_of(ref + kPendingVillagerName, record + kVrId);
        mLd_copy_town_name(ref + kPendingTownName, common_data.save.town.name);
        // Packs kind and quality into one byte, which the reply code splits with / 2 and & 1. This
        // depends on good being odd and bad even: kind 3 with quality 1 gives 7.
        ref[kPendingKindGood] = static_cast<uint8_t>(record[kVidKind] * 2 + quality);
        return quality;
    }
    // Replaces the earlier verdict instead of adding to it, so the reply follows the latest good
    // or bad letter.
    m[kPmFlags] =
        static_cast<uint8_t>((m[kPmFlags] & ~kPmLetterGood) | (quality == kLetterQualityGood ? kPmLetterGood : 0));
    m[kPmFlags] |= kPmReplyDue;
    // The date holds the reply back until the day has changed.
    set_u16(m + kPmLetterYear, today.year);
    m[kPmLetterMonth] = today.month;
    m[kPmLetterDay] = today.day;
    return quality;
}

void npc_letter_received(const uint8_t* letter) {
    if (letter == nullptr || letter[kMailAddresseeKind] != kMailKindVillager) return;
    uint8_t id[kVillagerIdBytes];
    if (!mail_person_npc_record(id, letter + kMailAddressee)) return;
    const int32_t slot = npc_record_index_of(id);
    uint8_t* record = npc_town_record(slot);
    if (record == nullptr) return;
    const uint8_t* sender = letter + kMailSender;
    const uint16_t present = u16_at(letter + kMailPresent);
    int32_t i = find_memory(sender, record + kVrMemories, kVillagerMemories);
    // A sender's first letter claims a slot and stores only the person, without the starting
    // friendship of npc_memory_start. Its present is not considered for wearing; that takes an
    // existing memory with enough friendship.
    if (i < 0) {
        i = npc_memory_choose_slot(record);
        std::memcpy(npc_memory(record, i) + kPmPerson, sender, kMailPersonBytes);
    } else {
        npc_clothing_present(record, i, present);
    }
    uint8_t* m = npc_memory(record, i);
    m[kPmFlags] |= kPmLetterReceived;
    m[kPmLetterStatus] = kPmLetterStatusNone;
    m[kPmLetterPaper] = 0;
    set_u16(m + kPmLetterPresent, 0);
    std::memset(m + kPmLetterHeader, ' ', kMailTextChars);
    npc_mail_to_memory_letter(m, letter);
    // Has to run before the errand checks below, since they take back the reply flag it may set.
    const int32_t quality = npc_letter_score_store(record, i, letter + kMailBody);

    // In this mode the letter serves the active errand: one in delivery moves to state 3 with its
    // other fields written back unchanged, and the reply is dropped. Friendship stays as it is.
    if (event_player_flag_a()) {
        uint8_t* active = quest_find_active();
        if (active != nullptr && errand_state(active) == kErrandDelivery) {
            errand_set_fields(active, 3, errand_type(active), errand_has_deadline(active), errand_step(active));
            m[kPmFlags] = static_cast<uint8_t>(m[kPmFlags] & ~kPmReplyDue);
        }
        return;
    }
    uint8_t* own = record + kVrErrand;
    // The villager's own errand takes the letter when it is of type 6, at step 2 and not yet tied
    // to a player, and the current player is not a visitor.
    const bool waiting = !mLd_player_is_visitor() && errand_state(own) == kErrandOwn && errand_type(own) == 6 &&
                         errand_step(own) == 2 && player_id_is_empty(own + kOwnPlayer);
    if (waiting) {
        errand_letter_received(own, sender, letter + kMailBody, present);
        // The errand has taken this letter in, so no ordinary reply is owed as well.
        m[kPmFlags] = static_cast<uint8_t>(m[kPmFlags] & ~kPmReplyDue);
    }
    // A letter with a present gives 6 and one without gives 3. If the text is bad, these become 1
    // and -2.
    int32_t delta = 6;
    if (quality == kLetterQualityBad) delta -= 5;
    if (present == 0) delta -= 3;
    npc_friendship_add(m, delta);
}

namespace {

// The name of a random villager of the town (spaces when none lives here).
void random_name(uint8_t* name) {
    // An empty exclusion list makes every villager in town a candidate.
    const uint8_t* r = npc_pick_random_other(nullptr, 0);
    if (r == nullptr)
        std::memset(name, ' ', 8);
    else
        npc_name_of(name, r + kVrId);
}

// The two results use different measures: the number comes from mail_text_score, while the return
// value is the verdict of npc_letter_text_quality. They need not agree.
int32_t letter_score(int32_t* score, const uint8_t* text) {
    if (score != nullptr) *score = mail_text_score(text);
    return npc_letter_text_quality(text) == kLetterQualityGood;
}

} // namespace

int32_t npc_random_paper(void) {
    const uint16_t item = shop_pick_item(1, 8);
    // Turns the paper item into a number from 0 to 63; an item 70 above the base gives 6. The item
    // must not lie below the base, as the remainder would be negative.
    return static_cast<uint8_t>((static_cast<int32_t>(item) - kMailPaperBase) % 64);
}

// Connects these functions to the message service table. Several slots have other names than their
// functions, such as npc_deliver_pending_gifts for npc_send_replies, so search by function when
// tracing a call.
void npc_memory_services(MessageServices& s) {
    s.npc_find_player_memory = find_memory;
    s.npc_receive_letter = npc_letter_received;
    s.npc_letter_check = npc_code_letter_received;
    s.npc_letter_score = letter_score;
    s.npc_clothing_gift_step = npc_wear_presents;
    s.npc_deliver_pending_gifts = npc_send_replies;
    s.npc_letters_day_step = npc_send_code_replies;
    s.shop_random_paper = npc_random_paper;
    s.npc_random_name = random_name;
}
