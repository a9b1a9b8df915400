// Chat A (talk kind 3): the island villager's chat. The opening line comes from the pocket,
// neighbour, memory and letter topics over the island room and the island record's memories,
// else from a fallback that never repeats itself; then the handlers of the topic columns that the
// message texts write into request-board row 9, and the letter the player writes to the villager.
#include <cstdio>
#include <cstring>

#include "actor/control/ac_npc_request_control.h"
#include "actor/furniture/furniture_record.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/m_errand.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_mail.h"
#include "game/m_melody.h"
#include "game/m_message.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_island.h"
#include "game/m_npc_memory.h"
#include "game/m_shop.h"
#include "game/mail_letter.h"
#include "game/menu_runtime.h"
#include "game/native_fields.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

namespace {

// Opening tables by villager kind.
constexpr int32_t kPocket[6] = {13792, 13819, 14383, 14404, 13846, 14362};
// This table and kMemory hold the first of 32 consecutive lines per villager kind, one for each
// bit of a memory's activity word.
constexpr int32_t kNeighbour[6] = {14647, 14708, 14266, 14218, 14769, 14314};
constexpr int32_t kMemory[6] = {14464, 14525, 14122, 14170, 14586, 14074};
// Three lines per kind: offer to write, the player's own letter, another player's letter.
constexpr int32_t kLetter[6] = {13759, 13770, 14438, 14451, 13781, 14425};
// Ten lines per kind, chosen by fallback().
constexpr int32_t kFallback[6] = {13873, 13908, 14012, 14043, 13946, 13981};
constexpr int32_t kPaperList = 1;
// Four letters without a terminating zero, because the mail header is copied by length.
constexpr uint8_t kNote[4] = {'N', 'O', 'T', 'E'};

request_chat_state& state() { return request_chat_a_state(); }
uint8_t* player() { return common_data.rt.player_record; }
message_window* window() { return mMsg_get_window(); }
Actor* requester() { return npc_request_data().requester; }
uint8_t* record() { return request_actor_record(requester()); }
int32_t kind() { return request_actor_kind(requester()); }
uint8_t* island() { return npc_island_record(); }

// Tests the top four bits: 0x1234 and 0x3010 pass, 0x2400 does not.
bool furniture(uint16_t item) { return (item >> 12) == 1 || (item >> 12) == 3; }
bool shop_sells_furniture(uint16_t item) {
    for (int32_t list = 0; list < 3; list++)
        if (shop_sells_item(item, 0, list)) return true;
    return false;
}
uint16_t wanted_item() { return npc_island_state().pending_item; }

// ---- Memories of the island record ------------------------------------------------------------------

bool used(const uint8_t* m) { return m != nullptr && player_id_is_empty(m + kPmPerson) == 0; }
bool of_player(const uint8_t* m) { return player() != nullptr && player_id_equal(m + kPmPerson, player()) != 0; }
bool letter_kept(const uint8_t* m) { return (m[kPmFlags] & kPmLetterReceived) != 0; }

uint8_t* memory_of(uint8_t* r, const uint8_t* person) {
    if (r == nullptr || person == nullptr) return nullptr;
    const int32_t i = npc_find_player_memory(person, r + kVrMemories, kVillagerMemories);
    // Null covers a missing record, a missing person and a person with no memory here, so callers
    // need a single check.
    return i >= 0 && i < kVillagerMemories ? npc_memory(r, i) : nullptr;
}
uint8_t* own_memory() { return memory_of(island(), player()); }

// A random memory of another player in the island record that passes the test (null none).
template <typename Test>
uint8_t* random_other_memory(Test test) {
    // All matches are gathered first, so that each is equally likely to be drawn. The array has
    // room for every memory of the record.
    uint8_t* found[kVillagerMemories];
    int32_t n = 0;
    for (int32_t i = 0; island() != nullptr && i < kVillagerMemories; i++) {
        uint8_t* m = npc_memory(island(), i);
        if (used(m) && !of_player(m) && test(m)) found[n++] = m;
    }
    return n == 0 ? nullptr : found[random_below(n)];
}

// The first of three bits from a random one (bit 0 after bit 31) set in a memory's activity word.
int32_t activity_bit(const uint8_t* m) {
    const uint32_t mask = u32_at(m + kPmIslandWord);
    // Only three bits are tried, from a random start: 30 tries 30, 31 and 0. A word with bit 5
    // alone is hit from starts 3, 4 and 5 only, so -1 is common even when the word is not empty.
    const int32_t b = random_below(32);
    for (int32_t i = 0; i < 3; i++)
        if ((mask >> ((b + i) & 31)) & 1) return (b + i) & 31;
    return -1;
}

void memory_words(const uint8_t* m) {
    mMsg_set_insert_word(0, m + kPmPerson, 8);
    mMsg_set_insert_word(1, m + kPmPerson + kPersonTownName, 8);
}

void choose_memory(uint8_t* m) {
    state().memory = m;
    // The letter pointer is set only when the memory holds a received letter, so null means there
    // is none to show.
    state().letter = m != nullptr && letter_kept(m) ? m + kPmLetterStatus : nullptr;
}

// ---- Pocket tests --------------------------------------------------------------------------------

template <typename Test>
bool pocket_has(Test test) {
    const uint8_t* p = player();
    for (int32_t s = 0; p != nullptr && s < kErrandSlots; s++) {
        const uint16_t item = player_pocket_item(p, s);
        // Only items in condition 0 count; empty slots and items in other conditions are skipped
        // before the test sees them.
        if (item != 0 && player_pocket_condition(p, s) == 0 && test(item)) return true;
    }
    return false;
}

// The trade partner (the owner of the wanted item) with a memory in the island record, and a
// free pocket slot for what the player gets.
bool partner_test(bool current, int32_t wallet_above) {
    // `current` chooses whether the owner of the wanted item must be the player himself or
    // somebody else.
    const uint8_t* person = npc_island_state().pending_person;
    const uint8_t* p = player();
    if (p == nullptr || player_id_is_empty(person) || (player_id_equal(person, p) != 0) != current ||
        memory_of(island(), person) == nullptr)
        return false;
    const int32_t slot = player_pocket_find(p, 0);
    // The money must be strictly above the limit: 3000 asks for at least 3001, while -1 accepts an
    // empty wallet.
    if (slot < 0 || static_cast<int32_t>(u32_at(p + kPrWallet)) <= wallet_above) return false;
    // Stored only when the whole test passes, so a failed test leaves the earlier slot number
    // alone.
    state().second_slot = slot;
    return true;
}

} // namespace

