/*
 * Scores the furnished floors of a player's house and posts letters about the result. rating_daily
 * decides what a day brings: an introduction letter, a full rating after a visit, or now and then
 * a hint. rating_rate_house runs rating_score over the floors and turns the score, the raised
 * flags and the hint items into one letter. The shared state is g: the installed tables, the
 * series numbering worked out from them on first use, the flags since the last clear, and a theme
 * name. Installing tables wipes it all, so the numbering is rebuilt at the next scoring.
 */
#include "game/m_lib.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"
#include "game/m_diary.h"
#include "game/m_room_rating.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_string.h"
#include "game/m_collision_bg.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_post_office.h"
#include "game/m_shop.h"
#include "game/m_errand.h"
#include "game/m_field_info.h"
#include "game/m_room.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

namespace {

enum SeriesKind : uint8_t { kNoSeries = 0, kColour = 1, kTheme = 2, kCollection = 3 };
// This is also a valid slot in the series array. Records that belong to no series and indexes
// without a record both give 53, so it must be skipped before a member bit is set.
constexpr int32_t kSeriesNone = 53;

// Indexed by category. A category is six bits wide and can reach 63, so readers compare it with
// kCountedCategories before the lookup.
constexpr int32_t kPoints[40] = {51,   51,   51,  412, 1000, 1031, 821,  1029, 3,    3,    3,    3,    300,  1000,
                                 700,  1224, 0,   888, 1031, 1111, 1111, 1111, 412,  1000, 1983, 1300, 1983, 3,
                                 1983, 1111, 412, 0,   412,  412,  1000, 1177, 1400, 412,  0,    0};
constexpr int32_t kCountedCategories = 38;
// Exclusive upper bound for grid coordinates that start at 1: size 0 covers 1 to 4, or 16 cells,
// and sizes 2 and 3 cover 1 to 8, or 64 cells.
constexpr int32_t kGridLimit[4] = {5, 7, 9, 9};

struct SeriesInfo {
    // match is the number that both wallpaper and carpet are compared with. The completeness
    // checks skip a count of 0, because an empty mask would otherwise pass as a complete series.
    uint8_t kind, count, match;
};

struct Rating {
    RatingTables tables;
    SeriesInfo series[kSeries];
    uint16_t member[kFurnitureIndexes]; // worked-out member numbers
    bool ready;
    uint64_t flags;
    uint8_t name[16]; // the last complete theme series' name
} g{};

// Gives null without a table or for an index out of range. The readers below turn that into no
// series, category 0 or false, so they accept any index; stored_member alone needs an index that
// has a record.
const uint8_t* record_of(int32_t index) {
    return g.tables.furniture != nullptr && index >= 0 && index < kFurnitureIndexes ? g.tables.furniture + 6 * index
                                                                                    : nullptr;
}
int32_t series_of(int32_t index) { return record_of(index) ? record_of(index)[0] & 0x3F : kSeriesNone; }
int32_t category_of(int32_t index) { return record_of(index) ? record_of(index)[4] >> 2 : 0; }
bool wall_piece(int32_t index) { return record_of(index) && (record_of(index)[4] & 1); }
bool lucky_piece(int32_t index) { return record_of(index) && (record_of(index)[4] & 2); }
int32_t surface_of(int32_t index) { return record_of(index) ? record_of(index)[5] & 3 : 0; }
int32_t stored_member(int32_t index) {
    uint16_t v;
    std::memcpy(&v, record_of(index) + 2, 2);
    return v & 0x3FF;
}

// Numbers the members of each series densely, so that a complete series is exactly the lowest
// count bits of its mask. The result stays until new tables are installed.
void prepare_series() {
    if (g.ready) return;
    for (SeriesInfo& s : g.series) s = {kCollection, 0, 0};
    static constexpr uint8_t kColourSeries[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 54, 57};
    static constexpr uint8_t kColourMatch[15] = {8, 7, 1, 22, 24, 20, 23, 21, 19, 13, 17, 47, 54, 25, 66};
    static constexpr uint8_t kThemeSeries[12] = {13, 14, 15, 16, 17, 18, 19, 20, 55, 56, 58, 59};
    static constexpr uint8_t kThemeMatch[12] = {9, 16, 26, 14, 15, 18, 6, 53, 18, 26, 65, 64};
    for (int32_t i = 0; i < 15; i++) g.series[kColourSeries[i]] = {kColour, 0, kColourMatch[i]};
    for (int32_t i = 0; i < 12; i++) g.series[kThemeSeries[i]] = {kTheme, 0, kThemeMatch[i]};
    g.series[kSeriesNone] = {kNoSeries, 0, 0};
    uint16_t next[kSeries] = {};
    // Colour series keep slots 0 to 4 for stored numbers, since the colour mix check compares
    // those five slots across series. Their other members are numbered from 5.
    for (int32_t s = 0; s < kSeries; s++) next[s] = g.series[s].kind == kColour ? 5 : 0;
    for (int32_t i = 0; i < kFurnitureIndexes && g.tables.furniture != nullptr; i++) {
        const int32_t s = series_of(i);
        if (s == kSeriesNone || s >= kSeries) continue;
        const int32_t stored = stored_member(i);
        // Colour pieces stored as 3, 9 and 12, met in that order, become members 3, 5 and 6; in a
        // theme or collection series the same pieces become 0, 1 and 2.
        g.member[i] = g.series[s].kind == kColour && stored <= 4 ? static_cast<uint16_t>(stored) : next[s]++;
        g.series[s].count++;
    }
    g.ready = true;
}

bool is_furniture(uint16_t code) { return (code >> 12) == 1 || (code >> 12) == 3; }

// Shifting a 32-bit value by 32 is undefined, so 32 or more members take the full mask directly.
uint32_t full_mask(int32_t count) { return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1; }

// Counts distinct members: a second copy of the same piece sets the same bit and adds nothing.
int32_t member_count(uint32_t mask) { return __builtin_popcount(mask); }

// The furniture item (direction 0) of a series member.
uint16_t member_item(int32_t series, int32_t member) {
    for (int32_t i = 0; i < kFurnitureIndexes; i++)
        if (series_of(i) == series && g.member[i] == member) return ftr_index_to_item(i, 0);
    return 0;
}

// Picks the lowest gap. With six members and mask 110111 in binary, bit 3 is missing and member 3
// is returned; a complete series gives 0.
uint16_t missing_member_item(int32_t series, uint32_t mask) {
    const uint32_t missing = full_mask(g.series[series].count) & ~mask;
    return missing ? member_item(series, __builtin_ctz(missing)) : 0;
}

int32_t paper_points(int32_t index, bool carpet) {
    if (g.tables.paper_categories == nullptr) return 0;
    // These ranges lie outside the 0 to 71 that the table covers, so they get their flat 3 points
    // before the range test rejects them.
    if ((!carpet && index >= 72 && index <= 79) || (carpet && index >= 87 && index <= 94)) return kPoints[27];
    // Wallpaper entries start at 0 and carpet entries at 80: carpet 5 reads entry 85, and carpet
    // 71 reads the last one, 151.
    const int32_t at = (carpet ? 80 : 0) + index;
    if (index < 0 || index > 71 || at >= 152) return 0;
    const int32_t category = g.tables.paper_categories[at];
    return category < kCountedCategories ? kPoints[category] : 0;
}

bool ignored_floor(uint16_t code) {
    return code == 0 || code == 0x4080 || code == 0xFE1B || code == 0xFE1C || code == 0xFE1F || code == 0xFFFE ||
           code == 0xFFFF;
}
bool ignored_top(uint16_t code) { return ignored_floor(code) || (code >= 0x2B00 && code <= 0x2B0F); }

// The one must be 64 bits wide, because flags go up to bit 35.
void set_flag(int32_t bit) { g.flags |= uint64_t{1} << bit; }

// The house record of town player 0-3 (null for others).
uint8_t* rating_house(int32_t player) {
    return player >= 0 && player <= 3 ? house_record(house_of_player(player)) : nullptr;
}

// The stamp is a two-byte year followed by month and day. Only equality counts, so a clock set
// back also makes the house due again.
bool stamped_today(const uint8_t* house) {
    const RtcDateTime now = [] {
        RtcDateTime t;
        rtc_now(&t);
        return t;
    }();
    uint16_t year;
    std::memcpy(&year, house + kHouseRatedOn, 2);
    return year == now.year && house[kHouseRatedOn + 2] == now.month && house[kHouseRatedOn + 3] == now.day;
}

void stamp_today(uint8_t* house) {
    RtcDateTime now;
    rtc_now(&now);
    std::memcpy(house + kHouseRatedOn, &now.year, 2);
    house[kHouseRatedOn + 2] = now.month;
    house[kHouseRatedOn + 3] = now.day;
}

// The text is filled in here, so words for it must be set with text_set_letter_word beforehand. A
// present of 0 encloses nothing. The addressee is the current player, whichever house the letter
// goes to.
void build_letter(uint8_t* letter, int32_t number, uint16_t present) {
    mail_clear(letter);
    uint8_t position = 0;
    text_fill_letter(letter + kMailHeader, &position, letter + kMailFooter, letter + kMailBody, number);
    letter[kMailHeaderPosition] = position;
    letter[kMailStatus] = 0;
    letter[kMailType] = 6;
    letter[kMailPaper] = 51;
    std::memcpy(letter + kMailPresent, &present, 2);
    if (const uint8_t* player = player_current()) mail_set_person(letter + kMailAddressee, player);
}

// Returns 0 and changes nothing when the mailbox has no free slot.
int32_t put_in_mailbox(uint8_t* house, const uint8_t* letter) {
    uint8_t* box = house + kHouseRatingMailbox;
    const int32_t free = mail_find_empty(box, kHouseMailboxLetters);
    if (free < 0) return 0;
    mail_copy(box + free * kMailLetterBytes, letter);
    return 1;
}

// Flags form three groups of 16 bits, and one group is drawn at random. Its highest raised flag
// with a letter wins: with flags 2 and 4 raised, group 0 gives 56. A group with nothing raised
// gives 0, and the caller then chooses by score.
int32_t bonus_template() {
    static constexpr int8_t kTemplates[48] = {52, 53, 54, 55, 56, 57, 58, 59, 0, 0, 0, 0, 0, 0, 0, 0,
                                              60, 61, 0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0,
                                              62, 63, 64, 65, 0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0};
    const int32_t group = random_below(3);
    for (int32_t bit = 16 * group + 15; bit >= 16 * group; bit--)
        if ((g.flags >> bit) & 1 && kTemplates[bit] != 0) return kTemplates[bit];
    return 0;
}

void send_hint(int32_t player, uint8_t* house) {
    uint32_t sent;
    std::memcpy(&sent, house + kHouseHintsSent, 4);
    // Once every hint has been sent the round starts again, which also keeps the list of open
    // hints from being empty when one is drawn.
    if ((sent & full_mask(kHints)) == full_mask(kHints)) sent = 0;
    int32_t open[kHints], n = 0;
    for (int32_t k = 0; k < kHints; k++)
        if (!((sent >> k) & 1)) open[n++] = k;
    const int32_t k = open[random_below(n)];
    if (!rating_send(house, 476 + k)) return;
    // The hint is marked as sent only after delivery, so one that met a full mailbox stays open
    // for another day.
    sent |= 1u << k;
    std::memcpy(house + kHouseHintsSent, &sent, 4);
    rating_stamp(player);
}

} // namespace

