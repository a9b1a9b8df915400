/*
 * Connects the save layer to the running game through one object that implements the save layer's
 * service interface. Control runs one way: the save layer calls a virtual method, which either
 * reads or writes a field of the game's shared state or converts the arguments and passes the call
 * to a game function. The object has no fields, so whatever a call changes lives in the game's own
 * globals and in the buffers handed in. None of these answers reach the save layer until
 * install_save_bridge has registered the object.
 */
#include "game/save_bridge.h"
#include "actor/prop/ac_ball.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_clock.h"
#include "game/m_diary.h"
#include "game/m_errand.h"
#include "game/m_event.h"
#include "game/m_field_make.h"
#include "game/m_growth.h"
#include "game/m_growth_place.h"
#include "game/m_island.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_save_check.h"
#include "game/m_house.h"
#include "game/m_npc_pop.h"
#include "game/m_npc_schedule.h"
#include "game/m_start_data.h"
#include "game/m_time.h"
#include "game/original_design.h"
#include "game/player_records.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "port/save/game_services.h"
#include "port/save/home_town.h"
#include "static/gamemath/gamemath.h"

#include <cstring>

namespace {

// Many methods share their name with the game function they forward to. The leading :: is what
// reaches the global function: without it the lookup would stop at the member, which would call
// itself or fail to compile. Keep it on each new forwarder of this kind.
class GameSaveBridge : public hmts::save::GameServices {
public:
    // Hands out the address of the live save, not a copy, so a write through this pointer changes
    // the running game at once.
    uint8_t* live_save() override { return reinterpret_cast<uint8_t*>(&common_data.save); }
    uint8_t current_player_no() override { return common_data.rt.player_no; }
    // Stores the number alone. The current record pointer is a separate field with its own setter,
    // so a caller that changes player has to set both, or number and record will disagree.
    void set_current_player_no(uint8_t number) override { common_data.rt.player_no = number; }
    uint8_t* current_player_record() override { return common_data.rt.player_record; }
    void set_current_player_record(uint8_t* record) override { common_data.rt.player_record = record; }
    uint16_t random_word_mirror() override { return common_data.rt.save_word_mirror; }
    void set_random_word_mirror(uint16_t value) override { common_data.rt.save_word_mirror = value; }
    void set_station_identities(const uint8_t town[12], const uint8_t players[4][20]) override {
        // Array parameters are really pointers, so sizeof on them would give a pointer's size; the
        // lengths therefore come from the destination fields. Those fields must not be larger than
        // the 12 bytes and the 4 x 20 = 80 bytes in the signature, or the copy would read past the
        // source.
        std::memcpy(common_data.rt.station_town, town, sizeof common_data.rt.station_town);
        std::memcpy(common_data.rt.station_players, players, sizeof common_data.rt.station_players);
    }
    void set_damage_mark(uint8_t mark) override { common_data.rt.damage_mark = mark; }
    void clear_title_marker() override { common_data.rt.title_marker = 0; }
    // The marker is the game's own byte: the lecture of a player who quit without saving is due.
    void set_reset_marker(bool set) override { common_data.rt.player.unsaved_quit_visit_due = set ? 1 : 0; }
    void set_reload_word(int32_t value) override { common_data.rt.reload_word = value; }
    // The town left behind keeps no ball: the next town's is placed afresh.
    // The town left behind keeps nothing of its own: no stored ball, no villager runtime records,
    // no bytes of its event visitors.
    void clear_town_runtime() override {
        ball_clear_stored_position();
        npc_town_runtime_clear();
        event_visitor_bytes_clear();
    }
    void common_block_header_reset(Save_t* save) override {
        ::common_block_header_reset(reinterpret_cast<SaveArea*>(save));
    }
    // Takes the whole save but passes on only the address of its header member.
    void common_block_header_fill(Save_t* save) override {
        ::common_block_header_set(&reinterpret_cast<SaveArea*>(save)->header);
    }
    uint16_t common_block_checksum(const void* words, std::size_t length, uint16_t start) override {
        return ::save_checksum_fill(words, static_cast<uint32_t>(length), start);
    }
    bool common_block_is_valid() override { return ::common_block_is_valid(); }
    // The start handler of the variant with its catch-up, before the play state exists.
    bool start_data_setup(int32_t mode, int32_t variant) override {
        // Only a result of exactly 1 counts as success; any other value, even another non-zero
        // one, is reported as false.
        return ::start_data_start(nullptr, mode, variant) == 1;
    }
    void mem_clear(void* target, std::size_t count, uint8_t value) override {
        ::mem_clear(target, static_cast<uint32_t>(count), value);
    }
    // Points into the game clock itself, so writing to the record changes the game's current time.
    RtcDateTime* clock_now_record() override { return &game_clock().now; }
    int32_t clock_flag() override { return game_clock().source; }
    void set_clock_flag(int32_t value) override { game_clock().source = value; }
    void clock_clamp_rtc_year() override { ::clock_clamp_rtc_year(); }
    void rtc_now(RtcDateTime* out) override { ::rtc_now(out); }
    uint64_t game_time_now() override { return static_cast<uint64_t>(::rtc_os_time()); }
    void clock_reset_flag() override { ::clock_flags_clear(); }
    void player_id_copy(void* target, const void* source) override {
        ::player_id_copy(static_cast<uint8_t*>(target), static_cast<const uint8_t*>(source));
    }
    void player_pocket_set(uint8_t* record, int32_t slot, uint16_t item, int32_t condition) override {
        ::player_pocket_set(record, slot, item, condition);
    }
    void player_record_copy(void* target, const void* source) override {
        ::player_record_copy(static_cast<uint8_t*>(target), static_cast<const uint8_t*>(source));
    }
    uint8_t* player_own_record() override { return ::player_visitor_record(); }
    bool player_take_slot(uint8_t* own_record, int32_t mode) override {
        // The visitor record has to hold the given player before player_select runs. A caller that
        // filled the buffer from player_own_record in place passes that same address, and the copy
        // onto itself is skipped.
        if (own_record != ::player_visitor_record()) ::player_record_copy(::player_visitor_record(), own_record);
        return ::player_select(mode) != 0;
    }
    float random_float01() override { return ::random_float01(); }
    int32_t zazivuve_flag() override { return ::zazivuve_flag; }
    bool mLd_is_town_id(uint16_t value) override { return ::mLd_is_town_id(value) != 0; }
    bool mLd_is_this_town(const uint8_t identity[12], uint16_t land_id) override {
        return ::mLd_is_this_town(identity, land_id) != 0;
    }
    bool mLd_player_is_visitor() override { return ::mLd_player_is_visitor(); }
    bool mLd_is_visitor_no(int32_t number) override { return ::mLd_is_visitor_no(number); }
    void house_select_current() override { ::house_select_current(); }
    // The house's pest date is the save time: pests are reckoned from it at the next start.
    void house_visit_stamp(int32_t player_no) override { ::house_pest_date_now(player_no); }
    void house_snapshot_size(int32_t player_no) override { ::house_snapshot_size(player_no); }
    void town_daily_update() override { ::town_daily_update(); }
    void rocks_and_money_revert_for_save() override { ::rocks_and_money_revert_for_save(); }
    void rocks_and_money_put_back_after_save() override { ::rocks_and_money_put_back_after_save(); }
    void fieldmake_decode_town_blocks() override { ::fieldmake_decode_town_blocks(); }
    void quest_reset_current() override { ::quest_reset_current(); }
    // The island's runtime backup, the one 6,400-byte buffer the game keeps outside the save.
    void town_part_buffer_clear() override { ::island_backup_clear(); }
    // The travelling villager: taken when leaving home, moved in when leaving the visited town,
    // removed at home once it has moved away.
    uint8_t* npc_work_record() override {
        // Without a travel record the base class supplies its own. The qualified call bypasses
        // virtual dispatch, which would otherwise come straight back here.
        uint8_t* record = ::npc_travel_record();
        return record != nullptr ? record : GameServices::npc_work_record();
    }
    void npc_work_record_clear() override {
        // Makes the same test as npc_work_record, so the record cleared is the one that method
        // would hand out.
        if (::npc_travel_record() != nullptr)
            ::npc_travel_record_clear();
        else
            GameServices::npc_work_record_clear();
    }
    // The record argument is unnamed in this and the next two methods because the travel functions
    // take none; passing a different record changes nothing.
    void npc_pick_travel_companion(uint8_t*) override { ::npc_travel_take_leaver(); }
    void npc_work_record_prepare_return(uint8_t*, int32_t) override { ::npc_travel_move_in(); }
    void npc_work_record_settle(uint8_t*) override { ::npc_travel_settle_home(); }
    void npc_visit_state_reset() override { ::npc_visit_state_reset(); }
    void npc_visit_list_reset() override { ::npc_visit_list_reset(); }
    void event_flags_reset() override { ::event_flags_reset(); }
    void event_manager_clear() override { ::event_clear_active(); }
    // An empty letter: blank texts, no persons, status 255.
    void mail_clear(uint8_t* letter) override { ::mail_clear(letter); }
    void design_blank(uint8_t* design) override { ::design_blank(design); }
    void diary_entry_clear(uint8_t* entry) override { ::diary_page_clear(entry); }
};

} // namespace

void install_save_bridge(void) {
    // Being static, the object outlives this function, so the registered pointer stays valid while
    // the game runs. A second call registers the same object again.
    static GameSaveBridge bridge;
    hmts::save::set_game_services(&bridge);
}