// Answers whether pocket topic t can be offered now. Tests 2 to 4 are not pure: on success they
// leave the free pocket slot in the chat state. Numbers outside 0 to 8 give 0.
int32_t request_chat_pocket_test(npc_request_control*, int32_t t) {
    const uint8_t* p = player();
    if (p == nullptr) return 0;
    const uint16_t wanted = wanted_item();
    switch (t) {
    case 0:
        return pocket_has([wanted](uint16_t item) {
            return furniture(item) && npc_island_has_furniture(item) && npc_island_can_take(item) &&
                   !furniture_items_same(item, wanted);
        });
    case 1:
        return pocket_has([wanted](uint16_t item) {
            return furniture(item) && npc_island_lacks_furniture(item) && !shop_sells_furniture(item) &&
                   !furniture_items_same(item, wanted);
        });
    case 2: return partner_test(false, 3000);
    case 3: return partner_test(false, -1);
    case 4: return partner_test(true, -1);
    case 5: {
        // An item the villager could offer must exist and must not be the one he is asking for.
        const uint16_t offer = npc_island_pick_untaken();
        return offer != 0 && !furniture_items_same(offer, wanted);
    }
    case 6: return npc_island_pick_other_owner(p, wanted, nullptr) >= 0;
    case 7: return npc_island_pick_own(p, wanted) != 0 && own_memory() != nullptr;
    case 8: {
        const uint16_t kept = island() != nullptr ? u16_at(island() + kVrClothing) : 0;
        // Items with the high byte 0x24 count as clothing here, and the piece the villager already
        // has is refused.
        return pocket_has([kept](uint16_t item) { return (item >> 8) == 0x24 && item != kept; });
    }
    default: return 0;
    }
}

