// The port's controls window: the device page (player 1's controller, dead zones, background
// input, the controller's triggers and rumble), the controller's bindings and, with a keyboard,
// the keyboard's bindings. Every change takes effect and is saved at once.
#pragma once

#include "framework/ui/window.h"

#include <cstdint>
#include <vector>

struct SDL_Gamepad;

namespace hmts::ui {

class BindingsPane;

class ControllerConfigWindow : public nimbrel::ui::Window {
public:
    ControllerConfigWindow();
    ~ControllerConfigWindow() override;

    void hide(bool close) override;
    void update() override;

    void stop_rumble_test();

    std::uint64_t port_device() const { return port_device_; }
    bool rumble_test_active() const { return rumble_test_active_; }
    bool allow_conflicts() const { return allow_conflicts_; }
    BindingsPane* bindings_pane() const { return bindings_pane_; }

private:
    void build_device(Rml::Element* page);
    void build_bindings(Rml::Element* page, bool keyboard);

    std::uint64_t port_device_ = 0;
    std::vector<std::uint64_t> gamepads_;
    bool rumble_test_active_ = false;
    bool allow_conflicts_ = false;
    BindingsPane* bindings_pane_ = nullptr;
};

// The router's gamepad sources in router order.
std::vector<std::uint64_t> connected_gamepads();
// The open SDL gamepad behind a router source, or null.
SDL_Gamepad* gamepad_for_source(std::uint64_t source);
// Saves the profiles; a failure is explained in a modal.
void save_or_explain();

} // namespace hmts::ui
