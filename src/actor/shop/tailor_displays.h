// The tailor's shop: the displays (four mannequins and four umbrella stands showing the tailor's
// design array, double-buffered, changed by queued requests of the shopkeepers) and the sewing
// machine (a cloth fed around the needle in 138-step sides, the needle, wheel and skeleton).
#pragma once

#include <cstdint>

#include "game/keyframe.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/service_tables.h"

inline constexpr int16_t kTailorDisplaysProfile = 190;
inline constexpr int16_t kSewingMachineProfile = 209;
inline constexpr int32_t kTailorDisplays = 8;
inline constexpr int32_t kDesignRecordBytes = 544;
inline constexpr int32_t kMachineJoints = 13;

struct TailorDisplaysActor {
    Actor actor;
    uint8_t* buffers[2][kTailorDisplays]; // per set: clothes 0-3, umbrellas 0-3
    int32_t current_set[kTailorDisplays];
    Vec3f positions[kTailorDisplays];
    BgMovingObject collision[kTailorDisplays];
    int32_t collision_slot[kTailorDisplays];
    mannequin_service_table service;
};

struct SewingCloth {
    int16_t moving;
    int16_t step;
    Vec3f pivot;
    Vec3f offset;
    int32_t corner;
    int16_t angle;
    int32_t turning;
    uint8_t* design;
    uint8_t* palette;
};

struct SewingMachine {
    int16_t running;
    float speed;
    Vec3f position;
    float needle_phase;
    Vec3f needle_offset;
    int16_t wheel_angle;
    SkeletonAnime anime;
    RotAngles joints[kMachineJoints + 1];
    RotAngles morph[kMachineJoints + 1];
    Q64Mtx matrices[2][16];
    float accumulator;
};

struct SewingMachineActor {
    Actor actor;
    SewingCloth cloth;
    SewingMachine machine;
    sewing_service_table service;
};

// The models are game data (none by default): the mannequin, the design umbrella, the cloth, the
// needle, and the machine's skeleton with its animation.
struct TailorModels {
    const GfxCommand* mannequin;
    const GfxCommand* umbrella;
    const GfxCommand* cloth;
    const GfxCommand* needle;
    const Skeleton* machine;
    const KeyAnimation* machine_animation;
};
void tailor_set_models(const TailorModels* models);

extern const ActorProfile tailor_displays_profile;
extern const ActorProfile sewing_machine_profile;
void install_tailor_actors(void);

void tailor_displays_ct(Actor* actor, PlayState* play);
void tailor_displays_dt(Actor* actor, PlayState* play);
void tailor_displays_move(Actor* actor, PlayState* play);
void tailor_displays_draw(Actor* actor, PlayState* play);
// A design onto a display (0-3 clothes, 4-7 umbrellas), and a display's design exchanged with the
// player's design n.
void tailor_display_show(TailorDisplaysActor* displays, int32_t display, const uint8_t* design, bool sound);
void tailor_display_swap(TailorDisplaysActor* displays, int32_t display, int32_t player_design);

void sewing_machine_ct(Actor* actor, PlayState* play);
void sewing_machine_dt(Actor* actor, PlayState* play);
void sewing_machine_move(Actor* actor, PlayState* play);
void sewing_machine_draw(Actor* actor, PlayState* play);
void sewing_cloth_step(SewingCloth* cloth);
void sewing_machine_step(SewingMachine* machine, const SewingCloth* cloth);

// Declares the tailor's models as a game data table; the hook installs them.
void tailor_data_tables(void);
