/*
 * Builds the general settings page and carries a newly picked data folder from the system's dialog
 * to the data layer. The dialog may answer on another thread, so its callback only copies the path
 * and posts it; the main-thread half applies it and shows a modal if the folder is refused. SDL is
 * reached through one replaceable table of calls, which both the dialog and the link modal use.
 * The folder text polls the configured folder on update, so a change needs no notification.
 */
#include "port/windows/general_page.h"

#include "console/window/window.h"
#include "framework/files/utf8_path.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/modal.h"
#include "port/config/settings.h"
#include "port/data/data_folders.h"
#include "port/ui/catalog.h"
#include "port/windows/settings_rows.h"
#include "port/windows/settings_window.h"

#include <SDL3/SDL.h>

#include <array>
#include <memory>
#include <string>

namespace hmts::ui {

namespace {

using nimbrel::ui::Pane;

// data_error_text() uses the numeric status code as the index, so the order here must follow
// nimbrel::data::StatusCode. Code 3, for example, selects the empty_path message.
constexpr std::array<const char*, 13> kErrorKeys{
    "settings.data.error_fallback",
    "settings.data.error.not_initialized",
    "settings.data.error.system_path_unavailable",
    "settings.data.error.empty_path",
    "settings.data.error.create_failed",
    "settings.data.error.not_directory",
    "settings.data.error.not_writable",
    "settings.data.error.validation_failed",
    "settings.data.error.save_failed",
    "settings.data.error.migration_incomplete",
    "settings.data.error.override_active",
    "settings.data.error.unsupported",
    "settings.data.error.open_failed",
};

using nimbrel::fs::utf8;

void sdl_folder_dialog(void (*callback)(void*, const char* const*, int), SDL_Window* window,
                       const char* default_location) {
    // No user data is passed, as the callback ignores it, and the final false restricts the dialog
    // to a single folder.
    SDL_ShowOpenFolderDialog(callback, nullptr, window, default_location, false);
}

bool sdl_open_url(const char* url) { return SDL_OpenURL(url); }

// The final false means SDL does not wait for the function to run, so the data must outlive this
// call.
bool sdl_run_on_main_thread(void (*fn)(void*), void* data) { return SDL_RunOnMainThread(fn, data, false); }

// The table is a local static, so it is filled with SDL's functions on first use, whatever the
// order in which other static objects are set up.
GeneralPageCalls& calls() {
    static GeneralPageCalls c{&sdl_folder_dialog, &sdl_open_url, &sdl_run_on_main_thread};
    return c;
}

void dismiss(nimbrel::ui::Modal& modal) {
    modal.hide(true);
    nimbrel::ui::refocus_top();
}

void push_and_focus(nimbrel::ui::Modal::Props props) {
    nimbrel::ui::push_document(std::make_unique<nimbrel::ui::Modal>(std::move(props)), true, false);
    if (nimbrel::ui::Document* top = nimbrel::ui::top_document()) top->focus_default();
}

void start_folder_dialog() {
    const std::string folder = utf8(data::configured_folder());
    // An empty folder is passed as null, which leaves the starting place to the dialog.
    calls().show_folder_dialog(&on_data_folder_chosen, vantor::window::get_sdl_window(),
                               folder.empty() ? nullptr : folder.c_str());
}

void add_data_folder_detail(Pane& detail) {
    detail.add_text(translate("settings.data.help"));
    detail.add<DataFolderPathText>();
    detail.add<nimbrel::ui::Button>(translate("settings.data.open"))->on_pressed([] { data::open_folder(); });
    detail.add<nimbrel::ui::Button>(translate("settings.data.change"))->on_pressed(&start_folder_dialog);
    detail
        .add<nimbrel::ui::ControlledButton>(nimbrel::ui::ControlledButton::Props{
            translate("settings.data.reset"), nullptr, [] { return data::uses_default(); }})
        ->on_pressed([] { data::reset_folder(); });
    detail.add_text(translate("settings.data.change_help"));
}

} // namespace

void set_general_page_calls(GeneralPageCalls c) {
    calls().show_folder_dialog = c.show_folder_dialog ? c.show_folder_dialog : &sdl_folder_dialog;
    calls().open_url = c.open_url ? c.open_url : &sdl_open_url;
    calls().run_on_main_thread = c.run_on_main_thread ? c.run_on_main_thread : &sdl_run_on_main_thread;
}

// Wraps the message from the inside out. Code 6 with a path and a system error first gives the
// not_writable text, then that text with the path, then the result with the system's message. A
// code outside the table starts from an empty string, and a missing path or a zero error skips its
// step.
std::string data_error_text(const nimbrel::data::Status& status) {
    const int code = static_cast<int>(status.code);
    std::string text = code >= 0 && code < int(kErrorKeys.size()) ? translate(kErrorKeys[size_t(code)]) : std::string();
    if (!status.path.empty()) text = translate_format("settings.data.error.with_path", text, utf8(status.path));
    if (status.error.value() != 0)
        text = translate_format("settings.data.error.with_system_error", text, status.error.message());
    return text;
}

void show_data_folder_error_modal(std::string_view message) {
    nimbrel::ui::Modal::Props props;
    props.title = nimbrel::ui::escape_rml(translate("settings.data.error_title"));
    // The message can contain a path or system text, so it is escaped to keep characters such as <
    // and & from being read as markup.
    props.body_rml = nimbrel::ui::escape_rml(std::string(message));
    props.icon = "warning";
    props.actions.push_back({translate("common.ok"), &dismiss, nullptr, ""});
    push_and_focus(std::move(props));
}

void show_open_url_modal(const char* url) {
    nimbrel::ui::Modal::Props props;
    props.title = nimbrel::ui::escape_rml(translate("settings.open_url.title"));
    // Only the texts are escaped; the div around the address has to remain markup for its style
    // class to apply.
    props.body_rml = nimbrel::ui::escape_rml(translate("settings.open_url.body")) + "<div class=\"modal-url\">" +
                     nimbrel::ui::escape_rml(url ? url : "") + "</div>";
    props.style = "light";
    props.actions.push_back({translate("common.cancel"), &dismiss, nullptr, ""});
    // The action keeps the pointer and not a copy of the text, and it runs after this function has
    // returned, so the address must still exist when the button is pressed.
    props.actions.push_back({translate("settings.open_url.open"),
                             [url](nimbrel::ui::Modal& modal) {
                                 dismiss(modal);
                                 (void)calls().open_url(url);
                             },
                             nullptr, ""});
    push_and_focus(std::move(props));
}

// SDL passes a null list on failure and an empty one when the user cancels, and both leave the
// folder as it is. The path is copied to the heap because SDL's list is valid only during the
// callback. A successful post hands the copy to apply_chosen_data_folder(); a failed one leaves it
// here to be deleted.
void on_data_folder_chosen(void*, const char* const* list, int) {
    if (!list || !list[0]) return;
    auto* chosen = new std::string(list[0]);
    if (!calls().run_on_main_thread(&apply_chosen_data_folder, chosen)) delete chosen;
}

void apply_chosen_data_folder(void* chosen) {
    // Ownership is taken before anything else, so the string is freed on every way out.
    std::unique_ptr<std::string> text(static_cast<std::string*>(chosen));
    if (!text) return;
    const nimbrel::data::Status status = data::choose_folder(nimbrel::fs::from_utf8(*text));
    if (status.code != nimbrel::data::StatusCode::ok) show_data_folder_error_modal(data_error_text(status));
}

DataFolderPathText::DataFolderPathText(Rml::Element* parent)
    : nimbrel::ui::Component(nimbrel::ui::append_element(parent, "div")) {
    if (element_) element_->SetClass("data-folder-path", true);
}

DataFolderPathText::~DataFolderPathText() = default;

void DataFolderPathText::update() {
    std::string rml = nimbrel::ui::escape_rml(translate("settings.data.current_folder")) + "<br/>" +
                      nimbrel::ui::escape_rml(data::home_relative(data::configured_folder()));
    if (data::restart_pending())
        rml += "<br/><br/>" + nimbrel::ui::escape_rml(translate("settings.data.restart_pending"));
    // The text is composed on each update, but the element's markup is parsed again only when the
    // result differs from what was last written.
    if (rml != shown_ && element_) {
        element_->SetInnerRML(rml);
        shown_ = std::move(rml);
    }
    nimbrel::ui::Component::update();
}

void SettingsWindow::build_general(Rml::Element* page) {
    const PagePanes panes = add_page_panes(*this, page);
    Pane& controls = *panes.controls;
    Pane& detail = *panes.detail;
    config::BackendSettings& backend = config::settings().backend;

    controls.add_section_heading(translate("settings.data.section"));
    auto* folder = controls.add<nimbrel::ui::ControlledSelectButton>(nimbrel::ui::ControlledSelectButton::Props{
        translate("settings.data.folder"), [] { return data::home_relative(data::configured_folder()); }, nullptr,
        [] { return data::restart_pending(); }, true});
    // The folder row supplies its own builder for the detail pane, because it needs buttons and a
    // live path there; the two switches below pass only a help text.
    controls.register_control(*folder, detail, &add_data_folder_detail);

    controls.add_section_heading(translate("settings.startup.section"));
    add_bool(controls, detail, backend.skipPrelaunch, translate("settings.startup.skip_prelaunch"),
             translate("settings.startup.skip_prelaunch_help"));
    add_bool(controls, detail, backend.checkForUpdates, translate("settings.startup.check_updates"),
             translate("settings.startup.check_updates_help"));
}

} // namespace hmts::ui
