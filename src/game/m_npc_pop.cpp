/*
 * Decides which villagers live in the town: it fills a new town, moves one villager out of a full
 * one and moves newcomers in while there is room. The villager count, the date of the last move
 * and a bitmap of villager numbers already used sit in the save and link these steps. A move in
 * either direction stamps the date, and the next departure waits on that date. Newcomers are drawn
 * from unmarked numbers, and when none are left the bitmap restarts with just the residents
 * marked. A leaver's id is copied into the farewell state before its record is cleared, so letters
 * that could not be delivered can be tried again later.
 */
#include "game/m_lib.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_npc_pop.h"

#include "game/module_entry_points.h"
#include "game/m_clock.h"
#include "game/m_errand.h"
#include "game/m_land.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/m_time.h"
#include "game/m_town_eval.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <cstring>
#include <utility>

namespace {

bool in_list(const int32_t* list, int32_t n, int32_t value) {
    for (int32_t i = 0; i < n; i++)
        if (list[i] == value) return true;
    return false;
}

bool player_exists(int32_t k) { return !player_id_is_empty(player_record(k)); }

bool remembers(const uint8_t* record, const uint8_t* person) {
    return npc_find_player_memory(person, record + kVrMemories, kVillagerMemories) >= 0;
}

bool memory_is_empty(const uint8_t* memory) { return player_id_is_empty(memory + kPmPerson) != 0; }

// n must be at least 1, as there is no fallback for an empty list.
int32_t pick(const int32_t* candidates, int32_t n) { return candidates[random_below(n)]; }

bool villager_in_town(uint16_t id) {
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (npc_record_id(npc_town_record(i)) == id) return true;
    return false;
}

// Classes 0 and 1 may arrive, class 2 may not. Residence is not tested here, so callers that draw
// a villager add villager_in_town.
bool arrival_candidate(int32_t n, int32_t kind) {
    const uint16_t id = static_cast<uint16_t>(0xE000 + n);
    const int32_t c = npc_villager_class(n);
    return (c == 0 || c == 1) && npc_kind_of_id(id) == kind && !npc_arrival_is_marked(n);
}

bool kind_has_candidates(int32_t kind) {
    for (int32_t n = 0; n < kVillagerNumbers; n++)
        if (arrival_candidate(n, kind)) return true;
    return false;
}

// The same test as arrival_candidate without the kind; false means the bitmap has to be restarted
// before anyone can be drawn.
bool any_candidate_left() {
    for (int32_t n = 0; n < kVillagerNumbers; n++) {
        const int32_t c = npc_villager_class(n);
        if ((c == 0 || c == 1) && !npc_arrival_is_marked(n)) return true;
    }
    return false;
}

// The kind of the next arrival: of the kinds with candidates those with the fewest villagers in
// town, narrowed to the preferred kind group, one at random.
int32_t choose_arrival_kind() {
    bool allowed[kVillagerKinds];
    bool any = false;
    // The assignment inside the expression is intended: it stores each kind's result while any
    // collects them, and |= does not short-circuit, so the whole array gets filled.
    for (int32_t k = 0; k < kVillagerKinds; k++) any |= (allowed[k] = kind_has_candidates(k));
    if (!any) {
        npc_arrival_reset();
        for (bool& a : allowed) a = true;
    }
    // One more than the town can hold, so the first allowed kind replaces it.
    int32_t fewest = kTownVillagers + 1;
    for (int32_t k = 0; k < kVillagerKinds; k++)
        if (allowed[k] && npc_count_kind(k) < fewest) fewest = npc_count_kind(k);
    int32_t tied[kVillagerKinds], n = 0;
    for (int32_t k = 0; k < kVillagerKinds; k++)
        if (allowed[k] && npc_count_kind(k) == fewest) tied[n++] = k;
    if (n == 1) return tied[0];
    int32_t group_count[2] = {0, 0};
    for (int32_t i = 0; i < kTownVillagers; i++) {
        const int32_t g = npc_kind_group(npc_town_record(i)[kVidKind]);
        if (g == 0 || g == 1) group_count[g]++;
    }
    const int32_t preferred = group_count[1] >= group_count[0] ? 1 : 0;
    int32_t kept[kVillagerKinds], m = 0;
    for (int32_t i = 0; i < n; i++)
        if (npc_kind_group(tied[i]) == preferred) kept[m++] = tied[i];
    // The group only narrows a tie. If it contains none of the tied kinds, or all of them, the
    // draw is made from the full tie.
    if (m == 0 || m == n) return pick(tied, n);
    return pick(kept, m);
}

// -1 matches no slot, so outside that scene nobody is excluded.
int32_t excluded_leaver() { return common_data.save.header.scene == 27 ? npc_runtime().leave_excluded_slot : -1; }

} // namespace

