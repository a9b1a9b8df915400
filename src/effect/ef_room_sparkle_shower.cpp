// ROOM_SPARKLE_SHOWER: sparkles at random spots along the back wall of a house room, one every 8
// frames for 240 frames, every second one with a dim light flash; nothing outside the house rooms.
#include "effect/ef_shine.h"
#include "effect/ef_util.h"
#include "game/common_block.h"
#include "static/gamemath/gamemath.h"

namespace {
// The room's width in 40-unit blocks by scene, 0 outside the house rooms.
int32_t room_width(int32_t scene) {
    switch (scene) {
    case 6:
    case 21:
    case 41:
    case 48: return 6;
    case 20: return 4;
    case 22:
    case 40:
    case 42:
    case 43:
    case 44:
    case 45:
    case 47: return 8;
    default: return 0;
    }
}
} // namespace

int32_t ef_room_sparkle_shower_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play,
                                    uint16_t argument, int16_t param_a, int16_t) {
    return ef_spawn(ROOM_SPARKLE_SHOWER, position, nullptr, play, nullptr, argument, priority, param_a, angle);
}

void ef_room_sparkle_shower_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 240;
    e->work[0] = 0;
    // The accumulator starts empty (the slot's last use would leave its own value).
    e->work[1] = 0;
}

void ef_room_sparkle_shower_move(effect_instance* e, PlayState* play) {
    e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int16_t>(100.0f * effect_frame_factor(play)));
    if (e->work[1] < 800) return;
    e->work[1] = static_cast<int16_t>(e->work[1] - 800);
    const int32_t w = room_width(common_data.save.header.scene);
    if (w == 0) return;
    Vec3f at;
    at.x = random_float01() * static_cast<float>(w) * 40.0f + 40.0f;
    at.y = random_float01() * 20.0f - 10.0f + 75.0f;
    at.z = 43.0f;
    ef_request(ROOM_SPARKLE, &at, e->priority, 0, play, e->argument, static_cast<int16_t>(e->work[0] & 1), 0);
    e->work[0] = static_cast<int16_t>(e->work[0] + 1);
}
