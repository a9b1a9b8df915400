// The tool family's shake request, the least forms of the services it calls and the install
// of its actions.
#include "game/m_player_tools.h"

#include <cstddef>
#include <cstring>

#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_check.h"
#include "game/m_player_item.h"
#include "game/m_player_move.h"

namespace {

void no_put(uint16_t, const Vec3f*, const Vec3f*) {}
void no_dig_up(uint16_t, const Vec3f*, int32_t, int32_t) {}
int32_t no_dig_state(uint16_t* item, const Vec3f*, int32_t) {
    if (item != nullptr) *item = 0;
    return 0;
}
int32_t line_check(const Vec3f* from, const Vec3f* to) {
    Vec3f end = *to;
    return m_collision_bg_line_check(nullptr, from, &end, nullptr, 1) != 0 ? 1 : 0;
}
Actor* no_actor(PlayState*, const Vec3f*) { return nullptr; }
void start_kind2(int16_t v) { bgm_start_kind2(v); }
void stop_kind2() { bgm_stop_kind2(); }
void start_kind4(int32_t song, int16_t v) { bgm_start_kind4(song, v); }
void stop_kind0(int32_t song, int16_t) { bgm_stop_kind0(song); }
void stop_kind3(int32_t song, int16_t fade) { bgm_stop_kind3(song, fade); }
void no_hit_mark(Actor*, int32_t) {}

} // namespace

PlayerToolNeighbours player_tool_neighbours_program_table(void) {
    return {&no_put,     &no_dig_up,   &no_dig_state, &line_check, &no_actor,   &start_kind2,
            &stop_kind2, &start_kind4, &stop_kind0,   &stop_kind3, &no_hit_mark};
}
PlayerToolNeighbours player_tool_neighbours = player_tool_neighbours_program_table();

// ---- Requests ------------------------------------------------------------------------------------
int32_t m_player_request_shake_tree(PlayState* play, const Vec3f* pos, uint16_t item, int32_t ux, int32_t uz,
                                    int32_t priority) {
    PlayerShakeWork w{};
    w.point = *pos;
    w.item = static_cast<int16_t>(item);
    w.ux = ux;
    w.uz = uz;
    return act_request(play, 89, priority, &w, offsetof(PlayerShakeWork, countdown));
}

bool act_tool_frame(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    return act_plain_frame(p, play);
}

void m_player_tools_install(void) {
    m_player_main_axe_install();
    m_player_main_shake_tree_install();
    m_player_main_dig_install();
    m_player_main_take_out_tool_install();
    m_player_main_umbrella_spin_install();
    m_player_main_gesture_install();
}
