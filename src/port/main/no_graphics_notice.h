// With the Null graphics backend nothing of the game or the interface can be drawn: the window
// says so instead, through SDL's own renderer, so that it is never a black window without a word.
#pragma once

#include <SDL3/SDL_events.h>

#include <string>
#include <string_view>
#include <vector>

namespace hmts::video {

// `text` cut into lines of at most `columns` characters, at spaces where it can be.
std::vector<std::string> wrap_notice(std::string_view text, std::size_t columns);
// The same into `lines`, whose strings are reused (the list ends with the last line).
void wrap_notice(std::string_view text, std::size_t columns, std::vector<std::string>& lines);
// Draws `text`, then `more` below it, over the whole window when the layer runs on the Null
// backend; nothing otherwise. While the notice offers the way back, its input layer keeps Enter
// from the menus and the pads.
void draw_no_graphics_notice(std::string_view text, std::string_view more = {});
// The notice's text: no adapter could be used; or the renderer setting asks for the Null backend
// (with the way back); or that setting was just put back to automatic.
const char* no_graphics_notice_key();
// The notice's second text, or null: that the pre-launch screen under it waits for a disc image.
const char* no_graphics_notice_more_key();
// Enter on the notice of a Null backend that the settings asked for: the renderer setting goes
// back to automatic and is saved. True when the event belongs to the notice (the interface's own
// events; the input layer above takes it for the router's).
bool no_graphics_event(const SDL_Event& event);

} // namespace hmts::video
