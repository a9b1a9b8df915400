/*
 * Turns raw controller records into button, stick and trigger states for the pad objects, and
 * drives soft reset and rumble. A call to read_all first refreshes the per-port records in the
 * shared state g, then walks the list of pads: a pad with a source computes its own state, while
 * the others take a free port if they have none and copy that port's record. Edges and repeats are
 * measured from one read_all to the next. Nothing here locks g, so calls must not overlap between
 * threads.
 */
#include "static/Qsystem/QPad/QUTGamePad.h"

#include <cmath>

#include "console/os/system_calls.h"
#include "console/os/time_base.h"
#include "console/pad/pad.h"

namespace {

using vantor::pad::pad_clamp;
using vantor::pad::pad_control_motor;

constexpr int32_t kPorts = 4;
constexpr uint32_t kAllPorts = 0xF0000000;
constexpr uint32_t kMotorStop = 0, kMotorRumble = 1, kMotorHardStop = 2;

struct PadModule {
    PADStatusRecord status[kPorts]{};
    PadButtons buttons[kPorts]{};
    PadStick main[kPorts]{}, c[kPorts]{};
    uint32_t bound[kPorts]{};
    QUTGamePad* pads = nullptr;
    uint8_t motor[kPorts]{};
    uint32_t rumble_mask = kAllPorts;
    uint32_t reset_pending = 0;
    int32_t clamp_mode = 1;
    bool reset_triggered = false;
    int32_t reset_port = -1;
    uint32_t analog_mode = 3;
    QUTResetCallback reset_callback = nullptr;
    void* reset_argument = nullptr;
    bool reset_switch_latched = false;
    int64_t (*clock)() = nullptr;
    uint32_t (*reset_switch)() = nullptr;
};

PadModule g;

// Port 0 is the top bit, so port 3 gives 0x10000000 and the four together give kAllPorts.
uint32_t port_bit(int32_t port) { return 0x80000000u >> port; }
int64_t now() { return g.clock != nullptr ? g.clock() : os_get_time(); }

void fire_reset(int32_t port) {
    // The flag is set before the callback runs, so the reset checks already see it if the callback
    // leads back into them.
    g.reset_triggered = true;
    g.reset_port = port;
    if (g.reset_callback != nullptr) g.reset_callback(port, g.reset_argument);
}

// The console's reset switch: latched while pressed, a reset on its release.
void check_reset_switch() {
    if (g.reset_triggered) return;
    const bool pressed = (g.reset_switch != nullptr ? g.reset_switch() : os_get_reset_switch_state()) != 0;
    if (pressed) {
        g.reset_switch_latched = true;
    } else if (g.reset_switch_latched) {
        g.reset_switch_latched = false;
        fire_reset(-1);
    }
}

// Sticks and buttons of one status record (null: no controller).
void compute(const PADStatusRecord* s, PadStick& main, PadStick& c, PadButtons& buttons) {
    if (s == nullptr) {
        main.update(0, 0, 54.0f, g.clamp_mode);
        c.update(0, 0, 42.0f, g.clamp_mode);
        buttons.update(nullptr, 0);
        return;
    }
    const uint32_t main_bits = main.update(s->stick_x, s->stick_y, 54.0f, g.clamp_mode);
    const uint32_t c_bits = c.update(s->cstick_x, s->cstick_y, 42.0f, g.clamp_mode);
    // The four direction bits of each stick land in bits 24-27 and 16-19: main stick up is 8,
    // which becomes 0x08000000, or kPadMainUp.
    buttons.update(s, main_bits * 0x1000000 + c_bits * 0x10000);
}

} // namespace

