/*
 * Builds the in-game menu's three tabs and the modal that confirms quitting. A press on a window's
 * tab asks the stored maker for a new window and pushes it over the bar; with no window the bar
 * only loses its selection. The makers live in a static table that set_port_windows() fills, and
 * the table is read at the press, so it may be filled after the bar is built.
 */
#include "port/ui/menu_bar.h"

#include "framework/log/log.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/modal.h"
#include "port/core/services.h"
#include "port/ui/catalog.h"

#include <utility>

namespace hmts::ui {

namespace {

using DocumentMaker = std::function<std::unique_ptr<nimbrel::ui::Document>()>;

struct WindowEntry {
    DocumentMaker make;
    const char* name;
    bool reported = false;
};

struct MenuWindows {
    WindowEntry settings{nullptr, "settings"};
    WindowEntry controls{nullptr, "controls"};
};

MenuWindows& windows() {
    static MenuWindows w;
    return w;
}

std::unique_ptr<nimbrel::ui::Document> make_window(WindowEntry& entry) {
    std::unique_ptr<nimbrel::ui::Document> window = entry.make ? entry.make() : nullptr;
    if (!window) {
        // The flag belongs to the entry, so the tab and make_settings_window() or
        // make_controls_window() share one warning.
        if (!entry.reported)
            nimbrel::log::log("hmts::ui", nimbrel::log::Level::warning, "The {} window is not available", entry.name);
        entry.reported = true;
    }
    return window;
}

void open_window(MenuBar& bar, WindowEntry& entry) {
    std::unique_ptr<nimbrel::ui::Document> window = make_window(entry);
    if (!window) {
        if (bar.tab_bar()) bar.tab_bar()->select(-1);
        return;
    }
    bar.push_over(std::move(window));
}

void dismiss(nimbrel::ui::Modal& modal) {
    modal.hide(true);
    nimbrel::ui::refocus_top();
}

void quit(nimbrel::ui::Modal& modal) {
    dismiss(modal);
    hmts::services().request_quit();
}

} // namespace

void set_port_windows(PortWindows made) {
    // Replaces the whole entry, which also resets `reported`: a maker that still gives nothing is
    // logged once more.
    windows().settings = {std::move(made.settings), "settings"};
    windows().controls = {std::move(made.controls), "controls"};
}

std::unique_ptr<nimbrel::ui::Document> make_settings_window() { return make_window(windows().settings); }
std::unique_ptr<nimbrel::ui::Document> make_controls_window() { return make_window(windows().controls); }

// During the base constructor a virtual call cannot reach this class's build_tabs(), so the tabs
// are added here.
MenuBar::MenuBar() : nimbrel::ui::MenuBar(Props{}) { build_tabs(); }

MenuBar::~MenuBar() = default;

void MenuBar::build_tabs() {
    if (!tab_bar()) return;
    tab_bar()->add_tab(translate("common.settings"), [this] { open_window(*this, windows().settings); });
    tab_bar()->add_tab(translate("menu.controls"), [this] { open_window(*this, windows().controls); });
    tab_bar()->add_tab(translate("common.quit"), [this] { show_quit_modal(*this); });
}

void show_quit_modal(MenuBar& bar) {
    if (bar.tab_bar()) bar.tab_bar()->select(-1);
    nimbrel::ui::Modal::Props props;
    props.title = nimbrel::ui::escape_rml(translate("menu.quit.title"));
    props.body_rml = nimbrel::ui::escape_rml(translate("menu.quit.warning"));
    props.actions.push_back({translate("common.cancel"), &dismiss, nullptr, ""});
    props.actions.push_back({translate("common.quit"), &quit, nullptr, ""});
    // Leaving by back takes the same path as cancel, so only the quit action reaches
    // request_quit().
    props.on_back = &dismiss;
    props.style = "light";
    props.icon = "warning";
    bar.push_over(std::make_unique<nimbrel::ui::Modal>(std::move(props)));
}

} // namespace hmts::ui
