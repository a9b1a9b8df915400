// Melodies: sixteen 4-bit notes packed into a 64-bit value, note 0 in bits 63-60. The town tune
// and the villagers' remembered tunes are kept this way (the value in host byte order, as the
// save layer converts it on load).
#pragma once

#include <cstdint>

inline constexpr int kMelodyNotes = 16;

// Splits the 8-byte packed melody at packed into 16 note bytes.
void score_unpack_melody_real(uint8_t* notes, const uint8_t* packed);
