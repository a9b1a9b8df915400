// The options the start-up hosts ask for, the card calls of their conversations, the birthday
// rule and the deletion of a town player.
#include <cstring>

#include "actor/special/ac_startup_host.h"
#include "console/os/system_calls.h"
#include "game/common_block.h"
#include "game/m_event.h"
#include "game/m_house.h"
#include "game/m_lighthouse.h"
#include "game/m_mail.h"
#include "game/m_post_office.h"
#include "game/m_message.h"
#include "game/m_museum.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_rumble.h"
#include "game/m_sound.h"
#include "game/m_time.h"
#include "game/original_design.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/villager_record.h"
#include "port/save/save_requests.h"

namespace {

// The option value tables: the answer 0-2 gives the stored byte and the sound value alike.
constexpr uint8_t kOptionValues[3] = {0, 1, 2};

// An answer outside 0-2 takes entry 0, so the index stays inside the table: 2 gives 2, while -1
// and 3 both give 0.
uint8_t option_value(int32_t answer) { return kOptionValues[(answer >= 0 && answer <= 2) ? answer : 0]; }

// The save layer answers the travel name reads with a failure.
int32_t travel_name_unread(uint8_t*, int32_t) { return pc_card_stub_zero_b(); }
// Turns the yes or no of the visit check into the 1 or 0 that this entry of the call table
// returns.
int32_t travel_slot(int32_t n) { return pc_card_visit_allowed(n) ? 1 : 0; }

} // namespace

StartupCardCalls startup_card_program_calls(void) {
    // The calls are matched to the members of StartupCardCalls by position alone, so a new or
    // moved member there needs the same change here.
    return {&pc_card_stub_clear_out, &pc_card_stub_clear_out_b, &pc_card_save_step,  &pc_travel_record_present,
            &pc_card_stub_zero,      &pc_card_stub_one,         &travel_name_unread, &travel_slot,
            &pc_travel_record_clear};
}

// A writable copy of the table, so single calls can be replaced while the program runs;
// startup_card_program_calls gives the full set back.
StartupCardCalls startup_card_calls = startup_card_program_calls();

// The voice option that the message window reads: the common block's second option.
int32_t player_voice_option(void) { return common_data.save.options[kOptionVoice]; }

void startup_apply_sound_option(int32_t answer) {
    const uint8_t v = option_value(answer);
    common_data.save.options[kOptionSound] = v;
    sound_set_output_mode(v);
    // The system call gets 0 for answer 1 and 1 for answers 0 and 2, whereas the stored option and
    // the sound module get the value itself.
    os_set_sound_mode(v != 1 ? 1 : 0);
}

// The option is stored before the window is told, because the window reads it back through
// player_voice_option.
void startup_apply_voice_option(int32_t answer) {
    const uint8_t v = option_value(answer);
    common_data.save.options[kOptionVoice] = v;
    sound_environment_level(v);
    mMsg_apply_voice_mode(mMsg_get_window());
}

// The stored byte is 0 for answer 0 and 1 for any other answer, so option_value is not used:
// answer 2 is stored as 1 here. Only answer 0 also requests a rumble.
void startup_apply_rumble_option(int32_t answer) {
    if (answer == 0) {
        rumble_request(75, 0, 1, 5, 0, 16, 45, 0.0f);
        common_data.save.options[kOptionRumble] = 0;
    } else {
        common_data.save.options[kOptionRumble] = 1;
    }
}