// Clearing g first drops the old numbering, flags and name. Only the pointers are copied, so the
// arrays they point to must outlive their use here.
void rating_install_tables(const RatingTables* tables) {
    g = {};
    std::memset(g.name, ' ', 16);
    if (tables != nullptr) g.tables = *tables;
}

namespace {

uint8_t g_rating_file_furniture[kFurnitureIndexes][6];
uint8_t g_rating_file_paper_categories[152];
uint8_t g_rating_file_series_names[kSeries][16];

// Runs after each of the three tables loads and installs whichever are present, leaving null for
// the others. When all are empty it uninstalls only if g points at these arrays, so tables
// installed by another caller stay in place.
void rating_file_tables_loaded() {
    const RatingTables given{game_data_empty(g_rating_file_furniture) ? nullptr : &g_rating_file_furniture[0][0],
                             game_data_empty(g_rating_file_paper_categories) ? nullptr : g_rating_file_paper_categories,
                             game_data_empty(g_rating_file_series_names) ? nullptr : g_rating_file_series_names};
    if (given.furniture != nullptr || given.paper_categories != nullptr || given.series_names != nullptr)
        rating_install_tables(&given);
    else if (g.tables.furniture == &g_rating_file_furniture[0][0] ||
             g.tables.paper_categories == g_rating_file_paper_categories ||
             g.tables.series_names == g_rating_file_series_names)
        rating_install_tables(nullptr);
}

} // namespace

