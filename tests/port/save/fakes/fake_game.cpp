/*
 * Stands in for the game and for the host beneath the save layer, with results a test can script
 * and a log it can read back. Constructing either fake registers it globally and destroying it
 * registers null, so the object has to outlive the save code that runs against it. The live save
 * is one byte array: make_town seeds it, the header calls rewrite parts of it and the validity
 * check reads it. Many other calls do no work and only append their name, sometimes with
 * arguments, to the log that count searches.
 */
#include "fakes/fake_game.h"

#include <cstring>

#include "port/save/home_town.h"

namespace orv::test {

using namespace hmts::save;

// The record pointer starts at player 0's place in the live save, the same address make_town sets
// again, so it is usable before a town exists.
FakeGame::FakeGame() {
    player_record = live + 0x20;
    set_game_services(this);
}

FakeGame::~FakeGame() { set_game_services(nullptr); }

bool FakeGame::called(const std::string& name) const { return count(name) > 0; }

// An entry counts if it equals name or begins with name and a space, so a test may leave the
// arguments out or spell them in full. Asking for "player_pocket_set 1" does not count
// "player_pocket_set 10", because the space must follow at once.
int FakeGame::count(const std::string& name) const {
    int n = 0;
    for (const auto& c : calls)
        if (c == name || c.rfind(name + " ", 0) == 0) ++n;
    return n;
}

uint32_t FakeGame::u32(const uint8_t* p, size_t at) {
    uint32_t v;
    // Copying bytes keeps the read valid at offsets that are not aligned for the type.
    std::memcpy(&v, p + at, 4);
    return v;
}
void FakeGame::set_u32(uint8_t* p, size_t at, uint32_t v) { std::memcpy(p + at, &v, 4); }
uint16_t FakeGame::u16(const uint8_t* p, size_t at) {
    uint16_t v;
    std::memcpy(&v, p + at, 2);
    return v;
}
void FakeGame::set_u16(uint8_t* p, size_t at, uint16_t v) { std::memcpy(p + at, &v, 2); }

void FakeGame::make_town(uint16_t land_id, const char* name) {
    std::memset(live + kSaveLandInfo, 0, 8);
    // At most 8 bytes are copied over the zeroed field: a shorter name is padded with zeros, and
    // one of 8 or more fills it with no terminator.
    std::memcpy(live + kSaveLandInfo, name, std::strlen(name) < 8 ? std::strlen(name) : 8);
    set_u16(live, kSaveLandInfoId, land_id);
    // The id goes into both places. The header reset clears only this one, and the header fill
    // restores it from the land info copy.
    set_u16(live, kSaveLandId, land_id);
    std::memcpy(live + kSaveGameCode, "EWHQ", 4); // native form of "QHWE"
    player_no = 0;
    player_record = live + 0x20;
}

void FakeGame::set_current_player_no(uint8_t n) {
    player_no = n;
    calls.push_back("set_current_player_no " + std::to_string(n));
}
void FakeGame::set_current_player_record(uint8_t* r) {
    player_record = r;
    calls.push_back("set_current_player_record");
}
void FakeGame::set_station_identities(const uint8_t town[12], const uint8_t players[4][20]) {
    std::memcpy(station_town, town, 12);
    // The size comes from the member, 4 * 20 = 80 bytes, since the array parameter is really a
    // pointer.
    std::memcpy(station_players, players, sizeof station_players);
    calls.push_back("set_station_identities");
}
void FakeGame::set_clock_flag(int32_t v) {
    clock_flag_value = v;
    calls.push_back("set_clock_flag " + std::to_string(v));
}
void FakeGame::set_damage_mark(uint8_t m) {
    damage = m;
    calls.push_back("set_damage_mark " + std::to_string(m));
}
void FakeGame::clear_title_marker() { calls.push_back("clear_title_marker"); }
void FakeGame::clear_town_runtime() { calls.push_back("clear_town_runtime"); }
void FakeGame::common_block_header_reset(Save_t*) {
    // Clearing the id and the code makes common_block_is_valid return false until the header is
    // filled again.
    set_u16(live, kSaveLandId, 0);
    std::memset(live + kSaveGameCode, 0, 4);
    calls.push_back("common_block_header_reset");
}
void FakeGame::common_block_header_fill(Save_t*) {
    std::memcpy(live + kSaveGameCode, "EWHQ", 4);
    set_u16(live, kSaveLandId, u16(live, kSaveLandInfoId));
    // The date is whatever now holds at this moment, so a test sets now before the save it wants
    // stamped.
    std::memcpy(live + kSaveDate, &now, 8);
    calls.push_back("common_block_header_fill");
}
bool FakeGame::common_block_is_valid() {
    // Only the high byte of the id is checked: 0x3001 passes, 0x4001 does not.
    return std::memcmp(live + kSaveGameCode, "EWHQ", 4) == 0 && (u16(live, kSaveLandId) >> 8) == 0x30;
}
bool FakeGame::start_data_setup(int32_t mode, int32_t variant) {
    // Logged before the result is returned, so a setup scripted to fail still shows in calls.
    calls.push_back("start_data_setup " + std::to_string(mode) + " " + std::to_string(variant));
    return setup_ok;
}
void FakeGame::clock_clamp_rtc_year() {
    // The entry records the flag in force at the time of the call, which lets a test check that
    // the flag was set first.
    calls.push_back("clock_clamp_rtc_year flag=" + std::to_string(clock_flag_value));
}
void FakeGame::rtc_now(RtcDateTime* out) {
    calls.push_back("rtc_now");
    // Skips a null target, and also now itself, which callers can hold through clock_now_record.
    if (out != nullptr && out != &now) *out = now;
}
void FakeGame::clock_reset_flag() { calls.push_back("clock_reset_flag"); }
void FakeGame::player_pocket_set(uint8_t* record, int32_t slot, uint16_t item, int32_t condition) {
    // The base class does the real write into the record; the log keeps the slot but not the item
    // or condition.
    GameServices::player_pocket_set(record, slot, item, condition);
    calls.push_back("player_pocket_set " + std::to_string(slot));
}
bool FakeGame::player_take_slot(uint8_t* own, int32_t mode) {
    calls.push_back("player_take_slot " + std::to_string(mode));
    return true;
}
void FakeGame::house_select_current() { calls.push_back("house_select_current"); }
void FakeGame::house_visit_stamp(int32_t n) { calls.push_back("house_visit_stamp " + std::to_string(n)); }
void FakeGame::house_snapshot_size(int32_t n) { calls.push_back("house_snapshot_size " + std::to_string(n)); }
void FakeGame::town_daily_update() { calls.push_back("town_daily_update"); }
void FakeGame::rocks_and_money_revert_for_save() { calls.push_back("rocks_and_money_revert_for_save"); }
void FakeGame::rocks_and_money_put_back_after_save() { calls.push_back("rocks_and_money_put_back_after_save"); }
void FakeGame::fieldmake_decode_town_blocks() { calls.push_back("fieldmake_decode_town_blocks"); }
void FakeGame::quest_reset_current() { calls.push_back("quest_reset_current"); }
void FakeGame::town_part_buffer_clear() { calls.push_back("town_part_buffer_clear"); }
void FakeGame::npc_work_record_clear() {
    std::memset(spare, 0, sizeof spare);
    calls.push_back("npc_work_record_clear");
}
void FakeGame::npc_pick_travel_companion(uint8_t* record) {
    // Marks just the first 16 bytes of the record it is given, enough to tell a picked companion
    // from a cleared record.
    std::memset(record, companion_marker, 16);
    calls.push_back("npc_pick_travel_companion");
}
void FakeGame::npc_work_record_prepare_return(uint8_t*, int32_t) { calls.push_back("npc_work_record_prepare_return"); }
void FakeGame::npc_work_record_settle(uint8_t*) { calls.push_back("npc_work_record_settle"); }
void FakeGame::npc_visit_state_reset() { calls.push_back("npc_visit_state_reset"); }
void FakeGame::npc_visit_list_reset() { calls.push_back("npc_visit_list_reset"); }
void FakeGame::event_flags_reset() { calls.push_back("event_flags_reset"); }
void FakeGame::event_manager_clear() { calls.push_back("event_manager_clear"); }
void FakeGame::mail_clear(uint8_t* letter) {
    // Writes 298 bytes through the pointer, so the letter must have that much room. Like the two
    // clears below, it adds no log entry.
    std::memset(letter, ' ', 298);
    letter[0x2E] = 255;
}
void FakeGame::design_blank(uint8_t* design) { std::memset(design, 0xD5, 544); }
void FakeGame::diary_entry_clear(uint8_t* entry) { std::memset(entry, 0, 992); }
float FakeGame::random_float01() {
    if (randoms.empty()) return 0.5f;
    const float v = randoms.front();
    // Each value is used once: with 0.1 and 0.9 queued, the calls return 0.1, 0.9 and then 0.5
    // from there on.
    randoms.pop_front();
    return v;
}

FakeHost::FakeHost(std::string data_folder, std::string exe_folder)
    : data(std::move(data_folder)), exe(std::move(exe_folder)) {
    // The host is registered before the reset, so the layer starts over with this host already in
    // place.
    set_save_host(this);
    reset_save_layer();
}

FakeHost::~FakeHost() {
    // Same order as in the constructor: the pointer to this object is withdrawn first, then the
    // layer is reset.
    set_save_host(nullptr);
    reset_save_layer();
}

bool FakeHost::resolve_data_path(const char* relative, char* buffer, std::size_t capacity) {
    return join_path(data.c_str(), relative, buffer, capacity);
}

bool FakeHost::resolve_executable_path(const char* relative, char* buffer, std::size_t capacity) {
    // With no executable folder the call fails before it touches buffer.
    if (exe.empty()) return false;
    return join_path(exe.c_str(), relative, buffer, capacity);
}

} // namespace orv::test
