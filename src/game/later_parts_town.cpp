// The town modules' entry points that the game core calls before their modules land: each is
// its least form (nothing, none, or the plain rule its callers rely on).
#include "game/common_block.h"
#include "game/later_parts.h"
#include "game/m_clock.h"
#include "game/m_time.h"
#include "static/gamemath/gamemath.h"

void turnip_week_update(void) {}

uint16_t shop_pick_item(int32_t, int32_t) { return 0; }

uint8_t* house_of_player(int32_t n) { return n >= 0 && n < 4 ? common_data.save.houses[n] : nullptr; }
int32_t house_player_check(int32_t) { return 1; }

void errand_clear_all(uint8_t*, int32_t) {}
void errand_large_clear_all(uint8_t*, int32_t) {}
int32_t bgm_shop_song_flag(void) { return 0; }
void town_eval_update(void) {}
void drop_off_find(uint8_t*) {}
void drop_off_clear_if_due(uint8_t*, const RtcDateTime*, const RtcDateTime*) {}
void drop_off_refill(uint8_t*) {}
void growth_zone_map_build(uint8_t*) {}
void growth_money_spots_choose(uint8_t*, uint8_t*, uint8_t*) {}
void money_item_place(uint8_t*, int32_t) {}
void rocks_choose(uint8_t*, uint16_t*) {}
void rock_pick_apply(uint8_t*, int32_t) {}
void growth_weeds_place(const RtcDateTime*, const RtcDateTime*, uint8_t*) {}
void may_markers_step(const RtcDateTime*) {}
void variant_quotas(uint8_t, uint8_t, int32_t) {}
void december_variants_step(void) {}
void growth_debug_count_hidden(void) {}
void museum_bury_fossils(uint8_t, int32_t, int32_t) {}
void police_daily(void) {}
void field_make_town_prepare(void) {}
void town_eval_reset_streak(void) {}
void police_new_town(void) {}
void house_reset_map(void) {}
void houses_pest_reset_all(void) {}
void houses_daily_update(void) {}
void shop_arrival_step(void) {}
void shop_update_state(void) {}
void room_rating_arrival(void) {}
void post_office_catch_up(void) {}
void rocks_and_money_revert_all(void) {}
void town_plant_native_trees(void) {}
void town_set_upland_trees(void) {}
void errands_flag_clear(void) {}
void errand_day_step(void) {}
void calendar_mark_today(void) {}
void board_day_step(void) {}
void museum_day_step(void) {}
void museum_letters_day_step(void) {}
void morning_items_day_step(void) {}
void house_new_player_step(int32_t) {}
void rocks_and_money_apply(int32_t) {}
int32_t shop_day_kind(void) {
    const RtcDateTime& t = game_clock().now;
    return t.day == rtc_days_in_month(t.year, t.month) ? 3 : 0;
}

void cottage_room_init(uint8_t*) {}
int32_t town_eval_rank(void) { return 0; }
void structure_train_link(Actor*, Actor*) {}
int32_t calendar_is_marked(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t board_first_free(void) { return 0; }
int32_t font_accepts_char(uint8_t) { return 1; }
