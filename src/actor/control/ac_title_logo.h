// The title logo (profile 171): draws the title's three words, the backing plate, the copyright
// line and the press-start prompt over the title demo, takes Start and hands the title over into
// play through its title-end procedure.
#pragma once

#include <cstdint>

#include "game/keyframe.h"
#include "game/m_actor.h"

inline constexpr int16_t kTitleLogoProfile = 171;
inline constexpr int32_t kTitleLogoWord1Entries = 22, kTitleLogoWordEntries = 15;
inline constexpr float kTitleLogoLastFrame = 121.0f;

struct TitleLogo;
using TitleLogoProc = void (*)(TitleLogo* logo, PlayState* play);

struct TitleLogo {
    Actor actor;
    int32_t action;
    TitleLogoProc action_proc;
    SkeletonAnime words[3];
    RotAngles word1_joints[kTitleLogoWord1Entries];
    RotAngles word1_morph[kTitleLogoWord1Entries];
    RotAngles word2_joints[kTitleLogoWordEntries];
    RotAngles word2_morph[kTitleLogoWordEntries];
    RotAngles word3_joints[kTitleLogoWordEntries];
    RotAngles word3_morph[kTitleLogoWordEntries];
    float back_opacity;
    float copyright_opacity;
    float press_start_opacity;
    // The press-start blink's 16-bit angle, accumulated without wrapping.
    float blink_phase;
    float timer;
    int32_t press_start_colour;
};
inline constexpr uint32_t kTitleLogoBytes = 1600;
static_assert(sizeof(TitleLogo) <= kTitleLogoBytes);

// The title's models and textures (game data, filled by the asset set; null where not filled):
// the three word skeletons with their animations, the words' set-up list, the backing plate's
// set-up and four piece lists, the trademark's set-up and model, the copyright line's three and
// the press-start text's two 64 x 16 intensity-alpha textures.
struct TitleLogoModels {
    const Skeleton* words[3];
    const KeyAnimation* word_animations[3];
    const GfxCommand* words_setup;
    const GfxCommand* plate_setup;
    const GfxCommand* plate_pieces[4];
    const GfxCommand* trademark_setup;
    const GfxCommand* trademark_model;
    const uint8_t* copyright[3];
    const uint8_t* press_start[2];
};
extern const TitleLogoModels* title_logo_models;
// Declares the models' record type and table; a file that fills it installs it.
void title_logo_data_tables(void);

// The press-start colours by index: primitive and environment red, green, blue.
extern const uint8_t title_logo_press_start_colours[5][6];

extern const ActorProfile title_logo_profile;

enum : int32_t {
    kLogoWords = 0,
    kLogoBackFade = 1,
    kLogoSettle = 2,
    kLogoPressStart = 3,
    kLogoStartAccepted = 4,
    kLogoWaitClose = 5,
    kLogoDemoLeft = 6,
};

void aHL_actor_ct(Actor* actor, PlayState* play);
void aHL_actor_dt(Actor* actor, PlayState* play);
void aHL_actor_move(Actor* actor, PlayState* play);
void aHL_actor_draw(Actor* actor, PlayState* play);
void aHL_setupAction(TitleLogo* logo, PlayState* play, int32_t action);
// The title's end, called by the play state once the closing wipe has finished.
void aHL_title_end(PlayState* play);
// The scene the game goes on in: 28 when the home town did not load as is or the game runs its
// own time, 27 with a valid save, else 19 over a fresh save area.
int32_t aHL_next_scene(void);
bool aHL_start_pressed(PlayState* play);
void aHL_register_title_guest(void);
