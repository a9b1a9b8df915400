// With the Null graphics backend nothing of the game or the interface can be drawn: the window
// says so instead, through SDL's own renderer, so that it is never a black window without a word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hmts::video {

// `text` cut into lines of at most `columns` characters, at spaces where it can be.
std::vector<std::string> wrap_notice(std::string_view text, std::size_t columns);
// Draws `text` over the whole window when the layer runs on the Null backend; nothing otherwise.
void draw_no_graphics_notice(std::string_view text);

} // namespace hmts::video
