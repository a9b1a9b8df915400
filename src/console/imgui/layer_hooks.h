// What the console-interface layer calls of the Dear ImGui glue.
#pragma once

#include "console/config/vantor_types.h"

#include <SDL3/SDL_events.h>

#include <memory>

struct ImDrawData;

namespace vantor::imgui {

bool is_initialized();
void initialize();
void add_input_layer();
void new_frame(const VantorWindowSize& size);
std::shared_ptr<ImDrawData> render();
void process_event(const SDL_Event& event);
void shutdown();

} // namespace vantor::imgui
