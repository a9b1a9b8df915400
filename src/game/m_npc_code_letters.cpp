// Letters that carry a secret code: the code is kept in the villager's entry for the player and
// answered from the next day on, by the code's kind.
#include <cstring>

#include "game/common_block.h"
#include "game/m_clock.h"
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

// Items answer_kind2 draws from, with equal odds for the eight entries, when a remembered sender's
// code succeeds. An entry of 0 would send a letter without a present.
uint16_t npc_code_furniture[8];

namespace {

// For a draw from 0 up to but not including 1, a percent of 0 never succeeds and 100 always does,
// because the comparison is strict.
bool chance(int32_t percent) { return random_float01() * 100.0f < static_cast<float>(percent); }

// Starts zeroed in answer_of, so a branch fills in only what differs: present 0 means nothing is
// attached, and sender_name counts only when named is set, else the answering villager's own name
// is used.
struct Answer {
    int32_t template_no;
    uint16_t present;
    uint8_t sender_name[8];
    bool named;
    uint8_t flags;
};

// kIslandRecordAt is rebased by 0x22540 to become an offset within save.island.
const uint8_t* island_record() { return common_data.save.island + (kIslandRecordAt - 0x22540); }

// The caller has already combined the sum, field, item and addressee tests into valid. A failed
// code leaves present and named at zero and only picks a template by the villager's kind.
void answer_kind1(Answer& a, const uint8_t* record, const PasswordFields& f, bool valid) {
    const int32_t kind = record[kVidKind];
    if (!valid) {
        a.template_no = kind + 648;
        return;
    }
    a.present = f.item == kPasswordNoItem ? 0 : f.item;
    a.named = true;
    // With flag 1 the number goes through password_kind1_value to a name id and also picks the
    // template directly: number 3 gives 619. The flags value ends up in the letter's kMailFlags
    // byte.
    if (f.flag == 1) {
        npc_copy_name_by_id(a.sender_name, password_kind1_value(f.number));
        // The byte pair 10, 195 at the fifth and sixth places is blanked, so it never reaches the
        // letter as part of the name.
        if (a.sender_name[4] == 10 && a.sender_name[5] == 195) a.sender_name[4] = a.sender_name[5] = ' ';
        a.template_no = f.number + 616;
        a.flags = 11;
        return;
    }
    const uint16_t named = static_cast<uint16_t>(kVillagerIdBase + f.number);
    const int32_t named_kind = npc_kind_of_id(named);
    npc_name_by_id(a.sender_name, named);
    // Three template groups of one per kind: the code names the answering villager (598), an
    // island-class villager (610) or another one (604). Another villager of kind 2 outside the
    // island class gives 606.
    if (named == u16_at(record + kVidId))
        a.template_no = 598 + named_kind;
    else
        a.template_no = (npc_id_is_island_class(named) ? 610 : 604) + named_kind;
}

void answer_kind2(Answer& a, const uint8_t* record, const PasswordFields& f, bool valid, const uint8_t* sender) {
    const int32_t kind = record[kVidKind];
    if (!valid) {
        a.template_no = kind + 958;
        return;
    }
    a.named = true;
    if (f.flag == 1) {
        npc_copy_name_by_id(a.sender_name, password_kind1_value(f.number));
        a.template_no = f.number + 926;
        return;
    }
    const uint16_t named = static_cast<uint16_t>(kVillagerIdBase + f.number);
    npc_name_by_id(a.sender_name, named);
    // A villager living neither in town nor on the island has no home record; the catchphrase then
    // stays blank and the sender cannot count as remembered.
    const uint8_t* home = npc_town_record_by_id(named);
    const bool island = u16_at(island_record() + kVidId) == named;
    if (home == nullptr && island) home = island_record();
    uint8_t catchphrase[kCatchphraseChars];
    std::memset(catchphrase, ' ', sizeof catchphrase);
    if (home != nullptr) std::memcpy(catchphrase, home + kVrCatchphrase, kCatchphraseChars);
    // The catchphrase has no place in Answer, so word 5 is set here as a side effect, before
    // npc_send_code_replies builds the letter.
    text_set_letter_word(5, catchphrase, kCatchphraseChars);
    static constexpr int32_t kChance[4] = {80, 60, 40, 20};
    const bool remembers = home != nullptr && sender != nullptr &&
                           npc_find_player_memory(sender, home + kVrMemories, kVillagerMemories) >= 0;
    // The range test must come before chance, since kChance has four entries. Success picks by the
    // named villager's kind, so kind 3 on the island gives 973; failure falls back to the number's
    // own template and the item in the code.
    if (remembers && f.sub_kind < 4 && chance(kChance[f.sub_kind])) {
        a.template_no = (island ? 970 : 964) + npc_kind_of_id(named);
        a.present = npc_code_furniture[static_cast<int32_t>(random_float01() * 8.0f)];
    } else {
        a.template_no = 690 + f.number;
        a.present = f.item == kPasswordNoItem ? 0 : f.item;
    }
}

// The answer to a code by its kind; the raw block's flag bit stands for the kind-0 flag. The code
// is judged for the player who sent it, whoever's start answers it.
Answer answer_of(const uint8_t* record, const uint8_t* raw, const PasswordFields& f, const uint8_t* sender) {
    Answer a{};
    const int32_t kind = record[kVidKind];
    // password_check_sum reports a good sum as 0, while the three tests below report success as
    // nonzero.
    const bool sum = password_check_sum(&f) == 0;
    const bool item = password_item_allowed(&f) != 0;
    const bool fields = password_fields_valid(&f) != 0;
    const bool addressee = password_for_player(&f, sender) != 0;
    switch (f.kind) {
    case 0:
        if (sum && item && addressee && (raw[0] & 1) == 1) {
            a.template_no = kind + 586;
            a.present = f.item == kPasswordNoItem ? 0 : f.item;
        } else {
            a.template_no = kind + 592;
        }
        break;
    case 1: answer_kind1(a, record, f, sum && fields && item && addressee); break;
    // The addressee test is not passed on for kind 2; the sender is handed over instead, to be
    // looked up in the named villager's memories.
    case 2: answer_kind2(a, record, f, sum && item && fields, sender); break;
    case 3: {
        // Sub-kind 3 has no chance and 4 is tried at 100 percent. Sub-kinds 5 to 7 are accepted
        // but never win, giving kind + 678, while 8 and above get the same answer as a bad sum or
        // item.
        static constexpr int32_t kChance[5] = {80, 60, 30, 0, 100};
        if (f.sub_kind < 8 && sum && item) {
            if (f.sub_kind < 5 && chance(kChance[f.sub_kind])) {
                a.template_no = kind + 672;
                a.present = f.item == kPasswordNoItem ? 0 : f.item;
            } else {
                a.template_no = kind + 678;
            }
        } else {
            a.template_no = kind + 684;
        }
        break;
    }
    case 4: a.template_no = kind + (sum && item ? 976 : 958); break;
    case 5: a.template_no = kind + (sum ? 976 : 958); break;
    default: a.template_no = kind + 958; break;
    }
    return a;
}

} // namespace

