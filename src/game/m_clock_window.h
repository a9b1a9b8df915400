// The on-screen clock: a panel in a screen corner with weekday, month and day, the 12-hour time
// with AM or PM and a blinking colon; every number sits on a flip card that turns when its value
// changes. It fades with the player's clock-display state, demos and events, and moves to the
// other side when the player walks into the corner it covers.
#pragma once

#include <cstdint>

#include "game/gfx_list.h"
#include "game/keyframe.h"
#include "port/save/save_records.h"

struct PlayState;

// The panel's display lists and textures (game data; registered by the data loader, none by
// default). Cards are drawn with their front texture in segment 8 and their back in segment 9.
// A card kind with a skeleton and its turn animation is drawn posed at the card's frame; one
// without draws its fixed list.
struct ClockWindowGraphics {
    const GfxCommand* frame_opaque;
    const GfxCommand* frame_translucent;
    const GfxCommand* weekday_plate;
    const void* weekday_textures[7];
    const GfxCommand* colon;
    const GfxCommand* am_pm_plate;
    const void* am_texture;
    const void* pm_texture;
    const GfxCommand* extra_plate;
    const GfxCommand* date_card;
    const GfxCommand* digit_card;
    const void* number_textures[31]; // values 1-31
    const void* digit_textures[11];  // 0-9, 10 blank
    const Skeleton* date_skeleton;
    const KeyAnimation* date_turn;
    const Skeleton* digit_skeleton;
    const KeyAnimation* digit_turn;
};
void clock_window_set_graphics(const ClockWindowGraphics* graphics);
// Declares the panel's display lists and textures as game data.
void clock_window_data_tables(void);

enum ClockCardIndex { kCardMonth, kCardDay, kCardHourTens, kCardHourUnits, kCardMinuteTens, kCardMinuteUnits };

// A card's pose: the root translation and one rotation per joint of its skeleton.
inline constexpr int32_t kClockCardPoseSlots = 8;

struct ClockCard {
    SkeletonAnime anime; // its frame control runs the turn, with or without a skeleton
    RotAngles joints[kClockCardPoseSlots];
    RotAngles morph[kClockCardPoseSlots];
    uint8_t turning;
};

struct ClockWindowState {
    ClockCard cards[6];
    RtcDateTime shown, target;
    float alpha;
    int32_t hide_mode;
    float hide_time;
    int32_t side; // 0 right, 1 left
    uint8_t side_switch;
    float corner_time;
    uint8_t last_corner;
    uint8_t turning_before;
};
const ClockWindowState& clock_window_state(void);

// A card's value for a date-time: month, day, hour tens and units (12-hour form), minute tens
// and units.
int32_t clock_card_value(int32_t card, const RtcDateTime& t);

void clock_window_init(PlayState* play);
void clock_window_move(PlayState* play);
void clock_window_draw(PlayState* play);
void clock_window_free(PlayState* play);
