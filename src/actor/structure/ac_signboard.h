// The signboard manager (profile 194): draws every signboard item (codes 0x0900-0x09FF) of the
// field around the view, animates signboards being put up or taken down in ten slots, and runs
// the talk in which the player puts one of their designs on the signboard in front of them.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "static/libbrakon/gfxemu/gfx_command.h"
#include "static/gamemath/geometry.h"

struct PlayState;
struct SignboardActor;

inline constexpr int16_t kSignboardProfile = 194;
inline constexpr uint32_t kSignboardInstanceBytes = 1152;
inline constexpr int32_t kSignboardSlots = 10;
inline constexpr uint16_t kSignboardFirst = 0x0900;
inline constexpr uint16_t kSignboardDefault = 0x0920;
// What a unit holds while its signboard goes up.
inline constexpr uint16_t kSignboardRising = 0xFE30;

enum : int32_t { kSignSlotFree = 0, kSignSlotUp = 1, kSignSlotDown = 2 };
enum : int32_t {
    kSignWait = 0,
    kSignTalk = 1,
    kSignNo = 2,
    kSignChoose = 3,
    kSignWrite = 4,
    kSignPutUp = 5,
    kSignTakeDown = 6,
};

using SignboardActionProc = void (*)(SignboardActor* sign, PlayState* play);

// A block of the 2 x 2 window: bit c of row mask r draws the sign at unit row r, column c.
struct SignboardVisible {
    int32_t block_row, block_column;
    uint16_t rows[16];
};

struct SignboardSlot {
    int32_t block_row, block_column;
    int32_t unit_row, unit_column;
    uint16_t item;
    Vec3f scale;
    float amplitude;
    int16_t phase, phase_step;
    int32_t state;
};

struct SignboardActor {
    Actor actor;
    int32_t action;
    SignboardVisible visible[4];
    SignboardSlot slots[kSignboardSlots];
    int32_t target_block_row, target_block_column;
    int32_t target_unit_row, target_unit_column;
    Vec3f target;
    float target_ground;
    Vec3f touch;
    int32_t winter;
};
static_assert(sizeof(SignboardActor) <= kSignboardInstanceBytes, "the signboard must fit its profile's instance");

extern const ActorProfile signboard_profile;

// The signboard model (game data, null until the asset set fills them): the board, the frame of
// the normal [0] and winter [1] model, the default design's texture and palette, and the four
// shadow vertices with their list.
struct SignboardModels {
    const GfxCommand* board;
    const GfxCommand* frame[2];
    const void* default_texture;
    const void* default_palette;
    const GfxVertex* shadow_vertices;
    const GfxCommand* shadow_list;
};
extern SignboardModels signboard_models;
// Declares the model's record type and table as game data.
void signboard_data_tables(void);
// The shadow vertices moved by the scene's shadow offset, and the offset's scale.
inline constexpr uint8_t kSignboardShadowFlags[4] = {1, 0, 0, 1};
inline constexpr float kSignboardShadowScale = 50.0f;

// A signboard code's design: its texture and palette (the default design for codes with bit 0x20,
// else the design (code & 7) of player (code >> 3) & 3); false when a part is missing.
bool signboard_design_of(uint16_t code, const void** texture, const void** palette);

// The published signboard actor (null while none exists).
SignboardActor* signboard_service(void);

void signboard_ct(Actor* actor, PlayState* play);
void signboard_dt(Actor* actor, PlayState* play);
void signboard_move(Actor* actor, PlayState* play);
// The busy slots' signs, then every sign the records mark, each with its design and shadow.
void signboard_draw(Actor* actor, PlayState* play);

// Codes below 0x1000 whose bits 8-11 are 9 are signboards.
inline bool signboard_is_code(uint16_t code) { return code < 0x1000 && (code & 0x0F00) == 0x0900; }

// A signboard goes up at the position: 0 with no manager, a villager or snowman within 20, or no
// free slot.
int32_t signboard_touch(PlayState* play, const Vec3f* position);
// The signboard at the position is taken down: 0 with no manager, a position off the field or a
// busy slot on its unit.
int32_t signboard_update_slots(PlayState* play, const Vec3f* position);

// One frame of a slot's animation.
void signboard_slot_step(SignboardSlot* slot);
// Refills the visible-sign records around the view's focus.
void signboard_visibility_scan(SignboardActor* sign, PlayState* play);
// Whether the record window draws the sign at the block and unit.
bool signboard_is_visible(const SignboardActor* sign, int32_t block_row, int32_t block_column, int32_t unit_row,
                          int32_t unit_column);
// The sign in front of the player becomes the talk target; false when none is.
bool signboard_find_front(SignboardActor* sign, PlayState* play);
// The opening message of the design talk for a player number (4: a visitor).
int32_t signboard_talk_message(int32_t player_no);
// Puts design (0-31) on the target's signboard; false when the unit holds no signboard any more.
bool signboard_write_design(SignboardActor* sign, int32_t design);
