// The day's walkers: a third of the villagers walk out to the landmark, another villager's home
// block, a free block or their own home.
#include "game/m_lib.h"
#include "game/module_entry_points.h"
#include "game/m_clock.h"
#include "game/m_errand.h"
#include "game/m_field_info.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/svc_messages.h"

#include <cmath>
#include <cstring>

namespace {

// Keeps up to five villagers walking and gives each a block to walk to. npc_walkers_start clears
// the entries, picks the first villagers and stores two shared destinations in walker_values, at
// the indexes named here; npc_walker_restart reads them, so it has to come later. The restart
// alone fills an entry's column and row. Both mark town slots in the walker_used mask, which keeps
// a villager out of the draw until no other candidate is left.
enum : int32_t { kLandmarkColumn = 15, kLandmarkRow, kHomeColumn, kHomeRow };

// The empty id marks the entry as free for npc_walker_restart, and slot -1 keeps it out of the
// home and mask scans. walker_used is left alone, so a finished villager still counts as used.
void clear_walker(NpcWalker& w) {
    npc_id_clear(w.villager_id);
    w.slot = -1;
    w.active = 5;
    w.choice = 4;
    w.column = 0;
    w.row = 0;
    w.status[0] = 2;
    w.status[1] = 4;
}

// A period without choices gives null too, so callers never draw from a count of 0.
const NpcWalkEntry* walk_entry(const uint8_t* record) {
    const NpcWalkEntry* e = npc_walk_entry_at(npc_walk_schedule(record[kVidKind]), game_clock().day_seconds);
    return e != nullptr && e->count > 0 ? e : nullptr;
}

// A villager slot at random among the non-empty records outside the used mask (with a walking
// choice now when asked), or -1.
int32_t choose_villager(bool need_choices) {
    int32_t candidates[kTownVillagers], n = 0;
    for (int32_t i = 0; i < kTownVillagers; i++) {
        const uint8_t* record = npc_town_record(i);
        if (npc_record_is_empty(record) || ((npc_runtime().walker_used >> i) & 1)) continue;
        if (need_choices && walk_entry(record) == nullptr) continue;
        candidates[n++] = i;
    }
    return n == 0 ? -1 : candidates[random_below(n)];
}

void set_walker(NpcWalker& w, int32_t slot) {
    const uint8_t* record = npc_town_record(slot);
    std::memcpy(w.villager_id, record, 14);
    w.slot = slot;
    w.active = 1;
    const NpcWalkEntry* e = walk_entry(record);
    // Choice 3, the villager's own home, covers one drawn by choose_villager(false) while it has
    // no walk period.
    w.choice = e != nullptr ? e->choices[random_below(e->count)] : 3;
    npc_runtime().walker_used |= static_cast<uint16_t>(1u << slot);
}

bool block_of(const float* position, int32_t* column, int32_t* row) {
    *column = static_cast<int32_t>(std::floor(position[0] / 640.0f));
    *row = static_cast<int32_t>(std::floor(position[2] / 640.0f));
    return true;
}

// One coordinate out of range replaces both: (0, 5) becomes (4, 3).
void checked(int32_t* column, int32_t* row) {
    if (*column < 1 || *column > 6 || *row < 1 || *row > 7) {
        *column = 4;
        *row = 3;
    }
}

// Prefers a home block that no current walker lives in; with none left, it draws a column and a
// row that no villager's home uses.
void choose_home_block(int32_t* column, int32_t* row) {
    const NpcRuntime& rt = npc_runtime();
    int32_t candidates[kTownVillagers], n = 0;
    bool column_used[7] = {}, row_used[8] = {};
    for (int32_t i = 0; i < kTownVillagers; i++) {
        const uint8_t* record = npc_town_record(i);
        if (!npc_id_is_villager(npc_record_id(record)) || !npc_has_home(record)) continue;
        const int32_t c = record[kVrHomeBlockX], r = record[kVrHomeBlockZ];
        if (c < 7) column_used[c] = true;
        if (r < 8) row_used[r] = true;
        bool walker_home = false;
        for (const NpcWalker& w : rt.walkers) {
            if (w.slot < 0) continue;
            const uint8_t* own = npc_town_record(w.slot);
            walker_home |= own[kVrHomeBlockX] == c && own[kVrHomeBlockZ] == r;
        }
        if (!walker_home) candidates[n++] = i;
    }
    if (n > 0) {
        const uint8_t* record = npc_town_record(candidates[random_below(n)]);
        *column = record[kVrHomeBlockX];
        *row = record[kVrHomeBlockZ];
    } else {
        int32_t columns[5], rows[6], nc = 0, nr = 0;
        for (int32_t c = 1; c <= 5; c++)
            if (!column_used[c]) columns[nc++] = c;
        for (int32_t r = 1; r <= 6; r++)
            if (!row_used[r]) rows[nr++] = r;
        *column = nc > 0 ? columns[random_below(nc)] : 0;
        *row = nr > 0 ? rows[random_below(nr)] : 0;
        // Column 0 means that homes use all of columns 1-5. A row of 0 passes here and is caught
        // by checked below.
        if (*column < 1 || *column > 5) {
            *column = 4;
            *row = 3;
        }
    }
    checked(column, row);
}

} // namespace

