/*
 * Polls the controllers at most once per video retrace, turns their status into game pad records,
 * and blends touch input into the buttons and stick the game reads. padmgr_read takes the lock,
 * padmgr_poll fills padmgr.converted, padmgr_update_status folds that into the records with their
 * edges, and padmgr_convert_to_game hands them to the caller. The button and stick queries read
 * pad 0 of game_current_state, not padmgr, and give nothing while a demo plays. Touch state lives
 * in pad_touch, shared by pad_touch_update and pad_touch_to_stick. padmgr_init must run before the
 * first read.
 */
#include "game/padmgr.h"

#include "console/os/compat.h"
#include "console/os/retrace.h"
#include "game/module_entry_points.h"
#include "game/play.h"
#include "game/svc_menus.h"
#include "game/svc_player.h"
#include "port/input/game_pointer.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "game/svc_port.h"

#include <algorithm>
#include <cmath>
#include <cstring>

PadManager padmgr;

namespace {

constexpr float kDeadZone = 9.899495f; // 7 x sqrt 2
constexpr float kStickMax = 61.0f;

GamePad& record(int32_t n) { return *reinterpret_cast<GamePad*>(padmgr.records[n]); }

// Adds the stick's movement since the last sample to what is already stored: going from 10 to 30
// adds 20. The sum is cut back to a signed byte.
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
    // The second stick acts as four buttons. The limits are strict, so 28 sets nothing and 29 sets
    // the bit, and a diagonal can set two at once.
    if (second_y > 28) word |= kPadCUp;
    if (second_y < -28) word |= kPadCDown;
    if (second_x < -28) word |= kPadCLeft;
    if (second_x > 28) word |= kPadCRight;
    return word;
}

void padmgr_init(void) {
    // The wipe has to come first, as the queues built next live inside padmgr.
    std::memset(&padmgr, 0, sizeof padmgr);
    os_compat_create_message_queue(&padmgr.read_lock, &padmgr.read_slot, 1);
    os_compat_create_message_queue(&padmgr.serial, &padmgr.serial_slot, 1);
    // Each one-slot queue serves as a lock whose single message is the token. Without this first
    // send, padmgr_read would block on its first receive.
    os_compat_send_message(&padmgr.read_lock, nullptr, OS_MESSAGE_NOBLOCK);
    os_compat_send_message(&padmgr.serial, nullptr, OS_MESSAGE_NOBLOCK);
    engine_services().reset_watch_start(nullptr, &padmgr, nullptr);
    padmgr.pad_count = 4;
    engine_services().reset_watch_set_mode(4);
    // One less than the current count, so a read within this same retrace still polls.
    padmgr.last_retrace = vi_get_retrace_count() - 1;
}

void padmgr_Create(void*, int32_t, int32_t, void*) {
    padmgr_init();
    // Built after padmgr_init, whose wipe of the whole structure would otherwise erase it.
    os_compat_create_message_queue(&padmgr.third, padmgr.third_slots, 8);
    engine_services().pad_compat_init();
    engine_services().pad_compat_set_port_count(4);
}