namespace {

// ---- Opening topics ------------------------------------------------------------------------------

int32_t pocket_topic(npc_request_control* c) {
    if (player() == nullptr) return -1;
    const int32_t base = kPocket[kind()];
    int32_t t;
    // While word a is 0 the topic is fixed to 0 instead of drawn, and the word is set at once,
    // even if the test then fails.
    if (npc_island_word_a() == 0) {
        t = 0;
        npc_island_word_a_set(1);
    } else {
        t = random_below(5);
    }
    if (request_chat_pocket_test(c, t)) return base + t;
    // Second chance: when a topic from 0 to 4 fails, one from 5 to 8 is drawn. If that fails too
    // the caller gets -1 and must look elsewhere.
    t = 5 + random_below(4);
    if (!request_chat_pocket_test(c, t)) return -1;
    // Topic 5 gives way to topic 0 whenever the player carries something that fits topic 0.
    // Otherwise the line is the base plus the topic: with base 13792, topic 7 gives 13799.
    if (t == 5) return request_chat_pocket_test(c, 0) ? base : base + 5;
    return base + t;
}

int32_t neighbour_topic() {
    // This uses the bits of the player's own memory; memory_topic does the same with another
    // player's memory and also inserts that person's name and town.
    const uint8_t* m = own_memory();
    const int32_t b = m != nullptr ? activity_bit(m) : -1;
    return b < 0 ? -1 : kNeighbour[kind()] + b;
}

int32_t memory_topic() {
    const uint8_t* m = random_other_memory([](const uint8_t*) { return true; });
    const int32_t b = m != nullptr ? activity_bit(m) : -1;
    if (b < 0) return -1;
    memory_words(m);
    return kMemory[kind()] + b;
}

int32_t letter_topic() {
    const int32_t base = kLetter[kind()];
    uint8_t* r = record();
    uint8_t* own = r != nullptr ? memory_of(r, player()) : nullptr;
    int32_t n = -1;
    // One of the three is drawn and the others are not tried in its place, so -1 can come back
    // although another would have fitted.
    switch (random_below(3)) {
    case 0:
        // The offer to write stops once word b is set, which happens when the player's kept letter
        // is brought up or a new one is begun.
        if (npc_island_word_b() == 0 && own != nullptr) {
            choose_memory(own);
            n = base;
        }
        break;
    case 1:
        if (own != nullptr && letter_kept(own)) {
            choose_memory(own);
            npc_island_word_b_set(1);
            n = base + 1;
        }
        break;
    default:
        if (uint8_t* m = random_other_memory(&letter_kept)) {
            choose_memory(m);
            n = base + 2;
        }
        break;
    }
    // A line number of 0 or more means that a branch has chosen a memory, so the pointer is not
    // null here.
    if (n >= 0) memory_words(state().memory);
    return n;
}

int32_t fallback(request_chat_state& s) {
    const int32_t base = kFallback[kind()];
    int32_t n = base + random_below(10);
    // On a repeat the second draw leaves out the last line and steps over the old one. With base
    // 13873 and last opening 13881, drawing 8 again gives 13882, still inside the ten lines.
    if (n == s.last_opening) {
        n = base + random_below(9);
        if (n == s.last_opening) n++;
    }
    s.last_opening = n;
    return n;
}

int32_t opening_line(npc_request_control* c) {
    // While word a is 0 the pocket topic goes before the draw.
    if (npc_island_word_a() == 0) {
        const int32_t n = pocket_topic(c);
        if (n >= 0) return n;
    }
    // The shares are 10 pocket, 40 neighbour, 35 memory and 15 letter in 100.
    const int32_t r = random_below(100);
    int32_t n;
    if (r < 10)
        n = pocket_topic(c);
    else if (r < 50)
        n = neighbour_topic();
    else if (r < 85)
        n = memory_topic();
    else
        n = letter_topic();
    // A failed neighbour or memory topic gets one try at the pocket. A failed letter topic, or a
    // pocket topic drawn directly, goes straight to the fallback.
    if (n < 0 && r >= 10 && r < 85) n = pocket_topic(c);
    return n >= 0 ? n : fallback(state());
}

void opening_insert_words() {
    const uint8_t* r = record();
    if (r == nullptr) return;
    errand_insert_item_word(shop_record()->featured[0], 10);
    mLd_set_insert_town_name(r + kVidTownName, 11);
    mMsg_set_insert_word(12, r + kVrPlayerName, 8);
}

// ---- Topic columns ----------------------------------------------------------------------------------

void run_topic(npc_request_control* c, int32_t column, int32_t value) {
    // Columns that break go on to the common ending, which keeps step 1 for the next topic. Those
    // that return leave the step to the function they called. The numbers given to
    // request_chat_hide match steps of request_talk_chat_a: 2 shows a letter, 6 the birthday, 7
    // the name entry and 8 the writing.
    switch (column) {
    case 0: request_chat_house_look(value); break;
    case 1:
        if (value == 1) {
            request_chat_hide(c, 7);
            return;
        }
        {
            uint8_t* slot = npc_save_at(kMovingOutIndexAt);
            // The old index is kept because the slot is set to 255 before choosing. If it is still
            // 255 afterwards nobody was chosen, and the old index goes back.
            const uint8_t previous = *slot;
            *slot = 255;
            npc_choose_slot(slot, &common_data.save.villagers[0][0], kTownVillagers);
            if (*slot == 255) *slot = previous;
            break;
        }
    case 2: request_chat_a_offer(c, value); break;
    case 3:
        // A true result means that the trade has set the next step itself, so the common ending
        // must not overwrite it.
        if (request_chat_a_trade(c, value)) return;
        break;
    case 4: request_chat_hide(c, 2); return;
    case 5:
        // One number carries both signs: 0 to 100 adds that much, and larger values subtract the
        // part above 100, so 105 takes away 5.
        if (state().memory != nullptr) npc_friendship_add(state().memory, value <= 100 ? value : -(value - 100));
        break;
    case 6: request_chat_hum(state().memory); break;
    case 7:
        if (value == 1) request_lunar_words();
        break;
    case 8: request_chat_hide(c, value == 2 ? 8 : 6); return;
    // A value outside 1 to 4 is treated as 1.
    case 9: request_chat_word_topic(c, value >= 1 && value <= 4 ? value : 1); break;
    default: break;
    }
    c->wait_kind = 7;
    c->step = 1;
}

// ---- Steps ------------------------------------------------------------------------------------------

// The chat state starts afresh; the last fallback opening is kept so that the next differs.
void reset_state() {
    const int32_t last = state().last_opening;
    request_chat_state_reset(&state());
    state().last_opening = last;
}

void step_opening(npc_request_control* c) {
    c->letter_source = nullptr;
    if (message_window* w = window()) mMsg_unlock_advance(w);
    // Must come before opening_line, which stores the chosen memory, its letter and the pocket
    // slot in this state; a later reset would wipe them.
    reset_state();
    c->wait_kind = 7;
    c->step = 1;
    // The words are filled in before the message that may use them is set.
    opening_insert_words();
    c->message = opening_line(c);
    if (message_window* w = window()) {
        mMsg_set_next_message(w, c->message);
        mMsg_request_advance(w);
    }
}

void step_letter_window(npc_request_control* c) {
    request_chat_state& s = state();
    std::memset(c->letter, 0, sizeof c->letter);
    mail_clear(c->letter);
    const uint8_t* r = record();
    if (s.memory != nullptr && r != nullptr)
        npc_memory_letter_to_mail(c->letter, s.memory, s.memory + kPmPerson, r);
    else
        std::memset(c->letter + kMailSender + kPersonName, ' ', 8);
    if (c->submenu != nullptr) submenu_set_request(c->submenu, kSubmenuLetterView, 4, 0, c->letter, 0);
    c->wait_kind = 4;
    // Step 3 is the way back for the letter, birthday and name entry screens alike.
    c->step = 3;
}

void step_back(npc_request_control* c) {
    if (message_window* w = window()) {
        // The window is unlocked before the advance is requested, and resumed last, once the next
        // text has been asked for.
        mMsg_unlock_advance(w);
        mMsg_request_advance(w);
        mMsg_resume_from_suspend(w);
    }
    c->wait_kind = 7;
    c->step = 1;
}

uint8_t paper_of(uint16_t item) {
    // Above 0x1FFF the low six bits are used as they are: 0x2005 gives 5. Otherwise the same bits,
    // when not 0, come out with 0xC0 set: 0x1001 gives 0xC1. Low bits of 0 wrap round to 0, since
    // 0xFF plus 1 is cut to a byte.
    if (item > 0x1FFF) return static_cast<uint8_t>(item & 0x3F);
    return static_cast<uint8_t>(static_cast<uint8_t>(((item & 0x3F) - 1) | 0xC0) + 1);
}

void step_write_letter(npc_request_control* c) {
    uint16_t paper = 0;
    shop_pick_items(&paper, 1, nullptr, 0, kPaperList, 0, 0);
    uint8_t* letter = c->letter;
    std::memset(letter, 0, sizeof c->letter);
    mail_build_own(letter, player());
    // Remembers which memory the writing started from; step_opening resets it to null.
    c->letter_source = state().memory;
    letter[kMailPaper] = paper_of(paper);
    if (const uint8_t* p = player()) {
        // The footer is blanked first because only the trimmed name is copied over it, without its
        // padding.
        std::memset(letter + kMailFooter, ' ', kMailFooterChars);
        std::memcpy(letter + kMailFooter, p + kPrName, mail_trimmed_length(p + kPrName, 8, ' '));
    }
    std::memcpy(letter + kMailHeader, kNote, sizeof kNote);
    // Set when the writing screen is requested, not when the letter is finished, so the offer to
    // write is not drawn again meanwhile.
    npc_island_word_b_set(1);
    if (const uint8_t* r = record()) mail_set_person_npc(letter + kMailAddressee, r);
    if (c->submenu != nullptr) submenu_set_request(c->submenu, kSubmenuLetterView, 3, -1, letter, 0);
    c->wait_kind = 4;
    c->step = 3;
}

} // namespace

void request_talk_chat_a(npc_request_control* c) {
    // Cleared on every call, whatever the step, so an answer to an earlier choice cannot be taken
    // for a new one.
    if (choice_window* choice = choice_get_window()) choice_clear_answer(choice);
    switch (c->step) {
    case 0: step_opening(c); break;
    case 1: run_topic(c, c->topic_column, c->topic_value); break;
    case 2: step_letter_window(c); break;
    case 3: step_back(c); break;
    case 4:
        // Handing over an item takes two steps. The text is locked while the villager does it, and
        // step 5 then returns to the topics.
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
        if (uint8_t* r = record(); r != nullptr && c->submenu != nullptr)
            submenu_set_request(c->submenu, kSubmenuNameEntry, 2, 0, r + kVrCatchphrase, 0);
        c->wait_kind = 4;
        c->step = 3;
        break;
    case 8: step_write_letter(c); break;
    default: break;
    }
}
