// SHOOTING_STAR_SHOWER: an unseen spawner over the lake that sends shooting stars across the sky,
// most often at 19:30, and keeps the villagers looking up while its block is in view.
#include "effect/ef_control.h"
#include "effect/ef_night.h"
#include "effect/ef_util.h"
#include "console/widescreen/widescreen.h"
#include "game/camera.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

namespace {
// Wide windows spread the stars W times as wide; how often they come is the game's state (it draws
// random numbers) and stays that of the 4:3 view.
float widening(void) {
    // A factor of 0.75 gives 1 / 0.75 = 1.33; factors of 1 or more leave the spread unchanged.
    const float factor = pc_widescreen_factor();
    return factor < 1.0f ? 1.0f / factor : 1.0f;
}
} // namespace

// The wait is 600 for most of the day, falls linearly from 18:00 to 120 at 19:30 and climbs back
// to 600 at 21:00. At 18:45, s is 67500 and the base is 600 - 480 * 2700 / 5400 = 360. Random
// jitter then moves it by up to 60 either way, so the result stays positive.
int16_t shooting_star_interval(void) {
    const int32_t s = game_clock().day_seconds;
    int32_t base = 600;
    if (s >= 64800 && s <= 70199)
        base = 600 + (120 - 600) * (s - 64800) / (70200 - 64800);
    else if (s >= 70200 && s <= 75599)
        base = 120 + (600 - 120) * (s - 70200) / (75600 - 70200);
    return static_cast<int16_t>(random_float01() * 120.0f - 60.0f + static_cast<float>(base));
}

// The caller's position is ignored: the spawner sits at the point night_lake_centre fills in.
int32_t ef_shooting_star_shower_make(Vec3f*, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                                     int16_t param_a, int16_t param_b) {
    Vec3f lake;
    night_lake_centre(&lake, 20.0f);
    return ef_spawn(SHOOTING_STAR_SHOWER, &lake, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

// offset.x serves as the elapsed-time counter, not as a position, and work[1] holds the wait it
// has to reach.
void ef_shooting_star_shower_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 100;
    e->work[0] = 0;
    e->work[1] = shooting_star_interval();
    e->work[2] = 0;
    e->offset.x = 0.0f;
}

namespace {
void send_star(effect_instance* e, PlayState* play) {
    const float r1 = random_float01(), r2 = random_float01();
    // The parity of the first draw picks the side and the second the amount: -45 degrees plus or
    // minus up to 33.75.
    const auto heading = static_cast<int16_t>(static_cast<int32_t>(
        static_cast<int32_t>(r1 * 10.0f) % 2 == 0 ? -0x2000 - r2 * 6144.0f : -0x2000 + r2 * 6144.0f));
    const Actor* player = player_lib_get_actor(play);
    const Vec3f q = player != nullptr ? player->world.pos : Vec3f{};
    const float radius = random_float01() * 80.0f;
    const auto a = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 65535.0f));
    const float mx = (e->pos.x + q.x) / 2.0f, mz = (e->pos.z + q.z) / 2.0f;
    const Vec3f* centre = camera_center();
    const float c = centre != nullptr ? centre->x : 0.0f;
    // The star starts within 80 units of the midpoint between spawner and player, at the spawner's
    // height. Only x is widened, about the camera centre: at a widening of 1.33, a point 60 units
    // from the centre moves to 80.
    const Vec3f at{c + (mx + angle_sin_f32(a) * radius - c) * widening(), e->pos.y, mz + angle_cos_f32(a) * radius};
    ef_request(SHOOTING_STAR, &at, e->priority, heading, play, e->argument, 0, 0);
}
} // namespace

void ef_shooting_star_shower_move(effect_instance* e, PlayState* play) {
    ef_renew_timer(e, 100);
    if (event_get_demo_play_no() == -9) return;
    e->offset.x += effect_frame_factor(play) * 10.0f;
    // Both sides carry a factor of ten, so work[1] counts in frame-factor units.
    if (e->offset.x >= static_cast<float>(e->work[1]) * 10.0f) {
        e->offset.x = 0.0f;
        e->work[1] = shooting_star_interval();
        // The counter and the next wait are renewed even when the block is out of view, so a star
        // missed there is skipped and not saved up.
        if (effect_in_camera_block(&e->pos)) send_star(e, play);
    }
    npc_service_table* npc = service_table_pointers().npc;
    if (effect_in_camera_block(&e->pos) && npc != nullptr && npc->post_attention != nullptr) {
        const Vec3f above{e->pos.x, e->pos.y + 200.0f, e->pos.z};
        npc->post_attention(2, nullptr, &above);
    }
}