void padmgr_read(GamePad* pads, int32_t mode) {
    OSMessage message = nullptr;
    os_compat_receive_message(&padmgr.read_lock, &message, OS_MESSAGE_BLOCK);
    const uint32_t retrace = vi_get_retrace_count();
    // A second read in the same retrace leaves the caller's pads untouched, edges included. The
    // token goes back either way.
    if (retrace != padmgr.last_retrace) {
        padmgr.last_retrace = retrace;
        padmgr_poll();
        padmgr_convert_to_game(pads, mode);
    }
    os_compat_send_message(&padmgr.read_lock, message, OS_MESSAGE_NOBLOCK);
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
        // The error code survives the reset: it is taken from the current sample and copied to the
        // other three, after on and off were emptied.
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
        // Bytes 0 and 1 of a pad's status are the button word in native order, 2 and 3 the main
        // stick, 4 and 5 the second stick.
        std::memcpy(&buttons, status[n], 2);
        auto& c = padmgr.converted[n];
        c.buttons = padmgr_game_buttons(buttons, static_cast<int8_t>(status[n][4]), static_cast<int8_t>(status[n][5]));
        c.x = static_cast<int8_t>(status[n][2]);
        c.y = static_cast<int8_t>(status[n][3]);
        c.error = 0;
        if (c.buttons != 0) all_zero = false;
    }
    // A release hold blanks all input until a poll finds no button down on any pad, so a button
    // still held from before is not taken as a new press. The main stick does not count here, but
    // a second stick pushed past 28 does. The poll that ends the hold passes its own input on,
    // unless the host menu is open.
    if (host_release_hold && all_zero) host_release_hold = 0;
    if (host_release_hold || host_menu_open)
        for (auto& c : padmgr.converted) c.buttons = 0, c.x = 0, c.y = 0;
    padmgr.connected[0] = 1;
    padmgr_update_status();
    // The callbacks (the rumble step) run once per poll.
    for (const auto& callback : padmgr.callbacks)
        if (callback.proc != nullptr) callback.proc(callback.argument);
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
        // A repeat bit marks a button as changed although it is still down. Being set in both
        // samples, it then lands in off and on alike and looks like a fresh press.
        const uint16_t changed = static_cast<uint16_t>((p.now.buttons ^ p.last.buttons) | pad_repeat_mask(n));
        // Edges are added to those already stored, so a short press between two game reads is kept
        // until padmgr_convert_to_game clears it.
        p.off.buttons |= changed & p.last.buttons;
        p.on.buttons |= changed & p.now.buttons;
        pad_adjust_stick(&p);
        add_stick_motion(p.on, p.now, p.last);
    }
}

void padmgr_convert_to_game(GamePad* pads, int32_t mode) {
    for (int32_t n = 0; n < 4; n++) {
        GamePad& g = pads[n];
        GamePad& m = record(n);
        // A non-zero mode hands over the record with its gathered edges and then clears the button
        // edges, so each is delivered once. Mode 0 instead compares with the caller's own previous
        // sample and leaves the record's edges standing; a press and release between two such
        // calls goes unseen.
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
        pad_adjust_stick(&g);
        add_stick_motion(g.on, g.now, g.last);
    }
}

int32_t padmgr_pad_connected(int32_t n) { return n >= 0 && n < 4 && padmgr.connected[n] == 1; }

void padmgr_set_motor(int32_t n, int32_t state) {
    if (n < 0 || n >= 4) return;
    padmgr.motor[n] = static_cast<uint8_t>(state);
    // Any state but 1 reloads the hold-off count with 240.
    if (state != 1) padmgr.motor_hold_off = 240;
}

void padmgr_rumble_stop(void) { padmgr.rumble_command = 0; }
void padmgr_rumble_start(void) { padmgr.rumble_command = 4; }

uint16_t pad_held_buttons(void) {
    const GamePad* p = pad0();
    if (p == nullptr || demo_plays()) return 0;
    uint16_t held = p->now.buttons;
    // A held touch counts as A being down.
    if (pad_touch.hold && pad_touch_active()) held |= kPadA;
    return held;
}
uint16_t pad_pressed_buttons(void) {
    const GamePad* p = pad0();
    if (p == nullptr || demo_plays()) return 0;
    uint16_t pressed = p->on.buttons;
    if (pad_touch_tap()) pressed |= kPadA;
    // long_hold lasts for one pad_touch_update, so a long touch gives a single Start press.
    if (pad_touch.long_hold && pad_touch_active()) pressed |= kPadStart;
    return pressed;
}
// All buttons of the mask must be down together, not just one of them.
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
        // The angle is left alone inside the dead zone, so the last direction stays known while
        // the stick rests.
        s->x = s->y = s->strength = s->x2 = s->y2 = s->strength2 = 0.0f;
        return;
    }
    s->angle = static_cast<int16_t>(angle_atan2_s16(x, y));
    // Longer pushes are pulled back onto the circle of radius 61 with their direction kept: (80,
    // 60) has length 100 and becomes about (48.8, 36.6).
    if (d > kStickMax) {
        x = angle_cos_f32(s->angle) * kStickMax;
        y = angle_sin_f32(s->angle) * kStickMax;
        d = kStickMax;
    }
    // The two sets differ in scale: the first factor is 1/61, the second 1/(61 - 9.899495), the
    // span beyond the dead zone.
    s->x = math_dead_zone(x, kDeadZone, kStickMax, 0.016393442f, 0);
    s->y = math_dead_zone(y, kDeadZone, kStickMax, 0.016393442f, 0);
    s->strength = math_dead_zone(d, kDeadZone, kStickMax, 0.016393442f, 0);
    s->x2 = math_dead_zone(x, kDeadZone, kStickMax, 0.019569278f, 1);
    s->y2 = math_dead_zone(y, kDeadZone, kStickMax, 0.019569278f, 1);
    s->strength2 = math_dead_zone(d, kDeadZone, kStickMax, 0.019569278f, 1);
}

