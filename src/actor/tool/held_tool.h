// Held tools: the small actors a holder carries in its hand or wears (umbrellas, the phone, fans,
// the popper, the pistol, the flag, the paper cup, a villager's rod with its float, the ball-toss
// balls and baskets, and sixteen decorations). The tool maker spawns them as the holder's children;
// the holder writes its hand matrix into the tool while it draws and asks for states 0-4.
#pragma once

#include <cstdint>

#include "actor/control/ac_tool_maker.h"
#include "game/keyframe.h"
#include "game/texanim.h"
#include "static/gamemath/matrix.h"

struct PlayState;
struct HeldToolActor;

using HeldToolStateProc = void (*)(HeldToolActor* tool, PlayState* play);

enum HeldToolState : int32_t {
    kToolIdle = 0,
    kToolAppear = 1,
    kToolPutAway = 2,
    kToolRemove = 3,
    kToolHeld = 4,
    kToolStates = 5,
};

enum HeldToolFamily : int32_t {
    kFamilyUmbrella,
    kFamilyPhone,
    kFamilyGrow,
    kFamilyFlag,
    kFamilyRod,
    kFamilyBallToss,
    kFamilyPlain,
};

// The record every kind begins with. The tool maker's head holds the tool index and the requested
// state.
struct HeldToolActor {
    tool_actor_head head;
    Matrix4f hand;          // written by the holder during its draw
    int32_t matrix_written; // 1 once the holder wrote the hand matrix; the draw clears it
    int32_t drawn_once;     // umbrella: set by its first draw
    int32_t variant;        // ball toss: texture variant 1-3, written by the holder
    HeldToolStateProc state_proc;
    int32_t state;
};

struct UmbrellaToolActor {
    HeldToolActor tool;
    float frame;
    Vec3f handle_scale;
    Vec3f canopy_scale;
    int32_t fully_open;
};

inline constexpr int32_t kPhoneJoints = 3;
struct PhoneToolActor {
    HeldToolActor tool;
    SkeletonAnime anime;
    RotAngles joints[kPhoneJoints + 1]; // the root translation, then one rotation per joint
    RotAngles morph[kPhoneJoints + 1];
};

struct FlagToolActor {
    HeldToolActor tool;
    int16_t swing_angle;
    int16_t swing_speed;
    int32_t tip_valid;
    Vec3f tip;
};

struct RodToolActor {
    HeldToolActor tool;
    uint16_t bob_phase;
    Vec3f float_pos;
};

// The models are game data (none by default): the display lists of each tool index (for umbrellas
// the handle; for the flag the pole; for the rod the rod), the umbrellas' canopies, the rod's
// float, the flag's cloth, its 15 rest vertices and texture-animation list, the phone's skeleton
// and its two animations, and the ball-toss textures by tool (48-51) and variant (1-3).
inline constexpr int32_t kUmbrellaTools = 40;
inline constexpr int32_t kFlagVertices = 15;
struct HeldToolModels {
    const GfxCommand* model[kToolIndices];
    const GfxCommand* canopy[kUmbrellaTools];
    const GfxCommand* rod_float;
    const GfxCommand* flag_cloth;
    const GfxVertex* flag_vertices;
    const TexAnimEntry* flag_texanim;
    const Skeleton* phone_skeleton;
    const KeyAnimation* phone_animation[2];
    const void* ball_texture[4][3];
};
void held_tool_set_models(const HeldToolModels* models);
const HeldToolModels& held_tool_models(void);

HeldToolFamily held_tool_family(int16_t profile);
// The state a kind enters at its construction (-1: the kind has no states).
int32_t held_tool_ct_state(int16_t profile);

// The 26 profiles and their registration.
extern const ActorProfile held_tool_profiles[26];
void install_held_tool_actors(void);

// Profile procedures.
void held_tool_ct(Actor* actor, PlayState* play);
void held_tool_move(Actor* actor, PlayState* play);
void held_tool_set_state(HeldToolActor* tool, int32_t state);

// What the holders use: the hand matrix written during their draw, the current state, the
// umbrella's fully-open word, and whether the tool is an open umbrella giving cover.
void held_tool_take_matrix(Actor* tool, const Matrix4f* matrix);
// A ball-toss holder's texture variant (1-3 shown, 0 nothing), written every frame.
void held_tool_set_variant(Actor* tool, int32_t variant);
int32_t held_tool_state(Actor* tool);
int32_t held_tool_busy(Actor* tool);
// The tool index the tool was made with (-1 none).
int32_t held_tool_index(Actor* tool);

// The umbrella's curves: the scales of a frame under the opening (0) or closing (1) curves.
void umbrella_curve_scales(int32_t closing, float frame, Vec3f* handle, Vec3f* canopy);
// The phone's scale at a frame under curve 0 (taking out) or 1 (putting away).
float phone_scale_at(int32_t curve, float frame);
// One swing step of the flag toward a target angle.
void flag_swing_step(FlagToolActor* flag, int16_t target);

// Family procedures shared between the files.
void held_tool_umbrella_enter(HeldToolActor* tool, int32_t state);
void held_tool_umbrella_step(HeldToolActor* tool);
void held_tool_umbrella_draw(Actor* actor, PlayState* play);
extern const HeldToolStateProc umbrella_state_table[kToolStates];
void held_tool_phone_ct(Actor* actor, PlayState* play);
void held_tool_phone_enter(HeldToolActor* tool, int32_t state);
void held_tool_phone_step(HeldToolActor* tool);
void held_tool_phone_draw(Actor* actor, PlayState* play);
extern const HeldToolStateProc phone_state_table[kToolStates];
void held_tool_flag_draw(Actor* actor, PlayState* play);

// The drawing every kind shares: the hand matrix made current (its translation becomes the world
// position) when written, else for the kinds that may draw without it the world position at
// scale 0.01; then a matrix load and a call of the list on the opaque list.
bool held_tool_take_hand(HeldToolActor* tool, bool any_nonzero);
void held_tool_world_matrix(HeldToolActor* tool);
void held_tool_append(PlayState* play, const GfxCommand* list);
void held_tool_remove(HeldToolActor* tool, PlayState* play);
void held_tool_nothing(HeldToolActor* tool, PlayState* play);

// Declares the tools' models as a game data table; the hook installs them.
void held_tool_data_tables(void);
