// The play HUD windows: the money window in paying places, counting the shown amount to the
// player's money; the room hint after entering a room; the item balloon with the name of the
// item the player faces.
#pragma once

#include <cstdint>

#include "game/gfx_list.h"
#include "game/keyframe.h"

struct PlayState;

// The windows' display lists (game data; registered by the data loader, none by default).
struct HudGraphics {
    const GfxCommand* money_window;
    const GfxCommand* room_hint[4];
    const GfxCommand* light_hint[4];
    const GfxCommand* balloon_body;
    const GfxCommand* balloon_middle;
    const GfxCommand* balloon_tail;
};
void hud_set_graphics(const HudGraphics* graphics);
// Declares the windows' display lists as game data.
void hud_data_tables(void);

struct MoneyWindow {
    float alpha;
    uint32_t shown;
    float fraction;
    float sound_timer;
    uint8_t state; // 0 hidden, 1 shown, 2 fading out
    uint8_t draw, counting, finish_sound;
    int32_t counting_sound;
};

struct RoomHint {
    float alpha, timer;
    uint8_t step; // 0 waiting, 1 shown, 2 fading out, 3 done
    uint8_t draw_mode;
};

struct ItemBalloon {
    float x, y;
    int32_t side_x, side_y;
    float alpha, width, timer;
    uint8_t step;
    uint16_t item;
    uint8_t name[16];
    uint8_t draw;
};

struct HudState {
    MoneyWindow money;
    RoomHint hint;
    ItemBalloon balloon;
};
const HudState& hud_state(void);

uint32_t money_total(void);
void money_counting_sound(int32_t on);
void hud_init(PlayState* play);
void hud_move(PlayState* play);
void hud_draw(PlayState* play);