uint32_t PadStick::update(int8_t raw_x, int8_t raw_y, float scale, int32_t clamp_mode) {
    x = float(raw_x) / scale;
    y = float(raw_y) / scale;
    deflection = std::sqrt(x * x + y * y);
    if (deflection > 1.0f) {
        // Mode 1 pulls the point back onto the unit circle. Raw 54, 54 at scale 54 gives 1, 1 with
        // length 1.414 and ends as 0.707, 0.707, which still sets both right and up below. In
        // other modes x and y may stay above 1 while deflection is capped.
        if (clamp_mode == 1) {
            x /= deflection;
            y /= deflection;
        }
        deflection = 1.0f;
    }
    // A centred stick keeps its last angle.
    if (deflection != 0.0f) {
        if (y != 0.0f) {
            // The factor is 32768 / pi, so a full turn spans the 16-bit range. Down is 0 and right
            // is 0x4000; going through uint16_t lets straight up, 32768, wrap to -32768.
            const float a = std::atan2(x, -y) * 10430.379f;
            angle = int16_t(uint16_t(int32_t(a)));
        } else {
            angle = int16_t(x > 0.0f ? 0x4000 : 0xC000);
        }
    }
    uint32_t bits = 0;
    if (x <= -0.5f)
        bits |= 1;
    else if (x >= 0.5f)
        bits |= 2;
    if (y <= -0.5f)
        bits |= 4;
    else if (y >= 0.5f)
        bits |= 8;
    return bits;
}

void PadButtons::update(const PADStatusRecord* status, uint32_t stick_bits) {
    const uint32_t now_held = stick_bits | (status != nullptr ? status->buttons : 0u);
    uint32_t fired = 0;
    // Repeat counts updates, not time. With delay 10 and interval 4, a held button fires on the
    // press, then 10, 14 and 18 updates later; an interval of 0 gives just the one repeat after
    // the delay.
    if (repeat_delay != 0 && repeat_mask != 0) {
        const uint32_t r = now_held & repeat_mask;
        if (r == 0) {
            repeat_count = 0;
            repeat_set = 0;
        } else if (r == repeat_set) {
            ++repeat_count;
            if (repeat_count == repeat_delay || (repeat_count > repeat_delay && repeat_interval != 0 &&
                                                 (repeat_count - repeat_delay) % repeat_interval == 0))
                fired = r;
        } else {
            // A change among the repeat buttons restarts the count, and only newly added ones
            // fire. Letting go of one of two fires nothing but starts the delay over for the
            // other.
            fired = r & ~repeat_set;
            repeat_set = r;
            repeat_count = 0;
        }
    }
    pressed = now_held & ~held;
    released = held & ~now_held;
    repeated = fired | (pressed & ~repeat_mask);
    held = now_held;
    analog_a = status != nullptr ? status->analog_a : 0;
    analog_b = status != nullptr ? status->analog_b : 0;
    trigger_l = status != nullptr ? status->trigger_l : 0;
    trigger_r = status != nullptr ? status->trigger_r : 0;
    trigger_left = float(trigger_l) / 150.0f;
    trigger_right = float(trigger_r) / 150.0f;
}

QUTGamePad::QUTGamePad() {
    // Added at the tail, so read_all hands free ports to pads in the order they were created.
    QUTGamePad** link = &g.pads;
    while (*link != nullptr) link = &(*link)->next_;
    *link = this;
    clear_rumble();
}

QUTGamePad::QUTGamePad(int16_t port) : QUTGamePad() {
    // A port out of range leaves the pad unbound, and read_all can later give it a free one.
    if (port >= 0 && port < kPorts) {
        port_ = port;
        ++g.bound[port];
        copy_port();
    }
}

