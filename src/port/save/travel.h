// Travel between towns: the list of towns on the second card, the destination, the station
// routines and the town change at the end of the play state, with the travel record that
// carries the player across.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

int32_t pc_card_b_count_towns(void);
int32_t pc_card_b_collect_town(const char* path, void* user);
int32_t pc_card_b_listed_towns(void);
// Entry i: display name, 8-byte town name (out, may be null) and visitable flag (out).
bool pc_card_b_town_entry(int32_t index, const char** display_name, uint8_t town_name[8], int32_t* visitable);
int32_t pc_card_b_select_destination(int32_t index);
bool pc_card_b_pick_first(void);
bool pc_card_find_first_town(int32_t card, char* buffer, int32_t capacity);
int32_t pc_card_copy_first_path(const char* path, void* user);
int32_t pc_card_count_callback(const char* path, void* user);
int32_t pc_card_b_town_count(void);
bool pc_card_b_has_selected_town(void);
bool pc_card_b_destination_name(char* buffer, int32_t capacity);
const char* pc_card_b_destination_path(void);

int32_t CheckStation(int32_t* out);
int32_t SaveStation_NextLand(int32_t* out);
int32_t SaveStation_Passport(int32_t* out);
void toNextLand(void);
bool pc_is_travel_arrival(void);
bool pc_load_visit_town(const char* path);
void pc_restore_travel_player(int32_t mode);

} // extern "C"

namespace hmts::save {

struct TravelState;
// The 16 KiB travel record (native order).
uint8_t* travel_record();
// The town that becomes live at the next town change, and whether it holds one.
uint8_t* keep_save();
bool keep_save_valid();
// Clears the card-B list, the destination, the kept town and the travel record.
void reset_travel_state();
// What the title state's reset clears of the travel state.
void clear_trip_for_reset();

} // namespace hmts::save
