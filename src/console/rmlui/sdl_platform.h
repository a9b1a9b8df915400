// What the interface borrows from an SDL platform layer: cursor shapes by name, the clipboard,
// and SDL key codes, modifiers and mouse buttons in the interface engine's numbering.
#pragma once

#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_video.h>

#include <cstdint>
#include <string>

namespace vantor::rmlui {

class SystemInterface_SDL {
public:
    explicit SystemInterface_SDL(SDL_Window* window);
    ~SystemInterface_SDL();
    SystemInterface_SDL(const SystemInterface_SDL&) = delete;
    SystemInterface_SDL& operator=(const SystemInterface_SDL&) = delete;
    // "arrow" or "" (default), "move", "pointer", "resize", "cross", "text", "unavailable",
    // "rmlui-scroll*" (move); other names leave the cursor unchanged.
    void SetMouseCursor(const std::string& name);
    void SetClipboardText(const std::string& text);
    void GetClipboardText(std::string& text);

private:
    SDL_Window* window_;
    SDL_Cursor* cursors_[7] = {};
};

// The SDL system cursor a cursor name selects (-1: none).
int cursor_for_name(const std::string& name);
// SDL key code to the engine's key identifier (0 unknown).
uint8_t convert_key(uint32_t sdl_keycode);
// SDL modifier bits to the engine's modifier bits.
int convert_modifiers(uint16_t sdl_modifiers);
// SDL mouse button number to the engine's button index.
int convert_mouse_button(uint32_t sdl_button);

} // namespace vantor::rmlui