namespace {

// Works on the raw bytes of a villager record, the town's or the island's. Nothing checks m, so it
// must stay below kVillagerMemories.
player_memory* memory_in(uint8_t* record, int32_t m) {
    return reinterpret_cast<player_memory*>(record + kVrMemories + m * kPlayerMemoryBytes);
}
player_memory* memory_of(int32_t villager, int32_t m) { return memory_in(common_data.save.villagers[villager], m); }

// Clears the letters addressed to this house, first in the post office and then in the house's own
// mailbox. A house without a mailbox still has its waiting post cleared, and letters to other
// houses stay in both places.
void drop_letters_to(int32_t house) {
    auto* office = reinterpret_cast<PostOfficeRecord*>(common_data.save.post_office);
    for (int32_t i = 0; i < kPostOfficeSlots; i++)
        if (!mail_is_empty(office->general_store[i]) && mail_addressee_house(office->general_store[i]) == house)
            mail_clear(office->general_store[i]);
    uint8_t* box = house_mailbox(house);
    if (box == nullptr) return;
    for (int32_t i = 0; i < kHouseMailboxLetters; i++) {
        uint8_t* letter = box + i * kMailLetterBytes;
        if (!mail_is_empty(letter) && mail_addressee_house(letter) == house) mail_clear(letter);
    }
}

// The empty test comes first, so an unused memory slot never counts as a match, even when the
// person asked for is empty too.
bool remembers_in(uint8_t* record, int32_t m, const uint8_t* person) {
    const player_memory* memory = memory_in(record, m);
    return !player_id_is_empty(reinterpret_cast<const uint8_t*>(&memory->person)) &&
           player_id_equal(reinterpret_cast<const uint8_t*>(&memory->person), person);
}
bool remembers(int32_t villager, int32_t m, const uint8_t* person) {
    return remembers_in(common_data.save.villagers[villager], m, person);
}

} // namespace

// Returns -1 when no villager remembers the player. On equal friendship the lower villager number
// stays: 40, 70 and 70 in villagers 2, 5 and 9 give 5. The player's record must exist, which
// startup_birthday_due checks first.
int32_t startup_best_friend_villager(int32_t player) {
    const uint8_t* person = player_record(player);
    // -129 lies one below the lowest signed byte, so even a friendship of -128 beats the start
    // value.
    int32_t best = -1, best_value = -129;
    for (int32_t v = 0; v < 15; v++)
        for (int32_t m = 0; m < kVillagerMemories; m++)
            if (remembers(v, m, person) && memory_of(v, m)->friendship > best_value) {
                best = v;
                best_value = memory_of(v, m)->friendship;
            }
    return best;
}

// Only answers the question and stores nothing: the answer stays true through the day until the
// last birthday year in the record becomes the current one or another condition fails.
bool startup_birthday_due(int32_t player) {
    const uint8_t* record = player_record(player);
    if (record == nullptr) return false;
    if (common_data.rt.clock_moved_back[0] || common_data.rt.clock_moved_back[1]) return false;
    if (event_player_flag_a_or_c(player)) return false;
    RtcDateTime now;
    rtc_now(&now);
    // Month and day must match exactly, so a birthday on 29 February comes up in leap years only.
    if (record[kPrBirthMonth] != now.month || record[kPrBirthDay] != now.day) return false;
    uint16_t last = 0;
    // The year is copied out bytewise because the record is a plain byte array with no promise of
    // alignment.
    std::memcpy(&last, record + kPrLastBirthdayYear, 2);
    if (last == now.year) return false;
    if (player_pocket_find(record, 0) < 0) return false;
    return startup_best_friend_villager(player) >= 0;
}

// The record doubles as the identity that the memories are compared with, so it may be reset only
// after both memory loops. A house number outside 0-3 skips the letters and the house but not the
// rest.
void startup_delete_player(int32_t player) {
    uint8_t* record = player_record(player);
    if (record == nullptr) return;
    const int32_t house = house_of_player(player);
    if (house >= 0 && house <= 3) drop_letters_to(house);
    // Slots are cleared one by one, so what a villager remembers of the other players is kept.
    for (int32_t v = 0; v < 15; v++)
        for (int32_t m = 0; m < kVillagerMemories; m++)
            if (remembers(v, m, record)) npc_memory_clear(reinterpret_cast<uint8_t*>(memory_of(v, m)), 1);
    // The island villager forgets the player too: whose furniture its house shows, and what it
    // tells of the player.
    uint8_t* island = npc_island_record();
    for (int32_t m = 0; m < kVillagerMemories; m++)
        if (remembers_in(island, m, record))
            npc_island_memory_clear(reinterpret_cast<uint8_t*>(memory_in(island, m)), 1);
    museum_player_left(player);
    lighthouse_forget_player(player);
    // Every per-player event flag group and the player's met-character word.
    event_player_groups_clear(player);
    event_clear_pending();
    player_record_init(record);
    if (house >= 0 && house <= 3) house_init(house);
    design_reset_player(player);
}
