// The police box's item display (profile 78): the lost-and-found items on the marked units of the
// room's field, drawn from one chain per icon kind; and the letter display (profile 82): one
// letter model per letter the post office held when it was built, and the night flag.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/m_field_near.h"
#include "static/gamemath/gamemath.h"
#include "static/libbrakon/gfxemu/gfx_command.h"

inline constexpr int kPoliceIconKinds = 52;

struct police_display_entry {
    int32_t next;
    Matrix4f matrix;
};

struct police_item_display {
    Actor actor;
    int32_t active;
    uint16_t heads[kPoliceIconKinds]; // icon kinds 1-52
    police_display_entry entries[257];
    FieldViewRecord near;
};

struct letter_display {
    Actor actor;
    uint8_t count;
    uint8_t count_pending;
};

// The model of an icon kind (or of the letter): material and geometry lists, filled by the game data
// file.
struct police_display_model {
    const GfxCommand* material;
    const GfxCommand* geometry;
};
extern police_display_model police_display_models[kPoliceIconKinds + 1];
extern police_display_model letter_display_model;
// Declares the display models to the game data file.
void police_item_data_tables(void);

// 1 before 7:00 and from 19:00, else 0; written by the letter display's constructor, read by the
// villager controller's make (the post office clerk's night form) and the music selection (the
// post office's night song).
extern uint8_t police_night_flag;

extern const ActorProfile police_item_profile;
extern const ActorProfile letter_display_profile;

void police_item_display_move(Actor* actor, PlayState* play);
void police_item_display_draw(Actor* actor, PlayState* play);
// Builds the display record from one block of the display's near set.
void police_item_display_build(police_item_display* display, int32_t slot);
void letter_display_ct(Actor* actor, PlayState* play);
void letter_display_draw(Actor* actor, PlayState* play);
// The night flag of a second of the day.
uint8_t police_night_of_seconds(int32_t seconds);