bool npc_random_free_block(int32_t* column, int32_t* row) {
    bool marked[8][8] = {};
    int32_t count = 0;
    for (int32_t i = 0; i < kTownVillagers; i++) {
        if (npc_record_is_empty(npc_town_record(i))) continue;
        int32_t c, r;
        block_of(npc_runtime().homes[i].current, &c, &r);
        // Skipping marked blocks makes count the number of distinct blocks: four villagers in
        // three blocks leave 27 of the 30 to draw from.
        if (c < 1 || c > 5 || r < 1 || r > 6 || marked[r][c]) continue;
        marked[r][c] = true;
        count++;
    }
    *column = 3;
    *row = 4;
    int32_t n = random_below(30 - count);
    for (int32_t r = 1; r <= 6; r++)
        for (int32_t c = 1; c <= 5; c++) {
            if (marked[r][c]) continue;
            if (n-- == 0) {
                *column = c;
                *row = r;
                return true;
            }
        }
    return false;
}

void npc_walkers_start(void) {
    NpcRuntime& rt = npc_runtime();
    for (NpcWalker& w : rt.walkers) clear_walker(w);
    rt.walker_used = 0;
    std::memset(rt.walker_values, 0, sizeof rt.walker_values);
    // Rounded down and capped by the number of entries: 8 villagers give 2 walkers, 2 give none.
    const int32_t walkers = *npc_save_at(kVillagerCountAt) / 3;
    for (int32_t i = 0; i < walkers && i < kNpcWalkers; i++) {
        const int32_t slot = choose_villager(true);
        if (slot < 0) break;
        set_walker(rt.walkers[i], slot);
    }
    int32_t column, row;
    if (!field_find_block_of_kind(&column, &row, 4)) {
        column = 4;
        row = 3;
    }
    rt.walker_values[kLandmarkColumn] = column;
    rt.walker_values[kLandmarkRow] = row;
    // Has to follow the set_walker calls, as it leaves out the home blocks of the walkers chosen
    // above.
    choose_home_block(&column, &row);
    rt.walker_values[kHomeColumn] = column;
    rt.walker_values[kHomeRow] = row;
}

int32_t npc_walker_restart(NpcWalker* finished) {
    NpcRuntime& rt = npc_runtime();
    if (finished != nullptr) clear_walker(*finished);
    NpcWalker* w = nullptr;
    for (NpcWalker& candidate : rt.walkers)
        if (npc_record_is_empty(candidate.villager_id)) {
            w = &candidate;
            break;
        }
    if (w == nullptr) return -1;
    clear_walker(*w);
    int32_t slot = choose_villager(false);
    // With no unused villager left, the mask is rebuilt from the entries still walking and the
    // draw repeated, so finished villagers, even the latest, can be drawn again.
    if (slot < 0) {
        rt.walker_used = 0;
        for (const NpcWalker& other : rt.walkers)
            if (other.slot >= 0) rt.walker_used |= static_cast<uint16_t>(1u << other.slot);
        slot = choose_villager(false);
    }
    if (slot < 0) return -1;
    set_walker(*w, slot);
    int32_t column = 4, row = 3;
    switch (w->choice) {
    case 0:
        column = rt.walker_values[kLandmarkColumn];
        row = rt.walker_values[kLandmarkRow];
        break;
    case 1:
        column = rt.walker_values[kHomeColumn];
        row = rt.walker_values[kHomeRow];
        break;
    case 2: npc_random_free_block(&column, &row); break;
    case 3:
        column = npc_town_record(slot)[kVrHomeBlockX];
        row = npc_town_record(slot)[kVrHomeBlockZ];
        break;
    default: break;
    }
    // A stored home block of 255 is out of range and becomes (4, 3). The limits also let both
    // values fit the entry's bytes.
    checked(&column, &row);
    w->column = static_cast<uint8_t>(column);
    w->row = static_cast<uint8_t>(row);
    return slot;
}

const NpcWalker* npc_walker_of(const uint8_t* villager_id) {
    // Free entries are skipped before the comparison, so an empty id finds no walker. The result
    // points into the runtime, where a restart can change the entry.
    for (const NpcWalker& w : npc_runtime().walkers)
        if (!npc_record_is_empty(w.villager_id) && npc_id_equal(w.villager_id, villager_id)) return &w;
    return nullptr;
}

void npc_walker_status(const uint8_t* villager_id, uint8_t* status, uint8_t* state) {
    const NpcWalker* w = npc_walker_of(villager_id);
    // A newly set walker has status 2 and state 4, so it is the status that tells it from a
    // villager without an entry.
    if (status != nullptr) *status = w != nullptr ? w->status[0] : 5;
    if (state != nullptr) *state = w != nullptr ? w->status[1] : 4;
}

int32_t* npc_walker_value_ptr(void) { return npc_runtime().walker_values; }
