// What the console-interface layer calls of the Dear ImGui glue.
#pragma once

#include "console/config/vantor_types.h"

#include <SDL3/SDL_events.h>

#include <memory>

struct ImDrawData;

namespace vantor::imgui {

bool is_initialized();
void initialize();
// Starts the platform and renderer backends and the input layer (after the ready hook).
void init_backends();
void add_input_layer();
void new_frame(const VantorWindowSize& size);
// The frame's draw data for the render worker; null when the frame drew nothing.
std::shared_ptr<ImDrawData> render();
void process_event(const SDL_Event& event);
void shutdown();
// The router's cursor handling: true while it hides the pointer or keeps it relative.
void lock_mouse_cursor(bool hidden);
// Installs the glue's drawing hook with the graphics runtime.
void connect_runtime();

} // namespace vantor::imgui
