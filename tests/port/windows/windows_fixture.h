// The port's windows over the headless interface backend: real settings in a temporary folder,
// the English catalogue, and helpers that find rows by their labels and drive them as the
// navigation does.
#pragma once

#include "../ui/port_ui_fixture.h"

#include "framework/ui/component.h"
#include "framework/ui/dropdown_button.h"
#include "framework/ui/select_button.h"
#include "framework/ui/window.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orv_test {

// What a row's value starts with while it is marked modified.
inline const std::string kBullet = "\xE2\x80\xA2\xC2\xA0";

class WindowsTest : public PortUiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path data_folder() const { return dir_.path() / "data"; }
    std::filesystem::path config_file() const { return data_folder() / "config.json"; }

    // Pushes the window shown, runs a frame and returns it.
    template <typename W>
    W* open() {
        auto made = std::make_unique<W>();
        W* raw = made.get();
        nimbrel::ui::push_document(std::move(made), true, false);
        frame();
        return raw;
    }
    // Closes the window as the back command does and lets the stack drop it.
    void close(nimbrel::ui::Window* window);
    // The select row labelled with the translation of `key`.
    nimbrel::ui::SelectButton* row(const nimbrel::ui::Window* window, const char* key);
    // Focuses a control (a registered row fills the detail pane) and runs a frame.
    void focus(nimbrel::ui::Component* control);
};

// The first component below `root` (depth first) of type T whose label is `label`; null if none.
nimbrel::ui::Component* find_labelled(const nimbrel::ui::Component& root, const std::string& label);
template <typename T>
T* find_row(const nimbrel::ui::Window& window, const std::string& label) {
    for (const auto& page : window.pages())
        if (auto* found = dynamic_cast<T*>(find_labelled(*page, label))) return found;
    return nullptr;
}
// Every component of type T below the window's pages, in order.
template <typename T>
void collect(const nimbrel::ui::Component& root, std::vector<T*>& out) {
    for (const auto& child : root.children()) {
        if (auto* t = dynamic_cast<T*>(child.get())) out.push_back(t);
        collect(*child, out);
    }
}
template <typename T>
std::vector<T*> all_of(const nimbrel::ui::Window& window) {
    std::vector<T*> out;
    for (const auto& page : window.pages()) collect(*page, out);
    return out;
}

// The value text a select row shows (with the modified bullet when marked).
std::string shown_value(nimbrel::ui::SelectButton* row);
bool marked(nimbrel::ui::SelectButton* row);
// A navigation command (nimbrel::ui::NavCommand) at the element, as the input layer sends it.
void nav(Rml::Element* element, int command);
// Opens the dropdown's menu and clicks its option `index`.
void choose(nimbrel::ui::DropdownButton* dropdown, int index);
// A button row's press (activate).
void press(nimbrel::ui::Component* control);
// The labels of the window's plain and controlled buttons below one page component.
std::vector<std::string> button_labels(const nimbrel::ui::Component& root);
// The text inside the element and its descendants.
std::string text_of(Rml::Element* element);

} // namespace orv_test
