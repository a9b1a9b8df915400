// The port's settings window: general, video, audio and gameplay pages, each a pane of rows
// bound to the settings beside a detail pane for the focused row. Closing saves the settings
// when something changed.
#pragma once

#include "console/config/vantor_types.h"
#include "framework/ui/window.h"
#include "port/windows/resolution_editor.h"

#include <memory>
#include <string>
#include <vector>

namespace hmts::ui {

class SettingsWindow : public nimbrel::ui::Window {
public:
    SettingsWindow();
    ~SettingsWindow() override;

    void hide(bool close) override;

private:
    void build_general(Rml::Element* page);
    void build_video(Rml::Element* page, const std::vector<ResolutionPreset>& presets,
                     const std::shared_ptr<ResolutionEditorState>& state, const std::vector<VantorBackend>& renderers);
    void build_audio(Rml::Element* page);
    void build_gameplay(Rml::Element* page);
};

// The renderer's name as the video page shows it; automatic for an unknown value.
std::string renderer_name(VantorBackend backend);
// "Automatic" for 0, else the percent ("125%").
std::string ui_scale_name(int scale);

// The address of the web page where a texture pack for the game can be obtained.
inline constexpr const char* kTexturePackPage = "https://github.com/orvelan/orvelan/wiki/Texture-packs";

} // namespace hmts::ui
