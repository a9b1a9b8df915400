// Recording fakes of the game's services and of the port's host for the save layer: a live
// save area, four player records, a spare villager record, scripted random values, and a
// log of every call that changes game state.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "port/save/game_services.h"
#include "port/save/save_host.h"

namespace orv::test {

// Tests drive this through its public fields: they set inputs such as now, setup_ok or randoms,
// run the save code, then read calls, live and the stored values. Because player_record points
// into the object's own live array, a copied object would still point at the original's bytes.
class FakeGame : public hmts::save::GameServices {
public:
    FakeGame();
    ~FakeGame() override;

    // Entries stay in call order and are never removed here, so a test can compare positions, or
    // clear the vector between two phases.
    std::vector<std::string> calls;
    // Starts as zeros, which common_block_is_valid rejects; make_town or a header fill has to run
    // before the header can pass.
    alignas(16) uint8_t live[hmts::save::kSlotSize] = {};
    // Separate storage from live, so writes made through player_own_record do not alter the save
    // image.
    uint8_t own_record[hmts::save::kPlayerRecordSize] = {};
    uint8_t spare[hmts::save::kVillagerRecordSize] = {};
    uint8_t player_no = 0;
    // Null only until the constructor body points it into live.
    uint8_t* player_record = nullptr;
    uint16_t mirror = 0;
    uint8_t station_town[12] = {};
    uint8_t station_players[4][20] = {};
    int32_t clock_flag_value = 0;
    // Stays put until a test or the code under test changes it, so repeated reads give the same
    // time.
    RtcDateTime now{0, 0, 12, 1, 0, 4, 2024};
    uint8_t damage = 0;
    bool reset_marker = false;
    int32_t reload_word = 0;
    // All eight bytes differ, so a truncated or byte-swapped copy of the value is easy to spot.
    uint64_t time_value = 0x1122334455667788ull;
    // Set to false to make start_data_setup report failure.
    bool setup_ok = true;
    int32_t debug_level = 0;
    std::deque<float> randoms; // values for random_float01; 0.5 when empty
    // What the villager module puts into the spare record when a companion is picked.
    uint8_t companion_marker = 0xC5;

    // Follows the matching rule of count, so a bare name also finds entries logged with arguments.
    bool called(const std::string& name) const;
    int count(const std::string& name) const;
    // Native-order u32/u16 of the live save or a record.
    static uint32_t u32(const uint8_t* p, size_t at);
    // Stores in native order at any offset; the caller makes sure that at + 4 stays inside the
    // buffer.
    static void set_u32(uint8_t* p, size_t at, uint32_t v);
    static uint16_t u16(const uint8_t* p, size_t at);
    static void set_u16(uint8_t* p, size_t at, uint16_t v);
    // Gives the live save a town: land id and name, and player 0 as the current player.
    void make_town(uint16_t land_id, const char* name);

    // Hands out the array itself, so the save code's writes are visible in live at once and leave
    // no log entry.
    uint8_t* live_save() override { return live; }
    uint8_t current_player_no() override { return player_no; }
    void set_current_player_no(uint8_t n) override;
    uint8_t* current_player_record() override { return player_record; }
    void set_current_player_record(uint8_t* r) override;
    uint16_t random_word_mirror() override { return mirror; }
    // Stored without a log entry, as are the reset marker and the reload word; check the field,
    // since called would return false.
    void set_random_word_mirror(uint16_t v) override { mirror = v; }
    void set_station_identities(const uint8_t town[12], const uint8_t players[4][20]) override;
    // Returns the address of now, so a write through the pointer changes what rtc_now and the
    // header fill use next.
    RtcDateTime* clock_now_record() override { return &now; }
    int32_t clock_flag() override { return clock_flag_value; }
    void set_clock_flag(int32_t v) override;
    void set_damage_mark(uint8_t m) override;
    void clear_title_marker() override;
    void set_reset_marker(bool set) override { reset_marker = set; }
    void set_reload_word(int32_t v) override { reload_word = v; }
    void clear_town_runtime() override;
    void common_block_header_reset(Save_t* save) override;
    void common_block_header_fill(Save_t* save) override;
    bool common_block_is_valid() override;
    bool start_data_setup(int32_t mode, int32_t variant) override;
    void clock_clamp_rtc_year() override;
    void rtc_now(RtcDateTime* out) override;
    uint64_t game_time_now() override { return time_value; }
    void clock_reset_flag() override;
    void player_pocket_set(uint8_t* record, int32_t slot, uint16_t item, int32_t condition) override;
    uint8_t* player_own_record() override { return own_record; }
    bool player_take_slot(uint8_t* own, int32_t mode) override;
    void house_select_current() override;
    void house_visit_stamp(int32_t n) override;
    void house_snapshot_size(int32_t n) override;
    void town_daily_update() override;
    void rocks_and_money_revert_for_save() override;
    void rocks_and_money_put_back_after_save() override;
    void fieldmake_decode_town_blocks() override;
    void quest_reset_current() override;
    void town_part_buffer_clear() override;
    uint8_t* npc_work_record() override { return spare; }
    void npc_work_record_clear() override;
    // Fills part of the given record with companion_marker, so change the marker before the call
    // to tell two picks apart.
    void npc_pick_travel_companion(uint8_t* record) override;
    void npc_work_record_prepare_return(uint8_t* record, int32_t mode) override;
    void npc_work_record_settle(uint8_t* record) override;
    void npc_visit_state_reset() override;
    void npc_visit_list_reset() override;
    void event_flags_reset() override;
    void event_manager_clear() override;
    void mail_clear(uint8_t* letter) override;
    void design_blank(uint8_t* design) override;
    void diary_entry_clear(uint8_t* entry) override;
    float random_float01() override;
    // Reads debug_level, which only a test changes, by assigning the field.
    int32_t zazivuve_flag() override { return debug_level; }
};

// Supplies folders, settings and a clock from plain fields that a test may change at any time, as
// each call reads the current value. Construction and destruction both reset the save layer, so
// state from one test does not reach the next through it. The data folder is only joined into
// paths here, not created.
class FakeHost : public hmts::save::SaveHost {
public:
    explicit FakeHost(std::string data_folder, std::string exe_folder = "");
    ~FakeHost() override;
    std::string data;
    std::string exe;
    int32_t move_out = 100;
    bool gorbel_off = false;
    bool verbose_on = false;
    // Does not advance by itself: two saves in one test see the same second unless the test raises
    // it.
    int64_t now = 1700000000;
    bool resolve_data_path(const char* relative, char* buffer, std::size_t capacity) override;
    bool resolve_executable_path(const char* relative, char* buffer, std::size_t capacity) override;
    int32_t travel_move_out_percent() override { return move_out; }
    bool disable_gorbel() override { return gorbel_off; }
    bool verbose() override { return verbose_on; }
    int64_t now_unix_seconds() override { return now; }
    // The files the player was told about as kept.
    std::vector<std::string> told;
    // Keeps its own copy of the path, in the order told and with repeats, so the size of told is
    // the number of notices.
    void tell_home_town_kept(const char* path) override { told.emplace_back(path); }
};

} // namespace orv::test
