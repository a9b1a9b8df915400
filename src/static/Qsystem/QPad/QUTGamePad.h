// Game pads: the PAD interface's status records turned into per-pad button states (held,
// pressed, released, repeated), triggers and two sticks; a soft-reset combination check and a
// patterned rumble per pad.
#pragma once

#include <cstdint>

#include "console/pad/pad_types.h"
#include "static/Qsystem/QKernel/QKRDisposer.h"

// Stick direction bits in the high half of the button words.
inline constexpr uint32_t kPadMainLeft = 0x01000000, kPadMainRight = 0x02000000, kPadMainDown = 0x04000000,
                          kPadMainUp = 0x08000000;
inline constexpr uint32_t kPadCLeft = 0x00010000, kPadCRight = 0x00020000, kPadCDown = 0x00040000, kPadCUp = 0x00080000;
inline constexpr uint32_t kPadResetCombination = 0x1600; // B, X and START
inline constexpr int64_t kPadResetHoldTicks = 20250000;  // 0.5 s

struct PadButtons {
    uint32_t held = 0, pressed = 0, released = 0;
    uint8_t analog_a = 0, analog_b = 0, trigger_l = 0, trigger_r = 0;
    float trigger_left = 0.0f, trigger_right = 0.0f;
    uint32_t repeated = 0;
    uint32_t repeat_count = 0;
    uint32_t repeat_set = 0;
    uint32_t repeat_mask = 0, repeat_delay = 0, repeat_interval = 0;

    void update(const PADStatusRecord* status, uint32_t stick_bits);
    void clear_edges() { pressed = released = repeated = 0; }
};

struct PadStick {
    float x = 0.0f, y = 0.0f, deflection = 0.0f;
    int16_t angle = 0;

    // Sets the record from raw values; returns the direction bits (left 1, right 2, down 4, up 8).
    uint32_t update(int8_t raw_x, int8_t raw_y, float scale, int32_t clamp_mode);
};

struct PadRumble {
    uint32_t counter = 0, length = 0;
    const uint8_t* pattern = nullptr;
    uint32_t pattern_bits = 0;
};

// Called once when a reset fires: the pad's port (-1 for the console's reset switch) and the
// argument given with the callback.
using QUTResetCallback = void (*)(int32_t port, void* argument);

class PadStatusListener {
public:
    virtual void receive(const PADStatusRecord& status) = 0;

protected:
    ~PadStatusListener() = default;
};

class PadStatusSource {
public:
    virtual void fill(PADStatusRecord* status) = 0;

protected:
    ~PadStatusSource() = default;
};

class QUTGamePad : public QKRDisposer {
public:
    QUTGamePad();
    explicit QUTGamePad(int16_t port);
    ~QUTGamePad() override;

    // Reads the four ports and updates every pad object.
    static void read_all();
    static void init_pads();
    static void recalibrate(uint32_t mask);
    static void motor_start(int32_t port);
    static void motor_stop(int32_t port);
    static void motor_hard_stop(int32_t port);
    static bool reset_triggered();
    static int32_t reset_port();
    static void set_reset_callback(QUTResetCallback callback, void* argument);
    // The clock of the reset check (OS ticks); null: the OS time base.
    static void set_clock(int64_t (*clock)());
    // The console's reset switch (non-zero while pressed); null: the OS query.
    static void set_reset_switch(uint32_t (*state)());
    // Back to the start-up state: no reads, no reset, all ports unbound in the module (tests).
    static void reset_module_for_testing();
    static const PADStatusRecord& status(int32_t port);
    // The auto-repeat button mask of a port's button record (0 for a port out of range).
    static uint32_t port_repeat_mask(int32_t port);

    void start_rumble(const uint8_t* pattern, uint32_t pattern_bits, uint32_t frames);
    void set_repeat(uint32_t mask, uint32_t delay, uint32_t interval);
    void set_listener(PadStatusListener* listener) { listener_ = listener; }
    void set_source(PadStatusSource* source) { source_ = source; }
    // Carries a reset combination held since `since` (OS ticks) over to this object; 0 clears it.
    void set_reset_held_since(int64_t since) {
        reset_held_ = since != 0 ? 1 : 0;
        held_since_ = since;
    }
    int64_t reset_held_since() const { return reset_held_ ? held_since_ : 0; }

    const PadButtons& buttons() const { return buttons_; }
    const PadStick& main_stick() const { return main_; }
    const PadStick& c_stick() const { return c_; }
    const PadRumble& rumble() const { return rumble_; }
    int16_t port() const { return port_; }
    int8_t error() const { return error_; }

private:
    void bind(int16_t port);
    void copy_port();
    void reset_check();
    void rumble_step();
    void clear_rumble();

    PadButtons buttons_;
    PadStick main_, c_;
    PadRumble rumble_;
    int16_t port_ = -1;
    int8_t error_ = 0;
    PadStatusListener* listener_ = nullptr;
    PadStatusSource* source_ = nullptr;
    uint8_t reset_held_ = 0;
    int64_t held_since_ = 0;

public:
    QUTGamePad* next_ = nullptr; // the list of pad objects
};
