// The interface's day and night looks: the 35 colours of each look read from "res/rml/theme.rcss",
// written as custom properties on the context's root element, and switched by the "video.theme"
// setting or by the time of day (06:00 and 20:00), with a 15-second diagonal wipe while a
// document is shown in the first five minutes after a switch time.
//
// The host binds the theme to its context at start-up, calls `tick_theme` once per frame after
// updating its documents and unbinds it at shutdown. Main thread only.
#pragma once

#include "console/rmlui/engine/core.h"
#include "port/config/setting_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace hmts::ui {

struct ThemeColor {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const ThemeColor&) const = default;
};

struct ThemeProperty {
    const char* name;
    std::string day, night;
};
inline constexpr std::size_t kThemePropertyCount = 35;
std::array<ThemeProperty, kThemePropertyCount>& theme_properties();

// What the theme reads of the rest of the program; tests install fakes.
struct ThemeHooks {
    std::function<std::uint64_t()> ticks_ms;          // SDL_GetTicks
    std::function<InterfaceTheme()> setting;          // "video.theme"
    std::function<std::optional<int>()> game_minutes; // the game clock's time when it holds one and
                                                      // the game does not run its own time
    std::function<int()> os_minutes;                  // the console OS time of day (overrides applied)
    std::function<bool()> any_document_shown;         // a document of the stack is shown
};
ThemeHooks default_theme_hooks();
// Installs hooks (empty members keep the defaults).
void set_theme_hooks(const ThemeHooks& hooks);

void bind_theme(Rml::Context* context);
void unbind_theme();
// The per-frame entry.
void tick_theme();
// The background colour of the current look (ticks first when the theme has not started).
ThemeColor theme_colors();
// The same packed as red << 24 | green << 16 | blue << 8 | alpha.
std::uint32_t theme_background_rgba();
int time_of_day_minutes();

// State for the host and tests.
bool theme_is_night();
// The progress of the wipe drawn by the last tick (0 to 1), or nothing when no wipe is drawn.
std::optional<float> theme_wipe_progress();
// Forgets the looks and the current look (the program's start state).
void reset_theme();

// Parts of the switch.
bool is_night_time(int minutes);
bool in_theme_switch_window(int minutes);
std::string theme_wipe_mask(float position, float width, bool keep);
struct ThemeMasks {
    std::string document, overlay;
};
ThemeMasks theme_wipe_masks(float progress);
void load_theme_colors(Rml::Context* context);
void apply_theme_values(Rml::Element* element, bool night);
void clear_theme_wipe();
struct ThemeWipeLayer;
ThemeWipeLayer* find_wipe_layer(Rml::ElementDocument* document);

} // namespace hmts::ui