QUTGamePad::~QUTGamePad() {
    if (port_ >= 0) {
        --g.bound[port_];
        port_ = -1;
    }
    for (QUTGamePad** link = &g.pads; *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
}

void QUTGamePad::clear_rumble() {
    if (port_ >= 0) {
        g.motor[port_] = 0;
        pad_control_motor(uint32_t(port_), kMotorHardStop);
    }
    rumble_ = {};
    g.rumble_mask = kAllPorts;
}

void QUTGamePad::bind(int16_t port) {
    port_ = port;
    ++g.bound[port];
    // The port's record takes over this pad's repeat settings here, because the next copy_port
    // overwrites buttons_ as a whole.
    g.buttons[port].repeat_mask = buttons_.repeat_mask;
    g.buttons[port].repeat_delay = buttons_.repeat_delay;
    g.buttons[port].repeat_interval = buttons_.repeat_interval;
    clear_rumble();
}

void QUTGamePad::copy_port() {
    buttons_ = g.buttons[port_];
    main_ = g.main[port_];
    c_ = g.c[port_];
    error_ = g.status[port_].error;
}

void QUTGamePad::set_repeat(uint32_t mask, uint32_t delay, uint32_t interval) {
    buttons_.repeat_mask = mask;
    buttons_.repeat_delay = delay;
    buttons_.repeat_interval = interval;
    if (port_ >= 0) {
        g.buttons[port_].repeat_mask = mask;
        g.buttons[port_].repeat_delay = delay;
        g.buttons[port_].repeat_interval = interval;
    }
}

void QUTGamePad::start_rumble(const uint8_t* pattern, uint32_t pattern_bits, uint32_t frames) {
    rumble_.counter = 0;
    rumble_.length = frames;
    // The pattern is kept by pointer and must outlive the rumble. A bit count of zero drops it,
    // which keeps rumble_step from dividing by zero.
    rumble_.pattern = pattern_bits != 0 ? pattern : nullptr;
    rumble_.pattern_bits = pattern_bits;
}

void QUTGamePad::reset_check() {
    if (g.reset_triggered) return;
    // The three buttons must be down together and others do not matter: 0x1700 passes, 0x1200
    // clears the timer.
    if ((buttons_.held & kPadResetCombination) != kPadResetCombination) {
        reset_held_ = 0;
        return;
    }
    if (!reset_held_) {
        reset_held_ = 1;
        // Timing starts at the first read that sees the combination; with a start at tick 1000 the
        // reset fires at the first read from tick 20251000 on.
        held_since_ = now();
    } else if (now() - held_since_ >= kPadResetHoldTicks && port_ >= 0) {
        fire_reset(port_);
    }
}

void QUTGamePad::rumble_step() {
    if (port_ < 0) return;
    if ((g.rumble_mask & port_bit(port_)) == 0) {
        rumble_ = {};
        return;
    }
    if (rumble_.length == 0) return;
    if (rumble_.counter >= rumble_.length) {
        motor_hard_stop(port_);
        ++rumble_.counter;
        rumble_.length = 0;
        return;
    }
    if (rumble_.pattern != nullptr) {
        // The pattern repeats and is read from the top bit of each byte: 0xA0 with 4 bits runs on,
        // off, on, off, then starts over. The motor is only told of changes.
        const uint32_t bit = rumble_.counter % rumble_.pattern_bits;
        const bool on = (rumble_.pattern[bit / 8] & (0x80 >> (bit % 8))) != 0;
        if (on && g.motor[port_] == 0)
            motor_start(port_);
        else if (!on && g.motor[port_] != 0)
            motor_hard_stop(port_);
        ++rumble_.counter;
    } else if (g.motor[port_] == 0) {
        motor_start(port_);
    }
}

void QUTGamePad::read_all() {
    PADRead(g.status);
    pad_clamp(g.status);
    uint32_t to_reset = 0;
    for (int32_t p = 0; p < kPorts; ++p) {
        const int8_t error = g.status[p].error;
        if (error == 0) {
            compute(&g.status[p], g.main[p], g.c[p], g.buttons[p]);
        } else if (error == -1) {
            compute(nullptr, g.main[p], g.c[p], g.buttons[p]);
            if ((g.reset_pending & port_bit(p)) == 0) to_reset |= port_bit(p);
        } else {
            // Other errors keep the buttons held and the sticks where they were, so a brief read
            // failure does not look like a release. The edges are cleared so that the last press
            // is not reported twice.
            g.buttons[p].clear_edges();
        }
    }
    for (QUTGamePad* pad = g.pads; pad != nullptr; pad = pad->next_) {
        if (pad->source_ != nullptr) {
            PADStatusRecord s{};
            pad->source_->fill(&s);
            compute(&s, pad->main_, pad->c_, pad->buttons_);
        } else {
            if (pad->port_ < 0) {
                for (int16_t p = 0; p < kPorts; ++p) {
                    // bind raises the count at once, so the next unbound pad in this same pass
                    // gets another port.
                    if (g.status[p].error == 0 && g.bound[p] == 0) {
                        pad->bind(p);
                        break;
                    }
                }
            }
            if (pad->port_ >= 0) {
                pad->copy_port();
                pad->reset_check();
                pad->rumble_step();
            }
        }
        if (pad->listener_ != nullptr && pad->port_ >= 0 && g.status[pad->port_].error == 0)
            pad->listener_->receive(g.status[pad->port_]);
    }
    if (to_reset != 0) {
        g.reset_pending |= to_reset;
        vantor::pad::pad_reset(to_reset);
    }
    check_reset_switch();
}

uint32_t QUTGamePad::port_repeat_mask(int32_t port) {
    return port >= 0 && port < kPorts ? g.buttons[port].repeat_mask : 0;
}

void QUTGamePad::init_pads() {
    vantor::pad::pad_set_spec(5);
    g.analog_mode = 3;
    vantor::pad::pad_set_analog_mode(g.analog_mode);
    PADInit();
}

void QUTGamePad::recalibrate(uint32_t mask) { vantor::pad::pad_recalibrate(mask & ~g.reset_pending); }

void QUTGamePad::motor_start(int32_t port) {
    if (port < 0 || port >= kPorts || (g.rumble_mask & port_bit(port)) == 0) return;
    pad_control_motor(uint32_t(port), kMotorRumble);
    g.motor[port] = 1;
}

void QUTGamePad::motor_stop(int32_t port) {
    if (port < 0 || port >= kPorts || (g.rumble_mask & port_bit(port)) == 0) return;
    pad_control_motor(uint32_t(port), kMotorStop);
    g.motor[port] = 0;
}

void QUTGamePad::motor_hard_stop(int32_t port) {
    if (port < 0 || port >= kPorts || (g.rumble_mask & port_bit(port)) == 0) return;
    pad_control_motor(uint32_t(port), kMotorHardStop);
    g.motor[port] = 0;
}

bool QUTGamePad::reset_triggered() { return g.reset_triggered; }
int32_t QUTGamePad::reset_port() { return g.reset_port; }
void QUTGamePad::set_reset_callback(QUTResetCallback callback, void* argument) {
    g.reset_callback = callback;
    g.reset_argument = argument;
}
void QUTGamePad::set_clock(int64_t (*clock)()) { g.clock = clock; }
void QUTGamePad::set_reset_switch(uint32_t (*state)()) { g.reset_switch = state; }
// The mask keeps the index in range: 4 reads port 0 and -1 reads port 3.
const PADStatusRecord& QUTGamePad::status(int32_t port) { return g.status[port & 3]; }

void QUTGamePad::reset_module_for_testing() {
    QUTGamePad* pads = g.pads;
    int64_t (*clock)() = g.clock;
    uint32_t (*reset_switch)() = g.reset_switch;
    g = PadModule{};
    g.pads = pads;
    g.clock = clock;
    g.reset_switch = reset_switch;
    // Pads keep their ports, so the counts are rebuilt from the list; otherwise a later destructor
    // would take a count below zero.
    for (QUTGamePad* pad = pads; pad != nullptr; pad = pad->next_)
        if (pad->port_ >= 0) ++g.bound[pad->port_];
}
