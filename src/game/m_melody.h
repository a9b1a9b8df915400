// Melodies: sixteen 4-bit notes packed into a 64-bit value, note 0 in bits 63-60. The town tune
// and the villagers' remembered tunes are kept this way (the value in host byte order, as the
// save layer converts it on load).
#pragma once

#include <cstdint>

struct Actor;

inline constexpr int kMelodyNotes = 16;

// Splits the 8-byte packed melody at packed into 16 note bytes.
void score_unpack_melody_real(uint8_t* notes, const uint8_t* packed);
// Packs the low four bits of each of the 16 note bytes into the 8 bytes at packed.
void score_pack_melody(uint8_t* packed, const uint8_t* notes);
// The town tune of the saved common block, as notes.
void score_unpack_town_tune(uint8_t* notes);
void score_pack_town_tune(const uint8_t* notes);
// Packs the built-in default melody into the town tune (a new game's start data).
void score_reset_town_tune(void);
// The built-in default melody's 16 notes: program data that nothing gives, so its least form holds
// all notes 0 (a test may replace them).
uint8_t* score_default_melody(void);
// Starts the town tune in the voice.
void score_play_town_tune(uint16_t voice);
// The town tune in the voice of a villager or special character (nothing for other actors).
void score_play_npc_melody(const Actor* actor);
// The notes in the voice of a villager or special character: the answer of sound_melody_start, or
// the notes' address unchanged for other actors.
intptr_t score_play_notes_npc(const uint8_t* notes, const Actor* actor);

// The sound system's melody player: starting 16 notes in a voice (its answer is its command's
// result) and the note now playing (-1 while no melody plays). The program's table holds the
// sound module's least forms: it never plays.
struct MelodySound {
    int32_t (*start)(uint16_t voice, const uint8_t* notes);
    int32_t (*status)();
};
MelodySound& melody_sound();
void install_melody_sound(const MelodySound& table);
// Starts 16 notes (0-15) in a voice: 0 the town tune's own sound, 254 and 255 the special voices,
// any other a villager's. A special voice answers at once with voice - 254 while the sound system
// has its special voices off (always, here); otherwise the melody player's answer.
int32_t sound_melody_start(uint16_t voice, const uint8_t* notes);
int32_t sound_melody_status(void);
