/*
 * Gives the save layer working defaults for the game's services, and the accessor through which it
 * reaches whichever implementation is installed. Most defaults do nothing or answer zero, null or
 * false. Those that handle records do real work on the caller's memory or on the two static
 * buffers here. Because methods call each other virtually, overriding live_save or
 * current_player_no also changes the town and visitor checks built on them.
 */
#include "port/save/game_services.h"

#include <cstring>

namespace hmts::save {
namespace {

// Callers view this byte buffer as a Save_t, so it needs an alignment that suits the record's
// fields.
alignas(16) uint8_t g_default_live[kSlotSize];
uint8_t g_default_spare[kVillagerRecordSize];
GameServices g_default_services;
GameServices* g_services = nullptr;

} // namespace

uint8_t* GameServices::live_save() { return g_default_live; }
uint8_t GameServices::current_player_no() { return 0; }
void GameServices::set_current_player_no(uint8_t) {}
uint8_t* GameServices::current_player_record() { return nullptr; }
void GameServices::set_current_player_record(uint8_t*) {}
uint16_t GameServices::random_word_mirror() { return 0; }
void GameServices::set_random_word_mirror(uint16_t) {}
void GameServices::set_station_identities(const uint8_t*, const uint8_t (*)[20]) {}
RtcDateTime* GameServices::clock_now_record() {
    // Static, so the returned pointer stays valid and whatever a caller writes is seen by the next
    // one.
    static RtcDateTime now{};
    return &now;
}
int32_t GameServices::clock_flag() { return 0; }
void GameServices::set_clock_flag(int32_t) {}
void GameServices::set_damage_mark(uint8_t) {}
void GameServices::clear_title_marker() {}
void GameServices::set_reset_marker(bool) {}
void GameServices::set_reload_word(int32_t) {}
void GameServices::clear_town_runtime() {}

void GameServices::common_block_header_reset(Save_t*) {}
void GameServices::common_block_header_fill(Save_t*) {}
bool GameServices::common_block_is_valid() { return false; }

uint16_t GameServices::common_block_checksum(const void* words, std::size_t length, uint16_t start) {
    if (length % 2 != 0) return 0;
    uint16_t sum = 0;
    const auto* p = static_cast<const uint8_t*>(words);
    for (std::size_t i = 0; i < length; i += 2) {
        uint16_t w;
        // Copied out rather than read through a cast, so the data may start at any address.
        std::memcpy(&w, p + i, 2);
        sum = static_cast<uint16_t>(sum + w);
    }
    // Words 1 and 2 with start 0 give 0xFFFD. Storing the result in a word that was zero during
    // the sum makes the whole block add up to the start value.
    return static_cast<uint16_t>(start - sum);
}

bool GameServices::start_data_setup(int32_t, int32_t) { return false; }
void GameServices::clock_clamp_rtc_year() {}
void GameServices::rtc_now(RtcDateTime* out) {
    if (out != nullptr) *out = RtcDateTime{};
}
uint64_t GameServices::game_time_now() { return 0; }
void GameServices::clock_reset_flag() {}
void GameServices::player_id_copy(void* target, const void* source) { std::memcpy(target, source, 20); }
void GameServices::player_pocket_set(uint8_t* record, int32_t slot, uint16_t item, int32_t) {
    // Slots run from 0 to 14. The item is stored in native byte order, and the last argument is
    // ignored here.
    if (record == nullptr || slot < 0 || slot >= 15) return;
    std::memcpy(record + kPlayerPockets + slot * 2, &item, 2);
}
void GameServices::player_record_copy(void* target, const void* source) {
    std::memcpy(target, source, kPlayerRecordSize);
}
uint8_t* GameServices::player_own_record() { return nullptr; }
bool GameServices::player_take_slot(uint8_t*, int32_t) { return false; }
// The fill value comes last here, while memset takes it second.
void GameServices::mem_clear(void* target, std::size_t count, uint8_t value) { std::memset(target, value, count); }

// Both bits must be set: 0x3012 passes, 0x2FFF does not. Bits outside the mask do not matter, so
// 0x7012 passes too.
bool GameServices::mLd_is_town_id(uint16_t value) { return (value & 0x3000) == 0x3000; }
bool GameServices::mLd_is_this_town(const uint8_t identity[12], uint16_t land_id) {
    const uint8_t* live = live_save();
    uint16_t live_id;
    std::memcpy(&live_id, live + kSaveLandInfoId, 2);
    // Only the first 8 of the 12 identity bytes are compared; the land id comes in as its own
    // argument.
    return live_id == land_id && std::memcmp(identity, live + kSaveLandInfo, 8) == 0;
}
// Numbers 0 to 3 are the town's four players, so 4 is the first visitor number.
bool GameServices::mLd_player_is_visitor() { return current_player_no() > 3; }
bool GameServices::mLd_is_visitor_no(int32_t number) { return number > 3; }
void GameServices::house_select_current() {}
void GameServices::house_visit_stamp(int32_t) {}
void GameServices::house_snapshot_size(int32_t) {}
void GameServices::town_daily_update() {}
void GameServices::rocks_and_money_revert_for_save() {}
void GameServices::rocks_and_money_put_back_after_save() {}
void GameServices::fieldmake_decode_town_blocks() {}
void GameServices::quest_reset_current() {}
void GameServices::town_part_buffer_clear() {}

uint8_t* GameServices::npc_work_record() { return g_default_spare; }
// Clears whatever npc_work_record() returns, so an implementation that supplies its own record
// gets that one cleared.
void GameServices::npc_work_record_clear() { std::memset(npc_work_record(), 0, kVillagerRecordSize); }
void GameServices::npc_pick_travel_companion(uint8_t*) {}
void GameServices::npc_work_record_prepare_return(uint8_t*, int32_t) {}
void GameServices::npc_work_record_settle(uint8_t*) {}
void GameServices::npc_visit_state_reset() {}
void GameServices::npc_visit_list_reset() {}
void GameServices::event_flags_reset() {}
void GameServices::event_manager_clear() {}
// All 298 bytes become spaces, so an emptied letter is not a run of zeros.
void GameServices::mail_clear(uint8_t* letter) { std::memset(letter, ' ', 298); }
void GameServices::design_blank(uint8_t* design) { std::memset(design, 0, 544); }
void GameServices::diary_entry_clear(uint8_t* entry) { std::memset(entry, 0, 992); }

float GameServices::random_float01() { return 0.0f; }
int32_t GameServices::zazivuve_flag() { return 0; }

// The pointer is looked up on each call, so an installed object must outlive its last use and a
// change takes effect at once.
GameServices& game() { return g_services != nullptr ? *g_services : g_default_services; }
void set_game_services(GameServices* services) { g_services = services; }

} // namespace hmts::save
