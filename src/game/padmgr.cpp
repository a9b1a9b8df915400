#include "game/padmgr.h"

#include "console/os/retrace.h"
#include "game/game.h"
#include "game/later_parts.h"
#include "game/m_lib.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "game/svc_port.h"

#include <cmath>
#include <cstring>

PadManager padmgr;

namespace {

constexpr float kDeadZone = 9.899495f; // 7 x sqrt 2
constexpr float kStickMax = 61.0f;

GamePad& record(int32_t n) { return *reinterpret_cast<GamePad*>(padmgr.records[n]); }

int8_t released_stick(int8_t v) { return static_cast<int8_t>(v * 60 / 72); }

void add_stick_motion(PadSample& pressed, const PadSample& now, const PadSample& last) {
    pressed.stick_x = static_cast<int8_t>(pressed.stick_x + now.stick_x - last.stick_x);
    pressed.stick_y = static_cast<int8_t>(pressed.stick_y + now.stick_y - last.stick_y);
}

bool demo_plays() { return event_get_demo_play_no() > 0; }

const GamePad* pad0() { return game_current_state != nullptr ? &game_current_state->pads[0] : nullptr; }

} // namespace

uint16_t padmgr_game_buttons(uint16_t c, int8_t second_x, int8_t second_y) {
    static constexpr struct {
        uint16_t console, game;
    } kMap[] = {{0x0100, kPadA},  {0x0200, kPadB},    {0x0010, kPadZ},    {0x1000, kPadStart},
                {0x0008, kPadUp}, {0x0004, kPadDown}, {0x0001, kPadLeft}, {0x0002, kPadRight},
                {0x0800, kPadY},  {0x0400, kPadX},    {0x0040, kPadL},    {0x0020, kPadR}};
    uint16_t word = 0;
    for (const auto& m : kMap)
        if (c & m.console) word |= m.game;
    if (second_y > 28) word |= kPadCUp;
    if (second_y < -28) word |= kPadCDown;
    if (second_x < -28) word |= kPadCLeft;
    if (second_x > 28) word |= kPadCRight;
    return word;
}

void padmgr_init(void) {
    std::memset(&padmgr, 0, sizeof padmgr);
    padmgr.pad_count = 4;
    padmgr.last_retrace = vi_get_retrace_count() - 1;
}

void padmgr_Create(void*, int32_t, int32_t, void*) { padmgr_init(); }

void padmgr_read(GamePad* pads, int32_t mode) {
    const uint32_t retrace = vi_get_retrace_count();
    if (retrace == padmgr.last_retrace) return;
    padmgr.last_retrace = retrace;
    padmgr_poll();
    padmgr_convert_to_game(pads, mode);
}

void padmgr_no_input(GamePad* pads) { padmgr_reset_game_pads(pads); }

void padmgr_reset_game_pads(GamePad* pads) {
    for (int32_t n = 0; n < 4; n++) {
        GamePad& p = pads[n];
        p.last = p.now;
        p.now.buttons = 0;
        p.now.stick_x = 0;
        p.now.stick_y = 0;
        p.on = {};
        p.off = {};
        p.last.error = p.on.error = p.off.error = p.now.error;
    }
}

void padmgr_poll(void) {
    engine_services().QW_ReadPadsThrottled();
    uint8_t status[4][16];
    engine_services().QC_QUTGamePad_copyAllStatus(status);
    bool all_zero = true;
    for (int32_t n = 0; n < 4; n++) {
        uint16_t buttons;
        std::memcpy(&buttons, status[n], 2);
        auto& c = padmgr.converted[n];
        c.buttons = padmgr_game_buttons(buttons, static_cast<int8_t>(status[n][4]), static_cast<int8_t>(status[n][5]));
        c.x = static_cast<int8_t>(status[n][2]);
        c.y = static_cast<int8_t>(status[n][3]);
        c.error = 0;
        if (c.buttons != 0) all_zero = false;
    }
    if (host_release_hold && all_zero) host_release_hold = 0;
    if (host_release_hold || host_menu_open)
        for (auto& c : padmgr.converted) c.buttons = 0, c.x = 0, c.y = 0;
    padmgr.connected[0] = 1;
    padmgr_update_status();
}

