// The shop counter family's frame on the floor: construction, the own move, the profile-65
// zones and routing, the idle choice and the idle processes that follow the player about.
#include <cstdlib>

#include "actor/shop/shop_counter.h"
#include "game/camera.h"
#include "game/m_lib.h"
#include "game/m_player_lib.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

namespace {

// The profile-65 floor: centres and the next zone by own zone (row) and the player's zone.
constexpr int16_t kCentreX65[12] = {60, 60, 60, 160, 160, 160, 300, 300, 300, 420, 420, 420};
// Zone numbers run in threes: a column base of 0, 3, 6 or 9 by x, plus 0 to 2 by z. Both centre
// arrays and the table below share this numbering with shop_zone_65.
constexpr int16_t kCentreZ65[12] = {100, 180, 260, 100, 180, 260, 100, 180, 260, 100, 180, 240};
// Each entry is only the next step, so a long way is walked by looking up again at every centre.
// From zone 0 to a player in zone 11 the steps are 1, 4, 7, 10, 11. The diagonal does not always
// hold the own zone (row 9 gives 6 there); shop_idle_choice handles equal zones before it asks for
// a route.
constexpr uint8_t kRoute65[12][12] = {
    {0, 1, 1, 3, 1, 1, 3, 1, 1, 3, 1, 1},  {0, 1, 2, 0, 4, 2, 4, 4, 4, 4, 4, 4},
    {1, 1, 2, 1, 1, 5, 5, 5, 5, 5, 5, 5},  {0, 0, 0, 3, 6, 6, 6, 6, 6, 6, 6, 6},
    {1, 1, 1, 7, 4, 7, 7, 7, 7, 7, 7, 7},  {2, 2, 2, 8, 8, 5, 8, 8, 8, 8, 8, 8},
    {3, 3, 3, 3, 7, 7, 6, 7, 7, 9, 7, 7},  {4, 4, 4, 6, 4, 8, 6, 7, 8, 6, 10, 10},
    {5, 5, 5, 7, 7, 5, 7, 7, 8, 7, 7, 7},  {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
    {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 11}, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
};

int16_t idle_step() {
    const float step = math_frame_factor() * 2048.0f;
    // The floor of 1 keeps a small frame factor from truncating the step to 0, which would leave
    // the turn stuck.
    return static_cast<int16_t>(step < 1.0f ? 1.0f : step);
}

} // namespace

// The last column splits z 20 units earlier than the others: z = 210 gives zone 7 at x = 300 but
// zone 11 at x = 400. A point exactly on a border belongs to the higher zone.
uint8_t shop_zone_65(float x, float z) {
    const int32_t column = x < 80.0f ? 0 : x < 240.0f ? 3 : x < 360.0f ? 6 : 9;
    const float first = column == 9 ? 120.0f : 140.0f;
    const float second = column == 9 ? 200.0f : 220.0f;
    return static_cast<uint8_t>(column + (z < first ? 0 : z < second ? 1 : 2));
}

// A zone outside 0 to 11 has no row or column in the table, so the answer is then to stay in the
// own zone.
uint8_t shop_route_65(uint8_t own, uint8_t player) { return own < 12 && player < 12 ? kRoute65[own][player] : own; }

void shop_centre_65(uint8_t zone, float* x, float* z) {
    if (zone >= 12) zone = 0;
    *x = kCentreX65[zone];
    *z = kCentreZ65[zone];
}

// Reads the process table through member, so shop_counter_ct must have stored it before the first
// call.
void shop_set_process(shop_counter_actor* shop, PlayState* play, int32_t n) {
    special_set_process(shop_base(shop), play, &shop->state, shop->member->processes, n);
}

void shop_set_animation(Actor* actor, int32_t index, int32_t mode) {
    if (npc_service_table* t = service_table_pointers().npc) t->set_animation(actor, index, mode);
}

void shop_stop(shop_counter_actor* shop) {
    shop->npc.target_speed = shop->npc.acceleration = shop->npc.deceleration = 0.0f;
    // The current speed is cleared too, because with the deceleration at 0 no rate is left to
    // bring it down.
    shop_base(shop)->speed = 0.0f;
}
void shop_walk(shop_counter_actor* shop) {
    shop->npc.target_speed = 1.0f;
    shop->npc.acceleration = 0.1f;
    shop->npc.deceleration = 0.2f;
}
void shop_run(shop_counter_actor* shop) {
    shop->npc.target_speed = 4.0f;
    shop->npc.acceleration = 0.4f;
    shop->npc.deceleration = 0.8f;
}

// Turns by one step and tells whether the rest is within a quarter turn (0x4000), not whether the
// turn is finished. The cast to 16 bits wraps the difference: from 0x9000 to 0x7000 it is 0x2000,
// the short way round.
bool shop_turn_to(shop_counter_actor* shop, int16_t target) {
    Actor* a = shop_base(shop);
    math_chase_angle(&a->world.angle.y, target, idle_step());
    a->shape_angle.y = a->world.angle.y;
    return std::abs(static_cast<int16_t>(target - a->world.angle.y)) <= 0x4000;
}

// With below set the line is the lowest z allowed, otherwise the highest. Standing exactly on it
// does not count as passed.
bool shop_hold_z_at(shop_counter_actor* shop, float line, bool below) {
    Actor* a = shop_base(shop);
    const bool passed = below ? a->world.pos.z < line : a->world.pos.z > line;
    if (passed) a->world.pos.z = line;
    return passed;
}

void shop_counter_ct(Actor* actor, PlayState* play, const shop_counter_member* member) {
    shop_counter_actor* shop = shop_of(actor);
    shop->member = member;
    shop->goods = 0;
    // shop_idle_choice stands still when the delay is exactly 0, so -1 means that no delay is set.
    shop->talk_delay = -1;
    shop->handover_token = nullptr;
    shop->handover_started = shop->holding_item = 0;
    shop->npc.hidden = shop->npc.requested_hidden = 0;
    shop->npc.anime[0].morph = 0.0f;
    actor->hide_a = 0;
}

// The tests run by priority: the member's own reason to stand, a near player or a delay that has
// run out, a shared zone, and last the way to another zone. Without a player the current process
// goes on.
int32_t shop_idle_choice(shop_counter_actor* shop, PlayState* play) {
    const shop_counter_member* m = shop->member;
    Actor* player = player_lib_get_actor(play);
    const int32_t current = shop->state.process;
    if (m->stands != nullptr && m->stands(shop, play, player)) return kShopStand;
    if (player == nullptr) return current;
    const float distance = shop_base(shop)->player_dist_xz;
    if (distance < m->near_distance || shop->talk_delay == 0) return kShopStand;
    if (shop->own_zone == shop->player_zone) {
        shop->target_zone = shop->own_zone;
        return distance < m->run_distance ? kShopTurnWalk : kShopTurnRun;
    }
    // The target is picked only when a walk begins. own_zone changes at a zone's border, before
    // its centre is reached, so routing on every move would cut the corner; shop_idle_main picks
    // the next target at the centre.
    if (current != kShopGoWalk && current != kShopGoRun)
        shop->target_zone = m->route(shop, shop->own_zone, shop->player_zone);
    return distance < m->run_distance ? kShopGoWalk : kShopGoRun;
}

void shop_idle_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    // The member's attention check comes first, and when it returns true nothing else happens in
    // this move.
    if (shop->member->attention(shop, play)) return;
    const int32_t next = shop_idle_choice(shop, play);
    if (next != shop->state.process) {
        shop_set_process(shop, play, next);
        return;
    }
    if (next == kShopGoWalk || next == kShopGoRun) {
        float x, z;
        shop->member->centre(shop, shop->target_zone, &x, &z);
        const float dx = x - actor->world.pos.x, dz = z - actor->world.pos.z;
        shop_turn_to(shop, static_cast<int16_t>(angle_atan2_s16(dz, dx)));
        // Arrival is a squared distance under 200, about 14 units from the centre. The new target
        // steers from the next move on.
        if (dx * dx + dz * dz < 200.0f)
            shop->target_zone = shop->member->route(shop, shop->own_zone, shop->player_zone);
        return;
    }
    // Counterpart of shop_face_around_main: a player more than a quarter turn away after this step
    // starts that process, which returns to kShopStand once the angle is within the quarter.
    if (!shop_turn_to(shop, shop->player_angle)) shop_set_process(shop, play, kShopFaceAround);
}

