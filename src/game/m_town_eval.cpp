/*
 * Rates the town from what lies in its blocks and keeps a streak of days at the top rank. Each
 * block's trees, flowers, weeds and litter are counted, the blocks' values add up to a score, and
 * the score gives a rank from 0 to 6. Both town_eval_update and town_eval_advice end in store,
 * which also moves the streak; the plain getters only return what was last stored. The litter flag
 * and the streak live in the save, while score and rank start at 0 until one of those two has run.
 */
#include "game/m_town_eval.h"

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_growth_place.h"
#include "game/m_lib.h"
#include "game/m_time.h"
#include "static/debug/gfxprint.h"
#include "static/gamemath/gamemath.h"

#include <cstring>

namespace {

// Byte offsets into save.town_dates and save.pending.
constexpr uint32_t kLitterFlag = 0x21394 - 0x21322;
constexpr uint32_t kStreak = 0x24178 - 0x24160;
// The order is the priority: compute_score lets a lower value replace a higher one.
constexpr int32_t kAdviceLitter = 0, kAdviceFewTrees = 1, kAdviceManyTrees = 2, kAdviceWeeds = 3, kAdviceNone = 4;

int32_t score_now = 0;
int32_t rank_now = 0;
// The last score's totals for the debug display.
int32_t debug_trees = 0, debug_flowers = 0, debug_weeds = 0, debug_fair = 0, debug_other = 0;

// Used to pick among equal blocks in one pass. The odds are uneven: of three candidates the first
// stays with 4/9, the second with 2/9 and the third with 3/9.
bool one_in_three(void) { return random_below(3) == 1; }

struct BlockCounts {
    int32_t trees, flowers, weeds, litter;
};

bool is_litter(uint16_t c) { return c >= 0x250E && c <= 0x2510; }

BlockCounts count_block(int32_t b, const DropOffArea& area) {
    BlockCounts k{};
    const uint16_t* items = common_data.save.town_items[b];
    const int32_t column = b % 5 + 1, row = b / 5 + 1;
    const bool drop_block = area.items != nullptr && area.column == column && area.row == row;
    for (int32_t u = 0; u < 256; u++) {
        const uint16_t c = items[u];
        if (growth_is_tree(c))
            k.trees++;
        else if (c >= 2108 && c <= 2125)
            k.flowers++;
        else if (c >= 8 && c <= 10)
            k.weeds++;
        else if (is_litter(c)) {
            const int32_t x = u & 15, z = u >> 4;
            // Litter in the 5 by 5 units that end at the drop-off's x and z is not counted; with
            // area.x at 9, x runs from 5 to 9.
            const bool in_window = drop_block && x >= area.x - 4 && x <= area.x && z >= area.z - 4 && z <= area.z;
            if (!in_window) k.litter++;
        }
    }
    return k;
}

DropOffArea find_area(void) {
    // The null items pointer stays if the field is not ready, and count_block then excludes no
    // window.
    DropOffArea area{-1, 0, 0, 0, nullptr};
    if (field_is_ready()) drop_off_find(&area);
    return area;
}

// Total litter; the block chosen (first, then each later one at chance 1/3).
int32_t count_litter(int32_t* litter_block) {
    const DropOffArea area = find_area();
    int32_t total = 0;
    *litter_block = -1;
    for (int32_t b = 0; b < kTownBlocks; b++) {
        const int32_t l = count_block(b, area).litter;
        if (l == 0) continue;
        total += l;
        if (*litter_block < 0 || one_in_three()) *litter_block = b;
    }
    return total;
}

struct Advice {
    int32_t value = kAdviceNone;
    int32_t block = -1;
    int32_t landmark[5];
};

bool landmark_block(const Advice& a, int32_t b) {
    for (int32_t i = 0; i < 5; i++)
        if (a.landmark[i] == b) return true;
    return false;
}

// A null advice skips the search for a problem block and leaves only the scoring.
int32_t compute_score(Advice* advice) {
    const DropOffArea area = find_area();
    int32_t good = 0, fair = 0, litter_total = 0, litter_block = -1;
    debug_trees = debug_flowers = debug_weeds = 0;
    for (int32_t b = 0; b < kTownBlocks; b++) {
        const BlockCounts k = count_block(b, area);
        debug_trees += k.trees;
        debug_flowers += k.flowers;
        debug_weeds += k.weeds;
        // Flowers make up for weeds one for one, and a single piece of litter costs the block its
        // value. 12 to 14 trees make it good, 9 to 11 or 15 to 17 fair, and any other count gives
        // nothing.
        if (k.litter == 0 && k.weeds - k.flowers <= 2) {
            static constexpr int32_t kValue[5] = {0, 1, 2, 1, 0};
            const int32_t v = kValue[town_eval_tree_step(k.trees)];
            good += v == 2;
            fair += v == 1;
        }
        if (k.litter > 0) {
            litter_total += k.litter;
            if (litter_block < 0 || one_in_three()) litter_block = b;
        }
        if (advice == nullptr) continue;
        // Only problems at least as urgent as the one already found are tried. A more urgent one
        // replaces it at once, an equal one by chance. Litter never holds here, as it is settled
        // from the total after the loop.
        for (int32_t i = 0; i <= advice->value && i < kAdviceNone; i++) {
            bool holds = false;
            if (i == kAdviceFewTrees) holds = k.trees <= 8;
            if (i == kAdviceManyTrees) holds = k.trees >= 17;
            if (i == kAdviceWeeds) holds = k.weeds - k.flowers >= 5;
            // Row 6 and the landmark blocks get no advice about trees, but they can still get it
            // about weeds.
            if ((i == kAdviceFewTrees || i == kAdviceManyTrees) && (b / 5 + 1 == 6 || landmark_block(*advice, b)))
                holds = false;
            if (!holds) continue;
            if (i < advice->value || one_in_three()) {
                advice->value = i;
                advice->block = b;
            }
            break;
        }
    }
    debug_fair = fair;
    debug_other = kTownBlocks - fair - good;
    // Five pieces in the whole town override everything else: the score is 0 and litter becomes
    // the advice, whatever the loop chose.
    if (litter_total >= 5) {
        town_eval_litter_flag() = 1;
        if (advice != nullptr) {
            advice->value = kAdviceLitter;
            advice->block = litter_block;
        }
        return 0;
    }
    // Two fair blocks are worth one good one, rounded down: 10 good and 5 fair give 12, which is
    // rank 4.
    return good + fair / 2;
}

RtcDateTime* streak_date(void) { return reinterpret_cast<RtcDateTime*>(common_data.save.pending + kStreak); }
int32_t* streak_count(void) { return reinterpret_cast<int32_t*>(common_data.save.pending + kStreak + 8); }

void streak_step(int32_t rank) {
    if (rank != 6) {
        town_eval_reset_streak();
        return;
    }
    const RtcDateTime& now = game_clock().now;
    RtcDateTime* date = streak_date();
    // A stored date later than now means the clock was set back, so the streak starts over at 0 as
    // it does with an empty date.
    if (rtc_equal_fields(date, &kRtcEmpty, kRtcAll) || rtc_compare(date, &now) == -1) {
        *date = now;
        *streak_count() = 0;
        return;
    }
    const int32_t d = rtc_days_between(date, &now);
    // A second call on the same day changes nothing. Otherwise the whole gap is added, up to 15: a
    // count of 12 after 5 days becomes 15.
    if (d <= 0) return;
    *date = now;
    *streak_count() = *streak_count() + d < 15 ? *streak_count() + d : 15;
}

void store(int32_t score) {
    score_now = score;
    rank_now = town_eval_rank_of(score);
    streak_step(rank_now);
}

} // namespace

