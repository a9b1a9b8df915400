#include "game/m_melody.h"

#include <cstring>

void score_unpack_melody_real(uint8_t* notes, const uint8_t* packed) {
    uint64_t value;
    std::memcpy(&value, packed, sizeof value);
    for (int i = 0; i < kMelodyNotes; i++) notes[i] = static_cast<uint8_t>((value >> (60 - 4 * i)) & 15);
}