// Touch controls.
PadTouch pad_touch = {0, 0, 0, 0, 0, -1.0f};

namespace {

const hmts::GamePointerState* game_pointer_state() { return hmts::GamePointer::instance().game_state(); }

constexpr uint32_t kPointerMove = 1u << 0;
constexpr uint32_t kPointerAction = 1u << 2;

bool free_walking(int32_t action) { return action >= 7 && action <= 10; }
bool touch_walking(int32_t action, bool restricted) {
    return action == 42 || action == 43 || (!restricted && free_walking(action));
}
// The player's current action and its pending requested action (if any) both pass the test.
template <typename Test>
bool player_actions_pass(PlayState* play, Test test) {
    if (!test(player_lib_action(play))) return false;
    const int32_t requested = player_lib_requested_action(play);
    return requested < 0 || test(requested);
}

} // namespace

const hmts::GamePointerState* (*pad_pointer_source)(void) = game_pointer_state;

// Touch counts only while the running play state is the current game state and no demo, pause,
// scene change, submenu or open message window stands in the way. It also needs a recent pointer
// and at least one frame played.
int32_t pad_touch_active(void) {
    PlayState* play = play_running;
    if (play == nullptr || game_current_state != &play->state || demo_plays()) return 0;
    const hmts::GamePointerState* pointer = pad_pointer_source();
    if (pointer == nullptr || pointer->recent == 0) return 0;
    if (play->frame_counter == 0 || play->pause.paused != 0) return 0;
    if (play->scene_change_request[0] != 0 || play->scene_change_request[1] != 0) return 0;
    if (play->submenu.capture_state != 0 || play->submenu.process_state != 0) return 0;
    return mMsg_is_closed(mMsg_get_window()) != 0;
}

int32_t pad_touch_tap(void) { return pad_touch.tap && pad_touch_active(); }
int32_t pad_touch_run(void) { return pad_touch.run && pad_touch_active(); }

void pad_touch_update(PlayState* play) {
    PadTouch& t = pad_touch;
    t.long_hold = 0;
    if (!pad_touch_active()) {
        t.tap = t.hold = 0;
        t.timer = -1.0f;
        return;
    }
    const hmts::GamePointerState* pointer = pad_pointer_source();
    t.tap = (pointer->pressed & kPointerAction) != 0;
    // A hold can start only from a tap seen here, so a touch that began while touch was inactive
    // does not turn into one later.
    t.hold = t.tap || (t.hold && (pointer->held & kPointerAction) != 0);
    const bool timing = t.hold && player_lib_get_actor(play) != nullptr && (player_lib_status(play) & 0x80) &&
                        !demo_is_active() && play->scene_busy == 0 && player_actions_pass(play, free_walking);
    if (!timing) {
        t.timer = -1.0f;
    } else if (t.tap) {
        t.timer = 0.0f;
    } else if (t.timer >= 0.0f) {
        // With a frame factor of 2 the limit of 12 is reached six updates after the tap. Dropping
        // hold then releases A as Start is pressed, and the next update stops the timer, so one
        // touch fires once. A timer stopped early restarts only with a new tap.
        t.timer += static_cast<float>(graph_context()->frame_factor);
        if (t.timer >= 12.0f) {
            t.long_hold = 1;
            t.hold = 0;
        }
    }
}

