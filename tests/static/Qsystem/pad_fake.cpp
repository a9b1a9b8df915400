/*
 * Stands in for the PAD functions: a read copies the four records a test has put in `next` and
 * counts itself, the clamp does nothing, and the other calls append what they were given to
 * vectors in one global object.
 */
#include "pad_fake.h"

#include "console/pad/pad.h"

FakePad fake;

std::uint32_t PADInit() {
    fake.setup.push_back({"PADInit", 0});
    return 1;
}
std::uint32_t PADRead(PADStatusRecord status[4]) {
    ++fake.reads;
    for (int i = 0; i < 4; ++i) status[i] = fake.next[i];
    return 1;
}
namespace vantor::pad {
void pad_clamp(PADStatusRecord*) {}
void pad_control_motor(std::uint32_t port, std::uint32_t command) { fake.motors.push_back({port, command}); }
std::uint32_t pad_recalibrate(std::uint32_t mask) {
    fake.setup.push_back({"recalibrate", mask});
    return 1;
}
std::uint32_t pad_reset(std::uint32_t mask) {
    fake.resets.push_back(mask);
    return 1;
}
void pad_set_analog_mode(std::uint32_t mode) { fake.setup.push_back({"analog", mode}); }
void pad_set_spec(std::uint32_t spec) { fake.setup.push_back({"spec", spec}); }
} // namespace vantor::pad
