// File names of TSI save files: "<maker>-<game>-<save name>.tsi" with the bytes that file
// systems refuse replaced by underscores.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantor::card {

// Empty when a code has the wrong length, the save name is over 32 bytes or any of them
// holds a zero byte.
std::string tsi_file_name(std::string_view maker_code, std::string_view game_code, std::string_view save_name);
// True for a UTF-8 file name that tsi_file_name gives back unchanged from its own parts.
bool is_canonical_tsi_name(std::string_view name);

} // namespace vantor::card

extern "C" {

// Writes the TSI file name with its terminator when the capacity holds it; returns its
// length plus one (0 for a missing text or no valid name). The buffer starts cleared.
uint64_t card_format_tsi_name(const char* game_code, const char* maker_code, const char* save_name, char* buffer,
                              uint64_t capacity);
}