void rating_data_tables(void) {
    data_table_declare("rating_furniture", "u8", g_rating_file_furniture, 6 * kFurnitureIndexes,
                       rating_file_tables_loaded);
    data_table("rating_paper_categories", "u8", g_rating_file_paper_categories, rating_file_tables_loaded);
    data_table_declare("rating_series_names", "u8", g_rating_file_series_names, 16 * kSeries,
                       rating_file_tables_loaded);
}

uint64_t rating_bonus_flags(void) { return g.flags; }
// rating_score only adds flags. Clear them before a new rating, but not between two floors of one
// house, whose flags belong together.
void rating_clear_flags(void) { g.flags = 0; }

// Gathers pieces, series masks and clutter from both layers first, then applies the checks chosen
// by the caller. The hint outputs may be null and are written only when there is something to
// suggest, so the caller must set them to 0 beforehand.
int32_t rating_score(const uint16_t* floor, const uint16_t* top, int32_t size_index, int32_t wallpaper, int32_t carpet,
                     uint16_t* hint_item, uint16_t* series_hint, uint8_t* series_name, uint32_t checks) {
    prepare_series();
    const int32_t limit = kGridLimit[size_index >= 0 && size_index <= 3 ? size_index : 0];
    uint32_t mask[kSeries] = {};
    // Two layers of at most 64 cells give at most 128 pieces, well within the array.
    struct Piece {
        uint16_t code;
        int32_t index, x, z;
    } pieces[512];
    int32_t n = 0;
    int32_t clutter = 0;
    uint16_t occupancy[256];
    // Spreads each floor piece over the cells it covers, so an item on top can find the furniture
    // beneath it even away from that piece's own cell.
    ftr_occupancy_layer(occupancy, floor);
    for (int32_t layer = 0; layer < 2; layer++) {
        const uint16_t* items = layer == 0 ? floor : top;
        for (int32_t z = 1; z < limit; z++) {
            for (int32_t x = 1; x < limit; x++) {
                const uint16_t code = items[x + 16 * z];
                if (is_furniture(code)) {
                    const int32_t index = ftr_item_to_index(code);
                    pieces[n++] = {code, index, x, z};
                    const int32_t s = series_of(index);
                    // The modulo keeps the shift within the 32-bit mask.
                    if (s != kSeriesNone && s < kSeries) mask[s] |= 1u << (g.member[index] % 32);
                } else if (layer == 0 ? !ignored_floor(code)
                                      : !ignored_top(code) && is_furniture(occupancy[x + 16 * z]) &&
                                            surface_of(ftr_item_to_index(occupancy[x + 16 * z])) == 1) {
                    // On the floor, any item that is neither furniture nor ignored counts. On the
                    // top layer it counts only when it lies on furniture whose surface value is 1.
                    clutter++;
                }
            }
        }
    }
    int32_t score = 0;
    if (checks & kCheckBase) {
        for (int32_t i = 0; i < n; i++) {
            const int32_t c = category_of(pieces[i].index);
            if (c < kCountedCategories) score += kPoints[c];
        }
        score += paper_points(wallpaper, false) + paper_points(carpet, true);
    }
    if (checks & kCheckColourMix) {
        uint32_t together = 0;
        bool one = false;
        for (int32_t s = 0; s < kSeries; s++) {
            if (g.series[s].kind != kColour) continue;
            // 0x1F is members 0 to 4. All five from one colour series earn 16000; the same five
            // gathered across several series earn 4400 instead, not in addition.
            one = one || (mask[s] & 0x1F) == 0x1F;
            together |= mask[s];
        }
        if (one) {
            score += 16000;
            set_flag(1);
        } else if ((together & 0x1F) == 0x1F) {
            score += 4400;
            set_flag(0);
        }
    }
    if (checks & kCheckColourSet) {
        // Stops at the first series that is complete, one piece short or has more than five
        // members, so at most one colour series scores and later ones are not looked at.
        for (int32_t s = 0; s < kSeries; s++) {
            const SeriesInfo& info = g.series[s];
            if (info.kind != kColour || info.count == 0) continue;
            const int32_t have = member_count(mask[s]);
            const bool complete = (mask[s] & full_mask(info.count)) == full_mask(info.count);
            if (complete) {
                const bool w = wallpaper == info.match, c = carpet == info.match;
                set_flag(2);
                if (w && c) {
                    score += 58000;
                    set_flag(4);
                } else if (w || c) {
                    score += 52800;
                    set_flag(3);
                    if (hint_item) *hint_item = static_cast<uint16_t>(w ? 0x2600 + info.match : 0x2700 + info.match);
                } else {
                    score += 48000;
                }
                break;
            }
            if (have == info.count - 1) {
                if (hint_item) *hint_item = missing_member_item(s, mask[s]);
                set_flag(34);
                break;
            }
            if (have > 5) {
                set_flag(33);
                break;
            }
        }
    }
    // Stays -1 unless a complete theme also has both its wallpaper and carpet. The piece loop
    // further down depends on it, so this check must come first.
    int32_t theme = -1;
    if (checks & kCheckTheme) {
        for (int32_t s = 0; s < kSeries && theme < 0; s++) {
            const SeriesInfo& info = g.series[s];
            if (info.kind != kTheme || info.count == 0) continue;
            const bool w = wallpaper == info.match, c = carpet == info.match;
            const int32_t have = member_count(mask[s]);
            if ((mask[s] & full_mask(info.count)) == full_mask(info.count)) {
                // The name is kept as soon as the furniture is complete, even when wallpaper or
                // carpet do not match.
                if (g.tables.series_names != nullptr) std::memcpy(g.name, g.tables.series_names[s], 16);
                if (w && c) {
                    // A ten-piece theme earns 7000 * 10 + 15000 = 85000.
                    score += 7000 * info.count + 15000;
                    set_flag(6);
                    theme = s;
                } else if (w || c) {
                    if (series_hint)
                        *series_hint = static_cast<uint16_t>(c ? 0x2700 + info.match : 0x2600 + info.match);
                    set_flag(35);
                }
            } else if (have == info.count - 1 && w && c) {
                if (series_hint) *series_hint = missing_member_item(s, mask[s]);
                set_flag(35);
            } else if (have > 5) {
                set_flag(33);
            }
        }
        if (theme < 0) {
            // Without a full theme, a matching wallpaper and carpet still earn 10000. Some themes
            // share a number, such as 18 for series 18 and 55, so the break keeps the award from
            // being paid twice.
            for (int32_t s = 0; s < kSeries; s++) {
                if (g.series[s].kind == kTheme && wallpaper == g.series[s].match && carpet == g.series[s].match) {
                    score += 10000;
                    set_flag(5);
                    break;
                }
            }
        }
    }
    if (checks & kCheckCollection) {
        for (int32_t s = 0; s < kSeries; s++) {
            const SeriesInfo& info = g.series[s];
            if (info.kind != kCollection || info.count == 0) continue;
            if ((mask[s] & full_mask(info.count)) == full_mask(info.count)) {
                // An eight-piece collection earns 24000. Several collections can score in the same
                // room, unlike colour sets.
                score += 3000 * info.count;
                set_flag(32);
            }
        }
    }
    for (int32_t i = 0; i < n; i++) {
        const Piece& p = pieces[i];
        if ((checks & kCheckLucky) && lucky_piece(p.index)) score += 777;
        if ((checks & kCheckWall) && wall_piece(p.index)) {
            FurnitureCell cells[4];
            furniture_item_cells(p.code, p.x, p.z, cells);
            const int32_t direction = p.code & 3;
            bool facing = false;
            for (const FurnitureCell& c : cells) {
                // All four cells are read, so only those marked as used may count.
                if (!c.used) continue;
                // Compares the piece's direction with the edge it touches. With limit 7, a piece
                // of direction 0 is caught when any of its cells has z 6. The penalty falls once
                // per piece, however many cells touch the edge.
                facing = facing || (direction == 0 && c.z == limit - 1) || (direction == 1 && c.x == limit - 1) ||
                         (direction == 2 && c.z == 1) || (direction == 3 && c.x == 1);
            }
            if (facing) {
                score -= 800;
                set_flag(16);
            }
        }
        // Under a full theme each outside piece costs 4000, including pieces of no series: the
        // 85000 above with three such pieces drops to 73000.
        if (theme >= 0 && series_of(p.index) != theme) {
            score -= 4000;
            set_flag(7);
        }
    }
    if ((checks & kCheckClutter) && clutter > 0) {
        score -= clutter;
        set_flag(17);
    }
    // Copied on every call, whichever checks ran; it is 16 spaces while no theme has been
    // completed since the tables were installed.
    if (series_name != nullptr) std::memcpy(series_name, g.name, 16);
    // Clamped only at the end, so penalties can first use up points from every check.
    return score < 0 ? 0 : score;
}