// Finds the point at the player's height that is drawn under the pointer, relative to the player.
// The pointer source must not be null here; pad_touch_to_stick checks it first.
int32_t pad_pointer_ground_offset(PlayState* play, const Vec3f* player_pos, Vec3f* offset) {
    const hmts::GamePointerState* pointer = pad_pointer_source();
    const auto& m = play->view_projection[0].m;
    // Screen positions in 320 x 240 become -1 to 1 with y turned upward: x 240 gives 0.5 and y 60
    // gives 0.5.
    const float nx = (pointer->x - 160.0f) / 160.0f, ny = (120.0f - pointer->y) / 120.0f;
    const float h = player_pos->y;
    // (X, h, Z, 1) x M lands on (nx, ny) after the divide: two linear equations in X and Z.
    const float a = m[0][0] - nx * m[0][3], b = m[2][0] - nx * m[2][3];
    const float c = m[0][1] - ny * m[0][3], d = m[2][1] - ny * m[2][3];
    const float e = -(h * (m[1][0] - nx * m[1][3]) + m[3][0] - nx * m[3][3]);
    const float f = -(h * (m[1][1] - ny * m[1][3]) + m[3][1] - ny * m[3][3]);
    const float det = a * d - b * c;
    // A determinant near zero means the two equations have no single solution, as when the plane
    // is seen edge on.
    if (std::fabs(det) < 1e-9f) return 0;
    const float x = (e * d - b * f) / det, z = (a * f - e * c) / det;
    const float w = x * m[0][3] + h * m[1][3] + z * m[2][3] + m[3][3];
    // A point with w of 0 or less lies behind the eye. Written this way round, the test also
    // rejects a NaN.
    if (!(w > 0.0f)) return 0;
    *offset = {x - player_pos->x, 0.0f, z - player_pos->z};
    return 1;
}

void pad_touch_to_stick(PlayState* play, int32_t* x, int32_t* y) {
    PadTouch& t = pad_touch;
    const bool was_running = t.run != 0;
    // Cleared before the early returns, so whatever ends the touch walk also ends the run;
    // was_running keeps the old value for the threshold below.
    t.run = 0;
    const hmts::GamePointerState* pointer = pad_pointer_source();
    Actor* player = player_lib_get_actor(play);
    const GamePad* p = pad0();
    // 98 is 7 x 7 + 7 x 7, the square of kDeadZone: a stick pushed beyond it wins over touch.
    const bool stick_rest = (*x) * (*x) + (*y) * (*y) <= 98;
    if (pointer == nullptr || !(pointer->held & kPointerMove) || !pad_touch_active() || player == nullptr ||
        demo_plays() || play->submenu.process_state != 0 || (p != nullptr && p->now.buttons != 0) || !stick_rest)
        return;
    if (pointer->pressed & kPointerMove) {
        t.walking = 1;
    } else if (!t.walking) {
        return;
    }
    const bool restricted = play->touch_restricted != 0;
    if (!player_actions_pass(play, [restricted](int32_t a) { return touch_walking(a, restricted); })) return;
    *x = 0;
    *y = 0;
    Vec3f offset{};
    if (!pad_pointer_ground_offset(play, &player->world.pos, &offset)) return;
    const float distance = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    if (distance < 4.0f) return;
    float hand_x = 0.0f, hand_y = 0.0f;
    hand_cursor_screen_offset(&hand_x, &hand_y);
    const float sx = pointer->x - (160.0f - hand_x), sy = pointer->y - (120.0f - hand_y);
    // Starting to run takes 85 pixels from the centre point, but a run goes on down to 75, so a
    // finger near the limit does not flicker between the two.
    t.run = std::sqrt(sx * sx + sy * sy) >= (was_running ? 75.0f : 85.0f);
    // The cast wraps the sum into a 16-bit angle, where 0x4000 is a quarter turn.
    const auto angle = static_cast<int16_t>(angle_atan2_s16(offset.z, offset.x) - camera_direction_y(play) + 0x4000);
    // The push grows from the dead zone's edge at distance 4 to the full 61 at 44 and beyond;
    // distance 24 gives 9.9 + 25.55, about 35.4.
    const float magnitude = kDeadZone + 51.100506f * std::min((distance - 4.0f) / 40.0f, 1.0f);
    *x = static_cast<int32_t>(angle_cos_f32(angle) * magnitude);
    *y = static_cast<int32_t>(angle_sin_f32(angle) * magnitude);
}
