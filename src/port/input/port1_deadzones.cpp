/*
 * Resolves which profile drives port 1, then reads or replaces its stick dead zones. The target is
 * looked up afresh on each call, so a read and a later write may reach different profiles if the
 * port's controller changes in between.
 */
#include "port/input/port1_deadzones.h"

#include "console/pad/profiles.h"

namespace hmts::input {

vantor::pad::ProfileTarget port1_target() {
    // Port 1 has index 0 here; a source of 0 means no controller is assigned.
    const std::uint64_t source = vantor::pad::pad_get_port_profile(0);
    return source ? vantor::pad::ProfileTarget::controller(source) : vantor::pad::ProfileTarget::keyboard(0);
}

std::optional<PadDeadzones> port1_deadzones() {
    const vantor::pad::ControllerProfile* profile = vantor::pad::pad_find_profile(port1_target());
    if (!profile) return std::nullopt;
    return PadDeadzones{profile->settings.useDeadzones, profile->settings.leftStickDeadZone,
                        profile->settings.rightStickDeadZone};
}

bool set_port1_deadzones(const PadDeadzones& zones) {
    const vantor::pad::ProfileTarget target = port1_target();
    const vantor::pad::ControllerProfile* profile = vantor::pad::pad_find_profile(target);
    if (!profile) return false;
    // Edits a copy of the full settings, so the fields other than the dead zones go back
    // unchanged.
    vantor::pad::ProfileSettings settings = profile->settings;
    settings.useDeadzones = zones.use;
    settings.leftStickDeadZone = zones.left;
    settings.rightStickDeadZone = zones.right;
    return vantor::pad::pad_set_profile_settings(target, settings);
}

} // namespace hmts::input
