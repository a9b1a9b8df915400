// The villager that travels with the player by train: taken from the home town, moved into the
// visited town, removed at home once it has moved away, or brought back into town.
#include "game/module_entry_points.h"
#include "game/m_clock.h"
#include "game/m_errand.h"
#include "game/m_land.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_pop.h"
#include "game/m_npc_schedule.h"
#include "game/m_npc_spot.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

int32_t slot_of(const uint8_t* id) {
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (npc_id_equal(npc_town_record(i), id)) return i;
    return -1;
}

// The villager the tent event of type 24 brings, named by its first-set record.
bool held_by_event(const uint8_t* id) {
    const uint8_t* data = event_slot_data(24, 0);
    return data != nullptr && u16_at(data) == npc_record_id(id);
}

} // namespace

uint8_t* npc_travel_record(void) { return npc_work_record(); }
void npc_travel_record_clear(void) { npc_work_record_clear(); }

void npc_travel_take_leaver(void) {
    uint8_t* travel = npc_travel_record();
    const int32_t slot = npc_travel_ready_index();
    if (travel == nullptr || mLd_player_is_visitor() || common_data.rt.player_record == nullptr) return;
    if (slot >= kTownVillagers || npc_record_is_free(npc_town_record(slot))) return;
    npc_record_copy(travel, npc_town_record(slot));
    travel[kVrMovedAway] = 0;
}

void npc_travel_move_in(void) {
    uint8_t* travel = npc_travel_record();
    if (travel == nullptr || !mLd_player_is_visitor() || npc_record_is_free(travel) || travel[kVrMovedAway]) return;
    if (slot_of(travel) >= 0 || npc_id_equal(travel, npc_save_at(kDepartedVillagerAt)) || held_by_event(travel)) return;
    int32_t slot = npc_first_free(npc_town_record(0), kTownVillagers);
    if (slot < 0) {
        slot = npc_choose_leaving(-1);
        if (slot < 0) slot = 0;
        npc_house_remove(npc_town_record(slot));
        npc_farewell_prepare(npc_town_record(slot));
        npc_farewell_send();
    } else {
        npc_count_inc();
    }
    uint8_t* record = npc_town_record(slot);
    npc_record_clear(record);
    npc_record_copy(record, travel);
    std::memset(record + kVrHomeBlockX, 255, 4);
    uint8_t* player = common_data.rt.player_record;
    if (player != nullptr) {
        mLd_copy_town_name(record + kVrOriginTownName, player + kPrTownName);
        std::memcpy(record + kVrOriginTownId, player + kPrTownId, 2);
    }
    quest_clear(record + kVrErrand);
    std::memset(record + kVrCodeEntries, 0, 4 * 28);
    travel[kVrMovedAway] = 1;
    if (player != nullptr) {
        std::memcpy(player + kPrRememberedVillager, travel + kVidId, 2);
        mLd_copy_town_name(player + kPrRememberedVillager + 2, mLd_town_name());
    }
    npc_arrival_mark(npc_record_id(record));
    npc_relations_reset(slot);
    npc_set_move_date();
}

void npc_travel_settle_home(void) {
    uint8_t* travel = npc_travel_record();
    if (travel == nullptr || mLd_player_is_visitor() || npc_record_is_free(travel)) return;
    const int32_t slot = slot_of(travel);
    if (slot >= 0 && travel[kVrMovedAway] == 1) {
        npc_house_remove(npc_town_record(slot));
        npc_record_clear(npc_town_record(slot));
        npc_count_dec();
        if (npc_travel_ready_index() == slot) npc_travel_ready_index() = 255;
    }
    npc_travel_record_clear();
}

// A villager already in town takes its own slot again and a leaver's slot is handed over: the
// count byte then stays as it is; only a villager taking a free record raises it.
void npc_arrive_from_record(void) {
    uint8_t* travel = npc_travel_record();
    if (travel == nullptr || mLd_player_is_visitor() || npc_record_is_free(travel)) return;
    if (travel[kVrMovedAway]) {
        set_u16(npc_save_at(kNpcSaveArrivedFromTravel), npc_record_id(travel));
        set_u16(npc_save_at(kNpcSaveArrivedFromTravel + 2), 0);
        std::memcpy(npc_save_at(kNpcSaveArrivedFromTravel + 4), &game_clock().now, sizeof(RtcDateTime));
        npc_id_copy(npc_save_at(kDepartedVillagerAt), travel);
        npc_travel_record_clear();
        return;
    }
    int32_t slot = slot_of(travel);
    bool takes_free_record = false;
    if (slot >= 0) {
        npc_house_remove(npc_town_record(slot));
        if (npc_travel_ready_index() == slot) npc_travel_ready_index() = 255;
    } else if (npc_villager_count() < kTownVillagers) {
        slot = npc_first_free(npc_town_record(0), kTownVillagers);
        takes_free_record = slot >= 0;
    } else {
        slot = npc_choose_leaving(common_data.save.header.scene == 27 ? npc_runtime().leave_excluded_slot : -1);
        if (slot >= 0) {
            npc_farewell_prepare(npc_town_record(slot));
            npc_house_remove(npc_town_record(slot));
        }
    }
    if (slot < 0) {
        npc_travel_record_clear();
        return;
    }
    uint8_t* record = npc_town_record(slot);
    npc_record_clear(record);
    npc_record_copy(record, travel);
    npc_relations_reset(slot);
    int32_t column, row, ux, uz;
    if (npc_home_site(record, &column, &row, &ux, &uz) && npc_unit_is_house_site(column, row, ux, uz))
        npc_house_place(npc_record_id(record), column, row, ux, uz);
    else
        std::memset(record + kVrHomeBlockX, 255, 4);
    if (takes_free_record) npc_count_inc();
    npc_travel_record_clear();
}

// What a town change asks of the villagers beside the travelling one: their per-visit state and
// per-visit list. The villagers keep no per-visit state or list apart from their records, so
// both count their call and do nothing.
void npc_visit_state_reset(void) { LEAST_FORM_REACHED(); }
LEAST_FORM_CALL(15, npc_visit_state_reset);

void npc_visit_list_reset(void) { LEAST_FORM_REACHED(); }
LEAST_FORM_CALL(15, npc_visit_list_reset);
