/*
 * Runs the game's save requests, the background save and the reload of the home town. The shared
 * home_state() carries save_step from call to call: 0 starts a request, 1 is held during setup, 2
 * means the write still has to succeed and 3 means done. Both ways of saving stamp the live save
 * first, then write the home town or, after a travel arrival, the town at the card-B destination.
 * pc_save_reset_state returns the step to 0 so that another request can start.
 */
#include "port/save/save_requests.h"

#include <cstring>

#include "console/os/system_calls.h"
#include "game/native_fields.h"
#include "port/save/game_services.h"
#include "port/save/home_town.h"
#include "port/save/save_host.h"
#include "port/save/save_records.h"
#include "port/save/save_store.h"
#include "port/save/town_image.h"
#include "port/save/travel.h"

namespace hmts::save {
namespace {

// The added 1 keeps 0 out of the results, because a reset word of 0 counts as clear. With a range
// of 65535, a draw of 0.5 gives 32767 + 1 = 32768.
uint32_t random_word(float range) { return static_cast<uint32_t>(game().random_float01() * range) + 1; }

// A new random word and the time stamp go into the live save before each save.
void stamp_live_save() {
    uint8_t* live = game().live_save();
    const auto word = static_cast<uint16_t>(random_word(65520.0f));
    std::memcpy(live + kSaveRandomWord, &word, 2);
    game().set_random_word_mirror(word);
    const uint64_t now = game().game_time_now();
    std::memcpy(live + kSaveTimeStamp, &now, 8);
}

// If the write in the callback fails, save_step stays at 2, so the next pc_card_save_step call
// comes straight back here and tries again with a fresh stamp.
int32_t run_request_save() {
    HomeState& h = home_state();
    const bool saved = write_without_day_items([&] {
        stamp_live_save();
        h.save_step = 2;
        // A visitor saves the visited town to its card-B file, as the background save does.
        const char* destination = pc_card_b_destination_path();
        return pc_is_travel_arrival() ? destination[0] != '\0' && pc_save_town_to(destination) : pc_save_home_town();
    });
    if (!saved) return 2;
    h.save_step = 3;
    return 0;
}

// A refused request ends: its outcome goes to the caller and the next request starts afresh.
int32_t refuse(int32_t* result) {
    HomeState& h = home_state();
    h.save_step = 0;
    h.save_allowed = false;
    if (result != nullptr) *result = kRequestRefused;
    // A finished save returns 0 as well, so the caller has to read *result to tell the two apart.
    return 0;
}

} // namespace
} // namespace hmts::save

using namespace hmts::save;