void padmgr_update_status(void) {
    for (int32_t n = 0; n < 4; n++) {
        GamePad& p = record(n);
        const auto& c = padmgr.converted[n];
        p.last = p.now;
        if (padmgr.connected[n]) {
            if (c.error == 0) {
                p.now = {c.buttons, c.x, c.y, 0, 0};
            } else if (c.error == 8) {
                p.now = {0, 0, 0, 8, 0};
                padmgr.connected[n] = 0;
                padmgr.second_flag[n] = 0;
            }
        } else {
            p.now = {0, 0, 0, c.error, 0};
        }
        const uint16_t changed = static_cast<uint16_t>((p.now.buttons ^ p.last.buttons) | pad_repeat_mask(n));
        p.off.buttons |= changed & p.last.buttons;
        p.on.buttons |= changed & p.now.buttons;
        p.off.stick_x = released_stick(p.now.stick_x);
        p.off.stick_y = released_stick(p.now.stick_y);
        add_stick_motion(p.on, p.now, p.last);
    }
}

void padmgr_convert_to_game(GamePad* pads, int32_t mode) {
    for (int32_t n = 0; n < 4; n++) {
        GamePad& g = pads[n];
        GamePad& m = record(n);
        if (mode != 0) {
            g = m;
            m.on.buttons = 0;
            m.off.buttons = 0;
            continue;
        }
        g.last = g.now;
        g.now = m.now;
        g.on.buttons = g.now.buttons & ~g.last.buttons;
        g.off.buttons = g.last.buttons & ~g.now.buttons;
        g.off.stick_x = released_stick(g.now.stick_x);
        g.off.stick_y = released_stick(g.now.stick_y);
        add_stick_motion(g.on, g.now, g.last);
    }
}

int32_t padmgr_pad_connected(int32_t n) { return n >= 0 && n < 4 && padmgr.connected[n] == 1; }

void padmgr_set_motor(int32_t n, int32_t state) {
    if (n < 0 || n >= 4) return;
    padmgr.motor[n] = static_cast<uint8_t>(state);
    if (state != 1) padmgr.motor_hold_off = 240;
}

void padmgr_rumble_stop(void) { padmgr.rumble_command = 0; }
void padmgr_rumble_start(void) { padmgr.rumble_command = 4; }

uint16_t pad_held_buttons(void) {
    const GamePad* p = pad0();
    return p == nullptr || demo_plays() ? 0 : p->now.buttons;
}
uint16_t pad_pressed_buttons(void) {
    const GamePad* p = pad0();
    return p == nullptr || demo_plays() ? 0 : p->on.buttons;
}
int32_t pad_is_held(uint16_t mask) { return (pad_held_buttons() & mask) == mask && !demo_plays(); }
int32_t pad_is_pressed(uint16_t mask) { return (pad_pressed_buttons() & mask) == mask && !demo_plays(); }
int32_t pad_stick_x(void) {
    const GamePad* p = pad0();
    return p == nullptr || demo_plays() ? 0 : p->now.stick_x;
}
int32_t pad_stick_y(void) {
    const GamePad* p = pad0();
    return p == nullptr || demo_plays() ? 0 : p->now.stick_y;
}

void pad_stick_process(PlayStick* s, float x, float y) {
    s->last_x = s->x;
    s->last_y = s->y;
    s->last_strength = s->strength;
    s->last_angle = s->angle;
    s->last_x2 = s->x2;
    s->last_y2 = s->y2;
    s->last_strength2 = s->strength2;
    float d = std::sqrt(x * x + y * y);
    if (d <= kDeadZone) {
        s->x = s->y = s->strength = s->x2 = s->y2 = s->strength2 = 0.0f;
        return;
    }
    s->angle = static_cast<int16_t>(angle_atan2_s16(x, y));
    if (d > kStickMax) {
        x = angle_cos_f32(s->angle) * kStickMax;
        y = angle_sin_f32(s->angle) * kStickMax;
        d = kStickMax;
    }
    s->x = math_dead_zone(x, kDeadZone, kStickMax, 0.016393442f, 0);
    s->y = math_dead_zone(y, kDeadZone, kStickMax, 0.016393442f, 0);
    s->strength = math_dead_zone(d, kDeadZone, kStickMax, 0.016393442f, 0);
    s->x2 = math_dead_zone(x, kDeadZone, kStickMax, 0.019569278f, 1);
    s->y2 = math_dead_zone(y, kDeadZone, kStickMax, 0.019569278f, 1);
    s->strength2 = math_dead_zone(d, kDeadZone, kStickMax, 0.019569278f, 1);
}