bool rating_send(uint8_t* house, int32_t number) {
    if (house == nullptr) return false;
    uint8_t letter[kMailLetterBytes];
    build_letter(letter, number, 0);
    return put_in_mailbox(house, letter) != 0;
}

// Returns the score even when the letter could not be delivered. Returns 0 for a player without a
// house record.
int32_t rating_rate_house(int32_t player) {
    uint8_t* house = rating_house(player);
    if (house == nullptr) return 0;
    rating_clear_flags();
    const int32_t size = house[kHouseSize] & 7;
    uint16_t hint = 0, series_hint = 0;
    uint8_t name[16];
    const auto layer = [&](uint32_t offset) { return reinterpret_cast<const uint16_t*>(house + offset); };
    int32_t score = rating_score(layer(kHouseFloor1), layer(kHouseFloor1Top), size, house[kHouseWallpaper1],
                                 house[kHouseCarpet1], &hint, &series_hint, name, 0xFF);
    // The second floor is scored on the grid of size 1 and without check bits 1 to 3. Each floor
    // is clamped at 0 by itself, so a poor second floor cannot lower the total.
    if (size == 3)
        score += rating_score(layer(kHouseFloor2), layer(kHouseFloor2Top), 1, house[kHouseWallpaper2],
                              house[kHouseCarpet2], &hint, &series_hint, name, 0xF1);
    uint8_t& flags = house[kHouseRatingFlags];
    int32_t number = 0;
    uint16_t present = 0;
    // Prizes come one at a time, lowest first: a first score of 120000 brings letter 545, and
    // letter 546 has to wait for a later rating.
    if (score > 69999 && !(flags & kRatingPrize70k)) {
        number = 545;
        present = 0x3024;
    } else if (score > 99999 && !(flags & kRatingPrize100k)) {
        number = 546;
        present = 0x3028;
    } else {
        number = bonus_template();
    }
    // Reached when no prize is due and the drawn flag group had no letter. A score of 15000 in a
    // house of size 2 gives letter 69, while 20000 or more gives 70 to 72 whatever the size.
    if (number == 0) {
        static constexpr int32_t kBySize[4] = {67, 68, 69, 544};
        number = score == 0 ? 66 : score >= 100000 ? 72 : score >= 70000 ? 71 : score >= 20000 ? 70 : kBySize[size & 3];
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%10d", score);
    // The words are set before build_letter below, which composes the text.
    text_set_letter_word(0, reinterpret_cast<const uint8_t*>(digits), 10);
    uint8_t text[16];
    // The colour hint takes precedence over the theme hint.
    const uint16_t hinted = hint != 0 ? hint : series_hint;
    if (hinted != 0) {
        item_name_get(text, hinted);
        text_set_letter_word(1, text, diary_trimmed_length(text, 16, ' '));
    }
    text_set_letter_word(2, name, diary_trimmed_length(name, 16, ' '));
    RtcDateTime now;
    rtc_now(&now);
    std::snprintf(digits, sizeof digits, "%04d", now.year % 10000);
    text_set_letter_word(3, reinterpret_cast<const uint8_t*>(digits), 4);
    uint8_t month[16] = {}, day[16] = {};
    text_set_letter_word(4, month, std::min(string_month_name(month, now.month), 9));
    text_set_letter_word(5, day, std::min(string_day_ordinal(day, now.day), 4));
    uint8_t letter[kMailLetterBytes];
    build_letter(letter, number, present);
    // The post office is tried only when the mailbox is full. If neither takes the letter, the
    // prize flags stay clear and the prize can be offered again.
    if (!put_in_mailbox(house, letter) && !post_office_store(letter, 0)) return score;
    if (number == 545) flags |= kRatingPrize70k;
    if (number == 546) flags |= kRatingPrize100k;
    return score;
}

// Marks the house for a full rating. It stamps today through stamp_today, because rating_stamp
// would clear the visited flag again; the stamp puts the rating off until the date changes.
void house_mark_visit(void) {
    const int32_t player = common_data.rt.player_no;
    uint8_t* house = rating_house(player);
    if (house == nullptr) return;
    // Recovers the house number from the record's place in the save array, since it can differ
    // from the player number. House 2 matches field 0x6002.
    const int32_t index = static_cast<int32_t>((house - common_data.save.houses[0]) / kHouseRecordBytes);
    const int32_t scene = static_cast<int32_t>(common_data.save.header.scene);
    if (field_current_id() != 0x6000 + index || (scene >= 42 && scene <= 45) || scene == 47) return;
    house[kHouseRatingFlags] |= kRatingVisited;
    stamp_today(house);
}

bool rating_needed(int32_t player) {
    const uint8_t* house = rating_house(player);
    return house != nullptr && !event_cur_player_flag_a_c_d() && !stamped_today(house);
}

// Ends the day's business for a house: it is not due again on this date, and the visit counts as
// handled.
void rating_stamp(int32_t player) {
    uint8_t* house = rating_house(player);
    if (house == nullptr) return;
    stamp_today(house);
    house[kHouseRatingFlags] &= static_cast<uint8_t>(~kRatingVisited);
}

// Does at most one thing per call, for the current player's house.
void rating_daily(void) {
    const int32_t player = common_data.rt.player_no;
    uint8_t* house = rating_house(player);
    if (house == nullptr || event_cur_player_flag_a_c_d()) return;
    if (!(house[kHouseRatingFlags] & kRatingIntroSent)) {
        if (rating_send(house, 495)) {
            house[kHouseRatingFlags] |= kRatingIntroSent;
            rating_stamp(player);
        }
        // Leaves whether or not the introduction was delivered, so no rating or hint comes before
        // it has arrived.
        return;
    }
    if (!rating_needed(player)) return;
    if (house[kHouseRatingFlags] & kRatingVisited) {
        rating_rate_house(player);
    } else {
        // Four times in five nothing is sent, and no stamp is made either, so a later call on the
        // same day draws again.
        if (random_float01() >= 0.2f) return;
        send_hint(player, house);
    }
    // Stamps even if the rating or hint letter found no room, so delivery is not tried again on
    // this date.
    rating_stamp(player);
}
