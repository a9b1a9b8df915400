/*
 * Sets up the tabs of the settings window, each with a callback that builds its page on the
 * element it is given. The presets, resolution state and renderer list are worked out once and
 * captured by the video tab.
 */
#include "port/windows/settings_window.h"

#include "port/config/settings.h"
#include "port/ui/catalog.h"
#include "port/windows/window_props.h"

namespace hmts::ui {

SettingsWindow::SettingsWindow() : nimbrel::ui::Window(port_window_props()) {
    add_tab(translate("settings.tabs.general"), [this](Rml::Element* page) { build_general(page); });
    const std::vector<ResolutionPreset> presets = resolution_presets();
    const config::Settings& s = config::settings();
    // The tab callback shares this state, so a size picked but not applied survives a rebuild of
    // the page.
    auto state = make_resolution_state(presets, s.video.windowWidth.get(), s.video.windowHeight.get());
    const std::vector<VantorBackend> renderers = config::available_renderers();
    add_tab(translate("settings.tabs.video"),
            [this, presets, state, renderers](Rml::Element* page) { build_video(page, presets, state, renderers); });
    add_tab(translate("settings.tabs.audio"), [this](Rml::Element* page) { build_audio(page); });
    add_tab(translate("settings.tabs.gameplay"), [this](Rml::Element* page) { build_gameplay(page); });
}

SettingsWindow::~SettingsWindow() = default;

// The save result is dropped, so a failed save doesn't stop the window from hiding.
void SettingsWindow::hide(bool close) {
    (void)config::save_settings();
    nimbrel::ui::Window::hide(close);
}

} // namespace hmts::ui
