/*
 * Keeps the shop's building, stock and open flag in step with sales and the clock while the player
 * is in the field. On creation it finds the shop's block and, if a renovation is due, swaps the
 * building, clears the ground around it, applies the new level and restocks. Each later step plans
 * or drops a renovation, sends letters, restocks once a day and updates the open flag. The event
 * flag for a renovation ties these together: while it is set, the daily restock stands still.
 */
#include "actor/shop/shop_renovation.h"

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/svc_player.h"
#include "game/m_police.h"
#include "game/m_shop.h"
#include "game/m_time.h"
#include "game/play.h"

namespace {

constexpr uint32_t kFlagRenovation = 0x20000000;
constexpr uint32_t kFlagShopOpen = 0xA0000003;
constexpr int32_t kRenovationTownScene = 7;
constexpr uint32_t kShopLandmark = 0x2; // the town map's flag of the shop's block

// Offsets are x, z pairs from the building's unit. The pair 0, 0 is missing on purpose:
// shop_renovation_run blanks each listed unit after placing the building and would erase it.
constexpr int8_t kFootprint0[11][2] = {{-1, -1}, {0, -1}, {-2, 0}, {-1, 0}, {1, 0}, {-2, 1},
                                       {-1, 1},  {0, 1},  {1, 1},  {-1, 2}, {0, 2}};
constexpr int8_t kFootprint1[16][2] = {{-2, -2}, {-1, -2}, {-3, -1}, {-2, -1}, {-1, -1}, {0, -1}, {-3, 0}, {-2, 0},
                                       {-1, 0},  {1, 0},   {-2, 1},  {-1, 1},  {0, 1},   {1, 1},  {-1, 2}, {0, 2}};
constexpr int8_t kFootprint2[23][2] = {{-1, -3}, {0, -3}, {-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {-3, -1}, {-2, -1},
                                       {-1, -1}, {0, -1}, {1, -1},  {2, -1},  {-3, 0}, {-2, 0}, {-1, 0},  {1, 0},
                                       {2, 0},   {-2, 1}, {-1, 1},  {0, 1},   {1, 1},  {-1, 2}, {0, 2}};

const RtcDateTime& now() { return game_clock().now; }
bool same_day(const RtcDateTime& a, const RtcDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}
int32_t scene() { return static_cast<int32_t>(common_data.save.header.scene); }
bool shop_scene(int32_t s) { return s == 9 || (s >= 23 && s <= 25) || s == 29; }

void follow_player(Actor* actor, PlayState* play) {
    if (const Actor* player = player_lib_get_actor(play)) actor->world.pos = player->world.pos;
}

void restock() {
    // The stock changes only in the town scene, from 6 o'clock, and not while a renovation is
    // pending, since the renovation restocks by itself.
    if (event_flag_test(kFlagRenovation) || scene() != kRenovationTownScene || now().hour < 6) return;
    ShopRecord* shop = shop_record();
    if (same_day(shop->stock_date, now())) return;
    // Must compare before stock_date is overwritten. Going from 31 March to 1 April picks new
    // featured goods, from 1 to 2 April does not; the year test catches the same month a year
    // later.
    if (shop->stock_date.month != now().month || shop->stock_date.year != now().year) shop_pick_featured();
    shop->stock_date = now();
    shop_restock();
}

} // namespace

const ActorProfile shop_renovation_profile = {kShopRenovationProfile,
                                              kPartControllers,
                                              0x20000030u,
                                              0,
                                              3,
                                              sizeof(ShopRenovationControl),
                                              &shop_renovation_ct,
                                              [](Actor*, PlayState*) {},
                                              &shop_renovation_move,
                                              [](Actor*, PlayState*) {},
                                              nullptr};

// Returns the number of pairs and points the caller at a static table. Levels below 0 use the
// smallest plan, and 3 shares the 23 units of level 2.
int32_t shop_footprint(int32_t level, const int8_t (**offsets)[2]) {
    if (level <= 0) {
        *offsets = kFootprint0;
        return 11;
    }
    if (level == 1) {
        *offsets = kFootprint1;
        return 16;
    }
    *offsets = kFootprint2;
    return 23;
}

// Returns true only when the whole change was made. block_x and block_z must already name the
// shop's block.
bool shop_renovation_run(ShopRenovationControl* c) {
    // A player who has just come out of a shop room does not trigger the change; it waits for
    // another entry.
    if (shop_scene(common_data.rt.previous_scene) || (field_current_id() >> 12) != 0 ||
        scene() != kRenovationTownScene || !event_flag_test(kFlagRenovation))
        return false;
    shop_send_due_renovation_letters();
    const ShopRecord* shop = shop_record();
    // Dates with a time later today still pass: planned for the 12th at 15:00, it runs on the 12th
    // at 9:00, but not on the 11th.
    if (rtc_later(shop->renovation_date, now()) && !same_day(shop->renovation_date, now())) return false;
    int32_t bx = -1, bz = -1;
    // The test of bx ends the outer loop as well, so the first building unit found is kept.
    for (int32_t uz = 0; uz < 16 && bx < 0; ++uz)
        for (int32_t ux = 0; ux < 16; ++ux) {
            uint16_t code = 0;
            if (field_item_at(&code, c->block_x, c->block_z, ux, uz) && code >= kShopBuilding &&
                code <= kShopBuilding + 4) {
                bx = ux;
                bz = uz;
                break;
            }
        }
    if (bx < 0) return false;
    const int32_t level = shop_level_from_sales();
    field_set_item_in_block(static_cast<uint16_t>(kShopBuilding + level), c->block_x, c->block_z, bx, bz);
    const int8_t(*offsets)[2] = nullptr;
    const int32_t n = shop_footprint(level, &offsets);
    // With the building at x 1, an offset of -3 gives -2 & 15 = 14, a unit at the far side of the
    // same block.
    for (int32_t k = 0; k < n; ++k) {
        // Units wrap within the block.
        const int32_t ux = (bx + offsets[k][0]) & 15, uz = (bz + offsets[k][1]) & 15;
        uint16_t code = 0;
        // The item is read and handed to the police before the unit is overwritten, as its code
        // would be gone afterwards.
        if (field_item_at(&code, c->block_x, c->block_z, ux, uz)) police_add_lost_item(code);
        field_unit_flag_op_in_block(c->block_x, c->block_z, ux, uz, 1);
        field_set_item_in_block(0xFFFF, c->block_x, c->block_z, ux, uz);
    }
    // On failure the flag stays set, so a later entry goes through the renovation again.
    if (!shop_apply_level()) return false;
    event_flag_clear(kFlagRenovation);
    // Storing today's date keeps the daily restock from replacing this new stock on the same day.
    shop_record()->stock_date = now();
    shop_restock();
    return true;
}

void shop_renovation_ct(Actor* actor, PlayState* play) {
    ShopRenovationControl* c = reinterpret_cast<ShopRenovationControl*>(actor);
    c->block_x = c->block_z = 0;
    follow_player(actor, play);
    const bool found = field_find_block_of_kind(&c->block_x, &c->block_z, kShopLandmark);
    if (scene() == kRenovationTownScene) {
        shop_advert_letter(common_data.rt.player_no);
        shop_record()->shop_flags &= static_cast<uint16_t>(~0x10);
    }
    // Without a found block the coordinates may still be the 0, 0 set above, which would search
    // the wrong block.
    if (found) shop_renovation_run(c);
}

void shop_renovation_move(Actor* actor, PlayState* play) {
    follow_player(actor, play);
    bool letters = true;
    // The plan is attempted only if sales have earned a higher level and none is pending. A failed
    // plan holds back the letters for this step.
    if (scene() == kRenovationTownScene && !event_flag_test(kFlagRenovation) &&
        shop_level() < shop_level_from_sales() && !shop_renovation_plan())
        letters = false; // a lottery day, the sale day or the special day is too near
    // Tested only if letters are still allowed, so a step whose plan has just failed does not also
    // try to drop one.
    if (letters && scene() == kRenovationTownScene && shop_renovation_drop_if_put_back()) letters = false;
    if (letters) {
        shop_send_due_renovation_letters();
        shop_send_renovation_letters();
    }
    restock();
    // The flag is rewritten on each step from the current state, so opening and closing times take
    // effect without a new entry.
    const int32_t state = shop_open_state();
    if (state == kShopOpen || state == kShopOpenEvent)
        event_flag_set(kFlagShopOpen);
    else
        event_flag_clear(kFlagShopOpen);
}
