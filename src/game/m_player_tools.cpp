// The tool family's shake request, the program table of the services it calls and the install
// of its actions.
#include "game/m_player_tools.h"

#include <cstddef>
#include <cstring>

#include "actor/prop/ac_snowman.h"
#include "game/module_entry_points.h"
#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_field_item.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_check.h"
#include "game/m_player_field_items.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"

// Supplies the tool actions with the outside services they call, through a table of function
// pointers, and holds the shake request, a shared frame step and the install of the action groups.
// The table is filled once into a global at program start. The lambdas fit calls whose parameters
// or results differ from the table's.
PlayerToolNeighbours player_tool_neighbours_program_table(void) {
    PlayerToolNeighbours n{};
    // Runs before the assignments below, so these win for any slot that both fill.
    player_tool_field_item_slots(n);
    n.dig_state = &field_classify_unit;
    n.line_blocked = [](const Vec3f* from, const Vec3f* to) -> int32_t {
        // The check takes its end point through a pointer that is not const, so it gets a copy and
        // the caller's point stays unchanged.
        Vec3f end = *to;
        return m_collision_bg_line_check(nullptr, from, &end, nullptr, 1) != 0 ? 1 : 0;
    };
    n.actor_27_near = &snowball_near;
    n.actor_hit_mark = &snowball_hit_mark;
    n.bgm_start_kind2 = [](int16_t value) { bgm_start_kind2(value); };
    n.bgm_stop_kind2 = [] { bgm_stop_kind2(); };
    n.bgm_start_kind4 = [](int32_t song, int16_t value) { bgm_start_kind4(song, value); };
    // The fade value that the slot's type carries is dropped, as this stop call takes just the
    // song.
    n.bgm_stop_kind0 = [](int32_t song, int16_t) { bgm_stop_kind0(song); };
    n.bgm_stop_kind3 = [](int32_t song, int16_t fade) { bgm_stop_kind3(song, fade); };
    return n;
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
    // The size stops at countdown, so only point, item and unit are handed over; the countdown,
    // drop flag and direction behind them are not. Fields moved across that border change what the
    // request carries.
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
