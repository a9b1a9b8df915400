/*
 * Moves a player between the live town and a town stored on card B, with one shared Trip object
 * carrying the state from step to step. Listing fills its entries, selecting one or picking the
 * first copies a path into the destination, and CheckStation tests that path by its identity
 * alone. SaveStation_NextLand seals the player and a villager into the travel record, writes the
 * town being left and loads the other one into keep_save. toNextLand later makes keep_save the
 * live town, but only while keep_valid is set, and pc_restore_travel_player then unpacks the
 * record.
 */
#include "port/save/travel.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/os/system_calls.h"
#include "game/native_fields.h"
#include "port/save/game_services.h"
#include "port/save/home_town.h"
#include "port/save/save_host.h"
#include "port/save/save_records.h"
#include "port/save/save_store.h"
#include "port/save/town_image.h"

namespace hmts::save {
namespace {

constexpr int kMaxTowns = 64;

// display_name points into this entry's own path, so a copied entry would still refer to the
// original's text.
struct CardBEntry {
    char path[PC_SAVE_PATH_MAX];
    const char* display_name;
    uint8_t town_name[8];
    int32_t visitable;
};

struct Trip {
    // Only the first `listed` entries hold data; later ones may keep text from an earlier listing.
    CardBEntry entries[kMaxTowns];
    int32_t listed = 0;
    int32_t visitable = 0;
    // An empty string means no destination. The path outlives the town change, because the return
    // leg saves the visited town to it.
    char destination[PC_SAVE_PATH_MAX] = {};
    // Set by an explicit choice only. While it is false, CheckStation overwrites the destination
    // of a player leaving home with the first town on the card.
    bool destination_selected = false;
    alignas(16) uint8_t keep_save[kSlotSize] = {};
    bool keep_valid = false;
    alignas(16) uint8_t visit_original[kKeepOriginalSize] = {};
    alignas(16) uint8_t visit_mail[kKeepMailSize] = {};
    alignas(16) uint8_t visit_diary[kKeepDiarySize] = {};
    alignas(16) uint8_t travel[kTravelRecordSize] = {};
};

// Allocated at first use and never freed, so the pointers given out by travel_record() and
// keep_save() stay valid for the rest of the run.
Trip& trip() {
    static Trip* t = new Trip();
    return *t;
}

// The id is the last two of the 12 identity bytes, in native order; memcpy avoids assuming that
// the address is aligned.
uint16_t land_id_of(const uint8_t identity[12]) {
    uint16_t id;
    std::memcpy(&id, identity + 10, 2);
    return id;
}

// The sum is stored in the record's first two bytes, which are zeroed first so that an old sum
// cannot enter the new one. Call this after the last change to the record.
void seal_travel_record() {
    uint8_t* t = trip().travel;
    std::memset(t, 0, 2);
    const uint16_t sum = game().common_block_checksum(t, kTravelChecksumSpan, 0);
    std::memcpy(t, &sum, 2);
}

// The live town's identity and its four players' identities, kept for the trip.
void record_station_identities() {
    // Must run while the town being left is still the live one, since toNextLand overwrites these
    // bytes.
    const uint8_t* live = game().live_save();
    uint8_t players[4][20];
    for (int i = 0; i < 4; ++i) std::memcpy(players[i], live + 0x20 + i * kPlayerRecordSize, 20);
    game().set_station_identities(live + kSaveLandInfo, players);
}

bool is_visitor() { return game().mLd_player_is_visitor(); }

} // namespace

uint8_t* travel_record() { return trip().travel; }
uint8_t* keep_save() { return trip().keep_save; }
bool keep_save_valid() { return trip().keep_valid; }

void reset_travel_state() {
    Trip& t = trip();
    t.listed = 0;
    t.visitable = 0;
    t.destination[0] = '\0';
    t.destination_selected = false;
    t.keep_valid = false;
    std::memset(t.keep_save, 0, sizeof t.keep_save);
    std::memset(t.travel, 0, sizeof t.travel);
}

// Unlike reset_travel_state, this leaves the bytes of keep_save in place; clearing keep_valid is
// enough to stop toNextLand from using them.
void clear_trip_for_reset() {
    Trip& t = trip();
    t.keep_valid = false;
    t.destination[0] = '\0';
    t.destination_selected = false;
    t.listed = 0;
    t.visitable = 0;
    std::memset(t.travel, 0, sizeof t.travel);
}

} // namespace hmts::save

using namespace hmts::save;

