// The word map of the persisted configuration: which 4-byte groups are 32-bit fields whose
// byte order the stored form fixes as little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor::gx {

// True when the four bytes at `offset` (a multiple of 4) are one u32 or f32 field.
bool is_stored_word(size_t offset);
// Reverses the bytes of every 32-bit field of a 2772-byte configuration in place.
void swap_stored_words(uint8_t* bytes);

} // namespace vantor::gx
