/*
 * Translates between SDL and the interface engine: cursor names become system cursors, clipboard
 * text passes both ways, and SDL key, modifier and button codes become the engine's numbers. A
 * cursor name resolves to an index that serves both the shape table and the object's cursor cache,
 * so a shape is created on first use and kept until the object is destroyed. The convert functions
 * are pure lookups that share no state.
 */
#include "console/rmlui/sdl_platform.h"

#include <SDL3/SDL_clipboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_stdinc.h>

#include <array>
#include <utility>

namespace vantor::rmlui {

namespace {
// Indexed by the result of cursor_for_name, so the two must change together; "resize" gives 3, the
// NWSE shape.
constexpr SDL_SystemCursor kCursors[7] = {
    SDL_SYSTEM_CURSOR_DEFAULT,   SDL_SYSTEM_CURSOR_MOVE, SDL_SYSTEM_CURSOR_POINTER,    SDL_SYSTEM_CURSOR_NWSE_RESIZE,
    SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_TEXT, SDL_SYSTEM_CURSOR_NOT_ALLOWED};
} // namespace

int cursor_for_name(const std::string& name) {
    if (name.empty() || name == "arrow") return 0;
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    if (name == "move" || name.rfind("rmlui-scroll", 0) == 0) return 1;
    if (name == "pointer") return 2;
    if (name == "resize") return 3;
    if (name == "cross") return 4;
    if (name == "text") return 5;
    if (name == "unavailable") return 6;
    return -1;
}

SystemInterface_SDL::SystemInterface_SDL(SDL_Window* window) : window_(window) {}

SystemInterface_SDL::~SystemInterface_SDL() {
    for (SDL_Cursor* c : cursors_)
        if (c) SDL_DestroyCursor(c);
}

void SystemInterface_SDL::SetMouseCursor(const std::string& name) {
    int index = cursor_for_name(name);
    if (index < 0) return;
    // A failed creation leaves the slot null, so the next request for that shape tries again and
    // the current cursor stays.
    if (!cursors_[index]) cursors_[index] = SDL_CreateSystemCursor(kCursors[index]);
    if (cursors_[index]) SDL_SetCursor(cursors_[index]);
}

void SystemInterface_SDL::SetClipboardText(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

void SystemInterface_SDL::GetClipboardText(std::string& text) {
    char* raw = SDL_GetClipboardText();
    // SDL hands over a buffer the caller must free, so the text is copied out first; SDL_free
    // accepts null.
    text = raw ? raw : "";
    SDL_free(raw);
}

uint8_t convert_key(uint32_t k) {
    switch (k) {
    case 8: return 69;
    case 9: return 70;
    case 13: return 72;
    case 27: return 81;
    case 32: return 1;
    case 127: return 99;
    case 59: return 38;
    case 43: return 39;
    case 44: return 40;
    case 45: return 41;
    case 46: return 42;
    case 47: return 43;
    case 96: return 44;
    case 91: return 45;
    case 92: return 46;
    case 93: return 47;
    case 34: return 48;
    case 0x40000039: return 74;
    case 0x40000047: return 132;
    case 0x40000053: return 131;
    case 0x40000048: return 73;
    case 0x40000049: return 98;
    case 0x4000004A: return 89;
    case 0x4000004B: return 86;
    case 0x4000004D: return 88;
    case 0x4000004E: return 87;
    case 0x4000004F: return 92;
    case 0x40000050: return 90;
    case 0x40000051: return 93;
    case 0x40000052: return 91;
    case 0x40000054: return 67;
    case 0x40000055: return 62;
    case 0x40000056: return 65;
    case 0x40000057: return 63;
    case 0x40000058: return 61;
    case 0x40000063: return 66;
    case 0x40000067: return 68;
    case 0x40000062: return 51;
    case 0x40000075: return 100;
    case 0x4000009C: return 71;
    case 0x400000E0: return 140;
    case 0x400000E1: return 138;
    case 0x400000E2: return 142;
    case 0x400000E3: return 175;
    case 0x400000E4: return 141;
    case 0x400000E5: return 139;
    case 0x400000E6: return 143;
    case 0x400000E7: return 176;
    default: break;
    }
    // The remaining keys lie in consecutive runs, so an offset is enough: 48..57 become 2..11 and
    // 97..122 become 12..37. The last run ends at 60 for 0x40000061; 0x40000062 has its own case
    // because its target, 51, comes before that run.
    if (k >= 48 && k <= 57) return uint8_t(2 + (k - 48));
    if (k >= 97 && k <= 122) return uint8_t(12 + (k - 97));
    if (k >= 0x4000003A && k <= 0x40000045) return uint8_t(107 + (k - 0x4000003A));
    if (k >= 0x40000068 && k <= 0x4000006A) return uint8_t(119 + (k - 0x40000068));
    if (k >= 0x40000059 && k <= 0x40000061) return uint8_t(52 + (k - 0x40000059));
    return 0;
}

int convert_modifiers(uint16_t m) {
    int out = 0;
    // The first four masks cover two bits each, and either bit sets the output: 0x0041 gives 1 | 2
    // = 3.
    if (m & 0x00C0) out |= 1;
    if (m & 0x0003) out |= 2;
    if (m & 0x0300) out |= 4;
    if (m & 0x0C00) out |= 8;
    if (m & 0x2000) out |= 16;
    if (m & 0x1000) out |= 32;
    if (m & 0x8000) out |= 64;
    return out;
}

// SDL numbers the middle button 2 and the right one 3, while the engine puts right before middle,
// so subtracting one would swap them. Every other number, 0 included, shares index 3.
int convert_mouse_button(uint32_t button) {
    switch (button) {
    case 1: return 0;
    case 3: return 1;
    case 2: return 2;
    default: return 3;
    }
}

} // namespace vantor::rmlui
