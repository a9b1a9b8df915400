#include "framework/ui/binders.h"
#include "port/config/settings.h"
#include "port/ui/catalog.h"
#include "port/ui/controls.h"
#include "port/ui/number_button.h"
#include "port/windows/settings_rows.h"
#include "port/windows/settings_window.h"

namespace hmts::ui {

void SettingsWindow::build_audio(Rml::Element* page) {
    const PagePanes panes = add_page_panes(*this, page);
    config::AudioSettings& audio = config::settings().audio;
    panes.controls->add_section_heading(translate("settings.audio.volume_section"));
    nimbrel::ui::NumberButton::Props volume;
    volume.label = translate("settings.audio.master_volume");
    volume.step = 5;
    volume.suffix = "%";
    auto* row = panes.controls->add<NumberButton>(nimbrel::ui::bind(audio.masterVolume, std::move(volume)));
    panes.controls->register_control(*row, *panes.detail, help_text(translate("settings.audio.master_volume_help")));
}

void SettingsWindow::build_gameplay(Rml::Element* page) {
    const PagePanes panes = add_page_panes(*this, page);
    nimbrel::ui::Pane& controls = *panes.controls;
    nimbrel::ui::Pane& detail = *panes.detail;
    config::GameplaySettings& gameplay = config::settings().gameplay;

    controls.add_section_heading(translate("settings.gameplay.original_section"));
    // The switch reads "on" while Gorbel is enabled: the inverse of the stored flag.
    nimbrel::ui::BoolButton::Props gorbel;
    gorbel.label = translate("settings.gameplay.gorbel");
    gorbel.getter = [&gameplay] { return !gameplay.disableGorbel.get(); };
    gorbel.setter = [&gameplay](bool on) { gameplay.disableGorbel.set(!on, false); };
    auto* gorbel_row = controls.add<BoolButton>(nimbrel::ui::bind(gameplay.disableGorbel, std::move(gorbel)));
    controls.register_control(*gorbel_row, detail, help_text(translate("settings.gameplay.gorbel_help")));

    controls.add_section_heading(translate("settings.gameplay.qol_section"));
    add_bool(controls, detail, gameplay.disableShopVisitorRequirement,
             translate("settings.gameplay.single_player_shop"), translate("settings.gameplay.single_player_shop_help"));

    nimbrel::ui::DropdownButton::Props move_out;
    move_out.label = translate("settings.gameplay.travel_move_out");
    move_out.options = {{"10%", true}, {"50%", true}, {translate("settings.gameplay.travel_move_out.default"), true}};
    auto* move_out_row = controls.add<nimbrel::ui::DropdownButton>(
        nimbrel::ui::bind_dropdown(gameplay.travelMoveOutChance, std::move(move_out)));
    controls.register_control(*move_out_row, detail, help_text(translate("settings.gameplay.travel_move_out_help")));

    add_bool(controls, detail, gameplay.borderlessAcres, translate("settings.gameplay.borderless_acres"),
             translate("settings.gameplay.borderless_acres_help"));
    add_bool(controls, detail, gameplay.fastText, translate("settings.gameplay.fast_text"),
             translate("settings.gameplay.fast_text_help"));

    // The switch's only reader is the 8-bit console's picture, which this program does not draw:
    // the row shows the stored value, disabled (it takes no focus, so it has no detail), with the
    // reason on the line below it. The value stays in the settings files as it was.
    nimbrel::ui::BoolButton::Props qvn;
    qvn.label = translate("settings.gameplay.qvn_aspect");
    qvn.disabled = [] { return true; };
    controls.add<BoolButton>(nimbrel::ui::bind(gameplay.pillarboxQvn, std::move(qvn)));
    if (Rml::Element* note = controls.add_text(translate("settings.gameplay.qvn_aspect_unavailable")))
        note->SetClass("row-note", true);
}

} // namespace hmts::ui
