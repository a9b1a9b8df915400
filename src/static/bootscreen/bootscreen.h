// The boot module's warning screens for disc trouble, drawn through the display-list
// interpreter outside the game's states; the initial-menu start and end; the maker's logo.
#pragma once

#include <cstdint>

#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"
#include "static/libbrakon/gfxemu/gfx_command.h"

enum class DvdErrFade : uint8_t { kIdle, kFadingIn, kFadingOut };

inline constexpr int32_t kDvdErrBufferCommands = 16;

struct DvdErrState {
    int32_t wanted = -1;
    int32_t current = -1;
    float fade = 0.0f;
    DvdErrFade step = DvdErrFade::kIdle;
    Q64Mtx projection{};
    Q64Mtx view{};
    Q64Mtx scale{};
    GfxCommand buffer[kDvdErrBufferCommands]{};
    GfxCommand* cursor = nullptr; // the screen buffer's write position while a list is built
};
DvdErrState& dvderr_state();

// Reads the 35 warning-screen images: the asset rows of the boot-screen step.
void bootscreen_register_assets(void);

void dvderr_init(void);
int32_t dvderr_wanted_screen(void);
int32_t dvderr_draw(void);
void dvderr_push_screen0(void);
void dvderr_push_screen1(void);
void dvderr_push_screen2(void);
void dvderr_push_screen3(void);
void dvderr_push_screen4(void);

void initial_menu_init(void);
void initial_menu_cleanup(void);
GfxCommand* trademark_logo_push(GfxCommand* cursor, uint8_t alpha);
// The maker's logo as the boot logo loader fills it: its four vertex records, then its texture.
inline constexpr uint32_t kTrademarkLogoVertexBytes = 64, kTrademarkLogoTextureBytes = 19552;
uint8_t* trademark_logo_images(void);

// The boot module's constant lists the screens and the logo call (tests).
const GfxCommand* bootscreen_setup_list(void);
const GfxCommand* bootscreen_window_list(int32_t screen);
const GfxCommand* bootscreen_text_list(int32_t screen);
const GfxCommand* trademark_logo_list(int32_t which); // 0, 1 the set-up lists, 2 the geometry
const Q64Mtx* trademark_logo_matrix(void);
// The drive status source (null: the disc interface's).
void dvderr_set_drive_status(int32_t (*status)());
