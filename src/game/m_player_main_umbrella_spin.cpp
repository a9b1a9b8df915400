// The hand-held tools that are played with: spinning the open umbrella (103) and fanning (109).
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_check.h"
#include "game/m_player_item.h"
#include "game/m_player_move.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_tools.h"
#include "game/play.h"

namespace {

// ---- 103 ------------------------------------------------------------------------------------------
void setup_spin(PlayerActor* p, PlayState* play) {
    // Both values are defaults handed over by pointer, so the held item's pose can replace the
    // part animation and the split before the pair is set.
    int32_t part = 126, split = 0;
    m_player_pose_by_held_item(p, 126, -5.0f, &part, &split);
    m_player_anime_set_pair(p, play, 126, part, 1.0f, 1.0f, 1.0f, -5.0f, 0, split);
    m_player_change_action(p, play);
    // The ground lookup takes a non-const pointer, so it gets a copy and the actor's own position
    // stays out of its reach.
    Vec3f under = p->actor.world.pos;
    const auto ground = static_cast<int32_t>(m_collision_bg_ground_kind_at(&under, nullptr));
    // The -1 becomes 0xFFFF in the effect slot's 16-bit cast, the owner under which effect_kill
    // ends the player's effects.
    player_neighbours.effect_make(106, &p->actor.world.pos, 2, p->actor.shape_angle.y, play, -1, ground, 0);
}

void main_spin(PlayerActor* p, PlayState* play) {
    act_tool_follow(p, play, act_tool_frame(p, play), 19.5f, 20.0f, &m_player_umbrella_use);
}

// ---- 109 ------------------------------------------------------------------------------------------
int32_t fan_again(PlayState* play, int32_t priority) { return m_player_toy_use(play, 0, 0, priority); }

void setup_fan(PlayerActor* p, PlayState* play) {
    const bool first = act_get<int32_t>(p->request_data.bytes, 0) == 1;
    // A repeated fan carries the part animation on from its current frame with no blend (0.0 in
    // place of -5.0). The frame has to be read before the pair is set again below.
    const float part_start = first ? 1.0f : p->anime_part.frame.current;
    m_player_anime_set_pair_loop(p, play, 140, 0, 1.0f, part_start, 0.5f, first ? -5.0f : 0.0f, 4);
    m_player_change_action(p, play);
    m_player_set_eye_texture(p, 5);
}

void main_fan(PlayerActor* p, PlayState* play) {
    act_tool_frame(p, play);
    const FrameControl& f = p->anime_main.frame;
    // The swing counts as over half a frame early: with an end of 20, from 19.5 on. The return
    // keeps act_tool_follow from running after the stand request, which takes over the part
    // animation's frame.
    if (f.current >= f.end - 0.5f) {
        m_player_lower_priority(p);
        m_player_request_stand(play, -5.0f, p->anime_part.frame.current, 2, 1);
        return;
    }
    act_tool_follow(p, play, false, 7.5f, 8.0f, &fan_again);
}

} // namespace

void m_player_main_umbrella_spin_install(void) {
    act_install({{103, &setup_spin, &main_spin, nullptr}, {109, &setup_fan, &main_fan, nullptr}});
}
