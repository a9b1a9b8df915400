// The sun level of the player's record at construction, every frame and destruction, with its
// fade and raise; the body glow's colour and fog range; the install of the frame hooks.
#include "game/m_player_frame.h"

#include <cmath>
#include <cstring>

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_clock.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_item.h"
#include "game/m_time.h"
#include "game/play.h"

// Keeps a sun level from 0 to 8 in the player record, raised by one when sun_reached is set and
// lowered by the days passed since the stored date. Start, step and end open with the same three
// calls, date fix, grace and fade check; then start fades, step counts, and end raises before it
// fades. Apart from that, the glow function turns a timer and the camera into a colour and a fog
// pair. The last function hooks the sun functions into the player's frame.
uint16_t sun_counter = 0;

namespace {

// PackedDate must stay within four bytes, or stamping the date at 0x23C4 would run into the level
// at 0x23C8.
constexpr uint32_t kSunDate = 0x23C4, kSunLevel = 0x23C8, kSunGrace = 0x23C9;

PackedDate today() {
    PackedDate d;
    date_from_datetime(&d, &game_clock().now);
    return d;
}

} // namespace

int32_t m_player_sun_fade_apply(PlayerActor* p) {
    uint8_t* record = common_data.rt.player_record;
    if (!p->sun_fade_pending || record == nullptr) return 0;
    PackedDate stored;
    std::memcpy(&stored, record + kSunDate, sizeof stored);
    const PackedDate now = today();
    // Days covered by the grace cost nothing. With a difference of 4 days and a grace of 2, k is 2
    // and a level of 5 drops to 3.
    const int32_t k = date_days_diff(&stored, &now) - static_cast<int8_t>(record[kSunGrace]);
    if (k <= 0) {
        p->sun_fade_pending = 0;
        return 0;
    }
    const int32_t level = static_cast<int8_t>(record[kSunLevel]) - k;
    record[kSunLevel] = static_cast<uint8_t>(level < 0 ? 0 : level);
    // Moving the date to today keeps the next call from taking the same days off again.
    std::memcpy(record + kSunDate, &now, sizeof now);
    return 1;
}

int32_t m_player_sun_raise_apply(PlayerActor* p) {
    uint8_t* record = common_data.rt.player_record;
    if (!p->sun_reached || record == nullptr) return 0;
    const int32_t level = static_cast<int8_t>(record[kSunLevel]) + 1;
    record[kSunLevel] = static_cast<uint8_t>(level > 8 ? 8 : level);
    const PackedDate now = today();
    std::memcpy(record + kSunDate, &now, sizeof now);
    // Together with today's date this makes k -2 for a fade on the same day, so the new level is
    // not lowered at once.
    record[kSunGrace] = 2;
    sun_counter = 0;
    p->sun_step_fraction = 0.0f;
    p->sun_reached = 0;
    return 1;
}

void m_player_sun_start(PlayerActor* p, PlayState*) {
    m_player_sun_fix_date();
    m_player_sun_grace();
    m_player_sun_fade_check(p);
    m_player_sun_fade_apply(p);
}

void m_player_sun_step(PlayerActor* p, PlayState*) {
    m_player_sun_fix_date();
    m_player_sun_grace();
    m_player_sun_fade_check(p);
    m_player_sun_count(p);
}

void m_player_sun_end(PlayerActor* p, PlayState*) {
    m_player_sun_fix_date();
    m_player_sun_grace();
    m_player_sun_fade_check(p);
    // The raise must come first: it stamps today and the grace, so the fade then finds nothing to
    // take. The other way round, a level of 5 with k at 3 would end at 3 instead of 6.
    m_player_sun_raise_apply(p);
    m_player_sun_fade_apply(p);
}

void m_player_sun_counter_reset(PlayerActor* p) {
    sun_counter = 0;
    p->sun_step_fraction = 0.0f;
}

// ---- Body glow ---------------------------------------------------------------------------------
int32_t m_player_glow_fog(PlayerActor* p, PlayState* play, int32_t colour[3], int32_t fog[2]) {
    if (!p->glow_active) return 0;
    static constexpr int32_t kColours[4][3] = {{255, 100, 255}, {255, 255, 255}, {100, 100, 100}, {100, 255, 255}};
    // Odd phases are the gaps between colours: the fog pair becomes 1 and 1 while glow_colour
    // keeps its last value. A timer of 45 gives phase 4, so colour 2, the grey.
    const int32_t phase = static_cast<int32_t>(p->glow_timer / 9.96f);
    if (phase % 2 != 0) {
        p->glow_fog[0] = p->glow_fog[1] = 1;
    } else {
        const int32_t* c = kColours[(phase / 2) & 3];
        for (int i = 0; i < 3; ++i) p->glow_colour[i] = c[i];
        const Camera& cam = play->camera;
        const Vec3f v = {cam.center.x - cam.eye.x, cam.center.y - cam.eye.y, cam.center.z - cam.eye.z};
        const float e = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (e <= 0.0f) {
            p->glow_fog[0] = p->glow_fog[1] = 1;
        } else {
            const Vec3f& pos = p->actor.world.pos;
            // d is the player's distance from the eye measured along the view direction; the check
            // on e above keeps this from dividing by zero.
            const float d = ((pos.x - cam.eye.x) * v.x + (pos.y - cam.eye.y) * v.y + (pos.z - cam.eye.z) * v.z) / e;
            // With the player at the camera centre d equals e and near is 210. If e is 352, the
            // second value is 210 + 786 = 996.
            const int32_t near = static_cast<int32_t>((e - d) / e + 210.0f);
            p->glow_fog[0] = near;
            p->glow_fog[1] =
                near + static_cast<int32_t>((e - 352.0f) * 0.070921987f + 780.0f + e * 0.25f * 0.070921987f);
        }
    }
    for (int i = 0; i < 3; ++i) colour[i] = p->glow_colour[i];
    fog[0] = p->glow_fog[0];
    fog[1] = p->glow_fog[1];
    return 1;
}

// ---- Frame hooks -------------------------------------------------------------------------------
namespace {
void nothing(PlayerActor*, PlayState*) {}
uint16_t item_ahead_code(PlayerActor* p) {
    uint16_t code = 0;
    m_player_item_ahead(p, &code);
    return code;
}
} // namespace

PlayerFrameHooks player_frame_hooks_real(void) {
    // Hooks of other modules keep their least forms; the placement state is the field's own.
    PlayerFrameHooks h = player_frame_hooks_least();
    h.sun_level_start = &m_player_sun_start;
    h.sun_level_end = &m_player_sun_end;
    h.sun_fix_date = &nothing; // the step below fixes the date first
    h.sun_level_step = &m_player_sun_step;
    h.glow_step = &m_player_repeat_timer;
    h.camera_buttons = &m_player_camera_buttons;
    h.front_probe = &m_player_front_probe;
    h.tree_bump = &m_player_tree_bump;
    h.item_effects = &m_player_pitfall_probe;
    h.foot_effect = &m_player_foot_effect;
    h.tool_switch = &m_player_tool_switch;
    h.draw_held_item = &m_player_item_draw;
    h.tool_kind = &m_player_tool_kind_shown;
    h.tool_change_filter = &m_player_tool_change_filter_real;
    h.item_ahead = &item_ahead_code;
    h.tool_skeleton = &m_player_tool_skeleton_of;
    return h;
}
