// The clay figure in front of each of the four player houses: it dances (fastest while the owner
// stands near) and speaks for the house. To the owner it hands over the money its stall took,
// opens the pockets, the text board and the design choice for the house and leads the owner in
// through the door; to visitors it shows the house's message and opens the stall of kept items.
// The model and its drawing are shared with the talking figure.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/keyframe.h"
#include "game/m_actor.h"
#include "game/m_collision_obj.h"

struct HouseFigure;
struct StructureActor;
using HouseFigureProc = void (*)(HouseFigure* figure, PlayState* play);

inline constexpr int16_t kHouseFigureProfile = 10;
inline constexpr uint16_t kHouseFigureName = 0xA004;
inline constexpr uint16_t kHouseFigureMarker = 0xF0FB;
inline constexpr int32_t kFigureJoints = 16;
inline constexpr int32_t kHouseFigureStates = 17;
inline constexpr uint16_t kMoneyBag = 0x2102;
inline constexpr uint32_t kMoneyBagValue = 30000, kWalletLimit = 99999;
// The house record's word of money the stall took for the owner.
inline constexpr uint32_t kHouseTakings = 0x2674;
// The owner has heard the figure's introduction (bit 1 of the house's flag byte).
inline constexpr uint8_t kHouseIntroHeard = 0x02;
inline constexpr int32_t kHouseFigureSong = 65;
// The figure's messages: the first by talk variant (0-4); after the money (taken, the pockets
// full); at a menu window (opened, the stall opened to a visitor); to a visitor (nothing kept,
// goodbye).
inline constexpr int32_t kHouseFigureFirstMessages[5] = {2356, 2357, 2341, 2344, 2350};
inline constexpr int32_t kHouseFigureMoneyTaken = 2358, kHouseFigurePocketsFull = 2359;
inline constexpr int32_t kHouseFigureMenuOpened = 2343, kHouseFigureGiveOpened = 2347;
inline constexpr int32_t kHouseFigureNothingKept = 2348, kHouseFigureVisitorBye = 2346;

struct HouseFigure {
    Actor actor;
    SkeletonAnime skeleton;
    ColliderPipe collider;
    void* bank_data;
    int32_t anim_mode; // 2 until the first state change
    int32_t state;
    HouseFigureProc state_proc;
    float target_speed;
    int32_t side; // -1 none
    uint8_t window_kind;
    uint8_t house;
    uint8_t music_started;
    int16_t steps;
    float step_acc;
    RotAngles joint_table[kFigureJoints];
    RotAngles morph_table[kFigureJoints];
};

// The figure model (game data; null where not filled).
struct ClayFigureModels {
    const Skeleton* skeleton;
    const KeyAnimation* dance;
    const void* texture;
    const GfxCommand* house_palette;
    const GfxCommand* talker_palette;
};
extern ClayFigureModels clay_figure_models;

extern const ActorProfile house_figure_profile;

void house_figure_set_state(HouseFigure* figure, PlayState* play, int32_t state);
// 0 unowned, 1 the owner with money held, 2 the owner without, 3 not the owner, 4 the owner's
// introduction.
int32_t house_figure_variant(const HouseFigure* figure);
// The held money into the current player's wallet, bags of 30,000 for what passes 99,998: false
// when the pockets lack room for the bags.
bool house_figure_collect_money(uint32_t held);
// Whether the press that talks to the figure is offered now.
bool house_figure_talk_offered(void);
// The house structure of a house, null when it is not standing.
StructureActor* house_figure_house_structure(PlayState* play, int32_t house);
// The owner's door points (outside side, inside side) and the side threshold and sign per house.
extern const Vec3f house_figure_door_points[4][2];
extern const float house_figure_side_threshold[4];
extern const int32_t house_figure_side_sign[4];

// The shared draw of the figure model with a palette list.
void clay_figure_draw(PlayState* play, SkeletonAnime* skeleton, const GfxCommand* palette);

// Declares the figure model as a game data table.
void house_figure_data_tables(void);