// Class 0 can start in a new town or arrive later, class 1 can only arrive later, and class 2 does
// neither. For example 232 is class 0 while 233 is class 2. A number out of range also gives 0, so
// callers must keep n in range themselves.
int32_t npc_villager_class(int32_t n) {
    static constexpr int32_t kMayMoveIn[] = {5,   8,   13,  14,  15,  16,  17,  66,  88,  96,  111, 112, 113, 114,
                                             115, 116, 130, 134, 135, 136, 137, 138, 164, 167, 168, 172, 214};
    if (n < 0 || n >= kVillagerNumbers) return 0;
    if ((n >= 216 && n <= 231) || n == 233 || n == 234) return 2;
    return in_list(kMayMoveIn, sizeof kMayMoveIn / sizeof *kMayMoveIn, n) ? 1 : 0;
}

void npc_count_inc(void) {
    if (npc_villager_count() < kTownVillagers) npc_villager_count()++;
}

// The count does not drop below 5 here, matching the limit in npc_choose_leaver.
void npc_count_dec(void) {
    if (npc_villager_count() > 5) npc_villager_count()--;
}

void npc_arrival_mark(uint16_t villager_id) {
    const int32_t n = villager_id - 0xE000;
    if (!npc_id_is_villager(villager_id) || n >= kVillagerNumbers) return;
    // One bit per villager number: id 0xE00D is number 13, which is bit 5 of byte 1.
    npc_save_at(kArrivalBitmapAt)[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
}

int32_t npc_arrival_is_marked(int32_t n) {
    if (n < 0 || n >= kVillagerNumbers) return 0;
    return (npc_save_at(kArrivalBitmapAt)[n / 8] >> (n % 8)) & 1;
}

// Residents are marked again straight after the wipe; otherwise a villager already living here
// would count as a candidate.
void npc_arrival_reset(void) {
    std::memset(npc_save_at(kArrivalBitmapAt), 0, 32);
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (!npc_record_is_free(npc_town_record(i))) npc_arrival_mark(npc_record_id(npc_town_record(i)));
}

void npc_set_move_date(void) {
    PackedDate today{};
    date_from_datetime(&today, &game_clock().now);
    std::memcpy(npc_save_at(kLastMoveDateAt), &today, sizeof today);
}

// Relations are indexed by slot, so both directions are reset: what this slot holds about the
// others and what every other record holds about this slot. Otherwise a newcomer would inherit the
// standing of the slot's previous owner.
void npc_relations_reset(int32_t slot) {
    if (slot < 0 || slot >= kTownVillagers) return;
    std::memset(npc_town_record(slot) + kVrRelations, 128, kTownVillagers);
    for (int32_t i = 0; i < kTownVillagers; i++) npc_town_record(i)[kVrRelations + slot] = 128;
}

// Picks six villagers of class 0, no two of the same kind. The count is set to 6 before any are
// chosen, so this relies on each kind having at least one class 0 villager.
void npc_new_town(void) {
    npc_villager_count() = 6;
    npc_travel_ready_index() = 255;
    // This date means no move yet. npc_daily_departure stops on it, so nobody leaves that way
    // until npc_set_move_date has stored a real day.
    const PackedDate none{0xFFFF, 255, 255};
    std::memcpy(npc_save_at(kLastMoveDateAt), &none, sizeof none);
    npc_id_clear(npc_save_at(kDepartedVillagerAt));
    for (int32_t i = 0; i < kTownVillagers; i++) npc_record_clear(npc_town_record(i));

    int32_t numbers[kVillagerNumbers];
    for (int32_t i = 0; i < kVillagerNumbers; i++) numbers[i] = i;
    // Swapping random pairs keeps the array a permutation, so no villager can be chosen twice.
    for (int32_t i = 0; i < kVillagerNumbers; i++) {
        const int32_t a = random_below(kVillagerNumbers);
        const int32_t b = random_below(kVillagerNumbers);
        std::swap(numbers[a], numbers[b]);
    }
    bool kind_taken[kVillagerKinds] = {};
    int32_t slot = 0;
    for (int32_t i = 0; i < kVillagerNumbers && slot < 6; i++) {
        const int32_t n = numbers[i];
        const uint16_t id = static_cast<uint16_t>(0xE000 + n);
        const int32_t kind = npc_kind_of_id(id);
        // The kind's range is tested before kind_taken is indexed; keep that order.
        if (npc_villager_class(n) != 0 || kind < 0 || kind >= kVillagerKinds || kind_taken[kind]) continue;
        kind_taken[kind] = true;
        npc_record_fill(npc_town_record(slot), id);
        npc_arrival_mark(id);
        npc_relations_reset(slot);
        slot++;
    }
    npc_set_id_byte(npc_town_record(0), kTownVillagers);
}

// Each entry starts with a 16-bit id, followed from byte 4 by four 32-bit values that are narrowed
// to the four record bytes starting at kVrHomeBlockX. An entry whose id is not a villager leaves
// its slot cleared. The villager count and the arrival bitmap are not updated here.
void npc_town_from_list(const uint8_t* list) {
    if (list == nullptr) return;
    for (int32_t i = 0; i < kTownVillagers; i++) {
        const uint8_t* entry = list + kNpcListEntryBytes * i;
        uint8_t* record = npc_town_record(i);
        npc_record_clear(record);
        const uint16_t id = u16_at(entry);
        if (!npc_id_is_villager(id)) continue;
        npc_record_fill(record, id);
        record[kVrHomeByte] = 0;
        for (int32_t k = 0; k < 4; k++) {
            int32_t v;
            std::memcpy(&v, entry + 4 + 4 * k, 4);
            record[kVrHomeBlockX + k] = static_cast<uint8_t>(v);
        }
    }
}

// Writes a slot to *index only while it still holds 255, so an earlier choice stands. Villagers
// who remember every existing player come first, then those in the some list, then a random
// occupied slot. With no players, or five or fewer villagers, nothing is chosen.
void npc_choose_leaver(uint8_t* index, uint8_t* records, int32_t excluded) {
    if (index == nullptr || records == nullptr || npc_villager_count() <= 5 || *index != 255) return;
    int32_t players[4], np = 0;
    for (int32_t k = 0; k < 4; k++)
        if (player_exists(k)) players[np++] = k;
    if (np == 0) return;
    int32_t all[kTownVillagers], some[kTownVillagers], na = 0, ns = 0;
    for (int32_t i = 0; i < kTownVillagers; i++) {
        const uint8_t* record = records + kVillagerRecordBytes * i;
        if (npc_record_is_free(record) || i == excluded) continue;
        // Counting stops at the first player the villager does not remember. With three players,
        // remembering the first and third gives 1.
        int32_t known = 0;
        while (known < np && remembers(record, player_record(players[known]))) known++;
        if (known == np) all[na++] = i;
        if (known >= 1) some[ns++] = i;
    }
    int32_t chosen = -1;
    if (na > 0) {
        chosen = pick(all, na);
    } else if (ns > 0) {
        chosen = pick(some, ns);
    } else {
        const int32_t count = npc_villager_count();
        if (count < 2 || count > 16) return;
        // n counts down over occupied slots, so n = 2 lands on the third one. If that slot is
        // excluded, n goes below zero and the next occupied slot is taken, which is why the test
        // is n <= 0.
        int32_t n = random_below(count - 1);
        for (int32_t i = 0; i < kTownVillagers && chosen < 0; i++) {
            if (npc_record_is_free(records + kVillagerRecordBytes * i)) continue;
            if (n <= 0 && i != excluded) chosen = i;
            n--;
        }
    }
    if (chosen >= 0) *index = static_cast<uint8_t>(chosen);
}

// Compares each eligible villager with the best so far and returns a slot, or -1 when nobody
// qualifies. Free slots, the villager already marked ready to travel and the excluded slot are
// passed over.
int32_t npc_choose_leaving(int32_t excluded) {
    int32_t best = -1;
    int32_t tie[kTownVillagers], nt = 0;
    for (int32_t p = 0; p < kTownVillagers; p++) {
        const uint8_t* rp = npc_town_record(p);
        if (npc_record_is_free(rp) || p == npc_travel_ready_index() || p == excluded) continue;
        if (best < 0) {
            best = p;
            tie[0] = p;
            nt = 1;
            continue;
        }
        const uint8_t* rq = npc_town_record(best);
        const uint16_t mp = u16_at(rp + kVrMovingCounter), mq = u16_at(rq + kVrMovingCounter);
        // The top three bits of the moving counter are compared only with zero, and zero wins. If
        // both are nonzero, the smaller low 13 bits win: 0x4003 beats 0x2005 because 3 is less
        // than 5.
        const int32_t sp = mp >> 13, sq = mq >> 13;
        int32_t verdict = 0; // 1 p wins, -1 p loses, 0 tie
        if (sp == 0 && sq != 0) {
            verdict = 1;
        } else if (sp != 0 && sq == 0) {
            verdict = -1;
        } else if (sp != 0 && (mp & 0x1FFF) != (mq & 0x1FFF)) {
            verdict = (mp & 0x1FFF) < (mq & 0x1FFF) ? 1 : -1;
        }
        // Still level, so the villager with fewer player memories leaves, then the one with fewer
        // letters, then the one whose kind is more common in town. A less common kind leaves the
        // verdict at 0, and p joins the tie.
        if (verdict == 0) {
            const int32_t ap = npc_memory_count(rp), aq = npc_memory_count(rq);
            const int32_t lp = npc_memory_count_letters(rp), lq = npc_memory_count_letters(rq);
            if (ap != aq) {
                verdict = ap < aq ? 1 : -1;
            } else if (lp != lq) {
                verdict = lp < lq ? 1 : -1;
            } else if (npc_count_kind(rp[kVidKind]) > npc_count_kind(rq[kVidKind])) {
                verdict = 1;
            }
        }
        // A win discards the whole tie list, since its entries were only level with the villager
        // just beaten.
        if (verdict > 0) {
            best = p;
            tie[0] = p;
            nt = 1;
        } else if (verdict == 0) {
            tie[nt++] = p;
        }
    }
    if (nt == 0) return -1;
    return nt == 1 ? tie[0] : pick(tie, nt);
}

// Moves one villager out when all slots are occupied and at least 10 days have passed since the
// last move in either direction.
void npc_daily_departure(void) {
    PackedDate last;
    std::memcpy(&last, npc_save_at(kLastMoveDateAt), sizeof last);
    if (npc_count() != kTownVillagers || last.year == 0xFFFF || last.month == 255 || last.day == 255) return;
    RtcDateTime from{};
    date_from_ymd(&from, &last);
    if (rtc_days_between(&from, &game_clock().now) < 10) return;
    const int32_t leaver = npc_choose_leaving(excluded_leaver());
    if (leaver < 0 || npc_record_is_free(npc_town_record(leaver))) return;
    uint8_t* record = npc_town_record(leaver);
    // The house removal and the farewell both read the record, so they must run before
    // npc_record_clear.
    npc_house_remove(record);
    npc_farewell_prepare(record);
    npc_farewell_send();
    npc_record_clear(record);
    npc_count_dec();
    npc_set_move_date();
}

// Moves at most one villager in per call. The tests run from a random roll to the elapsed time to
// how well the current player is known, and each failure returns without changing the population.
void npc_daily_arrival(void) {
    if (npc_villager_count() >= kTownVillagers) return;
    // Points into the save itself, so assigning through check stores the time of the last check.
    RtcDateTime* check = reinterpret_cast<RtcDateTime*>(npc_save_at(kNpcSaveMoveInCheck));
    const RtcDateTime now = game_clock().now;
    // With no time stored yet, this call only starts the wait.
    if (check->year == 0xFFFF) {
        *check = now;
        return;
    }
    static constexpr int32_t kChance[7] = {40, 50, 60, 70, 80, 90, 100};
    const int32_t rank = town_eval_rank();
    // The rank is clamped to 0-6, giving a chance from 40 to 100 percent.
    const int32_t chance = kChance[rank < 0 ? 0 : (rank > 6 ? 6 : rank)];
    if (random_below(100) >= chance) return;
    int32_t minutes = rtc_minutes_between(&now, check);
    // The distance counts in both directions, so a clock set back by a day or more also meets the
    // 1440 minutes, which is 24 hours.
    if (minutes < 0) minutes = -minutes;
    if (minutes < 1440 || mLd_player_is_visitor()) return;
    const uint8_t* player = common_data.rt.player_record;
    if (player == nullptr) return;
    int32_t knowing = 0;
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (!npc_record_is_empty(npc_town_record(i)) && remembers(npc_town_record(i), player)) knowing++;
    // Everyone in town must remember the current player: with 8 villagers and 7 who do, nobody
    // moves in.
    if (knowing < npc_villager_count()) return;

    // The check time is renewed only after all the tests above have passed, so a failed roll does
    // not restart the 24-hour wait.
    if (!any_candidate_left()) npc_arrival_reset();
    *check = now;
    const int32_t kind = choose_arrival_kind();
    const int32_t slot = npc_first_free(npc_town_record(0), kTownVillagers);
    if (slot < 0) return;
    uint8_t* record = npc_town_record(slot);
    npc_record_clear(record);
    npc_relations_reset(slot);
    int32_t candidates[kVillagerNumbers], n = 0;
    for (int32_t v = 0; v < kVillagerNumbers; v++)
        if (arrival_candidate(v, kind) && !villager_in_town(static_cast<uint16_t>(0xE000 + v))) candidates[n++] = v;
    if (n == 0) return;
    const uint16_t id = static_cast<uint16_t>(0xE000 + pick(candidates, n));
    npc_record_fill(record, id);
    // Marking keeps this villager from being drawn again until the bitmap restarts, even after
    // moving out.
    npc_arrival_mark(id);
    record[kVrNewlyArrived] = 1;
    npc_set_id_byte(record, 1);
    npc_count_inc();
    npc_set_move_date();
}

// Tries the kinds in random order and takes a random candidate from the first kind that has one.
// It marks the villager as used but fills no record and leaves the count alone. On 0, *villager_id
// is unchanged.
int32_t npc_pick_new_villager(uint16_t* villager_id) {
    if (villager_id == nullptr) return 0;
    if (!any_candidate_left()) npc_arrival_reset();
    int32_t kinds[kVillagerKinds] = {0, 1, 2, 3, 4, 5};
    for (int32_t i = 0; i < 6; i++) {
        const int32_t a = random_below(kVillagerKinds);
        const int32_t b = random_below(kVillagerKinds);
        std::swap(kinds[a], kinds[b]);
    }
    for (int32_t kind : kinds) {
        int32_t candidates[kVillagerNumbers], n = 0;
        for (int32_t v = 0; v < kVillagerNumbers; v++)
            if (arrival_candidate(v, kind) && !villager_in_town(static_cast<uint16_t>(0xE000 + v))) candidates[n++] = v;
        if (n == 0) continue;
        *villager_id = static_cast<uint16_t>(0xE000 + pick(candidates, n));
        npc_arrival_mark(*villager_id);
        return 1;
    }
    return 0;
}

void npc_forget_departed(void) {
    for (int32_t i = 0; i < kTownVillagers; i++)
        for (int32_t m = 0; m < kVillagerMemories; m++) {
            uint8_t* memory = npc_memory(npc_town_record(i), m);
            // Only memories of people from this town are tested against the four player records;
            // memories of visitors from other towns are kept.
            if (memory_is_empty(memory) || !mLd_is_this_town(memory + 8, u16_at(memory + 0x12))) continue;
            bool player = false;
            for (int32_t k = 0; k < 4 && !player; k++) player = player_id_equal(memory, player_record(k)) != 0;
            if (!player) npc_memory_clear(memory, 1);
        }
}

// The writer is handed the saved 14-byte id, not a full record, because the record may already be
// cleared when a letter is retried. It must not read past those bytes.
int32_t (*npc_farewell_writer)(const uint8_t* villager_id, int32_t player) = npc_farewell_letter;

NpcFarewell& npc_farewell(void) {
    static NpcFarewell farewell{};
    return farewell;
}

void npc_farewell_clear(void) {
    npc_id_clear(npc_farewell().villager_id);
    npc_farewell().players = 0;
}

// Replaces any farewell still pending. Each existing player gets one bit, so players 0 and 2 give
// 5.
void npc_farewell_prepare(const uint8_t* record) {
    if (record == nullptr) return;
    std::memcpy(npc_farewell().villager_id, record, 14);
    npc_farewell().players = 0;
    for (int32_t k = 0; k < 4; k++)
        if (player_exists(k)) npc_farewell().players |= static_cast<uint8_t>(1u << k);
}

// A player's bit is cleared only when the writer reports success, so a later call retries just the
// letters that failed. Once no bits remain, the villager id is cleared too.
void npc_farewell_send(void) {
    NpcFarewell& f = npc_farewell();
    if (f.players == 0) return;
    for (int32_t k = 0; k < 4; k++)
        if ((f.players >> k) & 1)
            if (npc_farewell_writer(f.villager_id, k)) f.players &= static_cast<uint8_t>(~(1u << k));
    if (f.players == 0) npc_farewell_clear();
}

void npc_population_services(MessageServices& s) {
    s.npc_forget_departed_players = npc_forget_departed;
    s.npc_move_out_check = npc_daily_departure;
    s.npc_move_in_step = npc_daily_arrival;
    s.npc_homes_refresh = npc_place_houses;
    s.npc_new_town_setup = [](int32_t) { npc_new_town(); };
    s.npc_records_from_list = npc_town_from_list;
    // The third argument is dropped and -1 passed instead, so choices made through the table
    // exclude no slot.
    s.npc_choose_slot = [](uint8_t* slot, uint8_t* records, int32_t) { npc_choose_leaver(slot, records, -1); };
    s.npc_departed_letters_send = npc_farewell_send;
    s.npc_departed_record_clear = npc_farewell_clear;
    s.npc_work_record_settle = [](uint8_t*) { npc_arrive_from_record(); };
}
