// SDL virtual gamepads for the pad tests, and the event pump that brings them to the router.
#pragma once

#include <SDL3/SDL.h>

#include "console/input/sdl_backend.h"

namespace vantor::pad::testing {

inline void pump() {
    SDL_UpdateJoysticks();
    SDL_Event e;
    while (SDL_PollEvent(&e)) input::sdl::pump_event(e);
    input::sdl::pump_finish();
}

// A virtual gamepad with every button and axis; the callbacks may be left unset.
inline SDL_JoystickID attach_virtual_pad(Uint16 vendor, Uint16 product, SDL_VirtualJoystickDesc callbacks = {}) {
    SDL_VirtualJoystickDesc desc = callbacks;
    desc.version = sizeof desc;
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.button_mask = (1u << SDL_GAMEPAD_BUTTON_COUNT) - 1;
    desc.axis_mask = (1u << SDL_GAMEPAD_AXIS_COUNT) - 1;
    if (!desc.name) desc.name = "Virtual Pad";
    const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    pump();
    return id;
}

} // namespace vantor::pad::testing