extern "C" {

// Adds one save to the list. An unreadable save or one with an invalid land id is still listed, as
// not visitable, so that it can be shown as damaged; the current town is left out altogether. The
// result is 1 only when the list is full.
int32_t pc_card_b_collect_town(const char* path, void*) {
    Trip& t = trip();
    if (t.listed >= kMaxTowns) {
        OSReport("[PC] Card B: town list full (%d), ignoring '%s'\n", kMaxTowns, path);
        return 1;
    }
    uint8_t identity[12] = {};
    bool visitable = false;
    const int32_t r = pc_read_town_identity(path, identity);
    if (r != kResultOk) {
        OSReport("[PC] Card B: '%s' is unreadable (result %d)\n", path, r);
    } else if (!game().mLd_is_town_id(land_id_of(identity))) {
        OSReport("[PC] Card B: '%s' has an invalid land id 0x%04X\n", path, land_id_of(identity));
    } else if (game().mLd_is_this_town(identity, land_id_of(identity))) {
        OSReport("[PC] Card B: skipping '%s' (current town)\n", path);
        return 0;
    } else {
        visitable = true;
    }
    CardBEntry& e = t.entries[t.listed];
    const size_t n = std::strlen(path);
    // The extra byte is the terminator. A path that does not fit is dropped before either count
    // changes.
    if (n + 1 > sizeof e.path) return 0;
    std::memcpy(e.path, path, n + 1);
    const char* slash = std::strrchr(e.path, '/');
    e.display_name = slash != nullptr ? slash + 1 : e.path;
    std::memset(e.town_name, 0, sizeof e.town_name);
    // The town name is the first 8 identity bytes; a damaged entry keeps zeros instead.
    if (visitable) std::memcpy(e.town_name, identity, 8);
    e.visitable = visitable ? 1 : 0;
    ++t.listed;
    if (visitable) ++t.visitable;
    return 0;
}

// Rebuilds the list, so indices from an earlier call no longer hold. The result counts visitable
// towns only: with three listed and one damaged it is 2, while pc_card_b_listed_towns gives 3, the
// bound to use for indices. A player number of 4 or more gets an empty list.
int32_t pc_card_b_count_towns(void) {
    Trip& t = trip();
    t.listed = 0;
    t.visitable = 0;
    t.destination_selected = false;
    pc_save_prepare_paths();
    if (game().current_player_no() >= 4) return 0;
    pc_card_enumerate_saves(1, 1, pc_card_b_collect_town, nullptr);
    OSReport("[PC] Card B: %d visitable town(s), %d damaged\n", t.visitable, t.listed - t.visitable);
    return t.visitable;
}

int32_t pc_card_b_listed_towns(void) { return trip().listed; }

// Each out pointer may be null. The display name points into the list and changes meaning when the
// towns are listed again.
bool pc_card_b_town_entry(int32_t index, const char** display_name, uint8_t town_name[8], int32_t* visitable) {
    Trip& t = trip();
    if (index < 0 || index >= t.listed) return false;
    const CardBEntry& e = t.entries[index];
    if (display_name != nullptr) *display_name = e.display_name;
    if (town_name != nullptr) std::memcpy(town_name, e.town_name, 8);
    if (visitable != nullptr) *visitable = e.visitable;
    return true;
}

// A visitor is refused because the destination then names the town being visited, and the return
// leg must save to that same path.
int32_t pc_card_b_select_destination(int32_t index) {
    Trip& t = trip();
    if (index < 0 || index >= t.listed || t.entries[index].visitable != 1 || is_visitor()) return 0;
    std::memcpy(t.destination, t.entries[index].path, std::strlen(t.entries[index].path) + 1);
    t.destination_selected = true;
    OSReport("[PC] Card B: selected destination '%s'\n", t.destination);
    return 1;
}

// `user` is a buffer and its capacity. A path that fits is copied and ends the search with 1; one
// that is too long leaves the buffer empty and returns 0, so a later, shorter path can still be
// taken. A capacity of 10 holds at most 9 characters.
int32_t pc_card_copy_first_path(const char* path, void* user) {
    auto* out = static_cast<std::pair<char*, int32_t>*>(user);
    const size_t n = std::strlen(path);
    if (out->second > 0 && n + 1 <= static_cast<size_t>(out->second)) {
        std::memcpy(out->first, path, n + 1);
        return 1;
    }
    if (out->second > 0) out->first[0] = '\0';
    return 0;
}

// Success is read from the buffer, which is emptied first, so finding no town and finding only
// overlong paths both give false.
bool pc_card_find_first_town(int32_t card, char* buffer, int32_t capacity) {
    if (buffer == nullptr || capacity <= 0) return false;
    buffer[0] = '\0';
    std::pair<char*, int32_t> out{buffer, capacity};
    pc_card_enumerate_saves(card, 1, pc_card_copy_first_path, &out);
    return buffer[0] != '\0';
}

// Leaves destination_selected alone, so a town found here is looked up afresh at the next
// CheckStation.
bool pc_card_b_pick_first(void) {
    Trip& t = trip();
    if (pc_card_find_first_town(1, t.destination, sizeof t.destination)) return true;
    t.destination[0] = '\0';
    return false;
}

int32_t pc_card_count_callback(const char*, void*) { return 0; }

int32_t pc_card_b_town_count(void) {
    if (!pc_save_prepare_paths()) return 0;
    return pc_card_enumerate_saves(1, 0, pc_card_count_callback, nullptr);
}

// Scans the card again, so a remembered path stops counting once its save is no longer found
// there. The comparison is byte for byte.
bool pc_card_b_has_selected_town(void) {
    Trip& t = trip();
    if (t.destination[0] == '\0') return false;
    // Any town save of card B's data folder may be the destination, not only the first.
    struct Found {
        const char* wanted;
        bool found;
    } found{t.destination, false};
    pc_card_enumerate_saves(
        1, 0,
        [](const char* path, void* user) -> int32_t {
            auto* f = static_cast<Found*>(user);
            // The flag is assigned anew for each path, so the search has to end at a match; a
            // later path would set it back to false.
            f->found = std::strcmp(path, f->wanted) == 0;
            return f->found ? 1 : 0;
        },
        &found);
    return found.found;
}

// Gives the destination path without its extension but with its directory: "saves/town.dat"
// becomes "saves/town", 10 characters, which needs a capacity of at least 11.
bool pc_card_b_destination_name(char* buffer, int32_t capacity) {
    const char* path = trip().destination;
    if (buffer == nullptr || capacity <= 0 || path[0] == '\0') return false;
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(path, '.');
    size_t length = std::strlen(path);
    // A dot before the last slash belongs to a directory name and does not cut the path.
    if (dot != nullptr && (slash == nullptr || dot > slash)) length = static_cast<size_t>(dot - path);
    if (length == 0) return false;
    // Rejects an empty file name: for "saves/.dat" the length is 6, no more than the 6 characters
    // up to and including the slash.
    if (slash != nullptr && length <= static_cast<size_t>(slash - path + 1)) return false;
    if (length >= static_cast<size_t>(capacity)) return false;
    std::memcpy(buffer, path, length);
    buffer[length] = '\0';
    return true;
}

const char* pc_card_b_destination_path(void) { return trip().destination; }

// Residents have numbers 0 to 3; toNextLand sets 4 for the travelling player.
bool pc_is_travel_arrival(void) { return game().current_player_no() == 4; }

// Serves both directions, so on the way back the visit blocks hold the home town's data.
// keep_valid is dropped first and set again only after all four copies, so a failed load leaves
// nothing for toNextLand to use.
bool pc_load_visit_town(const char* path) {
    Trip& t = trip();
    t.keep_valid = false;
    LoadedTownSave loaded{};
    if (pc_save_load_town(path, &loaded) != kResultOk) return false;
    std::memcpy(t.keep_save, loaded.save, kSlotSize);
    std::memcpy(t.visit_mail, loaded.keep_mail, kKeepMailSize);
    std::memcpy(t.visit_original, loaded.keep_original, kKeepOriginalSize);
    std::memcpy(t.visit_diary, loaded.keep_diary, kKeepDiarySize);
    pc_save_release_loaded(&loaded);
    t.keep_valid = true;
    return true;
}

// Returns 1 when travel can go on, 23 for no town, 17 for an invalid one, 9 for the current town
// and 2 for other read errors. A visitor's target is the main save, not the card B path; `out` is
// 0 for a visitor and 1 otherwise.
int32_t CheckStation(int32_t* out) {
    Trip& t = trip();
    pc_save_prepare_paths();
    const bool visitor = is_visitor();
    if (out != nullptr) *out = visitor ? 0 : 1;
    if (!visitor && !t.destination_selected && !pc_card_b_pick_first()) {
        OSReport("[PC] CheckStation: no destination town on Card B\n");
        return 23;
    }
    const char* path = visitor ? pc_save_main_path() : t.destination;
    uint8_t identity[12] = {};
    const int32_t r = pc_read_town_identity(path, identity);
    if (r == kResultMissing) return 23;
    if (r == kResultInvalid) return 17;
    if (r != kResultOk) return 2;
    if (!game().mLd_is_town_id(land_id_of(identity))) return 17;
    if (game().mLd_is_this_town(identity, land_id_of(identity))) {
        OSReport("[PC] CheckStation: destination is the current town\n");
        return 9;
    }
    return 1;
}

// Once a destination exists, `out` tells which town the result concerns, 0 for home and 1 for the
// card B town: on success the one travelled to, on failure the one that could not be loaded or
// saved.
int32_t SaveStation_NextLand(int32_t* out) {
    Trip& t = trip();
    GameServices& g = game();
    t.keep_valid = false;
    const bool visitor = is_visitor();
    if (out != nullptr) *out = visitor ? 1 : 0;
    if (t.destination[0] == '\0') {
        OSReport("[PC] SaveStation_NextLand: no Card B path\n");
        return 23;
    }
    pc_save_prepare_paths();
    uint8_t* spare = g.npc_work_record();
    if (!visitor) {
        // Loading comes first so that an unusable destination is found before the player or the
        // home save is changed.
        if (!pc_load_visit_town(t.destination)) {
            OSReport("[PC] SaveStation_NextLand: failed to load Card B town\n");
            if (out != nullptr) *out = 1;
            return 17;
        }
        record_station_identities();
        std::memset(t.travel, 0, sizeof t.travel);
        uint8_t* player = g.current_player_record();
        // This copy must precede the changes to the live player below, because the failure path
        // restores the two fields from it.
        if (player != nullptr) g.player_record_copy(t.travel + kTravelPlayer, player);
        g.npc_work_record_clear();
        const int32_t chance = save_host().travel_move_out_percent();
        // At 100 or more no random number is drawn. Otherwise the draw is cut to a whole percent:
        // with a chance of 30, 0.25 gives 25 and picks a companion, 0.5 gives 50 and does not, and
        // the cleared work record is what gets copied.
        if (chance >= 100 || static_cast<int32_t>(g.random_float01() * 100.0f) < chance)
            g.npc_pick_travel_companion(spare);
        std::memcpy(t.travel + kTravelVillager, spare, kVillagerRecordSize);
        const uint16_t word = g.random_word_mirror();
        std::memcpy(t.travel + kTravelRandomWord, &word, 2);
        seal_travel_record();
        const bool cleared = player != nullptr && g.current_player_no() < 4;
        // These changes are made before the save so that the home town is written with them. They
        // apply to residents only.
        if (cleared) {
            player[kPlayerTravelByte] = 0;
            set_u32(player + kPlayerResetWord, 0);
            // The house's size as its player leaves: on the way back, what the player paid off
            // the loan in the other town counts only while the house has stayed as it was.
            g.house_snapshot_size(g.current_player_no());
        }
        // The trip is settled only when this save succeeds; until then start_cond keeps its value.
        if (write_without_day_items(pc_save_home_town)) {
            home_state().start_cond = 3;
            if (out != nullptr) *out = 1;
            return 0;
        }
        if (cleared) {
            // Puts back the two fields cleared for the save, since the player stays at home after
            // a failure.
            player[kPlayerTravelByte] = t.travel[kTravelPlayer + kPlayerTravelByte];
            set_u32(player + kPlayerResetWord, u32_at(t.travel + kTravelPlayer + kPlayerResetWord));
        }
        g.npc_work_record_clear();
        t.keep_valid = false;
        OSReport("[PC] SaveStation_NextLand: failed to save home town\n");
        return 2;
    }

    // The return leg updates the travel record in place, so the random word stored on the way out
    // survives. The visited town is written before home is loaded, and a failed save therefore
    // ends here with no kept town.
    record_station_identities();
    uint8_t* player = g.current_player_record();
    if (player != nullptr) {
        g.npc_work_record_prepare_return(spare, 0);
        g.player_record_copy(t.travel + kTravelPlayer, player);
        std::memcpy(t.travel + kTravelVillager, spare, kVillagerRecordSize);
        seal_travel_record();
    }
    if (!write_without_day_items([&] { return pc_save_town_to(t.destination); })) {
        OSReport("[PC] SaveStation_NextLand(return): failed to save visited town\n");
        return 2;
    }
    if (!pc_load_visit_town(pc_save_main_path())) {
        OSReport("[PC] SaveStation_NextLand(return): failed to load home town\n");
        if (out != nullptr) *out = 0;
        return 17;
    }
    home_state().start_cond = 4;
    if (out != nullptr) *out = 0;
    return 0;
}

// Reports 23 on each call and drops the kept town, so a following toNextLand does nothing.
int32_t SaveStation_Passport(int32_t* out) {
    if (out != nullptr && !is_visitor()) *out = 1;
    trip().keep_valid = false;
    OSReport("[PC] SaveStation_Passport: no destination town loaded; travel blocked\n");
    return 23;
}

// Performs the town change prepared by SaveStation_NextLand. The live save stays untouched until
// the kept town has a valid land id.
void toNextLand(void) {
    Trip& t = trip();
    GameServices& g = game();
    if (!t.keep_valid) return;
    uint16_t new_id;
    std::memcpy(&new_id, t.keep_save + kSaveLandInfoId, 2);
    if (!g.mLd_is_town_id(new_id)) {
        OSReport("[PC] toNextLand: invalid land_info in l_keepSave\n");
        return;
    }
    uint8_t* live = g.live_save();
    if (save_host().verbose()) {
        uint16_t old_id;
        std::memcpy(&old_id, live + kSaveLandInfoId, 2);
        OSReport("[PC] Travel transition: from=0x%04X to=0x%04X start_cond=%d\n", old_id, new_id,
                 home_state().start_cond);
    }
    // The copy below replaces the whole slot, so this word is read beforehand and written back
    // afterwards; it follows the running game, not the town.
    const uint32_t kept_word = u32_at(live + kSaveWord14);
    g.clear_town_runtime();
    std::memcpy(live, t.keep_save, kSlotSize);
    uint16_t word;
    // The mirror is kept outside the save and has to be matched to the town that has just become
    // live.
    std::memcpy(&word, live + kSaveRandomWord, 2);
    g.set_random_word_mirror(word);
    set_u32(live + kSaveWord14, kept_word);

    // The clock flag is 1 only around the clamp, then gets its former value back.
    const int32_t flag = g.clock_flag();
    g.set_clock_flag(1);
    g.clock_clamp_rtc_year();
    g.set_clock_flag(flag);
    g.rtc_now(g.clock_now_record());

    g.set_current_player_no(4);
    g.set_current_player_record(t.travel + kTravelPlayer);

    g.clock_reset_flag();
    g.event_flags_reset();
    g.event_manager_clear();
    g.npc_work_record_clear();
    g.npc_visit_state_reset();
    g.npc_visit_list_reset();
    g.quest_reset_current();
    g.town_part_buffer_clear();

    home_state().save_step = 0;
    std::memset(t.keep_save, 0, sizeof t.keep_save);
    // The kept town is used up, so a second call returns at once. Only the selected flag is
    // cleared with it, not the destination path, which the return leg needs.
    t.keep_valid = false;
    t.destination_selected = false;

    const struct {
        const void* block;
        uint32_t size;
        int32_t index;
    } visit[3] = {{t.visit_mail, kKeepMailSize, kKeepMail},
                  {t.visit_original, kKeepOriginalSize, kKeepOriginal},
                  {t.visit_diary, kKeepDiarySize, kKeepDiary}};
    bool kept = true;
    // The write stands left of && so that all three blocks are attempted; the other way round, one
    // failure would skip the rest.
    for (const auto& v : visit) kept = pc_keep_block_write(v.block, v.size, v.index) && kept;
    // A missing kept block also stops every save of this town (pc_save_town_to), so no other
    // town's storage is ever written under its name.
    if (!kept) OSReport("[PC] toNextLand: kept blocks missing; the town's letters, designs and diary not taken\n");
}

// Unpacks the travel record after the town change. The player is copied before taking a slot, and
// the villager has to be back in the work record, which toNextLand cleared, before that record is
// settled.
void pc_restore_travel_player(int32_t mode) {
    GameServices& g = game();
    uint8_t* own = g.player_own_record();
    if (own != nullptr) g.player_record_copy(own, trip().travel + kTravelPlayer);
    std::memcpy(g.npc_work_record(), trip().travel + kTravelVillager, kVillagerRecordSize);
    g.player_take_slot(own, mode);
    g.fieldmake_decode_town_blocks();
    g.npc_work_record_settle(g.npc_work_record());
}

} // extern "C"
