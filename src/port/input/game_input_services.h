#pragma once
// What the game's pointer and text-entry layers need of the pad interface, the video layer and
// the window. The port's start-up installs the real services; until then defaults answer: no
// pad bindings, no clamping, a 640x480 render size, factor 1 and the input host's window.

#include <cstdint>
#include <memory>

#include "console/input/action.h"
#include "console/input/binding.h"

struct SDL_Window;

namespace hmts {

// The stick part of one port's console pad status.
struct PadStickStatus {
    std::int8_t stick_x = 0;
    std::int8_t stick_y = 0;
    std::int8_t substick_x = 0;
    std::int8_t substick_y = 0;
    std::int8_t err = 0;
};

struct PadAxisActions {
    vantor::input::ActionId left_x = 0;
    vantor::input::ActionId left_y = 0;
    vantor::input::ActionId right_x = 0;
    vantor::input::ActionId right_y = 0;
};

struct GameWindowSize {
    std::uint32_t window_width = 0;
    std::uint32_t window_height = 0;
    std::uint32_t fb_width = 0;
    std::uint32_t fb_height = 0;
};

class GameInputServices {
public:
    virtual ~GameInputServices() = default;
    // Binding set of a pad port (0..3); empty above port 3.
    virtual std::shared_ptr<const vantor::binding::BindingSet> port_bindings(int port);
    virtual PadAxisActions pad_axis_actions();
    // Clamps the stick values of the four records as the console does.
    virtual void pad_clamp(PadStickStatus (&records)[4]);
    virtual SDL_Window* window();
    virtual GameWindowSize window_size();
    // The game's current render size in pixels.
    virtual void render_size(std::int32_t* width, std::int32_t* height);
    virtual float widescreen_factor();
    virtual void copy_textures_invalidate();
};

// What the pad interface answers: a port's current bindings and the console's stick clamp. The
// port's start-up installs services built on these.
class PadInputServices : public GameInputServices {
public:
    std::shared_ptr<const vantor::binding::BindingSet> port_bindings(int port) override;
    void pad_clamp(PadStickStatus (&records)[4]) override;
};

GameInputServices& game_input_services();
// Installs the services (not owned); null returns to the defaults.
void set_game_input_services(GameInputServices* services);

} // namespace hmts
