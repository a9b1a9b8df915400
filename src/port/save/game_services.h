// The game's records and helpers that the save layer calls: the common block and clock, the
// players, the town, the villagers, letters, designs and diary, and the random generator.
// The game installs its implementation at boot; until then the defaults keep a zeroed live
// save and do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/save/save_records.h"

namespace hmts::save {

class GameServices {
public:
    virtual ~GameServices() = default;

    // --- common block: live save and runtime members ---
    // The live save area (0x26000 bytes) at the start of the common block; the Save_t fills
    // its first 148,128 bytes. Saves and loads carry the whole area.
    virtual uint8_t* live_save();
    virtual uint8_t current_player_no();
    virtual void set_current_player_no(uint8_t number);
    virtual uint8_t* current_player_record();
    virtual void set_current_player_record(uint8_t* record);
    // Runtime mirror of the Save_t's random word at +0x1A.
    virtual uint16_t random_word_mirror();
    virtual void set_random_word_mirror(uint16_t value);
    // The home town's 12-byte identity and the four players' 20-byte identities, taken at
    // the station for the trip.
    virtual void set_station_identities(const uint8_t town[12], const uint8_t players[4][20]);
    // The game clock's current date-time record.
    virtual RtcDateTime* clock_now_record();
    // Clock flag held at 1 while the year is clamped.
    virtual int32_t clock_flag();
    virtual void set_clock_flag(int32_t value);
    // 2 when the home town could not be loaded, else 0; read by the title flow.
    virtual void set_damage_mark(uint8_t mark);
    // The title flow's second marker, cleared with every home-town load.
    virtual void clear_title_marker();
    // The marker of a save request of kind 1 that counted a reset.
    virtual void set_reset_marker(bool set);
    // The title flow's runtime word, set to -1 when no town came back from a reload.
    virtual void set_reload_word(int32_t value);
    // Clears the runtime state of the town being left, keeping the trip's records: the
    // station identities, the game clock's current time and its companions.
    virtual void clear_town_runtime();

    // --- game core ---
    virtual void common_block_header_reset(Save_t* save);
    virtual void common_block_header_fill(Save_t* save);
    virtual bool common_block_is_valid();
    // Start value minus the 16-bit sum of the native u16 words (0 for an odd length).
    virtual uint16_t common_block_checksum(const void* words, std::size_t length, uint16_t start);
    virtual bool start_data_setup(int32_t mode, int32_t variant);
    virtual void clock_clamp_rtc_year();
    virtual void rtc_now(RtcDateTime* out);
    virtual uint64_t game_time_now();
    virtual void clock_reset_flag();
    virtual void player_id_copy(void* target, const void* source);
    virtual void player_pocket_set(uint8_t* record, int32_t slot, uint16_t item, int32_t condition);
    virtual void player_record_copy(void* target, const void* source);
    virtual uint8_t* player_own_record();
    virtual bool player_take_slot(uint8_t* own_record, int32_t mode);
    virtual void mem_clear(void* target, std::size_t count, uint8_t value);

    // --- town and world ---
    virtual bool mLd_is_town_id(uint16_t value);
    virtual bool mLd_is_this_town(const uint8_t identity[12], uint16_t land_id);
    virtual bool mLd_player_is_visitor();
    virtual bool mLd_is_visitor_no(int32_t number);
    virtual void house_select_current();
    virtual void house_visit_stamp(int32_t player_no);
    // Keeps the size of the player's house as the player leaves home, so that the return can tell
    // whether the house changed meanwhile.
    virtual void house_snapshot_size(int32_t player_no);
    virtual void town_daily_update();
    // Takes the day's money item and picked rock out of the town before it is written; they
    // lie there only for the player who plays. Once it is written they are put back, so the
    // player who plays on keeps them.
    virtual void rocks_and_money_revert_for_save();
    virtual void rocks_and_money_put_back_after_save();
    virtual void fieldmake_decode_town_blocks();
    virtual void quest_reset_current();
    virtual void town_part_buffer_clear();

    // --- villagers, events and letters ---
    // The spare 2,440-byte villager record that travels with the player.
    virtual uint8_t* npc_work_record();
    virtual void npc_work_record_clear();
    virtual void npc_pick_travel_companion(uint8_t* spare);
    virtual void npc_work_record_prepare_return(uint8_t* spare, int32_t mode);
    virtual void npc_work_record_settle(uint8_t* spare);
    virtual void npc_visit_state_reset();
    virtual void npc_visit_list_reset();
    virtual void event_flags_reset();
    virtual void event_manager_clear();
    // Empties one 298-byte letter.
    virtual void mail_clear(uint8_t* letter);

    // --- menus ---
    // One 544-byte design set to the game's blank design.
    virtual void design_blank(uint8_t* design);
    // One 992-byte diary entry cleared.
    virtual void diary_entry_clear(uint8_t* entry);

    // --- engine library ---
    virtual float random_float01();
    virtual int32_t zazivuve_flag();
};

GameServices& game();
// Runs WRITE (a save of the town, true when written) on the town without the day's money item and
// picked rock, which the live town keeps once it is written.
template <typename Write>
bool write_without_day_items(Write write) {
    game().rocks_and_money_revert_for_save();
    const bool written = write();
    game().rocks_and_money_put_back_after_save();
    return written;
}
// Installs the game's services (not owned); null returns to the defaults.
void set_game_services(GameServices* services);

} // namespace hmts::save