void shop_face_around_main(Actor* actor, PlayState* play) {
    shop_counter_actor* shop = shop_of(actor);
    if (shop_turn_to(shop, shop->player_angle)) shop_set_process(shop, play, kShopStand);
}

void shop_counter_move(Actor* actor, PlayState* play) { shop_counter_move_with(actor, play, ShopMoveHooks{}); }

void shop_counter_move_with(Actor* actor, PlayState* play, const ShopMoveHooks& hooks) {
    shop_counter_actor* shop = shop_of(actor);
    npc_service_table* t = service_table_pointers().npc;
    // Without the character service the whole move is skipped, both hooks included.
    if (t == nullptr) return;
    Actor* player = player_lib_get_actor(play);
    t->behaviour_begin(actor, play);
    if (hooks.before != nullptr) hooks.before(shop, play);
    const shop_counter_member* m = shop->member;
    // Zones and player angle are refreshed before the process main, since the idle choice and the
    // turning read them. Without a player, player_zone keeps its last value.
    shop->own_zone = m->zone_of(shop, actor->world.pos.x, actor->world.pos.z);
    if (player != nullptr) shop->player_zone = m->zone_of(shop, player->world.pos.x, player->world.pos.z);
    shop->player_angle = actor->angle_to_player;
    if (shop->state.main != nullptr) shop->state.main(actor, play);
    special_demo_orders(actor);
    t->behaviour_end(actor, play);
    // While a goods talk runs over furniture, clothes or the boxed goods, the camera looks at them.
    const int32_t p = shop->state.process;
    // The process is read after its main has run, so a change made in this move counts at once.
    // The range test relies on the goods processes being numbered in one run from kShopGoodsTalk
    // to kShopDressWait.
    if (p >= kShopGoodsTalk && p <= kShopDressWait && shop->goods != 0 && shop_goods_look_close(shop->goods)) {
        // Goods positions are in units of 40, and the 20 moves the point to the middle of the
        // unit: unit 3 gives 140.
        const Vec3f point = {shop->goods_unit_x * 40.0f + 20.0f, actor->world.pos.y + 40.0f,
                             shop->goods_unit_z * 40.0f + 20.0f};
        camera_request_look_point(play, actor, &point, 5);
    }
    if (hooks.after != nullptr) hooks.after(shop, play);
}