extern "C" {

// This test can change the record: with bit 0x400 set, the word is zeroed first and the answer is
// true.
bool pc_player_reset_word_clear(uint8_t* record) {
    if (record == nullptr) return false;
    if ((u32_at(record + kPlayerFlags2348) & 0x400) != 0) set_u32(record + kPlayerResetWord, 0);
    return u32_at(record + kPlayerResetWord) == 0;
}

void pc_player_reset_word_randomize(uint8_t* record) {
    if (record != nullptr) set_u32(record + kPlayerResetWord, random_word(65535.0f));
}

int32_t pc_card_save_step(int32_t mode, int32_t, int32_t kind, int32_t* result) {
    HomeState& h = home_state();
    GameServices& g = game();
    if (result != nullptr) *result = 0;
    // The game's mode picks a player slot further on: a negative one is as out of range as 5.
    if (h.home_state == kResultInvalid || h.home_state == kResultIo || kind > 4 || mode > 4 || kind < 0 || mode < 0)
        return refuse(result);
    if (h.save_step == 1) return 2;
    if (h.save_step == 2) return run_request_save();
    if (h.save_step == 3) return 0;

    h.save_step = 1;
    // Maps the request kind to the variant that start_data_setup takes: kind 1 becomes 2, kind 2
    // becomes 1, and kinds 3 and 4 share 3.
    static constexpr int32_t kVariant[5] = {0, 2, 1, 3, 3};
    int32_t variant = kVariant[kind];
    // Without a loaded home town just kinds 0 and 2 can go on, and both use variant 0.
    if (!h.home_loaded) {
        if (kind != 0 && kind != 2) return refuse(result);
        variant = 0;
    }
    // The travelling villager and player are put in place before start_data_setup runs.
    if (kind == 3) std::memcpy(g.npc_work_record(), travel_record() + kTravelVillager, kVillagerRecordSize);
    if (kind == 4) pc_restore_travel_player(mode);
    // Refusing also takes save_step back to 0; left at 1, each later call would return 2 without
    // doing anything.
    if (!g.start_data_setup(mode, variant)) return refuse(result);
    h.start_cond = kind;
    h.save_allowed = true;

    switch (kind) {
    case 1: {
        uint8_t* record = g.current_player_record();
        if (record == nullptr) return refuse(result);
        g.set_reset_marker(false);
        if ((u32_at(record + kPlayerFlags2348) & 0x400) != 0) set_u32(record + kPlayerResetWord, 0);
        // The word is still nonzero when no kind-0 pc_prepare_home_save has cleared it since it
        // was last randomized.
        if (u32_at(record + kPlayerResetWord) != 0 && g.zazivuve_flag() < 2 && !save_host().disable_gorbel()) {
            ++record[kPlayerCounter16];
            g.set_reset_marker(true);
        }
        // The new nonzero word is written out at once, so the check above finds it at the next
        // start unless a kind-0 save clears it first.
        pc_player_reset_word_randomize(record);
        return run_request_save();
    }
    case 3:
        // Number 4 lies past the four player slots of the town (0 to 3); its record lives in the
        // travel record, and nothing is written here.
        g.set_current_player_no(4);
        g.set_current_player_record(travel_record() + kTravelPlayer);
        h.save_step = 3;
        return 0;
    case 4: {
        g.house_select_current();
        uint8_t* record = g.current_player_record();
        if (g.current_player_no() != 4 && record != nullptr) {
            pc_player_reset_word_randomize(record);
            return run_request_save();
        }
        h.save_step = 3;
        return 0;
    }
    default: h.save_step = 3; return 0;
    }
}

void pc_report_refused_save(void) {
    const HomeState& h = home_state();
    if (h.home_state != kResultInvalid && h.home_state != kResultIo) return;
    OSReport("[PC] TSI save: refused: the home town '%s' could not be loaded and is kept as it is\n", h.unusable_path);
    save_host().tell_home_town_kept(h.unusable_path);
}

void pc_reload_home_town_step(int32_t* caller_step) {
    GameServices& g = game();
    uint8_t* live = g.live_save();
    // The load may replace the live save, so this word is carried across it and put back whatever
    // the outcome.
    const uint32_t kept = u32_at(live + kSaveWord14);
    pc_load_home_town();
    set_u32(live + kSaveWord14, kept);
    int32_t step;
    if (home_state().damage_mark != 0) {
        step = 28;
    } else if (g.common_block_is_valid()) {
        // The flag is 1 just while the year is clamped; the earlier value then returns.
        const int32_t flag = g.clock_flag();
        g.set_clock_flag(1);
        g.clock_clamp_rtc_year();
        g.set_clock_flag(flag);
        step = 27;
        g.event_flags_reset();
    } else {
        step = 19;
    }
    if (caller_step != nullptr) *caller_step = step;
    if (step != 27) g.set_reload_word(-1);
}

void pc_save_reset_state(void) {
    HomeState& h = home_state();
    h.save_allowed = false;
    h.save_step = 0;
    h.start_cond = 0;
    clear_trip_for_reset();
}

// Kind 0 clears the reset word and empties certain pockets. Other kinds leave a nonzero word alone
// and draw a new one when it is clear. The stamp comes last.
void pc_prepare_home_save(int32_t kind) {
    GameServices& g = game();
    const int32_t number = g.current_player_no();
    if (number < 4) g.house_visit_stamp(number);
    uint8_t* record = g.current_player_record();
    if (record != nullptr) {
        if (kind == 0) {
            set_u32(record + kPlayerResetWord, 0);
            for (int slot = 0; slot < 15; ++slot) {
                uint16_t item;
                std::memcpy(&item, record + kPlayerPockets + slot * 2, 2);
                // Both ends count, so five item numbers are removed from the 15 pockets.
                if (item >= 0x2D28 && item <= 0x2D2C) g.player_pocket_set(record, slot, 0, 0);
            }
            g.town_daily_update();
        } else if (pc_player_reset_word_clear(record)) {
            pc_player_reset_word_randomize(record);
        }
    } else if (kind == 0) {
        g.town_daily_update();
    }
    // After the day's update, which may place them again.
    g.rocks_and_money_revert_for_save();
    stamp_live_save();
}

int32_t mCD_SaveHome_bg(int32_t kind, int32_t* out) {
    const bool visitor = pc_is_travel_arrival();
    if (out != nullptr) *out = visitor ? 1 : 0;
    const char* destination = pc_card_b_destination_path();
    // Checked before pc_prepare_home_save, so this early return leaves the live town unchanged.
    if (visitor && destination[0] == '\0') {
        OSReport("[PC] mCD_SaveHome_bg: no Card B path\n");
        return 2;
    }
    pc_prepare_home_save(kind);
    const bool saved = visitor ? pc_save_town_to(destination) : pc_save_home_town();
    // Needed after a failed write too, since the preparation has already altered the live town and
    // play goes on in it.
    game().rocks_and_money_put_back_after_save();
    if (!saved) {
        OSReport("[PC] mCD_SaveHome_bg: save failed!\n");
        return 2;
    }
    return 0;
}

bool pc_card_travel_status(int32_t* player_out, int32_t* status_out) {
    const bool arrival = pc_is_travel_arrival();
    if (player_out != nullptr) *player_out = game().current_player_no();
    if (status_out != nullptr) {
        status_out[0] = 0;
        status_out[1] = game().mLd_player_is_visitor() ? 0 : -3;
    }
    return arrival;
}

int32_t pc_card_stub_zero(void) { return 0; }
int32_t pc_card_stub_zero_b(void) { return 0; }
int32_t pc_card_stub_zero_c(void) { return 0; }
int32_t pc_card_stub_ok(void) { return 0; }
int32_t pc_card_stub_one(void) { return 1; }

int32_t pc_card_stub_clear_out(int32_t* out) {
    if (out != nullptr) *out = 0;
    return 0;
}
int32_t pc_card_stub_clear_out_b(int32_t* out) { return pc_card_stub_clear_out(out); }
int32_t pc_card_stub_clear_out_c(int32_t* out) { return pc_card_stub_clear_out(out); }

bool pc_card_visit_allowed(int32_t value) { return !(game().mLd_player_is_visitor() && value == 4); }

// Returns 0 for present and -1 for an all-zero record, so the result must not be used as a truth
// value.
int32_t pc_travel_record_present(void) {
    // Present when anything was stored: a record whose checksum word happens to be 0 still
    // holds a player.
    const uint8_t* t = travel_record();
    for (uint32_t i = 0; i < kTravelRecordSize; ++i)
        if (t[i] != 0) return 0;
    return -1;
}

int32_t pc_travel_record_clear(void) {
    std::memset(travel_record(), 0, kTravelRecordSize);
    return 0;
}

void pc_card_stub_nop(void) {}
void pc_card_stub_nop_b(void) {}

} // extern "C"