uint8_t& town_eval_litter_flag(void) { return common_data.save.town_dates[kLitterFlag]; }

// Gives the first step whose limit is not exceeded. All 256 units of a block can be trees, which
// is above the last limit and ends at the final return.
int32_t town_eval_tree_step(int32_t trees) {
    static constexpr int32_t kSteps[5] = {8, 11, 14, 17, 255};
    for (int32_t i = 0; i < 5; i++)
        if (trees <= kSteps[i]) return i;
    return 4;
}

int32_t town_eval_rank_of(int32_t score) {
    static constexpr int32_t kSteps[7] = {0, 2, 4, 7, 12, 16, 255};
    for (int32_t i = 0; i < 7; i++)
        if (score <= kSteps[i]) return i;
    return 6;
}

void town_eval_update(void) {
    int32_t score = 0;
    // The flag is set at five pieces but cleared only when none is left. Until then the score
    // stays 0, which also resets the streak through store.
    if (town_eval_litter_flag()) {
        int32_t block;
        if (count_litter(&block) == 0) {
            town_eval_litter_flag() = 0;
            score = compute_score(nullptr);
        }
    } else {
        score = compute_score(nullptr);
    }
    store(score);
}

int32_t town_eval_advice(int32_t* rank, int32_t* column, int32_t* row) {
    Advice advice;
    static constexpr uint32_t kLandmarks[5] = {0x4, 0x8000, 0x20, 0x1, 0x20000};
    int32_t columns[5], rows[5];
    field_find_blocks_of_kind(columns, rows, kLandmarks, 5);
    // A landmark that is not found reads as (0, 0), outside the town blocks.
    for (int32_t i = 0; i < 5; i++) {
        // Turns a 1-based column and row into a block index: column 2, row 3 gives 2 * 5 + 1 = 11.
        // The -1 matches no block.
        const int32_t c = columns[i], r = rows[i];
        advice.landmark[i] = c >= 1 && c <= 5 && r >= 1 && r <= 6 ? (r - 1) * 5 + (c - 1) : -1;
    }
    int32_t score = 0;
    bool done = false;
    if (town_eval_litter_flag()) {
        int32_t block;
        if (count_litter(&block) > 0) {
            advice.value = kAdviceLitter;
            advice.block = block;
            done = true;
        } else {
            town_eval_litter_flag() = 0;
        }
    }
    if (!done) score = compute_score(&advice);
    store(score);
    // Comes after store, because a town at rank 6 can still have a problem block, and that ends
    // the streak too.
    if (advice.value != kAdviceNone) town_eval_reset_streak();
    if (rank != nullptr) *rank = rank_now;
    // Without a problem block, column and row are 0, which is no town block.
    if (column != nullptr) *column = advice.block >= 0 ? advice.block % 5 + 1 : 0;
    if (row != nullptr) *row = advice.block >= 0 ? advice.block / 5 + 1 : 0;
    return advice.value;
}

int32_t town_eval_rank(void) { return rank_now; }
int32_t town_eval_score(void) { return score_now; }
int32_t town_eval_streak_done(void) { return *streak_count() >= 15; }
int32_t town_eval_streak_count(void) { return *streak_count(); }

// The empty date makes the next reading at rank 6 start a new streak at 0, so 15 more days are
// needed.
void town_eval_reset_streak(void) {
    *streak_date() = kRtcEmpty;
    *streak_count() = 0;
}

void town_eval_debug_print(gfxprint* printer) {
    gfxprint_set_rgba(printer, 240, 50, 150, 255);
    gfxprint_move_to_cell(printer, 3, 14);
    gfxprint_format(printer, "%04d %04d %04d", debug_trees, debug_flowers, debug_weeds);
    gfxprint_move_to_cell(printer, 3, 15);
    gfxprint_format(printer, " %02d %02d %02d", score_now, debug_fair, debug_other);
    gfxprint_move_to_cell(printer, 3, 16);
    gfxprint_format(printer, " %02d", rank_now);
}
