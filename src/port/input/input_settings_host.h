// What the port's controller code needs of the settings and the platform: the two controller
// settings, saving and re-applying the settings, and whether a keyboard is attached. The port's
// start-up installs the real host; until then the values live here, saving succeeds and the
// keyboard test asks SDL.
#pragma once

namespace hmts::input {

class InputSettingsHost {
public:
    virtual ~InputSettingsHost() = default;
    // "input.autoAssignController" (default true) and "input.singlePortMigrated" (default false).
    virtual bool auto_assign_controller() { return auto_assign_; }
    virtual void set_auto_assign_controller(bool on) { auto_assign_ = on; }
    virtual bool single_port_migrated() { return migrated_; }
    virtual void set_single_port_migrated(bool on) { migrated_ = on; }
    virtual bool save_settings() { return true; }
    // Re-applies every runtime setting to its effect (port 1's dead zones among them).
    virtual void apply_all_settings() {}
    virtual bool keyboard_present();

private:
    bool auto_assign_ = true;
    bool migrated_ = false;
};

InputSettingsHost& input_settings_host();
// Installs the host (not owned); null returns to the built-in one.
void set_input_settings_host(InputSettingsHost* host);

} // namespace hmts::input
