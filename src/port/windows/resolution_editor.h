// The window-size editor of the video page: presets that fit the desktop plus a custom entry,
// width and height fields shown only for the custom entry, and an apply button. The choice lives
// in a state shared for the life of the settings window and reaches the settings on apply.
#pragma once

#include "framework/ui/button.h"
#include "framework/ui/dropdown_button.h"
#include "framework/ui/pane.h"
#include "port/ui/number_button.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hmts::ui {

struct ResolutionPreset {
    int width = 0;
    int height = 0;
    bool desktop = false;
    friend bool operator==(const ResolutionPreset&, const ResolutionPreset&) = default;
};

struct ResolutionEditorState {
    int width = 0;
    int height = 0;
    bool custom = false;
};

struct DesktopMode {
    int width = 0;
    int height = 0;
};
// Where the desktop mode of the window's display comes from (SDL by default); null restores SDL.
void set_desktop_mode_source(std::optional<DesktopMode> (*source)());

// The standard sizes that fit the desktop (all of them without a desktop mode), the desktop
// size marked once, sorted by width, then height.
std::vector<ResolutionPreset> resolution_presets();
std::vector<ResolutionPreset> resolution_presets_for(std::optional<DesktopMode> desktop);
std::string preset_label(const ResolutionPreset& preset);
// The state for a configured size: custom when no preset has exactly that size.
std::shared_ptr<ResolutionEditorState> make_resolution_state(const std::vector<ResolutionPreset>& presets, int width,
                                                             int height);
// The window-size row's value: "W x H", with the pending suffix while it differs from the settings.
std::string resolution_row_text(const ResolutionEditorState& state);

class ResolutionDropdown : public nimbrel::ui::DropdownButton {
public:
    ResolutionDropdown(Rml::Element* parent, std::vector<ResolutionPreset> presets,
                       std::shared_ptr<ResolutionEditorState> state);
    ~ResolutionDropdown() override;

    static nimbrel::ui::DropdownButton::Props make_props(std::vector<ResolutionPreset> presets,
                                                         std::shared_ptr<ResolutionEditorState> state);
};

class ConditionalNumberButton : public NumberButton {
public:
    ConditionalNumberButton(Rml::Element* parent, nimbrel::ui::NumberButton::Props props,
                            std::function<bool()> condition);
    ~ConditionalNumberButton() override;

    void update() override;
    void refresh_visibility();
    bool shown() const { return shown_; }

private:
    std::function<bool()> condition_;
    bool shown_ = true;
};

// Fills the detail pane with the editor.
void build_resolution_editor(nimbrel::ui::Pane& detail, const std::vector<ResolutionPreset>& presets,
                             const std::shared_ptr<ResolutionEditorState>& state);

} // namespace hmts::ui
