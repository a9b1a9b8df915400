/*
 * Extends the shared UI fixture with loaded catalogs and settings, and adds helpers that find
 * controls by their visible label, send them events and read back the text they show. Catalogs are
 * loaded in setup because rows are looked up by translated label. The members that close a window
 * or focus a control also run a frame; the free helpers run none.
 */
#include "windows_fixture.h"

#include "framework/ui/button.h"
#include "framework/ui/context_menu.h"
#include "framework/ui/nav_group.h"
#include "port/config/settings.h"
#include "port/config/settings_test_support.h"
#include "port/ui/catalog.h"

namespace orv_test {

void WindowsTest::SetUp() {
    PortUiTest::SetUp();
    orv::test::install_layer_fallbacks();
    hmts::ui::load_catalogs();
    std::filesystem::create_directories(data_folder());
    hmts::config::load_settings(data_folder(), {});
}

// Open documents go first, while the settings are still loaded, and the base fixture goes last.
void WindowsTest::TearDown() {
    nimbrel::ui::destroy_documents();
    hmts::config::shutdown_settings();
    hmts::install_services(hmts::standin_services());
    PortUiTest::TearDown();
}

void WindowsTest::close(nimbrel::ui::Window* window) {
    window->go_back();
    frame();
}

nimbrel::ui::SelectButton* WindowsTest::row(const nimbrel::ui::Window* window, const char* key) {
    return find_row<nimbrel::ui::SelectButton>(*window, hmts::ui::translate(key));
}

void WindowsTest::focus(nimbrel::ui::Component* control) {
    control->element()->Focus();
    frame();
}

// Depth-first search below the root, which is not tested itself. The first match wins, so a label
// nested in child 0 beats the same label on child 1. Null when nothing matches.
nimbrel::ui::Component* find_labelled(const nimbrel::ui::Component& root, const std::string& label) {
    for (const auto& child : root.children()) {
        if (auto* select = dynamic_cast<nimbrel::ui::SelectButton*>(child.get()))
            if (select->props().label == label) return select;
        if (auto* button = dynamic_cast<nimbrel::ui::Button*>(child.get()))
            if (button->label() == label) return button;
        if (nimbrel::ui::Component* found = find_labelled(*child, label)) return found;
    }
    return nullptr;
}

// Updates the row by hand, so the text is current without running a frame.
std::string shown_value(nimbrel::ui::SelectButton* row) {
    row->update();
    return text_of(row->value_element());
}

bool marked(nimbrel::ui::SelectButton* row) {
    row->update();
    return row->value_element()->IsClassSet("modified");
}

// The two flags make the event interruptible and let it bubble, so ancestors can handle it too.
void nav(Rml::Element* element, int command) {
    element->DispatchEvent("navcommand", {{"command", Rml::Variant(command)}}, true, true);
}

void choose(nimbrel::ui::DropdownButton* dropdown, int index) {
    // Toggling a list that is already open would close it.
    if (!dropdown->menu()) dropdown->toggle_menu();
    // A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_NE(dropdown->menu(), nullptr);
    dropdown->menu()
        ->group()
        ->items()
        .at(size_t(index))
        ->element()
        ->DispatchEvent(Rml::EventId::Click, {{"button", Rml::Variant(0)}});
}

void press(nimbrel::ui::Component* control) { nav(control->element(), nimbrel::ui::NavActivate); }

std::vector<std::string> button_labels(const nimbrel::ui::Component& root) {
    std::vector<nimbrel::ui::Button*> buttons;
    collect(root, buttons);
    std::vector<std::string> out;
    for (auto* b : buttons) out.push_back(b->label());
    return out;
}

// Joins the text nodes in document order without separators: "Vol" and "ume" give "Volume". Null
// gives an empty string.
std::string text_of(Rml::Element* element) {
    if (!element) return {};
    if (auto* text = dynamic_cast<Rml::ElementText*>(element)) return text->GetText();
    std::string out;
    for (int i = 0; i < element->GetNumChildren(); ++i) out += text_of(element->GetChild(i));
    return out;
}

} // namespace orv_test
