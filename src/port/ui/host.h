// The interface host: starts the port's interface (fonts, catalogues, the theme, the "hmts.menu"
// input layer and the three permanent documents), keeps the interface scale in step with the
// display, updates the documents every frame and pauses the game while a document is shown.
// Main thread only.
#pragma once

#include "console/input/event.h"
#include "framework/ui/document.h"

#include <SDL3/SDL_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Rml {
class Context;
}

namespace hmts::ui {

// Starts the host; false when it cannot, with the cause in `why` when given.
bool init_host(std::string* why = nullptr);
bool host_active();
void handle_event(const SDL_Event* event);
void update_host();
void shutdown_host();
void log_menu_state();
bool last_menu_input_from_gamepad();
bool load_fonts();
bool menu_input_handler(const vantor::input::Event& event);

// What the host calls of the day-and-night theme; a null member does nothing.
struct HostThemeCalls {
    void (*bind)(Rml::Context* context) = nullptr;
    void (*unbind)() = nullptr;
    void (*tick)() = nullptr;
};
void set_host_theme_calls(const HostThemeCalls& calls);

// Makers of the permanent documents, pushed in this order at start-up: the menu bar (hidden, on
// the stack), the typing overlay and the touch controls (overlays). An empty maker, or one that
// returns null, pushes nothing. The overlay and the touch controls are made by default.
struct HostDocuments {
    std::function<std::unique_ptr<nimbrel::ui::Document>()> menu_bar;
    std::function<std::unique_ptr<nimbrel::ui::Document>()> overlay;
    std::function<std::unique_ptr<nimbrel::ui::Document>()> touch_controls;
};
HostDocuments default_host_documents();
void set_host_documents(HostDocuments documents);

} // namespace hmts::ui

namespace hmts::ui {
// The game's flag of the running 8-bit console game (null: it never runs).
void set_tovarin_flag(const std::int32_t* flag);
} // namespace hmts::ui
