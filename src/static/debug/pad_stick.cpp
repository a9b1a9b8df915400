#include <cstring>

#include "static/debug/debug_callbacks.h"

namespace {

// The game core's pad record: four samples of buttons, stick x, stick y, error and a spare byte.
constexpr size_t kStickX = 2, kStickY = 3, kFourthSample = 18;

int8_t byte_at(const GamePad* pad, size_t offset) {
    int8_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(pad) + offset, 1);
    return v;
}

} // namespace

int32_t gamepad_stick_x(const GamePad* pad) { return byte_at(pad, kStickX); }
int32_t gamepad_stick_y(const GamePad* pad) { return byte_at(pad, kStickY); }

void pad_set_adjusted_stick(GamePad* pad, int32_t x, int32_t y) {
    auto* bytes = reinterpret_cast<uint8_t*>(pad);
    bytes[kFourthSample + kStickX] = static_cast<uint8_t>(static_cast<int8_t>(x));
    bytes[kFourthSample + kStickY] = static_cast<uint8_t>(static_cast<int8_t>(y));
}

void pad_adjust_stick(GamePad* pad) {
    pad_set_adjusted_stick(pad, gamepad_stick_x(pad) * 60 / 72, gamepad_stick_y(pad) * 60 / 72);
}
