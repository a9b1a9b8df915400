// The axe's felling reaction at the struck unit and the throw of a pulled-up item.
#include <cstddef>

#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_island.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_check.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_sound.h"
#include "game/m_player_tools.h"
#include "game/m_string.h"
#include "game/play.h"

namespace {
bool is_stump(uint16_t code) { return item_is_small_group(code) != 0; }
// For these codes m_player_dig_item starts a countdown instead of shaking the tree.
bool is_bee_tree(uint16_t code) { return code == 94 || code == 122 || code == 129; }
} // namespace

// Applies one axe blow. field_chop decides whether the unit falls: a result of 0 or less turns the
// item into its stage variant, anything above leaves it standing.
void m_player_dig_item(PlayerActor* p, PlayState* play, int32_t ux, int32_t uz, uint16_t code) {
    const Vec3f point = act_get<Vec3f>(p->action_work, offsetof(PlayerAxeWork, point));
    // Without the field-item service the tree stands.
    const int32_t chopped = player_neighbours.field_items_present() ? player_neighbours.field_chop(ux, uz) : 1;
    if (!is_bee_tree(code)) {
        if (player_neighbours.field_items_present()) player_neighbours.field_shake(code, ux, uz);
    } else if (player_lib_free_play() && act_get<int32_t>(p->action_work, offsetof(PlayerAxeWork, drop_flag)) == 0) {
        // A nonzero drop_flag keeps the countdown from being started again by a later blow.
        act_put(p->action_work, offsetof(PlayerAxeWork, countdown), 5.0f);
    }
    uint16_t result = code;
    if (chopped <= 0) {
        activity_count(128);
        if (code >= 2132 && code <= 2139) activity_count(64);
        result = item_stage_variant(code, 0);
    }
    int32_t side = 0;
    // Tests the item after the blow, not before. A stump needs its ground raised and its code
    // written to the field; other results leave both alone.
    if (is_stump(result)) {
        const uint8_t* raise = item_class_record(item_stage_class(result));
        m_collision_bg_raise_unit(&point, raise[5], raise[4]);
        field_set_item_at_pos(result, &point, 0);
        m_player_rumble_long();
        // 1 when the struck point has the larger x, 2 otherwise, equality included; side stays 0
        // when there is no stump.
        side = point.x > p->actor.world.pos.x ? 1 : 2;
    } else {
        m_player_rumble_hard_hit();
    }
    m_player_tree_effect(play, code, side, ux, uz);
}

void m_player_dig_result(PlayerActor* p, PlayState* play) {
    const Vec3f point = act_get<Vec3f>(p->action_work, offsetof(PlayerAxeWork, point));
    int32_t ux = 0, uz = 0;
    // A point outside the field has no unit, so nothing is struck.
    if (!field_pos_to_unit(&ux, &uz, &point)) return;
    m_player_dig_item(p, play, ux, uz, act_get<uint16_t>(p->action_work, offsetof(PlayerAxeWork, item)));
}

void m_player_pull_up_throw(PlayerActor* p, PlayState* play) {
    if (!player_neighbours.field_items_present() || !player_neighbours.field_throw_offered()) return;
    // Passing frame 17 is the moment of the throw, which keeps it from being started on each
    // update of the animation.
    if (!m_player_anime_frame_passed(&p->anime_main.frame, 17.0f)) return;
    const Vec3f point = act_get<Vec3f>(p->action_work, 0);
    const uint16_t* item = field_item_ptr_at_pos(&point);
    // The field is read again at this moment, and codes other than 8, 9 and 10 are not thrown.
    if (item == nullptr || *item < 8 || *item > 10) return;
    // The cast wraps the sum to 16 bits: 30000 + 20024 = 50024 becomes -15512.
    player_neighbours.field_throw(*item, &point, static_cast<int16_t>(p->actor.shape_angle.y + 20024));
    const uint32_t* attr = field_unit_attr_at_pos(&point);
    const int32_t kind = attr != nullptr ? static_cast<int32_t>(bg_word_attr(*attr)) : 0;
    player_neighbours.effect_make(84, &point, 2, p->actor.shape_angle.y, play, -1, kind, 0);
    m_player_sound_351_at(&point);
    m_player_rumble_tap();
}
