/*
 * Runs the town shop from one record in the save: its stock, sales, level, renovations and
 * letters. A change of day triggers a restock sized by the level, and sales raise the level that
 * the shop has earned. The stored level catches up only through a renovation, which is planned two
 * days ahead, announced by letter, and finished by swapping the building in the town and
 * restocking. Opening state and scene layouts come from the clock, the event data and
 * shop_day_kind, which shop_update_state must refresh before the scene functions read it.
 */
#include "game/m_shop.h"

#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_goods.h"
#include "game/m_lib.h"
#include "game/m_room.h"
#include "game/m_string.h"
#include "game/m_house.h"
#include "game/m_land.h"
#include "game/m_post_office.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "port/config/observers.h"
#include "static/debug/gfxprint.h"
#include "static/gamemath/gamemath.h"

#include <cstring>

int32_t shop_day_kind = kShopDayOrdinary;
int32_t shop_event_variant_seen = 0;

namespace {

// Goods per shop level. The fields are slot counts except special, which only says whether a
// special item is picked.
struct LevelRecord {
    uint8_t furniture, paper, clothing, special, carpets, wallpaper, plain_plants, basic_tools, random_plants;
};
constexpr LevelRecord kLevels[4] = {
    {1, 1, 1, 0, 1, 1, 1, 2, 2},
    {2, 2, 2, 0, 1, 1, 1, 3, 3},
    {3, 2, 3, 1, 2, 2, 2, 2, 4},
    {5, 4, 5, 1, 3, 3, 3, 3, 5},
};
constexpr int32_t kOpeningHour[4] = {9, 7, 9, 9};
constexpr int32_t kClosingHour[4] = {22, 23, 22, 22};
// Sales needed for each level. shop_add_sales also uses the next entry as a ceiling.
constexpr uint32_t kThreshold[4] = {0, 25'000, 90'000, 240'000};
constexpr uint8_t kRarityMaps[6] = {36, 24, 33, 18, 6, 9};
constexpr uint32_t kFlagShopEvent = 0;
constexpr uint32_t kFlagRenovation = 0x20000000;
constexpr uint16_t kShopLetterSender = 14082;
// The shop event's times and layout variant in the town's event data.
constexpr uint32_t kEventStart = 0x204A4 - 0x20498;
// The subtractions give byte offsets into control_events: start at 12, end at 20, variant at 40.
constexpr uint32_t kEventEnd = 0x204AC - 0x20498;
constexpr uint32_t kEventVariant = 0x204C0 - 0x20498;

// Returns a reference to the running clock, so a caller that needs to shift a date copies it
// first.
const RtcDateTime& now(void) { return game_clock().now; }

RtcDateTime event_time(uint32_t offset) {
    RtcDateTime t;
    std::memcpy(&t, common_data.save.control_events + offset, sizeof t);
    return t;
}

// a comes after b.

bool same_day(const RtcDateTime& a, const RtcDateTime& b) { return rtc_equal_fields(&a, &b, kRtcSameDay) != 0; }

// Month and day are packed into one number, so 24 December compares as 12 * 256 + 24 = 3096.
bool special_day_is(const RtcDateTime& t) { return event_special_day() == t.month * 256 + t.day; }

// Stock filling: the next free slot and the draws of one kind with the random rarity.
struct Filler {
    uint16_t* stock;
    int32_t next = 0;
    // A full stock drops the code silently.
    void add(uint16_t code) {
        if (next < kShopStockSlots) stock[next++] = code;
    }
    void draw(int32_t kind, int32_t count) {
        // All or nothing: a draw that would run past the last slot is skipped whole and next stays
        // put. Otherwise next moves on by the count asked for, whatever the pick returned.
        if (count <= 0 || next + count > kShopStockSlots) return;
        shop_pick_items(stock + next, count, nullptr, 0, kind, kGoodsRandomRarity, 0);
        next += count;
    }
};

// n different codes from first..last (inclusive) into the stock.
void draw_range(Filler& f, uint16_t first, uint16_t last, int32_t n) {
    const int32_t range = last - first + 1;
    // Repeats are checked only from this call's first slot, so codes placed earlier do not matter.
    // Once i reaches the size of the range each code has been used, and repeats are accepted
    // because the loop could not end otherwise.
    const int32_t start = f.next;
    for (int32_t i = 0; i < n; i++) {
        uint16_t code;
        bool repeat;
        do {
            code = static_cast<uint16_t>(first + random_below(range));
            repeat = false;
            for (int32_t j = start; j < f.next; j++) repeat |= f.stock[j] == code;
        } while (repeat && i < range);
        f.add(code);
    }
}

// Expects a cleared stock and fills it from slot 0. A month's last day returns at once, leaving
// the shelves empty. On the sale day paper, tools and plants get no slots and are only added to
// counted_stock: at level 3 that is 5 + 13 = 18.
void fill_stock(ShopRecord* shop) {
    const RtcDateTime& t = now();
    if (is_last_day_of_month()) return;
    const bool sale = is_november_sale_day();
    if (sale) shop->counted_stock = 0;
    const int32_t level = shop_level();
    const LevelRecord& r = kLevels[level];
    const bool big = level >= 2;
    shop->special_item = 0;
    if (r.special) shop_pick_items(&shop->special_item, 1, nullptr, 0, 0, 2, 0);
    Filler f{shop->stock};
    const int32_t furniture_at = f.next;
    f.draw(0, r.furniture);
    // In December, except on the 25th, fixed codes overwrite the first furniture drawn. One
    // furniture slot takes either code at random; larger shops show both, which needs at least two
    // furniture slots.
    if (t.month == 12 && t.day != 25) {
        const uint16_t pair[2] = {static_cast<uint16_t>(t.day <= 24 ? 0x1EBC : 0x3298),
                                  static_cast<uint16_t>(t.day <= 24 ? 0x1E88 : 0x327C)};
        if (r.furniture == 1)
            shop->stock[furniture_at] = pair[random_below(2)];
        else
            shop->stock[furniture_at] = pair[0], shop->stock[furniture_at + 1] = pair[1];
    }
    if (sale) {
        shop->counted_stock = static_cast<uint8_t>(shop->counted_stock + r.paper + (big ? 1 : 0));
    } else {
        f.draw(1, r.paper);
        if (big) f.draw(5, 1);
    }
    f.draw(2, r.clothing);
    f.draw(3, r.carpets);
    f.draw(4, r.wallpaper);
    if (sale) {
        shop->counted_stock = static_cast<uint8_t>(shop->counted_stock + r.plain_plants + r.basic_tools +
                                                   r.random_plants + (big ? 2 : 0));
        return;
    }
    static constexpr uint16_t kBasicTools[4] = {0x2202, 0x2200, 0x2203, 0x2201};
    // x is how many entries of kBasicTools are on offer; the smallest shop unlocks them by sales.
    // With sales of 5,000 x is 2, so both of the first two codes appear in random order. Capping
    // tools at x is what lets the no-repeat loop below end.
    int32_t x = 4;
    if (level == 0) x = shop->sales <= 2'999 ? 1 : shop->sales <= 7'999 ? 2 : shop->sales <= 11'999 ? 3 : 4;
    const int32_t tools = x < r.basic_tools ? x : r.basic_tools;
    const int32_t tools_at = f.next;
    for (int32_t i = 0; i < tools; i++) {
        uint16_t code;
        bool repeat;
        do {
            code = kBasicTools[random_below(x)];
            repeat = false;
            for (int32_t j = tools_at; j < f.next; j++) repeat |= f.stock[j] == code;
        } while (repeat);
        f.add(code);
    }
    if (big) {
        // Bits 5-8 of shop_flags hold a position in a cycle of 12 codes, moved on once per
        // filling. Position 11 gives 0x2238 and stores 0; stored values 12 to 15 count as 0.
        int32_t rotation = (shop->shop_flags >> 5) & 0xF;
        if (rotation >= 12) rotation = 0;
        f.add(static_cast<uint16_t>(0x222D + rotation));
        rotation = (rotation + 1) % 12;
        shop->shop_flags = static_cast<uint16_t>((shop->shop_flags & ~0x1E0) | (rotation << 5));
        f.add(0x251E);
    }
    draw_range(f, 0x2204, 0x2223, 1);
    // From 16 to 30 October the 0x2900 and 0x2901 plants are left out: the plain-plant slots are
    // drawn from the random range instead, and the random-plant count goes to counted_stock.
    if (!is_october_second_half()) {
        for (int32_t i = 0; i < r.plain_plants; i++) f.add(big && i == 0 ? 0x2901 : 0x2900);
        draw_range(f, 0x2902, 0x290A, r.random_plants);
    } else {
        draw_range(f, 0x2902, 0x290A, r.plain_plants);
        shop->counted_stock = r.random_plants;
    }
}

// Builds a shop letter from a template, addressed to a house's owner.
void build_letter(uint8_t* letter, const uint8_t* owner, int32_t template_no) {
    mail_clear(letter);
    uint8_t position = 0;
    // Fills the header, footer and body in place, so letter words used by the template must be set
    // before this helper is called. The sender is left to the caller.
    text_fill_letter(letter + kMailHeader, &position, letter + kMailFooter, letter + kMailBody, template_no);
    letter[kMailHeaderPosition] = position;
    letter[kMailStatus] = 0;
    letter[kMailHeaderPosition + 1] = 2; // the letter type byte
    letter[kMailPaper] = 55;
    mail_set_person(letter + kMailAddressee, owner);
    letter[kMailAddresseeKind] = 0;
}

} // namespace

// A view onto the save data, not a copy: writes through it change the town directly. The low bits
// of shop_flags are the level (0-1), letters owed after a renovation (2) and letters owed before
// one (3).
ShopRecord* shop_record(void) { return reinterpret_cast<ShopRecord*>(common_data.save.shop); }

int32_t shop_visitor_requirement_off(void) { return pc_settings.disable_shop_visitor_req; }

int32_t shop_level(void) { return shop_record()->shop_flags & 3; }
uint32_t shop_sales(void) { return shop_record()->sales; }

// The level earned, which can be above the stored one until a renovation finishes. Reaching a
// threshold exactly is enough, but 240,000 alone still gives 2: the top level also needs a
// recorded visitor or the setting that waives it.
int32_t shop_level_from_sales(void) {
    const ShopRecord* shop = shop_record();
    if (shop->sales < kThreshold[1]) return 0;
    if (shop->sales < kThreshold[2]) return 1;
    if (shop->sales < kThreshold[3]) return 2;
    return shop->visitor_came || shop_visitor_requirement_off() ? 3 : 2;
}

bool shop_apply_level(void) {
    const int32_t level = shop_level_from_sales();
    ShopRecord* shop = shop_record();
    if (level == shop_level()) return false;
    shop->shop_flags = static_cast<uint16_t>((shop->shop_flags & ~3) | level);
    return true;
}

// Sales stop at the next level's threshold, so one large sale cannot skip a level: at level 0,
// 24,000 plus 100,000 becomes 25,000. The 64-bit sum keeps the addition from wrapping, and the top
// level saturates at the 32-bit maximum.
void shop_add_sales(uint32_t amount) {
    ShopRecord* shop = shop_record();
    const int32_t level = shop_level();
    uint64_t sales = uint64_t{shop->sales} + amount;
    if (level < 3 && sales > kThreshold[level + 1]) sales = kThreshold[level + 1];
    shop->sales = sales > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(sales);
}

int32_t shop_opening_hour(void) { return is_last_day_of_month() ? 10 : kOpeningHour[shop_level()]; }
int32_t shop_closing_hour(void) { return kClosingHour[shop_level()]; }

// Closed from the start of the day before the renovation date until the flag is cleared. The eve
// carries the opening hour, so the same-day test is needed for its early hours: with a date of the
// 12th at 9:00, the 11th counts from midnight.
bool shop_is_renovating(void) {
    if (!event_flag_test(kFlagRenovation)) return false;
    RtcDateTime eve = shop_record()->renovation_date;
    rtc_sub_days(&eve, 1);
    return !rtc_later(eve, now()) || same_day(now(), eve);
}

// The player flag opens the shop at any hour. On an event day this branch decides alone and
// renovation is not consulted.
int32_t shop_open_state(void) {
    const int32_t h = now().hour;
    if (event_player_flag_a()) return kShopOpen;
    const RtcDateTime start = event_time(kEventStart);
    if (event_flag_test(kFlagShopEvent) && start.day == now().day) {
        if (h < 6) return kShopEnd;
        if (h < shop_opening_hour()) return kShopPre;
        if (h >= shop_closing_hour()) return kShopEnd;
        const RtcDateTime end = event_time(kEventEnd);
        RtcDateTime before = start, after = end;
        rtc_sub_hours(&before, 1);
        rtc_add_hours(&after, 1);
        // The tests run in time order, each relying on the earlier ones having failed. An event
        // from 12:00 to 15:00 gives pre-event from 11:00, event from 12:00, end-event from 15:00
        // and ordinary opening from 16:00.
        if (rtc_later(before, now())) return kShopOpen;
        if (rtc_later(start, now())) return kShopPreEvent;
        if (rtc_later(end, now())) return kShopOpenEvent;
        if (rtc_later(after, now())) return kShopEndEvent;
        return kShopOpen;
    }
    if (shop_is_renovating()) return kShopRenewing;
    if (h >= shop_opening_hour() && h < shop_closing_hour()) return kShopOpen;
    // Hours before 6 belong to the evening before and report the end state; from 6 until opening
    // the state is pre.
    if (h < 6) return kShopEnd;
    if (h >= shop_opening_hour()) return kShopEnd;
    return kShopPre;
}

// The order is the priority: a running event wins over a month's last day. The scene functions see
// only the kind stored here, so it must be refreshed when the time changes.
void shop_update_state(void) {
    if (shop_open_state() == kShopOpenEvent)
        shop_day_kind = kShopDayEvent;
    else if (is_last_day_of_month())
        shop_day_kind = kShopDayMonthEnd;
    else if (is_november_sale_day())
        shop_day_kind = kShopDaySale;
    else if (is_october_second_half())
        shop_day_kind = kShopDayOctober;
    else
        shop_day_kind = kShopDayOrdinary;
}

const char* shop_state_name(int32_t state) {
    static const char* const kNames[7] = {"Pre", "End", "Opn", "Rnw", "PreEv", "EndEv", "OpnEv"};
    return state >= 0 && state < 7 ? kNames[state] : "hahaha";
}

// Clearing comes first because fill_stock writes only the slots it needs. The date stamp keeps
// shop_daily_update from refilling on the same day.
void shop_restock(void) {
    ShopRecord* shop = shop_record();
    std::memset(shop->stock, 0, sizeof shop->stock);
    fill_stock(shop);
    shop->stock_date = now();
}

void shop_pick_featured(void) {
    ShopRecord* shop = shop_record();
    uint16_t found = 0;
    // The first pick is made with the last argument 1. If it finds a code, that code is passed
    // along with the request for the other two; if not, three are drawn together without that
    // argument.
    shop_pick_items(&found, 1, nullptr, 0, 0, 5, 1);
    if (found != 0) {
        shop->featured[0] = found;
        shop_pick_items(shop->featured + 1, 2, &found, 1, 0, 5, 0);
    } else {
        shop_pick_items(shop->featured, 3, nullptr, 0, 0, 5, 0);
    }
}

void shop_daily_update(void) {
    ShopRecord* shop = shop_record();
    const RtcDateTime& t = now();
    if (same_day(shop->stock_date, t)) return;
    // The month must be compared before stock_date is overwritten below. A clock set back also
    // counts, since only a difference is tested.
    if (shop->stock_date.year != t.year || shop->stock_date.month != t.month) shop_pick_featured();
    shop->stock_date = t;
    shop_restock();
    shop->shop_flags |= 0x10;
    // Comes after the restock because the letter names an item from the new stock.
    shop_advert_letter(common_data.rt.player_no);
}

void shop_reset(void) {
    ShopRecord* shop = shop_record();
    std::memset(shop->customer_ids, 0, sizeof shop->customer_ids);
    std::memset(shop->stock, 0, sizeof shop->stock);
    shop->stock_date = now();
    // The month before, so that the next daily update counts as a new month and day.
    shop->stock_date.month = static_cast<uint8_t>(shop->stock_date.month - 1);
    shop->special_item = 0;
    std::memset(shop->featured, 0, sizeof shop->featured);
    shop->renovation_date = shop->stock_date;
    // Clears the level and bit 2 but keeps the higher bits, including the tool rotation.
    shop->shop_flags &= static_cast<uint16_t>(~7);
    shop->counted_stock = 0;
    shop->sales = 0;
    shop->visitor_came = 0;
}

void shop_start_over(void) {
    for (int32_t k = 0; k < 5; k++) shop_record()->rarity_map[k] = kRarityMaps[random_below(6)];
    shop_reset();
    // The reset has just dated the stock a month back, which makes this call choose featured items
    // and restock at once.
    shop_daily_update();
}

int32_t shop_stock_count(void) {
    int32_t n = 0;
    for (uint16_t code : shop_record()->stock) n += code != 0;
    return n;
}

// The kinds match those used for draws: 0 is furniture, here the codes whose top digit is 1 or 3,
// so 0x1EBC and 0x3298 both give 0. Anything outside the ranges gives -1.
int32_t shop_goods_kind(uint16_t item) {
    if ((item >> 12) == 1 || (item >> 12) == 3) return 0;
    if (item >= 0x2000 && item <= 0x20FF) return 1;
    if (item >= 0x2400 && item <= 0x24FE) return 2;
    if (item >= 0x2600 && item <= 0x2646) return 3;
    if (item >= 0x2700 && item <= 0x2746) return 4;
    if (item >= 0x2B00 && item <= 0x2B0F) return 5;
    return -1;
}

int32_t shop_record_sale(uint16_t item, uint16_t* stock, int32_t count, uint16_t replacement) {
    ShopRecord* shop = shop_record();
    // These two codes have no stock slot, so selling one lowers the counter, which stops at 0.
    if (item == 0x2E00 || item == 0x2806) {
        if (shop->counted_stock > 0) shop->counted_stock--;
        return 0;
    }
    for (int32_t i = 0; i < count; i++)
        if (stock[i] == item) {
            // Only the first matching slot changes, so duplicates remain for sale. The special
            // item is considered only when no slot held the code.
            stock[i] = replacement;
            return 0;
        }
    if (item == shop->special_item) shop->special_item = replacement;
    return 0;
}

bool shop_note_visitor(void) {
    if (!mLd_player_is_visitor()) return false;
    shop_record()->visitor_came = 1;
    return true;
}

void shop_send_letter(int32_t house, int32_t level, uint16_t item, int32_t variant, int32_t mailbox) {
    static constexpr int32_t kAdvertTemplate[8] = {18, 18, 19, 19, 21, 20, 23, 22};
    uint8_t* record = house_record(house);
    uint16_t owner_word;
    std::memcpy(&owner_word, record + kHouseOwner + 0x10, 2);
    // 0xFFFF in the owner's identity marks a house without an owner, which gets no letter.
    if (owner_word == 0xFFFF) return;
    const int32_t owner = house_find_owner(house);
    if (owner >= 0 && event_player_flag_a_or_c(owner)) return;
    uint8_t name[16];
    item_name_get(name, item);
    text_set_letter_word(7, name, 16);
    alignas(4) uint8_t letter[kMailLetterBytes];
    // Templates are paired by level: level 2 with a variant reads index 5, template 20.
    build_letter(letter, record + kHouseOwner, kAdvertTemplate[(level & 3) * 2 + (variant != 0)]);
    if (mailbox) {
        uint8_t* box = house_mailbox(house);
        const int32_t slot = mail_find_empty(box, kHouseMailboxLetters);
        // A full mailbox drops the letter; with mailbox 0 it goes to the post office instead.
        if (slot >= 0) mail_copy(box + slot * kMailLetterBytes, letter);
    } else {
        post_office_store(letter, 1);
    }
}

// Announces one item to a player who owns a house. The early returns leave the house date alone,
// so a later call the same day may still send; a sent letter, or a day or player ruled out at the
// start, moves the date to now.
void shop_advert_letter(int32_t player) {
    const int32_t house = house_of_player(player);
    // The house's date of the last reckoning: saving the town moves it too.
    const RtcDateTime* letter_date = reinterpret_cast<const RtcDateTime*>(house_record(house) + kHousePestDate);
    const RtcDateTime& t = now();
    const bool owns = player >= 0 && player < 4 && house_find_owner(house) == player;
    if (owns && !is_last_day_of_month() && !event_flag_test(kFlagRenovation) && !special_day_is(t)) {
        RtcDateTime yesterday = t;
        rtc_sub_days(&yesterday, 1);
        if (same_day(*letter_date, t) || (same_day(*letter_date, yesterday) && letter_date->hour < 6)) return;
        // The closing hour itself still passes: with 22 a letter can go out until 22:59.
        if (t.hour < 6 || t.hour > shop_closing_hour()) return;
        const ShopRecord* shop = shop_record();
        // The special item is preferred; otherwise the first furniture in slot order that belongs
        // to list type 2 is named.
        uint16_t item = 0;
        // List type 2 is the list that serves rarity 2, whichever of the three the map names.
        if (shop->special_item != 0 && shop_sells_item(shop->special_item, 0, 2)) item = shop->special_item;
        for (int32_t i = 0; item == 0 && i < kShopStockSlots; i++)
            if (shop_goods_kind(shop->stock[i]) == 0 && shop_sells_item(shop->stock[i], 0, 2)) item = shop->stock[i];
        if (item == 0) return;
        shop_send_letter(house, shop_level(), item, 1, 1);
    }
    house_pest_date_now(player);
}

void shop_send_due_renovation_letters(void) {
    ShopRecord* shop = shop_record();
    if (!(shop->shop_flags & 8)) return;
    int32_t kind;
    if (shop_level() < shop_level_from_sales()) {
        RtcDateTime eve = shop->renovation_date;
        rtc_sub_days(&eve, 1);
        // Too early returns with bit 3 still set, so a later call sends the letters. For a date of
        // the 12th they wait until the 11th, the closing day that the letter quotes.
        if (rtc_later(eve, now()) && !same_day(eve, now())) return;
        kind = shop_level();
    } else {
        // The level has already been raised, so the one before it selects the template: level 1
        // gives index 0, template 24.
        kind = (shop_level() - 1) & 3;
    }
    static constexpr int32_t kDueTemplate[4] = {24, 25, 26, 26};
    RtcDateTime eve = shop->renovation_date;
    rtc_sub_days(&eve, 1);
    uint8_t month[9], day[4], year[6];
    string_month_name(month, eve.month);
    string_day_ordinal(day, eve.day);
    const int32_t year_length = string_year(year, eve.year);
    for (int32_t h = 0; h < kHouses; h++) {
        uint8_t* record = house_record(h);
        if (player_id_is_empty(record + kHouseOwner)) continue;
        uint8_t* box = house_mailbox(h);
        const int32_t slot = mail_find_empty(box, kHouseMailboxLetters);
        const int32_t owner = house_find_owner(h);
        if (slot < 0 || (owner >= 0 && event_player_flag_a_or_c(owner))) continue;
        text_set_letter_word(0, month, 9);
        text_set_letter_word(1, day, 4);
        text_set_letter_word(2, year, year_length);
        alignas(4) uint8_t letter[kMailLetterBytes];
        build_letter(letter, record + kHouseOwner, kDueTemplate[kind]);
        const uint16_t sender = kShopLetterSender;
        // The shop's code is written into the sender's identity and the sender kind set to named,
        // which build_letter does not do.
        std::memcpy(letter + kMailSender + 0x10, &sender, 2);
        letter[kMailSenderKind] = kMailKindNamed;
        mail_copy(box + slot * kMailLetterBytes, letter);
    }
    // Cleared once after the loop, so a house skipped for a full mailbox does not get this letter
    // later.
    shop->shop_flags &= static_cast<uint16_t>(~8);
}

void shop_send_renovation_letters(void) {
    ShopRecord* shop = shop_record();
    // Waits for the renovation flag to be cleared, so shop_renovation_finish must clear it before
    // calling here.
    if (!(shop->shop_flags & 4) || event_flag_test(kFlagRenovation)) return;
    static constexpr int32_t kRenovationTemplate[4] = {27, 27, 28, 29};
    for (int32_t h = 0; h < kHouses; h++) {
        uint8_t* record = house_record(h);
        if (player_id_is_empty(record + kHouseOwner)) continue;
        uint8_t* box = house_mailbox(h);
        const int32_t slot = mail_find_empty(box, kHouseMailboxLetters);
        const int32_t owner = house_find_owner(h);
        if (slot < 0 || (owner >= 0 && event_player_flag_a_or_c(owner))) continue;
        alignas(4) uint8_t letter[kMailLetterBytes];
        build_letter(letter, record + kHouseOwner, kRenovationTemplate[shop_level_from_sales()]);
        mail_copy(box + slot * kMailLetterBytes, letter);
    }
    shop->shop_flags &= static_cast<uint16_t>(~4);
}

namespace {
// One row per shop scene, with separate values for a month's last day. The event layouts stand in
// the order variant 0, 2, 4, then any other; the row with scene -1 serves unknown scenes.
struct SceneRow {
    int32_t scene, block_type, block_type_end, layout, layout_end, event[4];
};
constexpr SceneRow kSceneRows[6] = {
    {9, 248, 250, 34, 333, {355, 358, 357, 356}},  {23, 254, 251, 35, 334, {359, 362, 361, 360}},
    {24, 258, 252, 36, 335, {363, 366, 365, 364}}, {25, 256, 253, 37, 336, {367, 367, 367, 367}},
    {29, 257, 257, 38, 38, {368, 371, 370, 369}},  {-1, 254, 254, 37, 37, {37, 37, 37, 37}},
};
const SceneRow& scene_row(int32_t scene) {
    for (const SceneRow& r : kSceneRows)
        if (r.scene == scene) return r;
    return kSceneRows[5];
}
} // namespace

int32_t shop_scene_block_type(int32_t scene) {
    const SceneRow& r = scene_row(scene);
    return shop_day_kind == kShopDayMonthEnd ? r.block_type_end : r.block_type;
}

int32_t shop_scene_layout(int32_t scene) {
    const SceneRow& r = scene_row(scene);
    if (shop_day_kind == kShopDayMonthEnd) return r.layout_end;
    if (shop_day_kind == kShopDayEvent && r.scene >= 0) {
        int32_t variant;
        std::memcpy(&variant, common_data.save.control_events + kEventVariant, 4);
        // Scene 9 with variant 2 takes column 1 and layout 358. Variants other than 0, 2 and 4
        // share the last column and are remembered as 3. The fallback row does not get here, so it
        // leaves the remembered variant alone.
        const int32_t column = variant == 0 ? 0 : variant == 2 ? 1 : variant == 4 ? 2 : 3;
        shop_event_variant_seen = column == 3 ? 3 : variant;
        return r.event[column];
    }
    return r.layout;
}

int32_t shop_event_variant(void) { return shop_event_variant_seen; }

bool is_last_day_of_month(void) { return now().day == rtc_days_in_month(now().year, now().month); }
// Stops at the 30th because the 31st is handled as the month's last day.
bool is_october_second_half(void) { return now().month == 10 && now().day >= 16 && now().day <= 30; }
// The day after the fourth weekday 4 of November. A fourth weekday falls on the 22nd to 28th, so
// the sale is on the 23rd to 29th and cannot meet the month's last day.
bool is_november_sale_day(void) { return now().month == 11 && now().day == rtc_nth_weekday(now().year, 11, 4, 4) + 1; }

bool field_replace_item_block00(uint16_t new_item, uint16_t old_item) {
    int32_t ux, uz;
    if (!field_find_item_in_block(&ux, &uz, old_item, 0, 0)) return false;
    return field_set_item_at_unit(new_item, ux, uz, 0);
}

namespace {
// The percent chance of a rarity in a random-rarity draw with the current luck.
int32_t rarity_percent(int32_t rarity) {
    // The three results add up to 100. Luck 0 gives 60, 35 and 5 for rarities 0, 1 and 2; luck 10
    // gives 50, 35 and 15; luck -10 gives 70, 25 and 5, taking from the middle rarity instead.
    const int32_t b = player_bonus_a();
    if (rarity == 2) return b < 0 ? 5 : b + 5;
    if (rarity == 1) return b < 0 ? 35 + b : 35;
    return 60 - b;
}
// The rarity list k of a kind serves.
int32_t list_rarity(int32_t kind, int32_t k) {
    // Searches the map backwards, from list to rarity, and falls back to k when no rarity names
    // that list.
    for (int32_t r = 0; r < 3; r++)
        if (goods_list_of_rarity(kind, r) == k) return r;
    return k;
}
} // namespace

void shop_debug_draw(gfxprint* printer) {
    const ShopRecord* shop = shop_record();
    const int32_t level = shop_level();
    // Sales made since the current level was reached, not the total.
    const uint32_t above = level == 0 ? shop->sales : shop->sales - kThreshold[level];
    const bool renovating = event_flag_test(kFlagRenovation) != 0;
    gfxprint_move_to_cell(printer, 3, 12);
    if (renovating) {
        gfxprint_set_rgba(printer, 200, 100, 100, 255);
        gfxprint_format(printer, "%d %d %s->%d.%d.%d", level, static_cast<int32_t>(above),
                        shop_state_name(shop_open_state()), shop->renovation_date.year, shop->renovation_date.month,
                        shop->renovation_date.day);
    } else {
        gfxprint_set_rgba(printer, 200, 200, 250, 255);
        gfxprint_format(printer, "%d %d %s", level, static_cast<int32_t>(above), shop_state_name(shop_open_state()));
    }
    static constexpr int32_t kKinds[5] = {0, 4, 3, 2, 1};
    static const char* const kHeads[3] = {"A", "B", "C"};
    for (int32_t k = 0; k < 3; k++) {
        int32_t p[5];
        // Each row is one list and each column one kind in the order of kKinds, showing that
        // list's chance.
        for (int32_t i = 0; i < 5; i++) p[i] = rarity_percent(list_rarity(kKinds[i], k));
        if (k == 1) gfxprint_move_to_cell(printer, 3, 13);
        gfxprint_format(printer, "%s%s%2d,%2d,%2d,%2d,%2d", renovating && k == 0 ? " " : "", kHeads[k], p[0], p[1],
                        p[2], p[3], p[4]);
    }
}

uint16_t random_furniture_of_category(int32_t category) {
    int32_t count = 0;
    for (int32_t i = 0; i < 1266; i++) count += ftr_index_class(i) == category;
    if (count == 0) return 0x1EF8;
    // Picks evenly without storing matches: count first, then walk to the chosen one. n drops only
    // on a match, so with n = 1 the first match is passed and the second returned. An empty
    // category gives 0x1EF8.
    int32_t n = random_below(count);
    for (int32_t i = 0; i < 1266; i++)
        if (ftr_index_class(i) == category && n-- == 0) return ftr_index_to_item(i, 0);
    return 0x1EF8;
}

uint16_t random_furniture_1066_1080(void) { return ftr_index_to_item(1066 + random_below(15), 0); }

// Replaces codes that stand for a random choice with a concrete item; other codes pass unchanged.
// The position matters only for 0xFEB0, which depends on the ground shape there.
uint16_t island_realize_unit(uint16_t item, const Vec3f* position) {
    const auto one_code = [](void (*codes)(uint16_t*, int32_t)) {
        uint16_t out = 0;
        codes(&out, 1);
        return out;
    };
    const auto one = [](int32_t kind, int32_t list_type) {
        uint16_t out = 0;
        shop_pick_items(&out, 1, nullptr, 0, kind, list_type, 0);
        return out;
    };
    switch (item) {
    case 0x2F00:
    case 0x2F01:
    case 0x2F02: return 0x2F03;
    case 0xF11F: return 0xA012;
    case 0xFEA1: return one(0, 0);
    case 0xFEA2: return one(0, 2);
    case 0xFEA3: return one(0, random_below(2) == 0 ? 3 : 5);
    case 0xFEA4: return one(0, 20);
    case 0xFEA5: return one(0, 16);
    case 0xFEA6: return random_furniture_of_category(random_below(2) == 0 ? 12 : 13);
    case 0xFEA7: return one_code(random_music_codes);
    case 0xFEA8: return one_code(random_furniture_codes);
    case 0xFEA9: return one_code(random_tool_codes);
    case 0xFEAA: return one(3, 0);
    case 0xFEAB: return one(3, 2);
    case 0xFEAC: return one(4, 0);
    case 0xFEAD: return one(4, 2);
    case 0xFEAE: return one(2, 0);
    case 0xFEAF: return one(2, 2);
    case 0xFEB0: {
        const int32_t shape = m_collision_bg_unit_shape_at(position);
        return shape < 0 ? 0 : static_cast<uint16_t>(shape + 17);
    }
    case 0xFEB1: return static_cast<uint16_t>(0x2902 + random_below(9));
    case 0xFEB2: return static_cast<uint16_t>(0x250E + random_below(3));
    default: return item;
    }
}

// Works on two neighbouring blocks of 16 by 16 units. Concrete items must be set first, because
// the two passes after it match on the final codes.
void island_realize_items(void) {
    uint16_t* blocks = reinterpret_cast<uint16_t*>(common_data.save.island + 0x14);
    int32_t column = 0, row = 0;
    field_find_block_of_kind(&column, &row, 0x80000000u);
    for (int32_t k = 0; k < 2; k++) {
        uint16_t* items = blocks + 256 * k;
        float x0 = 0.0f, z0 = 0.0f;
        field_block_origin(&x0, &z0, column + k, row);
        for (int32_t u = 0; u < 256; u++) {
            // The centre of the unit, with units 40 wide: u = 17 is column 1, row 1, so 60 from
            // the origin on both axes.
            const Vec3f position{x0 + 20.0f + 40.0f * (u & 15), 0.0f, z0 + 20.0f + 40.0f * (u >> 4)};
            items[u] = island_realize_unit(items[u], &position);
        }
        for (int32_t u = 0; u < 256; u++)
            if (items[u] == 0x5851) items[((u >> 4) + 1) % 16 * 16 + ((u & 15) + 15) % 16] = 0xA012;
        for (int32_t u = 0; u < 256; u++)
            if (items[u] == 0xA012 && items[((u >> 4) + 15) % 16 * 16 + ((u & 15) + 1) % 16] != 0x5851) items[u] = 0;
    }
}

namespace {
// Today, tomorrow or the day after holds the special day, a month's last day or the sale day.
bool renovation_blocked(void) {
    // The three days are the planning day, the closed day and the reopening day, so a plan made
    // now must find them all free.
    for (int32_t d = 0; d < 3; d++) {
        RtcDateTime t = now();
        rtc_add_days(&t, d);
        if (special_day_is(t) || t.day == rtc_days_in_month(t.year, t.month) ||
            (t.month == 11 && t.day == rtc_nth_weekday(t.year, 11, 4, 4) + 1))
            return true;
    }
    return false;
}
} // namespace

bool shop_renovation_plan(void) {
    ShopRecord* shop = shop_record();
    if (event_flag_test(kFlagRenovation) || shop_level() >= shop_level_from_sales() || renovation_blocked())
        return false;
    event_flag_set(kFlagRenovation);
    // Owes both sets of letters: bit 3 for the notice before and bit 2 for the one after.
    shop->shop_flags |= 0x0C;
    RtcDateTime date = now();
    rtc_add_days(&date, 2);
    // Uses the opening hour of the level being left, since the level rises only when the
    // renovation finishes.
    date.hour = static_cast<uint8_t>(kOpeningHour[shop_level()]);
    date.min = date.sec = 0;
    shop->renovation_date = date;
    return true;
}

bool shop_renovation_drop_if_put_back(void) {
    ShopRecord* shop = shop_record();
    if (!event_flag_test(kFlagRenovation)) return false;
    // The plan was made two days before its date: a clock at or before that moment drops it.
    RtcDateTime planned = shop->renovation_date;
    rtc_sub_days(&planned, 2);
    if (rtc_later(now(), planned)) return false;
    event_flag_clear(kFlagRenovation);
    // Cancels both sets of owed letters, so nothing more is sent about a dropped plan.
    shop->shop_flags &= static_cast<uint16_t>(~0x0C);
    return true;
}

bool shop_renovation_finish(void) {
    ShopRecord* shop = shop_record();
    if (!event_flag_test(kFlagRenovation) || rtc_later(shop->renovation_date, now())) return false;
    // Read before the level changes, as the old code is needed to find the building: going from
    // level 1 to 2 replaces 0x5805 with 0x5806.
    const uint16_t old_building = static_cast<uint16_t>(0x5804 + shop_level());
    shop_apply_level();
    const uint16_t new_building = static_cast<uint16_t>(0x5804 + shop_level());
    for (auto& block : common_data.save.town_items)
        for (uint16_t& code : block)
            if (code == old_building) code = new_building;
    event_flag_clear(kFlagRenovation);
    shop->stock_date = now();
    // Runs after the level change so that the new level's counts apply.
    shop_restock();
    shop_send_renovation_letters();
    return true;
}
