// The town tune window (kind 8): the sixteen notes of the town tune edited with the pad or the
// pointer, played back, erased, and stored after the confirmation window.
#pragma once

#include <cstdint>

#include "game/m_melody.h"

struct PlayState;
struct submenu_manager;

struct town_tune_editor {
    uint8_t notes[kMelodyNotes];
    // 0-15 a note, 16 the OK button; -1 until the first input frame.
    int32_t cursor;
    int32_t blink;
    // Steps before the opening playback.
    int32_t start_delay;
    // 0 "Yes", 1 "No".
    int16_t erase_choice;
    // 0 opening, 1 closing, 2 choosing.
    int16_t erase_popup;
    float erase_scale;
    float delay_fraction;
};

inline constexpr int32_t kTuneOk = 16;
inline constexpr uint8_t kNoteQuestion = 13, kNoteRest = 14, kNoteEighth = 15;

void town_tune_ct(submenu_manager* manager);
void town_tune_dt(submenu_manager* manager);
void town_tune_set(submenu_manager* manager);
void town_tune_open(submenu_manager* manager);
void town_tune_move(submenu_manager* manager);
void town_tune_draw(submenu_manager* manager, PlayState* play);
town_tune_editor* town_tune_record(submenu_manager* manager);

// Up and down over the order 14, 15, 0 ... 13 (no wrap).
uint8_t town_tune_note_up(uint8_t note);
uint8_t town_tune_note_down(uint8_t note);
// The preview sound of a note (0 for 14 and 15, which have none).
uint16_t town_tune_preview_sound(uint8_t note);
// Where note j rests relative to the window (x right, y up).
void town_tune_note_position(int32_t j, float* x, float* y);
// The buttons the pointer adds this frame (may move the cursor or the erase choice).
uint32_t town_tune_pointer(submenu_manager* manager);
