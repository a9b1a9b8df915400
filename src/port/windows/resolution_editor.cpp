/*
 * Turns the desktop mode and the standard window sizes into a list of presets, and builds the
 * controls that edit one shared size. The dropdown and the two number fields read and write the
 * same state through callbacks that hold its shared pointer, so the state outlives the pane that
 * shows it. Nothing reaches the settings until the apply button hands the width and height on. The
 * presets must exist before the state, which is marked custom by comparing against them.
 */
#include "port/windows/resolution_editor.h"

#include "console/window/window.h"
#include "port/config/observers.h"
#include "port/config/settings.h"
#include "port/config/window_sizes.h"
#include "port/ui/catalog.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <utility>

namespace hmts::ui {

namespace {

// Prefers the display the window is on, and falls back to the primary display when there is no
// window or SDL gives display 0 for it. A missing mode or a size of zero or less becomes nullopt,
// which resolution_presets_for takes as no limit.
std::optional<DesktopMode> sdl_desktop_mode() {
    SDL_DisplayID display = 0;
    if (SDL_Window* window = vantor::window::get_sdl_window()) display = SDL_GetDisplayForWindow(window);
    if (display == 0) display = SDL_GetPrimaryDisplay();
    const SDL_DisplayMode* mode = display ? SDL_GetDesktopDisplayMode(display) : nullptr;
    if (!mode || mode->w <= 0 || mode->h <= 0) return std::nullopt;
    return DesktopMode{mode->w, mode->h};
}

// Not null at any time, because the setter swaps null for the SDL source; resolution_presets calls
// it without a check.
std::optional<DesktopMode> (*g_desktop_source)() = &sdl_desktop_mode;

// Compares against the settings instead of recording edits, so going back to the configured size
// clears the pending mark without an apply.
bool differs_from_settings(const ResolutionEditorState& state) {
    const config::Settings& s = config::settings();
    return state.width != s.video.windowWidth.get() || state.height != s.video.windowHeight.get();
}

std::string size_text(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

} // namespace

void set_desktop_mode_source(std::optional<DesktopMode> (*source)()) {
    g_desktop_source = source ? source : &sdl_desktop_mode;
}

std::vector<ResolutionPreset> resolution_presets() { return resolution_presets_for(g_desktop_source()); }

std::vector<ResolutionPreset> resolution_presets_for(std::optional<DesktopMode> desktop) {
    std::vector<ResolutionPreset> list;
    for (const config::WindowSize& size : config::kWindowSizes) {
        // One dimension too large is enough to drop a size: on a 1920 x 1080 desktop, 1920 x 1200
        // goes because of its height.
        if (desktop && (size.width > desktop->width || size.height > desktop->height)) continue;
        list.push_back({size.width, size.height, false});
    }
    if (desktop) {
        // A desktop size that is already in the list is marked in place, so it doesn't appear
        // twice. An unusual one gets an entry of its own.
        auto same = std::find_if(list.begin(), list.end(), [&](const ResolutionPreset& p) {
            return p.width == desktop->width && p.height == desktop->height;
        });
        if (same != list.end())
            same->desktop = true;
        else
            list.push_back({desktop->width, desktop->height, true});
    }
    // The desktop entry may have been appended last, so it still has to be moved into place.
    // Height only breaks ties: 1280 x 720, 1280 x 960, 1600 x 900.
    std::stable_sort(list.begin(), list.end(), [](const ResolutionPreset& a, const ResolutionPreset& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    return list;
}

std::string preset_label(const ResolutionPreset& preset) {
    std::string text = size_text(preset.width, preset.height);
    if (preset.desktop) text += translate("settings.video.resolution.desktop_suffix");
    return text;
}

std::shared_ptr<ResolutionEditorState> make_resolution_state(const std::vector<ResolutionPreset>& presets, int width,
                                                             int height) {
    auto state = std::make_shared<ResolutionEditorState>();
    state->width = width;
    state->height = height;
    // An empty preset list also gives custom, since none_of is true for an empty range.
    state->custom = std::none_of(presets.begin(), presets.end(),
                                 [&](const ResolutionPreset& p) { return p.width == width && p.height == height; });
    return state;
}

std::string resolution_row_text(const ResolutionEditorState& state) {
    std::string text = size_text(state.width, state.height);
    if (differs_from_settings(state)) text += translate("settings.video.resolution.pending_suffix");
    return text;
}

nimbrel::ui::DropdownButton::Props ResolutionDropdown::make_props(std::vector<ResolutionPreset> presets,
                                                                  std::shared_ptr<ResolutionEditorState> state) {
    nimbrel::ui::DropdownButton::Props props;
    for (const ResolutionPreset& preset : presets) props.options.push_back({preset_label(preset), true});
    // Custom goes in after the presets, so its index equals their number: with 5 presets, 0 to 4
    // are sizes and 5 is custom. The getter and setter rely on this.
    props.options.push_back({translate("settings.video.resolution.custom"), true});
    const int custom_index = int(presets.size());
    props.getter = [presets, state, custom_index] {
        // The flag is tested before the sizes, so typing a custom size that equals a preset
        // doesn't switch the dropdown away from custom and hide the fields.
        if (state->custom) return custom_index;
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].width == state->width && presets[i].height == state->height) return int(i);
        return custom_index;
    };
    props.setter = [presets, state, custom_index](int index) {
        if (index >= 0 && index < custom_index) {
            state->width = presets[size_t(index)].width;
            state->height = presets[size_t(index)].height;
            state->custom = false;
        } else if (index == custom_index) {
            // Only the flag changes, so the fields start from the size chosen last. An index
            // outside the list leaves the state alone.
            state->custom = true;
        }
    };
    return props;
}

ResolutionDropdown::ResolutionDropdown(Rml::Element* parent, std::vector<ResolutionPreset> presets,
                                       std::shared_ptr<ResolutionEditorState> state)
    : nimbrel::ui::DropdownButton(parent, make_props(std::move(presets), std::move(state))) {}

ResolutionDropdown::~ResolutionDropdown() = default;

ConditionalNumberButton::ConditionalNumberButton(Rml::Element* parent, nimbrel::ui::NumberButton::Props props,
                                                 std::function<bool()> condition)
    : NumberButton(parent, std::move(props)), condition_(std::move(condition)) {
    // shown_ starts as true, so this call hides the field at once if the condition is already
    // false.
    refresh_visibility();
}

ConditionalNumberButton::~ConditionalNumberButton() = default;

void ConditionalNumberButton::refresh_visibility() {
    const bool show = condition_ ? condition_() : true;
    if (show == shown_) return;
    shown_ = show;
    if (!element_) return;
    if (show)
        element_->RemoveProperty("display");
    else
        element_->SetProperty("display", "none");
}

void ConditionalNumberButton::update() {
    refresh_visibility();
    NumberButton::update();
}

namespace {

// The member pointer selects width or height, so both fields share this code. var is captured by
// reference and has to outlive the field.
ConditionalNumberButton* add_size_field(nimbrel::ui::Pane& detail, const char* label_key, int min, int max,
                                        const std::shared_ptr<ResolutionEditorState>& state,
                                        int ResolutionEditorState::*field, const nimbrel::config::Var<int>& var) {
    nimbrel::ui::NumberButton::Props props;
    props.label = translate(label_key);
    props.getter = [state, field] { return (*state).*field; };
    props.setter = [state, field](int value) { (*state).*field = value; };
    props.disabled = [state] { return !state->custom; };
    // The mark compares with the configured value, not a default, and shows only in custom mode.
    props.modified = [state, field, &var] { return state->custom && (*state).*field != var.get(); };
    props.min = min;
    props.max = max;
    props.step = 16;
    props.suffix = " px";
    return detail.add<ConditionalNumberButton>(std::move(props), [state] { return state->custom; });
}

} // namespace

void build_resolution_editor(nimbrel::ui::Pane& detail, const std::vector<ResolutionPreset>& presets,
                             const std::shared_ptr<ResolutionEditorState>& state) {
    config::Settings& s = config::settings();
    detail.add_section_heading(translate("settings.video.resolution.section"));
    detail.add<ResolutionDropdown>(presets, state);
    ConditionalNumberButton* width = add_size_field(detail, "settings.video.resolution.width", 320, 7680, state,
                                                    &ResolutionEditorState::width, s.video.windowWidth);
    ConditionalNumberButton* height = add_size_field(detail, "settings.video.resolution.height", 240, 4320, state,
                                                     &ResolutionEditorState::height, s.video.windowHeight);
    detail.add<nimbrel::ui::Button>(translate("common.apply"))->on_pressed([state, width, height] {
        // Both fields are brought up to date before the size is read. The qualified call runs the
        // base update alone, as the visibility step of the override has just been done.
        for (ConditionalNumberButton* field : {width, height}) {
            field->refresh_visibility();
            field->NumberButton::update();
        }
        config::set_window_size(state->width, state->height);
    });
    detail.add_text(translate("settings.video.resolution.help"));
}

} // namespace hmts::ui
