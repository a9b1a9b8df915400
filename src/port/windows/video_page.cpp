/*
 * Builds the video page and the names that its renderer and scale rows show. Each row goes into
 * the control pane and is registered with a callback that fills the detail pane, where the choices
 * for renderer, window size and scale are offered. The value callbacks read the current data
 * whenever they are called, so a row follows changes without being rebuilt. Renderer, fullscreen
 * and scale write their settings directly, while the window size waits in the shared resolution
 * state for its apply button.
 */
#include "framework/files/utf8_path.h"
#include "framework/ui/binders.h"
#include "framework/ui/button.h"
#include "framework/ui/pane.h"
#include "port/config/observers.h"
#include "port/config/settings.h"
#include "port/data/texture_pack.h"
#include "port/ui/catalog.h"
#include "port/ui/controls.h"
#include "port/ui/number_button.h"
#include "port/windows/general_page.h"
#include "port/windows/settings_rows.h"
#include "port/windows/settings_window.h"

#include <array>
#include <cstdint>
#include <filesystem>

namespace hmts::ui {

namespace {

// Percentages in the order the buttons appear. 0 means automatic and takes the place between 75
// and 125.
constexpr std::array<int, 7> kUiScales{50, 75, 0, 125, 150, 175, 200};

using nimbrel::ui::ControlledButton;
using nimbrel::ui::ControlledSelectButton;
using nimbrel::ui::Pane;

using nimbrel::fs::utf8;

} // namespace

std::string renderer_name(VantorBackend backend) {
    switch (backend) {
    case VANTOR_BACKEND_D3D11: return "Direct3D 11";
    case VANTOR_BACKEND_D3D12: return "Direct3D 12";
    case VANTOR_BACKEND_METAL: return "Metal";
    case VANTOR_BACKEND_VULKAN: return "Vulkan";
    case VANTOR_BACKEND_OPENGL: return "OpenGL";
    case VANTOR_BACKEND_OPENGLES: return "OpenGL ES";
    case VANTOR_BACKEND_WEBGPU: return "WebGPU";
    default: return translate("settings.video.renderer.automatic");
    }
}

std::string ui_scale_name(int scale) {
    if (scale == 0) return translate("settings.video.ui_scale.automatic");
    return std::to_string(scale) + "%";
}

void SettingsWindow::build_video(Rml::Element* page, const std::vector<ResolutionPreset>& presets,
                                 const std::shared_ptr<ResolutionEditorState>& state,
                                 const std::vector<VantorBackend>& renderers) {
    const PagePanes panes = add_page_panes(*this, page);
    Pane& controls = *panes.controls;
    Pane& detail = *panes.detail;
    // The row callbacks keep this reference long after the function returns, so the settings
    // object has to outlive the window.
    config::VideoSettings& video = config::settings().video;

    controls.add_section_heading(translate("settings.video.display_section"));

    auto* renderer = controls.add<ControlledSelectButton>(ControlledSelectButton::Props{
        translate("settings.video.renderer"), [&video] { return renderer_name(video.renderer.get()); }, nullptr,
        [&video] { return video.renderer.get() != video.renderer.default_value(); }, true});
    // The renderer list is copied because the callback runs after this function has returned. Each
    // button also copies its own backend, since the loop variable is gone by the time it is
    // pressed.
    controls.register_control(*renderer, detail, [&video, renderers](Pane& pane) {
        for (VantorBackend backend : renderers)
            pane
                .add<ControlledButton>(ControlledButton::Props{
                    renderer_name(backend), [&video, backend] { return video.renderer.get() == backend; }, nullptr})
                ->on_pressed([&video, backend] { video.renderer.set(backend, false); });
        pane.add_text(translate("settings.video.renderer_help"));
    });

    nimbrel::ui::BoolButton::Props fullscreen;
    fullscreen.label = translate("settings.video.fullscreen");
    // An integer setting shown as a switch: any value but 0 reads as on, while the setter writes
    // only 1 or 0. A value of 2 would show as on and be lost at the next toggle.
    fullscreen.getter = [&video] { return video.windowMode.get() != 0; };
    fullscreen.setter = [&video](bool on) { video.windowMode.set(on ? 1 : 0, false); };
    // Compares the raw number, not on and off, so 2 against a default of 1 would count as
    // modified.
    fullscreen.modified = [&video] { return video.windowMode.get() != video.windowMode.default_value(); };
    auto* fullscreen_row = controls.add<BoolButton>(std::move(fullscreen));
    controls.register_control(*fullscreen_row, detail, help_text(translate("settings.video.fullscreen_help")));

    add_bool(controls, detail, video.vsync, translate("settings.video.vsync"), translate("settings.video.vsync_help"));
    add_bool(controls, detail, video.hudAtEdges, translate("settings.video.hud_at_edges"),
             translate("settings.video.hud_at_edges_help"));

    // The text comes from the shared state but the modified test reads the settings, so a pending
    // size changes the text at once and the mark only after it is applied.
    auto* size = controls.add<ControlledSelectButton>(ControlledSelectButton::Props{
        translate("settings.video.window_size"), [state] { return resolution_row_text(*state); },
        [&video] { return video.windowMode.get() != 0; },
        [&video] {
            return video.windowWidth.get() != video.windowWidth.default_value() ||
                   video.windowHeight.get() != video.windowHeight.default_value();
        },
        true});
    // Copies the presets but shares the state, so each rebuild of the detail pane picks up the
    // edits made before.
    controls.register_control(*size, detail,
                              [presets, state](Pane& pane) { build_resolution_editor(pane, presets, state); });

    auto* scale = controls.add<ControlledSelectButton>(ControlledSelectButton::Props{
        translate("settings.video.ui_scale.label"), [&video] { return ui_scale_name(video.uiScale.get()); }, nullptr,
        [&video] { return video.uiScale.get() != video.uiScale.default_value(); }, true});
    controls.register_control(*scale, detail, [&video](Pane& pane) {
        pane.add_text(translate("settings.video.ui_scale.help"));
        for (int choice : kUiScales)
            pane
                .add<ControlledButton>(ControlledButton::Props{
                    ui_scale_name(choice), [&video, choice] { return video.uiScale.get() == choice; }, nullptr})
                ->on_pressed([&video, choice] { video.uiScale.set(choice, false); });
    });

    nimbrel::ui::DropdownButton::Props theme;
    theme.label = translate("settings.video.theme.label");
    // The options carry no value of their own, so they can be told apart only by position.
    // Reordering the keys would change which theme an entry selects.
    for (const char* key : {"settings.video.theme.dynamic", "settings.video.theme.day", "settings.video.theme.night"})
        theme.options.push_back({translate(key), true});
    auto* theme_row =
        controls.add<nimbrel::ui::DropdownButton>(nimbrel::ui::bind_dropdown(video.theme, std::move(theme)));
    controls.register_control(*theme_row, detail, help_text(translate("settings.video.theme.help")));

    controls.add_section_heading(translate("settings.video.performance_section"));
    nimbrel::ui::NumberButton::Props limit;
    limit.label = translate("settings.video.frame_limit");
    // Gives the row its own setter, where the on/off rows leave writing to bind. It must be set
    // before the props are moved into bind.
    limit.setter = [](int fps) { config::set_max_frame_rate(fps); };
    limit.step = 5;
    limit.suffix = " FPS";
    auto* limit_row = controls.add<NumberButton>(nimbrel::ui::bind(video.maxFrameRate, std::move(limit)));
    controls.register_control(*limit_row, detail, help_text(translate("settings.video.frame_limit_help")));

    controls.add_section_heading(translate("settings.video.textures_section"));
    auto* pack = controls.add<ControlledSelectButton>(ControlledSelectButton::Props{
        translate("settings.video.texture_pack"),
        [] {
            // The count is read on every call, so the row shows the result of a reload without
            // being rebuilt. The cast fixes the argument type whatever type the count has.
            return translate_format("settings.video.texture_pack_loaded", std::uint64_t(textures::replacement_count()));
        },
        nullptr, nullptr, true});
    controls.register_control(*pack, detail, [](Pane& pane) {
        pane.add<nimbrel::ui::Button>(translate("settings.video.texture_pack_reload"))->on_pressed([] {
            textures::load_pack();
        });
        // The folder is converted to UTF-8 for display, as native paths on Windows use wide
        // characters.
        pane.add_text(translate_format("settings.video.texture_pack_help", utf8(textures::pack_folder())));
        pane.add<nimbrel::ui::Button>(translate("settings.video.texture_pack_get"))->on_pressed([] {
            show_open_url_modal(kTexturePackPage);
        });
    });
}

} // namespace hmts::ui