// Returns 1 only when a code was stored. Each test comes before the first write, so a refused
// letter leaves the villager's entry as it was.
int32_t npc_code_letter_received(const uint8_t* letter) {
    if (letter == nullptr || letter[kMailSenderKind] != kMailKindPlayer) return 0;
    const int32_t player = player_find_index(letter + kMailSender);
    if (player < 0 || player > 3 || letter[kMailAddresseeKind] != kMailKindVillager) return 0;
    uint8_t id[kVillagerIdBytes];
    if (!mail_person_npc_record(id, letter + kMailAddressee)) return 0;
    uint8_t* record = npc_town_record(npc_record_index_of(id));
    uint8_t raw[kPasswordRawBytes];
    if (record == nullptr || !password_read_letter(letter + kMailBody, raw)) return 0;
    // The entry is chosen by the sender's player index, so a villager holds one code per player
    // and a newer code replaces an unanswered one.
    uint8_t* entry = record + kVrCodeEntries + player * kCodeEntryBytes;
    // The arrival time lies at the start of the entry, where npc_send_code_replies reads it; its
    // year also marks the entry as in use.
    std::memcpy(entry, &game_clock().now, sizeof(RtcDateTime));
    std::memcpy(entry + kCodeEntryCode, raw, kCodeBytes);
    return 1;
}

// An entry is cleared only once the post office has taken the reply. One skipped as too new, or
// for a full post office, stays and is tried again at the next call.
void npc_send_code_replies(void) {
    for (int32_t v = 0; v < kTownVillagers; v++) {
        uint8_t* r = npc_town_record(v);
        if (npc_record_is_empty(r)) continue;
        for (int32_t k = 0; k < kCodeEntries; k++) {
            uint8_t* entry = r + kVrCodeEntries + k * kCodeEntryBytes;
            RtcDateTime arrived;
            std::memcpy(&arrived, entry, sizeof arrived);
            const uint8_t* player = player_record(k);
            if (arrived.year == 0 || player == nullptr || player_id_is_empty(player)) continue;
            if (rtc_days_between(&arrived, &game_clock().now) < 1) continue;
            if (post_office_count() > kPostOfficeAcceptMax) continue;
            uint8_t raw[kPasswordRawBytes] = {};
            std::memcpy(raw, entry + kCodeEntryCode, kCodeBytes);
            PasswordFields f{};
            password_unpack(raw, &f);
            // This must run before npc_letter_build, because it can set letter word 5 as well as
            // choose the template.
            const Answer a = answer_of(r, raw, f, player);
            uint8_t name[8], item[16];
            npc_name_of(name, r + kVrId);
            text_set_letter_word(0, player + kPrName, 8);
            text_set_letter_word(1, a.named ? a.sender_name : name, 8);
            text_set_letter_word(2, f.name, 8);
            text_set_letter_word(3, f.town, 8);
            if (a.present != 0) {
                item_name_get(item, a.present);
                text_set_letter_word(4, item, 16);
            }
            text_set_letter_word(6, name, 8);
            alignas(4) uint8_t letter[kMailLetterBytes];
            npc_letter_build(letter, player, r + kVrId, a.present, npc_random_paper(), a.template_no);
            // Flags and sender name are written after the build, over the finished letter, so a
            // named answer bears the name from the code instead of the villager's.
            letter[kMailFlags] = a.flags;
            if (a.named) std::memcpy(letter + kMailSender + kPersonName, a.sender_name, 8);
            if (post_office_store(letter, 0)) std::memset(entry, 0, kCodeEntryBytes);
        }
    }
}
