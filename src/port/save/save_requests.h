// The game's save requests, its title-flow reload, its background save and the card-state
// questions that the PC answers without a card.
#pragma once

#include <cstdint>

extern "C" {

// One step of the game's save request: 0 when the request has ended (its outcome in
// `result`: 0 saved or nothing to save, 2 refused), 2 when the save failed. The request stays
// open after a failure: a caller that asks again writes the town again.
int32_t pc_card_save_step(int32_t mode, int32_t unused, int32_t kind, int32_t* result);
// For a caller whose save request was refused: when the refusal is the home town's, which could
// not be used (damaged, unreadable or gone), tells the player which file it is, that it is kept
// as it is and what can be done, and logs it. Other refusals tell nothing.
void pc_report_refused_save(void);
void pc_reload_home_town_step(int32_t* caller_step);
void pc_save_reset_state(void);
int32_t mCD_SaveHome_bg(int32_t kind, int32_t* out);
// The background save's preparation of the live town; the day's money item and picked rock it
// takes out go back once the town is written.
void pc_prepare_home_save(int32_t kind);
bool pc_player_reset_word_clear(uint8_t* record);
void pc_player_reset_word_randomize(uint8_t* record);
bool pc_card_travel_status(int32_t* player_out, int32_t* status_out);

int32_t pc_card_stub_zero(void);
int32_t pc_card_stub_zero_b(void);
int32_t pc_card_stub_zero_c(void);
int32_t pc_card_stub_ok(void);
int32_t pc_card_stub_one(void);
int32_t pc_card_stub_clear_out(int32_t* out);
int32_t pc_card_stub_clear_out_b(int32_t* out);
int32_t pc_card_stub_clear_out_c(int32_t* out);
bool pc_card_visit_allowed(int32_t value);
int32_t pc_travel_record_present(void);
int32_t pc_travel_record_clear(void);
void pc_card_stub_nop(void);
void pc_card_stub_nop_b(void);

} // extern "C"

namespace hmts::save {
// The outcome a refused save request reports in its result.
inline constexpr int32_t kRequestRefused = 2;
} // namespace hmts::save
