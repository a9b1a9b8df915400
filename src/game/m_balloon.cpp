// The balloon spawner of the play state.
#include "game/m_balloon.h"

#include "game/module_entry_points.h"
#include "game/m_town_eval.h"
#include "game/debug_registers.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

BalloonRecord balloon_record;
int32_t balloon_marker_flag;

void balloon_init(PlayState*) { balloon_record = BalloonRecord{0, 0, 0.05f}; }

void balloon_set_idle(void) { balloon_record.state = 0; }
void balloon_set_near_end(void) { balloon_record.state = 3; }

void balloon_spawn(PlayState* play) {
    BalloonRecord& b = balloon_record;
    if (m_actor_spawn(&play->actors, play, kBalloonProfile, 0.0f, 0.0f, 0.0f, 0, 0, 0, 255, 255, -1, 0, 0, 255, -1) ==
        nullptr) {
        // State 4 makes balloon_step spawn again on its next call that passes the opening checks,
        // without waiting for a slot; the chance stays as it was.
        b.state = 4;
        return;
    }
    // The higher the chance that succeeded, the lower the new one: 0.05 leaves 0.095, while 0.45
    // leaves 0.055.
    b.chance = (1.0f - b.chance) * 0.1f;
    balloon_marker_flag = 1;
    b.state = 2;
}

void balloon_try_chance(PlayState* play) {
    BalloonRecord& b = balloon_record;
    if (b.chance > random_float01()) {
        balloon_spawn(play);
        return;
    }
    const float luck = static_cast<float>(player_bonus_a());
    const float rank = static_cast<float>(town_eval_rank());
    // With a draw of 0.5, luck 25 and rank 3, a miss adds 0.0125 + 0.025 + 0.0125 + 0.0125 =
    // 0.0625.
    b.chance += 0.025f * random_float01() + 0.025f + 0.025f * luck / 50.0f + 0.025f * rank / 6.0f;
}

void balloon_step(PlayState* play) {
    if ((field_current_id() & 0xF000) != 0 || event_player_flag_b()) return;
    BalloonRecord& b = balloon_record;
    if (b.state == 4) {
        balloon_spawn(play);
        return;
    }
    // State 2 stops here, so no second balloon is rolled for until something such as
    // balloon_set_idle changes the state.
    if (b.state != 0 && b.state != 1 && b.state != 3) return;
    const int16_t minute = game_clock().now.min;
    // Steps can repeat within one minute, so last_minute limits a slot to one roll; its starting
    // value 0 is no slot and blocks none.
    if (minute % 5 != 3 || minute == b.last_minute) return;
    b.last_minute = minute;
    // Added once per visit, because the state becomes 1 before the roll.
    if (b.state == 3) b.chance += 0.25f;
    b.state = 1;
    balloon_try_chance(play);
}

DebugShape* balloon_marker_add(const Actor* balloon, const Actor* player, GraphContext* graph) {
    if (zazivuve_flag == 0 || balloon_marker_flag == 0 || balloon == nullptr || player == nullptr) return nullptr;
    const int16_t heading = balloon->world.angle.y;
    const Vec3f& p = player->world.pos;
    return debug_display_add(p.x - angle_sin_f32(heading) * 30.0f, p.y + 60.0f, p.z - angle_cos_f32(heading) * 30.0f,
                             1.0f, 1.0f, 1.0f, 0, static_cast<int16_t>(heading + 0x8000), 0, 250, 100, 120, 128, 4,
                             graph);
}
