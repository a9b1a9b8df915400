/*
 * Builds letter records in plain byte buffers and routes them to a house mailbox or to the post
 * office. A record is addressed by offset constants, and its status byte alone decides whether a
 * slot counts as free. Sending tries the mailbox first and falls back to the post office. Savings
 * letters go out through mail_send and mark the player's record only when that reports success.
 * The bank's name is shared between the data table hook and those letters, and mail_services hands
 * the functions with internal linkage to the message table.
 */
#include "game/m_mail.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include <cstring>

#include "game/common_block.h"
#include "game/m_house.h"
#include "game/m_land.h"
#include "game/m_letter_template.h"
#include "game/m_post_office.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/villager_record.h"
#include "game/native_fields.h"

// Thresholds ascend, so the scan in mail_send_savings_letters meets the lowest unsent milestone
// first. Each bit records its row as sent in the player's mask, so no two rows may share one.
const SavingsLetter kSavingsLetters[kSavingsRows] = {
    {1'000'000, 582, 0x1FB0, 0x2000, 0x04},
    {10'000'000, 583, 0x1FAC, 0x2000, 0x08},
    {100'000'000, 584, 0x3294, 0x2000, 0x10},
    {999'999'999, 585, 0x3020, 0x2000, 0x20},
};
// Comes with the game's texts; blank until they set it.
uint8_t mail_bank_name[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

namespace {

// Receives the loaded name; the hook below decides whether it reaches mail_bank_name.
uint8_t g_mail_file_bank_name[8];

// Keeps a copy of the name it last installed. When a later load is empty, mail_bank_name goes back
// to spaces only if it still equals that copy, so a name set by other code survives.
void mail_file_bank_name_loaded() {
    static uint8_t installed[8];
    if (!game_data_empty(g_mail_file_bank_name)) {
        std::memcpy(mail_bank_name, g_mail_file_bank_name, 8);
        std::memcpy(installed, g_mail_file_bank_name, 8);
    } else if (!game_data_empty(installed) && std::memcmp(mail_bank_name, installed, 8) == 0) {
        std::memset(mail_bank_name, ' ', 8);
        std::memset(installed, 0, 8);
    }
}

} // namespace

void mail_data_tables(void) { data_table("mail_bank_name", "u8", g_mail_file_bank_name, mail_file_bank_name_loaded); }

namespace {

// The zero fill has to come first, because the ids, kinds, text and status written after it are
// not all zero. Blank text is spaces.
void clear(uint8_t* letter) {
    if (letter == nullptr) return;
    std::memset(letter, 0, kMailLetterBytes);
    player_id_clear(letter + kMailAddressee);
    letter[kMailAddresseeKind] = kMailKindNone;
    player_id_clear(letter + kMailSender);
    letter[kMailSenderKind] = kMailKindNone;
    std::memset(letter + kMailHeader, ' ', kMailTextChars);
    letter[kMailStatus] = kMailStatusEmpty;
}

void clear_all(uint8_t* letters, int32_t n) {
    if (letters == nullptr) return;
    for (int32_t i = 0; i < n; i++) clear(letters + i * kMailLetterBytes);
}

// Returns the lowest free index, or -1 when the array is full or null.
int32_t find_empty(const uint8_t* letters, int32_t n) {
    if (letters == nullptr) return -1;
    for (int32_t i = 0; i < n; i++)
        if (letters[i * kMailLetterBytes + kMailStatus] == kMailStatusEmpty) return i;
    return -1;
}

void copy(uint8_t* to, const uint8_t* from) {
    if (to != nullptr && from != nullptr) std::memmove(to, from, kMailLetterBytes);
}

// The kind byte sits directly after the kMailPersonBytes copied, so person needs room for one byte
// more. The kind is forced to player whatever the source held.
void set_person(uint8_t* person, const uint8_t* from) {
    if (person == nullptr || from == nullptr) return;
    std::memmove(person, from, kMailPersonBytes);
    person[kMailPersonBytes] = kMailKindPlayer;
}

void set_sender_npc(uint8_t* letter, const uint8_t* villager) {
    if (letter != nullptr) mail_set_person_npc(letter + kMailSender, villager);
}

// Length without the trailing run of c: "AB  " with n = 4 and a space gives 2. A text made only of
// c, or a negative n, gives 0.
int32_t trimmed_length(const uint8_t* text, int32_t n, uint8_t c) {
    if (text == nullptr) return 0;
    while (n > 0 && text[n - 1] == c) n--;
    return n < 0 ? 0 : n;
}

// The house whose owner is the addressee and which belongs to the player, and its mailbox.
int32_t deliver(const uint8_t* addressee, int32_t player, uint8_t* work, uint16_t present, uint16_t paper,
                int32_t number, const uint8_t* sender, int32_t fill_kind, int32_t flags) {
    if (addressee == nullptr || work == nullptr) return 0;
    const uint8_t* house = house_record(house_of_player(player));
    // The player index picks the house, but its owner must also match the addressee; otherwise 0
    // is returned and nothing is written.
    if (house == nullptr || !player_id_equal(house, addressee)) return 0;
    uint8_t* box = house_mailbox(house_of_player(player));
    const int32_t slot = find_empty(box, kHouseMailboxLetters);
    // A null mailbox ends here too, since find_empty answers -1 for it.
    if (slot < 0) return 0;
    // The letter is built only once a slot is certain. Note that mail_build takes the sender
    // before the template number, the reverse of this function's own order.
    mail_build(work, addressee, present, paper, sender, number, fill_kind, flags);
    copy(box + slot * kMailLetterBytes, work);
    return 1;
}

int32_t send(const uint8_t* addressee, int32_t player, uint16_t present, uint16_t paper, int32_t number,
             const uint8_t* sender, int32_t fill_kind, int32_t flags) {
    alignas(4) uint8_t work[kMailLetterBytes];
    // A letter that reached the mailbox must not go to the post office as well, so the fallback
    // runs only on 0.
    if (mail_deliver_to_house(addressee, player, work, present, paper, number, sender, fill_kind, flags)) return 1;
    return mail_store_at_post_office(addressee, player, present, paper, number, sender, fill_kind, flags);
}

} // namespace

// A null letter gives 0 in all three status tests, so 0 from this one does not prove that a letter
// is there.
int32_t mail_is_empty(const uint8_t* letter) { return letter != nullptr && letter[kMailStatus] == kMailStatusEmpty; }
int32_t mail_is_kept(const uint8_t* letter) { return letter != nullptr && letter[kMailStatus] == kMailStatusWritten; }
int32_t mail_is_kept_or_sent(const uint8_t* letter) {
    if (letter == nullptr) return 0;
    const uint8_t s = letter[kMailStatus];
    return s == kMailStatusWritten || s == kMailStatusPresentChanged || s == kMailStatusReadPresentChanged;
}

int32_t mail_count_used(const uint8_t* letters, int32_t n) {
    int32_t used = 0;
    if (letters == nullptr) return 0;
    for (int32_t i = 0; i < n; i++) used += letters[i * kMailLetterBytes + kMailStatus] != kMailStatusEmpty;
    return used;
}

// Copies the kind byte as well, unlike set_person, so a villager stays a villager.
void mail_person_copy(uint8_t* to, const uint8_t* from) {
    if (to != nullptr && from != nullptr) std::memmove(to, from, kMailPersonBytes + 1);
}

void mail_signature_clear(uint8_t* signature) {
    if (signature == nullptr) return;
    set_u16(signature + kSignatureMarker, kSignatureUnset);
    std::memset(signature + kSignatureHeader, ' ', kMailHeaderChars);
    std::memset(signature + kSignatureFooter, ' ', kMailFooterChars);
}

// Papers repeat in groups of 64: kMailPaperBase + 70 gives 6. The item must not lie below the
// base, as the negative remainder would wrap to a large byte.
uint8_t mail_paper_of(uint16_t paper_item) {
    return static_cast<uint8_t>((static_cast<int32_t>(paper_item) - kMailPaperBase) % 64);
}

// Clears the letter, fills the text from the template, then sets status, people, present and
// paper. Bit 0 of fill_kind chooses the wide fill. A null addressee or sender name leaves the
// cleared value in place.
void mail_build(uint8_t* letter, const uint8_t* addressee, uint16_t present, uint16_t paper_item,
                const uint8_t* sender_name, int32_t template_no, int32_t fill_kind, int32_t flags) {
    if (letter == nullptr) return;
    clear(letter);
    uint8_t position = 0;
    if ((fill_kind & 1) == 0) {
        text_fill_letter(letter + kMailHeader, &position, letter + kMailFooter, letter + kMailBody, template_no);
    } else {
        // The wide fill writes a longer header and footer than the record stores, so they go to
        // local buffers and only their first characters are kept. Writing them straight into the
        // letter would run over neighbouring fields.
        uint8_t header[kMailWideHeaderChars], footer[kMailWideFooterChars];
        std::memset(header, ' ', sizeof header);
        std::memset(footer, ' ', sizeof footer);
        text_fill_letter_wide(header, &position, footer, letter + kMailBody, template_no);
        std::memcpy(letter + kMailHeader, header, kMailHeaderChars);
        std::memcpy(letter + kMailFooter, footer, kMailFooterChars);
    }
    letter[kMailHeaderPosition] = position;
    letter[kMailFlags] = static_cast<uint8_t>(flags);
    letter[kMailStatus] = kMailStatusDelivered;
    if (addressee != nullptr) set_person(letter + kMailAddressee, addressee);
    if (sender_name != nullptr) std::memcpy(letter + kMailSender + kPersonName, sender_name, 8);
    // Only a name is known for this sender; the id stays cleared, and mail_person_npc_record
    // refuses such a person because of the kind.
    letter[kMailSenderKind] = kMailKindNamed;
    set_u16(letter + kMailPresent, present);
    letter[kMailPaper] = mail_paper_of(paper_item);
}

// Starts a letter from the player: the sender is filled in, the addressee stays without a kind,
// and the written status makes mail_is_kept accept it.
void mail_build_own(uint8_t* letter, const uint8_t* player) {
    if (letter == nullptr) return;
    clear(letter);
    if (player != nullptr) set_person(letter + kMailSender, player);
    letter[kMailStatus] = kMailStatusWritten;
    letter[kMailFlags] = 0;
    letter[kMailPaper] = 0;
}

void mail_set_person_npc(uint8_t* person, const uint8_t* villager) {
    if (person == nullptr || villager == nullptr) return;
    npc_name_of(person + kPersonName, villager);
    set_u16(person + kPersonTownId, u16_at(villager + kVidTownId));
    mLd_copy_town_name(person + kPersonTownName, villager + kVidTownName);
    person[kPersonLooks] = villager[kVidIdByte];
    // Only the low byte of the id is stored. mail_person_npc_record adds it to kVillagerIdBase, so
    // the two functions have to change together.
    person[kPersonVillagerNumber] = static_cast<uint8_t>(u16_at(villager + kVidId) & 0xFF);
    person[kMailPersonBytes] = kMailKindVillager;
}

// Reverses mail_set_person_npc. Returns 0 and leaves villager untouched unless the person is of
// the villager kind.
int32_t mail_person_npc_record(uint8_t* villager, const uint8_t* person) {
    if (villager == nullptr || person == nullptr || person[kMailPersonBytes] != kMailKindVillager) return 0;
    const uint16_t id = static_cast<uint16_t>(kVillagerIdBase + person[kPersonVillagerNumber]);
    set_u16(villager + kVidId, id);
    set_u16(villager + kVidTownId, u16_at(person + kPersonTownId));
    mLd_copy_town_name(villager + kVidTownName, person + kPersonTownName);
    villager[kVidIdByte] = person[kPersonLooks];
    // The person does not hold this kind, so it is worked out again from the rebuilt id.
    villager[kVidKind] = static_cast<uint8_t>(npc_kind_of_id(id));
    return 1;
}

// Returns the first of the four houses whose owner is the addressee, or -1 if there is none or the
// addressee is not a player.
int32_t mail_addressee_house(const uint8_t* letter) {
    if (letter == nullptr || letter[kMailAddresseeKind] != kMailKindPlayer) return -1;
    for (int32_t h = 0; h < 4; h++) {
        const uint8_t* owner = house_record(h);
        if (owner != nullptr && player_id_equal(owner, letter + kMailAddressee)) return h;
    }
    return -1;
}

// The player index is unused and stays unnamed; it keeps the signature in line with the table
// entry that mail_services fills.
int32_t mail_send_to_post_office(const uint8_t* addressee, int32_t, uint16_t present, uint16_t paper,
                                 int32_t template_no, const uint8_t* sender_name, int32_t fill_kind, int32_t flags) {
    // A count equal to the maximum still lets one more letter in.
    if (post_office_count() > kPostOfficeAcceptMax) return 0;
    alignas(4) uint8_t letter[kMailLetterBytes];
    mail_build(letter, addressee, present, paper, sender_name, template_no, fill_kind, flags);
    return post_office_store(letter, 0) ? 1 : 0;
}

// Sends each existing player at most one savings letter per call.
void mail_send_savings_letters(void) {
    for (int32_t p = 0; p < 4; p++) {
        uint8_t* record = player_record(p);
        if (record == nullptr || player_id_is_empty(record)) continue;
        // The name (8) and the suffix word (16) in full; the letter word takes the first 16.
        uint8_t town[24];
        std::memset(town, ' ', sizeof town);
        const int32_t length = mLd_town_name_with_suffix(town);
        // Both letter words are set again for each player before sending, because they carry that
        // player's town and name. The town is cut to 16 characters.
        text_set_letter_word(0, town, length < 16 ? length : 16);
        text_set_letter_word(1, record + kPrName, 8);
        const int32_t balance = static_cast<int32_t>(u32_at(record + kPlayerBankBalance));
        const uint32_t mask = u32_at(record + kPlayerSavingsMask);
        for (const SavingsLetter& row : kSavingsLetters) {
            // With a balance of 50,000,000 and no bits set, the first call sends the 1,000,000
            // row, the next the 10,000,000 row, and after that no row qualifies.
            if (balance < row.threshold || (mask & row.bit) != 0) continue;
            // The bit is set only on success, so a letter that found no room is tried again on the
            // next call.
            if (mail_send(record, p, row.present, row.paper, row.template_no, mail_bank_name, 0, kSavingsLetterFlags))
                set_u32(record + kPlayerSavingsMask, mask | row.bit);
            // Leaves after the first attempt, sent or not, so a failed milestone is not overtaken
            // by a higher one and the mask read above stays current.
            break;
        }
    }
}

// The assigned functions must match the signatures of the table entries. Those in the unnamed
// namespace can't be called by name from other files and are reached through this table.
void mail_services(MessageServices& s) {
    s.mail_clear = clear;
    s.mail_clear_all = clear_all;
    s.mail_kept_letter_clear = mail_signature_clear;
    s.mail_find_empty = find_empty;
    s.mail_copy = copy;
    s.mail_set_person = set_person;
    s.mail_set_sender_npc = set_sender_npc;
    s.mail_trimmed_length = trimmed_length;
    s.mail_send = send;
    s.mail_deliver_to_house = deliver;
    s.mail_store_at_post_office = mail_send_to_post_office;
    s.mail_milestone_letters = mail_send_savings_letters;
}
