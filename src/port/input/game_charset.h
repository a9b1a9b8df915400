#pragma once
// The game's own 8-bit character set and its conversion to and from UTF-8.

#include <cstdint>
#include <string_view>

// Decodes one character; returns the game code or -1, and the bytes used (0 for empty text).
int pc_game_char_from_utf8(std::string_view text, int* bytes_used);
// UTF-8 text of one game character; empty when the code has none.
std::string_view pc_game_text_to_utf8(std::uint8_t code);
// Fills 256 slots of 3 bytes with the UTF-8 text of each code, zero-padded.
void pc_game_char_utf8_table(char (&out)[768]);
